// Automatic penalty stiffness of the contact commands: the speed factor, the
// impact factor of solid elements and the per-part stiffness (K + 4G/3) s / h
// of solid elements, s x 1e13 N/m^3 for parts without solid elements.
#include <cmath>
#include <string>

#include "commands_fixture.h"
#include "units_system.h"

namespace {

struct SpeedCase {
  const char* name;
  int32_t system;
  double speed;  // in the system's units
  double factor;
};

class SpeedFactor : public ContactCommandsTest, public ::testing::WithParamInterface<SpeedCase> {};

// s = min(1 + (v / 100 m/s)^2, 100) with 100 m/s in the model's units.
TEST_P(SpeedFactor, GrowsWithTheSquareOfTheSpeedUpTo100) {
  ig(kModelUnitSystem) = GetParam().system;
  unit_system_scale_factors_();
  EXPECT_DOUBLE_EQ(csup_stiffness_speed_factor_(GetParam().speed), GetParam().factor);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, SpeedFactor,
    ::testing::Values(SpeedCase{"at_rest", kUnitSystemSi, 0.0, 1.0},
                      SpeedCase{"at_227_m_per_s", kUnitSystemSi, 227.0, 6.1529},
                      SpeedCase{"at_2000_m_per_s", kUnitSystemSi, 2000.0, 100.0},
                      SpeedCase{"at_227_m_per_s_in_mm_per_s", kUnitSystemMmTonS, 227000.0, 6.1529},
                      SpeedCase{"at_2000_m_per_s_in_mm_per_ms", kUnitSystemMmKgMs, 2000.0, 100.0}),
    [](const auto& info) { return std::string(info.param.name); });

struct ImpactCase {
  const char* name;
  double speed, wave_speed;
  double factor;
};

class ImpactFactor : public ContactCommandsTest,
                     public ::testing::WithParamInterface<ImpactCase> {};

// The elements' own stiffness (1) up to a closing speed of c / 14, then
// (14 (v / c) / (1 - v / c))^2 up to 100; from v = c on, and for a wave
// speed of 0 (no modulus), the speed factor of the largest nodal speed.
TEST_P(ImpactFactor, KeepsTheElementsOwnStiffnessUpToAFourteenthOfTheWaveSpeed) {
  ig(kModelUnitSystem) = kUnitSystemSi;
  unit_system_scale_factors_();
  EXPECT_DOUBLE_EQ(csup_impact_stiffness_factor_(GetParam().speed, GetParam().wave_speed),
                   GetParam().factor);
}

double raised(double ratio) {
  const double r = 14.0 * ratio / (1.0 - ratio);
  return r * r;
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, ImpactFactor,
    ::testing::Values(ImpactCase{"at_rest", 0.0, 6000.0, 1.0},
                      ImpactCase{"at_a_twentieth_of_c", 300.0, 6000.0, 1.0},
                      ImpactCase{"at_a_tenth_of_c", 600.0, 6000.0, raised(0.1)},
                      ImpactCase{"at_a_quarter_of_c", 1500.0, 6000.0, raised(0.25)},
                      ImpactCase{"at_half_of_c", 3000.0, 6000.0, 100.0},
                      ImpactCase{"at_c", 6000.0, 6000.0, 100.0},
                      ImpactCase{"without_wave_speed", 227.0, 0.0, 6.1529}),
    [](const auto& info) { return std::string(info.param.name); });

struct StiffnessCase {
  const char* name;
  double speed;   // initial speed of the upper cube, m/s
  double factor;  // the speed factor it gives
};

class AutomaticStiffness : public ContactCommandsTest,
                           public ::testing::WithParamInterface<StiffnessCase> {};

// Steel cube of 0.1 m and steel slab of 0.1 x 0.1 x 0.05 m in part 1, steel
// cube in part 2: each part takes the largest (K + 4G/3) s / h of its
// elements, h = volume^(1/3), compared in double and stored in single
// precision, s the impact factor of the steel's wave speed (6,020 m/s): 1
// at rest and at 227 m/s, 100 at 3000 m/s. The command records the largest
// factor.
TEST_P(AutomaticStiffness, EachPartTakesItsStiffestElement) {
  ContactDeck d;
  d.part(1, 1).part(2, 1);
  d.hexahedron(1, {0.0, 0.0, 0.0}, {0.1, 0.1, 0.1});
  d.hexahedron(2, {0.0, 0.0, 0.1}, {0.1, 0.1, 0.1});
  d.hexahedron(1, {0.2, 0.0, 0.0}, {0.1, 0.1, 0.05});
  d.add("*CONTACT\n1\n6, 1, 6, 2\n");
  if (GetParam().speed != 0.0)
    d.add("*INITIAL_VELOCITY\n6, 2, 0.0, 0.0, " + std::to_string(-GetParam().speed) + "\n");
  build(d.str());
  const double k = modulus(2.1e11, 0.3), s = GetParam().factor;
  const double slab = std::cbrt(0.1 * 0.1 * 0.05);
  EXPECT_FLOAT_EQ(stiffness(1), static_cast<float>(k * s / slab));
  EXPECT_FLOAT_EQ(stiffness(2), static_cast<float>(k * s / 0.1));
  EXPECT_DOUBLE_EQ(contact_rdat(1, csup_rdat::kImpactFactor), s);
}

INSTANTIATE_TEST_SUITE_P(Speeds, AutomaticStiffness,
                         ::testing::Values(StiffnessCase{"at_rest", 0.0, 1.0},
                                           StiffnessCase{"at_227_m_per_s", 227.0, 1.0},
                                           StiffnessCase{"at_3000_m_per_s", 3000.0, 100.0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  int32_t failure_type;  // of the damage property; -1: none
  double impact;         // the command's impact factor: 0 where it keeps the speed factor
};

class ErodingPart : public ContactCommandsTest,
                    public ::testing::WithParamInterface<FailureCase> {};

// A Johnson-Cook cube with a Cockcroft-Latham damage property on an elastic
// block: only a failure that erodes the element (type 1) makes the command
// keep the speed factor and its step; zero stress at failure (0) and node
// splitting (2) erode nothing, and the command takes the elements' own
// stiffness, as without damage.
TEST_P(ErodingPart, OnlyAnErodingFailureKeepsTheSpeedFactor) {
  const FailureCase& c = GetParam();
  ContactDeck d;
  d.part(1, 1).part(2, 3);
  d.hexahedron(1, {0.0, 0.0, 0.0}, {0.1, 0.1, 0.1});
  d.hexahedron(2, {0.0, 0.0, 0.1}, {0.1, 0.1, 0.1});
  d.add("*MAT_JC\n3, 7800.0, 2.1e11, 0.3, " + std::string(c.failure_type < 0 ? "0" : "4") +
        "\n2.0e8, 0.0, 0.5, 0.0, 0.0, 293.0, 1800.0, 1.0\n");
  if (c.failure_type >= 0)
    d.add("*PROP_DAMAGE_CL\n4, " + std::to_string(c.failure_type) + "\n1.0e8\n");
  d.add("*CONTACT\n1\n6, 1, 6, 2\n");
  build(d.str());
  EXPECT_DOUBLE_EQ(contact_rdat(1, csup_rdat::kImpactFactor), c.impact);
}

INSTANTIATE_TEST_SUITE_P(Failures, ErodingPart,
                         ::testing::Values(FailureCase{"without_damage", -1, 1.0},
                                           FailureCase{"zero_stress", 0, 1.0},
                                           FailureCase{"erosion", 1, 0.0},
                                           FailureCase{"node_splitting", 2, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A given penalty stiffness or stiffness function leaves the parts without
// automatic stiffness.
TEST_F(ContactCommandsTest, GivenStiffnessComputesNoAutomaticOne) {
  ContactDeck d;
  d.part(1, 1).part(2, 1);
  d.hexahedron(1, {0.0, 0.0, 0.0}, {0.1, 0.1, 0.1});
  d.hexahedron(2, {0.0, 0.0, 0.1}, {0.1, 0.1, 0.1});
  d.add("*FUNCTION\n8\n1.0e9\n*CONTACT\n1\n6, 1, 6, 2, 0.0, -3.0e9\n");
  d.add("*CONTACT\n2\n6, 2, 6, 1, 0.0, fcn(8)\n");
  build(d.str());
  EXPECT_EQ(stiffness(1), 0.0f);
  EXPECT_EQ(stiffness(2), 0.0f);
}

class ShellStiffness : public ContactCommandsTest, public ::testing::WithParamInterface<double> {};

// Shells are not visited: a part of rigid shells gets s x 1e13 N/m^3, which in
// mm and N is s x 1e4, s the speed factor; the solid part keeps its own
// value. Moving at 2000 m/s (2e6 mm/s) the speed factor is 100 and the solid
// cube's impact factor, at a third of the steel's wave speed, 48.5.
TEST_P(ShellStiffness, ShellPartGetsTheDefaultStiffnessInModelUnits) {
  const double speed = GetParam();
  ContactDeck d("MMTONS");
  d.part(1, 1).part(2, 2);
  d.hexahedron(1, {0.0, 0.0, 0.0}, {10.0, 10.0, 10.0});
  d.shell(2, {0.0, 0.0, 20.0}, 10.0);
  d.add("*CONTACT\n1\n6, 1, 6, 2\n");
  if (speed != 0.0) d.add("*INITIAL_VELOCITY\n6, 1, 0.0, 0.0, " + std::to_string(speed) + "\n");
  build(d.str());
  const double s = speed == 0.0 ? 1.0 : 100.0;
  const double wave = std::sqrt(modulus(2.1e5, 0.3) / 7.8e-9);
  const double impact = speed == 0.0 ? 1.0 : raised(speed / wave);
  EXPECT_NEAR(impact, speed == 0.0 ? 1.0 : 48.5, 0.05);
  EXPECT_FLOAT_EQ(stiffness(2), static_cast<float>(s * 1e4));
  EXPECT_FLOAT_EQ(stiffness(1), static_cast<float>(modulus(2.1e5, 0.3) * impact / 10.0));
}

INSTANTIATE_TEST_SUITE_P(Speeds, ShellStiffness, ::testing::Values(0.0, 2.0e6),
                         [](const auto& info) {
                           return std::string(info.param == 0.0 ? "at_rest" : "at_2000_m_per_s");
                         });

}  // namespace
