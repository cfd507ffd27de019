// The node-motion export "node_bc_motion.k": exact text for two recorded
// nodes, the motion letter of every recorded kind, and curves without rows
// when no record was taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "database.h"
#include "globals.h"
#include "output_entry.h"
#include "support/scratch_run.h"

namespace fs = std::filesystem;

namespace {

// Fills the database with a small made-up motion record and checks the node_bc_motion.k that
// write_node_bc_curve_ makes of it. SetUp gives 50 nodes user IDs 10 above their index, and
// record_two adds two recorded nodes whose values can be traced into the text. A test calls
// record_two before the export; NothingWithoutRecordedNodes skips it and expects no file.
class NodeMotionExport : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("node_motion");
    start_scratch_run(folder_, 1000);
    // The name is relative to the working folder, so a file left there could pass for this test's
    // export.
    fs::remove("node_bc_motion.k");
    ig(kNodeCount) = 50;
    db_expand(slot::ip_node_i2u, 50);
    for (int32_t n = 1; n <= 50; ++n) db_at(slot::ip_node_i2u, n) = n + 10;
  }
  void TearDown() override {
    fs::remove("node_bc_motion.k");
    end_scratch_run(folder_);
  }
  // Nodes with user IDs 17 and 42 (indices 7 and 32) of the given kinds.
  void record_two(int32_t kind1, int32_t kind2, int records) {
    db_expand(slot::ip_node_icurve, 4);
    db_at(slot::ip_node_icurve, 1) = 7;
    db_at(slot::ip_node_icurve, 2) = kind1;
    db_at(slot::ip_node_icurve, 3) = 32;
    db_at(slot::ip_node_icurve, 4) = kind2;
    ig(kMotionNodeCount) = 2;
    ig(kRecordCounter) = records;
    // The time and value tables get no entries here, so the export has to go by the record
    // counter.
    if (records == 0) return;
    db_expand(slot::ip_node_rtime, records);
    db_expand(slot::ip_node_rcurve, 6LL * records);
    for (int r = 1; r <= records; ++r) {
      db_at(slot::ip_node_rtime, r) = 0.5 * (r - 1);
      // Each record holds X, Y, Z of the first node, then of the second. Record 2, k = 4 is stored
      // at 6 + 4 = 10 with the value 24, the second row of curve 4.
      for (int k = 1; k <= 6; ++k) db_at(slot::ip_node_rcurve, 6LL * (r - 1) + k) = r * 10.0 + k;
    }
  }
  static std::string text() {
    std::ifstream in("node_bc_motion.k");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path folder_;
};

TEST_F(NodeMotionExport, TwoNodesExactText) {
  // Kind 1 is written as D, kind 2 as V. Curve numbers run on across the nodes, so the second node
  // starts at 4.
  record_two(1, 2, 2);
  write_node_bc_curve_();
  const std::string expected =
      "*BC_MOTION\n"
      "17      \n"
      "N, 17               \n"
      "D, X, 1             \n"
      "D, Y, 2             \n"
      "D, Z, 3             \n"
      "*CURVE\n"
      "1       \n"
      "  0.0000E+00,  0.1100E+02\n"
      "  0.5000E+00,  0.2100E+02\n"
      "*CURVE\n"
      "2       \n"
      "  0.0000E+00,  0.1200E+02\n"
      "  0.5000E+00,  0.2200E+02\n"
      "*CURVE\n"
      "3       \n"
      "  0.0000E+00,  0.1300E+02\n"
      "  0.5000E+00,  0.2300E+02\n"
      "*BC_MOTION\n"
      "42      \n"
      "N, 42               \n"
      "V, X, 4             \n"
      "V, Y, 5             \n"
      "V, Z, 6             \n"
      "*CURVE\n"
      "4       \n"
      "  0.0000E+00,  0.1400E+02\n"
      "  0.5000E+00,  0.2400E+02\n"
      "*CURVE\n"
      "5       \n"
      "  0.0000E+00,  0.1500E+02\n"
      "  0.5000E+00,  0.2500E+02\n"
      "*CURVE\n"
      "6       \n"
      "  0.0000E+00,  0.1600E+02\n"
      "  0.5000E+00,  0.2600E+02\n"
      "*END\n";
  EXPECT_EQ(text(), expected);
  EXPECT_FALSE(fs::exists("node_bc_motion.k.tmp"));
}

// Accelerations are prescribed as accelerations: a re-run must not take
// them for displacements.
TEST_F(NodeMotionExport, AccelerationsKeepTheirLetterAndNoRecordsGiveBareCurves) {
  record_two(3, 1, 0);
  write_node_bc_curve_();
  const std::string t = text();
  EXPECT_NE(t.find("A, X, 1             \nA, Y, 2             \nA, Z, 3             \n"),
            std::string::npos);
  EXPECT_NE(t.find("D, X, 4             \n"), std::string::npos);
  EXPECT_NE(t.find("*CURVE\n1       \n*CURVE\n2       \n"), std::string::npos);
  // Two nodes with three directions make curve 6 the last; *END right after its number shows that
  // it has no rows.
  const std::string tail = "*CURVE\n6       \n*END\n";
  EXPECT_EQ(t.substr(t.size() - tail.size()), tail);
}

TEST_F(NodeMotionExport, NothingWithoutRecordedNodes) {
  write_node_bc_curve_();
  EXPECT_FALSE(fs::exists("node_bc_motion.k"));
}

}  // namespace
