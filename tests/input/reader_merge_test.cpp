// The deck merge: include files, comment blocks and skip regions,
// directives, the card rewrite, the solid-element conversion, Python code,
// the input-file report and the messages of broken decks.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "python_engine.h"
#include "support/python_sandbox.h"
#include "reader_test_support.h"

namespace {

using DeckMerge = ReaderTest;
using DeckMergeDeathTest = ReaderTest;

struct Line {
  std::string text;
  int32_t file, line;
  bool operator==(const Line&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Line& l) {
  return o << "{\"" << l.text << "\", " << l.file << ", " << l.line << "}";
}

class MergedLines : public DeckMerge {
 protected:
  std::vector<Line> lines() const {
    std::vector<Line> out;
    for (const Stored& s : stored()) out.push_back({s.text, s.file, s.line});
    return out;
  }
};

// ---- Include files --------------------------------------------------------------------

TEST_F(MergedLines, NestedIncludesAreReadRelativeToTheIncludingFolder) {
  std::filesystem::create_directories(folder_ / "sub");
  write_file("main.k", "*KEYWORD\n*INCLUDE\nsub/a.k\n*TIME\n0.5\n*END\n*NODE\n");
  write_file("sub/a.k", "*INCLUDE\n  b.k\n");
  write_file("sub/b.k", "*OUTPUT\n1\n");
  write_file("b.k", "*NODE\n");  // a decoy beside the main file
  merge({"main.k"});
  const std::vector<Line> expected = {
      {"*KEYWORD", 1, 1}, {"*TRANSFORM", 1, 2},     {"", 1, 2},  {"*TRANSFORM", 2, 1},
      {"", 2, 1},         {"*OUTPUT", 3, 1},        {"1", 3, 2}, {"*TRANSFORM_END", 3, 2},
      {"1", 3, 2},        {"*TRANSFORM_END", 2, 2}, {"1", 2, 2}, {"*TIME", 1, 4},
      {"0.5", 1, 5},      {"*TRANSFORM_END", 1, 6}, {"1", 1, 6}, {"*END", 1, 6}};
  EXPECT_EQ(lines(), expected);
  EXPECT_EQ(input_file_name_(3), (folder_ / "sub/b.k").string().substr(0, 100));
  // The file tree: the including file and the line of the include card.
  const std::vector<int32_t> tree = slot_values(slot::ip_file_tree);
  ASSERT_GE(tree.size(), 6u);
  EXPECT_EQ(std::vector<int32_t>(tree.begin() + 2, tree.begin() + 6),
            (std::vector<int32_t>{1, 2, 2, 1}));
}

TEST_F(MergedLines, IncludeTitleAndTransformationCardsPrecedeTheFile) {
  write_file("main.k",
             "*INCLUDE\n\"upper part\"\n$ the file\npart.k\n1.0, 1.0, 1.0, 100\n{\nignored\n}\n"
             "0, 0, 0, 5, 0, 0\n*TIME\n");
  write_file("part.k", "*NODE\n");
  merge({"main.k"});
  const std::vector<Line> expected = {{"*TRANSFORM", 1, 1},
                                      {"upper part", 1, 1},
                                      {"1.0, 1.0, 1.0, 100", 1, 5},
                                      {"0, 0, 0, 5, 0, 0", 1, 9},
                                      {"*NODE", 2, 1},
                                      {"*TRANSFORM_END", 2, 1},
                                      {"1", 2, 1},
                                      {"*TIME", 1, 10},
                                      {"*TRANSFORM_END", 1, 10},
                                      {"1", 1, 10},
                                      {"*END", 1, 10}};
  EXPECT_EQ(lines(), expected);
  const std::vector<Stored> s = stored();
  EXPECT_EQ(s[2].width, 1);  // transformation cards keep 160 columns
}

TEST_F(MergedLines, AbsoluteIncludePathsAreHonoured) {
  std::filesystem::create_directories(folder_ / "far");
  write_file("far/abs.k", "*OUTPUT\n");
  write_file("main.k", "*INCLUDE\n" + (folder_ / "far/abs.k").string() + "\n");
  merge({"main.k"});
  EXPECT_EQ(stored_texts()[2], "*OUTPUT");
}

TEST_F(MergedLines, EndInsideAnIncludeEndsOnlyThatFile) {
  write_file("main.k", "*INCLUDE\ninc.k\n*TIME\n");
  write_file("inc.k", "*NODE\n*END\n*OUTPUT\n");
  merge({"main.k"});
  const std::vector<std::string> texts = stored_texts();
  const std::vector<std::string> expected = {
      "*TRANSFORM", "", "*NODE", "*TRANSFORM_END", "1", "*TIME", "*TRANSFORM_END", "1", "*END"};
  EXPECT_EQ(texts, expected);
}

TEST_F(DeckMerge, LaterCommandLineFilesCarryTheirOwnFileIndex) {
  write_file("first.k", "*TIME\n0.5\n");
  write_file("second.k", "$ second\n*OUTPUT\n1\n");
  merge({"first.k", "second.k"});
  const std::vector<Stored> s = stored();
  ASSERT_EQ(s.size(), 9u);
  EXPECT_EQ(s[4].text, "*OUTPUT");
  EXPECT_EQ(s[4].file, 2);
  EXPECT_EQ(s[4].line, 2);
  EXPECT_EQ(input_file_name_(2), (folder_ / "second.k").string().substr(0, 100));
  EXPECT_EQ(s[8].text, "*END");
  EXPECT_EQ(s[8].file, 1);
}

TEST_F(DeckMerge, LastLineWithoutLineEndIsRead) {
  write_file("deck.k", "*TIME\r\n0.5");
  read({"deck.k"});
  EXPECT_EQ(rkey(21)[0], 0.5);
}

TEST_F(DeckMerge, InputFilesReportCountsRepeatedFiles) {
  write_file("main.k", "*INCLUDE\npart.k\n*INCLUDE\npart.k\n");
  write_file("part.k", "*NODE\n");
  merge({"main.k"});
  const std::vector<std::string> info = info_lines();
  const auto heading = std::find(info.begin(), info.end(), "[ INPUT FILES ]");
  ASSERT_NE(heading, info.end());
  EXPECT_EQ(*(heading + 2), "  " + (folder_ / "main.k").string());
  EXPECT_EQ(*(heading + 3), "  " + (folder_ / "part.k").string() + " [2]");
  EXPECT_EQ(*(heading + 4), "");
  EXPECT_EQ(*(heading + 5), "[ OUTPUT FOLDER ]");
}

// ---- Lines the merge drops or marks ------------------------------------------------------

TEST_F(DeckMerge, CommentBlocksAndSkipRegionsAreDropped) {
  write_file("deck.k",
             "*TIME\n{\n0.1\n{\n*OUTPUT\n}\n0.2\n}\n0.3\n"
             "!\n0.4\n0.5\n*OUTPUT\n@ note\n1\n*NODE\n# a comment\n$ another\n2\n");
  merge({"deck.k"});
  const std::vector<std::string> expected = {"*TIME",          "0.3", "*OUTPUT", "*NODE", "2",
                                             "*TRANSFORM_END", "1",   "*END"};
  EXPECT_EQ(stored_texts(), expected);
}

TEST_F(DeckMerge, ConcealedBlocksMarkTheirLines) {
  write_file(
      "deck.k",
      "*TIME\n~secret\n~conceal\n0.1\n~end_secret\n0.2\n~end_conceal\n0.3\n~end_secret\n0.4\n");
  merge({"deck.k"});
  const std::vector<Stored> s = stored();
  ASSERT_GE(s.size(), 5u);
  EXPECT_EQ(s[1].text, "0.1");
  EXPECT_EQ(s[1].concealed, 1);
  EXPECT_EQ(s[2].concealed, 1);  // one level still open
  EXPECT_EQ(s[3].concealed, 0);
  EXPECT_EQ(s[4].text, "0.4");
  EXPECT_EQ(s[4].concealed, 0);  // an end at level 0 keeps the level at 0
}

TEST_F(DeckMerge, ConditionalBlocksKeepTheTakenBranch) {
  write_file("deck.k",
             "*TIME\n~if 0\n0.1\n~if 1\n0.2\n~else\n0.3\n~end_if\n~else\n0.4\n"
             "~if 1\n0.5\n~elif 1\n0.6\n~else\n0.7\n~end_if\n~end_if\n"
             "{\n~if 1\n0.8\n~end_if\n}\n0.9\n");
  merge({"deck.k"});
  const std::vector<std::string> expected = {"*TIME",          "0.4", "0.5", "0.9",
                                             "*TRANSFORM_END", "1",   "*END"};
  EXPECT_EQ(stored_texts(), expected);
}

TEST_F(DeckMerge, TrueConditionInsideACommentBlockTakesItsBranch) {
  write_file("deck.k", "{\n~if 1 < 2\n}\n*TIME\n0.5\n~end_if\n*OUTPUT\n");
  merge({"deck.k"});
  const std::vector<std::string> expected = {"*TIME",          "0.5", "*OUTPUT",
                                             "*TRANSFORM_END", "1",   "*END"};
  EXPECT_EQ(stored_texts(), expected);
}

TEST_F(DeckMerge, FalseConditionInsideACommentBlockDropsItsBranch) {
  write_file("deck.k", "{\n~if 1 > 2\n}\n*TIME\n0.5\n~end_if\n*OUTPUT\n");
  merge({"deck.k"});
  const std::vector<std::string> expected = {"*OUTPUT", "*TRANSFORM_END", "1", "*END"};
  EXPECT_EQ(stored_texts(), expected);
}

TEST_F(DeckMerge, ScopesNestAndCloseBackToTheWholeDeck) {
  write_file("deck.k",
             "~begin_scope\n~end_scope\n~begin_scope\n~begin_scope\n*TIME\n~end_scope\n"
             "~end_scope\n*OUTPUT\n");
  merge({"deck.k"});
  EXPECT_EQ(scope_data_.count, 4);
  EXPECT_EQ(scope_data_.current, 1);
  EXPECT_EQ(
      (std::vector<int32_t>{scope_data_.parent[1], scope_data_.parent[2], scope_data_.parent[3]}),
      (std::vector<int32_t>{1, 1, 3}));
  // Each line keeps the scope it was read in.
  int32_t record[kLineRecordWords];
  std::array<char, 160> text;
  input_store_line_(kInputLineStore, 1, text, record);
  EXPECT_EQ(record[kLineRecordScope - 1], 4);
  input_store_line_(kInputLineStore, 2, text, record);
  EXPECT_EQ(record[kLineRecordScope - 1], 1);
}

// ---- Card rewrite ---------------------------------------------------------------------------

struct RewriteCase {
  const char* card;
  const char* rewritten;
};

class CardRewrite : public DeckMerge, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(CardRewrite, PresetsBecomeCodesOfTheSameWidth) {
  std::string line = line160(GetParam().card);
  rewrite_card_(std::span<char>(line.data(), 160));
  EXPECT_EQ(trimmed(line), GetParam().rewritten);
}

// Field words (entity types, directions, ...) stay words in the stored card:
// the card reader gives their codes in the fields that can hold them.
INSTANTIATE_TEST_SUITE_P(
    Cards, CardRewrite,
    ::testing::Values(RewriteCase{"ALL,X,RZ", "ALL,X,RZ"}, RewriteCase{"all, x, rz", "ALL, X, RZ"},
                      RewriteCase{"FAST,2", "906 ,2"}, RewriteCase{"CONTACT,1", "CONTACT,1"},
                      RewriteCase{"CONTACT 1", "905     1"},
                      RewriteCase{"\"ALL X RZ\"", "\"ALL X RZ\""},
                      RewriteCase{"1, \"all\", x", "1, \"all\", X"},
                      RewriteCase{"xyz, 5", "XYZ, 5"}, RewriteCase{"1.0E+5, 2, E", "1.0E+5, 2, E"},
                      RewriteCase{"%p, x", "%p, X"}, RewriteCase{"1, 2.5, 3", "1, 2.5, 3"},
                      RewriteCase{"0.01, 0, 0, 0.001xyz", "0.01, 0, 0, 0.001XYZ"}));

TEST_F(DeckMerge, FunctionExpressionCardsKeepTheirCase) {
  write_file("deck.k", "*FUNCTION\n\"f\"\n7, x\nsin(t)*x\n");
  merge({"deck.k"});
  const std::vector<std::string> t = stored_texts();
  EXPECT_EQ(t[2], "7, X");
  EXPECT_EQ(t[3], "sin(t)*x");
}

// ---- Element conversion -------------------------------------------------------------------

// The column of the first text past an element card's fields: a node ID
// running past its eight columns, an eleventh value.
TEST(SolidCards, TextPastTheFieldsIsFound) {
  const std::string fixed =
      "       1       1       1       2       3       4       5       6       7       8";
  const struct {
    std::string card;
    int32_t format_class, fields, column;
  } cases[] = {
      {fixed, 1, 10, 0},
      {fixed + "     ", 1, 10, 0},
      {fixed.substr(0, 72) + "123456789", 1, 10, 81},
      {fixed + "       9", 1, 10, 88},
      {fixed.substr(0, 64), 1, 8, 0},
      {fixed.substr(0, 64) + "       9", 1, 8, 72},
      {"1, 1, 1, 2, 3, 4, 5, 6, 7, 8", 0, 10, 0},
      {"1, 1, 1, 2, 3, 4, 5, 6, 7, 8,", 0, 10, 0},
      {"1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9", 0, 10, 31},
      {"1 1 1 2 3 4 5 6 7 8 9", 0, 10, 21},
      {"1,,1,2,3,4,5,6,7,8,9", 0, 10, 20},
      {"1, 1, 1, 2, 3, 4, 5, 6, 7, 8 / 9", 0, 10, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(solid_text_past_fields_(c.card, c.format_class, c.fields), c.column) << c.card;
}

TEST_F(DeckMerge, SolidElementsBecomeTetrahedraPrismsAndHexahedra) {
  write_file("deck.k",
             "*ELEMENT_SOLID\n"
             "1, 1, 1, 2, 3, 4, 4, 4, 4, 4\n"
             "2, 1, 1, 2, 3, 4, 5, 5, 6, 6\n"
             "3, 1, 1, 2, 3, 4, 5, 6, 7, 8\n"
             "4, 1, 1, 2, 3, 4, 5, 6\n"
             "5 1 1 2 3 4\n"
             "       6       1       0       0       0       0       0       0       0       0\n"
             "       1       2       3       4       5       6       7       8\n");
  merge({"deck.k"});
  const std::vector<std::string> expected = {
      "*ELEMENT_LTET",
      "       1,       1,       1,       2,       3,        4",
      "*ELEMENT_LPRISM",
      "        2,        1,        1,        2,        3,        4,        5,        6",
      "*ELEMENT_LHEX",
      "        3,        1,        1,        2,        3,        4,        5,        6,        7,  "
      "      8",
      "*ELEMENT_LPRISM",
      "        4,        1,        2,        1,        4,        5,        3,        6",
      "*ELEMENT_LTET",
      "       5,       1,       1,       2,       3,        4",
      "*ELEMENT_LHEX",
      "        6,        1,        1,        2,        3,        4,        5,        6,        7,  "
      "      8",
      "*TRANSFORM_END",
      "1",
      "*END"};
  EXPECT_EQ(stored_texts(), expected);
  read_keyword_();
  EXPECT_EQ(count(kKeywordElementLtet), 2);
  EXPECT_EQ(count(kKeywordElementLprism), 2);
  EXPECT_EQ(count(kKeywordElementSolid), 2);
  EXPECT_EQ(ikey(kKeywordElementLprism),
            (std::vector<int32_t>{2, 1, 1, 2, 3, 4, 5, 6, 0, 0, 4, 1, 2, 1, 4, 5, 3, 6, 0, 0}));
}

TEST_F(DeckMerge, ShellThicknessCardsAreDropped) {
  write_file(
      "deck.k",
      "*ELEMENT_SHELL_THICKNESS\n1, 1, 1, 2, 3, 4\n0.1, 0.1, 0.1, 0.1\n2, 1, 3, 4, 5, 6\n0.2\n");
  merge({"deck.k"});
  const std::vector<std::string> expected = {
      "*ELEMENT_SHELL", "1, 1, 1, 2, 3, 4", "2, 1, 3, 4, 5, 6", "*TRANSFORM_END", "1", "*END"};
  EXPECT_EQ(stored_texts(), expected);
}

// ---- Tables and Python ----------------------------------------------------------------------

TEST_F(DeckMerge, TableCardsFillTheTableStore) {
  write_file("deck.k", "*TABLE\n\"t\"\n5, 2\n1.0, 2.0\n# a note\n3.0, 4.0\n*TIME\n");
  merge({"deck.k"});
  EXPECT_EQ(ig(kTableCount), 1);
  EXPECT_EQ(slot_values(slot::ip_table_idata), (std::vector<int32_t>{5, 2, 0, 2}));
  std::vector<double> rows(32, 0.0);
  rows[0] = 1.0, rows[1] = 2.0, rows[16] = 3.0, rows[17] = 4.0;
  EXPECT_EQ(slot_values(slot::ip_table_val), rows);
}

// A module file in an include's folder is found there; one named by an
// absolute path is found at that path, not below the include's folder.
TEST_F(DeckMerge, ScriptModuleKeysOfIncludes) {
  python_engine_reset_registry_();
  std::filesystem::create_directories(folder_ / "sub");
  write_file("sub/near.py", "def f():\n    return 1\n");
  write_file("far.py", "def f():\n    return 2\n");
  write_file("main.k", "*INCLUDE\nsub/inc.k\n");
  write_file("sub/inc.k",
             "*SCRIPT_PYTHON\nnear.py\n*SCRIPT_PYTHON\n" + (folder_ / "far.py").string() + "\n");
  merge({"main.k"});
  EXPECT_EQ(python_engine_has_module_("near"), 1);
  EXPECT_EQ(python_engine_has_module_("far"), 1);
  python_engine_reset_registry_();
}

TEST_F(DeckMerge, PythonCodeGoesToTheScriptEngineNotToTheStore) {
  SKIP_WITHOUT_PYTHON_SANDBOX();
  python_engine_reset_registry_();
  write_file("deck.k",
             "*SCRIPT_PYTHON_CODE\nMyModule\n"
             "def f(x):\n    s = 'a # b'   # comment\n# whole line\n    return 1\n"
             "*TIME\n0.5\n");
  merge({"deck.k"});
  const std::vector<std::string> expected = {"*SCRIPT_PYTHON_CODE", "MyModule", "*TIME", "0.5",
                                             "*TRANSFORM_END",      "1",        "*END"};
  EXPECT_EQ(stored_texts(), expected);
  EXPECT_EQ(python_engine_has_module_("MyModule"), 1);
  // The line numbers count the code lines.
  EXPECT_EQ(stored()[2].line, 7);
}

struct PythonCase {
  const char* record;
  const char* code;
};
class PythonLines : public ::testing::TestWithParam<PythonCase> {};
TEST_P(PythonLines, CommentsOutsideQuotesAreCut) {
  EXPECT_EQ(python_code_line_(GetParam().record), GetParam().code);
}
INSTANTIATE_TEST_SUITE_P(Lines, PythonLines,
                         ::testing::Values(PythonCase{"    s = 'a # b'   # note",
                                                      "    s = 'a # b'"},
                                           PythonCase{"x = \"#\" # c", "x = \"#\""},
                                           PythonCase{"y = 'it\\'s # here'", "y = 'it\\'s # here'"},
                                           PythonCase{"  return 1   ", "  return 1"}));

// ---- Unformatted include files ----------------------------------------------------------------

void write_record_file(const std::filesystem::path& path, const std::vector<std::string>& lines,
                       bool truncate) {
  std::ofstream out(path, std::ios::binary);
  auto marker = [&](int32_t m) { out.write(reinterpret_cast<const char*>(&m), 4); };
  const int32_t n = static_cast<int32_t>(lines.size());
  marker(4), marker(n), marker(4);
  std::string body;
  for (const std::string& l : lines) body += line160(l).substr(0, 80);
  marker(static_cast<int32_t>(body.size()));
  out.write(body.data(), static_cast<std::streamsize>(truncate ? body.size() / 2 : body.size()));
  if (!truncate) marker(static_cast<int32_t>(body.size()));
}

TEST_F(DeckMerge, UnformattedIncludeLinesAreMerged) {
  write_record_file(folder_ / "state.bin", {"*NODE", "1, 1.0, 2.0, 3.0"}, false);
  write_file("deck.k", "*INCLUDE\nstate.bin\n*TIME\n0.5\n");
  merge({"deck.k"});
  const std::vector<Stored> s = stored();
  ASSERT_GE(s.size(), 6u);
  EXPECT_EQ(s[2].text, "*NODE");
  EXPECT_EQ(s[3].text, "1, 1.0, 2.0, 3.0");
  EXPECT_EQ(s[3].file, 2);
  EXPECT_EQ(s[3].line, 2);
  EXPECT_EQ(s[4].text, "*TRANSFORM_END");
  read_keyword_();
  EXPECT_EQ(ikey(1), std::vector<int32_t>{1});
}

// ---- Messages -----------------------------------------------------------------------------

struct BrokenDeck {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // first file is read
  const char* pattern;
};

class BrokenDecks : public DeckMergeDeathTest, public ::testing::WithParamInterface<BrokenDeck> {};

TEST_P(BrokenDecks, StopWithTheirMessage) {
  std::filesystem::create_directories(folder_ / "sub");
  for (const auto& [name, text] : GetParam().files) write_file(name, text);
  EXPECT_STOP_SAYING(merge({GetParam().files.front().first}), GetParam().pattern);
}

const std::string kLongLine = "1, " + std::string(170, '2') + "\n";

INSTANTIATE_TEST_SUITE_P(
    Decks, BrokenDecks,
    ::testing::Values(
        BrokenDeck{
            "MissingInclude",
            {{"main.k", "*TIME\n*INCLUDE\nnone.k\n"}},
            "Error in command \\*INCLUDE at line 2 in file [^\n]*main\\.k\n Can not find file"},
        BrokenDeck{"IncludeOfItself",
                   {{"main.k", "*INCLUDE\nmain.k\n"}},
                   "at line 1 in file [^\n]*main\\.k\n Can not open file recursively"},
        BrokenDeck{"RecursionThroughAnother",
                   {{"main.k", "*INCLUDE\nsub/a.k\n"}, {"sub/a.k", "*NODE\n*INCLUDE\n../main.k\n"}},
                   "at line 2 in file [^\n]*a\\.k\n Can not open file recursively"},
        BrokenDeck{"IncludeWithoutName",
                   {{"main.k", "*INCLUDE\n$ nothing follows\n"}},
                   "at line 1 in file [^\n]*main\\.k\n Unexpected end of file"},
        BrokenDeck{"EmptyInclude",
                   {{"main.k", "*INCLUDE\nempty.k\n"}, {"empty.k", ""}},
                   "Unexpected end of file"},
        BrokenDeck{"IncludeOfAFolder", {{"main.k", "*INCLUDE\nsub\n"}}, "Can not find file"},
        BrokenDeck{"UnclosedIf",
                   {{"main.k", "*TIME\n~if 1\n0.5\n"}},
                   "at line 2 in file [^\n]*main\\.k\n Unclosed ~if clause"},
        BrokenDeck{"UnclosedIfInInclude",
                   {{"main.k", "*INCLUDE\ninc.k\n~end_if\n"}, {"inc.k", "~if 0\n"}},
                   "at line 1 in file [^\n]*inc\\.k\n Unclosed ~if clause"},
        BrokenDeck{"UnclosedCommentBlock",
                   {{"main.k", "*TIME\n{ old cards\n0.5\n{\n}\n*OUTPUT\n"}},
                   "Error at line 2 in file [^\n]*\n Unexpected end of file\n \\{ old cards\n"},
        BrokenDeck{"UnclosedCommentBlockInInclude",
                   {{"main.k", "*INCLUDE\ninc.k\n*TIME\n0.5\n"}, {"inc.k", "*NODE\n{\n1\n"}},
                   "Error at line 2 in file [^\n]*inc\\.k\n Unexpected end of file\n \\{\n"},
        BrokenDeck{"UnclosedCommentBlockAmongTransformCards",
                   {{"main.k", "*INCLUDE\ninc.k\n{\n1\n*TIME\n"}, {"inc.k", "*NODE\n"}},
                   "Error at line 3 in file [^\n]*\n Unexpected end of file\n \\{\n"},
        BrokenDeck{"UnclosedCommentBlockBeforeIncludeName",
                   {{"main.k", "*INCLUDE\n{\ninc.k\n"}, {"inc.k", "*NODE\n"}},
                   "Error at line 2 in file [^\n]*\n Unexpected end of file\n \\{\n"},
        BrokenDeck{"EndIfWithoutIf",
                   {{"main.k", "*TIME\n~end_if\n"}},
                   "at line 2 in file [^\n]*main\\.k\n Unclosed ~if clause"},
        BrokenDeck{"BlankCondition", {{"main.k", "~if \n"}}, "Invalid expression"},
        BrokenDeck{
            "UnreadableSolidCard",
            {{"main.k", "*ELEMENT_SOLID\n1, 1, a, 2\n"}},
            "Error in command \\*ELEMENT_SOLID at line 2 in file [^\n]*\n Can not read input"},
        BrokenDeck{"LineTooLong",
                   {{"main.k", "*TIME\n" + kLongLine}},
                   "exceeds the upper limit of 160 characters"},
        BrokenDeck{"MaterialLibraryUnavailable",
                   {{"main.k", "*MAT_LIBRARY\nsteel\n"}},
                   "MATLIB DLL not found"},
        BrokenDeck{"EndRepeatWithoutRepeat",
                   {{"main.k", "*TIME\n~end_repeat\n"}},
                   "at line 2 in file [^\n]*main\\.k\n Unclosed ~repeat loop"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeckMergeDeathTest, TruncatedUnformattedIncludeIsAnUnexpectedEnd) {
  write_record_file(folder_ / "state.bin", {"*NODE", "1, 1.0, 2.0, 3.0"}, true);
  write_file("deck.k", "*INCLUDE\nstate.bin\n");
  EXPECT_STOP_SAYING(merge({"deck.k"}), "Unexpected end of file");
}

// A module key (the deck's folder and the command's name) of 256 or more
// characters would come back from the restart dump cut, as another key: the
// command is refused by name.
TEST_F(DeckMergeDeathTest, ScriptModuleKeyTooLongForTheRestartDump) {
  // Two includes, each in the folder of the one before, each path within a line.
  const std::string outer(120, 'd'), inner(120, 'e');
  std::filesystem::create_directories(folder_ / outer / inner);
  write_file("main.k", "*INCLUDE\n" + outer + "/middle.k\n");
  write_file(outer + "/middle.k", "*INCLUDE\n" + inner + "/deck.k\n");
  for (const char* command : {"*SCRIPT_PYTHON\nmodule_with_a_name.py\n",
                              "*SCRIPT_PYTHON_CODE\nmodule_with_a_name\ndef f():\n  return 1\n"}) {
    write_file(outer + "/" + inner + "/deck.k", command);
    EXPECT_STOP_SAYING(merge({"main.k"}),
                       "Invalid value\n \\*SCRIPT_PYTHON(_CODE)?: the module's folder and name "
                       "are [0-9]+ characters long, at most 255 are taken")
        << command;
  }
}

TEST_F(DeckMergeDeathTest, MissingCommandLineFile) {
  EXPECT_STOP_SAYING(merge({"nowhere.k"}), " Error: can not find input file [^\n]*nowhere\\.k");
}

}  // namespace
