// CPU routines of the TRIP material over the point bodies, with the curve
// store as hook.
#include "materials/models/mat_trip.h"

#include "materials/models/mat_metal_cpu.h"
#include "materials/models/mat_trip_cpu.h"

void mat_trip_(const double* strain, const double* deps, double* stress, double* hist,
               const double* cmat, double& shear, double& bulk, int32_t element, int32_t point) {
  mat_trip_point(strain, deps, stress, hist, cmat, shear, bulk, CpuCurves{});
}

void init_mat_trip_(const double* cmat, double* stress, double* hist, double& a, double& b) {
  init_mat_trip_point(cmat, stress, hist, a, b, CpuCurves{});
}
