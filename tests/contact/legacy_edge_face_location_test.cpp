// Face location of the routine library: points placed at a known distance
// along the node normals of curved faces of every type are found again, a
// point beyond the search range gives the failure distances, the contact
// classification of a flat face, the shell offset, the statistics record and
// the tangents of a quadratic triangle.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "contact/legacy_contact.h"
#include "shape_functions.h"

namespace {

// Parametric position of every node of a face type: area coordinates (L1,
// L2) of triangles, (s, t) of quadrilaterals.
std::vector<std::array<double, 2>> node_positions(int32_t type) {
  const double a = 1.0 / 3, b = 2.0 / 3;
  switch (type) {
    case 1:
      return {{1, 0}, {0, 1}, {0, 0}};
    case 3:
      return {{1, 0}, {0, 1}, {0, 0}, {0.5, 0.5}, {0, 0.5}, {0.5, 0}};
    case 5:
      return {{1, 0}, {0, 1}, {0, 0}, {b, a}, {a, b}, {0, b}, {0, a}, {a, 0}, {b, 0}, {a, a}};
    case 2:
      return {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    case 4:
      return {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, 0}};
    default:
      return {{-1, -1}, {1, -1}, {1, 1},  {-1, 1},  {-a, -1}, {a, -1}, {1, -a}, {1, a},
              {a, 1},   {-a, 1}, {-1, a}, {-1, -a}, {-a, -a}, {a, -a}, {a, a},  {-a, a}};
  }
}

// A curved face of the type over about two units square: nodes on the
// surface z = 0.15 (x^2 - 0.5 y^2) + 0.05 x y, normals of that surface.
struct Face {
  int32_t type;
  std::vector<double> x, n;
  explicit Face(int32_t t, double bulge = 1.0) : type(t) {
    for (const auto& p : node_positions(t)) {
      double u, v;
      if (t % 2 == 1) {
        u = 2.0 * p[0] + 0.4 * p[1];  // corners (2, 0), (0.4, 2), (0, 0)
        v = 2.0 * p[1];
      } else {
        u = 1.0 + p[0] + 0.1 * p[0] * p[1];
        v = 1.0 + p[1];
      }
      const double z = bulge * (0.15 * (u * u - 0.5 * v * v) + 0.05 * u * v);
      x.insert(x.end(), {u, v, z});
      double normal[3] = {-bulge * (0.3 * u + 0.05 * v), -bulge * (-0.15 * v + 0.05 * u), 1.0};
      const double l = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + 1.0);
      n.insert(n.end(), {normal[0] / l, normal[1] / l, normal[2] / l});
    }
  }
  // sum N_i (x_i + d n_i) at the face coordinates xi.
  std::array<double, 3> point(const double* xi, double d) const {
    double values[16], pt[3] = {xi[0], xi[1], 1.0 - xi[0] - xi[1]};
    shapefun_(pt, type, values);
    std::array<double, 3> p{};
    for (size_t k = 0; k < x.size() / 3; ++k)
      for (int c = 0; c < 3; ++c) p[c] += values[k] * (x[3 * k + c] + d * n[3 * k + c]);
    return p;
  }
  FaceParlocQuery query(const double* p) const {
    FaceParlocQuery q;
    q.point = p;
    q.x = x.data();
    q.normals = n.data();
    q.type = type;
    q.face_area = 4.0;
    return q;
  }
};

TEST(FaceLocation, FindsPointsPlacedAlongTheNodeNormals) {
  struct Case {
    int32_t type;
    double xi[2];
    double d;
  };
  const Case cases[] = {
      {1, {0.2, 0.3}, 0.05},   {3, {0.2, 0.3}, -0.05},  {3, {0.6, 0.1}, 0.1},
      {5, {0.25, 0.5}, 0.03},  {5, {0.05, 0.05}, -0.2}, {2, {0.3, -0.4}, 0.05},
      {4, {0.3, -0.4}, -0.05}, {4, {-0.9, 0.8}, 0.2},   {6, {0.7, 0.2}, 0.02},
      {6, {-0.5, -0.6}, -0.1},
  };
  for (const Case& c : cases) {
    const Face face(c.type);
    const std::array<double, 3> p = face.point(c.xi, c.d);
    FaceParlocResult r;
    face_parloc_(face.query(p.data()), r);
    ASSERT_LT(r.d, 1e9) << "type " << c.type;
    // Converged: the residual of what was found is within the tolerance.
    const std::array<double, 3> back = face.point(r.xi, r.d);
    double miss = 0.0;
    for (int i = 0; i < 3; ++i) miss += (back[i] - p[i]) * (back[i] - p[i]);
    EXPECT_LE(miss, 1e-7 * 4.0) << "type " << c.type;
    EXPECT_NEAR(r.xi[0], c.xi[0], 1e-3) << "type " << c.type;
    EXPECT_NEAR(r.xi[1], c.xi[1], 1e-3) << "type " << c.type;
    EXPECT_NEAR(r.d, c.d, 1e-3) << "type " << c.type;
    if (c.type % 2 == 1) EXPECT_NEAR(r.xi[2], 1.0 - r.xi[0] - r.xi[1], 1e-15);
    EXPECT_EQ(r.outside, 0.0) << "type " << c.type;
  }
}

TEST(FaceLocation, PointsBeyondTheSearchRangeFail) {
  struct Case {
    int32_t type;
    double xi[2];
    double d;
    double centre;
  };
  const Case cases[] = {
      {1, {3.0, -1.0}, 0.0, 1.0 / 3},  // far beyond the corner
      {3, {0.2, 0.3}, 5.0, 1.0 / 3},   // far above: |d| beyond the corner heights
      {2, {4.0, 0.0}, 0.0, 0.0},
      {4, {0.0, 0.0}, 3.0, 0.0},  // beyond the square root of the area
  };
  for (const Case& c : cases) {
    const Face face(c.type);
    const std::array<double, 3> p = face.point(c.xi, c.d);
    FaceParlocResult r;
    face_parloc_(face.query(p.data()), r);
    EXPECT_EQ(r.d, 1e10) << "type " << c.type;
    EXPECT_EQ(r.outside, 1e10) << "type " << c.type;
    EXPECT_EQ(r.contact, 0) << "type " << c.type;
    for (double v : r.xi) EXPECT_EQ(v, c.centre) << "type " << c.type;
  }
}

TEST(FaceLocation, ContactClassOfAFlatTriangle) {
  // Corners (0, 0, 0), (1, 0, 0), (0, 1, 0): heights 1/sqrt(2), 1, 1.
  Face face(1, 0.0);
  face.x = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const double h1 = 1.0 / std::sqrt(2.0);
  struct Case {
    const char* what;
    std::array<double, 3> p;
    double speed;
    int32_t contact;
    double factor, outside;
  };
  // Tolerance 0.01, depth 0.05; far distance max(0.5 x 1/sqrt(2), s).
  const Case cases[] = {
      {"just above, within the tolerance", {0.25, 0.25, 0.005}, 0, 1, 1.0, 0},
      {"above the tolerance", {0.25, 0.25, 0.02}, 0, 0, 0.0, 0},
      {"above, within the widened tolerance", {0.25, 0.25, 0.02}, 1.0, 1, 1.0, 0},
      {"just below", {0.25, 0.25, -0.005}, 0, 1, 1.0, 0},
      {"fading below the tolerance", {0.25, 0.25, -0.03}, 0, 1, 0.4, 0},
      {"near, no force", {0.25, 0.25, -0.1}, 0, -1, 0.0, 0},
      {"deeper than the far distance", {0.25, 0.25, -0.4}, 0, 0, 0.0, 0},
      {"beyond an edge", {1.2, 0.25, -0.005}, 0, 0, 0.0, 0.45 * h1},
  };
  for (const Case& c : cases) {
    FaceParlocQuery q = face.query(c.p.data());
    q.tolerance = 0.01;
    q.depth = 0.05;
    q.speed = c.speed;
    q.dt = 0.01;
    FaceParlocResult r;
    face_parloc_(q, r);
    EXPECT_NEAR(r.d, c.p[2], 1e-12) << c.what;
    EXPECT_EQ(r.contact, c.contact) << c.what;
    EXPECT_NEAR(r.factor, c.factor, 1e-12) << c.what;
    EXPECT_NEAR(r.outside, c.outside, 1e-9) << c.what;
  }
}

TEST(FaceLocation, ShellOffsetMovesPenetratingPoints) {
  const Face face(1, 0.0);
  const std::array<double, 3> p = {0.25, 0.25, -0.005};
  struct Case {
    const char* what;
    bool first_cycle;
    double limit, offset;
  };
  const Case cases[] = {{"first cycle: at most the depth", true, 0.001, 0.005},
                        {"later: at most the limit", false, 0.001, 0.001}};
  for (const Case& c : cases) {
    FaceParlocQuery q = face.query(p.data());
    q.shell_offset = 0.02;
    q.offset_limit = c.limit;
    q.first_cycle = c.first_cycle;
    FaceParlocResult r;
    face_parloc_(q, r);
    EXPECT_NEAR(r.offset, c.offset, 1e-15) << c.what;
    EXPECT_NEAR(r.d, -0.005 + c.offset, 1e-12) << c.what;
  }
}

TEST(FaceLocation, QuadrilateralEdgeAllowanceOfTiltedFaces) {
  // The flat square (0..2)^2, a point 0.01 beyond the edge s = 1 (face
  // length 2: 0.01 outside), just below the face.
  Face face(2, 0.0);
  face.x = {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0};
  const std::array<double, 3> p = {2.01, 1.0, -0.001};
  const double x_axis[3] = {1, 0, 0}, z_axis[3] = {0, 0, 1}, down[3] = {0, 0, -1};
  struct Case {
    const char* what;
    const double* reference;
    const double* node_normal;
    int32_t contact;
  };
  const Case cases[] = {{"strict allowance", z_axis, z_axis, 0},
                        {"face turned from the reference", x_axis, z_axis, 1},
                        {"node normal against the face", x_axis, down, 0}};
  for (const Case& c : cases) {
    FaceParlocQuery q = face.query(p.data());
    q.tolerance = 0.01;
    q.reference = c.reference;
    q.node_normal = c.node_normal;
    FaceParlocResult r;
    face_parloc_(q, r);
    EXPECT_NEAR(r.measure, 0.01, 1e-9) << c.what;
    EXPECT_NEAR(r.outside, 0.01, 1e-9) << c.what;
    EXPECT_EQ(r.contact, c.contact) << c.what;
  }
}

TEST(FaceLocation, StatisticsCountCallsAndIterations) {
  icc_ = IccRecord{};
  const Face face(4);
  const double xi[2] = {0.3, 0.2};
  const std::array<double, 3> p = face.point(xi, 0.05);
  FaceParlocResult r;
  face_parloc_(face.query(p.data()), r);
  face_parloc_(face.query(p.data()), r);
  EXPECT_EQ(icc_.calls, 2);
  EXPECT_GE(icc_.iterations, 4);  // at least one step and the check after it
  EXPECT_GE(icc_.most, 2);
  EXPECT_LE(icc_.most, 100);
  EXPECT_EQ(icc_.iterations % 2, 0);  // the same search twice
}

TEST(FaceTangents, OfAKnownQuadraticTriangle) {
  // Nodes placed on X(s, t) = (s + 0.3 t^2, t + 0.2 s t, 0.5 s^2 - 0.1 t),
  // which the quadratic triangle represents exactly (s = L1, t = L2).
  std::vector<double> points;
  for (const auto& p : node_positions(3)) {
    const double s = p[0], t = p[1];
    points.insert(points.end(), {s + 0.3 * t * t, t + 0.2 * s * t, 0.5 * s * s - 0.1 * t});
  }
  double n[10], dn[20], pt[3] = {0.2, 0.3, 0.0};
  shapefun_tri_(n, dn, pt, 3);
  double derivatives[12];
  for (int k = 0; k < 6; ++k) derivatives[k] = dn[k], derivatives[6 + k] = dn[10 + k];
  double tangents[6] = {9, 9, 9, 9, 9, 9};
  dxdxi_(derivatives, points.data(), tangents);
  const double want[6] = {1.0, 0.06, 0.2, 0.18, 1.04, -0.1};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(tangents[i], want[i], 1e-14) << i;
}

}  // namespace
