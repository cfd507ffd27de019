// Per-thread work of the SPH kernels of the particle domain: the density,
// velocity gradient and shifting of one particle, the deviatoric strain
// increment and the stress rotation, and the coordinate shifting. Shared by
// the device kernels (cuda_src/kernel_particles_sph.cu) and the host device;
// no CUDA types beyond the vector structs, no globals.
#pragma once

#include <math.h>

#include <cstdint>

#include "device/qualifiers.h"
#include "device/runtime.h"
#include "gpu/grid_hash.h"
#include "gpu/kernel_particles.h"
#include "gpu/kernel_particles_sph.h"
#include "particles/sph/particle_sph_surface.h"

namespace particles {

inline constexpr uint32_t kSphBlock = 256;
inline constexpr uint32_t kSphSurfaceBlock = 64;

// The nine stored halves of one particle's velocity gradient (G_ij =
// dv_i/dx_j): a0 = G_xx/2, a1 = G_yx/2, a2 = G_zx/2, a3 = G_xz/2,
// a4 = G_xy/2, a5 = G_yy/2, a6 = G_zy/2, a7 = G_yz/2, a8 = G_zz/2.
struct SphGradHalves {
  float a[9];
};

// Reads particle k's halves from the two float4 blocks and the scalar block
// of an SPH array of stride numSph.
KESTROM_HD inline SphGradHalves sph_load_gradient(const float* velgrad, uint64_t k,
                                                  uint64_t numSph) {
  const float4* first = reinterpret_cast<const float4*>(velgrad);
  const float4* second = first + numSph;
  const float* third = reinterpret_cast<const float*>(second + numSph);
  const float4 p = first[k];
  const float4 q = second[k];
  return SphGradHalves{{p.x, p.y, p.z, p.w, q.x, q.y, q.z, q.w, third[k]}};
}

KESTROM_HD inline void sph_store_gradient(float* velgrad, uint64_t k, uint64_t numSph,
                                          const SphGradHalves& g) {
  float4* first = reinterpret_cast<float4*>(velgrad);
  float4* second = first + numSph;
  float* third = reinterpret_cast<float*>(second + numSph);
  first[k] = float4{g.a[0], g.a[1], g.a[2], g.a[3]};
  second[k] = float4{g.a[4], g.a[5], g.a[6], g.a[7]};
  third[k] = g.a[8];
}

// Deviatoric strain rate times dt, tensor shear components, in the order
// xx, yy, zz, xy, yz, zx.
KESTROM_HD inline void sph_strain_increment(const SphGradHalves& g, float dt, float out[6]) {
  const float* a = g.a;
  const float tr = (2.0f / 3.0f) * (a[0] + a[5] + a[8]);
  out[0] = (2.0f * a[0] - tr) * dt;
  out[1] = (2.0f * a[5] - tr) * dt;
  out[2] = (2.0f * a[8] - tr) * dt;
  out[3] = (a[1] + a[4]) * dt;
  out[4] = (a[6] + a[7]) * dt;
  out[5] = (a[3] + a[2]) * dt;
}

// Half of the step's Jaumann rotation of s (xx, yy, zz, xy, yz, zx) in
// place; every new component is computed from the old ones.
KESTROM_HD inline void sph_rotate_stress(const SphGradHalves& g, float dt, float s[6]) {
  const float* a = g.a;
  const float wxy = 0.5f * (a[1] - a[4]) * dt;
  const float wyz = 0.5f * (a[6] - a[7]) * dt;
  const float wzx = 0.5f * (a[3] - a[2]) * dt;
  const float xx = s[0], yy = s[1], zz = s[2], xy = s[3], yz = s[4], zx = s[5];
  s[0] = xx - 2.0f * wxy * xy + 2.0f * wzx * zx;
  s[1] = yy + 2.0f * wxy * xy - 2.0f * wyz * yz;
  s[2] = zz + 2.0f * wyz * yz - 2.0f * wzx * zx;
  s[3] = xy + wxy * (xx - yy) + wzx * yz - wyz * zx;
  s[4] = yz + wyz * (yy - zz) + wxy * zx - wzx * xy;
  s[5] = zx + wzx * (zz - xx) + wyz * xy - wxy * yz;
}

// Variant 1 writes the strain increment, 2 rotates the stress, 3 does both
// (0 nothing). Thread t handles SPH particle first + t; state, strain and
// stress are range arrays (component m of particle t at m * numSph + t).
template <int Variant>
KESTROM_HD inline void sph_jaumann_dstrain_body(uint64_t t, const uint32_t* state,
                                                const float* velgrad, float* strain,
                                                float* stress, uint64_t first, float dt,
                                                uint64_t numSph) {
  if (Variant == 0 || state[t] != 0) return;
  const SphGradHalves g = sph_load_gradient(velgrad, first + t, numSph);
  if (Variant == 1 || Variant == 3) {
    float d[6];
    sph_strain_increment(g, dt, d);
    for (int m = 0; m < 6; ++m) strain[m * numSph + t] = d[m];
  }
  if (Variant == 2 || Variant == 3) {
    float s[6];
    for (int m = 0; m < 6; ++m) s[m] = stress[m * numSph + t];
    sph_rotate_stress(g, dt, s);
    for (int m = 0; m < 6; ++m) stress[m * numSph + t] = s[m];
  }
}

// Cubic spline of support h (q = r/h): W = 8/(pi h^3) (1 - 6q^2 + 6q^3)
// below q = 1/2, 16/(pi h^3) (1 - q)^3 up to q = 1, and 0 from q = 1 on.
inline constexpr float kSphPi = 3.14159265358979f;

// The powers of h the spline takes, so that a particle evaluates them once
// for the pairs that use its own h.
struct SphKernelScale {
  float h, h3, h4, h5, h6;
};

KESTROM_HD inline SphKernelScale sph_kernel_scale(float h) {
  return SphKernelScale{h, powf(h, 3.0f), powf(h, 4.0f), powf(h, 5.0f), powf(h, 6.0f)};
}

KESTROM_HD inline float sph_kernel_w(float r, const SphKernelScale& k) {
  const float q = r / k.h;
  if (!(q < 1.0f)) return 0.0f;
  if (q < 0.5f)
    return (8.0f / (kSphPi * k.h3)) * (1.0f - 6.0f * powf(q, 2.0f) + 6.0f * powf(q, 3.0f));
  return (16.0f / (kSphPi * k.h3)) * powf(1.0f - q, 3.0f);
}

KESTROM_HD inline float sph_kernel_dw(float r, const SphKernelScale& k) {
  const float q = r / k.h;
  if (!(q < 1.0f)) return 0.0f;
  if (q < 0.5f) return -(96.0f / kSphPi) * (r / k.h5 - 1.5f * powf(r, 2.0f) / k.h6);
  return -(48.0f / kSphPi) * powf(1.0f - q, 2.0f) / k.h4;
}

KESTROM_HD inline float sph_kernel_w(float r, float h) {
  return sph_kernel_w(r, sph_kernel_scale(h));
}
KESTROM_HD inline float sph_kernel_dw(float r, float h) {
  return sph_kernel_dw(r, sph_kernel_scale(h));
}

// The sub part of SPH-local index k: the record before the first record
// (from the second on) whose first index exceeds k, else the last one.
KESTROM_HD inline int32_t sph_sub_part_of(const ParticlesSphPart* parts, int64_t count,
                                          int64_t k) {
  for (int64_t r = 1; r < count; ++r)
    if (parts[r].start > k) return static_cast<int32_t>(r - 1);
  return static_cast<int32_t>(count > 0 ? count - 1 : 0);
}

// JH ceramic, HJC concrete, granular cap and MMC-OST keep their gradient
// when history value 3 is set.
KESTROM_HD inline bool sph_tolerant_type(int32_t type) {
  return type == 20 || type == 21 || type == 27 || type == 55;
}

// Density, predicted density change, smoothed auxiliary vector, shifting
// vector, isolation and velocity gradient of SPH particle first + t of one
// material range (launch block L, sub-part records, kind start indices).
KESTROM_HD inline void sph_velgrad_body(uint64_t t, const SphMatLaunch& L,
                                        const ParticlesSphPart* parts,
                                        const ParticlesStartIndex& kinds,
                                        const ParticlesMatArray& a) {
  if (a.state[t] != 0) return;
  const uint64_t ns = static_cast<uint64_t>(L.numSph);
  const uint64_t i = static_cast<uint64_t>(L.first) + t;
  const float4 xi = a.position[i];
  const float4 vi = a.velocity[i];
  const float mi = vi.w;
  const float4 ai = a.auxIn[i];
  const float h14i = a.history[13 * ns + t];
  const float h3i = a.history[2 * ns + t];
  const float h1i = a.history[0 * ns + t];
  const int64_t nParts = L.subParts < kMaxSubParts ? L.subParts : kMaxSubParts;
  const int32_t pi = sph_sub_part_of(parts, nParts, static_cast<int64_t>(i));
  const ParticlesSphPart& P = parts[pi];
  const float hi = P.h;
  const bool noGradI = h3i == 1.0f && !sph_tolerant_type(P.type);

  const SphKernelScale ki = sph_kernel_scale(hi);
  float rho = mi * 8.0f / (kSphPi * ki.h3);
  float rhoPred = rho;
  float4 sm = ai;
  float g[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  float shift[3] = {0, 0, 0}, offset[3] = {0, 0, 0};
  int32_t same = 0;
  bool mixed = false;
  const float c = P.smoothing == 2 ? 0.5f : 0.45f;

  const uint64_t stride = static_cast<uint64_t>(L.stride);
  for (int64_t k = 0; k < L.width; ++k) {
    const int32_t entry = a.list[static_cast<uint64_t>(k) * stride + t];
    if (entry == -1) break;
    if (entry < 0 || static_cast<uint64_t>(entry) < kinds.sph) continue;
    const uint64_t j = static_cast<uint64_t>(entry) - kinds.sph;
    if (j >= ns) continue;  // not a particle of the SPH arrays
    const int32_t pj = sph_sub_part_of(parts, nParts, static_cast<int64_t>(j));
    const ParticlesSphPart& Q = parts[pj];
    const float h14j = a.historyAll[13 * ns + j];
    if (Q.material != P.material && (h14i == 1.0f || h14j == 1.0f)) continue;
    const bool noGrad =
        noGradI || (a.historyAll[2 * ns + j] == 1.0f && !sph_tolerant_type(Q.type));
    const float4 xj = a.position[j];
    const float4 vj = a.velocity[j];
    const float dx[3] = {xj.x - xi.x, xj.y - xi.y, xj.z - xi.z};
    const float dv[3] = {vj.x - vi.x, vj.y - vi.y, vj.z - vi.z};
    const float r = sqrtf(dx[0] * dx[0] + dx[1] * dx[1] + dx[2] * dx[2]);
    const float h = fminf(hi, Q.h);
    const SphKernelScale kh = h == hi ? ki : sph_kernel_scale(h);
    const float m = fminf(mi, vj.w);
    rho += m * sph_kernel_w(r, kh);
    if (r < h) {
      const float f = (h - r) / h;
      const float4 aj = a.auxIn[j];
      if (aj.w > 0.0f) {
        sm.x += aj.x * f / aj.w;
        sm.y += aj.y * f / aj.w;
        sm.z += aj.z * f / aj.w;
        sm.w += f;
      }
      if (ai.w > 0.0f) {
        sm.x -= ai.x * f / ai.w;
        sm.y -= ai.y * f / ai.w;
        sm.z -= ai.z * f / ai.w;
        sm.w -= f;
      }
      if (Q.material == P.material && pj == pi && P.smoothing >= 1 && Q.smoothing >= 1) {
        for (int d = 0; d < 3; ++d) offset[d] += dx[d];
        ++same;
        if (r < c * h) {
          // A coincident pair has dx = 0: its term is 0, not 0/0.
          const float s = (c * h - r) / fmaxf(r, 1e-20f);
          for (int d = 0; d < 3; ++d) shift[d] += dx[d] * s;
        }
      } else {
        mixed = true;
      }
    }
    if (!noGrad) {
      const float w = m * sph_kernel_dw(r, kh);
      const float rr = fmaxf(r, 1e-20f);
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) g[p][q] -= dv[p] * w * dx[q] / rr;
    }
    const float e[3] = {dx[0] - dv[0] * L.dt, dx[1] - dv[1] * L.dt, dx[2] - dv[2] * L.dt};
    rhoPred += m * sph_kernel_w(sqrtf(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]), kh);
  }

  if (h14i != 2.0f && !mixed && same > 0) {
    const float o[3] = {offset[0] / same, offset[1] / same, offset[2] / same};
    const float s = sqrtf(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]) / hi;
    if (s > 0.01f) {
      bool write = false;
      if (P.smoothing == 1)
        write = s < (hi / xi.w >= 2.51f ? 0.22f : 0.24f);
      else if (P.smoothing == 2)
        write = h1i > 0.0f && s < 0.24f;
      else if (P.smoothing == 3)
        write = s < 0.2f;
      if (write)
        a.shifting[i] = float4{0.05f * shift[0], 0.05f * shift[1], 0.05f * shift[2], 0.0f};
    }
  }
  if (P.smoothing >= 1 && same <= 1) a.state[t] = 1;

  a.density[t] = rho;
  a.densityChange[t] = rhoPred / rho - 1.0f;
  a.auxOut[i] = sm;
  // Divided by the summed density: the SPH force terms take each particle's
  // own summed density too, so the stress power (m / rho) sigma : D is the
  // work the forces draw from the motion.
  const float k2 = 2.0f * rho;
  sph_store_gradient(a.velgrad, i, ns,
                     SphGradHalves{{g[0][0] / k2, g[1][0] / k2, g[2][0] / k2, g[0][2] / k2,
                                    g[0][1] / k2, g[1][1] / k2, g[2][1] / k2, g[1][2] / k2,
                                    g[2][2] / k2}});
}

// Moves an active particle by minus its shifting vector (all four
// components) and clears the vector.
KESTROM_HD inline void sph_smooth_coord_body(uint64_t t, const uint32_t* state,
                                             float4* coordinates, float4* shifting) {
  if (state[t] != 0) return;
  const float4 s = shifting[t];
  float4& x = coordinates[t];
  x.x -= s.x;
  x.y -= s.y;
  x.z -= s.z;
  x.w -= s.w;
  shifting[t] = float4{0.0f, 0.0f, 0.0f, 0.0f};
}

// The particle module's sorted-cell grid as a neighbour walk for the
// free-surface body: the cells overlapping [x - R, x + R] on each axis
// (clamped to the grid), z outermost, then y, then x, each in sorted order.
// Cells follow kernelGridCalculateHash: a point on an upper face or beyond
// it in the last cell.
// Cell c (hash (cz * ny + cy) * nx + cx) holds sorted[start[c] .. end[c]).
struct SphCellWalk {
  const uint32_t* sorted;
  const uint32_t* cellStart;
  const uint32_t* cellEnd;
  float3 origin;
  float3 cellSize;
  uint3 cells;

  // The hash's own single-precision cell formula on the bound rounded to
  // float: both steps are monotone, so a hashed particle within reach lies
  // in a visited cell even where the hash rounds it onto the next cell.
  KESTROM_HD static uint32_t cell_of(double p, float lower, float size, uint32_t n) {
    return grid::cellCoordinate(static_cast<float>(p), lower, size, n);
  }

  template <class Fn>
  KESTROM_HD void operator()(const double* x, double R, Fn&& fn) const {
    if (cells.x == 0u || cells.y == 0u || cells.z == 0u) return;
    const float lower[3] = {origin.x, origin.y, origin.z};
    const float size[3] = {cellSize.x, cellSize.y, cellSize.z};
    const uint32_t n[3] = {cells.x, cells.y, cells.z};
    uint32_t lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
      lo[a] = cell_of(x[a] - R, lower[a], size[a], n[a]);
      hi[a] = cell_of(x[a] + R, lower[a], size[a], n[a]);
    }
    for (uint32_t cz = lo[2]; cz <= hi[2]; ++cz)
      for (uint32_t cy = lo[1]; cy <= hi[1]; ++cy)
        for (uint32_t cx = lo[0]; cx <= hi[0]; ++cx) {
          const uint64_t c = (uint64_t{cz} * n[1] + cy) * n[0] + cx;
          for (uint32_t k = cellStart[c]; k < cellEnd[c]; ++k) fn(int64_t{sorted[k]});
        }
  }
};

// Pass 0 or 1 of the free-surface detection of SPH particle k (state 0
// only), or the normalisation (pass 2, every particle).
template <int Pass>
KESTROM_HD inline void sph_calc_surface_body(uint64_t k, const uint32_t* state,
                                             const float4* positions, float4* first,
                                             float4* second, const SphCellWalk& walk,
                                             const pdomain::SurfaceConstants& c) {
  if (Pass != 2 && state[k] != 0) return;
  pdomain::sph_surface_body(Pass, static_cast<int64_t>(k), walk,
                            reinterpret_cast<const float*>(positions),
                            reinterpret_cast<float*>(first), reinterpret_cast<float*>(second), c);
}

}  // namespace particles
