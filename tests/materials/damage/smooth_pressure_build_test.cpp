// Pressure smoothing on a block built in-process: METAL points whose damage
// property asks for smoothing receive the node-averaged pressure in history
// variable 31 at the distribution calls of the interval.
#include <gtest/gtest.h>

#include <string>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "materials/damage/smooth_pressure.h"
#include "model/build/build_test_support.h"

namespace {

class SmoothPressureBuild : public BuildTest {
 protected:
  BuildState state;
  int32_t work_size = 0;

  // The 2 x 2 x 2 block of METAL with a damage property of the given
  // smoothing interval.
  void build(int32_t interval, const std::string& extra = "") {
    std::string deck = hexl_block_deck(2);
    deck.replace(deck.find("1, 0\n"), 5, "1, 1\n");
    deck.erase(deck.rfind("*END"));
    deck +=
        "*CURVE\n3\n0.0, 2.0e8\n1.0, 3.0e8\n*MAT_METAL\n1, 7850.0, 2.1e11, 0.3, 3, 0, 0, "
        "0\n3\n*PROP_DAMAGE_JC\n3, 1, 0, 0.0, " +
        std::to_string(interval) + ".0\n0.05, 0.2\n" + extra + "*END\n";
    read_deck_text(deck);
    run_build(state);
    build_geometries_and_sets(state);
    build_particles(state);
    build_connectors(state);
    build_end(state, work_size);
  }
  // Every point of every element under the pressure p.
  void press(double p) {
    for (int32_t e = 1; e <= solid_element_count(kHexl); ++e)
      for (int32_t k = 1; k <= 8; ++k) {
        double* s = &db_at(class_arrays(kHexl).stress, 6 * (8LL * (e - 1) + k - 1) + 1);
        s[0] = s[1] = s[2] = -p;
      }
  }
  double smoothed(int32_t e, int32_t p) {
    double v = 0.0;
    get_history_variable_(e, kHexl, p, 31, v);
    return v;
  }
};

TEST_F(SmoothPressureBuild, IntervalOfTheDamagePropertyDistributesEveryFifthCall) {
  build(5);
  ASSERT_EQ(ig(kPressureSmoothingInterval), 5);
  ASSERT_EQ(solid_element_count(kHexl), 8);
  // Calls 1, 6 and 11 distribute the mean over the cycles since the last one.
  const double pressures[11] = {1e6, 2e6, 3e6, 4e6, 5e6, 6e6, 7e6, 8e6, 9e6, 10e6, 11e6};
  const double expected[11] = {1e6, 1e6, 1e6, 1e6, 1e6, 4e6, 4e6, 4e6, 4e6, 4e6, 9e6};
  for (int call = 0; call < 11; ++call) {
    press(pressures[call]);
    smooth_pressure_dmg_();
    for (int32_t e = 1; e <= 8; ++e)
      for (int32_t p = 1; p <= 8; ++p)
        ASSERT_DOUBLE_EQ(smoothed(e, p), expected[call]) << "call " << call + 1;
  }
}

TEST_F(SmoothPressureBuild, OneCommandSetsTheInterval) {
  build(5, "*SMOOTH_PRESSURE\n3\n");
  EXPECT_EQ(ig(kPressureSmoothingInterval), 3);
  EXPECT_EQ(db_capacity(kPoolR, slot::ip_node_psmooth), 2 * 27);
}

TEST_F(SmoothPressureBuild, OneCommandWithZeroSwitchesItOff) {
  build(5, "*SMOOTH_PRESSURE\n0\n");
  EXPECT_EQ(ig(kPressureSmoothingInterval), 0);
  EXPECT_EQ(db_capacity(kPoolR, slot::ip_node_psmooth), 0);
  press(1e6);
  smooth_pressure_dmg_();  // nothing to smooth
  EXPECT_EQ(smoothed(1, 1), 0.0);
}

}  // namespace
