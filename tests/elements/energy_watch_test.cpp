// The energy watch over the evaluations of a run: a balance that passes the
// total energy and then stays is no run away by itself, but it is once
// elements have eroded inverted or with an invalid stress where their part
// has no erosion criterion of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database.h"
#include "energy_balance.h"
#include "globals.h"
#include "materials_entry.h"

namespace {

// One evaluation: an "energy.out" row whose balance (last column) is
// `balance`, the total energy and the round-off level, at time t, cycle n.
void evaluate(double balance, double total, double t, int32_t cycle) {
  std::vector<double> row(30, 0.0);
  row.back() = balance;
  rg(kCurrentTime) = t;
  ig(kCycleCounter) = cycle;
  energy_watch_(row, total, 1e-12);
}

class EnergyWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    set_global_defaults_();
    energy_watch_reset_();
  }
  void TearDown() override { energy_watch_reset_(); }
  // A balance that leaves the total energy of 1 J at cycle 20 and then holds
  // still at 5 J (the elements that made the energy are gone).
  void passes_and_holds(bool torn_at_cycle_30) {
    evaluate(0.0, 1.0, 0.0, 0);
    evaluate(0.01, 1.0, 1e-6, 10);
    evaluate(5.0, 1.0, 2e-6, 20);
    if (torn_at_cycle_30) {
      rg(kCurrentTime) = 2.5e-6;
      note_torn_element_(43, 5);
    }
    for (int32_t k = 3; k <= 10; ++k) evaluate(5.0, 1.0, k * 1e-6, 10 * k);
  }
};

TEST_F(EnergyWatch, BalanceThatHoldsAfterPassingTheTotalIsNoRunAwayByItself) {
  passes_and_holds(false);
  EXPECT_FALSE(energy_balance_runaway_().found);
}

TEST_F(EnergyWatch, TornElementsAfterThePassMakeItARunAwayNamingTheFirst) {
  passes_and_holds(true);
  rg(kCurrentTime) = 9e-6;
  note_torn_element_(77, 7);  // a later one does not replace the first
  const RunawayAt r = energy_balance_runaway_();
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.cycle, 30);
  EXPECT_DOUBLE_EQ(r.time, 3e-6);
  EXPECT_EQ(r.torn_element, 43);
  EXPECT_EQ(r.torn_code, 5);
  EXPECT_DOUBLE_EQ(r.torn_time, 2.5e-6);
}

// A continued run: a new process (global defaults) reads the dumped global
// record back and resumes the watch, which then finds what the whole run
// finds; starting it afresh instead would take the dump's balance as its
// start and miss the torn element.
TEST_F(EnergyWatch, ContinuedRunFindsTheRunAwayOfTheWholeRun) {
  evaluate(0.0, 1.0, 0.0, 0);
  evaluate(0.01, 1.0, 1e-6, 10);
  rg(kCurrentTime) = 1.5e-6;
  note_torn_element_(43, 5);
  const std::vector<double> dumped(rglobal_, rglobal_ + kRglobalWords);
  for (const bool resumed : {true, false}) {
    set_global_defaults_();
    std::copy(dumped.begin(), dumped.end(), rglobal_);
    resumed ? energy_watch_resume_() : energy_watch_reset_();
    evaluate(5.0, 1.0, 2e-6, 3);
    for (int32_t k = 3; k <= 6; ++k) evaluate(5.0, 1.0, k * 1e-6, 10 * k);
    const RunawayAt r = energy_balance_runaway_();
    EXPECT_EQ(r.found, resumed);
    if (!resumed) continue;
    EXPECT_DOUBLE_EQ(r.time, 2e-6);
    EXPECT_EQ(r.torn_element, 43);
    EXPECT_DOUBLE_EQ(r.torn_time, 1.5e-6);
  }
}

// A torn mesh whose energies shown grow faster than its balance (a mode that
// flips every step, the step changes booked apart): the balance never passes
// the total, but it passes ten times the energy the model was given.
TEST_F(EnergyWatch, TornElementsWithABalanceFarPastWhatTheModelWasGivenRunAway) {
  evaluate(2.0, 2.0, 0.0, 0);
  evaluate(34.0, 40.0, 1e-6, 10);
  evaluate(3.0e4, 1.0e5, 2e-6, 20);
  EXPECT_FALSE(energy_balance_runaway_().found);  // no torn element yet
  rg(kCurrentTime) = 2.5e-6;
  note_torn_element_(456, 5);
  evaluate(2.4e4, 9.0e4, 3e-6, 30);
  const RunawayAt r = energy_balance_runaway_();
  ASSERT_TRUE(r.found);
  EXPECT_DOUBLE_EQ(r.time, 3e-6);
  EXPECT_EQ(r.torn_element, 456);
}

// Energy brought in counts as given: external work, thermal work or the
// chemical energy of a charge (columns 12, 13, 5 of the row). A balance
// within ten times that and the start energy goes on with a torn element; a
// model given nothing does not.
TEST_F(EnergyWatch, TornElementsWithinTenTimesTheEnergyGivenGoOn) {
  for (const int column : {11, 12, 4, 0}) {
    energy_watch_reset_();
    std::vector<double> row(30, 0.0);
    rg(kCurrentTime) = 0.0;
    energy_watch_(row, 1.0, 1e-12);
    note_torn_element_(43, 5);
    if (column > 0) row[column] = 100.0;
    row.back() = 500.0;
    rg(kCurrentTime) = 1e-6;
    energy_watch_(row, 1000.0, 1e-12);
    EXPECT_EQ(energy_balance_runaway_().found, column == 0) << "column " << column;
  }
}

TEST_F(EnergyWatch, TornElementsWithABalanceThatKeepsToTheTotalGoOn) {
  evaluate(0.0, 1.0, 0.0, 0);
  note_torn_element_(43, 5);
  for (int32_t k = 1; k <= 10; ++k) evaluate(0.5, 1.0, k * 1e-6, 10 * k);
  EXPECT_FALSE(energy_balance_runaway_().found);
}

// Parts with and without an erosion or failure criterion of their own.
struct CriterionCase {
  const char* name;
  int part_word;  // 1-based position in the part record set to 1 (0: none)
  int mat_slot;   // 0-based slot of the material record set to 1 (-1: none)
  bool has;
};

class ErosionCriterion : public ::testing::TestWithParam<CriterionCase> {};

TEST_P(ErosionCriterion, PartOwnsACriterion) {
  const CriterionCase& c = GetParam();
  db_reset_();
  set_global_defaults_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(64, pool);
  ig(kPartCount) = 1;
  ig(kMaterialCount) = 1;
  db_expand(slot::ip_part_rdata, 1001);
  db_expand(slot::ip_part_matid, 2);
  db_expand(slot::ip_mat_parm, 201);
  db_at(slot::ip_part_matid, 1) = 1;
  if (c.part_word > 0) db_at(slot::ip_part_rdata, c.part_word) = 1.0;
  if (c.mat_slot >= 0) db_at(slot::ip_mat_parm, c.mat_slot + 1) = 1.0;
  EXPECT_EQ(part_has_erosion_criterion_(1), c.has);
  db_reset_();
  set_global_defaults_();
}

INSTANTIATE_TEST_SUITE_P(
    Parts, ErosionCriterion,
    ::testing::Values(CriterionCase{"none", 0, -1, false},
                      CriterionCase{"erosion_time_step", 6, -1, true},
                      CriterionCase{"geometric_strain", 7, -1, true},
                      CriterionCase{"volumetric_strain", 8, -1, true},
                      CriterionCase{"plastic_strain", 9, -1, true},
                      CriterionCase{"damage_model", 0, 79, true},
                      CriterionCase{"failure_mode", 0, 80, true},
                      CriterionCase{"other_part_word", 10, -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
