// MAT_HJC_CONCRETE / MAT_JHC_CONCRETE (type 21): the Holmquist-Johnson-Cook
// concrete. A normalised strength ((1 - D) A + B P*^n) R fc with a
// logarithmic rate factor R and a cap sfmax; scalar damage from plastic and
// volumetric plastic strain over a pressure-dependent fracture strain; a
// three-stage pressure law (elastic up to the crush pressure, crushing with
// compaction, fully dense polynomial or a user curve) with the tension limit
// -T (1 - D).
//
// The point body is host-and-device over a curve hook (value(index, x,
// state) as TabulatedCurves answers it): no globals, the time step is an
// argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_record.h"
#include "numerics.h"

// History of a point, counted from 0.
namespace hjc_hist {
inline constexpr int kPlasticStrain = 0;
inline constexpr int kDamage = 1;
inline constexpr int kVolumetricPlastic = 2;  // mu_p
inline constexpr int kTensileDamage = 3;      // volumetric damage in tension ("erode" >= 2)
inline constexpr int kVolumetricStrain = 4;   // mu
inline constexpr int kRandomStart = 5;        // written at start-up, not read
inline constexpr int kCount = 6;
}  // namespace hjc_hist

// Card slots of the record.
namespace hjc_slot {
inline constexpr int kA = 6;
inline constexpr int kB = 7;
inline constexpr int kN = 8;
inline constexpr int kC = 9;
inline constexpr int kFc = 10;
inline constexpr int kT = 11;
inline constexpr int kEps0 = 12;
inline constexpr int kEfmin = 13;
inline constexpr int kSfmax = 14;
inline constexpr int kPc = 15;
inline constexpr int kUc = 16;
inline constexpr int kPl = 17;
inline constexpr int kUl = 18;
inline constexpr int kD1 = 19;
inline constexpr int kD2 = 20;
inline constexpr int kK1 = 21;
inline constexpr int kK2 = 22;
inline constexpr int kK3 = 23;
inline constexpr int kErode = 24;
inline constexpr int kCurve = 25;            // internal index of "lcid", 0: none
inline constexpr int kCompactionSlope = 26;  // (pl - pc) / (ul - uc)
inline constexpr int kCurveLock = 27;        // mu at which the curve reaches pl
inline constexpr int kRandomAmplitude = 30;
inline constexpr int kRandomVolume = 31;
}  // namespace hjc_slot

namespace hjc_detail {

// Plastic compaction mu_p on the crush curve: the root of
// (mu - mu_p) (Ke + (K1 - Ke) mu_p / ul) = p_c. A negative discriminant has
// no real root: its square root counts as 0 (the closest real point).
KESTROM_HD inline double crushed_compaction(double mu, double p_c, double k_e, double k1,
                                            double ul) {
  const double b = ((mu + ul) * k_e - mu * k1) / ((k1 - k_e) * ul);
  const double c = (p_c - k_e * mu) / ((k1 - k_e) * ul);
  const double disc = 0.25 * b * b - c;
  return ul * ((disc > 0.0 ? sqrt(disc) : 0.0) - 0.5 * b);
}

// The deviatoric strain increment (tensor shears) and the old stress
// deviator; returns the old mean stress.
KESTROM_HD inline double split_off_mean(const double* deps, const double* stress, double* e,
                                        double* s) {
  const double dev = deps[kXX] + deps[kYY] + deps[kZZ];
  for (int i = 0; i < 3; ++i) e[i] = deps[i] - dev / 3.0;
  for (int i = 3; i < 6; ++i) e[i] = 0.5 * deps[i];
  const double mean = (stress[kXX] + stress[kYY] + stress[kZZ]) / 3.0;
  for (int i = 0; i < 3; ++i) s[i] = stress[i] - mean;
  for (int i = 3; i < 6; ++i) s[i] = stress[i];
  return mean;
}

}  // namespace hjc_detail

// The step of the forward difference that gives the tangent bulk modulus
// on the "lcid" curve: 0.001 on the CPU; the device variant steps by 1e-4
// held in single precision.
inline constexpr double kHjcCurveSlopeStep = 0.001;
inline constexpr double kHjcDeviceCurveSlopeStep = static_cast<double>(1e-4f);

// Stress update of one point. strain: total strain, deps: its increment
// (engineering shears); fail: the element state word, raised by 1 for a
// failed point with "erode" 1; bulk: the element's bulk accumulator, raised
// to the tangent bulk modulus of the step; dt: the time step; slope_step:
// the step of the curve's tangent bulk modulus.
template <class Curves>
KESTROM_HD inline void mat_jhc_concrete_point(const double* strain, const double* deps,
                                              double* stress, int32_t& fail, double* hist,
                                              const double* cmat, double& bulk, double dt,
                                              const Curves& curves,
                                              double slope_step = kHjcCurveSlopeStep) {
  using namespace hjc_slot;
  using namespace hjc_detail;
  namespace h = hjc_hist;
  const double g_mod = cmat[mat_slot::kShearModulus];
  const double fc = cmat[kFc], t_max = cmat[kT], a_c = cmat[kA];
  const double pc = cmat[kPc], uc = cmat[kUc], pl = cmat[kPl], ul = cmat[kUl];
  const double k1 = cmat[kK1], k2 = cmat[kK2], k3 = cmat[kK3];
  const double k_e = pc / uc;
  const int32_t erode = static_cast<int32_t>(cmat[kErode]);
  const int32_t curve = static_cast<int32_t>(cmat[kCurve]);

  // 1. Deviatoric increments; the old mean stress off.
  double e[6], s[6];
  const double p_old = -hjc_detail::split_off_mean(deps, stress, e, s);

  // 2. Volumetric strain (single-precision exponential).
  const float volume_ratio = expf(static_cast<float>(strain[kXX] + strain[kYY] + strain[kZZ]));
  const double mu = 1.0 - static_cast<double>(volume_ratio);

  // 3. Compaction ratio and unloading modulus.
  double mu_p = hist[h::kVolumetricPlastic];
  double damage = hist[h::kDamage];
  const double ratio = mu_p > 0.0 ? mu_p / ul : 0.0;
  double k_u = k_e * (1.0 - ratio) + ratio * k1;
  const double slope = cmat[kCompactionSlope];
  if (mu > uc && k_u < slope) {
    mu_p += p_old / k_u - p_old / slope;
    k_u = slope;
  }

  // 4. Pressure with the tension limit.
  const double p_t = -t_max * (1.0 - damage);
  double p, d_mu_p = 0.0;
  bool tensile = false;
  if (ratio < 1.0) {
    p = k_u * (mu - mu_p);
    const double p_c =
        curve != 0 ? dmax_(curves.value(curve, mu, nullptr), pc) : (1.0 - ratio) * pc + ratio * pl;
    if (p > p_c) {
      d_mu_p = (p - p_c) / k_u;
      p = p_c;
      if (p_c - k_e * mu < 0.0)
        mu_p = crushed_compaction(mu, p_c, k_e, k1, ul);
      else
        mu_p += d_mu_p;
    } else if (p < p_t) {
      d_mu_p = (p_t - p) / k_e;
      mu_p -= d_mu_p;
      p = p_t;
      tensile = true;
    }
  } else {
    const double m = mu - ul;
    if (curve == 0 || mu < cmat[kCurveLock]) {
      p = k1 * m + k2 * m * m + k3 * m * m * m;
      k_u = k1 + 2.0 * k2 * m + 3.0 * k3 * m * m;
    } else {
      const double at = curves.value(curve, mu, nullptr);
      p = at;
      k_u = (curves.value(curve, mu + slope_step, nullptr) - at) / slope_step;
    }
    if (p < p_t) p = p_t;
  }
  if (k_u > bulk) bulk = k_u;

  // 5. Trial deviator.
  for (int i = 0; i < 6; ++i) s[i] += 2.0 * g_mod * e[i];
  double sigma_e = sqrt(1.5 * (s[0] * s[0] + s[1] * s[1] + s[2] * s[2] +
                               2.0 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5])));
  double eps_e = sigma_e / (3.0 * g_mod);

  // 6. Rate factor (single-precision logarithm).
  const double de_d = sqrt(
      2.0 / 3.0 *
      (e[0] * e[0] + e[1] * e[1] + e[2] * e[2] + 2.0 * (e[3] * e[3] + e[4] * e[4] + e[5] * e[5])));
  double r_fac = 1.0;
  if (dt > 0.0) {
    const double rate = de_d / (dt * cmat[kEps0]);
    if (rate > 1.0) r_fac = 1.0 + cmat[kC] * static_cast<double>(logf(static_cast<float>(rate)));
  }

  // 7. Normalised strength and fracture strain.
  const double p_star = p / fc;
  const double a_s = p_star <= 0.0 ? a_c * r_fac * (p / t_max + 1.0) : a_c * r_fac;
  const double b_s = p_star > 0.0 ? cmat[kB] * r_fac * pow(p_star, cmat[kN]) : 0.0;
  const double eps_f =
      dmax_(cmat[kD1] * pow(dmax_(p_star + t_max / fc, 1e-20), cmat[kD2]), cmat[kEfmin]);
  double tension_damage = hist[h::kTensileDamage];

  // 8. Damage of the volumetric plastic strain.
  if (d_mu_p > 0.0) {
    if (tensile && erode > 1) {
      if (damage < 1.0) tension_damage = dmin_(tension_damage + d_mu_p / eps_f, 1.0);
    } else {
      damage = dmin_(damage + d_mu_p / eps_f, 1.0);
    }
  }
  const double sigma_star = (1.0 - damage) * a_s + b_s;

  // 9. Strength cap.
  double d_eps_p = 0.0;
  const double cap = cmat[kSfmax] * fc;
  if (sigma_e > cap) {
    const double factor = cap / sigma_e;
    for (int i = 0; i < 6; ++i) s[i] *= factor;
    d_eps_p = (1.0 - factor) * eps_e;
    sigma_e *= factor;
    eps_e *= factor;
    damage = dmin_(damage + d_eps_p / eps_f, 1.0);
  }

  // 10. Yield. A denominator at or below 0 (a small fracture strain) is the
  // limit of the formula from the positive side: full damage.
  if (sigma_e > sigma_star * fc) {
    const double denominator = 3.0 * g_mod * eps_f - r_fac * fc * a_c;
    if (denominator > 0.0)
      damage = dmin_(damage + (sigma_e - sigma_star * fc) / denominator, 1.0);
    else
      damage = 1.0;
    const double sigma_y = ((1.0 - damage) * a_s + b_s) * fc;
    const double k = sigma_y / sigma_e;
    for (int i = 0; i < 6; ++i) s[i] *= k;
    d_eps_p += (1.0 - k) * eps_e;
  }

  // 11. Stress and history.
  for (int i = 0; i < 3; ++i) stress[i] = s[i] - p;
  for (int i = 3; i < 6; ++i) stress[i] = s[i];
  hist[h::kPlasticStrain] += d_eps_p;
  hist[h::kDamage] = damage;
  hist[h::kVolumetricPlastic] = mu_p;
  hist[h::kTensileDamage] = tension_damage;
  hist[h::kVolumetricStrain] = mu;

  // 12. A failed point of an eroding material carries no stress.
  if (damage >= 1.0 && erode == 1) {
    for (int i = 0; i < 6; ++i) stress[i] = 0.0;
    fail += 1;
  }
}
