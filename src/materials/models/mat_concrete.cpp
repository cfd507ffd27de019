// CPU routines of the 2017 and 2018 concrete models: the thin routines of the
// dispatch tables over the point body (dt, t and the run's start time from
// the global record) and the point start-ups.
#include "materials/models/mat_concrete.h"

#include "element_state.h"
#include "globals.h"
#include "materials/material_models.h"

void mat_concrete_(const double* strain, const double* deps, double* stress, double* hist,
                   const double* cmat, double& bulk, double& bfac, int32_t /*point*/) {
  mat_concrete_point(strain, deps, stress, hist, cmat, bulk, bfac, rg(kTimeStep), rg(kCurrentTime),
                     rg(kStartTime), false);
}

void mat_concrete_2018_(const double* strain, const double* deps, double* stress, double* hist,
                        const double* cmat, double& bulk, double& bfac) {
  mat_concrete_point(strain, deps, stress, hist, cmat, bulk, bfac, rg(kTimeStep), rg(kCurrentTime),
                     rg(kStartTime), true);
}

void init_mat_concrete_(const double* cmat, double* hist, double& xi, int32_t element,
                        int32_t point, int32_t element_class) {
  init_mat_concrete_point(cmat, hist, ip_volume_(element, element_class, point), xi);
}

void init_mat_concrete_2018_(const double* cmat, double* hist, double& xi, int32_t element,
                             int32_t point, int32_t element_class) {
  init_mat_concrete_point(cmat, hist, ip_volume_(element, element_class, point), xi);
}
