// Per-thread work of the multi-GPU particle exchange of the fluid module:
// the balancing split, the halo keys (owner GPU and cell of the particles
// next to another GPU's block), the extraction of one GPU's keys, the
// packing and unpacking of history and four-value records, the scatter of
// received particles, the gathers back into sorted order and the sums of
// the per-GPU result sections.
#pragma once

#include <cstdint>

#include "fluid_grid_bodies.h"
#include "renormalisation_matrix_bodies.h"
#include "sph_neighbours.h"

namespace vesk {

// The coordinates of an active particle (of GPU `gpu`, unless `all`), zeros
// for any other, so that sums and extents over the arrays see only those.
template <class Real>
KESTROM_HD inline void split_balancing_body(uint32_t i, const uint32_t* state,
                                            const uint32_t* owner, const Real4<Real>* positions,
                                            Real* x, Real* y, Real* z, uint32_t gpu, bool all) {
  if (state[i] == 0 && (all || owner[i] == gpu)) {
    const Real4<Real> q = positions[i];
    x[i] = q.x, y[i] = q.y, z[i] = q.z;
  } else {
    x[i] = Real(0), y[i] = Real(0), z[i] = Real(0);
  }
}

// The owner of particle j: the last GPU k >= 1 whose block starts at or
// before j, else GPU 0.
KESTROM_HD inline uint32_t block_owner(uint32_t j, const uint32_t* first, uint32_t gpus) {
  uint32_t g = 0;
  for (uint32_t k = 1; k < gpus; ++k) {
    if (first[k] <= j) g = k;
  }
  return g;
}

// The blocks of a multi-GPU run: first particle index and count per GPU.
struct GpuBlocks {
  const uint32_t* first;
  const uint32_t* count;
  uint32_t gpus;
};

// Multi-GPU key of the particle at sorted place i: owner g times
// (max_cells + 1) plus its cell key when some particle of the 27 cells
// around its cell belongs to another GPU (cell adjacency alone, no
// distance), else plus max_cells. The cell is decoded from the sorted key.
template <class Real>
KESTROM_HD inline void halo_key_body(uint32_t i, const uint32_t* keys, const uint32_t* index,
                                     uint32_t* mgpu_keys, const uint32_t* cell_start,
                                     const uint32_t* cell_end, const GpuBlocks& blocks,
                                     const SPHParamsBlock<Real>& p) {
  const uint32_t j = index[i];
  const uint32_t g = block_owner(j, blocks.first, blocks.gpus);
  const uint32_t lo = blocks.first[g];
  const uint32_t hi = lo + blocks.count[g];
  const uint32_t key = keys[i];
  const uint32_t layer = p.cell_count_x * p.cell_count_y;
  bool halo = false;
  if (layer != 0) {
    const uint32_t rest = key % layer;
    const CellCoordinates c{static_cast<int32_t>(rest % p.cell_count_x),
                            static_cast<int32_t>(rest / p.cell_count_x),
                            static_cast<int32_t>(key / layer)};
    const int32_t count[3] = {static_cast<int32_t>(p.cell_count_x),
                              static_cast<int32_t>(p.cell_count_y),
                              static_cast<int32_t>(p.cell_count_z)};
    for (int32_t dz = -1; dz <= 1 && !halo; ++dz) {
      for (int32_t dy = -1; dy <= 1 && !halo; ++dy) {
        for (int32_t dx = -1; dx <= 1 && !halo; ++dx) {
          const CellCoordinates q{c.x + dx, c.y + dy, c.z + dz};
          if (q.x < 0 || q.x >= count[0] || q.y < 0 || q.y >= count[1] || q.z < 0 ||
              q.z >= count[2]) {
            continue;
          }
          const uint32_t cell = cell_key(q, p);
          const uint32_t start = cell_start[cell], end = cell_end[cell];
          if (start == kEmptyCell) continue;
          for (uint32_t s = start; s < end; ++s) {
            const uint32_t other = index[s];
            if (other < lo || other >= hi) {
              halo = true;
              break;
            }
          }
        }
      }
    }
  }
  mgpu_keys[j] = g * (p.max_cells + 1u) + (halo ? key : p.max_cells);
}

// GPU g's part of the sorted multi-GPU keys at positions first .. end - 1:
// its cell keys (max_cells for every key of another GPU) and the local
// places r = i - first, for r < count.
KESTROM_HD inline void extract_hash_body(uint32_t i, const uint32_t* mgpu_keys, uint32_t* keys,
                                         uint32_t* index, uint32_t g, uint32_t first,
                                         uint32_t count, uint32_t max_cells) {
  if (i < first) return;
  const uint32_t r = i - first;
  if (r >= count) return;
  keys[r] = max_cells;
  index[r] = r;
  const uint32_t base = g * (max_cells + 1u);
  const uint32_t k = mgpu_keys[i];
  if (k >= base && k <= base + max_cells) keys[r] = k - base;
}

// History values of transferred entry i, H apart in the packed buffer; the
// record holds value k of particle j at k * stride + j.
template <class Real>
KESTROM_HD inline void pack_history_body(uint32_t i, Real* packed, const uint32_t* map,
                                         const Real* record, uint32_t values, uint32_t per_particle,
                                         uint32_t stride) {
  const uint32_t j = map[i];
  for (uint32_t k = 0; k < values; ++k) {
    packed[uint64_t{i} * per_particle + k] = record[uint64_t{k} * stride + j];
  }
}

template <class Real>
KESTROM_HD inline void unpack_history_body(uint32_t i, const Real* packed, const uint32_t* map,
                                           Real* record, uint32_t values, uint32_t per_particle,
                                           uint32_t offset, uint32_t particles) {
  const uint32_t d = map[i + offset];
  for (uint32_t k = 0; k < values; ++k) {
    record[uint64_t{k} * particles + d] = packed[uint64_t{i} * per_particle + k];
  }
}

// The arrays of a particle transfer, in the order of the transfer: two
// unsigned, positions, velocities, one real, two four-component records,
// four reals, one unsigned, one four-component record, four reals.
template <class U, class R, class R4>
struct TransferArrays {
  U* flags[2];
  R4* positions;
  R4* velocities;
  R* single;
  R4* pair[2];
  R* first[4];
  U* tag;
  R4* between;
  R* second[4];
};

// Which arrays a formulation's transfer copies besides the common ones:
// the two four-component records (solid: 1000, 1006) and the fourth real
// of each group of four (ALE: 6, 1006).
KESTROM_HD inline bool transfers_pair(int formulation) {
  return formulation == 1000 || formulation == 1006;
}
KESTROM_HD inline bool transfers_fourth(int formulation) {
  return formulation == 6 || formulation == 1006;
}

template <class Real>
KESTROM_HD inline void swap_particles_body(
    uint32_t i, const TransferArrays<const uint32_t, const Real, const Real4<Real>>& in,
    const uint32_t* map, const TransferArrays<uint32_t, Real, Real4<Real>>& out, uint32_t offset,
    int formulation) {
  const uint32_t d = map[i + offset];
  out.flags[0][d] = in.flags[0][i];
  out.flags[1][d] = in.flags[1][i];
  out.positions[d] = in.positions[i];
  out.velocities[d] = in.velocities[i];
  out.single[d] = in.single[i];
  if (transfers_pair(formulation)) {
    out.pair[0][d] = in.pair[0][i];
    out.pair[1][d] = in.pair[1][i];
  }
  const int groups = transfers_fourth(formulation) ? 4 : 3;
  for (int k = 0; k < groups; ++k) out.first[k][d] = in.first[k][i];
  out.tag[d] = in.tag[i];
  out.between[d] = in.between[i];
  for (int k = 0; k < groups; ++k) out.second[k][d] = in.second[k][i];
}

// Component-wise a += b.
KESTROM_HD inline void add_record(float& a, float b) {
  a += b;
}
KESTROM_HD inline void add_record(double& a, double b) {
  a += b;
}
template <class T>
KESTROM_HD inline void add_record(T& a, const T& b) {
  a.x += b.x, a.y += b.y, a.z += b.z;
  if constexpr (sizeof(T) == 4 * sizeof(a.x)) a.w += b.w;
}

// Section k of each array (entries k n .. k n + n - 1) plus the other
// sections s = 0 .. G - 1 in ascending order.
template <class... T>
KESTROM_HD inline void sum_sections(uint32_t i, uint32_t n, uint32_t k, uint32_t gpus,
                                    T*... arrays) {
  const uint64_t own = uint64_t{k} * n + i;
  for (uint32_t s = 0; s < gpus; ++s) {
    if (s == k) continue;
    const uint64_t other = uint64_t{s} * n + i;
    (add_record(arrays[own], arrays[other]), ...);
  }
}

// The same for a record of `values` history values per entry.
template <class Real>
KESTROM_HD inline void sum_history_sections(uint32_t i, uint32_t n, uint32_t k, uint32_t gpus,
                                            Real* record, uint32_t values) {
  const uint64_t own = (uint64_t{k} * n + i) * values;
  for (uint32_t s = 0; s < gpus; ++s) {
    if (s == k) continue;
    const uint64_t other = (uint64_t{s} * n + i) * values;
    for (uint32_t v = 0; v < values; ++v) record[own + v] += record[other + v];
  }
}

}  // namespace vesk
