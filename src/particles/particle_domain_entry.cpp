// Discrete-particle stages called by the time loop.
#include "particles_entry.h"

// placeholder: the discrete particle domain is not built yet (the model build refuses *PARTICLE_DOMAIN).
void particle_domain_run_() {}
// placeholder: SPH ties of the particle domain are not built yet.
void merge_sph_() {}
// placeholder: pressure loads on SPH sub-domains are not built yet.
void load_pressure_sph_() {}
