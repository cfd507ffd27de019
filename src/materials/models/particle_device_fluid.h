// Fluid model of the SPH particles on the device: the constant-block
// record, its fill from the material row, and the stress update of one
// particle (equation of state in linear, power-law or shock form, artificial
// viscosity, optional viscous deviator).
//
// History values: 2 the volumetric measure at which the fluid cavitated
// (0 before), 5 the viscous pressure of the last step (negated), 10 the
// volumetric measure e9 (sum of the steps' relative density changes), 11
// energy density, 12 the pressure-smoothing sum of the force kernel (taken
// here and cleared), 13 the accumulated extra pressure, 15 viscous work.
#pragma once

#include <math.h>

#include "device/qualifiers.h"
#include "materials/models/particle_device_common.h"

namespace particles {

struct SphMatFluidParams {
  float rho0;       // 1  reference density
  float bulk;       // 2  K
  float viscosity;  // 3  dynamic viscosity
  float pmin;       // 4  minimum pressure
  float smoothing;  // 9  factor of the pressure-smoothing sum
  float n;          // 45 exponent of the power law, slope of the shock form
  float gamma;      // 46 Grüneisen coefficient of the shock form
  float dt;
};
static_assert(sizeof(SphMatFluidParams) == 32, "the fluid constant block is 32 bytes");

// Parameter k of the material row is row[k - 1].
inline SphMatFluidParams sph_mat_fluid_params(const double* row, float dt) {
  return SphMatFluidParams{float(row[0]), float(row[1]),  float(row[2]),  float(row[3]),
                           float(row[8]), float(row[44]), float(row[45]), dt};
}

// Stress update of one fluid particle: `delta` is the step's relative
// density change Δ (positive in expansion: ρ/ρ0 = exp(−e9)), `size` the
// particle size, `de` the deviatoric strain increment (read with Viscous
// only), `s` the deviatoric stress (written with Viscous only).
template <int Viscous>
KESTROM_HD inline void sph_mat_fluid_point(const SphMatFluidParams& P, float delta, float size,
                                           SphRow6 de, SphRow6 s, float& pressure,
                                           SphHistoryRow h) {
  const float K = P.bulk;
  const float e9 = h(10) + delta;
  const float r = expf(-e9);
  const float viscousOld = h(5);
  const float extraOld = h(13);
  const float x = extraOld + P.smoothing * h(12);
  // The stored pressure holds last step's viscous part and extra pressure;
  // the incremental forms start from the equation-of-state pressure alone,
  // so that neither is carried into the new pressure twice.
  const float pPrev = pressure - viscousOld;
  const float pEos = pPrev - extraOld;

  float p = 0.0f, energy = 0.0f;
  float cavitated = h(2);
  if (P.n == 0.0f) {
    p = pEos - K * delta;
    if (p < P.pmin || (cavitated > 0.0f && e9 > cavitated)) {
      p = P.pmin;
      if (cavitated == 0.0f) cavitated = e9;
    }
    p = fmaxf(p, P.pmin);
    energy = K > 0.0f ? 0.5f * p * p / K : 0.0f;
  } else if (P.gamma == 0.0f) {
    // Power law; above r_max the pressure keeps rising with slope 10·K.
    const float rmax = powf(10.0f, 1.0f / P.n);
    p = fmaxf((K / P.n) * (powf(fminf(r, rmax), P.n) - 1.0f), P.pmin);
    if (r > rmax) p += (r - rmax) * 10.0f * K;
    energy = h(11) - 0.5f * delta * (p + pPrev);
  } else {
    const double mu = expm1(-double(e9));  // r − 1
    if (mu <= 0.0) {
      p = fmaxf(float(double(K) * mu), P.pmin);
      energy = 0.0f;
    } else {
      // The stiffness and the ratio of the increment are taken at the
      // middle of the step: taken at its end, they overshoot on loading and
      // lag on unloading, so that every compression and release cycle ends
      // at a higher pressure and gives back more work than it took.
      const double muMid = fmax(0.0, expm1(-(double(h(10)) + 0.5 * double(delta))));
      const double sl = P.n, g = P.gamma, d = delta, p0 = pEos;
      const double a = fmax(0.01, 1.0 - sl * muMid);
      const double b = fmax(0.01, 1.0 - 0.5 * g * muMid);
      const double k = fmin(9.0, b * (2.0 * sl * muMid / a + b) / (a * a));
      const double p1 = p0 - 0.5 * g * d * p0 - (1.0 + muMid) * d * k * double(K);
      p = float(p1 - 0.5 * g * d * p1);
      energy = float(double(h(11)) - 0.5 * d * p0 - 0.5 * d * p1);
    }
  }

  const float q = P.dt > 0.0f ? (delta / P.dt) * 0.12f * sqrtf(K * P.rho0) * size : 0.0f;
  pressure = x + p - q;
  if constexpr (Viscous == 1) {
    const float f = P.dt > 0.0f ? 2.0f * P.viscosity / P.dt : 0.0f;
    for (int k = 0; k < 6; ++k) s[k] = f * de[k];
  }
  h(2) = cavitated;
  h(5) = -q;
  h(10) = e9;
  h(11) = fmaxf(0.0f, energy);
  h(12) = 0.0f;
  h(13) = x;
  h(15) = h(15) + 0.5f * delta * (q - viscousOld);
}

}  // namespace particles
