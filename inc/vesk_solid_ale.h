// Launchers of libvesk for Solid Nerivald-ALE (formulation 1006): the
// renormalisation matrix, the shifting sums and the reference velocity, the
// momentum sums, the material update, the stable time step, the half-step
// rotation and the two integration steps. The conventions of vesk.h hold.
// The neighbour launchers run over sorted arrays and write at each
// particle's host index (plus the slice gpu * n with a stream); the history
// launchers take the host particle count as the stride of the slot-major
// history and dissipation planes, apart from the count they run over.
#pragma once

#include <cstdint>

#include "device/runtime.h"

extern "C" {

#define KESTROM_SOLID_ALE_DECLARATIONS(SUFFIX, R, R3, R4, P)                                      \
  /* Copies the block into the module (the only launcher that does); with a                       \
     stream clears the matrix and the counts first. L = -sum V x (x) grad W                       \
     over the neighbours of the own interaction group, and their count. */                        \
  void kernelSPHRenormalizedSolidAle##SUFFIX(                                                     \
      const uint32_t* status, const R4* positions, const R4* velocities, const R* densities,      \
      R3* renormDiagonal, R3* renormOffDiagonal, R* neighbourCounts, const R* properties,         \
      const uint32_t* parts, const uint32_t* index, const uint32_t* cellStart,                    \
      const uint32_t* cellEnd, int dimension, uint32_t n, uint32_t unused, P params,              \
      cudaStream_t* streams, int gpu, int gpus);                                                  \
  /* Adds the sums over the mirror images of the boundary set. */                                 \
  void kernelSPHRenormalizedSolidAleBoundaryCondition##SUFFIX(                                    \
      const uint32_t* status, const R4* positions, const R4* velocities, const R* densities,      \
      R3* renormDiagonal, R3* renormOffDiagonal, R* neighbourCounts, const R* properties,         \
      const uint32_t* parts, const uint32_t* index, const uint32_t* cellStart,                    \
      const uint32_t* cellEnd, int dimension, uint32_t n, uint32_t unused, cudaStream_t* streams, \
      int gpu, int gpus, uint32_t sliceLength);                                                   \
  /* Shifting gradient and kernel-sum density, XSPH correction and largest                        \
     relative speed, renormalised normal and Shepard sum, strain rate (w:                         \
     its mean) and spin, with the inverse matrix in renormDiagonal/Off. */                        \
  void kernelSPHNaXsphSolidAle##SUFFIX(                                                           \
      const uint32_t* status, const R4* positions, const R4* velocities, const R* densities,      \
      const R* unusedArray, const R3* renormDiagonal, const R3* renormOffDiagonal,                \
      const R* properties, const uint32_t* parts, const uint32_t* index,                          \
      const uint32_t* cellStart, const uint32_t* cellEnd, R4* shiftSums, R4* xsphSums,            \
      R4* normalSums, R4* strainRateDiagonal, R4* strainRateOffDiagonal, R4* spin, int dimension, \
      bool correctedGradient, uint32_t n, uint32_t unused, cudaStream_t* streams, int gpu,        \
      int gpus);                                                                                  \
  void kernelSPHNaXsphSolidAleBoundaryCondition##SUFFIX(                                          \
      const uint32_t* status, const R4* positions, const R4* velocities, const R* densities,      \
      const R* unusedArray, const R3* renormDiagonal, const R3* renormOffDiagonal,                \
      const R* properties, const uint32_t* parts, const uint32_t* index,                          \
      const uint32_t* cellStart, const uint32_t* cellEnd, R4* shiftSums, R4* xsphSums,            \
      R4* normalSums, R4* strainRateDiagonal, R4* strainRateOffDiagonal, R4* spin, int dimension, \
      bool correctedGradient, uint32_t n, uint32_t unused, cudaStream_t* streams, int gpu,        \
      int gpus, uint32_t sliceLength);                                                            \
  /* Host order: the transport velocity of each active particle (w: the                           \
     Shepard density) from the sums at slice * n + i. */                                          \
  void kernelSPHVelrefSolidAle##SUFFIX(                                                           \
      const uint32_t* status, const R4* shiftSums, const R4* xsphSums, const R4* normalSums,      \
      const R4* velocities, const R4* positions, const R* smallestEigenvalues,                    \
      const R4* strainRateDiagonal, const R4* strainRateOffDiagonal, const R* soundSpeeds,        \
      R4* referenceVelocities, const R* properties, const uint32_t* parts, uint32_t n,            \
      cudaStream_t* streams, uint32_t slice);                                                     \
  /* Force, mass rate (0), energy rate, dissipated energy, volume rate and                        \
     stress diffusion rates; the dissipation plane of the block at                                \
     plane * historyStride + host index. Without a stream only the                                \
     dissipated energy is cleared first. */                                                       \
  void kernelSPHMomentumRenormalizedSolidAle##SUFFIX(                                             \
      const uint32_t* status, const R4* positions, const R4* velocities,                          \
      const R4* referenceVelocities, const R* volumes, const R* densities,                        \
      const R4* stressDiagonal, const R4* stressOffDiagonal, const R* sortedHistory,              \
      const R* pressures, const R* energies, const R* soundSpeeds, const R3* renormDiagonal,      \
      const R3* renormOffDiagonal, R4* force, R* massRates, R* energyRates, R* dissipated,        \
      R* volumeRates, const R4* strainRateDiagonal, const R4* strainRateOffDiagonal,              \
      const R4* spin, R4* diffusionDiagonal, R4* diffusionOffDiagonal, R* dissipationPlanes,      \
      const uint32_t* parts, const R* properties, const uint32_t* index,                          \
      const uint32_t* cellStart, const uint32_t* cellEnd, R dt, int dimension, uint32_t n,        \
      uint32_t historyStride, cudaStream_t* streams, int gpu, int gpus);                          \
  void kernelSPHMomentumRenormalizedSolidAleBoundaryCondition##SUFFIX(                            \
      const uint32_t* status, const R4* positions, const R4* velocities,                          \
      const R4* referenceVelocities, const R* volumes, const R* densities,                        \
      const R4* stressDiagonal, const R4* stressOffDiagonal, const R* sortedHistory,              \
      const R* pressures, const R* energies, const R* soundSpeeds, const R3* renormDiagonal,      \
      const R3* renormOffDiagonal, R4* force, R* massRates, R* energyRates, R* dissipated,        \
      R* volumeRates, const R4* strainRateDiagonal, const R4* strainRateOffDiagonal,              \
      const R4* spin, R4* diffusionDiagonal, R4* diffusionOffDiagonal, R* dissipationPlanes,      \
      const uint32_t* parts, const R* properties, const uint32_t* index,                          \
      const uint32_t* cellStart, const uint32_t* cellEnd, R dt, int dimension, uint32_t n,        \
      uint32_t historyStride, cudaStream_t* streams, int gpu, int gpus, uint32_t sliceLength);    \
  /* Host order: strain, elastic trial with diffusion, dissipation plane,                         \
     the model (1 elastic, 8 fluid), the equation of state, the failure                           \
     reset and the checks; reads the block of the renormalisation launcher. */                    \
  void kernelSPHAleMaterial##SUFFIX(                                                              \
      const R4* positions, const R4* velocities, const R4* referenceVelocities, R* densities,     \
      R* volumes, R4* stressDiagonal, R4* stressOffDiagonal, R* energies, R* pressures,           \
      R* soundSpeeds, const R4* diffusionDiagonal, const R4* diffusionOffDiagonal,                \
      const R4* strainRateDiagonal, const R4* strainRateOffDiagonal, R4* strainDiagonal,          \
      R4* strainOffDiagonal, R* dissipationPlanes, R* history, const R* detonationTimes, R dt,    \
      R dtPrevious, R time, uint32_t* status, const uint32_t* parts, const R* properties,         \
      int dimension, uint32_t n, uint32_t historyStride, const int32_t* curveInts,                \
      const double* curveValues, cudaStream_t* streams, uint32_t slice);                          \
  /* Half-step rotation of the deviatoric stress with the spin at slice * n                       \
     + i, with the sign of kernelSPHJaumann. */                                                   \
  void kernelSPHJaumann05##SUFFIX(R4* stressDiagonal, R4* stressOffDiagonal, const R4* spin,      \
                                  const R4* unused1, const R4* unused2, const R* unused3,         \
                                  const R* unused4, R dt, const uint32_t* status, int dimension,  \
                                  uint32_t n, cudaStream_t* streams, uint32_t slice);             \
  /* Copies the block into the integration module. Half a previous step of                        \
     momentum, energy and volume, the density clamp, the constraints, the                         \
     equation of state and the checks. */                                                         \
  void kernelSPHSolidAleStep1##SUFFIX(                                                            \
      uint32_t* status, R4* positions, R4* velocities, R4* velocitiesStart, R* densities,         \
      R* densitiesStart, R dt, R dtPrevious, R time, R4* stressDiagonal, R4* stressOffDiagonal,   \
      R* energies, R* energiesStart, R* pressures, R* soundSpeeds, R* volumes, R* volumesStart,   \
      const R* volumeRates, R4* rates, const R* massRates, const R* energyRates,                  \
      const R* detonationTimes, const uint32_t* parts, R* history, const R* properties,           \
      int dimension, P params, uint32_t n, uint32_t historyStride, cudaStream_t* streams,         \
      uint32_t offset);                                                                           \
  /* The full step from the step-start values, the transport with the                             \
     reference velocity, the mirror planes, the constraints and the checks;                       \
     1e15 into timeStep for every particle not active. */                                         \
  void kernelSPHSolidAleStep2##SUFFIX(                                                            \
      R4* positions, R4* velocities, R4* velocitiesStart, R* densities, R* densitiesStart,        \
      R* energies, R dt, R dtPrevious, R time, R* energiesStart, const R4* referenceVelocities,   \
      R* volumes, R* volumesStart, R* pressures, R* soundSpeeds, R4* rates,                       \
      const R4* externalForces, R* history, const R* massRates, const R* energyRates,             \
      const R* volumeRates, const R* detonationTimes, uint32_t* status, const uint32_t* parts,    \
      const R* properties, R* timeStep, int dimension, uint32_t n, uint32_t historyStride,        \
      cudaStream_t* streams, uint32_t offset);

KESTROM_SOLID_ALE_DECLARATIONS(, float, float3, float4, SPHParams)
KESTROM_SOLID_ALE_DECLARATIONS(_d, double, double3, double4, SPHParams_d)
#undef KESTROM_SOLID_ALE_DECLARATIONS

// The cross-GPU sums: each adds (+=) to the outputs, at the host index of
// own particle i (0 <= i < n), the terms of the neighbours (or their mirror
// images: the BoundaryCondition forms) that another GPU holds, its "halo",
// sorted into a grid of its own; no self terms, no block copy, no clearing,
// no wait. They run on streams[0] (the default stream without a stream
// array) after the single-GPU launchers whose outputs they add to, and read
// the block those copied.
#define KESTROM_SOLID_ALE_MGPU_DECLARATIONS(SUFFIX, R, R3, R4)                                     \
  void kernelSPHRenormalizedSolidAleMGPU##SUFFIX(                                                  \
      const uint32_t* status, const R4* positions, const R4* velocities, const R* densities,       \
      const uint32_t* parts, const uint32_t* haloStatus, const R4* haloPositions,                  \
      const R4* haloVelocities, const R* haloDensities, const uint32_t* haloParts,                 \
      const R* properties, R3* renormDiagonal, R3* renormOffDiagonal, R* neighbourCounts,          \
      const uint32_t* index, const uint32_t* haloCellStart, const uint32_t* haloCellEnd,           \
      int dimension, uint32_t n, cudaStream_t* streams);                                           \
  void kernelSPHRenormalizedSolidAleBoundaryConditionMGPU##SUFFIX(                                 \
      const uint32_t* status, const R4* positions, const R4* velocities, const R* densities,       \
      const uint32_t* parts, const uint32_t* haloStatus, const R4* haloPositions,                  \
      const R4* haloVelocities, const R* haloDensities, const uint32_t* haloParts,                 \
      const R* properties, R3* renormDiagonal, R3* renormOffDiagonal, R* neighbourCounts,          \
      const uint32_t* index, const uint32_t* haloCellStart, const uint32_t* haloCellEnd,           \
      int dimension, uint32_t n, cudaStream_t* streams);                                           \
  /* The inverse matrix is read at the particle's host index, where the                            \
     single-GPU launchers keep it. */                                                              \
  void kernelSPHNaXsphSolidAleMGPU##SUFFIX(                                                        \
      const uint32_t* status, const R4* positions, const R4* velocities, const R* densities,       \
      const R3* renormDiagonal, const R3* renormOffDiagonal, const uint32_t* parts,                \
      const uint32_t* haloStatus, const R4* haloPositions, const R4* haloVelocities,               \
      const R* haloDensities, const R3* haloRenormDiagonal, const R3* haloRenormOffDiagonal,       \
      const uint32_t* haloParts, const R* properties, const uint32_t* index,                       \
      const uint32_t* haloCellStart, const uint32_t* haloCellEnd, R4* shiftSums, R4* xsphSums,     \
      R4* normalSums, R4* strainRateDiagonal, R4* strainRateOffDiagonal, R4* spin,                 \
      bool correctedGradient, int dimension, uint32_t n, cudaStream_t* streams);                   \
  void kernelSPHNaXsphSolidAleBoundaryConditionMGPU##SUFFIX(                                       \
      const uint32_t* status, const R4* positions, const R4* velocities, const R* densities,       \
      const R3* renormDiagonal, const R3* renormOffDiagonal, const uint32_t* parts,                \
      const uint32_t* haloStatus, const R4* haloPositions, const R4* haloVelocities,               \
      const R* haloDensities, const R3* haloRenormDiagonal, const R3* haloRenormOffDiagonal,       \
      const uint32_t* haloParts, const R* properties, const uint32_t* index,                       \
      const uint32_t* haloCellStart, const uint32_t* haloCellEnd, R4* shiftSums, R4* xsphSums,     \
      R4* normalSums, R4* strainRateDiagonal, R4* strainRateOffDiagonal, R4* spin,                 \
      bool correctedGradient, int dimension, uint32_t n, cudaStream_t* streams);                   \
  /* The dissipation plane of the block at plane * historyStride + host                            \
     index, as the single-GPU launchers keep it. */                                                \
  void kernelSPHMomentumRenormalizedSolidAleMGPU##SUFFIX(                                          \
      const uint32_t* status, const R4* positions, const R4* velocities,                           \
      const R4* referenceVelocities, const R* volumes, const R* densities,                         \
      const R4* stressDiagonal, const R4* stressOffDiagonal, const R* sortedHistory,               \
      const R* pressures, const R* energies, const R* soundSpeeds, const R3* renormDiagonal,       \
      const R3* renormOffDiagonal, const uint32_t* parts, const uint32_t* haloStatus,              \
      const R4* haloPositions, const R4* haloVelocities, const R4* haloReferenceVelocities,        \
      const R* haloVolumes, const R* haloDensities, const R4* haloStressDiagonal,                  \
      const R4* haloStressOffDiagonal, const R* haloSortedHistory, const R* haloPressures,         \
      const R* haloEnergies, const R* haloSoundSpeeds, const R3* haloRenormDiagonal,               \
      const R3* haloRenormOffDiagonal, const uint32_t* haloParts, const R* properties, R4* force,  \
      R* massRates, R* energyRates, R* dissipated, R* volumeRates, const R4* strainRateDiagonal,   \
      const R4* strainRateOffDiagonal, const R4* spin, R4* diffusionDiagonal,                      \
      R4* diffusionOffDiagonal, R* dissipationPlanes, const uint32_t* index,                       \
      const uint32_t* haloCellStart, const uint32_t* haloCellEnd, R dt, int dimension, uint32_t n, \
      uint32_t historyStride, cudaStream_t* streams);                                              \
  void kernelSPHMomentumRenormalizedSolidAleBoundaryConditionMGPU##SUFFIX(                         \
      const uint32_t* status, const R4* positions, const R4* velocities,                           \
      const R4* referenceVelocities, const R* volumes, const R* densities,                         \
      const R4* stressDiagonal, const R4* stressOffDiagonal, const R* sortedHistory,               \
      const R* pressures, const R* energies, const R* soundSpeeds, const R3* renormDiagonal,       \
      const R3* renormOffDiagonal, const uint32_t* parts, const uint32_t* haloStatus,              \
      const R4* haloPositions, const R4* haloVelocities, const R4* haloReferenceVelocities,        \
      const R* haloVolumes, const R* haloDensities, const R4* haloStressDiagonal,                  \
      const R4* haloStressOffDiagonal, const R* haloSortedHistory, const R* haloPressures,         \
      const R* haloEnergies, const R* haloSoundSpeeds, const R3* haloRenormDiagonal,               \
      const R3* haloRenormOffDiagonal, const uint32_t* haloParts, const R* properties, R4* force,  \
      R* massRates, R* energyRates, R* dissipated, R* volumeRates, const R4* strainRateDiagonal,   \
      const R4* strainRateOffDiagonal, const R4* spin, R4* diffusionDiagonal,                      \
      R4* diffusionOffDiagonal, R* dissipationPlanes, const uint32_t* index,                       \
      const uint32_t* haloCellStart, const uint32_t* haloCellEnd, R dt, int dimension, uint32_t n, \
      uint32_t historyStride, cudaStream_t* streams);

KESTROM_SOLID_ALE_MGPU_DECLARATIONS(, float, float3, float4)
KESTROM_SOLID_ALE_MGPU_DECLARATIONS(_d, double, double3, double4)
#undef KESTROM_SOLID_ALE_MGPU_DECLARATIONS

// Stable step of each particle of the window (1e15 for one not active);
// the pressures enter the burn limit of the reactive explosive.
void kernelAleTimeStep(const float4* positions, const float4* velocities, const float4* xsphSums,
                       const float* soundSpeeds, const float* pressures, const float4* force,
                       float* timeStep, const uint32_t* status, const uint32_t* parts,
                       const float* properties, uint32_t n, cudaStream_t* streams);
void kernelAleTimeStep_d(const double4* positions, const double4* velocities,
                         const double4* xsphSums, const double* soundSpeeds,
                         const double* pressures, const double4* force, double* timeStep,
                         const uint32_t* status, const uint32_t* parts, const double* properties,
                         uint32_t n, cudaStream_t* streams);

}  // extern "C"
