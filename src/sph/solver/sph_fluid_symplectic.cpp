// The Symplectic SPH step (formulation 101) of the 3-D solver: the boundary
// set's neighbour lists, the density rate and the equation of state, the
// accelerations, the leapfrog integration with the next time step, the
// population (emitters, outflow, part windows) with the neighbour lists of
// the next step, the gravity work and the results to the host.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "device/runtime.h"
#include "gpu/gpu_error.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/kernel_reduction.h"
#include "sph/solver/sph_fluid.h"
#include "sph/solver/sph_fluid_grid.h"
#include "sph/solver/sph_fluid_launch.h"

namespace {

constexpr const char* kFile = "cplus/sph_fluid";

using namespace sph_launch;

// The launchers of the step in both precisions.
void density(const uint32_t* status, const float4* x, const float4* v, const float* rho,
             float* rates, const uint32_t* index, const uint32_t* start, const uint32_t* end,
             const float* props, int dimension, uint32_t n, uint32_t cells, const SPHParams* p) {
  if (p != nullptr) {
    kernelSPHDensity(status, x, v, rho, nullptr, rates, 0.0f, index, start, end, props, dimension,
                     n, cells, *p, nullptr, 0, 1);
  } else {
    kernelSPHDensityBoundaryCondition(status, x, v, rho, nullptr, rates, 0.0f, index, start, end,
                                      props, dimension, n, cells, nullptr, 0, 1, 0);
  }
}
void density(const uint32_t* status, const double4* x, const double4* v, const double* rho,
             double* rates, const uint32_t* index, const uint32_t* start, const uint32_t* end,
             const double* props, int dimension, uint32_t n, uint32_t cells, const SPHParams_d* p) {
  if (p != nullptr) {
    kernelSPHDensity_d(status, x, v, rho, nullptr, rates, 0.0, index, start, end, props, dimension,
                       n, cells, *p, nullptr, 0, 1);
  } else {
    kernelSPHDensityBoundaryCondition_d(status, x, v, rho, nullptr, rates, 0.0, index, start, end,
                                        props, dimension, n, cells, nullptr, 0, 1, 0);
  }
}

template <class Real>
struct AccelerationArgs {
  const sph_grid::GridSet<Real>& set;
  const uint32_t* status;
  const uint32_t* index;
  const uint32_t* start;
  const uint32_t* end;
};

template <class Real>
void acceleration(const AccelerationArgs<Real>& a, bool images, const SPHDeviceArrays& d, Real dt,
                  int dimension, uint32_t n, uint32_t cells) {
  const sph_grid::GridSet<Real>& s = a.set;
  auto* rates = real4<Real>(d.rates);
  auto* energy = real<Real>(d.energyRates);
  auto* dissipated = real<Real>(d.reductionScratch);
  auto* xsph = real4<Real>(d.xsphSums);
  const auto* props = real<Real>(d.partProperties);
  if constexpr (std::is_same_v<Real, float>) {
    if (images) {
      kernelSPHAccelerationBoundaryCondition(a.status, s.positions, s.velocities, s.densities,
                                             s.pressures, s.energies, dt, s.soundSpeeds, s.parts,
                                             rates, energy, dissipated, xsph, a.index, a.start,
                                             a.end, props, dimension, n, cells, nullptr, 0, 1, 0);
    } else {
      kernelSPHAcceleration(a.status, s.positions, s.velocities, s.densities, s.pressures,
                            s.energies, dt, s.soundSpeeds, s.parts, rates, energy, dissipated, xsph,
                            a.index, a.start, a.end, props, dimension, n, cells, nullptr, 0, 1);
    }
  } else {
    if (images) {
      kernelSPHAccelerationBoundaryCondition_d(a.status, s.positions, s.velocities, s.densities,
                                               s.pressures, s.energies, dt, s.soundSpeeds, s.parts,
                                               rates, energy, dissipated, xsph, a.index, a.start,
                                               a.end, props, dimension, n, cells, nullptr, 0, 1, 0);
    } else {
      kernelSPHAcceleration_d(a.status, s.positions, s.velocities, s.densities, s.pressures,
                              s.energies, dt, s.soundSpeeds, s.parts, rates, energy, dissipated,
                              xsph, a.index, a.start, a.end, props, dimension, n, cells, nullptr, 0,
                              1);
    }
  }
}

template <class Real>
void integrate_density(const SPHDeviceArrays& d, const SPHFluidStructureRun& run, int dimension,
                       uint32_t n) {
  if constexpr (std::is_same_v<Real, float>) {
    kernelIntegrationDensity(
        real4<float>(d.positions), real<float>(d.densities), real<float>(d.energies),
        real<float>(d.pressures), real<float>(d.soundSpeeds), real<float>(d.densityRates),
        real<float>(d.detonationTimes), static_cast<float>(run.dt),
        static_cast<float>(run.dtPrevious), static_cast<float>(run.time), uints(d.status),
        uints(d.partIndex), real<float>(d.partProperties), dimension, n, nullptr, 0);
  } else {
    kernelIntegrationDensity_d(
        real4<double>(d.positions), real<double>(d.densities), real<double>(d.energies),
        real<double>(d.pressures), real<double>(d.soundSpeeds), real<double>(d.densityRates),
        real<double>(d.detonationTimes), run.dt, run.dtPrevious, run.time, uints(d.status),
        uints(d.partIndex), real<double>(d.partProperties), dimension, n, nullptr, 0);
  }
}

template <class Real>
void integrate_motion(const SPHDeviceArrays& d, const SPHFluidStructureRun& run, int dimension,
                      uint32_t n, const SPHParamsBlock<Real>& p) {
  if constexpr (std::is_same_v<Real, float>) {
    kernelIntegrationAcc(
        real4<float>(d.positions), real4<float>(d.velocities), real<float>(d.densities),
        real<float>(d.energies), real<float>(d.pressures), real4<float>(d.xsphSums),
        static_cast<float>(run.dt), static_cast<float>(run.dtPrevious),
        static_cast<float>(run.time), real<float>(d.soundSpeeds), real4<float>(d.rates),
        real4<float>(d.externalForces), real<float>(d.densityRates), real<float>(d.energyRates),
        real<float>(d.detonationTimes), uints(d.status), uints(d.partIndex),
        real<float>(d.partProperties), real<float>(d.reductionScratch), dimension, n, p, nullptr,
        0);
  } else {
    kernelIntegrationAcc_d(
        real4<double>(d.positions), real4<double>(d.velocities), real<double>(d.densities),
        real<double>(d.energies), real<double>(d.pressures), real4<double>(d.xsphSums), run.dt,
        run.dtPrevious, run.time, real<double>(d.soundSpeeds), real4<double>(d.rates),
        real4<double>(d.externalForces), real<double>(d.densityRates), real<double>(d.energyRates),
        real<double>(d.detonationTimes), uints(d.status), uints(d.partIndex),
        real<double>(d.partProperties), real<double>(d.reductionScratch), dimension, n, p, nullptr,
        0);
  }
}

template <class Real>
void sort_density(const sph_grid::GridSet<Real>& sorted, const uint32_t* index,
                  const sph_grid::GridSet<Real>& particles, uint32_t n, uint32_t last) {
  if constexpr (std::is_same_v<Real, float>) {
    kernelSPHSortDensity(sorted.densities, sorted.pressures, sorted.soundSpeeds, index,
                         particles.densities, particles.pressures, particles.soundSpeeds, n, last,
                         nullptr);
  } else {
    kernelSPHSortDensity_d(sorted.densities, sorted.pressures, sorted.soundSpeeds, index,
                           particles.densities, particles.pressures, particles.soundSpeeds, n, last,
                           nullptr);
  }
}

// The step-time velocities of a sorted set's copies from the half-step
// velocities and the previous net forces (the half-step ones into `start`).
template <class Real>
void predict_velocities(const SPHDeviceArrays& d, const uint32_t* index, void* sorted,
                        void* start, const SPHFluidStructureRun& run, int dimension, uint32_t n,
                        const SPHParamsBlock<Real>& p) {
  if (n == 0) return;
  if constexpr (std::is_same_v<Real, float>) {
    kernelSPHPredictVelocity(index, uints(d.status), real4<float>(d.velocities),
                             real4<float>(d.rates), real4<float>(sorted), real4<float>(start),
                             static_cast<float>(run.dtPrevious), dimension, n, p, nullptr);
  } else {
    kernelSPHPredictVelocity_d(index, uints(d.status), real4<double>(d.velocities),
                               real4<double>(d.rates), real4<double>(sorted),
                               real4<double>(start), run.dtPrevious, dimension, n, p, nullptr);
  }
}

// Where a particle-life launcher of either precision goes.
template <class Real>
void emit(const SPHDeviceArrays& d, const SPHFluidStructureRun& run, uint32_t n) {
  if constexpr (std::is_same_v<Real, float>) {
    kernelEmitter(real4<float>(d.positions), real4<float>(d.velocities), uints(d.status),
                  uints(d.partIndex), real<float>(d.partProperties), static_cast<int>(n),
                  static_cast<float>(run.dt), static_cast<float>(run.dtPrevious), nullptr);
  } else {
    kernelEmitter_d(real4<double>(d.positions), real4<double>(d.velocities), uints(d.status),
                    uints(d.partIndex), real<double>(d.partProperties), static_cast<int>(n), run.dt,
                    run.dtPrevious, nullptr);
  }
}
}  // namespace

void SPHFluidSolver::stepSymplectic(const SPHFluidStructureRun& run) {
  if (doublePrecision) {
    symplecticStep<double>(run);
  } else {
    symplecticStep<float>(run);
  }
}

template <class Real>
void SPHFluidSolver::symplecticStep(const SPHFluidStructureRun& run) {
  // A model whose particles all wait in emitters starts with none in play:
  // only the population stage runs until the first ones enter.
  if (activeCount == 0 && !emitterActive) return;
  if (activeCount != 0) {
    symplecticBoundary<Real>();
    symplecticSums<Real>(run);
    symplecticIntegration<Real>(run);
    // The work of gravity over this step's kick, from the particles that
    // took it (before the population stage changes who is in play).
    book_gravity_work<Real>(d, run, activeCount, cachedAllocator, 0.5 * (run.dt + run.dtPrevious));
  }
  timerSort->startTimer(TimerType::compute);
  symplecticPopulation<Real>(run);
  timerSort->stopTimer(TimerType::compute);
  (void)cudaDeviceSynchronize();
  resultsToHost(run);
}

// Step 1: the boundary set's cell tables and sorted copies from the sort of
// the end of the previous step, the arrays grown when the set outgrew them.
template <class Real>
void SPHFluidSolver::symplecticBoundary() {
  sortBoundarySet([&] { reorderBoundarySet<Real>(activeCount); });
}

template <class Real>
void SPHFluidSolver::reorderBoundarySet(uint32_t n) {
  if (formulation == 6) {
    sph_grid::reorder_ale<Real>(uints(d.boundaryCellStart), uints(d.boundaryCellEnd),
                                sph_grid::boundary_set<Real>(d), real<Real>(d.boundarySortedVolumes),
                                uints(d.boundaryKeys), uints(d.boundaryIndices),
                                sph_grid::particle_set<Real>(d), real<Real>(d.volumes), n,
                                cellCount, boundaryCapacity - 1);
  } else {
    sph_grid::reorder<Real>(uints(d.boundaryCellStart), uints(d.boundaryCellEnd),
                            sph_grid::boundary_set<Real>(d), uints(d.boundaryKeys),
                            uints(d.boundaryIndices), sph_grid::particle_set<Real>(d), n,
                            cellCount, boundaryCapacity - 1);
  }
  countBoundarySet();
}

void SPHFluidSolver::countBoundarySet() {
  boundaryCount = sph_grid::read_entry(d.boundaryCellStart, cellCount);
  if (boundaryCount == 0 && sph_grid::read_entry(d.boundaryCellEnd, cellCount) == 0) {
    boundaryCount = activeCount;
  }
}

// Steps 2 and 3: density rates, densities and the equation of state, the
// sorted copies refreshed, then forces, energy rates, XSPH sums and the
// dissipated energy of the step.
template <class Real>
void SPHFluidSolver::symplecticSums(const SPHFluidStructureRun& run) {
  const uint32_t n = activeCount;
  const auto particles = sph_grid::particle_set<Real>(d);
  const auto sorted = sph_grid::sorted_set<Real>(d);
  const auto boundary = sph_grid::boundary_set<Real>(d);
  const auto* status = uints(d.status);
  const auto* props = real<Real>(d.partProperties);
  auto* rates = real<Real>(d.densityRates);
  timerStep1->startTimer(TimerType::compute);
  density(status, sorted.positions, sorted.velocities, sorted.densities, rates,
          uints(d.sortIndices), uints(d.cellStart), uints(d.cellEnd), props, dimension, n,
          cellCount, realFields<Real>().params);
  if (boundaryPresent) {
    density(status, boundary.positions, boundary.velocities, boundary.densities, rates,
            uints(d.boundaryIndices), uints(d.boundaryCellStart), uints(d.boundaryCellEnd), props,
            dimension, boundaryCount, cellCount, static_cast<const SPHParamsBlock<Real>*>(nullptr));
  }
  integrate_density<Real>(d, run, dimension, n);
  sort_density<Real>(sorted, uints(d.sortIndices), particles, n, n);
  if (boundaryPresent) {
    sort_density<Real>(boundary, uints(d.boundaryIndices), particles, n, boundaryCapacity - 1);
  }
  timerStep1->stopTimer(TimerType::compute);

  timerMomentum->startTimer(TimerType::compute);
  // The forces, energy rates and XSPH sums at the step time: the copies'
  // half-step velocities kicked on by the previous forces, so that the
  // energy rate is second order (the integration reads the particle arrays).
  const SPHParamsBlock<Real>& p = *realFields<Real>().params;
  predict_velocities<Real>(d, uints(d.sortIndices), sorted.velocities, d.velocitiesStart, run,
                           dimension, n, p);
  if (boundaryPresent) {
    predict_velocities<Real>(d, uints(d.boundaryIndices), boundary.velocities, nullptr, run,
                             dimension, boundaryCount, p);
  }
  const Real dt = static_cast<Real>(run.dt);
  acceleration<Real>({sorted, status, uints(d.sortIndices), uints(d.cellStart), uints(d.cellEnd)},
                     false, d, dt, dimension, n, cellCount);
  if (boundaryPresent) {
    acceleration<Real>({boundary, status, uints(d.boundaryIndices), uints(d.boundaryCellStart),
                        uints(d.boundaryCellEnd)},
                       true, d, dt, dimension, boundaryCount, cellCount);
  }
  const Real dissipated = add_reduce<Real>(d.reductionScratch, n, cachedAllocator);
  if (run.stepSumOut != nullptr) *run.stepSumOut = static_cast<float>(dissipated);
  timerMomentum->stopTimer(TimerType::compute);
}

// Step 4: velocities, positions and energies; the next step is 1.2 times
// the smallest admissible one (the kernel leaves 0.3 of each).
template <class Real>
void SPHFluidSolver::symplecticIntegration(const SPHFluidStructureRun& run) {
  timerStep2->startTimer(TimerType::compute);
  integrate_motion<Real>(d, run, dimension, activeCount, *realFields<Real>().params);
  const Real smallest = min_reduce<Real>(d.reductionScratch, activeCount, cachedAllocator);
  if (run.newTimeStepOut != nullptr) {
    *run.newTimeStepOut = static_cast<double>(static_cast<Real>(4.0) * smallest);
  }
  timerStep2->stopTimer(TimerType::compute);
}

// Step 5: emitters, outflow, part windows, then the box, the block and the
// main neighbour lists of the next step (the boundary lists follow at its
// start).
template <class Real>
void SPHFluidSolver::symplecticPopulation(const SPHFluidStructureRun& run, bool reorder) {
  const uint32_t all = particleCount;
  if (emitterActive) {
    emit<Real>(d, run, all);
    countEmitted();
  }
  if (run.erosionMode == 2) erode<Real>(d, all);
  partWindows(run);
  calculateDomain(run);
  storeParams<Real>(run);
  const uint32_t n = activeCount;
  auto* keys = uints(d.sortKeys);
  auto* index = uints(d.sortIndices);
  const auto particles = sph_grid::particle_set<Real>(d);
  sph_grid::hash(particles.status, keys, index, uints(d.boundaryKeys), uints(d.boundaryIndices),
                 particles.positions, *realFields<Real>().params, n, mirrorBoundaryInt, dimension);
  kernelRadixSortKeyUint(keys, index, n, cachedAllocator, nullptr);
  if (mirrorBoundary) {
    kernelRadixSortKeyUint(uints(d.boundaryKeys), uints(d.boundaryIndices), n, cachedAllocator,
                           nullptr);
  }
  if (!reorder) return;
  sph_grid::reorder<Real>(uints(d.cellStart), uints(d.cellEnd), sph_grid::sorted_set<Real>(d), keys,
                          index, particles, n, cellCount, n);
}

// The particles in play after the emitter pass, from the device's statuses.
void SPHFluidSolver::countEmitted() {
  hostStatus.resize(particleCount);
  __copyArrayDtoH(particleCount, 4, d.status, hostStatus.data(), kFile, __LINE__);
  emitterWindow(hostStatus.data());
}

// The window of the emitter rule: up to one past the highest active
// particle, with room for twice the first active count beyond it (the host
// copy lags until the next pull).
void SPHFluidSolver::emitterWindow(const uint32_t* status) {
  const uint32_t all = particleCount;
  uint32_t active = 0, last = 0;
  for (uint32_t i = 0; i < all; ++i) {
    if (status[i] != 0) continue;
    ++active;
    last = i + 1;
  }
  if (firstActiveCount == -1 && active != 0) firstActiveCount = static_cast<int32_t>(active);
  if (firstActiveCount < 0) {
    activeCount = last;
    return;
  }
  const uint64_t wanted = uint64_t{last} + 2 * static_cast<uint64_t>(firstActiveCount);
  activeCount = static_cast<uint32_t>(std::min<uint64_t>(all, wanted));
}

template void SPHFluidSolver::symplecticStep<float>(const SPHFluidStructureRun&);
template void SPHFluidSolver::symplecticStep<double>(const SPHFluidStructureRun&);
template void SPHFluidSolver::symplecticPopulation<float>(const SPHFluidStructureRun&, bool);
template void SPHFluidSolver::symplecticPopulation<double>(const SPHFluidStructureRun&, bool);
template void SPHFluidSolver::symplecticBoundary<float>();
template void SPHFluidSolver::symplecticBoundary<double>();

// Step 8, shared by the fluid branches. Due: an output of either clock, or
// an SPH state file (with the dump, at the end time, on termination), whose
// densities, energies and statuses must be those of the step.
void SPHFluidSolver::resultsToHost(const SPHFluidStructureRun& run) {
  const double dump = run.dumpClock + run.dt;
  const bool due = run.resultClock + run.dt >= run.resultInterval ||
                   run.asciiClock + run.dt >= run.asciiInterval || dump >= run.dumpInterval ||
                   run.time + run.dt >= run.endTime || run.terminate == 1;
  const uint64_t n = activeCount;
  const uint64_t all = particleCount;
  const auto pull = [&](const void* source, float* host, uint64_t count) {
    if (count == 0 || host == nullptr) return;
    if (!doublePrecision) {
      __copyArrayDtoH(count, 4, source, host, kFile, __LINE__);
      return;
    }
    kernelextractdoubletofloat(static_cast<const double*>(source), real<float>(d.floatStaging),
                               static_cast<uint32_t>(count), nullptr);
    (void)cudaDeviceSynchronize();
    __copyArrayDtoH(count, 4, d.floatStaging, host, kFile, __LINE__);
  };
  // Positions and velocities: the float set pulls the planned counts, the
  // double set those of the particles in play, on every step.
  const uint64_t positions = doublePrecision ? 4 * n : positionValueCount;
  const uint64_t velocities = doublePrecision ? 4 * n : velocityValueCount;
  const auto motion = [&] {
    pull(d.positions, run.coord, positions);
    pull(d.velocities, run.velo, velocities);
  };
  const auto status = [&] {
    if (run.fail != nullptr) __copyArrayDtoH(all, 4, d.status, run.fail, kFile, __LINE__);
  };
  if (doublePrecision) motion();
  if (due) {
    pull(d.densities, run.density, n);
    pull(d.energies, run.eint, n);
    if (run.pullEveryStep == 0) {
      if (!doublePrecision) motion();
      pull(d.pressures, run.pres, n);
    }
    if (run.erosionMode != 1) status();
  }
  if (run.pullEveryStep == 1) {
    if (!doublePrecision) motion();
    pull(d.pressures, run.pres, n);
  }
  if (run.erosionMode == 1) status();
}
