// Inverse isoparametric map: the parametric coordinates of a physical point
// in an element, by a damped fixed-point iteration whose correction is a
// constant linear map built from the corner nodes.

#include <algorithm>
#include <cmath>

#include "database.h"
#include "element_classes.h"
#include "face_projection.h"
#include "mesh_access.h"
#include "numerics.h"
#include "shape_functions.h"

namespace {

const double* corner(std::span<const double> coords, const int32_t* nodes, int k) {
  return coords.data() + 3 * (static_cast<int64_t>(nodes[k - 1]) - 1);
}

void sub3(const double* a, const double* b, double* c) {
  for (int i = 0; i < 3; ++i) c[i] = a[i] - b[i];
}

// Unit normal u = unit(a x b) and the height d = u . h; false when d is 0.
bool face_direction(const double* a, const double* b, const double* h, double* row) {
  double u[3], length;
  cross_(a, b, u);
  normalize_(u, length);
  const double d = dot_(u, h);
  if (d == 0.0) return false;
  for (int i = 0; i < 3; ++i) row[i] = u[i] / d;
  return true;
}

void tet_map(const int32_t* nodes, std::span<const double> coords, SolidCorrectionMap& map) {
  const double *x1 = corner(coords, nodes, 1), *x2 = corner(coords, nodes, 2),
               *x3 = corner(coords, nodes, 3), *x4 = corner(coords, nodes, 4);
  double a[3], b[3], p[3], q[3], minus_a[3];
  sub3(x2, x1, a);
  sub3(x3, x1, b);
  sub3(x2, x4, p);
  sub3(x3, x4, q);
  for (int i = 0; i < 3; ++i) minus_a[i] = -a[i];
  // Heights of corners 1, 2, 3 over their opposite faces.
  const bool ok = face_direction(q, p, minus_a, map.rows[0]) &&
                  face_direction(q, b, a, map.rows[1]) && face_direction(a, p, q, map.rows[2]);
  map.degenerate = !ok;
}

void hex_map(const int32_t* nodes, std::span<const double> coords, SolidCorrectionMap& map) {
  static constexpr int8_t kSign[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                         {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  double jac[9] = {};
  for (int k = 0; k < 8; ++k) {
    const double* x = corner(coords, nodes, k + 1);
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) jac[i + 3 * j] += 0.125 * kSign[k][j] * x[i];
  }
  double inverse[9], det;
  inv_3x3_(jac, inverse, det);
  map.degenerate = det == 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) map.rows[i][j] = inverse[i + 3 * j];
}

void prism_map(int32_t cls, const int32_t* nodes, std::span<const double> coords,
               SolidCorrectionMap& map) {
  const double* x[7];
  for (int k = 1; k <= 6; ++k) x[k] = corner(coords, nodes, k);
  double d1[3], d2[3], h[3];
  // Face A (L1 = 0) with its opposite edge.
  const int a1 = cls == kPril ? 3 : 3, a2 = cls == kPril ? 1 : 5;
  const int b1 = cls == kPril ? 4 : 2, b2 = cls == kPril ? 2 : 6;
  const int e1 = cls == kPril ? 5 : 1, e2 = cls == kPril ? 6 : 4;
  sub3(x[a1], x[a2], d1);
  sub3(x[b1], x[b2], d2);
  for (int i = 0; i < 3; ++i)
    h[i] = 0.5 * (x[e1][i] + x[e2][i]) - 0.25 * (x[a1][i] + x[a2][i] + x[b1][i] + x[b2][i]);
  bool ok = face_direction(d1, d2, h, map.rows[0]);
  // Face B (corners 1, 4, 6, 5, L2 = 0) with the opposite edge 2-3.
  sub3(x[4], x[5], d1);
  sub3(x[6], x[1], d2);
  for (int i = 0; i < 3; ++i)
    h[i] = 0.5 * (x[2][i] + x[3][i]) - 0.25 * (x[1][i] + x[4][i] + x[5][i] + x[6][i]);
  ok = face_direction(d1, d2, h, map.rows[1]) && ok;
  // Axis from zeta = -1 to zeta = +1: delta_4 = 2 (r . a) / |a|^2.
  double axis[3];
  for (int i = 0; i < 3; ++i)
    axis[i] = (x[3][i] + x[4][i] + x[6][i] - x[1][i] - x[2][i] - x[5][i]) / 3.0;
  const double length2 = dot_(axis, axis);
  ok = ok && length2 > 0.0;
  for (int i = 0; i < 3; ++i) map.axis[i] = length2 > 0.0 ? 2.0 * axis[i] / length2 : 0.0;
  map.degenerate = !ok;
}

void residual(int32_t cls, const int32_t* nodes, std::span<const double> coords, const double* x,
              const double* xi, double* r) {
  double at[3];
  interpolate_element_point_(cls, nodes, coords, xi, at);
  sub3(x, at, r);
}

double min4(const double* v) {
  return std::min(std::min(v[0], v[1]), std::min(v[2], v[3]));
}

void locate_tet(int32_t cls, const int32_t* nodes, std::span<const double> coords, const double* x,
                double* xi, double tol) {
  SolidCorrectionMap map;
  solid_correction_map_(cls, nodes, coords, map);
  if (map.degenerate) {
    for (int k = 0; k < 4; ++k) xi[k] = 1e6;
    return;
  }
  tet_linear_estimate_(map, nodes, coords, x, xi);
  if (cls == kTetl || tol >= 1.0) return;
  for (int k = 1;; ++k) {
    double r[3], d[4];
    residual(cls, nodes, coords, x, xi, r);
    solid_correction_(map, r, d);
    for (int i = 0; i < 4; ++i) xi[i] += 0.1 * d[i];
    const double m = min4(xi), s = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + d[3] * d[3];
    if (m < -5.0 || (k > 100 && (m < -0.1 || k == 201)) || s <= tol) return;
  }
}

void locate_hex(int32_t cls, const int32_t* nodes, std::span<const double> coords, const double* x,
                double* xi, double tol) {
  for (int k = 0; k < 4; ++k) xi[k] = 0.0;
  SolidCorrectionMap map;
  solid_correction_map_(cls, nodes, coords, map);
  if (map.degenerate) {
    // A singular corner Jacobian: the point cannot be located.
    xi[0] = 1e6;
    xi[1] = -1e6;
    return;
  }
  if (tol >= 1.0) return;
  for (int k = 1; k <= 201; ++k) {
    double r[3], d[4];
    residual(cls, nodes, coords, x, xi, r);
    solid_correction_(map, r, d);
    for (int i = 0; i < 3; ++i) xi[i] += 0.2 * d[i];
    const double a = std::max(std::max(std::fabs(xi[0]), std::fabs(xi[1])), std::fabs(xi[2]));
    const double b = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (k == 201) {
      if (a <= 1.1 && b > 10.0 * tol) {
        xi[0] = 1e6;
        xi[1] = -1e6;
      }
      return;
    }
    if (a > 1e6 || b <= tol) return;
  }
}

void locate_prism(int32_t cls, const int32_t* nodes, std::span<const double> coords,
                  const double* x, double* xi, double tol) {
  xi[0] = xi[1] = xi[2] = 1.0 / 3.0;
  xi[3] = 0.0;
  SolidCorrectionMap map;
  solid_correction_map_(cls, nodes, coords, map);
  if (map.degenerate) {
    for (int k = 0; k < 4; ++k) xi[k] = 1e20;
    return;
  }
  if (tol >= 1.0) return;
  for (int k = 1;; ++k) {
    double r[3], d[4];
    residual(cls, nodes, coords, x, xi, r);
    solid_correction_(map, r, d);
    const double s = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + d[3] * d[3];
    const double scale = 0.1 / std::max(1.0, std::sqrt(s));
    for (int i = 0; i < 4; ++i) xi[i] += scale * d[i];
    if (k > 100) {
      const double m = std::min(std::min(xi[0], xi[1]), xi[2]);
      if (m < -0.1 || std::fabs(xi[3]) > 1.1) return;
    }
    if (k == 201) {
      if (s > 1.0)
        for (int i = 0; i < 4; ++i) xi[i] = 1e20;
      return;
    }
    if (s <= tol) return;
  }
}

}  // namespace

void interpolate_element_point_(int32_t cls, const int32_t* nodes, std::span<const double> coords,
                                const double* xi, double* x) {
  double n[kMaxElementNodes];
  const int32_t count = class_node_count(cls);
  x[0] = x[1] = x[2] = 0.0;
  if (count == 0) return;
  element_sfun_(xi, cls, n);
  for (int32_t k = 0; k < count; ++k) {
    if (nodes[k] < 1) continue;
    const double* p = coords.data() + 3 * (static_cast<int64_t>(nodes[k]) - 1);
    for (int i = 0; i < 3; ++i) x[i] += n[k] * p[i];
  }
}

void solid_correction_map_(int32_t cls, const int32_t* nodes, std::span<const double> coords,
                           SolidCorrectionMap& map) {
  map = SolidCorrectionMap{};
  map.cls = cls;
  if (is_tetrahedron(cls)) {
    tet_map(nodes, coords, map);
  } else if (is_hexahedron(cls)) {
    hex_map(nodes, coords, map);
  } else if (is_prism(cls)) {
    prism_map(cls, nodes, coords, map);
  } else {
    map.degenerate = true;
  }
}

void solid_correction_(const SolidCorrectionMap& map, const double* r, double* delta) {
  for (int k = 0; k < 3; ++k) delta[k] = dot_(map.rows[k], r);
  if (is_tetrahedron(map.cls)) {
    delta[3] = -(delta[0] + delta[1] + delta[2]);
  } else if (is_prism(map.cls)) {
    delta[2] = -(delta[0] + delta[1]);
    delta[3] = dot_(map.axis, r);
  } else {
    delta[3] = 0.0;
  }
}

void tet_linear_estimate_(const SolidCorrectionMap& map, const int32_t* nodes,
                          std::span<const double> coords, const double* x, double* xi) {
  double r[3];
  sub3(x, corner(coords, nodes, 4), r);
  for (int k = 0; k < 3; ++k) xi[k] = dot_(map.rows[k], r);
  xi[3] = 1.0 - xi[0] - xi[1] - xi[2];
}

void parloc_1_(int32_t elem, int32_t code, const double* x, double* xi,
               std::span<const double> coords, double tol) {
  if (tol == 0.0) tol = 1e-6;
  int32_t nodes[kMaxElementNodes];
  if (is_solid_class(code)) {
    element_nodes_(elem, code, nodes);
    if (is_tetrahedron(code)) locate_tet(code, nodes, coords, x, xi, tol);
    if (is_hexahedron(code)) locate_hex(code, nodes, coords, x, xi, tol);
    if (is_prism(code)) locate_prism(code, nodes, coords, x, xi, tol);
  } else if (code == kShell) {
    // The shell face: a quadrilateral unless its fourth node repeats the
    // third or is absent; xi(4) is the signed distance from the face.
    xi[0] = xi[1] = xi[2] = 1.0 / 3.0;
    xi[3] = 0.0;
    element_nodes_(elem, code, nodes);
    double dist = 0.0, outside = 0.0;
    if (nodes[3] != nodes[2] && nodes[3] != 0) {
      face_parloc_point_quad_(coords, x, nodes, 2, xi, dist, outside, 0);
    } else {
      face_parloc_point_tri_(coords, x, nodes, 1, xi, dist, outside, 0);
    }
    xi[3] = dist;
  }
}

void parloc_(int32_t elem, int32_t code, const double* x, double* xi, double tol) {
  const DbView<double> coord = db_view(slot::ip_node_coord);
  parloc_1_(elem, code, x, xi, coord.span(), tol);
}

bool parloc_inside_(const double* xi, int32_t code, double tol, double& dist) {
  if (is_hexahedron(code)) {
    dist = std::max(std::max(std::fabs(xi[0]), std::fabs(xi[1])), std::fabs(xi[2])) - 1.0;
  } else if (is_tetrahedron(code)) {
    // Past either end of a volume coordinate; the marker of a degenerate
    // tetrahedron (all four 1e6) is far outside.
    const double largest = std::max(std::max(xi[0], xi[1]), std::max(xi[2], xi[3]));
    dist = std::max(-min4(xi), largest - 1.0);
  } else {
    dist = std::max(-std::min(std::min(xi[0], xi[1]), xi[2]), std::fabs(xi[3]) - 1.0);
  }
  dist = std::max(dist, 0.0);
  return dist <= tol;
}
