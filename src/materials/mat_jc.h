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

// Card values of the stress update, read once per element: locals stay in
// registers across the points (the record could alias the point arrays), and
// the reciprocals wait for no point.
struct JcConstants {
  double g_mod, k_mod, density;
  double a, b, n, c, m, t0, tm, eps0;
  double cp, heat_fraction, soft_d, soft_e, eps_t, soft_limit;
  double alpha, t_ref;
  double inv_dt, inv_eps0;  // with a rate term only
  double inv_3g;
};

KESTROM_HD inline JcConstants jc_constants_(const double* cmat, double dt) {
  using namespace mat_slot;
  JcConstants k;
  k.g_mod = cmat[kShearModulus];
  k.k_mod = cmat[kBulkModulus];
  k.density = cmat[kDensity];
  k.a = cmat[kJcA];
  k.b = cmat[kJcB];
  k.n = cmat[kJcN];
  k.c = cmat[kJcC];
  k.m = cmat[kJcM];
  k.t0 = cmat[kJcRoomTemperature];
  k.tm = cmat[kJcMeltTemperature];
  k.eps0 = cmat[kJcReferenceRate];
  k.cp = cmat[kJcHeatCapacity];
  k.heat_fraction = cmat[kJcHeatFraction];
  k.soft_d = cmat[kJcSofteningD];
  k.soft_e = cmat[kJcSofteningE];
  k.eps_t = cmat[kJcTransitionStrain];
  k.soft_limit = cmat[kJcSofteningLimit];
  k.alpha = cmat[kHeatExpansion];
  k.t_ref = cmat[kReferenceTemperature];
  k.inv_dt = k.c != 0.0 ? 1.0 / dt : 0.0;
  k.inv_eps0 = k.c != 0.0 ? 1.0 / k.eps0 : 0.0;
  k.inv_3g = 1.0 / (3.0 * k.g_mod);
  return k;
}

// State of one point between the phases of its stress update.
struct JcPhase {
  double eps_p;        // plastic strain, advanced by the return
  double eps_0;        // plastic strain at the start of the step
  double temperature;  // after adiabatic heating once stored
  double rate;         // filtered effective strain rate
  double a_w, b_w;     // hardening constants after the welding take-over
  double scale;        // thermal times rate factor
  double power;        // eps_0^n
  double sigma_y;      // yield stress at eps_0
  double yield_rate_free;
  double deps_est;  // first estimate of the plastic increment
  MetalUpdate u;
};

// First phase of a point: the pressure from the total strain with the
// thermal strain and the volumetric offset, the deviatoric trial stress and
// its effective stress, and the filtered effective strain rate.
KESTROM_HD inline void jc_phase_trial_(const double* strain, const double* deps,
                                       const double* stress, const double* hist,
                                       const JcConstants& k, JcPhase& q) {
  namespace h = hist_slot;
  const double eps_p = hist[h::kJcPlasticStrain];
  const double temperature = hist[h::kJcTemperature];
  q.eps_p = eps_p;
  q.eps_0 = eps_p;
  q.temperature = temperature;

  MetalUpdate& u = q.u;
  const double thermal_strain = k.alpha * (temperature - k.t_ref);
  u.eps_v = strain[kXX] + strain[kYY] + strain[kZZ] - thermal_strain;
  u.p = -k.k_mod * (u.eps_v + hist[h::kJcVolumeOffset]);
  metal_trial_deviator_(stress, deps, k.g_mod, u.s);
  u.sigma_eff = eff_mises_(u.s);
  u.deps_p = 0.0;

  // Filtered equivalent strain rate of the increment (for the rate factor).
  double rate = hist[h::kJcRate];
  if (k.c != 0.0) {
    const double dmean = (deps[kXX] + deps[kYY] + deps[kZZ]) / 3.0;
    double de2 = 0.0;
    for (int i = 0; i < 3; ++i) de2 += (deps[i] - dmean) * (deps[i] - dmean);
    for (int i = 3; i < 6; ++i) de2 += 0.5 * deps[i] * deps[i];  // 2 (gamma/2)^2
    const double deps_eq = sqrt(2.0 / 3.0 * de2);
    rate = 0.9 * rate + 0.1 * deps_eq * k.inv_dt;
  }
  q.rate = rate;
}

// Second phase of a point: the yield stress at the start of the step
// (welding take-over, thermal and rate factors, hardening power) and the
// trial check of vonmises_1_ on the effective stress of the first phase:
// plastic above 1.00001 sigma_y with the first estimate (sigma_eff -
// sigma_y) / (3G).
KESTROM_HD inline void jc_phase_yield_(const double* hist, const JcConstants& k, JcPhase& q) {
  const double eps_p = q.eps_0;
  const double temperature = q.temperature;

  // Welding take-over: below the transition strain the curve starts at the
  // welded yield stress and meets the card's curve at the transition strain.
  double a_w = k.a, b_w = k.b;
  const double weld = hist[hist_slot::kJcWeldYield];
  if (k.eps_t > eps_p && k.a > weld) {
    b_w = k.b + (k.a - weld) / pow(k.eps_t, k.n);
    a_w = weld;
  }

  // Thermal factor.
  double r_fac = 1.0;
  if (k.m != 0.0 && temperature > k.t0) {
    const double soft =
        k.soft_d - k.soft_e * jc_hardening_power((temperature - k.t0) / (k.tm - k.t0), k.m);
    r_fac = soft > k.soft_limit ? soft : k.soft_limit;
  }

  // Rate factor on the filtered rate.
  double s_fac = 1.0;
  if (k.c != 0.0 && q.rate > k.eps0) s_fac = 1.0 + k.c * log(q.rate * k.inv_eps0);

  const double scale = r_fac * s_fac;
  const double power = jc_hardening_power(eps_p, k.n);
  q.a_w = a_w;
  q.b_w = b_w;
  q.scale = scale;
  q.power = power;
  q.yield_rate_free = r_fac * (a_w + b_w * power);
  q.sigma_y = scale * (a_w + b_w * power);

  q.deps_est = 0.0;
  q.u.plastic = 0;
  if (q.u.sigma_eff > kYieldMargin * q.sigma_y) {
    q.u.plastic = 1;
    q.deps_est = (q.u.sigma_eff - q.sigma_y) * k.inv_3g;
  }
}

// Third phase of a point: the secant return of a plastic trial state with
// the yield stress at eps_0 + deps_est.
KESTROM_HD inline void jc_phase_return_(const JcConstants& k, JcPhase& q) {
  if (q.u.plastic != 1) return;
  const double sigma_y1 =
      q.scale *
      (q.a_w + q.b_w * jc_hardening_power_near(q.eps_0 + q.deps_est, q.eps_0, q.power, k.n));
  vonmises_2_(q.sigma_y, sigma_y1, q.u.sigma_eff, q.u.s, q.deps_est, q.eps_p, q.u.deps_p);
}

// Last phase of a point: adiabatic heating, the damage step, the stress and
// the history.
template <class Damage>
KESTROM_HD inline void jc_phase_store_(const double* strain, double* stress, int32_t& counter,
                                       double* hist, const double* cmat, const JcConstants& k,
                                       JcPhase& q, Damage&& damage) {
  namespace h = hist_slot;
  MetalUpdate& u = q.u;
  // Adiabatic heating, never above the melting temperature.
  if (u.plastic == 1 && k.cp != 0.0) {
    const double t_new =
        q.temperature + k.heat_fraction * u.sigma_eff * u.deps_p / (k.density * k.cp);
    q.temperature = t_new <= k.tm ? t_new : k.tm;
  }

  DamageInput in{u.s, u.sigma_eff, u.p, strain, q.eps_p, u.deps_p, q.rate, q.temperature, u.eps_v};
  material_damage_step(cmat, hist[h::kJcDamage], hist[h::kJcDamage2], in, u.s, counter, damage);

  metal_store_stress_(u.s, u.p, stress);
  hist[h::kJcRate] = in.rate;
  hist[h::kJcTemperature] = q.temperature;
  hist[h::kJcYield] = q.yield_rate_free;
  hist[h::kJcPlasticStrain] = q.eps_p;
}

// Stress update of one point (the device body).
template <class Damage>
KESTROM_HD inline void mat_jc_point(const double* strain, const double* deps, double* stress,
                                    int32_t& counter, double* hist, const double* cmat, double dt,
                                    Damage&& damage) {
  const JcConstants k = jc_constants_(cmat, dt);
  JcPhase q;
  jc_phase_trial_(strain, deps, stress, hist, k, q);
  jc_phase_yield_(hist, k, q);
  jc_phase_return_(k, q);
  jc_phase_store_(strain, stress, counter, hist, cmat, k, q, damage);
}

// Points of an element taken through each phase together.
inline constexpr int32_t kJcPhasePoints = 8;

// Stress update of the nip points of one element on the CPU, point k at
// strain/deps/stress + 6k and hist + k * nsv: each phase runs over up to
// eight points before the next starts, so the independent square-root,
// logarithm, power and division chains of the points overlap. The same
// phases as mat_jc_point, so the results are the same bit for bit.
template <class Damage>
inline void mat_jc_element_(int32_t nip, const double* strain, const double* deps, double* stress,
                            int32_t& counter, double* hist, int32_t nsv, const double* cmat,
                            double dt, Damage&& damage) {
  const JcConstants k = jc_constants_(cmat, dt);
  JcPhase q[kJcPhasePoints];
  for (int32_t first = 0; first < nip; first += kJcPhasePoints) {
    const int32_t m = nip - first < kJcPhasePoints ? nip - first : kJcPhasePoints;
    const double* e = strain + 6LL * first;
    const double* d = deps + 6LL * first;
    double* s = stress + 6LL * first;
    double* h = hist + static_cast<int64_t>(first) * nsv;
    for (int32_t p = 0; p < m; ++p)
      jc_phase_trial_(e + 6 * p, d + 6 * p, s + 6 * p, h + p * nsv, k, q[p]);
    for (int32_t p = 0; p < m; ++p) jc_phase_yield_(h + p * nsv, k, q[p]);
    for (int32_t p = 0; p < m; ++p) jc_phase_return_(k, q[p]);
    for (int32_t p = 0; p < m; ++p)
      jc_phase_store_(e + 6 * p, s + 6 * p, counter, h + p * nsv, cmat, k, q[p], damage);
  }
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
