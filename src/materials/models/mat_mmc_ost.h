// MMC-Ost (type 55): a pressure-dependent strength for brittle and granular
// solids. A polynomial equation of state in the compression measure; a yield
// surface linear in pressure up to a transition and an exponential cap above
// it, blended from the intact to the failed surface by Dc^soft; strain-rate
// enhancement with a shift of the surface; a limit on the largest principal
// deviatoric stress; a return with dilatancy limited by epsv_max; damage in
// compression and tension over a pressure-dependent failure strain; and a
// viscous stress from a filtered strain rate.
//
// Host-and-device; no globals, dt, t, the run's start time and the curve
// hook are arguments.
#pragma once

#include <cmath>
#include <cstdint>

#include "numerics.h"

// Record slots, counted from 0.
namespace mmc_ost_slot {
inline constexpr int kDensity = 0;
inline constexpr int kYoungsModulus = 1;
inline constexpr int kStrength = 6;   // sig_c
inline constexpr int kStrengthX = 7;  // sig_x
inline constexpr int kPressureX = 8;  // p_x
inline constexpr int kCap0 = 9;
inline constexpr int kSlopeFailed = 10;  // c1_f
inline constexpr int kCapFailed = 11;
inline constexpr int kFailureStrain = 12;
inline constexpr int kSoft = 13;
inline constexpr int kK1 = 14, kK2 = 15, kK3 = 16;
inline constexpr int kYield = 17;
inline constexpr int kBeta = 18;
inline constexpr int kVolumeLimit = 19;   // epsv_max
inline constexpr int kRateExponent = 20;  // c
inline constexpr int kReferenceRate = 21;
inline constexpr int kPsi = 22;
inline constexpr int kViscosity = 23;   // d
inline constexpr int kFilterTime = 24;  // d_dec
inline constexpr int kSplit = 25;       // nsplit
inline constexpr int kFailureCurve = 29;
inline constexpr int kC1 = 30, kC2 = 31, kC3 = 32, kC4 = 33, kC3Failed = 34, kC4Failed = 35;
inline constexpr int kPressureFailed = 37;  // p_f
inline constexpr int kShearModulus = 42;
}  // namespace mmc_ost_slot

// History of a point, counted from 0.
namespace mmc_ost_hist {
inline constexpr int kPlasticStrain = 0;
inline constexpr int kPlasticVolume = 1;
inline constexpr int kInitialDamage = 2;
inline constexpr int kDamageCompression = 3;
inline constexpr int kDamageTension = 4;
inline constexpr int kDamageLevel = 5;
inline constexpr int kFiltered = 6;  // 6 components, tensor shear
inline constexpr int kCount = 13;
}  // namespace mmc_ost_hist

// Start-up: the viscous term d / sqrt(2 E rho).
KESTROM_HD inline double mmc_ost_damping(const double* cmat) {
  using namespace mmc_ost_slot;
  return cmat[kViscosity] / sqrt(2.0 * cmat[kYoungsModulus] * cmat[kDensity]);
}

// Stress update of one point. bulk is raised to the tangent bulk modulus of
// the equation of state; bfac receives the filter's relaxation factor.
template <class Curves>
KESTROM_HD inline void mat_mmc_ost_point(const double* strain, const double* deps, double* stress,
                                         double* hist, const double* cmat, double& bulk,
                                         double& bfac, double dt, double time, double start_time,
                                         const Curves& curves) {
  using namespace mmc_ost_slot;
  using namespace mmc_ost_hist;
  const double g = cmat[kShearModulus];
  const double k1 = cmat[kK1], k2 = cmat[kK2], k3 = cmat[kK3];
  const double sig_c = cmat[kStrength], p_x = cmat[kPressureX];
  const double c1_0 = cmat[kC1], c2_0 = cmat[kC2], c1_f = cmat[kSlopeFailed];
  const double cap_0 = cmat[kCap0], cap_f = cmat[kCapFailed], p_f = cmat[kPressureFailed];
  const double soft = cmat[kSoft], limit = cmat[kYield], beta = cmat[kBeta];
  const double volume_limit = cmat[kVolumeLimit];
  const double exponent = cmat[kRateExponent], e0 = cmat[kReferenceRate];
  const double visc = cmat[kViscosity], d_dec = cmat[kFilterTime];
  double eps_p = hist[kPlasticStrain], eps_vp = hist[kPlasticVolume];
  double dc = hist[kDamageCompression], dt_damage = hist[kDamageTension];
  double* filtered = hist + kFiltered;

  // 1. Last cycle's viscous stress.
  for (int i = 0; i < 6; ++i) stress[i] -= visc * filtered[i];
  // 2. Equation of state.
  const double mu = exp(-(strain[0] + strain[1] + strain[2])) - 1.0;
  double p_eos = mu > 0.0 ? k1 * mu + k2 * mu * mu + k3 * mu * mu * mu : k1 * mu;
  if (dc == 1.0) p_eos = fmax(p_eos, 0.0);
  const double tangent = k1 + 2.0 * k2 * mu + 3.0 * k3 * mu * mu;
  if (tangent > bulk) bulk = tangent;
  // 3. Deviatoric trial.
  const double mean = (stress[0] + stress[1] + stress[2]) / 3.0;
  const double dv = (deps[0] + deps[1] + deps[2]) / 3.0;
  double s[6], de[6];
  for (int i = 0; i < 3; ++i) de[i] = deps[i] - dv, s[i] = stress[i] - mean + 2.0 * g * de[i];
  for (int i = 3; i < 6; ++i) de[i] = 0.5 * deps[i], s[i] = stress[i] + g * deps[i];
  const double sig_e = sqrt(1.5 * (s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) +
                            3.0 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]));
  // 4. Rate factor.
  double rf = 1.0;
  if (exponent > 0.0 && e0 > 0.0) {
    const double dede = de[0] * de[0] + de[1] * de[1] + de[2] * de[2] +
                        2.0 * (de[3] * de[3] + de[4] * de[4] + de[5] * de[5]);
    rf = pow(1.0 + sqrt(2.0 / 3.0 * dede) / dt / e0, exponent);
  }
  // 5. Pressure and failure strain.
  double p = k1 * eps_vp + p_eos;
  const int32_t curve = static_cast<int32_t>(lround(cmat[kFailureCurve]));
  const double eps_f = curve != 0 ? curves.value(curve, p, nullptr) : cmat[kFailureStrain];
  // 6. Blend of the intact and the failed surface.
  double b;
  if (soft == 0.0 && dc < 1.0)
    b = 0.0;
  else if (soft == 1.0)
    b = dc;
  else
    b = pow(dc, soft);
  const double bb = 1.0 - b;
  // 7. Rate shift and transition.
  const double psi = (rf - 1.0) * cmat[kPsi] + 1.0;
  const double j = (1.0 - hist[kInitialDamage]) * bb * c2_0 / c1_0;
  const double shift = (1.0 - psi) * j;
  const double pc = fmax(sig_c / 3.0, p_x) + shift;
  // 8. Blended surface.
  const double slope = rf * (c1_0 * bb + c1_f * b);
  const double cap = rf * (cap_0 * bb + cap_f * b);
  const double c3 = cmat[kC3] * bb + cmat[kC3Failed] * b;
  const double c4 = cmat[kC4] * bb + cmat[kC4Failed] * b;
  // 9. Strength.
  double w;
  if (p < pc * bb + p_f * b)
    w = fmax(slope * (j * psi + p), 0.0);
  else
    w = cap * (1.0 - exp(c4 - (p - shift) * c3));
  // 10. Tension limit on the largest principal deviatoric stress.
  if (limit > 0.0) {
    // Largest principal value of the deviator by the trigonometric solution
    // of its characteristic cubic: 2 sqrt(J2 / 3) cos(acos(x) / 3).
    const double sum =
        s[0] * s[0] + s[1] * s[1] + s[2] * s[2] + 2.0 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]);
    const double product = s[0] * s[1] * s[2] + 2.0 * s[3] * s[4] * s[5] - s[0] * s[4] * s[4] -
                           s[1] * s[5] * s[5] - s[2] * s[3] * s[3];
    const double j2 = 0.5 * sum;
    double s1 = 0.0;
    if (j2 > 0.0) {
      const double x = fmax(fmin(2.598076211353316 * product / (j2 * sqrt(j2)), 1.0), -1.0);
      s1 = 2.0 * sqrt(j2 / 3.0) * cos(acos(x) / 3.0);
    }
    const double e_t = (2.0 - fmin(limit, 1.0) * bb) / 3.0 * w;
    if (s1 > e_t) w = fmin(w, e_t / s1 * sqrt(1.5 * sum));
  }
  // 11. Return with dilatancy.
  if (sig_e > w) {
    const double excess = sig_e - w;
    double dp = 0.0, x = 0.0;
    if (sig_e < cap && w > 0.0) {
      const double linear = sig_e / slope - j * psi;
      const double target =
          (p >= pc || linear >= pc) ? shift - (log(1.0 - sig_e / cap) - c4) / c3 : linear;
      x = excess / (target - p);
      if (dc == 1.0 && p >= 0.0 && volume_limit != 0.0) {
        const double yq = k1 * x * x + 3.0 * g;
        const double z = (3.0 * g * p + k1 * w * x) / yq;
        const double r = sqrt((sig_e * sig_e - w * w) * k1 / yq + z * z);
        const double qq = excess - x * (r - z);
        const double t = fmin(beta, (r - z) / (x * qq));
        dp = fmax(t, 0.0) * x * qq;
      } else {
        dp = beta * x * excess / (beta * x * x + 1.0);
      }
    }
    const double remaining = excess - x * dp;
    const double scale = 1.0 - remaining / sig_e;
    for (int i = 0; i < 6; ++i) s[i] *= scale;
    eps_vp = fmin(eps_vp + dp / k1, volume_limit);
    const double dep = remaining / (3.0 * g);
    eps_p += dep;
    p += dp;
    if (dc < 1.0) {
      if (p > 0.0)
        dc = fmin(dc + dep / fmax(eps_f, 1e-12), 1.0);
      else
        dt_damage = fmin(dt_damage + dep / fmax(eps_f, 1e-12), 1.0);
    }
  }
  // 12. Stress.
  for (int i = 0; i < 3; ++i) stress[i] = s[i] - p;
  for (int i = 3; i < 6; ++i) stress[i] = s[i];
  // 13. Filtered rates and viscous stress, not in the run's first cycle.
  if (time == start_time) {
    bfac = 0.0;
    for (int i = 0; i < 6; ++i) filtered[i] = 0.0;
  } else {
    const double f = d_dec > 0.0 ? exp(-dt / d_dec) : 0.0;
    bfac = f;
    for (int i = 0; i < 3; ++i) filtered[i] = f * filtered[i] + (1.0 - f) * deps[i] / dt;
    for (int i = 3; i < 6; ++i) filtered[i] = f * filtered[i] + (1.0 - f) * 0.5 * deps[i] / dt;
    for (int i = 0; i < 6; ++i) stress[i] += visc * filtered[i];
  }
  // 14. Store.
  hist[kPlasticStrain] = eps_p;
  hist[kPlasticVolume] = eps_vp;
  hist[kDamageCompression] = dc;
  hist[kDamageTension] = dt_damage;
  hist[kDamageLevel] = dt_damage >= 1.0 ? 1.0 : fmax(dc, dt_damage);
}
