// The Solid Nerivald-ALE models that run the element library's point bodies
// on a particle: the damage hook through which those bodies apply the
// particle damage types of slot 46 (foam 22 and visco-plastic 32), and the
// visco-plastic model 32.
#pragma once

#include <cmath>
#include <cstdint>

#include "materials/models/curve_lookup.h"
#include "materials/models/mat_visco_plastic.h"
#include "solid_ale_strength_bodies.h"

namespace vesk::ale {

// The element bodies' damage hook applying damage type 1, 2, 5 or 12 of the
// record (slots 46, 48-56) with the body's deviator, pressure and plastic
// increment; the rate is Δεp/Δt where the body gives none.
template <class Real>
struct AleDamageHook {
  const Real* pr;
  const ModelStep<Real>* step;
  Real temperature;
  KESTROM_HD void operator()(const double*, double& d, double& d2, const ::DamageInput& in) const {
    const double* s = in.deviator;
    const solid::Point<Real> q{Real(0), Real(0), Real(in.pressure), Real(0), Real(0), Real(0),
                               Real4<Real>{Real(s[0]), Real(s[1]), Real(s[2]), Real(0)},
                               Real4<Real>{Real(s[3]), Real(s[4]), Real(s[5]), Real(0)}};
    const solid::DamageInput<Real> di = damage_input(
        Real(in.plastic_increment), Real(in.rate), Real(in.effective_stress), q, temperature,
        step->dt);
    Real damage = Real(d), w = Real(d2);
    ale_damage(pr, *step, di, q, damage, w);
    d = double(damage), d2 = double(w);
  }
};

// Element record of the damage block: the hook runs when slot 46 names a
// type; failure mode 0 clears the deviator of a point damaged through.
template <class Real>
KESTROM_HD inline void ale_damage_record(const Real* pr, double* cmat) {
  cmat[mat_slot::kDamageModel] = double(solid::code_of(pr[solid::entry::kDamageModel]));
  cmat[mat_slot::kFailureMode] = 0.0;
}

// Model 32, visco-plasticity: the element body's elastic-plastic branch with
// Voce hardening scaled by temperature and pressure, its nonlinear elastic
// branch and its viscous branch on the filtered strain rate, at the
// particle's pressure. Slots 31 E, 33 G, 34-43 the card's sigma_0, Q1, C1,
// Q2, C2, viscous curve, filter time, alpha, beta and m, 44 the start
// temperature (the room temperature of the thermal factor), 45 Tm, 59 Cp,
// 60 the heated fraction of the plastic work; damage by slots 46-56.
// Planes: 1 εp, 2 D, 3 T, 4 the equivalent filtered strain rate, 5 the
// second damage value, 10-15 the stress of the nonlinear elastic and viscous
// branches of the last update (the elastic-plastic branch is the rotated
// trial stress less it), 16-21 the filtered strain rate.
template <class Real>
KESTROM_HD inline void ale_visco_plastic(const Real* pr, const ModelStep<Real>& s, Point<Real>& q,
                                         const History<Real>& hist, uint32_t& status) {
  namespace mp = metal_plane;
  namespace vh = visco_plastic_hist;
  namespace vs = visco_plastic_slot;
  constexpr int kBranches = 10, kFilteredRate = 16;
  if (ale_damaged_through(pr, q, hist, status)) return;
  double cmat[mat_slot::kRecordWidth] = {};
  const double g = double(pr[solid::entry::kShearModulus]);
  cmat[mat_slot::kDensity] = double(pr[solid::entry::kDensity]);
  cmat[mat_slot::kYoungsModulus] = double(pr[31]);
  cmat[mat_slot::kShearModulus] = g;
  for (int k = 0; k < 10; ++k) cmat[vs::kYield + k] = double(pr[34 + k]);
  cmat[vs::kRoomTemperature] = double(pr[44]);
  cmat[vs::kMeltTemperature] = double(pr[45]);
  cmat[vs::kElasticExponent] = 2.0;
  cmat[mat_slot::kReferenceTemperature] = double(pr[44]);
  cmat[mat_slot::kHeatCapacity] = double(pr[59]);
  cmat[mat_slot::kPlasticWorkConversion] = double(pr[60]);
  ale_damage_record(pr, cmat);

  const double span = double(s.span);
  const double deps[6] = {span * s.rate.d.x,       span * s.rate.d.y,
                          span * s.rate.d.z,       2.0 * span * s.rate.o.x,
                          2.0 * span * s.rate.o.y, 2.0 * span * s.rate.o.z};
  const double strain[6] = {s.strain_d.x,       s.strain_d.y,       s.strain_d.z,
                            2.0 * s.strain_o.x, 2.0 * s.strain_o.y, 2.0 * s.strain_o.z};
  // The elastic-plastic branch's elastic strain before the increment, from
  // the trial stress: 2G·(e + Δe') = trial − the other branches.
  const double trial[6] = {q.d.x, q.d.y, q.d.z, q.o.x, q.o.y, q.o.z};
  const double dmean = (deps[0] + deps[1] + deps[2]) / 3.0;
  double state[vh::kCount] = {};
  for (int i = 0; i < 6; ++i) {
    const double increment = i < 3 ? deps[i] - dmean : 0.5 * deps[i];
    state[vh::kElasticStrain + i] = (trial[i] - double(hist[kBranches + i])) / (2.0 * g) - increment;
    state[vh::kRate + i] = double(hist[kFilteredRate + i]);
  }
  const double eps_p = double(hist[mp::kPlasticStrain]);
  state[vh::kPlasticStrain] = eps_p;
  state[vh::kDamage] = double(hist[mp::kDamage]);
  state[vh::kDamage2] = double(hist[mp::kSecondDamage]);
  state[vh::kTemperature] = double(hist[mp::kTemperature]);

  double stress[6] = {};
  double bfac = 0.0, shear = 0.0, xi = 0.0;
  int32_t counter = 0;
  const double p = double(q.p);
  const AleDamageHook<Real> damage{pr, &s, hist[mp::kTemperature]};
  // The step of the body is Δt̄, so that its rate filter sees ε̇ itself.
  mat_visco_plastic_at_pressure_(strain, deps, p, -p, stress, counter, state, cmat, bfac, shear,
                                 xi, span, TabulatedCurves{s.curve_ints, s.curve_values}, damage);

  // The deviator of the three branches; the pressure stays the particle's.
  const double mean = (stress[0] + stress[1] + stress[2]) / 3.0;
  const double dev[6] = {stress[0] - mean, stress[1] - mean, stress[2] - mean,
                         stress[3],        stress[4],        stress[5]};
  q.d = Real4<Real>{Real(dev[0]), Real(dev[1]), Real(dev[2]), Real(0)};
  q.o = Real4<Real>{Real(dev[3]), Real(dev[4]), Real(dev[5]), Real(0)};
  for (int i = 0; i < 6; ++i) {
    hist[kBranches + i] = Real(dev[i] - 2.0 * g * state[vh::kElasticStrain + i]);
    hist[kFilteredRate + i] = Real(state[vh::kRate + i]);
  }
  hist[mp::kRate] = Real(visco_plastic_equivalent_(state + vh::kRate));
  ale_metal_store(q, hist, s, Real(state[vh::kPlasticStrain]), Real(state[vh::kDamage]),
                  Real(state[vh::kTemperature]), Real(state[vh::kDamage2]), true);
}

}  // namespace vesk::ale
