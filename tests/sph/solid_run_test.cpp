// Runs of the Solid SPH step (formulation 1000) against answers from
// physics: the elastic wave front and the impact stress rho c v of a bar on
// a mirror wall with its energy balance, a rigid rotation that strains
// nothing, a closed cluster that keeps mass, momentum and energy, free fall,
// zero net force on a random cloud, and the fragment labels of separated
// clusters.
#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "sph_run_support.h"
#include "sph_step_fixture.h"

namespace {

using namespace sph_test;

// Steel: K 160 GPa, G 80 GPa, rho 7850, the elastic model on the linear law.
constexpr float kRho = 7850.0f, kBulk = 160e9f, kShear = 80e9f;
const double kWave = std::sqrt((160e9 + 4.0 / 3.0 * 80e9) / 7850.0);  // 5828 m/s

// nx x ny x nz particles of spacing dx from `corner` (centres at half a
// spacing), h = ratio dx, mass rho dx^3, at rest.
Model steel_block(int nx, int ny, int nz, float dx, const std::array<float, 3>& corner,
                  float alpha = 0.5f, float ratio = 1.3f) {
  std::vector<std::array<float, 3>> points;
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i)
        points.push_back({corner[0] + (i + 0.5f) * dx, corner[1] + (j + 0.5f) * dx,
                          corner[2] + (k + 0.5f) * dx});
  const float h = ratio * dx;
  Model m = at_points(points, h, 2 * h);
  m.formulation = 1000;
  m.ratio = ratio;
  m.historyCount = 16;
  m.history.assign(static_cast<size_t>(m.historyCount) * m.n, 0.0f);
  for (int32_t i = 0; i < m.n; ++i) {
    m.velo[4 * i] = m.velo[4 * i + 1] = m.velo[4 * i + 2] = 0.0f;
    m.velo[4 * i + 3] = kRho * dx * dx * dx;
    m.density[i] = kRho;
    m.pres[i] = 0.0f;
    m.eint[i] = 0.0f;
  }
  m.stress.assign(6 * static_cast<size_t>(m.n), 0.0f);
  for (int p = 0; p < m.parts; ++p) {
    float* r = m.prop.data() + kProps * p;
    r[0] = kRho;
    r[1] = kBulk;
    r[3] = -1e15f;  // no tensile cut-off
    r[5] = alpha;
    r[6] = 0.0f;
    r[8] = 1e15f;   // no speed limit
    r[9] = 0.0f;    // linear law
    r[26] = 1e15f;  // never deactivated
    r[30] = 1.0f;   // elastic
    r[33] = kShear;
    r[58] = float(p + 1);  // material group / part number
  }
  return m;
}

double stable_step(float h, float alpha) {
  const double c = std::sqrt(160e9 / 7850.0);
  return 0.3 * h / (c * (1 + 1.2 * alpha));
}

class SolidRun : public SolverFrame, public testing::WithParamInterface<int32_t> {};

// A bar between lateral mirror planes (uniaxial strain) moving at 10 m/s
// onto a mirror wall: the front runs at sqrt((K + 4G/3) / rho), the stress
// behind it is rho c v, and kinetic plus internal energy stays constant.
TEST_F(SolverFrame, SolidElasticBarOnAMirrorWall) {
  const int nx = 60, ny = 12;
  const float dx = 0.02f, speed = 10.0f;
  Model m = steel_block(nx, ny, ny, dx, {0, 0, 0}, 0.5f);
  m.box = {0, 0, 0, 10, ny * dx, ny * dx};
  m.faceTypes = {1, 1, 1, 0, 1, 1};
  for (int32_t i = 0; i < m.n; ++i) m.velo[4 * i] = -speed;
  const Totals before = totals(m);
  created(m, prefix());
  Step step;
  testing::internal::CaptureStdout();
  const double end = 0.8 / kWave;
  // The front: the farthest particle whose velocity has risen half-way
  // (distances from the wall at x = 0); its speed from the second half of
  // the run, past the start-up over the first smoothing lengths.
  const auto reach = [&] {
    double farthest = 0;
    for (int32_t i = 0; i < m.n; ++i)
      if (m.velo[4 * i] > -0.5 * speed) farthest = std::max(farthest, double{m.coord[4 * i]});
    return farthest;
  };
  double halfway[2] = {0, 0};
  const double t = run(m, step, stable_step(1.3f * dx, 0.5f), end, 100000, [&](double time) {
    if (halfway[0] == 0 && time >= 0.5 * end) halfway[0] = time, halfway[1] = reach();
  });
  testing::internal::GetCapturedStdout();
  EXPECT_NEAR((reach() - halfway[1]) / (t - halfway[0]), kWave, 0.03 * kWave);
  double sigma = 0;
  int counted = 0;
  for (int32_t i = 0; i < m.n; ++i) {
    const double x = m.coord[4 * i];
    if (x > 0.2 * kWave * t && x < 0.8 * kWave * t) {
      sigma += m.stress[i];  // the total axial stress sxx - p, component-major
      ++counted;
    }
  }
  ASSERT_GT(counted, 0);
  const double expected = -kRho * kWave * speed;  // 457.5 MPa in compression
  EXPECT_NEAR(sigma / counted, expected, 0.05 * std::abs(expected));
  const Totals after = totals(m);
  EXPECT_EQ(after.mass, before.mass);
  const double energy = before.kinetic + before.internal;
  EXPECT_NEAR(after.kinetic + after.internal, energy, 0.02 * energy);
}

// A rigid rotation strains nothing: no stress arises where a particle has
// its full neighbourhood (farther than the support from the surface).
TEST_P(SolidRun, RigidRotationGivesNoStress) {
  const float dx = 0.01f, omega = 50.0f;
  Model m = steel_block(10, 10, 10, dx, {-0.05f, -0.05f, -0.05f});
  m.precision = GetParam();
  for (int32_t i = 0; i < m.n; ++i) {
    m.velo[4 * i] = -omega * m.coord[4 * i + 1];
    m.velo[4 * i + 1] = omega * m.coord[4 * i];
  }
  created(m, prefix());
  Step step;
  testing::internal::CaptureStdout();
  run(m, step, stable_step(1.3f * dx, 0.5f), 1e30, 20, [](double) {});
  testing::internal::GetCapturedStdout();
  // Compare with the stress of a strain rate omega over the same time.
  const double scale = 2 * kShear * omega * 20 * stable_step(1.3f * dx, 0.5f);
  double worst = 0;
  int interior = 0;
  for (int32_t i = 0; i < m.n; ++i) {
    const float* x = &m.coord[4 * i];
    if (std::max({std::abs(x[0]), std::abs(x[1]), std::abs(x[2])}) > 0.05f - 2.6f * dx) continue;
    ++interior;
    for (int k = 0; k < 6; ++k)
      worst = std::max(worst, std::abs(double{m.stress[size_t(k) * m.n + i]}));
  }
  EXPECT_EQ(interior, 64);
  EXPECT_LT(worst, 0.02 * scale);
}

// A free cluster in a swirling, compressing motion: mass exact, momentum to
// round-off, kinetic plus internal energy within 1 % over 1,000 steps.
TEST_P(SolidRun, ClosedClusterConservesMassMomentumAndEnergy) {
  const float dx = 0.01f;
  Model m = steel_block(6, 6, 6, dx, {-0.03f, -0.03f, -0.03f});
  m.precision = GetParam();
  for (int32_t i = 0; i < m.n; ++i) {
    const float x = m.coord[4 * i], y = m.coord[4 * i + 1], z = m.coord[4 * i + 2];
    m.velo[4 * i] = -200.0f * y - 30.0f * x;
    m.velo[4 * i + 1] = 200.0f * x - 30.0f * y;
    m.velo[4 * i + 2] = -30.0f * z;
  }
  const Totals before = totals(m);
  created(m, prefix());
  Step step;
  testing::internal::CaptureStdout();
  run(m, step, stable_step(1.3f * dx, 0.5f), 1e30, 1000, [](double) {});
  testing::internal::GetCapturedStdout();
  const Totals after = totals(m);
  EXPECT_EQ(after.mass, before.mass);
  const double scale = before.mass * 5.0;  // |v| up to 5 m/s
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(after.momentum[k], before.momentum[k], 1e-5 * scale) << k;
  const double energy = before.kinetic + before.internal;
  EXPECT_NEAR(after.kinetic + after.internal, energy, 0.01 * energy);
}

// Particles out of each other's reach fall freely: z0 - g t^2 / 2, and the
// work of gravity booked over each corrector's kick is their kinetic energy
// to round-off.
TEST_P(SolidRun, FreeFallFollowsGravity) {
  Model m = steel_block(3, 1, 1, 1.0f, {0, 0, 10});
  m.precision = GetParam();
  for (int32_t i = 0; i < m.n; ++i) m.coord[4 * i + 3] = 0.1f;
  m.prop[1] = 1e-2f * kRho;  // a sound speed of 0.1 m/s: the step is not limited
  created(m, prefix());
  Step step;
  const double t = fall(m, step);
  const double drop = 0.5 * 9.81 * t * t;
  for (int32_t i = 0; i < m.n; ++i) {
    EXPECT_NEAR(10.5 - m.coord[4 * i + 2], drop, 1e-3 * drop) << i;
  }
  const double kinetic = totals(m).kinetic;
  EXPECT_NEAR(step.gravityWork, kinetic, (m.precision == 1 ? 2e-5 : 1e-4) * kinetic);
}

// A random cloud in random motion with random stresses: the forces sum to
// zero to round-off.
TEST_P(SolidRun, ForcesOfARandomCloudSumToZero) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  Model m = steel_block(5, 5, 5, 0.01f, {0, 0, 0});
  m.precision = GetParam();
  for (int32_t i = 0; i < m.n; ++i) {
    for (int k = 0; k < 3; ++k) {
      m.coord[4 * i + k] += 0.004f * (unit(random) - 0.5f);
      m.velo[4 * i + k] = 2.0f * (unit(random) - 0.5f);
    }
    m.density[i] = kRho * (1.0f + 0.01f * (unit(random) - 0.5f));
    for (int k = 0; k < 6; ++k) m.stress[size_t(k) * m.n + i] = 1e8f * (unit(random) - 0.5f);
  }
  created(m, prefix());
  Step step;
  testing::internal::CaptureStdout();
  run(m, step, 1e-9, 1e30, 1, [](double) {});
  testing::internal::GetCapturedStdout();
  const auto& d = sph_fluid_solver->arrays();
  double sum[3] = {0, 0, 0}, largest = 0;
  for (int32_t i = 0; i < m.n; ++i) {
    double f[3];
    if (GetParam() == 1) {
      const auto r = read_back<double4>(static_cast<const double4*>(d.rates) + i, 1)[0];
      f[0] = r.x, f[1] = r.y, f[2] = r.z;
    } else {
      const auto r = read_back<float4>(static_cast<const float4*>(d.rates) + i, 1)[0];
      f[0] = r.x, f[1] = r.y, f[2] = r.z;
    }
    for (int k = 0; k < 3; ++k) {
      sum[k] += f[k];
      largest = std::max(largest, std::abs(f[k]));
    }
  }
  ASSERT_GT(largest, 0.0);
  const double tolerance = (GetParam() == 1 ? 1e-12 : 1e-5) * largest * m.n;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(sum[k], 0.0, tolerance) << k;
}

// Fragment labels at an output: two separated blocks of 27 particles and a
// lone pair become fragments 1 and 2 (ranked by their smallest index) and
// nothing; the six columns carry number, mass and motion.
TEST_P(SolidRun, FragmentLabelsOfSeparatedClusters) {
  const float dx = 0.01f;
  std::vector<std::array<float, 3>> points;
  for (const float x0 : {0.5f, 0.0f}) {
    for (int k = 0; k < 27; ++k)
      points.push_back({x0 + dx * (k % 3), dx * (k / 3 % 3), dx * (k / 9)});
  }
  points.push_back({0.2f, 0.2f, 0.2f});
  points.push_back({0.2f + dx, 0.2f, 0.2f});
  Model m = steel_block(static_cast<int>(points.size()), 1, 1, dx, {0, 0, 0});
  for (size_t i = 0; i < points.size(); ++i)
    for (int k = 0; k < 3; ++k) m.coord[4 * i + k] = points[i][k];
  m.precision = GetParam();
  m.options = 2;  // fragment output
  for (int32_t i = 0; i < m.n; ++i) m.velo[4 * i] = i < 27 ? 1.0f : (i < 54 ? -2.0f : 3.0f);
  created(m, prefix());
  Step step;
  testing::internal::CaptureStdout();
  run(m, step, 1e-9, 1e30, 1, [](double) {});
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(sph_fluid_solver->fragments(), 2u);
  EXPECT_EQ(sph_fluid_solver->fragmentPasses(), 1);
  const int c = m.historyCount;
  const auto column = [&](int k, int i) { return m.history[size_t(c + k) * m.n + i]; };
  const float mass = 27 * kRho * dx * dx * dx;
  for (int32_t i = 0; i < m.n; ++i) {
    const int fragment = i < 27 ? 1 : (i < 54 ? 2 : 0);
    EXPECT_EQ(column(-1, i), float(fragment)) << i;
    const float vx = fragment == 1 ? 1.0f : (fragment == 2 ? -2.0f : 0.0f);
    EXPECT_NEAR(column(-6, i), vx, 1e-4) << i;
    EXPECT_NEAR(column(-3, i), std::abs(vx), 1e-4) << i;
    EXPECT_NEAR(column(-2, i), fragment == 0 ? 0.0f : mass, 1e-4 * mass) << i;
  }
}

// The same bar in single and double precision: velocities and positions
// agree within 1e-4 of their scale after 30 steps.
TEST_F(SolverFrame, SolidFloatAndDoubleRunsAgree) {
  std::vector<float> velocity[2], position[2];
  for (int precision : {0, 1}) {
    Model m = steel_block(30, 4, 4, 0.02f, {0, 0, 0}, 0.5f);
    m.precision = precision;
    m.box = {0, 0, 0, 10, 0.08, 0.08};
    m.faceTypes = {1, 1, 1, 0, 1, 1};
    for (int32_t i = 0; i < m.n; ++i) m.velo[4 * i] = -10.0f;
    created(m, prefix());
    Step step;
    testing::internal::CaptureStdout();
    run(m, step, stable_step(1.3f * 0.02f, 0.5f), 1e30, 30, [](double) {});
    testing::internal::GetCapturedStdout();
    velocity[precision] = m.velo;
    position[precision] = m.coord;
    gpu_sph_fluid_destroy_();
  }
  for (size_t k = 0; k < velocity[0].size(); ++k) {
    if (k % 4 == 3) continue;
    EXPECT_NEAR(velocity[0][k], velocity[1][k], 1e-4 * 10.0) << k;
    EXPECT_NEAR(position[0][k], position[1][k], 1e-4 * 0.02) << k;
  }
}

// Stresses and fragment labels reach the host only when an output is due,
// and one call runs at most one fragment pass, however many intervals its
// time passed.
TEST_F(SolverFrame, SolidOutputsOnlyWhenDueAndOnePassPerCall) {
  Model m = steel_block(3, 3, 3, 0.01f, {0, 0, 0});
  m.options = 2;
  created(m, prefix());
  Step step;
  const struct {
    double time, clock;
    bool due;
    int passes;
  } calls[] = {
      {0.0, 0.0, false, 0}, {5.0, 1.0, true, 1}, {5.0, 1.0, true, 2}, {5.0, 0.0, false, 2}};
  testing::internal::CaptureStdout();
  for (const auto& c : calls) {
    std::fill(m.stress.begin(), m.stress.end(), 7.0f);
    SPHFluidStructureRun r = step.record(m, c.time, 1e-9);
    r.resultClock = c.clock;
    r.resultInterval = 1.0;
    r.dumpInterval = 1e30;
    r.endTime = 1e30;
    sph_fluid_solver->execute(r);
    EXPECT_EQ(m.stress[0] == 7.0f, !c.due) << c.time << " " << c.clock;
    EXPECT_EQ(sph_fluid_solver->fragmentPasses(), c.passes);
  }
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(sph_fluid_solver->fragments(), 1u);  // the block hangs together
}

// A block cut into three slabs by gaps wider than the bond: three fragments
// with the exact slab masses and velocities, the same history at 1 and 8
// threads (and no stress from the fourth stress components, which start at
// 0 whatever memory the solver was given).
TEST_F(SolverFrame, SolidSlabsBecomeFragmentsAtAnyThreadCount) {
  const float dx = 0.01f;
  std::vector<std::vector<float>> histories;
  const int threads = omp_get_max_threads();
  for (const int t : {1, 8}) {
    omp_set_num_threads(t);
    Model m = steel_block(12, 4, 4, dx, {0, 0, 0});
    m.options = 2;
    for (int32_t i = 0; i < m.n; ++i) {
      const int slab = (i % 12) / 4;  // x columns 0-3, 4-7, 8-11
      m.coord[4 * i] += 0.05f * slab;
      m.velo[4 * i + 1] = float(slab + 1);
    }
    created(m, prefix());
    Step step;
    testing::internal::CaptureStdout();
    run(m, step, 1e-9, 1e30, 1, [](double) {});
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(sph_fluid_solver->fragments(), 3u);
    const int c = m.historyCount;
    const float mass = 64 * kRho * dx * dx * dx;
    for (int32_t i = 0; i < m.n; ++i) {
      const int slab = (i % 12) / 4;
      EXPECT_EQ(m.history[size_t(c - 1) * m.n + i], float(slab + 1)) << i;
      EXPECT_NEAR(m.history[size_t(c - 2) * m.n + i], mass, 1e-5 * mass) << i;
      EXPECT_NEAR(m.history[size_t(c - 5) * m.n + i], float(slab + 1), 1e-5) << i;
    }
    histories.push_back(m.history);
    gpu_sph_fluid_destroy_();
  }
  omp_set_num_threads(threads);
  EXPECT_EQ(histories[0], histories[1]);
}

// Fragment output needs the six history columns of the fragment motion.
TEST_F(SolverFrame, SolidFragmentOutputWithFewHistoryValuesIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = prefix();
  Model m = steel_block(3, 3, 3, 0.01f, {0, 0, 0});
  m.options = 2;
  m.historyCount = 5;
  m.history.assign(5 * static_cast<size_t>(m.n), 0.0f);
  EXPECT_EXIT(
      {
        dup2(2, 1);
        m.create(path);
      },
      testing::ExitedWithCode(1), "six history variables per particle, 5 given");
}

INSTANTIATE_TEST_SUITE_P(Precisions, SolidRun, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int32_t>& p) {
                           return p.param == 1 ? std::string("Double") : std::string("Float");
                         });

}  // namespace
