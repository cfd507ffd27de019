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

// After a drop: quiet windows (threads waited under a twentieth of the time)
// give one thread back after `needed` of them in a row, never past the
// starting count; a busy window starts the count again; a drop soon after a
// return doubles the quiet windows the next return needs, up to 64.
TEST(ThreadFallback, QuietWindowsGiveThreadsBack) {
  ThreadReturn r;
  int32_t threads = 4;
  const int32_t start = 8;
  for (int k = 0; k < 3; ++k) threads = thread_count_after_quiet(0.01, threads, start, r);
  EXPECT_EQ(threads, 4);
  threads = thread_count_after_quiet(0.10, threads, start, r);  // busy: counting starts again
  for (int k = 0; k < 3; ++k) threads = thread_count_after_quiet(0.0, threads, start, r);
  EXPECT_EQ(threads, 4);
  threads = thread_count_after_quiet(0.0, threads, start, r);
  EXPECT_EQ(threads, 5);
  // Dropped two windows after the return: the next needs 8 quiet windows.
  threads = thread_count_after_quiet(0.0, threads, start, r);
  thread_count_dropped(r);
  EXPECT_EQ(r.needed, 8);
  threads = 4;
  for (int k = 0; k < 7; ++k) threads = thread_count_after_quiet(0.0, threads, start, r);
  EXPECT_EQ(threads, 4);
  threads = thread_count_after_quiet(0.0, threads, start, r);
  EXPECT_EQ(threads, 5);
  // A drop long after the return keeps the wait.
  for (int k = 0; k < kRecentWindows + 1; ++k) thread_count_after_quiet(0.5, threads, start, r);
  thread_count_dropped(r);
  EXPECT_EQ(r.needed, 8);
  // Never past the starting count, never on a clock that stepped back.
  ThreadReturn s;
  for (int k = 0; k < 100; ++k) EXPECT_EQ(thread_count_after_quiet(0.0, 8, 8, s), 8);
  for (int k = 0; k < 100; ++k) EXPECT_EQ(thread_count_after_quiet(-0.1, 3, 8, s), 3);
  // Drops right after each return: the wait doubles to 64 windows and stays.
  ThreadReturn t;
  for (int k = 0; k < 10; ++k) {
    t.since_raise = 0;
    thread_count_dropped(t);
  }
  EXPECT_EQ(t.needed, 64);
}
