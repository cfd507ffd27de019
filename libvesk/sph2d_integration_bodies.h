// Per-thread work of the 2-D module's solid ALE time integration: the
// equations of state, the first and second half steps of the conserved
// state, and the symmetry ghosts. Host-and-device.
#pragma once

#include <cmath>
#include <cstdint>

#include "device/device.h"

namespace vesk {

inline constexpr uint32_t kMaterial2DValues = 52;

// Pressure and sound speed of density rho and specific energy e by the
// material's model (slot 9): 0 linear, 2 polynomial, 3 Tait, 4 high
// explosive (inert before its lighting time, then burnt over 1.5 h), any
// other value the linear form about rho0. `at` is the time the burn is
// evaluated at (t + dt); `burn_in_sound` scales the explosive's sound speed
// by the burn fraction.
KESTROM_HD inline void eos_2d(const float* m, float rho, float e, float at, float lighting, float h,
                              bool burn_in_sound, float& p, float& c) {
  const float rho0 = m[0];
  const float c0 = std::sqrt(m[1] / rho0);
  const float p_min = m[3];
  const int model = static_cast<int>(std::floor(m[9]));
  auto other = [&] {
    const float q = rho0 * c0 * c0 * (rho / rho0 - 1.0f);
    p = q > p_min ? q : p_min;
    c = c0;
  };
  if (model == 0) {
    const float q = c0 * c0 * (rho - rho0);
    p = q > p_min ? q : p_min;
    c = c0;
  } else if (model == 2) {
    // Sound speed of the stated pressure at fixed entropy:
    // c^2 = dp/drho + (p / rho^2) dp/de, floored at 0.
    const float mu = rho / rho0 - 1.0f;
    const float c2 = m[10], c4 = m[11], c5 = m[12];
    const float q = m[1] * mu + c2 * mu * mu + (c4 + c5 * mu) * rho0 * e;
    p = q > p_min ? q : p_min;
    const float s2 =
        (m[1] + 2.0f * c2 * mu + c5 * rho0 * e) / rho0 + p / (rho * rho) * (c4 + c5 * mu) * rho0;
    c = s2 > 0.0f ? std::sqrt(s2) : 0.0f;
  } else if (model == 3) {
    const float gamma = m[10];
    const float ratio = rho / rho0;
    const bool unit = ratio == 1.0f || gamma == 0.0f;
    const float power = unit ? 1.0f : std::pow(ratio, gamma);
    const float q = rho0 * c0 * c0 / gamma * (power - 1.0f);
    p = q > p_min ? q : p_min;
    const bool unit1 = ratio == 1.0f || gamma == 1.0f;
    c = std::sqrt(c0 * c0 * (unit1 ? 1.0f : std::pow(ratio, gamma - 1.0f)));
  } else if (model == 4) {
    if (at < lighting) return other();
    float burn = (at - lighting) * m[16] / (1.5f * h);
    burn = burn < 1.0f ? burn : 1.0f;
    if (burn < 0.001f) burn = 0.0f;
    const float v = rho0 / rho;
    const float a = m[10], b = m[11], r1 = m[12], r2 = m[13], w = m[14];
    const float energy = rho0 * e;
    const float e1 = std::exp(-r1 * v), e2 = std::exp(-r2 * v);
    p = burn * (a * (1.0f - w / (r1 * v)) * e1 + b * (1.0f - w / (r2 * v)) * e2 + w * energy / v);
    const float dpdv = a * e1 * (w / (r1 * v * v) - r1 * (1.0f - w / (r1 * v))) +
                       b * e2 * (w / (r2 * v * v) - r2 * (1.0f - w / (r2 * v))) -
                       w * energy / (v * v);
    const float s = std::sqrt(-(rho0 / (rho * rho)) * dpdv);
    const float sound = burn_in_sound ? burn * s : s;
    c = sound > 1e-9f ? sound : 1e-9f;
  } else {
    other();
  }
}

// The particle arrays of the solid ALE integration.
struct Integration2D {
  float4* position;
  float4* velocity;
  float4* velocity_old;
  float* density;
  float* density_old;
  float4* stress_diag;
  float4* stress_shear;
  float4* stress_diag_old;
  float4* stress_shear_old;
  float* energy;
  float* energy_old;
  float* pressure;
  float* sound;
  float* volume;
  float* volume_old;
  const float4* reference;
  float4* conserved;
  float4* conserved_old;
  const float* volume_rate;
  float4* conserved_rate;
  const float4* external_force;
  float4* force;
  const float* lighting;
  const int32_t* ghost;
  uint32_t* status;
  const uint32_t* material;
  const float* table;
  float* step_dt;
};

KESTROM_HD inline const float* material_row_2d(const float* table, uint32_t material) {
  return table + uint64_t{kMaterial2DValues} * (material - 1u);
}

// First half step of particle i (not removed): the conserved state and the
// volume by half the previous step, density, energy and velocity from
// them, the out-of-plane shear cleared, the start values kept, and the
// equation of state.
KESTROM_HD inline void integration_step1_2d_body(uint32_t i, const Integration2D& a, float dt,
                                                 float dt_previous, float time) {
  if (a.status[i] == 1) return;
  const float half = 0.5f * dt_previous;
  const float4 u0 = a.conserved[i];
  const float4 du = a.conserved_rate[i];
  a.conserved_old[i] = u0;
  const float4 u{u0.x + half * du.x, u0.y + half * du.y, u0.z + half * du.z, u0.w + half * du.w};
  a.conserved[i] = u;
  const float v0 = a.volume[i];
  a.volume_old[i] = v0;
  const float v = v0 + half * a.volume_rate[i];
  a.volume[i] = v;
  a.density_old[i] = a.density[i];
  const float rho = u.x / v;
  a.density[i] = rho;
  a.energy_old[i] = a.energy[i];
  const float e = u.w / u.x;
  a.energy[i] = e;
  a.velocity_old[i] = a.velocity[i];
  a.velocity[i] = float4{u.y / u.x, u.z / u.x, 0.0f, v * rho};
  float4 shear = a.stress_shear[i];
  shear.y = 0.0f;
  shear.z = 0.0f;
  a.stress_shear[i] = shear;
  a.stress_shear_old[i] = shear;
  a.stress_diag_old[i] = a.stress_diag[i];
  float p, c;
  eos_2d(material_row_2d(a.table, a.material[i]), rho, e, time + dt, a.lighting[i], a.position[i].w,
         true, p, c);
  a.pressure[i] = p;
  a.sound[i] = c;
}

KESTROM_HD inline void remove_2d(uint32_t i, const Integration2D& a) {
  a.step_dt[i] = 1e15f;
  a.velocity[i] = float4{0.0f, 0.0f, 0.0f, 0.0f};
  a.force[i] = float4{0.0f, 0.0f, 0.0f, 0.0f};
  a.density[i] = 0.0f;
  a.energy[i] = 0.0f;
  a.pressure[i] = 0.0f;
  a.sound[i] = 0.0f;
}

// Second half step of particle i: the conserved state from the start of
// the step with the rates and the external force over the mean step, the
// motion with the transport velocity, the velocity limit (slot 8 of the
// first material; 0 or less: none), then energy, volume and density.
KESTROM_HD inline void integration_step2_2d_body(uint32_t i, const Integration2D& a, float dt,
                                                 float dt_previous) {
  const uint32_t s = a.status[i];
  if (s == 1) {
    remove_2d(i, a);
    return;
  }
  if (s == 2) {
    a.step_dt[i] = 1e15f;
    return;
  }
  const float mean = 0.5f * (dt + dt_previous);
  float4 du = a.conserved_rate[i];
  const float4 f = a.external_force[i];
  du.y += f.x;
  du.z += f.y;
  a.conserved_rate[i] = du;
  const float4 u0 = a.conserved_old[i];
  const float4 u{u0.x + mean * du.x, u0.y + mean * du.y, u0.z + mean * du.z, u0.w + mean * du.w};
  const float vx = u.y / u.x, vy = u.z / u.x;
  const float4 old = a.velocity[i];
  const float4 ref = a.reference[i];
  float4 x = a.position[i];
  x.x += dt * (vx + ref.x - old.x);
  x.y += dt * (vy + ref.y - old.y);
  x.z += dt * (ref.z - old.z);
  a.position[i] = x;
  const float limit = a.table[8];
  if (limit > 0.0f && std::sqrt(vx * vx + vy * vy) >= limit) {
    a.status[i] = 1;
    remove_2d(i, a);
    return;
  }
  a.conserved[i] = u;
  a.energy[i] = u.w / u.x;
  const float v = a.volume_old[i] + mean * a.volume_rate[i];
  a.volume[i] = v;
  a.density[i] = u.x / v;
  a.velocity[i] = float4{vx, vy, 0.0f, u.x};
  a.force[i] = float4{du.y, du.z, 0.0f, 0.0f};
}

// Symmetry ghost i copies its source s = ghost[i] - 1 (when s >= 0), the
// component normal to the mirror plane negated. No source is a ghost, so a
// ghost reads only values no thread of the launch writes.
KESTROM_HD inline float4 mirrored(float4 v, int axis) {
  if (axis == 1) v.x = -v.x;
  if (axis == 2) v.y = -v.y;
  if (axis == 3) v.z = -v.z;
  return v;
}

// The deviatoric stress of the mirror image: the in-plane shear changes
// sign across a mirror plane x = 0 or y = 0, the normal components stay.
KESTROM_HD inline float4 mirrored_shear(float4 t, int axis) {
  if (axis == 1) t = float4{-t.x, t.y, -t.z, t.w};
  if (axis == 2) t = float4{-t.x, -t.y, t.z, t.w};
  if (axis == 3) t = float4{t.x, -t.y, -t.z, t.w};
  return t;
}

// A ghost takes its source's volume and stress too, so that a pair across
// the plane sees the same interface from either side and the model's mass
// and momentum stay its own.
KESTROM_HD inline void ghost_step1_2d_body(uint32_t i, const Integration2D& a, int axis) {
  const int32_t s = a.ghost[i] - 1;
  if (a.status[i] == 1 || s < 0) return;
  a.volume[i] = a.volume[s];
  a.volume_old[i] = a.volume_old[s];
  a.stress_diag[i] = a.stress_diag[s];
  a.stress_diag_old[i] = a.stress_diag_old[s];
  a.stress_shear[i] = mirrored_shear(a.stress_shear[s], axis);
  a.stress_shear_old[i] = mirrored_shear(a.stress_shear_old[s], axis);
  a.velocity[i] = mirrored(a.velocity[s], axis);
  a.velocity_old[i] = mirrored(a.velocity_old[s], axis);
  a.density[i] = a.density[s];
  a.density_old[i] = a.density_old[s];
  a.energy[i] = a.energy[s];
  a.energy_old[i] = a.energy_old[s];
  a.pressure[i] = a.pressure[s];
  a.sound[i] = a.sound[s];
}

KESTROM_HD inline void ghost_step2_2d_body(uint32_t i, const Integration2D& a, int axis) {
  const int32_t s = a.ghost[i] - 1;
  if (a.status[i] == 1 || s < 0) return;
  a.position[i] = mirrored(a.position[s], axis);
  a.velocity[i] = mirrored(a.velocity[s], axis);
  a.volume[i] = a.volume[s];
  a.density[i] = a.density[s];
  a.energy[i] = a.energy[s];
  a.pressure[i] = a.pressure[s];
  a.sound[i] = a.sound[s];
}

// The reference velocity of ghost particle o = index[k] (sorted place k):
// its source's, mirrored, at both places.
KESTROM_HD inline void ghost_reference_2d_body(uint32_t k, const uint32_t* index,
                                               const int32_t* ghost, float4* reference,
                                               float4* sorted_reference, int axis) {
  const uint32_t o = index[k];
  const int32_t s = ghost[o] - 1;
  if (s < 0) return;
  const float4 r = mirrored(reference[s], axis);
  reference[o] = r;
  sorted_reference[k] = r;
}

}  // namespace vesk
