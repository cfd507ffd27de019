// Lagrange shape functions of element faces as host-and-device bodies:
// triangles of 3, 6 and 10 nodes (area coordinates) and quadrilaterals of 4,
// 9 and 16 nodes (tensor products of one-dimensional Lagrange polynomials).
// Fixed local storage only; shape_functions.h gives the host entry points.
#pragma once

#include <cstdint>

#include "numerics.h"

namespace face_shape {

KESTROM_HD inline double clamp(double v, double lo, double hi) {
  return v < lo ? lo : (hi < v ? hi : v);
}

// 1-D Lagrange values f and derivatives g of order 1, 2 or 3.
KESTROM_HD inline void basis_1d(int order, double s, double* f, double* g) {
  if (order == 1) {
    f[0] = 0.5 * (1.0 - s);
    f[1] = 0.5 * (1.0 + s);
    g[0] = -0.5;
    g[1] = 0.5;
  } else if (order == 2) {
    f[0] = 0.5 * s * (s - 1.0);
    f[1] = 1.0 - s * s;
    f[2] = 0.5 * s * (s + 1.0);
    g[0] = s - 0.5;
    g[1] = -2.0 * s;
    g[2] = s + 0.5;
  } else {
    const double s2 = s * s, s3 = s2 * s;
    f[0] = -(9.0 * s3 - 9.0 * s2 - s + 1.0) / 16.0;
    f[1] = 9.0 * (3.0 * s3 - s2 - 3.0 * s + 1.0) / 16.0;
    f[2] = -9.0 * (3.0 * s3 + s2 - 3.0 * s - 1.0) / 16.0;
    f[3] = (9.0 * s3 + 9.0 * s2 - s - 1.0) / 16.0;
    g[0] = -(27.0 * s2 - 18.0 * s - 1.0) / 16.0;
    g[1] = 9.0 * (9.0 * s2 - 2.0 * s - 3.0) / 16.0;
    g[2] = -9.0 * (9.0 * s2 + 2.0 * s - 3.0) / 16.0;
    g[3] = (27.0 * s2 + 18.0 * s - 1.0) / 16.0;
  }
}

// Quadrilateral node k of a face of `count` nodes: index of its s and t
// position in the 1-D node set of the face's order.
KESTROM_HD inline void quad_node(int count, int k, int& i, int& j) {
  constexpr int8_t kQuad4[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  constexpr int8_t kQuad9[9][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0},
                                   {2, 1}, {1, 2}, {0, 1}, {1, 1}};
  constexpr int8_t kQuad16[16][2] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {1, 0}, {2, 0},
                                     {3, 1}, {3, 2}, {2, 3}, {1, 3}, {0, 2}, {0, 1},
                                     {1, 1}, {2, 1}, {2, 2}, {1, 2}};
  const int8_t* node = count == 4 ? kQuad4[k] : count == 9 ? kQuad9[k] : kQuad16[k];
  i = node[0];
  j = node[1];
}

// Node count and order of a quadrilateral face code (2, 4, 6).
KESTROM_HD inline void quad_shape(int32_t code, int& count, int& order) {
  if (code == 2) {
    count = 4, order = 1;
  } else if (code == 4) {
    count = 9, order = 2;
  } else {
    count = 16, order = 3;
  }
}

// Triangle values n and partial derivatives p[k][0..2] by the
// three area coordinates l treated as independent.
KESTROM_HD inline int tri_values(int32_t code, const double* l, double* n, double (*p)[3]) {
  const double x = l[0], y = l[1], z = l[2];
  if (code == 1) {
    for (int k = 0; k < 3; ++k) {
      n[k] = l[k];
      if (p) p[k][0] = p[k][1] = p[k][2] = 0.0, p[k][k] = 1.0;
    }
    return 3;
  }
  if (code == 3) {
    const double n4 = 4.0 * x * y, n5 = 4.0 * y * z, n6 = 4.0 * z * x;
    n[3] = n4, n[4] = n5, n[5] = n6;
    n[0] = x - 0.5 * (n4 + n6);
    n[1] = y - 0.5 * (n4 + n5);
    n[2] = z - 0.5 * (n5 + n6);
    if (p) {
      const double d4[3] = {4.0 * y, 4.0 * x, 0.0}, d5[3] = {0.0, 4.0 * z, 4.0 * y},
                   d6[3] = {4.0 * z, 0.0, 4.0 * x};
      for (int d = 0; d < 3; ++d) {
        p[3][d] = d4[d], p[4][d] = d5[d], p[5][d] = d6[d];
        p[0][d] = (d == 0 ? 1.0 : 0.0) - 0.5 * (d4[d] + d6[d]);
        p[1][d] = (d == 1 ? 1.0 : 0.0) - 0.5 * (d4[d] + d5[d]);
        p[2][d] = (d == 2 ? 1.0 : 0.0) - 0.5 * (d5[d] + d6[d]);
      }
    }
    return 6;
  }
  // Cubic: corners, then two nodes per edge (nearer corner first), centroid.
  for (int k = 0; k < 3; ++k) n[k] = 0.5 * l[k] * (3.0 * l[k] - 1.0) * (3.0 * l[k] - 2.0);
  constexpr int kEdge[6][2] = {{0, 1}, {1, 0}, {1, 2}, {2, 1}, {2, 0}, {0, 2}};
  for (int e = 0; e < 6; ++e) {
    const int a = kEdge[e][0], b = kEdge[e][1];
    n[3 + e] = 4.5 * l[a] * l[b] * (3.0 * l[a] - 1.0);
  }
  n[9] = 27.0 * x * y * z;
  if (p) {
    for (int k = 0; k < 10; ++k) p[k][0] = p[k][1] = p[k][2] = 0.0;
    for (int k = 0; k < 3; ++k) p[k][k] = 0.5 * (27.0 * l[k] * l[k] - 18.0 * l[k] + 2.0);
    for (int e = 0; e < 6; ++e) {
      const int a = kEdge[e][0], b = kEdge[e][1];
      p[3 + e][a] = 4.5 * l[b] * (6.0 * l[a] - 1.0);
      p[3 + e][b] = 4.5 * l[a] * (3.0 * l[a] - 1.0);
    }
    p[9][0] = 27.0 * y * z, p[9][1] = 27.0 * x * z, p[9][2] = 27.0 * x * y;
  }
  return 10;
}

// Triangle (codes 1, 3, 5) values and derivatives: reads pt[0], pt[1],
// writes pt[2] = 1 - pt[0] - pt[1]; dn holds 10 rows per column (d/ds at
// dn[k], d/dt at dn[10 + k]).
KESTROM_HD inline void tri(double* n, double* dn, double* pt, int32_t code) {
  pt[2] = 1.0 - pt[0] - pt[1];
  double p[10][3];
  const int count = tri_values(code, pt, n, code == 3 ? nullptr : p);
  if (code == 3) {
    // Derivatives of the quadratic triangle at the point brought onto it.
    double c[3], sum = 0.0;
    for (int k = 0; k < 3; ++k) sum += (c[k] = clamp(pt[k], 0.0, 1.0));
    for (int k = 0; k < 3; ++k) c[k] /= sum;
    double unused[10];
    tri_values(3, c, unused, p);
  }
  for (int k = 0; k < count; ++k) {
    dn[k] = p[k][0] - p[k][2];
    dn[10 + k] = p[k][1] - p[k][2];
  }
}

// Quadrilateral (codes 2, 4, 6) values and derivatives; dn holds 16 rows per
// column (d/ds at dn[k], d/dt at dn[16 + k]).
KESTROM_HD inline void quad(double* n, double* dn, const double* pt, int32_t code) {
  int count, order;
  quad_shape(code, count, order);
  double fs[4], ft[4], gs[4], gt[4];
  basis_1d(order, pt[0], fs, gs);
  basis_1d(order, pt[1], ft, gt);
  for (int k = 0; k < count; ++k) {
    int i, j;
    quad_node(count, k, i, j);
    n[k] = fs[i] * ft[j];
  }
  if (code == 2) {
    // Bilinear derivatives at the point clamped onto the square.
    double unused[4];
    basis_1d(1, clamp(pt[0], -1.0, 1.0), unused, gs);
    basis_1d(1, clamp(pt[1], -1.0, 1.0), ft, gt);
    basis_1d(1, clamp(pt[0], -1.0, 1.0), fs, gs);
  }
  for (int k = 0; k < count; ++k) {
    int i, j;
    quad_node(count, k, i, j);
    dn[k] = gs[i] * ft[j];
    dn[16 + k] = fs[i] * gt[j];
  }
}

// Values only: triangles read all three area coordinates.
KESTROM_HD inline void tri_values_only(double* n, const double* pt, int32_t code) {
  tri_values(code, pt, n, nullptr);
}
KESTROM_HD inline void quad_values_only(double* n, const double* pt, int32_t code) {
  int count, order;
  quad_shape(code, count, order);
  double fs[4], ft[4], g[4];
  basis_1d(order, pt[0], fs, g);
  basis_1d(order, pt[1], ft, g);
  for (int k = 0; k < count; ++k) {
    int i, j;
    quad_node(count, k, i, j);
    n[k] = fs[i] * ft[j];
  }
}

}  // namespace face_shape
