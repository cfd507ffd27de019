// Tables of material functions: the clamped multilinear lookup against
// functions that are multilinear in their variables, the grid fractions of
// both spacings, dimensions of one point and the names of the variables.
#include "materials/function_discretize.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr int32_t kP = 151, kEpsp = 162, kRate = 170, kDmg = 171;

// One table over up to four variables, filled from f at its grid points in
// the storage order (dimension 1 fastest).
struct Table {
  std::array<int32_t, 20> record{};
  std::array<double, 20> bounds{};
  std::vector<double> values;
  std::vector<double> state = std::vector<double>(300, 0.0);

  Table(std::array<int32_t, 4> n, std::array<int32_t, 4> spacing, std::array<int32_t, 4> variable,
        std::array<double, 4> lo, std::array<double, 4> hi, double (*f)(const double*)) {
    for (int d = 0; d < 4; ++d) {
      record[kDiscPointsFirst - 1 + d] = n[d];
      record[kDiscSpacingFirst - 1 + d] = spacing[d];
      record[kDiscVariableFirst - 1 + d] = variable[d];
      bounds[d] = lo[d];
      bounds[4 + d] = hi[d];
    }
    // The table follows three values of another function.
    values = {7.0, 7.0, 7.0};
    record[kDiscFirstValue - 1] = 4;
    std::array<int32_t, 4> m{};
    for (int d = 0; d < 4; ++d) m[d] = std::max(n[d], 1);
    for (int32_t i4 = 1; i4 <= m[3]; ++i4)
      for (int32_t i3 = 1; i3 <= m[2]; ++i3)
        for (int32_t i2 = 1; i2 <= m[1]; ++i2)
          for (int32_t i1 = 1; i1 <= m[0]; ++i1) {
            const std::array<int32_t, 4> i{i1, i2, i3, i4};
            double x[4];
            for (int d = 0; d < 4; ++d) x[d] = grid(d, i[d]);
            values.push_back(f(x));
          }
  }
  double grid(int d, int32_t i) const {
    const int32_t n = record[kDiscPointsFirst - 1 + d];
    return bounds[d] + (bounds[4 + d] - bounds[d]) *
                           function_discretize_fraction(i, n, record[kDiscSpacingFirst - 1 + d]);
  }
  double at(std::array<double, 4> x) {
    for (int d = 0; d < 4; ++d)
      if (const int32_t v = record[kDiscVariableFirst - 1 + d]; v != 0) state[v] = x[d];
    return function_discretize_lookup(record.data(), bounds.data(), values.data(), state.data());
  }
};

double multilinear(const double* x) {
  return 1.5 + 2.0 * x[0] - 3.0 * x[1] + 0.5 * x[2] - 1.25 * x[3] + 0.75 * x[0] * x[1] -
         0.5 * x[1] * x[2] + 0.25 * x[0] * x[2] * x[3] + 0.125 * x[0] * x[1] * x[2] * x[3];
}

TEST(FunctionDiscretizeLookup, MultilinearFunctionAtAndBetweenGridPoints) {
  Table t({3, 4, 2, 5}, {0, 0, 0, 0}, {kP, kEpsp, kDmg, kRate}, {-1.0, 0.0, 0.1, 10.0},
          {2.0, 0.6, 0.9, 30.0}, multilinear);
  for (double a : {-1.0, -0.3, 0.5, 1.2, 2.0})
    for (double b : {0.0, 0.17, 0.2, 0.55, 0.6})
      for (double c : {0.1, 0.33, 0.9})
        for (double d : {10.0, 12.5, 21.0, 30.0}) {
          const double x[4] = {a, b, c, d};
          EXPECT_NEAR(t.at({a, b, c, d}), multilinear(x), 1e-12 * std::fabs(multilinear(x)) + 1e-12)
              << a << " " << b << " " << c << " " << d;
        }
}

TEST(FunctionDiscretizeLookup, ValuesOutsideTheBoundsAreClamped) {
  Table t({3, 4, 2, 5}, {0, 0, 0, 0}, {kP, kEpsp, kDmg, kRate}, {-1.0, 0.0, 0.1, 10.0},
          {2.0, 0.6, 0.9, 30.0}, multilinear);
  EXPECT_DOUBLE_EQ(t.at({-5.0, -1.0, 0.0, 0.0}), t.at({-1.0, 0.0, 0.1, 10.0}));
  EXPECT_DOUBLE_EQ(t.at({9.0, 0.3, 4.0, 99.0}), t.at({2.0, 0.3, 0.9, 30.0}));
}

TEST(FunctionDiscretizeLookup, LogarithmicGridPointsAndTheirValues) {
  // Fractions (2^i - 2)/(2^n - 2): 0, 2/14, 6/14, 1 for n = 4, dense near x_min.
  const double want[4] = {0.0, 2.0 / 14.0, 6.0 / 14.0, 1.0};
  for (int32_t i = 1; i <= 4; ++i)
    EXPECT_DOUBLE_EQ(function_discretize_fraction(i, 4, 1), want[i - 1]) << i;
  EXPECT_DOUBLE_EQ(function_discretize_fraction(3, 5, 0), 0.5);
  auto square = [](const double* x) { return x[0] * x[0] + 1.0; };
  Table t({4, 0, 0, 0}, {1, 0, 0, 0}, {kEpsp, 0, 0, 0}, {0.0, 0, 0, 0}, {1.4, 0, 0, 0}, square);
  for (int32_t i = 1; i <= 4; ++i) {
    const double x = t.grid(0, i);
    EXPECT_NEAR(t.at({x, 0, 0, 0}), x * x + 1.0, 1e-12) << i;
  }
  // Between two points the weight is linear in log2 of the position.
  const double h = 2.5, x = 1.4 * (std::exp2(h) - 2.0) / 14.0;
  EXPECT_NEAR(t.at({x, 0, 0, 0}), 0.5 * (0.2 * 0.2 + 1.0) + 0.5 * (0.6 * 0.6 + 1.0), 1e-12);
}

TEST(FunctionDiscretizeLookup, SinglePointAndUnnamedDimensions) {
  // Dimension 2 has one point (weight 1 on it whatever the state); dimension
  // 3 has no variable and uses its first index.
  auto f = [](const double* x) { return 3.0 * x[0] + 100.0 * x[1] + 1000.0 * x[2]; };
  Table t({2, 1, 2, 0}, {0, 0, 0, 0}, {kP, kEpsp, 0, 0}, {0.0, 0.25, 0.0, 0.0},
          {1.0, 0.25, 1.0, 0.0}, f);
  EXPECT_DOUBLE_EQ(t.at({0.5, 0.25, 0.0, 0.0}), 1.5 + 25.0);
  EXPECT_DOUBLE_EQ(t.at({0.5, 9.0, 0.7, 0.0}), 1.5 + 25.0);
}

TEST(FunctionDiscretizeNames, StateVariablesOfTheNames) {
  struct Case {
    const char* name;
    int32_t variable;
  } cases[] = {{"p", 151},       {"epsp", 162},  {"dt", 164},   {"t", 165},       {"T", 168},
               {"rate", 170},    {"dmg", 171},   {"epsv", 202}, {"sig_eff", 211}, {"hist(1)", 221},
               {"hist(8)", 228}, {"I1", 232},    {"J3", 234},   {"sig3", 237},    {"L", 239},
               {"lode", 240},    {"triax", 241}, {"P", 0},      {"hist(9)", 0},   {"", 0}};
  for (const Case& c : cases)
    EXPECT_EQ(function_discretize_variable_(c.name), c.variable) << c.name;
}

}  // namespace
