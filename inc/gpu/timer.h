// The timer of a GPU module: compute, send and receive stopwatches with
// single-precision accumulators in seconds, and the module's timing row.
#pragma once

#include <string>
#include <string_view>

#include "clocks.h"

enum class TimerType : int { compute = 0, send = 1, receive = 2 };

class Timer {
 public:
  // The log path is "gpu.info" (relative to the working folder) or `path`.
  Timer();
  explicit Timer(std::string path);
  // The stopwatches are bound to this object's accumulators.
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Start, or stop and add the elapsed seconds; any other type does nothing.
  void startTimer(TimerType type);
  void stopTimer(TimerType type);
  // That accumulator; 0 for any other type.
  float getTime(TimerType type) const;
  void resetTimer();
  // (compute + send) + receive, in single precision.
  float getTotalTime() const;
  // One row "  <label><total><compute><send><receive>" (label in 21 columns,
  // widened by a longer label; seconds in 10 columns with 3 decimals, two
  // blanks apart): on standard output for destination 0, otherwise appended
  // to the log path with one more leading blank.
  void printTimerResult(int destination, std::string_view label) const;

 private:
  StopwatchLinux* stopwatch(TimerType type);

  float seconds_[3] = {};
  StopwatchLinux compute_;
  StopwatchLinux send_;
  StopwatchLinux receive_;
  std::string path_;
};
