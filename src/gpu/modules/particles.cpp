// The GPU discrete-particle module: construction from the domain record,
// the particle property checks, the parameter block of the kernels, the
// memory plan with its prediction pass, the first upload and the release.
#include "gpu/particles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "gpu/gpu_error.h"
#include "gpu/kernel_element.h"
#include "gpu/kernel_grid.h"
#include "gpu/kernel_reduction.h"
#include "gpu/particle_motion_bodies.h"
#include "gpu/poly.h"
#include "mesh_access.h"

namespace {

// Steps air, HE, soil and SPH particles on the GPU and hands the results back to the host arrays.
// The constructor derives counts and material records, allocateMemory turns them into blocks, and
// setDeviceMemoryInit fills these. executeCollision then runs one step: sort into cells, optional
// structure contact, collision search, SPH stress, velocity, coordinates, download. The stages
// share the member device arrays, the grid in params_ and the key and index buffers, so their
// order is fixed. Work is queued on several streams, and the stages meet at device waits.
constexpr const char* kTag = "src/particles";

// Kind of a sub-part code: 1 air, 2 HE, 3 soil, 4 SPH, 0 none.
int kind_of_code(int32_t code) {
  // The limits are exclusive upper bounds: 1999 is kind 1, 2000 is kind 2 and 4999 is kind 4. Zero
  // and negative codes also fall into kind 1. From 5000 on the result is 0, and such particles
  // enter the running total without belonging to one of the four kinds.
  if (code < 2000) return 1;
  if (code < 3000) return 2;
  if (code < 4000) return 3;
  if (code < 5000) return 4;
  return 0;
}

// Record lengths of the host tables: sub part k starts at word 10 * k of ipart and at word 100 * k
// of isph, a material owns 200 values, and the history holds 17 values per SPH particle.
constexpr int kIpartWords = 10;
constexpr int kIsphWords = 100;
constexpr int kMaterialWords = 200;
constexpr int kHistoryWords = 17;
constexpr int kFluidMaterialType = 8;

// Whether the device model of a material type writes the stress array: the
// solid models always, the fluid only with a viscosity (value 3).
bool sph_model_writes_stress(int32_t type, float viscosity) {
  if (type == kFluidMaterialType) return viscosity > 0.0f;
  return particles::sph_device_law_exists(type);
}

// Timers in report order.
constexpr const char* kTimerLabels[Particles::kTimers] = {
    "dyngrid", "setup", "flow", "collision", "sph", "velocity", "update", "structure"};
// Index into both kTimerLabels and timers_, counted from 0. The timer constants further down
// follow the same order, so moving a label means changing its constant too.
constexpr int kUpdateTimer = 6;

template <class T>
void upload(const T* host, T* device, uint64_t count, int line) {
  // A null host array, an unallocated device array or a zero count turns the call into a no-op, so
  // callers may pass optional inputs untested. A missing input then leaves the device array as it
  // was, which is why optional states are paired with a fill.
  if (host != nullptr && device != nullptr && count > 0)
    __copyArrayHtoD(count, sizeof(T), host, device, kTag, line);
}

template <class T>
void fill(int value, T* device, uint64_t count, int line) {
  if (device != nullptr && count > 0) __setArrayValue(value, count, sizeof(T), device, kTag, line);
}

// Six stress values per SPH particle (the host order) into six rows of
// `count` (the device order), and back.
void stress_to_rows(const float* perParticle, float* rows, uint64_t count) {
  // With count = 2, value 3 of particle 1 sits at 6 * 1 + 3 = 9 in the host order and moves to 3 *
  // 2 + 1 = 7 in the row order. The two arrays must not overlap.
  for (uint64_t i = 0; i < count; ++i)
    for (uint64_t m = 0; m < 6; ++m) rows[m * count + i] = perParticle[6 * i + m];
}
void stress_from_rows(const float* rows, float* perParticle, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i)
    for (uint64_t m = 0; m < 6; ++m) perParticle[6 * i + m] = rows[m * count + i];
}

// The limit report: the message and the support note on standard error,
// then the GPU error route (the run ends after its last output).
void report_limit(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  gpu_report::write_support_note(stderr, " ");
  std::fflush(stderr);
  reportPendingError(message);
}

}  // namespace

// Allocates one device array and records the address of the member pointer, not of the block, in
// deviceBlocks_. releaseMemory can so free the block and clear the member in one pass, and two
// members that were swapped still free each block once. The recorded addresses also mean that the
// object must stay in place while it holds blocks.
template <class T>
void Particles::allocate(T*& pointer, uint64_t count, int line) {
  if (count == 0) return;
  void* block = __allocDevice(count, sizeof(T), kTag, line);
  // A prediction pass ends here: neither the member nor deviceBlocks_ changes, so it leaves
  // nothing to free. A failed allocation takes the same way out and leaves the member as it was.
  if (getPredictionMode() || block == nullptr) return;
  pointer = static_cast<T*>(block);
  deviceBlocks_.push_back(reinterpret_cast<void**>(&pointer));
}

// Pinned blocks are not recorded in deviceBlocks_. releaseMemory names them one by one, so a new
// pinned array has to be added there as well.
template <class T>
T* Particles::pinned(uint64_t count, int line) {
  if (count == 0) return nullptr;
  return static_cast<T*>(__allocHostPinned(count, sizeof(T), kTag, line));
}

// ---- Construction ----------------------------------------------------------------------------

Particles::Particles(ParticlesInitParam param, int debugFlags, int beta,
                     const std::string& gpuInfoPath)
    : debugFlags_(debugFlags), beta_(beta), gpuInfoPath_(gpuInfoPath) {
  n_ = param.numParticles > 0 ? static_cast<uint64_t>(param.numParticles) : 0;
  // Starts at one grid cell per particle and is raised tenfold by calculateParticleProperties when
  // HE particles are present. The cell arrays are sized from it, and constructParams keeps the
  // cell count within it.
  cellBudget_ = n_;
  coordLength_ = 4 * n_;
  width_ = std::max(0, param.domainLevel);
  // One entry per particle and level: 1000 particles with a domainLevel of 8 give 8000 entries. A
  // negative level counts as 0, and the list is then not allocated.
  listLength_ = static_cast<uint64_t>(width_) * n_;
  numCurves_ = std::max(0, param.numCurves);
  curveInts_ = 10 * static_cast<uint64_t>(numCurves_);
  // The pairs run to the largest last pair of any record: a function or
  // integral record at the end may name none.
  if (numCurves_ > 0 && param.curveInts != nullptr) {
    // Word 2 of each ten-word record is its last pair, counted from 1. Records ending at pairs 4,
    // 9 and 0 give a maximum of 9 and so 18 values, two per pair; taking the last record alone
    // would give 0.
    int32_t pairs = 0;
    for (int32_t r = 0; r < numCurves_; ++r) pairs = std::max(pairs, param.curveInts[10 * r + 2]);
    curveValues_ = 2 * static_cast<uint64_t>(pairs);
  }
  numPolygons_ = std::max(0, param.numPolygons);
  numFaces_ = std::max(0, param.numFaces);
  numNodes_ = std::max(0, param.numNodes);
  numModelParts_ = std::max(0, param.numParts);
  structure_ = param.domainSetting;
  scale_ = param.domainReal;
  numParts_ = param.domainCountSum > 0 ? static_cast<uint64_t>(param.domainCountSum) : 0;
  for (int k = 0; k < kTimers; ++k) timers_.push_back(std::make_unique<Timer>(gpuInfoPath));
  // calculateParticleProperties reads param_ and not the argument, so the copy comes first. The
  // kind counts it derives are needed further down for the contact object.
  param_ = param;
  calculateParticleProperties();
  // The four small arrays live only for the packing call: read here, and
  // the kept record does not hold their addresses.
  if (param.smallReals != nullptr) {
    const float* b = param.smallReals;
    domainMin_ = float3{b[0], b[1], b[2]};
    domainMax_ = float3{b[3], b[4], b[5]};
  }
  if (param.smallInts != nullptr) std::copy_n(param.smallInts, 6, faceModes_);
  if (structure_ != 0) {
    const float box[6] = {domainMin_.x, domainMin_.y, domainMin_.z,
                          domainMax_.x, domainMax_.y, domainMax_.z};
    const uint64_t counts[4] = {numAir_, numHe_, numSoil_, numSph_};
    // The contact object receives the argument, whose small arrays are still set, together with
    // the finished kind counts. It exists only for a nonzero structure_, so its users test the
    // pointer first.
    contact_ = std::make_unique<ParticlesContact>(param, box, counts, debugFlags, beta, gpuInfoPath);
  }
  param_.smallReals = nullptr;
  param_.boxReals = nullptr;
  param_.smallInts = nullptr;
  param_.pairReals = nullptr;
}

Particles::~Particles() {
  // After an explicit releaseMemory this call returns at once, because allocated_ is already
  // false.
  releaseMemory();
}

// Walks the sub part records once and derives the kind counts, the running particle totals and the
// start index of each kind, then lets the soil and SPH checks add their own. It appends to its
// vectors and counts numSphParts_ upwards, so it may run just once per object, from the
// constructor.
void Particles::calculateParticleProperties() {
  const int3 corners[8] = {{1, 1, 1},  {1, -1, 1},  {-1, -1, 1},  {-1, 1, 1},
                           {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}};
  std::copy_n(corners, 8, corners_);
  uint64_t counts[5] = {};
  uint64_t total = 0;
  for (uint64_t k = 0; k < numParts_ && param_.ipart != nullptr; ++k) {
    const int32_t* rec = param_.ipart + kIpartWords * k;
    // Word 1 of a record is the particle count, with negative values taken as 0; word 0 is the
    // code and word 5 the group.
    const uint64_t count = rec[1] > 0 ? static_cast<uint64_t>(rec[1]) : 0;
    const int kind = kind_of_code(rec[0]);
    counts[kind] += count;
    total += count;
    cumulative_.push_back(static_cast<uint32_t>(total));
    groups_.push_back(static_cast<uint32_t>(std::max(0, rec[5])));
    partCodes_.push_back(rec[0]);
    if (kind == 4) ++numSphParts_;
  }
  numAir_ = counts[1];
  numHe_ = counts[2];
  numSoil_ = counts[3];
  numSph_ = counts[4];
  numGas_ = numAir_ + numHe_;
  activeGas_ = numGas_;
  numCont_ = numSoil_ + numSph_;
  sphHistory_ = kHistoryWords * numSph_;
  // The particle arrays are laid out as air, HE, soil, SPH. With 100, 20, 30 and 50 particles the
  // starts are 0, 100, 120 and 150. Kernels and downloads offset by these values, so the host
  // arrays have to keep that order.
  start_ = ParticlesStartIndex{0, numAir_, numGas_, numGas_ + numSoil_};
  if (numHe_ > 0) cellBudget_ *= 10;
  if (numSoil_ > 0) checkPropertiesSoil();
  if (numSph_ > 0) checkPropertiesSPH();
}

// Finds out whether all active soil particles share the same four constants, by comparing the
// minimum and maximum of each row. If they do, the values travel in the parameter block and
// allocateDeviceMemory skips the per-particle array dSoilConst_.
void Particles::checkPropertiesSoil() {
  float lo[4] = {1e20f, 1e20f, 1e20f, 1e20f};
  float hi[4] = {-1e20f, -1e20f, -1e20f, -1e20f};
  if (param_.cmatSoil != nullptr) {
    for (uint64_t j = 0; j < numSoil_; ++j) {
      if (param_.leak != nullptr && param_.leak[start_.soil + j] != 0) continue;
      for (int r = 0; r < 4; ++r) {
        const float v = param_.cmatSoil[r * numSoil_ + j];
        lo[r] = std::min(lo[r], v);
        hi[r] = std::max(hi[r], v);
      }
    }
  }
  uniformSoil_ = 1;
  for (int r = 0; r < 4; ++r) {
    // Equality is exact, without a tolerance. If no soil particle is active or the table is
    // missing, the bounds stay at 1e20 and -1e20, differ, and the soil counts as not uniform.
    if (lo[r] == hi[r]) {
      soilConstants_[r] = lo[r];
    } else {
      uniformSoil_ = 0;
    }
  }
}

// Builds two parallel lists from the SPH records: sphMaterials_ with the full 200 values for the
// material launches and sphRecords_ with the short form for the parameter block. Entry k of both
// describes the same sub part. The largest smoothing length found here later sets the cell size.
void Particles::checkPropertiesSPH() {
  stressParts_ = fluidParts_ = 0;
  maxSmoothing_ = 0.0f;
  for (uint64_t k = 0; k < numSphParts_ && param_.isph != nullptr; ++k) {
    const int32_t* rec = param_.isph + kIsphWords * k;
    const int32_t material = rec[0] - 1, type = rec[1], first = rec[2], last = rec[3];
    SPHMaterialParam m;
    m.material = material;
    m.type = type;
    m.start = first - 1;
    // The record gives the first and last particle counted from 1, both included and relative to
    // the SPH range: 101 and 150 become start 100 and count 50.
    m.count = last - first + 1;
    m.smoothing = rec[4];
    // The block starts as zeros, so without a material table, or with a material number below 1,
    // the values read below are 0 instead of undefined.
    m.parameters.assign(kMaterialWords, 0.0);
    if (param_.matParm != nullptr && material >= 0)
      std::copy_n(param_.matParm + static_cast<uint64_t>(kMaterialWords) * material,
                  kMaterialWords, m.parameters.begin());
    // Takes the position counted from 1, so value(1) is parameters[0].
    const auto value = [&m](int v) { return static_cast<float>(m.parameters[v - 1]); };
    ParticlesSphPart r{};
    r.start = first - 1;
    r.material = material;
    r.type = type;
    r.smoothing = rec[4];
    r.density = value(1);
    r.fluid = type == kFluidMaterialType ? value(3) : 0.0f;
    r.shear = value(43);
    r.value44 = value(44);
    const uint64_t at = first >= 1 ? static_cast<uint64_t>(first - 1) : 0;
    // The first particle of the sub part stands for the whole part. The table has one row each for
    // speed, smoothing length and density, and each row is numSph_ long; an index outside it
    // leaves the three fields at 0.
    if (param_.cmatSph != nullptr && at < numSph_) {
      r.speed = param_.cmatSph[at];
      r.h = param_.cmatSph[numSph_ + at];
      r.tableDensity = param_.cmatSph[2 * numSph_ + at];
    }
    // Without a scale the length is taken as it is, which avoids a division by zero.
    r.hScaled = scale_ != 0.0f ? r.h / scale_ : r.h;
    maxSmoothing_ = std::max(maxSmoothing_, r.h);
    // Every solid model and a viscous fluid write stresses: their sub part
    // needs the stress array whatever its shear value says.
    if (r.shear > 0.0f || sph_model_writes_stress(type, value(3))) ++stressParts_;
    if (r.fluid > 0.0f) ++fluidParts_;
    sphRecords_.push_back(r);
    sphMaterials_.push_back(std::move(m));
  }
}

// ---- Parameter block -------------------------------------------------------------------------

ParticlesParams Particles::constructParams(float3 lower, float3 upper) {
  ParticlesParams p{};
  float lo[3] = {lower.x, lower.y, lower.z}, hi[3] = {upper.x, upper.y, upper.z};
  if (numSph_ > 0 || numSoil_ > 0) {
    // With soil or SPH the box grows on every side by the larger of the biggest radius and half
    // the biggest smoothing length, so the reach of a particle on the box face still lies inside
    // the grid.
    const float m = std::max(maxRadius_, 0.5f * maxSmoothing_);
    for (int d = 0; d < 3; ++d) {
      lo[d] -= m;
      hi[d] += m;
    }
  }
  const bool sphOnly = numSph_ > 0 && numGas_ == 0 && numSoil_ == 0;
  // The cell size is the largest interaction distance: two radii for touching particles or the
  // smoothing length. A run with nothing but SPH ignores the radii.
  const float size = sphOnly ? maxSmoothing_ : std::max(2.0f * maxRadius_, maxSmoothing_);
  // Each extent is floored at the cell size: particles in one plane would
  // give cells of size 0. Without a cell size yet (no radius known) the
  // floor is a small positive length.
  float extent[3];
  for (int d = 0; d < 3; ++d) extent[d] = std::max(hi[d] - lo[d], 0.0f);
  const float largest = std::max({extent[0], extent[1], extent[2], 1.0f});
  const float floorLength = size > 0.0f ? size : 1e-6f * largest;
  for (int d = 0; d < 3; ++d) {
    extent[d] = std::max(extent[d], floorLength);
    hi[d] = lo[d] + extent[d];
  }
  const uint64_t budget = std::max<uint64_t>(cellBudget_, 1);
  uint64_t cells[3];
  // Without a positive size the loop below does not run and cells stays unset. That is harmless,
  // because the test after the loop stops at over and the branch assigns all three counts.
  bool over = !(size > 0.0f);
  for (int d = 0; d < 3 && !over; ++d) {
    // Rounding down keeps the cells at least as wide as size: an extent of 10 with size 3 gives 3
    // cells of 3.33. The comparison with the budget is made in double, before the conversion to an
    // integer.
    const double c = std::floor(static_cast<double>(extent[d]) / size);
    if (c > static_cast<double>(budget)) over = true;
    cells[d] = std::max<uint64_t>(1, static_cast<uint64_t>(c));
  }
  if (over || cells[0] * cells[1] * cells[2] > budget) {
    // Over budget, the cells become near cubes whose edge spreads the volume over the budget. A
    // volume of 8000 with a budget of 1000 gives an edge of 2.
    const float m = std::cbrt(extent[0] * extent[1] * extent[2] / static_cast<float>(budget));
    for (int d = 0; d < 3; ++d) {
      const double c = std::floor(static_cast<double>(extent[d]) / m);
      cells[d] = std::max<uint64_t>(1, c < static_cast<double>(budget)
                                           ? static_cast<uint64_t>(c)
                                           : budget);
    }
    // Raising a thin direction to one cell can still exceed the budget. Extents 8, 8 and 0.125
    // with a budget of 8 give an edge of 1 and counts 8, 8, 1, hence 64 cells. The loop lowers the
    // largest counts together until 2, 2, 1 fits. The budget is at least 1, so it ends at 1, 1, 1
    // at the latest.
    while (cells[0] * cells[1] * cells[2] > budget) {
      const uint64_t top = std::max({cells[0], cells[1], cells[2]});
      for (uint64_t& c : cells)
        if (c == top) --c;
    }
  }
  p.gridMin = float3{lo[0], lo[1], lo[2]};
  p.gridMax = float3{hi[0], hi[1], hi[2]};
  p.domainMin = domainMin_;
  p.domainMax = domainMax_;
  p.extent = float3{extent[0], extent[1], extent[2]};
  p.cells = uint3{static_cast<uint32_t>(cells[0]), static_cast<uint32_t>(cells[1]),
                  static_cast<uint32_t>(cells[2])};
  // Recomputed from the final counts, so that the cells fill the extent exactly even where
  // rounding or the budget changed them.
  p.cellSize = float3{extent[0] / static_cast<float>(cells[0]),
                      extent[1] / static_cast<float>(cells[1]),
                      extent[2] / static_cast<float>(cells[2])};
  p.cellVolume = p.cellSize.x * p.cellSize.y * p.cellSize.z;
  std::copy_n(faceModes_, 6, p.faceModes);
  gridVolume_ = extent[0] * extent[1] * extent[2];
  domainVolume_ = (domainMax_.x - domainMin_.x) * (domainMax_.y - domainMin_.y) *
                  (domainMax_.z - domainMin_.z);
  p.start = start_;
  p.numAir = numAir_;
  p.numHe = numHe_;
  p.numSoil = numSoil_;
  p.numSph = numSph_;
  p.numSphParts = numSphParts_;
  p.numParts = numParts_;
  p.soilStiffness = soilConstants_[0];
  p.soilFriction = soilConstants_[1];
  p.soilDamping = soilConstants_[2];
  p.soilCap = soilConstants_[3];
  p.uniformSoil = uniformSoil_;
  // The sub part tables in the block have a fixed length, so the counts are tested before anything
  // is copied. On this way out the three tables remain zero.
  if (numSphParts_ > static_cast<uint64_t>(particles::kMaxSubParts)) {
    report_limit(" Number of SPH sub parts exceeds the GPU limit.");
    return p;
  }
  if (numParts_ > static_cast<uint64_t>(particles::kMaxSubParts)) {
    report_limit(" Number of sub parts exceeds the GPU limit.");
    return p;
  }
  std::copy(sphRecords_.begin(), sphRecords_.end(), p.sph);
  std::copy(cumulative_.begin(), cumulative_.end(), p.cumulative);
  std::copy(groups_.begin(), groups_.end(), p.groups);
  return p;
}

// ---- Memory ----------------------------------------------------------------------------------

uint64_t Particles::getAllocatedSize() {
  allocateDeviceMemory(false);
  return getUsedMemoryModule(kTag);
}

// A second call does nothing while the memory is held. allocated_ is raised at the end of the
// device part, and releaseMemory acts only on that flag.
int Particles::allocateMemory() {
  if (allocated_) return 0;
  allocateHostMemory(true);
  allocateDeviceMemory(true);
  return 0;
}

void Particles::allocateHostMemory(bool real) {
  if (!real) setPredictionMode(true);
  const uint64_t parts = static_cast<uint64_t>(numModelParts_);
  const uint64_t faces = static_cast<uint64_t>(numFaces_);
  if (contact_ != nullptr) contact_->allocateMemory();
  if (parts > 0) {
    // Zeroed memory makes each part start with an empty face run, first = last = 0, until
    // updateFacePartArrays fills the tables.
    partFaceStart_ = static_cast<uint32_t*>(__callocHost(parts, sizeof(uint32_t), kTag, __LINE__));
    partFaceEnd_ = static_cast<uint32_t*>(__callocHost(parts, sizeof(uint32_t), kTag, __LINE__));
  }
  facePartKey_ = pinned<int32_t>(faces, __LINE__);
  facePartValue_ = pinned<int32_t>(faces, __LINE__);
  faceForceHost_ = pinned<float>(16 * faces, __LINE__);
  faceValueHost_ = pinned<float>(faces, __LINE__);
  for (void*& r : results_) r = pinned<char>(kResultBytes, __LINE__);
  // Four floats per model part in each of the four blocks, one block per particle kind.
  for (float*& m : partMomentum_) m = pinned<float>(4 * parts, __LINE__);
  // Streams and events are real objects and not memory to be planned, so a prediction pass does
  // not create them.
  if (real) createStreamsAndEvents(streams_, kStreams, events_, kEvents, kTag, __LINE__);
  if (!real) setPredictionMode(false);
}

// The prediction pass and the real pass share this one list, which keeps the predicted size equal
// to what is requested later. A new device array belongs here, under the same condition as the
// code that uses it; an array whose condition fails stays unallocated, and users of optional
// arrays test for null.
void Particles::allocateDeviceMemory(bool real) {
  if (!real) setPredictionMode(true);
  const uint64_t n = n_, nodes = numNodes_, faces = numFaces_, polys = numPolygons_;
  allocate(dReflected_, n, __LINE__);
  allocate(dZero_, n, __LINE__);
  allocate(dForce_, n, __LINE__);
  allocate(dCoordA_, n, __LINE__);
  allocate(dVelocity_, n, __LINE__);
  allocate(dXi_, n, __LINE__);
  allocate(dState_, n, __LINE__);
  if (structureArrays()) {
    allocate(dCoordB_, n, __LINE__);
    allocate(dNodeWord_, nodes, __LINE__);
    allocate(dNodeStart_, nodes + 1, __LINE__);
    allocate(dNodeEnd_, nodes + 1, __LINE__);
    // Four rows of one float4 per face, one row for each particle kind: the momentum that
    // getDeviceMemory sums per part.
    allocate(dFace16_, 16 * faces, __LINE__);
    // Shared by two uses: the first entry per face is the overlap, and the slot map starts right
    // behind these, at dFace32_ + faces.
    allocate(dFace32_, 32 * faces, __LINE__);
    allocate(dFaceSlots_, 64 * faces, __LINE__);
    allocate(dPartKey4_, 4 * n, __LINE__);
    allocate(dPartIdx4_, 4 * n, __LINE__);
    allocate(dPartValue_, n, __LINE__);
    allocate(dPart16_, 16 * n, __LINE__);
    allocate(dPolyKey_, polys, __LINE__);
    allocate(dPolyIdx_, polys, __LINE__);
    for (int b = 0; b < 2; ++b) {
      allocate(dFacePartKey_[b], faces, __LINE__);
      allocate(dFacePartValue_[b], faces, __LINE__);
    }
    allocate(dFacePosition_, faces, __LINE__);
    // One spare run past the parts: faces without a known part.
    allocate(dPartStart_, static_cast<uint64_t>(numModelParts_) + 1, __LINE__);
    allocate(dPartEnd_, static_cast<uint64_t>(numModelParts_) + 1, __LINE__);
  }
  // Two halves of n entries. The second half, from dCountsCollided_ + n, holds the collision
  // counts that getDeviceMemory sums.
  allocate(dCountsCollided_, 2 * n, __LINE__);
  allocate(dPartner_, n, __LINE__);
  allocate(dList_, listLength_, __LINE__);
  allocate(dEint_, n, __LINE__);
  allocate(dEintNew_, n, __LINE__);
  allocate(dSpeed_, n, __LINE__);
  allocate(dMass_, n, __LINE__);
  if (numGas_ > 0) {
    allocate(dGasKinetic_, numGas_, __LINE__);
    allocate(dFlowVelocity_, numGas_, __LINE__);
    allocate(dFlowEnergy_, numGas_, __LINE__);
    allocate(dVariance_, numGas_, __LINE__);
    if (numAir_ > 0 && numHe_ > 0) {
      allocate(dReactant_, numGas_, __LINE__);
      allocate(dOxygen_, numGas_, __LINE__);
      allocate(dRelrate_, numGas_, __LINE__);
      allocate(dThreshold_, numGas_, __LINE__);
    }
  }
  if (numSoil_ > 0) {
    allocate(dSoilFriction_, numSoil_, __LINE__);
    if (uniformSoil_ == 0) allocate(dSoilConst_, 4 * numSoil_, __LINE__);
  }
  if (numSph_ > 0) {
    allocate(dVelGrad_, 9 * numSph_, __LINE__);
    allocate(dDensity_, numSph_, __LINE__);
    allocate(dPressure_, numSph_, __LINE__);
    allocate(dPressure0_, numSph_, __LINE__);
    allocate(dSphExtra_, numSph_, __LINE__);
    allocate(dSph6_, 6 * numSph_, __LINE__);
    allocate(dSmoothed_, numSph_, __LINE__);
    allocate(dAccumA_, numSph_, __LINE__);
    allocate(dAccumB_, numSph_, __LINE__);
    allocate(dGasShare_, numSph_, __LINE__);
    allocate(dSurfaceA_, numSph_, __LINE__);
    allocate(dSurfaceB_, numSph_, __LINE__);
    // Without a sub part that has shear, a stress-writing model or viscosity the array is left
    // out, and dStress_ being null is then the sign to skip stress transfers.
    if (stressParts_ > 0 || fluidParts_ > 0) allocate(dStress_, 6 * numSph_, __LINE__);
    allocate(dHistory_, sphHistory_, __LINE__);
    if (numCurves_ > 0) {
      allocate(dCurveInts_, curveInts_, __LINE__);
      allocate(dCurveValues_, curveValues_, __LINE__);
    }
  }
  if (numCont_ > 0) {
    allocate(dContKinetic_, numCont_, __LINE__);
    allocate(dContElastic_, numCont_, __LINE__);
    allocate(dContDamping_, numCont_, __LINE__);
    allocate(dContRadius_, numCont_, __LINE__);
    if (numSph_ > 0) {
      allocate(dSphEnergyA_, numSph_, __LINE__);
      allocate(dSphEnergyB_, numSph_, __LINE__);
    }
  }
  for (int b = 0; b < 2; ++b) {
    allocate(dKeys_[b], n, __LINE__);
    allocate(dIndices_[b], n, __LINE__);
  }
  // Two entries past the cell budget: the key of inactive particles (cells
  // + 1) has its run there.
  const uint64_t cellEntries = n > 0 ? cellBudget_ + 2 : 0;
  allocate(dCellStart_, cellEntries, __LINE__);
  allocate(dCellEnd_, cellEntries, __LINE__);
  allocate(dWorkPos_, n, __LINE__);
  allocate(dWorkVel_, n, __LINE__);
  // Per-cell gas moments of the flow pass.
  if (numGas_ > 0) allocate(dFlowMoments_, cellBudget_, __LINE__);
  // The double buffers copy the pointers, so they are built after the allocations and would have
  // to be rebuilt if dKeys_ or dIndices_ changed.
  keyBuffer_ = devlib::DoubleBuffer<uint32_t>(dKeys_[0], dKeys_[1]);
  indexBuffer_ = devlib::DoubleBuffer<uint32_t>(dIndices_[0], dIndices_[1]);
  if (!real) setPredictionMode(false);
  if (real) allocated_ = true;
}

int Particles::setDevicePlan(DevicePlan plan) {
  plan_ = plan;
  return 0;
}

int Particles::getParticleStructureFlag() {
  return structure_;
}

// ---- First upload ----------------------------------------------------------------------------

int Particles::setDeviceMemoryInit(Poly* polygons, double* deviceForce) {
  Timer& timer = *timers_[kUpdateTimer];
  timer.startTimer(TimerType::send);
  // Set before the structure branch, because setStructureContactInit returns without doing
  // anything while poly_ is null.
  poly_ = polygons;
  deviceForce_ = deviceForce;
  const uint64_t n = n_;
  upload(param_.xi, dXi_, n, __LINE__);
  // The coordinates go to dWorkPos_ and not to dCoordA_, because calculateSurface reads dWorkPos_
  // and can be requested before the first step. calculateSort uploads dCoordA_ itself. The state
  // and the grid set here serve that early call too.
  upload(reinterpret_cast<const float4*>(param_.coord), dWorkPos_, n, __LINE__);
  upload(reinterpret_cast<const uint32_t*>(param_.leak), dState_, n, __LINE__);
  params_ = constructParams(domainMin_, domainMax_);
  fill(0, dEintNew_, n, __LINE__);
  fill(0, dZero_, n, __LINE__);
  // Partner and list entries are particle indices, for which 0 would be a real particle; -1 marks
  // an empty entry.
  fill(-1, dPartner_, n, __LINE__);
  fill(-1, dList_, listLength_, __LINE__);
  if (structureArrays()) {
    const uint64_t nodes = numNodes_, faces = numFaces_;
    fill(0, dNodeWord_, nodes, __LINE__);
    fill(0, dNodeStart_, nodes + 1, __LINE__);
    fill(0, dNodeEnd_, nodes + 1, __LINE__);
    fill(0, dFace16_, 16 * faces, __LINE__);
    fill(0, dFace32_, 32 * faces, __LINE__);
    fill(0, dFaceSlots_, 64 * faces, __LINE__);
    fill(0, dPartKey4_, 4 * n, __LINE__);
    fill(0, dPartIdx4_, 4 * n, __LINE__);
    fill(0, dPartValue_, n, __LINE__);
    fill(0, dPart16_, 16 * n, __LINE__);
    setStructureContactInit();
    updateFacePartArrays();
  }
  if (numGas_ > 0) {
    fill(0, dFlowVelocity_, numGas_, __LINE__);
    if (numAir_ > 0 && numHe_ > 0) {
      float* device[4] = {dReactant_, dOxygen_, dRelrate_, dThreshold_};
      const float* host[4] = {param_.reactant, param_.oxygen, param_.relrate, param_.threshold};
      // The four arrays are taken as a set: if one of them is missing on the host, all four start
      // at zero, so values from the host are not mixed with cleared ones.
      const bool all = host[0] != nullptr && host[1] != nullptr && host[2] != nullptr &&
                       host[3] != nullptr;
      for (int k = 0; k < 4; ++k) {
        if (all) {
          upload(host[k], device[k], numGas_, __LINE__);
        } else {
          fill(0, device[k], numGas_, __LINE__);
        }
      }
    }
  }
  if (numSoil_ > 0 && uniformSoil_ == 0) upload(param_.cmatSoil, dSoilConst_, 4 * numSoil_, __LINE__);
  if (numSph_ > 0) {
    // A state the host does not hand over starts at zero: the models read
    // history, stress and pressure from their first step on.
    if (dStress_ != nullptr && param_.stress != nullptr) {
      // The host stores six values per particle while the device wants six rows, so the data
      // passes through stressRows_. The vector is a member and is reused for the downloads.
      stressRows_.resize(6 * numSph_);
      stress_to_rows(param_.stress, stressRows_.data(), numSph_);
      upload(stressRows_.data(), dStress_, 6 * numSph_, __LINE__);
    } else {
      fill(0, dStress_, 6 * numSph_, __LINE__);
    }
    if (param_.hist != nullptr)
      upload(param_.hist, dHistory_, sphHistory_, __LINE__);
    else
      fill(0, dHistory_, sphHistory_, __LINE__);
    // The set-up's pressures (an initial stress) are where the models start
    // from, and the reference until the first step brings its own.
    upload(param_.pres, dPressure_, numSph_, __LINE__);
    upload(param_.pres, dPressure0_, numSph_, __LINE__);
    if (param_.pres == nullptr) {
      fill(0, dPressure_, numSph_, __LINE__);
      fill(0, dPressure0_, numSph_, __LINE__);
    }
    upload(param_.curveInts, dCurveInts_, curveInts_, __LINE__);
    upload(param_.curveValues, dCurveValues_, curveValues_, __LINE__);
    // The ternary picks the length by array: nine values per particle for the velocity gradient,
    // six for dSph6_ and one for the others.
    for (float* a : {dVelGrad_, dDensity_, dSphExtra_, dSph6_, dGasShare_})
      fill(0, a, a == dVelGrad_ ? 9 * numSph_ : a == dSph6_ ? 6 * numSph_ : numSph_, __LINE__);
    for (float4* a : {dSmoothed_, dAccumA_, dAccumB_, dSurfaceA_, dSurfaceB_})
      fill(0, a, numSph_, __LINE__);
  }
  if (numCont_ > 0) fill(0, dContRadius_, numCont_, __LINE__);
  timer.stopTimer(TimerType::send);
  return 0;
}

// Faces sorted by part: every face's part (0-based) as the key, the face
// (0-based) as the value; each part's run is downloaded to the host. A face
// whose part is not one of the model's parts is keyed past the last part,
// into the spare run, instead of indexing outside the part tables.
void Particles::updateFacePartArrays() {
  const uint64_t faces = numFaces_, parts = numModelParts_;
  fill(0, dFace16_, 16 * faces, __LINE__);
  // Parts without faces are not written by the search below, so their runs have to be cleared to
  // read as empty.
  fill(0, dPartStart_, parts + 1, __LINE__);
  fill(0, dPartEnd_, parts + 1, __LINE__);
  if (parts > 0) {
    std::fill_n(partFaceStart_, parts, 0u);
    std::fill_n(partFaceEnd_, parts, 0u);
  }
  if (faces == 0) return;
  // Face and part numbers count from 1 on the host side and from 0 on the device. With 3 parts,
  // faces of parts 2, 0 and 3 get the keys 1, 3 and 2, where 3 is the spare run; sorted by key the
  // faces come out as 0, 2, 1.
  for (int32_t f = 1; f <= numFaces_; ++f) {
    int32_t part = 0;
    get_face_part_(f, part);
    facePartKey_[f - 1] = part >= 1 && part <= numModelParts_ ? part - 1 : numModelParts_;
    facePartValue_[f - 1] = f - 1;
  }
  upload(reinterpret_cast<const uint32_t*>(facePartKey_), dFacePartKey_[0], faces, __LINE__);
  upload(reinterpret_cast<const uint32_t*>(facePartValue_), dFacePartValue_[0], faces, __LINE__);
  // The sort may leave its result in either buffer of a pair, so the search has to go through
  // Current() and not through buffer 0.
  devlib::DoubleBuffer<uint32_t> keys(dFacePartKey_[0], dFacePartKey_[1]);
  devlib::DoubleBuffer<uint32_t> values(dFacePartValue_[0], dFacePartValue_[1]);
  kernelRadixSortCubPairUint(keys, values, cub_, static_cast<int>(faces), nullptr);
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
  kernelForcesFindNodeStart(dPartStart_, dPartEnd_, keys.Current(), values.Current(),
                            dFacePosition_, faces);
  if (parts > 0) {
    // The spare run at index parts stays on the device; the host tables have one entry per real
    // part.
    __copyArrayDtoH(parts, sizeof(uint32_t), dPartStart_, partFaceStart_, kTag, __LINE__);
    __copyArrayDtoH(parts, sizeof(uint32_t), dPartEnd_, partFaceEnd_, kTag, __LINE__);
  }
}

// ---- Hand-over and switches ------------------------------------------------------------------

CFDParticleParam Particles::getCFDParticleParams() {
  CFDParticleParam c;
  const uint64_t s = start_.sph;
  // Offsetting a null pointer would give an address that no longer tests as null, so a missing
  // array is passed on as null.
  const auto at = [s](auto* base) { return base != nullptr ? base + s : nullptr; };
  c.state = at(dState_);
  // The address of the buffer object is passed, not the current array, so the receiver sees which
  // half is current after later sorts. The module has to outlive the record for that reason.
  c.keys = &keyBuffer_;
  c.indices = &indexBuffer_;
  c.position = at(dWorkPos_);
  c.force = at(dForce_);
  c.velocity = at(dWorkVel_);
  c.surfacePressure = dGasShare_;
  c.weightSum = dContKinetic_;
  c.normal = dSurfaceA_;
  c.forceCorrection = dSurfaceB_;
  c.energy = dContDamping_;
  c.numAir = static_cast<int64_t>(numAir_);
  c.numExplosive = static_cast<int64_t>(numHe_);
  c.numSoil = static_cast<int64_t>(numSoil_);
  c.numSph = static_cast<int64_t>(numSph_);
  c.firstSph = static_cast<int64_t>(s);
  c.event = events_ != nullptr ? &events_[9] : nullptr;
  c.allocated = &allocated_;
  return c;
}

// A nonzero automatic makes executeCollision compute the surface data after each step. A nonzero
// wait also blocks until that data has arrived on the host; otherwise the copy may still be
// running on stream 3 when the step returns.
int Particles::setAutoSurfaceCalculation(int automatic, int wait) {
  autoSurface_ = automatic;
  autoSurfaceWait_ = wait;
  return 0;
}

// ---- Release ---------------------------------------------------------------------------------

int Particles::releaseMemory() {
  if (!allocated_) return 0;
  // The step's page locks refer to arrays that the host owns, so they have to be lifted while
  // those arrays still exist.
  stepLocks_.releaseAll(kTag, __LINE__);
  if (contact_ != nullptr) contact_->releaseMemory();
  destroyStreamsAndEvents(streams_, kStreams, events_, kEvents, kTag, __LINE__);
  sphMaterials_.clear();
  for (void* plain : {static_cast<void*>(partFaceStart_), static_cast<void*>(partFaceEnd_)})
    if (plain != nullptr) __freeHost(plain, kTag, __LINE__);
  partFaceStart_ = partFaceEnd_ = nullptr;
  // Must name every array obtained through pinned(), including each element of results_ and
  // partMomentum_. The members are cleared below, since this list holds only copies of them.
  void* pinnedBlocks[] = {facePartKey_,      facePartValue_,    faceForceHost_,
                          faceValueHost_,    results_[0],       results_[1],
                          results_[2],       results_[3],       partMomentum_[0],
                          partMomentum_[1],  partMomentum_[2],  partMomentum_[3]};
  for (void* block : pinnedBlocks)
    if (block != nullptr) __freeHostPinned(block, kTag, __LINE__);
  facePartKey_ = facePartValue_ = nullptr;
  faceForceHost_ = faceValueHost_ = nullptr;
  for (void*& r : results_) r = nullptr;
  for (float*& m : partMomentum_) m = nullptr;
  // Each entry is the address of a member, so the assignment after the free clears the member
  // itself and the null tests elsewhere hold again.
  for (void** block : deviceBlocks_) {
    __freeDevice(*block, kTag, __LINE__);
    *block = nullptr;
  }
  deviceBlocks_.clear();
  keyBuffer_ = devlib::DoubleBuffer<uint32_t>();
  indexBuffer_ = devlib::DoubleBuffer<uint32_t>();
  allocated_ = false;
  // The kind counts and sphMaterials_ are set up in the constructor alone. After a release the
  // object is finished; calling allocateMemory again does not restore them.
  numAir_ = numHe_ = numSoil_ = numSph_ = 0;
  return 0;
}

// ---- Step ------------------------------------------------------------------------------------

void addPartStatistics(double* words, int32_t parts, const float* const momentum[4],
                       const float* overlap, float dt) {
  // Each part owns 20 doubles. Words 0 to 11 collect the momentum of the four kinds over the
  // steps, three components each; word 13 and words 14 to 19 are overwritten with this step's
  // values. Word 12 is not touched here.
  for (int32_t part = 0; part < parts; ++part) {
    double* out = words + 20 * static_cast<ptrdiff_t>(part);
    const float* soil = momentum[2] + 4 * part;
    const float* sph = momentum[3] + 4 * part;
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 3; ++c) out[3 * k + c] += momentum[k][4 * part + c];
    out[13] = overlap[part];
    // Momentum over the time step gives the mean force, soil in words 14 to 16 and SPH in 17 to
    // 19. A soil x momentum of 2 with dt = 0.5 adds 2 to word 6 and sets word 14 to 4. A dt of 0
    // gives 0 instead of a division.
    for (int c = 0; c < 3; ++c) {
      out[14 + c] = dt > 0.0f ? soil[c] / static_cast<double>(dt) : 0.0;
      out[17 + c] = dt > 0.0f ? sph[c] / static_cast<double>(dt) : 0.0;
    }
  }
}

namespace {

constexpr int kSetupTimer = 1, kCollisionTimer = 3, kSphTimer = 4, kVelocityTimer = 5;

// Statistics record slots (44 floats per kind).
constexpr int kCollidedSlot = 0, kSpeedSlot = 2, kFlowSlot = 3, kKineticSlot = 4;
constexpr int kElasticSlot = 5, kFrictionSlot = 6, kDampingSlot = 7, kMomentumSlot = 40;
// Sub part s uses slot 9 + s, and the momentum begins at slot 40, so the slots in between take 31
// sub parts.
constexpr int kSphEnergySlot = 8, kSphPartSlot = 9;  // SPH record: first kind, then per sub part

void wait_device() {
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
}

}  // namespace

// Collects the values that steps build up and that cannot be derived from the host arrays again,
// as the counterpart of restoreStepState.
ParticlesStepState Particles::stepState() const {
  ParticlesStepState s;
  s.step = step_;
  s.dynamicGrid = dynamicGrid_ ? 1 : 0;
  s.activeGas = static_cast<int64_t>(activeGas_);
  s.activeParticles = static_cast<int64_t>(activeParticles_);
  s.firstStep = firstStep_ ? 1 : 0;
  s.largestRadius = maxRadius_;
  return s;
}

void Particles::restoreStepState(const ParticlesStepState& s) {
  // Accepted only before the first step, while step_ is still -1; later the values would clash
  // with device arrays already in use. pressure0Uploaded_ is not restored, so a continued run
  // still uploads the reference pressures.
  if (step_ != -1 || pressure0Uploaded_) return;
  step_ = s.step;
  dynamicGrid_ = s.dynamicGrid != 0;
  // Clamped to the range 0 to numGas_, so a state from a run with more gas particles cannot raise
  // the count above what this object holds.
  activeGas_ = static_cast<uint64_t>(std::max<int64_t>(0, std::min<int64_t>(s.activeGas, static_cast<int64_t>(numGas_))));
  activeParticles_ = static_cast<uint64_t>(std::max<int64_t>(0, s.activeParticles));
  firstStep_ = s.firstStep != 0;
  // With firstStep_ restored as false setDeviceMemory does not search for the largest radius, so
  // it has to come from the saved state.
  maxRadius_ = s.largestRadius;
}

// Runs one complete particle step. Each stage reads what the one before left in the shared device
// arrays, so the calls cannot be reordered. The return value is 0 on every path; failures show
// through the pending termination.
int Particles::executeCollision(ParticlesPPCollisionParam p) {
  if (n_ == 0) return 0;
  // The active particles are counted on the host until a step finds some, and the number is then
  // kept. With none active the call returns before step_ rises, so an idle call does not count as
  // a step.
  if (activeParticles_ == 0) {
    uint64_t active = 0;
    for (uint64_t i = 0; i < n_; ++i) active += p.leak[i] == 0 ? 1 : 0;
    if (active == 0) return 0;
    activeParticles_ = active;
  }
  ++step_;
  dtA_ = static_cast<float>(p.dt);
  dtB_ = static_cast<float>(p.globalReal);
  time_ = static_cast<float>(p.time);
  // The mean of the two time steps: 2e-6 and 4e-6 give 3e-6. Collision, structure and coordinate
  // stages use this mean, the material models take dtB_, and the velocity kernel receives both.
  dt_ = 0.5f * (dtA_ + dtB_);
  setDeviceMemory(p);
  calculateSort(p);
  // With a stop pending (a failed launch or copy) the later stages would read
  // keys and indices the failed stage did not write.
  if (getPendingTermination()) return 0;
  if (structureArrays() && contact_ != nullptr && poly_ != nullptr && poly_->getNumPolygons() > 0)
    calculateStructure(p);
  if (getPendingTermination()) return 0;
  calculateCollision(p);
  calculateStress(p);
  calculateVelocity(p);
  calculateCoordinate(p);
  // Runs between the update and the download, so the host receives the shifted coordinates.
  calculateSmoothCoord();
  getDeviceMemory(p);
  // Comes after the download because it reuses the sort buffers and cell ranges, which the next
  // step rebuilds from the start.
  if (autoSurface_ != 0 && numSph_ > 0) {
    calculateSurface(p.cfdSphVec);
    if (autoSurfaceWait_ != 0) __gpuErrorCheck(cudaStreamSynchronize(streams_[3]), kTag, __LINE__);
  }
  // Cleared last, since both setDeviceMemory and calculateStress test it within the step.
  firstStep_ = false;
  return 0;
}

// Locks the host arrays for fast asynchronous copies and handles the two one-time inputs,
// reference pressures and largest radius. Later steps with the same pointers cost only a lookup in
// stepLocks_.
void Particles::setDeviceMemory(const ParticlesPPCollisionParam& p) {
  const uint64_t n = n_;
  stepLocks_.hold(p.mass, n, sizeof(float), kTag, __LINE__);
  stepLocks_.hold(p.leak, n, sizeof(int32_t), kTag, __LINE__);
  for (float* a : {p.velo, p.coord, p.work}) stepLocks_.hold(a, 4 * n, sizeof(float), kTag, __LINE__);
  stepLocks_.hold(p.eint, n, sizeof(float), kTag, __LINE__);
  if (numSph_ > 0) {
    // The reference densities are held from the array's start, one per SPH
    // particle: only that many entries are locked.
    stepLocks_.hold(p.dens, n, sizeof(float), kTag, __LINE__);
    stepLocks_.hold(p.pres, n, sizeof(float), kTag, __LINE__);
    stepLocks_.hold(p.dens0, numSph_, sizeof(float), kTag, __LINE__);
    stepLocks_.hold(p.hist, sphHistory_, sizeof(float), kTag, __LINE__);
    if (dStress_ != nullptr) stepLocks_.hold(p.stress, 6 * numSph_, sizeof(float), kTag, __LINE__);
    if (autoSurface_ != 0 && p.cfdSphVec != nullptr)
      stepLocks_.hold(p.cfdSphVec + 4 * start_.soil, 4 * numCont_, sizeof(float), kTag, __LINE__);
  }
  if (!pressure0Uploaded_ && numSph_ > 0) {
    pressure0Uploaded_ = true;
    Timer& sph = *timers_[kSphTimer];
    sph.startTimer(TimerType::send);
    // The set-up writes the reference pressures at the particles' positions.
    if (p.pres0 != nullptr) upload(p.pres0 + start_.sph, dPressure0_, numSph_, __LINE__);
    sph.stopTimer(TimerType::send);
  }
  if (firstStep_) {
    Timer& setup = *timers_[kSetupTimer];
    setup.startTimer(TimerType::send);
    float r = 0.0f;
    // The fourth coordinate component is the radius. The maximum must be known before
    // calculateSort builds its grid, because it sets the cell size.
    for (uint64_t i = 0; i < n; ++i) r = std::max(r, p.coord[4 * i + 3]);
    maxRadius_ = r;
    setup.stopTimer(TimerType::send);
  }
}

// Counts the gas particles whose state is not 1. The result steers the flow pass, the re-sort
// after structure contact and the gas statistics. Once it has reached 0 it stays there, and a
// nonzero retention freezes it.
void Particles::countActiveGas(const int32_t* state, int32_t retention) {
  if (activeGas_ == 0 || retention != 0) return;
  uint64_t count = numGas_;
  for (uint64_t i = 0; i < numGas_; ++i) count -= state[i] == 1 ? 1 : 0;
  // Below a twentieth of the gas the rest is treated as gone: of 1000 particles, 50 remaining are
  // kept and 49 become 0. The division is an integer one, so with fewer than 20 gas particles the
  // threshold is 0 and this cut does not apply.
  activeGas_ = count < numGas_ / 20 ? 0 : count;
}

// Shrinks the grid to the box around the active particles, which gives finer use of the cell
// budget while they fill a small part of the domain. It switches itself off for later steps when
// no particle is active, when one has left the domain, or when the box gains too little.
void Particles::calculateDynamicGrid(const int32_t* state, const float* coordinates) {
  if (!dynamicGrid_) return;
  float lo[3] = {1e20f, 1e20f, 1e20f}, hi[3] = {-1e20f, -1e20f, -1e20f};
  bool any = false;
  for (uint64_t i = 0; i < n_; ++i) {
    if (state[i] != 0) continue;
    any = true;
    for (int d = 0; d < 3; ++d) {
      lo[d] = std::min(lo[d], coordinates[4 * i + d]);
      hi[d] = std::max(hi[d], coordinates[4 * i + d]);
    }
  }
  // Leaving here or below keeps the grid over the whole domain that calculateSort has just set in
  // params_.
  if (!any) {
    dynamicGrid_ = false;
    return;
  }
  const float dlo[3] = {domainMin_.x, domainMin_.y, domainMin_.z};
  const float dhi[3] = {domainMax_.x, domainMax_.y, domainMax_.z};
  bool inside = true;
  for (int d = 0; d < 3; ++d) inside = inside && lo[d] >= dlo[d] && hi[d] <= dhi[d];
  if (!inside) {
    dynamicGrid_ = false;
    return;
  }
  params_ = constructParams(float3{lo[0], lo[1], lo[2]}, float3{hi[0], hi[1], hi[2]});
  // With a domain volume of 1000 a grid above 600 ends the fitting. The fitted grid still serves
  // this step; the next one uses the whole domain.
  if (gridVolume_ > 0.6f * domainVolume_) dynamicGrid_ = false;
}

void Particles::calculateSort(const ParticlesPPCollisionParam& p) {
  const uint64_t n = n_;
  const uint64_t cellEntries = cellBudget_ + 2;
  // The whole-domain grid is set first as the fallback, and calculateDynamicGrid may replace it
  // before the hash reads params_.
  params_ = constructParams(domainMin_, domainMax_);
  Timer& setup = *timers_[kSetupTimer];
  setup.startTimer(TimerType::send);
  // With structure contact the previous step's coordinates stay in the
  // second buffer.
  const bool previous = structureArrays() && dCoordB_ != nullptr;
  // The swap makes last step's coordinates the second buffer, and the upload below then overwrites
  // the older set. Only the pointers move, so it costs no copy.
  if (previous) std::swap(dCoordA_, dCoordB_);
  const bool seed = previous && !previousSeeded_;
  __copyArrayHtoDAsync(n, sizeof(uint32_t), p.leak, dState_, streams_[0], kTag, __LINE__);
  __copyArrayHtoDAsync(n, sizeof(float4), p.coord, dCoordA_, streams_[0], kTag, __LINE__);
  // The process's first step seeds them from the current ones (a continued
  // run's previous coordinates are not in the dump).
  if (seed) {
    // Queued on the same stream as the coordinate upload, so it copies the new values and not the
    // old contents of the buffer.
    __copyArrayDtoDAsync(n, sizeof(float4), dCoordA_, dCoordB_, streams_[0], kTag, __LINE__);
    previousSeeded_ = true;
  }
  __setArrayValueAsync(-1, listLength_, sizeof(int32_t), dList_, streams_[1], kTag, __LINE__);
  __setArrayValueAsync(-1, n, sizeof(int32_t), dPartner_, streams_[1], kTag, __LINE__);
  __setArrayValueAsync(0, cellEntries, sizeof(uint32_t), dCellStart_, streams_[2], kTag, __LINE__);
  __setArrayValueAsync(0, cellEntries, sizeof(uint32_t), dCellEnd_, streams_[3], kTag, __LINE__);
  __setArrayValueAsync(0, n, sizeof(uint32_t), dReflected_, streams_[4], kTag, __LINE__);
  // These two passes run on the host while the uploads are under way, and the wait below joins
  // both. They read the host arrays, so they need nothing from the device.
  countActiveGas(p.leak, p.globalInt3);
  calculateDynamicGrid(p.leak, p.coord);
  wait_device();
  setup.stopTimer(TimerType::send);
  setup.startTimer(TimerType::compute);
  // Both selectors are reset together, because a key and its index have to sit in the same half
  // for the hash and for the sort that moves them as pairs.
  keyBuffer_.selector = indexBuffer_.selector = 0;
  kernelParticleHash(keyBuffer_.Current(), indexBuffer_.Current(), dCoordA_, dState_, n,
                     streams_[0], params_);
  kernelRadixSortCubPairUint(keyBuffer_, indexBuffer_, cub_, static_cast<int>(n), streams_[0]);
  // The velocities are not needed by the hash or the sort, so their upload overlaps the sort on
  // another stream. The reorder reads them, hence the wait before it.
  __copyArrayHtoDAsync(n, sizeof(float4), p.velo, dVelocity_, streams_[1], kTag, __LINE__);
  wait_device();
  // A failed hash leaves keys that index past the cell arrays: with the stop
  // pending the cell ranges stay cleared (no neighbours, no flow).
  if (getPendingTermination()) {
    setup.stopTimer(TimerType::compute);
    return;
  }
  kernelParticleReorderDataAndFindCellStart(dCellStart_, dCellEnd_, dWorkPos_, dWorkVel_,
                                            keyBuffer_.Current(), indexBuffer_.Current(), dCoordA_,
                                            dVelocity_, n, cellEntries, streams_[0]);
  __copyArrayHtoDAsync(n, sizeof(float), p.eint, dEint_, streams_[1], kTag, __LINE__);
  // The force array in four chunks, each cleared on the host behind its
  // upload from the zero row.
  float* dForce = reinterpret_cast<float*>(dForce_);
  // Chunk j covers the floats from j * n up to (j + 1) * n and has stream j + 1 for itself. Within
  // one stream the upload finishes before the zero row overwrites the host values; on different
  // streams the forces could be cleared before they were read.
  for (int j = 0; j < 4; ++j) {
    __copyArrayHtoDAsync(n, sizeof(float), p.work + j * n, dForce + j * n, streams_[j + 1], kTag,
                         __LINE__);
    __copyArrayDtoHAsync(n, sizeof(float), dZero_, p.work + j * n, streams_[j + 1], kTag,
                         __LINE__);
  }
  // The flow pass needs the cell ranges from the reorder and follows it on the same stream. With
  // no active gas it is skipped, and the sums in getDeviceMemory leave these arrays out as well.
  if (activeGas_ != 0) {
    __setArrayValueAsync(0, numGas_, sizeof(float), dFlowEnergy_, streams_[0], kTag, __LINE__);
    __setArrayValueAsync(0, numGas_, sizeof(float), dVariance_, streams_[0], kTag, __LINE__);
    kernelParticleFlowCells(dState_, dCellStart_, dCellEnd_, dWorkPos_, dWorkVel_,
                            indexBuffer_.Current(), dFlowVelocity_, dVariance_, dFlowEnergy_,
                            dFlowMoments_, n, params_, streams_[0]);
  }
  wait_device();
  setup.stopTimer(TimerType::compute);
}

// ---- Structure contact -----------------------------------------------------------------------

namespace {
constexpr int kStructureTimer = 7;
}  // namespace

// The face-node slots sorted by node (each node's run and the slot map) for
// the contact's node sum; the node-sorted slot block is the sort's double
// buffers here and the face-node slot forces afterwards.
void Particles::setStructureContactInit() {
  if (contact_ == nullptr || poly_ == nullptr) return;
  contact_->setDeviceMemoryInit(poly_);
  const uint64_t faces = numFaces_;
  // Sixteen slots per face in four equal blocks: with 10 faces the keys start at 0 and 160 and the
  // values at 320 and 480, which uses all 640 entries of dFaceSlots_.
  uint32_t* keys[2] = {dFaceSlots_, dFaceSlots_ + 16 * faces};
  uint32_t* values[2] = {dFaceSlots_ + 32 * faces, dFaceSlots_ + 48 * faces};
  contact_->buildNodeSlots(ParticlesContact::surfaceOf(*poly_), keys, values, dNodeStart_,
                           dNodeEnd_, reinterpret_cast<uint32_t*>(dFace32_ + faces));
}

// One structure step: the contact search with the module's arrays, the
// smallest contact time step into its host word, and, after contacts, the
// nodal forces back to the host (with a re-sort when gas particles may have
// been moved onto the faces).
void Particles::calculateStructure(const ParticlesPPCollisionParam& p) {
  Timer& timer = *timers_[kStructureTimer];
  timer.startTimer(TimerType::compute);
  const uint64_t n = n_, faces = numFaces_;
  ParticlesPSCollisionParam r{};
  r.active = p.active;
  r.nodeFlags = p.gpuNactive;
  r.unused = p.norm;
  r.nodeCoord = p.nodeCoord;
  r.hostNodeForce = p.nodeWork;
  r.hostNodeMass = p.nodeMass;
  // The host radii are passed from the first soil particle on, matching dContRadius_, which covers
  // soil and SPH only.
  r.hostRadius = p.crad != nullptr && numCont_ > 0 ? p.crad + start_.soil : nullptr;
  r.candidates = dList_;
  r.counts = dCountsCollided_;
  r.state = dState_;
  r.reflected = dReflected_;
  r.slotKey = dPartKey4_;
  r.slotIndex = dPartIdx4_;
  r.slotForce = reinterpret_cast<float4*>(dPart16_);
  r.force = dForce_;
  r.velocity = dVelocity_;
  r.position = dCoordA_;
  r.previous = dCoordB_;
  r.unread = dXi_;
  r.overlap = dPartValue_;
  // dSpeed_ carries the contact time steps during this stage. Its minimum has to be taken here,
  // because calculateCoordinate hands the same array to the update kernel.
  r.timeStep = dSpeed_;
  r.radius = dContRadius_;
  r.facePosition = dFacePosition_;
  for (int k = 0; k < 4; ++k)
    r.momentum[k] = dFace16_ != nullptr ? reinterpret_cast<float4*>(dFace16_) + k * faces : nullptr;
  r.faceOverlap = dFace32_;
  r.nodeStart = dNodeStart_;
  r.nodeEnd = dNodeEnd_;
  r.slotMap = dFace32_ != nullptr ? reinterpret_cast<uint32_t*>(dFace32_ + faces) : nullptr;
  r.nodeSlotForce = reinterpret_cast<float4*>(dFaceSlots_);
  r.groupKey = dPolyKey_;
  r.groupIndex = dPolyIdx_;
  r.nodeForce = deviceForce_;
  r.nodeMass = reinterpret_cast<double*>(dNodeWord_);
  r.dt = dt_;
  r.time = time_;
  r.numRadii = static_cast<int32_t>(numCont_);
  r.numParticles = static_cast<int32_t>(n);
  const int count = contact_->calculateSearch(r, start_, step_, &timer);
  // A negative count is treated like no contact. getDeviceMemory also reads this value to decide
  // whether per-part statistics are due.
  structureCount_ = count > 0 ? static_cast<uint64_t>(count) : 0;
  if (structureCount_ > 0) {
    const float smallest = contact_->smallestTimeStep(dSpeed_, n);
    if (p.globalReals != nullptr) *p.globalReals = smallest;
    // resortAfterStructure includes the download of the nodal forces, so both branches deliver
    // them and both end with a device wait.
    if (activeGas_ != 0) {
      resortAfterStructure(p);
    } else {
      downloadNodeForces(p);
      wait_device();
    }
  }
  timer.stopTimer(TimerType::compute);
}

// Queues the copy of three doubles per node on stream 2 and returns without waiting. The host
// values are valid only after the device wait that follows in each caller.
void Particles::downloadNodeForces(const ParticlesPPCollisionParam& p) {
  if (deviceForce_ != nullptr && p.nodeWork != nullptr && numNodes_ > 0)
    __copyArrayDtoHAsync(3 * static_cast<uint64_t>(numNodes_), sizeof(double), deviceForce_,
                         p.nodeWork, streams_[2], kTag, __LINE__);
}

void Particles::resortAfterStructure(const ParticlesPPCollisionParam& p) {
  const uint64_t n = n_;
  const uint64_t cellEntries = cellBudget_ + 2;
  // Back to the whole domain, since the fitted box was computed from coordinates before the
  // contact. The collision search reads the same params_, so the grid and the new cell ranges
  // agree.
  params_ = constructParams(domainMin_, domainMax_);
  downloadNodeForces(p);
  // The first sort's ranges go first: the reorder writes only the cells
  // that hold particles now, and a cell the structure step emptied would
  // keep listing particles of other cells.
  __setArrayValueAsync(0, cellEntries, sizeof(uint32_t), dCellStart_, streams_[3], kTag, __LINE__);
  __setArrayValueAsync(0, cellEntries, sizeof(uint32_t), dCellEnd_, streams_[3], kTag, __LINE__);
  wait_device();
  // The first sort may have left the other half current. Starting again from half 0 keeps keys and
  // indices together, as in calculateSort.
  keyBuffer_.selector = indexBuffer_.selector = 0;
  kernelParticleHash(keyBuffer_.Current(), indexBuffer_.Current(), dCoordA_, dState_, n,
                     streams_[0], params_);
  kernelRadixSortCubPairUint(keyBuffer_, indexBuffer_, cub_, static_cast<int>(n), streams_[0]);
  wait_device();
  kernelParticleReorderDataAndFindCellStart(dCellStart_, dCellEnd_, dWorkPos_, dWorkVel_,
                                            keyBuffer_.Current(), indexBuffer_.Current(), dCoordA_,
                                            dVelocity_, n, cellEntries, streams_[0]);
  wait_device();
}

void Particles::calculateCollision(const ParticlesPPCollisionParam& p) {
  const uint64_t n = n_;
  Timer& timer = *timers_[kCollisionTimer];
  timer.startTimer(TimerType::compute);
  __setArrayValueAsync(-1, n, sizeof(int32_t), dPartner_, streams_[0], kTag, __LINE__);
  // Cleared again although calculateSort did so, because the structure search uses dList_ for its
  // candidates. The clears share the kernel's stream and so finish before it starts.
  __setArrayValueAsync(-1, listLength_, sizeof(int32_t), dList_, streams_[0], kTag, __LINE__);
  // The search corner changes with the step through the eight entries of corners_: step 9 takes
  // entry 1, which is (1, -1, 1). No single direction is so preferred over many steps.
  kernelParticleCollision(dState_, dReflected_, dCountsCollided_, dList_, dPartner_, dCellStart_,
                          dt_, dCellEnd_, dWorkPos_, dWorkVel_, indexBuffer_.Current(), n, width_,
                          corners_[step_ % 8], params_, 0, streams_[0]);
  __copyArrayHtoDAsync(n, sizeof(float), p.mass, dMass_, streams_[1], kTag, __LINE__);
  __setArrayValueAsync(0, n, sizeof(float), dEintNew_, streams_[1], kTag, __LINE__);
  __setArrayValueAsync(0, n, sizeof(uint32_t), dCountsCollided_ + n, streams_[1], kTag, __LINE__);
  __setArrayValueAsync(0, n, sizeof(uint32_t), dReflected_, streams_[1], kTag, __LINE__);
  wait_device();
  timer.stopTimer(TimerType::compute);
}

// The device arrays of one SPH sub part: range pointers at its first
// particle, SPH pointers at the SPH start.
particles::ParticlesMatArray Particles::sphArrays(const SPHMaterialParam& m) const {
  // With the SPH range at 150 and a sub part starting at 20, the state pointer goes to 170, the
  // density pointer to 20 and the position pointer to 150. Arrays over all particles need s, SPH
  // arrays do not, and unshifted ones are seen by the whole SPH range.
  const uint64_t b = static_cast<uint64_t>(std::max<int64_t>(0, m.start));
  const uint64_t s = start_.sph;
  const auto range = [b](auto* base) { return base != nullptr ? base + b : nullptr; };
  particles::ParticlesMatArray a{};
  // Points into the vector kept in sphMaterials_, so that list must not change while the record is
  // in use.
  a.params = m.parameters.data();
  a.curveInts = dCurveInts_;
  a.curveValues = dCurveValues_;
  a.list = dList_ != nullptr ? dList_ + s + b : nullptr;
  a.state = dState_ != nullptr ? dState_ + s + b : nullptr;
  a.velgrad = dVelGrad_;
  a.position = dWorkPos_ != nullptr ? dWorkPos_ + s : nullptr;
  a.velocity = dWorkVel_ != nullptr ? dWorkVel_ + s : nullptr;
  a.auxIn = dAccumB_;
  a.auxOut = dAccumA_;
  a.surface = dSurfaceA_;
  a.shifting = dSmoothed_;
  a.densityChange = range(dSphExtra_);
  a.pressure0 = range(dPressure0_);
  a.density = range(dDensity_);
  a.pressure = range(dPressure_);
  a.strain = range(dSph6_);
  a.stress = range(dStress_);
  // The offset is the same for an array in rows, because row m of the sub part starts at m *
  // numSph + b; numSph in the launch record supplies the row length.
  a.history = range(dHistory_);
  a.historyAll = dHistory_;
  return a;
}

// Describes the size of one material launch. Negative counts and starts become 0, and the models
// get dtB_ rather than the mean step.
particles::SphMatLaunch Particles::sphLaunch(const SPHMaterialParam& m) const {
  particles::SphMatLaunch l{};
  l.count = std::max<int64_t>(0, m.count);
  l.subParts = static_cast<int64_t>(numSphParts_);
  l.stride = static_cast<int64_t>(n_);
  l.numSph = static_cast<int64_t>(numSph_);
  l.first = std::max<int64_t>(0, m.start);
  l.width = width_;
  l.dt = dtB_;
  l.time = time_;
  return l;
}

void Particles::calculateStress(const ParticlesPPCollisionParam& p) {
  const uint64_t n = n_;
  // The reorder filled the work arrays in cell order. From here on they are addressed by particle
  // number, together with state, forces and host arrays, so the unsorted data replaces them.
  __copyArrayDtoDAsync(n, sizeof(float4), dCoordA_, dWorkPos_, streams_[0], kTag, __LINE__);
  __copyArrayDtoDAsync(n, sizeof(float4), dVelocity_, dWorkVel_, streams_[0], kTag, __LINE__);
  cudaStream_t s1 = streams_[1];
  // Arrays that were not allocated are skipped. The clears share stream 1 with the SPH kernels, so
  // those see zeros without an extra wait.
  const auto clear = [s1](auto* a, uint64_t count, int line) {
    if (a != nullptr && count > 0) __setArrayValueAsync(0, count, sizeof(*a), a, s1, kTag, line);
  };
  clear(dSoilFriction_, numSoil_, __LINE__);
  clear(dContElastic_, numCont_, __LINE__);
  clear(dContDamping_, numCont_, __LINE__);
  clear(dContKinetic_, numCont_, __LINE__);
  clear(dSphEnergyA_, numSph_, __LINE__);
  clear(dSphEnergyB_, numSph_, __LINE__);
  clear(dGasKinetic_, numGas_, __LINE__);
  // The clears and copies above serve soil and gas as well, so they are finished before returning
  // even when there is no SPH material to evaluate.
  if (numSph_ == 0) {
    wait_device();
    return;
  }
  Timer& timer = *timers_[kSphTimer];
  timer.startTimer(TimerType::compute);
  clear(dDensity_, numSph_, __LINE__);
  clear(dVelGrad_, 9 * numSph_, __LINE__);
  // The kernels below run on stream 1 but read the positions and velocities being copied on stream
  // 0, and streams have no order between them.
  __gpuErrorCheck(cudaStreamSynchronize(streams_[0]), kTag, __LINE__);
  const size_t parts = sphSubParts();
  setSphConstMemory(sphRecords_.data(), static_cast<int32_t>(parts), start_);
  for (size_t k = 0; k < parts; ++k) {
    const SPHMaterialParam& m = sphMaterials_[k];
    if (m.count <= 0) continue;
    const particles::ParticlesMatArray a = sphArrays(m);
    const particles::SphMatLaunch launch = sphLaunch(m);
    // The velocity gradient of a sub part is queued before its material model, on the same stream,
    // so the model finds it complete.
    kernelParticleSPHVelgrad(s1, a, launch);
    particles::runParticlesMaterial(m.type, s1, a, launch);
  }
  // On the first step the computed densities become the host's reference densities, written from
  // the start of dens0 without the SPH offset.
  if (firstStep_ && p.dens0 != nullptr) {
    __gpuErrorCheck(cudaStreamSynchronize(s1), kTag, __LINE__);
    __copyArrayDtoHAsync(numSph_, sizeof(float), dDensity_, p.dens0, s1, kTag, __LINE__);
  }
  wait_device();
  timer.stopTimer(TimerType::compute);
}

// Coordinate shifting of the sub parts that ask for it, after the update.
void Particles::calculateSmoothCoord() {
  if (numSph_ == 0) return;
  Timer& timer = *timers_[kSphTimer];
  timer.startTimer(TimerType::compute);
  const uint64_t s = start_.sph;
  for (size_t k = 0; k < sphSubParts(); ++k) {
    const SPHMaterialParam& m = sphMaterials_[k];
    // The smoothing word of the isph record switches the shift on; sub parts with 0 keep their
    // updated positions.
    if (m.smoothing == 0 || m.count <= 0) continue;
    const uint64_t b = static_cast<uint64_t>(std::max<int64_t>(0, m.start));
    kernelParticleSPHSmoothCoord(dState_ + s + b, dWorkPos_ + s + b, dSmoothed_ + b,
                                 static_cast<uint64_t>(m.count), streams_[1]);
  }
  wait_device();
  timer.stopTimer(TimerType::compute);
}

// Free-surface data of the SPH particles on stream 3: their own hash over
// the current grid, then the surface kernels; the first result goes to the
// output array at the SPH start.
void Particles::calculateSurface(float* out) {
  if (numSph_ == 0 || dSurfaceA_ == nullptr) return;
  const uint64_t cellEntries = cellBudget_ + 2;
  const uint64_t s = start_.sph;
  cudaStream_t s2 = streams_[2], s3 = streams_[3];
  __setArrayValueAsync(0, cellEntries, sizeof(uint32_t), dCellStart_, s2, kTag, __LINE__);
  __setArrayValueAsync(0, cellEntries, sizeof(uint32_t), dCellEnd_, s2, kTag, __LINE__);
  // Event 1 marks the cell ranges as cleared and event 2 the surface arrays. Stream 3 can so hash
  // and sort at once and waits for each just before the kernel that needs it.
  __gpuErrorCheck(cudaEventRecord(events_[1], s2), kTag, __LINE__);
  __setArrayValueAsync(0, numSph_, sizeof(float4), dSurfaceA_, s2, kTag, __LINE__);
  __setArrayValueAsync(0, numSph_, sizeof(float4), dSurfaceB_, s2, kTag, __LINE__);
  __gpuErrorCheck(cudaEventRecord(events_[2], s2), kTag, __LINE__);
  __setArrayValueAsync(0, numSph_, sizeof(uint32_t), keyBuffer_.Current(), s3, kTag, __LINE__);
  HashCriterion active{};  // state word 0
  // Positions and states are passed from the SPH start, so the sorted indices count from 0 within
  // the SPH particles. The surface kernel gets arrays with the same offset, which keeps the
  // numbers consistent.
  kernelGridCalculateHash(keyBuffer_.Current(), indexBuffer_.Current(), dWorkPos_ + s,
                          dState_ + s, params_.gridMin, params_.gridMax, params_.cellSize,
                          params_.cells, active, static_cast<uint32_t>(numSph_), s3);
  kernelRadixSortCubPairUint(keyBuffer_, indexBuffer_, cub_, static_cast<int>(numSph_), s3);
  // Without this wait the clear on stream 2 could wipe ranges that the search has already written.
  __gpuErrorCheck(cudaStreamWaitEvent(s3, events_[1], 0), kTag, __LINE__);
  kernelGridFindCellStart(dCellStart_, dCellEnd_, keyBuffer_.Current(),
                          static_cast<uint32_t>(numSph_), s3);
  __gpuErrorCheck(cudaStreamWaitEvent(s3, events_[2], 0), kTag, __LINE__);
  kernelParticleSPHCalcSurface(dState_ + s, dWorkPos_ + s, dSurfaceA_, dSurfaceB_,
                               indexBuffer_.Current(), dCellStart_, dCellEnd_, 3.0f, 0.5f,
                               0.58445f, params_.gridMin, params_.cellSize, params_.cells,
                               numSph_, s3);
  // With the SPH start at 150 the data begins at float 600 of the output array. The copy is only
  // queued, so a caller that needs the data synchronizes stream 3.
  if (out != nullptr)
    __copyArrayDtoHAsync(numSph_, sizeof(float4), dSurfaceA_, out + 4 * s, s3, kTag, __LINE__);
}

void Particles::calculateVelocity(const ParticlesPPCollisionParam& p) {
  Timer& timer = *timers_[kVelocityTimer];
  timer.startTimer(TimerType::compute);
  const uint64_t n = n_, ns = numSoil_;
  // The collision counts are passed from the second half of dCountsCollided_, the half that
  // getDeviceMemory sums.
  const particles::VelArrays vel{dReflected_, dState_,   dCountsCollided_ + n, dList_,
                                 dPartner_,   dMass_,    dWorkPos_,            dWorkVel_,
                                 dForce_,     dFlowVelocity_};
  const particles::GasArrays gas{dReactant_, dOxygen_, dRelrate_, dThreshold_};
  // The rows of dSoilConst_ are stiffness, friction, damping and cap, while this record wants the
  // cap second, hence the offsets 0, 3, 1 and 2 times ns. For uniform soil the pointers are null
  // and the constants are in params_.
  const particles::SoilArrays soil{dSoilConst_, dSoilConst_ != nullptr ? dSoilConst_ + 3 * ns : nullptr,
                                   dSoilConst_ != nullptr ? dSoilConst_ + ns : nullptr,
                                   dSoilConst_ != nullptr ? dSoilConst_ + 2 * ns : nullptr};
  const particles::EnergyArrays energy{dContElastic_, dContDamping_, dSoilFriction_,
                                       dSphEnergyA_,  dSphEnergyB_,  dEint_,
                                       dEintNew_,     dGasKinetic_,  dContKinetic_,
                                       dXi_};
  const particles::SphArrays sph{dPressure0_, dDensity_, dPressure_, dHistory_, dAccumA_, dAccumB_};
  // The same condition under which the four reaction arrays were allocated, so the flag tells the
  // kernel whether they exist.
  const int32_t airHe = numAir_ > 0 && numHe_ > 0 ? 1 : 0;
  kernelParticleApplyVelocity(dCoordA_, dVelocity_, dtA_, dtB_, airHe, width_, n, vel, gas, soil,
                              sph, energy, dStress_, params_, streams_[0]);
  if (numSph_ > 0) {
    cudaStream_t s1 = streams_[1];
    const uint64_t s = start_.sph;
    if (p.dens != nullptr)
      __copyArrayDtoHAsync(numSph_, sizeof(float), dDensity_, p.dens + s, s1, kTag, __LINE__);
    if (p.pres != nullptr)
      __copyArrayDtoHAsync(numSph_, sizeof(float), dPressure_, p.pres + s, s1, kTag, __LINE__);
    if (dStress_ != nullptr && p.stress != nullptr) {
      // Sized before the copy is queued. The vector must not be resized again until the wait
      // below, because the running copy writes to its memory.
      stressRows_.resize(6 * numSph_);
      __copyArrayDtoHAsync(6 * numSph_, sizeof(float), dStress_, stressRows_.data(), s1, kTag,
                           __LINE__);
    }
    // The velocity kernel books its smoothing share into history 12: the
    // history leaves only after that kernel.
    if (p.hist != nullptr) {
      __gpuErrorCheck(cudaEventRecord(events_[3], streams_[0]), kTag, __LINE__);
      __gpuErrorCheck(cudaStreamWaitEvent(s1, events_[3], 0), kTag, __LINE__);
      __copyArrayDtoHAsync(15 * numSph_, sizeof(float), dHistory_, p.hist, s1, kTag, __LINE__);
    }
  }
  wait_device();
  // The conversion to the host order runs on the CPU and therefore has to come after the wait;
  // before it stressRows_ may be incomplete.
  if (numSph_ > 0 && dStress_ != nullptr && p.stress != nullptr)
    stress_from_rows(stressRows_.data(), p.stress, numSph_);
  timer.stopTimer(TimerType::compute);
}

void Particles::calculateCoordinate(const ParticlesPPCollisionParam& p) {
  Timer& timer = *timers_[kUpdateTimer];
  timer.startTimer(TimerType::compute);
  const uint64_t n = n_;
  // These are the energies the velocity stage has just produced, and that stage ended with a
  // device wait, so the copy can overlap the update kernel.
  __copyArrayDtoHAsync(n, sizeof(float), dEintNew_, p.eint, streams_[1], kTag, __LINE__);
  kernelParticleUpdateCoordinates(dState_, dWorkPos_, dWorkVel_, dSpeed_, n, streams_[0], dt_,
                                  p.setting1, p.setting2);
  // Runs after the update on the same stream and receives dForce_, which the velocity stage has
  // finished with. getDeviceMemory sums this array per kind for the momentum record.
  kernelParticleEnergyMomentum(dState_, dWorkVel_, dForce_, n, streams_[0]);
  wait_device();
  timer.stopTimer(TimerType::compute);
}

// Also at t = 0: the first step moves the particles like every other (the
// host has already taken its new internal energies and cleared its forces).
void Particles::getDeviceMemory(const ParticlesPPCollisionParam& p) {
  Timer& timer = *timers_[kUpdateTimer];
  timer.startTimer(TimerType::receive);
  const uint64_t n = n_;
  cudaStream_t s1 = streams_[1];
  // Coordinates and velocities come from the work arrays, which calculateStress put back into
  // particle order, so no reordering is needed on the host.
  __copyArrayDtoHAsync(n, sizeof(float4), dWorkPos_, p.coord, s1, kTag, __LINE__);
  __copyArrayDtoHAsync(n, sizeof(float4), dWorkVel_, p.velo, s1, kTag, __LINE__);
  __copyArrayDtoHAsync(n, sizeof(uint32_t), dState_, p.leak, s1, kTag, __LINE__);
  if (numGas_ > 0 && p.vthermal != nullptr)
    __copyArrayDtoHAsync(numGas_, sizeof(float), dVariance_, p.vthermal, s1, kTag, __LINE__);
  if (numAir_ > 0 && numHe_ > 0) {
    if (p.reactant != nullptr)
      __copyArrayDtoHAsync(numGas_, sizeof(float), dReactant_, p.reactant, s1, kTag, __LINE__);
    if (p.oxygen != nullptr)
      __copyArrayDtoHAsync(numGas_, sizeof(float), dOxygen_, p.oxygen, s1, kTag, __LINE__);
  }
  // The records are zeroed because many sums below are conditional; a slot whose sum is not
  // requested then reads 0 instead of last step's value.
  float* rec[4];
  for (int k = 0; k < 4; ++k) {
    rec[k] = static_cast<float*>(results_[k]);
    std::fill_n(rec[k], kResultBytes / sizeof(float), 0.0f);
  }
  std::vector<MemTransfer> queue;
  cudaStream_t s0 = streams_[0];
  // Keeps the device address of a result together with its host slot. The copies are queued after
  // all reductions have finished, and a reduction that returned null is dropped, leaving the slot
  // at 0.
  const auto queued = [&](const void* result, int32_t size, uint64_t count, float* slot) {
    if (result != nullptr) queue.push_back({count, size, result, slot});
  };
  const auto sum = [&](const float* a, uint64_t count, float* slot) {
    if (a != nullptr && count > 0)
      queued(kernelReductionCubFloatAddAsync(a, cub_, static_cast<int>(count), s0), 4, 1, slot);
  };
  const auto largest = [&](const float* a, uint64_t count, float* slot) {
    if (a != nullptr && count > 0)
      queued(kernelReductionCubFloatMaxAsync(a, cub_, static_cast<int>(count), s0), 4, 1, slot);
  };
  // Per part: the momentum the four kinds gave its faces and its faces'
  // largest overlap, over the part's run of faces in part order.
  const uint64_t faces = numFaces_;
  const bool perPart = structureArrays() && poly_ != nullptr && poly_->getNumPolygons() > 0 &&
                       structureCount_ > 0 && numModelParts_ > 0 && p.ascii != nullptr &&
                       dFace16_ != nullptr && dFace32_ != nullptr;
  // Sized once and not changed again, since the queue stores the addresses of its elements.
  std::vector<float> partOverlap(perPart ? static_cast<size_t>(numModelParts_) : 0, 0.0f);
  if (perPart) {
    for (int32_t part = 0; part < numModelParts_; ++part) {
      for (int k = 0; k < 4; ++k) std::fill_n(partMomentum_[k] + 4 * part, 4, 0.0f);
      const uint32_t first = partFaceStart_[part], last = partFaceEnd_[part];
      // A part without faces keeps the zeros written above.
      if (last <= first) continue;
      for (int k = 0; k < 4; ++k) {
        const float4* m = reinterpret_cast<const float4*>(dFace16_) + k * faces + first;
        queued(kernelReductionCubFloat4AddAsync(m, cub_, static_cast<int>(last - first), s0), 16,
               1, partMomentum_[k] + 4 * part);
      }
      largest(dFace32_ + first, last - first, &partOverlap[static_cast<size_t>(part)]);
    }
  }
  // The result is an unsigned integer placed in a float slot. Its bits are recovered with memcpy
  // further down and must not be read as a float.
  if (numGas_ > 0)
    queued(kernelReductionCubUintAddAsync(dCountsCollided_ + n, cub_, static_cast<int>(n), s0), 4,
           1, rec[0] + kCollidedSlot);
  const uint64_t starts[4] = {start_.air, start_.he, start_.soil, start_.sph};
  const uint64_t counts[4] = {numAir_, numHe_, numSoil_, numSph_};
  const int32_t retention = p.globalInt3;
  for (int k = 0; k < 4; ++k) {
    if (counts[k] == 0) continue;
    const uint64_t a = starts[k], c = counts[k];
    queued(kernelReductionCubFloat4AddAsync(dForce_ + a, cub_, static_cast<int>(c), s0), 16, 1,
           rec[k] + kMomentumSlot);
    largest(dSpeed_ + a, c, rec[k] + kSpeedSlot);
    // Gas sums need active gas, with one exception: HE is still summed when retention is 1. The
    // flags airStats and heStats below repeat this choice, and the two have to stay in step.
    if (k <= 1 && (activeGas_ != 0 || (k == 1 && retention == 1))) {
      sum(dFlowEnergy_ + a, c, rec[k] + kFlowSlot);
      sum(dGasKinetic_ + a, c, rec[k] + kKineticSlot);
    }
    if (k == 2) {
      const uint64_t cont = a - start_.soil;
      sum(dContElastic_ + cont, c, rec[k] + kElasticSlot);
      sum(dContKinetic_ + cont, c, rec[k] + kKineticSlot);
      sum(dSoilFriction_, c, rec[k] + kFrictionSlot);
      sum(dContDamping_ + cont, c, rec[k] + kDampingSlot);
    }
    if (k == 3) {
      // The dCont arrays begin at the first soil particle. With soil at 120 and SPH at 150 the SPH
      // share starts at index 30, whereas the dSph arrays start at 0.
      const uint64_t cont = a - start_.soil;
      sum(dContElastic_ + cont, c, rec[k] + kElasticSlot);
      sum(dContKinetic_ + cont, c, rec[k] + kKineticSlot);
      sum(dSphEnergyA_, c, rec[k] + kSphEnergySlot);
      for (size_t s = 0; s < sphSubParts(); ++s)
        sum(dSphEnergyB_ + sphMaterials_[s].start, static_cast<uint64_t>(sphMaterials_[s].count),
            rec[k] + kSphPartSlot + s);
      sum(dContDamping_ + cont, c, rec[k] + kDampingSlot);
    }
  }
  // Stream 0 has to finish because the queued addresses point to reduction results, and stream 1
  // because it fills the host's particle arrays.
  __gpuErrorCheck(cudaStreamSynchronize(s0), kTag, __LINE__);
  __gpuErrorCheck(cudaStreamSynchronize(s1), kTag, __LINE__);
  for (auto it = queue.rbegin(); it != queue.rend(); ++it)
    __copyArrayDtoHAsync(it->count, it->size, it->source, it->destination, s0, kTag, __LINE__);
  // The records in rec are read on the host from here on, so their copies have to be complete.
  __gpuErrorCheck(cudaStreamSynchronize(s0), kTag, __LINE__);
  const auto put = [](double* word, double value) {
    if (word != nullptr) *word = value;
  };
  const auto add = [](double* word, double value) {
    if (word != nullptr) *word += value;
  };
  double* const* w = p.stepValues;  // words 23 ... 35
  // Where the sums were not requested the words are set to 0 explicitly, so an earlier step's gas
  // energy does not remain.
  const bool airStats = activeGas_ != 0;
  const bool heStats = activeGas_ != 0 || retention == 1;
  put(w[0], airStats ? rec[0][kFlowSlot] : 0.0);
  put(w[1], airStats ? rec[0][kKineticSlot] : 0.0);
  put(w[2], heStats ? rec[1][kFlowSlot] : 0.0);
  put(w[3], heStats ? rec[1][kKineticSlot] : 0.0);
  if (numSoil_ > 0) {
    // Friction and damping are losses and add up over the steps; elastic and kinetic energy
    // describe the present state and replace the old value. The SPH words follow the same split.
    add(w[4], rec[2][kFrictionSlot]);
    add(w[5], rec[2][kDampingSlot]);
    put(w[6], rec[2][kElasticSlot]);
    put(w[7], rec[2][kKineticSlot]);
  }
  if (numSph_ > 0) {
    double second = 0.0;
    // One value goes to each sub part's word, and their total to the common word. The total is
    // formed in double from the same slots, so the two agree.
    for (size_t s = 0; s < sphSubParts(); ++s) {
      second += rec[3][kSphPartSlot + s];
      if (p.rsph != nullptr) p.rsph[s] = rec[3][kSphPartSlot + s];
    }
    put(w[8], second);
    add(w[9], rec[3][kDampingSlot]);
    put(w[10], rec[3][kSphEnergySlot]);
    put(w[11], rec[3][kElasticSlot]);
    put(w[12], rec[3][kKineticSlot]);
  }
  for (int k = 0; k < 4; ++k) {
    if (counts[k] == 0) continue;
    // Three of the four summed components are passed on; a null vector skips the kind's momentum
    // but not its speed.
    double* m = p.stepVectors[k];
    if (m != nullptr)
      for (int c = 0; c < 3; ++c) m[c] = rec[k][kMomentumSlot + c];
    put(p.moreValues[k], rec[k][kSpeedSlot]);
  }
  if (perPart) addPartStatistics(p.ascii, numModelParts_, partMomentum_, partOverlap.data(), dt_);
  uint32_t collided = 0;
  std::memcpy(&collided, rec[0] + kCollidedSlot, sizeof(collided));
  // Half the summed count is added, so 6 counted entries raise the word by 3.0. It accumulates
  // over the steps.
  if (numGas_ > 0) add(p.moreValues[4], 0.5 * collided);
  wait_device();
  timer.stopTimer(TimerType::receive);
}

// On request (the output stage): with the automatic calculation on, the
// step has already written the data, except before the first step.
int Particles::executeSurfaceCalculation(float* surface) {
  if (numSph_ == 0) return 0;
  // time_ is set by executeCollision, so 0 means that no step has moved the time on and the
  // automatic result may not exist yet.
  if (autoSurface_ != 0 && time_ != 0.0f) return 0;
  calculateSurface(surface);
  // calculateSurface only queues its work; after this wait the caller's array is complete.
  __gpuErrorCheck(cudaStreamSynchronize(streams_[3]), kTag, __LINE__);
  return 0;
}

// ---- Timers ----------------------------------------------------------------------------------

float Particles::getTimerTotal() {
  float total = 0.0f;
  for (const auto& t : timers_) total += t->getTotalTime();
  return total;
}

void Particles::printTimerResult() {
  // Stages that took no time, such as structure in a run without contact, are left out of the
  // report.
  for (int k = 0; k < kTimers; ++k)
    if (timers_[static_cast<size_t>(k)]->getTotalTime() > 0.0f)
      timers_[static_cast<size_t>(k)]->printTimerResult(1, kTimerLabels[k]);
  if (structure_ != 0 && contact_ != nullptr) contact_->printTimerResult();
}
