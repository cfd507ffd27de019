// Scalar measures of one stored stress or strain tensor for the result
// database: single precision at the interface, double precision inside.
// Tensors are xx, yy, zz, xy, yz, zx with tensor shears (a caller holding
// engineering shears halves them).
#pragma once

#include <cmath>

#include "numerics.h"

// values: 1 pressure, 2 von Mises q, 3..5 principal stresses largest,
// middle, smallest, 6..8 the principal stresses minus the mean, 9 maximum
// shear, 10 triaxiality mean/q (0 when either is 0), 11 Lode parameter
// theta/30, 12 Lode angle theta in degrees.
KESTROM_HD inline void stress_values_(const float* tensor, float* values) {
  double t[6];
  for (int i = 0; i < 6; ++i) t[i] = tensor[i];
  double ev[3];
  eigval_3x3_symm_(t, ev);
  const double s1 = ev[0];
  const double s3 = ev[1];
  const double s2 = ev[0] + ev[1] + ev[2] - s1 - s3;
  const double mean = (s1 + s2 + s3) / 3.0;
  const double j2 = ((s1 - s2) * (s1 - s2) + (s2 - s3) * (s2 - s3) + (s3 - s1) * (s3 - s1)) / 6.0;
  const double q = sqrt(3.0 * j2);
  double theta = 0.0, lode = 0.0;
  if (j2 != 0.0) {
    const double x = (s1 - mean) * (s2 - mean) * (s3 - mean) * 2.598076211353316 / pow(j2, 1.5);
    if (x >= 1.0) {
      theta = 30.0;
      lode = 1.0;
    } else if (x <= -1.0) {
      theta = -30.0;
      lode = -1.0;
    } else {
      theta = asin(x) * 60.0 / 3.141592653589793;
      lode = theta / 30.0;
    }
  }
  const double triaxiality = mean != 0.0 && q != 0.0 ? mean / q : 0.0;
  const double out[12] = {
      -mean,           q,           s1,   s2,   s3, s1 - mean, s2 - mean, s3 - mean,
      0.5 * (s1 - s3), triaxiality, lode, theta};
  for (int i = 0; i < 12; ++i) values[i] = static_cast<float>(out[i]);
}

// values: 1 volumetric strain, 2 effective strain
// sqrt(2/3 (sum (e_ii - e_v/3)^2 + 2 (e_xy^2 + e_yz^2 + e_zx^2))).
KESTROM_HD inline void strain_values_(const float* tensor, float* values) {
  double t[6];
  for (int i = 0; i < 6; ++i) t[i] = tensor[i];
  const double ev = t[kXX] + t[kYY] + t[kZZ];
  double sum = 0.0;
  for (int i = 0; i < 3; ++i) sum += (t[i] - ev / 3.0) * (t[i] - ev / 3.0);
  sum += 2.0 * (t[kXY] * t[kXY] + t[kYZ] * t[kYZ] + t[kXZ] * t[kXZ]);
  values[0] = static_cast<float>(ev);
  values[1] = static_cast<float>(sqrt(2.0 / 3.0 * sum));
}
