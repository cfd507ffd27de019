// Per-thread work of the Solid SPH time integration (formulation 1000): the
// predictor's half step with the equation of state, the corrector with
// gravity, the speed limit, XSPH, reflecting walls and motion constraints,
// and each particle's stable time step.
#pragma once

#include <cmath>
#include <cstdint>

#include "module_frame.h"
#include "solid_eos_bodies.h"

namespace vesk::solid {

namespace integration {
inline constexpr int kAlpha = 5;       // part record: linear artificial viscosity
inline constexpr int kSpeedLimit = 8;  // of the first part: one limit for all
inline constexpr uint32_t kRemoved = 1;
}  // namespace integration

// Fixed components of a motion-constraint code (x, y, z bits).
KESTROM_HD inline int constrained_axes(uint32_t code) {
  switch (code) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
      return 4;
    case 4:
      return 3;
    case 5:
      return 6;
    case 6:
      return 5;
    case 7:
      return 7;
    default:
      return 0;
  }
}

// The constraint of particle i from its history slot (none without one).
template <class Real>
KESTROM_HD inline int constraint_of(const Real* history, uint32_t n, uint32_t i,
                                    uint32_t constraint_slot) {
  if (constraint_slot == 0) return 0;
  const Real v = history[uint64_t{constraint_slot - 1} * n + i];
  if (!(v >= Real(0))) return 0;
  return constrained_axes(static_cast<uint32_t>(v >= Real(4294967295.0) ? 4294967295.0 : v));
}

template <class Real>
struct SolidStep {
  Real4<Real>* positions;
  Real4<Real>* velocities;
  Real4<Real>* velocitiesStart;
  Real* density;
  Real* densityStart;
  Real4<Real>* stress1;
  Real4<Real>* stress2;
  Real* energy;
  Real* energyStart;
  Real* pressure;
  Real* soundSpeed;
  Real4<Real>* rates;
  const Real* densityRates;
  const Real* energyRates;
  const Real* detonationTime;
  const Real4<Real>* xsph;
  const Real4<Real>* externalForces;
  uint32_t* status;
  Real* history;
  const uint32_t* part;
  const Real* properties;
};

// Predictor: half a previous step of the last rates, then the equation of
// state (predictor form). Particles waiting in an emitter or held by their
// part's window keep velocity, density and energy: the flux writes them no
// rates.
template <class Real, int Dim>
KESTROM_HD inline void solid_step1_body(uint32_t i, const SolidStep<Real>& a,
                                        const SPHParamsBlock<Real>& p, Real dt, Real dt_previous,
                                        Real time, uint32_t n, uint32_t offset) {
  const uint32_t status = a.status[i];
  if (status == integration::kRemoved) return;
  const uint64_t row = uint64_t{offset} * n + i;
  const Real half = dt_previous / Real(2);
  Real4<Real> v = a.velocities[i];
  a.velocitiesStart[i] = v;
  Real4<Real> s2 = a.stress2[i];
  if (status == 0) {
    const Real4<Real> f = a.rates[row];
    v.x += half * f.x / v.w;
    v.y += half * f.y / v.w;
    v.z += half * f.z / v.w;
  }
  if constexpr (Dim == 2) {
    v.z = Real(0);
    s2.y = Real(0);
    s2.z = Real(0);
  }
  const int fixed = constraint_of(a.history, n, i, p.constraint_slot);
  if (fixed & 1) v.x = Real(0);
  if (fixed & 2) v.y = Real(0);
  if (fixed & 4) v.z = Real(0);
  a.velocities[i] = v;
  Real rho = a.density[i], e = a.energy[i];
  a.densityStart[i] = rho;
  a.energyStart[i] = e;
  if (status == 0) {
    rho += half * a.densityRates[row];
    e += half * a.energyRates[row];
  }
  const Real* pr = a.properties + uint64_t{properties_number} * (a.part[i] - 1u);
  const Block<Real> b = block_of(p);
  const History<Real> hist{a.history, n, i, b.state_slot};
  Point<Real> q{
      rho,          e, a.pressure[i], a.soundSpeed[i], a.positions[i].w, a.detonationTime[i],
      a.stress1[i], s2};
  solid_eos<EosPass::kPredictor>(pr, q, hist, b, dt, dt_previous, time);
  a.density[i] = q.rho;
  a.energy[i] = q.e;
  a.pressure[i] = q.p;
  a.soundSpeed[i] = q.c;
  a.stress1[i] = q.d;
  a.stress2[i] = q.o;
}

template <class Real>
KESTROM_HD inline void remove_particle(const SolidStep<Real>& a, uint32_t i, uint64_t row) {
  const Real4<Real> zero{Real(0), Real(0), Real(0), Real(0)};
  a.velocities[i] = zero;
  a.density[i] = Real(0);
  a.energy[i] = Real(0);
  a.rates[row] = zero;
}

// Corrector of an active particle; a removed one is cleared.
template <class Real, int Dim>
KESTROM_HD inline void solid_step2_body(uint32_t i, const SolidStep<Real>& a,
                                        const SPHParamsBlock<Real>& p, Real dt, Real dt_previous,
                                        uint32_t n, uint32_t offset) {
  const uint32_t status = a.status[i];
  const uint64_t row = uint64_t{offset} * n + i;
  if (status == integration::kRemoved) {
    remove_particle(a, i, row);
    return;
  }
  if (status != 0) return;
  const Real4<Real> rate = a.rates[row];
  const Real4<Real> ext = a.externalForces[i];
  const Real F[3] = {rate.x + ext.x, rate.y + ext.y, rate.z + ext.z};
  const Real4<Real> v0 = a.velocitiesStart[i];
  const Real4<Real> x0 = a.positions[i];
  const Real m = v0.w;
  const Real span = dt + dt_previous;
  const Real g[3] = {p.gravity_x, p.gravity_y, p.gravity_z};
  const Real start[3] = {v0.x, v0.y, v0.z};
  Real v[3];
  for (int k = 0; k < 3; ++k) v[k] = start[k] + span * (F[k] - m * g[k]) / (Real(2) * m);
  // One limit for all particles; none when it is not positive.
  const Real limit = a.properties[integration::kSpeedLimit];
  if (limit > Real(0) && std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) >= limit) {
    a.status[i] = integration::kRemoved;
    remove_particle(a, i, row);
    return;
  }
  const Real4<Real> u = a.xsph[row];
  const Real old[3] = {x0.x, x0.y, x0.z};
  const Real mix[3] = {u.x, u.y, u.z};
  Real x[3];
  for (int k = 0; k < 3; ++k) x[k] = old[k] + dt * (v[k] + Real(0.3) * mix[k]);
  const Real delta = p.boundary_offset_factor * x0.w;
  const Real lo[3] = {p.boundary_min_x, p.boundary_min_y, p.boundary_min_z};
  const Real hi[3] = {p.boundary_max_x, p.boundary_max_y, p.boundary_max_z};
  const int32_t type_lo[3] = {p.boundary_type_min_x, p.boundary_type_min_y, p.boundary_type_min_z};
  const int32_t type_hi[3] = {p.boundary_type_max_x, p.boundary_type_max_y, p.boundary_type_max_z};
  constexpr int kWalls = Dim == 3 ? 3 : 2;
  for (int k = 0; k < kWalls; ++k) {
    if (x[k] < lo[k] + delta && type_lo[k] == 1) {
      x[k] = Real(2) * (lo[k] + delta) - x[k];
      v[k] = -v[k];
    } else if (x[k] > hi[k] - delta && type_hi[k] == 1) {
      x[k] = Real(2) * (hi[k] - delta) - x[k];
      v[k] = -v[k];
    }
  }
  const int fixed = constraint_of(a.history, n, i, p.constraint_slot);
  for (int k = 0; k < 3; ++k) {
    if ((fixed >> k & 1) == 0) continue;
    x[k] = old[k];
    v[k] = Real(0);
  }
  a.positions[i] = Real4<Real>{x[0], x[1], x[2], x0.w};
  a.velocities[i] = Real4<Real>{v[0], v[1], v[2], a.velocities[i].w};
  const Real rho0 = a.densityStart[i];
  Point<Real> q{};
  q.rho = rho0 + span / Real(2) * a.densityRates[row];
  a.energy[i] = a.energyStart[i] + span / Real(2) * a.energyRates[row];
  a.rates[row] = Real4<Real>{F[0], F[1], F[2], rate.w + ext.w};
  const Real* pr = a.properties + uint64_t{properties_number} * (a.part[i] - 1u);
  const int32_t type = code_of(pr[entry::kEosType]);
  clamp_density(q, pr[entry::kDensity], ratio_bounds(pr, type, block_of(p)));
  a.density[i] = q.rho;
}

// Stable step of particle i: 0.3 h / (c (1 + 1.2 alpha)); 1e15 for one that
// must not limit it (inactive, not a number, below 2e-15).
template <class Real>
KESTROM_HD inline void solid_time_step_body(uint32_t i, const Real4<Real>* positions,
                                            const Real* sound_speed, Real* out,
                                            const uint32_t* status, const uint32_t* part,
                                            const Real* properties) {
  if (status[i] != 0) {
    out[i] = Real(1e15);
    return;
  }
  const Real alpha = properties[uint64_t{properties_number} * (part[i] - 1u) + integration::kAlpha];
  const Real step = Real(0.3) * positions[i].w / (sound_speed[i] * (Real(1) + Real(1.2) * alpha));
  out[i] = step == step && step >= Real(2e-15) ? step : Real(1e15);
}

}  // namespace vesk::solid
