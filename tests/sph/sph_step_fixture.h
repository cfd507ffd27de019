// Step data for the solver-frame tests: a run record over a model's arrays,
// and models of particles at given points.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sph_model_fixture.h"

namespace sph_test {

// The host arrays and scalars of one step.
struct Step {
  std::vector<float> force;
  std::array<double, 3> gravity{0, 0, 0};
  std::array<int32_t, 3> gravityAxes{0, 0, 0};
  double newTimeStep = 1.0;
  double gravityWork = 0.0;
  float stepSum = 0.0f;
  int32_t erosionMode = 2;
  int32_t pullEveryStep = 1;

  SPHFluidStructureRun record(Model& m, double time, double dt) {
    if (force.size() != 4 * static_cast<size_t>(m.n)) force.assign(4 * m.n, 0.0f);
    SPHFluidStructureRun r{};
    r.coord = m.coord.data();
    r.velo = m.velo.data();
    r.force = force.data();
    r.pres = m.pres.data();
    r.eint = m.eint.data();
    r.density = m.density.data();
    r.fail = m.fail.data();
    r.geo = m.geo.data();
    r.prop = m.prop.data();
    r.stepSumOut = &stepSum;
    r.stress = m.stress.data();
    r.history = m.history.data();
    r.dt = dt;
    r.dtPrevious = dt;
    r.newTimeStepOut = &newTimeStep;
    r.time = time;
    r.resultInterval = 1e30;
    r.asciiInterval = 1e30;
    r.pullEveryStep = pullEveryStep;
    r.erosionMode = erosionMode;
    r.gravity = gravity.data();
    r.gravityAxes = gravityAxes.data();
    r.gravityWorkOut = &gravityWork;
    r.particleIds = m.ids.data();
    return r;
  }
};

// A model of particles at the given points with smoothing length h, one
// part (or `parts` alternating), all active.
inline Model at_points(const std::vector<std::array<float, 3>>& points, float h, float support,
                       int32_t parts = 1) {
  Model m(static_cast<int32_t>(points.size()));
  m.parts = parts;
  m.prop.assign(kProps * parts, 0.0f);
  for (int p = 0; p < parts; ++p) {
    m.prop[kProps * p + 0] = 1000.0f;
    m.prop[kProps * p + 1] = 2.25e9f;
  }
  m.support = support;
  for (size_t i = 0; i < points.size(); ++i) {
    for (int k = 0; k < 3; ++k) m.coord[4 * i + k] = points[i][k];
    m.coord[4 * i + 3] = h;
    m.geo[i] = 1 + static_cast<int32_t>(i % parts);
  }
  return m;
}

}  // namespace sph_test
