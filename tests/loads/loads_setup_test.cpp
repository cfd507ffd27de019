// Set-ups of the load and prescription commands on decks read as the
// start-up reads them: records, shares, start indices, slots and messages.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "keyword_ids.h"
#include "mesh_access.h"
#include "loads.h"
#include "file_names.h"
#include "units.h"
#include "model/build/build_test_support.h"

namespace {

// A unit hexahedron (nodes 1-8), a constant curve 42 and the given commands.
std::string deck(const std::string& commands) {
  // hexl_block_deck closes its text with "*END\n", so those five characters are cut off and put
  // back after the curve and the commands; anything behind the end line would not belong to the
  // deck.
  std::string text = hexl_block_deck(1);
  text.resize(text.size() - std::string("*END\n").size());
  return text + "*CURVE\n42\n0.0, 1.0\n1.0, 1.0\n" + commands + "*END\n";
}

// Fixture for one set-up at a time: build reads the deck and fills in nodal masses and types, then
// force_setup or motion_setup runs the two phases of its command, and the tests read the resulting
// records straight from the database arrays.
class LoadSetup : public BuildTest {
 protected:
  // Masses are given for nodes 1, 2, ... in order, and a shorter list is padded to the 8 nodes
  // with 1.0. Every node gets type 1, so type weights cancel out of the shares unless a test
  // changes the types between build and the set-up.
  void build(const std::string& commands, std::vector<double> masses = {1.0, 2.0, 3.0, 4.0}) {
    build_deck(deck(commands));
    masses.resize(8, 1.0);
    ensure_array(slot::ip_node_mass, 8);
    ensure_array(slot::ip_node_type, 8);
    for (int32_t k = 1; k <= 8; ++k) {
      db_at(slot::ip_node_mass, k) = masses[k - 1];
      db_at(slot::ip_node_type, k) = 1;
      // The node-ID map, which this build phase leaves to a later one.
      if (node_u2i_(k, 0) == 0) db_at(slot::ip_node_u2i, k) = k;
    }
  }
  // The driver's sequence of LOAD_FORCE: output records, count, records.
  static void force_setup() {
    // The order is binding: the output records must exist before phase 1, and ig(kNodeLoadCount),
    // which sizes the record arrays that phase 2 fills, is read only after phase 1.
    const int32_t commands = command_count(kKeywordLoadForce);
    ensure_array(slot::ip_load_ioutput, 10 * commands);
    ensure_array(slot::ip_load_routput, 10 * commands);
    init_force_(1);
    ensure_array(slot::ip_node_iload, 10 * ig(kNodeLoadCount));
    ensure_array(slot::ip_node_rload, 10 * ig(kNodeLoadCount));
    init_force_(2);
  }
  // Phase 1 has to come first because the record and command counts that size the arrays are read
  // after it; phase 2 then fills them. Each record takes 10 integers and 10 reals, each command
  // one ID and 100 data values.
  static void motion_setup() {
    int32_t rigid = 0;
    init_bc_motion_(rigid, 1);
    const int32_t records = ig(kPrescribedNodeRecords), commands = ig(kBcMotionCount);
    ensure_array(slot::ip_node_ipresc, 10 * records);
    ensure_array(slot::ip_node_rpresc, 10 * records);
    ensure_array(slot::ip_presc_id, commands);
    ensure_array(slot::ip_presc_data, 100 * commands);
    init_bc_motion_(rigid, 2);
  }
  // Records and database entries both count from 1, ten entries to a record: the share of record 2
  // is entry 11.
  static double share(int32_t record) { return db_at(slot::ip_node_rload, 10LL * (record - 1) + 1); }
  static int32_t load_node(int32_t record) { return db_at(slot::ip_node_iload, 10LL * (record - 1) + 1); }
};
using LoadSetupDeathTest = LoadSetup;

}  // namespace

// A node-set load on a linear mesh shares the scale factor by mass.
TEST_F(LoadSetup, NodeSetLoadSharesByMass) {
  // The set holds masses 1, 2 and 3, in total 6, so the factor 12 splits into 2, 4 and 6.
  build("*SET_NODE\n5\n1, 2, 3\n*LOAD_FORCE\n1, 5, 1, 42, 12.0\n");
  force_setup();
  ASSERT_EQ(ig(kNodeLoadCount), 3);
  for (int32_t r = 1; r <= 3; ++r) {
    EXPECT_EQ(load_node(r), r);
    EXPECT_DOUBLE_EQ(share(r), 12.0 * r / 6.0);
  }
  EXPECT_EQ(db_at(slot::ip_load_ioutput, 1), 1);  // running number for ID 0
  EXPECT_EQ(db_at(slot::ip_node_rload, 3), 1e10);  // end time 0: no end
}

// Node types weight the shares of group loads (quadratic meshes); the
// weighted shares still sum to the scale factor.
TEST_F(LoadSetup, NodeTypesWeightGroupShares) {
  build("*SET_NODE\n5\n1, 2, 3, 4\n*LOAD_FORCE\n1, 5, 2, 42\n", {1.0, 1.0, 1.0, 1.0});
  // The types are set after build, which resets them all to 1, and before force_setup, which uses
  // them for the shares.
  for (int32_t k = 1; k <= 4; ++k) db_at(slot::ip_node_type, k) = k;
  force_setup();
  const double w[4] = {0.0046296, 0.027778, 0.16667, 1.0};
  // With equal masses only the weights count: their sum is about 1.199, so the node of type 4
  // carries about 0.834 of the load. The command leaves out its scale factor, which then acts as
  // 1.
  const double total = w[0] + w[1] + w[2] + w[3];
  double sum = 0.0;
  for (int32_t r = 1; r <= 4; ++r) {
    EXPECT_DOUBLE_EQ(share(r), w[r - 1] / total);
    sum += share(r);
  }
  EXPECT_NEAR(sum, 1.0, 1e-15);
}

// A single node gets the scale factor and the command's ID.
TEST_F(LoadSetup, SingleNodeLoad) {
  // The line with the single value 9 is the command's ID; the leading 0 of the next line selects a
  // node, here node 3, instead of a set.
  build("*LOAD_FORCE\n9\n0, 3, 3, 42, 2.5\n");
  force_setup();
  ASSERT_EQ(ig(kNodeLoadCount), 1);
  EXPECT_EQ(load_node(1), 3);
  EXPECT_EQ(share(1), 2.5);
  EXPECT_EQ(db_at(slot::ip_node_iload, 3), 3);  // direction
  EXPECT_EQ(db_at(slot::ip_node_iload, 5), 9);  // command ID
  EXPECT_EQ(db_at(slot::ip_load_ioutput, 1), 9);
}

// Each deck carries a single fault, and the stop must print the matching text. The deck is built
// inside the checked statement, so it does not matter whether reading or set-up raises the stop.
TEST_F(LoadSetupDeathTest, LoadForceFaultsStopNamingTheCommand) {
  struct Case {
    const char* commands;
    const char* text;
  };
  const Case cases[] = {
      {"*LOAD_FORCE\n0, 1, 4, 42\n", "Invalid definition of direction"},
      {"*LOAD_FORCE\n0, 1, 0, 42\n", "Invalid definition of direction"},
      {"*LOAD_FORCE\n1, 77, 1, 42\n", "Invalid node set ID"},
      {"*LOAD_FORCE\n8, 77, 1, 42\n", "Invalid geometry set ID"},
      {"*LOAD_FORCE\n9, 77, 1, 42\n", "Invalid geometry ID"},
      {"*LOAD_FORCE\n10, 77, 1, 42\n", "Invalid function ID"},
      {"*LOAD_FORCE\n0, 1, 1, 43\n", "Invalid curve/function ID"},
      {"*LOAD_FORCE\n0, 99, 1, 42\n", "Invalid node ID"},
      {"*LOAD_FORCE\n4, 1, 1, 42\n", "Invalid entity type"},
      {"*SET_NODE\n5\n1, 2\n*LOAD_FORCE\n1, 5, 1, 42\n", "Mass must not be zero"},
  };
  for (const Case& c : cases) {
    // Only the last case needs massless nodes: its set of nodes 1 and 2 then has a mass sum of 0,
    // which cannot be divided by. With the usual masses the sum would be 3 and the deck valid.
    const bool massless = std::string(c.text) == "Mass must not be zero";
    EXPECT_STOP_SAYING(
        {
          build(c.commands, massless ? std::vector<double>{0, 0, 1, 1}
                                     : std::vector<double>{1, 2, 3, 4});
          force_setup();
        },
        c.text);
  }
}

// Gravity slots in input order, the added-mass switch inverted.
TEST_F(LoadSetup, GravitySlots) {
  build("*LOAD_GRAVITY\n3, 42\n*LOAD_GRAVITY\n1, 42, 1, 0, 2.0\n");
  init_gravity_();
  EXPECT_EQ(gravity_direction(1), 3);
  EXPECT_EQ(gravity_on_added_mass(1), 1);
  EXPECT_EQ(gravity_scale(1), 1.0);
  EXPECT_EQ(gravity_direction(2), 1);
  EXPECT_EQ(gravity_on_added_mass(2), 0);
  EXPECT_EQ(gravity_scale(2), 2.0);
  // Direction 0 in the slot after the last command matters, because the gravity stage stops at the
  // first such slot.
  EXPECT_EQ(gravity_direction(3), 0);
  EXPECT_GT(gravity_curve(1), 0);
}

// Covers a direction outside the axes, more commands than there are slots (four), and a coordinate
// system 5 that the deck does not define.
TEST_F(LoadSetupDeathTest, GravityFaults) {
  EXPECT_STOP_SAYING(
      {
        build("*LOAD_GRAVITY\n0, 42\n");
        init_gravity_();
      },
      "Invalid definition of direction");
  EXPECT_STOP_SAYING(
      {
        build("*LOAD_GRAVITY\n3, 42\n*LOAD_GRAVITY\n3, 42\n*LOAD_GRAVITY\n3, 42\n"
              "*LOAD_GRAVITY\n3, 42\n");
        init_gravity_();
      },
      "Multiple commands not allowed");
  EXPECT_STOP_SAYING(
      {
        build("*LOAD_GRAVITY\n3, 42, 0, 5\n");
        init_gravity_();
      },
      "Invalid coordinate system ID");
}

// Start indices of a small model: (d, n) blocks of nodes + 1 entries, the
// records of one (d, n) with the later command first.
TEST_F(LoadSetup, PrescriptionStartIndicesAndOrder) {
  // Five records result: X and Y of node 1, Z of nodes 1 and 2, and Z of node 1 again. The two Z
  // windows of node 1, 1 to 2 and 2 to 3, only touch, so they do not conflict.
  build("*SET_NODE\n5\n1, 2\n"
        "*BC_MOTION\n0, 1, 1\n1, 2, 42\n"           // node 1: velocity Y, fixed X
        "*BC_MOTION\n1, 5, 0, 0, 0, 0, 1.0, 2.0\n1, 3, 42, 3.0\n"  // nodes 1, 2: velocity Z
        "*BC_MOTION\n0, 1, 0, 0, 0, 0, 2.0, 3.0\n1, 3, 42, 4.0\n");  // node 1: velocity Z later
  motion_setup();
  ASSERT_EQ(ig(kPrescribedNodeRecords), 5);
  const int32_t n = 8;
  // Entry k of block d is the first record of direction d on node k, and entry k + 1 is one past
  // its last. Hence ptr(3, 1) is entry 2 * 9 + 1 = 19.
  auto ptr = [n](int32_t d, int32_t k) {
    return db_at(slot::ip_node_ptr_pre, static_cast<int64_t>(d - 1) * (n + 1) + k);
  };
  // In the last row node 1 owns records 3 and 4 and node 2 owns record 5; the remaining nodes
  // repeat 6, which gives them empty ranges.
  const int32_t expected[3][9] = {{1, 2, 2, 2, 2, 2, 2, 2, 2},
                                  {2, 3, 3, 3, 3, 3, 3, 3, 3},
                                  {3, 5, 6, 6, 6, 6, 6, 6, 6}};
  for (int32_t d = 1; d <= 3; ++d)
    for (int32_t k = 1; k <= n + 1; ++k) EXPECT_EQ(ptr(d, k), expected[d - 1][k - 1]) << d << "," << k;
  // Directions without records point one past the last record, so their ranges are empty too.
  for (int32_t d = 4; d <= 6; ++d) EXPECT_EQ(ptr(d, 1), 6);
  // (1, 1): the fixed record; (3, 1): command 3 before command 2.
  EXPECT_EQ(db_at(slot::ip_node_ipresc, 1), 0);
  EXPECT_EQ(db_at(slot::ip_node_rpresc, 1), 0.0);
  EXPECT_EQ(db_at(slot::ip_node_ipresc, 10 * 2 + 3), 3);
  EXPECT_EQ(db_at(slot::ip_node_rpresc, 10 * 2 + 1), 4.0);
  EXPECT_EQ(db_at(slot::ip_node_ipresc, 10 * 3 + 3), 2);
  EXPECT_EQ(db_at(slot::ip_node_ipresc, 10 * 4 + 5), 2);  // node of (3, 2)
  // Record 2 comes from a command without an end time, which is stored as 1e20, unlike the 1e10 of
  // node loads.
  EXPECT_EQ(db_at(slot::ip_node_rpresc, 10 * 1 + 3), 1e20);
  EXPECT_EQ(db_at(slot::ip_presc_id, 3), 3);
}

// Node records conflict when not both fixed and their windows overlap.
TEST_F(LoadSetupDeathTest, ConflictingPrescriptionsStop) {
  // The first deck fixes and drives X of node 1 with no time limits; in the second, two drives
  // share the window from 0 to 1.
  const char* conflicts[] = {
      "*BC_MOTION\n0, 1, 1\n*BC_MOTION\n0, 1\n1, 1, 42\n",
      "*BC_MOTION\n0, 1, 0, 0, 0, 0, 0.0, 2.0\n1, 1, 42\n"
      "*BC_MOTION\n0, 1, 0, 0, 0, 0, 0.0, 1.0\n1, 1, 42\n",
  };
  for (const char* c : conflicts)
    EXPECT_STOP_SAYING(
        {
          build(c);
          motion_setup();
        },
        "Conflicting node definitions");
}

// Windows 1 to 2 and 0 to 1 meet at 1 without overlapping, and fixing X of node 2 twice is
// harmless. Duplicates are kept: two drives, three axes from code 7 and one from code 1 make 6
// records.
TEST_F(LoadSetup, SequentialAndFixedPrescriptionsDoNotConflict) {
  build("*BC_MOTION\n0, 1, 0, 0, 0, 0, 1.0, 2.0\n1, 1, 42\n"
        "*BC_MOTION\n0, 1, 0, 0, 0, 0, 0.0, 1.0\n1, 1, 42\n"
        "*BC_MOTION\n0, 2, 7\n*BC_MOTION\n0, 2, 1\n");
  motion_setup();
  EXPECT_EQ(ig(kPrescribedNodeRecords), 6);
}

// The deck defines only curve 42, so 43 and 44 are unknown IDs; the other cases break a code, a
// set, a direction, a window or a coordinate system.
TEST_F(LoadSetupDeathTest, MotionFaults) {
  struct Case {
    const char* commands;
    const char* text;
  };
  const Case cases[] = {
      {"*BC_MOTION\n0, 1, 8\n", "Invalid translational constraint"},
      {"*BC_MOTION\n0, 1, 0, 8\n", "Invalid rotational constraint"},
      {"*BC_MOTION\n1, 77, 1\n", "Invalid node set ID"},
      {"*BC_MOTION\n9, 77, 1\n", "Invalid geometry ID"},
      {"*BC_MOTION\n0, 1\n1, 7, 42\n", "Invalid definition of direction"},
      {"*BC_MOTION\n0, 1\n1, 1, 43\n", "Invalid curve/function ID"},
      {"*BC_MOTION\n0, 1\n1, 1, 42, 1.0, 44\n", "Invalid function ID"},
      {"*BC_MOTION\n0, 1, 0, 0, 0, 0, 2.0, 1.0\n", "Termination time occurs before activation time"},
      {"*SET_NODE\n5\n1\n*BC_MOTION\n1, 5, 0, 1\n", "Rotational constraints are only allowed"},
      {"*BC_MOTION\n0, 1, 1, 0, 3\n", "Invalid coordinate system ID"},
  };
  for (const Case& c : cases)
    EXPECT_STOP_SAYING(
        {
          build(c.commands);
          motion_setup();
        },
        c.text);
}

namespace {
// A file that cannot be opened yields an empty list, which the caller's size check catches before
// it indexes any line.
std::vector<std::string> file_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
const std::string kRuler =
    "#----------------------------------------------------------------------------------|--------|";
const std::string kHead =
    "#                                      title                                       |   id   |";
}  // namespace

// "load_force.out" and "prescribed.out" start with the unit-system line and
// the title table of their commands, one "(a2,a80,i10)" line per command.
TEST_F(LoadSetup, HistoryFilesStartWithTheirTitleTables) {
  // The second load and both motions have no ID of their own and are listed under their running
  // numbers, hence 9, 2 and 1, 2.
  build("*LOAD_FORCE\n9\n0, 3, 3, 42\n*LOAD_FORCE\n0, 2, 1, 42\n"
        "*BC_MOTION\n0, 1, 1\n*BC_MOTION\n0, 2, 2\n");
  // The flag must be set before phase 1, since the title tables are already expected after that
  // phase alone.
  ig(kLogFilesFlag) = 1;
  const int32_t commands = command_count(kKeywordLoadForce);
  ensure_array(slot::ip_load_ioutput, 10 * commands);
  init_force_(1);
  int32_t rigid = 0;
  init_bc_motion_(rigid, 1);
  // Both units are closed before the files are read, so that no output is still waiting in a
  // buffer.
  unit_close(133);
  unit_close(103);
  struct Expected {
    int slot;
    std::vector<int32_t> ids;
  };
  for (const Expected& e : {Expected{kSlotLoadForce, {9, 2}}, Expected{kSlotPrescribed, {1, 2}}}) {
    const std::vector<std::string> lines = file_lines(file_name_slot(e.slot));
    ASSERT_GE(lines.size(), 7u) << e.slot;
    EXPECT_EQ(lines[0].rfind("# UNIT SYSTEM: ", 0), 0u);
    size_t r = 0;
    while (r < lines.size() && lines[r] != kRuler) ++r;
    // Without a ruler r ends at lines.size(), and this check stops the test before lines[r + 1] is
    // read.
    ASSERT_LT(r + 5, lines.size() + 1) << e.slot;
    EXPECT_EQ(lines[r + 1], kHead);
    EXPECT_EQ(lines[r + 2], kRuler);
    for (size_t i = 0; i < e.ids.size(); ++i) {
      const std::string& line = lines[r + 3 + i];
      // 2 + 80 + 10 characters make 92, so the ID field starts at offset 82; stoi skips its
      // leading blanks.
      ASSERT_EQ(line.size(), 92u) << line;
      EXPECT_EQ(line.substr(0, 2), "#%");
      EXPECT_EQ(std::stoi(line.substr(82)), e.ids[i]);
    }
    EXPECT_EQ(lines[r + 3 + e.ids.size()], "#");
    // Nothing may follow the closing "#": with two commands the table takes 6 lines from the first
    // ruler on.
    EXPECT_EQ(lines.size(), r + 4 + e.ids.size());
  }
}
