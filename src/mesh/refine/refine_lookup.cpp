// Lookups over the refinement face table and the corner curvature vectors.
// Every lookup scans only the bucket of the probe's smallest node position.
#include <cmath>
#include <cstdlib>

#include "numerics.h"
#include "refine.h"

namespace refine {

namespace {

// Absolute entries with a zero fourth entry read as the third.
Quad absolute(const Quad& q) {
  // Both triangle encodings become one: (-7, 3, 9, 0) and (7, 3, 9, 9) give (7, 3, 9, 9), so later
  // comparisons need no special case.
  Quad a{std::abs(q[0]), std::abs(q[1]), std::abs(q[2]), std::abs(q[3])};
  if (a[3] == 0) a[3] = a[2];
  return a;
}

// Smallest, largest and second largest distinct corner (zeros skipped).
struct Signature {
  int32_t low = 0, high = 0, second = 0;
};
Signature signature(const Quad& a) {
  Signature s;
  bool any = false;
  for (int32_t v : a) {
    if (v == 0) continue;
    if (!any) {
      s.low = s.high = v;
      any = true;
    }
    s.low = std::min(s.low, v);
    s.high = std::max(s.high, v);
  }
  // Needs the final high, hence a second loop. (5, 9, 2, 9) gives low 2, high 9, second 5; second
  // stays 0 if there is only one distinct corner.
  for (int32_t v : a)
    if (v != 0 && v != s.high) s.second = std::max(s.second, v);
  return s;
}

// Expects the result of absolute(); a raw zero fourth entry would be returned as the minimum and
// select an empty bucket.
int32_t smallest(const Quad& a) {
  return std::min(std::min(a[0], a[1]), std::min(a[2], a[3]));
}

// Bucket [begin, end) of node position p.
std::pair<int32_t, int32_t> bucket(const FaceTable& t, int32_t p) {
  // Reading first[p + 1] must stay in range, so positions outside the table yield an empty range
  // and the callers' loops do not run.
  if (p < 1 || p + 1 >= static_cast<int32_t>(t.first.size())) return {0, 0};
  return {t.first[p], t.first[p + 1]};
}

// Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN.
double angle_of(double d) {
  if (d >= 1.0) return 0.0;
  if (d <= -1.0) return 3.141592653589793;
  return std::acos(d);
}

}  // namespace

// Crosses the two diagonals. For a triangle p4 equals p3, and the product still points the same
// way as (p2 - p1) x (p3 - p1), so corner order sets the direction for both shapes.
void face_normal_(const Quad& corners, const std::vector<NodeRecord>& node, double* normal) {
  const Quad c = absolute(corners);
  const double* p1 = node[c[0]].data();
  const double* p2 = node[c[1]].data();
  const double* p3 = node[c[2]].data();
  const double* p4 = node[c[3]].data();
  const double a[3] = {p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
  const double b[3] = {p4[0] - p2[0], p4[1] - p2[1], p4[2] - p2[2]};
  cross_(a, b, normal);
  double length = 0.0;
  normalize_(normal, length);
}

// Matches the corners in stored order, so a rotated or reversed probe is not found. Returns 0 when
// there is no match.
int32_t find_face_id_(const Quad& probe, const FaceTable& t) {
  const Quad a = absolute(probe);
  const auto [begin, end] = bucket(t, smallest(a));
  for (int32_t f = begin; f < end; ++f)
    if (absolute(t.face[f]) == a) return f;
  return 0;
}

// Ignores corner order, testing only that each probe corner occurs in the stored face. A triangle
// probe is therefore also found in a quadrilateral holding its three corners.
int32_t find_face_id2_(const Quad& probe, const FaceTable& t) {
  const Quad a = absolute(probe);
  const auto [begin, end] = bucket(t, smallest(a));
  for (int32_t f = begin; f < end; ++f) {
    const Quad b = absolute(t.face[f]);
    bool all = true;
    for (int32_t v : a) all = all && std::find(b.begin(), b.end(), v) != b.end();
    if (all) return f;
  }
  return 0;
}

int32_t face_neighbor_(int32_t f, const FaceTable& t) {
  // Smallest, largest, sum and second largest of the corner set; a
  // triangle counts its three corners once.
  auto key = [](const Quad& a) {
    const int n = a[3] == a[2] ? 3 : 4;
    Quad c = a;
    if (n == 3) c[3] = 0;
    const Signature s = signature(c);
    int64_t sum = 0;
    for (int k = 0; k < n; ++k) sum += a[k];
    // These values fix the corner set: for (2, 5, 9, 7) low 2, high 9, second 7 and sum 23 leave 5
    // as the fourth corner.
    return std::array<int64_t, 5>{s.low, s.high, sum, s.second, n};
  };
  const Quad a = absolute(t.face[f]);
  const auto ka = key(a);
  const auto [begin, end] = bucket(t, smallest(a));
  for (int32_t g = begin; g < end; ++g) {
    const Quad b = absolute(t.face[g]);
    // Skips f itself, along with any face listing the same corners in the same order; a neighbour
    // has the same set in another order.
    if (b == a) continue;
    if (key(b) == ka) return g;
  }
  return 0;
}

// Counts the faces of one part on the probe's corners: 1 means exterior, 0 shared by two faces, -1
// any other count. The probe is overwritten with its absolute form, so callers that need the
// original pass a copy.
int32_t external_face_check_(Quad& probe, int32_t part_id, const FaceTable& t) {
  probe = absolute(probe);
  const Signature s = signature(probe);
  const auto [begin, end] = bucket(t, s.low);
  if (begin >= end) return -1;
  const bool triangle = probe[3] == probe[2];
  const int64_t sum = int64_t{probe[0]} + probe[1] + probe[2] + probe[3];
  int32_t count = 0;
  for (int32_t f = begin; f < end; ++f) {
    if (t.part[f] != part_id) continue;
    const Quad c = absolute(t.face[f]);
    const Signature cs = signature(c);
    if (cs.low != s.low || cs.high != s.high || cs.second != s.second) continue;
    // A triangle's sum depends on which corner is repeated: (2, 5, 9, 9) gives 25 but (5, 9, 2, 2)
    // gives 18. Low, high and second already fix three corners, so the sum is tested only when a
    // quadrilateral is involved.
    const bool both_triangles = triangle && c[3] == c[2];
    if (!both_triangles && int64_t{c[0]} + c[1] + c[2] + c[3] != sum) continue;
    ++count;
  }
  if (count == 1) return 1;
  if (count == 2) return 0;
  return -1;
}

void define_corner_node_curvature_vectors_(const FaceTable& t, const std::vector<NodeRecord>& node,
                                           const std::vector<double>& limit,
                                           std::vector<double>& angle, std::vector<Vec3>& vector) {
  const int32_t nodes = static_cast<int32_t>(node.size()) - 1;
  angle.assign(static_cast<size_t>(nodes) + 1, 0.0);
  vector.assign(static_cast<size_t>(nodes) + 1, Vec3{});
  std::vector<Vec3> normals, directions;
  for (int32_t p = 1; p <= nodes; ++p) {
    normals.clear();
    for (int32_t q = t.node_first[p]; q < t.node_first[p + 1]; ++q) {
      const int32_t f = t.node_list[q];
      if (t.exterior[f] != 1) continue;
      Vec3 n{};
      face_normal_(t.face[f], node, n.data());
      normals.push_back(n);
    }
    // Such nodes keep the zero angle and zero vector assigned above.
    if (normals.empty() || limit[p] == 100.0) continue;
    directions.assign(1, normals[0]);
    for (size_t k = 1; k < normals.size(); ++k) {
      bool joined = false;
      for (Vec3& d : directions) {
        const double c = dot_(normals[k].data(), d.data());
        // Normals within 0.01 rad share one direction, so a flat patch of faces counts once. Each
        // normal joins the first direction that fits, and that direction is renormalized at once,
        // so the result can depend on face order.
        if (c >= 1.0 || (c > -1.0 && std::acos(c) < 0.01)) {
          for (int a = 0; a < 3; ++a) d[a] += normals[k][a];
          double length = 0.0;
          normalize_(d.data(), length);
          joined = true;
          break;
        }
      }
      if (!joined) directions.push_back(normals[k]);
    }
    size_t best_a = 0, best_b = 0;
    double best = 0.0;
    for (size_t a = 0; a < directions.size(); ++a)
      for (size_t b = a + 1; b < directions.size(); ++b) {
        const double g = angle_of(dot_(directions[a].data(), directions[b].data()));
        if (g <= limit[p] && g > best) {
          best = g;
          best_a = a;
          best_b = b;
        }
      }
    // If no pair qualified, both indices are still 0, so the sum is twice the first direction and
    // normalizes back to it, with angle 0.
    Vec3 v{};
    for (int a = 0; a < 3; ++a) v[a] = directions[best_a][a] + directions[best_b][a];
    double length = 0.0;
    normalize_(v.data(), length);
    vector[p] = v;
    angle[p] = best;
  }
}

}  // namespace refine
