// CPU routine of the powder-burn propellant: the point body with the damage
// driver and the time step of the global record.
#include "materials/models/mat_powder_burn.h"

#include "globals.h"
#include "materials/damage/damage.h"
#include "materials/material_models.h"

void mat_powder_burn_(const double* strain, const double* deps, double* stress, int32_t& counter,
                      double* hist, const double* cmat) {
  mat_powder_burn_point(strain, deps, stress, counter, hist, cmat, rg(kTimeStep), CpuDamage{});
}
