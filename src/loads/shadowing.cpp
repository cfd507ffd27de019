// Shadowing of loaded faces from a point source. The faces are sorted into
// an angular grid around an axis through the source (100 polar by 100
// azimuth bands, both sides of the u-a plane folded together); a face is
// hidden when a nearer face of its direction's bucket lies on the ray from
// the source to its centre, or when it turns its back to the source.
#include "shadowing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database.h"
#include "globals.h"
#include "model/build/build_internal.h"
#include "numerics.h"
#include "shadow_test.h"

namespace {

constexpr int32_t kBands = 100;
constexpr int32_t kBuckets = kBands * kBands;
constexpr double kNone = 1e20;
constexpr int32_t kSensorKindAirBlast = 5;
constexpr int32_t kSensorSlots = 12;

// Band of a cosine: 1 at x = 1, 101 at x = -1.
int32_t band(double x) {
  if (x >= 1.0) return 1;
  if (x <= -1.0) return kBands + 1;
  return static_cast<int32_t>(std::floor(std::acos(x) * kBands / M_PI)) + 1;
}

// Distance and unit direction from s to x.
double towards(const double* s, const double* x, double* e) {
  double length;
  for (int i = 0; i < 3; ++i) e[i] = x[i] - s[i];
  normalize_(e, length);
  return length;
}

// The source, the grid frame and the mirror plane of one call.
struct Frame {
  double s[3];
  double a[3], u[3], v[3];
  bool mirror;
  double p0[3], n[3];

  // Polar and azimuth bands and the side of the unit direction e.
  void bands(const double* e, int32_t& p, int32_t& q, double& side) const {
    p = band(dot_(e, a));
    double w[3], length;
    const double along = dot_(e, a);
    for (int i = 0; i < 3; ++i) w[i] = e[i] - along * a[i];
    normalize_(w, length);
    q = band(dot_(w, u));
    side = dot_(w, v);
  }
  // Bucket (0-based) of a direction; bands past the grid's edge are read in
  // its last band, where the faces of that direction are entered.
  int32_t bucket(const double* e) const {
    int32_t p, q;
    double side;
    bands(e, p, q, side);
    p = std::clamp(p, 1, kBands);
    q = std::clamp(q, 1, kBands);
    return (q - 1) * kBands + p - 1;
  }
  double height(const double* x) const {
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = x[i] - p0[i];
    return dot_(r, n);
  }
  void reflect_point(const double* x, double* out) const {
    const double h = height(x);
    for (int i = 0; i < 3; ++i) out[i] = x[i] - 2.0 * h * n[i];
  }
  void reflect_vector(const double* x, double* out) const {
    const double h = dot_(x, n);
    for (int i = 0; i < 3; ++i) out[i] = x[i] - 2.0 * h * n[i];
  }
};

// One face of the grid: the listed face itself (g > 0) or its mirrored copy
// (g < 0), with its centre, normal, area and corners.
struct FaceView {
  double centre[3], normal[3], area;
  double corner[4][3];
  int corners;
};

FaceView face_view(const ShadowModel& m, const Frame& fr, int32_t g) {
  FaceView f;
  const int64_t k = std::abs(static_cast<int64_t>(g)) - 1;
  const int32_t* nodes = m.face1 + 6 * k;
  // A quadrilateral has a fourth node different from its third.
  f.corners = nodes[3] != 0 && nodes[3] != nodes[2] ? 4 : 3;
  f.area = m.face_area[k];
  for (int i = 0; i < 3; ++i) {
    f.centre[i] = m.face_center[3 * k + i];
    f.normal[i] = m.face_norm[3 * k + i];
  }
  for (int c = 0; c < f.corners; ++c)
    for (int i = 0; i < 3; ++i) f.corner[c][i] = m.node_coord[3LL * (nodes[c] - 1) + i];
  if (g > 0) return f;
  double x[3];
  fr.reflect_point(f.centre, x);
  std::copy_n(x, 3, f.centre);
  fr.reflect_vector(f.normal, x);
  std::copy_n(x, 3, f.normal);
  for (int c = 0; c < f.corners; ++c) {
    fr.reflect_point(f.corner[c], x);
    std::copy_n(x, 3, f.corner[c]);
  }
  return f;
}

// The rectangle of buckets a face's angular extent touches; empty when
// p_lo > p_hi or q_lo > q_hi.
struct Rect {
  int32_t p_lo, p_hi, q_lo, q_hi;
};

// Whether the ray from the source along d meets the face ahead of it.
bool on_ray(const FaceView& f, const double* s, const double* d) {
  int32_t hit = 0;
  double t = 0.0;
  shadow_parloc_tri_(f.corner[0], f.corner[1], f.corner[2], s, d, hit, 1, t);
  if (f.corners == 4) shadow_parloc_tri_(f.corner[0], f.corner[2], f.corner[3], s, d, hit, 1, t);
  return hit != 0;
}

// The point of the edge x0-x1 (strictly between its ends) whose direction
// from s makes the extreme angle with the axis a; false when the extreme
// lies at an end.
bool edge_extreme(const double* s, const double* x0, const double* x1, const double* a, double* x) {
  double p0[3], d[3];
  for (int i = 0; i < 3; ++i) p0[i] = x0[i] - s[i], d[i] = x1[i] - x0[i];
  const double pa = dot_(p0, a), da = dot_(d, a), pd = dot_(p0, d);
  const double denominator = da * pd - pa * dot_(d, d);
  if (denominator == 0.0) return false;
  const double t = (pa * pd - da * dot_(p0, p0)) / denominator;
  if (!(t > 0.0 && t < 1.0)) return false;
  for (int i = 0; i < 3; ++i) x[i] = x0[i] + t * d[i];
  return true;
}

Rect extent(const FaceView& f, const Frame& fr) {
  int32_t pmin = kBands, pmax = 1, qmin = kBands, qmax = 1;
  bool negative = false, positive = false, front = false;
  const double size = std::sqrt(f.area);
  for (int c = 0; c < f.corners; ++c) {
    double e[3];
    const double r = towards(fr.s, f.corner[c], e);
    int32_t p, q;
    double side;
    fr.bands(e, p, q, side);
    if (size > r) pmin = qmin = 1, pmax = qmax = kBands;  // close to the source
    if (dot_(e, f.normal) < 0.0) {
      front = true;
      pmin = std::min(pmin, p), pmax = std::max(pmax, p);
      qmin = std::min(qmin, q), qmax = std::max(qmax, q);
    }
    negative = negative || side < 0.0;
    positive = positive || side > 0.0;
  }
  bool all_round = (negative && positive) || qmax > kBands;
  if (front) {
    // The corners alone miss the directions a face covers between them: an
    // edge passes nearer to (or farther from) the axis than its ends, and a
    // face across the axis covers its whole cap.
    for (int c = 0; c < f.corners; ++c) {
      double x[3], e[3];
      if (!edge_extreme(fr.s, f.corner[c], f.corner[(c + 1) % f.corners], fr.a, x)) continue;
      towards(fr.s, x, e);
      int32_t p, q;
      double side;
      fr.bands(e, p, q, side);
      pmin = std::min(pmin, p), pmax = std::max(pmax, p);
    }
    const double back[3] = {-fr.a[0], -fr.a[1], -fr.a[2]};
    if (on_ray(f, fr.s, fr.a)) pmin = 1, all_round = true;
    if (on_ray(f, fr.s, back)) pmax = kBands, all_round = true;
  }
  Rect r{std::max(pmin, 1), std::min(pmax, kBands), std::max(qmin, 1), qmax};
  // Both sides of the folded u-a plane: the face may cross it at +u as well
  // as at -u, so it takes every azimuth band.
  if (all_round) r.q_lo = 1, r.q_hi = kBands;
  return r;
}

// The angular grid: per bucket the faces (negative: mirrored copies) whose
// extent touches it, in the order they were entered.
struct Grid {
  std::vector<int64_t> start;  // kBuckets + 1
  std::vector<int32_t> entries;
};

template <class Visit>
void for_each_rect(const std::vector<Rect>& rects, Visit visit) {
  for (size_t k = 0; k < rects.size(); ++k) {
    const Rect& r = rects[k];
    for (int32_t q = r.q_lo; q <= r.q_hi; ++q)
      for (int32_t p = r.p_lo; p <= r.p_hi; ++p) visit(k, (q - 1) * kBands + p - 1);
  }
}

// Counting sort of the grid faces into their buckets: the entry list is sized
// exactly after the count.
Grid fill_grid(const std::vector<int32_t>& faces, const std::vector<Rect>& rects) {
  Grid g;
  g.start.assign(kBuckets + 1, 0);
  for_each_rect(rects, [&](size_t, int32_t b) { ++g.start[b + 1]; });
  for (int32_t b = 0; b < kBuckets; ++b) g.start[b + 1] += g.start[b];
  g.entries = work_table(g.start[kBuckets]);
  std::vector<int64_t> next(g.start.begin(), g.start.end() - 1);
  for_each_rect(rects, [&](size_t k, int32_t b) { g.entries[next[b]++] = faces[k]; });
  return g;
}

// Whether a face of the bucket lies on the ray from `from` along e before
// the distance r. `self` is skipped; with the mirror, real faces count only
// when their centre's height lies in [0, height].
bool blocked(const ShadowModel& m, const Frame& fr, const Grid& grid, int32_t b_first,
             int32_t b_last, const double* from, const double* e, double r, int32_t self,
             double height) {
  for (int32_t b = b_first; b <= b_last; ++b)
    for (int64_t k = grid.start[b]; k < grid.start[b + 1]; ++k) {
      const int32_t g = grid.entries[k];
      if (std::abs(g) == self) continue;
      const FaceView f = face_view(m, fr, g);
      double eg[3];
      const double rg = towards(from, f.centre, eg);
      if (dot_(e, eg) < 0.0) continue;
      if (fr.mirror && g > 0) {
        const double h = fr.height(f.centre);
        if (!(h >= 0.0 && h <= height)) continue;
      } else if (rg > r) {
        continue;
      }
      if (!(rg < r)) continue;
      double point[3];
      for (int i = 0; i < 3; ++i) point[i] = from[i] + e[i] * rg;
      int32_t hit = 0;
      double unused = 0.0;
      shadow_parloc_tri_(f.corner[0], f.corner[1], f.corner[2], point, e, hit, 0, unused);
      if (f.corners == 4)
        shadow_parloc_tri_(f.corner[0], f.corner[2], f.corner[3], point, e, hit, 0, unused);
      if (hit != 0) return true;
    }
  return false;
}

// The grid axis and its frame: the given axis, or the direction from the
// source to the area-weighted centroid of the listed faces.
void choose_axes(const ShadowModel& m, std::span<const int32_t> faces, const double* axis,
                 Frame& fr) {
  double length = std::sqrt(dot_(axis, axis));
  if (length != 0.0) {
    std::copy_n(axis, 3, fr.a);
  } else {
    double sum = 0.0, g[3] = {0.0, 0.0, 0.0};
    for (int32_t f : faces) {
      const int64_t k = std::abs(static_cast<int64_t>(f)) - 1;
      const double area = m.face_area[k];
      sum += area;
      for (int i = 0; i < 3; ++i) g[i] += area * m.face_center[3 * k + i];
    }
    // Faces without area: their plain mean.
    if (!(sum > 0.0)) {
      sum = static_cast<double>(faces.size());
      g[0] = g[1] = g[2] = 0.0;
      for (int32_t f : faces)
        for (int i = 0; i < 3; ++i)
          g[i] += m.face_center[3 * (std::abs(static_cast<int64_t>(f)) - 1) + i];
    }
    for (int i = 0; i < 3; ++i) fr.a[i] = g[i] / sum - fr.s[i];
    normalize_(fr.a, length);
  }
  const double ax = fr.a[0], ay = fr.a[1], az = fr.a[2];
  if (std::fabs(ax) > std::fabs(ay) && std::fabs(ax) > std::fabs(az)) {
    fr.u[0] = ay, fr.u[1] = -ax, fr.u[2] = 0.0;
  } else if (std::fabs(ay) > std::fabs(az)) {
    fr.u[0] = 0.0, fr.u[1] = az, fr.u[2] = -ay;
  } else {
    fr.u[0] = -az, fr.u[1] = 0.0, fr.u[2] = ax;
  }
  normalize_(fr.u, length);
  cross_(fr.a, fr.u, fr.v);
}

// Step for the air-blast sensors: the path length and weight of the slot of
// every sensor of kind 5 that sees the source.
void sensor_slots(const ShadowModel& m, const Frame& fr, const Grid& grid, const ShadowOptions& o) {
  if (o.sensors != 1 || o.slot > kSensorSlots || o.slot < 1) return;
  double in[3] = {o.incoming[0], o.incoming[1], o.incoming[2]}, length;
  normalize_(in, length);
  const bool incoming = length != 0.0;
  for (int32_t k = 0; k < m.sensor_count; ++k) {
    if (m.sensor_idata[20LL * k + 19] != kSensorKindAirBlast) continue;
    double* rec = m.sensor_rdata + 100LL * k;
    double e[3];
    const double r = towards(fr.s, rec, e);
    const double h = fr.mirror ? fr.height(rec) : 0.0;
    if (fr.mirror && h < 0.0) continue;
    const int32_t b = fr.bucket(e);
    if (blocked(m, fr, grid, b, b, fr.s, e, r, 0, h)) continue;
    double weight = 2.0;
    if (incoming) {
      const double c = dot_(in, e);
      if (c <= 0.0) continue;
      weight = 1.0 + c;
    }
    double& distance = rec[49 + o.slot];
    if (distance == 0.0 || distance > o.offset + r) {
      distance = o.offset + r;
      rec[61 + o.slot] = 0.5 * o.factor * weight;
    }
  }
}

}  // namespace

void shadowing_1_(double* source, std::span<int32_t> faces, int32_t nfaces, double& dmin,
                  const ShadowOptions& o, const ShadowModel& m) {
  dmin = kNone;
  Frame fr{};
  fr.mirror = o.mirror == 1;
  std::copy_n(source, 3, fr.s);
  if (o.csys != 0) std::copy_n(m.csys_rdat + 100LL * (o.csys - 1), 3, fr.s);
  if (fr.mirror) {
    std::copy_n(o.plane_point, 3, fr.p0);
    std::copy_n(o.axis, 3, fr.n);
    double image[3];
    fr.reflect_point(fr.s, image);
    std::copy_n(image, 3, fr.s);
  }
  std::copy_n(fr.s, 3, source);
  const std::span<int32_t> list = faces.first(static_cast<size_t>(std::max(nfaces, 0)));
  if (list.empty()) return;
  choose_axes(m, list, o.axis, fr);

  // The grid faces: every listed face, then with the mirror the copies of the
  // faces at least their size above the plane.
  std::vector<int32_t> grid_faces;
  std::vector<Rect> rects;
  grid_faces.reserve(list.size());
  rects.reserve(list.size());
  for (int32_t f : list) {
    grid_faces.push_back(std::abs(f));
    rects.push_back(extent(face_view(m, fr, std::abs(f)), fr));
  }
  if (fr.mirror)
    for (int32_t f : list) {
      const FaceView v = face_view(m, fr, std::abs(f));
      if (fr.height(v.centre) < std::sqrt(v.area)) continue;
      grid_faces.push_back(-std::abs(f));
      rects.push_back(extent(face_view(m, fr, -std::abs(f)), fr));
    }
  const Grid grid = fill_grid(grid_faces, rects);

  for (int32_t& entry : list) {
    const int32_t f = std::abs(entry);
    const FaceView v = face_view(m, fr, f);
    double from[3] = {fr.s[0], fr.s[1], fr.s[2]}, e[3];
    double r = towards(from, v.centre, e);
    const double c = dot_(e, v.normal);
    bool everywhere = false;
    if (c > 0.0 && c < o.graze) {
      // Grazing: the source moves to just in front of the face's plane.
      double d[3];
      for (int i = 0; i < 3; ++i) d[i] = v.centre[i] - fr.s[i];
      const double shift = 1.01 * dot_(d, v.normal);
      for (int i = 0; i < 3; ++i) from[i] = fr.s[i] + shift * v.normal[i];
      r = towards(from, v.centre, e);
      everywhere = true;
    }
    const double h = fr.mirror ? fr.height(v.centre) : 0.0;
    bool hidden = dot_(e, v.normal) >= 0.0;
    if (!hidden) {
      const int32_t b = fr.bucket(e);
      hidden = everywhere ? blocked(m, fr, grid, 0, kBuckets - 1, from, e, r, f, h)
                          : blocked(m, fr, grid, b, b, from, e, r, f, h);
    }
    if (fr.mirror && h < 0.0) hidden = true;
    if (hidden) {
      entry = -f;
    } else {
      entry = f;
      dmin = std::min(dmin, r);
    }
  }
  sensor_slots(m, fr, grid, o);
}

void shadowing_(int32_t csys, double* source, int32_t* faces, int32_t nfaces, double& dmin,
                int32_t mirror, const double* plane_point, const double* axis, double graze,
                int32_t sensors, double offset, double factor, const double* incoming,
                int32_t slot) {
  ShadowOptions o;
  o.csys = csys;
  o.mirror = mirror;
  std::copy_n(plane_point, 3, o.plane_point);
  std::copy_n(axis, 3, o.axis);
  o.graze = graze;
  o.sensors = sensors;
  o.offset = offset;
  o.factor = factor;
  std::copy_n(incoming, 3, o.incoming);
  o.slot = slot;
  ShadowModel m;
  m.face_center = db_view(slot::ip_face_center).data();
  m.face_norm = db_view(slot::ip_face_norm).data();
  m.face_area = db_view(slot::ip_face_area).data();
  m.face1 = db_view(slot::ip_face_1).data();
  m.node_coord = db_view(slot::ip_node_coord).data();
  m.csys_rdat = db_view(slot::ip_csys_rdat).data();
  m.sensor_idata = db_view(slot::ip_sensor_idata).data();
  m.sensor_rdata = db_view(slot::ip_sensor_rdata).data();
  m.sensor_count = ig(kSensorCount);
  const int32_t n = std::max(nfaces, 0);
  shadowing_1_(source, std::span<int32_t>(faces, static_cast<size_t>(n)), n, dmin, o, m);
}
