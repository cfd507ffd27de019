// Tokenizer: tokens, levels, state flags, side effects, Python references and
// the rewriting of IDs by include offsets.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "expr_test_support.h"
#include "support/test_folder.h"

namespace {

// Checks the tokenizer through tokenize, which hands it a blank-padded copy of a text and gathers
// the output arrays, the level, the state flags and the possibly rewritten text. Entries with the
// same index in the four vectors belong to the same token. Some results are global words read
// through ig, so several tests drop the returned tokens and look only at those. Parameters,
// scopes, modules and switches are read during tokenizing and must be set before the call; the
// fixture gives each test a new database and an empty parameter store.
struct Tokens {
  std::vector<int32_t> codes;
  std::vector<int32_t> ivals;
  std::vector<double> rvals;
  std::vector<int32_t> follow;
  int32_t level = 0;
  std::array<int32_t, kStateArgumentFlags> flags{};
  std::string text;
};

// Columns count from 1 and `end` is the last one handed over; -1 means the length of the text. A
// larger `end` adds blank columns that a rewritten ID can grow into. The text must not be longer
// than `width`, because the resize would cut it.
Tokens tokenize(std::string_view text, std::array<int32_t, kIdOffsetCount> offsets = {},
                int32_t apply = 0, int32_t static_curves = 0, int32_t width = 160,
                int32_t end = -1) {
  Tokens t;
  std::array<int32_t, kSlotPositions> codes{}, ivals{}, follow{};
  std::array<double, kSlotPositions> rvals{};
  int32_t count = 0;
  t.text = std::string(text);
  t.text.resize(static_cast<size_t>(width), ' ');
  parse_logical_expression_(1, end < 0 ? static_cast<int32_t>(text.size()) : end, codes, ivals,
                            rvals, follow, count, std::span<char>(t.text.data(), t.text.size()),
                            t.level, t.flags, static_curves, offsets, apply);
  // Only the first `count` positions are kept, so comparing whole vectors also catches a surplus
  // or a lost token.
  t.codes.assign(codes.begin(), codes.begin() + count);
  t.ivals.assign(ivals.begin(), ivals.begin() + count);
  t.rvals.assign(rvals.begin(), rvals.begin() + count);
  t.follow.assign(follow.begin(), follow.begin() + count);
  return t;
}

using Parser = ExpressionTest;
using ParserDeathTest = ExpressionTest;

// The level is the highest that a name in the text asks for: t gives 1, the bubble names 2, x
// gives 3, and numbers alone leave it where t or x put it.
TEST_F(Parser, TokenCodesAndLevels) {
  struct Case {
    const char* text;
    std::vector<int32_t> codes;
    int32_t level;
  };
  // Some rows fix less obvious splits. "x*-y" yields the single code 107 for both signs, "1..5"
  // keeps its dots out of the numbers, and "2x" becomes two tokens with no operator between them.
  // ")(" passes because its brackets balance in number; their order is not checked here. Numbered
  // names add their number to a base, so X10 is 3900 + 10 and D3 is 3920 + 3.
  const Case cases[] = {
      {"2*x+1", {4000, 102, 3152, 100, 4000}, 3},
      {"sin(t)", {200, 1000, 3165, 1001}, 1},
      {"sin[t]", {200, 1000, 3165, 1001}, 1},
      {"t>1&&t<2", {3165, 903, 4000, 900, 3165, 904, 4000}, 1},
      {"P1&&G2", {6, 900, 9}, 1},
      {"PS3||NS4|N5", {7, 901, 11, 901, 10}, 1},
      {"1..5", {4000, 105, 4000}, 1},
      {"2x", {4000, 3152}, 3},
      {"x*-y", {3152, 107, 3153}, 3},
      {"x/-2", {3152, 108, 4000}, 3},
      {"x^2", {3152, 104, 4000}, 3},
      {"x<=y", {3152, 906, 3153}, 3},
      {"x>=y", {3152, 907, 3153}, 3},
      {"x==y", {3152, 908, 3153}, 3},
      {"x!=y", {3152, 905, 3153}, 3},
      {"x=y", {3152, 902, 3153}, 3},
      {"1,2;3", {4000, 106, 4000, 109, 4000}, 1},
      {")(", {1001, 1000}, 0},
      {"lognorminv(0,1,0.5)", {282, 1000, 4000, 106, 4000, 106, 4000, 1001}, 3},
      {"W_bubble+R_bubble", {3243, 100, 3242}, 2},
      {"X10+D3", {3910, 100, 3923}, 3},
      {"X1", {3901}, 3},
      {"vabs", {3179}, 3},
      {"term", {3166}, 0},
      {"H(x)*d(1,2)", {217, 1000, 3152, 1001, 102, 280, 1000, 4000, 106, 4000, 1001}, 3},
      {"  t  ", {3165}, 1},
      {"", {}, 0},
  };
  for (const Case& c : cases) {
    const Tokens t = tokenize(c.text);
    EXPECT_EQ(t.codes, c.codes) << c.text;
    EXPECT_EQ(t.level, c.level) << c.text;
  }
}

// Literal numbers arrive in rvals, while the number behind an entity letter arrives in ivals.
TEST_F(Parser, NumbersEntityIdsAndConstants) {
  Tokens t = tokenize("2*x+1");
  EXPECT_EQ(t.rvals[0], 2.0);
  EXPECT_EQ(t.rvals[4], 1.0);
  t = tokenize("P1&&G2");
  EXPECT_EQ(t.ivals[0], 1);
  EXPECT_EQ(t.ivals[2], 2);
  t = tokenize("1..5");
  EXPECT_EQ(t.rvals[0], 1.0);
  EXPECT_EQ(t.rvals[2], 5.0);
  t = tokenize(".5e-1+1.5E+2");
  EXPECT_DOUBLE_EQ(t.rvals[0], 0.05);
  EXPECT_DOUBLE_EQ(t.rvals[2], 150.0);
  t = tokenize("pi");
  EXPECT_EQ(t.codes, std::vector<int32_t>{4000});
  EXPECT_EQ(t.rvals[0], 3.14159265359);
  // r2 reads the second word of the repeat cycles, hence the + 1, and its value 7 is fixed in the
  // token as a plain number.
  ig(kRepeatCycleFirst + 1) = 7;
  t = tokenize("r2");
  EXPECT_EQ(t.codes, std::vector<int32_t>{4000});
  EXPECT_EQ(t.rvals[0], 7.0);
}

// Names are case-sensitive: T is code 3168 and sets flags[2], whereas t is 3165 and raises the
// level to 1.
TEST_F(Parser, StateArgumentsAndSideEffects) {
  Tokens t = tokenize("T");
  EXPECT_EQ(t.codes, std::vector<int32_t>{3168});
  EXPECT_EQ(t.level, 0);
  EXPECT_EQ(t.flags[2], 1);
  t = tokenize("epsp*T");
  EXPECT_EQ(t.flags[0], 1);
  EXPECT_EQ(t.flags[1], 0);
  EXPECT_EQ(t.flags[2], 1);
  t = tokenize("rate+epsc");
  EXPECT_EQ(t.flags[0], 1);
  EXPECT_EQ(t.flags[1], 1);

  // The zero before the call shows that tokenizing, not the set-up, raises the word.
  EXPECT_EQ(ig(kNodeParticleLoadMode), 0);
  tokenize("mine_dry(1,2,3,4,5)");
  EXPECT_EQ(ig(kNodeParticleLoadMode), 1);
  tokenize("dmgp(3)");
  EXPECT_EQ(ig(kElementDamageNeeded), 1);
  tokenize("amax");
  EXPECT_EQ(ig(kLargestAccelerationRequest), 1);
}

// Every name that reads a section result makes the sections refresh every
// cycle; other names leave the switch alone.
TEST_F(Parser, SectionNamesRaiseTheSectionQuerySwitch) {
  tokenize("fxj(1) + fuser(1, 2)");
  EXPECT_EQ(ig(kSectionQuery), 0);
  for (const char* name : {"fxsec", "fysec", "fzsec", "fsec", "txsec", "tysec", "tzsec", "tsec"}) {
    // Without this reset the first name would leave the switch at 1 and hide a later name that
    // fails to raise it.
    ig(kSectionQuery) = 0;
    tokenize(std::string(name) + "(7)");
    EXPECT_EQ(ig(kSectionQuery), 1) << name;
  }
}

// With static curves the call itself adds nothing: "crv[12,t]" still has level 1 from its t, and
// "fcn(3)" drops to 0.
TEST_F(Parser, CurveCallsRaiseTheLevelUnlessCurvesAreStatic) {
  EXPECT_EQ(tokenize("crv[12,t]").level, 2);
  EXPECT_EQ(tokenize("crv[12,t]", {}, 0, 1).level, 1);
  EXPECT_EQ(tokenize("fcn(3)", {}, 0, 1).level, 0);
}

// A reference is coded as 4000 plus the parameter's index, so the first one is 4001. Both bracket
// styles give the same codes; only the follow flag tells "(" (1) from "[" (0).
TEST_F(Parser, ParameterReferencesAndTheirFollowFlag) {
  const int32_t a = define("a", {1.0, 2.0});
  Tokens t = tokenize("%a(2)");
  EXPECT_EQ(t.codes, (std::vector<int32_t>{4000 + a, 1000, 4000, 1001}));
  EXPECT_EQ(t.follow[0], 1);
  t = tokenize("%a[2]");
  EXPECT_EQ(t.codes, (std::vector<int32_t>{4000 + a, 1000, 4000, 1001}));
  EXPECT_EQ(t.follow[0], 0);
  EXPECT_EQ(tokenize("%a").level, 0);
}

TEST_F(Parser, ParameterNamesAreFoundInTheCurrentScopeFirst) {
  const int32_t outer = define("v", {1.0}, 1, 0);
  const int32_t inner = define("v", {2.0}, 1, 2);
  // The enclosing scope of scope id s is parent[s - 1].
  scope_data_.count = 3;
  // Scope 3 lies in 2 and 2 lies in 1. From 3 the search climbs to the definition in 2; from 1 it
  // never sees that one and ends at the definition of scope 0.
  scope_data_.parent[1] = 1;
  scope_data_.parent[2] = 2;
  scope_data_.current = 2;
  EXPECT_EQ(tokenize("%v").codes[0], 4000 + inner);
  scope_data_.current = 3;  // inside scope 2
  EXPECT_EQ(tokenize("%v").codes[0], 4000 + inner);
  scope_data_.current = 1;
  EXPECT_EQ(tokenize("%v").codes[0], 4000 + outer);
}

TEST_F(Parser, PythonReferencesOfDeclaredModules) {
  const std::filesystem::path folder = make_test_folder("parser_python");
  std::ofstream(folder / "tools.py") << "def f(x):\n    return x\n";
  python_engine_add_module_((folder / "tools.py").string());
  const Tokens t = tokenize("tools.f(x)");
  // The start value 1 makes the later check for 0 prove that the call answered.
  int32_t id = -1, refused = 1;
  python_engine_get_id_("tools.f", id, refused);
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(t.codes, (std::vector<int32_t>{2000 + id, 1000, 3152, 1001}));
  EXPECT_EQ(ig(kPythonReferenceCount), 1);
  // An entry is 41 characters wide: 7 for the name, one terminating zero and 33 blanks.
  const std::string entry(&db_at(slot::ip_script_python, 1), 41);
  EXPECT_EQ(entry, std::string("tools.f") + '\0' + std::string(33, ' '));
}

TEST_F(Parser, AnOperatorBeforeABracketIsNoPythonReference) {
  const Tokens t = tokenize("t*2.5*(x)");
  EXPECT_EQ(t.codes, (std::vector<int32_t>{3165, 102, 4000, 102, 1000, 3152, 1001}));
  // The refused candidate is still recorded, so that a restart registers the
  // same list again.
  EXPECT_EQ(ig(kPythonReferenceCount), 1);
}

TEST_F(Parser, IdsAfterOffsetNamesAreRewrittenInTheText) {
  // The name before the bracket picks the offset: crv takes the 1000, vxp the 20 and vxn the 100.
  // The argument of sin is no ID and stays 5.
  const std::array<int32_t, kIdOffsetCount> offsets = {100, 0, 20, 0, 1000};
  // Blank columns behind the expression take the widened ID.
  Tokens t = tokenize("crv[12,t]", offsets, 1, 0, 160, 14);
  // The ID grows by two columns, from 9 to 11 used, which leaves three of the 14 blank.
  EXPECT_EQ(t.text.substr(0, 14), "crv[1012,t]   ");
  EXPECT_EQ(t.rvals[2], 12.0);  // the token keeps the number as read
  t = tokenize("vxp(3)+vxn(7)+sin(5)", offsets, 1, 0, 160, 30);
  EXPECT_EQ(t.text.substr(0, 30), "vxp(23)+vxn(107)+sin(5)       ");
  // Without apply_id_offsets the text stays.
  t = tokenize("crv[12,t]", offsets, 0, 0, 160, 14);
  EXPECT_EQ(t.text.substr(0, 9), "crv[12,t]");
}

TEST_F(Parser, QuotedTextOfTableRowsIsBlanked) {
  ig(kQuoteBlanking) = 1;
  Tokens t = tokenize("1, \"steel\", 2");
  // The quoted text yields no token, so the two commas become neighbours.
  EXPECT_EQ(t.codes, (std::vector<int32_t>{4000, 106, 106, 4000}));
  EXPECT_EQ(t.text.substr(0, 13), "1,        , 2");
  t = tokenize("1, \"steel\", 2", {}, 1);
  EXPECT_EQ(t.text.substr(0, 13), "1, \"steel\", 2");  // the copy keeps its quotes
}

TEST_F(ParserDeathTest, InvalidTextStopsWithItsMessage) {
  // With one parameter defined, "%b" fails because its name is unknown, not because the store is
  // empty.
  define("a", {1.0});
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"SIN(t)", "Invalid expression"},
      {"sinx(t)", "Invalid expression"},
      {"x1", "Invalid expression"},
      {"si n", "Invalid expression"},
      {"1.2.3", "Invalid expression"},
      {"1e2e3", "Invalid expression"},
      {"2e", "Invalid expression"},
      {"%b", "Invalid expression"},
      {"%" + std::string(41, 'a'), "Invalid expression"},
      {"(1+2", "Unbalanced parentheses"},
      {"P+1", "Invalid input format"},
      {"x$2", "Invalid expression"},
      // A module the deck does not declare is never called.
      {"os.system(1)", "Invalid expression"},
  };
  for (const Case& c : cases) EXPECT_STOP_SAYING(tokenize(c.text), c.message) << c.text;
}

TEST_F(ParserDeathTest, MoreTokensThanASlotHoldsStop) {
  std::string text = "1";
  // 51 numbers and 50 plus signs fill 101 columns, well inside the 160, so the token count is what
  // stops the run.
  for (int k = 0; k < 50; ++k) text += "+1";  // 101 tokens
  EXPECT_STOP_SAYING(tokenize(text), "Invalid expression");
  text.resize(text.size() - 2);  // 99 tokens pass
  EXPECT_EQ(tokenize(text).codes.size(), 99u);
}

TEST_F(ParserDeathTest, AnIdThatNoLongerFitsItsFieldStops) {
  const std::array<int32_t, kIdOffsetCount> offsets = {0, 0, 0, 0, 1000};
  // Here `end` is the closing bracket's column, so 1012 has no blank columns to grow into,
  // although the buffer continues behind it.
  EXPECT_STOP_SAYING(tokenize("crv[12,t]", offsets, 1, 0, 160, 9), "Invalid expression");
}

}  // namespace
