// The gas grid and gas constants of the GPU gas module and the launchers of
// its kernels (cuda_src/kernel_cfd).
//
// Cells are indexed x fastest, c = (k ny + j) nx + i; a per-face array holds
// the value of face m of cell c at c + m n, faces in the order x-, x+, y-,
// y+, z-, z+. The neighbour across a domain face is the cell itself. Every
// launcher launches one thread per cell in blocks of 4 x 4 x 4 (the buffer
// sum: 256 threads in one dimension), checks the launch with __checkMsg
// under "cuda_src/kernel_cfd", and runs on `stream`. The kernels read the
// grid and the gas constants from the constant blocks that
// cfdLoadConstants fills.
#pragma once

#include <cstdint>

#include "device/runtime.h"

// The grid record (constant block cfd::dp_params; the coupling grid's in
// cfd::dp_sph_params): twenty 4-byte fields.
struct CFDGridParams {
  float xmin, ymin, zmin, xmax, ymax, zmax;  // domain corners
  float dx, dy, dz;                          // cell sizes
  uint32_t nx, ny, nz;                       // cell counts
  int32_t bc[6];  // boundary codes x-, y-, z-, x+, y+, z+: 0 open, 1 wall, 2 fixed pressure
  int32_t thick;  // thick structure treatment
  uint32_t n;     // cell count
};
static_assert(sizeof(CFDGridParams) == 20 * 4, "the grid record is twenty 4-byte fields");

// The gas constants (constant block cfd::dp_gas_params): seventeen floats.
struct CFDGasParams {
  float rhoE, A, B, R1, R2, omega, e0, D;  // reference explosive
  float p0, rho0, c0;                      // ambient pressure, density, sound speed
  float velocityCap;                       // 0: no cap
  float resultInterval, asciiInterval;
  float ea, ta;         // afterburn energy and time of the reference explosive
  float bulkViscosity;  // air bulk viscosity coefficient (0: none)
};
static_assert(sizeof(CFDGasParams) == 17 * 4, "the gas record is seventeen floats");

namespace cfd {
// Material values per cell (value q of cell c at c + (q - 1) n).
inline constexpr int kMaterialValues = 9;
}  // namespace cfd

// Copies the grid and gas records into the constant blocks (blocking).
void cfdLoadConstants(const CFDGridParams& grid, const CFDGasParams& gas);
void cfdLoadGridConstants(const CFDGridParams& grid);

// For every cell c and face m: keys[c + m n] = the neighbour across face m,
// slots[c + m n] = c + m n. Copies `grid` into the constant block first.
void kernelCFDKeyIndex(uint32_t* keys, uint32_t* slots, const CFDGridParams& grid,
                       cudaStream_t stream);

void kernelCFDFluxSF(const float* density, float* fluxFactors, const int32_t* block, uint32_t nx,
                     uint32_t ny, uint32_t nz, cudaStream_t stream);
void kernelCFDVelocityUpdate(const float* density, const float* pressure, float4* velocity,
                             float* energy, const float* omega, const float* eta,
                             const int32_t* block, float dt, float unused, uint32_t nx,
                             uint32_t ny, uint32_t nz, cudaStream_t stream);
void kernelCFDBlockFlux(float* pressure, float* density, float* energy, float* densityBuffer,
                        float* energyBuffer, const int32_t* block, float* densityShares,
                        float* energyShares, uint32_t nx, uint32_t ny, uint32_t nz,
                        cudaStream_t stream);
// values[k] = pressure[cells[k]] for k < count (0 for a cell outside the n
// cells); one thread a value.
void kernelCFDGatherPressure(const float* pressure, const int32_t* cells, float* values,
                             uint32_t count, uint32_t n, cudaStream_t stream);
void kernelCFDBlockFluxSumBuffer(float* densityBuffer, float* energyBuffer,
                                 const float* densityShares, const float* energyShares,
                                 const uint32_t* faceSlots, uint32_t n, cudaStream_t stream);
void kernelCFDBlockFluxEmptyBuffer(const float* pressure, float* density, float* energy,
                                   float* densityBuffer, float* energyBuffer, float4* velocity,
                                   uint32_t nx, uint32_t ny, uint32_t nz, cudaStream_t stream);
void kernelCFDDensityEnergyUpdate(float* density, const float* pressure, float* energy,
                                  float* energyOffset, float* detonationTime, const float* eta,
                                  float2* mass, const float4* velocity, float* divergence,
                                  float* cellEnergy, float* released, float* divergenceMagnitude,
                                  float* material, float dt, float t, uint32_t nx, uint32_t ny,
                                  uint32_t nz, cudaStream_t stream);
void kernelCFDMassWeight(const float* omega, const float* energyOffset, float* kinetic,
                         float* weightedOmega, float* weightedOffset, const float2* mass,
                         const float4* velocity, float4* momentum, const float* material,
                         float* weightedMaterial, uint32_t nx, uint32_t ny, uint32_t nz,
                         cudaStream_t stream);
void kernelCFDAdvectionPart1(const float* fluxFactors, float* cellEnergy, float* weightedOmega,
                             float* weightedOffset, float2* mass, float* kinetic,
                             float* boundaryOutflow, const float4* velocity, float4* momentum,
                             const float* material, float* weightedMaterial, const float* energy,
                             const float* omega, const float* energyOffset, const float* eta,
                             const float* density, const float* pressure, float dt, uint32_t nx,
                             uint32_t ny, uint32_t nz, cudaStream_t stream);
void kernelCFDAdvectionPart2(const float2* mass, const float* cellEnergy,
                             const float* weightedOmega, const float* weightedOffset,
                             const float* detonationTime, const float* divergence,
                             float4* velocity, float* material, const float* weightedMaterial,
                             float* omega, float* energyOffset, float* eta, float* energy,
                             float* density, float* pressure, float* soundSpeed2,
                             float* stepFactor, float dt, uint32_t nx, uint32_t ny, uint32_t nz,
                             cudaStream_t stream);
void kernelCFDAdvectionPart3(const float4* momentum, float* energy, const float* density,
                             const float* kinetic, float4* velocity, float* speed2,
                             float* internalEnergy, float* kineticEnergy, uint32_t nx, uint32_t ny,
                             uint32_t nz, cudaStream_t stream);
void kernelCFDDiffusion(const float* pressure, const float* density, const float* energy,
                        const float4* velocity, float* newDensity, float* newEnergy,
                        float4* momentum, const float* detonationTime, const float* eta,
                        const int32_t* block, float dt, float t, int sphCoupling, uint32_t nx,
                        uint32_t ny, uint32_t nz, cudaStream_t stream);
// After the smoothing: the velocity from its momentum, the merge's lost
// kinetic energy into the internal energy.
void kernelCFDDiffusionVelocity(const float* density, const float4* momentum, float* energy,
                                float4* velocity, uint32_t nx, uint32_t ny, uint32_t nz,
                                cudaStream_t stream);
