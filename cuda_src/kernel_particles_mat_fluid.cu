// The fluid model of the SPH particles on the device.
#include "gpu/kernel_particles_sph.h"

void runParticlesMatFluid(cudaStream_t, const particles::ParticlesMatArray&,
                       const particles::SphMatLaunch&) {}
