// Fewer threads when other work takes the cores. Every result of the run is
// the same for any thread count, so the count may drop between two cycles.
#pragma once

#include <cstdint>

// The thread count after one window of the run: `wait_share` is the share of
// the window the run's threads spent ready but waiting for a core (summed over
// the threads, over the window's wall time times `current`). A run whose
// threads wait more than a quarter of the time keeps the threads that its
// share of the cores can serve, but never fewer than half the `start` count:
// on a machine that other work overloads every thread waits whatever the
// run's count, and the sleeping waits take over from there; otherwise it
// keeps `current`.
int32_t thread_count_after_wait(double wait_share, int32_t current, int32_t start);

// The return to more threads once the cores are free again. A window in
// which the threads waited less than a twentieth of the time for a core is
// quiet; after `needed` quiet windows in a row a run below its `start` count
// takes one thread more. A drop within `kRecentWindows` windows of such a
// return doubles `needed` (up to 64 windows), so a machine that stays taken
// does not see the count go up and down every second.
struct ThreadReturn {
  int32_t quiet = 0;         // quiet windows in a row
  int32_t needed = 4;        // quiet windows before one thread more
  int32_t since_raise = -1;  // windows since the last return, -1 none
};
inline constexpr int32_t kRecentWindows = 8;
// The count after one window that `thread_count_after_wait` did not lower.
int32_t thread_count_after_quiet(double wait_share, int32_t current, int32_t start,
                                 ThreadReturn& r);
// Books a drop in `r` (a drop soon after a return doubles the wait before the next).
void thread_count_dropped(ThreadReturn& r);

// Once a cycle, between the cycle's parallel stages: samples the threads'
// run-queue waits every quarter second of wall time and lowers the OpenMP
// thread count when the cores are taken, raising it again when they are
// free, with one line in kestrom.info for each change.
// KESTROM_TEST_THREAD_FALLBACK="cycle:threads" forces the drop at that cycle,
// "cycle:threads:back" also the return to the starting count at cycle `back`
// (for the tests that compare the outputs across a drop and a return).
void watch_thread_waits();
