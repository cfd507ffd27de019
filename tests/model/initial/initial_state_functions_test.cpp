// Initial stresses and plastic strains from functions of position: the option
// rule of a component, the strain an elastic point needs to carry a given
// stress (against Hooke's law), and whole builds of a block whose points
// receive the values of functions of their own coordinates.
#include <array>
#include <cmath>
#include <string>

#include "model/build/build_test_support.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "initial_states.h"

namespace {

// ---- One stress component under a command's option ---------------------------------

struct OptionCase {
  int32_t option;
  double current, f, expected;
};
class StressOption : public testing::TestWithParam<OptionCase> {};

TEST_P(StressOption, GivesTheComponent) {
  const OptionCase& c = GetParam();
  EXPECT_EQ(initial_stress_value_(c.option, c.current, c.f), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Options, StressOption,
                         testing::Values(OptionCase{0, 3.0, -5.0, -5.0},    // replace
                                         OptionCase{7, 3.0, 2.0, 2.0},      // any other: replace
                                         OptionCase{1, 3.0, -5.0, -2.0},    // add
                                         OptionCase{2, 3.0, -5.0, -5.0},    // larger magnitude
                                         OptionCase{2, 3.0, 2.0, 3.0},      // smaller: kept
                                         OptionCase{2, -3.0, 3.0, -3.0}));  // equal: kept

// ---- Elastic strain of a stress ------------------------------------------------------

constexpr double kBulk = 1.75e11;
constexpr double kShear = 8.0e10;
constexpr double kYoung = 9.0 * kBulk * kShear / (3.0 * kBulk + kShear);
constexpr double kPoisson = (3.0 * kBulk - 2.0 * kShear) / (6.0 * kBulk + 2.0 * kShear);

struct StrainCase {
  const char* name;
  std::array<double, 6> stress, strain;
};
class ElasticStrain : public testing::TestWithParam<StrainCase> {};

TEST_P(ElasticStrain, FollowsHookesLaw) {
  const StrainCase& c = GetParam();
  std::array<double, 6> eps{};
  double volumetric = 0.0;
  ASSERT_TRUE(elastic_initial_strain_(c.stress, kShear, kBulk, eps, volumetric));
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(eps[i], c.strain[i], 1e-12 * 1e-3) << c.name << i;
  EXPECT_NEAR(volumetric, c.strain[0] + c.strain[1] + c.strain[2], 1e-15) << c.name;
}
constexpr double kS = 2.0e8;
constexpr double kP = -1.0e8;
constexpr double kTau = 5.0e7;
INSTANTIATE_TEST_SUITE_P(
    Stresses, ElasticStrain,
    testing::Values(StrainCase{"uniaxial",
                               {kS, 0, 0, 0, 0, 0},
                               {kS / kYoung, -kPoisson* kS / kYoung, -kPoisson* kS / kYoung, 0, 0,
                                0}},
                    StrainCase{"hydrostatic",
                               {kP, kP, kP, 0, 0, 0},
                               {kP / (3 * kBulk), kP / (3 * kBulk), kP / (3 * kBulk), 0, 0, 0}},
                    // Engineering shears, as the elastic model reads its strain.
                    StrainCase{"shear",
                               {0, 0, 0, kTau, 2 * kTau, -kTau},
                               {0, 0, 0, kTau / kShear, 2 * kTau / kShear, -kTau / kShear}}));

TEST(ElasticStrainModuli, NotPositiveWritesNothing) {
  for (const auto& [g, k] : {std::pair{0.0, kBulk}, std::pair{kShear, 0.0}, std::pair{-1.0, kBulk},
                             std::pair{kShear, std::nan("")}}) {
    std::array<double, 6> eps{7, 7, 7, 7, 7, 7};
    double volumetric = 9.0;
    EXPECT_FALSE(elastic_initial_strain_(std::array<double, 6>{1e8, 1e8, 1e8, 0, 0, 0}, g, k, eps,
                                         volumetric));
    for (double e : eps) EXPECT_EQ(e, 7.0);
    EXPECT_EQ(volumetric, 9.0);
  }
}

// ---- Whole builds ------------------------------------------------------------------------

// A 2 x 2 x 2 block of unit linear hexahedra of part 1 with material `mat`
// (cards after the keyword) and extra commands.
std::string block(const std::string& mat, const std::string& extra) {
  std::string deck = hexl_block_deck(2);
  deck.replace(deck.find("1, 0\n*NODE"), 4, "1, 1");
  deck.insert(deck.rfind("*END"), mat + extra);
  return deck;
}
const std::string kElastic = "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n";
const std::string kJc =
    "*MAT_JC\n\"jc\"\n1, 7850.0, 2.1e11, 0.3\n2.0e8, 4.0e8, 0.5, 0.0, 1.0, 293.0, 1800.0, 1.0\n";
// 2.1e11 and 0.3 give these moduli.
constexpr double kSteelBulk = 2.1e11 / (3.0 * (1.0 - 2.0 * 0.3));
constexpr double kSteelShear = 2.1e11 / (2.0 * 1.3);

std::string function(int32_t id, const std::string& expression) {
  return "*FUNCTION\n" + std::to_string(id) + "\n" + expression + "\n";
}
std::string stress_command(const std::string& fields, int32_t option = 0) {
  return "*INITIAL_STRESS_FUNCTION\n" + fields + "\n" + std::to_string(option) + "\n";
}

using InitialStateBuild = BuildTest;

template <class F>
void each_point(F&& f) {
  for (int32_t e = 1; e <= 8; ++e)
    for (int32_t p = 1; p <= kClassPoints[kHexl]; ++p) {
      std::array<double, 3> x{};
      ip_coord_(e, kHexl, p, x);
      f(e, p, x);
    }
}

// sxx = 1e6 (1 + x + 2 y + 3 z) at every point of an elastic block: the
// stress of the point's own position, the strain of Hooke's law and the
// initial volume shrunk by exp of the volumetric strain.
TEST_F(InitialStateBuild, ElasticPointsTakeTheStressOfTheirPosition) {
  read_deck_text(block(kElastic, function(3, "1.0e6*(1 + x + 2*y + 3*z)") +
                                     stress_command("6, 1, 3, 0, 0, 0, 0, 0")));
  run_build_to_initial_states();
  const double young = 2.1e11, nu = 0.3;
  each_point([&](int32_t e, int32_t p, const std::array<double, 3>& x) {
    const double s = 1.0e6 * (1 + x[0] + 2 * x[1] + 3 * x[2]);
    std::array<double, 6> sigma{}, eps{};
    get_stress_tensor_(e, kHexl, p, sigma);
    get_strain_tensor_(e, kHexl, p, eps);
    EXPECT_NEAR(sigma[0], s, 1e-6);
    for (size_t i = 1; i < 6; ++i) EXPECT_NEAR(sigma[i], 0.0, 1e-6);  // round-off of s = 1e6 .. 7e6
    EXPECT_NEAR(eps[0], s / young, 1e-12 * s / young);
    EXPECT_NEAR(eps[1], -nu * s / young, 1e-12 * s / young);
    EXPECT_NEAR(eps[2], -nu * s / young, 1e-12 * s / young);
    const double ev = eps[0] + eps[1] + eps[2];
    EXPECT_NEAR(ip_initial_volume_(e, kHexl, p), ip_volume_(e, kHexl, p) / std::exp(ev), 1e-15);
  });
}

// A hydrostatic p: strains p/(3K), initial volume V exp(-p/K); a second
// command with option 2 keeps the larger magnitude per component, and one with
// option 1 adds.
TEST_F(InitialStateBuild, HydrostaticStressAndTheOptions) {
  const double p = 1.0e8;
  read_deck_text(block(kElastic, function(1, "1.0e8") + function(2, "-5.0e7") +
                                     function(4, "3.0e7") +
                                     stress_command("6, 1, 1, 1, 1, 0, 0, 0") +
                                     stress_command("6, 1, 2, 0, 0, 2, 0, 0", 2) +
                                     stress_command("6, 1, 0, 4, 0, 0, 0, 0", 1)));
  run_build_to_initial_states();
  each_point([&](int32_t e, int32_t pt, const std::array<double, 3>&) {
    std::array<double, 6> sigma{};
    get_stress_tensor_(e, kHexl, pt, sigma);
    // The elastic start-up restates the stress from its strain: round-off.
    EXPECT_NEAR(sigma[0], p, 1e-4);          // option 2: |-5e7| < 1e8 keeps it
    EXPECT_NEAR(sigma[1], p + 3.0e7, 1e-4);  // option 1 adds
    EXPECT_NEAR(sigma[2], p, 1e-4);
    EXPECT_NEAR(sigma[3], -5.0e7, 1e-4);  // option 2: |-5e7| > 0
  });
}

// Replacing stress only: hydrostatic p gives p/(3K) per direction and the
// initial volume V exp(-p/K).
TEST_F(InitialStateBuild, HydrostaticStrainAndInitialVolume) {
  const double p = -2.0e8;
  read_deck_text(block(kElastic, function(1, "-2.0e8") + stress_command("6, 1, 1, 1, 1, 0, 0, 0")));
  run_build_to_initial_states();
  each_point([&](int32_t e, int32_t pt, const std::array<double, 3>&) {
    std::array<double, 6> eps{};
    get_strain_tensor_(e, kHexl, pt, eps);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(eps[i], p / (3 * kSteelBulk), 1e-16);
    for (size_t i = 3; i < 6; ++i) EXPECT_EQ(eps[i], 0.0);
    EXPECT_NEAR(ip_initial_volume_(e, kHexl, pt) / ip_volume_(e, kHexl, pt),
                std::exp(-p / kSteelBulk), 1e-12);
  });
}

// A JC point receives p/K in history variable 8 and no strain.
TEST_F(InitialStateBuild, JcPointsTakeTheVolumetricOffset) {
  read_deck_text(block(kJc, function(1, "3.0e8") + stress_command("7, 9, 1, 0, 0, 0, 0, 0") +
                                "*SET_PART\n\"one\"\n9\n1\n"));
  run_build_to_initial_states();
  each_point([&](int32_t e, int32_t pt, const std::array<double, 3>&) {
    double offset = 0.0;
    get_history_variable_(e, kHexl, pt, 8, offset);
    EXPECT_NEAR(offset, 1.0e8 / kSteelBulk, 1e-18);
    std::array<double, 6> eps{};
    get_strain_tensor_(e, kHexl, pt, eps);
    for (double v : eps) EXPECT_EQ(v, 0.0);
  });
  (void)kSteelShear;
}

// Particle entity types are skipped without a message.
TEST_F(InitialStateBuild, ParticleEntitiesAreSkipped) {
  read_deck_text(block(kElastic, function(1, "1.0e8") + stress_command("-7, 1, 1, 0, 0, 0, 0, 0") +
                                     stress_command("-9, 1, 1, 0, 0, 0, 0, 0")));
  run_build_to_initial_states();
  each_point([&](int32_t e, int32_t pt, const std::array<double, 3>&) {
    std::array<double, 6> sigma{};
    get_stress_tensor_(e, kHexl, pt, sigma);
    EXPECT_EQ(sigma[0], 0.0);
  });
}

// Plastic strain 0.01 (1 + x) on the elements inside a node set: multi 1
// twice doubles it, multi 0 replaces; an element with a corner outside the
// set keeps its plastic strain.
TEST_F(InitialStateBuild, PlasticStrainOfTheElementsInsideTheTarget) {
  // Nodes with z <= 1 hold the four lower elements (1..4); the upper ones
  // have corners at z = 2.
  std::string set = "*SET_NODE\n\"lower\"\n5\n";
  for (int32_t id = 1; id <= 18; ++id)
    set += std::to_string(id) + (id % 8 == 0 || id == 18 ? "\n" : ", ");
  const std::string add = "*INITIAL_PLASTIC_STRAIN_FUNCTION\n\"add\"\n1, 1, 5, 7, 1\n";
  read_deck_text(block(kJc, function(7, "0.01*(1 + x)") + set + add + add +
                                "*INITIAL_PLASTIC_STRAIN_FUNCTION\n\"all\"\n2, 6, 1, 8, 1\n" +
                                function(8, "0.0")));
  run_build_to_initial_states();
  each_point([&](int32_t e, int32_t pt, const std::array<double, 3>& x) {
    const double expected = e <= 4 ? 2.0 * 0.01 * (1 + x[0]) : 0.0;
    EXPECT_NEAR(plastic_strain_level_cpu_(e, kHexl, pt), expected, 1e-15) << e << " " << pt;
  });
}

TEST_F(InitialStateBuild, PlasticStrainReplacedByTheLastCommand) {
  read_deck_text(block(kJc, function(7, "0.05") + function(8, "0.02") +
                                "*INITIAL_PLASTIC_STRAIN_FUNCTION\n\"a\"\n1, 6, 1, 7, 1\n"
                                "*INITIAL_PLASTIC_STRAIN_FUNCTION\n\"b\"\n2, 6, 1, 8, 0\n"));
  run_build_to_initial_states();
  each_point([&](int32_t e, int32_t pt, const std::array<double, 3>&) {
    EXPECT_EQ(plastic_strain_level_cpu_(e, kHexl, pt), 0.02);
  });
}

// Every fault of a command stops the build by name rather than leaving
// components or parts out.
struct StopCase {
  const char* command;
  const char* message;
};
class InitialStateStopDeathTest : public BuildTest, public testing::WithParamInterface<StopCase> {};

TEST_P(InitialStateStopDeathTest, StopsSaying) {
  read_deck_text(block(kElastic, function(1, "1.0e8") + GetParam().command));
  EXPECT_STOP_SAYING(run_build_to_initial_states(), GetParam().message);
}
INSTANTIATE_TEST_SUITE_P(
    Faults, InitialStateStopDeathTest,
    testing::Values(
        StopCase{"*INITIAL_STRESS_FUNCTION\n6, 1, 1, 2, 0, 0, 0, 0\n0\n", "Invalid function ID"},
        StopCase{"*INITIAL_STRESS_FUNCTION\n6, 4, 1, 0, 0, 0, 0, 0\n0\n", "Invalid part ID"},
        StopCase{"*INITIAL_STRESS_FUNCTION\n7, 4, 1, 0, 0, 0, 0, 0\n0\n", "Invalid part set ID"},
        StopCase{"*INITIAL_STRESS_FUNCTION\n9, 4, 1, 0, 0, 0, 0, 0\n0\n", "Invalid entity type"},
        StopCase{"*INITIAL_PLASTIC_STRAIN_FUNCTION\n\"x\"\n1, 6, 1, 3, 0\n",
                 "Invalid function ID"}));

}  // namespace
