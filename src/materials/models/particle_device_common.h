// Steps shared by the solid SPH particle models on the device: the elastic
// trial deviator, the equivalent stress, the equivalent strain rate of the
// step and the logarithmic rate factor. Deviators and strain increments are
// six floats (xx, yy, zz, xy, yz, zx); the strain increment holds tensor
// (not engineering) shear components. The row views address one particle's
// six components or 17 history values inside the strided SPH arrays, or a
// particle's own values with stride 1.
#pragma once

#include <math.h>

#include <cstdint>

#include "device/qualifiers.h"

namespace particles {

// s = s_old + 2G·Δε on all six components, then made deviatoric by removing
// a third of the trace from the normal components.
KESTROM_HD inline void sph_trial_deviator(const float sOld[6], const float de[6], float G,
                                          float s[6]) {
  const float g2 = 2.0f * G;
  for (int k = 0; k < 6; ++k) s[k] = sOld[k] + g2 * de[k];
  const float mean = (s[0] + s[1] + s[2]) / 3.0f;
  s[0] -= mean;
  s[1] -= mean;
  s[2] -= mean;
}

// sqrt(1.5·(s_xx² + s_yy² + s_zz²) + 3·(s_xy² + s_yz² + s_zx²)).
KESTROM_HD inline float sph_equivalent_stress(const float s[6]) {
  const float normal = s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
  const float shear = s[3] * s[3] + s[4] * s[4] + s[5] * s[5];
  return sqrtf(1.5f * normal + 3.0f * shear);
}

// sqrt(⅔·Σ Δε_ij²)/dt, the shear components counted twice; 0 for dt ≤ 0.
KESTROM_HD inline float sph_equivalent_rate(const float de[6], float dt) {
  if (!(dt > 0.0f)) return 0.0f;
  const float sum = de[0] * de[0] + de[1] * de[1] + de[2] * de[2] +
                    2.0f * (de[3] * de[3] + de[4] * de[4] + de[5] * de[5]);
  return sqrtf(sum * (2.0f / 3.0f)) / dt;
}

// 1 + C·ln(max(1, ε̇/ε̇0)). A reference rate that is not positive leaves the
// strength rate-independent (factor 1) instead of dividing by zero.
KESTROM_HD inline float sph_rate_factor(float C, float rate, float rate0) {
  if (!(rate0 > 0.0f)) return 1.0f;
  const float ratio = rate / rate0;
  return ratio > 1.0f ? 1.0f + C * logf(ratio) : 1.0f;
}

}  // namespace particles

namespace particles {

// Six components of one particle in a row-major SPH array (component k at
// base[k * stride]); a particle's own six floats have stride 1.
struct SphRow6 {
  float* base;
  uint64_t stride;
  KESTROM_HD float& operator[](int k) const { return base[static_cast<uint64_t>(k) * stride]; }
};

// The 17 history values of one particle, numbered 1 to 17 (value k at
// base[(k - 1) * stride]).
struct SphHistoryRow {
  float* base;
  uint64_t stride;
  KESTROM_HD float& operator()(int k) const { return base[static_cast<uint64_t>(k - 1) * stride]; }
};

}  // namespace particles
