// Discrete-particle stages called by the time loop that are not built yet.
#include "globals.h"
#include "particles/particle_domain.h"
#include "particles_entry.h"

namespace pdomain {
// placeholder: SPH jets are not tracked yet.
void particle_sph_jet_() {}
}  // namespace pdomain
