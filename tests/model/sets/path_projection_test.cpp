// Location of points on faces and the path-projection queries.
#include "path_projection.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "face_projection.h"
#include "sets_test_support.h"

namespace {

// A 2 x 2 square in z = 0 (bilinear face, s and t in -1..1 over it).
const std::vector<double> kSquare = {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0};
const int32_t kSquareNodes[4] = {1, 2, 3, 4};
// The unit right triangle in z = 0.
const std::vector<double> kTriangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};
const int32_t kTriangleNodes[3] = {1, 2, 3};

struct QuadCase {
  const char* name;
  std::array<double, 3> x;
  double s, t, dist, outside_mode1, outside_mode0;
};

class QuadLocation : public ::testing::TestWithParam<QuadCase> {};

TEST_P(QuadLocation, FootDistanceAndOutsideMeasure) {
  const QuadCase& c = GetParam();
  for (const int32_t mode : {0, 1}) {
    double xi[3], dist = 0.0, outside = 0.0;
    face_parloc_point_quad_(kSquare, c.x.data(), kSquareNodes, 2, xi, dist, outside, mode);
    EXPECT_NEAR(dist, c.dist, 1e-10) << c.name;
    EXPECT_NEAR(outside, mode == 1 ? c.outside_mode1 : c.outside_mode0, 1e-10) << c.name;
    if (c.dist == 1e10) continue;
    EXPECT_NEAR(xi[0], c.s, 1e-10) << c.name;
    EXPECT_NEAR(xi[1], c.t, 1e-10) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuadLocation,
    ::testing::Values(  // Over the face the physical measure is the distance itself.
        QuadCase{"above", {1.5, 0.5, 2.0}, 0.5, -0.5, 2.0, 2.0, 0.0},
        QuadCase{"below", {1.0, 1.0, -1.5}, 0.0, 0.0, -1.5, 1.5, 0.0},
        // Farther than sqrt(h_s h_t) = 2 from the face: no foot.
        QuadCase{"far_below", {1.0, 1.0, -3.0}, 0.0, 0.0, 1e10, 1e10, 1e10},
        // In lengths the overshoot counts the full side (2)
        // per unit of s.
        QuadCase{"beside", {2.25, 1.0, 0.0}, 1.25, 0.0, 0.0, 0.5, 0.25},
        QuadCase{"beside_above", {2.25, 1.0, 1.0}, 1.25, 0.0, 1.0, std::sqrt(1.25), 0.25},
        // Beyond s = 1.5 there is no foot on the face.
        QuadCase{"far_beside", {3.0, 1.0, 0.0}, 2.0, 0.0, 1e10, 1e10, 1e10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TriangleLocation, InsideAndOutside) {
  double xi[3], dist = 0.0, outside = 0.0;
  const double above[3] = {0.25, 0.25, -1.0};
  face_parloc_point_tri_(kTriangle, above, kTriangleNodes, 1, xi, dist, outside, 1);
  EXPECT_NEAR(xi[0] + xi[1] + xi[2], 1.0, 1e-12);
  EXPECT_NEAR(std::fabs(dist), 1.0, 1e-10);
  // Over the face: the distance in lengths, 0 as a parametric measure.
  EXPECT_NEAR(outside, 1.0, 1e-10);
  face_parloc_point_tri_(kTriangle, above, kTriangleNodes, 1, xi, dist, outside, 0);
  EXPECT_EQ(outside, 0.0);
  // Beyond the hypotenuse by 0.2 sqrt(0.5): the area coordinate of the
  // corner at the origin is -0.2, and that corner lies sqrt(0.5) from the
  // hypotenuse.
  const double beyond[3] = {0.6, 0.6, 0.0};
  face_parloc_point_tri_(kTriangle, beyond, kTriangleNodes, 1, xi, dist, outside, 1);
  EXPECT_NEAR(outside, 0.2 * std::sqrt(0.5), 1e-10);
  face_parloc_point_tri_(kTriangle, beyond, kTriangleNodes, 1, xi, dist, outside, 0);
  EXPECT_NEAR(outside, 0.2, 1e-10);
  // Farther beyond (area coordinate -1) the search does not start: the flat
  // answer with the outside marker.
  const double far_beyond[3] = {1.0, 1.0, 0.0};
  face_parloc_point_tri_(kTriangle, far_beyond, kTriangleNodes, 1, xi, dist, outside, 1);
  EXPECT_NEAR(xi[0], -1.0, 1e-12);
  EXPECT_NEAR(dist, 0.0, 1e-12);
  EXPECT_EQ(outside, 1e10);
}

// A degenerate face (all corners in one point): no foot, 1e10 both.
TEST(FaceLocation, DegenerateFaceDoesNotConverge) {
  const std::vector<double> point_face(12, 1.0);
  double xi[3], dist = 0.0, outside = 0.0;
  const double x[3] = {0, 0, 0};
  face_parloc_point_quad_(point_face, x, kSquareNodes, 2, xi, dist, outside, 1);
  EXPECT_EQ(dist, 1e10);
  EXPECT_EQ(outside, 1e10);
}

class PathQuery : public SetsMesh {
 protected:
  // One projection (ID 4) of the given rows: face and location (s, t) on it
  // and length fraction.
  struct Row {
    int32_t face;
    double s, t, a;
  };
  void projection(const std::vector<Row>& rows) {
    ig(kPathProjectionCount) = 1;
    db_expand(slot::ip_path_proj_idata, 100);
    db_at(slot::ip_path_proj_idata, 1) = 4;
    db_at(slot::ip_path_proj_idata, 2) = 1;
    db_at(slot::ip_path_proj_idata, 3) = static_cast<int32_t>(rows.size());
    db_expand(slot::ip_path_proj_ipoint, 10 * static_cast<int64_t>(rows.size()));
    db_expand(slot::ip_path_proj_rpoint, 10 * static_cast<int64_t>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
      db_at(slot::ip_path_proj_ipoint, 10 * static_cast<int64_t>(r) + 1) = rows[r].face;
      db_at(slot::ip_path_proj_rpoint, 10 * static_cast<int64_t>(r) + 4) = rows[r].s;
      db_at(slot::ip_path_proj_rpoint, 10 * static_cast<int64_t>(r) + 5) = rows[r].t;
      db_at(slot::ip_path_proj_rpoint, 10 * static_cast<int64_t>(r) + 7) = rows[r].a;
    }
  }
  std::array<double, 3> at(double s) {
    return {path_proj_(4, s, 1), path_proj_(4, s, 2), path_proj_(4, s, 3)};
  }
};

// Three equally spaced points across one face: fractions 0, 0.5, 1; s = 0.25
// lies halfway along the first segment and s = 1 is the last point.
TEST_F(PathQuery, PointsTangentAndNormalFollowTheFace) {
  build_standard_mesh();
  const int32_t top = face_of(kHexl, 1, 6);
  std::array<double, 3> first{}, last{};
  face_coord_at_parametric_location_(top, std::array<double, 3>{-0.5, 0.0, 0.0}, first);
  face_coord_at_parametric_location_(top, std::array<double, 3>{0.5, 0.0, 0.0}, last);
  projection({{top, -0.5, 0.0, 0.0}, {top, 0.0, 0.0, 0.5}, {top, 0.5, 0.0, 1.0}});
  const std::array<double, 3> quarter = at(0.25), end = at(1.0), start = at(0.0);
  for (int i = 0; i < 3; ++i) {
    const size_t k = static_cast<size_t>(i);
    EXPECT_NEAR(quarter[k], first[k] + 0.25 * (last[k] - first[k]), 1e-12);
    EXPECT_NEAR(end[k], last[k], 1e-12);
    EXPECT_NEAR(start[k], first[k], 1e-12);
  }
  const double tangent =
      std::hypot(path_proj_(4, 0.3, 4), path_proj_(4, 0.3, 5), path_proj_(4, 0.3, 6));
  EXPECT_NEAR(tangent, 1.0, 1e-12);
  EXPECT_EQ(path_proj_(4, 0.3, 0), 0.0);
  EXPECT_EQ(path_proj_(4, 0.3, 10), 0.0);
  // Unknown ID and s beyond the last fraction: the origin.
  EXPECT_EQ(path_proj_(5, 0.3, 1), 0.0);
  EXPECT_EQ(at(1.5), (std::array<double, 3>{0, 0, 0}));
}

// A zero-length segment is passed over; a path whose points all coincide
// answers its first point at s = 0.
TEST_F(PathQuery, ZeroLengthSegmentsAndPaths) {
  build_standard_mesh();
  const int32_t top = face_of(kHexl, 1, 6);
  projection({{top, -0.5, 0.0, 0.0}, {top, -0.5, 0.0, 0.0}, {top, 0.5, 0.0, 1.0}});
  std::array<double, 3> a{}, b{};
  face_coord_at_parametric_location_(top, std::array<double, 3>{-0.5, 0.0, 0.0}, a);
  face_coord_at_parametric_location_(top, std::array<double, 3>{0.5, 0.0, 0.0}, b);
  const std::array<double, 3> mid = at(0.5);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(mid[static_cast<size_t>(i)],
                0.5 * (a[static_cast<size_t>(i)] + b[static_cast<size_t>(i)]), 1e-12);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(std::isnan(path_proj_(4, 0.0, 1 + i)));
  projection({{top, 0.0, 0.0, 0.0}, {top, 0.0, 0.0, 0.0}});
  std::array<double, 3> centre{};
  face_coord_at_parametric_location_(top, std::array<double, 3>{0.0, 0.0, 0.0}, centre);
  const std::array<double, 3> p = at(0.0);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(p[static_cast<size_t>(i)], centre[static_cast<size_t>(i)], 1e-12);
}

}  // namespace
