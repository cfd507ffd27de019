// Substitution of bracketed expressions and %name references in deck text,
// the number forms of substituted values, and the removal of blanks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deck_reader.h"
#include "parameter_test_support.h"

namespace {

class Substitution : public ParameterTest {
 protected:
  void SetUp() override {
    ParameterTest::SetUp();
    ig(kTableLookupContext) = 0;  // the command reader runs
  }
  static void set(const std::string& name, double value) {
    const int32_t i = define_variable2_b_(name, value);
    db_at(slot::ip_parm_size, i) = 1;
    db_at(slot::ip_parm_nrow, i) = 1;
  }
  static std::string comment(const std::string& text) {
    std::string line = line160(text);
    parse_and_evaluate_comment_(std::span<char>(line.data(), line.size()));
    return trimmed(line);
  }
  static std::string references(const std::string& text) {
    std::string line = line160(text);
    parse_and_replace_parameters_(std::span<char>(line.data(), 80));
    return trimmed(line);
  }
};

TEST_F(Substitution, NumberForms) {
  struct Case {
    double value;
    double tolerance;
    const char* text;
  };
  const Case cases[] = {
      {0.0, 1e-8, "0"},
      {120.0, 1e-8, "120"},
      {-4.0, 1e-8, "-4"},
      {3.00000000001, 1e-8, "3"},
      {2.9999999999, 1e-8, "0.300E+01"},
      {1234.5, 1e-8, "0.123E+04"},
      {-0.0042, 1e-8, "-0.420E-02"},
      {-1.5, 1e-8, "-0.150E+01"},
      {0.9996, 1e-8, "0.100E+01"},
      {3.0e9, 1e-8, "0.300E+10"},  // beyond 32-bit integers
      {1.0e100, 1e-8, "0.100+101"},
      {1.23e-100, 1e-8, "0.123E-99"},
      {1.0e-101, 1e-8, "0.100-100"},
      {7.5, 1e-7, "0.750E+01"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(substitution_value_text_(c.value, c.tolerance), c.text) << c.value;
}

TEST_F(Substitution, BracketedExpressions) {
  set("a", 2.5);
  set("b", 3.0);
  set("neg", -1.5);
  repeat_cycle_(1) = 2;
  struct Case {
    const char* line;
    const char* result;
  };
  const Case cases[] = {
      {"Plate [100+20] mm", "Plate 120 mm"},
      {"[100+20]", "120"},
      {"Size [2*3]", "Size [2*3]"},  // nothing marks it as an expression
      {"Pressure [MPa] (gauge)", "Pressure [MPa] (gauge)"},
      {"[x] + 1", "[x] + 1"},
      {"[%a]", "0.250E+01"},
      {"[%b]", "3"},
      {"[%neg]", "-0.150E+01"},
      {"[(0-4)]", "-4"},
      {"x [2*[1+2]] y", "x 4 y"},  // inner brackets vanish before evaluation
      {"open [1+2 and more", "open [1+2 and more"},
      {"a   [1+1]   b   [2+2]   c", "a 2 b 4 c"},
      {"cycle [r1]", "cycle 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(comment(c.line), c.result) << c.line;
}

TEST_F(Substitution, ParameterReferencesInCards) {
  set("p1", 4.0);
  set("p2", 7.5);
  EXPECT_EQ(references("1 %p1 %p2"), "1 4 0.750E+01");
  EXPECT_EQ(references("   %p1,%p1"), "4 , 4");
  EXPECT_EQ(references("no references"), "no references");
}

TEST_F(Substitution, NothingBeforeTheCommandReaderStarts) {
  set("a", 2.5);
  ig(kTableLookupContext) = -1;
  EXPECT_EQ(comment("[%a+1]"), "[%a+1]");
  EXPECT_EQ(references("%a"), "%a");
}

TEST_F(Substitution, BlanksRemovedFromAColumnOn) {
  struct Case {
    const char* line;
    int32_t column;
    const char* result;
  };
  const Case cases[] = {{"a b  c", 1, "abc"},
                        {" a b", 1, "ab"},
                        {"ab c d", 3, "abcd"},
                        {"a b c", 4, "a bc"},
                        {"a b c", 161, "a b c"}};
  for (const Case& c : cases) {
    std::string line = line160(c.line);
    clean_up_blanks_(std::span<char>(line.data(), line.size()), c.column);
    EXPECT_EQ(trimmed(line), c.result) << c.line << " from " << c.column;
  }
}

}  // namespace
