// While restart dumps are not written, a steering request for one says so
// once, on the screen and in the attention file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "database.h"
#include "file_names.h"
#include "globals.h"
#include "steering.h"
#include "units.h"

namespace fs = std::filesystem;

namespace {

// Every test runs in a folder of its own with the working directory moved there, because steer()
// writes the command file by a relative name. Notices are checked in two places: the captured
// screen text that steer() returns, and the attention file read by attention().
class DumpRequestNotice : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keeps folders apart when several test processes run at once.
    folder_ = fs::temp_directory_path() /
              ("kestrom_dump_notice_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    previous_ = fs::current_path();
    fs::current_path(folder_);
    set_global_defaults_();
    ig(kLogFilesFlag) = 1;
    ASSERT_TRUE(unit_open(kUnitAttention, (folder_ / "kestrom.att").string(), UnitMode::kWrite));
  }
  void TearDown() override {
    unit_close(kUnitAttention);
    // The working directory leaves the folder before the folder is deleted, and the next test can
    // again record a valid previous_.
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }
  // Writes the command file, runs the steering check and returns the screen.
  static std::string steer(char command) {
    // The temporary stream closes at the end of this statement, so the command is on disk before
    // the check reads it.
    std::ofstream(".kestrom.command") << command << '\n';
    ::testing::internal::CaptureStdout();
    check_interactive_command_();
    // Flushed while the capture is still active; text left in the unit's buffer would be missing
    // from the returned string.
    unit_flush(kUnitScreen);
    return ::testing::internal::GetCapturedStdout();
  }
  std::string attention() const {
    unit_flush(kUnitAttention);
    std::ifstream in(folder_ / "kestrom.att");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
  }
  fs::path folder_, previous_;
};

TEST_F(DumpRequestNotice, DumpRequestSaysSoOnce) {
  const std::string first = steer('d');
  EXPECT_EQ(ig(kDumpRequest), 1);
  // Cleared so that the next check proves the repeated request sets the flag again, although its
  // notice is suppressed.
  ig(kDumpRequest) = 0;
  const std::string second = steer('d');
  EXPECT_EQ(ig(kDumpRequest), 1);
  const std::string line = " Steering request served without output: no restart dump is written";
  EXPECT_EQ(count(first, " Attention: steering command d:\n"), 1u);
  EXPECT_EQ(count(first, line), 1u);
  EXPECT_EQ(count(second, line), 0u);
  EXPECT_EQ(count(attention(), line), 1u);
  EXPECT_EQ(count(attention(), " Attention: steering command d:\n"), 1u);
}

TEST_F(DumpRequestNotice, TerminateRequestSaysSoOnce) {
  const std::string screen = steer('t');
  EXPECT_EQ(ig(kTerminateFlag), 1);
  const std::string line =
      " Steering request served without output: the run ends without a restart dump";
  EXPECT_EQ(count(screen, line), 1u);
  EXPECT_EQ(count(attention(), line), 1u);
}

// Requests that ask for no dump say nothing about dumps.
TEST_F(DumpRequestNotice, OtherRequestsSayNothing) {
  // The three commands share one attention file, so the check after the loop covers them together.
  for (char c : {'o', 'c', 'f'}) {
    const std::string screen = steer(c);
    EXPECT_EQ(count(screen, "restart dump"), 0u) << c;
  }
  EXPECT_EQ(count(attention(), "restart dump"), 0u);
}

}  // namespace
