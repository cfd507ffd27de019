// Runs of the 3-D SPH step for the physics tests: blocks of particles at
// rest, a loop that steps the solver with the time step it proposes, and the
// totals of mass, momentum and energy.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "sph_step_fixture.h"

namespace sph_test {

constexpr float kRho0 = 1000.0f;

// A block of nx x ny x nz particles of spacing dx from `corner` (centres at
// half a spacing), h = ratio dx, mass rho0 dx^3, the linear law with sound
// speed c0 and artificial viscosity alpha.
inline Model block(int nx, int ny, int nz, float dx, const std::array<float, 3>& corner, float c0,
            float alpha, float ratio = 1.3f) {
  std::vector<std::array<float, 3>> points;
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i)
        points.push_back({corner[0] + (i + 0.5f) * dx, corner[1] + (j + 0.5f) * dx,
                          corner[2] + (k + 0.5f) * dx});
  const float h = ratio * dx;
  Model m = at_points(points, h, 2 * h);
  m.ratio = ratio;
  m.historyCount = 0;
  m.history.clear();
  m.history.push_back(0.0f);
  for (int32_t i = 0; i < m.n; ++i) {
    m.velo[4 * i] = m.velo[4 * i + 1] = m.velo[4 * i + 2] = 0.0f;
    m.velo[4 * i + 3] = kRho0 * dx * dx * dx;
    m.density[i] = kRho0;
    m.pres[i] = 0.0f;
    m.eint[i] = 0.0f;
  }
  float* r = m.prop.data();
  r[0] = kRho0;
  r[1] = kRho0 * c0 * c0;
  r[3] = -1e10f;  // no pressure floor
  r[5] = alpha;
  r[8] = 1e15f;   // no velocity cap
  r[9] = 0.0f;    // linear law
  r[26] = 1e15f;  // never deactivated
  return m;
}

// Steps the solver, each step with the time step it proposed (at most
// `cap`), until `end` or `steps`; `each` sees the model after each step.
template <class Each>
double run(Model& m, Step& step, double dt, double end, int steps, Each&& each, double cap = 1e30) {
  double time = 0.0, previous = 0.0;  // a half kick starts the leapfrog
  for (int s = 0; s < steps && time < end; ++s) {
    SPHFluidStructureRun r = step.record(m, time, dt);
    r.dtPrevious = previous;
    r.resultClock = 1.0;  // every step due: densities, energies and stresses pulled
    r.resultInterval = 0.0;
    r.dumpInterval = 1e30;
    r.endTime = 1e30;
    sph_fluid_solver->execute(r);
    time += dt;
    previous = dt;
    each(time);
    dt = std::min(step.newTimeStep, cap);
  }
  return time;
}

// Unit-mass particles at rest at `points` with h 0.1 (out of each other's
// reach when 0.2 apart), the linear law of c = 1500, no velocity cap, never
// deactivated.
inline Model isolated_points(const std::vector<std::array<float, 3>>& points) {
  Model m = at_points(points, 0.1f, 0.2f, 1);
  m.historyCount = 0;
  m.history.assign(1, 0.0f);
  for (int32_t i = 0; i < m.n; ++i) {
    for (int k = 0; k < 3; ++k) m.velo[4 * i + k] = 0.0f;
    m.velo[4 * i + 3] = 1.0f;
    m.density[i] = kRho0;
  }
  m.prop[8] = 1e15f;   // velocity cap
  m.prop[26] = 1e15f;  // deactivation time
  return m;
}

// Three of them at z = 10: the free-fall model.
inline Model free_fall_points() { return isolated_points({{0, 0, 10}, {5, 0, 10}, {0, 5, 10}}); }

// The created model falling under g = 9.81 along -z in steps of 1e-4 for
// 0.2 s; the time reached.
inline double fall(Model& m, Step& step) {
  step.gravity = {9.81, 0, 0};
  step.gravityAxes = {3, 0, 0};
  const double dt = 1e-4;
  testing::internal::CaptureStdout();
  const double t = run(m, step, dt, 0.2 - 0.5 * dt, 100000, [](double) {}, dt);
  testing::internal::GetCapturedStdout();
  return t;
}

// The swirling, compressing motion of the closed-cluster tests about the
// centre c: v = (0.5 - 2 y - 0.3 x, 2 x - 0.3 y, 0.25 - 0.3 z) relative to c.
inline void swirl(Model& m, float c) {
  for (int32_t i = 0; i < m.n; ++i) {
    const float x = m.coord[4 * i] - c, y = m.coord[4 * i + 1] - c, z = m.coord[4 * i + 2] - c;
    m.velo[4 * i] = 0.5f - 2.0f * y - 0.3f * x;
    m.velo[4 * i + 1] = 2.0f * x - 0.3f * y;
    m.velo[4 * i + 2] = -0.3f * z + 0.25f;
  }
}

struct Totals {
  double mass = 0, momentum[3] = {0, 0, 0}, kinetic = 0, internal = 0;
};
inline Totals totals(const Model& m) {
  Totals t;
  for (int32_t i = 0; i < m.n; ++i) {
    if (m.fail[i] != 0) continue;  // removed, waiting or held particles
    const double mass = m.velo[4 * i + 3];
    t.mass += mass;
    double v2 = 0;
    for (int k = 0; k < 3; ++k) {
      t.momentum[k] += mass * m.velo[4 * i + k];
      v2 += double{m.velo[4 * i + k]} * m.velo[4 * i + k];
    }
    t.kinetic += 0.5 * mass * v2;
    t.internal += mass * m.eint[i];
  }
  return t;
}

}  // namespace sph_test
