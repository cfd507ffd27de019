// CABLE (type 35): cable or rope meshed with solids. A linear elastic matrix
// from the total strain plus a tension-only fibre stress along each principal
// stretch: quadratic, then linear past a transition strain, capped at a
// largest stress, with damage past the cap strain and failure at a strain.
//
// Host-and-device bodies, no globals.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_point.h"
#include "materials/models/principal.h"

namespace cable_hist {
inline constexpr int kExcess = 0;  // largest excess of the fibre strain over eps_s
inline constexpr int kDamage = 1;
inline constexpr int kCount = 2;
}  // namespace cable_hist

namespace cable_slot {
inline constexpr int kFibreModulus = 6;       // Ef
inline constexpr int kQuadratic = 7;          // Ef2
inline constexpr int kTangent = 8;            // E3 past the transition strain
inline constexpr int kFailureStrain = 9;      // eps_f (0 becomes 1e20)
inline constexpr int kLargestStress = 10;     // sigma_max (0 becomes 1e20)
inline constexpr int kCapStrain = 14;         // eps_s (derived)
inline constexpr int kTransitionStress = 15;  // sigma_t (derived)
inline constexpr int kTransitionStrain = 16;  // eps_t (derived)
}  // namespace cable_slot

// Derived constants of the record, once per material before its points:
// the defaults of eps_f and sigma_max, the transition where the slope of the
// quadratic reaches E3, and the strain eps_s where the law reaches sigma_max.
KESTROM_HD inline void init_mat_cable_cmat(double* cmat) {
  namespace c = cable_slot;
  const double big = 1e20;
  if (cmat[c::kFailureStrain] == 0.0) cmat[c::kFailureStrain] = big;
  if (cmat[c::kLargestStress] == 0.0) cmat[c::kLargestStress] = big;
  const double ef = cmat[c::kFibreModulus], ef2 = cmat[c::kQuadratic], e3 = cmat[c::kTangent];
  const double smax = cmat[c::kLargestStress];
  double eps_t = big, sig_t = big;
  if (ef2 != 0.0 && e3 != 0.0) {
    eps_t = (e3 - ef) / (2.0 * ef2);
    sig_t = ef * eps_t + ef2 * eps_t * eps_t;
  }
  double eps_s;
  if (smax > sig_t)
    eps_s = eps_t + (smax - sig_t) / e3;
  else if (ef2 == 0.0)
    eps_s = smax / ef;
  else
    eps_s = sqrt((ef / ef2) * (ef / ef2) / 4.0 + smax / ef2) - ef / (2.0 * ef2);
  if (eps_s == 0.0) eps_s = big;
  cmat[c::kCapStrain] = eps_s;
  cmat[c::kTransitionStress] = sig_t;
  cmat[c::kTransitionStrain] = eps_t;
}

// Start-up stiffness of an element: G + Ef/2 and K + Ef/3.
KESTROM_HD inline void init_mat_cable_point(const double* cmat, double& shear, double& bulk) {
  shear = cmat[mat_slot::kShearModulus] + cmat[cable_slot::kFibreModulus] / 2.0;
  bulk = cmat[mat_slot::kBulkModulus] + cmat[cable_slot::kFibreModulus] / 3.0;
}

// Stress of one point from its total strain (engineering shears) and its
// stretch tensor u; gmax and kmax are the element's running maxima. counter
// counts the point while it is failed.
KESTROM_HD inline void mat_cable_point(const double* strain, const double* u, double* stress,
                                       int32_t& counter, double* hist, const double* cmat,
                                       double& gmax, double& kmax) {
  using namespace mat_slot;
  namespace c = cable_slot;
  const double g_mod = cmat[kShearModulus], k_mod = cmat[kBulkModulus];
  const double ef = cmat[c::kFibreModulus], ef2 = cmat[c::kQuadratic], e3 = cmat[c::kTangent];
  const double eps_f = cmat[c::kFailureStrain], smax = cmat[c::kLargestStress];
  const double eps_s = cmat[c::kCapStrain], sig_t = cmat[c::kTransitionStress];
  const double eps_t = cmat[c::kTransitionStrain];

  // 1. Matrix.
  const double ev = strain[kXX] + strain[kYY] + strain[kZZ];
  double sigma[6];
  for (int i = 0; i < 3; ++i) sigma[i] = 2.0 * g_mod * (strain[i] - ev / 3.0) + k_mod * ev;
  for (int i = 3; i < 6; ++i) sigma[i] = g_mod * strain[i];

  // 2, 3. Fibre stresses along the principal stretches, tension only.
  double lam[3], d[9], s[3];
  principal_split(u, lam, d);
  double eps_max = 0.0;
  for (int k = 0; k < 3; ++k) {
    double e = log(lam[k]);
    if (!(e > 0.0)) e = 0.0;
    if (e > eps_max) eps_max = e;
    s[k] = e > eps_t ? sig_t + e3 * (e - eps_t) : ef * e + ef2 * e * e;
    if (!(s[k] <= smax)) s[k] = smax;
  }

  // 4. Moduli for the time step.
  const double e_hat = eps_max < eps_t ? eps_max : eps_t;
  const double g_now = g_mod + ef / 2.0 + ef2 * e_hat;
  const double k_now = k_mod + ef / 3.0 + ef2 * e_hat;
  if (g_now > gmax) gmax = g_now;
  if (k_now > kmax) kmax = k_now;

  // 5. Damage past eps_s, failure past eps_f or at D = 1.
  double dmg = hist[cable_hist::kDamage];
  if (eps_max - eps_s > hist[cable_hist::kExcess]) hist[cable_hist::kExcess] = eps_max - eps_s;
  bool failed = eps_max > eps_f;
  if (!failed && eps_max > eps_s) {
    const double grown = (eps_max - eps_s) / (eps_f - eps_s);
    if (grown > dmg) dmg = grown;
  }
  if (dmg >= 1.0) failed = true;
  if (failed) {
    dmg = 1.0;
    s[0] = s[1] = s[2] = 0.0;
    ++counter;
  }

  // 6. Matrix plus fibres.
  double fibre[6];
  principal_assemble(s, d, fibre);
  for (int i = 0; i < 6; ++i) stress[i] = sigma[i] + fibre[i];
  hist[cable_hist::kDamage] = dmg;
}
