// What the metal models of the solid particles share: the equivalent strain
// rate, the von Mises trial check and radial return with one secant step,
// heating by plastic work and the three damage models (Johnson–Cook,
// Cockcroft–Latham, Hosford–Coulomb with spall).
#pragma once

#include <cmath>

#include "solid_common.h"

namespace vesk::solid {

// Strain-rate values of the particle's row: diagonal (dxx, dyy, dzz, dm)
// and off-diagonal (dxy, dyz, dxz, w).
template <class Real>
struct Rate {
  Real4<Real> d;
  Real4<Real> o;
};

// Adds 2G·Δt̄ times the deviatoric strain rate (the diagonal's fourth
// component unchanged, each off-diagonal component with its own rate); the
// plane instance then drops the out-of-plane shear.
template <int Dim, class Real>
KESTROM_HD inline void elastic_trial(Point<Real>& q, const Rate<Real>& r, Real two_g_dt) {
  q.d.x += two_g_dt * (r.d.x - r.d.w);
  q.d.y += two_g_dt * (r.d.y - r.d.w);
  q.d.z += two_g_dt * (r.d.z - r.d.w);
  q.o.x += two_g_dt * r.o.x;
  q.o.y += two_g_dt * r.o.y;
  q.o.z += two_g_dt * r.o.z;
  q.o.w += two_g_dt * r.o.w;
  if constexpr (Dim == 2) {
    q.o.y = Real(0);
    q.o.z = Real(0);
  }
}

// √(2/3·(Σ_k (d_k − e_k)² + 2·Σ off²)) over the four components of each
// rate array, e = (dm, dm, dm, 0).
template <class Real>
KESTROM_HD inline Real equivalent_rate(const Rate<Real>& r) {
  const Real m = r.d.w;
  const Real a = r.d.x - m, b = r.d.y - m, c = r.d.z - m;
  const Real diagonal = a * a + b * b + c * c + m * m;
  const Real shear = r.o.x * r.o.x + r.o.y * r.o.y + r.o.z * r.o.z + r.o.w * r.o.w;
  return std::sqrt(Real(2) / Real(3) * (diagonal + Real(2) * shear));
}

// The bracket steps of the rate iterations. An overshooting rate (the flow
// stress at it exceeds the stress) becomes the upper bound and the next
// rate lies near the lower one.
template <class Real>
KESTROM_HD inline Real back_off(Real rate, Real lo, Real& hi) {
  if (rate < hi) hi = rate;
  return Real(0.9) * lo + Real(0.1) * hi;
}

// The root lies between the rate tried and the rate it gave: narrows
// [lo, hi] to them. Returns 1 when the new rate is above the tried one, -1
// below, 0 when they are equal.
template <class Real>
KESTROM_HD inline int narrow_bracket(Real tried, Real next, Real& lo, Real& hi) {
  if (next > tried) {
    if (tried > lo) lo = tried;
    if (next < hi) hi = next;
    return 1;
  }
  if (next < tried) {
    if (next > lo) lo = next;
    if (tried < hi) hi = tried;
    return -1;
  }
  return 0;
}

// Trial check: the particle yields when σ_eq ≥ 1.00001·σ_y; the first
// plastic-strain estimate is then (σ_eq − σ_y)/(3G).
template <class Real>
KESTROM_HD inline bool sphvonMises_1(Real seq, Real sy, Real three_g, Real& de0) {
  if (!(seq >= Real(1.00001) * sy)) return false;
  de0 = (seq - sy) / three_g;
  return true;
}

// Radial return with one secant step from σ_y to σ_y1 = σ_y(ε_p + Δε0):
// scales the stress and σ_eq, returns Δε_p. A zero secant denominator gives
// no increment and leaves the stress as it is; σ_eq = 0 scales to 0.
template <class Real>
KESTROM_HD inline Real sphvonMises_2(Point<Real>& q, Real& seq, Real sy, Real sy1, Real de0) {
  const Real r = seq - sy;
  Real den = r + sy1 - sy;
  if (den < Real(0.5) * r) den = Real(0.5) * r;
  const Real ratio = den != Real(0) ? r / den : Real(0);
  if (ratio == Real(0)) return Real(0);
  const Real scale = seq != Real(0) ? (seq - r * ratio) / seq : Real(0);
  scale_stress(q, scale);
  seq *= scale;
  return de0 * ratio;
}

// Heating by the plastic work: ΔT = β·σ_eq·Δε_p/(ρ0·c_p), none without c_p.
template <class Real>
KESTROM_HD inline Real plastic_heating(Real dep, Real seq, Real rho0, Real cp, Real beta) {
  return cp != Real(0) ? dep * beta * seq / (rho0 * cp) : Real(0);
}

// Damage softening of the Johnson–Cook and Steinberg–Guinan yield:
// 1 − min(1, D)^e55 with damage model 2 and entry 55 > 0, else 1.
template <class Real>
KESTROM_HD inline Real damage_softening(const Real* pr, Real damage) {
  const Real e55 = pr[55];
  if (!(e55 > Real(0)) || code_of(pr[entry::kDamageModel]) != 2) return Real(1);
  const Real f = Real(1) - std::pow(damage < Real(1) ? damage : Real(1), e55);
  return f > Real(0) ? f : Real(0);
}

// Thermal softening 1 − T*^m above room temperature, m ≠ 0.
template <class Real>
KESTROM_HD inline Real thermal_softening(Real t, Real m, Real t_room, Real t_melt) {
  if (m == Real(0) || t < t_room) return Real(1);
  const Real f = Real(1) - std::pow((t - t_room) / (t_melt - t_room), m);
  return f > Real(0) ? f : Real(0);
}

// What a damage model reads of the update.
template <class Real>
struct DamageInput {
  Real dep;       // plastic-strain increment of the step
  Real rate;      // strain rate (Δε_p/Δt when the model's own rate is 0)
  Real seq;       // equivalent stress after the return
  Real pressure;  // pressure before the equation of state, positive in compression
  Real t;         // temperature
  Real dt;
};

// Johnson–Cook fracture strain (d1 + d2·exp(|d3|·p/σ_eq)) times its rate
// and temperature factors, entries 48–55; 0 when σ_eq ≤ 0.
template <class Real>
KESTROM_HD inline Real jc_fracture_strain(const Real* pr, const DamageInput<Real>& in) {
  const Real d1 = pr[48], d2 = pr[49], d3 = pr[50], d4 = pr[51], d5 = pr[52];
  const Real rate0 = pr[53], t_r = pr[54], t_m = pr[55];
  const Real rate = in.rate;
  const Real r = (d4 != Real(0) && rate > rate0) ? Real(1) + d4 * std::log(rate / rate0) : Real(1);
  const Real theta =
      (d5 != Real(0) && t_m > t_r) ? Real(1) + d5 * (in.t - t_r) / (t_m - t_r) : Real(1);
  if (!(in.seq > Real(0))) return Real(0);
  return r * theta * (d1 + d2 * std::exp(std::fabs(d3) * in.pressure / in.seq));
}

// Damage model 1: D += Δε_p/ε_f of the Johnson–Cook fracture strain.
template <class Real>
KESTROM_HD inline void sphdamage_jc(const Real* pr, const DamageInput<Real>& in, Real& damage) {
  if (in.dep == Real(0)) return;
  const Real ef = jc_fracture_strain(pr, in);
  if (ef > Real(0)) damage += in.dep / ef;
}

// Damage model 2: plastic work of the largest principal stress, Lode
// weighted, and a time-dependent overstress term; D from W.
template <class Real>
KESTROM_HD inline void sphdamage_cl(const Real* pr, const DamageInput<Real>& in,
                                    const Point<Real>& q, Real& damage, Real& w) {
  const Real wc = pr[48], sc = pr[50], tc = pr[51], k = pr[52], w0 = pr[54], cl = pr[56];
  if (in.dep == Real(0) && sc == Real(0)) return;
  Real s[3];
  principal_values(q.d.x - in.pressure, q.d.y - in.pressure, q.d.z - in.pressure, q.o.x, q.o.y,
                   q.o.z, s);
  const Real smax = s[0];
  Real lode = Real(1);
  if (cl != Real(0)) {
    const Real s3 = in.seq * in.seq * in.seq;
    const Real xi =
        s3 > Real(0) ? clamp(Real(13.5) * s[0] * s[1] * s[2] / s3, Real(-1), Real(1)) : Real(0);
    lode = Real(1) + cl * (xi * xi - Real(1));
  }
  if (wc > Real(0)) w += in.dep * (smax > Real(0) ? smax : Real(0)) / (wc * lode);
  if (sc != Real(0) && smax > sc) {
    if (tc == Real(0)) {
      if (w < Real(1)) w = Real(1);
    } else {
      const Real power = k == Real(0) ? Real(1) : std::pow(smax / sc, k);
      w += power * in.dt / tc;
    }
  }
  damage = Real(0);
  if (wc != w0 && w > w0 / wc) damage = (wc * w - w0) / (wc - w0);
}

// Hosford–Coulomb fracture strain at Lode parameter θ̄ and triaxiality η,
// with the Lode functions g1, g2, g3 (2/3·cos of 0.5236 times 1 − θ̄,
// 3 + θ̄, 1 + θ̄): H = (½(|g1 − g2|^a + |g2 + g3|^a + |g3 + g1|^a))^(1/a),
// Q = c·(2·min(2, η) + g1 − g3) + H, ε_f = b·((1 + c)/Q)^(1/n_f); 0 when
// Q ≤ 0.
template <class Real>
KESTROM_HD inline Real hosford_coulomb_strain(Real a, Real b, Real c, Real nf, Real lode,
                                              Real triaxiality) {
  const Real g1 = Real(2) / Real(3) * std::cos(Real(0.5236) * (Real(1) - lode));
  const Real g2 = Real(2) / Real(3) * std::cos(Real(0.5236) * (Real(3) + lode));
  const Real g3 = Real(2) / Real(3) * std::cos(Real(0.5236) * (Real(1) + lode));
  auto term = [a](Real base) {
    return (base == Real(1) || a == Real(0)) ? Real(1) : std::pow(base, a);
  };
  const Real h = std::pow(
      Real(0.5) * (term(std::fabs(g1 - g2)) + term(std::fabs(g2 + g3)) + term(std::fabs(g3 + g1))),
      Real(1) / a);
  const Real eta2 = triaxiality < Real(2) ? triaxiality : Real(2);
  const Real qq = c * (Real(2) * eta2 + g1 - g3) + h;
  if (!(qq > Real(0))) return Real(0);
  return b * std::pow((Real(1) + c) / qq, Real(1) / nf);
}

// Damage model 12: Hosford–Coulomb ductile damage and, with σ_sp ≠ 0, the
// spall variable W of the largest principal total stress.
template <class Real>
KESTROM_HD inline void sphdamage_hc(const Real* pr, const DamageInput<Real>& in,
                                    const Point<Real>& q, Real& damage, Real& w) {
  const Real a = pr[48], b = pr[49], c = pr[50], nf = pr[51], t0 = pr[52], ts = pr[53];
  const Real ssp = pr[54], tau = pr[55], ksp = pr[56];
  Real s[3];
  principal_values(q.d.x, q.d.y, q.d.z, q.o.x, q.o.y, q.o.z, s);
  if (in.seq > Real(0)) {
    const Real s3 = in.seq * in.seq * in.seq;
    const Real xi = clamp(Real(13.5) * s[0] * s[1] * s[2] / s3, Real(-1), Real(1));
    const Real lode = Real(1) - Real(0.63622) * std::acos(xi);
    Real ef = hosford_coulomb_strain(a, b, c, nf, lode, -in.pressure / in.seq);
    if (ts != Real(0) && in.t > t0) ef *= std::exp((in.t - t0) / ts);
    if (ef > Real(0)) damage += in.dep / ef;
  }
  if (ssp == Real(0)) return;
  const Real s1 = s[0] - in.pressure;
  if (tau == Real(0)) {
    if (s1 > ssp && w < Real(1)) w = Real(1);
    return;
  }
  const Real lambda = std::exp(-in.dt / tau);
  Real wn;
  if (s1 <= Real(0)) {
    wn = Real(0);
  } else if (s1 > ssp) {
    wn = (Real(1) - lambda) * (ksp * (Real(1) - std::exp(-(s1 - ssp) / (ssp * ksp))) + Real(1)) +
         w * lambda;
  } else {
    wn = (Real(1) - lambda) * s1 / ssp + w * lambda;
  }
  const Real whole = std::floor(w);
  w = wn > whole ? wn : whole;
}

// The damage model of entry 46 (1, 2, 12; any other value none).
template <class Real>
KESTROM_HD inline void apply_damage(const Real* pr, const DamageInput<Real>& in,
                                    const Point<Real>& q, Real& damage, Real& w) {
  switch (code_of(pr[entry::kDamageModel])) {
    case 1:
      sphdamage_jc(pr, in, damage);
      break;
    case 2:
      sphdamage_cl(pr, in, q, damage, w);
      break;
    case 12:
      sphdamage_hc(pr, in, q, damage, w);
      break;
    default:
      break;
  }
}

// Start of the metal models: a particle already damaged through or melted
// carries no deviatoric stress and, with the erosion flag, is removed.
// True when the model ends here.
template <class Real>
KESTROM_HD inline bool metal_already_failed(const Real* pr, Point<Real>& q,
                                            const History<Real>& hist, Real t_melt,
                                            uint32_t& status) {
  const Real damage = hist[slot::kDamage], t = hist[slot::kTemperature];
  const bool melted = t >= t_melt;
  if (!(damage >= Real(1) || melted)) return false;
  zero_stress(q);
  hist[slot::kEquivalentStress] = Real(0);
  if (melted && damage < Real(1)) hist.set_state(Real(state::kMelted));
  if (code_of(pr[entry::kErosion]) == 1) status = 1;
  return true;
}

// End of the metal models: failure marks and the stored history.
template <class Real>
KESTROM_HD inline void metal_store(Point<Real>& q, const History<Real>& hist, Real eps_p,
                                   Real damage, Real t, Real rate, Real w, Real t_melt) {
  if (damage >= Real(1) || t >= t_melt) {
    hist.set_state(Real(t >= t_melt && damage < Real(1) ? state::kMelted : state::kDamaged));
    zero_stress(q);
  }
  hist[slot::kEquivalentStress] = equivalent_stress(q.d, q.o);
  hist[slot::kPlasticStrain] = eps_p;
  hist[slot::kDamage] = damage;
  hist[slot::kTemperature] = t;
  hist[slot::kStrainRate] = rate;
  hist[slot::kAuxiliaryDamage] = w;
}

}  // namespace vesk::solid
