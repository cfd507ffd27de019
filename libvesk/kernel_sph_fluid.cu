// Shared particle utilities of the SPH library: the neighbour grid (bounds,
// cell keys, cell bounds and the gathers into sorted order) and the particle
// life cycle (emitters, outflow erosion, part (de)activation, gravity work,
// lighting times). The per-thread work is in fluid_grid_bodies.h and
// fluid_life_bodies.h; that of the multi-GPU exchange at the end of the
// module in fluid_exchange_bodies.h.
#include <type_traits>

#include "device/device.h"
#include "fluid_exchange_bodies.h"
#include "fluid_grid_bodies.h"
#include "fluid_ignition_bodies.h"
#include "fluid_life_bodies.h"
#include "module_frame.h"
#include "vesk.h"

namespace {

using namespace vesk;

constexpr const char* kModule = "src/kernel_sph_fluid.cu";

// The module's constant blocks: the step's parameter block in each precision
// (filled by the hash launchers) and the equation-of-state blocks, which no
// launcher writes and no kernel reads.
__constant__ SPHParams dp_params;
__constant__ SPHParams_d dp_params_d;
[[maybe_unused]] __constant__ float dp_eos_params[6];
[[maybe_unused]] __constant__ double dp_eos_params_d[6];

// Search radius factor of the ignition kernels.
__constant__ float compute_ignition_hfactor = 5.0f;
__constant__ double compute_ignition_hfactor_d = 5.0;

template <class Real>
__device__ inline const SPHParamsBlock<Real>& module_params() {
  if constexpr (std::is_same_v<Real, float>) {
    return dp_params;
  } else {
    return dp_params_d;
  }
}

template <class Real>
__device__ inline Real ignition_hfactor() {
  if constexpr (std::is_same_v<Real, float>) {
    return compute_ignition_hfactor;
  } else {
    return compute_ignition_hfactor_d;
  }
}

template <class Real>
const SPHParamsBlock<Real>& module_block() {
  if constexpr (std::is_same_v<Real, float>) {
    return dp_params;
  } else {
    return dp_params_d;
  }
}

// Kernels -------------------------------------------------------------------

template <class Real>
__global__ void kernel_sph_split_pos(const uint32_t* status, const Real4<Real>* positions, Real* x,
                                     Real* y, Real* z, int n, Real cx, Real cy, Real cz) {
  KESTROM_THREAD_INDEX(i, n) split_position_body(i, status, positions, x, y, z, cx, cy, cz);
}

template <class Real, int Dim>
__global__ void kernel_sph_calculate_hash(const uint32_t* status, uint32_t* keys, uint32_t* index,
                                          uint32_t* boundary_keys, uint32_t* boundary_index,
                                          const Real4<Real>* positions, int boundary_mode,
                                          uint32_t offset, int n) {
  KESTROM_THREAD_INDEX(i, n)
  calculate_hash_body<Dim>(i, status, keys, index, boundary_keys, boundary_index, positions,
                           module_params<Real>(), boundary_mode, offset);
}

template <class Real>
__global__ void kernel_sph_calculate_hash_signed_distance(uint32_t* keys, uint32_t* index,
                                                          uint32_t* near_keys, uint32_t* near_index,
                                                          const Real4<Real>* positions,
                                                          int near_wall, const Real* distances,
                                                          int n) {
  KESTROM_THREAD_INDEX(i, n)
  calculate_hash_signed_distance_body(i, keys, index, near_keys, near_index, positions,
                                      module_params<Real>(), near_wall, distances);
}

// The sorted keys and index and the cell tables of the reorder family.
struct CellTables {
  uint32_t* start;
  uint32_t* end;
  const uint32_t* keys;
  const uint32_t* index;
  uint32_t cell_count;
};

// Cell bounds (when Bounds) and the gathers of the sorted places i <= last.
template <bool Bounds, class... T>
__global__ void kernel_sph_reorder_family(CellTables t, uint32_t n, uint32_t last,
                                          GatherPair<T>... pairs) {
  KESTROM_THREAD_INDEX(i, n) {
    if constexpr (Bounds) find_cell_start_body(i, t.start, t.end, t.keys, n, t.cell_count);
    if constexpr (sizeof...(T) > 0) {
      if (i <= last) gather(i, t.index[i], pairs...);
    }
  }
}

// The solid ALE set also carries the history table (history_count values).
template <class Real, class... T>
__global__ void kernel_sph_reorder_data_and_find_cell_start_solid_ale(
    CellTables t, uint32_t n, uint32_t last, Real* sorted_history, const Real* history,
    uint32_t history_particles, GatherPair<T>... pairs) {
  KESTROM_THREAD_INDEX(i, n) {
    find_cell_start_body(i, t.start, t.end, t.keys, n, t.cell_count);
    if (i <= last) {
      const uint32_t j = t.index[i];
      gather(i, j, pairs...);
      gather_history(i, j, sorted_history, history, module_params<Real>().history_count,
                     history_particles);
    }
  }
}

__global__ void kernel_extract_double_to_float(const double* source, float* destination,
                                               uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) destination[i] = static_cast<float>(source[i]);
}

template <class Real>
__global__ void kernel_sph_emitter(Real4<Real>* positions, Real4<Real>* velocities,
                                   uint32_t* status, const uint32_t* parts, const Real* properties,
                                   Real dt, int n) {
  KESTROM_THREAD_INDEX(i, n) emitter_body(i, positions, velocities, status, parts, properties, dt);
}

template <class Real>
__global__ void kernel_sph_erosion(uint32_t* status, const Real4<Real>* positions, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) erosion_body(i, status, positions, module_params<Real>());
}

__global__ void kernel_sph_set_part_state(uint32_t* status, const uint32_t* parts, uint32_t part,
                                          uint32_t state, int n) {
  KESTROM_THREAD_INDEX(i, n) set_part_state_body(i, status, parts, part, state);
}

template <class Real>
__global__ void kernel_sph_gravity_work(const uint32_t* status, const Real4<Real>* velocities,
                                        Real* work, Real dt, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  gravity_work_body(i, status, static_cast<const Real4<Real>*>(nullptr), velocities, work,
                    module_params<Real>(), dt);
}

template <class Real>
__global__ void kernel_sph_gravity_kick_work(const uint32_t* status, const Real4<Real>* start,
                                             const Real4<Real>* velocities, Real* work, Real span,
                                             uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  gravity_work_body(i, status, start, velocities, work, module_params<Real>(), span);
}

template <class Real>
__global__ void kernel_sph_detonate_he(const Real4<Real>* positions, const uint32_t* parts,
                                       Real* lighting, uint32_t part, float x, float y, float z,
                                       float radius, float velocity, double time, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  detonate_body(i, positions, parts, lighting, part, x, y, z, radius, velocity, time);
}

template <class Real>
__global__ void kernel_compute_ignition(const Real4<Real>* sorted_positions, Real* lighting,
                                        const Real* properties, const uint32_t* sorted_parts,
                                        const uint32_t* cell_start, const uint32_t* cell_end,
                                        const uint32_t* index, uint32_t* done, const Real* second,
                                        Real threshold, IgnitionNeighbours<Real> near, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  compute_ignition_body(i, sorted_positions, lighting, properties, sorted_parts, cell_start,
                        cell_end, index, done, second, threshold, module_params<Real>(),
                        ignition_hfactor<Real>(), near);
}

template <class Real>
__global__ void kernel_smooth_ignition(const Real4<Real>* sorted_positions, const Real* lighting,
                                       const Real* properties, const uint32_t* sorted_parts,
                                       const uint32_t* cell_start, const uint32_t* cell_end,
                                       const uint32_t* index, Real* smoothed, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  smooth_ignition_body(i, sorted_positions, lighting, properties, sorted_parts, cell_start,
                       cell_end, index, smoothed, module_params<Real>());
}

__global__ void kernel_ignition_other_gpu_ready(const uint32_t* received, const uint32_t* map,
                                                uint32_t* done, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) ignition_other_gpu_ready_body(i, received, map, done);
}

// Launcher bodies, one per family, instanced for both precisions ------------

uint64_t count_of(int n) {
  return n > 0 ? static_cast<uint64_t>(n) : 0u;
}

template <class Real>
void split_pos(const uint32_t* status, const Real4<Real>* positions, Real* x, Real* y, Real* z,
               int n, Real cx, Real cy, Real cz, cudaStream_t* streams, int line) {
  const cudaStream_t stream = begin({"kernel_sph_split_pos", kModule, line}, streams);
  launch_kernel<kernel_sph_split_pos<Real>>(count_of(n), stream, status, positions, x, y, z, n, cx,
                                            cy, cz);
}

template <class Real>
void calculate_hash(const uint32_t* status, uint32_t* keys, uint32_t* index,
                    uint32_t* boundary_keys, uint32_t* boundary_index, const Real4<Real>* positions,
                    const SPHParamsBlock<Real>& params, int n, int boundary_mode, int dimension,
                    uint32_t offset, cudaStream_t* streams, int line) {
  const cudaStream_t stream = begin({"kernel_sph_calculate_hash", kModule, line}, streams);
  copy_params(module_block<Real>(), params, streams);
  for_dimension(dimension, [&](auto dim) {
    launch_kernel<kernel_sph_calculate_hash<Real, decltype(dim)::value>>(
        count_of(n), stream, status, keys, index, boundary_keys, boundary_index, positions,
        boundary_mode, offset, n);
  });
}

template <class Real>
void calculate_hash_signed_distance(uint32_t* keys, uint32_t* index, uint32_t* near_keys,
                                    uint32_t* near_index, const Real4<Real>* positions, int n,
                                    const SPHParamsBlock<Real>& params, int near_wall,
                                    const Real* distances, cudaStream_t* streams, int line) {
  const cudaStream_t stream =
      begin({"kernel_sph_calculate_hash_signed_distance", kModule, line}, streams);
  copy_params(module_block<Real>(), params, streams);
  launch_kernel<kernel_sph_calculate_hash_signed_distance<Real>>(
      count_of(n), stream, keys, index, near_keys, near_index, positions, near_wall, distances, n);
}

// A reorder launcher: check, wait, both cell tables cleared over
// cellCount + 1 entries, then the kernel.
template <bool Bounds, class... T>
void reorder(const Site& site, cudaStream_t* streams, const CellTables& tables, uint32_t n,
             uint32_t last, GatherPair<T>... pairs) {
  const cudaStream_t stream = begin(site, streams);
  if constexpr (Bounds) {
    clear(tables.start, uint64_t{tables.cell_count} + 1, streams);
    clear(tables.end, uint64_t{tables.cell_count} + 1, streams);
  }
  launch_kernel<kernel_sph_reorder_family<Bounds, T...>>(n, stream, tables, n, last, pairs...);
}

}  // namespace

extern "C" {

void kernelSPHSplitPos(const uint32_t* status, const float4* positions, float* x, float* y,
                       float* z, int n, float cx, float cy, float cz, cudaStream_t* streams) {
  split_pos<float>(status, positions, x, y, z, n, cx, cy, cz, streams, __LINE__);
}
void kernelSPHSplitPos_d(const uint32_t* status, const double4* positions, double* x, double* y,
                         double* z, int n, double cx, double cy, double cz, cudaStream_t* streams) {
  split_pos<double>(status, positions, x, y, z, n, cx, cy, cz, streams, __LINE__);
}

void kernelSPHCalculateHash(const uint32_t* status, uint32_t* keys, uint32_t* index,
                            uint32_t* boundaryKeys, uint32_t* boundaryIndex,
                            const float4* positions, SPHParams params, int n, int boundaryMode,
                            int dimension, uint32_t offset, cudaStream_t* streams) {
  calculate_hash<float>(status, keys, index, boundaryKeys, boundaryIndex, positions, params, n,
                        boundaryMode, dimension, offset, streams, __LINE__);
}
void kernelSPHCalculateHash_d(const uint32_t* status, uint32_t* keys, uint32_t* index,
                              uint32_t* boundaryKeys, uint32_t* boundaryIndex,
                              const double4* positions, SPHParams_d params, int n, int boundaryMode,
                              int dimension, uint32_t offset, cudaStream_t* streams) {
  calculate_hash<double>(status, keys, index, boundaryKeys, boundaryIndex, positions, params, n,
                         boundaryMode, dimension, offset, streams, __LINE__);
}

void kernelSPHCalculateHashSignedDistance(uint32_t* keys, uint32_t* index, uint32_t* nearKeys,
                                          uint32_t* nearIndex, const float4* positions, int n,
                                          SPHParams params, int nearWall, uint32_t,
                                          const float* distances, cudaStream_t* streams) {
  calculate_hash_signed_distance<float>(keys, index, nearKeys, nearIndex, positions, n, params,
                                        nearWall, distances, streams, __LINE__);
}
void kernelSPHCalculateHashSignedDistance_d(uint32_t* keys, uint32_t* index, uint32_t* nearKeys,
                                            uint32_t* nearIndex, const double4* positions, int n,
                                            SPHParams_d params, int nearWall, uint32_t,
                                            const double* distances, cudaStream_t* streams) {
  calculate_hash_signed_distance<double>(keys, index, nearKeys, nearIndex, positions, n, params,
                                         nearWall, distances, streams, __LINE__);
}

void kernelSPHReorderDataAndFindCellStart(
    uint32_t* cellStart, uint32_t* cellEnd, float4* sortedPositions, float4* sortedVelocities,
    float* sortedDensities, float* sortedPressures, float* sortedEnergies, float* sortedSoundSpeeds,
    uint32_t* sortedParts, uint32_t* sortedStatus, const uint32_t* keys, const uint32_t* index,
    const float4* positions, const float4* velocities, const float* densities,
    const float* pressures, const float* energies, const float* soundSpeeds, const uint32_t* parts,
    const uint32_t* status, uint32_t n, uint32_t cellCount, uint32_t last, cudaStream_t* streams) {
  reorder<true>({"kernel_sph_reorder_data_and_find_cell_start", kModule, __LINE__}, streams,
                {cellStart, cellEnd, keys, index, cellCount}, n, last,
                pair(sortedPositions, positions), pair(sortedVelocities, velocities),
                pair(sortedDensities, densities), pair(sortedPressures, pressures),
                pair(sortedEnergies, energies), pair(sortedSoundSpeeds, soundSpeeds),
                pair(sortedParts, parts), pair(sortedStatus, status));
}
void kernelSPHReorderDataAndFindCellStart_d(
    uint32_t* cellStart, uint32_t* cellEnd, double4* sortedPositions, double4* sortedVelocities,
    double* sortedDensities, double* sortedPressures, double* sortedEnergies,
    double* sortedSoundSpeeds, uint32_t* sortedParts, uint32_t* sortedStatus, const uint32_t* keys,
    const uint32_t* index, const double4* positions, const double4* velocities,
    const double* densities, const double* pressures, const double* energies,
    const double* soundSpeeds, const uint32_t* parts, const uint32_t* status, uint32_t n,
    uint32_t cellCount, uint32_t last, cudaStream_t* streams) {
  reorder<true>({"kernel_sph_reorder_data_and_find_cell_start", kModule, __LINE__}, streams,
                {cellStart, cellEnd, keys, index, cellCount}, n, last,
                pair(sortedPositions, positions), pair(sortedVelocities, velocities),
                pair(sortedDensities, densities), pair(sortedPressures, pressures),
                pair(sortedEnergies, energies), pair(sortedSoundSpeeds, soundSpeeds),
                pair(sortedParts, parts), pair(sortedStatus, status));
}

void kernelSPHReorderDataAndFindCellStartAle(
    uint32_t* cellStart, uint32_t* cellEnd, float4* sortedPositions, float4* sortedVelocities,
    float* sortedDensities, float* sortedPressures, float* sortedEnergies, float* sortedSoundSpeeds,
    float* sortedVolumes, uint32_t* sortedParts, uint32_t* sortedStatus, const uint32_t* keys,
    const uint32_t* index, const float4* positions, const float4* velocities,
    const float* densities, const float* pressures, const float* energies, const float* soundSpeeds,
    const float* volumes, const uint32_t* parts, const uint32_t* status, uint32_t n,
    uint32_t cellCount, uint32_t last, cudaStream_t* streams) {
  reorder<true>({"kernel_sph_reorder_data_and_find_cell_start_ale", kModule, __LINE__}, streams,
                {cellStart, cellEnd, keys, index, cellCount}, n, last,
                pair(sortedPositions, positions), pair(sortedVelocities, velocities),
                pair(sortedDensities, densities), pair(sortedPressures, pressures),
                pair(sortedEnergies, energies), pair(sortedSoundSpeeds, soundSpeeds),
                pair(sortedVolumes, volumes), pair(sortedParts, parts), pair(sortedStatus, status));
}
void kernelSPHReorderDataAndFindCellStartAle_d(
    uint32_t* cellStart, uint32_t* cellEnd, double4* sortedPositions, double4* sortedVelocities,
    double* sortedDensities, double* sortedPressures, double* sortedEnergies,
    double* sortedSoundSpeeds, double* sortedVolumes, uint32_t* sortedParts, uint32_t* sortedStatus,
    const uint32_t* keys, const uint32_t* index, const double4* positions,
    const double4* velocities, const double* densities, const double* pressures,
    const double* energies, const double* soundSpeeds, const double* volumes, const uint32_t* parts,
    const uint32_t* status, uint32_t n, uint32_t cellCount, uint32_t last, cudaStream_t* streams) {
  reorder<true>({"kernel_sph_reorder_data_and_find_cell_start_ale", kModule, __LINE__}, streams,
                {cellStart, cellEnd, keys, index, cellCount}, n, last,
                pair(sortedPositions, positions), pair(sortedVelocities, velocities),
                pair(sortedDensities, densities), pair(sortedPressures, pressures),
                pair(sortedEnergies, energies), pair(sortedSoundSpeeds, soundSpeeds),
                pair(sortedVolumes, volumes), pair(sortedParts, parts), pair(sortedStatus, status));
}

}  // extern "C"

namespace {

template <class Real>
void reorder_solid_ale(uint32_t* cellStart, uint32_t* cellEnd, Real4<Real>* sortedPositions,
                       Real4<Real>* sortedVelocities, Real* sortedDensities, Real* sortedPressures,
                       Real* sortedEnergies, Real* sortedSoundSpeeds, Real4<Real>* sortedStressA,
                       Real4<Real>* sortedStressB, Real* sortedHistory, Real* sortedVolumes,
                       uint32_t* sortedParts, uint32_t* sortedStatus, const uint32_t* keys,
                       const uint32_t* index, const Real4<Real>* positions,
                       const Real4<Real>* velocities, const Real* densities, const Real* pressures,
                       const Real* energies, const Real* soundSpeeds, const Real4<Real>* stressA,
                       const Real4<Real>* stressB, const Real* history, const Real* volumes,
                       const uint32_t* parts, const uint32_t* status, uint32_t n,
                       uint32_t cellCount, uint32_t last, uint32_t historyParticles,
                       cudaStream_t* streams, int line) {
  const cudaStream_t stream =
      begin({"kernel_sph_reorder_data_and_find_cell_start_solid_ale", kModule, line}, streams);
  clear(cellStart, uint64_t{cellCount} + 1, streams);
  clear(cellEnd, uint64_t{cellCount} + 1, streams);
  const CellTables tables{cellStart, cellEnd, keys, index, cellCount};
  launch_kernel<kernel_sph_reorder_data_and_find_cell_start_solid_ale<
      Real, Real4<Real>, Real4<Real>, Real, Real, Real, Real, Real4<Real>, Real4<Real>, Real,
      uint32_t, uint32_t>>(n, stream, tables, n, last, sortedHistory, history, historyParticles,
                           pair(sortedPositions, positions), pair(sortedVelocities, velocities),
                           pair(sortedDensities, densities), pair(sortedPressures, pressures),
                           pair(sortedEnergies, energies), pair(sortedSoundSpeeds, soundSpeeds),
                           pair(sortedStressA, stressA), pair(sortedStressB, stressB),
                           pair(sortedVolumes, volumes), pair(sortedParts, parts),
                           pair(sortedStatus, status));
}

template <class Real>
void reorder_solid(uint32_t* cellStart, uint32_t* cellEnd, Real4<Real>* sortedPositions,
                   Real4<Real>* sortedVelocities, Real* sortedDensities, Real4<Real>* sortedStressA,
                   Real4<Real>* sortedStressB, Real* sortedPressures, Real* sortedEnergies,
                   Real* sortedSoundSpeeds, Real4<Real>* sortedArtificialA,
                   Real4<Real>* sortedArtificialB, uint32_t* sortedParts, uint32_t* sortedStatus,
                   const uint32_t* keys, const uint32_t* index, const Real4<Real>* positions,
                   const Real4<Real>* velocities, const Real* densities, const Real4<Real>* stressA,
                   const Real4<Real>* stressB, const Real* pressures, const Real* energies,
                   const Real* soundSpeeds, const Real4<Real>* artificialA,
                   const Real4<Real>* artificialB, const uint32_t* parts, const uint32_t* status,
                   uint32_t n, uint32_t cellCount, uint32_t last, cudaStream_t* streams, int line) {
  reorder<true>(
      {"kernel_sph_reorder", kModule, line}, streams, {cellStart, cellEnd, keys, index, cellCount},
      n, last, pair(sortedPositions, positions), pair(sortedVelocities, velocities),
      pair(sortedDensities, densities), pair(sortedStressA, stressA), pair(sortedStressB, stressB),
      pair(sortedPressures, pressures), pair(sortedEnergies, energies),
      pair(sortedSoundSpeeds, soundSpeeds), pair(sortedArtificialA, artificialA),
      pair(sortedArtificialB, artificialB), pair(sortedParts, parts), pair(sortedStatus, status));
}

template <class Real>
void reorder_pos_vel(uint32_t* cellStart, uint32_t* cellEnd, Real* sortedPositions,
                     Real* sortedVelocities, int32_t* sortedValues, const uint32_t* keys,
                     const uint32_t* index, const Real* positions, const Real* velocities,
                     const int32_t* values, uint32_t n, uint32_t cellCount, cudaStream_t* streams,
                     int line) {
  // Four reals per particle, gathered as one record.
  using R4 = Real4<Real>;
  reorder<true>(
      {"kernel_sph_reorder_data_and_find_cell_start_pos_vel", kModule, line}, streams,
      {cellStart, cellEnd, keys, index, cellCount}, n, 0xFFFFFFFFu,
      pair(reinterpret_cast<R4*>(sortedPositions), reinterpret_cast<const R4*>(positions)),
      pair(reinterpret_cast<R4*>(sortedVelocities), reinterpret_cast<const R4*>(velocities)),
      pair(sortedValues, values));
}

template <class Real>
void sort_density(Real* sortedDensities, Real* sortedPressures, Real* sortedSoundSpeeds,
                  const uint32_t* index, const Real* densities, const Real* pressures,
                  const Real* soundSpeeds, uint32_t n, uint32_t last, cudaStream_t* streams,
                  int line) {
  reorder<false>({"kernel_sph_sort_density", kModule, line}, streams,
                 {nullptr, nullptr, nullptr, index, 0}, n, last, pair(sortedDensities, densities),
                 pair(sortedPressures, pressures), pair(sortedSoundSpeeds, soundSpeeds));
}

template <class Real>
void emitter(Real4<Real>* positions, Real4<Real>* velocities, uint32_t* status,
             const uint32_t* parts, const Real* properties, int n, Real dt, cudaStream_t* streams,
             int line) {
  const cudaStream_t stream = begin({"kernel_sph_emitter", kModule, line}, streams);
  launch_kernel<kernel_sph_emitter<Real>>(count_of(n), stream, positions, velocities, status, parts,
                                          properties, dt, n);
}

template <class Real>
void erosion(uint32_t* status, const Real4<Real>* positions, uint32_t n, cudaStream_t* streams,
             int line) {
  const cudaStream_t stream = begin({"kernel_sph_erosion", kModule, line}, streams);
  launch_kernel<kernel_sph_erosion<Real>>(n, stream, status, positions, n);
}

void set_part_state(const char* kernel, uint32_t* status, const uint32_t* parts, uint32_t part,
                    uint32_t state, int n, cudaStream_t* streams, int line) {
  const cudaStream_t stream = begin({kernel, kModule, line}, streams);
  launch_kernel<kernel_sph_set_part_state>(count_of(n), stream, status, parts, part, state, n);
}

template <class Real>
void gravity_work(const uint32_t* status, const Real4<Real>* velocities, Real* work, uint32_t n,
                  cudaStream_t* streams, double dt, int line) {
  const cudaStream_t stream = begin({"kernel_sph_gracity_work", kModule, line}, streams);
  launch_kernel<kernel_sph_gravity_work<Real>>(n, stream, status, velocities, work,
                                               static_cast<Real>(dt), n);
}

template <class Real>
void gravity_kick_work(const uint32_t* status, const Real4<Real>* start,
                       const Real4<Real>* velocities, Real* work, uint32_t n,
                       cudaStream_t* streams, double span, int line) {
  const cudaStream_t stream = begin({"kernel_sph_gravity_kick_work", kModule, line}, streams);
  launch_kernel<kernel_sph_gravity_kick_work<Real>>(n, stream, status, start, velocities, work,
                                                    static_cast<Real>(span), n);
}

// The ignition sweeps never wait: check, then the kernel on the first stream
// or the default stream. The neighbours are the particle set itself, or the
// copies of the multi-GPU sweep (which needs a stream array).
template <class Real>
void compute_ignition(const char* kernel, const Real4<Real>* sortedPositions, Real* lighting,
                      const Real* properties, const uint32_t* sortedParts,
                      const uint32_t* cellStart, const uint32_t* cellEnd, const uint32_t* index,
                      const IgnitionNeighbours<Real>& near, uint32_t* done, const Real* second,
                      Real threshold, uint32_t n, cudaStream_t* streams, int line) {
  const cudaStream_t stream = begin_without_wait({kernel, kModule, line}, streams);
  launch_kernel<kernel_compute_ignition<Real>>(n, stream, sortedPositions, lighting, properties,
                                               sortedParts, cellStart, cellEnd, index, done, second,
                                               threshold, near, n);
}

template <class Real>
void smooth_ignition(const Real4<Real>* sortedPositions, const Real* lighting,
                     const Real* properties, const uint32_t* sortedParts, const uint32_t* cellStart,
                     const uint32_t* cellEnd, const uint32_t* index, Real* smoothed, uint32_t n,
                     cudaStream_t* streams, int line) {
  const cudaStream_t stream =
      begin_without_wait({"kernel_smooth_ignition", kModule, line}, streams);
  launch_kernel<kernel_smooth_ignition<Real>>(n, stream, sortedPositions, lighting, properties,
                                              sortedParts, cellStart, cellEnd, index, smoothed, n);
}

template <class Real>
void detonate(const Real4<Real>* positions, const uint32_t* parts, Real* lighting, uint32_t part,
              uint32_t n, cudaStream_t* streams, float x, float y, float z, float radius,
              float velocity, double time, int line) {
  const cudaStream_t stream = begin({"kernel_sph_detonate_He", kModule, line}, streams);
  launch_kernel<kernel_sph_detonate_he<Real>>(n, stream, positions, parts, lighting, part, x, y, z,
                                              radius, velocity, time, n);
}

}  // namespace

extern "C" {

void kernelSPHReorderDataAndFindCellStartSolidAle(
    uint32_t* cellStart, uint32_t* cellEnd, float4* sortedPositions, float4* sortedVelocities,
    float* sortedDensities, float* sortedPressures, float* sortedEnergies, float* sortedSoundSpeeds,
    float4* sortedStressA, float4* sortedStressB, float* sortedHistory, float* sortedVolumes,
    uint32_t* sortedParts, uint32_t* sortedStatus, const uint32_t* keys, const uint32_t* index,
    const float4* positions, const float4* velocities, const float* densities,
    const float* pressures, const float* energies, const float* soundSpeeds, const float4* stressA,
    const float4* stressB, const float* history, const float* volumes, const uint32_t* parts,
    const uint32_t* status, uint32_t n, uint32_t cellCount, uint32_t last,
    uint32_t historyParticles, cudaStream_t* streams) {
  reorder_solid_ale<float>(cellStart, cellEnd, sortedPositions, sortedVelocities, sortedDensities,
                           sortedPressures, sortedEnergies, sortedSoundSpeeds, sortedStressA,
                           sortedStressB, sortedHistory, sortedVolumes, sortedParts, sortedStatus,
                           keys, index, positions, velocities, densities, pressures, energies,
                           soundSpeeds, stressA, stressB, history, volumes, parts, status, n,
                           cellCount, last, historyParticles, streams, __LINE__);
}
void kernelSPHReorderDataAndFindCellStartSolidAle_d(
    uint32_t* cellStart, uint32_t* cellEnd, double4* sortedPositions, double4* sortedVelocities,
    double* sortedDensities, double* sortedPressures, double* sortedEnergies,
    double* sortedSoundSpeeds, double4* sortedStressA, double4* sortedStressB,
    double* sortedHistory, double* sortedVolumes, uint32_t* sortedParts, uint32_t* sortedStatus,
    const uint32_t* keys, const uint32_t* index, const double4* positions,
    const double4* velocities, const double* densities, const double* pressures,
    const double* energies, const double* soundSpeeds, const double4* stressA,
    const double4* stressB, const double* history, const double* volumes, const uint32_t* parts,
    const uint32_t* status, uint32_t n, uint32_t cellCount, uint32_t last,
    uint32_t historyParticles, cudaStream_t* streams) {
  reorder_solid_ale<double>(cellStart, cellEnd, sortedPositions, sortedVelocities, sortedDensities,
                            sortedPressures, sortedEnergies, sortedSoundSpeeds, sortedStressA,
                            sortedStressB, sortedHistory, sortedVolumes, sortedParts, sortedStatus,
                            keys, index, positions, velocities, densities, pressures, energies,
                            soundSpeeds, stressA, stressB, history, volumes, parts, status, n,
                            cellCount, last, historyParticles, streams, __LINE__);
}

void kernelSPHReorder(uint32_t* cellStart, uint32_t* cellEnd, float4* sortedPositions,
                      float4* sortedVelocities, float* sortedDensities, float4* sortedStressA,
                      float4* sortedStressB, float* sortedPressures, float* sortedEnergies,
                      float* sortedSoundSpeeds, float4* sortedArtificialA,
                      float4* sortedArtificialB, uint32_t* sortedParts, uint32_t* sortedStatus,
                      const uint32_t* keys, const uint32_t* index, const float4* positions,
                      const float4* velocities, const float* densities, const float4* stressA,
                      const float4* stressB, const float* pressures, const float* energies,
                      const float* soundSpeeds, const float4* artificialA,
                      const float4* artificialB, const uint32_t* parts, const uint32_t* status,
                      uint32_t n, uint32_t cellCount, uint32_t last, cudaStream_t* streams) {
  reorder_solid<float>(cellStart, cellEnd, sortedPositions, sortedVelocities, sortedDensities,
                       sortedStressA, sortedStressB, sortedPressures, sortedEnergies,
                       sortedSoundSpeeds, sortedArtificialA, sortedArtificialB, sortedParts,
                       sortedStatus, keys, index, positions, velocities, densities, stressA,
                       stressB, pressures, energies, soundSpeeds, artificialA, artificialB, parts,
                       status, n, cellCount, last, streams, __LINE__);
}
void kernelSPHReorder_d(uint32_t* cellStart, uint32_t* cellEnd, double4* sortedPositions,
                        double4* sortedVelocities, double* sortedDensities, double4* sortedStressA,
                        double4* sortedStressB, double* sortedPressures, double* sortedEnergies,
                        double* sortedSoundSpeeds, double4* sortedArtificialA,
                        double4* sortedArtificialB, uint32_t* sortedParts, uint32_t* sortedStatus,
                        const uint32_t* keys, const uint32_t* index, const double4* positions,
                        const double4* velocities, const double* densities, const double4* stressA,
                        const double4* stressB, const double* pressures, const double* energies,
                        const double* soundSpeeds, const double4* artificialA,
                        const double4* artificialB, const uint32_t* parts, const uint32_t* status,
                        uint32_t n, uint32_t cellCount, uint32_t last, cudaStream_t* streams) {
  reorder_solid<double>(cellStart, cellEnd, sortedPositions, sortedVelocities, sortedDensities,
                        sortedStressA, sortedStressB, sortedPressures, sortedEnergies,
                        sortedSoundSpeeds, sortedArtificialA, sortedArtificialB, sortedParts,
                        sortedStatus, keys, index, positions, velocities, densities, stressA,
                        stressB, pressures, energies, soundSpeeds, artificialA, artificialB, parts,
                        status, n, cellCount, last, streams, __LINE__);
}

void kernelSPHReorderDataAndFindCellStartPosVel(uint32_t* cellStart, uint32_t* cellEnd,
                                                float* sortedPositions, float* sortedVelocities,
                                                int32_t* sortedValues, const uint32_t* keys,
                                                const uint32_t* index, const float* positions,
                                                const float* velocities, const int32_t* values,
                                                uint32_t n, uint32_t cellCount,
                                                cudaStream_t* streams) {
  reorder_pos_vel<float>(cellStart, cellEnd, sortedPositions, sortedVelocities, sortedValues, keys,
                         index, positions, velocities, values, n, cellCount, streams, __LINE__);
}
void kernelSPHReorderDataAndFindCellStartPosVel_d(uint32_t* cellStart, uint32_t* cellEnd,
                                                  double* sortedPositions, double* sortedVelocities,
                                                  int32_t* sortedValues, const uint32_t* keys,
                                                  const uint32_t* index, const double* positions,
                                                  const double* velocities, const int32_t* values,
                                                  uint32_t n, uint32_t cellCount,
                                                  cudaStream_t* streams) {
  reorder_pos_vel<double>(cellStart, cellEnd, sortedPositions, sortedVelocities, sortedValues, keys,
                          index, positions, velocities, values, n, cellCount, streams, __LINE__);
}

void kernelSPHFindCellStart(uint32_t* cellStart, uint32_t* cellEnd, const uint32_t* keys,
                            uint32_t n, uint32_t cellCount, cudaStream_t* streams) {
  reorder<true>({"kernel_sph_find_cell_start", kModule, __LINE__}, streams,
                {cellStart, cellEnd, keys, nullptr, cellCount}, n, 0u);
}

void kernelSPHSortDensity(float* sortedDensities, float* sortedPressures, float* sortedSoundSpeeds,
                          const uint32_t* index, const float* densities, const float* pressures,
                          const float* soundSpeeds, uint32_t n, uint32_t last,
                          cudaStream_t* streams) {
  sort_density<float>(sortedDensities, sortedPressures, sortedSoundSpeeds, index, densities,
                      pressures, soundSpeeds, n, last, streams, __LINE__);
}
void kernelSPHSortDensity_d(double* sortedDensities, double* sortedPressures,
                            double* sortedSoundSpeeds, const uint32_t* index,
                            const double* densities, const double* pressures,
                            const double* soundSpeeds, uint32_t n, uint32_t last,
                            cudaStream_t* streams) {
  sort_density<double>(sortedDensities, sortedPressures, sortedSoundSpeeds, index, densities,
                       pressures, soundSpeeds, n, last, streams, __LINE__);
}

void kernelSPHReorderFragments(uint32_t* sortedValues, const uint32_t* index,
                               const uint32_t* values, uint32_t n, uint32_t last,
                               cudaStream_t* streams) {
  reorder<false>({"kernel_sph_reorder_fragments", kModule, __LINE__}, streams,
                 {nullptr, nullptr, nullptr, index, 0}, n, last, pair(sortedValues, values));
}

void kernelextractdoubletofloat(const double* source, float* destination, uint32_t n,
                                cudaStream_t stream) {
  launch_kernel<kernel_extract_double_to_float>(n, stream, source, destination, n);
}

void kernelEmitter(float4* positions, float4* velocities, uint32_t* status, const uint32_t* parts,
                   const float* partProperties, int n, float dt, float, cudaStream_t* streams) {
  emitter<float>(positions, velocities, status, parts, partProperties, n, dt, streams, __LINE__);
}
void kernelEmitter_d(double4* positions, double4* velocities, uint32_t* status,
                     const uint32_t* parts, const double* partProperties, int n, double dt, double,
                     cudaStream_t* streams) {
  emitter<double>(positions, velocities, status, parts, partProperties, n, dt, streams, __LINE__);
}

void kernelSPHErosion(uint32_t* status, const float4* positions, uint32_t n,
                      cudaStream_t* streams) {
  erosion<float>(status, positions, n, streams, __LINE__);
}
void kernelSPHErosion_d(uint32_t* status, const double4* positions, uint32_t n,
                        cudaStream_t* streams) {
  erosion<double>(status, positions, n, streams, __LINE__);
}

void kernelSPHDeactivateGeomid(uint32_t* status, const uint32_t* parts, uint32_t part, int n,
                               cudaStream_t* streams) {
  set_part_state("kernel_sph_deactivate_geomid", status, parts, part, kDeactivated, n, streams,
                 __LINE__);
}
void kernelSPHActivateGeomid(uint32_t* status, const uint32_t* parts, uint32_t part, int n,
                             cudaStream_t* streams) {
  set_part_state("kernel_sph_activate_geomid", status, parts, part, kActive, n, streams, __LINE__);
}

void kernelSPHGravityWork(const uint32_t* status, const float4* velocities, float* work, uint32_t n,
                          cudaStream_t* streams, double dt) {
  gravity_work<float>(status, velocities, work, n, streams, dt, __LINE__);
}
void kernelSPHGravityWork_d(const uint32_t* status, const double4* velocities, double* work,
                            uint32_t n, cudaStream_t* streams, double dt) {
  gravity_work<double>(status, velocities, work, n, streams, dt, __LINE__);
}

void kernelSPHGravityKickWork(const uint32_t* status, const float4* start,
                              const float4* velocities, float* work, uint32_t n,
                              cudaStream_t* streams, double span) {
  gravity_kick_work<float>(status, start, velocities, work, n, streams, span, __LINE__);
}
void kernelSPHGravityKickWork_d(const uint32_t* status, const double4* start,
                                const double4* velocities, double* work, uint32_t n,
                                cudaStream_t* streams, double span) {
  gravity_kick_work<double>(status, start, velocities, work, n, streams, span, __LINE__);
}

void kernelSPHDetonateHE(const float4* positions, const uint32_t* parts, float* lightingTimes,
                         uint32_t part, uint32_t n, cudaStream_t* streams, float x, float y,
                         float z, float radius, float velocity, double time) {
  detonate<float>(positions, parts, lightingTimes, part, n, streams, x, y, z, radius, velocity,
                  time, __LINE__);
}
void kernelSPHDetonateHE_d(const double4* positions, const uint32_t* parts, double* lightingTimes,
                           uint32_t part, uint32_t n, cudaStream_t* streams, float x, float y,
                           float z, float radius, float velocity, double time) {
  detonate<double>(positions, parts, lightingTimes, part, n, streams, x, y, z, radius, velocity,
                   time, __LINE__);
}

void kernelComputeIgnition(const float4* sortedPositions, float* lightingTimes,
                           const float* partProperties, const uint32_t* sortedParts,
                           const uint32_t* cellStart, const uint32_t* cellEnd,
                           const uint32_t* index, uint32_t* done, int, const float* secondTimes,
                           float threshold, uint32_t n, cudaStream_t* streams) {
  compute_ignition<float>("kernel_compute_ignition", sortedPositions, lightingTimes, partProperties,
                          sortedParts, cellStart, cellEnd, index,
                          {sortedPositions, lightingTimes, index, sortedParts}, done, secondTimes,
                          threshold, n, streams, __LINE__);
}
void kernelComputeIgnition_d(const double4* sortedPositions, double* lightingTimes,
                             const double* partProperties, const uint32_t* sortedParts,
                             const uint32_t* cellStart, const uint32_t* cellEnd,
                             const uint32_t* index, uint32_t* done, int, const double* secondTimes,
                             double threshold, uint32_t n, cudaStream_t* streams) {
  compute_ignition<double>("kernel_compute_ignition", sortedPositions, lightingTimes,
                           partProperties, sortedParts, cellStart, cellEnd, index,
                           {sortedPositions, lightingTimes, index, sortedParts}, done, secondTimes,
                           threshold, n, streams, __LINE__);
}

void kernelSmoothIgnition(const float4* sortedPositions, const float* lightingTimes,
                          const float* partProperties, const uint32_t* sortedParts,
                          const uint32_t* cellStart, const uint32_t* cellEnd, const uint32_t* index,
                          float* smoothed, int, uint32_t n, cudaStream_t* streams) {
  smooth_ignition<float>(sortedPositions, lightingTimes, partProperties, sortedParts, cellStart,
                         cellEnd, index, smoothed, n, streams, __LINE__);
}
void kernelSmoothIgnition_d(const double4* sortedPositions, const double* lightingTimes,
                            const double* partProperties, const uint32_t* sortedParts,
                            const uint32_t* cellStart, const uint32_t* cellEnd,
                            const uint32_t* index, double* smoothed, int, uint32_t n,
                            cudaStream_t* streams) {
  smooth_ignition<double>(sortedPositions, lightingTimes, partProperties, sortedParts, cellStart,
                          cellEnd, index, smoothed, n, streams, __LINE__);
}

void kernelComputeIgnitionMGPU(const float4* sortedPositions, float* lightingTimes,
                               const float* partProperties, const uint32_t* sortedParts,
                               const uint32_t* cellStart, const uint32_t* cellEnd,
                               const uint32_t* index, const float4* neighbourPositions,
                               const float* neighbourTimes, const uint32_t* neighbourParts,
                               uint32_t* done, int, const float* secondTimes, float threshold,
                               uint32_t n, cudaStream_t* streams) {
  if (streams == nullptr) return;  // stream-only launcher
  compute_ignition<float>("kernel_compute_ignition_mgpu", sortedPositions, lightingTimes,
                          partProperties, sortedParts, cellStart, cellEnd, index,
                          {neighbourPositions, neighbourTimes, nullptr, neighbourParts}, done,
                          secondTimes, threshold, n, streams, __LINE__);
}
void kernelComputeIgnitionMGPU_d(const double4* sortedPositions, double* lightingTimes,
                                 const double* partProperties, const uint32_t* sortedParts,
                                 const uint32_t* cellStart, const uint32_t* cellEnd,
                                 const uint32_t* index, const double4* neighbourPositions,
                                 const double* neighbourTimes, const uint32_t* neighbourParts,
                                 uint32_t* done, int, const double* secondTimes, double threshold,
                                 uint32_t n, cudaStream_t* streams) {
  if (streams == nullptr) return;  // stream-only launcher
  compute_ignition<double>("kernel_compute_ignition_mgpu", sortedPositions, lightingTimes,
                           partProperties, sortedParts, cellStart, cellEnd, index,
                           {neighbourPositions, neighbourTimes, nullptr, neighbourParts}, done,
                           secondTimes, threshold, n, streams, __LINE__);
}

void kernelIgnitionOtherGpuReady(const uint32_t* received, const uint32_t* map, uint32_t* done,
                                 uint32_t n, cudaStream_t* streams) {
  if (streams == nullptr) return;  // stream-only launcher
  const cudaStream_t stream =
      begin_without_wait({"kernel_ignition_other_gpu_ready", kModule, __LINE__}, streams);
  launch_kernel<kernel_ignition_other_gpu_ready>(n, stream, received, map, done, n);
}

}  // extern "C"

// Multi-GPU particle exchange ------------------------------------------------

namespace {

template <class Real>
__global__ void kernel_sph_split_pos_balancing(const uint32_t* state, const uint32_t* owner,
                                               const Real4<Real>* positions, Real* x, Real* y,
                                               Real* z, uint32_t gpu, bool all, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) split_balancing_body(i, state, owner, positions, x, y, z, gpu, all);
}

template <class Real>
__global__ void kernel_sph_calculate_hash_mgpu(const uint32_t* keys, const uint32_t* index,
                                               uint32_t* mgpuKeys, const uint32_t* cellStart,
                                               const uint32_t* cellEnd, GpuBlocks blocks,
                                               uint32_t n) {
  KESTROM_THREAD_INDEX(i, n)
  halo_key_body(i, keys, index, mgpuKeys, cellStart, cellEnd, blocks, module_params<Real>());
}

template <class Real>
__global__ void kernel_sph_extract_hash_mgpu(const uint32_t* mgpuKeys, uint32_t* keys,
                                             uint32_t* index, uint32_t g, uint32_t first,
                                             uint32_t count, uint32_t end) {
  KESTROM_THREAD_INDEX(i, end)
  extract_hash_body(i, mgpuKeys, keys, index, g, first, count, module_params<Real>().max_cells);
}

template <class Real>
__global__ void kernel_sph_prepare_history_transfer(Real* packed, const uint32_t* map,
                                                    const Real* record, uint32_t values,
                                                    uint32_t count) {
  KESTROM_THREAD_INDEX(i, count)
  pack_history_body(i, packed, map, record, values, module_params<Real>().history_count, count);
}

template <class Real>
__global__ void kernel_sph_swap_history(const Real* packed, const uint32_t* map, Real* record,
                                        uint32_t values, uint32_t offset, uint32_t count,
                                        uint32_t particles) {
  KESTROM_THREAD_INDEX(i, count)
  unpack_history_body(i, packed, map, record, values, module_params<Real>().history_count, offset,
                      particles);
}

template <class R4>
__global__ void kernel_sph_prepare_eforce_transfer(R4* packed, const uint32_t* map,
                                                   const R4* records, uint32_t count) {
  KESTROM_THREAD_INDEX(i, count) packed[i] = records[map[i]];
}

template <class R4>
__global__ void kernel_sph_swap_eforce(const R4* packed, const uint32_t* map, R4* records,
                                       uint32_t offset, uint32_t count) {
  KESTROM_THREAD_INDEX(i, count) records[map[i + offset]] = packed[i];
}

template <class Real>
__global__ void kernel_sph_swap_particles(
    TransferArrays<const uint32_t, const Real, const Real4<Real>> received, const uint32_t* map,
    TransferArrays<uint32_t, Real, Real4<Real>> local, uint32_t offset, uint32_t count,
    int formulation) {
  KESTROM_THREAD_INDEX(i, count)
  swap_particles_body<Real>(i, received, map, local, offset, formulation);
}

// The gathers into sorted order of the increments (the fourth real only for
// the ALE formulations), the normalisation records and the references.
template <class Real>
struct IncrementGathers {
  GatherPair<Real4<Real>> record;
  GatherPair<Real> reals[4];
  GatherPair<uint32_t> flags;
};

template <class Real>
__global__ void kernel_sph_reorder_increments(IncrementGathers<Real> g, const uint32_t* index,
                                              bool fourth, uint32_t n) {
  KESTROM_THREAD_INDEX(i, n) {
    const uint32_t j = index[i];
    gather(i, j, g.record, g.reals[0], g.reals[1], g.reals[2], g.flags);
    if (fourth) gather(i, j, g.reals[3]);
  }
}

template <class... T>
__global__ void kernel_sph_reorder_upto(const uint32_t* index, uint32_t n, uint32_t last,
                                        GatherPair<T>... pairs) {
  KESTROM_THREAD_INDEX(i, n) {
    if (i <= last) gather(i, index[i], pairs...);
  }
}

template <class... T>
__global__ void kernel_gather_gpu_increments(uint32_t n, uint32_t k, uint32_t gpus, T*... arrays) {
  KESTROM_THREAD_INDEX(i, n) sum_sections(i, n, k, gpus, arrays...);
}

template <class Real, class... T>
__global__ void kernel_gather_gpu_increments_history(uint32_t n, uint32_t k, uint32_t gpus,
                                                     Real* history, T*... arrays) {
  KESTROM_THREAD_INDEX(i, n) {
    sum_sections(i, n, k, gpus, arrays...);
    sum_history_sections(i, n, k, gpus, history, module_params<Real>().history_count);
  }
}

// A stream-only exchange launch: without a stream array nothing is
// launched; else the pending-error check and the kernel on the first
// stream, not awaited.
template <auto Kernel, class... A>
void exchange(const char* kernel, int line, cudaStream_t* streams, uint64_t threads,
              const A&... args) {
  if (streams == nullptr) return;
  const cudaStream_t stream = begin_without_wait({kernel, kModule, line}, streams);
  launch_kernel<Kernel>(threads, stream, args...);
}

// The section sums of one GPU: unchecked, on the given stream.
template <class... T>
void gather_gpu(uint32_t n, int k, int gpus, cudaStream_t stream, T*... arrays) {
  launch_kernel<kernel_gather_gpu_increments<T...>>(n, stream, n, static_cast<uint32_t>(k),
                                                    gpu_count(gpus), arrays...);
}

template <class Real>
using TransferIn = TransferArrays<const uint32_t, const Real, const Real4<Real>>;
template <class Real>
using TransferOut = TransferArrays<uint32_t, Real, Real4<Real>>;

}  // namespace

// The exchange launchers of one precision.
#define KESTROM_EXCHANGE_LAUNCHERS(SUFFIX, R, R3, R4)                                              \
  void kernelSPHSplitPosBalancing##SUFFIX(const uint32_t* state, const uint32_t* owner,            \
                                          const R4* positions, R* x, R* y, R* z, int gpu, int all, \
                                          uint32_t n, cudaStream_t* streams) {                     \
    exchange<kernel_sph_split_pos_balancing<R>>("kernel_sph_split_pos_balancing", __LINE__,        \
                                                streams, n, state, owner, positions, x, y, z,      \
                                                static_cast<uint32_t>(gpu), all != 0, n);          \
  }                                                                                                \
  void kernelSPHCalculateHashMGPU##SUFFIX(                                                         \
      const uint32_t* sortedKeys, const uint32_t* index, uint32_t* mgpuKeys,                       \
      const uint32_t* cellStart, const uint32_t* cellEnd, const uint32_t* blockFirst,              \
      const uint32_t* blockCount, int gpus, uint32_t n, cudaStream_t* streams) {                   \
    exchange<kernel_sph_calculate_hash_mgpu<R>>(                                                   \
        "kernel_sph_calculate_hash_mgpu", __LINE__, streams, n, sortedKeys, index, mgpuKeys,       \
        cellStart, cellEnd, GpuBlocks{blockFirst, blockCount, gpu_count(gpus)}, n);                \
  }                                                                                                \
  void kernelSPHExtractHashMGPU##SUFFIX(const uint32_t* sortedMgpuKeys, uint32_t* keys,            \
                                        uint32_t* index, int gpu, uint32_t first, uint32_t count,  \
                                        uint32_t end, cudaStream_t* streams) {                     \
    exchange<kernel_sph_extract_hash_mgpu<R>>("kernel_sph_extract_hash_mgpu", __LINE__, streams,   \
                                              end, sortedMgpuKeys, keys, index,                    \
                                              static_cast<uint32_t>(gpu), first, count, end);      \
  }                                                                                                \
  void kernelSPHPrepareHistoryTransfer##SUFFIX(R* packed, const uint32_t* map, const R* record,    \
                                               uint32_t values, uint32_t count,                    \
                                               cudaStream_t* streams) {                            \
    exchange<kernel_sph_prepare_history_transfer<R>>("kernel_sph_prepare_history_transfer",        \
                                                     __LINE__, streams, count, packed, map,        \
                                                     record, values, count);                       \
  }                                                                                                \
  void kernelSPHSwapHistory##SUFFIX(const R* packed, const uint32_t* map, R* record,               \
                                    uint32_t values, uint32_t offset, uint32_t count,              \
                                    uint32_t particles, cudaStream_t* streams) {                   \
    exchange<kernel_sph_swap_history<R>>("kernel_sph_swap_history", __LINE__, streams, count,      \
                                         packed, map, record, values, offset, count, particles);   \
  }                                                                                                \
  void kernelSPHPrepareEforceTransfer##SUFFIX(R4* packed, const uint32_t* map, const R4* records,  \
                                              uint32_t count, cudaStream_t* streams) {             \
    exchange<kernel_sph_prepare_eforce_transfer<R4>>("kernel_sph_prepare_eforce_transfer",         \
                                                     __LINE__, streams, count, packed, map,        \
                                                     records, count);                              \
  }                                                                                                \
  void kernelSPHSwapEforce##SUFFIX(const R4* packed, const uint32_t* map, R4* records,             \
                                   uint32_t offset, uint32_t count, cudaStream_t* streams) {       \
    exchange<kernel_sph_swap_eforce<R4>>("kernel_sph_swap_eforce", __LINE__, streams, count,       \
                                         packed, map, records, offset, count);                     \
  }                                                                                                \
  void kernelSPHSwapParticles##SUFFIX(                                                             \
      const uint32_t* inFlagA, const uint32_t* inFlagB, const R4* inPositions,                     \
      const R4* inVelocities, const R* inSingle, const R4* inPairA, const R4* inPairB,             \
      const R* inFirst0, const R* inFirst1, const R* inFirst2, const R* inFirst3,                  \
      const uint32_t* inTag, const R4* inBetween, const R* inSecond0, const R* inSecond1,          \
      const R* inSecond2, const R* inSecond3, const uint32_t* map, uint32_t* flagA,                \
      uint32_t* flagB, R4* positions, R4* velocities, R* single, R4* pairA, R4* pairB, R* first0,  \
      R* first1, R* first2, R* first3, uint32_t* tag, R4* between, R* second0, R* second1,         \
      R* second2, R* second3, uint32_t offset, uint32_t count, int formulation,                    \
      cudaStream_t* streams) {                                                                     \
    const TransferIn<R> in{{inFlagA, inFlagB},                                                     \
                           inPositions,                                                            \
                           inVelocities,                                                           \
                           inSingle,                                                               \
                           {inPairA, inPairB},                                                     \
                           {inFirst0, inFirst1, inFirst2, inFirst3},                               \
                           inTag,                                                                  \
                           inBetween,                                                              \
                           {inSecond0, inSecond1, inSecond2, inSecond3}};                          \
    const TransferOut<R> out{{flagA, flagB},                                                       \
                             positions,                                                            \
                             velocities,                                                           \
                             single,                                                               \
                             {pairA, pairB},                                                       \
                             {first0, first1, first2, first3},                                     \
                             tag,                                                                  \
                             between,                                                              \
                             {second0, second1, second2, second3}};                                \
    exchange<kernel_sph_swap_particles<R>>("kernel_sph_swap_particles", __LINE__, streams, count,  \
                                           in, map, out, offset, count, formulation);              \
  }                                                                                                \
  void kernelSPHReorderIncrements##SUFFIX(                                                         \
      R4* outRecord, R* out0, R* out1, R* out2, R* out3, uint32_t* outFlags,                       \
      const uint32_t* index, const R4* inRecord, const R* in0, const R* in1, const R* in2,         \
      const R* in3, const uint32_t* inFlags, int formulation, uint32_t n, cudaStream_t* streams) { \
    exchange<kernel_sph_reorder_increments<R>>(                                                    \
        "kernel_sph_reorder_increments", __LINE__, streams, n,                                     \
        IncrementGathers<R>{pair(outRecord, inRecord),                                             \
                            {pair(out0, in0), pair(out1, in1), pair(out2, in2), pair(out3, in3)},  \
                            pair(outFlags, inFlags)},                                              \
        index, transfers_fourth(formulation), n);                                                  \
  }                                                                                                \
  void kernelSPHReorderNormalized##SUFFIX(                                                         \
      R3* outDiagonal, R3* outOffDiagonal, R* outValue, const uint32_t* index, const R3* diagonal, \
      const R3* offDiagonal, const R* value, uint32_t n, uint32_t last, cudaStream_t* streams) {   \
    exchange<kernel_sph_reorder_upto<R3, R3, R>>(                                                  \
        "kernel_sph_reorder_normalized", __LINE__, streams, n, index, n, last,                     \
        pair(outDiagonal, diagonal), pair(outOffDiagonal, offDiagonal), pair(outValue, value));    \
  }                                                                                                \
  void kernelSPHReorderVelref##SUFFIX(R4* outReferences, const uint32_t* index,                    \
                                      const R4* references, uint32_t n, uint32_t last,             \
                                      cudaStream_t* streams) {                                     \
    exchange<kernel_sph_reorder_upto<R4>>("kernel_sph_reorder_velref", __LINE__, streams, n,       \
                                          index, n, last, pair(outReferences, references));        \
  }                                                                                                \
  void kernelGatherGpuIncrements##SUFFIX(R* a, R* b, R4* c, R4* d, R* e, uint32_t n, int k,        \
                                         int gpus, cudaStream_t stream) {                          \
    gather_gpu(n, k, gpus, stream, a, b, c, d, e);                                                 \
  }                                                                                                \
  void kernelGatherGpuIncrements2##SUFFIX(R* a, R* b, R4* c, R4* d, R* e, R4* f, R4* g, R4* h,     \
                                          uint32_t n, int k, int gpus, cudaStream_t stream) {      \
    gather_gpu(n, k, gpus, stream, a, b, c, d, e, f, g, h);                                        \
  }                                                                                                \
  void kernelGatherGpuIncrements3##SUFFIX(R* a, R4* b, R4* c, R* d, uint32_t n, int k, int gpus,   \
                                          cudaStream_t stream) {                                   \
    gather_gpu(n, k, gpus, stream, a, b, c, d);                                                    \
  }                                                                                                \
  void kernelGatherGpuIncrements4##SUFFIX(R* a, R* b, R4* c, R* d, R* e, uint32_t n, int k,        \
                                          int gpus, cudaStream_t stream) {                         \
    gather_gpu(n, k, gpus, stream, a, b, c, d, e);                                                 \
  }                                                                                                \
  void kernelGatherGpuIncrements5##SUFFIX(R* a, R* b, R4* c, R* d, R* e, R4* f, R4* g, R* history, \
                                          uint32_t n, int k, int gpus, cudaStream_t stream) {      \
    launch_kernel<kernel_gather_gpu_increments_history<R, R, R, R4, R, R, R4, R4>>(                \
        n, stream, n, static_cast<uint32_t>(k), gpu_count(gpus), history, a, b, c, d, e, f, g);    \
  }                                                                                                \
  void kernelGatherGpuSingleIncrement##SUFFIX(R* a, uint32_t n, int k, int gpus,                   \
                                              cudaStream_t stream) {                               \
    gather_gpu(n, k, gpus, stream, a);                                                             \
  }                                                                                                \
  void kernelGatherGpuRenormalization##SUFFIX(R3* diagonal, R3* offDiagonal, R* count, uint32_t n, \
                                              int k, int gpus, cudaStream_t stream) {              \
    gather_gpu(n, k, gpus, stream, diagonal, offDiagonal, count);                                  \
  }                                                                                                \
  void kernelGatherGpuSingleGradient##SUFFIX(R3* gradient, uint32_t n, int k, int gpus,            \
                                             cudaStream_t stream) {                                \
    gather_gpu(n, k, gpus, stream, gradient);                                                      \
  }                                                                                                \
  void kernelGatherGpuNaXsph##SUFFIX(R4* shifting, R4* xsph, R4* normals, uint32_t n, int k,       \
                                     int gpus, cudaStream_t stream) {                              \
    gather_gpu(n, k, gpus, stream, shifting, xsph, normals);                                       \
  }                                                                                                \
  void kernelGatherGpuSolidNaXsph##SUFFIX(R4* a, R4* b, R4* c, R4* d, R4* e, R4* f, uint32_t n,    \
                                          int k, int gpus, cudaStream_t stream) {                  \
    gather_gpu(n, k, gpus, stream, a, b, c, d, e, f);                                              \
  }

extern "C" {
KESTROM_EXCHANGE_LAUNCHERS(, float, float3, float4)
KESTROM_EXCHANGE_LAUNCHERS(_d, double, double3, double4)
}  // extern "C"
#undef KESTROM_EXCHANGE_LAUNCHERS
// The field-derivative and finite-element launchers of this module.
#include "fluid_derivative_launchers.h"
#include "fluid_fe_launchers.h"
#include "fluid_contact_launchers.h"
