// Feature-aware normal at an edge end: the surface faces at the end node are
// grouped into at most three smooth regions split by creases sharper than the
// smoothing angle; regions standing across the edge are dropped, the region
// the edge bends with is chosen and its normal corrected at creases.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "database.h"
#include "globals.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "mesh_setup.h"
#include "model/topology/node_smoothing.h"
#include "numerics.h"

namespace {

// Node 0 stays 0, so the missing corner of a triangle survives the mapping. Without node splitting
// the number comes back unchanged and the split table is not read.
int32_t mapped(int32_t v) {
  if (v == 0 || ig(kNodeSplitting) <= 0) return v;
  const int32_t m = db_at(slot::ip_split_n2m, v);
  return m != 0 ? m : v;
}

// Mapped corners of face f (corner 4 0 on a triangle).
std::array<int32_t, 4> corners(int32_t f) {
  std::array<int32_t, 4> c{};
  for (int k = 0; k < 4; ++k) c[k] = mapped(db_at(slot::ip_face_1, 6LL * (f - 1) + k + 1));
  return c;
}

// Points at three consecutive reals; node 4 starts at real 3 * 4 - 2 = 10.
const double* xyz(int32_t v) {
  return &db_at(slot::ip_node_coord, 3LL * v - 2);
}

// Unit normal of the face through the given corners (corner 3 for a missing 4).
void unit_normal(std::array<int32_t, 4> c, double* u) {
  if (c[3] == 0) c[3] = c[2];
  double d1[3], d2[3], l = 0.0;
  // The cross product of the diagonals serves both shapes. Corners (0,0), (1,0), (0,1) with the
  // third repeated give d1 = (0,1) and d2 = (-1,1), so the normal points to +z, as for a
  // quadrilateral numbered the same way round.
  for (int i = 0; i < 3; ++i)
    d1[i] = xyz(c[2])[i] - xyz(c[0])[i], d2[i] = xyz(c[3])[i] - xyz(c[1])[i];
  cross_(d1, d2, u);
  normalize_(u, l);
}

// The test on v keeps node 0 from matching the empty fourth corner of a triangle.
bool holds(const std::array<int32_t, 4>& c, int32_t v) {
  return std::find(c.begin(), c.end(), v) != c.end() && v != 0;
}

int32_t pairs_of(int32_t f) {
  return db_at(slot::ip_face_2, f + 1) - db_at(slot::ip_face_2, f);
}
// j counts from 1. If the pairs of face f start at 5, j = 2 gives p = 6 and reads words 11 and 12.
void face_pair(int32_t f, int32_t j, int32_t& e, int32_t& c) {
  const int64_t p = db_at(slot::ip_face_2, f) + j - 1;
  e = db_at(slot::ip_face_3, 2 * p - 1);
  c = db_at(slot::ip_face_3, 2 * p);
}

// Rounding can take the dot product of two unit vectors just past 1 or -1, where std::acos returns
// NaN.
double clamped_acos(double d) {
  return d >= 1.0 ? 0.0 : d <= -1.0 ? std::numbers::pi : std::acos(d);
}

// The three arrays grow together: face i has its weight at i and its normal at 3 * i, which
// init_smoothing_normal_ relies on.
void add_face(SmoothingFaceList& list, int32_t f, const double* u, double w) {
  list.faces.push_back(f);
  list.normals.insert(list.normals.end(), u, u + 3);
  list.weights.push_back(w);
}

}  // namespace

void init_smoothing_face_list_no_split_(int32_t a, int32_t b, int32_t part, const SmoothingWork& w,
                                        SmoothingFaceList& list) {
  list.clear();
  const int32_t first = db_at(slot::ip_node_ccon1, a), end = db_at(slot::ip_node_ccon1, a + 1);
  for (int32_t j = first; j < end; ++j) {
    const int32_t e = db_at(slot::ip_node_ccon2, 2LL * j - 1),
                  cls = db_at(slot::ip_node_ccon2, 2LL * j);
    std::array<int32_t, 6> faces{};
    int32_t count = 0;
    element_face_list_(e, cls, faces, count);
    for (int32_t k = 0; k < count; ++k) {
      const int32_t f = faces[static_cast<size_t>(k)];
      if (f < 1 || w.face_refine_flag[static_cast<size_t>(f - 1)] == 1) continue;
      const auto c = corners(f);
      // The element list of a also brings in faces on the far side of those elements; they say
      // nothing about the surface at a.
      if (!holds(c, a)) continue;
      double orientation = 1.0;
      // A face with one element is outer surface and is taken as it is. Other faces count only
      // when a is an interior smoothing node and the face separates the given part from another
      // one. A face with the same part on both sides is passed over.
      if (pairs_of(f) != 1) {
        if (w.interior[static_cast<size_t>(a - 1)] != 1) continue;
        int32_t e1, c1, e2, c2;
        face_pair(f, 1, e1, c1);
        face_pair(f, pairs_of(f), e2, c2);
        if (c1 != c2) continue;
        const int32_t p1 = element_pid_(e1, c1), p2 = element_pid_(e2, c2);
        // The normal keeps its sign if the first element of the face belongs to the part and is
        // reversed if the last one does, so that faces seen from either side agree.
        if (part == p1 && part != p2)
          orientation = 1.0;
        else if (part != p1 && part == p2)
          orientation = -1.0;
        else
          continue;
      }
      double u[3];
      unit_normal(c, u);
      for (double& x : u) x *= orientation;
      // Quadrilaterals weigh 1 and triangles their angle at a in radians, about 1.571 for a right
      // angle. Several thin triangles in a fan thus do not outweigh one face that covers the same
      // angle.
      double weight = 1.0;
      if (c[3] == 0) {
        // Angle at a between the directions to the two other corners.
        int32_t other[2], n = 0;
        for (int i = 0; i < 3; ++i)
          if (c[i] != a && n < 2) other[n++] = c[i];
        double p[3], q[3], l = 0.0;
        for (int i = 0; i < 3; ++i)
          p[i] = xyz(other[0])[i] - xyz(a)[i], q[i] = xyz(other[1])[i] - xyz(a)[i];
        normalize_(p, l);
        normalize_(q, l);
        weight = clamped_acos(dot_(p, q));
      }
      add_face(list, f, u, weight);
      // sum_b takes the oriented but unweighted normals of the faces that hold both ends of the
      // edge.
      if (holds(c, b))
        for (int i = 0; i < 3; ++i) list.sum_b[i] += u[i];
    }
  }
}

void init_smoothing_face_list_split_(int32_t b, int32_t group, const SmoothingWork& w,
                                     SmoothingFaceList& list, int32_t& stop) {
  list.clear();
  stop = 0;
  const int32_t first = db_at(slot::ip_split_ptr, group),
                end = db_at(slot::ip_split_ptr, group + 1);
  for (int32_t r = first; r < end; ++r)
    for (int word = 7; word <= 9; ++word) {
      // Words 7 to 9 of each 12-word record hold face numbers, with values below 1 for unused
      // places. Record 2 is read at words 19 to 21.
      const int32_t f = db_at(slot::ip_split_list, 12LL * (r - 1) + word);
      if (f < 1 || w.face_refine_flag[static_cast<size_t>(f - 1)] == 1) continue;
      // Faces for which a split neighbour is found are left out of the list.
      if (split_face_neighbor_(f) != 0) continue;
      const auto c = corners(f);
      double u[3];
      unit_normal(c, u);
      add_face(list, f, u, 1.0);
      if (holds(c, b)) {
        int32_t e, cls;
        face_pair(f, 1, e, cls);
        // One such face on the edge is enough to set stop. The loop still runs on, so the list and
        // sum_b are complete when the caller reads them.
        if (cls == 1 || cls == 2) stop = 1;
        for (int i = 0; i < 3; ++i) list.sum_b[i] += u[i];
      }
    }
}

void init_smoothing_normal_(int32_t a, int32_t b, int32_t part, double alpha, int32_t group,
                            const double* reference, const SmoothingWork& w,
                            SmoothingFaceList& list, EdgeEndNormal& out) {
  // m is the common axis direction of both ends, with length 0 when neither has one. e points from
  // b to a, so a region with a large positive product with e faces out past the end of the edge.
  double m[3], e[3], m_length = 0.0, l = 0.0;
  for (int i = 0; i < 3; ++i) {
    m[i] = w.csys_axis[3 * static_cast<size_t>(a - 1) + i] +
           w.csys_axis[3 * static_cast<size_t>(b - 1) + i];
    e[i] = xyz(a)[i] - xyz(b)[i];
  }
  normalize_(m, m_length);
  normalize_(e, l);
  out.excluded = 0;
  if (group != 0) {
    int32_t stop = 0;
    init_smoothing_face_list_split_(b, group, w, list, stop);
    // An arc of 100 tells the caller not to curve this end. The normal and the mode in out keep
    // the values they came in with.
    if (stop == 1) {
      out.arc = 100.0;
      for (int i = 0; i < 3; ++i) out.edge_face[i] = list.sum_b[i];
      return;
    }
  } else {
    init_smoothing_face_list_no_split_(a, b, part, w, list);
  }
  const size_t n = list.faces.size();
  auto u = [&](size_t i) { return &list.normals[3 * i]; };
  // Regions: flood 1 from the first face, flood 2 from the first left over, the rest 3.
  std::vector<int32_t>& label = list.labels;
  // clear() does not touch the labels, so they are sized and zeroed here for the current list.
  label.assign(n, 0);
  const double cos_alpha = std::cos(alpha);
  auto flood = [&](int32_t mark) {
    // Passes repeat until one adds nothing, so membership spreads from face to face and a region
    // can turn by more than alpha in total. In flood 2 the faces of region 1 are tested again but
    // add nothing, since flood 1 ended with none left to join them.
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t i = 0; i < n; ++i) {
        if (label[i] == 0) continue;
        for (size_t j = 0; j < n; ++j) {
          if (label[j] != 0) continue;
          const double d = dot_(u(i), u(j));
          // Faces join when the angle between them is below alpha: for 30 degrees the bound is
          // 0.866, so a 20 degree bend (0.940) joins and a 40 degree bend (0.766) does not. The
          // second test joins nearly parallel normals for a tiny alpha too, and opposite ones,
          // whose sign is settled in the sums.
          if (cos_alpha < d || std::abs(d) > 0.999) label[j] = mark, changed = true;
        }
      }
    }
  };
  if (n > 0) {
    label[0] = 1;
    flood(1);
    const auto left = std::find(label.begin(), label.end(), 0);
    if (left != label.end()) {
      *left = 2;
      flood(2);
    }
    for (auto& x : label)
      if (x == 0) x = 3;
  }
  // Flatness of each region.
  double low[4] = {0, 1.0, 1.0, 1.0};
  // low is the smallest dot product between two faces of a region: near 1 when flat, lower the
  // more it bends. A region without faces keeps 1.0.
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j)
      if (label[i] == label[j]) low[label[i]] = std::min(low[label[i]], dot_(u(i), u(j)));
  // 0.999 is a bend of about 2.6 degrees. This has to be tested before low is overwritten with 2.0
  // below.
  if ((std::min({low[1], low[2], low[3]}) > 0.999 || n == 0) && out.mode == 0) out.mode = 1;
  // Oriented region sums.
  double s[4][3] = {};
  int32_t count[4] = {};
  for (size_t i = 0; i < n; ++i) {
    const int32_t r = label[i] <= 2 ? label[i] : 3;
    // Turning a normal towards the running sum stops opposite normals from cancelling. The first
    // face meets a zero sum and keeps its sign.
    const double sign = dot_(s[r], u(i)) < 0.0 ? -1.0 : 1.0;
    for (int k = 0; k < 3; ++k) s[r][k] += sign * list.weights[i] * u(i)[k];
    ++count[r];
  }
  for (int r = 1; r <= 3; ++r) {
    // With an axis present, each region normal loses its part along the axis and so stands
    // perpendicular to it.
    if (m_length != 0.0) {
      const double along = dot_(s[r], m);
      for (int k = 0; k < 3; ++k) s[r][k] -= along * m[k];
    }
    normalize_(s[r], l);
  }
  // Regions standing across the edge.
  const double t = std::max(0.8, 1.01 * std::sin(alpha));
  // The threshold is 0.8 for an alpha of 30 degrees, as 1.01 * 0.5 is smaller, and about 0.875 for
  // 60 degrees. At 0.8 a region is dropped when its normal lies within about 37 degrees of e.
  bool excluded[4] = {};
  for (int r = 1; r <= 3; ++r) {
    // A dot product cannot reach 2.0, so a dropped region loses to one that keeps its value. A
    // region that folds by more than 90 degrees is set back the same way, but is not marked
    // excluded.
    if (dot_(s[r], e) > t) excluded[r] = true, low[r] = 2.0;
    if (low[r] < 0.0) low[r] = 2.0;
  }
  int chosen = 1;
  // Mode 2 takes the region closest to the reference without looking at low, and reads the
  // pointer, which must then be valid. Otherwise the most strongly bent region wins; ties go to
  // the lower number in both cases.
  if (out.mode == 2) {
    const double d1 = dot_(s[1], reference), d2 = dot_(s[2], reference), d3 = dot_(s[3], reference);
    const double best = std::max({d1, d2, d3});
    chosen = d1 == best ? 1 : d2 == best ? 2 : 3;
  } else {
    for (int r = 2; r <= 3; ++r)
      if (low[r] < low[chosen]) chosen = r;
  }
  double normal[3] = {s[chosen][0], s[chosen][1], s[chosen][2]};
  const int32_t chosen_count = count[chosen];
  // Creases: the first rule that applies.
  bool perpendicular[4] = {};
  // 0.2 allows about 11.5 degrees off a right angle. Regions without faces are kept out by the
  // count.
  for (int r = 1; r <= 3; ++r)
    perpendicular[r] = std::abs(dot_(normal, s[r])) < 0.2 && count[r] > 0;
  // With two regions perpendicular to the chosen one, the normal becomes the direction at right
  // angles to both, turned to the side of the chosen region. At a box corner with normals x and y
  // for the other two, the result is z.
  auto crossed = [&](int p, int q, int check) {
    cross_(s[p], s[q], normal);
    if (dot_(s[check], normal) < 0.0)
      for (double& x : normal) x = -x;
  };
  // v must be a unit vector. Taking out the part along it puts the normal into the surface plane
  // of that region, but also shortens it, hence the normalization that follows.
  auto remove = [&](const double* v) {
    const double along = dot_(normal, v);
    for (int k = 0; k < 3; ++k) normal[k] -= along * v[k];
  };
  if (perpendicular[1] && perpendicular[2])
    crossed(1, 2, 3);
  else if (perpendicular[2] && perpendicular[3])
    crossed(2, 3, 1);
  else if (perpendicular[3] && perpendicular[1])
    crossed(3, 1, 2);
  else if (perpendicular[1])
    remove(s[1]);
  else if (perpendicular[2])
    remove(s[2]);
  else if (perpendicular[3])
    remove(s[3]);
  normalize_(normal, l);
  // A chosen region of up to three faces is also made perpendicular to the dropped regions; a
  // larger one is left as it is.
  if (chosen_count <= 3) {
    for (int r = 1; r <= 3; ++r)
      if (excluded[r]) remove(s[r]);
    normalize_(normal, l);
  }
  out.excluded = excluded[1] || excluded[2] || excluded[3] ? 1 : 0;
  const double d = std::abs(dot_(normal, e));
  // An edge perpendicular to the normal gives arc 0, and a product of 0.5 gives 2 * 30 degrees, or
  // 1.047. From 1 upwards pi is set directly, as rounding could take the value out of the range of
  // std::asin.
  out.arc = d < 1.0 ? 2.0 * std::asin(d) : std::numbers::pi;
  for (int k = 0; k < 3; ++k) out.normal[k] = normal[k], out.edge_face[k] = list.sum_b[k];
  normalize_(out.edge_face, l);
}
