// The mmc_ost model of the SPH particles on the device.
#include "gpu/kernel_particles_sph.h"

void runParticlesMatMMCOST(cudaStream_t, const particles::ParticlesMatArray&,
                       const particles::SphMatLaunch&) {}
