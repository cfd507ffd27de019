#include "fortio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "units.h"

namespace {

struct Case {
  const char* format;
  FortItem value;
  const char* expected;
};

// Expected texts follow the edit-descriptor rules: right-justified fields,
// w asterisks on overflow, optional leading zero of F and E forms, ties of
// the exact binary value away from zero.
const Case kSingleFieldCases[] = {
    // Integers.
    {"(i5)", 42, "   42"},
    {"(i5)", -42, "  -42"},
    {"(i4)", 0, "   0"},
    {"(i3)", 1234, "***"},
    {"(i2)", -10, "**"},
    {"(i5.3)", 7, "  007"},
    {"(i5.3)", -7, " -007"},
    {"(i3.0)", 0, "   "},
    {"(i0)", -123, "-123"},
    {"(i20)", std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
    {"(i5)", 1.5, "*****"},
    // Fixed.
    {"(f10.3)", 3725.5, "  3725.500"},
    {"(f10.3)", -3725.5, " -3725.500"},
    {"(f8.3)", 0.5, "   0.500"},
    {"(f4.3)", 0.5, ".500"},
    {"(f3.3)", 0.5, "***"},
    {"(f5.2)", 0.125, " 0.13"},
    {"(f5.2)", -0.125, "-0.13"},
    {"(f5.2)", 0.135, " 0.14"},  // 0.13500000000000000888...
    {"(f5.2)", 0.145, " 0.14"},  // 0.14499999999999999001...
    {"(f5.1)", 0.25, "  0.3"},
    {"(f5.0)", 2.5, "   3."},
    {"(f5.0)", 0.4, "   0."},
    {"(f5.0)", 0.0, "   0."},
    {"(f6.2)", 0.0, "  0.00"},
    {"(f6.2)", -0.0, " -0.00"},
    {"(f6.2)", -0.001, " -0.00"},
    {"(f6.2)", 999.995, "******"},  // 999.99500000000000454... rounds up to 1000.00
    {"(f7.2)", 999.995, "1000.00"},
    {"(f0.12)", -482865715088.31652832031250, "-482865715088.316528320313"},
    {"(f10.3)", 1e20, "**********"},
    {"(f30.3)", 1e20, "     100000000000000000000.000"},
    {"(f12.8)", 0.5, "  0.50000000"},
    {"(f12.8)", 1e-7, "  0.00000010"},
    {"(f6.3)", 1e-300, " 0.000"},
    {"(f0.3)", 3.14159, "3.142"},
    {"(f10.3)", 7, "     7.000"},
    {"(f25.20)", 0.1, "   0.10000000000000000555"},
    // 2^-30 = 0.000000000931322574615478515625 exactly: a tie in the 30th decimal.
    {"(f32.29)", std::ldexp(1.0, -30), " 0.00000000093132257461547851563"},
    {"(f10.3)", std::numeric_limits<double>::infinity(), "  Infinity"},
    {"(f3.1)", std::numeric_limits<double>::infinity(), "Inf"},
    {"(f4.1)", -std::numeric_limits<double>::infinity(), "-Inf"},
    {"(f2.1)", std::numeric_limits<double>::infinity(), "**"},
    {"(f10.3)", std::numeric_limits<double>::quiet_NaN(), "       NaN"},
    // Exponent form without scale factor: 0.dddE+xx.
    {"(e12.4)", 12345.6, "  0.1235E+05"},
    {"(e12.4)", -12345.6, " -0.1235E+05"},
    {"(e12.4)", 0.0, "  0.0000E+00"},
    {"(e10.4)", -12345.6, "-.1235E+05"},
    {"(e9.4)", -12345.6, "*********"},
    {"(e12.4)", 0.99996, "  0.1000E+01"},
    {"(e10.2)", 0.125, "  0.13E+00"},
    {"(e12.4)", 1.5e100, "  0.1500+101"},
    {"(e12.4)", 1e-100, "  0.1000E-99"},
    {"(e12.4)", 1e-101, "  0.1000-100"},
    {"(e12.4)", 1e-320, "  0.1000-319"},
    {"(e12.4e3)", 12345.6, " 0.1235E+005"},
    {"(e12.4e1)", 12345.6, "   0.1235E+5"},
    {"(e12.4e1)", 1e20, "************"},
    {"(d12.4)", 12345.6, "  0.1235D+05"},
    // Scale factor with E: k digits before the point.
    {"(1pe12.4)", 12345.6, "  1.2346E+04"},
    {"(1p,e12.4)", 0.0, "  0.0000E+00"},
    {"(1pe12.4)", -3.5e-7, " -3.5000E-07"},
    {"(1pe12.4)", 1.5e100, "  1.5000+100"},
    {"(2pe12.4)", 12345.6, "  12.346E+03"},
    {"(-1pe12.4)", 12345.6, "  0.0123E+06"},
    {"(6pe12.4)", 12345.6, "************"},
    // Scientific.
    {"(es12.4)", 12345.6, "  1.2346E+04"},
    {"(es12.4)", 0.000123456, "  1.2346E-04"},
    {"(es12.4)", 9.99996, "  1.0000E+01"},
    {"(es10.3)", -0.0, "-0.000E+00"},
    {"(2p,es12.4)", 12345.6, "  1.2346E+04"},
    // Scale factor with F: the value times 10^k.
    {"(1p,f10.3)", 1.5, "    15.000"},
    {"(-1p,f10.3)", 1.5, "     0.150"},
    // Texts.
    {"(a5)", "abc", "  abc"},
    {"(a2)", "abc", "ab"},
    {"(a)", "abc", "abc"},
    {"(a3)", 5, "***"},
};

TEST(FortranFormat, SingleFields) {
  for (const Case& c : kSingleFieldCases) {
    std::string value = c.value.kind() == FortItem::Kind::kText ? std::string(c.value.text())
                                                                : std::to_string(c.value.real());
    EXPECT_EQ(fortran_format(c.format, {c.value}), c.expected) << c.format << " of " << value;
  }
}

TEST(FortranFormat, WholeFormats) {
  const std::string title_field = std::string(75, ' ') + "title";
  struct Multi {
    const char* format;
    std::vector<FortItem> items;
    std::string expected;
  } cases[] = {
      {"(a2,a80,i10)", {"xy", "title", 5}, "xy" + title_field + "         5"},
      {"(e13.5,i10,11e13.5)", {1.0, 3}, "  0.10000E+01         3"},
      // Reversion: new record, scale factor kept.
      {"(1p,3e12.4)", {1.0, 2.0, 3.0, 4.0}, "  1.0000E+00  2.0000E+00  3.0000E+00\n  4.0000E+00"},
      {"(a,2x,i8/)", {"n", 5}, "n         5\n"},
      {"(i5)", {1, 2, 3}, "    1\n    2\n    3"},
      {"(8i3)", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "  1  2  3  4  5  6  7  8\n  9 10"},
      // Reversion to the last top-level group, with its repeat count.
      {"(2(i2,1x),i3)", {1, 2, 3, 4, 5, 6, 7}, " 1  2   3\n 4  5   6\n 7"},
      {"(i2,2(i3))", {1, 2, 3, 4, 5, 6}, " 1  2  3\n  4  5\n  6"},
      {"(2(i1,2(a1)))", {1, "a", "b", 2, "c", "d"}, "1ab2cd"},
      // The colon ends the output when the values are used up.
      {"(a,3(i3,:,','))", {"x", 1, 2}, "x  1,  2"},
      {"('t=',f5.2,' s')", {1.5}, "t= 1.50 s"},
      {"(\"it's \",i1,'''')", {3}, "it's 3'"},
      {"(2hab,i2)", {3}, "ab 3"},
      {"(i3,'x')", {}, ""},
      {"('hdr')", {}, "hdr"},
      {"(3/)", {}, "\n\n\n"},
      {"(1x,i3,t2,'ab')", {5}, " ab5"},
      {"(i3,tr2,i1,tl4,'z')", {7, 8}, "  z  8"},
      {"(i3,5x)", {7}, "  7"},  // positions skipped at the end write nothing
      {"(sp,i4,f6.2,ss,i3)", {5, 1.5, 6}, "  +5 +1.50  6"},
      {"( I 5 , F 6 . 2 )", {5, 1.5}, "    5  1.50"},
      {"('x')", {1}, "x"},  // no data descriptor: the value is left over
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fortran_format(c.format, std::span<const FortItem>(c.items)), c.expected) << c.format;
  }
}

// True when the exact expansion printed by `conversion` with `digits` digits
// after the point would be an exact tie (a "5" followed only by zeros).
bool is_tie(const char* conversion, double x, int digits) {
  char buffer[1200];
  std::snprintf(buffer, sizeof buffer, conversion, digits + 800, x);
  const std::string text(buffer);
  const size_t point = text.find('.');
  const size_t end = text.find_first_of("eE", point);
  const std::string tail = text.substr(point + 1 + static_cast<size_t>(digits),
                                       end == std::string::npos ? end : end - point - 1 - digits);
  return tail[0] == '5' && tail.find_first_not_of('0', 1) == std::string::npos;
}

// For values whose exact decimal expansion has no tie at the rounding
// position, the C library's correctly rounded conversions are an independent
// reference for the F and ES forms (ties are checked by the table above).
TEST(FortranFormat, AgreesWithCorrectlyRoundedConversionOnRandomValues) {
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-12, 12), decimals(0, 12);
  for (int i = 0; i < 20000; ++i) {
    const double x = mantissa(random) * std::pow(10.0, exponent(random)) * (i % 2 ? -1 : 1);
    const int d = decimals(random);
    char buffer[128];
    // '#' keeps the point when there are no decimals, as F and ES do.
    std::snprintf(buffer, sizeof buffer, "%#.*f", d, x);
    if (!is_tie("%.*f", x, d)) {
      ASSERT_EQ(fort_f(x, 0, d), buffer) << x << " d=" << d;
    }

    std::snprintf(buffer, sizeof buffer, "%#.*E", d, x);
    if (!is_tie("%.*E", x, d)) {
      ASSERT_EQ(fort_es(x, 0, d), buffer) << x << " d=" << d;
    }
  }
}

TEST(FortranFormat, SingleDescriptorHelpers) {
  EXPECT_EQ(fort_i(-42, 5), "  -42");
  EXPECT_EQ(fort_f(3725.5, 10, 3), "  3725.500");
  EXPECT_EQ(fort_e(12345.6, 12, 4), "  0.1235E+05");
  EXPECT_EQ(fort_e(12345.6, 12, 4, 0, 1), "  1.2346E+04");
  EXPECT_EQ(fort_es(12345.6, 12, 4), "  1.2346E+04");
  EXPECT_EQ(fort_a("abc", 5), "  abc");
  EXPECT_EQ(left_adjusted("   -7  "), "-7");
  EXPECT_EQ(left_adjusted("   -7  ", false), "-7  ");
  EXPECT_EQ(left_adjusted("    "), "");
}

TEST(ListDirected, ItemsSeparatedByBlanks) {
  EXPECT_EQ(list_directed({"Time", 3, 0.1, 2.5e-7, 100.0}), " Time 3 0.1 2.5e-07 100");
  EXPECT_EQ(list_directed({1.0 / 3.0}), " 0.3333333333333333");
  EXPECT_EQ(list_directed({-7, "x y"}), " -7 x y");
  EXPECT_EQ(list_directed(std::initializer_list<FortItem>{}), "");
}

TEST(UnitWriters, WriteOneLinePerRecord) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("kestrom_fortio_unit_" + std::to_string(::getpid()) + ".txt");
  ASSERT_TRUE(unit_open(7, path.string(), UnitMode::kWrite));
  fwrite_unit(7, "(i3/i3)", {1, 2});
  fwrite_unit(7, "(a,2x,i8/)", {"n", 5});
  list_write(7, "Attention:", 4, 0.5);
  unit_close(7);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "  1\n  2\nn         5\n\n Attention: 4 0.5\n");
  std::filesystem::remove(path);
}

// The short report goes to standard output; the exit code tells the stop.
TEST(FortranFormatDeathTest, MalformedFormatStops) {
  for (const char* format : {"(i5", "i5)", "(q5)", "(f5)", "(e12)", "(i5) x", "(3'a')"}) {
    EXPECT_EXIT(fortran_format(format, {1}), testing::ExitedWithCode(1), "") << format;
  }
}

}  // namespace
