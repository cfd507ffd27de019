// Node tables, initial displacements, node relocation and the EOS table.
#include <cmath>
#include <string>

#include "tables_fixture.h"

namespace {

// Node and EOS commands are stored in the database by fixture helpers, the passes that turn them
// into tables are run, and the resulting slots are compared with values worked out by hand. Node
// tests count the stored commands before the node passes, while displacement and EOS tests go
// through build_parts_first. Table positions start at 1 and follow ascending user ID, whatever the
// order of the commands. Refused input is tested by handing the whole sequence to
// EXPECT_STOP_SAYING with a pattern for the message.
TEST_F(TablesTest, NodesNumberedByAscendingUserId) {
  node(10, 1, 0, 0, 6.0);
  node(3, 2, 0, 0);
  node(7, 3, 0, 0, 2.5);  // rounds half away from zero
  counts_from_directory();
  build_nodes();
  EXPECT_EQ(ig(kLargestNodeId), 10);
  EXPECT_EQ(ints(slot::ip_node_i2u, 3), (std::vector<int32_t>{3, 7, 10}));
  EXPECT_EQ(db_at(slot::ip_node_u2i, 3), 1);
  EXPECT_EQ(db_at(slot::ip_node_u2i, 7), 2);
  EXPECT_EQ(db_at(slot::ip_node_u2i, 10), 3);
  // An ID that no NODE command defines, below the largest one, reads 0 in the table, so 0 means
  // "no such node".
  EXPECT_EQ(db_at(slot::ip_node_u2i, 5), 0);
  // This table gives the position of the command, not the sorted index: node 3 was stored second
  // and node 10 first.
  EXPECT_EQ(db_at(slot::ip_node_u2k, 3), 2);
  EXPECT_EQ(db_at(slot::ip_node_u2k, 7), 3);
  EXPECT_EQ(db_at(slot::ip_node_u2k, 10), 1);
  // The codes follow the sorted order 3, 7, 10. Node 7 was written with 2.5, which is stored as 3.
  EXPECT_EQ(ints(slot::ip_node_bc, 3), (std::vector<int32_t>{0, 3, 6}));
  // Three coordinates per node in sorted order, so node k starts at 3(k - 1) + 1: node 10 is k = 3
  // and its x is entry 7.
  EXPECT_EQ(db_at(slot::ip_node_coord, 1), 2.0);  // node 3
  EXPECT_EQ(db_at(slot::ip_node_coord, 7), 1.0);  // node 10
  EXPECT_EQ(node_u2i_(7, 0), 2);                  // the accessor reads the same tables
}

TEST_F(TablesTest, NoNodeCommandsLeaveLargestIdZero) {
  counts_from_directory();
  init_node_transform_();
  init_node_1_();
  EXPECT_EQ(ig(kLargestNodeId), 0);
}

TEST_F(TablesTest, IncludeTranslationMovesNodesBeforeUse) {
  transform({1, 0, 0}, {0, 0, 0, 0, 0});
  // The trailing 1 ties this node to the transformation above. Node 2 has the same x without it,
  // so a shift applied to both nodes would show.
  node(1, 0.5, 2, 3, 0, 1);
  node(2, 0.5, 2, 3);
  counts_from_directory();
  // The translation has to run before build_nodes for the coordinate table to hold 0.5 + 1 = 1.5
  // for node 1.
  init_node_transform_();
  build_nodes();
  EXPECT_EQ(db_at(slot::ip_node_coord, 1), 1.5);
  EXPECT_EQ(db_at(slot::ip_node_coord, 4), 0.5);
}

// Zero and negative IDs are both refused in init_node_1_ already, before any table indexed by node
// ID is filled.
TEST_F(TablesDeathTest, BadNodeIdsStop) {
  EXPECT_STOP_SAYING(
      {
        node(1, 0, 0, 0);
        node(0, 0, 0, 0);
        counts_from_directory();
        init_node_1_();
      },
      "Invalid node ID");
  EXPECT_STOP_SAYING(
      {
        node(1, 0, 0, 0);
        node(-4, 0, 0, 0);
        counts_from_directory();
        init_node_1_();
      },
      "Invalid node ID");
}

// Node IDs share the element IDs' limit, in the node pass and in the
// displacement pass that reads the NODE commands before it.
class NodeIdLimit : public TablesTest, public ::testing::WithParamInterface<int32_t> {};
TEST_P(NodeIdLimit, IdAtOrAboveTheLimitStops) {
  const int32_t id = GetParam();
  EXPECT_STOP_SAYING(
      {
        node(1, 0, 0, 0);
        node(id, 0, 0, 0);
        counts_from_directory();
        init_node_1_();
      },
      "Node ID must be below 500,000,000 \\(" + std::to_string(id) + "\\)");
  // The displacement names node 1, which has no NODE command here. The limit message is still the
  // one expected, so the IDs of the NODE commands are checked before the displacement looks up its
  // node.
  EXPECT_STOP_SAYING(
      {
        node(id, 0, 0, 0);
        store(kKeywordInitialDisplacement, {0, 1, 0}, {1, 0, 0});
        build_parts_first();
        init_displacement_();
      },
      "Node ID must be below 500,000,000");
}
// The first value is the limit itself, the second the largest int32_t.
INSTANTIATE_TEST_SUITE_P(Ids, NodeIdLimit, ::testing::Values(500000000, 2147483647));

TEST_F(TablesTest, NodeIdJustBelowTheLimitIsTheLargest) {
  node(3, 0, 0, 0);
  node(499999999, 0, 0, 0);
  counts_from_directory();
  // The ID is accepted by the first node pass alone; build_nodes is not run for it.
  init_node_1_();
  EXPECT_EQ(ig(kLargestNodeId), 499999999);
}

// Boundary codes 0 to 7 (whole numbers held as reals, rounded) are stored;
// any other stops the run, naming the code's field.
struct CodeCase {
  const char* name;
  double written;
  int32_t stored;  // -1: the run stops
};
class BoundaryCode : public TablesTest, public ::testing::WithParamInterface<CodeCase> {};
TEST_P(BoundaryCode, StoredOrRefused) {
  const CodeCase c = GetParam();
  node(1, 0, 0, 0);
  node(2, 1, 0, 0, c.written);
  counts_from_directory();
  // The stop happens in the child process of the death test. The parent has built no node table,
  // so it must return before the lookup below.
  if (c.stored < 0) {
    EXPECT_STOP_SAYING(build_nodes(), "Invalid translational constraint");
    return;
  }
  build_nodes();
  EXPECT_EQ(db_at(slot::ip_node_bc, 2), c.stored);
}
INSTANTIATE_TEST_SUITE_P(
    Codes, BoundaryCode,
    ::testing::Values(CodeCase{"free", 0.0, 0}, CodeCase{"held", 7.0, 7},
                      CodeCase{"rounded_up_to_7", 6.6, 7}, CodeCase{"rounded_down_to_0", -0.4, 0},
                      CodeCase{"eight", 8.0, -1}, CodeCase{"rounded_up_to_8", 7.5, -1},
                      CodeCase{"rounded_down_to_minus_1", -0.5, -1}, CodeCase{"minus_1", -1.0, -1},
                      CodeCase{"huge", 1e30, -1}, CodeCase{"not_a_number", std::nan(""), -1}),
    [](const auto& info) { return std::string(info.param.name); });

// The pattern needs the message twice, with any number of lines between. The six nodes in the loop
// keep the two commands for ID 5 apart.
TEST_F(TablesDeathTest, NodeIdTwiceNamesBothCommands) {
  EXPECT_STOP_SAYING(
      {
        node(1, 0, 0, 0);
        node(5, 0, 0, 0);
        for (int i = 0; i < 6; ++i) node(10 + i, 0, 0, 0);
        node(5, 0, 0, 0);
        counts_from_directory();
        build_nodes();
      },
      "Multiply defined node ID[^\n]*\n(.*\n)*.*Multiply defined node ID");
}

// ---- Initial displacement and relocation -----------------------------------------------

TEST_F(TablesTest, DisplacementsOfNodeAndPartAddUp) {
  for (int32_t id = 1; id <= 8; ++id) node(id, id, 0, 0);
  part({1}, 0);
  element(kHexl, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8});
  element(kTetl, 2, 1, {1, 2, 3, 4});  // shares nodes: each moves once
  // The first word selects the entity: 0 a node, 6 a part. Node 3 starts at (3, 0, 0) and gets (1,
  // 0, 0), (0, 2, 0) and, through part 1, (0, 0, 5), which gives (4, 2, 5).
  store(kKeywordInitialDisplacement, {0, 3, 0}, {1, 0, 0});
  store(kKeywordInitialDisplacement, {0, 3, 0}, {0, 2, 0});
  store(kKeywordInitialDisplacement, {6, 1, 0}, {0, 0, 5});
  build_parts_first();
  init_displacement_();
  // Reads the NODE command records, five reals per command with x, y, z first. The displacement is
  // added there, so k is the position of the command.
  const auto xyz = [](int32_t k, int c) {
    return db_at(db_sub(slot::ip_rkey, kKeywordNode), 5LL * (k - 1) + c);
  };
  EXPECT_EQ(xyz(3, 1), 4.0);
  EXPECT_EQ(xyz(3, 2), 2.0);
  EXPECT_EQ(xyz(3, 3), 5.0);
  EXPECT_EQ(xyz(8, 3), 5.0);
  EXPECT_EQ(ig(kLargestNodeId), 8);
}

// Node IDs the part's elements name beyond the largest NODE ID are passed
// over (the element tables report them later), without a table up to them.
TEST_F(TablesTest, PartDisplacementPassesOverUndefinedHugeNodeIds) {
  for (int32_t id = 1; id <= 7; ++id) node(id, id, 0, 0);
  part({1}, 0);
  element(kHexl, 1, 1, {1, 2, 3, 4, 5, 6, 7, 2147483647});
  store(kKeywordInitialDisplacement, {6, 1, 0}, {0, 0, 5});
  build_parts_first();
  init_displacement_();
  for (int32_t k = 1; k <= 7; ++k)
    EXPECT_EQ(db_at(db_sub(slot::ip_rkey, kKeywordNode), 5LL * (k - 1) + 3), 5.0) << k;
  // The corner 2147483647 must not raise the largest ID, which comes from the NODE commands.
  EXPECT_EQ(ig(kLargestNodeId), 7);
}

TEST_F(TablesDeathTest, DisplacementOfUnknownNodeOrPartStops) {
  EXPECT_STOP_SAYING(
      {
        node(1, 0, 0, 0);
        store(kKeywordInitialDisplacement, {0, 2, 0}, {1, 0, 0});
        build_parts_first();
        init_displacement_();
      },
      "Invalid node ID");
  EXPECT_STOP_SAYING(
      {
        node(1, 0, 0, 0);
        part({1}, 0);
        store(kKeywordInitialDisplacement, {6, 9, 0}, {1, 0, 0});
        build_parts_first();
        init_displacement_();
      },
      "Invalid part ID");
  // ID 1 exists as a node, so the entity type 4 is what stops the run.
  EXPECT_STOP_SAYING(
      {
        node(1, 0, 0, 0);
        store(kKeywordInitialDisplacement, {4, 1, 0}, {1, 0, 0});
        build_parts_first();
        init_displacement_();
      },
      "Invalid entity type");
}

TEST_F(TablesTest, RelocatedNodeKeepsNoDisplacement) {
  node(4, 1, 1, 1);
  node(9, 2, 2, 2);
  counts_from_directory();
  build_nodes();
  // Room for three initial coordinates for each of the two nodes, needed before the span is taken
  // below.
  db_expand(slot::ip_node_ini_coord, 6);
  // Node 9 is second in the table, entries 4 to 6, and moves from (2, 2, 2) to (2.5, 2, 1).
  store(kKeywordRelocateNode, {9, 0}, {0.5, 0, -1});
  relocate_node_(rspan(slot::ip_node_coord), rspan(slot::ip_node_ini_coord));
  EXPECT_EQ(db_at(slot::ip_node_coord, 4), 2.5);
  EXPECT_EQ(db_at(slot::ip_node_coord, 6), 1.0);
  // Relocation sets the initial position to the new one as well, so the move does not count as
  // displacement.
  for (int j = 4; j <= 6; ++j)
    EXPECT_EQ(db_at(slot::ip_node_ini_coord, j), db_at(slot::ip_node_coord, j));
}

TEST_F(TablesTest, CopyRealDataCopiesThePrefix) {
  const std::vector<double> source = {1, 2, 3};
  std::vector<double> target = {0, 0, 0};
  copy_real_data_(source, target, 2);
  EXPECT_EQ(target, (std::vector<double>{1, 2, 0}));
  // A count of 0 leaves the target as it was.
  copy_real_data_(source, target, 0);
  EXPECT_EQ(target, (std::vector<double>{1, 2, 0}));
}

// ---- Equations of state ---------------------------------------------------------------

TEST_F(TablesTest, EosSlotsInAscendingIdWithDuplicatesInDeckOrder) {
  eos(30, 1, {3.0});
  eos(10, 2, {1.0});
  eos(20, 3, {2.0});
  eos(10, 4, {1.5});
  build_parts_first();
  // The sort keeps equal IDs in deck order: type 2 with 1.0 comes before type 4 with 1.5.
  EXPECT_EQ(ints(slot::ip_eos_i2u, 4), (std::vector<int32_t>{10, 10, 20, 30}));
  EXPECT_EQ(ints(slot::ip_eos_type, 4), (std::vector<int32_t>{2, 4, 3, 1}));
  // Fifty reals per slot, so slot s starts at 50(s - 1) + 1: the second at 51, the fourth at 151.
  // Parameters not given read 0, as entry 50 shows.
  EXPECT_EQ(db_at(slot::ip_eos_parm, 1), 1.0);
  EXPECT_EQ(db_at(slot::ip_eos_parm, 51), 1.5);
  EXPECT_EQ(db_at(slot::ip_eos_parm, 151), 3.0);
  EXPECT_EQ(db_at(slot::ip_eos_parm, 50), 0.0);
  // The command records keep their IDs.
  EXPECT_EQ(db_at(db_sub(slot::ip_ikey, kKeywordEos), 1), 30);
}

class EosIdDeathTest : public TablesTest, public ::testing::WithParamInterface<int32_t> {};
TEST_P(EosIdDeathTest, IdOutsideTheRangeStops) {
  EXPECT_STOP_SAYING(
      {
        eos(5, 1, {});
        eos(GetParam(), 1, {});
        build_parts_first();
      },
      "Invalid equation-of-state ID");
}
// Besides 0 and negative IDs, one billion is refused, so the range has an upper end too.
INSTANTIATE_TEST_SUITE_P(Ids, EosIdDeathTest, ::testing::Values(0, -3, 1000000000));

}  // namespace
