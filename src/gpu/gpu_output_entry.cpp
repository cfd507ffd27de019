// Copies of the particle GPU module for the output driver.
#include "gpu/kestrom_solver.h"
#include "gpu_entry.h"

// The free-surface data of the SPH particles into `surface` (4 floats per
// particle, written at the SPH particles' positions).
void gpu_particles_surface_calculation_(float* surface) {
  if (kestrom_solver != nullptr) kestrom_solver->runParticlesSurfaceCalculation(surface);
}
