// The metal model of the device SPH particles (material type 3): a tabulated
// hardening curve with thermal and damage softening, three strain-rate
// options, two damage models, a linear or shock equation of state and an
// artificial viscosity. Its constant block is filled from the material's
// 200-value row. The stress array holds the deviatoric stress.
//
// History: 1 plastic strain, 2 equivalent stress, 3 damage, 4 temperature
// (at most the melting temperature), 5 curve flow stress, 6 plastic strain
// rate, 7 current yield stress, 8 and 9 damage accumulators, 10 e9, 11 energy
// density, 15 plastic work per volume, 16 the step's viscous pressure negated.
#pragma once

#include <math.h>

#include <cstdint>

#include "materials/models/particle_device_point.h"

namespace particles {

struct SphMatMetalParams {
  float rho0;                            // parameter 1
  int32_t curve;                         // from 7: flow stress of plastic strain
  float rateExp, rateRef;                // 10, 11
  float m, tRoom, tMelt;                 // 12-14
  float dc, rd;                          // 15, 16
  float rateStress;                      // 18: additive rate stress S_r
  float thetaMin;                        // 21
  float g, k, s1, gamma, pmin;           // 43-47
  float cp, beta, unused75;              // 72, 74, 75
  int32_t damageModel, erosion;          // 80, 81 rounded
  float wc, unused83, sigmaC, p85, p86;  // 82-86
  float dt;
};
static_assert(sizeof(SphMatMetalParams) == 108, "the metal constant block is 27 words");

inline SphMatMetalParams sphMatMetalParams(const double* row, float dt) {
  auto v = [row](int k) { return static_cast<float>(row[k - 1]); };
  SphMatMetalParams p{};
  p.rho0 = v(1);
  p.curve = sph_curve_index(row[6]);
  p.rateExp = v(10);
  p.rateRef = v(11);
  p.m = v(12);
  p.tRoom = v(13);
  p.tMelt = v(14);
  p.dc = v(15);
  p.rd = v(16);
  p.rateStress = v(18);
  p.thetaMin = v(21);
  p.g = v(43);
  p.k = v(44);
  p.s1 = v(45);
  p.gamma = v(46);
  p.pmin = v(47);
  p.unused75 = v(75);
  sph_fill_damage_words(p, row);
  p.p86 = v(86);
  p.dt = dt;
  return p;
}

// Softening factor max(0.01, theta) * delta of temperature T and damage D.
KESTROM_HD inline float sph_metal_softening(const SphMatMetalParams& P, float T, float D) {
  float theta = 1.0f;
  if (P.m != 0.0f && T > P.tRoom) {
    const float span = P.tMelt - P.tRoom;
    const float x = span > 0.0f ? fminf(0.9999f, (T - P.tRoom) / span) : 0.9999f;
    theta = fmaxf(1.0f - powf(x, P.m), P.thetaMin);
  }
  float delta = 1.0f;
  if (D > P.dc) delta = 1.0f + (P.rd - 1.0f) * fminf(1.0f, (fminf(1.0f, D) - P.dc) / (1.0f - P.dc));
  return fmaxf(0.01f, theta) * delta;
}

// The plastic strain increment and the reduced equivalent stress of a
// return. The returns take the yield stress Y, `hardened` (phi times the
// curve at the predicted plastic strain), the excess x0 = seq - Y and update
// the plastic strain rate `rate`.
struct SphMetalReturn {
  float dep;
  float seq;
};

KESTROM_HD inline float sph_metal_rate_ratio(const SphMatMetalParams& P, float r) {
  return P.rateRef > 0.0f ? r / P.rateRef : 0.0f;
}

// Additive rate stress S_r (r / C_r)^p_r on top of the yield stress.
KESTROM_HD inline SphMetalReturn sph_metal_additive(const SphMatMetalParams& P, float seq, float Y,
                                                    float hardened, float x0, float& rate) {
  const float G3dt = 3.0f * P.g * P.dt;
  auto stress = [&P](float r) {
    return P.rateStress * (P.rateExp != 0.0f ? powf(sph_metal_rate_ratio(P, r), P.rateExp) : 1.0f);
  };
  float lo = 0.0f, hi = x0 / G3dt, r = rate, x = 0.0f, f = 0.0f;
  for (int pass = 0; pass < 50; ++pass) {
    float change;
    const float y = stress(r) + Y;
    if (y > seq) {
      hi = fminf(hi, r);
      r = 0.9f * lo + 0.1f * hi;
      change = 1.0f;
    } else {
      x = seq - y;
      f = x > 0.0f ? x / fmaxf(x + (hardened - Y), 0.5f * x) : 0.0f;
      const float next = f * x / G3dt;
      sph_rate_bracket(r, next, lo, hi);
      change = P.rateExp == 0.0f ? 0.0f : fminf(fabsf(lo / hi - 1.0f), fabsf(next / r - 1.0f));
      r = 0.5f * (lo + hi);
    }
    if (change <= 0.001f) break;
  }
  rate = r;
  const float drop = fmaxf(0.0f, f) * x;
  return {drop / (3.0f * P.g), seq - drop};
}

// Multiplicative rate factor (1 + r / C_r)^p_r on the yield stress.
KESTROM_HD inline SphMetalReturn sph_metal_multiplicative(const SphMatMetalParams& P, float seq,
                                                          float Y, float hardened, float x0,
                                                          float& rate) {
  const float G3dt = 3.0f * P.g * P.dt;
  auto factor = [&P](float r) { return powf(1.0f + sph_metal_rate_ratio(P, r), P.rateExp); };
  float g = factor(rate);
  if (Y * g > seq) {
    rate = 0.0f;
    g = 1.0f;
  }
  float lo = 0.0f, hi = x0 / G3dt, r = rate, x = 0.0f, f = 0.0f;
  for (int pass = 0; pass < 50; ++pass) {
    float change;
    if (Y * g > seq) {
      hi = fminf(hi, r);
      r = 0.9f * lo + 0.1f * hi;
      g = factor(r);
      change = 1.0f;
    } else {
      x = seq - Y * g;
      f = x > 0.0f ? x / fmaxf(hardened * g - Y * g + x, 0.5f * x) : 0.0f;
      const float next = f * x / G3dt;
      sph_rate_bracket(r, next, lo, hi);
      change = fabsf(factor(next) / g - 1.0f);
      r = 0.5f * (lo + hi);
      g = factor(r);
    }
    if (change <= 0.001f) break;
  }
  rate = r;
  const float drop = fmaxf(0.0f, f) * x;
  return {drop / (3.0f * P.g), seq - drop};
}

// Rate-independent return in one step; the rate is smoothed.
KESTROM_HD inline SphMetalReturn sph_metal_plain(const SphMatMetalParams& P, float seq, float Y,
                                                 float hardened, float x0, float& rate) {
  const float f = x0 / fmaxf(0.5f * x0, x0 + hardened - Y);
  const float dep = f * x0 / (3.0f * P.g);
  rate = 0.99f * rate + 0.01f * dep / P.dt;
  return {dep, seq - f * x0};
}

// Damage 2 (plastic work of the largest principal stress and time above a
// threshold) and 5 (volumetric expansion, plastic strain); others leave D.
KESTROM_HD inline void sph_metal_damage(const SphMatMetalParams& P, const float* s, float p_old,
                                        float e9_old, float ep, float dep, float& D, float& D1,
                                        float& D2) {
  if (P.damageModel == 5) {
    // A negative volumetric limit acts as its absolute value.
    const float ev = fabsf(P.p85);
    if (ev > 0.0f) D1 = fmaxf(D1, e9_old / ev);
    if (P.p86 > 0.0f) D1 = fmaxf(D1, ep / P.p86);
    D = fminf(1.0f, D1);
  } else if (P.damageModel == 2) {
    D = sph_work_time_damage(sph_largest_principal(s) - p_old, dep, P.wc, P.sigmaC, P.p85, P.p86,
                             P.dt, D1, D2);
  }
}

// Pressure of the step and the energy density; the temperature follows.
KESTROM_HD inline float sph_metal_pressure(const SphMatMetalParams& P, const float* h, float delta,
                                           float p_old, float seq, float dep, float wp, float& T,
                                           float& energy) {
  float p;
  if (P.s1 == 0.0f) {
    p = p_old - P.k * delta;
    if (P.cp != 0.0f) T += P.beta * seq * dep / (P.cp * P.rho0);
    energy = 0.5f * p * p / P.k;
    return p;
  }
  const float mu = expf(-(h[9] + delta)) - 1.0f;
  if (mu <= 0.0f) {
    p = fmaxf(P.k * mu, P.pmin);
    energy = 0.0f;
  } else {
    const float a = fmaxf(0.01f, 1.0f - P.s1 * mu);
    const float b = fmaxf(0.01f, 1.0f - 0.5f * P.gamma * mu);
    const float stiff = fminf(9.0f, b * (2.0f * P.s1 * mu / a + b) / (a * a));
    const float p1 = p_old - 0.5f * P.gamma * delta * p_old - (1.0f + mu) * delta * stiff * P.k;
    p = p1 - 0.5f * P.gamma * delta * p1;
    energy = fmaxf(0.0f, h[10] - 0.5f * delta * p_old - 0.5f * delta * p1);
  }
  if (P.cp != 0.0f) T = P.tRoom + (wp + energy) / (P.cp * P.rho0);
  return p;
}

// One particle's step.
KESTROM_HD inline void sph_mat_metal_point(const SphMatMetalParams& P,
                                           const TabulatedCurves& curves, SphPoint& pt) {
  if (pt.state != 0) return;
  float* h = pt.history;
  float ep = h[0], D = h[2], T = h[3], sr = h[4], rate = h[5], D1 = h[7], D2 = h[8];
  float wp = h[14];
  const float e9_old = h[9];
  const float p_old = pt.pressure - h[15];
  // A particle that starts without a curve flow stress takes the curve's
  // value at its plastic strain, so that it does not yield at 0.
  if (sr == 0.0f) sr = sph_curve(curves, P.curve, ep);

  float s[6];
  sph_trial_deviator(pt.stress, pt.strain, P.g, s);
  float seq = sph_equivalent_stress(s);

  const float phi = sph_metal_softening(P, T, D);
  const float Y = phi * sr;
  float dep = 0.0f;
  if (seq > 1.00001f * Y && seq > 0.0f) {
    const float x0 = seq - Y;
    const float dep0 = x0 / (3.0f * P.g);
    const float curve0 = sph_curve(curves, P.curve, ep + dep0);
    const float H = (curve0 - sr) / dep0;
    const float hardened = phi * curve0;
    SphMetalReturn ret;
    if (P.rateStress != 0.0f && P.dt > 1e-20f)
      ret = sph_metal_additive(P, seq, Y, hardened, x0, rate);
    else if (P.rateExp != 0.0f && P.dt > 1e-20f)
      ret = sph_metal_multiplicative(P, seq, Y, hardened, x0, rate);
    else
      ret = sph_metal_plain(P, seq, Y, hardened, x0, rate);
    const float scale = ret.seq / seq;
    for (int i = 0; i < 6; ++i) s[i] *= scale;
    dep = ret.dep;
    ep += dep;
    if (dep > 0.0f) {
      sr += H * dep;
      seq = sph_equivalent_stress(s);
      wp += dep * seq;
    }
  }
  for (int i = 0; i < 6; ++i) pt.stress[i] = s[i];

  sph_metal_damage(P, s, p_old, e9_old, ep, dep, D, D1, D2);
  float energy;
  const float p = sph_metal_pressure(P, h, pt.delta, p_old, seq, dep, wp, T, energy);
  const float q = (pt.delta / P.dt) * 0.12f * sqrtf(P.k * P.rho0) * pt.size;
  pt.pressure = p - q;
  if (D >= 1.0f) {
    for (int i = 0; i < 6; ++i) pt.stress[i] = 0.0f;
    pt.pressure = fmaxf(p - q, 0.0f);
    seq = 0.0f;
    if (P.erosion == 1) pt.state = 1;
  }

  h[0] = ep;
  h[1] = seq;
  h[2] = D;
  h[3] = fminf(T, P.tMelt);
  h[4] = sr;
  h[5] = rate;
  h[6] = phi * sr;
  h[7] = D1;
  h[8] = D2;
  h[9] = e9_old + pt.delta;
  h[10] = fmaxf(0.0f, energy);
  h[14] = wp;
  h[15] = -q;
}

// Thread t of a launch: the particle's values through the body, skipped when
// the particle is inactive.
KESTROM_HD inline void sph_mat_metal_particle(const SphMatMetalParams& P,
                                              const TabulatedCurves& curves,
                                              const SphPointArrays& a, uint64_t t) {
  if (a.state[t] != 0) return;
  SphPoint p;
  sph_load_point(a, t, p);
  sph_mat_metal_point(P, curves, p);
  sph_store_point(a, t, p);
}

}  // namespace particles
