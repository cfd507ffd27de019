// Holes drilled at model build ("TRIM_HOLE"): the geometric tests of the
// drilling and the tables of the hexahedron-to-prism conversion. The entries
// the model build and the node-normal set-up call are declared in
// build_placeholders.h and mesh_entry.h.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "numerics.h"

// Position (1..count) of the first entry of `list` (five words each: four node
// numbers and a use count) that holds every node number of `face` among its
// own four; 0 when none (or count <= 0).
int32_t face_in_list_(std::span<const int32_t, 4> face, std::span<const int32_t> list,
                      int32_t count);
// 1 when `point` lies inside the linear element of `type` (1 tetrahedron, 4
// nodes; 2 hexahedron, 8 nodes; 7 prism, 6 nodes) with the corner coordinates
// `nodes` (three per node); 0 otherwise and for any other type.
int32_t trim_hole_inside_element_(int32_t type, std::span<const double> nodes,
                                  const double* point);
// Line through p along the unit direction d against triangle (a, b, c): when
// it meets the triangle (within 0.001 in barycentric terms) nearer than
// `best`, best becomes the distance and hit the point on the triangle.
void trim_hole_dist_tri_(const double* a, const double* b, const double* c, const double* p,
                         const double* d, double& best, double* hit);

// The work of init_trim_hole_: every "TRIM_HOLE" command in deck order.
void init_trim_hole_1_(int32_t pass, int32_t& new_prisms, int32_t& holes);

namespace trim_hole {

// Vectors of the hole geometry.
using V3 = std::array<double, 3>;
inline V3 sub(const V3& a, const V3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline double dot(const V3& a, const V3& b) {
  return dot_(a.data(), b.data());
}
inline V3 cross(const V3& a, const V3& b) {
  V3 c;
  cross_(a.data(), b.data(), c.data());
  return c;
}
// Divides a by its length (a zero vector stays) and returns the length.
inline double normalized(V3& a) {
  double length = 0.0;
  normalize_(a.data(), length);
  return length;
}
inline V3 unit(V3 a) {
  normalized(a);
  return a;
}

// The conversion case (1..12) of a hexahedron whose two nodes off the wall
// give `code` (the sum of 2^j over their positions j = 1..8); 0 when the two
// are not joined by an edge.
int32_t conversion_case(int32_t code);
// Hexahedron node positions t1..t8 of the prism written for a case: the
// record a, b, c, d, e, e, f, f whose edge e-f is the hexahedron's free edge.
const std::array<int8_t, 8>& conversion_row(int32_t c);

}  // namespace trim_hole
