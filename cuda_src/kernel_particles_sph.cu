// SPH kernels of the particle domain with their launchers.
#include "gpu/kernel_particles_sph.h"

void setSphConstMemory(const ParticlesSphPart*, int32_t, const ParticlesStartIndex&) {}

void kernelParticleSPHVelgrad(cudaStream_t, const particles::ParticlesMatArray&,
                              const particles::SphMatLaunch&) {}

void kernelParticleSPHStrainJaumann(int, const uint32_t*, const float*, float*, float*, uint64_t,
                                    float, uint64_t, uint64_t, cudaStream_t) {}

void kernelParticleSPHSmoothCoord(const uint32_t*, float4*, float4*, uint64_t, cudaStream_t) {}

void kernelParticleSPHCalcSurface(const uint32_t*, const float4*, float4*, float4*,
                                  const uint32_t*, const uint32_t*, const uint32_t*, float, float,
                                  float, float3, float3, uint3, uint64_t, cudaStream_t) {}
