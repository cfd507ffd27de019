// The pass-2 particle arrays of the SPH model build held by a test.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sph/build/sph_row_build.h"

namespace sph_test {

// The arrays for n1 particles and `slots` history values; the view spans
// them (moves keep the storage, copies are not made).
struct Arrays {
  std::vector<int32_t> id, part, geo, ghost, fail;
  std::vector<float> coord, velo, density, eint, history;
  sph::SphParticleArrays view;
  Arrays(int64_t n1, int32_t slots) {
    const size_t n = static_cast<size_t>(n1);
    id.assign(n, 0), part.assign(n, 0), geo.assign(n, 0), ghost.assign(n, -1), fail.assign(n, 0);
    coord.assign(4 * n, 0.0f), velo.assign(4 * n, 0.0f), density.assign(n, 0.0f);
    eint.assign(n, -1.0f), history.assign(static_cast<size_t>(slots) * n, 0.0f);
    view = {n1, slots, id, part, geo, ghost, fail, coord, velo, density, eint, history};
  }
  Arrays(Arrays&&) = default;
  Arrays& operator=(Arrays&&) = default;
  Arrays(const Arrays&) = delete;
  Arrays& operator=(const Arrays&) = delete;
  // Sum of the particle masses.
  double mass() const {
    double m = 0.0;
    for (size_t i = 0; i < id.size(); ++i) m += velo[4 * i + 3];
    return m;
  }
  // Position of particle i (0-based).
  std::array<float, 3> at(size_t i) const {
    return {coord[4 * i], coord[4 * i + 1], coord[4 * i + 2]};
  }
};

}  // namespace sph_test
