// Per-thread work of the ignition kernels of the fluid module: the
// relaxation sweep that carries lighting times from explosive particle to
// explosive particle at the detonation velocity, its multi-GPU form, the
// smoothing sweep and the merge of the done flags of several GPUs.
//
// A sweep reads the lighting times of its neighbours while their own threads
// may lower them: on the host device the times are read and written through
// relaxed atomic loads and stores, so a sweep has no data race. Every store
// only lowers a time to a candidate that does not depend on the order of the
// sweep, so the loop of sweeps ends at the same times for any thread count.
#pragma once

#include <cstdint>

#if !defined(__CUDA_ARCH__)
#include <atomic>
#endif

#include "sph_neighbours.h"

namespace vesk {

// Part property slots: part kind (4: explosive), detonation velocity.
inline constexpr uint32_t kPartKind = 9;
inline constexpr uint32_t kDetonationVelocity = 16;
inline constexpr int32_t kExplosiveKind = 4;
// Lighting time of a particle never lit.
inline constexpr double kNeverLit = 1e15;

template <class T>
KESTROM_HD inline T load_relaxed(const T* address) {
#if defined(__CUDA_ARCH__)
  return *static_cast<const volatile T*>(address);
#else
  return std::atomic_ref<T>(*const_cast<T*>(address)).load(std::memory_order_relaxed);
#endif
}

template <class T>
KESTROM_HD inline void store_relaxed(T* address, T value) {
#if defined(__CUDA_ARCH__)
  *static_cast<volatile T*>(address) = value;
#else
  std::atomic_ref<T>(*address).store(value, std::memory_order_relaxed);
#endif
}

template <class Real>
KESTROM_HD inline const Real* part_record(const Real* properties, uint32_t part) {
  return properties + uint64_t{properties_number} * (part - 1u);
}

template <class Real>
KESTROM_HD inline bool explosive_part(const Real* properties, uint32_t part) {
  return to_int32(std::floor(part_record(properties, part)[kPartKind])) == kExplosiveKind;
}

// What a sweep reads of the neighbours: their positions, lighting times
// (through `index` when it is given, else at the sorted place) and parts.
template <class Real>
struct IgnitionNeighbours {
  const Real4<Real>* positions;
  const Real* lighting;
  const uint32_t* index;
  const uint32_t* parts;
};

// One relaxation of the lighting time of the particle at sorted place i
// (own time, second time and done flag at p = index[i]): candidates from
// the explosive neighbours within hfactor * h_ij lit after the threshold,
// arrival t_j + r / D with D the mean detonation velocity of the pair; an
// arrival before t_i that is not earlier than s_i - r / D keeps t_i.
template <class Real>
KESTROM_HD inline void compute_ignition_body(
    uint32_t i, const Real4<Real>* sorted_positions, Real* lighting, const Real* properties,
    const uint32_t* sorted_parts, const uint32_t* cell_start, const uint32_t* cell_end,
    const uint32_t* index, uint32_t* done, const Real* second, Real threshold,
    const SPHParamsBlock<Real>& p, Real hfactor, const IgnitionNeighbours<Real>& near) {
  const uint32_t own = index[i];
  done[own] = 1u;
  const uint32_t part = sorted_parts[i];
  if (!explosive_part(properties, part)) return;
  const Real ti = load_relaxed(lighting + own);
  const Real si = second[own];
  const Real di = part_record(properties, part)[kDetonationVelocity];
  const Real4<Real> q = sorted_positions[i];
  bool candidate = false;
  Real lowest = ti;
  // Neighbours mostly share a part: its kind and velocity are looked up once
  // per change of part (accept(j) runs right before visit(j)).
  uint32_t seen = 0;
  bool seen_explosive = false;
  Real seen_velocity = Real(0);
  for_each_neighbour<OutsideCells::kSkip>(
      q.x, q.y, q.z, q.w, i, p, cell_start, cell_end, near.positions,
      [&](uint32_t j) {
        const uint32_t other = near.parts[j];
        if (other != seen) {
          seen = other;
          seen_explosive = explosive_part(properties, other);
          seen_velocity = part_record(properties, other)[kDetonationVelocity];
        }
        return seen_explosive;
      },
      [&](uint32_t j, Real, Real, Real, Real r) {
        const Real tj = load_relaxed(near.lighting + (near.index ? near.index[j] : j));
        if (!(tj > threshold)) return;
        const Real travel = r / ((di + seen_velocity) / Real(2));
        const Real arrival = tj + travel;
        const Real value = arrival < ti && arrival > si - travel ? ti : arrival;
        candidate = true;
        if (value < lowest) lowest = value;
      },
      hfactor * Real(0.5));
  if (candidate && lowest < ti) {
    store_relaxed(lighting + own, lowest);
    done[own] = 0u;
  }
}

// Smoothed lighting time of the particle at sorted place i: 0.95 of its own
// and 0.05 of the 1 / r^2 weighted mean of its lit explosive neighbours
// within 2 h_ij; 0 for a particle that is not explosive.
template <class Real>
KESTROM_HD inline void smooth_ignition_body(uint32_t i, const Real4<Real>* sorted_positions,
                                            const Real* lighting, const Real* properties,
                                            const uint32_t* sorted_parts,
                                            const uint32_t* cell_start, const uint32_t* cell_end,
                                            const uint32_t* index, Real* smoothed,
                                            const SPHParamsBlock<Real>& p) {
  const uint32_t own = index[i];
  if (!explosive_part(properties, sorted_parts[i])) {
    smoothed[own] = Real(0);
    return;
  }
  const Real ti = lighting[own];
  const Real4<Real> q = sorted_positions[i];
  Real weights = Real(0);
  Real sum = Real(0);
  for_each_neighbour<OutsideCells::kSkip>(
      q.x, q.y, q.z, q.w, i, p, cell_start, cell_end, sorted_positions,
      [&](uint32_t j) { return explosive_part(properties, sorted_parts[j]); },
      [&](uint32_t j, Real, Real, Real, Real r) {
        const Real tj = lighting[index[j]];
        if (!(tj > Real(0))) return;
        const Real w = Real(1) / (r * r);
        weights += w;
        sum += w * tj;
      });
  constexpr float kOwn = 0.95f;
  smoothed[own] = weights > Real(0) ? Real(kOwn) * ti + Real(1.0f - kOwn) * (sum / weights) : ti;
}

// A particle is done only when it is done on every GPU.
KESTROM_HD inline void ignition_other_gpu_ready_body(uint32_t i, const uint32_t* received,
                                                     const uint32_t* map, uint32_t* done) {
  const uint32_t at = map[i];
  if (received[i] < done[at]) done[at] = received[i];
}

}  // namespace vesk
