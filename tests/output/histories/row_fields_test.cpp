// The fast "Ew.d" fields of the history rows equal the full formatter's text.
#include "output/histories/row_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "fortio.h"

namespace {

// The field is appended to the row, so starting from an empty row leaves just the field to
// compare.
std::string fast(double x, int w, int d) {
  std::string row;
  append_e_field(row, x, w, d);
  return row;
}

// 12344.5 and 12345.5 are exact ties when five digits are kept, one after an even digit and one
// after an odd digit. 99999.5 carries through all digits into the exponent. Magnitudes near 1e99
// and 1e-100 lie where the exponent changes between two and three digits, and 5e-324 is the
// smallest subnormal number.
TEST(RowFields, EdgeValuesMatchTheFullFormatter) {
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           -1.0,
                           0.5,
                           12344.5,
                           12345.5,
                           -12344.5,
                           0.999995,
                           9.999995,
                           99999.5,
                           1e-100,
                           -3.5e-120,
                           1e120,
                           1e300,
                           1e-300,
                           5e-324,
                           0.1,
                           2.0 / 3.0,
                           -1.0 / 3,
                           1e99,
                           9.99995e99,
                           123456789,
                           1e-99,
                           std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (double x : values)
    for (auto [w, d] : {std::pair{13, 5}, std::pair{13, 6}})
      EXPECT_EQ(fast(x, w, d), fort_e(x, w, d)) << x << " e" << w << "." << d;
}

TEST(RowFields, RandomValuesMatchTheFullFormatter) {
  // The fixed seed makes a failure repeatable.
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-120, 120);
  std::uniform_int_distribution<int> halves(-2000000, 2000000);
  for (int k = 0; k < 200000; ++k) {
    // Every fourth value is a half-integer scaled by a power of two from 2^-7 to 2^7. These are
    // exact in binary, so true decimal ties occur: 24689 halves are 12344.5.
    const double x = k % 4 == 0 ? halves(random) * 0.5 * std::pow(2.0, exponent(random) % 8)
                                : mantissa(random) * std::pow(10.0, exponent(random));
    // Stops at the first mismatch, so that a broken formatter does not report thousands of values.
    ASSERT_EQ(fast(x, 13, 5), fort_e(x, 13, 5)) << x;
    ASSERT_EQ(fast(x, 13, 6), fort_e(x, 13, 6)) << x;
  }
}

}  // namespace
