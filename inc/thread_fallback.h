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

// Once a cycle, between the cycle's parallel stages: samples the threads'
// run-queue waits every quarter second of wall time and lowers the OpenMP
// thread count when the cores are taken, with one line in kestrom.info.
// KESTROM_TEST_THREAD_FALLBACK="cycle:threads" forces the drop at that cycle
// (for the tests that compare the outputs across a drop).
void watch_thread_waits();
