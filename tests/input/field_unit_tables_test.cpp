#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "input_test_support.h"
#include "keyword_table.h"
#include "units_system.h"

namespace {

class FieldUnits : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    ig(kModelUnitSystem) = kUnitSystemMmTonS;
    unit_system_scale_factors_();
    create_field_unit_tables_();
  }
  // Field `field` of a command with that unit-table id, read in from_system.
  static double converted(int32_t unit_table_id, int32_t field, double value,
                          int32_t from_system = kUnitSystemSi) {
    convert_unit_system_(unit_table_id, field, from_system, value);
    return value;
  }
  std::vector<std::string> error_records() {
    close_error_file_();
    return file_lines("kestrom.err");
  }
};

std::vector<std::string> tokens(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> words;
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

std::string replaced(std::string_view text, std::vector<int32_t> protect = {}) {
  std::string line = line160(text);
  if (protect.empty()) protect.assign(160, 0);
  replace_units_with_integer_(line, protect, 160);
  return line;
}

std::string replaced2(std::string_view text) {
  std::string line = line160(text);
  replace_units_with_integer2_(line, 160);
  return line;
}

}  // namespace

TEST_F(FieldUnits, NodeCoordinatesAreConvertedButNotItsId) {
  EXPECT_EQ(converted(1, 1, 42.0), 42.0);
  for (int32_t f = 2; f <= 4; ++f) EXPECT_DOUBLE_EQ(converted(1, f, 1.5), 1500.0) << f;
  EXPECT_EQ(converted(1, 5, 1.5), 1.5);
}

// Generated meshes: every length of a component command converts, the
// irregular box's corners and mid-edge points (not their point numbers) and
// the bolt's washer diameters included.
TEST_F(FieldUnits, ComponentLengthsAreConverted) {
  struct Case {
    int32_t id, field;
    bool length;
  } cases[] = {{2001, 10, true},  {2001, 16, false}, {2003, 13, true},  {2003, 14, true},
               {2003, 15, true},  {2003, 16, false}, {2004, 19, true},  {2006, 10, true},
               {2006, 16, false}, {2006, 39, true},  {2006, 42, false}, {2006, 43, true},
               {2006, 46, false}, {2006, 89, true},  {2006, 3, false}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(converted(c.id, c.field, 1.5), c.length ? 1500.0 : 1.5) << c.id << " " << c.field;
}

TEST_F(FieldUnits, PathPointsAreConvertedInAllThreeCoordinates) {
  EXPECT_EQ(converted(62, 2, 3.0), 3.0);  // transformation index
  for (int32_t f = 3; f <= 5; ++f) EXPECT_DOUBLE_EQ(converted(62, f, 0.25), 250.0) << f;
}

TEST_F(FieldUnits, ElasticMaterialFromSiIntoMmTons) {
  EXPECT_NEAR(converted(1001, 2, 7850.0), 7850.0e-12, 7850.0e-12 * 1e-14);  // density
  EXPECT_NEAR(converted(1001, 3, 2.1e11), 2.1e5, 2.1e5 * 1e-14);            // elastic modulus
  EXPECT_NEAR(converted(1001, 11, 5.0), 5.0e-6, 5.0e-6 * 1e-14);            // viscosity
  EXPECT_EQ(converted(1001, 12, 1e-3), 1e-3);                               // time: seconds both
  EXPECT_EQ(converted(1001, 4, 0.3), 0.3);                                  // Poisson's ratio
}

// A negative deactivation time or detonation velocity of a sub-domain is
// minus the ID of a curve: it stays as written; a positive one converts.
TEST_F(FieldUnits, SubDomainCurveIdsAreNotConverted) {
  EXPECT_EQ(converted(7001, 12, -5.0, kUnitSystemMmKgMs), -5.0);
  EXPECT_EQ(converted(7002, 17, -7.0, kUnitSystemMmKgMs), -7.0);
  EXPECT_DOUBLE_EQ(converted(7003, 12, 2.0, kUnitSystemMmKgMs), 2.0e-3);  // ms into s
  EXPECT_DOUBLE_EQ(converted(7002, 17, 6.93, kUnitSystemMmKgMs), 6930.0);  // mm/ms into mm/s
}

// The last rows: times, temperatures, lengths and damping of loads and
// thermal commands.
TEST_F(FieldUnits, TableLookups) {
  const struct {
    int32_t id, field, quantity;
  } cases[] = {
      {10, 4, 2},     {10, 6, 3},    {10, 9, 0},   {10, 5, 0},    {24, 1, 3},    {24, 13, 12},
      {49, 18, 13},   {124, 15, 2},  {124, 14, 1}, {1028, 18, 3}, {1046, 40, 2}, {1062, 24, 3},
      {2004, 19, 2},  {3003, 17, 2}, {4003, 4, 2}, {4002, 2, 0},  {6012, 14, 3}, {7002, 17, 7},
      {8001, 5, 13},  {9001, 5, 5},  {9002, 5, 0}, {1005, 2, 0},  {5001, 2, 0},  {6005, 7, 0},
      {1001, 201, 0}, {1, 0, 0},     {0, 1, 0},    {10000, 1, 0}, {1500, 2, 0},  {27, 4, 0},
      {27, 5, 3},     {27, 6, 3},    {27, 10, 3},  {44, 3, 44},   {44, 5, 3},    {79, 4, 0},
      {79, 6, 3},     {81, 4, 8},    {189, 5, 8},  {189, 6, 2},   {189, 7, 3},   {189, 8, 0},
      {97, 8, 3},     {25, 4, 2},    {130, 4, 7},  {64, 4, 1},    {64, 5, 13},   {64, 7, 10},
      {64, 9, 2},     {64, 6, 0},    {174, 7, 3},  {174, 8, 3},   {174, 4, 0},   {174, 6, 0},
      // The particles of a part: count, radius, life span.
      {10, 10, 2},    {10, 11, 3},
      // The particle domain: end time, removal distance, smoothing flag.
      {132, 8, 3},    {132, 21, 2},  {132, 7, 0},  {132, 3, 0},
      // The detonation point, its time and radius; its integer fields.
      {134, 3, 2},    {134, 5, 2},   {134, 6, 3},  {134, 7, 2},   {134, 8, 0},
      // Sub-domain reals R1..R22 are fields 7..28.
      {7001, 12, 3},  {7001, 13, 4}, {7001, 14, 5}, {7001, 15, 0}, {7001, 17, 1},
      {7002, 16, 0},  {7002, 18, 5}, {7002, 21, 3}, {7002, 22, 1}, {7003, 14, 5},
      {7003, 15, 0},  {7003, 16, 0}, {7004, 12, 3}, {7004, 8, 0},
      // MAT_FLUID: density, bulk modulus, viscosity, cut-off, shear stiffness.
      {1008, 2, 4},   {1008, 3, 5},  {1008, 4, 11}, {1008, 5, 5},  {1008, 9, 5},
      {1008, 6, 0},
      // The explosive: JWL pressures and energy, the detonation point's
      // lengths, time, speed and pressure; the emitter speed.
      {9004, 2, 5},   {9004, 3, 5},  {9004, 4, 0}, {9004, 6, 0},  {9004, 7, 5},  {9004, 8, 0},
      {85, 1, 2},     {85, 3, 2},    {85, 4, 3},   {85, 5, 7},    {85, 6, 2},    {85, 7, 5},
      {85, 8, 0},     {95, 1, 0},    {95, 2, 0},   {95, 3, 7},
      // The SPH domain's box corners; its wall codes.
      {156, 1, 2},    {156, 6, 2},   {156, 7, 0},  {156, 12, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(field_quantity_(c.id, c.field), c.quantity) << c.id << " field " << c.field;
}

// Ordinary keywords without any described field cannot be converted; the
// families warn instead, CURVE names its own quantities.
TEST_F(FieldUnits, KeywordsWithoutADescribedField) {
  for (int32_t id : {37, 145, 149, 190, 214}) EXPECT_TRUE(field_unit_unknown_(id)) << id;
  for (int32_t id : {1, 21, 23, 27, 52, 81, 174, 189, 192, 1008, 6005, 0, 1000, 10000})
    EXPECT_FALSE(field_unit_unknown_(id)) << id;
}

TEST_F(FieldUnits, HistoryVariables) {
  EXPECT_EQ(history_quantity_(2, 6), 5);
  EXPECT_EQ(history_quantity_(5, 17), 8);
  EXPECT_EQ(history_quantity_(34, 12), 2);
  EXPECT_EQ(history_quantity_(33, 13), 0);
  EXPECT_EQ(history_quantity_(60, 1), 0);
}

TEST_F(FieldUnits, FamilyMemberWithoutARowWarnsOnceNamingTheCommand) {
  const int32_t file = add_input_file_name_("deck.k");
  add_keyword_position_record_(9, file, 12, 0);   // the MAT_TRIP command
  add_keyword_position_record_(78, file, 30, 0);  // the PROP_DAMAGE_MTSB command
  error_code_(1048, 1, 0, 0);
  EXPECT_EQ(converted(1048, 2, 1000.0), 1000.0);
  EXPECT_EQ(converted(1048, 3, 2e9), 2e9);
  // A row with a field no quantity code describes: silent while that field
  // is 0, one warning once it is not (bn of MTSB is per unit pressure).
  error_code_(6007, 1, 0, 0);
  EXPECT_EQ(converted(6007, 8, 0.0), 0.0);
  EXPECT_EQ(converted(6007, 8, 5e-9), 5e-9);
  EXPECT_EQ(converted(6007, 10, 5e-9), 5e-9);
  // Members whose reals are all plain numbers have nothing to convert.
  EXPECT_EQ(converted(6005, 7, 0.3), 0.3);
  EXPECT_EQ(converted(6013, 7, 0.3), 0.3);
  EXPECT_EQ(converted(6015, 7, 0.3), 0.3);
  // Not in a conversion block, or already in the model's system: nothing to say.
  EXPECT_EQ(converted(1010, 2, 1.0, kUnitSystemNone), 1.0);
  EXPECT_EQ(converted(1010, 2, 1.0, kUnitSystemMmTonS), 1.0);
  // Keywords outside the families keep their values without a warning.
  EXPECT_EQ(converted(27, 4, 1e6), 1e6);

  const std::vector<std::string> records = error_records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0],
            "#W#MAT_TRIP#deck.k#      12#Unit system conversion requires data type information#");
  EXPECT_EQ(records[1],
            "#W#PROP_DAMAGE_MTSB#deck.k#      30#Unit system conversion requires "
            "data type information#");
}

TEST_F(FieldUnits, MaterialDirectionsAreNeverConverted) {
  for (int32_t id : {5001, 5002, 5003})
    for (int32_t f = 1; f <= 16; ++f) EXPECT_EQ(converted(id, f, 2.0), 2.0);
}

// Every field a unit table converts is a real field of that command's cards
// (integer fields hold IDs and flags, which are never converted).
TEST_F(FieldUnits, ConvertedFieldsAreRealFieldsOfTheirCommands) {
  // Integer fields the tables give a quantity: the card reader never converts
  // integer fields, so these entries have no effect.
  const std::set<std::pair<int32_t, int32_t>> integer_fields = {
      {24, 1}, {63, 2}};
  std::set<int32_t> seen;
  for (const KeywordEntry& e : keyword_table()) {
    const int32_t id = keyword_unit_table_id(e);
    if (!seen.insert(id).second) continue;
    const int32_t fields = keyword_field_count(e);
    for (int32_t f = 1; f <= 200; ++f) {
      if (field_quantity_(id, f) == 0) continue;
      EXPECT_LE(f, fields) << e.name << " field " << f;
      if (integer_fields.count({id, f}) == 0)
        EXPECT_EQ(keyword_field_type(e, f), 'e') << e.name << " field " << f;
    }
  }
}

TEST_F(FieldUnits, UnitWordsBecomeCodesInPlace) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"1,MMTONS", "1, 2    "},
      {"VELOCITY", " 7      "},
      {"ACCELERATION", " 9          "},
      {"STRESS", " 5    "},
      {"FORCE", " 10  "},
      {"DISPLACEMENT", " 2          "},
      {"MM/TON/S", " 2      "},
      {"M/KG/S", "M/KG/S"},
      {"1, SI, 2", "1,  1, 2"},
      {"      10     IPS       5", "      10      4        5"},
  };
  for (const auto& c : cases) EXPECT_EQ(replaced(c.in), line160(c.out)) << c.in;
}

TEST_F(FieldUnits, WordsInsideOtherWordsStay) {
  for (std::string_view text :
       {"BASIC", "SIZE", "MASSIVE", "TIMES", "1,XSI", "ABC_STRESS", "results/SI/file.bin"})
    EXPECT_EQ(replaced(text), line160(text)) << text;
}

TEST_F(FieldUnits, ProtectedWordsAndWordsPastColumn80Stay) {
  std::vector<int32_t> protect(160, 0);
  protect[3] = 1;  // the word starting in column 4
  EXPECT_EQ(replaced("1, MASS, TIME", protect), line160("1, MASS,  3  "));
  const std::string late = std::string(80, ' ') + "MASS";
  EXPECT_EQ(replaced(late), line160(late));
  const std::string at80 = std::string(79, ' ') + "MASS";
  EXPECT_EQ(replaced(at80), line160(std::string(79, ' ') + " 1  "));
}

TEST_F(FieldUnits, MaterialLibraryLines) {
  EXPECT_EQ(tokens(replaced2("7850 DENSITY")), (std::vector<std::string>{"7850", "4"}));
  EXPECT_EQ(tokens(replaced2("mass")), (std::vector<std::string>{"1"}));
  EXPECT_EQ(tokens(replaced2("MASS 1")), (std::vector<std::string>{"1", "1"}));
  EXPECT_EQ(tokens(replaced2("IPS 200")), (std::vector<std::string>{"4", "200"}));
  EXPECT_EQ(tokens(replaced2("MMMGMS MMGMS")), (std::vector<std::string>{"8", "7"}));
  for (std::string_view kept : {"a = MASS", "MASS # note", "\"MASS\"", "*MAT_ELASTIC"})
    EXPECT_EQ(replaced2(kept), line160(kept)) << kept;
}

// Every length of a contact (the penetration offsets and the largest
// penetration offset) and its sticking strength (a stress: the tension gap is
// strength over stiffness) follow the deck's units; the array and the table
// readers agree.
TEST_F(FieldUnits, ContactLengthsAndStickingStrengthAreConverted) {
  struct Case {
    int32_t field;
    double si, mmtons;
  };
  const Case cases[] = {
      {9, 1.0, 1.0e-9},   // penalty stiffness, stress per length: Pa/m -> MPa/mm
      {10, 2.0, 2.0},     // activation time
      {16, 1.5, 1500.0},  // initial penetration offset
      {17, 1.5, 1500.0},  // largest initial penetration
      {18, 1.5, 1500.0},  // largest penetration offset
      {22, 20.0, 20.0},   // edge angle, degrees
      {25, 3.0e6, 3.0},   // sticking strength, Pa -> MPa
      {26, 0.5, 0.5},     // friction work to heat, a fraction
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(converted(110, c.field, c.si), c.mmtons) << c.field;
    EXPECT_EQ(field_table_quantity_(110, c.field), field_quantity_(110, c.field)) << c.field;
  }
}

// The spot-weld cards carry lengths (tolerance, gap limits, R, h), a mass, a
// stiffness, two strengths and two fracture energies: read in SI into
// MMTONS a metre becomes 1000 mm, a kilogram 1e-3 t, N/m 1e-3 N/mm, a newton
// stays and a joule becomes 1000 N mm. Table command and property agree.
TEST_F(FieldUnits, SpotWeldCardsConvertEachQuantity) {
  const struct { int32_t id, first_length; } commands[] = {{146, 6}, {181, 2}};
  for (const auto& c : commands) {
    SCOPED_TRACE(c.id);
    const int32_t r = c.id == 146 ? 9 : 2;  // the field of R
    for (int32_t f = c.first_length; f <= r + 1; ++f)
      EXPECT_DOUBLE_EQ(converted(c.id, f, 1.0), 1000.0) << f;
    EXPECT_DOUBLE_EQ(converted(c.id, r + 2, 1.0), 1e-3);    // m
    EXPECT_DOUBLE_EQ(converted(c.id, r + 3, 1.0), 1e-3);    // k
    EXPECT_DOUBLE_EQ(converted(c.id, r + 4, 1.0), 1.0);     // Fn
    EXPECT_DOUBLE_EQ(converted(c.id, r + 5, 1.0), 1.0);     // Ft
    EXPECT_DOUBLE_EQ(converted(c.id, r + 6, 1.0), 1000.0);  // Wn
    EXPECT_DOUBLE_EQ(converted(c.id, r + 7, 1.0), 1000.0);  // Wt
  }
}

// The pre-stressed bolt's start and end times, the bolt failure's force and
// energy limits (SI into MMTONS: seconds stay, newtons stay, a joule becomes
// 1000 N mm); the IDs and the scale factor stay as given.
TEST_F(FieldUnits, BoltTimesAndLimitsConvert) {
  const struct {
    int32_t id, field;
    double expected;
  } cases[] = {{84, 1, 2.0},  {84, 4, 2.0},     {84, 5, 2.0},  {84, 6, 2.0},
               {84, 7, 2.0},  {209, 1, 2.0},    {209, 3, 2.0}, {209, 4, 2.0},
               {209, 5, 2.0}, {209, 6, 2000.0}, {139, 5, 2.0}, {139, 4, 2.0}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(converted(c.id, c.field, 2.0), c.expected) << c.id << " field " << c.field;
  EXPECT_EQ(field_quantity_(84, 5), 3);
  EXPECT_EQ(field_quantity_(84, 6), 3);
  EXPECT_EQ(field_quantity_(209, 4), 10);
  EXPECT_EQ(field_quantity_(209, 5), 10);
  EXPECT_EQ(field_quantity_(209, 6), 6);
  EXPECT_FALSE(field_unit_unknown_(84));
  EXPECT_FALSE(field_unit_unknown_(209));
}

// The springback card's times and energy (SI into MMTONS: seconds stay, a
// joule becomes 1000 N mm); its tolerance, factor and switch stay.
TEST_F(FieldUnits, SpringbackTimesAndEnergyConvert) {
  EXPECT_EQ(field_quantity_(40, 2), 3);
  EXPECT_EQ(field_quantity_(40, 4), 3);
  EXPECT_EQ(field_quantity_(40, 5), 6);
  for (int32_t field : {1, 3, 6}) EXPECT_EQ(field_quantity_(40, field), 0) << field;
  EXPECT_DOUBLE_EQ(converted(40, 5, 2.0), 2000.0);
  EXPECT_DOUBLE_EQ(converted(40, 2, 2.0), 2.0);
  EXPECT_FALSE(field_unit_unknown_(40));
}

// Composites, geometries, the ignition sphere and the mesh grading: every
// modulus, strength, density, length and time converts; ratios, exponents,
// angles and directions stay. The composites and MAT_ORTHOTROPIC_2 had no row
// (their values stayed in the block's units, with a warning).
TEST_F(FieldUnits, ModuliStrengthsLengthsAndTimesConvertByTheirQuantity) {
  constexpr double kDensity = 1e-12, kStress = 1e-6, kLength = 1e3, kPlain = 1.0;
  struct Case {
    int32_t id, field;
    double factor;
  } cases[] = {
      // MAT_COMPOSITE_DAMAGE: density, e11..e33, nu21, g12, smod, xt, s31, sffc, phic, eref, x0, xn.
      {1023, 2, kDensity}, {1023, 3, kStress}, {1023, 5, kStress}, {1023, 6, kPlain},
      {1023, 10, kStress}, {1023, 14, kStress}, {1023, 15, kStress}, {1023, 24, kStress},
      {1023, 25, kStress}, {1023, 26, kPlain}, {1023, 33, kPlain}, {1023, 52, kLength},
      {1023, 54, kLength}, {1023, 55, kPlain}, {1023, 58, kPlain},
      // MAT_ORTHOTROPIC_2: matrix E, nu, fibre E, x0, xn, alpha, eta, Wc, sig_fail.
      {1025, 2, kDensity}, {1025, 3, kStress}, {1025, 4, kPlain}, {1025, 5, kStress},
      {1025, 9, kLength}, {1025, 11, kLength}, {1025, 12, kPlain}, {1025, 15, kPlain},
      {1025, 18, kPlain}, {1025, 20, kStress}, {1025, 21, kStress}, {1025, 22, kPlain},
      // MAT_COMPOSITE and MAT_COMPOSITE_WOVEN: Ea, Ec, nuba, Gab, Sat, Sffc, elim, eref, am1, phic.
      {1036, 3, kStress}, {1036, 5, kStress}, {1036, 9, kPlain}, {1036, 12, kStress},
      {1036, 15, kStress}, {1036, 22, kStress}, {1036, 23, kPlain}, {1036, 28, kPlain},
      {1036, 29, kPlain}, {1036, 36, kPlain}, {1037, 5, kStress}, {1037, 22, kStress},
      // Geometries: the sphere's inner radius, the pipe's end radii and its sector
      // direction, the EFP's outer radius, the specimen's radii, the plane's point,
      // normal and tolerance.
      {3002, 14, kLength}, {3003, 18, kLength}, {3003, 19, kLength}, {3003, 20, kPlain},
      {3004, 10, kLength}, {3004, 18, kLength}, {3007, 17, kLength}, {3009, 12, kLength},
      {3009, 13, kPlain}, {3009, 16, kLength},
      // POWDER_BURN_IGNITE: the sphere's centre and radius, the ignition time (a
      // second in both systems), once converted as a length and the radius as a
      // temperature.
      {120, 11, kLength}, {120, 12, kPlain}, {120, 13, kLength},
      // REDISTRIBUTE_MESH_CARTESIAN: the uniform share c4 stays below 1, the
      // three coordinates of the centre convert (once c4 and x only).
      {153, 8, kPlain}, {153, 10, kLength}, {153, 11, kLength}, {153, 12, kLength},
      // MAT_HSS: the softening's reference length and stress beside its
      // thresholds and rates.
      {1050, 18, kPlain}, {1050, 22, kLength}, {1050, 23, kStress}, {1050, 25, kPlain},
      // Coordinate systems by points: the origin and both points convert; the
      // directions of the system that follows the material do not.
      {4004, 2, kLength}, {4004, 9, kLength}, {4004, 14, kLength}, {4006, 4, kLength},
      {4006, 9, kPlain}};
  for (const Case& c : cases) {
    const double value = 2.5;
    EXPECT_NEAR(converted(c.id, c.field, value), value * c.factor, value * c.factor * 1e-14)
        << c.id << " field " << c.field;
  }
  // A strain rate is per second in both systems: the rate rows hold.
  EXPECT_EQ(field_quantity_(1036, 28), 12);
  EXPECT_EQ(field_quantity_(1023, 33), 0);
  EXPECT_EQ(field_quantity_(120, 12), 3);
  EXPECT_EQ(field_quantity_(120, 14), 8);
  EXPECT_EQ(field_quantity_(1050, 26), 12);
}

// Times beside converted times: the start time of TIME (compared with its
// converted end time) and the end time of an air blast, both once read as
// written; the blast's charge is kg of TNT in every system.
TEST_F(FieldUnits, StartAndEndTimesConvertLikeTheOtherTimes) {
  EXPECT_DOUBLE_EQ(converted(21, 1, 5.0, kUnitSystemMmKgMs), 5.0e-3);
  EXPECT_DOUBLE_EQ(converted(21, 6, 2.0, kUnitSystemMmKgMs), 2.0e-3);
  EXPECT_DOUBLE_EQ(converted(148, 12, 3.0, kUnitSystemMmKgMs), 3.0e-3);
  EXPECT_DOUBLE_EQ(converted(148, 5, 3.0, kUnitSystemMmKgMs), 3.0);  // mm both
  EXPECT_EQ(converted(148, 4, 8.0, kUnitSystemMmKgMs), 8.0);
}

// Materials, damage properties and the prepacked spheres an engineer includes
// from a library written in SI, read into an MMTONS model: each field by its
// quantity (times and rates from MMKGMS, where they differ from seconds).
TEST_F(FieldUnits, LibraryMaterialsConvertEachFieldByItsQuantity) {
  constexpr int32_t kSi = kUnitSystemSi, kMs = kUnitSystemMmKgMs;
  constexpr double kDensity = 1e-12, kStress = 1e-6, kLength = 1e3, kPlain = 1.0,
                   kViscosity = 1e-6, kHeatCapacity = 1e6, kMsTime = 1e-3, kMsRate = 1e3;
  const double kToughness = 1e-6 * std::sqrt(1e3);  // Pa m^0.5 in MPa mm^0.5
  struct Case {
    int32_t id, field, from;
    double factor;
  } cases[] = {
      // MAT_FORMING: density, E, xi, e11, the back stresses s11, s33.
      {1006, 2, kSi, kDensity}, {1006, 3, kSi, kStress}, {1006, 10, kSi, kPlain},
      {1006, 17, kSi, kPlain}, {1006, 20, kSi, kStress}, {1006, 22, kSi, kStress},
      // MAT_GRANULAR: E; the damage constant B0.
      {1007, 3, kSi, kStress}, {1007, 13, kSi, kPlain},
      // MAT_TISSUE_DISPERSED: mu, zeta, kappa, (A/H0), (B/R0), Ef, theta.
      {1030, 3, kSi, kStress}, {1030, 9, kSi, kPlain}, {1030, 11, kSi, kStress},
      {1030, 18, kSi, kPlain}, {1030, 19, kSi, kPlain}, {1030, 20, kSi, kStress},
      {1030, 22, kSi, kPlain},
      // MAT_POWDER_BURN: cv, gamma, e0, pi, ti, A, B, n.
      {1039, 9, kSi, kHeatCapacity}, {1039, 10, kSi, kPlain}, {1039, 11, kSi, kPlain},
      {1039, 15, kSi, kStress}, {1039, 16, kMs, kMsTime}, {1039, 18, kSi, kStress},
      {1039, 19, kSi, kStress}, {1039, 20, kSi, kPlain},
      // MAT_HYBRIX: glue stiffness, eps_gap, p_buckling.
      {1043, 9, kSi, kStress}, {1043, 10, kSi, kPlain}, {1043, 12, kSi, kPlain},
      // MAT_GLASS: c, c_dec, sig_c, K_c, t_c, a_c.
      {1047, 9, kSi, kViscosity}, {1047, 10, kMs, kMsTime}, {1047, 11, kSi, kStress},
      {1047, 12, kSi, kToughness}, {1047, 13, kMs, kMsTime}, {1047, 14, kSi, kPlain},
      // MAT_MCC: Poisson's ratio in field 3, e0, K_min, cp.
      {1049, 3, kSi, kPlain}, {1049, 12, kSi, kPlain}, {1049, 13, kSi, kStress},
      {1049, 14, kSi, kStress},
      // MAT_MMC_OST: G, sig_c, cap_0, c1_f, cap_f, soft, K1, K3, yield, edot_0, d, d_dec.
      {1055, 3, kSi, kStress}, {1055, 9, kSi, kStress}, {1055, 12, kSi, kStress},
      {1055, 13, kSi, kPlain}, {1055, 14, kSi, kStress}, {1055, 16, kSi, kPlain},
      {1055, 17, kSi, kStress}, {1055, 19, kSi, kStress}, {1055, 20, kSi, kPlain},
      {1055, 24, kMs, kMsRate}, {1055, 26, kSi, kViscosity}, {1055, 27, kMs, kMsTime},
      // MAT_MHJC: B, S_max, f_c, f_t, edot_0, p_c, mu_c, p_l, K1, K3.
      {1059, 9, kSi, kPlain}, {1059, 12, kSi, kPlain}, {1059, 13, kSi, kStress},
      {1059, 14, kSi, kStress}, {1059, 15, kMs, kMsRate}, {1059, 20, kSi, kStress},
      {1059, 21, kSi, kPlain}, {1059, 22, kSi, kStress}, {1059, 25, kSi, kStress},
      {1059, 27, kSi, kStress},
      // MAT_TOLVA: E, beta; MAT_FUNCTION_HYPER: density only.
      {1064, 3, kSi, kStress}, {1064, 33, kSi, kPlain}, {1065, 2, kSi, kDensity},
      {1065, 3, kSi, kPlain},
      // MAT_BATTERY: E, epsp_trig, heat and gas energy per volume, gas mass per
      // volume, release time.
      {1066, 3, kSi, kStress}, {1066, 11, kSi, kPlain}, {1066, 12, kSi, kStress},
      {1066, 13, kSi, kStress}, {1066, 14, kSi, kDensity}, {1066, 15, kMs, kMsTime},
      // MAT_FABRIC_ISOTROPIC: xi, c, cdec.
      {1067, 9, kSi, kPlain}, {1067, 17, kSi, kViscosity}, {1067, 18, kMs, kMsTime},
      // MAT_EXPLOSIVE_INITIATION: G, K, gamma, A, B, n, e_b, p_b, t_b, alpha, l_ref.
      {1068, 3, kSi, kStress}, {1068, 9, kSi, kStress}, {1068, 10, kSi, kPlain},
      {1068, 11, kSi, kStress}, {1068, 12, kSi, kStress}, {1068, 13, kSi, kPlain},
      {1068, 15, kSi, kStress}, {1068, 18, kSi, kStress}, {1068, 19, kMs, kMsTime},
      {1068, 20, kSi, kPlain}, {1068, 25, kSi, kLength},
      // Damage: ZEK_GENERAL Azek, Bzek, Czek, Wzek; MTSB an, a1; CL (0/45/90)
      // Wc0..Wc90 with and without regularisation (ratio0 not read there); the
      // shear band's h0 and decay time h4; the regularised models' eps0 and
      // their reference element size ratio0.
      {6004, 7, kSi, kPlain}, {6004, 8, kSi, kStress}, {6004, 9, kSi, kPlain},
      {6004, 10, kSi, kStress}, {6007, 7, kSi, kPlain}, {6007, 9, kMs, kMsTime},
      {6010, 7, kSi, kStress}, {6010, 9, kSi, kStress}, {6017, 8, kSi, kStress},
      {6017, 10, kSi, kPlain}, {6011, 7, kSi, kPlain}, {6011, 11, kMs, kMsTime},
      {6016, 12, kMs, kMsRate}, {6016, 16, kSi, kLength}, {6014, 8, kSi, kLength},
      {6014, 9, kSi, kPlain}, {6019, 10, kSi, kLength}, {6019, 8, kSi, kPlain},
      // The Hoek-Brown confining stress of zero dilation; the HSS series spring
      // stiffness and its squared-pressure coefficient (per stress, as written);
      // the smallest burn rate of an ignition (a recession speed).
      {1042, 14, kSi, kStress}, {1050, 24, kSi, kStress}, {1050, 16, kSi, kPlain},
      {120, 15, kSi, kLength},
      // COMPONENT_SPHERE_PREPACKED: the geometry ID, r, d, r2.
      {2007, 10, kSi, kPlain}, {2007, 11, kSi, kLength}, {2007, 12, kSi, kLength},
      {2007, 14, kSi, kLength}};
  for (const Case& c : cases) {
    const double value = 2.5;
    EXPECT_NEAR(converted(c.id, c.field, value, c.from), value * c.factor,
                value * c.factor * 1e-14)
        << c.id << " field " << c.field;
  }
  // Temperatures: the ignition and grain temperatures, the battery trigger,
  // the regularised J-C T0 and Tm.
  for (const auto& [id, field] : {std::pair{1039, 14}, {1039, 21}, {1066, 10}, {6016, 13},
                                  {6016, 14}})
    EXPECT_EQ(field_quantity_(id, field), 8) << id << " field " << field;
}

// A field no quantity code describes is read as written and warns once it
// holds a value: k1 of the exponential tissue fibre law (0 there is silent).
TEST_F(FieldUnits, TissueFibreFactorWarnsOnlyWithAValue) {
  const int32_t file = add_input_file_name_("deck.k");
  add_keyword_position_record_(9, file, 4, 0);
  error_code_(1030, 1, 0, 0);
  EXPECT_EQ(converted(1030, 18, 0.0), 0.0);
  EXPECT_NEAR(converted(1030, 20, 1e8), 100.0, 1e-12);
  EXPECT_TRUE(error_records().empty());
}

TEST_F(FieldUnits, TissueFibreFactorWithAValueWarns) {
  const int32_t file = add_input_file_name_("deck.k");
  add_keyword_position_record_(9, file, 4, 0);
  error_code_(1030, 1, 0, 0);
  EXPECT_EQ(converted(1030, 18, 2e4), 2e4);
  const std::vector<std::string> records = error_records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], "#W#MAT_TISSUE_DISPERSED#deck.k#       4#Unit system conversion "
                        "requires data type information#");
}
