// Point location in elements: parametric coordinates of a point by the
// inverse isoparametric map with a constant correction built from the corner
// nodes, the inside test, the distance of a point from an element and the
// element at a node that contains a point.
//
// The iterations run until the squared correction falls to the tolerance and
// then take the last correction in full, so that a point inside an element
// comes back located to the tolerance (exactly for affine elements); they
// stop early only for points that are clearly outside. A tolerance of 1 or
// more asks for the one-step linear estimate instead of the iteration.

#include <algorithm>
#include <cmath>

#include "class_arrays.h"
#include "mesh_access.h"
#include "mesh_setup.h"
#include "numerics.h"
#include "shadow_test.h"
#include "shape_functions.h"
#include "surface_distance.h"

namespace {

constexpr double kDefaultTolerance = 1e-6;
constexpr double kShellMiss = -1000.0;

struct Element {
  int32_t cls;
  int32_t nodes[kMaxElementNodes];
  std::span<const double> coords;
};

void correction(const Element& el, const SolidCorrectionMap& map, const double* x, const double* xi,
                double* delta) {
  double at[3], r[3];
  interpolate_element_point_(el.cls, el.nodes, el.coords, xi, at);
  for (int i = 0; i < 3; ++i) r[i] = x[i] - at[i];
  solid_correction_(map, r, delta);
}

double sum_squares(const double* d, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += d[i] * d[i];
  return s;
}

void set_all(double* xi, double value) {
  std::fill(xi, xi + 4, value);
}
double min4(const double* v) {
  return std::min(std::min(v[0], v[1]), std::min(v[2], v[3]));
}
double max4(const double* v) {
  return std::max(std::max(v[0], v[1]), std::max(v[2], v[3]));
}

// After the relaxed iteration has converged (squared correction s <= tol):
// completes the last correction and takes full corrections while they keep
// shrinking, until the correction itself is below the tolerance (s <= tol^2).
// n is the number of parametric coordinates the class updates.
void finish_location(const Element& el, const SolidCorrectionMap& map, const double* x, double* xi,
                     double tol, int n, double relax, const double* last, double s) {
  for (int i = 0; i < n; ++i) xi[i] += (1.0 - relax) * last[i];
  for (int k = 0; k < 20 && s > tol * tol; ++k) {
    double d[4];
    correction(el, map, x, xi, d);
    const double next = sum_squares(d, n);
    if (!(next < s)) return;
    for (int i = 0; i < n; ++i) xi[i] += d[i];
    s = next;
  }
}

// Tetrahedra: exact for the linear class; the higher classes iterate from
// that estimate with relaxation 0.1.
void locate_tet(const Element& el, const double* x, double* xi, double tol) {
  SolidCorrectionMap map;
  solid_correction_map_(el.cls, el.nodes, el.coords, map);
  if (map.degenerate) return set_all(xi, 1e6);
  tet_linear_estimate_(map, el.nodes, el.coords, x, xi);
  if (el.cls == kTetl || tol >= 1.0) return;
  constexpr double kRelax = 0.1;
  for (int k = 1;; ++k) {
    double d[4];
    correction(el, map, x, xi, d);
    for (int i = 0; i < 4; ++i) xi[i] += kRelax * d[i];
    const double s = sum_squares(d, 4);
    if (s <= tol) return finish_location(el, map, x, xi, tol, 4, kRelax, d, s);
    const double m = min4(xi);
    if (m < -5.0 || (k > 100 && m < -0.1) || k == 201) return;
  }
}

// Hexahedra: relaxation 0.4, then 0.2 from the tenth step; a point found
// clearly outside (beyond 1.1 from the fifth step) stops at once; a point that
// has not converged after 201 steps is marked (1e6, -1e6).
void locate_hex(const Element& el, const double* x, double* xi, double tol, bool start) {
  if (!start) set_all(xi, 0.0);
  SolidCorrectionMap map;
  solid_correction_map_(el.cls, el.nodes, el.coords, map);
  if (map.degenerate) {
    xi[0] = 1e6;
    xi[1] = -1e6;
    return;
  }
  double d[4];
  if (tol >= 1.0) {
    correction(el, map, x, xi, d);
    for (int i = 0; i < 3; ++i) xi[i] += d[i];
    return;
  }
  double relax = 0.4;
  for (int k = 1;; ++k) {
    correction(el, map, x, xi, d);
    for (int i = 0; i < 3; ++i) xi[i] += relax * d[i];
    const double s = sum_squares(d, 3);
    if (s <= tol) return finish_location(el, map, x, xi, tol, 3, relax, d, s);
    const double m = std::max(std::max(std::fabs(xi[0]), std::fabs(xi[1])), std::fabs(xi[2]));
    if ((k >= 5 && m > 1.1) || m > 1e6) return;
    if (k == 201) {
      if (s > 10.0 * tol) {
        xi[0] = 1e6;
        xi[1] = -1e6;
      }
      return;
    }
    if (k == 10) relax = 0.2;
  }
}

// Prisms: relaxation 0.5, 0.2 from step 10, 0.1 from step 20, each step at
// most the relaxation in length; unconverged after 201 steps: 1e20.
void locate_prism(const Element& el, const double* x, double* xi, double tol, bool start) {
  if (!start) xi[0] = xi[1] = xi[2] = 1.0 / 3.0, xi[3] = 0.0;
  SolidCorrectionMap map;
  solid_correction_map_(el.cls, el.nodes, el.coords, map);
  if (map.degenerate) return set_all(xi, 1e20);
  double d[4];
  if (tol >= 1.0) {
    correction(el, map, x, xi, d);
    for (int i = 0; i < 4; ++i) xi[i] += d[i];
    return;
  }
  double relax = 0.5;
  for (int k = 1;; ++k) {
    correction(el, map, x, xi, d);
    const double s = sum_squares(d, 4);
    const double step = relax / std::max(1.0, std::sqrt(s));
    for (int i = 0; i < 4; ++i) xi[i] += step * d[i];
    if (s <= tol) return finish_location(el, map, x, xi, tol, 4, relax, d, s);
    if (k == 10) relax = 0.2;
    if (k == 20) relax = 0.1;
    if (k > 100) {
      const double m = std::min(std::min(xi[0], xi[1]), xi[2]);
      if (m < -0.1 || std::fabs(xi[3]) > 1.1) return;
    }
    if (k == 201) {
      if (s > 1.0) set_all(xi, 1e20);
      return;
    }
  }
}

// Shells: the point, projected along dir, on the shell and behind it gives
// xi = 0, else -1000.
void locate_shell(const Element& el, const double* x, double* xi, const double* dir) {
  const int32_t* n = el.nodes;
  const bool triangle = n[3] == 0 || n[3] == n[2];
  auto at = [&](int32_t node) { return el.coords.data() + 3 * (static_cast<int64_t>(node) - 1); };
  const double *x1 = at(n[0]), *x2 = at(n[1]), *x3 = at(n[2]), *x4 = triangle ? x3 : at(n[3]);
  int32_t hit = 0;
  double unused = 0.0;
  shadow_parloc_tri_(x1, x2, x3, x, dir, hit, 0, unused);
  if (!triangle) shadow_parloc_tri_(x1, x3, x4, x, dir, hit, 0, unused);
  set_all(xi, kShellMiss);
  if (hit == 0) return;
  double a[3], b[3], normal[3], r[3];
  const int corners = triangle ? 3 : 4;
  for (int i = 0; i < 3; ++i) {
    a[i] = x3[i] - x1[i];
    b[i] = x4[i] - x2[i];
    const double centre = (x1[i] + x2[i] + x3[i] + (triangle ? 0.0 : x4[i])) / corners;
    r[i] = x[i] - centre;
  }
  cross_(a, b, normal);
  if (dot_(r, normal) < 0.0) set_all(xi, 0.0);
}

// Volume coordinates inside up to a margin; the upper bound keeps the marker
// of a degenerate tetrahedron (all four 1e6) outside.
bool tet_inside(const double* xi, double margin) {
  return min4(xi) >= -margin && max4(xi) <= 1.0 + 3.0 * margin;
}

bool inside_by_class(int32_t cls, const double* xi) {
  if (is_tetrahedron(cls)) return tet_inside(xi, 1e-5);
  if (is_hexahedron(cls))
    return std::max(std::max(std::fabs(xi[0]), std::fabs(xi[1])), std::fabs(xi[2])) <= 1.0001;
  if (is_prism(cls))
    return std::min(std::min(xi[0], xi[1]), xi[2]) >= -1e-5 && std::fabs(xi[3]) <= 1.00001;
  if (cls == kShell) return xi[0] != kShellMiss;
  return true;
}

// Inside without tolerance, for the distance query.
bool strictly_inside(int32_t cls, const double* xi) {
  if (is_tetrahedron(cls)) return tet_inside(xi, 0.0);
  if (is_hexahedron(cls))
    return std::max(std::max(std::fabs(xi[0]), std::fabs(xi[1])), std::fabs(xi[2])) <= 1.0;
  if (is_prism(cls))
    return std::min(std::min(xi[0], xi[1]), xi[2]) >= 0.0 && std::fabs(xi[3]) <= 1.0;
  return true;
}

// A candidate at a corner node: a tetrahedron strictly inside by a margin,
// a hexahedron within its bound; other classes are not taken.
bool accept_at_corner(int32_t cls, const double* xi) {
  if (is_tetrahedron(cls)) return min4(xi) > 1e-4 && max4(xi) < 1.0;
  if (is_hexahedron(cls))
    return std::max(std::max(std::fabs(xi[0]), std::fabs(xi[1])), std::fabs(xi[2])) < 1.0001;
  return false;
}

}  // namespace

void element_inside_parloc_1_(int32_t index, int32_t cls, std::span<const double, 3> x,
                              std::span<double, 4> xi, std::span<const double> coords, double tol,
                              std::span<const double, 3> dir, int32_t start) {
  if (!(tol > 0.0)) tol = kDefaultTolerance;
  Element el{cls, {}, coords};
  if (element_nodes_(index, cls, el.nodes) == 0) return;
  if (is_tetrahedron(cls)) locate_tet(el, x.data(), xi.data(), tol);
  if (is_hexahedron(cls)) locate_hex(el, x.data(), xi.data(), tol, start != 0);
  if (is_prism(cls)) locate_prism(el, x.data(), xi.data(), tol, start != 0);
  if (cls == kShell) locate_shell(el, x.data(), xi.data(), dir.data());
}

void element_inside_parloc_(int32_t index, int32_t cls, std::span<const double, 3> x,
                            std::span<double, 4> xi, double tol, std::span<const double, 3> dir,
                            int32_t start) {
  element_inside_parloc_1_(index, cls, x, xi, db_view(slot::ip_node_coord).span(), tol, dir, start);
}

void element_inside_(int32_t index, int32_t cls, std::span<const double, 3> x, double tol,
                     std::span<const double, 3> dir, int32_t start, std::span<double, 4> xi,
                     int32_t& inside) {
  inside = 1;
  if (!is_solid_class(cls) && cls != kShell) return;
  element_inside_parloc_(index, cls, x, xi, tol, dir, start);
  inside = inside_by_class(cls, xi.data()) ? 1 : 0;
}

double element_dist_(int32_t index, int32_t cls, std::span<const double, 3> x) {
  double xi[4] = {};
  parloc_(index, cls, x.data(), xi, 0.0);
  if (strictly_inside(cls, xi)) return 0.0;
  int32_t faces[6], count;
  element_face_list_(index, cls, faces, count);
  double distance = 0.0, no_direction[3] = {};
  int32_t nearest = 0;
  distance_to_surface_(x.data(), faces, count, distance, 1, 0, 0, no_direction, nearest);
  return distance;
}

void parloc_corner_node_(std::span<const double, 3> x, int32_t node, std::span<double, 4> xi,
                         int32_t& index, int32_t& cls) {
  index = cls = 0;
  // Candidates: the elements at every node of the node's split group, or at
  // the node itself.
  int32_t group_nodes[256], count = 1;
  group_nodes[0] = node;
  if (ig(kNodeSplitting) != 0 && node_splitting_group_(node) != 0)
    node_splitting_group_list_(node, group_nodes, count);
  for (int32_t g = 0; g < count; ++g) {
    const int32_t n = group_nodes[g];
    const int32_t end = db_at(slot::ip_node_ccon1, n + 1);
    for (int32_t j = db_at(slot::ip_node_ccon1, n); j < end; ++j) {
      const int32_t e = db_at(slot::ip_node_ccon2, 2LL * j - 1);
      const int32_t c = db_at(slot::ip_node_ccon2, 2LL * j);
      parloc_(e, c, x.data(), xi.data(), 0.0);
      if (accept_at_corner(c, xi.data())) {
        index = e;
        cls = c;
        return;
      }
    }
  }
}
