// The time advance of the loop and the final-step rule.
#include <gtest/gtest.h>

#include "database.h"
#include "elements_entry.h"
#include "globals.h"
#include "main_loop.h"

namespace {

class TimeAdvance : public testing::Test {
 protected:
  void SetUp() override {
    set_global_defaults_();
    // The stages that limit the step report no limit, as they do in a run.
    for (int word : {kConnectorTimeStep, kDamperTimeStep, kRebarTimeStep, kParticleTimeStep,
                     kParticleContactTimeStep, kSphTimeStepLimit, kSphContactTimeStep,
                     kJointTimeStepLimit, kCfdTimeStep})
      rg(word) = 1e20;
    db_reset_();
  }
  // One cycle's step handling: the final-step rule, then the advance.
  static void cycle(double t, double dt, double t_end) {
    rg(kCurrentTime) = t;
    rg(kTimeStep) = dt;
    rg(kTerminationTime) = t_end;
    clip_final_step_();
    advance_time_();
  }
};

}  // namespace

TEST_F(TimeAdvance, FinalStepRule) {
  struct Case {
    double rest_in_steps;  // (t_end - t) / dt
    double step_taken;     // in steps
    bool terminates;
  };
  const Case cases[] = {
      {5.0, 1.0, false},                       // ordinary step
      {1.02, 1.0, false},                      // a normal step is taken first
      {1.005, 1.005, true},                    // ends exactly at t_end with the longer step
      {1.0, 1.0, true},     {0.4, 0.4, true},  // shortened to end at t_end
  };
  const double dt = 1e-3, t0 = 0.25;
  for (const Case& c : cases) {
    SetUp();
    const double t_end = t0 + c.rest_in_steps * dt;
    cycle(t0, dt, t_end);
    EXPECT_NEAR(rg(kTimeStep), c.step_taken * dt, 1e-15) << c.rest_in_steps;
    EXPECT_EQ(ig(kTerminateFlag), c.terminates ? 1 : 0) << c.rest_in_steps;
    if (c.terminates) EXPECT_EQ(rg(kCurrentTime), t_end) << c.rest_in_steps;
  }
}

TEST_F(TimeAdvance, NoAdvanceAtOrAfterTheTerminationTime) {
  cycle(0.5, 1e-3, 0.5);
  EXPECT_EQ(rg(kCurrentTime), 0.5);
  EXPECT_EQ(ig(kTerminateFlag), 1);
  EXPECT_LE(rg(kTimeStep), 1e-20);  // nothing moves in that cycle
}

// With a springback phase to follow, reaching the termination time does not
// end the run but asks for the frame of that time; past it the time goes on
// with the stable step. The cycle in which the phase ends advances by the
// step its nodes took, and the next one ends the run without a step.
TEST_F(TimeAdvance, SpringbackRunsOnPastTheTerminationTime) {
  ig(kSpringbackActive) = 1;
  rg(kResultInterval) = 0.1;
  rg(kResultAccumulator) = 0.05;
  cycle(0.4995, 1e-3, 0.5);  // the final step of the transient run
  EXPECT_EQ(rg(kCurrentTime), 0.5);
  EXPECT_EQ(ig(kTerminateFlag), 0);
  EXPECT_EQ(rg(kResultAccumulator), 0.1);  // the frame of the termination time
  rg(kResultAccumulator) = 0.0;  // taken by the bookkeeping of the next cycle
  for (int k = 1; k <= 3; ++k) {
    cycle(rg(kCurrentTime), 1e-3, 0.5);
    EXPECT_EQ(rg(kTimeStep), 1e-3) << k;
    EXPECT_DOUBLE_EQ(rg(kCurrentTime), 0.5 + k * 1e-3) << k;
    EXPECT_EQ(ig(kTerminateFlag), 0) << k;
  }
  EXPECT_DOUBLE_EQ(rg(kResultAccumulator), 3e-3);  // the phase's frames by the interval
  // The phase ends within the cycle, after the step was fixed: the time
  // still advances by the step the nodes took, and the run goes on.
  rg(kTimeStep) = 1e-3;
  clip_final_step_();
  ig(kSpringbackActive) = 0;
  advance_time_();
  EXPECT_DOUBLE_EQ(rg(kCurrentTime), 0.504);
  EXPECT_EQ(ig(kTerminateFlag), 0);
  // The closing cycle: its rows stand at the final time, it takes no step
  // and it ends the run there.
  cycle(rg(kCurrentTime), 1e-3, 0.5);
  EXPECT_DOUBLE_EQ(rg(kCurrentTime), 0.504);
  EXPECT_LE(rg(kTimeStep), 1e-20);
  EXPECT_EQ(ig(kTerminateFlag), 1);
}

TEST_F(TimeAdvance, PastTheEndOnlyTheIntervalDecidesTheAsciiRows) {
  ig(kSpringbackActive) = 1;
  rg(kAsciiInterval) = 0.05;
  rg(kAsciiAccumulator) = 0.0;
  cycle(0.6, 0.01, 0.5);
  EXPECT_DOUBLE_EQ(rg(kAsciiAccumulator), 0.01);
}

// The step limit of the termination time holds before it only: past it the
// springback phase takes the stable step.
TEST_F(TimeAdvance, TheStableStepPastTheEndWhileSpringbackRuns) {
  ig(kSpringbackActive) = 1;
  rg(kTerminationTime) = 0.01;
  rg(kCurrentTime) = 0.02;
  rg(kTimeStepMax) = 1e-3;
  rg(kTimeStepScaleFactor) = 0.9;
  rg(kTimeStep) = 1e-3;
  compute_time_step_size_();
  clip_final_step_();
  EXPECT_EQ(rg(kTimeStep), 1e-3);
  advance_time_();
  EXPECT_DOUBLE_EQ(rg(kCurrentTime), 0.021);
  EXPECT_EQ(ig(kTerminateFlag), 0);
}

TEST_F(TimeAdvance, AccumulatorsGrowAndTheLastCyclesWriteAsciiRows) {
  rg(kResultAccumulator) = 0.1;
  rg(kAsciiAccumulator) = 0.0;
  rg(kDumpAccumulator) = 0.2;
  rg(kAsciiInterval) = 0.05;
  cycle(0.0, 0.01, 1.0);
  EXPECT_DOUBLE_EQ(rg(kResultAccumulator), 0.11);
  EXPECT_DOUBLE_EQ(rg(kAsciiAccumulator), 0.01);
  EXPECT_DOUBLE_EQ(rg(kDumpAccumulator), 0.21);
  rg(kAsciiAccumulator) = 0.0;
  cycle(0.975, 0.01, 1.0);  // t + 2 dt reaches t_end
  EXPECT_EQ(rg(kAsciiAccumulator), 0.05);
}

TEST_F(TimeAdvance, TenStepsOfAThousandthEndAtOneHundredth) {
  rg(kTerminationTime) = 0.01;
  rg(kTimeStepMax) = 1e-3;
  rg(kTimeStepScaleFactor) = 0.9;
  rg(kTimeStep) = 1e-20;
  int cycles = 0;
  while (ig(kTerminateFlag) == 0 && cycles < 100) {
    compute_time_step_size_();
    clip_final_step_();
    advance_time_();
    ++cycles;
  }
  EXPECT_EQ(cycles, 10);
  EXPECT_EQ(rg(kCurrentTime), 0.01);
}

// The progress line keeps the figures short: six significant digits, the
// cycle and the share of the end time, never the 17 digits of a double.
TEST(ProgressLine, ShortFigures) {
  const struct {
    double t, dt;
    int32_t cycle;
    double t_end;
    const char* line;
  } cases[] = {
      {0.009000000000000001, 0.000999, 10, 0.01,
       " Time, dt: 0.009 0.000999   cycle 10, 90.0 % of the end time"},
      {1.234567891e-4, 1.0000000000000002e-7, 1234, 2.5e-4,
       " Time, dt: 0.000123457 1e-07   cycle 1234, 49.4 % of the end time"},
      {0.5, 0.001, 500, 1e20, " Time, dt: 0.5 0.001   cycle 500"},
  };
  for (const auto& c : cases) EXPECT_EQ(progress_line(c.t, c.dt, c.cycle, c.t_end), c.line);
}
