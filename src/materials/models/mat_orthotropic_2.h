// ORTHOTROPIC_2 (type 25): an isotropic elastic-plastic matrix with a curve
// of yield stress against plastic strain and a ductile damage, mixed with
// one family of linear-elastic fibres that carry stress only along their
// current direction and break at a stress limit. The fibre direction of a
// point is fixed at start-up: on hexahedra in the plane of the element's
// largest face, turned by an angle from a reference direction; elsewhere
// the reference direction itself.
//
// The point body is host-and-device; no globals, everything is an argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_record.h"
#include "materials/models/composite_axes.h"
#include "materials/return_mapping.h"
#include "numerics.h"

// History of a point, counted from 0 (slot n of the layout tables is n - 1).
namespace ortho2_hist {
inline constexpr int kPlasticStrain = 0;  // matrix equivalent plastic strain
inline constexpr int kDamage = 1;         // matrix damage D, at most 1
inline constexpr int kFibreBroken = 2;    // 0 intact, 1 broken
inline constexpr int kFibre = 3;          // initial fibre direction a0, 3 values
inline constexpr int kMatrixStress = 6;   // matrix stress, 6 values
inline constexpr int kCount = 12;
}  // namespace ortho2_hist

// Card slots of the record.
namespace ortho2_slot {
inline constexpr int kFibreModulus = 3;    // Ef
inline constexpr int kOrigin = 6;          // x0, 3 values
inline constexpr int kDirection = 9;       // n, 3 values
inline constexpr int kAngle = 12;          // alpha, degrees
inline constexpr int kCurve = 14;          // hardening curve (internal index)
inline constexpr int kFraction = 15;       // fibre volume fraction eta
inline constexpr int kDamageWork = 17;     // Wc, 0 = no damage
inline constexpr int kFibreStrength = 18;  // sig_fail, 0 = never breaks
inline constexpr int kErode = 19;
}  // namespace ortho2_slot

// Shear and bulk terms of the element's stiffness record.
KESTROM_HD inline double init_mat_orthotropic_2_shear(const double* cmat) {
  using namespace ortho2_slot;
  const double eta = cmat[kFraction];
  return cmat[mat_slot::kShearModulus] * (1.0 - eta) + 0.5 * cmat[kFibreModulus] * eta;
}
KESTROM_HD inline double init_mat_orthotropic_2_bulk(const double* cmat) {
  using namespace ortho2_slot;
  const double eta = cmat[kFraction];
  return cmat[mat_slot::kBulkModulus] * (1.0 - eta) + cmat[kFibreModulus] * eta / 3.0;
}

// Initial fibre direction a0 (unit) of a point. corners: the eight corner
// coordinates of a hexahedron (x of corner k at 3k), or nullptr for the
// other element families, which take the reference direction n. On a
// hexahedron a0 lies in the largest face: the projection of n on it turned
// by alpha about the face normal; n along the normal leaves a0 = n.
KESTROM_HD inline void orthotropic_2_fibre(const double* cmat, const double* corners, double* a0) {
  using namespace ortho2_slot;
  double n[3] = {cmat[kDirection], cmat[kDirection + 1], cmat[kDirection + 2]}, length;
  normalize_(n, length);
  double m[3], b[3];
  if (corners != nullptr && hex_face_normal(corners, cmat + kOrigin, m)) {
    face_fibre_axes(n, m, cmat[kAngle] * kCardDegree, a0, b);
    return;
  }
  for (int i = 0; i < 3; ++i) a0[i] = n[i];
}

// Stress update of one point. strain: total strain, deps: its increment
// (engineering shears); u the right stretch tensor of the point (xx, yy, zz,
// xy, yz, xz); stress is overwritten; counter counts the point when its
// matrix is fully damaged and the erosion switch is on. curve answers
// value(record, x, state).
template <class Curve>
KESTROM_HD inline void mat_orthotropic_2_point(const double* strain, const double* deps,
                                               const double* u, double* stress, int32_t& counter,
                                               double* hist, const double* cmat,
                                               const Curve& curve) {
  using namespace ortho2_slot;
  namespace h = ortho2_hist;
  const double g = cmat[mat_slot::kShearModulus], k = cmat[mat_slot::kBulkModulus];
  const int32_t lc = static_cast<int32_t>(cmat[kCurve] + 0.5);

  // Matrix trial: deviator of the stored stress plus the elastic deviatoric
  // increment; mean stress from the total volumetric strain.
  double* sm = hist + h::kMatrixStress;
  const double mean_old = (sm[0] + sm[1] + sm[2]) / 3.0;
  const double dmean = (deps[0] + deps[1] + deps[2]) / 3.0;
  double s[6];
  for (int i = 0; i < 3; ++i) s[i] = sm[i] - mean_old + 2.0 * g * (deps[i] - dmean);
  for (int i = 3; i < 6; ++i) s[i] = sm[i] + g * deps[i];
  const double pressure = k * (strain[0] + strain[1] + strain[2]);

  // Radial return on the hardening curve, the secant step guarded.
  double& eps_p = hist[h::kPlasticStrain];
  double& damage = hist[h::kDamage];
  const double sigma_y = curve.value(lc, eps_p, nullptr);
  double sigma_e = sqrt(1.5 * (s[0] * s[0] + s[1] * s[1] + s[2] * s[2] +
                               2.0 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5])));
  if (sigma_e > 1.0001 * sigma_y) {
    const double estimate = (sigma_e - sigma_y) / (3.0 * g);
    const double sigma_y2 = curve.value(lc, eps_p + estimate, nullptr);
    double deps_p = 0.0;
    vonmises_2_(sigma_y, sigma_y2, sigma_e, s, estimate, eps_p, deps_p);
    const double wc = cmat[kDamageWork];
    if (deps_p > 0.0 && wc != 0.0) {
      double values[3];
      eigval_3x3_symm_(s, values);
      const double s1 = values[0] + pressure;
      damage += (s1 > 0.0 ? s1 : 0.0) * deps_p / wc;
      if (damage > 1.0) damage = 1.0;
    }
  }
  for (int i = 0; i < 3; ++i) s[i] += pressure;
  if (damage >= 1.0) {
    s[3] = s[4] = s[5] = 0.0;
    if (cmat[kErode] != 0.0) ++counter;
  }
  for (int i = 0; i < 6; ++i) sm[i] = s[i];

  // Fibres along U a0, stressed by their stretch until they break.
  const double eta = cmat[kFraction];
  for (int i = 0; i < 6; ++i) stress[i] = (1.0 - eta) * s[i];
  if (hist[h::kFibreBroken] != 0.0) return;
  const double* a0 = hist + h::kFibre;
  double v[3] = {u[kXX] * a0[0] + u[kXY] * a0[1] + u[kXZ] * a0[2],
                 u[kXY] * a0[0] + u[kYY] * a0[1] + u[kYZ] * a0[2],
                 u[kXZ] * a0[0] + u[kYZ] * a0[1] + u[kZZ] * a0[2]};
  double lambda;
  normalize_(v, lambda);
  if (lambda == 0.0) return;
  double sigma_f = (lambda - 1.0) * cmat[kFibreModulus];
  const double strength = cmat[kFibreStrength];
  if (strength > 0.0 && sigma_f > strength) {
    hist[h::kFibreBroken] = 1.0;
    return;
  }
  const double t = eta * sigma_f;
  stress[kXX] += t * v[0] * v[0];
  stress[kYY] += t * v[1] * v[1];
  stress[kZZ] += t * v[2] * v[2];
  stress[kXY] += t * v[0] * v[1];
  stress[kYZ] += t * v[1] * v[2];
  stress[kXZ] += t * v[0] * v[2];
}
