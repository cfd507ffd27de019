// FOAM (type 22): crushable foam. Isotropic linear elasticity, a cap on the
// principal stresses whose size is a curve of the largest volumetric
// compaction reached, a tension cut-off, a viscous damping stress scaled by
// the wave speed and the element size, and damage that removes the largest
// principal stress of a failed point.
//
// The point body is a host-and-device template over a curve hook and a
// damage hook (see curve_lookup.h, material_point.h); no globals.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_point.h"
#include "materials/models/principal.h"

// History of a point, counted from 0.
namespace foam_hist {
inline constexpr int kDamping = 0;     // damping stress of the last step, 6 values
inline constexpr int kCompaction = 6;  // largest volumetric compaction phi
inline constexpr int kPlasticStrain = 7;
inline constexpr int kDamage = 8;
inline constexpr int kDamage2 = 9;
inline constexpr int kCount = 10;
}  // namespace foam_hist

// Card slots of the record.
namespace foam_slot {
inline constexpr int kCurve = 6;  // record number of the cap curve over phi
inline constexpr int kTensileCutoff = 7;
inline constexpr int kDamping = 8;  // dimensionless damping factor beta
}  // namespace foam_slot

// Start-up of one point: the second damage variable starts at the damage.
KESTROM_HD inline void init_mat_foam_point(double* hist) {
  hist[foam_hist::kDamage2] = hist[foam_hist::kDamage];
}

// The device's difference from the CPU routine: no_damping leaves out the
// viscous damping stress (the point keeps a zero damping stress).
struct FoamVariant {
  bool no_damping = false;
};

// Stress update of one point. strain: total strain, deps: its increment
// (engineering shears); size the element's characteristic size; dt the time
// step. counter counts the point when it fails with failure type 1.
template <class Curve, class Damage>
KESTROM_HD inline void mat_foam_point(const double* strain, const double* deps, double* stress,
                                      double size, double* hist, const double* cmat,
                                      int32_t& counter, double dt, const Curve& curve,
                                      Damage&& damage, const FoamVariant& variant = {}) {
  using namespace mat_slot;
  namespace h = foam_hist;
  const double g_mod = cmat[kShearModulus];
  const double k_mod = cmat[kBulkModulus];
  double* damping = hist + h::kDamping;

  // 1. Elastic trial without the old damping stress.
  const double tr = deps[kXX] + deps[kYY] + deps[kZZ];
  double trial[6];
  for (int i = 0; i < 3; ++i)
    trial[i] = stress[i] - damping[i] + 2.0 * g_mod * (deps[i] - tr / 3.0) + k_mod * tr;
  for (int i = 3; i < 6; ++i) trial[i] = stress[i] - damping[i] + g_mod * deps[i];

  // 2. Volume ratio from the total logarithmic strain; the compaction never
  // decreases.
  const double jac = exp(strain[kXX] + strain[kYY] + strain[kZZ]);
  double phi = hist[h::kCompaction];
  const double crush = 1.0 - jac;
  if (crush > phi) phi = crush;
  const double sigma_c =
      curve.value(material_detail::rounded(cmat[foam_slot::kCurve]), phi, nullptr);

  // 3-5. Principal stresses capped to sigma_c, then the tension cut-off.
  double a[3], d[9];
  principal_split(trial, a, d);
  double deps_p = 0.0;
  const double cutoff = cmat[foam_slot::kTensileCutoff];
  for (int k = 0; k < 3; ++k) {
    const double m = fabs(a[k]);
    if (m > sigma_c) {
      deps_p += (1.0 - sigma_c / m) * m / (2.0 * g_mod);
      a[k] *= sigma_c / m;
    }
    if (!(a[k] <= cutoff)) a[k] = cutoff;
  }
  const double eps_p = hist[h::kPlasticStrain] + deps_p;

  // 6. Stress from the principal values.
  double sigma[6];
  principal_assemble(a, d, sigma);

  // 7. Damping stress eta deps / dt with the tensor shears, so that a shear
  // and the same stretch seen along its principal axes meet one damping.
  const double rho = cmat[kDensity] / jac;
  const double wave = sqrt((4.0 / 3.0 * g_mod + k_mod) / rho);
  const double eta = wave * cmat[foam_slot::kDamping] * size * rho;
  double sv[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  if (!variant.no_damping && dt > 0.0 && eta != 0.0) {
    for (int i = 0; i < 3; ++i) sv[i] = eta * deps[i] / dt;
    for (int i = 3; i < 6; ++i) sv[i] = eta * deps[i] / (2.0 * dt);
  }

  // 8. Damage on the deviator and pressure of the capped stress.
  double dmg = hist[h::kDamage];
  const int32_t mode = material_detail::rounded(cmat[kFailureMode]);
  if (cmat[kDamageModel] != 0.0 && (dmg < 1.0 || mode > 1)) {
    const double mean = (sigma[kXX] + sigma[kYY] + sigma[kZZ]) / 3.0;
    double s[6];
    for (int i = 0; i < 6; ++i) s[i] = sigma[i];
    for (int i = 0; i < 3; ++i) s[i] -= mean;
    DamageInput in{};
    in.deviator = s;
    in.effective_stress = eff_mises_(s);
    in.pressure = -mean;
    in.strain = strain;
    in.plastic_strain = eps_p;
    in.plastic_increment = deps_p;
    in.rate = 0.0;
    in.temperature = 0.0;
    in.volumetric_strain = phi - crush;
    damage(cmat, dmg, hist[h::kDamage2], in);
  }

  // 9. A failed point loses its largest principal stress (and any equal).
  if (dmg >= 1.0 && mode <= 1) {
    double top = a[0];
    for (int k = 1; k < 3; ++k)
      if (a[k] > top) top = a[k];
    for (int k = 0; k < 3; ++k)
      if (a[k] == top) a[k] = 0.0;
    principal_assemble(a, d, sigma);
    if (mode == 1) ++counter;
  }

  // 10. Output.
  for (int i = 0; i < 6; ++i) {
    stress[i] = sigma[i] + sv[i];
    damping[i] = sv[i];
  }
  hist[h::kCompaction] = phi;
  hist[h::kPlasticStrain] = eps_p;
  hist[h::kDamage] = dmg;
}
