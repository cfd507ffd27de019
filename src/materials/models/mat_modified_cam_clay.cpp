// CPU routines of the modified Cam-clay soil over its point bodies.
#include "materials/models/mat_modified_cam_clay.h"

#include "materials/material_models.h"

void mat_modified_cam_clay_(const double* strain, const double* deps, double* stress, double* hist,
                            const double* cmat, double& shear, double& bulk) {
  mat_modified_cam_clay_point(strain, deps, stress, hist, cmat, shear, bulk);
}

// The record is the material's own storage: the start-up leaves the moduli
// of the last point started in it.
void init_mat_modified_cam_clay_(const double* cmat, double* stress, double* hist, double& a,
                                 double& b) {
  init_mat_modified_cam_clay_point(const_cast<double*>(cmat), stress, hist, a, b);
}
