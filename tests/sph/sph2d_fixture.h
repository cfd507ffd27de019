// A hand-filled plane SPH model for the 2-D solver tests (a lattice of two
// parts, the second explosive) and a fixture that destroys the 2-D solver.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sph/twod/run_sph_2D.h"
#include "sph/twod/sph_2D.h"
#include "sph_entry.h"
#include "sph_model_fixture.h"

namespace sph2d_test {

using sph_test::read_back;

constexpr int kRow = kSPH2DPartValues;

// A plane model: n particles on a lattice of spacing 0.1 (8 to a row),
// parts 1 (water-like) and 2 (explosive, detonation point at particle 1)
// alternating.
struct Plane {
  int32_t n, parts = 2;
  std::vector<float> coord, velo, density, pres, eint, history, prop;
  std::vector<int32_t> ghost, fail, geo;
  int32_t restart = 0, boxCells = -1, dimension = 2, formulation = 1000, symmetry = 0;
  int32_t requested = -1, order = 0;
  float support = 0.2f;

  explicit Plane(int32_t count = 16) : n(count) {
    for (int32_t i = 0; i < n; ++i) {
      coord.insert(coord.end(), {0.1f * (i % 8), 0.1f * (i / 8), 0.0f, 0.1f});
      velo.insert(velo.end(), {1.0f + 0.5f * i, -0.25f * i, 0.0f, 2.0f + 0.125f * i});
      density.push_back(1000.0f + 4.0f * i);
      pres.push_back(100.0f + i);
      eint.push_back(7.0f + 0.5f * i);
      ghost.push_back(i % 5 == 0 && i > 0 ? 2 : 0);  // ghosts of particle 2
      fail.push_back(i % 7 == 3 ? 2 : 0);
      geo.push_back(1 + i % 2);
      for (int k = 0; k < 4; ++k) history.push_back(0.25f * float(4 * i + k));
    }
    prop.assign(static_cast<size_t>(kRow) * parts, 0.0f);
    for (int p = 0; p < parts; ++p) {
      prop[kRow * p + 0] = 1000.0f * (p + 1);  // rho0
      prop[kRow * p + 1] = 2.25e9f;            // K
      prop[kRow * p + 5] = 0.5f * (p + 1);
    }
    float* he = prop.data() + kRow;
    he[9] = 4.5f;       // explosive (rounded down)
    he[15] = 8.0e9f;    // energy per volume
    he[16] = 8000.0f;   // detonation speed
    he[17] = 1.0e-5f;   // detonation time
    he[21] = coord[4];  // detonation point: particle 1, a part-2 particle
    he[22] = coord[5];
    he[23] = coord[6];
  }

  void create(const std::string& prefix) {
    gpu_sph_2d_create_(prefix.c_str(), coord.data(), velo.data(), density.data(), pres.data(),
                       prop.data(), ghost.data(), fail.data(), geo.data(), eint.data(),
                       history.data(), &parts, &restart, &boxCells, &n, &support, &dimension,
                       &formulation, &symmetry, &requested, &order);
  }
};

class Sph2dSolver : public sph_test::SolverFrame {
 protected:
  void TearDown() override {
    gpu_sph_2d_destroy_();
    SolverFrame::TearDown();
  }
  template <class T = float>
  static std::vector<T> device(void* SPH2DDeviceArrays::*slot, uint64_t count) {
    return read_back<T>(sph_2D_solver->arrays().*slot, count);
  }
};

}  // namespace sph2d_test
