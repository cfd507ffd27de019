// What the strength models of the Solid Nerivald-ALE material update
// (formulation 1006) share: the failed-particle rule, the radial return
// with one secant correction and the rate iterations, the smoothed
// effective strain rate, damage types 1, 2, 5 and 12 and the failure at
// D = 1. They run on the trial deviator of the material update. The rate
// iterations, the Zerilli-Armstrong flow stress and the damage criteria are
// the solid particles' (solid_metal_bodies.h, solid_return_bodies.h).
#pragma once

#include <cmath>
#include <cstdint>

#include "numerics.h"
#include "solid_metal_bodies.h"

namespace vesk::ale {

using solid::DamageInput;
using solid::History;
using solid::Point;

// History planes of the metal models, counted from 0.
namespace metal_plane {
inline constexpr int kEquivalentStress = 0;
inline constexpr int kPlasticStrain = 1;
inline constexpr int kDamage = 2;
inline constexpr int kTemperature = 3;
inline constexpr int kRate = 4;  // smoothed effective or plastic strain rate
inline constexpr int kSecondDamage = 5;
inline constexpr int kMelt = 6;  // melting temperature of model 41
inline constexpr int kPrincipalStrain = 7;
inline constexpr int kTriaxiality = 8;  // model 11: its yield stress A (read only)
inline constexpr int kYieldBeforeReturn = 9;
inline constexpr int kYield = 10;  // current yield stress (3, 41); work indicator (11)
inline constexpr int kWork = 12;   // model 11: work integral
}  // namespace metal_plane

// What a model reads besides the particle, its history and its record.
template <class Real>
struct ModelStep {
  solid::Rate<Real> rate;                // strain rate; its mean in rate.d.w
  Real4<Real> diffusion_d, diffusion_o;  // stress diffusion rate
  Real4<Real> strain_d, strain_o;        // accumulated strain
  Real principal[3];                     // its principal values, largest first
  Real dt, dt_previous, span;            // Δt, the previous Δt and Δt̄
  const int32_t* curve_ints;
  const double* curve_values;
};

template <class Real>
KESTROM_HD inline Real max_of(Real a, Real b) {
  return a > b ? a : b;
}

// Models 2, 3 and 32: a particle damaged through carries no deviator, keeps
// D = 1 with code 222, and is eroded when the record asks for it (slot 47).
// True when the model ends here.
template <class Real>
KESTROM_HD inline bool ale_damaged_through(const Real* pr, Point<Real>& q,
                                           const History<Real>& hist, uint32_t& status) {
  if (!(hist[metal_plane::kDamage] >= Real(1))) return false;
  solid::zero_stress(q);
  hist[metal_plane::kEquivalentStress] = Real(0);
  hist[metal_plane::kDamage] = Real(1);
  hist.set_state(Real(solid::state::kDamaged));
  if (solid::code_of(pr[solid::entry::kErosion]) == 1) status = 1;
  return true;
}

// Radial return with one secant correction on the yield function σy(εp):
// elastic below 1.00001·σy; otherwise Δεp0 = (σvm − σy)/(3G), the secant to
// σy(εp + Δεp0) with its denominator at least (σvm − σy)/2. Scales S and
// σvm; returns Δεp.
template <class Real, class Yield>
KESTROM_HD inline Real sphvonMises_2_ale(Point<Real>& q, Real& seq, const Yield& yield, Real eps_p,
                                         Real three_g) {
  const Real sy = yield(eps_p);
  Real de0 = Real(0);
  if (!solid::sphvonMises_1(seq, sy, three_g, de0)) return Real(0);
  return solid::sphvonMises_2(q, seq, sy, yield(eps_p + de0), de0);
}

// The rate iterations of models 3 (multiplicative and additive rate
// functions) and 41: the solid particles' bisections on the plastic strain
// rate. Each scales S and σvm and returns Δεp; `rate` carries the stored
// rate in and the final rate out.
template <class Real>
KESTROM_HD inline Real sphvonMises_2_ale_rate(Point<Real>& q, Real& seq, Real sy, Real s1,
                                              Real three_g, Real dt, Real p, Real c, Real& rate) {
  return solid::rate_iteration(q, seq, sy, s1, three_g, dt, solid::RateMultiplier<Real>{p, c},
                               rate);
}
template <class Real>
KESTROM_HD inline Real sphvonMises_2_ale_rate_mu(Point<Real>& q, Real& seq, Real sy, Real s1,
                                                 Real three_g, Real dt, Real p, Real c, Real ca,
                                                 Real& rate) {
  return solid::rate_iteration(q, seq, sy, s1, three_g, dt, solid::RateAddend<Real>{p, c, ca},
                               rate);
}
template <class Real>
KESTROM_HD inline Real sphvonMises_2_ZA_ale(Point<Real>& q, Real& seq,
                                            const solid::ZerilliArmstrong<Real>& flow, Real eps_p,
                                            Real de0, Real three_g, Real span, Real& rate) {
  return solid::za_iteration(q, seq, flow, eps_p, de0, three_g, span, rate);
}

// T + β·Δεp·σvm/(ρ0·Cp), at most t_max; T unchanged without Cp.
template <class Real>
KESTROM_HD inline Real heated(Real t, Real dep, Real seq, Real rho0, Real cp, Real beta,
                              Real t_max) {
  if (cp == Real(0)) return t;
  const Real next = t + solid::plastic_heating(dep, seq, rho0, cp, beta);
  return next < t_max ? next : t_max;
}

// Smoothed effective strain rate 0.9·(plane 4) + 0.1·ε̇eq, with the mean
// rate counted once more among the squares; stored in plane 4.
template <class Real>
KESTROM_HD inline Real ale_effective_rate(const History<Real>& hist, const solid::Rate<Real>& r) {
  Real& plane = hist[metal_plane::kRate];
  plane = Real(0.9) * plane + Real(0.1) * solid::equivalent_rate(r);
  return plane;
}

// Damage type 1: Johnson-Cook fracture strain, at least slot 56.
template <class Real>
KESTROM_HD inline void sphdamage_jc_ale(const Real* pr, const DamageInput<Real>& in, Real& damage) {
  if (in.dep == Real(0)) return;
  Real ef = solid::jc_fracture_strain(pr, in);
  if (ef < pr[56]) ef = pr[56];
  if (ef > Real(0)) damage += in.dep / ef;
}

// Damage type 2: Cockcroft-Latham work of the largest principal stress with
// the Lode weight 1 + slot 56·(ξ² − 1); D from W (plane 5) once W passes
// slot 54/slot 48. D never falls, so a damage the tensile failure of the
// equation of state has grown stays.
template <class Real>
KESTROM_HD inline void sphdamage_cl_ale(const Real* pr, const DamageInput<Real>& in,
                                        const Point<Real>& q, Real& damage, Real& w) {
  Real next = damage;
  solid::sphdamage_cl(pr, in, q, next, w);
  if (next > damage) damage = next;
}

// Damage type 5: the accumulated strain against its limits (slots 48-52:
// equivalent strain, largest and smallest principal strain, volumetric
// strain, deviatoric equivalent strain; a zero slot is no limit). The
// damage is the largest ratio reached so far, not a sum over the updates:
// a particle held at a constant strain keeps its damage.
template <class Real>
KESTROM_HD inline void sphdamage_strain_ale(const Real* pr, const ModelStep<Real>& s,
                                            Real& damage) {
  const Real4<Real>& d = s.strain_d;
  const Real4<Real>& o = s.strain_o;
  const Real shear = Real(2) * (o.x * o.x + o.y * o.y + o.z * o.z);
  const Real volumetric = d.x + d.y + d.z;
  const Real third = volumetric / Real(3);
  const Real a = d.x - third, b = d.y - third, c = d.z - third;
  const Real measure[5] = {
      std::sqrt(Real(2) / Real(3) * (d.x * d.x + d.y * d.y + d.z * d.z + shear)), s.principal[0],
      s.principal[2], volumetric, std::sqrt(Real(2) / Real(3) * (a * a + b * b + c * c + shear))};
  for (int k = 0; k < 5; ++k) {
    const Real limit = pr[48 + k];
    if (limit == Real(0)) continue;
    const Real ratio = measure[k] / limit;
    if (ratio > damage) damage = ratio;
  }
}

// Damage type 12: the solid particles' Hosford-Coulomb criterion with its
// spall variable in plane 5 (slots 48-56).
template <class Real>
KESTROM_HD inline void sphdamage_hc_ale(const Real* pr, const DamageInput<Real>& in,
                                        const Point<Real>& q, Real& damage, Real& w) {
  solid::sphdamage_hc(pr, in, q, damage, w);
}

// The damage type of slot 46 after the return (1, 2, 5, 12; others none),
// inlined into each model so that its inputs stay in registers.
template <class Real>
KESTROM_HD KESTROM_INLINE inline void ale_damage(const Real* pr, const ModelStep<Real>& s,
                                                 const DamageInput<Real>& in, const Point<Real>& q,
                                                 Real& damage, Real& w) {
  switch (solid::code_of(pr[solid::entry::kDamageModel])) {
    case 1:
      sphdamage_jc_ale(pr, in, damage);
      break;
    case 2:
      sphdamage_cl_ale(pr, in, q, damage, w);
      break;
    case 5:
      sphdamage_strain_ale(pr, s, damage);
      break;
    case 12:
      sphdamage_hc_ale(pr, in, q, damage, w);
      break;
    default:
      break;
  }
}

// What every metal model stores at its end: D reaching 1 sets code 222 and
// clears the deviator; planes 0-3, 5, 7 and, unless the model reads it,
// plane 8.
template <class Real>
KESTROM_HD inline void ale_metal_store(Point<Real>& q, const History<Real>& hist,
                                       const ModelStep<Real>& s, Real eps_p, Real damage, Real t,
                                       Real w, bool triaxiality) {
  if (damage >= Real(1)) {
    damage = Real(1);
    hist.set_state(Real(solid::state::kDamaged));
    solid::zero_stress(q);
  }
  const Real seq = solid::equivalent_stress(q.d, q.o);
  hist[metal_plane::kEquivalentStress] = seq;
  hist[metal_plane::kPlasticStrain] = eps_p;
  hist[metal_plane::kDamage] = damage;
  hist[metal_plane::kTemperature] = t;
  hist[metal_plane::kSecondDamage] = w;
  hist[metal_plane::kPrincipalStrain] = s.principal[0];
  if (triaxiality) hist[metal_plane::kTriaxiality] = seq != Real(0) ? -q.p / seq : Real(0);
}

// The damage input of a return: the rate is Δεp/Δt where the model's rate
// is 0.
template <class Real>
KESTROM_HD inline DamageInput<Real> damage_input(Real dep, Real rate, Real seq,
                                                 const Point<Real>& q, Real t, Real dt) {
  return DamageInput<Real>{dep, solid::rate_or_increment(rate, dep, dt), seq, q.p, t, dt};
}

}  // namespace vesk::ale
