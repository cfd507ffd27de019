// The contact worker thread: the contact forces of a cycle are computed on
// one worker thread while the main thread runs the element and material
// stages of the same cycle.
#pragma once

#include <cstdint>

// Starts the worker (slot 1) running the contact stage when the model has at
// least one contact; nothing otherwise. Called right after the contact set-up.
// The worker is one thread kept for the run, beside the main thread's team.
void c_contact_(int32_t legacy_counter, int32_t contact_count);
// Waits for the worker and adds its wall time to clock 6; nothing without
// contacts. Called after the dampers.
void c_thread_join_(int32_t legacy_counter, int32_t contact_count);
// The worker's thread function: times and runs the contact stage.
void* contact_thread_super(void* unused);
// Starts and stops the stopwatch of a worker slot (1..200) only.
void* contact_thread(void* slot);

// Waits until a running worker has finished its pass, so that the main
// thread may read its results (the node penetration records) before the
// join; the join's bookkeeping stays with c_thread_join_. Nothing when no
// worker runs or when called on the worker itself.
void contact_worker_wait_();
// True while a worker is running (between start and join).
bool contact_worker_running();
// Seconds measured for the worker of a slot (1..200).
double contact_worker_time(int32_t slot);
// True when no pool of the model database grew since the worker started.
bool contact_worker_pools_unchanged();

// The surface-change state (iglobal_ kTopologyChanged) as the main thread had
// it when it started the worker. The contact stage on the worker reads the
// state only through this: erosion in the stress update may set the live
// word while the worker runs, and the worker's results must not depend on
// when. A change made during the cycle is seen by the next cycle's worker
// (the state stays set through the cycle after the face lists are rebuilt).
int32_t contact_worker_surface_changed();
// Threads of this cycle's force pass: the team the worker opens, within the
// processors the run's threads leave free (1 when the pass evaluates pair
// functions or no processor is free).
int32_t contact_worker_pass_team();

// The worker evaluates expressions with cells of its own (ExpressionCellsScope
// in contact_thread_super), copied from the main thread's when c_contact_
// starts it: the values the main thread set before (time, curve values of the
// cycle) are there, and what either thread sets afterwards stays its own.
struct ExpressionCells;
const ExpressionCells& contact_worker_expression_cells();
