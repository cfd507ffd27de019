// Element and node histories written by the per-cycle ASCII dispatch: exact
// rows of a block at rest, rows only when due and with logs, and the motion
// records of the recorded nodes, also beyond the sized store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "clocks.h"
#include "elements/solid_mesh.h"
#include "file_names.h"
#include "output_entry.h"
#include "support/scratch_run.h"
#include "units.h"

namespace {

// The output dispatch takes no unit argument, so the fixture has to open the node and element
// files under the numbers the writers use.
constexpr int kNodeOut = 104;
constexpr int kElementOut = 105;

// A file that cannot be opened gives an empty list, just like a file without rows; the fixture
// therefore asserts that both units opened.
std::vector<std::string> lines_of(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A cube of side 2 with its corner at the origin, at rest: one hexl element.
class HistoryRows : public solid_test::SolidMesh {
 protected:
  void SetUp() override {
    SolidMesh::SetUp();
    folder_ = make_test_folder("histories");
    // The folder is set before the file names are built: the units open the names from
    // file_name_slot, while rows() reads from folder_, and both must mean the same files.
    set_output_folder(folder_.string());
    output_file_names_();
    box_element(kHexl, 2.0);
    build();
    element_cycle(solid_test::Elastic{});
    const int32_t nodes = ig(kNodeCount);
    db_expand(slot::ip_node_i2u, nodes);
    // User numbers differ from the internal ones, so a row shows which was written: internal node
    // 7 must appear as 107 and internal element 1 as 7.
    for (int32_t n = 1; n <= nodes; ++n) db_at(slot::ip_node_i2u, n) = 100 + n;
    db_expand(slot::ip_hexl_i2u, 1);
    db_at(slot::ip_hexl_i2u, 1) = 7;
    db_expand(slot::ip_output_element, 2);
    // An output element is a pair of words, internal number and element type.
    db_at(slot::ip_output_element, 1) = 1;
    db_at(slot::ip_output_element, 2) = kHexl;
    ig(kOutputElementCount) = 1;
    db_expand(slot::ip_output_inode, 2);
    db_at(slot::ip_output_inode, 1) = 1;
    db_at(slot::ip_output_inode, 2) = 7;
    ig(kOutputNodeCount) = 2;
    db_expand(slot::ip_output_rnode, 20);
    db_expand(slot::ip_node_impulse, nodes);
    ASSERT_TRUE(unit_open(kNodeOut, file_name_slot(kSlotNode), UnitMode::kWrite));
    ASSERT_TRUE(unit_open(kElementOut, file_name_slot(kSlotElement), UnitMode::kWrite));
    ig(kLogFilesFlag) = 1;
    rg(kTerminationTime) = 1.0;
    rg(kAsciiInterval) = 0.1;
    // Equal to the interval, so the first call is already due. The time is still 0, away from the
    // termination time, where rows are written regardless of the interval.
    rg(kAsciiAccumulator) = 0.1;
  }
  void TearDown() override {
    unit_close(kNodeOut);
    unit_close(kElementOut);
    std::filesystem::remove_all(folder_);
    SolidMesh::TearDown();
  }
  std::vector<std::string> rows(int unit, const char* name) {
    unit_flush(unit);
    return lines_of(folder_ / name);
  }
  std::filesystem::path folder_;
};

TEST_F(HistoryRows, BlockAtRestGivesExactRows) {
  output_ascii_data_();
  const auto element = rows(kElementOut, "element.out");
  // The single element gives eight rows, numbered 1 to 8 in the third column. Each goes on with
  // twelve zeros and the closing values 1, 0 and 0.
  ASSERT_EQ(element.size(), 8u);
  const std::string zeros6 = [] {
    std::string s;
    for (int k = 0; k < 6; ++k) s += "  0.00000E+00";
    return s;
  }();
  for (int p = 1; p <= 8; ++p)
    EXPECT_EQ(element[p - 1], " 0.000000E+00         7         " + std::to_string(p) + zeros6 +
                                  zeros6 + "  0.10000E+01  0.00000E+00  0.00000E+00");
  const auto node = rows(kNodeOut, "node.out");
  ASSERT_EQ(node.size(), 2u);
  // Node 7 of the element: the corner (2, 2, 2) of the cube.
  const std::string rest = [] {
    std::string s;
    // Thirteen columns follow the three coordinates; the last of them is the impulse column.
    for (int k = 0; k < 13; ++k) s += "  0.00000E+00";
    return s;
  }();
  EXPECT_EQ(node[0], " 0.000000E+00       101  0.00000E+00  0.00000E+00  0.00000E+00" + rest);
  EXPECT_EQ(node[1], " 0.000000E+00       107  0.20000E+01  0.20000E+01  0.20000E+01" + rest);
}

TEST_F(HistoryRows, RowsOnlyWhenDue) {
  // Half the interval, so at time 0.5 nothing is due.
  rg(kAsciiAccumulator) = 0.05;
  rg(kCurrentTime) = 0.5;
  output_ascii_data_();
  EXPECT_TRUE(rows(kNodeOut, "node.out").empty());
  // At the termination time every writer runs below the interval.
  rg(kCurrentTime) = 1.0;
  output_ascii_data_();
  EXPECT_EQ(rows(kNodeOut, "node.out").size(), 2u);
  EXPECT_EQ(rows(kElementOut, "element.out").size(), 8u);
}

TEST_F(HistoryRows, WithoutLogsNoRowAndNoOutputClock) {
  static ClockTable table;
  timer_create_(table);
  ig(kLogFilesFlag) = 0;
  output_ascii_data_();
  EXPECT_TRUE(rows(kNodeOut, "node.out").empty());
  EXPECT_EQ(clock_seconds(kClockOutput), 0.0);
  // A failed EXPECT does not leave the function, so the timer is destroyed in either case.
  timer_destroy_();
}

TEST_F(HistoryRows, ContactEnergyIncrementsAreClearedEveryCall) {
  const int words[] = {kContactEnergyFirst, kContactEnergyFirst + 1, kContactDampingEnergy};
  // With 0.1 a row is due and the words must survive until the pending energies are written; with
  // 0.0 no row is due and they must be cleared all the same. They are refilled on each pass, so
  // zeros from the first cannot hide a failure in the second.
  for (double accumulator : {0.1, 0.0}) {
    for (int word : words) rg(word) = 1.5;
    rg(kAsciiAccumulator) = accumulator;
    output_ascii_data_();
    // A due row reads them when the energy rows are written.
    write_pending_energies_();
    for (int word : words) EXPECT_EQ(rg(word), 0.0);
  }
}

TEST_F(HistoryRows, ImpulseColumnOnlyWhenImpulsesAreComputed) {
  // Set before both calls: the first must write zero although a value is stored, the second must
  // write it.
  db_at(slot::ip_node_impulse, 1) = 2.5f;
  output_ascii_data_();
  ig(kNodeImpulseOutput) = 1;
  output_ascii_data_();
  const auto node = rows(kNodeOut, "node.out");
  ASSERT_EQ(node.size(), 4u);
  EXPECT_EQ(node[0].substr(node[0].size() - 13), "  0.00000E+00");
  // Each call adds two rows, so row 2 is node 1 from the second call. A value column is 13
  // characters wide, and the impulse is the last one.
  EXPECT_EQ(node[2].substr(node[2].size() - 13), "  0.25000E+01");
}

TEST_F(HistoryRows, MotionRecordsOfEveryKindAlsoPastTheSizedStore) {
  // Nodes 1 (displacement), 7 (velocity) and 8 (acceleration); one record sized.
  const int32_t recorded[] = {1, 1, 7, 2, 8, 3};
  db_expand(slot::ip_node_icurve, 6);
  for (int k = 1; k <= 6; ++k) db_at(slot::ip_node_icurve, k) = recorded[k - 1];
  ig(kMotionNodeCount) = 3;
  // A record takes nine words, three components for each of the three nodes. Only one record is
  // sized here and five are written, so the store has to grow without losing the earlier ones.
  db_expand(slot::ip_node_rcurve, 9);
  db_expand(slot::ip_node_rtime, 1);
  constexpr int kRecords = 5;
  for (int r = 1; r <= kRecords; ++r) {
    const double t = 0.1 * (r - 1);
    rg(kCurrentTime) = t;
    // Raised to the interval before every call, so each of the five steps adds a record.
    rg(kAsciiAccumulator) = 0.1;
    // Node 1 starts at the origin, so its new x coordinate is also its displacement.
    db_at(slot::ip_node_coord, 1) = -0.5 * 9.81 * t * t;
    // Components are stored by node, three words each: 3 * 7 - 2 = 19 is the first component of
    // node 7, and 3 * 8 = 24 below is the third of node 8.
    db_at(slot::ip_node_velo, 3 * 7 - 2) = 3.0 * r;
    db_at(slot::ip_node_acc, 3 * 8) = -9.81 * r;
    output_ascii_data_();
  }
  ASSERT_EQ(ig(kRecordCounter), kRecords);
  for (int r = 1; r <= kRecords; ++r) {
    const double t = 0.1 * (r - 1);
    // Record 2 starts after word 9, so its checked values are words 10, 13 and 18: first component
    // of the first node, first of the second, third of the third.
    const int64_t base = (r - 1) * 9LL;
    EXPECT_DOUBLE_EQ(db_at(slot::ip_node_rtime, r), t);
    EXPECT_DOUBLE_EQ(db_at(slot::ip_node_rcurve, base + 1), -0.5 * 9.81 * t * t);
    EXPECT_DOUBLE_EQ(db_at(slot::ip_node_rcurve, base + 4), 3.0 * r);
    EXPECT_DOUBLE_EQ(db_at(slot::ip_node_rcurve, base + 9), -9.81 * r);
  }
  EXPECT_GE(db_view(slot::ip_node_rcurve).size(), 9 * kRecords);
}

}  // namespace

namespace {

// The plastic-strain column of an elastic element stays 0 whatever its first
// history variable holds (for this type a filtered strain rate).
TEST_F(HistoryRows, ElasticElementWritesNoPlasticStrain) {
  db_expand(slot::ip_hexl_lochis, 1);
  db_at(slot::ip_hexl_lochis, 1) = 1;
  db_expand(slot::ip_hexl_history, 64);
  // Every history word is nonzero, so a value taken from any of them would show up in the column.
  for (int k = 1; k <= 64; ++k) db_at(slot::ip_hexl_history, k) = 5.0;
  output_ascii_data_();
  for (const std::string& row : rows(kElementOut, "element.out"))
    EXPECT_EQ(row.substr(row.size() - 26, 13), "  0.00000E+00") << row;
}

}  // namespace
