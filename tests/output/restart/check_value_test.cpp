// The restart files' check value is the standard CRC-32: its check string,
// the value of nothing, and a value built in chunks equal to the whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "output/restart/check_value.h"

TEST(CheckValue, StandardCrc32InChunksAndWhole) {
  const std::string text = "123456789";
  CheckValue whole;
  whole.add(text.data(), text.size());
  EXPECT_EQ(whole.value(), 0xCBF43926u);
  EXPECT_EQ(whole.word(), static_cast<int32_t>(0xCBF43926u));

  EXPECT_EQ(CheckValue{}.value(), 0u);

  const std::string long_text(100001, 'k');
  CheckValue one, chunks;
  one.add(long_text.data(), long_text.size());
  for (size_t at = 0; at < long_text.size(); at += 7)
    chunks.add(long_text.data() + at, std::min<size_t>(7, long_text.size() - at));
  chunks.add(nullptr, 0);
  EXPECT_EQ(one.value(), chunks.value());
}
