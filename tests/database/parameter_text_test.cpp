// Parameter descriptions and the 13-character value texts.

#include <gtest/gtest.h>

#include <string>

#include "db_test_support.h"

namespace {

std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

struct RealCase {
  double x;
  const char* text;
};
const RealCase kReals[] = {
    {1.5, " 1.5"},
    {-2.0, "-2.0"},
    {0.0, " 0.0"},
    {12345.678, " 12345.68"},
    {123456.0, " 1.235E+05"},
    {-0.000002, "-2.000E-06"},
    {100000.0, " 1.000E+05"},
    {99999.0, " 99999.0"},
    {0.5, " 0.5"},
    {1.0e-5, " 0.00001"},
    {1.0, " 1.0"},
    {3.14159265, " 3.141593"},
    {-0.001234, "-0.001234"},
    {7.0e-6, " 7.000E-06"},
    {2.5e12, " 2.500E+12"},
};

class RealText : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealText, MatchesTheListingForm) {
  const RealCase& c = GetParam();
  char text[kValueTextWidth];
  write_rval_to_string_(c.x, text);
  EXPECT_EQ(std::string(text, kValueTextWidth), padded(c.text, kValueTextWidth)) << c.x;
}
INSTANTIATE_TEST_SUITE_P(ParameterText, RealText, ::testing::ValuesIn(kReals));

TEST(ParameterText, IntegerTexts) {
  char text[kValueTextWidth];
  write_ival_to_string_(42, text);
  EXPECT_EQ(std::string(text, kValueTextWidth), padded(" 42", kValueTextWidth));
  write_ival_to_string_(-7, text);
  EXPECT_EQ(std::string(text, kValueTextWidth), padded("-7", kValueTextWidth));
  write_ival_to_string_(-2147483647 - 1, text);
  EXPECT_EQ(std::string(text, kValueTextWidth), padded("-2147483648", kValueTextWidth));
}

// ---- Descriptions ------------------------------------------------------------

class Descriptions : public SmallDatabase {
 protected:
  void SetUp() override {
    SmallDatabase::SetUp();
    db_cexpand_("ip_parm_cname", 1, 3 * kParameterDescriptionWidth);  // room for three
  }
  static std::string description(int32_t k) {
    char text[kParameterDescriptionWidth];
    get_parameter_description_(k, text);
    return std::string(text, kParameterDescriptionWidth);
  }
  // A 160-character definition line; returns the positions of its first and
  // last double quote (1-based).
  static std::string line(std::string_view text, int32_t& p, int32_t& q) {
    std::string l = padded(std::string(text), 160);
    p = static_cast<int32_t>(l.find('"')) + 1;
    q = static_cast<int32_t>(l.rfind('"')) + 1;
    return l;
  }
  // Stores the description of a definition line as parameter 1.
  static void store(std::string_view text) {
    int32_t p = 0, q = 0;
    const std::string l = line(text, p, q);
    store_parameter_description_(1, l, p, q);
  }
};

TEST_F(Descriptions, TextBetweenTheQuotesIsStored) {
  int32_t p = 0, q = 0;
  const std::string l = line("R thick = 2.0 \"plate thickness\"", p, q);
  store_parameter_description_(2, l, p, q);
  EXPECT_EQ(description(2), padded("plate thickness", 80));
  EXPECT_EQ(description(1), std::string(80, ' '));
  EXPECT_EQ(description(3), std::string(80, ' '));
}

TEST_F(Descriptions, AShorterDescriptionReplacesTheWholeField) {
  store("a = 1 \"a long description text\"");
  store("a = 1 \"short\"");
  EXPECT_EQ(description(1), padded("short", 80));
}

TEST_F(Descriptions, EmptyOrSingleQuotesStoreNothing) {
  store("a = 1 \"kept\"");
  store("a = 1 \"\"");
  store("a = 1 \"");
  EXPECT_EQ(description(1), padded("kept", 80));
}

TEST_F(Descriptions, LongTextIsCutToTheField) {
  const std::string text(100, 'x');
  store("b = 2 \"" + text + "\"");
  EXPECT_EQ(description(1), std::string(80, 'x'));
  EXPECT_EQ(description(2), std::string(80, ' '));
}

TEST_F(Descriptions, ParametersWithoutRoomAreDropped) {
  int32_t p = 0, q = 0;
  const std::string l = line("c = 3 \"none\"", p, q);
  store_parameter_description_(4, l, p, q);
  store_parameter_description_(0, l, p, q);
  EXPECT_EQ(description(4), std::string(80, ' '));
  for (int32_t k = 1; k <= 3; ++k) EXPECT_EQ(description(k), std::string(80, ' '));
}

}  // namespace
