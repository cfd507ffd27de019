// Launcher of the damage driver body as a kernel: one point per thread, the
// point state in arrays (six deviator and strain values, one value of each
// scalar per point), one model, failure type and parameter record for all.
#pragma once

#include <cstdint>

namespace damage_kernels {

struct DamagePoints {
  const double* deviator;  // 6 per point
  const double* strain;    // 6 per point
  const double* pressure;
  const double* plastic_strain;
  const double* increment;
  const double* temperature;
  const double* volumetric_strain;
  double* damage;
  double* second;
  double* effective_stress;
  double* rate;
  int32_t* status;
};

void launch_damage(int n, int32_t model, int32_t failure_type, const double* fields,
                   const double* parameters, const double* directions, int32_t regularise,
                   double volume, double dt, DamagePoints points);

}  // namespace damage_kernels
