// Geometry records of the SPH set-up and its inside tests: one particle
// position against a record (composites member by member), the particle
// selections by part and by geometry, the SPH variants of the primitive and
// part-surface tests, and the count of earlier geometries holding a point.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "database.h"
#include "globals.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "model/build/build_internal.h"
#include "numerics.h"
#include "sph/services/sph_services.h"

namespace sph {

namespace {

// Frame word of the first geometry command with the ID: the position of its
// coordinate system, -1 for axes in the record, 0 for none.
double command_frame(int32_t geometry_id) {
  const int32_t count = command_count(kKeywordGeometry);
  for (int32_t k = 1; k <= count; ++k) {
    if (command_record_integer(kKeywordGeometry, k, 1) != geometry_id) continue;
    const int32_t csys = command_record_integer(kKeywordGeometry, k, 2);
    // A positive word is a user coordinate-system ID and is turned into its position; any negative
    // value other than -1 counts as no frame.
    if (csys > 0) return csys_u2i_(csys, 0);
    return csys == -1 ? -1.0 : 0.0;
  }
  return 0.0;
}

// 1e-6 x the largest side of the box of every model node (-2e14 without
// nodes).
double node_box_tolerance() {
  // The box starts inverted so that the first node replaces both ends. A model measuring 2 x 5 x 1
  // gives 5e-6.
  double lo[3] = {1e20, 1e20, 1e20}, hi[3] = {-1e20, -1e20, -1e20};
  const int32_t n = ig(kNodeCount);
  for (int32_t k = 1; k <= n; ++k)
    for (int a = 0; a < 3; ++a) {
      const double v = db_at(slot::ip_node_coord, 3LL * (k - 1) + a + 1);
      lo[a] = std::min(lo[a], v), hi[a] = std::max(hi[a], v);
    }
  return 1e-6 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
}

// The record without the box default of value 7 (which no inside test reads).
void fetch_record(int32_t& geometry_id, int32_t& type, GeoRecord& record, int32_t context) {
  const int32_t asked = geometry_id;
  get_geo_data_(geometry_id, type, record, context);
  // The lookup overwrites the ID with -1 when it fails, hence the copy in asked, which also serves
  // the frame search below.
  if (geometry_id == -1 && asked != -1) return;
  if (type == kGeoPart) record[15] = command_frame(asked);
}

// Members of a composite in order, up to the first zero ID.
template <typename Test>
void composite_inside(const GeoRecord& record, int32_t& inside, Test test) {
  inside = 0;
  for (int k = 0; k < 8; ++k) {
    const int32_t id = static_cast<int32_t>(std::lround(record[static_cast<size_t>(k)]));
    if (id == 0) break;
    // Positive members add their volume and negative ones cut it out, so a member that could not
    // change the current state is skipped without being fetched. For {5, -7}, a point in both goes
    // 0, 1, 0; for {-7, 5} the same point ends at 1, so the member order matters.
    if ((id > 0) != (inside == 0)) continue;
    int32_t member = std::abs(id), type = 0;
    GeoRecord member_record;
    fetch_record(member, type, member_record, 0);
    // A member whose type stays 0 neither adds nor cuts; the state reached so far is kept.
    if (type == 0) continue;
    int32_t in = 0;
    test(member_record, type, in);
    if (in == 1) inside = id > 0 ? 1 : 0;
  }
}

// Values 1-3 are the lower corner and 4-6 the upper one. Both comparisons are strict, so with t =
// 0 a point on a face is outside, and corners given in reverse order hold no point.
bool inside_box(const double* x, const GeoRecord& r, double t) {
  for (int a = 0; a < 3; ++a)
    if (!(r[a] - t < x[a] && x[a] < r[3 + a] + t)) return false;
  return true;
}

// Value 4 is the outer radius and value 5 the inner one. With radii 5 and 3 and t = 0, a distance
// of 3 is inside and a distance of 5 is outside; an inner radius of 0 gives a solid sphere.
bool inside_sphere(const double* x, const GeoRecord& r, double t) {
  const double q[3] = {x[0] - r[0], x[1] - r[1], x[2] - r[2]};
  const double d = std::sqrt(dot_(q, q));
  return d < r[3] + t && d >= r[4] - t;
}

bool inside_pipe(const double* x, const GeoRecord& r, double t) {
  double axis[3], q[3];
  for (int a = 0; a < 3; ++a) axis[a] = r[3 + a] - r[a], q[a] = x[a] - r[a];
  const double length = std::sqrt(dot_(axis, axis));
  // Without an axis direction the divisions by length below would fail, so a pipe of zero length
  // holds nothing.
  if (!(length > 0.0)) return false;
  const double h = dot_(axis, q) / length;
  // Squared distance from the axis by Pythagoras. Rounding can push it slightly below zero for a
  // point on the axis, which the next line turns into 0 instead of a NaN.
  const double r2 = dot_(q, q) - h * h;
  const double rho = r2 > 0.0 ? std::sqrt(r2) : 0.0;
  // Each end has two radii, accepted in either order. At the second end a zero radius means "as at
  // the first end", applied to the outer and the inner radius separately.
  const double outer_a = std::max(r[6], r[7]), inner_a = std::min(r[6], r[7]);
  const double outer_b = std::max(r[8], r[9]), inner_b = std::min(r[8], r[9]);
  const double ro_a = outer_a + t;
  const double ri_a = inner_a - t > 0.0 ? inner_a - t : 0.0;
  const double ro_b = outer_b != 0.0 ? outer_b + t : ro_a;
  const double ri_b = inner_b != 0.0 ? std::max(inner_b - t, 0.0) : ri_a;
  // Position along the pipe after lengthening it by t at both ends: h = -t gives 0 and h = length
  // + t gives 1. The radii are interpolated linearly with u, which makes a cone when the ends
  // differ.
  const double u = (h + t) / (length + 2.0 * t);
  return u >= -1e-6 && u < 1.000001 && rho <= 1.000001 * ((1.0 - u) * ro_a + u * ro_b) &&
         rho >= 0.999999 * ((1.0 - u) * ri_a + u * ri_b);
}

// Takes no tolerance: the surface itself is outside. A zero semi-axis yields infinity or NaN, and
// both fail the comparison.
bool inside_ellipsoid(const double* x, const GeoRecord& r) {
  const double a = (x[0] - r[0]) / r[3], b = (x[1] - r[1]) / r[4], c = (x[2] - r[2]) / r[5];
  return std::sqrt(a * a + b * b + c * c) < 1.0;
}

// Part surface: the faces in the buckets along the ray from the point's
// bucket, along the axis with the fewest buckets, whose widened corner box
// holds the point's transverse coordinates.
void inside_part(const double* p, const GeoRecord& r, double t, int32_t& inside) {
  inside = 0;
  const int32_t s = static_cast<int32_t>(std::lround(r[1]));
  // Value 2 of the record is the 1-based place of this part surface in the bucket tables, which
  // hold three counts and six bounds per entry. A place outside the table means outside.
  if (s < 1 || 3LL * s > db_capacity(kPoolI, slot::ip_geo_list_nbuk)) return;
  int32_t n[3], cell[3];
  for (int a = 0; a < 3; ++a) {
    n[a] = db_at(slot::ip_geo_list_nbuk, 3LL * (s - 1) + a + 1);
    if (n[a] < 1) return;
    const double lo = db_at(slot::ip_geo_list_bbuk, 6LL * (s - 1) + a + 1);
    const double hi = db_at(slot::ip_geo_list_bbuk, 6LL * (s - 1) + a + 4);
    if (!(lo - t < p[a] && p[a] < hi + t)) return;
    // Bucket number from 1 on the widened box: bounds 0 to 10, t = 0, 5 buckets and p = 4.5 give
    // floor(2.25) + 1 = 3. The clamp catches rounding at the upper bound. The width cannot be zero
    // here, since the strict test above has already rejected a flat box with t = 0.
    const double k = std::floor((p[a] - (lo - t)) / ((hi - lo + 2.0 * t) / n[a])) + 1.0;
    cell[a] = k >= n[a] ? n[a] : std::max(1, static_cast<int32_t>(k));
  }
  // Ties go to the lower axis: counts {4, 2, 2} choose axis 1. The index is 0-based here, and the
  // decision routine takes it plus one.
  const int axis = n[0] <= n[1] && n[0] <= n[2] ? 0 : (n[1] <= n[2] ? 1 : 2);
  thread_local std::vector<int32_t> candidates;
  geo_part_ray_faces_(s, n, cell, axis, p, candidates);
  if (candidates.empty()) return;
  geo_point_inside_part_sph_(p, candidates, 1, static_cast<int32_t>(candidates.size()), inside,
                             axis + 1, t);
}

}  // namespace

// Only this entry fills the box default, because that scans every model node. Composite members
// and the earlier-geometry count go through fetch_record and avoid the scan.
void get_sph_geo_data_(int32_t& geometry_id, int32_t& type, GeoRecord& record, int32_t context) {
  const int32_t asked = geometry_id;
  fetch_record(geometry_id, type, record, context);
  if (geometry_id == -1 && asked != -1) return;
  // Value 7 of a box with its own axes is an axis component, not a default.
  if (type == kGeoBox && record[15] != -1.0 && record[6] == 0.0) record[6] = node_box_tolerance();
}

void geometry_inside_sph_(const float* point, const GeoRecord& record, int32_t type,
                          int32_t& inside, double tolerance) {
  if (type == 0) {
    inside = 1;
    return;
  }
  const std::array<double, 3> p{point[0], point[1], point[2]};
  const std::span<const double, 3> ps(p);
  if (type != kGeoCombination) {
    inside = 0;
    geometry_inside_1_(ps, record, type, inside, tolerance);
    return;
  }
  composite_inside(record, inside, [&](const GeoRecord& r, int32_t t, int32_t& in) {
    geometry_inside_1_(ps, r, t, in, tolerance);
  });
}

void mark_sph_nodes_in_part_(int32_t part_id, std::span<const int32_t> sph_part,
                             std::span<int32_t> flags) {
  // An unknown part returns silently and leaves the message to the caller. Flags are only set,
  // never cleared, so calls for several parts build up their union.
  const int32_t part = part_u2i_(part_id, 0);
  if (part == 0) return;
  const int64_t n = static_cast<int64_t>(std::min(sph_part.size(), flags.size()));
#pragma omp parallel for schedule(static) if (n > 8192)
  for (int64_t i = 0; i < n; ++i)
    if (sph_part[static_cast<size_t>(i)] == part) flags[static_cast<size_t>(i)] = 1;
}

void mark_sph_nodes_in_geometry_(int32_t geometry_id, std::span<const float> coord,
                                 std::span<int32_t> flags, int32_t context) {
  int32_t id = geometry_id, type = 0;
  GeoRecord record;
  get_sph_geo_data_(id, type, record, context);
  if (id == -1 && geometry_id != -1) return;
  if (type == kGeoSeedNode || type == kGeoSeedCoordinate) return;
  const int64_t n = static_cast<int64_t>(std::min(coord.size() / 4, flags.size()));
  // A composite fetches its members per point: kept on one thread.
  const bool parallel = type != kGeoCombination && n > 4096;
#pragma omp parallel for schedule(static, 256) if (parallel)
  for (int64_t i = 0; i < n; ++i) {
    int32_t in = 0;
    geometry_inside_sph_(&coord[4 * static_cast<size_t>(i)], record, type, in, 0.0);
    if (in == 1) flags[static_cast<size_t>(i)] = 1;
  }
}

void sph_inv_3x3_(const double* a, double* b, double& det) {
  // a(r, c) at a[(c - 1) * 3 + r - 1].
  auto m = [a](int r, int c) { return a[(c - 1) * 3 + r - 1]; };
  det = m(1, 1) * (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) +
        m(1, 2) * (m(2, 3) * m(3, 1) - m(2, 1) * m(3, 3)) +
        m(1, 3) * (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1));
  // Only an exactly zero determinant counts as singular. The entries of a are still read while b
  // is being filled, so the two arrays must not overlap. A diagonal of 2, 4, 5 gives det = 40 and
  // an inverse diagonal of 0.5, 0.25, 0.2.
  if (det == 0.0) {
    std::fill(b, b + 9, 0.0);
    return;
  }
  auto set = [b](int r, int c, double v) { b[(c - 1) * 3 + r - 1] = v; };
  set(1, 1, (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) / det);
  set(1, 2, (m(1, 3) * m(3, 2) - m(1, 2) * m(3, 3)) / det);
  set(1, 3, (m(1, 2) * m(2, 3) - m(1, 3) * m(2, 2)) / det);
  set(2, 1, (m(2, 3) * m(3, 1) - m(2, 1) * m(3, 3)) / det);
  set(2, 2, (m(1, 1) * m(3, 3) - m(1, 3) * m(3, 1)) / det);
  set(2, 3, (m(1, 3) * m(2, 1) - m(1, 1) * m(2, 3)) / det);
  set(3, 1, (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1)) / det);
  set(3, 2, (m(1, 2) * m(3, 1) - m(1, 1) * m(3, 2)) / det);
  set(3, 3, (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) / det);
}

void geometry_inside_sph_2_(const double* point, const GeoRecord& record, int32_t type,
                            int32_t& inside, double tolerance) {
  if (type == 0) {
    inside = 1;
    return;
  }
  // The single-geometry test only ever raises the flag, so it has to be cleared first.
  inside = 0;
  if (type != kGeoCombination) {
    geometry_inside_1_sph_(point, record, type, inside, tolerance);
    return;
  }
  composite_inside(record, inside, [&](const GeoRecord& r, int32_t t, int32_t& in) {
    geometry_inside_1_sph_(point, r, t, in, tolerance);
  });
}

void geometry_inside_1_sph_(const double* point, const GeoRecord& record, int32_t type,
                            int32_t& inside, double tolerance) {
  const double t = tolerance;
  // A part surface is tested with the point as given; the other shapes need it in the frame of the
  // record first.
  if (type == kGeoPart) {
    inside_part(point, record, t, inside);
    return;
  }
  double x[3];
  geo_point_to_local_(point, record, x);
  bool in = false;
  switch (type) {
    case kGeoBox:
      in = inside_box(x, record, t);
      break;
    case kGeoSphere:
      in = inside_sphere(x, record, t);
      break;
    case kGeoPipe:
      in = inside_pipe(x, record, t);
      break;
    case kGeoEllipsoid:
      in = inside_ellipsoid(x, record);
      break;
    default:
      // Types without a shape here leave the flag as it was. That includes a composite inside a
      // composite, which therefore contributes nothing.
      return;
  }
  if (in) inside = 1;
}

void geo_point_inside_part_sph_(const double* point, std::span<const int32_t> candidates,
                                int32_t first, int32_t last, int32_t& inside, int32_t axis,
                                double tolerance) {
  // With no face hit, best_s stays at 1e20 and fails the final comparison, so the point is
  // outside.
  double best_s = 1e20, best_d = 1e20;
  for (int32_t k = first; k <= last; ++k) {
    const int32_t f = candidates[static_cast<size_t>(k - 1)];
    const int32_t type = db_at(slot::ip_face_1, 6LL * (f - 1) + 5);
    std::array<int32_t, 16> nodes{};
    get_face_nodes_(f, nodes);
    auto x = [&](int pos) {
      return &db_at(slot::ip_node_coord, 3LL * (nodes[static_cast<size_t>(pos - 1)] - 1) + 1);
    };
    // d = 1e20 marks "no hit". Both values are carried through all triangles of one face, so a
    // split face competes as a single entry.
    double d = 1e20, s = 0.0;
    if (type == 1 || type == 3 || type == 5) {
      geo_check_inside_b_(x(1), x(2), x(3), point, s, d, axis);
    } else if (type == 2 || type == 4) {
      geo_check_inside_b_(x(1), x(2), x(3), point, s, d, axis);
      geo_check_inside_b_(x(1), x(3), x(4), point, s, d, axis);
    } else if (type == 6) {
      for (const auto& tri : kCubicQuadTriangles)
        geo_check_inside_b_(x(tri[0]), x(tri[1]), x(tri[2]), point, s, d, axis);
    } else {
      continue;
    }
    if (d >= 1e20) continue;
    // A face that looks at the point wins over one seen from behind at
    // nearly the same distance.
    if (s > 0.0) {
      // A positive s gets a 10 % advantage: against best_d = 1.0 from behind, d = 1.1 counts as
      // 0.99 and wins. The reduced distance is what is stored, so a later face from behind must
      // beat 0.99 and not 1.1.
      if (0.9 * d < 1.0001 * best_d) best_s = s, best_d = 0.9 * d;
    } else if (d < 0.9999 * best_d) {
      best_s = s, best_d = d;
    }
  }
  if (best_s <= tolerance) inside = 1;
}

void inside_previous_geometry_sph_(std::span<const int32_t> geometry_list, const double* point,
                                   int32_t k, std::span<const int32_t> fill,
                                   std::span<const int32_t> overlap, int32_t& count,
                                   double tolerance) {
  count = 0;
  // A geometry with its overlap flag set is not checked against earlier ones. The test on k comes
  // first and keeps the index valid.
  if (k < 2 || overlap[static_cast<size_t>(k - 1)] != 0) return;
  for (int32_t j = 1; j < k; ++j) {
    // The IDs sit at every second word: geometry 1 at index 4, geometry 2 at index 6.
    int32_t id = geometry_list[static_cast<size_t>(2 * j + 3 - 1)], type = 0;
    GeoRecord record;
    fetch_record(id, type, record, kKeywordSph);
    // Part geometries with a positive fill mode, or placed by a coordinate system of the model,
    // are left out of the count.
    if (type == kGeoPart && (fill[static_cast<size_t>(j - 1)] > 0 || record[15] > 0.0)) continue;
    int32_t in = 0;
    geometry_inside_sph_2_(point, record, type, in, tolerance);
    if (in == 1) ++count;
  }
}

}  // namespace sph
