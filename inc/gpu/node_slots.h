// One work item of the device's hand-over of forces and masses to master
// nodes, level by level: every list entry owns one float4 slot (x, y, z a
// force share, w a mass share), and a second pass adds each master's run of
// slots in slot order, in double. No two items write one word, so the
// transfers need no atomics.
//
// Lists are 0-based (a 0 master or target became n, a spare node that is
// never summed). Node vectors hold three doubles per node; k is a node.
#pragma once

#include <cmath>
#include <cstdint>

#include "device/qualifiers.h"
#include "device/runtime.h"

namespace node_slots {

// Record layout of the merge-failure table: 20 reals per merge record, the
// force of the merged node in words 10, 11, 12 (offset 9).
inline constexpr int64_t kMergeFailReals = 20;
inline constexpr int64_t kMergeFailForce = 9;

// Work items of a nodal launch: none for a count below 1.
inline uint64_t items(int count) {
  return count > 0 ? static_cast<uint64_t>(count) : 0u;
}

KESTROM_HD inline float fused_multiply_add(float a, float b, float c) {
#if defined(__CUDA_ARCH__)
  return fmaf(a, b, c);
#else
  return std::fma(a, b, c);
#endif
}

// The share w F of force f (single-precision products), no mass share.
KESTROM_HD inline float4 force_share(const double* f, double w) {
  const float fw = static_cast<float>(w);
  return make_float4(static_cast<float>(f[0]) * fw, static_cast<float>(f[1]) * fw,
                     static_cast<float>(f[2]) * fw, 0.0f);
}

// Node list[i] of a level's free list hands the share w F0 of its snapshot
// force F0 to every other node of its augmentation list and keeps F0 (1 -
// sum w). An entry naming the node itself hands nothing (its slot holds
// zero): its share stays in the node's double force instead of going round
// a float slot (every ordinary node lists itself with weight 1). A free node
// and a node without entries for others keep their force as it is.
KESTROM_HD inline void hand_on_augmented(int64_t i, const int32_t* list, const int32_t* free,
                                         const int32_t* icon1, const int32_t* icon2,
                                         const double* rcon2, uint32_t* touched,
                                         const uint32_t* slotOf, float4* slots, double* force,
                                         const double* force0) {
  const int64_t k = list[i];
  if (free[k] == 1) return;
  const double* f0 = force0 + 3 * k;
  double sum = 0.0;
  bool hands_on = false;
  for (int32_t e = icon1[k]; e < icon1[k + 1]; ++e) {
    if (icon2[e] == k) {
      slots[slotOf[e]] = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
      continue;
    }
    slots[slotOf[e]] = force_share(f0, rcon2[e]);
    touched[icon2[e]] = 1u;
    sum += rcon2[e];
    hands_on = true;
  }
  if (hands_on)
    for (int c = 0; c < 3; ++c) force[3 * k + c] -= f0[c] * sum;
}

// Node list[i] of a level's merged list whose merge was released (state < 0)
// hands its snapshot force on through its augmentation list, entry by entry
// (an entry naming the node itself hands nothing, as above).
KESTROM_HD inline void hand_on_released(int64_t i, const int32_t* list, const int32_t* state,
                                        const int32_t* free, const int32_t* icon1,
                                        const int32_t* icon2, const double* rcon2,
                                        uint32_t* touched, const uint32_t* slotOf, float4* slots,
                                        double* force, const double* force0) {
  const int64_t k = list[i];
  if (state[k] >= 0 || free[k] == 1) return;
  const double* f0 = force0 + 3 * k;
  for (int32_t e = icon1[k]; e < icon1[k + 1]; ++e) {
    if (icon2[e] == k) continue;
    const double w = rcon2[e];
    const float fw = static_cast<float>(w);
    float4& s = slots[slotOf[e]];
    s.x = fused_multiply_add(static_cast<float>(f0[0]), fw, s.x);
    s.y = fused_multiply_add(static_cast<float>(f0[1]), fw, s.y);
    s.z = fused_multiply_add(static_cast<float>(f0[2]), fw, s.z);
    touched[icon2[e]] = 1u;
    for (int c = 0; c < 3; ++c) force[3 * k + c] -= f0[c] * w;
  }
}

// Node list[i] of a level's merged list (state >= 0, not free) hands its
// working force and working mass (its own and what it received from higher
// levels) to its targets by the entries' force and mass weights, and keeps
// none of its force and none of its own mass. A node with a merge record
// (state m >= 1) writes its force into the record's failure entry.
KESTROM_HD inline void hand_on_merged(int64_t i, const int32_t* list, const int32_t* state,
                                      const int32_t* free, const int32_t* jcon1,
                                      const int32_t* jcon2, const double* scon2, const double* mass,
                                      double* mass0, uint32_t* touched, const uint32_t* slotOf,
                                      float4* slots, double* force, double* mergeFail) {
  const int64_t k = list[i];
  const int32_t m = state[k];
  if (free[k] == 1 || m < 0) return;
  double* f = force + 3 * k;
  if (m >= 1) {
    double* record = mergeFail + kMergeFailReals * (m - 1) + kMergeFailForce;
    for (int c = 0; c < 3; ++c) record[c] = f[c];
  }
  for (int32_t e = jcon1[2 * k]; e < jcon1[2 * k + 2]; ++e) {
    float4 share = force_share(f, scon2[3 * e]);
    share.w = static_cast<float>(scon2[3 * e + 2] * mass[k]);
    slots[slotOf[e]] = share;
    touched[jcon2[e]] = 1u;
  }
  f[0] = f[1] = f[2] = 0.0;
  mass0[k] = 0.0;
}

// A touched node k adds its run of slots [start, end), in slot order and in
// double, to its force and, when mass is given, the mass shares to its mass.
KESTROM_HD inline void sum_slots(int64_t k, const uint32_t* runStart, const uint32_t* runEnd,
                                 const uint32_t* touched, const float4* slots, double* mass,
                                 double* force) {
  if (touched[k] == 0u || runEnd[k] <= runStart[k]) return;
  double x = 0.0, y = 0.0, z = 0.0, w = 0.0;
  for (uint32_t s = runStart[k]; s < runEnd[k]; ++s) {
    x += static_cast<double>(slots[s].x);
    y += static_cast<double>(slots[s].y);
    z += static_cast<double>(slots[s].z);
    w += static_cast<double>(slots[s].w);
  }
  force[3 * k] += x;
  force[3 * k + 1] += y;
  force[3 * k + 2] += z;
  if (mass != nullptr) mass[k] += w;
}

// The merge target of group g of split record entries [first, last): the
// node of the group's last entry still merged (state > 0), or -1 when the
// group has none or no released entry (state <= 0) to collect.
KESTROM_HD inline int64_t split_target(int32_t first, int32_t last, int32_t g,
                                       const int32_t* splitNode, const int32_t* splitGroup,
                                       const int32_t* state) {
  int64_t target = -1;
  bool released = false;
  for (int32_t e = first; e < last; ++e) {
    if (splitGroup[e] != g || splitNode[e] < 0) continue;
    if (state[splitNode[e]] > 0)
      target = splitNode[e];
    else
      released = true;
  }
  return released ? target : -1;
}

// Split record r: each of its groups with a target collects the forces of
// its released entries, in list order, on the target; a group without one
// is left as it is and the next group follows.
KESTROM_HD inline void merge_split_forces(int64_t r, const int32_t* splitStart,
                                          const int32_t* groupsPerRecord, const int32_t* splitNode,
                                          const int32_t* splitGroup, const int32_t* state,
                                          double* force) {
  const int32_t first = splitStart[r];
  const int32_t last = splitStart[r + 1];
  for (int32_t g = 0; g < groupsPerRecord[r]; ++g) {
    const int64_t target = split_target(first, last, g, splitNode, splitGroup, state);
    if (target < 0) continue;
    for (int32_t e = first; e < last; ++e) {
      const int64_t node = splitNode[e];
      if (splitGroup[e] != g || node < 0 || state[node] > 0) continue;
      for (int c = 0; c < 3; ++c) {
        force[3 * target + c] += force[3 * node + c];
        force[3 * node + c] = 0.0;
      }
    }
  }
}

}  // namespace node_slots
