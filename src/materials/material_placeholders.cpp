// Services of the material models that later work builds.
#include "materials/damage.h"
#include "materials/material_services.h"

// placeholder: no damage model yet (damage properties are refused); D and its partner stay.
void damage_(int32_t model, int32_t failure_type, const double* fields, const double* parameters,
             double& damage, double& second, const double* stress, double& effective_stress,
             double pressure, const double* strain, double plastic_strain, double plastic_increment,
             double& rate, double temperature, double volumetric_strain, const double* directions,
             int32_t regularise, double volume) {}
// placeholder: the Mie-Grueneisen equation of state is not built (its materials are refused).
void eos_gruneisen_(double* stress, const double* deps, double volume, double volume0,
                    const double* eos_record, const double* record, double& pressure,
                    double& energy, double& bulk, double& xi, double& size) {}
// placeholder: pressure smoothing is not built (damage properties are refused).
void smooth_pressure_dmg_() {}
