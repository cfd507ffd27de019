// Glass (type 47): linear elastic from the total strain, with a static
// fatigue damage driven by the largest principal stress and by the stress
// intensity at a surface flaw of given depth, normal and geometry factor,
// and an optional viscous deviatoric stress from the filtered strain rate.
// The damage does not soften the stress: the glass breaks by node splitting.
//
// Host-and-device; no globals, everything is an argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "numerics.h"

// History of a point, counted from 0.
namespace glass_hist {
inline constexpr int kDamage = 0;
inline constexpr int kViscous = 1;  // viscous stress, 6 components
inline constexpr int kFlawDepth = 7;
inline constexpr int kFlawNormal = 8;   // 3 components, global
inline constexpr int kFlawFactor = 11;  // aspect ratio, then the geometry factor Y
inline constexpr int kStressIntensity = 12;
inline constexpr int kCount = 15;
}  // namespace glass_hist

// Card slots of the record, counted from 0.
namespace glass_slot {
inline constexpr int kDensity = 0;
inline constexpr int kYoungsModulus = 1;
inline constexpr int kViscosity = 6;       // c
inline constexpr int kFilterTime = 7;      // tau
inline constexpr int kCriticalStress = 8;  // sigma_c
inline constexpr int kToughness = 9;       // K_c
inline constexpr int kFailureTime = 10;    // t_c
inline constexpr int kExponent = 11;       // n
inline constexpr int kShearModulus = 42;
inline constexpr int kBulkModulus = 43;
}  // namespace glass_slot

// Geometry factor of a surface flaw of aspect ratio r: the largest value
// over the angles 0, 1, ..., 90 degrees (radians in single precision).
KESTROM_HD inline double glass_flaw_factor(double r) {
  const double m1 = 1.13 - 0.09 * r;
  const double q = 1.0 + 1.464 * pow(r, 1.65);
  double y = 0.0;
  for (int degree = 0; degree <= 90; ++degree) {
    const double phi =
        static_cast<double>(static_cast<float>(degree) * static_cast<float>(M_PI / 180.0));
    const double s = sin(phi), c = cos(phi);
    const double value =
        (1.0 + 0.1 * (1.0 - s) * (1.0 - s)) * m1 * pow(r * r * c * c + s * s, 0.25) / sqrt(q);
    if (value > y) y = value;
  }
  return y;
}

// Point start-up: the start-up stiffness G, K and the damping term
// c / sqrt(2 E rho); the flaw's aspect ratio becomes its geometry factor.
KESTROM_HD inline void init_mat_glass_point(const double* cmat, double* hist, double& shear,
                                            double& bulk, double& damping) {
  using namespace glass_slot;
  shear = cmat[kShearModulus];
  bulk = cmat[kBulkModulus];
  damping = cmat[kViscosity] / sqrt(2.0 * cmat[kYoungsModulus] * cmat[kDensity]);
  hist[glass_hist::kFlawFactor] =
      hist[glass_hist::kFlawDepth] != 0.0 ? glass_flaw_factor(hist[glass_hist::kFlawFactor]) : 0.0;
}

namespace glass_detail {
// One step of the static fatigue: D grows by dt/tc (x/xc)^n, or jumps to the
// next whole number when tc = 0.
KESTROM_HD inline double fatigue(double d, double x, double xc, double tc, double n, double dt) {
  if (tc != 0.0) return d + dt / tc * pow(x / xc, n);
  return trunc(d + 1.0);
}
}  // namespace glass_detail

// Relaxation factor of the viscous filter over a step dt: exp(-dt / tau), 0
// without a filter time.
KESTROM_HD inline double glass_decay(double dt, double tau) {
  return tau != 0.0 ? exp(-dt / tau) : 0.0;
}

// Stress update of one point: the stress is overwritten; bfac receives the
// relaxation factor of the viscous filter when the viscosity is positive.
// decay: that factor when the caller has it already (negative: computed
// here from dt).
KESTROM_HD inline void mat_glass_point(const double* strain, const double* deps, double* stress,
                                       double* hist, const double* cmat, double& bfac, double dt,
                                       double decay = -1.0) {
  using namespace glass_slot;
  using namespace glass_hist;
  const double g = cmat[kShearModulus], k = cmat[kBulkModulus];
  const double tc = cmat[kFailureTime], n = cmat[kExponent];
  // 1. Elastic stress from the total strain.
  const double v = strain[0] + strain[1] + strain[2];
  for (int i = 0; i < 3; ++i) stress[i] = 2.0 * g * (strain[i] - v / 3.0) + k * v;
  for (int i = 3; i < 6; ++i) stress[i] = g * strain[i];
  // 2. Damage from the largest principal stress.
  double d = hist[kDamage];
  double principal[3];
  eigval_3x3_symm_(stress, principal);
  const double sigma_c = cmat[kCriticalStress];
  if (principal[0] > sigma_c) d = glass_detail::fatigue(d, principal[0], sigma_c, tc, n, dt);
  // 3. Damage from the stress intensity at the flaw.
  double ki = 0.0;
  const double a = hist[kFlawDepth];
  if (a > 0.0) {
    const double* nf = hist + kFlawNormal;
    const double t[3] = {stress[0] * nf[0] + stress[3] * nf[1] + stress[5] * nf[2],
                         stress[3] * nf[0] + stress[1] * nf[1] + stress[4] * nf[2],
                         stress[5] * nf[0] + stress[4] * nf[1] + stress[2] * nf[2]};
    const double sigma_n = dot_(t, nf);
    ki = sigma_n * hist[kFlawFactor] * sqrt(M_PI * a);
    if (!(ki > 0.0)) ki = 0.0;
    const double kc = cmat[kToughness];
    if (ki > kc) d = glass_detail::fatigue(d, ki, kc, tc, n, dt);
  }
  // 4. Viscous deviatoric stress from the filtered strain rate.
  const double c = cmat[kViscosity];
  if (c > 0.0) {
    const double b = decay >= 0.0 ? decay : glass_decay(dt, cmat[kFilterTime]);
    bfac = b;
    const double inv = dt > 0.0 ? 1.0 / dt : 0.0;
    const double mean = (deps[0] + deps[1] + deps[2]) * inv / 3.0;
    double* h = hist + kViscous;
    for (int i = 0; i < 3; ++i) h[i] = b * h[i] + 2.0 * c * (1.0 - b) * (deps[i] * inv - mean);
    for (int i = 3; i < 6; ++i) h[i] = b * h[i] + 2.0 * c * (1.0 - b) * 0.5 * deps[i] * inv;
    for (int i = 0; i < 6; ++i) stress[i] += h[i];
  }
  // 5. State.
  hist[kDamage] = d;
  hist[kStressIntensity] = ki;
}
