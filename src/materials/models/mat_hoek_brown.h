// Hoek-Brown rock mass (type 42): the generalised Hoek-Brown criterion in
// principal stresses, a dilation angle that falls with the confinement and
// rises towards 90 degrees in tension, and a return in principal stress space
// by bisection on the stress-difference ratio.
//
// Host-and-device; no globals, everything is an argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "numerics.h"

// History of a point, counted from 0.
namespace hoek_brown_hist {
inline constexpr int kPlasticStrain = 0;  // equivalent plastic strain
inline constexpr int kVolumetric = 1;     // mean stress / K - tr(strain)
inline constexpr int kCount = 2;
}  // namespace hoek_brown_hist

// Card and derived slots of the record, counted from 0.
namespace hoek_brown_slot {
inline constexpr int kSigmaCi = 6;    // intact uniaxial compressive strength
inline constexpr int kMi = 7;         // intact-rock constant
inline constexpr int kGsi = 8;        // geological strength index
inline constexpr int kD = 9;          // disturbance factor
inline constexpr int kPsiMax = 10;    // largest dilation angle, degrees
inline constexpr int kSigmaPsi = 11;  // confinement where the dilation vanishes
inline constexpr int kMb = 30;        // rock-mass constants, written by the start-up
inline constexpr int kS = 31;
inline constexpr int kA = 32;
inline constexpr int kSigmaT = 33;  // tensile strength sig_ci s / m_b
inline constexpr int kShearModulus = 42;
inline constexpr int kBulkModulus = 43;
}  // namespace hoek_brown_slot

namespace hoek_brown_detail {
// exp(-20/3), the GSI term of the exponent at GSI = 100.
inline constexpr double kExpMinus20Over3 = 0.0012726338013398079;
inline constexpr double kDegree = 0.017453;
// N_psi used for a dilation angle beyond 90 degrees.
inline constexpr double kSteepDilation = 5771172808.222006;
inline constexpr double kStrengthFloor = 1e-6;

KESTROM_HD inline double strength(const double* cmat, double sigma3) {
  using namespace hoek_brown_slot;
  const double ci = cmat[kSigmaCi];
  double base = cmat[kMb] * sigma3 / ci + cmat[kS];
  if (!(base >= kStrengthFloor)) base = kStrengthFloor;
  return ci * pow(base, cmat[kA]);
}

// (1 + sin psi) / (1 - sin psi) at the minor compressive stress sigma3.
KESTROM_HD inline double dilation_factor(const double* cmat, double sigma3) {
  using namespace hoek_brown_slot;
  const double psi_max = cmat[kPsiMax], sig_psi = cmat[kSigmaPsi];
  if (sigma3 > sig_psi) return 1.0;
  double psi;
  if (sigma3 > 0.0)
    psi = psi_max * (sig_psi - sigma3) / sig_psi;
  else
    psi = psi_max - (sigma3 / cmat[kSigmaT]) * (90.0 - psi_max);
  if (psi > 90.0) return kSteepDilation;
  const double s = sin(psi * kDegree);
  return (1.0 + s) / (1.0 - s);
}

KESTROM_HD inline double equivalent(double s1, double s2, double s3) {
  const double m = (s1 + s2 + s3) / 3.0;
  return sqrt(1.5 * ((s1 - m) * (s1 - m) + (s2 - m) * (s2 - m) + (s3 - m) * (s3 - m)));
}
}  // namespace hoek_brown_detail

// Rock-mass constants m_b, s, a and the tensile strength from the intact
// strength, GSI and the disturbance factor; once per material.
KESTROM_HD inline void init_mat_hoek_brown_record(double* cmat) {
  using namespace hoek_brown_slot;
  const double gsi = cmat[kGsi], d = cmat[kD];
  const double mb = cmat[kMi] * exp((gsi - 100.0) / (28.0 - 14.0 * d));
  const double s = exp((gsi - 100.0) / (9.0 - 3.0 * d));
  cmat[kMb] = mb;
  cmat[kS] = s;
  cmat[kA] = 0.5 + (exp(-gsi / 15.0) - hoek_brown_detail::kExpMinus20Over3) / 6.0;
  cmat[kSigmaT] = cmat[kSigmaCi] * s / mb;
}

// Stress update of one point in place.
KESTROM_HD inline void mat_hoek_brown_point(const double* strain, const double* deps,
                                            double* stress, double* hist, const double* cmat) {
  using namespace hoek_brown_slot;
  using namespace hoek_brown_detail;
  const double g = cmat[kShearModulus], k = cmat[kBulkModulus];
  // 1. Elastic trial.
  const double dv = deps[0] + deps[1] + deps[2];
  for (int i = 0; i < 3; ++i) stress[i] += k * dv + 2.0 * g * (deps[i] - dv / 3.0);
  for (int i = 3; i < 6; ++i) stress[i] += g * deps[i];
  // 2. Principal values (largest, smallest, middle, tension positive), made
  // compression positive: sigma1 >= sigma2 >= sigma3.
  double values[3];
  eigval_3x3_symm_(stress, values);
  const double s1 = -values[1], s2 = -values[2], s3 = -values[0];
  // 3. Strength at the minor stress.
  const double q = strength(cmat, s3);
  const double delta = s1 - s3;
  if (delta > q) {
    // The trial axes, needed only to rebuild a returned stress.
    double vectors[9];
    eigvec_3x3_symm_(stress, values, vectors);
    // 4. Dilation factor.
    const double n_psi = dilation_factor(cmat, s3);
    // 5. Bisection on r between q / delta and 1.
    double lo = q / delta, hi = 1.0, r = lo;
    double r1 = s1, r2 = s2, r3 = s3;
    for (int it = 0; it < 40; ++it) {
      const double z = delta * (1.0 - r) / (2.0 * g);
      const double w = n_psi * z;
      const double rr = (z - w) / 3.0;
      r1 = s1 - k * rr - 2.0 * g * (z - rr);
      r3 = s3 - k * rr + 2.0 * g * (w + rr);
      r2 = s2 - k * rr + 2.0 * g * rr;
      const double top = r1 < r2 ? r1 : r2;
      if (r2 > top) r2 = top;
      if (r2 < r3) r2 = r3;
      const double big_q = strength(cmat, r3);
      const double f = (r1 - r3 - big_q) / big_q;
      if (fabs(f) <= 0.001) break;
      if (f > 0.0)
        hi = r;
      else
        lo = r;
      r = 0.5 * (lo + hi);
    }
    // 6. Plastic strain and the stress on the trial eigenvectors.
    hist[hoek_brown_hist::kPlasticStrain] +=
        (equivalent(s1, s2, s3) - equivalent(r1, r2, r3)) / (3.0 * g);
    const double back[3] = {-r3, -r1, -r2};  // largest, smallest, middle
    for (int i = 0; i < 6; ++i) stress[i] = 0.0;
    for (int m = 0; m < 3; ++m) {
      const double* v = vectors + 3 * m;
      stress[0] += back[m] * v[0] * v[0];
      stress[1] += back[m] * v[1] * v[1];
      stress[2] += back[m] * v[2] * v[2];
      stress[3] += back[m] * v[0] * v[1];
      stress[4] += back[m] * v[1] * v[2];
      stress[5] += back[m] * v[2] * v[0];
    }
  }
  // 7. Mean stress over K less the total volumetric strain.
  hist[hoek_brown_hist::kVolumetric] =
      (stress[0] + stress[1] + stress[2]) / 3.0 / k - (strain[0] + strain[1] + strain[2]);
}
