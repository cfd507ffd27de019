// Wall-thickness sensors ("OUTPUT_SENSOR_THICKNESS"): the set-up, the
// measurement (near face, then the face across the wall along the inward
// direction) and the per-cycle update with its rows in
// "sensor_thickness.out".
#include "output/sensors/thickness_sensors.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "ascii_headers.h"
#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "expressions.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "include_transform.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "messages.h"
#include "model/tables/tables_internal.h"
#include "model_sets.h"
#include "model_tables.h"
#include "numerics.h"
#include "output/sensors/sensor_records.h"
#include "output_entry.h"
#include "output/histories/row_fields.h"
#include "shape_functions.h"
#include "text.h"
#include "units.h"
#include "util.h"

namespace thickness {

// Sensors and words both count from 1: word 1 of sensor 1 is at index 1, word 1 of sensor 2 at
// kRecordWords + 1. The result is a reference, so the set-up and the update write records through
// it.
int32_t& int_word(int32_t s, int64_t w) {
  return db_at(slot::ip_sensor_thk_idata, kRecordWords * (s - 1) + w);
}
double& real_word(int32_t s, int64_t w) {
  return db_at(slot::ip_sensor_thk_rdata, kRecordWords * (s - 1) + w);
}

namespace {

constexpr int32_t kw = kKeywordOutputSensorThickness;
constexpr int kStream = 142;
constexpr int kTableTitleWidth = 100;
// Reported as distance and overshoot by a projection that found no foot point; being far above
// 0.1, it fails the overshoot test in measure.
constexpr double kFailed = 1e10;

// Integer words.
constexpr int64_t kId = 1, kFixed = 2, kNear = 3, kFar = 4, kPart = 5, kHost = 6, kHostClass = 7;
// Real words (first of a group).
constexpr int64_t kPoint = 1, kThickness = 4, kDirection = 5, kBegin = 8, kEnd = 9, kXi = 10,
                  kPreferred = 14;

// Does no range check; callers that may hold face 0 test f >= 1 first.
bool exterior(int32_t f) {
  return db_at(slot::ip_face_ext, f) != 0;
}
const double* face_normal(int32_t f) {
  return &db_at(slot::ip_face_norm, 3LL * f - 2);
}
const double* node_x(int32_t n) {
  return &db_at(slot::ip_node_coord, 3LL * n - 2);
}
void normalize(double* v) {
  double length = 0.0;
  normalize_(v, length);
}

}  // namespace

// Lists the pair and the exterior faces that share a node with either, so an update can follow a
// point that slides onto a neighbouring face without scanning the whole part. The stamps are
// static, so calls must not overlap.
void local_candidates(int32_t near_face, int32_t far_face, std::vector<int32_t>& list) {
  // Faces already listed carry the stamp of this call (no set is built per
  // call; the stamps live for the run and grow with the face table).
  static std::vector<uint32_t> stamp;
  static uint32_t current = 0;
  const size_t faces = static_cast<size_t>(std::max(ig(kFaceCount), 0)) + 1;
  if (stamp.size() < faces) stamp.assign(faces, 0), current = 0;
  // Zero is the value of a face never stamped. When the counter wraps to it, old stamps could
  // match again, so all are cleared and counting restarts at 1.
  if (++current == 0) std::fill(stamp.begin(), stamp.end(), 0), current = 1;
  auto fresh = [&](int32_t f) {
    // The range test comes before the stamp is read, so a face number outside the table is dropped
    // instead of indexing past the vector.
    if (f < 1 || static_cast<size_t>(f) >= stamp.size() || stamp[f] == current) return false;
    stamp[f] = current;
    return true;
  };
  list.clear();
  list.push_back(near_face);
  list.push_back(far_face);
  // Stamps the pair itself, or the walk over its own nodes would list both faces again.
  fresh(near_face);
  fresh(far_face);
  for (int32_t f : {near_face, far_face}) {
    int32_t nodes[16];
    get_face_nodes_(f, nodes);
    for (int k = 0; k < 16 && nodes[k] != 0; ++k) {
      const int32_t n = nodes[k];
      // The faces of node n occupy the list entries from ptr(n) up to, but not including, ptr(n +
      // 1); equal pointers mean a node without faces.
      for (int32_t j = db_at(slot::ip_node_face_ptr, n); j < db_at(slot::ip_node_face_ptr, n + 1);
           ++j) {
        const int32_t g = db_at(slot::ip_node_face_list, j);
        if (g >= 1 && exterior(g) && fresh(g)) list.push_back(g);
      }
    }
  }
}

// Collects the marked exterior faces in ascending order. As measure replaces its best face only on
// a strictly smaller distance, equal distances go to the lowest face number.
void full_candidates(std::span<const int32_t> mask, std::vector<int32_t>& list) {
  list.clear();
  const int32_t faces = std::min<int32_t>(ig(kFaceCount), static_cast<int32_t>(mask.size()));
  for (int32_t f = 1; f <= faces; ++f)
    if (mask[f - 1] == 1 && exterior(f)) list.push_back(f);
}

namespace {

// A line that runs (nearly) in the plane of the triangle meets it nowhere
// definite: its projection along the line has almost no area, and rounding
// would place a hit anywhere.
bool grazing(const double* a, const double* b, const double* c, const double* direction) {
  double u[3], v[3], w[3];
  for (int d = 0; d < 3; ++d) u[d] = b[d] - a[d], v[d] = c[d] - a[d];
  cross_(u, v, w);
  const double length = std::sqrt(dot_(w, w));
  // For a unit direction this compares the cosine between line and triangle normal with 1e-6. The
  // negated form also reports a triangle of zero area as grazing, since 0 > 0 is false.
  return !(std::fabs(dot_(w, direction)) > 1e-6 * length);
}

}  // namespace

// Intersects the line through p with the flat corner triangles of the face. Returns 0 for a miss,
// 1 for triangle 1-2-3 and 2 for triangle 3-4-1 of a quadrilateral; xi and x are written only on a
// hit.
int32_t project(int32_t face, const double* p, const double* direction, double* xi, double* x) {
  int32_t nodes[16];
  get_face_nodes_(face, nodes);
  const int32_t type = face_type_(face);
  const bool quad = type % 2 == 0;
  const double* c1 = node_x(nodes[0]);
  const double* c2 = node_x(nodes[1]);
  const double* c3 = node_x(nodes[2]);
  double b[3] = {};
  int32_t hit = 0, inside = 0;
  if (!grazing(c1, c2, c3, direction)) thickness_parloc_tri_(c1, c2, c3, p, direction, inside, b);
  if (inside == 1) {
    hit = 1;
  } else if (quad) {
    const double* c4 = node_x(nodes[3]);
    // The corner order 3, 4, 1 fixes which weight belongs to which corner; the conversion for hit
    // 2 below depends on it.
    if (!grazing(c3, c4, c1, direction)) thickness_parloc_tri_(c3, c4, c1, p, direction, inside, b);
    if (inside == 1) hit = 2;
  }
  if (hit == 0) return 0;
  if (!quad) {
    xi[0] = b[0], xi[1] = b[1], xi[2] = b[2];
  } else if (hit == 1) {
    // Turns corner weights into quadrilateral coordinates: weights (1,0,0), (0,1,0) and (0,0,1)
    // give corners (-1,-1), (1,-1) and (1,1). The midpoint of the shared diagonal, (0.5,0,0.5),
    // gives (0,0) here and in the other branch.
    xi[0] = -b[0] + b[1] + b[2], xi[1] = -b[0] - b[1] + b[2], xi[2] = 0.0;
  } else {
    xi[0] = b[0] - b[1] - b[2], xi[1] = b[0] + b[1] - b[2], xi[2] = 0.0;
  }
  // The hit is found on flat triangles, but the point returned is evaluated on the face's own
  // shape, so on a curved or warped face it may lie slightly off the line.
  std::array<double, 3> s{xi[0], xi[1], xi[2]}, y{};
  face_coord_at_parametric_location_(face, s, y);
  std::copy(y.begin(), y.end(), x);
  return hit;
}

namespace {

// Local copy of a face's node positions in face order, so the Newton loops need no table lookups.
// A count of 0 marks a face type outside 1 to 6.
struct FaceNodes {
  int32_t type = 0, count = 0;
  double x[16][3] = {};
};

FaceNodes face_nodes(int32_t face) {
  FaceNodes f;
  int32_t nodes[16];
  get_face_nodes_(face, nodes);
  f.type = face_type_(face);
  f.count = f.type >= 1 && f.type <= 6 ? kFaceTypeNodes[f.type] : 0;
  for (int k = 0; k < f.count; ++k) std::copy(node_x(nodes[k]), node_x(nodes[k]) + 3, f.x[k]);
  return f;
}

// Sum over the nodes of weights w (stride 1) times the node positions.
void weighted(const FaceNodes& f, const double* w, double* out) {
  out[0] = out[1] = out[2] = 0.0;
  for (int k = 0; k < f.count; ++k)
    for (int d = 0; d < 3; ++d) out[d] += w[k] * f.x[k][d];
}

// Solves [a1 a2 n] delta = r; false when the matrix is singular.
bool solve3(const double* a1, const double* a2, const double* n, const double* r, double* delta) {
  // The three vectors are stored one after another as columns, and the inverse is read back the
  // same way: element (i, j) is inverse[i + 3j].
  const double m[9] = {a1[0], a1[1], a1[2], a2[0], a2[1], a2[2], n[0], n[1], n[2]};
  double inverse[9], det = 0.0;
  inv_3x3_(m, inverse, det);
  if (det == 0.0) return false;
  for (int i = 0; i < 3; ++i)
    delta[i] = inverse[i] * r[0] + inverse[i + 3] * r[1] + inverse[i + 6] * r[2];
  return true;
}

// Newton projection onto a quadrilateral face (types 2, 4, 6).
void parloc_quad(const FaceNodes& f, const double* p, double* xi, double& h, double& outside) {
  // Both results start as failed, so each early return below reports failure without further work;
  // xi is then left unset.
  outside = kFailed;
  h = kFailed;
  double s1v[3], s2v[3];
  // Each vector is the sum of two opposite edges, that is twice the mean edge.
  for (int d = 0; d < 3; ++d) {
    s1v[d] = f.x[1][d] + f.x[2][d] - f.x[0][d] - f.x[3][d];
    s2v[d] = f.x[2][d] + f.x[3][d] - f.x[0][d] - f.x[1][d];
  }
  const double s1 = std::sqrt(dot_(s1v, s1v)), s2 = std::sqrt(dot_(s2v, s2v));
  // About 1e-7 of the face area, compared with the squared residual, which makes the test
  // independent of the mesh size. A 2 by 2 square has s1 = s2 = 4 and gets 4e-7.
  const double tolerance = 0.5 * s2 * 0.5 * s1 * 1e-7;
  double diag1[3], diag2[3], corner_normal[3];
  for (int d = 0; d < 3; ++d) diag1[d] = f.x[2][d] - f.x[0][d], diag2[d] = f.x[3][d] - f.x[1][d];
  cross_(diag1, diag2, corner_normal);
  // The unknowns are two face coordinates and the distance along the normal. The start is the face
  // centre with no offset, so the first residual is simply centre minus p.
  double pt[2] = {0.0, 0.0}, offset = 0.0, offset_normal[3] = {};
  double n[16], dn[32], x[3], r[3];
  shapefun_quad_(n, dn, pt, f.type);
  auto residual = [&]() {
    weighted(f, n, x);
    for (int d = 0; d < 3; ++d) r[d] = x[d] + offset * offset_normal[d] - p[d];
  };
  residual();
  int limited = 0;
  for (int k = 1; k <= 100; ++k) {
    // At least one step is taken before convergence is accepted, because the offset normal is
    // still zero on the first pass.
    if (k > 1 && dot_(r, r) <= tolerance) {
      outside =
          std::hypot(std::max(std::fabs(pt[0]) - 1.0, 0.0), std::max(std::fabs(pt[1]) - 1.0, 0.0));
      xi[0] = pt[0], xi[1] = pt[1], xi[2] = 0.0;
      h = offset;
      return;
    }
    double a1[3], a2[3], normal[3], delta[3];
    // The derivative array holds 16 values for the first coordinate, then 16 for the second; the
    // weighted sums are the two tangents.
    weighted(f, dn, a1);
    weighted(f, dn + 16, a2);
    cross_(a1, a2, normal);
    normalize(normal);
    if (!solve3(a1, a2, normal, r, delta)) return;
    const double step = std::hypot(delta[0], delta[1]);
    // Steps are cut to 0.5, and to 0.1 from iteration 50 on, with the offset scaled alike: a step
    // of 2 is multiplied by 0.25 at first. The tenth cut step ends the search as failed.
    const double limit = k < 50 ? 0.5 : 0.1;
    if (step > limit) {
      for (double& v : delta) v *= limit / step;
      if (++limited == 10) return;
    }
    pt[0] -= delta[0], pt[1] -= delta[1], offset -= delta[2];
    if (std::fabs(pt[0]) > 1.5 || std::fabs(pt[1]) > 1.5) return;
    std::copy(normal, normal + 3, offset_normal);
    // A normal turned against the one from the corner diagonals means the iteration has reached a
    // folded part of the surface, where a root would be meaningless.
    if (dot_(corner_normal, normal) < 0.0) return;
    // After a small step only the shape values are refreshed and the old derivatives serve the
    // next step, which saves work while the residual stays exact.
    if (step <= 0.05)
      shapefun_quad2_(n, pt, f.type);
    else
      shapefun_quad_(n, dn, pt, f.type);
    residual();
  }
}

// Newton projection onto a triangular face (types 1, 3, 5), from the flat
// estimate of the corner triangle.
void parloc_tri(const FaceNodes& f, const double* p, double* xi, double& h, double& outside) {
  // The overshoot alone tells success from failure: the range check further down returns with h
  // already holding the flat distance.
  outside = kFailed;
  double e1[3], e2[3], e3[3], normal[3];
  for (int d = 0; d < 3; ++d) {
    e1[d] = f.x[1][d] - f.x[0][d];  // 1 -> 2
    e2[d] = f.x[2][d] - f.x[1][d];  // 2 -> 3
    e3[d] = f.x[0][d] - f.x[2][d];  // 3 -> 1
  }
  cross_(e1, e2, normal);
  // The length of the cross product is twice the area; zero means collinear corners, which have no
  // normal to project along.
  const double twice_area = std::sqrt(dot_(normal, normal));
  if (twice_area == 0.0) {
    h = kFailed;
    return;
  }
  normalize(normal);
  const double area = 0.5 * twice_area;
  double q[3], to_p[3], c[3];
  for (int d = 0; d < 3; ++d) to_p[d] = p[d] - f.x[0][d];
  h = dot_(normal, to_p);
  for (int d = 0; d < 3; ++d) q[d] = p[d] - h * normal[d];
  // Barycentric coordinates of the projection by sub-areas.
  double b[3];
  const double* corner[3] = {f.x[0], f.x[1], f.x[2]};
  // Each coordinate is the signed area of the triangle formed by q and the other two corners,
  // divided by the whole. With q at the first corner this gives (1,0,0); a negative value puts q
  // beyond the opposite edge.
  for (int i = 0; i < 3; ++i) {
    double u[3], v[3];
    for (int d = 0; d < 3; ++d)
      u[d] = corner[(i + 1) % 3][d] - q[d], v[d] = corner[(i + 2) % 3][d] - q[d];
    cross_(u, v, c);
    b[i] = dot_(c, normal) / twice_area;
  }
  // Twice the area over an edge length is the height above that edge. Points farther from the
  // plane than the larger of these two heights are dropped before any iteration: with legs of 1 at
  // a right angle the heights are 0.71 and 1, so the limit is 1.
  const double height =
      std::max(twice_area / std::sqrt(dot_(e2, e2)), twice_area / std::sqrt(dot_(e3, e3)));
  if (std::max({b[0], b[1], b[2]}) > 1.5 || std::min({b[0], b[1], b[2]}) < -0.5 ||
      std::fabs(h) > height)
    return;
  double offset = h, offset_normal[3] = {normal[0], normal[1], normal[2]};
  double pt[3] = {b[0], b[1], b[2]}, n[10], dn[20], x[3], r[3];
  auto residual = [&]() {
    shapefun_tri_(n, dn, pt, f.type);
    weighted(f, n, x);
    for (int d = 0; d < 3; ++d) r[d] = x[d] + offset * offset_normal[d] - p[d];
  };
  residual();
  for (int k = 1; k <= 400; ++k) {
    if (k > 1 && dot_(r, r) <= area * 1e-7) {
      outside = std::max({0.0, -pt[0], -pt[1], -pt[2]});
      std::copy(pt, pt + 3, xi);
      h = offset;
      return;
    }
    double a1[3], a2[3], tangent_normal[3], delta[3];
    weighted(f, dn, a1);
    weighted(f, dn + 10, a2);
    cross_(a1, a2, tangent_normal);
    normalize(tangent_normal);
    if (!solve3(a1, a2, tangent_normal, r, delta)) break;
    const double step = std::hypot(delta[0], delta[1]);
    // Damping grows when convergence is slow: the factors multiply to 0.5 after 100 iterations,
    // 0.1 after 200 and 0.01 after 300.
    double scale = step > 0.5 ? 0.5 / step : 1.0;
    if (k > 100) scale *= 0.5;
    if (k > 200) scale *= 0.2;
    if (k > 300) scale *= 0.1;
    for (double& v : delta) v *= scale;
    pt[0] -= delta[0], pt[1] -= delta[1], offset -= delta[2];
    // Only two coordinates are independent; the third is rebuilt so that the sum stays 1.
    pt[2] = 1.0 - pt[0] - pt[1];
    if (std::max({pt[0], pt[1], pt[2]}) > 1.5 || std::min({pt[0], pt[1], pt[2]}) < -0.5) break;
    std::copy(tangent_normal, tangent_normal + 3, offset_normal);
    if (dot_(normal, tangent_normal) < 0.0) break;
    residual();
  }
  // Reached by each break and by running out of iterations; outside still holds its failed value
  // here.
  h = kFailed;
}

}  // namespace

// Projects p onto the face along the face's own normal. h is the signed distance along it, and
// outside is 0 within the face and otherwise the overshoot in face coordinates.
void parloc(const double* p, int32_t face, double* xi, double& h, double& outside) {
  const FaceNodes f = face_nodes(face);
  if (f.count == 0) {
    h = outside = kFailed;
    return;
  }
  if (f.type % 2 == 1)
    parloc_tri(f, p, xi, h, outside);
  else
    parloc_quad(f, p, xi, h, outside);
}

// On entry m.direction is an optional search line and n an optional preferred normal, normalized
// in place; on success m holds the pair, the distance and the wall direction. A thickness of kNone
// reports that no near or far face was found.
void measure(std::span<const int32_t> candidates, const std::array<double, 3>& p,
             std::array<double, 3>& n, Measure& m) {
  double* d = m.direction.data();
  normalize(d);
  normalize(n.data());
  const bool has_direction = dot_(d, d) > 0.0, has_preferred = dot_(n.data(), n.data()) > 0.0;
  m.near_face = 0;
  if (candidates.empty()) {
    m.thickness = kNone;
    return;
  }
  // The near face.
  double best = kNone, kept[3] = {};
  for (int32_t f : candidates) {
    if (f < 1 || !exterior(f)) continue;
    double xi[3], x[3];
    // Three ways to choose the near face, in order of precedence: along the given line, along the
    // normals of faces close to the preferred one, or by nearest projection. The smallest distance
    // wins, whichever side of the face the point is on.
    if (has_direction) {
      if (project(f, p.data(), d, xi, x) == 0) continue;
      const double v =
          std::fabs((x[0] - p[0]) * d[0] + (x[1] - p[1]) * d[1] + (x[2] - p[2]) * d[2]);
      if (v < best) best = v, m.near_face = f, std::copy(xi, xi + 3, kept);
    } else if (has_preferred) {
      const double* nf = face_normal(f);
      // A cosine of 0.9 admits faces whose normal is within about 26 degrees of the preferred one.
      if (dot_(nf, n.data()) < 0.9) continue;
      if (project(f, p.data(), nf, xi, x) == 0) continue;
      const double v =
          std::fabs((x[0] - p[0]) * nf[0] + (x[1] - p[1]) * nf[1] + (x[2] - p[2]) * nf[2]);
      if (v < best) best = v, m.near_face = f, std::copy(xi, xi + 3, kept);
    } else {
      double h = 0.0, outside = 0.0;
      parloc(p.data(), f, xi, h, outside);
      // An overshoot below 0.1 is accepted so that a point just past a face edge still finds a
      // face. best keeps the sign of h here, hence the absolute values on both sides.
      if (outside < 0.1 && std::fabs(h) < std::fabs(best))
        best = h, m.near_face = f, std::copy(xi, xi + 3, kept);
    }
  }
  if (m.near_face == 0) {
    m.thickness = kNone;
    return;
  }
  // The foot point and the direction into the wall.
  std::array<double, 3> q{};
  face_coord_at_parametric_location_(m.near_face, std::span<const double, 3>(kept, 3), q);
  const double* near_normal = face_normal(m.near_face);
  // The point may lie on either side of the near face, so the direction from foot to point is
  // turned afterwards to run against the near normal.
  for (int i = 0; i < 3; ++i) d[i] = p[i] - q[i];
  normalize(d);
  // A point on the near face itself: the wall lies behind the face.
  if (dot_(d, d) == 0.0)
    for (int i = 0; i < 3; ++i) d[i] = -near_normal[i];
  if (dot_(d, near_normal) > 0.0)
    for (int i = 0; i < 3; ++i) d[i] = -d[i];
  // The far face along that direction.
  best = kNone;
  int32_t far_face = 0;
  for (int32_t f : candidates) {
    // The far face must have a normal along the search direction, within about 26 degrees, which
    // excludes the near face and side walls.
    if (f < 1 || !exterior(f) || dot_(d, face_normal(f)) < 0.9) continue;
    double xi[3], x[3];
    if (project(f, p.data(), d, xi, x) == 0) continue;
    // The distance counts from the foot on the near face, not from p. With faces at z = 0 and z =
    // -5 and the point at z = -1, the thickness is 5, not 4.
    const double t = std::sqrt((x[0] - q[0]) * (x[0] - q[0]) + (x[1] - q[1]) * (x[1] - q[1]) +
                               (x[2] - q[2]) * (x[2] - q[2]));
    if (t < best) best = t, far_face = f;
  }
  m.far_face = far_face;
  if (far_face == 0) {
    m.thickness = kNone;
    return;
  }
  const double* far_normal = face_normal(far_face);
  // Normals must be more than about 101 degrees apart to count as the two sides of a wall.
  // Clearing the pair and the direction makes update_sensor repeat the search over the whole part
  // without the old line.
  if (dot_(near_normal, far_normal) > -0.2) {
    // Faces that are not opposite: no pair, no direction, the thickness kept.
    m.near_face = m.far_face = 0;
    m.direction = {};
    return;
  }
  // The reported direction averages the near normal and the reversed far normal: (0,0,1) and
  // (0,0,-1) give (0,0,1). It is stored and serves as the search line of the next update.
  for (int i = 0; i < 3; ++i) d[i] = near_normal[i] - far_normal[i] + 0.0;
  normalize(d);
  for (int i = 0; i < 3; ++i) d[i] += 0.0;  // no negative zeros in the rows
  m.thickness = best;
}

namespace {

struct Command {
  int32_t id = 0, part = 0, fixed = 0, transform = 0;
  std::array<double, 3> point{}, preferred{};
  double begin = 0.0, end = 0.0;
};

Command read_command(int32_t k) {
  Command c;
  c.id = tables::int_word(kw, k, 1);
  c.part = tables::int_word(kw, k, 2);
  c.fixed = tables::int_word(kw, k, 3);
  c.transform = tables::int_word(kw, k, 4);
  for (int i = 0; i < 3; ++i) {
    c.point[i] = tables::real_word(kw, k, 1 + i);
    c.preferred[i] = tables::real_word(kw, k, 6 + i);
  }
  c.begin = tables::real_word(kw, k, 4);
  c.end = tables::real_word(kw, k, 5);
  // An end time of zero means no end; kNone then acts as a limit the current time does not reach.
  if (c.end == 0.0) c.end = kNone;
  return c;
}

std::string_view title_of(int32_t k) {
  const int64_t width = kLongTitleWidth + keyword_record_length(kPoolC, kw);
  return tables::title_text(kw, k, width).substr(0, kLongTitleWidth);
}

void open_file() {
  open_title_table_file_(kStream, file_name_slot(kSlotSensorThickness));
}

// The first solid element of the part that holds the point.
void find_host(int32_t s, int32_t part, const double* x) {
  // The first element that accepts the point wins, in class order and then element order, so a
  // point on a shared face gets a reproducible host.
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    const int32_t count = solid_element_count(c);
    for (int32_t e = 1; e <= count; ++e) {
      if (element_pid_(e, c) != part) continue;
      std::array<double, 6> box{};
      element_bounding_box_(e, c, box);
      bool in_box = true;
      // The box holds three minima, then three maxima. It is a cheap rejection before the
      // parametric location is solved.
      for (int i = 0; i < 3; ++i) in_box = in_box && x[i] >= box[i] && x[i] <= box[i + 3];
      if (!in_box) continue;
      double xi[4] = {};
      parloc_(e, c, x, xi, 1e-7);
      // The largest amount by which a coordinate leaves its range; above zero the point is
      // outside. The ranges are -1 to 1 for classes 2, 4 and 6, 0 to 1 for classes 1, 3 and 5, and
      // for the rest 0 to 1 with the fourth from -1 to 1.
      double excess = 0.0;
      if (c == 2 || c == 4 || c == 6) {
        excess = std::max({std::fabs(xi[0]), std::fabs(xi[1]), std::fabs(xi[2])}) - 1.0;
      } else if (c == 1 || c == 3 || c == 5) {
        excess = -kNone;
        for (double v : xi) excess = std::max({excess, v - 1.0, -v});
      } else {
        excess = std::max({xi[0] - 1.0, xi[1] - 1.0, xi[2] - 1.0, std::fabs(xi[3]) - 1.0, -xi[0],
                           -xi[1], -xi[2]});
      }
      if (excess > 0.0) continue;
      // The host is chosen at the location tolerance; the point it carries
      // is located closer, so that it starts where the command puts it.
      double fine[4] = {};
      parloc_(e, c, x, fine, 1e-18);
      bool usable = true;
      // The finer solution is used only if each coordinate is within 0.01 of the accepted one;
      // otherwise the coarse location is kept. A value that is not a number fails this comparison
      // too.
      for (int i = 0; i < 4; ++i) usable = usable && std::fabs(fine[i] - xi[i]) < 1e-2;
      if (usable) std::copy(fine, fine + 4, xi);
      int_word(s, kHost) = e;
      int_word(s, kHostClass) = c;
      for (int i = 0; i < 4; ++i) real_word(s, kXi + i) = xi[i];
      return;
    }
  }
}

void mark_part_faces(int32_t part_id, std::vector<int32_t>& mask) {
  // Marks of a previous part must go first, or its faces would become candidates for this one.
  std::fill(mask.begin(), mask.end(), 0);
  int32_t id = part_id;
  mark_faces_in_entity_(mask, kEntityPart, id, kw);
}

std::vector<int32_t> face_mask() {
  const int64_t n = std::max<int64_t>(ig(kNodeCount), ig(kFaceCount));
  return std::vector<int32_t>(static_cast<size_t>(2 * std::max<int64_t>(n, 1)), 0);
}

void echo(int32_t k, const Command& c, const double* point) {
  const std::string_view title = trim_blanks(title_of(k));
  write_cinfo_(info_label("  TITLE"), title, kInfoLabelWidth, static_cast<int32_t>(title.size()));
  write_iinfo_(info_label("  Sensor ID"), c.id, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Part ID"), c.part, kInfoLabelWidth, 1);
  write_rinfo_(info_label("  x0"), point[0], kInfoLabelWidth);
  write_rinfo_(info_label("  y0"), point[1], kInfoLabelWidth);
  write_rinfo_(info_label("  z0"), point[2], kInfoLabelWidth);
  const std::string_view fixed = c.fixed != 0 ? "yes" : "no";
  write_cinfo_(info_label("  Fixed"), fixed, kInfoLabelWidth, static_cast<int32_t>(fixed.size()));
  write_rinfo_(info_label("  tb"), c.begin, kInfoLabelWidth);
  write_rinfo_(info_label("  td"), c.end, kInfoLabelWidth);
  write_rinfo_(info_label("  nx"), c.preferred[0], kInfoLabelWidth);
  write_rinfo_(info_label("  ny"), c.preferred[1], kInfoLabelWidth);
  write_rinfo_(info_label("  nz"), c.preferred[2], kInfoLabelWidth);
  write_blank_();
}

// Fills the record of command k and writes its title line and log entry. marked_part carries the
// part whose faces the mask holds from one call to the next, so commands grouped by part avoid
// repeated marking.
void setup_command(int32_t k, std::vector<int32_t>& mask, std::vector<int32_t>& list, bool logs,
                   int32_t& marked_part) {
  const Command c = read_command(k);
  double p[3] = {c.point[0], c.point[1], c.point[2]};
  // Only the point is transformed; the preferred direction is used as given in the command.
  if (c.transform != 0) include_transform_coordinate_(p, c.transform);
  const int32_t part = ig(kPartCount) > 0 ? part_u2i_(c.part, 0) : 0;
  if (part == 0) error1_(kw, k, 1, 2, kMsgInvalidPartId, 1, c.part, c.transform, 3);
  // Only a sensor that moves with the material needs a host element.
  if (c.fixed == 0) find_host(k, part, p);
  // Commands on the part of the previous one share its face mask.
  if (c.part != marked_part) mark_part_faces(c.part, mask);
  marked_part = c.part;
  Measure m;
  std::array<double, 3> preferred = c.preferred;
  // A sensor that starts later stores no pair, and the zero face numbers make its first update
  // within the time window search the whole part.
  if (c.begin <= 0.0) {
    full_candidates(mask, list);
    measure(list, {p[0], p[1], p[2]}, preferred, m);
    // kNone is an internal marker and must not reach the record, from which the rows and the
    // built-in read.
    if (m.thickness == kNone) m.thickness = 0.0;
  } else {
    m = Measure{};
    m.thickness = 0.0;
  }
  int_word(k, kId) = c.id;
  int_word(k, kFixed) = c.fixed;
  int_word(k, kNear) = m.near_face;
  int_word(k, kFar) = m.far_face;
  int_word(k, kPart) = c.part;
  for (int i = 0; i < 3; ++i) {
    real_word(k, kPoint + i) = p[i];
    real_word(k, kDirection + i) = m.direction[i];
    real_word(k, kPreferred + i) = preferred[i];
  }
  real_word(k, kThickness) = m.thickness;
  real_word(k, kBegin) = c.begin;
  real_word(k, kEnd) = c.end;
  if (logs) {
    std::array<char, kLongTitleWidth> title{}, adjusted{};
    int32_t non_blank = 0;
    set_title_(title_of(k), title, non_blank, kLongTitleWidth);
    title_adjust_(title, adjusted, c.id, kTableTitleWidth);
    fwrite_unit(kStream, "(a2,a100,i10)",
                {"#%", std::string_view(adjusted.data(), kTableTitleWidth), c.id});
    // The last command closes the title table, so the commands must be set up in ascending order.
    if (k == ig(kThicknessSensorCount)) unit_write_line(kStream, "#");
  }
  echo(k, c, p);
}

// The point of sensor s now: with its host element, or as stored.
std::array<double, 3> current_point(int32_t s) {
  std::array<double, 3> x{real_word(s, kPoint), real_word(s, kPoint + 1), real_word(s, kPoint + 2)};
  const int32_t e = int_word(s, kHost), c = int_word(s, kHostClass);
  // A fixed sensor, or one without a host element, stays at the stored point.
  if (int_word(s, kFixed) != 0 || e == 0) return x;
  double xi[4], n[64];
  for (int i = 0; i < 4; ++i) xi[i] = real_word(s, kXi + i);
  element_sfun_(xi, c, n);
  std::array<int32_t, 64> nodes{};
  const int32_t count = element_nodes_(e, c, nodes);
  // The point is rebuilt from the stored host coordinates and the current node positions, so it
  // follows the deformation without accumulating error from earlier updates.
  x = {};
  for (int32_t j = 0; j < count; ++j) {
    if (nodes[j] < 1) continue;
    const double* y = node_x(nodes[j]);
    for (int i = 0; i < 3; ++i) x[i] += n[j] * y[i];
  }
  return x;
}

}  // namespace

// Moves the point with its host, measures again if the time is within the window, and stores the
// result. point and direction return what the caller writes in its row.
void update_sensor(int32_t s, std::vector<int32_t>& list, std::vector<int32_t>& mask,
                   std::array<double, 3>& point, std::array<double, 3>& direction) {
  point = current_point(s);
  Measure m;
  // The stored state is loaded first, so outside the time window the last thickness and direction
  // are repeated while the point still follows its host.
  m.thickness = real_word(s, kThickness);
  for (int i = 0; i < 3; ++i) m.direction[i] = real_word(s, kDirection + i);
  m.near_face = int_word(s, kNear);
  m.far_face = int_word(s, kFar);
  const double t = rg(kCurrentTime);
  if (real_word(s, kBegin) <= t && t <= real_word(s, kEnd)) {
    std::array<double, 3> preferred{real_word(s, kPreferred), real_word(s, kPreferred + 1),
                                    real_word(s, kPreferred + 2)};
    // The neighbourhood of the last pair is tried first; the search over the whole part runs only
    // when there is no pair or the local one was lost.
    if (m.near_face != 0 && m.far_face != 0) {
      local_candidates(m.near_face, m.far_face, list);
      measure(list, point, preferred, m);
    }
    if (m.near_face == 0 || m.far_face == 0) {
      // The mask is allocated at the first full search and then reused. It is marked anew each
      // time because sensors on different parts share it.
      if (mask.empty()) mask = face_mask();
      mark_part_faces(int_word(s, kPart), mask);
      full_candidates(mask, list);
      measure(list, point, preferred, m);
    }
  }
  // After a failed search the record keeps its last point, pair and direction, so the next update
  // starts from the last pair found; only the thickness is set to 0.
  if (m.thickness != kNone) {
    int_word(s, kNear) = m.near_face;
    int_word(s, kFar) = m.far_face;
    real_word(s, kThickness) = m.thickness;
    for (int i = 0; i < 3; ++i) {
      real_word(s, kPoint + i) = point[i];
      real_word(s, kDirection + i) = m.direction[i];
    }
  } else {
    real_word(s, kThickness) = 0.0;
  }
  direction = m.direction;
}

}  // namespace thickness

void init_output_sensor_thickness_() {
  using namespace thickness;
  const int32_t commands = ig(kThicknessSensorCount);
  const bool logs = ig(kLogFilesFlag) != 0;
  std::vector<int32_t> mask = face_mask(), list;
  if (logs) open_file();
  write_iinfo_("[ OUTPUT SENSOR THICKNESS ]", 0, 27, 0);
  write_blank_();
  // Compares each command with those before it, so a repeated ID is reported at the later command;
  // this runs before any record is filled.
  for (int32_t j = 2; j <= commands; ++j)
    for (int32_t i = 1; i < j; ++i)
      if (read_command(i).id == read_command(j).id) {
        const Command c = read_command(j);
        error1_(kw, j, 1, 1, kMsgMultiplyDefinedSensorId, 1, c.id, c.transform, 5);
      }
  int32_t marked_part = 0;
  for (int32_t k = 1; k <= commands; ++k) setup_command(k, mask, list, logs, marked_part);
}

void output_sensor_thickness_() {
  using namespace thickness;
  const int32_t sensors = ig(kThicknessSensorCount);
  if (sensors <= 0) return;
  // The candidate list and the face mask live for the run; the list grows
  // past any fixed room when many faces share the nodes of the pair.
  static std::vector<int32_t> list, mask;
  // If the face count has outgrown the mask, it is emptied here and update_sensor allocates one of
  // the right size.
  if (mask.size() < 2 * static_cast<size_t>(std::max(ig(kFaceCount), 0))) mask.clear();
  const bool rows =
      ig(kLogFilesFlag) != 0 && unit_is_open(kStream) &&
      ascii_row_due_();
  std::string row;
  // Sensors are updated on each call, even when no row is due, because the next local search
  // starts from the pair stored now.
  for (int32_t s = 1; s <= sensors; ++s) {
    std::array<double, 3> point{}, direction{};
    update_sensor(s, list, mask, point, direction);
    if (!rows) continue;
    row.clear();
    append_e_field(row, rg(kCurrentTime), 13, 6);
    row += fort_i(int_word(s, 1), 10);
    for (double v : point) append_e_field(row, v, 13, 5);
    append_e_field(row, real_word(s, 4), 13, 5);
    for (double v : direction) append_e_field(row, v, 13, 5);
    unit_write_line(kStream, row);
  }
}

// Returns the thickness stored by the latest set-up or update without measuring again; 0 while the
// model is built. An unknown ID is reported and stops the run.
double thickness_sensor_builtin_(int32_t id) {
  if (ig(kModelBuildPhase) != 0) return 0.0;
  const int32_t s = ig(kThicknessSensorCount) > 0 ? sensor_thickness_u2i_(id) : 0;
  if (s == 0) {
    error1_(-1, -1, -1, -1, kMsgInvalidSensorId, 1, id, 0, 0);
    stop_code_(1);
  }
  return thickness::real_word(s, 4);
}
