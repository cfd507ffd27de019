// CPU routines of the ORTHOTROPIC material: the thin routines of the dispatch
// tables over the point body.
#include "materials/models/mat_orthotropic.h"

#include "globals.h"
#include "materials/material_models.h"
#include "messages.h"

void mat_orthotropic_(const double* strain, const double* deps, double* stress, int32_t& fail,
                      double* hist, const double* cmat, double& bfac) {
  mat_orthotropic_point(strain, deps, stress, fail, hist, cmat, bfac, rg(kTimeStep));
}

void init_mat_orthotropic_(const double* cmat, double* hist, double& a, double& b) {
  // A point without material axes cannot be stressed: the run stops.
  if (!axes_given(hist + ortho_hist::kAxes)) error0_(0, 0, 0, 0, kMsgFreeNoMaterialDirections, 1);
  a = init_mat_orthotropic_bulk(cmat);
  b = init_mat_orthotropic_xi(cmat);
}
