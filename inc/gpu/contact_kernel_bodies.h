// Per-thread work of the contact polygon, point, grid and search kernels
// (cuda_src/kernel_contact_setup, kernel_contact_point, kernel_contact),
// shared by the device kernels and the host device. Every body takes its
// arrays, counts and the grid block as arguments and writes only the
// elements of its own item. Geometry is single precision.
#pragma once

#include <math.h>

#include <cstdint>

#include "contact/contact_cycle_bodies.h"
#include "device/qualifiers.h"
#include "device/runtime.h"
#include "device/vector_ops.h"
#include "gpu/kernel_contact.h"

namespace contact {

// ---- Small vector helpers --------------------------------------------------------------

KESTROM_HD inline float3 xyz(const float4& v) {
  return float3{v.x, v.y, v.z};
}
KESTROM_HD inline float dot3(const float3& a, const float3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
KESTROM_HD inline float3 cross3(const float3& a, const float3& b) {
  return float3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
KESTROM_HD inline float length3(const float3& a) {
  return sqrtf(dot3(a, a));
}
KESTROM_HD inline float3 node_float(const double* coord, int64_t node) {
  return float3{static_cast<float>(coord[3 * node]), static_cast<float>(coord[3 * node + 1]),
                static_cast<float>(coord[3 * node + 2])};
}

// The larger and the smaller of two floats with the C library's fmaxf and
// fminf results on every input (the second of two equal arguments, the
// other argument when one is NaN), written out so that they stay inline: a
// library call would spill every float register of the loop around it.
KESTROM_HD inline float max_of(float a, float b) {
  return a > b || b != b ? a : b;
}
KESTROM_HD inline float min_of(float a, float b) {
  return a < b || b != b ? a : b;
}

// A polygon takes part in the searches when bit 0 or bit 2 of its activity
// word is set.
KESTROM_HD inline bool takes_part(int32_t word) {
  return (word & 5) != 0;
}

// ---- Polygon set-up ---------------------------------------------------------------------

// Unit normal and area, and the largest altitude of polygon i.
KESTROM_HD inline void normal_area_body(int64_t i, const int32_t* active, const int4* polygons,
                                        const double* coord, float4* normalArea,
                                        float* maxAltitude) {
  if (!takes_part(active[i])) return;
  const int4 p = polygons[i];
  const float3 x0 = node_float(coord, p.x), x1 = node_float(coord, p.y),
               x2 = node_float(coord, p.z);
  const float3 n = cross3(x0 - x1, x0 - x2);
  const float len = length3(n);
  const float3 u = (1.0f / len) * n;
  normalArea[i] = float4{u.x, u.y, u.z, 0.5f * len};
  // Each edge length as |e x u|, so that the altitude is measured in the plane.
  const float a0 = len / length3(cross3(x1 - x2, u));
  const float a1 = len / length3(cross3(x0 - x2, u));
  const float a2 = len / length3(cross3(x1 - x0, u));
  maxAltitude[i] = max_of(a0, max_of(a1, a2));
}

KESTROM_HD inline void convert_coord_body(int64_t k, const double* coord, float4* out) {
  const float3 x = node_float(coord, k);
  out[k] = float4{x.x, x.y, x.z, 0.0f};
}

// Width jump above which a polygon leaves the search for the step.
inline constexpr float kWidthJump = 1000.0f;

// Search box of polygon i (d the default width, h half the budget).
KESTROM_HD inline void bounding_box_body(int64_t i, int32_t* active, const float* pene,
                                         const int4* polygons, const float4* coord, float4* spheres,
                                         float* width, float* statWidth, const float2* curvature,
                                         float defaultWidth, float h) {
  const int32_t word = active[i];
  if (!takes_part(word)) {
    width[i] = 0.0f;
    statWidth[i] = defaultWidth;
    return;
  }
  const int4 p = polygons[i];
  const float3 x[3] = {xyz(coord[p.x]), xyz(coord[p.y]), xyz(coord[p.z])};
  const float3 n = cross3(x[0] - x[1], x[0] - x[2]);
  const double len = sqrt(static_cast<double>(n.x) * n.x + static_cast<double>(n.y) * n.y +
                          static_cast<double>(n.z) * n.z);
  if (len < 1e-20) {
    width[i] = 0.0f;
    statWidth[i] = defaultWidth;
    return;
  }
  const float previous = statWidth[i];
  const float3 u = (1.0f / static_cast<float>(len)) * n;
  const float2 c = curvature[i];
  const float up = c.x + h + pene[i];
  const float down = c.y + h + pene[i];
  float lo[3], hi[3], clo[3], chi[3];
  for (int d = 0; d < 3; ++d) lo[d] = clo[d] = 1e30f, hi[d] = chi[d] = -1e30f;
  for (int k = 0; k < 3; ++k) {
    const float3 a = x[k] + up * u;
    const float3 b = x[k] - down * u;
    const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z}, pc[3] = {x[k].x, x[k].y, x[k].z};
    for (int d = 0; d < 3; ++d) {
      lo[d] = min_of(lo[d], min_of(pa[d], pb[d]));
      hi[d] = max_of(hi[d], max_of(pa[d], pb[d]));
      clo[d] = min_of(clo[d], pc[d]);
      chi[d] = max_of(chi[d], pc[d]);
    }
  }
  float extent[3];
  for (int d = 0; d < 3; ++d) {
    const float e = hi[d] - lo[d];
    const float corners = chi[d] - clo[d];
    extent[d] = e - corners < 2.0f * h ? corners + 2.0f * h : e;
  }
  float w = max_of(extent[0], max_of(extent[1], extent[2]));
  spheres[i] =
      float4{0.5f * (lo[0] + hi[0]), 0.5f * (lo[1] + hi[1]), 0.5f * (lo[2] + hi[2]),
             0.5f * sqrtf(extent[0] * extent[0] + extent[1] * extent[1] + extent[2] * extent[2])};
  if (previous > 0.0f && w / previous > kWidthJump) {
    // Only ever cleared: setting bit 0 would bring a polygon of the particle
    // set alone into the contact search. The solver core's next activity
    // upload brings the polygon back.
    active[i] = word & ~1;
    w = defaultWidth;
  }
  width[i] = w;
  statWidth[i] = w;
}

// Group of polygon i: the first group whose width is >= its width, else the
// last of the numGroups groups.
KESTROM_HD inline void box_size_order_body(int64_t i, const float* width, uint32_t* index,
                                           uint32_t* key, const float* groupWidths,
                                           int32_t numGroups) {
  const float w = width[i];
  int32_t k = 0;
  while (k < numGroups - 1 && !(w <= groupWidths[k])) ++k;
  key[i] = static_cast<uint32_t>(k);
  index[i] = static_cast<uint32_t>(i);
}

// Width bin of polygon i: the first of numBins bins of size c whose upper
// bound is >= its width, the last bin for wider polygons.
KESTROM_HD inline void box_size_order_even_body(int64_t i, const float* width, uint32_t* index,
                                                uint32_t* key, int32_t numBins, float c) {
  const float w = width[i];
  const float guess = floorf(w / c - 1.0f);
  int32_t k = guess > 0.0f
                  ? (guess < static_cast<float>(numBins) ? static_cast<int32_t>(guess) : numBins)
                  : 0;
  while (k < numBins && w > static_cast<float>(k + 1) * c) ++k;
  if (k >= numBins) k = numBins - 1;
  key[i] = static_cast<uint32_t>(k);
  index[i] = static_cast<uint32_t>(i);
}

// Position i of the n sorted keys: a run starts where the key changes. The
// previous key is read from the sorted array itself. Only keys below
// `entries` (the size of the start and end tables) are written.
KESTROM_HD inline void start_end_body(int64_t i, int64_t n, const uint32_t* keys, uint32_t entries,
                                      uint32_t* start, uint32_t* end) {
  const uint32_t k = keys[i];
  const uint32_t pos = static_cast<uint32_t>(i);
  if (i == 0 || k != keys[i - 1]) {
    if (k < entries) start[k] = pos;
    if (i > 0 && keys[i - 1] < entries) end[keys[i - 1]] = pos;
  }
  if (i == n - 1 && k < entries) end[k] = static_cast<uint32_t>(n);
}

KESTROM_HD inline void num_per_cell_body(int64_t k, int32_t* counts, const uint32_t* start,
                                         const uint32_t* end) {
  counts[k] = static_cast<int32_t>(end[k] - start[k]);
}

KESTROM_HD inline void get_width_body(int64_t g, float* groupWidths, const uint32_t* keys,
                                      const uint32_t* groupEnds, float c) {
  groupWidths[g] = static_cast<float>(keys[groupEnds[g]] + 1u) * c;
}

KESTROM_HD inline void correct_index_body(int64_t i, uint32_t* index, const uint32_t* table) {
  index[i] = table[index[i]];
}

// ---- Contact points ---------------------------------------------------------------------

// Entry t of one face type's slice: the point's position on its face.
template <int32_t kType>
KESTROM_HD inline void point_body(int64_t t, const int32_t* order, const float2* parloc,
                                  const int32_t* nodeStart, const int32_t* faceNodes,
                                  const double* coord, float4* positions, double* positionsDouble) {
  constexpr int32_t kNodes = kFaceTypeNodes[kType];
  const int64_t k = order[t];
  const int32_t* nodes = faceNodes + nodeStart[t];
  const float2 at = parloc[k];
  float n[kNodes];
  face_shape_values_at<kType, float>(at.x, at.y, n);
  double x[3] = {0.0, 0.0, 0.0};
  for (int32_t a = 0; a < kNodes; ++a) {
    const double* X = coord + 3 * static_cast<int64_t>(nodes[a]);
    for (int d = 0; d < 3; ++d) x[d] += static_cast<double>(n[a]) * X[d];
  }
  for (int d = 0; d < 3; ++d) positionsDouble[3 * k + d] = x[d];
  positions[k] =
      float4{static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2]), 0.0f};
}

// ---- Grid ---------------------------------------------------------------------------------

// Cell coordinate of p on one axis, clamped to the axis's cells: a point on
// (or rounded onto) the upper face belongs to the last cell, a point outside
// to the nearest boundary cell; NaN gives cell 0.
KESTROM_HD inline int32_t cell_coordinate(float p, float lower, float size, uint32_t cells) {
  const float c = floorf((p - lower) / size);
  if (!(c > 0.0f)) return 0;
  if (!(c < static_cast<float>(cells))) return static_cast<int32_t>(cells) - 1;
  return static_cast<int32_t>(c);
}

KESTROM_HD inline bool inside_span(float p, float lower, float upper) {
  return p >= lower && p <= upper;
}

// Grid key of polygon i of a group from the centre of its sphere.
KESTROM_HD inline void calculate_hash_body(int64_t i, const ContactParams& g, uint32_t* hash,
                                           uint32_t* index, const float4* spheres,
                                           const int32_t* active) {
  const float4 s = spheres[i];
  uint32_t key = outOfGridKey(g.cells);
  if ((active[i] & 3) == 1 && inside_span(s.x, g.lower.x, g.upper.x) &&
      inside_span(s.y, g.lower.y, g.upper.y) && inside_span(s.z, g.lower.z, g.upper.z)) {
    const uint32_t cx = cell_coordinate(s.x, g.lower.x, g.cellSize.x, g.cells.x);
    const uint32_t cy = cell_coordinate(s.y, g.lower.y, g.cellSize.y, g.cells.y);
    const uint32_t cz = cell_coordinate(s.z, g.lower.z, g.cellSize.z, g.cells.z);
    key = (cz * g.cells.y + cy) * g.cells.x + cx;
  }
  hash[i] = key;
  index[i] = static_cast<uint32_t>(i);
}

KESTROM_HD inline void reorder_body(int64_t i, const uint32_t* sortedIndex, float4* sphereOut,
                                    int32_t* activeOut, const float4* sphereIn,
                                    const int32_t* activeIn) {
  const uint32_t j = sortedIndex[i];
  sphereOut[i] = sphereIn[j];
  activeOut[i] = activeIn[j];
}

// ---- Triangle geometry of the searches ----------------------------------------------------

// Corners, unit normal, in-plane unit edge normals m_k (perpendicular to the
// edge opposite corner k, toward corner k) and altitudes h_k of a triangle.
struct Triangle {
  float3 q[3];
  float3 n;
  float3 m[3];
  float h[3];
};

KESTROM_HD inline Triangle triangle_of(int64_t j, const int4* polygons, const float4* coord,
                                       const float4* normalArea) {
  Triangle t;
  const int4 p = polygons[j];
  t.q[0] = xyz(coord[p.x]);
  t.q[1] = xyz(coord[p.y]);
  t.q[2] = xyz(coord[p.z]);
  const float4 na = normalArea[j];
  t.n = float3{na.x, na.y, na.z};
  for (int k = 0; k < 3; ++k) {
    const float3 e = t.q[(k + 2) % 3] - t.q[(k + 1) % 3];
    const float len = length3(e);
    t.m[k] = (1.0f / len) * cross3(t.n, e);
    t.h[k] = 2.0f * na.w / len;
  }
  return t;
}

// Barycentric coordinates of p in the triangle's plane.
KESTROM_HD inline void barycentric(const Triangle& t, const float3& p, float* lambda) {
  const float3 r = p - t.q[2];
  lambda[0] = dot3(r, t.m[0]) / t.h[0];
  lambda[1] = dot3(r, t.m[1]) / t.h[1];
  lambda[2] = 1.0f - lambda[0] - lambda[1];
}

// ---- Candidate search ---------------------------------------------------------------------

// Whether point p, owned by a polygon with penetration allowance ownerPene,
// lies within 2h of the region of triangle t with curvature offsets
// (up, down) = c.
KESTROM_HD inline bool within_region(const Triangle& t, const float3& p, float2 c, float ownerPene,
                                     float twoHSquared) {
  float l[3];
  barycentric(t, p, l);
  float e = 0.0f;
  for (int k = 0; k < 3; ++k) {
    if (l[k] > 1.0f) e = max_of(e, length3(p - t.q[k]));
    if (l[k] < 0.0f) e = max_of(e, -t.h[k] * l[k]);
  }
  const float bulge = 4.0f * (l[0] * l[1] + l[1] * l[2] + l[0] * l[2]);
  const float s = dot3(t.n, p - t.q[2]);
  const float above = c.x * bulge;
  const float below = c.y * bulge + 3.0f * ownerPene;
  const float g = max_of(0.0f, max_of(s - above, -s - below));
  const double e2 = static_cast<double>(e) * e;
  const double g2 = static_cast<double>(g) * g;
  return static_cast<float>(e2 + g2) <= twoHSquared;
}

// The arrays of the candidate search.
struct CollisionArrays {
  uint32_t* candidates;
  uint32_t* counts;
  const int32_t* owner;
  const uint32_t* cellStart;
  const uint32_t* cellEnd;
  const int32_t* active;
  const int32_t* part;
  const int2* element;
  const int4* polygons;
  const float* pene;
  const float2* curvature;
  const float4* normalArea;
  const float4* spheres;
  const float4* coord;
  const float4* points;
  const uint32_t* sortedIds;
  const uint32_t* occupied;   // the group's occupied cell box, or null
  const uint32_t* otherPart;  // the group's part range and other-part boxes, or null
  float h;
  float twoHSquared;
  int64_t numPoints;
  uint32_t capacity;
};

// Candidates of point i in the grid of g, appended to its list.
KESTROM_HD inline void collision_body(int64_t i, const ContactParams& g, const CollisionArrays& a) {
  const int32_t o = a.owner[i];
  if (!takes_part(a.active[o])) return;
  uint32_t count = a.counts[i];
  if (count >= a.capacity) return;
  const float4 p4 = a.points[i];
  const float3 p = xyz(p4);
  const int32_t c[3] = {cell_coordinate(p.x, g.lower.x, g.cellSize.x, g.cells.x),
                        cell_coordinate(p.y, g.lower.y, g.cellSize.y, g.cells.y),
                        cell_coordinate(p.z, g.lower.z, g.cellSize.z, g.cells.z)};
  const int32_t nx = static_cast<int32_t>(g.cells.x), ny = static_cast<int32_t>(g.cells.y),
                nz = static_cast<int32_t>(g.cells.z);
  const int32_t ownerPart = a.part[o];
  // A point skips the polygons of its own part: when the group's smallest
  // or largest part is its own, only the polygons of the other parts can be
  // its candidates.
  const uint32_t* box = a.occupied;
  if (a.otherPart != nullptr && ownerPart != 0) {
    const uint32_t p = static_cast<uint32_t>(ownerPart) ^ 0x80000000u;
    if (p == a.otherPart[0])
      box = a.otherPart + 2;
    else if (p == a.otherPart[1])
      box = a.otherPart + 8;
  }
  if (box != nullptr) {
    // Neighbouring cells that all lie outside the box hold no candidates.
    const int32_t f[3] = {g.neighbour.x, g.neighbour.y, g.neighbour.z};
    for (int d = 0; d < 3; ++d)
      if (static_cast<int64_t>(c[d]) + f[d] < static_cast<int64_t>(box[d]) ||
          static_cast<int64_t>(c[d]) - f[d] > static_cast<int64_t>(box[3 + d]))
        return;
  }
  const float3 ownerNormal = xyz(a.normalArea[o]);
  const int2 ownerElement = a.element[o];
  const float ownerPene = a.pene[o];
  for (int32_t dz = -g.neighbour.z; dz <= g.neighbour.z && count < a.capacity; ++dz) {
    const int32_t z = c[2] + dz;
    if (z < 0 || z >= nz) continue;
    for (int32_t dy = -g.neighbour.y; dy <= g.neighbour.y && count < a.capacity; ++dy) {
      const int32_t y = c[1] + dy;
      if (y < 0 || y >= ny) continue;
      // The cells x - 1 ... x + 1 of a row have consecutive keys, so their
      // polygons are one run of the sorted order: from the start of the
      // first cell that has any to the end of the last one.
      const int64_t row = (static_cast<int64_t>(z) * ny + y) * nx;
      const int32_t x0 = c[0] - g.neighbour.x < 0 ? 0 : c[0] - g.neighbour.x;
      const int32_t x1 = c[0] + g.neighbour.x >= nx ? nx - 1 : c[0] + g.neighbour.x;
      uint32_t first = 0, last = 0;
      for (int32_t x = x1; x >= x0; --x) {
        const uint32_t start = a.cellStart[row + x], end = a.cellEnd[row + x];
        if (end <= start) continue;
        if (last == 0) last = end;
        first = start;
      }
      for (uint32_t s = first; s < last && count < a.capacity; ++s) {
        const int32_t j = static_cast<int32_t>(a.sortedIds[s]);
        if (j == o) continue;
        if (ownerPart != 0 && a.part[j] == ownerPart) continue;
        const float4 sphere = a.spheres[j];
        const float3 toCentre = float3{sphere.x, sphere.y, sphere.z} - p;
        if (!(length3(toCentre) < 1.01f * sphere.w + a.h)) continue;
        if (dot3(ownerNormal, xyz(a.normalArea[j])) > -0.05f) continue;
        const int2 e = a.element[j];
        if (e.x == ownerElement.x && e.y == ownerElement.y) continue;
        const Triangle t = triangle_of(j, a.polygons, a.coord, a.normalArea);
        if (!within_region(t, p, a.curvature[j], ownerPene, a.twoHSquared)) continue;
        a.candidates[static_cast<int64_t>(count) * a.numPoints + i] = static_cast<uint32_t>(j);
        ++count;
      }
    }
  }
  a.counts[i] = count;
}

// ---- Fine search --------------------------------------------------------------------------

// The arrays of the fine search.
struct FineArrays {
  const uint32_t* candidates;
  int32_t* listIds;
  float4* listData;
  const uint32_t* candidateCounts;
  uint32_t* contactCounts;
  const int32_t* owner;
  const int32_t* faceNodes;
  const int32_t* polygonNodeStart;
  const int4* polygons;
  const int32_t* faceTypes;
  const float* maxAltitude;
  const float* pene;
  const float2* parloc;
  const float4* normalArea;
  const float4* coord;
  const float4* prevCoord;
  const float4* points;
  const float4* prevPoints;
  float delta;
  int64_t numPoints;
};

// Iterations of the curved projection and the largest distance outside the
// face that the last one may leave.
inline constexpr int kCurvedIterations = 5;
inline constexpr float kOutsideFace = 0.15f;

// Surface point and its tangents along xi and eta on face type kType at
// (xi, eta).
template <int32_t kType>
KESTROM_HD inline void face_point(float xi, float eta, const int32_t* nodes, const float4* coord,
                                  float3& x, float3& xXi, float3& xEta) {
  constexpr int32_t kNodes = kFaceTypeNodes[kType];
  float n[kNodes], dXi[kNodes], dEta[kNodes];
  face_shape_derivatives_at<kType, float>(xi, eta, n, dXi, dEta);
  x = xXi = xEta = float3{0.0f, 0.0f, 0.0f};
  for (int32_t a = 0; a < kNodes; ++a) {
    const float3 X = xyz(coord[nodes[a]]);
    x += n[a] * X;
    xXi += dXi[a] * X;
    xEta += dEta[a] * X;
  }
}

template <int32_t kType>
KESTROM_HD inline float3 face_position(float xi, float eta, const int32_t* nodes,
                                       const float4* coord) {
  constexpr int32_t kNodes = kFaceTypeNodes[kType];
  float n[kNodes];
  face_shape_values_at<kType, float>(xi, eta, n);
  float3 x{0.0f, 0.0f, 0.0f};
  for (int32_t a = 0; a < kNodes; ++a) x += n[a] * xyz(coord[nodes[a]]);
  return x;
}

// How far (xi, eta) lies outside the face of type kType.
template <int32_t kType>
KESTROM_HD inline float outside_face(float xi, float eta) {
  if constexpr (kType == 2 || kType == 4 || kType == 6) {
    return max_of(0.0f, max_of(fabsf(xi) - 1.0f, fabsf(eta) - 1.0f));
  } else {
    const float s = xi + eta;
    float m = max_of(0.0f, max_of(xi - 1.0f, eta - 1.0f));
    m = max_of(m, max_of(-xi, -eta));
    return max_of(m, max_of(s - 1.0f, -s));
  }
}

// One accepted candidate: polygon id + 1, key (the gap) and the list record
// (xi, eta, gap, edge distance).
struct FineEntry {
  int32_t id;
  float key;
  float4 record;
};

// The curved projection of point p onto candidate j of face type kType and
// the acceptance test; true with the entry when j is accepted.
template <int32_t kType>
KESTROM_HD inline bool curved_projection(const FineArrays& a, int64_t i, int32_t j,
                                         const Triangle& t, float* l, const float3& p,
                                         float ownerPene, float ownerAltitude, FineEntry& out) {
  const int32_t* nodes = a.faceNodes + a.polygonNodeStart[j];
  const float2* corners = a.parloc + 3 * static_cast<int64_t>(j);
  float3 ns{0.0f, 0.0f, 1.0f}, xs, xXi, xEta;
  float outside = 0.0f;
  for (int it = 0; it < kCurvedIterations; ++it) {
    const float xi = l[0] * corners[0].x + l[1] * corners[1].x + l[2] * corners[2].x;
    const float eta = l[0] * corners[0].y + l[1] * corners[1].y + l[2] * corners[2].y;
    if (kType == 1 && it > 0) {
      // The three-node face's tangents, and so its normal, do not depend on
      // (xi, eta): only the surface point moves.
      xs = face_position<kType>(xi, eta, nodes, a.coord);
    } else {
      face_point<kType>(xi, eta, nodes, a.coord, xs, xXi, xEta);
      ns = cross3(xXi, xEta);
      ns = (1.0f / length3(ns)) * ns;
      if (dot3(ns, t.n) < 0.0f) ns = -1.0f * ns;
    }
    const float3 r = xs - p;
    const float3 rt = r - dot3(ns, r) * ns;
    l[0] -= 0.5f * dot3(t.m[0], rt) / t.h[0];
    l[1] -= 0.5f * dot3(t.m[1], rt) / t.h[1];
    l[2] = 1.0f - l[0] - l[1];
    outside = outside_face<kType>(xi, eta);
  }
  if (outside > kOutsideFace) return false;
  const float xi = l[0] * corners[0].x + l[1] * corners[1].x + l[2] * corners[2].x;
  const float eta = l[0] * corners[0].y + l[1] * corners[1].y + l[2] * corners[2].y;
  const float3 x = face_position<kType>(xi, eta, nodes, a.coord);
  const float3 xPrev = face_position<kType>(xi, eta, nodes, a.prevCoord);
  const float gap = dot3(ns, x - p);
  // Relative motion of the point against the surface point in the step.
  const float3 motion = (p - xyz(a.prevPoints[i])) - (x - xPrev);
  const float dn = dot3(ns, motion);
  const double m2 = static_cast<double>(motion.x) * motion.x +
                    static_cast<double>(motion.y) * motion.y +
                    static_cast<double>(motion.z) * motion.z;
  const double dt2 = m2 - static_cast<double>(dn) * dn;
  const float dt = static_cast<float>(sqrt(dt2 > 0.0 ? dt2 : 0.0));
  const float allowance = dn < 0.0f ? 0.7f * dt + 1.5f * fabsf(dn) : 0.7f * dt - 0.7f * dn;
  // Edge distance: toward the corner the point moved to most, relative to
  // the face (ties in corner order).
  int best = 0;
  float rate = dot3(t.m[0], motion) / t.h[0];
  for (int k = 1; k < 3; ++k) {
    const float r = dot3(t.m[k], motion) / t.h[k];
    if (r > rate) rate = r, best = k;
  }
  const float edge = t.h[best] * l[best];
  const float reach = max_of(0.0f, 1.1f * ownerPene + a.delta + allowance) + ownerAltitude;
  const float hmin = min_of(t.h[0], min_of(t.h[1], t.h[2]));
  if (!((gap > 0.0f && gap < reach) || fabsf(gap) < 0.001f * hmin + a.delta)) return false;
  out.id = j + 1;
  out.key = gap;
  out.record = float4{xi, eta, gap, edge};
  return true;
}

// Flat projection, edge tests and curved projection of candidate j of point
// p; true with the entry when it is accepted.
KESTROM_HD inline bool fine_candidate(const FineArrays& a, const ContactParams& g, int64_t i,
                                      int32_t j, const float3& p, float ownerPene,
                                      float ownerAltitude, FineEntry& out) {
  const Triangle t = triangle_of(j, a.polygons, a.coord, a.normalArea);
  float l[3];
  barycentric(t, p, l);
  const float3 flat = l[0] * t.q[0] + l[1] * t.q[1] + l[2] * t.q[2];
  const float depth = dot3(t.n, flat - p);
  float tol[3];
  for (int k = 0; k < 3; ++k) {
    tol[k] = g.time <= 0.0f || depth <= 0.0f ? 0.1f : min_of(1.0f, depth / t.h[k]) + 0.1f;
    if (l[k] < -tol[k]) return false;
  }
  if (depth > 0.0f) {
    const int32_t edges = a.polygons[j].w;
    for (int k = 0; k < 3; ++k) {
      const float tk = (edges >> k) & 1 ? 0.0f : min_of(0.2f * tol[k], 0.4f * depth / t.h[k]);
      if (l[k] < -tk) return false;
    }
  }
  switch (a.faceTypes[j] + 1) {
    case 1:
      return curved_projection<1>(a, i, j, t, l, p, ownerPene, ownerAltitude, out);
    case 2:
      return curved_projection<2>(a, i, j, t, l, p, ownerPene, ownerAltitude, out);
    case 3:
      return curved_projection<3>(a, i, j, t, l, p, ownerPene, ownerAltitude, out);
    case 4:
      return curved_projection<4>(a, i, j, t, l, p, ownerPene, ownerAltitude, out);
    case 5:
      return curved_projection<5>(a, i, j, t, l, p, ownerPene, ownerAltitude, out);
    case 6:
      return curved_projection<6>(a, i, j, t, l, p, ownerPene, ownerAltitude, out);
    default:
      return false;
  }
}

// Fine search of point i with a table of kTable accepted candidates, keeping
// up to kPenetrating penetrating contacts and the closest one in front.
template <int32_t kTable, int32_t kPenetrating>
KESTROM_HD inline void fine_search_body(int64_t i, const ContactParams& g, const FineArrays& a) {
  const uint32_t count = a.candidateCounts[i];
  if (count == 0) return;
  const int32_t o = a.owner[i];
  const float3 p = xyz(a.points[i]);
  const float ownerPene = a.pene[o];
  const float ownerAltitude = a.maxAltitude[o];
  FineEntry table[kTable];
  int32_t accepted = 0;
  for (uint32_t k = 0; k < count && accepted < kTable; ++k) {
    const int32_t j = static_cast<int32_t>(a.candidates[static_cast<int64_t>(k) * a.numPoints + i]);
    if (fine_candidate(a, g, i, j, p, ownerPene, ownerAltitude, table[accepted])) ++accepted;
  }
  // Penetrating entries by increasing gap (the first of equal gaps first),
  // then the entry in front closest to the surface; never more than the
  // list's slots (kinds that keep more penetrating contacts than the list
  // holds lose the last ones).
  bool taken[kTable];
  for (int32_t k = 0; k < kTable; ++k) taken[k] = false;
  int32_t slot = 0;
  const int32_t limit = accepted < kPenetrating ? accepted : kPenetrating;
  for (int32_t s = 0; s < limit && slot < kListSlots; ++s) {
    int32_t best = -1;
    for (int32_t k = 0; k < accepted; ++k) {
      if (taken[k] || !(table[k].key > 0.0f)) continue;
      if (best < 0 || table[k].key < table[best].key) best = k;
    }
    if (best < 0) break;
    taken[best] = true;
    a.listIds[slot * a.numPoints + i] = table[best].id;
    a.listData[slot * a.numPoints + i] = table[best].record;
    ++slot;
  }
  int32_t front = -1;
  for (int32_t k = 0; k < accepted; ++k) {
    if (table[k].key > 0.0f) continue;
    if (front < 0 || fabsf(table[k].key) < fabsf(table[front].key)) front = k;
  }
  if (front >= 0 && slot < kListSlots) {
    a.listIds[slot * a.numPoints + i] = table[front].id;
    a.listData[slot * a.numPoints + i] = table[front].record;
    ++slot;
  }
  a.contactCounts[i] = static_cast<uint32_t>(slot);
}

}  // namespace contact
