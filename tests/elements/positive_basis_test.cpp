// The positive face basis: non-negative on the face, a partition of unity,
// 1 at its own corner and 0 at the other corners, for every face type code.
#include <gtest/gtest.h>

#include <random>

#include "element_classes.h"
#include "shape_functions.h"

namespace {

// Corner positions: area coordinates of triangles, (s, t) of quadrilaterals.
constexpr double kTriCorner[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
constexpr double kQuadCorner[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};

class PositiveBasis : public testing::TestWithParam<int32_t> {};

TEST_P(PositiveBasis, NonNegativePartitionOfUnityInsideTheFace) {
  const int32_t code = GetParam();
  const int n = kFaceTypeNodes[code];
  std::mt19937 random(7 + code);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int trial = 0; trial < 200; ++trial) {
    double pt[3];
    if (is_triangle_face_type(code)) {
      double a = u(random), b = u(random);
      if (a + b > 1.0) a = 1.0 - a, b = 1.0 - b;
      pt[0] = a, pt[1] = b, pt[2] = 1.0 - a - b;
    } else {
      pt[0] = 2.0 * u(random) - 1.0, pt[1] = 2.0 * u(random) - 1.0, pt[2] = 0.0;
    }
    double values[16];
    shapefun_b_(pt, code, values);
    double sum = 0.0;
    for (int k = 0; k < n; ++k) {
      EXPECT_GE(values[k], 0.0) << "code " << code << " node " << k + 1;
      sum += values[k];
    }
    EXPECT_NEAR(sum, 1.0, 1e-14) << "code " << code;
  }
}

TEST_P(PositiveBasis, OneAtItsOwnCornerZeroAtTheOthers) {
  const int32_t code = GetParam();
  const int n = kFaceTypeNodes[code];
  const int corners = is_triangle_face_type(code) ? 3 : 4;
  for (int c = 0; c < corners; ++c) {
    const double* pt = is_triangle_face_type(code) ? kTriCorner[c] : kQuadCorner[c];
    double values[16];
    for (double& v : values) v = -7.0;
    shapefun_b_(pt, code, values);
    for (int k = 0; k < n; ++k)
      EXPECT_NEAR(values[k], k == c ? 1.0 : 0.0, 1e-15) << code << " " << k;
    // Entries beyond the node count keep their contents.
    for (int k = n; k < 16; ++k) EXPECT_EQ(values[k], -7.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, PositiveBasis, testing::Values(1, 2, 3, 4, 5, 6));

TEST(PositiveBasisValues, CubicTriangleAtAPoint) {
  const double pt[3] = {0.2, 0.3, 0.5};
  double values[10];
  shapefun_tri_b_(values, pt, 5);
  const double expected[10] = {0.04, 0.09, 0.25, 0.024, 0.036, 0.09, 0.15, 0.1, 0.04, 0.18};
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(values[k], expected[k], 1e-15) << k;
}

TEST(PositiveBasisValues, TriangleReadsTheCallersThirdCoordinate) {
  const double pt[3] = {0.2, 0.3, 0.1};  // not 1 - 0.2 - 0.3
  double values[3];
  shapefun_tri_b_(values, pt, 1);
  EXPECT_EQ(values[2], 0.1);
}

TEST(PositiveBasisValues, QuadraticQuadrilateralIsATensorProduct) {
  // Node 6 at (1, 0): P+(s) P0(t); node 9 at (0, 0): P0(s) P0(t).
  const double pt[3] = {0.5, -0.25, 0.0};
  double values[9];
  shapefun_quad_b_(values, pt, 4);
  const double ps = (1.5 * 3.5) / 8.0, p0t = (1.0 - 0.0625) / 4.0, p0s = 0.75 / 4.0;
  EXPECT_NEAR(values[5], ps * p0t, 1e-15);
  EXPECT_NEAR(values[8], p0s * p0t, 1e-15);
}

TEST(PositiveBasisValues, DispatchByParity) {
  // Code 7 goes to the cubic triangle, 0 and -1 to the bicubic quadrilateral.
  const double tri[3] = {0.2, 0.3, 0.5};
  double a[16], b[16];
  shapefun_b_(tri, 7, a);
  shapefun_tri_b_(b, tri, 5);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(a[k], b[k]);
  const double quad[3] = {0.3, -0.6, 0.0};
  for (int32_t code : {0, -1}) {
    shapefun_b_(quad, code, a);
    shapefun_quad_b_(b, quad, 6);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(a[k], b[k]);
  }
}

}  // namespace

namespace {

// ---- Positive basis of the element classes -------------------------------------------

class ElementBasis : public testing::TestWithParam<int32_t> {};

TEST_P(ElementBasis, OneAtItsOwnCornerZeroAtEveryOtherNode) {
  const int32_t cls = GetParam();
  for (int32_t k = 1; k <= kClassCorners[cls]; ++k) {
    double pt[4], g[64];
    solid_node_point_(cls, k, pt);
    element_sfun_geo_(pt, cls, g);
    for (int32_t j = 1; j <= kClassNodes[cls]; ++j)
      EXPECT_NEAR(g[j - 1], j == k ? 1.0 : 0.0, 1e-14) << "corner " << k << " node " << j;
  }
}

TEST_P(ElementBasis, LagrangeValuesEqualTheReferenceFunctionsAlsoOutside) {
  const int32_t cls = GetParam();
  std::mt19937 random(3 + cls);
  std::uniform_real_distribution<double> u(-1.5, 1.5);
  for (int trial = 0; trial < 20; ++trial) {
    double pt[4] = {u(random), u(random), u(random), u(random)}, a[64], b[64];
    element_sfun_(pt, cls, a);
    iso_parametric_shapefun_solid_(cls, pt, b);
    for (int32_t j = 0; j < kClassNodes[cls]; ++j) EXPECT_EQ(a[j], b[j]);
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, ElementBasis, testing::Range(1, 10));

TEST(ElementBasisLinear, LinearCodesShareTheLagrangeValues) {
  const double pt[4] = {0.2, 0.3, 0.1, -0.4};
  for (int32_t code : {1, 2, 7, 100, 101}) {
    double a[8], b[8];
    element_sfun_(pt, code, a);
    element_sfun_geo_(pt, code, b);
    for (int j = 0; j < class_node_count(code); ++j) EXPECT_EQ(a[j], b[j]) << code;
  }
}

}  // namespace
