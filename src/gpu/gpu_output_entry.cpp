// Copies of the CFD and particle GPU modules for the output driver.
#include "gpu_entry.h"

// placeholder: no CFD GPU module yet; the host CFD arrays are current.
void gpu_cfd_get_data_() {}
// placeholder: no CFD GPU module yet; the host CFD arrays are current.
void gpu_cfd_get_database_data_(float*) {}
// placeholder: no particle GPU module yet; no surface data is computed.
void gpu_particles_surface_calculation_(float*) {}
