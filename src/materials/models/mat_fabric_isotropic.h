// FABRIC_ISOTROPIC (type 67): a fabric without fibre directions. A
// hyperelastic law on the isochoric principal log-stretches whose stiffness
// ramps from xi 2G at zero strain to 2G at the locking strains in tension and
// compression, a logarithmic bulk law and a linear viscous stress with
// optional exponential relaxation. No damage.
//
// Host-and-device bodies, no globals.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_point.h"
#include "materials/models/principal.h"

namespace fabric_iso_hist {
inline constexpr int kEnergy = 0;   // dissipated viscous energy of the point
inline constexpr int kViscous = 1;  // viscous stress, 6 values
inline constexpr int kCount = 10;
}  // namespace fabric_iso_hist

namespace fabric_iso_slot {
inline constexpr int kXi = 6;
inline constexpr int kTensionLocking = 7;      // eps_lt
inline constexpr int kCompressionLocking = 8;  // eps_lc, stored -|eps_lc| (0: -1e20)
inline constexpr int kViscosity = 14;          // c, off when <= 0
inline constexpr int kRelaxationTime = 15;     // cdec, <= 0: no memory
}  // namespace fabric_iso_slot

// Record write of the start-up, once per material: the compressive locking
// strain becomes negative, 0 means none.
KESTROM_HD inline void init_mat_fabric_isotropic_cmat(double* cmat) {
  double& lc = cmat[fabric_iso_slot::kCompressionLocking];
  lc = lc == 0.0 ? -1e20 : -fabs(lc);
}

// Start-up stiffness of a point: G, K and the viscous term c/sqrt(2 E rho).
KESTROM_HD inline void init_mat_fabric_isotropic_point(const double* cmat, double& shear,
                                                       double& bulk, double& xi) {
  shear = cmat[mat_slot::kShearModulus];
  bulk = cmat[mat_slot::kBulkModulus];
  xi = cmat[fabric_iso_slot::kViscosity] /
       sqrt(2.0 * cmat[mat_slot::kYoungsModulus] * cmat[mat_slot::kDensity]);
}

// Principal stress of an isochoric log strain e: slope xi 2G at zero
// growing linearly to 2G at the locking strain (tension eps_lt > 0,
// compression eps_lc < 0), then linear.
KESTROM_HD inline double fabric_toe_stress(double e, double two_g, double xi, double eps_lt,
                                           double eps_lc) {
  if (e <= eps_lc) return two_g * (e + (xi - 1.0) * eps_lc / 2.0);
  if (e <= 0.0) return two_g * e * (xi + (1.0 - xi) * e / (2.0 * eps_lc));
  if (e <= eps_lt) return two_g * e * (xi + (1.0 - xi) * e / (2.0 * eps_lt));
  return two_g * (e + (xi - 1.0) * eps_lt / 2.0);
}

// Stress of one point from its stretch tensor u (strain and deps with
// engineering shears); volume the point's volume; bfac receives the
// relaxation factor when the viscous stress runs; dt and t the time step and
// the current time.
KESTROM_HD inline void mat_fabric_isotropic_point(const double* deps, double* stress, double* hist,
                                                  const double* cmat, const double* u,
                                                  double volume, double& bfac, double dt,
                                                  double t) {
  using namespace mat_slot;
  namespace c = fabric_iso_slot;
  const double two_g = 2.0 * cmat[kShearModulus];
  const double k_mod = cmat[kBulkModulus];

  // 1. Principal stretches and isochoric log strains.
  double lam[3], d[9];
  principal_split(u, lam, d);
  const double jac = lam[0] * lam[1] * lam[2];
  const double log_j = log(jac);
  double a[3];
  for (int k = 0; k < 3; ++k)
    a[k] = fabric_toe_stress(log(lam[k]) - log_j / 3.0, two_g, cmat[c::kXi],
                             cmat[c::kTensionLocking], cmat[c::kCompressionLocking]);

  // 2. Elastic stress.
  double sigma[6];
  principal_assemble(a, d, sigma);

  // 3. Viscous stress after the first step.
  double* sv = hist + fabric_iso_hist::kViscous;
  const double visc = cmat[c::kViscosity];
  if (t > 0.0 && visc > 0.0 && dt > 0.0) {
    const double cdec = cmat[c::kRelaxationTime];
    const double g = cdec > 0.0 ? exp(-dt / cdec) : 0.0;
    bfac = g;
    const double h = 2.0 * (1.0 - g) * visc / dt;
    const double mean = (deps[kXX] + deps[kYY] + deps[kZZ]) / 3.0;
    double work = 0.0;
    for (int i = 0; i < 6; ++i) {
      const double dev = i < 3 ? deps[i] - mean : 0.5 * deps[i];
      const double next = g * sv[i] + h * dev;
      work += (sv[i] + next) * deps[i];
      sv[i] = next;
      sigma[i] += next;
    }
    hist[fabric_iso_hist::kEnergy] += volume * 0.5 * work;
  }

  // 4. Bulk.
  for (int i = 0; i < 3; ++i) sigma[i] += k_mod * log_j;
  for (int i = 0; i < 6; ++i) stress[i] = sigma[i];
}
