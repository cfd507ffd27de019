// Runs of the Symplectic SPH step (formulation 101) against answers from
// physics: a closed cluster keeps its mass and momentum; particles in free fall follow g t^2 / 2
// with the gravity work equal to their kinetic energy; a tank between mirror walls holds the
// hydrostatic pressure and stays still; a water column collapses (see the dam-break deck).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "sph_run_support.h"
#include "sph_step_fixture.h"

namespace {

using namespace sph_test;

double first_step(float dx, float c0, float alpha, float ratio = 1.3f) {
  return 1.2 * 0.3 * ratio * dx / ((1 + 1.2 * alpha) * c0);
}

class SymplecticRun : public SolverFrame, public testing::WithParamInterface<int32_t> {};

// A free cluster in a swirling, compressing motion: its mass is exact and
// its momentum changes by round-off only.
TEST_P(SymplecticRun, ClosedClusterConservesMassAndMomentum) {
  const float dx = 0.05f, c0 = 20.0f;
  Model m = block(6, 6, 6, dx, {0, 0, 0}, c0, 0.1f);
  m.precision = GetParam();
  swirl(m, 0.15f);
  const Totals before = totals(m);
  created(m, prefix());
  Step step;
  testing::internal::CaptureStdout();
  run(m, step, first_step(dx, c0, 0.1f), 1e30, 100, [](double) {});
  testing::internal::GetCapturedStdout();
  const Totals after = totals(m);
  EXPECT_EQ(after.mass, before.mass);
  const double scale = before.mass * 1.0;  // |v| ~ 1
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(after.momentum[k], before.momentum[k], 1e-5 * scale) << k;
  // The compression and the viscosity turned some of the motion into heat.
  EXPECT_GT(after.internal, 0.0);
}

// A swirling cluster over the same time at a fixed step and at half of it:
// the change of kinetic plus internal energy falls at least fourfold less
// one (the energy rate follows the step-time velocity: second order; with
// the half-step velocity it fell only twofold).
TEST_P(SymplecticRun, EnergyDriftIsSecondOrderInTheStep) {
  const float dx = 0.05f, c0 = 20.0f;
  const double base = 0.5 * first_step(dx, c0, 0.1f), end = 40 * base;
  double drift[2];
  for (int halving = 0; halving < 2; ++halving) {
    Model m = block(5, 5, 5, dx, {0, 0, 0}, c0, 0.1f);
    m.precision = GetParam();
    swirl(m, 0.125f);
    const Totals before = totals(m);
    created(m, prefix());
    Step step;
    const double dt = base / (1 << halving);
    testing::internal::CaptureStdout();
    run(m, step, dt, end - 0.5 * dt, 1 << 20, [](double) {}, dt);
    testing::internal::GetCapturedStdout();
    gpu_sph_fluid_destroy_();
    const Totals after = totals(m);
    drift[halving] = (after.kinetic + after.internal) - (before.kinetic + before.internal);
    drift[halving] /= before.kinetic;
  }
  std::printf("drift %.3e at dt, %.3e at dt/2, ratio %.2f\n", drift[0], drift[1],
              drift[0] / drift[1]);
  EXPECT_GT(std::fabs(drift[0] / drift[1]), 3.0);
  EXPECT_LT(std::fabs(drift[0]), 1e-3);
}

// Particles out of each other's reach fall freely: z0 - g t^2 / 2, and the
// gravity work equals their kinetic energy.
TEST_P(SymplecticRun, FreeFallFollowsGravity) {
  Model m = free_fall_points();
  m.precision = GetParam();
  const std::vector<float> start(m.coord);
  created(m, prefix());
  Step step;
  const double t = fall(m, step);
  const double drop = 0.5 * 9.81 * t * t;
  for (int32_t i = 0; i < m.n; ++i) {
    EXPECT_NEAR(10.0 - m.coord[4 * i + 2], drop, 1e-3 * drop) << i;
    EXPECT_NEAR(m.coord[4 * i], start[4 * i], 1e-6);
  }
  // Each kick books the share of gravity in the kinetic energy it adds: the
  // sum is the kinetic energy of the last half-step velocities to round-off
  // (booked with the velocity after each kick it ran 5e-4 ahead here); in
  // float the velocities' rounding over 2,000 kicks stays within 1e-4.
  const double kinetic = totals(m).kinetic;
  EXPECT_NEAR(step.gravityWork, kinetic, (m.precision == 1 ? 2e-5 : 1e-4) * kinetic);
}

// A tank between mirror walls and floor, water at rest with its hydrostatic
// density: after 2,000 steps the pressure below the top two layers is
// rho0 g d within 5 % and the kinetic energy below 1e-4 rho0 g H V.
TEST_P(SymplecticRun, StillTankHoldsHydrostaticPressure) {
  const int nx = 8, nz = 12;
  const float dx = 0.05f, height = nz * dx, width = nx * dx, g = 9.81f;
  const float c0 = 10.0f * std::sqrt(2 * g * height);
  Model m = block(nx, nx, nz, dx, {0, 0, 0}, c0, 0.1f);
  m.precision = GetParam();
  m.box = {0, 0, 0, width, width, 10};
  m.faceTypes = {1, 1, 1, 1, 1, 0};
  for (int32_t i = 0; i < m.n; ++i) {
    const float depth = height - m.coord[4 * i + 2];
    m.density[i] = kRho0 + kRho0 * g * depth / (c0 * c0);
    m.pres[i] = kRho0 * g * depth;
  }
  created(m, prefix());
  Step step;
  step.gravity = {g, 0, 0};
  step.gravityAxes = {3, 0, 0};
  testing::internal::CaptureStdout();
  run(m, step, first_step(dx, c0, 0.1f), 1e30, 2000, [](double) {});
  testing::internal::GetCapturedStdout();
  const double scale = kRho0 * g * height * (width * width * height);
  EXPECT_LT(totals(m).kinetic, 1e-4 * scale);
  // The pressure a gauge reads: the kernel-weighted mean over the support
  // (the particle pressures alternate between layers about the mean).
  const float h = 1.3f * dx;
  double worst = 0;
  for (int32_t i = 0; i < m.n; ++i) {
    const double z = m.coord[4 * i + 2];
    if (z > height - 2 * dx) continue;
    double weight = 0, sum = 0;
    for (int32_t j = 0; j < m.n; ++j) {
      double r2 = 0;
      for (int k = 0; k < 3; ++k) r2 += std::pow(m.coord[4 * i + k] - m.coord[4 * j + k], 2);
      const double q = std::sqrt(r2) / h;
      if (q >= 2) continue;
      const double w = q <= 1 ? 2.0 / 3.0 - q * q + 0.5 * q * q * q : std::pow(2 - q, 3) / 6;
      weight += w;
      sum += w * m.pres[j];
    }
    const double expected = kRho0 * g * (height - z);
    worst = std::max(worst, std::abs(sum / weight - expected) / expected);
  }
  EXPECT_LT(worst, 0.05);
}

// A water column a wide and 2a high collapses along a mirror floor between
// mirror walls: its front x / a at T = t sqrt(2 g / a) follows Martin and
// Moyce's measured fronts within 10 % and never passes Ritter's
// shallow-water front a + 2 sqrt(2 g a) t.
TEST_P(SymplecticRun, DamBreakFrontFollowsTheMeasuredFronts) {
  const float a = 0.1f, dx = 0.01f, g = 9.81f;
  const int nx = 10, ny = 8, nz = 20;
  const float c0 = 10.0f * std::sqrt(2 * g * 2 * a);
  Model m = block(nx, ny, nz, dx, {0, 0, 0}, c0, 0.1f);
  m.precision = GetParam();
  m.box = {0, 0, 0, 10 * a, ny * dx, 10 * a};
  m.faceTypes = {1, 1, 1, 1, 1, 0};
  for (int32_t i = 0; i < m.n; ++i) {
    const float depth = 2 * a - m.coord[4 * i + 2];
    m.density[i] = kRho0 + kRho0 * g * depth / (c0 * c0);
    m.pres[i] = kRho0 * g * depth;
  }
  created(m, prefix());
  Step step;
  step.gravity = {g, 0, 0};
  step.gravityAxes = {3, 0, 0};
  // Martin and Moyce (1952), column of height 2a: (T, x / a).
  const double measured[][2] = {{1.19, 1.44}, {1.43, 1.67}, {1.63, 1.89}, {1.83, 2.11},
                                {1.98, 2.33}, {2.20, 2.56}, {2.32, 2.78}, {2.51, 3.00}};
  const double unit = std::sqrt(2 * g / a);
  std::vector<std::array<double, 2>> fronts;  // (T, x / a)
  testing::internal::CaptureStdout();
  run(m, step, first_step(dx, c0, 0.1f), 2.6 / unit, 100000, [&](double t) {
    float front = 0;
    for (int32_t i = 0; i < m.n; ++i) front = std::max(front, m.coord[4 * i]);
    fronts.push_back({t * unit, front / a});  // the foremost particle centre
    EXPECT_LE(front, a + 2 * std::sqrt(2 * g * a) * t) << t;
  });
  testing::internal::GetCapturedStdout();
  for (const auto& [T, x] : measured) {
    const auto after = std::find_if(fronts.begin(), fronts.end(),
                                    [T = T](const std::array<double, 2>& f) { return f[0] >= T; });
    ASSERT_NE(after, fronts.end());
    ASSERT_NE(after, fronts.begin());
    const auto& before = *(after - 1);
    const double w = (T - before[0]) / ((*after)[0] - before[0]);
    const double front = before[1] + w * ((*after)[1] - before[1]);
    EXPECT_NEAR(front, x, 0.1 * x) << T;
  }
}

// A column in the middle of a tank collapses to both sides alike: the
// particles mirrored about the mid-plane stay mirrored, and the centre of
// mass stays on the mid-plane.
TEST_P(SymplecticRun, CentredCollapseStaysSymmetric) {
  const float dx = 0.01f, g = 9.81f, length = 0.3f;
  const int nx = 10, ny = 8, nz = 10;
  const float c0 = 10.0f * std::sqrt(2 * g * nz * dx);
  Model m = block(nx, ny, nz, dx, {0.5f * length - 0.5f * nx * dx, 0, 0}, c0, 0.1f);
  m.precision = GetParam();
  m.box = {0, 0, 0, length, ny * dx, 1};
  m.faceTypes = {1, 1, 1, 1, 1, 0};
  created(m, prefix());
  Step step;
  step.gravity = {g, 0, 0};
  step.gravityAxes = {3, 0, 0};
  testing::internal::CaptureStdout();
  run(m, step, first_step(dx, c0, 0.1f), 1e30, 150, [](double) {});
  testing::internal::GetCapturedStdout();
  double moment = 0, mass = 0, spread = 0;
  for (int32_t i = 0; i < m.n; ++i) {
    const double x = m.coord[4 * i] - 0.5 * length;
    moment += m.velo[4 * i + 3] * x;
    mass += m.velo[4 * i + 3];
    spread = std::max(spread, std::abs(x));
  }
  EXPECT_GT(spread, 0.6 * nx * dx);  // it did collapse
  EXPECT_NEAR(moment / mass, 0.0, 1e-4 * dx);
  // The partner of particle (i, j, k) is (nx - 1 - i, j, k).
  double worst = 0;
  for (int32_t p = 0; p < m.n; ++p) {
    const int32_t i = p % nx, rest = p - i, q = rest + (nx - 1 - i);
    const double a = m.coord[4 * p] - 0.5 * length, b = m.coord[4 * q] - 0.5 * length;
    worst = std::max(
        {worst, std::abs(a + b), std::abs(double{m.coord[4 * p + 2]} - m.coord[4 * q + 2])});
  }
  EXPECT_LT(worst, 1e-3 * dx);
}

INSTANTIATE_TEST_SUITE_P(Precisions, SymplecticRun, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int32_t>& p) {
                           return p.param == 1 ? std::string("Double") : std::string("Float");
                         });

}  // namespace
