// Failure of points through the damage step a caller hands to a body: the
// failed-point counter of mode 1 (and the element rule max(1, nip/4) the
// material stage applies to it), zero deviatoric stress with the pressure
// kept for modes 0 and 1, the stress left alone for node splitting (mode 2).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "materials/material_test_support.h"

namespace {

// Damage step that fails the points whose flag is set.
struct FailChosen {
  bool fail;
  void operator()(const double* cmat, double& damage, double& second, DamageInput& in) const {
    if (fail) damage = 1.0;
  }
};

enum class Model { kElastic, kJc };

struct FailureCase {
  Model model;
  int mode;
};

// One update of a point of either model from a strained state in tension
// and shear, past yield for Johnson-Cook.
void update_point(Model model, const Record& r, PointState& p, int32_t& counter, bool fail) {
  const double deps[6] = {4e-3, -1e-3, 5e-4, 2e-3, 0, 1e-3};
  for (int i = 0; i < 6; ++i) p.strain[i] += deps[i];
  if (model == Model::kElastic) {
    double shear = 0.0, bulk = 0.0, bfac = 0.0;
    mat_elastic_point(p.strain, deps, p.stress, counter, p.hist.data(), r.data(), shear, bulk, bfac,
                      1e-6, FailChosen{fail});
  } else {
    mat_jc_point(p.strain, deps, p.stress, counter, p.hist.data(), r.data(), 1e-6,
                 FailChosen{fail});
  }
}

Record failure_record(const FailureCase& c) {
  Record r =
      c.model == Model::kElastic ? elastic_constants(7850.0, 200e9, 0.3) : jc_record(JcCard{});
  r[mat_slot::kDamageModel] = 6.0;
  r[mat_slot::kFailureMode] = c.mode;
  return r;
}

PointState fresh_point(Model model, const Record& r) {
  return model == Model::kElastic ? PointState(hist_slot::kElasticCount) : jc_point(r);
}

class PointFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PointFailure, FailedPointConsequence) {
  const FailureCase c = GetParam();
  const Record r = failure_record(c);
  PointState damaged = fresh_point(c.model, r), intact = damaged;
  int32_t counter = 0, intact_counter = 0;
  update_point(c.model, r, damaged, counter, true);
  update_point(c.model, r, intact, intact_counter, false);
  EXPECT_EQ(intact_counter, 0);
  const int damage_slot =
      c.model == Model::kElastic ? hist_slot::kElasticDamage : hist_slot::kJcDamage;
  EXPECT_EQ(damaged.hist[damage_slot], 1.0);
  const double p = -(intact.stress[0] + intact.stress[1] + intact.stress[2]) / 3.0;
  if (c.mode == 2) {
    for (int i = 0; i < 6; ++i) EXPECT_EQ(damaged.stress[i], intact.stress[i]);
    EXPECT_EQ(counter, 0);
    return;
  }
  // Zero deviatoric stress, the pressure kept.
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(damaged.stress[i], -p);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(damaged.stress[i], 0.0);
  EXPECT_NE(p, 0.0);
  EXPECT_EQ(counter, c.mode == 1 ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, PointFailure,
                         ::testing::Values(FailureCase{Model::kElastic, 0},
                                           FailureCase{Model::kElastic, 1},
                                           FailureCase{Model::kElastic, 2},
                                           FailureCase{Model::kJc, 0}, FailureCase{Model::kJc, 1},
                                           FailureCase{Model::kJc, 2}));

// Counter of an element's points in one cycle; the element fails when it
// reaches max(1, nip/4) (the material stage's rule).
struct ElementCase {
  Model model;
  int nip;
  std::vector<int> failing;  // points (1-based) whose damage reaches 1
  int fails_at;              // point after which the element fails, 0 = never
};

class ElementFailure : public ::testing::TestWithParam<ElementCase> {};

TEST_P(ElementFailure, CounterReachesTheElementLimit) {
  const ElementCase c = GetParam();
  const Record r = failure_record({c.model, 1});
  std::vector<PointState> points(c.nip, fresh_point(c.model, r));
  int32_t counter = 0;
  const int limit = std::max(1, c.nip / 4);
  int failed_after = 0;
  for (int k = 1; k <= c.nip; ++k) {
    const bool fail = std::find(c.failing.begin(), c.failing.end(), k) != c.failing.end();
    update_point(c.model, r, points[k - 1], counter, fail);
    if (failed_after == 0 && counter >= limit) failed_after = k;
  }
  EXPECT_EQ(counter, static_cast<int32_t>(c.failing.size()));
  EXPECT_EQ(failed_after, c.fails_at);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, ElementFailure,
    ::testing::Values(ElementCase{Model::kElastic, 8, {3}, 0},          // hexl, one point
                      ElementCase{Model::kElastic, 8, {3, 6}, 6},       // hexl, at the second
                      ElementCase{Model::kJc, 8, {2, 7}, 7},            //
                      ElementCase{Model::kJc, 1, {1}, 1},               // tetl at its first
                      ElementCase{Model::kElastic, 4, {4}, 4},          // tetq needs one
                      ElementCase{Model::kJc, 27, {1, 2, 3, 4, 5}, 0},  // hexq needs 6
                      ElementCase{Model::kJc, 27, {1, 2, 3, 4, 5, 27}, 27}));

// Without a damage model the hook is not called.
TEST(PointFailureHook, NotCalledWithoutDamageModel) {
  Record r = elastic_constants(7850.0, 200e9, 0.3);
  PointState p(hist_slot::kElasticCount);
  int32_t counter = 0;
  update_point(Model::kElastic, r, p, counter, true);
  EXPECT_EQ(p.hist[hist_slot::kElasticDamage], 0.0);
  EXPECT_EQ(counter, 0);
}

}  // namespace
