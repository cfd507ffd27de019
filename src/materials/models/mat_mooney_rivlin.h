// MOONEY_RIVLIN (type 28): rubber with the two-parameter Mooney-Rivlin energy
// evaluated in principal stretches, a bulk response from the volumetric
// strain, and up to ten Prony terms on the deviatoric strain rate whose
// dissipation heats the point. No damage, no failure.
//
// The point bodies are host-and-device templates over a curve hook (heat
// capacity and heat expansion curves); no globals, everything is an argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/models/mat_metal.h"
#include "materials/models/rubber_common.h"

// History of a point, counted from 0 (slot n of the layout tables is n - 1).
namespace mooney_hist {
inline constexpr int kMemory = 0;        // ten blocks of six rate memories
inline constexpr int kDissipation = 60;  // viscous dissipation per volume
inline constexpr int kTemperature = 61;
inline constexpr int kCount = 62;
}  // namespace mooney_hist

// Card slots of the record.
namespace mooney_slot {
inline constexpr int kC1 = 6;
inline constexpr int kC2 = 7;
inline constexpr int kProny = 8;  // G_j, beta_j at 8 + 2 (j - 1), j = 1..10
inline constexpr int kPronyTerms = 10;
}  // namespace mooney_slot

// The device's difference: the CPU ends the Prony terms at the first zero
// modulus; skip_zero_modulus passes over such a term and goes on with the
// later ones.
struct MooneyRivlinVariant {
  bool skip_zero_modulus = false;
};

// Stress update of one point. strain: total strain, deps: its increment
// (engineering shears); stress out, in the point's rotated frame; f the
// point's deformation gradient (columns); hist the 62 values of the point.
// bfac is lowered to the smallest viscous decay factor.
template <class Curve>
KESTROM_HD inline void mat_mooney_rivlin_point(const double* strain, const double* deps,
                                               double* stress, const double* f, double* hist,
                                               const double* cmat, double& bfac, double dt,
                                               const Curve& curve,
                                               const MooneyRivlinVariant& variant = {}) {
  using namespace mat_slot;
  namespace h = mooney_hist;
  namespace c = mooney_slot;
  double& temperature = hist[h::kTemperature];
  const double cp = rubber_detail::heat_capacity(cmat, temperature, curve);
  const double mean =
      cmat[kBulkModulus] * mechanical_volumetric_strain_(strain, temperature, cmat, curve);

  // Principal values and directions of the left Cauchy-Green tensor of the
  // rotated frame, in one pass (the values of eigval_3x3_symm_ with an
  // orthonormal triad also for repeated values; the stress formulas are
  // symmetric in the index, so the order does not matter).
  double b[6], values[3], vectors[9];
  rubber_detail::rotated_left_cauchy_green(f, b);
  eigen_3x3_symm_(b, values, vectors);
  const double s = 1.0 / cbrt(values[0] * values[1] * values[2]);
  const double c1 = s * values[0], c2 = s * values[1], c3 = s * values[2];
  const double a1 = 2.0 * cmat[c::kC1], a2 = 2.0 * cmat[c::kC2];
  const double u = a1 * (c2 - c3) - a2 * (1.0 / c2 - 1.0 / c3);
  const double v = a1 * (c1 - c3) - a2 * (1.0 / c1 - 1.0 / c3);
  const double principal[3] = {(2.0 * v - u) / 3.0 + mean, (2.0 * u - v) / 3.0 + mean,
                               (-u - v) / 3.0 + mean};
  for (int i = 0; i < 6; ++i) stress[i] = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double* n = vectors + 3 * k;
    const double p = principal[k];
    stress[kXX] += p * n[0] * n[0];
    stress[kYY] += p * n[1] * n[1];
    stress[kZZ] += p * n[2] * n[2];
    stress[kXY] += p * n[0] * n[1];
    stress[kYZ] += p * n[1] * n[2];
    stress[kXZ] += p * n[0] * n[2];
  }

  if (!(dt > rubber_detail::kSmallestStep)) return;
  double d[6], sv[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  rubber_detail::deviatoric_increment(deps, d);
  for (int j = 0; j < c::kPronyTerms; ++j) {
    const double g = cmat[c::kProny + 2 * j];
    if (g == 0.0) {
      if (variant.skip_zero_modulus) continue;
      break;
    }
    const double decay = rubber_detail::prony_term(g, cmat[c::kProny + 2 * j + 1], dt, d,
                                                   hist + h::kMemory + 6 * j, sv);
    if (decay < bfac) bfac = decay;
  }
  for (int i = 0; i < 6; ++i) stress[i] += sv[i];
  const double dissipated = rubber_detail::double_contraction(sv, d);
  if (cp != 0.0) temperature += dissipated / (cp * cmat[kDensity]);
  hist[h::kDissipation] += dissipated;
}

// Start-up of one point: the viscous term xi of the element's stiffness
// record, sum G_j beta_min / beta_j over sqrt(2 E rho). No history is
// changed.
KESTROM_HD inline double init_mat_mooney_rivlin_point(const double* cmat) {
  using namespace mat_slot;
  return rubber_detail::prony_xi(cmat + mooney_slot::kProny, mooney_slot::kPronyTerms,
                                 sqrt(2.0 * cmat[kYoungsModulus] * cmat[kDensity]));
}
