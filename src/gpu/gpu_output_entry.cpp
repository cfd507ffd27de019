// Copies of the CFD and particle GPU modules for the output driver.
#include "gpu/kestrom_solver.h"
#include "gpu_entry.h"

// placeholder: no CFD GPU module yet; the host CFD arrays are current.
void gpu_cfd_get_data_() {}
// placeholder: no CFD GPU module yet; the host CFD arrays are current.
void gpu_cfd_get_database_data_(float*) {}
// The free-surface data of the SPH particles into `surface` (4 floats per
// particle, written at the SPH particles' positions).
void gpu_particles_surface_calculation_(float* surface) {
  if (kestrom_solver != nullptr) kestrom_solver->runParticlesSurfaceCalculation(surface);
}
