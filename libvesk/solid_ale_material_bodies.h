// Per-thread work of the Solid Nerivald-ALE material update (formulation
// 1006): accumulated strain and principal strains, the elastic trial with
// stress diffusion, the dissipation plane, the elastic (1) and fluid (8)
// models, the equations of state, the failure reset and the checks; and each
// particle's stable time step. Equations of state 1, 2, 3, 5 and 6 are the
// bodies of the solid particles (solid_eos_bodies.h).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "module_frame.h"
#include "solid_common.h"
#include "solid_ale_metal_bodies.h"
#include "solid_ale_lee_tarver_body.h"
#include "solid_ale_pressure_bodies.h"
#include "solid_eos_bodies.h"

namespace vesk::ale {

namespace entry {
inline constexpr int kDensity = 0;
inline constexpr int kBulk = 1;
inline constexpr int kMinPressure = 3;
inline constexpr int kEos = 9;
inline constexpr int kEosFirst = 10;  // 10..20
inline constexpr int kModel = 30;
inline constexpr int kShear = 33;
inline constexpr int kElasticBulk = 34;    // model 1: K
inline constexpr int kElasticLinear = 35;  // model 1: nonlinear shear terms
inline constexpr int kElasticSquare = 36;
inline constexpr int kViscousModulus = 37;  // model 1: strain-rate memory
inline constexpr int kViscousTime = 38;
}  // namespace entry

// History planes with a fixed meaning, counted from 0.
namespace plane {
inline constexpr int kEquivalentStress = 0;
inline constexpr int kPlasticStrain = 1;
inline constexpr int kDamage = 2;  // burn fraction of the explosives
inline constexpr int kMeltCap = 6;
inline constexpr int kPrincipalStrain = 7;
inline constexpr int kTriaxiality = 8;
inline constexpr int kRateMemory = 10;  // 10..15
}  // namespace plane

template <class Real>
struct MaterialIo {
  const Real4<Real>* positions;
  const Real4<Real>* velocities;
  Real* densities;
  Real* volumes;
  Real4<Real>* stressDiag;
  Real4<Real>* stressOff;
  Real* energies;
  Real* pressures;
  Real* soundSpeeds;
  const Real4<Real>* diffusionDiag;
  const Real4<Real>* diffusionOff;
  const Real4<Real>* rateDiag;  // strain rate, at slice + i
  const Real4<Real>* rateOff;
  Real4<Real>* strainDiag;  // accumulated strain
  Real4<Real>* strainOff;
  Real* planes;   // dissipation planes, stride `stride`
  Real* history;  // slot-major, stride `stride`
  const Real* detonation;
  uint32_t* status;
  const uint32_t* parts;
  const Real* properties;
  uint64_t slice;
  uint32_t stride;  // particles of the host arrays: the history stride
  const int32_t* curveInts;  // the load-curve table
  const double* curveValues;
};

// Two-phase explosive (4) and programmed burn (40): the JWL pressure and the
// matching square of the sound speed times rho.
template <class Real>
struct Jwl {
  Real p, q;
};
template <class Real>
KESTROM_HD inline Jwl<Real> jwl_of(const Real* pr, Real rho, Real u) {
  const Real rho0 = pr[entry::kDensity];
  const Real V = rho0 / rho;
  const Real A = pr[10], B = pr[11], R1 = pr[12], R2 = pr[13], w = pr[14];
  const Real e1 = std::exp(-R1 * V), e2 = std::exp(-R2 * V);
  const Real energy = rho0 * u > Real(0) ? rho0 * u : Real(0);
  Jwl<Real> j;
  j.p = A * (Real(1) - w / (R1 * V)) * e1 + B * (Real(1) - w / (R2 * V)) * e2 + w * energy / V;
  j.q = A * (R1 * V - w - Real(1)) * e1 + B * (R2 * V - w - Real(1)) * e2;
  return j;
}

// Equation of state 4: burn fraction from the front, the compression and
// the stored fraction; pressure and sound speed of the mixture.
template <class Real>
KESTROM_HD inline void eos_two_phase(const Real* pr, solid::Point<Real>& q, Real& fraction,
                                     Real burn_time, Real c0) {
  const Real rho0 = pr[entry::kDensity];
  const Real mu = q.rho / rho0 - Real(1);
  const Real V = rho0 / q.rho;
  const Real D = pr[16];
  const Real pmin = pr[entry::kMinPressure];
  Real fc = Real(0);
  if (pr[18] > Real(0)) fc = solid::clamp(D * D * rho0 * (Real(1) - V) / pr[18], Real(0), Real(1));
  const Real front = solid::clamp(D * (burn_time - q.t_light) / (q.h / Real(2)), Real(0), Real(1));
  Real F = max_of(fraction, max_of(front, fc));
  if (F < Real(0.001)) F = Real(0);
  if (F >= Real(0.5)) F = Real(1);
  fraction = F;
  if (F == Real(0)) {
    q.e = pr[15] / rho0;
    q.p = max_of(pmin, max_of(Real(0), rho0 * c0 * c0 * mu));
    q.c = c0;
    return;
  }
  const Jwl<Real> j = jwl_of(pr, q.rho, q.e);
  if (F < Real(1)) {
    q.p = max_of(pmin, max_of(Real(0), (Real(1) - F) * rho0 * c0 * c0 * mu + F * j.p));
    const Real c2 = (Real(1) - F) * c0 * c0 + F * ((pr[14] + Real(1)) * j.p + j.q) / q.rho;
    q.c = max_of(Real(1e-9), max_of(D * (Real(1) - F), std::sqrt(max_of(Real(1e-9), c2))));
  } else {
    q.p = max_of(pmin, max_of(Real(0), j.p));
    q.c =
        max_of(Real(1e-9), std::sqrt(max_of(Real(1e-9), ((pr[14] + Real(1)) * j.p + j.q) / q.rho)));
  }
}

// Equation of state 40: JWL behind a programmed burn that saturates.
template <class Real>
KESTROM_HD inline void eos_programmed(const Real* pr, solid::Point<Real>& q, Real& fraction,
                                      Real burn_time, Real c0) {
  const Real rho0 = pr[entry::kDensity];
  Real F = pr[16] * (burn_time - q.t_light) / (q.h / Real(2));
  F = F > Real(1) ? Real(1) : F;
  if (F < Real(0.001)) F = Real(0);
  if (F > Real(0.95)) F = Real(1);
  fraction = F;
  if (F == Real(0)) {
    q.p = max_of(pr[entry::kMinPressure], rho0 * c0 * c0 * (q.rho / rho0 - Real(1)));
    q.e = pr[15] / rho0;
    q.c = c0;
    return;
  }
  const Jwl<Real> j = jwl_of(pr, q.rho, q.e);
  q.p = max_of(Real(0), F * j.p);
  q.c = max_of(Real(1e-9), F * std::sqrt(((pr[14] + Real(1)) * j.p + j.q) / q.rho));
}

// Equation of state 1 with tensile damage: below p_min the damage D (plane
// 2) grows by x·Δ/slot 15 up to 1, where the particle fails in tension
// (code 2) and returns to ρ0 without pressure or deviator. In the material
// update x = r and Δ = Δt̄, and plane 11 grows beside D; in the step-1
// evaluation x = 0.5·r and Δ the previous step; r = (p/p_min)^slot 16, 1
// when slot 16 ≤ 0 or without a cut-off. The fluid model takes no damage.
// Without a damage time (slot 15 ≤ 0) the particle fails at once, as the
// solid particles do.
template <solid::EosPass Pass, class Real>
KESTROM_HD inline void ale_mie_gruneisen(const Real* pr, solid::Point<Real>& q,
                                         const solid::History<Real>& hist,
                                         const solid::Block<Real>& b, Real c0, Real dt,
                                         Real dt_previous, uint32_t planes) {
  constexpr int kTensileDamage = 11;
  constexpr bool material = Pass == solid::EosPass::kMaterial;
  const Real rho0 = pr[entry::kDensity];
  const Real eta = solid::clamp_density(q, rho0, solid::ratio_bounds(pr, 1, b));
  const Real time = pr[15];
  // The sound speed from the whole slope dp/dμ, the energy term's included.
  solid::eos_mie_gruneisen(pr, q, hist, c0, eta, !(time > Real(0)), true);
  if (!(time > Real(0))) return;
  const Real pmin = pr[entry::kMinPressure];
  Real& damage = hist[plane::kDamage];
  if (q.p < pmin && damage < Real(1) && solid::code_of(pr[entry::kModel]) != 8) {
    Real x = pmin < Real(0) && pr[16] > Real(0) ? std::pow(q.p / pmin, pr[16]) : Real(1);
    if (!material) x *= Real(0.5);
    const Real grow = x * (material ? (dt + dt_previous) / Real(2) : dt_previous) / time;
    damage = damage + grow < Real(1) ? damage + grow : Real(1);
    if (material && static_cast<uint32_t>(kTensileDamage) < planes) {
      Real& other = hist[kTensileDamage];
      other = other + grow < Real(1) ? other + grow : Real(1);
    }
    if (damage >= Real(1)) {
      q.p = Real(0);
      q.c = c0;
      q.rho = rho0;
      solid::zero_stress(q);
      hist[plane::kEquivalentStress] = Real(0);
      if (solid::code_of(pr[solid::entry::kDamageModel]) == 2)
        hist[solid::slot::kAuxiliaryDamage] = Real(1);
      hist.set_state(Real(solid::state::kTensile));
    }
  }
  if (hist.state() != Real(0)) {
    if (damage >= Real(1) && q.p < Real(0)) q.p = Real(0);
    solid::zero_stress(q);
    hist[plane::kEquivalentStress] = Real(0);
  }
}

template <class Real>
KESTROM_HD inline Real w_of(const Real* pr) {
  return pr[14];
}

// Pressure and sound speed by the equation-of-state id; false for an id
// without a branch (the model's values stay).
template <solid::EosPass Pass, class Real>
KESTROM_HD inline bool ale_eos(const Real* pr, solid::Point<Real>& q,
                               const solid::History<Real>& hist, const solid::Block<Real>& b,
                               Real dt, Real dt_previous, Real time, Real burn_time,
                               uint32_t planes = 0) {
  const int32_t id = solid::code_of(pr[entry::kEos]);
  const Real rho0 = pr[entry::kDensity];
  const Real c0 = std::sqrt(pr[entry::kBulk] / rho0);
  const Real pmin = pr[entry::kMinPressure];
  switch (id) {
    case 0: {
      Real p = c0 * c0 * (q.rho - rho0);
      if (hist[plane::kDamage] >= Real(1)) p = max_of(p, Real(0));
      q.p = max_of(p, pmin);
      q.c = c0;
      return true;
    }
    case 1:
      ale_mie_gruneisen<Pass>(pr, q, hist, b, c0, dt, dt_previous, planes);
      return true;
    case 2:
    case 3:
    case 5:
    case 6:
      solid::solid_eos<Pass>(pr, q, hist, b, dt, dt_previous, time);
      return true;
    case 4:
      eos_two_phase(pr, q, hist[plane::kDamage], burn_time, c0);
      return true;
    case 40:
      eos_programmed(pr, q, hist[plane::kDamage], burn_time, c0);
      return true;
    default:
      return false;
  }
}

template <class Real>
KESTROM_HD inline bool suspicious(Real v) {
  return v < Real(0) || v != v;
}

// The material update of host particle i.
template <class Real, int Dim>
KESTROM_HD inline void ale_material_body(uint32_t i, const MaterialIo<Real>& a,
                                         const SPHParamsBlock<Real>& p, Real dt, Real dt_previous,
                                         Real time) {
  const uint32_t status = a.status[i];
  if (status == 1) {
    a.pressures[i] = Real(0);
    a.soundSpeeds[i] = Real(0);
    a.stressDiag[i] = Real4<Real>{Real(0), Real(0), Real(0), Real(0)};
    a.stressOff[i] = Real4<Real>{Real(0), Real(0), Real(0), Real(0)};
    return;
  }
  if (status != 0) return;
  const uint32_t part = a.parts[i];
  const Real* pr = a.properties + uint64_t{properties_number} * (part - 1u);
  const uint32_t count = p.history_count;
  const solid::History<Real> hist{a.history, a.stride, i, p.state_slot};
  const auto has = [&](int k) { return static_cast<uint32_t>(k) < count; };
  const Real span = (dt + dt_previous) / Real(2);
  // 2: accumulated strain and its principal values.
  const uint64_t k = a.slice + i;
  const Real4<Real> rd = a.rateDiag[k], ro = a.rateOff[k];
  Real4<Real> ed = a.strainDiag[i], eo = a.strainOff[i];
  ed.x += span * rd.x, ed.y += span * rd.y, ed.z += span * rd.z, ed.w += span * rd.w;
  eo.x += span * ro.x, eo.y += span * ro.y, eo.z += span * ro.z, eo.w += span * ro.w;
  a.strainDiag[i] = ed;
  a.strainOff[i] = eo;
  Real principal[3];
  solid::principal_values(ed.x, ed.y, ed.z, eo.x, eo.y, eo.z, principal);
  const int32_t model = solid::code_of(pr[entry::kModel]);
  // The Lee-Tarver explosive keeps its shear modulus in slot 31.
  const Real G = model == 46 ? pr[31] : pr[entry::kShear];
  const Real4<Real> fd = a.diffusionDiag[i], fo = a.diffusionOff[i];
  solid::Point<Real> q{a.densities[i],   a.energies[i],   a.pressures[i],  a.soundSpeeds[i],
                       a.positions[i].w, a.detonation[i], a.stressDiag[i], a.stressOff[i]};
  // 3: elastic trial with the stress diffusion.
  if (model != 22 && model != 57) {
    q.d.x += Real(2) * span * G * (rd.x - rd.w) + span * fd.x;
    q.d.y += Real(2) * span * G * (rd.y - rd.w) + span * fd.y;
    q.d.z += Real(2) * span * G * (rd.z - rd.w) + span * fd.z;
    q.o.x += Real(2) * span * G * ro.x + span * fo.x;
    q.o.y += Real(2) * span * G * ro.y + span * fo.y;
    q.o.z += Real(2) * span * G * ro.z + span * fo.z;
  }
  // 4: the dissipated energy into its history plane.
  const int32_t dissipation = static_cast<int32_t>(p.state_slot);
  if (dissipation > 0 && has(dissipation) && a.planes != nullptr) {
    Real& d = a.planes[uint64_t(dissipation) * a.stride + i];
    hist[dissipation] += span * d;
    d = Real(0);
  }
  // 5: the model.
  const Real rho0 = pr[entry::kDensity];
  if (model == 8) {
    solid::zero_stress(q);
  } else if (model == 1) {
    const Real K = pr[entry::kElasticBulk];
    const Real volumetric = ed.x + ed.y + ed.z;
    const Real pmin = pr[entry::kMinPressure];
    q.p = -K * volumetric;
    if (pmin != Real(0) && q.p < pmin) q.p = pmin;
    // Without an equation of state the model's own wave speed.
    q.c = std::sqrt((K + Real(4) / Real(3) * G) / rho0);
    if (time != Real(0)) {
      const Real e[6] = {ed.x - volumetric / Real(3),
                         ed.y - volumetric / Real(3),
                         ed.z - volumetric / Real(3),
                         eo.x,
                         eo.y,
                         eo.z};
      const Real ee = e[0] * e[0] + e[1] * e[1] + e[2] * e[2] +
                      Real(2) * (e[3] * e[3] + e[4] * e[4] + e[5] * e[5]);
      const Real gamma = std::sqrt(Real(2) / Real(3) * ee);
      Real scale = Real(2) * G;
      if (pr[entry::kElasticLinear] != Real(0) || pr[entry::kElasticSquare] != Real(0))
        scale +=
            Real(2) * G * gamma * (pr[entry::kElasticLinear] + pr[entry::kElasticSquare] * gamma);
      const Real f[6] = {fd.x, fd.y, fd.z, fo.x, fo.y, fo.z};
      Real S[6];
      for (int c = 0; c < 6; ++c) S[c] = scale * e[c] + span * f[c];
      if (pr[entry::kViscousModulus] != Real(0) && dt > Real(1e-20) &&
          has(plane::kRateMemory + 5)) {
        const Real tau = pr[entry::kViscousTime];
        const Real beta = tau != Real(0) ? std::exp(-dt / tau) : Real(0);
        const Real rate[6] = {rd.x, rd.y, rd.z, ro.x, ro.y, ro.z};
        for (int c = 0; c < 6; ++c) {
          Real& m = hist[plane::kRateMemory + c];
          m = beta * m + (Real(1) - beta) * rate[c];
          S[c] += pr[entry::kViscousModulus] * m;
        }
      }
      q.d = Real4<Real>{S[0], S[1], S[2], Real(0)};
      q.o = Real4<Real>{S[3], S[4], S[5], Real(0)};
    }
    const Real vm = solid::equivalent_stress(q.d, q.o);
    hist[plane::kEquivalentStress] = vm;
    if (has(plane::kPrincipalStrain)) hist[plane::kPrincipalStrain] = principal[0];
    if (has(plane::kTriaxiality)) hist[plane::kTriaxiality] = vm != Real(0) ? -q.p / vm : Real(0);
  } else {
    const ModelStep<Real> step{{rd, ro},
                               fd,
                               fo,
                               ed,
                               eo,
                               {principal[0], principal[1], principal[2]},
                               dt,
                               dt_previous,
                               span,
                               a.curveInts,
                               a.curveValues};
    if (model == 12)
      ale_reactive_explosive(pr, step, q, hist);
    else if (model == 20)
      ale_ceramic<false>(pr, step, q, hist);
    else if (model == 200)
      ale_ceramic<true>(pr, step, q, hist);
    else if (model == 21)
      ale_hjc(pr, step, q, hist);
    else if (model == 22)
      ale_foam(pr, step, q, hist);
    else if (model == 27)
      ale_granular_cap(pr, step, q, hist);
    else if (model == 34)
      ale_concrete(pr, step, q, hist, time);
    else if (model == 32)
      ale_visco_plastic(pr, step, q, hist, a.status[i]);
    else if (model == 46)
      ale_lee_tarver(pr, step, q, hist, i);
    else
      ale_metal_model(model, pr, step, q, hist, a.status[i]);
  }
  // 6: the equation of state.
  const Real rho_before = q.rho;
  ale_eos<solid::EosPass::kMaterial>(pr, q, hist, solid::block_of(p), dt, dt_previous, time,
                                     time + span, count);
  // 7: a failed particle carries no tension and no deviatoric stress.
  if (hist.state() != Real(0)) {
    if (hist[plane::kDamage] >= Real(1) && q.p < Real(0)) q.p = Real(0);
    solid::zero_stress(q);
    hist[plane::kEquivalentStress] = Real(0);
  }
  a.pressures[i] = q.p;
  a.soundSpeeds[i] = q.c;
  a.energies[i] = q.e;
  a.stressDiag[i] = q.d;
  a.stressOff[i] = q.o;
  if (q.rho != rho_before) {
    a.densities[i] = q.rho;
    a.volumes[i] = a.velocities[i].w / q.rho;
  }
  // 8: the checks.
  const char* what = nullptr;
  if (suspicious(q.c)) {
    what = "SoundSpeed";
  } else if (suspicious(hist[plane::kEquivalentStress])) {
    what = "VM Stress";
  } else if (has(plane::kPlasticStrain) && suspicious(hist[plane::kPlasticStrain])) {
    what = "Epsp";
  } else if (has(plane::kDamage) && suspicious(hist[plane::kDamage])) {
    what = "Dmg";
  } else if (solid::code_of(pr[entry::kEos]) == 6 && has(plane::kMeltCap) &&
             suspicious(hist[plane::kMeltCap])) {
    what = "Tm";
  }
  if (what == nullptr) return;
  a.status[i] = 1;
  const auto value = [&](int k) { return has(k) ? double(hist[k]) : 0.0; };
  printf(
      "\n Warning: particle %i eroded in Material for suspicious %s / *SPH line %i SoundSpeed = "
      "%e Pressure = %e VM Stress = %e Epsp = %e Dmg = %e Tm = %e Eps_I = %e\n ",
      static_cast<int>(i), what, static_cast<int>(part) + 1, double(q.c), double(q.p),
      value(plane::kEquivalentStress), value(plane::kPlasticStrain), value(plane::kDamage),
      value(plane::kMeltCap), value(plane::kPrincipalStrain));
}

// Stable step of host particle i: the sound (or fastest relative) speed
// limit, the force limit 0.25 sqrt(h m / |F|) and, for the reactive
// explosive (model 12), the burn limit of its fraction rate; 1e15 for a
// particle that must not limit it.
template <class Real>
KESTROM_HD inline Real ale_time_step(const Real4<Real>& x, const Real4<Real>& v,
                                     const Real4<Real>& xsph, Real c, Real p, const Real4<Real>& F,
                                     const Real* pr) {
  const Real alpha = pr[5];
  const Real h = x.w, m = v.w;
  const Real speed = c > xsph.w ? c : xsph.w;
  const Real dt1 = Real(0.3) * h / ((Real(1) + Real(1.2) * alpha) * speed);
  const Real force = std::sqrt(F.x * F.x + F.y * F.y + F.z * F.z + F.w * F.w);
  const Real dt2 = force <= Real(1e-15) ? Real(2.5e14) : Real(0.25) * std::sqrt(h * m / force);
  Real dt3 = Real(1e15);
  if (solid::code_of(pr[entry::kModel]) == 12) {
    Real front = pr[50] * h / pr[44];
    if (!(front < Real(1e15))) front = Real(1e15);
    const Real base = p > Real(1e-6) ? p : Real(1e-6);
    const Real burn = solid::clamp(pr[50] / (Real(1.5) * pr[51] * power_of(base, pr[53])), Real(0),
                                   Real(1e15));
    dt3 = front > burn ? front : burn;
  }
  Real step = dt1 < dt2 ? dt1 : dt2;
  step = step < dt3 ? step : dt3;
  if (step != step || step < Real(2e-15)) step = Real(1e15);
  return step;
}

}  // namespace vesk::ale
