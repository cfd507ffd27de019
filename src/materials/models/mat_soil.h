// Granular soil (type 7): the pressure follows a loading curve of the
// compressive volumetric strain and unloads linearly with the bulk modulus
// from the largest compaction reached; the shear strength is a curve of the
// pressure plus a curve of that compaction; a tension cut-off and a shear
// damage while unloaded are tracked.
//
// Host-and-device templates over a curve hook (curve_lookup.h); no globals.
#pragma once

#include <cmath>
#include <cstdint>

#include "numerics.h"

// History of a point, counted from 0.
namespace soil_hist {
inline constexpr int kPlasticStrain = 0;
inline constexpr int kRelativeDensity = 1;    // exp(eps_c)
inline constexpr int kLargestCompaction = 2;  // eps_m
inline constexpr int kLoadingPressure = 3;    // p_m, the loading curve at eps_m
inline constexpr int kDamage = 4;
inline constexpr int kCount = 5;
}  // namespace soil_hist

// Card slots of the record, counted from 0; slots 6 to 9 hold internal curve
// indices.
namespace soil_slot {
inline constexpr int kLoadingCurve = 6;     // p against eps_c
inline constexpr int kYieldCurve = 7;       // sigma_y against p
inline constexpr int kCompactionCurve = 8;  // added sigma_y against eps_m, 0 none
inline constexpr int kCutoffCurve = 9;      // cut-off pressure against eps_m, 0: at 0
inline constexpr int kB0 = 10;
inline constexpr int kB1 = 11;
inline constexpr int kShearModulus = 42;
inline constexpr int kBulkModulus = 43;
}  // namespace soil_slot

namespace soil_detail {
KESTROM_HD inline int32_t curve_index(double slot) {
  return static_cast<int32_t>(slot + (slot >= 0.0 ? 0.5 : -0.5));
}
}  // namespace soil_detail

KESTROM_HD inline void init_mat_soil_point(double* hist) {
  hist[soil_hist::kRelativeDensity] = 1.0;
}

// Stress update of one point in place.
template <class Curves>
KESTROM_HD inline void mat_soil_point(const double* strain, const double* deps, double* stress,
                                      double* hist, const double* cmat, const Curves& curves) {
  using namespace soil_slot;
  using namespace soil_hist;
  using soil_detail::curve_index;
  const double g = cmat[kShearModulus], k = cmat[kBulkModulus];
  double d = hist[kDamage];
  // 1. Deviatoric increments; the old mean stress removed.
  const double dv = deps[0] + deps[1] + deps[2];
  const double mean = (stress[0] + stress[1] + stress[2]) / 3.0;
  double s[6];
  for (int i = 0; i < 3; ++i) s[i] = stress[i] - mean + 2.0 * g * (deps[i] - dv / 3.0);
  for (int i = 3; i < 6; ++i) s[i] = stress[i] + g * deps[i];
  // 2. Compaction.
  const double eps_c = -(strain[0] + strain[1] + strain[2]);
  const double eps_m = hist[kLargestCompaction] > eps_c ? hist[kLargestCompaction] : eps_c;
  // 3. Pressure on the loading curve, or unloading from p_m.
  double p_m = hist[kLoadingPressure];
  double p = curves.value(curve_index(cmat[kLoadingCurve]), eps_c, nullptr);
  if (eps_c < eps_m)
    p = p_m - (eps_m - eps_c) * k;
  else
    p_m = p;
  const int32_t cutoff = curve_index(cmat[kCutoffCurve]);
  const double p_cut = cutoff > 0 ? curves.value(cutoff, eps_m, nullptr) : 0.0;
  if (p_cut > p) {
    p = 0.0;
    d = 1.0;
  }
  // 4. Yield stress.
  double sy = curves.value(curve_index(cmat[kYieldCurve]), p, nullptr);
  if (!(sy > 0.0)) sy = 0.0;
  const int32_t compaction = curve_index(cmat[kCompactionCurve]);
  if (compaction > 0 && d < 1.0) sy += curves.value(compaction, eps_m, nullptr);
  // 5, 6. Radial return; damage while unloaded.
  const double se = eff_mises_(s);
  double ep = hist[kPlasticStrain];
  if (sy < se) {
    const double scale = sy / se;
    for (int i = 0; i < 6; ++i) s[i] *= scale;
    const double dep = (1.0 - scale) * se / (2.0 * g);
    ep += dep;
    const double b0 = cmat[kB0], b1 = cmat[kB1];
    if (b0 != 0.0 && p_m > 0.0) {
      double add = dep / b0;
      if (b1 != 0.0) add *= pow(1.0 - p / p_m, b1);
      d += add;
    }
  }
  // 7. Back on the loading curve the damage heals; a failed point takes no
  // tension.
  if (eps_c == eps_m) {
    d = 0.0;
  } else if (d >= 1.0) {
    d = 1.0;
    if (p < 0.0) p = 0.0;
  }
  // 8. Stress and state.
  for (int i = 0; i < 3; ++i) stress[i] = s[i] - p;
  for (int i = 3; i < 6; ++i) stress[i] = s[i];
  hist[kPlasticStrain] = ep;
  hist[kRelativeDensity] = exp(eps_c);
  hist[kLargestCompaction] = eps_m;
  hist[kLoadingPressure] = p_m;
  hist[kDamage] = d;
}
