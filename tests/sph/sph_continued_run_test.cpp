// A run stopped after some steps and continued by a new solver, created
// from the host arrays with the restart switch and given the record of the
// last rates (as a continued run gets them from the dump), takes the
// uninterrupted run's steps bit for bit, in single and in double precision.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "sph_run_support.h"
#include "sph_step_fixture.h"

namespace {

using namespace sph_test;

// The step times of a run: now, the next step, the last one.
struct Clock {
  double time = 0.0, dt = 0.0, previous = 0.0;
};

void advance(Model& m, Step& step, Clock& c, int steps) {
  for (int s = 0; s < steps; ++s) {
    SPHFluidStructureRun r = step.record(m, c.time, c.dt);
    r.dtPrevious = c.previous;
    r.resultClock = 1.0;  // every step due: the host arrays hold the state
    r.resultInterval = 0.0;
    r.dumpInterval = 1e30;
    r.endTime = 1e30;
    sph_fluid_solver->execute(r);
    c.time += c.dt;
    c.previous = c.dt;
    c.dt = step.newTimeStep;
  }
}

// A swirling, compressing block of 6 x 6 x 6 particles: water for the fluid
// steps (the fluid model with four history slots for 1006), elastic steel
// for the solid one.
Model swirling_block(int32_t formulation, int32_t precision) {
  const float dx = 0.01f;
  Model m = block(6, 6, 6, dx, {-0.03f, -0.03f, -0.03f}, 100.0f, 0.1f);
  m.formulation = formulation;
  m.precision = precision;
  if (formulation == 1000) {
    m.historyCount = 16;
    m.history.assign(static_cast<size_t>(m.historyCount) * m.n, 0.0f);
    m.stress.assign(6 * static_cast<size_t>(m.n), 0.0f);
    for (int p = 0; p < m.parts; ++p) {
      float* r = m.prop.data() + kProps * p;
      r[0] = 7850.0f;
      r[1] = 160e9f;
      r[3] = -1e15f;
      r[5] = 0.5f;
      r[30] = 1.0f;  // elastic
      r[33] = 80e9f;
      r[58] = 1.0f;
    }
    for (int32_t i = 0; i < m.n; ++i) {
      m.velo[4 * i + 3] = 7850.0f * dx * dx * dx;
      m.density[i] = 7850.0f;
    }
  }
  if (formulation == 1006) {
    m.historyCount = 4;
    m.history.assign(4 * static_cast<size_t>(m.n), 0.0f);
    m.prop[30] = 8.0f;
  }
  for (int32_t i = 0; i < m.n; ++i) {
    const float x = m.coord[4 * i], y = m.coord[4 * i + 1], z = m.coord[4 * i + 2];
    m.velo[4 * i] = -200.0f * y - 30.0f * x;
    m.velo[4 * i + 1] = 200.0f * x - 30.0f * y;
    m.velo[4 * i + 2] = -30.0f * z;
  }
  return m;
}

// The solver's particle state as raw words of its working reals.
std::vector<uint32_t> device_state(int32_t precision) {
  const SPHDeviceArrays& d = sph_fluid_solver->arrays();
  const size_t n = sph_fluid_solver->particles(), words = precision == 1 ? 2 : 1;
  std::vector<uint32_t> state;
  for (const auto& [array, count] : {std::pair{d.positions, 4 * n}, std::pair{d.velocities, 4 * n},
                                     std::pair{d.densities, n}, std::pair{d.energies, n},
                                     std::pair{d.pressures, n}}) {
    const std::vector<uint32_t> v = read_back<uint32_t>(array, words * count);
    state.insert(state.end(), v.begin(), v.end());
  }
  return state;
}

class ContinuedRun : public SolverFrame,
                     public testing::WithParamInterface<std::tuple<int32_t, int32_t>> {};

TEST_P(ContinuedRun, EqualsTheUninterruptedRunBitwise) {
  const auto [formulation, precision] = GetParam();
  Model whole = swirling_block(formulation, precision);
  created(whole, prefix());
  Step step;
  Clock clock;
  clock.dt = formulation == 1000 ? 5e-7 : 2e-6;
  testing::internal::CaptureStdout();
  advance(whole, step, clock, 15);
  // The stop: the host arrays and the record of the last rates.
  Model continued = whole;
  continued.restart = 1;
  Step continuedStep = step;
  Clock continuedClock = clock;
  std::vector<float> record(static_cast<size_t>(gpu_sph_carried_length_()));
  gpu_sph_carried_to_host_(record.data());
  advance(whole, step, clock, 15);
  const std::vector<uint32_t> expected = device_state(precision);
  gpu_sph_fluid_destroy_();
  testing::internal::GetCapturedStdout();

  created(continued, prefix());
  std::string fault;
  ASSERT_TRUE(gpu_sph_carried_from_host_(record.data(), static_cast<int64_t>(record.size()), fault))
      << fault;
  testing::internal::CaptureStdout();
  advance(continued, continuedStep, continuedClock, 15);
  testing::internal::GetCapturedStdout();
  const std::vector<uint32_t> state = device_state(precision);
  ASSERT_EQ(state.size(), expected.size());
  size_t differing = 0;
  for (size_t k = 0; k < state.size(); ++k) differing += state[k] != expected[k] ? 1 : 0;
  EXPECT_EQ(differing, 0u) << "of " << state.size() << " words";
  EXPECT_EQ(continuedClock.dt, clock.dt);
}

INSTANTIATE_TEST_SUITE_P(
    FormulationsAndPrecisions, ContinuedRun,
    testing::Combine(testing::Values(101, 1, 4, 6, 1000, 1006), testing::Values(0, 1)),
    [](const testing::TestParamInfo<std::tuple<int32_t, int32_t>>& info) {
      return "Formulation" + std::to_string(std::get<0>(info.param)) +
             (std::get<1>(info.param) == 1 ? "Double" : "Float");
    });

}  // namespace
