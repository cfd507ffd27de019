// Uniform-grid spatial hash of points and the cell-start table of the
// sorted hashes (neighbour search of the particle surface calculation and of
// the CFD smoothing force).
//
// A neighbour search: zero the cell-start and cell-end arrays (cell count + 2
// entries), kernelGridCalculateHash into the current buffers of two unsigned
// double buffers (hash as key, index as payload), kernelRadixSortCubPairUint,
// then kernelGridFindCellStart on the sorted hashes. Points that are outside
// the box, of another group or fail the value test get the hash
// cells.x * cells.y * cells.z + 1 and form the last run.
#pragma once

#include <cstdint>

#include "cub_storage.h"
#include "device/runtime.h"

void kernelGridCalculateHash(uint32_t* hash, uint32_t* index, const float4* positions,
                             const uint32_t* ids, float3 lower, float3 upper, float3 cellSize,
                             uint3 cells, HashCriterion criterion, uint32_t n, cudaStream_t stream);
void kernelGridFindCellStart(uint32_t* cellStart, uint32_t* cellEnd, const uint32_t* hash,
                             uint32_t n, cudaStream_t stream);
