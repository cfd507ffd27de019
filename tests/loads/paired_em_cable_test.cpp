// Cable forces: the segment law summed over two long parallel lines against
// the force between parallel currents, and the chain through a cable's
// centre-line points.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "loads/em_cable.h"

namespace {

constexpr double kMu0 = 1.256637e-6;

// Total force on line 2 (y = d) from line 1 (y = 0), both from x = 0 to l in
// n segments.
std::array<double, 3> line_force(double l, double d, int n, double i1, double i2) {
  std::array<double, 3> sum{};
  const double h = l / n;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double x1[3] = {i * h, 0.0, 0.0}, x2[3] = {(i + 1) * h, 0.0, 0.0};
      const double x3[3] = {j * h, d, 0.0}, x4[3] = {(j + 1) * h, d, 0.0};
      const std::array<double, 3> f = em_cable_segment_force(x1, x2, x3, x4, kMu0, i1, i2);
      for (int k = 0; k < 3; ++k) sum[k] += f[k];
    }
  return sum;
}

TEST(PairedEmCable, ParallelCurrentsAttractWithTheForceOfLongWires) {
  struct Case {
    const char* name;
    double i1, i2, sign;  // sign of the y-force on line 2
  };
  const Case cases[] = {{"same sign", 1000.0, 1000.0, -1.0},
                        {"both negative", -500.0, -2000.0, -1.0},
                        {"one reversed", 1000.0, -1000.0, 1.0}};
  const double l = 1.0, d = 0.02;
  for (const Case& c : cases) {
    const std::array<double, 3> f = line_force(l, d, 200, c.i1, c.i2);
    const double expected = kMu0 * std::abs(c.i1 * c.i2) * l / (2.0 * std::numbers::pi * d);
    EXPECT_NEAR(std::abs(f[1]) / expected, 1.0, 0.03) << c.name;
    EXPECT_EQ(f[1] > 0.0 ? 1.0 : -1.0, c.sign) << c.name;
    EXPECT_NEAR(f[0] / expected, 0.0, 1e-12) << c.name;
    EXPECT_EQ(f[2], 0.0) << c.name;
  }
  const std::array<double, 3> none = line_force(l, d, 20, 1000.0, 0.0);
  for (double v : none) EXPECT_EQ(v, 0.0);
}

TEST(PairedEmCable, CoincidingMidpointsAddNothing) {
  const double x1[3] = {0, 0, 0}, x2[3] = {1, 0, 0}, x3[3] = {1, 0, 0}, x4[3] = {0, 0, 0};
  const std::array<double, 3> f = em_cable_segment_force(x1, x2, x3, x4, kMu0, 1.0, 1.0);
  for (double v : f) EXPECT_EQ(v, 0.0);
}

TEST(PairedEmCable, ChainRunsFromTheFarEndsThroughNearestPoints) {
  // Points along x out of order, one doubled within 0.001 Dmax.
  const std::vector<CentrePoint> points = {{{0.5, 0, 0}, 1},    {{0.0, 0, 0}, 1},
                                           {{1.0, 0, 0}, 1},    {{0.25, 0, 0}, 1},
                                           {{0.2502, 0, 0}, 1}, {{0.75, 0, 0}, 1}};
  const std::vector<int32_t> chain = em_cable_chain(points, nullptr);
  EXPECT_EQ(chain, (std::vector<int32_t>{1, 3, 0, 5, 2}));
  // Cable 2 starts at the end nearer the given point.
  const std::array<double, 3> near_far_end = {1.1, 0, 0};
  const std::vector<int32_t> back = em_cable_chain(points, &near_far_end);
  EXPECT_EQ(back.front(), 2);
  EXPECT_EQ(back.back(), 1);
  EXPECT_TRUE(em_cable_chain({}, nullptr).empty());
}

}  // namespace
