// Concrete 2017 and 2018 at one point against closed forms: first yield at
// f_c and f_t in uniaxial stress, the hydrostatic compaction curve with its
// unloading slope and the shear regime once fully compacted, the linear and
// the power-law rate overstress in steady flow, the Lode factor of gamma = 1,
// the tensile cut-off of the 2018 tension mode, the filtered rates with
// tau = 0 and in the first cycle of a run, and objectivity past first yield.
#include "materials/models/mat_concrete.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "materials/material_test_support.h"
#include "materials/cards/material_derivations.h"
#include "numerics.h"

namespace {

using namespace concrete_slot;

constexpr double kG = 12e9, kK0 = 15e9, kKL = 30e9, kP0 = 40e6, kPL = 400e6, kEpsL = 0.05;
constexpr double kFt = 3e6, kFc = 40e6;

struct Card {
  bool is_2018 = false;
  double rate_shear = 0.0, rate_second = 0.0;  // r_s, r_p (2017) or r, k (2018)
  double eps_fc = 1e3, c = 0.0, tau = 0.0, bfac = 0.0, n = 2.0;
  double gamma = 0.0, edot0 = 0.0, tension = 0.0;
};

Record concrete_record(const Card& card) {
  Record r{};
  const double nu = (3.0 * kK0 - 2.0 * kG) / (6.0 * kK0 + 2.0 * kG);
  r[kDensity] = 2400.0;
  r[kYoungsModulus] = 2.0 * kG * (1.0 + nu);
  r[2] = nu;
  r[kShearModulus] = kG;
  r[kBulk0] = kK0, r[kBulkLocked] = kKL, r[kCapStart] = kP0, r[kCapLocked] = kPL;
  r[kLockStrain] = kEpsL, r[kCapExponent] = card.n, r[kTensile] = kFt, r[kCompressive] = kFc;
  r[kRateShear] = card.rate_shear, r[kRatePressure] = card.rate_second;
  r[kFailTension] = 1e-3, r[kFailCompression] = card.eps_fc;
  r[kViscosity] = card.c, r[kFilterTime] = card.tau, r[kDilatancy] = card.bfac;
  if (card.is_2018) {
    r[kReferenceRate] = card.edot0, r[kLodeReduction] = card.gamma, r[kTensionMode] = card.tension;
    EXPECT_EQ(derive_concrete_2018(r.data()), 0);
  } else {
    EXPECT_EQ(derive_concrete_2017(r.data()), 0);
  }
  return r;
}

struct ConcreteRun {
  Record r;
  bool is_2018;
  double dt = 1.0, time = 1.0, start = 0.0;
  double bulk = 0.0, bfac = 0.0;
  void operator()(PointState& p, const double* deps) {
    for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
    body(p, deps);
  }
  // The update of a point whose strain already holds the increment.
  void body(PointState& p, const double* deps) {
    mat_concrete_point(p.strain, deps, p.stress, p.hist.data(), r.data(), bulk, bfac, dt, time,
                       start, is_2018);
  }
};

double pressure(const PointState& p) {
  return -(p.stress[0] + p.stress[1] + p.stress[2]) / 3.0;
}

// Uniaxial stress steps of `axial` until the point first flows; returns the
// axial stress of that step and of the last elastic one.
void first_yield(ConcreteRun& run, double axial, double& flowing, double& elastic) {
  PointState p(concrete_hist::kCount);
  elastic = 0.0;
  for (int k = 0; k < 100000; ++k) {
    uniaxial_stress_step(p, axial, run);
    if (p.hist[concrete_hist::kPlasticStrain] > 0.0) {
      flowing = p.stress[0];
      return;
    }
    elastic = p.stress[0];
  }
  FAIL() << "no yield";
}

// Uniaxial compression yields at f_c and tension at f_t for both models and
// any gamma (the derived p_s and eta put both meridians through them).
TEST(ConcretePoint, FirstYieldAtTheStrengths) {
  struct Case {
    bool is_2018;
    double gamma;
  } cases[] = {{false, 0.0}, {true, 0.0}, {true, 0.5}, {true, 1.0}};
  for (const Case& c : cases) {
    Card card;
    card.is_2018 = c.is_2018, card.gamma = c.gamma;
    ConcreteRun run{concrete_record(card), c.is_2018};
    double flowing, elastic;
    first_yield(run, -2e-6, flowing, elastic);
    EXPECT_NEAR(flowing, -kFc, 1e-6 * kFc) << c.is_2018 << " " << c.gamma;
    EXPECT_GT(elastic, -kFc);
    first_yield(run, 2e-7, flowing, elastic);
    EXPECT_NEAR(flowing, kFt, 1e-6 * kFt) << c.is_2018 << " " << c.gamma;
    EXPECT_LT(elastic, kFt);
  }
}

// gamma = 1 takes the Lode factor to 1 on both meridians; gamma = 0 gives 2
// on the compression meridian (cos theta = 1/2) and 1 on the tension one.
TEST(ConcretePoint, LodeFactorOfTheMeridians) {
  // Uniaxial compression and tension deviators, the second turned off the axes.
  const double c = std::cos(0.3), s = std::sin(0.3);
  const double compression[6] = {-2.0, 1.0, 1.0, 0.0, 0.0, 0.0};
  const double tension[6] = {2.0 * c * c - s * s, 2.0 * s * s - c * c, -1.0, 3.0 * c * s, 0.0, 0.0};
  double sum, product, j2;
  concrete_detail::deviator_invariants(compression, sum, product);
  EXPECT_EQ(concrete_detail::lode_factor(sum, product, 0.0, j2), 1.0);
  EXPECT_NEAR(concrete_detail::lode_factor(sum, product, 1.0, j2), 2.0, 1e-12);
  EXPECT_EQ(j2, 3.0);
  concrete_detail::deviator_invariants(tension, sum, product);
  EXPECT_EQ(concrete_detail::lode_factor(sum, product, 0.0, j2), 1.0);
  EXPECT_NEAR(concrete_detail::lode_factor(sum, product, 1.0, j2), 1.0, 1e-12);
  EXPECT_NEAR(j2, 3.0, 1e-12);
}

// Hydrostatic compression: p = K0 mu up to p0, then on the compaction curve
// p0 + (pL - p0) (eps_c / eps_L)^n (linear for n = 0); unloading with K(r);
// once fully compacted the shear regime holds it elastic with K_L.
TEST(ConcretePoint, HydrostaticCompaction) {
  for (double n : {2.0, 0.0}) {
    Card card;
    card.n = n;
    ConcreteRun run{concrete_record(card), false};
    PointState p(concrete_hist::kCount);
    const double dv = -1e-5;
    const double deps[6] = {dv / 3, dv / 3, dv / 3, 0, 0, 0};
    int on_curve = 0;
    while (p.hist[concrete_hist::kCompaction] < 0.5 * kEpsL) {
      run(p, deps);
      const double mu = -(p.strain[0] + p.strain[1] + p.strain[2]);
      const double ec = p.hist[concrete_hist::kCompaction];
      if (ec == 0.0) {
        EXPECT_NEAR(pressure(p), kK0 * mu, 1e-9 * kK0 * mu);
        EXPECT_LE(pressure(p), kP0 * (1.0 + 1e-3));
      } else {
        const double curve = kP0 + (kPL - kP0) * std::pow(ec / kEpsL, n == 0.0 ? 1.0 : n);
        EXPECT_NEAR(pressure(p), curve, 0.01 * curve);
        ++on_curve;
      }
      EXPECT_EQ(p.stress[3], 0.0);
    }
    EXPECT_GT(on_curve, 100);
    // Unloading slope K(r).
    const double r = p.hist[concrete_hist::kCompaction] / kEpsL;
    const double before = pressure(p);
    const double back[6] = {1e-5, 1e-5, 1e-5, 0, 0, 0};
    run(p, back);
    EXPECT_NEAR((before - pressure(p)) / 3e-5, r * kKL + (1.0 - r) * kK0, 1e-6 * kKL);
    // Fully compacted: elastic with K_L at any pressure.
    while (p.hist[concrete_hist::kCompaction] < kEpsL) run(p, deps);
    const double ec = p.hist[concrete_hist::kCompaction];
    for (int k = 0; k < 200; ++k) {
      const double p0 = pressure(p);
      run(p, deps);
      EXPECT_NEAR(pressure(p) - p0, kKL * 1e-5, 1e-6 * kKL * 1e-5);
    }
    EXPECT_EQ(p.hist[concrete_hist::kCompaction], ec);
  }
}

// Steady uniaxial compression at the axial rate edot: the stress is the
// static strength sigma_s(p) plus the overstress of the plastic rate, r_s edot
// (2017) or r (edot / edot_0)^k (2018), with bfac = 0 and damage negligible.
TEST(ConcretePoint, RateOverstressInSteadyFlow) {
  struct Case {
    bool is_2018;
    double coefficient, exponent, edot0;
  } cases[] = {{false, 1e5, 0.0, 0.0}, {true, 2e5, 1.0, 2.0}, {true, 3e6, 0.5, 10.0}};
  const double dt = 1e-6, axial = -1e-5;  // 10 per second
  for (const Case& c : cases) {
    Card card;
    card.is_2018 = c.is_2018, card.rate_shear = c.coefficient, card.rate_second = c.exponent;
    card.edot0 = c.edot0;
    ConcreteRun run{concrete_record(card), c.is_2018};
    run.dt = dt;
    PointState p(concrete_hist::kCount);
    for (int k = 0; k < 1200; ++k) uniaxial_stress_step(p, axial, run);
    ASSERT_GT(p.hist[concrete_hist::kPlasticStrain], 0.005);
    const double sigma = -p.stress[0];
    const double eta = run.r[kSlope], ps = run.r[kApex];
    const double static_strength = eta * (sigma / 3.0 - ps) * 2.0;
    const double edot = -axial / dt;
    const double expected =
        c.is_2018 ? c.coefficient * std::pow(edot / c.edot0, c.exponent) : c.coefficient * edot;
    // The iteration stops at 1e-4 of sigma_s + 2 sigma_v: 1e-3 of the stress.
    EXPECT_NEAR(sigma, static_strength + expected, 1e-3 * sigma) << c.is_2018;
    EXPECT_NEAR(p.hist[concrete_hist::kRate], edot, 0.01 * edot);
  }
}

// 2018 tension mode: hydrostatic tension holds p at p_s (1 - D2)(1 - De)
// while D1 grows by the overshoot over K0 eps_f; at D1 = 1 no tensile mean
// stress remains.
TEST(ConcretePoint, TensionModeCutOff) {
  Card card;
  card.is_2018 = true, card.tension = 1.0;
  ConcreteRun run{concrete_record(card), true};
  PointState p(concrete_hist::kCount);
  p.hist[concrete_hist::kExternalDamage] = 0.2;
  const double hold = run.r[kApex] * 0.8;
  const double dv = 2e-6;
  const double deps[6] = {dv / 3, dv / 3, dv / 3, 0, 0, 0};
  int held = 0;
  for (int k = 0; k < 20000 && p.hist[concrete_hist::kDamage1] < 1.0; ++k) {
    const double d1 = p.hist[concrete_hist::kDamage1];
    run(p, deps);
    const double mu = -(p.strain[0] + p.strain[1] + p.strain[2]);
    if (kK0 * mu < hold) {
      if (p.hist[concrete_hist::kDamage1] >= 1.0) break;
      EXPECT_NEAR(pressure(p), hold, 1e-10 * std::fabs(hold));
      EXPECT_NEAR(p.hist[concrete_hist::kDamage1] - d1, (hold - kK0 * mu) / (kK0 * 1e-3), 1e-9);
      ++held;
    } else {
      EXPECT_NEAR(pressure(p), kK0 * mu, 1e-10 * kK0 * std::fabs(mu));
    }
  }
  EXPECT_GT(held, 3);
  EXPECT_EQ(p.hist[concrete_hist::kDamage1], 1.0);
  for (int k = 0; k < 5; ++k) {
    run(p, deps);
    EXPECT_LE(-pressure(p), 1e-10 * std::fabs(hold));
  }
}

// tau = 0: bfac 0 and the filtered rates equal the strain rate (half the
// engineering shear); in the first cycle of a run neither the rates nor the
// viscous stress move.
TEST(ConcretePoint, FilteredRates) {
  for (bool is_2018 : {false, true}) {
    Card card;
    card.is_2018 = is_2018, card.c = 1e4;
    ConcreteRun run{concrete_record(card), is_2018};
    run.dt = 1e-6;
    const double deps[6] = {-1e-6, 2e-7, 3e-7, 4e-7, -2e-7, 1e-7};
    PointState first(concrete_hist::kCount);
    run.time = run.start = 0.25;
    run.bfac = 7.0;
    run(first, deps);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(first.hist[concrete_hist::kFiltered + i], 0.0);
    EXPECT_EQ(run.bfac, 0.0);
    PointState plain(concrete_hist::kCount);
    Card no_c = card;
    no_c.c = 0.0;
    ConcreteRun elastic{concrete_record(no_c), is_2018};
    elastic.dt = 1e-6, elastic.time = elastic.start = 0.25;
    elastic(plain, deps);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(first.stress[i], plain.stress[i]) << i;
    run.time = 0.5;
    run.bfac = 7.0;
    PointState p(concrete_hist::kCount);
    run(p, deps);
    EXPECT_EQ(run.bfac, 0.0);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(p.hist[concrete_hist::kFiltered + i], (i < 3 ? 1.0 : 0.5) * deps[i] / 1e-6);
  }
}

// Start-up: the damping term and the characteristic length.
TEST(ConcretePoint, StartUp) {
  Card card;
  card.c = 50.0;
  Record r = concrete_record(card);
  PointState p(concrete_hist::kCount);
  double xi = 0.0;
  init_mat_concrete_point(r.data(), p.hist.data(), 8e-6, xi);
  EXPECT_DOUBLE_EQ(xi, 50.0 / std::sqrt(2.0 * r[kYoungsModulus] * 2400.0));
  EXPECT_DOUBLE_EQ(p.hist[concrete_hist::kLength], 0.02);
}

// A point past first yield rotated rigidly by 90 degrees in 200 cycles ends
// as one held still: same co-rotated stress and history; the global stress
// is R sigma R^T.
TEST(ConcretePoint, ObjectivityPastFirstYield) {
  for (bool is_2018 : {false, true}) {
    Card card;
    card.is_2018 = is_2018, card.bfac = 0.3, card.rate_shear = 1e3, card.rate_second = 1.0;
    card.gamma = 0.3;
    ConcreteRun run{concrete_record(card), is_2018};
    run.dt = 1e-6;
    auto update = [&](PointState& p, const double* deps) {
      run.time += run.dt;
      run.body(p, deps);
    };
    Driven d{PointState(concrete_hist::kCount)};
    const double stretch[9] = {0.996, 0.0015, 0.0, 0.001, 0.999, 0.0, 0.0, 0.0, 0.9995};
    for (int k = 1; k <= 100; ++k) {
      double f[9];
      for (int i = 0; i < 9; ++i)
        f[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
      drive(d, f, update);
    }
    ASSERT_GT(d.point.hist[concrete_hist::kPlasticStrain], 1e-4) << is_2018;
    Driven still = d;
    const double time = run.time;
    for (int k = 0; k < 200; ++k) drive(still, stretch, update);
    run.time = time;
    double global0[6];
    transform_tensor3_(still.point.stress, still.rot, global0, 0);
    double turn[9];
    rotate_rigidly(d, stretch, update, turn);
    double scale = 0.0;
    for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(still.point.stress[i]));
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(d.point.stress[i], still.point.stress[i], 1e-10 * scale) << i;
    for (int i = 0; i < concrete_hist::kCount; ++i)
      EXPECT_NEAR(d.point.hist[i], still.point.hist[i],
                  1e-10 * std::fabs(still.point.hist[i]) + 1e-9)
          << i;
    double global1[6], expected[6];
    transform_tensor3_(d.point.stress, d.rot, global1, 0);
    transform_tensor3_(global0, turn, expected, 0);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
  }
}

}  // namespace
