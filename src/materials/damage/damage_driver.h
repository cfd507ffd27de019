// The damage driver body: parameter substitution, dispatch to the damage
// models and the cap at 1. Host-and-device: the time step and the point's
// field values are arguments.
#pragma once

#include <cstdint>

#include "materials/damage/damage_models.h"
#include "materials/material_point.h"

// Result of damage_1_: 0, or kDamageNotFinished when model 4 met a shear
// strain (the caller ends the run once its parallel pass is over).
inline constexpr int32_t kDamageNotFinished = 1;

// One damage step of a point. fields: slots 59..70 of the record (field
// indices of parameters 1..8, 0 for a plain value); parameters: slots
// 81..92. point_fields: the field values of the point (field n at n - 1),
// handed down by the caller; null when the caller has none.
KESTROM_HD inline int32_t damage_1_(int32_t model, int32_t failure_type, const double* fields,
                                    const double* parameters, double& damage, double& second,
                                    const double* stress, double& effective_stress, double pressure,
                                    const double* strain, double plastic_strain,
                                    double plastic_increment, double& rate, double temperature,
                                    double volumetric_strain, const double* directions,
                                    int32_t regularise, double volume, double dt,
                                    const double* point_fields) {
  double p[12];
  for (int k = 0; k < 12; ++k) p[k] = parameters[k];
  for (int k = 0; k < 8; ++k) {
    if (fields[k] == 0.0 || point_fields == nullptr) continue;
    const double f = fields[k];
    const int32_t n = static_cast<int32_t>(f >= 0.0 ? f + 0.5 : f - 0.5);
    if (n >= 1) p[k] = point_fields[n - 1];
  }
  const double de = plastic_increment;
  int32_t status = 0;
  switch (model) {
    case 1:
      damage_jc_(p, damage, stress, effective_stress, pressure, de, rate, temperature, dt);
      break;
    case 2:
      damage_cl_(p, damage, second, stress, effective_stress, pressure, de, rate, regularise,
                 volume, dt);
      break;
    case 3:
      damage_zek_iso_(p, damage, second, stress, pressure, plastic_strain, de);
      break;
    case 4:
      if (damage_zek_general_(p, damage, second, stress, pressure, strain, plastic_strain, de))
        status = kDamageNotFinished;
      break;
    case 5:
      damage_strain_(p, damage, second, strain, volumetric_strain);
      break;
    case 6:
      damage_zek_(p, damage, stress, pressure, strain, de);
      break;
    case 7:
      damage_mtsb_(p, damage, pressure, de, dt);
      break;
    case 8:
      damage_brittle_fracture_(p, damage, second, stress, pressure, dt);
      break;
    case 9:
      damage_cl_anisotropic_(p, damage, stress, pressure, de, directions);
      break;
    case 10:
    case 17:
      if (de != 0.0) damage_cl_0_45_90_(p, damage, stress, pressure, de, directions);
      break;
    case 11:
      damage_adiabatic_shear_band_(p, damage, second, stress, effective_stress, pressure, de, dt);
      break;
    case 12:
      damage_hc_(p, damage, second, rate, stress, effective_stress, pressure, de, temperature, dt);
      break;
    case 13:
      damage_xw_(p, damage, stress, effective_stress, pressure, de);
      break;
    case 14:
      damage_cl_regularize_(p, damage, stress, pressure, de, directions);
      break;
    case 15:
      damage_goldthorpe_(p, damage, second, effective_stress, pressure, strain, de);
      break;
    case 16:
      damage_jc_regularize_(p, damage, stress, effective_stress, pressure, de, rate, temperature,
                            directions, dt);
      break;
    case 18:
      damage_cl_extended_(p, damage, stress, effective_stress, pressure, de);
      break;
    case 19:
      damage_cl_extended_regularize_(p, damage, stress, effective_stress, pressure, de, directions);
      break;
    default:
      break;
  }
  if (failure_type == 0 || failure_type == 1) {
    if (damage != damage)
      damage = 1.0;
    else if (damage > 1.0)
      damage = 1.0;
  }
  return status;
}

// The damage step of a device point body: damage model Model (0..19) as a
// compile-time instance, the record's failure mode, the step dt. A body whose
// CPU twin hands the damage driver the point's directions, regularisation
// switch and characteristic volume (MetalCpuDamage) sets PointInputs and
// passes those, without field values; the others pass no directions, no
// regularisation and their field values. The status of model 4 (a shear
// strain it does not treat) has no route back from the device: a part with
// model 4 keeps its stresses on the CPU, which ends the run at that state.
template <int32_t Model, bool PointInputs = false>
struct DeviceDamage {
  double dt;
  KESTROM_HD void operator()(const double* cmat, double& damage, double& second,
                             DamageInput& in) const {
    const double none[9] = {};
    const double* directions = none;
    int32_t regularise = 0;
    double volume = 0.0;
    const double* fields = in.fields;
    if constexpr (PointInputs) {
      if (in.directions != nullptr) directions = in.directions;
      regularise = in.regularise;
      volume = in.volume;
      fields = nullptr;
    }
    damage_1_(Model, material_detail::rounded(cmat[mat_slot::kFailureMode]),
              cmat + mat_slot::kDamageFieldFirst, cmat + mat_slot::kDamageParameterFirst, damage,
              second, in.deviator, in.effective_stress, in.pressure, in.strain, in.plastic_strain,
              in.plastic_increment, in.rate, in.temperature, in.volumetric_strain, directions,
              regularise, volume, dt, fields);
  }
};

template <int32_t Model>
using DeviceMetalDamage = DeviceDamage<Model, true>;
