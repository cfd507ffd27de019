// CPU routines of the glass over its point bodies.
#include "materials/models/mat_glass.h"

#include "globals.h"
#include "materials/material_models.h"

void mat_glass_(const double* strain, const double* deps, double* stress, double* hist,
                const double* cmat, double& bfac) {
  mat_glass_point(strain, deps, stress, hist, cmat, bfac, rg(kTimeStep));
}

void init_mat_glass_(const double* cmat, double* hist, double& a, double& b, double& c) {
  init_mat_glass_point(cmat, hist, a, b, c);
}
