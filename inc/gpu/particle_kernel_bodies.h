// Per-thread work of the particle grid, collision-search and gas-flow
// kernels, shared by the device kernels and the host device. The parameter
// block is passed in; the kernels hand their constant block over.
#pragma once

#include <math.h>

#include <cstdint>

#include "device/qualifiers.h"
#include "device/runtime.h"
#include "gpu/kernel_particles.h"

namespace particles {

inline constexpr uint32_t kHashBlock = 320;
inline constexpr uint32_t kReorderBlock = 512;
inline constexpr uint32_t kCollisionBlock = 128;
inline constexpr uint32_t kFlowBlock = 256;

// Kinds: 1 air, 2 high explosive, 3 soil, 4 SPH.
KESTROM_HD inline int32_t kind_of(const ParticlesParams& P, uint64_t k) {
  if (k < P.start.he) return 1;
  if (k < P.start.soil) return 2;
  if (k < P.start.sph) return 3;
  return 4;
}

KESTROM_HD inline bool is_gas(int32_t kind) {
  return kind <= 2;
}

// The cell of a position, held inside the grid: a particle on the upper
// face of the grid box (the largest coordinate of a bounding box) belongs to
// the last cell, not (by the remainder of the key) to the first.
KESTROM_HD inline int clamp_cell(float q, uint32_t cells) {
  const float c = floorf(q);
  if (!(c < static_cast<float>(cells))) return static_cast<int>(cells) - 1;
  return c > 0.0f ? static_cast<int>(c) : 0;
}

KESTROM_HD inline int3 cell_of(const ParticlesParams& P, float x, float y, float z) {
  return int3{clamp_cell((x - P.gridMin.x) / P.cellSize.x, P.cells.x),
              clamp_cell((y - P.gridMin.y) / P.cellSize.y, P.cells.y),
              clamp_cell((z - P.gridMin.z) / P.cellSize.z, P.cells.z)};
}

// Key of a cell, the remainders taken on unsigned values.
KESTROM_HD inline uint32_t cell_key(const ParticlesParams& P, int3 c) {
  const uint32_t x = static_cast<uint32_t>(c.x) % P.cells.x;
  const uint32_t y = static_cast<uint32_t>(c.y) % P.cells.y;
  const uint32_t z = static_cast<uint32_t>(c.z) % P.cells.z;
  return (z * P.cells.y + y) * P.cells.x + x;
}

KESTROM_HD inline uint32_t inactive_key(const ParticlesParams& P) {
  return P.cells.x * P.cells.y * P.cells.z + 1u;
}

// A cell inside the grid (no wrap-around).
KESTROM_HD inline bool inside_grid(const ParticlesParams& P, int3 c) {
  return c.x >= 0 && c.y >= 0 && c.z >= 0 && static_cast<uint32_t>(c.x) < P.cells.x &&
         static_cast<uint32_t>(c.y) < P.cells.y && static_cast<uint32_t>(c.z) < P.cells.z;
}

// The first sub part whose cumulative count exceeds k; 0 when none does.
KESTROM_HD inline uint32_t sub_part_of(const ParticlesParams& P, uint64_t k) {
  const uint64_t parts = P.numParts < kMaxSubParts ? P.numParts : kMaxSubParts;
  for (uint64_t s = 0; s < parts; ++s)
    if (P.cumulative[s] > k) return static_cast<uint32_t>(s);
  return 0;
}

// SPH sub-part record of an SPH particle (index k over all particles).
KESTROM_HD inline uint32_t sph_part_of(const ParticlesParams& P, uint64_t k) {
  const uint64_t parts = P.numSphParts < kMaxSubParts ? P.numSphParts : kMaxSubParts;
  if (parts <= 1) return 0;
  const uint64_t local = k - P.start.sph;
  for (uint64_t r = 1; r < parts; ++r)
    if (static_cast<uint64_t>(static_cast<int64_t>(P.sph[r].start)) > local)
      return static_cast<uint32_t>(r - 1);
  return static_cast<uint32_t>(parts - 1);
}

KESTROM_HD inline void calculate_hash_body(const ParticlesParams& P, uint64_t i, uint32_t* keys,
                                           uint32_t* indices, const float4* coordinates,
                                           const uint32_t* state) {
  const float4 x = coordinates[i];
  keys[i] = state[i] != 0u ? inactive_key(P) : cell_key(P, cell_of(P, x.x, x.y, x.z));
  indices[i] = static_cast<uint32_t>(i);
}

// Sorted position i: a run starts where the key changes; the last position
// ends its run at n. The key before i is read from the sorted keys.
KESTROM_HD inline void reorder_cell_start_body(uint64_t i, uint64_t n, uint32_t* cellStart,
                                               uint32_t* cellEnd, float4* sortedPos,
                                               float4* sortedVel, const uint32_t* keys,
                                               const uint32_t* indices, const float4* oldPos,
                                               const float4* oldVel) {
  const uint32_t key = keys[i];
  if (i == 0 || key != keys[i - 1]) {
    cellStart[key] = static_cast<uint32_t>(i);
    if (i > 0) cellEnd[keys[i - 1]] = static_cast<uint32_t>(i);
  }
  if (i == n - 1) cellEnd[key] = static_cast<uint32_t>(n);
  if (sortedPos != nullptr && oldPos != nullptr) sortedPos[i] = oldPos[indices[i]];
  if (sortedVel != nullptr && oldVel != nullptr) sortedVel[i] = oldVel[indices[i]];
}

// Time of impact of two gas particles within dt: 0 when they overlap, else
// the earlier root of |d + w t| = r_p + r_m; -1 when they never meet.
KESTROM_HD inline float impact_time(float dist, float radii, float dw, float w2) {
  if (dist < radii) return 0.0f;
  if (w2 == 0.0f) return -1.0f;
  const float a = (dist * dist - radii * radii) / w2;
  const float b = dw / w2;
  if (!(b * b > a)) return -1.0f;
  return -b - sqrtf(b * b - a);
}

// Collision radius of two gas particles p and m: an HE particle meeting air
// collides with the working radius min(3 r_HE, r_air / 2), as on the CPU
// step; the HE grains of a dense charge are far smaller than the air's and
// would otherwise pass through the air almost unseen.
KESTROM_HD inline float gas_pair_radius(const ParticlesParams& P, uint64_t p, float rp,
                                        uint64_t m, float rm) {
  const bool heP = p >= P.start.he && p < P.start.soil;
  const bool heM = m >= P.start.he && m < P.start.soil;
  if (heP && !heM) rp = fminf(3.0f * rp, 0.5f * rm);
  if (heM && !heP) rm = fminf(3.0f * rm, 0.5f * rp);
  return rp + rm;
}

// Arguments of the collision search of one particle.
struct CollisionArrays {
  const uint32_t* state;
  const uint32_t* reflected;
  uint32_t* counts;
  int32_t* list;
  int32_t* partner;
  const uint32_t* cellStart;
  const uint32_t* cellEnd;
  const float4* sortedPos;
  const float4* sortedVel;
  const uint32_t* indices;
  uint64_t n;
  int32_t width;
  float dt;
  int3 direction;
};

// Collision search of sorted position i. Mode 1 gas only, 2 soil only, 3 SPH
// only (the kind tests fixed at compile time), 0 the general case.
template <int Mode, bool StoreCounts>
KESTROM_HD inline void collision_body(const ParticlesParams& P, const CollisionArrays& A,
                                      uint64_t i) {
  const uint64_t n = A.n;
  const uint32_t p = A.indices[i];
  if (A.state[p] != 0u || A.reflected[p] != 0u) return;
  const int32_t kp = Mode == 0 ? kind_of(P, p) : Mode == 1 ? 1 : Mode == 2 ? 3 : 4;
  const bool gasP = Mode == 1 || (Mode == 0 && is_gas(kp));
  uint32_t g = 0;
  if (gasP) g = P.groups[sub_part_of(P, p)];
  const float hp = kp == 4 ? P.sph[sph_part_of(P, p)].h : 0.0f;
  const float4 xp = A.sortedPos[i];
  const float4 vp = A.sortedVel[i];
  const int3 c = cell_of(P, xp.x, xp.y, xp.z);
  int32_t q = -1;
  float bestT = 1e20f, bestD = 1e20f;
  bool contact = false;
  int32_t count = 0;
  const int32_t width = A.width;
  for (int az = -1; az <= 1; ++az) {
    for (int ay = -1; ay <= 1; ++ay) {
      for (int ax = -1; ax <= 1; ++ax) {
        if (count >= width) break;
        const int3 cc{c.x + ax * A.direction.x, c.y + ay * A.direction.y,
                      c.z + az * A.direction.z};
        if (!inside_grid(P, cc)) continue;
        const uint32_t key = (static_cast<uint32_t>(cc.z) * P.cells.y +
                              static_cast<uint32_t>(cc.y)) * P.cells.x +
                             static_cast<uint32_t>(cc.x);
        const uint32_t start = A.cellStart[key];
        const uint32_t end = A.cellEnd[key];
        if (start == 0xFFFFFFFFu || !(start < end)) continue;
        for (uint32_t j = start; j < end && count < width; ++j) {
          if (j == i) continue;
          const uint32_t m = A.indices[j];
          const int32_t km = Mode == 0 ? kind_of(P, m) : kp;
          const bool gasM = Mode == 1 || (Mode == 0 && is_gas(km));
          if (gasP && gasM && g >= 2u && P.groups[sub_part_of(P, m)] == g && p % g != m % g)
            continue;
          const float4 xm = A.sortedPos[j];
          const bool bothCont = !gasP && !gasM;
          const float4 vm = bothCont ? float4{0.0f, 0.0f, 0.0f, 0.0f} : A.sortedVel[j];
          const float dx = xm.x - xp.x, dy = xm.y - xp.y, dz = xm.z - xp.z;
          const float dist = sqrtf(dx * dx + dy * dy + dz * dz);
          const float wx = vm.x - vp.x, wy = vm.y - vp.y, wz = vm.z - vp.z;
          const float dw = dx * wx + dy * wy + dz * wz;
          if (kp == 3 && km == 3) {
            if (dist < xp.w + xm.w) A.list[static_cast<uint64_t>(count++) * n + p] = m;
          } else if (kp == 4 && km == 4) {
            const float hm = P.sph[sph_part_of(P, m)].h;
            if (dist < fminf(hp, hm)) A.list[static_cast<uint64_t>(count++) * n + p] = m;
          } else if (gasP && gasM) {
            if (contact) continue;
            const float t = impact_time(dist, gas_pair_radius(P, p, xp.w, m, xm.w), dw,
                                        wx * wx + wy * wy + wz * wz);
            if (t >= 0.0f && t <= A.dt && t <= bestT && dw < 0.0f) {
              q = static_cast<int32_t>(m);
              bestT = t;
            }
          } else {
            float reach;
            if (gasP != gasM) {
              const float rc = gasP ? xm.w : xp.w;
              const float rg = gasP ? xp.w : xm.w;
              reach = rc + fminf(0.5f * rc, 3.0f * rg);
            } else {
              reach = xp.w + xm.w;
            }
            if (dist < reach && dist < bestD && dw < 0.0f) {
              q = static_cast<int32_t>(m);
              bestD = dist;
              bestT = 0.0f;
              contact = true;
            }
          }
        }
      }
    }
  }
  if (q != -1) {
    A.partner[p] = q;
    ++count;
  }
  if constexpr (StoreCounts) A.counts[i] = static_cast<uint32_t>(count);
}

// Gas flow around sorted position i (active gas particles only).
KESTROM_HD inline void flow_body(const ParticlesParams& P, uint64_t i, const uint32_t* state,
                                 const uint32_t* cellStart, const uint32_t* cellEnd,
                                 const float4* sortedPos, const float4* sortedVel,
                                 const uint32_t* indices, float4* flowVelocity, float* variance,
                                 float* flowEnergy) {
  const uint32_t p = indices[i];
  if (p >= P.start.soil || state[p] != 0u) return;
  const float4 xp = sortedPos[i];
  const int3 c = cell_of(P, xp.x, xp.y, xp.z);
  float M = 0.0f, Px = 0.0f, Py = 0.0f, Pz = 0.0f, Sx = 0.0f, Sy = 0.0f, Sz = 0.0f, Q = 0.0f;
  uint32_t count = 0;
  // The five cells of a row along x hold consecutive keys, so their particles
  // are one range of the sorted order: the row is read as that range, in the
  // same order as cell by cell.
  const int x0 = c.x - 2 < 0 ? 0 : c.x - 2;
  const int x1 = c.x + 2 < static_cast<int>(P.cells.x) ? c.x + 2 : static_cast<int>(P.cells.x) - 1;
  for (int az = -2; az <= 2; ++az) {
    for (int ay = -2; ay <= 2; ++ay) {
      const int3 cc{x0, c.y + ay, c.z + az};
      if (x0 > x1 || !inside_grid(P, cc)) continue;
      const uint32_t row = (static_cast<uint32_t>(cc.z) * P.cells.y +
                            static_cast<uint32_t>(cc.y)) * P.cells.x;
      // First and last cell of the row holding particles (an empty cell
      // has start = end, 0 after the clearing, or the unset mark).
      int first = x0, last = x1;
      const auto empty = [&](int x) {
        const uint32_t a = cellStart[row + static_cast<uint32_t>(x)];
        return a == 0xFFFFFFFFu || !(a < cellEnd[row + static_cast<uint32_t>(x)]);
      };
      while (first <= x1 && empty(first)) ++first;
      if (first > x1) continue;
      while (empty(last)) --last;
      const uint32_t start = cellStart[row + static_cast<uint32_t>(first)];
      const uint32_t end = cellEnd[row + static_cast<uint32_t>(last)];
      for (uint32_t j = start; j < end; ++j) {
        if (j == i || indices[j] >= P.start.soil) continue;
        const float4 v = sortedVel[j];
        M += v.w;
        Px += v.w * v.x;
        Py += v.w * v.y;
        Pz += v.w * v.z;
        Sx += v.x;
        Sy += v.y;
        Sz += v.z;
        Q += v.x * v.x + v.y * v.y + v.z * v.z;
        ++count;
      }
    }
  }
  if (!(M > 0.0f)) return;
  const float ux = Px / M, uy = Py / M, uz = Pz / M;
  const float u2 = ux * ux + uy * uy + uz * uz;
  const float nf = static_cast<float>(count);
  flowVelocity[p] = float4{ux, uy, uz, 0.0f};
  flowEnergy[p] = 0.5f * sortedVel[i].w * u2;
  variance[p] = Q / nf + u2 - (2.0f / nf) * (Sx * ux + Sy * uy + Sz * uz);
}

KESTROM_HD inline void add_moments(FlowMoments& s, const FlowMoments& a) {
  s.m += a.m;
  s.px += a.px;
  s.py += a.py;
  s.pz += a.pz;
  s.sx += a.sx;
  s.sy += a.sy;
  s.sz += a.sz;
  s.q += a.q;
  s.n += a.n;
}

// Gas moments of cell c (sums in double: the particle later takes its own
// share back out of its block's sums).
KESTROM_HD inline void flow_cell_moments_body(const ParticlesParams& P, uint64_t c,
                                              const uint32_t* cellStart, const uint32_t* cellEnd,
                                              const float4* sortedVel, const uint32_t* indices,
                                              FlowMoments* moments) {
  FlowMoments s{0, 0, 0, 0, 0, 0, 0, 0, 0};
  const uint32_t start = cellStart[c], end = cellEnd[c];
  if (start != 0xFFFFFFFFu) {
    for (uint32_t j = start; j < end; ++j) {
      if (indices[j] >= P.start.soil) continue;
      const float4 v = sortedVel[j];
      const double m = v.w, vx = v.x, vy = v.y, vz = v.z;
      s.m += m;
      s.px += m * vx;
      s.py += m * vy;
      s.pz += m * vz;
      s.sx += vx;
      s.sy += vy;
      s.sz += vz;
      s.q += vx * vx + vy * vy + vz * vz;
      s.n += 1.0;
    }
  }
  moments[c] = s;
}

// Sums over offsets -2 ... 2 along one axis (0 x, 1 y, 2 z) of grid line
// `line`, in place: a window of the five original entries around the
// current one is kept while the line is overwritten.
KESTROM_HD inline void flow_line_body(const ParticlesParams& P, uint64_t line, int axis,
                                      FlowMoments* moments) {
  const uint64_t nx = P.cells.x, ny = P.cells.y, nz = P.cells.z;
  uint64_t base = 0, stride = 1, count = nx;
  if (axis == 0) {
    base = line * nx;
  } else if (axis == 1) {
    base = (line / nx) * nx * ny + line % nx;
    stride = nx;
    count = ny;
  } else {
    base = line;
    stride = nx * ny;
    count = nz;
  }
  FlowMoments w[5];
  for (uint64_t k = 0; k < 2 && k < count; ++k) w[k] = moments[base + k * stride];
  for (uint64_t k = 0; k < count; ++k) {
    if (k + 2 < count) w[(k + 2) % 5] = moments[base + (k + 2) * stride];
    const uint64_t lo = k >= 2 ? k - 2 : 0, hi = k + 2 < count ? k + 2 : count - 1;
    FlowMoments s{0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (uint64_t j = lo; j <= hi; ++j) add_moments(s, w[j % 5]);
    moments[base + k * stride] = s;
  }
}

// Flow statistics of sorted position i from its cell's block sums less its
// own share; nothing is written without another gas particle in the block.
KESTROM_HD inline void flow_gather_body(const ParticlesParams& P, uint64_t i,
                                        const uint32_t* state, const float4* sortedPos,
                                        const float4* sortedVel, const uint32_t* indices,
                                        const FlowMoments* moments, float4* flowVelocity,
                                        float* variance, float* flowEnergy) {
  const uint32_t p = indices[i];
  if (p >= P.start.soil || state[p] != 0u) return;
  const float4 xp = sortedPos[i];
  const FlowMoments& b = moments[cell_key(P, cell_of(P, xp.x, xp.y, xp.z))];
  const float4 v = sortedVel[i];
  const double vx = v.x, vy = v.y, vz = v.z, mp = v.w;
  const double count = b.n - 1.0;
  const double M = b.m - mp;
  if (!(count > 0.5) || !(M > 0.0)) return;
  const double ux = (b.px - mp * vx) / M, uy = (b.py - mp * vy) / M, uz = (b.pz - mp * vz) / M;
  const double u2 = ux * ux + uy * uy + uz * uz;
  const double q = b.q - (vx * vx + vy * vy + vz * vz);
  const double su = (b.sx - vx) * ux + (b.sy - vy) * uy + (b.sz - vz) * uz;
  flowVelocity[p] = float4{static_cast<float>(ux), static_cast<float>(uy),
                           static_cast<float>(uz), 0.0f};
  flowEnergy[p] = static_cast<float>(0.5 * mp * u2);
  variance[p] = static_cast<float>(q / count + u2 - (2.0 / count) * su);
}

}  // namespace particles
