// Uniform-grid hash of points and the cell-start table of the sorted hashes.
#include "device/device.h"
#include "gpu/grid_hash.h"
#include "gpu/kernel_grid.h"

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
void launchHash(dim3 blocks, cudaStream_t stream, uint32_t* hash, uint32_t* index,
                const float4* positions, const uint32_t* ids, float3 lower, float3 upper,
                float3 cellSize, uint3 cells, const HashCriterion& criterion, uint32_t n) {
  KESTROM_LAUNCH(blocks, kBlockSize, 0, stream, kernel_calculate_hash<Kind>)
  (hash, index, positions, ids, lower, upper, cellSize, cells, criterion, n);
}

}  // namespace grid

// An empty point set launches nothing (a grid of no blocks is not a launch).
void kernelGridCalculateHash(uint32_t* hash, uint32_t* index, const float4* positions,
                             const uint32_t* ids, float3 lower, float3 upper, float3 cellSize,
                             uint3 cells, HashCriterion criterion, uint32_t n,
                             cudaStream_t stream) {
  if (n > 0) {
    const dim3 blocks((n + grid::kBlockSize - 1) / grid::kBlockSize);
    switch (criterion.kind) {
      case 1:
        grid::launchHash<1>(blocks, stream, hash, index, positions, ids, lower, upper, cellSize,
                            cells, criterion, n);
        break;
      case 2:
        grid::launchHash<2>(blocks, stream, hash, index, positions, ids, lower, upper, cellSize,
                            cells, criterion, n);
        break;
      case 3:
        grid::launchHash<3>(blocks, stream, hash, index, positions, ids, lower, upper, cellSize,
                            cells, criterion, n);
        break;
      default:
        grid::launchHash<0>(blocks, stream, hash, index, positions, ids, lower, upper, cellSize,
                            cells, criterion, n);
        break;
    }
  }
  __checkMsg("kernel_calculate_hash", "cuda_src/kernel_grid", __LINE__);
}

void kernelGridFindCellStart(uint32_t* cellStart, uint32_t* cellEnd, const uint32_t* hash,
                             uint32_t n, cudaStream_t stream) {
  if (n > 0) {
    const dim3 blocks((n + grid::kBlockSize - 1) / grid::kBlockSize);
    KESTROM_LAUNCH_BARRIER(blocks, grid::kBlockSize, 0, stream, grid::kernel_find_cell_start)
    (cellStart, cellEnd, hash, n);
  }
  __checkMsg("kernel_find_cell_start", "cuda_src/kernel_grid", __LINE__);
}
