// The time-integration module: the Symplectic SPH density update with the
// equation of state, and the velocity, position and energy update with each
// particle's admissible time step. The per-thread work is in
// symplectic_integration_bodies.h.
#include <type_traits>

#include "device/device.h"
#include "module_frame.h"
#include "symplectic_integration_bodies.h"
#include "vesk.h"

namespace {

using namespace vesk;

constexpr const char* kModule = "src/kernel_sph_integration.cu";

// The step's parameter block, copied by the motion launcher.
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

}  // namespace

extern "C" {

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

}  // extern "C"
