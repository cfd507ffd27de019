// GPU module timers.
#include "gpu/timer.h"

#include <cstdio>
#include <utility>

namespace {

// The enumerator's value doubles as the index into seconds_, so its order must match the slots the
// constructor hands to the stopwatches.
constexpr int index_of(TimerType type) {
  return static_cast<int>(type);
}

// An enum can hold a value cast from any integer; this keeps such a value from indexing outside
// the three slots.
bool known(TimerType type) {
  return index_of(type) >= 0 && index_of(type) < 3;
}

}  // namespace

Timer::Timer() : Timer("gpu.info") {}

Timer::Timer(std::string path)
    : compute_(seconds_[0]), send_(seconds_[1]), receive_(seconds_[2]), path_(std::move(path)) {}

// Returns null for a value outside the three cases, which makes startTimer and stopTimer do
// nothing.
StopwatchLinux* Timer::stopwatch(TimerType type) {
  switch (type) {
    case TimerType::compute:
      return &compute_;
    case TimerType::send:
      return &send_;
    case TimerType::receive:
      return &receive_;
  }
  return nullptr;
}

void Timer::startTimer(TimerType type) {
  if (StopwatchLinux* watch = stopwatch(type)) watch->startTimer();
}

void Timer::stopTimer(TimerType type) {
  if (StopwatchLinux* watch = stopwatch(type)) watch->stopTimer();
}

float Timer::getTime(TimerType type) const {
  return known(type) ? seconds_[index_of(type)] : 0.0f;
}

// Clears the stored seconds only; the stopwatches themselves are not told, so a running one is not
// stopped.
void Timer::resetTimer() {
  for (float& s : seconds_) s = 0.0f;
}

float Timer::getTotalTime() const {
  const float compute_and_send = seconds_[0] + seconds_[1];
  return compute_and_send + seconds_[2];
}

// Destination 0 prints to standard output; any other value appends to the file at path_. Columns
// are label, total, compute, send, receive. The label is padded to 21 characters, and a longer one
// is printed whole and shifts the numbers right.
void Timer::printTimerResult(int destination, std::string_view label) const {
  const int length = static_cast<int>(label.size());
  const auto row = [&](std::FILE* stream, const char* format) {
    std::fprintf(stream, format, length, label.data(), static_cast<double>(getTotalTime()),
                 static_cast<double>(seconds_[0]), static_cast<double>(seconds_[1]),
                 static_cast<double>(seconds_[2]));
  };
  if (destination == 0) {
    row(stdout, "  %-21.*s%10.3f  %10.3f  %10.3f  %10.3f\n");
    return;
  }
  std::FILE* log = std::fopen(path_.c_str(), "a");
  if (log == nullptr) return;  // no log to append to: the row is dropped
  row(log, "   %-21.*s%10.3f  %10.3f  %10.3f  %10.3f\n");
  std::fclose(log);
}
