// Start-up helpers: the memory report lines and the bit unpacking.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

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

// Waiting threads spin a bounded time unless the machine's other work already
// fills every core; then they sleep at once.
TEST(OpenmpWait, SpinUnlessTheLoadFillsEveryCore) {
  struct Case {
    double load;
    int32_t cores;
    const char* spins;
  };
  const Case cases[] = {
      {0.0, 15, kOpenmpSpinCount},      {7.4, 15, kOpenmpSpinCount},
      {15.0, 15, kOpenmpSpinCount},     {15.1, 15, kOpenmpBusySpinCount},
      {23.6, 15, kOpenmpBusySpinCount}, {1.5, 1, kOpenmpBusySpinCount},
      {3.0, 0, kOpenmpSpinCount},  // cores unknown: the bounded spin
  };
  for (const Case& c : cases)
    EXPECT_STREQ(openmp_spin_count_for(c.load, c.cores), c.spins) << c.load << " " << c.cores;
  EXPECT_EQ(openmp_wait_marker(18.26, 15), "0 18.3 15");
  EXPECT_EQ(openmp_wait_marker(0.5, 15), "10000 0.5 15");
}

TEST(OpenmpWait, InfoTextNamesTheChoiceAndItsLoad) {
  struct Case {
    const char *policy, *spins, *marker, *text;
  };
  const Case cases[] = {
      {nullptr, "10000", "10000 0.5 15", "spin 10000 rounds, then sleep (the default)"},
      {nullptr, "0", "0 18.3 15",
       "sleep at once (the default on a busy machine: load 18.3 on 15 cores)"},
      // The environment's own setting (no marker, or a count the marker does not name).
      {nullptr, "300", nullptr, "GOMP_SPINCOUNT=300 (environment)"},
      {nullptr, "1000", "10000 0.5 15", "GOMP_SPINCOUNT=1000 (environment)"},
      {"passive", nullptr, nullptr, "OMP_WAIT_POLICY=passive (environment)"},
      {nullptr, nullptr, nullptr, "the OpenMP library's own"},
  };
  auto put = [](const char* name, const char* value) {
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  };
  for (const Case& c : cases) {
    put("OMP_WAIT_POLICY", c.policy);
    put("GOMP_SPINCOUNT", c.spins);
    put(kOpenmpWaitMarker, c.marker);
    EXPECT_EQ(openmp_wait_policy_text(), c.text);
  }
  for (const char* name : {"OMP_WAIT_POLICY", "GOMP_SPINCOUNT", kOpenmpWaitMarker})
    ::unsetenv(name);
}
