// CPU routines of MAT_JH_CERAMIC: the thin routines of the dispatch tables
// over the point body (time step from the global record).
#include "materials/models/mat_jhc.h"

#include "globals.h"
#include "materials/material_models.h"

void mat_jhc_(const double* deps, double* stress, int32_t& fail, double* hist, const double* cmat,
              double volume, double volume0, double& bulk, int32_t /*element*/, int32_t /*point*/) {
  mat_jhc_point(deps, stress, fail, hist, cmat, volume, volume0, bulk, rg(kTimeStep));
}

void init_mat_jhc_(const double* /*cmat*/, double* hist) {
  init_mat_jhc_point(hist);
}
