// The fluid module's field-derivative launchers (the Balsara switch and the
// velocity and density gradients). Part of kernel_sph_fluid.cu, included at
// its end: the kernels read that module's parameter block. Both launch on
// the default stream first, then check and wait, so that they return with
// their kernel finished. The per-thread work is in fluid_gradient_bodies.h.
#pragma once

#include "fluid_gradient_bodies.h"

namespace {

template <class Real, int Dim>
__global__ void kernel_sph_balsara(FieldSet<Real> set, const Real* sound_speeds, Real* switches,
                                   uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  balsara_body<Real, Dim>(i, set, sound_speeds, switches, module_params<Real>());
}

template <class Real, int Dim>
__global__ void kernel_sph_gradient(FieldSet<Real> set, GradientOut<Real> out, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) field_gradient_body<Real, Dim>(i, set, out, module_params<Real>());
}

}  // namespace

extern "C" {

void kernelSPHBalsara(const uint32_t* state, const float4* positions, const float4* velocities,
                      const float* densities, const float* soundSpeeds, float* switches,
                      const int32_t*, const uint32_t*, const uint32_t* cellStart,
                      const uint32_t* cellEnd, const float*, float, int dimension, uint32_t n,
                      uint32_t) {
  const FieldSet<float> set{state, positions, velocities, densities, cellStart, cellEnd};
  for_dimension(dimension, [&](auto dim) {
    launch_then_check<kernel_sph_balsara<float, decltype(dim)::value>>(
        {"kernel_sph_balsara", kModule, __LINE__}, n, set, soundSpeeds, switches, n);
  });
}

void kernelSPHGradient(const uint32_t* state, const float4* positions, const float4* velocities,
                       const float* densities, float3* velocityXGradients,
                       float3* velocityYGradients, float3* velocityZGradients,
                       float3* densityGradients, const uint32_t* cellStart, const uint32_t* cellEnd,
                       int dimension, uint32_t n, uint32_t) {
  const FieldSet<float> set{state, positions, velocities, densities, cellStart, cellEnd};
  const GradientOut<float> out{
      {velocityXGradients, velocityYGradients, velocityZGradients, densityGradients}};
  for_dimension(dimension, [&](auto dim) {
    launch_then_check<kernel_sph_gradient<float, decltype(dim)::value>>(
        {"kernel_sph_gradient", kModule, __LINE__}, n, set, out, n);
  });
}

}  // extern "C"
