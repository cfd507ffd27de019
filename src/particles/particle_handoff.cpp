// The device path of the particle step: the record of 58 references handed
// to the device particle module, and what the step takes back from it.
#include <algorithm>
#include <cmath>

#include "database.h"
#include "globals.h"
#include "gpu/kestrom_solver.h"
#include "gpu/module_params.h"
#include "particles/particle_domain.h"

void gpu_particles_collision_run_(ParticlesPPCollisionParam& record) {
  if (kestrom_solver != nullptr) kestrom_solver->runParticles(record);
}

void gpu_particles_free_memory_() {
  if (kestrom_solver != nullptr) kestrom_solver->runParticlesFreeMemory();
}

namespace pdomain {

void particle_domain_gpu_path_(ParticleArrays&, StepSums&, int32_t) {}

}  // namespace pdomain
