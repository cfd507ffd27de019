#include "thread_fallback.h"

#include <gtest/gtest.h>

// The share of a window the threads waited for a core decides the count: a
// quarter or less keeps it; more keeps the threads that the run's share of
// the cores serves, at least one and always fewer than before.
TEST(ThreadFallback, WaitShareDecidesTheCount) {
  struct Case {
    double wait_share;
    int32_t current;
    int32_t expected;
  };
  const Case cases[] = {
      {0.0, 15, 15},   {0.10, 15, 15},  {0.25, 15, 15},  // cores free enough
      {0.50, 15, 7},                                      // two runs on 15 cores
      {0.67, 15, 4},                                      // three runs
      {0.30, 15, 10},  {0.26, 4, 2},                      // a little more than a quarter
      {0.95, 8, 1},    {1.0, 8, 1},   {1.7, 8, 1},        // (folds above 1)
      {0.90, 1, 1},    {0.0, 1, 1},                       // one thread stays one
      {0.40, 2, 1},
      {-0.1, 8, 8},                                       // a clock that stepped back
  };
  for (const Case& c : cases)
    EXPECT_EQ(thread_count_after_wait(c.wait_share, c.current), c.expected)
        << c.wait_share << " " << c.current;
}
