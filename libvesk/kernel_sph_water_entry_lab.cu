// The water-entry module: a self-contained single-precision SPH kernel set
// with its own constant block (copied by the hash launcher), the neighbour
// grid, the two integration steps with their ghost-symmetry kernels and the
// renormalised sums. Every launcher launches on the default stream, then
// checks under its kernel's name and waits. The per-thread work is in
// water_entry_bodies.h.
#include "device/device.h"
#include "fluid_grid_bodies.h"
#include "module_frame.h"
#include "vesk.h"
#include "water_entry_bodies.h"

namespace wel {
namespace {

constexpr const char* kModule = "src/kernel_sph_water_entry_lab";

// Zero-filled until a hash launch copies a block: every plane at 0, a wall.
__constant__ SPHWELParams dp_params;

__global__ void kernel_sph_split_pos(const uint32_t* state, const float4* positions, float* x,
                                     float* y, float* z, int n, float cx, float cy, float cz) {
  KESTROM_THREAD_INDEX(i, n)
  vesk::split_position_body(i, state, positions, x, y, z, cx, cy, cz);
}

__global__ void kernel_sph_calculate_hash(uint32_t* keys, uint32_t* indices,
                                          const float4* positions, int n) {
  KESTROM_THREAD_INDEX(i, n) {
    keys[i] = cell_key(positions[i], dp_params);
    indices[i] = static_cast<uint32_t>(i);
  }
}

// Cell bounds from the key array (the previous key read there, so no block
// barrier is needed), then the eight gathers.
__global__ void kernel_sph_reorder_data_and_find_cell_start(
    uint32_t* cellStart, uint32_t* cellEnd, vesk::GatherPair<float4> a, vesk::GatherPair<float4> b,
    vesk::GatherPair<float> c, vesk::GatherPair<float> d, vesk::GatherPair<float> e,
    vesk::GatherPair<float> f, vesk::GatherPair<uint32_t> g, vesk::GatherPair<uint32_t> h,
    const uint32_t* keys, const uint32_t* indices, uint32_t n, uint32_t cellCount) {
  KESTROM_THREAD_INDEX(i, n) {
    // Only keys inside the table of cellCount entries are written.
    if (cellCount > 0) vesk::find_cell_start_body(i, cellStart, cellEnd, keys, n, cellCount - 1);
    vesk::gather(i, indices[i], a, b, c, d, e, f, g, h);
  }
}

template <int Dim>
__global__ void kernel_sph_integration_step1(StepArrays a, float dtPrevious, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) step1_body<Dim>(i, a, dp_params, dtPrevious);
}

template <int Dim>
__global__ void kernel_sph_integration_step2(StepArrays a, float dt, float dtPrevious, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) step2_body<Dim>(i, a, dp_params, dt, dtPrevious);
}

// Ghosts copy their sources' values, mirrored about the symmetry plane:
// every thread of a block reads its source before any of them writes.
__global__ void kernel_sph_ghost_symmetry_step1(StepArrays a, const int* ghost, int axis,
                                                uint32_t n) {
  const uint32_t i = blockIdx.x * blockDim.x + threadIdx.x;
  const bool copies = i < n && a.state[i] != kRemoved && ghost[i] >= 1;
  float4 v{}, v0{};
  float rho = 0, rho0 = 0, e = 0, e0 = 0, pressure = 0, c = 0;
  if (copies) {
    const uint32_t s = static_cast<uint32_t>(ghost[i] - 1);
    v = mirrored(a.velocities[s], axis), v0 = mirrored(a.velocitiesStart[s], axis);
    rho = a.densities[s], rho0 = a.densitiesStart[s];
    e = a.energies[s], e0 = a.energiesStart[s];
    pressure = a.pressures[s], c = a.soundSpeeds[s];
  }
  __syncthreads();
  if (copies) {
    a.velocities[i] = v, a.velocitiesStart[i] = v0;
    a.densities[i] = rho, a.densitiesStart[i] = rho0;
    a.energies[i] = e, a.energiesStart[i] = e0;
    a.pressures[i] = pressure, a.soundSpeeds[i] = c;
  }
}

__global__ void kernel_sph_ghost_symmetry_step2(StepArrays a, const int* ghost, int axis,
                                                uint32_t n) {
  const uint32_t i = blockIdx.x * blockDim.x + threadIdx.x;
  const bool copies = i < n && a.state[i] != kRemoved && ghost[i] >= 1;
  float4 x{}, v{};
  float rho = 0, e = 0, pressure = 0, c = 0;
  if (copies) {
    const uint32_t s = static_cast<uint32_t>(ghost[i] - 1);
    x = mirrored(a.positions[s], axis), v = mirrored(a.velocities[s], axis);
    rho = a.densities[s], e = a.energies[s], pressure = a.pressures[s], c = a.soundSpeeds[s];
  }
  __syncthreads();
  if (copies) {
    a.positions[i] = x, a.velocities[i] = v;
    a.densities[i] = rho, a.energies[i] = e, a.pressures[i] = pressure, a.soundSpeeds[i] = c;
  }
}

template <int Dim>
__global__ void kernel_sph_renormalizated(Sorted s, float3* diagonal, float3* off, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) renormalized_body<Dim>(i, s, dp_params, diagonal, off);
}

template <int Dim>
__global__ void kernel_inverse_symmetric_matrix(float3* diagonal, float3* off, int n) {
  KESTROM_THREAD_INDEX(i, n) inverse_body<Dim>(static_cast<uint32_t>(i), diagonal, off);
}

__global__ void kernel_eigen_symmetric_matrix(float3* diagonal, float3* off, float* smallest,
                                              const uint32_t* indices, int n) {
  KESTROM_THREAD_INDEX(i, n) {
    const auto k = static_cast<uint32_t>(i);
    smallest[indices[k]] = smallest_eigenvalue_body(k, diagonal, off);
  }
}

template <int Dim>
__global__ void kernel_sph_density_grad_renormalized(Sorted s, const float3* diagonal,
                                                     const float3* off, float3* gradients,
                                                     uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  density_gradient_body<Dim>(i, s, dp_params, diagonal, off, gradients);
}

template <int Dim>
__global__ void kernel_sph_momentum_renormalized(Sorted s, MomentumArrays a, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) momentum_body<Dim>(i, s, a, dp_params);
}

uint64_t count_of(int n) {
  return n > 0 ? static_cast<uint64_t>(n) : 0u;
}

// The module's launch order: launch on the default stream, then the check
// under the kernel's name, the wait and its check.
template <auto Kernel, class... A>
void run(const char* kernel, int line, uint64_t n, const A&... args) {
  vesk::launch_then_check<Kernel>({kernel, kModule, line}, n, args...);
}

template <auto Kernel, class... A>
void run_barrier(const char* kernel, int line, uint64_t n, const A&... args) {
  ::launch::launch_only<Kernel, true>(n, vesk::BLOCK_SIZE_VALUE, nullptr, args...);
  __checkMsg(kernel, kModule, line);
  __gpuErrorCheck(cudaDeviceSynchronize(), kModule, line);
}

// The dimension-1 variant of the sums is the 3-D form.
template <class F>
void for_sum_dimension(int dimension, F&& f) {
  vesk::for_dimension(dimension, std::forward<F>(f));
}

}  // namespace
}  // namespace wel

using namespace wel;

extern "C" {

void kernelSPHWELSplitPos(const uint32_t* state, const float4* positions, float* x, float* y,
                          float* z, int n, float cx, float cy, float cz) {
  run<kernel_sph_split_pos>("kernel_sph_split_pos", __LINE__, count_of(n), state, positions, x, y,
                            z, n, cx, cy, cz);
}

void kernelSPHWELCalculateHash(uint32_t* keys, uint32_t* indices, const float4* positions, int n,
                               SPHWELParams params) {
  (void)::launch::copy_record(dp_params, params, nullptr, ::launch::CopyMode::kBlocking);
  run<kernel_sph_calculate_hash>("kernel_sph_calculate_hash", __LINE__, count_of(n), keys, indices,
                                 positions, n);
}

void kernelSPHWELReorderDataAndFindCellStart(
    uint32_t* cellStart, uint32_t* cellEnd, float4* sortedA, float4* sortedB, float* sortedC,
    float* sortedD, float* sortedE, float* sortedF, uint32_t* sortedG, uint32_t* sortedH,
    const uint32_t* keys, const uint32_t* indices, const float4* a, const float4* b, const float* c,
    const float* d, const float* e, const float* f, const uint32_t* g, const uint32_t* h,
    uint32_t n, uint32_t cellCount) {
  vesk::clear(cellStart, cellCount, nullptr);
  vesk::clear(cellEnd, cellCount, nullptr);
  using vesk::pair;
  run<kernel_sph_reorder_data_and_find_cell_start>(
      "kernel_sph_reorder_data_and_find_cell_start", __LINE__, n, cellStart, cellEnd,
      pair(sortedA, a), pair(sortedB, b), pair(sortedC, c), pair(sortedD, d), pair(sortedE, e),
      pair(sortedF, f), pair(sortedG, g), pair(sortedH, h), keys, indices, n, cellCount);
}

void kernelSPHWELIntegration_step1(float4* positions, float4* velocities, float4* velocitiesStart,
                                   float* densities, float* densitiesStart, float* energies,
                                   float* energiesStart, float* pressures, float* soundSpeeds,
                                   const float4* forces, const float* densityRates,
                                   const float* energyRates, const float*, const int* ghost, float,
                                   float dtPrevious, float, uint32_t* state, const uint32_t* parts,
                                   const float* partTable, int dimension, int symmetryAxis,
                                   uint32_t n) {
  const StepArrays a{
      positions, velocities,    velocitiesStart, densities,   densitiesStart,
      energies,  energiesStart, pressures,       soundSpeeds, const_cast<float4*>(forces),
      nullptr,   densityRates,  energyRates,     state,       parts,
      partTable, nullptr};
  if (dimension == 2) {
    run<kernel_sph_integration_step1<2>>("kernel_sph_integration", __LINE__, n, a, dtPrevious, n);
  } else if (dimension == 3) {
    run<kernel_sph_integration_step1<3>>("kernel_sph_integration", __LINE__, n, a, dtPrevious, n);
  } else {
    run<kernel_sph_integration_step1<3>>("kernel_sph_integration", __LINE__, 0, a, dtPrevious, n);
  }
  if (symmetryAxis > 0) {
    run_barrier<kernel_sph_ghost_symmetry_step1>("kernel_sph_ghost_symmetry", __LINE__, n, a, ghost,
                                                 symmetryAxis, n);
  }
}

void kernelSPHWELIntegration_step2(
    float4* positions, float4* velocities, const float4* velocitiesStart, float* densities,
    const float* densitiesStart, float* energies, const float* energiesStart, float* pressures,
    const float4*, float* soundSpeeds, float4* forces, const float4* externalForces,
    const float* densityRates, const float* energyRates, const float*, const int* ghost,
    uint32_t* state, const uint32_t* parts, const float* partTable, float* timeSteps, float dt,
    float dtPrevious, float, int dimension, int symmetryAxis, uint32_t n) {
  const StepArrays a{positions,
                     velocities,
                     const_cast<float4*>(velocitiesStart),
                     densities,
                     const_cast<float*>(densitiesStart),
                     energies,
                     const_cast<float*>(energiesStart),
                     pressures,
                     soundSpeeds,
                     forces,
                     externalForces,
                     densityRates,
                     energyRates,
                     state,
                     parts,
                     partTable,
                     timeSteps};
  const uint64_t threads = dimension == 2 || dimension == 3 ? n : 0;
  if (dimension == 2) {
    run<kernel_sph_integration_step2<2>>("kernel_sph_integration", __LINE__, threads, a, dt,
                                         dtPrevious, n);
  } else {
    run<kernel_sph_integration_step2<3>>("kernel_sph_integration", __LINE__, threads, a, dt,
                                         dtPrevious, n);
  }
  if (symmetryAxis > 0) {
    run_barrier<kernel_sph_ghost_symmetry_step2>("kernel_sph_ghost_symmetry", __LINE__, n, a, ghost,
                                                 symmetryAxis, n);
  }
}

void kernelSPHWELRenormalized(const uint32_t*, const float4* sortedPositions,
                              const float4* sortedVelocities, const float* sortedDensities,
                              float3* diagonal, float3* offDiagonal, const uint32_t*,
                              const uint32_t* cellStart, const uint32_t* cellEnd, int dimension,
                              uint32_t n) {
  const Sorted s{nullptr, sortedPositions, sortedVelocities, sortedDensities, cellStart, cellEnd};
  for_sum_dimension(dimension, [&](auto dim) {
    run<kernel_sph_renormalizated<decltype(dim)::value>>("kernel_sph_renormalizated", __LINE__, n,
                                                         s, diagonal, offDiagonal, n);
  });
}

void kernelSPHWELInverseSymmetricMatrix(float3* diagonal, float3* offDiagonal, int dimension,
                                        int n) {
  const uint64_t threads = dimension == 2 || dimension == 3 ? count_of(n) : 0;
  if (dimension == 2) {
    run<kernel_inverse_symmetric_matrix<2>>("kernel_inverse_symmetric_matrix", __LINE__, threads,
                                            diagonal, offDiagonal, n);
  } else {
    run<kernel_inverse_symmetric_matrix<3>>("kernel_inverse_symmetric_matrix", __LINE__, threads,
                                            diagonal, offDiagonal, n);
  }
}

void kernelSPHWELEigenSymmetricMatrix(float3* diagonal, float3* offDiagonal, float* smallest,
                                      const uint32_t* indices, int n) {
  run<kernel_eigen_symmetric_matrix>("kernel_eigen_symmetric_matrix", __LINE__, count_of(n),
                                     diagonal, offDiagonal, smallest, indices, n);
}

void kernelSPHWELDensityGradRenormalized(const uint32_t* sortedState, const float4* sortedPositions,
                                         const float4* sortedVelocities,
                                         const float* sortedDensities, const float3* diagonal,
                                         const float3* offDiagonal, float3* gradients, const int*,
                                         const uint32_t*, const uint32_t* cellStart,
                                         const uint32_t* cellEnd, int dimension, uint32_t n) {
  const Sorted s{sortedState,     sortedPositions, sortedVelocities,
                 sortedDensities, cellStart,       cellEnd};
  for_sum_dimension(dimension, [&](auto dim) {
    run<kernel_sph_density_grad_renormalized<decltype(dim)::value>>(
        "kernelSPHDensityGradRenormalized", __LINE__, n, s, diagonal, offDiagonal, gradients, n);
  });
}

void kernelSPHWELMomentumRenormalized(const uint32_t* sortedState, const float4* sortedPositions,
                                      const float4* sortedVelocities, const float* sortedDensities,
                                      const float* sortedPressures, const float*,
                                      const float* sortedSoundSpeeds, const float3*, const float3*,
                                      const float3* sortedGradients, float4* forces,
                                      float* densityRates, float* energyRates,
                                      float* energyIncrements, float4* extra, const int* ghost,
                                      const uint32_t* indices, const uint32_t* cellStart,
                                      const uint32_t* cellEnd, float, int dimension, uint32_t n) {
  vesk::clear(energyIncrements, n, nullptr);
  const Sorted s{sortedState,     sortedPositions, sortedVelocities,
                 sortedDensities, cellStart,       cellEnd};
  const MomentumArrays a{sortedPressures, sortedSoundSpeeds, sortedGradients, forces, densityRates,
                         energyRates,     energyIncrements,  extra,           ghost,  indices};
  for_sum_dimension(dimension, [&](auto dim) {
    run<kernel_sph_momentum_renormalized<decltype(dim)::value>>("kernel_sph_momentum_renormalized",
                                                                __LINE__, n, s, a, n);
  });
}

}  // extern "C"
