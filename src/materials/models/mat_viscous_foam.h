// VISCOUS_FOAM (type 45): a foam built on the principal stretches. A
// nonlinear elastic curve of nominal strain per principal direction with a
// gas/solid volume fraction, a solid response once fully compacted, a
// tensile cap with damage, a viscous stress from a curve of the strain-rate
// norm with exponential relaxation, an unloading factor from the smallest
// volume reached, and an optional elastic-plastic matrix on top.
//
// Host-and-device bodies over a curve hook, no globals.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_point.h"
#include "materials/models/principal.h"

namespace viscous_foam_hist {
inline constexpr int kViscous = 0;  // viscous stress, 6 values
inline constexpr int kEnergy = 6;   // dissipated viscous energy of the point
inline constexpr int kJmin = 7;     // smallest volume ratio reached
inline constexpr int kCrush = 8;    // 1 - J of the last step
inline constexpr int kDamage = 9;
inline constexpr int kCapStretch = 10;  // stretch where the tensile cap was first met
inline constexpr int kMatrix = 11;      // deviatoric stress of the added matrix, 6 values
inline constexpr int kCount = 18;
}  // namespace viscous_foam_hist

namespace viscous_foam_slot {
inline constexpr int kEta = 6;          // compaction limit
inline constexpr int kLoadCurve = 7;    // lc_e: stress over nominal strain
inline constexpr int kRateCurve = 8;    // lc_v: viscous stress over strain-rate norm (0: none)
inline constexpr int kRelaxation = 9;   // cdec
inline constexpr int kTensileCap = 10;  // sig_cap (0 becomes 1e20)
inline constexpr int kGamma = 11;
inline constexpr int kDamageRange = 12;  // stretch range of the damage growth
inline constexpr int kMatrixShear = 13;  // shear modulus of the added matrix
inline constexpr int kMatrixYield = 14;  // yield stress of the added matrix (off when <= 0)
inline constexpr int kCurveAtEta = 30;   // lc_e at eta (derived)
}  // namespace viscous_foam_slot

// Record writes of the start-up, once per material: lc_e at eta, and no cap
// for a cap of 0.
template <class Curve>
inline void init_mat_viscous_foam_cmat(double* cmat, const Curve& curve) {
  namespace c = viscous_foam_slot;
  cmat[c::kCurveAtEta] =
      curve.value(material_detail::rounded(cmat[c::kLoadCurve]), cmat[c::kEta], nullptr);
  if (cmat[c::kTensileCap] == 0.0) cmat[c::kTensileCap] = 1e20;
}

// Start-up of one point: the stiffness values (the viscous term from the
// steepest ratio m of the viscous curve) and Jmin = 1.
KESTROM_HD inline void init_mat_viscous_foam_point(const double* cmat, double* hist, double m,
                                                   double& shear, double& bulk, double& xi) {
  shear = cmat[mat_slot::kShearModulus];
  bulk = cmat[mat_slot::kBulkModulus];
  xi = cmat[viscous_foam_slot::kRateCurve] != 0.0 ? m / sqrt(2.0 * bulk * cmat[mat_slot::kDensity])
                                                  : 0.0;
  if (hist[viscous_foam_hist::kJmin] == 0.0) hist[viscous_foam_hist::kJmin] = 1.0;
}

// The relaxation factor of the viscous stress over a step dt, exp(-dt /
// cdec); a relaxation time that is not positive keeps no memory (0).
KESTROM_HD inline double viscous_foam_relaxation(double cdec, double dt) {
  return cdec > 0.0 ? exp(-dt / cdec) : 0.0;
}

// Stress of one point from its strain increment (engineering shears) and
// stretch tensor u; volume the point's volume; bfac receives the relaxation
// factor when the viscous stress runs; dt the time step. relaxation, when
// given, is the factor of the step worked out once for the material (the
// device's record); else the point works it out.
template <class Curve>
KESTROM_HD inline void mat_viscous_foam_point(const double* deps, const double* u, double* stress,
                                              double* hist, const double* cmat, double volume,
                                              double& bfac, double dt, const Curve& curve,
                                              const double* relaxation = nullptr) {
  using namespace mat_slot;
  namespace c = viscous_foam_slot;
  namespace h = viscous_foam_hist;
  const double e_mod = cmat[kYoungsModulus];
  const double g_mod = cmat[kShearModulus], k_mod = cmat[kBulkModulus];
  const double eta = cmat[c::kEta];
  const double cap = cmat[c::kTensileCap];
  const double d0 = hist[h::kDamage];
  double dmg = d0;

  // 1. Added matrix.
  double sm[6];
  for (int i = 0; i < 6; ++i) sm[i] = hist[h::kMatrix + i];
  const double yield = cmat[c::kMatrixYield];
  if (yield > 0.0) {
    const double gm = cmat[c::kMatrixShear];
    const double mean = (deps[kXX] + deps[kYY] + deps[kZZ]) / 3.0;
    for (int i = 0; i < 3; ++i) sm[i] += 2.0 * gm * (deps[i] - mean);
    for (int i = 3; i < 6; ++i) sm[i] += gm * deps[i];
    const double q = eff_mises_(sm);
    const double limit = (1.0 - d0) * yield;
    if (q > limit)
      for (int i = 0; i < 6; ++i) sm[i] *= limit / q;
  }

  // 2. Principal stretches.
  double lam[3], d[9];
  principal_split(u, lam, d);
  const double jac = lam[0] * lam[1] * lam[2];

  // 3. Unloading factor.
  const double jmin = hist[h::kJmin];
  const double f = jac > jmin ? pow(jmin / (jac < 1.0 ? jac : 1.0), cmat[c::kGamma]) : 1.0;

  // 4. Stretches limited to the compaction limit.
  const bool compacted = jac < 1.0 - eta;
  double lp[3] = {lam[0], lam[1], lam[2]};
  if (compacted) {
    const double p = log(1.0 - eta) / log(jac);
    for (int k = 0; k < 3; ++k) lp[k] = pow(lam[k], p);
  }

  // 5. Principal foam stresses, compression positive.
  const int32_t lc_e = material_detail::rounded(cmat[c::kLoadCurve]);
  double a[3];
  for (int k = 0; k < 3; ++k) {
    if (lp[k] == 1.0) {
      a[k] = 0.0;
    } else {
      const double e = 1.0 - lp[k];
      double avail = jac / lp[k];
      if (avail > 1.0) avail = 1.0;
      avail += eta - 1.0;
      if (avail < 0.0) avail = 0.0;
      if (avail > eta) avail = eta;
      const double lin = e_mod * e;
      if (avail == 0.0) {
        a[k] = lin;
      } else if (avail > e) {
        a[k] = curve.value(lc_e, eta * e / avail, nullptr);
        if (a[k] / e > e_mod) a[k] = lin;
      } else {
        a[k] = cmat[c::kCurveAtEta] + e_mod * (e - avail);
        if (!(a[k] <= lin)) a[k] = lin;
      }
    }
    if (a[k] < 0.0) a[k] *= 1.0 - dmg;
    if (-a[k] > (1.0 - dmg) * cap) {
      if (hist[h::kCapStretch] == 0.0) hist[h::kCapStretch] = lam[k];
      const double range = cmat[c::kDamageRange];
      double grown = range > 0.0 ? (lam[k] - hist[h::kCapStretch]) / range : 1.0;
      if (grown < dmg) grown = dmg;
      dmg = grown < 1.0 ? grown : 1.0;
      a[k] = -(1.0 - d0) * cap;
    }
  }

  // 6. Solid response beyond compaction.
  if (compacted) {
    const double t = log(jac / (1.0 - eta));
    for (int k = 0; k < 3; ++k) {
      const double g = log(lam[k] / lp[k]) - t / 3.0;
      a[k] -= 2.0 * g_mod * g + k_mod * t;
    }
  }

  // 7. Viscous stress.
  double* sv = hist + h::kViscous;
  const int32_t lc_v = material_detail::rounded(cmat[c::kRateCurve]);
  if (lc_v != 0 && dt > 1e-20) {
    double rate[6];
    for (int i = 0; i < 3; ++i) rate[i] = deps[i] / dt;
    for (int i = 3; i < 6; ++i) rate[i] = 0.5 * deps[i] / dt;
    double r = sqrt(rate[0] * rate[0] + rate[1] * rate[1] + rate[2] * rate[2] +
                    2.0 * (rate[3] * rate[3] + rate[4] * rate[4] + rate[5] * rate[5]));
    if (!(r >= 1e-30)) r = 1e-30;
    const double sr = curve.value(lc_v, r, nullptr);
    const double g =
        relaxation != nullptr ? *relaxation : viscous_foam_relaxation(cmat[c::kRelaxation], dt);
    bfac = g;
    double power = 0.0;
    for (int i = 0; i < 6; ++i) {
      sv[i] = g * sv[i] + (1.0 - g) * (sr / r) * rate[i];
      power += (i < 3 ? 1.0 : 2.0) * sv[i] * rate[i];
    }
    hist[h::kEnergy] += power * volume * dt;
  }

  // 8. Stress.
  double foam[6];
  principal_assemble(a, d, foam);
  for (int i = 0; i < 6; ++i) stress[i] = f * (sv[i] - foam[i]) + sm[i];

  // 9. History.
  hist[h::kJmin] = jac < jmin ? jac : jmin;
  hist[h::kCrush] = 1.0 - jac;
  hist[h::kDamage] = dmg;
  for (int i = 0; i < 6; ++i) hist[h::kMatrix + i] = sm[i];
}
