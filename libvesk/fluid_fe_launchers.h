// The fluid module's finite-element launchers: the signed-distance grid,
// face keys in the particle grid with their cell bounds, near-face particle
// keys and the per-node kernels. Part of kernel_sph_fluid.cu, included at
// its end: the kernels read that module's parameter block. The per-thread
// work is in fluid_fe_bodies.h.
#pragma once

#include <cstdio>

#include "fluid_fe_bodies.h"

namespace {

// Entry points launch kernels whose threads mostly pass their index to a body function, which does
// the work for one grid node, face, particle or mesh node. The near-face search spans several
// calls: faces are keyed by grid cell, the keys are sorted outside these launchers, the cell
// bounds are built from the sorted keys, and the particle hash then walks those bounds. Grid
// kernels read the module's shared parameter block. The signed-distance and face-key launchers
// fill it first, while the particle-key launcher takes no parameters and relies on what the block
// already holds.
__global__ void kernel_compute_signed_distance(float* distances, int dimension, uint32_t n) {
  KESTROM_THREAD_INDEX(t, n) signed_distance_body(t, distances, dimension, module_params<float>());
}

__global__ void kernel_calculate_fe_hash(const int32_t* faces, const float* nodes, uint32_t* keys,
                                         uint32_t* index, float* radii, uint32_t n) {
  // A face whose centre lies outside the grid box still gets an entry, with key max_cells, so
  // keys, index and radii need n elements each.
  KESTROM_THREAD_INDEX(f, n)
  face_hash_body(f, faces, nodes, keys, index, radii, module_params<float>());
}

__global__ void kernel_find_cell_start_fe(uint32_t* start, uint32_t* end, const uint32_t* keys,
                                          uint32_t n, uint32_t cell_count) {
  // Needs ascending keys, because bounds come from comparing neighbouring places. Sorted keys 2,
  // 2, 5 give start[2] = 0, end[2] = 2, start[5] = 2 and end[5] = 3. Cells without a face are not
  // written here.
  KESTROM_THREAD_INDEX(i, n) find_cell_start_body(i, start, end, keys, n, cell_count);
}

// Dim is a compile-time value because the body drops the z-layer test when it is 2. With near
// equal to 0, near_keys and near_index stay unwritten and the face table is not read.
template <int Dim>
__global__ void kernel_sph_calculate_sph_with_fe_hash(uint32_t* keys, uint32_t* index,
                                                      uint32_t* near_keys, uint32_t* near_index,
                                                      const float4* positions, int near,
                                                      FaceCells<float> faces, int n) {
  KESTROM_THREAD_INDEX(i, n)
  fe_particle_hash_body<Dim>(i, keys, index, near_keys, near_index, positions, near, faces,
                             module_params<float>());
}

// One thread prints every node in order.
__global__ void kernel_sph_finite_element_buckets(const double* nodes, int n) {
  KESTROM_THREAD_INDEX(t, 1) {
    for (int i = 0; i < n; ++i) {
      // The index is widened before the multiplication, since 3 * i would overflow a 32-bit int
      // from i = 715827883 on.
      const double* x = nodes + 3 * uint64_t(i);
      printf("index %i node coord %e %e %e\n", i, x[0], x[1], x[2]);
    }
  }
}

// Part numbers are 1-based: a node of part 1 is tested against flags[0]. With that flag 0 and code
// -10 its coordinates are copied; with the flag 1 all three outputs take the fallback.
__global__ void kernel_sph_split_pos_fe(const int32_t* parts, const int32_t* flags,
                                        const int32_t* codes, const double* nodes, double* x,
                                        double* y, double fallback, double* z, int n) {
  KESTROM_THREAD_INDEX(i, n)
  split_position_fe_body(i, parts, flags, codes, nodes, x, y, fallback, z);
}

// The fourth velocity component is left out of the sum, and no root is taken: (3, 4, 0) gives 25.
__global__ void kernel_sph_velocity_square_norm(const uint32_t* state, const float4* velocities,
                                                float* out, int n) {
  KESTROM_THREAD_INDEX(i, n) velocity_square_norm_body(i, state, velocities, out);
}

__global__ void kernel_sph_fe_velocity_square_norm(const int32_t* parts, const int32_t* flags_a,
                                                   const int32_t* flags_b, const double* velocities,
                                                   double* out, int n) {
  KESTROM_THREAD_INDEX(i, n)
  fe_velocity_square_norm_body(i, parts, flags_a, flags_b, velocities, out);
}

// A launcher asked for what it does not do: a failing result under its
// module and line, so that the next check ends the run with exit code 1.
void refuse(const Site& site) {
  __gpuErrorCheck(cudaErrorInvalidValue, site.module, site.line);
}

}  // namespace

extern "C" {

void kernelComputeSignedDistance(float* distances, int dimension, SPHParams params) {
  (void)begin({"kernel_compute_signed_distance", kModule, __LINE__}, nullptr);
  // Must come before the launch, because the kernel takes the cell counts, origin and box walls
  // from the block and not from its arguments.
  copy_params(module_block<float>(), params, nullptr);
  // One distance per grid node, x running fastest. Counts 4, 3, 2 give 24 nodes, and node 17 is i
  // = 1, j = 1, k = 1. The product is formed in 64 bits, but the kernel indexes in 32, so it has
  // to fit there.
  const uint64_t nodes = uint64_t{params.cell_count_x} * params.cell_count_y * params.cell_count_z;
  launch_kernel<kernel_compute_signed_distance>(nodes, nullptr, distances, dimension,
                                                static_cast<uint32_t>(nodes));
}

// The unnamed float is ignored; the radii come from the face corners alone.
void kernelSPHCalculateFEHash(const int32_t* faces, const float* nodes, int faceCount,
                              uint32_t* faceKeys, uint32_t* faceIndex, float* faceRadii, float,
                              SPHParams params, cudaStream_t* streams) {
  (void)begin({"kernel_calculate_FE_hash", kModule, __LINE__}, nullptr);
  copy_params(module_block<float>(), params, streams);
  launch_kernel<kernel_calculate_fe_hash>(count_of(faceCount), nullptr, faces, nodes, faceKeys,
                                          faceIndex, faceRadii,
                                          static_cast<uint32_t>(count_of(faceCount)));
}

// Only the cell bounds are produced: no data is reordered, and the unnamed index array is not
// read.
void kernelSPHReorderDataAndFindCellStartFE(uint32_t* cellStart, uint32_t* cellEnd,
                                            const uint32_t* sortedFaceKeys, const uint32_t*,
                                            uint32_t cellCount, uint32_t faceCount,
                                            cudaStream_t* streams) {
  const Site site{"kernel_sph_reorder_data_and_find_cell_start_FE", kModule, __LINE__};
  if (streams != nullptr) {
    // The default stream only.
    refuse(site);
    // Leaves both bound arrays untouched.
    return;
  }
  (void)begin(site, nullptr);
  // Clearing comes first because the kernel writes only cells that occur among the keys. The extra
  // entry is for key cellCount itself, which the kernel also records.
  clear(cellStart, uint64_t{cellCount} + 1, nullptr);
  clear(cellEnd, uint64_t{cellCount} + 1, nullptr);
  launch_kernel<kernel_find_cell_start_fe>(faceCount, nullptr, cellStart, cellEnd, sortedFaceKeys,
                                           faceCount, cellCount);
}

void kernelSPHCalculateSPHwithFEHash(uint32_t* keys, uint32_t* index, uint32_t* nearKeys,
                                     uint32_t* nearIndex, const float4* positions, int n,
                                     int nearFace, int dimension, const uint32_t* faceCellStart,
                                     const uint32_t* faceCellEnd, const uint32_t* sortedFaceIndex,
                                     const int32_t* faces, const float* nodes, int range,
                                     cudaStream_t* streams) {
  const cudaStream_t stream =
      begin({"kernel_sph_calculate_SPH_with_FE_hash", kModule, __LINE__}, streams);
  // Filled by position: start and end have the same type, so swapping them would still compile and
  // break the walk.
  const FaceCells<float> cells{faceCellStart, faceCellEnd, sortedFaceIndex, faces, nodes, range};
  // Turns the run-time dimension into the template argument, which the lambda reads from the type
  // of dim.
  for_dimension(dimension, [&](auto dim) {
    launch_kernel<kernel_sph_calculate_sph_with_fe_hash<decltype(dim)::value>>(
        count_of(n), stream, keys, index, nearKeys, nearIndex, positions, nearFace, cells, n);
  });
}

void kernelSPHFiniteElementBuckets(const double* nodes, int nodeCount, cudaStream_t* streams) {
  const cudaStream_t stream =
      begin({"kernel_sph_finite_element_buckets", kModule, __LINE__}, streams);
  // The node count is passed as an argument and not as the thread count, since a single thread
  // loops over the nodes.
  launch_kernel<kernel_sph_finite_element_buckets>(1, stream, nodes, nodeCount);
}

void kernelSPHSplitPosFE(const int32_t* nodeParts, const int32_t* partFlags,
                         const int32_t* nodeCodes, const double* nodes, double* x, double* y,
                         double fallback, double* z, int nodeCount, cudaStream_t* streams) {
  const cudaStream_t stream = begin({"kernel_sph_split_pos_FE", kModule, __LINE__}, streams);
  // The fallback sits between y and z in the argument order, here as in the kernel and its body.
  launch_kernel<kernel_sph_split_pos_fe>(count_of(nodeCount), stream, nodeParts, partFlags,
                                         nodeCodes, nodes, x, y, fallback, z, nodeCount);
}

void kernelSPHVelocitySquareNorm(const uint32_t* state, const float4* velocities, float* out, int n,
                                 cudaStream_t* streams) {
  const cudaStream_t stream =
      begin({"kernel_sph_velocity_square_norm", kModule, __LINE__}, streams);
  launch_kernel<kernel_sph_velocity_square_norm>(count_of(n), stream, state, velocities, out, n);
}

void kernelSPHFEVelocitySquareNorm(const int32_t* nodeParts, const int32_t* partFlagsA,
                                   const int32_t* partFlagsB, const double* nodeVelocities,
                                   double* out, int nodeCount, cudaStream_t* streams) {
  const cudaStream_t stream =
      begin({"kernel_sph_FE_velocity_square_norm", kModule, __LINE__}, streams);
  // The flag arrays share a type, so their order matters: a node counts only where A is not 1 and
  // B is 1.
  launch_kernel<kernel_sph_fe_velocity_square_norm>(count_of(nodeCount), stream, nodeParts,
                                                    partFlagsA, partFlagsB, nodeVelocities, out,
                                                    nodeCount);
}

}  // extern "C"
