// Model 46 of the Solid Nerivald-ALE material update: the Lee-Tarver
// ignition-and-growth explosive. The unreacted solid and its products share
// one temperature; each phase follows p = A·e^(−R1·v) + B·e^(−R2·v) +
// ω·Cv·T/v on its own relative volume v, the volume split between them
// makes the two pressures equal (Newton, then bisection), and the reacted
// fraction F grows by ignition and two growth terms. The split is solved in
// double precision in both builds.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "solid_ale_pressure_bodies.h"

namespace vesk::ale {

// One phase's temperature form: A, B, R1, R2, ω and Cv. A phase squeezed
// to no volume (an end of the split's bracket) is taken at v = 1e-12.
struct LeeTarverPhase {
  double a, b, r1, r2, w, cv;
  KESTROM_HD static double at_least(double v) { return v > 1e-12 ? v : 1e-12; }
  KESTROM_HD double pressure(double v, double t) const {
    v = at_least(v);
    return a * exp(-r1 * v) + b * exp(-r2 * v) + w * cv * t / v;
  }
  KESTROM_HD double slope(double v, double t) const {  // dp/dv
    v = at_least(v);
    return -r1 * a * exp(-r1 * v) - r2 * b * exp(-r2 * v) - w * cv * t / (v * v);
  }
  // Adiabatic stiffness −v·dp/dv with the heating of the compression.
  KESTROM_HD double stiffness(double v, double t) const {
    return -v * slope(v, t) + w * w * cv * t / v;
  }
};

// The split of the mixture's relative volume V: the solid takes x·V for
// its mass 1 − F, the products (1 − x)·V for F.
struct LeeTarverMixture {
  LeeTarverPhase solid, products;
  double V, F, t;
  KESTROM_HD double v_solid(double x) const { return x * V / (1.0 - F); }
  KESTROM_HD double v_products(double x) const { return (1.0 - x) * V / F; }
  KESTROM_HD double difference(double x, double& ps, double& pg) const {
    ps = solid.pressure(v_solid(x), t);
    pg = products.pressure(v_products(x), t);
    return ps - pg;
  }
};

KESTROM_HD inline double lee_tarver_misfit(double ps, double pg) {
  const double top = fabs(ps) > fabs(pg) ? fabs(ps) : fabs(pg);
  return top > 0.0 ? fabs(ps - pg) / top : 0.0;
}

// The solid's volume fraction x of equal phase pressures, starting from x0:
// at most 30 Newton steps, each kept only inside (0, 1), then at most 200
// bisections of [1e-8, 1]; a bracket without a sign change keeps x0. ps and
// pg return the phase pressures at the result.
KESTROM_HD inline double lee_tarver_split(const LeeTarverMixture& m, double x0, double& ps,
                                          double& pg, uint32_t particle) {
  constexpr double kTolerance = 0.001;
  double x = x0;
  double delta = m.difference(x, ps, pg);
  for (int k = 0; k < 30; ++k) {
    if (lee_tarver_misfit(ps, pg) <= kTolerance) return x;
    const double dps = m.solid.slope(m.v_solid(x), m.t) * m.V / (1.0 - m.F);
    const double dpg = m.products.slope(m.v_products(x), m.t) * m.V / m.F;
    const double slope = dps + dpg;
    const double next = x - delta / slope;
    if (next != next) {
      printf("index= %i slope= %e beta= %e lambda= %e beta2= %e lambda1= %e dpdetas= %e "
             "depdetag= %e delta= %e ps= %e pg= %e pmax= %e etag= %e etas= %e\n",
             static_cast<int>(particle), slope, x, m.F, 1.0 - x, 1.0 - m.F, dps, dpg, delta, ps, pg,
             fabs(ps) > fabs(pg) ? fabs(ps) : fabs(pg), 1.0 / m.v_products(x),
             1.0 / m.v_solid(x));
      break;
    }
    if (!(next > 0.0 && next < 1.0)) break;
    x = next;
    delta = m.difference(x, ps, pg);
  }
  if (lee_tarver_misfit(ps, pg) <= kTolerance) return x;
  double lo = 1e-8, hi = 1.0, pls, plg, phs, phg;
  const double at_lo = m.difference(lo, pls, plg), at_hi = m.difference(hi, phs, phg);
  if (!(at_lo * at_hi < 0.0)) {
    printf("acv=bcv= %e ps= %e pg= %e delta= %e pmax= %e etas= %e etag= %e lambda= %e beta= %e "
           "beta2= %e eta= %e tl= %e tu= %e \n",
           at_lo * at_hi, ps, pg, delta, fabs(ps) > fabs(pg) ? fabs(ps) : fabs(pg),
           1.0 / m.v_solid(x0), 1.0 / m.v_products(x0), m.F, x0, 1.0 - x0, 1.0 / m.V, lo, hi);
    m.difference(x0, ps, pg);
    return x0;
  }
  for (int k = 0; k < 200; ++k) {
    x = 0.5 * (lo + hi);
    delta = m.difference(x, ps, pg);
    if (lee_tarver_misfit(ps, pg) <= kTolerance) break;
    if ((delta < 0.0) == (at_lo < 0.0))
      lo = x;
    else
      hi = x;
  }
  return x;
}

// Model 46. Slots: 10-14 the products' A, B, R1, R2, ω, 15 their reaction
// energy per unit initial volume, 41 their Cv; 31 G, 32-34 the solid's
// strength A + B·εp^n, 35-39 its A, B, R1, R2, ω, 59 its Cv, 60 Cp of the
// plastic heating; 42 the ignition offset a, 43-47 the exponents b, c, d,
// e, g, 48 the ignition rate I, 49 x, 50 y, 51 z, 52-54 the fraction limits
// of ignition, first and second growth, 55 G1, 56 G2. Planes: 1 εp, 2 and
// 5 F, 3 T, 6 the relative volume, 8 the split, 9 the mixture pressure.
template <class Real>
KESTROM_HD inline void ale_lee_tarver(const Real* pr, const ModelStep<Real>& s, Point<Real>& q,
                                      const History<Real>& hist, uint32_t particle) {
  namespace mp = metal_plane;
  constexpr int kVolume = 6, kSplit = 8, kPressure = 9;
  const double rho0 = double(pr[solid::entry::kDensity]);
  const double span = double(s.span);
  const double f_old = double(hist[mp::kSecondDamage]);
  double t = double(hist[mp::kTemperature]);
  Real eps_p = hist[mp::kPlasticStrain];
  // 1. The unreacted solid's strength on S/(1 − F).
  const Real a = pr[32], b = pr[33], n = pr[34];
  if ((a != Real(0) || b != Real(0)) && f_old < 0.999999) {
    solid::scale_stress(q, Real(1.0 / (1.0 - f_old)));
    const auto yield = [&](Real eps) { return a + b * std::pow(eps, n); };
    Real seq = solid::equivalent_stress(q.d, q.o);
    const Real dep = sphvonMises_2_ale(q, seq, yield, eps_p, Real(3) * pr[31]);
    eps_p += dep;
    if (pr[60] != Real(0)) t += 0.9 * double(dep) * double(seq) / (rho0 * double(pr[60]));
  } else {
    solid::zero_stress(q);
  }
  // 2. The phases at the temperature after the compression work of the
  // mixture pressure of the last update.
  const LeeTarverPhase solid_phase{double(pr[35]), double(pr[36]), double(pr[37]),
                                   double(pr[38]), double(pr[39]), double(pr[59])};
  const LeeTarverPhase products{double(pr[10]), double(pr[11]), double(pr[12]),
                                double(pr[13]), double(pr[14]), double(pr[41])};
  const double V = rho0 / double(q.rho);
  const double v_old = hist[kVolume] > Real(0) ? double(hist[kVolume]) : V;
  const double cv_mix = (1.0 - f_old) * solid_phase.cv + f_old * products.cv;
  if (cv_mix > 0.0) t -= double(hist[kPressure]) * (V - v_old) / cv_mix;
  if (!(t > 0.0)) t = 0.0;
  // 3. The split of equal pressures.
  double x = 1.0, ps = 0.0, pg = 0.0;
  if (f_old <= 0.0) {
    ps = pg = solid_phase.pressure(V, t);
  } else if (f_old >= 1.0) {
    x = 0.0;
    ps = pg = products.pressure(V, t);
  } else {
    const double stored = double(hist[kSplit]);
    double x0 = stored > 0.0 && stored < 1.0 ? stored : 1.0 - f_old;
    if (stored == 0.0)
      printf("beta= %e lambda= %e beta2= %e lambda1= %e etas= %e etag= %e \n", stored, f_old,
             1.0 - stored, 1.0 - f_old, 0.0, 0.0);
    const LeeTarverMixture m{solid_phase, products, V, f_old, t};
    x = lee_tarver_split(m, x0, ps, pg, particle);
    if (m.v_solid(x) > 1e15 || m.v_products(x) > 1e15)
      printf("etas= %e beta= %e lambda1= %e lambda= %e beta2= %e \n", 1.0 / m.v_solid(x), x,
             1.0 - f_old, f_old, 1.0 - x);
  }
  const double p = 0.5 * (ps + pg);
  // 4. Ignition and growth, at most 0.1 in one update.
  double f = f_old;
  if (p > 0.0) {
    const double one = 1.0;
    const auto pw = [&](double base, double e) { return power_of(base, e); };
    const double compression = x > 0.0 ? (1.0 - f) * (one / V) / x - 1.0 - double(pr[42]) : -1.0;
    if (f < double(pr[52])) {
      const double ignition = compression < 0.0 ? 0.0
                                                : double(pr[48]) * pw(compression, double(pr[49])) *
                                                      pw(1.0 - f + 1e-10, double(pr[43]));
      const double next = f + (span * ignition > 0.0 ? span * ignition : 0.0);
      f = next < double(pr[52]) ? next : double(pr[52]);
    }
    if (f < 1.0) {
      const double g1 = f < double(pr[53]) ? double(pr[55]) * pw(1.0 - f + 1e-10, double(pr[44])) *
                                                 pw(f + 1e-10, double(pr[45])) *
                                                 pw(p, double(pr[50]))
                                           : 0.0;
      const double g2 = f >= double(pr[54]) ? double(pr[56]) *
                                                  pw(1.0 - f + 1e-10, double(pr[46])) *
                                                  pw(f + 1e-10, double(pr[47])) *
                                                  pw(p, double(pr[51]))
                                            : 0.0;
      const double grow = span * (g1 + g2);
      const double next = f + (grow > 0.0 ? grow : 0.0);
      f = next < 1.0 ? next : 1.0;
    }
    if (f - f_old > 0.1) f = f_old + 0.1 < 1.0 ? f_old + 0.1 : 1.0;
    if (f < 0.0) f = 0.0;
    // The reaction energy of the step heats the mixture.
    const double cv_new = (1.0 - f) * solid_phase.cv + f * products.cv;
    if (cv_new > 0.0) t += double(pr[15]) * (f - f_old) / cv_new;
  }
  // Pressure and sound speed of the mixture (the phases in series).
  double compliance = 0.0;
  if (x > 0.0) compliance += x / solid_phase.stiffness(V * x / (1.0 - f_old), t);
  if (x < 1.0) compliance += (1.0 - x) / products.stiffness(V * (1.0 - x) / f_old, t);
  const double stiffness = compliance > 0.0 ? 1.0 / compliance : 0.0;
  double c2 = stiffness / double(q.rho);
  if (c2 > 1e15)
    printf("csq=%e dpdmu=%e p=%e dpde=%e eta=%e \n", c2, stiffness, p,
           (1.0 - f) * solid_phase.w + f * products.w, 1.0 / V);
  if (!(c2 > 1e-18)) c2 = 1e-18;
  q.p = Real(p);
  q.c = Real(sqrt(c2));
  // 6. The stress of the unreacted share and the state.
  solid::scale_stress(q, Real(1.0 - f));
  hist[mp::kEquivalentStress] = solid::equivalent_stress(q.d, q.o);
  hist[mp::kPlasticStrain] = eps_p;
  hist[mp::kDamage] = Real(f);
  hist[mp::kSecondDamage] = Real(f);
  hist[mp::kTemperature] = Real(t > 0.0 ? t : 0.0);
  hist[kVolume] = Real(V);
  hist[kSplit] = Real(x);
  hist[kPressure] = Real(p);
}

}  // namespace vesk::ale
