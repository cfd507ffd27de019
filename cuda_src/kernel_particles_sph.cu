// SPH kernels of the particle domain with their launchers. The per-thread
// work is in inc/gpu/particle_sph_bodies.h.
#include "gpu/kernel_particles_sph.h"

#include "device/device.h"
#include "gpu/gpu_api.h"
#include "gpu/launcher.h"
#include "gpu/particle_sph_bodies.h"

namespace {
constexpr const char* kTag = "cuda_src/kernel_particles_sph";
}

namespace particles {

template <int Variant>
__global__ void kernel_sph_jaumann_dstrain(const uint32_t* state, const float* velgrad,
                                           float* strain, float* stress, uint64_t first,
                                           float dt, uint64_t numSph, uint64_t n) {
  KESTROM_THREAD_INDEX(t, n)
  sph_jaumann_dstrain_body<Variant>(t, state, velgrad, strain, stress, first, dt, numSph);
}

__global__ void kernel_sph_smooth_coord(const uint32_t* state, float4* coordinates,
                                        float4* shifting, uint64_t n) {
  KESTROM_THREAD_INDEX(t, n) sph_smooth_coord_body(t, state, coordinates, shifting);
}

template <int Variant>
void launch_jaumann(const uint32_t* state, const float* velgrad, float* strain, float* stress,
                    uint64_t first, float dt, uint64_t numSph, uint64_t count,
                    cudaStream_t stream) {
  launch::run<kernel_sph_jaumann_dstrain<Variant>>({"kernel_sph_jaumann_dstrain", kTag, __LINE__},
                                                   count, kSphBlock, stream, state, velgrad,
                                                   strain, stress, first, dt, numSph, count);
}

}  // namespace particles

using namespace particles;

void setSphConstMemory(const ParticlesSphPart*, int32_t, const ParticlesStartIndex&) {}

void kernelParticleSPHVelgrad(cudaStream_t, const particles::ParticlesMatArray&,
                              const particles::SphMatLaunch&) {}

void kernelParticleSPHStrainJaumann(int variant, const uint32_t* state, const float* velgrad,
                                    float* strain, float* stress, uint64_t first, float dt,
                                    uint64_t numSph, uint64_t count, cudaStream_t stream) {
  switch (variant) {
    case 1:
      launch_jaumann<1>(state, velgrad, strain, stress, first, dt, numSph, count, stream);
      break;
    case 2:
      launch_jaumann<2>(state, velgrad, strain, stress, first, dt, numSph, count, stream);
      break;
    case 3:
      launch_jaumann<3>(state, velgrad, strain, stress, first, dt, numSph, count, stream);
      break;
    default:  // 0 does nothing; other values are not variants
      break;
  }
}

void kernelParticleSPHSmoothCoord(const uint32_t* state, float4* coordinates, float4* shifting,
                                  uint64_t count, cudaStream_t stream) {
  launch::run<kernel_sph_smooth_coord>({"kernel_sph_smooth_coord", kTag, __LINE__}, count,
                                       kSphBlock, stream, state, coordinates, shifting, count);
}

void kernelParticleSPHCalcSurface(const uint32_t*, const float4*, float4*, float4*,
                                  const uint32_t*, const uint32_t*, const uint32_t*, float, float,
                                  float, float3, float3, uint3, uint64_t, cudaStream_t) {}
