// CPU routines of the VISCOUS_FOAM material over its point bodies, with the
// curve store.
#include "materials/models/mat_viscous_foam.h"

#include "curves.h"
#include "globals.h"
#include "materials/material_models.h"
#include "materials/models/mat_metal_cpu.h"

// Supplies the global time step and the curve store to the point body; with no relaxation factor
// passed, each call works it out itself. bfac keeps the caller's value when the viscous step is
// skipped.
void mat_viscous_foam_(const double* deps, const double* umat, double* stress, double* hist,
                       const double* cmat, double volume, double& bfac) {
  mat_viscous_foam_point(deps, umat, stress, hist, cmat, volume, bfac, rg(kTimeStep), CpuCurves{});
}

void init_mat_viscous_foam_(const double* cmat, double* hist, double& a, double& b, double& c) {
  const int32_t lc_v = material_detail::rounded(cmat[viscous_foam_slot::kRateCurve]);
  // Stays 0 without a positive curve index, which makes the viscous stiffness term c come out as
  // 0.
  double m = 0.0;
  if (lc_v > 0) curve_max_f_over_x_(lc_v, m);
  init_mat_viscous_foam_point(cmat, hist, m, a, b, c);
}
