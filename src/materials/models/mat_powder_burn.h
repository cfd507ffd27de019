// Propellant of the powder-burn grains (type 39): hypoelastic-plastic with
// power-law hardening A + B eps_p^n and an optional damage property. The card
// also carries the burn data that the powder-burn set-up and step read
// (slots below); history 1-4 (temperature, gas pressure, burnt fraction, gas
// speed) belong to the powder-burn step and are left alone here.
//
// Host-and-device: no globals, dt and the damage hook are arguments.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_point.h"
#include "materials/material_record.h"
#include "materials/return_mapping.h"

// Card slots of the record, counted from 0.
namespace powder_slot {
inline constexpr int kDensity = 0;
inline constexpr int kYoungsModulus = 1;
inline constexpr int kGamma = 7;
inline constexpr int kEnergy = 8;        // e0, specific chemical energy
inline constexpr int kVolumeFactor = 9;  // b
inline constexpr int kCurve = 10;        // burn-rate curve, internal index
inline constexpr int kIgnitionTemperature = 11;
inline constexpr int kIgnitionPressure = 12;
inline constexpr int kRelaxationTime = 13;
inline constexpr int kLocalBurn = 14;
inline constexpr int kA = 15;
inline constexpr int kB = 16;
inline constexpr int kN = 17;
inline constexpr int kStartTemperature = 18;
}  // namespace powder_slot

// History of a point, counted from 0.
namespace powder_hist {
inline constexpr int kTemperature = 0;
inline constexpr int kGasPressure = 1;
inline constexpr int kBurntFraction = 2;
inline constexpr int kGasSpeed = 3;
inline constexpr int kPlasticStrain = 4;
inline constexpr int kDamage = 5;
inline constexpr int kDamage2 = 6;
inline constexpr int kCount = 7;
}  // namespace powder_hist

// Yield stress A + B eps^n; n = 0 gives A + B also at eps = 0.
KESTROM_HD inline double powder_burn_yield_(double a, double b, double n, double eps) {
  if (n == 0.0) return a + b;
  if (eps == 0.0) return a;
  return a + b * pow(eps, n);
}

// Stress update of one point: strain and deps with engineering shears,
// stress in and out, counter raised by a point that fails under failure
// type 1, hist the 7 values, cmat the record, dt the time step (for the
// plastic strain rate handed to the damage model).
template <class Damage>
KESTROM_HD inline void mat_powder_burn_point(const double* strain, const double* deps,
                                             double* stress, int32_t& counter, double* hist,
                                             const double* cmat, double dt, Damage&& damage) {
  namespace h = powder_hist;
  namespace c = powder_slot;
  // A grain without stiffness is moved as a rigid body by the powder burn.
  if (cmat[c::kYoungsModulus] == 0.0) return;
  const double g_mod = cmat[mat_slot::kShearModulus];
  const double k_mod = cmat[mat_slot::kBulkModulus];
  const double a = cmat[c::kA], b = cmat[c::kB], n = cmat[c::kN];

  const double dv = deps[kXX] + deps[kYY] + deps[kZZ];
  const double mean = (stress[kXX] + stress[kYY] + stress[kZZ]) / 3.0;
  const double p = -mean - k_mod * dv;
  double s[6];
  metal_trial_deviator_(stress, deps, g_mod, s);

  double eps_p = hist[h::kPlasticStrain];
  const double sigma_y = powder_burn_yield_(a, b, n, eps_p);
  double sigma_eff = 0.0, deps_est = 0.0, deps_p = 0.0;
  int32_t plastic = 0;
  vonmises_1_(g_mod, sigma_y, sigma_eff, s, deps_est, plastic);
  if (plastic == 1) {
    const double sigma_y1 = powder_burn_yield_(a, b, n, eps_p + deps_est);
    vonmises_2_(sigma_y, sigma_y1, sigma_eff, s, deps_est, eps_p, deps_p);
  }

  double d = hist[h::kDamage], d2 = hist[h::kDamage2];
  DamageInput in{};
  in.deviator = s;
  in.effective_stress = sigma_eff;
  in.pressure = p;
  in.strain = strain;
  in.plastic_strain = eps_p;
  in.plastic_increment = deps_p;
  in.rate = dt > 0.0 ? deps_p / dt : 0.0;
  in.temperature = hist[h::kTemperature];
  in.volumetric_strain = strain[kXX] + strain[kYY] + strain[kZZ];
  material_damage_step(cmat, d, d2, in, s, counter, damage);

  metal_store_stress_(s, p, stress);
  hist[h::kPlasticStrain] = eps_p;
  hist[h::kDamage] = d;
  hist[h::kDamage2] = d2;
}
