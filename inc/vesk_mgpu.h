// Launchers of libvesk for a multi-GPU driver: the particle exchange of the
// fluid module and the cross-GPU sums of the Nerivald-ALE fluid module
// (formulation 6). The solver runs every SPH model on one GPU and calls
// none of them. Included by vesk.h; the conventions of vesk.h hold.
#pragma once

#include <cstdint>

#include "device/runtime.h"

extern "C" {

// Particle exchange (fluid module) --------------------------------------------
//
// The particles are divided among G GPUs in contiguous blocks of particle
// indices (blockFirst, blockCount). Stream-only launchers: without a stream
// array they launch nothing; with one they check pending errors and launch
// on its first stream without waiting. The keys, cell counts and history
// count are those of the block the module's hash launcher copied.
//
// SplitPosBalancing: the coordinates of each particle of state 0 (and of
// GPU `gpu`, unless `all`), zeros for the others.
// CalculateHashMGPU: per sorted place, key[index] = g (max_cells + 1) + c,
// g the owner, c the cell key when some particle of the 27 cells around
// belongs to another GPU (cell adjacency, no distance), else max_cells.
// ExtractHashMGPU: for sorted places first <= i < end, r = i - first <
// count: GPU gpu's cell key (max_cells for others) and r.
// History transfers: packed[i H + k] = record[k count + map[i]] and back
// record[k particles + map[i + offset]] = packed[i H + k], k < values, H
// the history values per particle.
// Eforce transfers: packed[i] = records[map[i]], records[map[i + offset]] =
// packed[i].
// SwapParticles: local[map[i + offset]] = received[i] of the common arrays,
// the two four-component records after `single` for 1000 and 1006, the
// fourth real of each group of four for 6 and 1006.
// Reorders: out[i] = in[index[i]] (i <= last where there is a last); the
// fourth real of the increments for formulations 6 and 1006 only.
// Gathers (unchecked, on `stream`, never waiting): section k (entries
// k n .. k n + n - 1) of each array plus every other section in ascending
// order; Increments5 also sums the history records (H values an entry).
#define KESTROM_EXCHANGE_DECLARATIONS(SUFFIX, R, R3, R4)                                           \
  void kernelSPHSplitPosBalancing##SUFFIX(const uint32_t* state, const uint32_t* owner,            \
                                          const R4* positions, R* x, R* y, R* z, int gpu, int all, \
                                          uint32_t n, cudaStream_t* streams);                      \
  void kernelSPHCalculateHashMGPU##SUFFIX(                                                         \
      const uint32_t* sortedKeys, const uint32_t* index, uint32_t* mgpuKeys,                       \
      const uint32_t* cellStart, const uint32_t* cellEnd, const uint32_t* blockFirst,              \
      const uint32_t* blockCount, int gpus, uint32_t n, cudaStream_t* streams);                    \
  void kernelSPHExtractHashMGPU##SUFFIX(const uint32_t* sortedMgpuKeys, uint32_t* keys,            \
                                        uint32_t* index, int gpu, uint32_t first, uint32_t count,  \
                                        uint32_t end, cudaStream_t* streams);                      \
  void kernelSPHPrepareHistoryTransfer##SUFFIX(R* packed, const uint32_t* map, const R* record,    \
                                               uint32_t values, uint32_t count,                    \
                                               cudaStream_t* streams);                             \
  void kernelSPHSwapHistory##SUFFIX(const R* packed, const uint32_t* map, R* record,               \
                                    uint32_t values, uint32_t offset, uint32_t count,              \
                                    uint32_t particles, cudaStream_t* streams);                    \
  void kernelSPHPrepareEforceTransfer##SUFFIX(R4* packed, const uint32_t* map, const R4* records,  \
                                              uint32_t count, cudaStream_t* streams);              \
  void kernelSPHSwapEforce##SUFFIX(const R4* packed, const uint32_t* map, R4* records,             \
                                   uint32_t offset, uint32_t count, cudaStream_t* streams);        \
  void kernelSPHSwapParticles##SUFFIX(                                                             \
      const uint32_t* inFlagA, const uint32_t* inFlagB, const R4* inPositions,                     \
      const R4* inVelocities, const R* inSingle, const R4* inPairA, const R4* inPairB,             \
      const R* inFirst0, const R* inFirst1, const R* inFirst2, const R* inFirst3,                  \
      const uint32_t* inTag, const R4* inBetween, const R* inSecond0, const R* inSecond1,          \
      const R* inSecond2, const R* inSecond3, const uint32_t* map, uint32_t* flagA,                \
      uint32_t* flagB, R4* positions, R4* velocities, R* single, R4* pairA, R4* pairB, R* first0,  \
      R* first1, R* first2, R* first3, uint32_t* tag, R4* between, R* second0, R* second1,         \
      R* second2, R* second3, uint32_t offset, uint32_t count, int formulation,                    \
      cudaStream_t* streams);                                                                      \
  void kernelSPHReorderIncrements##SUFFIX(                                                         \
      R4* outRecord, R* out0, R* out1, R* out2, R* out3, uint32_t* outFlags,                       \
      const uint32_t* index, const R4* inRecord, const R* in0, const R* in1, const R* in2,         \
      const R* in3, const uint32_t* inFlags, int formulation, uint32_t n, cudaStream_t* streams);  \
  void kernelSPHReorderNormalized##SUFFIX(                                                         \
      R3* outDiagonal, R3* outOffDiagonal, R* outValue, const uint32_t* index, const R3* diagonal, \
      const R3* offDiagonal, const R* value, uint32_t n, uint32_t last, cudaStream_t* streams);    \
  void kernelSPHReorderVelref##SUFFIX(R4* outReferences, const uint32_t* index,                    \
                                      const R4* references, uint32_t n, uint32_t last,             \
                                      cudaStream_t* streams);                                      \
  void kernelGatherGpuIncrements##SUFFIX(R* a, R* b, R4* c, R4* d, R* e, uint32_t n, int k,        \
                                         int gpus, cudaStream_t stream);                           \
  void kernelGatherGpuIncrements2##SUFFIX(R* a, R* b, R4* c, R4* d, R* e, R4* f, R4* g, R4* h,     \
                                          uint32_t n, int k, int gpus, cudaStream_t stream);       \
  void kernelGatherGpuIncrements3##SUFFIX(R* a, R4* b, R4* c, R* d, uint32_t n, int k, int gpus,   \
                                          cudaStream_t stream);                                    \
  void kernelGatherGpuIncrements4##SUFFIX(R* a, R* b, R4* c, R* d, R* e, uint32_t n, int k,        \
                                          int gpus, cudaStream_t stream);                          \
  void kernelGatherGpuIncrements5##SUFFIX(R* a, R* b, R4* c, R* d, R* e, R4* f, R4* g, R* history, \
                                          uint32_t n, int k, int gpus, cudaStream_t stream);       \
  void kernelGatherGpuSingleIncrement##SUFFIX(R* a, uint32_t n, int k, int gpus,                   \
                                              cudaStream_t stream);                                \
  void kernelGatherGpuRenormalization##SUFFIX(R3* diagonal, R3* offDiagonal, R* count, uint32_t n, \
                                              int k, int gpus, cudaStream_t stream);               \
  void kernelGatherGpuSingleGradient##SUFFIX(R3* gradient, uint32_t n, int k, int gpus,            \
                                             cudaStream_t stream);                                 \
  void kernelGatherGpuNaXsph##SUFFIX(R4* shifting, R4* xsph, R4* normals, uint32_t n, int k,       \
                                     int gpus, cudaStream_t stream);                               \
  void kernelGatherGpuSolidNaXsph##SUFFIX(R4* a, R4* b, R4* c, R4* d, R4* e, R4* f, uint32_t n,    \
                                          int k, int gpus, cudaStream_t stream);

KESTROM_EXCHANGE_DECLARATIONS(, float, float3, float4)
KESTROM_EXCHANGE_DECLARATIONS(_d, double, double3, double4)
#undef KESTROM_EXCHANGE_DECLARATIONS

// Nerivald-ALE cross-GPU sums -----------------------------------------------
//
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
