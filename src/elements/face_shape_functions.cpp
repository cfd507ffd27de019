// Shape functions of element faces: the Lagrange functions of triangles of 3,
// 6 and 10 nodes and quadrilaterals of 4, 9 and 16 nodes (their bodies in
// face_shape_kernels.h) and the positive basis on the same nodes.

#include <algorithm>

#include "face_shape_kernels.h"
#include "shape_functions.h"

namespace {

// Quadrilateral node k: index of its s and t position in the 1-D node set.
constexpr int8_t kQuad4[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
constexpr int8_t kQuad9[9][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0},
                                 {2, 1}, {1, 2}, {0, 1}, {1, 1}};
constexpr int8_t kQuad16[16][2] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {1, 0}, {2, 0}, {3, 1}, {3, 2},
                                   {2, 3}, {1, 3}, {0, 2}, {0, 1}, {1, 1}, {2, 1}, {2, 2}, {1, 2}};

void quad_nodes(int32_t code, const int8_t (*&node)[2], int& count, int& order) {
  if (code == 2) {
    node = kQuad4, count = 4, order = 1;
  } else if (code == 4) {
    node = kQuad9, count = 9, order = 2;
  } else {
    node = kQuad16, count = 16, order = 3;
  }
}

}  // namespace

void shapefun_tri_(double* n, double* dn, double* pt, int32_t code) {
  face_shape::tri(n, dn, pt, code);
}

void shapefun_quad_(double* n, double* dn, const double* pt, int32_t code) {
  face_shape::quad(n, dn, pt, code);
}

void shapefun_tri2_(double* n, const double* pt, int32_t code) {
  face_shape::tri_values_only(n, pt, code);
}

void shapefun_quad2_(double* n, const double* pt, int32_t code) {
  face_shape::quad_values_only(n, pt, code);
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
