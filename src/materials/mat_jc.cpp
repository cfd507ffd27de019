// CPU routines of the Johnson-Cook material.
#include "materials/mat_jc.h"

#include "globals.h"
#include "materials/damage.h"

void mat_jc_(const double* strain, const double* deps, double* stress, int32_t& counter,
             double* hist, const double* cmat) {
  mat_jc_point(strain, deps, stress, counter, hist, cmat, rg(kTimeStep), CpuDamage{});
}

void init_mat_jc_(const double* cmat, double* stress, double* hist) {
  init_mat_jc_point(cmat, stress, hist);
}
