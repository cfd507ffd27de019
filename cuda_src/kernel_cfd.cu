// Gas kernels of the GPU gas module and their launchers: face keys, flux
// factors, velocity, trapped gas and buffers, density and energy, mass
// weights, the three advection steps and the smoothing. The per-cell work is
// in inc/gpu/cfd_kernel_bodies.h; each wrapper forms its cell from the 3-D
// index (threads outside the grid return) and passes the constant blocks in.
#include "device/device.h"
#include "gpu/cfd_kernel_bodies.h"
#include "gpu/gpu_api.h"
#include "gpu/kernel_cfd.h"
#include "gpu/launcher.h"

namespace {
constexpr const char* kTag = "cuda_src/kernel_cfd";
constexpr uint32_t kEdge = 4;
constexpr uint32_t kLinearBlock = 256;
}  // namespace

namespace cfd {

__constant__ CFDGridParams dp_params;
__constant__ CFDGasParams dp_gas_params;

#if defined(__CUDACC__)
// The cell of the calling thread; false outside the grid.
__device__ inline bool thread_cell(CellAt& at) {
  const uint32_t i = blockIdx.x * blockDim.x + threadIdx.x;
  const uint32_t j = blockIdx.y * blockDim.y + threadIdx.y;
  const uint32_t k = blockIdx.z * blockDim.z + threadIdx.z;
  if (i >= dp_params.nx || j >= dp_params.ny || k >= dp_params.nz) return false;
  at = cell_at(dp_params, i, j, k);
  return true;
}
// The body below runs for the thread's cell.
#define KESTROM_CFD_CELL(at) \
  CellAt at;                 \
  if (thread_cell(at))
#else
// Host device: the launch is one index loop over the cells, x fastest.
inline CellAt cell_of_index(const CFDGridParams& g, uint64_t c) {
  const uint64_t row = c / g.nx;
  return cell_at(g, static_cast<uint32_t>(c - row * g.nx), static_cast<uint32_t>(row % g.ny),
                 static_cast<uint32_t>(row / g.ny));
}
#define KESTROM_CFD_CELL(at)                                         \
  KESTROM_THREAD_INDEX(cell_index_, static_cast<uint64_t>(dp_params.n)) \
  if (const CellAt at = cell_of_index(dp_params, cell_index_); true)
#endif

__global__ void kernel_cfd_key_index(uint32_t* keys, uint32_t* slots) {
  KESTROM_CFD_CELL(at) key_index_body(dp_params, at, keys, slots);
}

__global__ void kernel_cfd_flux_sf(const float* density, float* sf, const int32_t* block) {
  KESTROM_CFD_CELL(at) flux_sf_body(dp_params, at, density, sf, block);
}

__global__ void kernel_cfd_velocity_update(const float* density, const float* pressure,
                                           float4* velocity, float* energy, const float* omega,
                                           const float* eta, const int32_t* block, float dt,
                                           float) {
  KESTROM_CFD_CELL(at)
    velocity_body(dp_params, dp_gas_params, at, density, pressure, velocity, energy, omega, eta,
                  block, dt);
}

__global__ void kernel_cfd_block_flux(float* pressure, float* density, float* energy,
                                      float* densityBuffer, float* energyBuffer,
                                      const int32_t* block, float* densityShares,
                                      float* energyShares) {
  KESTROM_CFD_CELL(at)
    block_flux_body(dp_params, dp_gas_params, at, pressure, density, energy, densityBuffer,
                    energyBuffer, block, densityShares, energyShares);
}

__global__ void kernel_cfd_block_flux_sum_buffer(float* densityBuffer, float* energyBuffer,
                                                 const float* densityShares,
                                                 const float* energyShares,
                                                 const uint32_t* faceSlots, uint32_t n) {
  KESTROM_THREAD_INDEX(c, n)
  block_flux_sum_body(c, densityBuffer, energyBuffer, densityShares, energyShares, faceSlots);
}

__global__ void kernel_cfd_gather_pressure(const float* pressure, const int32_t* cells,
                                           float* values, uint32_t count, uint32_t n) {
  KESTROM_THREAD_INDEX(k, count)
  values[k] = cells[k] >= 0 && static_cast<uint32_t>(cells[k]) < n ? pressure[cells[k]] : 0.0f;
}

__global__ void kernel_cfd_block_flux_empty_buffer(const float*, float* density, float* energy,
                                                   float* densityBuffer, float* energyBuffer,
                                                   float4* velocity) {
  KESTROM_CFD_CELL(at)
    block_flux_empty_body(at.c, density, energy, densityBuffer, energyBuffer, velocity);
}

__global__ void kernel_cfd_density_energy_update(float* density, const float* pressure,
                                                 float* energy, float* energyOffset,
                                                 float* detonationTime, const float* eta,
                                                 float2* mass, const float4* velocity,
                                                 float* divergence, float* cellEnergy,
                                                 float* released, float* divergenceMagnitude,
                                                 float* material, float dt, float t) {
  KESTROM_CFD_CELL(at)
    density_energy_body(dp_params, at, density, pressure, energy, energyOffset, detonationTime,
                        eta, mass, velocity, divergence, cellEnergy, released,
                        divergenceMagnitude, material, dt, t);
}

__global__ void kernel_cfd_mass_weight(const float* omega, const float* energyOffset,
                                       float* kinetic, float* weightedOmega, float* weightedOffset,
                                       const float2* mass, const float4* velocity,
                                       float4* momentum, const float* material,
                                       float* weightedMaterial) {
  KESTROM_CFD_CELL(at)
    mass_weight_body(at.c, dp_params.n, omega, energyOffset, kinetic, weightedOmega,
                     weightedOffset, mass, velocity, momentum, material, weightedMaterial);
}

__global__ void kernel_cfd_advection_step1(const float* sf, float* cellEnergy,
                                           float* weightedOmega, float* weightedOffset,
                                           float2* mass, float* kinetic, float* boundaryOutflow,
                                           const float4* velocity, float4* momentum,
                                           const float* material, float* weightedMaterial,
                                           const float* energy, const float* omega,
                                           const float* energyOffset, const float* eta,
                                           const float* density, const float* pressure,
                                           float dt) {
  KESTROM_CFD_CELL(at)
    advection_step1_body(dp_params, at, sf, cellEnergy, weightedOmega, weightedOffset, mass,
                         kinetic, boundaryOutflow, velocity, momentum, material,
                         weightedMaterial, energy, omega, energyOffset, eta, density, pressure,
                         dt);
}

__global__ void kernel_cfd_advection_step2(const float2* mass, const float* cellEnergy,
                                           const float* weightedOmega,
                                           const float* weightedOffset,
                                           const float* detonationTime, const float* divergence,
                                           float4* velocity, float* material,
                                           const float* weightedMaterial, float* omega,
                                           float* energyOffset, float* eta, float* energy,
                                           float* density, float* pressure, float* soundSpeed2,
                                           float* stepFactor, float dt) {
  KESTROM_CFD_CELL(at)
    advection_step2_body(dp_params, dp_gas_params, at.c, mass, cellEnergy, weightedOmega,
                         weightedOffset, detonationTime, divergence, velocity, material,
                         weightedMaterial, omega, energyOffset, eta, energy, density, pressure,
                         soundSpeed2, stepFactor, dt);
}

__global__ void kernel_cfd_advection_step3(const float4* momentum, float* energy,
                                           const float* density, const float* kinetic,
                                           float4* velocity, float* speed2,
                                           float* internalEnergy, float* kineticEnergy) {
  KESTROM_CFD_CELL(at)
    advection_step3_body(dp_params, dp_gas_params, at.c, momentum, energy, density, kinetic,
                         velocity, speed2, internalEnergy, kineticEnergy);
}

__global__ void kernel_cfd_diffusion(const float* pressure, const float* density,
                                     const float* energy, const float4* velocity,
                                     float* newDensity, float* newEnergy, float4* momentum,
                                     const float* detonationTime, const float* eta,
                                     const int32_t* block, float dt, float t, int sphCoupling) {
  KESTROM_CFD_CELL(at)
    diffusion_body(dp_params, at, diffusion_factor(dp_params, dp_gas_params, dt, sphCoupling),
                   pressure, density, energy, velocity, newDensity, newEnergy, momentum,
                   detonationTime, eta, block, t);
}

__global__ void kernel_cfd_diffusion_velocity(const float* density, const float4* momentum,
                                              float* energy, float4* velocity) {
  KESTROM_CFD_CELL(at)
    diffusion_velocity_body(dp_params, at.c, density, momentum, energy, velocity);
}

}  // namespace cfd

namespace {

// Blocks of 4 x 4 x 4 threads over the grid, one thread per cell; nothing
// for an empty grid. On the host device the same kernels run as one index
// loop over the cells (blocks of 256 in one dimension), each worker a run of
// whole rows' cells in memory order. The launch is checked under the
// kernel's name.
template <auto Kernel, class... A>
void run_cells(const char* name, int line, uint32_t nx, uint32_t ny, uint32_t nz,
               cudaStream_t stream, const A&... args) {
  const uint64_t n = uint64_t{nx} * ny * nz;
  if (n > 0) {
#if defined(__CUDACC__)
    const dim3 grid((nx + kEdge - 1) / kEdge, (ny + kEdge - 1) / kEdge, (nz + kEdge - 1) / kEdge);
    const dim3 block(kEdge, kEdge, kEdge);
#else
    const dim3 grid(static_cast<unsigned int>(launch::blocks_for(n, kLinearBlock)));
    const dim3 block(kLinearBlock);
#endif
    KESTROM_LAUNCH(grid, block, 0, stream, (*Kernel))(args...);
  }
  __checkMsg(name, kTag, line);
}

}  // namespace

void cfdLoadConstants(const CFDGridParams& grid, const CFDGasParams& gas) {
  __copyArrayConstant(1, sizeof(CFDGridParams), &grid, cfd::dp_params, kTag, __LINE__);
  __copyArrayConstant(1, sizeof(CFDGasParams), &gas, cfd::dp_gas_params, kTag, __LINE__);
}

void cfdLoadGridConstants(const CFDGridParams& grid) {
  __copyArrayConstant(1, sizeof(CFDGridParams), &grid, cfd::dp_params, kTag, __LINE__);
}

void kernelCFDKeyIndex(uint32_t* keys, uint32_t* slots, const CFDGridParams& grid,
                       cudaStream_t stream) {
  cfdLoadGridConstants(grid);
  run_cells<cfd::kernel_cfd_key_index>("kernel_cfd_key_index", __LINE__, grid.nx, grid.ny,
                                       grid.nz, stream, keys, slots);
}

void kernelCFDFluxSF(const float* density, float* fluxFactors, const int32_t* block, uint32_t nx,
                     uint32_t ny, uint32_t nz, cudaStream_t stream) {
  run_cells<cfd::kernel_cfd_flux_sf>("kernel_cfd_flux_sf", __LINE__, nx, ny, nz, stream, density,
                                     fluxFactors, block);
}

void kernelCFDVelocityUpdate(const float* density, const float* pressure, float4* velocity,
                             float* energy, const float* omega, const float* eta,
                             const int32_t* block, float dt, float unused, uint32_t nx,
                             uint32_t ny, uint32_t nz, cudaStream_t stream) {
  run_cells<cfd::kernel_cfd_velocity_update>("kernel_cfd_velocity_update", __LINE__, nx, ny, nz,
                                             stream, density, pressure, velocity, energy, omega,
                                             eta, block, dt, unused);
}

void kernelCFDBlockFlux(float* pressure, float* density, float* energy, float* densityBuffer,
                        float* energyBuffer, const int32_t* block, float* densityShares,
                        float* energyShares, uint32_t nx, uint32_t ny, uint32_t nz,
                        cudaStream_t stream) {
  run_cells<cfd::kernel_cfd_block_flux>("kernel_cfd_block_flux", __LINE__, nx, ny, nz, stream,
                                        pressure, density, energy, densityBuffer, energyBuffer,
                                        block, densityShares, energyShares);
}

void kernelCFDBlockFluxSumBuffer(float* densityBuffer, float* energyBuffer,
                                 const float* densityShares, const float* energyShares,
                                 const uint32_t* faceSlots, uint32_t n, cudaStream_t stream) {
  launch::run<cfd::kernel_cfd_block_flux_sum_buffer>(
      {"kernel_cfd_block_flux_sum_buffer", kTag, __LINE__}, n, kLinearBlock, stream,
      densityBuffer, energyBuffer, densityShares, energyShares, faceSlots, n);
}

void kernelCFDGatherPressure(const float* pressure, const int32_t* cells, float* values,
                             uint32_t count, uint32_t n, cudaStream_t stream) {
  launch::run<cfd::kernel_cfd_gather_pressure>({"kernel_cfd_gather_pressure", kTag, __LINE__},
                                               count, kLinearBlock, stream, pressure, cells,
                                               values, count, n);
}

void kernelCFDBlockFluxEmptyBuffer(const float* pressure, float* density, float* energy,
                                   float* densityBuffer, float* energyBuffer, float4* velocity,
                                   uint32_t nx, uint32_t ny, uint32_t nz, cudaStream_t stream) {
  run_cells<cfd::kernel_cfd_block_flux_empty_buffer>("kernel_cfd_block_flux_empty_buffer",
                                                     __LINE__, nx, ny, nz, stream, pressure,
                                                     density, energy, densityBuffer,
                                                     energyBuffer, velocity);
}

void kernelCFDDensityEnergyUpdate(float* density, const float* pressure, float* energy,
                                  float* energyOffset, float* detonationTime, const float* eta,
                                  float2* mass, const float4* velocity, float* divergence,
                                  float* cellEnergy, float* released, float* divergenceMagnitude,
                                  float* material, float dt, float t, uint32_t nx, uint32_t ny,
                                  uint32_t nz, cudaStream_t stream) {
  run_cells<cfd::kernel_cfd_density_energy_update>(
      "kernel_cfd_density_energy_update", __LINE__, nx, ny, nz, stream, density, pressure, energy,
      energyOffset, detonationTime, eta, mass, velocity, divergence, cellEnergy, released,
      divergenceMagnitude, material, dt, t);
}

void kernelCFDMassWeight(const float* omega, const float* energyOffset, float* kinetic,
                         float* weightedOmega, float* weightedOffset, const float2* mass,
                         const float4* velocity, float4* momentum, const float* material,
                         float* weightedMaterial, uint32_t nx, uint32_t ny, uint32_t nz,
                         cudaStream_t stream) {
  run_cells<cfd::kernel_cfd_mass_weight>("kernel_cfd_mass_weight", __LINE__, nx, ny, nz, stream,
                                         omega, energyOffset, kinetic, weightedOmega,
                                         weightedOffset, mass, velocity, momentum, material,
                                         weightedMaterial);
}

void kernelCFDAdvectionPart1(const float* fluxFactors, float* cellEnergy, float* weightedOmega,
                             float* weightedOffset, float2* mass, float* kinetic,
                             float* boundaryOutflow, const float4* velocity, float4* momentum,
                             const float* material, float* weightedMaterial, const float* energy,
                             const float* omega, const float* energyOffset, const float* eta,
                             const float* density, const float* pressure, float dt, uint32_t nx,
                             uint32_t ny, uint32_t nz, cudaStream_t stream) {
  run_cells<cfd::kernel_cfd_advection_step1>(
      "kernel_cfd_advection_step1", __LINE__, nx, ny, nz, stream, fluxFactors, cellEnergy,
      weightedOmega, weightedOffset, mass, kinetic, boundaryOutflow, velocity, momentum, material,
      weightedMaterial, energy, omega, energyOffset, eta, density, pressure, dt);
}

void kernelCFDAdvectionPart2(const float2* mass, const float* cellEnergy,
                             const float* weightedOmega, const float* weightedOffset,
                             const float* detonationTime, const float* divergence,
                             float4* velocity, float* material, const float* weightedMaterial,
                             float* omega, float* energyOffset, float* eta, float* energy,
                             float* density, float* pressure, float* soundSpeed2,
                             float* stepFactor, float dt, uint32_t nx, uint32_t ny, uint32_t nz,
                             cudaStream_t stream) {
  run_cells<cfd::kernel_cfd_advection_step2>(
      "kernel_cfd_advection_step2", __LINE__, nx, ny, nz, stream, mass, cellEnergy, weightedOmega,
      weightedOffset, detonationTime, divergence, velocity, material, weightedMaterial, omega,
      energyOffset, eta, energy, density, pressure, soundSpeed2, stepFactor, dt);
}

void kernelCFDAdvectionPart3(const float4* momentum, float* energy, const float* density,
                             const float* kinetic, float4* velocity, float* speed2,
                             float* internalEnergy, float* kineticEnergy, uint32_t nx, uint32_t ny,
                             uint32_t nz, cudaStream_t stream) {
  run_cells<cfd::kernel_cfd_advection_step3>("kernel_cfd_advection_step3", __LINE__, nx, ny, nz,
                                             stream, momentum, energy, density, kinetic, velocity,
                                             speed2, internalEnergy, kineticEnergy);
}

void kernelCFDDiffusion(const float* pressure, const float* density, const float* energy,
                        const float4* velocity, float* newDensity, float* newEnergy,
                        float4* momentum, const float* detonationTime, const float* eta,
                        const int32_t* block, float dt, float t, int sphCoupling, uint32_t nx,
                        uint32_t ny, uint32_t nz, cudaStream_t stream) {
  run_cells<cfd::kernel_cfd_diffusion>("kernel_cfd_diffusion", __LINE__, nx, ny, nz, stream,
                                       pressure, density, energy, velocity, newDensity, newEnergy,
                                       momentum, detonationTime, eta, block, dt, t, sphCoupling);
}

void kernelCFDDiffusionVelocity(const float* density, const float4* momentum, float* energy,
                                float4* velocity, uint32_t nx, uint32_t ny, uint32_t nz,
                                cudaStream_t stream) {
  run_cells<cfd::kernel_cfd_diffusion_velocity>("kernel_cfd_diffusion_velocity", __LINE__, nx, ny,
                                                nz, stream, density, momentum, energy, velocity);
}
