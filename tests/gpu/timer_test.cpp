// GPU module timers: the three single-precision stopwatches and the row.
#include "gpu/timer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Drives the GPU module's timers with short sleeps and checks the times they keep and the rows
// they print. Laps run as start, sleep, stop, and since a sleep may last longer than asked,
// measured times are only checked against lower bounds. Exact comparisons are kept for values read
// back from the same timer, for zeros after a reset, and for row texts, which are captured from
// standard output or read back from a log file.
void lap(Timer& timer, TimerType type, int milliseconds) {
  timer.startTimer(type);
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  timer.stopTimer(type);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(GpuTimer, SinglePrecisionStopwatchKeepsMillisecondsRoundedToFloat) {
  float accumulator = 9.0f;
  StopwatchLinux watch(accumulator);
  // The stopwatch writes through the reference it was given, so building it clears the 9 to 0. The
  // accumulator is declared first and therefore outlives the watch.
  EXPECT_EQ(accumulator, 0.0f);
  watch.startTimer();
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  watch.stopTimer();
  const double first = watch.lastInterval();
  // Intervals are in seconds: a 2 ms sleep must read at least 0.002.
  EXPECT_GE(first, 0.002);
  EXPECT_EQ(static_cast<double>(static_cast<float>(first)), first);  // a float lap
  EXPECT_EQ(static_cast<double>(accumulator), first);
  watch.startTimer();
  watch.stopTimer();
  // The second lap is added in float to the first, while lastInterval() now gives the second lap
  // alone.
  EXPECT_EQ(accumulator, static_cast<float>(first) + static_cast<float>(watch.lastInterval()));
  watch.setTimer(0.1);
  EXPECT_EQ(accumulator, 0.1f);
  watch.increaseTime(0.2);
  // The expected sum uses float operands, because 0.1 and 0.2 are narrowed before they are added.
  EXPECT_EQ(accumulator, 0.1f + 0.2f);
  EXPECT_EQ(watch.getTime(), static_cast<double>(0.1f + 0.2f));
}

TEST(GpuTimer, EachTypeFeedsItsOwnAccumulatorAndOthersAreIgnored) {
  Timer timer;
  struct Case {
    TimerType type;
    int milliseconds;
  };
  // Each type gets its own sleep length, so its lower bound belongs to that type.
  const Case cases[] = {{TimerType::compute, 3}, {TimerType::send, 1}, {TimerType::receive, 2}};
  for (const Case& c : cases) lap(timer, c.type, c.milliseconds);
  for (const Case& c : cases) {
    EXPECT_GE(timer.getTime(c.type), 0.001f * static_cast<float>(c.milliseconds))
        << static_cast<int>(c.type);
  }
  const float compute = timer.getTime(TimerType::compute);
  const float send = timer.getTime(TimerType::send);
  const float receive = timer.getTime(TimerType::receive);
  // Types outside 0..2 neither start nor stop anything and read 0.
  for (int type : {3, -1, 100}) {
    timer.startTimer(static_cast<TimerType>(type));
    timer.stopTimer(static_cast<TimerType>(type));
    EXPECT_EQ(timer.getTime(static_cast<TimerType>(type)), 0.0f) << type;
  }
  // Exact equality holds only if the out-of-range calls wrote to none of the three accumulators.
  EXPECT_EQ(timer.getTime(TimerType::compute), compute);
  EXPECT_EQ(timer.getTime(TimerType::send), send);
  EXPECT_EQ(timer.getTime(TimerType::receive), receive);
  // A second lap adds to the first.
  lap(timer, TimerType::send, 1);
  EXPECT_GT(timer.getTime(TimerType::send), send);
  timer.resetTimer();
  for (const Case& c : cases) EXPECT_EQ(timer.getTime(c.type), 0.0f);
  EXPECT_EQ(timer.getTotalTime(), 0.0f);
}

TEST(GpuTimer, TotalIsSummedInSinglePrecision) {
  Timer timer;
  lap(timer, TimerType::compute, 3);
  lap(timer, TimerType::send, 1);
  lap(timer, TimerType::receive, 2);
  const float compute = timer.getTime(TimerType::compute);
  const float send = timer.getTime(TimerType::send);
  const float receive = timer.getTime(TimerType::receive);
  // Float addition is not associative, so the grouping must match the one behind getTotalTime()
  // for the exact comparison to hold.
  const float total = (compute + send) + receive;
  EXPECT_EQ(timer.getTotalTime(), total);
  EXPECT_GE(timer.getTotalTime(), 0.006f);
}

TEST(GpuTimer, RowsOnStandardOutputAndInTheLog) {
  // Four columns, each 10 wide with two spaces between them, as an unused timer prints them.
  const std::string zeros = "     0.000       0.000       0.000       0.000\n";
  struct Case {
    std::string label;
    // 0 sends the row to standard output with a two-space indent; the other values used here, 1
    // and -1, append it to the log with three spaces.
    int destination;
    std::string row;
  };
  const Case cases[] = {
      {"Element processing", 0, "  Element processing   " + zeros},
      // Longer than 21 characters: printed whole, the columns move right.
      {"Time integration of the nodes", 0, "  Time integration of the nodes" + zeros},
      {"Contact", 1, "   Contact              " + zeros},
      {"Conjugate gradient solver", -1, "   Conjugate gradient solver" + zeros},
  };
  const std::string log = "timer_rows_" + std::to_string(::getpid()) + ".info";
  // The log is compared as a whole, so a leftover file must be gone before the first row is
  // written.
  std::remove(log.c_str());
  Timer timer(log);
  std::string expected_log;
  for (const Case& c : cases) {
    if (c.destination == 0) {
      testing::internal::CaptureStdout();
      timer.printTimerResult(0, c.label);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), c.row);
    } else {
      timer.printTimerResult(c.destination, c.label);
      expected_log += c.row;
    }
  }
  EXPECT_EQ(read_file(log), expected_log);
  std::remove(log.c_str());
}

TEST(GpuTimer, RowShowsTotalThenComputeSendReceive) {
  Timer timer;  // log "gpu.info" in the working folder
  std::remove("gpu.info");
  lap(timer, TimerType::compute, 4);
  // No send lap is run, so the 0.000 has to appear in the third column, which pins the column
  // order.
  lap(timer, TimerType::receive, 2);
  timer.printTimerResult(7, "Element processing");
  char row[256];
  // Lap times vary from run to run, so the expected row is formatted from the timer's own values;
  // the label is padded to 21 characters.
  std::snprintf(row, sizeof row, "   %-21s%10.3f  %10.3f  %10.3f  %10.3f\n", "Element processing",
                static_cast<double>(timer.getTotalTime()),
                static_cast<double>(timer.getTime(TimerType::compute)), 0.0,
                static_cast<double>(timer.getTime(TimerType::receive)));
  EXPECT_EQ(read_file("gpu.info"), row);
  std::remove("gpu.info");
}

}  // namespace
