// Steering requests for a restart dump: flags set, nothing printed about dumps.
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

class DumpRequestNotice : public ::testing::Test {
 protected:
  void SetUp() override {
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
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }
  // Writes the command file, runs the steering check and returns the screen.
  static std::string steer(char command) {
    std::ofstream(".kestrom.command") << command << '\n';
    ::testing::internal::CaptureStdout();
    check_interactive_command_();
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
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
  }
  fs::path folder_, previous_;
};

// The steering commands that ask for a dump set the request (the output
// driver then writes it) and print no notice.
TEST_F(DumpRequestNotice, DumpAndTerminateRequestsSetTheirFlagsQuietly) {
  const std::string dump = steer('d');
  EXPECT_EQ(ig(kDumpRequest), 1);
  ig(kDumpRequest) = 0;
  const std::string terminate = steer('t');
  EXPECT_EQ(ig(kTerminateFlag), 1);
  EXPECT_EQ(ig(kDumpRequest), 1);
  EXPECT_EQ(count(dump + terminate, "restart dump"), 0u);
  EXPECT_EQ(count(attention(), "restart dump"), 0u);
}

// Requests that ask for no dump say nothing about dumps.
TEST_F(DumpRequestNotice, OtherRequestsSayNothing) {
  for (char c : {'o', 'c', 'f'}) {
    const std::string screen = steer(c);
    EXPECT_EQ(count(screen, "restart dump"), 0u) << c;
  }
  EXPECT_EQ(count(attention(), "restart dump"), 0u);
}

}  // namespace
