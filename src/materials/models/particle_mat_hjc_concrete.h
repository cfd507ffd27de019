// Holmquist-Johnson-Cook concrete of the SPH particles of the particle domain
// (material type 21): crush, transition and locked pressure regions, rate
// factor, fracture strain, strength cap and deviatoric return with damage.
// Host-and-device point body.
#pragma once

#include <cstdint>

#include "device/qualifiers.h"

namespace pdomain {
// placeholder: the SPH concrete law is not built yet; the point keeps its state.
KESTROM_HD inline void particle_mat_hjc_concrete_(double* s, double& p, const double* deps,
                                                  float* hist, const double* mat, float depsv,
                                                  double dt, int32_t l, int32_t n_sph) {
  (void)s, (void)p, (void)deps, (void)hist, (void)mat, (void)depsv, (void)dt, (void)l, (void)n_sph;
}
}  // namespace pdomain
