// FORMING_R (type 33): sheet-forming plasticity with a hardening curve,
// mixed isotropic-kinematic hardening (the kinematic share may follow a
// curve), plastic anisotropy from the Lankford R-values at 0, 45 and 90
// degrees to the rolling axis (constants or curves of the plastic strain)
// with a non-associated flow direction built from them, and a damage-driven
// reduction of the yield stress.
//
// Host-and-device bodies over a curve hook and a damage hook; no globals.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_point.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_metal.h"

// History of a point, counted from 0.
namespace forming_r_hist {
inline constexpr int kPlasticStrain = 0;
inline constexpr int kYield = 1;  // isotropic yield stress
inline constexpr int kDamage = 2;
inline constexpr int kDamage2 = 3;
inline constexpr int kDirections = 4;   // 9 values, material axes column by column
inline constexpr int kBackStress = 13;  // 6 values
inline constexpr int kLastYield = 19;
inline constexpr int kThickness = 20;
inline constexpr int kSizeMatrix = 21;  // 9 values
inline constexpr int kCount = 30;
}  // namespace forming_r_hist

// Card slots of the record.
namespace forming_r_slot {
inline constexpr int kCurve = 6;
inline constexpr int kKinematic = 7;
inline constexpr int kR00 = 8;
inline constexpr int kR45 = 9;
inline constexpr int kR90 = 10;
inline constexpr int kDamageThreshold = 11;   // s0
inline constexpr int kDamageResidual = 12;    // s1
inline constexpr int kYieldCorrection = 14;   // a0
inline constexpr int kDamageCorrection = 15;  // a1
inline constexpr int kInitialBack = 16;       // 3 values
inline constexpr int kKinematicCurve = 23;    // record numbers, 0 for none
inline constexpr int kR00Curve = 24;
inline constexpr int kR45Curve = 25;
inline constexpr int kR90Curve = 26;
}  // namespace forming_r_slot

inline constexpr int32_t kFormingRIterations = 10;
inline constexpr double kFormingRTolerance = 1e-6;
inline constexpr double kFormingRSlopeStep = 0.001;

// Record defaults, once per material: R-values of 0 are 1; without a damage
// threshold and residual factor the yield stress is never reduced.
KESTROM_HD inline void init_mat_forming_r_cmat_(double* cmat) {
  using namespace forming_r_slot;
  for (int k = kR00; k <= kR90; ++k)
    if (cmat[k] == 0.0) cmat[k] = 1.0;
  if (cmat[kDamageThreshold] == 0.0 && cmat[kDamageResidual] == 0.0) {
    cmat[kDamageThreshold] = 1e20;
    cmat[kDamageResidual] = 1.0;
  }
}

// Target R-value of the loading state (a, b, d: the in-plane normal
// components and the in-plane shear of the flow direction; c unused):
// R00 (a > b) or R90 weighted by 1 - k and R45 by
// k = pi/4 |atan(d/(a - b))/2|, which runs continuously from 0 (no shear) to
// (pi/4)^2 at a = b.
KESTROM_HD inline double target_r_(double a, double b, double /*c*/, double d, double r00,
                                   double r45, double r90) {
  double k;
  if (a == b)
    k = 0.6168502750680849;
  else
    k = 0.7853981633974483 * fabs(0.5 * atan(d / (a - b)));
  return (1.0 - k) * (a > b ? r00 : r90) + k * r45;
}

namespace forming_r_detail {

KESTROM_HD inline double mises(const double* s) {
  return eff_mises_(s);
}

// Card value, or its curve at x when one is named.
template <class Curve>
KESTROM_HD inline double at(const double* cmat, int slot, int curve_slot, double x,
                            const Curve& curve) {
  const int32_t lc = metal_detail::rounded(cmat[curve_slot]);
  return lc > 0 ? curve.value(lc, x, nullptr) : cmat[slot];
}

// Material axes of the point (identity when the first row is unset).
KESTROM_HD inline void directions(double* hist) {
  double* d = hist + forming_r_hist::kDirections;
  if (fabs(d[0]) + fabs(d[3]) + fabs(d[6]) == 0.0) {
    for (int i = 0; i < 9; ++i) d[i] = 0.0;
    d[0] = d[4] = d[8] = 1.0;
  }
}

}  // namespace forming_r_detail

// Flow direction n of the deviator s in the material frame for R-values r00,
// r45, r90 (von Mises, n = s, when all three are 1).
KESTROM_HD inline void forming_r_direction_(const double* s, double r00, double r45, double r90,
                                            double* n) {
  const double q = s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
  double e1 = 0.0, e2 = 0.0;
  if (q != 0.0) {
    e1 = s[0] * s[0] / q - 1.0 / 6.0;
    e2 = s[1] * s[1] / q - 1.0 / 6.0;
  }
  const double k00 = (r00 - 1.0) / (r00 + 1.0);
  const double k90 = (r90 - 1.0) / (r90 + 1.0);
  const double u = s[1] * k90 * (e2 > 0.0 ? e2 : 0.0);
  const double v = s[0] * k00 * (e1 > 0.0 ? e1 : 0.0);
  const double h = 3.0 / (2.0 * r45 + 1.0);
  n[0] = (s[0] - u) * h;
  n[1] = (s[1] - v) * h;
  n[2] = (s[2] + u + v) * h;
  for (int i = 3; i < 6; ++i) n[i] = s[i];
}

// Stress update of one point. fail: the element's fail flag, set when the
// point fails with failure mode 1.
template <class Curve, class Damage>
KESTROM_HD inline void mat_forming_r_point(const double* strain, const double* deps, double* stress,
                                           int32_t& fail, double* hist, const double* cmat,
                                           const Curve& curve, Damage&& damage) {
  using namespace mat_slot;
  namespace h = forming_r_hist;
  namespace c = forming_r_slot;
  using forming_r_detail::at;
  using forming_r_detail::mises;
  const double g_mod = cmat[kShearModulus];
  const double k_mod = cmat[kBulkModulus];
  const int32_t lc = metal_detail::rounded(cmat[c::kCurve]);
  double eps_p = hist[h::kPlasticStrain];
  const double damage_value = hist[h::kDamage];

  // 1. Kinematic share and R-values at the plastic strain.
  double xi = at(cmat, c::kKinematic, c::kKinematicCurve, eps_p, curve);
  xi = xi < 0.0 ? 0.0 : (xi > 1.0 ? 1.0 : xi);
  const double r00 = at(cmat, c::kR00, c::kR00Curve, eps_p, curve);
  const double r45 = at(cmat, c::kR45, c::kR45Curve, eps_p, curve);
  const double r90 = at(cmat, c::kR90, c::kR90Curve, eps_p, curve);

  // 2. Pressure from the total strain.
  const double p = -k_mod * (strain[kXX] + strain[kYY] + strain[kZZ]);

  // 3. Trial deviator relative to the back stress.
  double s[6];
  metal_trial_deviator_(stress, deps, g_mod, s);
  const double* back = hist + h::kBackStress;
  for (int i = 0; i < 6; ++i) s[i] -= back[i];
  double sigma_e = mises(s);

  // 4. Yield reduction by damage.
  const double s0 = cmat[c::kDamageThreshold];
  double f_d = 1.0;
  if (damage_value >= s0) {
    const double ratio = (damage_value - s0) / (1.0 - s0);
    f_d = (cmat[c::kDamageResidual] - 1.0) * (ratio < 1.0 ? ratio : 1.0) + 1.0;
  }

  // 5. Return along the R-value flow direction.
  double sigma_y = hist[h::kYield];
  const double sigma_y0 = sigma_y;
  double deps_p = 0.0, f_r = 1.0;
  if (f_d * sigma_y < sigma_e) {
    double slope;
    double sy_start = sigma_y;
    const CurveState state{p,       eps_p, 0.0, 0.0, 0.0, damage_value < 1.0 ? damage_value : 1.0,
                           nullptr, 0};
    if (cmat[c::kKinematicCurve] == 0.0 && xi == 0.0) {
      sy_start = curve.value(lc, eps_p, &state);
      slope = (curve.value(lc, eps_p + kFormingRSlopeStep, &state) - sy_start) / kFormingRSlopeStep;
    } else {
      double radial[6];
      for (int i = 0; i < 6; ++i) radial[i] = s[i] * sigma_y / sigma_e + back[i];
      slope = 0.0;
      double abscissa = eps_p;
      curve.inverse(lc, mises(radial), slope, abscissa, kFormingRSlopeStep, &state);
    }
    double q[9];
    for (int i = 0; i < 9; ++i) q[i] = hist[h::kDirections + i];
    double sm[6];
    transform_tensor2_(s, q, sm, 1);
    const double three_g = 3.0 * g_mod;
    double f = f_d;
    sigma_y = sy_start;
    for (int32_t it = 0; it < kFormingRIterations; ++it) {
      double n[6];
      forming_r_direction_(sm, r00, r45, r90, n);
      if (it == 0) {
        const double a0 = cmat[c::kYieldCorrection];
        if (a0 > 0.0) {
          const double r_t = target_r_(n[0], n[1], 0.0, n[3], r00, r45, r90);
          f_r =
              fabs(n[2] / sqrt(n[0] * n[0] + n[1] * n[1] + 2.0 * n[3] * n[3]) + 1.0 / (r_t + 1.0)) *
                  a0 +
              1.0;
        }
        f = f_r * f_d;
        if (f * sigma_y >= sigma_e) break;
      }
      const double n_eq = mises(n);
      const double sn = sm[0] * n[0] + sm[1] * n[1] + sm[2] * n[2] +
                        2.0 * (sm[3] * n[3] + sm[4] * n[4] + sm[5] * n[5]);
      const double dl = (sigma_e - f * sigma_y) / (n_eq * f * slope / three_g + 1.5 * sn / sigma_e);
      for (int i = 0; i < 6; ++i) sm[i] -= dl * n[i];
      deps_p += n_eq * dl / three_g;
      sigma_y = sy_start + slope * deps_p;
      sigma_e = mises(sm);
      if (fabs(sigma_e / (f * sigma_y) - 1.0) <= kFormingRTolerance) break;
    }
    sigma_y = sy_start + slope * (1.0 - xi) * deps_p;
    eps_p += deps_p;
    transform_tensor2_(sm, q, s, 0);
    sigma_e = mises(s);
  }

  // 6, 7. Kinematic hardening; the stress takes the back stress of the start.
  double s_total[6];
  for (int i = 0; i < 6; ++i) s_total[i] = s[i] + back[i];
  // (Only a point that flowed: a point kept elastic by a raised yield stress
  // does not move its surface.)
  if (xi != 0.0 && deps_p > 0.0 && sigma_e > sigma_y0) {
    const double grow = xi * (sigma_e - sigma_y0) / sigma_e;
    for (int i = 0; i < 6; ++i) hist[h::kBackStress + i] += grow * s[i];
  }

  // 8. Damage; with a1 the increment of a corrected point is scaled by a1 F_R.
  const int32_t mode = metal_detail::rounded(cmat[kFailureMode]);
  if (cmat[kDamageModel] != 0.0 && (hist[h::kDamage] < 1.0 || mode > 1)) {
    DamageInput in{s_total,
                   sigma_e,
                   p,
                   strain,
                   eps_p,
                   deps_p,
                   0.0,
                   0.0,
                   strain[kXX] + strain[kYY] + strain[kZZ],
                   hist + h::kDirections};
    const double before = hist[h::kDamage];
    damage(cmat, hist[h::kDamage], hist[h::kDamage2], in);
    const double a1 = cmat[c::kDamageCorrection];
    if (f_r > 1.0 && a1 > 0.0) {
      const double d = before + (hist[h::kDamage] - before) * a1 * f_r;
      hist[h::kDamage] = d < 1.0 ? d : 1.0;
    }
  }

  // 9, 10. A failed point keeps its pressure only.
  if (hist[h::kDamage] >= 1.0 && (mode == 0 || mode == 1)) {
    for (int i = 0; i < 6; ++i) s_total[i] = 0.0;
    if (mode == 1) fail = 1;
  }
  metal_store_stress_(s_total, p, stress);
  hist[h::kPlasticStrain] = eps_p;
  hist[h::kYield] = sigma_y;
  hist[h::kLastYield] = sigma_y;
}

// Start-up of one point: the material axes and, at the first start-up, the
// initial yield stress and the card's back stress rotated from the material
// axes.
template <class Curve>
KESTROM_HD inline void init_mat_forming_r_point(const double* cmat, double* hist,
                                                const Curve& curve) {
  namespace h = forming_r_hist;
  namespace c = forming_r_slot;
  forming_r_detail::directions(hist);
  if (hist[h::kYield] != 0.0) return;
  const double sigma0 = curve.value(metal_detail::rounded(cmat[c::kCurve]), 0.0, nullptr);
  const double b[6] = {
      cmat[c::kInitialBack], cmat[c::kInitialBack + 1], cmat[c::kInitialBack + 2], 0.0, 0.0, 0.0};
  transform_tensor2_(b, hist + h::kDirections, hist + h::kBackStress, 0);
  hist[h::kYield] = hist[h::kLastYield] = sigma0;
}
