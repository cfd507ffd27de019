// The ceramic strength models of the SPH material updates (Johnson-Holmquist
// form with a bulking pressure): model 200 (fractured strength capped,
// tensile failure) and model 20 (damage and scale solved together). The body
// works on the equivalent stress of the trial deviator and a strain-rate
// measure that the caller forms for its dimension, so the 2-D and the 3-D
// updates share it; the caller scales its deviator by the returned factor.
#pragma once

#include <cmath>
#include <cstdint>

#include "module_frame.h"

namespace vesk::ceramic {

// What the body reads and returns at one particle.
template <class Real>
struct CeramicState {
  Real seq;       // in: equivalent stress of the trial deviator
  Real rate;      // in: the strain-rate measure
  Real mu;        // in: ρ/ρ0 − 1
  Real bulking;   // in/out: the bulking pressure ΔP
  Real damage;    // in/out: D
  Real scale;     // out: factor on the deviator
  Real plastic;   // out: Δεp
  Real pressure;  // out
  Real sound;     // out
  int32_t flag;   // out: 0, 1 (D = 1) or 2 (failed in tension)
};

// x^e, 1 when the base is 1 or the exponent 0.
template <class Real>
KESTROM_HD inline Real ceramic_power(Real x, Real e) {
  return (x == Real(1) || e == Real(0)) ? Real(1) : std::pow(x, e);
}

// Slots 34-49 of the part record: A, B, C, M, N, ε̇0, T, σmax (model 200),
// HEL, P_HEL, β, D1, D2, K1, K2, K3; slot 0 is ρ0, G the shear modulus.
template <class Real>
struct CeramicParameters {
  Real a, b, c, m, n, rate0, t, cap, hel, p_hel, beta, d1, d2, k1, k2, k3, rho0, g;
  KESTROM_HD Real sigma_hel() const { return Real(1.5) * (hel - p_hel); }
};

template <class Real>
KESTROM_HD inline CeramicParameters<Real> ceramic_parameters(const Real* pr, Real g) {
  return CeramicParameters<Real>{pr[34], pr[35], pr[36], pr[37], pr[38], pr[39],
                                 pr[40], pr[41], pr[42], pr[43], pr[44], pr[45],
                                 pr[46], pr[47], pr[48], pr[49], pr[0],  g};
}

// The bulking pressure after the strength fell from σeq to σy:
// −K1·μ + √((K1·μ + ΔP)² + 2β·K1·(σeq² − σy²)/(6G)).
template <class Real>
KESTROM_HD inline Real bulking_of(const CeramicParameters<Real>& k, Real mu, Real bulking,
                                  Real seq, Real sy) {
  const Real base = k.k1 * mu + bulking;
  return -k.k1 * mu +
         std::sqrt(base * base + Real(2) * k.beta * k.k1 * (seq * seq - sy * sy) / (Real(6) * k.g));
}

// Model 200 when Capped (the fractured-strength cap and the tensile
// failure), model 20 otherwise.
template <bool Capped, class Real>
KESTROM_HD inline void ceramic_strength(const CeramicParameters<Real>& k, CeramicState<Real>& s) {
  const Real mu = s.mu;
  const Real t_star = k.t / k.p_hel;
  Real p, k_eff;
  if (mu > Real(0)) {
    p = k.k1 * mu + k.k2 * mu * mu + k.k3 * mu * mu * mu;
    if (Capped) p += s.bulking;
    k_eff = (k.k1 + Real(2) * k.k2 * mu + Real(3) * k.k3 * mu * mu) * std::exp(mu);
  } else {
    p = Capped ? Real(0) : k.k1 * mu;
    k_eff = k.k1;
    if (Capped && t_star + k.k1 * mu / k.p_hel < Real(0)) s.damage = Real(1);
  }
  const Real rate = s.rate / k.rate0 > Real(1) ? s.rate / k.rate0 : Real(1);
  const Real rf = k.sigma_hel() * (Real(1) + k.c * std::log(rate));
  const Real p_star = Capped ? p / k.p_hel : (s.bulking + p) / k.p_hel;
  const Real sum = p_star + t_star;
  const Real positive = sum > Real(0) ? sum : Real(0);
  const Real sigma_i = k.a * rf * ceramic_power(Capped ? sum : positive, k.n);
  Real sigma_f = k.b * rf * ceramic_power(p_star > Real(0) ? p_star : Real(0), k.m);
  if (Capped && sigma_f > k.cap * k.sigma_hel()) sigma_f = k.cap * k.sigma_hel();
  const Real eps_f = k.d1 * ceramic_power(positive, k.d2);
  const auto yield = [&](Real d) { return sigma_i + d * (sigma_f - sigma_i); };
  Real sy = yield(s.damage);
  s.scale = Real(1);
  s.plastic = Real(0);
  s.flag = 0;
  const Real seq = s.seq;
  if (Capped) {
    if (seq > sy) {
      s.plastic = seq * Real(0.33333) * (Real(1) - sy / seq) / k.g;
      if (mu > Real(0)) {
        const Real d = s.damage + s.plastic / eps_f;
        s.damage = d < Real(1) ? d : Real(1);
        sy = yield(s.damage);
        s.bulking = bulking_of(k, mu, s.bulking, seq, sy);
      }
      s.scale = sy / seq;
    }
    if (s.damage >= Real(1)) s.flag = 1;
    if (sum < Real(0)) {
      s.damage = Real(1);
      s.scale = Real(0);
      s.flag = 2;
      p = Real(0);
    }
    s.pressure = p;
  } else {
    if (seq > sy) {
      Real r;
      if (s.damage >= Real(1)) {
        r = sy / seq;
      } else {
        const Real num = seq * (sigma_f - sigma_i) + sy * Real(3) * k.g * eps_f;
        r = num > Real(0) ? num / (seq * (sigma_f - sigma_i) + seq * Real(3) * k.g * eps_f)
                          : Real(0);
      }
      s.plastic = seq * Real(0.33333) * (Real(1) - r) / k.g;
      s.scale = r;
      const Real d = s.damage + s.plastic / eps_f;
      s.damage = d < Real(1) ? d : Real(1);
      if (mu > Real(0)) {
        sy = yield(s.damage);
        s.bulking = bulking_of(k, mu, s.bulking, seq, sy);
      }
    }
    s.pressure = p + s.bulking;
    if (s.damage >= Real(1)) {
      if (s.pressure < Real(0)) s.pressure = Real(0);
      s.flag = 1;
    }
  }
  s.sound = std::sqrt(k_eff / k.rho0);
}

}  // namespace vesk::ceramic
