// CPU routine of the Mie-Grueneisen equation of state.
#include "materials/models/eos_gruneisen.h"

#include "globals.h"
#include "materials/material_services.h"

void eos_gruneisen_(double* stress, const double* deps, double volume, double volume0,
                    const double* eos_record, const double* record, double& pressure,
                    double& energy, double& bulk, double& xi, double& size, double cutoff) {
  // No viscous pressure in the first cycle of the run.
  const bool viscous = rg(kCurrentTime) != rg(kStartTime);
  eos_gruneisen_point(stress, deps, volume, volume0, eos_record, record, pressure, energy, bulk, xi,
                      size, cutoff, rg(kTimeStep), viscous);
}
