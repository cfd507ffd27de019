// The DIMENSION column of the parameter listing shows the unit of each
// parameter's quantity in the model's unit system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parameters/parameter_test_support.h"
#include "units_system.h"

namespace {

using ParameterUnits = ParameterTest;

// The DIMENSION field (17 characters from column 43) of the listed row of a
// parameter, without trailing blanks.
std::string dimension_of(const std::vector<std::string>& section, const std::string& name) {
  for (const std::string& line : section)
    if (line.rfind("  " + name + " ", 0) == 0 && line.size() > 42)
      return trimmed(line.substr(42, 17));
  return "(no row)";
}

TEST_F(ParameterUnits, UnitsOfTheModelsSystem) {
  read_deck_text(
      "*PARAMETER\n"
      "sy = 200 \"yield\", STRESS\n"
      "len = 5 \"span\", LENGTH\n"
      "n = 3\n"
      "tt = 0.1 \"end\", TIME\n"
      "*END\n");
  ig(kModelUnitSystem) = kUnitSystemMmTonS;
  write_variable_2_();
  const std::vector<std::string> rows = info_section("[ COMMAND FILE PARAMETERS ]");
  EXPECT_EQ(dimension_of(rows, "sy"), "MPa");
  EXPECT_EQ(dimension_of(rows, "len"), "mm");
  EXPECT_EQ(dimension_of(rows, "n"), "-");
  EXPECT_EQ(dimension_of(rows, "tt"), "s");
  EXPECT_EQ(dimension_of(rows, "seed"), "-");
}

TEST_F(ParameterUnits, UnknownWithoutAUnitSystem) {
  read_deck_text(
      "*PARAMETER\n"
      "sy = 200 \"yield\", STRESS\n"
      "tt = 0.1 \"end\", TIME\n"
      "*END\n");
  ig(kModelUnitSystem) = kUnitSystemNone;
  write_variable_2_();
  const std::vector<std::string> rows = info_section("[ COMMAND FILE PARAMETERS ]");
  EXPECT_EQ(dimension_of(rows, "sy"), "-unknown-");
  EXPECT_EQ(dimension_of(rows, "tt"), "-");
}

}  // namespace
