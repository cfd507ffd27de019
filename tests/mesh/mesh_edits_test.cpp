// Build-time mesh edits in-process: duplicated nodes merged in the keyword
// store (counts, IDs, connectivity, tolerance edge, entity rules, the three
// calls), the mesh moved by functions and graded towards a centre (against
// closed forms), the part thickness subdivided into layer groups (node
// places, element counts, volume), and every message of their checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh/keyword_store_fixture.h"
#include "mesh/edits/mesh_edits.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "model/build/build_setup_services.h"
#include "model/build/build_test_support.h"
#include "support/scratch_run.h"

namespace {

using namespace mesh_fixture;

const std::string kHead =
    "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n"
    "*PART\n\"a\"\n1, 1\n*PART\n\"b\"\n2, 1\n*PART\n\"c\"\n3, 1\n";

// Coordinates of node `id` in the node table after the whole build.
P3 node_at(int32_t id) {
  const int32_t i = node_u2i_(id, 0);
  return {db_at(slot::ip_node_coord, 3LL * i - 2), db_at(slot::ip_node_coord, 3LL * i - 1),
          db_at(slot::ip_node_coord, 3LL * i)};
}

class MeshEdits : public KeywordStoreTest {};


// ---- Merge of duplicated nodes ------------------------------------------------------------

// Two 4 x 2 x 3 blocks side by side along x with their own nodes on the
// common face x = 1.
std::string two_blocks(const std::string& merge) {
  const BlockText a = block(1, 1, 1, {4, 2, 3}, {0, 0, 0}, {0.25, 0.5, 1.0 / 3.0});
  const BlockText b = block(2, 101, 101, {4, 2, 3}, {1, 0, 0}, {0.25, 0.5, 1.0 / 3.0});
  return kHead + "*NODE\n" + a.nodes + b.nodes + "*ELEMENT_SOLID\n" + a.elements + b.elements + merge + "*END\n";
}

TEST_F(MeshEdits, TwoBlocksSharingAFaceBecomeOneMesh) {
  edit(two_blocks("*MERGE_DUPLICATED_NODES\n\"seam\"\n6, 1, 6, 2, 1.0e-4, 0\n"));
  const auto m = nodes();
  // (Ny + 1)(Nz + 1) = 12 face nodes of the first block are gone.
  EXPECT_EQ(m.size(), 2u * 60 - 12);
  EXPECT_EQ(ig(kNodeCount), 108);
  EXPECT_EQ(ig(kLargestNodeId), 160);
  for (int j = 0; j <= 2; ++j)
    for (int k = 0; k <= 3; ++k) {
      EXPECT_EQ(m.count(1 + 4 + 5 * (j + 3 * k)), 0u);
      EXPECT_EQ(m.count(101 + 5 * (j + 3 * k)), 1u);
    }
  // Every node reference names a node; block 1's last column names block 2's face.
  for (const Record& e : records(kKeywordElementSolid))
    for (int a = 2; a < 10; ++a) ASSERT_EQ(m.count(e[static_cast<size_t>(a)]), 1u) << e[0];
  const Record first_last_column = records(kKeywordElementSolid)[3];  // element 4: i = 3
  EXPECT_EQ(first_last_column[3], 101);                                // node 2 at (1, 0, 0)
  EXPECT_NE(info().find("  Number of merged nodes      12\n"), std::string::npos);
}

// Within one entity of three coincident nodes, the smallest ID stays.
TEST_F(MeshEdits, CoincidentNodesOfOnePartGoToTheSmallestId) {
  std::ostringstream d;
  d << kHead << "*NODE\n";
  // Three unit cubes side by side, each with its own nodes; the three share the point (0, 0, 0)
  // through nodes 7, 9 and 12 (corner 1 of each).
  int32_t id = 20;
  std::vector<std::array<int32_t, 8>> elements;
  for (int e = 0; e < 3; ++e) {
    std::array<int32_t, 8> c{};
    static constexpr int sg[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (int n = 0; n < 8; ++n) {
      const int32_t node = n == 0 ? std::array<int32_t, 3>{7, 9, 12}[static_cast<size_t>(e)] : id++;
      const double sx = e == 1 ? -1 : 1, sy = e == 2 ? -1 : 1;
      d << node << ", " << sx * sg[n][0] + (e == 0 ? 0 : 0) << ", " << sy * sg[n][1] << ", " << sg[n][2] + 5.0 * 0 << "\n";
      c[static_cast<size_t>(n)] = node;
    }
    elements.push_back(c);
  }
  d << "*ELEMENT_SOLID\n";
  for (size_t e = 0; e < 3; ++e) {
    d << e + 1 << ", 1";
    for (int32_t n : elements[e]) d << ", " << n;
    d << "\n";
  }
  d << "*MERGE_DUPLICATED_NODES\n6, 1, 6, 1, 1.0e-3, 0\n*END\n";
  edit(d.str());
  const auto m = nodes();
  EXPECT_EQ(m.count(7), 1u);
  EXPECT_EQ(m.count(9), 0u);
  EXPECT_EQ(m.count(12), 0u);
  for (const Record& e : records(kKeywordElementSolid)) EXPECT_EQ(e[2], 7) << e[0];
}

// The tolerance is a strict bound; nodes of the first part go to the second's
// across parts, whichever ID is smaller.
class MergeTolerance : public MeshEdits, public ::testing::WithParamInterface<std::pair<double, size_t>> {};
TEST_P(MergeTolerance, StrictBoundAndTheFirstEntityGives) {
  const auto [tolerance, removed] = GetParam();
  const BlockText a = block(2, 1, 1, {4, 2, 3}, {0, 0, 0}, {0.25, 0.5, 1.0 / 3.0});
  const BlockText b = block(1, 101, 101, {4, 2, 3}, {1.01, 0, 0}, {0.25, 0.5, 1.0 / 3.0});
  edit(kHead + "*NODE\n" + a.nodes + b.nodes + "*ELEMENT_SOLID\n" + a.elements + b.elements +
       "*MERGE_DUPLICATED_NODES\n6, 1, 6, 2, " + num(tolerance) + ", 0\n*END\n");
  const auto m = nodes();
  EXPECT_EQ(120u - m.size(), removed);
  // Part 1 (the second block, larger IDs) gives its face nodes to part 2.
  if (removed > 0) {
    EXPECT_EQ(m.count(101), 0u);
    EXPECT_EQ(m.count(5), 1u);
    EXPECT_EQ(records(kKeywordElementSolid)[24][2], 5);
  }
}
// The gap is 1.01 - 1 (a little above 0.01 in double precision).
INSTANTIATE_TEST_SUITE_P(Gap, MergeTolerance,
                         ::testing::Values(std::pair{0.01, size_t{0}}, std::pair{1.01 - 1.0, size_t{0}},
                                           std::pair{0.010001, size_t{12}}, std::pair{0.009, size_t{0}}));

// Entity type 100 (all parts with a material) and a part set give the same merge.
TEST_F(MeshEdits, AllParts) {
  edit(two_blocks("*MERGE_DUPLICATED_NODES\n100, 0, 100, 0, 1.0e-4, 0\n"));
  EXPECT_EQ(nodes().size(), 108u);
  EXPECT_NE(info().find("  Entity type 1               Part set\n  Entity ID 1                -100\n"),
            std::string::npos);
}
TEST_F(MeshEdits, PartSet) {
  edit(two_blocks("*SET_PART\n5\n1, 2\n*MERGE_DUPLICATED_NODES\n7, 5, 7, 5, 1.0e-4, 0\n"));
  EXPECT_EQ(nodes().size(), 108u);
}

// The refinement list and the hole marks keep step with the node list.
TEST(MergeCompaction, RefinementListAndHoleMarksStayAligned) {
  std::vector<int32_t> ids = {3, 8, 5, 9, 2};
  std::vector<double> reals;
  for (int32_t id : ids)
    for (int a = 0; a < 5; ++a) reals.push_back(id * 10.0 + a);
  mesh_edits::NodeList list{ids, reals, 5};
  std::vector<int32_t> rep(10, 0);
  rep[8] = 3;
  rep[9] = 2;
  std::vector<int32_t> holes = {30, 80, 50, 90, 20};
  std::vector<int32_t> refine = {8, 9, 0, 5, 1, 8, 2, 9};
  EXPECT_EQ(mesh_edits::compact_merged_nodes(list, rep, holes, refine), 2);
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ((std::vector<int32_t>{3, 5, 2}), std::vector<int32_t>(ids.begin(), ids.begin() + 3));
  EXPECT_EQ((std::vector<int32_t>{30, 50, 20}), std::vector<int32_t>(holes.begin(), holes.begin() + 3));
  EXPECT_EQ(reals[5], 50.0);
  EXPECT_EQ(reals[14], 24.0);
  EXPECT_EQ((std::vector<int32_t>{3, 2, 0, 5, 1, 3, 2, 2}), refine);
}

// An early command runs in all three calls: the seam in the first, and the
// coincident layers that a subdivision makes in the last; its count holds both.
TEST_F(MeshEdits, EarlyMergeCountsEveryCall) {
  const BlockText a = block(1, 1, 1, {2, 2, 1}, {0, 0, 0}, {0.5, 0.5, 0.5});
  const BlockText b = block(2, 101, 101, {2, 2, 1}, {1, 0, 0}, {0.5, 0.5, 0.5});
  edit(kHead + "*NODE\n" + a.nodes + b.nodes + "*ELEMENT_SOLID\n" + a.elements + b.elements +
       "*MERGE_DUPLICATED_NODES\n100, 0, 100, 0, 1.0e-4, 1\n"
       "*TABLE\n4, 5\n0, 3, 0.5, 1, 0\n0, 2, 0.5, 1, 0\n"
       "*SUBDIVIDE_PART_THICKNESS\n1\n1, 4, 0.5, 0.5, 5.0, 0\n*END\n");
  // Seam: 3 x 2 = 6 nodes; the subdivision of block 1 adds two coincident
  // layers of 9 nodes at z = 0.25, which the last call joins.
  EXPECT_EQ(nodes().size(), 18u + 18u - 6u + 9u);
  EXPECT_NE(info().find("  Number of merged nodes      15\n"), std::string::npos);
}

struct BadDeck {
  const char* name;
  std::string deck;
  const char* pattern;
};
class MeshEditMessages : public MeshEdits, public ::testing::WithParamInterface<BadDeck> {};

TEST_P(MeshEditMessages, StopWithTheNumberedMessage) {
  EXPECT_STOP_SAYING(build_deck(GetParam().deck), GetParam().pattern);
}

std::string plate(const std::string& edits, std::array<int, 3> n = {2, 2, 1}) {
  const BlockText a = block(1, 1, 1, n, {0, 0, 0}, {1, 1, 1});
  return kHead + "*NODE\n" + a.nodes + "*ELEMENT_SOLID\n" + a.elements + edits + "*END\n";
}
const std::string kRows = "*TABLE\n4, 5\n";
// Plates of parts 1 and 3 side by side, apart.
std::string two_plates(const std::string& edits) {
  const BlockText a = block(1, 1, 1, {2, 2, 1}, {0, 0, 0}, {1, 1, 1});
  const BlockText b = block(3, 101, 101, {2, 2, 1}, {5, 0, 0}, {1, 1, 1});
  return kHead + "*NODE\n" + a.nodes + b.nodes + "*ELEMENT_SOLID\n" + a.elements + b.elements + edits + "*END\n";
}

const BadDeck kBadDecks[] = {
        BadDeck{"MergeToleranceAboveCell", plate("*MERGE_DUPLICATED_NODES\n6, 1, 6, 1, 0.9, 0\n"),
                "MERGE_DUPLICATED_NODES at line [0-9]+,5 .*\n Too large distance tolerance"},
        BadDeck{"MergeToleranceZero", plate("*MERGE_DUPLICATED_NODES\n\"t\"\n6, 1, 6, 1, 0.0, 0\n"),
                "MERGE_DUPLICATED_NODES at line [0-9]+,5 .*\n Too small tolerance"},
        BadDeck{"MergeUnknownPartSet", plate("*MERGE_DUPLICATED_NODES\n7, 9, 6, 1, 0.1, 0\n"),
                "MERGE_DUPLICATED_NODES at line [0-9]+,2 .*\n Invalid part set ID"},
        BadDeck{"MergeUnknownPart", plate("*MERGE_DUPLICATED_NODES\n6, 1, 6, 8, 0.1, 0\n"),
                "MERGE_DUPLICATED_NODES at line [0-9]+,4 .*\n Invalid part ID \\(8\\)"},
        BadDeck{"MergeBadEntityType", plate("*MERGE_DUPLICATED_NODES\n6, 1, 2, 1, 0.1, 0\n"),
                "MERGE_DUPLICATED_NODES at line [0-9]+,3 .*\n Invalid entity type"},
        // Two nodes of one element 0.05 apart: the element would collapse.
        BadDeck{"MergeCollapsesAnElement",
                kHead + "*NODE\n1, 0, 0, 0\n2, 0.05, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n5, 0, 0, 1\n6, 1, 0, 1\n"
                        "7, 1, 1, 1\n8, 0, 1, 1\n*ELEMENT_SOLID\n31, 1, 1, 2, 3, 4, 5, 6, 7, 8\n"
                        "*MERGE_DUPLICATED_NODES\n6, 1, 6, 1, 0.1, 0\n*END\n",
                "MERGE_DUPLICATED_NODES at line [0-9]+,5 .*\n Too large distance tolerance \\(31\\)"},
        BadDeck{"TransformRepeatedId",
                plate("*TRANSFORM_MESH_CARTESIAN\n5, 6, 1, 0, 0, 0, 0, 0\n*TRANSFORM_MESH_CYLINDRICAL\n5, 6, 1, 3, 0, 0, 0, 0\n"),
                "TRANSFORM_MESH_CARTESIAN at line [0-9]+,1 .*\n Multiply defined transformation ID"},
        BadDeck{"TransformUnknownSystem", plate("*TRANSFORM_MESH_CARTESIAN\n5, 6, 1, 4, 0, 0, 0, 0\n"),
                "TRANSFORM_MESH_CARTESIAN at line [0-9]+,4 .*\n Invalid coordinate system ID"},
        BadDeck{"TransformCylindricalNeedsASystem", plate("*TRANSFORM_MESH_CYLINDRICAL\n5, 6, 1, 0, 0, 0, 0, 0\n"),
                "TRANSFORM_MESH_CYLINDRICAL at line [0-9]+,4 .*\n Invalid coordinate system ID"},
        BadDeck{"TransformUnknownFunction", plate("*TRANSFORM_MESH_CARTESIAN\n5, 6, 1, 0, 0, 44, 0, 0\n"),
                "TRANSFORM_MESH_CARTESIAN at line [0-9]+,6 .*\n Invalid curve/function ID"},
        BadDeck{"TransformUnknownEntity", plate("*TRANSFORM_MESH_CARTESIAN\n5, 6, 9, 0, 0, 0, 0, 0\n"),
                "TRANSFORM_MESH_CARTESIAN at line [0-9]+,3 .*\n Invalid entity ID"},
        BadDeck{"GradingRepeatedId",
                plate("*REDISTRIBUTE_MESH_CARTESIAN\n3\n6, 1, 1, 2.0\n0, 0, 0\n*REDISTRIBUTE_MESH_CARTESIAN\n3\n6, 1, 1, 2.0\n0, 0, 0\n"),
                "REDISTRIBUTE_MESH_CARTESIAN at line [0-9]+,1 .*\n Multiply defined command ID"},
        BadDeck{"GradingZeroId", plate("*REDISTRIBUTE_MESH_CARTESIAN\n0\n6, 1, 1, 2.0\n0, 0, 0\n"),
                "REDISTRIBUTE_MESH_CARTESIAN at line [0-9]+,1 .*\n Invalid command ID"},
        BadDeck{"GradingBadDirection", plate("*REDISTRIBUTE_MESH_CARTESIAN\n3\n6, 1, 8, 2.0\n0, 0, 0\n"),
                "REDISTRIBUTE_MESH_CARTESIAN at line [0-9]+,3 .*\n Invalid directions"},
        BadDeck{"GradingNegativeC2", plate("*REDISTRIBUTE_MESH_CARTESIAN\n3\n6, 1, 1, 0.0, -1.0\n0, 0, 0\n"),
                "REDISTRIBUTE_MESH_CARTESIAN at line [0-9]+,5 .*\n Invalid c1 and/or c2"},
        BadDeck{"GradingBothLaws", plate("*REDISTRIBUTE_MESH_CARTESIAN\n3\n6, 1, 1, 2.0, 1.0\n0, 0, 0\n"),
                "REDISTRIBUTE_MESH_CARTESIAN at line [0-9]+,5 .*\n Invalid c1 and/or c2"},
        BadDeck{"GradingUnknownSystem", plate("*REDISTRIBUTE_MESH_CARTESIAN\n3\n6, 1, 1, 2.0, 0, 0, 0, 4\n0, 0, 0\n"),
                "REDISTRIBUTE_MESH_CARTESIAN at line [0-9]+,8 .*\n Invalid coordinate system ID"},
        BadDeck{"GradingNegativeRatio", plate("*REDISTRIBUTE_MESH_CARTESIAN\n3\n6, 1, 1, 0, 0, -4.0, 0.25\n0, 0, 0\n"),
                "REDISTRIBUTE_MESH_CARTESIAN at line [0-9]+,6 .*\n Invalid value"},
        BadDeck{"GradingWholeUniformZone", plate("*REDISTRIBUTE_MESH_CARTESIAN\n3\n6, 1, 1, 0, 0, 4.0, 1.0\n0, 0, 0\n"),
                "REDISTRIBUTE_MESH_CARTESIAN at line [0-9]+,7 .*\n Invalid value"},
        BadDeck{"SubdivideNoElements", plate(kRows + "0, 1, 1, 2, 0\n*SUBDIVIDE_PART_THICKNESS\n1\n3, 4, 0, 0, 1, 0\n"),
                "SUBDIVIDE_PART_THICKNESS at line [0-9]+,1 .*\n Invalid part ID \\(3\\)"},
        BadDeck{"SubdivideUnknownTable", plate("*SUBDIVIDE_PART_THICKNESS\n1\n1, 4, 0, 0, 1, 0\n"),
                "SUBDIVIDE_PART_THICKNESS at line [0-9]+,2 .*\n Invalid table ID"},
        BadDeck{"SubdivideFourColumns", plate("*TABLE\n4, 4\n0, 1, 1, 2\n*SUBDIVIDE_PART_THICKNESS\n1\n1, 4, 0, 0, 1, 0\n"),
                "SUBDIVIDE_PART_THICKNESS at line [0-9]+,2 .*\n Table must have 5 columns"},
        BadDeck{"SubdivideUnknownRowPart", plate(kRows + "0, 2, 0.5, 1, 1\n0, 9, 0.5, 1, 0\n*SUBDIVIDE_PART_THICKNESS\n1\n1, 4, 0, 0, 1, 0\n"),
                "TABLE at line [0-9]+,2 .*\n Invalid part ID \\(9\\)"},
        BadDeck{"SubdivideFractionsAboveOne", plate(kRows + "0, 2, 0.6, 1, 1\n0, 3, 0.6, 1, 0\n*SUBDIVIDE_PART_THICKNESS\n1\n1, 4, 0, 0, 1, 0\n"),
                "TABLE at line [0-9]+,3 .*\n Invalid value"},
        BadDeck{"SubdivideNegativeRest", plate(kRows + "0, 2, 1.5, 1, 1\n0, 3, 0, 1, 0\n*SUBDIVIDE_PART_THICKNESS\n1\n1, 4, 0, 0, 1, 1\n"),
                "TABLE at line [0-9]+,3 .*\n Invalid value"},
        BadDeck{"SubdivideSharedLayerNeverMade", plate(kRows + "0, 2, 0.5, 1, 1\n0, 0, 0.5, 1, 0\n*SUBDIVIDE_PART_THICKNESS\n1\n1, 4, 0, 0, 1, 0\n"),
                "TABLE at line [0-9]+,5 .*\n Invalid value"},
        BadDeck{"SubdivideTwiceTheSamePart",
                plate(kRows + "0, 2, 1, 2, 0\n*SUBDIVIDE_PART_THICKNESS\n1\n1, 4, 0, 0, 1, 0\n*SUBDIVIDE_PART_THICKNESS\n2\n2, 4, 0, 0, 1, 0\n"),
                "SUBDIVIDE_PART_THICKNESS at line [0-9]+,1 .*\n Invalid value"},
        BadDeck{"SubdivideIntoAPartSubdividedBefore",
                two_plates(kRows + "0, 2, 1, 2, 0\n*TABLE\n5, 5\n0, 1, 1, 2, 0\n*SUBDIVIDE_PART_THICKNESS\n1\n1, 4, 1, 1, 2, 0\n"
                                   "*SUBDIVIDE_PART_THICKNESS\n2\n3, 5, 6, 1, 2, 0\n"),
                "SUBDIVIDE_PART_THICKNESS at line [0-9]+,1 .*\n Invalid value"},
        BadDeck{"SubdivideElementNodeWithoutRecord",
                kHead + "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n5, 0, 0, 1\n6, 1, 0, 1\n7, 1, 1, 1\n"
                        "*ELEMENT_SOLID\n1, 1, 1, 2, 3, 4, 5, 6, 7, 99\n" + kRows + "0, 2, 1, 2, 0\n"
                        "*SUBDIVIDE_PART_THICKNESS\n1\n1, 4, 0, 0, 1, 0\n*END\n",
                "SUBDIVIDE_PART_THICKNESS at line [0-9]+,1 .*\n Invalid node ID \\(99\\)"},
};
INSTANTIATE_TEST_SUITE_P(Table, MeshEditMessages, ::testing::ValuesIn(kBadDecks),
                         [](const ::testing::TestParamInfo<BadDeck>& i) { return std::string(i.param.name); });

// ---- Thickness subdivision ----------------------------------------------------------------

double total_volume(const std::map<int32_t, P3>& m, const std::vector<Record>& list) {
  double v = 0;
  for (const Record& e : list) {
    std::array<P3, 8> x;
    for (int k = 0; k < 8; ++k) x[static_cast<size_t>(k)] = m.at(e[static_cast<size_t>(k + 2)]);
    const double ev = hex_volume(x);
    EXPECT_GT(ev, 0.0) << e[0];
    v += ev;
  }
  return v;
}

// Heights (z) of the distinct node layers above the node (1, 1) column.
std::vector<double> column(const std::map<int32_t, P3>& m, double x, double y) {
  std::vector<double> z;
  for (const auto& [id, p] : m)
    if (std::abs(p[0] - x) < 1e-12 && std::abs(p[1] - y) < 1e-12) z.push_back(p[2]);
  std::sort(z.begin(), z.end());
  return z;
}

TEST_F(MeshEdits, OneGroupOfFourLayers) {
  // Start point above the middle of the top: the top surface (S = 9 nodes) is walked.
  edit(plate(kRows + "0, 2, 1, 4, 0\n*SUBDIVIDE_PART_THICKNESS\n\"four\"\n1\n1, 4, 1.2, 0.9, 5.0, 0\n"));
  const auto m = nodes();
  EXPECT_EQ(m.size(), 18u + 27u);
  const auto hexes = records(kKeywordElementSolid);
  ASSERT_EQ(hexes.size(), 16u);
  EXPECT_NEAR(total_volume(m, hexes), 4.0, 1e-12);
  for (const Record& e : hexes) EXPECT_EQ(e[1], 2);
  const std::vector<double> z = column(m, 1, 1);
  ASSERT_EQ(z.size(), 5u);
  // From the top (z = 1) towards the bottom at single-precision quarters.
  for (int l = 1; l <= 3; ++l)
    EXPECT_EQ(z[static_cast<size_t>(4 - l)], 1.0 - static_cast<double>(static_cast<float>(l) / 4.0f)) << l;
  // The own record keeps its ID and becomes the layer at the opposite (bottom) face.
  for (int32_t id = 1; id <= 4; ++id) {
    const Record& e = hexes[static_cast<size_t>(id - 1)];
    EXPECT_EQ(e[0], id);
    for (int a = 2; a < 6; ++a) EXPECT_EQ(m.at(e[static_cast<size_t>(a)])[2], 0.0);
  }
  EXPECT_EQ(ig(kLargestElementId), 16);
  EXPECT_EQ(ig(kLargestNodeId), 45);
  const std::string text = info();
  EXPECT_NE(text.find("  Number of layers            1\n  Number of added elements    12\n"
                      "  Number of added nodes       27\n"), std::string::npos);
}

class TwoGroups : public MeshEdits, public ::testing::WithParamInterface<int> {};
TEST_P(TwoGroups, SharedOrApartAtThirtyPercent) {
  const int shared = GetParam();
  edit(plate(kRows + "0, 2, 0.3, 2, " + std::to_string(shared) +
             "\n0, 3, 0.7, 3, 0\n*SUBDIVIDE_PART_THICKNESS\n1\n1, 4, 1, 1, -1, 0\n"));
  const auto m = nodes();
  EXPECT_EQ(m.size(), shared == 1 ? 18u + 4 * 9 : 18u + 5 * 9);
  const auto hexes = records(kKeywordElementSolid);
  ASSERT_EQ(hexes.size(), 20u);
  EXPECT_EQ(std::count_if(hexes.begin(), hexes.end(), [](const Record& e) { return e[1] == 2; }), 8);
  EXPECT_NEAR(total_volume(m, hexes), 4.0, 1e-12);
  // From the bottom (start below): 0.15, 0.3 (once or twice), then thirds of 0.7.
  const std::vector<double> z = column(m, 2, 2);
  EXPECT_EQ(std::count_if(z.begin(), z.end(), [](double v) { return std::abs(v - 0.3) < 1e-7; }),
            shared == 1 ? 1 : 2);
  EXPECT_NEAR(z[1], 0.15, 1e-7);
  EXPECT_NEAR(z[z.size() - 2], 0.3 + 0.7 * 2.0 / 3.0, 1e-7);
}
INSTANTIATE_TEST_SUITE_P(Interface, TwoGroups, ::testing::Values(1, 0));

TEST_F(MeshEdits, AbsoluteThicknessWithARestRow) {
  edit(plate(kRows + "0, 2, 0.2, 2, 1\n0, 3, 0, 2, 0\n*SUBDIVIDE_PART_THICKNESS\n1\n1, 4, 1, 1, -1, 1\n"));
  const auto m = nodes();
  const std::vector<double> z = column(m, 0, 0);
  ASSERT_EQ(z.size(), 5u);
  EXPECT_NEAR(z[1], 0.1, 1e-7);
  EXPECT_NEAR(z[2], 0.2, 1e-15);
  EXPECT_NEAR(z[3], 0.6, 1e-15);
  EXPECT_NEAR(total_volume(m, records(kKeywordElementSolid)), 4.0, 1e-12);
}

// A prism in the eight-field form beside the plate joins the walk through
// its top triangle.
TEST_F(MeshEdits, HexahedraAndPrisms) {
  // Triangles (3, 6, 19) at z = 0 and (12, 15, 20) at z = 1 on the face x = 2.
  edit(plate("*NODE\n19, 3, 0, 0\n20, 3, 0, 1\n*ELEMENT_LPRISM\n9, 1, 3, 6, 15, 12, 19, 19, 20, 20\n" + kRows +
             "0, 2, 1, 2, 0\n*SUBDIVIDE_PART_THICKNESS\n1\n1, 4, 1, 1, 5, 0\n"));
  const auto m = nodes();
  // S = 9 + 1 surface nodes, one layer of them at z = 0.5.
  EXPECT_EQ(m.size(), 20u + 10u);
  EXPECT_EQ(records(kKeywordElementSolid).size(), 8u);
  EXPECT_NEAR(total_volume(m, records(kKeywordElementSolid)), 4.0, 1e-12);
  const auto prisms = records(kKeywordElementLprism);
  ASSERT_EQ(prisms.size(), 2u);
  double v = 0;
  for (const Record& e : prisms) {
    // Six-node form: the triangles (1, 2, 5) and (4, 3, 6).
    std::array<P3, 8> x;
    const std::array<int32_t, 8> eight = {e[2], e[3], e[4], e[5], e[6], e[6], e[7], e[7]};
    for (int k = 0; k < 8; ++k) x[static_cast<size_t>(k)] = m.at(eight[static_cast<size_t>(k)]);
    const double ev = hex_volume(x);
    EXPECT_GT(ev, 0.0) << e[0];
    v += ev;
    EXPECT_EQ(e[8], 0);
  }
  EXPECT_NEAR(v, 0.5, 1e-12);
}

TEST_F(MeshEdits, InteriorStartNodeAddsNothing) {
  edit(plate(kRows + "0, 2, 1, 2, 0\n*SUBDIVIDE_PART_THICKNESS\n1\n1, 4, 1, 1, 1, 0\n", {2, 2, 2}));
  EXPECT_EQ(nodes().size(), 27u);
  EXPECT_EQ(records(kKeywordElementSolid).size(), 8u);
  EXPECT_NE(info().find("  Number of added elements    0\n  Number of added nodes       0\n"), std::string::npos);
}

// ---- Cartesian redistribution -------------------------------------------------------------

// A bar of 100 unit-area elements along x from 0 to 1, optionally rotated by
// 30 degrees about z.
std::string bar(const std::string& edits, bool rotated = false) {
  std::ostringstream d;
  d << kHead << "*COORDINATE_SYSTEM_FIXED\n9, 0.5, -0.25, 0.0\n" << num(std::cos(std::numbers::pi / 6)) << ", "
    << num(std::sin(std::numbers::pi / 6)) << ", 0.0, " << num(-std::sin(std::numbers::pi / 6)) << ", "
    << num(std::cos(std::numbers::pi / 6)) << ", 0.0\n*NODE\n";
  const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
  for (int k = 0; k <= 1; ++k)
    for (int j = 0; j <= 1; ++j)
      for (int i = 0; i <= 100; ++i) {
        P3 p = {i / 100.0, 0.01 * j, 0.01 * k};
        if (rotated) p = {0.5 + c * p[0] - s * p[1], -0.25 + s * p[0] + c * p[1], p[2]};
        d << 1 + i + 101 * (j + 2 * k) << ", " << num(p[0]) << ", " << num(p[1]) << ", " << num(p[2]) << "\n";
      }
  d << "*ELEMENT_SOLID\n";
  for (int i = 0; i < 100; ++i) {
    auto id = [](int a, int j, int k) { return 1 + a + 101 * (j + 2 * k); };
    d << i + 1 << ", 1, " << id(i, 0, 0) << ", " << id(i + 1, 0, 0) << ", " << id(i + 1, 1, 0) << ", " << id(i, 1, 0)
      << ", " << id(i, 0, 1) << ", " << id(i + 1, 0, 1) << ", " << id(i + 1, 1, 1) << ", " << id(i, 1, 1) << "\n";
  }
  d << edits << "*END\n";
  return d.str();
}

std::vector<double> bar_x() {
  std::vector<double> x;
  for (int i = 0; i <= 100; ++i) x.push_back(node_at(1 + i)[0]);
  return x;
}

TEST_F(MeshEdits, PowerLawFromTheNearestEnd) {
  // A centre below the bar is clamped to x = 0: K' = L ((K - J) / L)^2.
  build_deck(bar("*REDISTRIBUTE_MESH_CARTESIAN\n3\n6, 1, 1, 2.0\n-5.0, 0, 0\n"));
  const std::vector<double> x = bar_x();
  for (int i = 0; i <= 100; ++i) EXPECT_NEAR(x[static_cast<size_t>(i)], (i / 100.0) * (i / 100.0), 1e-12) << i;
  EXPECT_EQ(x[0], 0.0);
  EXPECT_EQ(x[100], 1.0);
  // y and z stay.
  EXPECT_EQ(node_at(1 + 50 + 101)[1], 0.01);
  EXPECT_NE(info().find("  Number of nodes             404\n"), std::string::npos);
}

TEST_F(MeshEdits, PowerLawOneMovesNothing) {
  build_deck(bar("*REDISTRIBUTE_MESH_CARTESIAN\n3\n6, 1, 7, 1.0\n0.3, 0, 0\n"));
  const std::vector<double> x = bar_x();
  for (int i = 0; i <= 100; ++i) EXPECT_NEAR(x[static_cast<size_t>(i)], i / 100.0, 1e-15);
}

TEST_F(MeshEdits, PiecewiseLawUniformZoneAndEndSpacing) {
  const mesh_edits::GradingLaw law = mesh_edits::grading_law(0, 0, 4.0, 0.25);
  EXPECT_DOUBLE_EQ(law.a, 0.25);
  EXPECT_DOUBLE_EQ(law.b, 2.0 / 1.0625);
  build_deck(bar("*REDISTRIBUTE_MESH_CARTESIAN\n3\n6, 1, 1, 0, 0, 4.0, 0.25\n0.5, 0, 0\n"));
  const std::vector<double> x = bar_x();
  EXPECT_EQ(x[0], 0.0);
  EXPECT_EQ(x[100], 1.0);
  EXPECT_NEAR(x[50], 0.5, 1e-15);
  // Within a quarter of each half-length (|K - 0.5| < 0.125): uniform spacing B A h.
  const double zone = x[51] - x[50];
  EXPECT_NEAR(zone, law.b * law.a * 0.01, 1e-12);
  for (int i = 38; i < 62; ++i) EXPECT_NEAR(x[static_cast<size_t>(i + 1)] - x[static_cast<size_t>(i)], zone, 1e-12) << i;
  EXPECT_NEAR((x[100] - x[99]) / zone, 4.0, 0.2);
  EXPECT_NEAR((x[1] - x[0]) / zone, 4.0, 0.2);
}

TEST_F(MeshEdits, ExponentialLawIsFinerAtTheCentre) {
  build_deck(bar("*REDISTRIBUTE_MESH_CARTESIAN\n3\n6, 1, 1, 0, 3.0\n0.5, 0, 0\n"));
  const std::vector<double> x = bar_x();
  EXPECT_EQ(x[0], 0.0);
  EXPECT_EQ(x[100], 1.0);
  for (int i = 50; i < 99; ++i) EXPECT_LT(x[static_cast<size_t>(i + 1)] - x[static_cast<size_t>(i)], x[static_cast<size_t>(i + 2)] - x[static_cast<size_t>(i + 1)]);
  for (int i = 0; i < 100; ++i) EXPECT_LT(x[static_cast<size_t>(i)], x[static_cast<size_t>(i + 1)]);
}

// The same bar rotated by 30 degrees and graded in a system rotated with it
// is the graded bar rotated.
TEST_F(MeshEdits, RotatedSystemGradesTheRotatedBar) {
  build_deck(bar("*REDISTRIBUTE_MESH_CARTESIAN\n3\n6, 1, 1, 2.0, 0, 0, 0, 9\n0.0, 0, 0\n", true));
  const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
  for (int i = 0; i <= 100; ++i)
    for (int j = 0; j <= 1; ++j) {
      const double k = (i / 100.0) * (i / 100.0), y = 0.01 * j;
      const P3 p = node_at(1 + i + 101 * j);
      EXPECT_NEAR(p[0], 0.5 + c * k - s * y, 1e-12) << i;
      EXPECT_NEAR(p[1], -0.25 + s * k + c * y, 1e-12) << i;
    }
}

// ---- Transformation by functions ----------------------------------------------------------

const std::string kSystems =
    "*COORDINATE_SYSTEM_FIXED\n8, 0.0, 0.0, 0.0\n0.0, 1.0, 0.0, 0.0, 0.0, 1.0\n"
    "*COORDINATE_SYSTEM_FIXED\n9, 0.5, 0.5, 0.0\n0.0, 0.0, 1.0, 1.0, 0.0, 0.0\n"
    "*FUNCTION\n31\n1.0\n*FUNCTION\n32\n0.25\n*FUNCTION\n33\n90.0\n*FUNCTION\n34\nz\n";

TEST_F(MeshEdits, CylindricalBeforeCartesianByIdAndQuarterTurn) {
  // ID 10: a quarter turn about global x through (0.5, 0.5, 0) (system 8's x is global y, so use 9:
  // its axis is global z). ID 20: +1 along local x of system 8 = global y.
  build_deck(plate(kSystems + "*TRANSFORM_MESH_CARTESIAN\n20, 6, 1, 8, 31, 0, 0, 0\n"
                              "*TRANSFORM_MESH_CYLINDRICAL\n10, 6, 1, 9, 0, 0, 0, 33\n"));
  // Node 1 at (0, 0, 0): rotated about the z axis through (0.5, 0.5) by 90
  // degrees from Y = global x towards Z = global y: (1, 0, 0); then y + 1.
  const P3 p = node_at(1);
  EXPECT_NEAR(p[0], 1.0, 1e-12);
  EXPECT_NEAR(p[1], 1.0, 1e-12);
  EXPECT_NEAR(p[2], 0.0, 1e-12);
  // O + Y = (1.5, 0.5, 0) (node 3 at (2, 0, 0) is elsewhere): node 6 at (0.5, 1, 0)? Check O + Y via node 2 shifted.
  const std::string text = info();
  EXPECT_LT(text.find("  TRANSFORMATION ID           10\n"), text.find("  TRANSFORMATION ID           20\n"));
  // The initial coordinates are the moved ones.
  const int32_t i = node_u2i_(1, 0);
  EXPECT_EQ(db_at(slot::ip_node_ini_coord, 3LL * i - 2), p[0]);
}

TEST_F(MeshEdits, CartesianWithoutFunctionsCountsAndMovesNothing) {
  build_deck(plate("*TRANSFORM_MESH_CARTESIAN\n20, 6, 1, 0, 0, 0, 0, 0\n"));
  EXPECT_EQ(node_at(18)[0], 2.0);
  EXPECT_NE(info().find("  Number of nodes             18\n"), std::string::npos);
}

// A constant 1 along local x of a system whose x axis is global y.
TEST_F(MeshEdits, CartesianConstantAlongARotatedAxis) {
  build_deck(plate(kSystems + "*TRANSFORM_MESH_CARTESIAN\n20, 6, 1, 8, 31, 0, 0, 0\n"));
  for (int32_t n = 1; n <= 18; ++n) {
    const int32_t i = (n - 1) % 3, j = ((n - 1) / 3) % 3, k = (n - 1) / 9;
    const P3 p = node_at(n);
    EXPECT_NEAR(p[0], i, 1e-12);
    EXPECT_NEAR(p[1], j + 1.0, 1e-12);
    EXPECT_NEAR(p[2], k, 1e-12);
  }
}

// A tube of inner radius 1 and outer radius 2 along global z.
std::string tube(const std::string& edits) {
  std::ostringstream d;
  d << kHead << kSystems << "*NODE\n";
  const int nc = 16;
  auto id = [](int r, int c, int k) { return 1 + r + 3 * (c + 16 * k); };
  for (int k = 0; k <= 1; ++k)
    for (int c = 0; c < nc; ++c)
      for (int r = 0; r <= 2; ++r) {
        const double rad = 1.0 + 0.5 * r, a = 2 * std::numbers::pi * c / nc;
        d << id(r, c, k) << ", " << num(0.5 + rad * std::cos(a)) << ", " << num(0.5 + rad * std::sin(a)) << ", "
          << k << ".0\n";
      }
  d << "*ELEMENT_SOLID\n";
  int e = 1;
  for (int c = 0; c < nc; ++c)
    for (int r = 0; r < 2; ++r) {
      const int c1 = (c + 1) % nc;
      d << e++ << ", 1, " << id(r, c, 0) << ", " << id(r + 1, c, 0) << ", " << id(r + 1, c1, 0) << ", " << id(r, c1, 0)
        << ", " << id(r, c, 1) << ", " << id(r + 1, c, 1) << ", " << id(r + 1, c1, 1) << ", " << id(r, c1, 1) << "\n";
    }
  d << edits << "*END\n";
  return d.str();
}
double radius(const P3& p) {
  return std::hypot(p[0] - 0.5, p[1] - 0.5);
}

TEST_F(MeshEdits, TubeGrowsEveryRadiusWithOneFunctionOnBothSurfaces) {
  build_deck(tube("*TRANSFORM_MESH_CYLINDRICAL\n1, 6, 1, 9, 32, 32, 0, 0\n"));
  for (int32_t n = 1; n <= 96; ++n)
    EXPECT_NEAR(radius(node_at(n)), 1.0 + 0.5 * ((n - 1) % 3) + 0.25, 1e-12) << n;
}
TEST_F(MeshEdits, TubeOuterFunctionMovesOnlyTheOuterSurface) {
  build_deck(tube("*TRANSFORM_MESH_CYLINDRICAL\n1, 6, 1, 9, 0, 32, 0, 0\n"));
  for (int32_t n = 1; n <= 96; ++n) {
    const int r = (n - 1) % 3;
    EXPECT_NEAR(radius(node_at(n)), 1.0 + 0.5 * r + (r == 2 ? 0.25 : 0.0), 1e-12) << n;
  }
}

// fid4 = 90 turns O + Y to O + Z.
TEST_F(MeshEdits, CylindricalQuarterTurn) {
  // System 9: O = (0.5, 0.5, 0), X = global z, Y = global x, Z = global y.
  // Node 2 at (1, 0, 0) = O + 0.5 Y - 0.5 Z turns to O + 0.5 Z + 0.5 Y = (1, 1, 0).
  build_deck(plate(kSystems + "*TRANSFORM_MESH_CYLINDRICAL\n1, 6, 1, 9, 0, 0, 0, 33\n",
                   std::array<int, 3>{1, 1, 1}));
  const P3 p = node_at(2);
  EXPECT_NEAR(p[0], 1.0, 1e-12);
  EXPECT_NEAR(p[1], 1.0, 1e-12);
  EXPECT_NEAR(p[2], 0.0, 1e-12);
}

// A function of z reads the local c; a node on the axis has no radial direction.
TEST_F(MeshEdits, CylindricalCurrentPointAndAxisNode) {
  const BlockText a = block(1, 1, 1, {2, 2, 1}, {0, 0, 0}, {0.5, 0.5, 1});
  build_deck(kHead + kSystems + "*NODE\n" + a.nodes + "*ELEMENT_SOLID\n" + a.elements +
             "*TRANSFORM_MESH_CYLINDRICAL\n1, 6, 1, 9, 34, 34, 0, 0\n*END\n");
  // Node 5 at (0.5, 0.5, 0) lies on the axis.
  EXPECT_EQ(node_at(5)[0], 0.5);
  EXPECT_EQ(node_at(5)[1], 0.5);
  // Node 8 at (0.5, 1, 0): c = 0.5 along the radial direction +y.
  EXPECT_NEAR(node_at(8)[1], 1.5, 1e-12);
  // Node 2 at (0.5, 0, 0): c = -0.5 along the radial direction -y.
  EXPECT_NEAR(node_at(2)[1], 0.5, 1e-12);
}

}  // namespace
