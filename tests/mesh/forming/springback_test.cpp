// The springback phase on small node arrays: the frequency scan against a
// sampled cosine of known period, the damping factors of its harmonics, the
// start step and its skip, the sampling, the convergence test and the
// damping of the velocities through the accelerations.
#include "mesh/forming/springback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "globals.h"
#include "support/scratch_run.h"

namespace {

// The energies the sample reads, set by each test; the damped totals come
// back through `damped`.
SpringbackEnergies g_energies;
SpringbackEnergies g_damped;
int g_damped_calls = 0;
SpringbackEnergies energies() {
  return g_energies;
}
void damped(const SpringbackEnergies& e) {
  g_damped = e;
  ++g_damped_calls;
}

class Springback : public testing::Test {
 protected:
  static constexpr int kNodes = 3;
  static constexpr double kStep = 1e-6;
  void SetUp() override {
    set_global_defaults_();
    ig(kSpringbackActive) = 1;
    rg(kTerminationTime) = 1e-3;
    rg(kCurrentTime) = 1e-3;
    rg(kPreviousTimeStep) = kStep;
    data.assign(sback::kDataWords, 0.0);
    data[0] = 1e-3;  // tolerance
    coord.assign(3 * kNodes, 0.0);
    disp.assign(3 * kNodes, 0.0);
    velo.assign(3 * kNodes, 0.0);
    acc.assign(3 * kNodes, 0.0);
    g_energies = {};
    g_damped_calls = 0;
    springback_setup_(data);
  }
  void cycle() {
    springback_1_(data, coord, disp, velo, acc, energies, damped);
    rg(kCurrentTime) += kStep;
  }
  std::vector<double> data, coord, disp, velo, acc;
};

}  // namespace

// Harmonic k of a scan of n samples with window factor c has the period
// 2 (n - 1) / (c k) samples: with n = 491 and c = 1, a cosine of period 98
// samples (five whole periods) is harmonic 10, at any phase.
TEST(Fourier, ACosineOfPeriod98SamplesPeaksAtHarmonic10) {
  constexpr int n = 491;
  for (double phase : {0.0, 0.7, 2.0}) {
    std::vector<double> s(n);
    for (int m = 0; m < n; ++m) s[m] = 3.0 + std::cos(2.0 * std::numbers::pi * m / 98.0 + phase);
    double mean = 0.0;
    std::vector<double> amp(50, -1.0);
    fourier_(s, mean, amp, n, 50, 1.0);
    double expected_mean = 0.0;
    for (double v : s) expected_mean += v;
    EXPECT_NEAR(mean, expected_mean / n, 1e-12);
    int best = 0;
    for (int k = 1; k < 50; ++k)
      if (amp[k] > amp[best]) best = k;
    EXPECT_EQ(best + 1, 10) << phase;
    // A cosine of amplitude 1 over whole periods: amplitude 1/2.
    EXPECT_NEAR(amp[best], 0.5, 0.01) << phase;
    EXPECT_NEAR(springback_damping_factor_(amp), std::exp(-std::numbers::pi * 10 / 10000.0), 1e-15);
  }
}

TEST(Fourier, OnlyTheFirstMinKmaxNHarmonicsAreWritten) {
  const std::vector<double> s = {1.0, -1.0, 1.0, -1.0};
  double mean = 7.0;
  std::vector<double> amp(6, -1.0);
  fourier_(s, mean, amp, 4, 6, 0.1);
  EXPECT_EQ(mean, 0.0);
  for (int k = 0; k < 4; ++k) EXPECT_GE(amp[k], 0.0);
  EXPECT_EQ(amp[4], -1.0);
  EXPECT_EQ(amp[5], -1.0);
  // One sample holds no harmonic.
  fourier_(std::vector<double>{2.0}, mean, amp, 1, 6, 0.1);
  EXPECT_EQ(mean, 2.0);
  EXPECT_EQ(amp[0], 0.0);
}

TEST(SpringbackDamping, FactorOfTheStrongestHarmonic) {
  struct Case {
    int peak;  // 0: every amplitude 0
    double v;
  } cases[] = {{1, 0.99969}, {50, 0.98441}, {0, 1.0}};
  for (const Case& c : cases) {
    std::vector<double> amp(50, 0.0);
    if (c.peak > 0) amp[c.peak - 1] = 2.0;
    EXPECT_NEAR(springback_damping_factor_(amp), c.v, 1e-5) << c.peak;
  }
  // Ties go to the first harmonic.
  std::vector<double> tie(50, 0.0);
  tie[4] = tie[9] = 1.0;
  EXPECT_EQ(springback_damping_factor_(tie), std::exp(-std::numbers::pi * 5 / 10000.0));
}

TEST_F(Springback, NothingBeforeTheTerminationTimeOrWithTheFlagClear) {
  velo.assign(velo.size(), 2.0);
  rg(kCurrentTime) = 0.5e-3;
  cycle();
  ig(kSpringbackActive) = 0;
  rg(kCurrentTime) = 2e-3;
  cycle();
  EXPECT_EQ(data[sback::kStartMarker - 1], 0.0);
  EXPECT_EQ(velo[0], 2.0);
  EXPECT_EQ(data[sback::kTimeSinceSample - 1], 0.0);
}

TEST_F(Springback, TheStartStepStopsTheNodesAndSavesTheirDisplacements) {
  for (size_t k = 0; k < disp.size(); ++k) disp[k] = 0.1 * k, velo[k] = 5.0;
  data[sback::kSampleInterval - 1] = 2.5 * kStep;
  cycle();
  EXPECT_EQ(data[sback::kStartMarker - 1], 1.0);
  EXPECT_EQ(coord, disp);
  for (double v : velo) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(data[sback::kTimeSinceSample - 1], kStep);  // no sample yet
  EXPECT_EQ(springback_run_().displacement_samples, 0);
  cycle();
  EXPECT_EQ(springback_run_().displacement_samples, 0);
  cycle();  // 3 steps reach the interval of 2.5
  EXPECT_EQ(springback_run_().displacement_samples, 1);
  EXPECT_EQ(data[sback::kTimeSinceSample - 1], 0.0);
}

// The start stops nodes that still move (a phase restarted from a dump taken
// during it): their kinetic energy is booked as damped, not lost.
TEST_F(Springback, TheStartStepBooksTheKineticEnergyItTakesOut) {
  velo.assign(velo.size(), 5.0);
  g_energies = {1.0, 6.0, 4.0};
  cycle();
  ASSERT_EQ(g_damped_calls, 1);
  EXPECT_EQ(g_damped.kinetic, 0.0);
  EXPECT_EQ(g_damped.physical, 0.0);
  EXPECT_EQ(g_damped.internal, 1.0);
  // At rest nothing is booked.
  SetUp();
  cycle();
  EXPECT_EQ(g_damped_calls, 0);
}

TEST_F(Springback, AMarkedStartKeepsTheVelocitiesAndMeasuresFromZeroDisplacement) {
  data[sback::kStartMarker - 1] = 1.0;
  data[sback::kDampingFactor - 1] = 1.0;
  velo.assign(velo.size(), 5.0);
  disp = {0, 0, 0, 0.3, 0.4, 0, 0, 0, 0};
  cycle();
  EXPECT_EQ(velo[0], 5.0);
  EXPECT_EQ(springback_run_().displacement_samples, 1);
  EXPECT_DOUBLE_EQ(springback_run_().largest, 0.5);
}

TEST_F(Springback, AModelAtRestEndsThePhaseAtThe11thSample) {
  for (int i = 1; i <= 10; ++i) {
    cycle();
    EXPECT_EQ(ig(kSpringbackActive), 1) << i;
  }
  cycle();
  EXPECT_EQ(ig(kSpringbackActive), 0);
}

TEST_F(Springback, ConvergenceLooksAtTheLastSixSamplesAgainstTheLargest) {
  // H: 1, 2, ..., 8 and then 8 for ever: the spread of the last six falls
  // to 0 only when six samples of 8 follow each other (sample 13).
  data[sback::kStartMarker - 1] = 1.0;
  for (int i = 1; i <= 20 && ig(kSpringbackActive) == 1; ++i) {
    disp[0] = std::min(i, 8);
    cycle();
    const int expected = i < 13 ? 1 : 0;
    EXPECT_EQ(ig(kSpringbackActive), expected) << i;
  }
  // A spread below the tolerance relative to the largest ends it too.
  SetUp();
  data[sback::kStartMarker - 1] = 1.0;
  for (int i = 1; i <= 11; ++i) {
    disp[0] = 1000.0 + 0.1 * (i % 2);
    cycle();
  }
  EXPECT_EQ(ig(kSpringbackActive), 0);  // 0.1 / 1000.1 < 1e-3
}

TEST_F(Springback, ABlankFactorStopsTheNodesWhenTheKineticEnergyFalls) {
  velo.assign(velo.size(), 0.0);
  // First sample: F = 0, nothing damped.
  g_energies = {1.0, 4.0, 3.0};
  cycle();
  EXPECT_EQ(g_damped_calls, 0);
  EXPECT_EQ(data[sback::kPreviousKinetic - 1], 4.0);
  // Rising: nothing damped.
  for (size_t k = 0; k < velo.size(); ++k) velo[k] = 1.0 + k;
  g_energies = {1.0, 6.0, 5.0};
  cycle();
  EXPECT_EQ(g_damped_calls, 0);
  // Falling: accelerations take -v / dt', the kinetic totals go to 0.
  g_energies = {1.0, 5.0, 4.0};
  cycle();
  EXPECT_EQ(g_damped_calls, 1);
  for (size_t k = 0; k < velo.size(); ++k) EXPECT_DOUBLE_EQ(acc[k], -velo[k] / kStep) << k;
  EXPECT_EQ(g_damped.kinetic, 0.0);
  EXPECT_EQ(g_damped.physical, 0.0);
  EXPECT_EQ(data[sback::kPreviousKinetic - 1], 0.0);
}

TEST_F(Springback, AFactorScalesTheVelocitiesAndTheKineticTotalsBySquare) {
  data[sback::kDampingFactor - 1] = 0.5;
  velo.assign(velo.size(), 2.0);
  data[sback::kStartMarker - 1] = 1.0;
  data[sback::kPreviousKinetic - 1] = 10.0;
  g_energies = {1.0, 8.0, 4.0};
  cycle();
  // v + a (dt' + dt) / 2 at an unchanged step gives 0.5 v.
  EXPECT_DOUBLE_EQ(velo[0] + acc[0] * kStep, 1.0);
  EXPECT_DOUBLE_EQ(g_damped.kinetic, 2.0);
  EXPECT_DOUBLE_EQ(g_damped.physical, 1.0);
  EXPECT_EQ(data[sback::kPreviousKinetic - 1], 2.0);
}

// The window of 50 samples at c = 0.1 covers periods of 980 / k samples: an
// internal energy of period 24.5 samples (two periods) is harmonic 40.
TEST_F(Springback, The50thEnergySampleSetsTheFactorOfTheDominantPeriod) {
  data[sback::kStartMarker - 1] = 1.0;
  data[sback::kDampingFactor - 1] = 0.25;
  for (int j = 0; j < 50; ++j) {
    EXPECT_EQ(data[sback::kDampingFactor - 1], 0.25) << j;
    disp[0] = j + 1.0;  // still moving
    g_energies.internal = 1.0 + std::cos(2.0 * std::numbers::pi * j / 24.5 + 0.25 * std::numbers::pi);
    cycle();
  }
  EXPECT_EQ(ig(kSpringbackActive), 1);
  EXPECT_DOUBLE_EQ(data[sback::kDampingFactor - 1], std::exp(-std::numbers::pi * 40 / 10000.0));
  EXPECT_EQ(springback_run_().energy_samples, 0);  // a fresh window
}

TEST_F(Springback, ALongPhaseKeepsOnlyWhatTheTestReads) {
  // Past the 100,000th sample, with H still growing: no end, no overflow.
  data[0] = 1e-12;
  data[sback::kStartMarker - 1] = 1.0;
  for (int i = 1; i <= 120000; ++i) {
    disp[0] = i;
    cycle();
  }
  EXPECT_EQ(ig(kSpringbackActive), 1);
  EXPECT_EQ(springback_run_().displacement_samples, 120000);
  EXPECT_EQ(springback_run_().largest, 120000.0);
}

using SpringbackDeathTest = Springback;
TEST_F(SpringbackDeathTest, AToleranceOfZeroOrANegativeIntervalStops) {
  std::vector<double> card(sback::kDataWords, 0.0);
  EXPECT_STOP_SAYING(springback_setup_(card), "Value must be larger than 0");
  card[0] = 1e-3;
  card[1] = -1.0;
  EXPECT_STOP_SAYING(springback_setup_(card), "Value must be larger than 0");
  card[1] = 0.0;
  springback_setup_(card);  // every cycle a sample
}

// The damping factor is the share of the velocity kept: 0 to 1.
TEST_F(SpringbackDeathTest, ADampingFactorOutsideZeroToOneStops) {
  std::vector<double> card(sback::kDataWords, 0.0);
  card[0] = 1e-3;
  for (const double factor : {1.5, -0.5, std::nan("")}) {
    card[2] = factor;
    EXPECT_STOP_SAYING(springback_setup_(card), "Invalid value");
  }
  for (const double factor : {0.0, 0.5, 1.0}) {
    card[2] = factor;
    springback_setup_(card);
  }
}
