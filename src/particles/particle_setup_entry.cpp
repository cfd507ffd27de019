// Particle set-up stages called by the time loop.
#include "particles_entry.h"

// placeholder: *PERODE is not built yet.
void perode_free_nodes_() {}
// placeholder: solid-to-particle conversion is not built yet.
void solid_2_particles_get_set_energy_(int32_t mode) {}
// placeholder: the solid-to-particle conversion is not built; the element only fails.
void solid_2_particles_(int32_t element, int32_t cls) {}
