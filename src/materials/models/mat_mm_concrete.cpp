// CPU routines of the MM concrete model: the thin routine of the dispatch
// tables over the point body (dt, t and the run's start time from the global
// record; the curves through the curve store) and the start-up, whose
// strength scatter draws from the run's generator in element and point
// order, so one seed gives one field.
#include "materials/models/mat_mm_concrete.h"

#include "expressions.h"
#include "globals.h"
#include "materials/material_models.h"
#include "materials/models/mat_metal_cpu.h"
#include "mesh_access.h"

void mat_mm_concrete_(const double* strain, const double* deps, double* stress, double* hist,
                      const double* cmat, double& bulk, double& bfac, int32_t /*element*/,
                      int32_t /*point*/) {
  mat_mm_concrete_point(strain, deps, stress, hist, cmat, bulk, bfac, rg(kTimeStep),
                        rg(kCurrentTime), rg(kStartTime), CpuCurves{});
}

void init_mat_mm_concrete_(const double* cmat, double* hist, double& xi, int32_t element,
                           int32_t /*point*/, int32_t element_class) {
  const double u = uniform_random_double_();
  init_mat_mm_concrete_point(cmat, hist, element_volume_(element, element_class), u, xi);
}
