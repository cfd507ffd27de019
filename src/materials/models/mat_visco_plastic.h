// Visco-plastic material (type 32): the deviatoric stress is the sum of an
// elastic-plastic branch with two-term saturation (Voce) hardening scaled by
// temperature and pressure, a nonlinear elastic branch on the total strain
// and a viscous branch whose stress follows a curve (or function) of the
// equivalent filtered strain rate. The pressure comes from the total
// volumetric strain with thermal expansion; a damage property acts through
// the damage hook.
//
// Host-and-device templates over a curve hook and a damage hook; no globals,
// everything is an argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_point.h"
#include "materials/models/curve_lookup.h"

// History of a point, counted from 0.
namespace visco_plastic_hist {
inline constexpr int kPlasticStrain = 0;
inline constexpr int kDamage = 1;
inline constexpr int kDamage2 = 2;
inline constexpr int kTemperature = 3;
inline constexpr int kWeldYield = 6;      // reserved for a welding simulation
inline constexpr int kElasticStrain = 7;  // deviatoric elastic strain, 6 values, tensor shears
inline constexpr int kRate = 13;          // filtered strain rate, 6 values, tensor shears
inline constexpr int kEnergy = 19;        // stored energy density
inline constexpr int kCount = 20;
}  // namespace visco_plastic_hist

// Card slots of the record, counted from 0.
namespace visco_plastic_slot {
inline constexpr int kYield = 6;  // sigma_0
inline constexpr int kQ1 = 7;
inline constexpr int kC1 = 8;
inline constexpr int kQ2 = 9;
inline constexpr int kC2 = 10;
inline constexpr int kViscousCurve = 11;  // curve index, 0 for no viscous branch
inline constexpr int kFilterTime = 12;    // cdec
inline constexpr int kAlpha = 13;         // nonlinear elastic coefficient
inline constexpr int kBeta = 14;          // pressure sensitivity
inline constexpr int kSoftening = 15;     // m
inline constexpr int kRoomTemperature = 16;
inline constexpr int kMeltTemperature = 17;
inline constexpr int kElasticExponent = 18;  // l
}  // namespace visco_plastic_slot

// Record start-up, once per material before its points: l = 0 becomes 2.
KESTROM_HD inline void init_mat_visco_plastic_cmat_point(double* cmat) {
  if (cmat[visco_plastic_slot::kElasticExponent] == 0.0)
    cmat[visco_plastic_slot::kElasticExponent] = 2.0;
}

// Point start-up: a zero temperature becomes the reference temperature; the
// second damage variable starts as the first; the normal stresses become the
// thermal pressure (the shear stresses stay).
KESTROM_HD inline void init_mat_visco_plastic_point(const double* cmat, double* stress,
                                                    double* hist) {
  using namespace mat_slot;
  namespace h = visco_plastic_hist;
  const double t_ref = cmat[kReferenceTemperature];
  if (hist[h::kTemperature] == 0.0) hist[h::kTemperature] = t_ref;
  hist[h::kDamage2] = hist[h::kDamage];
  const double sigma = -cmat[kHeatExpansion] * cmat[kBulkModulus] * (hist[h::kTemperature] - t_ref);
  for (int i = 0; i < 3; ++i) stress[i] = sigma;
}

// Thermal factor 1 - T*^m of the homologous temperature T*, 0 at and above
// Tm; below T0 T* is taken as 0 (no softening, and a defined power for a
// non-integer m).
KESTROM_HD inline double visco_plastic_thermal_factor_(const double* cmat, double t) {
  namespace c = visco_plastic_slot;
  const double m = cmat[c::kSoftening];
  const double t0 = cmat[c::kRoomTemperature], tm = cmat[c::kMeltTemperature];
  if (m == 0.0 || !(t0 < tm)) return 1.0;
  if (!(t < tm)) return 0.0;
  double ts = (t - t0) / (tm - t0);
  if (!(ts > 0.0)) ts = 0.0;
  return 1.0 - pow(ts, m);
}

// Pressure factor 1 + beta p / sigma_0 within [0.5, 1.5] (0.5 when it is not
// a number).
KESTROM_HD inline double visco_plastic_pressure_factor_(const double* cmat, double p) {
  namespace c = visco_plastic_slot;
  const double beta = cmat[c::kBeta];
  if (beta == 0.0) return 1.0;
  const double f = 1.0 + beta * p / cmat[c::kYield];
  if (!(f == f)) return 0.5;
  return f < 0.5 ? 0.5 : (f > 1.5 ? 1.5 : f);
}

// Voce hardening sigma_0 + Q1 (1 - exp(-C1 eps)) + Q2 (1 - exp(-C2 eps)).
KESTROM_HD inline double visco_plastic_voce_(const double* cmat, double eps) {
  namespace c = visco_plastic_slot;
  return cmat[c::kYield] + cmat[c::kQ1] * (1.0 - exp(-cmat[c::kC1] * eps)) +
         cmat[c::kQ2] * (1.0 - exp(-cmat[c::kC2] * eps));
}

// sqrt(2/3 a:a) of a symmetric tensor with tensor shears.
KESTROM_HD inline double visco_plastic_equivalent_(const double* a) {
  return sqrt(
      2.0 / 3.0 *
      (a[0] * a[0] + a[1] * a[1] + a[2] * a[2] + 2.0 * (a[3] * a[3] + a[4] * a[4] + a[5] * a[5])));
}

// Stress update of one point at a given pressure p (compression positive)
// and thermally corrected volumetric strain eps_v; the arguments are those
// of mat_visco_plastic_point. The particle methods, whose pressure comes
// from an equation of state, call this form.
template <class Curve, class Damage>
KESTROM_HD inline void mat_visco_plastic_at_pressure_(const double* strain, const double* deps,
                                                      double p, double eps_v, double* stress,
                                                      int32_t& counter, double* hist,
                                                      const double* cmat, double& bfac,
                                                      double& shear, double& xi, double dt,
                                                      const Curve& curve, Damage&& damage) {
  using namespace mat_slot;
  namespace h = visco_plastic_hist;
  namespace c = visco_plastic_slot;
  const double g_mod = cmat[kShearModulus];
  const double k_mod = cmat[kBulkModulus];
  double eps_p = hist[h::kPlasticStrain];
  double d = hist[h::kDamage];
  double d2 = hist[h::kDamage2];
  double t = hist[h::kTemperature];
  double* rate = hist + h::kRate;

  // 1. Trial of the elastic-plastic branch on its deviatoric elastic strain.
  double e_el[6], s[6];
  const double dmean = (deps[kXX] + deps[kYY] + deps[kZZ]) / 3.0;
  for (int i = 0; i < 3; ++i) e_el[i] = hist[h::kElasticStrain + i] + deps[i] - dmean;
  for (int i = 3; i < 6; ++i) e_el[i] = hist[h::kElasticStrain + i] + 0.5 * deps[i];
  for (int i = 0; i < 6; ++i) s[i] = 2.0 * g_mod * e_el[i];

  // 3-5. Scaled Voce yield stress and the return.
  const double scale =
      visco_plastic_pressure_factor_(cmat, p) * visco_plastic_thermal_factor_(cmat, t);
  double sigma_eff = 0.0, deps_est = 0.0, deps_p = 0.0;
  int32_t plastic = 0;
  const double sigma_y = scale * visco_plastic_voce_(cmat, eps_p);
  vonmises_1_(g_mod, sigma_y, sigma_eff, s, deps_est, plastic);
  if (plastic == 1) {
    const double trial = sigma_eff;
    const double sigma_y1 = scale * visco_plastic_voce_(cmat, eps_p + deps_est);
    vonmises_2_(sigma_y, sigma_y1, sigma_eff, s, deps_est, eps_p, deps_p);
    const double k = sigma_eff / trial;
    for (int i = 0; i < 6; ++i) e_el[i] *= k;
    const double cp = cmat[kHeatCapacity];
    if (cp != 0.0) t += cmat[kPlasticWorkConversion] * sigma_eff * deps_p / (cp * cmat[kDensity]);
  }

  // 6. Damage, with the equivalent filtered rate of the last cycle.
  const bool damaged = cmat[kDamageModel] != 0.0;
  if (damaged) {
    DamageInput in{s, sigma_eff, p, strain, eps_p, deps_p, visco_plastic_equivalent_(rate),
                   t, eps_v};
    damage(cmat, d, d2, in);
  }

  // 7. Stress of the elastic-plastic branch and the pressure.
  metal_store_stress_(s, p, stress);

  // 8. Nonlinear elastic branch on the deviatoric total strain.
  double w2 = 0.0;
  const double alpha = cmat[c::kAlpha];
  if (alpha != 0.0) {
    const double l = cmat[c::kElasticExponent];
    const double mean = (strain[kXX] + strain[kYY] + strain[kZZ]) / 3.0;
    double e[6];
    for (int i = 0; i < 3; ++i) e[i] = strain[i] - mean;
    for (int i = 3; i < 6; ++i) e[i] = 0.5 * strain[i];
    const double eq = visco_plastic_equivalent_(e);
    const double power = pow(eq, l - 1.0);
    for (int i = 0; i < 6; ++i) stress[i] += 2.0 * g_mod * alpha * power * e[i];
    const double tangent = g_mod * (1.0 + l * alpha * power);
    shear = shear > tangent ? shear : tangent;
    w2 = 3.0 * g_mod * alpha * pow(eq, l + 1.0) / (l + 1.0);
  } else {
    shear = shear > g_mod ? shear : g_mod;
  }

  // 9. Viscous branch on the filtered strain rate.
  const int32_t lcv = material_detail::rounded(cmat[c::kViscousCurve]);
  if (dt > 1e-20 && lcv != 0) {
    const double tau = cmat[c::kFilterTime];
    const double f = tau != 0.0 ? exp(-dt / tau) : 0.0;
    bfac = f;
    for (int i = 0; i < 3; ++i) rate[i] = f * rate[i] + (1.0 - f) * deps[i] / dt;
    for (int i = 3; i < 6; ++i) rate[i] = f * rate[i] + 0.5 * (1.0 - f) * deps[i] / dt;
    const double z = visco_plastic_equivalent_(rate);
    if (z > 0.0) {
      const CurveState state{p, eps_p, cmat[c::kYield], t, z, d < 1.0 ? d : 1.0, nullptr, 0};
      const double sigma_v = curve.value(lcv, z, &state);
      const double damping = sigma_v / (sqrt(2.0 * cmat[kYoungsModulus] * cmat[kDensity]) * z);
      xi = xi > damping ? xi : damping;
      for (int i = 0; i < 6; ++i) stress[i] += sigma_v / z * rate[i];
    }
  }

  // 10. Failure: the deviator goes, the pressure stays.
  bool failed = false;
  if (damaged && d >= 1.0) {
    const int32_t mode = material_detail::rounded(cmat[kFailureMode]);
    if (mode == 0 || mode == 1) {
      failed = true;
      for (int i = 0; i < 3; ++i) stress[i] = -p;
      for (int i = 3; i < 6; ++i) stress[i] = 0.0;
      if (mode == 1) ++counter;
    }
  }

  // 11. History.
  hist[h::kPlasticStrain] = eps_p;
  hist[h::kDamage] = d;
  hist[h::kDamage2] = d2;
  hist[h::kTemperature] = t;
  for (int i = 0; i < 6; ++i) hist[h::kElasticStrain + i] = e_el[i];
  const double branch = failed ? 0.0 : sigma_eff * sigma_eff / (3.0 * g_mod);
  hist[h::kEnergy] = 0.5 * ((k_mod != 0.0 ? p * p / k_mod : 0.0) + branch) + w2;
}

// Stress update of one point. strain: total strain, deps: its increment
// (engineering shears); stress in and out; hist the 20 values of the point;
// bfac, shear and xi the running outputs of the element (relaxation factor,
// largest shear modulus, damping term); counter counts the point when it
// fails with failure mode 1; dt the time step. The pressure comes from the
// total volumetric strain with thermal expansion.
template <class Curve, class Damage>
KESTROM_HD inline void mat_visco_plastic_point(const double* strain, const double* deps,
                                               double* stress, int32_t& counter, double* hist,
                                               const double* cmat, double& bfac, double& shear,
                                               double& xi, double dt, const Curve& curve,
                                               Damage&& damage) {
  using namespace mat_slot;
  const double eps_v =
      strain[kXX] + strain[kYY] + strain[kZZ] -
      cmat[kHeatExpansion] * (hist[visco_plastic_hist::kTemperature] - cmat[kReferenceTemperature]);
  mat_visco_plastic_at_pressure_(strain, deps, -cmat[kBulkModulus] * eps_v, eps_v, stress, counter,
                                 hist, cmat, bfac, shear, xi, dt, curve, damage);
}
