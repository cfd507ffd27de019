// The step of a solid SPH particle model over one material range: the
// strain increment with the first half of the Jaumann rotation, the model,
// then the second half of the rotation.
#pragma once

#include <cstdint>

#include "gpu/kernel_particles_sph.h"

// `model(numSph, count)` launches the model kernel between the two strain
// kernel calls (variant 3 before, 2 after), all on `stream`.
template <class Model>
void runSphSolidModel(cudaStream_t stream, const particles::ParticlesMatArray& a,
                      const particles::SphMatLaunch& launch, Model&& model) {
  const uint64_t first = static_cast<uint64_t>(launch.first);
  const uint64_t numSph = static_cast<uint64_t>(launch.numSph);
  const uint64_t count = static_cast<uint64_t>(launch.count);
  kernelParticleSPHStrainJaumann(3, a.state, a.velgrad, a.strain, a.stress, first, launch.dt,
                                 numSph, count, stream);
  model(numSph, count);
  kernelParticleSPHStrainJaumann(2, a.state, a.velgrad, a.strain, a.stress, first, launch.dt,
                                 numSph, count, stream);
}
