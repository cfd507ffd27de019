// Creep material (type 24): isotropic metal for long thermal-mechanical
// loading in which a power-law creep strain and a rate-independent plastic
// strain both relax the deviatoric stress. The elastic, hardening and creep
// constants and the heat capacity may follow curves of the temperature;
// thermal strain comes from the coefficient or the thermal strain curve of
// the thermal property. A damage property is advanced for its value only: it
// never removes stress.
//
// Host-and-device templates over a curve hook and a damage hook; no globals,
// everything is an argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_point.h"
#include "materials/models/curve_lookup.h"

// History of a point, counted from 0.
namespace creep_hist {
inline constexpr int kPlasticStrain = 0;
inline constexpr int kCreepStrain = 1;
inline constexpr int kEffectiveStress = 2;
inline constexpr int kTemperature = 3;
inline constexpr int kDamage = 4;
inline constexpr int kDamage2 = 5;
inline constexpr int kElasticStrain = 6;  // deviatoric elastic strain, 6 values, tensor shears
inline constexpr int kYield = 12;         // A + B eps_p^n at the start of the cycle
inline constexpr int kVolumeOffset = 13;
inline constexpr int kThermalReference = 14;  // reference temperature of the thermal strain
inline constexpr int kRate = 15;              // inelastic strain rate
inline constexpr int kCount = 16;
}  // namespace creep_hist

// Card slots of the record, counted from 0; each value but d may follow a
// curve of the temperature whose index is kCurveOffset slots further on.
namespace creep_slot {
inline constexpr int kA = 6;
inline constexpr int kB = 7;
inline constexpr int kN = 8;
inline constexpr int kC0 = 9;               // creep exponent
inline constexpr int kC1 = 10;              // base creep resistance
inline constexpr int kC2 = 11;              // linear hardening of the resistance
inline constexpr int kC3 = 12;              // power hardening of the resistance
inline constexpr int kD = 13;               // exponent of the power hardening
inline constexpr int kCurveOffset = 20;     // E at 1 -> 21, ..., c3 at 12 -> 32
inline constexpr int kExpansionCurve = 76;  // thermal strain curve of the thermal property
inline constexpr int kHeatCapacityCurve = 77;
}  // namespace creep_slot

// Creep resistance of a card without creep.
inline constexpr double kCreepNoCreep = 1.0000000200408773e20;
// Creep bisection: evaluations, residual tolerance, largest stress fraction.
inline constexpr int32_t kCreepIterations = 100;
inline constexpr double kCreepTolerance = 1e-4;
inline constexpr double kCreepLargestFraction = 0.99;

// The constants of a point at its temperature.
struct CreepConstants {
  double e_mod, nu, a, b, n, c0, c1, c2, c3, cp;
};

// Value of card slot s at temperature t: its curve when one is given.
template <class Curve>
KESTROM_HD inline double creep_value_(const double* cmat, int s, double t, const Curve& curve,
                                      const CurveState& state) {
  const int32_t lc = material_detail::rounded(cmat[s + creep_slot::kCurveOffset]);
  return lc > 0 ? curve.value(lc, t, &state) : cmat[s];
}

template <class Curve>
KESTROM_HD inline CreepConstants creep_constants_(const double* cmat, double t, double eps_p,
                                                  double damage, const Curve& curve) {
  using namespace creep_slot;
  const CurveState state{0.0, eps_p, 0.0, t, 0.0, damage < 1.0 ? damage : 1.0, nullptr, 0};
  CreepConstants k{};
  k.e_mod = creep_value_(cmat, mat_slot::kYoungsModulus, t, curve, state);
  k.nu = creep_value_(cmat, mat_slot::kPoissonsRatio, t, curve, state);
  k.a = creep_value_(cmat, kA, t, curve, state);
  k.b = creep_value_(cmat, kB, t, curve, state);
  k.n = creep_value_(cmat, kN, t, curve, state);
  k.c0 = creep_value_(cmat, kC0, t, curve, state);
  k.c1 = creep_value_(cmat, kC1, t, curve, state);
  k.c2 = creep_value_(cmat, kC2, t, curve, state);
  k.c3 = creep_value_(cmat, kC3, t, curve, state);
  const int32_t lcp = material_detail::rounded(cmat[kHeatCapacityCurve]);
  k.cp = lcp > 0 ? curve.value(lcp, t, &state) : cmat[mat_slot::kHeatCapacity];
  return k;
}

// x^n with 0^n = 0 for n > 0 (no pow for the common zero strain).
KESTROM_HD inline double creep_power_(double x, double n) {
  if (x == 0.0 && n > 0.0) return 0.0;
  return pow(x, n);
}

// Mechanical volumetric strain: the total trace less the thermal strain
// from the reference temperature t_ref (3 (f(T) - f(t_ref)) with the thermal
// strain curve f, else alpha (T - t_ref)), plus the stored offset.
template <class Curve>
KESTROM_HD inline double creep_volumetric_strain_(const double* strain, double t, double t_ref,
                                                  double offset, const double* cmat,
                                                  const Curve& curve) {
  const double trace = strain[kXX] + strain[kYY] + strain[kZZ];
  const int32_t lc = material_detail::rounded(cmat[creep_slot::kExpansionCurve]);
  if (lc > 0)
    return trace - 3.0 * (curve.value(lc, t, nullptr) - curve.value(lc, t_ref, nullptr)) + offset;
  return trace - cmat[mat_slot::kHeatExpansion] * (t - t_ref) + offset;
}

// Record start-up, once per material before its points: c0 = 0 becomes 1
// and c1 = 0 the resistance of no creep (each only without a curve), d = 0
// becomes 2.
KESTROM_HD inline void init_mat_creep_cmat_point(double* cmat) {
  using namespace creep_slot;
  if (cmat[kC0] == 0.0 && cmat[kC0 + kCurveOffset] == 0.0) cmat[kC0] = 1.0;
  if (cmat[kC1] == 0.0 && cmat[kC1 + kCurveOffset] == 0.0) cmat[kC1] = kCreepNoCreep;
  if (cmat[kD] == 0.0) cmat[kD] = 2.0;
}

// Point start-up: a zero temperature becomes the reference temperature of
// the thermal property; the reference of the thermal strain is that
// temperature when given, else the point's; a stored stress gives the
// elastic strain, else the normal stresses become the thermal pressure; the
// yield stress at the stored plastic strain.
template <class Curve>
KESTROM_HD inline void init_mat_creep_point(const double* cmat, double* stress, double* hist,
                                            const Curve& curve) {
  using namespace mat_slot;
  namespace h = creep_hist;
  const double t_ref = cmat[kReferenceTemperature];
  if (hist[h::kTemperature] == 0.0) hist[h::kTemperature] = t_ref;
  const double t = hist[h::kTemperature];
  if (hist[h::kThermalReference] == 0.0) hist[h::kThermalReference] = t_ref != 0.0 ? t_ref : t;
  const CreepConstants k =
      creep_constants_(cmat, t, hist[h::kPlasticStrain], hist[h::kDamage], curve);
  if (eff_mises_(stress) != 0.0) {
    double e[3];
    for (int i = 0; i < 3; ++i)
      e[i] = (stress[i] - k.nu * (stress[(i + 1) % 3] + stress[(i + 2) % 3])) / k.e_mod;
    const double mean = (e[0] + e[1] + e[2]) / 3.0;
    for (int i = 0; i < 3; ++i) hist[h::kElasticStrain + i] = e[i] - mean;
    const double two_g = k.e_mod / (1.0 + k.nu);
    for (int i = 3; i < 6; ++i) hist[h::kElasticStrain + i] = stress[i] / two_g;
  } else {
    const double k_mod = k.e_mod / (3.0 * (1.0 - 2.0 * k.nu));
    const double sigma = -k_mod * cmat[kHeatExpansion] * (t - hist[h::kThermalReference]);
    for (int i = 0; i < 3; ++i) stress[i] = sigma;
    for (int i = 0; i < 6; ++i) hist[h::kElasticStrain + i] = 0.0;
  }
  hist[h::kYield] = k.a + k.b * creep_power_(hist[h::kPlasticStrain], k.n);
}

// Fraction lambda of the trial effective stress relaxed by creep in one
// step: bisection on [0, 0.99] from 0.99 until the residual of
// d eps_c / dt = ((sigma_e - 3G d eps_c) / S)^c0 is within 1e-4.
//
// The creep rate of the relaxed stress never exceeds that of the trial
// stress, f0 (c0 > 0, S > 0): while the strain rate of a guess is above f0 by
// clearly more than the tolerance, the residual is positive and too large
// whatever the power gives, so the power is not evaluated (most guesses of
// a point that hardly creeps). The guesses are the same as with it.
KESTROM_HD inline double creep_fraction_(double sigma_e, double g_mod, double s_res, double c0,
                                         double dt) {
  double lower = 0.0, upper = kCreepLargestFraction, lambda = kCreepLargestFraction;
  const bool bounded = c0 > 0.0 && s_res > 0.0;
  const double bound = bounded ? pow(sigma_e / s_res, c0) * (1.0 + 1e-12) : 0.0;
  for (int32_t k = 1; k <= kCreepIterations; ++k) {
    const double dc = lambda * sigma_e / (3.0 * g_mod);
    const double rate = dc / dt;
    const double scale = rate > 1e-9 ? rate : 1e-9;
    if (bounded && k < kCreepIterations && rate - bound > 2.0 * kCreepTolerance * scale) {
      upper = lambda;
      lambda = 0.5 * (lower + upper);
      continue;
    }
    const double r = (rate - pow((sigma_e - 3.0 * g_mod * dc) / s_res, c0)) / scale;
    if (fabs(r) <= kCreepTolerance || k == kCreepIterations) break;
    if (r > 0.0)
      upper = lambda;
    else
      lower = lambda;
    lambda = 0.5 * (lower + upper);
  }
  return lambda;
}

// Fraction R of the excess e = sigma_e - sigma_y taken by plastic flow,
// Newton on B (eps_p + f R)^n + A - sigma_e + e R = 0 with f = e / (3G),
// from R = 1 until |h| <= 0.001 sigma_y or R stays. At least one Newton step
// is taken: R = 1 alone returns to the yield stress at the start of the step,
// which for the small excess of a small step passes the tolerance every
// time, lags the hardening by a step and excites the element.
KESTROM_HD inline double creep_plastic_fraction_(const CreepConstants& k, double eps_p,
                                                 double sigma_e, double sigma_y, double f) {
  const double e = sigma_e - sigma_y;
  double r = 1.0;
  for (int32_t it = 0; it < kCreepIterations; ++it) {
    const double x = eps_p + f * r;
    const double h = k.b * creep_power_(x, k.n) + k.a - sigma_e + e * r;
    if (it > 0 && fabs(h) <= 0.001 * sigma_y) break;
    double next = r - h / (k.b * k.n * f * pow(x, k.n - 1.0) + e);
    if (next < 0.0) next = 1e-4;
    if (next == r) break;
    r = next;
  }
  return r;
}

// Stress update of one point. strain: total strain, deps: its increment
// (engineering shears); stress in and out; hist the 16 values of the point;
// shear and bulk the running largest moduli of the element; dt the time
// step.
template <class Curve, class Damage>
KESTROM_HD inline void mat_creep_point(const double* strain, const double* deps, double* stress,
                                       double* hist, const double* cmat, double& shear,
                                       double& bulk, double dt, const Curve& curve,
                                       Damage&& damage) {
  using namespace mat_slot;
  namespace h = creep_hist;
  double eps_p = hist[h::kPlasticStrain];
  double eps_c = hist[h::kCreepStrain];
  double t = hist[h::kTemperature];
  double d = hist[h::kDamage];
  double d2 = hist[h::kDamage2];

  // 1. Constants at T.
  const CreepConstants k = creep_constants_(cmat, t, eps_p, d, curve);
  const double g_mod = k.e_mod / (2.0 * (1.0 + k.nu));
  const double k_mod = k.e_mod / (3.0 * (1.0 - 2.0 * k.nu));
  shear = shear > g_mod ? shear : g_mod;
  bulk = bulk > k_mod ? bulk : k_mod;

  // 2. Pressure.
  const double eps_v = creep_volumetric_strain_(strain, t, hist[h::kThermalReference],
                                                hist[h::kVolumeOffset], cmat, curve);
  const double p = -k_mod * eps_v;

  // 3. Elastic trial on the deviatoric elastic strain.
  double e_el[6], s[6];
  const double dmean = (deps[kXX] + deps[kYY] + deps[kZZ]) / 3.0;
  for (int i = 0; i < 3; ++i) e_el[i] = hist[h::kElasticStrain + i] + deps[i] - dmean;
  for (int i = 3; i < 6; ++i) e_el[i] = hist[h::kElasticStrain + i] + 0.5 * deps[i];
  for (int i = 0; i < 6; ++i) s[i] = 2.0 * g_mod * e_el[i];
  double sigma_e = eff_mises_(s);
  if (sigma_e == 0.0) sigma_e = 1e-20;

  // 4, 5. Creep.
  const double hardened = k.c1 + k.c2 * eps_c + k.c3 * creep_power_(eps_c, cmat[creep_slot::kD]);
  const double s_res = hardened > 0.5 * k.c1 ? hardened : 0.5 * k.c1;
  const double lambda = creep_fraction_(sigma_e, g_mod, s_res, k.c0, dt);
  const double deps_c = lambda * sigma_e / (3.0 * g_mod);
  eps_c += deps_c;
  const double sigma_c = (1.0 - lambda) * sigma_e;

  // 6. Plasticity after creep.
  const double sigma_y = k.a + k.b * creep_power_(eps_p, k.n);
  hist[h::kYield] = sigma_y;
  double deps_p = 0.0, sigma_p = sigma_c;
  if (sigma_y < sigma_c) {
    const double f = (sigma_c - sigma_y) / (3.0 * g_mod);
    const double r = creep_plastic_fraction_(k, eps_p, sigma_c, sigma_y, f);
    deps_p = f * r;
    eps_p += deps_p;
    sigma_p = sigma_c - r * (sigma_c - sigma_y);
  }

  // 7. Relaxed deviator and elastic strain.
  const double ratio = sigma_p / sigma_e;
  for (int i = 0; i < 6; ++i) {
    s[i] *= ratio;
    e_el[i] *= ratio;
  }

  // 8. Damage for its value only.
  if (cmat[kDamageModel] != 0.0) {
    DamageInput in{s, sigma_p, p, strain, eps_p, deps_p, 0.0, t, eps_v};
    damage(cmat, d, d2, in);
  }

  // 9, 10. Stress and heating.
  metal_store_stress_(s, p, stress);
  if (k.cp != 0.0)
    t += cmat[kPlasticWorkConversion] * sigma_p * (deps_c + deps_p) / (k.cp * cmat[kDensity]);

  // 11. History.
  hist[h::kPlasticStrain] = eps_p;
  hist[h::kCreepStrain] = eps_c;
  hist[h::kEffectiveStress] = sigma_p;
  hist[h::kTemperature] = t;
  hist[h::kDamage] = d;
  hist[h::kDamage2] = d2;
  for (int i = 0; i < 6; ++i) hist[h::kElasticStrain + i] = e_el[i];
  hist[h::kRate] = (deps_c + deps_p) / dt;
}
