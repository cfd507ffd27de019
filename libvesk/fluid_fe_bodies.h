// Per-thread work of the finite-element kernels of the fluid module: the
// signed-distance grid of the box and the fixed obstacle, face keys in the
// particle grid, near-face particle keys and the per-node kernels.
#pragma once

#include <cmath>
#include <cstdint>

#include "sph_neighbours.h"

namespace vesk {

// Signed distance at node t of the neighbour grid (i fastest, then j, then
// k): the nearest box wall (at most 1e15) or the fixed obstacle, a sphere of
// radius 0.3 about (1.8, 0.5, 0.27) in 3-D, a circle of radius 0.1 about
// (1.8, 0.09) in x-y otherwise.
template <class Real>
KESTROM_HD inline void signed_distance_body(uint32_t t, Real* distances, int dimension,
                                            const SPHParamsBlock<Real>& p) {
  const uint32_t nx = p.cell_count_x, ny = p.cell_count_y;
  const uint32_t i = t % nx, j = (t / nx) % ny, k = t / (nx * ny);
  const Real x = p.grid_origin_x + Real(i) * p.cell_size_x;
  const Real y = p.grid_origin_y + Real(j) * p.cell_size_y;
  const Real z = p.grid_origin_z + Real(k) * p.cell_size_z;
  Real d = Real(1e15);
  const Real walls[6] = {x - p.boundary_min_x, y - p.boundary_min_y, p.boundary_max_x - x,
                         p.boundary_max_y - y, z - p.boundary_min_z, p.boundary_max_z - z};
  for (Real w : walls) d = w < d ? w : d;
  Real obstacle;
  if (dimension == 3) {
    const Real dx = x - Real(1.8), dy = y - Real(0.5), dz = z - Real(0.27);
    obstacle = std::sqrt(dx * dx + dy * dy + dz * dz) - Real(0.3);
  } else {
    const Real dx = x - Real(1.8), dy = y - Real(0.09);
    obstacle = std::sqrt(dx * dx + dy * dy) - Real(0.1);
  }
  distances[t] = obstacle < d ? obstacle : d;
}

// The corners of face row f (1-based node numbers, single-precision nodes);
// a fourth corner number 0 marks a triangle, which has three. Returns the
// number of corners.
template <class Real>
KESTROM_HD inline int face_corners(const int32_t* faces, uint64_t f, const Real* nodes,
                                   Real corner[4][3]) {
  const int32_t* row = faces + 6 * f;
  const int count = row[3] == 0 ? 3 : 4;
  for (int k = 0; k < count; ++k)
    for (int a = 0; a < 3; ++a) corner[k][a] = nodes[3 * uint64_t(row[k] - 1) + a];
  return count;
}

// Centre, radius and key of face f: the key of the centre's cell when the
// centre lies in the closed grid box (a centre on the upper face takes the
// last cell), max_cells otherwise.
template <class Real>
KESTROM_HD inline void face_hash_body(uint32_t f, const int32_t* faces, const Real* nodes,
                                      uint32_t* keys, uint32_t* index, Real* radii,
                                      const SPHParamsBlock<Real>& p) {
  Real corner[4][3];
  const int count = face_corners(faces, f, nodes, corner);
  Real c[3] = {Real(0), Real(0), Real(0)};
  for (int k = 0; k < count; ++k)
    for (int a = 0; a < 3; ++a) c[a] += corner[k][a];
  for (Real& a : c) a /= Real(count);
  Real radius = Real(0);
  for (int k = 0; k < count; ++k) {
    const Real d[3] = {corner[k][0] - c[0], corner[k][1] - c[1], corner[k][2] - c[2]};
    const Real r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    radius = r > radius ? r : radius;
  }
  const Real origin[3] = {p.grid_origin_x, p.grid_origin_y, p.grid_origin_z};
  const Real length[3] = {p.grid_length_x, p.grid_length_y, p.grid_length_z};
  bool inside = true;
  for (int a = 0; a < 3; ++a) inside = inside && c[a] >= origin[a] && c[a] <= origin[a] + length[a];
  uint32_t key = p.max_cells;
  if (inside) {
    CellCoordinates cell = cell_of(c[0], c[1], c[2], p);
    const uint32_t counts[3] = {p.cell_count_x, p.cell_count_y, p.cell_count_z};
    int32_t* coordinate[3] = {&cell.x, &cell.y, &cell.z};
    for (int a = 0; a < 3; ++a) {
      const auto last = static_cast<int32_t>(counts[a]) - 1;
      if (*coordinate[a] > last) *coordinate[a] = last;
      if (*coordinate[a] < 0) *coordinate[a] = 0;
    }
    key = cell_key(cell, p);
  }
  keys[f] = key;
  index[f] = f;
  radii[f] = radius;
}

// Faces of the particle grid: the cell bounds of the sorted face keys, the
// sorted face numbers and the face rows with their nodes.
template <class Real>
struct FaceCells {
  const uint32_t* start;
  const uint32_t* end;
  const uint32_t* faceIndex;
  const int32_t* faces;
  const Real* nodes;
  int32_t range;  // cells searched on either side
};

// True when a face listed within `range` cells of the cell of q on every
// axis has q at most 2 h in front of its plane (through its first three
// corners; any distance behind it).
template <class Real>
KESTROM_HD inline bool near_face(const Real4<Real>& q, CellCoordinates c,
                                 const SPHParamsBlock<Real>& p, const FaceCells<Real>& fc) {
  const int32_t r = fc.range;
  return !for_each_cell_in_range(
      c, -r, r + 1, p, fc.start, fc.end, [&](uint32_t start, uint32_t end) {
        for (uint32_t e = start; e < end; ++e) {
          Real v[4][3];
          face_corners(fc.faces, fc.faceIndex[e], fc.nodes, v);
          const Real a[3] = {v[1][0] - v[0][0], v[1][1] - v[0][1], v[1][2] - v[0][2]};
          const Real b[3] = {v[2][0] - v[0][0], v[2][1] - v[0][1], v[2][2] - v[0][2]};
          const Real nrm[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                               a[0] * b[1] - a[1] * b[0]};
          const Real len = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
          if (!(len > Real(0))) continue;
          const Real d =
              ((q.x - v[0][0]) * nrm[0] + (q.y - v[0][1]) * nrm[1] + (q.z - v[0][2]) * nrm[2]) /
              len;
          if (d <= Real(2) * q.w) return false;  // near: the walk stops
        }
        return true;
      });
}

// Cell key and index of particle i; with `near` set also the near-face list:
// the key for a particle of the outer cell layer (z untested in 2-D) or near
// a face, max_cells otherwise.
template <int Dim, class Real>
KESTROM_HD inline void fe_particle_hash_body(int i, uint32_t* keys, uint32_t* index,
                                             uint32_t* near_keys, uint32_t* near_index,
                                             const Real4<Real>* positions, int near,
                                             const FaceCells<Real>& fc,
                                             const SPHParamsBlock<Real>& p) {
  const Real4<Real> q = positions[i];
  const CellCoordinates c = cell_of(q.x, q.y, q.z, p);
  const uint32_t key = cell_key(c, p);
  keys[i] = key;
  index[i] = static_cast<uint32_t>(i);
  if (near == 0) return;
  const auto edge = [](int32_t v, uint32_t count) {
    return v == 0 || v == static_cast<int32_t>(count) - 1;
  };
  bool outer = edge(c.x, p.cell_count_x) || edge(c.y, p.cell_count_y);
  if constexpr (Dim != 2) outer = outer || edge(c.z, p.cell_count_z);
  near_keys[i] = outer || near_face(q, c, p, fc) ? key : p.max_cells;
  near_index[i] = static_cast<uint32_t>(i);
}

// A node's coordinates when the flag of its part is not 1 and its code is
// 1 or -10, the default in all three outputs otherwise.
template <class Real>
KESTROM_HD inline void split_position_fe_body(int i, const int32_t* parts, const int32_t* flags,
                                              const int32_t* codes, const Real* nodes, Real* x,
                                              Real* y, Real fallback, Real* z) {
  const bool listed = flags[parts[i] - 1] != 1 && (codes[i] == 1 || codes[i] == -10);
  x[i] = listed ? nodes[3 * uint64_t(i)] : fallback;
  y[i] = listed ? nodes[3 * uint64_t(i) + 1] : fallback;
  z[i] = listed ? nodes[3 * uint64_t(i) + 2] : fallback;
}

// |v|^2 of an active particle, 0 for any other.
template <class Real>
KESTROM_HD inline void velocity_square_norm_body(int i, const uint32_t* state,
                                                 const Real4<Real>* velocities, Real* out) {
  const Real4<Real> v = velocities[i];
  out[i] = state[i] == 0 ? v.x * v.x + v.y * v.y + v.z * v.z : Real(0);
}

// |v|^2 of a node whose part has flag B 1 and flag A other than 1, else 0.
template <class Real>
KESTROM_HD inline void fe_velocity_square_norm_body(int i, const int32_t* parts,
                                                    const int32_t* flags_a, const int32_t* flags_b,
                                                    const Real* velocities, Real* out) {
  const int32_t part = parts[i] - 1;
  const Real* v = velocities + 3 * uint64_t(i);
  out[i] =
      flags_b[part] == 1 && flags_a[part] != 1 ? v[0] * v[0] + v[1] * v[1] + v[2] * v[2] : Real(0);
}

}  // namespace vesk
