// Lagrange shape functions of element faces: triangles of 3, 6 and 10 nodes
// (area coordinates) and quadrilaterals of 4, 9 and 16 nodes (tensor
// products of one-dimensional Lagrange polynomials).

#include <algorithm>

#include "shape_functions.h"

namespace {

// Quadrilateral node k: index of its s and t position in the 1-D node set.
constexpr int8_t kQuad4[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
constexpr int8_t kQuad9[9][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0},
                                 {2, 1}, {1, 2}, {0, 1}, {1, 1}};
constexpr int8_t kQuad16[16][2] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {1, 0}, {2, 0}, {3, 1}, {3, 2},
                                   {2, 3}, {1, 3}, {0, 2}, {0, 1}, {1, 1}, {2, 1}, {2, 2}, {1, 2}};

// 1-D Lagrange values f and derivatives g of order 1, 2 or 3.
void basis_1d(int order, double s, double* f, double* g) {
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

void quad_nodes(int32_t code, const int8_t (*&node)[2], int& count, int& order) {
  if (code == 2) {
    node = kQuad4, count = 4, order = 1;
  } else if (code == 4) {
    node = kQuad9, count = 9, order = 2;
  } else {
    node = kQuad16, count = 16, order = 3;
  }
}

// Triangle values n and partial derivatives p[k][0..2] with respect to the
// three area coordinates l treated as independent.
int tri_values(int32_t code, const double* l, double* n, double (*p)[3]) {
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

}  // namespace

void shapefun_tri_(double* n, double* dn, double* pt, int32_t code) {
  pt[2] = 1.0 - pt[0] - pt[1];
  double p[10][3];
  const int count = tri_values(code, pt, n, code == 3 ? nullptr : p);
  if (code == 3) {
    // Derivatives of the quadratic triangle at the point brought onto it.
    double c[3], sum = 0.0;
    for (int k = 0; k < 3; ++k) sum += (c[k] = std::clamp(pt[k], 0.0, 1.0));
    for (int k = 0; k < 3; ++k) c[k] /= sum;
    double unused[10];
    tri_values(3, c, unused, p);
  }
  for (int k = 0; k < count; ++k) {
    dn[k] = p[k][0] - p[k][2];
    dn[10 + k] = p[k][1] - p[k][2];
  }
}

void shapefun_quad_(double* n, double* dn, const double* pt, int32_t code) {
  const int8_t(*node)[2];
  int count, order;
  quad_nodes(code, node, count, order);
  double fs[4], ft[4], gs[4], gt[4];
  basis_1d(order, pt[0], fs, gs);
  basis_1d(order, pt[1], ft, gt);
  for (int k = 0; k < count; ++k) n[k] = fs[node[k][0]] * ft[node[k][1]];
  if (code == 2) {
    // Bilinear derivatives at the point clamped onto the square.
    double unused[4];
    basis_1d(1, std::clamp(pt[0], -1.0, 1.0), unused, gs);
    basis_1d(1, std::clamp(pt[1], -1.0, 1.0), ft, gt);
    basis_1d(1, std::clamp(pt[0], -1.0, 1.0), fs, gs);
  }
  for (int k = 0; k < count; ++k) {
    dn[k] = gs[node[k][0]] * ft[node[k][1]];
    dn[16 + k] = fs[node[k][0]] * gt[node[k][1]];
  }
}

void shapefun_tri2_(double* n, const double* pt, int32_t code) {
  tri_values(code, pt, n, nullptr);
}

void shapefun_quad2_(double* n, const double* pt, int32_t code) {
  const int8_t(*node)[2];
  int count, order;
  quad_nodes(code, node, count, order);
  double fs[4], ft[4], g[4];
  basis_1d(order, pt[0], fs, g);
  basis_1d(order, pt[1], ft, g);
  for (int k = 0; k < count; ++k) n[k] = fs[node[k][0]] * ft[node[k][1]];
}

void shapefun_(const double* pt, int32_t code, double* n) {
  if (code % 2 == 1) {
    shapefun_tri2_(n, pt, code);
  } else {
    shapefun_quad2_(n, pt, code);
  }
}

// ---- Positive basis ---------------------------------------------------------------
// Non-negative on the face, sum 1, 1 at its own corner: used to share a
// quantity at a point out to the face nodes. Linear faces take the Lagrange
// functions.

void shapefun_tri_b_(double* n, const double* pt, int32_t code) {
  const double x = pt[0], y = pt[1], z = pt[2];
  if (code == 1) {
    n[0] = x, n[1] = y, n[2] = z;
  } else if (code == 3) {
    const double n4 = x * y, n5 = y * z, n6 = z * x;
    n[0] = x - 0.5 * (n4 + n6);
    n[1] = y - 0.5 * (n4 + n5);
    n[2] = z - 0.5 * (n5 + n6);
    n[3] = n4, n[4] = n5, n[5] = n6;
  } else {
    n[0] = x * x, n[1] = y * y, n[2] = z * z;
    n[3] = 2.0 * x * x * y, n[4] = 2.0 * x * y * y;
    n[5] = 2.0 * y * y * z, n[6] = 2.0 * y * z * z;
    n[7] = 2.0 * z * z * x, n[8] = 2.0 * z * x * x;
    n[9] = 6.0 * x * y * z;
  }
}

void shapefun_quad_b_(double* n, const double* pt, int32_t code) {
  const int8_t(*node)[2];
  int count, order;
  quad_nodes(code, node, count, order);
  double fs[4], ft[4];
  const double s = pt[0], t = pt[1];
  if (order == 1) {
    fs[0] = 0.5 * (1.0 - s), fs[1] = 0.5 * (1.0 + s);
    ft[0] = 0.5 * (1.0 - t), ft[1] = 0.5 * (1.0 + t);
  } else if (order == 2) {
    fs[0] = (1.0 - s) * (3.0 - s) / 8.0, fs[1] = (1.0 - s * s) / 4.0;
    fs[2] = (1.0 + s) * (3.0 + s) / 8.0;
    ft[0] = (1.0 - t) * (3.0 - t) / 8.0, ft[1] = (1.0 - t * t) / 4.0;
    ft[2] = (1.0 + t) * (3.0 + t) / 8.0;
  } else {
    const double ms = 1.0 - s, ps = 1.0 + s, mt = 1.0 - t, pt1 = 1.0 + t;
    fs[0] = ms * ms / 4.0, fs[1] = ms * ms * ps / 4.0, fs[2] = ps * ps * ms / 4.0;
    fs[3] = ps * ps / 4.0;
    ft[0] = mt * mt / 4.0, ft[1] = mt * mt * pt1 / 4.0, ft[2] = pt1 * pt1 * mt / 4.0;
    ft[3] = pt1 * pt1 / 4.0;
  }
  for (int k = 0; k < count; ++k) n[k] = fs[node[k][0]] * ft[node[k][1]];
}

void shapefun_b_(const double* pt, int32_t code, double* n) {
  if (code % 2 == 1) {
    shapefun_tri_b_(n, pt, code);
  } else {
    shapefun_quad_b_(n, pt, code);
  }
}
