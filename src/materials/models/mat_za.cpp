// CPU routines of the Zerilli-Armstrong material: the routines of the
// dispatch tables over the point bodies, with the curve store and the damage
// driver as hooks.
#include "materials/models/mat_za.h"

#include "globals.h"
#include "materials/damage/damage.h"
#include "materials/material_models.h"
#include "materials/models/mat_metal_cpu.h"
#include "materials/models/mat_za_cpu.h"

void mat_za_(const double* strain, const double* deps, double* stress, double* hist,
             const double* cmat, int32_t& counter) {
  mat_za_point(strain, deps, stress, hist, cmat, counter, rg(kTimeStep), CpuCurves{}, CpuDamage{});
}

void init_mat_za_(const double* cmat, double* hist, double& a, double& b) {
  init_mat_za_point(cmat, hist, a, b);
}

void init_mat_za_cmat_(double* cmat) {
  init_mat_za_cmat_point(cmat, CpuCurves{});
}
