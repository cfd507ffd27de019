// Stages of the particle cycle that are not built yet: the soil contacts,
// the ignition test, the soil work, particles that follow solids and the
// prescribed motion of particles. Each keeps the particles as they are.
#include "particles/particle_domain.h"

namespace pdomain {

// placeholder: soil pair forces are not built yet; no contact, no energy.
void particle_domain_soil_pairs_(ParticleArrays&, double, double, int32_t, int32_t*, double*,
                                 double&) {}
// placeholder: the soil pair force is not built yet.
void particle_domain_soil_force_(int32_t, int32_t, double, double, const double*, const double*,
                                 double, double, double, double, double, float*, float*, float*,
                                 double*, double&) {}
// placeholder: the ignition test is not built yet; never hot.
void particle_domain_det_criterion_(int32_t, int32_t, int32_t, int32_t, double, double, double,
                                    int32_t& hot, const int32_t*, const int32_t*, const float*,
                                    const float*, const float*, const float*, const float*,
                                    const double*) {
  hot = 0;
}
// placeholder: the soil work is not built yet; no work.
void particle_domain_energy_(const int32_t*, float*, float*, const float*, const int32_t*, double&,
                             double&, int32_t) {}
// placeholder: particles do not follow solids yet.
void particles_follow_solids_(int32_t) {}
void particles_follow_solids_1_(const int32_t*, const int32_t*, const float*, int32_t*, float*,
                                float*, int32_t) {}
// placeholder: prescribed particle motion is not built yet.
void bc_motion_particle_() {}
void bc_motion_particle_1_(const int32_t*, const int32_t*, const float*, float*, float*, float*,
                           float*) {}

}  // namespace pdomain
