// MAT_CERAMIC (type 31): ceramics and other brittle materials under impact.
// A polynomial pressure law plus a bulking pressure, a linear
// pressure-dependent strength that degrades from an intact to a failed line
// as plastic strain accumulates, a bulking (dilatant) flow up to a strain
// limit, and tensile spall through the brittle-fracture damage model of the
// damage driver (model 8), whose spall strength falls with the plastic
// damage.
//
// The point body is a host-and-device template over the damage hook; no
// globals, the material record is read only.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_point.h"
#include "materials/material_record.h"
#include "numerics.h"

// History of a point, counted from 0 (slot n of the layout tables is n - 1).
namespace ceramic_hist {
inline constexpr int kPlasticStrain = 0;
inline constexpr int kBulkingStrain = 1;  // beta_v
inline constexpr int kInitialDamage = 2;  // read by the brittle-fracture model, never written
inline constexpr int kDamage = 3;         // plastic damage eps_p / eps_fail
inline constexpr int kSpall = 4;          // spall damage of the brittle-fracture model
inline constexpr int kDamageLevel = 5;    // max(spall, plastic damage)
inline constexpr int kCount = 6;
}  // namespace ceramic_hist

// Card slots of the record.
namespace ceramic_slot {
inline constexpr int kA0 = 6;
inline constexpr int kB0 = 7;
inline constexpr int kAf = 8;
inline constexpr int kBf = 9;
inline constexpr int kFailureStrain = 10;  // eps_fail
inline constexpr int kSpallStrength = 11;  // sig_spall
inline constexpr int kK1 = 14;
inline constexpr int kK2 = 15;
inline constexpr int kK3 = 16;
inline constexpr int kBeta = 17;
inline constexpr int kIntactCap = 19;     // sig0_max
inline constexpr int kFailedCap = 20;     // sigf_max
inline constexpr int kBulkingLimit = 21;  // largest bulking strain
inline constexpr int kFailureType = 22;
}  // namespace ceramic_slot

// Record defaults, once per material before its points: beta = 1 and the
// bulking limit max(eps_fail, 0.1) when 0.
KESTROM_HD inline void init_mat_ceramic_cmat_(double* cmat) {
  using namespace ceramic_slot;
  if (cmat[kBeta] == 0.0) cmat[kBeta] = 1.0;
  if (cmat[kBulkingLimit] == 0.0)
    cmat[kBulkingLimit] = cmat[kFailureStrain] > 0.1 ? cmat[kFailureStrain] : 0.1;
}

// Stress update of one point. strain: total strain, deps: its increment
// (engineering shears); bulk: the element's bulk accumulator, raised to the
// point's tangent bulk modulus. damage(cmat, D, second, in) is the damage
// step; it receives a copy of the record's damage block whose spall
// strength (slot 81) is (1 - D) sig_spall.
template <class Damage>
KESTROM_HD inline void mat_ceramic_point(const double* strain, const double* deps, double* stress,
                                         double* hist, const double* cmat, double& bulk,
                                         Damage&& damage) {
  using namespace ceramic_slot;
  namespace h = ceramic_hist;
  const double g_mod = cmat[mat_slot::kShearModulus];
  const double k1 = cmat[kK1], k2 = cmat[kK2], k3 = cmat[kK3];
  const double a0 = cmat[kA0], b0 = cmat[kB0], af = cmat[kAf], bf = cmat[kBf];
  const double eps_fail = cmat[kFailureStrain];

  // 1. Deviatoric increments; the old mean stress is removed.
  const double dv = (deps[kXX] + deps[kYY] + deps[kZZ]) / 3.0;
  const double mean = (stress[kXX] + stress[kYY] + stress[kZZ]) / 3.0;
  double s[6];
  for (int i = 0; i < 3; ++i) s[i] = stress[i] - mean + 2.0 * g_mod * (deps[i] - dv);
  for (int i = 3; i < 6; ++i) s[i] = stress[i] + g_mod * deps[i];

  // 2.-3. Pressure of the compression plus the bulking pressure.
  const double mu = exp(-(strain[kXX] + strain[kYY] + strain[kZZ])) - 1.0;
  double p_e, k_tan;
  if (mu > 0.0) {
    p_e = mu * (k1 + mu * (k2 + mu * k3));
    k_tan = (k1 + mu * (2.0 * k2 + 3.0 * k3 * mu)) * exp(mu);
  } else {
    p_e = k1 * mu;
    k_tan = k1;
  }
  if (k_tan > bulk) bulk = k_tan;
  double beta_v = hist[h::kBulkingStrain];
  double d = hist[h::kDamage];
  double p = k1 * beta_v + p_e;
  if (d == 1.0 && p < 0.0) p = 0.0;

  // 4.-5. Trial equivalent stress and the strength between the lines.
  const double sigma_e = eff_mises_(s);
  const double slope = p < 0.0 ? 0.0 : b0 * (1.0 - d) + bf * d;
  const double line = a0 * (1.0 - d) + af * d + slope * p;
  const double cap = cmat[kIntactCap] * (1.0 - d) + cmat[kFailedCap] * d;
  const double strength = line < cap ? line : cap;

  // 6. Return to the strength with bulking.
  double eps_p = hist[h::kPlasticStrain];
  double deps_p = 0.0;
  if (sigma_e > strength) {
    const double failed_line = bf * p + af;
    const double failed = failed_line < cmat[kFailedCap] ? failed_line : cmat[kFailedCap];
    const double beta = cmat[kBeta];
    double b;
    if (slope * p > 0.0) {
      const double ratio = k1 * sigma_e / (3.0 * g_mod * p * slope);
      b = beta < ratio ? beta : ratio;
    } else {
      b = beta < 1.0 ? beta : 1.0;
    }
    if (beta_v >= cmat[kBulkingLimit]) b = 0.0;
    double w;
    if (p > 0.0 && d < 1.0) {
      const double c =
          slope * slope * b + (af - a0 + (bf - b0) * p) * b * slope / (k1 * eps_fail) + 1.0;
      w = (sigma_e - strength) / (c > 1e-20 ? c : 1e-20);
      if (sigma_e - failed < w) w = sigma_e - failed;
      // Where the failed line lies above the stress (lines that cross at
      // high pressure) the point does not drop at all: plastic strain never
      // decreases.
      if (w < 0.0) w = 0.0;
    } else {
      w = (sigma_e - strength) / (slope * slope * b + 1.0);
    }
    deps_p = w / (3.0 * g_mod);
    eps_p += deps_p;
    const double scale = 1.0 - w / sigma_e;
    for (int i = 0; i < 6; ++i) s[i] *= scale;
    const double dbeta = slope * b * w / k1;
    beta_v += dbeta;
    p += k1 * dbeta;
    d = eps_p / eps_fail < 1.0 ? eps_p / eps_fail : 1.0;
  }

  // 7. Spall through the brittle-fracture model while the point is not
  // fully damaged; the record stays untouched (the current spall strength
  // goes to a copy of the damage block).
  if (d != 1.0) {
    using namespace mat_slot;
    double block[kDamageParameterFirst + kDamageParameterCount];
    for (int k = kDamageFieldFirst; k < kDamageParameterFirst + kDamageParameterCount; ++k)
      block[k] = cmat[k];
    block[kDamageParameterFirst] = (1.0 - d) * cmat[kSpallStrength];
    double initial = hist[h::kInitialDamage];
    double second = hist[h::kSpall];
    DamageInput in{s, sigma_e, p, strain, eps_p, deps_p, 0.0, 0.0, 0.0};
    damage(block, initial, second, in);
    hist[h::kSpall] = second < 1.0 ? second : 1.0;
  }

  // 8. Stress and history.
  for (int i = 0; i < 3; ++i) stress[i] = s[i] - p;
  for (int i = 3; i < 6; ++i) stress[i] = s[i];
  hist[h::kPlasticStrain] = eps_p;
  hist[h::kBulkingStrain] = beta_v;
  hist[h::kDamage] = d;
  hist[h::kDamageLevel] = hist[h::kSpall] > d ? hist[h::kSpall] : d;
}
