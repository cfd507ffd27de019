// CPU routines of the BB material (type 63): the thin routines of the
// dispatch tables over the point bodies (time step from the global record,
// curves from the store).
#include "materials/models/mat_bb.h"

#include "globals.h"
#include "materials/material_models.h"
#include "materials/models/mat_metal_cpu.h"

void mat_bergstrom_boyce_classic_(const double* strain, const double* deps, double* stress,
                                  const double* fmat, double* hist, const double* cmat,
                                  double volume, int32_t& counter, int32_t /*element*/,
                                  int32_t /*point*/) {
  mat_bb_point(strain, deps, stress, fmat, hist, cmat, volume, counter, rg(kTimeStep),
               CpuCurves{});
}

void init_mat_bergstrom_boyce_classic_(const double* cmat, double* hist, double& a, double& b) {
  init_mat_bb_point(cmat, hist, a, b);
}
