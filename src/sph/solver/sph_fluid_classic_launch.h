// The launchers of the Classic and Renormalized Classic SPH step (formulations
// 1 and 4) in both precisions, so that the step is written once over the
// working real.
#pragma once

#include <cstdint>
#include <type_traits>

#include "gpu/kernel_reduction.h"
#include "sph/solver/sph_fluid.h"
#include "sph/solver/sph_fluid_grid.h"
#include "sph/solver/sph_fluid_launch.h"
#include "vesk.h"

namespace sph_classic {

using sph_launch::add_reduce;
using sph_launch::min_reduce;
using sph_launch::real;
using sph_launch::real4;
using sph_launch::uints;
// Element type of the three-component arrays (matrix diagonals, off-diagonals, density gradients).
// SPHDeviceArrays keeps them as untyped pointers, so the type has to follow the working real here.
template <class Real>
using Real3 = std::conditional_t<std::is_same_v<Real, float>, float3, double3>;
// The cast is unchecked: Real must match the precision the array was filled in, because float3
// steps 12 bytes and double3 steps 24, so a mismatch would read across particle borders.
template <class Real>
Real3<Real>* real3(void* p) {
  return static_cast<Real3<Real>*>(p);
}

// The predictor: half a step with the previous rates, then the equation of
// state.
template <class Real>
void step1(const SPHDeviceArrays& d, double dt, double dt_previous, double time, int dimension,
           uint32_t n) {
  // One argument list serves both precisions. The kernel arrives as a function pointer, and a call
  // through a pointer cannot use default arguments, so the trailing nullptr and 0 are written out.
  const auto args = [&](auto launcher, auto cast) {
    launcher(real4<Real>(d.positions), real4<Real>(d.velocities), real4<Real>(d.velocitiesStart),
             real<Real>(d.densities), real<Real>(d.densitiesStart), real<Real>(d.energies),
             cast(dt), cast(dt_previous), cast(time), real<Real>(d.energiesStart),
             real<Real>(d.pressures), real<Real>(d.soundSpeeds), real4<Real>(d.rates),
             real<Real>(d.densityRates), real<Real>(d.energyRates),
             real<Real>(d.detonationTimes), uints(d.status), uints(d.partIndex),
             real<Real>(d.partProperties), dimension, n, nullptr, 0);
  };
  // The branch not taken is discarded at compile time. With a run-time if, the float kernel would
  // also be instantiated with double pointers and the template would not compile.
  if constexpr (std::is_same_v<Real, float>) {
    args(kernelIntegrationStep1, [](double v) { return static_cast<float>(v); });
  } else {
    args(kernelIntegrationStep1_d, [](double v) { return v; });
  }
}

// The corrector; each particle's stable step into the reduction scratch.
template <class Real>
void step2(const SPHDeviceArrays& d, double dt, double dt_previous, double time, int dimension,
           uint32_t n, const SPHParamsBlock<Real>& p) {
  // Unlike step1, this call also takes the XSPH sums, the external forces and the params block. It
  // fills the same reduction scratch that the interaction left its viscosity work in, so
  // classicStep must sum that work before calling step2 and take the minimum after it.
  const auto args = [&](auto launcher, auto cast) {
    launcher(real4<Real>(d.positions), real4<Real>(d.velocities), real4<Real>(d.velocitiesStart),
             real<Real>(d.densities), real<Real>(d.densitiesStart), real<Real>(d.energies),
             cast(dt), cast(dt_previous), cast(time), real<Real>(d.energiesStart),
             real<Real>(d.pressures), real4<Real>(d.xsphSums), real<Real>(d.soundSpeeds),
             real4<Real>(d.rates), real4<Real>(d.externalForces), real<Real>(d.densityRates),
             real<Real>(d.energyRates), real<Real>(d.detonationTimes), uints(d.status),
             uints(d.partIndex), real<Real>(d.partProperties), real<Real>(d.reductionScratch),
             dimension, n, p, nullptr, 0);
  };
  if constexpr (std::is_same_v<Real, float>) {
    // The times stay double up to this point and are narrowed only for the single-precision
    // kernel; the _d kernel gets them unchanged.
    args(kernelIntegrationStep2, [](double v) { return static_cast<float>(v); });
  } else {
    args(kernelIntegrationStep2_d, [](double v) { return v; });
  }
}

// One neighbour set of the interaction: the sorted copies, the statuses the
// kernels read, the sort indices and the cell tables.
template <class Real>
struct InteractionSet {
  // Copies gathered in cell order, either of the particles themselves or of the boundary images.
  sph_grid::GridSet<Real> sorted;
  // The order of this array depends on the formulation: sorted order for formulation 1, particle
  // order looked up through index for formulation 4. The wrong one compiles but reads the status
  // of another particle.
  const uint32_t* status;
  const uint32_t* index;
  // The cell tables must come from the same sort as sorted and index; the tables of the main set
  // do not fit the image copies.
  const uint32_t* start;
  const uint32_t* end;
  // Entries in this set: the particle count for the main set, boundaryCount for the images.
  uint32_t n;
};

// Formulation 1: the momentum sums (images: over the boundary set).
template <class Real>
void momentum(const SPHDeviceArrays& d, const InteractionSet<Real>& s, bool images, double dt,
              int dimension, uint32_t cells, const SPHParamsBlock<Real>& p) {
  const auto& q = s.sorted;
  auto* props = real<Real>(d.partProperties);
  // Both passes are handed the same rate, scratch and XSPH arrays, and classicInteraction runs the
  // main set first and the images second. The image kernel takes no params block and ends with one
  // more integer, so the two calls cannot be merged into one.
  const auto run = [&](auto plain, auto mirrored, Real step) {
    if (images) {
      mirrored(s.status, q.positions, q.velocities, q.densities, q.pressures, q.energies, step,
               q.soundSpeeds, q.parts, real4<Real>(d.rates), real<Real>(d.densityRates),
               real<Real>(d.energyRates), real<Real>(d.reductionScratch), real4<Real>(d.xsphSums),
               s.index, s.start, s.end, props, dimension, s.n, cells, nullptr, 0, 1, 0);
    } else {
      plain(s.status, q.positions, q.velocities, q.densities, q.pressures, q.energies, step,
            q.soundSpeeds, q.parts, real4<Real>(d.rates), real<Real>(d.densityRates),
            real<Real>(d.energyRates), real<Real>(d.reductionScratch), real4<Real>(d.xsphSums),
            s.index, s.start, s.end, props, dimension, s.n, cells, p, nullptr, 0, 1);
    }
  };
  if constexpr (std::is_same_v<Real, float>) {
    run(kernelSPHMomentum, kernelSPHMomentumBoundaryCondition, static_cast<float>(dt));
  } else {
    run(kernelSPHMomentum_d, kernelSPHMomentumBoundaryCondition_d, dt);
  }
}

// Formulation 4: the renormalisation matrix with its neighbour count.
template <class Real>
void renormalized(const SPHDeviceArrays& d, const InteractionSet<Real>& s, bool images,
                  int dimension, uint32_t cells, const SPHParamsBlock<Real>& p) {
  const auto& q = s.sorted;
  // The neighbour count written here is only an intermediate value: eigen_and_inverse later puts
  // the smallest eigenvalue into the same array. The main and image passes must both be finished
  // by then, since the matrix is the sum over both sets.
  const auto run = [&](auto plain, auto mirrored) {
    if (images) {
      mirrored(s.status, q.positions, q.velocities, q.densities, real3<Real>(d.renormDiagonal),
               real3<Real>(d.renormOffDiagonal), real<Real>(d.neighbourCounts), q.parts, s.index,
               s.start, s.end, dimension, s.n, cells, nullptr, 0, 1, 0);
    } else {
      plain(s.status, q.positions, q.velocities, q.densities, real3<Real>(d.renormDiagonal),
            real3<Real>(d.renormOffDiagonal), real<Real>(d.neighbourCounts), q.parts, s.index,
            s.start, s.end, dimension, s.n, cells, p, nullptr, 0, 1);
    }
  };
  if constexpr (std::is_same_v<Real, float>) {
    run(kernelSPHRenormalized, kernelSPHRenormalizedBoundaryCondition);
  } else {
    run(kernelSPHRenormalized_d, kernelSPHRenormalizedBoundaryCondition_d);
  }
}

// Formulation 4: smallest eigenvalue, then the inverse, of every matrix.
template <class Real>
void eigen_and_inverse(const SPHDeviceArrays& d, int dimension, uint32_t n) {
  // The order matters: the inverse is handed no separate output and replaces the matrix in place,
  // so an eigenvalue taken after it would belong to the inverse. The eigenvalue stays in
  // neighbourCounts, from where freeSurfaceToHost copies it.
  const auto run = [&](auto eigen, auto inverse) {
    eigen(real3<Real>(d.renormDiagonal), real3<Real>(d.renormOffDiagonal),
          real<Real>(d.neighbourCounts), uints(d.sortIndices), static_cast<uint32_t>(dimension),
          static_cast<int>(n), nullptr, 0u);
    inverse(real3<Real>(d.renormDiagonal), real3<Real>(d.renormOffDiagonal), uints(d.sortIndices),
            dimension, static_cast<int>(n), nullptr, 0);
  };
  if constexpr (std::is_same_v<Real, float>) {
    run(kernelSPHEigenSymmetricMatrix, kernelSPHInverseSymmetricMatrix);
  } else {
    run(kernelSPHEigenSymmetricMatrix_d, kernelSPHInverseSymmetricMatrix_d);
  }
}

// Formulation 4: the density gradient (images: over the boundary set).
template <class Real>
void density_gradient(const SPHDeviceArrays& d, const InteractionSet<Real>& s, bool images,
                      int dimension, uint32_t cells) {
  const auto& q = s.sorted;
  // The renormalisation arrays already hold the inverse at this point, so this pass must follow
  // eigen_and_inverse. Its gradients are an input of momentum_renormalized, which therefore has to
  // wait for the main and the image pass.
  const auto run = [&](auto plain, auto mirrored) {
    if (images) {
      mirrored(s.status, q.positions, q.velocities, q.densities, real3<Real>(d.renormDiagonal),
               real3<Real>(d.renormOffDiagonal), real3<Real>(d.densityGradients), s.index,
               s.start, s.end, dimension, s.n, cells, nullptr, 0, 1, 0);
    } else {
      plain(s.status, q.positions, q.velocities, q.densities, real3<Real>(d.renormDiagonal),
            real3<Real>(d.renormOffDiagonal), real3<Real>(d.densityGradients), s.index, s.start,
            s.end, dimension, s.n, cells, nullptr, 0, 1);
    }
  };
  if constexpr (std::is_same_v<Real, float>) {
    run(kernelSPHDensityGradRenormalized, kernelSPHDensityGradRenormalizedBoundaryCondition);
  } else {
    run(kernelSPHDensityGradRenormalized_d, kernelSPHDensityGradRenormalizedBoundaryCondition_d);
  }
}

// Formulation 4: the momentum with density diffusion (images: over the
// boundary set).
template <class Real>
void momentum_renormalized(const SPHDeviceArrays& d, const InteractionSet<Real>& s, bool images,
                           double dt, int dimension, uint32_t cells) {
  const auto& q = s.sorted;
  auto* props = real<Real>(d.partProperties);
  // The argument order differs from that of momentum: parts and properties come before the index
  // and cell tables, and the step after them. Index, start and end share one pointer type, so
  // swapping them would compile without a warning.
  const auto run = [&](auto plain, auto mirrored, Real step) {
    if (images) {
      mirrored(s.status, q.positions, q.velocities, q.densities, q.pressures, q.energies,
               q.soundSpeeds, real3<Real>(d.renormDiagonal), real3<Real>(d.renormOffDiagonal),
               real3<Real>(d.densityGradients), real4<Real>(d.rates), real<Real>(d.densityRates),
               real<Real>(d.energyRates), real<Real>(d.reductionScratch), real4<Real>(d.xsphSums),
               q.parts, props, s.index, s.start, s.end, step, dimension, s.n, cells, nullptr, 0,
               1, 0);
    } else {
      plain(s.status, q.positions, q.velocities, q.densities, q.pressures, q.energies,
            q.soundSpeeds, real3<Real>(d.renormDiagonal), real3<Real>(d.renormOffDiagonal),
            real3<Real>(d.densityGradients), real4<Real>(d.rates), real<Real>(d.densityRates),
            real<Real>(d.energyRates), real<Real>(d.reductionScratch), real4<Real>(d.xsphSums),
            q.parts, props, s.index, s.start, s.end, step, dimension, s.n, cells, nullptr, 0, 1);
    }
  };
  if constexpr (std::is_same_v<Real, float>) {
    run(kernelSPHMomentumRenormalized, kernelSPHMomentumRenormalizedBoundaryCondition,
        static_cast<float>(dt));
  } else {
    // The step is passed on in full double precision here, while the branch above rounds it to
    // float for its kernels.
    run(kernelSPHMomentumRenormalized_d, kernelSPHMomentumRenormalizedBoundaryCondition_d, dt);
  }
}

}  // namespace sph_classic
