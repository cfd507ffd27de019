// Runs of the Nerivald-ALE fluid step (formulation 6) against answers from
// physics: a tank between mirror walls holds the hydrostatic pressure with
// its free surface only on top; a closed cluster keeps its mass, momentum
// and energy; a water column collapses like Martin and Moyce's with its
// particles kept apart; a lone particle's step is the Courant or the force
// term; deactivated particles hold still.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "sph_run_support.h"
#include "sph_step_fixture.h"

namespace {

using namespace sph_test;

double courant_step(float dx, float c0, float alpha, float ratio = 1.3f) {
  return 0.3 * ratio * dx / ((1 + 1.2 * alpha) * c0);
}

// (precision)
class AleRun : public SolverFrame, public testing::WithParamInterface<int32_t> {
 protected:
  Model prepared(Model m, float beta = 1.0f) const {
    m.formulation = 6;
    m.precision = GetParam();
    m.prop[6] = beta;  // the Riemann coefficient
    return m;
  }
  bool doublePrecision() const { return GetParam() == 1; }
};

// The pressure a gauge reads at particle i: the kernel-weighted mean over
// its support.
double gauge(const Model& m, int32_t i, float h) {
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
  return sum / weight;
}

// Water at rest with its hydrostatic density between mirror walls and floor:
// after 2,000 steps the gauge pressure below the top two layers is rho0 g d
// within 5 %, the free-surface indicator is below 0.75 only in the top two
// layers, and the water stays at rest.
TEST_P(AleRun, StillTankHoldsHydrostaticPressure) {
  const int nx = 8, nz = 12;
  const float dx = 0.05f, height = nz * dx, width = nx * dx, g = 9.81f;
  const float c0 = 10.0f * std::sqrt(2 * g * height);
  Model m = prepared(block(nx, nx, nz, dx, {0, 0, 0}, c0, 0.1f));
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
  run(m, step, courant_step(dx, c0, 0.1f), 1e30, 2000, [](double) {});
  std::vector<float> surface(m.n, -1.0f);
  SPHFluidStructureRun r = step.record(m, 0.0, 1e-6);
  r.freeSurface = surface.data();
  r.resultClock = 1.0;
  r.resultInterval = 0.0;
  sph_fluid_solver->execute(r);
  testing::internal::GetCapturedStdout();
  double worst = 0;
  int inside_surface = 0;
  for (int32_t i = 0; i < m.n; ++i) {
    const double z = m.coord[4 * i + 2];
    if (z < height - 2 * dx && surface[i] < 0.75f) ++inside_surface;
    if (z > height - 2 * dx) continue;
    const double expected = kRho0 * g * (height - z);
    worst = std::max(worst, std::abs(gauge(m, i, 1.3f * dx) - expected) / expected);
  }
  EXPECT_LT(worst, 0.05);
  EXPECT_EQ(inside_surface, 0);
  const double scale = kRho0 * g * height * (width * width * height);
  EXPECT_LT(totals(m).kinetic, 1e-3 * scale);
}

// A free cluster in a swirling, compressing motion over 1,000 steps: the
// masses' sum and the momentum change by round-off only, kinetic plus
// internal energy stay within 1 %.
TEST_P(AleRun, ClosedClusterConservesMassMomentumAndEnergy) {
  const float dx = 0.05f, c0 = 20.0f;
  Model m = prepared(block(6, 6, 6, dx, {0, 0, 0}, c0, 0.1f));
  for (int32_t i = 0; i < m.n; ++i) {
    const float x = m.coord[4 * i] - 0.15f, y = m.coord[4 * i + 1] - 0.15f,
                z = m.coord[4 * i + 2] - 0.15f;
    m.velo[4 * i] = 0.5f - 2.0f * y - 0.3f * x;
    m.velo[4 * i + 1] = 2.0f * x - 0.3f * y;
    m.velo[4 * i + 2] = -0.3f * z + 0.25f;
  }
  const Totals before = totals(m);
  created(m, prefix());
  Step step;
  testing::internal::CaptureStdout();
  run(m, step, courant_step(dx, c0, 0.1f), 1e30, 1000, [](double) {});
  testing::internal::GetCapturedStdout();
  const Totals after = totals(m);
  const double tol = doublePrecision() ? 1e-6 : 1e-4;
  EXPECT_NEAR(after.mass, before.mass, tol * before.mass);
  const double scale = before.mass * 1.0;  // |v| ~ 1
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(after.momentum[k], before.momentum[k], tol * scale) << k;
  const double total = before.kinetic + before.internal;
  EXPECT_NEAR(after.kinetic + after.internal, total, 0.01 * total);
}

// A water column a wide and 2a high collapses along a mirror floor between
// mirror walls: its front x / a at T = t sqrt(2 g / a) follows Martin and
// Moyce's measured fronts within 10 %, and the shifting keeps every pair of
// particles at least half a spacing apart.
TEST_P(AleRun, DamBreakFrontFollowsTheMeasuredFronts) {
  if (doublePrecision()) GTEST_SKIP() << "single precision only";
  const float a = 0.1f, dx = 0.01f, g = 9.81f;
  const int nx = 10, ny = 8, nz = 20;
  const float c0 = 10.0f * std::sqrt(2 * g * 2 * a);
  Model m = prepared(block(nx, ny, nz, dx, {0, 0, 0}, c0, 0.1f));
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
  const double measured[][2] = {{1.19, 1.44}, {1.43, 1.67}, {1.63, 1.89}, {1.83, 2.11},
                                {1.98, 2.33}, {2.20, 2.56}, {2.32, 2.78}, {2.51, 3.00}};
  const double unit = std::sqrt(2 * g / a);
  std::vector<std::array<double, 2>> fronts;  // (T, x / a)
  double closest = 1e30;
  int steps = 0;
  testing::internal::CaptureStdout();
  run(m, step, courant_step(dx, c0, 0.1f), 2.6 / unit, 100000, [&](double t) {
    float front = 0;
    for (int32_t i = 0; i < m.n; ++i) front = std::max(front, m.coord[4 * i]);
    fronts.push_back({t * unit, front / a});
    if (++steps % 50 != 0) return;
    for (int32_t i = 0; i < m.n; ++i)
      for (int32_t j = i + 1; j < m.n; ++j) {
        double r2 = 0;
        for (int k = 0; k < 3; ++k) r2 += std::pow(m.coord[4 * i + k] - m.coord[4 * j + k], 2);
        closest = std::min(closest, std::sqrt(r2));
      }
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
  EXPECT_GT(closest, 0.5 * dx);
}

// A lone particle: without loads its step is the Courant term
// 0.3 h / (c (1 + 1.2 alpha)); under gravity the force term
// 0.25 sqrt(h m / |m g|) = 0.25 sqrt(h / g), whatever its mass. A
// deactivated particle (status 3) holds still in both stages and keeps its
// mass.
TEST_P(AleRun, LoneParticleStepAndDeactivatedParticle) {
  struct Case {
    double g, mass, expected;
  };
  const double h = 1.0, c = 1.0, alpha = 0.5;
  const std::vector<Case> cases{{0.0, 1.0, 0.3 * h / (c * (1 + 1.2 * alpha))},
                                {9.81, 1.0, 0.25 * std::sqrt(h / 9.81)},
                                {9.81, 1000.0, 0.25 * std::sqrt(h / 9.81)}};
  for (const Case& k : cases) {
    std::vector<std::array<float, 3>> points{{0, 0, 0}, {50, 0, 0}};
    Model m = prepared(at_points(points, float(h), 2 * float(h), 1));
    m.historyCount = 0;
    m.history.assign(1, 0.0f);
    for (int32_t i = 0; i < m.n; ++i) {
      for (int j = 0; j < 3; ++j) m.velo[4 * i + j] = 0.0f;
      m.velo[4 * i + 3] = float(k.mass);
      m.density[i] = kRho0;
      m.pres[i] = 0.0f;
      m.eint[i] = 0.0f;
    }
    m.prop[1] = float(kRho0 * c * c);
    m.prop[3] = -1e10f;
    m.prop[5] = float(alpha);
    m.prop[8] = 1e15f;
    m.prop[26] = 1e15f;
    m.fail[1] = 3;
    m.velo[4 * 1] = 1.0f;  // moving, but deactivated
    created(m, prefix());
    Step step;
    step.gravity = {k.g, 0, 0};
    step.gravityAxes = {k.g != 0 ? 3 : 0, 0, 0};
    step.pullEveryStep = 0;
    testing::internal::CaptureStdout();
    run(
        m, step, 1e-3, 1e30, 5, [](double) {}, 1e-3);
    testing::internal::GetCapturedStdout();
    const double tol = doublePrecision() ? 1e-12 : 1e-6;
    EXPECT_NEAR(step.newTimeStep, k.expected, tol * k.expected) << k.g << " " << k.mass;
    EXPECT_EQ(m.coord[4 * 1], 50.0f);
    EXPECT_EQ(m.velo[4 * 1 + 3], float(k.mass));
    EXPECT_EQ(m.fail[1], 3);
    if (k.g != 0) EXPECT_LT(m.coord[2], 0.0f);  // the active one falls
    gpu_sph_fluid_destroy_();
  }
}

INSTANTIATE_TEST_SUITE_P(Precisions, AleRun, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int32_t>& p) {
                           return p.param == 1 ? "Double" : "Float";
                         });

}  // namespace
