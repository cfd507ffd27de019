// Johnson-Cook plasticity (type 2): isotropic hypoelastic-plastic metal with
// A + B eps_p^n hardening, logarithmic rate hardening on a filtered strain
// rate, thermal softening with a lower limit, adiabatic heating capped at the
// melting temperature, thermal expansion, a yield stress taken over from a
// welding simulation and a damage step. The phase bodies are host-and-device
// templates over the number type: mat_jc_point runs them on one point (the
// device body), mat_jc_element_ across an element's points in vector lanes
// (mat_jc.cpp, mat_jc_lanes.h), bitwise the same per point.
//
// History (8 values, from 0): 0 eps_p, 1 filtered effective strain rate,
// 2 temperature, 3 damage, 4 second damage variable, 5 yield stress from a
// welding simulation, 6 yield stress without the rate factor, 7 volumetric
// strain offset of the pressure.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "lane_power.h"
#include "materials/element_pass.h"
#include "materials/material_point.h"

// x^n of the hardening and softening terms by lane_power (within about half
// an ulp of the exact power; std pow for bases and results it does not take):
// a zero base and the linear exponent give the exact value without it (most
// points of a run are elastic at zero plastic strain, harden linearly or
// soften linearly).
KESTROM_HD inline double jc_hardening_power(double eps, double n) {
  if (n == 1.0) return eps;
  if (eps == 0.0 && n > 0.0) return 0.0;
  return lane_power::power(eps, n);
}

// The logarithm of the rate factor, lane_power's (within about half an ulp;
// std log where its kernel does not hold).
KESTROM_HD inline double jc_rate_log(double x) {
  return lane_power::logarithm(x);
}

// p (1 + step/eps)^n from p = eps^n by the binomial series to the fifth
// power (for |step/eps| < 1e-3 the rest is below 1e-18 of the result).
template <class T>
KESTROM_HD KESTROM_INLINE inline T jc_power_series_(T step, T eps, T p, double n) {
  const T x = step / eps;
  T t = 1.0 + (n - 4.0) * 0.2 * x;
  t = 1.0 + (n - 3.0) * 0.25 * x * t;
  t = 1.0 + (n - 2.0) * (1.0 / 3.0) * x * t;
  t = 1.0 + (n - 1.0) * 0.5 * x * t;
  return p + p * (n * x * t);
}

// e^n from p = eps^n of a nearby strain eps. A step e - eps small against eps
// takes the binomial series (jc_power_series_), saving the second power of a
// plastic point; else as jc_hardening_power.
KESTROM_HD inline double jc_hardening_power_near(double e, double eps, double p, double n) {
  if (n == 1.0) return e;
  const double step = e - eps;
  if (eps > 0.0 && fabs(step) < 1e-3 * eps)  // no division for the steps pow takes
    return jc_power_series_(step, eps, p, n);
  return jc_hardening_power(e, n);
}

// ---------------------------------------------------------------------------
// Branches of the phase bodies. The phases below are templates over the
// number type: double (one point, the device body) or lanes::Lanes<W> (W
// points, the CPU element update, whose overloads are in mat_jc_lanes.h).
// A per-point branch is a mask: one point takes its side alone, W points
// compute a side that any of them takes and select lane by lane. Powers and
// logarithms run in the lanes (jc_powers, jc_logs) where the processor has
// fused multiply-adds on four lanes, else scalar for the lanes that need
// them; either way bitwise the scalar value. The sides are lambdas inlined
// always: a lane value never crosses a call between the AVX2 body and code
// built without it (their calling conventions for 32-byte values differ).
// ---------------------------------------------------------------------------

KESTROM_HD KESTROM_INLINE inline bool jc_any(bool m) {
  return m;
}
KESTROM_HD KESTROM_INLINE inline bool jc_and(bool a, bool b) {
  return a && b;
}
KESTROM_HD KESTROM_INLINE inline bool jc_and_not(bool a, bool b) {
  return a && !b;
}
KESTROM_HD KESTROM_INLINE inline double jc_select(bool m, double a, double b) {
  return m ? a : b;
}
// f() where m holds, else otherwise; f runs only when needed.
template <class F>
KESTROM_HD KESTROM_INLINE inline double jc_where(bool m, F&& f, double otherwise) {
  return m ? f() : otherwise;
}
// f() where m holds, else g().
template <class F, class G>
KESTROM_HD KESTROM_INLINE inline double jc_branch(bool m, F&& f, G&& g) {
  return m ? f() : g();
}
// The scalar function f of x where m holds, else x.
template <class F>
KESTROM_HD KESTROM_INLINE inline double jc_each(bool m, double x, F&& f) {
  return m ? f(x) : x;
}

// jc_hardening_power of x where m holds, x elsewhere (mat_jc_lanes.h has the
// lanes' form).
KESTROM_HD KESTROM_INLINE inline double jc_powers(bool m, double x, double n) {
  return m ? jc_hardening_power(x, n) : x;
}
// jc_rate_log of x where m holds, x elsewhere.
KESTROM_HD KESTROM_INLINE inline double jc_logs(bool m, double x) {
  return m ? jc_rate_log(x) : x;
}

// jc_hardening_power of x where m holds (x elsewhere).
template <class T, class M>
KESTROM_HD KESTROM_INLINE inline T jc_power_(M m, T x, double n) {
  if (n == 1.0) return x;
  return jc_powers(m, x, n);
}

// jc_hardening_power_near where m holds.
template <class T, class M>
KESTROM_HD KESTROM_INLINE inline T jc_power_near_(M m, T e, T eps, T p, double n) {
  if (n == 1.0) return e;
  const T step = e - eps;
  const auto near = jc_and(eps > 0.0, fabs(step) < 1e-3 * eps);
  const auto far = jc_and_not(m, near);
  const auto series_side = [&]() KESTROM_INLINE { return jc_power_series_(step, eps, p, n); };
  const auto power_side = [&]() KESTROM_INLINE { return jc_powers(far, e, n); };
  return jc_branch(near, series_side, power_side);
}

// Card values of the stress update, read once per element: locals stay in
// registers across the points (the record could alias the point arrays), and
// the reciprocals wait for no point.
struct JcConstants {
  double g_mod, k_mod, density;
  double a, b, n, c, m, t0, tm, eps0;
  double cp, heat_fraction, soft_d, soft_e, eps_t, soft_limit;
  double alpha, t_ref;
  double inv_dt;
  double inv_eps0;  // with a rate term only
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
  k.inv_dt = dt > 0.0 ? 1.0 / dt : 0.0;
  k.inv_eps0 = k.c != 0.0 ? 1.0 / k.eps0 : 0.0;
  k.inv_3g = 1.0 / (3.0 * k.g_mod);
  return k;
}

// State of a point (or of W points) between the phases of its stress update.
template <class T>
struct JcPhase {
  using Mask = decltype(T() > T());
  T eps_p;        // plastic strain, advanced by the return
  T eps_0;        // plastic strain at the start of the step
  T temperature;  // after adiabatic heating once stored
  T rate;         // filtered effective strain rate
  T a_w, b_w;     // hardening constants after the welding take-over
  T scale;        // thermal times rate factor
  T power;        // eps_0^n
  T sigma_y;      // yield stress at eps_0
  T yield_rate_free;
  T deps_est;    // first estimate of the plastic increment
  T p;           // pressure
  T eps_v;       // volumetric strain with thermal correction, no offset
  T s[6];        // deviatoric stress, on the surface when plastic
  T sigma_eff;   // effective stress (trial when elastic)
  T deps_p;      // plastic strain increment
  Mask plastic;  // the return ran
};

// First phase: the pressure from the total strain (normal components) with
// the thermal strain and the volumetric offset, the deviatoric trial stress
// (the deviator of the stress plus 2G dev(deps), shears plus G times the
// engineering shear increment) and its von Mises value, and the filtered
// effective strain rate. The rate is filtered on every step, with or without
// a rate term: the damage step and the sensors read it, and a rate kept at
// its first value would freeze the rate factor of the failure strain.
template <class T>
KESTROM_HD KESTROM_INLINE inline void jc_phase_trial_(const T* strain, const T* deps,
                                                      const T* stress, T eps_p, T temperature,
                                                      T rate, T offset, const JcConstants& k,
                                                      JcPhase<T>& q) {
  q.eps_p = eps_p;
  q.eps_0 = eps_p;
  q.temperature = temperature;

  const T thermal_strain = k.alpha * (temperature - k.t_ref);
  q.eps_v = strain[kXX] + strain[kYY] + strain[kZZ] - thermal_strain;
  q.p = -k.k_mod * (q.eps_v + offset);
  const T mean = (stress[kXX] + stress[kYY] + stress[kZZ]) / 3.0;
  const T dmean = (deps[kXX] + deps[kYY] + deps[kZZ]) / 3.0;
  for (int i = 0; i < 3; ++i) q.s[i] = stress[i] - mean + 2.0 * k.g_mod * (deps[i] - dmean);
  for (int i = 3; i < 6; ++i) q.s[i] = stress[i] + k.g_mod * deps[i];
  const T* s = q.s;
  q.sigma_eff = sqrt(1.5 * (s[kXX] * s[kXX] + s[kYY] * s[kYY] + s[kZZ] * s[kZZ]) +
                     3.0 * (s[kXY] * s[kXY] + s[kYZ] * s[kYZ] + s[kXZ] * s[kXZ]));
  q.deps_p = 0.0;

  // Filtered equivalent strain rate of the increment.
  T de2 = 0.0;
  for (int i = 0; i < 3; ++i) de2 += (deps[i] - dmean) * (deps[i] - dmean);
  for (int i = 3; i < 6; ++i) de2 += 0.5 * deps[i] * deps[i];  // 2 (gamma/2)^2
  const T deps_eq = sqrt(2.0 / 3.0 * de2);
  q.rate = 0.9 * rate + 0.1 * deps_eq * k.inv_dt;
}

// Second phase: the yield stress at the start of the step (welding
// take-over, thermal and rate factors, hardening power) and the trial check
// of vonmises_1_: plastic above 1.00001 sigma_y with the first estimate
// (sigma_eff - sigma_y) / (3G). weld: the welded yield stress of the history.
template <class T>
KESTROM_HD KESTROM_INLINE inline void jc_phase_yield_(T weld, const JcConstants& k, JcPhase<T>& q) {
  const T eps_p = q.eps_0;
  const T temperature = q.temperature;

  // Welding take-over: below the transition strain the curve starts at the
  // welded yield stress and meets the card's curve at the transition strain.
  const auto welded = jc_and(k.eps_t > eps_p, k.a > weld);
  q.b_w = jc_where(
      welded, [&]() KESTROM_INLINE { return k.b + (k.a - weld) / pow(k.eps_t, k.n); }, T(k.b));
  q.a_w = jc_select(welded, weld, T(k.a));

  // Thermal factor.
  T r_fac = 1.0;
  if (k.m != 0.0) {
    const auto hot = temperature > k.t0;
    r_fac = jc_where(
        hot,
        [&]() KESTROM_INLINE {
          const T soft =
              k.soft_d - k.soft_e * jc_power_(hot, (temperature - k.t0) / (k.tm - k.t0), k.m);
          return jc_select(soft > k.soft_limit, soft, T(k.soft_limit));
        },
        T(1.0));
  }

  // Rate factor on the filtered rate.
  T s_fac = 1.0;
  if (k.c != 0.0) {
    const auto fast = q.rate > k.eps0;
    s_fac = jc_where(
        fast, [&]() KESTROM_INLINE { return 1.0 + k.c * jc_logs(fast, q.rate * k.inv_eps0); },
        T(1.0));
  }

  const T scale = r_fac * s_fac;
  const T power = jc_power_(true, eps_p, k.n);
  q.scale = scale;
  q.power = power;
  q.yield_rate_free = r_fac * (q.a_w + q.b_w * power);
  q.sigma_y = scale * (q.a_w + q.b_w * power);

  q.plastic = q.sigma_eff > kYieldMargin * q.sigma_y;
  q.deps_est = jc_select(q.plastic, (q.sigma_eff - q.sigma_y) * k.inv_3g, T(0.0));
}

// Third phase: the secant return of vonmises_2_ for a plastic trial state,
// with the yield stress at eps_0 + deps_est; a softening secant steeper than
// the elastic slope is floored so the ratio stays at most 2.
template <class T>
KESTROM_HD KESTROM_INLINE inline void jc_phase_return_(const JcConstants& k, JcPhase<T>& q) {
  const auto plastic = q.plastic;
  if (!jc_any(plastic)) return;
  const T sigma_y1 = q.scale * (q.a_w + q.b_w * jc_power_near_(plastic, q.eps_0 + q.deps_est,
                                                               q.eps_0, q.power, k.n));
  const T inv_eff = 1.0 / q.sigma_eff;  // does not wait for the secant
  const T d = q.sigma_eff - q.sigma_y;
  const T h = sigma_y1 - q.sigma_y + d;
  const T floor = 0.5 * d;
  const T ratio = d / jc_select(h > floor, h, floor);
  const T deps_p = ratio * q.deps_est;
  const T factor = (q.sigma_eff - ratio * d) * inv_eff;
  q.deps_p = jc_select(plastic, deps_p, q.deps_p);
  q.eps_p = jc_select(plastic, q.eps_p + deps_p, q.eps_p);
  for (int i = 0; i < 6; ++i) q.s[i] = jc_select(plastic, q.s[i] * factor, q.s[i]);
  q.sigma_eff = jc_select(plastic, q.sigma_eff * factor, q.sigma_eff);
}

// Fourth phase: adiabatic heating of a plastic point, never above the
// melting temperature. A card without heat capacity (or density) does not
// heat: rho Cp = 0 would make the temperature infinite.
template <class T>
KESTROM_HD KESTROM_INLINE inline void jc_phase_heat_(const JcConstants& k, JcPhase<T>& q) {
  if (k.density * k.cp == 0.0) return;
  q.temperature = jc_where(
      q.plastic,
      [&]() KESTROM_INLINE {
        const T t_new =
            q.temperature + k.heat_fraction * q.sigma_eff * q.deps_p / (k.density * k.cp);
        return jc_select(t_new <= k.tm, t_new, T(k.tm));
      },
      q.temperature);
}

// Last phase of one point: the damage step, the stress and the history. s is
// the deviator of the point (cleared by a failing damage step).
template <class Damage>
KESTROM_HD inline void jc_phase_store_(const double* strain, double* stress, int32_t& counter,
                                       double* hist, const double* cmat, double* s, double p,
                                       double sigma_eff, double eps_p, double deps_p, double rate,
                                       double temperature, double eps_v, double yield_rate_free,
                                       Damage&& damage) {
  namespace h = hist_slot;
  DamageInput in{s, sigma_eff, p, strain, eps_p, deps_p, rate, temperature, eps_v};
  material_damage_step(cmat, hist[h::kJcDamage], hist[h::kJcDamage2], in, s, counter, damage);
  metal_store_stress_(s, p, stress);
  hist[h::kJcRate] = in.rate;
  hist[h::kJcTemperature] = temperature;
  hist[h::kJcYield] = yield_rate_free;
  hist[h::kJcPlasticStrain] = eps_p;
}

// The device's differences from the CPU routine, all off by default:
// softening_floor keeps the thermal softening factor at least
// kJcSofteningFloor (the CPU only at the card's limit); rate_floor keeps the
// filtered strain rate, which the rate factor, the damage step and slot 1
// read, at least eps0; pressure, when given, is the point's pressure from the
// equation of state (else -K times the volumetric strain with its offset);
// split_limit reads the thermal node split limit (slot 20, which the CPU
// only echoes): with a damage model, a point whose damage passes
// kJcSplitDamage above that temperature keeps kJcSplitDamage and loses its
// deviator instead of failing.
struct JcVariant {
  bool softening_floor = false;
  bool rate_floor = false;
  const double* pressure = nullptr;
  bool split_limit = false;
};

// The device's lower bound of the thermal softening factor.
inline constexpr double kJcSofteningFloor = 1.0e-4;

// The damage a point above the thermal node split limit keeps.
inline constexpr double kJcSplitDamage = 0.9999;

// The damage step of a point under the thermal node split limit: damage
// past kJcSplitDamage at a temperature above the limit is held there (so the
// failure consequence does not count the point) and `split` is raised.
template <class Damage>
struct JcSplitDamage {
  Damage& damage;
  double limit;
  bool& split;
  KESTROM_HD void operator()(const double* cmat, double& d, double& second,
                             DamageInput& in) const {
    damage(cmat, d, second, in);
    if (d > kJcSplitDamage && in.temperature > limit) {
      d = kJcSplitDamage;
      split = true;
    }
  }
};

// Stress update of one point (the device body).
template <class Damage>
KESTROM_HD inline void mat_jc_point(const double* strain, const double* deps, double* stress,
                                    int32_t& counter, double* hist, const double* cmat, double dt,
                                    Damage&& damage, const JcVariant& variant = {}) {
  namespace h = hist_slot;
  JcConstants k = jc_constants_(cmat, dt);
  // max(limit, floor, d - e T*^m) is max(d - e T*^m, max(limit, floor)).
  if (variant.softening_floor && !(k.soft_limit >= kJcSofteningFloor))
    k.soft_limit = kJcSofteningFloor;
  JcPhase<double> q;
  jc_phase_trial_(strain, deps, stress, hist[h::kJcPlasticStrain], hist[h::kJcTemperature],
                  hist[h::kJcRate], hist[h::kJcVolumeOffset], k, q);
  if (variant.rate_floor && !(q.rate >= k.eps0)) q.rate = k.eps0;
  if (variant.pressure != nullptr) q.p = *variant.pressure;
  jc_phase_yield_(hist[h::kJcWeldYield], k, q);
  jc_phase_return_(k, q);
  jc_phase_heat_(k, q);
  const double split_limit = cmat[mat_slot::kJcSplitLimit];
  if (variant.split_limit && split_limit > 0.0) {
    bool split = false;
    jc_phase_store_(strain, stress, counter, hist, cmat, q.s, q.p, q.sigma_eff, q.eps_p, q.deps_p,
                    q.rate, q.temperature, q.eps_v, q.yield_rate_free,
                    JcSplitDamage<std::remove_reference_t<Damage>>{damage, split_limit, split});
    if (split) {
      for (int i = 0; i < 3; ++i) stress[i] = -q.p;
      for (int i = 3; i < 6; ++i) stress[i] = 0.0;
    }
    return;
  }
  jc_phase_store_(strain, stress, counter, hist, cmat, q.s, q.p, q.sigma_eff, q.eps_p, q.deps_p,
                  q.rate, q.temperature, q.eps_v, q.yield_rate_free, damage);
}

// The damage step of a caller, handed to the compiled element update.
struct JcDamageHook {
  void (*call)(void* hook, const double* cmat, double& damage, double& second, DamageInput& in);
  void* hook;
  void operator()(const double* cmat, double& damage, double& second, DamageInput& in) const {
    call(hook, cmat, damage, second, in);
  }
};

// Stress update of the nip points of one element on the CPU, point k at
// strain/deps/stress + 6k and hist + k * nsv, with the phases of
// mat_jc_point run across the points in vector registers (lanes of width 4
// where the processor has AVX2 and FMA, else 2; width 2 or 4 forces one):
// the same operations lane by lane, so every point gets bitwise the result
// of mat_jc_point. Returns the width used.
int32_t mat_jc_element_lanes_(int32_t width, int32_t nip, const double* strain, const double* deps,
                              double* stress, int32_t& counter, double* hist, int32_t nsv,
                              const double* cmat, double dt, const JcDamageHook& damage);

// One active element of 4 or 8 points of a card without damage model, not
// held and without equation of state, for mat_jc_element_pass_ (kNotTaken:
// no AVX2 and FMA, or another point count).
using JcElementPass = ElementPassArgs;
using JcPass = ElementPass;

// The stage's whole update of such an element in one pass over its arrays,
// bitwise what the general element update does with mat_jc_element_: the
// strain-increment check, the stress power before, the stress update, the
// stress range check, the stress power after, the point energies (eint) and
// each point's energy half in adds[p] (for the caller's sum, in point order).
// k: jc_constants_ of the card and step.
JcPass mat_jc_element_pass_(int32_t nip, const JcElementPass& a, const JcConstants& k,
                            double* adds);

// The element update of the CPU material stage (mat_jc_element_lanes_ at the
// widest width).
template <class Damage>
inline void mat_jc_element_(int32_t nip, const double* strain, const double* deps, double* stress,
                            int32_t& counter, double* hist, int32_t nsv, const double* cmat,
                            double dt, Damage&& damage) {
  using Hook = std::remove_reference_t<Damage>;
  const JcDamageHook hook{[](void* h, const double* c, double& d, double& second, DamageInput& in) {
                            (*static_cast<Hook*>(h))(c, d, second, in);
                          },
                          const_cast<void*>(static_cast<const void*>(&damage))};
  mat_jc_element_lanes_(0, nip, strain, deps, stress, counter, hist, nsv, cmat, dt, hook);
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
