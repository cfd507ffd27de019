// Soil and SPH particles against the structure: the entry steps of the soil
// contact, run before the particle step of every cycle.
#include "database.h"
#include "globals.h"
#include "particles/particle_contact.h"
#include "particles/particle_domain.h"

namespace pdomain {
namespace {
int64_t contact_faces() {
  return db_view(slot::ip_pdomain_face).size();
}
double mid_step() {
  return 0.5 * (rg(kTimeStep) + rg(kPreviousTimeStep));
}
float& real_word(ParticleArrays& a, int32_t w) {
  return a.rdata[w - 1];
}
}  // namespace

// Clears the face impulses and builds the face grid of the cycle.
void particle_domain_ss_faces_();

void particle_domain_ss_() {
  if (ig(kParticleContactType) == 1) return;
  if (ig(kPowderBurnPresent) != 1) rg(kParticleContactTimeStep) = 1e20;
  ParticleArrays a = bind_particle_arrays();
  if (real_word(a, dreal::kEndTime) < rg(kCurrentTime)) return;
  if (a.ascii != nullptr) {
    const int64_t records = db_view(slot::ip_pdomain_ascii).size() / 20;
    for (int64_t p = 0; p < records; ++p)
      for (int w = 14; w <= 20; ++w) a.ascii[20 * p + w - 1] = 0.0;
  }
  rg(kParticleMidStep) = mid_step();
  if (contact_faces() < 1) return;
  particle_domain_ss_faces_();
}

}  // namespace pdomain
