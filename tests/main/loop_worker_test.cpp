// The contact worker thread: started and joined only with contacts, its wall
// time added to clock 6, and the check that no pool grows while it runs.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>

#include "clocks.h"
#include "contact_worker.h"
#include "database.h"
#include "globals.h"
#include "main/contact_team_balance.h"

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
  // Debug builds stop at the join. The child starts afresh: a forked copy of
  // this process would lack the kept worker thread an earlier test started,
  // and wait for it at the join.
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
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

// The pass's team beside the main thread: it grows by one thread only while
// the pass is the longer side and one more thread would shorten it clearly,
// gives one back when the main thread's side is the longer one even so, and
// stays within the free processors and half the run's threads.
TEST(ContactTeamBalance, GrowsAndShrinksByTheLongerSide) {
  struct Case {
    const char* what;
    int processors, threads;
    double worker, main;  // per cycle, the same over every window
    int windows;
    int32_t team;
  };
  const Case cases[] = {
      {"pass covered by the stages stays alone", 16, 8, 0.5, 1.0, 4, 1},
      {"longer pass grows while it is the longer side", 16, 8, 3.0, 1.0, 1, 2},
      {"... and up to half the run's threads", 16, 8, 30.0, 1.0, 8, 4},
      {"no free processor: alone", 8, 8, 30.0, 1.0, 4, 1},
      {"few free processors bound the team", 10, 8, 30.0, 1.0, 4, 2},
      {"one thread: alone", 16, 1, 30.0, 1.0, 4, 1},
      {"a pass just longer than the stages does not grow", 16, 8, 1.01, 1.0, 4, 1},
  };
  for (const Case& c : cases) {
    TeamBalance b(c.processors);
    for (int w = 0; w < c.windows; ++w) {
      const int32_t k = b.size(c.threads);
      for (int cycle = 0; cycle < TeamBalance::kWindow; ++cycle)
        b.book(c.worker / k, c.main, c.threads);  // the pass scales with its team
    }
    EXPECT_EQ(b.size(c.threads), c.team) << c.what;
  }
  // A team grown for a long pass gives threads back once the stages are the
  // longer side.
  TeamBalance b(16);
  for (int w = 0; w < 3; ++w)
    for (int cycle = 0; cycle < TeamBalance::kWindow; ++cycle) b.book(3.0, 1.0, 8);
  ASSERT_EQ(b.size(8), 4);
  for (int w = 0; w < 6; ++w)
    for (int cycle = 0; cycle < TeamBalance::kWindow; ++cycle) b.book(0.1, 1.0, 8);
  EXPECT_EQ(b.size(8), 1);
}
