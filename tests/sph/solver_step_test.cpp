// The step frame of the 3-D SPH solver with a recording double in place of
// the formulation's branch: the grid at the instance's first call (also for
// a solver re-created from a dump), the boundary set, the parts held back,
// the lighting of explosive parts and the ignition, the dispatch and the
// tail's time-step warning.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "sph_step_fixture.h"
#include "support/scratch_run.h"

namespace {

using namespace sph_test;

// What the branch saw at each call.
struct Seen {
  double time;
  double previousTime;
  bool boundaryPresent;
};

struct Recorder {
  std::vector<Seen> calls;
  double newTimeStep = -1;  // written through the record when not negative

  void attach(SPHFluidSolver& s) {
    s.setStepBranch([this](SPHFluidSolver& solver, const SPHFluidStructureRun& run) {
      calls.push_back({run.time, solver.previousCallTime(), solver.boundaryParticlesPresent()});
      if (newTimeStep >= 0) *run.newTimeStepOut = newTimeStep;
    });
  }
};

// Runs one call and returns what it printed.
std::string step_at(Model& m, Step& step, double time, double dt) {
  testing::internal::CaptureStdout();
  sph_fluid_solver->execute(step.record(m, time, dt));
  return testing::internal::GetCapturedStdout();
}

// Cell coordinates of a point in the block, as the kernels compute them.
template <class P, class Real>
std::array<int64_t, 3> cell_of(const P& p, Real x, Real y, Real z) {
  return {static_cast<int64_t>(std::floor((x - p.grid_origin_x) / p.cell_size_x)),
          static_cast<int64_t>(std::floor((y - p.grid_origin_y) / p.cell_size_y)),
          static_cast<int64_t>(std::floor((z - p.grid_origin_z) / p.cell_size_z))};
}

// Every cell's range of sorted places holds exactly the particles whose
// position lies in it; returns the particles in the outer cell layer.
template <class Real, class P>
uint32_t check_cells(const SPHFluidSolver& s, const P& p) {
  const uint32_t n = s.particles();
  const auto& d = s.arrays();
  const std::vector<uint32_t> index = read_back<uint32_t>(d.sortIndices, n);
  const std::vector<uint32_t> start = read_back<uint32_t>(d.cellStart, p.max_cells + 1);
  const std::vector<uint32_t> end = read_back<uint32_t>(d.cellEnd, p.max_cells + 1);
  const std::vector<Real> pos = read_back<Real>(d.positions, 4 * size_t{n});
  std::map<uint32_t, uint32_t> members;
  uint32_t outer = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t j = index[i];
    const auto c = cell_of(p, pos[4 * j], pos[4 * j + 1], pos[4 * j + 2]);
    const uint32_t counts[3] = {p.cell_count_x, p.cell_count_y, p.cell_count_z};
    bool inner = true;
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(c[k], 0);
      EXPECT_LT(c[k], counts[k]);
      inner = inner && c[k] > 0 && c[k] < int64_t{counts[k]} - 1;
    }
    if (!inner) ++outer;
    const auto key = static_cast<uint32_t>((c[2] * counts[1] + c[1]) * counts[0] + c[0]);
    EXPECT_LE(start[key], i) << j;
    EXPECT_LT(i, end[key]) << j;
    ++members[key];
  }
  for (uint32_t key = 0; key <= p.max_cells; ++key) {
    const uint32_t held = end[key] - start[key];
    EXPECT_EQ(held, members.count(key) ? members[key] : 0u) << key;
  }
  return outer;
}

uint32_t outer_particles(const SPHFluidSolver& s) {
  return s.isDoublePrecision() ? check_cells<double>(s, s.paramsDouble())
                               : check_cells<float>(s, s.paramsFloat());
}

class SolverStep : public SolverFrame, public testing::WithParamInterface<int32_t> {
 protected:
  // Creates the solver with the recorder in place of its branch.
  SPHFluidSolver& start(Model& m, Recorder& record) {
    created(m, prefix());
    record.attach(*sph_fluid_solver);
    return *sph_fluid_solver;
  }
};

// The first call builds the block and the grid; the branch sees the time of
// the previous call as the time less the step; the boundary set exists only
// with a plane that clipped the grid, and holds the particles of the outer
// cell layer (all of them, n, when no particle carries the sentinel key).
TEST_P(SolverStep, FirstCallBuildsTheGridAndTheBoundarySet) {
  struct Case {
    const char* name;
    int32_t count;
    std::array<double, 6> box;
    std::array<int32_t, 6> types;
    bool clipped;
  };
  const Case cases[] = {
      {"no closed plane", 1000, {-10, -10, -10, 20, 20, 20}, {0, 0, 0, 0, 0, 0}, false},
      {"a closed plane far away", 1000, {-10, -10, -10, 20, 20, 20}, {1, 0, 0, 0, 0, 0}, false},
      {"a clipping plane", 1000, {-0.1, -10, -10, 20, 20, 20}, {1, 0, 0, 0, 0, 0}, true},
      {"every particle in the outer layer",
       100,
       {-10, -10, -0.05, 20, 20, 0.05},
       {0, 0, 1, 0, 0, 3},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m(c.count);
    m.precision = GetParam();
    m.box = c.box;
    m.faceTypes = c.types;
    Recorder record;
    SPHFluidSolver& s = start(m, record);
    Step step;
    EXPECT_EQ(step_at(m, step, 0.0, 1e-3), "");
    ASSERT_EQ(record.calls.size(), 1u);
    EXPECT_EQ(record.calls[0].previousTime, -1e-3);
    EXPECT_EQ(s.previousCallTime(), 0.0);
    EXPECT_EQ(s.referenceTimeStep(), 1e-3);
    EXPECT_EQ(s.frameCounts().gridRebuilds, 1u);
    EXPECT_EQ(s.mirrorBoundarySet(), c.clipped);
    const uint32_t outer = outer_particles(s);
    EXPECT_EQ(record.calls[0].boundaryPresent, c.clipped);
    if (c.clipped) {
      EXPECT_EQ(s.boundaryParticles(), outer);
      if (c.count == 100) EXPECT_EQ(outer, 100u);
    }
    // A second call builds nothing.
    step_at(m, step, 1e-3, 1e-3);
    EXPECT_EQ(s.frameCounts().gridRebuilds, 1u);
    EXPECT_EQ(record.calls[1].previousTime, 0.0);
    EXPECT_FALSE(getPendingTermination());
    gpu_sph_fluid_destroy_();
  }
}

// Parts whose activation time is later than the first call's are held back
// (status 3) with one line each; activation time 0 is not.
TEST_P(SolverStep, PartsWithALaterActivationTimeAreHeldBack) {
  Model m(10);
  m.precision = GetParam();
  m.prop[kProps * 0 + 25] = 0.0f;
  m.prop[kProps * 1 + 25] = 0.001f;
  Recorder record;
  start(m, record);
  Step step;
  EXPECT_EQ(step_at(m, step, 0.0, 1e-4), "Deactivating SPH part 2\n");
  const std::vector<uint32_t> status = read_back<uint32_t>(sph_fluid_solver->arrays().status, 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(status[i], m.geo[i] == 2 ? 3u : 0u) << i;
  EXPECT_EQ(step_at(m, step, 1e-4, 1e-4), "");
}

// A model of two explosive parts (alternating particles on a lattice of
// spacing `spacing`), lit from the origin with radius 1.5 and D = 2 unless
// given otherwise.
Model charges(float first, float second, int32_t precision, float spacing = 1.0f,
              float velocity = 2.0f, float radius = 1.5f) {
  Model m(1000, spacing);
  m.precision = precision;
  for (int p = 0; p < 2; ++p) {
    float* r = m.prop.data() + kProps * p;
    r[9] = 4.0f;
    r[16] = velocity;
    r[17] = p == 0 ? first : second;
    r[21] = r[22] = r[23] = 0.0f;
    r[24] = radius;
  }
  return m;
}

template <class Real>
std::vector<double> lighting_times(const SPHFluidSolver& s) {
  const std::vector<Real> t = read_back<Real>(s.arrays().detonationTimes, s.particles());
  return std::vector<double>(t.begin(), t.end());
}
std::vector<double> lighting_times(const SPHFluidSolver& s) {
  return s.isDoublePrecision() ? lighting_times<double>(s) : lighting_times<float>(s);
}
std::vector<double> previous_times(const SPHFluidSolver& s) {
  const void* a = s.arrays().previousDetonationTimes;
  if (s.isDoublePrecision()) return read_back<double>(a, s.particles());
  const std::vector<float> t = read_back<float>(a, s.particles());
  return std::vector<double>(t.begin(), t.end());
}

// The lighting time of a particle never lit, in the working precision.
double never(const SPHFluidSolver& s) {
  return s.isDoublePrecision() ? 1e15 : double(1e15f);
}

// The lighting time of a seeded particle in the working precision.
double seeded(const SPHFluidSolver& s, double start, double distance, double velocity) {
  if (s.isDoublePrecision()) return start + distance / velocity;
  return float(start) + float(distance) / float(velocity);
}

// A detonation time before 0 lights at the first call from that time; one
// of 2.0 at the first call at or after 2.0, from that call's time; each part
// once.
TEST_P(SolverStep, ExplosivePartsLightWhenTheirTimeComes) {
  Model m = charges(-0.5f, 2.0f, GetParam());
  Recorder record;
  SPHFluidSolver& s = start(m, record);
  Step step;
  step_at(m, step, 0.0, 1e-3);
  EXPECT_TRUE(s.partLit(1));
  EXPECT_FALSE(s.partLit(2));
  std::vector<double> t = lighting_times(s);
  // Particle 0 (part 1) at the point, 10 (part 1) at distance 1; 1 (part 2)
  // at distance 1, not lit yet; 2 (part 1) beyond the radius.
  EXPECT_EQ(t[0], seeded(s, -0.5, 0.0, 2.0));
  EXPECT_EQ(t[10], seeded(s, -0.5, 1.0, 2.0));
  EXPECT_EQ(t[1], never(s));
  EXPECT_EQ(t[2], never(s));
  step_at(m, step, 1.0, 1e-3);
  EXPECT_FALSE(s.partLit(2));
  step_at(m, step, 2.5, 1e-3);
  EXPECT_TRUE(s.partLit(2));
  t = lighting_times(s);
  EXPECT_EQ(t[1], seeded(s, 2.5, 1.0, 2.0));
  EXPECT_EQ(t[0], seeded(s, -0.5, 0.0, 2.0));
  const SPHFrameCounts counts = s.frameCounts();
  step_at(m, step, 3.0, 1e-3);
  EXPECT_EQ(s.frameCounts().lightings, counts.lightings);
  EXPECT_EQ(counts.lightings, 2u);
  EXPECT_EQ(counts.snapshots, 2u);
}

// Two parts lit in one call: one snapshot (taken before either), two
// lightings, one rebuild and one ignition loop; no explosive, no work.
TEST_P(SolverStep, DetonationWorkPerCall) {
  {
    Model m = charges(0.0f, 0.0f, GetParam());
    Recorder record;
    SPHFluidSolver& s = start(m, record);
    Step step;
    step_at(m, step, 0.0, 1e-3);
    const SPHFrameCounts c = s.frameCounts();
    EXPECT_EQ(c.snapshots, 1u);
    EXPECT_EQ(c.lightings, 2u);
    EXPECT_EQ(c.gridRebuilds, 2u);  // the first call's and the detonation's
    EXPECT_EQ(c.ignitionLoops, 1u);
    EXPECT_GE(c.ignitionSweeps, 1u);
    const std::vector<double> before = previous_times(s);
    EXPECT_TRUE(std::all_of(before.begin(), before.end(), [&](double v) { return v == never(s); }));
    const std::vector<double> t = lighting_times(s);
    EXPECT_EQ(t[0], 0.0);
    EXPECT_EQ(t[1], seeded(s, 0.0, 1.0, 2.0));
    gpu_sph_fluid_destroy_();
  }
  {
    Model m(1000);
    m.precision = GetParam();
    Recorder record;
    SPHFluidSolver& s = start(m, record);
    Step step;
    step_at(m, step, 0.0, 1e-3);
    step_at(m, step, 1e-3, 1e-3);
    const SPHFrameCounts c = s.frameCounts();
    EXPECT_EQ(c.gridRebuilds, 1u);
    EXPECT_EQ(c.snapshots + c.lightings + c.ignitionLoops + c.ignitionSweeps, 0u);
  }
}

// The collapse warning: none at exactly 1e-4 of the first step (strict), one
// below it, never again.
TEST_P(SolverStep, TimeStepCollapseWarnsOnce) {
  Model m(100);
  m.precision = GetParam();
  Recorder record;
  SPHFluidSolver& s = start(m, record);
  Step step;
  const double dt = 1e-3;
  record.newTimeStep = 1e-4 * dt;
  EXPECT_EQ(step_at(m, step, 0.0, dt), "");
  EXPECT_EQ(step.newTimeStep, 1e-4 * dt);
  record.newTimeStep = std::nextafter(1e-4 * dt, 0.0);
  EXPECT_EQ(step_at(m, step, dt, dt),
            "Warning, simulation time step has decreased of 4 orders of magnitude\n");
  EXPECT_TRUE(s.timeStepWarningGiven());
  record.newTimeStep = 1e-9;
  EXPECT_EQ(step_at(m, step, 2 * dt, dt), "");
}

INSTANTIATE_TEST_SUITE_P(Precision, SolverStep, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int32_t>& i) {
                           return i.param == 1 ? std::string("Double") : std::string("Single");
                         });

// Unknown formulations end the run with exit code 1 (construction refuses
// them first; the dispatch does the same).
TEST_F(SolverFrame, UnknownFormulationInTheDispatchStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_STOP_SAYING(SPHFluidSolver::branchFor(5), "Unknown sph formulation:5\n");
  for (int32_t f : {1, 4, 6, 101, 1000, 1006}) EXPECT_NE(SPHFluidSolver::branchFor(f), nullptr);
}

// A solver re-created from a dump at t = 1e-3 (restart switch 1) builds its
// grid at its first call, holds back only the parts still to come, and
// lights again a charge that the uninterrupted run lit at 3e-4 (detonation
// time 2.5e-4), from its detonation time: the front stands within one step
// of the uninterrupted run's.
TEST_P(SolverStep, RestartedSolverBuildsItsGridAndRelightsItsCharge) {
  const double dt = 1e-4;
  const double restart = 1e-3;
  const auto model = [&](int32_t restartFlag) {
    Model m = charges(2.5e-4f, 1.0f, GetParam(), 0.1f, 2000.0f, 0.15f);
    m.prop[kProps * 1 + 9] = 0.0f;  // part 2 is inert
    m.parts = 3;
    m.prop.resize(kProps * 3, 0.0f);
    m.prop[kProps * 2 + 0] = 1000.0f;
    m.prop[kProps * 2 + 1] = 2.25e9f;
    for (int i = 0; i < m.n; ++i) {
      if (i % 10 == 9) m.geo[i] = 3;  // part 3: held back until 2e-3
    }
    m.prop[kProps * 1 + 25] = 5e-4f;  // part 2 appears at 5e-4
    m.prop[kProps * 2 + 25] = 2e-3f;
    m.restart = restartFlag;
    return m;
  };
  // The uninterrupted run.
  Model a = model(0);
  Recorder recordA;
  start(a, recordA);
  Step stepA;
  std::string printed;
  for (int k = 0; k <= 10; ++k) printed += step_at(a, stepA, k * dt, dt);
  EXPECT_EQ(printed, "Deactivating SPH part 2\nDeactivating SPH part 3\n");
  EXPECT_TRUE(sph_fluid_solver->partLit(1));
  const std::vector<double> uninterrupted = lighting_times(*sph_fluid_solver);
  gpu_sph_fluid_destroy_();

  // The re-created solver: the dumped statuses have part 2 active again.
  Model b = model(1);
  Recorder recordB;
  SPHFluidSolver& s = start(b, recordB);
  Step stepB;
  EXPECT_EQ(step_at(b, stepB, restart, dt), "Deactivating SPH part 3\n");
  EXPECT_EQ(s.frameCounts().gridRebuilds, 2u);
  EXPECT_EQ(s.referenceTimeStep(), dt);
  ASSERT_EQ(recordB.calls.size(), 1u);
  EXPECT_NEAR(recordB.calls[0].previousTime, restart - dt, 1e-18);
  const std::vector<uint32_t> status = read_back<uint32_t>(s.arrays().status, s.particles());
  for (int i = 0; i < b.n; ++i) EXPECT_EQ(status[i], b.geo[i] == 3 ? 3u : 0u) << i;
  EXPECT_TRUE(s.partLit(1));
  const std::vector<double> relit = lighting_times(s);
  int lit = 0;
  for (int i = 0; i < b.n; ++i) {
    if (b.geo[i] != 1) {
      EXPECT_EQ(relit[i], never(s)) << i;
      continue;
    }
    EXPECT_LT(uninterrupted[i], 1e14) << i;  // the front went through the charge
    EXPECT_NEAR(relit[i], uninterrupted[i], dt) << i;
    EXPECT_LE(relit[i], uninterrupted[i]) << i;
    ++lit;
  }
  EXPECT_GT(lit, 400);
  // Not lit again at the next call.
  const uint32_t lightings = s.frameCounts().lightings;
  step_at(b, stepB, restart + dt, dt);
  EXPECT_EQ(s.frameCounts().lightings, lightings);
}

}  // namespace
