// The geometry record of a command and the point inside tests of every
// geometry type, with the ray test of part-surface geometries.
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_sets.h"
#include "numerics.h"
#include "sets_internal.h"
#include "text.h"

using namespace sets_detail;

namespace sets_detail {

// Title g starts stride * (g - 1) characters into the pool. A record that would run past the end
// of the pool is left blank, and a blank title becomes "-no title-".
std::string fixed_command_title(int32_t keyword, int32_t g) {
  const int64_t stride = record_stride(3, keyword, kTitleWidth);
  const slot::C s = db_sub(slot::ip_ckey, keyword);
  std::string title(kTitleWidth, ' ');
  const int64_t base = stride * (g - 1);
  if (base + kTitleWidth <= db_capacity(kPoolC, s))
    for (int k = 0; k < kTitleWidth; ++k) title[k] = db_at(s, base + k + 1);
  const std::string trimmed(trim_right_blanks(std::string_view(title)));
  return trimmed.find_first_not_of(' ') == std::string::npos ? "-no title-" : trimmed;
}

// Linear search that returns the first match, counted from one, or 0 when the ID is unknown.
int32_t geo_ordinal(int32_t geometry_id) {
  const int32_t n = geo_count();
  for (int32_t g = 1; g <= n; ++g)
    if (geo_int(g, 1) == geometry_id) return g;
  return 0;
}

// Longest side of the box around the nodes, along the global axes; 0 when there are no nodes.
// get_geo_data_ scales the default plane tolerance with it.
double model_size() {
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  bool any = false;
  auto take = [&](const double* x) {
    any = true;
    for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], x[i]), hi[i] = std::max(hi[i], x[i]);
  };
  if (mesh_ready()) {
    for (int32_t n = 1; n <= node_count(); ++n) take(coord(n));
  } else {
    // Before the node tables: the coordinates of the NODE commands.
    const int32_t count = keyword_command_count(kKeywordNode);
    const int64_t stride = record_stride(1, kKeywordNode, 3);
    const slot::R s = db_sub(slot::ip_rkey, kKeywordNode);
    for (int32_t k = 1; k <= count; ++k) take(&db_at(s, stride * (k - 1) + 1));
  }
  if (!any) return 0.0;
  return std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
}

}  // namespace sets_detail

// Node positions count from one. The 16 nodes form a 4 by 4 lattice of nine small quads, and two
// triangles for each give the 18 rows.
const int kCubicQuadTriangles[18][3] = {
    {1, 5, 12},   {5, 13, 12},  {6, 14, 5},   {13, 5, 14},  {2, 7, 6},  {7, 14, 6},
    {13, 16, 12}, {11, 12, 16}, {14, 15, 13}, {16, 13, 15}, {7, 8, 14}, {15, 14, 8},
    {11, 16, 10}, {4, 11, 10},  {15, 9, 16},  {10, 16, 9},  {15, 8, 9}, {3, 9, 8}};

// The last record word selects the frame: 1 or more is an internal coordinate system, -1 the frame
// of a turned box, and 0 the global axes. Part records keep a raw field in that word, so
// geometry_inside_1_ branches off to the part test before calling this.
void geo_point_to_local_(const double* p, const GeoRecord& r, double* x) {
  const int32_t frame = static_cast<int32_t>(r[15]);
  if (frame >= 1) {
    // A coordinate system takes 100 reals: the origin comes first, followed by the three axes,
    // which are read as rows.
    const double* d = &db_at(slot::ip_csys_rdat, 100LL * (frame - 1) + 1);
    const double q[3] = {p[0] - d[0], p[1] - d[1], p[2] - d[2]};
    for (int i = 0; i < 3; ++i) x[i] = dot_(&d[3 + 3 * i], q);
  } else if (frame == -1) {
    double e3[3];
    // A turned box carries its first two axes in words 6 to 11 and its origin in words 12 to 14;
    // the third axis follows from the cross product. transform_box writes this layout.
    cross_(&r[6], &r[9], e3);
    const double q[3] = {p[0] - r[12], p[1] - r[13], p[2] - r[14]};
    x[0] = dot_(&r[6], q), x[1] = dot_(&r[9], q), x[2] = dot_(e3, q);
  } else {
    x[0] = p[0], x[1] = p[1], x[2] = p[2];
  }
}

// Gathers the faces a ray from the point towards increasing coordinate along axis could hit. It
// starts in the cell of the point and runs to the last cell of the grid. Cells are numbered from
// one, and a face listed in several cells of the row is appended once for each.
void geo_part_ray_faces_(int32_t set, const int32_t* counts, const int32_t* cell, int axis,
                         const double* point, std::vector<int32_t>& faces) {
  faces.clear();
  const int t1 = (axis + 1) % 3, t2 = (axis + 2) % 3;
  const int32_t base = db_at(slot::ip_geo_buk0, set);
  for (int32_t k = cell[axis]; k <= counts[axis]; ++k) {
    int32_t ijk[3] = {cell[0], cell[1], cell[2]};
    ijk[axis] = k;
    // The first index runs fastest. With counts 4, 3, 2 and cell (2, 3, 1) this gives base + 2 + 4
    // * 2 = base + 10.
    const int32_t c =
        base + ijk[0] + counts[0] * (ijk[1] - 1) + counts[0] * counts[1] * (ijk[2] - 1);
    const int32_t first = db_at(slot::ip_geo_list_ptr, c),
                  end = db_at(slot::ip_geo_list_ptr, c + 1);
    for (int32_t e = first; e < end; ++e) {
      const int32_t f = db_at(slot::ip_geo_list, e);
      double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
      for (int32_t node : face_corners(f)) {
        const double* x = coord(node);
        for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], x[i]), hi[i] = std::max(hi[i], x[i]);
      }
      bool hit = true;
      for (int i : {t1, t2}) {
        // The face box is widened by a tenth of its own extent across the ray. This is a coarse
        // filter; the exact triangle test follows in geo_point_inside_part_.
        const double m = 0.1 * (hi[i] - lo[i]);
        hit = hit && point[i] >= lo[i] - m && point[i] <= hi[i] + m;
      }
      if (hit) faces.push_back(f);
    }
  }
}

namespace {

constexpr double kUnbounded = 1e20;

// The limits are widened by a millionth of the edge length plus t, so a point lying on a face of
// the box counts as inside.
bool inside_box(const double* x, const GeoRecord& r, double t) {
  for (int i = 0; i < 3; ++i) {
    const double e = (r[3 + i] - r[i]) * 1e-6 + t;
    if (!(r[i] - e < x[i] && x[i] < r[3 + i] + e)) return false;
  }
  return true;
}

bool inside_sphere(const double* x, const GeoRecord& r, double t) {
  const double q[3] = {x[0] - r[0], x[1] - r[1], x[2] - r[2]};
  const double d = std::sqrt(dot_(q, q));
  // The larger radius is the outer one, whichever field it came from. With radii 5 and 0 the inner
  // limit is not positive and the whole ball is accepted.
  const double ro = std::max(r[3], r[4]), ri = std::min(r[3], r[4]);
  return d < ro + ro * 1e-6 + t && d >= ri - (ri * 1e-6 + t);
}

// Axial position s, radial distance r and axis a of x along P1 -> P2.
struct AxisFrame {
  double a[3], q[3], length, s, r;
};
AxisFrame axis_frame(const double* x, const double* p1, const double* p2, double t) {
  AxisFrame f{};
  for (int i = 0; i < 3; ++i) f.a[i] = p2[i] - p1[i], f.q[i] = x[i] - p1[i];
  f.length = std::sqrt(dot_(f.a, f.a));
  // A zero-length axis gives s = 0, which avoids the division. The tolerance enters both the
  // numerator and the length, so inside_pipe must divide by the same L + 2t to get its fraction.
  f.s = f.length > 0.0 ? (dot_(f.a, f.q) + t) / (f.length + 2.0 * t) : 0.0;
  const double r2 = dot_(f.q, f.q) - f.s * f.s;
  // Rounding can make r2 slightly negative for a point on the axis; the square root would then
  // give NaN.
  f.r = r2 > 0.0 ? std::sqrt(r2) : 0.0;
  return f;
}

void inside_pipe(const double* x, const GeoRecord& r, double t, int32_t& inside) {
  const AxisFrame f = axis_frame(x, &r[0], &r[3], t);
  const double L = f.length;
  const double frac = f.s / (L + 2.0 * t);
  const double ro1 = std::max(r[6], r[7]), ri1 = std::min(r[6], r[7]);
  double ro2 = std::max(r[8], r[9]), ri2 = std::min(r[8], r[9]);
  // A zero radius at the second end takes the value of the first end, so giving just the first
  // pair describes a straight pipe.
  if (ro2 == 0.0) ro2 = ro1;
  if (ri2 == 0.0) ri2 = ri1;
  // Both radii vary linearly between the ends. With outer radii 4 and 2 and frac = 0.5 the limit
  // is about 3.
  const bool in = frac >= -1e-6 && frac < 1.000001 &&
                  f.r <= 1.000001 * ((ro1 + t) * (1.0 - frac) + (ro2 + t) * frac) &&
                  f.r >= 0.999999 * ((ri1 - t) * (1.0 - frac) + (ri2 - t) * frac);
  if (in) inside = 1;
  if (inside != 1) return;
  const double alpha = r[13];
  // An angle of zero or less means the full circle, so the sector test is skipped.
  if (alpha <= 0.0) return;
  const double aa = dot_(f.a, f.a);
  if (aa == 0.0) return;
  double vp[3], w[3], qp[3], len;
  const double av = dot_(f.a, &r[10]), aq = dot_(f.a, f.q);
  for (int i = 0; i < 3; ++i)
    vp[i] = r[10 + i] - f.a[i] * av / aa, qp[i] = f.q[i] - f.a[i] * aq / aa;
  cross_(f.a, vp, w);
  normalize_(vp, len);
  normalize_(w, len);
  normalize_(qp, len);
  // Rounding can push the product of two unit vectors just past 1, where acos returns NaN.
  double angle = std::acos(std::clamp(dot_(qp, vp), -1.0, 1.0));
  // acos covers only half a turn; the side of w tells the halves apart. A point 90 degrees on the
  // negative side becomes 270 and is rejected when alpha is 180.
  if (dot_(qp, w) < 0.0) angle = 6.283185 - angle;
  if (angle * 57.29579143313326 > alpha) inside = 0;
}

// s (axial, without tolerance) and r of x along P1 -> P2.
void plain_axis(const double* x, const double* p1, const double* p2, double& L, double& s,
                double& r) {
  double a[3], q[3];
  for (int i = 0; i < 3; ++i) a[i] = p2[i] - p1[i], q[i] = x[i] - p1[i];
  L = std::sqrt(dot_(a, a));
  s = L > 0.0 ? dot_(a, q) / L : 0.0;
  const double r2 = dot_(q, q) - s * s;
  r = r2 > 0.0 ? std::sqrt(r2) : 0.0;
}

bool inside_efp(const double* x, const GeoRecord& w) {
  double L, s, r;
  plain_axis(x, &w[0], &w[3], L, s, r);
  const double r1 = w[6], r2 = w[7], r3 = w[8];
  // The end at P2 is hollowed by a sphere of radius r2 that meets the plane s = L at r = r1. With
  // r1 = 3 and r2 = 5, h is 4, so the limit on the axis is L - 5 + 4 = L - 1. Between r1 and r3
  // the body reaches L in full.
  const double h = std::sqrt(std::max(0.0, r2 * r2 - r1 * r1));
  if (r < r1) {
    const double c = std::sqrt(std::max(0.0, r2 * r2 - r * r));
    return s >= 0.0 && s < L - c + h;
  }
  return r < r3 && s >= 0.0 && s < L;
}

bool inside_specimen(const double* x, const GeoRecord& w) {
  double L, s, r;
  plain_axis(x, &w[0], &w[3], L, s, r);
  if (L <= 0.0) return false;
  // f is the fraction of the length. The radius is r1 near the ends and r2 in the middle, with
  // parabolic transitions that mirror each other. For r1 = 10, r2 = 5 and f = 0.25 the radius is 5
  // + 0.3 * 5 * 0.25 = 5.375.
  const double f = s / L, r1 = w[6], r2 = w[7];
  constexpr double k = 0.30000001192092896;
  double radius = r1;
  if (f < 0.2) {
    radius = r1;
  } else if (f < 0.3) {
    radius = r2 + k * (r1 - r2) * ((0.3 - f) / 0.1) * ((0.3 - f) / 0.1);
  } else if (f < 0.7) {
    radius = r2;
  } else if (f < 0.8) {
    radius = r2 + k * (r1 - r2) * ((f - 0.7) / 0.1) * ((f - 0.7) / 0.1);
  }
  return s >= 0.0 && s < L && r <= radius;
}

bool inside_ellipsoid(const double* x, const GeoRecord& w) {
  // Scaling by the semi-axes turns the test into one against the unit sphere; a point exactly on
  // the surface is outside.
  const double a = (x[0] - w[0]) / w[3], b = (x[1] - w[1]) / w[4], c = (x[2] - w[2]) / w[5];
  return std::sqrt(a * a + b * b + c * c) < 1.0;
}

// Part-surface ray test.
void inside_part(const double* p, const GeoRecord& w, double t, int32_t& inside) {
  // This word is the geometry's own ordinal, which size_part_grid stores in real field 7. It leads
  // to the search grid; an ordinal out of range leaves the point outside.
  const int32_t g = static_cast<int32_t>(std::lround(w[1]));
  inside = 0;
  if (g < 1 || g > geo_count()) return;
  int32_t n[3];
  double lo[3], hi[3], d[3];
  for (int i = 0; i < 3; ++i) {
    n[i] = db_at(slot::ip_geo_list_nbuk, 3LL * (g - 1) + i + 1);
    lo[i] = db_at(slot::ip_geo_list_bbuk, 6LL * (g - 1) + i + 1);
    hi[i] = db_at(slot::ip_geo_list_bbuk, 6LL * (g - 1) + i + 4);
    if (n[i] < 1) return;
    // The grid box encloses the surface corners with a margin, so points beyond it are dismissed
    // without a ray.
    if (p[i] < lo[i] || p[i] > hi[i]) return;
    d[i] = (hi[i] - lo[i]) / n[i];
  }
  int32_t cell[3];
  // Cells count from one. A point on the upper limit would fall one cell too far, so the index is
  // capped: with ten units in 5 cells, p - lo = 10 gives 6 and is cut to 5.
  for (int i = 0; i < 3; ++i)
    cell[i] = std::min(n[i], (d[i] > 0.0 ? static_cast<int32_t>((p[i] - lo[i]) / d[i]) : 0) + 1);
  // The ray follows the axis with the fewest cells, which keeps the row to be searched short; a
  // tie keeps the lower axis.
  int axis = 0;
  if (n[1] < n[axis]) axis = 1;
  if (n[2] < n[axis]) axis = 2;
  // One buffer per thread, because mark_inside runs this test in parallel; its storage is reused
  // from point to point.
  thread_local std::vector<int32_t> candidates;
  geo_part_ray_faces_(g, n, cell, axis, p, candidates);
  if (candidates.empty()) return;
  geo_point_inside_part_(std::span<const double, 3>(p, 3), candidates, 0,
                         static_cast<int32_t>(candidates.size()), t, inside, axis + 1);
}

}  // namespace

// Resolves an ID into its type and a frame-ready record. For an unknown ID the type stays 0: with
// context 0 the ID is quietly set to -1, otherwise an error message is raised under that context.
void get_geo_data_(int32_t& geometry_id, int32_t& type, GeoRecord& record, int32_t context) {
  record.fill(0.0);
  type = 0;
  const int32_t count = geo_count();
  int32_t g = 0;
  for (int32_t k = 1; k <= count; ++k) {
    if (geo_int(k, 1) != geometry_id) continue;
    // The loop runs on after a match so that a duplicate ID is reported.
    if (g != 0) error0_(kKeywordGeometry, k, 0, 0, kMsgMultiplyDefinedGeometryId, 1);
    g = k;
  }
  if (g == 0) {
    if (context == 0)
      geometry_id = -1;
    else
      error1_(context, -1, -1, -1, kMsgInvalidGeometryId, 1, geometry_id, 0, 0);
    return;
  }
  type = geo_int(g, 3);
  const int32_t csys = geo_int(g, 2);
  double frame = 0.0;
  if (csys > 0) {
    const int32_t k = csys_u2i_(csys, 0);
    if (k == 0) error0_(kKeywordGeometry, g, 0, 2, kMsgInvalidCoordinateSystemId, 1);
    frame = k;
  } else if (csys == -1) {
    frame = -1.0;
  }
  auto v = [&](int k) { return geo_real(g, k); };
  if (type == kGeoBox && csys != -1) {
    for (int i = 0; i < 3; ++i) {
      const double a = v(6 + i), b = v(9 + i);
      // The corners may be given in any order. An axis with both limits zero is unbounded, so a
      // box that sets only z limits is an infinite slab.
      record[i] = std::min(a, b), record[3 + i] = std::max(a, b);
      if (record[i] == 0.0 && record[3 + i] == 0.0)
        record[i] = -kUnbounded, record[3 + i] = kUnbounded;
    }
  } else if (type == kGeoPlane) {
    for (int k = 0; k < 7; ++k) record[k] = v(6 + k);
    // Field 12 lands in record[6], the offset limit of the plane test. Zero is replaced by a
    // millionth of the model size, which scans the nodes on each such call.
    if (v(12) == 0.0) record[6] = 1e-6 * model_size();
  } else if (type == kGeoPart) {
    for (int k = 0; k < 16; ++k) record[k] = v(6 + k);
  } else {
    for (int k = 0; k < 15; ++k) record[k] = v(6 + k);
  }
  if (type != kGeoPart) record[15] = frame;
  if (type == kGeoSeedNode) {
    const int32_t context_id = kGeoMessageContextBase + kGeoSeedNode;
    for (int w = 0; w < 2; ++w) {
      const int32_t id = static_cast<int32_t>(record[w]);
      // The second seed node is optional, and zero means there is none; the first must exist.
      if (w == 1 && id == 0) continue;
      const int32_t n = node_u2i_(id, 0);
      if (n == 0) error1_(context_id, g, 0, 6 + w, kMsgInvalidNodeId, 1, id, 0, 0);
      if (node_external_(n) == 0)
        error1_(context_id, g, 0, 6 + w, kMsgSeedNodeInternal, 1, id, 0, 0);
    }
    // With split nodes the seed may be one of several copies. The first external copy is chosen,
    // or failing that the last listed one, and it is stored as a user ID like the value it
    // replaces.
    if (ig(kNodeSplitting) != 0) {
      const int32_t n = node_u2i_(static_cast<int32_t>(record[0]), 0);
      std::array<int32_t, 64> copies{};
      int32_t m = 0;
      split_node_2_node_list_(n, m, copies);
      int32_t chosen = 0;
      for (int32_t k = 0; k < m && k < 64 && chosen == 0; ++k)
        if (node_external_(copies[k]) != 0) chosen = copies[k];
      if (chosen == 0 && m > 0) chosen = copies[std::min(m, 64) - 1];
      if (chosen != 0) record[0] = node_i2u_(chosen);
    }
  }
}

void geometry_inside_1_(std::span<const double, 3> point, const GeoRecord& r, int32_t type,
                        int32_t& inside, double tolerance) {
  double t = tolerance;
  // Written as a negated comparison so that NaN is replaced as well as zero and negative
  // tolerances.
  if (!(t >= 1e-20)) t = 1e-20;
  if (type == kGeoPart) {
    // The part test sets inside either way. The box, sphere, plane, efp, specimen and ellipsoid
    // cases below write it only on a hit, so the caller has to start from 0.
    inside_part(point.data(), r, t, inside);
    return;
  }
  double x[3];
  geo_point_to_local_(point.data(), r, x);
  switch (type) {
    case kGeoBox:
      if (inside_box(x, r, t)) inside = 1;
      break;
    case kGeoSphere:
      if (inside_sphere(x, r, t)) inside = 1;
      break;
    case kGeoPipe:
      inside_pipe(x, r, t, inside);
      break;
    case kGeoEfp:
      if (inside_efp(x, r)) inside = 1;
      break;
    case kGeoSpecimen:
      if (inside_specimen(x, r)) inside = 1;
      break;
    case kGeoPlane: {
      const double q[3] = {x[0] - r[0], x[1] - r[1], x[2] - r[2]};
      // A half space rather than a sheet: points behind the plane, against the normal, pass at
      // whatever distance.
      if (dot_(q, &r[3]) < r[6]) inside = 1;
      break;
    }
    case kGeoEllipsoid:
      if (inside_ellipsoid(x, r)) inside = 1;
      break;
    default:
      break;
  }
}

void geometry_inside_(std::span<const double, 3> point, const GeoRecord& record, int32_t type,
                      int32_t& inside, double tolerance) {
  // Type 0 stands for no geometry and accepts each point.
  if (type == 0) {
    inside = 1;
    return;
  }
  if (type != kGeoCombination) {
    geometry_inside_1_(point, record, type, inside, tolerance);
    return;
  }
  // Members in order; a zero member is none and is skipped.
  inside = 0;
  for (int k = 0; k < 8; ++k) {
    int32_t id = static_cast<int32_t>(std::lround(record[k]));
    if (id == 0) continue;
    // A member is tested only if it could change the result: positive ones while the point is
    // outside, negative ones while it is inside. With 5, -7, 9, a point in 5 and 7 goes to 1, then
    // 0, and is then tested against 9.
    if ((id > 0) != (inside == 0)) continue;
    int32_t member = std::abs(id), member_type = 0;
    GeoRecord member_record;
    get_geo_data_(member, member_type, member_record, 0);
    // Unknown members are skipped silently here, whereas mark_nodes_in_geometry_ gives up with -1.
    if (member_type == 0 || member_type == kGeoCombination) continue;
    int32_t in = 0;
    geometry_inside_1_(point, member_record, member_type, in, tolerance);
    if (in == 1) inside = id > 0 ? 1 : 0;
  }
}

// Resolves the geometry and its members once, so that repeated calls of inside() need no search of
// the store for each point.
GeoQuery::GeoQuery(int32_t geometry_id, int32_t context) {
  int32_t id = geometry_id;
  get_geo_data_(id, type_, record_, context);
  found_ = id != -1 || geometry_id == -1;
  // A missing geometry leaves type 0, for which inside() returns true, so found_ is what tells the
  // two cases apart.
  if (type_ == 0) found_ = false;
  if (type_ != kGeoCombination) return;
  for (int k = 0; k < 8; ++k) {
    const int32_t member = static_cast<int32_t>(std::lround(record_[k]));
    if (member == 0) continue;
    int32_t m = std::abs(member), mt = 0;
    GeoRecord mr;
    get_geo_data_(m, mt, mr, 0);
    if (mt == 0 || mt == kGeoCombination) continue;
    members_.push_back({member > 0 ? 1 : -1, mt, mr});
  }
}

bool GeoQuery::inside(const double* point, double tolerance) const {
  const std::span<const double, 3> p(point, 3);
  if (type_ != kGeoCombination) {
    int32_t in = 0;
    geometry_inside_(p, record_, type_, in, tolerance);
    return in == 1;
  }
  int32_t flag = 0;
  for (const Member& m : members_) {
    if ((m.sign > 0) != (flag == 0)) continue;
    int32_t in = 0;
    geometry_inside_1_(p, m.record, m.type, in, tolerance);
    if (in == 1) flag = m.sign > 0 ? 1 : 0;
  }
  return flag == 1;
}

void geo_check_inside_b_(const double* a, const double* b, const double* c, const double* p,
                         double& value, double& distance, int32_t ray_axis) {
  // The two axes across the ray come first and the ray axis last, in cyclic order, so the sign of
  // cr is that of the triangle normal along the ray.
  static constexpr int kPerm[3][3] = {{1, 2, 0}, {2, 0, 1}, {0, 1, 2}};
  const int i1 = kPerm[ray_axis - 1][0], i2 = kPerm[ray_axis - 1][1], i3 = kPerm[ray_axis - 1][2];
  const double u1 = b[i1] - a[i1], u2 = b[i2] - a[i2];
  const double v1 = c[i1] - a[i1], v2 = c[i2] - a[i2];
  const double cr = u1 * v2 - u2 * v1;
  const double sigma = cr >= 0.0 ? 1.0 : -1.0;
  const double area = 0.5 * std::abs(cr);
  // A triangle seen edge-on from the ray has no projected area and would divide by almost zero.
  if (area < 1e-20) return;
  const double w1 = p[i1] - a[i1], w2 = p[i2] - a[i2];
  // Weights of the corners at the ray. For a = (0, 0), b = (2, 0), c = (0, 2) and the point (0.5,
  // 0.5), cr is 4, lb and lc are 0.25 and la is 0.5.
  const double lb = (w1 * v2 - w2 * v1) / cr, lc = (u1 * w2 - u2 * w1) / cr, la = 1.0 - lb - lc;
  // The slack keeps a ray through a shared edge from slipping between the two triangles.
  if (la < -1e-5 || lb < -1e-5 || lc < -1e-5) return;
  const double z = la * a[i3] + lb * b[i3] + lc * c[i3];
  const double delta = std::abs(z - p[i3]);
  const double e = 1e-6 * std::sqrt(area);
  // Accepts hits ahead of the point, or behind it by no more than rounding, and only if nearer
  // than the best so far.
  if (delta < distance && z - p[i3] >= -e) {
    distance = delta;
    // A normal along the ray, as where the ray leaves the part, gives a negative value that
    // becomes 0 below. A normal against the ray gives the positive distance. With p = 0 and z = 3
    // the results are 0 and 3.
    value = sigma * (p[i3] - z);
    if (value < e) value = 0.0;
  }
}

void geo_point_inside_part_(std::span<const double, 3> point, std::span<const int32_t> candidates,
                            int32_t first, int32_t last, double tolerance, int32_t& inside,
                            int32_t ray_axis) {
  // Start values for no hit; if no face is met, sb stays above the tolerance and the point is
  // outside.
  double sb = 1e20, db = 1e20;
  const double t = tolerance;
  for (int32_t k = first; k < last; ++k) {
    const int32_t f = candidates[static_cast<size_t>(k)];
    const int32_t type = face_corner(f, 5);
    std::array<int32_t, 16> nodes{};
    get_face_nodes_(f, nodes);
    auto x = [&](int pos) { return coord(nodes[static_cast<size_t>(pos - 1)]); };
    double d = 1e20, s = 0.0;
    if (type == 1 || type == 3 || type == 5) {
      geo_check_inside_b_(x(1), x(2), x(3), point.data(), s, d, ray_axis);
    } else if (type == 2 || type == 4) {
      geo_check_inside_b_(x(1), x(2), x(3), point.data(), s, d, ray_axis);
      geo_check_inside_b_(x(1), x(3), x(4), point.data(), s, d, ray_axis);
    } else if (type == 6) {
      for (const auto& tri : kCubicQuadTriangles)
        geo_check_inside_b_(x(tri[0]), x(tri[1]), x(tri[2]), point.data(), s, d, ray_axis);
    } else {
      continue;
    }
    if (d >= 1e20) continue;
    // Faces at nearly equal distance are decided in favour of outside, whatever their order. Take
    // s = 0 and s = 1, both at d = 1: if the second comes later it passes the 1.0001 test; if it
    // comes first its distance shrinks to 0.99 and the other cannot replace it.
    if (s > t) {
      if (std::abs(sb) > s) d *= 0.99;
      if (d < 1.0001 * db) sb = s, db = d;
    } else if (d < 0.9999 * db) {
      sb = s, db = d;
    }
  }
  inside = sb <= t ? 1 : 0;
}
