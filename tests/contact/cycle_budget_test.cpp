// The search budget of the per-cycle contact set-up on two steel cubes of
// 0.1 m (24 contact triangles of 0.005 m^2, so W = sqrt(0.005) m): when a
// search runs, the budget it leaves, and how often a moving block searches.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cycle_fixture.h"

namespace {

// Block 1 (nodes 1-8) under block 2 (nodes 9-16), in contact by one command.
std::string two_blocks(const std::string& contact = "*CONTACT\n1\n6, 1, 6, 2, 0.0, 1.0e9\n") {
  ContactDeck d;
  d.part(1, 1).part(2, 1);
  d.hexahedron(1, {0.0, 0.0, 0.0}, {0.1, 0.1, 0.1});
  d.hexahedron(2, {0.0, 0.0, 0.1}, {0.1, 0.1, 0.1});
  d.add(contact);
  return d.str();
}

const double kW = std::sqrt(half_square(0.1));

class SearchBudget : public ContactCycleTest {
 protected:
  // The first cycle with block 2 at 100 m/s and dt = 1e-6 s.
  void first_cycle() {
    build_model(two_blocks());
    set_velocity(9, 16, {100.0, 0.0, 0.0});
    cycle();
  }
};

// The first cycle searches with the forced formula and F = 1: the travel is
// velocity x dt, min(0.05 W, 5 dmax) = 5e-4 m is raised to 1.1 dmax + 0.01 W.
TEST_F(SearchBudget, FirstCycleSearchesWithTheForcedBudget) {
  first_cycle();
  EXPECT_TRUE(searched());
  EXPECT_EQ(ig(kContactRebuild), 0);
  const double dmax = 1e-4;
  EXPECT_NEAR(rg(kSearchBudget), 1.1 * dmax + 0.01 * kW, 1e-9);
  EXPECT_EQ(rg(kLastSearchBudget), rg(kSearchBudget));
  // Travel of a node of block 2 (u, |u|) and 1.1 x the box of all travels.
  const int32_t n = node_u2i_(9, 0);
  EXPECT_NEAR(db_at(slot::ip_csup_ndisp, 4LL * n - 3), 1e-4, 1e-11);
  EXPECT_EQ(db_at(slot::ip_csup_ndisp, 4LL * n - 2), 0.0f);
  EXPECT_NEAR(db_at(slot::ip_csup_ndisp, 4LL * n), 1e-4, 1e-11);
  EXPECT_NEAR(contact_rdat(1, csup_rdat::kDisplacementSpread), 1.1e-4, 1e-10);
}

// Free nodes and nodes inside the mesh do not travel: with none left the
// travel box is empty and its spread 0 (not the diagonal of the empty box's
// +-1e20 corners), and the travel 0.
TEST_F(SearchBudget, TravelBoxWithoutTravellingNodesIsEmpty) {
  first_cycle();
  const double budget = rg(kSearchBudget);
  for (int32_t n = 1; n <= ig(kNodeCount); ++n) db_at(slot::ip_node_free, n) = n % 2;
  for (int32_t n = 2; n <= ig(kNodeCount); n += 2) db_at(slot::ip_node_ext, n) = 0;
  move(1, 16, {1e-3, 0.0, 0.0});
  cycle();
  EXPECT_FALSE(searched());
  EXPECT_EQ(rg(kSearchBudget), budget);
  EXPECT_EQ(contact_rdat(1, csup_rdat::kDisplacementSpread), 0.0);
}

struct BudgetCase {
  const char* name;
  int32_t forced;   // contact-rebuild word before the set-up
  double travel;    // of block 2 in this cycle, along x
  int32_t columns;  // filled by the last search
  double last;      // budget of the last search
  double (*expected)(double d);
};

class BudgetTable : public SearchBudget, public ::testing::WithParamInterface<BudgetCase> {};

// A search of a later cycle (the budget used up, or forced): F = 1 - n / 100
// with n the columns of the last search, the tight formula when forced, the
// cap 1.1 x the last budget, the floor 1.1 dmax + 0.01 W.
TEST_P(BudgetTable, SearchSetsTheBudget) {
  const BudgetCase& c = GetParam();
  first_cycle();
  ig(kContactRebuild) = c.forced;
  rg(kSearchBudget) = c.forced == 1 ? 1.0 : 0.0;
  rg(kLastSearchBudget) = c.last;
  contact_idat(1, csup_idat::kCandidateColumns) = c.columns;
  move(9, 16, {c.travel, 0.0, 0.0});
  cycle();
  ASSERT_TRUE(searched());
  EXPECT_EQ(ig(kContactRebuild), 0);
  EXPECT_NEAR(rg(kSearchBudget), c.expected(c.travel), 1e-6 * c.expected(c.travel));
  EXPECT_EQ(rg(kLastSearchBudget), rg(kSearchBudget));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BudgetTable,
    ::testing::Values(
        BudgetCase{"forced_travel_term", 1, 5e-4, 0, 0.0, [](double d) { return 5.0 * d; }},
        BudgetCase{"forced_size_term", 1, 1e-3, 0, 0.0, [](double) { return 0.05 * kW; }},
        BudgetCase{"ordinary_travel_term", 0, 5e-4, 0, 0.0, [](double d) { return 40.0 * d; }},
        BudgetCase{"ordinary_size_term", 0, 1e-3, 0, 0.0, [](double) { return 0.4 * kW; }},
        BudgetCase{"columns_25_of_30", 0, 5e-4, 25, 0.0, [](double d) { return 0.75 * 40.0 * d; }},
        BudgetCase{"forced_columns_25_of_30", 1, 5e-4, 25, 0.0,
                   [](double d) { return 0.75 * 5.0 * d; }},
        BudgetCase{"capped_by_last_search", 0, 5e-4, 0, 0.01, [](double) { return 0.011; }},
        BudgetCase{"floor_over_cap", 0, 5e-4, 0, 1e-4,
                   [](double d) { return 1.1 * d + 0.01 * kW; }},
        BudgetCase{"at_rest", 0, 0.0, 0, 0.0, [](double) { return 0.01 * kW; }},
        BudgetCase{"forced_at_rest", 1, 0.0, 0, 0.0, [](double) { return 0.01 * kW; }}),
    [](const auto& info) { return std::string(info.param.name); });

// At rest the budget after a search is 0.01 W and stays: no search until the
// nodes move, then one as soon as their travel has used it up.
TEST_F(SearchBudget, AtRestNoSearchFollowsUntilNodesMove) {
  first_cycle();
  rg(kSearchBudget) = 0.0;
  hold();
  cycle();
  ASSERT_TRUE(searched());
  const double budget = rg(kSearchBudget);
  EXPECT_NEAR(budget, 0.01 * kW, 1e-9);
  for (int k = 1; k <= 20; ++k) {
    hold();
    cycle();
    EXPECT_FALSE(searched()) << k;
    EXPECT_EQ(contact_idat(1, csup_idat::kCyclesSinceSearch), k);
    EXPECT_EQ(rg(kSearchBudget), budget);
    EXPECT_EQ(ig(kContactRebuild), 0);
  }
  move(9, 16, {0.0, 0.0, 0.006 * kW});
  cycle();
  EXPECT_FALSE(searched());
  move(9, 16, {0.0, 0.0, 0.006 * kW});
  cycle();
  EXPECT_TRUE(searched());
}

struct ActivationCase {
  const char* name;
  double offset;  // activation time - t, in steps
  bool searches;
};

class ActivationTime : public SearchBudget, public ::testing::WithParamInterface<ActivationCase> {};

// A command whose activation time lies in (t - dt, t] forces a search even
// with budget left.
TEST_P(ActivationTime, CommandActivatedInTheStepForcesASearch) {
  const ActivationCase& c = GetParam();
  first_cycle();
  ASSERT_GT(rg(kSearchBudget), 0.0);
  contact_rdat(1, csup_rdat::kActivationTime) = rg(kCurrentTime) + c.offset * rg(kTimeStep);
  hold();
  cycle();
  EXPECT_EQ(searched(), c.searches);
  EXPECT_EQ(ig(kContactRebuild), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ActivationTime,
                         ::testing::Values(ActivationCase{"one_step_before", -1.0, false},
                                           ActivationCase{"within_the_step", -0.5, true},
                                           ActivationCase{"at_t", 0.0, true},
                                           ActivationCase{"after_t", 0.5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Block 2 moving 1e-4 m per cycle: the first search's budget is the floor
// 1.1e-4 + 0.01 W; each later one is the cap, 10 % above the one before,
// since 40 cycles of travel exceed it. So searches come after 9, 9, 10, 11,
// 12 cycles.
TEST_F(SearchBudget, ConstantSpeedSearchesAsTheBudgetSays) {
  first_cycle();
  std::vector<int> searches = {0};
  for (int k = 1; k < 60; ++k) {
    move(9, 16, {1e-4, 0.0, 0.0});
    cycle();
    EXPECT_EQ(ig(kContactRebuild), 0);
    if (searched()) searches.push_back(k);
  }
  EXPECT_EQ(searches, (std::vector<int>{0, 9, 18, 28, 39, 51}));
}

}  // namespace
