// CPU routines of the dislocation-density material: the routines of the
// dispatch tables over the point bodies, with the curve store and the damage
// driver as hooks.
#include "materials/models/mat_ostrel.h"

#include "globals.h"
#include "materials/damage/damage.h"
#include "materials/models/mat_hot_forming_cpu.h"
#include "materials/models/mat_metal_cpu.h"

void mat_ostrel_(const double* strain, const double* deps, double* stress, double* hist,
                 const double* cmat, int32_t& counter, int32_t element, int32_t point) {
  mat_ostrel_point(strain, deps, stress, hist, cmat, counter, rg(kTimeStep), CpuCurves{},
                   CpuDamage{});
}

void init_mat_ostrel_(const double* cmat, double* hist) {
  if (!init_mat_ostrel_point(cmat, hist)) stop_on_absolute_zero_(cmat, 52);
}
