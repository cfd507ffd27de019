// Random surface flaws: the distribution of one draw against its closed form
// (no flaw with probability (1 - A/A_jumbo)^(A_jumbo rho), the largest size
// with probability A/A_jumbo), the direction, and whole builds of a glass
// block and the stops of the command.
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "model/build/build_test_support.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "expressions.h"
#include "globals.h"
#include "initial_states.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "material_layout.h"
#include "units.h"

namespace {

// Draws without a deck: the generator counts as seeded.
class Seeded {
 public:
  Seeded() { ig(kRandomStarted) = 1; }
};

struct DrawCase {
  double rho, a_jumbo, a_max, area;
};
class FlawDraws : public testing::TestWithParam<DrawCase> {};

TEST_P(FlawDraws, FollowTheExtremeValueDistribution) {
  const Seeded seeded;
  const DrawCase& c = GetParam();
  const std::array<double, 3> n{0.0, 0.6, 0.8};
  constexpr int kDraws = 100000;
  int none = 0, largest = 0;
  for (int k = 0; k < kDraws; ++k) {
    double a = 0.0;
    std::array<double, 3> dir{};
    random_surface_flaw_(c.rho, c.a_jumbo, c.a_max, c.area, n, a, dir);
    if (a <= 0.0) {
      ++none;
      for (double v : dir) EXPECT_EQ(v, 0.0);
      continue;
    }
    ASSERT_LE(a, c.a_max);
    if (a == c.a_max) ++largest;
    EXPECT_NEAR(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2], 1.0, 1e-12);
  }
  const auto within = [&](int count, double p) {
    const double sigma = std::sqrt(kDraws * p * (1 - p));
    EXPECT_NEAR(count, kDraws * p, 4 * sigma + 1) << "p = " << p;
  };
  within(none, std::pow(1 - c.area / c.a_jumbo, c.a_jumbo * c.rho));
  within(largest, c.area / c.a_jumbo);
}
INSTANTIATE_TEST_SUITE_P(Shares, FlawDraws,
                         testing::Values(DrawCase{2.0, 1.5, 1e-4, 0.25},
                                         DrawCase{50.0, 0.1, 2e-5, 0.01},
                                         DrawCase{1.0, 4.0, 3e-4, 1.0}));

// A share at least as large as A_jumbo always gives a_max; a draw not above
// the size held leaves size and direction alone.
TEST(FlawDraw, LargeShareAndSmallerDraws) {
  const Seeded seeded;
  const std::array<double, 3> n{1.0, 0.0, 0.0};
  double a = 0.0;
  std::array<double, 3> dir{};
  random_surface_flaw_(2.0, 1.0, 1e-4, 1.0, n, a, dir);
  EXPECT_EQ(a, 1e-4);
  EXPECT_NEAR(dir[2], 0.0, 1e-15);  // in the plane of n and t = (0, -1, 0)
  double held = 2e-4;
  std::array<double, 3> kept{7.0, 7.0, 7.0};
  random_surface_flaw_(2.0, 1.0, 1e-4, 1.0, n, held, kept);
  EXPECT_EQ(held, 2e-4);
  for (double v : kept) EXPECT_EQ(v, 7.0);
}

// ---- Whole builds ------------------------------------------------------------------------

std::string block(const std::string& extra) {
  std::string deck = hexl_block_deck(2);
  deck.replace(deck.find("1, 0\n*NODE"), 4, "1, 1");
  deck.insert(deck.rfind("*END"), "*MAT_ELASTIC\n\"glass\"\n1, 2500.0, 7.0e10, 0.22\n" + extra);
  return deck;
}
std::string flaw_command(const std::string& target, double rho) {
  return "*INITIAL_FLAW_SURFACE_RANDOM\n1\n" + target + ", " + std::to_string(rho) +
         ", 1.0, 1.0e-4, 0.5\n";
}

class FlawBuild : public BuildTest {
 protected:
  void TearDown() override {
    number_of_state_variables_[kGlassType - 1] = 0;
    BuildTest::TearDown();
  }
  // The block's material made glass (15 history variables) after the build.
  void make_glass() {
    db_at(slot::ip_mat_type, 1) = kGlassType;
    number_of_state_variables_[kGlassType - 1] = 15;
    ensure_history();
  }
  void ensure_history() {
    ensure_array(slot::ip_hexl_history, 8LL * 8 * 15 + 1);
    for (int32_t e = 1; e <= 8; ++e) db_at(slot::ip_hexl_lochis, e) = 1 + 8 * 15 * (e - 1);
  }
  static constexpr int32_t kGlassType = 47;
};

// A dense flaw population on the whole block: every corner point of the 8
// elements (each lies on three outer faces) gets a flaw of at most a_max with
// a unit direction and the crack-shape ratio; the echo gives the surface
// area 24 and the count.
TEST_F(FlawBuild, GlassBlockPointsNextToTheSurface) {
  read_deck_text(block(flaw_command("6, 1", 1.0e4)));
  // Built as elastic (the glass model has no stages yet), the command held
  // back, then run on the block made glass.
  int32_t& commands = keyword_command_count(kKeywordInitialFlawSurfaceRandom);
  const int32_t given = commands;
  commands = 0;
  run_build_to_initial_states();
  commands = given;
  make_glass();
  initial_flaw_distribution_surface_();
  unit_close(kUnitInfo);
  std::ifstream in(folder_ / "kestrom.info");
  std::stringstream info;
  info << in.rdbuf();
  // Each outer face is visited by the four points at its corners, a quarter
  // of its area each.
  EXPECT_NE(info.str().find("[ RANDOM SURFACE FLAWS ]\n\n  COMMAND ID                  1\n"
                            "  Entity type                 Part\n  Entity ID                   1\n"
                            "  Total area                  24.0\n"),
            std::string::npos)
      << info.str();
  int flaws = 0;
  for (int32_t e = 1; e <= 8; ++e)
    for (int32_t p = 1; p <= 8; ++p) {
      double a = 0.0, ratio = 0.0, d[3];
      get_history_variable_(e, kHexl, p, 8, a);
      get_history_variable_(e, kHexl, p, 12, ratio);
      for (int i = 0; i < 3; ++i) get_history_variable_(e, kHexl, p, 9 + i, d[i]);
      if (a == 0.0) continue;
      ++flaws;
      EXPECT_LE(a, 1e-4);
      EXPECT_EQ(ratio, 0.5);
      EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0, 1e-12);
    }
  // Points of the 2 x 2 x 2 block next to the surface: 8 x 7 (each element's
  // point at the block centre sees no external face); the echo counts them.
  EXPECT_GT(flaws, 40);
  EXPECT_LE(flaws, 56);
  EXPECT_NE(info.str().find("  Number of flaws             " + std::to_string(flaws) + "\n"),
            std::string::npos);
}

struct FlawStop {
  const char* target;
  const char* message;
};
class FlawBuildDeathTest : public BuildTest, public testing::WithParamInterface<FlawStop> {};

TEST_P(FlawBuildDeathTest, StopsSaying) {
  read_deck_text(block(flaw_command(GetParam().target, 10.0)));
  EXPECT_STOP_SAYING(run_build_to_initial_states(), GetParam().message);
}
INSTANTIATE_TEST_SUITE_P(Faults, FlawBuildDeathTest,
                         testing::Values(FlawStop{"6, 5", "Invalid part ID"},
                                         FlawStop{"7, 5", "Invalid part set ID"},
                                         FlawStop{"8, 5", "Invalid geometry set ID"},
                                         FlawStop{"9, 5", "Invalid geometry ID"},
                                         // Faces of an elastic part: not glass.
                                         FlawStop{"6, 1", "Invalid material type"}));

}  // namespace
