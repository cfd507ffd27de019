// CPU routines of the FORMING material: the thin routines of the dispatch
// tables over the point bodies, with the curve store and the damage driver as
// hooks.
#include "materials/models/mat_forming.h"

#include "materials/models/mat_forming_cpu.h"
#include "materials/models/mat_metal_cpu.h"

void mat_forming_(const double* strain, const double* deps, double* stress, int32_t& counter,
                  double* hist, const double* cmat) {
  mat_forming_point(strain, deps, stress, counter, hist, cmat, CpuCurves{}, MetalCpuDamage{});
}

void init_mat_forming_(const double* cmat, double* stress, double* hist) {
  init_mat_forming_point(cmat, stress, hist, CpuCurves{});
}
