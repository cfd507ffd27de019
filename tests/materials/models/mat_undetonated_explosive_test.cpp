// MAT_EXPLOSIVE_INITIATION at one point against closed forms: the burn
// fraction at rest and above the threshold pressure, its bounds, the yield
// stress A + B eps_p^n, the mean stress K tr(eps) left for the equation of
// state, the start values and objectivity under a rigid rotation.
#include "materials/models/mat_undetonated_explosive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

constexpr double kG = 3.5e9, kK = 10e9;
constexpr double kDt = 1e-8;

struct ExplosiveCard {
  double a = 0.1e9, b = 0.3e9, n = 0.5, e_b = 4e9;
  double p_b = 1e9, t_b = 1e-6, alpha = 2.0;
};

Record explosive_record(const ExplosiveCard& k) {
  using namespace explosive_slot;
  Record r{};
  r[mat_slot::kDensity] = 1800.0;
  r[mat_slot::kShearModulus] = kG;
  r[mat_slot::kBulkModulus] = kK;
  r[6] = kK;  // the bulk modulus as given, not read by the update
  r[kYieldStress] = k.a, r[kHardening] = k.b, r[kExponent] = k.n, r[kBurnEnergy] = k.e_b;
  r[kBurnPressure] = k.p_b, r[kBurnTime] = k.t_b, r[kBurnExponent] = k.alpha;
  return r;
}

void update(const Record& r, PointState& q, const double* deps, double dt = kDt) {
  for (int i = 0; i < 6; ++i) q.strain[i] += deps[i];
  mat_undetonated_explosive_point(q.strain, deps, q.stress, q.hist.data(), r.data(), dt);
}

// A point held at the pressure p: stress and total strain at K tr(eps) = -p.
PointState held_at(double p, double f) {
  PointState q(explosive_hist::kCount);
  for (int i = 0; i < 3; ++i) q.stress[i] = -p, q.strain[i] = -p / (3.0 * kK);
  q.hist[explosive_hist::kBurnFraction] = f;
  return q;
}

// At rest F falls at 1/t_b to 0; above p_b it grows at ((p/p_b)^alpha - 1)/t_b;
// at p_b it stays; it never leaves [0, 1].
TEST(ExplosiveInitiation, BurnFractionRates) {
  const ExplosiveCard k;
  const Record r = explosive_record(k);
  struct Case {
    double p, f0;
  };
  for (const Case& c : {Case{0.0, 0.5}, Case{0.5e9, 0.5}, Case{1e9, 0.3}, Case{1.5e9, 0.0},
                        Case{3e9, 0.2}, Case{-2e9, 0.1}}) {
    PointState q = held_at(c.p, c.f0);
    const double rate = (std::pow(std::max(c.p, 0.0) / k.p_b, k.alpha) - 1.0) / k.t_b;
    const double zero[6] = {};
    for (int s = 1; s <= 400; ++s) {
      update(r, q, zero);
      const double expected = std::clamp(c.f0 + rate * kDt * s, 0.0, 1.0);
      ASSERT_NEAR(q.hist[explosive_hist::kBurnFraction], expected, 1e-12) << c.p << " " << s;
      EXPECT_NEAR(-(q.stress[0] + q.stress[1] + q.stress[2]) / 3.0, c.p, 1e-6 * kK);
    }
    const double f = q.hist[explosive_hist::kBurnFraction];
    EXPECT_TRUE(f >= 0.0 && f <= 1.0);
  }
  // Without a threshold pressure or a burn time nothing burns.
  for (int which = 0; which < 2; ++which) {
    ExplosiveCard none;
    (which == 0 ? none.p_b : none.t_b) = 0.0;
    const Record rn = explosive_record(none);
    PointState q = held_at(2e9, 0.4);
    const double zero[6] = {};
    update(rn, q, zero);
    EXPECT_EQ(q.hist[explosive_hist::kBurnFraction], 0.4);
  }
}

// The burn reads the pressure of the stress on entry, not the one it leaves.
TEST(ExplosiveInitiation, BurnUsesTheOldPressure) {
  const ExplosiveCard k;
  const Record r = explosive_record(k);
  PointState q(explosive_hist::kCount);
  const double squeeze[6] = {-0.1, -0.1, -0.1, 0, 0, 0};  // p = 3e9 after the step
  update(r, q, squeeze);
  EXPECT_NEAR(-(q.stress[0] + q.stress[1] + q.stress[2]) / 3.0, 0.3 * kK, 1e-6);
  EXPECT_EQ(q.hist[explosive_hist::kBurnFraction], 0.0);  // p_old = 0
  const double zero[6] = {};
  update(r, q, zero);
  const double rate = (std::pow(3.0, k.alpha) - 1.0) / k.t_b;
  EXPECT_NEAR(q.hist[explosive_hist::kBurnFraction], rate * kDt, 1e-12);
}

// Hydrostatic and uniaxial paths: the mean stress is K tr(eps); pure shear
// yields on A + B eps_p^n (linear hardening n = 1 returns exactly, n = 0.5
// within the secant return's error).
TEST(ExplosiveInitiation, MeanStressAndYield) {
  for (double n : {1.0, 0.5}) {
    ExplosiveCard k;
    k.n = n;
    const Record r = explosive_record(k);
    PointState q(explosive_hist::kCount);
    for (int s = 0; s < 400; ++s) {
      const double deps[6] = {-1e-4, 0, 0, 2e-4, 0, 0};
      update(r, q, deps);
      const double tr = q.strain[0] + q.strain[1] + q.strain[2];
      EXPECT_NEAR((q.stress[0] + q.stress[1] + q.stress[2]) / 3.0, kK * tr,
                  1e-9 * kK * std::fabs(tr));
    }
    const double eps_p = q.hist[explosive_hist::kPlasticStrain];
    ASSERT_GT(eps_p, 0.01);
    const double m = (q.stress[0] + q.stress[1] + q.stress[2]) / 3.0;
    const double s[6] = {q.stress[0] - m, q.stress[1] - m, q.stress[2] - m,
                         q.stress[3],     q.stress[4],     q.stress[5]};
    const double expected = k.a + k.b * std::pow(eps_p, n);
    EXPECT_NEAR(eff_mises_(s), expected, (n == 1.0 ? 1e-9 : 1e-3) * expected) << n;
  }
}

TEST(ExplosiveInitiation, StartValues) {
  const Record r = explosive_record({});
  PointState q(explosive_hist::kCount);
  q.hist[explosive_hist::kBurnFraction] = 0.7;
  init_mat_undetonated_explosive_point(r.data(), q.hist.data(), 8e-6, 1.25, 1e-6);
  EXPECT_EQ(q.hist[explosive_hist::kBurnFraction], 0.0);
  EXPECT_NEAR(q.hist[explosive_hist::kLength], 0.02 / 1.25, 1e-15);
  EXPECT_NEAR(q.hist[explosive_hist::kEnergy], 1e-6 * 4e9, 1e-6);
}

// Objectivity past yield: a rigid rotation of 90 degrees in 200 cycles
// leaves the co-rotated stress and the plastic strain unchanged (no burn:
// the pressure stays below p_b).
TEST(ExplosiveInitiation, RigidRotationAfterStretch) {
  ExplosiveCard k;
  k.p_b = 1e12;
  const Record r = explosive_record(k);
  Driven d(PointState{explosive_hist::kCount});
  auto step = [&](PointState& p, const double* deps) {
    mat_undetonated_explosive_point(p.strain, deps, p.stress, p.hist.data(), r.data(), kDt);
  };
  const double stretch[9] = {0.98, 0.02, 0.0, 0.025, 1.01, 0.0, 0.0, 0.0, 0.99};
  for (int s = 1; s <= 100; ++s) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + s * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, f, step);
  }
  ASSERT_GT(d.point.hist[explosive_hist::kPlasticStrain], 1e-3);
  const PointState held = d.point;
  rotate_rigidly(d, stretch, step);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(held.stress[i]));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  for (int i = 0; i < explosive_hist::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], held.hist[i], 1e-10 * std::fabs(held.hist[i])) << i;
}

}  // namespace
