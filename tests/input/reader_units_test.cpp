// Unit blocks over whole commands: each command with converted fields gives
// the same reals written in the model's system and written in another
// system inside a "~CONVERT_FROM_" block; a command whose fields the unit
// tables do not describe is refused inside such a block.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "reader_test_support.h"

namespace {

using ReaderUnits = ReaderTest;
using ReaderUnitsDeathTest = ReaderTest;

struct CopyCase {
  const char* name;
  const char* keyword;
  int32_t id;
  const char* block;      // system the converted copy is written in
  const char* native;     // cards in SI, the model's system
  const char* converted;  // the same values in the block's system
};

class ConvertedCopies : public ReaderUnits, public ::testing::WithParamInterface<CopyCase> {};

// Model SI. MMKGMS: 1 ms = 1e-3 s, 1 mm = 1e-3 m, 1 kg/ms = 1000 kg/s.
// IPS: 1 inch = 0.0254 m, T[K] = (T[F] + 459.67) / 1.8.
TEST_P(ConvertedCopies, GiveTheRealsOfTheNativeCopy) {
  const CopyCase& c = GetParam();
  const std::string kw = std::string("*") + c.keyword + "\n";
  read_text("*UNIT_SYSTEM\nSI\n" + kw + c.native + "\n~CONVERT_FROM_" + c.block + "\n" + kw +
            c.converted + "\n~END_CONVERT\n*END\n");
  ASSERT_EQ(count(c.id), 2);
  const std::vector<double> r = rkey(c.id);
  ASSERT_EQ(r.size() % 2, 0u);
  const size_t half = r.size() / 2;
  for (size_t k = 0; k < half; ++k)
    EXPECT_NEAR(r[half + k], r[k], 1e-12 * std::fabs(r[k])) << c.keyword << " real " << k + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ConvertedCopies,
    ::testing::Values(
        // Start, end and relaxation times; the scale factor stays.
        CopyCase{"LoadPressure", "LOAD_PRESSURE", 27, "MMKGMS",
                 "3, 5, 42, 2.0, 1.5e-6, 2.5e-6, 0, 0\n1, 5.0e-7",
                 "3, 5, 42, 2.0, 1.5e-3, 2.5e-3, 0, 0\n1, 5.0e-4"},
        // Damping coefficient (force per velocity), start and end times.
        CopyCase{"RigidBodyDamping", "RIGID_BODY_DAMPING", 44, "MMKGMS",
                 "1, 2, 3000.0, 1.0e-3, 2.0e-3", "1, 2, 3.0, 1.0, 2.0"},
        // Start and end times; the curve scale factor stays.
        CopyCase{"BcTemperature", "BC_TEMPERATURE", 79, "MMKGMS", "6, 1, 7, 2.0, 1.0e-3, 4.0e-3",
                 "6, 1, 7, 2.0, 1.0, 4.0"},
        // The start temperature, with the offset of the Fahrenheit scale.
        CopyCase{"InitialTemperature", "INITIAL_TEMPERATURE", 81, "IPS", "6, 1, 0, 300.0",
                 "6, 1, 0, 80.33"},
        // Environment temperature, cut-off distance, update interval.
        CopyCase{"RadiationInFahrenheitAndInches", "LOAD_THERMAL_RADIATION", 189, "IPS",
                 "1, 100\n6, 1, 300.0, 0.254, 0.002, 0.5", "1, 100\n6, 1, 80.33, 10.0, 0.002, 0.5"},
        CopyCase{"RadiationInMillimetresAndMilliseconds", "LOAD_THERMAL_RADIATION", 189, "MMKGMS",
                 "1, 100\n6, 1, 300.0, 0.01, 0.002, 0.5", "1, 100\n6, 1, 300.0, 10.0, 2.0, 0.5"},
        CopyCase{"LoadShear", "LOAD_SHEAR", 97, "MMKGMS", "3, 5, 42, 0, 0, 0, 1.0e-6, 3.0e-6",
                 "3, 5, 42, 0, 0, 0, 1.0e-3, 3.0e-3"},
        // The two forms of the vulnerable-area command read cards 2 and 4
        // differently: T, the thickness curve ID, its abscissa (a speed),
        // the reference density, the probe diameter, the tolerance and the
        // grid size; for VAA the capacity, the grid size, the angle curve ID
        // and the reference density.
        CopyCase{"VulnerableAreaAssessment", "VULNERABLE_AREA_ASSESSMENT", 175, "MMKGMS",
                 "1, 0\n7, 1, 0, 2, 0, 0.02, 5, 800.0, 7850.0\n0.0, 90.0, 4, 0.0, 30.0, 2, 0.004\n"
                 "0, 0.05, 0.001, 0.0, 0, 0, 0, 0",
                 "1, 0\n7, 1, 0, 2, 0, 20.0, 5, 800.0, 7.85e-6\n0.0, 90.0, 4, 0.0, 30.0, 2, 4.0\n"
                 "0, 0.05, 1.0, 0.0, 0, 0, 0, 0"},
        CopyCase{"Vaa", "VAA", 175, "MMKGMS",
                 "1, 0\n7, 1, 0, 2, 0, 0.03, 0.002, 0.0, 0.0\n0.0, 90.0, 4, 0.0, 30.0, 2, 0.0\n"
                 "0, 12, 7850.0, 0.0, 0, 0, 0, 0",
                 "1, 0\n7, 1, 0, 2, 0, 30.0, 2.0, 0.0, 0.0\n0.0, 90.0, 4, 0.0, 30.0, 2, 0.0\n"
                 "0, 12, 7.85e-6, 0.0, 0, 0, 0, 0"},
        CopyCase{"RelocateNode", "RELOCATE_NODE", 25, "MMKGMS", "7, 0.001, -0.002, 0.0005",
                 "7, 1.0, -2.0, 0.5"},
        // mm/ms is m/s: the caps stay; in inches per second they change.
        CopyCase{"VelocityCap", "VELOCITY_CAP", 130, "IPS", "2.54, 0.0254, 25.4, 0.254",
                 "100.0, 1.0, 1000.0, 10.0"}),
    [](const auto& info) { return std::string(info.param.name); });

// A command the unit tables do not describe (selective mass scaling: a time
// step among its reals) cannot keep its values in the block's units.
TEST_F(ReaderUnitsDeathTest, UndescribedCommandInABlockIsRefusedAtItsField) {
  write_file("deck.k",
             "*UNIT_SYSTEM\nSI\n~CONVERT_FROM_MMKGMS\n*SMS\n1, 1, 1.0e-4\n~END_CONVERT\n*END\n");
  EXPECT_STOP_SAYING(read({"deck.k"}),
                     "Error in command \\*SMS at line 5,3 in file [^\n]*\n Unit system "
                     "conversion requires data type information");
}

// Nothing to convert: a block in the model's own system, blank values, and a
// command whose reals are plain numbers.
TEST_F(ReaderUnits, UndescribedCommandIsReadWhereNothingChanges) {
  read_text(
      "*UNIT_SYSTEM\nSI\n"
      "~CONVERT_FROM_SI\n*SMS\n1, 1, 1.0e-4\n~END_CONVERT\n"
      "~CONVERT_FROM_MMKGMS\n*SMS\n1, 1\n*LOAD_GRAVITY\n3, 7, 0, 0, 9.81\n~END_CONVERT\n"
      "*SMS\n1, 1, 2.0e-4\n*END\n");
  const std::vector<double> sms = rkey(37);
  ASSERT_EQ(sms.size(), 9u);
  EXPECT_EQ(sms[0], 1.0e-4);
  EXPECT_EQ(sms[3], 0.0);
  EXPECT_EQ(sms[6], 2.0e-4);
  EXPECT_EQ(rkey(52), (std::vector<double>{9.81}));
}

}  // namespace
