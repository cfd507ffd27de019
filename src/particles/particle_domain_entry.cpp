// Discrete-particle stages called by the time loop.
#include "connectors/rebar_run.h"
#include "globals.h"
#include "particles_entry.h"

namespace {
// Without a particle domain neither its step nor its contact step limits the
// time step.
void no_particle_step_limits() {
  rg(kParticleTimeStep) = 1e20;
  rg(kParticleContactTimeStep) = 1e20;
}
}  // namespace

// placeholder: the discrete particle domain is not built yet (the model build refuses
// *PARTICLE_DOMAIN).
void particle_domain_run_() {
  no_particle_step_limits();
  // The forces of rebar nodes carried by SPH particles reach the particles.
  if (ig(kRebarTrussCount) > 0) rebar_transfer_forces_sph_();
}
// placeholder: SPH ties of the particle domain are not built yet.
void merge_sph_() {}
// placeholder: pressure loads on SPH sub-domains are not built yet; no particle step limit.
void load_pressure_sph_() {
  no_particle_step_limits();
}
