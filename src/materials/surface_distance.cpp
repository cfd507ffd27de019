#include "surface_distance.h"

#include <algorithm>
#include <cmath>

#include "database.h"
#include "numerics.h"

namespace {

// Closest point to p on the triangle (a, b, c).
void closest_on_triangle(const double* p, const double* a, const double* b, const double* c,
                         double* q) {
  double ab[3], ac[3], ap[3];
  for (int i = 0; i < 3; ++i) ab[i] = b[i] - a[i], ac[i] = c[i] - a[i], ap[i] = p[i] - a[i];
  const double d1 = dot_(ab, ap), d2 = dot_(ac, ap);
  auto at = [&](double v, double w) {
    for (int i = 0; i < 3; ++i) q[i] = a[i] + v * ab[i] + w * ac[i];
  };
  if (d1 <= 0.0 && d2 <= 0.0) return at(0.0, 0.0);
  double bp[3], cp[3];
  for (int i = 0; i < 3; ++i) bp[i] = p[i] - b[i], cp[i] = p[i] - c[i];
  const double d3 = dot_(ab, bp), d4 = dot_(ac, bp);
  if (d3 >= 0.0 && d4 <= d3) return at(1.0, 0.0);
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return at(d1 / (d1 - d3), 0.0);
  const double d5 = dot_(ab, cp), d6 = dot_(ac, cp);
  if (d6 >= 0.0 && d5 <= d6) return at(0.0, 1.0);
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return at(0.0, d2 / (d2 - d6));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0.0 && d4 - d3 >= 0.0 && d5 - d6 >= 0.0) {
    const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    for (int i = 0; i < 3; ++i) q[i] = b[i] + w * (c[i] - b[i]);
    return;
  }
  const double denom = 1.0 / (va + vb + vc);
  at(vb * denom, vc * denom);
}

}  // namespace

// placeholder: faces are taken as their flat corner triangles (a
// quadrilateral as (1, 2, 3) and (1, 3, 4)); curved higher-order faces and
// the variants selected by flag, a and b come with the damage routines.
void distance_to_surface_(const double* point, const int32_t* faces, int32_t count,
                          double& distance, int32_t flag, int32_t a, int32_t b, double* nearest,
                          int32_t& face) {
  (void)flag, (void)a, (void)b;
  distance = 1e20;
  face = 0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t f = faces[k];
    int32_t c[4];
    for (int j = 0; j < 4; ++j) c[j] = db_at(slot::ip_face_1, 6LL * (f - 1) + j + 1);
    const int triangles = c[3] == 0 || c[3] == c[2] ? 1 : 2;
    for (int t = 0; t < triangles; ++t) {
      const double* x1 = &db_at(slot::ip_node_coord, 3LL * c[0] - 2);
      const double* x2 = &db_at(slot::ip_node_coord, 3LL * c[t + 1] - 2);
      const double* x3 = &db_at(slot::ip_node_coord, 3LL * c[t + 2] - 2);
      double q[3];
      closest_on_triangle(point, x1, x2, x3, q);
      const double d =
          std::sqrt((q[0] - point[0]) * (q[0] - point[0]) + (q[1] - point[1]) * (q[1] - point[1]) +
                    (q[2] - point[2]) * (q[2] - point[2]));
      if (d < distance) {
        distance = d;
        face = f;
        std::copy(q, q + 3, nearest);
      }
    }
  }
}
