// Node copies and split records of small models built in-process: one copy
// per element corner at nodes shared by splittable elements joined through
// faces, records that satisfy the record invariants, partner faces and edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "database.h"
#include "expressions.h"
#include "globals.h"
#include "mesh_access.h"
#include "model/build/build_test_support.h"
#include "split_invariants.h"
#include "split_mesh_deck.h"
#include "support/scratch_run.h"

namespace {

using split_check::rec;

class SplitBuild : public BuildTest {
 protected:
  void build(const SplitDeck& deck) { build_deck(deck.str()); }
  int32_t split_nodes() { return ig(kSplitRecordCount); }
  int32_t records(int32_t s) { return split_check::end(s) - split_check::first(s); }
  // The split node whose first copy has this user ID; 0 when none.
  int32_t split_node_of(int32_t id) {
    const int32_t n = node_u2i_(id, 0);
    if (n == 0 || db_capacity(kPoolI, slot::ip_split_n2g) < 2LL * n) return 0;
    return db_at(slot::ip_split_n2g, 2LL * n);
  }
};

TEST_F(SplitBuild, HexahedralBlocksGetOneNodePerElementCorner) {
  struct Row {
    int32_t n;
  } rows[] = {{2}, {3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.n);
    SplitDeck deck;
    deck.block(row.n, row.n, row.n);
    build(deck);
    const int32_t n = row.n, corners = 8 * n * n * n;
    EXPECT_EQ(ig(kNodeCount), corners);
    EXPECT_EQ(split_nodes(), (n + 1) * (n + 1) * (n + 1) - 8);
    int32_t total = 0;
    for (int32_t s = 1; s <= split_nodes(); ++s) total += records(s);
    EXPECT_EQ(total - split_nodes(), corners - (n + 1) * (n + 1) * (n + 1));
    EXPECT_EQ(ig(kLargestNodeId), corners);
    EXPECT_EQ(ig(kElementDamageNeeded), 1) << "the device damage arrays are asked for";
    EXPECT_EQ(split_check::violations(), "");
    TearDown();
    SetUp();
  }
}

TEST_F(SplitBuild, TwoHexahedraSharingAFaceBecomePartners) {
  SplitDeck deck;
  deck.block(2, 1, 1);
  build(deck);
  ASSERT_EQ(split_nodes(), 4);
  // Copies take the IDs above the highest node ID in creation order.
  std::set<int32_t> copies;
  for (int32_t s = 1; s <= 4; ++s) {
    ASSERT_EQ(records(s), 2);
    const int32_t r = split_check::first(s);
    EXPECT_EQ(node_i2u_(rec(r, 1)) % 3, 2) << "the original is a middle node";
    copies.insert(node_i2u_(rec(r + 1, 1)));
    EXPECT_EQ(db_at(slot::ip_split_idata, 10LL * (s - 1) + 2), 2);
  }
  EXPECT_EQ(copies, (std::set<int32_t>{13, 14, 15, 16}));
  // The two faces at x = 1 are partners, and every record lists its side among its corner faces.
  int32_t partnered = 0;
  for (int32_t f = 1; f <= ig(kFaceCount); ++f)
    if (db_at(slot::ip_split_face_neigh, f) != 0) ++partnered;
  EXPECT_EQ(partnered, 2);
  for (int32_t s = 1; s <= 4; ++s) {
    const int32_t r = split_check::first(s);
    std::vector<int32_t> a, b;
    for (int k = 7; k <= 9; ++k) {
      a.push_back(rec(r, k));
      b.push_back(rec(r + 1, k));
    }
    bool found = false;
    for (int32_t f : a)
      if (f != 0 && db_at(slot::ip_split_face_neigh, f) != 0)
        found =
            found || std::find(b.begin(), b.end(), db_at(slot::ip_split_face_neigh, f)) != b.end();
    EXPECT_TRUE(found) << "split node " << s;
  }
  EXPECT_EQ(split_check::violations(), "");
}

TEST_F(SplitBuild, NodesWithoutAFaceFanOrWithAPlainNeighbourStay) {
  // Two hexahedra touching along the edge of nodes 2 and 6 only.
  SplitDeck edge;
  edge.block(1, 1, 1);
  for (int32_t k = 0; k < 2; ++k)
    for (int32_t j = 1; j < 3; ++j)
      for (int32_t i = 1; i < 3; ++i)
        if (!(i == 1 && j == 1)) edge.node(100 + i + 10 * j + 100 * k, i, j, k);
  auto at = [](int32_t i, int32_t j, int32_t k) {
    if (i == 1 && j == 1) return k == 0 ? 4 : 8;
    return 100 + i + 10 * j + 100 * k;
  };
  edge.hexahedron(2, 1,
                  {at(1, 1, 0), at(2, 1, 0), at(2, 2, 0), at(1, 2, 0), at(1, 1, 1), at(2, 1, 1),
                   at(2, 2, 1), at(1, 2, 1)});
  build(edge);
  EXPECT_EQ(split_nodes(), 0);
  TearDown();
  SetUp();
  // Three in a row, the last of the plain material: the nodes it shares stay.
  SplitDeck plain;
  plain.block(3, 1, 1, 1.0, [](int32_t e) { return e == 3 ? 2 : 1; });
  build(plain);
  EXPECT_EQ(split_nodes(), 4);
  for (int32_t s = 1; s <= split_nodes(); ++s)
    EXPECT_EQ((node_i2u_(rec(split_check::first(s), 1)) - 1) % 4, 1)
        << "only the x = 1 nodes split";
  EXPECT_EQ(split_check::violations(), "");
}

TEST_F(SplitBuild, FourHexahedraAroundAnEdgeHaveThreePartnerEdges) {
  SplitDeck deck;
  deck.block(2, 2, 1);
  build(deck);
  // The centre edge (nodes 5 and 14 of the block) has four instances.
  int32_t counted = 0;
  for (int32_t g = 1; g <= ig(kEdgeCount); ++g) {
    const int32_t a = db_at(slot::ip_edge_1, 6LL * (g - 1) + 1);
    const int32_t b = db_at(slot::ip_edge_1, 6LL * (g - 1) + 2);
    const int32_t sa = split_check::rec(db_at(slot::ip_split_n2g, 2LL * a - 1), 1) != 0
                           ? db_at(slot::ip_split_n2g, 2LL * a)
                           : 0;
    const int32_t sb = sa != 0 ? db_at(slot::ip_split_n2g, 2LL * b) : 0;
    if (sa == 0 || sb == 0) continue;
    const int32_t ia = node_i2u_(rec(split_check::first(sa), 1));
    const int32_t ib = node_i2u_(rec(split_check::first(sb), 1));
    if (std::min(ia, ib) != 5 || std::max(ia, ib) != 14) continue;
    ++counted;
    EXPECT_EQ(db_at(slot::ip_split_edge_ptr, g + 1) - db_at(slot::ip_split_edge_ptr, g), 3);
  }
  EXPECT_EQ(counted, 4);
  EXPECT_EQ(split_check::violations(), "");
}

TEST_F(SplitBuild, TheFirstClaimantSetsTheSignOfTheSplitMode) {
  struct Row {
    int32_t cracks_first, expected;
  } rows[] = {{0, 3}, {1, -3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cracks_first);
    SplitDeck deck;
    deck.failure_type = 3;
    deck.interface_cracks = row.cracks_first;
    // Element 2 uses a material of its own with the other switch.
    deck.block(2, 1, 1, 1.0, [](int32_t e) { return e == 2 ? 3 : 1; });
    deck.more_materials = "*MAT_JC\n\"other\"\n3, 7850.0, 2.1e11, 0.3, 11\n" +
                          std::string(kJcCard) + "*PROP_DAMAGE_CL\n\"other damage\"\n11, 3, " +
                          std::to_string(1 - row.cracks_first) +
                          "\n1.0e12\n*PART\n\"other\"\n3, 3\n";
    build(deck);
    ASSERT_EQ(split_nodes(), 4);
    for (int32_t s = 1; s <= 4; ++s)
      EXPECT_EQ(db_at(slot::ip_split_idata, 10LL * (s - 1) + 2), row.expected);
    TearDown();
    SetUp();
  }
}

}  // namespace

namespace {

TEST_F(SplitBuild, QuadraticNodesOfASharedFaceAreCopiedAndCoincidentOnesGrouped) {
  // Shared: the nine nodes of the common face split in the first pass.
  SplitDeck shared;
  shared.cube(4, "ELEMENT_QHEX", 1, 1, 0.0, 0.0, 0.0);
  shared.cube(4, "ELEMENT_QHEX", 2, 1, 1.0, 0.0, 0.0);
  build(shared);
  EXPECT_EQ(split_nodes(), 9);
  EXPECT_EQ(ig(kNodeCount), 54);
  EXPECT_EQ(split_check::violations(), "");
  TearDown();
  SetUp();
  // Coincident: only the corners are shared; the other five face nodes of
  // each element sit at the same places and form split nodes of mode 0.
  SplitDeck coincident;
  coincident.cube(4, "ELEMENT_QHEX", 1, 1, 0.0, 0.0, 0.0, false);
  coincident.cube(4, "ELEMENT_QHEX", 2, 1, 1.0, 0.0, 0.0, false);
  build(coincident);
  ASSERT_EQ(split_nodes(), 9);
  for (int32_t s = 1; s <= 9; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(records(s), 2);
    EXPECT_EQ(db_at(slot::ip_split_idata, 10LL * (s - 1) + 2), s <= 4 ? 2 : 0);
  }
  EXPECT_EQ(split_check::violations(4), "");
}

TEST_F(SplitBuild, CubicHexahedronBetweenExteriorFacesTakesThePointsOfItsPair) {
  SplitDeck deck;
  deck.failure_type = 7;
  deck.cube(6, "ELEMENT_CHEX", 1, 1, 0.0, 0.0, 0.0);
  deck.cube(6, "ELEMENT_CHEX", 2, 1, 1.0, 0.0, 0.0);
  build(deck);
  ASSERT_EQ(split_nodes(), 16);
  EXPECT_EQ(split_check::violations(), "");
  int32_t corner_one = 0;
  for (int32_t s = 1; s <= split_nodes(); ++s) {
    EXPECT_EQ(db_at(slot::ip_split_idata, 10LL * (s - 1) + 2), 2);
    for (int32_t r = split_check::first(s); r < split_check::end(s); ++r) {
      int32_t nodes[64] = {};
      element_nodes_(rec(r, 4), rec(r, 5), nodes);
      if (rec(r, 1) != nodes[0]) continue;
      ++corner_one;
      EXPECT_EQ(rec(r, 6), 16);
      EXPECT_EQ(rec(r, 11), 57);
    }
  }
  EXPECT_EQ(corner_one, 1) << "corner 1 of the second element";
}

TEST_F(SplitBuild, AHexahedronNamingANodeTwiceStopsAsWithoutSplitting) {
  // A collapsed edge of a hexahedron command stops the build whatever its
  // material: the repeated node stays one node of the element, also when it
  // is a node the element gets a copy of.
  struct Row {
    const char* what;
    int32_t part;
    bool beside_a_cube;
  } rows[] = {{"plain", 2, false}, {"splittable", 1, false}, {"splittable copy", 1, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SplitDeck deck;
    if (row.beside_a_cube) {
      deck.block(1, 1, 1);
      deck.node(9, 2.0, 0.0, 0.0);
      deck.node(10, 2.0, 0.0, 1.0);
      deck.hexahedron(2, row.part, {2, 9, 4, 4, 6, 10, 8, 8});
    } else {
      deck.node(1, 0, 0, 0);
      deck.node(2, 1, 0, 0);
      deck.node(3, 0, 1, 0);
      deck.node(4, 0, 0, 1);
      deck.node(5, 1, 0, 1);
      deck.node(6, 0, 1, 1);
      deck.hexahedron(1, row.part, {1, 2, 3, 3, 4, 5, 6, 6});
    }
    EXPECT_STOP_SAYING(build(deck), "Bad nodal connectivity of element");
    TearDown();
    SetUp();
  }
}

TEST_F(SplitBuild, CandidateNodeIdsOutsideTheNodesStopWithMessage107) {
  struct Row {
    int32_t id;
  } rows[] = {{0}, {99}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    SplitDeck deck;
    deck.block(1, 1, 1);
    deck.hexahedron(2, 1, {2, 9, 10, 3, 6, 11, 12, row.id});
    for (int32_t k = 9; k <= 12; ++k) deck.node(k, 2.0, k % 2, k < 11 ? 0.0 : 1.0);
    EXPECT_STOP_SAYING(build(deck), "Bad nodal connectivity of element");
  }
}

}  // namespace

namespace {

TEST_F(SplitBuild, CoincidentGroupsLeaveCopiesOfFirstPassSplitNodesAlone) {
  // A and B share a whole face; C sits on A with corners shared and its own
  // mid-side nodes, one of them at the place of the A-B edge node (1, 1, 0.5).
  // C comes first, so that its faces are searched first.
  SplitDeck deck;
  deck.cube(4, "ELEMENT_QHEX", 1, 1, 0.0, 1.0, 0.0, false);
  deck.cube(4, "ELEMENT_QHEX", 2, 1, 0.0, 0.0, 0.0);
  deck.cube(4, "ELEMENT_QHEX", 3, 1, 1.0, 0.0, 0.0);
  build(deck);
  int32_t first_pass = 0;
  for (int32_t s = 1; s <= split_nodes(); ++s)
    if (db_at(slot::ip_split_idata, 10LL * (s - 1) + 2) != 0) first_pass = s;
  EXPECT_GT(split_nodes(), first_pass) << "C's other face nodes form coincident groups";
  EXPECT_EQ(split_check::violations(first_pass), "");
}

}  // namespace

namespace {

TEST_F(SplitBuild, ACheckRunMakesNoCopiesAndKeepsTheIdentityMasters) {
  SplitDeck deck;
  deck.block(2, 2, 2);
  read_deck_text(deck.str());
  ig(kCheckRunFlag) = 1;
  run_build();
  EXPECT_EQ(split_nodes(), 0);
  EXPECT_EQ(ig(kElementDamageNeeded), 0);
  EXPECT_EQ(ig(kNodeCount), 27);
  EXPECT_EQ(db_capacity(kPoolI, slot::ip_split_ptr), 0);
  EXPECT_EQ(db_capacity(kPoolI, slot::ip_split_list), 0);
  EXPECT_EQ(db_capacity(kPoolI, slot::ip_split_n2g), 0);
  ASSERT_EQ(db_capacity(kPoolI, slot::ip_split_n2m), 27);
  for (int32_t k = 1; k <= 27; ++k) EXPECT_EQ(db_at(slot::ip_split_n2m, k), k);
}

}  // namespace
