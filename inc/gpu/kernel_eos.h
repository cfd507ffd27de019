// The equation-of-state kernels of the GPU element module (cuda_src/
// kernel_eos.cu): the internal-energy update that runs before and after the
// stress update of a cycle. Its body is the host's update_eos_data_ step, so
// both paths give the same internal energy.
#pragma once

#include <cstdint>

#include "device/qualifiers.h"
#include "device/runtime.h"
#include "gpu/mat_interface.h"

// The record of the device Mie-Grueneisen state (eos::constGruneisen): the
// reference density, the shear modulus of record slot 41, the bulk modulus,
// S, Gamma, the viscosity length L (0: the element size), the step and the
// time (the bulk viscosity acts when it is not 0).
struct GruneisenParams {
  double density, shear, bulk;
  double S, gamma, L;
  double dt, time;
};

// The record of a group: the material record's slots 0, 41, 43, the first
// three words of the part's equation of state, the step and the time.
GruneisenParams gruneisenParams(const MatArray& array, const MatParam& param);

// The device state of a group's points before its model kernel: pressure
// into the first half of `pressure` (the energy half numPointsTotal further
// on), tangent stiffness into bulkStiffness, the viscosity term into
// stiffnessSlot2, then their largest values per element into element
// stiffness slots 1 and 2. One launch per element type, blocks of the
// type's table; another type launches nothing.
void kernelEOSGruneisen(const int32_t* elementStatus, const double* eosRate, const double* volume,
                        const double* volumeInitial, const double* elementSize, double* pressure,
                        double* bulkStiffness, double* stiffnessSlot2, double* elementStiffness,
                        GruneisenParams params, uint64_t numPointsTotal, uint64_t ngp,
                        uint64_t numPoints, uint64_t elementType, cudaStream_t stream);

// kernelEOSGruneisen over a group's arrays, as a run function queues it.
void runEOSGruneisen(const MatArray& array, const MatParam& param, cudaStream_t stream);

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
