// Zerilli-Armstrong plasticity (type 41): hypoelastic-plastic metal whose
// flow stress has a Hall-Petch athermal part, thermally activated terms with
// strain-rate coupling and power-law hardening; Young's modulus and
// Poisson's ratio may follow curves of the temperature; thermal expansion,
// adiabatic heating, a damage step and the part's equation of state (applied
// by the stage after the point).
//
// The check against yield uses the yield stress stored by the last cycle;
// the return finds the plastic strain rate consistent with the rate-dependent
// flow stress (vonmises_2_za_). Host-and-device templates over a curve hook
// and a damage hook; no globals, everything is an argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_point.h"
#include "materials/models/curve_lookup.h"

// History of a point, counted from 0.
namespace za_hist {
inline constexpr int kPlasticStrain = 0;
inline constexpr int kYield = 1;  // yield stress of the last cycle
inline constexpr int kTemperature = 2;
inline constexpr int kDamage = 3;
inline constexpr int kDamage2 = 4;
inline constexpr int kDamageOutput = 5;  // the device variant's damage for output
inline constexpr int kCount = 6;
}  // namespace za_hist

// Card slots of the record, counted from 0.
namespace za_slot {
inline constexpr int kSigmaG = 6;
inline constexpr int kHallPetch = 7;
inline constexpr int kGrainSize = 8;
inline constexpr int kHardening = 9;  // K
inline constexpr int kExponent = 10;  // n
inline constexpr int kB = 11;
inline constexpr int kB0 = 12;
inline constexpr int kAlpha0 = 14;
inline constexpr int kAlpha1 = 15;
inline constexpr int kBeta0 = 16;
inline constexpr int kBeta1 = 17;
inline constexpr int kReferenceRate = 18;  // e0
inline constexpr int kAthermal = 29;       // sigma_a = sigma_g + k_h / sqrt(l)
inline constexpr int kYoungCurve = 30;     // curve index of E(T), 0 for none
inline constexpr int kPoissonCurve = 31;   // curve index of nu(T), 0 for none
}  // namespace za_slot

// Where the device's variant of the update differs from the CPU routine (the
// CPU's values by default): output_damage keeps the damage for output in
// slot 5 (slot 4 with failure mode 6, else the larger of slots 3 and 4);
// athermal_unscaled takes the hardening slope from sigma_a + K eps^n G / G0
// (the CPU scales sigma_a with G / G0 too); midpoint_single steps the rate
// iteration as vonmises_2_za_ says; pressure, when given, is the point's
// pressure from the equation of state (else -K times the volumetric strain).
struct ZaVariant {
  bool output_damage = false;
  bool athermal_unscaled = false;
  bool midpoint_single = false;
  const double* pressure = nullptr;
};

// Damage model whose second variable starts as the first.
inline constexpr int32_t kZaCopiedDamageModel = 15;
// Temperature at which the curves give the record's elastic constants.
inline constexpr double kZaRoomTemperature = 293.0;

KESTROM_HD inline ZerilliArmstrongConstants za_constants_(const double* cmat) {
  using namespace za_slot;
  ZerilliArmstrongConstants z{};
  z.c0 = cmat[kAthermal];
  z.c1 = cmat[kB];
  z.c2 = cmat[kB0];
  z.c5_hard = cmat[kHardening];
  z.n = cmat[kExponent];
  z.c3 = cmat[kBeta0];
  z.c4 = cmat[kBeta1];
  z.c5 = cmat[kAlpha0];
  z.c6 = cmat[kAlpha1];
  z.rate0 = cmat[kReferenceRate];
  return z;
}

// Young's modulus and Poisson's ratio at temperature t: from their curves
// when given, else the record's.
template <class Curve>
KESTROM_HD inline void za_elastic_constants_(const double* cmat, double t, const Curve& curve,
                                             double& e_mod, double& nu) {
  using namespace za_slot;
  const int32_t lce = material_detail::rounded(cmat[kYoungCurve]);
  const int32_t lcn = material_detail::rounded(cmat[kPoissonCurve]);
  const CurveState state{0.0, 0.0, 0.0, t, 0.0, 0.0, nullptr, 0};
  e_mod = lce > 0 ? curve.value(lce, t, &state) : cmat[mat_slot::kYoungsModulus];
  nu = lcn > 0 ? curve.value(lcn, t, &state) : cmat[mat_slot::kPoissonsRatio];
}

// Record start-up, once per material before its points: E and nu at 293
// from their curves, and the shear and bulk moduli of those.
template <class Curve>
inline void init_mat_za_cmat_point(double* cmat, const Curve& curve) {
  using namespace mat_slot;
  double e_mod, nu;
  za_elastic_constants_(cmat, kZaRoomTemperature, curve, e_mod, nu);
  cmat[kYoungsModulus] = e_mod;
  cmat[kPoissonsRatio] = nu;
  cmat[kShearModulus] = e_mod / (2.0 * (1.0 + nu));
  cmat[kBulkModulus] = e_mod / (3.0 * (1.0 - 2.0 * nu));
}

// Point start-up: a zero temperature becomes the reference temperature of
// the thermal property (a deck without initial temperatures starts there,
// not at 0 K); the yield stress at zero plastic strain and rate; the second
// damage variable of damage model 15. shear and bulk receive the moduli.
KESTROM_HD inline void init_mat_za_point(const double* cmat, double* hist, double& shear,
                                         double& bulk) {
  using namespace mat_slot;
  namespace h = za_hist;
  if (hist[h::kTemperature] == 0.0) hist[h::kTemperature] = cmat[kReferenceTemperature];
  const double t = hist[h::kTemperature];
  if (hist[h::kYield] == 0.0)
    hist[h::kYield] =
        cmat[za_slot::kAthermal] + cmat[za_slot::kB] * exp(-cmat[za_slot::kBeta0] * t);
  if (material_detail::rounded(cmat[kDamageModel]) == kZaCopiedDamageModel &&
      hist[h::kDamage2] == 0.0)
    hist[h::kDamage2] = hist[h::kDamage];
  shear = cmat[kShearModulus];
  bulk = cmat[kBulkModulus];
}

// Stress update of one point. strain: total strain, deps: its increment
// (engineering shears); stress in and out; hist the 6 values of the point;
// counter counts the point when it fails with failure mode 1; dt the time
// step; variant the device's differences.
template <class Curve, class Damage>
KESTROM_HD inline void mat_za_point(const double* strain, const double* deps, double* stress,
                                    double* hist, const double* cmat, int32_t& counter, double dt,
                                    const Curve& curve, Damage&& damage,
                                    const ZaVariant& variant = {}) {
  using namespace mat_slot;
  namespace h = za_hist;
  namespace c = za_slot;
  double eps_p = hist[h::kPlasticStrain];
  double sigma_y = hist[h::kYield];
  double t = hist[h::kTemperature];
  double d = hist[h::kDamage];
  double d2 = hist[h::kDamage2];

  // 1. Elastic constants at T.
  double e_mod, nu;
  za_elastic_constants_(cmat, t, curve, e_mod, nu);
  const double g_mod = e_mod / (2.0 * (1.0 + nu));
  const double k_mod = e_mod / (3.0 * (1.0 - 2.0 * nu));

  // 2. Pressure from the total strain with thermal expansion.
  const double eps_v = strain[kXX] + strain[kYY] + strain[kZZ] -
                       cmat[kHeatExpansion] * (t - cmat[kReferenceTemperature]);
  const double p = variant.pressure != nullptr ? *variant.pressure : -k_mod * eps_v;

  // 3, 4. Trial deviator and the check against the stored yield stress.
  double s[6];
  metal_trial_deviator_(stress, deps, g_mod, s);
  double sigma_eff = 0.0, deps_est = 0.0, deps_p = 0.0;
  int32_t plastic = 0;
  vonmises_1_(g_mod, sigma_y, sigma_eff, s, deps_est, plastic);
  if (plastic == 1) {
    // 5. Slope of the stored yield stress over the first estimate.
    const double e1 = eps_p + deps_est;
    const double hardening = cmat[c::kHardening] * pow(e1, cmat[c::kExponent]);
    const double scaled = variant.athermal_unscaled
                              ? cmat[c::kAthermal] + hardening * g_mod / cmat[kShearModulus]
                              : (hardening + cmat[c::kAthermal]) * g_mod / cmat[kShearModulus];
    const double sigma_star = scaled + cmat[c::kB] * exp(-cmat[c::kBeta0] * t) +
                              cmat[c::kB0] * sqrt(e1) * exp(-cmat[c::kAlpha0] * t);
    const double slope = (sigma_star - sigma_y) / deps_est;
    // 6. Rate-consistent return, then hardening and heating.
    const ZerilliArmstrongConstants z = za_constants_(cmat);
    vonmises_2_za_(g_mod, s, sigma_eff, z, t, eps_p, deps_est, dt, deps_p, variant.midpoint_single);
    sigma_y += slope * deps_p;
    const double cp = cmat[kHeatCapacity];
    if (cp != 0.0) t += sigma_eff * deps_p * cmat[kPlasticWorkConversion] / (cmat[kDensity] * cp);
  }

  // 7, 8. Damage and its consequence.
  const int32_t model = material_detail::rounded(cmat[kDamageModel]);
  const int32_t mode = material_detail::rounded(cmat[kFailureMode]);
  if (model != 0 && (d < 1.0 || mode > 1)) {
    DamageInput in{s, eff_mises_(s), p, strain, eps_p, deps_p, deps_p / dt, t, eps_v};
    damage(cmat, d, d2, in);
  }
  if (model != 0 && d >= 1.0 && (mode == 0 || mode == 1)) {
    for (int i = 0; i < 6; ++i) s[i] = 0.0;
    if (mode == 1) ++counter;
  }

  // 9. Stress and history.
  metal_store_stress_(s, p, stress);
  hist[h::kPlasticStrain] = eps_p;
  hist[h::kYield] = sigma_y;
  hist[h::kTemperature] = t;
  hist[h::kDamage] = d;
  hist[h::kDamage2] = d2;
  if (variant.output_damage) hist[h::kDamageOutput] = mode == 6 ? d2 : (d > d2 ? d : d2);
}
