// CPU routines of the FABRIC_ISOTROPIC material over its point bodies.
#include "materials/models/mat_fabric_isotropic.h"

#include "globals.h"
#include "materials/material_models.h"

// Passes a point to the global-free body, reading the time step and current time from the globals
// on its behalf.
void mat_fabric_isotropic_(const double* strain, const double* deps, double* stress, double* hist,
                           const double* cmat, const double* umat, double volume, double& bfac,
                           int32_t& counter, int32_t point) {
  // At time zero the body skips the viscous stress, so bfac keeps its incoming value.
  mat_fabric_isotropic_point(deps, stress, hist, cmat, umat, volume, bfac, rg(kTimeStep),
                             rg(kCurrentTime));
}

// Returns G, K and the viscous ratio in a, b, c; hist stays untouched.
void init_mat_fabric_isotropic_(const double* cmat, double* hist, double& a, double& b, double& c) {
  init_mat_fabric_isotropic_point(cmat, a, b, c);
}
