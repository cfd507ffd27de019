// Johnson-Cook plasticity (type 2): isotropic hypoelastic-plastic metal with
// A + B eps_p^n hardening, logarithmic rate hardening on a filtered strain
// rate, thermal softening with a lower limit, adiabatic heating capped at the
// melting temperature, thermal expansion, a yield stress taken over from a
// welding simulation and a damage step. The point bodies are host-and-device.
//
// History (8 values, from 0): 0 eps_p, 1 filtered effective strain rate,
// 2 temperature, 3 damage, 4 second damage variable, 5 yield stress from a
// welding simulation, 6 yield stress without the rate factor, 7 volumetric
// strain offset of the pressure.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_point.h"

// x^n of the hardening and softening terms: a zero base and the linear
// exponent give pow's exact value without calling it (most points of a run
// are elastic at zero plastic strain, harden linearly or soften linearly).
KESTROM_HD inline double jc_hardening_power(double eps, double n) {
  if (n == 1.0) return eps;
  if (eps == 0.0 && n > 0.0) return 0.0;
  return pow(eps, n);
}

// e^n from p = eps^n of a nearby strain eps. A step e - eps small against eps
// takes the binomial series of (1 + (e - eps)/eps)^n to the fifth power
// (|(e - eps)/eps| < 1e-3: the rest is below 1e-18 of the result), saving
// the second power of a plastic point; else as jc_hardening_power.
KESTROM_HD inline double jc_hardening_power_near(double e, double eps, double p, double n) {
  if (n == 1.0) return e;
  const double step = e - eps;
  if (eps > 0.0 && fabs(step) < 1e-3 * eps) {  // no division for the steps pow takes
    const double x = step / eps;
    double t = 1.0 + (n - 4.0) * 0.2 * x;
    t = 1.0 + (n - 3.0) * 0.25 * x * t;
    t = 1.0 + (n - 2.0) * (1.0 / 3.0) * x * t;
    t = 1.0 + (n - 1.0) * 0.5 * x * t;
    return p + p * (n * x * t);
  }
  return jc_hardening_power(e, n);
}

// Stress update of one point.
template <class Damage>
KESTROM_HD inline void mat_jc_point(const double* strain, const double* deps, double* stress,
                                    int32_t& counter, double* hist, const double* cmat, double dt,
                                    Damage&& damage) {
  using namespace mat_slot;
  namespace h = hist_slot;
  const double g_mod = cmat[kShearModulus];
  const double a = cmat[kJcA];
  const double b = cmat[kJcB];
  const double n = cmat[kJcN];
  const double t0 = cmat[kJcRoomTemperature];
  const double tm = cmat[kJcMeltTemperature];
  double eps_p = hist[h::kJcPlasticStrain];
  double temperature = hist[h::kJcTemperature];

  // Welding take-over: below the transition strain the curve starts at the
  // welded yield stress and meets the card's curve at the transition strain.
  double a_w = a, b_w = b;
  const double eps_t = cmat[kJcTransitionStrain];
  const double weld = hist[h::kJcWeldYield];
  if (eps_t > eps_p && a > weld) {
    b_w = b + (a - weld) / pow(eps_t, n);
    a_w = weld;
  }

  // Thermal factor.
  double r_fac = 1.0;
  if (cmat[kJcM] != 0.0 && temperature > t0) {
    const double soft =
        cmat[kJcSofteningD] -
        cmat[kJcSofteningE] * jc_hardening_power((temperature - t0) / (tm - t0), cmat[kJcM]);
    const double limit = cmat[kJcSofteningLimit];
    r_fac = soft > limit ? soft : limit;
  }

  // Rate factor on the filtered equivalent strain rate of the increment.
  double rate = hist[h::kJcRate];
  double s_fac = 1.0;
  const double c = cmat[kJcC];
  if (c != 0.0) {
    const double dmean = (deps[kXX] + deps[kYY] + deps[kZZ]) / 3.0;
    double de2 = 0.0;
    for (int i = 0; i < 3; ++i) de2 += (deps[i] - dmean) * (deps[i] - dmean);
    for (int i = 3; i < 6; ++i) de2 += 0.5 * deps[i] * deps[i];  // 2 (gamma/2)^2
    const double deps_eq = sqrt(2.0 / 3.0 * de2);
    // The reciprocals do not wait for the increment: products keep the
    // divisions off the chain of the point.
    const double inv_dt = 1.0 / dt;
    const double eps0 = cmat[kJcReferenceRate];
    const double inv_eps0 = 1.0 / eps0;
    rate = 0.9 * rate + 0.1 * deps_eq * inv_dt;
    if (rate > eps0) s_fac = 1.0 + c * log(rate * inv_eps0);
  }

  const double scale = r_fac * s_fac;
  const double power = jc_hardening_power(eps_p, n);
  const double yield_rate_free = r_fac * (a_w + b_w * power);
  const double sigma_y = scale * (a_w + b_w * power);
  const double eps_0 = eps_p;
  auto yield_at = [&](double eps) {
    return scale * (a_w + b_w * jc_hardening_power_near(eps, eps_0, power, n));
  };
  MetalUpdate u;
  isotropic_metal_update_(strain, deps, stress, g_mod, cmat[kBulkModulus],
                          cmat[kHeatExpansion] * (temperature - cmat[kReferenceTemperature]),
                          hist[h::kJcVolumeOffset], sigma_y, eps_p, yield_at, u);

  // Adiabatic heating, never above the melting temperature.
  const double cp = cmat[kJcHeatCapacity];
  if (u.plastic == 1 && cp != 0.0) {
    const double t_new =
        temperature + cmat[kJcHeatFraction] * u.sigma_eff * u.deps_p / (cmat[kDensity] * cp);
    temperature = t_new <= tm ? t_new : tm;
  }

  DamageInput in{u.s, u.sigma_eff, u.p, strain, eps_p, u.deps_p, rate, temperature, u.eps_v};
  material_damage_step(cmat, hist[h::kJcDamage], hist[h::kJcDamage2], in, u.s, counter, damage);

  metal_store_stress_(u.s, u.p, stress);
  hist[h::kJcRate] = in.rate;
  hist[h::kJcTemperature] = temperature;
  hist[h::kJcYield] = yield_rate_free;
  hist[h::kJcPlasticStrain] = eps_p;
}

// Start-up of one point: the temperature from T0 (or T_ref) when unset, the
// constrained thermal stress of a first start, the welded and rate-free yield
// stresses from A when unset. The record defaults come first, once per
// material (init_mat_jc_cmat_).
KESTROM_HD inline void init_mat_jc_point(const double* cmat, double* stress, double* hist) {
  using namespace mat_slot;
  namespace h = hist_slot;
  double& temperature = hist[h::kJcTemperature];
  if (temperature == 0.0) {
    const double t0 = cmat[kJcRoomTemperature];
    temperature = t0 != 0.0 ? t0 : cmat[kReferenceTemperature];
  }
  bool unstressed = true;
  for (int i = 0; i < 6; ++i) unstressed = unstressed && stress[i] == 0.0;
  if (unstressed && hist[h::kJcWeldYield] == 0.0) {
    const double sigma =
        -cmat[kBulkModulus] * cmat[kHeatExpansion] * (temperature - cmat[kReferenceTemperature]);
    stress[kXX] = stress[kYY] = stress[kZZ] = sigma;
  }
  if (hist[h::kJcWeldYield] == 0.0) hist[h::kJcWeldYield] = cmat[kJcA];
  if (hist[h::kJcYield] == 0.0) hist[h::kJcYield] = cmat[kJcA];
}

// Record defaults of a Johnson-Cook material, applied once before its points
// start: d, e and the transition strain 0 become 1; a thermal property
// without heat capacity or work conversion takes Cp and k of the card; the
// rate and temperatures of damage model 1 default to eps0, T0 and Tm.
KESTROM_HD inline void init_mat_jc_cmat_(double* cmat) {
  using namespace mat_slot;
  if (cmat[kJcSofteningD] == 0.0) cmat[kJcSofteningD] = 1.0;
  if (cmat[kJcSofteningE] == 0.0) cmat[kJcSofteningE] = 1.0;
  if (cmat[kJcTransitionStrain] == 0.0) cmat[kJcTransitionStrain] = 1.0;
  if (cmat[kThermalModel] != 0.0) {
    if (cmat[kHeatCapacity] == 0.0) cmat[kHeatCapacity] = cmat[kJcHeatCapacity];
    if (cmat[kPlasticWorkConversion] == 0.0) cmat[kPlasticWorkConversion] = cmat[kJcHeatFraction];
  }
  if (material_detail::rounded(cmat[kDamageModel]) == 1) {
    const double eps0 = cmat[kJcReferenceRate];
    if (cmat[kJcDamageReferenceRate] == 0.0)
      cmat[kJcDamageReferenceRate] = eps0 != 0.0 ? eps0 : 1.0;
    if (cmat[kJcDamageRoomTemperature] == 0.0)
      cmat[kJcDamageRoomTemperature] = cmat[kJcRoomTemperature];
    if (cmat[kJcDamageMeltTemperature] == 0.0)
      cmat[kJcDamageMeltTemperature] = cmat[kJcMeltTemperature];
  }
}

// CPU routines of the material stage (argument lists of the dispatch tables;
// dt from the global record).
void mat_jc_(const double* strain, const double* deps, double* stress, int32_t& counter,
             double* hist, const double* cmat);
void init_mat_jc_(const double* cmat, double* stress, double* hist);
