// CPU routines of the YEOH material: the thin routines of the dispatch
// tables over the point bodies (time step from the global record, curves
// from the store).
#include "materials/models/mat_yeoh.h"

#include "globals.h"
#include "materials/material_models.h"
#include "materials/models/mat_metal_cpu.h"

void mat_yeoh_(const double* strain, const double* deps, double* stress, const double* fmat,
               double* hist, const double* cmat, double /*volume*/, double& shear, double& bfac,
               int32_t& counter) {
  mat_yeoh_point(strain, deps, stress, fmat, hist, cmat, shear, bfac, counter, rg(kTimeStep),
                 CpuCurves{});
}

void init_mat_yeoh_(const double* cmat, double& xi) {
  xi = init_mat_yeoh_point(cmat);
}
