// Pressure-dependent and reactive models of the Solid Nerivald-ALE material
// update (formulation 1006): the reactive explosive 12 (Murnaghan solid,
// JWL-type products, pressure-driven burn), the Holmquist-Johnson-Cook form
// 21 and the concrete 34 (the solid particles' code-34 body on the same
// slots and planes). Each sets its own pressure and sound speed; an
// equation of state selected by slot 9 overwrites them.
#pragma once

#include <cmath>
#include <cstdint>

#include "solid_ale_strength_bodies.h"
#include "solid_concrete_body.h"

namespace vesk::ale {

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

// Model 34: the solid particles' concrete body on the same slots and on
// planes 4 to 23.
template <class Real>
KESTROM_HD inline void ale_concrete(const Real* pr, const ModelStep<Real>& s, Point<Real>& q,
                                    const History<Real>& hist, Real time) {
  const solid::StepInput<Real> in{s.rate,       s.dt,          s.dt_previous, s.span,
                                  s.curve_ints, s.curve_values};
  solid::concrete(pr, q, hist, in, time);
}

}  // namespace vesk::ale
