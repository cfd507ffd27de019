// CPU routines of the BERGSTROM_BOYCE material (type 40): the thin routines
// of the dispatch tables over the point bodies (time step from the global
// record).
#include "materials/models/mat_bergstrom_boyce.h"

#include "globals.h"
#include "materials/material_models.h"

void mat_bergstrom_boyce_(const double* strain, const double* deps, double* stress,
                          const double* fmat, double* hist, const double* cmat, double volume,
                          double& bfac, int32_t& counter, int32_t /*element*/,
                          int32_t /*point*/) {
  mat_bergstrom_boyce_point(strain, deps, stress, fmat, hist, cmat, volume, bfac, counter,
                            rg(kTimeStep));
}

void init_mat_bergstrom_boyce_(const double* cmat, double* hist, double& a, double& b,
                               double& c) {
  init_mat_bergstrom_boyce_point(cmat, hist, a, b, c);
}
