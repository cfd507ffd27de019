// Per-thread work of the GPU gas module's coupling to the SPH particles of
// the particle module, shared by the device kernels and the host device:
// cells covered by particles, the probe of the gas along each surface normal
// with its force and transferred energy, the per-cell sum of the energies in
// sorted order and the two smoothing kernels.
#pragma once

#include <math.h>

#include <cstdint>

#include "device/qualifiers.h"
#include "device/runtime.h"
#include "gpu/kernel_cfd.h"

namespace cfd::sph_gpu {

inline constexpr int kProbes = 5;  // offsets s_p + k h, k = 0, 0.5, ... 2
inline constexpr float kInteriorWeight = 2.5f;

KESTROM_HD inline float dot3(float4 a, float4 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
KESTROM_HD inline float length3(float4 a) {
  return sqrtf(dot3(a, a));
}
KESTROM_HD inline bool inside_box(const CFDGridParams& g, float4 p) {
  return p.x >= g.xmin && p.x <= g.xmax && p.y >= g.ymin && p.y <= g.ymax && p.z >= g.zmin &&
         p.z <= g.zmax;
}
// Zero-based cell along an axis of a coordinate, unclamped.
KESTROM_HD inline int64_t axis_cell(float x, float lower, float size) {
  return static_cast<int64_t>(floorf((x - lower) / size));
}
KESTROM_HD inline int64_t clamp_cell(int64_t c, uint32_t n) {
  return c < 0 ? 0 : (c > int64_t{n} - 1 ? int64_t{n} - 1 : c);
}

// Part 1 of the blocked cells: the cells of an active particle's cube inside
// the gas box get 2 - T.
KESTROM_HD inline void mark_blocked_part1_body(uint32_t i, const CFDGridParams& g,
                                               const uint32_t* state, const float4* position,
                                               int32_t* block) {
  if (state[i] != 0u) return;
  const float4 p = position[i];
  if (!inside_box(g, p)) return;
  const float r = 0.5f * p.w;
  const float x[3] = {p.x, p.y, p.z}, lower[3] = {g.xmin, g.ymin, g.zmin},
              size[3] = {g.dx, g.dy, g.dz};
  const uint32_t n[3] = {g.nx, g.ny, g.nz};
  int64_t lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    lo[a] = axis_cell(x[a] - r, lower[a], size[a]);
    hi[a] = axis_cell(x[a] + r, lower[a], size[a]);
    lo[a] = lo[a] < 0 ? 0 : lo[a];
    hi[a] = hi[a] > int64_t{n[a]} - 1 ? int64_t{n[a]} - 1 : hi[a];
  }
  const int32_t code = 2 - g.thick;
  for (int64_t k = lo[2]; k <= hi[2]; ++k)
    for (int64_t j = lo[1]; j <= hi[1]; ++j)
      for (int64_t c = lo[0]; c <= hi[0]; ++c) block[c + g.nx * (j + int64_t{g.ny} * k)] = code;
}

// Part 2, in place (the tests give the same result whatever neighbours have
// already changed): Thick 1 closes a code-1 cell without an open neighbour,
// otherwise an open cell touching a code-2 cell becomes 1.
template <uint32_t Thick>
KESTROM_HD inline void mark_blocked_part2_body(const CFDGridParams& g, uint32_t i, uint32_t j,
                                               uint32_t k, int32_t* block) {
  const uint64_t c = i + uint64_t{g.nx} * (j + uint64_t{g.ny} * k);
  const uint32_t im = i > 0 ? i - 1 : 0, ip = i + 1 < g.nx ? i + 1 : i;
  const uint32_t jm = j > 0 ? j - 1 : 0, jp = j + 1 < g.ny ? j + 1 : j;
  const uint32_t km = k > 0 ? k - 1 : 0, kp = k + 1 < g.nz ? k + 1 : k;
  const uint64_t sx = 1, sy = g.nx, sz = uint64_t{g.nx} * g.ny;
  const int32_t nb[6] = {block[c - (i - im) * sx], block[c + (ip - i) * sx],
                         block[c - (j - jm) * sy], block[c + (jp - j) * sy],
                         block[c - (k - km) * sz], block[c + (kp - k) * sz]};
  if constexpr (Thick == 1u) {
    if (block[c] != 1) return;
    int32_t low = 2;
    for (int32_t v : nb) low = v < low ? v : low;
    if (low != 0) block[c] = 2;
  } else {
    if (block[c] != 0) return;
    for (int32_t v : nb)
      if (v == 2) {
        block[c] = 1;
        return;
      }
  }
}

// The coupling of particle i: probes along its normal, then force, surface
// pressure, transferred energy and the (cell, index) keys of the energy sum.
KESTROM_HD inline void coupling_body(uint32_t i, const CFDGridParams& g, const uint32_t* state,
                                     const float4* position, const float4* velocity,
                                     const float4* normal, float4* force, float* surfacePressure,
                                     uint32_t* indexKey, uint32_t* cellKey, float* energy,
                                     const float* pressure, const int32_t* block, float volume,
                                     float stepLength) {
  const uint32_t beyond = g.n + 1u;
  indexKey[i] = i;
  if (state[i] != 0u) {
    cellKey[i] = beyond;
    energy[i] = 0.0f;
    return;
  }
  const float4 p = position[i], nu = normal[i], u = velocity[i];
  const float h = fminf(g.dx, fminf(g.dy, g.dz));
  double sum = 0.0;
  int32_t count = 0;
  float highest = -1e20f;
  uint32_t cell = beyond;
  for (int probe = 0; probe < kProbes; ++probe) {
    const float k = 0.5f * static_cast<float>(probe);
    const double offset = double(p.w) + double(k) * double(h);
    const float x = static_cast<float>(p.x + nu.x * offset);
    const float y = static_cast<float>(p.y + nu.y * offset);
    const float z = static_cast<float>(p.z + nu.z * offset);
    const int64_t ci = axis_cell(x, g.xmin, g.dx), cj = axis_cell(y, g.ymin, g.dy),
                  ck = axis_cell(z, g.zmin, g.dz);
    if (ci < 0 || cj < 0 || ck < 0 || ci >= g.nx || cj >= g.ny || ck >= g.nz) continue;
    const uint32_t c = static_cast<uint32_t>(ci + g.nx * (cj + int64_t{g.ny} * ck));
    if (block[c] == 2) continue;
    sum += pressure[c];
    ++count;
    if (pressure[c] > highest) highest = pressure[c], cell = c;
    if (block[c] == 0) break;
  }
  if (nu.w < kInteriorWeight && sum / (count > 1 ? count : 1) != 0.0) {
    const float a = fminf(1.5f, nu.w) * p.w * p.w;
    // A 32-bit unit normal can come out a rounding above 1: acos needs at most 1.
    const float axis = fminf(1.0f, fmaxf(fabsf(nu.x), fmaxf(fabsf(nu.y), fabsf(nu.z))));
    const float theta = acosf(axis);
    const float P = highest * (1.024457f + 0.05f * cosf(4.0f * fminf(0.7854f, 2.0f * theta)));
    energy[i] = dot3(nu, u) * (a * P * 0.9f) / volume * stepLength;
    force[i] = make_float4(-nu.x * a * P, -nu.y * a * P, -nu.z * a * P, P);
    surfacePressure[i] = P;
    cellKey[i] = cell;
  } else {
    cellKey[i] = beyond;
    energy[i] = 0.0f;
    force[i] = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
    surfacePressure[i] = 0.0f;
  }
}

// The energies of cell c's particles, in sorted order, into its buffer.
KESTROM_HD inline void sum_key_value_body(uint32_t c, const uint32_t* cellStart,
                                          const uint32_t* cellEnd, const uint32_t* sorted,
                                          const float* energy, float* energyBuffer) {
  const uint32_t from = cellStart[c], to = cellEnd[c];
  if (!(from < to)) return;
  double sum = 0.0;
  for (uint32_t k = from; k < to; ++k) sum += energy[sorted[k]];
  energyBuffer[c] = static_cast<float>(double(energyBuffer[c]) + sum);
}

// Calls visit(j, W) for the smoothing neighbours of particle i on the
// coupling grid g within H = support * s_i.
template <class Visit>
KESTROM_HD inline void for_smoothing_neighbours(uint32_t i, const CFDGridParams& g,
                                                const float4* position, const float4* normal,
                                                const uint32_t* sorted, const uint32_t* cellStart,
                                                const uint32_t* cellEnd, float support,
                                                Visit&& visit) {
  const float4 p = position[i], ni = normal[i];
  const float H = support * p.w;
  const float x[3] = {p.x, p.y, p.z}, lower[3] = {g.xmin, g.ymin, g.zmin},
              size[3] = {g.dx, g.dy, g.dz};
  const uint32_t n[3] = {g.nx, g.ny, g.nz};
  int64_t lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    lo[a] = clamp_cell(axis_cell(x[a] - H, lower[a], size[a]), n[a]);
    hi[a] = clamp_cell(axis_cell(x[a] + H, lower[a], size[a]), n[a]);
  }
  for (int64_t k = lo[2]; k <= hi[2]; ++k)
    for (int64_t jj = lo[1]; jj <= hi[1]; ++jj)
      for (int64_t ii = lo[0]; ii <= hi[0]; ++ii) {
        const uint64_t c = ii + g.nx * (jj + int64_t{g.ny} * k);
        for (uint32_t e = cellStart[c]; e < cellEnd[c]; ++e) {
          const uint32_t j = sorted[e];
          if (j == i) continue;
          const float4 q = position[j];
          if (q.w != p.w) continue;
          const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
          if (fabsf(dx) > H || fabsf(dy) > H || fabsf(dz) > H) continue;
          const float r = sqrtf(dx * dx + dy * dy + dz * dz) / H;
          if (!(r < 1.0f) || dot3(ni, normal[j]) < 0.0f) continue;
          visit(j, (1.0f - r * r) * (1.0f - r * r));
        }
      }
}

// Pass 0: the neighbour-weight sum; pass 1: the force correction.
template <uint32_t Pass>
KESTROM_HD inline void smooth_force_body(uint32_t i, const CFDGridParams& g,
                                         const uint32_t* state, const float4* position,
                                         const float4* velocity, const float4* force,
                                         const float4* normal, float4* correction,
                                         float* weightSum, const uint32_t* sorted,
                                         const uint32_t* cellStart, const uint32_t* cellEnd,
                                         float support, float threshold, float dt) {
  if (state[i] != 0u || !(normal[i].w >= threshold) || !inside_box(g, position[i])) return;
  // Weight sums are read only with a nonzero force: of the particle itself
  // in pass 1 and of a giving neighbour. A particle without a normal takes
  // nothing and, with no force either, gives nothing: its correction stays
  // zero. Most of a large domain is such interior particles.
  if constexpr (Pass == 0u) {
    if (length3(force[i]) == 0.0f) return;
  } else {
    const float4 ni = normal[i];
    if (ni.x == 0.0f && ni.y == 0.0f && ni.z == 0.0f) return;
  }
  if constexpr (Pass == 0u) {
    float sum = 0.0f;
    for_smoothing_neighbours(i, g, position, normal, sorted, cellStart, cellEnd, support,
                             [&](uint32_t, float w) { sum += w; });
    weightSum[i] = sum;
  } else {
    const float4 fi = force[i], ni = normal[i], ui = velocity[i];
    const float fi_length = length3(fi), si = weightSum[i];
    const float gi = ni.x * (ui.x + fi.x * dt / ui.w) + ni.y * (ui.y + fi.y * dt / ui.w) +
                     ni.z * (ui.z + fi.z * dt / ui.w);
    float cx = 0.0f, cy = 0.0f, cz = 0.0f;
    for_smoothing_neighbours(
        i, g, position, normal, sorted, cellStart, cellEnd, support, [&](uint32_t j, float w) {
          const float4 fj = force[j], nj = normal[j], uj = velocity[j];
          const float gj = nj.x * (uj.x + fj.x * dt / uj.w) + nj.y * (uj.y + fj.y * dt / uj.w) +
                           nj.z * (uj.z + fj.z * dt / uj.w);
          if (gj > gi && si != 0.0f && fi_length != 0.0f) {
            const float beta = fminf(1.0f, ui.w * (gj - gi) / (fi_length * dt)) * w / si;
            cx -= fi.x * beta, cy -= fi.y * beta, cz -= fi.z * beta;
          } else if (gj < gi) {
            const float fj_length = length3(fj), sj = weightSum[j];
            if (fj_length == 0.0f || sj == 0.0f) return;
            const float beta = fj_length * fminf(1.0f, uj.w * (gi - gj) / (fj_length * dt)) * w / sj;
            cx -= ni.x * beta, cy -= ni.y * beta, cz -= ni.z * beta;
          }
        });
    correction[i] = make_float4(cx, cy, cz, 0.0f);
  }
}

}  // namespace cfd::sph_gpu
