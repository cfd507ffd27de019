// The metal model of the SPH particles on the device: its constant block,
// kernel, launcher and run function. The per-particle work is in
// materials/models/particle_device_metal.h.
#include "gpu/gpu_api.h"
#include "gpu/kernel_particles_sph.h"
#include "gpu/launcher.h"
#include "gpu/particle_sph_solid_run.h"
#include "materials/models/particle_device_metal.h"

namespace {
constexpr const char* kTag = "cuda_src/kernel_particles_mat_metal";
constexpr uint32_t kBlock = 256;
}  // namespace

namespace particles {

__constant__ SphMatMetalParams constSphMatMetal;

// `density` is part of the argument list but not read.
__global__ void kernel_mat_metal(uint32_t* state, const int32_t* curveInts,
                                 const double* curveValues, const float* strain, float* stress,
                                 float* pressure, const float* delta, float* history,
                                 const float* /*density*/, const float4* positions, uint64_t numSph,
                                 uint64_t count) {
  KESTROM_THREAD_INDEX(t, count)
  sph_mat_metal_particle(
      constSphMatMetal, TabulatedCurves{curveInts, curveValues},
      SphPointArrays{state, strain, stress, pressure, delta, history, positions, numSph}, t);
}

}  // namespace particles

// The block into constant memory on the stream, then one thread per
// particle of the range (`positions` at the range's first particle).
void kernelParticlesMatMetal(const particles::SphMatMetalParams& params, uint32_t* state,
                             const int32_t* curveInts, const double* curveValues,
                             const float* strain, float* stress, float* pressure,
                             const float* delta, float* history, const float* density,
                             const float4* positions, uint64_t numSph, uint64_t count,
                             cudaStream_t stream) {
  using namespace particles;
  __gpuErrorCheck(launch::copy_record(constSphMatMetal, params, stream), kTag, __LINE__);
  launch::run<kernel_mat_metal>({"kernel_mat_metal", kTag, __LINE__}, count, kBlock, stream, state,
                                curveInts, curveValues, strain, stress, pressure, delta, history,
                                density, positions, numSph, count);
}

void runParticlesMatMetal(cudaStream_t stream, const particles::ParticlesMatArray& a,
                          const particles::SphMatLaunch& launch) {
  const particles::SphMatMetalParams params = particles::sphMatMetalParams(a.params, launch.dt);
  runSphSolidModel(stream, a, launch, [&](uint64_t numSph, uint64_t count) {
    kernelParticlesMatMetal(params, a.state, a.curveInts, a.curveValues, a.strain, a.stress,
                            a.pressure, a.densityChange, a.history, a.density,
                            a.position != nullptr ? a.position + launch.first : nullptr, numSph,
                            count, stream);
  });
}
