// Uniform-grid hash of points and the cell-start table of the sorted hashes.
#include "device/device.h"
#include "gpu/grid_hash.h"
#include "gpu/kernel_grid.h"
#include "gpu/launcher.h"

namespace {
constexpr const char* kTag = "cuda_src/kernel_grid";
}

namespace grid {

template <uint32_t Kind>
__global__ void kernel_calculate_hash(uint32_t* hash, uint32_t* index, const float4* positions,
                                      const uint32_t* ids, float3 lower, float3 upper,
                                      float3 cellSize, uint3 cells, HashCriterion criterion,
                                      uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) {
    calculate_hash_body<Kind>(i, hash, index, positions, ids, lower, upper, cellSize, cells,
                              criterion);
  }
}

// Each block stages its hashes behind one slot holding the hash just before
// the block, so every hash is read once from global memory.
__global__ void kernel_find_cell_start(uint32_t* cellStart, uint32_t* cellEnd, const uint32_t* hash,
                                       uint32_t n) {
  __shared__ uint32_t tile[kBlockSize + 1];
  const uint32_t i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i < n) {
    tile[threadIdx.x + 1] = hash[i];
    if (threadIdx.x == 0 && i > 0) tile[0] = hash[i - 1];
  }
  __syncthreads();
  if (i < n)
    find_cell_start_body(i, n, tile[threadIdx.x + 1], tile[threadIdx.x], cellStart, cellEnd);
}

template <uint32_t Kind>
void launchHash(const launch::Site& site, cudaStream_t stream, uint32_t* hash, uint32_t* index,
                const float4* positions, const uint32_t* ids, float3 lower, float3 upper,
                float3 cellSize, uint3 cells, const HashCriterion& criterion, uint32_t n) {
  launch::run<kernel_calculate_hash<Kind>>(site, n, kBlockSize, stream, hash, index, positions, ids,
                                           lower, upper, cellSize, cells, criterion, n);
}

}  // namespace grid

// An empty point set launches nothing (a grid of no blocks is not a launch).
void kernelGridCalculateHash(uint32_t* hash, uint32_t* index, const float4* positions,
                             const uint32_t* ids, float3 lower, float3 upper, float3 cellSize,
                             uint3 cells, HashCriterion criterion, uint32_t n,
                             cudaStream_t stream) {
  const launch::Site site{"kernel_calculate_hash", kTag, __LINE__};
  switch (criterion.kind) {
    case 1:
      grid::launchHash<1>(site, stream, hash, index, positions, ids, lower, upper, cellSize, cells,
                          criterion, n);
      break;
    case 2:
      grid::launchHash<2>(site, stream, hash, index, positions, ids, lower, upper, cellSize, cells,
                          criterion, n);
      break;
    case 3:
      grid::launchHash<3>(site, stream, hash, index, positions, ids, lower, upper, cellSize, cells,
                          criterion, n);
      break;
    default:
      grid::launchHash<0>(site, stream, hash, index, positions, ids, lower, upper, cellSize, cells,
                          criterion, n);
      break;
  }
}

void kernelGridFindCellStart(uint32_t* cellStart, uint32_t* cellEnd, const uint32_t* hash,
                             uint32_t n, cudaStream_t stream) {
  launch::run_barrier<grid::kernel_find_cell_start>({"kernel_find_cell_start", kTag, __LINE__}, n,
                                                    grid::kBlockSize, stream, cellStart, cellEnd,
                                                    hash, n);
}
