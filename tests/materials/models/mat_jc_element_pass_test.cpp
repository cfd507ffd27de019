// The one-pass update of a Johnson-Cook element (mat_jc_element_pass_, the
// CPU stage's path for a card without damage model and equation of state)
// against the general element body (element_update_ with the element update
// mat_jc_element_): the same stress, history, point energies, energy sum and
// outcome bit for bit, cycle after cycle, over elements that yield, harden,
// heat and soften, meet a NaN or an oversized increment, or leave a stress
// beyond the range.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "materials/element_pass_test_support.h"
#include "lanes.h"
#include "materials/material_test_support.h"
#include "materials/element_update.h"

namespace {

using element_pass_test::expect_same_cycle;
using element_pass_test::next_increments;
using element_pass_test::pass_context;
using element_pass_test::PassElement;

// The stage's Johnson-Cook element body without damage.
struct JcWhole {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = true;
  void element(const ElementUpdateContext& c, const ElementData& d, int32_t nip, int32_t& counter,
               double*) const {
    mat_jc_element_(nip, d.strain, d.deps, d.stress, counter, d.history, c.nsv, c.record, c.dt,
                    NoDamage{});
  }
};

struct PassCase {
  const char* name;
  JcCard card;
  int32_t nip;
  int32_t nsv = hist_slot::kJcCount;
  bool eint = true;        // the class keeps point energies
  int32_t nan_cycle = -1;  // cycle whose increment at point 1 is NaN
  int32_t big_cycle = -1;  // cycle whose increment at the last point is over the limit
  double range = 1e22;     // stress range of the update
};

// One element at the card's initial point state.
PassElement element_of(const Record& r, int32_t nip, int32_t nsv) {
  PassElement x(nip, nsv);
  for (int32_t p = 0; p < nip; ++p) {
    double* h = x.hist.data() + nsv * p;
    for (int32_t j = hist_slot::kJcCount; j < nsv; ++j) h[j] = 100.0 + j;  // not the model's
    init_mat_jc_point(r.data(), x.stress.data() + 6 * p, h);
    h[hist_slot::kJcVolumeOffset] = 1e-5 * (p % 3);
  }
  return x;
}

class JcElementOnePass : public ::testing::TestWithParam<PassCase> {};

TEST_P(JcElementOnePass, MatchesTheGeneralElementUpdateBitForBit) {
  if (!lanes::wide_lanes()) GTEST_SKIP() << "the one-pass update needs AVX2";
  const PassCase& tc = GetParam();
  const Record r = jc_record(tc.card);
  const double dt = 2e-6;
  const ElementUpdateContext c = pass_context(
      MaterialRoutineRow{true, PointCounter::kEvaluated, {0, 0, 0, 0}, {0, 0, 0, 0}, false, 1},
      r.data(), dt, tc.nip, tc.nsv, tc.range);
  const JcConstants k = jc_constants_(r.data(), dt);
  PassElement general = element_of(r, tc.nip, tc.nsv), pass = element_of(r, tc.nip, tc.nsv);
  int32_t status = 0;
  double stiffness[6] = {}, size = 0.01;
  double sum_general = 0.0, sum_pass = 0.0;
  int32_t outcomes[3] = {};  // updated, over the limit, out of range
  for (int32_t cyc = 0; cyc < 40; ++cyc) {
    next_increments(general, pass, tc.nip, cyc, tc.nan_cycle, tc.big_cycle,
                    [cyc](int32_t p, double* d) { jc_test_increment(p, cyc, d); });
    int32_t checked = 0;
    const int32_t code = element_update_(c, general.data(&status, stiffness, &size, tc.eint), 0,
                                         sum_general, checked, JcWhole{});
    const ::JcElementPass args = pass.pass_args(tc.nsv, tc.eint, c.limit, c.stress_range);
    double adds[8];
    const JcPass outcome = mat_jc_element_pass_(tc.nip, args, k, adds);
    if (outcome == JcPass::kUpdated || outcome == JcPass::kStressOutOfRange)
      for (int32_t p = 0; p < tc.nip; ++p) sum_pass += adds[p];
    ASSERT_NO_FATAL_FAILURE(expect_same_cycle(general, pass, checked, code, outcome, sum_general,
                                              sum_pass, tc.nip, cyc, outcomes));
  }
  EXPECT_EQ(status, 0);
  // Each case reached what it is about.
  EXPECT_GT(outcomes[0], 0);
  EXPECT_EQ(outcomes[1], (tc.nan_cycle >= 0) + (tc.big_cycle >= 0));
  if (tc.range < 1e22) {
    EXPECT_GT(outcomes[2], 0);
    return;  // the stress held below the yield stress
  }
  for (int32_t p = 0; p < tc.nip; ++p)
    EXPECT_GT(pass.hist[tc.nsv * p + hist_slot::kJcPlasticStrain], 0.0) << "point " << p;
}

JcCard linear_card() {  // the Taylor rod's: linear hardening, no rate term, no heat
  JcCard c;
  c.n = 1.0;
  c.m = 1.0;
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JcElementOnePass,
    ::testing::Values(PassCase{"hexahedron", JcCard{}, 8},
                      PassCase{"linear_hexahedron", linear_card(), 8},
                      PassCase{"hot_quadratic_tetrahedron", jc_hot_card(), 4, 10},
                      PassCase{"without_point_energies", jc_hot_card(), 8, 9, false},
                      PassCase{"nan_increment", linear_card(), 8, 8, true, 7},
                      PassCase{"increment_over_limit", JcCard{}, 4, 8, true, -1, 12},
                      PassCase{"stress_out_of_range", JcCard{}, 8, 8, true, -1, -1, 4.2e8}),
    [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

// Known answers: an element of 8 points stretched along x at constant
// volume (no pressure) by the one pass. Once it yields, each point's von
// Mises stress lies on the card's curve at the stored plastic strain and
// filtered rate: (A + B eps_p^n) (1 + C ln(rate / eps0)). The secant return
// is exact for linear hardening; for n != 1 it is close for increments small
// against the plastic strain reached.
struct CurveCase {
  const char* name;
  double n, c;
  double tolerance;  // relative, once the plastic strain is 20 increments on
};

class JcElementOnePassCurve : public ::testing::TestWithParam<CurveCase> {};

TEST_P(JcElementOnePassCurve, StressFollowsTheHardeningAndRateLaw) {
  if (!lanes::wide_lanes()) GTEST_SKIP() << "the one-pass update needs AVX2";
  const CurveCase& tc = GetParam();
  JcCard card;
  card.n = tc.n;
  card.c = tc.c;
  card.eps0 = 1.0;
  const Record r = jc_record(card);
  const double dt = 1e-6, e = 2e-5;  // rate of the increments: 2e / dt = 40 /s
  const JcConstants k = jc_constants_(r.data(), dt);
  PassCase shape{"curve", card, 8};
  PassElement x = element_of(r, shape.nip, shape.nsv);
  for (int32_t p = 0; p < 8; ++p) x.hist[shape.nsv * p + hist_slot::kJcVolumeOffset] = 0.0;
  const double d[6] = {2.0 * e, -e, -e, 0.0, 0.0, 0.0};
  int32_t checked_points = 0;
  for (int32_t cyc = 0; cyc < 600; ++cyc) {
    for (int32_t p = 0; p < 8; ++p)
      for (int i = 0; i < 6; ++i) {
        x.deps[6 * p + i] = d[i];
        x.strain[6 * p + i] += d[i];
      }
    const ::JcElementPass args = x.pass_args(shape.nsv, true, 0.01, 1e22);
    double adds[8];
    ASSERT_EQ(mat_jc_element_pass_(8, args, k, adds), JcPass::kUpdated) << cyc;
    for (int32_t p = 0; p < 8; ++p) {
      const double* s = x.stress.data() + 6 * p;
      const double* h = x.hist.data() + shape.nsv * p;
      const double eps_p = h[hist_slot::kJcPlasticStrain];
      if (eps_p < 20.0 * 2.0 * e) continue;
      const double rate = h[hist_slot::kJcRate];
      const double factor = rate > card.eps0 ? 1.0 + card.c * std::log(rate / card.eps0) : 1.0;
      const double expected = (card.a + card.b * std::pow(eps_p, card.n)) * factor;
      const double mean = (s[0] + s[1] + s[2]) / 3.0;
      EXPECT_NEAR(mean, 0.0, 1e-6 * expected) << "point " << p << " cycle " << cyc;
      double j2 = 0.0;
      for (int i = 0; i < 3; ++i) j2 += 1.5 * (s[i] - mean) * (s[i] - mean);
      ASSERT_NEAR(std::sqrt(j2), expected, tc.tolerance * expected)
          << "point " << p << " cycle " << cyc << " eps_p " << eps_p;
      ++checked_points;
    }
  }
  // The filtered rate settles at 2e / dt and the plastic strain reaches
  // about 600 x 2e less the elastic part.
  EXPECT_NEAR(x.hist[hist_slot::kJcRate], 2.0 * e / dt, 1e-9 * 2.0 * e / dt);
  EXPECT_GT(x.hist[hist_slot::kJcPlasticStrain], 0.02);
  EXPECT_GT(checked_points, 8 * 400);
}

INSTANTIATE_TEST_SUITE_P(Cases, JcElementOnePassCurve,
                         ::testing::Values(CurveCase{"linear_rate_free", 1.0, 0.0, 1e-12},
                                           CurveCase{"linear_with_rate", 1.0, 0.014, 1e-12},
                                           CurveCase{"power_with_rate", 0.36, 0.014, 1e-4}),
                         [](const ::testing::TestParamInfo<CurveCase>& info) {
                           return std::string(info.param.name);
                         });

// Elements of other point counts go the general way.
TEST(JcElementOnePassPoints, OtherCountsAreNotTaken) {
  const Record r = jc_record(JcCard{});
  const JcConstants k = jc_constants_(r.data(), 1e-6);
  std::vector<double> v(6 * 27, 0.0), h(8 * 27, 0.0);
  std::vector<double> stress = v;
  double adds[8];
  for (int32_t nip : {1, 6, 10, 27}) {
    const ::JcElementPass args{v.data(), v.data(), stress.data(), h.data(), 8,
                               v.data(), nullptr,  1.0,           1e22};
    EXPECT_EQ(mat_jc_element_pass_(nip, args, k, adds), JcPass::kNotTaken) << nip;
  }
}

}  // namespace
