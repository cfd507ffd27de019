// Rows of the contact history file and the contact energies handed to the
// energy balance, from hand-filled contact records, added masses and node
// velocities.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "clocks.h"
#include "contact/contact_records.h"
#include "contact_entry.h"
#include "database.h"
#include "globals.h"
#include "output_entry.h"
#include "support/scratch_run.h"
#include "units.h"

namespace {

constexpr int kUnitContact = 101;
constexpr int kUnitEnergy = 100;
constexpr int kNodes = 3;

std::vector<std::string> lines_of(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Fixed-width fields of a row.
std::vector<std::string> fields(const std::string& row, const std::vector<int>& widths) {
  std::vector<std::string> out;
  size_t at = 0;
  for (int w : widths) {
    out.push_back(row.substr(at, static_cast<size_t>(w)));
    at += static_cast<size_t>(w);
  }
  return out;
}
std::vector<int> contact_widths() {
  std::vector<int> w = {13, 10};
  w.insert(w.end(), 14, 13);
  w.insert(w.end(), {10, 10, 13, 13});
  return w;
}

class ContactHistory : public testing::Test {
 protected:
  void SetUp() override {
    set_global_defaults_();
    db_reset_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 16, pool);
    timer_create_(clocks_);
    folder_ = make_test_folder("contact_history");
    ASSERT_TRUE(unit_open(kUnitContact, (folder_ / "contact.out").string(), UnitMode::kWrite));
    ig(kLogFilesFlag) = 1;
    ig(kNodeCount) = kNodes;
    rg(kTerminationTime) = 1.0;
    rg(kAsciiInterval) = 0.1;
    rg(kAsciiAccumulator) = 0.1;  // a row is due
    rg(kCurrentTime) = 0.5;
    db_expand(slot::ip_node_velo, 3 * kNodes);
  }
  void TearDown() override {
    unit_close(kUnitContact);
    unit_close(kUnitEnergy);
    timer_destroy_();
    db_reset_();
    std::filesystem::remove_all(folder_);
  }

  // n contact definitions with IDs 7, 8, ...; every critical step at 1e20.
  void contacts(int32_t n) {
    ig(kContactCount) = n;
    db_expand(slot::ip_csup_idat, int64_t{csup_idat::kWords} * n);
    db_expand(slot::ip_csup_rdat, int64_t{csup_rdat::kWords} * n);
    db_expand(slot::ip_csup_addmass, int64_t{n} * kNodes);
    for (int32_t k = 1; k <= n; ++k) {
      contact_idat(k, csup_idat::kContactId) = 6 + k;
      contact_rdat(k, csup_rdat::kCriticalTimeStep) = 1e20;
    }
  }
  static float& added_mass(int32_t k, int32_t node) {
    return db_at(slot::ip_csup_addmass, int64_t{ig(kContactCount)} * (node - 1) + k);
  }
  static double& velocity(int32_t node, int d) {
    return db_at(slot::ip_node_velo, 3LL * (node - 1) + d + 1);
  }
  static void energies(int32_t k, double elastic, double friction, double damping) {
    contact_rdat(k, csup_rdat::kElasticEnergy) = elastic;
    contact_rdat(k, csup_rdat::kFrictionEnergy) = friction;
    contact_rdat(k, csup_rdat::kDampingEnergy) = damping;
  }
  std::vector<std::string> rows(const char* name = "contact.out", int unit = kUnitContact) {
    unit_flush(unit);
    return lines_of(folder_ / name);
  }

  ClockTable clocks_;
  std::filesystem::path folder_;
};

}  // namespace

// Contact 7 with added mass 2 on node 1 moving at (1, 0, 0) and 3 on node 3
// moving at (0, 2, 0): mass 5, momentum (2, 6, 0), kinetic energy
// 0.5 * 2 * 1 + 0.5 * 3 * 4 = 7. The critical step still at 1e20 shows 0.
TEST_F(ContactHistory, RowCarriesTheRecordAndTheAddedMassSums) {
  contacts(1);
  namespace rr = csup_rdat;
  contact_rdat(1, rr::kForceSumX) = 1.5;
  contact_rdat(1, rr::kForceSumX + 1) = -2.0;
  contact_rdat(1, rr::kForceSumX + 2) = 0.25;
  energies(1, 3.0, 0.5, 0.125);
  contact_rdat(1, rr::kLargestPenetration) = 1e-3;
  contact_rdat(1, rr::kLargestOffset) = 2e-4;
  contact_rdat(1, rr::kHeatTransfer) = 10.0;
  contact_rdat(1, rr::kContactArea) = 0.04;
  contact_idat(1, csup_idat::kDeepestNode) = 42;
  added_mass(1, 1) = 2.0f;
  added_mass(1, 3) = 3.0f;
  velocity(1, 0) = 1.0;
  velocity(2, 0) = 9.0;  // no added mass: no share
  velocity(3, 1) = 2.0;
  contact_out_();
  const auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0],
            " 0.500000E+00         7  0.15000E+01 -0.20000E+01  0.25000E+00  0.30000E+01"
            "  0.50000E+00  0.12500E+00  0.50000E+01  0.20000E+01  0.60000E+01  0.00000E+00"
            "  0.70000E+01  0.00000E+00  0.10000E-02  0.20000E-03        42         0"
            " 0.100000E+02 0.400000E-01");
}

// Column 14: the critical contact step, 0 above 1e19.
TEST_F(ContactHistory, CriticalStepAboveTheNoStiffnessLimitShowsZero) {
  struct Case {
    double step;
    const char* shown;
  };
  const Case cases[] = {{1e20, "  0.00000E+00"},
                        {2e19, "  0.00000E+00"},
                        {1e19, "  0.10000E+20"},
                        {2.5e-7, "  0.25000E-06"}};
  contacts(1);
  for (const Case& c : cases)
    contact_rdat(1, csup_rdat::kCriticalTimeStep) = c.step, contact_out_();
  const auto r = rows();
  ASSERT_EQ(r.size(), std::size(cases));
  for (size_t k = 0; k < std::size(cases); ++k)
    EXPECT_EQ(fields(r[k], contact_widths())[13], cases[k].shown) << cases[k].step;
}

// Two definitions: two rows per output in definition order with one time,
// and the energies of both summed into the words of the energy balance.
TEST_F(ContactHistory, TwoDefinitionsGiveTwoRowsPerOutput) {
  contacts(2);
  energies(1, 1.0, 2.0, 4.0);
  energies(2, 0.5, 0.25, 0.125);
  contact_out_();
  rg(kCurrentTime) = 0.6;
  contact_out_();
  const auto r = rows();
  ASSERT_EQ(r.size(), 4u);
  const char* times[] = {" 0.500000E+00", " 0.500000E+00", " 0.600000E+00", " 0.600000E+00"};
  const char* ids[] = {"         7", "         8", "         7", "         8"};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(fields(r[k], contact_widths())[0], times[k]);
    EXPECT_EQ(fields(r[k], contact_widths())[1], ids[k]);
  }
  // Two calls without the ASCII stage clearing in between: twice the sums.
  EXPECT_DOUBLE_EQ(rg(kContactEnergyFirst), 3.0);
  EXPECT_DOUBLE_EQ(rg(kContactEnergyFirst + 1), 4.5);
  EXPECT_DOUBLE_EQ(rg(kContactDampingEnergy), 8.25);
}

// Between output times nothing is written and nothing is added; the forced
// flag of the first definition writes a row at every call.
TEST_F(ContactHistory, RowsOnlyWhenDueUnlessForced) {
  contacts(2);
  energies(2, 1.0, 1.0, 1.0);
  rg(kAsciiAccumulator) = 0.05;
  contact_out_();
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(rg(kContactEnergyFirst), 0.0);
  // At the termination time a row is due; not while springback runs past it.
  rg(kCurrentTime) = 1.0;
  ig(kSpringbackActive) = 1;
  contact_out_();
  EXPECT_TRUE(rows().empty());
  ig(kSpringbackActive) = 0;
  contact_out_();
  EXPECT_EQ(rows().size(), 2u);
  contact_idat(1, csup_idat::kForcedOutput) = 1;
  ig(kSpringbackActive) = 1;
  for (int cycle = 0; cycle < 3; ++cycle) contact_out_();
  EXPECT_EQ(rows().size(), 8u);
}

// The forced flag through the ASCII stage: rows at every cycle, and the
// energy words empty after each call.
TEST_F(ContactHistory, ForcedFlagWritesEveryCycleOfTheAsciiStage) {
  contacts(1);
  energies(1, 1.0, 2.0, 3.0);
  contact_idat(1, csup_idat::kForcedOutput) = 1;
  rg(kAsciiAccumulator) = 0.0;
  for (int cycle = 1; cycle <= 3; ++cycle) {
    rg(kCurrentTime) = 0.01 * cycle;
    output_ascii_data_();
    EXPECT_EQ(rows().size(), static_cast<size_t>(cycle));
    for (int word : {kContactEnergyFirst, kContactEnergyFirst + 1, kContactDampingEnergy})
      EXPECT_EQ(rg(word), 0.0);
  }
}

// Rebar contact only: one row with ID 0, its force, elastic energy,
// penetration and node, and no heat or area columns.
TEST_F(ContactHistory, RebarContactOnlyGivesOneRowWithIdZero) {
  ig(kRebarContact) = 1;
  db_expand(slot::ip_rebar_cont_idata, 100);
  db_expand(slot::ip_rebar_cont_rdata, 100);
  db_at(slot::ip_rebar_cont_idata, 1) = 5;
  for (int w = 1; w <= 5; ++w) db_at(slot::ip_rebar_cont_rdata, w) = 0.5 * w;
  contact_out_();
  const auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  std::string zeros;
  for (int k = 0; k < 8; ++k) zeros += "  0.00000E+00";
  EXPECT_EQ(r[0], " 0.500000E+00         0  0.50000E+00  0.10000E+01  0.15000E+01  0.25000E+01" +
                      zeros + "  0.20000E+01  0.00000E+00         5         0");
  EXPECT_DOUBLE_EQ(rg(kContactEnergyFirst), 2.5);
}

// No contact of any kind: nothing is written and the clock is not touched.
TEST_F(ContactHistory, NoContactWritesNothing) {
  contact_out_();
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(clock_seconds(kClockContact), 0.0);
}

// Without an open file the energies still reach the balance.
TEST_F(ContactHistory, EnergiesWithoutAnOpenFile) {
  unit_close(kUnitContact);
  contacts(1);
  energies(1, 1.0, 2.0, 3.0);
  contact_out_();
  EXPECT_DOUBLE_EQ(rg(kContactEnergyFirst), 1.0);
  EXPECT_DOUBLE_EQ(rg(kContactEnergyFirst + 1), 2.0);
  EXPECT_DOUBLE_EQ(rg(kContactDampingEnergy), 3.0);
}

// The energy row of the ASCII stage shows the contact energies of both
// definitions in its elastic, friction and damping contact columns (15-17),
// and they count in the balance (column 30).
TEST_F(ContactHistory, ContactEnergiesReachTheEnergyBalance) {
  ASSERT_TRUE(unit_open(kUnitEnergy, (folder_ / "energy.out").string(), UnitMode::kWrite));
  contacts(2);
  energies(1, 1.0, 2.0, 4.0);
  energies(2, 0.5, 0.25, 0.125);
  output_ascii_data_();
  // The row waits for the accelerations of the cycle.
  EXPECT_TRUE(rows("energy.out", kUnitEnergy).empty());
  write_pending_energies_();
  const auto r = rows("energy.out", kUnitEnergy);
  ASSERT_EQ(r.size(), 1u);
  std::vector<int> widths(30, 13);
  const auto f = fields(r[0], widths);
  EXPECT_EQ(f[14], "  0.15000E+01");
  EXPECT_EQ(f[15], "  0.22500E+01");
  EXPECT_EQ(f[16], "  0.41250E+01");
  EXPECT_EQ(f[29], "  0.78750E+01");
  for (int word : {kContactEnergyFirst, kContactEnergyFirst + 1, kContactDampingEnergy})
    EXPECT_EQ(rg(word), 0.0);
}
