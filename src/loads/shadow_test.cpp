#include "shadow_test.h"

#include <cmath>

#include "numerics.h"

// placeholder: mode 0 only (the projection test used by the point-in-shell
// query); the other modes come with the loads that use them.
void shadow_parloc_tri_(const double* x1, const double* x2, const double* x3, const double* point,
                        const double* direction, int32_t& hit, int32_t mode, double& extra) {
  (void)mode;
  (void)extra;
  double a[3], b[3], n[3], d[3] = {direction[0], direction[1], direction[2]}, length;
  for (int i = 0; i < 3; ++i) {
    a[i] = x2[i] - x1[i];
    b[i] = x3[i] - x1[i];
  }
  cross_(a, b, n);
  const double area2 = normalize_(n, length);
  normalize_(d, length);
  const double cosine = dot_(n, d);
  if (area2 == 0.0 || length == 0.0 || std::fabs(cosine) < 0.001) return;
  // Projection along d onto the plane, then its area coordinates.
  double r[3];
  for (int i = 0; i < 3; ++i) r[i] = point[i] - x1[i];
  const double t = dot_(r, n) / cosine;
  double p[3];
  for (int i = 0; i < 3; ++i) p[i] = r[i] - t * d[i];
  double c[3];
  cross_(a, p, c);
  const double l3 = dot_(c, n) / area2;
  cross_(p, b, c);
  const double l2 = dot_(c, n) / area2;
  const double l1 = 1.0 - l2 - l3;
  if (l1 > -0.001 && l1 < 1.001 && l2 > -0.001 && l2 < 1.001 && l3 > -0.001 && l3 < 1.001) hit = 1;
}
