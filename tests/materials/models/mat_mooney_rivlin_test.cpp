// MOONEY_RIVLIN at one point against closed forms: uniaxial tension and
// compression with the lateral stretch iterated to zero lateral stress (and
// the neo-Hookean values for C2 = 0), simple shear, the undeformed state, the
// Prony series with its first zero modulus ending it, a zero time step, the
// start-up, objectivity under a rigid rotation and the stress work of a
// closed loading path.
#include "materials/models/mat_mooney_rivlin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "materials/material_test_support.h"
#include "numerics.h"
#include "materials/rubber_test_support.h"

namespace {

constexpr double kRho = 1100.0;
constexpr double kK = 1e10;  // above 1e4 times the shear constants

const TabulatedCurves kNoCurves{nullptr, nullptr};

Record mooney_record(double c1, double c2, std::vector<double> prony = {}, double cp = 0.0) {
  Record r{};
  r[mat_slot::kDensity] = kRho;
  r[mat_slot::kYoungsModulus] = 6.0 * (c1 + c2);
  r[mat_slot::kBulkModulus] = kK;
  r[mooney_slot::kC1] = c1;
  r[mooney_slot::kC2] = c2;
  for (size_t i = 0; i < prony.size(); ++i) r[mooney_slot::kProny + i] = prony[i];
  r[mat_slot::kHeatCapacity] = cp;
  return r;
}

struct Point {
  PointState p{mooney_hist::kCount};
  double bfac = 1.0;
};

void update(const Record& r, Point& y, const double* f, const double* deps, double dt) {
  for (int i = 0; i < 6; ++i) y.p.strain[i] += deps[i];
  y.bfac = 1.0;
  mat_mooney_rivlin_point(y.p.strain, deps, y.p.stress, f, y.p.hist.data(), r.data(), y.bfac, dt,
                          kNoCurves);
}

// Gradient f from rest with the volumetric strain ln J spread over the
// normal strains (the log strain itself for a diagonal f), no viscous terms.
void set_state(const Record& r, Point& y, const double* f) {
  const bool diagonal = f[1] == 0 && f[2] == 0 && f[3] == 0 && f[5] == 0 && f[6] == 0 && f[7] == 0;
  double deps[6] = {};
  for (int i = 0; i < 3; ++i) {
    const double target = diagonal ? std::log(f[4 * i]) : std::log(determinant_(f)) / 3.0;
    deps[i] = target - y.p.strain[i];
  }
  update(r, y, f, deps, 0.0);
}

TEST(MooneyRivlin, UndeformedPointHasZeroStress) {
  const Record r = mooney_record(0.3e6, 0.1e6);
  Point y;
  const double f[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double deps[6] = {};
  update(r, y, f, deps, 1e-6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(y.p.stress[i], 0.0) << i;
}

struct UniaxialCase {
  double lambda, c1, c2;
};

class MooneyUniaxial : public ::testing::TestWithParam<UniaxialCase> {};

// sigma = 2 (l^2 - 1/l)(C1 + C2/l) by the pull driver.
TEST_P(MooneyUniaxial, MatchesClosedForm) {
  const UniaxialCase c = GetParam();
  const Record r = mooney_record(c.c1, c.c2);
  Point y;
  const int steps = 20;
  const double axial = std::log(c.lambda) / steps;
  for (int k = 0; k < steps; ++k) {
    uniaxial_stress_step(y.p, axial, [&](PointState& q, const double* d) {
      for (int i = 0; i < 6; ++i) q.strain[i] += d[i];
      double f[9];
      diagonal_f(std::exp(q.strain[0]), std::exp(q.strain[1]), std::exp(q.strain[2]), f);
      double bfac = 1.0;
      mat_mooney_rivlin_point(q.strain, d, q.stress, f, q.hist.data(), r.data(), bfac, 0.0,
                              kNoCurves);
    });
  }
  const double l = std::exp(y.p.strain[0]);
  EXPECT_NEAR(l, c.lambda, 1e-12 * c.lambda);
  const double expected = 2.0 * (l * l - 1.0 / l) * (c.c1 + c.c2 / l);
  EXPECT_NEAR(y.p.stress[0], expected, 0.01 * std::fabs(expected));
  EXPECT_LT(std::fabs(y.p.stress[1]), 1e-9 * std::fabs(expected));
  EXPECT_LT(std::fabs(y.p.stress[2]), 1e-9 * std::fabs(expected));
}
INSTANTIATE_TEST_SUITE_P(
    Stretches, MooneyUniaxial,
    ::testing::Values(UniaxialCase{0.5, 0.3e6, 0.1e6}, UniaxialCase{0.8, 0.3e6, 0.1e6},
                      UniaxialCase{1.5, 0.3e6, 0.1e6}, UniaxialCase{3.0, 0.3e6, 0.1e6},
                      UniaxialCase{0.5, 0.4e6, 0.0}, UniaxialCase{3.0, 0.4e6, 0.0}));

// C2 = 0: the neo-Hookean principal stresses 2 C1 (c_i - mean c) + K e_v at
// any stretch, with three distinct, two equal or three equal stretches.
TEST(MooneyRivlin, NeoHookeanPrincipalStresses) {
  const double c1 = 0.4e6;
  const Record r = mooney_record(c1, 0.0);
  const double stretches[][3] = {{1.3, 0.9, 0.95}, {1.2, 1.2, 0.7}, {1.1, 1.1, 1.1}};
  for (const auto& l : stretches) {
    Point y;
    double f[9];
    diagonal_f(l[0], l[1], l[2], f);
    set_state(r, y, f);
    const double j = l[0] * l[1] * l[2];
    double c[3], mean = 0.0;
    for (int i = 0; i < 3; ++i) c[i] = l[i] * l[i] * std::pow(j, -2.0 / 3.0), mean += c[i] / 3.0;
    const double pressure = kK * std::log(j);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(y.p.stress[i], 2.0 * c1 * (c[i] - mean) + pressure, 1e-9 * c1 + 1e-13 * kK)
          << l[0] << " " << i;
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(y.p.stress[i], 0.0, 1e-9 * c1) << i;
  }
}

// Simple shear: global shear stress 2 (C1 + C2) gamma.
class MooneyShear : public ::testing::TestWithParam<double> {};

TEST_P(MooneyShear, GlobalShearStress) {
  const double g = GetParam();
  const double c1 = 0.3e6, c2 = 0.1e6;
  const Record r = mooney_record(c1, c2);
  Point y;
  const double f[9] = {1, 0, 0, g, 1, 0, 0, 0, 1};
  set_state(r, y, f);
  double global[6];
  global_of(f, y.p.stress, global);
  const double tau = 2.0 * (c1 + c2) * g;
  EXPECT_NEAR(global[kXY], tau, 1e-10 * tau);
  // Normal stress differences of the Mooney-Rivlin solid in simple shear.
  EXPECT_NEAR(global[kXX] - global[kZZ], 2.0 * c1 * g * g, 1e-10 * tau);
  EXPECT_NEAR(global[kYY] - global[kZZ], -2.0 * c2 * g * g, 1e-10 * tau);
  EXPECT_NEAR(global[kYZ], 0.0, 1e-10 * tau);
  EXPECT_NEAR(global[kXZ], 0.0, 1e-10 * tau);
}
INSTANTIATE_TEST_SUITE_P(Gammas, MooneyShear, ::testing::Values(0.01, 0.3, 1.0));

// Hydrostatic stretch: mean stress K ln J, no deviator.
TEST(MooneyRivlin, HydrostaticMeanStress) {
  const Record r = mooney_record(0.3e6, 0.1e6);
  for (double s : {0.95, 1.02}) {
    Point y;
    double f[9];
    diagonal_f(s, s, s, f);
    set_state(r, y, f);
    const double p = kK * std::log(s * s * s);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(y.p.stress[i], p, 1e-12 * std::fabs(p)) << i;
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(y.p.stress[i], 0.0, 1e-12 * std::fabs(p)) << i;
  }
}

// Five Prony pairs at a constant deviatoric rate: each term gives
// 2 G_j rate (1 - exp(-t/beta_j)); a sixth pair after a zero modulus is not
// read; the dissipation heats the point.
TEST(MooneyRivlin, PronySeriesAtConstantRate) {
  const std::vector<double> prony = {1e6,  1e-4,  2e6,  5e-5, 0.5e6, 2e-4, 0.2e6,
                                     1e-3, 0.1e6, 3e-5, 0.0,  1.0,   9e6,  1e-6};
  const double cp = 1800.0;
  const Record r = mooney_record(0.3e6, 0.1e6, prony, cp);
  Point y;
  const double dt = 1e-6, rate = 50.0;
  const double f[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double deps[6] = {0.0, 0.0, 0.0, 0.0, 2.0 * rate * dt, 0.0};
  double heat = 0.0;
  for (int n = 1; n <= 200; ++n) {
    y.p.strain[0] = y.p.strain[1] = y.p.strain[2] = 0.0;
    update(r, y, f, deps, dt);
    double sv = 0.0;
    for (int j = 0; j < 5; ++j)
      sv += 2.0 * prony[2 * j] * rate * (1.0 - std::exp(-n * dt / prony[2 * j + 1]));
    EXPECT_NEAR(y.p.stress[kYZ], sv, 1e-12 * sv) << n;
    heat += 2.0 * sv * rate * dt;
  }
  EXPECT_NEAR(y.p.hist[mooney_hist::kDissipation], heat, 1e-10 * heat);
  EXPECT_NEAR(y.p.hist[mooney_hist::kTemperature], heat / (kRho * cp), 1e-10 * heat / (kRho * cp));
  EXPECT_EQ(y.bfac, std::exp(-dt / 3e-5));
  for (int i = 6 * 5; i < 60; ++i) EXPECT_EQ(y.p.hist[i], 0.0) << i;
}

TEST(MooneyRivlin, FirstModulusZeroSwitchesEveryTermOff) {
  const Record r = mooney_record(0.3e6, 0.1e6, {0.0, 1e-4, 2e6, 5e-5, 1e6, 1e-3});
  Point y;
  const double f[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double deps[6] = {1e-4, -1e-4, 0.0, 2e-4, 0.0, 0.0};
  update(r, y, f, deps, 1e-6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(y.p.stress[i], 0.0) << i;
  for (double v : y.p.hist) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(y.bfac, 1.0);
}

TEST(MooneyRivlin, TinyTimeStepLeavesHistory) {
  const Record r = mooney_record(0.3e6, 0.1e6, {1e6, 1e-4}, 1500.0);
  Point y;
  const double f[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double deps[6] = {1e-4, -1e-4, 0.0, 2e-4, 0.0, 0.0};
  update(r, y, f, deps, 1e-6);
  const std::vector<double> held = y.p.hist;
  ASSERT_NE(held[mooney_hist::kDissipation], 0.0);
  for (double dt : {1e-20, 0.0}) {
    update(r, y, f, deps, dt);
    EXPECT_EQ(y.p.hist, held);
    EXPECT_EQ(y.p.stress[kXY], 0.0);
    EXPECT_EQ(y.bfac, 1.0);
  }
}

TEST(MooneyRivlin, StartupViscousTerm) {
  // Pairs 1, 2 and 6 active (the start-up reads all ten pairs).
  Record r =
      mooney_record(0.3e6, 0.1e6, {1e6, 1e-3, 2e6, 2e-3, 0.0, 1e-6, 0.0, 0.0, 0.0, 0.0, 4e6, 4e-3});
  const double scale = std::sqrt(2.0 * 6.0 * 0.4e6 * kRho);
  EXPECT_NEAR(init_mat_mooney_rivlin_point(r.data()), (1e6 + 2e6 * 0.5 + 4e6 * 0.25) / scale,
              1e-12 * 3e6 / scale);
  EXPECT_EQ(init_mat_mooney_rivlin_point(mooney_record(0.3e6, 0.1e6).data()), 0.0);
}

// Stretched 50 % and turned rigidly by 90 degrees: co-rotated stress and
// history unchanged, the global stress turned with the body.
TEST(MooneyRivlin, ObjectiveUnderRigidRotation) {
  const Record r = mooney_record(0.3e6, 0.1e6);
  Driven d(PointState(mooney_hist::kCount));
  double current[9];
  auto step = [&](PointState& p, const double* deps) {
    double bfac = 1.0;
    mat_mooney_rivlin_point(p.strain, deps, p.stress, current, p.hist.data(), r.data(), bfac, 1e-6,
                            kNoCurves);
  };
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double stretch[9] = {1.5, 0.05, 0.0, 0.1, 0.82, 0.0, 0.0, 0.0, 0.815};
  drive_to(d, identity, stretch, 100, current, step);
  const PointState held = d.point;
  double global0[6];
  global_of(stretch, held.stress, global0);
  double turn[9];
  rotate_rigidly_f(d, stretch, current, step, turn);
  double scale = 0.0;
  for (int i = 0; i < 6; ++i) scale = std::max(scale, std::fabs(held.stress[i]));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], held.stress[i], 1e-10 * scale) << i;
  for (int i = 0; i < mooney_hist::kCount; ++i)
    EXPECT_NEAR(d.point.hist[i], held.hist[i], 1e-10 * std::fabs(held.hist[i])) << i;
  double global1[6], expected[6];
  global_of(current, d.point.stress, global1);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

// A closed isochoric loading path (a nearly incompressible body's) without
// viscous terms: the stress work returns to 0.
TEST(MooneyRivlin, StressWorkOfAClosedPath) {
  const Record r = mooney_record(0.3e6, 0.1e6);
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double a[9] = {1.6, 0.0, 0.0, 0.3, 1.0 / 1.6, 0.0, 0.0, 0.0, 1.0};
  const double b[9] = {0.8, 0.2, 0.0, 0.0, 1.0 / 0.8, 0.0, 0.0, 0.0, 1.0};
  Driven d(PointState(mooney_hist::kCount));
  double current[9];
  auto step = [&](PointState& p, const double* deps) {
    double bfac = 1.0;
    mat_mooney_rivlin_point(p.strain, deps, p.stress, current, p.hist.data(), r.data(), bfac, 1e-6,
                            kNoCurves);
  };
  drive_to(d, identity, a, 2000, current, step, true);
  const double peak = d.work;
  ASSERT_GT(peak, 1e5);
  drive_to(d, a, b, 2000, current, step, true);
  drive_to(d, b, identity, 2000, current, step, true);
  EXPECT_NEAR(d.work, 0.0, 1e-4 * peak);
}

}  // namespace
