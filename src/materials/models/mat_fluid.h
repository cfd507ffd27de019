// Lagrangian fluid (type 8): a linear bulk law on the total volumetric strain
// with thermal expansion and a pressure cut-off in tension, a Newtonian
// viscous stress 2 mu dev(D) from the strain increment of the step (mu the
// dynamic viscosity; the mean stress is the bulk law's alone), and an optional
// artificial shear stress on the increment that keeps the mesh from
// hour-glassing. An equation of state on the part replaces the bulk law (the
// stage applies it after the point). The stress of the previous step is not
// read: every step builds it anew. Host-and-device; no globals.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_record.h"
#include "numerics.h"

// History of a point, counted from 0.
namespace fluid_hist {
inline constexpr int kTemperature = 0;
inline constexpr int kVolumeOffset = 1;  // volumetric strain that gives the initial pressure
inline constexpr int kLength = 2;        // (element volume)^(1/3)
inline constexpr int kCount = 3;
}  // namespace fluid_hist

// Material type of the fluid.
inline constexpr int32_t kFluidType = 8;

// Card slots of the record, counted from 0.
namespace fluid_slot {
inline constexpr int kViscosity = 2;       // dynamic viscosity mu
inline constexpr int kPressureCutoff = 3;  // smallest pressure (-1e20 when not given)
inline constexpr int kArtificialShear = 6;
}  // namespace fluid_slot

// Start-up of one point from its initial stress: the volumetric strain offset
// that reproduces the initial pressure at the point's temperature, and the
// characteristic length of the element.
KESTROM_HD inline void init_mat_fluid_point(const double* cmat, const double* stress, double* hist,
                                            double element_volume) {
  using namespace mat_slot;
  const double k_mod = cmat[kBulkModulus];
  const double p0 = -(stress[kXX] + stress[kYY] + stress[kZZ]) / 3.0;
  const double thermal =
      cmat[kHeatExpansion] * (hist[fluid_hist::kTemperature] - cmat[kReferenceTemperature]);
  hist[fluid_hist::kVolumeOffset] = k_mod != 0.0 ? -(p0 - k_mod * thermal) / k_mod : 0.0;
  hist[fluid_hist::kLength] = cbrt(element_volume);
}

// Terms of the device's fluid that the CPU routine does not have: a bulk
// viscosity in the pressure, and strain rates rounded to single precision
// before the viscous stress takes them. Both off: the CPU routine.
struct FluidVariant {
  bool bulk_viscosity = false;
  bool single_rates = false;
};

// Bulk viscosity of the step: q = -rho0 h rate (1.5 h max(0, -rate) + 0.06 c)
// with rate = tr(deps) / dt, h the point's length and c = sqrt(K / rho0); 0
// for a step of at most 1e-15.
KESTROM_HD inline double fluid_bulk_viscosity(const double* deps, const double* hist,
                                              const double* cmat, double dt) {
  using namespace mat_slot;
  if (!(dt > 1e-15)) return 0.0;
  const double rho0 = cmat[kDensity];
  const double h = hist[fluid_hist::kLength];
  const double rate = (deps[kXX] + deps[kYY] + deps[kZZ]) / dt;
  const double compression = -rate > 0.0 ? -rate : 0.0;
  const double c = sqrt(cmat[kBulkModulus] / rho0);
  return -rho0 * h * rate * (1.5 * h * compression + 0.06 * c);
}

// Stress of one point; dt the current time step.
KESTROM_HD inline void mat_fluid_point(const double* strain, const double* deps, double* stress,
                                       const double* hist, const double* cmat, double dt,
                                       FluidVariant variant = {}) {
  using namespace mat_slot;
  const double k_mod = cmat[kBulkModulus];
  const double thermal =
      cmat[kHeatExpansion] * (hist[fluid_hist::kTemperature] - cmat[kReferenceTemperature]);
  const double cutoff = cmat[fluid_slot::kPressureCutoff];
  double p = -k_mod *
             (strain[kXX] + strain[kYY] + strain[kZZ] - thermal + hist[fluid_hist::kVolumeOffset]);
  if (variant.bulk_viscosity) p = fluid_bulk_viscosity(deps, hist, cmat, dt) + p;
  // Below the cut-off, and a pressure that is not a number, the cut-off holds.
  if (!(p >= cutoff)) p = cutoff;

  // Newtonian viscous stress 2 mu dev(D) of the step's rate D = deps / dt;
  // the shear increments are engineering shears (twice the tensor ones), so
  // sigma_ij = mu gamma-dot_ij.
  const double mu = cmat[fluid_slot::kViscosity];
  if (mu != 0.0 && dt > 1e-20 && variant.single_rates) {
    double rate[6];
    for (int i = 0; i < 6; ++i) rate[i] = static_cast<double>(static_cast<float>(deps[i] / dt));
    const double mean = (rate[kXX] + rate[kYY] + rate[kZZ]) / 3.0;
    for (int i = 0; i < 3; ++i) stress[i] = 2.0 * mu * (rate[i] - mean);
    for (int i = 3; i < 6; ++i) stress[i] = mu * rate[i];
  } else if (mu != 0.0 && dt > 1e-20) {
    const double c = mu / dt;
    const double mean = (deps[kXX] + deps[kYY] + deps[kZZ]) / 3.0;
    for (int i = 0; i < 3; ++i) stress[i] = 2.0 * c * (deps[i] - mean);
    for (int i = 3; i < 6; ++i) stress[i] = c * deps[i];
  } else {
    for (int i = 0; i < 6; ++i) stress[i] = 0.0;
  }

  const double gs = cmat[fluid_slot::kArtificialShear];
  if (gs != 0.0) {
    const double mean = (deps[kXX] + deps[kYY] + deps[kZZ]) / 3.0;
    for (int i = 0; i < 3; ++i) stress[i] += 2.0 * gs * (deps[i] - mean);
    for (int i = 3; i < 6; ++i) stress[i] += gs * deps[i];
  }
  for (int i = 0; i < 3; ++i) stress[i] -= p;
}
