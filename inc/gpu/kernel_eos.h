// The equation-of-state kernels of the GPU element module (cuda_src/
// kernel_eos.cu): the internal-energy update that runs before and after the
// stress update of a cycle. Its body is the host's update_eos_data_ step, so
// both paths give the same internal energy.
#pragma once

#include <cstdint>

#include "device/qualifiers.h"
#include "device/runtime.h"

// Internal energy (second half of `pressure`, n entries further on) less
// the work of the pressure over each point's volumetric increment; mode 1
// also stores the increment in eosRate. n: the points of the whole module.
void kernelUpdateEOS(const double* strainIncrement, double* eosRate, const double* volume,
                     double* pressure, int mode, uint64_t n, cudaStream_t stream);

namespace eos {

// Point k: energy[k] -= p V tr(deps) / 2; returns the volumetric increment.
KESTROM_HD inline double update_energy(int64_t k, const double* deps, const double* volume,
                                       const double* pressure, double* energy) {
  const double* d = deps + 6 * k;
  const double tr = d[0] + d[1] + d[2];
  energy[k] -= 0.5 * pressure[k] * tr * volume[k];
  return tr;
}

}  // namespace eos
