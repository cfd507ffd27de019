// The "~" directives of the deck merge: conditional blocks, ~repeat loops
// (nested, with conditions and parameters decided per cycle), scopes in
// loops, comment blocks, and the messages of malformed directives.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "deck_reader.h"
#include "parameter_test_support.h"

namespace {

class Directives : public ParameterTest {
 protected:
  // The lines the merge stored for one deck, without the closing lines of
  // the file ("*TRANSFORM_END", "1") and of the deck ("*END").
  std::vector<std::string> merged(const std::string& text) {
    // Every deck starts from a fresh database, as a run does.
    if (merges_++ > 0) {
      ParameterTest::TearDown();
      ParameterTest::SetUp();
    }
    write_file("deck.k", text);
    merge({"deck.k"});
    std::vector<std::string> lines = stored_texts();
    lines.resize(lines.size() >= 3 ? lines.size() - 3 : 0);
    return lines;
  }

 private:
  int merges_ = 0;
};
using DirectivesDeathTest = Directives;

// The line that announces cycle i of the loop at depth d: the keyword in
// columns 1-13, d in columns 20-29 and i in columns 30-39.
std::string cycle(int d, int i) {
  std::string line = "*REPEAT_CYCLE      ";
  char numbers[24];
  std::snprintf(numbers, sizeof numbers, "%10d%10d", d, i);
  return line + numbers;
}

TEST_F(Directives, ConditionalBlocks) {
  struct Case {
    const char* deck;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"~if 1 > 2\n1\n~else\n2\n~end_if\n3\n", {"2", "3"}},
      // After a true branch the later conditions are not evaluated.
      {"~if 1\n1\n~elif %undefined\n2\n~else_if 1\n3\n~else\n4\n~end_if\n", {"1"}},
      {"~if 0\n1\n~elif 2 > 1\n2\n~else\n3\n~end_if\n", {"2"}},
      // An ~if inside a dropped branch is not evaluated; its ~else brings
      // nothing back.
      {"~if 0\n~if %undefined\n1\n~else\n2\n~end_if\n~end_if\n3\n", {"3"}},
      {"~IF 1 == 1\n1\n~END_IF\n", {"1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(merged(c.deck), c.lines) << c.deck;
}

TEST_F(Directives, ALoneEqualSignInAConditionRaisesItsAttentionFlag) {
  struct Case {
    const char* condition;
    int32_t flag;
  };
  for (const Case& c :
       {Case{"1 == 1", 0}, Case{"1 <= 2 && 2 >= 1 && 1 != 2", 0}, Case{"1 = 1", 1}}) {
    EXPECT_EQ(merged(std::string("~if ") + c.condition + "\n5\n~end_if\n"),
              std::vector<std::string>{"5"});
    EXPECT_EQ(ig(kAttentionFlagBase + 25), c.flag) << c.condition;
  }
}

TEST_F(Directives, CommentBlocksKeepEverythingInside) {
  // A true ~if inside a comment block brings no line back, at any depth;
  // conditions inside comments are evaluated, so a branch opened there and
  // closed after the block is taken or dropped by its condition.
  EXPECT_EQ(merged("{\n~if 1\n5\n{\n~if 1\n6\n~end_if\n}\n~end_if\n}\n7\n"),
            std::vector<std::string>{"7"});
  EXPECT_EQ(merged("{\n~if 1 < 2\n1\n}\n8\n~end_if\n"), std::vector<std::string>{"8"});
  EXPECT_EQ(merged("{\n~if 1 > 2\n1\n}\n8\n~end_if\n9\n"), std::vector<std::string>{"9"});
}

TEST_F(Directives, RepeatCyclesAnnouncedAndClosed) {
  EXPECT_EQ(merged("~repeat 3\n5\n~end_repeat\n"),
            (std::vector<std::string>{cycle(1, 1), "5", cycle(1, 2), "5", cycle(1, 3), "5",
                                      cycle(1, 0)}));
  EXPECT_EQ(merged("~repeat 0\n5\n~end_repeat\n6\n"), (std::vector<std::string>{cycle(1, 0), "6"}));
  EXPECT_EQ(merged("~repeat -2\n5\n~end_repeat\n"), (std::vector<std::string>{cycle(1, 0)}));
}

TEST_F(Directives, NestedLoopsCountAgainInEveryOuterCycle) {
  const std::vector<std::string> lines =
      merged("~repeat 2\n*PARAMETER\nn = r1 + 1\n~repeat %n\n7\n~end_repeat\n~end_repeat\n");
  const std::vector<std::string> expected = {
      cycle(1, 1), "*PARAMETER", "n = r1 + 1", cycle(2, 1),  "7",         cycle(2, 2), "7",
      cycle(2, 0), cycle(1, 2),  "*PARAMETER", "n = r1 + 1", cycle(2, 1), "7",         cycle(2, 2),
      "7",         cycle(2, 3),  "7",          cycle(2, 0),  cycle(1, 0)};
  EXPECT_EQ(lines, expected);
}

TEST_F(Directives, ConditionsAndParametersDecidedPerCycle) {
  EXPECT_EQ(merged("~repeat 3\n~if r1 == 2\n1\n~else\n2\n~end_if\n~end_repeat\n"),
            (std::vector<std::string>{cycle(1, 1), "2", cycle(1, 2), "1", cycle(1, 3), "2",
                                      cycle(1, 0)}));
  const std::vector<std::string> lines =
      merged("~repeat 3\n*PARAMETER\nk = r1 * 10\n~if %k > 15\n*TIME\n~end_if\n~end_repeat\n");
  const std::vector<std::string> expected = {
      cycle(1, 1), "*PARAMETER", "k = r1 * 10", cycle(1, 2),   "*PARAMETER", "k = r1 * 10",
      "*TIME",     cycle(1, 3),  "*PARAMETER",  "k = r1 * 10", "*TIME",      cycle(1, 0)};
  EXPECT_EQ(lines, expected);
}

TEST_F(Directives, ScopesInALoopOpenInEveryCycle) {
  read_deck_text(
      "~repeat 2\n~begin_scope\n*PARAMETER\ns = r1 * 2\n~end_scope\n~end_repeat\n"
      "*PARAMETER\nt = 1\n*END\n");
  // Scope 2 opens while the body is recorded, 3 and 4 in the two cycles.
  EXPECT_EQ(scope_data_.count, 4);
  EXPECT_EQ(scope_data_.current, 1);
  EXPECT_EQ(parameter(find("s", 3)).values[0], 2.0);
  EXPECT_EQ(parameter(find("s", 4)).values[0], 4.0);
  EXPECT_EQ(parameter(find("t")).scope, 1);
}

TEST_F(Directives, ManyLoopsInOneOutermostLoop) {
  // More loops than a table of a dozen count expressions holds, side by
  // side and nested fifteen deep.
  std::string deck = "~repeat 1\n";
  std::vector<std::string> expected = {cycle(1, 1)};
  for (int k = 1; k <= 20; ++k) {
    deck += "~repeat 1\n" + std::to_string(k) + "\n~end_repeat\n";
    expected.insert(expected.end(), {cycle(2, 1), std::to_string(k), cycle(2, 0)});
  }
  deck += "~end_repeat\n";
  expected.push_back(cycle(1, 0));
  EXPECT_EQ(merged(deck), expected);

  std::string nested;
  for (int d = 1; d <= 15; ++d) nested += "~repeat 1\n";
  nested += "42\n";
  for (int d = 1; d <= 15; ++d) nested += "~end_repeat\n";
  const std::vector<std::string> lines = merged(nested);
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[14], cycle(15, 1));
  EXPECT_EQ(lines[15], "42");
  EXPECT_EQ(lines[16], cycle(15, 0));
  EXPECT_EQ(lines[30], cycle(1, 0));
}

TEST_F(Directives, CommentBlocksInsideALoopBodyAreDropped) {
  EXPECT_EQ(merged("~repeat 2\n{\n~if 1\n5\n~end_if\n}\n6\n~end_repeat\n"),
            (std::vector<std::string>{cycle(1, 1), "6", cycle(1, 2), "6", cycle(1, 0)}));
}

TEST_F(Directives, CycleCountersReachTheCommands) {
  read_deck_text(
      "*PARAMETER\nsum = 0\n~repeat 3\n*PARAMETER\nsum = %sum + r1\n~end_repeat\n*END\n");
  EXPECT_EQ(parameter(find("sum")).values[0], 6.0);
  EXPECT_EQ(repeat_cycle_(1), 0);
}

// ---- Malformed directives ------------------------------------------------------------

struct BrokenDirective {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;
  const char* pattern;
};

class BrokenDirectives : public DirectivesDeathTest,
                         public ::testing::WithParamInterface<BrokenDirective> {};

TEST_P(BrokenDirectives, StopWithTheirMessageAndLine) {
  for (const auto& [name, text] : GetParam().files) write_file(name, text);
  EXPECT_STOP_SAYING(merge({GetParam().files.front().first}), GetParam().pattern);
}

INSTANTIATE_TEST_SUITE_P(
    Decks, BrokenDirectives,
    ::testing::Values(BrokenDirective{"ElseWithoutIf",
                                      {{"main.k", "*TIME\n~else\n"}},
                                      "at line 2 in file [^\n]*\n Unclosed ~if clause\n ~else"},
                      BrokenDirective{"ElifWithoutIf",
                                      {{"main.k", "*TIME\n1\n~elif 1\n"}},
                                      "at line 3 in file [^\n]*\n Unclosed ~if clause"},
                      BrokenDirective{"EndRepeatWithoutRepeat",
                                      {{"main.k", "~if 1\n~end_if\n~end_repeat\n"}},
                                      "at line 3 in file [^\n]*\n Unclosed ~repeat loop"},
                      BrokenDirective{"UnclosedRepeat",
                                      {{"main.k", "*TIME\n~repeat 2\n1\n"}},
                                      "at line 2 in file [^\n]*\n Unclosed ~repeat loop"},
                      BrokenDirective{"BlankRepeatCount",
                                      {{"main.k", "*TIME\n~repeat \n1\n~end_repeat\n"}},
                                      "at line 2 in file [^\n]*\n Invalid ~repeat argument"},
                      BrokenDirective{"RepeatCountBeyondReason",
                                      {{"main.k", "~repeat 1e9\n1\n~end_repeat\n"}},
                                      "at line 1 in file [^\n]*\n Invalid ~repeat argument"},
                      BrokenDirective{"IfLeftOpenInALoopBody",
                                      {{"main.k", "~repeat 2\n~if 1\n1\n~end_repeat\n"}},
                                      "at line 2 in file [^\n]*\n Unclosed ~if clause"},
                      BrokenDirective{"EndIfWithoutIfInALoopBody",
                                      {{"main.k", "~repeat 1\n1\n~end_if\n~end_repeat\n"}},
                                      "at line 3 in file [^\n]*\n Unclosed ~if clause"},
                      BrokenDirective{"EndIfInAnIncludeOfTheIncludingFilesIf",
                                      {{"main.k", "~if 1\n*INCLUDE\ninc.k\n~end_if\n"},
                                       {"inc.k", "1\n~end_if\n"}},
                                      "at line 2 in file [^\n]*\n Unclosed ~if clause"},
                      BrokenDirective{"EndRepeatInAnIncludeOfTheIncludingFilesLoop",
                                      {{"main.k", "~repeat 2\n*INCLUDE\ninc.k\n~end_repeat\n"},
                                       {"inc.k", "~end_repeat\n"}},
                                      "at line 1 in file [^\n]*\n Unclosed ~repeat loop"},
                      BrokenDirective{"RepeatLeftOpenInAnInclude",
                                      {{"main.k", "*INCLUDE\ninc.k\n~end_repeat\n"},
                                       {"inc.k", "1\n~repeat 3\n"}},
                                      "at line 2 in file [^\n]*\n Unclosed ~repeat loop"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
