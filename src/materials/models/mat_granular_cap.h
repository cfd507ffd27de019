// Granular cap (type 27): a shear strength that rises linearly with the
// pressure up to the cap start xi f1, an elliptic compaction cap beyond it
// that moves with the plastic volumetric strain, an optional tension curve
// with tensile damage, and elastic constants that may be curves of the
// plastic volumetric strain. Every curve is read at that strain.
//
// Host-and-device templates over a curve hook (curve_lookup.h); no globals.
#pragma once

#include <cmath>
#include <cstdint>

#include "numerics.h"

// History of a point, counted from 0.
namespace granular_cap_hist {
inline constexpr int kPlasticStrain = 0;
inline constexpr int kRelativeDensity = 1;    // exp(-eps_c) - p / K
inline constexpr int kVolumetricPlastic = 2;  // eps_vp, compression positive
inline constexpr int kStrength = 3;           // shear strength or cap radius
inline constexpr int kDamage = 4;
inline constexpr int kCount = 5;
}  // namespace granular_cap_hist

// Card slots of the record, counted from 0.
namespace granular_cap_slot {
inline constexpr int kYoungsModulus = 1;
inline constexpr int kPoissonsRatio = 2;
inline constexpr int kStrengthCurve = 6;  // f1 against eps_vp (internal index)
inline constexpr int kTensionCurve = 7;   // T against eps_vp, 0 none
inline constexpr int kXi = 8;             // cap start as a fraction of f1
inline constexpr int kEta = 9;            // shear strength factor
inline constexpr int kSigmaCap = 10;      // upper limit of eta f1
inline constexpr int kB0 = 11;
inline constexpr int kB1 = 12;
inline constexpr int kTensileDamageStrain = 13;
inline constexpr int kYoungsCurve = 30;  // curve indices of E and nu, 0 constant
inline constexpr int kPoissonsCurve = 31;
}  // namespace granular_cap_slot

namespace granular_cap_detail {
template <class Curves>
KESTROM_HD inline double curve_at(const Curves& curves, double slot, double x) {
  const int32_t r = static_cast<int32_t>(slot + (slot >= 0.0 ? 0.5 : -0.5));
  return r > 0 ? curves.value(r, x, nullptr) : 0.0;
}
}  // namespace granular_cap_detail

// Start-up of one point: relative density 1. The moduli of the stiffness
// record use E and nu, or the largest ordinates of their curves (given).
KESTROM_HD inline void init_mat_granular_cap_point(double* hist, double e_mod, double nu,
                                                   double& shear, double& bulk) {
  hist[granular_cap_hist::kRelativeDensity] = 1.0;
  shear = 0.5 * e_mod;
  bulk = e_mod / (3.0 * (1.0 - 2.0 * nu));
}

// Stress update of one point in place.
template <class Curves>
KESTROM_HD inline void mat_granular_cap_point(const double* strain, const double* deps,
                                              double* stress, double* hist, const double* cmat,
                                              const Curves& curves) {
  using namespace granular_cap_slot;
  using namespace granular_cap_hist;
  using granular_cap_detail::curve_at;
  double evp = hist[kVolumetricPlastic];
  double ep = hist[kPlasticStrain];
  double d = hist[kDamage];
  // 1. Moduli at eps_vp.
  const double e_mod =
      cmat[kYoungsCurve] != 0.0 ? curve_at(curves, cmat[kYoungsCurve], evp) : cmat[kYoungsModulus];
  const double nu = cmat[kPoissonsCurve] != 0.0 ? curve_at(curves, cmat[kPoissonsCurve], evp)
                                                : cmat[kPoissonsRatio];
  const double g = e_mod / (2.0 * (1.0 + nu));
  const double k = e_mod / (3.0 * (1.0 - 2.0 * nu));
  // 2. Trial deviator and pressure.
  const double dv = deps[0] + deps[1] + deps[2];
  double p = -(stress[0] + stress[1] + stress[2]) / 3.0;
  double s[6];
  for (int i = 0; i < 3; ++i) s[i] = stress[i] + p + 2.0 * g * (deps[i] - dv / 3.0);
  for (int i = 3; i < 6; ++i) s[i] = stress[i] + g * deps[i];
  p -= k * dv;
  double se = eff_mises_(s);
  const float eps_c = -(static_cast<float>(strain[0]) + static_cast<float>(strain[1]) +
                        static_cast<float>(strain[2]));
  // 3. Strength, shear factor and tension at eps_vp.
  double f1 = curve_at(curves, cmat[kStrengthCurve], evp);
  if (!(f1 >= 1e-10)) f1 = 1e-10;
  double shear_strength = cmat[kEta] * f1;
  if (shear_strength > cmat[kSigmaCap]) shear_strength = cmat[kSigmaCap];
  double t = 0.0, p_t = -0.0;
  if (cmat[kTensionCurve] != 0.0 && d < 1.0) {
    t = curve_at(curves, cmat[kTensionCurve], evp);
    p_t = -t;
  }
  const double xi = cmat[kXi];
  const double p_a = xi * f1;
  const double x = xi != 0.0 ? p / p_a : 0.0;
  double radius;
  if (xi == 0.0 || x < 1.0) {
    // 4. Shear strength below the cap.
    double sy;
    if (xi == 0.0)
      sy = t;
    else if (x >= 0.0)
      sy = shear_strength * x + t;
    else if (t == 0.0)
      sy = 0.0;
    else {
      const double rest = 1.0 - fabs(p) / fabs(t);
      sy = t * (rest > 0.0 ? rest : 0.0);
    }
    if (sy < 0.0) sy = 0.0;
    // 5. Radial return with the shear damage.
    if (sy < se) {
      const double scale = sy / se;
      for (int i = 0; i < 6; ++i) s[i] *= scale;
      const double dep = (1.0 - scale) * se / (3.0 * g);
      ep += dep;
      se = sy;
      const double b0 = cmat[kB0], b1 = cmat[kB1];
      if (b0 != 0.0) {
        double add = dep / b0;
        if (b1 != 0.0) add *= pow(1.0 - p / f1, b1);
        d += add;
      }
    }
    radius = sy;
  } else {
    // 6. The elliptic cap of half-axes a in pressure and b in sigma_e.
    const double a_half = (1.0 - xi) * f1 > 1e-10 ? (1.0 - xi) * f1 : 1e-10;
    const double b_half = shear_strength + t > 1e-10 ? shear_strength + t : 1e-10;
    double gv = sqrt((se / b_half) * (se / b_half) + ((p - p_a) / a_half) * ((p - p_a) / a_half));
    for (int it = 0; it < 10 && gv - 1.0 > 0.001; ++it) {
      const double np = (p - p_a) / (gv * a_half * a_half);
      const double nq = se / (gv * b_half * b_half);
      const double lambda = (gv - 1.0) / (np * np + nq * nq);
      if (se != 0.0) {
        double c = 1.0 - nq * lambda / se;
        if (!(c > 0.0)) c = 0.0;
        se *= c;
        for (int i = 0; i < 6; ++i) s[i] *= c;
        ep += ((1.0 - c) / 3.0) * se / g;
      }
      if (p != p_a) {
        double ratio = np * lambda / (p - p_a);
        if (ratio > 1.0) ratio = 1.0;
        const double devp = ratio * (p - p_a) / k;
        evp += devp;
        p -= k * devp;
        if (evp < static_cast<double>(eps_c)) d = 0.0;
      }
      gv = sqrt((se / b_half) * (se / b_half) + ((p - p_a) / a_half) * ((p - p_a) / a_half));
    }
    radius = b_half;
  }
  // 7. Tension limit.
  if (p <= p_t) {
    const double etd = cmat[kTensileDamageStrain];
    if (etd <= 0.0)
      d = 1.0;
    else
      d += (p_t - p) / (k * etd);
    p = p_t;
  }
  if (d > 1.0) d = 1.0;
  // 8. Stress and state.
  for (int i = 0; i < 3; ++i) stress[i] = s[i] - p;
  for (int i = 3; i < 6; ++i) stress[i] = s[i];
  hist[kPlasticStrain] = ep;
  hist[kVolumetricPlastic] = evp;
  hist[kStrength] = radius;
  hist[kDamage] = d;
  hist[kRelativeDensity] = static_cast<double>(expf(-eps_c)) - p / k;
}
