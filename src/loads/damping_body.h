// The per-element body of the stiffness damping: phase 1 updates the viscous
// damping stress of every integration point from the step's strain increment
// and adds it to the point stress before the internal forces are assembled;
// phase 2 takes it off again, so that the stored stress is the material's.
// The body touches only its own element's values, so elements run in any
// order and in parallel; it runs on the host and, compiled for the device, in
// the element module's kernel.
#pragma once

#include <cmath>
#include <cstdint>

#include "device/qualifiers.h"

// The arrays of one class (first entries, 0-based element index).
struct StiffDampingArrays {
  int32_t points = 0;              // integration points per element
  const float* data = nullptr;     // beta, tau per element
  float* damp_stress = nullptr;    // 6 per point
  double* stress = nullptr;        // 6 per point
  const double* deps = nullptr;    // 6 per point, shear as engineering strain
  const double* volume = nullptr;  // 1 per point
};

// Decay factor exp(-dt/tau) (0 for tau = 0) and rate factor (1 - D) beta / dt.
KESTROM_HD inline void stiff_damping_factors(double beta, double tau, double dt, double& decay,
                                             double& rate) {
  decay = tau != 0.0 ? exp(-dt / tau) : 0.0;
  rate = (1.0 - decay) * beta / dt;
}

// Phase 1 or 2 of element e; returns the damping energy of phase 1 (0 in
// phase 2 and for an undamped element).
KESTROM_HD inline double stiff_damping_element(const StiffDampingArrays& a, int64_t e,
                                               int32_t phase, double dt) {
  const double beta = a.data[2 * e];
  if (beta == 0.0) return 0.0;
  const int64_t first = e * a.points;
  if (phase == 2) {
    for (int64_t g = first; g < first + a.points; ++g)
      for (int i = 0; i < 6; ++i) a.stress[6 * g + i] -= a.damp_stress[6 * g + i];
    return 0.0;
  }
  double decay = 0.0, rate = 0.0;
  stiff_damping_factors(beta, a.data[2 * e + 1], dt, decay, rate);
  double energy = 0.0;
  for (int64_t g = first; g < first + a.points; ++g) {
    float* sd = a.damp_stress + 6 * g;
    const double* de = a.deps + 6 * g;
    double power = 0.0;
    for (int i = 0; i < 6; ++i) {
      // Shear increments are engineering strains: half of them is the tensor rate.
      const double v = i < 3 ? rate : 0.5 * rate;
      sd[i] = static_cast<float>(decay * sd[i] + v * de[i]);
      a.stress[6 * g + i] += sd[i];
      power += static_cast<double>(sd[i]) * de[i];
    }
    energy += a.volume[g] * power;
  }
  return energy;
}
