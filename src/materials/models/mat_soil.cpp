// CPU routines of the granular soil over its point bodies.
#include "materials/models/mat_soil.h"

#include "materials/material_models.h"
#include "materials/models/mat_metal_cpu.h"

void mat_soil_(const double* strain, const double* deps, double* stress, double* hist,
               const double* cmat) {
  mat_soil_point(strain, deps, stress, hist, cmat, CpuCurves{});
}

void init_mat_soil_(double* hist) {
  init_mat_soil_point(hist);
}
