// Damage driver entry and the damage step the CPU material routines hand to
// their point bodies.
#pragma once

#include <cstdint>

#include "materials/material_point.h"

// Advances the damage D and the second damage variable of one point by one
// cycle with the damage model of the material (fields and parameters: slots
// 59..70 and 81..92 of its record). stress is the deviator after the plastic
// correction (tensor shears), strain the total strain (engineering shears),
// pressure positive in compression. effective_stress and rate may be written
// by models that derive them. With failure type 0 or 1 D is capped at 1.
void damage_(int32_t model, int32_t failure_type, const double* fields, const double* parameters,
             double& damage, double& second, const double* stress, double& effective_stress,
             double pressure, const double* strain, double plastic_strain, double plastic_increment,
             double& rate, double temperature, double volumetric_strain, const double* directions,
             int32_t regularise, double volume);

// The damage step of the CPU routines: damage_ with the damage block of the
// material record; no directions and no regularisation.
struct CpuDamage {
  void operator()(const double* cmat, double& damage, double& second, DamageInput& in) const {
    static constexpr double kNoDirections[9] = {};
    damage_(material_detail::rounded(cmat[mat_slot::kDamageModel]),
            material_detail::rounded(cmat[mat_slot::kFailureMode]),
            cmat + mat_slot::kDamageFieldFirst, cmat + mat_slot::kDamageParameterFirst, damage,
            second, in.deviator, in.effective_stress, in.pressure, in.strain, in.plastic_strain,
            in.plastic_increment, in.rate, in.temperature, in.volumetric_strain, kNoDirections, 0,
            0.0);
  }
};
