// Principal values and directions of the models that work on principal
// stresses or principal stretches: a symmetric tensor (xx, yy, zz, xy, yz, zx)
// taken apart and put back together. Host-and-device.
#pragma once

#include "numerics.h"

// Values (largest, smallest, middle) and unit directions (vector k at
// vectors + 3k, belonging to values[k]) of the symmetric tensor s.
KESTROM_HD inline void principal_split(const double* s, double* values, double* vectors) {
  eigval_3x3_symm_(s, values);
  eigvec_3x3_symm_(s, values, vectors);
}

// out = sum over k of a[k] d_k (x) d_k, tensor shears.
KESTROM_HD inline void principal_assemble(const double* a, const double* vectors, double* out) {
  for (int i = 0; i < 6; ++i) out[i] = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double* d = vectors + 3 * k;
    out[kXX] += a[k] * d[0] * d[0];
    out[kYY] += a[k] * d[1] * d[1];
    out[kZZ] += a[k] * d[2] * d[2];
    out[kXY] += a[k] * d[0] * d[1];
    out[kYZ] += a[k] * d[1] * d[2];
    out[kXZ] += a[k] * d[2] * d[0];
  }
}

// Adds f t (x) t to the symmetric tensor s (t a unit vector).
KESTROM_HD inline void add_dyad(double f, const double* t, double* s) {
  s[kXX] += f * t[0] * t[0];
  s[kYY] += f * t[1] * t[1];
  s[kZZ] += f * t[2] * t[2];
  s[kXY] += f * t[0] * t[1];
  s[kYZ] += f * t[1] * t[2];
  s[kXZ] += f * t[2] * t[0];
}
