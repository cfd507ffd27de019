// CPU routines of the MMC model over its point bodies.
#include "materials/models/mat_mmc.h"

#include "globals.h"
#include "materials/material_models.h"

void mat_mmc_(const double* strain, const double* deps, double* stress, double* hist,
              const double* cmat, double volume, double volume0, double& bulk, double& bfac,
              int32_t element, int32_t point) {
  // Exactly equal times mark the first cycle, where bfac stays unwritten and the filtered strain
  // rate is zeroed.
  mat_mmc_point(strain, deps, stress, hist, cmat, bulk, bfac, rg(kTimeStep),
                rg(kCurrentTime) == rg(kStartTime));
}

void init_mat_mmc_(const double* cmat, double* hist, double& xi) {
  init_mat_mmc_point(cmat, hist, xi);
}

// Must run before the first stress update, which reads the slope, intercept and exponents derived
// here.
void init_mat_mmc_cmat_(double* cmat) {
  init_mat_mmc_record(cmat);
}
