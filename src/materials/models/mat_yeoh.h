// YEOH (type 62): nearly incompressible rubber with the Yeoh strain energy
// in the isochoric first invariant, Mullins-type softening from the largest
// energy reached, four Prony terms on the deviatoric strain rate whose
// dissipation heats the point, and failure when the largest energy reaches
// a limit.
//
// The point bodies are host-and-device templates over a curve hook (heat
// capacity and heat expansion curves); no globals, everything is an argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/models/mat_metal.h"
#include "materials/models/rubber_common.h"

// History of a point, counted from 0 (slot n of the layout tables is n - 1).
namespace yeoh_hist {
inline constexpr int kFailure = 0;  // W_max / psi_fail, capped at 1
inline constexpr int kTemperature = 1;
inline constexpr int kMaxEnergy = 2;    // W_max
inline constexpr int kSoftening = 3;    // 1 - eta
inline constexpr int kDissipation = 4;  // viscous dissipation per volume
inline constexpr int kEnergy = 5;       // stored energy per current volume
inline constexpr int kMemory = 6;       // four blocks of six rate memories
inline constexpr int kCount = 30;
}  // namespace yeoh_hist

// Card slots of the record.
namespace yeoh_slot {
inline constexpr int kC10 = 6;
inline constexpr int kC20 = 7;
inline constexpr int kC30 = 8;
inline constexpr int kMullinsR = 9;  // r <= 0: no softening
inline constexpr int kMullinsM = 10;
inline constexpr int kMullinsQ = 11;
inline constexpr int kFailureEnergy = 12;  // psi_fail <= 0: no failure
inline constexpr int kProny = 14;          // alpha_j, beta_j at 14 + 2 (j - 1), j = 1..4
inline constexpr int kPronyTerms = 4;
}  // namespace yeoh_slot

// Mullins factor eta from the energy w and the largest energy w_max
// (w_max >= w): 1 on the primary path (w = w_max, also at the undeformed
// state where the quotient would be 0/0 with m = 0).
KESTROM_HD inline double yeoh_mullins_factor(const double* cmat, double w, double w_max) {
  using namespace yeoh_slot;
  const double r = cmat[kMullinsR];
  if (!(r > 0.0) || w >= w_max) return 1.0;
  return 1.0 - erf((w_max - w) / (cmat[kMullinsQ] * w_max + cmat[kMullinsM])) / r;
}

// Stress update of one point. strain: total strain, deps: its increment
// (engineering shears); stress out, in the point's rotated frame; f the
// point's deformation gradient (columns); hist the 30 values of the point.
// shear is raised to the tangent 2 W'; bfac is set to the smallest viscous
// decay factor (1 without viscous terms); counter counts the point once its
// largest energy has reached psi_fail, in every step from then on.
template <class Curve>
KESTROM_HD inline void mat_yeoh_point(const double* strain, const double* deps, double* stress,
                                      const double* f, double* hist, const double* cmat,
                                      double& shear, double& bfac, int32_t& counter, double dt,
                                      const Curve& curve) {
  using namespace mat_slot;
  namespace h = yeoh_hist;
  namespace c = yeoh_slot;
  double& temperature = hist[h::kTemperature];
  const double cp = rubber_detail::heat_capacity(cmat, temperature, curve);
  const double ev = mechanical_volumetric_strain_(strain, temperature, cmat, curve);
  const double bulk = cmat[kBulkModulus];
  const double mean = bulk * ev;
  const double jacobian = exp(ev);

  double b[6];
  rubber_detail::rotated_left_cauchy_green(f, b);
  const double iso = exp(-2.0 / 3.0 * ev);  // J^(-2/3)
  for (double& v : b) v *= iso;
  const double i1 = b[kXX] + b[kYY] + b[kZZ];
  const double x = i1 - 3.0;

  const double c10 = cmat[c::kC10], c20 = cmat[c::kC20], c30 = cmat[c::kC30];
  const double w = x * (c10 + x * (c20 + x * c30));
  const double dw = c10 + x * (2.0 * c20 + 3.0 * c30 * x);
  double w_max = hist[h::kMaxEnergy];
  if (w > w_max) w_max = w;
  const double eta = yeoh_mullins_factor(cmat, w, w_max);
  hist[h::kSoftening] = 1.0 - eta;

  const double factor = 2.0 * eta * dw / jacobian;
  for (int i = 0; i < 3; ++i) stress[i] = factor * (b[i] - i1 / 3.0) + mean;
  for (int i = 3; i < 6; ++i) stress[i] = factor * b[i];
  if (2.0 * dw > shear) shear = 2.0 * dw;
  bfac = 1.0;

  if (dt > rubber_detail::kSmallestStep) {
    double d[6], sv[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    rubber_detail::deviatoric_increment(deps, d);
    for (int j = 0; j < c::kPronyTerms; ++j) {
      const double alpha = cmat[c::kProny + 2 * j];
      if (alpha == 0.0) continue;
      const double u = rubber_detail::prony_term(alpha, cmat[c::kProny + 2 * j + 1], dt, d,
                                                 hist + h::kMemory + 6 * j, sv);
      if (u < bfac) bfac = u;
    }
    for (int i = 0; i < 6; ++i) stress[i] += sv[i];
    const double dissipated = rubber_detail::double_contraction(sv, d);
    if (cp != 0.0) temperature += dissipated / (cp * cmat[kDensity]);
    hist[h::kDissipation] += dissipated;
  }

  // The stored energy of the stress above, per reference volume W +
  // K (J ln J - J + 1) (its pressure K ln J), kept per current volume.
  hist[h::kEnergy] = (w + bulk * (jacobian * ev - jacobian + 1.0)) / jacobian;
  const double psi_fail = cmat[c::kFailureEnergy];
  if (psi_fail > 0.0) {
    const double level = w_max / psi_fail;
    hist[h::kFailure] = level < 1.0 ? level : 1.0;
    if (level >= 1.0) ++counter;
  }
  hist[h::kMaxEnergy] = w_max;
}

// Start-up of one point: the viscous term xi of the element's stiffness
// record, sum alpha_j beta_min / beta_j over sqrt(2 rho max(E, K)). No
// history is changed.
KESTROM_HD inline double init_mat_yeoh_point(const double* cmat) {
  using namespace mat_slot;
  const double e_mod = cmat[kYoungsModulus], bulk = cmat[kBulkModulus];
  const double stiff = e_mod > bulk ? e_mod : bulk;
  return rubber_detail::prony_xi(cmat + yeoh_slot::kProny, yeoh_slot::kPronyTerms,
                                 sqrt(2.0 * cmat[kDensity] * stiff));
}
