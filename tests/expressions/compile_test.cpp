// Compilation of expression texts into function slots: the normalised token
// list kept in the slot and the operation records of the positional machine.
#include <string>
#include <vector>

#include "expr_test_support.h"
#include "include_transform.h"

namespace {

using Compile = ExpressionTest;
using CompileDeathTest = ExpressionTest;

// EXPECT_EQ is a macro, so a bare braced list would be split at its commas. The parentheses of
// this call keep the list one argument.
std::vector<int32_t> codes(std::initializer_list<int32_t> c) {
  return c;
}

// A minus after a comma is folded into its number, while one right after an opening bracket stays
// as its own 101. Of two adjacent signs one position becomes 0: "--" turns into 100, 0 and "+-"
// into 0, 101. The tokens behind them therefore keep their positions.
TEST_F(Compile, NegativeNumbersInArgumentListsAndSignPairs) {
  compile("max[x,-2]");
  EXPECT_EQ(types(), codes({215, 1000, 3152, 106, 4000, 1001}));
  // Positions count from 1: the fifth token is the constant, which already holds the sign.
  EXPECT_EQ(position_value(5), -2.0);
  compile("max[-2,x]");
  EXPECT_EQ(types(), codes({215, 1000, 101, 4000, 106, 3152, 1001}));
  compile("(+5)*x");
  EXPECT_EQ(types(), codes({1000, 0, 4000, 1001, 102, 3152}));
  compile("x--2");
  EXPECT_EQ(types(), codes({3152, 100, 0, 4000}));
  compile("x+-2");
  EXPECT_EQ(types(), codes({3152, 0, 101, 4000}));
}

TEST_F(Compile, ParametersExpandIntoTheirElements) {
  const int32_t a = define("a", {2.5});
  const int32_t m = define("m", {1, 2, 3, 4}, 2);
  const int32_t k = define("k", {2.4});
  // Each parameter owns a block of 20 codes, so parameter 2, element 3 has 4001 + 20 + 2 = 4023.
  const auto element = [](int32_t i, int32_t e) { return 4001 + 20 * (i - 1) + (e - 1); };
  compile("%m");
  // A whole parameter is enclosed in 998 and 999, with 109 between its rows and a 0 before the
  // end. Unlike typed lists it stores no commas, so four elements take eight positions.
  EXPECT_EQ(types(),
            codes({998, element(m, 1), element(m, 2), 109, element(m, 3), element(m, 4), 0, 999}));
  compile("%m(3)");
  EXPECT_EQ(types(), codes({element(m, 3)}));
  // The subscript 2.4 selects element 2. A parameter used only as a subscript is marked as used
  // too, whereas a stays unmarked until a text names it.
  compile("%m(%k)+0");
  EXPECT_EQ(types()[0], element(m, 2));
  EXPECT_EQ(db_at(slot::ip_parm_used, k), 1);
  EXPECT_EQ(db_at(slot::ip_parm_used, a), 0);
  compile("%a");
  EXPECT_EQ(types(), codes({element(a, 1)}));
  EXPECT_EQ(db_at(slot::ip_parm_used, a), 1);
  // A lone value needs no operation, yet it still counts as one result.
  EXPECT_TRUE(records().empty());
  EXPECT_EQ(ig(kCompiledValueCount), 1);
}

TEST_F(Compile, RotmatGetsRoomForItsMatrix) {
  compile("rotmat[x,y,z,t]");
  // Four arguments and three commas span only seven positions, too few for the nine values of the
  // result. The four zeros widen the bracket to eleven.
  EXPECT_EQ(types(), codes({271, 1000, 0, 0, 0, 0, 3152, 106, 3153, 106, 3154, 106, 3165, 1001}));
}

TEST_F(Compile, LevelsAndStateArguments) {
  Compiled c = compile("T");
  EXPECT_EQ(c.level, 0);
  EXPECT_EQ(c.flags[2], 1);
  c = compile("T*x");
  EXPECT_EQ(c.level, 3);
  EXPECT_EQ(c.flags[2], 0);
  // A curve with a single argument raises the level to 3, and the state flag of epsp is then
  // withheld, just as x does to T above.
  c = compile("epsp*crv(4)");
  EXPECT_EQ(c.level, 3);
  EXPECT_EQ(c.flags[0], 0);
  c = compile("epsp*crv(4)", 1, 1);  // static curves keep the single argument
  EXPECT_EQ(c.level, 0);
  EXPECT_EQ(c.flags[0], 1);
  c = compile("");
  EXPECT_EQ(c.level, 0);
  EXPECT_TRUE(types().empty());
  EXPECT_TRUE(records().empty());
}

// Records of the positional machine: f1..f10 per record.
TEST_F(Compile, OperationRecords) {
  // In each record f4 is the operation code and f1 the first position of the result. Records stand
  // in order of execution, so changing precedence or associativity changes their order here.
  struct Case {
    const char* text;
    std::vector<Record> records;
  };
  // For "-x^2" the tokens are minus, x, power, 2 at positions 1 to 4: the power is stored at 2 and
  // then negated in place, giving -(x^2). "2^3^2" works from the left, (2^3)^2. Addition puts its
  // right operand in f2 and subtraction its left one. The minus before normalize needs no record
  // of its own but sets f10.
  const Case cases[] = {
      {"1+2", {{1, 3, 4, 100, 0, 1, 1, 1, 1, 0}}},
      {"1-2", {{1, 1, 1, 101, 0, 3, 4, 1, 1, 0}}},
      {"1+2*3", {{3, 5, 6, 102, 0, 3, 3, 0, 0, 0}, {1, 5, 6, 100, 0, 1, 1, 1, 1, 0}}},
      {"t-x-y", {{1, 1, 1, 101, 0, 3, 3, 1, 1, 0}, {1, 1, 1, 101, 0, 5, 6, 1, 1, 0}}},
      {"2^3^2", {{1, 3, 1, 104, 0, 0, 0, 0, 0, 0}, {1, 5, 1, 104, 0, 0, 0, 0, 0, 0}}},
      {"-x^2", {{2, 4, 2, 104, 0, 0, 0, 0, 0, 0}, {2, 0, 2, 5, 0, 0, 0, 0, 0, 0}}},
      {"2+(1,2,3)", {{1, 4, 8, 100, 0, 1, 1, 3, 1, 0}}},
      {"-sin(t)", {{4, 0, 4, 200, 0, 0, 0, 0, 0, 0}, {4, 0, 4, 5, 0, 0, 0, 0, 0, 0}}},
      {"-normalize(x,y,z)", {{4, 0, 4, 266, 0, 8, 0, 0, 0, 1}}},
      {"max(1,-x^2)",
       {{6, 8, 6, 104, 0, 0, 0, 0, 0, 0},
        {6, 0, 6, 5, 0, 0, 0, 0, 0, 0},
        {3, 6, 1, 215, 0, 0, 0, 0, 0, 0}}},
      {"smooth_d(1,0,t)", {{3, 7, 7, 228, 0, 0, 0, 0, 0, 0}}},
      {"t", {}},
      {"3.5", {}},
  };
  for (const Case& c : cases) {
    compile(c.text);
    EXPECT_EQ(records(), c.records) << c.text;
  }
}

// The count is known after compiling, before any evaluation. A range such as 1..5 counts its two
// ends, not the five numbers it stands for.
TEST_F(Compile, ValueCountOfTheResult) {
  struct Case {
    const char* text;
    int32_t values;
  };
  const Case cases[] = {{"t", 1},
                        {"1+2*3", 1},
                        {"(1,2,3)+1", 3},
                        {"cross(1,0,0,0,1,0)", 3},
                        {"inv(1,2;3,4)", 4},
                        {"1..5", 2},
                        {"rotmat(0,0,1,90)", 9},
                        {"dot(1,2,3,4)", 1}};
  for (const Case& c : cases) {
    compile(c.text);
    EXPECT_EQ(ig(kCompiledValueCount), c.values) << c.text;
  }
}

TEST_F(Compile, IncludeOffsetsGoIntoTheFirstArgumentOfIdNames) {
  const std::array<int32_t, kIncludeTransformWords> transform = {100, 200, 20, 300, 1000, 0};
  set_include_transform_record_(1, transform);
  // The last argument selects the transform record set above; 0, as further down, means no
  // offsets.
  compile("crv(7,t)+vxn(5)+vxp(3)", 1, 0, 1);
  const std::vector<Record> r = records();
  // Three calls and two additions make five records. The size must hold before the records are
  // indexed, hence ASSERT.
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0][3], 235);
  EXPECT_EQ(r[0][4], 1000);  // set-and-geometry offset
  EXPECT_EQ(r[1][3], 206);
  EXPECT_EQ(r[1][4], 100);  // node offset
  EXPECT_EQ(r[2][3], 223);
  EXPECT_EQ(r[2][4], 20);  // part offset
  compile("crv(7,t)", 1, 0, 0);
  EXPECT_EQ(records()[0][4], 0);
  // volfs takes a position among the face sets, not an ID: no offset.
  compile("volfs(2)", 1, 0, 1);
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records()[0][3], 226);
  EXPECT_EQ(records()[0][4], 0);
}

TEST_F(CompileDeathTest, FaultsOfTheTextStopWithTheirMessage) {
  define("m", {1, 2, 3, 4}, 2);
  struct Case {
    const char* text;
    const char* message;
  };
  // An element number has to be checked against the parameter's own size: with 20 codes per
  // parameter, %m(25) would otherwise give the code of element 5 of the next one. The max with 21
  // arguments takes only 44 positions, so it is the number of arguments that stops it, not the
  // length of the slot.
  const Case cases[] = {
      {"2(x+1)", "Missing operator before left parenthesis"},
      {"(x+1)2", "Missing operator after right parenthesis"},
      {"%m(5)", "Undefined variable"},
      {"%m(25)", "Undefined variable"},
      {"%m(x)", "Invalid expression"},
      {"2^-1", "Invalid operation"},
      {"2*(+x)", "Invalid operation"},  // a "+" opening a bracket is kept
      {"2*(+5)", "Invalid operation"},
      {"x*", "Invalid operation"},
      {"(1,2,3)+(4,5)", "Invalid vector length in add or subtract"},
      {"(1,2,3)*(4,5,6)", "Invalid operation"},
      {"cross((1,0),(0,1,0))", "Invalid vector length in cross product"},
      {"sqrt(-1)", "Can not take the square root of a negative number"},
      {"vmax_cfd(1)", "No arguments are allowed"},
      {"smooth_d(1,2)", "Invalid expression"},
      {"max(1;2)", "Invalid expression"},
      // One-argument names take one value; a name without its operand would
      // vanish from the result.
      {"sin(30,60)", "Invalid expression"},
      {"max t", "Invalid expression"},
      {"sin", "Invalid expression"},
      {"matmul((1,2),(1,2,3))", "Invalid expression"},
      {"inv(1,2,3)", "Invalid expression"},
      {"rotmat(0,0,1)", "Invalid expression"},
      {"max(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21)", "Invalid expression"},
  };
  for (const Case& c : cases) EXPECT_STOP_SAYING(compile(c.text), c.message) << c.text;
}

// Faults found while a field of a card line is compiled echo the whole line,
// the caret under the fault: the bracket left over, the parameter that is
// missing, the name that is not known.
TEST_F(CompileDeathTest, FaultsEchoTheWholeLineWithTheCaretAtTheFault) {
  struct Case {
    const char* field;
    const char* message;
    // Counted from 1 over the whole line. The field starts at column 7, so the outer bracket of
    // "2*((3)" is at 9.
    int column;  // in the line
  };
  const Case cases[] = {
      {"2*((3)", "Unbalanced parentheses", 9},
      {"2*3)", "Unbalanced parentheses", 10},
      {"2*%nope", "Invalid expression", 10},
      {"2*foo(3)", "Invalid expression", 9},
      {"sin(30,60)", "Invalid expression", 7},
  };
  for (const Case& c : cases) {
    const std::string written = std::string("0.01, ") + c.field + ", 0.0, 0.001";
    std::string line = written;
    // The compiler receives the line padded to full width, but the pattern is built from the
    // unpadded text, so the echo must drop the trailing blanks.
    line.resize(kExpressionTextWidth, ' ');
    // The last column of the field, inclusive: "2*3)" runs from 7 to 6 + 4 = 10.
    const int32_t end = 6 + static_cast<int32_t>(std::string_view(c.field).size());
    int32_t level = 0;
    std::array<int32_t, kStateArgumentFlags> flags{};
    std::string pattern = std::string(" ") + c.message + "\n " ;
    // The pattern is a regular expression, so brackets, stars and dots of the text must be escaped
    // to match literally.
    for (char ch : written) {
      if (std::string_view("\\^$.|?*+()[]{}").find(ch) != std::string_view::npos) pattern += '\\';
      pattern += ch;
    }
    pattern += "\n " + std::string(static_cast<size_t>(c.column - 1), ' ') + "\\^\n";
    EXPECT_STOP_SAYING(init_function_stack_(1, std::span<char>(line.data(), line.size()), 7, end,
                                            level, flags, 0, 0, 0),
                       pattern)
        << c.field;
  }
}

TEST_F(Compile, ASquareRootCheckedOnlyOnValuesKnownNow) {
  // The negative value must not stop the compilation, since x may have changed by the time of
  // evaluation.
  expression_variable(152) = -4.0;  // x of an earlier evaluation
  compile("sqrt(x)");
  EXPECT_EQ(records().size(), 1u);
  compile("sqrt(1-2)");  // a computed argument has no compile-time value
  EXPECT_EQ(records().size(), 2u);
}

TEST_F(CompileDeathTest, ListsLongerThanASlotStop) {
  // Every rotmat adds four positions; the list outgrows 100 positions.
  std::string text = "rotmat(0,0,1,t)";
  // Seven calls of 14 positions and six operators make 104. Without the four extra positions per
  // call it would be 76 and fit.
  for (int k = 0; k < 6; ++k) text += "*rotmat(0,0,1,t)";
  EXPECT_STOP_SAYING(compile(text), "Invalid expression");
  define("v", std::vector<double>(20, 1.0));
  std::string many = "%v";
  // With the four operators this makes 119 positions; four copies would need 95 and still fit.
  for (int k = 0; k < 4; ++k) many += "+%v";  // 5 x 23 positions
  EXPECT_STOP_SAYING(compile(many), "Invalid expression");
}

// The query looks for operation codes in a compiled slot, so the text must be compiled first. Here
// 235 is the code of crv, which the text uses, and 200 that of sin, which it does not.
TEST_F(Compile, ForbiddenOperations) {
  compile("2*crv(7,t)");
  const int32_t curve[1] = {235};
  const int32_t sine[1] = {200};
  EXPECT_EQ(forbidden_operation_(1, 1, curve), 1);
  EXPECT_EQ(forbidden_operation_(1, 1, sine), 0);
}

}  // namespace
