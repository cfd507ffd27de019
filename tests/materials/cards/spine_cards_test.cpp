// Material cards read from decks into the keyword store and processed by
// init_mat_data_: hand-written info sections, record defaults, checks and
// their messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "curves.h"
#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "material_layout.h"
#include "materials/material_record.h"
#include "materials_entry.h"
#include "model_entry.h"
#include "model_tables.h"
#include "parameters/parameter_test_support.h"
#include "support/scratch_run.h"

namespace {

// Fixture that takes a deck through reading, array sizing and init_mat_data_ in a single call to
// process(). Tests then look at the outcome from three sides: the echoed lines through new_info(),
// the stored record values through slot(), and the returned split_ flag. A test that needs a
// global preset, such as kStressOnGpu, sets it before process() so that the change made by the
// processing shows.
class SpineCards : public ParameterTest {
 protected:
  void SetUp() override {
    ParameterTest::SetUp();
    // The checks compare text read back from the info and attention files, so the log file flag is
    // set before a deck is read.
    ig(kLogFilesFlag) = 1;
  }
  // Reads the deck and processes its material cards.
  void process(const std::string& body, int32_t unit_system = 0) {
    // The frame is added here, so a body holds only cards and must end with a newline, or *END
    // would be glued to its last line. An empty body still gives a complete deck.
    read_deck_text("*KEYWORD\n" + body + "*END\n");
    // Set after the read and before init_mat_data_, so the processing sees the caller's value
    // whatever the read left there. The plausibility notes are tested with 1 and a default
    // reference rate with 7.
    ig(kModelUnitSystem) = unit_system;
    // Curves and functions come first because material records hold internal curve indices, which
    // curve_u2i_ gives from the user's IDs. Decks without either skip the step.
    if (keyword_command_count(kKeywordCurve) + keyword_command_count(kKeywordFunction) > 0)
      init_load_curve_();
    ig(kMaterialCount) = keyword_command_count(kKeywordMat);
    // One record more than there are materials, because init_mat_data_ writes a closing rigid
    // record behind the last one. Three materials need 4 entries in the ID and type arrays and 800
    // in the parameter array.
    const int64_t m = int64_t{ig(kMaterialCount)} + 1;
    db_expand(slot::ip_mat_i2u, m);
    db_expand(slot::ip_mat_type, m);
    db_expand(slot::ip_mat_parm, 200 * m);
    db_expand(slot::ip_mat_fcn, 200 * m);
    const int32_t eos = keyword_command_count(kKeywordEos);
    ig(kEosCount) = eos;
    // Equations of state are set up before the materials that refer to them. Their records are 50
    // values wide, against 200 for a material, and also get one spare.
    if (eos > 0) {
      db_expand(slot::ip_eos_i2u, eos + 1);
      db_expand(slot::ip_eos_type, eos + 1);
      db_expand(slot::ip_eos_parm, 50 * (eos + 1));
      init_eos_data_(db_view(slot::ip_eos_i2u).span(), db_view(slot::ip_eos_type).span(),
                     db_view(slot::ip_eos_parm).span());
    }
    // Taken after the curve and equation-of-state steps, so that whatever they wrote to the info
    // file stays out of new_info().
    info_start_ = info_lines().size();
    split_ = 0;
    // split_ is cleared first and filled in by the call: it ends as 1 when a material uses brittle
    // damage and as 0 otherwise, as the tests below check.
    init_mat_data_(split_);
  }
  // Returns a copy of the info lines written since info_start_ was taken, so it is meaningful only
  // after process() has run.
  std::vector<std::string> new_info() const {
    std::vector<std::string> all = info_lines();
    return {all.begin() + static_cast<long>(info_start_), all.end()};
  }
  // Value k, counted from 0, of the material at internal position m, counted from 1, not of the
  // material with user ID m. slot(2, 42) reads entry 200 * 1 + 42 + 1 = 243 of the 1-based array.
  // The method shares its name with the namespace, but a name in front of :: is looked up only
  // among namespaces and types, so slot::ip_mat_parm still resolves.
  static double slot(int32_t m, int32_t k) {
    return db_at(slot::ip_mat_parm, 200LL * (m - 1) + k + 1);
  }

  // Number of info lines present just before init_mat_data_ ran.
  size_t info_start_ = 0;
  int32_t split_ = 0;
};

// Builds one echo row: two blanks, the label, then the value from the 31st character on. A label
// may have at most 28 characters, since resize() would cut a longer one. Negative values are
// spelled out as whole strings in the tests, because their minus sign stands one column further
// left than row() would put it.
std::string row(const std::string& label, const std::string& value) {
  std::string line = "  " + label;
  line.resize(30, ' ');
  return line + value;
}

// Material 2 is given before material 1, and both name thermal property 5. The Johnson-Cook card
// leaves its own heat capacity and heat fraction at 0, and the thermal card leaves its conversion
// factor at 0, so the values echoed for these must come from elsewhere.
const char* kJcDeck =
    "*MAT_JC\n"
    "\"jc steel\"\n"
    "2, 7850.0, 2.1e11, 0.3, 0, 5, 0\n"
    "3.5e8, 2.75e8, 0.36, 0.022, 1.0, 293.0, 1800.0, 1.0\n"
    "0.0, 0.0\n"
    "*MAT_ELASTIC\n"
    "1, 7850.0, 2.1e11, 0.3, 0, 5\n"
    "*PROP_THERMAL\n"
    "5, 1.0e-5, 450.0, 50.0, 0.0, 293.0, 0.0, 1\n";

TEST_F(SpineCards, ElasticAndJohnsonCookWithThermalEchoExactly) {
  process(kJcDeck);
  // The whole section is compared, blank lines included, so any change in order, label or number
  // format fails. Cp shows 450.0 taken from thermal property 5, and k shows the default 0.9,
  // although the material card holds 0 for both.
  const std::vector<std::string> expected = {
      "[ MATERIAL PROPERTIES ]",
      "",
      row("MATERIAL ID", "1"),
      row("TITLE", ""),
      row("Thermal property ID", "5"),
      row("Type", "elastic"),
      row("Density", "7850.0"),
      row("Young's modulus", "2.1000E+11"),
      row("Poisson's ratio", "0.3"),
      row("a", "0.0"),
      row("b", "0.0"),
      row("c", "0.0"),
      row("cdec", "0.0"),
      "",
      row("MATERIAL ID", "2"),
      row("TITLE", "jc steel"),
      row("Thermal property ID", "5"),
      row("Type", "Johnson-Cook"),
      row("Density", "7850.0"),
      row("Young's modulus", "2.1000E+11"),
      row("Poisson's ratio", "0.3"),
      row("A", "3.5000E+08"),
      row("B", "2.7500E+08"),
      row("n", "0.36"),
      row("C", "0.022"),
      row("m", "1.0"),
      row("T0", "293.0"),
      row("Tm", "1800.0"),
      row("eps0", "1.0"),
      row("Cp", "450.0"),
      row("k", "0.9"),
      row("d", "0.0"),
      row("e", "0.0"),
      row("Transition strain (WeldSim)", "0.0"),
      row("Thermal softening limit", "0.0"),
      row("Thermal node split limit", "0.0"),
      "",
      "[ THERMAL PROPERTIES ]",
      "",
      row("THERMAL ID", "5"),
      row("TITLE", ""),
      row("Type", "constant"),
      row("Heat expansion coefficient", "0.00001"),
      row("Heat capacity", "450.0"),
      row("Thermal conductivity", "50.0"),
      row("Plastic work conversion", "0.9"),
      row("Reference temperature", "293.0"),
      row("Emissivity", "1.0"),
      "",
  };
  EXPECT_EQ(new_info(), expected);
  // Thermal block: volumetric expansion 3 alpha, conversion 0 -> 0.9.
  EXPECT_DOUBLE_EQ(slot(2, mat_slot::kHeatExpansion), 3e-5);
  // The card holds 0.0 here, so the record carries the replaced value, in agreement with the
  // echoed row.
  EXPECT_EQ(slot(2, mat_slot::kPlasticWorkConversion), 0.9);
  EXPECT_EQ(slot(2, mat_slot::kThermalModel), 1.0);
  // Elastic constants.
  EXPECT_DOUBLE_EQ(slot(1, 42), 2.1e11 / 2.6);
  // With nu = 0.3 the shear modulus in slot 42 is E / (2 * 1.3) = E / 2.6, and the bulk modulus in
  // slot 43 is E / (3 * (1 - 0.6)) = E / 1.2, which is 1.75e11.
  EXPECT_DOUBLE_EQ(slot(1, 43), 2.1e11 / 1.2);
  EXPECT_EQ(split_, 0);
}

TEST_F(SpineCards, MaterialsAreNumberedByAscendingId) {
  // The IDs arrive as 30, 10, 20, with the Johnson-Cook card last in the deck but in the middle by
  // ID, so the order must hold across keywords. Young's modulus is a tenth of the ID, which lets
  // slot 1 show that the values moved together with their IDs.
  process(
      "*MAT_ELASTIC\n30, 1.0, 3.0, 0.1\n*MAT_ELASTIC\n10, 1.0, 1.0, 0.1\n"
      "*MAT_JC\n20, 1.0, 2.0, 0.1\n1.0\n");
  EXPECT_EQ(db_at(slot::ip_mat_i2u, 1), 10);
  EXPECT_EQ(db_at(slot::ip_mat_i2u, 2), 20);
  EXPECT_EQ(db_at(slot::ip_mat_i2u, 3), 30);
  EXPECT_EQ(db_at(slot::ip_mat_type, 2), 2);
  EXPECT_EQ(slot(1, 1), 1.0);
  EXPECT_EQ(slot(2, 1), 2.0);
  EXPECT_EQ(slot(3, 1), 3.0);
  // Closing rigid record.
  EXPECT_EQ(db_at(slot::ip_mat_i2u, 4), 0);
  // The closing record follows the three materials, at position 4. It has user ID 0 and the rigid
  // type, and a density that is tiny but not zero.
  EXPECT_EQ(db_at(slot::ip_mat_type, 4), 4);
  EXPECT_EQ(slot(4, 0), 1e-30);
}

TEST_F(SpineCards, NoMaterialsLeaveOnlyTheClosingRecord) {
  // Starts at 1 so that the final check proves the processing cleared it; with no materials at
  // all, the case counts as all rigid.
  ig(kStressOnGpu) = 1;
  process("");
  EXPECT_TRUE(new_info().empty());
  EXPECT_EQ(db_at(slot::ip_mat_i2u, 1), 0);
  EXPECT_EQ(db_at(slot::ip_mat_type, 1), 4);
  EXPECT_EQ(slot(1, 0), 1e-30);
  EXPECT_EQ(ig(kStressOnGpu), 0);
}

TEST_F(SpineCards, JohnsonCookDefaults) {
  process("*MAT_JC\n1, 7850.0, 2.1e11, 0.3\n3.5e8, 2.75e8, 0.36, 0.0, 1.0, 293.0, 0.0, 0.0\n", 7);
  // This is 1e20 rounded to single precision and widened again, so an exact comparison with the
  // double 1e20 would fail. The melting temperature is given as 0 and the reference as 293, so a
  // zero melting temperature must not trip the check that the reference lies below it.
  EXPECT_EQ(slot(1, mat_slot::kJcMeltTemperature), 1.0000000200408773e20);
  // The rate is given as 0 and becomes 0.001 under unit system 7. The metal echo case, run with
  // unit system 0, turns its zero eps0 into 1.0.
  EXPECT_EQ(slot(1, mat_slot::kJcReferenceRate), 0.001);
  EXPECT_EQ(slot(1, mat_slot::kJcHeatFraction), 0.9);
  EXPECT_EQ(slot(1, mat_slot::kJcHeatCapacity), 0.0);  // no thermal property
}

TEST_F(SpineCards, ConcealedCommandEchoesIdTitleAndBlankOnly) {
  // The conceal pair encloses the material only, and the thermal card stands outside it. Still no
  // thermal section is expected, although the material names property 5.
  process(
      "~conceal\n*MAT_ELASTIC\n\"hidden\"\n4, 7850.0, 2.1e11, 0.3, 0, 5\n~end_conceal\n"
      "*PROP_THERMAL\n5, 1.0e-5, 450.0, 50.0, 0.0, 293.0, 0.0, 1\n");
  const std::vector<std::string> expected = {"[ MATERIAL PROPERTIES ]", "", row("MATERIAL ID", "4"),
                                             row("TITLE", "hidden"), ""};
  EXPECT_EQ(new_info(), expected);
  // The flag is read once and cleared: slot 61 is also a damage field slot.
  EXPECT_EQ(slot(1, 61), 0.0);
}

// Plausibility notes (SI): steel none, a light solid and a foam noted.
struct NoteCase {
  // Becomes the last part of the test name, so it must be unique and made of letters, digits and
  // underscores only.
  std::string name;
  double rho, young, nu;
  // Whether each note must appear. A false value demands that the text is absent, not merely that
  // it is ignored.
  bool density_note, speed_note;
};
class Notes : public SpineCards, public ::testing::WithParamInterface<NoteCase> {};
TEST_P(Notes, GoToTheAttentionFile) {
  const NoteCase c = GetParam();
  char card[160];
  std::snprintf(card, sizeof card, "*MAT_ELASTIC\n1, %.6g, %.6g, %.6g\n", c.rho, c.young, c.nu);
  process(card, 1);
  // Lines still held in the unit's buffer would be missing from the file, so it is flushed before
  // being read.
  unit_flush(kUnitAttention);
  std::string text;
  for (const std::string& line : file_lines("kestrom.att")) text += line + "\n";
  EXPECT_EQ(text.find("Unusual density") != std::string::npos, c.density_note) << text;
  EXPECT_EQ(text.find("Unusual speed-of-sound") != std::string::npos, c.speed_note) << text;
}
// Steel and the nearly incompressible case differ only in Poisson's ratio, so the speed estimate
// must depend on it: the bulk modulus E / (3 * (1 - 2 nu)) rises from 1.75e11 to 3.5e14. A ratio
// of 0.4999 is accepted with a note, while 0.5 stops the run.
INSTANTIATE_TEST_SUITE_P(Cases, Notes,
                         ::testing::Values(NoteCase{"steel", 7850, 210e9, 0.3, false, false},
                                           NoteCase{"light", 100, 210e9, 0.3, true, true},
                                           NoteCase{"foam", 50, 1e5, 0.0, true, true},
                                           NoteCase{"nearly_incompressible_accepted", 7850, 210e9,
                                                    0.4999, false, true}),
                         [](const auto& info) { return info.param.name; });

// A fluid's sound speed is sqrt(K / rho) of its bulk modulus: 1.5e7 Pa in
// water-dense fluid is 122 m/s, inside the plausible range.
TEST_F(SpineCards, FluidSoundSpeedIsFromItsBulkModulus) {
  process("*MAT_FLUID\n1, 1000.0, 1.5e7, 0.0, 0.0\n0.0\n", 1);
  unit_flush(kUnitAttention);
  std::string text;
  for (const std::string& line : file_lines("kestrom.att")) text += line + "\n";
  // Only this message is ruled out; the attention file may hold others.
  EXPECT_EQ(text.find("Unusual speed-of-sound"), std::string::npos) << text;
}

using SpineCardsDeath = SpineCards;

TEST_F(SpineCardsDeath, DuplicateIdReportsTwiceAndStops) {
  // Both commands must be named, each followed by its own message, so the check goes through all
  // the cards before it stops. The (.|\n)* parts let the pattern run across line ends.
  EXPECT_STOP_SAYING(process("*MAT_ELASTIC\n5, 1.0, 1.0, 0.1\n*MAT_JC\n5, 1.0, 1.0, 0.1\n"),
                     "MAT_ELASTIC(.|\n)*Multiply defined material ID(.|\n)*MAT_JC(.|\n)*"
                     "Multiply defined material ID");
}

TEST_F(SpineCardsDeath, InvalidIdStops) {
  EXPECT_STOP_SAYING(process("*MAT_ELASTIC\n-3, 1.0, 1.0, 0.1\n"), "Invalid material ID");
}

TEST_F(SpineCardsDeath, PoissonRatioOfOneHalfStops) {
  // At 0.5 the factor 1 - 2 nu is zero, and the bulk modulus would divide by it.
  EXPECT_STOP_SAYING(process("*MAT_ELASTIC\n1, 7850.0, 2.1e11, 0.5\n"), "Invalid Poisson's ratio");
}

TEST_F(SpineCardsDeath, DifferentHeatCapacitiesStop) {
  // The material gives 500 and its thermal property 450. A conflict needs both to be set: a heat
  // capacity of 0 on the material simply takes over the thermal value, as in the first test.
  EXPECT_STOP_SAYING(process("*MAT_JC\n1, 7850.0, 2.1e11, 0.3, 0, 5\n3.5e8, 2.75e8, 0.36\n500.0\n"
                             "*PROP_THERMAL\n5, 1.0e-5, 450.0, 50.0, 0.0, 293.0, 0.0, 1\n"),
                     "Different heat capacities");
}

TEST_F(SpineCardsDeath, ReferenceAboveMeltingTemperatureStops) {
  // T0 = 900 lies above Tm = 800. Both must be given for this, since a melting temperature of 0 is
  // replaced by a very large one.
  EXPECT_STOP_SAYING(
      process("*MAT_JC\n1, 7850.0, 2.1e11, 0.3\n3.5e8, 2.75e8, 0.36, 0.0, 1.0, 900.0, 800.0\n"),
      "must not be higher than the melting");
}

TEST_F(SpineCardsDeath, MissingThermalPropertyStops) {
  // The sixth field names thermal property 9, which the deck does not define. The test after it
  // does the same with the fifth field, the damage property.
  EXPECT_STOP_SAYING(process("*MAT_ELASTIC\n1, 7850.0, 2.1e11, 0.3, 0, 9\n"),
                     "Invalid thermal property command ID");
}

TEST_F(SpineCardsDeath, MissingDamagePropertyStops) {
  EXPECT_STOP_SAYING(process("*MAT_ELASTIC\n1, 7850.0, 2.1e11, 0.3, 7\n"),
                     "Invalid damage property command ID");
}

TEST_F(SpineCardsDeath, JohnsonCookDamageOnElasticStops) {
  // Damage property 7 exists here, so the lookup succeeds and the stop comes from the pairing of
  // its type with an elastic material.
  EXPECT_STOP_SAYING(process("*MAT_ELASTIC\n1, 7850.0, 2.1e11, 0.3, 7\n"
                             "*PROP_DAMAGE_JC\n7, 1\n0.1, 0.2, 0.3\n"),
                     "Invalid damage type");
}

TEST_F(SpineCards, DamagePropertyAndEquationsOfStateEchoExactly) {
  process(
      "*MAT_ELASTIC\n1, 7850.0, 2.1e11, 0.3, 7\n"
      "*PROP_DAMAGE_BRITTLE\n7, 1, 0, 0.0\n2.0e8, 0.0, 1.0e-6\n"
      "*MAT_JC\n2, 7850.0, 2.1e11, 0.3, 0, 0, 3\n3.5e8, 2.75e8, 0.36, 0, 0, 0, 0, 1.0\n"
      "*MAT_JC\n4, 7850.0, 2.1e11, 0.3, 0, 0, 6\n3.5e8, 2.75e8, 0.36, 0, 0, 0, 0, 1.0\n"
      "*EOS_GRUNEISEN\n3, 1.49, 2.0, 0.5\n"
      "*EOS_MURNAGHAN\n6, 7.0\n");
  const std::vector<std::string> info = new_info();
  // Returns up to n lines starting at the first line equal to `first`. A missing line is reported
  // and gives an empty vector, so the caller's comparison fails as well instead of reading past
  // the end.
  auto block = [&](const std::string& first, size_t n) {
    const auto it = std::find(info.begin(), info.end(), first);
    EXPECT_NE(it, info.end()) << first;
    if (it == info.end()) return std::vector<std::string>{};
    return std::vector<std::string>(it,
                                    it + static_cast<long>(std::min<size_t>(n, info.end() - it)));
  };
  EXPECT_EQ(block(row("Damage property ID", "7"), 2),
            (std::vector<std::string>{row("Damage property ID", "7"), row("Type", "elastic")}));
  // The melting temperature is given as 0 and echoed as its replacement, unlike Kc in the damage
  // section below, which is echoed as the 0.0 from the card.
  EXPECT_EQ(block(row("Tm", "1.0000E+20"), 1), std::vector<std::string>{row("Tm", "1.0000E+20")});
  // The sixth line is the blank one, which shows that the equation-of-state rows close the
  // material's echo. Pcut is left off the card.
  EXPECT_EQ(block(row("Equation-of-state type", "Gruneisen"), 6),
            (std::vector<std::string>{row("Equation-of-state type", "Gruneisen"), row("S", "1.49"),
                                      row("Gamma", "2.0"), row("L", "0.5"),
                                      "  Pcut                       -1.0000E+20", ""}));
  EXPECT_EQ(
      block("[ DAMAGE PROPERTIES ]", 11),
      (std::vector<std::string>{
          "[ DAMAGE PROPERTIES ]", "", row("DAMAGE ID", "7"), row("TITLE", ""),
          row("Type", "brittle"), row("Failure type", "element erosion"), row("sigs", "2.0000E+08"),
          row("Kc", "0.0"), row("ts", "1.0000E-06"), row("as", "0.0"), row("bs", "0.0")}));
  // The Murnaghan material (ID 4) ends its echo without equation-of-state rows.
  const auto jc4 = std::find(info.begin(), info.end(), row("MATERIAL ID", "4"));
  // Fatal on purpose: the lines below search from this iterator and step back from the result.
  ASSERT_NE(jc4, info.end());
  // The first blank line after the ID row ends this material's echo, so the line before it is the
  // last row written.
  const auto blank = std::find(jc4, info.end(), "");
  EXPECT_EQ(*(blank - 1), row("Thermal node split limit", "0.0"));
  // Records: Kc 0 -> 1e20, split increment 0 -> 1, Pcut 0 -> -1e20 in the EOS record.
  EXPECT_EQ(slot(1, 79), 8.0);
  // The brittle card gives Kc as 0, which the record stores as 1e20 while the echo keeps 0.0.
  EXPECT_EQ(slot(1, 82), 1e20);
  EXPECT_EQ(slot(1, 103), 1.0);
  // Entry 4 is the fourth value of the first equation-of-state record, behind S, Gamma and L.
  EXPECT_EQ(db_at(slot::ip_eos_parm, 4), -1e20);
  EXPECT_EQ(slot(2, 99), 3.0);
  EXPECT_EQ(slot(2, 44), 0.0);  // type 2 gets no copies
  EXPECT_EQ(ig(kEosInMaterials), 1);
  EXPECT_EQ(split_, 1);  // brittle damage splits
  EXPECT_EQ(ig(kBrittleDamageOn), 1);
}

TEST_F(SpineCardsDeath, RepeatedDamageIdStopsEvenWhenOnlyConcealedMaterialsNameIt) {
  EXPECT_STOP_SAYING(process("~conceal\n*MAT_ELASTIC\n1, 7850.0, 2.1e11, 0.3, 7\n~end_conceal\n"
                             "*PROP_DAMAGE_BRITTLE\n7, 1\n2.0e8\n"
                             "*PROP_DAMAGE_BRITTLE\n7, 1\n3.0e8\n"),
                     "Multiply defined damage command ID");
}

TEST_F(SpineCardsDeath, MetalCurveIdZeroStops) {
  // The metal curve is required, so 0 is refused as an ID. The granular echo case shows a field
  // where 0 is allowed: lcid3 stays 0 in echo and record.
  EXPECT_STOP_SAYING(process("*MAT_METAL\n1, 7850.0, 2.1e11, 0.3\n0\n"),
                     "Invalid curve/function ID");
}

// A missing required granular curve stops before any row of the material's
// type is written.
TEST_F(SpineCardsDeath, GranularCurveMissingStopsBeforeTheTypeRows) {
  // Curve 21 exists and fills the first field, so the stop comes from one of the zeros behind it.
  EXPECT_STOP_SAYING(process("*CURVE\n21, 1.0, 1.0\n0.0, 0.0\n1.0, 1.0e6\n"
                             "*MAT_GRANULAR\n3, 1600.0, 1.0e8, 0.25\n21, 0, 0, 0, 0.4, 2.5\n"),
                     "MAT_GRANULAR(.|\n)*Invalid curve/function ID");
  const std::vector<std::string> info = file_lines("kestrom.info");
  // The ID row is present and the type row is not, which fixes the order: the frame is written,
  // then the curves are resolved, and only then do the type's own rows follow.
  EXPECT_NE(std::find(info.begin(), info.end(), row("MATERIAL ID", "3")), info.end());
  EXPECT_EQ(std::find(info.begin(), info.end(), row("Type", "granular")), info.end());
}

// Rigid: only the density is echoed; E = 1 for the constants; nu 0.7 passes.
TEST_F(SpineCards, RigidEchoesTheDensityOnly) {
  // Set to 1 beforehand so that the 0 at the end can only come from the processing.
  ig(kStressOnGpu) = 1;
  process("*MAT_RIGID\n3, 7850.0, 0.0, 0.7\n");
  const std::vector<std::string> expected = {"[ MATERIAL PROPERTIES ]",
                                             "",
                                             row("MATERIAL ID", "3"),
                                             row("TITLE", ""),
                                             row("Type", "rigid"),
                                             row("Density", "7850.0"),
                                             ""};
  EXPECT_EQ(new_info(), expected);
  // The card gives E as 0, but the shear modulus is formed with E = 1 and nu = 0.7: 1 / (2 * 1.7)
  // = 1 / 3.4.
  EXPECT_DOUBLE_EQ(slot(1, 42), 1.0 / 3.4);
  EXPECT_EQ(ig(kStressOnGpu), 0);  // every material rigid
}

// One material of a type whose echo is a plain list of rows under the frame.
struct EchoCase {
  std::string name;
  std::string deck;
  // Label and value of each row between the section heading and the closing blank line, in echo
  // order. The ID and title rows belong to the list.
  std::vector<std::pair<std::string, std::string>> rows;
  // Record slot and the curve ID whose internal index it must hold.
  std::vector<std::pair<int32_t, int32_t>> curves = {};
};
class TypeEcho : public SpineCards, public ::testing::WithParamInterface<EchoCase> {};
TEST_P(TypeEcho, EchoesExactly) {
  const EchoCase& c = GetParam();
  process(c.deck);
  std::vector<std::string> expected = {"[ MATERIAL PROPERTIES ]", ""};
  for (const auto& [label, value] : c.rows) expected.push_back(row(label, value));
  // The echo ends with one blank line, which the case data leave out.
  expected.push_back("");
  EXPECT_EQ(new_info(), expected);
  for (const auto& [k, id] : c.curves) {
    // The record holds the internal index, not the ID on the card, so the expected value is looked
    // up at run time. ID 0 stands for no curve and must be stored as 0.
    const int32_t index = id == 0 ? 0 : curve_u2i_(id, 0);
    // Without this, a lookup that gave 0 would match a slot that was never filled, and the
    // comparison below would pass.
    if (id != 0) EXPECT_GT(index, 0) << id;
    EXPECT_EQ(slot(1, k), index) << "slot " << k;
  }
}
// Metal: curve ID echoed as written; eps0 0 -> 1; Tm, s0 and the plastic
// strain limit 0 -> 1e20. Forming: curve ID and the anisotropy parameters.
// Granular: four curve IDs, the third left empty, the fourth rounded. Orthotropic: the elastic
// constants under their own labels, erode as an integer.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypeEcho,
    ::testing::Values(EchoCase{"Metal",
                               "*CURVE\n10, 1.0, 1.0\n0.0, 3.0e8\n1.0, 5.0e8\n"
                               "*MAT_METAL\n\"plate metal\"\n1, 7850.0, 2.1e11, 0.3\n"
                               "10, 0.5, 1, 0.01, 0, 1.0, 293.0, 0\n"
                               "0, 0.1, 0.2, 0, 0, 0, 500.0, 0\n",
                               {{"MATERIAL ID", "1"},
                                {"TITLE", "plate metal"},
                                {"Type", "metal"},
                                {"Density", "7850.0"},
                                {"Young's modulus", "2.1000E+11"},
                                {"Poisson's ratio", "0.3"},
                                {"lcid", "10"},
                                {"xi", "0.5"},
                                {"tresca", "1"},
                                {"C", "0.01"},
                                {"eps0", "1.0"},
                                {"m", "1.0"},
                                {"T0", "293.0"},
                                {"Tm", "1.0000E+20"},
                                {"s0", "1.0000E+20"},
                                {"s1", "0.1"},
                                {"evoid", "0.2"},
                                {"Thermal softening limit", "500.0"},
                                {"Plastic strain limit", "1.0000E+20"}},
                               {{6, 10}}},
                      EchoCase{"Forming",
                               "*CURVE\n11, 1.0, 1.0\n0.0, 1.0e8\n1.0, 2.0e8\n"
                               "*MAT_FORMING\n2, 2700.0, 7.0e10, 0.33\n11, 0.25, 1.5, 0.5\n"
                               "0.01, 0.02, 0.03, 100.0, 200.0, 300.0\n",
                               {{"MATERIAL ID", "2"},
                                {"TITLE", ""},
                                {"Type", "forming"},
                                {"Density", "2700.0"},
                                {"Young's modulus", "7.0000E+10"},
                                {"Poisson's ratio", "0.33"},
                                {"lcid", "11"},
                                {"xi", "0.25"},
                                {"a0", "1.5"},
                                {"a1", "0.5"},
                                {"e11", "0.01"},
                                {"e22", "0.02"},
                                {"e33", "0.03"},
                                {"s11", "100.0"},
                                {"s22", "200.0"},
                                {"s33", "300.0"}},
                               {{6, 11}}},
                      EchoCase{"Granular",
                               "*CURVE\n21, 1.0, 1.0\n0.0, 0.0\n1.0, 1.0e6\n"
                               "*CURVE\n22, 1.0, 1.0\n0.0, 1.0e5\n1.0e9, 2.0e6\n"
                               "*CURVE\n23, 1.0, 1.0\n0.0, 1.0\n1.0, 0.5\n"
                               "*MAT_GRANULAR\n3, 1600.0, 1.0e8, 0.25\n21, 22, 0, 22.6, 0.4, 2.5\n",
                               {{"MATERIAL ID", "3"},
                                {"TITLE", ""},
                                {"Type", "granular"},
                                {"Density", "1600.0"},
                                {"Young's modulus", "1.0000E+08"},
                                {"Poisson's ratio", "0.25"},
                                {"lcid1", "21"},
                                {"lcid2", "22"},
                                {"lcid3", "0"},
                                {"lcid4", "23"},
                                {"B0", "0.4"},
                                {"B1", "2.5"}},
                               {{6, 21}, {7, 22}, {8, 0}, {9, 23}}},
                      EchoCase{"Orthotropic",
                               "*MAT_ORTHOTROPIC\n4, 1500.0, 5.0e10, 1.0e10, 4.0e9, 0.3, 0.2\n"
                               "0.1, 0.2, 1.0e9, 8.0e8, 5.0e7, 1.5e8, 0.5, 7.0e7\n"
                               "1, 0.05, 2.0, 3.0, 4.0\n",
                               {{"MATERIAL ID", "4"},
                                {"TITLE", ""},
                                {"Type", "orthotropic elastic"},
                                {"Density", "1500.0"},
                                {"E1", "5.0000E+10"},
                                {"E2", "1.0000E+10"},
                                {"G12", "4.0000E+09"},
                                {"pr12", "0.3"},
                                {"pr23", "0.2"},
                                {"c", "0.1"},
                                {"cdec", "0.2"},
                                {"Xt", "1.0000E+09"},
                                {"Xc", "8.0000E+08"},
                                {"Yt", "5.0000E+07"},
                                {"Yc", "1.5000E+08"},
                                {"beta", "0.5"},
                                {"S", "7.0000E+07"},
                                {"erode", "1"},
                                {"Residual strength", "0.05"},
                                {"Kc", "2.0"},
                                {"tc", "3.0"},
                                {"ac", "4.0"}}}),
    [](const ::testing::TestParamInfo<EchoCase>& info) { return info.param.name; });

struct OrthotropicCase {
  // Written to the third card line with %.3g, so 1.9 reaches the reader unrounded.
  double erode;
  // Expected in slots 79 and 80. An erode of 2 gives model 8 with failure type 3; the other two
  // cases leave the model at 0 and store erode itself as the failure type.
  double model, failure_type;
  int32_t split;
  // The erode row as text: an integer with the fraction cut off, so 1.9 is echoed as 1.
  std::string echo;
};
class Orthotropic : public SpineCards, public ::testing::WithParamInterface<OrthotropicCase> {};
TEST_P(Orthotropic, ErodeSelectsTheFailure) {
  const OrthotropicCase c = GetParam();
  char deck[256];
  std::snprintf(deck, sizeof deck,
                "*MAT_ORTHOTROPIC\n1, 1500.0, 5.0e10, 1.0e10, 4.0e9, 0.3, 0.2\n"
                "0, 0, 1.0e9\n%.3g, 0, 2.0, 3.0, 4.0\n",
                c.erode);
  process(deck);
  EXPECT_EQ(slot(1, 79), c.model);
  EXPECT_EQ(slot(1, 80), c.failure_type);
  EXPECT_EQ(split_, c.split);
  const std::vector<std::string> info = new_info();
  EXPECT_NE(std::find(info.begin(), info.end(), row("erode", c.echo)), info.end());
  // Only the splitting case checks the copied failure values: Xt = 1.0e9 in slot 81, Kc = 2 in
  // slot 82 and ac = 4 in slot 84.
  if (c.split == 1) {
    EXPECT_EQ(slot(1, 81), 1.0e9);
    EXPECT_EQ(slot(1, 82), 2.0);
    EXPECT_EQ(slot(1, 84), 4.0);
  }
  EXPECT_DOUBLE_EQ(slot(1, 42), 5.0e10 / 2.6);  // E1 and pr12
}
INSTANTIATE_TEST_SUITE_P(Cases, Orthotropic,
                         ::testing::Values(OrthotropicCase{2.0, 8.0, 3.0, 1, "2"},
                                           OrthotropicCase{1.0, 0.0, 1.0, 0, "1"},
                                           OrthotropicCase{1.9, 0.0, 1.9, 0, "1"}));

TEST_F(SpineCards, UserMaterialFailureTypeFromAParameter) {
  // A negative entry points at a card position instead of giving the value. Position 10 is the
  // fourth field of the second card line by the mapping tested at the end of this file, and the
  // deck has 3.0 there, which must arrive in slot 80.
  user_variable_.damage[0] = -10;
  process("*MAT_USER_1\n1, 1000.0, 1.0e9, 0.3\n0, 0, 0, 3.0\n");
  EXPECT_EQ(slot(1, 80), 3.0);
  EXPECT_EQ(ig(kBrittleDamageOn), 1);
  // Put back to 0 so that the setting cannot affect another test in the same process.
  user_variable_.damage[0] = 0;
}

TEST_F(SpineCardsDeath, UserMaterialCurveParameterZeroStops) {
  // Marks position 7, the first field of the second card line, as a curve ID. The deck holds 0
  // there, and that is refused as for a metal curve.
  user_variable_.exchange[0] = 7;
  EXPECT_STOP_SAYING(process("*MAT_USER_1\n1, 1000.0, 1.0e9, 0.3\n0\n"),
                     "MAT_USER_1(.|\n)*Invalid curve/function ID");
  user_variable_.exchange[0] = 0;
}

TEST_F(SpineCards, FluidEchoAndConstants) {
  // The first line stops after the viscosity, so the pressure cut-off is absent. It becomes -1e20
  // in echo and record, and the attention line is expected inside the info section, ahead of the
  // closing blank.
  process("*MAT_FLUID\n1, 1000.0, 2.2e9, 0.001\n1.0e6\n");
  const std::vector<std::string> expected = {"[ MATERIAL PROPERTIES ]",
                                             "",
                                             row("MATERIAL ID", "1"),
                                             row("TITLE", ""),
                                             row("Type", "fluid"),
                                             row("Density", "1000.0"),
                                             row("Bulk modulus", "2.2000E+09"),
                                             row("Viscosity", "0.001"),
                                             "  Pressure cut-off           -1.0000E+20",
                                             row("Artificial shear stiffness", "1.0000E+06"),
                                             " Attention: *MAT_FLUID material ID 1 has no "
                                             "pressure cut-off: the material sets no limit to "
                                             "tension",
                                             ""};
  EXPECT_EQ(new_info(), expected);
  EXPECT_EQ(slot(1, 3), -1e20);
  // The fluid uses the same two slots as a solid: 42 takes the artificial shear stiffness in place
  // of the shear modulus, and 43 takes the bulk modulus straight from the card.
  EXPECT_EQ(slot(1, 42), 1.0e6);
  EXPECT_EQ(slot(1, 43), 2.2e9);
}

TEST_F(SpineCards, OldJohnsonCookLayoutWritesTheAttentionLines) {
  process("*MAT_JC\n1, 7850.0, 2.1e11, 0.3\n3.5e8, 2.75e8, 0.36, 0, 1, 293, 0, 1\n0, 0, 0.5\n");
  unit_flush(kUnitAttention);
  const std::vector<std::string> att = file_lines("kestrom.att");
  // The message is broken over two lines in the file, so each half is searched for as a complete
  // line.
  EXPECT_NE(std::find(att.begin(), att.end(),
                      "The *MAT_JC keyword input has changed from version 2.0. Damage parameters "
                      "and"),
            att.end());
  EXPECT_NE(std::find(att.begin(), att.end(), "element erosion flag are defined in *PROP_DAMAGE."),
            att.end());
  EXPECT_EQ(ig(kAttentionWritten), 1);
}

// A plain TEST, since the mapping works on numbers alone and needs no deck or database.
TEST(SpineCardPositions, RecordPositionsMapToCardAndField) {
  int32_t row = 0, column = 0;
  const int32_t cases[][3] = {{1, 1, 2}, {6, 1, 7}, {7, 2, 1}, {14, 2, 8}, {15, 3, 1}, {22, 3, 8}};
  for (const auto& c : cases) {
    mat_pos2row_and_col_(c[0], row, column);
    EXPECT_EQ(row, c[1]) << c[0];
    EXPECT_EQ(column, c[2]) << c[0];
  }
}

}  // namespace
