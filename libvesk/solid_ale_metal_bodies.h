// Metal strength models of the Solid Nerivald-ALE material update
// (formulation 1006): 2 (Johnson-Cook), 3 (hardening curve with rate), 11
// (Johnson-Cook form with a per-particle yield stress and a work
// indicator), 41 (Zerilli-Armstrong) and 57 (Steinberg-Guinan with
// melting), on the trial deviator of the update and the shared return and
// damage of solid_ale_strength_bodies.h.
#pragma once

#include <cmath>
#include <cstdint>

#include "solid_ale_strength_bodies.h"

namespace vesk::ale {

// Model 2, Johnson-Cook: σy = s·θ·R·(A + B·εp^n), or with Crate ≠ 0 the
// additive form s·(θ·(A + B·εp^n) + Crate·(ε̇/ε̇0)^C). Inlined into the model
// dispatch: the most used model, whose call frame cost a tenth of its update.
template <class Real>
KESTROM_HD KESTROM_INLINE inline void ale_johnson_cook(const Real* pr, const ModelStep<Real>& s,
                                                       Point<Real>& q, const History<Real>& hist,
                                                       uint32_t& status) {
  if (ale_damaged_through(pr, q, hist, status)) return;
  const Real a = pr[34], b = pr[35], n = pr[36], c = pr[37], m = pr[38];
  const Real t_room = pr[39], t_melt = pr[40], rate0 = pr[41], cp = pr[42], beta = pr[43];
  const Real c_rate = pr[45];
  Real eps_p = hist[metal_plane::kPlasticStrain], damage = hist[metal_plane::kDamage];
  Real t = hist[metal_plane::kTemperature], w = hist[metal_plane::kSecondDamage];
  const Real rate = ale_effective_rate(hist, s.rate);
  const Real theta = solid::thermal_softening(t, m, t_room, t_melt);
  Real r;
  if (c_rate == Real(0))
    r = (c != Real(0) && rate >= rate0) ? Real(1) + c * std::log(rate / rate0) : Real(1);
  else
    r = c != Real(0) ? c_rate * std::pow(rate / rate0, c) : Real(0);
  const Real soft = solid::damage_softening(pr, damage);
  const auto yield = [&](Real eps) {
    const Real f = a + b * std::pow(eps, n);
    return c_rate == Real(0) ? soft * theta * r * f : soft * (theta * f + r);
  };
  Real seq = solid::equivalent_stress(q.d, q.o);
  const Real dep =
      sphvonMises_2_ale(q, seq, yield, eps_p, Real(3) * pr[solid::entry::kShearModulus]);
  eps_p += dep;
  t = heated(t, dep, seq, pr[solid::entry::kDensity], cp, beta, t_melt);
  ale_damage(pr, s, damage_input(dep, rate, seq, q, t, s.dt), q, damage, w);
  ale_metal_store(q, hist, s, eps_p, damage, t, w, true);
}

// Model 3: yield Y (plane 10) from a hardening curve of εp with thermal and
// damage softening, rate-free or iterated on the plastic strain rate with a
// multiplicative (Ca = 0) or additive rate function. A particle whose Y is
// not set yet starts from the curve at its plastic strain.
template <class Real>
KESTROM_HD inline void ale_curve_metal(const Real* pr, const ModelStep<Real>& s, Point<Real>& q,
                                       const History<Real>& hist, uint32_t& status) {
  if (ale_damaged_through(pr, q, hist, status)) return;
  const int32_t curve = solid::code_of(pr[34]);
  const Real p_exp = pr[37], c_rate = pr[38], m = pr[39], t_room = pr[40], t_melt = pr[41];
  const Real d0 = pr[42], residual = pr[43], c_add = pr[45];
  const Real g3 = Real(3) * pr[solid::entry::kShearModulus];
  Real eps_p = hist[metal_plane::kPlasticStrain], damage = hist[metal_plane::kDamage];
  Real t = hist[metal_plane::kTemperature], w = hist[metal_plane::kSecondDamage];
  Real y = hist[metal_plane::kYield];
  if (!(y > Real(0))) y = solid::curve_value<Real>(s.curve_ints, s.curve_values, curve, eps_p);
  const Real theta = solid::thermal_softening(t, m, t_room, t_melt);
  Real soft = Real(1);
  if (damage > d0) {
    const Real dm = damage < Real(1) ? damage : Real(1);
    Real x = (dm - d0) / (Real(1) - d0);
    if (x > Real(1)) x = Real(1);
    soft = Real(1) + (residual - Real(1)) * x;
    if (soft < Real(0)) soft = Real(0);
  }
  const Real sy0 = y * theta * soft;
  Real seq = solid::equivalent_stress(q.d, q.o);
  Real de0 = Real(0), dep = Real(0), rate = hist[metal_plane::kRate];
  if (solid::sphvonMises_1(seq, sy0, g3, de0)) {
    const Real s1 =
        theta * soft * solid::curve_value<Real>(s.curve_ints, s.curve_values, curve, eps_p + de0);
    if (p_exp == Real(0) || !(s.dt > Real(1e-20))) {
      dep = solid::sphvonMises_2(q, seq, sy0, s1, de0);
      rate = s.dt != Real(0) ? dep / s.dt : Real(0);
    } else if (c_add == Real(0)) {
      dep = sphvonMises_2_ale_rate(q, seq, sy0, s1, g3, s.dt, p_exp, c_rate, rate);
    } else {
      dep = sphvonMises_2_ale_rate_mu(q, seq, sy0, s1, g3, s.dt, p_exp, c_rate, c_add, rate);
    }
    if (de0 != Real(0)) y += (s1 - y) * dep / de0;
    eps_p += dep;
    t = heated(t, dep, seq, pr[solid::entry::kDensity], pr[solid::entry::kHeatCapacity],
               pr[solid::entry::kHeatFraction], t_melt);
  }
  hist[metal_plane::kRate] = rate;
  hist[metal_plane::kYield] = y;
  ale_damage(pr, s, damage_input(dep, rate, seq, q, t, s.dt), q, damage, w);
  ale_metal_store(q, hist, s, eps_p, damage, t, w, true);
}

// Model 41, Zerilli-Armstrong: yield Y (plane 10, the flow stress at εp and
// no rate when not set yet) grown by the rate-free slope; melting
// temperature in plane 6.
template <class Real>
KESTROM_HD inline void ale_zerilli_armstrong(const Real* pr, const ModelStep<Real>& s,
                                             Point<Real>& q, const History<Real>& hist,
                                             uint32_t& status) {
  if (solid::metal_already_failed(pr, q, hist, hist[metal_plane::kMelt], status)) return;
  const Real g3 = Real(3) * pr[solid::entry::kShearModulus];
  Real eps_p = hist[metal_plane::kPlasticStrain], damage = hist[metal_plane::kDamage];
  Real t = hist[metal_plane::kTemperature], w = hist[metal_plane::kSecondDamage];
  const solid::ZerilliArmstrong<Real> flow = solid::zerilli_flow(pr, t);
  Real y = hist[metal_plane::kYield];
  if (!(y > Real(0))) y = flow(eps_p, Real(0));
  Real seq = solid::equivalent_stress(q.d, q.o);
  Real de0 = Real(0), de = Real(0), rate = hist[metal_plane::kRate];
  if (solid::sphvonMises_1(seq, y, g3, de0)) {
    const Real slope = de0 != Real(0) ? (flow(eps_p + de0, Real(0)) - y) / de0 : Real(0);
    de = sphvonMises_2_ZA_ale(q, seq, flow, eps_p, de0, g3, s.span, rate);
    const Real cp = pr[solid::entry::kHeatCapacity];
    if (cp > Real(0))
      t += pr[solid::entry::kHeatFraction] * de * seq / (pr[solid::entry::kDensity] * cp);
    y += slope * de;
    eps_p += de;
  }
  hist[metal_plane::kRate] = rate;
  hist[metal_plane::kYield] = y;
  ale_damage(pr, s, damage_input(de, rate, seq, q, t, s.dt), q, damage, w);
  ale_metal_store(q, hist, s, eps_p, damage, t, w, true);
}

// Model 57, Steinberg-Guinan: G and Tm from the pressure, the temperature
// and the compression; its own elastic trial with that G; a particle damaged
// through or melted fails; heating within [0, Tm].
template <class Real>
KESTROM_HD inline void ale_steinberg_guinan(const Real* pr, const ModelStep<Real>& s,
                                            Point<Real>& q, const History<Real>& hist,
                                            uint32_t& status) {
  Real t = hist[metal_plane::kTemperature];
  const solid::SteinbergState<Real> st = solid::steinberg_state(pr, q, t);
  const Real span = s.span, two_g = Real(2) * st.g;
  const solid::Rate<Real>& r = s.rate;
  q.d.x += two_g * span * (r.d.x - r.d.w) + span * s.diffusion_d.x;
  q.d.y += two_g * span * (r.d.y - r.d.w) + span * s.diffusion_d.y;
  q.d.z += two_g * span * (r.d.z - r.d.w) + span * s.diffusion_d.z;
  q.o.x += two_g * span * r.o.x + span * s.diffusion_o.x;
  q.o.y += two_g * span * r.o.y + span * s.diffusion_o.y;
  q.o.z += two_g * span * r.o.z + span * s.diffusion_o.z;
  if (solid::metal_already_failed(pr, q, hist, st.t_melt, status)) return;
  const Real rate = ale_effective_rate(hist, r);
  Real eps_p = hist[metal_plane::kPlasticStrain], damage = hist[metal_plane::kDamage];
  Real w = hist[metal_plane::kSecondDamage];
  const Real factor = solid::damage_softening(pr, damage) * st.stiffening;
  const auto yield = [&](Real eps) { return factor * solid::steinberg_yield(pr, eps); };
  Real seq = solid::equivalent_stress(q.d, q.o);
  const Real dep = sphvonMises_2_ale(q, seq, yield, eps_p, Real(3) * st.g);
  eps_p += dep;
  if (pr[solid::entry::kHeatCapacity] != Real(0)) {
    t += solid::plastic_heating(dep, seq, pr[solid::entry::kDensity],
                                pr[solid::entry::kHeatCapacity], pr[solid::entry::kHeatFraction]);
    t = solid::clamp(t, Real(0), st.t_melt);
  }
  ale_damage(pr, s, damage_input(dep, rate, seq, q, t, s.dt), q, damage, w);
  ale_metal_store(q, hist, s, eps_p, damage, t, w, true);
}

// Model 11: Johnson-Cook form on the particle's own yield stress A (plane
// 8), softened by a plastic-work indicator ω (plane 10) and damaged by a
// triaxiality-dependent fracture strain. Slot 47 here bounds the strain
// rate; a failed particle is not eroded.
template <class Real>
KESTROM_HD inline void ale_work_metal(const Real* pr, const ModelStep<Real>& s, Point<Real>& q,
                                      const History<Real>& hist) {
  namespace mp = metal_plane;
  Real damage = hist[mp::kDamage], omega = hist[mp::kYield];
  const auto fail = [&] {
    solid::zero_stress(q);
    hist[mp::kEquivalentStress] = Real(0);
    hist[mp::kDamage] = Real(1);
    hist.set_state(Real(solid::state::kDamaged));
  };
  if (damage >= Real(1) || omega >= Real(1)) return fail();
  const Real b = pr[35], n = pr[36], c = pr[37], m = pr[38], t_room = pr[39], t_melt = pr[40];
  const Real rate0 = pr[41], cp = pr[42], c2 = pr[43], n2 = pr[44], rate1 = pr[45];
  const Real rate_max = pr[47], wc = pr[48], w0 = pr[49], q_soft = pr[50];
  const Real d1 = pr[51], d2 = pr[52], d3 = pr[53], ef_min = pr[54];
  const Real a = hist[mp::kTriaxiality];
  Real eps_p = hist[mp::kPlasticStrain], t = hist[mp::kTemperature], work = hist[mp::kWork];
  const Real theta = solid::thermal_softening(t, m, t_room, t_melt);
  Real r = Real(1);
  if (c != Real(0)) {
    const Real rate = ale_effective_rate(hist, s.rate);
    if (rate >= rate0) {
      const Real bounded = rate < rate_max ? rate : rate_max;
      r = Real(1) + c * std::log(bounded / rate0);
      if (rate > rate1) r += c2 * std::pow(bounded / rate1, n2);
    }
  }
  Real soft = Real(1);
  if (q_soft > Real(0)) {
    soft = Real(1) - std::pow(omega < Real(1) ? omega : Real(1), q_soft);
    if (soft < Real(0)) soft = Real(0);
  }
  const Real scale = theta * soft;
  const auto yield = [&](Real eps) { return r * scale * (a + b * std::pow(eps, n)); };
  Real seq = solid::equivalent_stress(q.d, q.o);
  const Real trial = seq;
  const Real before = yield(eps_p);
  const Real dep =
      sphvonMises_2_ale(q, seq, yield, eps_p, Real(3) * pr[solid::entry::kShearModulus]);
  eps_p += dep;
  t = heated(t, dep, seq, pr[solid::entry::kDensity], cp, Real(0.9), t_melt);
  if (dep != Real(0) && wc > Real(0)) work += seq * dep / wc;
  omega = Real(0);
  if (work > w0 / wc) {
    omega = (wc * work - w0) / (wc - w0);
    if (omega > Real(0.9)) omega = Real(0.9);
  }
  if (trial != Real(0)) {
    Real ef = d1 + d2 * std::exp(std::fabs(d3) * q.p / trial);
    if (ef < ef_min) ef = ef_min;
    if (ef > Real(0)) damage = solid::clamp(damage + dep / ef, damage, Real(1));
  }
  if (damage >= Real(1)) {
    damage = Real(1);
    hist.set_state(Real(solid::state::kDamaged));
    solid::zero_stress(q);
  }
  seq = solid::equivalent_stress(q.d, q.o);
  hist[mp::kEquivalentStress] = seq;
  hist[mp::kPlasticStrain] = eps_p;
  hist[mp::kDamage] = damage;
  hist[mp::kTemperature] = t;
  hist[mp::kPrincipalStrain] = s.principal[0];
  hist[mp::kYieldBeforeReturn] = before / r;
  hist[mp::kYield] = omega;
  hist[mp::kWork] = work;
  hist[13] = d1 * damage;
  hist[14] = wc * work;
  hist[15] = seq != Real(0) ? -q.p / seq : Real(0);
}

// The strength models of the metals by their id; false for an id without
// a model here.
template <class Real>
KESTROM_HD inline bool ale_metal_model(int32_t model, const Real* pr, const ModelStep<Real>& s,
                                       Point<Real>& q, const History<Real>& hist,
                                       uint32_t& status) {
  switch (model) {
    case 2:
      ale_johnson_cook(pr, s, q, hist, status);
      return true;
    case 3:
      ale_curve_metal(pr, s, q, hist, status);
      return true;
    case 11:
      ale_work_metal(pr, s, q, hist);
      return true;
    case 41:
      ale_zerilli_armstrong(pr, s, q, hist, status);
      return true;
    case 57:
      ale_steinberg_guinan(pr, s, q, hist, status);
      return true;
    default:
      return false;
  }
}

}  // namespace vesk::ale
