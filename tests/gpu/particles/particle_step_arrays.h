// Host arrays of one particle step and the step record that points at them,
// shared by the particle module's device tests.
#pragma once

#include <cstdint>
#include <vector>

#include "gpu/module_params.h"

struct ParticleStepArrays {
  std::vector<int32_t> leak;
  std::vector<float> coord, velo, force, mass, vthermal, eint;
  std::vector<double> values = std::vector<double>(13, 0.0);
  std::vector<double> vectors = std::vector<double>(12, 0.0);
  std::vector<double> more = std::vector<double>(5, 0.0);
  double stable = 0.0;

  ParticlesPPCollisionParam record(double dt, double t) {
    ParticlesPPCollisionParam r{};
    r.leak = leak.data();
    r.coord = coord.data();
    r.velo = velo.data();
    r.work = force.data();
    r.mass = mass.data();
    r.vthermal = vthermal.data();
    r.eint = eint.data();
    for (int k = 0; k < 13; ++k) r.stepValues[k] = &values[k];
    for (int k = 0; k < 4; ++k) r.stepVectors[k] = &vectors[3 * k];
    for (int k = 0; k < 5; ++k) r.moreValues[k] = &more[k];
    r.globalReals = &stable;
    r.dt = r.globalReal = dt;
    r.time = t;
    r.setting1 = r.setting2 = 1e6f;
    return r;
  }
};
