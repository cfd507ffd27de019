// HJC concrete model of the SPH particles on the device: the constant-block
// record, its fill from the material row, and the stress update of one
// particle (compaction hydrostat with crush, lock and a loading modulus,
// pressure- and rate-dependent strength with a cap, damage from plastic
// strain and compaction, optionally held apart as shear and compaction
// damage).
//
// History values: 1 plastic strain, 2 equivalent stress after the cap, 3
// damage (in split mode the maximum of all three), 6 shear damage and 7
// compaction damage (split mode), 8 plastic volumetric strain μ_p, 10 the
// volumetric measure e9, 15 plastic work. The pressure array holds p
// (positive in compression), the stress array the deviator.
#pragma once

#include <math.h>

#include "device/qualifiers.h"
#include "materials/models/particle_device_common.h"

namespace particles {

struct SphMatHJCConcreteParams {
  float A, B, N, C;  // 7-10  strength
  float fc;          // 11    compressive strength
  float T;           // 12    tensile strength
  float rate0;       // 13    reference strain rate
  float efMin;       // 14    minimum failure strain
  float sMax;        // 15    normalised strength cap
  float pCrush;      // 16
  float muCrush;     // 17
  float pLock;       // 18
  float muLock;      // 19
  float D1, D2;      // 20-21 failure strain
  float K1, K2, K3;  // 22-24 locked hydrostat
  float kLoad;       // 27    loading bulk modulus above the crush strain
  float split;       // > 0: shear and compaction damage held apart (no input: 0)
  float G;           // 43    shear modulus
  float dt;
};
static_assert(sizeof(SphMatHJCConcreteParams) == 88, "the HJC constant block is 88 bytes");

// Parameter k of the material row is row[k - 1]. The concrete material's
// record holds its pressure curve's internal index in parameter 26 and the
// compaction slope (P_lock - P_crush)/(μ_lock - μ_crush) in parameter 27: the
// slope is the loading modulus above the crush strain (the element and CPU
// laws take it so); the material has no split-damage input, so split damage
// stays off.
inline SphMatHJCConcreteParams sph_mat_hjc_concrete_params(const double* row, float dt) {
  const auto v = [row](int k) { return float(row[k - 1]); };
  return SphMatHJCConcreteParams{v(7),  v(8),  v(9),  v(10), v(11), v(12), v(13), v(14),
                                 v(15), v(16), v(17), v(18), v(19), v(20), v(21), v(22),
                                 v(23), v(24), v(27), 0.0f,  v(43), dt};
}

// Plastic volumetric strain on the crush line: the μ_p whose unloading line
// K_u(F)·(μ − μ_p), F = μ_p/μ_lock, passes through the crush pressure
// p_c = K_el·μ + g.
KESTROM_HD inline double sph_hjc_crush_root(double mu, double g, double kEl, double K1,
                                            double muLock) {
  const double dk = (K1 - kEl) * muLock;
  if (dk == 0.0) return -g / kEl;  // the line does not stiffen: linear in μ_p
  const double b = (kEl * (mu + muLock) - mu * K1) / dk;
  const double disc = fmax(0.0, 0.25 * b * b - g / dk);
  return muLock * (-0.5 * b + sqrt(disc));
}

// Stress update of one particle: `de` the deviatoric strain increment of
// the step, `s` the deviatoric stress, `delta` the step's relative density
// change (positive in expansion).
KESTROM_HD inline void sph_mat_hjc_concrete_point(const SphMatHJCConcreteParams& P, SphRow6 de,
                                                  SphRow6 s, float& pressure, float delta,
                                                  SphHistoryRow h) {
  const float G3 = 3.0f * P.G;
  const float e9Old = h(10);
  const float e9 = e9Old + delta;
  const float pOld = pressure;
  const float dStart = h(3);
  const bool split = P.split > 0.0f;

  // Hydrostat.
  // μ = 1 − exp(e9), without the cancellation of small strains.
  const float mu = -expm1f(e9);
  const float kEl = P.pCrush / P.muCrush;
  float muP = h(8);
  const float F = fmaxf(0.0f, muP / P.muLock);
  float kU = kEl * (1.0f - F) + P.K1 * F;
  const float pT = -(1.0f - dStart) * P.T;
  // Above the crush strain a stiffer loading modulus takes the place of the
  // unloading one: the trial runs along the line of slope K_load through
  // last step's state (μ − μ_old = −exp(e9_old)·(exp(Δ) − 1) without
  // cancellation). Only compaction and the tension cut move the stored μ_p,
  // so that steps along that line leave the crush envelope in place.
  float muLine = muP, pTrial;
  if (mu > P.muCrush && P.kLoad > kU) {
    kU = P.kLoad;
    pTrial = pOld + P.kLoad * (-expf(e9Old) * expm1f(delta));
    muLine = mu - pTrial / P.kLoad;
  } else {
    pTrial = kU * (mu - muP);
  }
  float p, dMu = 0.0f;
  if (F < 1.0f) {
    const float pC = P.pCrush * (1.0f - F) + P.pLock * F;
    if (pTrial > pC) {
      dMu = (pTrial - pC) / kU;
      const float g = pC - kEl * mu;
      if (g < 0.0f)
        muP = float(sph_hjc_crush_root(mu, g, kEl, P.K1, P.muLock));
      else
        muP = muLine + dMu;
      p = pC;
    } else if (pTrial < pT) {
      dMu = (pT - pTrial) / kEl;
      muP = muLine - dMu;
      p = pT;
    } else {
      p = pTrial;
    }
  } else {
    const float m = mu - P.muLock;
    p = P.K1 * m + P.K2 * m * m + P.K3 * m * m * m;
    if (p < pT) {
      dMu = (pT - p) / kEl;
      muP -= dMu;
      p = pT;
    }
  }
  // Δμ is the size of the plastic volume change: compaction under p > 0,
  // the tension cut's dilatation under p < 0; either dissipates Δμ·|p|.
  float work = h(15) + dMu * fabsf(p);

  // Strength.
  float st[6];
  {
    float sOld[6], d[6];
    for (int k = 0; k < 6; ++k) {
      sOld[k] = s[k];
      d[k] = de[k];
    }
    sph_trial_deviator(sOld, d, P.G, st);
    const float R = sph_rate_factor(P.C, sph_equivalent_rate(d, P.dt), P.rate0);
    float seq = sph_equivalent_stress(st);
    const float ps = p / P.fc;
    float a, b;
    if (ps > 0.0f) {
      a = R * P.A;
      b = R * P.B * powf(ps, P.N);
    } else {
      a = (P.T > 0.0f ? p / P.T + 1.0f : 1.0f) * R * P.A;
      b = 0.0f;
    }
    const float ef = fmaxf(P.efMin, P.D1 * powf(fmaxf(1e-20f, ps + P.T / P.fc), P.D2));

    float D = dStart, dShear = h(6), dComp = h(7);
    if (dMu > 0.0f) {
      if (split)
        dComp = fminf(1.0f, dComp + dMu / ef);
      else
        D = fminf(1.0f, D + dMu / ef);
    }

    float ep = h(1), dEp = 0.0f;
    // A negative cap acts as 0: scaling by a negative ratio would turn the
    // deviator over.
    const float cap = fmaxf(0.0f, P.sMax * P.fc);
    if (seq > cap) {
      const float ratio = cap / seq;
      dEp = (1.0f - ratio) * seq / G3;
      for (int k = 0; k < 6; ++k) st[k] *= ratio;
      seq *= ratio;
      if (split)
        dShear = fminf(1.0f, dShear + dEp / ef);
      else
        D = fminf(1.0f, D + dEp / ef);
    }
    h(2) = seq;

    // The yield test reads the compaction damage in split mode, else D (with
    // what the cap added to it).
    const float dYield = split ? dComp : D;
    const float sy = P.fc * (b + (1.0f - dYield) * a);
    if (seq > sy) {
      const float den = G3 * ef - R * P.fc * P.A;
      const float dD = den > 0.0f ? (seq - sy) / den : 1.0f;
      if (split)
        dShear = fminf(1.0f, dShear + dD);
      else
        D = fminf(1.0f, D + dD);
      const float dRatio = split ? dStart : D;
      // In split mode the damage of the yield test can have grown past the
      // one of the return: the return never scales the stress up.
      const float ratio = fminf(1.0f, P.fc * ((1.0f - dRatio) * a + b) / seq);
      const float dYieldEp = (1.0f - ratio) * seq / G3;
      dEp += dYieldEp;
      for (int k = 0; k < 6; ++k) st[k] *= ratio;
      work += ratio * seq * dEp;
    }
    ep += dEp;

    const float dFinal = fmaxf(D, fmaxf(dShear, dComp));
    if (dFinal >= 1.0f) p = fmaxf(0.0f, p);
    h(1) = ep;
    h(3) = dFinal;
    h(6) = dShear;
    h(7) = dComp;
  }
  for (int k = 0; k < 6; ++k) s[k] = st[k];
  pressure = p;
  h(8) = muP;
  h(10) = e9;
  h(15) = work;
}

}  // namespace particles
