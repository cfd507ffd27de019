// CPU routines of MAT_EXPLOSIVE_INITIATION: the thin routines of the
// dispatch and start-up tables over the point bodies (time step from the
// global record, volumes from the element arrays).
#include "materials/models/mat_undetonated_explosive.h"

#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "materials/material_models.h"
#include "materials/models/mat_ceramic_explosive_cpu.h"
#include "mesh_access.h"

double explosive_class_factor_(int32_t element_class) {
  switch (element_class) {
    case kHexl:
      return 1.25;
    case kTetc:
    case kHexc:
    case kPric:
      return 1.5;
    default:
      return 1.0;
  }
}

void mat_undetonated_explosive_(const double* strain, const double* deps, double* stress,
                                int32_t& /*counter*/, double* hist, const double* cmat,
                                int32_t /*element*/, int32_t /*point*/) {
  mat_undetonated_explosive_point(strain, deps, stress, hist, cmat, rg(kTimeStep));
}

void init_mat_undetonated_explosive_(const double* cmat, double* hist, int32_t element,
                                     int32_t point, int32_t element_class) {
  init_mat_undetonated_explosive_point(cmat, hist, element_volume_(element, element_class),
                                       explosive_class_factor_(element_class),
                                       ip_volume_(element, element_class, point));
}
