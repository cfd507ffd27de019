// Hot forming of metals (type 56): a Zener-Hollomon flow stress with
// saturating hardening, thermally activated creep, static recrystallisation
// with a grain-size model, adiabatic heating and elastic constants, heat
// capacity and thermal expansion that may follow curves of the temperature.
//
// The plastic return bisects the fraction g of the elastic predictor that
// becomes plastic, with the flow stress taken at the plastic rate of that
// fraction. Host-and-device templates over a curve hook and a damage hook;
// no globals, everything is an argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_point.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_metal.h"

// History of a point, counted from 0.
namespace hot_forming_hist {
inline constexpr int kPlasticStrain = 0;  // creep included
inline constexpr int kHardeningStrain = 1;
inline constexpr int kTemperature = 2;
inline constexpr int kDamage = 3;
inline constexpr int kDamage2 = 4;
inline constexpr int kRate = 6;               // plastic strain rate of the return
inline constexpr int kRecrystallisation = 7;  // X
inline constexpr int kVolumeOffset = 8;
inline constexpr int kZeroed = 9;
inline constexpr int kRecrystallisationRate = 10;
inline constexpr int kRecrystallised = 11;  // 1 - H
inline constexpr int kGrainSize = 12;
inline constexpr int kRecrystallisedGrainSize = 13;
inline constexpr int kMeanGrainSize = 14;
inline constexpr int kCount = 19;
}  // namespace hot_forming_hist

// Card slots of the record, counted from 0.
namespace hot_forming_slot {
inline constexpr int kC01 = 6;
inline constexpr int kC02 = 7;
inline constexpr int kCs1 = 8;
inline constexpr int kCs2 = 9;
inline constexpr int kB = 10;
inline constexpr int kQ = 11;
inline constexpr int kRateOffset = 12;
inline constexpr int kD1 = 14;
inline constexpr int kD2 = 15;
inline constexpr int kD3 = 16;
inline constexpr int kD4 = 17;
inline constexpr int kQrex = 18;
inline constexpr int kTaylor = 19;  // M
inline constexpr int kAlpha = 20;
inline constexpr int kU0 = 21;
inline constexpr int kV0 = 22;
inline constexpr int kVD = 23;
inline constexpr int kE1 = 24;
inline constexpr int kE2 = 25;
inline constexpr int kLref = 26;
inline constexpr int kL0 = 27;
inline constexpr int kLcap = 28;
inline constexpr int kLini = 29;
inline constexpr int kDeltaT = 30;
inline constexpr int kNp = 37;
inline constexpr int kExpansionCurve = 76;
inline constexpr int kHeatCapacityCurve = 77;
inline constexpr int kYoungCurve = 100;
inline constexpr int kPoissonCurve = 101;
inline constexpr int kGasConstant = 102;
}  // namespace hot_forming_slot

// Record slot of Young's modulus at 293 (41, beside G and K in 42 and 43).
inline constexpr int kRecordYoung = 41;
// Temperature at which the curves give the record's elastic constants.
inline constexpr double kHotFormingRoomTemperature = 293.0;
// Bisection of the plastic fraction: steps and relative tolerance.
inline constexpr int kHotFormingBisectionSteps = 100;
inline constexpr double kHotFormingTolerance = 1e-6;
// The device's stop test of the bisection: the relative difference formed in
// single precision, against 1e-5.
inline constexpr float kHotFormingSingleTolerance = 1e-5f;

// The device's differences from the CPU body (all off: the CPU arithmetic).
struct HotFormingVariant {
  bool single_precision_test = false;  // the bisection's stop test in float at 1e-5
};

// Elastic constants and heat capacity at temperature t from their curves
// when given (curve slots lce, lcn, lcp), else the record's.
template <class Curve>
KESTROM_HD inline void hot_forming_constants_(const double* cmat, double t, int lce_slot,
                                              int lcn_slot, int lcp_slot, const Curve& curve,
                                              double& e_mod, double& nu, double& cp) {
  using namespace mat_slot;
  const int32_t lce = material_detail::rounded(cmat[lce_slot]);
  const int32_t lcn = material_detail::rounded(cmat[lcn_slot]);
  const int32_t lcp = lcp_slot >= 0 ? material_detail::rounded(cmat[lcp_slot]) : 0;
  const CurveState state{0.0, 0.0, 0.0, t, 0.0, 0.0, nullptr, 0};
  e_mod = lce > 0 ? curve.value(lce, t, &state) : cmat[kYoungsModulus];
  nu = lcn > 0 ? curve.value(lcn, t, &state) : cmat[kPoissonsRatio];
  cp = lcp > 0 ? curve.value(lcp, t, &state) : cmat[kHeatCapacity];
}

// Heating by plastic work: beta W / (rho Cp); no change without a heat
// capacity.
KESTROM_HD inline double hot_forming_heating_(const double* cmat, double cp, double work) {
  if (cp == 0.0) return 0.0;
  return cmat[mat_slot::kPlasticWorkConversion] * work / (cmat[mat_slot::kDensity] * cp);
}

// Record start-up of types 54 and 56 (and the moduli of 52): E and nu at 293
// from their curves (slots 1 and 2 overwritten), then E, G, K in 41..43.
template <class Curve>
inline void hot_forming_record_moduli_(double* cmat, int lce_slot, int lcn_slot,
                                       const Curve& curve) {
  using namespace mat_slot;
  double e_mod, nu, cp;
  hot_forming_constants_(cmat, kHotFormingRoomTemperature, lce_slot, lcn_slot, -1, curve, e_mod, nu,
                         cp);
  cmat[kYoungsModulus] = e_mod;
  cmat[kPoissonsRatio] = nu;
  cmat[kRecordYoung] = e_mod;
  cmat[kShearModulus] = e_mod / (2.0 * (1.0 + nu));
  cmat[kBulkModulus] = e_mod / (3.0 * (1.0 - 2.0 * nu));
}

template <class Curve>
inline void init_mat_hot_forming_cmat_point(double* cmat, const Curve& curve) {
  namespace c = hot_forming_slot;
  hot_forming_record_moduli_(cmat, c::kYoungCurve, c::kPoissonCurve, curve);
  if (cmat[c::kNp] == 0.0) cmat[c::kNp] = 0.5;
}

// Point start-up: a zero temperature becomes the reference temperature of
// the thermal property; grain sizes of 0 become L_ini. shear and bulk
// receive the moduli at 293. Returns false when the temperature is still not
// above 0 K (the Arrhenius terms need an absolute temperature).
KESTROM_HD inline bool init_mat_hot_forming_point(const double* cmat, double* hist, double& shear,
                                                  double& bulk) {
  namespace h = hot_forming_hist;
  if (hist[h::kTemperature] == 0.0) hist[h::kTemperature] = cmat[mat_slot::kReferenceTemperature];
  const double l_ini = cmat[hot_forming_slot::kLini];
  if (hist[h::kGrainSize] == 0.0) hist[h::kGrainSize] = l_ini;
  if (hist[h::kRecrystallisedGrainSize] == 0.0) hist[h::kRecrystallisedGrainSize] = l_ini;
  if (hist[h::kMeanGrainSize] == 0.0) hist[h::kMeanGrainSize] = l_ini;
  shear = cmat[mat_slot::kShearModulus];
  bulk = cmat[mat_slot::kBulkModulus];
  return hist[h::kTemperature] > 0.0;
}

// Zener-Hollomon stresses a ln Z - b at the rate: the initial and the
// saturation stress; arrhenius = exp(Q / (R T)).
KESTROM_HD inline void hot_forming_stresses_(const double* cmat, double rate, double arrhenius,
                                             double& sigma_0, double& sigma_s) {
  namespace c = hot_forming_slot;
  const double ln_z = log((rate + cmat[c::kRateOffset]) * arrhenius);
  sigma_0 = cmat[c::kC01] * ln_z - cmat[c::kC02];
  sigma_s = cmat[c::kCs1] * ln_z - cmat[c::kCs2];
}

// Saturating hardening towards sigma_s from sigma_0 over the strain eps.
KESTROM_HD inline double hot_forming_flow_(double sigma_0, double sigma_s, double b, double eps) {
  const double s2 = sigma_s * sigma_s;
  return sqrt(s2 - (s2 - sigma_0 * sigma_0) * exp(-2.0 * b * eps));
}

// Bisection on the plastic fraction g of the predictor sigma_eff: the
// returned stress (1 - g) sigma_eff meets flow(d_eps, rate) with
// d_eps = g sigma_eff / (3 G), rate = d_eps / dt. The fraction is kept at
// the step whose flow stress met the returned stress. With single_test the
// relative difference is formed in single precision and tested against
// 1e-5 (the device variant).
template <class Flow>
KESTROM_HD inline double hot_forming_bisection_(double sigma_eff, double g_mod, double dt,
                                                Flow&& flow, bool single_test = false) {
  double lo = 0.0, hi = 1.0, g = 0.5;
  for (int it = 0; it < kHotFormingBisectionSteps; ++it) {
    const double d_eps = g * sigma_eff / (3.0 * g_mod);
    const double sigma_f = flow(d_eps, d_eps / dt);
    const double s_r = (1.0 - g) * sigma_eff;
    const double big = fmax(sigma_f, s_r);
    if (single_test) {
      const float a = static_cast<float>(sigma_f), b = static_cast<float>(s_r);
      const float bigf = fmaxf(a, b);
      if (bigf > 0.0f && fabsf(a - b) / bigf <= kHotFormingSingleTolerance) break;
    } else if (big > 0.0 && fabs(sigma_f - s_r) / big <= kHotFormingTolerance) {
      break;
    }
    if (sigma_f < s_r)
      lo = g;
    else
      hi = g;
    g = 0.5 * (lo + hi);
  }
  return g;
}

// Damage step of the hot-forming models: with a damage model and D < 1 (or a
// failure type above 1) the hook advances D; D >= 1 with failure type 0 or 1
// clears the deviator, and type 1 counts the point as failed.
template <class Damage>
KESTROM_HD inline void hot_forming_damage_(const double* cmat, double* s, double p,
                                           const double* strain, double eps_p, double deps_p,
                                           double dt, double t, double eps_v, double& d, double& d2,
                                           int32_t& counter, Damage&& damage) {
  using namespace mat_slot;
  const int32_t model = material_detail::rounded(cmat[kDamageModel]);
  const int32_t mode = material_detail::rounded(cmat[kFailureMode]);
  if (model == 0) return;
  if (d < 1.0 || mode > 1) {
    DamageInput in{s, eff_mises_(s), p, strain, eps_p, deps_p, deps_p / dt, t, eps_v};
    damage(cmat, d, d2, in);
  }
  if (d >= 1.0 && (mode == 0 || mode == 1)) {
    for (int i = 0; i < 6; ++i) s[i] = 0.0;
    if (mode == 1) ++counter;
  }
}

// Creep increment, limited to the elastic strain sigma_eff / (3 G) (creep
// relaxes at most the elastic strain, so the deviator never reverses).
KESTROM_HD inline double hot_forming_creep_limit_(double d_c, double sigma_eff, double g_mod) {
  return fmin(d_c, sigma_eff / (3.0 * g_mod));
}

// Stress update of one point. strain: total strain, deps: its increment
// (engineering shears); stress in and out; hist the 19 values of the point;
// counter counts the point when it fails with failure mode 1; dt the time
// step; variant the device's differences.
template <class Curve, class Damage>
KESTROM_HD inline void mat_hot_forming_point(const double* strain, const double* deps,
                                             double* stress, double* hist, const double* cmat,
                                             int32_t& counter, double dt, const Curve& curve,
                                             Damage&& damage, HotFormingVariant variant = {}) {
  using namespace mat_slot;
  namespace h = hot_forming_hist;
  namespace c = hot_forming_slot;
  double eps_p = hist[h::kPlasticStrain];
  double eps_h = hist[h::kHardeningStrain];
  double t = hist[h::kTemperature];
  double d = hist[h::kDamage];
  double d2 = hist[h::kDamage2];
  double x = hist[h::kRecrystallisation];
  const double e_off = hist[h::kVolumeOffset];
  double l = hist[h::kGrainSize];
  double l_r = hist[h::kRecrystallisedGrainSize];

  // 1. Temperature-dependent constants.
  double e_mod, nu, cp;
  hot_forming_constants_(cmat, t, c::kYoungCurve, c::kPoissonCurve, c::kHeatCapacityCurve, curve,
                         e_mod, nu, cp);
  const double g_mod = e_mod / (2.0 * (1.0 + nu));
  const double r_gas = cmat[c::kGasConstant];

  // 2. Pressure from the mechanical volumetric strain.
  const double eps_v = mechanical_volumetric_strain_(strain, t, cmat, curve);
  const double k_mod = e_mod / (3.0 * (1.0 - 2.0 * nu));
  const double p = -k_mod * (eps_v + e_off);

  // 3. Deviatoric trial stress.
  double s[6];
  metal_trial_deviator_(stress, deps, g_mod, s);
  double sigma_eff = eff_mises_(s);

  // 4, 5. Static check at the rate offset, then the bisection.
  const double arrhenius = exp(cmat[c::kQ] / (r_gas * t));
  const double static_yield =
      fmax(0.0, cmat[c::kC01] * log(cmat[c::kRateOffset] * arrhenius) - cmat[c::kC02]);
  double deps_p = 0.0, rate = 0.0;
  if (sigma_eff > static_yield) {
    const double b = cmat[c::kB];
    const double g = hot_forming_bisection_(
        sigma_eff, g_mod, dt,
        [&](double d_eps, double q) {
          double sigma_0, sigma_s;
          hot_forming_stresses_(cmat, q, arrhenius, sigma_0, sigma_s);
          return hot_forming_flow_(sigma_0, sigma_s, b, eps_h + d_eps);
        },
        variant.single_precision_test);
    deps_p = g * sigma_eff / (3.0 * g_mod);
    rate = deps_p / dt;
    for (int i = 0; i < 6; ++i) s[i] *= 1.0 - g;
    sigma_eff *= 1.0 - g;
  }

  // 6. Creep (none without an attempt frequency, or without M and alpha).
  const double m = cmat[c::kTaylor], alpha = cmat[c::kAlpha];
  if (sigma_eff > 0.0 && cmat[c::kVD] > 0.0 && m * alpha != 0.0) {
    const double rt = r_gas * t;
    double d_c = 64.0 * sigma_eff * sigma_eff / (27.0 * m * m * m * alpha * alpha * g_mod * e_mod) *
                 cmat[c::kVD] * exp(-cmat[c::kU0] / rt) * sinh(cmat[c::kV0] * sigma_eff / rt) * dt;
    d_c = hot_forming_creep_limit_(d_c, sigma_eff, g_mod);
    if (d_c > 0.0) {
      deps_p += d_c;
      const double f = 1.0 - d_c / (sigma_eff / (3.0 * g_mod));
      for (int i = 0; i < 6; ++i) s[i] *= f;
      sigma_eff *= f;
    }
  }

  // 7. Plastic and hardening strains, the unrecrystallised share H.
  eps_p += deps_p;
  eps_h += deps_p;
  const double h0 = 1.0 - hist[h::kRecrystallised];
  double big_h = h0 + (1.0 - h0) * cmat[c::kD4] * deps_p;

  // 8. Static recrystallisation.
  double inc = 0.0;
  if (cmat[c::kQrex] > 0.0) {
    inc = (cmat[c::kD1] * dt + cmat[c::kD2] * deps_p) * exp(-cmat[c::kQrex] / (r_gas * t)) *
          pow(x + eps_h, cmat[c::kD3]) * big_h;
    const double eps_h1 = eps_h - (x + eps_h) * inc;
    x = x + (eps_h1 - x) * inc;
    big_h = fmax(0.0, big_h - inc);
    eps_h = fmax(eps_h1, 0.0);
  }

  // 9. Grain size.
  if (cmat[c::kLref] > 0.0) {
    if (big_h > 0.0) {
      const double l_c =
          fmin(cmat[c::kLcap], pow(fmax(x + eps_h, 0.001), cmat[c::kE1]) * cmat[c::kL0] *
                                   pow(l / cmat[c::kLref], cmat[c::kE2]));
      l_r = (l_c * inc + (big_h - inc) * l_r) / big_h;
    } else {
      l_r = l;
    }
    if (big_h < 1.0)
      l = ((inc - (big_h - h0)) * l_r + (1.0 - big_h - inc + (big_h - h0)) * l) / (1.0 - big_h);
    else
      l = l_r;
  }

  // 10. Heating.
  t += hot_forming_heating_(cmat, cp, deps_p * sigma_eff);

  // 11, 12. Damage and its consequence.
  hot_forming_damage_(cmat, s, p, strain, eps_p, deps_p, dt, t, eps_v + e_off, d, d2, counter,
                      damage);

  // 13. Stress and history.
  metal_store_stress_(s, p, stress);
  hist[h::kPlasticStrain] = eps_p;
  hist[h::kHardeningStrain] = eps_h;
  hist[h::kTemperature] = t - cmat[c::kDeltaT];
  hist[h::kDamage] = d;
  hist[h::kDamage2] = d2;
  hist[h::kRate] = rate;
  hist[h::kRecrystallisation] = x;
  hist[h::kZeroed] = 0.0;
  hist[h::kRecrystallisationRate] = inc / dt;
  hist[h::kRecrystallised] = 1.0 - big_h;
  hist[h::kGrainSize] = l;
  hist[h::kRecrystallisedGrainSize] = l_r;
  hist[h::kMeanGrainSize] = big_h * l_r + (1.0 - big_h) * l;
}
