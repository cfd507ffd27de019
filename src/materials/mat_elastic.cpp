// CPU routines of the elastic material.
#include "materials/mat_elastic.h"

#include <algorithm>

#include "element_state.h"
#include "globals.h"
#include "materials/damage.h"

void mat_elastic_(const double* strain, const double* deps, double* stress, int32_t& counter,
                  double* hist, const double* cmat, double& shear, double& bulk, double& bfac) {
  mat_elastic_point(strain, deps, stress, counter, hist, cmat, shear, bulk, bfac, rg(kTimeStep),
                    CpuDamage{});
}

void init_mat_elastic_(const double* cmat, double* stress, const double* strain, double* hist,
                       double& xi, int32_t element, int32_t element_class) {
  // A point restored from a state file keeps the stress it was written with.
  if (get_element_restart_(element, element_class) != 0) {
    double kept[6];
    std::copy(stress, stress + 6, kept);
    init_mat_elastic_point(cmat, kept, strain, hist, xi);
    return;
  }
  init_mat_elastic_point(cmat, stress, strain, hist, xi);
}
