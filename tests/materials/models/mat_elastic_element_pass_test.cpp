// The one-pass update of an elastic element (mat_elastic_element_pass_, the
// CPU stage's path for a card without damage model and equation of state)
// against the general element body (element_update_ with the element update
// mat_elastic_element_lanes_): the same stress, history, point energies,
// energy sum, accumulators and outcome bit for bit, cycle after cycle, for
// every branch of the card and for elements that meet a NaN or an oversized
// increment or leave a stress beyond the range.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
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

// The stage's elastic element body without damage (accumulators: shear,
// bulk, -, bfac).
struct ElasticWhole {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = true;
  void element(const ElementUpdateContext& c, const ElementData& d, int32_t nip, int32_t&,
               double* acc) const {
    mat_elastic_element_lanes_(0, nip, d.strain, d.deps, d.stress, d.history, c.nsv, c.record, c.dt,
                               acc[0], acc[1], acc[3]);
  }
};

struct PassCase {
  std::string name;
  int32_t nip = 8;
  int32_t nsv = hist_slot::kElasticCount;
  std::function<void(Record&)> card = [](Record&) {};
  bool eint = true;        // the class keeps point energies
  int32_t nan_cycle = -1;  // cycle whose increment at point 1 is NaN
  int32_t big_cycle = -1;  // cycle whose increment at the last point is over the limit
  double range = 1e22;     // stress range of the update
};

// One element: history of each point set apart.
PassElement element_of(const PassCase& tc) {
  PassElement x(tc.nip, tc.nsv);
  for (int32_t p = 0; p < tc.nip; ++p) {
    double* h = x.hist.data() + tc.nsv * p;
    h[hist_slot::kElasticTemperature] = 293.0 + 40.0 * (p % 3);
    for (int i = 0; i < 6; ++i) h[hist_slot::kElasticRateFirst + i] = 10.0 * (p + 1) - i;
    for (int32_t j = hist_slot::kElasticCount; j < tc.nsv; ++j) h[j] = 100.0 + j;
  }
  return x;
}

class ElasticElementOnePass : public ::testing::TestWithParam<PassCase> {};

TEST_P(ElasticElementOnePass, MatchesTheGeneralElementUpdateBitForBit) {
  if (!lanes::wide_lanes()) GTEST_SKIP() << "the one-pass update needs AVX2";
  const PassCase& tc = GetParam();
  Record r = elastic_constants(7850.0, 210e9, 0.3);
  tc.card(r);
  const double dt = 2e-7;
  // The elastic row: shear, bulk and bfac into stiffness words 1, 2 and 4.
  const ElementUpdateContext c = pass_context(
      MaterialRoutineRow{true, PointCounter::kEvaluated, {0, 0, 0, 0}, {1, 2, 0, 4}, false, 0},
      r.data(), dt, tc.nip, tc.nsv, tc.range);
  PassElement general = element_of(tc), pass = element_of(tc);
  int32_t status = 0;
  double stiffness[6] = {}, size = 0.01;
  double sum_general = 0.0, sum_pass = 0.0;
  int32_t outcomes[3] = {};  // updated, over the limit, out of range
  for (int32_t cyc = 0; cyc < 24; ++cyc) {
    next_increments(
        general, pass, tc.nip, cyc, tc.nan_cycle, tc.big_cycle, [cyc](int32_t p, double* d) {
          for (int i = 0; i < 6; ++i)
            d[i] = 1e-4 * std::sin(0.7 * cyc + 1.3 * p + 0.9 * i) * (i < 3 ? 1.0 : 2.0) +
                   2e-5 * (i == 0);
        });
    int32_t checked = 0;
    const int32_t code = element_update_(c, general.data(&status, stiffness, &size, tc.eint), 0,
                                         sum_general, checked, ElasticWhole{});
    double acc[4] = {0.0, 0.0, 0.0, 0.0};
    const ElasticElementPass args = pass.pass_args(tc.nsv, tc.eint, c.limit, c.stress_range);
    double adds[8];
    const ElasticPass outcome =
        mat_elastic_element_pass_(tc.nip, args, r.data(), dt, acc[0], acc[1], acc[3], adds);
    if (outcome == ElasticPass::kUpdated || outcome == ElasticPass::kStressOutOfRange)
      for (int32_t p = 0; p < tc.nip; ++p) sum_pass += adds[p];
    ASSERT_NO_FATAL_FAILURE(expect_same_cycle(general, pass, checked, code, outcome, sum_general,
                                              sum_pass, tc.nip, cyc, outcomes));
    // The stiffness words the general update wrote from its accumulators.
    if (outcome != ElasticPass::kIncrementOverLimit)
      for (int i : {0, 1, 3})
        ASSERT_EQ(std::bit_cast<uint64_t>(stiffness[i]), std::bit_cast<uint64_t>(acc[i]))
            << "accumulator " << i << " at cycle " << cyc;
  }
  EXPECT_EQ(status, 0);
  // Each case reached what it is about.
  EXPECT_GT(outcomes[0], 0);
  EXPECT_EQ(outcomes[1], (tc.nan_cycle >= 0) + (tc.big_cycle >= 0));
  if (tc.range < 1e22) EXPECT_GT(outcomes[2], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ElasticElementOnePass,
    ::testing::Values(
        PassCase{"hexahedron"}, PassCase{"quadratic_tetrahedron_wide_history", 4, 13},
        PassCase{"thermal_expansion_with_cut_off", 8, hist_slot::kElasticCount,
                 [](Record& r) {
                   r[mat_slot::kHeatExpansion] = 1.2e-5;
                   r[mat_slot::kReferenceTemperature] = 300.0;
                   r[mat_slot::kElasticPressureCutoff] = -2e6;
                 }},
        PassCase{"nonlinear_viscous", 8, hist_slot::kElasticCount,
                 [](Record& r) {
                   r[mat_slot::kElasticA] = -5.0;
                   r[mat_slot::kElasticB] = 80.0;
                   r[mat_slot::kElasticViscosity] = 1e4;
                   r[mat_slot::kElasticFilterTime] = 1e-6;
                 }},
        PassCase{"without_point_energies", 4, hist_slot::kElasticCount, [](Record&) {}, false},
        PassCase{"nan_increment", 8, hist_slot::kElasticCount,
                 [](Record& r) { r[mat_slot::kElasticViscosity] = 1e3; }, true, 7},
        PassCase{"increment_over_limit", 4, hist_slot::kElasticCount, [](Record&) {}, true, -1, 12},
        PassCase{"stress_out_of_range", 8, hist_slot::kElasticCount,
                 [](Record& r) { r[mat_slot::kElasticViscosity] = 1e3; }, true, -1, -1, 2e8}),
    [](const ::testing::TestParamInfo<PassCase>& info) { return info.param.name; });

// Elements the pass leaves to the general update: a card with a damage
// model, and point counts other than 4 and 8.
TEST(ElasticElementOnePassRefusal, DamageModelAndOtherPointCounts) {
  Record r = elastic_constants(7850.0, 210e9, 0.3);
  std::vector<double> strain(6 * 27, 1e-3), deps(6 * 27, 1e-3), stress(6 * 27, 0.0),
      hist(hist_slot::kElasticCount * 27, 0.0), volume(27, 1e-9);
  const ElasticElementPass args{
      strain.data(), deps.data(), stress.data(), hist.data(), hist_slot::kElasticCount,
      volume.data(), nullptr,     0.01,          1e22};
  double shear = 0.0, bulk = 0.0, bfac = 0.0, adds[27];
  for (int32_t nip : {1, 6, 27})
    EXPECT_EQ(mat_elastic_element_pass_(nip, args, r.data(), 1e-7, shear, bulk, bfac, adds),
              ElasticPass::kNotTaken)
        << nip << " points";
  r[mat_slot::kDamageModel] = 1.0;
  EXPECT_EQ(mat_elastic_element_pass_(8, args, r.data(), 1e-7, shear, bulk, bfac, adds),
            ElasticPass::kNotTaken);
  for (double s : stress) EXPECT_EQ(s, 0.0);
  EXPECT_EQ(bulk, 0.0);
}

}  // namespace
