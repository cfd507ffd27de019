// Geometry of one contact triangle from the coordinates of its three corners:
// unit normal, area and the three edge heights. Host-and-device bodies on
// plain values (no globals, no model database), so that the model build, the
// per-cycle triangle update and the device contact module share them.
//
// Corner k of the triangle is xk (three doubles). The heights describe the
// triangle's barycentric coordinates: for a point p in its plane,
// lambda_k = u_k . (p - q_k) / h_k with u_k the unit vector and h_k the
// height of record k and q_k any point of the edge opposite corner k.
#pragma once

#include <cmath>

#include "device/qualifiers.h"

// n = ((x1 - x3) x (x2 - x3)) / |...|, area = |...| / 2. A triangle of zero
// area gets the zero normal.
KESTROM_HD inline void csup_triangle_normal_and_area_(const double* x1, const double* x2,
                                                      const double* x3, double* normal,
                                                      double& area) {
  const double a[3] = {x1[0] - x3[0], x1[1] - x3[1], x1[2] - x3[2]};
  const double b[3] = {x2[0] - x3[0], x2[1] - x3[1], x2[2] - x3[2]};
  const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                       a[0] * b[1] - a[1] * b[0]};
  const double length = sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  const double inverse = length > 0.0 ? 1.0 / length : 0.0;
  for (int i = 0; i < 3; ++i) normal[i] = c[i] * inverse;
  area = 0.5 * length;
}

namespace contact_geometry_detail {
// Record (unit vector, height) of the edge e = to - from: the vector
// sign * (e x n) / |e| and 2A / |e|; a zero-length edge gives zeros.
KESTROM_HD inline void height_record(const double* from, const double* to, const double* n,
                                     double area, double sign, double* h) {
  const double e[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  const double length = sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
  const double inverse = length > 0.0 ? sign / length : 0.0;
  h[0] = (e[1] * n[2] - e[2] * n[1]) * inverse;
  h[1] = (e[2] * n[0] - e[0] * n[2]) * inverse;
  h[2] = (e[0] * n[1] - e[1] * n[0]) * inverse;
  h[3] = length > 0.0 ? 2.0 * area / length : 0.0;
}
}  // namespace contact_geometry_detail

// Records h1, h2, h3 of four values each: the unit vector in the triangle's
// plane, normal to the edge opposite corner k and pointing towards corner k,
// then corner k's distance from that edge (2A / edge length):
//   h1 from (x2 - x3) x n, h2 from n x (x1 - x3), h3 from n x (x2 - x1).
// n is the unit normal and area the area of csup_triangle_normal_and_area_.
KESTROM_HD inline void csup_triangle_height_(const double* x1, const double* x2, const double* x3,
                                             const double* normal, double area, double* h1,
                                             double* h2, double* h3) {
  contact_geometry_detail::height_record(x3, x2, normal, area, 1.0, h1);
  contact_geometry_detail::height_record(x3, x1, normal, area, -1.0, h2);
  contact_geometry_detail::height_record(x1, x2, normal, area, -1.0, h3);
}
