// CPU routines of MAT_CERAMIC: the thin routine of the dispatch tables over
// the point body with the damage driver as its damage step, and the record
// defaults of the start-up.
#include "materials/models/mat_ceramic.h"

#include "materials/damage/damage.h"
#include "materials/material_models.h"

void mat_ceramic_(const double* strain, const double* deps, double* stress, double* hist,
                  const double* cmat, double /*volume*/, double /*volume0*/, double& bulk) {
  mat_ceramic_point(strain, deps, stress, hist, cmat, bulk, CpuDamage{});
}

void init_mat_ceramic_(double* cmat) {
  init_mat_ceramic_cmat_(cmat);
}
