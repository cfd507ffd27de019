// Per-thread work of the Classic and Renormalized Classic SPH integration
// (formulations 1 and 4): the half-step predictor with the previous step's
// rates and the equation of state, and the full-step corrector from the
// step-start values with the mirror walls, the velocity cap, the equation
// of state and each particle's stable time step.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "fluid_eos_body.h"
#include "module_frame.h"
#include "sph_neighbours.h"
#include "symplectic_integration_bodies.h"

namespace vesk {

// The arrays of both integration steps, particle order; the rate arrays at
// slot offset * n + i.
template <class Real>
struct ClassicUpdate {
  Real4<Real>* positions;
  Real4<Real>* velocities;
  Real4<Real>* velocitiesStart;
  Real* densities;
  Real* densitiesStart;
  Real* energies;
  Real* energiesStart;
  Real* pressures;
  Real* soundSpeeds;
  Real4<Real>* rates;
  const Real4<Real>* externalForces;  // null in step 1
  const Real* densityRates;
  const Real* energyRates;
  const Real* detonationTimes;
  uint32_t* status;
  const uint32_t* parts;
  const Real* properties;
  Real* timeSteps;  // step 2 only
  uint64_t slot;    // offset * n
};

// The equation of state of particle i of an update (Classic or
// Nerivald-ALE).
template <class Update, class Real>
KESTROM_HD inline void classic_eos(uint32_t i, const Update& a, Real tau) {
  const FluidState<Real> s =
      fluid_eos(a.densities[i], a.energies[i], part_record(a.properties, a.parts[i]),
                a.positions[i].w, a.detonationTimes[i], tau);
  a.pressures[i] = s.pressure;
  a.soundSpeeds[i] = s.soundSpeed;
  a.energies[i] = s.energy;
}

// Half a step with dtPrevious and the previous step's rates; positions stay.
// Only active particles move, in either precision: waiting, eroded and
// deactivated ones hold still.
template <class Real, int Dim>
KESTROM_HD inline void integration_step1_body(uint32_t i, const ClassicUpdate<Real>& a, Real dt,
                                              Real dt_previous, Real time) {
  if (a.status[i] != symplectic::kActive) return;
  const uint64_t k = a.slot + i;
  const Real half = Real(0.5) * dt_previous;
  Real4<Real> v = a.velocities[i];
  a.velocitiesStart[i] = v;
  const Real4<Real> f = a.rates[k];
  const Real m = v.w;
  v.x = v.x + half * f.x / m;
  v.y = v.y + half * f.y / m;
  if constexpr (Dim != 2) v.z = v.z + half * f.z / m;
  a.velocities[i] = v;
  a.densitiesStart[i] = a.densities[i];
  a.densities[i] = a.densities[i] + half * a.densityRates[k];
  a.energiesStart[i] = a.energies[i];
  a.energies[i] = a.energies[i] + half * a.energyRates[k];
  classic_eos(i, a, dt + time);
}

// An eroded particle of an update (Classic or Nerivald-ALE) cleared.
template <class Update>
KESTROM_HD inline void erase_particle(uint32_t i, const Update& a) {
  using Real = std::remove_reference_t<decltype(a.densities[0])>;
  a.timeSteps[i] = Real(1.0e15);
  a.velocities[i] = Real4<Real>{Real(0), Real(0), Real(0), Real(0)};
  a.densities[i] = Real(0);
  a.energies[i] = Real(0);
  a.rates[a.slot + i] = Real4<Real>{Real(0), Real(0), Real(0), Real(0)};
  a.pressures[i] = Real(0);
  a.soundSpeeds[i] = Real(0);
}

// The stable step of a particle: the Courant term with the magnitude of the
// volumetric rate (compression shortens the step as expansion does) and the
// force term 0.25 sqrt(h m / |F - m g|); 1e15 when not a number or below
// 2e-15.
template <class Real>
KESTROM_HD inline Real classic_time_step(Real h, Real m, Real c, Real alpha, Real beta, Real div,
                                         const Real net[3]) {
  const Real d = std::fabs(div);
  const Real courant =
      Real(0.3) * h / (c * (Real(1) + Real(1.2) * alpha) + h * d + Real(1.2) * beta * h * d);
  const Real load = std::sqrt(net[0] * net[0] + net[1] * net[1] + net[2] * net[2]);
  const Real force = Real(0.25) * std::sqrt(h * m / load);
  const Real step = force < courant ? force : courant;
  return (step == step && !(step < Real(2e-15))) ? step : Real(1.0e15);
}

// The full step from the step-start values. Walls false: the variant
// without the mirror planes.
template <class Real, int Dim, bool Walls>
KESTROM_HD inline void integration_step2_body(uint32_t i, const ClassicUpdate<Real>& a,
                                              const SPHParamsBlock<Real>& p, Real dt,
                                              Real dt_previous, Real time) {
  const uint32_t state = a.status[i];
  if (state == symplectic::kRemoved) {
    erase_particle(i, a);
    return;
  }
  // Waiting and deactivated particles hold still and never limit the step.
  if (state != symplectic::kActive) {
    a.timeSteps[i] = Real(1.0e15);
    return;
  }
  const uint64_t k = a.slot + i;
  const Real4<Real> rate = a.rates[k];
  const Real4<Real> ext = a.externalForces[i];
  const Real4<Real> f{rate.x + ext.x, rate.y + ext.y, rate.z + ext.z, rate.w + ext.w};
  const Real4<Real> start = a.velocitiesStart[i];
  Real4<Real> v = a.velocities[i];
  const Real m = v.w;
  const Real s = Real(0.5) * (dt + dt_previous);
  const Real net[3] = {f.x - m * p.gravity_x, f.y - m * p.gravity_y, f.z - m * p.gravity_z};
  v.x = start.x + s * net[0] / m;
  v.y = start.y + s * net[1] / m;
  v.z = Dim == 2 ? start.z : start.z + s * net[2] / m;
  const Real speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (speed >= a.properties[symplectic::kVelocityCap]) {
    erase_particle(i, a);
    a.status[i] = symplectic::kRemoved;
    return;
  }
  Real4<Real> x = a.positions[i];
  x.x = x.x + v.x * dt;
  x.y = x.y + v.y * dt;
  x.z = x.z + v.z * dt;
  if constexpr (Walls) reflect_at_walls<Real, Dim>(x, v, p);
  a.positions[i] = x;
  a.velocities[i] = v;
  const Real rho_start = a.densitiesStart[i];
  a.densities[i] = rho_start + s * a.densityRates[k];
  a.energies[i] = a.energiesStart[i] + s * a.energyRates[k];
  // The next predictor kicks with the net force, gravity included: kicked
  // with F alone, a fluid at rest under gravity would move up at dt g / 2 in
  // the interaction, and its mirror images down, opening the wall layer.
  a.rates[k] = Real4<Real>{net[0], net[1], net[2], f.w};
  classic_eos(i, a, dt + time);
  const Real* r = part_record(a.properties, a.parts[i]);
  const Real div = -a.densityRates[k] / rho_start;
  a.timeSteps[i] = classic_time_step(x.w, m, a.soundSpeeds[i], r[symplectic::kAlpha],
                                     r[symplectic::kBeta], div, net);
}

}  // namespace vesk
