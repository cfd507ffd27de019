// Curving of the generated edge and face nodes of higher-order elements onto
// the smooth surface through their corners: circular arcs (quadratic edges)
// and their parabolic stand-in (cubic edges) that agree with the
// feature-aware normals at both ends, a through-thickness relaxation inside
// interior smoothing regions, and the interior nodes of curved faces.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "mesh_setup.h"
#include "model/build/build_internal.h"
#include "model/topology/node_smoothing.h"
#include "numerics.h"

namespace {

constexpr int kRelaxationSweeps = 10;
constexpr int32_t kOppositeFace[6] = {2, 1, 4, 3, 6, 5};
// Rows of opposite faces run against each other: entry j of one pairs with entry 5 - j of the
// other, as 17 with 18 for faces 1 and 2. relaxation_sums relies on this, so a row cannot be
// reordered alone.
constexpr int32_t kHexqFaceEdgeNode[6][4] = {{17, 16, 20, 12}, {10, 19, 14, 18}, {9, 18, 13, 17},
                                             {20, 15, 19, 11}, {12, 11, 10, 9},  {13, 14, 15, 16}};
constexpr int32_t kHexcFaceEdgeNode[6][8] = {
    {25, 26, 24, 23, 32, 31, 15, 16}, {11, 12, 29, 30, 20, 19, 28, 27},
    {9, 10, 27, 28, 18, 17, 26, 25},  {31, 32, 22, 21, 30, 29, 13, 14},
    {16, 15, 14, 13, 12, 11, 10, 9},  {17, 18, 19, 20, 21, 22, 23, 24}};
// Edge nodes (face-local 5..12) whose thirds cross at each interior node 13..16.
constexpr int32_t kQuadFaceRows[4][4] = {
    {5, 10, 12, 7}, {6, 9, 7, 12}, {9, 6, 8, 11}, {10, 5, 11, 8}};

bool splitting() {
  return ig(kNodeSplitting) > 0;
}
// Zero stays zero and a node without a master stands for itself, so split copies share one set of
// results.
int32_t master(int32_t v) {
  if (v == 0 || !splitting()) return v;
  const int32_t m = db_at(slot::ip_split_n2m, v);
  return m != 0 ? m : v;
}
double* x(int32_t v) {
  return &db_at(slot::ip_node_coord, 3LL * v - 2);
}
double* x0(int32_t v) {
  return &db_at(slot::ip_node_ini_coord, 3LL * v - 2);
}
const double* node_normal(int32_t v) {
  return &db_at(slot::ip_node_norm, 3LL * v - 2);
}
// Node 0 would wrap to a huge index, so callers test optional nodes before using this.
size_t at(int32_t v) {
  return static_cast<size_t>(v - 1);
}
// Rounding can push the dot product of two unit vectors just past 1, where acos would give NaN.
double clamped_acos(double d) {
  return d >= 1.0 ? 0.0 : d <= -1.0 ? std::numbers::pi : std::acos(d);
}
// The smaller of a and b; a NaN a gives b.
double smaller(double a, double b) {
  // std::min returns a when b is NaN because the comparison fails, so a NaN on either side is
  // ignored.
  return a != a ? b : std::min(a, b);
}
int32_t split_group(int32_t v) {
  return splitting() ? db_at(slot::ip_split_n2g, 2LL * v) : 0;
}
int32_t edge_part(int32_t g) {
  // Only the first element of the edge is asked, so an edge between two parts counts for the part
  // listed first.
  const int64_t p = db_at(slot::ip_edge_2, g);
  return element_pid_(db_at(slot::ip_edge_3, 2 * p - 1), db_at(slot::ip_edge_3, 2 * p));
}

// Unit normal of face f from the current coordinates (corner 3 for a missing 4).
double face_unit_normal(int32_t f, double* u) {
  int32_t c[4];
  for (int k = 0; k < 4; ++k) c[k] = db_at(slot::ip_face_1, 6LL * (f - 1) + k + 1);
  if (c[3] == 0) c[3] = c[2];
  double d1[3], d2[3], l = 0.0;
  for (int i = 0; i < 3; ++i) d1[i] = x(c[2])[i] - x(c[0])[i], d2[i] = x(c[3])[i] - x(c[1])[i];
  // Crossing the diagonals brings in all four corners, also of a warped face. The unit square in
  // the xy plane gives (0, 0, 2) before normalising, twice its area.
  cross_(d1, d2, u);
  return normalize_(u, l);
}

// The curved positions of one edge; false when the edge stays straight.
bool curve_edge(SmoothingWork& w, int32_t nf, int32_t g, SmoothingFaceList& list) {
  auto word = [g](int k) { return db_at(slot::ip_edge_1, 6LL * (g - 1) + k); };
  const int32_t a = master(word(1)), b = master(word(2)), m1 = master(word(3)),
                m2 = master(word(4));
  const int32_t order = word(6);
  double d[3], length = 0.0;
  for (int i = 0; i < 3; ++i) d[i] = x(a)[i] - x(b)[i];
  normalize_(d, length);
  if (length > std::min(w.edge_limit[at(a)], w.edge_limit[at(b)])) return false;
  if (w.refine_flag[at(a)] == 1 && w.refine_flag[at(b)] == 1) return false;
  if (m1 <= nf) return false;
  if (splitting()) {
    const int32_t m = db_at(slot::ip_split_n2m, word(3));
    if ((m != 0 && m <= nf) || w.node_curved[at(m1)] == 1) return false;
  }
  // Set before the angle tests below: with splitting on, a later edge that shares this master node
  // is turned away even if this one ends up straight.
  w.node_curved[at(m1)] = 1;
  if (order == 3 && m2 != 0) w.node_curved[at(m2)] = 1;
  const int32_t part = edge_part(g);
  const double alpha = smaller(w.smooth_angle[at(a)], w.smooth_angle[at(b)]);
  const double zero[3] = {0, 0, 0};
  EdgeEndNormal na, nb;
  init_smoothing_normal_(a, b, part, alpha, split_group(a), zero, w, list, na);
  init_smoothing_normal_(b, a, part, alpha, split_group(b), zero, w, list, nb);
  const double* edge_face = nb.edge_face;
  // When just one end returns mode 1, it is computed again in mode 2 with the other end's normal
  // as reference. That needs both first results, so the two calls above cannot be merged with this
  // step.
  if (na.mode == 1 && nb.mode == 0) {
    na.mode = 2;
    init_smoothing_normal_(a, b, part, alpha, split_group(a), nb.normal, w, list, na);
    edge_face = na.edge_face;
  } else if (na.mode == 0 && nb.mode == 1) {
    nb.mode = 2;
    init_smoothing_normal_(b, a, part, alpha, split_group(b), na.normal, w, list, nb);
    edge_face = nb.edge_face;
  }
  if (w.angle_match[at(a)] == 0 && w.angle_match[at(b)] == 0) {
    // An excluded end takes the larger arc, so its own smaller value does not cap phi in the
    // minimum below.
    if (na.excluded == 1) na.arc = std::max(na.arc, nb.arc);
    if (nb.excluded == 1) nb.arc = std::max(na.arc, nb.arc);
  }
  const double theta = clamped_acos(dot_(na.normal, nb.normal));
  if (theta > alpha || std::abs(na.arc) > alpha || std::abs(nb.arc) > alpha) return false;
  double phi = std::min({theta, na.arc, nb.arc});
  // d points from b to a, so normals that spread apart along the edge give a positive phi and a
  // bulge along the mean normal; normals that lean together flip the sign.
  if (dot_(na.normal, d) - dot_(nb.normal, d) < 0.0) phi = -phi;
  if (std::abs(phi) >= alpha) return false;
  double mean[3], l = 0.0;
  for (int i = 0; i < 3; ++i) mean[i] = 0.5 * (na.normal[i] + nb.normal[i]);
  normalize_(mean, l);
  // If the mean normal is almost perpendicular to edge_face, the edge is not rejected: its nodes
  // go to their places on the straight chord.
  if (std::abs(dot_(mean, edge_face)) < 0.1) phi = 0.0;
  if (order == 2) {
    // Height of a circular arc over its chord, with radius length / (2 sin(phi/2)). Length 2 and
    // phi of 90 degrees give radius 1.414 and height 0.414. A negative phi gives a negative
    // height, and phi = 0 is split off because it would divide zero by zero.
    const double r =
        phi == 0.0 ? 0.0 : length * (1.0 - std::cos(phi / 2)) / (2.0 * std::sin(phi / 2));
    for (int i = 0; i < 3; ++i) x(m1)[i] = 0.5 * (x(a)[i] + x(b)[i]) + r * mean[i];
  } else if (order == 3) {
    // A parabola that leaves the chord at slope phi/2 has height phi length / 9 at both third
    // points, so one k serves both nodes. Length 3 and phi 0.3 give 0.1.
    const double k = phi * length / 9.0;
    for (int i = 0; i < 3; ++i) {
      x(m1)[i] = (2.0 * x(a)[i] + x(b)[i]) / 3.0 + k * mean[i];
      if (m2 != 0) x(m2)[i] = (x(a)[i] + 2.0 * x(b)[i]) / 3.0 + k * mean[i];
    }
  } else {
    return false;
  }
  for (int32_t m : {m1, order == 3 ? m2 : 0}) {
    if (m == 0) continue;
    double* disp = &w.node_disp[3 * at(m)];
    // The move must be taken before x0 is overwritten below; relaxation_sums reads it later from
    // node_disp.
    for (int i = 0; i < 3; ++i) disp[i] = x(m)[i] - x0(m)[i];
    if (w.csys_flag[at(m)] == 1 && w.csys_type == 2) {
      // Cylindrical system: only the radial part of the move is kept.
      const double* c = &w.csys_axis[3 * at(m)];
      double r[3];
      for (int i = 0; i < 3; ++i) r[i] = x0(m)[i] - w.csys_origin[3 * at(m) + i];
      // Removing the part along the axis leaves r pointing straight out from the axis through the
      // node's initial position.
      const double along = dot_(r, c);
      for (int i = 0; i < 3; ++i) r[i] -= along * c[i];
      normalize_(r, l);
      const double radial = dot_(disp, r);
      for (int i = 0; i < 3; ++i) disp[i] = radial * r[i], x(m)[i] = x0(m)[i] + disp[i];
    }
    for (int i = 0; i < 3; ++i) x0(m)[i] = x(m)[i];
  }
  return true;
}

// Split copies take the coordinates of their master nodes.
void follow_masters() {
  if (!splitting()) return;
  for (int32_t n = 1; n <= ig(kNodeCount); ++n) {
    const int32_t m = db_at(slot::ip_split_n2m, n);
    if (m <= 0) continue;
    for (int i = 0; i < 3; ++i) x(n)[i] = x(m)[i], x0(n)[i] = x0(m)[i];
  }
}

// Corners come first, from the exterior faces, because the edge loop then passes the flag on to
// the inner nodes of edges with both ends flagged.
void flag_feature_nodes(SmoothingWork& w) {
  std::fill(w.node_feature.begin(), w.node_feature.end(), 0);
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
    if (db_at(slot::ip_face_ext, f) != 1) continue;
    double u[3];
    face_unit_normal(f, u);
    for (int k = 1; k <= 4; ++k) {
      const int32_t v = db_at(slot::ip_face_1, 6LL * (f - 1) + k);
      // A cosine below 0.9 means the node normal is more than about 26 degrees off the face
      // normal. The absolute value makes the sense of the normals irrelevant.
      if (v != 0 && std::abs(dot_(node_normal(v), u)) < 0.9) w.node_feature[at(v)] = 1;
    }
  }
  for (int32_t g = 1; g <= ig(kEdgeCount); ++g) {
    auto word = [g](int k) { return db_at(slot::ip_edge_1, 6LL * (g - 1) + k); };
    if (w.node_feature[at(word(1))] != 1 || w.node_feature[at(word(2))] != 1) continue;
    for (int k = 3; k <= 4; ++k)
      if (word(k) != 0) w.node_feature[at(word(k))] = 1;
  }
}

bool boundary_face(int32_t f) {
  const int32_t first = db_at(slot::ip_face_2, f), pairs = db_at(slot::ip_face_2, f + 1) - first;
  // A face with one element is still inside the body if node splitting finds a neighbour for it.
  if (pairs == 1) return !(splitting() && split_face_neighbor_(f) != 0);
  const int64_t p = first, q = first + pairs - 1;
  const int32_t e1 = db_at(slot::ip_face_3, 2 * p - 1), c1 = db_at(slot::ip_face_3, 2 * p);
  const int32_t e2 = db_at(slot::ip_face_3, 2 * q - 1), c2 = db_at(slot::ip_face_3, 2 * q);
  // With more elements on the face, the first and last are compared; a change of class or part
  // makes it a boundary.
  return c1 != c2 || element_pid_(e1, c1) != element_pid_(e2, c2);
}

// One relaxation sweep's sums over the faces of the hexq and hexc elements.
void relaxation_sums(const SmoothingWork& w, std::vector<double>& sum, std::vector<double>& count) {
  std::array<int32_t, 64> nodes{};
  for (int32_t cls : {kHexq, kHexc}) {
    const int width = cls == kHexq ? 4 : 8;
    for (int32_t e = 1; e <= ig(kSolidCountFirst + cls - 1); ++e) {
      std::array<int32_t, 6> faces{};
      int32_t count_faces = 0;
      element_face_list_(e, cls, faces, count_faces);
      element_nodes_(e, cls, nodes);
      for (int k = 1; k <= 6; ++k) {
        const int kk = kOppositeFace[k - 1];
        auto row = [&](int face, int j) {
          const int32_t local = cls == kHexq ? kHexqFaceEdgeNode[face - 1][j - 1]
                                             : kHexcFaceEdgeNode[face - 1][j - 1];
          return nodes[static_cast<size_t>(local - 1)];
        };
        double c[3];
        face_unit_normal(faces[static_cast<size_t>(k - 1)], c);
        bool all_interior = true;
        for (int j = 1; j <= width; ++j)
          all_interior = all_interior && w.interior[at(row(k, j))] == 1;
        // A face contributes only when all its edge nodes are flagged interior and it does not
        // separate parts or classes.
        if (!all_interior || boundary_face(faces[static_cast<size_t>(k - 1)])) continue;
        for (int j = 1; j <= width; ++j) {
          int32_t p = row(k, j), q = row(kk, width + 1 - j);
          if (cls == kHexc) p = master(p), q = master(q);
          double v[3], unit[3], l = 0.0;
          for (int i = 0; i < 3; ++i)
            v[i] = w.node_disp[3 * at(q) + i] + w.node_relax_disp[3 * at(q) + i];
          std::copy(v, v + 3, unit);
          normalize_(unit, l);
          const double* n = node_normal(p);
          // The move must point within about 26 degrees of the face normal and lie within about 6
          // degrees of the tangent plane at p; l > 0 drops nodes that did not move.
          const bool across =
              std::abs(dot_(unit, c)) > 0.9 && std::abs(dot_(n, unit)) < 0.1 && l > 0.0;
          if (cls == kHexq) {
            if (!across) continue;
            for (int i = 0; i < 3; ++i) sum[3 * at(p) + i] += v[i];
            count[at(p)] += 1.0;
          } else {
            if (w.node_feature[at(p)] == 1) continue;
            const double along = dot_(v, n);
            // Unlike hexq, a hexc pair is counted even when it is not across. It then adds nothing
            // to the sum but lowers the average.
            count[at(p)] += 1.0;
            if (across)
              for (int i = 0; i < 3; ++i) sum[3 * at(p) + i] += v[i] - along * n[i];
          }
        }
      }
    }
  }
}

// Each sweep reads only the results of the one before, so element order affects them by no more
// than rounding. Coordinates stay fixed until the end, so the face normals do not change between
// sweeps.
void relax_through_thickness(SmoothingWork& w) {
  const auto n = static_cast<size_t>(ig(kNodeCount));
  std::vector<double> sum(3 * n), count(n);
  for (int sweep = 0; sweep < kRelaxationSweeps; ++sweep) {
    std::fill(sum.begin(), sum.end(), 0.0);
    std::fill(count.begin(), count.end(), 0.0);
    relaxation_sums(w, sum, count);
    // Averaging with the old value damps the sweep: a steady mean of 1 gives 0.5, 0.75 and, after
    // ten sweeps, about 0.999. The lower bound of 1 on the count avoids a division by zero for
    // nodes without contributions.
    for (size_t v = 0; v < n; ++v)
      for (int i = 0; i < 3; ++i)
        w.node_relax_disp[3 * v + i] =
            0.5 * w.node_relax_disp[3 * v + i] + 0.5 * sum[3 * v + i] / std::max(count[v], 1.0);
  }
  for (int32_t v = 1; v <= ig(kNodeCount); ++v)
    for (int i = 0; i < 3; ++i) {
      x0(v)[i] += w.node_relax_disp[3 * at(v) + i];
      x(v)[i] = x0(v)[i];
    }
}

// Moves P along d1 or d2 (whichever step is larger) onto the lines through
// l1 along d1 and through l2 along d2, until the steps are below 0.001.
void intersect(double* p, const double* l1, const double* d1, const double* l2, const double* d2,
               int steps) {
  // Zero directions would divide by zero below, so p is then left where it is.
  const double q1 = dot_(d1, d1), q2 = dot_(d2, d2);
  if (q1 == 0.0 || q2 == 0.0) return;
  for (int s = 0; s < steps; ++s) {
    double r1[3], r2[3];
    for (int i = 0; i < 3; ++i) r1[i] = p[i] - l1[i], r2[i] = p[i] - l2[i];
    // Step s1 brings p into the plane through l1 perpendicular to d1, as a fraction of d1: p at 3,
    // l1 at 0 and d1 = 2 on one axis give -1.5, a move of -3. The limit 0.001 is therefore
    // relative to the lengths of d1 and d2.
    const double s1 = -dot_(r1, d1) / q1, s2 = -dot_(r2, d2) / q2;
    for (int i = 0; i < 3; ++i) p[i] += std::abs(s2) < std::abs(s1) ? s1 * d1[i] : s2 * d2[i];
    // The test uses the steps found before this move; if the sweeps run out first, p keeps its
    // last position.
    if (std::max(std::abs(s1), std::abs(s2)) <= 0.001) break;
  }
}

}  // namespace

void curve_edges_(SmoothingWork& w, int32_t nf) {
  SmoothingFaceList list;
  // The result is ignored: an edge that is turned away keeps its nodes where they were.
  for (int32_t g = 1; g <= ig(kEdgeCount); ++g) curve_edge(w, nf, g, list);
}

void place_face_interior_nodes_(const SmoothingWork& w, int32_t nf) {
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
    if (w.face_trim_flag[at(f)] == 1) continue;
    int32_t c[4];
    for (int k = 0; k < 4; ++k) c[k] = db_at(slot::ip_face_1, 6LL * (f - 1) + k + 1);
    if (c[3] == 0) c[3] = c[2];
    double u[3];
    if (face_unit_normal(f, u) == 0.0) continue;
    const int32_t type = db_at(slot::ip_face_1, 6LL * (f - 1) + 6);
    const int64_t first = db_at(slot::ip_face_4, f);
    auto y = [first](int j) { return db_at(slot::ip_face_5, first + j - 1); };
    // The test for an empty list comes first, because y(1) would otherwise read an entry that is
    // not this face's.
    if (db_at(slot::ip_face_4, f + 1) == first || y(1) <= nf) continue;
    auto place = [](int32_t v, const double* p) {
      for (int i = 0; i < 3; ++i) x(v)[i] = x0(v)[i] = p[i];
    };
    if (type == 4) {
      double centre[3], m24[3], m13[3], d1[3], d2[3], p[3];
      for (int i = 0; i < 3; ++i) {
        centre[i] = 0.25 * (x(c[0])[i] + x(c[1])[i] + x(c[2])[i] + x(c[3])[i]);
        m24[i] = 0.5 * (x(y(1))[i] + x(y(3))[i]);
        m13[i] = 0.5 * (x(y(2))[i] + x(y(4))[i]);
        d1[i] = x(y(3))[i] - x(y(1))[i];
        d2[i] = x(y(4))[i] - x(y(2))[i];
      }
      double r1[3], r2[3];
      for (int i = 0; i < 3; ++i) r1[i] = m13[i] - centre[i], r2[i] = m24[i] - centre[i];
      // Both mid lines add their height over the corner plane: heights of 0.1 and 0.2 lift the
      // node by 0.3. The lift is applied to the node's present position, and intersect then
      // corrects it along the two directions.
      const double h = dot_(r1, u) + dot_(r2, u);
      for (int i = 0; i < 3; ++i) p[i] = x(y(5))[i] + h * u[i];
      intersect(p, m24, d1, m13, d2, 100);
      place(y(5), p);
    } else if (type == 5) {
      double p[3];
      for (int i = 0; i < 3; ++i) {
        const double t = (x(c[0])[i] + x(c[1])[i] + x(c[2])[i]) / 3.0;
        double e = 0.0;
        for (int j = 1; j <= 6; ++j) e += x(y(j))[i];
        // The weights 1.5 and -0.5 sum to 1, so a flat, evenly spaced face keeps its centroid.
        // Edge nodes raised by 0.2 on average lift the centre by 0.3.
        p[i] = 1.5 * (e / 6.0) - 0.5 * t;
      }
      place(y(7), p);
    } else if (type == 6) {
      // Face-local nodes: 1-4 corners, 5-12 edge nodes, 13-16 interior nodes.
      auto local = [&](int k) { return k <= 4 ? c[k - 1] : y(k - 4); };
      double centre[3];
      for (int i = 0; i < 3; ++i)
        centre[i] = 0.25 * (x(c[0])[i] + x(c[1])[i] + x(c[2])[i] + x(c[3])[i]);
      for (int node = 13; node <= 16; ++node) {
        // Each row names two edge-node pairs, nearer node first, since l1 and l2 sit one third of
        // the way from the first node to the second.
        const int32_t* r = kQuadFaceRows[node - 13];
        double l1[3], l2[3], d1[3], d2[3], p[3], a1[3], a2[3];
        for (int i = 0; i < 3; ++i) {
          l1[i] = (2.0 * x(local(r[0]))[i] + x(local(r[1]))[i]) / 3.0;
          l2[i] = (2.0 * x(local(r[2]))[i] + x(local(r[3]))[i]) / 3.0;
          d1[i] = x(local(r[1]))[i] - x(local(r[0]))[i];
          d2[i] = x(local(r[3]))[i] - x(local(r[2]))[i];
          a1[i] = l1[i] - centre[i];
          a2[i] = l2[i] - centre[i];
        }
        // A collapsed pair gives no direction, so the node stays put.
        if (dot_(d1, d1) == 0.0 || dot_(d2, d2) == 0.0) continue;
        const double h = dot_(a1, u) + dot_(a2, u);
        for (int i = 0; i < 3; ++i) p[i] = x(local(node))[i] + h * u[i];
        intersect(p, l1, d1, l2, d2, 1000);
        place(local(node), p);
      }
    }
  }
}

// The order matters: curving writes to master nodes, so copies follow before face normals are
// taken; relaxation can move masters apart from their copies, so they follow again; face interior
// nodes come last because they are built from the final edge nodes. The trim flags must be set
// before that last step.
void curve_higher_order_nodes_(SmoothingWork& w, int32_t nf) {
  curve_edges_(w, nf);
  if (command_count(kKeywordTrimHole) > 0) init_trim_hole_smooth_(w.face_trim_flag);
  follow_masters();
  flag_feature_nodes(w);
  relax_through_thickness(w);
  follow_masters();
  place_face_interior_nodes_(w, nf);
}
