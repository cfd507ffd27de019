// CPU routines of the CABLE material over its point bodies.
#include "materials/models/mat_cable.h"

#include "materials/material_models.h"

void mat_cable_(const double* strain, const double* umat, double* stress, int32_t& counter,
                double* hist, const double* cmat, double& shear, double& bulk) {
  mat_cable_point(strain, umat, stress, counter, hist, cmat, shear, bulk);
}

void init_mat_cable_(const double* cmat, double& a, double& b) {
  init_mat_cable_point(cmat, a, b);
}
