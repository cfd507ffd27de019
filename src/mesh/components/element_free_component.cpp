// Element-free components: a cylinder command without element counts is a
// solid truncated cone that exists only as a shape with mass, attached to the
// rigid body of its part. Registration stores its ends and radii; completion
// adds the frame, mass, centroid and centroidal inertia once the materials
// are known.
#include <algorithm>
#include <cmath>

#include "components.h"
#include "database.h"
#include "globals.h"
#include "include_transform.h"
#include "mesh_access.h"
#include "model/build/build_setup_services.h"
#include "model_tables.h"
#include "numerics.h"

namespace {
constexpr int64_t kMatParmWords = 200;  // material parameters, density first
}  // namespace

namespace components {

void define_element_free_component_(const Command& c, const Frame& frame, int32_t shape, int32_t part) {
  const int32_t k = ++ig(kElementFreeComponentCount);
  const int64_t i0 = 100LL * (k - 1), r0 = 100LL * (k - 1);
  db_at(slot::ip_efc_idata, i0 + 1) = shape;
  db_at(slot::ip_efc_idata, i0 + 2) = part;
  const double r1 = c.field(2, 7);
  const double r2 = c.field(2, 8) == 0.0 ? r1 : c.field(2, 8);
  // The body the meshed command would fill: each card point placed like a
  // mesh node. The contact reads radius 2 at P0 and radius 1 at P1, so P0 is
  // the card's second point (radius 2) and P1 its first (radius 1).
  double first[3], second[3];
  for (int a = 0; a < 3; ++a) {
    first[a] = c.field(2, 1 + a);
    second[a] = c.field(2, 4 + a);
  }
  double p0[3], p1[3];
  frame.place(second, p0);
  frame.place(first, p1);
  if (frame.global) {
    include_transform_coordinate_(p0, c.transform);
    include_transform_coordinate_(p1, c.transform);
  }
  for (int a = 0; a < 3; ++a) {
    db_at(slot::ip_efc_rdata, r0 + 1 + a) = p0[a];
    db_at(slot::ip_efc_rdata, r0 + 4 + a) = p1[a];
  }
  db_at(slot::ip_efc_rdata, r0 + 7) = r1;
  db_at(slot::ip_efc_rdata, r0 + 8) = r2;
}

ConeMass cone_mass(double density, double length, double r1, double r2) {
  ConeMass m;
  const double j = r1 * r1 + r1 * r2 + r2 * r2;
  const double s = r1 * r1 * r1 * r1 + r1 * r1 * r1 * r2 + r1 * r1 * r2 * r2 + r1 * r2 * r2 * r2 + r2 * r2 * r2 * r2;
  m.mass = density * 1.0471975511965976 * length * j;
  m.fraction = (r1 * r1 + 2 * r1 * r2 + 3 * r2 * r2) / (4 * j);
  m.axial = 0.3 * m.mass * s / j;
  // About a transverse axis through the centre of the radius-1 end, then
  // moved to the centroid (the rigid body adds its own parallel-axis terms).
  const double end = m.mass * (3 * s + 2 * length * length * (r1 * r1 + 3 * r1 * r2 + 6 * r2 * r2)) / (20 * j);
  const double offset = m.fraction * length;
  m.transverse = end - m.mass * offset * offset;
  return m;
}

}  // namespace components

void define_element_free_component_2_(int32_t count) {
  for (int32_t k = 1; k <= count; ++k) {
    double* r = &db_at(slot::ip_efc_rdata, 100LL * (k - 1) + 1) - 1;  // r[1..100]
    const int32_t part = db_at(slot::ip_efc_idata, 100LL * (k - 1) + 2);
    const double* p0 = r + 1;
    const double* p1 = r + 4;
    double a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    double length = 0;
    normalize_(a, length);
    // b from the largest component of a and the next one, exchanged with a
    // sign change.
    int big = 0;
    for (int c = 1; c < 3; ++c)
      if (std::abs(a[c]) > std::abs(a[big])) big = c;
    const int other = (big + 1) % 3;
    double b[3] = {0, 0, 0};
    b[big] = -a[other];
    b[other] = a[big];
    double unused = 0;
    normalize_(b, unused);
    double c[3];
    cross_(a, b, c);
    const int32_t mat = part > 0 ? part_mid_(part) : 0;
    const double density = mat > 0 ? db_at(slot::ip_mat_parm, kMatParmWords * (mat - 1) + 1) : 0.0;
    const components::ConeMass m = components::cone_mass(density, length, r[7], r[8]);
    r[9] = m.fraction;
    r[21] = m.mass;
    for (int d = 0; d < 3; ++d) {
      r[22 + d] = m.fraction * p0[d] + (1 - m.fraction) * p1[d];
      r[25 + d] = a[d];
      r[28 + d] = b[d];
      r[31 + d] = c[d];
    }
    std::fill(r + 34, r + 43, 0.0);
    r[34] = m.axial;
    r[38] = m.transverse;
    r[42] = m.transverse;
  }
}
