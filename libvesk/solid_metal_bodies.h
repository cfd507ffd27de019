// Metal strength models of the solid particles: Johnson–Cook (code 2), the
// tabulated-hardening metal with rate dependence (3), Zerilli–Armstrong (41)
// and Steinberg–Guinan (57). Each works on the trial deviator in the point
// and writes the history slots 0–5 (and 8 for codes 3 and 41).
#pragma once

#include <cmath>

#include "solid_return_bodies.h"

namespace vesk::solid {

// What the strength models read besides the point and the history.
template <class Real>
struct StepInput {
  Rate<Real> rate;
  Real dt, dt_previous;
  Real dt_mean;  // (Δt + Δt′)/2
  const int32_t* curve_ints;
  const double* curve_values;
};

template <class Real>
KESTROM_HD inline Real rate_or_increment(Real rate, Real dep, Real dt) {
  if (rate != Real(0)) return rate;
  return dt != Real(0) ? dep / dt : Real(0);
}

// Code 2, Johnson–Cook: σ_y = f_D·f_T·f_R·(A + B·ε^n).
template <class Real>
KESTROM_HD inline void johnson_cook(const Real* pr, Point<Real>& q, const History<Real>& hist,
                                    const StepInput<Real>& in, uint32_t& status) {
  const Real a = pr[34], b = pr[35], n = pr[36], c = pr[37], m = pr[38];
  const Real t_room = pr[39], t_melt = pr[40], rate0 = pr[41], cp = pr[42], beta = pr[43];
  if (metal_already_failed(pr, q, hist, t_melt, status)) return;
  const Real g3 = Real(3) * pr[entry::kShearModulus];
  Real eps_p = hist[slot::kPlasticStrain], damage = hist[slot::kDamage];
  Real t = hist[slot::kTemperature], w = hist[slot::kAuxiliaryDamage];
  const Real rate = Real(0.9) * hist[slot::kStrainRate] + Real(0.1) * equivalent_rate(in.rate);
  const Real f_r = (c != Real(0) && rate >= rate0) ? Real(1) + c * std::log(rate / rate0) : Real(1);
  const Real factor = damage_softening(pr, damage) * thermal_softening(t, m, t_room, t_melt) * f_r;
  auto yield = [&](Real eps) { return factor * (a + b * std::pow(eps, n)); };
  Real seq = equivalent_stress(q.d, q.o);
  const Real sy = yield(eps_p);
  Real de0 = Real(0), dep = Real(0);
  if (sphvonMises_1(seq, sy, g3, de0)) {
    dep = sphvonMises_2(q, seq, sy, yield(eps_p + de0), de0);
    eps_p += dep;
    t += plastic_heating(dep, seq, pr[entry::kDensity], cp, beta);
  }
  const DamageInput<Real> d{dep, rate_or_increment(rate, dep, in.dt), seq, q.p, t, in.dt};
  apply_damage(pr, d, q, damage, w);
  metal_store(q, hist, eps_p, damage, t, rate, w, t_melt);
}

// The rate function of code 3 on the yield stress σ_y: multiplicative
// R(ε̇) = (1 + ε̇/C)^P with σ_R = σ_y·R, or, with Ca ≠ 0, additive
// R(ε̇) = Ca·(ε̇/C)^P with σ_R = σ_y + R (each power 1 when its base is 1 or
// P = 0).
template <class Real>
struct RateMultiplier {
  Real p, c;
  KESTROM_HD Real factor(Real x) const { return std::pow(Real(1) + x / c, p); }
  KESTROM_HD Real stress(Real sy, Real r) const { return sy * r; }
};
template <class Real>
struct RateAddend {
  Real p, c, ca;
  KESTROM_HD Real factor(Real x) const {
    const Real base = x / c;
    return ca * ((base == Real(1) || p == Real(0)) ? Real(1) : std::pow(base, p));
  }
  KESTROM_HD Real stress(Real sy, Real r) const { return sy + r; }
};

// Radial return on the plastic strain rate ε̇ (in: the stored rate; out: the
// final one): bisection on [0, (σ_eq − σ_y)/(3G·Δt)] between the rate tried
// and the rate its secant step gives, at most 100 passes, until the rate
// factor changes by at most 0.001. σ_c is the yield stress at the first
// plastic-strain estimate. Scales the stress and σ_eq; returns Δε_p of the
// last pass that did not overshoot.
template <class Real, class Flow>
KESTROM_HD inline Real rate_iteration(Point<Real>& q, Real& seq, Real sy, Real sc, Real g3, Real dt,
                                      const Flow& flow, Real& rate) {
  Real r_now;
  if (flow.stress(sy, flow.factor(rate)) >= seq) {
    rate = Real(0);
    r_now = Real(1);
  } else {
    r_now = flow.factor(rate);
  }
  Real lo = Real(0), hi = (seq - sy) / (g3 * dt);
  Real r = Real(0), ratio = Real(0), dep = Real(0);
  for (int pass = 0; pass < 100; ++pass) {
    Real change;
    const Real s_r = flow.stress(sy, r_now);
    if (s_r > seq) {
      rate = back_off(rate, lo, hi);
      change = Real(1);
    } else {
      r = seq - s_r;
      Real den = flow.stress(sc, r_now) - s_r + r;
      if (den < Real(0.5) * r) den = Real(0.5) * r;
      ratio = den != Real(0) ? r / den : Real(0);
      dep = ratio * r / g3;
      const Real next = dep / dt;
      narrow_bracket(rate, next, lo, hi);
      change = std::fabs(flow.factor(next) / r_now - Real(1));
      rate = (lo + hi) / Real(2);
    }
    r_now = flow.factor(rate);
    if (change <= Real(0.001)) break;
  }
  const Real scale =
      seq != Real(0) ? (seq - r * (ratio > Real(0) ? ratio : Real(0))) / seq : Real(0);
  scale_stress(q, scale);
  seq *= scale;
  return dep;
}

// Code 3: yield from the current yield stress (slot 8) and a hardening
// curve of the plastic strain, with the rate factor (1 + ε̇/C)^p.
template <class Real>
KESTROM_HD inline void tabulated_metal(const Real* pr, Point<Real>& q, const History<Real>& hist,
                                       const StepInput<Real>& in, uint32_t& status) {
  const int32_t curve = code_of(pr[34]);
  const Real p_exp = pr[37], c_rate = pr[38], m = pr[39], t_room = pr[40], t_melt = pr[41];
  const Real d_s = pr[42], r_s = pr[43];
  if (metal_already_failed(pr, q, hist, t_melt, status)) return;
  const Real g3 = Real(3) * pr[entry::kShearModulus];
  Real eps_p = hist[slot::kPlasticStrain], damage = hist[slot::kDamage];
  Real t = hist[slot::kTemperature], w = hist[slot::kAuxiliaryDamage];
  Real sigma_s = hist[slot::kYield];
  // A yield stress not set yet starts from the curve at the plastic strain.
  if (!(sigma_s > Real(0))) sigma_s = curve_value<Real>(in.curve_ints, in.curve_values, curve, eps_p);
  const Real f_t = thermal_softening(t, m, t_room, t_melt);
  Real f_d = Real(1);
  if (damage > d_s) {
    const Real dm = damage < Real(1) ? damage : Real(1);
    Real x = (dm - d_s) / (Real(1) - d_s);
    if (x > Real(1)) x = Real(1);
    f_d = (r_s - Real(1)) * x + Real(1);
    if (f_d < Real(0)) f_d = Real(0);
  }
  const Real sy = sigma_s * f_t * f_d;
  Real seq = equivalent_stress(q.d, q.o);
  Real de0 = Real(0), dep = Real(0), rate = Real(0);
  if (sphvonMises_1(seq, sy, g3, de0)) {
    const Real sc =
        f_t * f_d * curve_value<Real>(in.curve_ints, in.curve_values, curve, eps_p + de0);
    if (p_exp == Real(0) || !(in.dt > Real(1e-20))) {
      dep = sphvonMises_2(q, seq, sy, sc, de0);
      rate = in.dt != Real(0) ? dep / in.dt : Real(0);
    } else {
      rate = hist[slot::kStrainRate];
      dep = rate_iteration(q, seq, sy, sc, g3, in.dt, RateMultiplier<Real>{p_exp, c_rate}, rate);
    }
    if (de0 != Real(0)) sigma_s += (sc - sigma_s) * dep / de0;
    eps_p += dep;
    t += plastic_heating(dep, seq, pr[entry::kDensity], pr[entry::kHeatCapacity],
                         pr[entry::kHeatFraction]);
  }
  rate = rate_or_increment(rate, dep, in.dt);
  const DamageInput<Real> d{dep, rate, seq, q.p, t, in.dt};
  apply_damage(pr, d, q, damage, w);
  hist[slot::kYield] = sigma_s;
  metal_store(q, hist, eps_p, damage, t, rate, w, t_melt);
}

// Code 41, Zerilli–Armstrong flow stress at plastic strain ε and rate ε̇.
template <class Real>
struct ZerilliArmstrong {
  Real s0, c1, c2, c3, c4, c3b, c4b, c5, n, rate0, t;
  KESTROM_HD Real operator()(Real eps, Real rate) const {
    Real star = rate / rate0;
    if (!(star > Real(1))) star = Real(1);
    const Real ln = std::log(star);
    return s0 + c1 * std::exp(-t * (c3 - c4 * ln)) +
           c2 * std::sqrt(eps) * std::exp(-t * (c3b - c4b * ln)) + c5 * std::pow(eps, n);
  }
};

// The flow stress of code 41 at temperature t from entries 34–45: σ0 plus
// k/√d (σ0 alone when d ≤ 0), C1, C2, B, n, ε̇0, C3′, C4′, C3, C4.
template <class Real>
KESTROM_HD inline ZerilliArmstrong<Real> zerilli_flow(const Real* pr, Real t) {
  const Real grain = pr[36];
  const Real s0 = grain > Real(0) ? pr[34] + pr[35] / std::sqrt(grain) : pr[34];
  return ZerilliArmstrong<Real>{s0,     pr[39], pr[40], pr[44], pr[45], pr[42],
                                pr[43], pr[37], pr[38], pr[41], t};
}

// Radial return of code 41 on the plastic strain rate: from ε̇ = Δε0/Δt̄ in
// [1e-20, ε̇], at most 100 passes until the rate changes by at most 0.001,
// the next rate weighted toward the side the secant step pointed away from.
// Scales the stress and σ_eq; returns Δε_p and the final rate.
template <class Real>
KESTROM_HD inline Real za_iteration(Point<Real>& q, Real& seq, const ZerilliArmstrong<Real>& flow,
                                    Real eps_p, Real de0, Real g3, Real dtm, Real& rate) {
  rate = de0 / dtm;
  Real lo = Real(1e-20), hi = rate, weight = Real(0);
  Real de = de0;
  Real r = Real(0), ratio = Real(0);
  for (int pass = 0; pass < 100; ++pass) {
    const Real sa = flow(eps_p, rate);
    Real change;
    if (sa > seq) {
      rate = back_off(rate, lo, hi);
      change = Real(1);
    } else {
      r = seq - sa;
      Real den = r + flow(eps_p + de, rate) - sa;
      if (den < Real(0.5) * r) den = Real(0.5) * r;
      ratio = den != Real(0) ? r / den : Real(0);
      const Real next = ratio * r / (g3 * dtm);
      const int side = narrow_bracket(rate, next, lo, hi);
      if (side != 0) weight = side > 0 ? Real(0.1) : Real(0.9);
      change = rate != Real(0) ? std::fabs(next / rate - Real(1)) : Real(0);
      if (hi > lo) {
        rate = weight * lo + (Real(1) - weight) * hi;
      } else {
        // The new rate grows with the trial rate where the secant follows a
        // concave hardening (√ε at small plastic strain): the bracket then
        // shuts out the root. Step to the new rate and reopen it.
        lo = Real(1e-20);
        hi = next > rate ? next : rate;
        rate = next;
      }
      de = dtm * rate;
    }
    if (change <= Real(0.001)) break;
  }
  const Real scale =
      seq != Real(0) ? (seq - r * (ratio > Real(0) ? ratio : Real(0))) / seq : Real(0);
  scale_stress(q, scale);
  seq *= scale;
  return de;
}

template <class Real>
KESTROM_HD inline void zerilli_armstrong(const Real* pr, Point<Real>& q, const History<Real>& hist,
                                         const StepInput<Real>& in, uint32_t& status) {
  const Real t_melt = hist[slot::kMeltCap];
  if (metal_already_failed(pr, q, hist, t_melt, status)) return;
  const Real g3 = Real(3) * pr[entry::kShearModulus];
  Real eps_p = hist[slot::kPlasticStrain], damage = hist[slot::kDamage];
  Real t = hist[slot::kTemperature], w = hist[slot::kAuxiliaryDamage];
  const ZerilliArmstrong<Real> flow = zerilli_flow(pr, t);
  // A yield stress not set yet starts from the rate-free flow stress.
  Real sigma_s = hist[slot::kYield];
  if (!(sigma_s > Real(0))) sigma_s = flow(eps_p, Real(0));
  Real seq = equivalent_stress(q.d, q.o);
  Real de0 = Real(0), de = Real(0), rate = Real(0);
  if (sphvonMises_1(seq, sigma_s, g3, de0)) {
    const Real slope = de0 != Real(0) ? (flow(eps_p + de0, Real(0)) - sigma_s) / de0 : Real(0);
    de = za_iteration(q, seq, flow, eps_p, de0, g3, in.dt_mean, rate);
    const Real cp = pr[entry::kHeatCapacity];
    if (cp > Real(0)) t += pr[entry::kHeatFraction] * de * seq / (pr[entry::kDensity] * cp);
    sigma_s += slope * de;
    eps_p += de;
  }
  rate = rate_or_increment(rate, de, in.dt);
  const DamageInput<Real> d{de, rate, seq, q.p, t, in.dt};
  apply_damage(pr, d, q, damage, w);
  hist[slot::kYield] = sigma_s;
  metal_store(q, hist, eps_p, damage, t, rate, w, t_melt);
}

// Code 57, Steinberg–Guinan: the shear modulus G = G0 + G′p·p⁺/η^(1/3) +
// G′T·(T − T0)⁺, its ratio G/G0 written as the 1000 form sums it, and the
// melting temperature Tm0·η^(2(γ0 − a − 1/3))·e^(2a(1 − 1/η)), η = ρ/ρ0.
template <class Real>
struct SteinbergState {
  Real g, stiffening, t_melt;
};
template <class Real>
KESTROM_HD inline SteinbergState<Real> steinberg_state(const Real* pr, const Point<Real>& q,
                                                       Real t) {
  const Real gp = pr[38], gt = pr[39], t_m0 = pr[41], gamma0 = pr[42], a = pr[43], t0 = pr[44];
  const Real g = pr[entry::kShearModulus];
  const Real eta = q.rho / pr[entry::kDensity];
  const Real exponent = Real(2) * (gamma0 - a - Real(1) / Real(3));
  const Real power = (eta == Real(1) || exponent == Real(0)) ? Real(1) : std::pow(eta, exponent);
  const Real t_melt = t_m0 * power * std::exp(Real(2) * a * (Real(1) - Real(1) / eta));
  const Real compression = (q.p > Real(0) ? q.p : Real(0)) / std::cbrt(eta);
  const Real heat = t > t0 ? t - t0 : Real(0);
  return SteinbergState<Real>{g + gp * compression + gt * heat,
                              Real(1) + (gt / g) * heat + (gp / g) * compression, t_melt};
}

// Code 57 work hardening min(Ymax, Y0·(1 + β·(εi + ε)^n)).
template <class Real>
KESTROM_HD inline Real steinberg_yield(const Real* pr, Real eps) {
  const Real y = pr[34] * (Real(1) + pr[35] * std::pow(pr[37] + eps, pr[36]));
  return y < pr[40] ? y : pr[40];
}

// Code 57: yield and shear modulus grow with pressure and fall with
// temperature; its own elastic trial with that modulus.
template <int Dim, class Real>
KESTROM_HD inline void steinberg_guinan(const Real* pr, Point<Real>& q, const History<Real>& hist,
                                        const StepInput<Real>& in, uint32_t& status) {
  Real t = hist[slot::kTemperature];
  const SteinbergState<Real> st = steinberg_state(pr, q, t);
  if (metal_already_failed(pr, q, hist, st.t_melt, status)) return;
  const Rate<Real>& r = in.rate;
  elastic_trial<Dim>(q, r, Real(2) * st.g * in.dt_mean);
  const Real rate = Real(0.9) * hist[slot::kStrainRate] + Real(0.1) * equivalent_rate(r);
  Real eps_p = hist[slot::kPlasticStrain], damage = hist[slot::kDamage];
  Real w = hist[slot::kAuxiliaryDamage];
  const Real factor = damage_softening(pr, damage) * st.stiffening;
  auto yield = [&](Real eps) { return factor * steinberg_yield(pr, eps); };
  Real seq = equivalent_stress(q.d, q.o);
  const Real sy = yield(eps_p);
  Real de0 = Real(0), dep = Real(0);
  if (sphvonMises_1(seq, sy, Real(3) * st.g, de0)) {
    dep = sphvonMises_2(q, seq, sy, yield(eps_p + de0), de0);
    eps_p += dep;
    t += plastic_heating(dep, seq, pr[entry::kDensity], pr[entry::kHeatCapacity],
                         pr[entry::kHeatFraction]);
  }
  const DamageInput<Real> d{dep, rate_or_increment(rate, dep, in.dt), seq, q.p, t, in.dt};
  apply_damage(pr, d, q, damage, w);
  metal_store(q, hist, eps_p, damage, t, rate, w, st.t_melt);
}

}  // namespace vesk::solid
