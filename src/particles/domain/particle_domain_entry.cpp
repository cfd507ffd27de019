// Discrete-particle stages called by the time loop that are not built yet.
#include "globals.h"
#include "particles/particle_domain.h"
#include "particles_entry.h"

namespace pdomain {
// placeholder: particle clean-up criteria are not applied yet.
void particle_cleanup_() {}
}  // namespace pdomain
