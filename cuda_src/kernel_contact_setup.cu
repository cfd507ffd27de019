// Contact polygon set-up kernels and their launchers: single-precision
// coordinates, normals, areas and altitudes, bounding spheres and widths,
// width binning and group classification, key start and end, counts, group
// widths and the group-local to polygon index conversion. The per-thread
// work is in inc/gpu/contact_kernel_bodies.h.
#include "device/device.h"
#include "gpu/contact_kernel_bodies.h"
#include "gpu/kernel_contact_setup.h"
#include "gpu/launcher.h"

namespace {
constexpr const char* kTag = "cuda_src/kernel_contact_setup";
constexpr uint32_t kBlock = 256;
constexpr uint32_t kSmallBlock = 32;

uint64_t items(int32_t n) {
  return n > 0 ? static_cast<uint64_t>(n) : 0u;
}
}  // namespace

namespace contact {

// Box widths of the current size groups (the first group-count values).
__constant__ float const_width[kMaxGroupWidths];

__global__ void kernel_polygon_normal_area(const int32_t* active, const int4* polygons,
                                           const double* coord, float4* normalArea,
                                           float* maxAltitude, int64_t n) {
  KESTROM_THREAD_INDEX(i, n) normal_area_body(i, active, polygons, coord, normalArea, maxAltitude);
}

__global__ void kernel_convert_coord_to_float(const double* coord, float4* out, int64_t n) {
  KESTROM_THREAD_INDEX(k, n) convert_coord_body(k, coord, out);
}

__global__ void kernel_polygon_bounding_box(int32_t* active, const float* pene,
                                            const int4* polygons, const float4* coord,
                                            float4* spheres, float* width, float* statWidth,
                                            const float2* curvature, float defaultWidth,
                                            float halfBudget, int64_t n) {
  KESTROM_THREAD_INDEX(i, n)
  bounding_box_body(i, active, pene, polygons, coord, spheres, width, statWidth, curvature,
                    defaultWidth, halfBudget);
}

__global__ void kernel_set_box_size_order(const float* width, uint32_t* index, uint32_t* key,
                                          int32_t numGroups, int64_t n) {
  KESTROM_THREAD_INDEX(i, n) box_size_order_body(i, width, index, key, const_width, numGroups);
}

__global__ void kernel_set_box_size_order_even(const float* width, uint32_t* index, uint32_t* key,
                                               int32_t numBins, float binSize, int64_t n) {
  KESTROM_THREAD_INDEX(i, n) box_size_order_even_body(i, width, index, key, numBins, binSize);
}

__global__ void kernel_find_start_end(uint32_t* start, uint32_t* end, const uint32_t* keys,
                                      uint32_t entries, int64_t n) {
  KESTROM_THREAD_INDEX(i, n) start_end_body(i, n, keys, entries, start, end);
}

__global__ void kernel_calc_num_per_cell(int32_t* counts, const uint32_t* start,
                                         const uint32_t* end, int64_t n) {
  KESTROM_THREAD_INDEX(k, n) num_per_cell_body(k, counts, start, end);
}

__global__ void kernel_get_width(float* groupWidths, const uint32_t* keys,
                                 const uint32_t* groupEnds, float binSize, int64_t n) {
  KESTROM_THREAD_INDEX(g, n) get_width_body(g, groupWidths, keys, groupEnds, binSize);
}

__global__ void kernel_set_correct_index(uint32_t* index, const uint32_t* table, int64_t n) {
  KESTROM_THREAD_INDEX(i, n) correct_index_body(i, index, table);
}

}  // namespace contact

using namespace contact;

void kernelContactPolygonNormalArea(const int32_t* active, const int4* polygons,
                                    const double* coord, float4* normalArea, float* maxAltitude,
                                    int32_t numPolygons, cudaStream_t stream) {
  launch::run<kernel_polygon_normal_area>(
      {"kernel_normal_area", kTag, __LINE__}, items(numPolygons), kBlock, stream, active, polygons,
      coord, normalArea, maxAltitude, static_cast<int64_t>(items(numPolygons)));
}

void kernelContactConvertCoordToFloat(const double* coord, float4* out, int32_t numNodes,
                                      cudaStream_t stream) {
  launch::run<kernel_convert_coord_to_float>({"kernel_convert_coord_to_float", kTag, __LINE__},
                                             items(numNodes), kBlock, stream, coord, out,
                                             static_cast<int64_t>(items(numNodes)));
}

void kernelContactPolygonBoundingBox(int32_t* active, const float* pene, const int4* polygons,
                                     const float4* coord, float4* spheres, float* width,
                                     float* statWidth, const float2* curvature, float defaultWidth,
                                     float halfBudget, int32_t numPolygons, cudaStream_t stream) {
  launch::run<kernel_polygon_bounding_box>(
      {"kernel_polygon_bounding_box", kTag, __LINE__}, items(numPolygons), kBlock, stream, active,
      pene, polygons, coord, spheres, width, statWidth, curvature, defaultWidth, halfBudget,
      static_cast<int64_t>(items(numPolygons)));
}

void kernelSetBoxSizeOrder(const float* width, uint32_t* index, uint32_t* key,
                           const float* groupWidths, int32_t numGroups, int32_t numPolygons) {
  const int32_t groups = numGroups < kMaxGroupWidths ? numGroups : kMaxGroupWidths;
  if (groups > 0) {
    __gpuErrorCheck(cudaMemcpyToSymbol(const_width, groupWidths,
                                       static_cast<std::size_t>(groups) * sizeof(float)),
                    kTag, __LINE__);
  }
  launch::run<kernel_set_box_size_order>({"kernel_set_box_size_order", kTag, __LINE__},
                                         items(numPolygons), kBlock, nullptr, width, index, key,
                                         groups, static_cast<int64_t>(items(numPolygons)));
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
}

void kernelSetBoxSizeOrderEven(const float* width, uint32_t* index, uint32_t* key, int32_t numBins,
                               int32_t numPolygons, float binSize) {
  launch::run<kernel_set_box_size_order_even>(
      {"kernel_set_box_size_order_even", kTag, __LINE__}, items(numPolygons), kBlock, nullptr,
      width, index, key, numBins, binSize, static_cast<int64_t>(items(numPolygons)));
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
}

void kernelFindStartEnd(uint32_t* start, uint32_t* end, const uint32_t* keys, int32_t n,
                        int32_t numKeys) {
  const std::size_t entries = items(numKeys);
  __gpuErrorCheck(cudaMemset(start, 0, entries * sizeof(uint32_t)), kTag, __LINE__);
  __gpuErrorCheck(cudaMemset(end, 0, entries * sizeof(uint32_t)), kTag, __LINE__);
  launch::run<kernel_find_start_end>({"kernel_find_start_end", kTag, __LINE__}, items(n), kBlock,
                                     nullptr, start, end, keys, static_cast<uint32_t>(entries),
                                     static_cast<int64_t>(items(n)));
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
}

void kernelCalcNumPerCell(int32_t* counts, const uint32_t* start, const uint32_t* end,
                          int32_t numKeys, cudaStream_t stream) {
  launch::run<kernel_calc_num_per_cell>({"kernel_set_polygon_list_per_boxes", kTag, __LINE__},
                                        items(numKeys), kSmallBlock, stream, counts, start, end,
                                        static_cast<int64_t>(items(numKeys)));
}

void kernelGetWidth(float* groupWidths, const uint32_t* keys, const uint32_t* groupEnds,
                    int32_t numGroups, float binSize) {
  launch::run<kernel_get_width>({"kernel_get_width", kTag, __LINE__}, items(numGroups), kSmallBlock,
                                nullptr, groupWidths, keys, groupEnds, binSize,
                                static_cast<int64_t>(items(numGroups)));
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
}

void kernelSetCorrectIndex(uint32_t* index, const uint32_t* table, int32_t n, cudaStream_t stream) {
  launch::run<kernel_set_correct_index>({"kernel_set_correct_index", kTag, __LINE__}, items(n),
                                        kBlock, stream, index, table,
                                        static_cast<int64_t>(items(n)));
}
