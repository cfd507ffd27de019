// CPU routines of the FOAM material: the thin routines of the dispatch
// tables over the point body, with the curve store and the damage driver.
#include "materials/models/mat_foam.h"

#include "globals.h"
#include "materials/damage/damage.h"
#include "materials/material_models.h"
#include "materials/models/mat_metal_cpu.h"

void mat_foam_(const double* strain, const double* deps, double* stress, double size, double* hist,
               const double* cmat, const int32_t* lc_idat, const double* lc_rdat,
               const double* lc_val, const int32_t* lc_u2i, int32_t& counter, int32_t element,
               int32_t point) {
  mat_foam_point(strain, deps, stress, size, hist, cmat, counter, rg(kTimeStep),
                 CpuCurves(lc_idat, lc_val), CpuDamage{});
}

void init_mat_foam_(double* hist) {
  init_mat_foam_point(hist);
}
