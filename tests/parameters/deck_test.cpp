// A whole deck through the reader: parameters with units and scopes, ~if
// around nested ~repeat loops, %name and bracketed expressions in fields,
// titles and set texts; the keyword store and the parameter report against
// values worked out by hand; and the reproducible random numbers of a seed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "parameter_test_support.h"

namespace {

constexpr int32_t kNode = 1;
constexpr int32_t kSetPart = 11;
constexpr int32_t kTime = 21;

// Node 100 c + r2 of outer cycle c and inner cycle r2 lies at x = t r2 with
// t = 5 mm written in a MMTONS block, in a model in SI units.
const char* const kDeck =
    "*KEYWORD\n"                         // 1
    "*UNIT_SYSTEM\n"                     // 2
    "SI\n"                               // 3
    "*PARAMETER\n"                       // 4
    "n = 2 \"plates\"\n"                 // 5
    "L = 10 \"plate length\", length\n"  // 6
    "~CONVERT_FROM_MMTONS\n"             // 7
    "*PARAMETER\n"                       // 8
    "t = 5 \"thickness\", length\n"      // 9
    "~END_CONVERT\n"                     // 10
    "~if %n > 1\n"                       // 11
    "~repeat %n\n"                       // 12
    "~begin_scope\n"                     // 13
    "*PARAMETER\n"                       // 14
    "k = r1 * 100\n"                     // 15
    "~repeat 2\n"                        // 16
    "*NODE\n"                            // 17
    "[%k + r2], [%t * r2], 0, 0\n"       // 18
    "~end_repeat\n"                      // 19
    "~end_scope\n"                       // 20
    "~end_repeat\n"                      // 21
    "~else\n"                            // 22
    "*NODE\n"                            // 23
    "999, 0, 0, 0\n"                     // 24
    "~end_if\n"                          // 25
    "*PARAMETER_GLOBAL\n"                // 26
    "p1 = 4\n"                           // 27
    "p2 = 7.5\n"                         // 28
    "*SET_PART\n"                        // 29
    "1\n"                                // 30
    "%p1 %p2\n"                          // 31
    "*TIME\n"                            // 32
    "[%L / 100], 0, [%n + 0.5]\n"        // 33
    "*END\n";                            // 34

class Deck : public ParameterTest {
 protected:
  void SetUp() override {
    ParameterTest::SetUp();
    read_deck_text(kDeck);
  }
};

TEST_F(Deck, KeywordStoreHoldsTheReplayedAndSubstitutedCommands) {
  EXPECT_EQ(ikey(kNode), (std::vector<int32_t>{101, 102, 201, 202}));
  const std::vector<double> r = rkey(kNode);
  ASSERT_EQ(r.size(), 20u);
  const double x[4] = {0.005, 0.010, 0.005, 0.010};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(r[5 * k], x[k], 1e-15) << "node " << k;
    EXPECT_EQ(r[5 * k + 1], 0.0);
  }
  // The %name references of the set's text become their values.
  EXPECT_NE(ckey(kSetPart).find("4 0.750E+01"), std::string::npos) << ckey(kSetPart);
  const std::vector<double> time = rkey(kTime);
  ASSERT_GE(time.size(), 3u);
  EXPECT_NEAR(time[0], 0.1, 1e-15);
  EXPECT_NEAR(time[2], 2.5, 1e-15);
}

TEST_F(Deck, ParametersOfEachCycleLiveInTheirScope) {
  EXPECT_EQ(parameter(find("k", 3)).values[0], 100.0);
  EXPECT_EQ(parameter(find("k", 4)).values[0], 200.0);
  const StoredParameter t = parameter(find("t"));
  EXPECT_EQ(t.values[0], 5.0);
  EXPECT_EQ(t.unit_system, 2);
  EXPECT_NEAR(t.factor, 0.001, 1e-15);
  EXPECT_EQ(repeat_cycle_(1), 0);
  EXPECT_EQ(repeat_cycle_(2), 0);
}

TEST_F(Deck, ReportListsEveryScopeOfTheDeck) {
  write_variable_2_();
  auto row = [](std::string name, std::string value, std::string dimension, std::string line,
                const std::string& description = "") {
    name.resize(29, ' ');
    value.resize(13, ' ');
    dimension.resize(17, ' ');
    line.resize(8, ' ');
    return trimmed(name + value + dimension + line + description);
  };
  const std::string deck = "  " + (folder_ / "deck.k").string();
  const std::string columns =
      "  PARAMETER                   VALUE       DIMENSION        LINE    DESCRIPTION";
  const std::vector<std::string> expected = {
      "[ COMMAND FILE PARAMETERS ]",
      "",
      "  Intrinsic:",
      columns,
      row("  seed", " 1", "-", "0", "seed to random number generator"),
      "",
      deck,
      columns,
      row("  n", " 2", "-", "5", "plates"),
      row("  L", " 10", "m", "6", "plate length"),
      row("  t", " 0.005", "m", "9", "thickness"),
      "",
      deck,
      columns,
      row("  k", " 100", "-", "15"),
      "",
      deck,
      columns,
      row("  k", " 200", "-", "15"),
      row("  p1", " 4", "-", "27"),
      row("  p2", " 7.5", "-", "28"),
      ""};
  EXPECT_EQ(info_section("[ COMMAND FILE PARAMETERS ]"), expected);
}

// ---- Random numbers of a seed ---------------------------------------------------------

class Seeded : public ParameterTest {
 protected:
  // The values of three random parameters of a deck that sets the seed.
  std::vector<double> draws(const std::string& seed) {
    ParameterTest::TearDown();
    ParameterTest::SetUp();
    read_deck_text("*PARAMETER\nseed = " + seed + "\na = rnd\nb = rnd\nc = rnd * 1000\n*END\n");
    return {parameter(find("a")).values[0], parameter(find("b")).values[0],
            parameter(find("c")).values[0]};
  }
};

TEST_F(Seeded, TheSameSeedGivesTheSameNumbers) {
  const std::vector<double> first = draws("12345");
  EXPECT_EQ(draws("12345"), first);
  EXPECT_NE(draws("54321"), first);
  EXPECT_NE(first[0], first[1]);
  for (double v : first) EXPECT_TRUE(v >= 0.0 && v < 1000.0);
  // A seed of 0 is a seed like any other, not the clock.
  EXPECT_EQ(draws("0"), draws("0"));
}

TEST_F(Seeded, TheModelBuildSeedsFromTheParameter) {
  struct Case {
    double seed;
    bool seeded;
  };
  for (const Case& c : {Case{1.0, false}, Case{12345.6, true}, Case{0.0, true}}) {
    ig(kRandomStarted) = 0;
    db_at(slot::ip_parm_value, 1) = c.seed;
    db_at(slot::ip_parm_used, 1) = 0;
    initialize_random_number_generator_(0);
    EXPECT_EQ(ig(kRandomStarted), c.seeded ? 1 : 0) << c.seed;
    EXPECT_EQ(db_at(slot::ip_parm_used, 1), 1);
  }
  // 12345.6 seeds like 12346.
  auto draw = [] {
    const std::string line = line160("rnd");
    double v = 0.0;
    int32_t count = 0;
    look_for_expression_(line, 1, 3, v, kExpressionReal, 0, count);
    return v;
  };
  initialize_random_number_generator_(12346);
  const double explicit_seed = draw();
  db_at(slot::ip_parm_value, 1) = 12345.6;
  initialize_random_number_generator_(0);
  EXPECT_EQ(draw(), explicit_seed);
}

}  // namespace
