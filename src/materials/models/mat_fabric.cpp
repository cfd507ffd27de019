// CPU routines of the FABRIC material over its point bodies.
#include "materials/models/mat_fabric.h"

#include "globals.h"
#include "materials/material_models.h"

void mat_fabric_(const double* strain, const double* deps, double* stress, double* hist,
                 double volume, const double* cmat, const double* umat, int32_t& counter,
                 int32_t point) {
  // The point body reads no globals, so the times are passed in here; viscous stress stays zero
  // until the current time exceeds the start time.
  mat_fabric_point(strain, deps, stress, hist, volume, cmat, umat, counter, rg(kTimeStep),
                   rg(kCurrentTime), rg(kStartTime));
}

// Call once per point: the material axes in the direction slots of hist are overwritten by the
// family directions, which a second call would read as axes.
void init_mat_fabric_(const double* cmat, double* hist, double& a, double& b, double& c) {
  init_mat_fabric_point(cmat, hist, a, b, c);
}
