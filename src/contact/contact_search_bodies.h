// Per-triangle and per-point bodies of the contact candidate search, written
// once for the CPU loops and the device contact module: plain values and
// pointers, no globals. Arrays are the model's 1-based arrays seen from their
// first entry (entry j at [j - 1]); node n's coordinates at [3 (n - 1)].
//
// Every point writes only its own candidate row, so rows do not depend on
// how the points are spread over threads.
#pragma once

#include <math.h>

#include <cstdint>

#include "device/qualifiers.h"

// Largest candidate row a point keeps (the model uses 20, 30 or 50 slots).
inline constexpr int32_t kMaxCandidateSlots = 64;

// Widened box of a triangle with corner nodes c[0..2]: the box of its
// corners grown on every side by the tolerance and 0.15 of its largest
// extent, stored in single precision (lower x, y, z, upper x, y, z). extent
// receives the box's own extents per axis.
KESTROM_HD inline void csup_triangle_box_(const int32_t* c, const double* node_coord, double tol,
                                          float* bound, double* extent) {
  double lo[3], hi[3];
  for (int a = 0; a < 3; ++a) lo[a] = hi[a] = node_coord[3 * (c[0] - 1) + a];
  for (int k = 1; k < 3; ++k)
    for (int a = 0; a < 3; ++a) {
      const double x = node_coord[3 * (c[k] - 1) + a];
      lo[a] = x < lo[a] ? x : lo[a];
      hi[a] = x > hi[a] ? x : hi[a];
    }
  double largest = 0.0;
  for (int a = 0; a < 3; ++a) {
    extent[a] = hi[a] - lo[a];
    largest = extent[a] > largest ? extent[a] : largest;
  }
  const double m = 0.15 * largest;
  for (int a = 0; a < 3; ++a) {
    bound[a] = static_cast<float>(lo[a] - tol - m);
    bound[3 + a] = static_cast<float>(hi[a] + tol + m);
  }
}

// What the search of one point reads. norm holds (n, A) per triangle, h1-h3
// (unit direction, height) per triangle; xc the current point positions.
// The grid: dims cells per axis over the node box from box_lo with extents
// box_len; the triangles of cell c are list[ptr[c - 1] - 1 .. ptr[c] - 2].
// The candidate table coll holds slot s of point k at (s - 1) npoint + k.
struct CsupSearchArrays {
  const int32_t* conn;
  const float* norm;
  const float* h1;
  const float* h2;
  const float* h3;
  const float* crv;
  const float* pene;
  const double* xc;
  const double* node_coord;
  const int32_t* ptr;
  const int32_t* list;
  int32_t* coll;
  int64_t npoint;
  int32_t ncand;
  int32_t dims[3];
  double box_lo[3];
  double box_len[3];
  double tol;
};

// Cell index along one axis of the point search: trunc(n (x - lo) / L + 1),
// n in single precision, held within 1 .. n; 1 on an axis without extent or
// for a position that is not a number.
KESTROM_HD inline int32_t csup_point_cell_index_(double x, double lo, double len, int32_t n) {
  if (!(len > 0.0)) return 1;
  const double t = static_cast<double>(static_cast<float>(n)) * (x - lo) / len + 1.0;
  if (!(t >= 1.0)) return 1;
  if (t >= static_cast<double>(n)) return n;
  return static_cast<int32_t>(t);
}

// Empties the candidate row of point k: its first `used` slots, the ones a
// row may hold since the last search (at least the first).
KESTROM_HD inline void csup_clear_row_(int32_t* coll, int64_t npoint, int32_t used, int64_t k) {
  for (int32_t s = 0; s < (used > 1 ? used : 1); ++s) coll[s * npoint + k - 1] = 0;
}

// Candidate row of point k of triangle j: the triangles of the point's cell,
// in list order, that face j (normal product at most -0.05) and lie within
// the reach crv(U) + pene(k) + tol + crv(j), counting the distance E by
// which the point's projection lies outside U. A full row keeps the
// triangles nearest by sqrt(E^2 + d^2): a further one replaces the farthest
// kept one when it is nearer (on a tie the kept one stays), and full is set.
// Writes the row, then empties the slots after it up to `used` (the slots
// rows may hold since the last search; later ones are empty already) and at
// least the one that ends the row. Returns the number of filled slots.
KESTROM_HD inline int32_t csup_point_search_(const CsupSearchArrays& a, int32_t j, int64_t k,
                                             int32_t used, bool& full) {
  const double* x = a.xc + 3 * (k - 1);
  const float* nj = a.norm + 4 * (j - 1);
  const int32_t ix = csup_point_cell_index_(x[0], a.box_lo[0], a.box_len[0], a.dims[0]);
  const int32_t iy = csup_point_cell_index_(x[1], a.box_lo[1], a.box_len[1], a.dims[1]);
  const int32_t iz = csup_point_cell_index_(x[2], a.box_lo[2], a.box_len[2], a.dims[2]);
  const int64_t cell =
      ix + int64_t{a.dims[0]} * (iy - 1) + int64_t{a.dims[0]} * a.dims[1] * (iz - 1);
  const int32_t slots = a.ncand < kMaxCandidateSlots ? a.ncand : kMaxCandidateSlots;
  const double pene_k = a.pene[k - 1], crv_j = a.crv[j - 1];

  int32_t row[kMaxCandidateSlots];
  double key[kMaxCandidateSlots];
  int32_t filled = 0;
  full = false;
  const int32_t end = a.ptr[cell] - 1;
  for (int32_t e = a.ptr[cell - 1] - 1; e < end; ++e) {
    const int32_t u = a.list[e];
    const float* nu = a.norm + 4 * (u - 1);
    const double facing = static_cast<double>(nu[0]) * nj[0] + static_cast<double>(nu[1]) * nj[1] +
                          static_cast<double>(nu[2]) * nj[2];
    if (facing > -0.05) continue;
    const double* p3 = a.node_coord + 3 * (a.conn[3 * (u - 1) + 2] - 1);
    const double r[3] = {x[0] - p3[0], x[1] - p3[1], x[2] - p3[2]};
    const double d = r[0] * nu[0] + r[1] * nu[1] + r[2] * nu[2];
    const double reach = static_cast<double>(a.crv[u - 1]) + pene_k + a.tol + crv_j;
    if (fabs(d) > reach) continue;
    const float* g1 = a.h1 + 4 * (u - 1);
    const float* g2 = a.h2 + 4 * (u - 1);
    const float* g3 = a.h3 + 4 * (u - 1);
    const double l1 = (r[0] * g1[0] + r[1] * g1[1] + r[2] * g1[2]) / g1[3];
    const double l2 = (r[0] * g2[0] + r[1] * g2[1] + r[2] * g2[2]) / g2[3];
    const double l3 = 1.0 - l1 - l2;
    double outside = 0.0;
    const double l[3] = {l1, l2, l3}, h[3] = {g1[3], g2[3], g3[3]};
    for (int c = 0; c < 3; ++c) {
      const double beyond = (l[c] - 1.0 > -l[c] ? l[c] - 1.0 : -l[c]) * h[c];
      outside = beyond > outside ? beyond : outside;
    }
    const double distance = sqrt(outside * outside + d * d);
    if (outside > 0.0 && distance > reach) continue;
    if (filled < slots) {
      row[filled] = u;
      key[filled++] = distance;
      continue;
    }
    // Full row: the farthest kept triangle (the first of equals) gives way
    // to a nearer one, which goes to the end so the row stays in list order.
    full = true;
    int32_t far = 0;
    for (int32_t s = 1; s < filled; ++s)
      if (key[s] > key[far]) far = s;
    if (!(distance < key[far])) continue;
    for (int32_t s = far; s + 1 < filled; ++s) row[s] = row[s + 1], key[s] = key[s + 1];
    row[filled - 1] = u;
    key[filled - 1] = distance;
  }
  int32_t* slot = a.coll + (k - 1);
  for (int32_t s = 0; s < filled; ++s) slot[s * a.npoint] = row[s];
  const int32_t clear_to = used > filled + 1 ? used : filled + 1;
  for (int32_t s = filled; s < clear_to && s < a.ncand; ++s) slot[s * a.npoint] = 0;
  return filled;
}
