// Brittle and granular strength models of the solid particles: the ceramic
// of the Johnson–Holmquist type (code 20; 200 with tensile cut-off), the
// Holmquist–Johnson–Cook concrete (21), the granular cap (27) and the
// concrete with shear, cap, damage and viscous terms (34). Each writes its
// own pressure (and sound speed, but code 27); the equation of state of the
// part, when it has one of types 0–6, replaces them afterwards.
#pragma once

#include <cmath>

#include "solid_concrete_body.h"
#include "solid_metal_bodies.h"

namespace vesk::solid {

// √(0.66667·Σ (d_k − dm)² + 1.33333·Σ off²) over three components each.
template <class Real>
KESTROM_HD inline Real effective_rate(const Rate<Real>& r) {
  // The mean rate arrives ready-made in d.w, so the caller must have filled it before any model
  // here runs.
  const Real m = r.d.w;
  const Real a = r.d.x - m, b = r.d.y - m, c = r.d.z - m;
  return std::sqrt(Real(0.66667) * (a * a + b * b + c * c) +
                   Real(1.33333) * (r.o.x * r.o.x + r.o.y * r.o.y + r.o.z * r.o.z));
}

// The clamp keeps std::pow from returning NaN for a negative base with a fractional exponent. With
// exponent 0 the result is 1 even for a negative base.
template <class Real>
KESTROM_HD inline Real positive_power(Real base, Real exponent) {
  return std::pow(base > Real(0) ? base : Real(0), exponent);
}

// Bulking pressure after the strength fell by the energy du per volume:
// √(2β·K1·du + (Δp + K1·μ)²) − K1·μ, the root at least 0.
template <class Real>
KESTROM_HD inline Real bulked_pressure(Real beta, Real k1, Real du, Real bulk, Real mu) {
  // With du = 0 and a non-negative base the root undoes the square and bulk comes back unchanged.
  // For β = 1, K1 = 100, μ = 0.01, bulk = 0 and du = 0.5 the result is √(100 + 1) − 1 ≈ 9.05.
  const Real base = bulk + k1 * mu;
  const Real radicand = Real(2) * beta * k1 * du + base * base;
  return std::sqrt(radicand > Real(0) ? radicand : Real(0)) - k1 * mu;
}

// D + Δ/ε_f, at most 1; a non-positive failure strain fails at any growth.
template <class Real>
KESTROM_HD inline Real grow_damage(Real damage, Real increment, Real eps_f) {
  // Without this early return, a particle that has not strained would fail as soon as its failure
  // strain is zero.
  if (increment == Real(0)) return damage < Real(1) ? damage : Real(1);
  const Real d = eps_f > Real(0) ? damage + increment / eps_f : Real(1);
  return d < Real(1) ? d : Real(1);
}

// Codes 20 and 200: ceramic strength between intact and fractured curves,
// damage by plastic strain, bulking pressure from the lost elastic energy.
template <bool Cutoff, class Real>
KESTROM_HD inline void ceramic(const Real* pr, Point<Real>& q, const History<Real>& hist,
                               const StepInput<Real>& in) {
  const Real a = pr[34], b = pr[35], c = pr[36], m = pr[37], n = pr[38], rate0 = pr[39];
  const Real tens = pr[40], cap = pr[41], hel = pr[42], p_hel = pr[43], beta = pr[44];
  const Real d1 = pr[45], d2 = pr[46], k1 = pr[47], k2 = pr[48], k3 = pr[49];
  const Real g = pr[entry::kShearModulus], rho0 = pr[entry::kDensity];
  const Real mu = q.rho / rho0 - Real(1);
  Real damage = hist[slot::kDamage];
  const Real bulk = hist[slot::kStrainRate];  // slot 4: bulking pressure
  Real p, kt;
  const Real cubic = k1 * mu + k2 * mu * mu + k3 * mu * mu * mu;
  if (mu > Real(0)) {
    p = cubic + bulk;
    kt = (k1 + Real(2) * k2 * mu + Real(3) * k3 * mu * mu) * std::exp(mu);
  } else {
    // In tension the cut-off form carries no pressure, while the other form stays linear in μ and
    // has its bulking pressure added at the end.
    p = Cutoff ? Real(0) : k1 * mu;
    kt = k1;
    // Damage is set before the strengths are formed, so the return below already uses the
    // fractured curve. With tens = 0.2, K1 = 200 and μ = −0.002 the sum 0.2 − 0.4 is negative and
    // D becomes 1.
    if (Cutoff && tens / p_hel + k1 * mu / p_hel < Real(0)) damage = Real(1);
  }
  const Real sh = Real(1.5) * (hel - p_hel);
  Real ratio_rate = effective_rate(in.rate) / rate0;
  // Rates below the reference do not soften the material. The negated comparison also turns a NaN
  // ratio, such as 0/0, into 1.
  if (!(ratio_rate > Real(1))) ratio_rate = Real(1);
  const Real r = Real(1) + c * std::log(ratio_rate);
  const Real ps = p / p_hel, ts = tens / p_hel;
  const Real si =
      Cutoff ? a * sh * r * std::pow(ps + ts, n) : a * sh * r * positive_power(ps + ts, n);
  Real sf = b * sh * r * positive_power(ps, m);
  if (Cutoff && sf > cap * sh) sf = cap * sh;
  // Linear in damage: D = 0 gives the intact strength, D = 1 the fractured one.
  auto strength = [&](Real d) { return si + d * (sf - si); };
  const Real sd = strength(damage);
  const Real eps_f = d1 * positive_power(ps + ts, d2);
  const Real seq = equivalent_stress(q.d, q.o);
  Real dep = Real(0), d_new = damage, bulk_new = bulk;
  const Real g3 = Real(3) * g;
  if (!Cutoff) {
    if (seq > sd) {
      Real scale;
      if (damage >= Real(1)) {
        scale = sd / seq;
      } else {
        // Closed form of a return whose target falls as damage grows: the scaled stress equals
        // strength(D + dep/eps_f) with dep = seq·(1 − scale)/3G. For seq = 200, si = 100, sf = 0,
        // D = 0 and 3G·eps_f = 1000, scale = 80000/180000 ≈ 0.444, so the stress is 88.9, damage
        // grows by 0.111, and strength(0.111) is 88.9 again. A non-positive numerator drops the
        // deviator to zero.
        const Real num = sd * g3 * eps_f + (sf - si) * seq;
        scale = num > Real(0) ? num / ((g3 * eps_f + sf - si) * seq) : Real(0);
      }
      scale_stress(q, scale);
      dep = Real(0.33333) * seq * (Real(1) - scale) / g;
      d_new = grow_damage(damage, dep, eps_f);
    }
    if (mu > Real(0)) {
      const Real s0 = strength(damage), s1 = strength(d_new);
      // s²/(6G) is the elastic energy of a deviator with equivalent stress s, so the difference is
      // the energy lost as the strength drops. Unchanged damage gives zero.
      bulk_new = bulked_pressure(beta, k1, (s0 * s0 - s1 * s1) / (Real(6) * g), bulk, mu);
    }
  } else if (seq > sd) {
    const Real first = sd / seq;
    // The cut-off form works in explicit order: plastic strain from the return to the old
    // strength, then damage, then scaling to the strength at the new damage. dep is not recomputed
    // for that second drop.
    dep = seq * (Real(1) - first) / g3;
    d_new = grow_damage(damage, dep, eps_f);
    const Real s1 = strength(d_new);
    scale_stress(q, s1 / seq);
    if (mu > Real(0)) {
      bulk_new = bulked_pressure(beta, k1, (seq * seq - s1 * s1) / (Real(6) * g), bulk, mu);
    }
  }
  if (d_new >= Real(1)) hist.set_state(Real(state::kFractured));
  // This must follow the fracture test, because its tensile code replaces the fracture code set
  // there.
  if (Cutoff && ps + ts < Real(0)) {
    zero_stress(q);
    dep = Real(0);
    d_new = Real(1);
    hist.set_state(Real(state::kTensile));
  }
  hist[slot::kEquivalentStress] = equivalent_stress(q.d, q.o);
  hist[slot::kPlasticStrain] += dep;
  hist[slot::kDamage] = d_new;
  hist[slot::kStrainRate] = bulk_new;
  // Slot 5 receives the trial equivalent stress from before the return; slot 0 above holds the
  // returned one.
  hist[slot::kAuxiliaryDamage] = seq;
  Real pressure;
  if (Cutoff) {
    // p was formed with the stored bulking pressure, so the new value acts from the next update.
    // The other form applies it at once.
    pressure = p;
  } else {
    pressure = mu > Real(0) ? cubic + bulk_new : k1 * mu + bulk_new;
  }
  // Fully damaged material carries no tension.
  if (d_new >= Real(1) && pressure < Real(0)) pressure = Real(0);
  q.p = pressure;
  q.c = std::sqrt(kt / rho0);
}

// Code 21, Holmquist–Johnson–Cook concrete: crush curve, unloading line and
// locked cubic for the pressure; strength with damage by plastic and
// tensile volumetric strain. The Solid Nerivald-ALE form (Ale) also damages
// by the crushing increment and leaves the failure code to the update.
template <class Real, bool Ale = false>
KESTROM_HD inline void hjc_concrete(const Real* pr, Point<Real>& q, const History<Real>& hist,
                                    const StepInput<Real>& in) {
  const Real a = pr[34], b = pr[35], n = pr[36], c = pr[37], fc = pr[38], tens = pr[39];
  const Real rate0 = pr[40], ef_min = pr[41], s_max = pr[42], p_crush = pr[43];
  const Real mu_crush = pr[44], p_lock = pr[45], mu_lock = pr[46], d1 = pr[47], d2 = pr[48];
  const Real k1 = pr[49], k2 = pr[50], k3 = pr[51];
  const Real g = pr[entry::kShearModulus], rho0 = pr[entry::kDensity];
  const Real mu = q.rho / rho0 - Real(1);
  Real damage = hist[slot::kDamage];
  Real mu_p = hist[slot::kStrainRate];  // slot 4: plastic volumetric strain
  // The tensile limit shrinks with damage and reaches zero at D = 1.
  const Real p_min = -tens * (Real(1) - damage);
  const Real ke = p_crush / mu_crush;
  Real lambda = mu_p / mu_lock;
  // Tensile steps lower mu_p and can make it negative; the clamp then keeps the elastic stiffness
  // ke.
  if (lambda < Real(0)) lambda = Real(0);
  Real ku = k1 * lambda + ke * (Real(1) - lambda);
  const Real kl = (p_lock - p_crush) / (mu_lock - mu_crush);
  // Beyond the crush point the unloading line is kept at least as steep as the crushing line.
  if (mu > mu_crush && kl > ku) ku = kl;
  Real p, dmu_t = Real(0);
  if (lambda >= Real(1)) {
    const Real mb = mu - mu_lock;
    p = k1 * mb + k2 * mb * mb + k3 * mb * mb * mb;
    ku = k1 + Real(2) * k2 * mb + Real(3) * k3 * mb * mb;
    if (p < p_min) {
      dmu_t = (p_min - p) / ke;
      mu_p -= dmu_t;
      p = p_min;
    }
  } else {
    const Real pu = ku * (mu - mu_p);
    // Crushing pressure at the stored compaction, running from p_crush at lambda = 0 to p_lock at
    // lambda = 1.
    const Real pc = p_lock * lambda + p_crush * (Real(1) - lambda);
    if (pu > pc) {
      if (Ale) dmu_t = (pu - pc) / ku;
      const Real qq = pc - ke * mu;
      if (qq >= Real(0)) {
        mu_p += (pu - pc) / ku;
      } else {
        const Real aa = mu_lock * (k1 - ke);
        // Root of the quadratic for the mu_p whose unloading line, with the stiffness belonging to
        // that new mu_p, passes through (mu, pc). With mu_lock = 0.1, ke = 10, k1 = 20, mu = 0.05
        // and pc = 0.3: aa = 1, bb = 0.5, qq = −0.2, so mu_p ≈ 0.0262, the stiffness is 12.62 and
        // 12.62·0.0238 gives 0.3 back.
        const Real bb = (ke * (mu_lock + mu) - k1 * mu) / aa;
        mu_p = mu_lock * (-bb / Real(2) + std::sqrt(bb * bb / Real(4) - qq / aa));
      }
      p = pc;
    } else if (pu < p_min) {
      // The pressure is held at the tensile limit and the excess becomes volumetric strain, which
      // feeds the damage below.
      dmu_t = (p_min - pu) / ke;
      mu_p -= dmu_t;
      p = p_min;
    } else {
      p = pu;
    }
  }
  Real ratio_rate = effective_rate(in.rate) / rate0;
  if (!(ratio_rate > Real(1))) ratio_rate = Real(1);
  const Real r = Real(1) + c * std::log(ratio_rate);
  const Real ps = p / fc;
  Real as, bs;
  if (ps > Real(0)) {
    as = a * r;
    bs = b * r * std::pow(ps, n);
  } else {
    as = a * r * (Real(1) + p / tens);
    bs = Real(0);
  }
  Real base = ps + tens / fc;
  if (base < Real(1e-15)) base = Real(1e-15);
  Real eps_f = d1 * std::pow(base, d2);
  if (eps_f < ef_min) eps_f = ef_min;
  // Volumetric damage comes first so that the yield stress below already includes it.
  if (dmu_t > Real(0)) damage = grow_damage(damage, dmu_t, eps_f);
  const Real g3 = Real(3) * g;
  Real seq = equivalent_stress(q.d, q.o);
  Real dep = Real(0);
  // The stress is first cut to the strength cap, with its own plastic strain and damage; the
  // return to the yield surface then starts from the reduced seq.
  if (seq > s_max * fc) {
    const Real ratio = s_max * fc / seq;
    dep = seq * (Real(1) - ratio) / g3;
    damage = grow_damage(damage, dep, eps_f);
    scale_stress(q, ratio);
    seq *= ratio;
  }
  const Real sy = fc * (as * (Real(1) - damage) + bs);
  if (seq > sy) {
    // Solves for the damage step with the yield stress falling as D grows. For seq = 120, sy =
    // 100, g3·eps_f = 300 and a·fc·r = 100 in compression, D grows by 20/200 = 0.1, the yield
    // stress falls to 90, and the plastic strain 30/g3 is again 0.1·eps_f.
    const Real den = g3 * eps_f - a * fc * r;
    if (den > Real(0)) {
      damage += (seq - sy) / den;
      if (damage > Real(1)) damage = Real(1);
    }
    const Real ratio = fc * (as * (Real(1) - damage) + bs) / seq;
    dep += (seq / g3) * (Real(1) - ratio);
    scale_stress(q, ratio);
  }
  if (!Ale && damage >= Real(1)) hist.set_state(Real(state::kFractured));
  hist[slot::kEquivalentStress] = equivalent_stress(q.d, q.o);
  hist[slot::kPlasticStrain] += dep;
  hist[slot::kDamage] = damage;
  hist[slot::kStrainRate] = mu_p;
  q.p = p;
  // The slope of the locked cubic can turn negative; the floor keeps the root real.
  q.c = std::sqrt((ku > Real(0) ? ku : Real(0)) / rho0);
}

// Code 27, granular cap: cap pressure X and cohesion c tabulated in the
// plastic volumetric strain; elliptic cap return, linear shear limit and
// tension cut-off. Writes the pressure, not the sound speed.
template <class Real>
KESTROM_HD inline void granular_cap(const Real* pr, Point<Real>& q, const History<Real>& hist,
                                    const StepInput<Real>& in) {
  const Real young = pr[entry::kYoung], nu = pr[entry::kPoisson];
  const Real k = young / Real(3) / (Real(1) - Real(2) * nu);
  const int32_t cap_curve = code_of(pr[34]), cohesion_curve = code_of(pr[35]);
  const Real phi = pr[36], friction = pr[37], tau_max = pr[38], ds = pr[39], nd = pr[40];
  const Real g3 = Real(3) * pr[entry::kShearModulus];
  Real eps_p = hist[slot::kPlasticStrain], damage = hist[slot::kDamage];
  const Real dev = in.dt_mean * (in.rate.d.x + in.rate.d.y + in.rate.d.z);
  // dev is positive in extension, so the stored volumetric strain counts compression as positive.
  const Real eps_v = hist[slot::kStrainRate] - dev;  // slot 4: total volumetric strain
  Real eps_vp = hist[slot::kAuxiliaryDamage];        // slot 5: plastic volumetric strain
  // The pressure is incremental: q.p must enter with the value from the previous update.
  Real p = q.p - k * dev;
  Real x = cap_curve >= 1 ? curve_value<Real>(in.curve_ints, in.curve_values, cap_curve, eps_vp)
                          : Real(0);
  if (x < Real(1e-10)) x = Real(1e-10);
  // Cohesion is zero once damage has reached 1, and also for curve numbers of 1 or less.
  const Real coh = (cohesion_curve >= 1 && cohesion_curve != 1 && damage < Real(1))
                       ? curve_value<Real>(in.curve_ints, in.curve_values, cohesion_curve, eps_vp)
                       : Real(0);
  Real tau = friction * x;
  if (tau > tau_max) tau = tau_max;
  // psi = 1 marks where the linear shear limit meets the cap, and both give tau + coh there. With
  // phi = 0.5, x = 100, tau = 60 and coh = 5, p = 25 gives psi = 0.5 and yield 35; p = 50 gives
  // 65.
  const Real psi = phi != Real(0) ? p / (phi * x) : Real(0);
  Real seq = equivalent_stress(q.d, q.o);
  Real yield;
  if (psi >= Real(1)) {
    const Real p0 = phi * x;
    // The ellipse is centred at p0 with half-widths a and b, so it closes on the pressure axis at
    // p0 + a = x.
    Real a = (Real(1) - phi) * x;
    if (a < Real(1e-10)) a = Real(1e-10);
    Real b = tau + coh;
    if (b < Real(1e-10)) b = Real(1e-10);
    auto f_of = [&]() { return (seq / b) * (seq / b) + ((p - p0) / a) * ((p - p0) / a); };
    Real f = f_of();
    // Each pass takes a Newton step along the gradient of √f, until √f is within 0.001 of 1 or ten
    // passes are done. The ellipse stays fixed meanwhile; the new eps_vp moves the cap at the next
    // update.
    for (int pass = 0; pass < 10 && std::sqrt(f) - Real(1) > Real(0.001); ++pass) {
      const Real rr = std::sqrt(f);
      const Real gq = seq / (rr * b * b), gp = (p - p0) / (rr * a * a);
      const Real lam = (rr - Real(1)) / (gq * gq + gp * gp);
      Real s_scale = seq != Real(0) ? Real(1) - gq * lam / seq : Real(1);
      if (s_scale < Real(0)) s_scale = Real(0);
      scale_stress(q, s_scale);
      seq *= s_scale;
      eps_p += seq * (Real(1) - s_scale) / g3;
      // The test avoids dividing by zero, and the limit of 1 on part stops p from crossing p0.
      if (p != p0) {
        Real part = gp * lam / (p - p0);
        if (part > Real(1)) part = Real(1);
        const Real devp = (p - p0) * part / k;
        eps_vp += devp;
        p -= k * devp;
        if (eps_v > eps_vp) damage = Real(0);
      }
      f = f_of();
    }
    yield = b;
  } else {
    if (psi < Real(0)) {
      if (coh != Real(0)) {
        Real frac = std::fabs(p) / std::fabs(coh);
        if (frac > Real(1)) frac = Real(1);
        yield = coh * (Real(1) - frac);
      } else {
        // Without cohesion the yield stress stored by the previous update is used again; this
        // model keeps it in slot 6.
        yield = hist[slot::kMeltCap];
      }
    } else {
      yield = tau * psi + coh;
    }
    const Real y = yield > Real(0) ? yield : Real(0);
    if (seq > y) {
      const Real scale = y / seq;
      scale_stress(q, scale);
      const Real dep = seq * (Real(1) - scale) / g3;
      eps_p += dep;
      // ds = 0 switches shear damage off. Otherwise the plastic strain is weighted by (1 −
      // p/x)^nd, so for positive nd it damages less as p nears the cap.
      if (ds != Real(0) && x > Real(0)) {
        const Real power = nd == Real(0) ? Real(1) : std::pow(Real(1) - p / x, nd);
        damage += dep * power / ds;
      }
    }
  }
  // Tension reaching the cohesion fails the particle. Without cohesion, any pressure at or below
  // zero does so.
  Real d_out = p > -coh ? damage : Real(1);
  if (d_out >= Real(1)) {
    if (p < Real(0)) p = Real(0);
    d_out = Real(1);
  }
  q.p = p;
  hist[slot::kEquivalentStress] = equivalent_stress(q.d, q.o);
  hist[slot::kPlasticStrain] = eps_p;
  hist[slot::kDamage] = d_out;
  hist[slot::kStrainRate] = eps_v;
  hist[slot::kAuxiliaryDamage] = eps_vp;
  hist[slot::kMeltCap] = yield;
}

}  // namespace vesk::solid
