#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "input_test_support.h"
#include "logs.h"
#include "units_system.h"

namespace {

class UnitSystems : public InputTest {
 protected:
  // The model's unit system as *UNIT_SYSTEM sets it, with a temperature text.
  void set_model(int32_t system, std::string_view temperature = "") {
    ig(kModelUnitSystem) = system;
    set_fixed_text(unit_string_.temperature, temperature);
    unit_system_scale_factors_();
  }
  void SetUp() override {
    InputTest::SetUp();
    for (char* name : {unit_string_.mass, unit_string_.length, unit_string_.time})
      set_fixed_text(std::span<char>(name, kUnitNameWidth), "");
    set_model(kUnitSystemNone);
  }
};
using UnitSystemsDeathTest = UnitSystems;

void expect_relative(double actual, double expected, double tolerance, const std::string& what) {
  EXPECT_NEAR(actual, expected, std::abs(expected) * tolerance) << what;
}

std::string name_of(const char (&field)[kUnitNameWidth]) {
  return trimmed(std::string_view(field, kUnitNameWidth));
}

}  // namespace

TEST_F(UnitSystems, SiTextInAnMmTonsModel) {
  set_model(kUnitSystemMmTonS);
  const double tolerance = 1e-14;
  expect_relative(convert_between_unit_systems_(2e8, kQuantityStress, kUnitSystemSi), 200.0,
                  tolerance, "stress");
  expect_relative(convert_between_unit_systems_(1.0, kQuantityLength, kUnitSystemSi), 1000.0,
                  tolerance, "length");
  expect_relative(convert_between_unit_systems_(7850.0, kQuantityDensity, kUnitSystemSi), 7.85e-9,
                  tolerance, "density");
  // Between two kelvin systems a temperature keeps its value.
  EXPECT_EQ(convert_between_unit_systems_(300.0, kQuantityTemperature, kUnitSystemSi), 300.0);
}

TEST_F(UnitSystems, SiTextInAnIpsModel) {
  set_model(kUnitSystemIps);
  const double tolerance = 1e-8;
  expect_relative(convert_between_unit_systems_(1.0, kQuantityForce, kUnitSystemSi), 0.224808988,
                  tolerance, "force (lbf)");
  expect_relative(convert_between_unit_systems_(1.0, kQuantityEnergy, kUnitSystemSi), 8.85074757,
                  tolerance, "energy (in lbf)");
  expect_relative(convert_between_unit_systems_(300.0, kQuantityTemperature, kUnitSystemSi), 80.33,
                  tolerance, "temperature (F)");
  EXPECT_EQ(name_of(unit_string_.temperature), "F");
}

TEST_F(UnitSystems, FahrenheitTextInAnSiModelComesBackExactly) {
  set_model(kUnitSystemSi);
  EXPECT_NEAR(convert_between_unit_systems_(80.33, kQuantityTemperature, kUnitSystemIps), 300.0,
              1e-12);
  EXPECT_NEAR(convert_between_unit_systems_(-459.67, kQuantityTemperature, kUnitSystemIps), 0.0,
              1e-12);
}

// The factors of every system follow from its mass, length, time and
// temperature units: derived quantities must agree with the base ones.
TEST_F(UnitSystems, FactorsAreDimensionallyConsistent) {
  for (int32_t s = 1; s <= kUnitSystemCount; ++s) {
    auto f = [s](int32_t q) { return unit_scale_factor(q, s); };
    const double m = f(1), l = f(2), t = f(3), th = f(8);
    const double tol = 1e-14;
    const std::string sys(unit_system_name(s));
    expect_relative(f(kQuantityStress), f(kQuantityForce) / (l * l), tol, sys + " stress");
    expect_relative(f(kQuantityEnergy), f(kQuantityForce) * l, tol, sys + " energy");
    expect_relative(f(kQuantityVelocity), l / t, tol, sys + " velocity");
    expect_relative(f(kQuantityDensity), m / (l * l * l), tol, sys + " density");
    expect_relative(f(kQuantityForce), m * l / (t * t), tol, sys + " force");
    expect_relative(f(kQuantityAcceleration), f(kQuantityVelocity) / t, tol, sys + " acceleration");
    expect_relative(f(kQuantityViscosity), f(kQuantityStress) * t, tol, sys + " viscosity");
    expect_relative(f(kQuantityRate), 1.0 / t, tol, sys + " rate");
    expect_relative(f(kQuantityForcePerLength), f(kQuantityForce) / l, tol, sys + " 13");
    expect_relative(f(kQuantityStressRootLength), f(kQuantityStress) * std::sqrt(l), tol,
                    sys + " 14");
    expect_relative(f(kQuantityStressPerLength), f(kQuantityStress) / l, tol, sys + " 15");
    expect_relative(f(kQuantityVolume), l * l * l, tol, sys + " volume");
    expect_relative(f(kQuantityInverseTemperature), 1.0 / th, tol, sys + " 17");
    expect_relative(f(kQuantityHeatCapacity), f(kQuantityEnergy) / (m * th), tol, sys + " hcap");
    expect_relative(f(kQuantityThermalConductivity), f(kQuantityPower) / (l * th), tol,
                    sys + " hcond");
    expect_relative(f(kQuantityMassLengthSquared), m * l * l, tol, sys + " 20");
    expect_relative(f(kQuantityMoment), f(kQuantityEnergy), tol, sys + " moment");
    expect_relative(f(kQuantityEntropy), f(kQuantityEnergy) / th, tol, sys + " 31");
    expect_relative(f(kQuantityContactStiffness), f(kQuantityStress) / l, tol, sys + " cstiff");
    expect_relative(f(kQuantitySpringStiffness), f(kQuantityForce) / l, tol, sys + " sstiff");
    expect_relative(f(kQuantitySpinRadians), 1.0 / t, tol, sys + " spin");
    expect_relative(f(kQuantitySpinDegrees), 57.29577952383886 / t, tol, sys + " spin deg");
    expect_relative(f(kQuantityMomentum), f(kQuantityForce) * t, tol, sys + " momentum");
    expect_relative(f(kQuantityImpulseIntensity), f(kQuantityStress) * t, tol, sys + " 43");
    expect_relative(f(kQuantityDampingStiffness), f(kQuantityForce) * t / l, tol, sys + " 44");
    expect_relative(f(kQuantityTorsionalStiffness), f(kQuantityEnergy), tol, sys + " 45");
    expect_relative(f(kQuantityArea), l * l, tol, sys + " area");
    expect_relative(f(kQuantityPower), f(kQuantityEnergy) / t, tol, sys + " power");
    EXPECT_EQ(f(kQuantityStrain), 1.0) << sys;
    EXPECT_EQ(f(kQuantityAngleRadians), 1.0) << sys;
    EXPECT_EQ(f(kQuantityAngleDegrees), 57.29577952383886) << sys;
    for (int32_t q : {21, 22, 27, 29, 32, 35, 48, 100}) EXPECT_EQ(f(q), 0.0) << sys << " " << q;
  }
}

TEST_F(UnitSystems, BaseUnitsAndTellingFactors) {
  const struct {
    int32_t system, quantity;
    double factor;
  } cases[] = {
      {kUnitSystemMmTonS, kQuantityMass, 0.001},
      {kUnitSystemMmTonS, kQuantityLength, 1000.0},
      {kUnitSystemCmGUs, kQuantityTime, 1e6},
      {kUnitSystemMmMgMs, kQuantityMass, 1e6},
      {kUnitSystemMmMgMs, kQuantityTime, 1000.0},
      {kUnitSystemCmGS, kQuantityLength, 100.0},
      {kUnitSystemIps, kQuantityMass, 0.0057101483039717505},
      {kUnitSystemIps, kQuantityLength, 39.37007874015748},
      {kUnitSystemIps, kQuantityStress, 0.00014503776692088245},
      {kUnitSystemIps, kQuantityForce, 0.22480898834534452},
      {kUnitSystemIps, kQuantityEnergy, 8.85074757265136},
      {kUnitSystemIps, kQuantityTemperature, 1.8},
      {kUnitSystemIps, kQuantityInverseTemperature, 0.5555555555555556},
      {kUnitSystemMmTonS, kQuantityDensity, 1e-12},
      {kUnitSystemMmTonS, kQuantityStress, 1e-6},
      {kUnitSystemCmGUs, kQuantityStress, 1e-11},
      {kUnitSystemMmKgMs, kQuantityStress, 1e-9},
      {kUnitSystemCmGS, kQuantityStress, 10.0},
  };
  for (const auto& c : cases)
    expect_relative(unit_scale_factor(c.quantity, c.system), c.factor, 1e-14,
                    std::string(unit_system_name(c.system)) + " " + std::to_string(c.quantity));
}

TEST_F(UnitSystems, WithoutAUnitSystemTheModelUsesSiAndWritesNoSection) {
  for (int32_t q = 1; q <= kQuantityCount; ++q)
    EXPECT_EQ(model_scale_factor(q), unit_scale_factor(q, kUnitSystemSi)) << q;
  EXPECT_EQ(model_scale_factor(kQuantityStress), 1.0);
  EXPECT_EQ(name_of(unit_string_.mass), "");
  EXPECT_EQ(name_of(unit_string_.temperature), "");
  EXPECT_TRUE(info_lines().empty());
  // Text in an MMTONS block is converted to SI.
  EXPECT_DOUBLE_EQ(convert_between_unit_systems_(200.0, kQuantityStress, kUnitSystemMmTonS), 2e8);
}

TEST_F(UnitSystems, UnitsSectionNamesTheModelsUnits) {
  set_model(kUnitSystemMmTonS);
  for (int32_t q = 1; q <= kQuantityCount; ++q)
    EXPECT_EQ(model_scale_factor(q), unit_scale_factor(q, kUnitSystemMmTonS)) << q;
  std::vector<std::string> lines;
  for (const std::string& line : info_lines()) lines.push_back(trimmed(line));
  const std::vector<std::string> expected = {"[ UNITS ]",
                                             "",
                                             info_label("  Mass") + "ton",
                                             info_label("  Distance") + "mm",
                                             info_label("  Time") + "s",
                                             info_label("  Temperature") + "K",
                                             ""};
  EXPECT_EQ(lines, expected);
}

TEST_F(UnitSystems, TemperatureNameComesFromTheCommandWhenGiven) {
  set_model(kUnitSystemIps, "C");
  EXPECT_EQ(name_of(unit_string_.temperature), "C");
  EXPECT_EQ(name_of(unit_string_.length), "inch");
  set_model(kUnitSystemCmGUs);
  EXPECT_EQ(name_of(unit_string_.time), "us");
  EXPECT_EQ(name_of(unit_string_.temperature), "K");
}

TEST_F(UnitSystems, ValuesThatAreNotConverted) {
  set_model(kUnitSystemMmTonS);
  EXPECT_EQ(convert_between_unit_systems_(5.0, 0, kUnitSystemSi), 5.0);
  EXPECT_EQ(convert_between_unit_systems_(5.0, 101, kUnitSystemSi), 5.0);
  EXPECT_EQ(convert_between_unit_systems_(5.0, kQuantityStress, kUnitSystemNone), 5.0);
  EXPECT_EQ(convert_between_unit_systems_(5.0, kQuantityStress, kUnitSystemMmTonS), 5.0);
  EXPECT_EQ(convert_between_unit_systems_(5.0, 25, kUnitSystemSi), 5.0);  // no factors
  // Angles in degrees keep their value; a spin in degrees follows the time.
  EXPECT_DOUBLE_EQ(convert_between_unit_systems_(90.0, kQuantityAngleDegrees, kUnitSystemCmGUs),
                   90.0);
  set_model(kUnitSystemMmKgMs);
  EXPECT_DOUBLE_EQ(convert_between_unit_systems_(360.0, kQuantitySpinDegrees, kUnitSystemSi), 0.36);
}

TEST_F(UnitSystems, BareFactorBetweenTwoSystems) {
  EXPECT_EQ(sf_convert_between_unit_systems_(kQuantityStress, kUnitSystemNone, kUnitSystemSi), 1.0);
  EXPECT_EQ(sf_convert_between_unit_systems_(0, kUnitSystemSi, kUnitSystemMmTonS), 1.0);
  EXPECT_NEAR(sf_convert_between_unit_systems_(kQuantityStress, kUnitSystemSi, kUnitSystemMmTonS),
              1e-6, 1e-20);
  // No temperature offset in the bare factor.
  EXPECT_NEAR(sf_convert_between_unit_systems_(kQuantityTemperature, kUnitSystemSi, kUnitSystemIps),
              1.8, 1e-15);
}

TEST_F(UnitSystems, QuantityWords) {
  const struct {
    std::string_view word;
    int32_t quantity;
  } cases[] = {
      {"stress", 5},       {"Velocity", 7}, {"MOMENTUM", 42},    {"MOMENT", 30},
      {"RATE", 0},         {"SRATE", 12},   {"displacement", 2}, {"TEMPERATURE", 8},
      {"acceleration", 9}, {"HCOND", 0},    {"ESPEC", 0},        {"EXP", 0},
      {"xyz", 0},          {"", 0},         {"STRESS_XX", 5},    {"NONEEXP", 28},
      {"hcap", 18},
  };
  for (const auto& c : cases)
    EXPECT_EQ(string_to_quantity_(c.word, static_cast<int32_t>(c.word.size())), c.quantity)
        << c.word;
}

TEST_F(UnitSystems, QuantityLabels) {
  const struct {
    int32_t quantity;
    std::string_view label;
  } cases[] = {{13, "angle"},
               {14, "unknown"},
               {48, "unknown"},
               {0, "unknown"},
               {5, "stress"},
               {28, "-"},
               {41, "spin (deg/unit time)"}};
  for (const auto& c : cases) {
    std::array<char, 20> label;
    get_units_(label, c.quantity, 20);
    EXPECT_EQ(trimmed(std::string_view(label.data(), label.size())), c.label) << c.quantity;
  }
}

TEST_F(UnitSystems, ConversionBlockNames) {
  const struct {
    std::string_view line;
    int32_t code;
  } cases[] = {
      {"~CONVERT_FROM_MM/TON/S", 2}, {"~CONVERT_FROM_CM/G/US", 3},  {"~CONVERT_FROM_CM/G/S", 6},
      {"~CONVERT_FROM_SI_UNITS", 1}, {"~convert_from_mm/ton/s", 2}, {"~CONVERT_FROM_MMMGMS", 8},
      {"~CONVERT_FROM_MM/MG/MS", 8}, {"~CONVERT_FROM_MMGMS", 7},    {"~CONVERT_FROM_IPS", 4},
      {"~CONVERT_FROM_M/KG/S", 1},   {"~CONVERT_FROM_MMKGMS", 5},
  };
  for (const auto& c : cases) {
    int32_t code = -1;
    convert_unit_system_types_(line160(c.line), code, 160);
    EXPECT_EQ(code, c.code) << c.line;
    EXPECT_EQ(ig(kInputUnitSystem), c.code) << c.line;
  }
}

TEST_F(UnitSystemsDeathTest, UnknownConversionBlockNameStopsTheRun) {
  const int32_t file = add_input_file_name_("deck.k");
  int32_t code = 0;
  EXPECT_STOP_SAYING(
      convert_unit_system_types_(line160("~CONVERT_FROM_FURLONG"), code, 160, file, 17),
      "Error at line 17 in file deck.k\n Invalid unit system\n"
      " ~CONVERT_FROM_FURLONG\n               \\^");
}
