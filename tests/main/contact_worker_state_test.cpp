// What the contact worker takes over from the main thread when it starts: its
// own expression cells, copied from the main thread's, and the surface-change
// state as it was then, whatever the main thread does while the worker runs.
#include <gtest/gtest.h>

#include "clocks.h"
#include "contact_worker.h"
#include "database.h"
#include "expressions.h"
#include "globals.h"

namespace {

class ContactWorkerState : public testing::Test {
 protected:
  void SetUp() override {
    set_global_defaults_();
    db_reset_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1024, pool);
    timer_create_(timer_);
  }
  void TearDown() override {
    timer_destroy_();
    db_reset_();
  }
};

}  // namespace

// Erosion in the stress update may set or the topology refresh clear the
// live word while the worker runs; the worker sees the value of its start.
TEST_F(ContactWorkerState, SurfaceChangeIsTheValueAtTheStart) {
  for (int32_t at_start : {0, 1}) {
    ig(kTopologyChanged) = at_start;
    c_contact_(0, 1);
    ig(kTopologyChanged) = 1 - at_start;
    EXPECT_EQ(contact_worker_surface_changed(), at_start);
    c_thread_join_(0, 1);
    EXPECT_EQ(contact_worker_surface_changed(), at_start);
  }
}

// The worker's cells are the main thread's at its start, cycle after cycle;
// what the main thread sets while the worker runs stays on the main thread.
TEST_F(ContactWorkerState, WorkerCellsAreACopyOfTheMainThreadsAtTheStart) {
  for (int cycle = 1; cycle <= 3; ++cycle) {
    expression_variable(kVarTime) = 0.1 * cycle;
    expression_variable(kVarTemperature) = 300.0 + cycle;
    c_contact_(0, 1);
    expression_variable(kVarTime) = -1.0;
    expression_variable(kVarTemperature) = -1.0;
    c_thread_join_(0, 1);
    const ExpressionCells& worker = contact_worker_expression_cells();
    EXPECT_EQ(worker.variable[kVarTime], 0.1 * cycle);
    EXPECT_EQ(worker.variable[kVarTemperature], 300.0 + cycle);
  }
}
