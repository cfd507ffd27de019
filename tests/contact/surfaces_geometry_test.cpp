// Geometry of one contact triangle: unit normal and area, and the edge
// heights whose unit vectors give back the barycentric coordinates of any
// point in the triangle's plane.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "contact/contact_geometry.h"

namespace {

TEST(SurfacesGeometry, NormalAndAreaOfKnownTriangles) {
  struct Case {
    double x1[3], x2[3], x3[3];
    double n[3], area;
  };
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, 0.5},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, -1}, 0.5},  // the reversed corners
      {{0, 0, 3}, {0, 4, 0}, {0, 0, 0}, {-1, 0, 0}, 6.0},  // 3-4-5 triangle
      {{2, 2, 5}, {1, 3, 5}, {1, 2, 5}, {0, 0, 1}, 0.5},   // shifted
      {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}, 0.0},   // collinear: no normal
  };
  for (const Case& c : cases) {
    double n[3], area;
    csup_triangle_normal_and_area_(c.x1, c.x2, c.x3, n, area);
    EXPECT_DOUBLE_EQ(area, c.area);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], c.n[i], 1e-15) << i;
  }
}

TEST(SurfacesGeometry, HeightsReproduceBarycentricCoordinates) {
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int trial = 0; trial < 200; ++trial) {
    double x[3][3];
    for (auto& p : x)
      for (double& v : p) v = 10.0 * u(random);
    double n[3], area;
    csup_triangle_normal_and_area_(x[0], x[1], x[2], n, area);
    ASSERT_GT(area, 1e-6);
    double h[3][4];
    csup_triangle_height_(x[0], x[1], x[2], n, area, h[0], h[1], h[2]);
    // A point of the plane from random barycentric coordinates (inside and outside).
    const double l1 = 2.0 * u(random), l2 = 2.0 * u(random), l3 = 1.0 - l1 - l2;
    double p[3];
    for (int i = 0; i < 3; ++i) p[i] = l1 * x[0][i] + l2 * x[1][i] + l3 * x[2][i];
    // lambda_k = u_k . (p - a point on the edge opposite corner k) / h_k.
    const double* on_edge[3] = {x[2], x[2], x[0]};
    const double expected[3] = {l1, l2, l3};
    for (int k = 0; k < 3; ++k) {
      double d = 0.0;
      for (int i = 0; i < 3; ++i) d += h[k][i] * (p[i] - on_edge[k][i]);
      EXPECT_NEAR(d / h[k][3], expected[k], 1e-12) << "trial " << trial << " corner " << k + 1;
      // Unit vectors in the plane; the height is the corner's distance.
      EXPECT_NEAR(h[k][0] * h[k][0] + h[k][1] * h[k][1] + h[k][2] * h[k][2], 1.0, 1e-12);
      EXPECT_NEAR(h[k][0] * n[0] + h[k][1] * n[1] + h[k][2] * n[2], 0.0, 1e-12);
    }
  }
}

TEST(SurfacesGeometry, HeightsOfARightTriangle) {
  const double x1[3] = {3, 0, 0}, x2[3] = {0, 4, 0}, x3[3] = {0, 0, 0};
  double n[3], area, h1[4], h2[4], h3[4];
  csup_triangle_normal_and_area_(x1, x2, x3, n, area);
  csup_triangle_height_(x1, x2, x3, n, area, h1, h2, h3);
  const double expected[3][4] = {{1, 0, 0, 3}, {0, 1, 0, 4}, {-0.8, -0.6, 0, 2.4}};
  const double* h[3] = {h1, h2, h3};
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(h[k][i], expected[k][i], 1e-15) << k << " " << i;
}

}  // namespace
