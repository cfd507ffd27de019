// Welding-simulation fields at the points: yield stress and damage of a JC
// block from a linear nodal field (the value of the field at each point's
// position), the node marks and corner rules, the keep-lowest-yield and
// keep-highest-damage rules, and the residual stress of METAL points.
#include <array>
#include <cmath>
#include <string>

#include "model/build/build_test_support.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "initial_states.h"
#include "material_layout.h"

namespace {

std::string jc_block(int32_t n, const std::string& extra) {
  std::string deck = hexl_block_deck(n);
  deck.replace(deck.find("1, 0\n*NODE"), 4, "1, 1");
  deck.insert(deck.rfind("*END"),
              "*MAT_JC\n\"jc\"\n1, 7850.0, 2.1e11, 0.3\n"
              "2.0e8, 4.0e8, 0.5, 0.0, 1.0, 293.0, 1800.0, 1.0\n" +
                  extra);
  return deck;
}

// Node IDs and coordinates of the n-block as hexl_block_deck numbers them.
std::array<double, 3> block_node(int32_t n, int32_t id) {
  const int32_t m = n + 1, k = id - 1;
  return {double(k % m), double((k / m) % m), double(k / (m * m))};
}

double yield_field(const std::array<double, 3>& x) {
  return 3.0e8 + 1.0e7 * x[0] - 2.0e7 * x[1] + 0.5e7 * x[2];
}
double damage_field(const std::array<double, 3>& x) {
  return 0.1 + 0.01 * x[0] + 0.02 * x[2];
}

// Cards of the given node IDs with the two fields; factors f1 = 2 (so the
// cards carry half the yield stress) and f2 = 0 (acting as 1).
std::string weld_state(int32_t n, int32_t mark, const std::vector<int32_t>& ids) {
  std::string text = "*INITIAL_STATE_WELDSIM\n" + std::to_string(mark) + ", 2.0, 0.0\n";
  for (int32_t id : ids) {
    const auto x = block_node(n, id);
    char line[160];
    std::snprintf(line, sizeof line, "%d, %.17g, %.17g\n", id, yield_field(x) / 2.0,
                  damage_field(x));
    text += line;
  }
  return text;
}
std::vector<int32_t> range(int32_t first, int32_t last) {
  std::vector<int32_t> v;
  for (int32_t k = first; k <= last; ++k) v.push_back(k);
  return v;
}

using WeldsimBuild = BuildTest;

TEST_F(WeldsimBuild, JcPointsTakeTheFieldsAtTheirPositions) {
  read_deck_text(jc_block(2, weld_state(2, 1, range(1, 27)) +
                                 // Zero cards change nothing, even for a node that does not exist.
                                 "*INITIAL_STATE_WELDSIM\n1\n999, 0.0, 0.0\n"));
  run_build_to_initial_states();
  for (int32_t e = 1; e <= 8; ++e)
    for (int32_t p = 1; p <= 8; ++p) {
      std::array<double, 3> x{};
      ip_coord_(e, kHexl, p, x);
      double yield = 0.0, damage = 0.0;
      get_history_variable_(e, kHexl, p, 6, yield);
      get_history_variable_(e, kHexl, p, 4, damage);
      EXPECT_NEAR(yield, yield_field(x), 1e-6 * 3e8) << e << " " << p;
      EXPECT_NEAR(damage, damage_field(x), 1e-12) << e << " " << p;
    }
}

// Mark 2 initialises no element; seven of eight corners leave an element out.
TEST_F(WeldsimBuild, MarksAndCorners) {
  std::vector<int32_t> seven = range(1, 26);  // node 27 is a corner of element 8 only
  read_deck_text(jc_block(2, weld_state(2, 1, seven)));
  run_build_to_initial_states();
  double damage = 0.0;
  get_history_variable_(8, kHexl, 1, 4, damage);
  EXPECT_EQ(damage, 0.0);
  get_history_variable_(1, kHexl, 1, 4, damage);
  EXPECT_GT(damage, 0.0);
}
TEST_F(WeldsimBuild, MarkTwoSkipsEveryElement) {
  read_deck_text(jc_block(1, weld_state(1, 2, range(1, 8))));
  run_build_to_initial_states();
  for (int32_t p = 1; p <= 8; ++p) {
    double damage = 0.0;
    get_history_variable_(1, kHexl, p, 4, damage);
    EXPECT_EQ(damage, 0.0);
  }
}

// Yield 0 takes the value, else the smaller; damage the larger (NaN replaced).
TEST_F(WeldsimBuild, LowestYieldAndHighestDamage) {
  read_deck_text(jc_block(1, ""));
  run_build_to_initial_states();
  struct Case {
    double yield, damage, y, d, yield_after, damage_after;
  };
  const Case cases[] = {{0.0, 0.2, 3e8, 0.1, 3e8, 0.2},
                        {2e8, 0.1, 3e8, 0.3, 2e8, 0.3},
                        {4e8, std::nan(""), 3e8, 0.05, 3e8, 0.05}};
  for (const Case& c : cases) {
    store_history_variable_(1, kHexl, 1, 6, c.yield);
    store_history_variable_(1, kHexl, 1, 4, c.damage);
    init_weldsim_state_2_(1, kHexl, 1, std::array<double, 6>{c.y, c.d, 0, 0, 0, 0});
    double yield = 0.0, damage = 0.0;
    get_history_variable_(1, kHexl, 1, 6, yield);
    get_history_variable_(1, kHexl, 1, 4, damage);
    EXPECT_EQ(yield, c.yield_after);
    EXPECT_EQ(damage, c.damage_after);
  }
}

// METAL points (stand-in layout: 31 variables) take the stress and p/K in
// history variable 6, the volumetric offset; the texture (16..24) is left
// alone. A bulk modulus of 0 writes no offset. Other types keep their stress.
TEST_F(WeldsimBuild, MetalPointsTakeTheStressAndTheOffset) {
  read_deck_text(jc_block(1, ""));
  run_build_to_initial_states();
  number_of_state_variables_[2] = 31;
  db_at(slot::ip_mat_type, 1) = 3;
  ensure_array(slot::ip_hexl_history, 8LL * 31 + 1);
  db_at(slot::ip_hexl_lochis, 1) = 1;
  for (int64_t k = 1; k <= 8LL * 31; ++k) db_at(slot::ip_hexl_history, k) = 0.0;
  const double bulk = 1.75e11;
  db_at(slot::ip_mat_parm, 44) = bulk;
  const std::array<double, 6> s{3e8, 1.5e8, 0.0, 1e7, 0, 0};
  init_weldsim_stress_2_(1, kHexl, 2, s);
  std::array<double, 6> got{};
  get_stress_tensor_(1, kHexl, 2, got);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(got[i], s[i]);
  double offset = 0.0, texture = 0.0;
  get_history_variable_(1, kHexl, 2, 6, offset);
  get_history_variable_(1, kHexl, 2, 16, texture);
  EXPECT_NEAR(offset, 1.5e8 / bulk, 1e-18);
  EXPECT_EQ(texture, 0.0);
  db_at(slot::ip_mat_parm, 44) = 0.0;
  store_history_variable_(1, kHexl, 3, 6, 0.25);
  init_weldsim_stress_2_(1, kHexl, 3, s);
  get_history_variable_(1, kHexl, 3, 6, offset);
  EXPECT_EQ(offset, 0.25);
  number_of_state_variables_[2] = 0;
}

TEST_F(WeldsimBuild, OtherTypesKeepTheirStress) {
  read_deck_text(jc_block(
      1, "*INITIAL_STRESS_WELDSIM\n0.0\n" + [] {
        std::string t;
        for (int id = 1; id <= 8; ++id) t += std::to_string(id) + ", 1.0e8, 1.0e8, 1.0e8\n";
        return t;
      }()));
  run_build_to_initial_states();
  std::array<double, 6> got{};
  get_stress_tensor_(1, kHexl, 1, got);
  EXPECT_NE(got[0], 1.0e8);
}

using WeldsimBuildDeathTest = BuildTest;
TEST_F(WeldsimBuildDeathTest, UnknownNodeStops) {
  read_deck_text(jc_block(1, "*INITIAL_STATE_WELDSIM\n1\n999, 1.0e8, 0.1\n"));
  EXPECT_STOP_SAYING(run_build_to_initial_states(), "Invalid node ID");
}

}  // namespace
