// The Solid Nerivald-ALE step (formulation 1006) of the 3-D solver, over the
// active window (the first activeCount particles of the sorted order): step
// 1, reorder and boundary set, the renormalised interaction, step 2 with the
// transport, emitters, erosion and part windows, the next sort, the second
// evaluation with the stress update (rotation, material, rotation), the next
// time step, gravity work and the results.
#include <algorithm>
#include <cstdio>
#include <type_traits>

#include "device/runtime.h"
#include "gpu/gpu_error.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/kernel_reduction.h"
#include "sph/solver/sph_fluid.h"
#include "sph/solver/sph_fluid_grid.h"
#include "sph/solver/sph_fluid_launch.h"
#include "vesk_solid_ale.h"

namespace {

using sph_launch::add_reduce;
using sph_launch::is_float;
using sph_launch::min_reduce;
using sph_launch::pick;
using sph_launch::real;
using sph_launch::real4;
using sph_launch::uints;

// The cast checks nothing, so Real must match the precision the array was allocated in; a wrong
// choice compiles and reads the data with the wrong element size.
template <class Real>
SPHReal3<Real>* real3(void* p) {
  return static_cast<SPHReal3<Real>*>(p);
}

// One sorted set of the formulation (the main set or the boundary set) and
// its grid.
template <class Real>
struct AleSorted {
  // The members are plain pointers into the solver's device arrays, and the struct owns none of
  // them. A set built before an array is reallocated keeps the old address, so build it again
  // after anything that can grow the arrays.
  SPHReal4<Real>* positions;
  SPHReal4<Real>* velocities;
  Real* densities;
  Real* pressures;
  Real* energies;
  Real* soundSpeeds;
  SPHReal4<Real>* stress1;
  SPHReal4<Real>* stress2;
  Real* history;
  Real* volumes;
  uint32_t* parts;
  uint32_t* status;
  // Maps a sorted slot back to the particle number, so the kernels can read sorted inputs and
  // still work with arrays kept in particle order.
  uint32_t* index;
  uint32_t* cellStart;
  uint32_t* cellEnd;
};

template <class Real>
AleSorted<Real> main_set(const SPHDeviceArrays& d) {
  // The initialisers are matched to the members by position. Many neighbours share a type, such as
  // densities, pressures and energies, so two swapped lines would still compile; keep this list in
  // the order of the struct.
  return {real4<Real>(d.sortedPositions),
          real4<Real>(d.sortedVelocities),
          real<Real>(d.sortedDensities),
          real<Real>(d.sortedPressures),
          real<Real>(d.sortedEnergies),
          real<Real>(d.sortedSoundSpeeds),
          real4<Real>(d.sortedStress1),
          real4<Real>(d.sortedStress2),
          real<Real>(d.sortedHistory),
          real<Real>(d.sortedVolumes),
          uints(d.sortedPartIndex),
          uints(d.sortedStatus),
          uints(d.sortIndices),
          uints(d.cellStart),
          uints(d.cellEnd)};
}
template <class Real>
AleSorted<Real> boundary_set(const SPHDeviceArrays& d) {
  // Same positional order as in main_set, taken from the boundary arrays. Here the index comes
  // from boundaryIndices and the cell tables from boundaryCellStart and boundaryCellEnd.
  return {real4<Real>(d.boundarySortedPositions),
          real4<Real>(d.boundarySortedVelocities),
          real<Real>(d.boundarySortedDensities),
          real<Real>(d.boundarySortedPressures),
          real<Real>(d.boundarySortedEnergies),
          real<Real>(d.boundarySortedSoundSpeeds),
          real4<Real>(d.boundarySortedStress1),
          real4<Real>(d.boundarySortedStress2),
          real<Real>(d.boundarySortedHistory),
          real<Real>(d.boundarySortedVolumes),
          uints(d.boundarySortedPartIndex),
          uints(d.boundarySortedStatus),
          uints(d.boundaryIndices),
          uints(d.boundaryCellStart),
          uints(d.boundaryCellEnd)};
}

template <class Real>
void ale_reorder(const AleSorted<Real>& o, const uint32_t* keys, const SPHDeviceArrays& d,
                 uint32_t n, uint32_t cells, uint32_t last, uint32_t stride) {
  // One launcher serves both sets: the caller decides through o, keys and last which set is
  // filled, while the source arrays are the same for both.
  const auto reorder = pick<Real>(kernelSPHReorderDataAndFindCellStartSolidAle,
                                  kernelSPHReorderDataAndFindCellStartSolidAle_d);
  // The sorted destinations come first, then the keys and the index, then the sources in particle
  // order. The sources are taken from d at the time of the call, so whatever changed them must
  // have run before.
  reorder(o.cellStart, o.cellEnd, o.positions, o.velocities, o.densities, o.pressures, o.energies,
          o.soundSpeeds, o.stress1, o.stress2, o.history, o.volumes, o.parts, o.status, keys,
          o.index, real4<Real>(d.positions), real4<Real>(d.velocities), real<Real>(d.densities),
          real<Real>(d.pressures), real<Real>(d.energies), real<Real>(d.soundSpeeds),
          real4<Real>(d.stress1), real4<Real>(d.stress2), real<Real>(d.history),
          real<Real>(d.volumes), uints(d.partIndex), uints(d.status), n, cells, last, stride,
          nullptr);
}

}  // namespace

void SPHFluidSolver::stepSolidAle(const SPHFluidStructureRun& run) {
  // Turns the runtime precision flag into the template argument; below this point the type Real
  // alone selects kernels and casts.
  if (doublePrecision) {
    solidAleStep<double>(run);
  } else {
    solidAleStep<float>(run);
  }
}

template <class Real>
void SPHFluidSolver::solidAleStep(const SPHFluidStructureRun& run) {
  // Particles waiting in emitters at construction leave no active window:
  // the emitters then run (and count the window) before anything else.
  if (activeCount == 0) {
    // No sort, sums or time step follow on this path, so the outputs of run that this function
    // fills are left untouched. Returning here also keeps m at 1 or more for the first reorder,
    // which computes m - 1 in unsigned arithmetic.
    if (emitterActive) solidAleEmitters<Real>(run);
    return;
  }
  // This is the window before the emitters run. They can change activeCount, so everything after
  // them uses the value read again into window, while m stays valid for step 1, the momentum sums
  // and step 2.
  const uint32_t m = activeCount;
  const uint32_t all = particleCount;
  const Real dt = static_cast<Real>(run.dt);
  const Real dtPrevious = static_cast<Real>(run.dtPrevious);
  const Real time = static_cast<Real>(run.time);
  timerStep1->startTimer(TimerType::compute);
  // Works on the arrays in particle order, not on the sorted copies. Those are therefore out of
  // date until the reorder that follows.
  pick<Real>(kernelSPHSolidAleStep1, kernelSPHSolidAleStep1_d)(
      uints(d.status), real4<Real>(d.positions), real4<Real>(d.velocities),
      real4<Real>(d.velocitiesStart), real<Real>(d.densities), real<Real>(d.densitiesStart), dt,
      dtPrevious, time, real4<Real>(d.stress1), real4<Real>(d.stress2), real<Real>(d.energies),
      real<Real>(d.energiesStart), real<Real>(d.pressures), real<Real>(d.soundSpeeds),
      real<Real>(d.volumes), real<Real>(d.volumesStart), real<Real>(d.volumeRates),
      real4<Real>(d.rates), real<Real>(d.densityRates), real<Real>(d.energyRates),
      real<Real>(d.detonationTimes), uints(d.partIndex), real<Real>(d.history),
      real<Real>(d.partProperties), dimension, *realFields<Real>().params, m, all, nullptr, 0);
  timerStep1->stopTimer(TimerType::compute);

  timerSort->startTimer(TimerType::compute);
  // No new hash or sort happens here: the keys are those left by an earlier sort, while the copied
  // values are the ones step 1 has just updated. The cell tables thus reflect positions from
  // before step 1.
  solidAleReorder<Real>();
  timerSort->stopTimer(TimerType::compute);

  timerMomentum->startTimer(TimerType::compute);
  // With false the reference velocities are computed too. The momentum sums and step 2 both take
  // them, so this call has to come first.
  solidAleSums<Real>(false);
  solidAleMomentum<Real>(dt);
  // reductionScratch is shared: the momentum kernels, step 2 and the time step kernel all receive
  // it. The sum has to be taken before step 2 is launched, or the momentum values could be lost.
  const Real heating = add_reduce<Real>(d.reductionScratch, m, cachedAllocator);
  // The sum is handed out as float in a double run as well, unlike the time step further down,
  // which is handed out as double.
  if (run.stepSumOut != nullptr) *run.stepSumOut = static_cast<float>(heating);
  timerMomentum->stopTimer(TimerType::compute);

  timerStep2->startTimer(TimerType::compute);
  pick<Real>(kernelSPHSolidAleStep2, kernelSPHSolidAleStep2_d)(
      real4<Real>(d.positions), real4<Real>(d.velocities), real4<Real>(d.velocitiesStart),
      real<Real>(d.densities), real<Real>(d.densitiesStart), real<Real>(d.energies), dt, dtPrevious,
      time, real<Real>(d.energiesStart), real4<Real>(d.referenceVelocities), real<Real>(d.volumes),
      real<Real>(d.volumesStart), real<Real>(d.pressures), real<Real>(d.soundSpeeds),
      real4<Real>(d.rates), real4<Real>(d.externalForces), real<Real>(d.history),
      real<Real>(d.densityRates), real<Real>(d.energyRates), real<Real>(d.volumeRates),
      real<Real>(d.detonationTimes), uints(d.status), uints(d.partIndex),
      real<Real>(d.partProperties), real<Real>(d.reductionScratch), dimension, m, all, nullptr, 0);
  timerStep2->stopTimer(TimerType::compute);

  timerSort->startTimer(TimerType::compute);
  // Emitters come before the hash so that the window and the keys include the particles they have
  // just released.
  if (emitterActive) solidAleEmitters<Real>(run);
  // Erosion runs over all particles, not just the window, and only in mode 2. Coming before the
  // hash, it lets the keys see the status values it sets.
  if (run.erosionMode == 2) {
    pick<Real>(kernelSPHErosion, kernelSPHErosion_d)(uints(d.status), real4<Real>(d.positions), all,
                                                     nullptr);
  }
  // The order of these three calls matters: the hash below reads the stored parameters, so the
  // domain must be worked out from the moved positions and stored before any key is computed.
  partWindows(run);
  calculateDomain(run);
  storeParams<Real>(run);
  const uint32_t window = activeCount;
  auto* keys = uints(d.sortKeys);
  // One call prepares the keys and indices of the main set and, when mirrorBoundaryInt asks for
  // it, those of the boundary set. Each key array must then be sorted together with its index
  // array.
  sph_grid::hash(uints(d.status), keys, uints(d.sortIndices), uints(d.boundaryKeys),
                 uints(d.boundaryIndices), real4<Real>(d.positions), *realFields<Real>().params,
                 window, mirrorBoundaryInt, dimension);
  kernelRadixSortKeyUint(keys, uints(d.sortIndices), window, cachedAllocator, nullptr);
  if (mirrorBoundary) {
    kernelRadixSortKeyUint(uints(d.boundaryKeys), uints(d.boundaryIndices), window, cachedAllocator,
                           nullptr);
  }
  // Gathers the moved particles with the fresh keys. The same keys stay in place and serve the
  // first reorder of the next step.
  solidAleReorder<Real>();
  timerSort->stopTimer(TimerType::compute);

  timerStep2->startTimer(TimerType::compute);
  // With true the reference velocities are not recomputed. The momentum sums are not repeated
  // either, so the rates and interactionExtra arrays read below still come from the first
  // evaluation.
  solidAleSums<Real>(true);
  solidAleMaterial<Real>(run);
  if constexpr (is_float<Real>) {
    // Has to follow the material update, which is handed the pressures and sound speeds read here.
    // It leaves one value per particle of the window in reductionScratch for the minimum below.
    kernelAleTimeStep(real4<float>(d.positions), real4<float>(d.velocities),
                      real4<float>(d.xsphSums), real<float>(d.soundSpeeds),
                      real<float>(d.pressures), real4<float>(d.rates),
                      real<float>(d.reductionScratch), uints(d.status), uints(d.partIndex),
                      real<float>(d.partProperties), window, nullptr);
  } else {
    kernelAleTimeStep_d(real4<double>(d.positions), real4<double>(d.velocities),
                        real4<double>(d.xsphSums), real<double>(d.soundSpeeds),
                        real<double>(d.pressures), real4<double>(d.rates),
                        real<double>(d.reductionScratch), uints(d.status),
                        uints(d.partIndex), real<double>(d.partProperties), window, nullptr);
  }
  (void)cudaDeviceSynchronize();
  // The particle with the tightest limit governs the whole model: values of 3e-6, 1.5e-6 and 2e-6
  // give 1.5e-6. The result is only reported through run; this step has already used run.dt
  // throughout.
  const Real smallest = min_reduce<Real>(d.reductionScratch, window, cachedAllocator);
  if (run.newTimeStepOut != nullptr) *run.newTimeStepOut = static_cast<double>(smallest);
  (void)cudaDeviceSynchronize();
  sph_launch::book_gravity_work<Real>(d, run, all, cachedAllocator);
  timerStep2->stopTimer(TimerType::compute);
  (void)cudaDeviceSynchronize();
  solidResults<Real>(run);
}

// The emitters, then the window: the particles up to the last active one
// with the margin of twice the first active count.
template <class Real>
void SPHFluidSolver::solidAleEmitters(const SPHFluidStructureRun& run) {
  // Covers particleCount rather than the window, because particles still waiting can lie beyond
  // the last active one.
  pick<Real>(kernelEmitter, kernelEmitter_d)(
      real4<Real>(d.positions), real4<Real>(d.velocities), uints(d.status), uints(d.partIndex),
      real<Real>(d.partProperties), static_cast<int>(particleCount), static_cast<Real>(run.dt),
      static_cast<Real>(run.dtPrevious), nullptr);
  (void)cudaDeviceSynchronize();
  // The launch above is asynchronous, so the wait before this count makes sure that the new status
  // values are complete.
  countEmitted();
}

// The cell tables and sorted copies of the window with the keys of the last
// sort; with mirror planes also the boundary set, its arrays grown when it
// outgrew them (at most the window).
template <class Real>
void SPHFluidSolver::solidAleReorder() {
  const uint32_t m = activeCount;
  // Needs activeCount of at least 1, since m - 1 is unsigned and would wrap to 4294967295 for an
  // empty window.
  ale_reorder<Real>(main_set<Real>(d), uints(d.sortKeys), d, m, cellCount, m - 1, particleCount);
  sortBoundarySet([&] {
    // The set is built inside the lambda so that its pointers are read when the lambda runs. Built
    // once outside, it would still point to the old arrays after a growth. The limit is the
    // capacity less one, for example 499 for 500 slots, not the window as in the main set.
    ale_reorder<Real>(boundary_set<Real>(d), uints(d.boundaryKeys), d, m, cellCount,
                      boundaryCapacity - 1, particleCount);
    countBoundarySet();
  });
}

// Renormalisation matrix, its smallest eigenvalue and inverse, the shifting
// sums and (first evaluation) the reference velocity.
template <class Real>
void SPHFluidSolver::solidAleSums(bool second) {
  const uint32_t m = activeCount;
  const auto* props = real<Real>(d.partProperties);
  auto* diag = real3<Real>(d.renormDiagonal);
  auto* off = real3<Real>(d.renormOffDiagonal);
  auto* counts = real<Real>(d.neighbourCounts);
  // Both sets are taken after the reorder, which may have replaced the boundary arrays. The
  // boundary set is only used under boundaryPresent.
  const AleSorted<Real> s = main_set<Real>(d);
  const AleSorted<Real> b = boundary_set<Real>(d);
  pick<Real>(kernelSPHRenormalizedSolidAle, kernelSPHRenormalizedSolidAle_d)(
      s.status, s.positions, s.velocities, s.densities, diag, off, counts, props, s.parts, s.index,
      s.cellStart, s.cellEnd, dimension, m, cellCount, *realFields<Real>().params, nullptr, 0, 1);
  // The images add to the same matrix and neighbour counts as the main set, so they must be in
  // before the eigenvalue and the inverse are taken.
  if (boundaryPresent) {
    pick<Real>(kernelSPHRenormalizedSolidAleBoundaryCondition,
               kernelSPHRenormalizedSolidAleBoundaryCondition_d)(
        b.status, b.positions, b.velocities, b.densities, diag, off, counts, props, b.parts,
        b.index, b.cellStart, b.cellEnd, dimension, boundaryCount, 0, nullptr, 0, 1, m);
  }
  // Comes before the inversion because it needs the matrix itself.
  pick<Real>(kernelSPHEigenSymmetricMatrix, kernelSPHEigenSymmetricMatrix_d)(
      diag, off, counts, s.index, static_cast<uint32_t>(dimension), static_cast<int>(m), nullptr,
      0);
  // Works in place: diag and off hold the inverse from here on, and that is what the shifting and
  // momentum kernels receive.
  pick<Real>(kernelSPHInverseSymmetricMatrix, kernelSPHInverseSymmetricMatrix_d)(
      diag, off, s.index, dimension, static_cast<int>(m), nullptr, 0);
  const auto shifting = [&](const AleSorted<Real>& set, uint32_t n, bool images) {
    // The image launcher takes one more argument than the main one, the window size. The parameter
    // pack carries it there and stays empty for the main set, so the long list is written only
    // once.
    const auto args = [&](auto launcher, auto... tail) {
      launcher(set.status, set.positions, set.velocities, set.densities, set.pressures, diag, off,
               props, set.parts, set.index, set.cellStart, set.cellEnd, real4<Real>(d.shiftingSums),
               real4<Real>(d.xsphSums), real4<Real>(d.freeSurfaceNormals),
               real4<Real>(d.velocityGradient1), real4<Real>(d.velocityGradient2),
               real4<Real>(d.velocityGradient3), dimension, false, n, cellCount, nullptr, 0, 1,
               tail...);
    };
    if (images) {
      args(pick<Real>(kernelSPHNaXsphSolidAleBoundaryCondition,
                      kernelSPHNaXsphSolidAleBoundaryCondition_d),
           m);
    } else {
      args(pick<Real>(kernelSPHNaXsphSolidAle, kernelSPHNaXsphSolidAle_d));
    }
  };
  shifting(s, m, false);
  if (boundaryPresent) shifting(b, boundaryCount, true);
  if (second) return;
  // Reads positions and velocities in particle order, together with the shifting sums of both
  // sets, and therefore runs after the images.
  pick<Real>(kernelSPHVelrefSolidAle, kernelSPHVelrefSolidAle_d)(
      uints(d.status), real4<Real>(d.shiftingSums), real4<Real>(d.xsphSums),
      real4<Real>(d.freeSurfaceNormals), real4<Real>(d.velocities), real4<Real>(d.positions),
      counts, real4<Real>(d.velocityGradient1), real4<Real>(d.velocityGradient2),
      real<Real>(d.soundSpeeds), real4<Real>(d.referenceVelocities), props, uints(d.partIndex), m,
      nullptr, 0);
}

// The momentum sums of the main set and of the boundary set's images.
template <class Real>
void SPHFluidSolver::solidAleMomentum(Real dt) {
  const uint32_t m = activeCount;
  // Both calls get the same output arrays, so the rates combine real neighbours and images. Only
  // the sorted inputs, the count n and the launcher differ between them; the tail again carries
  // the window size for the images.
  const auto momentum = [&](const AleSorted<Real>& set, uint32_t n, auto launcher, auto... tail) {
    launcher(set.status, set.positions, set.velocities, real4<Real>(d.referenceVelocities),
             set.volumes, set.densities, set.stress1, set.stress2, set.history, set.pressures,
             set.energies, set.soundSpeeds, real3<Real>(d.renormDiagonal),
             real3<Real>(d.renormOffDiagonal), real4<Real>(d.rates), real<Real>(d.densityRates),
             real<Real>(d.energyRates), real<Real>(d.reductionScratch), real<Real>(d.volumeRates),
             real4<Real>(d.velocityGradient1), real4<Real>(d.velocityGradient2),
             real4<Real>(d.velocityGradient3), real4<Real>(d.interactionExtra1),
             real4<Real>(d.interactionExtra2), real<Real>(d.interactionExtra3), set.parts,
             real<Real>(d.partProperties), set.index, set.cellStart, set.cellEnd, dt, dimension, n,
             particleCount, nullptr, 0, 1, tail...);
  };
  momentum(
      main_set<Real>(d), m,
      pick<Real>(kernelSPHMomentumRenormalizedSolidAle, kernelSPHMomentumRenormalizedSolidAle_d));
  if (boundaryPresent) {
    momentum(boundary_set<Real>(d), boundaryCount,
             pick<Real>(kernelSPHMomentumRenormalizedSolidAleBoundaryCondition,
                        kernelSPHMomentumRenormalizedSolidAleBoundaryCondition_d),
             m);
  }
}

// Rotation over the step, material update, rotation again.
template <class Real>
void SPHFluidSolver::solidAleMaterial(const SPHFluidStructureRun& run) {
  const uint32_t m = activeCount;
  const Real dt = static_cast<Real>(run.dt);
  // Captures by reference and works on stress1 and stress2 directly, so the second call rotates
  // what the material update left. That update is not handed velocityGradient3, so both rotations
  // use the same gradient.
  const auto rotate = [&] {
    pick<Real>(kernelSPHJaumann, kernelSPHJaumann_d)(real4<Real>(d.stress1), real4<Real>(d.stress2),
                                                     real4<Real>(d.velocityGradient3), dt,
                                                     uints(d.status), m, 0, dimension, nullptr);
  };
  rotate();
  // The curve tables keep one type in both precisions, int32_t and double, which is why they are
  // cast directly and not through Real.
  pick<Real>(kernelSPHAleMaterial, kernelSPHAleMaterial_d)(
      real4<Real>(d.positions), real4<Real>(d.velocities), real4<Real>(d.referenceVelocities),
      real<Real>(d.densities), real<Real>(d.volumes), real4<Real>(d.stress1),
      real4<Real>(d.stress2), real<Real>(d.energies), real<Real>(d.pressures),
      real<Real>(d.soundSpeeds), real4<Real>(d.interactionExtra1), real4<Real>(d.interactionExtra2),
      real4<Real>(d.velocityGradient1), real4<Real>(d.velocityGradient2),
      real4<Real>(d.materialWork1), real4<Real>(d.materialWork2), real<Real>(d.interactionExtra3),
      real<Real>(d.history), real<Real>(d.detonationTimes), dt, static_cast<Real>(run.dtPrevious),
      static_cast<Real>(run.time), uints(d.status), uints(d.partIndex),
      real<Real>(d.partProperties), dimension, m, particleCount,
      static_cast<const int32_t*>(d.curveInts), static_cast<const double*>(d.curveValues), nullptr,
      0);
  rotate();
}

// The templates are defined in this source file, so callers elsewhere can link only to what is
// instantiated explicitly. The other helpers are instantiated through solidAleStep; one that is to
// be called from another source needs its own pair of lines here.
template void SPHFluidSolver::solidAleStep<float>(const SPHFluidStructureRun&);
template void SPHFluidSolver::solidAleStep<double>(const SPHFluidStructureRun&);
template void SPHFluidSolver::solidAleReorder<float>();
template void SPHFluidSolver::solidAleReorder<double>();
