// Laws of the rebar in the run against their closed forms: the plastic
// return with linear hardening, the rate factor at a steady plastic rate,
// ductile failure and the neck, the stable steps, the hinge moment and its
// plastic angle, the bond-slip law and the coupling kernel; the rate return
// at the edges of its iteration.
#include "connectors/rebar/rebar_laws.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "connectors/rebar/rebar_run.h"
#include "lanes.h"

namespace {

using namespace rebar_law;

constexpr double kE = 2.0e11, kYield = 4.0e8;

// A bar strained at a constant rate through the same return the force
// update makes, with a yield curve sy(ep) = sy0 + h ep.
struct Bar {
  TrussMaterial m;
  double sy0 = kYield, h = 0.0;
  TrussState s;
  double step(double strain, double dt) {
    const double trial = s.sigma + m.young * strain;
    const double sy = sy0 + h * s.eps_p;
    if (std::fabs(trial) <= sy) {
      s.sigma = trial;
      return 0.0;
    }
    const double delta1 = (std::fabs(trial) - sy) / m.young;
    const double sy2 = sy0 + h * (s.eps_p + delta1);
    const double dep =
        plastic_increment(std::fabs(trial), sy, sy2, m.young, dt, m.rate_c, m.rate_eps0);
    s.eps_p += dep;
    s.sigma = returned_stress(trial, m.young, dep);
    s.damage += damage_increment(m, s.sigma, s.eps_p, dep);
    return dep;
  }
};

TEST(RebarLaws, LinearHardeningReturnsTheClosedFormIncrement) {
  for (const double hardening : {0.0, 1e9, 2e10, 2e11}) {
    for (const double excess : {1.0, 1e5, 3e7}) {
      const double sy2 = kYield + hardening * excess / kE;
      const double dep = plastic_increment(kYield + excess, kYield, sy2, kE, 1e-6, 0.0, 0.0);
      // The curve difference sy2 - sy loses the digits of sy.
      EXPECT_NEAR(dep, excess / (kE + hardening), 1e-6 * excess / kE) << hardening;
    }
  }
}

TEST(RebarLaws, RateHardenedReturnEndsOnTheRateFactorTimesTheCurve) {
  // One return from far above the static curve sy0 + h ep at a rate factor
  // well above 1: the returned stress is f(rate) times the curve at the new
  // plastic strain, for steep and shallow hardening.
  struct Case {
    double c, eps0, h, excess;
  };
  for (const Case k :
       {Case{0.0257, 1e-4, 3e9, 2.3e8}, Case{0.05, 1.0, 2e10, 1e8}, Case{0.1, 1e-3, 1e9, 4e8}}) {
    const double dt = 2e-7, ep = 1e-4;
    const double sy = kYield + k.h * ep, trial = sy + k.excess;
    const double delta1 = k.excess / kE;
    const double sy2 = kYield + k.h * (ep + delta1);
    const double dep = plastic_increment(trial, sy, sy2, kE, dt, k.c, k.eps0);
    ASSERT_GT(dep, 0.0);
    const double f = rate_factor(dep / dt, k.c, k.eps0);
    ASSERT_GT(f, 1.05) << "the case does not test the rate";
    const double stress = returned_stress(trial, kE, dep);
    EXPECT_NEAR(stress, f * (kYield + k.h * (ep + dep)), 2e-4 * stress) << k.c << " " << k.h;
  }
}

TEST(RebarLaws, ReturnGoesTowardsZeroFromEitherSide) {
  EXPECT_DOUBLE_EQ(returned_stress(5e8, kE, 1e-4), 5e8 - kE * 1e-4);
  EXPECT_DOUBLE_EQ(returned_stress(-5e8, kE, 1e-4), -5e8 + kE * 1e-4);
}

TEST(RebarLaws, SteadyPlasticRateRaisesTheFlowStressByTheRateFactor) {
  struct Case {
    double c, eps0, rate;
  };
  for (const Case k : {Case{0.05, 1.0, 100.0}, Case{0.2, 10.0, 50.0}, Case{0.01, 1e-3, 1.0}}) {
    Bar bar;
    bar.m.young = kE;
    bar.m.rate_c = k.c;
    bar.m.rate_eps0 = k.eps0;
    const double dt = 1e-7;
    bar.s.sigma = kYield;
    for (int i = 0; i < 20000; ++i) bar.step(k.rate * dt, dt);
    const double want = kYield * std::pow(1.0 + k.rate / k.eps0, k.c);
    EXPECT_NEAR(bar.s.sigma, want, 1e-2 * want) << k.c << " " << k.eps0;
  }
}

TEST(RebarLaws, RateReturnAtTheEdgesOfItsIteration) {
  // A perfectly plastic return at the edges of the rate iteration: no rate
  // term (c = 0 or rate0 = 0), rates far below and far above rate0, a bare
  // overshoot, a vanishing step. The increment is never negative and never
  // more than the overshoot, and the returned stress is sy (1 + rate /
  // rate0)^c at the plastic rate of the return (1 %); in a vanishing step
  // nothing flows.
  struct Case {
    double c, eps0, excess, dt;
  };
  for (const Case k :
       {Case{0.0, 1.0, 1e8, 1e-7}, Case{0.05, 0.0, 1e8, 1e-7}, Case{0.05, 1e6, 1e8, 1e-7},
        Case{0.05, 1e-6, 1e8, 1e-7}, Case{0.2, 1e-3, 1e9, 1e-9}, Case{0.05, 1.0, 1.0, 1e-7},
        Case{0.05, 1.0, 1e8, 0.0}, Case{1.0, 1e-3, 4e8, 1e-7}}) {
    const double trial = kYield + k.excess, delta1 = k.excess / kE;
    const double dep = plastic_increment(trial, kYield, kYield, kE, k.dt, k.c, k.eps0);
    ASSERT_TRUE(std::isfinite(dep)) << k.c << " " << k.eps0 << " " << k.dt;
    EXPECT_GE(dep, 0.0);
    EXPECT_LE(dep, delta1 * (1.0 + 1e-12));
    if (k.dt == 0.0 && k.c > 0.0 && k.eps0 > 0.0) {
      // No time to flow in: the rate of any increment is unbounded.
      EXPECT_LE(dep, 1e-12 * delta1);
      continue;
    }
    const double stress = returned_stress(trial, kE, dep);
    const double f =
        k.c == 0.0 || k.eps0 == 0.0 ? 1.0 : rate_factor(dep / guarded_step(k.dt), k.c, k.eps0);
    EXPECT_NEAR(stress, f * kYield, 1e-2 * f * kYield) << k.c << " " << k.eps0 << " " << k.dt;
  }
}

TEST(RebarLaws, RateStopFromBoundsAgreesWithTheRoundedPowers) {
  // Where the bounds on the factor's ratio decide the stop, they decide as
  // the rounded powers do, |pow(a, c) / pow(b, c) - 1| <= tolerance: at and
  // around the tolerance, for negative, tiny and huge exponents, equal
  // bases, and powers that overflow, underflow or are subnormal.
  struct Case {
    double a, b, c;
  };
  std::vector<Case> cases = {{1.0, 1.0, 0.05},
                             {1.001, 1.0, 0.05},
                             {1.0, 1.001, -0.05},
                             {1e6, 1e6 * (1.0 + 2e-3), 0.05},
                             {4.2512392684975234e152, 4.2512392684975234e152, 15.703956243260677},
                             {1.1342283138266244e123, 1.1342281102867765e123, 557.223266542842},
                             {1554453136.8879883, 1554453084.6621778, -2976.5565705104354},
                             {2725338132.2413855, 2725338132.2413855, -191.84207683512091},
                             {0.081856173266611654, 0.081856173266611654, -711.65502848760968},
                             {1e300, 1e300 * (1.0 + 1e-9), -1.035},  // subnormal powers
                             {1.5, 1.5, 1e-310},
                             {1e-16, 2e-16, 1e-3},
                             {1.0e300, 1.0, 2.0}};
  // Bases whose ratio's power sits at 1 -+ tolerance, to a few ulps.
  for (const double c : {-40.0, -1.0, -1e-3, 1e-6, 0.05, 1.0, 300.0})
    for (const double b : {1.0 + 1e-12, 1.5, 1e3, 1e150})
      for (const double t : {std::log1p(-kRateTolerance), std::log1p(kRateTolerance)})
        for (const double shift : {-1e-2, -1e-5, -1e-7, -1e-15, 0.0, 1e-15, 1e-7, 1e-5, 1e-2}) {
          const double a = b * std::exp(t * (1.0 + shift) / c);
          double x = std::nextafter(a, 0.0);
          for (int k = 0; k < 3; ++k, x = std::nextafter(x, 2.0 * x)) cases.push_back({x, b, c});
        }
  // With std pow and with the rate factor's own power.
  for (double (*power)(double, double) : {+[](double a, double c) { return std::pow(a, c); },
                                          +[](double a, double c) { return rate_power(a, c); }}) {
    int decided = 0;
    for (const Case k : cases) {
      const double fb = power(k.b, k.c);
      const int settled = rate_ratio_settled(k.a, k.b, k.c, fb);
      if (settled < 0) continue;
      ++decided;
      EXPECT_EQ(settled == 1, std::fabs(power(k.a, k.c) / fb - 1.0) <= kRateTolerance)
          << k.a << " " << k.b << " " << k.c;
    }
    EXPECT_GT(decided, 100);
  }
}

TEST(RebarLaws, RatePowerIsWithinAFewUlpOfTheExactPower) {
  // Random bases and exponents against the long double power: bases of the
  // rate factor (just above 1 to 1e12), any normal base, exponents from
  // 1e-6 to 1e3 of either sign, results to e^-700 and e^700.
  struct Range {
    double log_a_low, log_a_high, log_c_low, log_c_high;
    bool near_one;  // a = 1 + 10^u instead of 10^u
  };
  std::mt19937_64 random(20261231);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  double worst = 0.0;
  int taken = 0;
  for (const Range k : {Range{-15.0, 12.0, -3.0, 0.0, true}, Range{-300.0, 300.0, -6.0, 3.0, false},
                        Range{-3.0, 3.0, -2.0, 3.0, false}}) {
    for (int n = 0; n < 100000; ++n) {
      const double u = k.log_a_low + (k.log_a_high - k.log_a_low) * unit(random);
      const double a = k.near_one ? 1.0 + std::pow(10.0, u) : std::pow(10.0, u);
      double c = std::pow(10.0, k.log_c_low + (k.log_c_high - k.log_c_low) * unit(random));
      if (n % 2) c = -c;
      const long double exact = powl(static_cast<long double>(a), static_cast<long double>(c));
      if (!(std::fabs(c * std::log(a)) < 700.0)) continue;
      const double ours = rate_power(a, c);
      worst = std::max(worst, static_cast<double>(std::fabs((ours - exact) / exact)));
      ++taken;
    }
  }
  EXPECT_GT(taken, 200000);
  EXPECT_LE(worst, 4e-16);
}

TEST(RebarLaws, RatePowerOnFourLanesIsTheScalarPower) {
  // Lane by lane bitwise, in range and out of it: bases 1 and just above,
  // subnormal, zero, negative, infinite, not a number; results that
  // overflow or are subnormal, where std pow gives the value.
  std::vector<double> bases = {1.0,
                               1.0 + 1e-16,
                               1.0 + 2e-16,
                               1.5,
                               2.0,
                               1e-310,
                               0.0,
                               -1.0,
                               -0.5,
                               INFINITY,
                               NAN,
                               1e300,
                               2.2250738585072014e-308,
                               0.9999999};
  std::vector<double> exponents = {0.05,   0.2,     -0.05,    0.0, 1e-310, 3.0,
                                   1000.0, -1000.0, INFINITY, NAN, 2.5,    -2.3};
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int n = 0; n < 4000; ++n) {
    bases.push_back(n % 2 ? 1.0 + std::pow(10.0, -16.0 + 28.0 * unit(random))
                          : std::pow(10.0, -308.0 + 616.0 * unit(random)));
    exponents.push_back((n % 3 ? 1.0 : -1.0) * std::pow(10.0, -4.0 + 7.0 * unit(random)));
  }
  auto same = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  for (size_t i = 0; i + 4 <= bases.size(); ++i) {
    for (size_t j = 0; j + 4 <= exponents.size(); j += exponents.size() / 16 + 1) {
      double lanes[4];
      rate_powers(&bases[i], &exponents[j], lanes, 4);
      for (int l = 0; l < 4; ++l) {
        const double a = bases[i + l], c = exponents[j + l], one = rate_power(a, c);
        ASSERT_TRUE(same(lanes[l], one)) << a << " " << c << " " << lanes[l] << " " << one;
        const bool normal = a >= 2.2250738585072014e-308 && a <= 1.7976931348623157e308;
        if (!normal || !std::isfinite(c) || std::fabs(c * std::log(a)) > 709.0)
          EXPECT_TRUE(same(one, std::pow(a, c))) << a << " " << c;
      }
    }
  }
  EXPECT_EQ(rate_power(1.0, 0.05), 1.0);
  EXPECT_EQ(rate_power(1.0, -7.5), 1.0);
}

TEST(RebarLaws, RateReturnsSideBySideEndAsEachAlone) {
  // Returns run to their ends together (in vector lanes where the processor
  // has them) end with the increment and the pass count of each return run
  // alone, bitwise: random returns, and the edges of the iteration (no
  // step, a negative rate0, rates far from rate0, bare overshoots), in
  // groups of every size up to thirty (several rounds of lanes).
  struct Case {
    double trial, sy, sy2, young, dt, c, eps0;
  };
  std::vector<Case> cases = {{kYield + 1e9, kYield, kYield, kE, 1e-9, 0.2, 1e-3},
                             {kYield + 1e8, kYield, kYield, kE, 0.0, 0.05, 1.0},
                             {kYield + 1.0, kYield, kYield, kE, 1e-7, 0.05, 1.0},
                             {kYield + 1e8, kYield, kYield, kE, 1e-7, 0.05, 1e6},
                             {kYield + 1e8, kYield, kYield, kE, 1e-7, 0.05, 1e-6},
                             {kYield + 4e8, kYield, kYield, kE, 1e-7, 1.0, 1e-3},
                             {1.0 + 0x1p-20, 1.0, 1.0, 1.0, 0x1p-20, 2.0, -0.5}};
  std::mt19937_64 random(31);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int n = 0; n < 2000; ++n) {
    const double sy = std::pow(10.0, 6.0 + 3.0 * unit(random));
    const double excess = sy * std::pow(10.0, -8.0 + 8.5 * unit(random));
    cases.push_back({sy + excess, sy, sy + excess * 1e-2 * unit(random), kE,
                     std::pow(10.0, -9.0 + 4.0 * unit(random)),
                     std::pow(10.0, -2.3 + 1.6 * unit(random)),
                     std::pow(10.0, -4.0 + 6.0 * unit(random))});
  }
  std::vector<RateReturn> alone, together;
  for (const Case& k : cases) {
    RateReturn ret(k.trial, k.sy, k.sy2, k.young, k.dt, k.c, k.eps0);
    together.push_back(ret);
    while (!ret.pass()) {
    }
    alone.push_back(ret);
  }
  size_t first = 0;
  for (int group = 1; first < cases.size(); group = group % 30 + 1) {
    const int count = static_cast<int>(std::min<size_t>(group, cases.size() - first));
    rate_returns(&together[first], count);
    for (int i = 0; i < count; ++i) {
      const RateReturn &a = alone[first + i], &t = together[first + i];
      ASSERT_EQ(std::memcmp(&a.dep, &t.dep, sizeof a.dep), 0) << first + i << " " << a.dep;
      ASSERT_EQ(a.passes, t.passes) << first + i;
    }
    first += count;
  }
}

// The scalar power and return called from code built for a processor with
// fused multiply-adds, where the compiler may fuse what the source leaves
// unfused.
[[gnu::target("avx2,fma")]] double power_where_fused(double a, double c) {
  return rate_power(a, c);
}
[[gnu::target("avx2,fma")]] void return_where_fused(RateReturn& ret) {
  while (!ret.pass()) {
  }
}

TEST(RebarLaws, RatePowerAndReturnAreTheLanesOnesWhereTheCallerFuses) {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
    GTEST_SKIP() << "no fused multiply-add";
  auto same = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  // A power near the bottom of the normal range whose rounding the fusion
  // moved, then random ones.
  std::vector<double> bases = {0x1.00a714bd223adp+0}, exponents = {-0x1.0f69267ab8f6fp+18};
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int n = 0; n < 20000; ++n) {
    const double a = 1.0 + std::pow(10.0, -15.0 + 27.0 * unit(random));
    bases.push_back(a);
    exponents.push_back((n % 2 ? 1.0 : -1.0) * 700.0 * unit(random) / std::log(a));
  }
  while (bases.size() % 4) bases.push_back(1.5), exponents.push_back(0.1);
  std::vector<double> lanes(bases.size());
  rate_powers(bases.data(), exponents.data(), lanes.data(), static_cast<int>(bases.size()));
  for (size_t i = 0; i < bases.size(); ++i)
    ASSERT_TRUE(same(power_where_fused(bases[i], exponents[i]), lanes[i]))
        << bases[i] << " " << exponents[i];
  // Random returns, alone where fused and in the lanes.
  for (int n = 0; n < 4000; ++n) {
    const double sy = std::pow(10.0, 6.0 + 3.0 * unit(random));
    const double excess = sy * std::pow(10.0, -8.0 + 8.5 * unit(random));
    RateReturn alone(sy + excess, sy, sy + excess * 1e-2 * unit(random), kE,
                     std::pow(10.0, -9.0 + 4.0 * unit(random)),
                     std::pow(10.0, -2.3 + 1.6 * unit(random)),
                     std::pow(10.0, -4.0 + 6.0 * unit(random)));
    RateReturn side = alone;
    return_where_fused(alone);
    rate_returns(&side, 1);
    ASSERT_TRUE(same(alone.dep, side.dep)) << n << " " << alone.dep << " " << side.dep;
    ASSERT_EQ(alone.passes, side.passes) << n;
  }
}

TEST(RebarLaws, RateReturnWhoseFactorAtItsRateIsOneIsTheRateFreeReturn) {
  // With rate0 = -1/2 and c = 2 the factor (1 + rate / rate0)^c is 1 at the
  // rate 1 as at the rate 0: a return whose rate-free increment flows at
  // the rate 1 (overshoot 2^-20 over the step 2^-20 at E = 1) stops at its
  // first pass, on the rate-free increment.
  const double x = std::ldexp(1.0, -20);
  for (const double rise : {0.0, 0.5}) {
    const double free = plastic_increment(1.0 + x, 1.0, 1.0 + rise * x, 1.0, x, 0.0, 0.0);
    const double rated = plastic_increment(1.0 + x, 1.0, 1.0 + rise * x, 1.0, free, 2.0, -0.5);
    EXPECT_EQ(rated, free) << rise;
  }
}

TEST(RebarLaws, PerfectlyPlasticBarFailsAtTheCriticalWork) {
  for (const double wc : {4e6, 4e7}) {
    Bar bar;
    bar.m.young = kE;
    bar.m.wc = wc;
    double strain = 0.0;
    while (bar.s.damage < 1.0 && strain < 1.0) strain += 1e-5, bar.step(1e-5, 1e-6);
    EXPECT_NEAR(bar.s.eps_p, wc / kYield, 1e-2 * wc / kYield) << wc;
  }
}

TEST(RebarLaws, DamageGrowsInTensionOnlyAndFasterInTheNeck) {
  TrussMaterial m;
  m.wc = 1e7;
  m.necking = 0.1;
  m.neck_factor = 2.0;
  m.length0 = 0.5;
  m.diameter0 = 0.01;
  const double base = 4e8 * 1e-3 / m.wc;
  EXPECT_DOUBLE_EQ(damage_increment(m, 4e8, 0.05, 1e-3), base);
  EXPECT_DOUBLE_EQ(damage_increment(m, 4e8, 0.1, 1e-3), base * 0.5 / (2.0 * 0.01));
  EXPECT_EQ(damage_increment(m, -4e8, 0.2, 1e-3), 0.0);
  m.neck_factor = 0.0;
  EXPECT_DOUBLE_EQ(damage_increment(m, 4e8, 0.2, 1e-3), base);
  m.wc = 0.0;
  EXPECT_EQ(damage_increment(m, 4e8, 0.2, 1e-3), 0.0);
}

TEST(RebarLaws, AxialStepIsTheWaveTransitTime) {
  const double rho = 7800.0, d = 0.02, area = 0.785398 * d * d, length = 0.1;
  const TrussSteps s = truss_steps(rho * area * length, area, length, d, kE);
  EXPECT_NEAR(s.axial, length * std::sqrt(rho / kE), 1e-12 * s.axial);
  EXPECT_GT(s.bending, s.axial);
  EXPECT_DOUBLE_EQ(scaled_mass(2.0, 1e-6, 2e-6), 3.0);
  EXPECT_EQ(scaled_mass(2.0, 2e-6, 1e-6), 0.0);
}

// Three nodes a - c - b with the bar kinked at c by the angle theta.
HingeResult bent(double theta, double tp, double young, double yield, double d) {
  const double xc[3] = {0, 0, 0}, xa[3] = {-1, 0, 0};
  const double xb[3] = {std::cos(theta), std::sin(theta), 0};
  return hinge(xa, xb, xc, young, yield, d, tp);
}

TEST(RebarLaws, HingeMomentIsBendingStiffnessTimesCurvature) {
  const double d = 0.02, inertia = std::numbers::pi * std::pow(d, 4) / 64.0;
  const double theta = 1e-4;
  const HingeResult h = bent(theta, 0.0, kE, 1e12, d);
  EXPECT_NEAR(h.moment, kE * inertia * 2.0 * theta / 2.0, 1e-6 * std::fabs(h.moment));
  EXPECT_EQ(h.plastic_rotation, 0.0);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(h.force_a[i] + h.force_b[i] + h.force_c[i], 0.0, 1e-12 * std::fabs(h.moment));
  // A straight bar at its plastic angle 0 carries nothing.
  const HingeResult straight = bent(0.0, 0.0, kE, kYield, d);
  EXPECT_EQ(straight.moment, 0.0);
}

TEST(RebarLaws, HingeYieldsAtTheLimitCurvatureAndKeepsItsPlasticAngle) {
  const double d = 0.02, kmax = 2.0 * kYield / (d * kE);
  // Ls = 2: the curvature is theta - tp.
  const HingeResult below = bent(0.99 * kmax, 0.0, kE, kYield, d);
  EXPECT_EQ(below.plastic_angle, 0.0);
  const HingeResult beyond = bent(3.0 * kmax, 0.0, kE, kYield, d);
  EXPECT_NEAR(beyond.plastic_angle, 2.0 * kmax, 1e-9 * kmax);
  EXPECT_NEAR(beyond.moment, kE * std::numbers::pi * std::pow(d, 4) / 64.0 * kmax,
              1e-9 * beyond.moment);
  EXPECT_GT(beyond.plastic_work, 0.0);
  // Unloaded elastically: the plastic angle stays, and at it the moment is 0.
  const HingeResult unloaded =
      bent(beyond.plastic_angle - 0.5 * kmax, beyond.plastic_angle, kE, kYield, d);
  EXPECT_EQ(unloaded.plastic_angle, beyond.plastic_angle);
  EXPECT_LT(unloaded.moment, 0.0);
  const HingeResult rest = bent(beyond.plastic_angle, beyond.plastic_angle, kE, kYield, d);
  EXPECT_NEAR(rest.moment, 0.0, 1e-9 * beyond.moment);
}

// The hinge as a chain of branches on one hinge, normalize_ and cross_.
HingeResult branching_hinge(const double* xa, const double* xb, const double* xc, double young,
                            double yield, double d, double tp) {
  HingeResult h;
  double u[3] = {xa[0] - xc[0], xa[1] - xc[1], xa[2] - xc[2]};
  double w[3] = {xb[0] - xc[0], xb[1] - xc[1], xb[2] - xc[2]};
  double la = 0.0, lb = 0.0, s = 0.0;
  normalize_(u, la);
  normalize_(w, lb);
  const double ls = la + lb;
  double n[3];
  cross_(u, w, n);
  normalize_(n, s);
  double theta = std::asin(s < 1.0 ? s : 1.0);
  if (dot_(u, w) > 0.0) theta = 3.141592653589793 - theta;
  double kappa = 2.0 * (theta - tp) / ls;
  const double kmax = 2.0 * yield / (d * young);
  h.plastic_angle = tp;
  if (std::fabs(kappa) > kmax) {
    kappa = kappa > 0.0 ? kmax : -kmax;
    const double tp2 = theta - kappa * ls / 2.0;
    h.plastic_rotation = std::fabs(tp - tp2);
    h.plastic_angle = tp2;
  }
  const double m = kappa * young * 3.141592653589793 * d * d * d * d / 64.0;
  h.moment = m;
  double ta[3], tb[3], len = 0.0;
  cross_(n, u, ta);
  normalize_(ta, len);
  cross_(w, n, tb);
  normalize_(tb, len);
  for (int i = 0; i < 3; ++i) {
    h.force_a[i] = -ta[i] * m / la;
    h.force_b[i] = -tb[i] * m / lb;
    h.force_c[i] = ta[i] * m / la + tb[i] * m / lb;
  }
  h.elastic = 0.5 * std::fabs(m) * std::fabs(h.plastic_angle - theta);
  h.plastic_work = std::fabs(m) * h.plastic_rotation;
  return h;
}

struct HingeCase {
  double xa[3], xb[3], xc[3], young, yield, d, tp;
};

// W hinges in the lanes of L (inlined into the caller, which is built for
// the instruction set of the lanes).
template <class L, int W>
KESTROM_INLINE inline void hinges_in_lanes(const HingeCase* k, HingeValues<double>* out) {
  L xa[3] = {0.0, 0.0, 0.0}, xb[3] = {0.0, 0.0, 0.0}, xc[3] = {0.0, 0.0, 0.0};
  L young = 0.0, yield = 0.0, d = 0.0, tp = 0.0;
  for (int p = 0; p < W; ++p) {
    for (int i = 0; i < 3; ++i)
      xa[i].set(p, k[p].xa[i]), xb[i].set(p, k[p].xb[i]), xc[i].set(p, k[p].xc[i]);
    young.set(p, k[p].young), yield.set(p, k[p].yield), d.set(p, k[p].d), tp.set(p, k[p].tp);
  }
  HingeValues<L> v;
  hinge_values(xa, xb, xc, young, yield, d, tp, v);
  for (int p = 0; p < W; ++p) {
    for (int i = 0; i < 3; ++i)
      out[p].force_a[i] = v.force_a[i][p], out[p].force_b[i] = v.force_b[i][p],
      out[p].force_c[i] = v.force_c[i][p];
    out[p].plastic_angle = v.plastic_angle[p], out[p].moment = v.moment[p];
    out[p].plastic_rotation = v.plastic_rotation[p], out[p].plastic_work = v.plastic_work[p];
    out[p].elastic = v.elastic[p];
  }
}
[[gnu::target("avx2")]] void hinges_in_wide_lanes(const HingeCase* k, HingeValues<double>* out) {
  hinges_in_lanes<lanes::Lanes<4>, 4>(k, out);
}
[[gnu::target("avx2")]] void hinges_in_two_wide_registers(const HingeCase* k,
                                                          HingeValues<double>* out) {
  hinges_in_lanes<lanes::Group<4, 2>, 8>(k, out);
}

TEST(RebarLaws, HingesSideBySideAreTheBranchingHingeBitwise) {
  // Random kinks, straight and folded bars, coinciding nodes, loading past
  // the limit curvature either way and unloading, on one hinge, in two and
  // four lanes and in eight (two registers of four).
  const double d = 0.02;
  std::vector<HingeCase> cases = {
      {{-1, 0, 0}, {1, 0, 0}, {0, 0, 0}, kE, kYield, d, 0.0},
      {{-1, 0, 0}, {-1, 1e-9, 0}, {0, 0, 0}, kE, kYield, d, 0.0},
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, kE, kYield, d, 0.0},
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, kE, kYield, d, 0.1},
      {{-1, 0, 0}, {1, 0.3, 0}, {0, 0, 0}, kE, kYield, d, -0.2},
      {{-1, 0, 0}, {1, -0.3, 0.1}, {0, 0, 0}, kE, kYield, d, 0.2}};
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int n = 0; n < 20000; ++n) {
    HingeCase k;
    const double spread = std::pow(10.0, -6.0 + 3.0 * (unit(random) + 1.0));
    for (int i = 0; i < 3; ++i) {
      k.xc[i] = unit(random);
      k.xa[i] = k.xc[i] + (i == 0 ? -1.0 : spread * unit(random));
      k.xb[i] = k.xc[i] + (i == 0 ? (n % 5 ? 1.0 : -0.5) : spread * unit(random));
    }
    k.young = kE, k.yield = kYield * (1.0 + unit(random)), k.d = d * (1.5 + unit(random));
    k.tp = n % 3 ? 0.0 : 0.1 * spread * unit(random);
    cases.push_back(k);
  }
  while (cases.size() % 8) cases.push_back(cases[0]);
  // Bitwise, or both not a number (a bar of no length: which of two NaN
  // operands a sum passes on is the compiler's choice).
  auto same = [](double x, double y) {
    return std::memcmp(&x, &y, sizeof x) == 0 || (std::isnan(x) && std::isnan(y));
  };
  auto expect_same = [&](const HingeResult& a, const HingeValues<double>& b, size_t c) {
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(same(a.force_a[i], b.force_a[i])) << c;
      ASSERT_TRUE(same(a.force_b[i], b.force_b[i])) << c;
      ASSERT_TRUE(same(a.force_c[i], b.force_c[i])) << c;
    }
    ASSERT_TRUE(same(a.plastic_angle, b.plastic_angle)) << c;
    ASSERT_TRUE(same(a.moment, b.moment)) << c;
    ASSERT_TRUE(same(a.plastic_rotation, b.plastic_rotation)) << c;
    ASSERT_TRUE(same(a.plastic_work, b.plastic_work)) << c;
    ASSERT_TRUE(same(a.elastic, b.elastic)) << c;
  };
  __builtin_cpu_init();
  const bool wide = __builtin_cpu_supports("avx2");
  int beyond = 0;
  for (size_t c = 0; c < cases.size(); c += 8) {
    HingeValues<double> two[8], four[8], eight[8];
    for (int q = 0; q < 8; q += 2) hinges_in_lanes<lanes::Lanes<2>, 2>(&cases[c + q], two + q);
    if (wide) {
      hinges_in_wide_lanes(&cases[c], four);
      hinges_in_wide_lanes(&cases[c + 4], four + 4);
      hinges_in_two_wide_registers(&cases[c], eight);
    }
    for (size_t p = 0; p < 8; ++p) {
      const HingeCase& k = cases[c + p];
      const HingeResult a = branching_hinge(k.xa, k.xb, k.xc, k.young, k.yield, k.d, k.tp);
      const HingeResult one = hinge(k.xa, k.xb, k.xc, k.young, k.yield, k.d, k.tp);
      HingeValues<double> v;
      for (int i = 0; i < 3; ++i)
        v.force_a[i] = one.force_a[i], v.force_b[i] = one.force_b[i],
        v.force_c[i] = one.force_c[i];
      v.plastic_angle = one.plastic_angle, v.moment = one.moment;
      v.plastic_rotation = one.plastic_rotation, v.plastic_work = one.plastic_work;
      v.elastic = one.elastic;
      expect_same(a, v, c + p);
      expect_same(a, two[p], c + p);
      if (wide) expect_same(a, four[p], c + p), expect_same(a, eight[p], c + p);
      beyond += a.plastic_rotation > 0.0;
    }
  }
  EXPECT_GT(beyond, 1000);
}

TEST(RebarLaws, SlidingLawIsElasticUpToItsRangeThenCapped) {
  const double area = 1e-2, strength = 2e6, range = 0.01 * std::sqrt(area);
  const BondResult elastic = sliding_law(0.5 * range, area, strength);
  EXPECT_DOUBLE_EQ(elastic.stress, 0.5 * strength);
  EXPECT_EQ(elastic.dissipated, 0.0);
  const BondResult capped = sliding_law(-3.0 * range, area, strength);
  EXPECT_DOUBLE_EQ(capped.stress, strength);
  EXPECT_DOUBLE_EQ(capped.force, -strength * area);
  EXPECT_NEAR(capped.slip, -range, 1e-15);
  EXPECT_NEAR(capped.dissipated, 2.0 * range * area * strength, 1e-9);
  EXPECT_DOUBLE_EQ(first_slip(5.0, area), -range);
  EXPECT_DOUBLE_EQ(first_slip(0.0, area), -range);
  EXPECT_DOUBLE_EQ(first_slip(-5.0, area), range);
}

TEST(RebarLaws, ContactStiffnessIsCappedAndGuarded) {
  EXPECT_DOUBLE_EQ(contact_stiffness(2.0, 1e-3, 1e20), 0.1 * 2.0 / 1e-6);
  EXPECT_DOUBLE_EQ(contact_stiffness(2.0, 1e-3, 10.0), 10.0);
  EXPECT_DOUBLE_EQ(contact_stiffness(1.0, 1e-21, 1e50), 0.1 / 1e-40);
}

TEST(RebarLaws, KernelIsContinuousAtHalfTheSupport) {
  const double h = 0.3;
  const double inner = rebar_sph_phi_(h, std::nextafter(0.5 * h, 0.0));
  const double outer = rebar_sph_phi_(h, 0.5 * h);
  EXPECT_NEAR(inner, 2.0 / std::numbers::pi, 1e-12);
  EXPECT_NEAR(outer, 2.0 / std::numbers::pi, 1e-12);
  EXPECT_NEAR(rebar_sph_phi_(h, 0.0), 8.0 / std::numbers::pi, 1e-12);
  EXPECT_EQ(rebar_sph_phi_(h, h), 0.0);
}

}  // namespace
