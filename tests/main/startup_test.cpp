// Start-up helpers: the memory report lines and the bit unpacking.
#include <gtest/gtest.h>

#include <array>

#include "startup.h"

TEST(MemoryReport, MegabytesKilobytesAndGpuLine) {
  struct Case {
    int64_t ints, reals, singles, chars;
    int32_t gpu;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // 3 MB: 4 x 262,144 + 8 x 131,072 + 4 x 0 + 1,048,576 characters
      {262144, 131072, 0, 1048576, 0, {" Used CPU memory:     3 MB"}},
      // 0.5 MB is reported as 512 kB
      {131072, 0, 0, 0, 0, {" Used CPU memory:   512 kB"}},
      {0, 131072, 0, 0, 12, {" Used CPU memory:     1 MB", " Used GPU memory:    12 MB"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(memory_report_lines(c.ints, c.reals, c.singles, c.chars, c.gpu), c.lines);
}

TEST(IntToBit, SetsOnlyTheFlagsOfSetBits) {
  std::array<int32_t, 10> flags{};
  flags[1] = 1;  // a flag of a clear bit stays as it is
  int_2_bit_(0b1000000101, flags);
  EXPECT_EQ(flags, (std::array<int32_t, 10>{1, 1, 1, 0, 0, 0, 0, 0, 0, 1}));
}

TEST(VersionText, FixedWidths) {
  EXPECT_EQ(version_text().size(), 25u);
  EXPECT_EQ(version_text().rfind("version ", 0), 0u);
  EXPECT_EQ(build_date_text().size(), 30u);
}
