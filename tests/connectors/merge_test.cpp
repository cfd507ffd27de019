// Tied meshes: command titles, the box of a node list, and the set-up of two
// blocks that share no node run in-process through the model build (lists,
// levels, tie slots and constraint weights).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "connectors/ties/merge_internal.h"
#include "connectors/ties/merge_setup.h"
#include "database.h"
#include "file_names.h"
#include "globals.h"
#include "logs.h"
#include "mesh_access.h"
#include "model/build/build_placeholders.h"
#include "model/build/build_setup_services.h"
#include "model/build/build_test_support.h"
#include "size_factors.h"

namespace {

TEST(MergeTitles, AutomaticTitleNamesBothEntities) {
  const struct {
    int32_t st, sid, mt, mid;
    const char* title;
  } table[] = {
      {6, 12, 7, 3, "Slave P12 - Master PS3"},
      {1, 0, 6, 4, "Slave NS  - Master P4"},
      {100, 5, 9, 0, "Slave ALL5 - Master G"},
      {-9, 1, -7, 2, "Slave SPH1 - Master DP2"},
      {3, 1, 4, 2, "12"},
  };
  for (const auto& c : table)
    EXPECT_EQ(merge_automatic_title_(c.st, c.sid, c.mt, c.mid), c.title) << c.title;
}

TEST(MergeTitles, RowTitleCarriesTheCommandNumberIn80Columns) {
  const std::string row = merge_row_title_("Tie shell skin   ", 3);
  EXPECT_EQ(row.size(), 80u);
  EXPECT_EQ(row.substr(0, 18), "Tie shell skin (3)");
  EXPECT_EQ(merge_row_title_(std::string(100, 'a'), 12), std::string(80, 'a'));
}

TEST(MergeBucketBoundary, SkipsValuesThatAreNotNumbers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> x = {0.0, 1.0, 2.0, nan, -3.0, 5.0, 4.0, nan, 1.0};
  const std::vector<int32_t> nodes = {1, 2, 3};
  std::array<double, 6> box{};
  merge_bucket_boundary_(x, nodes, 3, box);
  EXPECT_EQ(box, (std::array<double, 6>{0.0, -3.0, 1.0, 4.0, 1.0, 5.0}));
  merge_bucket_boundary_(x, nodes, 0, box);
  EXPECT_EQ(box, (std::array<double, 6>{1e20, 1e20, 1e20, -1e20, -1e20, -1e20}));
}

TEST(MergeSnap, ClampedTrianglePointStaysOnTheFace) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    int32_t type;
    double in[2], out[3];
  } table[] = {
      {1, {0.2, 0.3}, {0.2, 0.3, 0.5}},
      {3, {0.8, 0.7}, {0.8 / 1.5, 0.7 / 1.5, 0.0}},  // sum 1.5 scaled back onto the edge
      {5, {1.2, -0.1}, {1.0, 0.0, 0.0}},
      {1, {nan, 0.5}, {1.0 / 1.5, 0.5 / 1.5, 0.0}},
      {2, {1.5, -2.0}, {1.0, -1.0, 0.0}},
      {4, {nan, 0.25}, {1.0, 0.25, 0.0}},
  };
  for (const auto& c : table) {
    double xi[3] = {c.in[0], c.in[1], 0.0};
    merge_clamp_face_point_(c.type, xi);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(xi[i], c.out[i], 1e-15) << c.type << " " << i;
    if (c.type % 2 == 1) EXPECT_GE(xi[2], 0.0);
  }
}

// Two boxes of linear hexahedra: a coarse one (part ID 1) below z = 1 and a
// fine one (part ID 2) above it, with separate nodes; the deck adds the tie.
std::string two_blocks(int32_t coarse, int32_t fine, const std::string& merge) {
  std::ostringstream d;
  d.precision(17);
  d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*MAT_ELASTIC\n1, 7800.0, 2e11, 0.0\n"
    << "*PART\n\"coarse\"\n1, 1\n*PART\n\"fine\"\n2, 1\n*NODE\n";
  const auto box = [&](int32_t n, int32_t first, double z0) {
    const int32_t m = n + 1;
    for (int32_t k = 0; k < m; ++k)
      for (int32_t j = 0; j < m; ++j)
        for (int32_t i = 0; i < m; ++i)
          d << first + 1 + i + m * (j + m * k) << ", " << double(i) / n << ", " << double(j) / n
            << ", " << z0 + double(k) / n << "\n";
  };
  box(coarse, 0, 0.0);
  box(fine, 10000, 1.0);
  d << "*ELEMENT_SOLID\n";
  const auto elements = [&](int32_t n, int32_t first, int32_t e0, int32_t part) {
    const int32_t m = n + 1;
    const auto id = [&](int32_t i, int32_t j, int32_t k) {
      return first + 1 + i + m * (j + m * k);
    };
    int32_t e = e0;
    for (int32_t k = 0; k < n; ++k)
      for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i)
          d << ++e << ", " << part << ", " << id(i, j, k) << ", " << id(i + 1, j, k) << ", "
            << id(i + 1, j + 1, k) << ", " << id(i, j + 1, k) << ", " << id(i, j, k + 1) << ", "
            << id(i + 1, j, k + 1) << ", " << id(i + 1, j + 1, k + 1) << ", " << id(i, j + 1, k + 1)
            << "\n";
  };
  elements(coarse, 0, 0, 1);
  elements(fine, 10000, 1000, 2);
  d << merge << "*END\n";
  return d.str();
}

class MergeSetup : public BuildTest {
 protected:
  BuildState state;
  void build(const std::string& text) {
    read_deck_text(text);
    run_build(state);
    build_geometries_and_sets(state);
  }
  int32_t slot_field(int32_t node_id, int s, int field) {
    return merge::slot_field(std::span<const int32_t>(state.merge_records), node_u2i_(node_id, 0),
                             s, field);
  }
};

// Fine interface nodes of the nested 4 x 4 on 2 x 2: every one is tied to a
// coarse face; the weights of each tie sum to 1 and reproduce its position.
TEST_F(MergeSetup, NestedFineFaceIsTiedKinematicallyToTheCoarseFaces) {
  build(two_blocks(2, 4, "*MERGE\n6, 2, 6, 1, 0.0, 0, 0, 0, 0.0, 0\n"));
  EXPECT_EQ(ig(kMergeCount), 1);
  EXPECT_EQ(ig(kMergeSpringCount), 0);
  // 25 fine nodes on z = 1; the slave faces are the fine part's exterior
  // faces, the master faces the coarse part's.
  const int32_t tied_first = 10001;
  int32_t tied = 0;
  for (int32_t j = 0; j <= 4; ++j)
    for (int32_t i = 0; i <= 4; ++i) {
      const int32_t id = tied_first + i + 5 * j;
      const int32_t s = node_u2i_(id, 0);
      EXPECT_EQ(slot_field(id, 1, merge::kFieldKind), merge::kKindKinematic) << id;
      EXPECT_EQ(slot_field(id, 1, merge::kFieldCommand), 1) << id;
      const int32_t p0 = db_at(slot::ip_jcon1, 2LL * s - 1),
                    p1 = db_at(slot::ip_jcon1, 2LL * s + 1);
      ASSERT_EQ(p1 - p0, 4) << id;
      double sum = 0.0, x[3] = {0.0, 0.0, 0.0};
      for (int32_t p = p0; p < p1; ++p) {
        const double b = db_at(slot::ip_scon2, 3LL * p - 2);
        sum += b;
        for (int c = 0; c < 3; ++c)
          x[c] += b * db_at(slot::ip_node_coord, 3LL * (db_at(slot::ip_jcon2, p) - 1) + c + 1);
      }
      EXPECT_NEAR(sum, 1.0, 1e-14) << id;
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(x[c], db_at(slot::ip_node_coord, 3LL * (s - 1) + c + 1), 1e-13) << id;
      ++tied;
    }
  EXPECT_EQ(tied, 25);
  // Nodes above the interface are not tied.
  EXPECT_EQ(slot_field(10001 + 25, 1, merge::kFieldKind), 0);
}

// Non-nested 3 x 3 on 2 x 2: the consistent nodal forces of a uniform unit
// traction on the fine interface, handed on by the force weights of the
// ties, reach the coarse nodes with their whole resultant (and the mass
// weights hand on the whole mass). The share of each coarse node is the
// node-to-face sampling of its shape function at the fine nodes, not the
// consistent load of the coarse face: the centre node receives 16/81
// instead of 1/4, a mid-edge node 10/81 instead of 1/8, a corner
// 1/36 + 2/54 + 1/81 instead of 1/16.
TEST_F(MergeSetup, NonNestedFaceHandsOnTheWholeResultant) {
  build(two_blocks(2, 3, "*MERGE\n6, 2, 6, 1, 0.0, 0, 0, 0, 0.0, 0\n"));
  const auto line_weight = [](int32_t i, int32_t n) {
    return i == 0 || i == n ? 0.5 / n : 1.0 / n;
  };
  std::vector<double> received(static_cast<size_t>(ig(kNodeCount)) + 1, 0.0);
  double applied = 0.0, handed = 0.0;
  for (int32_t j = 0; j <= 3; ++j)
    for (int32_t i = 0; i <= 3; ++i) {
      const int32_t id = 10001 + i + 4 * j;
      const int32_t s = node_u2i_(id, 0);
      ASSERT_EQ(slot_field(id, 1, merge::kFieldKind), merge::kKindKinematic) << id;
      const double f = line_weight(i, 3) * line_weight(j, 3);
      applied += f;
      const int32_t p0 = db_at(slot::ip_jcon1, 2LL * s - 1),
                    p1 = db_at(slot::ip_jcon1, 2LL * s + 1);
      ASSERT_EQ(p1 - p0, 4) << id;
      double mass_share = 0.0;
      for (int32_t p = p0; p < p1; ++p) {
        const double b = db_at(slot::ip_scon2, 3LL * p - 2);
        received[static_cast<size_t>(db_at(slot::ip_jcon2, p))] += b * f;
        handed += b * f;
        mass_share += db_at(slot::ip_scon2, 3LL * p);
      }
      EXPECT_NEAR(mass_share, 1.0, 1e-15) << id;
    }
  EXPECT_NEAR(applied, 1.0, 1e-15);
  EXPECT_NEAR(handed, applied, 1e-15);
  // Coarse interface nodes 19 .. 27 (z = 1): centre 23, corner 19, mid-edge 20.
  EXPECT_NEAR(received[static_cast<size_t>(node_u2i_(23, 0))], 16.0 / 81.0, 1e-15);
  EXPECT_NEAR(received[static_cast<size_t>(node_u2i_(19, 0))], 1.0 / 36 + 2.0 / 54 + 1.0 / 81,
              1e-15);
  EXPECT_NEAR(received[static_cast<size_t>(node_u2i_(20, 0))], 10.0 / 81.0, 1e-15);
}

// With the penalty switch every tie is a spring; a second command on the
// same nodes without it gives the kinematic tie in slot 1, and the spring
// made first keeps its record in slot 2.
TEST_F(MergeSetup, KinematicTieMovesAnEarlierSpringToTheNextSlot) {
  build(two_blocks(2, 4,
                   "*MERGE\n6, 2, 6, 1, 0.0, 0, 0, 1, 0.0, 0\n"
                   "*MERGE\n6, 2, 6, 1, 0.0, 0, 0, 0, 0.0, 0\n"));
  EXPECT_EQ(ig(kMergeCount), 2);
  const int32_t id = 10001 + 6;  // an inner node of the fine interface
  EXPECT_EQ(slot_field(id, 1, merge::kFieldKind), merge::kKindKinematic);
  EXPECT_EQ(slot_field(id, 1, merge::kFieldCommand), 2);
  EXPECT_EQ(slot_field(id, 2, merge::kFieldKind), merge::kKindSpring);
  EXPECT_EQ(slot_field(id, 2, merge::kFieldCommand), 1);
  EXPECT_GT(slot_field(id, 2, 10), 0);
  EXPECT_EQ(ig(kMergeSpringCount), 25);
}

// Two commands without the penalty switch: the first ties, the second adds
// a spring in slot 2.
TEST_F(MergeSetup, SecondCommandOnATiedNodeGivesASpringInSlotTwo) {
  build(two_blocks(2, 4,
                   "*MERGE\n6, 2, 6, 1, 0.0, 0, 0, 0, 0.0, 0\n"
                   "*MERGE\n6, 2, 6, 1, 0.0, 0, 0, 0, 0.0, 0\n"));
  const int32_t id = 10001 + 6;
  EXPECT_EQ(slot_field(id, 1, merge::kFieldKind), merge::kKindKinematic);
  EXPECT_EQ(slot_field(id, 1, merge::kFieldCommand), 1);
  EXPECT_EQ(slot_field(id, 2, merge::kFieldKind), merge::kKindSpring);
  EXPECT_EQ(slot_field(id, 2, merge::kFieldCommand), 2);
}

// Self-merge-off: slave and master the same part ties nothing; without the
// switch a node is still never tied to a face it belongs to.
TEST_F(MergeSetup, NoNodeIsTiedToItsOwnFace) {
  build(two_blocks(2, 2, "*MERGE\n6, 1, 6, 1, 0.0, 0, 0, 0, 0.0, 1\n"));
  for (int32_t id = 1; id <= 27; ++id) EXPECT_EQ(slot_field(id, 1, merge::kFieldKind), 0) << id;
}

int32_t range(slot::I ptr, int32_t c) {
  return db_at(ptr, c + 1) - db_at(ptr, c);
}

// Entity kinds: all parts as slave, node sets with nodes on no face, and a
// master node set.
TEST_F(MergeSetup, EntityKindsSelectTheirNodesAndFaces) {
  build(two_blocks(2, 4,
                   "*SET_NODE\n7\n10001, 10002, 10003, 10004, 10032\n*SET_NODE\n8\n1\n"
                   "*MERGE\n100, 0, 6, 1, 0.0, 0, 0, 0, 0.0, 0\n"
                   "*MERGE\n1, 7, 6, 1, 0.0, 0, 0, 0, 0.0, 0\n"
                   "*MERGE\n6, 2, 1, 8, 0.0, 0, 0, 0, 0.0, 0\n"));
  ASSERT_EQ(ig(kMergeCount), 3);
  // All parts: every exterior face of both blocks, the master's own included.
  EXPECT_EQ(range(slot::ip_merge_ptr_sf, 1), 4 * 6 + 16 * 6);
  EXPECT_EQ(range(slot::ip_merge_ptr_mf, 1), 4 * 6);
  // A node set: all five nodes are slaves, the inner one too; no face has
  // all its corners in the set.
  EXPECT_EQ(range(slot::ip_merge_ptr_sn, 2), 5);
  EXPECT_EQ(range(slot::ip_merge_ptr_sf, 2), 0);
  // A master node set of one corner node: the three faces at it and their
  // seven nodes.
  EXPECT_EQ(range(slot::ip_merge_ptr_mf, 3), 3);
  EXPECT_EQ(range(slot::ip_merge_ptr_mn, 3), 7);
}

// Two coincident meshes of equal faces tied both ways: the faces visited
// first keep their ties, the nodes of the other mesh tied back let go, and
// no node is left tied to a node tied back to it.
TEST_F(MergeSetup, MutualTiesAreBrokenOnce) {
  build(two_blocks(2, 2,
                   "*MERGE\n6, 2, 6, 1, 0.0, 0, 0, 0, 0.0, 0\n"
                   "*MERGE\n6, 1, 6, 2, 0.0, 0, 0, 0, 0.0, 0\n"));
  int32_t released_coarse = 0, released_fine = 0;
  for (int32_t k = 0; k < 9; ++k) {
    released_coarse += db_at(slot::ip_jcon_free, node_u2i_(19 + k, 0)) == 1 ? 1 : 0;
    released_fine += db_at(slot::ip_jcon_free, node_u2i_(10001 + k, 0)) == 1 ? 1 : 0;
  }
  EXPECT_EQ(released_coarse, 0);
  EXPECT_EQ(released_fine, 9);
  for (int32_t k = 0; k < 9; ++k) {
    const int32_t s = node_u2i_(10001 + k, 0);
    EXPECT_EQ(db_at(slot::ip_jcon1, 2LL * s), 0);
    for (int slot_k = 1; slot_k <= merge::kSlots; ++slot_k)
      EXPECT_EQ(slot_field(10001 + k, slot_k, merge::kFieldKind), 0);
  }
}

// A fine mesh tied to a coarse one and the coarse one tied back: the coarse
// nodes tied back are released, the fine ones keep their ties.
TEST_F(MergeSetup, FineSideKeepsItsTiesWhenTiedBothWays) {
  build(two_blocks(2, 4,
                   "*MERGE\n6, 2, 6, 1, 0.0, 0, 0, 0, 0.0, 0\n"
                   "*MERGE\n6, 1, 6, 2, 0.0, 0, 0, 0, 0.0, 0\n"));
  for (int32_t k = 0; k < 9; ++k)
    EXPECT_EQ(db_at(slot::ip_jcon_free, node_u2i_(19 + k, 0)), 1) << 19 + k;
  for (int32_t k = 0; k < 25; ++k)
    EXPECT_NE(db_at(slot::ip_jcon_free, node_u2i_(10001 + k, 0)), 1) << 10001 + k;
}

// A hexahedron raised to cubic order on one raised to quadratic order, the
// two sharing the corner nodes of their common face: the internal command
// ties the twelve extra nodes of the cubic face to the nine nodes of the
// quadratic face.
const char* kCubicOnQuadratic =
    "*KEYWORD\n*TIME\n1e-4, 0.5, 0.0, 0.0\n*MAT_ELASTIC\n1, 8000.0, 2e11, 0.3\n"
    "*PART\n\"cubic\"\n1, 1\n*PART\n\"quadratic\"\n2, 1\n"
    "*CHANGE_P-ORDER\n\"cubic\"\n6, 1, 3\n*CHANGE_P-ORDER\n\"quadratic\"\n6, 2, 2\n*NODE\n"
    "1, 0.00, 0.00, 0.00\n2, 0.01, 0.00, 0.00\n3, 0.02, 0.00, 0.00\n4, 0.00, 0.01, 0.00\n"
    "5, 0.01, 0.01, 0.00\n6, 0.02, 0.01, 0.00\n7, 0.00, 0.00, 0.01\n8, 0.01, 0.00, 0.01\n"
    "9, 0.02, 0.00, 0.01\n10, 0.00, 0.01, 0.01\n11, 0.01, 0.01, 0.01\n12, 0.02, 0.01, 0.01\n"
    "*ELEMENT_SOLID\n1, 1, 1, 2, 5, 4, 7, 8, 11, 10\n2, 2, 2, 3, 6, 5, 8, 9, 12, 11\n*END\n";

TEST_F(MergeSetup, CubicFaceFollowsItsQuadraticNeighbour) {
  build(kCubicOnQuadratic);
  ASSERT_EQ(ig(kMergeCount), 1);
  EXPECT_EQ(state.split_slave_count, 12);
  EXPECT_EQ(state.split_master_count, 9);
  EXPECT_EQ(range(slot::ip_merge_ptr_sn, 1), 12);
  // Every slave is tied kinematically by the internal command, its weights
  // summing to 1.
  for (int32_t k = 0; k < 12; ++k) {
    const int32_t s = state.split_slave_list[static_cast<size_t>(k)];
    const int32_t p0 = db_at(slot::ip_jcon1, 2LL * s - 1), p1 = db_at(slot::ip_jcon1, 2LL * s + 1);
    EXPECT_GE(p1 - p0, 4) << s;
    double sum = 0.0, by_blend[3] = {0.0, 0.0, 0.0}, by_shape[3] = {0.0, 0.0, 0.0};
    for (int32_t p = p0; p < p1; ++p) {
      sum += db_at(slot::ip_scon2, 3LL * p - 2);
      for (int c = 0; c < 3; ++c) {
        const double x = db_at(slot::ip_node_coord, 3LL * (db_at(slot::ip_jcon2, p) - 1) + c + 1);
        by_blend[c] += db_at(slot::ip_scon2, 3LL * p - 2) * x;
        by_shape[c] += db_at(slot::ip_scon2, 3LL * p - 1) * x;
      }
    }
    EXPECT_NEAR(sum, 1.0, 1e-12) << s;
    // Both the velocity weights and the shape functions carry a linear field
    // of the quadratic face onto the node: its position (1e-12 of the size).
    for (int c = 0; c < 3; ++c) {
      const double x = db_at(slot::ip_node_coord, 3LL * (s - 1) + c + 1);
      EXPECT_NEAR(by_blend[c], x, 1e-14) << s << " " << c;
      EXPECT_NEAR(by_shape[c], x, 1e-14) << s << " " << c;
    }
    EXPECT_EQ(db_at(slot::ip_node_refmerge, s), 1) << s;
  }
}

// The last size factor of an element is lowered, never raised; a stored 0
// counts as 1 and a stored value that is not a number takes the factor.
TEST_F(MergeSetup, ElementSizeFactorIsOnlyLowered) {
  build(two_blocks(2, 2, ""));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double stored, factor, kept;
  } table[] = {
      {0.0, 0.5, 0.5}, {0.0, 1.0, 1.0}, {0.75, 0.9, 0.75}, {0.6, 0.5, 0.5}, {nan, 0.9, 0.9},
  };
  for (const auto& c : table) {
    db_at(slot::ip_hexl_size_sf, 4 * 3) = c.stored;
    set_element_merge_sf_(3, kHexl, c.factor);
    EXPECT_EQ(db_at(slot::ip_hexl_size_sf, 4 * 3), c.kept) << c.stored << " " << c.factor;
  }
  // Classes outside 1..9 leave every factor alone.
  db_at(slot::ip_hexl_size_sf, 4 * 3) = 0.8;
  set_element_merge_sf_(3, 0, 0.1);
  set_element_merge_sf_(3, 10, 0.1);
  EXPECT_EQ(db_at(slot::ip_hexl_size_sf, 4 * 3), 0.8);
}

// Heavy slave nodes lower the size factors of the elements around them and
// are listed in records 4003/4004 of the binary info file.
class MergeSizeFactors : public MergeSetup {
 protected:
  void SetUp() override {
    MergeSetup::SetUp();
    ig(kLogFilesFlag) = 1;
    ASSERT_TRUE(open_log_files_(false));
  }
  void TearDown() override {
    unit_close_all();
    MergeSetup::TearDown();
  }
  // Records of the binary info file: (kind, id, raw 32-bit words).
  std::vector<std::vector<int32_t>> bnfo_records() const {
    unit_flush(kUnitBinaryInfo);
    std::vector<std::vector<int32_t>> records;
    for (const char* name : {"kestrom.bnfo.tmp", "kestrom.bnfo"}) {
      std::FILE* f = std::fopen((folder_ / name).string().c_str(), "rb");
      if (f == nullptr) continue;
      int32_t length = 0;
      while (std::fread(&length, 4, 1, f) == 1) {
        std::vector<int32_t> r(static_cast<size_t>(length) / 4);
        if (std::fread(r.data(), 4, r.size(), f) != r.size()) break;
        if (std::fread(&length, 4, 1, f) != 1) break;
        records.push_back(r);
      }
      std::fclose(f);
      break;
    }
    return records;
  }
  // The master entries (node, mass weight) of tied node s.
  static std::vector<std::pair<int32_t, double>> masters(int32_t s) {
    std::vector<std::pair<int32_t, double>> m;
    for (int32_t p = db_at(slot::ip_jcon1, 2LL * s - 1); p < db_at(slot::ip_jcon1, 2LL * s + 1);
         ++p)
      m.emplace_back(db_at(slot::ip_jcon2, p), db_at(slot::ip_scon2, 3LL * p));
    return m;
  }
};

// Nested 4 x 4 on 2 x 2, all nodes of mass 1 and vertex type but two fine
// interface nodes of edge type (threshold 8). Node A's masters weigh 5 in
// the weighted sum: excess 3, factor 1 / 1.9, listed at 100 (1 - sqrt(1 /
// 1.9)) = 27.45 %. Node B's weighted master mass gives the factor 0.9; one
// of its elements already stands at 0.75 and keeps it, but is listed at
// 100 (1 - sqrt(0.9)) = 5.13 %. Vertex nodes add no excess however light.
TEST_F(MergeSizeFactors, HeavySlaveNodesLowerTheFactorsOfTheirElements) {
  build(two_blocks(2, 4, "*MERGE\n6, 2, 6, 1, 0.0, 0, 0, 0, 0.0, 0\n"));
  build_initial_states(state);
  const int32_t n = ig(kNodeCount);
  for (int32_t i = 1; i <= n; ++i) {
    db_at(slot::ip_node_type, i) = 1;
    db_at(slot::ip_node_mass, i) = 1.0;
  }
  const int32_t a = node_u2i_(10001 + 1 + 5 * 1, 0), b = node_u2i_(10001 + 3 + 5 * 3, 0);
  db_at(slot::ip_node_type, a) = db_at(slot::ip_node_type, b) = 2;
  const double fb = 0.9, excess_b = (1.0 / fb - 1.0) / 0.3;
  for (const auto& [m, w] : masters(a)) db_at(slot::ip_node_mass, m) = 5.0;
  // B shares the coarse centre node with A: its other masters make up the rest.
  double shared = 0.0;
  for (const auto& [m, w] : masters(b))
    if (db_at(slot::ip_node_mass, m) == 5.0) shared += w;
  ASSERT_GT(shared, 0.0);
  ASSERT_LT(shared, 1.0);
  const double rest = (8.0 - excess_b - 5.0 * shared) / (1.0 - shared);
  for (const auto& [m, w] : masters(b))
    if (db_at(slot::ip_node_mass, m) != 5.0) db_at(slot::ip_node_mass, m) = rest;
  // Fine elements of the first layer around A (columns 0, 1) and B (2, 3).
  const auto layer_id = [](int32_t ix, int32_t jy) { return 1001 + ix + 4 * jy; };
  std::vector<int32_t> around_a, around_b;
  for (int32_t jy = 0; jy < 2; ++jy)
    for (int32_t ix = 0; ix < 2; ++ix) {
      around_a.push_back(layer_id(ix, jy));
      around_b.push_back(layer_id(ix + 2, jy + 2));
    }
  const int32_t hexl = ig(kSolidCountFirst + kHexl - 1);
  int32_t kept_at = 0;
  for (int32_t e = 1; e <= hexl; ++e) {
    db_at(slot::ip_hexl_size_sf, 4LL * e) = 0.0;
    if (element_i2u_(e, kHexl) == around_b.front()) {
      db_at(slot::ip_hexl_size_sf, 4LL * e) = 0.75;
      kept_at = e;
    }
  }
  ASSERT_GT(kept_at, 0);
  const size_t before = bnfo_records().size();
  init_merge_3_({});
  std::vector<int32_t> lowered;
  for (int32_t e = 1; e <= hexl; ++e) {
    const int32_t id = element_i2u_(e, kHexl);
    const double f = db_at(slot::ip_hexl_size_sf, 4LL * e);
    const bool in_a = std::find(around_a.begin(), around_a.end(), id) != around_a.end();
    const bool in_b = std::find(around_b.begin(), around_b.end(), id) != around_b.end();
    if (in_a) EXPECT_NEAR(f, 1.0 / 1.9, 1e-14) << id;
    if (in_b) EXPECT_NEAR(f, e == kept_at ? 0.75 : fb, 1e-14) << id;
    if (!in_a && !in_b) EXPECT_EQ(f, 1.0) << id;
    if (in_a || in_b) lowered.push_back(id);
  }
  // Records 4003 (element IDs) and 4004 (percent, 32-bit reals), in element order.
  const auto records = bnfo_records();
  ASSERT_EQ(records.size(), before + 2);
  const auto& ids = records[before];
  const auto& pct = records[before + 1];
  ASSERT_GE(ids.size(), 2u);
  EXPECT_EQ(ids[0], 4003);
  EXPECT_EQ(ids[1], 0);
  EXPECT_EQ(std::vector<int32_t>(ids.begin() + 2, ids.end()), lowered);
  ASSERT_EQ(pct.size(), ids.size());
  EXPECT_EQ(pct[0], 4004);
  EXPECT_EQ(pct[1], 0);
  for (size_t k = 2; k < pct.size(); ++k) {
    float p = 0.0f;
    std::memcpy(&p, &pct[k], 4);
    const bool in_a = std::find(around_a.begin(), around_a.end(), ids[k]) != around_a.end();
    EXPECT_NEAR(p, in_a ? 27.45 : 5.13, 0.005) << ids[k];
    EXPECT_FLOAT_EQ(p, static_cast<float>(100.0 * (1.0 - std::sqrt(in_a ? 1.0 / 1.9 : fb))));
  }
}

// Only vertex slaves: nothing is lowered and no record is written.
TEST_F(MergeSizeFactors, VertexSlavesLowerNothing) {
  build(two_blocks(2, 4, "*MERGE\n6, 2, 6, 1, 0.0, 0, 0, 0, 0.0, 0\n"));
  build_initial_states(state);
  for (int32_t i = 1; i <= ig(kNodeCount); ++i) {
    db_at(slot::ip_node_type, i) = 1;
    db_at(slot::ip_node_mass, i) = i > 100 ? 1.0 : 1e-6;
  }
  const size_t before = bnfo_records().size();
  init_merge_3_({});
  EXPECT_EQ(bnfo_records().size(), before);
  for (int32_t e = 1; e <= ig(kSolidCountFirst + kHexl - 1); ++e)
    EXPECT_GE(db_at(slot::ip_hexl_size_sf, 4LL * e), 0.75);
}

// Boxes of linear hexahedra with their own nodes, each node placed by `at`
// from its grid point; the head names materials and parts.
struct Box {
  int32_t part = 1;
  std::array<int32_t, 3> n{1, 1, 1};
  std::array<double, 3> origin{0.0, 0.0, 0.0}, size{1.0, 1.0, 1.0};
  int32_t first_node = 0, first_element = 0;
  std::function<std::array<double, 3>(std::array<double, 3>)> at;
};

std::string boxes_deck(const std::string& head, const std::vector<Box>& boxes,
                       const std::string& tail) {
  std::ostringstream d;
  d.precision(17);
  d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n" << head << "*NODE\n";
  const auto id = [](const Box& b, int32_t i, int32_t j, int32_t k) {
    return b.first_node + 1 + i + (b.n[0] + 1) * (j + (b.n[1] + 1) * k);
  };
  for (const Box& b : boxes)
    for (int32_t k = 0; k <= b.n[2]; ++k)
      for (int32_t j = 0; j <= b.n[1]; ++j)
        for (int32_t i = 0; i <= b.n[0]; ++i) {
          std::array<double, 3> x{b.origin[0] + b.size[0] * i / b.n[0],
                                  b.origin[1] + b.size[1] * j / b.n[1],
                                  b.origin[2] + b.size[2] * k / b.n[2]};
          if (b.at) x = b.at(x);
          d << id(b, i, j, k) << ", " << x[0] << ", " << x[1] << ", " << x[2] << "\n";
        }
  d << "*ELEMENT_SOLID\n";
  for (const Box& b : boxes) {
    int32_t e = b.first_element;
    for (int32_t k = 0; k < b.n[2]; ++k)
      for (int32_t j = 0; j < b.n[1]; ++j)
        for (int32_t i = 0; i < b.n[0]; ++i)
          d << ++e << ", " << b.part << ", " << id(b, i, j, k) << ", " << id(b, i + 1, j, k) << ", "
            << id(b, i + 1, j + 1, k) << ", " << id(b, i, j + 1, k) << ", " << id(b, i, j, k + 1)
            << ", " << id(b, i + 1, j, k + 1) << ", " << id(b, i + 1, j + 1, k + 1) << ", "
            << id(b, i, j + 1, k + 1) << "\n";
  }
  d << tail << "*END\n";
  return d.str();
}

const char* kTwoElasticParts =
    "*MAT_ELASTIC\n1, 7800.0, 2e11, 0.0\n*PART\n\"coarse\"\n1, 1\n*PART\n\"fine\"\n2, 1\n";

std::string merge_line(double tolerance, double angle, int32_t penalty = 0) {
  std::ostringstream d;
  d.precision(17);
  d << "*MERGE\n6, 2, 6, 1, " << tolerance << ", 0, 0, " << penalty << ", " << angle << ", 0\n";
  return d.str();
}

std::vector<std::string> attention_file(const std::filesystem::path& folder) {
  unit_flush(kUnitAttention);
  std::vector<std::string> lines;
  std::FILE* f = std::fopen((folder / "kestrom.att").string().c_str(), "r");
  if (f == nullptr) return lines;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, f) != nullptr) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  std::fclose(f);
  return lines;
}

size_t count_lines(const std::vector<std::string>& lines, std::string_view start) {
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(start) != std::string::npos;
  }));
}

// A coarse 4 x 4 block of elements of side 2 (faces of area 4) and a fine
// 2 x 2 block of the same elements over its middle, lifted by a gap, so that
// the fine interface nodes lie over faces whose nodal normals are the face
// normal. The automatic tolerance is 0.01 sqrt(4) = 0.02; a tolerance of 3
// exceeds sqrt(4) = 2 and is noted once for the run and once per command.
// Tilted about the x axis, the fine block's bottom face opposes the coarse
// top face with the cosine of the tilt: the angle 0 stands for cosine 0.9
// (25.84 degrees).
class MergeTableCase : public MergeSetup {
 protected:
  void build_pair(double gap, double tilt_degrees, const std::string& merges) {
    Box coarse;
    coarse.n = {4, 4, 1};
    coarse.size = {8.0, 8.0, 2.0};
    Box fine;
    fine.part = 2;
    fine.n = {2, 2, 1};
    fine.origin = {2.0, 2.0, 2.0};
    fine.size = {4.0, 4.0, 2.0};
    fine.first_node = 10000;
    fine.first_element = 1000;
    const double t = tilt_degrees * std::acos(-1.0) / 180.0;
    fine.at = [=](std::array<double, 3> x) {
      // Tilt about the line y = 4 of the interface, then lift by the gap.
      const double y = x[1] - 4.0, z = x[2] - 2.0;
      return std::array<double, 3>{x[0], 4.0 + std::cos(t) * y - std::sin(t) * z,
                                   2.0 + gap + std::sin(t) * y + std::cos(t) * z};
    };
    build(boxes_deck(kTwoElasticParts, {coarse, fine}, merges));
  }
  int32_t tied_interface_nodes() {
    int32_t tied = 0;
    for (int32_t k = 0; k < 9; ++k)
      tied += slot_field(10001 + k, 1, merge::kFieldKind) == merge::kKindKinematic ? 1 : 0;
    return tied;
  }
};

TEST_F(MergeTableCase, ToleranceAngleAndTheirNotices) {
  const struct {
    const char* name;
    double gap, tilt;
    std::string merges;
    int32_t tied;
    size_t large, tolerance_lines;
  } table[] = {
      {"automatic, inside", 0.019, 0.0, merge_line(0.0, 0.0), 9, 0, 0},
      {"automatic, beyond", 0.021, 0.0, merge_line(0.0, 0.0), 0, 0, 0},
      {"given, below the face size", 0.5, 0.0, merge_line(0.6, 0.0), 9, 0, 0},
      {"tolerance 3, two commands", 0.5, 0.0, merge_line(3.0, 0.0) + merge_line(3.0, 0.0), 9, 1, 2},
      // Tilted by 20 degrees (cosine 0.94) the block is accepted at angle 0,
      // by 30 degrees (0.866) only with an angle above 30.
      {"angle 0, tilt 20", 0.0, 20.0, merge_line(1.5, 0.0), 9, 0, 0},
      {"angle 0, tilt 30", 0.0, 30.0, merge_line(1.5, 0.0), 0, 0, 0},
      {"angle 35, tilt 30", 0.0, 30.0, merge_line(1.5, 35.0), 9, 0, 0},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    build_pair(c.gap, c.tilt, c.merges);
    EXPECT_EQ(tied_interface_nodes(), c.tied);
    const auto att = attention_file(folder_);
    EXPECT_EQ(count_lines(att, "Large tolerance in *MERGE command"), c.large);
    EXPECT_EQ(count_lines(att, "  tolerance: "), c.tolerance_lines);
  }
}

// A node set of three of a fine face's four corners makes no slave face;
// the fourth corner makes it one.
TEST_F(MergeSetup, NodeSetSlaveFaceNeedsAllFourCorners) {
  const struct {
    const char* set;
    int32_t nodes, faces;
  } table[] = {{"10001, 10002, 10006\n", 3, 0}, {"10001, 10002, 10006, 10007\n", 4, 1}};
  for (const auto& c : table) {
    SCOPED_TRACE(c.set);
    TearDown();
    SetUp();
    build(two_blocks(
        2, 4,
        std::string("*SET_NODE\n7\n") + c.set + "*MERGE\n1, 7, 6, 1, 0.0, 0, 0, 0, 0.0, 0\n"));
    EXPECT_EQ(range(slot::ip_merge_ptr_sn, 1), c.nodes);
    EXPECT_EQ(range(slot::ip_merge_ptr_sf, 1), c.faces);
  }
}

// A fine hexahedron whose bottom face is a kite with two corners on the
// common edge x = 1 of the coarse faces A (x < 1) and B (x > 1). Both faces
// hold those corners; the one whose centre lies more nearly in the direction
// of the kite's centre from the node wins. With the kite symmetric about the
// edge both score alike and the face first in the master-face list wins.
TEST_F(MergeSetup, CommonEdgeNodeTakesTheFaceTowardsItsOwnFace) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double left, right;  // the kite's side corners at x = 1 - left and 1 + right
    double x_winner;     // centre x of the winning coarse face; NaN: first in the list
  } table[] = {{0.3, 0.3, nan}, {0.3, 0.4, 1.5}, {0.4, 0.3, 0.5}};
  for (const auto& c : table) {
    SCOPED_TRACE(c.right);
    TearDown();
    SetUp();
    std::ostringstream d;
    d.precision(17);
    d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n" << kTwoElasticParts << "*NODE\n";
    for (int32_t k = 0; k < 2; ++k)
      for (int32_t j = 0; j < 2; ++j)
        for (int32_t i = 0; i < 3; ++i)
          d << 1 + i + 3 * j + 6 * k << ", " << i << ", " << j << ", " << k << "\n";
    const double kite[4][2] = {{1.0, 0.1}, {1.0 + c.right, 0.5}, {1.0, 0.9}, {1.0 - c.left, 0.5}};
    for (int32_t k = 0; k < 2; ++k)
      for (int q = 0; q < 4; ++q)
        d << 101 + q + 4 * k << ", " << kite[q][0] << ", " << kite[q][1] << ", " << 1.0 + 0.5 * k
          << "\n";
    d << "*ELEMENT_SOLID\n1, 1, 1, 2, 5, 4, 7, 8, 11, 10\n2, 1, 2, 3, 6, 5, 8, 9, 12, 11\n"
      << "3, 2, 101, 102, 103, 104, 105, 106, 107, 108\n"
      << "*MERGE\n6, 2, 6, 1, 0.0, 0, 0, 0, 0.0, 0\n*END\n";
    build(d.str());
    // The coarse top faces, in master-face list order.
    std::vector<int32_t> top;
    for (int32_t p = db_at(slot::ip_merge_ptr_mf, 1); p < db_at(slot::ip_merge_ptr_mf, 2); ++p) {
      const int32_t f = db_at(slot::ip_merge_mface, p);
      if (std::abs(db_at(slot::ip_face_center, 3LL * f) - 1.0) < 1e-12) top.push_back(f);
    }
    ASSERT_EQ(top.size(), 2u);
    const int32_t expected =
        std::isnan(c.x_winner)
            ? top.front()
            : (std::abs(db_at(slot::ip_face_center, 3LL * top[0] - 2) - c.x_winner) < 1e-12
                   ? top[0]
                   : top[1]);
    for (int32_t id : {101, 103}) {
      const int32_t s = node_u2i_(id, 0);
      EXPECT_EQ(slot_field(id, 1, merge::kFieldKind), merge::kKindKinematic) << id;
      EXPECT_EQ(db_at(slot::ip_node_merge_face, s), expected) << id;
    }
  }
}

// Quadratic slave faces: corner nodes take level 1, edge nodes 2, the node
// inside the face 3 (on the 2 x 2 interface: 9, 12 and 4 nodes).
TEST_F(MergeSetup, QuadraticSlaveNodesTakeTheirLevelsByPosition) {
  std::string deck = two_blocks(2, 2, "*MERGE\n6, 2, 6, 1, 0.0, 0, 0, 0, 0.0, 0\n");
  deck.insert(deck.find("*NODE"), "*CHANGE_P-ORDER\n\"fine\"\n6, 2, 2\n");
  build(deck);
  int32_t count[4] = {0, 0, 0, 0};
  for (int32_t p = db_at(slot::ip_merge_ptr_sn, 1); p < db_at(slot::ip_merge_ptr_sn, 2); ++p) {
    const int32_t s = db_at(slot::ip_merge_snode, p);
    const double* x = &db_at(slot::ip_node_coord, 3LL * s - 2);
    if (std::abs(x[2] - 1.0) > 1e-9) {
      EXPECT_EQ(db_at(slot::ip_merge_level, s), 0) << s;  // off the interface: untied
      continue;
    }
    int on_grid = 0;
    for (int c = 0; c < 2; ++c)
      on_grid += std::abs(x[c] * 2.0 - std::round(x[c] * 2.0)) < 1e-9 ? 1 : 0;
    const int32_t level = db_at(slot::ip_merge_level, s);
    EXPECT_EQ(level, 3 - on_grid) << x[0] << " " << x[1];
    if (level >= 1 && level <= 3) ++count[level];
    EXPECT_EQ(slot_field(node_i2u_(s), 1, merge::kFieldKind), merge::kKindKinematic) << s;
  }
  EXPECT_EQ(count[1], 9);
  EXPECT_EQ(count[2], 12);
  EXPECT_EQ(count[3], 4);
}

// A rigid slave part turns its command into a penalty command, with one
// notice naming the command and the part; a second command on an elastic
// slave adds none.
TEST_F(MergeSetup, RigidSlaveBecomesPenaltyWithOneNotice) {
  std::string deck = two_blocks(2, 4,
                                "*MERGE\n6, 2, 6, 1, 0.0, 0, 0, 0, 0.0, 0\n"
                                "*MERGE\n6, 1, 6, 2, 0.0, 0, 0, 0, 0.0, 0\n");
  const std::string fine = "*PART\n\"fine\"\n2, 1\n";
  deck.replace(deck.find(fine), fine.size(),
               "*MAT_RIGID\n2, 7800.0, 2e11, 0.3\n*PART\n\"fine\"\n2, 2\n");
  build(deck);
  EXPECT_EQ(merge::penalty_word(1), 1);
  EXPECT_EQ(merge::penalty_word(2), 0);
  const auto att = attention_file(folder_);
  EXPECT_EQ(count_lines(att, "Rigid slave part in *MERGE, shifting to penatly based method"), 1u);
  const auto id_line = std::find_if(att.begin(), att.end(), [](const std::string& l) {
    return l.rfind("  merge command id:    ", 0) == 0;
  });
  ASSERT_NE(id_line, att.end());
  EXPECT_EQ(std::stoi(id_line->substr(23)), 1);
  const auto part_line = std::find_if(att.begin(), att.end(), [](const std::string& l) {
    return l.rfind("  part id:             ", 0) == 0;
  });
  ASSERT_NE(part_line, att.end());
  EXPECT_EQ(std::stoi(part_line->substr(23)), 2);
  EXPECT_EQ(count_lines(att, "  merge command title: "), 1u);
  for (int32_t k = 0; k < 25; ++k)
    EXPECT_EQ(slot_field(10001 + k, 1, merge::kFieldKind), merge::kKindSpring) << 10001 + k;
}

// A command that ties no node (slave and master the same part, self-merge
// off): no node moves, and the relocation deck holds only its keyword and
// its end.
TEST_F(MergeSetup, RelocationDeckIsEmptyWhenNoNodeMoves) {
  build(two_blocks(2, 2, "*MERGE\n6, 1, 6, 1, 0.0, 0, 0, 0, 0.0, 1\n"));
  std::FILE* f = std::fopen(file_name_slot(kSlotNodeMergeProject).c_str(), "r");
  ASSERT_NE(f, nullptr) << file_name_slot(kSlotNodeMergeProject);
  std::vector<std::string> lines;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, f) != nullptr) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    lines.push_back(line);
  }
  std::fclose(f);
  EXPECT_EQ(lines, (std::vector<std::string>{"*RELOCATE_NODE", "*END"}));
}

// Split groups (arrays built here): a node released from a mutual tie takes
// every node of its split group with it; a group without a released node
// keeps its ties.
TEST_F(MergeSetup, ReleasedNodeReleasesItsSplitGroup) {
  build(two_blocks(2, 2,
                   "*MERGE\n6, 2, 6, 1, 0.0, 0, 0, 0, 0.0, 0\n"
                   "*MERGE\n6, 1, 6, 2, 0.0, 0, 0, 0, 0.0, 0\n"));
  const int32_t n = ig(kNodeCount);
  // Group 1: released fine node 10001 with the free coarse node 1 and the
  // tied coarse node 19; group 2: coarse nodes 20 and 21, tied, none released.
  const std::vector<std::vector<int32_t>> groups = {
      {node_u2i_(10001, 0), node_u2i_(1, 0), node_u2i_(19, 0)},
      {node_u2i_(20, 0), node_u2i_(21, 0)}};
  db_expand(slot::ip_split_n2g, 2LL * n);
  db_expand(slot::ip_split_ptr, static_cast<int64_t>(groups.size()) + 1);
  int32_t entries = 0;
  for (const auto& g : groups) entries += static_cast<int32_t>(g.size());
  db_expand(slot::ip_split_list, 12LL * entries);
  for (int32_t i = 1; i <= n; ++i) db_at(slot::ip_split_n2g, 2LL * i) = 0;
  int32_t e = 1;
  for (size_t g = 0; g < groups.size(); ++g) {
    db_at(slot::ip_split_ptr, static_cast<int64_t>(g) + 1) = e;
    for (int32_t node : groups[g]) {
      db_at(slot::ip_split_list, 12LL * (e - 1) + 1) = node;
      db_at(slot::ip_split_n2g, 2LL * node) = static_cast<int32_t>(g) + 1;
      ++e;
    }
  }
  db_at(slot::ip_split_ptr, static_cast<int64_t>(groups.size()) + 1) = e;
  const int32_t splitting = ig(kNodeSplitting);
  ig(kNodeSplitting) = 1;
  for (int32_t i = 1; i <= n; ++i) db_at(slot::ip_jcon_free, i) = 0;
  const int32_t level_19 = db_at(slot::ip_jcon1, 2LL * node_u2i_(19, 0));
  init_merge_4_(state.merge_records);
  ig(kNodeSplitting) = splitting;
  for (int32_t id : {10001, 1, 19}) {
    const int32_t s = node_u2i_(id, 0);
    EXPECT_EQ(db_at(slot::ip_jcon_free, s), 1) << id;
    EXPECT_EQ(db_at(slot::ip_jcon1, 2LL * s), 0) << id;
    for (int k = 1; k <= merge::kSlots; ++k) EXPECT_EQ(slot_field(id, k, merge::kFieldKind), 0);
  }
  EXPECT_NE(level_19, 0);
  for (int32_t id : {20, 21}) {
    EXPECT_EQ(db_at(slot::ip_jcon_free, node_u2i_(id, 0)), 0) << id;
    EXPECT_EQ(slot_field(id, 1, merge::kFieldKind), merge::kKindKinematic) << id;
  }
}

}  // namespace
