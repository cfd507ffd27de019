// The Solid SPH step (formulation 1000) of the 3-D solver: predictor with
// the artificial stress, reorder and boundary set, the interaction sums,
// corrector, erosion and part windows, the next step's neighbour sort, the
// stress update (Jaumann, material, Jaumann), the next time step, gravity
// work and the results; and the fragment labelling pass.
#include <algorithm>
#include <cstdio>
#include <span>
#include <type_traits>
#include <vector>

#include "device/runtime.h"
#include "gpu/gpu_error.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/kernel_reduction.h"
#include "sph/solver/sph_fluid.h"
#include "sph/solver/sph_fluid_grid.h"
#include "sph/solver/sph_fluid_launch.h"
#include "sph/solver/sph_material_fault.h"

namespace {

constexpr const char* kFile = "cplus/sph_fluid";
// Floats in one part's record: part k, counted from 1, starts at 61 * (k - 1) in run.prop.
constexpr int kProperties = 61;

using namespace sph_launch;

// The arrays of one sorted set of the solid reorder (or the host-order
// arrays it gathers from).
template <class Real>
struct SolidArrays {
  // The three builders below fill these members by position, so a member added or moved here must
  // be added or moved in each of them. The pointers are borrowed from SPHDeviceArrays. Since
  // buffers can be replaced, as for the boundary set, the struct is built anew at each use and not
  // kept.
  SPHReal4<Real>* positions;
  SPHReal4<Real>* velocities;
  Real* densities;
  SPHReal4<Real>* stress1;
  SPHReal4<Real>* stress2;
  Real* pressures;
  Real* energies;
  Real* soundSpeeds;
  SPHReal4<Real>* artificial1;
  SPHReal4<Real>* artificial2;
  uint32_t* parts;
  uint32_t* status;
};

template <class Real>
SolidArrays<Real> host_order(const SPHDeviceArrays& d) {
  return {
      real4<Real>(d.positions),         real4<Real>(d.velocities), real<Real>(d.densities),
      real4<Real>(d.stress1),           real4<Real>(d.stress2),    real<Real>(d.pressures),
      real<Real>(d.energies),           real<Real>(d.soundSpeeds), real4<Real>(d.artificialStress1),
      real4<Real>(d.artificialStress2), uints(d.partIndex),        uints(d.status)};
}
template <class Real>
SolidArrays<Real> sorted_order(const SPHDeviceArrays& d) {
  return {real4<Real>(d.sortedPositions),
          real4<Real>(d.sortedVelocities),
          real<Real>(d.sortedDensities),
          real4<Real>(d.sortedStress1),
          real4<Real>(d.sortedStress2),
          real<Real>(d.sortedPressures),
          real<Real>(d.sortedEnergies),
          real<Real>(d.sortedSoundSpeeds),
          real4<Real>(d.sortedArtificialStress1),
          real4<Real>(d.sortedArtificialStress2),
          uints(d.sortedPartIndex),
          uints(d.sortedStatus)};
}
template <class Real>
SolidArrays<Real> boundary_order(const SPHDeviceArrays& d) {
  return {real4<Real>(d.boundarySortedPositions),   real4<Real>(d.boundarySortedVelocities),
          real<Real>(d.boundarySortedDensities),    real4<Real>(d.boundarySortedStress1),
          real4<Real>(d.boundarySortedStress2),     real<Real>(d.boundarySortedPressures),
          real<Real>(d.boundarySortedEnergies),     real<Real>(d.boundarySortedSoundSpeeds),
          real4<Real>(d.boundaryArtificialStress1), real4<Real>(d.boundaryArtificialStress2),
          uints(d.boundarySortedPartIndex),         uints(d.boundarySortedStatus)};
}

// The outputs come first, then the keys and index, then the arrays gathered from. The callers pass
// as last the final slot of the sorted arrays: n - 1 for the particles and boundaryCapacity - 1
// for the boundary set, whose arrays can be too short for what the sort yields.
template <class Real>
void solid_reorder(uint32_t* start, uint32_t* end, const SolidArrays<Real>& o, const uint32_t* keys,
                   const uint32_t* index, const SolidArrays<Real>& i, uint32_t n, uint32_t cells,
                   uint32_t last) {
  if constexpr (is_float<Real>) {
    kernelSPHReorder(start, end, o.positions, o.velocities, o.densities, o.stress1, o.stress2,
                     o.pressures, o.energies, o.soundSpeeds, o.artificial1, o.artificial2, o.parts,
                     o.status, keys, index, i.positions, i.velocities, i.densities, i.stress1,
                     i.stress2, i.pressures, i.energies, i.soundSpeeds, i.artificial1,
                     i.artificial2, i.parts, i.status, n, cells, last, nullptr);
  } else {
    kernelSPHReorder_d(start, end, o.positions, o.velocities, o.densities, o.stress1, o.stress2,
                       o.pressures, o.energies, o.soundSpeeds, o.artificial1, o.artificial2,
                       o.parts, o.status, keys, index, i.positions, i.velocities, i.densities,
                       i.stress1, i.stress2, i.pressures, i.energies, i.soundSpeeds, i.artificial1,
                       i.artificial2, i.parts, i.status, n, cells, last, nullptr);
  }
}

// The interaction sums of one sorted set (the boundary set: its images).
template <class Real>
void solid_flux(const SolidArrays<Real>& s, const SPHDeviceArrays& d, const uint32_t* index,
                const uint32_t* start, const uint32_t* end, bool images, Real dt, int dimension,
                uint32_t n, uint32_t cells) {
  // The lambda runs at once and yields a function pointer, so one argument list serves four
  // kernels. The discarded branch of if constexpr takes no part in deducing the return type; with
  // a plain if the two precisions would clash.
  const auto launcher = [&] {
    if constexpr (is_float<Real>) {
      return images ? kernelSPHFluxBoundaryCondition : kernelSPHFlux;
    } else {
      return images ? kernelSPHFluxBoundaryCondition_d : kernelSPHFlux_d;
    }
  }();
  // The state comes from the sorted set s, while the rates, gradients and sums are the same arrays
  // of d for both sets. solidStep runs the particles first and the images second, and reads the
  // sums after both.
  launcher(s.status, s.positions, s.velocities, s.densities, s.stress1, s.stress2, s.artificial1,
           s.artificial2, s.pressures, s.energies, s.soundSpeeds, s.parts, real4<Real>(d.rates),
           real<Real>(d.densityRates), real4<Real>(d.velocityGradient1),
           real4<Real>(d.velocityGradient2), real4<Real>(d.velocityGradient3),
           real<Real>(d.energyRates), real<Real>(d.reductionScratch), real4<Real>(d.xsphSums),
           index, start, end, real<Real>(d.partProperties), dt, dimension, n, cells, nullptr, 0, 1);
}

}  // namespace

void SPHFluidSolver::stepSolid(const SPHFluidStructureRun& run) {
  if (doublePrecision) {
    solidStep<double>(run);
  } else {
    solidStep<float>(run);
  }
}

// A step leans on what the step before left behind: the predictor takes the rates of the last
// interaction sums, and the two reorders take the keys and the grid of the last sort. The first
// step therefore needs a sort and a parameter block made beforehand. Within the step, the kernels
// outside the interaction sums work on the arrays in particle order; the sorted copies serve as
// input to the sums and to the fragment pass.
template <class Real>
void SPHFluidSolver::solidStep(const SPHFluidStructureRun& run) {
  const uint32_t n = particleCount;
  const Real dt = static_cast<Real>(run.dt);
  const Real dtPrevious = static_cast<Real>(run.dtPrevious);
  const Real time = static_cast<Real>(run.time);
  const auto* props = real<Real>(d.partProperties);
  timerStep1->startTimer(TimerType::compute);
  if constexpr (is_float<Real>) {
    kernelSPHStep1(real4<float>(d.positions), real4<float>(d.velocities),
                   real4<float>(d.velocitiesStart), real<float>(d.densities),
                   real<float>(d.densitiesStart), real4<float>(d.stress1), real4<float>(d.stress2),
                   real<float>(d.energies), real<float>(d.energiesStart), real<float>(d.pressures),
                   real<float>(d.soundSpeeds), real4<float>(d.rates), real<float>(d.densityRates),
                   real<float>(d.energyRates), real<float>(d.detonationTimes), dt, dtPrevious, time,
                   uints(d.status), real<float>(d.history), uints(d.partIndex), props, n, 0,
                   paramsF, dimension, nullptr);
    // Placed between the predictor and the reorder: it works from the stresses and pressures the
    // predictor was given, and the reorder copies its result into both sorted sets. Run any later,
    // the interaction sums would see the artificial stress of the step before.
    kernelSPHArtificialStress(uints(d.status), real4<float>(d.stress1), real4<float>(d.stress2),
                              real<float>(d.pressures), real4<float>(d.artificialStress1),
                              real4<float>(d.artificialStress2), n, paramsF, nullptr);
  } else {
    kernelSPHStep1_d(
        real4<double>(d.positions), real4<double>(d.velocities), real4<double>(d.velocitiesStart),
        real<double>(d.densities), real<double>(d.densitiesStart), real4<double>(d.stress1),
        real4<double>(d.stress2), real<double>(d.energies), real<double>(d.energiesStart),
        real<double>(d.pressures), real<double>(d.soundSpeeds), real4<double>(d.rates),
        real<double>(d.densityRates), real<double>(d.energyRates), real<double>(d.detonationTimes),
        dt, dtPrevious, time, uints(d.status), real<double>(d.history), uints(d.partIndex), props,
        n, 0, paramsD, dimension, nullptr);
    kernelSPHArtificialStress_d(uints(d.status), real4<double>(d.stress1), real4<double>(d.stress2),
                                real<double>(d.pressures), real4<double>(d.artificialStress1),
                                real4<double>(d.artificialStress2), n, paramsD, nullptr);
  }
  timerStep1->stopTimer(TimerType::compute);

  timerSort->startTimer(TimerType::compute);
  // The copies hold the state after the predictor, whereas the cell keys date from the sort that
  // closed the last step.
  solidReorder<Real>();
  solidBoundary<Real>();
  timerSort->stopTimer(TimerType::compute);

  timerMomentum->startTimer(TimerType::compute);
  solid_flux<Real>(sorted_order<Real>(d), d, uints(d.sortIndices), uints(d.cellStart),
                   uints(d.cellEnd), false, dt, dimension, n, cellCount);
  if (boundaryPresent) {
    solid_flux<Real>(boundary_order<Real>(d), d, uints(d.boundaryIndices),
                     uints(d.boundaryCellStart), uints(d.boundaryCellEnd), true, dt, dimension,
                     boundaryCount, cellCount);
  }
  // reductionScratch is used twice in a step. Here it holds what the interaction sums left per
  // particle, and kernelTimeStep fills it anew further down, so this sum has to be taken first.
  const Real heating = add_reduce<Real>(d.reductionScratch, n, cachedAllocator);
  if (run.stepSumOut != nullptr) *run.stepSumOut = static_cast<float>(heating);
  timerMomentum->stopTimer(TimerType::compute);

  timerStep2->startTimer(TimerType::compute);
  // The gravity work booked next spans the mean of this step and the one before: dt = 2e-6 after
  // 1e-6 gives 1.5e-6.
  solidCorrector<Real>(run);
  // The work of gravity over the corrector's kick from the step-start
  // velocity, from the particles that took it (before erosion and the part
  // windows).
  book_gravity_work<Real>(d, run, n, cachedAllocator, 0.5 * (run.dt + run.dtPrevious));
  timerSort->startTimer(TimerType::compute);
  // The order from here to the sort matters. Erosion and the part windows change statuses, which
  // the hash reads. The box is measured from the corrected positions, the parameter block sizes
  // the grid to that box, and the hash turns positions into keys of that grid. Keys made before
  // storeParams would belong to the old grid, while the next reorder would use the new cellCount.
  if (run.erosionMode == 2) erode<Real>(d, n);
  partWindows(run);
  calculateDomain(run);
  storeParams<Real>(run);
  auto* keys = uints(d.sortKeys);
  auto* index = uints(d.sortIndices);
  sph_grid::hash(uints(d.status), keys, index, uints(d.boundaryKeys), uints(d.boundaryIndices),
                 real4<Real>(d.positions), *realFields<Real>().params, activeCount,
                 mirrorBoundaryInt, dimension);
  // Orders the first activeCount keys and carries the index along. The particle arrays themselves
  // stay where they are, which is why solidStress can run after the sort on the same arrays.
  kernelRadixSortKeyUint(keys, index, activeCount, cachedAllocator, nullptr);
  // The flag is the one buildParams last set: when the box reaches no closed plane, this sort is
  // skipped.
  if (mirrorBoundary) {
    kernelRadixSortKeyUint(uints(d.boundaryKeys), uints(d.boundaryIndices), activeCount,
                           cachedAllocator, nullptr);
  }
  timerSort->stopTimer(TimerType::compute);
  solidStress<Real>(run);
  timerStep2->stopTimer(TimerType::compute);

  if constexpr (is_float<Real>) {
    kernelTimeStep(real4<float>(d.positions), real4<float>(d.velocities),
                   real<float>(d.soundSpeeds), real4<float>(d.rates),
                   real<float>(d.reductionScratch), uints(d.status), uints(d.partIndex), props, n,
                   nullptr);
  } else {
    kernelTimeStep_d(real4<double>(d.positions), real4<double>(d.velocities),
                     real<double>(d.soundSpeeds), real4<double>(d.rates),
                     real<double>(d.reductionScratch), uints(d.status), uints(d.partIndex), props,
                     n, nullptr);
  }
  (void)cudaDeviceSynchronize();
  // The step on offer is the smallest of the per-particle values kernelTimeStep has just written
  // over the earlier contents of the scratch array.
  const Real smallest = min_reduce<Real>(d.reductionScratch, n, cachedAllocator);
  if (run.newTimeStepOut != nullptr) *run.newTimeStepOut = static_cast<double>(smallest);
  (void)cudaDeviceSynchronize();
  // A sound speed made negative or not a number stops the run before any
  // result of this step leaves the solver.
  sph_material_fault_check_(doublePrecision, d.partIndex, d.soundSpeeds,
                            std::span<const float>(run.prop, static_cast<size_t>(kProperties) *
                                                                 static_cast<size_t>(partCount)));
  solidResults<Real>(run);
}

// The cell tables and sorted copies of all particles with the keys of the
// last sort.
template <class Real>
void SPHFluidSolver::solidReorder() {
  const uint32_t n = particleCount;
  // Covers all particleCount entries although the last sort ordered only the first activeCount of
  // them; fragmentPass excludes the remaining places itself. The cell tables are rebuilt as well,
  // so this also fills tables that buildParams has just replaced.
  solid_reorder<Real>(uints(d.cellStart), uints(d.cellEnd), sorted_order<Real>(d),
                      uints(d.sortKeys), uints(d.sortIndices), host_order<Real>(d), n, cellCount,
                      n - 1);
}

// The boundary set's cell tables and sorted copies; its arrays grown when
// the set outgrew them (the reorder then runs again into the new ones).
template <class Real>
void SPHFluidSolver::solidBoundary() {
  // The work is passed as a callable because it may have to run twice. The array pointers and
  // boundaryCapacity are read inside it, so a second run sees the grown arrays, and the set is
  // counted again with each run.
  sortBoundarySet([&] {
    solid_reorder<Real>(uints(d.boundaryCellStart), uints(d.boundaryCellEnd),
                        boundary_order<Real>(d), uints(d.boundaryKeys), uints(d.boundaryIndices),
                        host_order<Real>(d), particleCount, cellCount, boundaryCapacity - 1);
    countBoundarySet();
  });
}

template <class Real>
void SPHFluidSolver::solidCorrector(const SPHFluidStructureRun& run) {
  const uint32_t n = particleCount;
  const Real dt = static_cast<Real>(run.dt);
  const Real dtPrevious = static_cast<Real>(run.dtPrevious);
  const auto launcher = [] {
    if constexpr (is_float<Real>) {
      return kernelSPHStep2;
    } else {
      return kernelSPHStep2_d;
    }
  }();
  // The step-start velocities, densities and energies are the arrays the predictor was given too,
  // so nothing between the two calls may reuse them as scratch. The external forces and the xsph
  // sums enter the step here; the predictor gets neither.
  launcher(real4<Real>(d.positions), real4<Real>(d.velocities), real4<Real>(d.velocitiesStart),
           real<Real>(d.densities), real<Real>(d.densitiesStart), real<Real>(d.energies),
           real<Real>(d.energiesStart), real4<Real>(d.xsphSums), real4<Real>(d.rates),
           real4<Real>(d.externalForces), real<Real>(d.history), real<Real>(d.densityRates),
           real<Real>(d.energyRates), dt, dtPrevious, uints(d.status), uints(d.partIndex),
           real<Real>(d.partProperties), n, 0, dimension, nullptr);
}

// Jaumann rotation, material law, Jaumann rotation.
template <class Real>
void SPHFluidSolver::solidStress(const SPHFluidStructureRun& run) {
  const uint32_t n = particleCount;
  const Real dt = static_cast<Real>(run.dt);
  const Real dtPrevious = static_cast<Real>(run.dtPrevious);
  const Real time = static_cast<Real>(run.time);
  const auto jaumann = [] {
    if constexpr (is_float<Real>) {
      return kernelSPHJaumann;
    } else {
      return kernelSPHJaumann_d;
    }
  }();
  const auto material = [] {
    if constexpr (is_float<Real>) {
      return kernelSPHMaterial;
    } else {
      return kernelSPHMaterial_d;
    }
  }();
  // One lambda keeps the two rotations identical: the same dt, the same velocityGradient3 and the
  // same statuses. Only the stress differs, as the material law has acted on it in between.
  const auto rotate = [&] {
    jaumann(real4<Real>(d.stress1), real4<Real>(d.stress2), real4<Real>(d.velocityGradient3), dt,
            uints(d.status), n, 0, dimension, nullptr);
  };
  rotate();
  // Takes the stress already rotated once, with the other two gradient arrays. It is also handed
  // the sound speeds, which the time step kernel and the material fault check read next, so both
  // have to come after it.
  material(real4<Real>(d.positions), real4<Real>(d.velocities), real<Real>(d.densities),
           real4<Real>(d.stress1), real4<Real>(d.stress2), real<Real>(d.energies),
           real<Real>(d.pressures), real<Real>(d.soundSpeeds), real4<Real>(d.velocityGradient1),
           real4<Real>(d.velocityGradient2), real<Real>(d.history), real<Real>(d.detonationTimes),
           dt, dtPrevious, time, uints(d.status), uints(d.partIndex), real<Real>(d.partProperties),
           n, static_cast<const int32_t*>(d.curveInts), static_cast<const double*>(d.curveValues),
           0, dimension, nullptr);
  rotate();
}

// The particle state to the host: densities, energies, stresses (and the
// fragment labels) when an output or a state file is due; positions,
// velocities, pressures and history then or every step as the record asks;
// the statuses by the erosion mode.
template <class Real>
void SPHFluidSolver::solidResults(const SPHFluidStructureRun& run) {
  // Kept in 64 bits so that products such as 4 * n and n times historyCount do not wrap for large
  // particle counts.
  const uint64_t n = particleCount;
  const auto pull = [&](const void* source, float* host, uint64_t count) {
    pullReals<Real>(source, host, count);
  };
  // Called at most once per step: in the due branch when pullEveryStep is 0, at the end when it is
  // 1.
  const auto state = [&] {
    pull(d.positions, run.coord, 4 * n);
    pull(d.velocities, run.velo, 4 * n);
    pull(d.pressures, run.pres, n);
    pull(d.history, run.history, n * static_cast<uint64_t>(historyCount));
  };
  const auto status = [&] {
    if (run.fail != nullptr) __copyArrayDtoH(n, 4, d.status, run.fail, kFile, __LINE__);
  };
  // The clocks still stand at the start of the step, so dt is added before comparing: a result
  // clock of 0.75 with dt = 0.25 meets an interval of 1. One sum serves both the dump interval and
  // the end time.
  const double dump = run.dumpClock + run.dt;
  const bool due = run.resultClock + run.dt >= run.resultInterval ||
                   run.asciiClock + run.dt >= run.asciiInterval || dump >= run.dumpInterval ||
                   dump >= run.endTime || run.terminate == 1;
  if (due) {
    pull(d.densities, run.density, n);
    pull(d.energies, run.eint, n);
    if constexpr (is_float<Real>) {
      // The packed stress is single precision in both branches, hence the copy of 6 * n elements
      // of 4 bytes below. The wait after the kernel lets it finish before the host reads.
      kernelSPHPackStress(real4<float>(d.stress1), real4<float>(d.stress2),
                          real<float>(d.pressures), real<float>(d.packedStress),
                          static_cast<uint32_t>(n), dimension, nullptr);
    } else {
      kernelSPHPackStress_d(real4<double>(d.stress1), real4<double>(d.stress2),
                            real<double>(d.pressures), real<float>(d.packedStress),
                            static_cast<uint32_t>(n), dimension, nullptr);
    }
    (void)cudaDeviceSynchronize();
    if (run.stress != nullptr) {
      __copyArrayDtoH(6 * n, 4, d.packedStress, run.stress, kFile, __LINE__);
    }
    // Counts passes instead of keeping a clock: with an interval of 0.5 and a count of 2 the pass
    // waits for time 1.0, and the next one for 1.5. Being inside the due branch, it also waits
    // until some output is written.
    if (fragmentOutput && run.time + run.dt >= fragmentPassCount * run.resultInterval) {
      ++fragmentPassCount;
      // The pass needs the sorted copies of the sort just made (the next
      // step reorders with it anyway).
      if (formulation == 1006) {
        solidAleReorder<Real>();
      } else {
        solidReorder<Real>();
      }
      timerFragment->startTimer(TimerType::compute);
      // Has to come before either call of state(): the pass writes into the device history, and
      // state() is what copies that history to the host.
      fragmentCount = fragmentPass<Real>();
      timerFragment->stopTimer(TimerType::compute);
    }
    if (run.pullEveryStep == 0) state();
    // Outside mode 1 the statuses are needed on the host for output alone. In mode 1
    // setDeviceMemory uploads the host's copy, so that copy is refreshed on every step, below.
    if (run.erosionMode != 1) status();
  }
  if (run.pullEveryStep == 1) state();
  if (run.erosionMode == 1) status();
}

// Labels every particle with its fragment (0: none) and writes the
// fragment motion into the last six history columns; returns the number
// of fragments.
template <class Real>
uint32_t SPHFluidSolver::fragmentPass() {
  const uint32_t n = particleCount;
  // With no particles there is nothing to reduce, and the label arithmetic below has no meaning.
  if (n == 0) return 0;
  auto* label = uints(d.fragmentId);
  auto* flag = uints(d.fragmentFlag);
  auto* history = real<Real>(d.history);
  const auto* props = real<Real>(d.partProperties);
  using R4 = SPHReal4<Real>;
  // The sorted velocities are free to overwrite: the sweeps below do not read them, and the next
  // step's reorder fills them again.
  auto* scratch = real4<Real>(d.sortedVelocities);
  // Label values fall into three ranges: below n are labels still to be numbered, n itself means
  // no fragment, and n + 1 upwards are the final numbers. The shift by -n at the end turns these
  // into 0 and 1, 2, 3 and so on.
  const uint32_t exclusion = n;
  const uint32_t swept = activeCount;
  if constexpr (is_float<Real>) {
    kernelInitializeFragmentId(label, n, paramsF, nullptr);
  } else {
    kernelInitializeFragmentId_d(label, n, paramsD, nullptr);
  }
  (void)cudaDeviceSynchronize();
  // The flags must start at 0, as the sweep loop ends once the lowest of them is no longer 0.
  __setArrayValue(0, n, 4, flag, kFile, __LINE__);
  // Sorted places beyond the last sort hold no particle in play: excluded.
  if (swept < n) {
    // With n = 10 and activeCount = 8, places 8 and 9 get label 10 and flag 1. The sweeps cover
    // the first 8 places but the minimum is taken over all 10, so a tail flag left at 0 would keep
    // the loop running.
    std::vector<uint32_t> rest(n - swept, exclusion);
    __copyArrayHtoD(rest.size(), 4, rest.data(), label + swept, kFile, __LINE__);
    std::fill(rest.begin(), rest.end(), 1u);
    __copyArrayHtoD(rest.size(), 4, rest.data(), flag + swept, kFile, __LINE__);
  }
  for (;;) {
    if constexpr (is_float<Real>) {
      kernelFragmentId(uints(d.sortedStatus), real4<float>(d.sortedPositions),
                       uints(d.sortedPartIndex), props, nullptr, uints(d.sortIndices),
                       uints(d.cellStart), uints(d.cellEnd), label, flag, swept, cellCount,
                       exclusion, nullptr);
    } else {
      kernelFragmentId_d(uints(d.sortedStatus), real4<double>(d.sortedPositions),
                         uints(d.sortedPartIndex), props, nullptr, uints(d.sortIndices),
                         uints(d.cellStart), uints(d.cellEnd), label, flag, swept, cellCount,
                         exclusion, nullptr);
    }
    (void)cudaDeviceSynchronize();
    // A single flag of 0 anywhere asks for another sweep over the neighbours.
    if (kernelReductionUintMin(flag, n, cachedAllocator, nullptr) != 0) break;
  }
  uint32_t lowest = kernelReductionUintMin(label, n, cachedAllocator, nullptr);
  uint32_t next = n + 1;
  // Each round takes the lowest label below n and renames it above n, so it cannot be picked again
  // and the loop ends. With n = 100 and labels 7 (30 particles), 12 (2) and 40 (5): 7 becomes 101;
  // 12 becomes 102, is found too small and goes to 100; 40 becomes 102. After the shift these are
  // 1, 0 and 2.
  while (lowest < n) {
    kernelFragmentChangeId(label, flag, lowest, next, n, nullptr);
    (void)cudaDeviceSynchronize();
    // The flags add up to the number of particles just renamed; one or two do not make a fragment.
    // Stepping next back cancels the increment at the end of the round, so the number is used
    // again and the numbering has no gaps.
    if (kernelReductionUintAdd(flag, n, cachedAllocator, nullptr) <= 2) {
      kernelFragmentChangeId(label, flag, next, exclusion, n, nullptr);
      --next;
    }
    lowest = kernelReductionUintMin(label, n, cachedAllocator, nullptr);
    ++next;
  }
  const auto shift = -static_cast<int32_t>(n);
  // Written for label 0, so that particles without a fragment do not keep the motion of an earlier
  // pass.
  const R4 none{Real(0), Real(0), Real(0), Real(0)};
  if constexpr (is_float<Real>) {
    kernelFragmentShiftId(label, history, shift, historyCount, n, nullptr);
  } else {
    kernelFragmentShiftId_d(label, history, shift, historyCount, n, nullptr);
  }
  (void)cudaDeviceSynchronize();
  // As the numbers run from 1 without gaps, the highest one is also the count; it is 0 when no
  // fragment was kept.
  const uint32_t count = kernelReductionUintMax(label, n, cachedAllocator, nullptr);
  const auto set = [&](uint32_t fragment, R4 sum) {
    if constexpr (is_float<Real>) {
      kernelSetFragmentMomentum(history, historyCount, label, fragment, n, sum, nullptr);
    } else {
      kernelSetFragmentMomentum_d(history, historyCount, label, fragment, n, sum, nullptr);
    }
  };
  set(0, none);
  // Each fragment costs a selection, a reduction and a write over all n particles, so the time
  // grows with the number of fragments times n.
  for (uint32_t f = 1; f <= count; ++f) {
    R4 sum;
    if constexpr (is_float<Real>) {
      kernelSelectFragmentVel(real4<float>(d.velocities), scratch, label, f, n, nullptr);
      (void)cudaDeviceSynchronize();
      sum = kernelReductionFloat4Add(scratch, n, cachedAllocator, nullptr);
    } else {
      kernelSelectFragmentVel_d(real4<double>(d.velocities), scratch, label, f, n, nullptr);
      (void)cudaDeviceSynchronize();
      sum = kernelReductionDouble4Add(scratch, n, cachedAllocator, nullptr);
    }
    set(f, sum);
  }
  (void)cudaDeviceSynchronize();
  return count;
}

// Part windows: a part whose activation time the step reached enters
// (never at time 0), one whose deactivation time it reached leaves.
void SPHFluidSolver::partWindows(const SPHFluidStructureRun& run) {
  // Both are positions counted from 0 within a part's record.
  constexpr int kActivationTime = 25;
  constexpr int kDeactivationTime = 26;
  for (int32_t k = 1; k <= partCount; ++k) {
    const float* r = run.prop + kProperties * (k - 1);
    const double on = r[kActivationTime], off = r[kDeactivationTime];
    // The test is a window open at previousTime and closed at the current time: 0.95 fires in the
    // step from 0.9 to 1.0 and not in the next, once previousTime has moved on to 1.0.
    if (run.time >= on && on > previousTime && run.time > 0) {
      std::printf("Activating SPH part %i\n", k);
      std::fflush(stdout);
      kernelSPHActivateGeomid(uints(d.status), uints(d.partIndex), static_cast<uint32_t>(k),
                              static_cast<int>(particleCount), nullptr);
    }
    // Unlike activation, this may also fire at time 0. It comes second, so a part whose two times
    // fall in the same step ends up deactivated.
    if (run.time >= off && off > previousTime) {
      std::printf("Deactivating SPH part %i\n", k);
      std::fflush(stdout);
      kernelSPHDeactivateGeomid(uints(d.status), uints(d.partIndex), static_cast<uint32_t>(k),
                                static_cast<int>(particleCount), nullptr);
    }
  }
}

// The definitions live in this source file, so other files that see just the declarations link
// against these instantiations.
template void SPHFluidSolver::solidStep<float>(const SPHFluidStructureRun&);
template void SPHFluidSolver::solidStep<double>(const SPHFluidStructureRun&);
template uint32_t SPHFluidSolver::fragmentPass<float>();
template uint32_t SPHFluidSolver::fragmentPass<double>();
template void SPHFluidSolver::solidReorder<float>();
template void SPHFluidSolver::solidReorder<double>();
