// The granular cap model of the SPH particles on the device (material type
// 27): an elastic material whose constants follow the volumetric plastic
// strain κ through curves, a pressure-dependent shear line, an elliptical
// compaction cap that moves with κ, cohesion damage and a tension cut-off.
//
// The stress array holds the deviatoric stress and the pressure array the
// pressure, as for the other particle models: the SPH force adds the
// pressure term to the stress term, and the outputs subtract the pressure
// from the normal components, so a total stress in the stress array would
// count the pressure twice. History values: 1 plastic strain, 2 equivalent stress at the
// end of the step, 3 cohesion damage d, 5 strength Y of the step, 6 κ,
// 10 volumetric measure e9, 12 pressure-smoothing sum (weighted and cleared
// here), 13 pressure plus the weighted smoothing sum, 15 plastic work.
#pragma once

#include <math.h>

#include <cstdint>

#include "device/qualifiers.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/particle_device_common.h"
#include "materials/models/particle_device_point.h"

namespace particles {

// Constant block of the model (14 words).
struct SphMatGranCapParams {
  float E;                // parameter 2
  float nu;               // parameter 3
  int32_t capCurve;       // parameter 7: cap pressure X(κ), required
  int32_t cohesionCurve;  // parameter 8: cohesion c(κ), -1 none
  float betaC;            // parameter 9: fraction of X at which the cap begins
  float strengthRatio;    // parameter 10: shear strength per X
  float strengthLimit;    // parameter 11: largest shear strength
  float damageStrain;     // parameter 12: ε_d, 0 switches the shear damage off
  float damageExponent;   // parameter 13
  float tensionDamage;    // parameter 14: tension damage factor
  float smoothingWeight;  // parameter 15: weight of history 12 in the yield pressure
  int32_t eCurve;         // parameter 31: E(κ), -1 none
  int32_t nuCurve;        // parameter 32: ν(κ), -1 none
  float dt;
};
static_assert(sizeof(SphMatGranCapParams) == 56, "the granular cap block is 56 bytes");

namespace granular_cap {

inline constexpr int kCapPasses = 10;
inline constexpr float kFloor = 1e-10f;

}  // namespace granular_cap

// The block from the material's 200-value row (parameter k = row[k - 1]).
inline SphMatGranCapParams sphMatGranCapParams(const double* row, float dt) {
  const auto f = [row](int k) { return static_cast<float>(row[k - 1]); };
  SphMatGranCapParams m{};
  m.E = f(2);
  m.nu = f(3);
  m.capCurve = sph_curve_index(row[6]);
  m.cohesionCurve = sph_curve_index(row[7]);
  m.betaC = f(9);
  m.strengthRatio = f(10);
  m.strengthLimit = f(11);
  m.damageStrain = f(12);
  m.damageExponent = f(13);
  m.tensionDamage = f(14);
  m.smoothingWeight = f(15);
  m.eCurve = sph_curve_index(row[30]);
  m.nuCurve = sph_curve_index(row[31]);
  m.dt = dt;
  return m;
}

// One particle's step: `de` the deviatoric strain increment (tensor shears),
// `delta` the relative density change of the step (positive in expansion),
// `sigma` the deviatoric stress, `pressure` the pressure (read and
// written), `h` its 17 history values.
KESTROM_HD inline void sph_granular_cap_point(const SphMatGranCapParams& m,
                                              const TabulatedCurves& curves, const float de[6],
                                              float delta, SphRow6 sigma, float& pressure,
                                              SphHistoryRow h) {
  using granular_cap::kFloor;
  float ep = h(1);
  float d = h(3);
  const float yPrev = h(5);
  float kappa = h(6);
  const float h12 = h(12);
  float wp = h(15);

  // Elastic constants at κ, in 64-bit reals.
  double E = m.E, nu = m.nu;
  if (m.eCurve >= 0) E = sph_curve(curves, m.eCurve, kappa);
  if (m.nuCurve >= 0) nu = sph_curve(curves, m.nuCurve, kappa);
  const float K = static_cast<float>(E / (3.0 * (1.0 - 2.0 * nu)));
  const float G = static_cast<float>(E / (2.0 * (1.0 + nu)));

  // Trial deviator. The increment's shears are tensor components, so they
  // take 2G as the normal components do: a shear and the same shear seen
  // from axes turned 45° give one stress. Removing the mean keeps the trial
  // deviator free of any mean the stress array may hold (an initial total
  // stress); the pressure comes from the pressure array alone.
  const float meanStress = (sigma[0] + sigma[1] + sigma[2]) / 3.0f;
  const float meanStrain = (de[0] + de[1] + de[2]) / 3.0f;
  float s[6];
  for (int k = 0; k < 3; ++k) s[k] = (sigma[k] - meanStress) + 2.0f * G * (de[k] - meanStrain);
  for (int k = 3; k < 6; ++k) s[k] = sigma[k] + 2.0f * G * de[k];
  float p = pressure - K * delta;
  float seq = sph_equivalent_stress(s);

  const float weighted = m.smoothingWeight * h12;
  const float pY = p + fmaxf(0.0f, weighted);

  // The cap curve is required; a missing one is refused by the run function
  // and only kept from being read here.
  const float X = m.capCurve >= 0 ? fmaxf(sph_curve(curves, m.capCurve, kappa), kFloor) : kFloor;
  const float S = fminf(m.strengthLimit, m.strengthRatio * X);
  const float c = (d < 1.0f && m.cohesionCurve >= 0) ? sph_curve(curves, m.cohesionCurve, kappa)
                                                     : 0.0f;
  const float a = m.betaC != 0.0f ? pY / (m.betaC * X) : 0.0f;

  float Y;
  if (a < 1.0f) {
    // Shear region.
    if (a < 0.0f) {
      Y = c != 0.0f ? (1.0f - fminf(fabsf(pY) / fabsf(c), 1.0f)) * c : yPrev;
    } else {
      Y = S * a + c;
    }
    Y = fmaxf(0.0f, Y);
    if (seq > Y) {
      const float r = Y / seq;
      for (int k = 0; k < 6; ++k) s[k] *= r;
      const float dep = (1.0f - r) * seq / (3.0f * G);
      ep += dep;
      wp += Y * dep;
      if (X > 0.0f && m.damageStrain != 0.0f) {
        // A base below zero (only for β_c above 1) would make the power
        // undefined: it counts as no damage growth.
        const float weight =
            m.damageExponent == 0.0f ? 1.0f : powf(fmaxf(0.0f, 1.0f - pY / X), m.damageExponent);
        d += weight * dep / m.damageStrain;
      }
    }
  } else {
    // Cap region: the ellipse with half-axes Y in σ_eq and w in pressure,
    // centred at β_c·X.
    Y = fmaxf(S + c, kFloor);
    float e = pY - m.betaC * X;
    const float w = fmaxf((1.0f - m.betaC) * X, kFloor);
    float F = (seq / Y) * (seq / Y) + (e / w) * (e / w);
    if (F > 1.0f) {
      for (int pass = 0; pass < granular_cap::kCapPasses; ++pass) {
        const float R = sqrtf(F);
        if (!(R - 1.0f >= 0.001f)) break;
        const float gu = (seq / R) / (Y * Y);
        const float gv = (e / R) / (w * w);
        const float lambda = (R - 1.0f) / (gu * gu + gv * gv);
        if (seq != 0.0f) {
          const float tau = fmaxf(0.0f, 1.0f - lambda * gu / seq);
          // The stress drop over 3G, as the shear region books it.
          const float dep = (1.0f - tau) * seq / (3.0f * G);
          for (int k = 0; k < 6; ++k) s[k] *= tau;
          seq *= tau;
          ep += dep;
          wp += seq * dep;
        }
        if (e != 0.0f) {
          const float shift = e * fminf(1.0f, lambda * gv / e);
          kappa += shift / K;
          p -= shift;
          e = p - m.betaC * X;
          wp += (shift / K) * p;
          d = 0.0f;
        }
        F = (seq / Y) * (seq / Y) + (e / w) * (e / w);
      }
    }
  }

  // Tension cut-off.
  float dNew = d;
  if (p < -c) dNew = m.tensionDamage <= 0.0f ? 1.0f : d + (-c - p) / (m.tensionDamage * K);
  const float pf = fmaxf(-c, p);

  for (int k = 0; k < 6; ++k) sigma[k] = s[k];
  pressure = pf;
  h(1) = ep;
  h(2) = sph_equivalent_stress(s);
  h(3) = fminf(1.0f, dNew);
  h(5) = Y;
  h(6) = kappa;
  h(10) = h(10) + delta;
  h(12) = 0.0f;
  h(13) = weighted + pf;
  h(15) = wp;
}

// Thread t of a launch over one range: range arrays with stride numSph
// (component m or history value m + 1 of particle t at m * numSph + t).
KESTROM_HD inline void sph_granular_cap_thread(const SphMatGranCapParams& m,
                                               const TabulatedCurves& curves,
                                               const uint32_t* state, const float* strain,
                                               float* stress, float* pressure, const float* delta,
                                               float* history, uint64_t numSph, uint64_t t) {
  if (state[t] != 0) return;
  float de[6];
  for (int k = 0; k < 6; ++k) de[k] = strain[k * numSph + t];
  sph_granular_cap_point(m, curves, de, delta[t], SphRow6{stress + t, numSph}, pressure[t],
                         SphHistoryRow{history + t, numSph});
}

}  // namespace particles
