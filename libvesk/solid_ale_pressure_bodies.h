// Pressure-dependent and reactive models of the Solid Nerivald-ALE material
// update (formulation 1006): the reactive explosive 12 (Murnaghan solid,
// JWL-type products, pressure-driven burn), the ceramics 20 and 200 (the
// shared ceramic body on the 3-D trial stress), the Holmquist-Johnson-Cook
// form 21, the foam 22 (the element library's FOAM point body), the
// granular cap 27 and the concrete 34 (the solid particles' code-34 body on the same
// slots and planes). Each sets its own pressure and sound speed; an
// equation of state selected by slot 9 overwrites them.
#pragma once

#include <cmath>
#include <cstdint>

#include "ceramic_strength_body.h"
#include "materials/models/mat_foam.h"
#include "solid_ale_element_bodies.h"
#include "solid_ale_strength_bodies.h"
#include "solid_brittle_bodies.h"
#include "solid_concrete_body.h"

namespace vesk::ale {

// The step as the solid particles' bodies read it.
template <class Real>
KESTROM_HD inline solid::StepInput<Real> step_input(const ModelStep<Real>& s) {
  return solid::StepInput<Real>{s.rate, s.dt, s.dt_previous, s.span, s.curve_ints, s.curve_values};
}

// x^e, 1 when the base is 1 or the exponent 0.
template <class Real>
KESTROM_HD inline Real power_of(Real x, Real e) {
  return (x == Real(1) || e == Real(0)) ? Real(1) : std::pow(x, e);
}

// Model 12: the unreacted solid's strength on S/(1 − F), the pressure and
// sound speed of the mixture of products and Murnaghan solid by the reacted
// fraction F (planes 2 and 5), and the burn driven by the pressure (plus
// the viscous pressure in compression when slot 49 is 1).
template <class Real>
KESTROM_HD inline void ale_reactive_explosive(const Real* pr, const ModelStep<Real>& s,
                                              Point<Real>& q, const History<Real>& hist) {
  namespace mp = metal_plane;
  const Real rho0 = pr[solid::entry::kDensity];
  const Real f_old = hist[mp::kDamage], f_stored = hist[mp::kSecondDamage];
  Real eps_p = hist[mp::kPlasticStrain];
  const Real a = pr[34], b = pr[35], n = pr[36];
  if ((a != Real(0) || b != Real(0)) && f_old < Real(0.999999)) {
    solid::scale_stress(q, Real(1) / (Real(1) - f_old));
    const auto yield = [&](Real eps) { return a + b * std::pow(eps, n); };
    Real seq = solid::equivalent_stress(q.d, q.o);
    eps_p += sphvonMises_2_ale(q, seq, yield, eps_p, Real(3) * pr[solid::entry::kShearModulus]);
  } else {
    solid::zero_stress(q);
  }
  // Products and unreacted solid.
  const Real V = rho0 / q.rho;
  const Real aj = pr[37], bj = pr[38], cj = pr[39], r1 = pr[40], r2 = pr[41], w = pr[42];
  const Real e1 = std::exp(-r1 * V), e2 = std::exp(-r2 * V);
  const Real pg = aj * e1 + bj * e2 + cj / std::pow(V, w + Real(1));
  const Real cg2 =
      V * V / rho0 * (r1 * aj * e1 + r2 * bj * e2 + (w + Real(1)) * cj / std::pow(V, w + Real(2)));
  const Real n_m = pr[45], kappa = pr[46], compression = Real(1) / V;
  const Real ps = (compression == Real(1) || n_m == Real(0))
                      ? Real(0)
                      : (std::pow(compression, n_m) - Real(1)) / (n_m * kappa);
  const Real cs2 = power_of(compression, n_m - Real(1)) / (rho0 * kappa);
  const Real floor = pr[44] * (Real(1) - f_old);
  Real p, c2;
  if (f_old <= Real(0)) {
    p = ps, c2 = cs2;
  } else if (f_old < Real(1)) {
    p = max_of(Real(0), f_old * pg + (Real(1) - f_old) * ps);
    c2 = max_of(max_of(Real(1e-9), floor * floor),
                       f_old * cg2 + (Real(1) - f_old) * cs2);
  } else {
    p = max_of(Real(0), pg);
    c2 = max_of(max_of(Real(1e-9), floor * floor), cg2);
  }
  q.p = max_of(pr[solid::entry::kMinPressure], p);
  q.c = max_of(Real(1e-9), std::sqrt(c2));
  // The burn.
  Real f = f_old;
  if (q.p > pr[47] || f_old > Real(0)) {
    double viscous = 0.0;
    const double rate_v = 3.0 * double(s.rate.d.w);
    if (solid::code_of(pr[49]) == 1 && rate_v < 0.0) {
      const double alpha = pr[5], beta = pr[6] < Real(0) ? pr[5] : pr[6];
      const double h = q.h, rho = q.rho;
      viscous = beta * h * h * rho * rate_v * rate_v + alpha * h * rho * double(q.c) * -rate_v;
    }
    const Real x = max_of(Real(0), Real((viscous + double(q.p)) / double(pr[48])));
    Real df = s.span * pr[51] * power_of(x, pr[53]) * power_of(Real(1) - f_old, pr[54]) *
              power_of(f_old, pr[52]);
    if (df > pr[50]) df = pr[50];
    f = solid::clamp(f_stored + df, Real(0), Real(1));
  }
  solid::scale_stress(q, Real(1) - f);
  hist[mp::kEquivalentStress] = solid::equivalent_stress(q.d, q.o);
  hist[mp::kPlasticStrain] = eps_p * (Real(1) - f);
  hist[mp::kDamage] = f;
  hist[mp::kSecondDamage] = f;
  hist[mp::kRate] = s.span != Real(0) ? (f - f_stored) / s.span : Real(0);
}

// Models 20 and 200: the ceramic body on σvm of the trial deviator and the
// rate measure √(0.66667·Σd² + 1.33333·Σs²); ΔP in plane 4, D in plane 2,
// εp in plane 1; its failure flags 1 (D = 1) and 2 (tension) are the
// failure codes.
template <bool Capped, class Real>
KESTROM_HD inline void ale_ceramic(const Real* pr, const ModelStep<Real>& s, Point<Real>& q,
                                   const History<Real>& hist) {
  namespace mp = metal_plane;
  const ceramic::CeramicParameters<Real> k =
      ceramic::ceramic_parameters(pr, pr[solid::entry::kShearModulus]);
  ceramic::CeramicState<Real> c{};
  c.seq = solid::equivalent_stress(q.d, q.o);
  c.rate = solid::effective_rate(s.rate);
  c.mu = q.rho / pr[solid::entry::kDensity] - Real(1);
  c.bulking = hist[mp::kRate];
  c.damage = hist[mp::kDamage];
  ceramic::ceramic_strength<Capped>(k, c);
  solid::scale_stress(q, c.scale);
  q.p = c.pressure;
  q.c = c.sound;
  hist[mp::kEquivalentStress] = solid::equivalent_stress(q.d, q.o);
  hist[mp::kPlasticStrain] += c.plastic;
  hist[mp::kDamage] = c.damage;
  hist[mp::kRate] = c.bulking;
  if (c.flag != 0) hist.set_state(Real(c.flag));
}

// Model 21: the solid particles' Holmquist-Johnson-Cook body in its
// Solid Nerivald-ALE form (the crushing increment damages too; no failure
// code); planes 1 εp, 2 D, 4 μp.
template <class Real>
KESTROM_HD inline void ale_hjc(const Real* pr, const ModelStep<Real>& s, Point<Real>& q,
                               const History<Real>& hist) {
  solid::hjc_concrete<Real, true>(pr, q, hist, step_input(s));
}

// Model 22: the element library's FOAM point body on the particle, without
// the update's elastic trial: slots 33 G, 34 K, 35 the cap curve, 36 the
// tensile cut-off, 37 the damping factor (the smoothing length as the
// element size); its state (damping stress, compaction, εp, D, second
// damage) in planes 7-16. The body works on the whole stress −p·I + S and
// the accumulated strain (engineering shears). Damage follows the type of
// slot 46 (slots 48-56) on the capped stress; D = 1 sets code 222 and the
// point loses its largest principal stress.
template <class Real>
KESTROM_HD inline void ale_foam(const Real* pr, const ModelStep<Real>& s, Point<Real>& q,
                                const History<Real>& hist) {
  namespace mp = metal_plane;
  constexpr int kState = 7;
  double cmat[mat_slot::kRecordWidth] = {};
  cmat[mat_slot::kDensity] = double(pr[solid::entry::kDensity]);
  cmat[mat_slot::kShearModulus] = double(pr[33]);
  cmat[mat_slot::kBulkModulus] = double(pr[34]);
  cmat[foam_slot::kCurve] = double(pr[35]);
  cmat[foam_slot::kTensileCutoff] = double(pr[36]);
  cmat[foam_slot::kDamping] = double(pr[37]);
  const double strain[6] = {s.strain_d.x,       s.strain_d.y,       s.strain_d.z,
                            2.0 * s.strain_o.x, 2.0 * s.strain_o.y, 2.0 * s.strain_o.z};
  const double span = s.span;
  const double deps[6] = {span * s.rate.d.x,       span * s.rate.d.y,
                          span * s.rate.d.z,       2.0 * span * s.rate.o.x,
                          2.0 * span * s.rate.o.y, 2.0 * span * s.rate.o.z};
  double stress[6] = {q.d.x - q.p, q.d.y - q.p, q.d.z - q.p, q.o.x, q.o.y, q.o.z};
  double state[foam_hist::kCount];
  for (int k = 0; k < foam_hist::kCount; ++k) state[k] = hist[kState + k];
  ale_damage_record(pr, cmat);
  int32_t failed = 0;
  const TabulatedCurves curves{s.curve_ints, s.curve_values};
  mat_foam_point(strain, deps, stress, double(q.h), state, cmat, failed, double(s.dt), curves,
                 AleDamageHook<Real>{pr, &s, Real(0)});
  const double mean = (stress[0] + stress[1] + stress[2]) / 3.0;
  q.p = Real(-mean);
  q.d = Real4<Real>{Real(stress[0] - mean), Real(stress[1] - mean), Real(stress[2] - mean),
                    Real(0)};
  q.o = Real4<Real>{Real(stress[3]), Real(stress[4]), Real(stress[5]), Real(0)};
  for (int k = 0; k < foam_hist::kCount; ++k) hist[kState + k] = Real(state[k]);
  hist[mp::kEquivalentStress] = solid::equivalent_stress(q.d, q.o);
  hist[mp::kDamage] = Real(state[foam_hist::kDamage]);
  hist[mp::kSecondDamage] = Real(state[foam_hist::kDamage2]);
  if (state[foam_hist::kDamage] >= 1.0) hist.set_state(Real(solid::state::kDamaged));
}

// Model 27, granular cap: the pressure follows the volumetric strain rate
// with K = E/(3(1 − 2ν)); on the cap (p ≥ r·Pc) an elliptic return of at
// most 10 passes moves the deviator and the volumetric plastic strain; on
// the cone and in tension the deviator is limited to the shear strength
// (plane 6), with damage by the plastic strain; planes 1 εp, 2 D, 4 εv,
// 5 εvp.
template <class Real>
KESTROM_HD inline void ale_granular_cap(const Real* pr, const ModelStep<Real>& s, Point<Real>& q,
                                        const History<Real>& hist) {
  namespace mp = metal_plane;
  constexpr int kVolumetric = 4, kVolumetricPlastic = 5, kShearStrength = 6;
  const Real bulk = pr[31] / (Real(3) * (Real(1) - Real(2) * pr[32]));
  const Real g3 = Real(3) * pr[solid::entry::kShearModulus];
  const int32_t cap_curve = solid::code_of(pr[34]), tension_curve = solid::code_of(pr[35]);
  const Real ratio = pr[36], shear_factor = pr[37], shear_limit = pr[38];
  const Real divisor = pr[39], exponent = pr[40];
  const bool tension_fails = pr[41] == Real(0);
  Real eps_p = hist[mp::kPlasticStrain], damage = hist[mp::kDamage];
  Real eps_vp = hist[kVolumetricPlastic];
  const Real d_ev = s.span * (s.rate.d.x + s.rate.d.y + s.rate.d.z);
  const Real eps_v = hist[kVolumetric] - d_ev;
  Real p = q.p - bulk * d_ev;
  const Real pc_cap = max_of(
      Real(1e-10), solid::curve_value<Real>(s.curve_ints, s.curve_values, cap_curve, eps_vp));
  const Real t = (tension_curve == 0 || damage >= Real(1))
                     ? Real(0)
                     : solid::curve_value<Real>(s.curve_ints, s.curve_values, tension_curve, eps_vp);
  const Real s_max = shear_limit < shear_factor * pc_cap ? shear_limit : shear_factor * pc_cap;
  const Real x = ratio != Real(0) ? p / (ratio * pc_cap) : Real(0);
  Real seq = solid::equivalent_stress(q.d, q.o);
  if (x >= Real(1)) {
    const Real a = ratio * pc_cap;
    const Real b = max_of((Real(1) - ratio) * pc_cap, Real(1e-10));
    const Real qs = max_of(s_max + t, Real(1e-10));
    Real pc = p - a;
    Real f = (seq / qs) * (seq / qs) + (pc / b) * (pc / b);
    for (int pass = 0; pass < 10 && std::sqrt(f) - Real(1) > Real(0.001); ++pass) {
      const Real rf = std::sqrt(f);
      const Real nq = seq / (rf * qs * qs), np = pc / (rf * b * b);
      const Real lambda = (rf - Real(1)) / (nq * nq + np * np);
      if (seq != Real(0)) {
        const Real scale = max_of(Real(0), Real(1) - nq * lambda / seq);
        solid::scale_stress(q, scale);
        seq *= scale;
        eps_p += seq * (Real(1) - scale) / g3;
      }
      if (pc != Real(0)) {
        const Real step = np * lambda / pc;
        const Real d_vp = pc * (step < Real(1) ? step : Real(1)) / bulk;
        eps_vp += d_vp;
        p -= bulk * d_vp;
        pc = p - a;
        if (eps_v > eps_vp) damage = Real(0);
      }
      f = (seq / qs) * (seq / qs) + (pc / b) * (pc / b);
    }
    hist[kShearStrength] = qs;
  } else {
    Real qy;
    if (x >= Real(0)) {
      qy = s_max * x + t;
    } else if (tension_fails && t != Real(0)) {
      const Real share = std::fabs(p) / std::fabs(t);
      qy = t * (Real(1) - (share < Real(1) ? share : Real(1)));
    } else {
      qy = hist[kShearStrength];
    }
    qy = max_of(Real(0), qy);
    hist[kShearStrength] = qy;
    if (seq > qy) {
      const Real scale = qy / seq;
      solid::scale_stress(q, scale);
      const Real dep = seq * (Real(1) - scale) / g3;
      seq *= scale;
      eps_p += dep;
      if (divisor != Real(0) && pc_cap > Real(0))
        damage += dep * power_of(Real(1) - p / pc_cap, exponent) / divisor;
    }
  }
  if (tension_fails && p <= -t) damage = Real(1);
  if (damage >= Real(1)) {
    damage = Real(1);
    p = max_of(Real(0), p);
  }
  q.p = p;
  hist[mp::kEquivalentStress] = solid::equivalent_stress(q.d, q.o);
  hist[mp::kPlasticStrain] = eps_p;
  hist[mp::kDamage] = damage;
  hist[kVolumetric] = eps_v;
  hist[kVolumetricPlastic] = eps_vp;
}

// Model 34: the solid particles' concrete body on the same slots and on
// planes 4 to 23.
template <class Real>
KESTROM_HD inline void ale_concrete(const Real* pr, const ModelStep<Real>& s, Point<Real>& q,
                                    const History<Real>& hist, Real time) {
  solid::concrete(pr, q, hist, step_input(s), time);
}

}  // namespace vesk::ale
