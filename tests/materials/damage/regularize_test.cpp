// Regularisation records built in-process from small decks: the command
// positions of the covered elements, the per-cycle update and the damage
// scaling by the plastic-strain spread.
#include "materials/damage/regularize.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "model/build/build_test_support.h"
#include "shape_functions.h"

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

// One quadratic and one cubic hexahedron of Johnson-Cook material (history
// with plastic strain and damage) at their parametric node positions, apart,
// in a REGULARIZE region with k = 2.
std::string hexq_and_hexc() {
  std::ostringstream nodes, elements;
  int32_t node = 0, element = 0;
  double shift = 0.0;
  for (const auto& [keyword, cls] : {std::pair{"ELEMENT_QHEX", kHexq}, {"ELEMENT_CHEX", kHexc}}) {
    elements << "*" << keyword << "\n" << ++element << ", 1";
    for (int32_t k = 1; k <= kClassNodes[cls]; ++k) {
      double pt[4];
      solid_node_point_(cls, k, pt);
      nodes << ++node << ", " << pt[0] + shift << ", " << pt[1] << ", " << pt[2] << "\n";
      elements << ((k - 1) % 10 == 0 ? "\n" : ", ") << node;
    }
    elements << "\n";
    shift += 3.0;
  }
  return "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*PART\n\"hexes\"\n1, 1\n*MAT_JC\n1, 7850.0, "
         "2.1e11, 0.3\n2.0e8, 0.0, 0.5\n*NODE\n" +
         nodes.str() + elements.str() + "*REGULARIZE\n6, 1, 2.0\n*END\n";
}

TEST_F(RegularizeTest, InnerPointsOfQuadraticAndCubicHexahedra) {
  build(hexq_and_hexc());
  ASSERT_EQ(solid_element_count(kHexq), 1);
  ASSERT_EQ(solid_element_count(kHexc), 1);
  // hexq: corner strains 0.1 .. 0.8, centre point 27 at 0.9; splitting
  // damage 0.3 at the corners at most, 0.5 at the centre.
  for (int32_t p = 1; p <= 27; ++p) {
    set_plastic_strain_level_cpu_(1, kHexq, p, p <= 8 ? 0.1 * p : p == 27 ? 0.9 : 5.0);
    set_damage_level_split_(1, kHexq, p, p <= 8 ? 0.3 : p == 27 ? 0.5 : 9.0);
  }
  // hexc: corners at 0.2 with damage 0.4; inner points 57-64 at most 0.35
  // (point 60) with damage 0.1; the other points do not count.
  for (int32_t p = 1; p <= 64; ++p) {
    const bool inner = p >= 57;
    set_plastic_strain_level_cpu_(1, kHexc, p, p <= 8 ? 0.2 : p == 60 ? 0.35 : inner ? 0.05 : 5.0);
    set_damage_level_split_(1, kHexc, p, p <= 8 ? 0.4 : inner ? 0.1 : 9.0);
  }
  regularize_compute_eps_min_max_();
  struct Case {
    int32_t cls;
    double lo, hi, split, centre, centre_damage, damage, scaled;
  } cases[] = {
      // x = 1 + 2 (0.9 - 0.1); the centre's excess damage 0.2 is added first.
      {kHexq, 0.1, 0.8, 0.3, 0.9, 0.5, 0.1, (0.1 + 0.2) * 2.6},
      // x = 1 + 2 (0.35 - 0.2); no excess.
      {kHexc, 0.2, 0.2, 0.4, 0.35, 0.1, 0.5, 0.5 * 1.3},
  };
  for (const Case& c : cases) {
    double lo, hi, split, centre, centre_damage;
    regularize_get_eps_min_max_(1, c.cls, lo, hi, split, centre, centre_damage);
    EXPECT_DOUBLE_EQ(lo, c.lo);
    EXPECT_DOUBLE_EQ(hi, c.hi);
    EXPECT_DOUBLE_EQ(split, c.split);
    EXPECT_DOUBLE_EQ(centre, c.centre);
    EXPECT_DOUBLE_EQ(centre_damage, c.centre_damage);
    double d = c.damage;
    regularize_scale_damage_(1, c.cls, d);
    EXPECT_DOUBLE_EQ(d, c.scaled) << "class " << c.cls;
  }
}

}  // namespace
