// JH ceramic model of the SPH particles on the device: the constant-block
// record, its fill from the material row, and the stress update of one
// particle (polynomial hydrostat with bulking pressure, intact and
// fractured strength blended by the damage).
//
// History values: 1 plastic strain, 2 equivalent trial stress, 3 damage D,
// 4 bulking pressure ΔP, 10 the volumetric measure e9. The pressure array
// holds p (positive in compression), the stress array the deviator.
#pragma once

#include <math.h>

#include "device/qualifiers.h"
#include "materials/models/particle_device_common.h"

namespace particles {

struct SphMatJHCeramicParams {
  float A, B, C, M, N;  // 7-11  strength
  float rate0;          // 12    reference strain rate
  float T;              // 13    tensile strength
  float unused14, unused15;
  float pHel;        // 16    pressure at the Hugoniot elastic limit
  float beta;        // 17    share of the released energy that bulks
  float D1, D2;      // 18-19 failure strain
  float K1, K2, K3;  // 20-22 hydrostat
  float unused24;
  float sHel;  // 25    strength at the Hugoniot elastic limit
  float G;     // 43    shear modulus
  float dt;
};
static_assert(sizeof(SphMatJHCeramicParams) == 80, "the JH constant block is 80 bytes");

// Parameter k of the material row is row[k - 1].
inline SphMatJHCeramicParams sph_mat_jh_ceramic_params(const double* row, float dt) {
  const auto v = [row](int k) { return float(row[k - 1]); };
  return SphMatJHCeramicParams{v(7),  v(8),  v(9),  v(10), v(11), v(12), v(13), v(14), v(15), v(16),
                               v(17), v(18), v(19), v(20), v(21), v(22), v(24), v(25), v(43), dt};
}

// Stress update of one particle: `de` the deviatoric strain increment of
// the step, `s` the deviatoric stress, `delta` the step's relative density
// change (positive in expansion).
KESTROM_HD inline void sph_mat_jh_ceramic_point(const SphMatJHCeramicParams& P, SphRow6 de,
                                                SphRow6 s, float& pressure, float delta,
                                                SphHistoryRow h) {
  const float G3 = 3.0f * P.G;
  const float e9 = h(10) + delta;
  const float mu = expm1f(-e9);  // exp(−e9) − 1
  float pEos = P.K1 * mu;
  if (mu > 0.0f) pEos += P.K2 * mu * mu + P.K3 * mu * mu * mu;
  const float bulk = h(4);
  float p = bulk + pEos;

  float sOld[6], d[6], st[6];
  for (int k = 0; k < 6; ++k) {
    sOld[k] = s[k];
    d[k] = de[k];
  }
  sph_trial_deviator(sOld, d, P.G, st);
  const float R = sph_rate_factor(P.C, sph_equivalent_rate(d, P.dt), P.rate0);
  const float seq = sph_equivalent_stress(st);

  const float ps = p / P.pHel, ts = P.T / P.pHel;
  const float si = P.sHel * R * P.A * powf(fmaxf(0.0f, ps + ts), P.N);
  const float sf = P.sHel * R * P.B * powf(fmaxf(0.0f, ps), P.M);
  const float D = h(3);
  const float sy = si + D * (sf - si);
  const float ef = P.D1 * powf(fmaxf(0.0f, ps + ts), P.D2);

  float Dn = D, dEp = 0.0f;
  if (seq > sy) {
    float ratio;
    if (D < 1.0f) {
      const float num = (sf - si) * seq + sy * G3 * ef;
      const float den = (sf - si) * seq + G3 * ef * seq;
      ratio = (num > 0.0f && den > 0.0f) ? num / den : 0.0f;
    } else {
      ratio = sy / seq;
    }
    dEp = (seq / G3) * (1.0f - ratio);
    // A failure strain of 0 (at the tensile limit) fails the particle.
    Dn = ef > 0.0f ? fminf(1.0f, D + dEp / ef) : 1.0f;
    for (int k = 0; k < 6; ++k) st[k] *= ratio;
  }

  // Bulking: the elastic energy released by the drop of strength goes into
  // the bulking pressure, along the root that meets the old value as the
  // release goes to 0. That root exists while K1·μ + ΔP is not negative; in
  // net tension, and without a drop, the bulking pressure stays as it is.
  const float syNew = si + Dn * (sf - si);
  const float released = (sy * sy - syNew * syNew) / (6.0f * P.G);
  const float k1mu = P.K1 * mu;
  float bulkNew = bulk;
  if (released > 0.0f && k1mu + bulk >= 0.0f) {
    // In double: the root differs little from K1·μ.
    const double base = double(k1mu) + bulk;
    const double arg = base * base + 2.0 * double(P.beta) * P.K1 * released;
    bulkNew = float(sqrt(fmax(0.0, arg)) - k1mu);
  }
  p = pEos + bulkNew;
  if (Dn >= 1.0f) p = fmaxf(0.0f, p);

  for (int k = 0; k < 6; ++k) s[k] = st[k];
  pressure = p;
  h(1) = h(1) + dEp;
  h(2) = seq;
  h(3) = Dn;
  h(4) = bulkNew;
  h(10) = e9;
}

}  // namespace particles
