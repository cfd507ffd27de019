// The Solid Nerivald-ALE stages of the time-integration module (formulation
// 1006): step 1, which copies the step's parameter block, and step 2, which
// reads that copy. The per-thread work is in solid_ale_integration_bodies.h.
#include <type_traits>

#include "device/device.h"
#include "module_frame.h"
#include "solid_ale_integration_bodies.h"
#include "vesk.h"
#include "vesk_solid_ale.h"

namespace {

using namespace vesk;

constexpr const char* kModule = "src/kernel_sph_integration.cu";

KESTROM_MODULE_PARAMS()

template <class Real, int Dim>
__global__ void kernel_sph_solid_Ale_step1(ale::AleStep<Real> a, Real dt, Real dt_previous,
                                           Real time, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  ale::ale_step1_body<Real, Dim>(i, a, module_params<Real>(), dt, dt_previous, time);
}

template <class Real, int Dim>
__global__ void kernel_sph_solid_Ale_step2(ale::AleStep<Real> a, Real dt, Real dt_previous,
                                           uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  ale::ale_step2_body<Real, Dim>(i, a, module_params<Real>(), dt, dt_previous);
}

// Both steps exist for the plane and spatial models only.
template <class Real>
void step1(const ale::AleStep<Real>& a, Real dt, Real dt_previous, Real time, uint32_t n,
           const SPHParamsBlock<Real>& params, int dimension, cudaStream_t* streams, int line) {
  const cudaStream_t stream = begin({"kernel_sph_solid_Ale_step1", kModule, line}, streams);
  copy_params(module_block<Real>(), params, streams);
  if (dimension == 2) {
    launch_kernel<kernel_sph_solid_Ale_step1<Real, 2>>(n, stream, a, dt, dt_previous, time, n);
  } else if (dimension == 3) {
    launch_kernel<kernel_sph_solid_Ale_step1<Real, 3>>(n, stream, a, dt, dt_previous, time, n);
  }
}

template <class Real>
void step2(const ale::AleStep<Real>& a, Real dt, Real dt_previous, uint32_t n, int dimension,
           cudaStream_t* streams, int line) {
  const cudaStream_t stream = begin({"kernel_sph_solid_Ale_step2", kModule, line}, streams);
  if (dimension == 2) {
    launch_kernel<kernel_sph_solid_Ale_step2<Real, 2>>(n, stream, a, dt, dt_previous, n);
  } else if (dimension == 3) {
    launch_kernel<kernel_sph_solid_Ale_step2<Real, 3>>(n, stream, a, dt, dt_previous, n);
  }
}

}  // namespace

#define KESTROM_SOLID_ALE_STEPS(SUFFIX, R, R4, P)                                                  \
  void kernelSPHSolidAleStep1##SUFFIX(                                                             \
      uint32_t* status, R4* positions, R4* velocities, R4* velocitiesStart, R* densities,          \
      R* densitiesStart, R dt, R dtPrevious, R time, R4* stressDiag, R4* stressOff, R* energies,   \
      R* energiesStart, R* pressures, R* sound, R* volumes, R* volumesStart, const R* volumeRates, \
      R4* rates, const R* massRates, const R* energyRates, const R* detonation,                    \
      const uint32_t* parts, R* history, const R* properties, int dimension, P params, uint32_t n, \
      uint32_t stride, cudaStream_t* streams, uint32_t) {                                          \
    const ale::AleStep<R> a{                                                                       \
        status,     positions,    velocities,  velocitiesStart, densities, densitiesStart,         \
        stressDiag, stressOff,    energies,    energiesStart,   pressures, sound,                  \
        volumes,    volumesStart, volumeRates, rates,           massRates, energyRates,            \
        detonation, parts,        history,     properties,      nullptr,   nullptr,                \
        nullptr,    stride};                                                                       \
    step1<R>(a, dt, dtPrevious, time, n, params, dimension, streams, __LINE__);                    \
  }                                                                                                \
  void kernelSPHSolidAleStep2##SUFFIX(                                                             \
      R4* positions, R4* velocities, R4* velocitiesStart, R* densities, R* densitiesStart,         \
      R* energies, R dt, R dtPrevious, R, R* energiesStart, const R4* reference, R* volumes,       \
      R* volumesStart, R* pressures, R* sound, R4* rates, const R4* external, R* history,          \
      const R* massRates, const R* energyRates, const R* volumeRates, const R* detonation,         \
      uint32_t* status, const uint32_t* parts, const R* properties, R* timeStep, int dimension,    \
      uint32_t n, uint32_t stride, cudaStream_t* streams, uint32_t) {                              \
    const ale::AleStep<R> a{                                                                       \
        status,     positions,    velocities,  velocitiesStart, densities, densitiesStart,         \
        nullptr,    nullptr,      energies,    energiesStart,   pressures, sound,                  \
        volumes,    volumesStart, volumeRates, rates,           massRates, energyRates,            \
        detonation, parts,        history,     properties,      reference, external,               \
        timeStep,   stride};                                                                       \
    step2<R>(a, dt, dtPrevious, n, dimension, streams, __LINE__);                                  \
  }

extern "C" {
KESTROM_SOLID_ALE_STEPS(, float, float4, SPHParams)
KESTROM_SOLID_ALE_STEPS(_d, double, double4, SPHParams_d)
}  // extern "C"
