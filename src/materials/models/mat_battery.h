// Battery cell material (type 66): hypoelastic-plastic with a tabulated
// hardening curve, adiabatic heating and thermal expansion, and a thermal
// runaway: once the temperature or the plastic strain of a point exceeds its
// trigger, the point releases heat and gas over the release time from the
// next cycle on. The released gas energy and mass wait in the history until
// the gas solver takes them. Host-and-device template over a curve hook; no
// globals, everything is an argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_point.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_metal.h"

// History of a point, counted from 0.
namespace battery_hist {
inline constexpr int kTemperature = 0;
inline constexpr int kPlasticStrain = 1;
inline constexpr int kTriggerTime = 2;  // 1e20 until triggered
inline constexpr int kGasEnergy = 10;   // released, not yet taken by the gas solver
inline constexpr int kGasMass = 11;
inline constexpr int kCount = 20;
}  // namespace battery_hist

// Card slots of the record, counted from 0.
namespace battery_slot {
inline constexpr int kHardeningCurve = 6;  // curve record number, 0 for none
inline constexpr int kTriggerTemperature = 7;
inline constexpr int kTriggerPlasticStrain = 8;
inline constexpr int kThermalEnergy = 9;  // heat released per unit volume
inline constexpr int kGasEnergy = 10;     // gas energy released per unit volume
inline constexpr int kGasMass = 11;       // gas mass released per unit volume
inline constexpr int kReleaseTime = 12;
}  // namespace battery_slot

inline constexpr double kBatteryArmed = 1e20;

// Start-up of one point: armed, and a temperature that no initial state gave
// starts at the reference temperature (not at 0, where the thermal strain
// would stress an undeformed cell).
KESTROM_HD inline void init_mat_battery_point(const double* cmat, double* hist) {
  if (hist[battery_hist::kTriggerTime] == 0.0) hist[battery_hist::kTriggerTime] = kBatteryArmed;
  if (hist[battery_hist::kTemperature] == 0.0)
    hist[battery_hist::kTemperature] = cmat[mat_slot::kReferenceTemperature];
}

// Stress update of one point: volume the current point volume, dt the time
// step, t the current time.
template <class Curve>
KESTROM_HD inline void mat_battery_point(const double* strain, const double* deps, double* stress,
                                         double* hist, const double* cmat, double volume, double dt,
                                         double t, const Curve& curve) {
  using namespace mat_slot;
  namespace h = battery_hist;
  namespace c = battery_slot;
  const double g_mod = cmat[kShearModulus], k_mod = cmat[kBulkModulus];
  const double rho = cmat[kDensity], cp = cmat[kHeatCapacity];
  double temperature = hist[h::kTemperature];
  double eps_p = hist[h::kPlasticStrain];

  // 1. Elastic volumetric strain (expansion curve or coefficient).
  const double w = mechanical_volumetric_strain_(strain, temperature, cmat, curve);

  // 2. Trial deviator.
  double s[6];
  metal_trial_deviator_(stress, deps, g_mod, s);

  // 3. Plasticity on the hardening curve (none named: elastic), with
  //    adiabatic heating of the plastic work.
  const int32_t lc = material_detail::rounded(cmat[c::kHardeningCurve]);
  if (lc > 0) {
    const double sigma_y = curve.value(lc, eps_p, nullptr);
    double sigma_eff = 0.0, deps_est = 0.0;
    int32_t plastic = 0;
    vonmises_1_(g_mod, sigma_y, sigma_eff, s, deps_est, plastic);
    if (plastic == 1) {
      const double sigma_y2 = curve.value(lc, eps_p + deps_est, nullptr);
      double deps_p = 0.0;
      vonmises_2_(sigma_y, sigma_y2, sigma_eff, s, deps_est, eps_p, deps_p);
      if (cp != 0.0) temperature += cmat[kPlasticWorkConversion] * sigma_eff * deps_p / (cp * rho);
    }
  }

  // 4. Thermal runaway: armed points test their triggers (a trigger left 0
  //    tests nothing: every started point is warmer than 0 K, and a cell
  //    would run away at its first plastic step); triggered ones release
  //    while t < ttr + tr.
  double& trigger = hist[h::kTriggerTime];
  const double release = cmat[c::kReleaseTime];
  if (trigger > t) {
    const double t_trig = cmat[c::kTriggerTemperature];
    const double eps_trig = cmat[c::kTriggerPlasticStrain];
    if ((t_trig != 0.0 && temperature > t_trig) || (eps_trig != 0.0 && eps_p > eps_trig))
      trigger = t;
  } else if (t < trigger + release) {
    const double share = dt / release;
    hist[h::kGasEnergy] += cmat[c::kGasEnergy] * volume * share;
    hist[h::kGasMass] += cmat[c::kGasMass] * volume * share;
    if (cp != 0.0) temperature += share * cmat[c::kThermalEnergy] / (rho * cp);
  }

  // 5. Stress and state.
  for (int i = 0; i < 3; ++i) stress[i] = s[i] + k_mod * w;
  for (int i = 3; i < 6; ++i) stress[i] = s[i];
  hist[h::kTemperature] = temperature;
  hist[h::kPlasticStrain] = eps_p;
}
