// Stages of the particle cycle that are not built yet: the soil contacts,
// the ignition test, the soil work, particles that follow solids and the
// prescribed motion of particles. Each keeps the particles as they are.
#include "particles/particle_domain.h"

namespace pdomain {

// placeholder: soil pair forces are not built yet; no contact, no energy.
void particle_domain_soil_pairs_(ParticleArrays&, double, double, int32_t, int32_t*, double*,
                                 double&) {}

}  // namespace pdomain
