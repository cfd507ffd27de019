// Regularisation records built in-process from small decks: the command
// positions of the covered elements, the per-cycle update and the damage
// scaling by the plastic-strain spread.
#include "materials/regularize.h"

#include <gtest/gtest.h>

#include <string>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "model/build_test_support.h"

namespace {

class RegularizeTest : public BuildTest {
 protected:
  BuildState state;
  int32_t work_size = 0;

  void build(const std::string& deck) {
    read_deck_text(deck);
    run_build(state);
    build_geometries_and_sets(state);
    build_particles(state);
    build_connectors(state);
    build_end(state, work_size);
  }
};

// A 2 x 2 x 2 block of hexahedra (part 1) and one linear tetrahedron (part
// 2) on its corner nodes, with the given commands after the elements.
std::string block_with(const std::string& commands) {
  std::string deck = hexl_block_deck(2);
  deck.erase(deck.rfind("*END"));
  return deck + "*PART\n\"tet\"\n2, 0\n*ELEMENT_LTET\n100, 2, 1, 2, 4, 10\n" + commands + "*END\n";
}

TEST_F(RegularizeTest, WithoutCommandNothingIsAllocated) {
  build(block_with(""));
  EXPECT_EQ(db_capacity(kPoolR, slot::ip_reg_rdata), 0);
  EXPECT_EQ(db_capacity(kPoolI, slot::ip_reg_hexl), 0);
  EXPECT_EQ(regularize_id_(1, kHexl), 0);
  regularize_compute_eps_min_max_();  // returns at once
  double d = 0.4;
  regularize_scale_damage_(1, kHexl, d);
  EXPECT_EQ(d, 0.4);
}

TEST_F(RegularizeTest, LaterCommandWinsAndDataIsKept) {
  build(
      block_with("*REGULARIZE\n6, 1, 2.0, 0.5\n*REGULARIZE\n6, 1, 3.0, 0.0, 0.0, 0.0, 0.0, 7.0\n"
                 "*REGULARIZE\n6, 2, 4.0\n"));
  for (int32_t e = 1; e <= 8; ++e) EXPECT_EQ(regularize_id_(e, kHexl), 2) << e;
  EXPECT_EQ(regularize_id_(1, kTetl), 3);
  EXPECT_EQ(regularize_id_(1, 10), 0);
  double data[6];
  regularize_get_reg_data_(1, data);
  EXPECT_EQ(data[0], 2.0);
  EXPECT_EQ(data[1], 0.5);
  regularize_get_reg_data_(2, data);
  EXPECT_EQ(data[0], 3.0);
  EXPECT_EQ(data[5], 7.0);
}

TEST_F(RegularizeTest, UpdateSkipsLinearTetrahedra) {
  build(block_with("*REGULARIZE\n6, 1, 2.0\n*REGULARIZE\n6, 2, 2.0\n"));
  regularize_set_eps_min_max_(1, kHexl, 5.0, 6.0, 9.0, 9.0, 9.0);
  regularize_set_eps_min_max_(1, kTetl, 5.0, 6.0, 9.0, 9.0, 9.0);
  regularize_compute_eps_min_max_();  // no plastic strain in these parts: 0 and 0
  double lo, hi, split, centre = -1.0, centre_damage;
  regularize_get_eps_min_max_(1, kHexl, lo, hi, split, centre, centre_damage);
  EXPECT_EQ(lo, 0.0);
  EXPECT_EQ(hi, 0.0);
  EXPECT_EQ(split, 0.0);
  EXPECT_EQ(centre, -1.0);  // not written for a linear class
  EXPECT_EQ(centre_damage, 0.0);
  regularize_get_eps_min_max_(1, kTetl, lo, hi, split, centre, centre_damage);
  EXPECT_EQ(lo, 5.0);
  EXPECT_EQ(hi, 6.0);
}

TEST_F(RegularizeTest, ScalingByTheSpreadWithCentreAtZero) {
  build(block_with("*REGULARIZE\n6, 1, 2.0\n"));
  // Classes without inner points: the centre strain counts as 0, so
  // x = 1 + k * largest.
  struct Case {
    double smallest, largest, damage, expected;
  } cases[] = {{0.1, 0.3, 0.5, 0.5 * 1.6}, {0.2, 0.2, 0.5, 0.5 * 1.4}, {0.0, 0.0, 0.5, 0.5}};
  for (const Case& c : cases) {
    regularize_set_eps_min_max_(3, kHexl, c.smallest, c.largest, 0.0, 0.0, 0.0);
    double d = c.damage;
    regularize_scale_damage_(3, kHexl, d);
    EXPECT_DOUBLE_EQ(d, c.expected);
  }
  double d = 0.5;
  regularize_scale_damage_(1, kTetl, d);  // the tetrahedron has no command
  EXPECT_EQ(d, 0.5);
}

}  // namespace
