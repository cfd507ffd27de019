// The Classic and Renormalized Classic SPH step (formulations 1 and 4) of
// the 3-D solver, over all particles: the half-step predictor, the
// neighbour reorder with the boundary set, the interaction of the
// formulation, the full-step corrector with the next time step, the end of
// the step (erosion, part windows, box, block and the next sort), the
// gravity work and the results to the host.
#include <cstdio>

#include "device/runtime.h"
#include "gpu/gpu_error.h"
#include "gpu/kernel_radixsort.h"
#include "sph/solver/sph_fluid.h"
#include "sph/solver/sph_fluid_classic_launch.h"
#include "sph/solver/sph_fluid_grid.h"

namespace {

using namespace sph_classic;

constexpr const char* kFile = "cplus/sph_fluid";

}  // namespace

void SPHFluidSolver::stepClassic(const SPHFluidStructureRun& run) {
  if (doublePrecision) {
    classicStep<double>(run);
  } else {
    classicStep<float>(run);
  }
}

template <class Real>
void SPHFluidSolver::classicStep(const SPHFluidStructureRun& run) {
  const uint32_t all = particleCount;
  timerStep1->startTimer(TimerType::compute);
  step1<Real>(d, run.dt, run.dtPrevious, run.time, dimension, all);
  timerStep1->stopTimer(TimerType::compute);

  timerSort->startTimer(TimerType::compute);
  classicReorder<Real>();
  timerSort->stopTimer(TimerType::compute);

  timerMomentum->startTimer(TimerType::compute);
  classicInteraction<Real>(run);
  const Real dissipated = add_reduce<Real>(d.reductionScratch, all, cachedAllocator);
  if (run.stepSumOut != nullptr) *run.stepSumOut = static_cast<float>(dissipated);
  timerMomentum->stopTimer(TimerType::compute);

  timerStep2->startTimer(TimerType::compute);
  step2<Real>(d, run.dt, run.dtPrevious, run.time, dimension, all, *realFields<Real>().params);
  (void)cudaDeviceSynchronize();
  const Real smallest = min_reduce<Real>(d.reductionScratch, all, cachedAllocator);
  if (run.newTimeStepOut != nullptr) *run.newTimeStepOut = static_cast<double>(smallest);
  timerStep2->stopTimer(TimerType::compute);
  // The work of gravity over the corrector's kick from the step-start
  // velocity (the kinetic energy's own increment), from the particles that
  // took it: before erosion and the part windows change who is in play.
  sph_launch::book_gravity_work<Real>(d, run, all, cachedAllocator, 0.5 * (run.dt + run.dtPrevious));

  timerSort->startTimer(TimerType::compute);
  classicEndOfStep<Real>(run);
  timerSort->stopTimer(TimerType::compute);
  (void)cudaDeviceSynchronize();
  classicResults(run);
}

// The sorted copies of all particles from the sort of the end of the
// previous step, then the boundary set's, its arrays grown when the set
// outgrew them.
template <class Real>
void SPHFluidSolver::classicReorder() {
  const uint32_t all = particleCount;
  sph_grid::reorder<Real>(uints(d.cellStart), uints(d.cellEnd), sph_grid::sorted_set<Real>(d),
                          uints(d.sortKeys), uints(d.sortIndices), sph_grid::particle_set<Real>(d),
                          all, cellCount, all);
  sortBoundarySet([&] { reorderBoundarySet<Real>(all); });
}

// The neighbour sums of the formulation into the rate arrays; the
// artificial-viscosity work of each particle into the reduction scratch.
template <class Real>
void SPHFluidSolver::classicInteraction(const SPHFluidStructureRun& run) {
  const uint32_t all = particleCount;
  const SPHParamsBlock<Real>& p = *realFields<Real>().params;
  const auto sorted = sph_grid::sorted_set<Real>(d);
  const auto boundary = sph_grid::boundary_set<Real>(d);
  const bool plain = formulation == 1;
  // Formulation 1 reads the sorted statuses, formulation 4 the statuses of
  // the particle order through the sort indices.
  const InteractionSet<Real> main{sorted,
                                  plain ? sorted.status : uints(d.status),
                                  uints(d.sortIndices),
                                  uints(d.cellStart),
                                  uints(d.cellEnd),
                                  all};
  const InteractionSet<Real> images{boundary,
                                    plain ? boundary.status : uints(d.status),
                                    uints(d.boundaryIndices),
                                    uints(d.boundaryCellStart),
                                    uints(d.boundaryCellEnd),
                                    boundaryCount};
  if (plain) {
    momentum<Real>(d, main, false, run.dt, dimension, cellCount, p);
    if (boundaryPresent) momentum<Real>(d, images, true, run.dt, dimension, cellCount, p);
    (void)cudaDeviceSynchronize();
    return;
  }
  renormalized<Real>(d, main, false, dimension, cellCount, p);
  if (boundaryPresent) renormalized<Real>(d, images, true, dimension, cellCount, p);
  eigen_and_inverse<Real>(d, dimension, all);
  density_gradient<Real>(d, main, false, dimension, cellCount);
  if (boundaryPresent) density_gradient<Real>(d, images, true, dimension, cellCount);
  momentum_renormalized<Real>(d, main, false, run.dt, dimension, cellCount);
  if (boundaryPresent) momentum_renormalized<Real>(d, images, true, run.dt, dimension, cellCount);
}

// Erosion, the part windows (activation before deactivation), the box and
// the block, and the sort that the next step's reorder starts from.
template <class Real>
void SPHFluidSolver::classicEndOfStep(const SPHFluidStructureRun& run) {
  const uint32_t all = particleCount;
  if (run.erosionMode == 2) sph_launch::erode<Real>(d, all);
  partWindows(run);
  calculateDomain(run);
  storeParams<Real>(run);
  const auto particles = sph_grid::particle_set<Real>(d);
  sph_grid::hash(particles.status, uints(d.sortKeys), uints(d.sortIndices), uints(d.boundaryKeys),
                 uints(d.boundaryIndices), particles.positions, *realFields<Real>().params, all,
                 mirrorBoundaryInt, dimension);
  kernelRadixSortKeyUint(uints(d.sortKeys), uints(d.sortIndices), all, cachedAllocator, nullptr);
  if (mirrorBoundary) {
    kernelRadixSortKeyUint(uints(d.boundaryKeys), uints(d.boundaryIndices), all, cachedAllocator,
                           nullptr);
  }
}

// The shared results routine; formulation 4 adds each particle's smallest
// eigenvalue (its free-surface indicator) when an output is due, and in
// double precision the statuses every step.
void SPHFluidSolver::classicResults(const SPHFluidStructureRun& run) {
  resultsToHost(run);
  if (formulation != 4) return;
  const uint32_t all = particleCount;
  if (doublePrecision && run.fail != nullptr) {
    __copyArrayDtoH(all, 4, d.status, run.fail, kFile, __LINE__);
  }
  freeSurfaceToHost(run);
}

// Each particle's smallest eigenvalue (its free-surface indicator) to the
// host when an output is due.
void SPHFluidSolver::freeSurfaceToHost(const SPHFluidStructureRun& run) {
  const uint32_t all = particleCount;
  const bool due =
      run.resultClock + run.dt >= run.resultInterval || run.asciiClock + run.dt >= run.asciiInterval;
  if (!due || run.freeSurface == nullptr || all == 0) return;
  if (!doublePrecision) {
    __copyArrayDtoH(all, 4, d.neighbourCounts, run.freeSurface, kFile, __LINE__);
    return;
  }
  kernelextractdoubletofloat(static_cast<const double*>(d.neighbourCounts),
                             static_cast<float*>(d.floatStaging), all, nullptr);
  (void)cudaDeviceSynchronize();
  __copyArrayDtoH(all, 4, d.floatStaging, run.freeSurface, kFile, __LINE__);
}

template void SPHFluidSolver::classicStep<float>(const SPHFluidStructureRun&);
template void SPHFluidSolver::classicStep<double>(const SPHFluidStructureRun&);
