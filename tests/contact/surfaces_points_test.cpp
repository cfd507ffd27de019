// Contact points: the points of each face given to its triangles, their
// weights normalised per face, their edge references (folded corners marked,
// codes without an element edge left without one), the pointer array, and
// the duplicate contact ID check of the first pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "keyword_ids.h"
#include "support/scratch_run.h"
#include "surfaces_fixture.h"

namespace {

using namespace surfaces_test;

class SurfacePoints : public SurfaceTables {
 protected:
  double face_weight_sum(int32_t first_triangle, int32_t last_triangle) const {
    double sum = 0.0;
    for (int32_t k = first_point(first_triangle); k < first_point(last_triangle + 1); ++k)
      sum += weight(k);
    return sum;
  }
  // Position of a point of a linear quadrilateral face.
  Vec3 position(int32_t f, int64_t k) const {
    const Face& face = face_record(f);
    const auto s = xi(k);
    const double n[4] = {0.25 * (1 - s[0]) * (1 - s[1]), 0.25 * (1 + s[0]) * (1 - s[1]),
                         0.25 * (1 + s[0]) * (1 + s[1]), 0.25 * (1 - s[0]) * (1 + s[1])};
    Vec3 p{0, 0, 0};
    for (int c = 0; c < 4; ++c)
      for (int i = 0; i < 3; ++i) p[i] += n[c] * x(face.corners[c])[i];
    return p;
  }
};

TEST_F(SurfacePoints, LinearQuadrilateralAtLevelTwo) {
  // Face 2 of the cell: its local face 2 (corners 2, 3, 7, 6).
  hexl_block(1, 1, 1);
  write();
  build(2, 0, {2});
  ASSERT_EQ(triangles(), 2);
  ASSERT_EQ(points_, 9);
  EXPECT_EQ(point_count(1), 6);
  EXPECT_EQ(point_count(2), 3);
  // The first triangle (N2, N3, N1) takes the points with xi >= eta.
  for (int64_t k = 1; k <= 9; ++k) {
    const auto s = xi(k);
    EXPECT_EQ(s[0] >= s[1] - 1e-12, k <= 6) << k;
    EXPECT_EQ(s[2], 0.0);
  }
  const double g = std::sqrt(0.6), w[3] = {5.0 / 9.0, 8.0 / 9.0, 5.0 / 9.0};
  std::set<std::pair<long, long>> placed;
  for (int64_t k = 1; k <= 9; ++k) {
    const auto s = xi(k);
    const int j = static_cast<int>(std::lround(s[0] / g)) + 1,
              l = static_cast<int>(std::lround(s[1] / g)) + 1;
    placed.insert({j, l});
    EXPECT_NEAR(weight(k), 0.25 * w[j] * w[l], 1e-15) << k;
  }
  EXPECT_EQ(placed.size(), 9u);
  EXPECT_NEAR(face_weight_sum(1, 2), 1.0, 1e-15);
  EXPECT_EQ(first_point(1), 1);
  EXPECT_EQ(first_point(3), 10);
  // Triangle areas at the model build.
  EXPECT_EQ(db_at(slot::ip_csup_area, 1), 0.5f);
  EXPECT_EQ(db_at(slot::ip_csup_area, 2), 0.5f);
}

TEST_F(SurfacePoints, LevelOneTakesFewerPointsOnInteriorFaces) {
  // Two cells side by side: the face between them is interior.
  hexl_block(2, 1, 1);
  write();
  const int32_t shared = face_with({shared_node({1, 0, 0}), shared_node({1, 1, 0}),
                                    shared_node({1, 1, 1}), shared_node({1, 0, 1})});
  ASSERT_NE(shared, 0);
  ASSERT_EQ(face_record(shared).owners.size(), 2u);
  build(1, 0, {1, shared});
  // Face 1 (exterior) 2 x 2 points, the shared face 1 point.
  EXPECT_EQ(point_count(1) + point_count(2), 4);
  EXPECT_EQ(point_count(3) + point_count(4), 1);
  EXPECT_EQ(xi(5)[0], 0.0);
  EXPECT_EQ(xi(5)[1], 0.0);
  EXPECT_EQ(weight(5), 1.0);
}

TEST_F(SurfacePoints, LongFaceTakesMorePointsAlongItsLength) {
  // A cell twice as long in x: local face 3 runs (1, 2, 6, 5), xi along x.
  hexl_block(1, 1, 1, {2, 1, 1});
  write();
  build(3, 0, {3});
  ASSERT_EQ(points_, 7 * 4);
  std::set<double> along_xi, along_eta;
  for (int64_t k = 1; k <= points_; ++k) along_xi.insert(xi(k)[0]), along_eta.insert(xi(k)[1]);
  EXPECT_EQ(along_xi.size(), 7u);
  EXPECT_EQ(along_eta.size(), 4u);
  EXPECT_NEAR(face_weight_sum(1, 2), 1.0, 1e-14);
}

// A linear tetrahedron; its face 1 (corners 1, 3, 2) is the selected one.
class TrianglePoints : public SurfacePoints {
 protected:
  void tetrahedron() {
    const int32_t a = node({0, 0, 0}), b = node({1, 0, 0}), c = node({0, 1, 0}),
                  d = node({0, 0, 1});
    const int32_t e = element(kTetl, {a, b, c, d});
    face({a, c, b, 0}, 1, e, kTetl);
    face({a, b, d, 0}, 1, e, kTetl);
    face({c, d, b, 0}, 1, e, kTetl);
    face({a, d, c, 0}, 1, e, kTetl);
    write();
  }
};

TEST_F(TrianglePoints, LevelChoosesTheRuleAndSharpEdgePointsAreNormalisedAway) {
  struct Case {
    int32_t level, sharp, points;
  };
  for (const Case& c : {Case{2, 0, 12}, Case{3, 0, 19}, Case{2, 1, 15}, Case{7, 1, 22}}) {
    reset();
    tetrahedron();
    build(c.level, c.sharp, {1});
    EXPECT_EQ(points_, c.points) << c.level << " " << c.sharp;
    // Sharp-edge points bring the sum back to 1; the single-precision
    // weights of the rules alone sum to 1 within 1e-7.
    EXPECT_NEAR(face_weight_sum(1, 1), 1.0, c.sharp == 1 ? 1e-14 : 1e-7);
  }
}

TEST_F(TrianglePoints, SharpEdgePointsDivideAllWeightsByOnePointZeroThree) {
  tetrahedron();
  build(2, 1, {1});
  ASSERT_EQ(points_, 15);
  // Rule weights in single precision; three sharp-edge points of 0.01.
  const double first = static_cast<double>(0.0508449f), sharp = static_cast<double>(0.01f);
  double rule = 3 * double{0.0508449f} + 3 * double{0.1167863f} + 6 * double{0.0828511f};
  const double total = rule + 3 * sharp;
  EXPECT_NEAR(total, 1.03, 1e-6);
  std::vector<double> sharp_weights;
  for (int64_t k = 1; k <= 15; ++k) {
    const auto s = xi(k);
    EXPECT_NEAR(s[0] + s[1] + s[2], 1.0, 1e-15);
    if (std::abs(s[0] - 0.8738220) < 1e-6) EXPECT_NEAR(weight(k), first / total, 1e-15);
    if (std::min({s[0], s[1], s[2]}) == 0.0) sharp_weights.push_back(weight(k));
  }
  ASSERT_EQ(sharp_weights.size(), 3u);
  for (double w : sharp_weights) EXPECT_NEAR(w, sharp / total, 1e-15);
}

TEST_F(TrianglePoints, EdgeReferencesNameTheFaceEdges) {
  tetrahedron();
  build(3, 1, {1});
  const Face& f = face_record(1);
  // Edge code 1 joins corners 1-2, 2 joins 2-3, 3 joins 3-1. At the sharper
  // corners of the tetrahedron two face normals are more than 96 degrees
  // apart: points next to two edges there are marked (-1, 0).
  int counted = 0;
  for (int64_t k = 1; k <= points_; ++k) {
    const auto s = xi(k);
    const double coordinate[4] = {0, s[2], s[0], s[1]};
    if (p2e(k)[0] == -1) {
      EXPECT_EQ(p2e(k)[1], 0);
      counted += 2;
      continue;
    }
    for (int32_t g : p2e(k)) {
      if (g == 0) continue;
      ++counted;
      auto ends = edge_ends(g);
      std::sort(ends.begin(), ends.end());
      int32_t code = 0;
      for (int32_t c = 1; c <= 3; ++c) {
        std::array<int32_t, 2> pair = {f.corners[c - 1], f.corners[c % 3]};
        std::sort(pair.begin(), pair.end());
        if (pair == ends) code = c;
      }
      ASSERT_NE(code, 0) << k;
      EXPECT_LT(coordinate[code], 0.1) << "point " << k << " next to edge code " << code;
    }
  }
  // Nine points of the 19-point rule next to one edge, three next to two,
  // and the three sharp-edge points.
  EXPECT_EQ(counted, 9 + 3 * 2 + 3);
}

TEST_F(SurfacePoints, EdgeCodeWithoutAnElementEdgeRefersToNone) {
  // A face listed for a cell of which only the corner pairs 1-2 and 2-3 are
  // edges: its corner 4 is a node of no element. Its codes 3 and 4 refer to
  // no edge (not to edges 3 and 4 of the edge table).
  hexl_block(1, 1, 1);
  const int32_t extra = node({1, 1, 5});
  const int32_t f = face({1, 2, 3, extra}, 2, 1, kHexl);
  face_record(f).exterior = 0;
  write();
  build(2, 1, {f});
  ASSERT_EQ(points_, 21);
  const std::set<std::pair<int32_t, int32_t>> allowed = {{1, 2}, {2, 3}};
  int references = 0;
  for (int64_t k = 1; k <= points_; ++k)
    for (int32_t g : p2e(k)) {
      if (g == 0) continue;
      ++references;
      auto ends = edge_ends(g);
      EXPECT_TRUE(allowed.count({std::min(ends[0], ends[1]), std::max(ends[0], ends[1])}))
          << "point " << k << " refers to edge " << g << " (" << ends[0] << ", " << ends[1] << ")";
    }
  // Every code 1 or 2 of the list became an edge reference.
  auto list = std::make_unique<FacePointList>();
  csup_face_quad_list_(2, 1, 1, 2, 1, 0, *list);
  int codes = 0;
  for (int32_t i = 0; i < list->count; ++i)
    for (int32_t c : list->points[i].edge) codes += c == 1 || c == 2;
  EXPECT_EQ(references, codes);
  EXPECT_GT(codes, 0);
}

TEST_F(SurfacePoints, FoldedCornerLosesItsEdgesAMildOneKeepsThem) {
  // Two cells touching along the edge x = y = 1, where the surface folds
  // back: cell A [0,1]^3, cell B [1,2]x[1,2]x[0,1]. A's face x = 1 has two
  // corners on that edge and two ordinary cube corners.
  hexl_block(1, 1, 1);
  hexl_block(1, 1, 1, {1, 1, 1}, {1, 1, 0});
  write();
  const int32_t f = face_with({shared_node({1, 0, 0}), shared_node({1, 1, 0}),
                               shared_node({1, 1, 1}), shared_node({1, 0, 1})});
  ASSERT_NE(f, 0);
  build(1, 0, {f});
  ASSERT_EQ(points_, 4);
  int folded = 0;
  for (int64_t k = 1; k <= 4; ++k) {
    // The corner the point lies next to.
    const Vec3 p = position(f, k);
    int32_t corner = 0;
    double nearest = 1e30;
    for (int32_t c : face_record(f).corners) {
      const Vec3 d = sub(x(c), p);
      if (dot(d, d) < nearest) nearest = dot(d, d), corner = c;
    }
    const bool on_fold = x(corner)[0] == 1.0 && x(corner)[1] == 1.0;
    const auto e = p2e(k);
    if (on_fold) {
      ++folded;
      EXPECT_EQ(e, (std::array<int32_t, 2>{-1, 0})) << k;
    } else {
      ASSERT_GT(e[0], 0) << k;
      ASSERT_GT(e[1], 0) << k;
      const auto a = edge_ends(e[0]), b = edge_ends(e[1]);
      EXPECT_TRUE((a[0] == corner || a[1] == corner) && (b[0] == corner || b[1] == corner)) << k;
    }
  }
  EXPECT_EQ(folded, 2);
}

TEST_F(SurfacePoints, FlatSurfaceCornerKeepsItsEdges) {
  // The top faces of a 2 x 2 block meet at the centre node with the node
  // normal along the face normals.
  hexl_block(2, 2, 1);
  write();
  const int32_t f = face_with({shared_node({0, 0, 1}), shared_node({1, 0, 1}),
                               shared_node({1, 1, 1}), shared_node({0, 1, 1})});
  build(1, 0, {f});
  ASSERT_EQ(points_, 4);
  for (int64_t k = 1; k <= 4; ++k) {
    EXPECT_GT(p2e(k)[0], 0) << k;
    EXPECT_GT(p2e(k)[1], 0) << k;
  }
}

TEST_F(SurfacePoints, PointerArrayRunsOverAllTriangles) {
  hexl_block(2, 1, 1);
  write();
  build(2, 1);
  const int32_t t = triangles();
  ASSERT_EQ(t, 2 * face_count());
  EXPECT_EQ(first_point(1), 1);
  for (int32_t k = 1; k <= t; ++k) EXPECT_GE(first_point(k + 1), first_point(k));
  EXPECT_EQ(first_point(t + 1), points_ + 1);
  // 3 x 3 points and 12 sharp-edge points on each of the 11 faces (from
  // level 2 on, interior faces take as many as exterior ones).
  EXPECT_EQ(points_, 11 * 21);
  for (int32_t f = 1; f <= face_count(); ++f)
    EXPECT_NEAR(face_weight_sum(2 * f - 1, 2 * f), 1.0, 1e-14);
}

}  // namespace
