// FORMING (type 6): plasticity on a hardening curve with mixed
// isotropic-kinematic hardening and a yield surface that distorts with the
// accumulated plastic strain tensor (and, past a damage threshold, with the
// damage). The yield function is evaluated in the principal frame of the
// accumulated plastic strain; initial plastic strains and back stresses may be
// given along the material axes.
//
// Host-and-device bodies over a curve hook and a damage hook; no globals.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_point.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_metal.h"

// History of a point, counted from 0.
namespace forming_hist {
inline constexpr int kPlasticStrain = 0;
inline constexpr int kPlasticTensor = 1;  // 6 values, tensor shears
inline constexpr int kBackStress = 7;     // 6 values
inline constexpr int kYield = 13;
inline constexpr int kDamage = 14;
inline constexpr int kDamage2 = 15;
inline constexpr int kTemperature = 16;
inline constexpr int kCurveAbscissa = 17;
inline constexpr int kDirections = 18;  // 9 values, material axes column by column
inline constexpr int kCount = 27;
}  // namespace forming_hist

// Card slots of the record.
namespace forming_slot {
inline constexpr int kCurve = 6;
inline constexpr int kKinematic = 7;     // xi
inline constexpr int kShearGrowth = 8;   // a0
inline constexpr int kNormalChange = 9;  // a1
inline constexpr int kDamageThreshold = 10;
inline constexpr int kDamageResidual = 11;
inline constexpr int kInitialStrain = 14;  // e11, e22, e33
inline constexpr int kInitialBack = 17;    // s11, s22, s33
}  // namespace forming_slot

inline constexpr int32_t kFormingIterations = 100;
inline constexpr double kFormingTolerance = 1e-6;
inline constexpr double kFormingSearchStep = 0.01;

// Record defaults, once per material: without a damage threshold and a
// residual factor the distortion by damage never starts.
KESTROM_HD inline void init_mat_forming_cmat_(double* cmat) {
  using namespace forming_slot;
  if (cmat[kDamageThreshold] == 0.0 && cmat[kDamageResidual] == 0.0) {
    cmat[kDamageThreshold] = 1e20;
    cmat[kDamageResidual] = 1.0;
  }
}

namespace forming_detail {

// Weighted effective stress of xi in the principal frame: normal weights
// w[3], shear weights c[3] (xy, yz, zx).
KESTROM_HD inline double effective(const double* x, const double* w, const double* c) {
  return sqrt(1.5 * (w[0] * x[0] * x[0] + w[1] * x[1] * x[1] + w[2] * x[2] * x[2] +
                     c[0] * x[3] * x[3] + c[1] * x[4] * x[4] + c[2] * x[5] * x[5]));
}

// Material axes of the point (identity when the stored directions are unset).
KESTROM_HD inline void directions(double* hist, double* q) {
  double* d = hist + forming_hist::kDirections;
  if (d[0] == 0.0 && d[4] == 0.0 && d[8] == 0.0) {
    for (int i = 0; i < 9; ++i) d[i] = 0.0;
    d[0] = d[4] = d[8] = 1.0;
  }
  for (int i = 0; i < 9; ++i) q[i] = d[i];
}

}  // namespace forming_detail

// Weights of the distorted surface for the principal plastic strains e[3]
// and the damage D: normal weights w[3] and shear weights c[3] (xy, yz, zx,
// in the principal frame ordered as e).
KESTROM_HD inline void forming_weights_(const double* cmat, const double* e, double damage,
                                        double* w, double* c) {
  using namespace forming_slot;
  double b = sqrt(0.46296296296296297 * (e[0] * e[0] + e[1] * e[1] + e[2] * e[2]));
  double theta;
  if (b < 1e-6) {
    b = 1e-6;
    theta = 9.999999999996666e-7;
  } else {
    theta = atan(b);
  }
  const double a1 = cmat[kNormalChange];
  for (int i = 0; i < 3; ++i) {
    const double v = 1.0 + (1.0 - fabs(e[i]) / b) * a1 * theta;
    w[i] = v > 0.0 ? v : 0.0;
  }
  const double shear = 2.0 * (1.0 + cmat[kShearGrowth] * b);
  c[0] = c[1] = c[2] = shear;
  const double d0 = cmat[kDamageThreshold];
  double emax = e[0];
  for (int i = 1; i < 3; ++i) emax = e[i] > emax ? e[i] : emax;
  if (damage > d0 && emax > 0.0) {
    const double f = 1.0 - (1.0 - cmat[kDamageResidual]) * (damage - d0) / (1.0 - d0);
    const double phi = 1.5 / (f * f) - 1.5;
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = (e[i] > 0.0 ? e[i] : 0.0) / emax;
    for (int i = 0; i < 3; ++i) w[i] *= 1.0 + phi * r[i] * r[i];
    c[0] = shear * (1.0 + phi * r[0] * r[1]);
    c[1] = shear * (1.0 + phi * r[1] * r[2]);
    c[2] = shear * (1.0 + phi * r[2] * r[0]);
  }
}

// Stress update of one point. counter counts the point when it fails with
// failure mode 1.
template <class Curve, class Damage>
KESTROM_HD inline void mat_forming_point(const double* strain, const double* deps, double* stress,
                                         int32_t& counter, double* hist, const double* cmat,
                                         const Curve& curve, Damage&& damage) {
  using namespace mat_slot;
  namespace h = forming_hist;
  namespace c = forming_slot;
  const double g_mod = cmat[kShearModulus];
  const double k_mod = cmat[kBulkModulus];
  const double xi_k = cmat[c::kKinematic];
  double temperature = hist[h::kTemperature];
  double eps_p = hist[h::kPlasticStrain];
  double sigma_y = hist[h::kYield];
  const double damage_value = hist[h::kDamage];

  // 1. Pressure and deviatoric trial stress.
  const double eps_v = strain[kXX] + strain[kYY] + strain[kZZ] -
                       cmat[kHeatExpansion] * (temperature - cmat[kReferenceTemperature]);
  const double p = -k_mod * eps_v;
  double trial[6];
  metal_trial_deviator_(stress, deps, g_mod, trial);

  // 2. Principal frame of the accumulated plastic strain.
  double e[3], v[9];
  eigen_3x3_symm_(hist + h::kPlasticTensor, e, v);
  double s[6], back[6];
  transform_tensor2_(trial, v, s, 1);
  transform_tensor2_(hist + h::kBackStress, v, back, 1);

  // 3-5. Weights of the distorted surface.
  double w[3], cw[3];
  forming_weights_(cmat, e, damage_value, w, cw);

  // 6. Effective stress of the shifted stress.
  double x[6];
  for (int i = 0; i < 6; ++i) x[i] = s[i] - back[i];
  double f = forming_detail::effective(x, w, cw);

  // 7. Return.
  double deps_p = 0.0;
  double dplastic[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  if (f > sigma_y) {
    double radial[6];
    for (int i = 0; i < 6; ++i) radial[i] = back[i] + x[i] * sigma_y / f;
    const CurveState state{
        p, eps_p, 0.0, temperature, 0.0, damage_value < 1.0 ? damage_value : 1.0, nullptr, 0};
    double slope = 0.0, abscissa = hist[h::kCurveAbscissa];
    curve.inverse(metal_detail::rounded(cmat[c::kCurve]), eff_mises_(radial), slope, abscissa,
                  kFormingSearchStep, &state);
    hist[h::kCurveAbscissa] = abscissa;
    const double e2 = 2.0 * g_mod + xi_k * slope;
    const double hi = (1.0 - xi_k) * slope;
    const double hk = 2.0 / 3.0 * xi_k * slope;
    const double hs = 1.0 / 3.0 * xi_k * slope;
    for (int32_t it = 0; it < kFormingIterations; ++it) {
      double n[6];
      for (int i = 0; i < 3; ++i) n[i] = 1.5 * w[i] * x[i] / f;
      const double mean = (n[0] + n[1] + n[2]) / 3.0;
      for (int i = 0; i < 3; ++i) n[i] -= mean;
      for (int i = 0; i < 3; ++i) n[3 + i] = 1.5 * cw[i] * x[3 + i] / f;
      const double norm = sqrt(2.0 / 3.0 *
                               (n[0] * n[0] + n[1] * n[1] + n[2] * n[2] +
                                0.5 * (n[3] * n[3] + n[4] * n[4] + n[5] * n[5])));
      const double dl = (f - sigma_y) / (1.5 * norm * norm * e2 + hi * norm);
      for (int i = 0; i < 3; ++i) {
        s[i] -= 2.0 * g_mod * dl * n[i];
        back[i] += hk * dl * n[i];
        dplastic[i] += dl * n[i];
      }
      for (int i = 3; i < 6; ++i) {
        s[i] -= g_mod * dl * n[i];
        back[i] += hs * dl * n[i];
        dplastic[i] += 0.5 * dl * n[i];
      }
      sigma_y += hi * dl * norm;
      eps_p += dl * norm;
      deps_p += dl * norm;
      for (int i = 0; i < 6; ++i) x[i] = s[i] - back[i];
      f = forming_detail::effective(x, w, cw);
      if (fabs(f - sigma_y) <= kFormingTolerance * sigma_y) break;
    }

    // 8. Adiabatic heating.
    const double cp = cmat[kHeatCapacity];
    if (deps_p != 0.0 && cp != 0.0)
      temperature += cmat[kPlasticWorkConversion] * sigma_y * deps_p / (cp * cmat[kDensity]);
  }

  // 9. Back to the element axes.
  transform_tensor2_(s, v, s, 0);
  if (deps_p != 0.0) {
    transform_tensor2_(back, v, hist + h::kBackStress, 0);
    double dg[6];
    transform_tensor2_(dplastic, v, dg, 0);
    for (int i = 0; i < 6; ++i) hist[h::kPlasticTensor + i] += dg[i];
  }
  hist[h::kYield] = sigma_y;
  hist[h::kPlasticStrain] = eps_p;
  hist[h::kTemperature] = temperature;

  // 10, 11. Damage and its consequence.
  const int32_t mode = metal_detail::rounded(cmat[kFailureMode]);
  if (cmat[kDamageModel] != 0.0 && hist[h::kDamage] < 1.0) {
    DamageInput in{s, 0.0, p, strain, eps_p, deps_p, 0.0, temperature, eps_v};
    damage(cmat, hist[h::kDamage], hist[h::kDamage2], in);
  }
  if (hist[h::kDamage] >= 1.0 && (mode == 0 || mode == 1)) {
    for (int i = 0; i < 6; ++i) s[i] = 0.0;
    if (mode == 1) ++counter;
  }

  // 12. Stress.
  metal_store_stress_(s, p, stress);
}

// Start-up of one point: the temperature (0 becomes T_ref), the material
// axes, the card's initial plastic strains and back stresses rotated from the
// material axes, the yield stress and the thermal stress. Values an initial
// state gave are kept.
template <class Curve>
KESTROM_HD inline void init_mat_forming_point(const double* cmat, double* stress, double* hist,
                                              const Curve& curve) {
  using namespace mat_slot;
  namespace h = forming_hist;
  namespace c = forming_slot;
  const double t_ref = cmat[kReferenceTemperature];
  if (hist[h::kTemperature] == 0.0) hist[h::kTemperature] = t_ref;
  const double sigma0 = curve.value(metal_detail::rounded(cmat[c::kCurve]), 0.0, nullptr);
  double q[9];
  forming_detail::directions(hist, q);
  const double* e0 = cmat + c::kInitialStrain;
  const double* s0 = cmat + c::kInitialBack;
  bool unset = true;
  for (int i = 0; i < 12; ++i) unset = unset && hist[h::kPlasticTensor + i] == 0.0;
  if (unset) {
    const double e_mat[6] = {e0[0], e0[1], e0[2], 0.0, 0.0, 0.0};
    const double s_mat[6] = {s0[0], s0[1], s0[2], 0.0, 0.0, 0.0};
    transform_tensor2_(e_mat, q, hist + h::kPlasticTensor, 0);
    transform_tensor2_(s_mat, q, hist + h::kBackStress, 0);
  }
  if (hist[h::kYield] == 0.0)
    hist[h::kYield] = sigma0 - sqrt(1.5 * (s0[0] * s0[0] + s0[1] * s0[1] + s0[2] * s0[2]));
  bool unstressed = true;
  for (int i = 0; i < 6; ++i) unstressed = unstressed && stress[i] == 0.0;
  if (unstressed) {
    const double sigma =
        -cmat[kBulkModulus] * cmat[kHeatExpansion] * (hist[h::kTemperature] - t_ref);
    stress[kXX] = stress[kYY] = stress[kZZ] = sigma;
  }
}
