// The MMC-OST model of the SPH particles on the device (material type 55):
// a polynomial equation of state raised by a dilatancy pressure K1·κ_v, a
// two-branch pressure-dependent strength (a linear branch up to a
// transition pressure, an exponential one above) blended from intact to
// residual constants by the damage, a strain-rate factor, a non-associated
// return that shifts the pressure, and a failure strain that may follow the
// pressure through a curve.
//
// The stress array holds the deviatoric stress, the pressure array the
// pressure. History values: 1 plastic strain, 2 trial equivalent stress,
// 3 damage D, 9 dilatant volumetric strain κ_v, 10 volumetric measure e9,
// 11 0.5·p²/K1, 15 plastic work.
#pragma once

#include <math.h>

#include <cstdint>

#include "device/qualifiers.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/particle_device_common.h"
#include "materials/models/particle_device_point.h"

namespace particles {

// Constant block of the model (29 words).
struct SphMatMMCOSTParams {
  float fc;            // parameter 7: f_c/3 enters the transition pressure
  float unused8;       // parameter 8
  float pMinIntact;    // parameter 9: lowest intact transition pressure
  float Ai;            // parameter 10: intact saturation strength
  float kr;            // parameter 11: residual slope
  float Ar;            // parameter 12: residual saturation strength
  float failStrain;    // parameter 13: ε_f unless the curve of failCurve is given
  float nD;            // parameter 14: damage exponent of the blending
  float K1, K2, K3;    // parameters 15 to 17
  float unused18;      // parameter 18
  float betaD;         // parameter 19: dilatancy factor
  float kappaMax;      // parameter 20: largest stored dilatant volumetric strain
  float rateExponent;  // parameter 21
  float rateRef;       // parameter 22: reference rate
  float rateTension;   // parameter 23: weight of the rate factor in tension
  float unused24;      // parameter 24
  float unused25;      // parameter 25
  int32_t failCurve;   // parameter 30: failure strain as a function of pressure, -1 none
  float ki;            // parameter 31: intact slope
  float Y0;            // parameter 32: intact strength at zero pressure
  float Bi, Ci;        // parameters 33, 34: intact exponential branch
  float Br, Cr;        // parameters 35, 36: residual exponential branch
  float pResidual;     // parameter 38: residual transition pressure
  float G;             // parameter 43
  float dt;
};
static_assert(sizeof(SphMatMMCOSTParams) == 116, "the MMC-OST block is 116 bytes");

namespace mmc_ost {

// The blended strength constants at one damage and rate.
struct Strength {
  float T0;          // tensile intercept over the slope
  float shift;       // Δ_t, the rate shift of the pressure in tension
  float pIntact;     // intact transition pressure
  float transition;  // blended transition pressure
  float A, B, C, k;
};

KESTROM_HD inline Strength blended(const SphMatMMCOSTParams& m, float D, float Rt) {
  float phi;
  if (m.nD == 0.0f) {
    phi = D >= 1.0f ? 1.0f : 0.0f;
  } else {
    phi = powf(D, m.nD);
  }
  Strength b;
  // An intact slope of 0 has no tensile intercept (the run function lets it
  // through only with Y0 = 0, where k_i·T0 = Y0 is 0 as well).
  b.T0 = m.ki != 0.0f ? (1.0f - D) * (1.0f - phi) * m.Y0 / m.ki : 0.0f;
  b.shift = (1.0f - Rt) * b.T0;
  b.pIntact = fmaxf(m.fc / 3.0f, m.pMinIntact) + b.shift;
  b.transition = phi * m.pResidual + (1.0f - phi) * b.pIntact;
  b.A = (1.0f - phi) * m.Ai + phi * m.Ar;
  b.B = (1.0f - phi) * m.Bi + phi * m.Br;
  b.C = (1.0f - phi) * m.Ci + phi * m.Cr;
  b.k = (1.0f - phi) * m.ki + phi * m.kr;
  return b;
}

// Strength Y at the working pressure p, never below 0 on either branch: a
// negative strength would turn the return past zero and reverse the
// deviator, gaining energy (the exponential form falls below 0 where
// C > B·(p - Δ_t), as a blended transition pressure below zero allows).
KESTROM_HD inline float strength(const Strength& b, float p, float R, float Rt) {
  if (p < b.transition) return fmaxf(0.0f, (p + Rt * b.T0) * R * b.k);
  return fmaxf(0.0f, R * b.A * (1.0f - expf(b.C - b.B * (p - b.shift))));
}

}  // namespace mmc_ost

// The block from the material's 200-value row (parameter k = row[k - 1]).
inline SphMatMMCOSTParams sphMatMMCOSTParams(const double* row, float dt) {
  const auto f = [row](int k) { return static_cast<float>(row[k - 1]); };
  SphMatMMCOSTParams m{};
  m.fc = f(7);
  m.unused8 = f(8);
  m.pMinIntact = f(9);
  m.Ai = f(10);
  m.kr = f(11);
  m.Ar = f(12);
  m.failStrain = f(13);
  m.nD = f(14);
  m.K1 = f(15);
  m.K2 = f(16);
  m.K3 = f(17);
  m.unused18 = f(18);
  m.betaD = f(19);
  m.kappaMax = f(20);
  m.rateExponent = f(21);
  m.rateRef = f(22);
  m.rateTension = f(23);
  m.unused24 = f(24);
  m.unused25 = f(25);
  m.failCurve = sph_curve_index(row[29]);
  m.ki = f(31);
  m.Y0 = f(32);
  m.Bi = f(33);
  m.Ci = f(34);
  m.Br = f(35);
  m.Cr = f(36);
  m.pResidual = f(38);
  m.G = f(43);
  m.dt = dt;
  return m;
}

// One particle's step: `de` the deviatoric strain increment (tensor shears),
// `delta` the relative density change of the step (positive in expansion),
// `s` the deviatoric stress, `pressure` the pressure written, `h` its 17
// history values.
KESTROM_HD inline void sph_mmc_ost_point(const SphMatMMCOSTParams& m, const TabulatedCurves& curves,
                                         const float de[6], float delta, SphRow6 stress,
                                         float& pressure, SphHistoryRow h) {
  float ep = h(1);
  float D = h(3);
  float kv = h(9);
  float wp = h(15);

  float sOld[6], s[6];
  for (int k = 0; k < 6; ++k) sOld[k] = stress[k];
  sph_trial_deviator(sOld, de, m.G, s);
  const float seqTrial = sph_equivalent_stress(s);

  // Equation of state; a fully damaged particle keeps no tension.
  const float e9 = h(10) + delta;
  const float mu = expf(-e9) - 1.0f;
  float p = m.K1 * mu;
  if (mu > 0.0f) p += m.K2 * mu * mu + m.K3 * mu * mu * mu;
  if (D >= 1.0f) p = fmaxf(0.0f, p);
  float ps = p + m.K1 * kv;

  // Rate factors; a reference rate that is not positive leaves the strength
  // rate-independent.
  float R = 1.0f;
  if (m.rateExponent != 0.0f && m.rateRef > 0.0f)
    R = powf(1.0f + sph_equivalent_rate(de, m.dt) / m.rateRef, m.rateExponent);
  const float Rt = 1.0f + m.rateTension * (R - 1.0f);

  const float failStrain = m.failCurve >= 0 ? sph_curve(curves, m.failCurve, ps)
                                            : m.failStrain;
  const mmc_ost::Strength b = mmc_ost::blended(m, D, Rt);
  const float Y = mmc_ost::strength(b, ps, R, Rt);

  if (seqTrial > Y) {
    const float seq = seqTrial;
    float X = seq - Y;
    float dp = 0.0f;
    const float g = 1.0f - seq / (R * b.A);
    if (g > 0.0f && Y > 0.0f) {
      // The pressure at which the strength reaches σ_eq; without a pressure
      // term in the exponential branch there is none (an infinite distance).
      const auto exponential = [&]() {
        return b.B != 0.0f ? b.shift - (logf(g) - b.C) / b.B : INFINITY;
      };
      float pS;
      if (ps < b.pIntact) {
        pS = seq / (R * b.k) - Rt * b.T0;
        if (!(pS < b.pIntact)) pS = exponential();
      } else {
        pS = exponential();
      }
      const float slope = X / fmaxf(0.01f * X, pS - ps);
      if (m.kappaMax != 0.0f && D >= 1.0f && ps > 0.0f) {
        const float g3 = 3.0f * m.G;
        const float den = g3 + slope * slope * m.K1;
        const float bb = (g3 * ps + slope * m.K1 * Y) / den;
        const float z = -bb + sqrtf(m.K1 * (seq * seq - Y * Y) / den + bb * bb);
        const float am = (X - slope * z) * slope;
        dp = am != 0.0f ? am * fmaxf(0.0f, fminf(m.betaD, z / am)) : 0.0f;
      } else {
        dp = m.betaD * slope * X / (1.0f + m.betaD * slope * slope);
      }
      X -= slope * dp;
    }
    // Return.
    const float dep = X / (3.0f * m.G);
    const float scale = 1.0f - X / seq;
    for (int k = 0; k < 6; ++k) s[k] *= scale;
    ep += dep;
    wp += scale * seq * dep;
    if (m.K1 != 0.0f) kv = fminf(m.kappaMax, kv + dp / m.K1);
    D = static_cast<float>(
        fmin(1.0, static_cast<double>(D) +
                      static_cast<double>(dep) / fmax(static_cast<double>(failStrain), 1e-12)));
    ps += dp;
  }

  for (int k = 0; k < 6; ++k) stress[k] = s[k];
  pressure = ps;
  h(1) = ep;
  h(2) = seqTrial;
  h(3) = fminf(1.0f, D);
  h(9) = kv;
  h(10) = e9;
  h(11) = m.K1 != 0.0f ? 0.5f * ps * ps / m.K1 : 0.0f;
  h(15) = wp;
}

// Thread t of a launch over one range: range arrays with stride numSph
// (component m or history value m + 1 of particle t at m * numSph + t).
KESTROM_HD inline void sph_mmc_ost_thread(const SphMatMMCOSTParams& m, const TabulatedCurves& curves,
                                          const uint32_t* state, const float* strain,
                                          float* stress, float* pressure, const float* delta,
                                          float* history, uint64_t numSph, uint64_t t) {
  if (state[t] != 0) return;
  float de[6];
  for (int k = 0; k < 6; ++k) de[k] = strain[k * numSph + t];
  sph_mmc_ost_point(m, curves, de, delta[t], SphRow6{stress + t, numSph}, pressure[t],
                    SphHistoryRow{history + t, numSph});
}

}  // namespace particles
