// Output driver decisions: frames, ASCII rows and dumps under the clock
// protocol of the time loop, the dump file cycle, the emergency output
// without device calls, and the mass-scaling percentages.
#include "../../src/output/output_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "analyses_entry.h"
#include "clocks.h"
#include "database.h"
#include "globals.h"
#include "main_loop.h"
#include "output/result_database.h"
#include "output_entry.h"
#include "support/scratch_run.h"

namespace {

// Device copies counted, not made.
int g_device_calls = 0;
constexpr OutputDeviceCopies kCounting = {
    [](int32_t) { ++g_device_calls; }, [] { ++g_device_calls; }, [] { ++g_device_calls; },
    [] { ++g_device_calls; },          [] { ++g_device_calls; }, [] { ++g_device_calls; },
    [] { ++g_device_calls; }};

struct Times {
  std::vector<double> frames, rows, dumps;
};

class OutputDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("driver");
    start_scratch_run(folder_, 1000);
    rg(kStartTime) = 0.0;
    rg(kCurrentTime) = 0.0;
    rg(kTerminationTime) = 0.3;
    rg(kResultInterval) = 0.1;
    rg(kAsciiInterval) = 0.1;
    rg(kDumpInterval) = 1e20;
    ig(kMaxDumpFiles) = 9;
    ig(kLogFilesFlag) = 1;
    g_device_calls = 0;
  }
  void TearDown() override {
    // A frame may still be on the writer thread: it ends before its folder goes.
    settle_result_frames_();
    reset_result_database_for_tests();
    reset_output_device_copies();
    db_reset_();
    std::filesystem::remove_all(folder_);
  }

  // The time loop's clock protocol with a constant step: the loop entry, the
  // first-cycle output, the ASCII rows of each cycle, the interval
  // bookkeeping, the time advance and the end-of-cycle output.
  Times run(double dt, const std::vector<int>& dump_request_cycles = {}) {
    Times times;
    rg(kDumpAccumulator) = 0.0;
    rg(kResultAccumulator) = rg(kResultInterval);
    rg(kAsciiAccumulator) = rg(kAsciiInterval);
    ig(kOutputNowRequest) = 1;
    ig(kTerminateFlag) = 0;
    auto watch = [&](auto call) {
      const int32_t frames = ig(kFrameCounter), dumps = ig(kDumpCounter);
      const double t = rg(kCurrentTime);
      call();
      if (ig(kFrameCounter) != frames) times.frames.push_back(t);
      if (ig(kDumpCounter) != dumps) times.dumps.push_back(t);
    };
    for (int cycle = 1; ig(kTerminateFlag) == 0 && cycle < 1000; ++cycle) {
      for (int c : dump_request_cycles)
        if (c == cycle) ig(kDumpRequest) = 1;
      if (rg(kCurrentTime) == rg(kStartTime)) watch([] { output_(1); });
      if (ascii_row_due_()) times.rows.push_back(rg(kCurrentTime));
      if (rg(kAsciiAccumulator) >= rg(kAsciiInterval)) rg(kAsciiAccumulator) -= rg(kAsciiInterval);
      if (rg(kDumpAccumulator) >= rg(kDumpInterval)) rg(kDumpAccumulator) -= rg(kDumpInterval);
      if (rg(kResultAccumulator) >= rg(kResultInterval))
        rg(kResultAccumulator) -= rg(kResultInterval);
      rg(kTimeStep) = dt;
      advance_time_();
      watch([] { output_(0); });
    }
    return times;
  }
  std::filesystem::path folder_;
};

void expect_times(const std::vector<double>& actual, const std::vector<double>& expected) {
  ASSERT_GE(actual.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(actual[k], expected[k], 1e-12) << k;
}

TEST_F(OutputDriver, FramesAndRowsCarryTheOvershootOfTheirClocks) {
  const Times t = run(0.03);
  expect_times(t.frames, {0.0, 0.12, 0.21});
  // Rows in the last cycles by the end rule (time plus two steps reaches the end).
  expect_times(t.rows, {0.0, 0.12, 0.21, 0.24, 0.27});
  EXPECT_EQ(t.rows.size(), 5u);
  // A frame at the termination time.
  EXPECT_NEAR(t.frames.back(), 0.3, 1e-12);
  EXPECT_EQ(t.frames.size(), 4u);
}

TEST_F(OutputDriver, RowsAreDueAtTheTerminationTimeBelowTheInterval) {
  rg(kAsciiAccumulator) = 0.01;
  rg(kCurrentTime) = rg(kTerminationTime);
  EXPECT_TRUE(ascii_row_due_());
  ig(kSpringbackActive) = 1;
  EXPECT_FALSE(ascii_row_due_());
  rg(kCurrentTime) = 0.1;
  ig(kSpringbackActive) = 0;
  EXPECT_FALSE(ascii_row_due_());
}

// The end records (SPH state file, jet record, particle follow update) are
// due in the cycle that reaches the termination time, and not again in each
// cycle of a springback phase past it; the run has reached its end at or
// past that time once no phase runs on.
TEST_F(OutputDriver, EndRecordsAreNotDueInTheSpringbackPhase) {
  struct Case {
    double time;
    int32_t springback;
    bool past_end, run_end;
  };
  const double end = rg(kTerminationTime);
  for (const Case& c : {Case{end * 0.5, 0, false, false}, Case{end * 0.5, 1, false, false},
                        Case{end, 0, false, true}, Case{end, 1, true, false},
                        Case{end * 1.5, 1, true, false}, Case{end * 1.5, 0, false, true}}) {
    rg(kCurrentTime) = c.time;
    ig(kSpringbackActive) = c.springback;
    EXPECT_EQ(springback_past_end_(), c.past_end) << c.time << " " << c.springback;
    EXPECT_EQ(run_end_reached_(), c.run_end) << c.time << " " << c.springback;
  }
  ig(kSpringbackActive) = 0;
}

TEST_F(OutputDriver, FourthDumpReusesTheFirstFileOfThree) {
  ig(kMaxDumpFiles) = 3;
  rg(kDumpInterval) = 0.06;
  const Times t = run(0.03);
  ASSERT_GE(t.dumps.size(), 4u);
  EXPECT_EQ(ig(kDumpCounter), static_cast<int32_t>((t.dumps.size() - 1) % 3 + 1));
}

TEST_F(OutputDriver, DumpIntervalBeyondTheEndGivesNoDumpEvenOnRequest) {
  rg(kDumpInterval) = 0.5;
  ig(kDumpBeyondEnd) = 1;
  const Times t = run(0.03, {3});
  EXPECT_TRUE(t.dumps.empty());
  EXPECT_EQ(ig(kDumpCounter), 0);
}

// Any call of an assessment entry switches the dumps off: none at the
// interval, on a request (the steering "d") or at the end.
TEST_F(OutputDriver, AssessmentEntryStopsEveryDump) {
  ig(kDumpBeyondEnd) = 0;
  init_vulnerability_(5);
  EXPECT_EQ(ig(kDumpBeyondEnd), 1);
  ig(kDumpBeyondEnd) = 0;
  rg(kDumpInterval) = 0.06;
  init_vaa_(0);
  const Times t = run(0.03, {3});
  EXPECT_TRUE(t.dumps.empty());
  EXPECT_EQ(ig(kDumpCounter), 0);
  EXPECT_FALSE(t.frames.empty());
}

TEST_F(OutputDriver, IntervalZeroDumpsOnlyOnRequestAndAtTheEnd) {
  rg(kDumpInterval) = 1e20;  // the build's value for an interval of 0
  const Times t = run(0.03, {3});
  ASSERT_EQ(t.dumps.size(), 2u);
  EXPECT_NEAR(t.dumps[0], 0.09, 1e-12);
  EXPECT_NEAR(t.dumps[1], 0.3, 1e-12);
  EXPECT_EQ(ig(kDumpRequest), 0);
}

TEST_F(OutputDriver, ModeOneNeverDumps) {
  ig(kDumpRequest) = 1;
  ig(kTerminateFlag) = 1;
  output_(1);
  EXPECT_EQ(ig(kDumpCounter), 0);
  EXPECT_EQ(ig(kDumpRequest), 1);
  EXPECT_EQ(ig(kFrameCounter), 1);
}

TEST_F(OutputDriver, BenchmarkRunWithoutOutputFolderReturnsAtOnce) {
  set_output_folder("");
  output_file_names_();
  ig(kBenchmarkRun) = 1;
  ig(kOutputNowRequest) = 1;
  ig(kTerminateFlag) = 1;
  output_(0);
  EXPECT_EQ(ig(kFrameCounter), 0);
  EXPECT_EQ(ig(kDumpCounter), 0);
  EXPECT_EQ(ig(kOutputNowRequest), 1);
}

TEST_F(OutputDriver, EmergencyOutputCallsNoDeviceService) {
  output_device_copies() = kCounting;
  ig(kGpuElementProcessing) = 1;
  ig(kStressOnGpu) = 1;
  ig(kGpuCfd) = 1;
  ig(kCfdOn) = 1;
  ig(kParticleDomainCount) = 1;
  ig(kGpuParticleDomain) = 1;
  ig(kTerminateFlag) = 1;
  rg(kCurrentTime) = 0.1;
  output_zek_();
  EXPECT_EQ(g_device_calls, 0);
  EXPECT_EQ(ig(kFrameCounter), 1);
  EXPECT_EQ(ig(kDumpCounter), 1);
  // The regular call of the same state asks for the copies.
  ig(kOutputNowRequest) = 1;
  output_(0);
  EXPECT_GT(g_device_calls, 0);
  // The counting entries stay in place after the emergency call.
  g_device_calls = 0;
  output_zek_();
  EXPECT_EQ(g_device_calls, 0);
  output_(0);
  EXPECT_GT(g_device_calls, 0);
}

TEST_F(OutputDriver, MassScalingPercentagesKeepZeroMassNodes) {
  ig(kNodeCount) = 3;
  db_expand(slot::ip_node_mass, 3);
  db_expand(slot::ip_node_addmass, 3);
  db_expand(slot::ip_node_mscale, 3);
  const double mass[] = {2.0, 0.0, 4.0}, added[] = {0.5, 1.0, 0.0};
  for (int k = 1; k <= 3; ++k) {
    db_at(slot::ip_node_mass, k) = mass[k - 1];
    db_at(slot::ip_node_addmass, k) = added[k - 1];
    db_at(slot::ip_node_mscale, k) = 7.0f;
  }
  ig(kOutputNowRequest) = 1;
  output_(0);
  EXPECT_FLOAT_EQ(db_at(slot::ip_node_mscale, 1), 25.0f);
  EXPECT_FLOAT_EQ(db_at(slot::ip_node_mscale, 2), 7.0f);
  EXPECT_FLOAT_EQ(db_at(slot::ip_node_mscale, 3), 0.0f);
}

TEST_F(OutputDriver, InputErrorsEndWithThePreviewAndExitCodeTwo) {
  ig(kInputErrorFlag) = 1;
  ig(kOutputNowRequest) = 1;
  EXPECT_EXIT(output_(1), ::testing::ExitedWithCode(2), "");
}

}  // namespace
