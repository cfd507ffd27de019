// The batch point-in-polyhedron test against closed forms: convex solids
// against their half-spaces on random points, the volume of a triangulated
// sphere on a lattice, points on and near faces, degenerate surfaces and the
// independence of the thread count.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include "sph/services/sph_services.h"
#include "sph/surfaces.h"

namespace {

using sph_test::Surface;
using sph_test::Vec;

struct Points {
  std::vector<double> x, y, z;
  void add(const Vec& p) { x.push_back(p[0]), y.push_back(p[1]), z.push_back(p[2]); }
  int32_t n() const { return static_cast<int32_t>(x.size()); }
};

std::array<std::vector<int32_t>, 3> classify(Surface s, const Points& p) {
  std::array<std::vector<int32_t>, 3> flags;
  sph::inpolyedron_three_axes_(0, s.ntri(), p.n(), s.x, s.y, s.z, s.triangles, s.nx, s.ny, s.nz,
                               p.x, p.y, p.z, flags);
  return flags;
}

// Random points with their truth and distance from the surface.
struct Case {
  const char* name;
  Surface surface;
  // Signed measure: < 0 inside; |value| bounds the distance from below.
  std::function<double(const Vec&)> level;
  std::function<Vec(const Vec&)> place;
};

}  // namespace

// A triangulated cube and a tilted octahedron agree with their half-spaces on
// 10^5 random points in each axis run, except within 1e-9 of the surface.
TEST(PointInPolyhedron, ConvexSolidsAgreeWithHalfSpaces) {
  const Case cases[] = {
      {"cube", sph_test::cube(-1.0, 1.0),
       [](const Vec& p) {
         return std::max({std::abs(p[0]), std::abs(p[1]), std::abs(p[2])}) - 1.0;
       },
       [](const Vec& p) { return p; }},
      {"tilted octahedron", sph_test::tilted_octahedron(),
       [](const Vec& p) {
         return (std::abs(p[0]) + std::abs(p[1]) + std::abs(p[2]) - 1.0) / std::sqrt(3.0);
       },
       [](const Vec& p) { return sph_test::tilt(p); }},
  };
  for (const Case& c : cases) {
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> u(-1.5, 1.5);
    Points p;
    std::vector<double> level;
    for (int i = 0; i < 100000; ++i) {
      const Vec q{u(random), u(random), u(random)};
      level.push_back(c.level(q));
      p.add(c.place(q));
    }
    const auto flags = classify(c.surface, p);
    for (int run = 0; run < 3; ++run) {
      int64_t wrong = 0, decided = 0;
      for (size_t i = 0; i < level.size(); ++i) {
        if (std::abs(level[i]) < 1e-9) continue;
        ++decided;
        wrong += flags[static_cast<size_t>(run)][i] != (level[i] < 0.0 ? 1 : 0);
      }
      EXPECT_EQ(wrong, 0) << c.name << ", run " << run + 1;
      EXPECT_GT(decided, 99000) << c.name;
    }
  }
}

// The unit sphere of 9,800 triangles: inside count x cell volume on the cell
// centres of pitch 0.02 gives 4 pi / 3 within 1 % in every run and for the
// three runs combined; the flags are the same on 1 and 8 threads.
TEST(PointInPolyhedron, SphereVolumeAndThreadCount) {
  const Surface s = sph_test::sphere(50, 100);
  const double h = 0.02;
  Points p;
  const int m = 110;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j)
      for (int k = 0; k < m; ++k)
        p.add({-1.1 + (i + 0.5) * h, -1.1 + (j + 0.5) * h, -1.1 + (k + 0.5) * h});
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  const auto one = classify(s, p);
  omp_set_num_threads(8);
  const auto eight = classify(s, p);
  omp_set_num_threads(saved);
  const double exact = 4.0 * std::numbers::pi / 3.0;
  int64_t all = 0;
  for (int run = 0; run < 3; ++run) {
    EXPECT_EQ(one[static_cast<size_t>(run)], eight[static_cast<size_t>(run)]) << "run " << run;
    int64_t count = 0;
    for (int32_t f : one[static_cast<size_t>(run)]) count += f;
    EXPECT_NEAR(count * h * h * h, exact, 0.01 * exact) << "run " << run + 1;
  }
  for (size_t i = 0; i < one[0].size(); ++i) all += one[0][i] & one[1][i] & one[2][i];
  EXPECT_NEAR(all * h * h * h, exact, 0.01 * exact);
}

// Points on and beside the faces of the cube [-1, 1]^3 in the run along z.
TEST(PointInPolyhedron, PointsOnAndNearFaces) {
  struct Row {
    const char* what;
    Vec p;
    int32_t inside;
  };
  const Row rows[] = {
      {"on the top face", {0.3, 0.2, 1.0}, 1},
      {"on the bottom face", {0.3, -0.2, -1.0}, 1},
      {"just above the top", {0.3, 0.2, 1.0 + 1e-9}, 0},
      {"just below the top", {0.3, 0.2, 1.0 - 1e-9}, 1},
      {"under the diagonal of two triangles", {0.25, 0.25, 0.5}, 1},
      {"under a corner", {1.0, 1.0, 0.0}, 1},
      {"beside the cube", {1.0 + 1e-9, 0.0, 0.0}, 0},
      {"far outside the grid", {1e30, -1e30, 0.0}, 0},
  };
  Points p;
  for (const Row& r : rows) p.add(r.p);
  Surface s = sph_test::cube(-1.0, 1.0);
  std::vector<int32_t> inside(std::size(rows), -1);
  sph::inpolyedron_(0, s.ntri(), p.n(), s.x, s.y, s.z, s.triangles, s.nx, s.ny, s.nz, p.x, p.y, p.z,
                    inside);
  for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(inside[i], rows[i].inside) << rows[i].what;
  // Reversed normals swap inside and outside, except on the surface (still
  // inside) and outside every box (still outside).
  s.reverse_normals();
  sph::inpolyedron_(0, s.ntri(), p.n(), s.x, s.y, s.z, s.triangles, s.nx, s.ny, s.nz, p.x, p.y, p.z,
                    inside);
  const int32_t reversed[] = {1, 1, 1, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(inside[i], reversed[i]) << rows[i].what;
}

// Surfaces that decide nothing along z: only vertical triangles, an empty
// list, and a flat square in the plane x = 0 (a zero-width projection, one
// box along x), which along x still decides by its normal.
TEST(PointInPolyhedron, DegenerateSurfaces) {
  Points p;
  p.add({0.0, 0.0, 0.0});
  p.add({-0.5, 0.1, 0.2});
  p.add({0.5, 0.1, 0.2});
  Surface cube = sph_test::cube(-1.0, 1.0), vertical;
  vertical.x = cube.x, vertical.y = cube.y, vertical.z = cube.z;
  for (int32_t t = 0; t < cube.ntri(); ++t) {
    if (cube.nz[static_cast<size_t>(t)] != 0.0) continue;
    for (int c = 0; c < 3; ++c) vertical.triangles.push_back(cube.triangles[3 * t + c]);
    vertical.nx.push_back(cube.nx[t]), vertical.ny.push_back(cube.ny[t]);
    vertical.nz.push_back(0.0);
  }
  ASSERT_EQ(vertical.ntri(), 8);
  std::vector<int32_t> inside(3, -1);
  sph::inpolyedron_(0, vertical.ntri(), p.n(), vertical.x, vertical.y, vertical.z,
                    vertical.triangles, vertical.nx, vertical.ny, vertical.nz, p.x, p.y, p.z,
                    inside);
  EXPECT_EQ(inside, std::vector<int32_t>(3, 0)) << "vertical triangles only";
  std::fill(inside.begin(), inside.end(), -1);
  sph::inpolyedron_(0, 0, p.n(), cube.x, cube.y, cube.z, cube.triangles, cube.nx, cube.ny, cube.nz,
                    p.x, p.y, p.z, inside);
  EXPECT_EQ(inside, std::vector<int32_t>(3, 0)) << "empty list";
  Surface flat;
  for (const Vec& c : {Vec{0, -1, -1}, Vec{0, 1, -1}, Vec{0, 1, 1}, Vec{0, -1, 1}})
    flat.add_node(c);
  flat.triangles = {1, 2, 3, 1, 3, 4};
  flat.nx = {1.0, 1.0}, flat.ny = {0.0, 0.0}, flat.nz = {0.0, 0.0};
  const auto flags = classify(flat, p);
  EXPECT_EQ(flags[0], std::vector<int32_t>(3, 0)) << "along z";
  EXPECT_EQ(flags[1], (std::vector<int32_t>{1, 1, 0})) << "along x";
  EXPECT_EQ(flags[2], std::vector<int32_t>(3, 0)) << "along y";
  const std::array<double, 4> line{0.0, -1.0, 0.0, 1.0};
  const sph::Box2tGrid g = sph::box2t_grid_(line, 4);
  EXPECT_EQ(g.nx, 1);
  EXPECT_EQ(g.ny, 4);
  EXPECT_GT(g.dx, 0.0);
}

// The map lists every box's triangles in increasing number; the capacity is
// the fullest box; clockwise triangles are turned in the caller's list.
TEST(PointInPolyhedron, MapAndOrientation) {
  Surface s = sph_test::sphere(10, 20);
  const std::array<double, 4> rect{-1.0, -1.0, 1.0, 1.0};
  sph::sortcounterclockwise_(s.ntri(), s.triangles, s.x, s.y);
  for (int32_t t = 0; t < s.ntri(); ++t) {
    const Vec a = s.node(s.triangles[3 * t]), b = s.node(s.triangles[3 * t + 1]),
              c = s.node(s.triangles[3 * t + 2]);
    const double cx = (a[0] + b[0] + c[0]) / 3.0, cy = (a[1] + b[1] + c[1]) / 3.0;
    EXPECT_GE((a[0] - cx) * (b[1] - cy) - (a[1] - cy) * (b[0] - cx), 0.0) << t;
  }
  int64_t nb = 0;
  int32_t capacity = 0;
  std::vector<int32_t> counts, map;
  std::vector<int64_t> start;
  sph::evalbox2tmap_(s.ntri(), nb, s.x, s.y, s.triangles, s.nz, rect, capacity, counts);
  EXPECT_EQ(nb, static_cast<int64_t>(counts.size()));
  EXPECT_EQ(capacity, *std::max_element(counts.begin(), counts.end()));
  const std::vector<int32_t> first = counts;
  sph::getbox2tmap_(s.ntri(), nb, s.x, s.y, s.triangles, s.nz, rect, map, counts, start, capacity);
  EXPECT_EQ(counts, first);
  for (int64_t b = 0; b < nb; ++b)
    EXPECT_TRUE(std::is_sorted(map.begin() + start[b], map.begin() + start[b + 1])) << b;
  // Every non-vertical triangle is listed somewhere.
  std::vector<int32_t> seen(static_cast<size_t>(s.ntri()), 0);
  for (int32_t t : map) seen[static_cast<size_t>(t)] = 1;
  for (int32_t t = 0; t < s.ntri(); ++t)
    if (std::abs(s.nz[t]) >= 1e-11) EXPECT_EQ(seen[t], 1) << t;
}
