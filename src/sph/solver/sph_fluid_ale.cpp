// The Nerivald-ALE fluid step (formulation 6) of the 3-D solver over the
// particles in play: the predictor, the neighbour reorder with volumes and
// the boundary set, the free-surface detection, the shifting sums and the
// reference velocities, the Riemann-type flux sums, the corrector with the
// next time step, the population with the next neighbour keys, the gravity
// work and the results with the free-surface indicator.
#include <type_traits>

#include "device/runtime.h"
#include "sph/solver/sph_fluid.h"
#include "sph/solver/sph_fluid_classic_launch.h"
#include "sph/solver/sph_fluid_grid.h"
#include "sph/solver/sph_fluid_launch.h"

namespace {

using namespace sph_classic;

// Times in the run record pass through here as doubles; in single precision they are rounded to
// float, in double precision they stay unchanged.
template <class Real>
Real cast(double v) {
  return static_cast<Real>(v);
}

// Predictor launch. The argument list is written once in a generic lambda and handed whichever
// launcher matches the precision. The arrays are the unsorted ones, and only the first n entries
// are in play.
template <class Real>
void ale_step1(const SPHDeviceArrays& d, const SPHFluidStructureRun& run, int dimension,
               uint32_t n) {
  const auto args = [&](auto launcher) {
    launcher(real4<Real>(d.positions), real4<Real>(d.velocities), real4<Real>(d.velocitiesStart),
             real<Real>(d.densities), real<Real>(d.densitiesStart), real<Real>(d.energies),
             cast<Real>(run.dt), cast<Real>(run.dtPrevious), cast<Real>(run.time),
             real<Real>(d.energiesStart), real<Real>(d.pressures), real<Real>(d.soundSpeeds),
             real<Real>(d.volumes), real<Real>(d.volumesStart), real<Real>(d.volumeRates),
             real4<Real>(d.rates), real<Real>(d.densityRates), real<Real>(d.energyRates),
             real<Real>(d.detonationTimes), uints(d.status), uints(d.partIndex),
             real<Real>(d.partProperties), dimension, n, nullptr, 0);
  };
  // The choice has to be made at compile time: a discarded constexpr branch is not instantiated,
  // whereas a plain if would also try to compile the other precision's launcher with the wrong
  // pointer types.
  if constexpr (std::is_same_v<Real, float>) {
    args(kernelIntegrationAleStep1);
  } else {
    args(kernelIntegrationAleStep1_d);
  }
}

// Corrector launch. Beyond the predictor's inputs it takes the reference velocities, the external
// forces, the parameter block and the reduction scratch, where it leaves one time-step candidate
// per particle. The order of the arrays differs from the predictor's list, and many share one
// pointer type, so the compiler would not notice two of them swapped.
template <class Real>
void ale_step2(const SPHDeviceArrays& d, const SPHFluidStructureRun& run, int dimension, uint32_t n,
               const SPHParamsBlock<Real>& p) {
  const auto args = [&](auto launcher) {
    launcher(real4<Real>(d.positions), real4<Real>(d.velocities), real4<Real>(d.velocitiesStart),
             real<Real>(d.densities), real<Real>(d.densitiesStart), real<Real>(d.energies),
             cast<Real>(run.dt), cast<Real>(run.dtPrevious), cast<Real>(run.time),
             real<Real>(d.energiesStart), real4<Real>(d.referenceVelocities), real<Real>(d.volumes),
             real<Real>(d.volumesStart), real<Real>(d.pressures), real<Real>(d.soundSpeeds),
             real4<Real>(d.rates), real4<Real>(d.externalForces), real<Real>(d.densityRates),
             real<Real>(d.energyRates), real<Real>(d.volumeRates), real<Real>(d.detonationTimes),
             uints(d.status), uints(d.partIndex), real<Real>(d.partProperties),
             real<Real>(d.reductionScratch), dimension, n, p, nullptr, 0);
  };
  if constexpr (std::is_same_v<Real, float>) {
    args(kernelIntegrationAleStep2);
  } else {
    args(kernelIntegrationAleStep2_d);
  }
}

// One neighbour set of the sums: the sorted copies with their volumes, the
// sort indices and the cell tables.
template <class Real>
struct AleSet {
  sph_grid::GridSet<Real> q;
  // Kept beside q because the reorder also handles the sorted volumes as an argument of their own.
  Real* volumes;
  const uint32_t* index;
  const uint32_t* start;
  const uint32_t* end;
  // Entries in use, not capacity: the active particles for the main set, the current boundary
  // count for the mirror images.
  uint32_t n;
};

// The free-surface matrix (params: the main set, which copies the block).
template <class Real>
void ale_matrix(const SPHDeviceArrays& d, const AleSet<Real>& s, int dimension, uint32_t cells,
                const SPHParamsBlock<Real>* params) {
  const auto& q = s.q;
  const auto run = [&](auto plain, auto mirrored) {
    // The params pointer doubles as the selector: non-null runs the main launcher, null the
    // mirrored one. Both passes are given the same matrix and neighbour-count arrays, and the
    // mirrored launcher receives no block, so the main pass has to come first.
    if (params != nullptr) {
      plain(q.status, q.positions, q.velocities, q.densities, real3<Real>(d.renormDiagonal),
            real3<Real>(d.renormOffDiagonal), real<Real>(d.neighbourCounts), q.parts, s.index,
            s.start, s.end, dimension, s.n, cells, *params, nullptr, 0, 1);
    } else {
      mirrored(q.status, q.positions, q.velocities, q.densities, real3<Real>(d.renormDiagonal),
               real3<Real>(d.renormOffDiagonal), real<Real>(d.neighbourCounts), q.parts, s.index,
               s.start, s.end, dimension, s.n, cells, nullptr, 0, 1, 0);
    }
  };
  if constexpr (std::is_same_v<Real, float>) {
    run(kernelSPHRenormalizedAle, kernelSPHRenormalizedAleBoundaryCondition);
  } else {
    run(kernelSPHRenormalizedAle_d, kernelSPHRenormalizedAleBoundaryCondition_d);
  }
}

// Shifting-sum launch for one neighbour set. No parameter block is passed here, so a flag picks
// the launcher instead of a null pointer. Main and image passes share the three output arrays, and
// both read the matrix arrays after the eigenvalue stage.
template <class Real>
void ale_shift(const SPHDeviceArrays& d, const AleSet<Real>& s, bool images, int dimension,
               uint32_t cells) {
  const auto& q = s.q;
  const auto run = [&](auto plain, auto mirrored) {
    if (images) {
      mirrored(q.status, q.positions, q.velocities, q.densities, real3<Real>(d.renormDiagonal),
               real3<Real>(d.renormOffDiagonal), real<Real>(d.partProperties), s.index, s.start,
               s.end, real4<Real>(d.shiftingSums), real4<Real>(d.xsphSums),
               real4<Real>(d.freeSurfaceNormals), dimension, s.n, cells, nullptr, 0, 1, 0);
    } else {
      plain(q.status, q.positions, q.velocities, q.densities, real3<Real>(d.renormDiagonal),
            real3<Real>(d.renormOffDiagonal), real<Real>(d.partProperties), s.index, s.start, s.end,
            real4<Real>(d.shiftingSums), real4<Real>(d.xsphSums), real4<Real>(d.freeSurfaceNormals),
            dimension, s.n, cells, nullptr, 0, 1);
    }
  };
  if constexpr (std::is_same_v<Real, float>) {
    run(kernelSPHNaXsphAle, kernelSPHNaXsphAleBoundaryCondition);
  } else {
    run(kernelSPHNaXsphAle_d, kernelSPHNaXsphAleBoundaryCondition_d);
  }
}

// Combines the finished shifting sums, normals and neighbour counts with the unsorted velocities
// and positions into the reference velocities. It takes no neighbour set, so it runs once per
// step, after the image pass of the shifting sums.
template <class Real>
void ale_references(const SPHDeviceArrays& d, uint32_t n) {
  const auto run = [&](auto launcher) {
    launcher(uints(d.status), real4<Real>(d.shiftingSums), real4<Real>(d.xsphSums),
             real4<Real>(d.freeSurfaceNormals), real4<Real>(d.velocities), real4<Real>(d.positions),
             real<Real>(d.neighbourCounts), real4<Real>(d.referenceVelocities), n, nullptr, 0);
  };
  if constexpr (std::is_same_v<Real, float>) {
    run(kernelSPHVelrefAle);
  } else {
    run(kernelSPHVelrefAle_d);
  }
}

// Flux-sum launch for one neighbour set. State comes from the sorted copies, while the rates and
// reference velocities are the solver's main arrays. The reduction scratch receives the dissipated
// energy per particle, which must be summed before the corrector reuses that array.
template <class Real>
void ale_momentum(const SPHDeviceArrays& d, const AleSet<Real>& s, bool images, double dt,
                  int dimension, uint32_t cells) {
  const auto& q = s.q;
  const auto run = [&](auto plain, auto mirrored) {
    // The mirrored launcher takes one more trailing argument than the plain one; the pack supplies
    // it (0u) or stays empty, so the long common list exists only once.
    const auto call = [&](auto launcher, auto... tail) {
      launcher(q.status, q.positions, q.velocities, real4<Real>(d.referenceVelocities), s.volumes,
               q.densities, cast<Real>(dt), q.pressures, q.energies, q.soundSpeeds,
               real3<Real>(d.renormDiagonal), real3<Real>(d.renormOffDiagonal),
               real4<Real>(d.rates), real<Real>(d.densityRates), real<Real>(d.energyRates),
               real<Real>(d.reductionScratch), real<Real>(d.volumeRates), q.parts,
               real<Real>(d.partProperties), s.index, s.start, s.end, dimension, s.n, cells,
               nullptr, 0, 1, tail...);
    };
    if (images) {
      call(mirrored, 0u);
    } else {
      call(plain);
    }
  };
  if constexpr (std::is_same_v<Real, float>) {
    run(kernelSPHMomentumRenormalizedAle, kernelSPHMomentumRenormalizedAleBoundaryCondition);
  } else {
    run(kernelSPHMomentumRenormalizedAle_d, kernelSPHMomentumRenormalizedAleBoundaryCondition_d);
  }
}

// Works on the matrix in place of any neighbour set, so it needs only the sort indices and the
// count. This launcher takes the dimension unsigned and the count as a signed int, hence the two
// casts.
template <class Real>
void ale_eigen(const SPHDeviceArrays& d, int dimension, uint32_t n) {
  const auto run = [&](auto eigen) {
    eigen(real3<Real>(d.renormDiagonal), real3<Real>(d.renormOffDiagonal),
          real<Real>(d.neighbourCounts), uints(d.sortIndices), static_cast<uint32_t>(dimension),
          static_cast<int>(n), nullptr, 0u);
  };
  if constexpr (std::is_same_v<Real, float>) {
    run(kernelSPHEigenSymmetricMatrix);
  } else {
    run(kernelSPHEigenSymmetricMatrix_d);
  }
}

}  // namespace

// The device arrays are untyped pointers, so this flag alone decides how their memory is read; it
// must agree with the precision they were allocated in.
void SPHFluidSolver::stepNerivaldAle(const SPHFluidStructureRun& run) {
  if (doublePrecision) {
    aleStep<double>(run);
  } else {
    aleStep<float>(run);
  }
}

// One step in fixed order: each stage reads what the previous one left in the device arrays. The
// reorder relies on keys and indices sorted before this step began, and the population stage at
// the end prepares them for the next one.
template <class Real>
void SPHFluidSolver::aleStep(const SPHFluidStructureRun& run) {
  // A model whose particles all wait in emitters starts with none in play:
  // only the population stage runs until the first ones enter.
  if (activeCount == 0 && !emitterActive) return;
  // With no active particles but emitters present, control goes straight to the population stage.
  // The skipped stages are the ones that write stepSumOut and newTimeStepOut, and their reductions
  // need at least one particle.
  if (activeCount != 0) {
    timerStep1->startTimer(TimerType::compute);
    ale_step1<Real>(d, run, dimension, activeCount);
    timerStep1->stopTimer(TimerType::compute);
    timerSort->startTimer(TimerType::compute);
    aleReorder<Real>();
    timerSort->stopTimer(TimerType::compute);
    timerMomentum->startTimer(TimerType::compute);
    aleInteraction<Real>(run);
    timerMomentum->stopTimer(TimerType::compute);
    timerStep2->startTimer(TimerType::compute);
    // The kick spans half of the previous step plus half of this one, the interval passed to the
    // gravity booking below: dt = 2e-6 and dtPrevious = 1e-6 give 1.5e-6.
    aleIntegration<Real>(run);
    timerStep2->stopTimer(TimerType::compute);
    // The work of gravity over the corrector's kick from the step-start
    // velocity, from the particles that took it (before the population
    // stage changes who is in play).
    sph_launch::book_gravity_work<Real>(d, run, activeCount, cachedAllocator,
                                        0.5 * (run.dt + run.dtPrevious));
  }
  timerSort->startTimer(TimerType::compute);
  // False leaves out the main reorder, because this formulation gathers its sorted copies itself
  // after the next predictor. The active count may change here, so nothing below may rely on the
  // earlier value.
  symplecticPopulation<Real>(run, false);
  timerSort->stopTimer(TimerType::compute);
  (void)cudaDeviceSynchronize();
  // Copied after the population stage and the synchronisation, so the host sees the state at the
  // end of the step.
  resultsToHost(run);
  freeSurfaceToHost(run);
}

// The sorted copies with volumes from the sort of the end of the previous
// step, then the boundary set's, its arrays grown when the set outgrew them.
template <class Real>
void SPHFluidSolver::aleReorder() {
  const uint32_t n = activeCount;
  // The keys predate this step's predictor, but the values gathered are the predicted ones.
  sph_grid::reorder_ale<Real>(uints(d.cellStart), uints(d.cellEnd), sph_grid::sorted_set<Real>(d),
                              real<Real>(d.sortedVolumes), uints(d.sortKeys), uints(d.sortIndices),
                              sph_grid::particle_set<Real>(d), real<Real>(d.volumes), n, cellCount,
                              n);
  // Must finish before any boundary pointer or count is taken, since it can grow those arrays;
  // aleInteraction therefore builds its sets afterwards.
  symplecticBoundary<Real>();
}

// Free-surface matrix and indicator, shifting sums, reference velocities,
// then the flux sums with each particle's dissipated energy of the step.
template <class Real>
void SPHFluidSolver::aleInteraction(const SPHFluidStructureRun& run) {
  const uint32_t n = activeCount;
  const AleSet<Real> main{sph_grid::sorted_set<Real>(d),
                          real<Real>(d.sortedVolumes),
                          uints(d.sortIndices),
                          uints(d.cellStart),
                          uints(d.cellEnd),
                          n};
  // Built even when there are no images; each use below is guarded by boundaryPresent.
  const AleSet<Real> images{sph_grid::boundary_set<Real>(d), real<Real>(d.boundarySortedVolumes),
                            uints(d.boundaryIndices),        uints(d.boundaryCellStart),
                            uints(d.boundaryCellEnd),        boundaryCount};
  ale_matrix<Real>(d, main, dimension, cellCount, realFields<Real>().params);
  if (boundaryPresent) ale_matrix<Real>(d, images, dimension, cellCount, nullptr);
  // Waits for both matrix passes, so that neighbours mirrored across a wall count before a
  // particle is judged to lie at the free surface.
  ale_eigen<Real>(d, dimension, n);
  ale_shift<Real>(d, main, false, dimension, cellCount);
  if (boundaryPresent) ale_shift<Real>(d, images, true, dimension, cellCount);
  ale_references<Real>(d, n);
  ale_momentum<Real>(d, main, false, run.dt, dimension, cellCount);
  if (boundaryPresent) ale_momentum<Real>(d, images, true, run.dt, dimension, cellCount);
  // Has to run before the corrector, which overwrites the scratch with time-step candidates.
  const Real dissipated = add_reduce<Real>(d.reductionScratch, n, cachedAllocator);
  // The sum is narrowed to float for the record; a null pointer means the caller does not want it.
  if (run.stepSumOut != nullptr) *run.stepSumOut = static_cast<float>(dissipated);
}

// The corrector; the next step is the smallest admissible one.
template <class Real>
void SPHFluidSolver::aleIntegration(const SPHFluidStructureRun& run) {
  ale_step2<Real>(d, run, dimension, activeCount, *realFields<Real>().params);
  (void)cudaDeviceSynchronize();
  // Candidates of 3e-6, 2e-6 and 5e-6 give 2e-6 for all particles. The caller guarantees a
  // non-zero count, without which there would be no smallest value.
  const Real smallest = min_reduce<Real>(d.reductionScratch, activeCount, cachedAllocator);
  if (run.newTimeStepOut != nullptr) *run.newTimeStepOut = static_cast<double>(smallest);
}

// The template bodies are defined in this source file, so both precisions are instantiated
// explicitly for use from other translation units.
template void SPHFluidSolver::aleStep<float>(const SPHFluidStructureRun&);
template void SPHFluidSolver::aleStep<double>(const SPHFluidStructureRun&);
