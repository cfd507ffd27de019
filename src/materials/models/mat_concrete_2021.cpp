// CPU routines of MAT_CONCRETE_2021: the start-up of a point (characteristic
// length, viscous term of the time step) and the routine of the dispatch
// table over the point body.
#include "materials/models/mat_concrete_2021.h"

#include <algorithm>
#include <cmath>

#include "globals.h"
#include "materials/material_models.h"
#include "mesh_access.h"

void init_mat_concrete_2021_(const double* cmat, double* hist, double& xi, int32_t element,
                             int32_t /*point*/, int32_t nip, int32_t element_class) {
  using namespace concrete21_slot;
  hist[concrete21_hist::kLength] = std::cbrt(element_volume_(element, element_class) / nip);
  const double rho = cmat[mat_slot::kDensity], v = cmat[kViscousExponent];
  const double deviatoric = cmat[kCdev] * v / std::sqrt(2.0 * cmat[mat_slot::kYoungsModulus] * rho);
  const double volumetric = cmat[kCvol] * v / std::sqrt(2.0 * cmat[kK0] * rho);
  xi = std::max(deviatoric, volumetric) / cmat[kEdot0];
}

void mat_concrete_2021_(const double* strain, const double* deps, double* stress, double* hist,
                        const double* cmat, double& bulk, double& bfac, int32_t /*element*/,
                        int32_t /*point*/) {
  mat_concrete_2021_point(strain, deps, stress, hist, cmat, bulk, bfac, rg(kTimeStep),
                          rg(kCurrentTime), rg(kStartTime));
}
