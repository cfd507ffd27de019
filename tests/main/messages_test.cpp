/*
 * Raises messages and compares what reaches three places: the screen, the info file and the error
 * file with its records between # signs. The fixture gives each test its own folder, known command
 * positions and fresh global records, and capture() collects the output of calls that return.
 * Calls that end the process run in a forked child, whose screen goes to a file that the parent
 * reads afterwards. A message's context lives in global words that outlast the call, so cases in a
 * loop call reset() first. The last tests cover the look-ups for names, files and lines.
 */
#include "messages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "file_names.h"
#include "globals.h"
#include "include_transform.h"
#include "keyword_positions.h"
#include "units.h"

namespace fs = std::filesystem;

namespace {
using Lines = std::vector<std::string>;

// Blank lines are kept as empty strings, and the newline at the end of the text adds no further
// entry. An expected list that ends in "" therefore means that a blank line was really written.
// Empty text gives an empty list.
Lines split_lines(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// A file that can't be opened gives an empty list and not a failure, so tests can use this for an
// error file that may not have been created.
Lines file_lines(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return split_lines(text.str());
}

// What one captured action wrote, split by destination. Screen and info hold just the lines added
// during the action, while error holds the whole error file as it stands afterwards.
struct Output {
  Lines screen;
  Lines info;
  Lines error;
};

// Two input files (indices 1 and 2) and the positions of three PART commands
// (lines 20, 30, 40 of model.k) and two MAT commands.
void fill_input_positions() {
  // Clears the storage and the position, transformation and name tables before filling them again.
  // Without this, repeated calls from reset() would add the same records once more, and command
  // indices and file indices would point at other entries.
  db_reset_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(4096, pool);
  clear_keyword_positions_();
  clear_include_transforms_();
  add_input_file_name_("model.k");
  add_input_file_name_("inc/second.k");
  add_keyword_position_record_(10, 1, 20, 0);
  add_keyword_position_record_(10, 1, 30, 1);
  add_keyword_position_record_(10, 1, 40, 0);
  add_keyword_position_record_(9, 1, 5, 0);
  add_keyword_position_record_(9, 2, 12, 1);
  // Id 15 has a position but no keyword name, which the case "id without a name" relies on.
  add_keyword_position_record_(15, 1, 7, 0);
}

// Owns the output folder and the open info file for the length of one test. MessagesDeathTest is
// an alias of this class, because GoogleTest runs suites whose names end in DeathTest ahead of the
// others.
class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id, suite and test name together keep test processes that run side by side out of
    // each other's folders.
    dir_ = fs::path(::testing::TempDir()) /
           (std::string("kestrom_messages_") + std::to_string(::getpid()) + "_" +
            info->test_suite_name() + "_" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The folder is set before the file names are built from it, and the info file is opened
    // before reset() runs, because messages write to that unit. The error file isn't opened here;
    // a message creates it when needed.
    set_output_folder(dir_.string());
    output_file_names_();
    unit_open(kUnitInfo, info_path().string(), UnitMode::kWrite);
    reset();
  }
  void TearDown() override {
    // Both files are closed before their folder is removed, so no open file is left for the next
    // test.
    close_error_file_();
    unit_close(kUnitInfo);
    fs::remove_all(dir_);
  }

  // Fresh global records, positions and error file for the next message.
  void reset() {
    // Defaults come first, so a case sets its flags after this call. The error file is closed
    // before it is removed, so the next message starts a new one instead of writing to the deleted
    // file. The info file is not emptied here, which is why capture() counts its lines.
    set_global_defaults_();
    error_data_ = {};
    fill_input_positions();
    close_error_file_();
    fs::remove(error_path());
  }

  fs::path info_path() const { return dir_ / "kestrom.info"; }
  fs::path error_path() const { return dir_ / "kestrom.err"; }
  fs::path screen_path() const { return dir_ / "screen.txt"; }

  // Runs a message in this process and collects what it wrote.
  Output capture(const std::function<void()>& action) {
    unit_flush(kUnitInfo);
    // The info file grows through the whole test, so the line count before the action marks where
    // its own output starts. The flush beforehand makes sure that earlier lines are in the file
    // and are counted.
    const size_t info_before = file_lines(info_path()).size();
    ::testing::internal::CaptureStdout();
    action();
    std::fflush(stdout);
    Output out;
    // Reading the captured text also ends the capture, so the action has to return normally.
    // Messages that stop the run must go through a death test instead.
    out.screen = split_lines(::testing::internal::GetCapturedStdout());
    unit_flush(kUnitInfo);
    const Lines info = file_lines(info_path());
    // Keeps the lines behind the old count. With 5 lines before the action and 10 after it,
    // entries 5 to 9 are taken.
    out.info.assign(info.begin() + static_cast<std::ptrdiff_t>(info_before), info.end());
    out.error = file_lines(error_path());
    return out;
  }

  // In a death test's child: the screen goes to a file the parent reads.
  void redirect_screen() const {
    // GoogleTest matches only the child's standard error, so standard output is sent to a file to
    // be compared line by line. Mode "w" empties it, and cases that share the folder don't see
    // each other's screens.
    ASSERT_NE(std::freopen(screen_path().c_str(), "w", stdout), nullptr);
  }
  // The child gets a copy of all unflushed buffers. Without the flush, text waiting in the parent
  // would be written twice, once by each process.
  void before_fork() const {
    unit_flush(kUnitInfo);
    std::fflush(nullptr);
  }

  fs::path dir_;
};
using MessagesDeathTest = Messages;

const Lines kLayoutScreen = {"", "", " Error in command *PART at line 41,4 in file model.k",
                             " Invalid part ID (12)", ""};
// The same message as a record: kind, command, file, line with field, and text without its leading
// blank.
const char* const kLayoutRecord = "#E#PART#model.k#41,4#Invalid part ID (12)#";
}  // namespace

// ---- Stopping messages -------------------------------------------------------

TEST_F(MessagesDeathTest, LayoutExampleStopsWithExitCodeOne) {
  before_fork();
  EXPECT_EXIT(
      {
        redirect_screen();
        error1_(10, 3, 2, 4, kMsgInvalidPartId, 1, 12, 0, 0);
      },
      ::testing::ExitedWithCode(1), "");
  // The parent checks files because nothing the child changed in memory comes back. The info file
  // can be compared as a whole, since this test wrote nothing to it before the fork.
  EXPECT_EQ(file_lines(screen_path()), kLayoutScreen);
  EXPECT_EQ(file_lines(info_path()), kLayoutScreen);
  EXPECT_EQ(file_lines(error_path()), Lines{kLayoutRecord});
}

// Each case ends the run by another path and must leave a reason on the screen and exactly one
// record. A context-free message ends the run even with stop flag 0, unless it is a check run.
// Stop flag 1 ends it also in silent context and in a check run.
TEST_F(MessagesDeathTest, StoppingPathsEndWithExitCodeOneAndSayWhy) {
  struct Case {
    const char* name;
    // Runs in the parent before the fork, so the child starts with the global words it set.
    std::function<void()> setup;
    std::function<void()> raise;
    // The info file isn't compared in this test, because reset() leaves the lines of earlier cases
    // in it. In the echo case, caret column 3 gives three blanks before the caret, as the echoed
    // text itself is shifted by one blank.
    Lines screen;
    const char* record;
  };
  const Case cases[] = {
      // The silent context still reports the message that ends the run.
      {"silent context",
       [] { error_code_(kMessageKeywordSilent, 0, 0, 0); },
       [] { error0_(-1, -1, -1, -1, kMsgInvalidExpression, 1); },
       {"", "", " Error", " Invalid expression", ""},
       "#E## # #Invalid expression#"},
      {"context-free 104",
       [] {},
       [] { error_(0, kMsgFreeCannotFindResultDatabase, 0, 0); },
       {"", " Error: Can not find kestrom.zek", ""},
       "#E# # # #Error: Can not find kestrom.zek#"},
      {"context-free through a wrapper with stop flag 0",
       [] {},
       [] { error0_(0, 0, 0, 0, kMsgFreeInfiniteInternalEnergy, 0); },
       {"", " Error: Automatic termination of simulation due to infinite internal energy", ""},
       "#E# # # #Error: Automatic termination of simulation due to infinite internal energy#"},
      // A quiet check run still shows the message that ends it.
      {"check run, wrapper stops",
       [] { ig(kCheckRunFlag) = 1; },
       [] { error0_(0, 0, 0, 0, kMsgFreeCannotReadDatabase, 1); },
       {"", " Error: Can not read binary database file", ""},
       "#E# # # #Error: Can not read binary database file#"},
      {"check run, keyword context",
       [] { ig(kCheckRunFlag) = 1; },
       [] { error0_(10, 0, 0, 0, kMsgInvalidPartId, 1); },
       {"", "", " Error in command *PART", " Invalid part ID", ""},
       "#E#PART# # #Invalid part ID#"},
      {"echo line",
       [] {},
       [] { error2_(76, 0, 0, 0, kMsgInvalidExpression, 1, "a+*b", 3, 4); },
       {"", "", " Error in command *FUNCTION", " Invalid expression", " a+*b", "   ^", ""},
       "#E#FUNCTION# # #Invalid expression#"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    c.setup();
    before_fork();
    EXPECT_EXIT(
        {
          redirect_screen();
          c.raise();
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(file_lines(screen_path()), c.screen);
    EXPECT_EQ(file_lines(error_path()), Lines{c.record});
  }
}

// Even a warning, which normally returns, ends the run when its record can't be written. The
// output folder is moved to a path that doesn't exist, and the file names have to be built again
// for that to take effect.
TEST_F(MessagesDeathTest, UnwritableErrorFileEndsTheRunSayingSo) {
  set_output_folder((dir_ / "missing" / "folder").string());
  output_file_names_();
  before_fork();
  EXPECT_EXIT(
      {
        redirect_screen();
        warning0_(10, 1, 0, 0, kMsgInvalidPartId);
      },
      ::testing::ExitedWithCode(1), "");
  const Lines screen = file_lines(screen_path());
  // The size is asserted first, because the next line reads the second entry. Looking for the
  // prefix with rfind at position 0 is a starts-with test and leaves the path behind it open.
  ASSERT_EQ(screen.size(), 3u);
  EXPECT_EQ(screen[1].rfind(" Error: Can not open the error file ", 0), 0u) << screen[1];
}

TEST_F(Messages, WrapperReturnsUnlessStopFlagIsOne) {
  // Stop flag 1 alone means stop: neither another positive value nor a negative one ends the run
  // in keyword context. The input error flag is still set, so the caller can tell later that
  // something went wrong.
  for (int32_t stop_flag : {0, 2, -1}) {
    reset();
    const Output out = capture([&] { error0_(10, 3, 0, 0, kMsgInvalidPartId, stop_flag); });
    EXPECT_EQ(out.error, Lines{"#E#PART#model.k#      40#Invalid part ID#"});
    EXPECT_EQ(ig(kInputErrorFlag), 1);
  }
}

// ---- Keyword-context layout -------------------------------------------------

TEST_F(Messages, KeywordContextLayouts) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::function<void()> raise;
    // Normally two blank lines come before the heading. They are left out in a series and with
    // check-run option bit 0. Message 0 has no closing blank line.
    Lines screen;
    // Without a field number the line is right-aligned in eight places, as in "      40", but with
    // one it is written unpadded, as in "41,4". A command that has no known position gets a blank
    // for both file and line.
    const char* record;
  };
  const auto none = [] {};
  const Case cases[] = {
      {"layout example, not stopping", none,
       [] { error1_(10, 3, 2, 4, kMsgInvalidPartId, 0, 12, 0, 0); }, kLayoutScreen, kLayoutRecord},
      {"command index 0",
       none,
       [] { error0_(10, 0, 0, 0, kMsgInvalidPartId, 0); },
       {"", "", " Error in command *PART", " Invalid part ID", ""},
       "#E#PART# # #Invalid part ID#"},
      {"no field number: line right-aligned in the record",
       none,
       [] { error0_(10, 3, 0, 0, kMsgInvalidPartId, 0); },
       {"", "", " Error in command *PART at line 40 in file model.k", " Invalid part ID", ""},
       "#E#PART#model.k#      40#Invalid part ID#"},
      {"line offset 1 is the stored line",
       none,
       [] { error0_(10, 2, 1, 0, kMsgConflictingPartDefinitions, 0); },
       {"", "", " Error in command *PART at line 30 in file model.k",
        " Conflicting part definitions", ""},
       "#E#PART#model.k#      30#Conflicting part definitions#"},
      {"include file (40000)",
       none,
       [] { error0_(40000, 0, 2, 7, kMsgCannotFindFile, 0); },
       {"", "", " Error in command *INCLUDE at line 7 in file inc/second.k", " Can not find file",
        ""},
       "#E#INCLUDE#inc/second.k#       7#Can not find file#"},
      {"invalid command (30000) with the empty text",
       none,
       [] { error0_(30000, 0, 1, 7, kMsgNoText, 0); },
       {"", "", " Invalid command at line 7 in file model.k", " ", ""},
       "#E##model.k#       7##"},
      {"blank name (50001)",
       none,
       [] { error0_(50001, 0, 1, 7, kMsgUnclosedIfClause, 0); },
       {"", "", " Error at line 7 in file model.k", " Unclosed ~if clause", ""},
       "#E##model.k#       7#Unclosed ~if clause#"},
      {"id without a name",
       none,
       [] { error0_(15, 1, 0, 0, kMsgInvalidValue, 0); },
       {"", "", " Error at line 7 in file model.k", " Invalid value", ""},
       "#E##model.k#       7#Invalid value#"},
      {"message 0",
       none,
       [] { error0_(10, 0, 0, 0, kMsgNone, 0); },
       {"", "", " Error in command *PART", " "},
       "#E#PART# # ##"},
      {"family member takes the base id's positions",
       none,
       [] { error0_(1002, 2, 0, 0, kMsgInvalidDensity, 0); },
       {"", "", " Error in command *MAT_JC at line 12 in file inc/second.k", " Invalid density",
        ""},
       "#E#MAT_JC#inc/second.k#      12#Invalid density#"},
      {"value behind a text ending in =",
       none,
       [] { error1_(76, 0, 0, 0, kMsgFunctionInvalidPartId, 0, 12, 0, 0); },
       {"", "", " Error in command *FUNCTION",
        " Invalid part ID referenced in *FUNCTION with ID=12", ""},
       "#E#FUNCTION# # #Invalid part ID referenced in *FUNCTION with ID=12#"},
      {"value with the empty text",
       none,
       [] { error1_(10, 0, 0, 0, kMsgNoText, 0, 12, 0, 0); },
       {"", "", " Error in command *PART", " (12)", ""},
       "#E#PART# # #(12)#"},
      {"series",
       [] { ig(kMessageSeriesFlag) = -1; },
       [] { error0_(10, 1, 0, 0, kMsgConflictingPartDefinitions, 0); },
       {" Error in command *PART at line 20 in file model.k", " Conflicting part definitions", ""},
       "#E#PART#model.k#      20#Conflicting part definitions#"},
      {"check-run option bit 0",
       [] { ig(kCheckRunOptionBitFirst) = 1; },
       [] { error0_(10, 0, 0, 0, kMsgInvalidPartId, 0); },
       {" Error in command *PART", " Invalid part ID", ""},
       "#E#PART# # #Invalid part ID#"},
      {"echo with caret in column 1",
       none,
       [] { error2_(76, 0, 0, 0, kMsgInvalidExpression, 0, "*a+b", 1, 4); },
       {"", "", " Error in command *FUNCTION", " Invalid expression", " *a+b", " ^", ""},
       "#E#FUNCTION# # #Invalid expression#"},
      {"echo of a line shorter than its length",
       none,
       [] { error2_(76, 0, 0, 0, kMsgUnbalancedParentheses, 0, "f(x", 4, 12); },
       {"", "", " Error in command *FUNCTION", " Unbalanced parentheses", " f(x", "    ^", ""},
       "#E#FUNCTION# # #Unbalanced parentheses#"},
      // The record keeps the message text; the offset line follows on screen.
      {"include offset",
       [] {
         // The last two arguments of error1_ pick transformation 2 and offset kind 3, so the third
         // entry, 300, is shown.
         const std::array<int32_t, 6> offsets = {100, 200, 300, 400, 500, 0};
         set_include_transform_record_(2, offsets);
       },
       [] { error1_(10, 3, 2, 4, kMsgInvalidPartId, 0, 12, 2, 3); },
       {"", "", " Error in command *PART at line 41,4 in file model.k", " Invalid part ID (12)",
        " *INCLUDE offset (300)", ""},
       kLayoutRecord},
      // A value handed to error_ with a keyword context is shown like the value word.
      {"value argument of error_",
       [] { error_code_(47, 0, 0, 0); },
       [] { error_(0, kMsgInvalidNodeSpacing, 7, 0); },
       {"", "", " Error in command *SPH", " Invalid node spacing in geometry with ID (7)", ""},
       "#E#SPH# # #Invalid node spacing in geometry with ID (7)#"},
      {"value argument wins over a kept value word",
       [] {
         // The value word is set to 99 beforehand, yet the 5 passed to error_ must be the one
         // shown.
         error_code_(47, 0, 0, 0);
         ig(kMessageValue) = 99;
       },
       [] { error_(0, kMsgInvalidMaterialType, 5, 0); },
       {"", "", " Error in command *SPH", " Invalid material type (5)", ""},
       "#E#SPH# # #Invalid material type (5)#"},
      {"command without a stored position",
       none,
       [] { error0_(10, 5, 0, 0, kMsgInvalidPartId, 0); },
       {"", "", " Error in command *PART", " Invalid part ID", ""},
       "#E#PART# # #Invalid part ID#"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    c.setup();
    // Done after the case's setup, so the error file is absent when the message is raised and the
    // single record found later belongs to that message.
    fs::remove(error_path());
    close_error_file_();
    const Output out = capture(c.raise);
    EXPECT_EQ(out.screen, c.screen);
    EXPECT_EQ(out.info, c.screen);
    // Asserted, not just expected, because the next line reads the first record and would go out
    // of bounds if there were none.
    ASSERT_EQ(out.error.size(), 1u);
    EXPECT_EQ(out.error[0], c.record);
    EXPECT_EQ(ig(kInputErrorFlag), 1);
  }
}

// The call passes command index 0, but for an id whose position comes straight from file index and
// line the word holds 1 afterwards.
TEST_F(Messages, PositionOfIdsAboveCommandRangeLeavesCommandIndexAtOne) {
  capture([] { error0_(40000, 0, 2, 7, kMsgCannotFindFile, 0); });
  EXPECT_EQ(ig(kMessageCommandIndex), 1);
}

// An id given to error_ directly takes the place of the stored one for that message. The heading
// shows SPH for 47, while the stored word still holds 10 for the messages that follow.
TEST_F(Messages, ExplicitKeywordIdIsUsedForOneMessageOnly) {
  error_code_(10, 0, 0, 0);
  const Output out = capture([] { error_(47, kMsgInvalidMaterialType, 0, 0); });
  EXPECT_EQ(out.screen[2], " Error in command *SPH");
  EXPECT_EQ(ig(kMessageKeywordId), 10);
}

// With the flag at 0 the info file gets nothing, but the screen still shows its five lines (two
// blank, heading, text, one blank) and the error file still gets its record.
TEST_F(Messages, LogFilesOffKeepsTheInfoFileEmpty) {
  ig(kLogFilesFlag) = 0;
  const Output out = capture([] { error0_(10, 0, 0, 0, kMsgInvalidPartId, 0); });
  EXPECT_EQ(out.screen.size(), 5u);
  EXPECT_TRUE(out.info.empty());
  EXPECT_EQ(out.error.size(), 1u);
}

// ---- Warnings, silence, check runs ------------------------------------------

TEST_F(Messages, WarningGoesOnlyToTheErrorFile) {
  const Output out = capture([] { warning0_(10, 3, 0, 0, kMsgInvalidPartId); });
  EXPECT_TRUE(out.screen.empty());
  EXPECT_TRUE(out.info.empty());
  EXPECT_EQ(out.error, Lines{"#W#PART#model.k#      40#Invalid part ID#"});
  EXPECT_EQ(ig(kInputErrorFlag), 0);
}

// In silent context, messages that don't stop leave no trace at all: the error file isn't even
// created and the input error flag stays 0. The four -1 arguments keep the silent keyword id in
// place; a real id would replace it.
TEST_F(Messages, SilentContextPrintsAndRecordsNothing) {
  error_code_(kMessageKeywordSilent, 0, 0, 0);
  const Output out = capture([] {
    error0_(-1, -1, -1, -1, kMsgInvalidExpression, 0);
    error1_(-1, -1, -1, -1, kMsgInvalidPartId, 0, 12, 0, 0);
    warning0_(-1, -1, -1, -1, kMsgInvalidPartId);
    error_(0, kMsgInvalidExpression, 0, 0);
  });
  EXPECT_TRUE(out.screen.empty());
  EXPECT_TRUE(out.info.empty());
  EXPECT_FALSE(fs::exists(error_path()));
  EXPECT_EQ(ig(kInputErrorFlag), 0);
}

// In a check run, a context-free message returns to the caller instead of ending the process. It
// is recorded and sets the input error flag in each case, but reaches the screen and the info file
// only when option bit 0 is set.
TEST_F(Messages, CheckRunContextFreeMessages) {
  struct Case {
    const char* name;
    int32_t option_bit0;
    int32_t message;
    int32_t value;
    // One blank line comes before the text here, not two as in keyword context. A number outside
    // the table still gives a line with a single blank, and the padding behind a value such as 12
    // is dropped.
    Lines screen;
    const char* record;
  };
  const Case cases[] = {
      {"quiet",
       0,
       kMsgFreeCannotFindResultDatabase,
       0,
       {},
       "#E# # # #Error: Can not find kestrom.zek#"},
      {"option bit 0 shows it",
       1,
       kMsgFreeCannotFindResultDatabase,
       0,
       {"", " Error: Can not find kestrom.zek", ""},
       "#E# # # #Error: Can not find kestrom.zek#"},
      {"value of message 100",
       1,
       kMsgFreeBadlyShapedElement,
       12,
       {"", " Error: Badly shaped element with ID = 12", ""},
       "#E# # # #Error: Badly shaped element with ID = 12#"},
      {"value of message 102",
       1,
       kMsgFreeBadlyShapedElementFace,
       345,
       {"", " Error: Badly shaped element face connected to node with ID = 345", ""},
       "#E# # # #Error: Badly shaped element face connected to node with ID = 345#"},
      {"number outside the table", 1, 7, 0, {"", " ", ""}, "#E# # # ##"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    ig(kCheckRunFlag) = 1;
    ig(kCheckRunOptionBitFirst) = c.option_bit0;
    const Output out = capture([&] { error_(0, c.message, c.value, 0); });  // returns
    EXPECT_EQ(out.screen, c.screen);
    EXPECT_EQ(out.info, c.screen);
    EXPECT_EQ(out.error, Lines{c.record});
    EXPECT_EQ(ig(kInputErrorFlag), 1);
  }
}

// ---- Context and sticky words -----------------------------------------------

TEST_F(Messages, ErrorCodeStoresOnlyNonNegativeValues) {
  struct Case {
    std::array<int32_t, 4> args;
    std::array<int32_t, 4> expected;
  } cases[] = {
      {{-1, -1, -1, -1}, {10, 3, 2, 4}},
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
      {{23, -1, 5, -7}, {23, 3, 5, 4}},
      {{-1, 8, -1, 0}, {10, 8, 2, 0}},
  };
  for (const auto& c : cases) {
    // Sets the four words again for each case, so that kept values come from here and not from the
    // case before.
    error_code_(10, 3, 2, 4);
    error_code_(c.args[0], c.args[1], c.args[2], c.args[3]);
    EXPECT_EQ(ig(kMessageKeywordId), c.expected[0]);
    EXPECT_EQ(ig(kMessageCommandIndex), c.expected[1]);
    EXPECT_EQ(ig(kMessageLineOffset), c.expected[2]);
    EXPECT_EQ(ig(kMessageFieldNumber), c.expected[3]);
  }
}

// A caller can store the context first and raise the message later with four times -1. The output
// must equal that of a call that passes the context directly.
TEST_F(Messages, TwoStepContextWithMinusOneKeepsIt) {
  error_code_(10, 3, 2, 4);
  const Output out = capture([] { error1_(-1, -1, -1, -1, kMsgInvalidPartId, 0, 12, 0, 0); });
  EXPECT_EQ(out.screen, kLayoutScreen);
  EXPECT_EQ(out.error, Lines{kLayoutRecord});
}

// The value word isn't cleared by the message that shows it. error0_ takes no value, so the 12
// from the earlier error1_ call appears in its text as well.
TEST_F(Messages, ValueWordStaysForLaterMessages) {
  const Output out = capture([] {
    error1_(10, 0, 0, 0, kMsgInvalidPartId, 0, 12, 0, 0);
    error0_(10, 0, 0, 0, kMsgInvalidPartSetId, 0);
  });
  EXPECT_EQ(out.error,
            (Lines{"#E#PART# # #Invalid part ID (12)#", "#E#PART# # #Invalid part set ID (12)#"}));
}

// A note goes under the text of the next message on the screen and in the
// info file, not into its error record, and is gone for the message after.
TEST_F(Messages, NoteShowsUnderTheNextMessageOnly) {
  const Output out = capture([] {
    error_note_("Setting 1 runs");
    error0_(10, 1, 0, 0, kMsgInvalidPartId, 0);
    error0_(10, 3, 0, 0, kMsgInvalidPartId, 0);
  });
  const Lines first = {"",
                       "",
                       " Error in command *PART at line 20 in file model.k",
                       " Invalid part ID",
                       " Setting 1 runs",
                       ""};
  const Lines second = {"", "", " Error in command *PART at line 40 in file model.k",
                        " Invalid part ID", ""};
  Lines both = first;
  both.insert(both.end(), second.begin(), second.end());
  EXPECT_EQ(out.screen, both);
  EXPECT_EQ(out.info, both);
  EXPECT_EQ(out.error, (Lines{"#E#PART#model.k#      20#Invalid part ID#",
                              "#E#PART#model.k#      40#Invalid part ID#"}));
}

TEST_F(Messages, IncludeOffsetKinds) {
  // Kinds 1 to 5 select the first five entries, so kind 3 gives 300. The sixth entry is filled to
  // show that kind 6 doesn't reach it.
  const std::array<int32_t, 6> offsets = {100, 200, 300, 400, 500, 600};
  struct Case {
    int32_t transform;
    int32_t kind;
    // Transformation 0 or a kind outside 1 to 5 leaves the word at 77. Transformation 4 has no
    // record set in this test and gives 0, which tells a look-up without a result from one that
    // was never made.
    int32_t expected;  // include-offset word afterwards; it starts at 77
  } cases[] = {{1, 1, 100}, {1, 2, 200}, {1, 3, 300}, {1, 4, 400}, {1, 5, 500},
               {1, 6, 77},  {1, 0, 77},  {0, 3, 77},  {1, -2, 77}, {4, 2, 0}};
  for (const auto& c : cases) {
    reset();
    set_include_transform_record_(1, offsets);
    ig(kMessageIncludeOffset) = 77;
    capture([&] { error1_(10, 0, 0, 0, kMsgInvalidPartId, 0, 12, c.transform, c.kind); });
    EXPECT_EQ(ig(kMessageIncludeOffset), c.expected)
        << "transformation " << c.transform << " kind " << c.kind;
  }
}

// The first message of a run replaces an error file left by an earlier one, and later messages are
// added behind it. Warnings and errors share the file and stay in the order in which they were
// raised.
TEST_F(Messages, ErrorFileKeepsRecordsOfThisRunInOrder) {
  {
    std::ofstream stale(error_path());
    stale << "#E#OLD# # #stale record#\n";
  }
  const Output out = capture([] {
    error0_(10, 1, 0, 0, kMsgInvalidPartId, 0);
    warning0_(9, 2, 0, 3, kMsgInvalidDensity);
    error0_(10, 0, 0, 0, kMsgEmptySet, 0);
  });
  EXPECT_EQ(out.error,
            (Lines{"#E#PART#model.k#      20#Invalid part ID#",
                   "#W#MAT#inc/second.k#12,3#Invalid density#", "#E#PART# # #Empty set#"}));
}

// ---- Look-ups ---------------------------------------------------------------

TEST_F(Messages, GetFileAndLine) {
  struct Case {
    std::array<int32_t, 4> context;
    int32_t keyword;
    const char* file;
    int32_t line;
    int32_t field;
  } cases[] = {
      {{10, 3, 2, 4}, 10, "model.k", 41, 4},
      {{10, 0, 0, 0}, 10, "model.k", 20, 0},  // index 0 reads the first command
      {{1003, 2, 3, 0}, 1003, "inc/second.k", 14, 0},
      {{40000, 0, 2, 9}, 40000, "inc/second.k", 9, 0},
  };
  for (const auto& c : cases) {
    error_code_(c.context[0], c.context[1], c.context[2], c.context[3]);
    char file[kMessageFileNameWidth];
    // Line and field start at -1, a value that no case expects, so an output the call doesn't set
    // is noticed.
    int32_t line = -1;
    int32_t field = -1;
    get_file_and_line_(c.keyword, file, line, field);
    EXPECT_EQ(trimmed_fixed_text(file), c.file);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(field, c.field);
  }
}

// Returns the flag stored with a command's position, so the result depends on the command index as
// well as the id. An index with no command behind it gives 0.
TEST_F(Messages, ConcealFlag) {
  EXPECT_EQ(conceal_flag_(10, 1), 0);
  EXPECT_EQ(conceal_flag_(10, 2), 1);
  EXPECT_EQ(conceal_flag_(1005, 2), 1);  // material family reads keyword 9
  EXPECT_EQ(conceal_flag_(10, 9), 0);    // no such command
}

TEST(MessageNames, EntityTypes) {
  struct Case {
    int32_t code;
    const char* name;
  } cases[] = {{0, "Node"},         {1, "Node set"},    {2, ""},      {3, "Face set"},
               {4, "Element"},      {5, "Element set"}, {6, "Part"},  {7, "Part set"},
               {8, "Geometry set"}, {9, "Geometry"},    {100, "ALL"}, {-7, "Discrete particle"},
               {-9, "SPH"},         {-11, "Path"},      {10, ""},     {-1, ""}};
  for (const auto& c : cases) {
    char name[kEntityTypeNameWidth];
    // Filled with a letter first, so that characters the call doesn't overwrite show up. Unknown
    // codes such as 2, 10 and -1 must still blank the whole field.
    std::fill(std::begin(name), std::end(name), 'x');
    get_entity_type_(c.code, name);
    std::string expected(c.name);
    expected.resize(kEntityTypeNameWidth, ' ');
    EXPECT_EQ(std::string(name, sizeof name), expected) << "code " << c.code;
  }
}

// This table is separate from the full keyword names: id 25 is CONTACT here but RELOCATE_NODE
// there. Unlike the entity types, an unknown id leaves the caller's field as it was, so a caller
// that needs a defined result has to fill it beforehand.
TEST(MessageNames, ShortKeywordNames) {
  struct Case {
    int32_t id;
    const char* name;  // nullptr: the field stays unchanged
  } cases[] = {{1, "NODE"},
               {8, "CHANGE_P-ORDER"},
               {25, "CONTACT"},
               {27, "BC_PRESSURE"},
               {36, "OUTPUT_INTERVAL"},
               {46, "EMAIL"},
               {65, "DAMPING"},
               {0, nullptr},
               {15, nullptr},
               {33, nullptr},
               {59, nullptr},
               {62, nullptr},
               {66, nullptr},
               {-3, nullptr}};
  for (const auto& c : cases) {
    char name[kShortKeywordNameWidth];
    std::fill(std::begin(name), std::end(name), '?');
    get_keyword_name_(c.id, name);
    // For an id without a name the expected field is the untouched filling of question marks. The
    // resize then pads real names with blanks and changes nothing for the others, which already
    // have full width.
    std::string expected = c.name ? c.name : std::string(kShortKeywordNameWidth, '?');
    expected.resize(kShortKeywordNameWidth, ' ');
    EXPECT_EQ(std::string(name, sizeof name), expected) << "id " << c.id;
  }
}

TEST(MessageNames, KeywordNames) {
  struct Case {
    int32_t id;
    const char* name;
  } cases[] = {{1, "NODE"},
               {25, "RELOCATE_NODE"},
               {71, "INITIAL_CONTACT_LEGACY"},
               {116, "INITIAL_CONTACT"},
               {216, "LOAD_EM_CABLE"},
               {150, "GPU_ADVANCED"},
               {1025, "MAT_OTHOTROPIC_2"},
               {6019, "PROP_DAMAGE_CL_EXTENDED_REGULARIZE"},
               {4004, "COORDINATE_SYSTEM_POINT"},
               {9102, "CFD_HE"},
               {10000, "PARAMETER"},
               {121, "CONTACT_REBAR"},
               {40000, "INCLUDE"},
               {40001, "MAT_LIBRARY"},
               {40002, "ELEMENT_SOLID"},
               {0, ""},
               {15, ""},
               {92, ""},
               {1049, ""},
               {30000, ""},
               {50001, ""}};
  for (const auto& c : cases) EXPECT_EQ(keyword_name_(c.id), c.name) << "id " << c.id;
  int named = 0;
  // Counts the ids that have a name, from below zero to well past the highest id listed above. The
  // samples check single names, and this total notices a name that was added or lost elsewhere in
  // the table.
  for (int32_t id = -10; id <= 60000; ++id) named += !keyword_name_(id).empty();
  EXPECT_EQ(named, kKeywordNameCount);
}

// Member ids of a family share the positions stored under one base id, so 1001 and 1999 both map
// to 9. Round numbers such as 1000, 2000, 9100 and 9200 belong to no family and map to themselves,
// and 9101 starts a group of its own with 200.
TEST(MessageNames, FamilyPositionIds) {
  struct Case {
    int32_t id;
    int32_t position_id;
  } cases[] = {{1001, 9},   {1999, 9},    {2001, 92},   {3005, 54},    {4006, 38},
               {5003, 111}, {6019, 78},   {7004, 133},  {8003, 83},    {9001, 61},
               {9099, 61},  {9100, 9100}, {9101, 200},  {9199, 200},   {9200, 9200},
               {10, 10},    {1000, 1000}, {2000, 2000}, {40000, 40000}};
  for (const auto& c : cases) EXPECT_EQ(message_position_id_(c.id), c.position_id) << c.id;
}

TEST_F(Messages, WriteFileAndLine) {
  add_input_file_name_("a_very_long_folder_name/with_a_long_sub_folder/model_part.k");  // 3
  // Stored under id 54, the position id for the 3000 family, so the call with 3002 below finds it.
  // File index 3 is the long name added just before.
  add_keyword_position_record_(54, 3, 77, 0);
  const Output out = capture([] {
    write_file_and_line_(10, 3);
    write_file_and_line_(3002, 1);
  });
  // The file name is cut after 40 characters, which is why the long path ends at "sub_". The line
  // number isn't padded, and nothing goes to the error file.
  const Lines expected = {" Input file:  model.k", " Line number: 40",
                          " Input file:  a_very_long_folder_name/with_a_long_sub_",
                          " Line number: 77"};
  EXPECT_EQ(out.screen, expected);
  EXPECT_EQ(out.info, expected);
  EXPECT_TRUE(out.error.empty());
}

// Extends a text held by the caller instead of printing it. With command index 0 there is no
// position to add and the text stays as it was. With index 3 and offset 2 the line is 40 + 2 - 1 =
// 41.
TEST_F(Messages, AddLineAndFileToErrorMessage) {
  struct Case {
    int32_t command_index;
    const char* result;
  } cases[] = {{0, "Bad value"}, {3, "Bad value near line 41 in file model.k"}};
  for (const auto& c : cases) {
    error_code_(10, c.command_index, 2, 0);
    char text[kMessageLineWidth];
    set_fixed_text(text, "Bad value");
    int32_t length = -1;
    add_line_and_file_to_error_message_(text, 10, length);
    // The length counts the text without its blank padding, 9 characters for the first case and 38
    // for the second. It starts at -1, so the check fails if the call doesn't set it.
    EXPECT_EQ(length, static_cast<int32_t>(std::string(c.result).size()));
    EXPECT_EQ(trimmed_fixed_text(text), c.result);
  }
}
