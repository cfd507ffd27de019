// The JWL / Chapman-Jouguet check against the published TNT set, its
// deviations when A is raised, the 2 % threshold, data without a CJ volume
// and the Newton iteration's limit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sph/services/sph_services.h"
#include "units.h"

namespace {

// An SPH material column with the explosive's entries.
std::vector<float> tnt(double a_factor = 1.0, double p_cj = 21e9) {
  std::vector<float> prop(61, 0.0f);
  prop[0] = 1630.0f;
  prop[10] = static_cast<float>(371.2e9 * a_factor);
  prop[11] = 3.231e9f;
  prop[12] = 4.15f;
  prop[13] = 0.95f;
  prop[14] = 0.30f;
  prop[15] = 7.0e9f;
  prop[16] = 6930.0f;
  prop[18] = static_cast<float>(p_cj);
  prop[19] = 1.0f;
  return prop;
}

struct Checked {
  sph::CjState state;
  std::string out;
};
Checked check(const std::vector<float>& prop, int32_t id = 4) {
  testing::internal::CaptureStdout();
  Checked c{sph::sph_cj_conditions_(prop, id), ""};
  c.out = testing::internal::GetCapturedStdout();
  return c;
}

}  // namespace

// The published TNT set is consistent: C = 1.046 GPa, V = 0.7317, nothing
// written; with A raised by 20 % the pressure misses by 15.2 % and the
// velocity by 8.1 %, and the three lines are written.
TEST(JwlCjCheck, TntAndRaisedA) {
  const Checked c = check(tnt());
  EXPECT_NEAR(c.state.c, 1.046e9, 0.0005e9);
  EXPECT_NEAR(c.state.v, 0.7317, 0.00005);
  EXPECT_FALSE(c.state.warned);
  EXPECT_EQ(c.out, "");
  const Checked raised = check(tnt(1.2), 17);
  EXPECT_NEAR(100.0 * raised.state.dp, 15.2, 0.1);
  EXPECT_NEAR(100.0 * raised.state.dd, 8.1, 0.1);
  EXPECT_TRUE(raised.state.warned);
  EXPECT_NE(raised.out.find(" Warning : Inconsistent JWL/CJ parameters for geometry 17\n"),
            std::string::npos)
      << raised.out;
  EXPECT_NE(raised.out.find("  dP(jwl-cj)/Pcj(%) = 15.2"), std::string::npos) << raised.out;
  EXPECT_NE(raised.out.find("  dD(jwl-cj)/Dcj(%) = 8.1"), std::string::npos) << raised.out;
}

// Deviations just below 2 % write nothing, just above they write the lines.
TEST(JwlCjCheck, TwoPercentThreshold) {
  // The factor on A at which the larger deviation is 2 %.
  double lo = 1.0, hi = 1.2;
  for (int k = 0; k < 60; ++k) {
    const double mid = 0.5 * (lo + hi);
    const sph::CjState s = check(tnt(mid)).state;
    (std::max(std::abs(s.dp), std::abs(s.dd)) > 0.02 ? hi : lo) = mid;
  }
  const Checked below = check(tnt(lo - 1e-4)), above = check(tnt(hi + 1e-4));
  EXPECT_NEAR(std::max(std::abs(below.state.dp), std::abs(below.state.dd)), 0.02, 1e-3);
  EXPECT_FALSE(below.state.warned);
  EXPECT_EQ(below.out, "");
  EXPECT_TRUE(above.state.warned);
  EXPECT_NE(above.out.find("Inconsistent"), std::string::npos);
}

// A CJ pressure of rho0 D^2 or more leaves no CJ volume: inconsistent data,
// written as such rather than passed by comparisons with NaN.
TEST(JwlCjCheck, NoCjVolumeIsInconsistent) {
  for (double p : {1630.0 * 6930.0 * 6930.0, 1e12}) {
    const Checked c = check(tnt(1.0, p));
    EXPECT_LE(c.state.v_cj, 0.0);
    EXPECT_TRUE(c.state.warned) << p;
    EXPECT_NE(c.out.find("Warning : Inconsistent JWL/CJ parameters for geometry 4"),
              std::string::npos);
    EXPECT_NE(c.out.find("dD(jwl-cj)/Dcj(%)"), std::string::npos);
  }
}

// Newton's iteration on f = (V - r)^k: converging at the 100th step writes the
// "Max Iteration" line with n = 100, at the 99th it writes nothing, an exact
// root at V = 0.01 takes no step.
TEST(JwlCjCheck, IterationLimit) {
  const double r = 0.3, e0 = 0.5 - r;
  // Steps of e0 (1 - 1/k)^(n - 1) / k: the step n that first falls below 1e-9.
  auto steps = [&](double k) {
    int n = 1;
    while (e0 * std::pow(1.0 - 1.0 / k, n - 1) / k >= 1e-9) ++n;
    return n;
  };
  auto k_for = [&](int n) {
    double lo = 1.5, hi = 50.0;
    for (int i = 0; i < 100; ++i) {
      const double mid = 0.5 * (lo + hi);
      (steps(mid) < n ? lo : hi) = mid;
    }
    double top = hi;
    while (steps(top) == n) top += 1e-4;
    return 0.5 * (hi + top);
  };
  for (auto [n, warned] : {std::pair{100, true}, std::pair{99, false}}) {
    const double k = k_for(n);
    ASSERT_EQ(steps(k), n);
    double v = 0.0, step = 0.0;
    int32_t iterations = 0;
    testing::internal::CaptureStdout();
    sph::sph_cj_root_(
        [&](double x, double& f, double& df) {
          f = std::pow(x - r, k);
          df = k * std::pow(x - r, k - 1.0);
        },
        v, iterations, step);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(iterations, n);
    EXPECT_NEAR(v, r, 1e-7);
    EXPECT_EQ(out.find(" Warning : Max Iteration " + std::to_string(n) + " Root error = ") == 0,
              warned)
        << out;
  }
  double v = 0.0, step = 0.0;
  int32_t iterations = -1;
  sph::sph_cj_root_([](double x, double& f, double& df) { f = x - 0.01, df = 1.0; }, v, iterations,
                    step);
  EXPECT_EQ(v, 0.01);
  EXPECT_EQ(iterations, 0);
}

// f(V) = P - (V - 1) P' and its derivative against finite differences.
TEST(JwlCjCheck, TangencyFunction) {
  const double a = 371.2e9, b = 3.231e9, r1 = 4.15, r2 = 0.95, c = 1.046e9, w = 0.3;
  auto p = [&](double v) {
    return a * std::exp(-r1 * v) + b * std::exp(-r2 * v) + c * std::pow(v, -(1.0 + w));
  };
  for (double v : {0.3, 0.7317, 1.5}) {
    double f = 0.0, df = 0.0, f1 = 0.0, f2 = 0.0, d = 0.0;
    sph::jwl_funcd_(a, b, r1, r2, c, w, v, f, df);
    const double e = 1e-5;
    const double dp = (p(v + e) - p(v - e)) / (2 * e);
    EXPECT_NEAR(f, p(v) - (v - 1.0) * dp, 1e-6 * std::abs(p(v)) + 1e3);
    sph::jwl_funcd_(a, b, r1, r2, c, w, v + e, f1, d);
    sph::jwl_funcd_(a, b, r1, r2, c, w, v - e, f2, d);
    EXPECT_NEAR(df, (f1 - f2) / (2 * e), 1e-5 * std::abs(df) + 1e3);
  }
}
