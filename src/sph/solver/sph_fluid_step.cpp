// The step frame of the 3-D GPU SPH solver: the neighbour grid at the
// instance's first call, the parts held back until their activation time,
// the lighting of explosive parts with the ignition carried through the
// grid, the upload of the host's statuses and forces, the formulation's
// branch, and the tail (time-step collapse warning, pending device error).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "device/runtime.h"
#include "gpu/gpu_error.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/kernel_reduction.h"
#include "sph/solver/sph_fluid.h"
#include "sph/solver/sph_fluid_grid.h"
#include "util.h"

namespace {

constexpr const char* kFile = "cplus/sph_fluid";
constexpr int kProperties = 61;
// Part record entries read by the frame.
constexpr int kPartKind = 9;             // 4: explosive (rounded down)
constexpr int kDetonationVelocity = 16;  //
constexpr int kDetonationTime = 17;      //
constexpr int kDetonationPoint = 21;     // x, y, z at 21, 22, 23
constexpr int kDetonationRadius = 24;    //
constexpr int kActivationTime = 25;      // a later time holds the part back

void detonate_part(const float4* positions, const uint32_t* parts, float* times, uint32_t part,
                   uint32_t n, const float* r, double start) {
  kernelSPHDetonateHE(positions, parts, times, part, n, nullptr, r[kDetonationPoint],
                      r[kDetonationPoint + 1], r[kDetonationPoint + 2], r[kDetonationRadius],
                      r[kDetonationVelocity], start);
}
void detonate_part(const double4* positions, const uint32_t* parts, double* times, uint32_t part,
                   uint32_t n, const float* r, double start) {
  kernelSPHDetonateHE_d(positions, parts, times, part, n, nullptr, r[kDetonationPoint],
                        r[kDetonationPoint + 1], r[kDetonationPoint + 2], r[kDetonationRadius],
                        r[kDetonationVelocity], start);
}

void ignition_sweep(const float4* sorted, float* times, const float* props, const uint32_t* parts,
                    const uint32_t* start, const uint32_t* end, const uint32_t* index,
                    uint32_t* done, int dimension, const float* second, double threshold,
                    uint32_t n) {
  kernelComputeIgnition(sorted, times, props, parts, start, end, index, done, dimension, second,
                        static_cast<float>(threshold), n, nullptr);
}
void ignition_sweep(const double4* sorted, double* times, const double* props,
                    const uint32_t* parts, const uint32_t* start, const uint32_t* end,
                    const uint32_t* index, uint32_t* done, int dimension, const double* second,
                    double threshold, uint32_t n) {
  kernelComputeIgnition_d(sorted, times, props, parts, start, end, index, done, dimension, second,
                          threshold, n, nullptr);
}

bool explosive_part(const float* record) {
  return static_cast<int32_t>(std::floor(record[kPartKind])) == 4;
}

}  // namespace

SPHFluidSolver::Branch SPHFluidSolver::branchFor(int32_t formulation) {
  switch (formulation) {
    case 1:
    case 4:
      return &SPHFluidSolver::stepClassic;
    case 6:
      return &SPHFluidSolver::stepNerivaldAle;
    case 101:
      return &SPHFluidSolver::stepSymplectic;
    case 1000:
      return &SPHFluidSolver::stepSolid;
    case 1006:
      return &SPHFluidSolver::stepSolidAle;
    default:
      // Exit code 1: a run that cannot step has failed.
      std::printf("Unknown sph formulation:%i\n", formulation);
      std::fflush(stdout);
      stop_code_(1);
  }
}

bool sph_fluid_step_built_(int32_t formulation) {
  // The formulations whose branch is built.
  constexpr struct {
    int32_t formulation;
    bool built;
  } kSteps[] = {{1, true}, {4, true}, {6, true}, {101, true}, {1000, true}, {1006, true}};
  for (const auto& step : kSteps) {
    if (step.formulation == formulation) return step.built;
  }
  return false;
}

bool sph_fluid_step_emits_(int32_t formulation) {
  return formulation == 6 || formulation == 101 || formulation == 1006;
}

void SPHFluidSolver::execute(SPHFluidStructureRun run) {
  setDevice(device);
  const bool first = !firstCallDone;
  if (doublePrecision) {
    if (first) firstCall<double>(run);
    if (hasExplosive && partCount != 0) detonate<double>(run, first && restartFlag != 0);
  } else {
    if (first) firstCall<float>(run);
    if (hasExplosive && partCount != 0) detonate<float>(run, first && restartFlag != 0);
  }
  setDeviceMemory(run);
  if (stepBranch) {
    stepBranch(*this, run);
  } else {
    (this->*branchFor(formulation))(run);
  }
  finishStep(run);
}

template <class Real>
void SPHFluidSolver::storeParams(const SPHFluidStructureRun& run) {
  *realFields<Real>().params = buildParams<Real>(run);
}

template <class Real>
void SPHFluidSolver::refreshGrid(const SPHFluidStructureRun& run) {
  calculateDomain(run);
  storeParams<Real>(run);
  rebuildGrid<Real>(particleCount, particleCount, particleCount);
}

void SPHFluidSolver::refreshNeighbourGrid(SPHFluidStructureRun run) {
  setDevice(device);
  if (doublePrecision) {
    refreshGrid<double>(run);
  } else {
    refreshGrid<float>(run);
  }
}

// Keys of the first `hashed` particles, the sort of the first `sorted`, the
// cell tables and sorted copies of the first `reordered`; with a grid
// clipped to a closed plane also the boundary set, whose size is the start
// of the sentinel cell (its end when that reads 0, n when both do).
template <class Real>
void SPHFluidSolver::rebuildGrid(uint32_t hashed, uint32_t sorted, uint32_t reordered) {
  using namespace sph_grid;
  ++counts.gridRebuilds;
  const SPHParamsBlock<Real>& p = *realFields<Real>().params;
  auto* keys = static_cast<uint32_t*>(d.sortKeys);
  auto* index = static_cast<uint32_t*>(d.sortIndices);
  auto* boundaryKeys = static_cast<uint32_t*>(d.boundaryKeys);
  auto* boundaryIndex = static_cast<uint32_t*>(d.boundaryIndices);
  const GridSet<Real> particles = particle_set<Real>(d);
  hash(particles.status, keys, index, boundaryKeys, boundaryIndex, particles.positions, p, hashed,
       mirrorBoundaryInt, dimension);
  kernelRadixSortKeyUint(keys, index, sorted, cachedAllocator, nullptr);
  reorder<Real>(static_cast<uint32_t*>(d.cellStart), static_cast<uint32_t*>(d.cellEnd),
                sorted_set<Real>(d), keys, index, particles, reordered, cellCount, reordered);
  if (!mirrorBoundary) return;
  kernelRadixSortKeyUint(boundaryKeys, boundaryIndex, activeCount, cachedAllocator, nullptr);
  reorderBoundarySet<Real>(reordered);
}

// At the instance's first call, also for a solver re-created from a dump:
// the reference step, the box, the block and the grid, and the parts whose
// activation time is still to come held back.
template <class Real>
void SPHFluidSolver::firstCall(const SPHFluidStructureRun& run) {
  firstCallDone = true;
  dtWarningGiven = false;
  referenceDt = run.dt;
  previousTime = run.time - run.dt;
  calculateDomain(run);
  storeParams<Real>(run);
  rebuildGrid<Real>(particleCount, activeCount, particleCount);
  boundaryPresent = mirrorBoundary && boundaryCount != 0;
  for (int32_t k = 1; k <= partCount; ++k) {
    if (!(run.prop[kProperties * (k - 1) + kActivationTime] > run.time)) continue;
    std::printf("Deactivating SPH part %i\n", k);
    std::fflush(stdout);
    (void)cudaDeviceSynchronize();
    kernelSPHDeactivateGeomid(static_cast<uint32_t*>(d.status),
                              static_cast<const uint32_t*>(d.partIndex), static_cast<uint32_t>(k),
                              static_cast<int>(particleCount), nullptr);
    (void)cudaDeviceSynchronize();
  }
}

// Lights the explosive parts whose detonation time has come (each once per
// run) and carries the front through the grid. A solver re-created from a
// dump keeps no lighting times: its first call lights again every charge
// whose time has passed, from that time, in the order of the detonation
// times, each with the threshold of the call that first lit it.
template <class Real>
void SPHFluidSolver::detonate(const SPHFluidStructureRun& run, bool replay) {
  struct Lit {
    int32_t part;
    double start;
    double time;
  };
  std::vector<Lit> lit;
  for (int32_t k = 1; k <= partCount; ++k) {
    const float* r = run.prop + kProperties * (k - 1);
    const double time = r[kDetonationTime];
    if (partDetonated[k - 1] != 0 || !explosive_part(r) || run.time < time) continue;
    partDetonated[k - 1] = 1;
    lit.push_back({k, replay || !(run.time > 0) ? time : run.time, time});
  }
  if (lit.empty()) return;
  const auto snapshot = [&] {
    ++counts.snapshots;
    __copyArrayDtoD(particleCount, sizeof(Real), d.detonationTimes, d.previousDetonationTimes,
                    kFile, __LINE__);
    (void)cudaDeviceSynchronize();
  };
  const auto light = [&](const Lit& l) {
    ++counts.lightings;
    const float* r = run.prop + kProperties * (l.part - 1);
    detonate_part(static_cast<const SPHReal4<Real>*>(d.positions),
                  static_cast<const uint32_t*>(d.partIndex), static_cast<Real*>(d.detonationTimes),
                  static_cast<uint32_t>(l.part), particleCount, r, l.start);
  };
  if (!replay) {
    snapshot();
    for (const Lit& l : lit) light(l);
    refreshGrid<Real>(run);
    propagateIgnition<Real>(previousTime);
    return;
  }
  refreshGrid<Real>(run);
  std::stable_sort(lit.begin(), lit.end(),
                   [](const Lit& a, const Lit& b) { return a.time < b.time; });
  for (auto group = lit.begin(); group != lit.end();) {
    const auto next =
        std::find_if(group, lit.end(), [&](const Lit& l) { return l.time != group->time; });
    snapshot();
    std::for_each(group, next, light);
    propagateIgnition<Real>(std::max(group->time, 0.0) - run.dt);
    group = next;
  }
}

// Sweeps until one changes no lighting time. Each sweep that changes one
// lowers it along a path of positive length, so the loop ends within N + 1
// sweeps; the bound only guards against a device fault.
template <class Real>
void SPHFluidSolver::propagateIgnition(double threshold) {
  const uint32_t n = particleCount;
  if (n == 0) return;
  ++counts.ignitionLoops;
  auto* done = static_cast<uint32_t*>(__allocDevice(n, 4, kFile, __LINE__));
  __setArrayValue(0, n, 4, done, kFile, __LINE__);
  (void)cudaDeviceSynchronize();
  for (uint64_t sweep = 0; sweep <= uint64_t{n} + 1; ++sweep) {
    ++counts.ignitionSweeps;
    ignition_sweep(
        static_cast<const SPHReal4<Real>*>(d.sortedPositions),
        static_cast<Real*>(d.detonationTimes), static_cast<const Real*>(d.partProperties),
        static_cast<const uint32_t*>(d.sortedPartIndex), static_cast<const uint32_t*>(d.cellStart),
        static_cast<const uint32_t*>(d.cellEnd), static_cast<const uint32_t*>(d.sortIndices), done,
        dimension, static_cast<const Real*>(d.previousDetonationTimes), threshold, n);
    (void)cudaDeviceSynchronize();
    const uint32_t lowest = kernelReductionUintMin(done, n, cachedAllocator, nullptr);
    (void)cudaDeviceSynchronize();
    if (lowest != 0) break;
  }
  __freeDevice(done, kFile, __LINE__);
}

void SPHFluidSolver::finishStep(const SPHFluidStructureRun& run) {
  if (!dtWarningGiven && run.newTimeStepOut != nullptr &&
      1e-4 * referenceDt > *run.newTimeStepOut) {
    std::printf("Warning, simulation time step has decreased of 4 orders of magnitude\n");
    std::fflush(stdout);
    dtWarningGiven = true;
  }
  previousTime = run.time;
  setDevice(device);
  checkCUDAError();
}

template void SPHFluidSolver::storeParams<float>(const SPHFluidStructureRun&);
template void SPHFluidSolver::storeParams<double>(const SPHFluidStructureRun&);
