// CPU routines of the Hybrix sandwich sheet over its point bodies.
#include "materials/models/mat_hybrix.h"

#include "materials/material_models.h"

void mat_hybrix_(const double* strain, double* stress, double* hist, double volume,
                 const double* cmat) {
  mat_hybrix_point(strain, stress, hist, cmat, volume);
}

void init_mat_hybrix_(const double* cmat, double* hist, double& a, double& b) {
  init_mat_hybrix_point(cmat, hist, a, b);
}

void init_mat_hybrix_cmat_(double* cmat) {
  init_mat_hybrix_cmat_point(cmat);
}
