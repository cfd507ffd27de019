// Damage driver entry and the damage step the CPU material routines hand to
// their point bodies.
#pragma once

#include <cstdint>

#include "materials/material_point.h"

// Advances the damage D and the second damage variable of one point by one
// cycle with the damage model of the material (fields and parameters: slots
// 59..70 and 81..92 of its record) and the time step of the global record.
// stress is the deviator after the plastic correction (tensor shears), strain
// the total strain (engineering shears), pressure positive in compression.
// effective_stress and rate may be written by models that derive them. With
// failure type 0 or 1 D is capped at 1. Parameters given as field references
// keep their stored values (this entry has no point fields).
void damage_(int32_t model, int32_t failure_type, const double* fields, const double* parameters,
             double& damage, double& second, const double* stress, double& effective_stress,
             double pressure, const double* strain, double plastic_strain, double plastic_increment,
             double& rate, double temperature, double volumetric_strain, const double* directions,
             int32_t regularise, double volume);

// The damage step of one point of a CPU material routine: the damage block of
// the record cmat, the point's field values from in.fields. A model that
// cannot treat the state raises the flag read by damage_stop_if_unfinished_.
void damage_point_(const double* cmat, double& damage, double& second, DamageInput& in);

// After a parallel pass of the material stage: when a point met a state its
// damage model does not treat (model 4 with shear strain), writes "Error:
// kestrom damage not finished" to standard output and ends the run with exit
// code 1.
void damage_stop_if_unfinished_();

// Damage values of point p of element e of class cls for the sensors:
// combined, ductile and second damage, each at most 1.
void collect_damage_(int32_t element, int32_t cls, int32_t point, double* values);

// The damage step of the CPU routines.
struct CpuDamage {
  void operator()(const double* cmat, double& damage, double& second, DamageInput& in) const {
    damage_point_(cmat, damage, second, in);
  }
};
