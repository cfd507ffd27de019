// Sphere, ellipsoid and pipe rows of the SPH model build against known
// answers (counts, masses against the shapes' volumes, lattice starts and
// orders), emitter orders of boxes and pipes, both passes alike and arrays
// independent of the thread count.
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "input/expressions/expr_machine.h"
#include "globals.h"
#include "model_sets.h"
#include "sph/build/sph_fill.h"
#include "sph/build/sph_row_build.h"
#include "sph_particle_arrays.h"

namespace {

using sph::SphCreationRules;
using sph::SphParticleArrays;
using sph::SphRowValues;

constexpr double kPi = std::numbers::pi;

using sph_test::Arrays;

// A row of one geometry in both passes, the generator reseeded before each
// as the model build does; the pass-1 count sizes the arrays.
struct Built {
  int64_t n1 = 0, n2 = 0;
  sph::SphRowFill fill;
  bool ring_after = true;
  Arrays arrays{0, 4};
};
Built build(int32_t type, std::vector<double> shape, double dx, double dy, double dz,
            SphCreationRules rules = {}, SphRowValues row = {}, int32_t formulation = 1006) {
  shape.resize(16, 0.0);
  const sph::SphRowSpacing s = sph::sph_row_spacing_(std::array<double, 6>{dx, dy, dz, 0, 0, 0},
                                                     false);
  if (row.rho0 == 0.0f) row.rho0 = 1000.0f, row.row = 1, row.part = 3;
  Built b;
  for (int32_t pass = 1; pass <= 2; ++pass) {
    expr::seed_random_generator(5);
    ig(kRandomStarted) = 1;
    bool ring = rules.symmetry == std::array<int32_t, 3>{};
    int64_t count = 0;
    float hmax = 0.0f;
    if (pass == 2) b.arrays = Arrays(b.n1, 9);
    b.fill = sph::sph_fill_row_(type, shape, s, formulation, rules, row, ring, pass,
                                pass == 2 ? &b.arrays.view : nullptr, count, hmax);
    (pass == 1 ? b.n1 : b.n2) = count;
    b.ring_after = ring;
  }
  return b;
}

// Whether v lies on the grid offset + i step.
bool on_grid(double v, double offset, double step) {
  const double r = (v - offset) / step;
  return std::abs(r - std::round(r)) < 1e-4;
}

// ---- Spheres and ellipsoids --------------------------------------------------------------

TEST(SphSphere, UnitSphereAtATenthHasItsCountAndVolume) {
  const Built b = build(kGeoSphere, {0, 0, 0, 1, 0}, 0.1, 0.1, 0.1);
  EXPECT_FALSE(b.fill.invalid);
  EXPECT_EQ(b.n1, 4224);
  EXPECT_EQ(b.n2, 4224);
  EXPECT_NEAR(b.arrays.mass() / (1000.0 * 4.0 / 3.0 * kPi), 1.0084, 1e-4);
  EXPECT_FLOAT_EQ(b.fill.h, 0.16f);
  EXPECT_EQ(b.fill.dimension, 3);
}

TEST(SphSphere, CellCountsFollowTheAllowanceAndEvenRounding) {
  struct Case {
    double r, dx;
    int64_t cells;  // 0: message 54
    double step;
  };
  const Case cases[] = {
      {1.0, 0.1, 20, 0.1},           {1.0, 0.3, 6, 1.0 / 3.0},     {0.75, 1.0, 0, 0.0},
      {1.9975, 1.0, 4, 3.995 / 4.0}, {1.9925, 1.0, 2, 3.985 / 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    const std::vector<double> shape{0, 0, 0, c.r, 0};
    const sph::SphSphereLattice l =
        sph::sph_sphere_lattice_(kGeoSphere, shape, c.dx, c.dx, c.dx, 1006, {});
    EXPECT_EQ(l.empty, c.cells == 0);
    if (c.cells == 0) {
      const Built b = build(kGeoSphere, shape, c.dx, c.dx, c.dx);
      EXPECT_TRUE(b.fill.invalid);
      EXPECT_EQ(b.n1, 0);
      continue;
    }
    EXPECT_EQ(l.n[0], c.cells);
    EXPECT_NEAR(l.step[0], c.step, 1e-12);
  }
}

TEST(SphSphere, HollowSphereKeepsItsCore) {
  const Built b = build(kGeoSphere, {1, 2, 3, 1, 0.5}, 0.1, 0.1, 0.1);
  ASSERT_GT(b.n2, 0);
  EXPECT_EQ(b.n1, b.n2);
  for (size_t i = 0; i < b.arrays.id.size(); ++i) {
    const auto x = b.arrays.at(i);
    const double d = std::hypot(x[0] - 1.0, x[1] - 2.0, x[2] - 3.0);
    EXPECT_GE(d, 0.5 * 0.999999 - 1e-6);
    EXPECT_LT(d, 1.000001 + 1e-6);
  }
  // Shell volume 4/3 pi (1 - 1/8) within the lattice's surface error.
  EXPECT_NEAR(b.arrays.mass() / (1000.0 * 4.0 / 3.0 * kPi * 0.875), 1.0, 0.03);
}

TEST(SphSphere, SymmetryPlaneStartsTheLatticeAtZero) {
  SphCreationRules rules;
  rules.symmetry = {0, 1, 0};
  const Built b = build(kGeoSphere, {0, 0, 0, 1, 0}, 0.1, 0.1, 0.1, rules);
  ASSERT_GT(b.n2, 0);
  float lowest = 1e9f;
  for (size_t i = 0; i < b.arrays.id.size(); ++i) lowest = std::min(lowest, b.arrays.at(i)[1]);
  EXPECT_FLOAT_EQ(lowest, 0.05f);
  // The upper half keeps its full spacing: half the sphere's points.
  EXPECT_EQ(b.n2, 4224 / 2);
}

TEST(SphSphere, EqualAxisEllipsoidIsTheSphereButOnItsSurface) {
  // Spacing 0.25 puts lattice points on the surface (0.875, 0.375, 0.25 ...
  // are not, but (0.125, 0.125, ...) combinations with d = 1 exist at R 1.5).
  const Built s = build(kGeoSphere, {0, 0, 0, 1.5, 0}, 0.25, 0.25, 0.25);
  const Built e = build(kGeoEllipsoid, {0, 0, 0, 1.5, 1.5, 1.5}, 0.25, 0.25, 0.25);
  ASSERT_GE(s.n2, e.n2);
  size_t j = 0;
  for (size_t i = 0; i < s.arrays.id.size(); ++i) {
    const auto x = s.arrays.at(i);
    const double d = std::hypot(x[0], x[1], x[2]);
    if (j < e.arrays.id.size() && e.arrays.at(j) == x) {
      ++j;
      continue;
    }
    EXPECT_NEAR(d, 1.5, 1.5e-6);  // only surface points are the sphere's alone
  }
  EXPECT_EQ(j, e.arrays.id.size());
}

TEST(SphSphere, VolumeSlotHoldsMassOverDensity) {
  SphRowValues row;
  row.rho0 = 4.0f, row.row = 1, row.part = 3, row.volume_slot = 7;
  row.history = {{4, 298.0f}, {7, 1.0f}};
  const Built b = build(kGeoSphere, {0, 0, 0, 1, 0}, 0.25, 0.25, 0.25, {}, row);
  ASSERT_GT(b.n2, 0);
  const size_t n = static_cast<size_t>(b.n2);
  for (size_t i = 0; i < n; ++i) {
    EXPECT_EQ(b.arrays.history[3 * n + i], 298.0f);
    EXPECT_FLOAT_EQ(b.arrays.history[6 * n + i], 0.25f * 0.25f * 0.25f);  // m / rho0 = V
  }
}

TEST(SphSphere, NumberingRunsWithZFastest) {
  const Built b = build(kGeoSphere, {0, 0, 0, 1, 0}, 0.5, 0.5, 0.5);
  ASSERT_EQ(b.n2, 8 + 24);  // the 4 x 4 x 4 lattice within the sphere
  for (size_t i = 1; i < b.arrays.id.size(); ++i) {
    const auto p = b.arrays.at(i - 1), q = b.arrays.at(i);
    EXPECT_TRUE(p[0] < q[0] || (p[0] == q[0] && (p[1] < q[1] || (p[1] == q[1] && p[2] < q[2]))));
  }
}

// ---- Pipes -----------------------------------------------------------------------------

TEST(SphPipe, FullPipeInRingsHasTheCircleAsCrossSection) {
  const double l = 2.0;
  const Built b = build(kGeoPipe, {0, 0, 0, 0, 0, l, 1, 0, 1, 0}, 0.1, 0.1, 0.1);
  EXPECT_TRUE(b.ring_after);
  ASSERT_GT(b.n2, 0);
  EXPECT_EQ(b.n1, b.n2);
  // Every layer holds the rings' cells, a cross-section of 3.1298 for pi.
  EXPECT_NEAR(b.arrays.mass() / (1000.0 * l), 3.1298, 1e-4);
  EXPECT_NEAR(b.arrays.mass() / (1000.0 * kPi * l), 1.0, 0.005);
  // The first ring: r = s1 / 2 with int(pi) = 3 points.
  EXPECT_NEAR(std::hypot(b.arrays.at(0)[0], b.arrays.at(0)[1]), 0.05, 1e-6);
  EXPECT_NEAR(std::hypot(b.arrays.at(3)[0], b.arrays.at(3)[1]), 0.15, 1e-6);
}

TEST(SphPipe, LengthDecidesDiskOrLayers) {
  struct Case {
    double length;
    int32_t dimension;
    int64_t layers;  // distinct axial positions
  };
  const Case cases[] = {{0.15, 2, 1}, {0.05, 3, 0}, {0.25, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const Built b = build(kGeoPipe, {0, 0, 0, 0, 0, c.length, 0.5, 0, 0.5, 0}, 0.1, 0.1, 0.1);
    EXPECT_EQ(b.fill.dimension, c.dimension);
    EXPECT_EQ(b.n1, b.n2);
    std::vector<float> z;
    for (size_t i = 0; i < b.arrays.id.size(); ++i)
      if (std::find(z.begin(), z.end(), b.arrays.at(i)[2]) == z.end()) z.push_back(b.arrays.at(i)[2]);
    EXPECT_EQ(static_cast<int64_t>(z.size()), c.layers);
    if (c.dimension == 2) {
      EXPECT_EQ(z[0], 0.0f);  // the disk lies in the plane of the first end
      EXPECT_NEAR(b.arrays.mass() / (1000.0 * kPi * 0.25), 1.0, 0.02);  // rho0 A, no thickness
    }
  }
}

TEST(SphPipe, NoCellAcrossThePipeIsAnInvalidSpacing) {
  // Square mode below two spacings across, and rings of no width: no
  // particle and no smoothing length (the step would divide by zero).
  SphCreationRules square;
  square.symmetry = {0, 0, 1};
  const Built thin = build(kGeoPipe, {0, 0, 0, 0, 0, 1, 0.05, 0, 0.05, 0}, 0.1, 0.1, 0.1, square);
  const Built empty = build(kGeoPipe, {0, 0, 0, 0, 0, 1, 0.5, 0.5, 0.5, 0.5}, 0.1, 0.1, 0.1);
  for (const Built* b : {&thin, &empty}) {
    EXPECT_TRUE(b->fill.invalid);
    EXPECT_EQ(b->fill.h, 0.0f);
    EXPECT_EQ(b->n1, 0);
  }
  // A thin pipe in rings is one line of particles per layer ring (factor 2).
  const Built line = build(kGeoPipe, {0, 0, 0, 0, 0, 1, 0.05, 0, 0.05, 0}, 0.1, 0.1, 0.1);
  EXPECT_FALSE(line.fill.invalid);
  EXPECT_EQ(line.fill.factor, 2.0);
  EXPECT_EQ(line.n2, 10 * 3);
}

TEST(SphPipe, SymmetryPlaneFillsASquareLattice) {
  SphCreationRules rules;
  rules.symmetry = {1, 0, 0};
  const Built b = build(kGeoPipe, {0, 0, 0, 0, 0, 1, 1, 0, 1, 0}, 0.1, 0.1, 0.1, rules);
  EXPECT_FALSE(b.ring_after);
  ASSERT_GT(b.n2, 0);
  // Square cells of 0.1 centred at odd twentieths; half the pipe (x > 0).
  for (size_t i = 0; i < b.arrays.id.size(); ++i) {
    const auto x = b.arrays.at(i);
    EXPECT_GT(x[0], 0.0f);
    EXPECT_TRUE(on_grid(x[1], 0.05, 0.1)) << x[1];
    EXPECT_FLOAT_EQ(b.arrays.velo[4 * i + 3], 1.0f);  // rho0 d d dl
  }
  EXPECT_NEAR(b.arrays.mass() / (1000.0 * kPi / 2.0), 1.0, 0.02);
}

TEST(SphPipe, ConeIsFilledBetweenItsInterpolatedRadii) {
  const double l = 2.0, r1 = 1.0, r2 = 0.5;
  const double volume = kPi * l * (r1 * r1 + r1 * r2 + r2 * r2) / 3.0;
  // Rings, and the square lattice (the z = 0 plane keeps half the cone).
  for (int32_t square = 0; square <= 1; ++square) {
    SCOPED_TRACE(square);
    SphCreationRules rules;
    rules.symmetry = {0, 0, square};
    const Built b = build(kGeoPipe, {0, 0, 0, l, 0, 0, r1, 0, r2, 0}, 0.05, 0.05, 0.05, rules);
    EXPECT_EQ(b.n1, b.n2);
    EXPECT_NEAR(b.arrays.mass() / (1000.0 * volume / (1 + square)), 1.0, 0.02);
    for (size_t i = 0; i < b.arrays.id.size(); ++i) {
      const auto x = b.arrays.at(i);
      EXPECT_LE(std::hypot(x[1], x[2]), (1.0 - x[0] / l) * r1 + x[0] / l * r2 + 1e-4);
    }
  }
}

TEST(SphPipe, RingTurnsAreTheSameInBothPassesAndForAnyThreadCount) {
  const std::vector<double> pipe{0, 0, 0, 1, 1, 1, 0.6, 0.2, 0.4, 0.1};
  const int threads = omp_get_max_threads();
  // Layers of more than 4096 candidates are tested in parallel.
  for (int32_t type : {kGeoPipe, kGeoSphere}) {
    SCOPED_TRACE(type);
    auto row = [&] {
      return type == kGeoPipe ? build(kGeoPipe, pipe, 0.1, 0.01, 0.1)
                              : build(kGeoSphere, {0, 0, 0, 1, 0.3}, 0.02, 0.02, 0.02);
    };
    omp_set_num_threads(1);
    const Built one = row();
    omp_set_num_threads(8);
    const Built eight = row();
    omp_set_num_threads(threads);
    ASSERT_GT(one.n2, 0);
    EXPECT_EQ(one.n1, one.n2);
    ASSERT_EQ(one.n2, eight.n2);
    EXPECT_EQ(0, std::memcmp(one.arrays.coord.data(), eight.arrays.coord.data(),
                             one.arrays.coord.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(one.arrays.velo.data(), eight.arrays.velo.data(),
                             one.arrays.velo.size() * sizeof(float)));
  }
  // The layers of a row are turned each by its own random amount: the first
  // points of the first two layers of a full pipe along z differ in angle.
  const Built z = build(kGeoPipe, {0, 0, 0, 0, 0, 1, 0.5, 0, 0.5, 0}, 0.1, 0.1, 0.1);
  size_t second = 0;
  while (z.arrays.at(second)[2] == z.arrays.at(0)[2]) ++second;
  const auto a = z.arrays.at(0), c = z.arrays.at(second);
  EXPECT_NEAR(std::hypot(a[0], a[1]), std::hypot(c[0], c[1]), 1e-6);
  EXPECT_GT(std::abs(std::atan2(a[1], a[0]) - std::atan2(c[1], c[0])), 1e-3);
}

// ---- Emitters ----------------------------------------------------------------------------

SphRowValues emitter(int32_t code) {
  SphRowValues r;
  r.rho0 = 1000.0f, r.row = 1, r.part = 3, r.emitter = true, r.emitter_code = code;
  return r;
}

TEST(SphEmitter, BoxFillsFromItsEmitterSide) {
  struct Case {
    int32_t code;
    std::array<float, 3> first;
  };
  const Case cases[] = {{1, {0.95f, 0.05f, 0.05f}}, {2, {0.05f, 0.95f, 0.05f}},
                        {3, {0.05f, 0.05f, 0.95f}}, {4, {0.05f, 0.05f, 0.05f}},
                        {0, {0.05f, 0.05f, 0.05f}}, {-1, {0.05f, 0.05f, 0.05f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const Built b = build(kGeoBox, {0, 0, 0, 1, 1, 1}, 0.1, 0.1, 0.1, {}, emitter(c.code));
    ASSERT_EQ(b.n2, 1000);
    EXPECT_EQ(b.n1, b.n2);
    EXPECT_EQ(b.arrays.at(0), c.first);
    for (int32_t f : b.arrays.fail) EXPECT_EQ(f, 2);
  }
}

TEST(SphEmitter, PipeSidesFillFromTheirEndOrCorner) {
  const std::vector<double> pipe{0, 0, 0, 0, 0, 1, 0.5, 0, 0.5, 0};
  const Built plain = build(kGeoPipe, pipe, 0.1, 0.1, 0.1);
  const Built side1 = build(kGeoPipe, pipe, 0.1, 0.1, 0.1, {}, emitter(1));
  ASSERT_EQ(side1.n2, plain.n2);
  EXPECT_EQ(side1.n1, side1.n2);
  EXPECT_TRUE(side1.ring_after);
  EXPECT_FLOAT_EQ(side1.arrays.at(0)[2], 0.95f);  // the layer at the p2 end first
  for (int32_t f : side1.arrays.fail) EXPECT_EQ(f, 2);
  for (int32_t side = 2; side <= 6; ++side) {
    SCOPED_TRACE(side);
    const Built b = build(kGeoPipe, pipe, 0.1, 0.1, 0.1, {}, emitter(side));
    EXPECT_FALSE(b.ring_after);  // later pipe rows fill squares
    ASSERT_GT(b.n2, 0);
    EXPECT_EQ(b.n1, b.n2);
    // Square cells from the corner (-R, -R) without the half-cell offset.
    for (size_t i = 0; i < b.arrays.id.size(); ++i) {
      const auto x = b.arrays.at(i);
      EXPECT_TRUE(on_grid(x[0], 0.0, 0.1) && on_grid(x[1], 0.0, 0.1)) << x[0] << " " << x[1];
      EXPECT_LE(std::hypot(x[0], x[1]), 0.5 * (1 + 1e-5));
    }
    EXPECT_NEAR(b.arrays.mass() / (1000.0 * kPi * 0.25), 1.0, 0.05);
    // Along z the cross-section axes are b1 = -y and b2 = x.
    const auto first = b.arrays.at(0);
    const float u = -first[1], v = first[0];
    if (side == 2) EXPECT_FLOAT_EQ(u, 0.4f);   // u from its last column
    if (side >= 3) EXPECT_FLOAT_EQ(u, -0.5f);  // the first column from the corner
    if (side >= 3) EXPECT_FLOAT_EQ(v, 0.0f);
    // The second column: v from its last row (side 3) or from -R.
    const float v2 = b.arrays.at(1)[0];
    if (side == 3) EXPECT_FLOAT_EQ(v2, 0.3f);
    if (side >= 4) EXPECT_FLOAT_EQ(v2, -0.3f);
    EXPECT_FLOAT_EQ(first[2], 0.05f);
  }
}

TEST(SphEmitterDeathTest, PipeSideOutsideOneToSixStops) {
  const std::vector<double> pipe{0, 0, 0, 0, 0, 1, 0.5, 0, 0.5, 0};
  for (int32_t side : {7, 0, -1})
    EXPECT_EXIT(build(kGeoPipe, pipe, 0.1, 0.1, 0.1, {}, emitter(side)),
                testing::ExitedWithCode(1), "")
        << side;
}

}  // namespace
