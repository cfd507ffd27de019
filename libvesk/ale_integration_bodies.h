// Per-thread work of the Nerivald-ALE integration (formulation 6): the
// predictor that saves the step-start state and advances velocity, volume,
// mass, density and energy by half the previous step with the previous
// rates, and the corrector that restarts from the saved state with the new
// rates, moves the particle with its transport velocity, reflects it at the
// mirror walls, erodes it at the speed limit and proposes its time step.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "classic_integration_bodies.h"
#include "fluid_eos_body.h"
#include "fluid_grid_bodies.h"
#include "module_frame.h"
#include "sph_neighbours.h"
#include "symplectic_integration_bodies.h"

namespace vesk {

// The arrays of both stages, particle order; the rates at slot + i.
template <class Real>
struct AleUpdate {
  Real4<Real>* positions;
  Real4<Real>* velocities;
  Real4<Real>* velocitiesStart;
  Real* densities;
  Real* densitiesStart;
  Real* energies;
  Real* energiesStart;
  Real* volumes;
  Real* volumesStart;
  Real* pressures;
  Real* soundSpeeds;
  const Real4<Real>* references;  // stage 2 only
  Real4<Real>* rates;
  const Real4<Real>* externalForces;  // stage 2 only
  const Real* densityRates;
  const Real* energyRates;
  const Real* volumeRates;
  const Real* detonationTimes;
  uint32_t* status;
  const uint32_t* parts;
  const Real* properties;
  Real* timeSteps;  // stage 2 only
  uint64_t slot;
  // The walls of a signed-distance field: its node values and each
  // particle's reference distance (the stage-2 variant in double only).
  const Real* distances = nullptr;
  Real* referenceDistances = nullptr;
};

// Half a step with dtPrevious; positions stay. Mass m = rho omega changes at
// omega drho/dt + rho domega/dt, and momentum and energy content are kept
// over the new mass.
template <class Real>
KESTROM_HD inline void ale_step1_body(uint32_t i, const AleUpdate<Real>& a, Real dt,
                                      Real dt_previous, Real time) {
  if (a.status[i] != symplectic::kActive) return;
  const uint64_t k = a.slot + i;
  const Real half = Real(0.5) * dt_previous;
  const Real4<Real> v = a.velocities[i];
  const Real rho = a.densities[i], e = a.energies[i], omega = a.volumes[i];
  a.velocitiesStart[i] = v;
  a.densitiesStart[i] = rho;
  a.energiesStart[i] = e;
  a.volumesStart[i] = omega;
  const Real drho = a.densityRates[k], domega = a.volumeRates[k], de = a.energyRates[k];
  const Real4<Real> f = a.rates[k];
  const Real m = rho * omega;
  const Real mdot = omega * drho + rho * domega;
  const Real content = m * e + half * (m * de + mdot * e);
  const Real mass = m + half * mdot;
  a.volumes[i] = omega + half * domega;
  a.velocities[i] = Real4<Real>{(m * v.x + half * f.x) / mass, (m * v.y + half * f.y) / mass,
                                (m * v.z + half * f.z) / mass, mass};
  a.densities[i] = rho + half * drho;
  a.energies[i] = content / mass;
  classic_eos(i, a, dt + time);
}

// min(0.3 h / ((1 + 1.2 alpha) c), 0.25 sqrt(h m / |F|)); 1e15 when not a
// number or below 2e-15.
template <class Real>
KESTROM_HD inline Real ale_time_step(Real h, Real m, Real c, Real alpha, const Real f[3]) {
  const Real courant = Real(0.3) * h / ((Real(1) + Real(1.2) * alpha) * c);
  const Real load = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  const Real force = Real(0.25) * std::sqrt(h * m / load);
  const Real step = force < courant ? force : courant;
  return (step == step && !(step < Real(2e-15))) ? step : Real(1.0e15);
}

// The wall penalty of the signed-distance field (double only): the
// reference distance set at time 0 to min(phi, 0.05 h / kappa); closer to
// the wall than that, a push along the field's gradient.
template <class Real>
KESTROM_HD inline void distance_penalty(uint32_t i, const AleUpdate<Real>& a,
                                        const SPHParamsBlock<Real>& p, const Real4<Real>& x,
                                        const Real4<Real>& v, Real dt, Real dt_previous, Real time,
                                        Real net[3]) {
  if constexpr (std::is_same_v<Real, double>) {
    Real phi = Real(0), g[3];
    if (a.distances == nullptr || !signed_distance_at(x.x, x.y, x.z, p, a.distances, &phi, g)) {
      return;
    }
    if (time == Real(0)) {
      const Real cap = Real(0.05) * x.w / p.smoothing_ratio;
      a.referenceDistances[i] = phi < cap ? phi : cap;
    }
    const Real reference = a.referenceDistances[i];
    const Real length = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
    if (!(phi < reference) || !(length > Real(0))) return;
    const Real n[3] = {g[0] / length, g[1] / length, g[2] / length};
    const Real depth = std::fabs(phi - reference);
    const Real span = dt + dt_previous;
    const Real vn = std::fabs(v.x * n[0] + v.y * n[1] + v.z * n[2]);
    const Real push =
        Real(0.05) * v.w * vn * depth / span + Real(0.1) * v.w * depth / (span * span);
    for (int k = 0; k < 3; ++k) net[k] += push * n[k];
  } else {
    (void)i, (void)a, (void)p, (void)x, (void)v, (void)dt, (void)dt_previous, (void)time, (void)net;
  }
}

// The full step from the step-start values with the mean of the two steps.
// Walls false: the variant of a signed-distance field, without mirror walls
// and without the explosives' exception of the transport.
template <class Real, int Dim, bool Walls = true>
KESTROM_HD inline void ale_step2_body(uint32_t i, const AleUpdate<Real>& a,
                                      const SPHParamsBlock<Real>& p, Real dt, Real dt_previous,
                                      Real time) {
  const uint32_t state = a.status[i];
  if (state == symplectic::kRemoved) {
    erase_particle(i, a);
    return;
  }
  // Waiting and deactivated particles hold still and never limit the step:
  // stage 1 wrote no start values for them.
  if (state != symplectic::kActive) {
    a.timeSteps[i] = Real(1.0e15);
    return;
  }
  const uint64_t k = a.slot + i;
  const Real4<Real> rate = a.rates[k];
  const Real4<Real> ext = a.externalForces[i];
  const Real4<Real> v = a.velocities[i];
  Real net[3] = {rate.x + ext.x - v.w * p.gravity_x, rate.y + ext.y - v.w * p.gravity_y,
                 rate.z + ext.z - v.w * p.gravity_z};
  if (std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) >= a.properties[symplectic::kVelocityCap]) {
    erase_particle(i, a);
    a.status[i] = symplectic::kRemoved;
    return;
  }
  Real4<Real> x = a.positions[i];
  if constexpr (!Walls) distance_penalty(i, a, p, x, v, dt, dt_previous, time, net);
  const Real mean = Real(0.5) * (dt + dt_previous);
  const Real rho0 = a.densitiesStart[i], omega0 = a.volumesStart[i];
  const Real drho = a.densityRates[k], domega = a.volumeRates[k];
  const Real4<Real> v0 = a.velocitiesStart[i];
  // The mass is rho omega at the start of every step: taken as the product
  // of the new density and volume here too (not its linear part
  // m0 + mean (omega0 drho/dt + rho0 domega/dt)), so that the next step
  // starts from the momentum this one ends with.
  const Real m0 = rho0 * omega0;
  const Real rho = rho0 + mean * drho, omega = omega0 + mean * domega;
  const Real mass = rho * omega;
  Real4<Real> u{(m0 * v0.x + mean * net[0]) / mass, (m0 * v0.y + mean * net[1]) / mass,
                (m0 * v0.z + mean * net[2]) / mass, mass};
  const Real* r = part_record(a.properties, a.parts[i]);
  Real4<Real> transport = u;
  if (!Walls || to_int32(std::floor(r[eos::kType])) != 4) {
    const Real4<Real> ref = a.references[i];
    transport.x += ref.x - v.x, transport.y += ref.y - v.y, transport.z += ref.z - v.z;
  }
  x.x += dt * transport.x, x.y += dt * transport.y, x.z += dt * transport.z;
  if constexpr (Walls) reflect_at_walls<Real, Dim>(x, u, p);
  a.positions[i] = x;
  a.velocities[i] = u;
  a.densities[i] = rho;
  a.volumes[i] = omega;
  a.energies[i] = a.energiesStart[i] + mean * a.energyRates[k];
  // The next predictor kicks with the net force, gravity included: kicked
  // with F alone, water at rest would move up at dt g / 2 in the sums, and
  // its mirror images down.
  a.rates[k] = Real4<Real>{net[0], net[1], net[2], rate.w + ext.w};
  classic_eos(i, a, dt + time);
  a.timeSteps[i] = ale_time_step(x.w, mass, a.soundSpeeds[i], r[symplectic::kAlpha], net);
}

}  // namespace vesk
