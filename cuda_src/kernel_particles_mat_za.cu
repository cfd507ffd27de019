// The Zerilli-Armstrong model of the SPH particles on the device: its
// constant block, kernel, launcher and run function. The per-particle work
// is in materials/models/particle_device_za.h.
#include "gpu/gpu_api.h"
#include "gpu/kernel_particles_sph.h"
#include "gpu/launcher.h"
#include "gpu/particle_sph_solid_run.h"
#include "materials/models/particle_device_za.h"

namespace {
constexpr const char* kTag = "cuda_src/kernel_particles_mat_za";
constexpr uint32_t kBlock = 256;
}  // namespace

namespace particles {

__constant__ SphMatZAParams constSphMatZA;

__global__ void kernel_mat_za(uint32_t* state, const int32_t* curveInts, const double* curveValues,
                              const float* strain, float* stress, float* pressure,
                              const float* delta, float* history, uint64_t numSph, uint64_t count) {
  KESTROM_THREAD_INDEX(t, count)
  sph_mat_za_particle(
      constSphMatZA, TabulatedCurves{curveInts, curveValues},
      SphPointArrays{state, strain, stress, pressure, delta, history, nullptr, numSph}, t);
}

}  // namespace particles

// The block into constant memory on the stream, then one thread per
// particle of the range.
void kernelParticlesMatZA(const particles::SphMatZAParams& params, uint32_t* state,
                          const int32_t* curveInts, const double* curveValues, const float* strain,
                          float* stress, float* pressure, const float* delta, float* history,
                          uint64_t numSph, uint64_t count, cudaStream_t stream) {
  using namespace particles;
  __gpuErrorCheck(launch::copy_record(constSphMatZA, params, stream), kTag, __LINE__);
  launch::run<kernel_mat_za>({"kernel_mat_za", kTag, __LINE__}, count, kBlock, stream, state,
                             curveInts, curveValues, strain, stress, pressure, delta, history,
                             numSph, count);
}

void runParticlesMatZA(cudaStream_t stream, const particles::ParticlesMatArray& a,
                       const particles::SphMatLaunch& launch) {
  const particles::SphMatZAParams params = particles::sphMatZAParams(a.params, launch.dt);
  runSphSolidModel(stream, a, launch, [&](uint64_t numSph, uint64_t count) {
    kernelParticlesMatZA(params, a.state, a.curveInts, a.curveValues, a.strain, a.stress,
                         a.pressure, a.densityChange, a.history, numSph, count, stream);
  });
}
