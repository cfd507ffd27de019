// MAT_MHJC (type 59): the modified Holmquist-Johnson-Cook concrete. The
// three-stage pressure law of the HJC model with the tension limit
// -(1 - D) f_t; a strength B f_c r_L (P* + (1 - D) T*)^N capped at S_max f_c,
// r_L the Willam-Warnke ratio of the meridians whose eccentricity grows with
// pressure; deviatoric and volumetric damage combined into one; a rate term
// inside the plastic return.
//
// The point body is host-and-device: no globals, the time step is an
// argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_record.h"
#include "materials/models/mat_jhc_concrete.h"
#include "numerics.h"

// History of a point, counted from 0.
namespace mhjc_hist {
inline constexpr int kPlasticStrain = 0;
inline constexpr int kDeviatoricDamage = 2;  // D_s
inline constexpr int kVolumetricDamage = 3;  // D_v
inline constexpr int kDamage = 4;            // 1 - sqrt((1 - D_s)(1 - D_v))
inline constexpr int kVolumetricPlastic = 5; // mu_p
inline constexpr int kCount = 6;
}  // namespace mhjc_hist

// Card slots of the record.
namespace mhjc_slot {
inline constexpr int kB = 6;
inline constexpr int kN = 7;
inline constexpr int kC = 8;
inline constexpr int kSmax = 9;
inline constexpr int kFc = 10;
inline constexpr int kFt = 11;
inline constexpr int kEdot0 = 12;
inline constexpr int kE0 = 13;  // meridian ratio at zero pressure
inline constexpr int kAlpha = 14;
inline constexpr int kBeta = 15;
inline constexpr int kEpsfMin = 16;
inline constexpr int kPc = 17;
inline constexpr int kMuC = 18;
inline constexpr int kPl = 19;
inline constexpr int kMuL = 20;
inline constexpr int kK1 = 22;
inline constexpr int kK2 = 23;
inline constexpr int kK3 = 24;
inline constexpr int kCompactionSlope = 26;
}  // namespace mhjc_slot

namespace mhjc_detail {

// Combined damage of the deviatoric and volumetric parts (never above 1).
KESTROM_HD inline double combined(double d_s, double d_v) {
  const double intact = (1.0 - d_s) * (1.0 - d_v);
  return 1.0 - sqrt(intact > 0.0 ? intact : 0.0);
}

// Willam-Warnke ratio of the meridians for cos(theta) c and ratio e.
KESTROM_HD inline double willam_warnke(double e, double c, double c2) {
  const double root = sqrt(5.0 * e * e + 4.0 * (1.0 - e * e) * c2 - 4.0 * e);
  return ((2.0 * e - 1.0) * root + 2.0 * (1.0 - e * e) * c) /
         ((1.0 - 2.0 * e) * (1.0 - 2.0 * e) + 4.0 * (1.0 - e * e) * c2);
}

// Strength B f_c r_L base^N capped at S_max f_c; a negative base (the
// pressure below the damaged tension limit) has no strength.
KESTROM_HD inline double strength(const double* cmat, double scale, double r_l, double base) {
  using namespace mhjc_slot;
  const double fc = cmat[kFc];
  const double v = scale * cmat[kB] * fc * r_l * pow(base > 0.0 ? base : 0.0, cmat[kN]);
  const double cap = cmat[kSmax] * fc;
  return v < cap ? v : cap;
}

}  // namespace mhjc_detail

// Stress update of one point. strain: total strain, deps: its increment
// (engineering shears); bulk: the element's bulk accumulator, raised to the
// tangent bulk modulus of the step; dt: the time step.
KESTROM_HD inline void mat_mhjc_concrete_point(const double* strain, const double* deps,
                                               double* stress, double* hist, const double* cmat,
                                               double& bulk, double dt) {
  using namespace mhjc_slot;
  using namespace mhjc_detail;
  namespace h = mhjc_hist;
  const double g_mod = cmat[mat_slot::kShearModulus];
  const double fc = cmat[kFc], ft = cmat[kFt];
  const double pc = cmat[kPc], mu_c = cmat[kMuC], pl = cmat[kPl], mu_l = cmat[kMuL];
  const double k1 = cmat[kK1], k2 = cmat[kK2], k3 = cmat[kK3];
  const double k_e = pc / mu_c;

  // 1. Deviatoric increments; the old mean stress off.
  double e[6], s[6];
  const double p_old = -hjc_detail::split_off_mean(deps, stress, e, s);

  // 2. Old combined damage and the tension limit.
  const double d_s = hist[h::kDeviatoricDamage];
  double d_v = hist[h::kVolumetricDamage];
  const double p_t = -(1.0 - combined(d_s, d_v)) * ft;

  // 3.-4. Volumetric strain, compaction ratio, modulus.
  const double mu = 1.0 - exp(strain[kXX] + strain[kYY] + strain[kZZ]);
  double mu_p = hist[h::kVolumetricPlastic];
  const double ratio = mu_p > 0.0 ? mu_p / mu_l : 0.0;
  const double k_u = k_e * (1.0 - ratio) + ratio * k1;
  const double slope = cmat[kCompactionSlope];
  double k_mod = k_u;
  if (mu > mu_c && k_u < slope) {
    mu_p += p_old / k_u - p_old / slope;
    k_mod = slope;
  }

  // 5. Pressure.
  double p;
  if (ratio < 1.0) {
    const double p_k = pc * (1.0 - ratio) + ratio * pl;
    p = (mu - mu_p) * k_mod;
    double d_mu_p = 0.0;
    if (p > p_k) {
      d_mu_p = (p - p_k) / k_mod;
      p = p_k;
      if (p_k - k_e * mu < 0.0)
        mu_p = hjc_detail::crushed_compaction(mu, p_k, k_e, k1, mu_l);
      else
        mu_p += d_mu_p;
    } else if (p < p_t) {
      d_mu_p = (p_t - p) / k_e;
      mu_p -= d_mu_p;
      p = p_t;
    }
    if (d_mu_p > 0.0 && d_v < 1.0) d_v = fmin(d_v + d_mu_p / mu_l, 1.0);
  } else {
    const double m = mu - mu_l;
    p = k1 * m + k2 * m * m + k3 * m * m * m;
    if (p < p_t) p = p_t;
    k_mod = k1 + 2.0 * k2 * m + 3.0 * k3 * m * m;
  }
  if (k_mod > bulk) bulk = k_mod;
  const double p_star = p / fc;

  // 6. Trial deviator.
  for (int i = 0; i < 6; ++i) s[i] += 2.0 * g_mod * e[i];
  const double sigma_e = eff_mises_(s);

  // 7. Lode factor.
  double r_l = 1.0;
  if (sigma_e > 0.0) {
    const double x = 13.5 * det_symm_(s) / (sigma_e * sigma_e * sigma_e);
    double c, c2;
    if (x >= 1.0) {
      c = 1.0, c2 = 1.0;
    } else if (x <= -1.0) {
      c = 0.5000000000000001, c2 = 0.2500000000000001;
    } else {
      c = cos(acos(x) / 3.0);
      c2 = c * c;
    }
    const double e0 = cmat[kE0];
    const double grow = p_star / 10.0 > 0.0 ? (p_star / 10.0 < 1.0 ? p_star / 10.0 : 1.0) : 0.0;
    r_l = willam_warnke(e0 + (1.0 - e0) * grow, c, c2);
  }

  // 8. Fracture strain.
  const double t_star = ft / fc;
  const double sum = p_star + t_star > 1e-20 ? p_star + t_star : 1e-20;
  const double eps_f = fmax(cmat[kAlpha] * pow(sum, cmat[kBeta]), cmat[kEpsfMin]);

  // 9. Static strength with the volumetric damage of this step.
  double damage = combined(d_s, d_v);
  const double sigma_y =
      p_star <= -(1.0 - damage) * t_star ? 0.0
                                         : strength(cmat, 1.0, r_l, p_star + (1.0 - damage) * t_star);

  // 10. Plastic return by bisection on the plastic strain increment.
  double d_eps_p = 0.0, d_s_new = d_s;
  if (sigma_e > sigma_y) {
    double lo = 0.0, hi = sigma_e / (3.0 * g_mod);
    double trial = 0.5 * hi, r_fac = 1.0, sigma_r = sigma_e, d_new = damage;
    const double norm = sigma_y > sigma_e ? sigma_y : sigma_e;
    for (int it = 0; it < 100; ++it) {
      d_eps_p = trial;
      d_s_new = d_s + trial / eps_f;
      d_new = combined(d_s_new, d_v);
      sigma_r = sigma_e - 3.0 * g_mod * trial;
      const double sigma_t = strength(cmat, r_fac, r_l, (1.0 - d_new) * t_star + p_star);
      const double g = (sigma_r - sigma_t) / norm;
      if (fabs(g) <= 1e-5) break;
      if (g > 0.0)
        lo = trial;
      else
        hi = trial;
      trial = 0.5 * (lo + hi);
      r_fac = dt > 0.0 ? pow(1.0 + (2.0 / 3.0 * trial / dt) / cmat[kEdot0], cmat[kC]) : 1.0;
    }
    for (int i = 0; i < 6; ++i) s[i] *= sigma_r / sigma_e;
    damage = d_new;
  }

  // 11. Stress and history.
  for (int i = 0; i < 3; ++i) stress[i] = s[i] - p;
  for (int i = 3; i < 6; ++i) stress[i] = s[i];
  hist[h::kPlasticStrain] += d_eps_p;
  hist[h::kDeviatoricDamage] = d_s_new;
  hist[h::kVolumetricDamage] = d_v;
  hist[h::kDamage] = damage;
  hist[h::kVolumetricPlastic] = mu_p;
}
