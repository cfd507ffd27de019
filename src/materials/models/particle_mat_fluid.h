// Fluid of the SPH particles of the particle domain (material type 8): the
// pressure follows the volumetric strain increment with the bulk modulus
// down to the cut-off, and the deviatoric stress is the Newtonian viscous
// stress of the step, which replaces the rotated one. Host-and-device point
// body.
#pragma once

#include <cmath>
#include <cstdint>

#include "device/qualifiers.h"

namespace pdomain {
// Parameters of the fluid row (1-based).
inline constexpr int32_t kSphFluidBulk = 2, kSphFluidViscosity = 3, kSphFluidCutoff = 4;

KESTROM_HD inline void particle_mat_fluid_(double* s, double& p, const double* deps,
                                           const double* mat, float depsv, double dt) {
  const double bulk = mat[kSphFluidBulk - 1];
  const double mu = mat[kSphFluidViscosity - 1];
  const double cutoff = mat[kSphFluidCutoff - 1];
  p = p - bulk * static_cast<double>(depsv);
  if (!(p >= cutoff)) p = cutoff;  // below the cut-off or not a number
  const double f = dt > 1e-20 ? 2.0 * mu / dt : 0.0;
  for (int k = 0; k < 6; ++k) s[k] = f * deps[k];
}
}  // namespace pdomain
