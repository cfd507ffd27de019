// Per-thread work of the neighbour-grid kernels of the fluid module: domain
// bounds, cell keys, near-wall keys, cell bounds and the gathers into sorted
// order. Templates over the real type (and the dimension where it matters).
#pragma once

#include <cstdint>

#include "sph_neighbours.h"

namespace vesk {

// Coordinates of an active particle, the defaults for any other.
template <class Real>
KESTROM_HD inline void split_position_body(int i, const uint32_t* status,
                                           const Real4<Real>* positions, Real* x, Real* y, Real* z,
                                           Real cx, Real cy, Real cz) {
  if (status[i] == 0) {
    const Real4<Real> p = positions[i];
    x[i] = p.x;
    y[i] = p.y;
    z[i] = p.z;
  } else {
    x[i] = cx;
    y[i] = cy;
    z[i] = cz;
  }
}

// True when the cell lies strictly inside the grid (z untested in 2-D):
// such a particle is not in the boundary list.
template <int Dim, class Real>
KESTROM_HD inline bool interior_cell(CellCoordinates c, const SPHParamsBlock<Real>& p) {
  const bool xy = c.x > 0 && static_cast<uint32_t>(c.x) < p.cell_count_x - 1u && c.y > 0 &&
                  static_cast<uint32_t>(c.y) < p.cell_count_y - 1u;
  if constexpr (Dim == 2) {
    return xy;
  } else {
    return xy && c.z > 0 && static_cast<uint32_t>(c.z) < p.cell_count_z - 1u;
  }
}

template <int Dim, class Real>
KESTROM_HD inline void calculate_hash_body(int i, const uint32_t* status, uint32_t* keys,
                                           uint32_t* index, uint32_t* boundary_keys,
                                           uint32_t* boundary_index, const Real4<Real>* positions,
                                           const SPHParamsBlock<Real>& p, int boundary_mode,
                                           uint32_t offset) {
  const Real4<Real> q = positions[i];
  const CellCoordinates c = cell_of(q.x, q.y, q.z, p);
  const uint32_t key = status[i] == 0 ? cell_key(c, p) : p.max_cells;
  const uint32_t at = static_cast<uint32_t>(i) + offset;
  keys[at] = key;
  index[at] = at;
  if (boundary_mode != 0) {
    boundary_keys[i] = interior_cell<Dim>(c, p) ? p.max_cells : key;
    boundary_index[i] = static_cast<uint32_t>(i);
  }
}

// Signed distance at a point, trilinear in the node cell that holds it
// (with `gradient`, also the gradient of that interpolant); false outside
// the node grid.
template <class Real>
KESTROM_HD inline bool signed_distance_at(Real x, Real y, Real z, const SPHParamsBlock<Real>& p,
                                          const Real* distances, Real* distance,
                                          Real* gradient = nullptr) {
  const int64_t sx = cell_coordinate(x, p.sdf_origin_x, p.sdf_cell_size_x);
  const int64_t sy = cell_coordinate(y, p.sdf_origin_y, p.sdf_cell_size_y);
  const int64_t sz = cell_coordinate(z, p.sdf_origin_z, p.sdf_cell_size_z);
  const int64_t nx = p.sdf_cell_count_x;
  const int64_t ny = p.sdf_cell_count_y;
  const int64_t nz = p.sdf_cell_count_z;
  if (sx < 0 || sx > nx - 2 || sy < 0 || sy > ny - 2 || sz < 0 || sz > nz - 2) return false;
  const Real xi =
      Real(2) * (x - p.sdf_origin_x - Real(sx) * p.sdf_cell_size_x) / p.sdf_cell_size_x - Real(1);
  const Real eta =
      Real(2) * (y - p.sdf_origin_y - Real(sy) * p.sdf_cell_size_y) / p.sdf_cell_size_y - Real(1);
  const Real zeta =
      Real(2) * (z - p.sdf_origin_z - Real(sz) * p.sdf_cell_size_z) / p.sdf_cell_size_z - Real(1);
  Real sum = Real(0);
  Real slope[3] = {Real(0), Real(0), Real(0)};
  for (int k = 0; k < 8; ++k) {
    const int ox = k & 1, oy = (k >> 1) & 1, oz = (k >> 2) & 1;
    const Real fx = ox ? Real(1) + xi : Real(1) - xi;
    const Real fy = oy ? Real(1) + eta : Real(1) - eta;
    const Real fz = oz ? Real(1) + zeta : Real(1) - zeta;
    const Real w = fx * fy * fz / Real(8);
    const int64_t node = ((sz + oz) * ny + (sy + oy)) * nx + (sx + ox);
    sum += w * distances[node];
    if (gradient != nullptr) {
      const Real value = distances[node] / Real(8);
      slope[0] += (ox ? Real(1) : Real(-1)) * fy * fz * value;
      slope[1] += (oy ? Real(1) : Real(-1)) * fx * fz * value;
      slope[2] += (oz ? Real(1) : Real(-1)) * fx * fy * value;
    }
  }
  *distance = sum;
  if (gradient != nullptr) {
    gradient[0] = Real(2) * slope[0] / p.sdf_cell_size_x;
    gradient[1] = Real(2) * slope[1] / p.sdf_cell_size_y;
    gradient[2] = Real(2) * slope[2] / p.sdf_cell_size_z;
  }
  return true;
}

template <class Real>
KESTROM_HD inline void calculate_hash_signed_distance_body(int i, uint32_t* keys, uint32_t* index,
                                                           uint32_t* near_keys,
                                                           uint32_t* near_index,
                                                           const Real4<Real>* positions,
                                                           const SPHParamsBlock<Real>& p,
                                                           int near_wall, const Real* distances) {
  const Real4<Real> q = positions[i];
  const uint32_t key = cell_key(cell_of(q.x, q.y, q.z, p), p);
  keys[i] = key;
  index[i] = static_cast<uint32_t>(i);
  if (near_wall != 0) {
    Real d = Real(0);
    const bool inside = signed_distance_at(q.x, q.y, q.z, p, distances, &d);
    near_keys[i] = inside && d <= q.w ? key : p.max_cells;
    near_index[i] = static_cast<uint32_t>(i);
  }
}

// Cell bounds at sorted place i: where the key changes, the new cell starts
// and the previous one ends; the last place ends its cell. The previous key
// is read from the key array, so every place is independent of the others.
// Keys beyond the table (cellCount) are not written.
KESTROM_HD inline void find_cell_start_body(uint32_t i, uint32_t* cell_start, uint32_t* cell_end,
                                            const uint32_t* keys, uint32_t n, uint32_t cell_count) {
  const uint32_t key = keys[i];
  if (i == 0 || key != keys[i - 1]) {
    if (key <= cell_count) cell_start[key] = i;
    if (i > 0 && keys[i - 1] <= cell_count) cell_end[keys[i - 1]] = i;
  }
  if (i == n - 1 && key <= cell_count) cell_end[key] = n;
}

// out[i] = in[j] for each pair of arrays.
template <class... Pairs>
KESTROM_HD inline void gather(uint32_t i, uint32_t j, Pairs... pairs) {
  ((pairs.out[i] = pairs.in[j]), ...);
}

template <class T>
struct GatherPair {
  T* out;
  const T* in;
};

template <class T>
KESTROM_HD inline GatherPair<T> pair(T* out, const T* in) {
  return GatherPair<T>{out, in};
}

// Slot-major history of `particles` particles (value k of particle j at
// k * particles + j) to particle-major at sorted place i.
template <class Real>
KESTROM_HD inline void gather_history(uint32_t i, uint32_t j, Real* sorted, const Real* history,
                                      uint32_t values, uint32_t particles) {
  for (uint32_t k = 0; k < values; ++k) {
    sorted[uint64_t{values} * i + k] = history[uint64_t{k} * particles + j];
  }
}

}  // namespace vesk
