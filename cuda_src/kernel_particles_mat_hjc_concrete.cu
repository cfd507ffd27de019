// The HJC concrete model of the SPH particles on the device: constant block,
// kernel, launcher and run function. The per-particle work is in
// src/materials/models/particle_device_hjc_concrete.h.
#include "device/device.h"
#include "gpu/gpu_api.h"
#include "gpu/kernel_particles_sph.h"
#include "gpu/launcher.h"
#include "gpu/particle_sph_solid_run.h"
#include "materials/models/particle_device_hjc_concrete.h"

namespace {
constexpr const char* kTag = "cuda_src/kernel_particles_mat_hjc_concrete";
constexpr uint32_t kBlock = 256;
}  // namespace

namespace particles {

__constant__ SphMatHJCConcreteParams constSphMatHJCConcrete;

// Thread t: particle t of the range.
__global__ void kernel_mat_hjc_concrete(const uint32_t* state, float* strain, float* stress,
                                        float* pressure, const float* delta, float* history,
                                        uint64_t ns, uint64_t c) {
  KESTROM_THREAD_INDEX(t, c) {
    if (state[t] == 0)
      sph_mat_hjc_concrete_point(constSphMatHJCConcrete, SphRow6{strain + t, ns},
                                 SphRow6{stress + t, ns}, pressure[t], delta[t],
                                 SphHistoryRow{history + t, ns});
  }
}

// Copies the block on the stream and runs the kernel over the range.
void kernelParticlesMatHJCConcrete(cudaStream_t stream, const ParticlesMatArray& a,
                                   const SphMatLaunch& launch,
                                   const SphMatHJCConcreteParams& params) {
  __gpuErrorCheck(launch::copy_record(constSphMatHJCConcrete, params, stream), kTag, __LINE__);
  const uint64_t ns = static_cast<uint64_t>(launch.numSph);
  const uint64_t c = static_cast<uint64_t>(launch.count);
  launch::run<kernel_mat_hjc_concrete>({"kernel_mat_hjc_concrete", kTag, __LINE__}, c, kBlock,
                                       stream, a.state, a.strain, a.stress, a.pressure,
                                       a.densityChange, a.history, ns, c);
}

}  // namespace particles

// Strain increment and half rotation before the model, the second half
// rotation after it.
void runParticlesMatHJCConcrete(cudaStream_t stream, const particles::ParticlesMatArray& a,
                                const particles::SphMatLaunch& launch) {
  runSphSolidModel(stream, a, launch, [&](uint64_t, uint64_t) {
    particles::kernelParticlesMatHJCConcrete(
        stream, a, launch, particles::sph_mat_hjc_concrete_params(a.params, launch.dt));
  });
}
