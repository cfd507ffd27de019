// The equation-of-state kernels of the GPU element module (cuda_src/
// kernel_eos.cu): the internal-energy update that runs before and after the
// stress update of a cycle, and the device Mie-Grueneisen state that the
// device variant of the metal models runs before their kernel. The update's
// body is the host's update_eos_data_ step, the state's the CPU stage's
// Grueneisen body (materials/models/eos_gruneisen.h) with the device's
// choices, so both paths give the same internal energy and one pressure
// curve.
#pragma once

#include <cstdint>

#include "device/qualifiers.h"
#include "device/runtime.h"
#include "gpu/mat_interface.h"
#include "materials/models/eos_gruneisen.h"

// The record of the device Mie-Grueneisen state (eos::constGruneisen): the
// reference density, the shear modulus of record slot 41, the bulk modulus,
// S, Gamma, the viscosity length L (0: the element size), the step and the
// time (the bulk viscosity acts when it is not 0), then the card's smallest
// pressure Pcut (0: none).
struct GruneisenParams {
  double density, shear, bulk;
  double S, gamma, L;
  double dt, time;
  double pcut;
};

// The record of a group: the material record's slots 0, 41, 43, the first
// three words of the part's equation of state, the step, the time and the
// card's pressure cut-off (its fourth word).
GruneisenParams gruneisenParams(const MatArray& array, const MatParam& param);

// The device state of a group's points before its model kernel: pressure
// into the first half of `pressure` (the energy half numPointsTotal further
// on), tangent stiffness into bulkStiffness, the viscosity term into
// stiffnessSlot2, then their largest values per element into element
// stiffness slots 1 and 2. One launch of eos::kernel_gruneisen<B, T> for the
// element type T, blocks of B = 128, 256, 128, 189, 160, 128, 192, 144, 224
// threads for types 1 to 9; another type launches nothing (the launch check
// and the two reductions still run).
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

// Point i of a group in the device state (eos::kernel_gruneisen): the CPU
// stage's curve and viscosity (gruneisen_state_) with the device's choices:
// the energy of the energy half `total` words on, the viscosity only when
// the time is not 0, over L or else the element size, its stiffness term
// divided by the shear modulus; the values written as they are (the
// element's largest by the reductions). A point of an eroded element is
// left alone.
KESTROM_HD inline void gruneisen_point(uint64_t i, const GruneisenParams& c, const int32_t* status,
                                       const double* rate, const double* volume,
                                       const double* volume0, const double* size, double* pressure,
                                       double* bulk, double* slot2, uint64_t ngp, uint64_t total) {
  const uint64_t e = i / ngp;
  if (status[e] > 0) return;
  const double v = volume[i];
  const double cutoff = c.pcut != 0.0 ? c.pcut : kNoPressureCutoff;
  const GruneisenConstants m{c.density, c.bulk, c.shear, c.S, c.gamma, cutoff};
  const double h = gruneisen_length_(c.L, size[e], v);
  const GruneisenState s =
      gruneisen_state_(m, v, volume0[i], pressure[i + total], rate[i], h, c.dt, c.time != 0.0);
  pressure[i] = s.p;
  bulk[i] = s.bulk;
  slot2[i] = s.xi;
}

}  // namespace eos
