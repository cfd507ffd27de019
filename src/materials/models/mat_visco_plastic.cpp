// CPU routines of the visco-plastic material: the routines of the dispatch
// tables over the point bodies, with the curve store (functions see the
// point's state) and the damage driver as hooks.
#include "materials/models/mat_visco_plastic.h"

#include "globals.h"
#include "materials/damage/damage.h"
#include "materials/models/mat_metal_cpu.h"
#include "materials/models/mat_visco_plastic_cpu.h"

void mat_visco_plastic_(const double* strain, const double* deps, double* stress, int32_t& counter,
                        double* hist, const double* cmat, double& bfac, double& shear, double& xi) {
  mat_visco_plastic_point(strain, deps, stress, counter, hist, cmat, bfac, shear, xi, rg(kTimeStep),
                          CpuCurves{}, CpuDamage{});
}

void init_mat_visco_plastic_(const double* cmat, double* stress, double* hist, double& xi) {
  init_mat_visco_plastic_point(cmat, stress, hist);
  xi = 0.0;
}

void init_mat_visco_plastic_cmat_(double* cmat) {
  init_mat_visco_plastic_cmat_point(cmat);
}
