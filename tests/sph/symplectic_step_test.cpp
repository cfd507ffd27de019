// The Symplectic SPH step's own rules: the proposed time step, particles at
// the velocity cap, waiting and deactivated particles holding still, the
// boundary arrays growing to the boundary set, a particle meeting its own
// mirror image, and the results reaching the host.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sph_run_support.h"
#include "sph_step_fixture.h"

namespace {

using namespace sph_test;

// Isolated particles (no neighbour within reach) of the linear law, c = 1500.
Model isolated(int32_t count, float spacing = 1.0f) {
  std::vector<std::array<float, 3>> points;
  for (int32_t i = 0; i < count; ++i) points.push_back({spacing * i, 0, 0});
  return isolated_points(points);
}

class SymplecticStep : public SolverFrame, public testing::WithParamInterface<int32_t> {
 protected:
  std::string step_once(Model& m, Step& step, double time, double dt) {
    testing::internal::CaptureStdout();
    sph_fluid_solver->execute(step.record(m, time, dt));
    return testing::internal::GetCapturedStdout();
  }
};

// With no density rate and no viscosity the admissible step is h / c; the
// proposed step is 1.2 times it. Particles that do not limit the step (all
// removed at the velocity cap) propose 4e15.
TEST_P(SymplecticStep, ProposedTimeStep) {
  {
    Model m = isolated(3);
    m.precision = GetParam();
    created(m, prefix());
    Step step;
    step_once(m, step, 0.0, 1e-6);
    EXPECT_NEAR(step.newTimeStep, 1.2 * 0.1 / 1500.0, 1e-6 * 1.2 * 0.1 / 1500.0);
    gpu_sph_fluid_destroy_();
  }
  {
    Model m = isolated(3);
    m.precision = GetParam();
    m.prop[8] = 1.0f;  // the cap, reached by every particle
    for (int32_t i = 0; i < m.n; ++i) m.velo[4 * i] = 1.0f;
    created(m, prefix());
    Step step;
    step_once(m, step, 0.0, 1e-6);
    EXPECT_EQ(step.newTimeStep, static_cast<double>(GetParam() == 1 ? 4e15 : 4 * float(1e15)));
    for (int32_t i = 0; i < m.n; ++i) {
      EXPECT_EQ(m.fail[i], 1) << i;
      EXPECT_EQ(m.velo[4 * i], 0.0f) << i;
      EXPECT_EQ(m.velo[4 * i + 3], 0.0f) << i;  // the mass goes with it
    }
  }
}

// A part deactivated at its window's end holds still under gravity and
// does not limit the step; it comes back where it stood.
TEST_P(SymplecticStep, DeactivatedParticlesHoldStill) {
  Model m = isolated(2, 5.0f);
  m.precision = GetParam();
  m.prop[26] = 2e-6f;  // deactivation after the second step
  created(m, prefix());
  Step step;
  step.gravity = {9.81, 0, 0};
  step.gravityAxes = {3, 0, 0};
  const double dt = 1e-6;
  step_once(m, step, 0.0, dt);
  step_once(m, step, dt, dt);
  EXPECT_EQ(step_once(m, step, 2 * dt, dt), "Deactivating SPH part 1\n");
  const std::vector<float> coord = m.coord, velo = m.velo;
  for (int s = 3; s < 10; ++s) step_once(m, step, s * dt, dt);
  EXPECT_EQ(m.coord, coord);
  EXPECT_EQ(m.velo, velo);
  for (int32_t i = 0; i < m.n; ++i) EXPECT_EQ(m.fail[i], 3);
  EXPECT_EQ(step.newTimeStep, static_cast<double>(GetParam() == 1 ? 4e15 : 4 * float(1e15)));
}

// A particle at distance d from a mirror floor, moving towards it, meets
// its own image at 2d: its density rises, and a wall-bound pair pushes it
// back up; without the mirror it stays as it is.
TEST_P(SymplecticStep, ParticleMeetsItsOwnImage) {
  for (const int32_t floor : {1, 0}) {
    SCOPED_TRACE(floor);
    Model m = isolated(3, 5.0f);
    m.precision = GetParam();
    for (int32_t i = 0; i < m.n; ++i) {
      m.coord[4 * i + 2] = 0.05f;  // d = h / 2
      m.velo[4 * i + 2] = -1.0f;
    }
    m.box = {-1, -1, 0, 11, 1, 1};
    m.faceTypes = {0, 0, floor, 0, 0, 0};
    created(m, prefix());
    Step step;
    const double dt = 1e-6;
    step_once(m, step, 0.0, dt);
    step_once(m, step, dt, dt);
    // The boundary arrays (one entry at first) grew 1, 2, 4, lowered to the
    // three particles of the set.
    if (floor == 1) EXPECT_EQ(sph_fluid_solver->boundaryEntries(), 3u);
    for (int32_t i = 0; i < m.n; ++i) {
      if (floor == 1) {
        EXPECT_GT(m.density[i], 1000.0f) << i;
        EXPECT_GT(m.velo[4 * i + 2], -1.0f) << i;
      } else {
        EXPECT_EQ(m.density[i], 1000.0f) << i;
        EXPECT_EQ(m.velo[4 * i + 2], -1.0f) << i;
      }
    }
    gpu_sph_fluid_destroy_();
  }
}

// Densities and energies reach the host with an output or an SPH state
// file due (the state file must hold the step's values), not otherwise.
TEST_P(SymplecticStep, StateFileDueBringsTheDensities) {
  for (const bool due : {true, false}) {
    SCOPED_TRACE(due);
    Model m = isolated(3, 5.0f);
    m.precision = GetParam();
    for (int32_t i = 0; i < m.n; ++i) {
      m.coord[4 * i + 2] = 0.05f;
      m.velo[4 * i + 2] = -1.0f;
    }
    m.box = {-1, -1, 0, 11, 1, 1};
    m.faceTypes = {0, 0, 1, 0, 0, 0};
    created(m, prefix());
    Step step;
    const double dt = 1e-6;
    for (int s = 0; s < 2; ++s) {
      SPHFluidStructureRun r = step.record(m, s * dt, dt);
      r.dumpClock = 0.5e-6;
      r.dumpInterval = due ? 1e-6 : 1e30;
      r.endTime = 1e30;
      testing::internal::CaptureStdout();
      sph_fluid_solver->execute(r);
      testing::internal::GetCapturedStdout();
    }
    for (int32_t i = 0; i < m.n; ++i) EXPECT_EQ(m.density[i] > 1000.0f, due) << i;
    gpu_sph_fluid_destroy_();
  }
}

// A model whose particles all wait in an emitter starts with none in play:
// the emitter pass runs from the first step, its particles enter as they
// pass the plane and then move with the flow (here at the emitter speed).
// The Nerivald-ALE step (formulation 6) has the same emitter pass.
TEST_P(SymplecticStep, EmitterStartsAModelWithNoParticleInPlay) {
  for (int32_t formulation : {101, 6}) {
    Model m = isolated(4, 0.0f);
    m.precision = GetParam();
    m.formulation = formulation;
    for (int32_t i = 0; i < m.n; ++i) {
      m.coord[4 * i] = -0.5f * static_cast<float>(i + 1);  // behind the plane x = 0
      m.coord[4 * i + 1] = 5.0f * static_cast<float>(i);   // out of each other's reach
      m.fail[i] = 2;
    }
    m.prop[27] = 1.0f;   // along +x
    m.prop[28] = 10.0f;  // at 10 m/s
    m.prop[29] = 0.0f;   // plane x = 0
    created(m, prefix());
    ASSERT_EQ(sph_fluid_solver->activeParticles(), 0u);
    Step step;
    const double dt = 1e-3;
    for (int s = 0; s < 300; ++s) step_once(m, step, s * dt, dt);
    // 0.3 s at 10 m/s: every particle entered (the last after 0.2 s) and
    // moved on at the emitter speed.
    const std::vector<uint32_t> status =
        read_back<uint32_t>(sph_fluid_solver->arrays().status, size_t(m.n));
    for (int32_t i = 0; i < m.n; ++i) {
      EXPECT_EQ(status[i], 0u) << formulation << " " << i;
      EXPECT_NEAR(m.coord[4 * i], -0.5 * (i + 1) + 3.0, 1e-3) << formulation << " " << i;
    }
    EXPECT_EQ(sph_fluid_solver->activeParticles(), 4u) << formulation;
    gpu_sph_fluid_destroy_();
  }
}

INSTANTIATE_TEST_SUITE_P(Precisions, SymplecticStep, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int32_t>& p) {
                           return p.param == 1 ? std::string("Double") : std::string("Float");
                         });

}  // namespace
