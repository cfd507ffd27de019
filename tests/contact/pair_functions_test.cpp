// What the pair reads from the rest of the model: friction and wear
// functions evaluated at the contact variables it publishes, and the
// mass-scaling factor of a triangle's element.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "expressions.h"
#include "globals.h"
#include "pair_fixture.h"

namespace {

using pair_test::FlatPair;
using pair_test::PairModel;
using pair_test::Vec3;

class PairFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    set_global_defaults_();
    db_reset_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(4096, pool);
    ig(kModelBuildPhase) = 0;
    ig(kLogFilesFlag) = 0;
  }
  void TearDown() override { db_reset_(); }

  // A tabulated curve of (x, y) pairs with the given argument type.
  static int32_t curve(const std::vector<std::pair<double, double>>& pairs, int32_t argument = 0) {
    const int32_t index = ig(kCurveCount) + 1;
    const int64_t first_pair = db_filled_length(kPoolR, slot::ip_lc_val) / 2 + 1;
    std::vector<double> values;
    for (auto [x, y] : pairs) values.insert(values.end(), {x, y});
    db_append(slot::ip_lc_val, values);
    std::vector<int32_t> record(kCurveRecordWords, 0);
    record[kCurveUserId - 1] = 100 + index;
    record[kCurveFirstPair - 1] = static_cast<int32_t>(first_pair);
    record[kCurveLastPair - 1] = static_cast<int32_t>(first_pair + pairs.size() - 1);
    record[kCurveKind - 1] = kCurveTabulated;
    record[kCurveArgument - 1] = argument;
    db_append(slot::ip_lc_idat, record);
    db_expand(slot::ip_lc_rdat, kCurveRecordWords);
    ig(kCurveCount) = index;
    return index;
  }

  static int32_t run(PairModel& m, const CsupPairCall& c) {
    const CsupPairArrays a = m.arrays();
    double distance;
    return csup_triangle_to_triangle_(c, a, distance);
  }
};

TEST_F(PairFunctions, FrictionFunctionOfPressureOrTemperature) {
  // mu = y(x) with y = x / 10: at the contact pressure 0.5 k p = 5 it is 0.5,
  // so the spring (trial force 2.5) slips at 1.25; of the mean face
  // temperature 200 it is 20 and the spring sticks.
  for (const int32_t argument : {0, 3}) {
    const int32_t mu = curve({{0.0, 0.0}, {10.0, 1.0}}, argument);
    FlatPair p(-0.01);
    for (int32_t n : p.own_nodes) p.m.move(n, {0.1, 0, 0});
    p.m.face_record(1).temperature = 300.0;
    p.m.face_record(2).temperature = 100.0;
    p.m.build();
    p.m.pene[0] = 0.01f;
    CsupPairCall c = p.m.call(p.point, p.master);
    c.friction_function = mu;
    ASSERT_EQ(run(p.m, c), p.master);
    double fx = 0.0;
    for (int32_t n : p.own_nodes) fx += p.m.node_force(n)[0];
    EXPECT_NEAR(fx, argument == 3 ? -2.5 : -1.25, 1e-5) << argument;
  }
}

TEST_F(PairFunctions, ContactVariablesArePublished) {
  // The published pressure is 0.5 k p for a pair whose reversed part pair
  // has another command (side weight 1) and k p when both directions are
  // the same command (2), whatever the triangle's force weight.
  const int32_t mu = curve({{0.0, 0.2}, {1.0, 0.2}});
  for (const double weight : {1.0, 2.0}) {
    FlatPair p(-0.01);
    for (int32_t n : p.own_nodes) p.m.move(n, {0.03, 0.04, -0.001});
    p.m.face_record(1).temperature = 300.0;
    p.m.face_record(2).temperature = 100.0;
    p.m.build();
    p.m.pene[0] = 0.01f;
    CsupPairCall c = p.m.call(p.point, p.master, 1000.0);
    c.friction_function = mu;
    c.side_weight = weight;
    c.w_tri = 2.0;
    ASSERT_EQ(run(p.m, c), p.master);
    const double penetration = 0.011;
    EXPECT_NEAR(expression_variable(kVarPressure), 0.5 * weight * 1000.0 * penetration, 1e-6);
    EXPECT_NEAR(expression_variable(kVarTemperature), 200.0, 1e-12);
    // Position: the mean of the triangle's nodes now and initially.
    EXPECT_NEAR(expression_variable(kVarX), 1.0 / 3.0 + 0.03, 1e-12);
    EXPECT_NEAR(expression_variable(kVarY), 1.0 / 3.0 + 0.04, 1e-12);
    EXPECT_NEAR(expression_variable(kVarZ), -0.011, 1e-12);
    EXPECT_NEAR(expression_variable(176), 1.0 / 3.0, 1e-12);  // X
    EXPECT_NEAR(expression_variable(178), -0.01, 1e-12);      // Z
    // Relative velocity (motion / dt) and its sliding part.
    const double dt = p.m.time_step;
    EXPECT_NEAR(expression_variable(kVarVx), 0.03 / dt, 1e-6);
    EXPECT_NEAR(expression_variable(kVarVx + 1), 0.04 / dt, 1e-6);
    EXPECT_NEAR(expression_variable(kVarVx + 2), -0.001 / dt, 1e-6);
    EXPECT_NEAR(expression_variable(169), 0.05 / dt, 1e-6);  // vtang
  }
}

TEST_F(PairFunctions, WearOfBothSides) {
  // Wear functions of value 3 (point side) and 5 (master side) at argument
  // 0: volume w_tri f A_w dt per face, shared out to the face's nodes; the
  // list variant doubles it for a one-way command.
  const int32_t point_side = curve({{0.0, 3.0}, {1.0, 3.0}});
  const int32_t master_side = curve({{0.0, 5.0}, {1.0, 5.0}});
  for (const int variant : {0, 1, 2}) {  // projection, list two-way, list one-way
    FlatPair p(-0.01);
    p.m.build();
    p.m.pene[0] = 0.01f;
    CsupPairCall c = p.m.call(p.point, p.master);
    c.wear_function_point = point_side;
    c.wear_function_master = master_side;
    CsupListCall l;
    l.location[0] = l.location[1] = 1.0f / 3.0f;
    l.one_way = variant == 2;
    const CsupPairArrays a = p.m.arrays();
    double distance;
    const int32_t got = variant == 0 ? csup_triangle_to_triangle_(c, a, distance)
                                     : csup_triangle_to_triangle_gpu_(c, l, a, distance);
    ASSERT_EQ(got, p.master);
    const double scale = (variant == 2 ? 2.0 : 1.0) * 0.25 * p.m.time_step;
    EXPECT_NEAR(p.m.fwear[1], 3.0 * scale, 1e-6 * scale) << variant;  // the point's face
    EXPECT_NEAR(p.m.fwear[0], 5.0 * scale, 1e-6 * scale) << variant;
    double own = 0.0, master = 0.0;
    for (int32_t n : p.own_nodes) own += p.m.wear[n - 1];
    for (int32_t n : p.master_nodes) master += p.m.wear[n - 1];
    EXPECT_NEAR(own, 3.0 * scale, 1e-6 * scale) << variant;
    EXPECT_NEAR(master, 5.0 * scale, 1e-6 * scale) << variant;
  }
}

TEST_F(PairFunctions, MassScaleFactorOfATriangle) {
  // sqrt(1 + s) max(m, 1): m the element's mass-scaling factor, s its
  // selective-mass-scaling contact factor; shells have neither.
  const int32_t elements = 3;
  db_expand(slot::ip_hexl_mscale, 2 * elements);
  db_expand(slot::ip_hexl_sms, 2 * elements);
  db_expand(slot::ip_csup_element, 2 * 4);
  const struct {
    int32_t family;
    double m, s;
    bool sms_on;
    double factor;
  } cases[] = {
      {kHexl, 4.0, 0.44, true, 1.2 * 4.0},
      {kHexl, 0.5, 0.0, true, 1.0},
      {kHexl, 4.0, 0.44, false, 4.0},
      {100, 4.0, 0.44, true, 1.0},
  };
  int32_t t = 0;
  for (const auto& c : cases) {
    ++t;
    const int32_t e = std::min(t, elements);
    db_at(slot::ip_hexl_mscale, 2 * e - 1) = c.m;
    db_at(slot::ip_hexl_sms, 2 * e) = static_cast<float>(c.s);
    db_at(slot::ip_csup_element, 2 * t - 1) = e;
    db_at(slot::ip_csup_element, 2 * t) = c.family;
    ig(kSelectiveMassScaling) = c.sms_on ? 1 : 0;
    EXPECT_NEAR(csup_mscale_factor_(t), c.factor, 1e-6) << t;
  }
  // In the demand of a pair: the point's element has m = 4, so its contact
  // time is 0.04 and the demand for a minimum step of 0.05 is 4 (1/4)^2.
  ig(kSelectiveMassScaling) = 0;
  db_at(slot::ip_hexl_mscale, 1) = 4.0;
  FlatPair p(-0.01);
  p.m.min_time_step = 0.05;
  p.m.build();
  p.m.element[2 * (p.own - 1)] = 1;
  p.m.element[2 * (p.own - 1) + 1] = kHexl;
  p.m.pene[0] = 0.01f;
  ASSERT_EQ(run(p.m, p.m.call(p.point, p.master)), p.master);
  EXPECT_NEAR(p.m.mscale[2], 4.0 * 0.0625, 1e-6);  // the point's face
}

}  // namespace
