// Quadrature points of contact faces: the triangle rules and the
// Gauss-Legendre rules integrate polynomials to their degree, the point
// counts follow the face code, accuracy level, aspect and exterior flag, and
// the edge codes and sharp-edge points sit where the contact expects them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "contact/contact_surfaces.h"

namespace {

std::unique_ptr<FacePointList> points(int32_t code, int32_t k1, int32_t k2, int32_t level,
                                      int32_t sharp, int32_t exterior) {
  auto list = std::make_unique<FacePointList>();
  csup_face_quad_list_(code, k1, k2, level, sharp, exterior, *list);
  return list;
}

double factorial(int n) {
  double f = 1.0;
  for (int k = 2; k <= n; ++k) f *= k;
  return f;
}

// Mean of xi^p eta^q over the triangle (0,0), (1,0), (0,1).
double triangle_mean(int p, int q) {
  return 2.0 * factorial(p) * factorial(q) / factorial(p + q + 2);
}

double worst_triangle_error(const FacePointList& list, int degree) {
  double worst = 0.0;
  for (int d = 0; d <= degree; ++d)
    for (int p = 0; p <= d; ++p) {
      const int q = d - p;
      double sum = 0.0;
      for (int i = 0; i < list.count; ++i)
        sum += list.points[i].weight * std::pow(list.points[i].xi, p) *
               std::pow(list.points[i].eta, q);
      worst = std::max(worst, std::abs(sum - triangle_mean(p, q)));
    }
  return worst;
}

TEST(SurfacesQuadrature, TriangleRulesIntegrateToTheirDegree) {
  // The 12-point rule to degree 6, the 19-point rule to degree 8.
  const auto a = points(1, 1, 1, 2, 0, 1);
  ASSERT_EQ(a->count, 12);
  EXPECT_LT(worst_triangle_error(*a, 6), 1e-6);
  const auto b = points(1, 2, 2, 3, 0, 1);
  ASSERT_EQ(b->count, 19);
  EXPECT_LT(worst_triangle_error(*b, 8), 1e-6);
}

TEST(SurfacesQuadrature, NineteenPointRuleHasTheSecondMomentRight) {
  // The weights belong to these points: the mean of xi^2 is 1/6 (weights of
  // the degree-9 rule with other points give 3 % more).
  const auto b = points(1, 2, 2, 3, 0, 1);
  double m2 = 0.0, sum = 0.0;
  for (int i = 0; i < b->count; ++i) {
    m2 += b->points[i].weight * b->points[i].xi * b->points[i].xi;
    sum += b->points[i].weight;
  }
  EXPECT_NEAR(m2, 1.0 / 6.0, 1e-6);
  EXPECT_NEAR(sum, 1.0, 1e-6);
  EXPECT_EQ(b->points[0].weight, static_cast<double>(0.03786118f));
  EXPECT_EQ(b->points[18].weight, static_cast<double>(0.03750973f));
}

TEST(SurfacesQuadrature, GaussRulesIntegrateToDegreeTwoNMinusOne) {
  for (int32_t n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 18, 24, 48}) {
    const auto rule = gauss_legendre_rule_(n);
    ASSERT_EQ(static_cast<int32_t>(rule.size()), n);
    for (int32_t i = 1; i < n; ++i) EXPECT_LT(rule[i - 1].x, rule[i].x) << n;
    for (int d = 0; d <= 2 * n; ++d) {
      double sum = 0.0;
      for (const GaussPoint& g : rule) sum += g.w * std::pow(g.x, d);
      const double exact = d % 2 == 0 ? 2.0 / (d + 1) : 0.0;
      if (d < 2 * n)
        EXPECT_NEAR(sum, exact, 1e-14) << n << " points, degree " << d;
      else if (n <= 8)  // the degree is not higher
        EXPECT_GT(std::abs(sum - exact), 1e-9) << n << " points, degree " << d;
    }
  }
  EXPECT_TRUE(gauss_legendre_rule_(13).empty());
  EXPECT_TRUE(gauss_legendre_rule_(0).empty());
}

TEST(SurfacesQuadrature, AvailableOrders) {
  const int32_t cases[][2] = {{-3, 1},  {1, 1},   {12, 12}, {13, 18},  {18, 18},
                              {19, 24}, {24, 24}, {25, 48}, {1000, 48}};
  for (const auto& c : cases) EXPECT_EQ(available_gauss_order_(c[0]), c[1]) << c[0];
}

struct CountCase {
  int32_t code, k1, k2, level, sharp, exterior;
  int32_t count, d, c;
};

TEST(SurfacesQuadrature, PointCountsByCodeLevelAspectAndSide) {
  const CountCase cases[] = {
      {2, 1, 1, 2, 0, 1, 9, 3, 3},               // linear quadrilateral, level 2
      {2, 1, 1, 1, 0, 1, 4, 2, 2},               // level 1, exterior face
      {2, 1, 1, 1, 0, 0, 1, 1, 1},               // level 1, interior face
      {2, 2, 1, 3, 0, 1, 28, 7, 4},              // twice as long in xi, level 3
      {2, 1, 3, 3, 0, 1, 10 * 4, 4, 10},         // three times as long in eta
      {4, 1, 1, 6, 0, 1, 49, 7, 7},              // quadratic square, level 6
      {4, 1, 1, 12, 0, 1, 324, 18, 18},          // level 12: 13 raised to 18
      {6, 1, 1, 2, 0, 1, 16, 4, 4},              // cubic, level 2
      {6, 1, 1, 1, 0, 0, 4, 2, 2},               // cubic interior, level 1
      {2, 1, 1, 23, 0, 1, 576, 24, 24},          // 24 points
      {2, 1, 1, 30, 0, 1, 2304, 48, 48},         // above 24: 48
      {2, 40, 40, 2, 1, 1, 2304 + 192, 48, 48},  // the largest list
      {2, 1, 1, 2, 1, 1, 9 + 12, 3, 3},          // sharp-edge points: 2 (d + c)
      {2, 1, 1, 0, 0, 0, 1, 1, 1},               // a level below 1 counts as 1
      {1, 1, 1, 2, 0, 1, 12, 0, 0},              // triangles: 12-point rule
      {3, 2, 2, 3, 0, 1, 19, 0, 0},              // 19-point rule
      {5, 1, 1, 1, 1, 0, 15, 0, 0},              // 12 + 3 sharp-edge points
  };
  for (const CountCase& c : cases) {
    const auto list = points(c.code, c.k1, c.k2, c.level, c.sharp, c.exterior);
    EXPECT_EQ(list->count, c.count) << "code " << c.code << " level " << c.level;
    EXPECT_EQ(list->xi_points, c.d) << "code " << c.code << " level " << c.level;
    EXPECT_EQ(list->eta_points, c.c) << "code " << c.code << " level " << c.level;
  }
}

TEST(SurfacesQuadrature, ScaleOfThePointInTriangleTest) {
  const double scale[] = {4.0, 2.0, 1.0, 0.5, 0.44444444, 0.22222222};
  for (int32_t code = 1; code <= 6; ++code)
    EXPECT_EQ(points(code, 1, 1, 2, 0, 1)->scale, scale[code - 1]) << code;
}

TEST(SurfacesQuadrature, TensorPointsRunXiOuterWithWeightsSummingToOne) {
  const auto list = points(2, 1, 1, 2, 0, 1);
  const auto g = gauss_legendre_rule_(3);
  double sum = 0.0;
  for (int j = 0; j < 3; ++j)
    for (int l = 0; l < 3; ++l) {
      const FacePoint& p = list->points[3 * j + l];
      EXPECT_EQ(p.xi, g[j].x);
      EXPECT_EQ(p.eta, g[l].x);
      EXPECT_DOUBLE_EQ(p.weight, 0.25 * g[j].w * g[l].w);
      sum += p.weight;
    }
  EXPECT_NEAR(sum, 1.0, 1e-15);
}

TEST(SurfacesQuadrature, TensorEdgeCodesListTheXiEdgeFirst) {
  // 3 x 3 points: xi-edge 4 at j = 1, 2 at j = 3; eta-edge 1 at l = 1, 3 at l = 3.
  const auto list = points(2, 1, 1, 2, 0, 1);
  const int32_t expected[9][2] = {{4, 1}, {4, 0}, {4, 3}, {1, 0}, {0, 0},
                                  {3, 0}, {2, 1}, {2, 0}, {2, 3}};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(list->points[i].edge[0], expected[i][0]) << i;
    EXPECT_EQ(list->points[i].edge[1], expected[i][1]) << i;
  }
  // One point in each direction: it is next to edges 4 and 1 only.
  const auto one = points(2, 1, 1, 1, 0, 0);
  EXPECT_EQ(one->points[0].edge[0], 4);
  EXPECT_EQ(one->points[0].edge[1], 1);
}

TEST(SurfacesQuadrature, QuadrilateralSharpEdgePoints) {
  // 2 x 2 points, then per xi point the pair on eta = -1, 1, then per eta
  // point the pair on xi = -1, 1; weight 0.01 in single precision.
  const auto list = points(2, 1, 1, 1, 1, 1);
  ASSERT_EQ(list->count, 12);
  const double g = gauss_legendre_rule_(2)[1].x;
  struct Expected {
    double xi, eta;
    int32_t a, b;
  };
  const Expected sharp[8] = {{-g, -1, 4, 1}, {-g, 1, 4, 3}, {g, -1, 2, 1}, {g, 1, 2, 3},
                             {-1, -g, 4, 1}, {1, -g, 2, 1}, {-1, g, 4, 3}, {1, g, 2, 3}};
  for (int i = 0; i < 8; ++i) {
    const FacePoint& p = list->points[4 + i];
    EXPECT_DOUBLE_EQ(p.xi, sharp[i].xi) << i;
    EXPECT_DOUBLE_EQ(p.eta, sharp[i].eta) << i;
    EXPECT_EQ(p.edge[0], sharp[i].a) << i;
    EXPECT_EQ(p.edge[1], sharp[i].b) << i;
    EXPECT_EQ(p.weight, 0.009999999776482582) << i;
  }
  // Inner points of a row carry one code.
  const auto three = points(2, 1, 1, 2, 1, 1);
  EXPECT_EQ(three->points[9 + 2].edge[0], 1);
  EXPECT_EQ(three->points[9 + 2].edge[1], 0);
  EXPECT_EQ(three->points[9 + 8].edge[0], 4);
  EXPECT_EQ(three->points[9 + 8].edge[1], 0);
}

TEST(SurfacesQuadrature, TriangleEdgeCodesNameTheNearEdges) {
  // A code is given for every area coordinate below 0.1: 1 for zeta, 2 for
  // xi, 3 for eta; corner points list both in the stated order.
  for (int32_t k1 : {1, 2}) {
    const auto list = points(1, k1, k1, k1 + 1, 1, 1);
    for (int i = 0; i < list->count; ++i) {
      const FacePoint& p = list->points[i];
      const double coordinate[4] = {0.0, 1.0 - p.xi - p.eta, p.xi, p.eta};
      std::set<int32_t> near, coded;
      for (int32_t e = 1; e <= 3; ++e)
        if (coordinate[e] < 0.1) near.insert(e);
      for (int32_t e : p.edge)
        if (e != 0) coded.insert(e);
      EXPECT_EQ(near, coded) << "rule " << k1 << " point " << i + 1;
    }
  }
  const auto a = points(1, 1, 1, 2, 0, 1);
  const int32_t corner_a[3][2] = {{1, 3}, {2, 1}, {3, 2}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a->points[i].edge[0], corner_a[i][0]);
    EXPECT_EQ(a->points[i].edge[1], corner_a[i][1]);
  }
  const auto b = points(1, 2, 2, 3, 0, 1);
  const int32_t corner_b[3][2] = {{3, 1}, {1, 2}, {2, 3}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b->points[10 + i].edge[0], corner_b[i][0]);
    EXPECT_EQ(b->points[10 + i].edge[1], corner_b[i][1]);
  }
}

TEST(SurfacesQuadrature, TriangleSharpEdgePointsAreTheEdgeMidpoints) {
  const auto list = points(1, 1, 1, 2, 1, 1);
  ASSERT_EQ(list->count, 15);
  const double mid[3][3] = {{0.0, 0.5, 2}, {0.5, 0.0, 3}, {0.5, 0.5, 1}};
  for (int i = 0; i < 3; ++i) {
    const FacePoint& p = list->points[12 + i];
    EXPECT_EQ(p.xi, mid[i][0]);
    EXPECT_EQ(p.eta, mid[i][1]);
    EXPECT_EQ(p.edge[0], static_cast<int32_t>(mid[i][2]));
    EXPECT_EQ(p.weight, static_cast<double>(0.01f));
  }
}

}  // namespace
