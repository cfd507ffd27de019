// Modified Cam-clay soil (type 49): a bulk modulus growing with the pressure
// and the void ratio, a critical-state line of slope M on the shear side and
// an elliptic cap centred at pc/2 whose preconsolidation pressure pc hardens
// exponentially with the volumetric plastic strain; no tensile mean stress.
//
// The cap return of an update stores its whole volumetric plastic increment;
// the next update hardens pc by it once and clears it, so pc does not grow
// while the point unloads elastically.
//
// Host-and-device; no globals, everything is an argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "numerics.h"

// History of a point, counted from 0.
namespace mcc_hist {
inline constexpr int kPlasticStrain = 0;      // equivalent plastic shear strain
inline constexpr int kCapIncrement = 1;       // cap-return increment still to harden pc
inline constexpr int kVolumetricPlastic = 2;  // accumulated volumetric plastic strain
inline constexpr int kStrength = 3;           // current shear strength S
inline constexpr int kSeparated = 4;          // 1 when the pressure is not positive
inline constexpr int kPreconsolidation = 5;   // pc
inline constexpr int kVoidRatio = 6;          // e
inline constexpr int kEffectiveStress = 7;
inline constexpr int kPressure = 8;
inline constexpr int kCount = 10;
}  // namespace mcc_hist

// Card slots of the record, counted from 0.
namespace mcc_slot {
inline constexpr int kYoungsModulus = 1;  // written by the start-up
inline constexpr int kPoissonsRatio = 2;
inline constexpr int kSlopeM = 6;
inline constexpr int kLambda = 7;
inline constexpr int kKappa = 8;
inline constexpr int kVoidRatio0 = 9;
inline constexpr int kBulkMin = 10;
inline constexpr int kPreconsolidation0 = 11;
inline constexpr int kShearModulus = 42;  // written by the start-up
inline constexpr int kBulkModulus = 43;   // written by the start-up
}  // namespace mcc_slot

namespace mcc_detail {
KESTROM_HD inline double shear_from_bulk(double k, double nu) {
  return 3.0 * k * (1.0 - 2.0 * nu) / (2.0 * (1.0 + nu));
}
}  // namespace mcc_detail

// Start-up of one point from its initial stress: K, E and G of the initial
// state go to the record (the last point started remains), the running
// maxima of G and K to shear and bulk; pc and e0 to the history.
KESTROM_HD inline void init_mat_modified_cam_clay_point(double* cmat, const double* stress,
                                                        double* hist, double& shear, double& bulk) {
  using namespace mcc_slot;
  const double p0 = -(stress[0] + stress[1] + stress[2]) / 3.0;
  const double e0 = cmat[kVoidRatio0];
  const double nu = cmat[kPoissonsRatio];
  double k = (1.0 + e0) * p0 / cmat[kKappa];
  if (!(k >= cmat[kBulkMin])) k = cmat[kBulkMin];
  const double g = mcc_detail::shear_from_bulk(k, nu);
  cmat[kBulkModulus] = k;
  cmat[kYoungsModulus] = 3.0 * k * (1.0 - 2.0 * nu);
  cmat[kShearModulus] = g;
  if (k > bulk) bulk = k;
  if (g > shear) shear = g;
  hist[mcc_hist::kPreconsolidation] = cmat[kPreconsolidation0];
  hist[mcc_hist::kVoidRatio] = e0;
}

// Stress update of one point: the stress is updated in place from the strain
// increment; shear and bulk are raised to the point's current G and K.
KESTROM_HD inline void mat_modified_cam_clay_point(const double* strain, const double* deps,
                                                   double* stress, double* hist, const double* cmat,
                                                   double& shear, double& bulk) {
  using namespace mcc_slot;
  using namespace mcc_hist;
  const double nu = cmat[kPoissonsRatio];
  const double m_slope = cmat[kSlopeM];
  const double lambda = cmat[kLambda], kappa = cmat[kKappa];
  const double e = hist[kVoidRatio];
  // 1. Moduli of the old state.
  double p = -(stress[0] + stress[1] + stress[2]) / 3.0;
  double k = (1.0 + e) * p / kappa;
  if (!(k >= cmat[kBulkMin])) k = cmat[kBulkMin];
  const double g = mcc_detail::shear_from_bulk(k, nu);
  if (k > bulk) bulk = k;
  if (g > shear) shear = g;
  // 2. Elastic trial.
  const double dv = deps[0] + deps[1] + deps[2];
  double s[6];
  for (int i = 0; i < 3; ++i) s[i] = stress[i] + p + 2.0 * g * (deps[i] - dv / 3.0);
  for (int i = 3; i < 6; ++i) s[i] = stress[i] + g * deps[i];
  double se = eff_mises_(s);
  p -= k * dv;
  // 3. Hardening by the last cap return, taken up once.
  double pc = hist[kPreconsolidation];
  const double pending = hist[kCapIncrement];
  if (pending > 1e-10) pc *= exp((1.0 + e) * pending / (lambda - kappa));
  double r;
  if (!(pc >= 1e-10)) {
    pc = 1e-10;
    r = 5e-11;
  } else {
    r = 0.5 * pc;
  }
  double ep = hist[kPlasticStrain];
  double evp = hist[kVolumetricPlastic];
  double separated = hist[kSeparated];
  double cap_increment = 0.0;
  double strength;
  if (p < r) {
    // 4. Shear side: the critical-state line.
    strength = m_slope * p > 0.0 ? m_slope * p : 0.0;
    if (se > strength) {
      const double scale = strength / se;
      for (int i = 0; i < 6; ++i) s[i] *= scale;
      ep += (1.0 - scale) * se / (3.0 * g);
      se = strength;
    }
  } else {
    // 5. Cap side: the ellipse centred at R with half-axes V and S.
    double u = p - r;
    const double v = r > 1e-10 ? r : 1e-10;
    strength = 0.5 * m_slope * pc > 1e-10 ? 0.5 * m_slope * pc : 1e-10;
    double f = sqrt((se / strength) * (se / strength) + (u / v) * (u / v));
    if (f > 1.0) {
      const double compression =
          -static_cast<double>(static_cast<float>(strain[0]) + static_cast<float>(strain[1]) +
                               static_cast<float>(strain[2]));
      for (int it = 0; it < 10; ++it) {
        const double a = se / (f * strength * strength);
        const double b = u / (f * v * v);
        const double c = (f - 1.0) / (a * a + b * b);
        if (se != 0.0) {
          double scale = 1.0 - a * c / se;
          if (!(scale > 0.0)) scale = 0.0;
          for (int i = 0; i < 6; ++i) s[i] *= scale;
          se *= scale;
          ep += (1.0 - scale) * se / (3.0 * g);
        }
        if (u != 0.0) {
          double ratio = b * c / u;
          if (ratio > 1.0) ratio = 1.0;
          const double dvp = ratio * u / k;
          p -= k * dvp;
          u = p - r;
          evp += dvp;
          cap_increment += dvp;
          if (compression > evp) separated = 0.0;
        }
        f = sqrt((se / strength) * (se / strength) + (u / v) * (u / v));
        if (f - 1.0 <= 0.001) break;
      }
    }
  }
  // 6. Stress without tensile mean stress.
  const double pressure = p > 0.0 ? p : 0.0;
  for (int i = 0; i < 3; ++i) stress[i] = s[i] - pressure;
  for (int i = 3; i < 6; ++i) stress[i] = s[i];
  // 7. State.
  hist[kPlasticStrain] = ep;
  hist[kCapIncrement] = cap_increment;
  hist[kVolumetricPlastic] = evp;
  hist[kStrength] = strength;
  hist[kSeparated] = p <= 0.0 ? 1.0 : separated;
  hist[kPreconsolidation] = pc;
  hist[kVoidRatio] = e + (1.0 + e) * dv;
  hist[kEffectiveStress] = eff_mises_(s);
  hist[kPressure] = pressure;
}
