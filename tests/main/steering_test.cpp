// Steering: the one-character command file, the interrupt menu and the
// run-time command file with its log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "clocks.h"
#include "database.h"
#include "file_names.h"
#include "globals.h"
#include "steering.h"

namespace {

namespace fs = std::filesystem;

// A missing or unreadable file gives an empty vector, because the first getline fails; the
// newlines are not kept.
std::vector<std::string> lines_of(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Replaces any earlier content. The stream closes on return, so the text is in the file before the
// caller runs the next check.
void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
}

// A fresh working and output folder for each test.
class Steering : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep test programs running side by side out of each other's
    // folders.
    folder_ = fs::temp_directory_path() /
              ("kestrom_steering_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    previous_ = fs::current_path();
    // command() writes to a relative path, so the working folder has to be the test's own. The
    // interact files are addressed through the output folder, which is the same directory here.
    fs::current_path(folder_);
    set_global_defaults_();
    ig(kLogFilesFlag) = 0;
    db_reset_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1024, pool);
    set_output_folder(folder_.string());
    output_file_names_();
    // The log belongs to the whole program, not to the fixture, so it is closed on both sides of a
    // test: here before the new folder is used, and in TearDown before that folder is deleted.
    close_interact_log_();
    // The log tests expect this time in their entries, as in "time, 0.25, set term 2", and the
    // waiting line becomes due only after it.
    rg(kCurrentTime) = 0.25;
    rg(kTimeStep) = 1e-3;
  }
  void TearDown() override {
    close_interact_log_();
    // std::cin may still point at the buffer inside input_, which dies with the fixture; the
    // original buffer goes back first.
    std::cin.rdbuf(cin_buffer_);
    fs::current_path(previous_);
    fs::remove_all(folder_);
    db_reset_();
  }
  void command(const std::string& text) { write_file(".kestrom.command", text); }
  void interact_lines(const std::string& text) { write_file(folder_ / "kestrom_interact.txt", text); }
  std::vector<std::string> log() const { return lines_of(folder_ / "kestrom_interact.log"); }

  // The menu reads its answers from this text.
  void answers(const std::string& text) {
    input_.str(text);
    input_.clear();
    // Exchanging the buffer also clears the error state of std::cin, so an end of input reached in
    // one case does not spoil the answers of the next.
    std::cin.rdbuf(input_.rdbuf());
  }

  fs::path folder_, previous_;
  std::istringstream input_;
  // Taken while the fixture is constructed, before answers() can redirect std::cin.
  std::streambuf* cin_buffer_ = std::cin.rdbuf();
};

// The case tables fill this by position: {0, 1, 0, 1, 0} means terminate and dump are requested
// and nothing else.
struct Flags {
  int32_t output, terminate, clock, dump, flush;
};
Flags flags() {
  return {ig(kOutputNowRequest), ig(kTerminateFlag), ig(kClockReportRequest), ig(kDumpRequest),
          ig(kFlushRequest)};
}
bool operator==(const Flags& a, const Flags& b) {
  return a.output == b.output && a.terminate == b.terminate && a.clock == b.clock &&
         a.dump == b.dump && a.flush == b.flush;
}

}  // namespace

// Only the first character counts and its case matters: "t" followed by another line requests both
// termination and a dump, while "T" and "x" request nothing. An unknown letter still uses up the
// file.
TEST_F(Steering, CommandFileLetters) {
  struct Case {
    std::string text;
    Flags expected;
  };
  const Case cases[] = {
      {"c\n", {0, 0, 1, 0, 0}}, {"f", {0, 0, 0, 0, 1}},     {"o\n", {1, 0, 0, 0, 0}},
      {"d\n", {0, 0, 0, 1, 0}}, {"t\nignored", {0, 1, 0, 1, 0}}, {"T\n", {0, 0, 0, 0, 0}},
      {"x\n", {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The request flags stay set after a check, so each case starts again from the defaults; the
    // log flag is then put back to the value SetUp gave it.
    set_global_defaults_();
    ig(kLogFilesFlag) = 0;
    command(c.text);
    check_interactive_command_();
    EXPECT_TRUE(flags() == c.expected) << "command file: " << c.text;
    EXPECT_FALSE(fs::exists(".kestrom.command")) << c.text;
  }
}

TEST_F(Steering, EmptyCommandFileIsDeletedOnceItsWriterHadTime) {
  command("");
  check_interactive_command_();  // just created: its letter may still come
  EXPECT_TRUE(fs::exists(".kestrom.command"));
  // Backdating the file by ten seconds makes it old enough for deletion without a real wait.
  fs::last_write_time(".kestrom.command",
                      fs::file_time_type::clock::now() - std::chrono::seconds(10));
  check_interactive_command_();
  EXPECT_FALSE(fs::exists(".kestrom.command"));
  EXPECT_TRUE(flags() == (Flags{0, 0, 0, 0, 0}));
}

TEST_F(Steering, MissingCommandFileChangesNothing) {
  check_interactive_command_();
  EXPECT_TRUE(flags() == (Flags{0, 0, 0, 0, 0}));
}

TEST_F(Steering, KillEndsTheRunAtOnceWithCodeZero) {
  command("k\n");
  // The statement runs in a child process, so the exit does not end the test program. The deletion
  // of the file is still visible here, since both processes share the folder.
  EXPECT_EXIT(check_interactive_command_(), testing::ExitedWithCode(0), "");
  EXPECT_FALSE(fs::exists(".kestrom.command"));
}

TEST_F(Steering, InterruptOnlyMarksAndTheMenuRunsAtTheNextCheck) {
  // Installs the handler; without it the signal raised next would end the test process. The
  // answers are supplied only after the signal, so the handler itself cannot have read them.
  cint_();
  std::raise(SIGINT);  // the handler records the interrupt and returns
  EXPECT_TRUE(interrupt_pending());
  answers("o\n");
  check_interactive_command_();
  EXPECT_FALSE(interrupt_pending());
  EXPECT_EQ(ig(kOutputNowRequest), 1);
}

// "t" needs a confirmation: "y" or "Yes" sets terminate and dump, while "n" or a blank line
// cancels. Single letters work in either case, but "Kill" with a capital neither ends the process
// nor sets a flag. Empty input stands for an end of file at the prompt and also changes nothing.
TEST_F(Steering, InterruptMenuAnswers) {
  struct Case {
    std::string input;
    Flags expected;
  };
  const Case cases[] = {
      {"t\ny\n", {0, 1, 0, 1, 0}}, {"T\nYes\n", {0, 1, 0, 1, 0}}, {"t\nn\n", {0, 0, 0, 0, 0}},
      {"t\n\n", {0, 0, 0, 0, 0}},  {"c\n", {0, 0, 1, 0, 0}},      {"D\n", {0, 0, 0, 1, 0}},
      {"f\n", {0, 0, 0, 0, 1}},    {"Kill\n", {0, 0, 0, 0, 0}},   {"", {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    set_global_defaults_();
    ig(kLogFilesFlag) = 0;
    answers(c.input);
    // Calls the handler directly, so no signal has to be installed or raised for each case.
    fint_(SIGINT);
    check_interactive_command_();
    EXPECT_TRUE(flags() == c.expected) << "answers: " << c.input;
  }
}

TEST_F(Steering, KillAnswerEndsTheRunInTheSameCheck) {
  answers("kill now\n");
  fint_(SIGINT);
  EXPECT_EXIT(check_interactive_command_(), testing::ExitedWithCode(0), "");
  EXPECT_FALSE(fs::exists(".kestrom.command"));
}

// ---- Run-time command file -------------------------------------------------------

TEST(InteractParse, Tokens) {
  // Each pair is a token code and its value. Code 0 marks a number; keywords have their own code
  // and the value 0. Blanks, commas and repeated separators divide tokens, "1.0d-3" reads as
  // 0.001, and "Set" fails at once because keywords are case-sensitive.
  struct Case {
    std::string line;
    std::vector<std::pair<int32_t, double>> tokens;
  };
  const Case cases[] = {
      {"set, term, 0.02", {{kTokenSet, 0}, {kTokenTermination, 0}, {0, 0.02}}},
      {"  delete ,, E  1234", {{kTokenDelete, 0}, {kTokenElement, 0}, {0, 1234}}},
      {"time 1.0d-3 2 1.5e-3", {{kTokenTime, 0}, {0, 1e-3}, {0, 2}, {0, 1.5e-3}}},
      {"vcap_soil,vcap_sph,PS,P,DP,N,ALL", {{109, 0}, {108, 0}, {100, 0}, {101, 0}, {104, 0}, {103, 0}, {99, 0}}},
      {"Set term", {}},
  };
  for (const Case& c : cases) {
    // The position counts from 1 and is moved on by each call, so repeated calls walk through the
    // line. Starting code and value at -1 shows that the first call really writes them.
    int32_t position = 1, code = -1, error = 0;
    double value = -1;
    for (const auto& [want_code, want_value] : c.tokens) {
      interact_parse_(c.line, position, 160, code, value, error);
      EXPECT_EQ(error, 0) << c.line;
      EXPECT_EQ(code, want_code) << c.line;
      EXPECT_DOUBLE_EQ(value, want_value) << c.line;
    }
    // One call past the last expected token has to report an error, which is how a caller learns
    // that the line has ended.
    interact_parse_(c.line, position, 160, code, value, error);
    EXPECT_EQ(error, 1) << c.line;
  }
}

TEST_F(Steering, SetCommandsWriteTheirGlobalWords) {
  struct Case {
    std::string line;
    int word;
    double value;
  };
  const Case cases[] = {
      {"set, dt_zek, 0.5", kResultInterval, 0.5},  {"set, dt_out, 0.001", kAsciiInterval, 0.001},
      {"set, vcap_node, 30", kNodeVelocityCap, 30}, {"set, vcap_sph, 4", kParticleVelocityCap, 4},
      {"set, vcap_soil, 5", kParticleVelocityCap, 5}, {"set, vcap_gas, 6", kGasParticleVelocityCap, 6},
      {"set, term, 0.02", kTerminationTime, 0.02},  {"set, sf_dt, 0.5", kTimeStepScaleFactor, 0.5},
      {"set, dt_min, 1e-7", kTimeStepMin, 1e-7},     {"set, dt_max, 1e-5", kTimeStepMax, 1e-5},
      {"set, ms_max, 10", kMassScalingLimit, 10},
  };
  std::string text;
  for (const Case& c : cases) text += c.line + "\n";
  interact_lines(text);
  for (const Case& c : cases) {
    // One call executes one line, so calls and cases advance together. The check has to follow
    // directly: vcap_sph and vcap_soil write the same word, first 4 and then 5.
    interact_();
    EXPECT_EQ(rg(c.word), c.value) << c.line;
  }
  EXPECT_EQ(ig(kExecutedLineCounter), static_cast<int32_t>(std::size(cases)));
}

TEST_F(Steering, OneNewLinePerCycleAndTheLogRecordsIt) {
  interact_lines("set, dt_out, 0.001\n  set term 2\n");
  interact_();
  EXPECT_EQ(rg(kAsciiInterval), 0.001);
  EXPECT_EQ(rg(kTerminationTime), 0.0);
  interact_();
  EXPECT_EQ(rg(kTerminationTime), 2.0);
  interact_();  // no new line: nothing
  // The log is read while the run could still write to it, so entries must have reached the file
  // by the time interact_ returns.
  const auto lines = log();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(40, '-'));
  // An entry is the current time followed by the line without its leading blanks. The dashed rule
  // stands once at the top, and the third call adds nothing.
  EXPECT_EQ(lines[1], "time, 0.25, set, dt_out, 0.001");
  EXPECT_EQ(lines[2], "time, 0.25, set term 2");
}

TEST_F(Steering, LineWithALaterTimeWaitsWholeAndIsLoggedAsWritten) {
  interact_lines("set, term, 0.8, time, 0.5\nset, dt_out, 0.1\n");
  interact_();
  // Nothing of a line that is not due acts, also before its time token.
  EXPECT_EQ(rg(kTerminationTime), 0.0);
  // A waiting line is not counted as executed, so the next call meets the same line again and the
  // one behind it cannot overtake it.
  EXPECT_EQ(ig(kExecutedLineCounter), 0);
  interact_();
  EXPECT_EQ(rg(kAsciiInterval), 0.0);  // the later line waits too
  // A time equal to the line's own is already due. The line carries its time token, so the log
  // shows it without the "time, ..." prefix, and the two earlier calls left no entry.
  rg(kCurrentTime) = 0.5;
  interact_();
  EXPECT_EQ(rg(kTerminationTime), 0.8);
  const auto lines = log();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "set, term, 0.8, time, 0.5");
}

TEST_F(Steering, WindowRules) {
  struct Case {
    std::string line;
    double term;
  };
  const Case cases[] = {
      {"set, term, 3", 3.0},           // acts at the end of the line
      {"set, term", 0.0},              // no value
      {"Set, term, 1", 0.0},           // not a keyword: the line ends at once
      {"set, term, 4, set, sf_dt, 0.7", 4.0},
      {"set, term, 5, bad", 5.0},      // the bad token completes the window
      {"set, term, dt_out, 5", 0.0},   // a keyword is no value
  };
  std::string text;
  for (const Case& c : cases) text += c.line + "\n";
  interact_lines(text);
  for (const Case& c : cases) {
    // Resetting the word lets 0.0 mean that the line set nothing, instead of showing the value of
    // an earlier case.
    rg(kTerminationTime) = 0.0;
    interact_();
    EXPECT_EQ(rg(kTerminationTime), c.term) << c.line;
  }
  // Comes from the fourth line, whose second "set" closes the first window and opens its own; the
  // lines after it leave this word alone.
  EXPECT_EQ(rg(kTimeStepScaleFactor), 0.7);
}

TEST_F(Steering, InvalidSetValuesAreRefused) {
  // Nonzero starting values make a refused command distinguishable from one that wrote zero.
  rg(kTimeStepScaleFactor) = 0.9;
  rg(kTimeStepMax) = 1e-3;
  rg(kAsciiInterval) = 0.01;
  interact_lines("set, sf_dt, -1\nset, dt_max, 0\nset, dt_out, -0.1\nset, term, nan\n");
  for (int k = 0; k < 4; ++k) interact_();
  EXPECT_EQ(rg(kTimeStepScaleFactor), 0.9);
  EXPECT_EQ(rg(kTimeStepMax), 1e-3);
  EXPECT_EQ(rg(kAsciiInterval), 0.01);
  EXPECT_EQ(rg(kTerminationTime), 0.0);
}

// A value that is no finite number is refused as such, never as a value of
// the wrong sign.
TEST_F(Steering, NonFiniteSetValuesHaveTheirOwnMessage) {
  rg(kTimeStepScaleFactor) = 0.9;
  rg(kTimeStepMax) = 1e-3;
  interact_lines(
      "set, sf_dt, nan\nset, dt_max, inf\nset, sf_dt, -inf\nset, dt_fcut, 1, nan\n"
      "set, sf_dt, -1\n");
  for (int k = 0; k < 5; ++k) interact_();
  EXPECT_EQ(rg(kTimeStepScaleFactor), 0.9);
  EXPECT_EQ(rg(kTimeStepMax), 1e-3);
  std::vector<std::string> refusals;
  // Refusals are the log lines that begin with "# "; the dashed rule and other entries are
  // skipped.
  for (const std::string& line : log())
    if (line.rfind("# ", 0) == 0) refusals.push_back(line);
  ASSERT_EQ(refusals.size(), 5u);
  // The first four lines hold nan, inf, -inf and nan. For -inf the finiteness test has to win over
  // the sign test. The dt_fcut line is refused for its value although this test sets up no cutoff
  // definition.
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_NE(refusals[k].find("Invalid value (not a finite number)"), std::string::npos)
        << refusals[k];
    EXPECT_EQ(refusals[k].find("Negative"), std::string::npos) << refusals[k];
  }
  EXPECT_NE(refusals[4].find("Negative time step scale factor"), std::string::npos);
}

// Petrify definitions lie 100 integers apart: the ids 7 and 8 are at 1 and 101, and their state
// words at 9 and 109. Activation writes 1 there and deactivation -1. The commands find a
// definition by its id, not by its place in the table.
TEST_F(Steering, PetrifyAndCutoffDefinitions) {
  ig(kPetrifyCount) = 2;
  db_expand(slot::ip_petrify_idata, 200);
  db_at(slot::ip_petrify_idata, 1) = 7;
  db_at(slot::ip_petrify_idata, 101) = 8;
  ig(kFrequencyCutoffCount) = 1;
  db_expand(slot::ip_freq_cut_idata, 100);
  db_expand(slot::ip_freq_cut_rdata, 100);
  db_at(slot::ip_freq_cut_idata, 1) = 7;
  db_at(slot::ip_freq_cut_rdata, 3) = 5.0;
  interact_lines("activate, petrify, 7, 0\ndeactivate petrify 8 0\nset, dt_fcut, 7\n"
                 "set, dt_fcut, 7, 1.0e-7\n");
  for (int k = 0; k < 4; ++k) interact_();
  EXPECT_EQ(db_at(slot::ip_petrify_idata, 9), 1);
  EXPECT_EQ(db_at(slot::ip_petrify_idata, 109), -1);
  EXPECT_EQ(db_at(slot::ip_freq_cut_rdata, 3), 1.0e-7);  // the line without a value was refused
}

// Words 5 and 6 give the first and last particle of the subdomain and word 7 its id. Deleting
// subdomain 11 therefore marks particles 2 to 3, both ends included, and leaves 1 and 4 at zero.
TEST_F(Steering, DeleteDiscreteParticlesOfASubdomain) {
  ig(kParticleSubdomainCount) = 1;
  db_expand(slot::ip_pdomain_isub, 100);
  db_at(slot::ip_pdomain_isub, 5) = 2;
  db_at(slot::ip_pdomain_isub, 6) = 3;
  db_at(slot::ip_pdomain_isub, 7) = 11;
  db_expand(slot::ip_pdomain_leak, 4);
  interact_lines("delete, DP, 11\n");
  interact_();
  EXPECT_EQ(db_at(slot::ip_pdomain_leak, 1), 0);
  EXPECT_EQ(db_at(slot::ip_pdomain_leak, 2), 1);
  EXPECT_EQ(db_at(slot::ip_pdomain_leak, 3), 1);
  EXPECT_EQ(db_at(slot::ip_pdomain_leak, 4), 0);
}

TEST_F(Steering, MissingFileCreatesNoLog) {
  interact_();
  EXPECT_FALSE(fs::exists(folder_ / "kestrom_interact.log"));
  // -1 records that there was no command file, unlike the 0 of a file whose first line is still
  // waiting.
  EXPECT_EQ(ig(kExecutedLineCounter), -1);
}
