// Per-thread work of the Symplectic SPH integration: the density update with
// the equation of state, and the staggered (leapfrog) update of velocity,
// position and energy with the wall reflection, the velocity cap and each
// particle's admissible time step.
#pragma once

#include <cmath>
#include <cstdint>

#include "fluid_eos_body.h"
#include "module_frame.h"
#include "sph_neighbours.h"

namespace vesk {

namespace symplectic {
inline constexpr uint32_t kActive = 0;
inline constexpr uint32_t kRemoved = 1;
inline constexpr uint32_t kWaiting = 2;
inline constexpr int kAlpha = 5;
inline constexpr int kBeta = 6;
inline constexpr int kVelocityCap = 8;  // of part 1, for every particle
}  // namespace symplectic

template <class Real>
KESTROM_HD inline const Real* part_record(const Real* properties, uint32_t part) {
  return properties + uint64_t{properties_number} * (part - 1u);
}

// The arrays of the density update, particle order.
template <class Real>
struct DensityUpdate {
  const Real4<Real>* positions;  // h of each particle, the burn width
  Real* densities;
  Real* energies;
  Real* pressures;
  Real* soundSpeeds;
  const Real* densityRates;
  const Real* detonationTimes;
  const uint32_t* status;
  const uint32_t* parts;
  const Real* properties;
};

// rho += rate * dtPrevious, then the part's equation of state at tau =
// dt + time. Only active particles change: waiting, removed and
// deactivated ones hold still.
template <class Real>
KESTROM_HD inline void integration_density_body(uint32_t i, const DensityUpdate<Real>& a, Real dt,
                                                Real dt_previous, Real time) {
  if (a.status[i] != symplectic::kActive) return;
  const Real rho = a.densities[i] + a.densityRates[i] * dt_previous;
  a.densities[i] = rho;
  const FluidState<Real> s = fluid_eos(rho, a.energies[i], part_record(a.properties, a.parts[i]),
                                       a.positions[i].w, a.detonationTimes[i], dt + time);
  a.pressures[i] = s.pressure;
  a.soundSpeeds[i] = s.soundSpeed;
  a.energies[i] = s.energy;
}

// The arrays of the velocity, position and energy update, particle order.
template <class Real>
struct MotionUpdate {
  Real4<Real>* positions;
  Real4<Real>* velocities;
  Real* densities;
  Real* energies;
  const Real4<Real>* xsph;
  Real* soundSpeeds;
  Real4<Real>* rates;
  const Real4<Real>* externalForces;
  const Real* densityRates;
  const Real* energyRates;
  uint32_t* status;
  const uint32_t* parts;
  const Real* properties;
  Real* timeSteps;  // 0.3 of the admissible step, 1e15 when not limiting
};

template <class Real>
KESTROM_HD inline void remove_particle(uint32_t i, const MotionUpdate<Real>& a) {
  a.timeSteps[i] = Real(1.0e15);
  a.velocities[i] = Real4<Real>{Real(0), Real(0), Real(0), Real(0)};
  a.densities[i] = Real(0);
  a.energies[i] = Real(0);
  a.rates[i] = Real4<Real>{Real(0), Real(0), Real(0), Real(0)};
  a.soundSpeeds[i] = Real(0);
}

// Reflection at the mirror planes of one axis, the walls h * offset inside
// the box; only the lower one when both apply.
template <class Real>
KESTROM_HD inline void reflect(Real& x, Real& v, Real lower, Real upper, int32_t lower_type,
                               int32_t upper_type, Real inset) {
  const Real low = lower + inset, high = upper - inset;
  if (x < low && lower_type == 1) {
    x = Real(2) * low - x;
    v = -v;
  } else if (x > high && upper_type == 1) {
    x = Real(2) * high - x;
    v = -v;
  }
}

// Reflection of a particle at the mirror planes of every axis (not z in
// the plane), the walls h * boundary_offset_factor inside the box.
template <class Real, int Dim>
KESTROM_HD inline void reflect_at_walls(Real4<Real>& x, Real4<Real>& v,
                                        const SPHParamsBlock<Real>& p) {
  const Real inset = x.w * p.boundary_offset_factor;
  reflect(x.x, v.x, p.boundary_min_x, p.boundary_max_x, p.boundary_type_min_x,
          p.boundary_type_max_x, inset);
  reflect(x.y, v.y, p.boundary_min_y, p.boundary_max_y, p.boundary_type_min_y,
          p.boundary_type_max_y, inset);
  if constexpr (Dim != 2) {
    reflect(x.z, v.z, p.boundary_min_z, p.boundary_max_z, p.boundary_type_min_z,
            p.boundary_type_max_z, inset);
  }
}

// The step-time velocity of the sorted copy k, for the neighbour sums of
// the step: the half-step velocity of particle index[k] kicked on by half
// the previous step with the previous net force (the energy rate and the
// viscous work then follow the step-time velocity, second order in time).
// With `start`, the half-step velocity is kept there for the work of
// gravity. Active particles only: the others' copies stay.
template <class Real>
KESTROM_HD inline void predict_velocity_body(uint32_t k, const uint32_t* index,
                                             const uint32_t* status,
                                             const Real4<Real>* velocities,
                                             const Real4<Real>* rates, Real4<Real>* sorted,
                                             Real4<Real>* start, const SPHParamsBlock<Real>& p,
                                             Real dt_previous, int dimension) {
  const uint32_t i = index[k];
  if (status[i] != symplectic::kActive) return;
  Real4<Real> v = velocities[i];
  if (start != nullptr) start[i] = v;
  const Real4<Real> f = rates[i];
  const Real m = v.w;
  const Real half = Real(0.5) * dt_previous;
  v.x = v.x + half * (f.x - m * p.gravity_x) / m;
  v.y = v.y + half * (f.y - m * p.gravity_y) / m;
  if (dimension != 2) v.z = v.z + half * (f.z - m * p.gravity_z) / m;
  sorted[k] = v;
}

template <class Real, int Dim>
KESTROM_HD inline void integration_acc_body(uint32_t i, const MotionUpdate<Real>& a,
                                            const SPHParamsBlock<Real>& p, Real dt,
                                            Real dt_previous) {
  const uint32_t state = a.status[i];
  if (state == symplectic::kRemoved) {
    remove_particle(i, a);
    return;
  }
  // Waiting and deactivated particles hold still and never limit the step.
  if (state != symplectic::kActive) {
    a.timeSteps[i] = Real(1.0e15);
    return;
  }
  const Real s = dt + dt_previous;
  Real4<Real> x = a.positions[i];
  Real4<Real> v = a.velocities[i];
  const Real4<Real> rate = a.rates[i];
  const Real4<Real> ext = a.externalForces[i];
  const Real m = v.w;
  const Real force[3] = {rate.x + ext.x, rate.y + ext.y, rate.z + ext.z};
  v.x = v.x + s * ((force[0] - m * p.gravity_x) * Real(0.5)) / m;
  v.y = v.y + s * ((force[1] - m * p.gravity_y) * Real(0.5)) / m;
  if constexpr (Dim != 2) v.z = v.z + s * ((force[2] - m * p.gravity_z) * Real(0.5)) / m;
  const Real speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  const Real* first_part = a.properties;
  if (speed >= first_part[symplectic::kVelocityCap]) {
    remove_particle(i, a);
    a.status[i] = symplectic::kRemoved;
    return;
  }
  const Real4<Real> correction = a.xsph[i];
  x.x = x.x + dt * (v.x + Real(0.3) * correction.x);
  x.y = x.y + dt * (v.y + Real(0.3) * correction.y);
  x.z = x.z + dt * (v.z + Real(0.3) * correction.z);
  reflect_at_walls<Real, Dim>(x, v, p);
  a.positions[i] = x;
  a.velocities[i] = v;
  a.energies[i] = a.energies[i] + (s * Real(0.5)) * a.energyRates[i];
  a.rates[i] = Real4<Real>{force[0], force[1], force[2], rate.w + ext.w};
  // Admissible step with the magnitude of the volumetric rate: compression
  // must shorten the step as expansion does.
  const Real* r = part_record(a.properties, a.parts[i]);
  const Real rho = a.densities[i];
  const Real d = std::fabs(-a.densityRates[i] / rho);
  const Real h = x.w;
  const Real step = h / (h * Real(1.2) * r[symplectic::kBeta] * d + h * d +
                         (Real(1) + Real(1.2) * r[symplectic::kAlpha]) * a.soundSpeeds[i]);
  const Real scaled = Real(0.3) * step;
  a.timeSteps[i] = (scaled == scaled && !(scaled < Real(2e-15))) ? scaled : Real(1.0e15);
}

}  // namespace vesk
