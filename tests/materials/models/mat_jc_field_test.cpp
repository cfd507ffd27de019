// Johnson-Cook with field input at one point against closed forms: the
// power law in uniaxial stress, the thermal factor at a held temperature,
// the plastic-work damage in tension and compression with its failure modes,
// the start-up from the point's values and objectivity under a rigid
// rotation.
#include "materials/models/mat_jc_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "materials/material_test_support.h"
#include "numerics.h"

namespace {

constexpr double kDt = 1e-6;
constexpr double kE = 200e9, kNu = 0.3, kRho = 7850.0;

struct FieldCard {
  double a = 350e6, b = 275e6, n = 0.36, c = 0.0, m = 0.0, t0 = 293.0, tm = 1793.0, eps0 = 1.0;
  double cp = 0.0, k = 0.0, wc0 = 0.0, c1 = 0.0, c2 = 0.0, erode = 0.0;
};

Record field_record(const FieldCard& k) {
  Record r = elastic_constants(kRho, kE, kNu);
  const double v[] = {k.a,    k.b,  k.n, k.c,   k.m,  k.t0, k.tm,
                      k.eps0, k.cp, k.k, k.wc0, k.c1, k.c2, k.erode};
  for (int s = 6; s <= 19; ++s) r[s] = v[s - 6];
  return r;
}

struct Field {
  Record r;
  // A started point: the card values as its values.
  PointState start(double temperature = 0.0) const {
    PointState p(jc_field_hist::kCount);
    p.hist[jc_field_hist::kDensity] = r[mat_slot::kDensity];
    p.hist[jc_field_hist::kTemperature] = temperature;
    double stiffness[6] = {};
    init_mat_jc_field_point(r.data(), p.hist.data(), stiffness);
    return p;
  }
  void update(PointState& p, const double* deps) const {
    for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
    mat_jc_field_point(p.strain, deps, p.stress, p.counter, p.hist.data(), r.data(), kDt);
  }
  void pull(PointState& p, double axial) const {
    uniaxial_stress_step(p, axial, [&](PointState& q, const double* d) { update(q, d); });
  }
};

// Without functions, rate and thermal terms: A + B eps_p^n in uniaxial
// tension and compression.
TEST(JcFieldPlastic, PowerLawInUniaxialStress) {
  for (double sign : {1.0, -1.0}) {
    const FieldCard card;
    const Field f{field_record(card)};
    PointState p = f.start();
    int plastic = 0;
    for (int k = 0; k < 500; ++k) {
      f.pull(p, sign * 1e-4);
      const double eps = p.hist[jc_field_hist::kPlasticStrain];
      if (eps < 1e-3) continue;
      const double expected = card.a + card.b * std::pow(eps, card.n);
      ASSERT_NEAR(sign * p.stress[0], expected, 1e-3 * expected) << eps;
      ++plastic;
    }
    EXPECT_GT(plastic, 400);
  }
}

// At a held temperature the yield stress without the rate factor is
// R A with R = 1 - min(T*, 0.99)^m, 1 below T0.
TEST(JcFieldThermal, FactorAtHeldTemperature) {
  struct Case {
    double t, r;
  };
  const double t0 = 293.0, tm = 1793.0, m = 0.5;
  for (const Case& c : {Case{200.0, 1.0}, Case{293.0, 1.0},
                        Case{800.0, 1.0 - std::pow((800.0 - t0) / (tm - t0), m)},
                        Case{1790.0, 1.0 - std::pow(0.99, m)}}) {
    FieldCard card;
    card.m = m;
    const Field f{field_record(card)};
    PointState p = f.start(c.t);
    EXPECT_EQ(p.hist[jc_field_hist::kTemperature], c.t);
    const double d[6] = {1e-5, 0, 0, 0, 0, 0};
    f.update(p, d);
    EXPECT_NEAR(p.hist[jc_field_hist::kYield], c.r * card.a, 1e-12 * card.a) << c.t;
  }
}

// The plastic work of the largest principal stress: in tension D reaches 1
// where A eps + B eps^(n+1)/(n+1) = Wc0; in compression none grows. Erode 0
// then keeps only the volumetric stress, erode 1 also counts the point.
TEST(JcFieldDamage, PlasticWorkInTensionNoneInCompression) {
  for (double erode : {0.0, 1.0}) {
    FieldCard card;
    card.wc0 = 40e6;
    card.erode = erode;
    const Field f{field_record(card)};
    PointState p = f.start();
    double eps_fail = 0.0;
    for (int k = 0; k < 2000 && eps_fail == 0.0; ++k) {
      f.pull(p, 1e-4);
      if (p.hist[jc_field_hist::kDamage] >= 1.0) eps_fail = p.hist[jc_field_hist::kPlasticStrain];
    }
    ASSERT_GT(eps_fail, 0.0);
    const double n = card.n;
    const double work = card.a * eps_fail + card.b * std::pow(eps_fail, n + 1.0) / (n + 1.0);
    EXPECT_NEAR(work, card.wc0, 0.01 * card.wc0);
    const double u = p.hist[jc_field_hist::kBulk] * (p.strain[0] + p.strain[1] + p.strain[2]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.stress[i], u, 1e-9 * std::fabs(u) + 1e-3);
    for (int i = 3; i < 6; ++i) EXPECT_EQ(p.stress[i], 0.0);
    EXPECT_EQ(p.counter, erode == 1.0 ? 1 : 0);
  }
  FieldCard card;
  card.wc0 = 40e6;
  const Field f{field_record(card)};
  PointState p = f.start();
  for (int k = 0; k < 1000; ++k) f.pull(p, -1e-4);
  EXPECT_GT(p.hist[jc_field_hist::kPlasticStrain], 0.09);
  EXPECT_LT(p.hist[jc_field_hist::kDamage], 1e-6);
}

// Start-up: the point's values go to the history with eps0 = 0 -> 1 and
// k = 0 -> 0.9; a welded A and a temperature already set are kept; the
// stiffness record gains the moduli (a NaN is replaced).
TEST(JcFieldStartup, ValuesOfThePoint) {
  FieldCard card;
  card.eps0 = 0.0;
  card.wc0 = 5e6;
  const Record r = field_record(card);
  std::vector<double> hist(jc_field_hist::kCount, 0.0);
  double stiffness[6] = {NAN, 1e20, 0, 0, 0, 0};
  init_mat_jc_field_point(r.data(), hist.data(), stiffness);
  const double g = kE / (2.0 * (1.0 + kNu)), k = kE / (3.0 * (1.0 - 2.0 * kNu));
  EXPECT_EQ(hist[jc_field_hist::kA], card.a);
  EXPECT_EQ(hist[jc_field_hist::kYield], card.a);
  EXPECT_EQ(hist[jc_field_hist::kCriticalWork], 5e6);
  EXPECT_EQ(hist[jc_field_hist::kReferenceRate], 1.0);
  EXPECT_EQ(hist[jc_field_hist::kHeatFraction], 0.9);
  EXPECT_EQ(hist[jc_field_hist::kTemperature], 293.0);
  EXPECT_NEAR(hist[jc_field_hist::kShear], g, 1e-3);
  EXPECT_NEAR(hist[jc_field_hist::kBulk], k, 1e-3);
  EXPECT_NEAR(stiffness[0], g, 1e-3);
  EXPECT_EQ(stiffness[1], 1e20);
  std::vector<double> welded(jc_field_hist::kCount, 0.0);
  welded[jc_field_hist::kA] = 200e6;
  welded[jc_field_hist::kTemperature] = 500.0;
  init_mat_jc_field_point(r.data(), welded.data(), stiffness);
  EXPECT_EQ(welded[jc_field_hist::kA], 200e6);
  EXPECT_EQ(welded[jc_field_hist::kYield], 200e6);
  EXPECT_EQ(welded[jc_field_hist::kTemperature], 500.0);
}

// Objectivity past yield: a rigid rotation of 90 degrees in 200 cycles gives
// the co-rotated stress and history of the same cycles held still, and the
// global stress R sigma R^T.
TEST(JcFieldObjectivity, RigidRotationAfterStretch) {
  FieldCard card;
  card.c = 0.02;
  card.m = 1.0;
  card.cp = 450.0;
  card.wc0 = 400e6;
  const Field f{field_record(card)};
  Driven d(f.start());
  auto update = [&](PointState& p, const double* deps) {
    mat_jc_field_point(p.strain, deps, p.stress, p.counter, p.hist.data(), f.r.data(), kDt);
  };
  const double stretch[9] = {1.01, 0.002, 0.0, 0.003, 0.998, 0.0, 0.0, 0.0, 0.999};
  for (int k = 1; k <= 100; ++k) {
    double m[9];
    for (int i = 0; i < 9; ++i)
      m[i] = (i % 4 == 0 ? 1.0 : 0.0) + k * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 100;
    drive(d, m, update);
  }
  ASSERT_GT(d.point.hist[jc_field_hist::kPlasticStrain], 1e-3);
  ASSERT_GT(d.point.hist[jc_field_hist::kDamage], 1e-4);
  Driven still = d;
  for (int k = 0; k < 200; ++k) drive(still, stretch, update);
  double global0[6];
  transform_tensor3_(still.point.stress, still.rot, global0, 0);
  double turn[9];
  rotate_rigidly(d, stretch, update, turn);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(still.point.stress[i]));
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(d.point.stress[i], still.point.stress[i], 1e-10 * scale) << i;
  for (int i = 0; i < jc_field_hist::kCount; ++i) {
    // The filtered rate against the rate of the stretch (100 /s).
    const double size = i == jc_field_hist::kRate ? 100.0 : std::fabs(still.point.hist[i]);
    EXPECT_NEAR(d.point.hist[i], still.point.hist[i], 1e-10 * size) << i;
  }
  double global1[6], expected[6];
  transform_tensor3_(d.point.stress, d.rot, global1, 0);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

}  // namespace
