// Particle-domain set-ups of the model build that do not exist yet; each
// reports an empty result.
#include "particles_entry.h"

// placeholder: no axial jet is tracked.
void init_particle_sph_jet_() {}
// placeholder: no planar jet is tracked; no grid.
void init_particle_sph_jet_lsc_(int32_t& grid_count) {
  grid_count = 0;
}
