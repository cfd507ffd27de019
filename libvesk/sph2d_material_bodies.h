// Per-thread work of the 2-D module's material update: the elastic trial
// with the convection of the stress, the strength model (Johnson-Cook, the
// ceramics 20 and 200, fluid, elastic), the common end and the equation of state with the
// Mie-Grüneisen form. Host-and-device.
#pragma once

#include <cmath>
#include <cstdint>

#include "ceramic_strength_body.h"
#include "sph2d_integration_bodies.h"

namespace vesk {

// Material record slots of the update.
namespace mat2d {
inline constexpr int kRho0 = 0, kBulk = 1, kPressureMin = 3, kEos = 9, kEosFirst = 10,
                     kStrength = 30, kShear = 33;
// Johnson-Cook constants from slot 34 on.
inline constexpr int kA = 34, kB = 35, kN = 36, kC = 37, kM = 38, kRoom = 39, kMelt = 40,
                     kRate0 = 41, kHeat = 42, kChi = 43, kD1 = 44, kDamageLaw = 49;
inline constexpr int kJohnsonCook = 2, kFluid = 8, kMieGruneisen = 1;
inline constexpr int kCeramic = 20, kCeramicCapped = 200;
}  // namespace mat2d

// The particle arrays of the material update (particle order).
struct Material2D {
  const float4* position;
  float* density;
  float4* stress_diag;
  float4* stress_shear;
  float* energy;
  float* pressure;
  float* sound;
  const float4* stress_diag_rate;
  const float4* stress_shear_rate;
  const float4* strain_diag;
  const float4* strain_shear;
  float* plastic_strain;
  float4* history;
  float* equivalent_stress;
  const float* lighting;
  const uint32_t* status;
  uint32_t* failure_flag;
  const uint32_t* material;
  const float* table;
};

KESTROM_HD inline float von_mises_2d(const float4& d, const float4& s) {
  return std::sqrt(1.5f * (d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w) +
                   3.0f * (s.x * s.x + s.y * s.y + s.z * s.z + s.w * s.w));
}

KESTROM_HD inline void scale_stress_2d(float4& d, float4& s, float f) {
  d = float4{d.x * f, d.y * f, d.z * f, d.w * f};
  s = float4{s.x * f, s.y * f, s.z * f, s.w * f};
}

// x^e, taken as 1 when x is 1 or e is 0.
KESTROM_HD inline float power_or_one(float x, float e) {
  return x == 1.0f || e == 0.0f ? 1.0f : std::pow(x, e);
}

// Mie-Grüneisen pressure and stiffness factor at eta = rho / rho0 (already
// clamped to [0.5, 1.5]) and energy e: c = c0 sqrt(k). Below 0.50001 rho0
// the pressure is 0.
KESTROM_HD inline void mie_gruneisen_2d(float rho0, float c0, float s, float gamma0, float eta,
                                        float e, float& p, float& c) {
  const float mu = eta - 1.0f;
  const float e_plus = e > 0.0f ? e : 0.0f;
  float k = 1.0f;
  if (mu <= 0.0f || e < 0.0f) {
    p = rho0 * c0 * c0 * mu + rho0 * gamma0 * e_plus;
  } else {
    const float x = 1.0f - (s - 1.0f) * mu;
    const float y = x / (x * x + 1e-15f);
    const float hug = 1.0f + (1.0f - 0.5f * gamma0) * mu;
    p = rho0 * gamma0 * e_plus + rho0 * c0 * c0 * mu * hug * y * y;
    const float q = (((2.0f - gamma0) * mu + 1.0f) * x + (s - 1.0f) * 2.0f * mu * hug) * y * y * y;
    k = q > 0.0f ? q : 0.0f;
  }
  if (eta < 0.50001f) p = 0.0f;
  c = c0 * std::sqrt(k);
}

// Principal stresses (a, b) of s - p I in the x-y plane (szz taken as 0) by
// the trigonometric roots of the characteristic cubic.
KESTROM_HD inline void principal_2d(const float4& d, const float4& sh, float p, float& a,
                                    float& b) {
  const float sxx = d.x - p, syy = d.y - p, sxy = sh.x, syz = sh.y, sxz = sh.z;
  const float i1 = sxx + syy;
  const float i2 = sxx * syy - sxy * sxy - syz * syz - sxz * sxz;
  const float i3 = -sxx * syz * syz - syy * sxz * sxz + 2.0f * sxy * syz * sxz;
  float q = i2 / 3.0f - i1 * i1 / 9.0f;
  q = q < 0.0f ? q : 0.0f;
  if (q >= -1e-20f) {
    a = b = i1 / 3.0f;
    return;
  }
  float r = (0.5f * i3 - i1 * i2 / 6.0f + i1 * i1 * i1 / 27.0f) / std::sqrt(-q * q * q);
  r = r < -1.0f ? -1.0f : (r > 1.0f ? 1.0f : r);
  const float theta = std::acos(r) / 3.0f;
  const float root = 2.0f * std::sqrt(-q);
  a = i1 / 3.0f + root * std::cos(theta);
  b = i1 / 3.0f + root * std::cos(theta + 2.0943951f);
}

// Johnson-Cook plasticity with thermal softening and damage on the trial
// stress (d, sh) of von Mises measure seq; history (plastic strain, filtered
// strain rate, temperature, damage). Returns the plastic strain increment;
// *ended when the particle was fully damaged on entry (no equation of state).
KESTROM_HD inline float johnson_cook_2d(const float* m, float4& d, float4& sh, float seq,
                                        const float4& rate_d, const float4& rate_s, float p,
                                        float dt, float4& hist, bool& ended) {
  using namespace mat2d;
  float ep = hist.x, rate_f = hist.y, temp = hist.z, damage = hist.w;
  ended = false;
  if (damage >= 1.0f) {
    d = sh = float4{0.0f, 0.0f, 0.0f, 0.0f};
    ended = true;
    return 0.0f;
  }
  const float A = m[kA], B = m[kB], n = m[kN], C = m[kC], mt = m[kM];
  const float room = m[kRoom], melt = m[kMelt], rate0 = m[kRate0], cp = m[kHeat], chi = m[kChi];
  const float G = m[kShear], rho0 = m[kRho0];
  // The history starts at 0 K: a particle is never colder than the room,
  // so the heating and the damage's temperature factor start from there.
  if (temp < room) temp = room;
  const float t_star = (temp - room) / (melt - room);
  float theta = 1.0f;
  if (!(mt == 0.0f || temp < room)) {
    const float soft = 1.0f - std::pow(t_star, mt);
    theta = soft > 0.0f ? soft : 0.0f;
  }
  float R = 1.0f;
  if (C != 0.0f) {
    const float em = rate_d.w;
    const float a = rate_d.x - em, b = rate_d.y - em;
    const float shear = 2.0f * (0.25f * rate_s.x * rate_s.x + 0.25f * rate_s.y * rate_s.y +
                                0.25f * rate_s.z * rate_s.z + 0.25f * rate_s.w * rate_s.w);
    const float equivalent =
        std::sqrt((2.0f / 3.0f) * (a * a + b * b + rate_d.z * rate_d.z + em * em) + shear);
    // A filtered rate: the weights sum to 1, so it keeps the unit of a rate.
    rate_f = 0.9f * rate_f + 0.1f * equivalent;
    if (rate_f >= rate0) R = 1.0f + C * std::log(rate_f / rate0);
  }
  const float yield = theta * R * (A + B * power_or_one(ep, n));
  float dep = 0.0f;
  if (seq > 0.0f && seq >= 1.00001f * yield) {
    const float excess = seq - yield;
    const float dl = excess / (3.0f * G);
    const float yield2 = theta * R * (A + B * power_or_one(ep + dl, n));
    const float lower = 0.5f * excess;
    const float denom = excess + (yield2 - yield);
    dep = dl * excess / (denom > lower ? denom : lower);
    const float seq2 = seq - 3.0f * G * dep;
    scale_stress_2d(d, sh, seq2 / seq);
    ep += dep;
    if (cp != 0.0f) {
      const float t = temp + chi * dep * seq2 / (rho0 * cp);
      temp = t < melt ? t : melt;
    }
    seq = seq2;
  }
  const int law = static_cast<int>(std::floor(m[kDamageLaw]));
  const float D1 = m[kD1], D2 = m[kD1 + 1], D3 = m[kD1 + 2], D4 = m[kD1 + 3], D5 = m[kD1 + 4];
  if (law == 1 && dep != 0.0f) {
    if (rate_f == 0.0f) rate_f = dep / dt;
    const float RD = D4 != 0.0f && rate_f > rate0 ? 1.0f + D4 * std::log(rate_f / rate0) : 1.0f;
    const float TD = D5 != 0.0f && melt > room ? 1.0f + D5 * t_star : 1.0f;
    // |D3|: compression (p > 0) raises the failure strain for either sign
    // of the input, as in the 3-D kernels.
    const float ef = (D1 + D2 * std::exp(std::fabs(D3) * p / seq)) * RD * TD;
    damage += dep / ef;
  } else if (law == 2 && (dep != 0.0f || D2 != 0.0f)) {
    float a, b;
    principal_2d(d, sh, p, a, b);
    const float top = a > b ? a : b;
    float xi = 13.5f * a * b / (seq * seq * seq);
    xi = xi < -1.0f ? -1.0f : (xi > 1.0f ? 1.0f : xi);
    const float L = D5 != 0.0f ? 1.0f + D5 * (xi * xi - 1.0f) : 1.0f;
    if (D1 > 0.0f) damage += dep * (top > 0.0f ? top : 0.0f) / (D1 * L);
    if (D2 != 0.0f && top > D2) {
      if (D3 == 0.0f) {
        damage = damage > 1.0f ? damage : 1.0f;
      } else {
        damage += power_or_one(top / D2, D4) * dt / D3;
      }
    }
  }
  if (damage >= 1.0f) {
    damage = 1.0f;
    d = sh = float4{0.0f, 0.0f, 0.0f, 0.0f};
  }
  hist = float4{ep, rate_f, temp, damage};
  return dep;
}

// Ceramic models 20 and 200 (Capped) on the plane-strain trial stress (d, sh)
// of von Mises measure seq: the shared ceramic body with the rate measure
// √(0.66667·Σd² + 1.33333·Σs²) of the three deviatoric diagonal and the
// first three shear strain rates. History (ΔP, σeq of the trial, D, kept);
// writes pressure and sound speed, raises the failure flag (1 D = 1, 2
// failed in tension) and returns Δεp.
template <bool Capped>
KESTROM_HD inline float ceramic_2d(const float* m, float4& d, float4& sh, float seq,
                                   const float4& rate_d, const float4& rate_s, float rho,
                                   float4& hist, uint32_t& flag, float& p, float& c) {
  using namespace mat2d;
  const ceramic::CeramicParameters<float> k = ceramic::ceramic_parameters(m, m[kShear]);
  const float em = rate_d.w;
  const float a = rate_d.x - em, b = rate_d.y - em, z = rate_d.z - em;
  ceramic::CeramicState<float> s{};
  s.seq = seq;
  s.rate = std::sqrt(0.66667f * (a * a + b * b + z * z) +
                     1.33333f * (rate_s.x * rate_s.x + rate_s.y * rate_s.y + rate_s.z * rate_s.z));
  s.mu = rho / m[kRho0] - 1.0f;
  s.bulking = hist.x;
  s.damage = hist.z;
  ceramic::ceramic_strength<Capped>(k, s);
  // Model 20 below its strength keeps stress and history as they are.
  const bool yielded = Capped || s.plastic != 0.0f || s.scale != 1.0f;
  if (yielded) {
    scale_stress_2d(d, sh, s.scale);
    hist = float4{s.bulking, seq, s.damage, hist.w};
  }
  if (s.flag != 0) flag = static_cast<uint32_t>(s.flag);
  p = s.pressure;
  c = s.sound;
  return s.plastic;
}

// Material update of particle i. Returns false when its sound speed ends
// negative or not a number.
KESTROM_HD inline bool material_2d_body(uint32_t i, const Material2D& a, float dt,
                                        float dt_previous, float time) {
  using namespace mat2d;
  const uint32_t st = a.status[i];
  if (st == 2) return true;
  if (st == 1) {
    a.pressure[i] = 0.0f;
    a.sound[i] = 0.0f;
    a.stress_diag[i] = float4{0.0f, 0.0f, 0.0f, 0.0f};
    a.stress_shear[i] = float4{0.0f, 0.0f, 0.0f, 0.0f};
    return true;
  }
  const float* m = material_row_2d(a.table, a.material[i]);
  const float mean = 0.5f * (dt + dt_previous);
  const float G = m[kShear];
  const float4 ed = a.strain_diag[i];
  const float4 es = a.strain_shear[i];
  const float4 rd = a.stress_diag_rate[i];
  const float4 rs = a.stress_shear_rate[i];
  float4 d = a.stress_diag[i];
  float4 sh = a.stress_shear[i];
  const float g2 = 2.0f * G * mean;
  d.x += g2 * (ed.x - ed.w);
  d.y += g2 * (ed.y - ed.w);
  d.z = 0.0f;
  sh = float4{sh.x + g2 * es.x, sh.y + g2 * es.y, sh.z + g2 * es.z, sh.w + g2 * es.w};
  d = float4{d.x + mean * rd.x, d.y + mean * rd.y, d.z + mean * rd.z, d.w + mean * rd.w};
  sh = float4{sh.x + mean * rs.x, sh.y + mean * rs.y, sh.z + mean * rs.z, sh.w + mean * rs.w};
  d.z = 0.0f;
  sh.y = sh.z = 0.0f;
  float seq = von_mises_2d(d, sh);
  const int strength = static_cast<int>(std::floor(m[kStrength]));
  float dep = 0.0f;
  bool ended = false;
  if (strength == kJohnsonCook) {
    float4 hist = a.history[i];
    dep = johnson_cook_2d(m, d, sh, seq, ed, es, a.pressure[i], dt, hist, ended);
    a.history[i] = hist;
  } else if (strength == kCeramic || strength == kCeramicCapped) {
    float4 hist = a.history[i];
    uint32_t flag = a.failure_flag[i];
    float p = a.pressure[i], c = a.sound[i];
    dep = strength == kCeramicCapped
              ? ceramic_2d<true>(m, d, sh, seq, ed, es, a.density[i], hist, flag, p, c)
              : ceramic_2d<false>(m, d, sh, seq, ed, es, a.density[i], hist, flag, p, c);
    a.history[i] = hist;
    a.failure_flag[i] = flag;
    a.pressure[i] = p;
    a.sound[i] = c;
  } else if (strength == kFluid) {
    d = sh = float4{0.0f, 0.0f, 0.0f, 0.0f};
  }
  sh.y = sh.z = 0.0f;
  seq = von_mises_2d(d, sh);
  a.equivalent_stress[i] = seq;
  a.plastic_strain[i] += dep;
  a.stress_diag[i] = d;
  a.stress_shear[i] = sh;
  if (!ended) {
    const int eos = static_cast<int>(std::floor(m[kEos]));
    float p = a.pressure[i], c = a.sound[i];
    if (eos == 0 || eos == 2 || eos == 3 || eos == 4) {
      eos_2d(m, a.density[i], a.energy[i], time + dt, a.lighting[i], a.position[i].w, false, p, c);
    } else if (eos == kMieGruneisen) {
      const float rho0 = m[kRho0];
      const float c0 = std::sqrt(m[kBulk] / rho0);
      float eta = a.density[i] / rho0;
      eta = eta < 0.5f ? 0.5f : (eta > 1.5f ? 1.5f : eta);
      a.density[i] = rho0 * eta;
      mie_gruneisen_2d(rho0, c0, m[kEosFirst], m[kEosFirst + 1], eta, a.energy[i], p, c);
      const bool tensile = a.failure_flag[i] == 2;
      if (p < m[kPressureMin] && !tensile) {
        p = 0.0f;
        c = c0;
        a.energy[i] = 0.0f;
        a.density[i] = rho0;
        a.stress_diag[i] = float4{0.0f, 0.0f, 0.0f, 0.0f};
        a.stress_shear[i] = float4{0.0f, 0.0f, 0.0f, 0.0f};
      }
      if (tensile) {
        p = p > 0.0f ? p : 0.0f;
        a.stress_diag[i] = float4{0.0f, 0.0f, 0.0f, 0.0f};
        a.stress_shear[i] = float4{0.0f, 0.0f, 0.0f, 0.0f};
      }
    }
    a.pressure[i] = p;
    a.sound[i] = c;
  }
  return a.sound[i] >= 0.0f;
}

}  // namespace vesk
