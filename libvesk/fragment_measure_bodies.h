// Per-thread work of the fluid module's fragment utilities: bin keys along
// a direction through a fragment's centre, the eroded-aware keys, the flags
// of one fragment's particles and the selection of the entries that reach
// a maximum.
#pragma once

#include <cmath>
#include <cstdint>

#include "device/device.h"
#include "module_frame.h"
#include "sph_neighbours.h"

namespace vesk::fragment {

// min(max(0, -floor(scale s)), cap) without converting an out-of-range or
// undefined real to an integer.
template <class Real>
KESTROM_HD inline uint32_t behind_bin(Real scale, Real s, uint32_t cap) {
  const Real k = -std::floor(scale * s);
  if (!(k > Real(0))) return 0u;
  if (k >= static_cast<Real>(cap)) return cap;
  return static_cast<uint32_t>(k);
}

// The projection ((x, y, z) - c) . d / L.
template <class Real>
struct Axis {
  Real cx, cy, cz, dx, dy, dz, length;
  KESTROM_HD Real along(const Real4<Real>& x) const {
    return ((x.x - cx) * dx + (x.y - cy) * dy + (x.z - cz) * dz) / length;
  }
};

template <class Real>
KESTROM_HD inline void cg_distance_hash_body(uint32_t i, const uint32_t* status,
                                             const uint32_t* label, uint32_t* keys, uint32_t* index,
                                             const Real4<Real>* positions, uint32_t bins,
                                             const Axis<Real>& axis, uint32_t fragment) {
  uint32_t key = 0;
  if (status[i] == 0 && label[i] == fragment) {
    key = behind_bin<Real>(static_cast<Real>(bins), axis.along(positions[i]), 2u * bins);
  }
  keys[i] = key;
  index[i] = i;
}

template <class Real>
KESTROM_HD inline void eroded_hash_body(uint32_t i, const uint32_t* status, const uint32_t* label,
                                        uint32_t* keys, uint32_t* index,
                                        const Real4<Real>* positions, uint32_t bins,
                                        const Axis<Real>& axis, uint32_t fragment) {
  uint32_t key;
  if (status[i] == 0) {
    const uint32_t cap = bins >= 2u ? bins - 2u : 0u;
    key = behind_bin<Real>(static_cast<Real>(bins) - Real(1), axis.along(positions[i]), cap);
  } else {
    key = label[i] == fragment ? bins - 1u : bins;
  }
  keys[i] = key;
  index[i] = i;
}

KESTROM_HD inline void mark_non_eroded_body(uint32_t i, const uint32_t* status,
                                            const uint32_t* label, uint32_t* active_selected,
                                            uint32_t* selected, uint32_t fragment, uint32_t all) {
  const bool chosen = all != 0 || label[i] == fragment;
  selected[i] = chosen ? 1u : 0u;
  active_selected[i] = chosen && status[i] == 0 ? 1u : 0u;
}

template <class Real>
KESTROM_HD inline void select_max_body(uint32_t i, const Real* values, uint32_t* flag,
                                       uint32_t* index, Real maximum) {
  flag[i] = values[i] >= maximum ? 1u : 0u;
  index[i] = i;
}

}  // namespace vesk::fragment
