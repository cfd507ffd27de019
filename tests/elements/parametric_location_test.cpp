// Parametric location of points in curved, distorted elements of every solid
// class, the start values and markers of the iteration, and the inside test.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "solid_mesh.h"

namespace solid_test {
namespace {

// A smooth distortion of the unit element: straight edges become curved for
// the higher-order classes.
Vec3 distorted(const Vec3& u) {
  return {u[0] + 0.08 * std::sin(3.0 * u[1] + 1.0), u[1] + 0.06 * std::cos(2.0 * u[2]),
          u[2] + 0.07 * std::sin(u[0] + u[1])};
}

// A random point inside the parametric domain of class cls, 10 % away from
// its boundary.
void random_point(int32_t cls, std::mt19937& random, double* pt) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  if (is_hexahedron(cls)) {
    for (int d = 0; d < 3; ++d) pt[d] = 1.8 * u(random) - 0.9;
    pt[3] = 0.0;
    return;
  }
  const int n = is_tetrahedron(cls) ? 4 : 3;
  double l[4], sum = 0.0;
  for (int k = 0; k < n; ++k) sum += (l[k] = 0.1 + u(random));
  for (int k = 0; k < n; ++k) pt[k] = l[k] / sum;
  if (!is_tetrahedron(cls)) pt[3] = 1.8 * u(random) - 0.9;
}

class ParametricLocation : public SolidMesh, public testing::WithParamInterface<int32_t> {
 protected:
  const int32_t* nodes() { return db_view(class_slots(GetParam()).node).data(); }
  Vec3 position(const double* pt) {
    Vec3 x;
    interpolate_element_point_(GetParam(), nodes(), db_view(slot::ip_node_coord).span(), pt,
                               x.data());
    return x;
  }
};

TEST_P(ParametricLocation, RoundTripsInteriorPointsOfADistortedElement) {
  const int32_t cls = GetParam();
  element(cls, distorted);
  build();
  std::mt19937 random(11 + cls);
  for (int trial = 0; trial < 40; ++trial) {
    double pt[4];
    random_point(cls, random, pt);
    const Vec3 x = position(pt);
    double xi[4] = {9, 9, 9, 9};
    parloc_(1, cls, x.data(), xi, 1e-12);
    const int compared = is_hexahedron(cls) ? 3 : 4;
    for (int k = 0; k < compared; ++k) EXPECT_NEAR(xi[k], pt[k], 1e-5) << "trial " << trial;
    if (is_hexahedron(cls)) EXPECT_EQ(xi[3], 0.0);
    double dist = -1.0;
    EXPECT_TRUE(parloc_inside_(xi, cls, 0.0, dist));
    EXPECT_EQ(dist, 0.0);
    const Vec3 back = position(xi);
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(back[d], x[d], 1e-5);
  }
}

TEST_P(ParametricLocation, ToleranceOfOneOrMoreReturnsTheStartValue) {
  const int32_t cls = GetParam();
  element(cls, distorted);
  build();
  double pt[4] = {0.1, 0.2, 0.3, 0.4};
  if (is_hexahedron(cls)) pt[3] = 0.0;
  if (is_prism(cls)) pt[2] = 1.0 - pt[0] - pt[1];
  const Vec3 x = position(pt);
  double xi[4] = {9, 9, 9, 9};
  parloc_(1, cls, x.data(), xi, 1.0);
  if (is_hexahedron(cls)) {
    for (double v : xi) EXPECT_EQ(v, 0.0);
  } else if (is_prism(cls)) {
    EXPECT_EQ(xi[0], 1.0 / 3.0);
    EXPECT_EQ(xi[1], 1.0 / 3.0);
    EXPECT_EQ(xi[2], 1.0 / 3.0);
    EXPECT_EQ(xi[3], 0.0);
  } else {
    // The linear estimate from the corners, exact for a straight-sided tetl.
    double sum = 0.0;
    for (double v : xi) sum += v;
    EXPECT_NEAR(sum, 1.0, 1e-14);
    if (cls == kTetl)
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(xi[k], pt[k], 1e-12);
  }
}

TEST_P(ParametricLocation, ZeroToleranceMeansOneMillionth) {
  const int32_t cls = GetParam();
  element(cls, distorted);
  build();
  double pt[4] = {0.2, 0.3, 0.1, 0.4};
  if (is_hexahedron(cls)) pt[3] = 0.0;
  if (is_prism(cls)) pt[2] = 1.0 - pt[0] - pt[1];
  const Vec3 x = position(pt);
  double a[4], b[4];
  parloc_(1, cls, x.data(), a, 0.0);
  parloc_(1, cls, x.data(), b, 1e-6);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(a[k], b[k]);
}

INSTANTIATE_TEST_SUITE_P(Classes, ParametricLocation,
                         testing::Values(kTetl, kHexl, kTetq, kHexq, kTetc, kHexc, kPril, kPriq,
                                         kPric));

class LocationMarkers : public SolidMesh {};

TEST_F(LocationMarkers, CornerOfATetlHasUnitCoordinates) {
  box_element(kTetl, 2.0);
  build();
  const double corner[3] = {0.0, 2.0, 0.0};  // local node 3
  double xi[4];
  parloc_(1, kTetl, corner, xi, 1e-12);
  EXPECT_NEAR(xi[0], 0.0, 1e-15);
  EXPECT_NEAR(xi[1], 0.0, 1e-15);
  EXPECT_NEAR(xi[2], 1.0, 1e-15);
  EXPECT_NEAR(xi[3], 0.0, 1e-15);
}

TEST_F(LocationMarkers, CoplanarTetrahedronGivesTheMillionMarkerAndReadsAsOutside) {
  box_element(kTetq, 1.0);
  build();
  move_nodes([](const Vec3& u) { return Vec3{u[0], u[1] + u[2], 0.0}; });
  const double x[3] = {0.2, 0.2, 0.0};
  double xi[4] = {0, 0, 0, 0};
  parloc_(1, kTetq, x, xi, 1e-12);
  for (double v : xi) EXPECT_EQ(v, 1e6);
  double dist = 0.0;
  EXPECT_FALSE(parloc_inside_(xi, kTetq, 0.5, dist));
  EXPECT_GT(dist, 1e5);
}

TEST_F(LocationMarkers, UnreachableToleranceInsideAHexahedronGivesTheMarker) {
  element(kHexl, distorted);
  build();
  const double pt[4] = {0.3, -0.2, 0.4, 0.0};
  Vec3 x;
  interpolate_element_point_(kHexl, db_view(slot::ip_hexl_node).data(),
                             db_view(slot::ip_node_coord).span(), pt, x.data());
  double xi[4];
  parloc_(1, kHexl, x.data(), xi, 1e-300);
  EXPECT_EQ(xi[0], 1e6);
  EXPECT_EQ(xi[1], -1e6);
  EXPECT_NEAR(xi[2], 0.4, 1e-9);
  double dist = 0.0;
  EXPECT_FALSE(parloc_inside_(xi, kHexl, 0.1, dist));
  // A point far outside keeps its unconverged coordinates.
  const double far[3] = {5.0, 0.5, 0.5};
  parloc_(1, kHexl, far, xi, 1e-300);
  EXPECT_GT(xi[0], 1.1);
  EXPECT_NE(xi[1], -1e6);
}

TEST_F(LocationMarkers, UnknownCodesLeaveTheResultAlone) {
  box_element(kHexl, 1.0);
  build();
  const double x[3] = {0.5, 0.5, 0.5};
  double xi[4] = {7, 7, 7, 7};
  for (int32_t code : {0, 10, 101, 200}) {
    parloc_(1, code, x, xi, 1e-6);
    for (double v : xi) EXPECT_EQ(v, 7.0) << code;
  }
}

struct InsideCase {
  double xi[4];
  int32_t code;
  double dist;
};
class InsideTest : public testing::TestWithParam<InsideCase> {};

TEST_P(InsideTest, DistanceOutsideTheParametricDomain) {
  const InsideCase& c = GetParam();
  double dist = -1.0;
  const bool inside = parloc_inside_(c.xi, c.code, 0.05, dist);
  EXPECT_NEAR(dist, c.dist, 1e-15);
  EXPECT_EQ(inside, c.dist <= 0.05);
}

INSTANTIATE_TEST_SUITE_P(Domains, InsideTest,
                         testing::Values(InsideCase{{0.2, 0.3, 0.6, -0.1}, 1, 0.1},
                                         InsideCase{{0.2, 0.3, 0.5, 1.2}, 7, 0.2},
                                         InsideCase{{0.2, 0.3, 0.5, 0.0}, 8, 0.0},
                                         InsideCase{{0.5, -1.04, 0.0, 0.0}, 2, 0.04},
                                         InsideCase{{0.5, 0.9, 1.3, 0.0}, 4, 0.3},
                                         InsideCase{{0.25, 0.25, 0.25, 0.25}, 5, 0.0}));

}  // namespace
}  // namespace solid_test
