// Per-thread work of the fragment labelling: label propagation over bonded
// neighbours (same part number, closer than the bond ratio times twice the
// mean smoothing length), renumbering, and the fragment motion in the last
// six history columns.
#pragma once

#include <cmath>
#include <cstdint>

#include "device/device.h"
#include "module_frame.h"
#include "sph_neighbours.h"

namespace vesk::fragment {

inline constexpr int kEosType = 9;
inline constexpr int kMaterialCode = 30;
inline constexpr int kPartNumber = 58;

// A particle's part takes no part in any fragment: material models 8, 12
// and 46, equation-of-state type 4.
template <class Real>
KESTROM_HD inline bool excluded_part(const Real* record) {
  const int32_t model = to_int32(std::floor(record[kMaterialCode]));
  const int32_t eos = to_int32(std::floor(record[kEosType]));
  return model == 8 || model == 12 || model == 46 || eos == 4;
}

template <class Real>
KESTROM_HD inline uint32_t part_number(const Real* record) {
  return static_cast<uint32_t>(to_int32(record[kPartNumber]));
}

// The particles one side of a sweep reads: statuses, positions and part
// indices of its sorted order, its labels, and the map from a sorted place
// to its label (null: the labels are read at the sorted place itself).
template <class Real>
struct FragmentSide {
  const uint32_t* status;
  const Real4<Real>* positions;
  const uint32_t* parts;
  const uint32_t* label;
  const uint32_t* index;
};

// One sweep for particle i of `own` against the bonded neighbours of
// `others` (the same particles, or the copies of another GPU's particles in
// its own cell ranges). The own label and flag are at own.index[i]. The
// labels are read and written by all threads of the sweep in place: the
// accessors are relaxed atomics on the host device, plain loads and stores
// under nvcc. Labels only decrease, so any interleaving reaches the same
// fixed point. Against another GPU the flag is not raised first and is
// cleared only where the own label decreases.
template <class Real, bool OtherGpu = false>
KESTROM_HD inline void fragment_id_sweep_body(uint32_t i, const FragmentSide<Real>& own,
                                              const FragmentSide<Real>& others,
                                              const Real* properties, const uint32_t* cell_start,
                                              const uint32_t* cell_end, uint32_t* label,
                                              uint32_t* flag, uint32_t exclusion, Real ratio,
                                              const SPHParamsBlock<Real>& p) {
  const uint32_t k = own.index[i];
  if (!OtherGpu) flag[k] = 1;
  const Real* record = properties + uint64_t{properties_number} * (own.parts[i] - 1u);
  if (own.status[i] != 0 || excluded_part(record)) {
    device_store_relaxed(&label[k], exclusion);
    return;
  }
  const uint32_t part = part_number(record);
  const Real4<Real> x = own.positions[i];
  for_each_cell(x.x, x.y, x.z, p, cell_start, cell_end, [&](uint32_t start, uint32_t end) {
    for (uint32_t j = start; j < end; ++j) {
      if (!OtherGpu && j == i) continue;
      const Real4<Real> y = others.positions[j];
      const Real sx = x.x - y.x, sy = x.y - y.y, sz = x.z - y.z;
      const Real r = std::sqrt(sx * sx + sy * sy + sz * sz);
      const Real limit = ratio * Real(2) * (Real(0.5) * (x.w + y.w));
      if (!(r > Real(1e-15)) || !(r < limit)) continue;
      if (others.status[j] != 0) continue;
      const Real* other = properties + uint64_t{properties_number} * (others.parts[j] - 1u);
      if (part_number(other) != part) continue;
      const uint32_t at = others.index != nullptr ? others.index[j] : j;
      const uint32_t m = device_load_relaxed(&others.label[at]);
      const uint32_t current = device_load_relaxed(&label[k]);
      if (m == exclusion || m == current) continue;
      if (current > m) {
        device_store_relaxed(&label[k], m);
        flag[k] = 0;
      } else if (!OtherGpu) {
        flag[k] = 0;
      }
    }
  });
}

// One sweep for sorted particle i over the particles of its own grid.
template <class Real>
KESTROM_HD inline void fragment_id_body(uint32_t i, const uint32_t* status,
                                        const Real4<Real>* positions, const uint32_t* parts,
                                        const Real* properties, const uint32_t* index,
                                        const uint32_t* cell_start, const uint32_t* cell_end,
                                        uint32_t* label, uint32_t* flag, uint32_t exclusion,
                                        Real ratio, const SPHParamsBlock<Real>& p) {
  const FragmentSide<Real> side{status, positions, parts, label, index};
  fragment_id_sweep_body<Real>(i, side, side, properties, cell_start, cell_end, label, flag,
                               exclusion, ratio, p);
}

KESTROM_HD inline void fragment_change_id_body(uint32_t i, uint32_t* label, uint32_t* flag,
                                               uint32_t from, uint32_t to) {
  flag[i] = 0;
  if (label[i] == from) {
    label[i] = to;
    flag[i] = 1;
  }
}

template <class Real>
KESTROM_HD inline void fragment_shift_id_body(uint32_t i, uint32_t* label, Real* history,
                                              int32_t shift, int32_t slot, uint32_t n) {
  const uint32_t value = label[i] + static_cast<uint32_t>(shift);
  label[i] = value;
  history[uint64_t(slot - 1) * n + i] = static_cast<Real>(value);
}

template <class Real>
KESTROM_HD inline void select_fragment_vel_body(uint32_t i, const Real4<Real>* velocity,
                                                Real4<Real>* scratch, const uint32_t* label,
                                                uint32_t fragment) {
  const Real4<Real> v = velocity[i];
  scratch[i] = label[i] == fragment ? Real4<Real>{v.w * v.x, v.w * v.y, v.w * v.z, v.w}
                                    : Real4<Real>{Real(0), Real(0), Real(0), Real(0)};
}

// The speed of a fragment; the double form takes the root in single
// precision.
template <class Real>
KESTROM_HD inline Real fragment_speed(Real px, Real py, Real pz) {
  if constexpr (sizeof(Real) == 8) {
    return static_cast<Real>(std::sqrt(static_cast<float>(px * px + py * py + pz * pz)));
  } else {
    return std::sqrt(px * px + py * py + pz * pz);
  }
}

template <class Real>
KESTROM_HD inline void set_fragment_momentum_body(uint32_t i, Real* history, int32_t columns,
                                                  const uint32_t* label, uint32_t fragment,
                                                  uint32_t n, Real4<Real> sum) {
  if (label[i] != fragment) return;
  Real value[5] = {Real(0), Real(0), Real(0), Real(0), Real(0)};
  if (sum.w > Real(0)) {
    value[0] = sum.x / sum.w;
    value[1] = sum.y / sum.w;
    value[2] = sum.z / sum.w;
    value[3] = fragment_speed(sum.x, sum.y, sum.z) / sum.w;
    value[4] = sum.w;
  }
  for (int c = 0; c < 5; ++c) history[uint64_t(columns - 6 + c) * n + i] = value[c];
}

}  // namespace vesk::fragment
