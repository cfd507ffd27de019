// The operand values the card reader captures for a *FUNCTION expression:
// a %name operand takes the parameter's value (unit factor applied) as the
// deck defines it, whatever its position in the parameter store, whether it
// is an expression of other parameters, an element of a vector or comes from
// an include file. The function builder later puts these values in place of
// the parameter operands, so a lost value silently changes the function.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "keyword_ids.h"
#include "parameter_test_support.h"

namespace {

// Reals of a FUNCTION command before its operand values: initial value and rate.
constexpr size_t kOperandsAt = 2;
constexpr size_t kSwitchAt = kOperandsAt + 99;

struct OperandCase {
  const char* name;
  const char* parameters;  // the lines after *PARAMETER
  const char* expression;
  int32_t position;  // operand position (1-based) of the parameter
  double value;
  double unit_switch;
};

const OperandCase kCases[] = {
    {"PlainParameter", "z0 = 0.005\n", "t-%z0", 3, 0.005, 0.0},
    {"LaterOfSeveral", "a = 1\nb = 2\nz0 = 0.005\n", "t-%z0", 3, 0.005, 0.0},
    {"ExpressionOfParameters", "z0 = 0.002\nz1 = 2.5*%z0\n", "%z1*t", 1, 0.005, 0.0},
    {"VectorElement", "v = [0.001, 0.003]\n", "%v(2)+t", 1, 0.003, 0.0},
};

void PrintTo(const OperandCase& c, std::ostream* os) {
  *os << c.name;
}

class FunctionOperands : public ParameterTest, public testing::WithParamInterface<OperandCase> {
 protected:
  static std::vector<double> function_reals() { return rkey(kKeywordFunction); }
};

TEST_P(FunctionOperands, ParameterOperandTakesItsValue) {
  const OperandCase& c = GetParam();
  read_deck_text(std::string("*KEYWORD\n*PARAMETER\n") + c.parameters + "*FUNCTION\n7\n" +
                 c.expression + "\n*END\n");
  const std::vector<double> r = function_reals();
  ASSERT_GT(r.size(), kSwitchAt);
  EXPECT_DOUBLE_EQ(r[kOperandsAt + static_cast<size_t>(c.position) - 1], c.value);
  EXPECT_EQ(r[kSwitchAt], c.unit_switch);
}

INSTANTIATE_TEST_SUITE_P(Cases, FunctionOperands, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OperandCase>& i) {
                           return std::string(i.param.name);
                         });

// A parameter written in mm in an SI model enters the function in metres,
// and the switch tells the builder not to convert it a second time.
TEST_F(FunctionOperands, UnitFactorAppliedOnce) {
  read_deck_text(
      "*KEYWORD\n*UNIT_SYSTEM\nSI\n~CONVERT_FROM_MMTONS\n*PARAMETER\n"
      "len = 5 \"gap\", length\n~END_CONVERT\n*FUNCTION\n7\nt*%len\n*END\n");
  const std::vector<double> r = function_reals();
  ASSERT_GT(r.size(), kSwitchAt);
  EXPECT_NEAR(r[kOperandsAt + 2], 0.005, 1e-15);
  EXPECT_EQ(r[kSwitchAt], 1.0);
}

TEST_F(FunctionOperands, ParameterOfAnIncludeFile) {
  write_file("gap.k", "*PARAMETER\nz0 = 0.005\n");
  read_deck_text("*KEYWORD\n*INCLUDE\ngap.k\n*FUNCTION\n7\nt-%z0\n*END\n");
  const std::vector<double> r = function_reals();
  ASSERT_GT(r.size(), kSwitchAt);
  EXPECT_DOUBLE_EQ(r[kOperandsAt + 2], 0.005);
}

}  // namespace
