// 3-D paths: arc lengths, the point at a length, split markers and the
// nearest points.
#include <cmath>

#include "curve_test_support.h"
#include "include_transform.h"
#include "mesh_access.h"
#include "paths.h"

namespace {

class Paths : public CurveTest {
 protected:
  static void add_path(int32_t id, std::vector<std::array<double, 3>> points,
                       int32_t transform = 0) {
    std::vector<double> reals;
    for (const auto& p : points) reals.insert(reals.end(), p.begin(), p.end());
    reals.push_back(kEndR);
    store(kKwPath, {id, transform, kEndI}, reals, padded("", 80) + "*");
  }
  static std::array<double, 3> at(int32_t id, double s, int32_t mode) {
    std::array<double, 3> p{};
    path_coordinate_(id, s, mode, p.data());
    return p;
  }
};
using PathsDeathTest = Paths;
using P3 = std::array<double, 3>;

TEST_F(Paths, LargeIdsAreHeldSparse) {
  add_path(2147483647, {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}});
  add_path(4, {{1, 1, 1}});
  init_path_store_();
  EXPECT_LE(db_capacity(kPoolI, slot::ip_lc3d_u2i), int64_t{1} << 16);
  EXPECT_EQ(curve_3d_u2i_(2147483647), 1);
  EXPECT_EQ(curve_3d_u2i_(4), 2);
  EXPECT_EQ(curve_3d_u2i_(2147483646), 0);
  EXPECT_EQ(at(2147483647, 5, 0), (P3{3, 2, 0}));
}

TEST_F(Paths, PointAtArcLength) {
  add_path(3, {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}});
  add_path(4, {{1, 1, 1}});
  init_path_store_();
  EXPECT_EQ(db_at(slot::ip_lc3d_length, 3), 7.0);
  struct Case {
    int32_t id;
    double s;
    int32_t mode;
    P3 point;
  } cases[] = {
      {3, 5, 0, {3, 2, 0}},   {3, 0.5, 1, {3, 0.5, 0}}, {3, 8, 0, {3, 5, 0}},
      {3, -1, 0, {-1, 0, 0}}, {3, 3, 0, {3, 0, 0}},     {4, 0.5, 0, {0, 0, 0}},  // one point
      {9, 1, 0, {0, 0, 0}},                                                      // no such path
  };
  for (const Case& c : cases) {
    const P3 p = at(c.id, c.s, c.mode);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], c.point[k], 1e-14) << c.id << " s " << c.s;
  }
  const std::string report = info();
  EXPECT_NE(report.find("[ PATHS ]\n\n  PATH ID                     3\n"
                        "  Number of coordinates       3\n\n"
                        "  0.0000E+00  0.0000E+00  0.0000E+00\n"
                        "  3.0000E+00  0.0000E+00  0.0000E+00\n"),
            std::string::npos)
      << report;
}

TEST_F(Paths, WithoutPathsThePointIsZero) {
  init_path_store_();
  EXPECT_EQ(at(3, 1, 0), (P3{0, 0, 0}));
}

TEST_F(Paths, SplitMarkersSeparatePieces) {
  add_path(5, {{0, 0, 0}, {3, 0, 0}, {1e20, 0, 0}, {0, 2, 0}, {0, 2, 4}});
  init_path_store_();
  EXPECT_NE(info().find("\n  ------------- SPLIT --------------\n"), std::string::npos);
  const double p[3] = {5, 1, 0};
  std::vector<PathNearest> pieces;
  nearest_point_along_path_(p, 1, pieces);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_NEAR(pieces[0].distance, std::sqrt(5.0), 1e-14);
  EXPECT_EQ(pieces[0].point[0], 3.0);
  EXPECT_EQ(pieces[0].direction[0], 1.0);
  EXPECT_NEAR(pieces[1].distance, std::sqrt(26.0), 1e-14);  // to (0, 2, 0)
  EXPECT_EQ(pieces[1].direction[2], 1.0);
  double nearest[3] = {}, d = 0;
  distance_to_path_(p, 1, nearest, d);
  EXPECT_NEAR(d, std::sqrt(5.0), 1e-14);
  EXPECT_EQ(nearest[0], 3.0);
  const double above[3] = {1, 0, 7};
  distance_to_path_(above, 1, nearest, d);
  EXPECT_NEAR(d, std::sqrt(1.0 + 4.0 + 9.0), 1e-14);  // (0, 2, 4); the marker's segments skipped
}

TEST_F(Paths, ProjectionInsideASegment) {
  add_path(6, {{0, 0, 0}, {4, 0, 0}});
  add_path(7, {{2, 2, 2}});
  init_path_store_();
  const double p[3] = {1, 3, 0};
  double nearest[3] = {}, d = 0;
  distance_to_path_(p, 1, nearest, d);
  EXPECT_EQ(d, 3.0);
  EXPECT_EQ(nearest[0], 1.0);
  std::vector<PathNearest> pieces;
  nearest_point_along_path_(p, 2, pieces);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].distance, 1e20);
}

TEST_F(Paths, IncludeTranslationMovesThePoints) {
  // State 1 of an include transformation: x0 = (10, 0, 0), A = identity.
  const int32_t words[kIncludeTransformWords] = {0, 0, 0, 0, 0, 0};
  set_include_transform_record_(1, words);
  const std::vector<double> state = {10, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  db_append(slot::ip_transform_rdat, state);
  add_path(8, {{0, 0, 0}, {0, 3, 4}}, 1);
  init_path_store_();
  EXPECT_EQ(at(8, 5, 0), (P3{10, 3, 4}));
  EXPECT_EQ(db_at(slot::ip_lc3d_length, 2), 5.0);
}

TEST_F(PathsDeathTest, InvalidAndRepeatedIdsStop) {
  EXPECT_STOP_SAYING(
      {
        add_path(0, {{0, 0, 0}, {1, 0, 0}});
        init_path_store_();
      },
      "Invalid curve/function ID");
  EXPECT_STOP_SAYING(
      {
        add_path(7, {{0, 0, 0}, {1, 0, 0}});
        add_path(7, {{0, 0, 0}, {1, 0, 0}});
        init_path_store_();
      },
      "Multiply defined curve/function ID");
}

}  // namespace
