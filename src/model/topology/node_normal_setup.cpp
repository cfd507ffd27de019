// Node normals, node areas, corner normals and edge angles of the exterior
// surface in the undeformed model, with the mesh smoothing of generated
// higher-order nodes between the normals and the edge angles.
//
// The corner-normal list is counted from the faces with one element pair and
// filled from the faces flagged exterior; only counted faces are written, so
// the list is never written past the length init_node_normal_1_ returned.
#include <cmath>
#include <vector>

#include "database.h"
#include "globals.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "mesh_setup.h"
#include "model/topology/node_smoothing.h"
#include "model_topology.h"
#include "numerics.h"

namespace {

// Degrees per radian of the edge angles, and the angle written for opposed normals.
constexpr double kDegrees = 57.29579143313326;
constexpr double kOpposedAngle = 180.00003744794446;

int32_t face_word(const DbView<int32_t>& face_1, int32_t f, int k) {
  return face_1(6LL * (f - 1) + k);
}

// Corners of face f: 3 or 4 (corner 4 only when non-zero and not corner 3).
int corner_count(const DbView<int32_t>& face_1, int32_t f) {
  const int32_t c3 = face_word(face_1, f, 3), c4 = face_word(face_1, f, 4);
  return c4 != 0 && c4 != c3 ? 4 : 3;
}

bool one_pair(const DbView<int32_t>& face_2, int32_t f) {
  return face_2(f + 1) == face_2(f) + 1;
}

// c = (x3 - x1) x (x4 - x2), a triangle using corner 3 as corner 4.
void face_normal(const DbView<int32_t>& face_1, const DbView<double>& x, int32_t f, double* c) {
  int32_t n[4];
  for (int k = 0; k < 4; ++k) n[k] = face_word(face_1, f, k + 1);
  if (corner_count(face_1, f) == 3) n[3] = n[2];
  double d1[3], d2[3];
  for (int i = 0; i < 3; ++i) {
    d1[i] = x(3LL * n[2] - 2 + i) - x(3LL * n[0] - 2 + i);
    d2[i] = x(3LL * n[3] - 2 + i) - x(3LL * n[1] - 2 + i);
  }
  cross_(d1, d2, c);
}

// Step 5: normals, areas and corner normals over the exterior faces.
void accumulate_exterior_faces() {
  const int32_t n = ig(kNodeCount), nf = ig(kFaceCount);
  const auto face_1 = db_view(slot::ip_face_1);
  const auto face_2 = db_view(slot::ip_face_2);
  const auto face_4 = db_view(slot::ip_face_4);
  const auto face_5 = db_view(slot::ip_face_5);
  const auto ext = db_view(slot::ip_face_ext);
  const auto x = db_view(slot::ip_node_coord);
  const auto norm = db_view(slot::ip_node_norm);
  const auto area = db_view(slot::ip_node_area);
  const auto ptr = db_view(slot::ip_cnorm_ptr);
  const auto cval = db_view(slot::ip_cnorm_val);
  for (int64_t k = 1; k <= n; ++k) {
    area(k) = 0.0;
    for (int i = 0; i < 3; ++i) norm(3 * k - 2 + i) = 0.0;
  }
  for (int32_t f = 1; f <= nf; ++f) {
    if (ext(f) != 1) continue;
    double u[3], a = 0.0;
    face_normal(face_1, x, f, u);
    normalize_(u, a);
    add_to_node_area_(f, 0.5 * a, area.span());
    const int corners = corner_count(face_1, f);
    auto add = [&](int32_t v) {
      for (int i = 0; i < 3; ++i) norm(3LL * v - 2 + i) += u[i];
    };
    for (int k = 1; k <= corners; ++k) add(face_word(face_1, f, k));
    for (int32_t j = face_4(f); j < face_4(f + 1); ++j) add(face_5(j));
    // A face with two element pairs was not counted: it has no room in the list.
    if (!one_pair(face_2, f)) continue;
    for (int k = 1; k <= corners; ++k) {
      const int32_t v = face_word(face_1, f, k);
      const int64_t p = ptr(v);
      for (int i = 0; i < 3; ++i) cval(3 * p - 2 + i) = u[i];
      ptr(v) = static_cast<int32_t>(p - 1);
    }
  }
  // Step 6: end pointers become start pointers; the normals are normalised.
  for (int64_t k = 1; k <= int64_t{n} + 1; ++k) ptr(k) += 1;
  for (int64_t k = 1; k <= n; ++k) {
    double length = 0.0;
    normalize_(&norm(3 * k - 2), length);
  }
}

// Step 7: split-node groups reconciled by the node splitting.
void reconcile_split_groups() {
  if (ig(kNodeSplitting) <= 0) return;
  std::vector<int32_t> flags(static_cast<size_t>(ig(kNodeCount)), 0);
  node_splitting_3_(flags, db_view(slot::ip_node_norm).span());
}

// Step 10: angle between the two exterior faces at each edge, from the
// initial coordinates.
void edge_angles() {
  const int32_t ne = ig(kEdgeCount);
  // Only surface contact reads the angles (and keeps their array).
  if (db_capacity(kPoolR, slot::ip_edge_sharp) < ne) return;
  const auto face_1 = db_view(slot::ip_face_1);
  const auto face_2 = db_view(slot::ip_face_2);
  const auto edge_1 = db_view(slot::ip_edge_1);
  const auto edge_2 = db_view(slot::ip_edge_2);
  const auto edge_3 = db_view(slot::ip_edge_3);
  const auto x0 = db_view(slot::ip_node_ini_coord);
  const auto norm = db_view(slot::ip_node_norm);
  const auto sharp = db_view(slot::ip_edge_sharp);
  auto has_normal = [&](int32_t v) {
    return norm(3LL * v - 2) != 0.0 || norm(3LL * v - 1) != 0.0 || norm(3LL * v) != 0.0;
  };
  for (int32_t g = 1; g <= ne; ++g) {
    const int32_t a = edge_1(6LL * (g - 1) + 1), b = edge_1(6LL * (g - 1) + 2);
    if (!has_normal(a) || !has_normal(b)) continue;
    double u[2][3];
    int found = 0;
    for (int32_t p = edge_2(g); p < edge_2(g + 1) && found < 2; ++p) {
      const int32_t e = edge_3(2LL * p - 1), c = edge_3(2LL * p);
      std::array<int32_t, 6> faces{};
      int32_t count = 0;
      element_face_list_(e, c, faces, count);
      for (int32_t j = 0; j < count && found < 2; ++j) {
        const int32_t f = faces[static_cast<size_t>(j)];
        if (f < 1 || !one_pair(face_2, f)) continue;
        bool has_a = false, has_b = false;
        for (int k = 1; k <= corner_count(face_1, f); ++k) {
          has_a = has_a || face_word(face_1, f, k) == a;
          has_b = has_b || face_word(face_1, f, k) == b;
        }
        if (!has_a || !has_b) continue;
        double length = 0.0;
        face_normal(face_1, x0, f, u[found]);
        normalize_(u[found], length);
        ++found;
      }
    }
    if (found < 2) continue;
    const double d = dot_(u[0], u[1]);
    sharp(g) = d >= 1.0 ? 0.0 : d <= -1.0 ? kOpposedAngle : std::acos(d) * kDegrees;
  }
}

}  // namespace

void init_node_normal_1_(int32_t& total) {
  const int32_t n = ig(kNodeCount), nf = ig(kFaceCount);
  const auto face_1 = db_view(slot::ip_face_1);
  const auto face_2 = db_view(slot::ip_face_2);
  const auto ptr = db_view(slot::ip_cnorm_ptr);
  for (int64_t k = 1; k <= int64_t{n} + 1; ++k) ptr(k) = 0;
  for (int32_t f = 1; f <= nf; ++f) {
    if (!one_pair(face_2, f)) continue;
    for (int k = 1; k <= corner_count(face_1, f); ++k) ptr(face_word(face_1, f, k)) += 1;
  }
  for (int64_t k = 2; k <= int64_t{n} + 1; ++k) ptr(k) += ptr(k - 1);
  total = ptr(int64_t{n} + 1);
}

void add_to_node_area_(int32_t face, double area, std::span<double> node_area) {
  const auto face_1 = db_view(slot::ip_face_1);
  const auto face_4 = db_view(slot::ip_face_4);
  const auto face_5 = db_view(slot::ip_face_5);
  const int32_t type = face_word(face_1, face, 5);
  // Shares: corners, then the further nodes in runs of (count, share).
  struct Shares {
    int corners;
    double corner;
    int runs[2];
    double run_share[2];
  };
  Shares s{};
  switch (type) {
    case 1:
      s = {3, 0.3333333333333333, {0, 0}, {0, 0}};
      break;
    case 2:
      s = {4, 0.25, {0, 0}, {0, 0}};
      break;
    case 3:
      s = {3, 0.25, {3, 0}, {0.0833, 0}};
      break;
    case 4:
      s = {4, 0.1736111111111111, {4, 1}, {0.06944444444444445, 0.027777777777777776}};
      break;
    case 5:
      s = {3, 0.166666, {6, 1}, {0.066666, 0.1}};
      break;
    case 6:
      s = {4, 0.1111, {8, 4}, {0.0555, 0.0278}};
      break;
    default:
      return;
  }
  for (int k = 1; k <= s.corners; ++k)
    node_area[static_cast<size_t>(face_word(face_1, face, k) - 1)] += s.corner * area;
  int64_t j = face_4(face);
  for (int r = 0; r < 2; ++r)
    for (int i = 0; i < s.runs[r]; ++i, ++j)
      node_area[static_cast<size_t>(face_5(j) - 1)] += s.run_share[r] * area;
}

void init_node_normal_2_(int32_t nf, std::span<const int32_t> first_refine,
                         std::span<const int32_t> second_refine) {
  SmoothingWork work;
  init_smoothing_work_(work);
  init_smoothing_refine_flags_(work, first_refine, second_refine);
  init_smoothing_commands_(work);
  init_smoothing_part_angles_(work);
  accumulate_exterior_faces();
  reconcile_split_groups();
  curve_higher_order_nodes_(work, nf);
  edge_angles();
  const int64_t n3 = 3LL * ig(kNodeCount);
  const auto x = db_view(slot::ip_node_coord);
  const auto x0 = db_view(slot::ip_node_ini_coord);
  for (int64_t k = 1; k <= n3; ++k) x0(k) = x(k);
}
