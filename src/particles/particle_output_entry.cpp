// Output services of the discrete particle domain.
#include "particles_entry.h"

// placeholder: the particle domain is not built yet (refused by the build).
void particle_domain_velocity_output_() {}
// placeholder: the particle domain is not built yet (refused by the build).
void particle_gas_pressure_() {}
// placeholder: the particle domain is not built yet (refused by the build).
void particle_sph_temperature_() {}
// placeholder: particle sensors are not built yet (refused by the build).
void particle_domain_sensor_(int32_t) {}
