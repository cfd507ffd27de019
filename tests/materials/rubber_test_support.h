// Drivers of the rubber and laminate point tests: points whose bodies read
// the deformation gradient as well as the strain.
#pragma once

#include <cmath>

#include "material_test_support.h"
#include "numerics.h"

// c = a b for 3x3 matrices column by column.
inline void matmul3(const double* a, const double* b, double* c) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      c[i + 3 * j] = 0.0;
      for (int m = 0; m < 3; ++m) c[i + 3 * j] += a[i + 3 * m] * b[m + 3 * j];
    }
}

// Diagonal deformation gradient.
inline void diagonal_f(double a, double b, double c, double* f) {
  for (int i = 0; i < 9; ++i) f[i] = 0.0;
  f[0] = a, f[4] = b, f[8] = c;
}

// Global stress R sigma R^T of a rotated-frame stress, R from the polar
// decomposition of f.
inline void global_of(const double* f, const double* stress, double* g) {
  double r[9], u[6], u_inv[6];
  polar_decomposition_(f, r, u, u_inv);
  transform_tensor3_(stress, r, g, 0);
}

// drive() with the deformation gradient of the cycle published in `current`
// for an update that reads it.
template <class Update>
inline void drive_f(Driven& d, const double* f, double* current, Update&& update) {
  for (int i = 0; i < 9; ++i) current[i] = f[i];
  drive(d, f, update);
}

// F from `from` to `target` in `steps` straight steps; with `isochoric` each
// step's F is scaled to det F = 1 (a nearly incompressible body's path).
template <class Update>
inline void drive_to(Driven& d, const double* from, const double* target, int steps,
                     double* current, Update&& update, bool isochoric = false) {
  for (int k = 1; k <= steps; ++k) {
    double f[9];
    for (int i = 0; i < 9; ++i) f[i] = from[i] + k * (target[i] - from[i]) / steps;
    if (isochoric) {
      const double scale = std::cbrt(1.0 / determinant_(f));
      for (double& v : f) v *= scale;
    }
    drive_f(d, f, current, update);
  }
}

// rotate_rigidly for an update that reads the deformation gradient.
template <class Update>
inline void rotate_rigidly_f(Driven& d, const double* stretch, double* current, Update&& update,
                             double* turned) {
  double axis[3] = {1.0, 2.0, 2.0}, length;
  normalize_(axis, length);
  double turn[9];
  for (int k = 1; k <= 200; ++k) {
    rotation(axis, 0.5 * M_PI * k / 200.0, turn);
    double f[9];
    matmul3(turn, stretch, f);
    drive_f(d, f, current, update);
  }
  for (int i = 0; i < 9; ++i) turned[i] = turn[i];
}
