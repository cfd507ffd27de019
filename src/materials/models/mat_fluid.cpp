// CPU routines of the Lagrangian fluid: the pair of the dispatch tables over
// the point bodies.
#include "materials/models/mat_fluid.h"

#include "globals.h"
#include "materials/material_models.h"
#include "mesh_access.h"

void mat_fluid_(const double* strain, const double* deps, double* stress, double* hist,
                const double* cmat) {
  mat_fluid_point(strain, deps, stress, hist, cmat, rg(kTimeStep));
}

void init_mat_fluid_(const double* cmat, double* stress, double* hist, int32_t element,
                     int32_t element_class) {
  init_mat_fluid_point(cmat, stress, hist, element_volume_(element, element_class));
}
