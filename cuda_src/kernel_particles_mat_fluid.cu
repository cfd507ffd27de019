// The fluid model of the SPH particles on the device: constant block,
// kernel, launcher and run function. The per-particle work is in
// src/materials/models/particle_device_fluid.h.
#include "device/device.h"
#include "gpu/gpu_api.h"
#include "gpu/kernel_particles_sph.h"
#include "gpu/launcher.h"
#include "materials/models/particle_device_fluid.h"

namespace {
constexpr const char* kTag = "cuda_src/kernel_particles_mat_fluid";
constexpr uint32_t kBlock = 256;
}  // namespace

namespace particles {

__constant__ SphMatFluidParams constSphMatFluid;

// Thread t: particle t of the range; `positions` starts at the range.
template <int Viscous>
__global__ void kernel_mat_fluid(const uint32_t* state, float* stress, float* strain,
                                 const float* delta, float* history, float* pressure,
                                 const float4* positions, uint64_t ns, uint64_t c) {
  KESTROM_THREAD_INDEX(t, c) {
    if (state[t] == 0)
      sph_mat_fluid_point<Viscous>(constSphMatFluid, delta[t], positions[t].w,
                                   SphRow6{strain + t, ns}, SphRow6{stress + t, ns}, pressure[t],
                                   SphHistoryRow{history + t, ns});
  }
}

// Copies the block on the stream and runs the kernel over the range, with
// the viscous deviator when `viscous`.
void kernelParticlesMatFluid(cudaStream_t stream, const ParticlesMatArray& a,
                             const SphMatLaunch& launch, const SphMatFluidParams& params,
                             bool viscous) {
  __gpuErrorCheck(launch::copy_record(constSphMatFluid, params, stream), kTag, __LINE__);
  const float4* positions = a.position + launch.first;
  const uint64_t ns = static_cast<uint64_t>(launch.numSph);
  const uint64_t c = static_cast<uint64_t>(launch.count);
  if (viscous) {
    launch::run<kernel_mat_fluid<1>>({"kernel_mat_fluid", kTag, __LINE__}, c, kBlock, stream,
                                     a.state, a.stress, a.strain, a.densityChange, a.history,
                                     a.pressure, positions, ns, c);
  } else {
    launch::run<kernel_mat_fluid<0>>({"kernel_mat_fluid", kTag, __LINE__}, c, kBlock, stream,
                                     a.state, a.stress, a.strain, a.densityChange, a.history,
                                     a.pressure, positions, ns, c);
  }
}

}  // namespace particles

// A viscous fluid gets its deviatoric strain increment before the model and
// its stress rotated after it; an inviscid one only changes its pressure.
void runParticlesMatFluid(cudaStream_t stream, const particles::ParticlesMatArray& a,
                          const particles::SphMatLaunch& launch) {
  const particles::SphMatFluidParams params = particles::sph_mat_fluid_params(a.params, launch.dt);
  const bool viscous = params.viscosity > 0.0f;
  const uint64_t first = static_cast<uint64_t>(launch.first);
  const uint64_t ns = static_cast<uint64_t>(launch.numSph);
  const uint64_t c = static_cast<uint64_t>(launch.count);
  if (viscous)
    kernelParticleSPHStrainJaumann(1, a.state, a.velgrad, a.strain, a.stress, first, launch.dt, ns,
                                   c, stream);
  particles::kernelParticlesMatFluid(stream, a, launch, params, viscous);
  if (viscous)
    kernelParticleSPHStrainJaumann(2, a.state, a.velgrad, a.strain, a.stress, first, launch.dt, ns,
                                   c, stream);
}
