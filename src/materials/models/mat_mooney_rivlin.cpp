// CPU routines of the MOONEY_RIVLIN material: the thin routines of the
// dispatch tables over the point bodies (time step from the global record,
// curves from the store).
#include "materials/models/mat_mooney_rivlin.h"

#include "globals.h"
#include "materials/material_models.h"
#include "materials/models/mat_metal_cpu.h"

void mat_mooney_rivlin_(const double* strain, const double* deps, double* stress,
                        const double* fmat, double* hist, const double* cmat, double /*volume*/,
                        double& bfac) {
  mat_mooney_rivlin_point(strain, deps, stress, fmat, hist, cmat, bfac, rg(kTimeStep), CpuCurves{});
}

void init_mat_mooney_rivlin_(const double* cmat, double& xi) {
  xi = init_mat_mooney_rivlin_point(cmat);
}
