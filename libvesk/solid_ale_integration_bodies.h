// Per-thread work of the Solid Nerivald-ALE time integration (formulation
// 1006). The particles carry extensive quantities: mass m (w of the
// velocity), volume V and total internal energy E = m e; density and
// specific energy follow from them. Step 1 advances momentum, energy and
// volume over half the previous step and evaluates the equation of state;
// step 2 advances them over the full step from the step-start values and
// moves the particle with its transport velocity.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "module_frame.h"
#include "solid_ale_material_bodies.h"
#include "solid_integration_bodies.h"

namespace vesk::ale {

template <class Real>
struct AleStep {
  uint32_t* status;
  Real4<Real>* positions;
  Real4<Real>* velocities;
  Real4<Real>* velocitiesStart;
  Real* densities;
  Real* densitiesStart;
  Real4<Real>* stressDiag;
  Real4<Real>* stressOff;
  Real* energies;
  Real* energiesStart;
  Real* pressures;
  Real* soundSpeeds;
  Real* volumes;
  Real* volumesStart;
  const Real* volumeRates;
  Real4<Real>* rates;  // force; w: external-force w carried to the next step
  const Real* massRates;
  const Real* energyRates;  // dE/dt of the total internal energy
  const Real* detonation;
  const uint32_t* parts;
  Real* history;  // slot-major, stride `stride`
  const Real* properties;
  const Real4<Real>* reference;  // transport velocity (step 2)
  const Real4<Real>* external;   // (step 2)
  Real* timeStep;                // (step 2)
  uint32_t stride;               // particles of the host arrays
};

// The density clamp of both steps: true when it rewrote rho (and V).
template <class Real>
KESTROM_HD inline bool clamp_ale_density(const Real* pr, const SPHParamsBlock<Real>& p, Real mass,
                                         Real& rho, Real& V) {
  const int32_t type = solid::code_of(pr[entry::kEos]);
  const int32_t model = solid::code_of(pr[entry::kModel]);
  Real lo = p.density_ratio_min, hi = p.density_ratio_max;
  if (type == 1 || type == 5) {
    if (pr[19] > Real(0)) lo = pr[19];
    if (pr[20] > Real(0)) hi = pr[20];
  }
  if (type == 4 || model == 12 || model == 22 || model == 46) {
    lo *= Real(0.25);
    hi *= Real(4);
  }
  const Real rho0 = pr[entry::kDensity];
  Real eta = rho / rho0;
  if (!(eta <= lo || eta >= hi)) return false;
  eta = eta < lo ? lo : (eta > hi ? hi : eta);
  rho = rho0 * eta;
  V = mass / rho;
  return true;
}

// The checks of both steps, in order; each failing one prints its message
// and removes the particle.
// A volume lost in the update (not positive) counts even when the density
// clamp has since rewritten it.
template <class Real>
KESTROM_HD inline void ale_checks(uint32_t i, const AleStep<Real>& a, int step, Real V, Real m,
                                  Real rho, Real e, const Real4<Real>& x, const Real4<Real>& v,
                                  Real p, bool volume_lost) {
  const auto report = [&](const char* what) {
    a.status[i] = 1;
    printf(
        "\n Warning: particle %i eroded in step %i for suspicious %s / *SPH line %i Vol = %e "
        "Rho = %e Pressure = %e Pos = %e %e %e Vel = %e %e %e Int Energy = %e \n",
        static_cast<int>(i), step, what, static_cast<int>(a.parts[i]) + 1, double(V), double(rho),
        double(p), double(x.x), double(x.y), double(x.z), double(v.x), double(v.y), double(v.z),
        double(e));
  };
  if (volume_lost || !(V > Real(0))) report("Volume");
  if (!(m > Real(0))) report("Mass");
  if (!(rho > Real(0))) report("Density");
  if (e != e) report("Internal Energy");
  const Real length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + m * m);
  if (length != length) report("Velocity");
}

// A non-zero mass rate never changes the mass: it is reported and dropped.
template <class Real>
KESTROM_HD inline bool mass_rate_reported(uint32_t i, const AleStep<Real>& a, int step, Real m) {
  const Real q = a.massRates[i];
  if (q == Real(0)) return false;
  printf("\n Error: Mass Variation step %i = %e dm/m = %e index = %i Part = %i \n", step, double(q),
         double(std::fabs(q) / m), static_cast<int>(i), static_cast<int>(a.parts[i]));
  return true;
}

template <class Real, int Dim>
KESTROM_HD inline void ale_step1_body(uint32_t i, const AleStep<Real>& a,
                                      const SPHParamsBlock<Real>& p, Real dt, Real dt_previous,
                                      Real time) {
  if (a.status[i] != 0) return;
  const Real4<Real> v = a.velocities[i];
  Real rho = a.densities[i];
  Real e = a.energies[i];
  Real V = a.volumes[i];
  a.velocitiesStart[i] = v;
  a.densitiesStart[i] = rho;
  a.energiesStart[i] = e;
  a.volumesStart[i] = V;
  (void)mass_rate_reported(i, a, 1, v.w);
  const Real half = dt_previous / Real(2);
  const Real m = v.w;
  const Real E = m * e + half * a.energyRates[i];
  const Real dV = a.volumeRates[i];
  V += half * dV;
  const bool volume_lost = !(V > Real(0));
  if (dV != Real(0)) rho = m / V;
  const Real* pr = a.properties + uint64_t{properties_number} * (a.parts[i] - 1u);
  clamp_ale_density(pr, p, m, rho, V);
  const Real4<Real> F = a.rates[i];
  Real P[3] = {m * v.x + half * F.x, m * v.y + half * F.y,
               m * v.z + (Dim == 3 ? half * F.z : Real(0))};
  const int fixed = solid::constraint_of(a.history, a.stride, i, p.constraint_slot);
  for (int k = 0; k < 3; ++k)
    if ((fixed >> k) & 1) P[k] = Real(0);
  const Real4<Real> nv{P[0] / m, P[1] / m, P[2] / m, m};
  e = E / m;
  const solid::History<Real> hist{a.history, a.stride, i, p.state_slot};
  solid::Point<Real> q{rho,
                       e,
                       a.pressures[i],
                       a.soundSpeeds[i],
                       a.positions[i].w,
                       a.detonation[i],
                       a.stressDiag[i],
                       a.stressOff[i]};
  const Real rho_before = q.rho;
  if (ale_eos<solid::EosPass::kPredictor>(pr, q, hist, solid::block_of(p), dt, dt_previous, time,
                                          time + dt_previous)) {
    a.pressures[i] = q.p;
    a.soundSpeeds[i] = q.c;
    a.stressDiag[i] = q.d;
    a.stressOff[i] = q.o;
    e = q.e;
    // A tensile failure resets the density: the volume follows.
    if (q.rho != rho_before) V = m / q.rho;
    rho = q.rho;
  }
  a.velocities[i] = nv;
  a.densities[i] = rho;
  a.energies[i] = e;
  a.volumes[i] = V;
  ale_checks(i, a, 1, V, m, rho, e, a.positions[i], nv, a.pressures[i], volume_lost);
}

template <class Real>
KESTROM_HD inline void ale_remove(uint32_t i, const AleStep<Real>& a) {
  a.timeStep[i] = Real(1e15);
  a.velocities[i] = Real4<Real>{Real(0), Real(0), Real(0), Real(0)};
  a.densities[i] = Real(0);
  a.energies[i] = Real(0);
  a.rates[i] = Real4<Real>{Real(0), Real(0), Real(0), Real(0)};
  a.pressures[i] = Real(0);
  a.soundSpeeds[i] = Real(0);
}

template <class Real, int Dim>
KESTROM_HD inline void ale_step2_body(uint32_t i, const AleStep<Real>& a,
                                      const SPHParamsBlock<Real>& p, Real dt, Real dt_previous) {
  const uint32_t status = a.status[i];
  if (status == 1) {
    ale_remove(i, a);
    return;
  }
  if (status != 0) {
    a.timeStep[i] = Real(1e15);
    return;
  }
  const Real4<Real> rate = a.rates[i];
  const Real4<Real> ext = a.external[i];
  const Real F[3] = {rate.x + ext.x, rate.y + ext.y, Dim == 3 ? rate.z + ext.z : Real(0)};
  const Real4<Real> v = a.velocities[i];
  const Real4<Real> v0 = a.velocitiesStart[i];
  const Real m = v.w;
  const Real span = (dt + dt_previous) / Real(2);
  const Real g[3] = {p.gravity_x, p.gravity_y, Dim == 3 ? p.gravity_z : Real(0)};
  // One speed limit for all particles; none when it is not positive.
  const Real limit = a.properties[solid::integration::kSpeedLimit];
  if (limit > Real(0) && !(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) < limit)) {
    a.status[i] = 1;
    ale_remove(i, a);
    return;
  }
  Real V = a.volumesStart[i] + span * a.volumeRates[i];
  const bool volume_lost = !(V > Real(0));
  if (mass_rate_reported(i, a, 2, m)) a.status[i] = 1;
  Real rho = a.densities[i];
  if (a.volumeRates[i] != Real(0)) rho = m / V;
  const Real* pr = a.properties + uint64_t{properties_number} * (a.parts[i] - 1u);
  const bool clamped = clamp_ale_density(pr, p, m, rho, V);
  const Real start[3] = {v0.x, v0.y, v0.z};
  Real nv[3];
  for (int k = 0; k < 3; ++k) nv[k] = (m * start[k] + span * (F[k] - m * g[k])) / m;
  // The transport velocity: the new velocity plus the reference velocity's
  // correction, unless an external force acts, the particle is an explosive
  // or the clamp changed its density.
  const bool pushed = ext.x != Real(0) || ext.y != Real(0) || ext.z != Real(0);
  const bool transport = !pushed && solid::code_of(pr[entry::kEos]) != 4 && !clamped;
  const Real4<Real> ref = a.reference[i];
  const Real shift[3] = {transport ? ref.x - v.x : Real(0), transport ? ref.y - v.y : Real(0),
                         transport ? ref.z - v.z : Real(0)};
  const Real4<Real> x0 = a.positions[i];
  const Real old[3] = {x0.x, x0.y, x0.z};
  Real x[3];
  for (int k = 0; k < 3; ++k) x[k] = old[k] + dt * (nv[k] + shift[k]);
  if constexpr (Dim < 3) x[2] = old[2];
  const Real offset = p.boundary_offset_factor * x0.w;
  const Real lo[3] = {p.boundary_min_x + offset, p.boundary_min_y + offset,
                      p.boundary_min_z + offset};
  const Real hi[3] = {p.boundary_max_x - offset, p.boundary_max_y - offset,
                      p.boundary_max_z - offset};
  const int32_t type_lo[3] = {p.boundary_type_min_x, p.boundary_type_min_y, p.boundary_type_min_z};
  const int32_t type_hi[3] = {p.boundary_type_max_x, p.boundary_type_max_y, p.boundary_type_max_z};
  constexpr int kWalls = Dim == 3 ? 3 : 2;
  for (int k = 0; k < kWalls; ++k) {
    const bool lo_wall = type_lo[k] == 1 || type_lo[k] == 3;
    const bool hi_wall = type_hi[k] == 1 || type_hi[k] == 3;
    if (x[k] < lo[k] && lo_wall) {
      x[k] = Real(2) * lo[k] - x[k];
      nv[k] = -nv[k];
    } else if (x[k] > hi[k] && hi_wall) {
      x[k] = Real(2) * hi[k] - x[k];
      nv[k] = -nv[k];
    }
  }
  const int fixed = solid::constraint_of(a.history, a.stride, i, p.constraint_slot);
  for (int k = 0; k < 3; ++k) {
    if (((fixed >> k) & 1) == 0) continue;
    x[k] = old[k];
    nv[k] = Real(0);
  }
  const Real e = (v0.w * a.energiesStart[i] + span * a.energyRates[i]) / m;
  const Real4<Real> nx{x[0], x[1], x[2], x0.w};
  const Real4<Real> nvel{nv[0], nv[1], nv[2], m};
  a.densities[i] = rho;
  a.volumes[i] = V;
  a.velocities[i] = nvel;
  a.positions[i] = nx;
  a.energies[i] = e;
  a.rates[i] = Real4<Real>{F[0], F[1], F[2], rate.w + ext.w};
  ale_checks(i, a, 2, V, m, rho, e, nx, nvel, a.pressures[i], volume_lost);
}

}  // namespace vesk::ale
