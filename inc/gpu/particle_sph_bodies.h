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
#include "gpu/kernel_particles.h"
#include "gpu/kernel_particles_sph.h"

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

}  // namespace particles
