// Readers of expression text: numbers, IDs, parameter names and the ID
// rewrite of transformed include files.
#include <cstring>
#include <string>

#include "expr_test_support.h"

namespace {

using Readers = ExpressionTest;
using ReadersDeathTest = ExpressionTest;

TEST_F(Readers, RealNumbers) {
  struct Case {
    const char* text;
    double value;
    int32_t last_column;
    int32_t error;
  };
  const Case cases[] = {
      {"1.5e-3", 0.0015, 6, 0},  {"1..3", 1.0, 1, 0},  {".5", 0.5, 2, 0},
      {"2.5E+2*x", 250.0, 6, 0}, {"7)", 7.0, 1, 0},    {"1.2..3", 1.2, 3, 0},
      {"1.2.3", 0.0, 1, 1},      {"1e2e3", 0.0, 1, 1},
  };
  for (const Case& c : cases) {
    int32_t column = 1, error = 0;
    double value = 0.0;
    read_real_from_string_(c.text, column, static_cast<int32_t>(std::strlen(c.text)), value, error);
    EXPECT_EQ(error, c.error) << c.text;
    if (c.error != 0) continue;
    EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    EXPECT_EQ(column, c.last_column) << c.text;
  }
}

TEST_F(Readers, IntegerIds) {
  int32_t column = 2, value = 0;
  read_integer_from_string_("P123&&G4", column, 8, value);
  EXPECT_EQ(value, 123);
  EXPECT_EQ(column, 4);
  column = 1;
  read_integer_from_string_("2147483647", column, 10, value);
  EXPECT_EQ(value, 2147483647);
}

TEST_F(ReadersDeathTest, AnIdWithoutDigitsOrTooLargeStops) {
  int32_t column = 2, value = 0;
  EXPECT_STOP_SAYING(read_integer_from_string_("P+1", column, 3, value), "Invalid input format");
  column = 1;
  EXPECT_STOP_SAYING(read_integer_from_string_("2147483648", column, 10, value),
                     "Invalid input format");
}

TEST_F(Readers, ParameterNamesOfFortyCharacters) {
  const std::string name(40, 'p');
  const int32_t p = define(name, {1.0});
  const std::string text = "%" + name + "+1";
  int32_t column = 1, index = 0;
  get_variable_id_(text, column, static_cast<int32_t>(text.size()), index, 1);
  EXPECT_EQ(index, p);
  EXPECT_EQ(column, 41);
  column = 1;
  get_variable_id_("%missing", column, 8, index, 0);
  EXPECT_EQ(index, 0);  // mode 0: no message
}

TEST_F(ReadersDeathTest, ParameterNamesBeyondFortyCharactersStop) {
  const std::string text = "%" + std::string(41, 'p');
  int32_t column = 1, index = 0;
  EXPECT_STOP_SAYING(get_variable_id_(text, column, 42, index, 1), "Invalid expression");
}

TEST_F(Readers, IdRewriteWidensTheField) {
  std::string text = "crv(5,t)+1   ";
  int32_t shift = 0;
  adjust_string_offset_(std::span<char>(text.data(), text.size()), 13, 5, 5, shift, 5.0, 1000.0);
  EXPECT_EQ(text, "crv(1005,t)+1");  // 13 columns: the blanks took the widening
  EXPECT_EQ(shift, 3);
  text = "crv(1005,t)";
  shift = 0;
  adjust_string_offset_(std::span<char>(text.data(), text.size()), 11, 5, 8, shift, 1005.0,
                        -1000.0);
  EXPECT_EQ(text, "crv(   5,t)");
  EXPECT_EQ(shift, 0);
}

TEST_F(ReadersDeathTest, AnIdRewriteThatWouldLoseTextStops) {
  std::string text = "crv(5,t)+1";
  int32_t shift = 0;
  EXPECT_STOP_SAYING(adjust_string_offset_(std::span<char>(text.data(), text.size()), 10, 5, 5,
                                           shift, 5.0, 1000.0),
                     "Invalid expression");
}

}  // namespace
