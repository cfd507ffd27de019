// CPU routines of the MMC-Ost model: the thin routines of the dispatch tables
// over the point body (dt, t and the run's start time from the global
// record; the failure-strain curve through the curve store) and the start-up.
#include "materials/models/mat_mmc_ost.h"

#include "globals.h"
#include "materials/material_models.h"
#include "materials/models/mat_metal_cpu.h"

void mat_mmc_ost_(const double* strain, const double* deps, double* stress, double* hist,
                  const double* cmat, double /*volume*/, double /*volume0*/, double& bulk,
                  double& bfac, int32_t /*element*/, int32_t /*point*/) {
  mat_mmc_ost_point(strain, deps, stress, hist, cmat, bulk, bfac, rg(kTimeStep), rg(kCurrentTime),
                    rg(kStartTime), CpuCurves{});
}

void init_mat_mmc_ost_(const double* cmat, double& xi) {
  xi = mmc_ost_damping(cmat);
}
