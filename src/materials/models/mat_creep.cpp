// CPU routines of the creep material: the routines of the dispatch tables
// over the point bodies, with the curve store (functions see the point's
// temperature) and the damage driver as hooks.
#include "materials/models/mat_creep.h"

#include "globals.h"
#include "materials/damage/damage.h"
#include "materials/models/mat_creep_cpu.h"
#include "materials/models/mat_metal_cpu.h"

void mat_creep_(const double* strain, const double* deps, double* stress, double* hist,
                const double* cmat, double& shear, double& bulk, int32_t element, int32_t point) {
  mat_creep_point(strain, deps, stress, hist, cmat, shear, bulk, rg(kTimeStep), CpuCurves{},
                  CpuDamage{});
}

void init_mat_creep_(const double* cmat, double* stress, double* hist) {
  init_mat_creep_point(cmat, stress, hist, CpuCurves{});
}

void init_mat_creep_cmat_(double* cmat) {
  init_mat_creep_cmat_point(cmat);
}
