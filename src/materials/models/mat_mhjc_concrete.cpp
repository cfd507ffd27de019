// CPU routines of MAT_MHJC: the routine of the dispatch table over the point
// body, and the start-up, which has nothing to set.
#include "materials/models/mat_mhjc_concrete.h"

#include "globals.h"
#include "materials/material_models.h"

void mat_mhjc_concrete_(const double* strain, const double* deps, double* stress,
                        int32_t& /*fail*/, double* hist, const double* cmat, double& bulk,
                        int32_t /*element*/, int32_t /*point*/) {
  mat_mhjc_concrete_point(strain, deps, stress, hist, cmat, bulk, rg(kTimeStep));
}

void init_mat_mhjc_concrete_(const double* /*cmat*/) {}
