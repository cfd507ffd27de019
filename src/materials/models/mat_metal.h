// METAL (type 3): hypoelastic-plastic metal with a hardening curve (or
// function) of the plastic strain, optional kinematic hardening, a von Mises
// or generalised Tresca surface, rate hardening, thermal softening with
// adiabatic heating, thermal expansion, damage-driven strength reduction with
// void opening and a plastic strain limit.
//
// The point bodies are host-and-device templates over a curve hook (value and
// inverse lookups, see curve_lookup.h) and a damage hook (the damage step of
// the caller); no globals, everything is an argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_point.h"
#include "materials/models/curve_lookup.h"

// History of a point, counted from 0 (slot n of the layout tables is n - 1).
namespace metal_hist {
inline constexpr int kPlasticStrain = 0;
inline constexpr int kTemperature = 1;
inline constexpr int kDamage = 2;
inline constexpr int kDamage2 = 3;
inline constexpr int kIsoYield = 4;  // isotropic yield stress, undamaged and unsoftened
inline constexpr int kVolumeOffset = 5;
inline constexpr int kRate = 6;
inline constexpr int kYield = 7;       // current yield stress, iso yield times Q
inline constexpr int kBackStress = 8;  // 6 values
inline constexpr int kBackStressEffective = 14;
inline constexpr int kTexture = 15;  // 9 values, identity by default
inline constexpr int kInitialYield = 24;
inline constexpr int kCurveAbscissa = 25;
inline constexpr int kRegularise = 26;
inline constexpr int kThickness = 27;
inline constexpr int kVoidStrain = 28;
inline constexpr int kPreviousDamageRatio = 29;
inline constexpr int kDamagePressure = 30;
inline constexpr int kCount = 31;
}  // namespace metal_hist

// Card slots of the record.
namespace metal_slot {
inline constexpr int kCurve = 6;  // record number of the hardening curve or function
inline constexpr int kKinematic = 7;
inline constexpr int kTresca = 8;
inline constexpr int kRateExponent = 9;
inline constexpr int kReferenceRate = 10;
inline constexpr int kSofteningExponent = 11;
inline constexpr int kSofteningStart = 12;
inline constexpr int kMeltTemperature = 13;
inline constexpr int kDamageStart = 14;
inline constexpr int kDamageStrength = 15;
inline constexpr int kVoidStrain = 16;
inline constexpr int kAdditiveRate = 17;
inline constexpr int kSofteningLimit = 20;
inline constexpr int kPlasticStrainLimit = 21;
inline constexpr int kExpansionCurve = 76;     // record number, 0 for none
inline constexpr int kHeatCapacityCurve = 77;  // record number, 0 for none
// Non-local regularisation of the device (the record's common slots).
inline constexpr int kRegularisationCap = mat_slot::kRegularisationCap;
inline constexpr int kRegularisationLength = mat_slot::kRegularisationLength;
}  // namespace metal_slot

// Where the device's variant of the update differs from the CPU routine (the
// CPU's values by default): rate_passes bounds the rate iteration;
// smoothed_rate keeps 0.99 of the stored plastic strain rate and adds 0.01
// deps_p / dt after a rate-independent return (the CPU stores deps_p / dt);
// pressure, when given, is the point's pressure from the equation of state
// (else -K times the mechanical volumetric strain less the void strain);
// regularized, when given, is the regularised strain r of the point's
// element, and the damage model receives (1 + r) deps_p.
struct MetalVariant {
  int32_t rate_passes = kRateIterations;
  bool smoothed_rate = false;
  const double* pressure = nullptr;
  const float* regularized = nullptr;
};

// The device's bound of the rate iteration.
inline constexpr int32_t kMetalDeviceRatePasses = 50;

// Search steps of the kinematic inverse lookup of a function curve.
inline constexpr double kMetalSearchStepMises = 0.001;
inline constexpr double kMetalSearchStepTresca = 0.01;
// Evaluator variable of the plastic strain, stepped by that search.
inline constexpr int32_t kMetalSearchVariable = 162;

namespace metal_detail {
KESTROM_HD inline int32_t rounded(double x) {
  return static_cast<int32_t>(x >= 0.0 ? x + 0.5 : x - 0.5);
}
}  // namespace metal_detail

// Mechanical volumetric strain: tr(strain) + 3 (f(T_ref) - f(T)) with the
// heat expansion curve f (linear thermal strain against temperature), else
// tr(strain) - alpha (T - T_ref) with the volumetric coefficient alpha.
template <class Curve>
KESTROM_HD inline double mechanical_volumetric_strain_(const double* strain, double temperature,
                                                       const double* cmat, const Curve& curve) {
  using namespace mat_slot;
  const double trace = strain[kXX] + strain[kYY] + strain[kZZ];
  const int32_t lc = metal_detail::rounded(cmat[metal_slot::kExpansionCurve]);
  const double t_ref = cmat[kReferenceTemperature];
  if (lc > 0)
    return trace + 3.0 * (curve.value(lc, t_ref, nullptr) - curve.value(lc, temperature, nullptr));
  return trace - cmat[kHeatExpansion] * (temperature - t_ref);
}

// Thermal softening factor: 1 - min(T*, cap)^m above T0 (T* the homologous
// temperature), never below the softening limit; 1 without softening.
KESTROM_HD inline double metal_thermal_factor_(const double* cmat, double temperature, double cap) {
  using namespace metal_slot;
  const double m = cmat[kSofteningExponent];
  const double t0 = cmat[kSofteningStart];
  if (m == 0.0 || !(temperature > t0)) return 1.0;
  double ts = (temperature - t0) / (cmat[kMeltTemperature] - t0);
  if (ts > cap) ts = cap;
  const double f = 1.0 - pow(ts, m);
  const double limit = cmat[kSofteningLimit];
  return f > limit ? f : limit;
}

// Exponent of the generalised Tresca surface (0: von Mises; 1 is taken as 16).
KESTROM_HD inline int32_t metal_tresca_exponent_(const double* cmat) {
  const int32_t m = metal_detail::rounded(cmat[metal_slot::kTresca]);
  return m == 1 ? 16 : m;
}

// Damage step input of the METAL point (the common part plus directions,
// regularisation and characteristic volume).
template <class Damage>
KESTROM_HD inline void metal_damage_step_(const double* cmat, double* hist, DamageInput& in,
                                          Damage&& damage) {
  const int32_t model = metal_detail::rounded(cmat[mat_slot::kDamageModel]);
  const int32_t mode = metal_detail::rounded(cmat[mat_slot::kFailureMode]);
  if (model == 0) return;
  if (!(hist[metal_hist::kDamage] < 1.0 || mode > 1)) return;
  damage(cmat, hist[metal_hist::kDamage], hist[metal_hist::kDamage2], in);
}

// Stress update of one point. strain: total strain, deps: its increment
// (engineering shears); stress in and out; hist the 31 values of the point;
// volume the point's volume; fields its nfield field values; dt the time
// step; variant the device's differences. counter counts the point when it
// fails with failure type 1.
template <class Curve, class Damage>
KESTROM_HD inline void mat_metal_point(const double* strain, const double* deps, double* stress,
                                       int32_t& counter, double* hist, const double* cmat,
                                       double volume, const double* fields, int32_t nfield,
                                       double dt, const Curve& curve, Damage&& damage,
                                       const MetalVariant& variant = {}) {
  using namespace mat_slot;
  namespace h = metal_hist;
  namespace c = metal_slot;
  const double g_mod = cmat[kShearModulus];
  const double k_mod = cmat[kBulkModulus];
  const double xi = cmat[c::kKinematic];
  const double s0 = cmat[c::kDamageStart];
  const int32_t lc = metal_detail::rounded(cmat[c::kCurve]);
  const int32_t tresca = metal_tresca_exponent_(cmat);

  double eps_p = hist[h::kPlasticStrain];
  double temperature = hist[h::kTemperature];
  double damage_value = hist[h::kDamage];
  double sigma_iso = hist[h::kIsoYield];
  double rate = hist[h::kRate];
  double void_strain = hist[h::kVoidStrain];
  const double* back = hist + h::kBackStress;

  // 1. Mechanical volumetric strain.
  const double eps_v = mechanical_volumetric_strain_(strain, temperature, cmat, curve);

  // 2. Damage softening and void opening along the largest principal stress.
  double de[6];
  for (int i = 0; i < 6; ++i) de[i] = deps[i];
  const bool softened = damage_value > s0;
  double ratio = 0.0;
  if (softened) {
    ratio = (damage_value - s0) / (1.0 - s0);
    if (ratio > 1.0) ratio = 1.0;
    const double evoid = cmat[c::kVoidStrain];
    if (evoid > 0.0) {
      double principal[3], v[9];
      eigval_3x3_symm_(stress, principal);
      if (principal[0] > 0.0) {
        eigvec_3x3_symm_(stress, principal, v);
        const double r = (ratio - hist[h::kPreviousDamageRatio]) * evoid;
        void_strain += r;
        // The deviatoric part of r v v^T leaves the increment (engineering
        // shears: twice the tensor component).
        for (int i = 0; i < 3; ++i) de[i] -= r * v[i] * v[i] - r / 3.0;
        de[kXY] -= 2.0 * r * v[0] * v[1];
        de[kYZ] -= 2.0 * r * v[1] * v[2];
        de[kXZ] -= 2.0 * r * v[2] * v[0];
      }
    }
    hist[h::kPreviousDamageRatio] = ratio;
  }

  // 3. Mean stress from the volumetric strain.
  const double p = variant.pressure != nullptr
                       ? *variant.pressure
                       : -(k_mod * (hist[h::kVolumeOffset] + eps_v - void_strain));

  // 4. Deviatoric trial stress.
  double s[6];
  metal_trial_deviator_(stress, de, g_mod, s);

  // 5, 6. Thermal and strength factors; the trial stress relative to the
  // back stress.
  const double f_t = metal_thermal_factor_(cmat, temperature, 0.9999);
  const double q = softened ? f_t * (1.0 + (cmat[c::kDamageStrength] - 1.0) * ratio) : f_t;
  if (xi != 0.0)
    for (int i = 0; i < 6; ++i) s[i] -= back[i] * q;

  // 7. Yield stress; past the plastic strain limit no further flow.
  double sigma_y = sigma_iso * q;
  hist[h::kYield] = sigma_y;
  if (eps_p > cmat[c::kPlasticStrainLimit]) {
    sigma_y = 1e20;
    if (damage_value < 1.0) damage_value = 1.0;
  }

  // 8. Trial check.
  double sigma_eff = 0.0, deps_est = 0.0, principal[3] = {0.0, 0.0, 0.0};
  int32_t plastic = 0;
  if (tresca == 0)
    vonmises_1_(g_mod, sigma_y, sigma_eff, s, deps_est, plastic);
  else
    tresca_1_(tresca, g_mod, sigma_y, sigma_eff, s, principal, deps_est, plastic);

  // 9. Hardening and return.
  double deps_p = 0.0, h_mod = 0.0;
  double alpha_new[6];
  for (int i = 0; i < 6; ++i) alpha_new[i] = back[i];
  if (plastic == 1) {
    const CurveState state{p,
                           eps_p + deps_est,
                           hist[h::kInitialYield],
                           temperature,
                           rate,
                           damage_value < 1.0 ? damage_value : 1.0,
                           fields,
                           nfield};
    double sigma_yh = 0.0;
    if (xi != 0.0) {
      // The stress on the isotropic surface plus the back stress: its
      // equivalent value is found on the curve, with the slope there.
      double total[6];
      for (int i = 0; i < 6; ++i) total[i] = s[i] * sigma_iso / sigma_eff + back[i];
      double equivalent;
      if (tresca == 0) {
        equivalent = eff_mises_(total);
      } else {
        double tp[3];
        eigval_3x3_symm_(total, tp);
        equivalent = return_detail::tresca_effective(
            tp, tresca, return_detail::inverse_exponent_single(tresca));
      }
      double abscissa = hist[h::kCurveAbscissa];
      curve.inverse(lc, equivalent, h_mod, abscissa,
                    tresca == 0 ? kMetalSearchStepMises : kMetalSearchStepTresca, &state);
      hist[h::kCurveAbscissa] = abscissa;
      sigma_yh = sigma_y + h_mod * q * deps_est;
    } else {
      const double sigma_h = curve.value(lc, eps_p + deps_est, &state);
      h_mod = (sigma_h - sigma_iso) / deps_est;
      sigma_yh = sigma_h * q;
    }
    const bool rated = cmat[c::kRateExponent] != 0.0 && dt > 1e-20;
    const double rc = cmat[c::kRateExponent], eps0 = cmat[c::kReferenceRate];
    if (tresca == 0) {
      if (rated)
        vonmises_2_rate_(g_mod, sigma_y, sigma_yh, sigma_eff, s, eps_p, deps_p, rc, eps0,
                         cmat[c::kAdditiveRate], dt, rate, variant.rate_passes);
      else
        vonmises_2_(sigma_y, sigma_yh, sigma_eff, s, deps_est, eps_p, deps_p);
    } else {
      int32_t iterations = 0;
      if (rated)
        tresca_2_rate_(tresca, g_mod, sigma_y, h_mod * q, sigma_eff, s, principal, deps_est, eps_p,
                       rc, eps0, dt, rate, deps_p, iterations, variant.rate_passes);
      else
        tresca_2_(tresca, g_mod, sigma_y, h_mod * q, sigma_eff, s, principal, eps_p, deps_p,
                  iterations);
    }
    if (!rated) {
      const double current = dt > 0.0 ? deps_p / dt : 0.0;
      rate = variant.smoothed_rate ? 0.99 * rate + 0.01 * current : current;
    }

    // 10. Isotropic and kinematic hardening, adiabatic heating.
    if (deps_p > 0.0) {
      sigma_iso += (1.0 - xi) * h_mod * deps_p;
      sigma_eff = eff_mises_(s);
      if (xi != 0.0 && sigma_eff > 0.0)
        for (int i = 0; i < 6; ++i)
          alpha_new[i] = back[i] + (xi * h_mod * deps_p / sigma_eff) * s[i];
      // The heat capacity curve, when the thermal property gives one, at
      // the temperature of the start of the step.
      const int32_t lcp = metal_detail::rounded(cmat[c::kHeatCapacityCurve]);
      const double cp = lcp > 0 ? curve.value(lcp, temperature, nullptr) : cmat[kHeatCapacity];
      if (cp != 0.0)
        temperature += cmat[kPlasticWorkConversion] * sigma_eff * deps_p / (cmat[kDensity] * cp);
      hist[h::kYield] = sigma_iso * q;
    }
  }

  // 11. The back stress of the start of the step is given back.
  if (xi != 0.0) {
    for (int i = 0; i < 6; ++i) s[i] += back[i] * q;
    for (int i = 0; i < 6; ++i) hist[h::kBackStress + i] = alpha_new[i];
    if (tresca == 0) {
      hist[h::kBackStressEffective] = eff_mises_(alpha_new);
    } else {
      double ap[3];
      eigval_3x3_symm_(alpha_new, ap);
      hist[h::kBackStressEffective] = return_detail::tresca_effective(
          ap, tresca, return_detail::inverse_exponent_single(tresca));
    }
  }

  // 12. Damage step.
  hist[h::kDamage] = damage_value;
  const int32_t mode = metal_detail::rounded(cmat[kFailureMode]);
  {
    const double pd = hist[h::kDamagePressure];
    DamageInput in{s,
                   eff_mises_(s),
                   pd != 0.0 ? pd : p,
                   strain,
                   eps_p,
                   variant.regularized != nullptr
                       ? deps_p * (1.0 + static_cast<double>(*variant.regularized))
                       : deps_p,
                   rate,
                   temperature,
                   eps_v,
                   hist + h::kTexture,
                   mode < 2 ? metal_detail::rounded(hist[h::kRegularise]) : 0,
                   volume};
    metal_damage_step_(cmat, hist, in, damage);
    rate = in.rate;
  }

  // 13. A failed point keeps its mean stress only.
  if (hist[h::kDamage] >= 1.0 && (mode == 0 || mode == 1 || mode == 6)) {
    for (int i = 0; i < 6; ++i) s[i] = 0.0;
    if (mode == 1) ++counter;
  }

  // 14. Stress and history.
  metal_store_stress_(s, p, stress);
  hist[h::kPlasticStrain] = eps_p;
  hist[h::kTemperature] = temperature;
  hist[h::kIsoYield] = sigma_iso;
  hist[h::kRate] = rate;
  hist[h::kVoidStrain] = void_strain;
}

// Start-up of one point (not for an element restored from a restart): the
// temperature, the initial stress, the texture, the initial yield stress and
// the current yield stress. The damage-size set-up is the caller's.
template <class Curve>
KESTROM_HD inline void init_mat_metal_point(const double* cmat, double* stress, double* hist,
                                            const double* fields, int32_t nfield,
                                            const Curve& curve) {
  using namespace mat_slot;
  namespace h = metal_hist;
  const double t_ref = cmat[kReferenceTemperature];
  const double temperature = hist[h::kTemperature] != 0.0 ? hist[h::kTemperature] : t_ref;
  const double thermal = cmat[kHeatExpansion] * (temperature - t_ref);
  if (t_ref == 0.0) hist[h::kVolumeOffset] += thermal;

  double p;
  if (eff_mises_(stress) != 0.0) {
    p = -(stress[kXX] + stress[kYY] + stress[kZZ]) / 3.0;
  } else {
    const double sigma = cmat[kBulkModulus] * (hist[h::kVolumeOffset] - thermal);
    stress[kXX] = stress[kYY] = stress[kZZ] = sigma;
    p = -sigma;
  }

  double* texture = hist + h::kTexture;
  if (texture[0] == 0.0 && texture[3] == 0.0 && texture[6] == 0.0)
    texture[0] = texture[4] = texture[8] = 1.0;

  const double xi = cmat[metal_slot::kKinematic];
  if (hist[h::kIsoYield] == 0.0) {
    double value = hist[h::kInitialYield];
    if (value == 0.0) {
      const double d = hist[h::kDamage];
      const CurveState state{p, 0.0, 0.0, temperature, 0.0, d < 1.0 ? d : 1.0, fields, nfield};
      const int32_t lc = metal_detail::rounded(cmat[metal_slot::kCurve]);
      value = curve.value(lc, xi != 0.0 ? 0.0 : hist[h::kPlasticStrain], &state);
      if (xi >= 0.5 && value == 0.0) value = 1e-4 * curve.value(lc, 0.01, &state);
    }
    hist[h::kInitialYield] = value;
    hist[h::kIsoYield] = value;
  }
  hist[h::kYield] = hist[h::kIsoYield] * metal_thermal_factor_(cmat, temperature, 0.99);
  hist[h::kDamagePressure] = 0.0;
  hist[h::kDamage2] = hist[h::kDamage];
  hist[h::kTemperature] = temperature;
}

// Damage models whose start-up reads the element size matrix.
KESTROM_HD inline bool metal_size_regularised_damage_(const double* cmat) {
  const int32_t model = metal_detail::rounded(cmat[mat_slot::kDamageModel]);
  return model == 14 || model == 16 || model == 19;
}
