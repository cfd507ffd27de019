// CPU routines of the Hoek-Brown rock mass over its point bodies.
#include "materials/models/mat_hoek_brown.h"

#include "materials/material_models.h"

void mat_hoek_brown_(const double* strain, const double* deps, double* stress, double* hist,
                     const double* cmat) {
  mat_hoek_brown_point(strain, deps, stress, hist, cmat);
}

void init_mat_hoek_brown_(double* cmat) {
  init_mat_hoek_brown_record(cmat);
}
