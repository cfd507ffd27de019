// Contact triangles: the triangle tables tile every face code, shells get
// both orientations, degenerate triangles are dropped, and the per-triangle
// arrays carry the face's part, geometry and corner coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "contact/contact_geometry.h"
#include "shape_functions.h"
#include "surfaces_fixture.h"

namespace {

using namespace surfaces_test;

double parametric_area(int32_t code) {
  return is_triangle_face_type(code) ? 0.5 : 4.0;
}

// Signed area of a triangle of parametric corners (xi1, eta1, ..., xi3, eta3).
double signed_area(const float* c) {
  return 0.5 * ((double{c[2]} - c[0]) * (double{c[5]} - c[1]) -
                (double{c[4]} - c[0]) * (double{c[3]} - c[1]));
}

std::array<int32_t, 16> numbered_nodes() {
  std::array<int32_t, 16> n{};
  std::iota(n.begin(), n.end(), 1);
  return n;
}

TEST(SurfacesTriangles, TablesTileTheParametricFace) {
  // Every triangle turns counter-clockwise in (xi, eta), and together they
  // cover the face once.
  const int32_t counts[7] = {0, 1, 2, 4, 8, 9, 18};
  for (int32_t code = 1; code <= 6; ++code) {
    FaceTriangles split;
    subdivide_face_(code, kHexl, numbered_nodes(), split);
    ASSERT_EQ(split.count, counts[code]) << code;
    double sum = 0.0;
    for (int32_t t = 0; t < split.count; ++t) {
      const double a = signed_area(split.parloc[t]);
      EXPECT_GT(a, 0.0) << "code " << code << " triangle " << t + 1;
      sum += a;
      for (int c = 0; c < 3; ++c) {
        float xi, eta;
        face_node_parloc_(code, split.nodes[t][c], xi, eta);
        EXPECT_EQ(split.parloc[t][2 * c], xi);
        EXPECT_EQ(split.parloc[t][2 * c + 1], eta);
      }
    }
    EXPECT_NEAR(sum, parametric_area(code), 1e-6) << code;
  }
}

TEST(SurfacesTriangles, NodeCoordinatesAreThoseOfTheFaceShapeFunctions) {
  // Shape function k is 1 at node k and 0 at the others (the cubic nodes
  // are stored to three or five digits).
  for (int32_t code = 1; code <= 6; ++code) {
    const int32_t nodes = kFaceTypeNodes[code];
    const double tolerance = code >= 5 ? 5e-3 : 1e-12;
    for (int32_t j = 1; j <= nodes; ++j) {
      float xi, eta;
      face_node_parloc_(code, j, xi, eta);
      const double pt[3] = {xi, eta, 1.0 - xi - eta};
      double n[16];
      shapefun_(pt, code, n);
      for (int32_t k = 1; k <= nodes; ++k)
        EXPECT_NEAR(n[k - 1], k == j ? 1.0 : 0.0, tolerance) << code << " " << j << " " << k;
    }
  }
}

TEST(SurfacesTriangles, ShellFacesGetBothOrientationsReversedLast) {
  for (int32_t code : {1, 2}) {
    FaceTriangles solid, shell;
    subdivide_face_(code, kHexl, numbered_nodes(), solid);
    subdivide_face_(code, kShell, numbered_nodes(), shell);
    ASSERT_EQ(shell.count, 2 * solid.count);
    for (int32_t t = 0; t < solid.count; ++t) {
      EXPECT_EQ(std::vector<int32_t>(shell.nodes[t], shell.nodes[t] + 3),
                std::vector<int32_t>(solid.nodes[t], solid.nodes[t] + 3));
      const float* reversed = shell.parloc[solid.count + t];
      EXPECT_NEAR(signed_area(reversed), -signed_area(solid.parloc[t]), 1e-7);
      std::vector<int32_t> a(shell.nodes[t], shell.nodes[t] + 3);
      std::vector<int32_t> b(shell.nodes[solid.count + t], shell.nodes[solid.count + t] + 3);
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      EXPECT_EQ(a, b);
    }
  }
}

TEST(SurfacesTriangles, SecondTypeEntryOnlyWhenSmaller) {
  const int32_t cases[][3] = {{4, 2, 2}, {4, 0, 4}, {4, 4, 4},  {2, 4, 2},
                              {6, 2, 2}, {3, 1, 1}, {5, -1, 5}, {1, 3, 1}};
  for (const auto& c : cases) EXPECT_EQ(triangulation_face_code_(c[0], c[1]), c[2]);
}

// A flat straight-sided face of the code on an element of the class: its
// further nodes sit where the linear face maps their parametric coordinates.
class FlatFace : public SurfaceTables, public ::testing::WithParamInterface<int32_t> {
 protected:
  int32_t flat_face(int32_t code) {
    const bool triangle = is_triangle_face_type(code);
    std::vector<int32_t> corners;
    if (triangle) {
      const int32_t cls = code == 1 ? kTetl : code == 3 ? kTetq : kTetc;
      const int32_t a = node({0, 0, 0}), b = node({2, 0, 0}), c = node({0.5, 1.5, 0}),
                    d = node({0.5, 0.5, 1});
      const int32_t e = element(cls, {a, b, c, d});
      // Local face 1 of a tetrahedron: corners 1, 3, 2.
      corners = {a, c, b};
      std::vector<int32_t> extra = further_nodes(code, corners);
      return face({a, c, b, 0}, code, e, cls, extra);
    }
    const int32_t cls = code == 2 ? kHexl : code == 4 ? kHexq : kHexc;
    // A convex quadrilateral bottom of area 1.7: local face 5 has corners 1, 4, 3, 2.
    const int32_t n1 = node({0, 0, 0}), n2 = node({2, 0, 0}), n3 = node({1.5, 1, 0}),
                  n4 = node({0.4, 1.2, 0});
    const int32_t n5 = node({0, 0, 1}), n6 = node({2, 0, 1}), n7 = node({1.5, 1, 1}),
                  n8 = node({0.4, 1.2, 1});
    const int32_t e = element(cls, {n1, n2, n3, n4, n5, n6, n7, n8});
    corners = {n1, n4, n3, n2};
    std::vector<int32_t> extra = further_nodes(code, corners);
    return face({n1, n4, n3, n2}, code, e, cls, extra);
  }
  std::vector<int32_t> further_nodes(int32_t code, const std::vector<int32_t>& corners) {
    std::vector<int32_t> extra;
    const int32_t linear = is_triangle_face_type(code) ? 1 : 2;
    for (int32_t j = static_cast<int32_t>(corners.size()) + 1; j <= kFaceTypeNodes[code]; ++j) {
      float xi, eta;
      face_node_parloc_(code, j, xi, eta);
      // The mesh puts the nodes at exact thirds; the table stores them rounded.
      const double s = std::round(6.0 * xi) / 6.0, t = std::round(6.0 * eta) / 6.0;
      const double pt[3] = {s, t, 1.0 - s - t};
      double n[16];
      shapefun_(pt, linear, n);
      Vec3 p{0, 0, 0};
      for (size_t k = 0; k < corners.size(); ++k)
        for (int i = 0; i < 3; ++i) p[i] += n[k] * x(corners[k])[i];
      extra.push_back(node(p));
    }
    return extra;
  }
};

TEST_P(FlatFace, TrianglesCoverTheFaceFacingOutwardsAndTakeEveryPoint) {
  const int32_t code = GetParam();
  const int32_t f = flat_face(code);
  write();
  build(6);
  ASSERT_GT(triangles(), 0);
  const Vec3 normal = face_normal(face_record(f));
  double sum = 0.0;
  for (int32_t t = 1; t <= triangles(); ++t) {
    const auto n = conn(t);
    double tn[3], area;
    csup_triangle_normal_and_area_(x(n[0]).data(), x(n[1]).data(), x(n[2]).data(), tn, area);
    EXPECT_NEAR(tn[0] * normal[0] + tn[1] * normal[1] + tn[2] * normal[2], 1.0, 1e-12)
        << "triangle " << t;
    sum += area;
  }
  EXPECT_NEAR(sum, is_triangle_face_type(code) ? 1.5 : 1.7, 1e-12);
  // Level 6: the 19-point rule on triangles, 3 + 4 (linear and quadratic) or
  // 4 + 4 (cubic) tensor points per direction; every one is placed.
  const int64_t expected[7] = {0, 19, 49, 19, 49, 19, 64};
  EXPECT_EQ(points_, expected[code]);
}
INSTANTIATE_TEST_SUITE_P(Codes, FlatFace, ::testing::Range(1, 7));

TEST_F(SurfaceTables, TriangleRecordsCarryPartGeometryAndCorners) {
  // Part 1 deformable with self-contact, part 2 deformable without, part 3
  // rigid with self-contact.
  parts({1, 1, 4});
  const std::array<int32_t, 3> part = {1, 2, 3};
  std::vector<int32_t> faces;
  for (int p = 0; p < 3; ++p) {
    std::array<int32_t, 8> n;
    for (int k = 0; k < 8; ++k)
      n[k] = node({2.0 * p + (k == 1 || k == 2 || k == 5 || k == 6 ? 1 : 0),
                   k == 2 || k == 3 || k == 6 || k == 7 ? 1.0 : 0.0, k >= 4 ? 1.0 : 0.0});
    const int32_t e = hexl(n, part[p]);
    (void)e;
    faces.push_back(face_count() - 1);  // local face 5 of the element (z = 0)
  }
  write();
  pair(1, 1, 1);
  pair(3, 3, 2);
  pair(2, 1, 1);
  build(2, 0, faces, 7);
  ASSERT_EQ(triangles(), 6);
  const int32_t expected_gpu_part[3] = {0, 2, 3};
  for (int32_t t = 1; t <= 6; ++t) {
    const int p = (t - 1) / 2;
    EXPECT_EQ(db_at(slot::ip_csup_face, t), faces[p]);
    EXPECT_EQ(db_at(slot::ip_csup_part, t), part[p]);
    EXPECT_EQ(db_at(slot::ip_csup_gpu_part, t), expected_gpu_part[p]) << t;
    EXPECT_EQ(db_at(slot::ip_csup_idgeo, t), 7);
    EXPECT_EQ(db_at(slot::ip_csup_wtri, 2 * t - 1), 1.0f);
    EXPECT_EQ(db_at(slot::ip_csup_wtri, 2 * t), 0.0f);
  }
  // The first triangle of a linear quadrilateral is (N2, N3, N1) with
  // corners (1, -1), (1, 1), (-1, -1).
  const Face& f = face_record(faces[0]);
  EXPECT_EQ(conn(1), (std::array<int32_t, 3>{f.corners[1], f.corners[2], f.corners[0]}));
  EXPECT_EQ(conn(2), (std::array<int32_t, 3>{f.corners[3], f.corners[0], f.corners[2]}));
  const float corners[6] = {1, -1, 1, 1, -1, -1};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(db_at(slot::ip_csup_parloc, c + 1), corners[c]);
  // Nodes of the kept triangles are marked: the three bottom faces.
  EXPECT_EQ(std::accumulate(mask_.begin(), mask_.end(), 0), 12);
}

TEST_F(SurfaceTables, DegenerateTrianglesAreDropped) {
  // Face 1: its fourth corner on the diagonal from corner 1 to corner 3, so
  // the triangle (N4, N1, N3) is collinear. Face 2: all corners on a line.
  const int32_t a = node({0, 0, 0}), b = node({1, 0, 0}), c = node({1, 1, 0}),
                d = node({0.5, 0.5, 0});
  const int32_t p = node({0, 0, 1}), q = node({1, 0, 1}), r = node({2, 0, 1}), s = node({3, 0, 1});
  const int32_t e1 = element(kShell, {a, b, c, d});
  const int32_t e2 = element(kShell, {p, q, r, s});
  face({a, b, c, d}, 2, e1, kShell);
  face({p, q, r, s}, 2, e2, kShell);
  write();
  build(2);
  // Face 1 keeps (N2, N3, N1) and its reverse (N1, N3, N2); face 2 nothing.
  ASSERT_EQ(triangles(), 2);
  EXPECT_EQ(conn(1), (std::array<int32_t, 3>{b, c, a}));
  EXPECT_EQ(conn(2), (std::array<int32_t, 3>{a, c, b}));
  EXPECT_EQ(mask_[d - 1], 0);
  for (int32_t n : {p, q, r, s}) EXPECT_EQ(mask_[n - 1], 0);
  // The points of the dropped triangle's part of the face are not placed.
  EXPECT_EQ(points_, 6);
  EXPECT_EQ(point_count(1), 6);
  EXPECT_EQ(point_count(2), 0);
}

TEST_F(SurfaceTables, ShellTriangleGivesTwoOppositeTrianglesWithAllPointsOnTheFirst) {
  parts({1});
  const int32_t a = node({0, 0, 0}), b = node({1, 0, 0}), c = node({0, 1, 0});
  const int32_t e = element(kShell, {a, b, c, c});
  face({a, b, c, 0}, 1, e, kShell);
  write();
  build(3);
  ASSERT_EQ(triangles(), 2);
  double n1[3], n2[3], area1, area2;
  auto t1 = conn(1), t2 = conn(2);
  csup_triangle_normal_and_area_(x(t1[0]).data(), x(t1[1]).data(), x(t1[2]).data(), n1, area1);
  csup_triangle_normal_and_area_(x(t2[0]).data(), x(t2[1]).data(), x(t2[2]).data(), n2, area2);
  EXPECT_DOUBLE_EQ(area1, 0.5);
  EXPECT_DOUBLE_EQ(area2, 0.5);
  EXPECT_NEAR(n1[2], 1.0, 1e-15);
  EXPECT_NEAR(n2[2], -1.0, 1e-15);
  EXPECT_EQ(point_count(1), 19);
  EXPECT_EQ(point_count(2), 0);
  EXPECT_EQ(first_point(3), 20);
}

}  // namespace
