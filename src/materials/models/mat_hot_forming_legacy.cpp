// CPU routines of the legacy hot-forming material: the routines of the
// dispatch tables over the point bodies, with the curve store and the damage
// driver as hooks.
#include "materials/models/mat_hot_forming_legacy.h"

#include "globals.h"
#include "materials/damage/damage.h"
#include "materials/models/mat_hot_forming_cpu.h"
#include "materials/models/mat_metal_cpu.h"

void mat_hot_forming_legacy_(const double* strain, const double* deps, double* stress, double* hist,
                             const double* cmat, int32_t& counter, int32_t element, int32_t point) {
  mat_hot_forming_legacy_point(strain, deps, stress, hist, cmat, counter, rg(kTimeStep),
                               rg(kPreviousTimeStep), CpuCurves{}, CpuDamage{});
}

void init_mat_hot_forming_legacy_(const double* cmat, double* hist, double& a, double& b) {
  if (!init_mat_hot_forming_legacy_point(cmat, hist, a, b)) stop_on_absolute_zero_(cmat, 54);
}

void init_mat_hot_forming_legacy_cmat_(double* cmat) {
  init_mat_hot_forming_legacy_cmat_point(cmat, CpuCurves{});
}
