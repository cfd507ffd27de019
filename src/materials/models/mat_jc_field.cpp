// CPU routines of the Johnson-Cook material with field input: the start-up
// evaluates the card's functions at each integration point's position, the
// update runs the point body.
#include "materials/models/mat_jc_field.h"

#include <span>

#include "curves.h"
#include "element_state.h"
#include "globals.h"
#include "materials/models/mat_jc_field_cpu.h"

void mat_jc_field_(const double* strain, const double* deps, double* stress, int32_t& counter,
                   double* hist, const double* cmat) {
  mat_jc_field_point(strain, deps, stress, counter, hist, cmat, rg(kTimeStep));
}

void init_mat_jc_field_at_(const double* cmat, const int32_t* fcn, double* hist, double* stiffness,
                           const double* xyz) {
  set_evaluation_position_(xyz, xyz);
  double values[jc_field_slot::kLastValue + 1] = {};
  for (int s = jc_field_slot::kFirstValue; s <= jc_field_slot::kLastValue; ++s) {
    values[s] = cmat[s];
    if (fcn[s] != 0) load_curve_(fcn[s], 0.0, values[s]);
  }
  init_mat_jc_field_point(values, hist, stiffness);
}

void init_mat_jc_field_(const double* cmat, const int32_t* fcn, double* hist, double* stiffness,
                        int32_t element, int32_t point, int32_t element_class) {
  if (get_element_restart_(element, element_class) != 0) return;
  double xyz[3] = {0.0, 0.0, 0.0};
  ip_coord_(element, element_class, point, std::span<double, 3>(xyz));
  init_mat_jc_field_at_(cmat, fcn, hist, stiffness, xyz);
}
