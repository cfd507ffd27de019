// The contact worker of a cycle, its stopwatch, the state it takes over from
// the main thread when it starts (its own expression cells and the
// surface-change state) and the checks that keep the main thread from
// changing the model database under it.
//
// The worker is one thread kept for the whole run: each cycle's start wakes
// it and the join waits for its signal, so a cycle creates no thread, and a
// team the worker opens for the pass keeps its threads from cycle to cycle.
// The main thread's stages keep the run's threads beside it.
#include "contact_worker.h"

#include <omp.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <chrono>
#include <memory>
#include <semaphore>
#include <system_error>
#include <thread>

#include "clocks.h"
#include "contact/contact_face_heat.h"
#include "contact/contact_pass.h"
#include "main/contact_team_balance.h"
#include "contact_entry.h"
#include "database.h"
#include "expressions.h"
#include "globals.h"
#include "python_engine.h"
#include "util.h"

namespace {

constexpr int kWorkerSlots = 200;
constexpr int kContactSlot = 1;

struct WorkerTables {
  std::array<std::unique_ptr<StopwatchLinux>, kWorkerSlots> stopwatch;
  std::array<pthread_t, kWorkerSlots> thread{};
  std::array<double, kWorkerSlots> seconds{};
  bool running = false;
  // Growth counters of the four pools when the worker started.
  std::array<uint64_t, kDbPoolCount> generation{};
  // The worker's expression cells, copied from the main thread's at its start.
  ExpressionCells cells;
  // The surface-change state when the worker started.
  int32_t surface_changed = 0;
  // Threads of this cycle's force pass (the worker's team).
  int32_t pass_team = 1;
  // The main thread's thread count when the worker started.
  int main_threads = 1;
  // When the worker was started (steady clock, seconds).
  double started = 0.0;
};

WorkerTables& tables() {
  static WorkerTables t;
  return t;
}

void* contact_pass_cycle(int32_t team);

// The kept worker thread: waits for a cycle's start, runs the stage on a
// team of the given size, signals its end. Ends when the program does.
class PassThread {
 public:
  PassThread() : thread_([this] { loop(); }) {}
  PassThread(const PassThread&) = delete;
  PassThread& operator=(const PassThread&) = delete;
  ~PassThread() {
    // A stop raised on the worker itself ends the program from this thread.
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
      return;
    }
    quit_ = true;
    start_.release();
    thread_.join();
  }
  pthread_t handle() { return thread_.native_handle(); }
  void start(int32_t team) {
    team_ = team;
    start_.release();
  }
  void wait() { done_.acquire(); }

 private:
  void loop() {
    for (;;) {
      start_.acquire();
      if (quit_) return;
      contact_pass_cycle(team_);
      done_.release();
    }
  }
  std::binary_semaphore start_{0}, done_{0};
  int32_t team_ = 1;
  bool quit_ = false;
  std::thread thread_;
};

// The kept worker, started at the first call; nullptr while no thread can be
// started (the system refuses one), tried again at the next call.
PassThread* pass_thread() {
  static std::unique_ptr<PassThread> p;
  if (!p) {
    try {
      p = std::make_unique<PassThread>();
    } catch (const std::system_error&) {
      return nullptr;
    }
  }
  return p.get();
}

bool pools_unchanged() {
  const WorkerTables& t = tables();
  for (int p = 0; p < kDbPoolCount; ++p)
    if (db_arrays_.generation[p] != t.generation[static_cast<size_t>(p)]) return false;
  return true;
}

void wait_for_worker() {
  WorkerTables& t = tables();
  if (!t.running) return;
  pass_thread()->wait();
  t.running = false;
}

// Every stop of the run joins a running worker first, so the process never
// ends under it; a stop raised by the worker itself does not wait for itself.
void join_before_stop() {
  WorkerTables& t = tables();
  if (t.running && !pthread_equal(pthread_self(), t.thread[kContactSlot - 1])) wait_for_worker();
}

}  // namespace

void* contact_thread_super(void* unused) {
  // Friction, stiffness and wear functions evaluated by the worker read and
  // write its own variable cells, never the main thread's.
  const ExpressionCellsScope cells(tables().cells);
  StopwatchLinux& watch = *tables().stopwatch[kContactSlot - 1];
  watch.startTimer();
  csup_();
  watch.stopTimer();
  return nullptr;
}

namespace {

// One cycle's stage on the kept worker, on a team of the given size.
void* contact_pass_cycle(int32_t team) {
  omp_set_num_threads(team);
  return contact_thread_super(nullptr);
}

TeamBalance& team_balance() {
  static TeamBalance b(omp_get_num_procs());
  return b;
}

double seconds_now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void* contact_thread(void* slot) {
  const int32_t k = *static_cast<int32_t*>(slot);
  if (k < 1 || k > kWorkerSlots || !tables().stopwatch[static_cast<size_t>(k - 1)]) return nullptr;
  StopwatchLinux& watch = *tables().stopwatch[static_cast<size_t>(k - 1)];
  watch.startTimer();
  watch.stopTimer();
  return nullptr;
}

void c_contact_(int32_t legacy_counter, int32_t contact_count) {
  if (contact_count < 1) return;
  register_stop_hook(join_before_stop);
  WorkerTables& t = tables();
  const size_t s = kContactSlot - 1;
  t.stopwatch[s] = std::make_unique<StopwatchLinux>(t.seconds[s]);
  for (int p = 0; p < kDbPoolCount; ++p)
    t.generation[static_cast<size_t>(p)] = db_arrays_.generation[p];
  // Taken before the thread exists: the worker reads these copies while the
  // main thread goes on changing the originals (erosion in the stress update
  // sets the surface-change state; the material functions set variables).
  copy_expression_cells_(t.cells);
  t.surface_changed = ig(kTopologyChanged);
  contact_face_heat_start_();
  t.main_threads = omp_get_max_threads();
  // Where the main thread's team holds every processor, a worker beside it
  // would take a core from one of the team's threads, which the element
  // stages' barriers then wait for: a pass that can share its points runs
  // here on the whole team instead, before the element stages.
  const bool team_pass = csup_team_pass_();
  // Functions of Python modules are called on the main thread alone.
  PassThread* worker = python_engine_expressions_call_python_() ||
                               (team_pass && t.main_threads > 1 &&
                                t.main_threads >= omp_get_num_procs())
                           ? nullptr
                           : pass_thread();
  if (worker == nullptr) {
    // No thread to be had, or no processor for it: the stage runs here, on
    // the main thread's team when the pass can share its points, before the
    // element stages.
    t.pass_team = team_pass ? t.main_threads : 1;
    contact_thread_super(nullptr);
    t.pass_team = 1;
    return;
  }
  t.pass_team = team_pass ? team_balance().size(t.main_threads) : 1;
  t.thread[s] = worker->handle();
  t.running = true;
  worker->start(t.pass_team);
  t.started = seconds_now();
}

void c_thread_join_(int32_t legacy_counter, int32_t contact_count) {
  if (contact_count < 1) return;
  WorkerTables& t = tables();
  const double beside = seconds_now() - t.started;
  const bool balanced = t.running && t.main_threads > 1 && csup_team_pass_();
  wait_for_worker();
  if (balanced) team_balance().book(t.seconds[kContactSlot - 1], beside, t.main_threads);
  // The main thread must not grow a pool while the worker reads the arrays.
  assert(pools_unchanged() && "a model-database pool grew while the contact worker ran");
  const size_t s = kContactSlot - 1;
  t.stopwatch[s].reset();
  timer_increment_(kClockContact, t.seconds[s]);
  contact_face_heat_join_();
}

void contact_worker_wait_() {
  const WorkerTables& t = tables();
  if (t.running && !pthread_equal(pthread_self(), t.thread[kContactSlot - 1])) wait_for_worker();
}

bool contact_worker_running() {
  return tables().running;
}

double contact_worker_time(int32_t slot) {
  return slot >= 1 && slot <= kWorkerSlots ? tables().seconds[static_cast<size_t>(slot - 1)] : 0.0;
}

bool contact_worker_pools_unchanged() {
  return pools_unchanged();
}

int32_t contact_worker_pass_team() {
  return tables().pass_team;
}

int32_t contact_worker_surface_changed() {
  return tables().surface_changed;
}

const ExpressionCells& contact_worker_expression_cells() {
  return tables().cells;
}
