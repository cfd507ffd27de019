// Yield-surface checks and returns: the 1.00001 margin, the secant return
// and its softening floor, the rate returns, Tresca and Hosford against von
// Mises at m = 2, the Tresca return onto its surface (with its iteration
// cap), the Zerilli-Armstrong return and the tensor rotation.
#include "materials/return_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr double kG = 80e9;

// Random deviator of effective stress about `size`.
void random_deviator(std::mt19937_64& engine, double size, double* s) {
  std::uniform_real_distribution<> unit(-1.0, 1.0);
  for (int i = 0; i < 6; ++i) s[i] = unit(engine);
  const double mean = (s[0] + s[1] + s[2]) / 3.0;
  for (int i = 0; i < 3; ++i) s[i] -= mean;
  const double f = size / eff_mises_(s);
  for (int i = 0; i < 6; ++i) s[i] *= f;
}

TEST(VonMises1, MarginIsElasticAtExactlyOnePointZeroZeroZeroZeroOne) {
  std::mt19937_64 engine(7);
  for (int trial = 0; trial < 20; ++trial) {
    double s[6];
    random_deviator(engine, 300e6, s);
    const double se = eff_mises_(s);
    // A yield stress with 1.00001 sigma_y == sigma_e exactly.
    double sy = se / kYieldMargin;
    while (kYieldMargin * sy < se) sy = std::nextafter(sy, 1e300);
    while (kYieldMargin * sy > se) sy = std::nextafter(sy, 0.0);
    if (kYieldMargin * sy != se) continue;
    double sigma_eff = 0.0, deps = -1.0;
    int32_t flag = -1;
    vonmises_1_(kG, sy, sigma_eff, s, deps, flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(deps, -1.0);  // not written when elastic
    const double below = std::nextafter(sy, 0.0);
    vonmises_1_(kG, below, sigma_eff, s, deps, flag);
    EXPECT_EQ(flag, 1);
    EXPECT_DOUBLE_EQ(deps, (se - below) / (3.0 * kG));
  }
}

class LinearHardening : public ::testing::TestWithParam<double> {};

TEST_P(LinearHardening, SecantReturnIsExact) {
  const double h = GetParam();
  std::mt19937_64 engine(11);
  double s[6];
  random_deviator(engine, 420e6, s);
  const double sy = 350e6;
  double se = 0.0, est = 0.0;
  int32_t flag = 0;
  vonmises_1_(kG, sy, se, s, est, flag);
  ASSERT_EQ(flag, 1);
  const double trial = se;
  double eps_p = 0.1, deps = 0.0;
  vonmises_2_(sy, sy + h * est, se, s, est, eps_p, deps);
  const double expected = (trial - sy) / (3.0 * kG + h);
  EXPECT_NEAR(deps, expected, 1e-12 * expected);
  EXPECT_NEAR(eps_p, 0.1 + deps, 1e-15);
  EXPECT_NEAR(se, sy + h * deps, 1e-12 * sy);
  EXPECT_NEAR(eff_mises_(s), se, 1e-12 * sy);
}
INSTANTIATE_TEST_SUITE_P(Moduli, LinearHardening, ::testing::Values(0.0, 1e9, 50e9, -20e9));

TEST(VonMises2, SteepSofteningUsesTheFloor) {
  double s[6] = {200e6, -100e6, -100e6, 30e6, 0, 0};
  const double se0 = eff_mises_(s);
  const double sy = 0.8 * se0;
  const double est = (se0 - sy) / (3.0 * kG);
  double se = se0, eps_p = 0.0, deps = 0.0;
  // sigma_y1 below sigma_y - (sigma_e - sigma_y)/2, and NaN.
  for (const double sy1 : {sy - 0.6 * (se0 - sy), std::nan("")}) {
    double t[6];
    for (int i = 0; i < 6; ++i) t[i] = s[i];
    se = se0;
    eps_p = 0.0;
    vonmises_2_(sy, sy1, se, t, est, eps_p, deps);
    EXPECT_DOUBLE_EQ(deps, 2.0 * est);
    EXPECT_NEAR(se, 2.0 * sy - se0, 1e-9 * sy);
    EXPECT_NEAR(eff_mises_(t), 2.0 * sy - se0, 1e-9 * sy);
  }
}

TEST(VonMises2, SecondNamesAreTheSameRoutines) {
  double s[6] = {300e6, -100e6, -200e6, 50e6, 20e6, -10e6};
  double t[6];
  for (int i = 0; i < 6; ++i) t[i] = s[i];
  double se1 = 0, se2 = 0, e1 = 0, e2 = 0;
  int32_t f1 = 0, f2 = 0;
  vonmises_1_(kG, 250e6, se1, s, e1, f1);
  von_mises_1_(kG, 250e6, se2, t, e2, f2);
  EXPECT_EQ(se1, se2);
  EXPECT_EQ(e1, e2);
  double p1 = 0.2, p2 = 0.2, d1 = 0, d2 = 0;
  vonmises_2_(250e6, 260e6, se1, s, e1, p1, d1);
  von_mises_2_(-99.0, 250e6, 260e6, se2, t, e2, p2, d2);
  EXPECT_EQ(p1, p2);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s[i], t[i]);
}

class RateReturnNoRate : public ::testing::TestWithParam<double> {};

// C = 0: the rate return behaves like the secant return.
TEST_P(RateReturnNoRate, EqualsSecantReturn) {
  const double h = GetParam();
  double s[6] = {400e6, -150e6, -250e6, 60e6, -30e6, 10e6};
  double t[6];
  for (int i = 0; i < 6; ++i) t[i] = s[i];
  const double sy = 300e6;
  double se = 0.0, est = 0.0;
  int32_t flag = 0;
  vonmises_1_(kG, sy, se, s, est, flag);
  ASSERT_EQ(flag, 1);
  double se2 = se, eps1 = 0.05, eps2 = 0.05, d1 = 0, d2 = 0, rate = 37.0;
  vonmises_2_(sy, sy + h * est, se, s, est, eps1, d1);
  vonmises_2_rate_(kG, sy, sy + h * est, se2, t, eps2, d2, 0.0, 1.0, 0.0, 1e-6, rate);
  EXPECT_NEAR(d2, d1, 1e-14 * d1);
  EXPECT_NEAR(eps2, eps1, 1e-15);
  EXPECT_NEAR(se2, se, 1e-14 * se);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(t[i], s[i], 1e-14 * se);
}
INSTANTIATE_TEST_SUITE_P(Moduli, RateReturnNoRate, ::testing::Values(0.0, 2e9, -10e9));

struct RateCase {
  double c, eps0, dt;
};

class RateReturn : public ::testing::TestWithParam<RateCase> {};

// Without hardening the return lands on sigma_y (1 + q/eps0)^C with
// q = deps_p / dt.
TEST_P(RateReturn, LandsOnRateEnhancedYield) {
  const RateCase c = GetParam();
  double s[6] = {500e6, -200e6, -300e6, 40e6, 0, 0};
  const double sy = 300e6;
  double se = 0.0, est = 0.0;
  int32_t flag = 0;
  vonmises_1_(kG, sy, se, s, est, flag);
  double eps_p = 0.0, deps = 0.0, rate = 0.0;
  vonmises_2_rate_(kG, sy, sy, se, s, eps_p, deps, c.c, c.eps0, 0.0, c.dt, rate);
  ASSERT_GT(deps, 0.0);
  const double expected = sy * std::pow(1.0 + deps / c.dt / c.eps0, c.c);
  EXPECT_NEAR(se, expected, 1e-3 * expected);
  EXPECT_NEAR(eff_mises_(s), se, 1e-9 * se);
  EXPECT_EQ(eps_p, deps);
  EXPECT_GT(rate, 0.0);
}
INSTANTIATE_TEST_SUITE_P(Cases, RateReturn,
                         ::testing::Values(RateCase{0.02, 1.0, 1e-6}, RateCase{0.1, 1e-3, 1e-7},
                                           RateCase{0.3, 10.0, 1e-5}));

class MSquared : public ::testing::TestWithParam<int> {};

// m = 2 makes the generalised Tresca and Hosford values von Mises.
TEST_P(MSquared, TrescaAndHosfordGiveVonMises) {
  std::mt19937_64 engine(GetParam());
  double s[6];
  random_deviator(engine, 1.0, s);
  for (int i = 0; i < 6; ++i) s[i] *= 123e6;
  double principal[3], se = 0, est = 0, b = 0;
  int32_t flag = 0;
  tresca_1_(2, kG, 100e6, se, s, principal, est, flag);
  EXPECT_NEAR(se, eff_mises_(s), 1e-12 * eff_mises_(s));
  EXPECT_EQ(flag, 1);
  EXPECT_DOUBLE_EQ(est, (se - 100e6) / (3.0 * kG));
  hosford_1_(kG, 2, 100e6, se, b, s, principal, est, flag);
  EXPECT_NEAR(se, eff_mises_(s), 1e-12 * eff_mises_(s));
  EXPECT_NEAR(b, se * se, 1e-12 * se * se);
  tresca_1_(2, kG, 200e6, se, s, principal, est, flag);
  EXPECT_EQ(flag, 0);
}
INSTANTIATE_TEST_SUITE_P(Seeds, MSquared, ::testing::Values(1, 2, 3));

struct TrescaCase {
  int m;
  double h;
  bool equal_pair;
};

double tresca_value(const double* s, int m) {
  double p[3];
  eigval_3x3_symm_(s, p);
  double sum = 0.0;
  for (int k = 0; k < 3; ++k) sum += std::pow(std::fabs(p[k] - p[(k + 1) % 3]), m);
  return std::pow(0.5 * sum, 1.0 / m);
}

class TrescaReturn : public ::testing::TestWithParam<TrescaCase> {};

TEST_P(TrescaReturn, LandsOnItsSurface) {
  const TrescaCase c = GetParam();
  std::mt19937_64 engine(c.m);
  double s[6];
  if (c.equal_pair) {
    const double a = 150e6;
    const double t[6] = {2 * a, -a, -a, 0, 0, 0};
    for (int i = 0; i < 6; ++i) s[i] = t[i];
  } else {
    random_deviator(engine, 400e6, s);
  }
  const double sy = 250e6;
  double principal[3], se = 0, est = 0;
  int32_t flag = 0;
  tresca_1_(c.m, kG, sy, se, s, principal, est, flag);
  ASSERT_EQ(flag, 1);
  double eps_p = 0.01, deps = 0.0;
  int32_t iterations = 0;
  tresca_2_(c.m, kG, sy, c.h, se, s, principal, eps_p, deps, iterations);
  ASSERT_TRUE(std::isfinite(se));
  ASSERT_TRUE(std::isfinite(deps));
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(std::isfinite(s[i]));
  const double y = sy + c.h * deps;
  EXPECT_LE(std::fabs(se / y - 1.0), 1e-5);
  EXPECT_GT(deps, 0.0);
  EXPECT_NEAR(eps_p, 0.01 + deps, 1e-15);
  EXPECT_LE(iterations, kTrescaIterations);
  // The rebuilt stress carries the returned principal values.
  EXPECT_NEAR(tresca_value(s, c.m), se, 1e-6 * se);
  EXPECT_NEAR(s[0] + s[1] + s[2], 0.0, 1e-9 * se);
}
INSTANTIATE_TEST_SUITE_P(Cases, TrescaReturn,
                         ::testing::Values(TrescaCase{2, 0.0, false}, TrescaCase{4, 1e9, false},
                                           TrescaCase{6, 0.0, false}, TrescaCase{8, 5e9, false},
                                           TrescaCase{20, 1e9, false}, TrescaCase{4, 0.0, true},
                                           TrescaCase{8, 2e9, true}));

// A state near a corner of a steep surface (m = 20) whose iteration circles
// just outside the tolerance: the return stops at the cap with its last,
// nearly landed estimate instead of repeating for ever.
TEST(TrescaReturnCap, StopsAfterFiveHundredIterations) {
  double s[6] = {193840130.14638069,  -105661960.90390506, -88178169.242475599,
                 -163067878.77558246, -396339459.29425025, -326257508.31730473};
  const double sy = 100e6, h = 52158158803.197205;
  double principal[3], se = 0, est = 0;
  int32_t flag = 0;
  tresca_1_(20, kG, sy, se, s, principal, est, flag);
  ASSERT_EQ(flag, 1);
  double eps_p = 0.0, deps = 0.0;
  int32_t iterations = 0;
  tresca_2_(20, kG, sy, h, se, s, principal, eps_p, deps, iterations);
  EXPECT_EQ(iterations, kTrescaIterations);
  ASSERT_TRUE(std::isfinite(se));
  EXPECT_LT(std::fabs(se / (sy + h * deps) - 1.0), 1e-4);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(std::isfinite(s[i]));
}

struct TrescaRateCase {
  double c, h;
};

class TrescaRateReturn : public ::testing::TestWithParam<TrescaRateCase> {};

// m = 2 (von Mises): with C = 0 the rate return is the plain return; with
// C > 0 and no hardening it lands on sigma_y (1 + q/eps0)^C, q = deps_p/dt.
TEST_P(TrescaRateReturn, MatchesPlainReturnOrRateEnhancedYield) {
  const TrescaRateCase c = GetParam();
  const double s0[6] = {500e6, -200e6, -300e6, 40e6, -20e6, 10e6};
  const double sy = 300e6, dt = 1e-6, eps0 = 1.0;
  double s[6], t[6];
  for (int i = 0; i < 6; ++i) s[i] = t[i] = s0[i];
  double p1[3], p2[3], se1 = 0, se2 = 0, est = 0;
  int32_t flag = 0, it1 = 0, it2 = 0;
  tresca_1_(2, kG, sy, se1, s, p1, est, flag);
  tresca_1_(2, kG, sy, se2, t, p2, est, flag);
  double eps1 = 0.0, eps2 = 0.0, d1 = 0.0, d2 = 0.0, rate = 0.0;
  tresca_2_(2, kG, sy, c.h, se1, s, p1, eps1, d1, it1);
  tresca_2_rate_(2, kG, sy, c.h, se2, t, p2, est, eps2, c.c, eps0, dt, rate, d2, it2);
  EXPECT_NEAR(eff_mises_(t), se2, 1e-9 * se2);
  EXPECT_EQ(eps2, d2);
  if (c.c == 0.0) {
    EXPECT_NEAR(d2, d1, 1e-12 * d1);
    EXPECT_NEAR(se2, se1, 1e-12 * se1);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(t[i], s[i], 1e-12 * se1);
  } else {
    const double expected = sy * std::pow(1.0 + d2 / dt / eps0, c.c);
    EXPECT_NEAR(se2, expected, 1e-3 * expected);
    EXPECT_GT(rate, 0.0);
  }
}
INSTANTIATE_TEST_SUITE_P(Cases, TrescaRateReturn,
                         ::testing::Values(TrescaRateCase{0.0, 0.0}, TrescaRateCase{0.0, 5e9},
                                           TrescaRateCase{0.05, 0.0}, TrescaRateCase{0.2, 0.0}));

struct HosfordCase {
  int m;
  double h;
};

class HosfordReturn : public ::testing::TestWithParam<HosfordCase> {};

// The Hosford return lands on its surface (von Mises at m = 2: the linear
// hardening result).
TEST_P(HosfordReturn, LandsOnItsSurface) {
  const HosfordCase c = GetParam();
  double s[6] = {450e6, -100e6, -350e6, 80e6, 30e6, -60e6};
  const double sy = 300e6;
  double principal[3], se = 0, b = 0, est = 0;
  int32_t flag = 0;
  hosford_1_(kG, c.m, sy, se, b, s, principal, est, flag);
  ASSERT_EQ(flag, 1);
  const double trial = se;
  double eps_p = 0.0, deps = 0.0;
  hosford_2_(kG, c.m, sy, sy + c.h * est, se, b, s, principal, est, eps_p, deps);
  EXPECT_GT(deps, 0.0);
  EXPECT_EQ(eps_p, deps);
  EXPECT_NEAR(se, sy + c.h * deps, 1e-4 * sy);
  EXPECT_NEAR(std::pow(b, 1.0 / c.m), se, 1e-6 * se);
  if (c.m == 2) {
    EXPECT_NEAR(deps, (trial - sy) / (3.0 * kG + c.h), 1e-9 * deps);
    EXPECT_NEAR(eff_mises_(s), se, 1e-9 * se);
  }
}
INSTANTIATE_TEST_SUITE_P(Cases, HosfordReturn,
                         ::testing::Values(HosfordCase{2, 0.0}, HosfordCase{2, 3e9},
                                           HosfordCase{4, 0.0}, HosfordCase{6, 2e9},
                                           HosfordCase{8, 1e9}));

class ZaReturn : public ::testing::TestWithParam<double> {};

// With C1 = C2 = C5 = 0 the flow stress is C0 and the return lands on it,
// from a first estimate at C0 or above it (a stored yield stress at or below
// the flow stress; the estimate bounds the rate from above).
TEST_P(ZaReturn, ConstantFlowStressLandsOnC0) {
  const double start_yield = GetParam();
  ZerilliArmstrongConstants z{};
  z.c0 = 300e6;
  z.n = 0.5;
  z.c3 = 0.002;
  z.c5 = 0.001;
  z.rate0 = 1.0;
  double s[6] = {500e6, -200e6, -300e6, 40e6, 0, 0};
  const double se0 = eff_mises_(s);
  double se = se0;
  const double est = (se0 - start_yield) / (3.0 * kG);
  double eps_p = 0.02, deps = 0.0;
  const double reduction = vonmises_2_za_(kG, s, se, z, 300.0, eps_p, est, 1e-6, deps);
  EXPECT_NEAR(se, z.c0, 1e-9 * z.c0);
  EXPECT_NEAR(reduction, se0 - z.c0, 1e-9 * z.c0);
  EXPECT_NEAR(eff_mises_(s), z.c0, 1e-9 * z.c0);
  EXPECT_NEAR(deps, (se0 - z.c0) / (3.0 * kG), 2e-3 * deps);
  EXPECT_NEAR(eps_p, 0.02 + deps, 1e-15);
}
INSTANTIATE_TEST_SUITE_P(StartYields, ZaReturn, ::testing::Values(300e6, 250e6, 150e6));

TEST(TransformTensor2b, RotatesToColumnAxes) {
  // Axes: x' = y, y' = -x, z' = z (columns of q, stored column by column).
  const double q[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  const double s[6] = {1, 2, 3, 4, 5, 6};  // xx yy zz xy yz zx
  double t[6];
  transform_tensor2b_(s, q, t, 1);
  EXPECT_DOUBLE_EQ(t[0], 2.0);   // x'x' = yy
  EXPECT_DOUBLE_EQ(t[1], 1.0);   // y'y' = xx
  EXPECT_DOUBLE_EQ(t[2], 3.0);   // from the trace
  EXPECT_DOUBLE_EQ(t[3], -4.0);  // x'y' = -yx
  EXPECT_DOUBLE_EQ(t[4], -6.0);  // y'z' = -xz
  EXPECT_DOUBLE_EQ(t[5], 5.0);   // z'x' = yz
}

}  // namespace
