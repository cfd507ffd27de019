// Launchers of the contact grid and search kernels (cuda_src/kernel_contact):
// the grid hash of a polygon group, the cell start and end search, the
// reordering of sphere and activity data into group order, the candidate
// (broad) search of every contact point and the fine search that writes the
// contact list.
//
// The grid block ContactParams of the current group is copied by the hash
// launcher into the constant block cparams, which the candidate and fine
// searches read (the fine search reads the time of the last broad search
// from it). Triangle indices are 0-based except in the contact list ids,
// which are 1-based (0 = empty slot). Every launch uses blocks of 256 threads
// and is checked through __checkMsg; memory operations through
// __gpuErrorCheck.
#pragma once

#include <cstdint>

#include "device/qualifiers.h"
#include "device/runtime.h"
#include "gpu/kernel_contact_setup.h"

// Grid block of one polygon group, 80 bytes, in this field order.
struct ContactParams {
  float3 lower;     // node box minimum minus the padding
  float3 upper;     // node box maximum plus the padding
  float3 cellSize;  // edge lengths of one cell
  float3 extent;    // upper - lower
  uint3 cells;      // cell counts
  int3 neighbour;   // 1 when the axis had more than one cell before the cell limit
  float dt;         // time step
  float time;       // time of the search
};
static_assert(sizeof(ContactParams) == 80, "the grid block is 80 bytes");

namespace contact {

// Contact-list slots per point and float4 records per slot.
inline constexpr int32_t kListSlots = 4;

// Largest candidate table of the fine search: candidate maxima up to the
// largest capacity of a point's candidate list (50) have an instance.
inline constexpr int32_t kMaxFineTable = 50;

// Key of the polygons that are outside the grid or take no part: one past
// the cell count, so that they sort last.
KESTROM_HD inline uint32_t outOfGridKey(uint3 cells) {
  return cells.x * cells.y * cells.z + 1u;
}

// Candidate table size of the fine search for the candidate maximum B: the
// smallest multiple of 5 that is >= B, at most kMaxFineTable; 0 for B = 0
// (nothing to search) and for B above kMaxFineTable.
constexpr int32_t fineTableSize(int32_t maxCandidates) {
  if (maxCandidates <= 0 || maxCandidates > kMaxFineTable) return 0;
  return (maxCandidates + 4) / 5 * 5;
}

// Penetrating contacts kept per point for the search kind (the contact
// search passes 4).
constexpr int32_t finePenetratingSlots(int32_t kind) {
  return kind == 2 ? 1 : kind == 4 ? 3 : kind == 6 ? 5 : 9;
}

}  // namespace contact

// Grid hash of the n polygons of a group: key(i) from the centre of
// spheres(i), the out-of-grid key when the centre is outside the grid box or
// (active(i) & 3) != 1; index(i) = i. *params (host, 80 bytes) is first
// copied to cparams on the stream.
void kernelContactCalculateHash(uint32_t* hash, uint32_t* index, const float4* spheres,
                                const int32_t* active, const ContactParams* params, int32_t n,
                                cudaStream_t stream);

// Start and end of every key below numCells of the n sorted keys (as
// kernelFindStartEnd, numCells entries zeroed first) and
// sphereOut(i) = sphereIn(sortedIndex(i)), activeOut(i) = activeIn(sortedIndex(i)).
// Default stream, the device is synchronised after the launch.
void kernelContactReorderDataAndFindCellStart(uint32_t* start, uint32_t* end,
                                              const uint32_t* sortedKeys,
                                              const uint32_t* sortedIndex, float4* sphereOut,
                                              int32_t* activeOut, const float4* sphereIn,
                                              const int32_t* activeIn, int32_t n, int32_t numCells);

// Start and end of every cell of the n sorted keys on the stream; start and
// end hold numCells + 2 entries, zeroed first on the stream, so that the
// out-of-grid key numCells + 1 has its own entries.
void kernelContactFindCellStart(uint32_t* start, uint32_t* end, const uint32_t* sortedKeys,
                                int32_t n, int32_t numCells, cudaStream_t stream);

// The box of the grid cells that hold polygons of a group: from the n
// sorted keys of the group in a grid of `cells`, box[0 ... 2] the smallest
// and box[3 ... 5] the largest cell coordinates x, y, z of the keys inside
// the grid (the smallest above the largest when there are none).
void kernelContactOccupiedCells(uint32_t* box, const uint32_t* sortedKeys, int32_t n, uint3 cells,
                                cudaStream_t stream);

// The parts of a group's polygons inside the grid, from its n sorted keys
// and the polygon indices in key order (sortedIds, after
// kernelSetCorrectIndex): box[0] and box[1] the smallest and largest part
// as words in the order of the parts (part ^ 0x80000000), box[2 ... 7] the
// cell box (as kernelContactOccupiedCells) of the polygons whose part is
// not the smallest, box[8 ... 13] of those whose part is not the largest.
void kernelContactOtherPartCells(uint32_t* box, const uint32_t* sortedKeys,
                                 const uint32_t* sortedIds, const int32_t* part, int32_t n,
                                 uint3 cells, cudaStream_t stream);

// Candidate search of the numPoints points in the grid of cparams: every
// point appends the polygons near it (0-based, entry k at k * numPoints + i)
// to its candidate list of capacity entries, counts carried over between the
// groups of one broad search. halfTolerance is h; a candidate is accepted
// within 2h of its region. numPolygons is not read. With the group's
// occupied cell box (kernelContactOccupiedCells), a point whose neighbouring
// cells all lie outside it ends at once: those cells are empty. With the
// group's part boxes (kernelContactOtherPartCells), a point of the smallest
// or largest part ends at once when its neighbouring cells lie outside the
// box of the polygons of other parts: it skips the polygons of its own part.
void kernelContactCollision(uint32_t* candidates, uint32_t* candidateCounts, const int32_t* owner,
                            const uint32_t* cellStart, const uint32_t* cellEnd,
                            const int32_t* active, float halfTolerance, const int32_t* part,
                            const int2* element, const int4* polygons, const float* pene,
                            const float2* curvature, const float4* normalArea,
                            const float4* spheres, const float4* coord, const float4* points,
                            const uint32_t* sortedIds, int32_t numPoints, int32_t numPolygons,
                            int32_t capacity, cudaStream_t stream,
                            const uint32_t* occupiedCells = nullptr,
                            const uint32_t* otherPartCells = nullptr);

// Fine search of every point with candidates: each candidate is projected
// onto its curved face (faceTypes: face type code - 1 per polygon; parloc:
// three (xi, eta) corners per polygon) and up to finePenetratingSlots(kind)
// penetrating contacts and the closest one in front are written to the
// slots of listIds (1-based polygon) and listData (xi, eta, gap, edge
// distance), slot s of point i at s * numPoints + i; contactCounts gets the
// number of slots written. searchDistance is the search distance delta.
// The instance is chosen by maxCandidates (contact::fineTableSize); 0 or a
// maximum above the largest table launches nothing. hashIndex and capacity
// are not read.
void kernelContactFineSearch(const uint32_t* candidates, int32_t* listIds, float4* listData,
                             const uint32_t* candidateCounts, uint32_t* contactCounts,
                             const int32_t* owner, float searchDistance, const int32_t* faceNodes,
                             const int32_t* polygonNodeStart, const int4* polygons,
                             const int32_t* faceTypes, const float* maxAltitude, const float* pene,
                             const float2* parloc, const float4* normalArea, const float4* coord,
                             const float4* prevCoord, const float4* points,
                             const float4* prevPoints, const uint32_t* hashIndex, int32_t numPoints,
                             int32_t maxCandidates, int32_t capacity, int32_t kind,
                             cudaStream_t stream);
