// The SPH material laws of the particle domain behind one dispatch by
// material type.
#pragma once

#include <cstdint>

#include "materials/models/particle_mat_fluid.h"
#include "materials/models/particle_mat_hjc_concrete.h"
#include "materials/models/particle_mat_metal.h"
#include "particles/sph/particle_sph.h"

namespace pdomain {
// Updates one point with the law of its material type (see SphPointLaw);
// false, with nothing changed, for a type without an SPH law.
KESTROM_HD inline bool particle_sph_law_(int32_t type, double* s, double& p, const double* deps,
                                         float* hist, const double* mat, float depsv, double dt,
                                         int32_t l, int32_t n_sph) {
  switch (type) {
    case kSphFluidType:
      particle_mat_fluid_(s, p, deps, mat, depsv, dt);
      return true;
    case kSphConcreteType:
      particle_mat_hjc_concrete_(s, p, deps, hist, mat, depsv, dt, l, n_sph);
      return true;
    case kSphMetalType:
      particle_mat_metal_(s, p, deps, hist, mat, depsv, dt, l, n_sph);
      return true;
    default:
      return false;
  }
}
}  // namespace pdomain
