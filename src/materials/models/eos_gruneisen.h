// Mie-Grueneisen equation of state with an artificial bulk viscosity: the
// mean stress of a point is replaced by the pressure of the shock Hugoniot
// (slope S of the shock-velocity relation, Grueneisen coefficient Gamma)
// plus the energy term, and a viscous pressure of the compression rate is
// added. Host-and-device: no globals, everything is an argument.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/material_record.h"
#include "numerics.h"

// Slots of the equation-of-state record.
namespace eos_slot {
inline constexpr int kSlope = 0;           // S
inline constexpr int kGruneisen = 1;       // Gamma
inline constexpr int kViscousLength = 2;   // L, 0: the element size
inline constexpr int kPressureCutoff = 3;  // Pcut, the smallest pressure; 0: none
inline constexpr int kRecordWidth = 50;
}  // namespace eos_slot

// The cut-off of a point without one.
inline constexpr double kNoPressureCutoff = -1e20;

// The smallest pressure a point carries: the card's Pcut (0: none) and the
// material's own tension limit (a fluid's cut-off), whichever is higher, so
// that neither limit is lost when an equation of state replaces the bulk law.
KESTROM_HD inline double eos_pressure_cutoff(const double* eos, double material_cutoff) {
  const double card = eos[eos_slot::kPressureCutoff];
  const double cut = card != 0.0 ? card : kNoPressureCutoff;
  return material_cutoff > cut ? material_cutoff : cut;
}

// Above this S eta the Hugoniot denominator (1 - S eta)^2 nears its
// singularity; the pressure continues linearly from its value there.
inline constexpr double kHugoniotLimit = 0.9;

struct GruneisenPressure {
  double p;     // pressure
  double bulk;  // tangent bulk modulus -V dP/dV along the isentrope
};

// Pressure and tangent bulk modulus at the volume V of the initial volume V0
// (eta = 1 - V/V0) with the internal energy e of the volume V (bulk modulus k).
KESTROM_HD inline GruneisenPressure gruneisen_pressure_(double k, double s, double gamma, double v,
                                                        double v0, double energy) {
  GruneisenPressure r;
  const double eta = 1.0 - v / v0;
  if (s == 0.0 && gamma == 0.0) {
    r.p = k * log(v0 / v);
    r.bulk = k;
    return r;
  }
  if (!(eta > 0.0)) {  // tension: no energy term
    r.p = k * eta;
    r.bulk = k;
    return r;
  }
  // Hugoniot part and its derivative d/d eta; past S eta = 0.9 along the
  // tangent at 0.9.
  const double limit = s > 0.0 ? kHugoniotLimit / s : 0.0;
  const bool beyond = s > 0.0 && eta > limit;
  const double at = beyond ? limit : eta;
  const double w = 1.0 - s * at;
  const double a = 1.0 / (w * w);
  const double b = 1.0 - 0.5 * gamma * at;
  double hugoniot = k * at * a * b;
  const double slope = (b * a + 2.0 * s * at * a * b / w - 0.5 * at * gamma * a) * k;
  if (beyond) hugoniot += slope * (eta - limit);
  r.p = hugoniot + gamma * energy / v;
  r.bulk = (energy / v + r.p) * gamma - slope * (eta - 1.0);
  return r;
}

// The viscosity length of a point: L when the card gives one, else the
// element size, else (an element without a size) the cube root of the point
// volume.
KESTROM_HD inline double gruneisen_length_(double length, double size, double v) {
  if (length != 0.0) size = length;
  return size == 0.0 ? cbrt(v) : size;
}

// The constants of the state of a point: the reference density, the bulk
// modulus, the modulus the viscosity stiffness divides by (the CPU stage's
// Young's modulus, the device state's shear modulus), S, Gamma and the
// smallest pressure.
struct GruneisenConstants {
  double density, bulk, modulus;
  double s, gamma, cutoff;
};

struct GruneisenState {
  double p;     // pressure, the viscous part included
  double bulk;  // tangent bulk modulus of the curve
  double xi;    // viscosity stiffness term; 0 without viscosity
};

// The state of a point at the volume v of its initial volume v0 with the
// internal energy of the volume: the curve's pressure held at the cut-off,
// then (viscous, dt > 0) the bulk viscosity of the step's volumetric
// increment tr over the length h, b = rho0 h (1.5 h max(0, -rate) + 0.06 c0)
// with the viscous pressure -rate b and the stiffness term
// b sqrt((V / V0) / (modulus rho0)). The cut-off holds the material's
// pressure (a spalled or cavitated point carries no more tension); the
// viscosity, a rate term, acts on top of it.
KESTROM_HD inline GruneisenState gruneisen_state_(const GruneisenConstants& m, double v, double v0,
                                                  double energy, double tr, double h, double dt,
                                                  bool viscous) {
  const double k = m.bulk;
  const GruneisenPressure g = gruneisen_pressure_(k, m.s, m.gamma, v, v0, energy);
  GruneisenState r{g.p < m.cutoff ? m.cutoff : g.p, g.bulk, 0.0};
  if (viscous && dt > 0.0) {
    const double rho0 = m.density;
    const double rate = tr / dt;
    const double compression = rate < 0.0 ? -rate : 0.0;
    const double c0 = sqrt(k / rho0);
    const double q_coef = rho0 * h * (1.5 * h * compression + 0.06 * c0);
    r.xi = q_coef * sqrt((v / v0) / (m.modulus * rho0));
    r.p -= rate * q_coef;
  }
  return r;
}

// One point. stress in and out (its mean replaced by -P); deps the strain
// increment of the step; v, v0 the current and initial volume of the point;
// eos the equation-of-state record, cmat the material record; energy the
// internal energy of the point's volume; pressure receives P; bulk and xi
// are the element's accumulators (each keeps the larger value); size the
// element's working size copy (L when given, V^(1/3) once when 0); cutoff
// the smallest equation-of-state pressure (eos_pressure_cutoff). viscous:
// false in the first cycle, where no viscous pressure is added and xi is
// left.
KESTROM_HD inline void eos_gruneisen_point(double* stress, const double* deps, double v, double v0,
                                           const double* eos, const double* cmat, double& pressure,
                                           double energy, double& bulk, double& xi, double& size,
                                           double cutoff, double dt, bool viscous) {
  using namespace mat_slot;
  const double mean = (stress[kXX] + stress[kYY] + stress[kZZ]) / 3.0;
  for (int i = 0; i < 3; ++i) stress[i] -= mean;
  const bool viscosity = viscous && dt > 0.0;
  if (viscosity) size = gruneisen_length_(eos[eos_slot::kViscousLength], size, v);
  const GruneisenConstants m{cmat[kDensity],        cmat[kBulkModulus],        cmat[kYoungsModulus],
                             eos[eos_slot::kSlope], eos[eos_slot::kGruneisen], cutoff};
  const GruneisenState s =
      gruneisen_state_(m, v, v0, energy, deps[kXX] + deps[kYY] + deps[kZZ], size, dt, viscous);
  if (s.bulk > bulk) bulk = s.bulk;
  if (viscosity && s.xi > xi) xi = s.xi;
  for (int i = 0; i < 3; ++i) stress[i] -= s.p;
  pressure = s.p;
}
