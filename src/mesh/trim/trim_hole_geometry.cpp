// Geometric tests of the hole drilling: a face looked up in the face
// collection around a hole's nearest node, the point-in-element tests of the
// linear tetrahedron, hexahedron and prism (damped fixed-point iterations on
// the natural coordinates), and a line along the hole axis against a
// triangle; and the table of the hexahedron-to-prism conversion.
#include <algorithm>
#include <array>
#include <cmath>

#include "element_classes.h"
#include "mesh/trim/trim_hole.h"
#include "numerics.h"
#include "shape_functions.h"

namespace {

using namespace trim_hole;

// Takes a 1-based node number: node 2 starts at x[3].
V3 node(std::span<const double> x, int k) {
  return {x[3 * static_cast<size_t>(k - 1)], x[3 * static_cast<size_t>(k - 1) + 1],
          x[3 * static_cast<size_t>(k - 1) + 2]};
}

// Solves for the four corner weights of the point and accepts it when they all lie in 0..1 within
// 1e-6.
int32_t inside_tetrahedron(std::span<const double> x, const double* point) {
  const V3 n1 = node(x, 1), n2 = node(x, 2), n3 = node(x, 3), n4 = node(x, 4);
  const V3 p = {point[0], point[1], point[2]};
  // na, nb and nc are normal to the faces opposite nodes 1, 2 and 3. Their orientation does not
  // matter, because da, db and dc use the same normals and the sign cancels in the quotients.
  const V3 na = unit(cross(sub(n3, n4), sub(n2, n4)));
  const V3 nb = unit(cross(sub(n3, n4), sub(n3, n1)));
  const V3 nc = unit(cross(sub(n2, n4), sub(n2, n1)));
  const double da = dot(sub(n2, n1), na), db = dot(sub(n2, n1), nb), dc = dot(sub(n3, n4), nc);
  const auto weights = [&](const V3& r, double* l) {
    l[0] = -dot(r, na) / da;
    l[1] = dot(r, nb) / db;
    l[2] = dot(r, nc) / dc;
  };
  double l[4];
  // The weights are linear in position, so for a tetrahedron with volume this start is already the
  // solution up to rounding, and the loop below normally stops in its first pass.
  weights(sub(p, n4), l);
  l[3] = 1.0 - l[0] - l[1] - l[2];
  for (int it = 1; it <= 201; ++it) {
    V3 r = p;
    for (int a = 0; a < 3; ++a) r[a] -= l[0] * n1[a] + l[1] * n2[a] + l[2] * n3[a] + l[3] * n4[a];
    double d[4];
    weights(r, d);
    // The four corrections add up to zero, which keeps the sum of the weights at 1.
    d[3] = -(d[0] + d[1] + d[2]);
    double s = 0.0;
    for (int k = 0; k < 4; ++k) {
      l[k] += 0.1 * d[k];
      s += d[k] * d[k];
    }
    if (s <= 1e-6) break;
    // From pass 101 on, a weight below -0.1 settles the point as outside without using up the
    // remaining passes.
    if (it >= 101 && *std::min_element(l, l + 4) < -0.1) break;
  }
  return *std::min_element(l, l + 4) > -1e-6 && *std::max_element(l, l + 4) < 1.000001 ? 1 : 0;
}

// Iterates the natural coordinates from the element centre, using the inverse Jacobian of the
// centre in every pass instead of rebuilding it.
int32_t inside_hexahedron(std::span<const double> x, const double* point) {
  static constexpr int8_t kSign[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                         {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  // Jacobian at the centre, column j the derivative by natural coordinate j.
  double j0[9] = {}, inverse[9], det = 0.0;
  for (int k = 0; k < 8; ++k)
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) j0[i + 3 * j] += 0.125 * kSign[k][j] * x[3 * static_cast<size_t>(k) + i];
  inv_3x3_(j0, inverse, det);
  double xi[4] = {0.0, 0.0, 0.0, 0.0}, w = 0.0, step = 0.0;
  int it = 1;
  for (; it <= 201; ++it) {
    double n[8];
    element_sfun_geo_(xi, kHexl, n);
    double r[3] = {point[0], point[1], point[2]};
    for (int k = 0; k < 8; ++k)
      for (int i = 0; i < 3; ++i) r[i] -= n[k] * x[3 * static_cast<size_t>(k) + i];
    step = 0.0;
    w = 0.0;
    for (int i = 0; i < 3; ++i) {
      const double d = inverse[i] * r[0] + inverse[i + 3] * r[1] + inverse[i + 6] * r[2];
      // Damping by 0.2 leaves about 0.8 of the error per pass in an undistorted element: a point
      // at xi = 1 stops in pass 32 with xi near 0.9992.
      xi[i] += 0.2 * d;
      step += d * d;
    }
    for (int i = 0; i < 3; ++i) w = std::max(w, std::fabs(xi[i]));
    // Leaves on divergence or on convergence; a diverged w above 1e6 fails the range test at the
    // end.
    if (w > 1e6 || step <= 1e-6) break;
  }
  // When all passes are used up and the last correction is still large, coordinates that happen to
  // lie in range do not count, so w is pushed out of it.
  if (it > 201 && w <= 1.1 && step > 9.999999999999999e-6) w = 1e6;
  return w < 1.000001 ? 1 : 0;
}

int32_t inside_prism(std::span<const double> x, const double* point) {
  V3 nd[6];
  for (int k = 0; k < 6; ++k) nd[k] = node(x, k + 1);
  const auto mean = [](std::initializer_list<V3> points) {
    V3 m = {0, 0, 0};
    for (const V3& q : points)
      for (int a = 0; a < 3; ++a) m[a] += q[a];
    for (double& v : m) v /= static_cast<double>(points.size());
    return m;
  };
  // The cross product of a quadrilateral's diagonals gives a mean normal even when its four nodes
  // are not coplanar. h1 is the signed height of the edge of nodes 5 and 6 above the face of nodes
  // 1 to 4; u2 and h2 do the same for the edge of nodes 2 and 3.
  const V3 u1 = unit(cross(sub(nd[2], nd[0]), sub(nd[3], nd[1])));
  const double h1 = dot(u1, sub(mean({nd[4], nd[5]}), mean({nd[0], nd[1], nd[2], nd[3]})));
  const V3 u2 = unit(cross(sub(nd[3], nd[4]), sub(nd[5], nd[0])));
  const double h2 = dot(u2, sub(mean({nd[1], nd[2]}), mean({nd[0], nd[3], nd[4], nd[5]})));
  V3 c;
  // Vector from the centroid of the triangle of nodes 1, 2, 5 to that of nodes 4, 3, 6. t runs
  // from -1 to 1 along it, hence the factor 2 in dt.
  for (int a = 0; a < 3; ++a) c[a] = (nd[2][a] + nd[3][a] + nd[5][a] - nd[0][a] - nd[1][a] - nd[4][a]) / 3.0;
  const double c_length = std::sqrt(dot(c, c));
  const V3 c_unit = unit(c);
  double s1 = 1.0 / 3.0, s2 = 1.0 / 3.0, s3 = 1.0 / 3.0, t = 0.0, s = 0.0;
  int it = 1;
  for (; it <= 201; ++it) {
    const double pt[4] = {s1, s2, s3, t};
    double n[6];
    element_sfun_geo_(pt, kPril, n);
    V3 r = {point[0], point[1], point[2]};
    for (int k = 0; k < 6; ++k)
      for (int a = 0; a < 3; ++a) r[a] -= n[k] * nd[k][a];
    // d3 balances d1 and d2, so s1 + s2 + s3 stays 1.
    const double d1 = dot(r, u1) / h1, d2 = dot(r, u2) / h2, d3 = -d1 - d2;
    const double dt = 2.0 * dot(r, c_unit) / c_length;
    s = d1 * d1 + d2 * d2 + d3 * d3 + dt * dt;
    // Shortens the step while the residual is large: with s = 4 the correction of length 2 becomes
    // 0.5, and 0.05 after the damping by 0.1.
    const double f = std::max(s, 1.0);
    s1 += 0.1 * d1 / f;
    s2 += 0.1 * d2 / f;
    s3 += 0.1 * d3 / f;
    t += 0.1 * dt / f;
    if (s <= 1e-6) break;
    if (it >= 101 && (std::min({s1, s2, s3}) < -0.1 || std::fabs(t) > 1.1)) break;
  }
  // Without convergence, a large last residual rejects the point outright; a smaller one leaves
  // the decision to the coordinates.
  if (it > 201 && s > 1.0) return 0;
  return std::min({s1, s2, s3}) > -1e-6 && std::max({s1, s2, s3, std::fabs(t)}) < 1.000001 ? 1 : 0;
}

// Hexahedron node positions of the prism of each case (free edge as e-f).
constexpr std::array<std::array<int8_t, 8>, 12> kConversion = {{{3, 6, 5, 4, 2, 2, 1, 1},
                                                                {6, 1, 4, 7, 2, 2, 3, 3},
                                                                {7, 2, 1, 8, 3, 3, 4, 4},
                                                                {2, 5, 8, 3, 1, 1, 4, 4},
                                                                {2, 7, 8, 1, 6, 6, 5, 5},
                                                                {5, 2, 3, 8, 6, 6, 7, 7},
                                                                {6, 3, 4, 5, 7, 7, 8, 8},
                                                                {1, 6, 7, 4, 5, 5, 8, 8},
                                                                {4, 2, 6, 8, 1, 1, 5, 5},
                                                                {1, 3, 7, 5, 2, 2, 6, 6},
                                                                {2, 4, 8, 6, 3, 3, 7, 7},
                                                                {3, 1, 5, 7, 4, 4, 8, 8}}};
// Parallel to the rows of kConversion: entry c is the sum of 2^j over the two positions that row c
// repeats as its free edge. Both tables must be reordered together.
constexpr int32_t kCaseCode[12] = {6, 12, 24, 18, 96, 192, 384, 288, 34, 68, 136, 272};

}  // namespace

// Node order does not matter and the use count is not compared. The test runs from face to entry,
// so a face {5, 6, 7, 7} matches an entry {7, 9, 6, 5}.
int32_t face_in_list_(std::span<const int32_t, 4> face, std::span<const int32_t> list,
                      int32_t count) {
  for (int32_t e = 1; e <= count; ++e) {
    const int32_t* entry = &list[5 * static_cast<size_t>(e - 1)];
    const bool all = std::all_of(face.begin(), face.end(), [entry](int32_t v) {
      return std::find(entry, entry + 4, v) != entry + 4;
    });
    if (all) return e;
  }
  return 0;
}

int32_t trim_hole_inside_element_(int32_t type, std::span<const double> nodes,
                                  const double* point) {
  // The length of `nodes` is not checked: 12, 24 or 18 values are read for types 1, 2 and 7.
  switch (type) {
    case 1:
      return inside_tetrahedron(nodes, point);
    case 2:
      return inside_hexahedron(nodes, point);
    case 7:
      return inside_prism(nodes, point);
    default:
      return 0;
  }
}

// Projects the corners along d onto the plane through p, where the line shrinks to the point p and
// the test becomes plane barycentric coordinates. Calls over several triangles with the same best
// and hit keep the nearest one, so best needs a starting value from the caller.
void trim_hole_dist_tri_(const double* a, const double* b, const double* c, const double* p,
                         const double* d, double& best, double* hit) {
  const V3 P = {p[0], p[1], p[2]}, D = {d[0], d[1], d[2]};
  const auto project = [&](const double* x) {
    V3 q = {x[0], x[1], x[2]};
    const double s = dot(sub(q, P), D);
    // Removes the part along D, which is correct just for a D of unit length.
    for (int k = 0; k < 3; ++k) q[k] -= D[k] * s;
    return q;
  };
  const V3 A = project(a), B = project(b), C = project(c);
  V3 n = cross(sub(C, B), sub(A, C));
  const double area = std::sqrt(dot(n, n));
  // The projection has no area when the line is parallel to the triangle's plane or the triangle
  // is degenerate; best and hit stay as they are.
  if (area == 0.0) return;
  for (double& v : n) v /= area;
  const V3 cb = sub(C, B), ac = sub(A, C);
  const V3 ma = unit(cross(n, cb)), mb = unit(cross(n, ac));
  // area is twice the triangle's area, so area / |cb| is the height of A over edge BC. la is 1 at
  // A and falls to 0 on that edge.
  const double la = 1.0 + dot(ma, sub(P, A)) / (area / std::sqrt(dot(cb, cb)));
  const double lb = 1.0 + dot(mb, sub(P, B)) / (area / std::sqrt(dot(ac, ac)));
  const double lc = 1.0 - la - lb;
  if (!(std::min({la, lb, lc}) > -0.001 && std::max({la, lb, lc}) < 1.001)) return;
  V3 q;
  // The projection is linear, so the weights found in the plane also hold for the original corners
  // and give the point in space.
  for (int k = 0; k < 3; ++k) q[k] = la * a[k] + lb * b[k] + lc * c[k];
  const V3 pq = sub(P, q);
  // The distance has no sign, so triangles on both sides of p along the line compete.
  const double distance = std::sqrt(dot(pq, pq));
  if (distance < best) {
    best = distance;
    for (int k = 0; k < 3; ++k) hit[k] = q[k];
  }
}

namespace trim_hole {

// Nodes at positions 5 and 6 give 32 + 64 = 96, which is case 5.
int32_t conversion_case(int32_t code) {
  for (int32_t c = 0; c < 12; ++c)
    if (kCaseCode[c] == code) return c + 1;
  return 0;
}
// c must be 1..12: the 0 that conversion_case returns for no match has to be sorted out before
// this call, as it would index outside the table.
const std::array<int8_t, 8>& conversion_row(int32_t c) {
  return kConversion[static_cast<size_t>(c - 1)];
}

}  // namespace trim_hole
