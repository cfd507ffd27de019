// The seven equations of state of the solid particles: pressure and sound
// speed from density and specific internal energy, by the part's type
// (entry 9 rounded toward zero). Two passes evaluate them: the predictor on
// the half-step state (general density clamp, burn time t + Δt′) and the
// material kernel after the strength model (clamps of types 1 and 5 only,
// burn time t + (Δt + Δt′)/2, a lit explosive marks itself burnt).
#pragma once

#include <cmath>

#include "solid_common.h"

namespace vesk::solid {

enum class EosPass { kPredictor, kMaterial };

// Density-ratio bounds of a part's type.
template <class Real>
struct RatioBounds {
  Real lo, hi;
};

template <class Real>
KESTROM_HD inline RatioBounds<Real> ratio_bounds(const Real* pr, int32_t type,
                                                 const Block<Real>& b) {
  // Each bound falls back to the block's value by itself when it is not positive: a low of 0 with
  // a high of 1.1 gives ratio_min and 1.1.
  if (type == 1 || type == 5) {
    const Real lo = pr[entry::kRatioLow], hi = pr[entry::kRatioHigh];
    return {lo > Real(0) ? lo : b.ratio_min, hi > Real(0) ? hi : b.ratio_max};
  }
  // Wider by a factor of four each way: block bounds of 0.5 and 2 become 0.125 and 8.
  if (type == 4) return {Real(0.25) * b.ratio_min, Real(4) * b.ratio_max};
  return {b.ratio_min, b.ratio_max};
}

// η = ρ/ρ0 within the bounds; ρ rewritten as ρ0·η when η reached a bound.
template <class Real>
KESTROM_HD inline Real clamp_density(Point<Real>& q, Real rho0, RatioBounds<Real> r) {
  Real eta = q.rho / rho0;
  // Inside the bounds the density keeps its exact value. With rho0 1000 and a high bound of 1.1, a
  // density of 1300 becomes 1100 and eta 1.1; callers go on with the returned eta.
  if (eta <= r.lo || eta >= r.hi) {
    eta = clamp(eta, r.lo, r.hi);
    q.rho = rho0 * eta;
  }
  return eta;
}

// Types 1 and 6: a particle whose pressure falls below p_min fails once in
// tension and from then on carries neither tension nor deviatoric stress.
template <class Real>
KESTROM_HD inline void tensile_failure_tail(const Real* pr, Point<Real>& q,
                                            const History<Real>& hist, Real c0) {
  const Real p_min = pr[entry::kMinPressure];
  // Damage below 1 admits this block, and setting it to 1 shuts it for later calls. Pressure,
  // density and sound speed go back to the reference state together so that they agree with each
  // other.
  if (q.p < p_min && hist[slot::kDamage] < Real(1)) {
    q.p = Real(0);
    q.c = c0;
    q.rho = pr[entry::kDensity];
    zero_stress(q);
    hist[slot::kDamage] = Real(1);
    if (code_of(pr[entry::kDamageModel]) == 2) hist[slot::kAuxiliaryDamage] = Real(1);
    hist.set_state(Real(state::kTensile));
  }
  // Tests for any non-zero state, so it takes in the failure set just above in the same call. The
  // deviator is cleared on each such call, while negative pressure is cut once damage has reached
  // 1.
  if (hist.state() != Real(0)) {
    if (hist[slot::kDamage] >= Real(1) && q.p < Real(0)) q.p = Real(0);
    zero_stress(q);
    hist[slot::kEquivalentStress] = Real(0);
  }
}

template <class Real>
KESTROM_HD inline void eos_linear(const Real* pr, Point<Real>& q, Real c0) {
  const Real rho0 = pr[entry::kDensity];
  const Real p = c0 * c0 * (q.rho - rho0);
  q.p = p > pr[entry::kMinPressure] ? p : pr[entry::kMinPressure];
  q.c = c0;
}

template <class Real>
KESTROM_HD inline void eos_mie_gruneisen(const Real* pr, Point<Real>& q, const History<Real>& hist,
                                         Real c0, Real eta, bool fails_at_once = true,
                                         bool energy_in_slope = false) {
  const Real rho0 = pr[entry::kDensity];
  const Real s1 = pr[10], g0 = pr[11], s2 = pr[12], s3 = pr[13], a = pr[14];
  const Real mu = eta - Real(1);
  // Negative energy counts as zero in the pressure, and the test on q.e below sends such a
  // particle to the linear branch even in compression.
  const Real ep = q.e > Real(0) ? q.e : Real(0);
  const Real k = rho0 * c0 * c0;
  Real f;
  if (mu <= Real(0) || q.e < Real(0)) {
    q.p = k * mu + ep * rho0 * (a * mu + g0);
    f = Real(1);
  } else if (s2 == Real(0) && s3 == Real(0) && a == Real(0)) {
    // Same result as the general branch with s2, s3 and a at zero. For mu 0.1, s1 1.5 and g0 2, d
    // is 0.95, the compression part of the pressure is about 0.111 k and f about 1.22.
    const Real d = Real(1) - (s1 - Real(1)) * mu;
    const Real r = d / (d * d + Real(1e-15));
    const Real qq = mu * (Real(1) + (Real(1) - g0 / Real(2)) * mu);
    q.p = rho0 * g0 * ep + k * qq * r * r;
    f = r * r * r * (((Real(2) - g0) * mu + Real(1)) * d + Real(2) * (s1 - Real(1)) * qq);
  } else {
    const Real u = mu + Real(1);
    const Real v = u / (u * u + Real(1e-15));
    const Real w = mu * mu * v;
    const Real d = Real(1) - (s1 - Real(1)) * mu - s2 * w - s3 * v * mu * w;
    const Real r = d / (d * d + Real(1e-15));
    const Real qq = mu * (Real(1) + mu * ((Real(1) - g0 / Real(2)) - (a / Real(2)) * mu));
    const Real z = mu / u;
    q.p = rho0 * ep * (a * mu + g0) + k * qq * r * r;
    // The derivative of qq/d² with respect to mu, so c0²·f is the slope of the compression part of
    // the pressure by density at fixed energy.
    f = r * r * r *
        (Real(2) * qq * ((s1 - Real(1)) + z * (s2 * (mu + Real(2)) + s3 * (mu + Real(3)) * z) / u) +
         (Real(1) + mu * ((Real(2) - g0) - Real(1.5) * a * mu)) * d);
    // The slope of the energy term ρ0·a·μ·e at fixed e, when asked for.
    if (energy_in_slope) f += a * ep / (c0 * c0);
  }
  if (f < Real(0)) f = Real(0);
  q.c = c0 * std::sqrt(f);
  if (fails_at_once) tensile_failure_tail(pr, q, hist, c0);
}

// Polynomial form. The sound speed is that of the stated pressure at fixed
// entropy, c² = ∂p/∂ρ + (p/ρ²)·∂p/∂e, floored at 0: c0 at rest.
template <class Real>
KESTROM_HD inline void eos_polynomial(const Real* pr, Point<Real>& q, Real c0) {
  const Real rho0 = pr[entry::kDensity];
  const Real a2 = pr[10], b0 = pr[11], b1 = pr[12];
  const Real mu = q.rho / rho0 - Real(1);
  // Dividing by 1 + mu turns rho back into rho0, so the energy term is rho0·e·(b0 + b1·mu).
  Real p = q.e * q.rho * (b0 + b1 * mu) / (Real(1) + mu) + rho0 * c0 * c0 * mu + a2 * mu * mu;
  if (p < pr[entry::kMinPressure]) p = pr[entry::kMinPressure];
  q.p = p;
  Real c2 =
      c0 * c0 + Real(2) * a2 * mu / rho0 + b1 * q.e + p * rho0 * (b0 + b1 * mu) / (q.rho * q.rho);
  // Written as a negated test so that a NaN also ends at 0.
  if (!(c2 > Real(0))) c2 = Real(0);
  q.c = std::sqrt(c2);
}

template <class Real>
KESTROM_HD inline void eos_tait(const Real* pr, Point<Real>& q, Real c0) {
  const Real rho0 = pr[entry::kDensity];
  const Real gamma = pr[10];
  const Real ratio = q.rho / rho0;
  // At exactly the reference density the pressure is a true 0, free of rounding from pow. With
  // gamma 7 and a ratio of 1.01 the bracket is about 0.072.
  const Real bracket = q.rho == rho0 ? Real(0) : std::pow(ratio, gamma) - Real(1);
  const Real p = rho0 * c0 * c0 * bracket / gamma;
  q.p = p > pr[entry::kMinPressure] ? p : pr[entry::kMinPressure];
  const Real power =
      (q.rho == rho0 || gamma == Real(1)) ? Real(1) : std::pow(ratio, gamma - Real(1));
  q.c = std::sqrt(c0 * c0 * power);
}

// JWL with programmed burn from the detonation time t_l.
template <EosPass Pass, class Real>
KESTROM_HD inline void eos_jwl(const Real* pr, Point<Real>& q, const History<Real>& hist, Real c0,
                               Real time, Real burn_time) {
  const Real rho0 = pr[entry::kDensity];
  const Real a = pr[10], b = pr[11], r1 = pr[12], r2 = pr[13], w = pr[14], e0 = pr[15];
  const Real det = pr[16];
  // Not yet lit: the charge responds linearly and its energy is reset to e0/rho0 on each call, so
  // work done on it before lighting does not carry into the burn.
  if (burn_time <= q.t_light) {
    const Real p = rho0 * c0 * c0 * (q.rho / rho0 - Real(1));
    q.p = p > pr[entry::kMinPressure] ? p : pr[entry::kMinPressure];
    q.e = e0 / rho0;
    q.c = c0;
    return;
  }
  if constexpr (Pass == EosPass::kMaterial) hist[slot::kDamage] = Real(1);
  if (q.t_light > time) q.p = Real(0);
  // Burnt fraction: the distance covered at det since lighting, over half of h. With det 7000,
  // 1e-7 elapsed and h 0.002 it is 0.0007/0.001 = 0.7. Values under 0.001 become 0, which leaves
  // zero pressure and the floor sound speed.
  Real beta = det * (burn_time - q.t_light) / (q.h / Real(2));
  if (beta > Real(1)) beta = Real(1);
  if (beta < Real(0.001)) beta = Real(0);
  const Real v = rho0 / q.rho;
  const Real x1 = std::exp(-r1 * v), x2 = std::exp(-r2 * v);
  const Real big_p =
      a * (Real(1) - w / (r1 * v)) * x1 + b * (Real(1) - w / (r2 * v)) * x2 + w * rho0 * q.e / v;
  const Real c2 =
      ((w + Real(1)) * big_p + a * (r1 * v - w - Real(1)) * x1 + b * (r2 * v - w - Real(1)) * x2) /
      q.rho;
  const Real c = beta * std::sqrt(c2);
  q.c = c > Real(1e-9) ? c : Real(1e-9);
  q.p = beta * big_p;
}

template <class Real>
KESTROM_HD inline void eos_tillotson(const Real* pr, Point<Real>& q, const History<Real>& hist,
                                     const Block<Real>& b) {
  const Real rho0 = pr[entry::kDensity];
  const Real a = pr[10], bb = pr[11], big_a = pr[12], big_b = pr[13], alpha = pr[14];
  const Real beta = pr[15], e0 = pr[16], e_iv = pr[17], e_cv = pr[18];
  const RatioBounds<Real> r = ratio_bounds(pr, 5, b);
  const Real eta = clamp(q.rho / rho0, r.lo, r.hi);
  q.rho = rho0 * eta;
  const Real rho = q.rho;
  const Real mu = eta - Real(1);
  const Real v = Real(1) / eta;
  const Real e = q.e > Real(0) ? q.e : Real(0);
  const Real bp = v > Real(1) ? Real(0) : big_b;
  const Real w = e / (e0 * eta * eta) + Real(1);
  const Real pc = bp * mu * mu + rho * e * (a + bb / w) + big_a * mu;
  const Real cc2 = (a * rho + bb * rho / (w * w)) * pc / (rho * rho) +
                   bb * e * (Real(3) * (w - Real(1)) + Real(1)) / (w * w) + a * e + big_a / rho0 +
                   Real(2) * bp * mu / rho0;
  // 0 at the reference density, 1 compressed, 2 expanded; the energy test below can turn this into
  // 3, the blend, or 4, the expanded hot form.
  int region = v == Real(1) ? 0 : (v < Real(1) ? 1 : 2);
  Real p = pc, c2 = cc2;
  if (v >= Real(1) && (e > e_cv || (e > e_iv && e < e_cv))) {
    const Real x = std::exp(-beta * (v - Real(1)));
    const Real y = std::exp(-alpha * (v - Real(1)) * (v - Real(1)));
    const Real g = Real(2) * alpha * (v - Real(1));
    const Real pe = (big_a * mu * x + rho * bb * e / w) * y + rho * a * e;
    Real ce2 = pe * (rho * bb * y / (w * w) + a * rho) / (rho * rho) +
               big_a * x * y * ((beta + g) * rho0 * mu / (rho * rho) + Real(1) / rho0) +
               g * rho0 * (rho * bb * e / w) * y / (rho * rho) +
               y * bb * e * (Real(3) * (w - Real(1)) + Real(1)) / (w * w) + a * e;
    if (ce2 < Real(0)) ce2 = Real(0);
    if (e > e_cv) {
      region = 4;
      p = pe;
      c2 = ce2;
      zero_stress(q);
    } else if (e < e_cv) {
      region = 3;
      const Real span = e_cv - e_iv;
      // Linear blend by energy: with e_iv 2, e_cv 6 and e 3 it takes 0.75 of pc and 0.25 of pe, so
      // the pressure approaches each form towards its end of the span.
      p = ((e_cv - e) * pc + (e - e_iv) * pe) / span;
      c2 = ((e_cv - e) * cc2 + (e - e_iv) * ce2) / span;
      zero_stress(q);
    }
  }
  // Keeps the root real and the sound speed above zero where the formulas turn small or negative.
  const Real floor_c2 = big_a / (Real(4) * rho);
  q.c = std::sqrt((c2 > floor_c2 ? c2 : floor_c2) + Real(1e-10));
  // Regions raise the state but do not lower it, so a particle that cools or is compressed again
  // keeps the higher mark.
  if (hist.state() < Real(region)) hist.set_state(Real(region));
  bool cleared = false;
  if (p < pr[entry::kMinPressure] && region < 3) {
    p = Real(0);
    zero_stress(q);
    hist.set_state(Real(state::kTillotsonTension));
    cleared = true;
  }
  // Entered in the call that sets the state and in later ones while it stands: the particle may
  // push but not pull.
  if (hist.state() == Real(state::kTillotsonTension)) {
    if (p < Real(0)) p = Real(0);
    zero_stress(q);
    cleared = true;
  }
  if (cleared) hist[slot::kEquivalentStress] = Real(0);
  q.p = p;
}

template <class Real>
KESTROM_HD inline void eos_murnaghan(const Real* pr, Point<Real>& q, const History<Real>& hist,
                                     Real c0) {
  const Real rho0 = pr[entry::kDensity];
  const Real e_ref = pr[10], g0 = pr[11], cv = pr[12], k0 = pr[13], n = pr[14], ginf = pr[15];
  const Real t0 = pr[16];
  const Real rho = q.rho;
  const Real v = rho0 / rho;
  const Real gamma = (g0 - ginf) * v + ginf;
  const Real power = (v == Real(1) || n == Real(1))
                         ? Real(0)
                         : (std::pow(v, Real(1) - n) - Real(1)) / (n - Real(1));
  const Real ep = q.e > Real(0) ? q.e : Real(0);
  // Thermal energy: what is left after the cold compression and reference terms. At v 1 those
  // reduce to e_ref, so e_th is ep - e_ref, the pressure is rho0·g0·e_th and the temperature t0 +
  // e_th/cv before its limits.
  const Real e_th = ep - (cv * t0 * ((g0 - ginf) * (v - Real(1)) + ginf * std::log(v)) + e_ref +
                          (k0 / (rho0 * n)) * (v + power - Real(1)));
  const Real vn = std::pow(v, -n);
  q.p = rho * gamma * e_th + k0 * (vn - Real(1)) / n;
  const Real t_max = hist[slot::kMeltCap];
  const Real damage = hist[slot::kDamage];
  Real t = t0 + e_th / cv;
  if (t < Real(0)) t = Real(0);
  if (t > t_max) t = t_max;
  if (t >= t_max && damage < Real(1)) hist.set_state(Real(state::kMelted));
  // The stored temperature is no longer updated here once it has reached t_max or the particle is
  // fully damaged; a value of 0 is not written.
  if (hist[slot::kTemperature] < t_max && t > Real(0) && damage < Real(1))
    hist[slot::kTemperature] = t;
  if (v <= Real(1)) {
    q.c = c0;
  } else {
    const Real inner =
        rho * gamma * q.p - rho * ((rho0 * (g0 - ginf) - rho * gamma) * e_th -
                                   gamma * (cv * t0 * rho0 * (g0 - ginf * (Real(1) - Real(1) / v)) +
                                            k0 * (Real(1) - vn) / n) -
                                   rho0 * k0 * vn / v);
    const Real c2 = inner / (rho * rho);
    q.c = std::sqrt(c2 > Real(0) ? c2 : Real(0));
  }
  // Comes last so that a state set above counts in this call and the failure test sees the new
  // pressure.
  tensile_failure_tail(pr, q, hist, c0);
}

// Pressure and sound speed of the particle by its part's type; any other
// type leaves both as they are.
template <EosPass Pass, class Real>
KESTROM_HD inline void solid_eos(const Real* pr, Point<Real>& q, const History<Real>& hist,
                                 const Block<Real>& b, Real dt, Real dt_previous, Real time) {
  const int32_t type = code_of(pr[entry::kEosType]);
  if (type < 0 || type > 6) return;
  const Real rho0 = pr[entry::kDensity];
  const Real c0 = std::sqrt(pr[entry::kBulkModulus] / rho0);
  Real eta = q.rho / rho0;
  if constexpr (Pass == EosPass::kPredictor)
    eta = clamp_density(q, rho0, ratio_bounds(pr, type, b));
  // With time 1, dt 0.2 and a previous step of 0.1 this is 1.1 in the predictor and 1.15 in the
  // material pass. eos_jwl compares it with t_light.
  const Real burn_time =
      Pass == EosPass::kPredictor ? time + dt_previous : time + (dt + dt_previous) / Real(2);
  switch (type) {
    case 0:
      eos_linear(pr, q, c0);
      break;
    case 1:
      // The eta above is the raw ratio in this pass, so type 1 has to clamp here before its
      // pressure.
      if constexpr (Pass == EosPass::kMaterial)
        eta = clamp_density(q, rho0, ratio_bounds(pr, 1, b));
      eos_mie_gruneisen(pr, q, hist, c0, eta);
      break;
    case 2:
      eos_polynomial(pr, q, c0);
      break;
    case 3:
      eos_tait(pr, q, c0);
      break;
    case 4:
      eos_jwl<Pass>(pr, q, hist, c0, time, burn_time);
      break;
    case 5:
      eos_tillotson(pr, q, hist, b);
      break;
    default:
      // The range test above leaves type 6 as the one that lands here.
      eos_murnaghan(pr, q, hist, c0);
      break;
  }
}

}  // namespace vesk::solid
