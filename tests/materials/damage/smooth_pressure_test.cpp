// Pressure smoothing on class-array fixtures: accumulation at the corner
// nodes, averaging (with split nodes), distribution by the shape functions
// and the countdown of the distributions.
#include "materials/damage/smooth_pressure.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "element_classes.h"

namespace {

// n elements of class cls; element e names nodes (e - 1) * stride + 1 ...
// with `shared` nodes in common between neighbours when stride < nodes.
struct Fixture {
  int32_t cls;
  std::vector<int32_t> nodes, fail;
  std::vector<double> stress, psmooth;
  Fixture(int32_t c, int32_t elements, int32_t stride) : cls(c) {
    const int32_t per = kClassNodes[c];
    for (int32_t e = 0; e < elements; ++e)
      for (int32_t k = 0; k < per; ++k) nodes.push_back(e * stride + k + 1);
    fail.assign(static_cast<size_t>(elements), 0);
    stress.assign(6 * static_cast<size_t>(kClassPoints[c]) * elements, 0.0);
    const int32_t count = *std::max_element(nodes.begin(), nodes.end());
    psmooth.assign(2 * static_cast<size_t>(count), 0.0);
  }
  SmoothingClass view() const {
    return {cls, static_cast<int32_t>(fail.size()), nodes.data(), stress.data(), fail.data()};
  }
  // Point p (from 0) of element e (from 1) under the pressure value.
  void set_pressure(int32_t e, int32_t p, double value) {
    double* s = stress.data() + 6 * (static_cast<size_t>(kClassPoints[cls]) * (e - 1) + p);
    s[0] = s[1] = s[2] = -value;
  }
  std::vector<double> run(bool all_contribute = true) {
    smoothing_accumulate(view(), psmooth, [&](int32_t) { return all_contribute; });
    smooth_pressure_b_(psmooth, {}, false);
    std::vector<double> out(static_cast<size_t>(kClassPoints[cls]) * fail.size(), -99.0);
    smoothing_distribute(
        view(), psmooth, [](int32_t) { return true; },
        [&](int32_t e, int32_t p, double v) {
          out[static_cast<size_t>(kClassPoints[cls]) * (e - 1) + (p - 1)] = v;
        });
    return out;
  }
};

TEST(SmoothPressure, UniformPressureIsReproducedAtEveryPoint) {
  for (int32_t cls : {kHexl, kHexq, kHexc, kPril, kPriq}) {
    Fixture f(cls, 1, 0);
    for (int32_t p = 0; p < kClassPoints[cls]; ++p) f.set_pressure(1, p, 2.5e8);
    for (double v : f.run()) EXPECT_NEAR(v, 2.5e8, 1e-12 * 2.5e8) << "class " << cls;
  }
}

TEST(SmoothPressure, HexlPointsTakeTheMeanOfTheCorners) {
  Fixture f(kHexl, 1, 0);
  for (int32_t p = 0; p < 8; ++p) f.set_pressure(1, p, 1.0 + p);
  for (double v : f.run()) EXPECT_DOUBLE_EQ(v, 4.5);
}

TEST(SmoothPressure, ShapeFunctionsAtTheCornerPoints) {
  // hexq point 1 lies at (-a, -a, -a) with a = 0.7746 in single precision;
  // only node 1 carries a pressure.
  const double corner[8] = {1.0, 0, 0, 0, 0, 0, 0, 0};
  const double a = static_cast<double>(0.7746f);
  EXPECT_DOUBLE_EQ(smoothing_point_pressure(kHexq, 0, corner), (1 + a) * (1 + a) * (1 + a) / 8);
  EXPECT_DOUBLE_EQ(smoothing_point_pressure(kHexq, 26, corner), 1.0 / 8);
  // pril point 1: (0.2, 0.2, 0.6) at zeta = -0.57735; node 1 goes with L3.
  EXPECT_DOUBLE_EQ(smoothing_point_pressure(kPril, 0, corner), 0.6 * (1 + 0.57735) / 2);
  EXPECT_EQ(smoothing_point_coordinates(kTetl), nullptr);
}

TEST(SmoothPressure, NodesWithoutContributionsGiveZero) {
  Fixture f(kHexl, 1, 0);
  for (int32_t p = 0; p < 8; ++p) f.set_pressure(1, p, 3.0);
  for (double v : f.run(false)) EXPECT_EQ(v, 0.0);
}

TEST(SmoothPressure, FailedElementsAddNothing) {
  // Two hexahedra sharing four nodes; the second has failed with zero stress.
  Fixture f(kHexl, 2, 4);
  for (int32_t p = 0; p < 8; ++p) f.set_pressure(1, p, 6.0);
  f.fail[1] = 1;
  const std::vector<double> out = f.run();
  for (int32_t p = 0; p < 8; ++p) EXPECT_DOUBLE_EQ(out[static_cast<size_t>(p)], 6.0);
}

TEST(SmoothPressure, SharedNodesAverageTheirContributions) {
  Fixture f(kHexl, 2, 4);
  for (int32_t p = 0; p < 8; ++p) f.set_pressure(1, p, 2.0), f.set_pressure(2, p, 4.0);
  smoothing_accumulate(f.view(), f.psmooth, [](int32_t) { return true; });
  smooth_pressure_b_(f.psmooth, {}, false);
  EXPECT_DOUBLE_EQ(f.psmooth[0], 2.0);          // node 1: first element only
  EXPECT_DOUBLE_EQ(f.psmooth[2 * 4], 3.0);      // node 5: both
  EXPECT_DOUBLE_EQ(f.psmooth[2 * 4 + 1], 2.0);  // two contributions
  EXPECT_DOUBLE_EQ(f.psmooth[2 * 11], 4.0);     // node 12: second only
}

TEST(SmoothPressure, SplitCopiesCarryTheMergedValue) {
  // Node 3 was split from node 1: node 1 sums -3 (one point), node 3 -6.
  std::vector<double> sums = {-3.0, 1.0, -30.0, 1.0, -6.0, 1.0};
  const std::vector<int32_t> split = {1, 0, 1};
  smooth_pressure_b_(sums, split, true);
  EXPECT_DOUBLE_EQ(sums[0], 1.5);
  EXPECT_DOUBLE_EQ(sums[4], 1.5);
  EXPECT_DOUBLE_EQ(sums[5], 2.0);
  EXPECT_DOUBLE_EQ(sums[2], 10.0);
}

TEST(SmoothPressure, MaterialsWithoutTheSwitchReceiveNothing) {
  Fixture f(kHexl, 1, 0);
  for (int32_t p = 0; p < 8; ++p) f.set_pressure(1, p, 3.0);
  smoothing_accumulate(f.view(), f.psmooth, [](int32_t) { return true; });
  smooth_pressure_b_(f.psmooth, {}, false);
  int32_t stored = 0;
  smoothing_distribute(
      f.view(), f.psmooth, [](int32_t) { return false; },
      [&](int32_t, int32_t, double) { ++stored; });
  EXPECT_EQ(stored, 0);
}

TEST(SmoothPressure, DistributionCalls) {
  struct Case {
    int32_t interval;
    std::vector<int32_t> due;
  } cases[] = {{1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}, {5, {1, 6, 11}}, {3, {1, 4, 7, 10}}};
  for (const Case& c : cases) {
    int32_t countdown = 0;
    std::vector<int32_t> due;
    for (int32_t call = 1; call <= 11; ++call)
      if (smoothing_due(countdown, c.interval)) due.push_back(call);
    EXPECT_EQ(due, c.due) << "interval " << c.interval;
  }
}

TEST(SmoothPressure, OneAndFourThreadsAreBitwiseEqual) {
  // A row of 5000 hexahedra sharing faces, every point under its own pressure.
  auto smoothed = [](int threads) {
    omp_set_num_threads(threads);
    Fixture f(kHexl, 5000, 4);
    for (int32_t e = 1; e <= 5000; ++e)
      for (int32_t p = 0; p < 8; ++p) f.set_pressure(e, p, 1e8 * std::sin(0.37 * e + 1.3 * p));
    return f.run();
  };
  const int threads = omp_get_max_threads();
  const std::vector<double> one = smoothed(1), four = smoothed(4);
  omp_set_num_threads(threads);
  ASSERT_EQ(one.size(), four.size());
  EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(double)), 0);
}

}  // namespace
