// The model build's prologue, history layout, titles, progress bar and stops.
#include <omp.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include "build_test_support.h"
#include "curves.h"
#include "deck_expressions.h"
#include "gpu_entry.h"
#include "messages.h"
#include "model_entry.h"
#include "startup.h"
#include "text.h"
#include "util.h"

namespace {

// ---- History layout ------------------------------------------------------------------

TEST(HistoryLayout, JohnsonCookPointTwoFindsDamageAndTemperature) {
  // Fills the shared layout tables that material_type_entry and damage_slot are read from. The
  // tests of this group each call it first, so none depends on the order in which they run.
  set_history_layout_();
  constexpr int32_t kJc = 2;
  const int32_t count = material_type_entry(number_of_state_variables_, kJc);
  EXPECT_EQ(count, 8);
  // Variable s of integration point 2 is (2 - 1) * count + s of the block.
  EXPECT_EQ(count + damage_slot(kJc, 1), 12);
  // Same arithmetic with the temperature slot of type 2, which is 3: 8 + 3 = 11. The damage slot
  // above is 4, giving 8 + 4 = 12. Both fall in the second block of eight.
  EXPECT_EQ(count + material_type_entry(location_of_temperature_, kJc), 11);
}

// Slots count from 1, so a 0 in a row names no variable of the block. The rows after type 68 hold
// types whose count is 0, and these must report 0 for the other entries too.
TEST(HistoryLayout, RowsOfTheTable) {
  set_history_layout_();
  struct Row {
    int32_t type, count, plastic, damage[5], temperature, rate, yield, texture, weld, crack;
  };
  // clang-format off
  const Row rows[] = {
      // MAT_ELASTIC splits on its damage, not on its second damage variable.
      {1, 10, 0, {8, 8, 8, 0, 9}, 7, 0, 0, 0, 0, 0},  // MAT_ELASTIC
      {2, 8, 1, {4, 4, 0, 4, 5}, 3, 2, 0, 0, 6, 0},  // MAT_JC
      {3, 31, 1, {3, 3, 0, 3, 4}, 2, 7, 5, 16, 25, 0},  // MAT_METAL
      {4, 1, 0, {0, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0},  // MAT_RIGID
      {5, 8, 0, {0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // — (no material command)
      {6, 27, 1, {15, 15, 0, 15, 16}, 17, 0, 0, 19, 0, 0},  // MAT_FORMING
      {7, 5, 0, {5, 5, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_GRANULAR
      {8, 3, 0, {0, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0},  // MAT_FLUID
      {9, 20, 0, {20, 7, 0, 0, 0}, 0, 0, 0, 11, 0, 0},  // MAT_ORTHOTROPIC
      {20, 6, 1, {4, 4, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_JH_CERAMIC
      {21, 6, 1, {2, 4, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_JHC_CONCRETE
      {22, 10, 0, {9, 9, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_FOAM
      {23, 60, 0, {0, 10, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_COMPOSITE_DAMAGE
      {24, 16, 1, {5, 5, 0, 5, 6}, 4, 16, 0, 0, 0, 0},  // MAT_CREEP
      {25, 12, 0, {0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_ORTHOTROPIC_2
      {26, 11, 0, {1, 1, 0, 0, 0}, 0, 0, 0, 2, 0, 0},  // MAT_MULTILAYER_ORTHOTROPIC
      {27, 5, 1, {5, 5, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_GRANULAR_CAP
      {28, 62, 0, {0, 0, 0, 0, 0}, 62, 0, 0, 0, 0, 0},  // MAT_MOONEY_RIVLIN
      {29, 22, 17, {18, 18, 0, 0, 0}, 19, 20, 0, 0, 4, 0},  // MAT_JC_FIELD
      {30, 12, 0, {0, 0, 0, 0, 0}, 0, 0, 0, 1, 0, 0},  // MAT_TISSUE_DISPERSED
      {31, 6, 1, {6, 5, 3, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_CERAMIC
      {32, 20, 1, {2, 2, 0, 0, 0}, 4, 0, 0, 0, 7, 0},  // MAT_VISCO_PLASTIC
      {33, 30, 1, {3, 3, 0, 3, 4}, 4, 0, 0, 5, 2, 0},  // MAT_FORMING_R
      {34, 19, 10, {8, 3, 6, 0, 0}, 0, 7, 0, 0, 0, 0},  // MAT_CONCRETE_2017
      {35, 2, 1, {2, 2, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_CABLE
      {36, 39, 0, {0, 10, 0, 0, 0}, 0, 0, 0, 1, 0, 0},  // MAT_COMPOSITE
      {37, 39, 0, {0, 10, 0, 0, 0}, 0, 0, 0, 1, 0, 0},  // MAT_COMPOSITE_WOVEN
      {39, 7, 5, {6, 6, 0, 6, 7}, 1, 0, 0, 0, 0, 0},  // MAT_POWDER_BURN
      {40, 12, 5, {2, 2, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_BERGSTROM_BOYCE
      {41, 6, 1, {4, 4, 0, 4, 5}, 3, 0, 0, 0, 0, 0},  // MAT_ZA
      {42, 2, 0, {0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_HOEK_BROWN
      {43, 17, 0, {12, 12, 0, 0, 0}, 0, 0, 0, 1, 0, 0},  // MAT_HYBRIX
      {44, 38, 0, {3, 3, 0, 0, 0}, 0, 0, 0, 17, 0, 0},  // MAT_FABRIC
      {45, 18, 0, {10, 10, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_VISCOUS_FOAM
      {46, 15, 1, {0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_LEE_TARVER
      {47, 15, 0, {1, 1, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_GLASS
      {48, 28, 21, {0, 0, 0, 0, 0}, 5, 0, 0, 0, 0, 0},  // MAT_TRIP
      {49, 10, 0, {0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_MCC
      {50, 25, 1, {5, 5, 4, 3, 4}, 2, 0, 6, 0, 0, 0},  // MAT_HSS
      {51, 19, 10, {8, 3, 6, 0, 0}, 0, 7, 0, 0, 0, 0},  // MAT_CONCRETE_2018
      {52, 20, 1, {3, 3, 0, 0, 0}, 2, 0, 0, 0, 0, 0},  // MAT_OSTREL
      {53, 13, 1, {6, 5, 3, 0, 0}, 0, 0, 0, 0, 0, 13},  // MAT_MMC
      {54, 10, 1, {4, 6, 0, 4, 5}, 3, 0, 0, 0, 0, 0},  // MAT_HOT_FORMING_LEGACY
      {55, 13, 1, {6, 5, 3, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_MMC_OST
      {56, 19, 1, {4, 6, 0, 4, 5}, 3, 0, 0, 0, 0, 0},  // MAT_HOT_FORMING
      {59, 6, 1, {5, 5, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_MHJC
      {60, 21, 10, {8, 21, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_CONCRETE_2021
      {61, 23, 10, {8, 3, 0, 0, 0}, 0, 7, 0, 0, 0, 0},  // MAT_MM_CONCRETE
      {62, 30, 0, {1, 1, 0, 0, 0}, 2, 0, 0, 0, 0, 0},  // MAT_YEOH
      {63, 13, 5, {2, 2, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_BB
      {64, 30, 9, {11, 15, 14, 11, 12}, 10, 0, 0, 0, 0, 0},  // MAT_TOLVA
      {65, 20, 0, {11, 11, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_FUNCTION_HYPER
      {66, 20, 2, {0, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0},  // MAT_BATTERY
      {67, 10, 0, {0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_FABRIC_ISOTROPIC
      {68, 11, 1, {2, 2, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_EXPLOSIVE_INITIATION
      {10, 0, 0, {0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // user type without a library
      {19, 0, 0, {0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // Python type without a script
      {38, 0, 0, {0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_REBAR
      {57, 0, 0, {0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_STEINBERG_GUINAN
      {58, 0, 0, {0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // MAT_RHT
      {69, 0, 0, {0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0},  // beyond the last type
  };
  // clang-format on
  for (const Row& r : rows) {
    // Each check below prints the type on failure, since a bare pair of numbers would not tell
    // which row is wrong.
    const int32_t t = r.type;
    EXPECT_EQ(material_type_entry(number_of_state_variables_, t), r.count) << t;
    EXPECT_EQ(material_type_entry(location_of_plastic_strain_level_, t), r.plastic) << t;
    // damage_slot takes a damage index from 1 to 5 while the row's array starts at 0, hence j - 1.
    // For type 21, index 2 reads damage[1] and expects slot 4. The label "21/2" names such a case.
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(damage_slot(t, j), r.damage[j - 1]) << t << "/" << j;
    EXPECT_EQ(material_type_entry(location_of_temperature_, t), r.temperature) << t;
    EXPECT_EQ(material_type_entry(location_of_rate_, t), r.rate) << t;
    EXPECT_EQ(material_type_entry(location_of_yield_stress_, t), r.yield) << t;
    EXPECT_EQ(material_type_entry(location_of_texture_, t), r.texture) << t;
    EXPECT_EQ(material_type_entry(location_of_weldsim_yield_stress_, t), r.weld) << t;
    EXPECT_EQ(material_type_entry(location_of_crack_flag_, t), r.crack) << t;
  }
}

// Covers the whole type range, including types that have no row in the table test. A slot beyond
// the count would reach into the next integration point's block. For a type with count 0 the bound
// rules out any positive slot.
TEST(HistoryLayout, EverySlotLiesInsideItsBlock) {
  set_history_layout_();
  for (int32_t t = 1; t <= kMaterialTypeSlots; ++t) {
    const int32_t n = material_type_entry(number_of_state_variables_, t);
    for (const int32_t* table : {location_of_plastic_strain_level_, location_of_temperature_,
                                 location_of_rate_, location_of_yield_stress_, location_of_texture_,
                                 location_of_weldsim_yield_stress_, location_of_crack_flag_})
      EXPECT_LE(material_type_entry(table, t), n) << t;
    // Damage is checked apart from the other tables because its five slots per type are reached
    // through damage_slot, not by a plain lookup by type.
    for (int j = 1; j <= 5; ++j) EXPECT_LE(damage_slot(t, j), n) << t;
  }
}

// Counts and slots a user library or a Python material returns are checked
// before any array is sized by them.
TEST(HistoryLayout, UserSuppliedEntriesOutOfRangeStop) {
  set_history_layout_();
  constexpr int32_t kUserType = 12;
  // The tables are indexed by type - 1, so type 12 sits at index 11. Temperature slot 40 in a
  // block of 40 is the last valid variable, which makes this the upper edge of the accepted range.
  number_of_state_variables_[kUserType - 1] = 40;
  location_of_temperature_[kUserType - 1] = 40;
  check_user_history_layout(kUserType);  // within range: nothing happens
  struct Case {
    int32_t count, temperature, texture;
  };
  // In order: a negative count, a count one above the limit, a slot one past a block of five, and
  // a negative slot. The last two keep the count valid, so that the slot alone has to cause the
  // stop.
  for (const Case& c :
       {Case{-1, 0, 0}, Case{kMaxUserStateVariables + 1, 0, 0}, Case{5, 6, 0}, Case{5, 0, -2}}) {
    // All three entries are rewritten for each case, so the 40s set above and the values of the
    // previous case cannot cause the stop.
    number_of_state_variables_[kUserType - 1] = c.count;
    location_of_temperature_[kUserType - 1] = c.temperature;
    location_of_texture_[kUserType - 1] = c.texture;
    EXPECT_STOP_SAYING(check_user_history_layout(kUserType), "for user material type 12");
  }
  // Rebuilds the tables after the writes to type 12, since they are shared with the other tests in
  // this process.
  set_history_layout_();
}

// ---- Titles and version -----------------------------------------------------------------

TEST(CommandTitle, Cases) {
  // The outcome for a blank source depends on the length: 160 blanks give the placeholder "-no
  // title-", while 15 blanks stay blank. Both report has_title 0. Leading blanks are dropped, so "
  // Plate" becomes "Plate".
  struct Case {
    std::string source;
    // Passed as the last argument and allowed to exceed the source's real size: "   Plate" has 8
    // characters but is given with length 160.
    int32_t length;
    // Size of the receiving string, which may be larger than the source length, as with 80 and
    // 180.
    int32_t declared;
    std::string expected;  // without trailing blanks
    int32_t has_title;
  } cases[] = {
      {std::string(160, ' '), 160, 160, "-no title-", 0},
      {"   Plate", 160, 160, "Plate", 1},
      {std::string(15, ' '), 15, 15, "", 0},
      {"Celsius", 15, 15, "Celsius", 1},
      {"  ab", 80, 180, "ab", 1},
      {"", 0, 30, "", 0},
  };
  for (const Case& c : cases) {
    std::string title(static_cast<size_t>(c.declared), 'x');
    std::fill(title.begin(), title.end(), ' ');
    // Starts at a value that is neither 0 nor 1, so a call that leaves the flag untouched fails
    // the check.
    int32_t has = -1;
    set_title_(c.source, title, has, c.length);
    EXPECT_EQ(has, c.has_title) << c.source;
    // For a title of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so the
    // comparison is with an empty string.
    EXPECT_EQ(title.substr(0, title.find_last_not_of(' ') + 1), c.expected) << c.source;
    // The title is written in place: padding or cutting must leave the caller's string at its
    // declared size.
    EXPECT_EQ(title.size(), static_cast<size_t>(c.declared));
  }
}

TEST(EngineVersion, NumberPaddedOrCut) {
  // The number is what follows the first eight characters of the version text, with blanks
  // trimmed. substr throws if the text is shorter than eight characters.
  const std::string number(trim_blanks(std::string_view(version_text()).substr(8)));
  std::array<char, 30> wide;
  get_engine_version_(wide);
  // The subtraction is unsigned, so this expectation holds for a number of at most 30 characters.
  // A longer one would wrap to a huge padding length.
  EXPECT_EQ(std::string(wide.data(), 30), number + std::string(30 - number.size(), ' '));
  std::array<char, 3> narrow;
  get_engine_version_(narrow);
  // A buffer too short for the number receives its first three characters, with no terminator
  // counted in.
  EXPECT_EQ(std::string(narrow.data(), 3), number.substr(0, 3));
}

// ---- Progress -----------------------------------------------------------------------------

TEST(BuildProgress, FlagsAndStepSize) {
  // The expected steps fit 100 / (active + 1), rounded: six active give 100 / 7 = 14, seven give
  // 12.5 and so 13, five give 17, eight give 11, and none gives 100. The GPU row also has seven
  // active steps but expects 11, which fits a divisor of 9 instead of 8.
  struct Case {
    const char* model;
    ProgressCounts counts;
    int active;
    int32_t step;
  };
  // The base model that most cases copy and change, so that a difference in the expected values
  // comes from the one or two fields set after the copy.
  ProgressCounts mesh;
  mesh.nodes_and_components = 8;
  ProgressCounts gpu = mesh;
  gpu.gpu_on = true;
  ProgressCounts contact = mesh;
  contact.contacts = 1;
  // The same count as in the vaa case below, but in a check run, where it must add no step: six
  // active instead of seven.
  ProgressCounts vaa_check = mesh;
  vaa_check.vaa = 1;
  vaa_check.check_run = true;
  ProgressCounts vaa = mesh;
  vaa.vaa = 1;
  ProgressCounts particles;
  particles.particle_domains = 1;
  ProgressCounts merges = mesh;
  merges.merges = 2;
  const Case cases[] = {
      {"empty", ProgressCounts{}, 0, 100},
      {"nodes, elements and a material", mesh, 6, 14},
      {"the same with a GPU module", gpu, 7, 11},
      {"with a contact", contact, 7, 13},
      {"vulnerable area in a check run", vaa_check, 6, 14},
      {"vulnerable area", vaa, 7, 13},
      {"particle domain only", particles, 5, 17},
      {"merges", merges, 8, 11},
  };
  for (const Case& c : cases) {
    const auto flags = progress_flags(c.counts);
    // Steps are numbered from 1, as in progress_label(1), so element 0 of the flags is left out of
    // the count.
    EXPECT_EQ(std::count(flags.begin() + 1, flags.end(), true), c.active) << c.model;
    EXPECT_EQ(progress_step_size(flags, c.counts.gpu_on), c.step) << c.model;
  }
  EXPECT_EQ(progress_label(1), "Element connectivity");
  EXPECT_EQ(progress_label(34), "Path projection");
}

// Nodes, one element keyword and one material: six active steps of 14 %.
TEST_F(BuildTest, BarShowsTheFirstThreeSteps) {
  std::string deck = hexl_block_deck(1);
  // The material has to go in front of the closing *END, and rfind locates the last one. With it
  // the deck matches the "nodes, elements and a material" case above, which has a step of 14.
  deck.insert(deck.rfind("*END"), "*MAT_ELASTIC\n\"steel\"\n1, 7.85e-9, 2.1e5, 0.3\n");
  read_deck_text(deck);
  // The bar is switched on just for this build and off again below, because the switch outlives
  // the call and would affect the output of later tests.
  toggle_progress_(1);
  testing::internal::CaptureStdout();
  run_build();
  const std::string out = testing::internal::GetCapturedStdout();
  toggle_progress_(0);
  std::vector<int> shown;
  // Matches a number that follows white space and is followed by "% |", and captures the digits
  // alone for stoi.
  const std::regex percent(R"(\s(\d+)% \|)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), percent);
       it != std::sregex_iterator(); ++it)
    shown.push_back(std::stoi((*it)[1]));
  // Multiples of the step size: 14, 2 x 14 and 3 x 14. Comparing the whole list also fails if the
  // build prints a further percentage or repeats one.
  EXPECT_EQ(shown, (std::vector<int>{14, 28, 42}));
  EXPECT_NE(out.find("Element connectivity"), std::string::npos);
  EXPECT_NE(out.find("Faces and edges"), std::string::npos);
  EXPECT_NE(out.find("Element properties - pass 1"), std::string::npos);
}

// ---- Prologue settings --------------------------------------------------------------------

TEST_F(BuildTest, SeedOfTheDeckSeedsTheGenerator) {
  // Evaluates the expression "rnd", whose three letters are columns 1 to 3 of the line, so each
  // call takes the next number from the generator.
  auto draw = [] {
    const std::string line = line160("rnd");
    double v = 0.0;
    int32_t count = 0;
    look_for_expression_(line, 1, 3, v, kExpressionReal, 0, count);
    return v;
  };
  // 12346 is the deck's seed 12345.6 rounded to the nearest integer; cutting it off would give
  // 12345. The reference number is drawn before the prologue runs, so the later draw can match
  // only if the prologue seeds the generator again.
  initialize_random_number_generator_(12346);
  const double expected = draw();
  read_deck_text("*PARAMETER\nseed = 12345.6\n*END\n");
  BuildState state;
  build_prologue(state);
  EXPECT_EQ(draw(), expected);
}

TEST_F(BuildTest, DefaultsWithoutCommands) {
  build_deck("*KEYWORD\n*END\n");
  EXPECT_EQ(ig(kCycleCounter), -1);
  EXPECT_EQ(ig(kRunCycleCounter), -1);
  EXPECT_EQ(ig(kAnalysisType), 900);
  // The word reads 1 although no thread count was given. The team itself keeps the OpenMP default,
  // as the "None" case of SmpThreads checks.
  EXPECT_EQ(ig(kThreadCount), 1);
  // The four caps do not share a default: nodes and CFD start at 0.0, the two particle caps at
  // 1e20.
  EXPECT_EQ(rg(kNodeVelocityCap), 0.0);
  EXPECT_EQ(rg(kCfdVelocityCap), 0.0);
  EXPECT_EQ(rg(kParticleVelocityCap), 1e20);
  EXPECT_EQ(rg(kGasParticleVelocityCap), 1e20);
  EXPECT_EQ(rg(kTimeStepScaleFactor), 0.9);
  EXPECT_EQ(rg(kTimeStepMax), 1e10);
  EXPECT_EQ(rg(kMassScalingLimit), 1e20);
  EXPECT_EQ(rg(kDumpInterval), 1e20);
  EXPECT_EQ(ig(kMaxDumpFiles), 9);
  EXPECT_EQ(ig(kPartDataReady), 0);
  EXPECT_EQ(ig(kExprFunctionGuard), 0);
}

// The values within a command differ from one another, so a field stored in its neighbour's word
// shows up as a wrong number.
TEST_F(BuildTest, SwitchCommandsAreRead) {
  build_deck(
      "*SMP\n4\n*BETA\n1\n*DEBUG\n3\n*SPEED\n1, 2, 3, 4, 5, 6, 7, 8\n*CONTACT_REBAR\n1\n"
      "*RIGID_BODY_UPDATE\n5\n*VELOCITY_CAP\n10.0, 20.0, 30.0, 40.0\n"
      "*PARTICLE_CONTACT\n1., 2., 3., 4., 5., 6., 7., 8.\n*END\n");
  EXPECT_EQ(ig(kThreadCount), 4);
  EXPECT_EQ(ig(kBetaSwitch), 1);
  EXPECT_EQ(ig(kDebugLevel), 3);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(ig(kSpeedOptionFirst + k), k + 1);
  EXPECT_EQ(ig(kRebarContact), 1);
  EXPECT_EQ(ig(kRigidBodyUpdate), 5);
  // The order of the fields in *VELOCITY_CAP is nodes, particles, gas particles, CFD. The words
  // are checked in that order against 10 to 40.
  EXPECT_EQ(rg(kNodeVelocityCap), 10.0);
  EXPECT_EQ(rg(kParticleVelocityCap), 20.0);
  EXPECT_EQ(rg(kGasParticleVelocityCap), 30.0);
  EXPECT_EQ(rg(kCfdVelocityCap), 40.0);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(rg(kParticleContactFirst + k), k + 1.0);
}

// *SMP n sets the thread count of every parallel region that follows; without
// the command, or with a count that is not positive, the OpenMP default
// (all cores, or OMP_NUM_THREADS) stays.
struct SmpCase {
  const char* name;
  const char* deck;
  int32_t thread_count;  // the global word
  int threads;           // in a parallel region; 0: the default
};

class SmpThreads : public BuildTest, public ::testing::WithParamInterface<SmpCase> {};

TEST_P(SmpThreads, DeckCountIsTheRunsCount) {
  // Read before the build, because *SMP changes what omp_get_max_threads returns afterwards.
  const int default_threads = omp_get_max_threads();
  build_deck(GetParam().deck);
  EXPECT_EQ(ig(kThreadCount), GetParam().thread_count);
  const int expected = GetParam().threads == 0 ? default_threads : GetParam().threads;
  int team = 0;
#pragma omp parallel
  {
#pragma omp single
    // One thread of the team writes the shared variable, which avoids a data race. The size has to
    // be asked for inside the region, since outside it the answer would be 1.
    team = omp_get_num_threads();
  }
  EXPECT_EQ(omp_get_max_threads(), expected);
  EXPECT_EQ(team, expected);
  // The thread count is kept by the OpenMP runtime, not by the fixture, so it must be put back for
  // later tests. The checks above are EXPECT ones, so a failure still reaches this line.
  omp_set_num_threads(default_threads);
}

// *SMP may be repeated and the last command wins, unlike *BETA or *DEBUG, where a second command
// stops the run. With a count of 0 the word still becomes 1 while the team keeps the default size.
INSTANTIATE_TEST_SUITE_P(Decks, SmpThreads,
                         ::testing::Values(SmpCase{"One", "*SMP\n1\n*END\n", 1, 1},
                                           SmpCase{"Three", "*SMP\n3\n*END\n", 3, 3},
                                           SmpCase{"LastOfTwo", "*SMP\n2\n*SMP\n3\n*END\n", 3, 3},
                                           SmpCase{"None", "*KEYWORD\n*END\n", 1, 0},
                                           SmpCase{"Zero", "*SMP\n0\n*END\n", 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BuildTest, VulnerableAreaIsDroppedWhenTheCheckOptionIsGiven) {
  ig(kCheckRunOptionFlag) = 1;
  read_deck_text("*KEYWORD\n*END\n");
  // The deck has no such command, so its count is raised by hand after reading and set back to 0
  // once the prologue has used it.
  keyword_command_count(kKeywordVulnerableAreaAssessment) = 1;
  BuildState state;
  build_prologue(state);
  keyword_command_count(kKeywordVulnerableAreaAssessment) = 0;
  // Both traces of the command have to be absent: the mode word and the active flag of its step.
  EXPECT_EQ(ig(kVulnerableAreaMode), 0);
  EXPECT_FALSE(state.active[27]);
}

TEST_F(BuildTest, LargestPartIdComesFromThePartCommands) {
  // The second command defines the parts 10, 11 and 12.
  read_deck_text(
      "*PART\n\"plate\"\n7, 1, 1\n*PART\n\"bars\"\n10..12, 1, 1\n"
      "*PART\n\"beam\"\n3, 1, 1\n*END\n");
  BuildState state;
  build_prologue(state);
  build_model_tables_1(state);
  // One part from the first command, three from the range 10..12 and one from the last: 5 in all.
  // The largest ID comes from the middle command, so taking the last part read would give 3.
  EXPECT_EQ(ig(kPartCount), 5);
  EXPECT_EQ(ig(kLargestPartId), 12);
}

// A part read under an include part-ID offset counts with its offset ID.
TEST_F(BuildTest, LargestPartIdHoldsTheIncludeOffset) {
  read_deck_text(
      "*PART\n\"plate\"\n7, 1, 1\n*TRANSFORM\n\n0, 0, 0, 0, 0, 100\n"
      "*PART\n\"moved\"\n5, 1, 1\n*TRANSFORM_END\n1\n*END\n");
  BuildState state;
  build_prologue(state);
  build_model_tables_1(state);
  EXPECT_EQ(ig(kPartCount), 2);
  // The part inside the transform is 5 + 100 = 105. The plate was read before the offset applied
  // and keeps ID 7.
  EXPECT_EQ(ig(kLargestPartId), 105);
}

TEST_F(BuildTest, TimeAndOutputReferencesBecomeInternalIndices) {
  build_deck(
      "*CURVE\n42, 1.0, 1.0\n0.0, 0.001\n1.0, 0.001\n*FUNCTION\n7\n0.001\n"
      "*TIME\n0.01, 0.0, 0.0, 0.001, 0.0, 0.0, 42\n*OUTPUT\nfcn(7), 0.0, fcn(7)\n*END\n");
  EXPECT_EQ(ig(kTimeStepCurve), curve_u2i_(42, 0));
  // Guards the equality above, which would also hold if the lookup and the stored word were both
  // 0.
  EXPECT_GT(ig(kTimeStepCurve), 0);
  // Functions go through the same ID lookup as curves: fcn(7) resolves with curve_u2i_ just as
  // curve 42 does. The plain 0.0 in the second field leaves its word at 0.
  EXPECT_EQ(ig(kResultIntervalCurve), curve_u2i_(7, 0));
  EXPECT_GT(ig(kResultIntervalCurve), 0);
  EXPECT_EQ(ig(kAsciiIntervalCurve), 0);
  EXPECT_EQ(ig(kDumpIntervalCurve), curve_u2i_(7, 0));
  const auto info = info_lines();
  EXPECT_NE(std::find(info.begin(), info.end(), "  Global output function ID   7"), info.end());
}

// Context-free 107 and 110 are recorded in a check run and the build goes on.
TEST_F(BuildTest, UnitSystemMessagesAreRecordedInACheckRun) {
  ig(kCheckRunFlag) = 1;
  ig(kCheckRunOptionBitFirst + 2) = 1;
  ig(kMaterialObjectsUsed) = 1;
  ig(kMaterialLibraryUsed) = 1;
  read_deck_text("*KEYWORD\n*END\n");
  BuildState state;
  build_prologue(state);
  // Reaching this line shows that the prologue returned. Both messages are looked for below, so
  // the first must not keep the second from being recorded.
  EXPECT_EQ(ig(kInputErrorFlag), 1);
  // The file has to be closed before it is read back, or text still held in the output buffer
  // could be missing.
  close_error_file_();
  std::ifstream err(folder_ / "kestrom.err");
  std::string all((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("built in material library"), std::string::npos);
  EXPECT_NE(all.find("when using material objects"), std::string::npos);
}

// ---- Stops ------------------------------------------------------------------------------------

struct StopCase {
  const char* name;
  const char* deck;
  // A regular expression. "[^\n]*\n" skips the rest of the line that names the command, so the
  // message must stand at the start of the next line.
  const char* pattern;
};

class BuildStops : public BuildTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(BuildStops, EndTheRunWithTheirMessage) {
  const StopCase& c = GetParam();
  EXPECT_STOP_SAYING(build_deck(c.deck), c.pattern);
}

INSTANTIATE_TEST_SUITE_P(
    Prologue, BuildStops,
    ::testing::Values(StopCase{"without_unit_system_for_fragment_cleanup",
                               "*KEYWORD\n*FRAGMENT_CLEANUP\n1\n*END\n",
                               "line 3[^\n]*\n Unit system must be specified"},
                      StopCase{"two_rebar_contacts", "*CONTACT_REBAR\n1\n*CONTACT_REBAR\n1\n*END\n",
                               "line 4[^\n]*\n Maximum one command allowed"},
                      StopCase{"rebar_contact_above_one", "*CONTACT_REBAR\n2\n*END\n",
                               "line 2[^\n]*\n Invalid number"},
                      StopCase{"sms_linear_with_sms", "*SMS\n1, 0\n*SMS_LINEAR\n1\n*END\n",
                               "SMS_LINEAR at line 4[^\n]*\n Can not be combined with \\*SMS"},
                      StopCase{"two_symmetry_planes",
                               "*BC_SYMMETRY\n1, 1\n*BC_SYMMETRY\n1, 2\n*END\n",
                               "BC_SYMMETRY at line 4[^\n]*\n Multiple commands not allowed"},
                      StopCase{"two_particle_contacts",
                               "*PARTICLE_CONTACT\n1.\n*PARTICLE_CONTACT\n2.\n*END\n",
                               "line 4[^\n]*\n Multiple commands not allowed"},
                      StopCase{"two_beta_commands", "*BETA\n1\n*BETA\n0\n*END\n",
                               "line 4[^\n]*\n Multiple commands not allowed"},
                      StopCase{"two_debug_commands", "*DEBUG\n1\n*DEBUG\n0\n*END\n",
                               "DEBUG at line 4[^\n]*\n Multiple commands not allowed"},
                      StopCase{"two_speed_commands", "*SPEED\n1\n*SPEED\n0\n*END\n",
                               "line 4[^\n]*\n Multiple commands not allowed"},
                      StopCase{"thread_count_beyond_any_machine", "*SMP\n100000\n*END\n",
                               "SMP at line 2,1[^\n]*\n Invalid number \\(100000\\)"},
                      StopCase{"two_cfd_domains", "*CFD_DOMAIN\n1\n*CFD_DOMAIN\n2\n*END\n",
                               "line 4[^\n]*\n Multiple commands not allowed"}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing sets the material-library word yet; it is set by hand.
TEST_F(BuildTest, MaterialLibraryWithoutUnitSystemStopsOutsideACheckRun) {
  // The same missing unit system as in the check-run test above, but without the check-run flag:
  // here the message ends the run instead of being recorded.
  ig(kMaterialLibraryUsed) = 1;
  EXPECT_STOP_SAYING(build_deck("*KEYWORD\n*END\n"),
                     "UNIT_SYSTEM command required when using built in material library");
}

// The input-error stop gives the part tables parts 1..P when elements named
// undefined parts in a check run; the hook shows them as the run ends.
void show_part_tables() {
  // Written to standard error because that is the stream a death test matches its pattern against.
  std::fprintf(stderr, "parts %d:", ig(kPartCount));
  // Prints user ID and material ID for each internal part. The placeholders are expected as "1/0
  // 2/0 3/0": part k carries user ID k and no material.
  for (int32_t k = 1; k <= ig(kPartCount); ++k)
    std::fprintf(stderr, " %d/%d", db_at(slot::ip_part_i2u, k), db_at(slot::ip_part_matid, k));
  std::fprintf(stderr, "\n");
}

TEST_F(BuildTest, UndefinedPartsInACheckRunEndWithCodeTwoAndPlaceholderParts) {
  ig(kCheckRunFlag) = 1;
  ig(kCheckRunOptionBitFirst + 1) = 1;
  // The statement runs in a child process, so the tables, the error flag and the hook set inside
  // it do not reach the tests that follow.
  EXPECT_EXIT(
      {
        read_deck_text("*KEYWORD\n*END\n");
        BuildState state;
        state.highest_part_id = 3;
        ig(kInputErrorFlag) = 2;
        register_stop_hook(show_part_tables);
        stop_on_input_errors(state);
      },
      ::testing::ExitedWithCode(2), "parts 3: 1/0 2/0 3/0");
}

// Here the whole build runs with the flag set beforehand, so it must come to the stop by itself.
// The empty pattern accepts any output, which leaves the exit code as the check.
TEST_F(BuildTest, RecordedInputErrorsEndTheBuildWithCodeTwo) {
  EXPECT_EXIT(
      {
        read_deck_text("*KEYWORD\n*END\n");
        ig(kInputErrorFlag) = 1;
        run_build();
      },
      ::testing::ExitedWithCode(2), "");
}

// The counterpart of the test above: a check run without recorded errors also ends the process,
// but with code 0.
TEST_F(BuildTest, CleanCheckRunEndsWithCodeZeroAfterTheNodes) {
  ig(kCheckRunFlag) = 1;
  ig(kCheckRunOptionBitFirst + 1) = 1;
  EXPECT_EXIT(build_deck(hexl_block_deck(1)), ::testing::ExitedWithCode(0), "");
}

TEST(BuildSizesOverflow, CountsBeyondThirtyTwoBitsStop) {
  // The largest 32-bit signed value is still accepted and returned unchanged.
  EXPECT_EQ(checked_count(2147483647LL), 2147483647);
  // 6 x 400000000 = 2400000000 is above 2147483647. The LL suffix makes the product 64-bit; in int
  // it would overflow before checked_count saw it.
  EXPECT_STOP_SAYING(checked_count(6LL * 400000000),
                     "Integer overflow when calculating the amount of memory to allocate");
}

}  // namespace
