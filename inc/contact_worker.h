// The contact worker thread: the contact forces of a cycle are computed on
// one worker thread while the main thread runs the element and material
// stages of the same cycle.
#pragma once

#include <cstdint>

// Starts the worker (slot 1) running the contact stage when the model has at
// least one contact; nothing otherwise. Called right after the contact set-up.
void c_contact_(int32_t legacy_counter, int32_t contact_count);
// Waits for the worker and adds its wall time to clock 6; nothing without
// contacts. Called after the dampers.
void c_thread_join_(int32_t legacy_counter, int32_t contact_count);
// The worker's thread function: times and runs the contact stage.
void* contact_thread_super(void* unused);
// Starts and stops the stopwatch of a worker slot (1..200) only.
void* contact_thread(void* slot);

// True while a worker is running (between start and join).
bool contact_worker_running();
// Seconds measured for the worker of a slot (1..200).
double contact_worker_time(int32_t slot);
// True when no pool of the model database grew since the worker started.
bool contact_worker_pools_unchanged();
