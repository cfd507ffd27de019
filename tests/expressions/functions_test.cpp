// Functions of the curve store: curve calls, the per-time cache, time
// integration, references between functions, the queries that wait for the
// model, and evaluation from a second thread.
#include <cmath>
#include <thread>
#include <vector>

#include "expr_test_support.h"

namespace {

constexpr int32_t kCurveId = 7;
constexpr int32_t kFirstFunctionId = 8;  // records 2, 3, ... have IDs 8, 9, ...

// One tabulated curve (record 1: ID 7, pairs (0,0), (1,10)) and `functions`
// expression functions (records 2.. with IDs 8..), each compiled into the
// slot of its record, kind 2, no integration.
class Functions : public ExpressionTest {
 protected:
  void make_store(const std::vector<std::string>& texts) {
    const int32_t records = 1 + static_cast<int32_t>(texts.size());
    ig(kCurveCount) = 1;
    ig(kFunctionCount) = records - 1;
    db_expand(slot::ip_lc_idat, 10 * records);
    db_expand(slot::ip_lc_rdat, 10 * records);
    db_expand(slot::ip_lc_u2i, kFirstFunctionId + records);
    db_expand(slot::ip_lc_val, 4);
    word(1, 1) = kCurveId;
    word(1, 2) = 1;
    word(1, 3) = 2;
    word(1, 4) = 1;
    db_at(slot::ip_lc_u2i, kCurveId) = 1;
    const double pairs[4] = {0.0, 0.0, 1.0, 10.0};
    for (int k = 0; k < 4; ++k) db_at(slot::ip_lc_val, k + 1) = pairs[k];
    for (int32_t r = 2; r <= records; ++r) {
      word(r, 1) = kFirstFunctionId + r - 2;
      word(r, 3) = 0;
      word(r, 2) = 1;
      word(r, 4) = 2;
      db_at(slot::ip_lc_u2i, kFirstFunctionId + r - 2) = r;
      compile(texts[static_cast<size_t>(r - 2)], r);
    }
    ig(kModelBuildPhase) = 0;
  }
  static int32_t& word(int32_t record, int w) {
    return db_at(slot::ip_lc_idat, 10LL * (record - 1) + w);
  }
  static double& real(int32_t record, int w) {
    return db_at(slot::ip_lc_rdat, 10LL * (record - 1) + w);
  }
  // A lookup as load_curve_ makes it: cache mode 0.
  static double lookup(int32_t record) {
    std::array<double, kSlotPositions> result{};
    function_evaluate_(record, result, 0, 0, 0, 1);
    return result[0];
  }
};
using FunctionsDeathTest = Functions;

TEST_F(Functions, CurveCallsInterpolateAndWriteNothing) {
  make_store({"t*1"});
  EXPECT_EQ(value_of("crv(7,0.5)"), 5.0);
  EXPECT_EQ(ig(kReferencedCurveId), kCurveId);
  EXPECT_EQ(value_of("fcn(7,2)"), 20.0);  // the end segments extend linearly
  EXPECT_EQ(value_of("crv(7,-1)"), -10.0);
  rg(kCurrentTime) = 0.25;
  EXPECT_EQ(value_of("crv(7)"), 2.5);  // the ID alone: at the current time
  // A tabulated look-up writes nothing, so another thread may make it too.
  EXPECT_EQ(real(1, 2), 0.0);
  EXPECT_EQ(real(1, 4), 0.0);
}

TEST_F(Functions, WhileTheDeckIsReadACurveCallNamesItsCurve) {
  make_store({"t*1"});
  ig(kModelBuildPhase) = -1;
  EXPECT_EQ(value_of("crv(5)"), -5.0);
  EXPECT_EQ(ig(kReferencedCurveId), 5);
}

TEST_F(Functions, FunctionsCallFunctionsAndInheritTheirKind) {
  make_store({"t*1", "crv(8)*2"});
  word(2, 4) = 3;  // function 8 depends on the point
  rg(kCurrentTime) = 0.5;
  expression_variable(kVarTime) = 0.5;
  EXPECT_EQ(lookup(3), 1.0);
  EXPECT_EQ(word(3, 4), 3);
  EXPECT_EQ(value_of("fcn(9)+crv(7,0.1)"), 2.0);
}

TEST_F(Functions, AFunctionCallingItselfReadsItsPreviousValue) {
  make_store({"crv(8)+1"});
  rg(kTimeStep) = 0.1;
  for (int k = 1; k <= 3; ++k) {
    rg(kCurrentTime) = 0.1 * k;
    EXPECT_EQ(lookup(2), static_cast<double>(k));
  }
  compile("dfcn(8)");
  EXPECT_NEAR(evaluate()[0], 10.0, 1e-9);  // the last rate: 1 per 0.1
}

TEST_F(Functions, IntegrationOnceGivesTheLinearRamp) {
  make_store({"1.5*2"});  // c = 3
  word(2, 7) = 1;
  real(2, 2) = 2.0;  // v0
  rg(kTimeStep) = 0.1;
  EXPECT_EQ(lookup(2), 2.0);  // at the start time: v0
  for (int k = 1; k <= 10; ++k) {
    rg(kCurrentTime) = 0.1 * k;
    EXPECT_NEAR(lookup(2), 2.0 + 3.0 * 0.1 * k, 1e-12) << k;
    EXPECT_NEAR(lookup(2), 2.0 + 3.0 * 0.1 * k, 1e-12) << k;  // once per time
  }
  EXPECT_EQ(real(2, 4), 3.0);  // the integrand
}

TEST_F(Functions, IntegrationTwiceGivesTheFallingBody) {
  make_store({"9.81"});  // a value list: integrated all the same
  word(2, 7) = 2;
  const double dt = 0.01;
  rg(kTimeStep) = dt;
  for (int n = 1; n <= 50; ++n) {
    rg(kCurrentTime) = dt * n;
    EXPECT_NEAR(lookup(2), 9.81 * dt * dt * n * (n + 1) / 2.0, 1e-12) << n;
  }
}

TEST_F(Functions, RateOfAPlainFunction) {
  make_store({"1+1"});
  real(2, 2) = 1.0;
  rg(kTimeStep) = 0.1;
  rg(kCurrentTime) = 0.1;
  lookup(2);
  EXPECT_NEAR(real(2, 4), 10.0, 1e-12);
  EXPECT_EQ(real(2, 6), 0.1);
  real(2, 2) = 1.0;
  rg(kTimeStep) = 0.0;
  rg(kCurrentTime) = 0.2;
  lookup(2);
  EXPECT_EQ(real(2, 4), 1e20);
}

TEST_F(Functions, ThePerTimeCacheAnswersUnlessTheFunctionDependsOnThePoint) {
  make_store({"x*1"});
  rg(kCurrentTime) = 0.5;
  expression_variable(kVarX) = 1.0;
  EXPECT_EQ(lookup(2), 1.0);
  expression_variable(kVarX) = 2.0;
  EXPECT_EQ(lookup(2), 1.0);  // same time: the cached value
  std::array<double, kSlotPositions> result{};
  function_evaluate_(2, result, 0, 0, 1, 1);  // no cache answer
  EXPECT_EQ(result[0], 2.0);
  word(2, 4) = 3;
  expression_variable(kVarX) = 3.0;
  EXPECT_EQ(lookup(2), 3.0);
}

TEST_F(Functions, TheScratchSlotNeverWritesTheWordsOfRecordOne) {
  make_store({"t*1"});
  word(1, 4) = 2;  // even when record 1 holds a function
  rg(kCurrentTime) = 0.5;
  compile("2*3");
  evaluate(1, 0);
  for (int w = 1; w <= 10; ++w) EXPECT_EQ(real(1, w), 0.0) << w;
}

TEST_F(Functions, ReferencesBetweenFunctionsThatAreAllowed) {
  // Self references, references to curves and through integrated functions.
  make_store({"crv(8)+crv(7)", "crv(10)*2", "crv(9)+1"});
  word(4, 7) = 1;  // function 10 is integrated: no recursion through it
  ig(kInputErrorFlag) = 0;
  check_function_references_();
  EXPECT_EQ(ig(kInputErrorFlag), 0);  // nothing refused, the run goes on
  // The self reference reads the function's previous value (0 at first).
  rg(kCurrentTime) = 0.5;
  EXPECT_EQ(lookup(2), 5.0);
  rg(kCurrentTime) = 0.75;
  EXPECT_EQ(lookup(2), 12.5);
}

TEST_F(FunctionsDeathTest, AFunctionReachingItselfThroughOthersIsRefused) {
  make_store({"crv(9)+1", "fcn(10)*2", "crv(8)-t"});
  EXPECT_STOP_SAYING(check_function_references_(),
                     "Invalid function/curve ID referenced in \\*FUNCTION with ID=");
}

TEST_F(FunctionsDeathTest, ComputedReferencesThatRecurseStop) {
  make_store({"crv(4+5)+1", "crv(4+4)*2"});
  check_function_references_();  // the IDs are known only when evaluated
  rg(kCurrentTime) = 0.5;
  EXPECT_STOP_SAYING(lookup(2), "Invalid function/curve ID referenced in \\*FUNCTION");
}

TEST_F(FunctionsDeathTest, AMissingCurveStops) {
  make_store({"crv(99)*1"});
  compile("crv(99)");
  EXPECT_STOP_SAYING(evaluate(), "Invalid curve/function ID");
  EXPECT_STOP_SAYING(lookup(2), "Invalid function/curve ID referenced in \\*FUNCTION with ID=8");
}

TEST_F(Functions, QueriesThatNeedNoModel) {
  make_store({"t*1"});
  expression_variable(kVarElement) = 0.0;
  expression_variable(kVarHistoryBase + 2) = 4.5;
  EXPECT_EQ(value_of("hist(2)"), 4.5);
  EXPECT_EQ(value_of("-hist(2)"), -4.5);
  EXPECT_EQ(value_of("fuser(1,5)"), 5.0);
  ig(kModelBuildPhase) = 1;
  EXPECT_EQ(value_of("fuser(1,5)"), 0.0);
  // The surface queries are skipped on request.
  compile("volfs(1)+dist_surf()");
  std::array<double, kSlotPositions> result{};
  function_evaluate_(1, result, 0, 1, 2, 1);
  EXPECT_EQ(result[0], 1e20);
}

TEST_F(FunctionsDeathTest, ModelQueriesStopUntilTheModelCanAnswer) {
  make_store({"t*1"});
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"wip(3)", "Invalid operation[[:space:]]+wip"},
      {"we", "Invalid operation[[:space:]]+we"},
      {"axs(1)", "Invalid sensor ID"},  // no sensor has ID 1
      {"fxc(2)", "Invalid operation[[:space:]]+fxc"},
      {"dxp(1)", "Invalid operation[[:space:]]+dxp"},
      {"fxj(1)", "Invalid operation[[:space:]]+fxj"},
  };
  for (const Case& c : cases) {
    compile(c.text);
    EXPECT_STOP_SAYING(evaluate(), c.message) << c.text;
  }
}

TEST_F(Functions, TheContactWorkerMayEvaluateAtTheSameTime) {
  make_store({"1.5*2", "crv(7,0.5)+t*0"});
  word(2, 7) = 1;
  real(2, 2) = 2.0;
  rg(kTimeStep) = 0.1;
  rg(kCurrentTime) = 0.1;
  std::vector<std::thread> workers;
  std::vector<double> seen(8, 0.0), curve(8, 0.0);
  for (int w = 0; w < 8; ++w)
    workers.emplace_back([&, w] {
      for (int k = 0; k < 200; ++k) {
        seen[w] = lookup(2);
        curve[w] = lookup(3);
      }
    });
  for (auto& t : workers) t.join();
  for (int w = 0; w < 8; ++w) {
    EXPECT_NEAR(seen[w], 2.3, 1e-12);  // integrated exactly once at this time
    EXPECT_EQ(curve[w], 5.0);
  }
}

}  // namespace
