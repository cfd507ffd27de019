// Particle-to-surface contact on the particle GPU: the grid of each polygon
// group, the search step (hash, broad phase, fine searches, face forces and
// the node sum) with its queued nodal uploads, and the face-node slot set-up
// the particle module runs once.
#include "gpu/particles_contact.h"

#include <algorithm>
#include <cmath>

#include "gpu/gpu_error.h"
#include "gpu/kernel_contact.h"
#include "gpu/kernel_contact_setup.h"
#include "gpu/kernel_element.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/kernel_reduction.h"
#include "gpu/poly.h"

namespace {

// Passed with __LINE__ to every checked call, so an error report names this module and the exact
// call.
constexpr const char* kTag = "src/particles_contact";
constexpr const char* kLabels[ParticlesContact::kTimers] = {"ps sort", "ps broad", "ps fine",
                                                            "ps force", "ps ascii"};
// These index both timers_ and kLabels, so the two must stay in the same order. kAscii is last on
// purpose: printTimerResult loops up to it and treats it separately.
constexpr int kSort = 0, kBroad = 1, kFine = 2, kForce = 3, kAscii = 4;
// Each particle owns 4 contact slots and each face 16 node slots. Every slot array, clear and sort
// length below is a multiple of these, so 100 particles need 400 slot keys, slot indices and slot
// forces.
constexpr int kSlots = 4, kFaceSlots = 16;

// Blocks until the work of every stream is done, whereas wait_stream holds only for the one stream
// given.
void wait_device() {
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
}

void wait_stream(cudaStream_t s) {
  __gpuErrorCheck(cudaStreamSynchronize(s), kTag, __LINE__);
}

}  // namespace

ParticlesContact::ParticlesContact(const ParticlesInitParam& param, const float box[6],
                                   const uint64_t counts[4], int debugFlags, int beta,
                                   const std::string& gpuInfoPath)
    : debugFlags_(debugFlags), beta_(beta) {
  std::copy_n(box, 6, box_);
  std::copy_n(counts, 4, counts_);
  // Negative counts from the parameters are clamped to zero here and below, so the later casts to
  // unsigned cannot turn them into huge sizes.
  width_ = std::max(0, param.domainLevel);
  // Upper bound on grid cells, ten for each polygon. With 50 polygons no grid gets more than 500
  // cells, however small the requested cell size.
  cellLimit_ = 10 * static_cast<uint64_t>(std::max(0, param.numPolygons));
  numNodes_ = std::max(0, param.numNodes);
  numFaces_ = static_cast<uint64_t>(std::max(0, param.numFaces));
  // The sign of the second pair constant is dropped; without pair constants the modulus is zero.
  modulus_ = param.pairReals != nullptr ? std::fabs(param.pairReals[1]) : 0.0f;
  for (int k = 0; k < kTimers; ++k) timers_.push_back(std::make_unique<Timer>(gpuInfoPath));
}

// The allocator's blocks are freed here and not in releaseMemory, so they survive a release
// followed by a new allocation.
ParticlesContact::~ParticlesContact() {
  releaseMemory();
  allocator_.freeAll();
}

int ParticlesContact::allocateMemory() {
  allocateHostMemory();
  return 0;
}

// Through the host allocation routines, so that a prediction pass takes
// nothing.
void ParticlesContact::allocateHostMemory() {
  if (allocated_) return;
  pinned_ = static_cast<ParticleContactParams*>(
      __allocHostPinned(1, sizeof(ParticleContactParams), kTag, __LINE__));
  // The face runs of the slot sort (start, then end, per face): the only
  // device scratch of the search.
  void* runs = numFaces_ > 0 ? __allocDevice(2 * numFaces_, sizeof(uint32_t), kTag, __LINE__)
                             : nullptr;
  // A prediction pass leaves before streams are made and before allocated_ is set, so the later
  // real call still runs in full and searchGroups returns 0 until then.
  if (getPredictionMode()) return;
  faceRuns_ = static_cast<uint32_t*>(runs);
  createStreamsAndEvents(streams_, kStreams, events_, kEvents, kTag, __LINE__);
  allocated_ = true;
}

// Safe to call twice: the flag makes the second call a no-op. Queued uploads are dropped along
// with the streams that would have carried them.
int ParticlesContact::releaseMemory() {
  if (!allocated_) return 0;
  destroyStreamsAndEvents(streams_, kStreams, events_, kEvents, kTag, __LINE__);
  if (pinned_ != nullptr) __freeHostPinned(pinned_, kTag, __LINE__);
  pinned_ = nullptr;
  if (faceRuns_ != nullptr) __freeDevice(faceRuns_, kTag, __LINE__);
  faceRuns_ = nullptr;
  pending_.clear();
  allocated_ = false;
  return 0;
}

int ParticlesContact::setDeviceMemoryInit(Poly* polygons) {
  poly_ = polygons;
  return 0;
}

// Gathers pointers and counts only; no array is copied, so the result is valid only as long as the
// arrays held by the polygon object stay in place.
ContactSurface ParticlesContact::surfaceOf(Poly& p) {
  ContactSurface s;
  s.numPolygons = p.getNumPolygons();
  s.numFaces = p.getNumFaces();
  s.numNodes = p.getNumNodes();
  s.polygons = p.getPolygonList();
  s.normalArea = p.getNormalArea();
  s.curvature = p.getCurvature();
  s.spheres = p.getSpheres();
  s.coord = p.getCoord();
  s.previousCoord = p.getPrevCoord();
  s.faceNodes = p.getFaceNodes();
  s.polygonNodeStart = p.getPolygonNodeStart();
  s.polygonFace = p.getPolygonFace();
  s.polygonFaceType = p.getPolygonFaceType();
  s.parloc = p.getParloc();
  s.faceType = p.getFaceType();
  s.faceNodeStart = p.getFaceNodeStart();
  s.hashKey = p.getHashKey();
  s.hashIndex = p.getHashIndex();
  s.cellStart = p.getCellStart();
  s.cellEnd = p.getCellEnd();
  return s;
}

// ---- Grid ------------------------------------------------------------------------------------

ParticleContactParams ParticlesContact::gridOf(const float box[6], float margin, float cellSize,
                                               uint64_t limit) {
  ParticleContactParams p{};
  float lo[3], hi[3], e[3];
  uint64_t c[3];
  for (int a = 0; a < 3; ++a) {
    lo[a] = box[a] - margin;
    hi[a] = box[3 + a] + margin;
    e[a] = hi[a] - lo[a];
    // A cell size of zero or less gives one cell, and so does an axis shorter than one cell, since
    // the test below fails for any quotient under 1.
    const double first = cellSize > 0.0f ? std::floor(static_cast<double>(e[a]) / cellSize) : 1.0;
    // Held below 2^31 so that the product below stays exact.
    c[a] = first >= 1.0 ? static_cast<uint64_t>(std::min(first, 2147483647.0)) : 1;
  }
  // Taken from the counts before the limit is applied, so the flags follow the requested cell size
  // and not the reduced grid.
  const int32_t flags[3] = {c[0] > 1 ? 1 : 0, c[1] > 1 ? 1 : 0, c[2] > 1 ? 1 : 0};
  // At least one cell must be allowed, or the reduction loop below could never end: its smallest
  // product is 1.
  const uint64_t cap = std::max<uint64_t>(limit, 1);
  const auto product = [&c]() {
    const double v = static_cast<double>(c[0]) * static_cast<double>(c[1]) * static_cast<double>(c[2]);
    return v;
  };
  if (product() > static_cast<double>(cap)) {
    // Over the limit, the requested size is abandoned for near-cubic cells: k is the edge of a
    // cube holding an equal share of the volume, and each axis takes as many such edges as fit.
    const double k = std::cbrt(static_cast<double>(e[0]) * e[1] * e[2] / static_cast<double>(cap));
    for (int a = 0; a < 3; ++a) {
      const double v = k > 0.0 ? std::floor(static_cast<double>(e[a]) / k) : 1.0;
      c[a] = v >= 1.0 ? static_cast<uint64_t>(std::min(v, 2147483647.0)) : 1;
    }
    // Raising a flat axis to one cell can leave the product over the limit. Extents 100, 100 and
    // 0.1 with a limit of 10 give k of about 4.64 and counts 21, 21, 1. The longest axes then
    // shrink together until 3 x 3 x 1 = 9 fits.
    while (product() > static_cast<double>(cap)) {
      const uint64_t top = std::max({c[0], c[1], c[2]});
      for (uint64_t& v : c)
        if (v == top && v > 1) --v;
    }
  }
  p.gridMin = float3{lo[0], lo[1], lo[2]};
  p.gridMax = float3{hi[0], hi[1], hi[2]};
  p.extent = float3{e[0], e[1], e[2]};
  p.cells = uint3{static_cast<uint32_t>(c[0]), static_cast<uint32_t>(c[1]),
                  static_cast<uint32_t>(c[2])};
  // Derived from the final counts, so cells times cell size covers the extent whichever branch set
  // them.
  p.cellSize = float3{e[0] / static_cast<float>(c[0]), e[1] / static_cast<float>(c[1]),
                      e[2] / static_cast<float>(c[2])};
  for (int a = 0; a < 3; ++a) p.neighbour[a] = flags[a];
  return p;
}

ParticleContactParams ParticlesContact::constructParams(float margin, float cellSize, float dt,
                                                        float time,
                                                        ParticlesStartIndex start) const {
  ParticleContactParams p = gridOf(box_, margin, cellSize, cellLimit_);
  p.dt = dt;
  p.time = time;
  p.start = start;
  return p;
}

// ---- Search ----------------------------------------------------------------------------------

void ParticlesContact::startNewestCopy(cudaStream_t stream) {
  if (pending_.empty()) return;
  const MemTransfer m = pending_.back();
  pending_.pop_back();
  if (m.source != nullptr && m.destination != nullptr && m.count > 0)
    __copyArrayHtoDAsync(m.count, m.size, m.source, m.destination, stream, kTag, __LINE__);
}

int ParticlesContact::calculateSearch(ParticlesPSCollisionParam p, ParticlesStartIndex start,
                                      int cycle, Timer* /*unused*/) {
  if (poly_ == nullptr) return 0;
  const std::vector<ContactCollisionParam> groups =
      poly_->calculateNewGroups(p.active, p.nodeFlags, p.nodeCoord, p.unused, p.groupKey,
                                p.groupIndex, p.time, cycle, 1, 2);
  // The surface is read after the grouping call, so it reflects whatever state that call leaves in
  // the polygon object.
  return searchGroups(groups, surfaceOf(*poly_), p, start);
}

// Runs one search and returns the largest candidate count of any particle, or 0 when there are no
// particles, no memory, no candidates or a pending termination. Streams overlap where they can;
// the waits mark where one stage needs another's results.
int ParticlesContact::searchGroups(const std::vector<ContactCollisionParam>& groups,
                                   const ContactSurface& surface,
                                   const ParticlesPSCollisionParam& p, ParticlesStartIndex start) {
  const uint64_t n = p.numParticles > 0 ? static_cast<uint64_t>(p.numParticles) : 0;
  if (n == 0 || !allocated_) return 0;
  const int32_t faces = surface.numFaces;
  const uint64_t nodes = static_cast<uint64_t>(std::max(0, surface.numNodes));
  const float dt = static_cast<float>(p.dt), time = static_cast<float>(p.time);
  cudaStream_t s0 = streams_[0], s1 = streams_[1], s2 = streams_[2], s3 = streams_[3];
  // Clears.
  __setArrayValueAsync(0, 2 * n, sizeof(uint32_t), p.counts, s0, kTag, __LINE__);
  __setArrayValueAsync(0, kSlots * n, sizeof(float4), p.slotForce, s0, kTag, __LINE__);
  if (width_ > 0)
    __setArrayValueAsync(-1, static_cast<uint64_t>(width_) * n, sizeof(int32_t), p.candidates, s0,
                         kTag, __LINE__);
  // Radii go up here and come back at the end of a full search; a search that stops early leaves
  // the host copy as it was.
  if (p.numRadii > 0 && p.hostRadius != nullptr)
    __copyArrayHtoDAsync(static_cast<uint64_t>(p.numRadii), sizeof(float), p.hostRadius, p.radius,
                         s1, kTag, __LINE__);
  {
    // Each slot starts with the face count as key, one past the last face number, so slots that
    // get no face sort behind all real ones. With 2 particles and 3 faces, that is eight keys of 3
    // with indices 0 to 7.
    std::vector<uint32_t> keys(kSlots * n, static_cast<uint32_t>(std::max(0, faces)));
    std::vector<uint32_t> index(kSlots * n);
    for (uint64_t k = 0; k < index.size(); ++k) index[k] = static_cast<uint32_t>(k);
    wait_device();
    __copyArrayHtoD(kSlots * n, sizeof(uint32_t), keys.data(), p.slotKey, kTag, __LINE__);
    __copyArrayHtoD(kSlots * n, sizeof(uint32_t), index.data(), p.slotIndex, kTag, __LINE__);
  }
  // The nodal uploads of this search only: copies an earlier search left
  // queued (one without candidates) would carry stale forces.
  pending_.clear();
  pending_.push_back({3 * nodes, sizeof(double), p.hostNodeForce, p.nodeForce});
  pending_.push_back({nodes, sizeof(double), p.hostNodeMass, p.nodeMass});

  std::vector<ParticleContactParams> grids;
  Timer& sort = *timers_[kSort];
  for (const ContactCollisionParam& g : groups) {
    sort.startTimer(TimerType::compute);
    const ParticleContactParams block =
        constructParams(0.5f * g.boxWidth, g.boxWidth, dt, time, start);
    // Each group hashes into its own slice of the shared key and index arrays, starting at
    // g.first. The grid must equal the one built again in the next loop, or the keys would not
    // match the cell ranges; both use the same margin and width.
    kernelParticlesContactCalculateHash(surface.hashKey + g.first, surface.hashIndex + g.first,
                                        g.spheres, g.active, g.count, block, s0);
    wait_stream(s0);
    sort.stopTimer(TimerType::compute);
  }
  const BroadPhaseParticles particles{p.state, p.position, p.previous, p.overlap, p.candidates,
                                      p.counts};
  for (const ContactCollisionParam& g : groups) {
    // On termination the remaining groups are skipped, and the check after the loop then forces a
    // count of zero, so the fine search does not run on partial candidates.
    if (getPendingTermination()) break;
    sort.startTimer(TimerType::compute);
    uint32_t* keys = surface.hashKey + g.first;
    uint32_t* index = surface.hashIndex + g.first;
    // Sorting brings spheres with the same cell key together, which lets the next kernel describe
    // a cell by a start and an end.
    kernelRadixSortKeyUint(keys, index, static_cast<uint64_t>(g.count), allocator_, s0);
    const ParticleContactParams block =
        constructParams(0.5f * g.boxWidth, g.boxWidth, dt, time, start);
    const int32_t cells = static_cast<int32_t>(block.cells.x * block.cells.y * block.cells.z);
    kernelContactFindCellStart(surface.cellStart, surface.cellEnd, keys, g.count, cells, s0);
    kernelSetCorrectIndex(index, g.index, g.count, s0);
    *pinned_ = block;
    // The constant block is shared by all groups. The device wait below ensures it has arrived
    // before the broad phase starts and before the next group overwrites the pinned copy.
    copyConstParams(*pinned_, s1);
    wait_device();
    sort.stopTimer(TimerType::compute);
    params_ = block;
    Timer& broad = *timers_[kBroad];
    broad.startTimer(TimerType::compute);
    const BroadPhaseArrays polygons{surface.cellStart, surface.cellEnd,  index,
                                    surface.spheres,   surface.polygons, surface.normalArea,
                                    surface.curvature, surface.coord};
    kernelParticlesContactCollision(particles, polygons, 0.5f * g.boxWidth, width_, n, s0);
    // Starts one queued nodal upload per group beside the broad phase: masses with the first
    // group, forces with the second. Whatever remains is sent before the fine search.
    startNewestCopy(s1);
    wait_device();
    broad.stopTimer(TimerType::compute);
  }
  Timer& fine = *timers_[kFine];
  fine.startTimer(TimerType::receive);
  const uint32_t most =
      getPendingTermination() ? 0 : kernelReductionUintMax(p.counts, n, allocator_, nullptr);
  fine.stopTimer(TimerType::receive);
  if (most == 0) return 0;
  // With no group the constant block still needs the step values.
  if (groups.empty()) {
    params_ = constructParams(0.0f, 0.0f, dt, time, start);
    *pinned_ = params_;
    copyConstParams(*pinned_, s1);
    wait_device();
  }

  fine.startTimer(TimerType::compute);
  while (!pending_.empty()) startNewestCopy(s2);
  const FineSearchParticlesArrays arrays{p.candidates, p.counts,   p.state,    p.reflected,
                                         p.position,   p.previous, p.velocity, p.unread,
                                         p.force,      p.radius,   p.overlap,  p.timeStep,
                                         p.slotKey,    p.slotIndex, p.slotForce};
  const FineSearchPolygonsArrays fineArrays{surface.faceNodes,  surface.polygonNodeStart,
                                            surface.polygons,   surface.polygonFace,
                                            surface.polygonFaceType, surface.parloc,
                                            surface.normalArea, surface.coord,
                                            surface.previousCoord, p.nodeMass};
  // Runs on the stream that took the leftover uploads, so the nodal masses it reads are already in
  // place.
  kernelParticlesContactFineSearch(arrays, fineArrays, modulus_, impulseCount(), n, s2);
  const uint64_t f = static_cast<uint64_t>(std::max(0, faces));
  if (f > 0) {
    // Face results are cleared on their own stream while the fine search runs; both streams are
    // waited for before the force kernels use these arrays.
    __setArrayValueAsync(0, kFaceSlots * f, sizeof(float4), p.nodeSlotForce, s3, kTag, __LINE__);
    for (float4* m : p.momentum)
      if (m != nullptr) __setArrayValueAsync(0, f, sizeof(float4), m, s3, kTag, __LINE__);
    if (p.faceOverlap != nullptr)
      __setArrayValueAsync(0, f, sizeof(float), p.faceOverlap, s3, kTag, __LINE__);
  }
  wait_stream(s2);
  wait_stream(s3);
  fine.stopTimer(TimerType::compute);

  sort.startTimer(TimerType::compute);
  // Groups the slots by face, with the slot index carried along so that forces can be found
  // without moving them.
  kernelRadixSortKeyUint(p.slotKey, p.slotIndex, kSlots * n, allocator_, s2);
  sort.stopTimer(TimerType::compute);

  Timer& force = *timers_[kForce];
  force.startTimer(TimerType::compute);
  // The scratch holds two entries for each face counted at construction, so a larger surface skips
  // the face forces. The test also rules out a null buffer, since that means numFaces_ is zero.
  if (f > 0 && f <= numFaces_) {
    // Each face's run in the sorted slot keys.
    uint32_t* faceStart = faceRuns_;
    // Ends follow directly after the starts of the current surface: with 8 faces, starts fill
    // entries 0 to 7 and ends 8 to 15.
    uint32_t* faceEnd = faceRuns_ + f;
    kernelParticlesContactFaceRanges(faceStart, faceEnd, p.slotKey, kSlots * n, faces, s2);
    FaceForceArrays fa{faceStart,      faceEnd,        p.slotIndex,     p.slotForce,
                       p.overlap,      surface.faceType, p.facePosition, p.slotMap,
                       {p.momentum[0], p.momentum[1], p.momentum[2], p.momentum[3]},
                       p.faceOverlap,  p.nodeSlotForce};
    kernelParticlesContactFaceForce(fa, faces, n, s2);
    wait_stream(s1);
    kernelParticlesContactSumForces(p.nodeForce, p.nodeStart, p.nodeEnd, p.nodeSlotForce,
                                    static_cast<int32_t>(nodes), s2);
  }
  if (p.numRadii > 0 && p.hostRadius != nullptr)
    __copyArrayDtoHAsync(static_cast<uint64_t>(p.numRadii), sizeof(float), p.radius, p.hostRadius,
                         s1, kTag, __LINE__);
  wait_stream(s1);
  wait_stream(s2);
  force.stopTimer(TimerType::compute);
  return static_cast<int>(most);
}

// Builds the table that lets the node sum find a node's face slots. Both key and value buffers
// must hold 16 entries per face, as the sort moves data between them.
void ParticlesContact::buildNodeSlots(const ContactSurface& surface, uint32_t* keys[2],
                                      uint32_t* values[2], uint32_t* nodeStart, uint32_t* nodeEnd,
                                      uint32_t* slotMap) {
  const int32_t faces = surface.numFaces;
  const uint64_t nodes = static_cast<uint64_t>(std::max(0, surface.numNodes));
  // Cleared even when there are no faces, so every node then has an empty range.
  if (nodeStart != nullptr) __setArrayValue(0, nodes + 1, sizeof(uint32_t), nodeStart, kTag, __LINE__);
  if (nodeEnd != nullptr) __setArrayValue(0, nodes + 1, sizeof(uint32_t), nodeEnd, kTag, __LINE__);
  if (faces <= 0) return;
  kernelParticlesContactNodeForcesKeyIndex(surface.faceNodes, surface.faceNodeStart,
                                           surface.faceType, keys[0], values[0], faces,
                                           static_cast<int32_t>(nodes));
  wait_device();
  devlib::DoubleBuffer<uint32_t> k(keys[0], keys[1]);
  devlib::DoubleBuffer<uint32_t> v(values[0], values[1]);
  kernelRadixSortCubPairUint(k, v, cub_, kFaceSlots * faces, nullptr);
  wait_device();
  // The sort may finish in either buffer of a pair, so the results must be read through Current()
  // and not from keys[0] or values[0].
  kernelForcesFindNodeStart(nodeStart, nodeEnd, k.Current(), v.Current(), slotMap,
                            static_cast<uint64_t>(kFaceSlots) * static_cast<uint64_t>(faces));
}

float ParticlesContact::smallestTimeStep(const float* timeStep, uint64_t n) {
  // Without particles the answer is a very large step, so it does not limit a minimum taken with
  // other steps.
  if (timeStep == nullptr || n == 0) return 1e20f;
  return kernelReductionFloatMin(timeStep, n, allocator_, nullptr);
}

void ParticlesContact::printTimerResult() {
  for (int k = 0; k < kAscii; ++k) timers_[static_cast<size_t>(k)]->printTimerResult(1, kLabels[k]);
  // The last timer is reported only when the debug log flag is set.
  if (debug_flags::getFlag(debug_flags::kDebugLog))
    timers_[kAscii]->printTimerResult(1, kLabels[kAscii]);
}
