// Metal plasticity of the SPH particles of the particle domain (material
// type 3): pressure from the volumetric strain increment, elastic trial,
// thermal and damage softening of the yield curve, rate-independent or
// rate-dependent return, heating by plastic work. Host-and-device point body.
#pragma once

#include <cstdint>

#include "device/qualifiers.h"

namespace pdomain {
// placeholder: the SPH metal law is not built yet; the point keeps its state.
KESTROM_HD inline void particle_mat_metal_(double* s, double& p, const double* deps, float* hist,
                                           const double* mat, float depsv, double dt, int32_t l,
                                           int32_t n_sph) {
  (void)s, (void)p, (void)deps, (void)hist, (void)mat, (void)depsv, (void)dt, (void)l, (void)n_sph;
}
}  // namespace pdomain
