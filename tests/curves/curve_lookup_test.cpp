// Lookups into the curve store: interpolation, inverse lookups, extrema,
// integrals, the necking strain, the per-cycle pass and lookups from
// several threads at once.
#include <array>
#include <atomic>
#include <cmath>
#include <thread>

#include "curve_test_support.h"

namespace {

// Tests add their curves and functions first, then call build, and only then look values up.
// Records are numbered in the order of adding, which is why many tests pass 1, 2 and so on
// directly as record numbers.
class CurveLookup : public CurveTest {
 protected:
  // Builds the store and leaves the model-build phase.
  static void build() {
    init_load_curve_();
    // Some lookups depend on this flag: the value cache slot, for instance, is ignored while it is
    // 1.
    ig(kModelBuildPhase) = 0;
  }
  // The context 0 makes a missing ID answer 0 instead of stopping the run.
  static int32_t record_of(int32_t id) { return curve_u2i_(id, 0); }
};
using CurveLookupDeathTest = CurveLookup;

// At x = 1 curve 2 has a kink: the segment ending there has slope 10, the one starting there slope
// 0, and 10 is expected. Outside the data the end segment goes on, so curve 1 gives -10 at x = -1.
TEST_F(CurveLookup, InterpolationExtendsTheEndSegmentsAndTakesTheSegmentEndingAtAPoint) {
  add_curve(1, {{0, 0}, {1, 10}});
  add_curve(2, {{0, 0}, {1, 10}, {2, 10}});
  build();
  struct Case {
    int32_t id;
    double x, value, slope;
  } cases[] = {
      {1, 0.5, 5, 10}, {1, -1, -10, 10}, {1, 2, 20, 10}, {2, 1, 10, 10}, {2, 1.5, 10, 0},
  };
  for (const Case& c : cases) {
    double v = 0, s = 0;
    load_curve_slope_(record_of(c.id), c.x, v, s);
    EXPECT_DOUBLE_EQ(v, c.value) << c.id << " at " << c.x;
    EXPECT_DOUBLE_EQ(s, c.slope) << c.id << " at " << c.x;
    EXPECT_DOUBLE_EQ(value(record_of(c.id), c.x), c.value);
    EXPECT_DOUBLE_EQ(curve_value_(record_of(c.id), c.x), c.value);
  }
  // A lookup writes nothing into the record, so any thread may make it.
  EXPECT_EQ(real(1, 2), 0.0);
  EXPECT_EQ(real(1, 4), 0.0);
}

TEST_F(CurveLookup, IdLookupIsSilentWithoutContext) {
  add_curve(5, {{0, 0}, {1, 1}});
  build();
  EXPECT_EQ(curve_u2i_(5, 0), 1);
  for (int32_t id : {0, -3, 4, 6, 1000}) EXPECT_EQ(curve_u2i_(id, 0), 0) << id;
}

// IDs up to 2^31 - 1 cost no map of their size: the map stays small and the
// large IDs are found through the sorted records.
TEST_F(CurveLookup, LargeIdsAreHeldSparse) {
  constexpr int32_t kLargest = 2147483647;
  add_curve(kLargest, {{0, 0}, {1, 10}});
  add_curve(5, {{0, 1}, {1, 1}});
  add_curve(2000000000, {{0, 2}, {1, 2}});
  FunctionCard f;
  f.id = kLargest - 1;
  f.expression = "crv(2147483647, t) + 1";
  add_function(f);
  build();
  // A map indexed directly up to the largest ID would need over two billion entries; at most 65536
  // are allowed here.
  EXPECT_LE(db_capacity(kPoolI, slot::ip_lc_u2i), int64_t{1} << 16);
  EXPECT_EQ(record_of(5), 2);
  EXPECT_EQ(record_of(kLargest), 1);
  EXPECT_EQ(record_of(2000000000), 3);
  EXPECT_EQ(record_of(kLargest - 1), 4);
  // These are direct neighbours of stored IDs, so a search that settles for the nearest record
  // would be caught.
  for (int32_t id : {6, 1999999999, 2000000001, kLargest - 2}) EXPECT_EQ(record_of(id), 0) << id;
  double value = 0.0;
  load_curve_(record_of(kLargest), 0.5, value);
  EXPECT_EQ(value, 5.0);
  rg(kCurrentTime) = 0.5;
  // The expression reads t from this variable, so it is set along with the current time. The curve
  // gives 5 at 0.5 and the function adds 1.
  expression_variable(kVarTime) = 0.5;
  std::array<double, kSlotPositions> result{};
  function_evaluate_(record_of(kLargest - 1), result, 0, 0, 2, 1);
  EXPECT_EQ(result[0], 6.0);
}

TEST_F(CurveLookupDeathTest, IdLookupWithContextStopsOnAMissingId) {
  add_curve(5, {{0, 0}, {1, 1}});
  build();
  EXPECT_STOP_SAYING(curve_u2i_(6, 9), "Invalid curve/function ID");
}

TEST_F(CurveLookup, Extrema) {
  add_curve(1, {{0, -1}, {1, -3}});
  add_curve(2, {{0, 1}, {1, 3}, {2, 3}});
  add_curve(3, {{0, 5}, {1, 1}, {2, 3}});
  add_curve(4, {{-1, 2}, {1, 0}, {2, 0}, {4, 8}});
  build();
  EXPECT_EQ(curve_max_f_(1), 0.0);  // all ordinates negative
  EXPECT_EQ(curve_max_f_(2), 3.0);
  EXPECT_EQ(curve_xmin_fmax_(2), 1.0);  // the earlier of two equal maxima
  double lo = 0, hi = 0;
  load_curve_min_max_(3, 0, 2, lo, hi);  // the first pair is not looked at
  EXPECT_EQ(lo, 1.0);
  EXPECT_EQ(hi, 3.0);
  // No pair lies between 5 and 6, so the start values come back with lo above hi. A caller can
  // recognise an empty range by that.
  load_curve_min_max_(3, 5, 6, lo, hi);
  EXPECT_EQ(lo, 1e20);
  EXPECT_EQ(hi, -1e20);
  EXPECT_EQ(curve_xmin_f0_(4), 1.0);
  // Curve 2 has no pair with ordinate 0, and 1e20 stands for not found. The extended end segment,
  // which would cross zero at -0.5, does not count.
  EXPECT_EQ(curve_xmin_f0_(2), 1e20);
  // The segments of curve 4 have slopes -1, 0 and 4. Curve 1 only falls, with slope -2, and its
  // answer is 0 rather than a negative slope.
  EXPECT_EQ(curve_max_slope_(4), 4.0);
  EXPECT_EQ(curve_max_slope_(1), 0.0);
  double r = 0;
  curve_max_f_over_x_(4, r);
  EXPECT_EQ(r, 2.0);  // 8 / 4; the pair at x = -1 gives -2
  EXPECT_EQ(curve_end_(4), 4.0);
  // Only four records exist, so record 9 answers 1e20.
  EXPECT_EQ(curve_end_(9), 1e20);
}

TEST_F(CurveLookup, IntegralFollowsTheExtendedEndSegments) {
  add_curve(1, {{0, 0}, {1, 2}});
  std::vector<std::pair<double, double>> square;
  const double h = 0.01;
  for (int k = 0; k <= 100; ++k) square.emplace_back(k * h, (k * h) * (k * h));
  add_curve(2, square);
  build();
  // The curve is y = 2x, also beyond its last point at x = 1, so the integral is 2.0^2 - 0.5^2 =
  // 3.75.
  EXPECT_NEAR(integrate_curve_(1, 0.5, 2.0), 3.75, 1e-12);
  EXPECT_NEAR(integrate_curve_(1, -1.0, 0.0), -1.0, 1e-12);  // y = 2x below the data
  EXPECT_NEAR(integrate_curve_(1, 0.25, 0.75), 0.5, 1e-12);
  // The trapezoid rule of x^2 with step h: 1/3 + h^2/6.
  EXPECT_NEAR(integrate_curve_(2, 0.0, 1.0), 1.0 / 3.0 + h * h / 6.0, 1e-12);
}

TEST_F(CurveLookup, InverseLookupAndSlopeAtAnOrdinate) {
  add_curve(1, {{0, 0}, {1, 10}});
  add_curve(2, {{0, 0}, {1, 10}, {2, 10}, {3, 20}});
  build();
  double x = -7;
  load_curve_x_f_(1, 5, x);
  EXPECT_DOUBLE_EQ(x, 0.5);
  load_curve_x_f_(1, 20, x);
  EXPECT_DOUBLE_EQ(x, 2.0);
  double slope = 0;
  x = 0;
  // The ordinate 15 lies on the segment from (2, 10) to (3, 20), halfway along, which gives x =
  // 2.5 and slope 10.
  load_curve_df_f_(2, 15, slope, x, 0.001, kVarPlasticStrain);
  EXPECT_DOUBLE_EQ(x, 2.5);
  EXPECT_DOUBLE_EQ(slope, 10.0);
  load_curve_df_f_(2, 10, slope, x, 0.001, kVarPlasticStrain);
  EXPECT_DOUBLE_EQ(x, 1.0);  // the first segment reaching 10
}

TEST_F(CurveLookup, SearchOfAFunctionStepsToTheOrdinate) {
  // Depends on a coordinate too: a field function, evaluated at every lookup.
  add_function({.id = 3, .expression = "2*epsp+0*x"});
  build();
  const int32_t r = record_of(3);
  ASSERT_EQ(function_type_(r), kCurveField);
  double slope = 0, x = 0;
  // For an evaluated function x is also an input: the search starts from its value, here 0, and
  // moves in steps of 0.001.
  load_curve_df_f_(r, 1.0, slope, x, 0.001, kVarPlasticStrain);
  EXPECT_NEAR(x, 0.5, 1e-9);
  EXPECT_NEAR(slope, 2.0, 1e-9);
  // Downwards from above the target.
  x = 2.0;
  load_curve_df_f_(r, 1.0, slope, x, 0.01, kVarPlasticStrain);
  EXPECT_NEAR(x, 0.5, 1e-9);
  EXPECT_NEAR(slope, 2.0, 1e-9);
}

TEST_F(CurveLookupDeathTest, SearchOfAFunctionThatNeverReachesTheOrdinateStops) {
  add_function({.id = 3, .expression = "0*epsp+0*x+1"});
  build();
  const int32_t r = record_of(3);
  double slope = 0, x = 0;
  EXPECT_STOP_SAYING(load_curve_df_f_(r, 5.0, slope, x, 0.5, kVarPlasticStrain),
                     "monotonically increasing stress-strain curve");
}

// The search that does not stop answers false instead (worker threads report
// it after their pass); a function that reaches the ordinate answers true.
TEST_F(CurveLookup, SearchThatDoesNotStopAnswersWhetherTheOrdinateWasReached) {
  add_function({.id = 3, .expression = "0*epsp+0*x+1"});
  add_function({.id = 4, .expression = "2*epsp+0*x"});
  build();
  double slope = 0, x = 0;
  EXPECT_FALSE(load_curve_df_f_reached_(record_of(3), 5.0, slope, x, 0.5, kVarPlasticStrain));
  // A step of zero cannot advance the search, yet it must return false rather than loop forever.
  EXPECT_FALSE(load_curve_df_f_reached_(record_of(3), 5.0, slope, x, 0.0, kVarPlasticStrain));
  // Restarts from 0 so that the result does not depend on where the failed searches left x.
  x = 0;
  EXPECT_TRUE(load_curve_df_f_reached_(record_of(4), 1.0, slope, x, 0.001, kVarPlasticStrain));
  EXPECT_NEAR(x, 0.5, 1e-9);
}

TEST_F(CurveLookup, NeckingStrainIsTheConsidereStrain) {
  std::vector<std::pair<double, double>> power, exponential;
  for (int k = 0; k <= 2500; ++k) {
    const double e = k * 0.001;
    power.emplace_back(e, std::pow(e, 0.2));
    exponential.emplace_back(e, std::exp(2 * e));
  }
  add_curve(1, power);
  add_curve(2, {{0, 1}, {3, 4}});
  add_curve(3, {{0, 0}, {3, 30}});
  add_curve(4, exponential);
  build();
  EXPECT_NEAR(necking_strain_(1), 0.2, 0.0011);
  // The curve 1 + e has slope 1 and stress 1 at the start, so the condition holds in the first
  // step and its midpoint is returned. The step is a float constant, hence the cast.
  EXPECT_DOUBLE_EQ(necking_strain_(2), static_cast<double>(0.001f) / 2);
  // For 10 e the slope 10 meets the stress at e = 1, and the midpoint of the step that follows is
  // 1.0005.
  EXPECT_NEAR(necking_strain_(3), 1.0005, 1e-6);
  // The slope of exp(2e) is twice its stress everywhere, so necking is never reached and 1e20 is
  // returned.
  EXPECT_EQ(necking_strain_(4), 1e20);
}

TEST_F(CurveLookup, NeckingStrainOfAFunctionEvaluatesItAtEachStrain) {
  add_function({.id = 6, .expression = "(epsp+0.001)^0.2+0*x"});
  build();
  // The shift by 0.001 inside the power moves the necking strain down by the same amount, to
  // 0.199.
  EXPECT_NEAR(necking_strain_(record_of(6)), 0.2 - 0.001, 0.0011);
}

TEST_F(CurveLookup, UserFunctionHook) {
  const double v[] = {7.0, 2.0, 3.0};
  EXPECT_EQ(fuser_(1, v), 7.0);
  EXPECT_EQ(fuser_(3, v), 0.0);
  EXPECT_EQ(fuser_(1, {}), 0.0);
}

TEST_F(CurveLookupDeathTest, UserFunctionOfAMissingNodeStops) {
  const double v[] = {5.0, 2.0, 3.0};
  EXPECT_STOP_SAYING(fuser_(2, v), "Invalid node ID");
}

TEST_F(CurveLookup, LoadFunctionSetsTheFiveVariables) {
  add_curve(1, {{0, 0}, {1, 10}});
  // Each variable has its own power of ten, so the result 54321 shows digit by digit that every
  // argument reached its own variable; two swapped arguments would swap two digits.
  add_function({.id = 2, .expression = "p+10*epsp+100*sigy0+1000*T+10000*dmg"});
  build();
  const int32_t index = record_of(2);
  ASSERT_EQ(function_type_(index), kCurveField);
  const double x = 0, p = 1, epsp = 2, sigy0 = 3, t = 4, dmg = 5;
  double v = 0;
  load_function_(&index, &x, &v, &p, &epsp, &sigy0, &t, &dmg);
  EXPECT_EQ(v, 54321.0);
  const int32_t curve = 1;
  const double half = 0.5;
  // For a tabulated curve the same call interpolates at x and the five variables have no
  // influence.
  load_function_(&curve, &half, &v, &p, &epsp, &sigy0, &t, &dmg);
  EXPECT_EQ(v, 5.0);
}

TEST_F(CurveLookup, ValueCacheSlotAnswersOnceTheModelIsBuilt) {
  add_curve(1, {{0, 0}, {1, 10}});
  build();
  // With slot 5 in the record, the value comes from field variable 5, which holds 42, and not from
  // the points, which would give 5.
  word(1, kCurveCacheSlot) = 5;
  expression_variable(kVarFieldBase + 5) = 42.0;
  EXPECT_EQ(value(1, 0.5), 42.0);
  ig(kModelBuildPhase) = 1;
  EXPECT_EQ(value(1, 0.5), 5.0);
}

TEST_F(CurveLookup, PerCyclePassEvaluatesTimeCurvesAndFunctions) {
  add_curve(1, {{0, 0}, {1, 10}});
  add_function({.id = 2, .expression = "3*t"});  // dimensionless abscissa: not tabulated
  build();
  // Makes sure the function is evaluated by the pass; a tabulated one would take the path of curve
  // 1 and leave expressions untested.
  ASSERT_EQ(function_type_(2), kCurveExpression);
  rg(kCurrentTime) = 0.25;
  expression_variable(kVarTime) = 0.25;
  load_curve_f_of_t_();
  EXPECT_DOUBLE_EQ(real(1, kCurveLastValue), 2.5);
  EXPECT_DOUBLE_EQ(real(1, kCurveLastSlope), 10.0);
  EXPECT_DOUBLE_EQ(real(2, kCurveLastValue), 0.75);
  // End of the cycle: the argument word of evaluated functions is cleared.
  word(2, kCurveArgument) = 1;
  word(1, kCurveArgument) = 1;
  load_curve_output_mark_();
  EXPECT_EQ(word(2, kCurveArgument), 0);
  // The tabulated curve keeps its argument word; only the evaluated function loses it.
  EXPECT_EQ(word(1, kCurveArgument), 1);
}

TEST_F(CurveLookup, LookupsFromSeveralThreadsAgree) {
  add_curve(1, {{0, 0}, {1, 10}});
  add_function({.id = 2, .expression = "p*2+0*x"});
  build();
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &wrong] {
      const int32_t curve = 1, function = 2;
      for (int k = 0; k < 5000; ++k) {
        // p differs between threads at the same k, so expression variables shared between threads
        // would show up as wrong results. x runs to 4.999, well past the last point at 1, so the
        // extended segment is used too.
        const double x = 0.001 * k, p = t + k, zero = 0;
        double v = 0, f = 0;
        load_curve_(curve, x, v);
        load_function_(&function, &x, &f, &p, &zero, &zero, &zero, &zero);
        if (std::fabs(v - 10 * x) > 1e-12 || f != 2 * p) ++wrong;
      }
    });
  // The workers only count mismatches; the check waits until all of them have ended.
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(CurveLookup, RecordWordsAndEvaluationPosition) {
  add_curve(1, {{0, 0}, {1, 1}});
  add_function({.id = 2, .expression = "x+2*Y", .integration = 1});
  build();
  EXPECT_EQ(function_type_(1), kCurveTabulated);
  EXPECT_EQ(function_diff_level_(2), 1);
  EXPECT_EQ(lc_arg_type_(2), 0);
  const double current[3] = {1, 2, 3}, initial[3] = {4, 5, 6};
  // Lower-case coordinates take the current position and upper-case ones the initial position, so
  // Y becomes 5 and not 2.
  set_evaluation_position_(current, initial);
  EXPECT_EQ(expression_variable(kVarX), 1.0);
  EXPECT_EQ(expression_variable(kVarZ), 3.0);
  EXPECT_EQ(expression_variable(177), 5.0);  // Y
}

TEST_F(CurveLookup, PartCachesAreResetEveryCycle) {
  ig(kPartCount) = 2;
  db_expand(slot::ip_part_rdata, 2000);
  // Each of the two parts takes 1000 words, so 1054 and 1056 are words 54 and 56 of part 2. They
  // get nonzero values first so that the reset is visible.
  db_at(slot::ip_part_rdata, 1054) = 3;
  db_at(slot::ip_part_rdata, 1056) = 4;
  function_reset_();
  EXPECT_EQ(db_at(slot::ip_part_rdata, 1054), 0.0);
  EXPECT_EQ(db_at(slot::ip_part_rdata, 1055), 0.0);
  EXPECT_EQ(db_at(slot::ip_part_rdata, 1056), -1.0);
  // Word 56 of part 1 must be reset too, which shows that the pass covers both parts.
  EXPECT_EQ(db_at(slot::ip_part_rdata, 56), -1.0);
}

}  // namespace
