// Bolts in-process: the grouping of a part into bolts, their location
// (centre, axis, orientation, symmetry multiplicity) and the pre-stress set-up
// (pairing, end, nut and hole faces, the face-load records and their sums),
// on decks built as the model build builds them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bolt_mesh.h"
#include "class_arrays.h"
#include "connectors/welds/bolt_failure.h"
#include "connectors/welds/bolt_groups.h"
#include "connectors_entry.h"
#include "database.h"
#include "element_state.h"
#include "globals.h"
#include "keyword_ids.h"
#include "loads.h"
#include "mesh_access.h"
#include "model/build/build_test_support.h"
#include "model/tables/tables_internal.h"
#include "model_tables.h"
#include "output/restart/restart_bolts.h"
#include "output_entry.h"
#include "support/scratch_run.h"
#include "units.h"

namespace {

constexpr double kR = 0.005;       // shank radius
constexpr double kLength = 0.04;   // shank length
constexpr double kHead = 0.008;    // head radius
constexpr double kHeadH = 0.006;   // head height
constexpr double kNutOut = 0.009;  // nut outer radius

std::string head_text() {
  return "*KEYWORD\n*TIME\n0.001, 0.0, 0.0, 0.0001\n*CURVE\n9\n0.0, 1.0\n1.0, 1.0\n"
         "*MAT_ELASTIC\n1, 7800.0, 2.0e11, 0.3\n*PART\n\"bolt\"\n1, 1\n*PART\n\"nut\"\n2, 1\n"
         "*PART\n\"plate\"\n3, 1\n";
}

// A bolt along +z (head at the bottom, or at the top when `head_up`), its
// axis at (cx, cy), shank z in [0, kLength].
void add_bolt(bolt_mesh::Writer& w, double cx, double cy, bool head_up = false, bool half_x = false,
              bool half_y = false) {
  bolt_mesh::Body b;
  b.cx = cx, b.cy = cy, b.part = 1, b.half_x = half_x, b.half_y = half_y;
  b.radii = {kR, kHead};
  std::vector<double> z = bolt_mesh::levels(-kHeadH, 0.0, 2);
  for (double v : bolt_mesh::levels(0.0, kLength, 8))
    if (v > 0.0) z.push_back(v);
  if (head_up)
    for (double& v : z) v = kLength - v;
  if (head_up) std::reverse(z.begin(), z.end());
  b.z = z;
  // Head layers keep the outer ring, the shank only the core and its ring.
  b.keep = [head_up](int t, int k) {
    const bool head = head_up ? k >= 8 : k < 2;
    return t < 1 || head;
  };
  bolt_mesh::add_body(w, b);
}

// A nut around the shank of a bolt at (cx, cy), z in [z0, z1].
void add_nut(bolt_mesh::Writer& w, double cx, double cy, double z0, double z1, bool half_x = false,
             bool half_y = false, int part = 2, double slope = 0.0) {
  bolt_mesh::Body b;
  b.slope = slope;
  b.cx = cx, b.cy = cy, b.part = part, b.core = false, b.half_x = half_x, b.half_y = half_y;
  b.radii = {kR, 0.5 * (kR + kNutOut), kNutOut};
  b.z = bolt_mesh::levels(z0, z1, 2);
  bolt_mesh::add_body(w, b);
}

class BoltModel : public BuildTest {
 protected:
  void build(const std::string& text) {
    if (built_) TearDown(), SetUp();
    built_ = true;
    read_deck_text(text);
    BuildState state;
    run_build_to_particles(state);
    build_particles(state);
    build_connectors(state);
  }
  static int32_t iload(int32_t r, int w) { return db_at(slot::ip_load_iface, 10LL * (r - 1) + w); }
  static double rload(int32_t r, int w) { return db_at(slot::ip_load_rface, 10LL * (r - 1) + w); }
  static int32_t ibolt(int32_t e, int w) { return db_at(slot::ip_bolt_idata, 10LL * (e - 1) + w); }
  static bolts::Groups groups_of(int32_t part_id) {
    std::vector<int32_t> mask(static_cast<size_t>(ig(kNodeCount)) + 1, 0);
    mark_nodes_in_part_(part_id,
                        std::span<int32_t>(mask.data() + 1, static_cast<size_t>(ig(kNodeCount))));
    return prestress_sort_(mask);
  }
  static int32_t tables_word_pairs() {
    return db_at(db_sub(slot::ip_ikey, kKeywordPrestressBolt), 6);
  }
  bool built_ = false;
};

std::string bolt_card(const std::string& fields, const std::string& reals = "2.0e8, 0.0, 0.0",
                      int32_t skip = 0) {
  std::ostringstream s;
  s << "*PRESTRESS_BOLT\n\"pre\"\n"
    << fields.substr(0, fields.find('|')) << "\n"
    << fields.substr(fields.find('|') + 1) << ", " << reals << ", " << skip << "\n";
  return s.str();
}

TEST_F(BoltModel, TwoBoltsOfOnePartAreTwoGroups) {
  bolt_mesh::Writer w;
  add_bolt(w, 0.0, 0.0);
  add_bolt(w, 0.03, 0.0);
  build(head_text() + w.text() + "*END\n");
  const bolts::Groups g = groups_of(1);
  ASSERT_EQ(g.count(), 2);
  const std::vector<bolts::Location> at = prestress_location_(0, 0, g);
  for (int b = 0; b < 2; ++b) {
    EXPECT_NEAR(at[b].axis[2], 1.0, 1e-6) << b;  // head below: the axis points up
    EXPECT_NEAR(std::hypot(at[b].axis[0], at[b].axis[1]), 0.0, 1e-6);
    EXPECT_NEAR(at[b].centre[0], 0.03 * b, 1e-9);
    EXPECT_NEAR(at[b].centre[1], 0.0, 1e-9);
    EXPECT_LT(at[b].centre[2], 0.5 * kLength);  // nearer the head
    EXPECT_NEAR(at[b].length, kLength + kHeadH, 1e-9);
    EXPECT_EQ(at[b].multiplicity, 1.0);
  }
  // Every corner node of the part is in one group, in breadth-first order
  // from the lowest node.
  EXPECT_EQ(g.node(g.first(1)), 1);
  EXPECT_EQ(g.end(2) - 1, static_cast<int32_t>(g.list.size()));
}

TEST_F(BoltModel, HeadOnTopTurnsTheAxis) {
  bolt_mesh::Writer w;
  add_bolt(w, 0.0, 0.0, true);
  build(head_text() + w.text() + "*END\n");
  const std::vector<bolts::Location> at = prestress_location_(0, 0, groups_of(1));
  ASSERT_EQ(at.size(), 1u);
  EXPECT_NEAR(at[0].axis[2], -1.0, 1e-6);
}

// Two cubes that share one corner node are one body; apart they are two.
TEST_F(BoltModel, SharedCornerJoinsTwoBodies) {
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared);
    std::ostringstream d;
    d << head_text() << "*NODE\n";
    int id = 1;
    for (int c = 0; c < 2; ++c)
      for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
          for (int i = 0; i < 2; ++i) {
            const double o = c * (shared ? 1.0 : 1.5);
            d << id++ << ", " << o + i << ", " << o + j << ", " << o + k << "\n";
          }
    // Cube 2's corner 1 is cube 1's corner 8 when shared.
    d << "*ELEMENT_SOLID\n1, 1, 1, 2, 4, 3, 5, 6, 8, 7\n2, 1, " << (shared ? 8 : 9)
      << ", 10, 12, 11, 13, 14, 16, 15\n*END\n";
    build(d.str());
    EXPECT_EQ(groups_of(1).count(), shared ? 1 : 2);
  }
}

// A half bolt cut by the x plane and a quarter bolt cut by the x and y
// planes (both containing its axis) count 2 and 4 copies; the centre and
// the axis are those of the whole bolt.
TEST_F(BoltModel, SymmetryPlanesThroughTheAxisMultiply) {
  const struct {
    bool half_y;
    const char* planes;
    double multiplicity;
  } cases[] = {{false, "*BC_SYMMETRY\n1\n", 2.0}, {true, "*BC_SYMMETRY\n4\n", 4.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.multiplicity);
    bolt_mesh::Writer w;
    add_bolt(w, 0.0, 0.0, false, true, c.half_y);
    build(head_text() + w.text() + c.planes + "*END\n");
    const std::vector<bolts::Location> at = prestress_location_(0, 0, groups_of(1));
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0].multiplicity, c.multiplicity);
    EXPECT_NEAR(at[0].axis[2], 1.0, 1e-6);
    EXPECT_NEAR(at[0].centre[0], 0.0, 1e-12);
    EXPECT_NEAR(at[0].centre[1], 0.0, 1e-12);
  }
}

// A plane across the axis (the bolt's head on the z plane) is no mirror.
TEST_F(BoltModel, PlaneAcrossTheAxisIsCleared) {
  bolt_mesh::Writer w;
  add_bolt(w, 0.0, 0.0);
  build(head_text() + w.text() + "*BC_SYMMETRY\n3\n*END\n");
  const std::vector<bolts::Location> at = prestress_location_(0, 0, groups_of(1));
  ASSERT_EQ(at.size(), 1u);
  EXPECT_EQ(at[0].multiplicity, 1.0);
}

// The pre-stress: pulls on the tip's end faces, the opposite traction on
// the nut thread, summing to zero; the pull is s0 A_bolt times the rule's
// factor.
TEST_F(BoltModel, PrestressLoadsCancelAndPullTheBolt) {
  bolt_mesh::Writer w;
  add_bolt(w, 0.0, 0.0);
  add_nut(w, 0.0, 0.0, 0.03, 0.036);
  build(head_text() + w.text() + bolt_card("12|1, 2, 9") + "*END\n");
  ASSERT_EQ(ig(bolts::kBoltPairCount), 1);
  EXPECT_EQ(ibolt(1, 1), 1);
  EXPECT_EQ(ibolt(1, 2), 12);
  EXPECT_EQ(ibolt(1, 3), 1);
  EXPECT_GT(ibolt(1, 4), 0);
  EXPECT_GT(ibolt(1, 5), 0);
  const int32_t records = ig(kFaceLoadCount);
  ASSERT_GT(records, 0);
  int32_t ends = 0, nuts = 0, reference = 0;
  double end_area = 0.0, nut_area = 0.0;
  for (int32_t r = 1; r <= records; ++r) {
    const int32_t f = iload(r, 1);
    if (iload(r, 3) == 0) {
      ++ends;
      end_area += db_at(slot::ip_face_area, f);
      EXPECT_EQ(rload(r, 1), -2.0e8);
    } else {
      ++nuts;
      nut_area += db_at(slot::ip_face_area, f);
      if (reference == 0) reference = iload(r, 3);
      EXPECT_EQ(iload(r, 3), reference);
    }
    EXPECT_EQ(rload(r, 2), 0.0);
    EXPECT_EQ(rload(r, 3), 1e20);
  }
  EXPECT_EQ(ends, 32);      // the tip: the core 4 x 4 and its ring of 16
  EXPECT_EQ(nuts, 2 * 16);  // two layers of the nut's inner ring
  for (int32_t r = 1; r <= records; ++r)
    if (iload(r, 3) != 0) EXPECT_DOUBLE_EQ(rload(r, 1), 2.0e8 * end_area / nut_area);
  // The reference face is an end face at the tip.
  EXPECT_NEAR(db_at(slot::ip_face_center, 3LL * reference), kLength, 1e-12);

  // The stage: the pull on the end faces is s0 A_bolt times the rule's
  // factor 0.99999 (quadrilaterals), the push on the nut the same against
  // it, and the total vanishes.
  rg(kCurrentTime) = 0.0005;
  auto eforce = db_view(slot::ip_node_eforce);
  std::fill(eforce.data(), eforce.data() + eforce.size(), 0.0);
  apply_load_face_();
  double total[3] = {0.0, 0.0, 0.0}, tip = 0.0;
  for (int32_t n = 1; n <= ig(kNodeCount); ++n) {
    for (int d = 0; d < 3; ++d) total[d] += db_at(slot::ip_node_eforce, 3LL * (n - 1) + d + 1);
    if (db_at(slot::ip_node_coord, 3LL * n) == kLength) tip += db_at(slot::ip_node_eforce, 3LL * n);
  }
  const double pull = 2.0e8 * end_area;
  EXPECT_NEAR(tip, 0.99999 * pull, 1e-8 * pull);  // the weights are 32-bit values
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(total[d], 0.0, 1e-12 * pull) << d;
}

// Once the bolt's end faces are no longer exterior (the bolt eroded), the
// nut faces carry no traction and show no load pressure.
TEST_F(BoltModel, PrestressEndsWithTheBoltsEnd) {
  bolt_mesh::Writer w;
  add_bolt(w, 0.0, 0.0);
  add_nut(w, 0.0, 0.0, 0.03, 0.036);
  build(head_text() + w.text() + bolt_card("12|1, 2, 9") + "*END\n");
  const int32_t records = ig(kFaceLoadCount), nodes = ig(kNodeCount);
  ASSERT_GT(records, 0);
  for (int32_t r = 1; r <= records; ++r)
    if (iload(r, 3) == 0) db_at(slot::ip_face_ext, iload(r, 1)) = 0;
  const int64_t have = db_view(slot::ip_cont_pressure).size();
  if (have < nodes) db_expand(slot::ip_cont_pressure, nodes - have);
  auto pressure = db_view(slot::ip_cont_pressure);
  std::fill(pressure.data(), pressure.data() + pressure.size(), 0.0f);
  auto eforce = db_view(slot::ip_node_eforce);
  std::fill(eforce.data(), eforce.data() + eforce.size(), 0.0);
  rg(kCurrentTime) = 0.0005;
  apply_load_face_();
  for (int32_t n = 1; n <= nodes; ++n) {
    for (int d = 0; d < 3; ++d) EXPECT_EQ(db_at(slot::ip_node_eforce, 3LL * (n - 1) + d + 1), 0.0);
    EXPECT_EQ(db_at(slot::ip_cont_pressure, n), 0.0f) << n;
  }
}

// Two commands without ID take their ordinals as pair IDs.
TEST_F(BoltModel, CommandWithoutIdTakesItsOrdinal) {
  bolt_mesh::Writer w;
  add_bolt(w, 0.0, 0.0);
  add_nut(w, 0.0, 0.0, 0.03, 0.036);
  const std::string card = "*PRESTRESS_BOLT\n1, 2, 9, 1.0e8, 0.0, 0.0, 0\n";
  build(head_text() + w.text() + card + card + "*END\n");
  ASSERT_EQ(ig(bolts::kBoltPairCount), 2);
  EXPECT_EQ(ibolt(1, 2), 1);
  EXPECT_EQ(ibolt(2, 2), 2);
  // Scale 0 is 1, end time 0 is 1e20.
  const std::string plain = "*PRESTRESS_BOLT\n1, 2, 9, 0.0, 0.001, 0.0, 0\n";
  build(head_text() + w.text() + plain + "*END\n");
  EXPECT_EQ(rload(1, 1), -1.0);
  EXPECT_EQ(rload(1, 2), 0.001);
  EXPECT_EQ(rload(1, 3), 1e20);
}

// The nut nearest by sqrt(r^2 + 0.001 a^2): one on the axis 30 mm beyond
// the bolt's centre (0.95 mm) beats one 1 mm off the axis at its height.
TEST_F(BoltModel, PairingWeighsTheAxialOffsetLittle) {
  bolt_mesh::Writer w;
  add_bolt(w, 0.0, 0.0);
  const std::vector<bolts::Location> probe = [&] {
    bolt_mesh::Writer p;
    add_bolt(p, 0.0, 0.0);
    build(head_text() + p.text() + "*END\n");
    return prestress_location_(0, 0, groups_of(1));
  }();
  const double cz = probe[0].centre[2];
  add_nut(w, 0.0, 0.0, cz + 0.030 - 0.003, cz + 0.030 + 0.003);
  add_nut(w, 0.001, 0.0, cz - 0.003, cz + 0.003);
  build(head_text() + w.text() + bolt_card("3|1, 2, 9") + "*END\n");
  ASSERT_EQ(ig(bolts::kBoltPairCount), 1);
  for (int32_t r = 1; r <= ig(kFaceLoadCount); ++r)
    if (iload(r, 3) != 0) EXPECT_GT(db_at(slot::ip_face_center, 3LL * iload(r, 1)), cz + 0.02) << r;
}

// With the skip flag a bolt without nut faces is dropped: two of three
// bolts get entries, numbered 1 and 3; without it message 96 stops the run.
TEST_F(BoltModel, SkipFlagDropsABoltWithoutNut) {
  bolt_mesh::Writer w;
  for (int b = 0; b < 3; ++b) add_bolt(w, 0.03 * b, 0.0);
  add_nut(w, 0.0, 0.0, 0.03, 0.036);
  add_nut(w, 0.065, 0.0, 0.03, 0.036);  // 5 mm off the middle bolt's axis
  add_nut(w, 0.06, 0.0, 0.03, 0.036);
  build(head_text() + w.text() + bolt_card("4|1, 2, 9", "2.0e8, 0.0, 0.0", 1) + "*END\n");
  ASSERT_EQ(ig(bolts::kBoltPairCount), 2);
  EXPECT_EQ(ibolt(1, 3), 1);
  EXPECT_EQ(ibolt(2, 3), 3);
  EXPECT_EQ(tables_word_pairs(), 2);
}

using BoltModelDeathTest = BoltModel;

TEST_F(BoltModelDeathTest, BoltWithoutNutStops) {
  bolt_mesh::Writer w;
  add_bolt(w, 0.0, 0.0);
  add_nut(w, 0.004, 0.0, 0.03, 0.036);
  EXPECT_STOP_SAYING(build(head_text() + w.text() + bolt_card("4|1, 2, 9") + "*END\n"),
                     "Error in command \\*PRESTRESS_BOLT(.|\n)*Failed to find nut near bolt node");
}

TEST_F(BoltModelDeathTest, BoltNodeSharedWithAnotherPartStops) {
  bolt_mesh::Writer w;
  add_bolt(w, 0.0, 0.0);
  add_nut(w, 0.0, 0.0, 0.03, 0.036);
  // A plate element on the head's lowest corner nodes (nodes 1, 2, 6, 7).
  w.nodes << "9001, 0.0, 0.0, -0.02\n9002, 0.001, 0.0, -0.02\n9003, 0.001, 0.001, -0.02\n"
          << "9004, 0.0, 0.001, -0.02\n";
  w.elements << "9001, 3, 9001, 9002, 9003, 9004, 1, 2, 7, 6\n";
  EXPECT_STOP_SAYING(build(head_text() + w.text() + bolt_card("4|1, 2, 9") + "*END\n"),
                     "Bolt node merged to an element in a different part");
}

TEST_F(BoltModelDeathTest, UnknownCurveStops) {
  bolt_mesh::Writer w;
  add_bolt(w, 0.0, 0.0);
  add_nut(w, 0.0, 0.0, 0.03, 0.036);
  EXPECT_STOP_SAYING(build(head_text() + w.text() + bolt_card("4|1, 2, 0") + "*END\n"),
                     "Invalid curve/function ID");
}

TEST_F(BoltModelDeathTest, NodeOnThreeSymmetryPlanesStops) {
  bolt_mesh::Writer w;
  add_bolt(w, 0.0, 0.0, false, true, true);
  add_nut(w, 0.0, 0.0, 0.03, 0.036, true, true);
  // The planes x = 0, y = 0 and z = -kHeadH (the head's underside... top).
  EXPECT_STOP_SAYING(
      build(head_text() + w.text() + "*BC_SYMMETRY\n7\n" + bolt_card("4|1, 2, 9") + "*END\n"),
      "Bolt/nut node is located on three symmetry planes");
}

// The blind hole: the hole part's wall faces around the shank's end take
// the traction; their area goes with the bolt's multiplicity.
TEST_F(BoltModel, BlindHoleWallCarriesTheTraction) {
  bolt_mesh::Writer w;
  add_bolt(w, 0.0, 0.0);
  add_nut(w, 0.0, 0.0, 0.02, 0.04);
  build(head_text() + w.text() + "*PRESTRESS_BLIND_HOLE_BOLT\n1, 2, 9, 1.0e8, 0.0, 0.0\n*END\n");
  ASSERT_EQ(ig(bolts::kBoltPairCount), 1);
  EXPECT_EQ(ibolt(1, 1), 0);
  EXPECT_EQ(ibolt(1, 2), 1);  // the command
  EXPECT_EQ(ibolt(1, 3), 1);  // the bolt
  int32_t walls = 0;
  for (int32_t r = 1; r <= ig(kFaceLoadCount); ++r) walls += iload(r, 3) != 0;
  EXPECT_EQ(walls, 2 * 16);
}

// Quadrilateral wall faces count only while |n . axis| <= 0.001: a wall
// tilted by 0.0005 carries the traction, one tilted by 0.01 is no wall.
TEST_F(BoltModel, BlindHoleQuadrilateralWallsMustBeParallel) {
  bolt_mesh::Writer w;
  add_bolt(w, 0.0, 0.0);
  add_nut(w, 0.0, 0.0, 0.02, 0.04, false, false, 2, 0.0005);
  build(head_text() + w.text() + "*PRESTRESS_BLIND_HOLE_BOLT\n1, 2, 9, 1.0e8, 0.0, 0.0\n*END\n");
  int32_t walls = 0;
  for (int32_t r = 1; r <= ig(kFaceLoadCount); ++r) walls += iload(r, 3) != 0;
  EXPECT_EQ(walls, 2 * 16);
}

TEST_F(BoltModelDeathTest, BlindHoleTiltedWallIsNoWall) {
  bolt_mesh::Writer w;
  add_bolt(w, 0.0, 0.0);
  add_nut(w, 0.0, 0.0, 0.02, 0.04, false, false, 2, 0.01);
  EXPECT_STOP_SAYING(build(head_text() + w.text() +
                           "*PRESTRESS_BLIND_HOLE_BOLT\n1, 2, 9, 1.0e8, 0.0, 0.0\n*END\n"),
                     "Failed to find hole surface near bolt node");
}

// Triangular wall faces count while |n . axis| <= 0.2: a nut of
// tetrahedra whose wall leans by 0.15 (no wall for quadrilaterals) carries
// the traction on every wall triangle; one leaning by 0.25 is no wall.
TEST_F(BoltModel, BlindHoleTriangularWallsMayLean) {
  bolt_mesh::Writer w;
  w.tet_parts = {2};
  add_bolt(w, 0.0, 0.0);
  add_nut(w, 0.0, 0.0, 0.032, 0.036, false, false, 2, 0.15);
  build(head_text() + w.text() + "*PRESTRESS_BLIND_HOLE_BOLT\n1, 2, 9, 1.0e8, 0.0, 0.0\n*END\n");
  ASSERT_EQ(ig(bolts::kBoltPairCount), 1);
  int32_t walls = 0;
  for (int32_t r = 1; r <= ig(kFaceLoadCount); ++r) {
    if (iload(r, 3) == 0) continue;
    ++walls;
    EXPECT_EQ(db_at(slot::ip_face_1, 6LL * (iload(r, 1) - 1) + 5), 1);  // a 3-node triangle
  }
  // Two layers of 16 wall cells, two triangles each.
  EXPECT_EQ(walls, 2 * 16 * 2);
}

TEST_F(BoltModelDeathTest, BlindHoleTriangularWallLeaningTooFarIsNoWall) {
  bolt_mesh::Writer w;
  w.tet_parts = {2};
  add_bolt(w, 0.0, 0.0);
  add_nut(w, 0.0, 0.0, 0.032, 0.036, false, false, 2, 0.25);
  EXPECT_STOP_SAYING(build(head_text() + w.text() +
                           "*PRESTRESS_BLIND_HOLE_BOLT\n1, 2, 9, 1.0e8, 0.0, 0.0\n*END\n"),
                     "Failed to find hole surface near bolt node");
}

TEST_F(BoltModelDeathTest, BlindHoleWithoutWallStops) {
  bolt_mesh::Writer w;
  add_bolt(w, 0.0, 0.0);
  add_nut(w, 0.1, 0.0, 0.02, 0.04);
  EXPECT_STOP_SAYING(build(head_text() + w.text() +
                           "*PRESTRESS_BLIND_HOLE_BOLT\n1, 2, 9, 1.0e8, 0.0, 0.0\n*END\n"),
                     "Failed to find hole surface near bolt node");
}

// ---- Bolt failure ---------------------------------------------------------------------------

TEST(BoltFailureIndex, LimitsCombine) {
  const struct {
    double n, s, e, fn, ft, energy, previous, index;
  } cases[] = {
      {6000.0, 4400.0, 0.0, 1e4, 5000.0, 0.0, 0.0, std::sqrt(0.36 + 0.7744)},  // force only
      {6000.0, 4400.0, 50.0, 1e4, 5000.0, 100.0, 0.0, 0.5},                    // both: the smaller
      {6000.0, 4400.0, 150.0, 1e4, 5000.0, 100.0, 0.0, std::sqrt(0.36 + 0.7744)},
      {6000.0, 4400.0, 50.0, 0.0, 0.0, 100.0, 0.0, 0.5},  // energy only
      {6000.0, 4400.0, 50.0, 1e4, 0.0, 0.0, 0.25, 0.25},  // fn alone is no criterion
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(bolt_failure_index(c.n, c.s, c.e, c.fn, c.ft, c.energy, c.previous), c.index)
        << c.n << " " << c.e << " " << c.fn << " " << c.ft << " " << c.energy;
}

class BoltFailureModel : public BoltModel {
 protected:
  // One bolt (head at the bottom) watched by BOLT_FAILURE with the limits.
  void build_watched(const std::string& limits, int rows = 1) {
    bolt_mesh::Writer w;
    add_bolt(w, 0.0, 0.0);
    std::ostringstream d;
    d << head_text() << w.text() << "*TABLE\n5, 4\n";
    for (int r = 0; r < rows; ++r) d << 31 + r << ", 0.001, 0.0, 0.01\n";
    d << "*BOLT_FAILURE\n\"watch\"\n8\n1, 5, " << limits << "\n*END\n";
    build(d.str());
    const int64_t n = 3LL * ig(kNodeCount);
    if (db_view(slot::ip_csup_force).size() < n)
      db_expand(slot::ip_csup_force, n - db_view(slot::ip_csup_force).size());
    rg(kAsciiInterval) = 1.0;
    rg(kAsciiAccumulator) = 0.0;
    rg(kTerminationTime) = 1.0;
  }
  static double rb(int32_t b, int w) { return db_at(slot::ip_bforce_rdata, 20LL * (b - 1) + w); }
  // The surface node nearest to x on the bolt's axis plane.
  static int32_t node_at(double x, double y, double z) {
    int32_t best = 0;
    double d = 1e300;
    for (int32_t v = 1; v <= ig(kNodeCount); ++v) {
      const double* p = &db_at(slot::ip_node_coord, 3LL * (v - 1) + 1);
      const double e = std::hypot(p[0] - x, p[1] - y, p[2] - z);
      if (e < d) d = e, best = v;
    }
    return best;
  }
  static void push(int32_t v, double fx, double fy, double fz) {
    float* f = &db_at(slot::ip_csup_force, 3LL * (v - 1) + 1);
    f[0] = static_cast<float>(fx), f[1] = static_cast<float>(fy), f[2] = static_cast<float>(fz);
  }
  // Tension 6,000 between head and tip, shear 4,400 between head and middle.
  static void load() {
    push(node_at(0.0, 0.0, -kHeadH), -4400.0, 0.0, -6000.0);
    push(node_at(kR, 0.0, 0.02), 4400.0, 0.0, 0.0);
    push(node_at(0.0, 0.0, kLength), 0.0, 0.0, 6000.0);
  }
  static int32_t eroded() {
    int32_t n = 0;
    for (int32_t e = 1; e <= solid_element_count(2); ++e) n += db_at(class_arrays(2).fail, e) != 0;
    return n;
  }
};

TEST_F(BoltFailureModel, SurfaceNodesAndElementsOfTheWatchedBolt) {
  build_watched("1e4, 5000.0, 0.0");
  ASSERT_EQ(ig(kBoltFailureCount), 1);
  EXPECT_EQ(db_at(slot::ip_bforce_idata, 1), 31);
  const int32_t n0 = db_at(slot::ip_bforce_nptr, 1), n1 = db_at(slot::ip_bforce_nptr, 2);
  ASSERT_GT(n1 - n0, 0);
  for (int32_t j = n0; j < n1; ++j) {
    EXPECT_EQ(db_at(slot::ip_node_ext, db_at(slot::ip_bforce_nlist, j)), 1);
    if (j > n0) EXPECT_LT(db_at(slot::ip_bforce_nlist, j), db_at(slot::ip_bforce_nlist, j - 1));
  }
  EXPECT_EQ(db_at(slot::ip_bforce_eptr, 2) - db_at(slot::ip_bforce_eptr, 1),
            solid_element_count(2));
  EXPECT_NEAR(rb(1, 3), 1.0, 1e-9);
  EXPECT_EQ(rb(1, 4), 1e4);
  EXPECT_EQ(rb(1, 5), 5000.0);
}

// N = 6,000 and S = 4,400 against 10,000 and 5,000: D = 1.065, the bolt
// erodes, and from then on it reports N = S = 0 with D = 1.
TEST_F(BoltFailureModel, ForceLimitErodesTheBolt) {
  build_watched("1e4, 5000.0, 0.0");
  load();
  bolt_failure_();
  EXPECT_NEAR(rb(1, 7), 6000.0, 1e-6);
  EXPECT_NEAR(rb(1, 8), 4400.0, 1e-6);
  EXPECT_EQ(rb(1, 10), 1.0);
  EXPECT_EQ(eroded(), solid_element_count(2));
  bolt_failure_();
  EXPECT_EQ(rb(1, 7), 0.0);
  EXPECT_EQ(rb(1, 8), 0.0);
  EXPECT_EQ(rb(1, 10), 1.0);
}

// The same forces with an energy limit of 100 and E = 50: D = 0.5.
TEST_F(BoltFailureModel, EnergyLimitHoldsTheBolt) {
  build_watched("1e4, 5000.0, 100.0");
  load();
  const int32_t elements = solid_element_count(2);
  for (int32_t e = 1; e <= elements; ++e) add_internal_energy_(e, 2, 1, 50.0 / elements);
  bolt_failure_();
  EXPECT_NEAR(rb(1, 9), 50.0, 1e-3);
  EXPECT_NEAR(rb(1, 10), 0.5, 1e-4);
  EXPECT_EQ(eroded(), 0);
}

// A normal-force limit alone is no criterion; compression gives N = 0.
TEST_F(BoltFailureModel, NormalLimitAloneAndCompression) {
  build_watched("1e4, 0.0, 0.0");
  push(node_at(0.0, 0.0, -kHeadH), 0.0, 0.0, 6000.0);
  push(node_at(0.0, 0.0, kLength), 0.0, 0.0, -6000.0);
  bolt_failure_();
  EXPECT_EQ(rb(1, 7), 0.0);
  EXPECT_EQ(rb(1, 10), 0.0);
  EXPECT_EQ(eroded(), 0);
}

// The check runs in every cycle's output stage also while no log files are
// written; only its rows wait for the logs.
TEST_F(BoltFailureModel, ErodesWithoutLogFiles) {
  build_watched("1e4, 5000.0, 0.0");
  load();
  ig(kLogFilesFlag) = 0;
  output_ascii_data_();
  EXPECT_EQ(rb(1, 10), 1.0);
  EXPECT_EQ(eroded(), solid_element_count(2));
}

// Two rows near one bolt watch it twice; both erode the same elements once.
TEST_F(BoltFailureModel, TwoRowsWatchOneBolt) {
  build_watched("1e4, 5000.0, 0.0", 2);
  ASSERT_EQ(ig(kBoltFailureCount), 2);
  load();
  bolt_failure_();
  EXPECT_EQ(rb(1, 10), 1.0);
  EXPECT_EQ(rb(2, 10), 1.0);
  EXPECT_EQ(eroded(), solid_element_count(2));
}

// A quadratic tetrahedron: only its corner nodes enter the group; the
// watched bolt's surface nodes take the mid-edge nodes of its outer faces.
TEST_F(BoltFailureModel, QuadraticTetrahedronKeepsCornersInTheGroup) {
  std::ostringstream d;
  d << head_text() << "*NODE\n";
  const double corner[4][3] = {
      {0.0, 0.0, 0.0}, {0.01, 0.0, 0.0}, {0.0, 0.01, 0.0}, {0.0, 0.0, 0.02}};
  const int edges[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
  for (int c = 0; c < 4; ++c)
    d << c + 1 << ", " << corner[c][0] << ", " << corner[c][1] << ", " << corner[c][2] << "\n";
  for (int e = 0; e < 6; ++e) {
    d << 5 + e;
    for (int a = 0; a < 3; ++a)
      d << ", " << 0.5 * (corner[edges[e][0]][a] + corner[edges[e][1]][a]);
    d << "\n";
  }
  d << "*ELEMENT_QTET\n1, 1\n1, 2, 3, 4, 5, 6, 7, 8, 9, 10\n"
    << "*TABLE\n5, 4\n31, 0.0, 0.0, 0.0\n*BOLT_FAILURE\n\"watch\"\n8\n1, 5, 1e4, 5000.0, 0.0\n"
    << "*END\n";
  build(d.str());
  const bolts::Groups g = groups_of(1);
  ASSERT_EQ(g.count(), 1);
  EXPECT_EQ(g.end(1) - g.first(1), 4);
  ASSERT_EQ(ig(kBoltFailureCount), 1);
  EXPECT_EQ(db_at(slot::ip_bforce_nptr, 2) - db_at(slot::ip_bforce_nptr, 1), 10);
  EXPECT_EQ(db_at(slot::ip_bforce_eptr, 2) - db_at(slot::ip_bforce_eptr, 1), 1);
}

// ---- Restart block ----------------------------------------------------------------------------

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST_F(BoltModel, RestartBlockTiesEachBoltToItsNut) {
  bolt_mesh::Writer w;
  add_bolt(w, 0.0, 0.0);
  add_bolt(w, 0.03, 0.0);
  add_nut(w, 0.0, 0.0, 0.03, 0.036);
  add_nut(w, 0.03, 0.0, 0.03, 0.036);
  build(head_text() + w.text() + bolt_card("12|1, 2, 9") + "*END\n");
  ASSERT_EQ(restart_bolt_entries(), 2);
  std::vector<int32_t> mask(static_cast<size_t>(ig(kNodeCount)), 1);
  const std::string path = "bolt_block.k";
  ASSERT_TRUE(unit_open(kUnitStateBolt, path, UnitMode::kWrite));
  write_restart_bolt_(mask, kUnitStateBolt);
  unit_close(kUnitStateBolt);
  // Short restart lines carry their leading blanks behind the text.
  const auto id = [](int32_t e, int w) {
    const std::string v = std::to_string(node_i2u_(ibolt(e, w)));
    return v + ", 0, 95.0" + std::string(8 - v.size(), ' ');
  };
  const std::vector<std::string> expected = {"*MERGE",
                                             "\"bolt (12,1)\"",
                                             "G, 10001, G, 10002",
                                             "*GEOMETRY_SEED_NODE",
                                             "10001",
                                             id(1, 5),
                                             "*GEOMETRY_SEED_NODE",
                                             "10002     ",
                                             id(1, 4),
                                             "*MERGE",
                                             "\"bolt (12,2)\"",
                                             "G, 10003, G, 10004",
                                             "*GEOMETRY_SEED_NODE",
                                             "10003",
                                             id(2, 5),
                                             "*GEOMETRY_SEED_NODE",
                                             "10004     ",
                                             id(2, 4),
                                             "*END"};
  EXPECT_EQ(lines_of(path), expected);
  // A pair whose seed is not restarted is left out.
  mask[static_cast<size_t>(ibolt(1, 5) - 1)] = 0;
  ASSERT_TRUE(unit_open(kUnitStateBolt, path, UnitMode::kWrite));
  write_restart_bolt_(mask, kUnitStateBolt);
  unit_close(kUnitStateBolt);
  const std::vector<std::string> second = lines_of(path);
  ASSERT_EQ(second.size(), 10u);
  EXPECT_EQ(second[1], "\"bolt (12,2)\"");
  EXPECT_EQ(second[2], "G, 10001, G, 10002");
}

// A model with geometry IDs from 10001 on: the ties' geometries start above
// the largest, so they name no geometry of the model.
TEST_F(BoltModel, RestartGeometriesStartAboveTheModels) {
  bolt_mesh::Writer w;
  add_bolt(w, 0.0, 0.0);
  add_nut(w, 0.0, 0.0, 0.03, 0.036);
  build(head_text() + w.text() + bolt_card("12|1, 2, 9") +
        "*GEOMETRY_BOX\n10007, 0\n0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n*END\n");
  std::vector<int32_t> mask(static_cast<size_t>(ig(kNodeCount)), 1);
  ASSERT_TRUE(unit_open(kUnitStateBolt, "bolt_block.k", UnitMode::kWrite));
  write_restart_bolt_(mask, kUnitStateBolt);
  unit_close(kUnitStateBolt);
  const std::vector<std::string> lines = lines_of("bolt_block.k");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], "G, 10008, G, 10009");
}

}  // namespace
