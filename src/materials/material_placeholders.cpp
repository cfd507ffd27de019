// Services of the material models that later work builds.
#include "materials/damage.h"

// placeholder: no damage model yet (damage properties are refused); D and its partner stay.
void damage_(int32_t model, int32_t failure_type, const double* fields, const double* parameters,
             double& damage, double& second, const double* stress, double& effective_stress,
             double pressure, const double* strain, double plastic_strain, double plastic_increment,
             double& rate, double temperature, double volumetric_strain, const double* directions,
             int32_t regularise, double volume) {}
