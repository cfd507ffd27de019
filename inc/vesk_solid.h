// Launchers of libvesk for Solid SPH (formulation 1000): the artificial
// stress, the interaction sums (also over the mirror images of the boundary
// set, and the multi-GPU forms against a neighbour set), the predictor and
// corrector, the stable time step, and the fragment labelling. Included by
// vesk.h; the conventions of vesk.h hold.
#pragma once

#include <cstdint>

#include "device/runtime.h"

extern "C" {

#define KESTROM_SOLID_DECLARATIONS(SUFFIX, R, R4, P)                                               \
  /* Copies the block into the module. The artificial stress                                       \
     -sum max(0, lambda) e e^T of each active particle's total stress. */                          \
  void kernelSPHArtificialStress##SUFFIX(const uint32_t* status, const R4* stressDiagonal,         \
                                         const R4* stressOffDiagonal, const R* pressure,           \
                                         R4* artificialDiagonal, R4* artificialOffDiagonal,        \
                                         uint32_t n, P params, cudaStream_t* streams);             \
  /* Sums over the sorted neighbours of each active sorted particle, written                       \
     at its host index: m (a, drho/dt), drho/dt, strain rate, spin, de/dt,                         \
     m dt (viscous heating + conduction), XSPH 0. The boundary form adds the                       \
     sums over the mirror images of the boundary set. */                                           \
  void kernelSPHFlux##SUFFIX(                                                                      \
      const uint32_t* status, const R4* positions, const R4* velocities, const R* density,         \
      const R4* stressDiagonal, const R4* stressOffDiagonal, const R4* artificialDiagonal,         \
      const R4* artificialOffDiagonal, const R* pressure, const R* energy, const R* soundSpeed,    \
      const uint32_t* parts, R4* rates, R* densityRates, R4* strainDiagonal,                       \
      R4* strainOffDiagonal, R4* spin, R* energyRates, R* heating, R4* xsph,                       \
      const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd,                   \
      const R* properties, R dt, int dimension, uint32_t n, uint32_t cellCount,                    \
      cudaStream_t* streams, int gpu, int gpus);                                                   \
  void kernelSPHFluxBoundaryCondition##SUFFIX(                                                     \
      const uint32_t* status, const R4* positions, const R4* velocities, const R* density,         \
      const R4* stressDiagonal, const R4* stressOffDiagonal, const R4* artificialDiagonal,         \
      const R4* artificialOffDiagonal, const R* pressure, const R* energy, const R* soundSpeed,    \
      const uint32_t* parts, R4* rates, R* densityRates, R4* strainDiagonal,                       \
      R4* strainOffDiagonal, R4* spin, R* energyRates, R* heating, R4* xsph,                       \
      const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd,                   \
      const R* properties, R dt, int dimension, uint32_t n, uint32_t cellCount,                    \
      cudaStream_t* streams, int gpu, int gpus);                                                   \
  /* Multi-GPU forms: own particles against a neighbour set (own plus halo),                       \
     results added at outIndex; no block copy, no clear, on `stream`. */                           \
  void kernelSPHFluxMGPU##SUFFIX(                                                                  \
      const uint32_t* status, const R4* positions, const R4* velocities, const R* density,         \
      const R4* stressDiagonal, const R4* stressOffDiagonal, const R4* artificialDiagonal,         \
      const R4* artificialOffDiagonal, const R* pressure, const R* energy, const R* soundSpeed,    \
      const uint32_t* parts, const uint32_t* nStatus, const R4* nPositions, const R4* nVelocities, \
      const R* nDensity, const R4* nStressDiagonal, const R4* nStressOffDiagonal,                  \
      const R4* nArtificialDiagonal, const R4* nArtificialOffDiagonal, const R* nPressure,         \
      const R* nEnergy, const R* nSoundSpeed, const uint32_t* nParts, R4* rates, R* densityRates,  \
      R4* strainDiagonal, R4* strainOffDiagonal, R4* spin, R* energyRates, R* heating, R4* xsph,   \
      const uint32_t* outIndex, const uint32_t* cellStart, const uint32_t* cellEnd,                \
      const R* properties, R dt, int dimension, uint32_t n, cudaStream_t stream);                  \
  void kernelSPHFluxBoundaryConditionMGPU##SUFFIX(                                                 \
      const uint32_t* status, const R4* positions, const R4* velocities, const R* density,         \
      const R4* stressDiagonal, const R4* stressOffDiagonal, const R4* artificialDiagonal,         \
      const R4* artificialOffDiagonal, const R* pressure, const R* energy, const R* soundSpeed,    \
      const uint32_t* parts, const uint32_t* nStatus, const R4* nPositions, const R4* nVelocities, \
      const R* nDensity, const R4* nStressDiagonal, const R4* nStressOffDiagonal,                  \
      const R4* nArtificialDiagonal, const R4* nArtificialOffDiagonal, const R* nPressure,         \
      const R* nEnergy, const R* nSoundSpeed, const uint32_t* nParts, R4* rates, R* densityRates,  \
      R4* strainDiagonal, R4* strainOffDiagonal, R4* spin, R* energyRates, R* heating, R4* xsph,   \
      const uint32_t* outIndex, const uint32_t* cellStart, const uint32_t* cellEnd,                \
      const R* properties, R dt, int dimension, uint32_t n, cudaStream_t stream);                  \
  /* Copies the block into the integration module. Half a previous step of                         \
     the last rates for active particles, then the equation of state. */                           \
  void kernelSPHStep1##SUFFIX(                                                                     \
      R4* positions, R4* velocities, R4* velocitiesStart, R* density, R* densityStart,             \
      R4* stressDiagonal, R4* stressOffDiagonal, R* energy, R* energyStart, R* pressure,           \
      R* soundSpeed, R4* rates, const R* densityRates, const R* energyRates,                       \
      const R* detonationTime, R dt, R dtPrevious, R time, uint32_t* status, R* history,           \
      const uint32_t* parts, const R* properties, uint32_t n, uint32_t offset, P params,           \
      int dimension, cudaStream_t* streams);                                                       \
  /* Corrector: velocity with gravity, speed limit, position with XSPH,                            \
     reflecting walls, constraints, density and energy. */                                         \
  void kernelSPHStep2##SUFFIX(R4* positions, R4* velocities, R4* velocitiesStart, R* density,      \
                              R* densityStart, R* energy, R* energyStart, const R4* xsph,          \
                              R4* rates, const R4* externalForces, R* history,                     \
                              const R* densityRates, const R* energyRates, R dt, R dtPrevious,     \
                              uint32_t* status, const uint32_t* parts, const R* properties,        \
                              uint32_t n, uint32_t offset, int dimension, cudaStream_t* streams);  \
  /* 0.3 h / (c (1 + 1.2 alpha)) per particle; 1e15 where it must not limit. */                    \
  void kernelTimeStep##SUFFIX(const R4* positions, const R4* velocities, const R* soundSpeed,      \
                              const R4* rates, R* out, const uint32_t* status,                     \
                              const uint32_t* parts, const R* properties, uint32_t n,              \
                              cudaStream_t* streams);                                              \
  /* Fragment labelling: labels = host index (copies the block); one                               \
     propagation sweep; shift by `shift` with the labels into history slot                         \
     `slot` (1-based); the momentum terms of one fragment; its motion into                         \
     the five columns before the last of `columns`. */                                             \
  void kernelInitializeFragmentId##SUFFIX(uint32_t* label, uint32_t n, P params,                   \
                                          cudaStream_t* streams);                                  \
  void kernelFragmentId##SUFFIX(                                                                   \
      const uint32_t* status, const R4* positions, const uint32_t* parts, const R* properties,     \
      const R* unused, const uint32_t* index, const uint32_t* cellStart, const uint32_t* cellEnd,  \
      uint32_t* label, uint32_t* flag, uint32_t n, uint32_t cellCount, uint32_t exclusion,         \
      cudaStream_t* streams);                                                                      \
  void kernelFragmentShiftId##SUFFIX(uint32_t* label, R* history, int32_t shift, int32_t slot,     \
                                     uint32_t n, cudaStream_t* streams);                           \
  void kernelSelectFragmentVel##SUFFIX(const R4* velocity, R4* scratch, const uint32_t* label,     \
                                       uint32_t fragment, uint32_t n, cudaStream_t* streams);      \
  void kernelSetFragmentMomentum##SUFFIX(R* history, int32_t columns, const uint32_t* label,       \
                                         uint32_t fragment, uint32_t n, R4 sum,                    \
                                         cudaStream_t* streams);

KESTROM_SOLID_DECLARATIONS(, float, float4, SPHParams)
KESTROM_SOLID_DECLARATIONS(_d, double, double4, SPHParams_d)
#undef KESTROM_SOLID_DECLARATIONS

// One labelling sweep of this GPU's particles (label and flag at index[i])
// against the copies of another GPU's particles in its cell ranges; the
// flag is cleared only where the own label decreases. On `stream`, never
// waiting.
void kernelFragmentIdMGPU(const uint32_t* status, const float4* positions, const uint32_t* parts,
                          const float* properties, const float* unused, const uint32_t* index,
                          const uint32_t* otherCellStart, const uint32_t* otherCellEnd,
                          const uint32_t* otherStatus, const float4* otherPositions,
                          const uint32_t* otherParts, const float* otherUnused,
                          const uint32_t* otherLabel, uint32_t* label, uint32_t* flag, uint32_t n,
                          uint32_t unusedCount, uint32_t exclusion, cudaStream_t stream);
void kernelFragmentIdMGPU_d(const uint32_t* status, const double4* positions, const uint32_t* parts,
                            const double* properties, const double* unused, const uint32_t* index,
                            const uint32_t* otherCellStart, const uint32_t* otherCellEnd,
                            const uint32_t* otherStatus, const double4* otherPositions,
                            const uint32_t* otherParts, const double* otherUnused,
                            const uint32_t* otherLabel, uint32_t* label, uint32_t* flag, uint32_t n,
                            uint32_t unusedCount, uint32_t exclusion, cudaStream_t stream);

// Clears the flags, then: labels equal to `from` become `to`, flagged.
void kernelFragmentChangeId(uint32_t* label, uint32_t* flag, uint32_t from, uint32_t to, uint32_t n,
                            cudaStream_t* streams);

}  // extern "C"
