// The point location on element faces: the searches along the face normal,
// along the nodal normals with the tied-mesh inside decision, and along the
// nodal normals with the foot-point distance, on flat faces whose answers are
// known in closed form.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "face_location_kernels.h"
#include "face_projection.h"

namespace {

using Vec = std::array<double, 3>;
constexpr double kFail = 1.0e10;

// Parametric positions of the face nodes of each type, corners first.
std::vector<std::array<double, 2>> parametric_nodes(int32_t type) {
  if (type == 1) return {{1, 0}, {0, 1}, {0, 0}};
  if (type == 3) return {{1, 0}, {0, 1}, {0, 0}, {0.5, 0.5}, {0, 0.5}, {0.5, 0}};
  if (type == 5) {
    // Corners, two nodes per edge (nearer its first corner first), centroid;
    // (l1, l2) with l3 = 1 - l1 - l2.
    const double a = 2.0 / 3.0, b = 1.0 / 3.0;
    return {{1, 0}, {0, 1}, {0, 0}, {a, b}, {b, a}, {0, a}, {0, b}, {b, 0}, {a, 0}, {b, b}};
  }
  if (type == 2) return {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  if (type == 4)
    return {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, 0}};
  const double u[4] = {-1.0, -1.0 / 3.0, 1.0 / 3.0, 1.0};
  const int ij[16][2] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {1, 0}, {2, 0}, {3, 1}, {3, 2},
                         {2, 3}, {1, 3}, {0, 2}, {0, 1}, {1, 1}, {2, 1}, {2, 2}, {1, 2}};
  std::vector<std::array<double, 2>> out;
  for (const auto& k : ij) out.push_back({u[k[0]], u[k[1]]});
  return out;
}

// A flat face of the type on the given corners (three for a triangle, four
// for a quadrilateral): the further nodes lie on the linear or bilinear
// surface of the corners, so every type has the same geometry.
struct Face {
  int32_t type = 2;
  std::vector<double> coord;  // three reals per node
  std::vector<double> normal;
  std::vector<int32_t> nodes;
  Face(int32_t t, const std::vector<Vec>& corners, Vec nodal = {0, 0, 1}) : type(t) {
    for (const auto& q : parametric_nodes(t)) {
      Vec x{};
      if (t % 2 == 1) {
        const double l[3] = {q[0], q[1], 1.0 - q[0] - q[1]};
        for (int c = 0; c < 3; ++c)
          for (int i = 0; i < 3; ++i) x[i] += l[c] * corners[c][i];
      } else {
        const double w[4] = {0.25 * (1 - q[0]) * (1 - q[1]), 0.25 * (1 + q[0]) * (1 - q[1]),
                             0.25 * (1 + q[0]) * (1 + q[1]), 0.25 * (1 - q[0]) * (1 + q[1])};
        for (int c = 0; c < 4; ++c)
          for (int i = 0; i < 3; ++i) x[i] += w[c] * corners[c][i];
      }
      add(x, nodal);
    }
  }
  int32_t add(const Vec& x, const Vec& nodal) {
    for (int i = 0; i < 3; ++i) coord.push_back(x[i]), normal.push_back(nodal[i]);
    nodes.push_back(static_cast<int32_t>(nodes.size()) + 1);
    return nodes.back();
  }
  // Rotation about an oblique axis and a shift, applied to nodes and normals.
  void move(Vec& p) const { p = moved(p, true); }
  Face moved_face() const {
    Face f = *this;
    for (size_t k = 0; k < coord.size(); k += 3) {
      const Vec x = moved({coord[k], coord[k + 1], coord[k + 2]}, true);
      const Vec v = moved({normal[k], normal[k + 1], normal[k + 2]}, false);
      for (int i = 0; i < 3; ++i) f.coord[k + i] = x[i], f.normal[k + i] = v[i];
    }
    return f;
  }
  static Vec moved(const Vec& x, bool shift) {
    // Rotation by 0.7 rad about (1, 2, 2)/3, then the shift (3, -2, 5).
    const double c = std::cos(0.7), s = std::sin(0.7), u[3] = {1.0 / 3, 2.0 / 3, 2.0 / 3};
    const double d = u[0] * x[0] + u[1] * x[1] + u[2] * x[2];
    const Vec ux = {u[1] * x[2] - u[2] * x[1], u[2] * x[0] - u[0] * x[2],
                    u[0] * x[1] - u[1] * x[0]};
    Vec y{};
    for (int i = 0; i < 3; ++i) y[i] = c * x[i] + s * ux[i] + (1 - c) * d * u[i];
    if (shift) y[0] += 3.0, y[1] -= 2.0, y[2] += 5.0;
    return y;
  }
};

const std::vector<Vec> kSquare = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
const std::vector<Vec> kTriangle = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};

struct Answer {
  Vec xi;
  double d, a;
  int32_t k;
};

Answer point_search(const Face& f, Vec p, int32_t mode) {
  Answer r{};
  r.k = f.type % 2 == 1 ? face_parloc_point_tri_(f.coord, p.data(), f.nodes.data(), f.type,
                                                 r.xi.data(), r.d, r.a, mode)
                        : face_parloc_point_quad_(f.coord, p.data(), f.nodes.data(), f.type,
                                                  r.xi.data(), r.d, r.a, mode);
  return r;
}

// ---- Along the face normal --------------------------------------------------------------

struct PointCase {
  const char* name;
  bool tri;
  Vec p;
  Vec xi;  // the first two coordinates are checked (and the third for triangles)
  double d, a0, a1;
  int32_t k;  // -1: not checked
};

class PointSearch : public ::testing::TestWithParam<PointCase> {};

// Every case on all three face types of its shape: planar 9- and 16-node
// faces (and 6- and 10-node triangles) answer as the linear faces do.
TEST_P(PointSearch, AnswersOnEveryFaceType) {
  const PointCase& c = GetParam();
  for (const int32_t type : c.tri ? std::vector<int32_t>{1, 3, 5} : std::vector<int32_t>{2, 4, 6}) {
    const Face f(type, c.tri ? kTriangle : kSquare);
    for (const int32_t mode : {0, 1}) {
      const Answer r = point_search(f, c.p, mode);
      const std::string where =
          std::string(c.name) + " type " + std::to_string(type) + " mode " + std::to_string(mode);
      if (c.d == kFail) {
        EXPECT_EQ(r.d, kFail) << where;
        EXPECT_EQ(r.a, kFail) << where;
        continue;
      }
      for (int i = 0; i < (c.tri ? 3 : 2); ++i) EXPECT_NEAR(r.xi[i], c.xi[i], 1e-6) << where;
      if (!c.tri) EXPECT_EQ(r.xi[2], 0.0) << where;
      EXPECT_NEAR(r.d, c.d, 1e-6) << where;
      const double a = mode == 1 ? c.a1 : c.a0;
      if (a == kFail)
        EXPECT_EQ(r.a, kFail) << where;
      else
        EXPECT_NEAR(r.a, a, 1e-6) << where;
      if (c.k >= 0 && type < 3) EXPECT_EQ(r.k, c.k) << where;
    }
  }
}

// Square of side 10 (h = 10 both ways, s = x/5 - 1); triangle (0,0), (4,0),
// (0,4) with heights 2.83, 4, 4 and area coordinates (1 - (x+y)/4, x/4, y/4).
INSTANTIATE_TEST_SUITE_P(
    Table, PointSearch,
    ::testing::Values(
        PointCase{"quad_centre", false, {5, 5, 0}, {0, 0, 0}, 0.0, 0.0, 0.0, 1},
        PointCase{"quad_above", false, {7.5, 2.5, 2}, {0.5, -0.5, 0}, 2.0, 0.0, 2.0, -1},
        PointCase{"quad_below", false, {7.5, 2.5, -2}, {0.5, -0.5, 0}, -2.0, 0.0, 2.0, -1},
        // In the plane at s = 1.25: 0.25 outside, or 0.25 h in lengths.
        PointCase{"quad_beyond_edge", false, {11.25, 5, 0}, {1.25, 0, 0}, 0.0, 0.25, 2.5, -1},
        PointCase{"quad_beyond_1_5", false, {13, 5, 0}, {}, kFail, kFail, kFail, -1},
        PointCase{"quad_too_far", false, {5, 5, 10.5}, {}, kFail, kFail, kFail, -1},
        PointCase{"tri_inside", true, {1, 1, 0}, {0.5, 0.25, 0.25}, 0.0, 0.0, 0.0, 1},
        PointCase{"tri_above", true, {1, 1, 1.5}, {0.5, 0.25, 0.25}, 1.5, 0.0, 1.5, -1},
        // Beyond the edge x = 0 by 1: xi2 = -0.25, h2 = 4.
        PointCase{"tri_beyond_edge", true, {-1, 1, 0}, {1.0, -0.25, 0.25}, 0.0, 0.25, 1.0, -1},
        // Beyond it by more than half the height: the flat answer, a = 1e10.
        PointCase{"tri_early_exit", true, {-3, 1, 0}, {1.5, -0.75, 0.25}, 0.0, kFail, kFail, 0},
        PointCase{
            "tri_early_exit_high", true, {1, 1, 4.5}, {0.5, 0.25, 0.25}, 4.5, kFail, kFail, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A point above a slim triangle whose largest height is h3: farther than
// max(h1, h2) it takes the early exit, though the loop's bound would allow it.
TEST(PointSearch, SlimTriangleEarlyExitUsesTheFirstTwoHeights) {
  const Face f(1, {{0, 0, 0}, {1, 0, 0}, {0.5, 3, 0}});  // h3 = 3, h1 = h2 = 0.986
  const Answer r = point_search(f, {0.5, 1.0, 2.0}, 1);
  EXPECT_EQ(r.k, 0);
  EXPECT_NEAR(r.d, 2.0, 1e-12);
  EXPECT_EQ(r.a, kFail);
  const Answer near = point_search(f, {0.5, 1.0, 0.5}, 1);
  EXPECT_NEAR(near.d, 0.5, 1e-9);
  EXPECT_NEAR(near.a, 0.5, 1e-9);
}

// A rigid motion of face and point leaves the face point and the distance.
TEST(PointSearch, RigidMotionLeavesTheAnswer) {
  for (const int32_t type : {1, 2, 3, 4, 5, 6}) {
    Face f(type, type % 2 ? kTriangle : kSquare);
    // Curve the face: lift its higher-order nodes.
    for (size_t k = 3 * (type % 2 ? 3 : 4); k < f.coord.size(); k += 3) f.coord[k + 2] += 0.4;
    Vec p = type % 2 ? Vec{1.2, 0.9, 0.7} : Vec{6.5, 3.0, 1.1};
    const Answer a = point_search(f, p, 1);
    ASSERT_LT(a.d, kFail) << type;
    const Face g = f.moved_face();
    f.move(p);
    const Answer b = point_search(g, p, 1);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a.xi[i], b.xi[i], 1e-9) << type;
    EXPECT_NEAR(a.d, b.d, 1e-9) << type;
    EXPECT_NEAR(a.a, b.a, 1e-9) << type;
  }
}

// Curved and distorted faces whose geometry the face's own interpolation
// holds exactly (polynomials of its order): a point placed at distance d
// along the true normal above a known face point is found there.
struct Curved {
  int32_t type;
  // Position and its two parametric tangents at (s, t) (quadrilaterals) or
  // at the area coordinates (l1, l2) (triangles, tangents d/dl1 and d/dl2
  // with l3 eliminated).
  Vec at(double a, double b, Vec* t1, Vec* t2) const {
    if (type % 2 == 0) {
      const bool cubic = type == 6;
      const double x = 5 * (1 + a) + 1.5 * (1 - a * a) + (cubic ? 0.4 * a * (1 - a * a) : 0.0);
      const double xa = 5 - 3 * a + (cubic ? 0.4 * (1 - 3 * a * a) : 0.0);
      const double y = 5 * (1 + b) + 0.8 * a * b;
      const double z = 1.2 * (1 - a * a) * (1 + 0.2 * b) + (cubic ? 0.3 * b * b * b : 0.0);
      if (t1) *t1 = {xa, 0.8 * b, -2.4 * a * (1 + 0.2 * b)};
      if (t2) *t2 = {0.0, 5 + 0.8 * a, 0.24 * (1 - a * a) + (cubic ? 0.9 * b * b : 0.0)};
      return {x, y, z};
    }
    const double c = 1.0 - a - b;
    const bool cubic = type == 5;
    // Corners (4, 0), (0, 4), (0, 0) with an in-plane shear and a bump.
    const double x = 4 * a + 0.5 * a * c, y = 4 * b + 0.3 * b * c;
    const double z = 2.0 * a * b + 1.0 * b * c + (cubic ? 3.0 * a * b * c : 0.0);
    // d/da and d/db of the fields with c = 1 - a - b.
    if (t1)
      *t1 = {4 + 0.5 * (c - a), -0.3 * b, 2.0 * b - 1.0 * b + (cubic ? 3.0 * b * (c - a) : 0.0)};
    if (t2)
      *t2 = {-0.5 * a, 4 + 0.3 * (c - b),
             2.0 * a + 1.0 * (c - b) + (cubic ? 3.0 * a * (c - b) : 0.0)};
    return {x, y, z};
  }
  Face face() const {
    Face f(type, type % 2 ? kTriangle : kSquare);
    const auto q = parametric_nodes(type);
    for (size_t k = 0; k < q.size(); ++k) {
      const Vec x = at(q[k][0], q[k][1], nullptr, nullptr);
      for (int i = 0; i < 3; ++i) f.coord[3 * k + i] = x[i];
    }
    return f;
  }
};

// A point on the face is found within the residual tolerance (|r|^2 below
// 1e-7 h_s h_t or 1e-7 A); a point off it along the normal within the
// drift of the normal that the values-only steps keep from their last full
// evaluation. Inside the face the physical outside measure is |d|.
TEST(PointSearch, CurvedFacesFindTheFootAlongTheNormal) {
  const double quad_feet[3][2] = {{0.6, -0.4}, {-0.3, 0.7}, {0.15, 0.2}};
  const double tri_feet[3][2] = {{0.6, 0.25}, {0.2, 0.5}, {0.3, 0.3}};
  for (const int32_t type : {3, 4, 5, 6}) {
    const Curved c{type};
    const Face f = c.face();
    // Residual bound: h_s h_t about 100 for the squares, A = 8 for the triangles.
    const double reach = std::sqrt(1e-7 * (type % 2 ? 8.0 : 110.0));
    for (const auto& foot : type % 2 ? tri_feet : quad_feet) {
      for (const double d : {0.0, 0.8, -0.6}) {
        Vec t1, t2;
        const Vec x = c.at(foot[0], foot[1], &t1, &t2);
        const Vec n = {t1[1] * t2[2] - t1[2] * t2[1], t1[2] * t2[0] - t1[0] * t2[2],
                       t1[0] * t2[1] - t1[1] * t2[0]};
        const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        Vec p;
        for (int i = 0; i < 3; ++i) p[i] = x[i] + d * n[i] / l;
        const std::string where = "type " + std::to_string(type) + " foot " +
                                  std::to_string(foot[0]) + " d " + std::to_string(d);
        const Answer r = point_search(f, p, 1);
        ASSERT_LT(r.d, kFail) << where;
        EXPECT_EQ(r.a, std::fabs(r.d)) << where;
        if (d == 0.0) {
          const Vec y = c.at(r.xi[0], r.xi[1], nullptr, nullptr);
          double gap = 0.0;
          for (int i = 0; i < 3; ++i)
            gap += (y[i] + r.d * n[i] / l - p[i]) * (y[i] + r.d * n[i] / l - p[i]);
          EXPECT_LT(std::sqrt(gap), reach) << where;
          EXPECT_LT(std::fabs(r.d), reach) << where;
        } else {
          EXPECT_NEAR(r.xi[0], foot[0], 0.02) << where;
          EXPECT_NEAR(r.xi[1], foot[1], 0.02) << where;
          EXPECT_NEAR(r.d, d, 0.005) << where;
        }
      }
    }
  }
}

// Points whose search cannot move (a singular Jacobian) run to the iteration
// limit and fail: a quadrilateral collapsed onto a line, and a quadratic
// triangle folded at the start point.
TEST(PointSearch, IterationLimitFails) {
  const Face line(2, {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {0, 0, 0}});
  const Answer q = point_search(line, {5, 1, 0}, 0);
  EXPECT_EQ(q.k, 101);
  EXPECT_EQ(q.d, kFail);
  EXPECT_EQ(q.a, kFail);
  // Corners x1 = (1, 0), x2 = (0, 1), x3 = (0, 0); the node between 1 and 2
  // moved to (-0.5, 0.5) makes the first tangent vanish at (1/4, 1/4).
  Face folded(3, {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}});
  folded.coord[9] = -0.5;
  folded.coord[10] = 0.5;
  const Answer t = point_search(folded, {0.25, 0.25, 0}, 0);
  EXPECT_EQ(t.k, 401);
  EXPECT_EQ(t.d, kFail);
  EXPECT_EQ(t.a, kFail);
}

// ---- Along the nodal normals: tied meshes -------------------------------------------------

struct MergeAnswer {
  Vec xi{}, n{};
  double d = 0.0, gap = 0.0, work = 0.0;
  int32_t inside = 0, k = 0;
  std::array<double, 16> shape{};
};

MergeAnswer merge(Face f, const Vec& p, double tol, int32_t inside = 0) {
  const int32_t slave = f.add(p, {0, 0, -1});
  MergeAnswer r;
  r.inside = inside;
  const double face_normal[3] = {0, 0, 1};
  r.k = face_parloc_merge_(f.coord.data(), p.data(), f.normal.data(), f.nodes.data(), f.type,
                           r.xi.data(), r.d, r.n.data(), r.shape.data(), r.inside, slave, r.gap,
                           tol, r.work, face_normal, 100.0);
  return r;
}

TEST(MergeSearch, InsideDecisionAndGap) {
  for (const int32_t type : {2, 4, 6}) {
    const Face f(type, kSquare);
    // |s| = 1.02 on h = 10: q = 0.1 and g = 0.1.
    const MergeAnswer a = merge(f, {10.1, 5, 0.05}, 0.2);
    EXPECT_NEAR(a.xi[0], 1.02, 1e-6) << type;
    EXPECT_NEAR(a.d, 0.05, 1e-6) << type;
    EXPECT_NEAR(a.work, 0.1, 1e-6) << type;
    EXPECT_NEAR(a.gap, 0.1, 1e-6) << type;
    EXPECT_EQ(a.inside, 1) << type;
    EXPECT_EQ(merge(f, {10.1, 5, 0.05}, 0.0999).inside, 0) << type;
    EXPECT_EQ(merge(f, {10.1, 5, 0.05}, 0.1001).inside, 1) << type;
    const MergeAnswer c = merge(f, {5, 5, 0}, 1e-3);
    EXPECT_EQ(c.inside, 1) << type;
    EXPECT_NEAR(c.n[2], 1.0, 1e-12) << type;
    double sum = 0.0;
    for (double v : c.shape) sum += v;
    EXPECT_NEAR(sum, 1.0, 1e-12) << type;
    // A failed search (beyond 1.5) never sets inside and never clears it.
    const MergeAnswer failed = merge(f, {14, 5, 0}, 1e9);
    EXPECT_EQ(failed.d, kFail) << type;
    EXPECT_EQ(failed.inside, 0) << type;
    EXPECT_EQ(merge(f, {14, 5, 0}, 1e9, 1).inside, 1) << type;
  }
}

TEST(MergeSearch, TriangleWindow) {
  for (const int32_t type : {1, 3, 5}) {
    const Face f(type, kTriangle);
    // xi2 = x/4: -0.004 lies in the window, -0.006 does not, whatever tol.
    const MergeAnswer in = merge(f, {-0.016, 1, 0.01}, 1.0);
    EXPECT_NEAR(in.xi[1], -0.004, 1e-9) << type;
    EXPECT_EQ(in.inside, 1) << type;
    EXPECT_EQ(merge(f, {-0.024, 1, 0.01}, 100.0).inside, 0) << type;
    EXPECT_NEAR(merge(f, {-0.024, 1, 0.01}, 100.0).gap, 0.024, 1e-9) << type;
    // Inside the window but farther than tol.
    EXPECT_EQ(merge(f, {1, 1, 0.5}, 0.4).inside, 0) << type;
  }
}

TEST(MergeSearch, SingularSearchesFailAtTheirLimits) {
  // Nodal normals along x in the plane of the triangle: the Jacobian is
  // singular, the search never moves and fails at k = 401.
  const Face f(1, kTriangle, {1, 0, 0});
  const MergeAnswer t = merge(f, {1, 1, 1}, 10.0);
  EXPECT_EQ(t.k, 401);
  EXPECT_EQ(t.d, kFail);
  const Face line(2, {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {0, 0, 0}});
  const MergeAnswer q = merge(line, {5, 1, 0}, 10.0);
  EXPECT_EQ(q.k, 101);
  EXPECT_EQ(q.d, kFail);
}

TEST(MergeSearch, RigidMotionLeavesTheAnswer) {
  for (const int32_t type : {1, 2, 3, 4, 5, 6}) {
    const Face f(type, type % 2 ? kTriangle : kSquare);
    Vec p = type % 2 ? Vec{1.2, 0.9, 0.7} : Vec{6.5, 3.0, 1.1};
    const Face g = f.moved_face();
    MergeAnswer a = merge(f, p, 1.0);
    Vec q = p;
    f.move(q);
    // The slave normal and the face normal move too.
    Face h = g;
    const int32_t slave = h.add(q, Face::moved({0, 0, -1}, false));
    const Vec nf = Face::moved({0, 0, 1}, false);
    MergeAnswer b;
    b.k = face_parloc_merge_(h.coord.data(), q.data(), h.normal.data(), h.nodes.data(), h.type,
                             b.xi.data(), b.d, b.n.data(), b.shape.data(), b.inside, slave, b.gap,
                             1.0, b.work, nf.data(), 100.0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a.xi[i], b.xi[i], 1e-9) << type;
    EXPECT_NEAR(a.d, b.d, 1e-9) << type;
    EXPECT_NEAR(a.d, p[2], 1e-9) << type;
  }
}

// ---- Along the nodal normals: rebar contact ---------------------------------------------

struct RebarAnswer {
  Vec xi{};
  double d = 0.0, reach = 0.0;
  int32_t k = 0;
};

RebarAnswer rebar(const Face& f, const Vec& p) {
  RebarAnswer r;
  std::array<double, 16> shape{};
  r.k = rebar_face_parloc_(f.coord.data(), p.data(), f.normal.data(), f.nodes.data(), f.type,
                           r.xi.data(), r.d, shape.data(), r.reach);
  return r;
}

TEST(RebarSearch, QuadrilateralMakesFiftyUpdates) {
  for (const int32_t type : {2, 4, 6}) {
    const Face f(type, kSquare);
    const RebarAnswer a = rebar(f, {7.5, 2.5, 2});
    EXPECT_EQ(a.k, 50) << type;
    EXPECT_NEAR(a.xi[0], 0.5, 1e-9) << type;
    EXPECT_NEAR(a.xi[1], -0.5, 1e-9) << type;
    EXPECT_NEAR(a.d, 2.0, 1e-9) << type;
    EXPECT_NEAR(a.reach, 2.0, 1e-9) << type;
    // Beyond 2.5 the search fails; s = 2 (x = 15) is still inside its bounds.
    EXPECT_EQ(rebar(f, {18.5, 5, 0}).reach, kFail) << type;
    EXPECT_NEAR(rebar(f, {15, 5, 1}).xi[0], 2.0, 1e-9) << type;
  }
}

TEST(RebarSearch, TriangleEstimateConvergenceAndLimit) {
  for (const int32_t type : {1, 3, 5}) {
    const Face f(type, kTriangle);
    const RebarAnswer a = rebar(f, {1, 1, -0.5});
    EXPECT_NEAR(a.xi[0], 0.5, 1e-6) << type;
    EXPECT_NEAR(a.d, -0.5, 1e-6) << type;
    EXPECT_NEAR(a.reach, 0.5, 1e-6) << type;
    // Early exit at (1.5, -0.75, 0.25): P = 4 gives max(4 * 0.5, 4 * 0.75) = 3.
    const RebarAnswer e = rebar(f, {-3, 1, 0});
    EXPECT_EQ(e.k, 0) << type;
    EXPECT_NEAR(e.reach, 3.0, 1e-12) << type;
    EXPECT_NEAR(e.d, 0.0, 1e-12) << type;
  }
  const Face flat(1, kTriangle, {1, 0, 0});
  const RebarAnswer s = rebar(flat, {1, 1, 1});
  EXPECT_EQ(s.k, 100);
  EXPECT_EQ(s.d, kFail);
  EXPECT_EQ(s.reach, kFail);
}

// The bilinear search on four fixed nodes repeats the general search's
// operations and ends once settled: on warped faces with tilted nodal
// normals, points above, below, beside and far off, from zero and non-zero
// starts, it fails exactly where the general search fails, with the same
// outputs to the bit, and converges where it converges, to round-off.
TEST(RebarSearch, BilinearQuadrilateralMatchesGeneralSearch) {
  std::mt19937_64 gen(104);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  int failed = 0, converged = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    const double warp = trial % 4 == 0 ? 0.0 : 0.3 * u(gen), tilt = trial % 3 == 0 ? 0.0 : 0.6;
    std::vector<double> coord(12), normal(12);
    const double corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
      coord[3 * k] = corner[k][0] + 0.2 * u(gen);
      coord[3 * k + 1] = corner[k][1] + 0.2 * u(gen);
      coord[3 * k + 2] = (k % 2 == 0 ? warp : -warp);
      double v[3] = {tilt * u(gen), tilt * u(gen), 1.0};
      const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      for (int i = 0; i < 3; ++i) normal[3 * k + i] = v[i] / l;
    }
    const int32_t nodes[16] = {1, 2, 3, 4};
    const double reach = trial % 5 == 0 ? 4.0 : 1.5;
    const double p[3] = {0.5 + reach * u(gen), 0.5 + reach * u(gen), 0.5 * reach * u(gen)};
    double xi_a[3] = {0, 0, 0}, xi_b[3] = {0, 0, 0}, d_a = 0.0, d_b = 0.0;
    if (trial % 7 == 0) {
      xi_a[0] = xi_b[0] = u(gen), xi_a[1] = xi_b[1] = u(gen), d_a = d_b = 0.1 * u(gen);
    }
    double shape_a[16], shape_b[16], reach_a = 0.0, reach_b = 0.0;
    const int32_t ka = face_location::rebar_quad(coord.data(), p, normal.data(), nodes, 2, xi_a,
                                                 d_a, shape_a, reach_a);
    const int32_t kb =
        rebar_face_parloc_(coord.data(), p, normal.data(), nodes, 2, xi_b, d_b, shape_b, reach_b);
    ASSERT_EQ(ka, kb) << trial;
    if (d_a == kFail) {
      ++failed;
      for (int i = 0; i < 3; ++i) ASSERT_TRUE(same(xi_a[i], xi_b[i])) << trial;
      ASSERT_TRUE(same(d_a, d_b)) << trial;
      ASSERT_TRUE(same(reach_a, reach_b)) << trial;
      for (int j = 0; j < 16; ++j) ASSERT_TRUE(same(shape_a[j], shape_b[j])) << trial;
      continue;
    }
    ++converged;
    for (int i = 0; i < 3; ++i) ASSERT_NEAR(xi_a[i], xi_b[i], 1e-13) << trial;
    ASSERT_NEAR(d_a, d_b, 1e-13) << trial;
    ASSERT_NEAR(reach_a, reach_b, 1e-13) << trial;
    for (int j = 0; j < 16; ++j) ASSERT_NEAR(shape_a[j], shape_b[j], 1e-13) << trial;
  }
  EXPECT_GT(failed, 100);
  EXPECT_GT(converged, 10000);
}

// A parallelogram with one common nodal normal (to the bit, or to a few units
// in the last place) is solved in closed form; the answer is the general
// search's to round-off, and where that search fails (the root beyond 2.5)
// the answer is its failure, bit for bit.
TEST(RebarSearch, ParallelogramAlongOneNormalMatchesGeneralSearch) {
  std::mt19937_64 gen(1041);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  int failed = 0, converged = 0, outside = 0, stretched = 0, nudged = 0, nudged_closed = 0,
      nudged_affine = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    // Origin, two edges and a normal tilted up to about 50 degrees off the
    // face; points up to 4 edge lengths off the centre.
    const double scale = trial % 3 == 0 ? 1e-3 : 2.0;
    const double o[3] = {scale * u(gen), scale * u(gen), scale * u(gen)};
    const double a[3] = {scale * (1.0 + 0.3 * u(gen)), scale * 0.3 * u(gen), scale * 0.2 * u(gen)};
    const double b[3] = {scale * 0.3 * u(gen), scale * (1.0 + 0.3 * u(gen)), scale * 0.2 * u(gen)};
    double v[3] = {0.6 * u(gen), 0.6 * u(gen), 1.0};
    if (trial % 4 == 0) v[0] = v[1] = 0.0;
    // Some nodal normals are not unit vectors (the distance then converges
    // along its own path).
    const double l =
        std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) * (trial % 11 == 0 ? 0.8 : 1.0);
    std::vector<double> coord(12), normal(12);
    for (int i = 0; i < 3; ++i) {
      coord[i] = o[i];
      coord[3 + i] = o[i] + a[i];
      coord[9 + i] = o[i] + b[i];
      // The fourth corner closes the parallelogram to the bit.
      coord[6 + i] = coord[3 + i] - coord[i] + coord[9 + i];
      for (int k = 0; k < 4; ++k) normal[3 * k + i] = v[i] / l;
    }
    // Averaged normals of a flat surface differ in their last bits: one or
    // two units in the last place on some nodes' components.
    if (trial % 7 == 3) {
      ++nudged;
      const int32_t corners[16] = {1, 2, 3, 4};
      face_location::Quad4Start before, after;
      face_location::quad4_prepare(coord.data(), normal.data(), corners, before);
      for (int k = 1; k < 4; ++k)
        for (int i = 0; i < 3; ++i) {
          double& c = normal[3 * k + i];
          for (int step = 0; step < (k + i + trial) % 3; ++step)
            c = std::nextafter(c, (k + i) % 2 == 0 ? 2.0 : -2.0);
        }
      face_location::quad4_prepare(coord.data(), normal.data(), corners, after);
      ASSERT_EQ(after.affine, before.affine) << trial;
      if (after.affine) ++nudged_affine;
    }
    const int32_t nodes[16] = {1, 2, 3, 4};
    const double reach = trial % 5 == 0 ? 3.0 : 1.2;
    double p[3];
    for (int i = 0; i < 3; ++i)
      p[i] = o[i] + (0.5 + reach * u(gen)) * a[i] + (0.5 + reach * u(gen)) * b[i] +
             0.5 * scale * u(gen) * v[i] / l;
    double xi_a[3] = {0, 0, 0}, xi_b[3] = {0, 0, 0}, d_a = 0.0, d_b = 0.0;
    double shape_a[16], shape_b[16], reach_a = 0.0, reach_b = 0.0;
    face_location::rebar_quad(coord.data(), p, normal.data(), nodes, 2, xi_a, d_a, shape_a,
                              reach_a);
    rebar_face_parloc_(coord.data(), p, normal.data(), nodes, 2, xi_b, d_b, shape_b, reach_b);
    if (d_a == kFail) {
      ++failed;
      ASSERT_TRUE(same(d_b, kFail)) << trial;
      ASSERT_TRUE(same(reach_b, kFail)) << trial;
      for (int i = 0; i < 3; ++i) ASSERT_TRUE(same(xi_a[i], xi_b[i])) << trial;
      for (int j = 0; j < 16; ++j) ASSERT_TRUE(same(shape_a[j], shape_b[j])) << trial;
      continue;
    }
    ++converged;
    if (std::max(std::fabs(xi_a[0]), std::fabs(xi_a[1])) > 1.0) ++outside;
    for (int i = 0; i < 3; ++i) ASSERT_NEAR(xi_a[i], xi_b[i], 1e-13) << trial;
    ASSERT_NEAR(d_a, d_b, 1e-13 * scale) << trial;
    ASSERT_NEAR(reach_a, reach_b, 1e-13 * scale) << trial;
    if (trial % 11 == 0) ++stretched;
    if (trial % 7 == 3 && std::max(std::fabs(xi_a[0]), std::fabs(xi_a[1])) < 2.4) ++nudged_closed;
    for (int j = 0; j < 16; ++j) ASSERT_NEAR(shape_a[j], shape_b[j], 1e-13) << trial;
  }
  EXPECT_GT(failed, 500);
  EXPECT_GT(converged, 10000);
  EXPECT_GT(outside, 2000);
  EXPECT_GT(stretched, 500);
  EXPECT_GT(nudged, 2000);
  EXPECT_GT(nudged_closed, 1000);
  EXPECT_GT(nudged_affine, 800);
}

// The bilinear search on four fixed nodes against the general search where
// the closed forms and the early end are most at risk: points on the edges
// and corners of a parallelogram and far along its normal, a parallelogram
// collapsed onto a line or a point, a normal lying in the face, faces with
// one node's normal turned (no closed form), a face folded over itself, and
// a parallelogram of coordinates of very different sizes. Failures agree to
// the bit, answers to round-off.
TEST(RebarSearch, BilinearEdgeCasesMatchGeneralSearch) {
  auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  struct Case {
    const char* name;
    double x[4][3], n[3], p[3];
    int turned;  // node whose normal is turned (-1: none)
  };
  const Case cases[] = {
      {"edge", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1}, {1, 0.5, 0.2}, -1},
      {"corner", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1}, {1, 1, -0.3}, -1},
      {"origin corner", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1}, {0, 0, 0}, -1},
      {"far off", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1}, {0.3, 0.6, 1e6}, -1},
      {"skewed", {{0, 0, 0}, {1, 0, 0}, {1.9, 1, 0.1}, {0.9, 1, 0.1}}, {0, 0, 1}, {1, 0.5, 0.1}, -1},
      {"line", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}}, {0, 0, 1}, {0.5, 0, 0.1}, -1},
      {"point", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {0, 0, 1}, {1, 1, 1.5}, -1},
      {"normal in face", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {1, 0, 0}, {0.5, 0.5, 0.1}, -1},
      {"turned normal", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1}, {0.7, 0.2, 0.3}, 2},
      {"folded", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 0, 1}, {0.5, 0.5, 0.1}, -1},
      {"large coordinates", {{1e6, 1e6, 0}, {1e6 + 1e-3, 1e6, 0}, {1e6 + 1e-3, 1e6 + 1e-3, 0},
                             {1e6, 1e6 + 1e-3, 0}}, {0, 0, 1}, {1e6 + 4e-4, 1e6 + 7e-4, 1e-4}, -1},
  };
  int converged = 0;
  for (const Case& c : cases) {
    for (const double start : {0.0, 0.9}) {
      std::vector<double> coord(12), normal(12);
      for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i) {
          coord[3 * k + i] = c.x[k][i];
          normal[3 * k + i] = k == c.turned ? (i == 0 ? 0.6 : i == 2 ? 0.8 : 0.0) : c.n[i];
        }
      const int32_t nodes[16] = {1, 2, 3, 4};
      double xi_a[3] = {start, -start, 0}, xi_b[3] = {start, -start, 0};
      double d_a = 0.0, d_b = 0.0, shape_a[16], shape_b[16], reach_a = 0.0, reach_b = 0.0;
      const int32_t ka = face_location::rebar_quad(coord.data(), c.p, normal.data(), nodes, 2,
                                                   xi_a, d_a, shape_a, reach_a);
      const int32_t kb = rebar_face_parloc_(coord.data(), c.p, normal.data(), nodes, 2, xi_b, d_b,
                                            shape_b, reach_b);
      const std::string where = std::string(c.name) + (start != 0.0 ? " from a start" : "");
      EXPECT_EQ(ka, kb) << where;
      if (d_a == kFail || d_b == kFail) {
        EXPECT_TRUE(same(d_a, d_b)) << where;
        EXPECT_TRUE(same(reach_a, reach_b)) << where;
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(same(xi_a[i], xi_b[i])) << where;
        continue;
      }
      // Round-off of coordinates large against the face is round-off of xi
      // as large against 1.
      double far = 0.0, edge = 0.0;
      for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 4; ++k) far = std::max(far, std::fabs(c.x[k][i]));
        edge += (c.x[1][i] - c.x[0][i]) * (c.x[1][i] - c.x[0][i]);
      }
      edge = std::sqrt(edge);
      const double tol = 1e-12 + (edge > 0.0 ? 1e-14 * far / edge : 0.0);
      const double size = 1.0 + std::fabs(c.p[2]);
      ++converged;
      for (int i = 0; i < 2; ++i) EXPECT_NEAR(xi_a[i], xi_b[i], tol) << where;
      EXPECT_NEAR(d_a, d_b, tol * size) << where;
      EXPECT_NEAR(reach_a, reach_b, tol * size) << where;
      for (int j = 0; j < 16; ++j) EXPECT_NEAR(shape_a[j], shape_b[j], tol) << where;
    }
  }
  EXPECT_GE(converged, 14);
}

// A bilinear face prepared once answers every point searched from its centre
// exactly as the search on the bare face does: warped faces and turned
// normals (the iteration), parallelograms along one normal with roots inside
// and beyond the bounds (the closed form and its failure), flat and far
// points, all bit for bit.
TEST(RebarSearch, PreparedFaceAnswersAsTheSearchFromTheCentre) {
  std::mt19937_64 gen(1042);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  int closed = 0, failed = 0, iterated = 0, unsettled = 0;
  for (int face = 0; face < 400; ++face) {
    const bool parallelogram = face % 2 == 0;
    const double scale = face % 3 == 0 ? 1e-3 : 1.5;
    std::vector<double> coord(12), normal(12);
    const double corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    double v[3] = {0.5 * u(gen), 0.5 * u(gen), 1.0};
    if (face % 8 == 0) v[0] = v[1] = 0.0;
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Coordinates on a binary grid, so that the fourth corner closes the
    // parallelogram to the bit.
    auto grid = [](double c) { return std::ldexp(std::round(std::ldexp(c, 24)), -24); };
    for (int k = 0; k < 4; ++k) {
      for (int i = 0; i < 2; ++i) coord[3 * k + i] = grid(scale * (corner[k][i] + 0.2 * u(gen)));
      coord[3 * k + 2] = parallelogram ? grid(0.1 * scale * u(gen)) : scale * 0.2 * u(gen);
      double w[3] = {v[0], v[1], v[2]};
      if (!parallelogram) w[0] += 0.3 * u(gen), w[1] += 0.3 * u(gen);
      const double lw = parallelogram ? l : std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
      for (int i = 0; i < 3; ++i) normal[3 * k + i] = w[i] / lw;
    }
    if (parallelogram)
      for (int i = 0; i < 3; ++i) coord[6 + i] = coord[3 + i] - coord[i] + coord[9 + i];
    for (int k = 0; k < 4 && parallelogram; ++k)
      for (int i = 0; i < 3; ++i) normal[3 * k + i] = v[i] / l;
    const int32_t nodes[16] = {1, 2, 3, 4};
    face_location::Quad4Start start;
    face_location::quad4_prepare(coord.data(), normal.data(), nodes, start);
    EXPECT_EQ(start.affine, parallelogram) << face;
    for (int point = 0; point < 50; ++point) {
      const double reach = point % 5 == 0 ? 3.0 : 1.2;
      const double p[3] = {scale * (0.5 + reach * u(gen)), scale * (0.5 + reach * u(gen)),
                           scale * (point % 7 == 0 ? 1e3 : 0.5) * u(gen)};
      double xi_a[3] = {0, 0, 0}, xi_b[3] = {0.3, -0.2, 0.1}, d_a = 0.0, d_b = 0.7;
      double shape_a[16], shape_b[16], reach_a = 0.0, reach_b = 0.0;
      const int32_t ka = face_location::rebar_quad4(coord.data(), p, normal.data(), nodes, xi_a,
                                                    d_a, shape_a, reach_a);
      const int32_t kb =
          face_location::rebar_quad4_from_centre(start, p, xi_b, d_b, shape_b, reach_b);
      ASSERT_EQ(ka, kb) << face << " " << point;
      for (int i = 0; i < 3; ++i) ASSERT_TRUE(same(xi_a[i], xi_b[i])) << face << " " << point;
      ASSERT_TRUE(same(d_a, d_b)) << face << " " << point;
      ASSERT_TRUE(same(reach_a, reach_b)) << face << " " << point;
      for (int j = 0; j < 16; ++j) ASSERT_TRUE(same(shape_a[j], shape_b[j])) << face;
      // The search for the shape values alone: failures bit for bit, answers
      // to round-off, the distance left unsettled on some warped faces.
      {
        double xi_s[3] = {0, 0, 0}, d_s = 0.0, shape_s[16];
        face_location::rebar_quad4_from_centre_shape(start, p, xi_s, d_s, shape_s);
        if (d_b == kFail) {
          ASSERT_TRUE(same(d_s, kFail)) << face << " " << point;
          for (int i = 0; i < 3; ++i) ASSERT_TRUE(same(xi_s[i], xi_b[i])) << face << " " << point;
          for (int j = 0; j < 16; ++j) ASSERT_TRUE(same(shape_s[j], shape_b[j])) << face;
        } else {
          ASSERT_NE(d_s, kFail) << face << " " << point;
          for (int i = 0; i < 3; ++i) ASSERT_NEAR(xi_s[i], xi_b[i], 1e-13) << face << " " << point;
          for (int j = 0; j < 16; ++j) ASSERT_NEAR(shape_s[j], shape_b[j], 1e-13) << face;
          if (!same(d_s, d_b)) ++unsettled;
        }
      }
      // The closed form without the distances: the same coordinates and
      // shape values, and the same far-root decision from its root.
      {
        double xi_c[3], xi_e[3], shape_c[16], shape_e[16], r_c[3], r_e[3], root[3], d_e = 0.0,
            reach_e = 0.0;
        const bool shaped =
            face_location::rebar_quad4_closed_form_shape(start, p, xi_c, shape_c, r_c, root);
        ASSERT_EQ(shaped, face_location::rebar_quad4_closed_form(start, p, xi_e, d_e, shape_e,
                                                                 reach_e, r_e))
            << face << " " << point;
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(same(xi_c[i], xi_e[i]) && same(r_c[i], r_e[i]));
        for (int j = 0; j < 16 && shaped; ++j) ASSERT_TRUE(same(shape_c[j], shape_e[j])) << face;
        if (!shaped)
          ASSERT_EQ(face_location::quad4_far_root_of(start, root),
                    face_location::quad4_far_root(start, r_e))
              << face << " " << point;
      }
      if (d_a == kFail)
        ++failed;
      else if (parallelogram && std::max(std::fabs(xi_a[0]), std::fabs(xi_a[1])) < 2.4)
        ++closed;
      else
        ++iterated;
    }
  }
  EXPECT_GT(closed, 3000);
  EXPECT_GT(failed, 500);
  EXPECT_GT(iterated, 5000);
  EXPECT_GT(unsettled, 1000);
}

// Where quad4_far_root says so, the search from the centre of an affine face
// ends with a natural coordinate beyond 2 in size (failed or at its root),
// so the face cannot be the near face of the point: parallelograms along one
// normal, skewed and tilted, small and far from the origin, points with
// roots just past the bounds and far out.
TEST(RebarSearch, FarRootsEndBeyondTheNearBounds) {
  std::mt19937_64 gen(1043);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  auto grid = [](double c) { return std::ldexp(std::round(std::ldexp(c, 30)), -30); };
  int far = 0, near = 0;
  for (int face = 0; face < 300; ++face) {
    const double scale = face % 3 == 0 ? 1e-3 : face % 3 == 1 ? 0.05 : 2.0;
    const double shift = face % 4 == 0 ? 100.0 : 0.0;
    std::vector<double> coord(12), normal(12);
    const double a[3] = {scale * (1.0 + 0.3 * u(gen)), scale * 0.4 * u(gen), scale * 0.2 * u(gen)};
    const double b[3] = {scale * 0.4 * u(gen), scale * (1.0 + 0.3 * u(gen)), scale * 0.2 * u(gen)};
    double v[3] = {0.5 * u(gen), 0.5 * u(gen), 1.0};
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) {
      coord[i] = grid(shift + scale * u(gen));
      coord[3 + i] = grid(coord[i] + a[i]);
      coord[9 + i] = grid(coord[i] + b[i]);
      coord[6 + i] = coord[3 + i] - coord[i] + coord[9 + i];
      for (int k = 0; k < 4; ++k) normal[3 * k + i] = v[i] / l;
    }
    const int32_t nodes[16] = {1, 2, 3, 4};
    face_location::Quad4Start start;
    face_location::quad4_prepare(coord.data(), normal.data(), nodes, start);
    ASSERT_TRUE(start.affine) << face;
    for (int point = 0; point < 60; ++point) {
      // Natural coordinates about the bounds (2.5) and beyond.
      const double reach = point % 6 == 0 ? 40.0 : 1.5 + 0.6 * std::fabs(u(gen));
      const double s = reach * u(gen), t = reach * u(gen), h = scale * u(gen);
      double p[3];
      for (int i = 0; i < 3; ++i)
        p[i] = 0.25 * (coord[i] + coord[3 + i] + coord[6 + i] + coord[9 + i]) + 0.5 * s * a[i] +
               0.5 * t * b[i] + h * v[i] / l;
      double xi[3], d = 0.0, shape[16], reach_out = 0.0, r[3];
      if (face_location::rebar_quad4_closed_form(start, p, xi, d, shape, reach_out, r)) continue;
      if (!face_location::quad4_far_root(start, r)) {
        ++near;
        continue;
      }
      ++far;
      face_location::rebar_quad4_from_centre(start, p, xi, d, shape, reach_out);
      ASSERT_GT(std::max(std::fabs(xi[0]), std::fabs(xi[1])), 2.0) << face << " " << point;
    }
  }
  EXPECT_GT(far, 2000);
}

}  // namespace
