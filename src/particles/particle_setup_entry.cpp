// Particle set-up stages called by the time loop.
#include "globals.h"
#include "particles/particle_domain.h"
#include "particles/particle_follow.h"
#include "particles_entry.h"

// placeholder: *PERODE is not built yet.
void perode_free_nodes_() {}
// placeholder: solid-to-particle conversion is not built yet.
void solid_2_particles_get_set_energy_(int32_t mode) {}
// placeholder: eroded solids are not turned into particles yet; the element
// only sets free the particles it holds.
void solid_2_particles_(int32_t element, int32_t cls) {
  if (cls > 99 || ig(kParticleDomainPresent) == 0) return;
  ig(pdomain::kNewParticlesFlag) = 1;
  pdomain::release_held_particles(element, cls);
}
