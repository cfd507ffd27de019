// The per-block sums of the element body's energy halves of a material
// group, in the CPU stage's order (see group_energy_block).
#pragma once

#include <cstdint>

#include "device/runtime.h"

// Blocks of kEnergyBlock elements of a group of numElements elements.
uint64_t energyBlockCount(uint64_t numElements);

// sums[b] = the energy halves `adds` (1 per point, ngp per element) of block
// b added in element and point order; one thread a block, on `stream`.
void kernelEnergyBlockSums(const double* adds, double* sums, uint64_t numElements, int32_t ngp,
                           cudaStream_t stream);
