// Launch helpers shared by the 3-D solver's step branches, written once over
// the working real: typed views of the planned arrays, the reductions, the
// outflow erosion and the work of gravity.
#pragma once

#include <cstdint>
#include <type_traits>

#include "device/runtime.h"
#include "gpu/kernel_reduction.h"
#include "sph/solver/sph_fluid.h"
#include "vesk.h"

namespace sph_launch {

template <class Real>
constexpr bool is_float = std::is_same_v<Real, float>;

// The float or the double launcher of a pair.
template <class Real, class F, class D>
constexpr auto pick(F f, D d) {
  if constexpr (is_float<Real>) {
    return f;
  } else {
    return d;
  }
}

template <class Real>
Real* real(void* p) {
  return static_cast<Real*>(p);
}
template <class Real>
SPHReal4<Real>* real4(void* p) {
  return static_cast<SPHReal4<Real>*>(p);
}
inline uint32_t* uints(void* p) {
  return static_cast<uint32_t*>(p);
}

template <class Real>
Real add_reduce(const void* array, uint64_t n, CachedAllocator& cache) {
  if constexpr (is_float<Real>) {
    return kernelReductionFloatAdd(static_cast<const float*>(array), n, cache, nullptr);
  } else {
    return kernelReductionDoubleAdd(static_cast<const double*>(array), n, cache, nullptr);
  }
}
template <class Real>
Real min_reduce(const void* array, uint64_t n, CachedAllocator& cache) {
  if constexpr (is_float<Real>) {
    return kernelReductionFloatMin(static_cast<const float*>(array), n, cache, nullptr);
  } else {
    return kernelReductionDoubleMin(static_cast<const double*>(array), n, cache, nullptr);
  }
}

// Particles that left the domain through an outflow wall are removed.
template <class Real>
void erode(const SPHDeviceArrays& d, uint32_t n) {
  if constexpr (is_float<Real>) {
    kernelSPHErosion(uints(d.status), real4<float>(d.positions), n, nullptr);
  } else {
    kernelSPHErosion_d(uints(d.status), real4<double>(d.positions), n, nullptr);
  }
}

inline bool gravity_on(const SPHFluidStructureRun& run) {
  return run.gravityAxes != nullptr &&
         (run.gravityAxes[0] != 0 || run.gravityAxes[1] != 0 || run.gravityAxes[2] != 0);
}

// The work of gravity on the first n particles added to the run's sum:
// -dt m g . v over the step, or, with `kick`, over the leapfrog kick of
// that span from the start velocities (the share of gravity in the kinetic
// energy the kick adds). Nothing without gravity.
template <class Real>
void book_gravity_work(const SPHDeviceArrays& d, const SPHFluidStructureRun& run, uint32_t n,
                       CachedAllocator& cache, double kick = 0.0) {
  if (!gravity_on(run)) return;
  if constexpr (is_float<Real>) {
    if (kick > 0.0) {
      kernelSPHGravityKickWork(uints(d.status), real4<float>(d.velocitiesStart),
                               real4<float>(d.velocities), real<float>(d.reductionScratch), n,
                               nullptr, kick);
    } else {
      kernelSPHGravityWork(uints(d.status), real4<float>(d.velocities),
                           real<float>(d.reductionScratch), n, nullptr, run.dt);
    }
  } else {
    if (kick > 0.0) {
      kernelSPHGravityKickWork_d(uints(d.status), real4<double>(d.velocitiesStart),
                                 real4<double>(d.velocities), real<double>(d.reductionScratch), n,
                                 nullptr, kick);
    } else {
      kernelSPHGravityWork_d(uints(d.status), real4<double>(d.velocities),
                             real<double>(d.reductionScratch), n, nullptr, run.dt);
    }
  }
  (void)cudaDeviceSynchronize();
  const Real work = add_reduce<Real>(d.reductionScratch, n, cache);
  if (run.gravityWorkOut != nullptr) *run.gravityWorkOut += static_cast<double>(work);
}

}  // namespace sph_launch
