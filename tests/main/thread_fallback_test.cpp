#include "thread_fallback.h"

#include <gtest/gtest.h>

// The share of a window the threads waited for a core decides the count: a
// quarter or less keeps it; more keeps the threads that the run's share of
// the cores serves, fewer than before but at least half the starting count.
TEST(ThreadFallback, WaitShareDecidesTheCount) {
  struct Case {
    double wait_share;
    int32_t current, start, expected;
  };
  const Case cases[] = {
      {0.0, 15, 15, 15},  {0.10, 15, 15, 15}, {0.25, 15, 15, 15},  // cores free enough
      {0.50, 15, 15, 7},                                           // two runs on 15 cores
      {0.67, 15, 15, 7},                                           // three runs: half at most
      {0.30, 15, 15, 10}, {0.26, 14, 15, 10},                      // a little over a quarter
      {0.30, 10, 15, 7},  {0.50, 7, 15, 7},                        // never below half
      {0.95, 8, 8, 4},    {1.7, 8, 8, 4},                          // (folds above 1)
      {0.90, 1, 1, 1},    {0.0, 1, 1, 1},   {0.40, 2, 2, 1},       // one thread stays one
      {0.40, 3, 3, 1},
      {-0.1, 8, 8, 8},                                             // a clock that stepped back
  };
  for (const Case& c : cases)
    EXPECT_EQ(thread_count_after_wait(c.wait_share, c.current, c.start), c.expected)
        << c.wait_share << " " << c.current << " " << c.start;
}
