// The Nerivald-ALE integration launchers (formulation 6): the predictor and
// the corrector with the mirror walls and each particle's admissible time
// step. The per-thread work is in ale_integration_bodies.h.
#include "ale_integration_bodies.h"
#include "device/device.h"
#include "module_frame.h"
#include "vesk.h"

namespace {

using namespace vesk;

constexpr const char* kModule = "src/kernel_sph_integration.cu";

// The step's parameter block, copied by the corrector's launcher.
KESTROM_MODULE_PARAMS()

template <class Real>
__global__ void kernel_sph_integration_ale_step1(AleUpdate<Real> a, Real dt, Real dt_previous,
                                                 Real time, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) ale_step1_body<Real>(i, a, dt, dt_previous, time);
}

template <class Real, int Dim, bool Walls>
__global__ void kernel_sph_integration_ale_step2(AleUpdate<Real> a, Real dt, Real dt_previous,
                                                 Real time, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  ale_step2_body<Real, Dim, Walls>(i, a, module_params<Real>(), dt, dt_previous, time);
}

// Dimension 2 and 3 only; the predictor reads no parameter block.
template <class Real>
void step1(const AleUpdate<Real>& a, Real dt, Real dt_previous, Real time, int dimension,
           uint32_t n, cudaStream_t* streams, int line) {
  if (dimension != 2 && dimension != 3) return;
  const cudaStream_t stream = begin({"kernel_sph_integration_ALE_step1", kModule, line}, streams);
  launch_kernel<kernel_sph_integration_ale_step1<Real>>(n, stream, a, dt, dt_previous, time, n);
}

template <class Real, bool Walls>
void step2(const char* kernel, const AleUpdate<Real>& a, Real dt, Real dt_previous, Real time,
           int dimension, uint32_t n, const SPHParamsBlock<Real>& params, cudaStream_t* streams,
           int line) {
  if (dimension != 2 && dimension != 3) return;
  const cudaStream_t stream = begin({kernel, kModule, line}, streams);
  copy_params(module_block<Real>(), params, streams);
  if (dimension == 2) {
    launch_kernel<kernel_sph_integration_ale_step2<Real, 2, Walls>>(n, stream, a, dt, dt_previous,
                                                                    time, n);
  } else {
    launch_kernel<kernel_sph_integration_ale_step2<Real, 3, Walls>>(n, stream, a, dt, dt_previous,
                                                                    time, n);
  }
}

template <class Real>
AleUpdate<Real> with_distances(AleUpdate<Real> a, const Real* distances, Real* references) {
  a.distances = distances;
  a.referenceDistances = references;
  return a;
}

uint64_t slot_of(int gpu, uint32_t n) {
  return uint64_t{static_cast<uint32_t>(gpu < 0 ? 0 : gpu)} * n;
}

}  // namespace

#define KESTROM_ALE_STEP_HEAD(R, R4)                                                   \
  R4 *positions, R4 *velocities, R4 *velocitiesStart, R *densities, R *densitiesStart, \
      R *energies, R dt, R dtPrevious, R time, R *energiesStart

extern "C" {

#define KESTROM_ALE_STEP1(R, R4)                                                              \
  KESTROM_ALE_STEP_HEAD(R, R4), R *pressures, R *soundSpeeds, R *volumes, R *volumesStart,    \
      const R *volumeRates, R4 *rates, const R *densityRates, const R *energyRates,           \
      const R *detonationTimes, uint32_t *status, const uint32_t *parts, const R *properties, \
      int dimension, uint32_t n, cudaStream_t *streams, int gpu
#define KESTROM_ALE_STEP1_ARRAYS                                                                \
  {                                                                                             \
    positions, velocities, velocitiesStart, densities, densitiesStart, energies, energiesStart, \
        volumes, volumesStart, pressures, soundSpeeds, nullptr, rates, nullptr, densityRates,   \
        energyRates, volumeRates, detonationTimes, status, parts, properties, nullptr,          \
        slot_of(gpu, n)                                                                         \
  }

void kernelIntegrationAleStep1(KESTROM_ALE_STEP1(float, float4)) {
  step1<float>(KESTROM_ALE_STEP1_ARRAYS, dt, dtPrevious, time, dimension, n, streams, __LINE__);
}
void kernelIntegrationAleStep1_d(KESTROM_ALE_STEP1(double, double4)) {
  step1<double>(KESTROM_ALE_STEP1_ARRAYS, dt, dtPrevious, time, dimension, n, streams, __LINE__);
}

#define KESTROM_ALE_STEP2(R, R4)                                                                 \
  KESTROM_ALE_STEP_HEAD(R, R4), const R4 *references, R *volumes, R *volumesStart, R *pressures, \
      R *soundSpeeds, R4 *rates, const R4 *externalForces, const R *densityRates,                \
      const R *energyRates, const R *volumeRates, const R *detonationTimes, uint32_t *status,    \
      const uint32_t *parts, const R *properties, R *timeSteps, int dimension, uint32_t n
#define KESTROM_ALE_STEP2_ARRAYS                                                                \
  {                                                                                             \
    positions, velocities, velocitiesStart, densities, densitiesStart, energies, energiesStart, \
        volumes, volumesStart, pressures, soundSpeeds, references, rates, externalForces,       \
        densityRates, energyRates, volumeRates, detonationTimes, status, parts, properties,     \
        timeSteps, slot_of(gpu, n)                                                              \
  }

void kernelIntegrationAleStep2(KESTROM_ALE_STEP2(float, float4), SPHParams params,
                               cudaStream_t* streams, int gpu) {
  step2<float, true>("kernel_sph_integration_ALE_step2", KESTROM_ALE_STEP2_ARRAYS, dt, dtPrevious,
                     time, dimension, n, params, streams, __LINE__);
}
void kernelIntegrationAleStep2_d(KESTROM_ALE_STEP2(double, double4), SPHParams_d params,
                                 cudaStream_t* streams, int gpu) {
  step2<double, true>("kernel_sph_integration_ALE_step2", KESTROM_ALE_STEP2_ARRAYS, dt, dtPrevious,
                      time, dimension, n, params, streams, __LINE__);
}

// The single-precision twin has no penalty and reads neither extra array.
void kernelIntegrationAleStep2SignedDistance(KESTROM_ALE_STEP2(float, float4), const float*, float*,
                                             SPHParams params, cudaStream_t* streams, int gpu) {
  step2<float, false>("kernel_sph_integration_ALE_step2_signed_distance", KESTROM_ALE_STEP2_ARRAYS,
                      dt, dtPrevious, time, dimension, n, params, streams, __LINE__);
}
void kernelIntegrationAleStep2SignedDistance_d(KESTROM_ALE_STEP2(double, double4),
                                               const double* distances, double* referenceDistances,
                                               SPHParams_d params, cudaStream_t* streams, int gpu) {
  const AleUpdate<double> a = KESTROM_ALE_STEP2_ARRAYS;
  step2<double, false>("kernel_sph_integration_ALE_step2_signed_distance",
                       with_distances(a, distances, referenceDistances), dt, dtPrevious, time,
                       dimension, n, params, streams, __LINE__);
}

}  // extern "C"
