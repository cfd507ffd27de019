// TRIP (type 48): a two-phase steel of austenite (phase 1) and martensite
// (phase 2). Martensite forms on cooling below M_s towards a
// temperature-driven equilibrium fraction, with latent heat; each phase has a
// saturating flow stress of the temperature and its own thermal expansion;
// the mixture yield stress is the fraction-weighted sum; the transformation
// adds a volumetric strain and a transformation plasticity below the yield
// stress.
//
// The material's card switches heat transfer on, which is not built: the
// type is refused by name, and these bodies run on plain arrays only.
// Host-and-device bodies over a curve hook; no globals.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_point.h"
#include "materials/models/curve_lookup.h"
#include "materials/models/mat_metal.h"

// History of a point, counted from 0.
namespace trip_hist {
inline constexpr int kPlastic1 = 0;
inline constexpr int kPlastic2 = 1;
inline constexpr int kPlasticIncrement = 2;
inline constexpr int kCarried = 3;  // plastic strain carried into new martensite
inline constexpr int kTemperature = 4;
inline constexpr int kLastTemperature = 5;
inline constexpr int kAustenite = 6;
inline constexpr int kMartensite = 7;
inline constexpr int kHeatCapacity = 8;  // mixture values
inline constexpr int kExpansion = 9;
inline constexpr int kConductivity = 10;
inline constexpr int kWorkConversion = 11;
inline constexpr int kReferenceTemperature = 12;
inline constexpr int kElastic = 13;  // 6 values, tensor shears
inline constexpr int kYield = 19;
inline constexpr int kPlastic = 20;  // mixture plastic strain
inline constexpr int kLowestTemperature = 21;
inline constexpr int kVolumeOffset = 22;
inline constexpr int kTransformationStrain = 24;
inline constexpr int kThermalReference = 25;
inline constexpr int kThermalReference2 = 26;
inline constexpr int kCount = 28;
}  // namespace trip_hist

// Card slots of the record.
namespace trip_slot {
inline constexpr int kPhase1 = 6;   // a_0, b_0, alpha_0, a_s, b_s, alpha_s, k_0, k_1
inline constexpr int kPhase2 = 14;  // the same for phase 2
inline constexpr int kMs = 22;
inline constexpr int kCmpdff = 23;
inline constexpr int kAg = 24;
inline constexpr int kBg = 25;
inline constexpr int kDrivingCurve = 26;  // idlc, record number, 0 for none
inline constexpr int kLatentHeat = 27;
inline constexpr int kInitialMartensite = 30;
inline constexpr int kYoungCurve = 32;
inline constexpr int kPoissonCurve = 33;
// Thermal data of the phases: expansion, heat capacity, conductivity, work
// conversion, reference temperature (phase 2 five slots on); their curves:
// thermal strain, heat capacity, conductivity, expansion (phase 2 four on).
inline constexpr int kThermal1 = 49;
inline constexpr int kThermal2 = 54;
inline constexpr int kThermalCurves1 = 59;
inline constexpr int kThermalCurves2 = 63;
}  // namespace trip_slot

inline constexpr double kTripFractionMin = 1e-4;
inline constexpr double kTripFractionMax = 0.9999;
inline constexpr int32_t kTripBisections = 100;
inline constexpr double kTripTolerance = 1e-8;

namespace trip_detail {

KESTROM_HD inline int32_t curve_of(const double* cmat, int slot) {
  return metal_detail::rounded(cmat[slot]);
}

// Card value, or its curve at x when one is named.
template <class Curve>
KESTROM_HD inline double at(const double* cmat, int slot, int curve_slot, double x,
                            const Curve& curve) {
  const int32_t lc = curve_of(cmat, curve_slot);
  return lc > 0 ? curve.value(lc, x, nullptr) : cmat[slot];
}

// Thermal strain of phase `phase` (0, 1) at T from the reference t0:
// 3 (f(T) - f(t0)) with its thermal strain curve, else alpha (T - t0).
template <class Curve>
KESTROM_HD inline double thermal_strain(const double* cmat, int phase, double t, double t0,
                                        const Curve& curve) {
  const int base = phase == 0 ? trip_slot::kThermalCurves1 : trip_slot::kThermalCurves2;
  const int32_t lc = curve_of(cmat, base);
  if (lc > 0) return 3.0 * (curve.value(lc, t, nullptr) - curve.value(lc, t0, nullptr));
  const int th = phase == 0 ? trip_slot::kThermal1 : trip_slot::kThermal2;
  return at(cmat, th, base + 3, t, curve) * (t - t0);
}

}  // namespace trip_detail

// Saturating flow stress of one phase at temperature T (first slot of the
// phase's eight card values at c).
struct TripPhase {
  double sigma0, sigma_s, k;
  KESTROM_HD TripPhase(const double* c, double t)
      : sigma0(asinh(exp(c[0] / t + c[1])) / c[2]),
        sigma_s(asinh(exp(c[3] / t + c[4])) / c[5]),
        k(c[6] + c[7] / t) {}
  KESTROM_HD double at(double eps) const {
    return sqrt(sigma_s * sigma_s - (sigma_s * sigma_s - sigma0 * sigma0) * exp(-k * eps));
  }
  KESTROM_HD double slope(double eps) const {
    return k * (sigma_s * sigma_s - sigma0 * sigma0) * exp(-k * eps) / (2.0 * at(eps));
  }
};

// Clamps a martensite fraction to [1e-4, 0.9999] (a non-number to 0.9999)
// and gives the austenite fraction that goes with it.
KESTROM_HD inline void trip_fractions_(double f, double& martensite, double& austenite) {
  if (!(f <= kTripFractionMax)) {
    martensite = kTripFractionMax;
    austenite = 0.00009999999999998899;
  } else if (f < kTripFractionMin) {
    martensite = kTripFractionMin;
    austenite = kTripFractionMax;
  } else {
    martensite = f;
    austenite = 1.0 - f;
  }
}

// Stress update of one point. shear, bulk: the element's running maxima of
// the moduli.
template <class Curve>
KESTROM_HD inline void mat_trip_point(const double* strain, const double* deps, double* stress,
                                      double* hist, const double* cmat, double& shear, double& bulk,
                                      const Curve& curve) {
  using namespace mat_slot;
  namespace h = trip_hist;
  namespace c = trip_slot;
  using trip_detail::at;
  double t = hist[h::kTemperature];
  const double f_old = hist[h::kMartensite];
  double f = f_old, austenite = hist[h::kAustenite];
  const double rho = cmat[kDensity];

  // Constants at T and the mixture thermal values.
  const double e_mod = at(cmat, kYoungsModulus, c::kYoungCurve, t, curve);
  const double nu = at(cmat, kPoissonsRatio, c::kPoissonCurve, t, curve);
  const double g_mod = e_mod / (2.0 * (1.0 + nu));
  const double k_mod = e_mod / (3.0 * (1.0 - 2.0 * nu));
  const double alpha1 = at(cmat, c::kThermal1, c::kThermalCurves1 + 3, t, curve);
  const double alpha2 = at(cmat, c::kThermal2, c::kThermalCurves2 + 3, t, curve);
  const double cp1 = at(cmat, c::kThermal1 + 1, c::kThermalCurves1 + 1, t, curve);
  const double cp2 = at(cmat, c::kThermal2 + 1, c::kThermalCurves2 + 1, t, curve);
  const double kc1 = at(cmat, c::kThermal1 + 2, c::kThermalCurves1 + 2, t, curve);
  const double kc2 = at(cmat, c::kThermal2 + 2, c::kThermalCurves2 + 2, t, curve);
  double cp = (1.0 - f) * cp1 + f * cp2;

  // 1, 2. Old effective stress; elastic trial deviator.
  const double mean0 = (stress[kXX] + stress[kYY] + stress[kZZ]) / 3.0;
  const double s_old[6] = {stress[0] - mean0, stress[1] - mean0, stress[2] - mean0,
                           stress[3],         stress[4],         stress[5]};
  const double sigma_e_old = eff_mises_(s_old);
  const double dmean = (deps[kXX] + deps[kYY] + deps[kZZ]) / 3.0;
  double e_el[6], s[6];
  for (int i = 0; i < 3; ++i) e_el[i] = hist[h::kElastic + i] + deps[i] - dmean;
  for (int i = 3; i < 6; ++i) e_el[i] = hist[h::kElastic + i] + 0.5 * deps[i];
  for (int i = 0; i < 6; ++i) s[i] = 2.0 * g_mod * e_el[i];

  // 3, 4. Thermal strains of the phases and the mean stress.
  const double t_ref = hist[h::kThermalReference];
  const double eth1 = trip_detail::thermal_strain(cmat, 0, t, t_ref, curve);
  const double eth2 = trip_detail::thermal_strain(cmat, 1, t, t_ref, curve);
  const double sigma_m =
      k_mod *
      (strain[kXX] + strain[kYY] + strain[kZZ] - (1.0 - f) * eth1 - f * eth2 -
       (f - cmat[c::kInitialMartensite]) * hist[h::kTransformationStrain] + hist[h::kVolumeOffset]);

  // 5. Martensite on cooling below M_s and below the lowest temperature so
  // far, only while the fraction is below its equilibrium (the rate has a
  // pole at f = f_eq); the latent heat warms the point.
  double t_min = hist[h::kLowestTemperature];
  const int32_t idlc = trip_detail::curve_of(cmat, c::kDrivingCurve);
  if (idlc > 0 && t <= cmat[c::kMs] && t < t_min) {
    const double g = curve.value(idlc, t, nullptr);
    const double f_eq = 1.0 / (1.0 + cmat[c::kAg] * pow(g, -cmat[c::kBg]));
    if (f < f_eq) {
      const double latent = cmat[c::kLatentHeat];
      const double d = (t_min - t) / (f - f_eq);
      const double f_new = (f_eq * d * rho * cp - latent * f) / (d * rho * cp - latent);
      trip_fractions_(f_new, f, austenite);
      if (rho * cp > 0.0) t += latent * (f - f_old) / (rho * cp);
    }
  }
  t_min = t < t_min ? t : t_min;
  cp = (1.0 - f) * cp1 + f * cp2;

  // 6. Plastic strain carried into the new martensite.
  double eps1 = hist[h::kPlastic1], eps2 = hist[h::kPlastic2];
  const double lambda = log(f / f_old);
  const double delta = lambda * (eps2 - hist[h::kCarried]) / (1.0 + lambda);
  double carried = -delta;

  // 7. Mixture yield stress and the trial check.
  const TripPhase phase1(cmat + c::kPhase1, t), phase2(cmat + c::kPhase2, t);
  const double sigma1 = phase1.at(eps1);
  const double sigma_y = (1.0 - f) * sigma1 + f * phase2.at(eps2);
  double sigma_e = 0.0, deps_est = 0.0, m = 1.0, dplastic = 0.0;
  int32_t plastic = 0;
  vonmises_1_(g_mod, sigma_y, sigma_e, s, deps_est, plastic);

  if (plastic == 1) {
    // 8. Linearised return of the mixture.
    const double h1 = (phase1.at(eps1 + deps_est) - sigma1) / deps_est;
    const double h2 = (phase2.at(eps2 + deps_est) - phase2.at(eps2)) / deps_est;
    const double dp = 0.816496580927726 * (sigma_e - sigma_y + f * h2 * delta) /
                      (2.449489742783178 * g_mod +
                       0.816496580927726 * ((1.0 - f) * h1 + f * h2 / (1.0 + lambda)));
    m = 1.0 / (1.0 + 3.0 * g_mod * dp / sigma_e);
    eps1 += dp;
    carried = dp / (1.0 + lambda) - delta;
    eps2 = eps2 + carried > 0.0 ? eps2 + carried : 0.0;
    dplastic = dp;
    if (rho * cp > 0.0) t += sigma_e * m * dp / (rho * cp);
  } else if (f != f_old && sigma_e_old > 0.0 && sigma_e > 0.0 &&
             (f < 1.0 - f ? f : 1.0 - f) > 0.001) {
    // 9. Transformation plasticity below the yield stress, while martensite
    // forms (a mixture that does not transform has none): the scale m of the
    // deviator balances the relaxation with the transformation strain.
    const double p_term =
        2.0 * cmat[c::kCmpdff] * (f * (1.0 - log(f)) - f_old * (1.0 - log(f_old)));
    const double theta =
        fabs(2.0 * (alpha1 - alpha2) * f * log(f) * (t - hist[h::kLastTemperature]));
    const double h1 = phase1.slope(eps1);
    double sigma1_now = sigma1, tp = 0.0;
    auto trip_strain = [&](double scale) {
      const double se = scale * sigma_e;
      const double over = (se - sigma_e_old) * (1.0 - f) / e_mod;
      const double ratio = se / sigma_y;
      const double g = ratio <= 0.5 ? 1.0 : 1.0 + 3.5 * (ratio - 0.5);
      const double value = ((over > 0.0 ? over : 0.0) + theta + g * p_term) * se / sigma1_now;
      sigma1_now = sigma1 + h1 * value / (1.0 - f);
      return value;
    };
    double lower = 0.0, upper = 1.0, trial = 0.9900000095367432;
    for (int32_t i = 0; i < kTripBisections; ++i) {
      tp = trip_strain(trial);
      const double residual = ((1.0 - trial) * sigma_e - 3.0 * g_mod * tp) / sigma_e;
      m = trial;
      if (fabs(residual) < kTripTolerance) break;
      if (residual < 0.0)
        upper = trial;
      else
        lower = trial;
      trial = 0.5 * (lower + upper);
    }
    eps1 += tp / (1.0 - f);
    dplastic = tp / (1.0 - f);
    eps2 = eps2 - delta > 0.0 ? eps2 - delta : 0.0;
  } else {
    eps2 = eps2 - delta > 0.0 ? eps2 - delta : 0.0;
  }

  // 10. Stress and the moduli outputs.
  for (int i = 0; i < 6; ++i) stress[i] = s[i] * m + (i < 3 ? sigma_m : 0.0);
  if (shear < g_mod) shear = g_mod;
  if (bulk < k_mod) bulk = k_mod;

  // 11. History.
  hist[h::kPlastic1] = eps1;
  hist[h::kPlastic2] = eps2;
  hist[h::kPlasticIncrement] = dplastic;
  hist[h::kCarried] = carried;
  hist[h::kTemperature] = hist[h::kLastTemperature] = t;
  hist[h::kAustenite] = austenite;
  hist[h::kMartensite] = f;
  hist[h::kHeatCapacity] = cp;
  hist[h::kExpansion] = (1.0 - f) * alpha1 + f * alpha2;
  hist[h::kConductivity] = (1.0 - f) * kc1 + f * kc2;
  hist[h::kWorkConversion] = (1.0 - f) * cmat[c::kThermal1 + 3] + f * cmat[c::kThermal2 + 3];
  hist[h::kReferenceTemperature] =
      (1.0 - f) * hist[h::kThermalReference] + f * hist[h::kThermalReference2];
  for (int i = 0; i < 6; ++i) hist[h::kElastic + i] = e_el[i] * m;
  hist[h::kYield] = sigma_y;
  hist[h::kPlastic] = (1.0 - f) * eps1 + f * eps2;
  hist[h::kLowestTemperature] = t_min;
}

// Start-up of one point: the fractions, the temperatures (0 becomes phase
// 1's reference temperature), the elastic strain and volume offset of the
// stored stress, the reference temperatures of the thermal strains, the
// transformation strain and the yield stress; shear and bulk: the moduli.
template <class Curve>
KESTROM_HD inline void init_mat_trip_point(const double* cmat, const double* stress, double* hist,
                                           double& shear, double& bulk, const Curve& curve) {
  using namespace mat_slot;
  namespace h = trip_hist;
  namespace c = trip_slot;
  using trip_detail::at;
  double f = hist[h::kMartensite];
  if (hist[h::kAustenite] + f == 0.0) f = cmat[c::kInitialMartensite];
  trip_fractions_(f, hist[h::kMartensite], hist[h::kAustenite]);
  f = hist[h::kMartensite];
  if (hist[h::kTemperature] == 0.0) hist[h::kTemperature] = cmat[c::kThermal1 + 4];
  const double t = hist[h::kTemperature];
  hist[h::kLastTemperature] = hist[h::kLowestTemperature] = t;
  const double e_mod = at(cmat, kYoungsModulus, c::kYoungCurve, t, curve);
  const double nu = at(cmat, kPoissonsRatio, c::kPoissonCurve, t, curve);
  const double g_mod = e_mod / (2.0 * (1.0 + nu));
  const double k_mod = e_mod / (3.0 * (1.0 - 2.0 * nu));
  const double mean = (stress[kXX] + stress[kYY] + stress[kZZ]) / 3.0;
  for (int i = 0; i < 3; ++i) hist[h::kElastic + i] = (stress[i] - mean) / (2.0 * g_mod);
  for (int i = 3; i < 6; ++i) hist[h::kElastic + i] = stress[i] / (2.0 * g_mod);
  hist[h::kVolumeOffset] = mean / k_mod;
  const double t1 = cmat[c::kThermal1 + 4], t2 = cmat[c::kThermal2 + 4];
  hist[h::kThermalReference] = t1 != 0.0 ? t1 : t;
  hist[h::kThermalReference2] = t2 != 0.0 ? t2 : t;
  // Volumetric strain per unit fraction: 3 cmpdff and the mismatch of the
  // phases' thermal strains between the two reference temperatures.
  const double r1 = hist[h::kThermalReference], r2 = hist[h::kThermalReference2];
  hist[h::kTransformationStrain] = 3.0 * cmat[c::kCmpdff] +
                                   trip_detail::thermal_strain(cmat, 0, r2, r1, curve) -
                                   trip_detail::thermal_strain(cmat, 1, r2, r1, curve);
  const TripPhase phase1(cmat + c::kPhase1, t), phase2(cmat + c::kPhase2, t);
  hist[h::kYield] = (1.0 - f) * phase1.at(hist[h::kPlastic1]) + f * phase2.at(hist[h::kPlastic2]);
  shear = g_mod;
  bulk = k_mod;
}
