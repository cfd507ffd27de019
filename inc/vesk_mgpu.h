// Launchers of libvesk for a multi-GPU driver: the cross-GPU sums of the
// Nerivald-ALE fluid module (formulation 6). The solver runs every SPH
// model on one GPU and calls none of them. Included by vesk.h; the
// conventions of vesk.h hold.
#pragma once

#include <cstdint>

#include "device/runtime.h"

extern "C" {

// The sums of each local particle of status 0 (sorted place i < n) over the
// neighbours of status 0 another GPU holds (its sorted arrays and cell
// lists over the same grid, already on this device), or, for the boundary
// twins, over their mirror images; added at index[i]. They read the block
// the module's renormalisation launcher copied, check pending errors and
// launch on `stream` without waiting. In the momentum sums both sets'
// reference velocities are in sorted order. Unused arguments are unnamed.
#define KESTROM_ALE_MGPU_DECLARATIONS(NAME, R, R3, R4)                                            \
  void kernelSPHRenormalizedAle##NAME(                                                            \
      const uint32_t* status, const R4* sortedPositions, const R4*, const R*,                     \
      const uint32_t* sortedParts, const uint32_t* remoteStatus, const R4* remotePositions,       \
      const R4* remoteVelocities, const R* remoteDensities, const uint32_t* remoteParts,          \
      R3* renormDiagonal, R3* renormOffDiagonal, R* neighbourCounts, const uint32_t* index,       \
      const uint32_t* remoteCellStart, const uint32_t* remoteCellEnd, int dimension, uint32_t n,  \
      cudaStream_t stream);                                                                       \
  void kernelSPHNaXsphAle##NAME(                                                                  \
      const uint32_t* status, const R4* sortedPositions, const R4* sortedVelocities,              \
      const R* sortedDensities, const R3*, const R3*, const uint32_t* remoteStatus,               \
      const R4* remotePositions, const R4* remoteVelocities, const R* remoteDensities, const R3*, \
      const R3*, const R*, const uint32_t* index, const uint32_t* remoteCellStart,                \
      const uint32_t* remoteCellEnd, R4* shiftingSums, R4* xsphSums, R4* normalSums,              \
      int dimension, uint32_t n, cudaStream_t stream);                                            \
  void kernelSPHMomentumRenormalizedAle##NAME(                                                    \
      const uint32_t* status, const R4* sortedPositions, const R4* sortedVelocities,              \
      const R4* references, const R* sortedVolumes, const R* sortedDensities,                     \
      const R* sortedPressures, const R* sortedEnergies, const R* sortedSoundSpeeds, const R3*,   \
      const R3*, const uint32_t* sortedParts, const uint32_t* remoteStatus,                       \
      const R4* remotePositions, const R4* remoteVelocities, const R4* remoteReferences,          \
      const R* remoteVolumes, const R* remoteDensities, const R* remotePressures,                 \
      const R* remoteEnergies, const R* remoteSoundSpeeds, const R3*, const R3*,                  \
      const uint32_t* remoteParts, const R* partProperties, R4* rates, R* densityRates,           \
      R* energyRates, R* dissipated, R* volumeRates, const uint32_t* index,                       \
      const uint32_t* remoteCellStart, const uint32_t* remoteCellEnd, R dt, int dimension,        \
      uint32_t n, cudaStream_t stream);

KESTROM_ALE_MGPU_DECLARATIONS(MGPU, float, float3, float4)
KESTROM_ALE_MGPU_DECLARATIONS(MGPU_d, double, double3, double4)
KESTROM_ALE_MGPU_DECLARATIONS(BoundaryConditionMGPU, float, float3, float4)
KESTROM_ALE_MGPU_DECLARATIONS(BoundaryConditionMGPU_d, double, double3, double4)
#undef KESTROM_ALE_MGPU_DECLARATIONS

}  // extern "C"
