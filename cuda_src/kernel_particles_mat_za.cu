// The za model of the SPH particles on the device.
#include "gpu/kernel_particles_sph.h"

void runParticlesMatZA(cudaStream_t, const particles::ParticlesMatArray&,
                       const particles::SphMatLaunch&) {}
