// CPU routines of the battery cell material: the pair of the dispatch tables
// over the point bodies, with the curve store as the curve hook.
#include "materials/models/mat_battery.h"

#include "globals.h"
#include "materials/material_models.h"
#include "materials/models/mat_metal_cpu.h"

void mat_battery_(const double* strain, const double* deps, double* stress, int32_t& counter,
                  double* hist, const double* cmat, double volume, int32_t element, int32_t point) {
  mat_battery_point(strain, deps, stress, hist, cmat, volume, rg(kTimeStep), rg(kCurrentTime),
                    CpuCurves{});
}

void init_mat_battery_(const double* cmat, double* hist, int32_t element, int32_t point) {
  init_mat_battery_point(cmat, hist);
}
