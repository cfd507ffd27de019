// YEOH at one point against closed forms: uniaxial tension and compression
// with the lateral stretch iterated to zero lateral stress, simple shear,
// hydrostatic states, Mullins softening on reloading, the Prony terms at a
// constant deviatoric rate with their heating, failure by strain energy, the
// start-up, objectivity under a rigid rotation and the stress work of closed
// loading paths.
#include "materials/models/mat_yeoh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "materials/material_test_support.h"
#include "numerics.h"
#include "materials/rubber_test_support.h"

namespace {

constexpr double kRho = 1100.0;
constexpr double kC10 = 0.4e6, kC20 = 0.02e6, kC30 = 0.001e6;
constexpr double kK = 1e10;  // above 1e4 times the shear constants

const TabulatedCurves kNoCurves{nullptr, nullptr};

struct YeohCard {
  double r = 0.0, m = 0.0, q = 0.0, psi_fail = 0.0;
  double prony[8] = {};
  double cp = 0.0;
};

Record yeoh_record(const YeohCard& k) {
  Record r{};
  r[mat_slot::kDensity] = kRho;
  r[mat_slot::kBulkModulus] = kK;
  r[mat_slot::kYoungsModulus] = 6.0 * kC10;
  r[yeoh_slot::kC10] = kC10;
  r[yeoh_slot::kC20] = kC20;
  r[yeoh_slot::kC30] = kC30;
  r[yeoh_slot::kMullinsR] = k.r;
  r[yeoh_slot::kMullinsM] = k.m;
  r[yeoh_slot::kMullinsQ] = k.q;
  r[yeoh_slot::kFailureEnergy] = k.psi_fail;
  for (int i = 0; i < 8; ++i) r[yeoh_slot::kProny + i] = k.prony[i];
  r[mat_slot::kHeatCapacity] = k.cp;
  return r;
}

double dw_of(double i1) {
  const double x = i1 - 3.0;
  return kC10 + 2.0 * kC20 * x + 3.0 * kC30 * x * x;
}
double w_of(double i1) {
  const double x = i1 - 3.0;
  return kC10 * x + kC20 * x * x + kC30 * x * x * x;
}

struct Point {
  PointState p{yeoh_hist::kCount};
  double shear = 0.0, bfac = 0.0;
};

// One update with the given gradient, strain increment and time step.
void update(const Record& r, Point& y, const double* f, const double* deps, double dt) {
  for (int i = 0; i < 6; ++i) y.p.strain[i] += deps[i];
  mat_yeoh_point(y.p.strain, deps, y.p.stress, f, y.p.hist.data(), r.data(), y.shear, y.bfac,
                 y.p.counter, dt, kNoCurves);
}

// A state with gradient f and the matching logarithmic strain of a
// diagonal f (or, for other gradients, the volumetric strain ln J spread
// over the normal strains), from rest, without viscous terms.
void set_state(const Record& r, Point& y, const double* f) {
  const bool diagonal = f[1] == 0 && f[2] == 0 && f[3] == 0 && f[5] == 0 && f[6] == 0 && f[7] == 0;
  double deps[6] = {};
  for (int i = 0; i < 3; ++i) {
    const double target = diagonal ? std::log(f[4 * i]) : std::log(determinant_(f)) / 3.0;
    deps[i] = target - y.p.strain[i];
  }
  update(r, y, f, deps, 0.0);
}

TEST(Yeoh, UndeformedPointHasZeroStressWithoutMullinsNan) {
  YeohCard card;
  card.r = 1.0, card.m = 0.0, card.q = 0.3;
  const Record r = yeoh_record(card);
  Point y;
  const double f[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double deps[6] = {};
  update(r, y, f, deps, 1e-6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(y.p.stress[i], 0.0) << i;
  for (double v : y.p.hist) EXPECT_FALSE(std::isnan(v));
  EXPECT_EQ(y.p.hist[yeoh_hist::kSoftening], 0.0);
  EXPECT_EQ(y.shear, 2.0 * kC10);
  EXPECT_EQ(y.bfac, 1.0);
}

// Uniaxial stress by the pull driver: sigma = 2 (l^2 - 1/l) W'(l^2 + 2/l).
class YeohUniaxial : public ::testing::TestWithParam<double> {};

TEST_P(YeohUniaxial, MatchesClosedForm) {
  const double lambda = GetParam();
  const Record r = yeoh_record(YeohCard{});
  Point y;
  const int steps = 20;
  const double axial = std::log(lambda) / steps;
  for (int k = 0; k < steps; ++k) {
    uniaxial_stress_step(y.p, axial, [&](PointState& q, const double* d) {
      Point t;
      t.p = q;
      for (int i = 0; i < 6; ++i) t.p.strain[i] += d[i];
      double f[9];
      diagonal_f(std::exp(t.p.strain[0]), std::exp(t.p.strain[1]), std::exp(t.p.strain[2]), f);
      mat_yeoh_point(t.p.strain, d, t.p.stress, f, t.p.hist.data(), r.data(), t.shear, t.bfac,
                     t.p.counter, 0.0, kNoCurves);
      q = t.p;
    });
  }
  const double l = std::exp(y.p.strain[0]);
  EXPECT_NEAR(l, lambda, 1e-12 * lambda);
  const double expected = 2.0 * (l * l - 1.0 / l) * dw_of(l * l + 2.0 / l);
  EXPECT_NEAR(y.p.stress[0], expected, 0.01 * std::fabs(expected));
  EXPECT_LT(std::fabs(y.p.stress[1]), 1e-9 * std::fabs(expected));
  EXPECT_LT(std::fabs(y.p.stress[2]), 1e-9 * std::fabs(expected));
}
INSTANTIATE_TEST_SUITE_P(Stretches, YeohUniaxial, ::testing::Values(0.5, 0.8, 1.5, 3.0));

// Simple shear F = I + gamma e1 e2: global shear stress 2 W'(3 + g^2) g,
// normal stresses 2 W' (B_ii - I1/3).
class YeohShear : public ::testing::TestWithParam<double> {};

TEST_P(YeohShear, GlobalStressMatchesClosedForm) {
  const double g = GetParam();
  const Record r = yeoh_record(YeohCard{});
  Point y;
  const double f[9] = {1, 0, 0, g, 1, 0, 0, 0, 1};
  set_state(r, y, f);
  double global[6];
  global_of(f, y.p.stress, global);
  const double i1 = 3.0 + g * g, dw = dw_of(i1);
  const double tau = 2.0 * dw * g;
  EXPECT_NEAR(global[kXY], tau, 1e-10 * tau);
  EXPECT_NEAR(global[kXX], 2.0 * dw * (1.0 + g * g - i1 / 3.0), 1e-10 * tau);
  EXPECT_NEAR(global[kYY], 2.0 * dw * (1.0 - i1 / 3.0), 1e-10 * tau);
  EXPECT_NEAR(global[kYZ], 0.0, 1e-10 * tau);
  EXPECT_NEAR(global[kXZ], 0.0, 1e-10 * tau);
  EXPECT_EQ(y.shear, 2.0 * dw);
}
INSTANTIATE_TEST_SUITE_P(Gammas, YeohShear, ::testing::Values(0.01, 0.3, 1.0));

// Hydrostatic stretch s: mean stress K ln J, no deviator.
class YeohHydrostatic : public ::testing::TestWithParam<double> {};

TEST_P(YeohHydrostatic, MeanStressIsKLnJ) {
  const double s = GetParam();
  const Record r = yeoh_record(YeohCard{});
  Point y;
  double f[9];
  diagonal_f(s, s, s, f);
  set_state(r, y, f);
  const double p = kK * std::log(s * s * s);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(y.p.stress[i], p, 1e-12 * std::fabs(p)) << i;
  for (int i = 3; i < 6; ++i) EXPECT_EQ(y.p.stress[i], 0.0) << i;
  // The stored energy per current volume is the one whose pressure is the
  // stress: per reference volume K (J ln J - J + 1), its derivative in J the
  // mean stress K ln J (checked by a central difference).
  const double j = s * s * s;
  const double stored = kK * (j * std::log(j) - j + 1.0);
  EXPECT_NEAR(y.p.hist[yeoh_hist::kEnergy], stored / j, 1e-12 * std::fabs(p));
  auto reference_energy = [&](double stretch) {
    Point z;
    double g[9];
    diagonal_f(stretch, stretch, stretch, g);
    set_state(r, z, g);
    return z.p.hist[yeoh_hist::kEnergy] * stretch * stretch * stretch;
  };
  const double h = 1e-5;
  const double jp = std::pow(s + h, 3.0), jm = std::pow(s - h, 3.0);
  EXPECT_NEAR((reference_energy(s + h) - reference_energy(s - h)) / (jp - jm), p,
              1e-6 * std::fabs(p));
}
INSTANTIATE_TEST_SUITE_P(Stretches, YeohHydrostatic, ::testing::Values(0.95, 1.02));

// Reloading below the largest energy: the deviator is eta times the primary
// one, eta = 1 - erf((W_max - W)/(q W_max + m))/r.
TEST(Yeoh, MullinsSofteningOnReload) {
  YeohCard card;
  card.r = 1.5, card.m = 0.05e6, card.q = 0.2;
  const Record r = yeoh_record(card);
  const Record plain = yeoh_record(YeohCard{});
  Point y;
  const auto isochoric = [](double l, double* f) {
    diagonal_f(l, 1 / std::sqrt(l), 1 / std::sqrt(l), f);
  };
  double f[9];
  for (double l : {1.2, 1.6, 2.0}) {  // primary path: no softening
    isochoric(l, f);
    set_state(r, y, f);
    EXPECT_EQ(y.p.hist[yeoh_hist::kSoftening], 0.0);
  }
  const double w_max = w_of(4.0 + 2.0 / 2.0);
  EXPECT_NEAR(y.p.hist[yeoh_hist::kMaxEnergy], w_max, 1e-12 * w_max);
  const double held_max = y.p.hist[yeoh_hist::kMaxEnergy];
  for (double l : {1.8, 1.4, 1.1, 1.7}) {
    isochoric(l, f);
    set_state(r, y, f);
    Point primary;
    set_state(plain, primary, f);
    const double w = w_of(l * l + 2.0 / l);
    const double eta = 1.0 - std::erf((w_max - w) / (card.q * w_max + card.m)) / card.r;
    const double mean = (y.p.stress[0] + y.p.stress[1] + y.p.stress[2]) / 3.0;
    const double mean0 = (primary.p.stress[0] + primary.p.stress[1] + primary.p.stress[2]) / 3.0;
    EXPECT_NEAR(mean, mean0, 1e-9 * std::fabs(mean0) + 1e-6);
    for (int i = 0; i < 3; ++i) {
      const double expected = eta * (primary.p.stress[i] - mean0);
      EXPECT_NEAR(y.p.stress[i] - mean, expected, 1e-9 * std::fabs(primary.p.stress[0] - mean0))
          << l << " " << i;
    }
    EXPECT_NEAR(y.p.hist[yeoh_hist::kSoftening], 1.0 - eta, 1e-14);
    EXPECT_EQ(y.p.hist[yeoh_hist::kMaxEnergy], held_max);
  }
}

// A constant deviatoric rate from rest: the viscous stress of term j is
// 2 alpha_j rate (1 - exp(-t/beta_j)); the dissipation heats the point by
// s_v : d / (rho Cp) per step; bfac is the smallest decay factor.
TEST(Yeoh, PronyTermsAtConstantRateAndHeating) {
  YeohCard card;
  const double alpha[2] = {1e6, 2e6}, beta[2] = {1e-4, 5e-5};
  card.prony[0] = alpha[0], card.prony[1] = beta[0];
  card.prony[2] = alpha[1], card.prony[3] = beta[1];
  card.prony[4] = 0.0, card.prony[5] = 0.0;  // skipped: would give bfac 0
  card.prony[6] = 0.0, card.prony[7] = 3e-4;
  card.cp = 1500.0;
  const Record r = yeoh_record(card);
  Point y;
  const double dt = 1e-6, rate = 100.0;
  const double f[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Tensor rates: xy = rate, xx = rate, yy = -rate.
  const double deps[6] = {rate * dt, -rate * dt, 0.0, 2.0 * rate * dt, 0.0, 0.0};
  double heat = 0.0;
  for (int n = 1; n <= 300; ++n) {
    y.p.strain[0] = y.p.strain[1] = y.p.strain[2] = 0.0;  // F stays I: no elastic part
    update(r, y, f, deps, dt);
    double sv = 0.0;
    for (int j = 0; j < 2; ++j) sv += 2.0 * alpha[j] * rate * (1.0 - std::exp(-n * dt / beta[j]));
    EXPECT_NEAR(y.p.stress[kXY], sv, 1e-12 * sv) << n;
    EXPECT_NEAR(y.p.stress[kXX], sv, 1e-12 * sv) << n;
    EXPECT_NEAR(y.p.stress[kYY], -sv, 1e-12 * sv) << n;
    EXPECT_NEAR(y.p.stress[kZZ], 0.0, 1e-12 * sv) << n;
    heat += sv * rate * dt * 4.0;  // xx, yy and twice xy
  }
  EXPECT_NEAR(y.p.hist[yeoh_hist::kDissipation], heat, 1e-10 * heat);
  EXPECT_NEAR(y.p.hist[yeoh_hist::kTemperature], heat / (kRho * card.cp),
              1e-10 * heat / (kRho * card.cp));
  EXPECT_EQ(y.bfac, std::exp(-dt / beta[1]));
  // A zero time step leaves the memories alone and adds no viscous stress.
  const std::vector<double> held = y.p.hist;
  update(r, y, f, deps, 0.0);
  EXPECT_EQ(y.p.hist, held);
  EXPECT_EQ(y.p.stress[kXY], 0.0);
  EXPECT_EQ(y.bfac, 1.0);
}

// Thermal state: the heat expansion curve f gives e_v = tr(strain) +
// 3 (f(T_ref) - f(T)) (else the coefficient: tr(strain) - alpha (T - T_ref)),
// the heat capacity curve gives Cp(T) for the viscous heating.
TEST(Yeoh, ThermalExpansionAndHeatCapacityCurves) {
  // Record 1: Cp(T), record 2: linear thermal strain f(T).
  const std::vector<int32_t> idat = {0, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 3, 4, 1, 0, 0, 0, 0, 0, 0};
  const std::vector<double> val = {0.0, 1000.0, 1000.0, 3000.0, 0.0, 0.0, 1000.0, 0.02};
  const TabulatedCurves curves{idat.data(), val.data()};
  YeohCard card;
  card.prony[0] = 1e6, card.prony[1] = 1e-4;
  Record r = yeoh_record(card);
  r[mat_slot::kReferenceTemperature] = 293.0;
  const double f[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double deps[6] = {0.0, 0.0, 0.0, 2e-4, 0.0, 0.0};
  const double t = 400.0, trace = 1e-3;
  for (const bool with_curves : {false, true}) {
    r[metal_slot::kExpansionCurve] = with_curves ? 2 : 0;
    r[rubber_detail::kHeatCapacityCurve] = with_curves ? 1 : 0;
    r[mat_slot::kHeatExpansion] = 6e-5;
    r[mat_slot::kHeatCapacity] = 1800.0;
    Point y;
    y.p.hist[yeoh_hist::kTemperature] = t;
    y.p.strain[0] = y.p.strain[1] = y.p.strain[2] = trace / 3.0;
    mat_yeoh_point(y.p.strain, deps, y.p.stress, f, y.p.hist.data(), r.data(), y.shear, y.bfac,
                   y.p.counter, 1e-6, curves);
    const double ev = with_curves ? trace + 3.0 * (0.02 * 293.0 / 1000.0 - 0.02 * t / 1000.0)
                                  : trace - 6e-5 * (t - 293.0);
    const double mean = (y.p.stress[0] + y.p.stress[1] + y.p.stress[2]) / 3.0;
    EXPECT_NEAR(mean, kK * ev, 1e-9 * kK * std::fabs(ev)) << with_curves;
    const double cp = with_curves ? 1000.0 + 2.0 * t : 1800.0;
    const double heat = y.p.hist[yeoh_hist::kDissipation];
    ASSERT_GT(heat, 0.0);
    EXPECT_NEAR(y.p.hist[yeoh_hist::kTemperature] - t, heat / (kRho * cp), 1e-12 * heat)
        << with_curves;
  }
}

// Failure: the measure W_max/psi_fail capped at 1, the counter counting in
// every step once it is reached; the stress is not cleared.
TEST(Yeoh, FailureByStrainEnergy) {
  YeohCard card;
  const double l_fail = 1.5;
  card.psi_fail = w_of(l_fail * l_fail + 2.0 / l_fail);
  const Record r = yeoh_record(card);
  Point y;
  int expected = 0;
  for (double l : {1.1, 1.3, 1.49, 1.6, 1.7, 1.2, 1.0}) {
    double f[9];
    diagonal_f(l, 1 / std::sqrt(l), 1 / std::sqrt(l), f);
    set_state(r, y, f);
    const double w_max = y.p.hist[yeoh_hist::kMaxEnergy];
    if (w_max >= card.psi_fail) ++expected;
    EXPECT_EQ(y.p.counter, expected) << l;
    EXPECT_NEAR(y.p.hist[yeoh_hist::kFailure], std::min(1.0, w_max / card.psi_fail), 1e-15) << l;
  }
  EXPECT_EQ(y.p.counter, 4);
  EXPECT_EQ(y.p.hist[yeoh_hist::kFailure], 1.0);
}

TEST(Yeoh, StartupViscousTerm) {
  YeohCard card;
  card.prony[0] = 1e6, card.prony[1] = 1e-3;
  card.prony[2] = 2e6, card.prony[3] = 2e-3;
  card.prony[4] = 0.0, card.prony[5] = 1e-6;  // inactive: not the smallest time
  Record r = yeoh_record(card);
  EXPECT_NEAR(init_mat_yeoh_point(r.data()), (1e6 + 2e6 * 0.5) / std::sqrt(2.0 * kRho * kK), 1e-20);
  EXPECT_EQ(init_mat_yeoh_point(yeoh_record(YeohCard{}).data()), 0.0);
  // A zero relaxation time counts as 1e-10.
  r[yeoh_slot::kProny + 3] = 0.0;
  EXPECT_NEAR(init_mat_yeoh_point(r.data()),
              (1e6 * 1e-10 / 1e-3 + 2e6) / std::sqrt(2.0 * kRho * kK), 1e-18);
}

// Stretched 50 % and turned rigidly by 90 degrees: co-rotated stress and
// history unchanged, the global stress turned with the body.
TEST(Yeoh, ObjectiveUnderRigidRotation) {
  YeohCard card;
  card.r = 1.0, card.m = 0.1e6, card.q = 0.1, card.psi_fail = 1e9;
  const Record r = yeoh_record(card);
  Driven d(PointState(yeoh_hist::kCount));
  double current[9];
  double shear = 0.0, bfac = 0.0;
  auto step = [&](PointState& p, const double* deps) {
    mat_yeoh_point(p.strain, deps, p.stress, current, p.hist.data(), r.data(), shear, bfac,
                   p.counter, 1e-6, kNoCurves);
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
  // The failure measure and 1 - eta are fractions of 1.
  for (int i = 0; i < yeoh_hist::kCount; ++i) {
    const bool fraction = i == yeoh_hist::kFailure || i == yeoh_hist::kSoftening;
    EXPECT_NEAR(d.point.hist[i], held.hist[i], 1e-10 * (fraction ? 1.0 : std::fabs(held.hist[i])))
        << i;
  }
  double global1[6], expected[6];
  global_of(current, d.point.stress, global1);
  transform_tensor3_(global0, turn, expected, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(global1[i], expected[i], 1e-8 * scale) << i;
}

// Closed isochoric loading paths (a nearly incompressible body's) without
// viscous terms: the stress work returns to 0;
// at the far point slot 6 is the work per unit volume.
TEST(Yeoh, StressWorkOfClosedPaths) {
  const Record r = yeoh_record(YeohCard{});
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double a[9] = {1.6, 0.0, 0.0, 0.3, 1.0 / 1.6, 0.0, 0.0, 0.0, 1.0};
  const double b[9] = {1.2, 0.2, 0.0, 0.0, 1.0 / 1.2, 0.0, 0.0, 0.0, 1.0};
  Driven d(PointState(yeoh_hist::kCount));
  double current[9];
  double shear = 0.0, bfac = 0.0;
  auto step = [&](PointState& p, const double* deps) {
    mat_yeoh_point(p.strain, deps, p.stress, current, p.hist.data(), r.data(), shear, bfac,
                   p.counter, 1e-6, kNoCurves);
  };
  drive_to(d, identity, a, 2000, current, step, true);
  const double peak = d.work;
  ASSERT_GT(peak, 1e5);
  EXPECT_NEAR(d.point.hist[yeoh_hist::kEnergy], peak, 0.01 * peak);
  drive_to(d, a, b, 2000, current, step, true);
  drive_to(d, b, identity, 2000, current, step, true);
  EXPECT_NEAR(d.work, 0.0, 1e-4 * peak);
}

}  // namespace
