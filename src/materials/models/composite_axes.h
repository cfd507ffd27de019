// Material axes of the orthotropic and fibre-composite models: a point keeps
// its axes a, b, c as three consecutive unit vectors (global components) in
// its history. Tensors are turned into those axes and back with
// transform_tensor2_; strains arrive with engineering shears and are halved
// first. Also the element-face geometry that the start-up of the models with
// element axes uses to place its fibres.
#pragma once

#include <cmath>
#include <cstdint>

#include "numerics.h"

// Local components (aa, bb, cc, ab, bc, ca; tensor shears) of a strain with
// engineering shears, in the axes q.
KESTROM_HD inline void strain_to_axes(const double* strain, const double* q, double* local) {
  const double t[6] = {strain[kXX],       strain[kYY],       strain[kZZ],
                       0.5 * strain[kXY], 0.5 * strain[kYZ], 0.5 * strain[kXZ]};
  transform_tensor2_(t, q, local, 1);
}

// Local components of a symmetric tensor (tensor shears) in the axes q.
KESTROM_HD inline void tensor_to_axes(const double* s, const double* q, double* local) {
  transform_tensor2_(s, q, local, 1);
}

// Global components of a tensor given in the axes q.
KESTROM_HD inline void tensor_from_axes(const double* local, const double* q, double* global) {
  transform_tensor2_(local, q, global, 2);
}

// Whether the first axis has been given (not all zero).
KESTROM_HD inline bool axes_given(const double* q) {
  return q[0] != 0.0 || q[1] != 0.0 || q[2] != 0.0;
}

// Degrees to radians with the constant of the card input.
inline constexpr double kCardDegree = 0.017453292500000002;

// Unit normal, centroid and |d1 x d2| of the largest face of a hexahedron
// from its eight corner coordinates (x of corner k at 3k): faces are taken in
// the order of the local faces and the first of equal size wins; d1 and d2
// are the face's diagonals (corner 3 - corner 1, corner 4 - corner 2 of the
// face). Returns false when every face is degenerate.
KESTROM_HD inline bool largest_hex_face(const double* x, double* normal, double* centroid) {
  // Corners of the six local faces in the order of the element tables
  // (ihex_face, from 0), each running around its face.
  constexpr int kFaces[6][4] = {{0, 4, 7, 3}, {1, 2, 6, 5}, {0, 1, 5, 4},
                                {3, 7, 6, 2}, {0, 3, 2, 1}, {4, 5, 6, 7}};
  double best = 0.0;
  int which = -1;
  double best_n[3] = {0.0, 0.0, 0.0};
  for (int f = 0; f < 6; ++f) {
    const double* p0 = x + 3 * kFaces[f][0];
    const double* p1 = x + 3 * kFaces[f][1];
    const double* p2 = x + 3 * kFaces[f][2];
    const double* p3 = x + 3 * kFaces[f][3];
    const double d1[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    const double d2[3] = {p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
    double n[3];
    cross_(d1, d2, n);
    const double size = sqrt(dot_(n, n));
    if (size > best) {
      best = size;
      which = f;
      for (int i = 0; i < 3; ++i) best_n[i] = n[i] / size;
    }
  }
  if (which < 0) return false;
  for (int i = 0; i < 3; ++i) {
    normal[i] = best_n[i];
    centroid[i] = 0.25 * (x[3 * kFaces[which][0] + i] + x[3 * kFaces[which][1] + i] +
                          x[3 * kFaces[which][2] + i] + x[3 * kFaces[which][3] + i]);
  }
  return true;
}

// The unit normal m of the largest face of a hexahedron, turned so that it
// points away from the reference point x0: (centroid - x0) . m >= 0.
KESTROM_HD inline bool hex_face_normal(const double* x, const double* x0, double* m) {
  double centroid[3];
  if (!largest_hex_face(x, m, centroid)) return false;
  const double d[3] = {centroid[0] - x0[0], centroid[1] - x0[1], centroid[2] - x0[2]};
  if (dot_(d, m) < 0.0)
    for (int i = 0; i < 3; ++i) m[i] = -m[i];
  return true;
}

// In-plane fibre direction of a face with unit normal m: the reference
// direction n (unit) projected on the face, m x (n x m), turned by alpha
// (radians) about m towards n x m. Returns the unit vector a; b = the
// direction a quarter turn further; when n is along m (no projection) a = n
// and b is left zero.
KESTROM_HD inline bool face_fibre_axes(const double* n, const double* m, double alpha, double* a,
                                       double* b) {
  double nm[3], p[3];
  cross_(n, m, nm);
  cross_(m, nm, p);
  double lp;
  normalize_(p, lp);
  double lnm;
  normalize_(nm, lnm);
  if (lp == 0.0 || lnm == 0.0) {
    for (int i = 0; i < 3; ++i) a[i] = n[i], b[i] = 0.0;
    return false;
  }
  const double c = cos(alpha), s = sin(alpha);
  for (int i = 0; i < 3; ++i) {
    a[i] = c * p[i] + s * nm[i];
    b[i] = c * nm[i] - s * p[i];
  }
  double l;
  normalize_(a, l);
  normalize_(b, l);
  return true;
}
