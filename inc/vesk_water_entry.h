// Launchers of libvesk's water-entry module: a self-contained single-GPU,
// single-precision SPH kernel set (linear equation of state, five axis
// planes acting as penalty walls or damping layers, mirror ghosts about a
// symmetry plane, renormalised Wendland sums). The solver calls none of
// them. Every launcher launches on the default stream, then checks the
// launch under its kernel's name and waits for the device: it returns with
// its kernel finished. Included by vesk.h.
#pragma once

#include <cstdint>

#include "device/runtime.h"

// The module's constant block, copied in by kernelSPHWELCalculateHash: the
// fields its kernels read, in order. A plane mode of 0 makes a penalty
// wall, 1 a damping layer 20 damping_length thick; any other value does
// nothing.
struct SPHWELParams {
  float grid_origin_x, grid_origin_y, grid_origin_z;
  float cell_size_x, cell_size_y, cell_size_z;
  uint32_t cell_count_x, cell_count_y, cell_count_z;
  float viscosity_alpha, viscosity_beta;
  float damping_length;
  float plane_x_min, plane_x_max, plane_y_min, plane_y_max, plane_z_min;
  float plane_mode_x_min, plane_mode_x_max, plane_mode_y_min, plane_mode_y_max, plane_mode_z_min;
};

extern "C" {

// Coordinates of each particle of state 0, (cx, cy, cz) for the others.
void kernelSPHWELSplitPos(const uint32_t* state, const float4* positions, float* x, float* y,
                          float* z, int n, float cx, float cy, float cz);
// Copies the block (blocking), then each particle's cell key (cell indices
// modulo the cell counts) and its index.
void kernelSPHWELCalculateHash(uint32_t* keys, uint32_t* indices, const float4* positions, int n,
                               SPHWELParams params);
// After the sort of (keys, indices): the cell bounds over cellCount entries
// (cleared first) and the eight arrays in sorted order.
void kernelSPHWELReorderDataAndFindCellStart(
    uint32_t* cellStart, uint32_t* cellEnd, float4* sortedA, float4* sortedB, float* sortedC,
    float* sortedD, float* sortedE, float* sortedF, uint32_t* sortedG, uint32_t* sortedH,
    const uint32_t* keys, const uint32_t* indices, const float4* a, const float4* b, const float* c,
    const float* d, const float* e, const float* f, const uint32_t* g, const uint32_t* h,
    uint32_t n, uint32_t cellCount);
// Half a previous step of the rates (velocity and density weighted by the
// damping layers; the plane y velocity kept in 2-D), the equation of state;
// then, for a positive symmetry axis, the ghosts copy their mirrored
// sources. Dimension 2 or 3; any other launches no integration kernel.
void kernelSPHWELIntegration_step1(float4* positions, float4* velocities, float4* velocitiesStart,
                                   float* densities, float* densitiesStart, float* energies,
                                   float* energiesStart, float* pressures, float* soundSpeeds,
                                   const float4* forces, const float* densityRates,
                                   const float* energyRates, const float*, const int* ghost,
                                   float dt, float dtPrevious, float time, uint32_t* state,
                                   const uint32_t* parts, const float* partTable, int dimension,
                                   int symmetryAxis, uint32_t n);
// The full step from the step-start values with the penalty-wall forces,
// the speed limit of the first part row, the equation of state and the
// particle's time step 0.3 h / (c0 (1 + 1.2 alpha) + h |D| + 1.2 beta h |D|),
// D the volumetric strain rate; then the ghosts as in step 1.
void kernelSPHWELIntegration_step2(
    float4* positions, float4* velocities, const float4* velocitiesStart, float* densities,
    const float* densitiesStart, float* energies, const float* energiesStart, float* pressures,
    const float4*, float* soundSpeeds, float4* forces, const float4* externalForces,
    const float* densityRates, const float* energyRates, const float*, const int* ghost,
    uint32_t* state, const uint32_t* parts, const float* partTable, float* timeSteps, float dt,
    float dtPrevious, float time, int dimension, int symmetryAxis, uint32_t n);

// Renormalised sums (Wendland C2 gradient, support 2 h_ij). The matrix
// L = -sum V_j x_ij (x) grad W_ij of every sorted particle (in the x-z plane
// for dimension 2: yy 1, xy = yz = 0).
void kernelSPHWELRenormalized(const uint32_t*, const float4* sortedPositions,
                              const float4* sortedVelocities, const float* sortedDensities,
                              float3* diagonal, float3* offDiagonal, const uint32_t*,
                              const uint32_t* cellStart, const uint32_t* cellEnd, int dimension,
                              uint32_t n);
// L replaced by its inverse in place; the identity (2-D: diagonal (1, 0, 1))
// where the matrix is singular or poorly conditioned. Dimension 2 and 3.
void kernelSPHWELInverseSymmetricMatrix(float3* diagonal, float3* offDiagonal, int dimension,
                                        int n);
// Smallest eigenvalue of each matrix at out[indices[i]]; below 0.1 the
// matrix becomes the identity and the value 1.
void kernelSPHWELEigenSymmetricMatrix(float3* diagonal, float3* offDiagonal, float* smallest,
                                      const uint32_t* indices, int n);
// Corrected density gradient of every active sorted particle.
void kernelSPHWELDensityGradRenormalized(const uint32_t* sortedState, const float4* sortedPositions,
                                         const float4* sortedVelocities,
                                         const float* sortedDensities, const float3* diagonal,
                                         const float3* offDiagonal, float3* gradients, const int*,
                                         const uint32_t*, const uint32_t* cellStart,
                                         const uint32_t* cellEnd, int dimension, uint32_t n);
// Density, momentum and energy rates of every active particle (artificial
// viscosity for every pair, density diffusion), in particle order; the
// energy increment is cleared, the extra record zeroed.
void kernelSPHWELMomentumRenormalized(const uint32_t* sortedState, const float4* sortedPositions,
                                      const float4* sortedVelocities, const float* sortedDensities,
                                      const float* sortedPressures, const float*,
                                      const float* sortedSoundSpeeds, const float3*, const float3*,
                                      const float3* sortedGradients, float4* forces,
                                      float* densityRates, float* energyRates,
                                      float* energyIncrements, float4* extra, const int* ghost,
                                      const uint32_t* indices, const uint32_t* cellStart,
                                      const uint32_t* cellEnd, float dt, int dimension, uint32_t n);

}  // extern "C"
