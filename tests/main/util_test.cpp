/*
 * Tables of cases for small helpers that split lines, replace tokens, trim text, look for files,
 * order pairs, start threads and stop the run. Split fields come back in one flat buffer of slots
 * of equal width; token replacement works in place and keeps the length of the text. The stop
 * tests end their process, so they are death tests judged by exit code and error output.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "util.h"

namespace {
std::vector<std::string> split(const char* line, int max_count, int& count) {
  // Filled with '?' so that a slot left without blank padding shows up as wrong text in the
  // comparison.
  std::vector<char> fields(static_cast<size_t>(max_count) * kSplitFieldWidth, '?');
  zekutil_split_line_(line, fields, count, max_count);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    std::string f(fields.data() + static_cast<size_t>(i) * kSplitFieldWidth, kSplitFieldWidth);
    // Takes off the padding. A field of blanks alone becomes empty, since npos + 1 wraps to 0 and
    // erases all of it.
    f.erase(f.find_last_not_of(' ') + 1);
    out.push_back(f);
  }
  return out;
}
}  // namespace

TEST(SplitLine, Cases) {
  struct Case {
    const char* line;
    int max_count;
    std::vector<std::string> fields;
  } cases[] = {
      {"", 8, {}},
      {"1,,3", 8, {"1", "0", "3"}},
      {"a, b ,,\"x,y\"z,c", 8, {"a", "b", "0", "x,y", "c"}},
      {"1,2,3,4,5,6,7,8,9,10", 8, {"1", "2", "3", "4", "5", "6", "7", "8"}},
      {"a,b,", 8, {"a", "b"}},
  };
  for (const auto& c : cases) {
    // Starts at -1, so a call that leaves the count alone fails even on the empty line, which
    // expects 0.
    int count = -1;
    EXPECT_EQ(split(c.line, c.max_count, count), c.fields) << c.line;
    EXPECT_EQ(count, static_cast<int>(c.fields.size())) << c.line;
  }
}

TEST(SplitLine, TrailingBlankOfAFieldIsKept) {
  std::vector<char> fields(8 * kSplitFieldWidth, '?');
  int count = 0;
  zekutil_split_line_("a, b ,c", fields, count, 8);
  ASSERT_EQ(count, 3);
  // Looks at the raw slot, because the helper split above trims trailing blanks and would hide the
  // one kept after b.
  EXPECT_EQ(std::string(fields.data() + kSplitFieldWidth, 3), "b  ");
  EXPECT_EQ(fields[2 * kSplitFieldWidth - 1], ' ');  // blank-padded to the slot
}

TEST(StrReplace, IntegerToken) {
  struct Case {
    std::string text;
    const char* token;
    int value;
    std::string expected;
  } cases[] = {
      {"R%N_S     ", "%N", 12, "R12_S     "},
      {"R%N_S     ", "%N", 5, "R5_S      "},
      {"ABC%N", "%N", 5, "ABC5 "},  // shorter result leaves no stale characters
      {"no token  ", "%N", 5, "no token  "},
      {"%N+%N     ", "%N", -7, "-7+-7     "},
      {"SI 1      ", "SI ", 1, "11        "},
      {"%N", "%N", 123456, "12"},  // cut to the field
  };
  // Takes a copy of the case, as the replacement changes the text in place.
  for (auto c : cases) {
    str_replace_int_(c.token, c.value, c.text);
    EXPECT_EQ(c.text, c.expected);
  }
}

TEST(StrReplace, TextToken) {
  std::string text = "MM/TON/S  ";
  str_replace_("MM/TON/S", "2", text);
  EXPECT_EQ(text, "2         ");
}

TEST(RemoveWhiteSpaces, Cases) {
  EXPECT_EQ(remove_white_spaces("abc \t\r\n"), "abc");
  EXPECT_EQ(remove_white_spaces("   "), "");
  EXPECT_EQ(remove_white_spaces("  a b "), "  a b");
}

TEST(FileExists, MissingAndPresent) {
  EXPECT_EQ(file_exists("/nonexistent/definitely/not/here"), 0);
  EXPECT_EQ(file_exists("/proc/self/status"), 1);
}

TEST(PairSort, LargerSizeFirstThenLargerId) {
  EXPECT_TRUE(pairSort({1, 10}, {2, 5}));
  EXPECT_FALSE(pairSort({2, 5}, {1, 10}));
  EXPECT_TRUE(pairSort({3, 5}, {2, 5}));
}

namespace {
void* add_one(void* arg) {
  static_cast<std::atomic<int>*>(arg)->fetch_add(1);
  return nullptr;
}
}  // namespace

TEST(Threads, StartAndWait) {
  std::atomic<int> counter{0};
  pthread_t handles[4];
  // The four threads share one counter, which is atomic so that no increment is lost.
  for (auto& h : handles) ASSERT_TRUE(utilStartThread(add_one, &counter, h));
  utilWaitForThreads(handles, 4);
  EXPECT_EQ(counter.load(), 4);
}

TEST(StopCode, ExitsWithCodeAndRunsHooks) {
  EXPECT_EXIT(
      {
        register_stop_hook([] { std::fputs("hook ran\n", stderr); });
        stop_code_(3);
      },
      ::testing::ExitedWithCode(3), "hook ran");
}

// A hook that stops the run again (a result file whose write failed) ends it
// with its own code, and the hooks registered before it still run.
TEST(StopCode, HookThatStopsAgainLeavesTheOlderHooksToRun) {
  // Hooks run newest first: the newer one stops with code 1, which replaces the 0 of the outer
  // call, and the older one must still follow it.
  EXPECT_EXIT(
      {
        register_stop_hook([] { std::fputs("older hook ran\n", stderr); });
        register_stop_hook([] {
          std::fputs("newer hook stops\n", stderr);
          stop_code_(1);
        });
        stop_code_(0);
      },
      ::testing::ExitedWithCode(1), "newer hook stops\nolder hook ran");
}
