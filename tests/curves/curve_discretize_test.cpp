// The tabulation of functions: when a function is tabulated, where its points
// go and which of them the point removal keeps.
#include <cmath>
#include <random>

#include "curve_test_support.h"
#include "input/curves/curve_store_internal.h"

namespace {

using CurveDiscretize = CurveTest;

// Each row holds the inputs of check_discretize_ and the five outputs it must give. A time
// abscissa, for example, is tabulated with 1000 points up to the termination time 2.0 (mode 2),
// but with a termination time of 0 the same function gets mode 0.
TEST_F(CurveDiscretize, DecisionTable) {
  struct Case {
    int32_t kind, argument, abscissa, system;
    double t_end;
    int32_t mode, n;
    double a, b;
    int32_t log_flag;
  } cases[] = {
      {0, 1, 0, 0, 1.0, 1, 200, 0, 10, 0},
      {3, 1, 0, 0, 1.0, 1, 200, 0, 10, 0},  // the argument decides first
      {0, 2, 0, 0, 1.0, 1, 100000, 0, 100000, 1},
      {0, 3, 0, 0, 1.0, 1, 200, 0, 2500, 0},
      {0, 3, 0, kUnitSystemIps, 1.0, 1, 200, -459, 4040, 0},
      {1, 0, kQuantityTime, 0, 2.0, 2, 1000, 0, 2.0, 0},
      {1, 0, kQuantityTime, 0, 0.0, 0, 2, 0, 0, 0},
      {1, 0, 0, 0, 2.0, 0, 2, 0, 0, 0},
      {0, 0, 0, 0, 1.0, 1, 2, 0, 1, 0},
      {2, 0, kQuantityTime, 0, 1.0, 0, 2, 0, 0, 0},
      {3, 0, 0, 0, 1.0, 0, 2, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ig(kModelUnitSystem) = c.system;
    rg(kTerminationTime) = c.t_end;
    // No row expects -1, so an output that the call leaves unwritten fails its check.
    int32_t mode = -1, n = -1, log_flag = -1;
    double a = -1, b = -1;
    check_discretize_(c.kind, c.argument, c.abscissa, mode, n, a, b, log_flag);
    // Several rows share the same kind and argument, such as the three for 1/0, so a failure there
    // has to be told apart by its expected values.
    const std::string at = std::to_string(c.kind) + "/" + std::to_string(c.argument);
    EXPECT_EQ(mode, c.mode) << at;
    EXPECT_EQ(n, c.n) << at;
    EXPECT_EQ(a, c.a) << at;
    EXPECT_EQ(b, c.b) << at;
    EXPECT_EQ(log_flag, c.log_flag) << at;
  }
}

// The removal by brute force, as the algorithm is written.
std::vector<char> removal_by_hand(const std::vector<double>& x, const std::vector<double>& f,
                                  int32_t log_flag) {
  // The positions a, e and k count from 1, hence the - 1 in each access to x, f and kept.
  const int32_t n = static_cast<int32_t>(x.size());
  std::vector<char> kept(x.size(), 1);
  // One percent of the range of f. A constant function gives 0, and then the strict test below
  // removes nothing.
  const double tol =
      (*std::max_element(f.begin(), f.end()) - *std::min_element(f.begin(), f.end())) * 0.01;
  int32_t a = 1;
  // A table of three points or fewer never enters the loop and is kept whole.
  while (a < n - 2) {
    bool finished = false;
    // Stretches a chord from point a to an ever later point e and measures how far the points
    // between lie from it.
    for (int32_t e = a + 2; e <= n; ++e) {
      double err = 0;
      for (int32_t k = a + 1; k < e; ++k) {
        const double s = (x[k - 1] - x[a - 1]) / (x[e - 1] - x[a - 1]);
        err = std::max(err, std::fabs((1 - s) * f[a - 1] + s * f[e - 1] - f[k - 1]));
      }
      // With 200 points and a range of 10 this is 0.1 / 200 = 0.0005. The log flag scales it by
      // position: at e = 100 the factor is 500, which allows 0.25.
      const double allowed = (log_flag ? e * 1000.0 / n : 1.0) * tol / n;
      // Clears point e - 1. An error equal to the limit keeps that point but still lets the chord
      // grow.
      if (err < allowed) kept[e - 2] = 0;
      if (err <= allowed) {
        if (e == n) finished = true;
        continue;
      }
      // The chord to e failed, so e starts the next one. Point e - 1 was not cleared and stays as
      // well.
      a = e;
      break;
    }
    // When the chord reaches the last point a does not move, so without this exit the outer loop
    // would repeat forever.
    if (finished) break;
  }
  return kept;
}

TEST_F(CurveDiscretize, PointRemovalAgreesWithTheDirectSearch) {
  std::mt19937 generator(7);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  for (int trial = 0; trial < 40; ++trial) {
    const int32_t n = 50 + trial * 7;
    std::vector<double> x(n), f(n);
    for (int32_t k = 0; k < n; ++k) {
      // The shift lies between 0 and 0.3 while k grows by 1, so the abscissas stay strictly
      // increasing and no chord has zero length.
      x[k] = k + 0.3 * (k > 0 ? 0.5 + 0.5 * noise(generator) : 0.0);
      // Smooth pieces with kinks and a little noise.
      f[k] = std::sin(0.05 * k * (1 + trial % 3)) + (k > n / 2 ? 0.02 * k : 0.0) +
             1e-4 * trial * noise(generator);
    }
    for (int32_t log_flag : {0, 1}) {
      std::vector<char> kept;
      curves::remove_points(x, f, log_flag, kept);
      EXPECT_EQ(kept, removal_by_hand(x, f, log_flag)) << trial << " " << log_flag;
      EXPECT_TRUE(kept.front() && kept.back());
    }
  }
}

TEST_F(CurveDiscretize, TablesFollowTheFunctionWithFewPoints) {
  struct Case {
    const char* name;
    std::function<double(double)> f;
    int32_t n;
    double a, b;
    size_t most_points;
  } cases[] = {
      {"linear", [](double x) { return 3 * x + 1; }, 200, 0, 10, 2},
      {"constant", [](double) { return 2.5; }, 200, 0, 10, 200},  // zero tolerance
      {"square", [](double x) { return x * x; }, 200, 0, 1, 200},
      {"kink", [](double x) { return std::fabs(x - 0.5); }, 1000, 0, 1, 40},
      {"two points", [](double x) { return 4 * x; }, 2, 0, 1, 2},
  };
  for (const Case& c : cases) {
    std::vector<double> xs, ys;
    curves::discretize(c.f, c.n, c.a, c.b, 0, xs, ys);
    ASSERT_GE(xs.size(), 2u) << c.name;
    EXPECT_LE(xs.size(), c.most_points) << c.name;
    EXPECT_EQ(xs.front(), c.a) << c.name;
    EXPECT_EQ(xs.back(), c.b) << c.name;
    for (size_t k = 1; k < xs.size(); ++k) EXPECT_LT(xs[k - 1], xs[k]) << c.name;
    // The polyline stays within the tolerance of the function (1 % of its
    // range spread over the points, plus the probe spacing's error).
    double range = 0;
    for (double y : ys) range = std::max(range, std::fabs(y - ys.front()));
    for (int k = 0; k <= 100; ++k) {
      const double x = c.a + (c.b - c.a) * k / 100.0;
      // Finds the segment that holds x, stopping at the last one so that x = b is still
      // interpolated.
      size_t j = 1;
      while (j + 1 < xs.size() && x > xs[j]) ++j;
      const double g = (x - xs[j - 1]) / (xs[j] - xs[j - 1]);
      EXPECT_NEAR((1 - g) * ys[j - 1] + g * ys[j], c.f(x), 1e-3 * (1 + range)) << c.name << x;
    }
  }
}

TEST_F(CurveDiscretize, StrainRateTablesAreShortForSmoothFunctions) {
  std::vector<double> xs, ys;
  curves::discretize([](double r) { return 1 + 0.1 * std::log(1 + r); }, 100000, 0, 100000, 1, xs,
                     ys);
  // The function rises by only about 1.15 over 100000 probes, so fewer than 2 % of them may
  // remain.
  EXPECT_LT(xs.size(), 2000u);
  EXPECT_EQ(xs.back(), 100000.0);
}

}  // namespace
