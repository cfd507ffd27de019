// Johnson-Cook with field input (type 29): the Johnson-Cook metal whose
// constants may vary in space. Every card value may be a function, evaluated
// once at model build at the position of each integration point and kept in
// the point's history; the update reads its constants from there. Its own
// ductile damage grows with the plastic work of the largest principal stress
// against a rate-dependent critical work; no thermal expansion, no equation
// of state.
//
// Host-and-device: no globals, everything is an argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_point.h"

// History of a point, counted from 0.
namespace jc_field_hist {
inline constexpr int kDensity = 0;
inline constexpr int kShear = 1;
inline constexpr int kBulk = 2;
inline constexpr int kA = 3;  // also the slot a welding simulation may overwrite
inline constexpr int kB = 4;
inline constexpr int kN = 5;
inline constexpr int kC = 6;
inline constexpr int kM = 7;
inline constexpr int kRoomTemperature = 8;
inline constexpr int kMeltTemperature = 9;
inline constexpr int kReferenceRate = 10;
inline constexpr int kHeatCapacity = 11;
inline constexpr int kHeatFraction = 12;
inline constexpr int kCriticalWork = 13;      // Wc0
inline constexpr int kWorkRateFactor = 14;    // c1
inline constexpr int kWorkRateExponent = 15;  // c2
inline constexpr int kPlasticStrain = 16;
inline constexpr int kDamage = 17;
inline constexpr int kTemperature = 18;
inline constexpr int kRate = 19;   // filtered effective strain rate
inline constexpr int kWork = 20;   // rate-scaled critical work of the last cycle
inline constexpr int kYield = 21;  // yield stress without the rate factor
inline constexpr int kCount = 22;
}  // namespace jc_field_hist

// Card slots of the record, counted from 0: slot s of the card goes to
// history slot s + kHistoryShift for s = 6 ... 18.
namespace jc_field_slot {
inline constexpr int kFirstValue = 1;  // E
inline constexpr int kLastValue = 18;  // c2
inline constexpr int kHistoryShift = -3;
inline constexpr int kErode = 19;
}  // namespace jc_field_slot

// Largest homologous temperature of the thermal factor.
inline constexpr double kJcFieldHomologousCap = 0.99;

// Point start-up from the card values of the point (values[s] for the card
// slots s = 1 ... 18, each the card value or its function at the point):
// eps0 = 0 becomes 1 and k = 0 becomes 0.9; the constants, the moduli, the
// room temperature and the yield stress go to the history, where a welded A
// and a temperature already set are kept; stiffness gains the moduli.
KESTROM_HD inline void init_mat_jc_field_point(const double* values, double* hist,
                                               double* stiffness) {
  namespace h = jc_field_hist;
  const double e_mod = values[mat_slot::kYoungsModulus];
  const double nu = values[mat_slot::kPoissonsRatio];
  const double g_mod = e_mod / (2.0 * (1.0 + nu));
  const double k_mod = e_mod / (3.0 * (1.0 - 2.0 * nu));
  for (int s = 6; s <= jc_field_slot::kLastValue; ++s) {
    const int k = s + jc_field_slot::kHistoryShift;
    if (k == h::kA && hist[k] != 0.0) continue;
    hist[k] = values[s];
  }
  if (hist[h::kReferenceRate] == 0.0) hist[h::kReferenceRate] = 1.0;
  if (hist[h::kHeatFraction] == 0.0) hist[h::kHeatFraction] = 0.9;
  hist[h::kYield] = hist[h::kA];
  if (hist[h::kTemperature] == 0.0) hist[h::kTemperature] = hist[h::kRoomTemperature];
  hist[h::kShear] = g_mod;
  hist[h::kBulk] = k_mod;
  // A stored value that is not a number is replaced (!(x >= y)).
  if (!(stiffness[0] >= g_mod)) stiffness[0] = g_mod;
  if (!(stiffness[1] >= k_mod)) stiffness[1] = k_mod;
}

// Thermal factor 1 - min(T*, 0.99)^m; the homologous temperature T* is
// floored at 0, so there is no softening below T0 (and a non-integer m gives
// a number there).
KESTROM_HD inline double jc_field_thermal_factor_(double m, double t, double t0, double tm) {
  if (m == 0.0) return 1.0;
  double ts = (t - t0) / (tm - t0);
  if (!(ts > 0.0)) return 1.0;
  if (ts > kJcFieldHomologousCap) ts = kJcFieldHomologousCap;
  return 1.0 - pow(ts, m);
}

KESTROM_HD inline double jc_field_power_(double x, double n) {
  if (x == 0.0 && n > 0.0) return 0.0;
  return pow(x, n);
}

// Where the device's variant of the update differs from the CPU routine (the
// CPU's values by default): rate_floor stores max(filtered rate, eps0) as
// the filtered rate; damage_cap holds the damage at 1 with "erode" 0 or 1.
struct JcFieldVariant {
  bool rate_floor = false;
  bool damage_cap = false;
};

// Stress update of one point. strain: total strain, deps: its increment
// (engineering shears); stress in and out; hist the 22 values of the point;
// cmat the record (its "erode" flag); counter counts the point when it fails
// with "erode" 1; dt the time step; variant the device's differences.
KESTROM_HD inline void mat_jc_field_point(const double* strain, const double* deps, double* stress,
                                          int32_t& counter, double* hist, const double* cmat,
                                          double dt, const JcFieldVariant& variant = {}) {
  namespace h = jc_field_hist;
  const double g_mod = hist[h::kShear];
  const double a = hist[h::kA], b = hist[h::kB], n = hist[h::kN];
  double eps_p = hist[h::kPlasticStrain];
  double d = hist[h::kDamage];
  double t = hist[h::kTemperature];

  // 1, 2. Trial deviator and the filtered effective strain rate.
  double s[6];
  metal_trial_deviator_(stress, deps, g_mod, s);
  const double dmean = (deps[kXX] + deps[kYY] + deps[kZZ]) / 3.0;
  double de2 = 0.0;
  for (int i = 0; i < 3; ++i) de2 += (deps[i] - dmean) * (deps[i] - dmean);
  for (int i = 3; i < 6; ++i) de2 += 0.5 * deps[i] * deps[i];
  const double rate = 0.9 * hist[h::kRate] + 0.1 * sqrt(2.0 / 3.0 * de2) / dt;

  // 3, 4. Rate and thermal factors.
  double q = 1.0;
  const double c = hist[h::kC], eps0 = hist[h::kReferenceRate];
  if (c != 0.0 && rate > eps0) q = 1.0 + c * log(rate / eps0);
  const double tm = hist[h::kMeltTemperature];
  const double r = jc_field_thermal_factor_(hist[h::kM], t, hist[h::kRoomTemperature], tm);

  // 5. Return and heating.
  const double sigma_y = q * r * (a + b * jc_field_power_(eps_p, n));
  double sigma_eff = 0.0, deps_est = 0.0, deps_p = 0.0;
  int32_t plastic = 0;
  vonmises_1_(g_mod, sigma_y, sigma_eff, s, deps_est, plastic);
  if (plastic == 1) {
    const double sigma_y1 = q * r * (a + b * jc_field_power_(eps_p + deps_est, n));
    vonmises_2_(sigma_y, sigma_y1, sigma_eff, s, deps_est, eps_p, deps_p);
    const double cp = hist[h::kHeatCapacity];
    if (cp != 0.0) {
      t += hist[h::kHeatFraction] * sigma_eff * deps_p / (cp * hist[h::kDensity]);
      if (!(t <= tm)) t = tm;
    }
  }

  // 6. Volumetric stress from the total strain.
  const double u = hist[h::kBulk] * (strain[kXX] + strain[kYY] + strain[kZZ]);

  // 7. Plastic work of the largest principal stress.
  double wc = hist[h::kWork];
  const double wc0 = hist[h::kCriticalWork];
  if (wc0 != 0.0) {
    wc = wc0;
    const double c1 = hist[h::kWorkRateFactor];
    if (c1 != 0.0) wc *= pow(1.0 + c1 * deps_p / dt, hist[h::kWorkRateExponent]);
    // Without plastic flow the work adds nothing: no eigenvalues needed.
    if (deps_p != 0.0) {
      double principal[3];
      eigval_3x3_symm_(s, principal);
      double sigma1 = principal[0] + u;
      if (!(sigma1 > 0.0)) sigma1 = 0.0;
      d += sigma1 * deps_p / wc;
    }
  }

  // 8, 9. Failure keeps the volumetric stress; history.
  const int32_t erode = material_detail::rounded(cmat[jc_field_slot::kErode]);
  if (variant.damage_cap && (erode == 0 || erode == 1) && d > 1.0) d = 1.0;
  if (d >= 1.0 && erode < 2) {
    for (int i = 0; i < 6; ++i) s[i] = 0.0;
    if (erode == 1) ++counter;
  }
  for (int i = 0; i < 3; ++i) stress[i] = s[i] + u;
  for (int i = 3; i < 6; ++i) stress[i] = s[i];
  hist[h::kPlasticStrain] = eps_p;
  hist[h::kDamage] = d;
  hist[h::kTemperature] = t;
  hist[h::kRate] = variant.rate_floor && !(rate > eps0) ? eps0 : rate;
  hist[h::kWork] = wc;
  hist[h::kYield] = r * (a + b * jc_field_power_(eps_p, n));
}
