// Launchers of the contact polygon set-up kernels (cuda_src/kernel_contact_setup):
// single-precision coordinates, triangle normals, areas and largest
// altitudes, bounding spheres and search widths, the width binning and the
// classification against the group widths, the start and end of each key in
// a sorted key list, counts per key, group widths and the group-local to
// polygon index conversion.
//
// Polygons are triangles; the polygon list holds the three 0-based node
// indices and the edge-flag word of each (int4). A polygon takes part when
// its activity word has bit 0 or bit 2 set. Every launch uses ceil(n / block)
// blocks and is checked through __checkMsg; memory operations through
// __gpuErrorCheck.
#pragma once

#include <cstdint>

#include "device/runtime.h"

namespace contact {

// Largest number of group widths the classification holds (const_width).
inline constexpr int32_t kMaxGroupWidths = 1000;

}  // namespace contact

// Unit normal and area (normalArea) and largest altitude of every polygon
// that takes part, from the double node coordinates converted to single
// precision; other polygons keep their values. 256 threads per block.
void kernelContactPolygonNormalArea(const int32_t* active, const int4* polygons,
                                    const double* coord, float4* normalArea, float* maxAltitude,
                                    int32_t numPolygons, cudaStream_t stream);

// (x, y, z, 0) in single precision for every node. 256 threads per block.
void kernelContactConvertCoordToFloat(const double* coord, float4* out, int32_t numNodes,
                                      cudaStream_t stream);

// Search box of every polygon from the current coordinates, the curvature
// offsets (above, below), the penetration allowance and half the tolerance
// budget: bounding sphere, width and width for statistics. A polygon whose
// width jumps above 1000 times its previous statistics width gets the
// default width and leaves the contact search (bit 0 of its activity word
// cleared) until the next activity upload. 256 threads per block.
void kernelContactPolygonBoundingBox(int32_t* active, const float* pene, const int4* polygons,
                                     const float4* coord, float4* spheres, float* width,
                                     float* statWidth, const float2* curvature, float defaultWidth,
                                     float halfBudget, int32_t numPolygons, cudaStream_t stream);

// key(i) = the first group whose width (groupWidths, host, numGroups <=
// kMaxGroupWidths values) is >= width(i), else the last group; index(i) = i.
// The widths are copied to const_width first; default stream, the device is
// synchronised after the launch.
void kernelSetBoxSizeOrder(const float* width, uint32_t* index, uint32_t* key,
                           const float* groupWidths, int32_t numGroups, int32_t numPolygons);

// key(i) = the first of numBins bins of size binSize whose upper bound is >=
// width(i), the last bin for wider polygons; index(i) = i. Default stream,
// the device is synchronised after the launch.
void kernelSetBoxSizeOrderEven(const float* width, uint32_t* index, uint32_t* key, int32_t numBins,
                               int32_t numPolygons, float binSize);

// Start and end (one past the last position) of every key below numKeys of
// the n sorted keys; keys that do not occur keep start = end = 0 (the
// numKeys entries are zeroed first). Default stream, the device is
// synchronised after the launch.
void kernelFindStartEnd(uint32_t* start, uint32_t* end, const uint32_t* keys, int32_t n,
                        int32_t numKeys);

// counts(k) = end(k) - start(k) for k < numKeys. 32 threads per block.
void kernelCalcNumPerCell(int32_t* counts, const uint32_t* start, const uint32_t* end,
                          int32_t numKeys, cudaStream_t stream);

// groupWidths(g) = (keys(groupEnds(g)) + 1) * binSize: the upper bound of
// the bin of each group's last sorted polygon. 32 threads per block, default
// stream, the device is synchronised after the launch.
void kernelGetWidth(float* groupWidths, const uint32_t* keys, const uint32_t* groupEnds,
                    int32_t numGroups, float binSize);

// index(i) = table(index(i)) for i < n: group-local positions into polygon
// indices. 256 threads per block.
void kernelSetCorrectIndex(uint32_t* index, const uint32_t* table, int32_t n, cudaStream_t stream);
