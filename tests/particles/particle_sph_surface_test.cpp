// Free-surface data of the SPH particles of the particle domain: a lattice
// block has zeros inside and, at the centres of its six faces, the outward
// normal and a surface indicator that takes surface loads; particles out of
// play get zeros and the entries of other kinds stay as they were; a particle
// with no neighbour of its radius is no surface particle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "particles/sph/particle_sph.h"

namespace {

using namespace pdomain;

struct Block {
  int32_t n_pre, n;
  std::vector<int32_t> idata = std::vector<int32_t>(100, 0), leak;
  std::vector<float> coord, surface;
  Block(int32_t pre, int32_t side, double s) : n_pre(pre), n(side * side * side) {
    idata[0] = pre;
    idata[3] = n;
    leak.assign(pre + n, 0);
    coord.assign(4 * (pre + n), 0.0f);
    surface.assign(4 * (pre + n), 7.0f);
    int32_t l = 0;
    for (int32_t k = 0; k < side; ++k)
      for (int32_t j = 0; j < side; ++j)
        for (int32_t i = 0; i < side; ++i, ++l) {
          float* x = &coord[4 * (pre + l)];
          x[0] = static_cast<float>(i * s);
          x[1] = static_cast<float>(j * s);
          x[2] = static_cast<float>(k * s);
          x[3] = static_cast<float>(s);  // the radius is the lattice spacing
        }
  }
  const float* at(int32_t side, int32_t i, int32_t j, int32_t k) const {
    return &surface[4 * (n_pre + i + side * (j + side * k))];
  }
  void run() {
    particle_sph_surface_data_(idata.data(), coord.data(), leak.data(), surface.data());
  }
};

TEST(SphSurface, LatticeBlockHasZerosInsideAndFaceNormalsOnItsFaces) {
  const int32_t side = 10;
  Block b(3, side, 0.1);
  b.run();
  // Non-SPH entries untouched.
  for (int c = 0; c < 12; ++c) EXPECT_EQ(b.surface[c], 7.0f);
  // Deep inside (three spacings from every face, the support): zeros.
  for (int32_t k = 3; k < side - 3; ++k)
    for (int32_t j = 3; j < side - 3; ++j)
      for (int32_t i = 3; i < side - 3; ++i)
        for (int c = 0; c < 4; ++c) ASSERT_EQ(b.at(side, i, j, k)[c], 0.0f) << i << j << k;
  // Centres of the six faces: the outward normal within 10 degrees and an
  // indicator between 0 and 3.5.
  struct Face {
    std::string name;
    int axis, sign;
  };
  const Face faces[] = {{"x0", 0, -1}, {"x1", 0, 1},  {"y0", 1, -1},
                        {"y1", 1, 1},  {"z0", 2, -1}, {"z1", 2, 1}};
  const double cos10 = std::cos(10.0 * 3.141592653589793 / 180.0);
  for (const Face& f : faces)
    for (int32_t u = 3; u < side - 3; ++u)
      for (int32_t v = 3; v < side - 3; ++v) {
        int32_t ijk[3];
        ijk[f.axis] = f.sign < 0 ? 0 : side - 1;
        ijk[(f.axis + 1) % 3] = u;
        ijk[(f.axis + 2) % 3] = v;
        const float* s = b.at(side, ijk[0], ijk[1], ijk[2]);
        EXPECT_GT(f.sign * s[f.axis], cos10) << f.name << " " << u << " " << v;
        EXPECT_NEAR(s[0] * s[0] + s[1] * s[1] + s[2] * s[2], 1.0, 1e-5) << f.name;
        EXPECT_TRUE(sph_surface_loaded(s[3])) << f.name << " indicator " << s[3];
      }
}

TEST(SphSurface, OutOfPlayAndLoneParticlesGetZeros) {
  const int32_t side = 6;
  Block b(0, side, 0.1);
  b.leak[0] = 1;  // a corner particle out of play
  // A particle of another radius: no neighbour counts for it.
  b.coord[4 * 7 + 3] = 0.2f;
  b.run();
  for (int c = 0; c < 4; ++c) EXPECT_EQ(b.surface[c], 0.0f);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(b.surface[4 * 7 + c], 0.0f);
  // The corner next to the removed one is still a surface particle.
  EXPECT_TRUE(sph_surface_loaded(b.at(side, side - 1, side - 1, side - 1)[3]));
}

}  // namespace
