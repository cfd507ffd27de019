// CPU routines of the granular cap over its point bodies.
#include "materials/models/mat_granular_cap.h"

#include <cmath>

#include "curves.h"
#include "materials/material_models.h"
#include "materials/models/mat_metal_cpu.h"

void mat_granular_cap_(const double* strain, const double* deps, double* stress, double* hist,
                       const double* cmat) {
  mat_granular_cap_point(strain, deps, stress, hist, cmat, CpuCurves{});
}

// E and nu are the constants, or the largest ordinates of their curves.
void init_mat_granular_cap_(const double* cmat, double* hist, double& a, double& b) {
  using namespace granular_cap_slot;
  const int32_t e_curve = static_cast<int32_t>(std::lround(cmat[kYoungsCurve]));
  const int32_t nu_curve = static_cast<int32_t>(std::lround(cmat[kPoissonsCurve]));
  const double e_mod = e_curve > 0 ? curve_max_f_(e_curve) : cmat[kYoungsModulus];
  const double nu = nu_curve > 0 ? curve_max_f_(nu_curve) : cmat[kPoissonsRatio];
  init_mat_granular_cap_point(hist, e_mod, nu, a, b);
}
