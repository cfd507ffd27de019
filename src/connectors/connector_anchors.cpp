// Anchors of the two-part connectors: capture of the nodes near an axis, the
// fallback to the solid element the axis crosses, the anchor weights and the
// anchor axis.
#include "connectors/connector_anchors.h"

#include <algorithm>
#include <cmath>

#include "connectors/springs/damper_laws.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "mesh_access.h"
#include "numerics.h"
#include "shape_functions.h"

namespace anchors {

// Splits the vector from the origin to a node into a part along e1 and a distance from the axis,
// which requires e1 to have unit length. For d = (3, 4, 0) and e1 = (1, 0, 0), a is 3 and rho is
// sqrt(25 - 9) = 4.
Captured capture_nodes(std::span<const int32_t> mask, const double* coord, const double* normal,
                       const double* origin, const double* e1, const CaptureRule& rule) {
  Captured c;
  const int32_t n = static_cast<int32_t>(mask.size());
  for (int32_t node = 1; node <= n; ++node) {
    if (mask[node - 1] == 0) continue;
    const double* x = coord + 3 * (node - 1);
    const double* nn = normal + 3 * (node - 1);
    const double d[3] = {x[0] - origin[0], x[1] - origin[1], x[2] - origin[2]};
    if (rule.skip_facing_away && dot_(d, nn) > 0.0) continue;
    const double a = dot_(d, e1);
    const double off = dot_(d, d) - a * a;
    // Rounding can make the difference slightly negative for a node on the axis, hence the clamp
    // before the root.
    const double rho = std::sqrt(off > 0.0 ? off : 0.0);
    // Both limits are strict, so a node exactly on the cylinder's surface is left out.
    if (!(rho < rule.radius && std::fabs(a) < rule.half_length)) continue;
    c.all_nodes.push_back(node);
    // The magnitude lets end faces of either orientation count. End nodes are also in all_nodes.
    if (std::fabs(dot_(e1, nn)) >= rule.end_cosine) c.end_nodes.push_back(node);
  }
  return c;
}

// With the default limits, four captured nodes that are all end nodes miss the first limit of 5
// but meet the second of 4, and three nodes fall through to the element.
AnchorKind choose_anchor(const Captured& c, const ChoiceRule& rule) {
  if (static_cast<int32_t>(c.end_nodes.size()) >= rule.min_end_nodes) return AnchorKind::kEndNodes;
  if (static_cast<int32_t>(c.all_nodes.size()) >= rule.min_nodes) return AnchorKind::kAllNodes;
  return AnchorKind::kElement;
}

namespace {

// Parametric coordinates of a spatial point in the element.
std::array<double, 4> image(int32_t element, int32_t cls, const double* p) {
  std::array<double, 4> xi{};
  parloc_(element, cls, p, xi.data(), 0.0);
  return xi;
}

std::array<double, 3> along(const double* origin, const double* e1, double t) {
  return {origin[0] + t * e1[0], origin[1] + t * e1[1], origin[2] + t * e1[2]};
}

// Whether the hexahedron is crossed by the segment o -+ h e1 through its
// parametric mid-plane, and then its refined parametric centre.
bool crossed(int32_t element, int32_t cls, const double* origin, const double* e1, double h,
             double bound, Crossing& out) {
  const std::array<double, 3> p1 = along(origin, e1, -h), p2 = along(origin, e1, h);
  const std::array<double, 4> xi1 = image(element, cls, p1.data());
  const std::array<double, 4> xi2 = image(element, cls, p2.data());
  double change[3];
  for (int j = 0; j < 3; ++j) change[j] = std::fabs(xi2[j] - xi1[j]);
  // The parametric direction that changes most along the segment is taken as the axis; ties go to
  // the lower index.
  int k = 2;
  if (change[0] >= change[1] && change[0] >= change[2])
    k = 0;
  else if (change[1] >= change[2])
    k = 1;
  // Ends on the same side of the mid-plane mean no crossing; an end exactly on it counts as one.
  if (xi1[k] * xi2[k] > 0.0) return false;
  // The midpoint inside the cross-section: the other coordinates below 1 in
  // magnitude, the first parametric coordinate up to 1.
  for (int j = 0; j < 3; ++j) {
    if (j == k) continue;
    const double mid = std::fabs(0.5 * (xi1[j] + xi2[j]));
    if (j == 0 ? mid > 1.0 : mid >= 1.0) return false;
  }
  if (!(change[k] > 0.0)) return false;
  // Rescales the segment to span about two parametric units, the width of the element: h = 10 with
  // a change of 8 gives a half-length of 2.5. The parametric map of a distorted hexahedron is not
  // linear, so it is evaluated again on this segment.
  const double half = 2.0 * h / change[k];
  const std::array<double, 3> q1 = along(origin, e1, -half), q2 = along(origin, e1, half);
  const std::array<double, 4> eta1 = image(element, cls, q1.data());
  const std::array<double, 4> eta2 = image(element, cls, q2.data());
  const double sum = std::fabs(eta1[k]) + std::fabs(eta2[k]);
  // Linear interpolation to the mid-plane: eta of -0.5 and 1.5 gives g = 0.25, a quarter of the
  // way from q1 to q2. If both are zero the middle is taken.
  const double g = sum > 0.0 ? std::fabs(eta1[k]) / sum : 0.5;
  double p[3];
  for (int a = 0; a < 3; ++a) p[a] = (1.0 - g) * q1[a] + g * q2[a];
  std::array<double, 4> centre = image(element, cls, p);
  for (int j = 0; j < 3; ++j)
    if (!(std::fabs(centre[j]) <= bound)) return false;
  // The interpolated point is only near the mid-plane, so its coordinate is set exactly onto it.
  centre[k] = 0.0;
  centre[3] = 0.0;
  out.element = element;
  out.cls = cls;
  out.axis = k + 1;
  out.centre = centre;
  return true;
}

}  // namespace

// Walks the element ids in ascending order and returns the first match, so the lowest id wins when
// several hexahedra qualify.
Crossing find_crossing_element(int32_t part, const double* origin, const double* e1,
                               double half_length, const CrossingRule& rule) {
  Crossing c;
  const int64_t largest = ig(kLargestElementId);
  // The table holds three entries per id, the first the internal index and the third the class. A
  // table too short for the largest id yields element 0 instead of a read past its end.
  if (db_capacity(kPoolI, slot::ip_element_u2i) < 3 * largest) return c;
  for (int64_t id = 1; id <= largest; ++id) {
    const int32_t index = db_at(slot::ip_element_u2i, 3 * id - 2);
    const int32_t cls = db_at(slot::ip_element_u2i, 3 * id);
    if (index < 1 || !is_hexahedron(cls) || element_pid_(index, cls) != part) continue;
    if (crossed(index, cls, origin, e1, half_length, rule.bound, c)) return c;
  }
  return Crossing{};
}

void weights(std::span<const int32_t> nodes, std::span<double> w, const double* coord,
             const double* b1, const double* b2, const double* origin, double* centre,
             int32_t element, int32_t cls, const double* xi) {
  const size_t n = nodes.size();
  if (element != 0) {
    double values[kMaxElementNodes] = {};
    element_sfun_(xi, cls, values);
    // Shape functions are copied by position, so the nodes must be listed in the element's own
    // node order.
    for (size_t j = 0; j < n; ++j) w[j] = values[j];
  } else {
    damper_law::PlaneSums p;
    for (size_t j = 0; j < n; ++j) {
      const double* x = coord + 3 * (nodes[j] - 1);
      const double d[3] = {x[0] - origin[0], x[1] - origin[1], x[2] - origin[2]};
      const double s = dot_(d, b1), t = dot_(d, b2);
      p.ss += s * s, p.tt += t * t, p.st += s * t, p.s += s, p.t += t;
    }
    // N and M make the weighted sums of s and t vanish. For nodes at (s, t) = (-1, ±1) and (3,
    // ±1), N = -4/20 = -0.2 and M = 0, giving weights 1.2 and 0.4, or 0.375 and 0.125 once
    // normalised; then -0.75 + 0.75 = 0.
    double N = 0.0, M = 0.0;
    damper_law::linear_weight_coefficients(p, N, M);
    double sum = 0.0;
    for (size_t j = 0; j < n; ++j) {
      const double* x = coord + 3 * (nodes[j] - 1);
      const double d[3] = {x[0] - origin[0], x[1] - origin[1], x[2] - origin[2]};
      w[j] = 1.0 + N * dot_(d, b1) + M * dot_(d, b2);
      sum += w[j];
    }
    // Nodes on a line off the axis give linear weights that sum to nothing:
    // they share the anchor equally instead.
    if (!(std::fabs(sum) > 1e-9 * static_cast<double>(n))) {
      for (size_t j = 0; j < n; ++j) w[j] = 1.0;
      sum = static_cast<double>(n);
    }
    for (size_t j = 0; j < n; ++j) w[j] /= sum;
  }
  // Only the cross-section position is constrained by node weights; along the axis the centre
  // falls wherever the nodes put it.
  centre[0] = centre[1] = centre[2] = 0.0;
  for (size_t j = 0; j < n; ++j) {
    const double* x = coord + 3 * (nodes[j] - 1);
    for (int a = 0; a < 3; ++a) centre[a] += w[j] * x[a];
  }
}

void axis(int32_t element, int32_t cls, int32_t k, const double* xi, std::span<const int32_t> nodes,
          const double* normal, const double* reference, double* out) {
  double length = 0.0;
  if (element != 0) {
    std::array<double, 4> lo{xi[0], xi[1], xi[2], xi[3]}, hi = lo;
    // k counts from 1, as Crossing::axis does.
    lo[k - 1] = -1.0;
    hi[k - 1] = 1.0;
    std::array<double, 3> x1{}, x2{};
    xi_coord_(element, cls, lo, x1);
    xi_coord_(element, cls, hi, x2);
    for (int a = 0; a < 3; ++a) out[a] = x2[a] - x1[a];
    normalize_(out, length);
    if (dot_(out, reference) < 0.0)
      for (int a = 0; a < 3; ++a) out[a] = -out[a];
    return;
  }
  out[0] = out[1] = out[2] = 0.0;
  for (const int32_t node : nodes) {
    const double* nn = normal + 3 * (node - 1);
    // Without the turn, the normals of two opposite end faces would cancel: (0, 0, 1) and (0, 0,
    // -1) with reference (0, 0, 1) add up to (0, 0, 2).
    const double sign = dot_(nn, reference) >= 0.0 ? 1.0 : -1.0;
    for (int a = 0; a < 3; ++a) out[a] += sign * nn[a];
  }
  normalize_(out, length);
}

}  // namespace anchors
