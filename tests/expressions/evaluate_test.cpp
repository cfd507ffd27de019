// Values of expressions against known answers: mathematics in degrees,
// statistics, smooth ramps, operators on vectors, matrices, parameters and
// list mode.
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "expr_test_support.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "units_system.h"

namespace {

using Evaluate = ExpressionTest;
using EvaluateDeathTest = ExpressionTest;

struct ValueCase {
  const char* text;
  double expected;
  double tolerance;
};

TEST_F(Evaluate, ScalarValues) {
  const double pi = std::numbers::pi;
  const ValueCase cases[] = {
      // Degrees with the divisor 57.295780181884766.
      {"sin(30)", 0.5, 2e-6},
      {"cos(60)", 0.5, 2e-6},
      {"tan(45)", 1.0, 2e-6},
      {"sin(90)", 1.0, 1e-12},
      {"asin(1)", 90.00000105, 1e-8},
      {"acos(0)", 90.00000105, 1e-8},
      {"atan(1)", 45.000000525, 1e-8},
      {"sinr(1.5707963)", 1.0, 1e-12},
      {"cosr(pi)", -1.0, 1e-12},
      {"atanr(1)*4", pi, 1e-12},
      {"exp(1)", std::numbers::e, 1e-15},
      {"ln(exp(2))", 2.0, 1e-15},
      {"log(1)", 0.0, 0.0},
      {"log10(1000)", 3.0, 1e-15},
      {"sqrt(16)", 4.0, 0.0},
      {"sqrt(0)", 0.0, 0.0},
      {"abs(-3)", 3.0, 0.0},
      {"sign(0)", 1.0, 0.0},
      {"sign(-0)", -1.0, 0.0},
      {"sign(-2)", -1.0, 0.0},
      {"H(0)", 0.0, 0.0},
      {"H(2)", 1.0, 0.0},
      {"erf(0.5)", std::erf(0.5), 1e-15},
      {"tanh(1)", std::tanh(1.0), 1e-15},
      {"floor(-0.5)", -1.0, 0.0},
      {"round(2.5)", 3.0, 0.0},
      {"round(-2.5)", -3.0, 0.0},
      {"ceil(1.2)", 2.0, 0.0},
      // Rounding in double precision over the whole range.
      {"round(16777217)", 16777217.0, 0.0},
      {"floor(3e9+0.5)", 3e9, 0.0},
      {"ceil(-1e12-0.5)", -1e12, 0.0},
      // Statistics and lists.
      {"norminv(0,1,0.975)", 1.959964, 2e-6},
      {"norminv(0,1,0.5)", 0.0, 1e-15},
      {"norminv(10,2,0.975,1.5)", 13.0, 1e-12},
      {"lognorminv(0,1,0.5)", 1.0, 1e-15},
      {"min(3,1,2)", 1.0, 0.0},
      {"max(3,1,2)", 3.0, 0.0},
      {"min()", 1e20, 0.0},
      {"max()", -1e20, 0.0},
      {"max(-2e20)", -1e20, 0.0},
      {"mod(7,3)", 1.0, 0.0},
      {"mod(-7,3)", -1.0, 0.0},
      {"d(3,3.2,2.9)", 1.0, 0.0},
      {"d(1,2)", 0.0, 0.0},
      {"d(4)", 1.0, 0.0},
      {"croot_max(-6,11,-6)", 3.0, 1e-12},
      // Operators.
      {"1+2*3", 7.0, 0.0},
      {"t-x-y", -6.0, 0.0},
      {"2^3^2", 64.0, 0.0},
      {"-2^2", -4.0, 0.0},
      {"-x^2", -9.0, 0.0},
      {"-x*2", -6.0, 0.0},
      {"3*-2", -6.0, 0.0},
      {"6/-2", -3.0, 0.0},
      {"max(1,-x^2)", 1.0, 0.0},
      {"-max(1,x)", -3.0, 0.0},
      {"(-2)^(-1)", -0.5, 0.0},
      {"(-2)^2", 4.0, 0.0},
      {"(-2)^0", 1.0, 0.0},
      {"-sin(30)^2", -0.25, 1e-8},
      {"sin(30)^2", 0.25, 1e-8},
      {"-sin(30)", -0.5, 2e-6},
      {"2*(x+1)/4", 2.0, 0.0},
      {"((t))", 1.0, 0.0},
      {"1e3*x", 3000.0, 0.0},
  };
  expression_variable(kVarTime) = 1.0;
  expression_variable(kVarX) = 3.0;
  expression_variable(kVarY) = 4.0;
  for (const ValueCase& c : cases) EXPECT_NEAR(value_of(c.text), c.expected, c.tolerance) << c.text;
}

TEST_F(Evaluate, SmoothRamps) {
  expression_variable(kVarTime) = 0.5;
  rg(kCurrentTime) = 0.25;
  // smooth_d follows the expression's time variable, the others the model time.
  EXPECT_NEAR(value_of("smooth_d(2,0,1)"), 1.0, 1e-15);  // A/2 at mid-ramp
  EXPECT_NEAR(value_of("smooth_v(2,0,1)"), std::numbers::pi * std::sin(std::numbers::pi / 4),
              1e-12);
  EXPECT_NEAR(value_of("smooth_a(2,0,1)"),
              std::cos(std::numbers::pi / 4) * std::numbers::pi * std::numbers::pi, 1e-12);
  expression_variable(kVarTime) = -1.0;
  EXPECT_EQ(value_of("smooth_d(2,0,1)"), 0.0);
  expression_variable(kVarTime) = 3.0;
  EXPECT_EQ(value_of("smooth_d(2,0,1)"), 2.0);
  rg(kCurrentTime) = 3.0;
  EXPECT_EQ(value_of("smooth_v(2,0,1)"), 0.0);
  EXPECT_EQ(value_of("smooth_a(2,0,1)"), 0.0);
  // The velocity integrates to the displacement ramp: trapezoidal sum.
  compile("smooth_v(3,0,1)");
  double sum = 0.0;
  const int n = 20000;
  for (int k = 0; k <= n; ++k) {
    rg(kCurrentTime) = 2.0 * k / n - 0.5;
    sum += (k == 0 || k == n ? 0.5 : 1.0) * evaluate()[0] * (2.0 / n);
  }
  EXPECT_NEAR(sum, 3.0, 1e-6);
}

TEST_F(Evaluate, VectorAndMatrixValues) {
  struct Case {
    const char* text;
    std::vector<double> expected;
    int32_t rows;
  };
  const Case cases[] = {
      {"(1,2,3)+1", {2, 3, 4}, 1},
      {"1+(1,2,3)", {2, 3, 4}, 1},
      {"(1,2,3)+(4,5,6)", {5, 7, 9}, 1},
      {"(1,2,3)-(4,5,6)", {-3, -3, -3}, 1},
      {"(1,2,3)*2", {2, 4, 6}, 1},
      {"2*(1,2,3)", {2, 4, 6}, 1},
      {"(2,4)/2", {1, 2}, 1},
      {"1-(1,2,3)", {0, -1, -2}, 1},  // scalar minus vector
      {"2/(1,2,4)", {2, 1, 0.5}, 1},  // scalar over vector
      {"-(1,2,3)", {-1, -2, -3}, 1},
      {"(1,-2)", {1, -2}, 1},
      {"1,2;3,4", {1, 2, 3, 4}, 2},
      {"dot((1,2,3),(4,5,6))", {32}, 1},
      {"cross((1,0,0),(0,1,0))", {0, 0, 1}, 1},
      {"normalize((3,4,0))", {0.6, 0.8, 0}, 1},
      {"-normalize(3,4)", {-0.6, -0.8}, 1},
      {"matmul((1,2;3,4),(1,0;0,1))", {1, 2, 3, 4}, 2},
      {"matmul((1,2;3,4),(1,1))", {3, 7}, 1},
      {"matmul((1,1),(1,2;3,4))", {4, 6}, 1},
      {"matmul((1,2),(3,4))", {3, 4, 6, 8}, 2},
      {"inv(1,2;3,4)", {-2, 1, 1.5, -0.5}, 2},
      {"2*inv(1,2;3,4)", {-4, 2, 3, -1}, 2},
      {"inv(2,0,0;0,4,0;0,0,8)", {0.5, 0, 0, 0, 0.25, 0, 0, 0, 0.125}, 3},
      {"transp(1,2;3,4)", {1, 3, 2, 4}, 2},
      {"matmul(rotmat((0,0,1),90),(1,0,0))", {0, 1, 0}, 1},
      {"matmul(rotmat((0,0,5),90),(1,0,0))", {0, 1, 0}, 1},  // the axis is normalised
      {"matmul(rotmat(1,0,0,90),(0,1,0))", {0, 0, 1}, 1},
      {"2*matmul(rotmat(0,0,1,180),(1,0,0))", {-2, 0, 0}, 1},
      {"matmul(matmul(rotmat(0,1,0,30),rotmat(0,1,0,60)),(1,0,0))", {0, 0, -1}, 1},
  };
  for (const Case& c : cases) {
    compile(c.text);
    const std::vector<double> v = evaluate();
    ASSERT_EQ(v.size(), c.expected.size()) << c.text;
    for (size_t k = 0; k < v.size(); ++k) EXPECT_NEAR(v[k], c.expected[k], 1e-12) << c.text;
    EXPECT_EQ(ig(kResultRows), c.rows) << c.text;
  }
}

TEST_F(Evaluate, RotationMatrixRows) {
  compile("rotmat(1,1,1,120)");
  const std::vector<double> r = evaluate();
  // 120 degrees about (1,1,1) permutes the axes: x to y, y to z, z to x.
  const std::vector<double> expected = {0, 0, 1, 1, 0, 0, 0, 1, 0};
  ASSERT_EQ(r.size(), 9u);
  for (size_t k = 0; k < 9; ++k) EXPECT_NEAR(r[k], expected[k], 1e-12) << k;
  EXPECT_EQ(ig(kResultRows), 3);
}

TEST_F(Evaluate, ParametersAndTheirElements) {
  define("a", {2.5});
  define("v", {10, 20, 30});
  define("m", {1, 2, 3, 4}, 2);
  const ValueCase cases[] = {
      {"%a*2", 5.0, 0.0},  {"%v(2)", 20.0, 0.0},      {"%v(1+2)", 30.0, 0.0},
      {"%a[1]", 2.5, 0.0}, {"%m(4)-%m(1)", 3.0, 0.0}, {"dot(%v,%v)/100", 14.0, 0.0},
  };
  for (const ValueCase& c : cases) EXPECT_NEAR(value_of(c.text), c.expected, c.tolerance) << c.text;
  compile("inv(%m)");
  EXPECT_EQ(evaluate(), (std::vector<double>{-2, 1, 1.5, -0.5}));
  // A changed value is read again at every evaluation.
  compile("%a*2");
  db_at(slot::ip_parm_value, 1) = 4.0;
  EXPECT_EQ(evaluate(), std::vector<double>{8.0});
}

TEST_F(Evaluate, ATextParameterAnswersWhole) {
  const int32_t name = define("name", {'s', 't', 'e', 'e', 'l'});
  db_at(slot::ip_parm_type, name) = 2;
  compile("%name");
  std::array<double, kSlotPositions> result{};
  function_evaluate_(1, result, 0, 0, 2, 1);
  EXPECT_EQ(ig(kCompiledValueCount), 20);
  EXPECT_EQ(result[0], 's');
  EXPECT_EQ(result[4], 'l');
  EXPECT_EQ(result[5], 0.0);
}

TEST_F(Evaluate, ParametersOfACardFieldComeInTheUnitsOfTheText) {
  ig(kModelUnitSystem) = 1;  // SI
  unit_system_scale_factors_();
  ig(kInputUnitSystem) = 1;
  define("len", {1000.0}, 1, 0, kQuantityLength, kUnitSystemMmTonS);
  compile("%len*1");
  EXPECT_NEAR(evaluate()[0], 1.0, 1e-12);  // 1000 mm read in an SI card
}

TEST_F(Evaluate, ListMode) {
  EXPECT_EQ(list_of("1..3,7"), (std::vector<int32_t>{1, 2, 3, 7}));
  EXPECT_EQ(list_of("4..4"), (std::vector<int32_t>{4}));
  EXPECT_EQ(list_of("5..2,9"), (std::vector<int32_t>{5, 9}));
  EXPECT_EQ(list_of("2*3,1+1"), (std::vector<int32_t>{6, 2}));
  expression_variable(kVarTime) = 1.5;
  EXPECT_EQ(list_of("t>1&&t<2"), std::vector<int32_t>{1});
  EXPECT_TRUE(list_of("t<1||t>2").empty());  // false: 0
  EXPECT_EQ(list_of("(t<1||t>1)&&(t+1==2.5)"), std::vector<int32_t>{1});
  EXPECT_TRUE(list_of("t>1 && 2*t<3").empty());
  EXPECT_EQ(list_of("t != 1.5 || t >= 1.5"), std::vector<int32_t>{1});
}

TEST_F(Evaluate, LogicalListsFold) {
  struct Case {
    std::vector<int32_t> codes;
    std::vector<double> values;
    int32_t truth;
  };
  const int32_t v = 4000;
  const Case cases[] = {
      {{v, 900, v}, {1, 0, 0}, 0},
      {{v, 901, v, 901, v}, {0, 0, 0, 0, 1}, 1},
      {{v, 900, v, 900, v}, {1, 0, 1, 0, 0}, 0},
      {{v, 903, v}, {2, 0, 1}, 1},
      {{1000, v, 904, v, 1001, 901, v, 908, v}, {0, 2, 0, 1, 0, 0, 3, 0, 3}, 1},
      {{v, 905, v}, {std::nan(""), 0, 1}, 1},
      {{v}, {0}, 0},
      {{v}, {5}, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(if_clause_(c.codes, c.values, static_cast<int32_t>(c.codes.size())), c.truth);
}

TEST_F(Evaluate, RandomNumbersRepeatForOneSeed) {
  const int32_t seed = define("seed", {5.0});
  compile("rnd");
  const double first = evaluate()[0];
  const double second = evaluate()[0];
  EXPECT_GE(first, 0.0);
  EXPECT_LT(first, 1.0);
  EXPECT_NE(first, second);
  EXPECT_EQ(db_at(slot::ip_parm_used, seed), 1);
  ig(kRandomStarted) = 0;  // a new run with the same seed
  EXPECT_EQ(evaluate()[0], first);
  // A bracket after rnd is no argument of it.
  compile("rnd(7)*0+1");
  EXPECT_EQ(evaluate(), std::vector<double>{1.0});
}

TEST_F(EvaluateDeathTest, BadArgumentsStopWithTheirMessage) {
  struct Case {
    const char* text;
    const char* message;
  };
  expression_variable(kVarX) = 0.0;
  const Case cases[] = {
      {"(-2)^0.5", "Invalid expression"},
      {"(-8)^(1/3)", "Invalid expression"},
      {"0^(-1)", "Invalid operation"},
      {"1/x", "Invalid operation"},
      {"(1,2,3)/x", "Invalid operation"},
      {"2/(1,x,3)", "Invalid operation"},
      {"mod(5,x)", "Invalid operation"},
      {"ln(x)", "Invalid value"},
      {"log(x-1)", "Invalid value"},
      {"log10(x-1)", "Invalid value"},
      {"sqrt(x-1)", "Can not take the square root of a negative number"},
      {"asin(x+2)", "Invalid value"},
      {"inv(1,2;2,4)", "Invalid operation"},
      {"inv(x,0,0;0,1,0;0,0,1)", "Invalid operation"},
      {"rotmat(x,0,0,90)", "Invalid expression"},
      {"smooth_d(1,2,2)", "Invalid expression"},
      {"dot(1,2,3)", "Invalid expression"},
      {"norminv(0,1)", "Invalid expression"},
  };
  for (const Case& c : cases) {
    compile(c.text);
    EXPECT_STOP_SAYING(evaluate(), c.message) << c.text;
  }
}

// The screen lines of a message that echoes `line` with the caret under
// `column`, as a pattern.
std::string echo_pattern(const std::string& message, const std::string& line, int column) {
  std::string escaped;
  for (char c : line) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) escaped += '\\';
    escaped += c;
  }
  return " " + message + "\n " + escaped + "\n " +
         std::string(static_cast<size_t>(column - 1), ' ') + "\\^\n";
}

// Results that are no finite number stop at the operation that made them,
// with the line echoed and the caret under its operator or name; so do the
// other faults of an evaluation.
TEST_F(EvaluateDeathTest, FaultsPointAtTheirOperationInTheWholeLine) {
  struct Case {
    const char* text;
    const char* message;
    int column;
  };
  define("big", {1e308});
  expression_variable(kVarX) = 0.0;
  const Case cases[] = {
      {"1e308*10", "Invalid value", 6},
      {"1e308*10*0", "Invalid value", 6},
      {"2 + exp(1000)", "Invalid value", 5},
      {"10^400", "Invalid value", 3},
      {"-%big*10", "Invalid value", 6},
      {"(1, 2, 1e308*1e308)", "Invalid value", 13},
      {"sqrt(4) + 1e300*1e300 - 1", "Invalid value", 16},
      {"1 + 2/x", "Invalid operation", 6},
      {"1 + 2*ln(x)", "Invalid value", 7},
      {"5 + (-2)^0.5", "Invalid expression", 9},
  };
  for (const Case& c : cases) {
    compile(c.text);
    EXPECT_STOP_SAYING(evaluate(), echo_pattern(c.message, c.text, c.column)) << c.text;
  }
}

// Values that come in from outside (a variable the caller set) are checked
// where they are used, in values, conditions and lists alike.
TEST_F(EvaluateDeathTest, NonFiniteInputsOfValuesConditionsAndListsStop) {
  expression_variable(kVarX) = std::numeric_limits<double>::infinity();
  compile("x");
  EXPECT_STOP_SAYING(evaluate(), echo_pattern("Invalid value", "x", 1));
  std::array<double, 8> storage{};
  compile("2 > x");
  EXPECT_STOP_SAYING(function_evaluate_(1, storage, 1, 0, 2, 1),
                     echo_pattern("Invalid value", "2 > x", 5));
  expression_variable(kVarX) = std::numeric_limits<double>::quiet_NaN();
  compile("1, x");
  EXPECT_STOP_SAYING(function_evaluate_(1, storage, 1, 0, 2, 1),
                     echo_pattern("Invalid value", "1, x", 4));
}

// A field of a card line: the message shows the whole line, the caret under
// the operator inside the field.
TEST_F(EvaluateDeathTest, AFieldFaultEchoesTheWholeLine) {
  std::string line = "0.01, 1e308*10, 0.0, 0.001";
  line.resize(kExpressionTextWidth, ' ');
  int32_t level = 0;
  std::array<int32_t, kStateArgumentFlags> flags{};
  init_function_stack_(1, std::span<char>(line.data(), line.size()), 7, 14, level, flags, 0, 0, 0);
  EXPECT_STOP_SAYING(evaluate(), echo_pattern("Invalid value", "0.01, 1e308*10, 0.0, 0.001", 12));
}

// Function values, lists and parameters of finite inputs stay as they were.
TEST_F(EvaluateDeathTest, LargeFiniteValuesPass) {
  EXPECT_EQ(value_of("1e308*1.5"), 1.5e308);
  EXPECT_EQ(value_of("exp(700)/exp(700)"), 1.0);
  EXPECT_EQ(value_of("10^300/10^300"), 1.0);
}

TEST_F(EvaluateDeathTest, AnElementBeyondTheParameterStops) {
  define("v", {10, 20, 30});
  compile("%v(2+2)");
  EXPECT_STOP_SAYING(evaluate(), "Undefined variable");
}

TEST_F(EvaluateDeathTest, ListsLongerThanTheResultStop) {
  compile("1..1000");
  std::array<double, 8> small{};
  EXPECT_STOP_SAYING(function_evaluate_(1, small, 1, 0, 2, 1), "Invalid expression");
}

// path_proj answers from the projections once the part data are ready (0
// for an unknown projection) and 0 before; queries whose data no stage
// writes yet still stop.
TEST_F(EvaluateDeathTest, PathProjAnswersOnceThePartDataAreReady) {
  ig(kPathProjectionCount) = 0;
  ig(kPartDataReady) = 0;
  EXPECT_EQ(value_of("path_proj(4, 0.25, 1)"), 0.0);
  ig(kPartDataReady) = -1;
  EXPECT_EQ(value_of("path_proj(4, 0.25, 2)"), 0.0);
  compile("wip(3)");
  EXPECT_STOP_SAYING(evaluate(), "Invalid operation");
}

// Node queries in the run phase: coordinates, velocity components and the
// speed of node ID 12 (internal node 2); an unknown ID stops.
TEST_F(EvaluateDeathTest, NodeQueriesInTheRunPhase) {
  ig(kNodeCount) = 2;
  ig(kLargestNodeId) = 12;
  db_expand(slot::ip_node_u2i, 12);
  db_at(slot::ip_node_u2i, 12) = 2;
  db_expand(slot::ip_node_coord, 6);
  db_expand(slot::ip_node_velo, 6);
  const double x[6] = {0, 0, 0, 1.5, -2.0, 3.0}, v[6] = {0, 0, 0, 3.0, 0.0, -4.0};
  for (int k = 0; k < 6; ++k) db_at(slot::ip_node_coord, k + 1) = x[k], db_at(slot::ip_node_velo, k + 1) = v[k];
  ig(kModelBuildPhase) = 0;
  EXPECT_EQ(value_of("xn(12)"), 1.5);
  EXPECT_EQ(value_of("yn(12)"), -2.0);
  EXPECT_EQ(value_of("zn(12)"), 3.0);
  EXPECT_EQ(value_of("vxn(12)"), 3.0);
  EXPECT_EQ(value_of("vzn(12)"), -4.0);
  EXPECT_EQ(value_of("vn(12)"), 5.0);
  compile("xn(7)");
  EXPECT_STOP_SAYING(evaluate(), "Invalid node ID");
  // Before the model exists the velocity queries leave their position (the
  // node ID) as it is.
  ig(kModelBuildPhase) = 1;
  EXPECT_EQ(value_of("vn(12)"), 12.0);
  EXPECT_EQ(value_of("vxn(12)+1"), 13.0);
}

// Model queries before the model exists: while a parameter is defined
// (message context 20000) xn, yn, zn read the first of the deck's node
// records with the ID; elsewhere the position keeps the node ID; the part,
// geometry and face-set queries give 0 and dist_surf 1e20.
TEST_F(EvaluateDeathTest, ModelQueriesBeforeTheModelExists) {
  ig(kModelBuildPhase) = -1;
  ig(kPartDataReady) = -1;
  const std::vector<int32_t> ids{5, 9, 5};
  const std::vector<double> reals{1, 2, 3, 0, 0, 4, 5, 6, 0, 0, 7, 8, 9, 0, 0};
  db_append(db_sub(slot::ip_ikey, kKeywordNode), ids);
  db_append(db_sub(slot::ip_rkey, kKeywordNode), reals);
  keyword_command_count(kKeywordNode) = 3;
  keyword_record_length(0, kKeywordNode) = 1;
  keyword_record_length(1, kKeywordNode) = 5;
  int32_t position = 0;
  std::array<double, 3> x{-1, -1, -1};
  get_node_coordinate_init_(5, position, x);
  EXPECT_EQ(position, 1);  // the first of two records with ID 5
  EXPECT_EQ(x, (std::array<double, 3>{1, 2, 3}));
  get_node_coordinate_init_(6, position, x);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(x, (std::array<double, 3>{1, 2, 3}));  // left unchanged

  error_code_(kMessageKeywordSilent, 1, 0, 0);
  EXPECT_EQ(value_of("xn(9)"), 4.0);
  EXPECT_EQ(value_of("zn(9)+yn(5)"), 8.0);
  compile("xn(6)");
  EXPECT_STOP_SAYING(evaluate(), "Invalid node ID");
  error_code_(kMessageKeywordParameter, 0, 0, 0);
  EXPECT_EQ(value_of("xn(9)"), 9.0);
  EXPECT_EQ(value_of("vzn(9)"), 9.0);

  struct Case {
    const char* text;
    double expected;
  };
  const Case cases[] = {
      {"mpp(3)", 0.0},          {"mpa(3)", 0.0},
      {"dmgp(3)", 0.0},         {"xmax_p(3,1,0,0)", 0.0},
      {"vmax_p(3,0,0,1)", 0.0}, {"slabx(3,1,0,0)", 0.0},
      {"epsp_part(3,0)", 0.0},  {"pres_part(3,1)", 0.0},
      {"dmg_part(3,2)", 0.0},   {"crr_part(3,0,0)", 0.0},
      {"vol_geo(1,0,0)", 0.0},  {"vol_geo0(1,0,0)", 0.0},
      {"volfs(1)", 0.0},        {"dvol_geo(1)", 0.0},
      {"dist_surf()", 1e20},    {"dist_surf(0,0,1)", 1e20},
  };
  for (const Case& c : cases) EXPECT_EQ(value_of(c.text), c.expected) << c.text;
}

}  // namespace
