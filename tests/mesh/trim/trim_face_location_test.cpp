// Location of a point on a face along a direction: every face type, flat and
// bent to a cylinder, along a fixed oblique direction and along the node
// directions; the flat projection, the singular system, the triangle's early
// return and early stop, and the offset face that turns over.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mesh/trim/trim_lines.h"
#include "shape_functions.h"

namespace {

using V3 = std::array<double, 3>;
constexpr int kNodes[7] = {0, 3, 4, 6, 9, 10, 16};
bool triangle(int32_t type) {
  return type % 2 == 1;
}

// Shape-function values of the face type at a parametric point (triangles:
// the first two area coordinates).
std::vector<double> values(int32_t type, double s, double t) {
  double pt[3] = {s, t, 1.0 - s - t}, n[16] = {}, dn[32] = {};
  if (triangle(type))
    shapefun_tri_(n, dn, pt, type);
  else
    shapefun_quad_(n, dn, pt, type);
  return {n, n + kNodes[type]};
}

// Parametric position of every node of the face: where its own function is
// 1 and the others 0, among the points of the thirds and halves.
std::vector<std::array<double, 2>> node_points(int32_t type) {
  std::vector<std::array<double, 2>> candidates;
  if (triangle(type)) {
    for (int a = 0; a <= 6; ++a)
      for (int b = 0; a + b <= 6; ++b) candidates.push_back({a / 6.0, b / 6.0});
  } else {
    for (double s : {-1.0, -1.0 / 3, 0.0, 1.0 / 3, 1.0})
      for (double t : {-1.0, -1.0 / 3, 0.0, 1.0 / 3, 1.0}) candidates.push_back({s, t});
  }
  std::vector<std::array<double, 2>> points(kNodes[type]);
  for (int k = 0; k < kNodes[type]; ++k) {
    int found = 0;
    for (const auto& c : candidates) {
      const std::vector<double> n = values(type, c[0], c[1]);
      bool own = std::fabs(n[k] - 1.0) < 1e-12;
      for (int j = 0; j < kNodes[type]; ++j) own = own && (j == k || std::fabs(n[j]) < 1e-12);
      if (own) points[k] = c, ++found;
    }
    EXPECT_EQ(found, 1) << "type " << type << " node " << k;
  }
  return points;
}

using Surface = std::function<V3(double, double)>;
constexpr double kRadius = 2.5;
// A flat face on a tilted plane, and a face bent to the cylinder of radius
// kRadius about the y axis, unit outward normals with it.
V3 flat(double s, double t) {
  return {1.0 + 0.8 * s + 0.1 * t, -0.5 + 0.2 * s + 0.7 * t, 0.3 + 0.1 * s - 0.2 * t};
}
V3 cylinder(double s, double t) {
  const double angle = 0.4 * s;
  return {kRadius * std::sin(angle), 0.6 * t, kRadius * std::cos(angle)};
}
V3 radial(const V3& x) {
  const double r = std::hypot(x[0], x[2]);
  return {x[0] / r, 0.0, x[2] / r};
}

// A face of the type on the surface: node positions x and directions d.
struct Face {
  int32_t type;
  std::vector<double> x, d;
  std::vector<int32_t> nodes;
  TrimFace view() const { return {x, d, nodes.data(), type}; }
  V3 at(const std::vector<double>& w, const std::vector<double>& a) const {
    V3 s{0, 0, 0};
    for (size_t j = 0; j < w.size(); ++j)
      for (int i = 0; i < 3; ++i) s[i] += w[j] * a[3 * j + i];
    return s;
  }
};
Face make_face(int32_t type, const Surface& surface,
               const std::function<V3(const V3&)>& direction) {
  Face f{type, {}, {}, {}};
  for (const auto& p : node_points(type)) {
    // Triangles: (L1, L2) onto the square's corner (0..1, 0..1).
    const V3 x = triangle(type) ? surface(2.0 * p[0] - 1.0, 2.0 * p[1] - 1.0) : surface(p[0], p[1]);
    const V3 v = direction(x);
    f.x.insert(f.x.end(), x.begin(), x.end());
    f.d.insert(f.d.end(), v.begin(), v.end());
    f.nodes.push_back(static_cast<int32_t>(f.nodes.size()) + 1);
  }
  return f;
}

const V3 kOblique = [] {
  V3 v = {0.3, -0.4, 0.85};
  const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return V3{v[0] / n, v[1] / n, v[2] / n};
}();

struct LocateCase {
  const char* name;
  int32_t type;
  bool curved;
  bool fixed;           // quadrilaterals: along kOblique; else along the node directions
  double s, t, offset;  // target face point and distance along the direction
};
// Targets at a node (on the cylinder exactly) and between nodes.
const LocateCase kCases[] = {
    {"tri3_flat", 1, false, false, 0.2, 0.3, 0.4},
    {"tri3_curved", 1, true, false, 0.5, 0.25, -0.3},
    {"tri6_flat", 3, false, false, 0.5, 0.5, 0.2},
    {"tri6_curved_node", 3, true, false, 0.5, 0.5, 0.35},
    {"tri6_curved", 3, true, false, 0.3, 0.2, -0.25},
    {"tri10_flat", 5, false, false, 0.15, 0.6, -0.3},
    {"tri10_curved_node", 5, true, false, 1.0 / 3, 1.0 / 3, 0.3},
    {"tri10_curved", 5, true, false, 0.45, 0.25, 0.2},
    {"quad4_flat_fixed", 2, false, true, 0.3, -0.6, 0.5},
    {"quad4_curved", 2, true, false, -0.2, 0.4, 0.3},
    {"quad9_flat_fixed", 4, false, true, -0.7, 0.2, -0.4},
    {"quad9_curved_fixed", 4, true, true, 0.35, -0.5, 0.6},
    {"quad9_curved_node", 4, true, false, 0.0, 0.0, -0.5},
    {"quad16_flat_fixed", 6, false, true, 0.6, 0.45, 0.25},
    {"quad16_curved_fixed_node", 6, true, true, 1.0 / 3, -1.0 / 3, 0.45},
    {"quad16_curved_fixed", 6, true, true, -0.55, 0.8, -0.35},
    {"quad16_curved_normals", 6, true, false, 0.2, -0.1, 0.7},
};

class Locate : public ::testing::TestWithParam<LocateCase> {};
TEST_P(Locate, FindsTheFacePointAndDistance) {
  const LocateCase& c = GetParam();
  const Surface surface = c.curved ? Surface(cylinder) : Surface(flat);
  const auto direction = [&](const V3& x) { return c.curved && !c.fixed ? radial(x) : kOblique; };
  const Face f = make_face(c.type, surface, direction);
  const std::vector<double> n = values(c.type, c.s, c.t);
  const V3 target = f.at(n, f.x);
  // The point the face point reaches along the (interpolated) direction.
  const V3 v = c.fixed || !(c.curved) ? kOblique : f.at(n, f.d);
  V3 p;
  for (int i = 0; i < 3; ++i) p[i] = target[i] + c.offset * v[i];
  double pt[3] = {0, 0, 0}, t = 0.0, shape[16] = {}, r = -1.0;
  trim_face_parloc_(f.view(), p.data(), kOblique.data(), pt, t, shape, c.fixed ? 1 : 0, r);
  const std::vector<double> found(shape, shape + kNodes[c.type]);
  const V3 located = f.at(found, f.x);
  if (triangle(c.type)) {
    // Stopped once the residual of the offset face is within 1e-7 of its
    // area (squared lengths): the search's own accuracy.
    const V3 a = {f.x[3] - f.x[0], f.x[4] - f.x[1], f.x[5] - f.x[2]},
             b = {f.x[6] - f.x[0], f.x[7] - f.x[1], f.x[8] - f.x[2]};
    const double area = 0.5 * std::hypot(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                         a[0] * b[1] - a[1] * b[0]);
    const V3 reached = f.at(found, f.x), along = f.at(found, f.d);
    double residual = 0.0;
    for (int i = 0; i < 3; ++i) residual += std::pow(reached[i] + t * along[i] - p[i], 2);
    EXPECT_LE(residual, 1e-7 * area);
    EXPECT_NEAR(pt[0], c.s, 1e-3);
    EXPECT_NEAR(pt[1], c.t, 1e-3);
    EXPECT_NEAR(pt[2], 1.0 - pt[0] - pt[1], 1e-15);
    EXPECT_NEAR(t, c.offset, 1e-3);
    return;
  }
  EXPECT_NEAR(pt[0], c.s, 1e-9);
  EXPECT_NEAR(pt[1], c.t, 1e-9);
  EXPECT_EQ(pt[2], 0.0);
  EXPECT_NEAR(t, c.offset, 1e-9);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(located[i], target[i], 1e-9);
  const double moved = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  EXPECT_NEAR(r, std::fabs(c.offset) * moved, 1e-9);
  // A target at a node of the bent face lies on the cylinder.
  if (c.curved && std::string(c.name).ends_with("_node"))
    EXPECT_NEAR(std::hypot(located[0], located[2]), kRadius, 1e-9 * kRadius);
}
INSTANTIATE_TEST_SUITE_P(Faces, Locate, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

// A flat square [-1, 1]^2 at z = 0 (corners in the face order).
Face square(const V3& direction) {
  return make_face(
      2,
      [](double s, double t) {
        return V3{s, t, 0.0};
      },
      [&](const V3&) { return direction; });
}

// Normal direction, fixed: the projection and the signed distance; the
// search runs its 50 steps also outside the face.
TEST(TrimFaceLocation, FlatFaceAlongItsNormal) {
  const Face f = square({0, 0, 1});
  for (const V3& p : {V3{0.25, -0.5, 0.75}, V3{1.4, 0.3, -2.0}, V3{-0.9, -0.9, 0.0}}) {
    double pt[3] = {0, 0, 0}, t = 0.0, n[16], r = 0.0;
    const double d0[3] = {0, 0, 1};
    trim_face_parloc_(f.view(), p.data(), d0, pt, t, n, 1, r);
    EXPECT_NEAR(pt[0], p[0], 1e-12);
    EXPECT_NEAR(pt[1], p[1], 1e-12);
    EXPECT_EQ(pt[2], 0.0);
    EXPECT_NEAR(t, p[2], 1e-12);
    EXPECT_NEAR(r, std::fabs(p[2]), 1e-12);
  }
}

// A direction in the face's plane: the system is singular, nothing moves,
// and r is the distance to the face's centre.
TEST(TrimFaceLocation, DirectionInThePlaneReturnsTheStart) {
  const Face f = square({0, 0, 1});
  const V3 p = {0.3, 0.4, 1.2};
  const double d0[3] = {0.6, 0.8, 0.0};
  double pt[3] = {0, 0, 0}, t = 0.0, n[16], r = 0.0;
  trim_face_parloc_(f.view(), p.data(), d0, pt, t, n, 1, r);
  EXPECT_EQ(pt[0], 0.0);
  EXPECT_EQ(pt[1], 0.0);
  EXPECT_EQ(t, 0.0);
  EXPECT_NEAR(r, std::sqrt(0.09 + 0.16 + 1.44), 1e-12);
}

// Node directions that tilt the offset face through itself beyond t = 1:
// the quadrilateral and the triangle searches fail with 10^10.
TEST(TrimFaceLocation, OffsetFaceTurningOverFails) {
  Face quad = square({0, 0, 1});
  for (size_t j = 0; j < quad.nodes.size(); ++j) quad.d[3 * j] = -quad.x[3 * j];
  const V3 p = {0.0, 0.0, 2.0};
  double pt[3] = {0, 0, 0}, t = 0.0, n[16], r = 0.0;
  trim_face_parloc_(quad.view(), p.data(), nullptr, pt, t, n, 0, r);
  EXPECT_EQ(t, kTrimLocateFailed);
  EXPECT_EQ(r, kTrimLocateFailed);
  // The triangle (0,0), (2,0), (0,2) whose directions fold its second
  // corner over the first beyond t = 0.5: the estimate t = 0.4 is short of
  // it, the answer t = 0.8 beyond.
  Face tri{1, {0, 0, 0, 2, 0, 0, 0, 2, 0}, {0, 0, 0.5, -4, 0, 0.5, 0, 0, 0.5}, {1, 2, 3}};
  const V3 q = {0.1, 0.1, 0.4};
  double lt[3] = {0, 0, 0}, tt = 0.0, tn[16], tr = 0.0;
  trim_face_parloc_(tri.view(), q.data(), nullptr, lt, tt, tn, 0, tr);
  EXPECT_EQ(tt, kTrimLocateFailed);
  EXPECT_EQ(tr, kTrimLocateFailed);
}

// A triangle and a point far from it: the first estimate returns at once,
// without shape-function values and with r as preset.
TEST(TrimFaceLocation, TriangleFarOutsideReturnsTheFirstEstimate) {
  const Face f{1, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1, 0, 0, 1, 0, 0, 1}, {1, 2, 3}};
  for (const V3& p : {V3{3.0, 0.2, 0.1}, V3{0.2, 0.2, 5.0}}) {
    double pt[3] = {0, 0, 0}, t = 0.0, n[16], r = -7.0;
    std::fill_n(n, 16, 9.0);
    trim_face_parloc_(f.view(), p.data(), nullptr, pt, t, n, 0, r);
    EXPECT_NEAR(pt[0], 1.0 - p[0] - p[1], 1e-12);
    EXPECT_NEAR(pt[1], p[0], 1e-12);
    EXPECT_NEAR(t, p[2], 1e-12);
    EXPECT_EQ(r, -7.0);
    for (int j = 0; j < 10; ++j) EXPECT_EQ(n[j], 0.0);
  }
}

// Linear triangle along its normal: the estimate is the answer, the first
// step still runs (it writes r) and the second stops.
TEST(TrimFaceLocation, TriangleLandingOnTheFirstStepStops) {
  const Face f{1, {0, 0, 0, 2, 0, 0, 0, 2, 0}, {0, 0, 1, 0, 0, 1, 0, 0, 1}, {1, 2, 3}};
  const V3 p = {0.5, 0.7, -0.4};
  double pt[3] = {0, 0, 0}, t = 0.0, n[16], r = -7.0;
  trim_face_parloc_(f.view(), p.data(), nullptr, pt, t, n, 0, r);
  EXPECT_NEAR(pt[0], 1.0 - 0.25 - 0.35, 1e-12);
  EXPECT_NEAR(pt[1], 0.25, 1e-12);
  EXPECT_NEAR(t, -0.4, 1e-12);
  EXPECT_NEAR(r, 0.4, 1e-12);
}

}  // namespace
