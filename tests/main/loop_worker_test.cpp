// The contact worker thread: started and joined only with contacts, its wall
// time added to clock 6, and the check that no pool grows while it runs.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>

#include "clocks.h"
#include "contact_worker.h"
#include "database.h"
#include "globals.h"

namespace {

class ContactWorker : public testing::Test {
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

TEST_F(ContactWorker, NoContactsStartNoWorker) {
  c_contact_(0, 0);
  EXPECT_FALSE(contact_worker_running());
  c_thread_join_(0, 0);
  EXPECT_EQ(clock_seconds(kClockContact), 0.0);
}

TEST_F(ContactWorker, WorkerTimeIsAddedToTheContactClockAfterTheJoin) {
  for (int cycle = 0; cycle < 3; ++cycle) {
    const double before = clock_seconds(kClockContact);
    c_contact_(0, 1);
    c_thread_join_(0, 1);
    EXPECT_FALSE(contact_worker_running());
    EXPECT_GE(contact_worker_time(1), 0.0);
    EXPECT_DOUBLE_EQ(clock_seconds(kClockContact), before + contact_worker_time(1));
  }
}

TEST_F(ContactWorker, PoolGrowthWhileTheWorkerRunsIsDetected) {
#ifdef NDEBUG
  c_contact_(0, 1);
  EXPECT_TRUE(contact_worker_pools_unchanged());
  db_expand(slot::ip_scratch_2, 1 << 20);  // grows the real pool
  EXPECT_FALSE(contact_worker_pools_unchanged());
  c_thread_join_(0, 1);
#else
  // Debug builds stop at the join.
  EXPECT_DEATH(
      {
        c_contact_(0, 1);
        db_expand(slot::ip_scratch_2, 1 << 20);
        c_thread_join_(0, 1);
      },
      "pool grew while the contact worker ran");
#endif
}

// The worker is kept from cycle to cycle and runs beside the main thread's
// team, which keeps the run's threads; without contact commands in the
// model the pass takes no team of its own.
TEST_F(ContactWorker, WorkerRunsBesideTheMainThreadsWholeTeam) {
  const int saved = omp_get_max_threads();
  for (int threads : {1, 2, 4, 1}) {
    omp_set_num_threads(threads);
    for (int cycle = 0; cycle < 2; ++cycle) {
      c_contact_(0, 1);
      EXPECT_TRUE(contact_worker_running());
      EXPECT_EQ(contact_worker_pass_team(), 1);
      EXPECT_EQ(omp_get_max_threads(), threads);
      c_thread_join_(0, 1);
      EXPECT_FALSE(contact_worker_running());
      EXPECT_EQ(omp_get_max_threads(), threads);
    }
  }
  omp_set_num_threads(saved);
}
