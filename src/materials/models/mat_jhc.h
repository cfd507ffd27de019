// MAT_JH_CERAMIC (type 20): the Johnson-Holmquist ceramic. Intact and
// fractured strength curves normalised by the Hugoniot elastic limit, a
// logarithmic rate term, a polynomial pressure law in mu = V0/V - 1, damage
// from plastic strain over a pressure-dependent fracture strain and a
// bulking pressure fed by the elastic energy that damage releases. An
// optional first-order filter on the equivalent stress delays yield.
//
// The point body is host-and-device: no globals, the time step is an
// argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_record.h"
#include "numerics.h"

// History of a point, counted from 0 (slot n of the layout tables is n - 1).
namespace jhc_hist {
inline constexpr int kPlasticStrain = 0;
inline constexpr int kBulkingPressure = 1;  // dP
inline constexpr int kFilteredStress = 2;   // filtered equivalent stress of the last step
inline constexpr int kDamage = 3;           // 0..1
inline constexpr int kVolumeRatio = 4;      // V0/V of the last step
inline constexpr int kCount = 6;
}  // namespace jhc_hist

// Card slots of the record.
namespace jhc_slot {
inline constexpr int kA = 6;   // intact strength coefficient
inline constexpr int kB = 7;   // fractured strength coefficient
inline constexpr int kC = 8;   // rate coefficient
inline constexpr int kM = 9;   // fractured strength exponent
inline constexpr int kN = 10;  // intact strength exponent
inline constexpr int kReferenceRate = 11;
inline constexpr int kTensilePressure = 12;  // T
inline constexpr int kHel = 14;
inline constexpr int kHelPressure = 15;  // p_HEL
inline constexpr int kBeta = 16;         // bulking fraction
inline constexpr int kD1 = 17;
inline constexpr int kD2 = 18;
inline constexpr int kK1 = 19;
inline constexpr int kK2 = 20;
inline constexpr int kK3 = 21;
inline constexpr int kErode = 22;        // 1: a failed point erodes its element
inline constexpr int kFilterRate = 23;   // Y, 0: no filter
inline constexpr int kHelStrength = 24;  // sigma_HEL = 1.5 (HEL - p_HEL)
}  // namespace jhc_slot

// Record defaults, once per material before its points: eps0 = 1 and
// D1 = 1e-10 when 0.
KESTROM_HD inline void init_mat_jhc_cmat_(double* cmat) {
  if (cmat[jhc_slot::kReferenceRate] == 0.0) cmat[jhc_slot::kReferenceRate] = 1.0;
  if (cmat[jhc_slot::kD1] == 0.0) cmat[jhc_slot::kD1] = 1e-10;
}

// Start value of one point: V0/V = 1.
KESTROM_HD inline void init_mat_jhc_point(double* hist) {
  if (hist[jhc_hist::kVolumeRatio] == 0.0) hist[jhc_hist::kVolumeRatio] = 1.0;
}

namespace jhc_detail {

// The "erode" switch as the card echo shows it (truncated).
KESTROM_HD inline int32_t erode_switch(const double* cmat) {
  return static_cast<int32_t>(cmat[jhc_slot::kErode]);
}

}  // namespace jhc_detail

// Stress update of one point. deps: strain increment (engineering shears);
// volume, volume0: current and initial point volumes; bulk: the element's
// bulk accumulator, raised to the point's tangent bulk modulus. A point that
// fails with "erode" 1 sets fail to 1.
KESTROM_HD inline void mat_jhc_point(const double* deps, double* stress, int32_t& fail,
                                     double* hist, const double* cmat, double volume,
                                     double volume0, double& bulk, double dt) {
  using namespace jhc_slot;
  namespace h = jhc_hist;
  const double g_mod = cmat[mat_slot::kShearModulus];
  const double k1 = cmat[kK1], k2 = cmat[kK2], k3 = cmat[kK3];
  const int32_t erode = jhc_detail::erode_switch(cmat);

  // 1.-2. Deviator of the old stress; pressure of the compression.
  const double mean = (stress[kXX] + stress[kYY] + stress[kZZ]) / 3.0;
  const double mu = volume0 / volume - 1.0;
  double p_e, k_tan;
  if (mu > 0.0) {
    p_e = mu * (k1 + mu * (k2 + mu * k3));
    k_tan = (k1 + mu * (2.0 * k2 + 3.0 * k3 * mu)) * exp(mu);
  } else {
    p_e = k1 * mu;
    k_tan = k1;
  }
  if (k_tan > bulk) bulk = k_tan;

  // 3. Trial deviator.
  const double dv = (deps[kXX] + deps[kYY] + deps[kZZ]) / 3.0;
  double e[6], s[6];
  for (int i = 0; i < 3; ++i) e[i] = deps[i] - dv;
  for (int i = 3; i < 6; ++i) e[i] = 0.5 * deps[i];
  for (int i = 0; i < 3; ++i) s[i] = stress[i] - mean + 2.0 * g_mod * e[i];
  for (int i = 3; i < 6; ++i) s[i] = stress[i] + 2.0 * g_mod * e[i];
  const double sigma_e = eff_mises_(s);

  // 4. Filtered equivalent stress, kept for the next step.
  const double y = cmat[kFilterRate];
  double filtered = sigma_e;
  if (y != 0.0) {
    const double decay = exp(-y * dt);
    filtered = sigma_e * (1.0 - decay) + hist[h::kFilteredStress] * decay;
  }
  hist[h::kFilteredStress] = filtered;

  // 5. Rate factor of the deviatoric strain increment.
  const double ee =
      e[0] * e[0] + e[1] * e[1] + e[2] * e[2] + 2.0 * (e[3] * e[3] + e[4] * e[4] + e[5] * e[5]);
  const double de_d = sqrt(2.0 / 3.0 * ee);
  const double rate = dt > 0.0 ? de_d / (dt * cmat[kReferenceRate]) : 0.0;
  const double r_fac = rate > 1.0 ? 1.0 + cmat[kC] * log(rate) : 1.0;

  // 6.-7. Strengths and fracture strain at the pressure with bulking.
  const double p_hel = cmat[kHelPressure];
  const double s_hel = cmat[kHelStrength];
  const double p_star = (p_e + hist[h::kBulkingPressure]) / p_hel;
  const double t_star = cmat[kTensilePressure] / p_hel;
  const double x = t_star + p_star > 0.0 ? t_star + p_star : 0.0;
  const double sigma_i = cmat[kA] * r_fac * s_hel * pow(x, cmat[kN]);
  const double sigma_f =
      erode > 1 ? sigma_i : cmat[kB] * r_fac * s_hel * pow(p_star > 0.0 ? p_star : 0.0, cmat[kM]);
  const double eps_f = cmat[kD2] != 0.0 ? cmat[kD1] * pow(x, cmat[kD2]) : cmat[kD1];
  double damage = hist[h::kDamage];
  const double sigma_y = sigma_i + damage * (sigma_f - sigma_i);

  // 8. Yield: the deviator is scaled back, damage and bulking advance.
  bool failed;
  if (filtered > sigma_y && sigma_e > sigma_y) {
    double k;
    if (damage < 1.0) {
      const double a = 3.0 * g_mod * eps_f * sigma_y + sigma_e * (sigma_f - sigma_i);
      if (a > 0.0)
        k = a / (3.0 * g_mod * eps_f * sigma_e + sigma_e * (sigma_f - sigma_i));
      else
        k = sigma_y > 0.0 ? sigma_f / sigma_y : 0.0;
    } else {
      k = sigma_y / sigma_e;
    }
    for (int i = 0; i < 6; ++i) s[i] *= k;
    const double deps_p = sigma_e * (1.0 - k) / (3.0 * g_mod);
    hist[h::kPlasticStrain] += deps_p;
    damage += deps_p / eps_f;
    const double capped = damage < 1.0 ? damage : 1.0;
    if (mu > 0.0) {
      const double now = sigma_i + capped * (sigma_f - sigma_i);
      const double base = hist[h::kBulkingPressure] + k1 * mu;
      // The released energy is never negative (a fractured line above the
      // intact one would otherwise take the root of a negative number).
      const double released = sigma_y * sigma_y - now * now;
      const double arg = base * base + 2.0 * cmat[kBeta] * k1 * released / (6.0 * g_mod);
      hist[h::kBulkingPressure] = sqrt(arg > 0.0 ? arg : 0.0) - k1 * mu;
    }
    failed = damage >= 1.0;
    hist[h::kDamage] = capped;
  } else {
    failed = damage == 1.0;
  }

  // 9.-10. Pressure and stress; a failed point carries no tension.
  double p = p_e + hist[h::kBulkingPressure];
  if (failed && erode <= 1 && p <= 0.0) p = 0.0;
  for (int i = 0; i < 3; ++i) stress[i] = s[i] - p;
  for (int i = 3; i < 6; ++i) stress[i] = s[i];
  hist[h::kVolumeRatio] = mu + 1.0;
  if (failed && erode == 1) fail = 1;
}
