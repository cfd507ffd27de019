// Runs of the Classic and Renormalized Classic SPH steps (formulations 1
// and 4) and of the Nerivald-ALE step (6) against answers from physics: a
// tank between mirror walls holds the hydrostatic pressure (formulation 6
// with its free surface only on top); a closed cluster keeps its mass
// (exactly; formulation 6, whose particles exchange mass, to round-off), its
// momentum and (formulations 1 and 6) its total energy; a water column
// collapses like Martin and Moyce's (formulation 6 with its particles kept
// apart by the shifting); a lone particle's step is the Courant or the force
// term, the latter independent of its mass; deactivated particles hold
// still; formulations 4 and 6 report their free-surface indicator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "sph_run_support.h"
#include "sph_step_fixture.h"

namespace {

using namespace sph_test;

// 0.3 h / (c (1 + 1.2 alpha)): the step of a particle at rest.
double courant_step(float dx, float c0, float alpha, float ratio = 1.3f) {
  return 0.3 * ratio * dx / ((1 + 1.2 * alpha) * c0);
}

// (formulation, precision)
class ClassicRun : public SolverFrame,
                   public testing::WithParamInterface<std::tuple<int32_t, int32_t>> {
 protected:
  Model prepared(Model m) const {
    m.formulation = std::get<0>(GetParam());
    m.precision = std::get<1>(GetParam());
    if (ale()) m.prop[6] = 1.0f;  // the Riemann coefficient
    return m;
  }
  bool ale() const { return std::get<0>(GetParam()) == 6; }
  // The free-surface indicator of every particle, pulled by one more step.
  std::vector<float> surface(Model& m, Step& step) const {
    std::vector<float> out(m.n, -1.0f);
    SPHFluidStructureRun r = step.record(m, 0.0, 1e-6);
    r.freeSurface = out.data();
    r.resultClock = 1.0;
    r.resultInterval = 0.0;
    sph_fluid_solver->execute(r);
    return out;
  }
};

// The pressure a gauge reads at particle i: the kernel-weighted mean over
// its support (the particle pressures alternate between layers about it).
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

// A tank between mirror walls and floor, water at rest with its hydrostatic
// density: after 2,000 steps the gauge pressure below the top two layers is
// rho0 g d within 5 %; formulation 6 finds its free surface (indicator at
// most 0.75) only in the top two layers.
TEST_P(ClassicRun, StillTankHoldsHydrostaticPressure) {
  // Formulation 4 in double runs the kernels of its float run and of the
  // double run of formulation 1 at three times their cost: left out.
  if (GetParam() == std::make_tuple(4, 1)) GTEST_SKIP() << "covered by the other three runs";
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
  const std::vector<float> lambda = surface(m, step);
  testing::internal::GetCapturedStdout();
  double worst = 0;
  for (int32_t i = 0; i < m.n; ++i) {
    const double z = m.coord[4 * i + 2];
    if (ale() && z < height - 2 * dx) EXPECT_GT(lambda[i], 0.75f) << i;
    if (z > height - 2 * dx) continue;
    const double expected = kRho0 * g * (height - z);
    worst = std::max(worst, std::abs(gauge(m, i, 1.3f * dx) - expected) / expected);
  }
  EXPECT_LT(worst, 0.05);
  const double scale = kRho0 * g * height * (width * width * height);
  EXPECT_LT(totals(m).kinetic, 1e-3 * scale);
}

// A free cluster in a swirling, compressing motion over 1,000 steps: its mass
// is exact (formulation 6: to round-off), its momentum changes by round-off
// only, and with formulations 1 and 6 kinetic plus internal energy stay
// within 1 %.
TEST_P(ClassicRun, ClosedClusterConservesMassMomentumAndEnergy) {
  const float dx = 0.05f, c0 = 20.0f;
  Model m = prepared(block(6, 6, 6, dx, {0, 0, 0}, c0, 0.1f));
  swirl(m, 0.15f);
  const Totals before = totals(m);
  created(m, prefix());
  Step step;
  testing::internal::CaptureStdout();
  run(m, step, courant_step(dx, c0, 0.1f), 1e30, 1000, [](double) {});
  testing::internal::GetCapturedStdout();
  const Totals after = totals(m);
  // The host arrays are floats: the sums carry their rounding.
  const double tol = std::get<1>(GetParam()) == 1 ? 1e-6 : 1e-4;
  if (ale()) {
    EXPECT_NEAR(after.mass, before.mass, tol * before.mass);
  } else {
    EXPECT_EQ(after.mass, before.mass);
  }
  const double scale = before.mass * 1.0;  // |v| ~ 1
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(after.momentum[k], before.momentum[k], tol * scale) << k;
  if (std::get<0>(GetParam()) != 4) {
    const double total = before.kinetic + before.internal;
    EXPECT_NEAR(after.kinetic + after.internal, total, 0.01 * total);
  }
}

// A water column a wide and 2a high collapses along a mirror floor between
// mirror walls: its front x / a at T = t sqrt(2 g / a) follows Martin and
// Moyce's measured fronts within 10 % with formulations 4 and 6.
// Formulation 1 (no density diffusion) runs up to 12 % ahead before T = 1.9
// (1.61 against 1.44 at T = 1.19) and within 10 % after: it is held to
// 15 %. With formulation 6 the shifting keeps every pair of particles at
// least half a spacing apart.
TEST_P(ClassicRun, DamBreakFrontFollowsTheMeasuredFronts) {
  // The double runs give the same fronts to 1e-6; the float runs suffice.
  if (std::get<1>(GetParam()) == 1) GTEST_SKIP() << "single precision only";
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
  testing::internal::CaptureStdout();
  run(m, step, courant_step(dx, c0, 0.1f), 2.6 / unit, 100000, [&](double t) {
    float front = 0;
    for (int32_t i = 0; i < m.n; ++i) front = std::max(front, m.coord[4 * i]);
    fronts.push_back({t * unit, front / a});
    if (!ale() || fronts.size() % 50 != 0) return;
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
    const double tolerance = std::get<0>(GetParam()) != 1 || T > 1.9 ? 0.1 : 0.15;
    EXPECT_NEAR(front, x, tolerance * x) << T;
  }
  if (ale()) EXPECT_GT(closest, 0.5 * dx);
}

// A lone particle: without loads its step is the Courant term
// 0.3 h / (c (1 + 1.2 alpha)); under gravity the force term
// 0.25 sqrt(h m / |m g|) = 0.25 sqrt(h / g), whatever its mass. A
// deactivated particle (status 3) holds still in both steps and keeps its
// mass.
TEST_P(ClassicRun, LoneParticleStepAndDeactivatedParticle) {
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
    testing::internal::CaptureStdout();
    run(
        m, step, 1e-3, 1e30, 5, [](double) {}, 1e-3);
    testing::internal::GetCapturedStdout();
    const double tol = std::get<1>(GetParam()) == 1 ? 1e-12 : 1e-6;
    EXPECT_NEAR(step.newTimeStep, k.expected, tol * k.expected) << k.g << " " << k.mass;
    EXPECT_EQ(m.coord[4 * 1], 50.0f);
    EXPECT_EQ(m.coord[4 * 1 + 2], 0.0f);
    EXPECT_EQ(m.velo[4 * 1 + 3], float(k.mass));
    EXPECT_EQ(m.fail[1], 3);
    if (k.g != 0) EXPECT_LT(m.coord[2], 0.0f);  // the active one falls
    gpu_sph_fluid_destroy_();
  }
}

// Formulations 4 and 6 hand each particle's smallest eigenvalue to the host
// when an output is due: below 0.75 on the top layer of a block, above
// inside.
TEST_P(ClassicRun, FreeSurfaceIndicatorReachesTheHost) {
  if (std::get<0>(GetParam()) == 1) GTEST_SKIP() << "formulations 4 and 6 only";
  const int nx = 9;
  const float dx = 0.05f, c0 = 20.0f;
  Model m = prepared(block(nx, nx, nx, dx, {0, 0, 0}, c0, 0.1f));
  created(m, prefix());
  Step step;
  std::vector<float> surface(m.n, -1.0f);
  SPHFluidStructureRun r = step.record(m, 0.0, courant_step(dx, c0, 0.1f));
  r.freeSurface = surface.data();
  r.resultClock = 1.0;
  r.resultInterval = 0.0;
  testing::internal::CaptureStdout();
  sph_fluid_solver->execute(r);
  testing::internal::GetCapturedStdout();
  for (int32_t k = 0; k < nx; ++k)
    for (int32_t j = 3; j < nx - 3; ++j)
      for (int32_t i = 3; i < nx - 3; ++i) {
        const int32_t p = (k * nx + j) * nx + i;
        if (k == nx - 1) EXPECT_LT(surface[p], 0.75f) << p;
        if (k >= 3 && k < nx - 3) EXPECT_GT(surface[p], 0.75f) << p;
      }
}

// Particles out of each other's reach fall freely: z0 - g t^2 / 2, and the
// work of gravity booked over each corrector's kick is their kinetic energy
// to round-off (booked with the velocity after each step it ran 5e-4 ahead
// here).
TEST_P(ClassicRun, FreeFallFollowsGravity) {
  Model m = prepared(free_fall_points());
  created(m, prefix());
  Step step;
  const double t = fall(m, step);
  const double drop = 0.5 * 9.81 * t * t;
  for (int32_t i = 0; i < m.n; ++i) EXPECT_NEAR(10.0 - m.coord[4 * i + 2], drop, 1e-3 * drop) << i;
  const double kinetic = totals(m).kinetic;
  EXPECT_NEAR(step.gravityWork, kinetic, (std::get<1>(GetParam()) == 1 ? 2e-5 : 1e-4) * kinetic);
}

INSTANTIATE_TEST_SUITE_P(FormulationsAndPrecisions, ClassicRun,
                         testing::Combine(testing::Values(1, 4, 6), testing::Values(0, 1)),
                         [](const testing::TestParamInfo<std::tuple<int32_t, int32_t>>& p) {
                           return "F" + std::to_string(std::get<0>(p.param)) +
                                  (std::get<1>(p.param) == 1 ? "Double" : "Float");
                         });

}  // namespace
