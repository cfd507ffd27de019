// The earlier hot-forming model (type 54): a Zener-Hollomon flow stress with
// work hardening towards a saturation stress, dynamic recrystallisation
// towards a steady-state stress above a critical strain, a time-averaged
// plastic strain rate, thermally activated creep above a threshold stress,
// adiabatic heating and elastic constants, heat capacity and thermal
// expansion that may follow curves of the temperature. The part's equation
// of state is applied by the stage after the point.
//
// Host-and-device templates over a curve hook and a damage hook; no globals,
// everything is an argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/models/mat_hot_forming.h"

// History of a point, counted from 0.
namespace hot_forming_legacy_hist {
inline constexpr int kPlasticStrain = 0;
inline constexpr int kCleared = 1;  // set to 0 at start-up
inline constexpr int kTemperature = 2;
inline constexpr int kDamage = 3;
inline constexpr int kDamage2 = 4;
inline constexpr int kAveragedRate = 5;
inline constexpr int kRate = 6;  // plastic strain rate of the return
inline constexpr int kRecrystallised = 7;  // X
inline constexpr int kVolumeOffset = 8;
inline constexpr int kCount = 10;
}  // namespace hot_forming_legacy_hist

// Card slots of the record, counted from 0.
namespace hot_forming_legacy_slot {
inline constexpr int kC01 = 6;
inline constexpr int kC02 = 7;
inline constexpr int kCs1 = 8;
inline constexpr int kCs2 = 9;
inline constexpr int kCss1 = 10;
inline constexpr int kCss2 = 11;
inline constexpr int kCe1 = 12;
inline constexpr int kCe2 = 13;
inline constexpr int kA = 14;
inline constexpr int kBExponent = 15;  // b of X = 1 - exp(-a (eps_p - eps_c)^b)
inline constexpr int kB = 16;          // hardening rate
inline constexpr int kQ = 17;
inline constexpr int kRateMin = 18;
inline constexpr int kAveragingTime = 19;
inline constexpr int kTaylor = 22;  // M
inline constexpr int kAlpha = 23;
inline constexpr int kU0 = 24;
inline constexpr int kV0 = 25;
inline constexpr int kVD = 26;
inline constexpr int kCr1 = 27;
inline constexpr int kCr2 = 28;
inline constexpr int kGasConstant = 29;
inline constexpr int kYoungCurve = 30;
inline constexpr int kPoissonCurve = 31;
}  // namespace hot_forming_legacy_slot

// Smallest averaged rate read from the history.
inline constexpr double kHotFormingLegacyMinRate = 1e-9;

template <class Curve>
inline void init_mat_hot_forming_legacy_cmat_point(double* cmat, const Curve& curve) {
  namespace c = hot_forming_legacy_slot;
  hot_forming_record_moduli_(cmat, c::kYoungCurve, c::kPoissonCurve, curve);
}

// Point start-up: slot 2 cleared, a zero temperature becomes the reference
// temperature; shear and bulk receive the moduli at 293. Returns false when
// the temperature is still not above 0 K.
KESTROM_HD inline bool init_mat_hot_forming_legacy_point(const double* cmat, double* hist,
                                                         double& shear, double& bulk) {
  namespace h = hot_forming_legacy_hist;
  hist[h::kCleared] = 0.0;
  if (hist[h::kTemperature] == 0.0)
    hist[h::kTemperature] = cmat[mat_slot::kReferenceTemperature];
  shear = cmat[mat_slot::kShearModulus];
  bulk = cmat[mat_slot::kBulkModulus];
  return hist[h::kTemperature] > 0.0;
}

// Flow stress of the legacy model at the rate, the plastic strain of the
// start of the step eps_p and the increment d_eps; X receives the
// recrystallised fraction. arrhenius = exp(Q / (R T)).
KESTROM_HD inline double hot_forming_legacy_flow_(const double* cmat, double rate,
                                                  double arrhenius, double eps_p, double d_eps,
                                                  double& x) {
  namespace c = hot_forming_legacy_slot;
  const double ln_z = log((cmat[c::kRateMin] + rate) * arrhenius);
  const double sigma_0 = cmat[c::kC01] * ln_z - cmat[c::kC02];
  const double sigma_s = cmat[c::kCs1] * ln_z - cmat[c::kCs2];
  const double sigma_ss = cmat[c::kCss1] * ln_z - cmat[c::kCss2];
  const double eps_c = cmat[c::kCe1] * ln_z - cmat[c::kCe2];
  x = eps_p < eps_c ? 0.0 : 1.0 - exp(-cmat[c::kA] * pow(eps_p - eps_c, cmat[c::kBExponent]));
  const double sigma_wh = hot_forming_flow_(sigma_0, sigma_s, cmat[c::kB], eps_p + d_eps);
  return sigma_wh * (1.0 - x) + sigma_ss * x;
}

// Stress update of one point. strain: total strain, deps: its increment
// (engineering shears); stress in and out; hist the 10 values of the point;
// counter counts the point when it fails with failure mode 1; dt and
// dt_previous the current and the previous time step.
template <class Curve, class Damage>
KESTROM_HD inline void mat_hot_forming_legacy_point(const double* strain, const double* deps,
                                                    double* stress, double* hist,
                                                    const double* cmat, int32_t& counter,
                                                    double dt, double dt_previous,
                                                    const Curve& curve, Damage&& damage) {
  using namespace mat_slot;
  namespace h = hot_forming_legacy_hist;
  namespace c = hot_forming_legacy_slot;
  double eps_p = hist[h::kPlasticStrain];
  double t = hist[h::kTemperature];
  double d = hist[h::kDamage];
  double d2 = hist[h::kDamage2];
  double averaged = fmax(hist[h::kAveragedRate], kHotFormingLegacyMinRate);
  double x = hist[h::kRecrystallised];
  const double e_off = hist[h::kVolumeOffset];

  // 1. Averaging weight over the mean of the last two steps.
  const double t_avg = cmat[c::kAveragingTime];
  const double w = t_avg > 0.0 ? exp(-0.5 * (dt_previous + dt) / t_avg) : 0.0;

  // 2. Temperature-dependent constants.
  double e_mod, nu, cp;
  hot_forming_constants_(cmat, t, c::kYoungCurve, c::kPoissonCurve,
                         hot_forming_slot::kHeatCapacityCurve, curve, e_mod, nu, cp);
  const double g_mod = e_mod / (2.0 * (1.0 + nu));
  const double k_mod = e_mod / (3.0 * (1.0 - 2.0 * nu));
  const double r_gas = cmat[c::kGasConstant];

  // 3. Pressure from the mechanical volumetric strain.
  const double eps_v = mechanical_volumetric_strain_(strain, t, cmat, curve);
  const double p = -k_mod * (eps_v + e_off);

  // 4. Deviatoric trial stress.
  double s[6];
  metal_trial_deviator_(stress, deps, g_mod, s);
  double sigma_eff = eff_mises_(s);

  // 5, 6. Static check at the rate offset, then the bisection.
  const double arrhenius = exp(cmat[c::kQ] / (r_gas * t));
  const double static_yield =
      fmax(0.0, cmat[c::kC01] * log(cmat[c::kRateMin] * arrhenius) - cmat[c::kC02]);
  double deps_p = 0.0, rate = 0.0;
  if (sigma_eff > static_yield) {
    const double g = hot_forming_bisection_(sigma_eff, g_mod, dt, [&](double d_eps, double q) {
      double x_trial;
      return hot_forming_legacy_flow_(cmat, q * (1.0 - w) + averaged * w, arrhenius, eps_p, d_eps,
                                      x_trial);
    });
    deps_p = g * sigma_eff / (3.0 * g_mod);
    rate = deps_p / dt;
    averaged = rate * (1.0 - w) + averaged * w;
    hot_forming_legacy_flow_(cmat, averaged, arrhenius, eps_p, deps_p, x);
    for (int i = 0; i < 6; ++i) s[i] *= 1.0 - g;
    sigma_eff *= 1.0 - g;
  } else {
    averaged *= w;
  }

  // 7. Creep above the threshold stress (none without an attempt frequency,
  // or without M and alpha).
  const double m = cmat[c::kTaylor], alpha = cmat[c::kAlpha];
  if (sigma_eff > 0.0 && cmat[c::kVD] > 0.0 && m * alpha != 0.0) {
    const double rt = r_gas * t;
    const double sigma_th = cmat[c::kCr1] * cmat[c::kQ] / rt - cmat[c::kCr2];
    const double s_c = sigma_th > 0.0 ? sigma_eff - sigma_th : sigma_eff;
    if (s_c > 0.0) {
      double d_c = 64.0 * s_c * s_c / (9.0 * m * m * m * alpha * alpha * e_mod * e_mod) *
                   cmat[c::kVD] * exp(-cmat[c::kU0] / rt) * sinh(cmat[c::kV0] * s_c / rt) * dt;
      d_c = hot_forming_creep_limit_(d_c, sigma_eff, g_mod);
      deps_p += d_c;
      const double f = 1.0 - d_c / (sigma_eff / (3.0 * g_mod));
      for (int i = 0; i < 6; ++i) s[i] *= f;
      sigma_eff *= f;
    }
  }

  // 8. Plastic strain and heating.
  eps_p += deps_p;
  t += hot_forming_heating_(cmat, cp, sigma_eff * deps_p);

  // 9, 10. Damage and its consequence.
  hot_forming_damage_(cmat, s, p, strain, eps_p, deps_p, dt, t, eps_v + e_off, d, d2, counter,
                      damage);

  // 11. Stress and history.
  metal_store_stress_(s, p, stress);
  hist[h::kPlasticStrain] = eps_p;
  hist[h::kTemperature] = t;
  hist[h::kDamage] = d;
  hist[h::kDamage2] = d2;
  hist[h::kAveragedRate] = averaged;
  hist[h::kRate] = rate;
  hist[h::kRecrystallised] = x;
}
