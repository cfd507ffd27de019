// The device memory plan of the 3-D GPU SPH solver (one table of every
// array, its element, length and the case that needs it) and the initial
// upload of the particle state.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "device/runtime.h"
#include "sph/solver/sph_fluid.h"
#include "vesk.h"

namespace {

// Tag passed with the line number to each allocation, copy, fill and free in this unit.
constexpr const char* kFile = "cplus/sph_fluid";

using E = SPHElement;
using L = SPHLength;
using A = SPHDeviceArrays;

// The predicates from here on share one signature so that a plan row can store any of them as its
// condition. They depend on nothing but the SPHPlanCase they are given.
bool always(const SPHPlanCase&) {
  return true;
}
bool boundary(const SPHPlanCase& c) {
  return c.boundarySet;
}
// Covers both solid formulations, 1000 and 1006. Rows that only one of them needs use solid_sph or
// solid_ale instead.
bool solid(const SPHPlanCase& c) {
  return c.formulation == 1000 || c.formulation == 1006;
}
bool solid_fragments(const SPHPlanCase& c) {
  return solid(c) && c.fragmentOutput;
}
bool double_staging(const SPHPlanCase& c) {
  return c.doublePrecision;
}
// Formulation 1006 counts as both solid and ALE, so it receives the rows of both groups.
// Formulation 6 is ALE only.
bool ale(const SPHPlanCase& c) {
  return c.formulation == 6 || c.formulation == 1006;
}
// True for 4, 6 and 1006. Formulation 1000 needs the same matrix only with fragment output, which
// renormalised_or_fragments adds.
bool renormalised(const SPHPlanCase& c) {
  return c.formulation == 4 || ale(c);
}
bool classic_renormalised(const SPHPlanCase& c) {
  return c.formulation == 4;
}
bool solid_sph(const SPHPlanCase& c) {
  return c.formulation == 1000;
}
bool solid_ale(const SPHPlanCase& c) {
  return c.formulation == 1006;
}
bool boundary_ale(const SPHPlanCase& c) {
  return c.boundarySet && ale(c);
}
bool boundary_solid(const SPHPlanCase& c) {
  return c.boundarySet && solid(c);
}
bool boundary_solid_ale(const SPHPlanCase& c) {
  return c.boundarySet && solid_ale(c);
}
bool boundary_solid_sph(const SPHPlanCase& c) {
  return c.boundarySet && solid_sph(c);
}
// Formulation 1000 with fragment output: what the fragment table gathers
// and measures (volumes, sorted volumes and history, the renormalisation
// matrix and its smallest eigenvalue).
bool solid_sph_fragments(const SPHPlanCase& c) {
  // Fragment output matters here for 1000 alone, since 1006 already has these arrays through its
  // ALE rows.
  return solid_sph(c) && c.fragmentOutput;
}
// Must agree with the branches of setDeviceMemoryInit that call its volumes step: 6, 1006, and
// 1000 with fragment output.
bool ale_or_fragments(const SPHPlanCase& c) {
  return ale(c) || solid_sph_fragments(c);
}
bool renormalised_or_fragments(const SPHPlanCase& c) {
  return renormalised(c) || solid_sph_fragments(c);
}
bool solid_ale_or_fragments(const SPHPlanCase& c) {
  return solid_ale(c) || solid_sph_fragments(c);
}
bool curves(const SPHPlanCase& c) {
  return c.curves;
}

}  // namespace

// The table is built on the first call and shared afterwards. Allocation and boundary growth both
// walk it, so a new array needs one row here, with a slot, element, length and condition. Its
// initial upload or clear in setDeviceMemoryInit is written separately and must use the same
// element and length.
const std::vector<SPHPlannedArray>& sph_memory_plan() {
  static const std::vector<SPHPlannedArray> plan = {
      // Unsigned arrays
      {"status", &A::status, E::kUint, L::kParticles, always},
      {"part index", &A::partIndex, E::kUint, L::kParticles, always},
      {"particle ids", &A::particleIds, E::kUint, L::kParticles, always},
      {"cell start", &A::cellStart, E::kUint, L::kCells, always},
      {"cell end", &A::cellEnd, E::kUint, L::kCells, always},
      {"sort keys", &A::sortKeys, E::kUint, L::kParticles, always},
      {"sort indices", &A::sortIndices, E::kUint, L::kParticles, always},
      {"sorted part index", &A::sortedPartIndex, E::kUint, L::kParticles, always},
      {"sorted status", &A::sortedStatus, E::kUint, L::kParticles, always},
      {"boundary cell start", &A::boundaryCellStart, E::kUint, L::kCells, boundary},
      {"boundary cell end", &A::boundaryCellEnd, E::kUint, L::kCells, boundary},
      {"boundary sort keys", &A::boundaryKeys, E::kUint, L::kParticles, boundary},
      {"boundary sort indices", &A::boundaryIndices, E::kUint, L::kParticles, boundary},
      {"boundary sorted part index", &A::boundarySortedPartIndex, E::kUint, L::kBoundary, boundary},
      {"boundary sorted status", &A::boundarySortedStatus, E::kUint, L::kBoundary, boundary},
      {"fragment_id", &A::fragmentId, E::kUint, L::kParticles, solid_fragments},
      {"fragment_flag", &A::fragmentFlag, E::kUint, L::kParticles, solid_fragments},
      {"fragment sort keys", &A::fragmentKeys, E::kUint, L::kParticles, solid_fragments},
      {"fragment sort indices", &A::fragmentIndices, E::kUint, L::kParticles, solid_fragments},
      // Double-precision staging
      {"pinned host staging", &A::pinnedStaging, E::kPinned, L::kPinnedStaging, double_staging},
      {"float staging", &A::floatStaging, E::kFloat, L::kFloatStaging, double_staging},
      // Reals, always present
      {"split x", &A::splitX, E::kReal, L::kParticles, always},
      {"split y", &A::splitY, E::kReal, L::kParticles, always},
      {"split z", &A::splitZ, E::kReal, L::kParticles, always},
      {"reduction scratch", &A::reductionScratch, E::kReal, L::kParticles, always},
      {"positions", &A::positions, E::kReal4, L::kParticles, always},
      {"velocities", &A::velocities, E::kReal4, L::kParticles, always},
      {"velocities at step start", &A::velocitiesStart, E::kReal4, L::kParticles, always},
      {"densities", &A::densities, E::kReal, L::kParticles, always},
      {"densities at step start", &A::densitiesStart, E::kReal, L::kParticles, always},
      {"pressures", &A::pressures, E::kReal, L::kParticles, always},
      {"energies", &A::energies, E::kReal, L::kParticles, always},
      {"energies at step start", &A::energiesStart, E::kReal, L::kParticles, always},
      {"rates", &A::rates, E::kReal4, L::kParticles, always},
      {"external forces", &A::externalForces, E::kReal4, L::kParticles, always},
      {"density rates", &A::densityRates, E::kReal, L::kParticles, always},
      {"energy rates", &A::energyRates, E::kReal, L::kParticles, always},
      {"XSPH sums", &A::xsphSums, E::kReal4, L::kParticles, always},
      {"sound speeds", &A::soundSpeeds, E::kReal, L::kParticles, always},
      {"detonation times", &A::detonationTimes, E::kReal, L::kParticles, always},
      {"previous detonation times", &A::previousDetonationTimes, E::kReal, L::kParticles, always},
      {"part property table", &A::partProperties, E::kReal, L::kParts, always},
      {"sorted positions", &A::sortedPositions, E::kReal4, L::kParticles, always},
      {"sorted velocities", &A::sortedVelocities, E::kReal4, L::kParticles, always},
      {"sorted densities", &A::sortedDensities, E::kReal, L::kParticles, always},
      {"sorted pressures", &A::sortedPressures, E::kReal, L::kParticles, always},
      {"sorted energies", &A::sortedEnergies, E::kReal, L::kParticles, always},
      {"sorted sound speeds", &A::sortedSoundSpeeds, E::kReal, L::kParticles, always},
      // Reals of the boundary set
      {"boundary sorted positions", &A::boundarySortedPositions, E::kReal4, L::kBoundary, boundary},
      {"boundary sorted velocities", &A::boundarySortedVelocities, E::kReal4, L::kBoundary,
       boundary},
      {"boundary sorted densities", &A::boundarySortedDensities, E::kReal, L::kBoundary, boundary},
      {"boundary sorted volumes", &A::boundarySortedVolumes, E::kReal, L::kBoundary, boundary_ale},
      {"boundary sorted pressures", &A::boundarySortedPressures, E::kReal, L::kBoundary, boundary},
      {"boundary sorted energies", &A::boundarySortedEnergies, E::kReal, L::kBoundary, boundary},
      {"boundary sorted sound speeds", &A::boundarySortedSoundSpeeds, E::kReal, L::kBoundary,
       boundary},
      {"boundary sorted stress 1", &A::boundarySortedStress1, E::kReal4, L::kBoundary,
       boundary_solid},
      {"boundary sorted stress 2", &A::boundarySortedStress2, E::kReal4, L::kBoundary,
       boundary_solid},
      {"boundary sorted history", &A::boundarySortedHistory, E::kReal, L::kBoundaryHistory,
       boundary_solid_ale},
      // The boundary artificial stress is as long as the particle arrays.
      {"boundary artificial stress 1", &A::boundaryArtificialStress1, E::kReal4, L::kParticles,
       boundary_solid_sph},
      {"boundary artificial stress 2", &A::boundaryArtificialStress2, E::kReal4, L::kParticles,
       boundary_solid_sph},
      // Reals of the formulations
      {"volumes", &A::volumes, E::kReal, L::kParticles, ale_or_fragments},
      {"volumes at step start", &A::volumesStart, E::kReal, L::kParticles, ale},
      {"sorted volumes", &A::sortedVolumes, E::kReal, L::kParticles, ale_or_fragments},
      {"renormalisation diagonal", &A::renormDiagonal, E::kReal3, L::kParticles,
       renormalised_or_fragments},
      {"renormalisation off-diagonal", &A::renormOffDiagonal, E::kReal3, L::kParticles,
       renormalised_or_fragments},
      {"neighbour counts", &A::neighbourCounts, E::kReal, L::kParticles,
       renormalised_or_fragments},
      {"density gradients", &A::densityGradients, E::kReal3, L::kParticles, classic_renormalised},
      {"stress 1", &A::stress1, E::kReal4, L::kParticles, solid},
      {"stress 2", &A::stress2, E::kReal4, L::kParticles, solid},
      {"sorted stress 1", &A::sortedStress1, E::kReal4, L::kParticles, solid},
      {"sorted stress 2", &A::sortedStress2, E::kReal4, L::kParticles, solid},
      {"material work 1", &A::materialWork1, E::kReal4, L::kParticles, solid_ale},
      {"material work 2", &A::materialWork2, E::kReal4, L::kParticles, solid_ale},
      {"velocity-gradient term 1", &A::velocityGradient1, E::kReal4, L::kParticles, solid},
      {"velocity-gradient term 2", &A::velocityGradient2, E::kReal4, L::kParticles, solid},
      {"velocity-gradient term 3", &A::velocityGradient3, E::kReal4, L::kParticles, solid},
      {"history variables", &A::history, E::kReal, L::kHistory, solid},
      {"sorted history variables", &A::sortedHistory, E::kReal, L::kHistory,
       solid_ale_or_fragments},
      {"artificial stress 1", &A::artificialStress1, E::kReal4, L::kParticles, solid_sph},
      {"artificial stress 2", &A::artificialStress2, E::kReal4, L::kParticles, solid_sph},
      {"sorted artificial stress 1", &A::sortedArtificialStress1, E::kReal4, L::kParticles,
       solid_sph},
      {"sorted artificial stress 2", &A::sortedArtificialStress2, E::kReal4, L::kParticles,
       solid_sph},
      {"reference velocities", &A::referenceVelocities, E::kReal4, L::kParticles, ale},
      {"shifting sums", &A::shiftingSums, E::kReal4, L::kParticles, ale},
      {"free-surface normal sums", &A::freeSurfaceNormals, E::kReal4, L::kParticles, ale},
      {"volume rates", &A::volumeRates, E::kReal, L::kParticles, ale},
      {"interaction extra 1", &A::interactionExtra1, E::kReal4, L::kParticles, solid_ale},
      {"interaction extra 2", &A::interactionExtra2, E::kReal4, L::kParticles, solid_ale},
      {"interaction extra 3", &A::interactionExtra3, E::kReal, L::kHistory, solid_ale},
      {"packed stress", &A::packedStress, E::kFloat, L::kPackedStress, solid},
      // Load curves
      {"curve table", &A::curveInts, E::kInt, L::kCurveInts, curves},
      {"curve values", &A::curveValues, E::kDouble, L::kCurveValues, curves},
  };
  return plan;
}

// Gives a length in elements, not bytes, from the solver's current members. The result therefore
// changes when cellCount or boundaryCapacity changes, and both must be final before an allocation
// asks for it.
uint64_t SPHFluidSolver::plannedLength(SPHLength length) const {
  const uint64_t n = particleCount;
  // A negative count is clamped to 0 before the cast, as it would otherwise wrap to a huge
  // unsigned length.
  const uint64_t h = static_cast<uint64_t>(std::max(historyCount, 0));
  // Each part takes 61 reals, the same stride setDeviceMemoryInit uses to find a part's row. Three
  // parts give 183.
  const uint64_t parts = 61 * static_cast<uint64_t>(std::max(partCount, 0));
  const bool solidFormulation = formulation == 1000 || formulation == 1006;
  switch (length) {
    case L::kParticles:
      return n;
    case L::kCells:
      // The tables hold one entry more than there are cells. Widening first keeps the addition
      // from wrapping at the largest 32-bit count.
      return uint64_t{cellCount} + 1;
    case L::kBoundary:
      return boundaryCapacity;
    case L::kParts:
      return parts;
    case L::kHistory:
      return h * n;
    case L::kBoundaryHistory:
      return h * boundaryCapacity;
    case L::kPackedStress:
      // Six floats per particle, matching the packed stress copied in setDeviceMemoryInit.
      return 6 * n;
    case L::kFloatStaging:
      // Solid formulations need room for the history or the six stress components, whichever is
      // longer. With 1000 particles, 4 history variables give 6000 floats and 10 give 10000, while
      // the other formulations take 4000.
      return solidFormulation ? std::max<uint64_t>(h, 6) * n : 4 * n;
    case L::kPinnedStaging:
      // Sized for the longest array uploadReals widens: the history, the part table or a
      // four-component particle array. With 1000 particles, 10 history variables and 2 parts this
      // is max(10000, 122, 4000) = 10000 doubles.
      return std::max({h * n, parts, 4 * n});
    case L::kCurveInts:
      return static_cast<uint64_t>(curveIntCount);
    case L::kCurveValues:
      return static_cast<uint64_t>(curveValueCount);
  }
  // Reached only by a value outside the listed lengths.
  return 0;
}

// Only the kReal kinds follow the working precision. kFloat stays at 4 bytes in a double run, and
// the pinned staging always holds doubles. kReal3 is tightly packed at 12 or 24 bytes, without
// padding to four components.
int SPHFluidSolver::elementBytes(SPHElement element) const {
  const int real = doublePrecision ? 8 : 4;
  switch (element) {
    case E::kUint:
    case E::kInt:
    case E::kFloat:
      return 4;
    case E::kReal:
      return real;
    case E::kReal3:
      return 3 * real;
    case E::kReal4:
      return 4 * real;
    case E::kDouble:
    case E::kPinned:
      return 8;
  }
  return 0;
}

// Fixes the cell capacity first and then allocates each planned array, because the cell tables are
// sized from cellCount. It reads the host coordinates but uploads nothing.
void SPHFluidSolver::allocateDeviceMemory(SPHFluidStructureCreate create) {
  // Starting capacity of the cell tables: two per cell of edge 2 h_max over
  // the span of the initial positions.
  float lower[3] = {1e15f, 1e15f, 1e15f};
  // The bounds start inverted so that the first particle replaces both, which holds for
  // coordinates within 1e15 of the origin.
  float upper[3] = {-1e15f, -1e15f, -1e15f};
  float hMax = 0;
  for (uint32_t i = 0; i < particleCount; ++i) {
    // Four floats per particle, the fourth being the smoothing length h. The index is widened
    // before use so that the offset is computed in 64 bits.
    const float* p = create.coord + 4 * static_cast<uint64_t>(i);
    for (int k = 0; k < 3; ++k) {
      lower[k] = std::min(lower[k], p[k]);
      upper[k] = std::max(upper[k], p[k]);
    }
    hMax = std::max(hMax, p[3]);
  }
  const float edge = 2 * hMax;
  // Starts at the factor of two entries per cell, and stays at 2 when there are no particles,
  // since the loop below is then skipped with the bounds still inverted.
  uint64_t estimate = 2;
  for (int k = 0; k < 3 && particleCount > 0; ++k) {
    // A zero edge counts as no cells, which avoids the division. An axis shorter than one edge
    // still contributes a factor of 1, so a flat model does not reduce the product to 0. Spans of
    // 10, 4 and 0.5 with h_max 0.5 have edge 1 and give 2 * 10 * 4 * 1 = 80.
    const float cells = edge > 0 ? std::floor((upper[k] - lower[k]) / edge) : 0.0f;
    estimate *= std::max<uint64_t>(cells >= 1 ? static_cast<uint64_t>(cells) : 0, 1);
  }
  // The estimate can only lower the configured cell count, so the narrowing cast loses nothing.
  // The flag is raised only when the capacity was actually cut.
  if (estimate < cellCount) {
    cellCount = static_cast<uint32_t>(estimate);
    growOnDemand = true;
  }

  // The initialisers follow the member order of SPHPlanCase. This snapshot is what the predicates
  // of the plan are asked about.
  const SPHPlanCase plan{formulation, doublePrecision, mirrorBoundaryInt != 0, fragmentOutput,
                         curveCount > 0};
  for (const SPHPlannedArray& row : sph_memory_plan()) {
    // A row that does not apply leaves its slot as it was. The upload and clear helpers return
    // early on a null slot.
    if (!row.present(plan)) continue;
    const uint64_t count = plannedLength(row.length);
    const int bytes = elementBytes(row.element);
    // The member pointer in the row picks the slot, so one loop fills the whole structure. The
    // pinned staging is host memory and needs its own allocator, and so also its own way of being
    // freed.
    d.*row.slot = row.element == E::kPinned ? __allocHostPinned(count, bytes, kFile, __LINE__)
                                            : __allocDevice(count, bytes, kFile, __LINE__);
  }
}

// Sends host floats to an array in working precision. The count is in scalars, so a four-component
// array of n particles passes 4n.
void SPHFluidSolver::uploadReals(const float* host, uint64_t count, void* device_array) const {
  if (count == 0 || device_array == nullptr) return;
  if (!doublePrecision) {
    __copyArrayHtoD(count, 4, host, device_array, kFile, __LINE__);
    return;
  }
  // The staging exists only in double precision, which the branch above guarantees. It is
  // overwritten from its start by each call, and count must not exceed the kPinnedStaging length.
  auto* staging = static_cast<double*>(d.pinnedStaging);
  for (uint64_t i = 0; i < count; ++i) staging[i] = host[i];
  __copyArrayHtoD(count, 8, staging, device_array, kFile, __LINE__);
}

// Takes values computed in double storage, unlike uploadReals, which starts from host floats. It
// copies straight from the vectors and leaves the pinned staging alone.
void SPHFluidSolver::uploadWorking(const std::vector<double>& values, void* device_array) const {
  if (values.empty() || device_array == nullptr) return;
  if (doublePrecision) {
    __copyArrayHtoD(values.size(), 8, values.data(), device_array, kFile, __LINE__);
    return;
  }
  // The callers do their single-precision arithmetic in float before storing it as double, so
  // narrowing back returns the same float and adds no second rounding.
  std::vector<float> narrow(values.begin(), values.end());
  __copyArrayHtoD(narrow.size(), 4, narrow.data(), device_array, kFile, __LINE__);
}

// The element and length must be those of the array's plan row, because they alone determine how
// many bytes are zeroed. A larger pair would write past the allocation.
void SPHFluidSolver::clear(void* device_array, SPHElement element, SPHLength length) const {
  if (device_array == nullptr) return;
  __setArrayValue(0, plannedLength(length), elementBytes(element), device_array, kFile, __LINE__);
}

// Fills the arrays made by allocateDeviceMemory, which must have run before. The common state goes
// first, then the arrays of the chosen formulation, whose stress step relies on the pressures
// already being on the device.
void SPHFluidSolver::setDeviceMemoryInit(SPHFluidStructureCreate create) {
  timerSort->startTimer(TimerType::send);
  hasExplosive = false;
  const uint32_t n = particleCount;
  const uint64_t n4 = 4 * uint64_t{n};

  // Sound speed, detonation time and start energy of each particle from its
  // part, in the working precision.
  std::vector<double> soundSpeed(n), detonation(n, 1e15), startEnergy(n);
  for (uint32_t i = 0; i < n; ++i) {
    // Part numbers in geo count from 1, so part 3 starts at entry 122 of the table. A number of 0
    // would point before it.
    const float* r = create.prop + 61 * static_cast<int64_t>(create.geo[i] - 1);
    // The table stores type codes as floats, and flooring turns them into integers that can be
    // compared exactly.
    const auto type = [r](int k) { return static_cast<int32_t>(std::floor(r[k])); };
    const bool explosive = type(9) == 4;
    hasExplosive = hasExplosive || explosive;
    // The start energy: explosives and type 46 from r[15], type 12 from r[43].
    int base = -1;
    // The explosive test comes first, so an explosive part takes r[15] even if its r[30] is 12.
    // Parts matching neither case keep base at -1 and start with zero energy.
    if (explosive || type(30) == 46) {
      base = 15;
    } else if (type(30) == 12) {
      base = 43;
    }
    // Each branch works entirely in its own precision: the operands are widened before the
    // division in one and stay float in the other. With r[1] = 9 and r[0] = 4 the sound speed is
    // sqrt(2.25) = 1.5. Both quantities divide by r[0], which must be nonzero.
    if (doublePrecision) {
      soundSpeed[i] = std::sqrt(double{r[1]} / double{r[0]});
      startEnergy[i] = base < 0 ? 0.0 : double{r[base]} / double{r[0]};
    } else {
      soundSpeed[i] = std::sqrt(r[1] / r[0]);
      startEnergy[i] = base < 0 ? 0.0f : r[base] / r[0];
    }
  }

  // Positions carry h in their fourth component and velocities carry the mass, so 4n scalars are
  // sent for each.
  uploadReals(create.coord, n4, d.positions);
  uploadReals(create.velo, n4, d.velocities);
  // The step-start copies receive the same host data as the current state, so both agree before
  // the first step.
  uploadReals(create.velo, n4, d.velocitiesStart);
  uploadReals(create.density, n, d.densities);
  uploadReals(create.density, n, d.densitiesStart);

  // A restart takes the host energies for all particles and ignores the start energies derived
  // from the parts.
  if (create.restartFlag != 0) {
    uploadReals(create.eint, n, d.energies);
  } else {
    // Only the first binaryParticleCount particles take their energy from the host, and the rest
    // keep the start energy of their part. The clamp keeps the loop inside the arrays: with 100
    // particles, 150 becomes 100 and -1 becomes 0.
    const uint32_t kept = static_cast<uint32_t>(
        std::clamp<int64_t>(create.binaryParticleCount, 0, static_cast<int64_t>(n)));
    std::vector<double> energy(startEnergy);
    for (uint32_t i = 0; i < kept; ++i) {
      energy[i] = doublePrecision ? double{create.eint[i]} : create.eint[i];
    }
    uploadWorking(energy, d.energies);
    uploadWorking(energy, d.energiesStart);
  }

  // These three arrays have 4-byte elements in both precisions, so they are copied as they are,
  // without widening through the staging.
  __copyArrayHtoD(n, 4, create.fail, d.status, kFile, __LINE__);
  __copyArrayHtoD(n, 4, create.particleIds, d.particleIds, kFile, __LINE__);
  __copyArrayHtoD(n, 4, create.geo, d.partIndex, kFile, __LINE__);

  uploadWorking(soundSpeed, d.soundSpeeds);
  // Every particle starts with a detonation time of 1e15, whatever its part.
  uploadWorking(detonation, d.detonationTimes);
  uploadReals(create.prop, plannedLength(L::kParts), d.partProperties);
  // Both precisions start from the host pressures, so that the unpacked
  // deviator is the same in both.
  uploadReals(create.pres, n, d.pressures);

  // The rates and the XSPH sums exist in every formulation, so they are zeroed here, ahead of the
  // switch.
  clear(d.rates, E::kReal4, L::kParticles);
  clear(d.densityRates, E::kReal, L::kParticles);
  clear(d.energyRates, E::kReal, L::kParticles);
  clear(d.xsphSums, E::kReal4, L::kParticles);

  // Volume is mass over density, with the mass read from the fourth velocity component: a mass of
  // 2 at density 1000 gives 0.002. Call it only where the plan includes the volumes.
  const auto volumes = [&] {
    std::vector<double> v(n);
    for (uint32_t i = 0; i < n; ++i) {
      // The index is widened before the multiplication so that the offset does not wrap in 32
      // bits.
      const float mass = create.velo[4 * uint64_t{i} + 3];
      v[i] = doublePrecision ? double{mass} / double{create.density[i]} : mass / create.density[i];
    }
    uploadWorking(v, d.volumes);
  };
  // Shared by both solid formulations. The clears must precede the unpack, which would otherwise
  // have its results erased, and the pressures must already be uploaded because the unpack kernel
  // takes them.
  const auto stress = [&] {
    uploadReals(create.history, plannedLength(L::kHistory), d.history);
    // The unpack keeps the fourth components, which must start at 0: the
    // equivalent stress of the material update counts them.
    clear(d.stress1, E::kReal4, L::kParticles);
    clear(d.stress2, E::kReal4, L::kParticles);
    // The packed stress stays float in both precisions, so it bypasses uploadReals. The unpack
    // kernel of the double run also reads it as float.
    __copyArrayHtoD(6 * uint64_t{n}, 4, create.stress, d.packedStress, kFile, __LINE__);
    if (doublePrecision) {
      kernelSPHUnpackStress_d(static_cast<double*>(d.pressures),
                              static_cast<float*>(d.packedStress), static_cast<double4*>(d.stress1),
                              static_cast<double4*>(d.stress2), n, dimension, nullptr);
    } else {
      kernelSPHUnpackStress(static_cast<float*>(d.pressures), static_cast<float*>(d.packedStress),
                            static_cast<float4*>(d.stress1), static_cast<float4*>(d.stress2), n,
                            dimension, nullptr);
    }
    (void)cudaDeviceSynchronize();
  };
  const bool boundarySet = mirrorBoundaryInt != 0;
  // Each case touches only arrays the plan allocates for that formulation, and the two must be
  // kept in step. Any other formulation needs nothing beyond the common state.
  switch (formulation) {
    case 1000:
      stress();
      for (void* a : {d.velocityGradient1, d.velocityGradient2, d.velocityGradient3,
                      d.sortedStress1, d.sortedStress2, d.artificialStress1, d.artificialStress2,
                      d.sortedArtificialStress1, d.sortedArtificialStress2}) {
        clear(a, E::kReal4, L::kParticles);
      }
      // Repeats the plan's boundary condition, since these slots have no array without a boundary
      // set.
      if (boundarySet) {
        clear(d.boundarySortedStress1, E::kReal4, L::kBoundary);
        clear(d.boundarySortedStress2, E::kReal4, L::kBoundary);
        // The boundary artificial stress is planned at particle length, so it is cleared with
        // kParticles, unlike the boundary sorted stress above.
        clear(d.boundaryArtificialStress1, E::kReal4, L::kParticles);
        clear(d.boundaryArtificialStress2, E::kReal4, L::kParticles);
      }
      // With fragment output, formulation 1000 also uses the renormalisation arrays, the sorted
      // history and the volumes, which are otherwise not planned for it.
      if (fragmentOutput) {
        clear(d.renormDiagonal, E::kReal3, L::kParticles);
        clear(d.renormOffDiagonal, E::kReal3, L::kParticles);
        clear(d.neighbourCounts, E::kReal, L::kParticles);
        clear(d.sortedHistory, E::kReal, L::kHistory);
        volumes();
      }
      break;
    case 4:
      clear(d.renormDiagonal, E::kReal3, L::kParticles);
      clear(d.renormOffDiagonal, E::kReal3, L::kParticles);
      clear(d.densityGradients, E::kReal3, L::kParticles);
      clear(d.neighbourCounts, E::kReal, L::kParticles);
      break;
    case 6:
    case 1006:
      // The solid extras of 1006 come first, then both ALE formulations run the common part below.
      if (formulation == 1006) {
        stress();
        for (void* a : {d.materialWork1, d.materialWork2, d.velocityGradient1, d.velocityGradient2,
                        d.velocityGradient3, d.sortedStress1, d.sortedStress2, d.interactionExtra1,
                        d.interactionExtra2}) {
          clear(a, E::kReal4, L::kParticles);
        }
        // The sorted history and the third interaction array hold one real per history variable
        // and particle, so they are cleared by kHistory and cannot join the four-component loop
        // above.
        clear(d.sortedHistory, E::kReal, L::kHistory);
        clear(d.interactionExtra3, E::kReal, L::kHistory);
        if (boundarySet) {
          clear(d.boundarySortedStress1, E::kReal4, L::kBoundary);
          clear(d.boundarySortedStress2, E::kReal4, L::kBoundary);
          // Only 1006 plans a sorted history for the boundary set, so formulation 1000 has no
          // matching clear.
          clear(d.boundarySortedHistory, E::kReal, L::kBoundaryHistory);
        }
      }
      clear(d.renormDiagonal, E::kReal3, L::kParticles);
      clear(d.renormOffDiagonal, E::kReal3, L::kParticles);
      clear(d.neighbourCounts, E::kReal, L::kParticles);
      volumes();
      for (void* a : {d.referenceVelocities, d.shiftingSums, d.freeSurfaceNormals}) {
        clear(a, E::kReal4, L::kParticles);
      }
      clear(d.volumeRates, E::kReal, L::kParticles);
      break;
    default:
      break;
  }

  // This zeroes the caller's own buffer, since the by-value structure still carries its pointer.
  // It must stay after the energy uploads, or they would send zeros.
  std::fill(create.eint, create.eint + n, 0.0f);
  // The same condition as the plan's curves rows. The curve values are doubles in both precisions
  // and so are copied directly.
  if (curveCount > 0) {
    __copyArrayHtoD(static_cast<uint64_t>(curveIntCount), 4, create.curveInts, d.curveInts, kFile,
                    __LINE__);
    __copyArrayHtoD(static_cast<uint64_t>(curveValueCount), 8, create.curveValues, d.curveValues,
                    kFile, __LINE__);
  }
  timerSort->stopTimer(TimerType::send);
}

// Enlarges the arrays of boundary length when boundaryCount no longer fits. Their contents are not
// carried over, so they must be filled again before being read.
void SPHFluidSolver::growBoundarySet() {
  // Starting from at least 1 lets the doubling make progress from an empty set, and the 64-bit
  // type keeps it from wrapping.
  uint64_t capacity = std::max<uint32_t>(boundaryCapacity, 1);
  while (capacity < boundaryCount) capacity *= 2;
  // With capacity 100, a count of 350 and 380 active particles, doubling gives 400 and the cap
  // brings it to 380. The result holds the set as long as boundaryCount does not exceed
  // activeCount.
  capacity = std::min<uint64_t>(capacity, activeCount);
  // The set never shrinks. Returning here keeps the present arrays together with their contents.
  if (capacity <= boundaryCapacity) return;
  // The new capacity must be stored before the loop, because plannedLength reads it to size the
  // replacements.
  boundaryCapacity = static_cast<uint32_t>(capacity);
  for (const SPHPlannedArray& row : sph_memory_plan()) {
    // Rows are chosen by length, not by name or condition, so boundary arrays of particle or cell
    // length are left alone.
    if (row.length != L::kBoundary && row.length != L::kBoundaryHistory) continue;
    // A null slot belongs to a row the current case did not plan, and must not be allocated here.
    if (d.*row.slot == nullptr) continue;
    __freeDevice(d.*row.slot, kFile, __LINE__);
    // The old array is freed first, so the two never occupy device memory together. The new one is
    // not cleared, and any pointer copied from the slot earlier is now invalid.
    d.*row.slot = __allocDevice(plannedLength(row.length), elementBytes(row.element), kFile,
                                __LINE__);
  }
}
