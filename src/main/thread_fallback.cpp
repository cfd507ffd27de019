/*
 * Lowers the OpenMP thread count when the process's threads wait too long for a core, and raises
 * it one thread at a time once waiting stays low. watch_thread_waits drives this: it compares two
 * readings of the scheduler's wait counters over a window, asks first whether to drop and only
 * otherwise whether to raise. The readings and the return history live in g_watch without locking.
 * omp_set_num_threads acts on the calling thread's later parallel regions, so the watch belongs on
 * the thread that opens them.
 */
#include "thread_fallback.h"

#include <dirent.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "globals.h"
#include "units.h"

namespace {

constexpr double kTakenWaitShare = 0.25;
constexpr double kFreeWaitShare = 0.05;
constexpr int32_t kMostQuietWindows = 64;
constexpr double kWindowSeconds = 0.25;

// Nanoseconds the process's threads have spent ready to run but waiting for a
// core (the second field of each thread's schedstat), -1 when not readable.
double run_queue_wait_ns() {
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return -1.0;
  double sum = 0.0;
  bool any = false;
  // The sum covers the threads alive now, so it can fall between two readings when a thread ends.
  while (const dirent* e = ::readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    const std::string path = std::string("/proc/self/task/") + e->d_name + "/schedstat";
    if (FILE* f = std::fopen(path.c_str(), "r")) {
      unsigned long long on_cpu = 0, waited = 0;
      if (std::fscanf(f, "%llu %llu", &on_cpu, &waited) == 2) {
        sum += static_cast<double>(waited);
        any = true;
      }
      std::fclose(f);
    }
  }
  ::closedir(tasks);
  return any ? sum : -1.0;
}

struct Watch {
  bool started = false;
  bool off = false;
  int32_t forced_cycle = -1;
  int32_t forced_threads = 0;
  int32_t forced_back = -1;
  int32_t start_threads = 1;
  ThreadReturn back;
  std::chrono::steady_clock::time_point last{};
  double last_wait = 0.0;
};
Watch g_watch;

void set_threads(int32_t threads, const std::string& why) {
  omp_set_num_threads(threads);
  if (ig(kLogFilesFlag) == 0) return;
  unit_write_line(kUnitInfo, " " + why + ": the run goes on with " + std::to_string(threads) +
                                 (threads == 1 ? " thread" : " threads") + " from cycle " +
                                 std::to_string(ig(kCycleCounter)) + ".");
  unit_flush(kUnitInfo);
}

void start_watch(Watch& w) {
  w.started = true;
  if (const char* forced = std::getenv("KESTROM_TEST_THREAD_FALLBACK")) {
    int cycle = 0, threads = 0, back = -1;
    // The third number is optional: "100:2:200" sets 2 threads from cycle 100 and the start count
    // again from cycle 200.
    if (std::sscanf(forced, "%d:%d:%d", &cycle, &threads, &back) >= 2 && threads > 0) {
      w.forced_cycle = cycle;
      w.forced_threads = threads;
      w.forced_back = back > cycle ? back : -1;
    }
  }
  w.start_threads = omp_get_max_threads();
  w.last = std::chrono::steady_clock::now();
  w.last_wait = run_queue_wait_ns();
  w.off = w.last_wait < 0.0;
}

}  // namespace

int32_t thread_count_after_quiet(double wait_share, int32_t current, int32_t start,
                                 ThreadReturn& r) {
  if (r.since_raise >= 0 && ++r.since_raise > kRecentWindows) r.since_raise = -1;
  // The negated test also catches NaN and a negative share, so a fallen counter sum ends the quiet
  // run instead of extending it.
  if (current >= start || !(wait_share >= 0.0 && wait_share < kFreeWaitShare)) {
    r.quiet = 0;
    return current;
  }
  if (++r.quiet < r.needed) return current;
  r.quiet = 0;
  r.since_raise = 0;
  return current + 1;
}

void thread_count_dropped(ThreadReturn& r) {
  // A drop soon after a raise doubles the quiet windows needed before the next raise, say from 8
  // to 16, up to 64, which damps swinging between two counts.
  if (r.since_raise >= 0) r.needed = std::min(2 * r.needed, kMostQuietWindows);
  r.quiet = 0;
  r.since_raise = -1;
}

int32_t thread_count_after_wait(double wait_share, int32_t current, int32_t start) {
  const int32_t lowest = std::max(start / 2, 1);
  if (current <= lowest || !(wait_share > kTakenWaitShare)) return std::max(current, 1);
  const double served = static_cast<double>(current) * (1.0 - std::min(wait_share, 1.0));
  // With 8 threads, also 8 at the start, a share of 0.3 serves 5.6 and leaves 5; at 0.6 the lower
  // bound gives 4. The early return ensures lowest <= current - 1, which std::clamp requires.
  return std::clamp(static_cast<int32_t>(std::floor(served)), lowest, current - 1);
}

void watch_thread_waits() {
  Watch& w = g_watch;
  if (!w.started) start_watch(w);
  if (w.forced_cycle >= 0 && ig(kCycleCounter) >= w.forced_cycle) {
    w.forced_cycle = -1;
    set_threads(w.forced_threads, "Thread count lowered for the test");
    return;
  }
  if (w.forced_back >= 0 && w.forced_cycle < 0 && ig(kCycleCounter) >= w.forced_back) {
    w.forced_back = -1;
    set_threads(w.start_threads, "Thread count raised again for the test");
    return;
  }
  // Tested after the forced changes, which therefore work even where the wait times cannot be
  // read.
  if (w.off) return;
  const auto now = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(now - w.last).count();
  // w.last stays put here, so short calls add up to one window.
  if (seconds < kWindowSeconds) return;
  const int32_t current = omp_get_max_threads();
  const double waited = run_queue_wait_ns();
  if (waited < 0.0) {
    w.off = true;
    return;
  }
  // Waited seconds per thread-second: 1e9 ns over 0.25 s with 8 threads gives 1 / 2 = 0.5.
  const double share = (waited - w.last_wait) * 1e-9 / (seconds * std::max(current, 1));
  w.last = now;
  w.last_wait = waited;
  const int32_t next = thread_count_after_wait(share, current, w.start_threads);
  if (next < current) {
    char why[96];
    std::snprintf(why, sizeof why, "Cores taken by other work (threads waited %.0f %% for a core)",
                  100.0 * std::min(share, 1.0));
    set_threads(next, why);
    thread_count_dropped(w.back);
    return;
  }
  const int32_t more = thread_count_after_quiet(share, current, w.start_threads, w.back);
  if (more > current) {
    char why[96];
    std::snprintf(why, sizeof why, "Cores free again (threads waited %.0f %% for a core)",
                  100.0 * std::max(share, 0.0));
    set_threads(more, why);
  }
}
