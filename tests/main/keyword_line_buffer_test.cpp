#include <gtest/gtest.h>

#include <string>

#include "keyword_line_buffer.h"

namespace {
struct Slot {
  std::string text = std::string(kKeywordLineSlotWidth, '#');
  int32_t long_line = -1;
};
}  // namespace

TEST(KeywordLineBuffer, EmptyBufferLeavesOutputsUnchanged) {
  zeklib_io::v_buffer.clear();
  Slot s;
  zeklib_object_read_line_(s.text, s.long_line);
  zeklib_object_peek_line_(s.text, s.long_line);
  EXPECT_EQ(s.text, std::string(kKeywordLineSlotWidth, '#'));
  EXPECT_EQ(s.long_line, -1);
  int32_t count = -1;
  zeklib_object_get_buffer_size_(count);
  EXPECT_EQ(count, 0);
}

TEST(KeywordLineBuffer, FirstInFirstOutAndPeekMatchesRead) {
  zeklib_io::v_buffer.clear();
  for (const char* l : {"A", "B", "C"}) zeklib_object_write_line_(l);
  for (const char* expected : {"A", "B", "C"}) {
    Slot peek, read;
    zeklib_object_peek_line_(peek.text, peek.long_line);
    zeklib_object_read_line_(read.text, read.long_line);
    EXPECT_EQ(peek.text, read.text);
    EXPECT_EQ(read.text.substr(0, 1), expected);
  }
  int32_t count = -1;
  zeklib_object_get_buffer_size_(count);
  EXPECT_EQ(count, 0);
}

TEST(KeywordLineBuffer, LongLineFlagAndPadding) {
  zeklib_io::v_buffer.clear();
  struct Case {
    size_t length;
    int32_t flag;
  } cases[] = {{10, 0}, {80, 0}, {81, 1}, {160, 1}, {200, 1}};
  for (const auto& c : cases) {
    const std::string line(c.length, 'x');
    zeklib_object_write_line_(line.c_str());
    Slot s;
    zeklib_object_read_line_(s.text, s.long_line);
    EXPECT_EQ(s.long_line, c.flag) << c.length;
    const size_t kept = std::min<size_t>(c.length, kKeywordLineSlotWidth);
    EXPECT_EQ(s.text, std::string(kept, 'x') + std::string(kKeywordLineSlotWidth - kept, ' '));
  }
}
