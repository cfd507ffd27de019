// Material cards of the types 20 to 68 read from decks and processed by
// init_mat_data_: records, derived values, switches and GPU rule against
// values worked by hand; the concrete derivations as tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curves.h"
#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "materials/jwl.h"
#include "materials/cards/material_derivations.h"
#include "materials/models/particle_device_hjc_concrete.h"
#include "materials_entry.h"
#include "model_entry.h"
#include "model_tables.h"
#include "parameters/parameter_test_support.h"
#include "support/scratch_run.h"
#include "units_system.h"

namespace {

// The words that SetUp clears and the Switches test compares in full, so a material type that sets
// one too many fails just like one that misses its own. A switch left out of this list goes
// unchecked.
constexpr int kSwitches[] = {kCreepPresent,         kChemicalEnergy,        kPowderBurnPresent,
                             kTripResultColumns,    kTripMaterialPresent,   kHeatTransferActive,
                             kThermalRunawayCount,  kFractureEnergyTracked, kBrittleDamageOn,
                             kStressCrackDirection, kStrainCrackDirection};

// Runs the body of a deck through the reader and init_mat_data_, then lets a test look at the
// parameter record, the function record, the echoed lines and the split flag. The decks here
// define one material, and slot and function_slot look at the first material's record.
class LaterCards : public ParameterTest {
 protected:
  void SetUp() override {
    ParameterTest::SetUp();
    ig(kLogFilesFlag) = 1;
    for (int w : kSwitches) ig(w) = 0;
  }
  void process(const std::string& body, int32_t unit_system = 0) {
    read_deck_text("*KEYWORD\n" + body + "*END\n");
    // Set by the test after the deck is read and before the scale factors are worked out, so the
    // factors belong to the system the case asks for.
    ig(kModelUnitSystem) = unit_system;
    unit_system_scale_factors_();
    // Curves and functions must be ready before the materials: cards name them by user ID, while
    // the material record holds their internal index or a value taken from them. Decks without
    // either skip the step.
    if (keyword_command_count(kKeywordCurve) + keyword_command_count(kKeywordFunction) > 0)
      init_load_curve_();
    ig(kMaterialCount) = keyword_command_count(kKeywordMat);
    // Room for one material more than the deck has. With one material that makes 2 types and 400
    // entries each of parameters and function references, 200 to a material.
    const int64_t m = int64_t{ig(kMaterialCount)} + 1;
    db_expand(slot::ip_mat_i2u, m);
    db_expand(slot::ip_mat_type, m);
    db_expand(slot::ip_mat_parm, 200 * m);
    db_expand(slot::ip_mat_fcn, 200 * m);
    // Remembers how many lines were there before the materials are processed, so that new_info
    // returns just what init_mat_data_ added.
    info_start_ = info_lines().size();
    // Cleared first because init_mat_data_ reports through it: 1 after the ceramic of the elastic
    // limit tests, 0 after a type that doesn't ask for splitting.
    split_ = 0;
    init_mat_data_(split_);
  }
  std::vector<std::string> new_info() const {
    std::vector<std::string> all = info_lines();
    return {all.begin() + static_cast<long>(info_start_), all.end()};
  }
  // Parameter numbers count from 0 and db_at from 1, hence the + 1: slot(0) is entry 1. The
  // function shares its name with the scope slot, but a name before :: is never looked up as a
  // function, so slot::ip_mat_parm still means the scope.
  static double slot(int32_t k) { return db_at(slot::ip_mat_parm, k + 1); }
  static int32_t function_slot(int32_t k) { return db_at(slot::ip_mat_fcn, k + 1); }

  size_t info_start_ = 0;
  int32_t split_ = 0;
};

// Builds an echo line as the log shows it: two blanks, the label, blanks up to 30 characters, then
// the value. The resize would cut a label longer than 28 characters; "Young's modulus (curve ID)"
// has 26 and fits.
std::string row(const std::string& label, const std::string& value) {
  std::string line = "  " + label;
  line.resize(30, ' ');
  return line + value;
}

// Thermal property 5, which the cards ending in "0, 5" refer to; those decks must append it.
const char* kThermal = "*PROP_THERMAL\n5, 1.0e-5, 450.0, 50.0, 0.0, 293.0, 0.0, 1\n";
// The first ordinate, 50, is the value a modulus takes when a card gives this curve in its place;
// the expected 50.0 / 2.4 and 50.0 / 2.6 rest on it.
const char* kCurve5 = "*CURVE\n5\n0.0, 50.0\n0.1, 70.0\n";
// The stress cards of the hot-forming models, the needed defaults left 0
// (legacy: c_s1 and edot_min; the other: edot_off).
const char* kHotFormingLegacy =
    "100.0, 10.0, 0, 20.0, 80.0, 5.0, 0.01, 0.001\n0.5, 2.0, 10.0, 3e5\n";
const char* kHotForming = "100.0, 10.0, 150.0, 20.0, 10.0, 3e5\n";
// The dislocation cards of the Ostrel model, its Burgers vector curve 5.
const char* kOstrel =
    "6.25, 7.25, 8.25, 9.25, 10.25, 11.25, 12.25, 13.25\n"
    "14.25, 15.25, 16.25, 17.25, 18.25, 19.25, 20.25, 21.25\n"
    "22.25, 23.25, 24.25, 25.25, 26.25, 5.0\n";

// ---- Records against values worked by hand ---------------------------------------------

struct SlotValue {
  // Counts from 0, both for LaterCards::slot and for the plain array of the concrete derivations.
  int32_t slot;
  double value;
};
struct RecordCase {
  std::string name;
  std::string deck;
  // 1 in the cases named si and 7 in those named mmgms. The unit of energy there is a g mm²/ms², a
  // thousandth of a joule, so the gas constant 8.3144598 becomes 8314.4598. A rate of 1 per second
  // becomes 0.001 per millisecond, so slot 12 goes from 0.1 to 1e-4.
  int32_t unit_system;
  // Lists the values that are derived, defaulted or of special interest, not the whole record.
  std::vector<SlotValue> slots;
};
class Records : public LaterCards, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(Records, HoldTheValuesWorkedByHand) {
  const RecordCase& c = GetParam();
  process(c.deck, c.unit_system);
  // The tolerance is relative and uses the size of the expected value, as several are negative and
  // a negative tolerance could never be met. An expected 0 would have to match exactly.
  for (const SlotValue& s : c.slots)
    EXPECT_NEAR(slot(s.slot), s.value, 1e-12 * std::fabs(s.value)) << "slot " << s.slot;
}

const double kPi = 3.14159265358979323846;
// The second exponential adds nothing: with an exponent of 1 and omega 0.5 its factor is 1 - 0.5 -
// 0.5 = 0, so the 10.0 in the cards leaves no trace and the value is about 6.18.
const double kJwlBulk = 3.375 * 100.0 * std::exp(-4.0);  // (4 - 0.5 - 0.125) A e^-4

// Some of the numbers: the HJC slope is (0.8 - 0.016) / (0.1 - 0.001). Mooney-Rivlin has E = 6
// (0.3 + 0.1) = 2.4 and, with K = 2000, Poisson's ratio (3K - E) / 6K. The tissue takes the larger
// of its shear modulus 5 and half the fibre modulus, so 4 gives 5 and 30 gives 15.
// Zerilli-Armstrong adds 10 over the root of the grain size to 100: 105 for size 4, 110 for the
// default 1. A limit given as 0 often becomes 1e20, which means no limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, Records,
    ::testing::Values(
        RecordCase{"hjc_defaults_and_compaction_slope",
                   "*MAT_HJC_CONCRETE\n1, 2400.0, 1.0\n0.8, 1.6, 0.6, 0.007, 30.0, 4.0, 0, 0.01\n"
                   "7.0, 0.016, 0.001, 0.8, 0.1, 0.0, 0.0, 8.0\n",
                   0,
                   {{19, 1e20}, {26, 0.784 / 0.099}, {12, 1.0}}},
        RecordCase{"multilayer_angles_in_radians_and_strain_signs",
                   "*MAT_MULTILAYER_ORTHOTROPIC\n1, 1500.0, 1e9, 2e9, 1e8, 0.3\n"
                   "3e9, 1e8, 1e8, 0.2, 0.2, -0.01, 0.02, 2\n1, 90.0, -45.0\n",
                   0,
                   {{15, kPi / 2}, {16, -kPi / 4}, {11, 0.01}, {12, -0.02}, {80, 2.0}}},
        RecordCase{
            "granular_cap_modulus_from_its_curve",
            std::string("*MAT_GRANULAR_CAP\n1, 1800.0, fcn(5), 0.2\n0, 0, 0.5, 0.2\n") + kCurve5,
            0,
            {{1, 50.0}, {42, 50.0 / 2.4}, {43, 50.0 / 1.8}, {10, 1e20}}},
        RecordCase{"mooney_rivlin_small_strain_constants",
                   "*MAT_MOONEY_RIVLIN\n1, 1100.0, 2000.0\n0.3, 0.1\n",
                   0,
                   {{1, 2.4}, {2, (6000.0 - 2.4) / 12000.0}, {43, 2000.0}}},
        // The bulking limit (slot 21) never sets the failure type: it comes
        // from slot 22 only, 3 when not given.
        RecordCase{"ceramic_failure_type_with_a_bulking_limit",
                   "*MAT_CERAMIC\n1, 3700.0, 90.0e9\n2.0e9, 1.0, 0.2e9, 0.5, 0.1\n"
                   "130.0e9, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.05\n1\n",
                   0,
                   {{21, 0.05}, {22, 1.0}, {79, 8.0}, {80, 1.0}, {81, 2.0e9}, {11, 1.0e9}}},
        RecordCase{"ceramic_default_failure_type_with_a_bulking_limit",
                   "*MAT_CERAMIC\n1, 3700.0, 90.0e9\n2.0e9, 1.0, 0.2e9, 0.5, 0.1\n"
                   "130.0e9, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 2.0\n",
                   0,
                   {{21, 2.0}, {22, 3.0}, {80, 3.0}}},
        RecordCase{"tissue_fibre_modulus_below_twice_the_shear_modulus",
                   "*MAT_TISSUE_DISPERSED\n1, 1000.0, 5.0\n0.1, 0.2, 7.0\n0, 0, 0, 4.0\n",
                   0,
                   {{42, 5.0}, {43, 7.0}}},
        RecordCase{"tissue_fibre_modulus_above",
                   "*MAT_TISSUE_DISPERSED\n1, 1000.0, 5.0\n0.1, 0.2, 7.0\n0, 0, 0, 30.0\n",
                   0,
                   {{42, 15.0}, {43, 7.0}}},
        RecordCase{"bergstrom_boyce_legacy_start_stiffness",
                   "*MAT_BERGSTROM_BOYCE\n1, 1100.0, 2000.0\n1.0\n",
                   0,
                   {{1, 3.0}, {2, 0.49}, {42, 1.0}, {43, 2000.0}}},
        RecordCase{"bergstrom_boyce_start_stiffness",
                   "*MAT_BB\n1, 1100.0, 5000.0\n2.0\n",
                   0,
                   {{1, 6.0}, {2, 0.49}, {42, 2.0}, {43, 5000.0}, {20, 1.0}}},
        RecordCase{
            "zerilli_armstrong_grain_size_default",
            std::string("*MAT_ZA\n1, 7850.0, 2e11, 0.3, 0, 5\n100.0, 10.0, 0.0\n") + kThermal,
            0,
            {{8, 1.0}, {29, 110.0}, {18, 1.0}}},
        RecordCase{
            "zerilli_armstrong_grain_size",
            std::string("*MAT_ZA\n1, 7850.0, 2e11, 0.3, 0, 5\n100.0, 10.0, 4.0\n") + kThermal,
            0,
            {{29, 105.0}}},
        RecordCase{"fabric_angles_in_radians",
                   "*MAT_FABRIC\n1, 1000.0, 1e9, 0.3\n1e9, 0.1, 0.2, 0.3\n"
                   "90.0, 30.0, 0, 0, 0.6, 0.4\n",
                   0,
                   {{14, kPi / 2}, {15, kPi / 6}, {10, 1e20}}},
        RecordCase{"lee_tarver_bulk_modulus_of_the_unreacted_explosive",
                   "*MAT_LEE_TARVER\n1, 1800.0, 1.0\n0, 0, 0, 100.0, 10.0, 4.0, 1.0, 0.5\n"
                   "50.0, 5.0, 4.5, 1.5, 0.3, 7.0, 1e-4\n",
                   0,
                   {{43, kJwlBulk}, {42, 1.0}}},
        RecordCase{"hot_forming_legacy_gas_constant_si",
                   std::string("*MAT_HOT_FORMING_LEGACY\n1, 7850.0, 2e11, 0.3, 0, 5\n") +
                       kHotFormingLegacy + kThermal,
                   1,
                   {{29, 8.3144598}, {8, 1.0}, {18, 1.0}}},
        RecordCase{"hot_forming_legacy_gas_constant_mmgms",
                   std::string("*MAT_HOT_FORMING_LEGACY\n1, 7.85e-3, 2e8, 0.3, 0, 5\n") +
                       kHotFormingLegacy + kThermal,
                   7,
                   {{29, 8314.4598}, {18, 1e-3}}},
        RecordCase{
            "hot_forming_gas_constant_si",
            std::string("*MAT_HOT_FORMING\n1, 7850.0, 2e11, 0.3, 0, 5\n") + kHotForming + kThermal,
            1,
            {{102, 8.3144598}, {12, 0.1}}},
        RecordCase{
            "hot_forming_gas_constant_mmgms",
            std::string("*MAT_HOT_FORMING\n1, 7.85e-3, 2e8, 0.3, 0, 5\n") + kHotForming + kThermal,
            7,
            {{102, 8314.4598}, {12, 1e-4}}},
        RecordCase{"mmc_ost_yield_surface_constants",
                   "*MAT_MMC_OST\n1, 7850.0, 1.0\n300.0, 100.0, 200.0, 1000.0, 0.5, 2000.0\n2.0\n",
                   0,
                   {{30, -2.0},
                    {31, 500.0},
                    {32, -2.0 / 900.0},
                    {33, std::log(0.9) - 400.0 / 900.0},
                    {37, 1200.0},
                    {34, 0.5 / 1400.0},
                    {35, std::log(0.7) + 600.0 / 1400.0}}},
        RecordCase{"mmc_ost_cap_not_above_the_strength_is_unlimited",
                   "*MAT_MMC_OST\n1, 7850.0, 1.0\n300.0, 100.0, 200.0, 250.0, 0.5\n2.0\n",
                   0,
                   {{9, 1e20}, {11, 1e20}}},
        RecordCase{"mm_concrete_small_lambda_and_compaction_curve",
                   "*MAT_MM_CONCRETE\n1, 2400.0, 1.0\n2.0, 0, 6, 1.0, 12.0, 0, 0.0001\n"
                   "*CURVE\n6\n0.0, 10.0\n0.1, 50.0\n",
                   0,
                   {{12, 0.001},
                    {34, 10.0},
                    {35, 50.0},
                    {36, 0.1},
                    {11, 0.5},
                    {37, -1.2},
                    {38, 12.0 / 5.2}}},
        RecordCase{"mm_concrete_lambda_default",
                   "*MAT_MM_CONCRETE\n1, 2400.0, 1.0\n2.0, 0, 6, 1.0, 12.0\n"
                   "*CURVE\n6\n0.0, 10.0\n0.1, 50.0\n",
                   0,
                   {{12, 0.5}, {29, 1e20}}},
        RecordCase{
            "yeoh_start_stiffness",
            "*MAT_YEOH\n1, 1100.0, 1000.0\n2.0\n",
            0,
            {{2, 2998.0 / 6002.0}, {42, 1.0}, {43, 1000.0}, {1, 2.0 * (1.0 + 2998.0 / 6002.0)}}},
        RecordCase{"explosive_smoothing_interval",
                   "*MAT_EXPLOSIVE_INITIATION\n1, 1800.0, 1.0\n2.0\n",
                   0,
                   {{104, 1.0}}},
        RecordCase{"mmc_cap_default",
                   "*MAT_MMC\n1, 7850.0, 1.0\n30.0, 60.0, 20.0, 0\n2.0\n",
                   0,
                   {{9, 1e15}}}),
    [](const auto& info) { return info.param.name; });

// ---- The ceramic's pressure at the Hugoniot elastic limit ------------------------------

constexpr double kG = 90.16e9, kK1 = 130.95e9, kHel = 19.0e9;

// Root of (4G/3) mu / (1 + mu) + K1 mu = HEL by bisection.
double hel_root() {
  // The stress rises steadily with mu, from 0 at mu = 0 to about 191e9 at mu = 1, so the limit of
  // 19e9 is crossed once inside this bracket.
  double lo = 0.0, hi = 1.0;
  // Far more halvings than a double can resolve; the later passes change nothing, and no
  // convergence test is needed.
  for (int i = 0; i < 200; ++i) {
    // The conditional below picks the end that moves: hi when the stress at mu is above the limit,
    // lo otherwise. The root therefore stays between the two.
    const double mu = 0.5 * (lo + hi);
    (4.0 * kG / 3.0 * mu / (1.0 + mu) + kK1 * mu > kHel ? hi : lo) = mu;
  }
  return 0.5 * (lo + hi);
}

// Deck of one ceramic with the given pressure at the elastic limit; 0 leaves it to be computed
// from the other constants. Seventeen significant digits bring a double back unchanged from its
// text, which the comparison of the kept pressure relies on.
std::string ceramic(double phel) {
  char text[400];
  std::snprintf(text, sizeof text,
                "*MAT_JH_CERAMIC\n1, 3700.0, %.17g\n0.93, 0.31, 0.0, 0.6, 0.64, 0.0, 0.2e9, 1.0\n"
                "%.17g, %.17g, 1.0, 0.005, 1.0, %.17g\n2, 0.0\n",
                kG, kHel, phel, kK1);
  return text;
}

TEST_F(LaterCards, CeramicPressureAtTheElasticLimitIsTheRootOfTheHugoniot) {
  process(ceramic(0.0));
  // First estimate of the strain, with the 1 + mu in the denominator left out: 19 / (130.95 +
  // 120.21), about 0.0756, while the root lies near 0.0784. It only sets the tolerance, a
  // thousandth of the pressure at that strain, about 9.9e6 against a pressure of about 10.26e9.
  const double mu0 = kHel / (kK1 + 4.0 * kG / 3.0);
  EXPECT_NEAR(slot(15), kK1 * hel_root(), kK1 * mu0 / 1000.0);
  // In uniaxial strain the axial stress is the pressure plus two thirds of the equivalent stress,
  // so the equivalent stress is 1.5 times what the pressure leaves of HEL, here about 13.1e9.
  EXPECT_DOUBLE_EQ(slot(24), 1.5 * (kHel - slot(15)));
  EXPECT_EQ(slot(80), 2.0);  // the erosion switch as written
  EXPECT_EQ(split_, 1);
  EXPECT_EQ(slot(11), 1.0);  // reference rate 1 per second
}

TEST_F(LaterCards, CeramicPressureFourPercentAwayIsKept) {
  // Together with the next test this brackets the accepted deviation: 4 percent off the root
  // passes and the card's value goes into the record untouched, 6 percent off stops the run.
  const double given = 1.04 * kK1 * hel_root();
  process(ceramic(given));
  EXPECT_DOUBLE_EQ(slot(15), given);
}

using LaterCardsDeath = LaterCards;

TEST_F(LaterCardsDeath, CeramicPressureSixPercentAwayStops) {
  EXPECT_STOP_SAYING(process(ceramic(1.06 * kK1 * hel_root())), "phel is inconsistent with HEL");
}

// ---- Echo rows ------------------------------------------------------------------------------

TEST_F(LaterCards, CreepModulusGivenAsACurveEchoesItsIdAndTakesItsValue) {
  process(std::string("*MAT_CREEP\n1, 7850.0, fcn(5), 0.3\n1.0, fcn(5)\n") + kCurve5);
  const std::vector<std::string> info = new_info();
  const std::vector<std::string> expected = {row("Type", "creep"),
                                             row("Density", "7850.0"),
                                             row("Young's modulus (curve ID)", "5"),
                                             row("Poisson's ratio", "0.3"),
                                             row("A", "1.0"),
                                             row("B (curve ID)", "5"),
                                             row("n", "0.0")};
  // Must stop the test here if lines are missing, as the iterators below would run past the end.
  // The four lines before the type row are skipped.
  ASSERT_GE(info.size(), 11u);
  EXPECT_EQ(std::vector<std::string>(info.begin() + 4, info.begin() + 11), expected);
  EXPECT_EQ(slot(21), 1.0);  // internal index of curve 5
  // Modulus and B name the same curve, yet each has its own index slot, so both must be filled.
  EXPECT_EQ(slot(27), 1.0);
  // Shear modulus E / (2 (1 + 0.3)), with E the curve's first ordinate.
  EXPECT_DOUBLE_EQ(slot(42), 50.0 / 2.6);
}

TEST_F(LaterCards, TolvaEchoesAllSixteenFunctionRows) {
  // Function 7 stands in fields 1 and 6 of the first card and field 8 of the second. At eight
  // fields to a card these are rows 0, 5 and 15. The first card ends after six fields, and the two
  // left off still need their rows.
  process(
      "*MAT_TOLVA\n1, 7850.0, 2e11, 0.3\nfcn(7), 0, 0, 0, 0, fcn(7)\n0, 0, 0, 0, 0, 0, 0, fcn(7)\n"
      "*FUNCTION\n7\n1.0\n");
  const std::vector<std::string> info = new_info();
  std::vector<std::string> functions;
  // The search is for the word in lower case, as the row labels have it.
  for (const std::string& line : info)
    if (line.find("function") != std::string::npos) functions.push_back(line);
  ASSERT_EQ(functions.size(), 16u);
  EXPECT_EQ(functions[0], row("Flow stress function 1", "7"));
  EXPECT_EQ(functions[1], row("Flow stress function 2", "0"));
  EXPECT_EQ(functions[5], row("Damage function 2", "7"));
  EXPECT_EQ(functions[15], row("State variable function 8", "7"));
}

TEST_F(LaterCards, ConcreteOf2021EchoesTheCardExponent) {
  process("*MAT_CONCRETE_2021\n1, 2400.0, 10.0\n20.0, 0, 20.0, 0, 0, 2.5, 3.0, 30.0\n0, 0.5\n");
  const std::vector<std::string> info = new_info();
  EXPECT_NE(std::find(info.begin(), info.end(), row("e", "0.5")), info.end());
  // Slot 15 takes the exponent from the card and is then overwritten by the derivation: 0.5 on the
  // card becomes 1.0 here. The echo must show the card's 0.5, so it can't be taken from the
  // finished record.
  EXPECT_EQ(slot(15), 1.0);
  EXPECT_EQ(slot(16), 0.75);
  EXPECT_EQ(slot(14), 1e20);
}

TEST_F(LaterCards, JohnsonCookFieldVersionKeepsTheIndexOfItsFunctions) {
  // Function 3 comes first so that the internal index of function 7 can be told from the index a
  // lone function would get.
  process("*MAT_JC_FIELD\n1, 7850.0, 2e11, 0.3\nfcn(7)\n*FUNCTION\n3\n2.0\n*FUNCTION\n7\n1.0\n");
  const std::vector<std::string> info = new_info();
  EXPECT_NE(std::find(info.begin(), info.end(), row("A (function)", "7")), info.end());
  EXPECT_EQ(function_slot(6), curve_u2i_(7, 0));
}

// ---- Attention notes of the concrete cards --------------------------------------------------

struct CompactionNoteCase {
  std::string name;
  std::string deck;
  std::string note;  // first words of the note; empty: none
};
class CompactionNotes : public LaterCards,
                        public ::testing::WithParamInterface<CompactionNoteCase> {};

TEST_P(CompactionNotes, NameSuspiciousCompactionModuli) {
  const CompactionNoteCase& c = GetParam();
  process(c.deck);
  // The note may still be in the unit's buffer, and the file is read back by name, so it has to be
  // flushed first.
  unit_flush(kUnitAttention);
  std::string text;
  // Joined into one text for searching and for showing the whole file when a check fails.
  for (const std::string& line : file_lines("kestrom.att")) text += line + "\n";
  if (c.note.empty()) {
    // Looks for the general word rather than a particular command, so a note from any other check
    // with that wording fails the case too.
    EXPECT_EQ(text.find("Suspicious"), std::string::npos) << text;
  } else {
    EXPECT_NE(text.find(c.note), std::string::npos) << text;
    EXPECT_NE(text.find("bulk modulus of fully compacted material (K1) ="), std::string::npos);
  }
}

// The initial modulus is the crushing pressure over the crushing strain. For HJC that is 0.016 /
// 0.001 = 16: above a K1 of 8 and noted, below 20 and silent. For MHJC it is 100 / 0.5 = 200:
// noted against 150, silent against 200, so equal moduli raise no note.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompactionNotes,
    ::testing::Values(
        CompactionNoteCase{
            "hjc_initial_modulus_above_k1",
            "*MAT_HJC_CONCRETE\n1, 2400.0, 1.0\n0.8, 1.6, 0.6, 0.007, 30.0, 4.0, 0, 0.01\n"
            "7.0, 0.016, 0.001, 0.8, 0.1, 0.0, 0.0, 8.0\n",
            "Suspicious material parameters in *MAT_HJC_CONCRETE with material id"},
        CompactionNoteCase{
            "hjc_initial_modulus_below_k1",
            "*MAT_HJC_CONCRETE\n1, 2400.0, 1.0\n0.8, 1.6, 0.6, 0.007, 30.0, 4.0, 0, 0.01\n"
            "7.0, 0.016, 0.001, 0.8, 0.1, 0.0, 0.0, 20.0\n",
            ""},
        CompactionNoteCase{"mhjc_initial_modulus_above_k1",
                           "*MAT_MHJC\n1, 2400.0, 1.0\n"
                           "0.79, 0.61, 0.007, 7.0, 48.0, 4.0, 0, 0\n"
                           "0, 0, 0, 100.0, 0.5, 0, 0, 0\n150.0\n",
                           "Suspicious material parameters in *MAT_MHJC with material id"},
        CompactionNoteCase{"mhjc_equal_moduli",
                           "*MAT_MHJC\n1, 2400.0, 1.0\n"
                           "0.79, 0.61, 0.007, 7.0, 48.0, 4.0, 0, 0\n"
                           "0, 0, 0, 100.0, 0.5, 0, 0, 0\n200.0\n",
                           ""}),
    [](const auto& info) { return info.param.name; });

// The device SPH concrete particles read their constants from the record a
// MAT_HJC_CONCRETE command produces: with a pressure curve given, parameter
// 26 holds the curve's internal index and parameter 27 the compaction slope.
// The loading modulus is the slope, with or without the curve, and split
// damage stays off (the command has no such input).
TEST_F(LaterCards, HjcRecordGivesTheDeviceParticleConstants) {
  // The last card is left open after its comma; the loop completes it with 0 for no curve, or with
  // 7 and the curve itself.
  const std::string cards =
      "*MAT_HJC_CONCRETE\n1, 2440.0, 14.86e9\n0.79, 1.6, 0.61, 0.0, 48.0e6, 4.0e6, 0.0, 0.01\n"
      "7.0, 16.0e6, 0.001, 800.0e6, 0.08, 0.04, 1.0, 85.0e9\n-171.0e9, 208.0e9, 0, ";
  // 784e6 / 0.079, about 9.92e9. The curve's own first segment has a slope of 8e9, so a loading
  // modulus taken from the curve would fail.
  const double slope = (800.0e6 - 16.0e6) / (0.08 - 0.001);
  for (const char* curve : {"0\n", "7\n*CURVE\n7\n0.0, 0.0\n0.1, 800.0e6\n0.2, 3000.0e6\n"}) {
    // Two decks run in one test, so the fixture is set up again by hand before each of them.
    SetUp();
    process(cards + curve);
    // Entry 1 is the start of the first material's record; the constants are read from there by
    // their parameter numbers.
    const particles::SphMatHJCConcreteParams P =
        particles::sph_mat_hjc_concrete_params(&db_at(slot::ip_mat_parm, 1), 1e-7f);
    // The device constants are single precision, so the expected value is rounded to float before
    // it is compared.
    EXPECT_FLOAT_EQ(P.kLoad, static_cast<float>(slope)) << curve;
    EXPECT_EQ(P.split, 0.0f) << curve;
    EXPECT_FLOAT_EQ(P.pCrush, 16.0e6f);
    EXPECT_FLOAT_EQ(P.muLock, 0.08f);
    EXPECT_FLOAT_EQ(P.G, 14.86e9f);
  }
}

// ---- Global switches -------------------------------------------------------------------

struct SwitchCase {
  std::string name;
  std::string deck;
  // The words expected to be 1; any other word of kSwitches must stay 0.
  std::vector<int> words;
  int32_t split;
};
class Switches : public LaterCards, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(Switches, AreSetByTheirTypes) {
  const SwitchCase& c = GetParam();
  process(c.deck);
  // Goes through the full list rather than the case's own words, which is what catches a switch
  // set by mistake.
  for (int w : kSwitches) {
    const bool expected = std::find(c.words.begin(), c.words.end(), w) != c.words.end();
    EXPECT_EQ(ig(w), expected ? 1 : 0) << "word " << w;
  }
  EXPECT_EQ(split_, c.split);
}

// The Hoek-Brown case expects no switch at all and so shows that they aren't set for just any
// material. The field version of Johnson-Cook sets both crack directions without asking for
// splitting, so the two must not be tied together. The TRIP card names two thermal properties, 5
// and 6, and its deck supplies both.
INSTANTIATE_TEST_SUITE_P(
    Cases, Switches,
    ::testing::Values(
        SwitchCase{
            "creep", "*MAT_CREEP\n1, 7850.0, 2e11, 0.3\n1e-20, 0, 5.0\n", {kCreepPresent}, 0},
        SwitchCase{
            "powder_burn",
            "*MAT_POWDER_BURN\n1, 1600.0, 1e9, 0.3\n1500.0, 1.25, 0, 0, 5\n*CURVE\n5\n0,0\n1,1\n",
            {kChemicalEnergy, kPowderBurnPresent},
            0},
        SwitchCase{"lee_tarver",
                   "*MAT_LEE_TARVER\n1, 1800.0, 1.0\n0, 0, 0, 100.0, 10.0, 4.0, 1.0, 0.5\n"
                   "50.0, 5.0, 4.5, 1.5, 0.3, 7.0, 1e-4\n",
                   {kChemicalEnergy},
                   0},
        SwitchCase{"trip",
                   std::string("*MAT_TRIP\n1, 7850.0, 2e11, 0.3\n0\n0\n0, 0, 0, 0, 0, 0, 5, 6\n") +
                       kThermal + "*PROP_THERMAL\n6, 1.0e-5, 460.0, 40.0, 0.0, 293.0, 0.0, 1\n",
                   {kTripResultColumns, kTripMaterialPresent, kHeatTransferActive},
                   0},
        SwitchCase{"battery",
                   "*MAT_BATTERY\n1, 2000.0, 1e9, 0.3\n0, 400.0, 0.1, 1e6\n",
                   {kThermalRunawayCount},
                   0},
        SwitchCase{
            "explosive", "*MAT_EXPLOSIVE_INITIATION\n1, 1800.0, 1.0\n2.0\n", {kChemicalEnergy}, 0},
        SwitchCase{"concrete_2017",
                   "*MAT_CONCRETE_2017\n1, 2400.0, 10.0\n20.0, 0, 20.0, 0, 0, 2.5, 3.0, 30.0\n",
                   {kFractureEnergyTracked, kBrittleDamageOn, kStressCrackDirection},
                   1},
        SwitchCase{"ceramic_without_erosion",
                   "*MAT_CERAMIC\n1, 3700.0, 1.0\n2.0\n2.0\n",
                   {kBrittleDamageOn, kStressCrackDirection},
                   1},
        SwitchCase{"johnson_cook_field",
                   "*MAT_JC_FIELD\n1, 7850.0, 2e11, 0.3\n3.5e8, 2.75e8, 0.36\n",
                   {kStrainCrackDirection, kStressCrackDirection},
                   0},
        SwitchCase{
            "hoek_brown", "*MAT_HOEK_BROWN\n1, 2600.0, 2e10, 0.25\n1e8, 10.0, 75.0\n", {}, 0}),
    [](const auto& info) { return info.param.name; });

// ---- GPU rule: expression functions move the stress update to the CPU -----------------------

struct GpuCase {
  std::string name;
  std::string card;  // the material command with a reference to ID 7
  bool function;     // ID 7 names an expression function (else a tabulated curve)
};
class Gpu : public LaterCards, public ::testing::WithParamInterface<GpuCase> {};

TEST_P(Gpu, ExpressionFunctionsClearTheFlagAndCurvesKeepIt) {
  const GpuCase& c = GetParam();
  // Function and curve both have the value 1.0e6; the terms in epsp and T are multiplied by 0. The
  // two decks thus differ in the kind of reference and not in the strength.
  const std::string seven =
      c.function ? "*FUNCTION\n7\n1.0e6+0*epsp*T\n" : "*CURVE\n7\n0.0, 1.0e6\n1.0, 1.0e6\n";
  // The flag must be on beforehand, since the rule can only clear it; a curve has to leave it as
  // it was.
  ig(kStressOnGpu) = 1;
  process(c.card + seven);
  EXPECT_EQ(ig(kStressOnGpu), c.function ? 0 : 1);
}

// Each card comes twice, once with a function and once with a curve behind ID 7. Foam and
// visco-plastic give the ID as a plain number, creep and HSS as fcn(7), so both ways of writing a
// reference are covered.
INSTANTIATE_TEST_SUITE_P(
    Cases, Gpu,
    ::testing::Values(
        GpuCase{"foam_function", "*MAT_FOAM\n1, 50.0, 1e6, 0.0\n7\n", true},
        GpuCase{"foam_curve", "*MAT_FOAM\n1, 50.0, 1e6, 0.0\n7\n", false},
        GpuCase{"creep_function", "*MAT_CREEP\n1, 7850.0, fcn(7), 0.3\n1e-20, 0, 5.0\n", true},
        GpuCase{"creep_curve", "*MAT_CREEP\n1, 7850.0, fcn(7), 0.3\n1e-20, 0, 5.0\n", false},
        GpuCase{"visco_plastic_function",
                "*MAT_VISCO_PLASTIC\n1, 7850.0, 2e11, 0.3\n2.5e8, 0, 0, 0, 0, 7\n", true},
        GpuCase{"visco_plastic_curve",
                "*MAT_VISCO_PLASTIC\n1, 7850.0, 2e11, 0.3\n2.5e8, 0, 0, 0, 0, 7\n", false},
        GpuCase{"hss_function", "*MAT_HSS\n1, 7850.0, 2e11, 0.3\nfcn(7)\n", true},
        GpuCase{"hss_curve", "*MAT_HSS\n1, 7850.0, 2e11, 0.3\nfcn(7)\n", false}),
    [](const auto& info) { return info.param.name; });

// ---- Concrete derivations --------------------------------------------------------------------

struct ConcreteCase {
  std::string name;
  // Picks the derivation: 34 and 51 have their own, and any other number goes to the one of 2021,
  // for which the table uses 60.
  int32_t type;
  std::vector<SlotValue> card;
  // 0 for a valid card, otherwise the number of the message the derivation returns.
  int32_t fault;
  std::vector<SlotValue> derived;  // checked to 1e-6 relative
};
class Concrete : public ::testing::TestWithParam<ConcreteCase> {};

TEST_P(Concrete, DerivesItsCapAndTensionParameters) {
  const ConcreteCase& c = GetParam();
  // As long as one material's record. Slots the case doesn't name stay 0, which is also what a
  // field left off a card gives.
  double r[200] = {};
  for (const SlotValue& s : c.card) r[s.slot] = s.value;
  int32_t fault = 0;
  switch (c.type) {
    case 34:
      fault = derive_concrete_2017(r);
      break;
    case 51:
      fault = derive_concrete_2018(r);
      break;
    default:
      fault = derive_concrete_2021(r, 1.0);
      break;
  }
  EXPECT_EQ(fault, c.fault);
  // Cases that expect a fault list no derived values, so nothing is checked in a record whose
  // derivation gave up.
  for (const SlotValue& s : c.derived)
    EXPECT_NEAR(r[s.slot], s.value, 1e-6 * std::fabs(s.value)) << "slot " << s.slot;
}

// Slot 8 holds p0, 12 the tensile and 13 the compressive strength. Half of 30 is 15: a p0 of 20
// passes, while 10 and 5 are refused. With a compressive strength of 4 the half is 2, less than
// the tensile 3, which is the other fault. The derived 0.75 lands in slot 20 for the first two
// types and in slot 16 for the third.
INSTANTIATE_TEST_SUITE_P(
    Cases, Concrete,
    ::testing::Values(
        ConcreteCase{"legacy",
                     34,
                     {{8, 20}, {12, 3}, {13, 30}},
                     0,
                     {{20, 0.75}, {31, 1.090909}, {30, -3.75}, {15, 1.0}}},
        ConcreteCase{
            "legacy_p0_below_half_fc", 34, {{8, 10}, {12, 3}, {13, 30}}, kMsgP0BelowHalfFc, {}},
        ConcreteCase{"legacy_ft_above_half_fc",
                     34,
                     {{8, 20}, {12, 3}, {13, 4}},
                     kMsgInvalidFtFcRelation,
                     {}},
        ConcreteCase{"of_2018_without_gamma",
                     51,
                     {{8, 20}, {12, 3}, {13, 30}},
                     0,
                     {{20, 0.75}, {31, 1.090909}, {30, -3.75}, {23, 1.0}}},
        ConcreteCase{"of_2021_with_e_1",
                     60,
                     {{8, 20}, {12, 3}, {13, 30}, {15, 1}},
                     0,
                     {{16, 0.75}, {32, 2.454545}, {31, -2.222222}, {15, 0.0}, {33, 1.0}}},
        ConcreteCase{
            "of_2021_with_e_half", 60, {{8, 20}, {12, 3}, {13, 30}, {15, 0.5}}, 0, {{15, 1.0}}},
        ConcreteCase{"of_2021_p0_too_small",
                     60,
                     {{8, 5}, {12, 3}, {13, 30}, {15, 1}, {16, 0.5}},
                     kMsgP0BelowHalfFc,
                     {}},
        // The convergence test divides by f_t.
        ConcreteCase{"of_2021_without_tensile_strength",
                     60,
                     {{8, 20}, {12, 0}, {13, 30}, {15, 1}},
                     kMsgInvalidFtFcRelation,
                     {}},
        // An iteration that never settles ends after its pass limit.
        ConcreteCase{"of_2021_not_a_number",
                     60,
                     {{8, 20}, {12, 3}, {13, std::nan("")}, {15, 1}},
                     kMsgInvalidValue,
                     {}}),
    [](const auto& info) { return info.param.name; });

TEST(JwlBulk, IsLimitedBelowByZero) {
  EXPECT_DOUBLE_EQ(jwl_bulk_(100.0, 10.0, 4.0, 1.0, 0.5, 1.0, 0.0, 0.0), kJwlBulk);
  // With the sign of A turned round and no second term the formula gives about -6.18, and the
  // function returns 0 in its place.
  EXPECT_EQ(jwl_bulk_(-100.0, 0.0, 4.0, 1.0, 0.5, 1.0, 0.0, 0.0), 0.0);
}

TEST(HelPressure, EndsForAnyStrainStep) {
  // With G = 1 and K1 = -4/3 the sum K1 + 4G/3 that divides HEL in the first estimate is 0. The
  // call must still return, and with a number.
  const double p = hel_pressure(1.0, -4.0 / 3.0, 0.0, 0.0, 1.0);  // mu0 is not finite
  EXPECT_FALSE(std::isnan(p));
}

// ---- Mended references: a non-zero ID that names nothing stops the run ---------------------

struct MissingCase {
  std::string name;
  std::string deck;
};
// Used under two alias names. Each alias is a test suite of its own to the framework, with its own
// test body and its own cases, though the class is the same.
class Missing : public LaterCards, public ::testing::WithParamInterface<MissingCase> {};
using MissingDeath = Missing;

TEST_P(MissingDeath, StopsWithInvalidCurveId) {
  EXPECT_STOP_SAYING(process(GetParam().deck), "Invalid curve/function ID");
}

// No deck defines an ID 9. The rest of what a card needs is supplied, such as curve 5 for Ostrel
// and the thermal property for Zerilli-Armstrong, so that the run stops for this reference and not
// for another. The hyperelastic function is needed, so there even a 0 stops the run with the same
// message.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissingDeath,
    ::testing::Values(
        MissingCase{"zerilli_armstrong",
                    std::string("*MAT_ZA\n1, 7850.0, fcn(9), 0.3, 0, 5\n100.0, 10.0\n") + kThermal},
        MissingCase{"ostrel",
                    std::string("*MAT_OSTREL\n1, 7850.0, 2e11, fcn(9)\n") + kOstrel + kCurve5},
        MissingCase{"mmc_ost",
                    "*MAT_MMC_OST\n1, 7850.0, 1.0\n300, 100, 200, 0, 0.5, 0, fcn(9)\n2\n"},
        MissingCase{"bergstrom_boyce", "*MAT_BB\n1, 1100.0, 5000.0\n2\n0, 0, 0, 0, 0, fcn(9)\n"},
        MissingCase{"function_hyper", "*MAT_FUNCTION_HYPER\n1, 1100.0\n9\n"},
        MissingCase{"function_hyper_without_energy", "*MAT_FUNCTION_HYPER\n1, 1100.0\n0\n"},
        MissingCase{"battery", "*MAT_BATTERY\n1, 2000.0, 1e9, 0.3\n9\n"},
        MissingCase{"johnson_cook_field", "*MAT_JC_FIELD\n1, 7850.0, 2e11, 0.3\nfcn(9)\n"}),
    [](const auto& info) { return info.param.name; });

// A needed card of zeros reads as a card left out.
using LeftOutDeath = Missing;

TEST_P(LeftOutDeath, StopsWithNoInput) {
  EXPECT_STOP_SAYING(process(GetParam().deck), "No input has been defined");
}

// Both decks end after the general card, so the strength or stiffness constants that should follow
// are absent.
INSTANTIATE_TEST_SUITE_P(
    Cases, LeftOutDeath,
    ::testing::Values(MissingCase{"hss_without_hardening", "*MAT_HSS\n1, 7850.0, 2e11, 0.3\n"},
                      MissingCase{"yeoh_without_its_constants", "*MAT_YEOH\n1, 1100.0, 1000.0\n"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
