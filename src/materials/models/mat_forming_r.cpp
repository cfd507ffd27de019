// CPU routines of the FORMING_R material: the thin routines of the dispatch
// tables over the point bodies, with the curve store and the damage driver as
// hooks.
#include "materials/models/mat_forming_r.h"

#include "materials/models/mat_forming_r_cpu.h"
#include "materials/models/mat_metal_cpu.h"

void mat_forming_r_(const double* strain, const double* deps, double* stress, int32_t& fail,
                    double* hist, const double* cmat, int32_t element, int32_t point) {
  mat_forming_r_point(strain, deps, stress, fail, hist, cmat, CpuCurves{}, MetalCpuDamage{});
}

void init_mat_forming_r_(const double* cmat, double* hist, const double* face_norm,
                         const double* face_area, int32_t element, int32_t point,
                         int32_t element_class) {
  init_mat_forming_r_point(cmat, hist, CpuCurves{});
}
