// CPU routines of the MULTILAYER_ORTHOTROPIC material: the thin routines of
// the dispatch tables over the point bodies.
#include "materials/models/mat_ml_orthotropic.h"

#include "globals.h"
#include "materials/material_models.h"
#include "messages.h"

void mat_ml_orthotropic_(const double* strain, const double* deps, double* stress, int32_t& counter,
                         double* hist, const double* cmat) {
  mat_ml_orthotropic_point(
      strain, deps, stress, counter, hist, cmat,
      ml_orthotropic_viscous_step(MlOrthotropicVariant{}, rg(kPreviousTimeStep), rg(kTimeStep)));
}

void init_mat_ml_orthotropic_(const double* cmat, double* hist, double& xi) {
  // A point without layer axes cannot be stressed: the run stops.
  if (!ml_orthotropic_oriented(hist)) error0_(0, 0, 0, 0, kMsgFiberOrientationOneElementThick, 1);
  xi = init_mat_ml_orthotropic_xi(cmat);
}
