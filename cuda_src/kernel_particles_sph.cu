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

// Kind start indices, SPH sub-part records (set once per SPH set-up) and
// the launch block of the current velocity-gradient launch.
__constant__ ParticlesStartIndex dp_sindex;
__constant__ ParticlesSphPart dp_mat_prop_b[kMaxSubParts];
__constant__ SphMatLaunch dp_mat_params;

static_assert(sizeof(dp_sindex) == 32, "the start-index block is 32 bytes");
static_assert(sizeof(dp_mat_prop_b) == 1440, "the sub-part block is 1440 bytes");
static_assert(sizeof(dp_mat_params) == 56, "the launch block is 56 bytes");

__global__ void kernel_sph_velgrad(ParticlesMatArray a, uint64_t n) {
  KESTROM_THREAD_INDEX(t, n) sph_velgrad_body(t, dp_mat_params, dp_mat_prop_b, dp_sindex, a);
}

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

template <int Pass>
__global__ void kernel_sph_calc_surface(const uint32_t* state, const float4* positions,
                                        float4* first, float4* second, SphCellWalk walk,
                                        pdomain::SurfaceConstants c, uint64_t n) {
  KESTROM_THREAD_INDEX(k, n)
  sph_calc_surface_body<Pass>(k, state, positions, first, second, walk, c);
}

__global__ void kernel_sph_calc_surface_normalize(const uint32_t* state, const float4* positions,
                                                  float4* first, float4* second,
                                                  SphCellWalk walk, pdomain::SurfaceConstants c,
                                                  uint64_t n) {
  KESTROM_THREAD_INDEX(k, n)
  sph_calc_surface_body<2>(k, state, positions, first, second, walk, c);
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

// A count outside 0 to 30 copies at most the 30 records the block holds
// (the particle module refuses larger decks before it gets here).
void setSphConstMemory(const ParticlesSphPart* records, int32_t count,
                       const ParticlesStartIndex& start) {
  __gpuErrorCheck(cudaMemcpyToSymbol(dp_sindex, &start, sizeof(start)), kTag, __LINE__);
  const int32_t n = count < 0 ? 0 : (count > int32_t{kMaxSubParts} ? int32_t{kMaxSubParts} : count);
  if (n > 0 && records != nullptr)
    __gpuErrorCheck(cudaMemcpyToSymbol(dp_mat_prop_b, records, sizeof(ParticlesSphPart) * n),
                    kTag, __LINE__);
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
}

void kernelParticleSPHVelgrad(cudaStream_t stream, const particles::ParticlesMatArray& a,
                              const particles::SphMatLaunch& launch) {
  __gpuErrorCheck(launch::copy_record(dp_mat_params, launch, stream), kTag, __LINE__);
  const uint64_t n = launch.count > 0 ? static_cast<uint64_t>(launch.count) : 0u;
  launch::run<kernel_sph_velgrad>({"kernel_sph_velgrad", kTag, __LINE__}, n, kSphBlock, stream, a,
                                  n);
}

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

// The caller clears both result arrays first.
void kernelParticleSPHCalcSurface(const uint32_t* state, const float4* positions, float4* first,
                                  float4* second, const uint32_t* sortedIndex,
                                  const uint32_t* cellStart, const uint32_t* cellEnd,
                                  float supportFactor, float threshold, float scale,
                                  float3 gridOrigin, float3 cellSize, uint3 cells, uint64_t count,
                                  cudaStream_t stream) {
  const SphCellWalk walk{sortedIndex, cellStart, cellEnd, gridOrigin, cellSize, cells};
  const pdomain::SurfaceConstants c{supportFactor, threshold, scale};
  launch::run<kernel_sph_calc_surface<0>>({"kernel_sph_calc_surface<0>", kTag, __LINE__}, count,
                                          kSphSurfaceBlock, stream, state, positions, first,
                                          second, walk, c, count);
  launch::run<kernel_sph_calc_surface<1>>({"kernel_sph_calc_surface<1>", kTag, __LINE__}, count,
                                          kSphSurfaceBlock, stream, state, positions, first,
                                          second, walk, c, count);
  launch::run<kernel_sph_calc_surface_normalize>(
      {"kernel_sph_calc_surface_normalize", kTag, __LINE__}, count, kSphSurfaceBlock, stream,
      state, positions, first, second, walk, c, count);
}
