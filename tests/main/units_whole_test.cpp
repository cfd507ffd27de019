/*
 * Checks the writing of files in one piece: until the last step the old content stands under the
 * name, and no temporary with the suffix .tmp stays behind, on success or failure. Text goes in
 * through a numbered unit (open, write lines, close) or one call of write_file_whole.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "units.h"

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The tests run in a per-process scratch folder.
class WholeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all("whole");
    fs::create_directory("whole");
  }
  void TearDown() override { fs::remove_all("whole"); }
};

TEST_F(WholeFiles, UnitWrittenWholeReplacesTheFileAndLeavesNoTemporary) {
  const std::string path = "whole/a.out";
  { std::ofstream("whole/a.out") << "old\n"; }
  ASSERT_TRUE(unit_open_whole(160, path));
  unit_write_line(160, "first");
  // Until the close the old file stands under the name.
  EXPECT_EQ(read_text(path), "old\n");
  unit_write_line(160, "second");
  ASSERT_TRUE(unit_close_whole(160, path));
  EXPECT_FALSE(unit_is_open(160));
  EXPECT_EQ(read_text(path), "first\nsecond\n");
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(WholeFiles, FailuresKeepThePathAsItWasAndRemoveTheTemporary) {
  struct Case {
    const char* name;
    std::string path;
    bool opens;
  };
  fs::create_directories("whole/dir/inside");
  // Two points of failure. In a missing folder the open itself fails. Where the name is a folder
  // the open succeeds, and the close fails because a file can't replace a folder that holds
  // something.
  const Case cases[] = {
      {"folder missing", "whole/missing/a.out", false},
      {"name is a non-empty folder", "whole/dir", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unit_open_whole(161, c.path), c.opens);
    // Runs in the first case too, where the open failed, so neither this write nor the close may
    // rely on an open unit.
    unit_write_line(161, "text");
    EXPECT_FALSE(unit_close_whole(161, c.path));
    EXPECT_FALSE(fs::exists(c.path + ".tmp"));
    EXPECT_FALSE(write_file_whole(c.path, "text\n"));
    EXPECT_FALSE(fs::exists(c.path + ".tmp"));
  }
  EXPECT_TRUE(fs::is_directory("whole/dir/inside"));
}

TEST_F(WholeFiles, TextWrittenWhole) {
  ASSERT_TRUE(write_file_whole("whole/b.k", "*END\n"));
  EXPECT_EQ(read_text("whole/b.k"), "*END\n");
  ASSERT_TRUE(write_file_whole("whole/empty.k", ""));
  EXPECT_TRUE(fs::exists("whole/empty.k"));
  EXPECT_FALSE(fs::exists("whole/b.k.tmp"));
}

}  // namespace
