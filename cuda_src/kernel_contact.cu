// Contact grid and search kernels and their launchers: the grid hash of a
// polygon group, the cell start and end search, the reordering of sphere
// and activity data into group order, the candidate search and the fine
// search instances. The per-thread work is in inc/gpu/contact_kernel_bodies.h;
// the wrappers pass the grid block cparams in.
#include <utility>

#include "device/device.h"
#include "gpu/contact_kernel_bodies.h"
#include "gpu/kernel_contact.h"
#include "gpu/launcher.h"

namespace {
constexpr const char* kTag = "cuda_src/kernel_contact";
constexpr uint32_t kBlock = 256;

uint64_t items(int32_t n) {
  return n > 0 ? static_cast<uint64_t>(n) : 0u;
}
}  // namespace

namespace contact {

// Grid block of the group searched last (copied by the hash launcher).
__constant__ ContactParams cparams;

__global__ void kernel_calculate_hash(uint32_t* hash, uint32_t* index, const float4* spheres,
                                      const int32_t* active, int64_t n) {
  KESTROM_THREAD_INDEX(i, n) calculate_hash_body(i, cparams, hash, index, spheres, active);
}

__global__ void kernel_find_cell_start(uint32_t* start, uint32_t* end, const uint32_t* keys,
                                       uint32_t entries, int64_t n) {
  KESTROM_THREAD_INDEX(i, n) start_end_body(i, n, keys, entries, start, end);
}

__global__ void kernel_reorder_data(uint32_t* start, uint32_t* end, const uint32_t* keys,
                                    const uint32_t* sortedIndex, float4* sphereOut,
                                    int32_t* activeOut, const float4* sphereIn,
                                    const int32_t* activeIn, uint32_t entries, int64_t n) {
  KESTROM_THREAD_INDEX(i, n) {
    start_end_body(i, n, keys, entries, start, end);
    reorder_body(i, sortedIndex, sphereOut, activeOut, sphereIn, activeIn);
  }
}

// Key i of a group's n sorted keys into the occupied cell box (smallest
// coordinates in box[0 ... 2], largest in box[3 ... 5]); keys outside the
// grid sort last and are left out. The first key of each cell takes part in
// the x and y extremes; z follows the key order, so the first key gives the
// smallest z and the last key inside the grid the largest. Device code, not
// a shared body: the atomics exist on the device alone.
__device__ inline void occupied_cells(int64_t i, int64_t n, const uint32_t* keys, uint3 cells,
                                      uint32_t* box) {
  const uint32_t numCells = cells.x * cells.y * cells.z;
  const uint32_t k = keys[i];
  if (k >= numCells) return;
  const uint32_t layer = cells.x * cells.y;
  if (i == 0) box[2] = k / layer;
  if (i == n - 1 || keys[i + 1] >= numCells) box[5] = k / layer;
  if (i > 0 && keys[i - 1] == k) return;
  const uint32_t x = k % cells.x, y = (k / cells.x) % cells.y;
  atomicMin(&box[0], x);
  atomicMin(&box[1], y);
  atomicMax(&box[3], x);
  atomicMax(&box[4], y);
}

__global__ void kernel_occupied_cells(uint32_t* box, const uint32_t* keys, uint3 cells, int64_t n) {
  KESTROM_THREAD_INDEX(i, n) occupied_cells(i, n, keys, cells, box);
}

// Parts as unsigned words in the order of the signed values, so that the
// unsigned atomics and a byte fill (0xFF above everything, 0 below) serve.
__device__ inline uint32_t ordered_part(int32_t part) {
  return static_cast<uint32_t>(part) ^ 0x80000000u;
}

// The smallest and largest part (ordered words box[0], box[1]) of the
// group's polygons inside the grid. A polygon whose predecessor in key
// order has its part adds nothing: the predecessor, inside the grid as
// well, gave that part already.
__device__ inline void part_range(int64_t i, const uint32_t* keys, const uint32_t* ids,
                                  const int32_t* part, uint3 cells, uint32_t* box) {
  if (keys[i] >= cells.x * cells.y * cells.z) return;
  if (i > 0 && part[ids[i - 1]] == part[ids[i]]) return;
  const uint32_t p = ordered_part(part[ids[i]]);
  atomicMin(&box[0], p);
  atomicMax(&box[1], p);
}

// The cell boxes of the polygons inside the grid whose part is not the
// smallest (box[2 ... 7]) and not the largest (box[8 ... 13]), laid out as
// the occupied cell box. A polygon whose predecessor in key order lies in
// its cell and counts for the same box adds nothing to it.
__device__ inline void other_part_cells(int64_t i, const uint32_t* keys, const uint32_t* ids,
                                        const int32_t* part, uint3 cells, uint32_t* box) {
  const uint32_t k = keys[i];
  if (k >= cells.x * cells.y * cells.z) return;
  const uint32_t p = ordered_part(part[ids[i]]);
  const bool sameCell = i > 0 && keys[i - 1] == k;
  const uint32_t before = sameCell ? ordered_part(part[ids[i - 1]]) : 0;
  const uint32_t c[3] = {k % cells.x, (k / cells.x) % cells.y, k / (cells.x * cells.y)};
  for (int side = 0; side < 2; ++side) {
    if (p == box[side] || (sameCell && before != box[side])) continue;
    uint32_t* b = box + 2 + 6 * side;
    for (int d = 0; d < 3; ++d) {
      atomicMin(&b[d], c[d]);
      atomicMax(&b[3 + d], c[d]);
    }
  }
}

__global__ void kernel_part_range(uint32_t* box, const uint32_t* keys, const uint32_t* ids,
                                  const int32_t* part, uint3 cells, int64_t n) {
  KESTROM_THREAD_INDEX(i, n) part_range(i, keys, ids, part, cells, box);
}

__global__ void kernel_other_part_cells(uint32_t* box, const uint32_t* keys, const uint32_t* ids,
                                        const int32_t* part, uint3 cells, int64_t n) {
  KESTROM_THREAD_INDEX(i, n) other_part_cells(i, keys, ids, part, cells, box);
}

__global__ void kernel_collision(CollisionArrays arrays, int64_t n) {
  KESTROM_THREAD_INDEX(i, n) collision_body(i, cparams, arrays);
}

template <int32_t kTable, int32_t kPenetrating>
__global__ void kernel_fine_search(FineArrays arrays, int64_t n) {
  KESTROM_THREAD_INDEX(i, n) fine_search_body<kTable, kPenetrating>(i, cparams, arrays);
}

// Launches the instance with table size kFirst + 5 k that equals `table`.
template <int32_t kPenetrating, int32_t... kSizes>
bool launch_fine(std::integer_sequence<int32_t, kSizes...>, int32_t table, const FineArrays& arrays,
                 uint64_t n, cudaStream_t stream) {
  return ((table == 5 * (kSizes + 1)
               ? (launch::launch_only<kernel_fine_search<5 * (kSizes + 1), kPenetrating>, false>(
                      n, kBlock, stream, arrays, static_cast<int64_t>(n)),
                  true)
               : false) ||
          ...);
}

template <int32_t kPenetrating>
void launch_fine_kind(int32_t table, const FineArrays& arrays, uint64_t n, cudaStream_t stream) {
  launch_fine<kPenetrating>(std::make_integer_sequence<int32_t, kMaxFineTable / 5>{}, table, arrays,
                            n, stream);
}

}  // namespace contact

using namespace contact;

void kernelContactCalculateHash(uint32_t* hash, uint32_t* index, const float4* spheres,
                                const int32_t* active, const ContactParams* params, int32_t n,
                                cudaStream_t stream) {
  __gpuErrorCheck(launch::copy_record(cparams, *params, stream), kTag, __LINE__);
  launch::run<kernel_calculate_hash>({"kernel_calculate_hash", kTag, __LINE__}, items(n), kBlock,
                                     stream, hash, index, spheres, active,
                                     static_cast<int64_t>(items(n)));
}

void kernelContactReorderDataAndFindCellStart(uint32_t* start, uint32_t* end,
                                              const uint32_t* sortedKeys,
                                              const uint32_t* sortedIndex, float4* sphereOut,
                                              int32_t* activeOut, const float4* sphereIn,
                                              const int32_t* activeIn, int32_t n,
                                              int32_t numCells) {
  const std::size_t entries = items(numCells);
  __gpuErrorCheck(cudaMemset(start, 0, entries * sizeof(uint32_t)), kTag, __LINE__);
  __gpuErrorCheck(cudaMemset(end, 0, entries * sizeof(uint32_t)), kTag, __LINE__);
  launch::run<kernel_reorder_data>({"kernel_reorder_data", kTag, __LINE__}, items(n), kBlock,
                                   nullptr, start, end, sortedKeys, sortedIndex, sphereOut,
                                   activeOut, sphereIn, activeIn, static_cast<uint32_t>(entries),
                                   static_cast<int64_t>(items(n)));
  __gpuErrorCheck(cudaDeviceSynchronize(), kTag, __LINE__);
}

// The out-of-grid key numCells + 1 has its own entries: the tables hold
// numCells + 2.
void kernelContactFindCellStart(uint32_t* start, uint32_t* end, const uint32_t* sortedKeys,
                                int32_t n, int32_t numCells, cudaStream_t stream) {
  const std::size_t entries = items(numCells) + 2;
  __gpuErrorCheck(cudaMemsetAsync(start, 0, entries * sizeof(uint32_t), stream), kTag, __LINE__);
  __gpuErrorCheck(cudaMemsetAsync(end, 0, entries * sizeof(uint32_t), stream), kTag, __LINE__);
  launch::run<kernel_find_cell_start>(
      {"kernel_find_cell_start", kTag, __LINE__}, items(n), kBlock, stream, start, end, sortedKeys,
      static_cast<uint32_t>(entries), static_cast<int64_t>(items(n)));
}

void kernelContactOccupiedCells(uint32_t* box, const uint32_t* sortedKeys, int32_t n, uint3 cells,
                                cudaStream_t stream) {
  __gpuErrorCheck(cudaMemsetAsync(box, 0xFF, 3 * sizeof(uint32_t), stream), kTag, __LINE__);
  __gpuErrorCheck(cudaMemsetAsync(box + 3, 0, 3 * sizeof(uint32_t), stream), kTag, __LINE__);
  launch::run<kernel_occupied_cells>({"kernel_occupied_cells", kTag, __LINE__}, items(n), kBlock,
                                     stream, box, sortedKeys, cells,
                                     static_cast<int64_t>(items(n)));
}

void kernelContactOtherPartCells(uint32_t* box, const uint32_t* sortedKeys,
                                 const uint32_t* sortedIds, const int32_t* part, int32_t n,
                                 uint3 cells, cudaStream_t stream) {
  // Smallest part above every word, largest below; the two boxes empty.
  __gpuErrorCheck(cudaMemsetAsync(box, 0xFF, sizeof(uint32_t), stream), kTag, __LINE__);
  __gpuErrorCheck(cudaMemsetAsync(box + 1, 0, sizeof(uint32_t), stream), kTag, __LINE__);
  for (int side = 0; side < 2; ++side) {
    uint32_t* b = box + 2 + 6 * side;
    __gpuErrorCheck(cudaMemsetAsync(b, 0xFF, 3 * sizeof(uint32_t), stream), kTag, __LINE__);
    __gpuErrorCheck(cudaMemsetAsync(b + 3, 0, 3 * sizeof(uint32_t), stream), kTag, __LINE__);
  }
  launch::run<kernel_part_range>({"kernel_part_range", kTag, __LINE__}, items(n), kBlock, stream,
                                 box, sortedKeys, sortedIds, part, cells,
                                 static_cast<int64_t>(items(n)));
  launch::run<kernel_other_part_cells>({"kernel_other_part_cells", kTag, __LINE__}, items(n),
                                       kBlock, stream, box, sortedKeys, sortedIds, part, cells,
                                       static_cast<int64_t>(items(n)));
}

void kernelContactCollision(uint32_t* candidates, uint32_t* candidateCounts, const int32_t* owner,
                            const uint32_t* cellStart, const uint32_t* cellEnd,
                            const int32_t* active, float halfTolerance, const int32_t* part,
                            const int2* element, const int4* polygons, const float* pene,
                            const float2* curvature, const float4* normalArea,
                            const float4* spheres, const float4* coord, const float4* points,
                            const uint32_t* sortedIds, int32_t numPoints, int32_t numPolygons,
                            int32_t capacity, cudaStream_t stream, const uint32_t* occupiedCells,
                            const uint32_t* otherPartCells) {
  (void)numPolygons;
  launch::prefer_l1(kernel_collision, kTag, __LINE__);
  const float twoH = 2.0f * halfTolerance;
  const CollisionArrays arrays{candidates,
                               candidateCounts,
                               owner,
                               cellStart,
                               cellEnd,
                               active,
                               part,
                               element,
                               polygons,
                               pene,
                               curvature,
                               normalArea,
                               spheres,
                               coord,
                               points,
                               sortedIds,
                               occupiedCells,
                               otherPartCells,
                               halfTolerance,
                               twoH * twoH,
                               static_cast<int64_t>(items(numPoints)),
                               static_cast<uint32_t>(capacity > 0 ? capacity : 0)};
  launch::run<kernel_collision>({"kernel_collision", kTag, __LINE__}, items(numPoints), kBlock,
                                stream, arrays, static_cast<int64_t>(items(numPoints)));
}

void kernelContactFineSearch(const uint32_t* candidates, int32_t* listIds, float4* listData,
                             const uint32_t* candidateCounts, uint32_t* contactCounts,
                             const int32_t* owner, float searchDistance, const int32_t* faceNodes,
                             const int32_t* polygonNodeStart, const int4* polygons,
                             const int32_t* faceTypes, const float* maxAltitude, const float* pene,
                             const float2* parloc, const float4* normalArea, const float4* coord,
                             const float4* prevCoord, const float4* points,
                             const float4* prevPoints, const uint32_t* hashIndex, int32_t numPoints,
                             int32_t maxCandidates, int32_t capacity, int32_t kind,
                             cudaStream_t stream) {
  (void)hashIndex;
  (void)capacity;
  const int32_t table = fineTableSize(maxCandidates);
  if (table == 0) return;  // no candidates: nothing to search
  const FineArrays arrays{
      candidates,    listIds,    listData,       candidateCounts,
      contactCounts, owner,      faceNodes,      polygonNodeStart,
      polygons,      faceTypes,  maxAltitude,    pene,
      parloc,        normalArea, coord,          prevCoord,
      points,        prevPoints, searchDistance, static_cast<int64_t>(items(numPoints))};
  const uint64_t n = items(numPoints);
  switch (finePenetratingSlots(kind)) {
    case 1:
      launch_fine_kind<1>(table, arrays, n, stream);
      break;
    case 3:
      launch_fine_kind<3>(table, arrays, n, stream);
      break;
    case 5:
      launch_fine_kind<5>(table, arrays, n, stream);
      break;
    default:
      launch_fine_kind<9>(table, arrays, n, stream);
      break;
  }
  __checkMsg("kernel_fine_search", kTag, __LINE__);
}
