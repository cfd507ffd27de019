// The Solid SPH stages of the time-integration module (formulation 1000):
// the predictor, which copies the step's parameter block, and the
// corrector, which reads that copy. The per-thread work is in
// solid_integration_bodies.h.
#include <type_traits>

#include "device/device.h"
#include "module_frame.h"
#include "solid_integration_bodies.h"
#include "vesk.h"

namespace {

using namespace vesk;

constexpr const char* kModule = "src/kernel_sph_integration.cu";

__constant__ SPHParams dp_params;
__constant__ SPHParams_d dp_params_d;

template <class Real>
__device__ inline const SPHParamsBlock<Real>& module_params() {
  if constexpr (std::is_same_v<Real, float>) {
    return dp_params;
  } else {
    return dp_params_d;
  }
}

template <class Real>
const SPHParamsBlock<Real>& module_block() {
  if constexpr (std::is_same_v<Real, float>) {
    return dp_params;
  } else {
    return dp_params_d;
  }
}

template <class Real, int Dim>
__global__ void kernel_sph_step1(solid::SolidStep<Real> a, Real dt, Real dt_previous, Real time,
                                 uint32_t n, uint32_t offset) {
  KESTROM_THREAD_INDEX(i, n)
  solid::solid_step1_body<Real, Dim>(i, a, module_params<Real>(), dt, dt_previous, time, n, offset);
}

template <class Real, int Dim>
__global__ void kernel_sph_step2(solid::SolidStep<Real> a, Real dt, Real dt_previous, uint32_t n,
                                 uint32_t offset) {
  KESTROM_THREAD_INDEX(i, n)
  solid::solid_step2_body<Real, Dim>(i, a, module_params<Real>(), dt, dt_previous, n, offset);
}

// Both stages exist for the plane and spatial models only.
template <class Real>
void step1(const solid::SolidStep<Real>& a, Real dt, Real dt_previous, Real time, uint32_t n,
           uint32_t offset, const SPHParamsBlock<Real>& params, int dimension,
           cudaStream_t* streams, int line) {
  const cudaStream_t stream = begin({"kernel_sph_step1", kModule, line}, streams);
  copy_params(module_block<Real>(), params, streams);
  if (dimension == 2) {
    launch_kernel<kernel_sph_step1<Real, 2>>(n, stream, a, dt, dt_previous, time, n, offset);
  } else if (dimension == 3) {
    launch_kernel<kernel_sph_step1<Real, 3>>(n, stream, a, dt, dt_previous, time, n, offset);
  }
}

template <class Real>
void step2(const solid::SolidStep<Real>& a, Real dt, Real dt_previous, uint32_t n, uint32_t offset,
           int dimension, cudaStream_t* streams, int line) {
  const cudaStream_t stream = begin({"kernel_sph_step2", kModule, line}, streams);
  if (dimension == 2) {
    launch_kernel<kernel_sph_step2<Real, 2>>(n, stream, a, dt, dt_previous, n, offset);
  } else if (dimension == 3) {
    launch_kernel<kernel_sph_step2<Real, 3>>(n, stream, a, dt, dt_previous, n, offset);
  }
}

}  // namespace

extern "C" {

#define KESTROM_SOLID_STEPS(SUFFIX, R, R4, P)                                                      \
  void kernelSPHStep1##SUFFIX(                                                                     \
      R4* positions, R4* velocities, R4* velocitiesStart, R* density, R* densityStart,             \
      R4* stressDiagonal, R4* stressOffDiagonal, R* energy, R* energyStart, R* pressure,           \
      R* soundSpeed, R4* rates, const R* densityRates, const R* energyRates,                       \
      const R* detonationTime, R dt, R dtPrevious, R time, uint32_t* status, R* history,           \
      const uint32_t* parts, const R* properties, uint32_t n, uint32_t offset, P params,           \
      int dimension, cudaStream_t* streams) {                                                      \
    const solid::SolidStep<R> a{                                                                   \
        positions,         velocities,  velocitiesStart, density,  densityStart, stressDiagonal,   \
        stressOffDiagonal, energy,      energyStart,     pressure, soundSpeed,   rates,            \
        densityRates,      energyRates, detonationTime,  nullptr,  nullptr,      status,           \
        history,           parts,       properties};                                               \
    step1<R>(a, dt, dtPrevious, time, n, offset, params, dimension, streams, __LINE__);            \
  }                                                                                                \
  void kernelSPHStep2##SUFFIX(R4* positions, R4* velocities, R4* velocitiesStart, R* density,      \
                              R* densityStart, R* energy, R* energyStart, const R4* xsph,          \
                              R4* rates, const R4* externalForces, R* history,                     \
                              const R* densityRates, const R* energyRates, R dt, R dtPrevious,     \
                              uint32_t* status, const uint32_t* parts, const R* properties,        \
                              uint32_t n, uint32_t offset, int dimension, cudaStream_t* streams) { \
    const solid::SolidStep<R> a{                                                                   \
        positions, velocities,  velocitiesStart, density, densityStart, nullptr,      nullptr,     \
        energy,    energyStart, nullptr,         nullptr, rates,        densityRates, energyRates, \
        nullptr,   xsph,        externalForces,  status,  history,      parts,        properties}; \
    step2<R>(a, dt, dtPrevious, n, offset, dimension, streams, __LINE__);                          \
  }

KESTROM_SOLID_STEPS(, float, float4, SPHParams)
KESTROM_SOLID_STEPS(_d, double, double4, SPHParams_d)
#undef KESTROM_SOLID_STEPS

}  // extern "C"
