// Building the curve and function store from the keyword store: records,
// data pairs, input errors, function kinds and tables, integral records,
// the information file and the curve and function files.
#include <cmath>

#include "curve_test_support.h"

namespace {

class CurveStore : public CurveTest {
 protected:
  static int32_t record_of(int32_t id) { return curve_u2i_(id, 0); }
};
using CurveStoreDeathTest = CurveStore;

TEST_F(CurveStore, PairsAreScaledAndZeroFactorsCountAsOne) {
  add_curve(1, {{0, 1}, {2, 3}});
  add_curve(2, {{0, 1}, {2, 3}}, "", 2.0, 3.0);
  add_curve(3, {{3, 1}, {2, 2}, {1, 3}}, "", -1.0, 0.0);
  init_load_curve_();
  using P = std::vector<std::pair<double, double>>;
  EXPECT_EQ(pairs(1), (P{{0, 1}, {2, 3}}));
  EXPECT_EQ(pairs(2), (P{{0, 3}, {4, 9}}));
  EXPECT_EQ(pairs(3), (P{{-3, 1}, {-2, 2}, {-1, 3}}));
  EXPECT_EQ(word(1, kCurveKind), kCurveTabulated);
  EXPECT_EQ(ig(kCurveCount), 3);
  EXPECT_EQ(ig(kCurveMaxId), 3);
  EXPECT_EQ(ig(kCurveRecordCount), 6);
  // The pair array holds exactly the curves and their integrals.
  EXPECT_EQ(db_capacity(kPoolR, slot::ip_lc_val), 2 * 14);
}

TEST_F(CurveStoreDeathTest, InvalidCurvesStopTheRun) {
  struct Case {
    std::vector<std::pair<double, double>> pairs;
    double sx;
    const char* message;
  } cases[] = {
      {{{0, 0}, {0, 1}}, 0, "Curve is not a function"},
      {{{0, 0}, {1, 1}, {0.5, 2}}, 0, "Curve is not a function"},
      {{{1, 0}, {2, 1}, {3, 2}}, -1, "Curve is not a function"},
      {{{0, 0}}, 0, "Too few data points in curve"},
      {{}, 0, "Too few data points in curve"},
  };
  for (const Case& c : cases) {
    EXPECT_STOP_SAYING(
        {
          add_curve(4, c.pairs, "", c.sx);
          init_load_curve_();
        },
        c.message);
  }
}

TEST_F(CurveStoreDeathTest, InvalidAndRepeatedIdsStopTheRun) {
  EXPECT_STOP_SAYING(
      {
        add_curve(0, {{0, 0}, {1, 1}});
        init_load_curve_();
      },
      "CURVE[^\n]*\n[^\n]*Invalid curve/function ID");
  EXPECT_STOP_SAYING(
      {
        add_function({.id = -2, .expression = "1"});
        init_load_curve_();
      },
      "Invalid function ID");
  // A curve and a function with one ID: reported for both, the second stops.
  EXPECT_STOP_SAYING(
      {
        add_curve(7, {{0, 0}, {1, 1}});
        add_function({.id = 7, .expression = "1"});
        init_load_curve_();
      },
      "CURVE[^\n]*\n[^\n]*Multiply defined curve/function ID[^\n]*7[^$]*FUNCTION[^\n]*\n[^\n]*"
      "Multiply defined curve/function ID");
}

TEST_F(CurveStore, IntegralRecordsHoldTheCumulativeTrapezoids) {
  add_curve(1, {{0, 0}, {1, 2}, {3, 2}});
  add_function({.id = 2, .expression = "5"});
  init_load_curve_();
  EXPECT_EQ(ig(kIntegralCurveCount), 1);
  EXPECT_EQ(ig(kCurveRecordCount), 3);
  using P = std::vector<std::pair<double, double>>;
  EXPECT_EQ(pairs(3), (P{{0, 0}, {1, 1}, {3, 5}}));
  EXPECT_EQ(word(3, kCurveKind), kCurveTabulated);
  EXPECT_EQ(word(3, kCurveUserId), 0);
  // After the function's table.
  EXPECT_EQ(word(3, kCurveFirstPair), word(2, kCurveLastPair) + 1);
}

TEST_F(CurveStore, FunctionKindsAndTables) {
  ig(kLogFilesFlag) = 1;
  add_function({.id = 1, .expression = "2.5"});                    // constant
  add_function({.id = 2, .expression = "2.5", .integration = 1});  // integrated
  add_function({.id = 3, .expression = "t*t", .abscissa = kQuantityTime});
  add_function({.id = 4, .expression = "t*t"});         // dimensionless abscissa
  add_function({.id = 5, .expression = "epsp*x"});      // field
  add_function({.id = 6, .expression = "3*epsp+1"});    // linear in epsp
  add_function({.id = 7, .expression = "2*T+rate*0"});  // two arguments
  init_load_curve_();
  // No curve: record 1 is kept empty, so no function is the scratch slot.
  EXPECT_EQ(ig(kCurveCount), 1);
  EXPECT_EQ(record_of(1), 2);
  EXPECT_EQ(word(1, kCurveUserId), 0);
  using P = std::vector<std::pair<double, double>>;
  struct Case {
    int32_t id, kind, argument;
  } cases[] = {{1, 1, 0}, {2, 2, 0}, {3, 1, 0}, {4, 2, 0}, {5, 3, 0}, {6, 1, 1}, {7, 3, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(word(record_of(c.id), kCurveKind), c.kind) << c.id;
    EXPECT_EQ(word(record_of(c.id), kCurveArgument), c.argument) << c.id;
  }
  EXPECT_EQ(pairs(record_of(1)), (P{{0, 2.5}, {1, 2.5}}));
  EXPECT_EQ(real(record_of(2), kCurveLastValue), 0.0);  // the integral starts at v0
  EXPECT_EQ(pairs(record_of(6)), (P{{0, 1}, {10, 31}}));
  EXPECT_TRUE(pairs(record_of(4)).empty());
  EXPECT_TRUE(pairs(record_of(5)).empty());
  // t^2 over [0, 1]: at most 1000 points, within the tolerance.
  const auto square = pairs(record_of(3));
  EXPECT_LE(square.size(), 1000u);
  EXPECT_GT(square.size(), 3u);
  EXPECT_EQ(square.front(), (std::pair<double, double>{0, 0}));
  EXPECT_DOUBLE_EQ(square.back().first, 1.0);
  ig(kModelBuildPhase) = 0;
  for (double x : {0.1, 0.37, 0.5, 0.93}) EXPECT_NEAR(value(record_of(3), x), x * x, 1e-4) << x;
  // Only the function evaluated in time gets a file of rows; tabulated ones
  // get their points.
  EXPECT_TRUE(file_exists("function_000004.out"));
  EXPECT_TRUE(file_exists("function_000003.out"));
  EXPECT_FALSE(file_exists("function_000005.out"));
  const std::string text = info();
  EXPECT_NE(text.find("  Type                        field"), std::string::npos) << text;
  EXPECT_NE(text.find("  Expression                  epsp*x"), std::string::npos) << text;
}

TEST_F(CurveStore, ScratchSlotStaysApartFromTheFunctions) {
  add_function({.id = 9, .expression = "4*t"});
  init_load_curve_();
  ig(kModelBuildPhase) = 0;
  // A card field compiled after the build uses the scratch slot 1.
  std::string text(160, ' ');
  text.replace(0, 5, "1+2+3");
  double result = 0;
  int32_t count = 0;
  look_for_expression_(std::span<const char>(text.data(), text.size()), 1, 5, result, 0, 0, count);
  EXPECT_EQ(result, 6.0);
  rg(kCurrentTime) = 0.5;
  expression_variable(kVarTime) = 0.5;
  EXPECT_EQ(value(record_of(9), 0.0), 2.0);
}

TEST_F(CurveStore, CurveFileHasItsExactFormat) {
  ig(kLogFilesFlag) = 1;
  add_curve(42, {{0, 1}, {2, 3.5}}, "  Steel hardening ");
  add_curve(7, {{-1.5e-7, 12345.678}, {1, -2}});
  init_load_curve_();
  EXPECT_EQ(read_file("curve_000042.out"),
            "# UNIT SYSTEM: undefined\n"
            "#\n"
            "#.x\n"
            "#!Steel hardening\n"
            "#\n"
            "#--------------|--------------|\n"
            "#       x      |       y      |\n"
            "#--------------|--------------|\n"
            "   0.000000E+00   1.000000E+00\n"
            "   2.000000E+00   3.500000E+00\n");
  EXPECT_EQ(read_file("curve_000007.out"),
            "# UNIT SYSTEM: undefined\n"
            "#\n"
            "#.x\n"
            "#!Curve value\n"
            "#\n"
            "#--------------|--------------|\n"
            "#       x      |       y      |\n"
            "#--------------|--------------|\n"
            "  -1.500000E-07   1.234568E+04\n"
            "   1.000000E+00  -2.000000E+00\n");
}

TEST_F(CurveStore, CurveFileNamesTheModelUnits) {
  ig(kModelUnitSystem) = kUnitSystemSi;
  unit_system_scale_factors_();
  add_curve(3, {{0, 1}, {2, 3.5}});
  init_load_curve_();
  EXPECT_EQ(read_file("curve_000003.out").substr(0, 26), "# UNIT SYSTEM: m/kg/s/K\n#\n");
}

TEST_F(CurveStore, ReportOfCurvesAndFunctions) {
  add_curve(42, {{0, 1}, {2, 3.5}}, "Steel", 0, 0, kQuantityStrain, kQuantityStress);
  add_function({.id = 8, .expression = "sin(t)", .title = "Pulse"});
  init_load_curve_();
  const std::string text = info();
  const char* rows[] = {
      "[ CURVES ]\n\n  CURVE ID                    42\n  TITLE                       Steel\n",
      "  Number of data pairs        2\n\n",
      "[ ANALYTICALLY DEFINED FUNCTIONS ]\n\n  FUNCTION ID                 8\n"
      "  TITLE                       Pulse\n  Type                        scalar\n"
      "  Expression                  sin(t)\n\n",
  };
  for (const char* row : rows) EXPECT_NE(text.find(row), std::string::npos) << row << text;
  EXPECT_NE(text.find("  Abscissa units"), std::string::npos);
  EXPECT_NE(text.find("  Oridinate units"), std::string::npos);
}

TEST_F(CurveStore, TabulatedFunctionOfTimeIsListedWithItsPoints) {
  ig(kLogFilesFlag) = 1;
  add_function({.id = 5, .expression = "2*t+1", .abscissa = kQuantityTime});
  init_load_curve_();
  EXPECT_NE(info().find("\n  x           y\n  0.0000E+00  1.0000E+00\n  1.0000E+00  3.0000E+00\n"),
            std::string::npos)
      << info();
  EXPECT_EQ(read_file("function_000005.out"),
            "# UNIT SYSTEM: undefined\n#\n#.x {Time}\n#!Function value\n#\n"
            "#--------------|--------------|\n"
            "#       x      |       y      |\n"
            "#--------------|--------------|\n"
            "   0.000000E+00   1.000000E+00\n"
            "   1.000000E+00   3.000000E+00\n");
}

TEST_F(CurveStore, FunctionsEvaluatedInTimeGetARowPerOutput) {
  ig(kLogFilesFlag) = 1;
  add_function({.id = 12, .expression = "10*t", .title = "Ramp"});
  add_function({.id = 10000005, .expression = "t"});  // generated: no file
  init_load_curve_();
  ig(kModelBuildPhase) = 0;
  for (double t : {0.0, 0.5}) {
    rg(kCurrentTime) = t;
    expression_variable(kVarTime) = t;
    load_curve_ascii_out_();
  }
  EXPECT_EQ(read_file("function_000012.out"),
            "# UNIT SYSTEM: undefined\n#\n#.Time {Time}\n#!Ramp\n"
            "   0.000000E+00   0.000000E+00\n"
            "   5.000000E-01   5.000000E+00\n");
  EXPECT_FALSE(file_exists("function10000005.out"));
  EXPECT_EQ(info().find("10000005"), std::string::npos);
}

TEST_F(CurveStore, GeneratedConcealedAndUserOutputCurvesGetNoFile) {
  ig(kLogFilesFlag) = 1;
  add_curve(7, {{0, 0}, {1, 1}});
  add_curve(10000005, {{0, 0}, {1, 1}});
  add_curve(8, {{0, 0}, {1, 1}}, "", 0, 0, 0, 0, 1);  // concealed
  add_curve(9, {{0, 0}, {1, 1}});
  add_function({.id = 11, .expression = "3*t"}, 1);  // concealed
  // *OUTPUT_USER 1 with time as abscissa and curve 9 as a column.
  store(kKwOutputUser, {1, 0, 3, 9, 0, kEndI}, {}, "");
  init_load_curve_();
  EXPECT_TRUE(file_exists("curve_000007.out"));
  EXPECT_FALSE(file_exists("curve10000005.out"));
  EXPECT_FALSE(file_exists("curve_000008.out"));
  EXPECT_FALSE(file_exists("curve_000009.out"));
  EXPECT_FALSE(file_exists("function_000011.out"));
  EXPECT_EQ(word(record_of(9), kCurveNoOutput), 1);
  const std::string text = info();
  EXPECT_NE(text.find("  CURVE ID                    8\n"), std::string::npos);
  EXPECT_EQ(text.find("  CURVE ID                    10000005"), std::string::npos);
  EXPECT_EQ(text.find("3*t"), std::string::npos);  // no expression of a concealed function
}

TEST_F(CurveStore, FunctionUnitsAreConvertedFromTheirCommandsSystem) {
  // Written in MMTONS (stress in MPa), the model in SI.
  add_function({.id = 1,
                .expression = "2*t+0*x",
                .integration = 1,
                .ordinate = kQuantityStress,
                .unit_system = kUnitSystemMmTonS,
                .v0 = 3.0,
                .r0 = 4.0});
  init_load_curve_();
  EXPECT_DOUBLE_EQ(real(2, kCurveLastValue), 3e6);
  EXPECT_DOUBLE_EQ(real(2, kCurveLastSlope), 4e6);  // MPa/s in Pa/s
}

TEST_F(CurveStoreDeathTest, UnitSystemWithoutQuantitiesStops) {
  EXPECT_STOP_SAYING(
      {
        add_function({.id = 1, .expression = "2*t", .unit_system = kUnitSystemMmTonS});
        init_load_curve_();
      },
      "Unit system conversion requires data type information");
}

TEST_F(CurveStore, NothingIsCreatedWithoutCurvesAndFunctions) {
  init_load_curve_();
  EXPECT_EQ(ig(kCurveRecordCount), 0);
  EXPECT_EQ(db_capacity(kPoolI, slot::ip_lc_idat), 0);
  load_curve_f_of_t_();
  load_curve_output_mark_();
  load_curve_ascii_out_();
  EXPECT_EQ(info().find("[ CURVES ]"), std::string::npos);
}

}  // namespace
