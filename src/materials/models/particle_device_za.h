// The Zerilli-Armstrong model of the device SPH particles (material type 41):
// its constant block, filled from the material's 200-value row, and the
// per-particle stress update. The stress array holds the deviatoric stress
// and the pressure array the pressure, as for the other particle models:
// the SPH force adds the pressure term to the stress term, and the outputs
// subtract the pressure from the normal components, so a total stress in the
// stress array would count the pressure twice.
//
// History: 1 plastic strain, 2 equivalent stress after the return (0 after
// failure), 3 damage, 4 temperature, 5 reference flow stress, 6 work damage,
// 7 time damage, 10 the summed density changes e9.
#pragma once

#include <math.h>

#include <cstdint>

#include "materials/models/particle_device_point.h"

namespace particles {

struct SphMatZAParams {
  float rho0, youngs, poisson;         // parameters 1-3
  float unused7[3];                    // parameters 7-9
  float c5, n, c1, c2;                 // 10-13
  float c3p, c4p, c3, c4, rate0;       // 15-19
  float c0;                            // 30
  int32_t curveE, curveNu;             // from 31, 32: curves of temperature, -1 none
  float g0, unused44;                  // 43, 44
  float alpha, cp, beta, t0;           // 71, 72, 74, 75
  int32_t damageModel, erosion;        // 80, 81 rounded
  float wc, unused83, sigmaC, p85, k;  // 82-86
  float unused87[7];                   // 87-93
  float dt;
};
static_assert(sizeof(SphMatZAParams) == 156, "the ZA constant block is 39 words");

// The block of a material row (parameter k at row[k - 1]) and step dt.
inline SphMatZAParams sphMatZAParams(const double* row, float dt) {
  auto v = [row](int k) { return static_cast<float>(row[k - 1]); };
  SphMatZAParams p{};
  p.rho0 = v(1);
  p.youngs = v(2);
  p.poisson = v(3);
  for (int i = 0; i < 3; ++i) p.unused7[i] = v(7 + i);
  p.c5 = v(10);
  p.n = v(11);
  p.c1 = v(12);
  p.c2 = v(13);
  p.c3p = v(15);
  p.c4p = v(16);
  p.c3 = v(17);
  p.c4 = v(18);
  p.rate0 = v(19);
  p.c0 = v(30);
  p.curveE = sph_curve_index(row[30]);
  p.curveNu = sph_curve_index(row[31]);
  p.g0 = v(43);
  p.unused44 = v(44);
  p.alpha = v(71);
  p.t0 = v(75);
  sph_fill_damage_words(p, row);
  p.k = v(86);
  for (int i = 0; i < 7; ++i) p.unused87[i] = v(87 + i);
  p.dt = dt;
  return p;
}

// Flow stress at plastic strain e, plastic strain rate r and temperature T.
KESTROM_HD inline float sph_za_flow(const SphMatZAParams& P, float e, float r, float T) {
  const float ratio = P.rate0 > 0.0f ? r / P.rate0 : 1.0f;
  const float lr = logf(fmaxf(1.0f, ratio));
  return P.c0 + P.c1 * expf(-P.c3 * T + P.c4 * T * lr) +
         P.c2 * sqrtf(e) * expf(-P.c3p * T + P.c4p * T * lr) + P.c5 * powf(e, P.n);
}

// Plastic strain increment of a plastic step: bisection on the plastic
// strain rate between 1e-20 and dep0 / dt (at most 100 passes, stopping at
// a relative change of 0.001). Returns the increment; `excess` and `factor`
// give the stress reduction excess * max(0, factor).
KESTROM_HD inline float sph_za_rate_iteration(const SphMatZAParams& P, float G, float seq, float ep,
                                              float T, float dep0, float& excess, float& factor) {
  const float dt = P.dt;
  float lo = 1e-20f, hi = dep0 / dt, r = hi, dep = dep0, x = 0.0f, f = 0.0f;
  for (int pass = 0; pass < 100; ++pass) {
    float change;
    const float y0 = sph_za_flow(P, ep, r, T);
    if (y0 > seq) {
      hi = fminf(hi, r);
      r = 0.9f * lo + 0.1f * hi;
      change = 1.0f;
    } else {
      x = seq - y0;
      const float h = sph_za_flow(P, ep + dep, r, T) - y0;
      f = x > 0.0f ? x / fmaxf(x + h, 0.5f * x) : 0.0f;
      const float next = f * x / (3.0f * G * dt);
      sph_rate_bracket(r, next, lo, hi);
      change = fabsf(next / r - 1.0f);
      r = 0.5f * (lo + hi);
      dep = dt * r;
    }
    if (change <= 0.001f) break;
  }
  excess = x;
  factor = f;
  return dep;
}

// Work (2) and time (5: volumetric) damage; other models leave D as it is.
KESTROM_HD inline void sph_za_damage(const SphMatZAParams& P, const float* s, float p, float e9,
                                     float dep, float& D, float& D1, float& D2) {
  if (P.damageModel == 5) {
    if (P.p85 > 0.0f) D1 = fmaxf(D1, -e9 / P.p85);
    D = fminf(1.0f, D1);
  } else if (P.damageModel == 2) {
    D = sph_work_time_damage(sph_largest_principal(s) - p, dep, P.wc, P.sigmaC, P.p85, P.k, P.dt,
                             D1, D2);
  }
}

// One particle's step.
KESTROM_HD inline void sph_mat_za_point(const SphMatZAParams& P, const TabulatedCurves& curves,
                                        SphPoint& pt) {
  if (pt.state != 0) return;
  float* h = pt.history;
  float ep = h[0], D = h[2], T = h[3], sr = h[4], D1 = h[5], D2 = h[6];
  const float e9 = h[9] + pt.delta;

  // Elastic constants, of temperature where curves are named.
  const float E = P.curveE >= 0 ? sph_curve(curves, P.curveE, T) : P.youngs;
  const float nu = P.curveNu >= 0 ? sph_curve(curves, P.curveNu, T) : P.poisson;
  const float K = static_cast<float>(double(E) / (3.0 * (1.0 - 2.0 * double(nu))));
  const float G = static_cast<float>(double(E) / (2.0 * (1.0 + double(nu))));
  // The reference flow stress scales with G/G0 (1 without a G0).
  const float shear_ratio = P.g0 != 0.0f ? G / P.g0 : 1.0f;

  // Trial stress; the shears are tensor components, so both take 2G and
  // the response does not depend on the axes. Removing the mean below makes
  // the trial deviator the same whether the array holds the deviator or a
  // total stress.
  const float* de = pt.strain;
  const float tr = de[0] + de[1] + de[2];
  float s[6];
  for (int i = 0; i < 3; ++i) s[i] = pt.stress[i] + 2.0f * G * (de[i] - tr / 3.0f) + K * tr;
  for (int i = 3; i < 6; ++i) s[i] = pt.stress[i] + 2.0f * G * de[i];
  const float mean = (s[0] + s[1] + s[2]) / 3.0f;
  for (int i = 0; i < 3; ++i) s[i] -= mean;
  const float seq = sph_equivalent_stress(s);

  const bool plastic = seq > 1.00001f * sr && seq > 0.0f;
  const float dep0 = plastic ? (seq - sr) / (3.0f * G) : 0.0f;
  const float thermal = P.c1 * expf(-P.c3 * T);
  if (sr == 0.0f) sr = thermal + P.c0 * shear_ratio;

  float dep = 0.0f, seq_out = seq;
  if (plastic) {
    const float e1 = ep + dep0;
    const float ref =
        thermal + P.c2 * sqrtf(e1) * expf(-P.c3p * T) + (P.c5 * powf(e1, P.n) + P.c0) * shear_ratio;
    const float H = (ref - sr) / dep0;
    float excess, factor;
    dep = sph_za_rate_iteration(P, G, seq, ep, T, dep0, excess, factor);
    seq_out = seq - excess * fmaxf(0.0f, factor);
    const float scale = seq_out / seq;
    for (int i = 0; i < 6; ++i) s[i] *= scale;
    ep += dep;
    sr += H * dep;
    if (P.cp != 0.0f) T += P.beta * seq_out * dep / (P.rho0 * P.cp);
  }

  const float p = -K * (e9 - P.alpha * (T - P.t0));
  sph_za_damage(P, s, p, e9, dep, D, D1, D2);

  for (int i = 0; i < 6; ++i) pt.stress[i] = s[i];
  pt.pressure = p;
  h[0] = ep;
  h[1] = seq_out;
  h[2] = D;
  h[3] = T;
  h[4] = sr;
  h[5] = D1;
  h[6] = D2;
  h[9] = e9;

  if (D >= 1.0f) {
    for (int i = 0; i < 6; ++i) pt.stress[i] = 0.0f;
    pt.pressure = fmaxf(p, 0.0f);
    h[1] = 0.0f;
    if (P.erosion == 1) pt.state = 1;
  }
}

// Thread t of a launch: the particle's values through the body, skipped when
// the particle is inactive.
KESTROM_HD inline void sph_mat_za_particle(const SphMatZAParams& P, const TabulatedCurves& curves,
                                           const SphPointArrays& a, uint64_t t) {
  if (a.state[t] != 0) return;
  SphPoint p;
  sph_load_point(a, t, p);
  sph_mat_za_point(P, curves, p);
  sph_store_point(a, t, p);
}

}  // namespace particles
