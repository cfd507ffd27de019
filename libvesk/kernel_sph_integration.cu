// The time-integration module: the Symplectic SPH density update with the
// equation of state, and the velocity, position and energy update with each
// particle's admissible time step; the Classic SPH predictor and corrector
// (formulations 1 and 4). The per-thread work is in
// symplectic_integration_bodies.h and classic_integration_bodies.h.
#include <type_traits>

#include "classic_integration_bodies.h"
#include "device/device.h"
#include "module_frame.h"
#include "symplectic_integration_bodies.h"
#include "vesk.h"

namespace {

using namespace vesk;

constexpr const char* kModule = "src/kernel_sph_integration.cu";

// The step's parameter block, copied by the motion launcher.
KESTROM_MODULE_PARAMS()

template <class Real>
__global__ void kernel_sph_integration_density(DensityUpdate<Real> a, Real dt, Real dt_previous,
                                               Real time, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) integration_density_body(i, a, dt, dt_previous, time);
}

template <class Real, int Dim>
__global__ void kernel_sph_integration_acc(MotionUpdate<Real> a, Real dt, Real dt_previous,
                                           uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  integration_acc_body<Real, Dim>(i, a, module_params<Real>(), dt, dt_previous);
}

template <class Real>
void integration_density(const DensityUpdate<Real>& a, Real dt, Real dt_previous, Real time,
                         int dimension, uint32_t n, cudaStream_t* streams, int line) {
  if (dimension != 2 && dimension != 3) return;
  const cudaStream_t stream = begin({"kernel_sph_integration_density", kModule, line}, streams);
  launch_kernel<kernel_sph_integration_density<Real>>(n, stream, a, dt, dt_previous, time, n);
}

template <class Real>
void integration_acc(const MotionUpdate<Real>& a, Real dt, Real dt_previous, int dimension,
                     uint32_t n, const SPHParamsBlock<Real>& params, cudaStream_t* streams,
                     int line) {
  if (dimension != 2 && dimension != 3) return;
  const cudaStream_t stream = begin({"kernel_sph_integration_acc", kModule, line}, streams);
  copy_params(module_block<Real>(), params, streams);
  if (dimension == 2) {
    launch_kernel<kernel_sph_integration_acc<Real, 2>>(n, stream, a, dt, dt_previous, n);
  } else {
    launch_kernel<kernel_sph_integration_acc<Real, 3>>(n, stream, a, dt, dt_previous, n);
  }
}

template <class Real>
__global__ void kernel_sph_predict_velocity(const uint32_t* index, const uint32_t* status,
                                            const Real4<Real>* velocities,
                                            const Real4<Real>* rates, Real4<Real>* sorted,
                                            Real4<Real>* start, Real dt_previous, int dimension,
                                            uint32_t n) {
  KESTROM_THREAD_INDEX(k, n)
  predict_velocity_body(k, index, status, velocities, rates, sorted, start,
                        module_params<Real>(), dt_previous, dimension);
}

template <class Real>
void predict_velocity(const uint32_t* index, const uint32_t* status,
                      const Real4<Real>* velocities, const Real4<Real>* rates,
                      Real4<Real>* sorted, Real4<Real>* start, Real dt_previous, int dimension,
                      uint32_t n, const SPHParamsBlock<Real>& params, cudaStream_t* streams,
                      int line) {
  const cudaStream_t stream = begin({"kernel_sph_predict_velocity", kModule, line}, streams);
  copy_params(module_block<Real>(), params, streams);
  launch_kernel<kernel_sph_predict_velocity<Real>>(n, stream, index, status, velocities, rates,
                                                   sorted, start, dt_previous, dimension, n);
}

template <class Real, int Dim>
__global__ void kernel_sph_integration_step1(ClassicUpdate<Real> a, Real dt, Real dt_previous,
                                             Real time, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) integration_step1_body<Real, Dim>(i, a, dt, dt_previous, time);
}

template <class Real, int Dim, bool Walls>
__global__ void kernel_sph_integration_step2(ClassicUpdate<Real> a, Real dt, Real dt_previous,
                                             Real time, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  integration_step2_body<Real, Dim, Walls>(i, a, module_params<Real>(), dt, dt_previous, time);
}

// Dimension 2 and 3 only; step 1 reads no parameter block.
template <class Real>
void integration_step1(const ClassicUpdate<Real>& a, Real dt, Real dt_previous, Real time,
                       int dimension, uint32_t n, cudaStream_t* streams, int line) {
  if (dimension != 2 && dimension != 3) return;
  const cudaStream_t stream = begin({"kernel_sph_integration_step1", kModule, line}, streams);
  if (dimension == 2) {
    launch_kernel<kernel_sph_integration_step1<Real, 2>>(n, stream, a, dt, dt_previous, time, n);
  } else {
    launch_kernel<kernel_sph_integration_step1<Real, 3>>(n, stream, a, dt, dt_previous, time, n);
  }
}

template <class Real, bool Walls>
void integration_step2(const char* kernel, const ClassicUpdate<Real>& a, Real dt,
                       Real dt_previous, Real time, int dimension, uint32_t n,
                       const SPHParamsBlock<Real>& params, cudaStream_t* streams, int line) {
  if (dimension != 2 && dimension != 3) return;
  const cudaStream_t stream = begin({kernel, kModule, line}, streams);
  copy_params(module_block<Real>(), params, streams);
  if (dimension == 2) {
    launch_kernel<kernel_sph_integration_step2<Real, 2, Walls>>(n, stream, a, dt, dt_previous,
                                                                time, n);
  } else {
    launch_kernel<kernel_sph_integration_step2<Real, 3, Walls>>(n, stream, a, dt, dt_previous,
                                                                time, n);
  }
}

template <class Real>
ClassicUpdate<Real> step1_arrays(Real4<Real>* positions, Real4<Real>* velocities,
                                 Real4<Real>* velocitiesStart, Real* densities,
                                 Real* densitiesStart, Real* energies, Real* energiesStart,
                                 Real* pressures, Real* soundSpeeds, Real4<Real>* rates,
                                 const Real* densityRates, const Real* energyRates,
                                 const Real* detonationTimes, uint32_t* status,
                                 const uint32_t* parts, const Real* properties, uint32_t n,
                                 int offset) {
  return {positions,   velocities, velocitiesStart, densities,       densitiesStart,
          energies,    energiesStart, pressures,    soundSpeeds,     rates,
          nullptr,     densityRates,  energyRates,  detonationTimes, status,
          parts,       properties,    nullptr,      uint64_t{static_cast<uint32_t>(offset)} * n};
}

}  // namespace

extern "C" {

void kernelIntegrationStep1(float4* positions, float4* velocities, float4* velocitiesStart,
                            float* densities, float* densitiesStart, float* energies, float dt,
                            float dtPrevious, float time, float* energiesStart, float* pressures,
                            float* soundSpeeds, float4* rates, const float* densityRates,
                            const float* energyRates, const float* detonationTimes,
                            uint32_t* status, const uint32_t* parts, const float* properties,
                            int dimension, uint32_t n, cudaStream_t* streams, int offset) {
  integration_step1<float>(
      step1_arrays<float>(positions, velocities, velocitiesStart, densities, densitiesStart,
                          energies, energiesStart, pressures, soundSpeeds, rates, densityRates,
                          energyRates, detonationTimes, status, parts, properties, n, offset),
      dt, dtPrevious, time, dimension, n, streams, __LINE__);
}
void kernelIntegrationStep1_d(double4* positions, double4* velocities, double4* velocitiesStart,
                              double* densities, double* densitiesStart, double* energies,
                              double dt, double dtPrevious, double time, double* energiesStart,
                              double* pressures, double* soundSpeeds, double4* rates,
                              const double* densityRates, const double* energyRates,
                              const double* detonationTimes, uint32_t* status,
                              const uint32_t* parts, const double* properties, int dimension,
                              uint32_t n, cudaStream_t* streams, int offset) {
  integration_step1<double>(
      step1_arrays<double>(positions, velocities, velocitiesStart, densities, densitiesStart,
                           energies, energiesStart, pressures, soundSpeeds, rates, densityRates,
                           energyRates, detonationTimes, status, parts, properties, n, offset),
      dt, dtPrevious, time, dimension, n, streams, __LINE__);
}

#define KESTROM_STEP2_ARRAYS                                                                   \
  {positions,   velocities, velocitiesStart, densities,       densitiesStart,                 \
   energies,    energiesStart, pressures,    soundSpeeds,     rates,                          \
   externalForces, densityRates, energyRates, detonationTimes, status,                        \
   parts,       properties,    timeSteps,    uint64_t{static_cast<uint32_t>(offset)} * n}

void kernelIntegrationStep2(float4* positions, float4* velocities, float4* velocitiesStart,
                            float* densities, float* densitiesStart, float* energies, float dt,
                            float dtPrevious, float time, float* energiesStart, float* pressures,
                            const float4*, float* soundSpeeds, float4* rates,
                            const float4* externalForces, const float* densityRates,
                            const float* energyRates, const float* detonationTimes,
                            uint32_t* status, const uint32_t* parts, const float* properties,
                            float* timeSteps, int dimension, uint32_t n, SPHParams params,
                            cudaStream_t* streams, int offset) {
  integration_step2<float, true>("kernel_sph_integration_step2", KESTROM_STEP2_ARRAYS, dt,
                                 dtPrevious, time, dimension, n, params, streams, __LINE__);
}
void kernelIntegrationStep2_d(double4* positions, double4* velocities, double4* velocitiesStart,
                              double* densities, double* densitiesStart, double* energies,
                              double dt, double dtPrevious, double time, double* energiesStart,
                              double* pressures, const double4*, double* soundSpeeds,
                              double4* rates, const double4* externalForces,
                              const double* densityRates, const double* energyRates,
                              const double* detonationTimes, uint32_t* status,
                              const uint32_t* parts, const double* properties, double* timeSteps,
                              int dimension, uint32_t n, SPHParams_d params,
                              cudaStream_t* streams, int offset) {
  integration_step2<double, true>("kernel_sph_integration_step2", KESTROM_STEP2_ARRAYS, dt,
                                  dtPrevious, time, dimension, n, params, streams, __LINE__);
}

void kernelIntegrationStep2SignedDistance(
    float4* positions, float4* velocities, float4* velocitiesStart, float* densities,
    float* densitiesStart, float* energies, float dt, float dtPrevious, float time,
    float* energiesStart, float* pressures, const float4*, float* soundSpeeds, float4* rates,
    const float4* externalForces, const float* densityRates, const float* energyRates,
    const float* detonationTimes, uint32_t* status, const uint32_t* parts,
    const float* properties, float* timeSteps, int dimension, uint32_t n, const float*,
    const float*, SPHParams params, cudaStream_t* streams, int offset) {
  integration_step2<float, false>("kernel_sph_integration_step2_signed_distance",
                                  KESTROM_STEP2_ARRAYS, dt, dtPrevious, time, dimension, n, params,
                                  streams, __LINE__);
}
void kernelIntegrationStep2SignedDistance_d(
    double4* positions, double4* velocities, double4* velocitiesStart, double* densities,
    double* densitiesStart, double* energies, double dt, double dtPrevious, double time,
    double* energiesStart, double* pressures, const double4*, double* soundSpeeds,
    double4* rates, const double4* externalForces, const double* densityRates,
    const double* energyRates, const double* detonationTimes, uint32_t* status,
    const uint32_t* parts, const double* properties, double* timeSteps, int dimension,
    uint32_t n, const double*, const double*, SPHParams_d params, cudaStream_t* streams,
    int offset) {
  integration_step2<double, false>("kernel_sph_integration_step2_signed_distance",
                                   KESTROM_STEP2_ARRAYS, dt, dtPrevious, time, dimension, n,
                                   params, streams, __LINE__);
}

#undef KESTROM_STEP2_ARRAYS

void kernelIntegrationDensity(const float4* positions, float* densities, float* energies,
                              float* pressures, float* soundSpeeds, const float* densityRates,
                              const float* detonationTimes, float dt, float dtPrevious, float time,
                              const uint32_t* status, const uint32_t* parts,
                              const float* properties, int dimension, uint32_t n,
                              cudaStream_t* streams, int) {
  integration_density<float>({positions, densities, energies, pressures, soundSpeeds, densityRates,
                              detonationTimes, status, parts, properties},
                             dt, dtPrevious, time, dimension, n, streams, __LINE__);
}
void kernelIntegrationDensity_d(const double4* positions, double* densities, double* energies,
                                double* pressures, double* soundSpeeds, const double* densityRates,
                                const double* detonationTimes, double dt, double dtPrevious,
                                double time, const uint32_t* status, const uint32_t* parts,
                                const double* properties, int dimension, uint32_t n,
                                cudaStream_t* streams, int) {
  integration_density<double>({positions, densities, energies, pressures, soundSpeeds, densityRates,
                               detonationTimes, status, parts, properties},
                              dt, dtPrevious, time, dimension, n, streams, __LINE__);
}

void kernelIntegrationAcc(float4* positions, float4* velocities, float* densities, float* energies,
                          const float*, const float4* xsph, float dt, float dtPrevious, float,
                          float* soundSpeeds, float4* rates, const float4* externalForces,
                          const float* densityRates, const float* energyRates, const float*,
                          uint32_t* status, const uint32_t* parts, const float* properties,
                          float* timeSteps, int dimension, uint32_t n, SPHParams params,
                          cudaStream_t* streams, int) {
  integration_acc<float>(
      {positions, velocities, densities, energies, xsph, soundSpeeds, rates, externalForces,
       densityRates, energyRates, status, parts, properties, timeSteps},
      dt, dtPrevious, dimension, n, params, streams, __LINE__);
}
void kernelIntegrationAcc_d(double4* positions, double4* velocities, double* densities,
                            double* energies, const double*, const double4* xsph, double dt,
                            double dtPrevious, double, double* soundSpeeds, double4* rates,
                            const double4* externalForces, const double* densityRates,
                            const double* energyRates, const double*, uint32_t* status,
                            const uint32_t* parts, const double* properties, double* timeSteps,
                            int dimension, uint32_t n, SPHParams_d params, cudaStream_t* streams,
                            int) {
  integration_acc<double>(
      {positions, velocities, densities, energies, xsph, soundSpeeds, rates, externalForces,
       densityRates, energyRates, status, parts, properties, timeSteps},
      dt, dtPrevious, dimension, n, params, streams, __LINE__);
}

void kernelSPHPredictVelocity(const uint32_t* index, const uint32_t* status,
                              const float4* velocities, const float4* rates, float4* sorted,
                              float4* start, float dtPrevious, int dimension, uint32_t n,
                              SPHParams params, cudaStream_t* streams) {
  predict_velocity<float>(index, status, velocities, rates, sorted, start, dtPrevious, dimension,
                          n, params, streams, __LINE__);
}
void kernelSPHPredictVelocity_d(const uint32_t* index, const uint32_t* status,
                                const double4* velocities, const double4* rates, double4* sorted,
                                double4* start, double dtPrevious, int dimension, uint32_t n,
                                SPHParams_d params, cudaStream_t* streams) {
  predict_velocity<double>(index, status, velocities, rates, sorted, start, dtPrevious, dimension,
                           n, params, streams, __LINE__);
}

}  // extern "C"
