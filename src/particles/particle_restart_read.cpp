// Particle-domain state files named by "INCLUDE_BINARY".
#include "particles_entry.h"

// None is marked used, so the usage check stops a deck that names one.
// placeholder: particle state files are not read (no particle domain yet).
void particle_read_restart_bin_1_(int32_t /*kind*/, int32_t& /*p*/) {}
