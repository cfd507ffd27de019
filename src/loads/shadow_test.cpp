// Ray-triangle test of the shadowing: the triangle is projected along the ray
// onto the plane through the ray point, and the point's area coordinates in
// that projection decide the hit.
#include "shadow_test.h"

#include <algorithm>
#include <cmath>

#include "numerics.h"

namespace {

// Tolerances on the area coordinates: the shadowing test (mode 0) and the
// distance query (other modes).
constexpr double kShadowTolerance = 0.001;
constexpr double kDistanceTolerance = 0.01;
// Below this |n . d| the ray runs along the triangle's plane.
constexpr double kParallel = 0.001;

// Area coordinate of p for the corner `own` opposite the edge (b, c) of the
// projected triangle: 1 at the corner, 0 on the edge.
double coordinate(const double* own, const double* b, const double* c, const double* p,
                  const double* d, double area2) {
  double e[3], m[3], r[3], length;
  for (int i = 0; i < 3; ++i) e[i] = c[i] - b[i];
  cross_(d, e, m);  // in the plane, normal to the edge
  normalize_(m, length);
  for (int i = 0; i < 3; ++i) r[i] = own[i] - b[i];
  if (dot_(r, m) < 0.0)
    for (double& v : m) v = -v;  // towards the corner
  const double height = area2 / std::sqrt(dot_(e, e));
  for (int i = 0; i < 3; ++i) r[i] = p[i] - own[i];
  return 1.0 + dot_(r, m) / height;
}

}  // namespace

void shadow_parloc_tri_(const double* x1, const double* x2, const double* x3, const double* point,
                        const double* direction, int32_t& hit, int32_t mode, double& extra) {
  double d[3] = {direction[0], direction[1], direction[2]}, length;
  normalize_(d, length);
  double ab[3], ca[3], n[3];
  for (int i = 0; i < 3; ++i) {
    ab[i] = x1[i] - x2[i];
    ca[i] = x3[i] - x1[i];
  }
  cross_(ab, ca, n);
  normalize_(n, length);
  if (std::fabs(dot_(n, d)) < kParallel) return;
  // The corners projected along d onto the plane through the point.
  const double* corner[3] = {x1, x2, x3};
  double q[3][3];
  for (int k = 0; k < 3; ++k) {
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = corner[k][i] - point[i];
    const double s = dot_(r, d);
    for (int i = 0; i < 3; ++i) q[k][i] = corner[k][i] - d[i] * s;
  }
  double cb[3], ac[3], twice[3];
  for (int i = 0; i < 3; ++i) {
    cb[i] = q[2][i] - q[1][i];
    ac[i] = q[0][i] - q[2][i];
  }
  cross_(cb, ac, twice);
  const double area2 = std::sqrt(dot_(twice, twice));
  if (area2 == 0.0) return;
  const double la = coordinate(q[0], q[1], q[2], point, d, area2);
  const double lb = coordinate(q[1], q[2], q[0], point, d, area2);
  const double lc = 1.0 - la - lb;
  const double low = std::min({la, lb, lc}), high = std::max({la, lb, lc});
  if (mode == 0) {
    if (low > -kShadowTolerance && high < 1.0 + kShadowTolerance) hit = 1;
    return;
  }
  if (!(low > -kDistanceTolerance && high < 1.0 + kDistanceTolerance)) return;
  double r[3];
  for (int i = 0; i < 3; ++i) r[i] = la * x1[i] + lb * x2[i] + lc * x3[i] - point[i];
  extra = dot_(r, d);
  if (extra > 0.0) hit = 1;
}
