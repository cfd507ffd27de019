// Tabulation of material functions ("FUNCTION_DISCRETIZE"): a function of
// up to four state variables sampled on a uniform or logarithmic grid and
// looked up by clamped multilinear interpolation. The lookup body runs on
// the host and on the device over the same table arrays.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

#include "device/qualifiers.h"

// Words of a table's integer record (20 per function, counted from 1).
inline constexpr int kDiscCommandId = 1;
inline constexpr int kDiscFunctionId = 2;
inline constexpr int kDiscFunctionIndex = 3;
inline constexpr int kDiscPointsFirst = 4;     // 4..7: n1..n4
inline constexpr int kDiscSpacingFirst = 8;    // 8..11: 0 uniform, else logarithmic
inline constexpr int kDiscVariableFirst = 12;  // 12..15: state variable of each dimension
inline constexpr int kDiscFirstValue = 16;     // first table value (from 1)
inline constexpr int kDiscTotalValues = 17;    // values of all tables up to this one
inline constexpr int kDiscRecordWords = 20;
// Reals of a table's record: 1..4 lower, 5..8 upper bounds.
inline constexpr int kDiscRecordReals = 20;

// State variable number of a dimension's name; 0 for a name that matches none.
int32_t function_discretize_variable_(std::string_view name);

// Fraction of the way from x_min to x_max of grid point i (1..n).
KESTROM_HD inline double function_discretize_fraction(int32_t i, int32_t n, int32_t spacing) {
  if (spacing == 0) return static_cast<double>(i - 1) / static_cast<double>(n - 1 > 1 ? n - 1 : 1);
  const double span = std::ldexp(1.0, n) - 2.0;
  return (std::ldexp(1.0, i) - 2.0) / (span > 1.0 ? span : 1.0);
}

// Value of the table of one function at the state variables state[k] (k the
// variable numbers of the record): per dimension the state clamped to the
// bounds and located on the grid, then the sum over the 16 corners of the
// products of the weights times the table values. record: the function's 20
// integers (from word 1 at record[0]); bounds: its 20 reals; values: all
// table values (the first at values[0]).
KESTROM_HD inline double function_discretize_lookup(const int32_t* record, const double* bounds,
                                                    const double* values, const double* state) {
  int32_t lower[4], upper[4], m[4];
  double weight[4];
  for (int d = 0; d < 4; ++d) {
    const int32_t n = record[kDiscPointsFirst - 1 + d];
    const int32_t variable = record[kDiscVariableFirst - 1 + d];
    m[d] = n > 1 ? n : 1;
    lower[d] = upper[d] = 1;
    weight[d] = 0.0;
    if (variable == 0) continue;
    const double lo = bounds[d], hi = bounds[4 + d];
    double x = state[variable];
    x = x < lo ? lo : x > hi ? hi : x;
    const double f = hi != lo ? (x - lo) / (hi - lo) : 0.0;
    double h;
    if (record[kDiscSpacingFirst - 1 + d] == 0) {
      h = (n - 1) * f + 1.0;
    } else {
      const double span = std::ldexp(1.0, n) - 2.0;
      h = std::log2((span > 1.0 ? span : 1.0) * f + 2.0);
    }
    int32_t i = static_cast<int32_t>(std::floor(h));
    i = i < 1 ? 1 : i > n - 1 ? n - 1 : i;
    if (i < 1) i = 1;
    lower[d] = i;
    upper[d] = n < 2 ? 1 : (i + 1 < n ? i + 1 : n);
    const double w = h - i;
    weight[d] = w <= 0.0 ? 0.0 : w >= 1.0 ? 1.0 : w;
  }
  // The 16 corners (bit d of c: upper index in dimension d), then the
  // weighted sum taken one dimension at a time.
  const double* table = values + (record[kDiscFirstValue - 1] - 1);
  const int64_t stride[4] = {1, m[0], int64_t{m[0]} * m[1], int64_t{m[0]} * m[1] * m[2]};
  int64_t base = 0, step[4];
  for (int d = 0; d < 4; ++d) {
    base += (lower[d] - 1) * stride[d];
    step[d] = (upper[d] - lower[d]) * stride[d];
  }
  double v[16];
  for (int c = 0; c < 16; ++c)
    v[c] = table[base + (c & 1 ? step[0] : 0) + (c & 2 ? step[1] : 0) + (c & 4 ? step[2] : 0) +
                 (c & 8 ? step[3] : 0)];
  for (int d = 0, half = 8; d < 4; ++d, half /= 2)
    for (int c = 0; c < half; ++c) v[c] = (1.0 - weight[d]) * v[2 * c] + weight[d] * v[2 * c + 1];
  return v[0];
}

// Value of curve or function `index` through its table when the stress update
// runs on the device, else evaluated directly at the current time.
double function_discretize_(int32_t index);
// Table lookup of function `index` at the current state variables; value
// is left untouched when the function has no table.
void function_discretize_1_(int32_t index, double& value);
