// Per-thread work of the 2-D module's neighbour grid: the cell of a point,
// its key, and the nine-cell walk of the neighbour kernels in the particle's
// own z layer. Host-and-device, so the host path and the tests call the
// same code.
#pragma once

#include <cmath>
#include <cstdint>

#include "fluid_grid_bodies.h"
#include "numerics.h"
#include "sph_neighbours.h"
#include "vesk_2d.h"

namespace vesk {

KESTROM_HD inline CellCoordinates cell2d_of(float x, float y, float z, const SPH2DParams& p) {
  return CellCoordinates{cell_coordinate(x, p.grid_origin_x, p.cell_size_x),
                         cell_coordinate(y, p.grid_origin_y, p.cell_size_y),
                         cell_coordinate(z, p.grid_origin_z, p.cell_size_z)};
}

// Key of wrapped cell indices; full 32-bit products, exact for every grid
// of at most 2^32 cells.
KESTROM_HD inline uint32_t cell2d_key(uint32_t x, uint32_t y, uint32_t z, const SPH2DParams& p) {
  return (z * p.grid_cells_y + y) * p.grid_cells_x + x;
}

// Key of a point's cell, each index reduced modulo its axis count through
// unsigned arithmetic (a point outside the grid lands in some cell of it).
KESTROM_HD inline uint32_t point2d_key(float x, float y, float z, const SPH2DParams& p) {
  const CellCoordinates c = cell2d_of(x, y, z, p);
  return cell2d_key(wrap_coordinate(c.x, p.grid_cells_x), wrap_coordinate(c.y, p.grid_cells_y),
                    wrap_coordinate(c.z, p.grid_cells_z), p);
}

KESTROM_HD inline void calculate_hash_2d_body(uint32_t i, uint32_t* keys, uint32_t* index,
                                              const float4* positions, const SPH2DParams& p) {
  const float4 q = positions[i];
  keys[i] = point2d_key(q.x, q.y, q.z, p);
  index[i] = i;
}

// The walks below take their visitors inlined (KESTROM_INLINE on the
// visitor lambdas): the pair work is the whole of a neighbour kernel, and
// left as a call it goes through the library's PLT for every pair.

// Calls visit(j) for every sorted place j != i in the nine cells around the
// cell that holds sorted particle i, in its z layer: rows dy = -1, 0, 1,
// within a row dx = -1, 0, 1, each cell from its start to one before its
// end. The particle's own cell is the wrapped one it is stored in; cells
// beyond the grid's edges are not visited, so a small grid never visits a
// cell twice (the solver pads the grid by more than one cell, so no
// neighbour closer than a cell lies beyond them).
template <class Visit>
KESTROM_HD inline void for_each_cell_particle_2d(uint32_t i, const float4* sorted_positions,
                                                 const uint32_t* cell_start,
                                                 const uint32_t* cell_end, const SPH2DParams& p,
                                                 Visit&& visit) {
  const float4 q = sorted_positions[i];
  const CellCoordinates c = cell2d_of(q.x, q.y, q.z, p);
  const int64_t cx = wrap_coordinate(c.x, p.grid_cells_x);
  const int64_t cy = wrap_coordinate(c.y, p.grid_cells_y);
  const uint32_t cz = wrap_coordinate(c.z, p.grid_cells_z);
  for (int dy = -1; dy <= 1; ++dy) {
    const int64_t y = cy + dy;
    if (y < 0 || y >= int64_t{p.grid_cells_y}) continue;
    for (int dx = -1; dx <= 1; ++dx) {
      const int64_t x = cx + dx;
      if (x < 0 || x >= int64_t{p.grid_cells_x}) continue;
      const uint32_t key = cell2d_key(static_cast<uint32_t>(x), static_cast<uint32_t>(y), cz, p);
      const uint32_t start = cell_start[key];
      if (start == kEmptyCell) continue;
      const uint32_t end = cell_end[key];
      for (uint32_t j = start; j < end; ++j) {
        if (j != i) visit(j);
      }
    }
  }
}

// One neighbour of the walk: its sorted place, x_i - x_j in the x-y plane,
// the distance r and the pair smoothing length h = (h_i + h_j) / 2.
struct Neighbour2D {
  uint32_t j;
  float dx, dy, r, h;
};

// The walk above restricted to the neighbours that contribute:
// 1e-15 < r < 2h.
template <class Visit>
KESTROM_HD inline void for_each_neighbour_2d(uint32_t i, const float4* sorted_positions,
                                             const uint32_t* cell_start, const uint32_t* cell_end,
                                             const SPH2DParams& p, Visit&& visit) {
  const float4 qi = sorted_positions[i];
  const auto candidate = [&](uint32_t j) KESTROM_INLINE {
    const float4 qj = sorted_positions[j];
    const float dx = qi.x - qj.x;
    const float dy = qi.y - qj.y;
    const float d2 = dx * dx + dy * dy;
    const float h = 0.5f * (qi.w + qj.w);
    // Most candidates of the nine cells lie beyond the support: a test on the
    // square with a margin far above the rounding of the root leaves them
    // before the root is taken, and the exact test below decides the rest.
    const float reach = 2.0f * h;
    if (!(d2 < 1.0001f * (reach * reach))) return;
    const float r = std::sqrt(d2);
    if (r > 1e-15f && r < reach) visit(Neighbour2D{j, dx, dy, r, h});
  };
  for_each_cell_particle_2d(i, sorted_positions, cell_start, cell_end, p, candidate);
}

// The walk above, and with it the images across the mirror plane y = 0 of
// the particles marked -1 in `ghost` (particle order, through `index`):
// ordinary particles with no stored ghost. For such a neighbour j (and for
// i itself when it is one) visit_image gets x_i minus the image of x_j,
// (x_i - x_j, y_i + y_j). Only a particle within a cell of the plane can
// reach an image, and every image it reaches belongs to a particle of its
// nine cells (|y_i - y_j| <= y_i + y_j), so the walk stays the same.
template <class Visit, class VisitImage>
KESTROM_HD inline void for_each_neighbour_2d_mirrored(uint32_t i, const float4* sorted_positions,
                                                      const uint32_t* cell_start,
                                                      const uint32_t* cell_end,
                                                      const int32_t* ghost, const uint32_t* index,
                                                      const SPH2DParams& p, Visit&& visit,
                                                      VisitImage&& visit_image) {
  const float4 qi = sorted_positions[i];
  if (!(qi.y < p.cell_size_y)) {
    for_each_neighbour_2d(i, sorted_positions, cell_start, cell_end, p, visit);
    return;
  }
  const auto candidate = [&](uint32_t j) KESTROM_INLINE {
    const float4 qj = sorted_positions[j];
    const float dx = qi.x - qj.x;
    const float h = 0.5f * (qi.w + qj.w);
    const float reach = 2.0f * h;
    {
      const float dy = qi.y - qj.y;
      const float d2 = dx * dx + dy * dy;
      if (d2 < 1.0001f * (reach * reach)) {
        const float r = std::sqrt(d2);
        if (r > 1e-15f && r < reach) visit(Neighbour2D{j, dx, dy, r, h});
      }
    }
    if (ghost[index[j]] != -1) return;
    const float dy = qi.y + qj.y;
    const float d2 = dx * dx + dy * dy;
    if (!(d2 < 1.0001f * (reach * reach))) return;
    const float r = std::sqrt(d2);
    if (r > 1e-15f && r < reach) visit_image(Neighbour2D{j, dx, dy, r, h});
  };
  for_each_cell_particle_2d(i, sorted_positions, cell_start, cell_end, p, candidate);
  if (ghost[index[i]] == -1) {
    const float dy = 2.0f * qi.y;
    const float r = std::fabs(dy);
    if (r > 1e-15f && r < 2.0f * qi.w) visit_image(Neighbour2D{i, 0.0f, dy, r, qi.w});
  }
}

// Cell bounds of sorted place i over a table of `cells` entries.
KESTROM_HD inline void find_cell_start_2d_body(uint32_t i, uint32_t* cell_start, uint32_t* cell_end,
                                               const uint32_t* keys, uint32_t n, uint32_t cells) {
  if (cells > 0) find_cell_start_body(i, cell_start, cell_end, keys, n, cells - 1);
}

}  // namespace vesk
