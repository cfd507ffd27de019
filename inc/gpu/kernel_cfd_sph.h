// Launchers of the GPU gas module's coupling to the particle module's SPH
// particles (cuda_src/kernel_cfd_sph.cu): blocked cells, probe forces and
// energies, the per-cell energy sum and the force smoothing.
#pragma once

#include <cstdint>

#include "device/runtime.h"
#include "gpu/kernel_cfd.h"

// The launchers hand arrays to one another: the two marking launchers write block, the coupling
// reads it and writes a force, an energy and a pair of keys, and the sum and the smoothing take
// the energy and the force as read-only input together with sorted cell runs.
void kernelCFDSPHMarkBlockedCellsPart1(const uint32_t* state, const float4* position,
                                       int32_t* block, const CFDGridParams& grid, uint64_t np,
                                       cudaStream_t stream);
// Takes no particle data, so what it knows of the particles is what part 1 left in block, which it
// updates in place.
void kernelCFDSPHMarkBlockedCellsPart2(int32_t* block, const CFDGridParams& grid,
                                       cudaStream_t stream);
// Pressure, soundSpeed2 and block are read-only here, so the gas gets its share through energy and
// not from this launch.
void kernelCFDSPHCoupling(const uint32_t* state, const float4* position, const float4* velocity,
                          const float4* normal, float4* force, float* surfacePressure,
                          uint32_t* indexKey, uint32_t* cellKey, float* energy,
                          const float* pressure, const float* soundSpeed2, const int32_t* block,
                          float volume, float stepLength, const CFDGridParams& grid, uint64_t np,
                          cudaStream_t stream);
// Energy stays unchanged; the sums go to the separate energyBuffer.
void kernelCFDSPHSumKeyValue(const uint32_t* cellStart, const uint32_t* cellEnd,
                             const uint32_t* sorted, const float* energy, float* energyBuffer,
                             uint64_t n, cudaStream_t stream);
// Force is read-only and the result goes to correction, so no thread sees a neighbour's already
// smoothed force. The cell runs must belong to couplingGrid, which has its own constant block
// beside the gas grid's.
void kernelCFDSPHSmoothForce(const uint32_t* state, const float4* position,
                             const float4* velocity, const float4* force, const float4* normal,
                             float4* correction, float* weightSum, const uint32_t* sorted,
                             const uint32_t* cellStart, const uint32_t* cellEnd, float support,
                             float threshold, float dt, const CFDGridParams& couplingGrid,
                             uint64_t np, cudaStream_t stream);
