// Kernels of the GPU gas module's coupling to the SPH particles and their
// launchers. The per-thread work is in inc/gpu/cfd_sph_bodies.h; the grid
// records come in through this file's constant blocks, copied on the launch
// stream before each launch.
#include "device/device.h"
#include "gpu/cfd_sph_bodies.h"
#include "gpu/gpu_api.h"
#include "gpu/kernel_cfd_sph.h"
#include "gpu/launcher.h"

namespace {
constexpr const char* kTag = "cuda_src/kernel_cfd_sph";
constexpr uint32_t kLinearBlock = 256;
constexpr uint32_t kSmoothBlock = 128;
constexpr uint32_t kEdge = 4;
}  // namespace

namespace cfd {

// This file's copies of the gas grid and the coupling grid.
namespace {
__constant__ CFDGridParams dp_params;
__constant__ CFDGridParams dp_sph_params;
}  // namespace

__global__ void kernel_cfd_sph_mark_blocked_cells_part1(const uint32_t* state,
                                                        const float4* position, int32_t* block,
                                                        uint64_t np) {
  KESTROM_THREAD_INDEX(i, np)
  sph_gpu::mark_blocked_part1_body(static_cast<uint32_t>(i), dp_params, state, position, block);
}

#if defined(__CUDACC__)
template <uint32_t Thick>
__global__ void kernel_cfd_sph_mark_blocked_cells_part2(int32_t* block) {
  const uint32_t i = blockIdx.x * blockDim.x + threadIdx.x;
  const uint32_t j = blockIdx.y * blockDim.y + threadIdx.y;
  const uint32_t k = blockIdx.z * blockDim.z + threadIdx.z;
  if (i >= dp_params.nx || j >= dp_params.ny || k >= dp_params.nz) return;
  sph_gpu::mark_blocked_part2_body<Thick>(dp_params, i, j, k, block);
}
#else
// Host device: one index loop over the cells, x fastest.
template <uint32_t Thick>
__global__ void kernel_cfd_sph_mark_blocked_cells_part2(int32_t* block) {
  KESTROM_THREAD_INDEX(c, static_cast<uint64_t>(dp_params.n)) {
    const uint64_t row = c / dp_params.nx;
    sph_gpu::mark_blocked_part2_body<Thick>(
        dp_params, static_cast<uint32_t>(c - row * dp_params.nx),
        static_cast<uint32_t>(row % dp_params.ny), static_cast<uint32_t>(row / dp_params.ny),
        block);
  }
}
#endif

__global__ void kernel_cfd_sph_coupling(const uint32_t* state, const float4* position,
                                        const float4* velocity, const float4* normal,
                                        float4* force, float* surfacePressure, uint32_t* indexKey,
                                        uint32_t* cellKey, float* energy, const float* pressure,
                                        const float*, const int32_t* block, float volume,
                                        float stepLength, uint64_t np) {
  KESTROM_THREAD_INDEX(i, np)
  sph_gpu::coupling_body(static_cast<uint32_t>(i), dp_params, state, position, velocity, normal,
                         force, surfacePressure, indexKey, cellKey, energy, pressure, block,
                         volume, stepLength);
}

__global__ void kernel_sum_key_value(const uint32_t* cellStart, const uint32_t* cellEnd,
                                     const uint32_t* sorted, const float* energy,
                                     float* energyBuffer, uint64_t n) {
  KESTROM_THREAD_INDEX(c, n)
  sph_gpu::sum_key_value_body(static_cast<uint32_t>(c), cellStart, cellEnd, sorted, energy,
                              energyBuffer);
}

template <uint32_t Pass>
__global__ void kernel_cfd_sph_smooth_force(const uint32_t* state, const float4* position,
                                            const float4* velocity, const float4* force,
                                            const float4* normal, float4* correction,
                                            float* weightSum, const uint32_t* sorted,
                                            const uint32_t* cellStart, const uint32_t* cellEnd,
                                            float support, float threshold, float dt,
                                            uint64_t np) {
  KESTROM_THREAD_INDEX(i, np)
  sph_gpu::smooth_force_body<Pass>(static_cast<uint32_t>(i), dp_sph_params, state, position,
                                   velocity, force, normal, correction, weightSum, sorted,
                                   cellStart, cellEnd, support, threshold, dt);
}

}  // namespace cfd

void kernelCFDSPHMarkBlockedCellsPart1(const uint32_t* state, const float4* position,
                                       int32_t* block, const CFDGridParams& grid, uint64_t np,
                                       cudaStream_t stream) {
  launch::copy_record(cfd::dp_params, grid, stream);
  launch::run<cfd::kernel_cfd_sph_mark_blocked_cells_part1>(
      {"kernel_cfd_sph_mark_blocked_cells", kTag, __LINE__}, np, kLinearBlock, stream, state,
      position, block, np);
}

namespace {

// Blocks of 4 x 4 x 4 threads over the gas grid (on the host device one
// index loop over the cells), checked under the interior-cells name.
template <auto Kernel>
void run_cells(const CFDGridParams& grid, cudaStream_t stream, int32_t* block) {
  const uint64_t n = uint64_t{grid.nx} * grid.ny * grid.nz;
  if (n > 0) {
#if defined(__CUDACC__)
    const dim3 blocks((grid.nx + kEdge - 1) / kEdge, (grid.ny + kEdge - 1) / kEdge,
                      (grid.nz + kEdge - 1) / kEdge);
    const dim3 threads(kEdge, kEdge, kEdge);
#else
    const dim3 blocks(static_cast<unsigned int>(launch::blocks_for(n, kLinearBlock)));
    const dim3 threads(kLinearBlock);
#endif
    KESTROM_LAUNCH(blocks, threads, 0, stream, (*Kernel))(block);
  }
  __checkMsg("kernel_cfd_sph_mark_interior_cells", kTag, __LINE__);
}

}  // namespace

void kernelCFDSPHMarkBlockedCellsPart2(int32_t* block, const CFDGridParams& grid,
                                       cudaStream_t stream) {
  launch::copy_record(cfd::dp_params, grid, stream);
  if (grid.thick == 1)
    run_cells<cfd::kernel_cfd_sph_mark_blocked_cells_part2<1u>>(grid, stream, block);
  else
    run_cells<cfd::kernel_cfd_sph_mark_blocked_cells_part2<0u>>(grid, stream, block);
}

void kernelCFDSPHCoupling(const uint32_t* state, const float4* position, const float4* velocity,
                          const float4* normal, float4* force, float* surfacePressure,
                          uint32_t* indexKey, uint32_t* cellKey, float* energy,
                          const float* pressure, const float* soundSpeed2, const int32_t* block,
                          float volume, float stepLength, const CFDGridParams& grid, uint64_t np,
                          cudaStream_t stream) {
  launch::copy_record(cfd::dp_params, grid, stream);
  launch::run<cfd::kernel_cfd_sph_coupling>({"kernel_cfd_sph_coupling", kTag, __LINE__}, np,
                                            kLinearBlock, stream, state, position, velocity,
                                            normal, force, surfacePressure, indexKey, cellKey,
                                            energy, pressure, soundSpeed2, block, volume,
                                            stepLength, np);
}

void kernelCFDSPHSumKeyValue(const uint32_t* cellStart, const uint32_t* cellEnd,
                             const uint32_t* sorted, const float* energy, float* energyBuffer,
                             uint64_t n, cudaStream_t stream) {
  launch::run<cfd::kernel_sum_key_value>({"kernel_sum_key_value", kTag, __LINE__}, n,
                                         kLinearBlock, stream, cellStart, cellEnd, sorted, energy,
                                         energyBuffer, n);
}

void kernelCFDSPHSmoothForce(const uint32_t* state, const float4* position,
                             const float4* velocity, const float4* force, const float4* normal,
                             float4* correction, float* weightSum, const uint32_t* sorted,
                             const uint32_t* cellStart, const uint32_t* cellEnd, float support,
                             float threshold, float dt, const CFDGridParams& couplingGrid,
                             uint64_t np, cudaStream_t stream) {
  launch::copy_record(cfd::dp_sph_params, couplingGrid, stream);
  launch::run<cfd::kernel_cfd_sph_smooth_force<0u>>(
      {"kernel_cfd_sph_smooth_force<0>", kTag, __LINE__}, np, kSmoothBlock, stream, state,
      position, velocity, force, normal, correction, weightSum, sorted, cellStart, cellEnd,
      support, threshold, dt, np);
  launch::run<cfd::kernel_cfd_sph_smooth_force<1u>>(
      {"kernel_cfd_sph_smooth_force<1>", kTag, __LINE__}, np, kSmoothBlock, stream, state,
      position, velocity, force, normal, correction, weightSum, sorted, cellStart, cellEnd,
      support, threshold, dt, np);
}
