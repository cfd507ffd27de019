// Contact points of the model build: the quadrature points of every face
// that has contact triangles, each given to the first triangle of its face
// that contains it, with its parametric position, weight and the element
// edges it lies next to. Pass 1 counts the points, pass 2 stores them.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <unordered_set>

#include "contact/contact_geometry.h"
#include "contact/contact_surfaces.h"
#include "contact_commands.h"
#include "contact_records.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_setup_services.h"
#include "numerics.h"

namespace {

// A point belongs to a triangle when none of its three scaled distances to
// the triangle's edges is below this.
constexpr double kInsideTolerance = -0.0001;
// A corner whose node normal is within this cosine of the face normal is
// never a folded corner.
constexpr double kFlatCornerCosine = 0.9;
// Cosine between two exterior face normals below which the surface folds
// back at the corner.
constexpr double kFoldCosine = -0.1;
// Folded-corner edge references.
constexpr int32_t kFoldedCorner = -1;

// Message 166 for the first command whose ID an earlier command has.
void check_contact_ids() {
  const int32_t n = ig(kContactCount);
  if (n < 2 || db_capacity(kPoolI, slot::ip_csup_idat) < int64_t{csup_idat::kWords} * n) return;
  std::unordered_set<int32_t> seen;
  seen.reserve(static_cast<size_t>(n));
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t id =
        db_at(slot::ip_csup_idat, int64_t{csup_idat::kWords} * (k - 1) + csup_idat::kContactId);
    if (!seen.insert(id).second)
      error0_(kKeywordContact, k, csup_card_line_(k, 1), 1, kMsgMultiplyDefinedContactId, 1);
  }
}

const double* node_x(int32_t n) {
  return &db_at(slot::ip_node_coord, 3LL * n - 2);
}
const double* face_normal(int32_t f) {
  return &db_at(slot::ip_face_norm, 3LL * f - 2);
}
int32_t face_corner(int32_t f, int32_t k) {
  return db_at(slot::ip_face_1, 6LL * (f - 1) + k);
}
bool face_exterior(int32_t f) {
  return db_at(slot::ip_face_ext, f) != 0;
}

void store_areas() {
  const int32_t ntri = ig(kContactTriangleCount);
  for (int32_t t = 1; t <= ntri; ++t) {
    const int32_t* n = &db_at(slot::ip_csup_conn, 3LL * t - 2);
    double normal[3], area;
    csup_triangle_normal_and_area_(node_x(n[0]), node_x(n[1]), node_x(n[2]), normal, area);
    db_at(slot::ip_csup_area, t) = static_cast<float>(area);
  }
}

// round(a / b) for a >= b >= 0, bounded far above the largest rule.
int32_t length_ratio(double a, double b) {
  if (!(b > 0.0)) return a > 0.0 ? 1000 : 1;
  const double r = a / b;
  if (!std::isfinite(r)) return 1000;
  return static_cast<int32_t>(std::lround(std::clamp(r, 1.0, 1000.0)));
}

// Direction multipliers of a quadrilateral face from the lengths of its two
// mid-lines (level 3 and above): the longer direction gets their ratio.
void quadrilateral_multipliers(int32_t f, int32_t level, int32_t& k1, int32_t& k2) {
  k1 = k2 = 1;
  if (level < 3) return;
  const double *x1 = node_x(face_corner(f, 1)), *x2 = node_x(face_corner(f, 2));
  const double *x3 = node_x(face_corner(f, 3)), *x4 = node_x(face_corner(f, 4));
  double e1[3], e2[3];
  for (int i = 0; i < 3; ++i) {
    e1[i] = (x2[i] + x3[i]) - (x1[i] + x4[i]);
    e2[i] = (x3[i] + x4[i]) - (x1[i] + x2[i]);
  }
  const double l1 = std::sqrt(dot_(e1, e1)), l2 = std::sqrt(dot_(e2, e2));
  if (l2 < l1)
    k1 = length_ratio(l1, l2);
  else
    k2 = length_ratio(l2, l1);
}

// Edge-table index of the local edge of the face's first element that joins
// corners a and b (either direction); 0 when the element has no such edge.
int32_t element_edge_between(int32_t element, int32_t cls, int32_t a, int32_t b) {
  const int32_t edges = class_edge_count(cls);
  for (int32_t k = 1; k <= edges; ++k) {
    const int32_t g = element_edge_(k, element, cls);
    if (g < 1) continue;
    const int32_t p = db_at(slot::ip_edge_1, 6LL * (g - 1) + 1);
    const int32_t q = db_at(slot::ip_edge_1, 6LL * (g - 1) + 2);
    if ((p == a && q == b) || (p == b && q == a)) return g;
  }
  return 0;
}

// Node shared by two edges of the edge table; 0 when none.
int32_t shared_node(int32_t g, int32_t h) {
  const int32_t a[2] = {db_at(slot::ip_edge_1, 6LL * (g - 1) + 1),
                        db_at(slot::ip_edge_1, 6LL * (g - 1) + 2)};
  const int32_t b[2] = {db_at(slot::ip_edge_1, 6LL * (h - 1) + 1),
                        db_at(slot::ip_edge_1, 6LL * (h - 1) + 2)};
  for (int32_t p : a)
    if (p == b[0] || p == b[1]) return p;
  return 0;
}

// The surface folds back at corner node p of exterior face f: p's normal
// leaves the face normal by more than the flat-corner cosine and some
// exterior face at p faces against f.
bool folded_corner(int32_t f, int32_t p) {
  const double* nf = face_normal(f);
  if (dot_(&db_at(slot::ip_node_norm, 3LL * p - 2), nf) >= kFlatCornerCosine) return false;
  double v = 1.0;
  const int32_t end = db_at(slot::ip_node_face_ptr, p + 1);
  for (int32_t j = db_at(slot::ip_node_face_ptr, p); j < end; ++j) {
    const int32_t g = db_at(slot::ip_node_face_list, j);
    if (face_exterior(g)) v = std::min(v, dot_(nf, face_normal(g)));
  }
  return v < kFoldCosine;
}

// The per-face work list: the face's points and which of them are still free.
struct FaceWork {
  FacePointList list;
  bool free[kMaxFacePoints];
  int32_t edge_of_code[5];  // edge-table index of edge codes 1..4 (0: none)
  int32_t corner_node[4];   // fold test cache: corner node, 0 = unused
  int8_t corner_folded[4];
};

std::unique_ptr<FaceWork> face_work() {
  try {
    return std::make_unique<FaceWork>();
  } catch (const std::bad_alloc&) {
    stop_build("Allocation would exceed memory limit");
  }
}

// Builds the point list of face f and maps its edge codes to element edges.
void build_face_points(int32_t f, std::span<const int32_t> accuracy, FaceWork& w) {
  const int64_t at = 2LL * (f - 1);
  const int32_t level = at + 1 < static_cast<int64_t>(accuracy.size()) ? accuracy[at] : 0;
  const int32_t sharp = at + 1 < static_cast<int64_t>(accuracy.size()) ? accuracy[at + 1] : 0;
  const int32_t code = db_at(slot::ip_face_1, 6LL * (f - 1) + 5);
  const bool triangle = is_triangle_face_type(code);
  int32_t k1 = 1, k2 = 1;
  if (triangle)
    k1 = k2 = std::max(level - 1, 1);
  else
    quadrilateral_multipliers(f, level, k1, k2);
  csup_face_quad_list_(code, k1, k2, level, sharp, face_exterior(f) ? 1 : 0, w.list);

  // Edge code k joins corners k and k + 1 (corner 1 after the last).
  const int32_t pair = db_at(slot::ip_face_2, f);
  const int32_t element = db_at(slot::ip_face_3, 2LL * pair - 1);
  const int32_t cls = db_at(slot::ip_face_3, 2LL * pair);
  const int32_t corners = triangle ? 3 : 4;
  w.edge_of_code[0] = 0;
  for (int32_t k = 1; k <= 4; ++k)
    w.edge_of_code[k] = k > corners ? 0
                                    : element_edge_between(element, cls, face_corner(f, k),
                                                           face_corner(f, k % corners + 1));
  for (int32_t i = 0; i < w.list.count; ++i) {
    FacePoint& p = w.list.points[i];
    for (int32_t& e : p.edge) e = e >= 1 && e <= 4 ? w.edge_of_code[e] : 0;
    w.free[i] = true;
  }
  std::fill(std::begin(w.corner_node), std::end(w.corner_node), 0);
}

// Edge references of a point of face f: a corner point where the surface
// folds back gets (-1, 0).
void point_edges(int32_t f, const FacePoint& p, FaceWork& w, int32_t out[2]) {
  out[0] = p.edge[0];
  out[1] = p.edge[1];
  if (out[0] == 0 || out[1] == 0 || !face_exterior(f)) return;
  const int32_t node = shared_node(out[0], out[1]);
  if (node == 0) return;
  int32_t slot = 0;
  while (slot < 4 && w.corner_node[slot] != 0 && w.corner_node[slot] != node) ++slot;
  if (slot == 4) slot = 0;  // never more than four corners
  if (w.corner_node[slot] != node) {
    w.corner_node[slot] = node;
    w.corner_folded[slot] = folded_corner(f, node) ? 1 : 0;
  }
  if (w.corner_folded[slot] != 0) {
    out[0] = kFoldedCorner;
    out[1] = 0;
  }
}

// Scaled distance of p from the edge (a, b) of a triangle, positive on the
// side of the third corner of a counter-clockwise triangle.
double edge_distance(double xp, double yp, double xa, double ya, double xb, double yb,
                     double scale) {
  const double dx = xb - xa, dy = ya - yb;
  return ((xp - xb) * dy + (yp - yb) * dx) * (2.0 * scale) / (dx * dx + dy * dy);
}

bool inside(const float* c, const FacePoint& p, double scale) {
  const double x1 = c[0], y1 = c[1], x2 = c[2], y2 = c[3], x3 = c[4], y3 = c[5];
  return edge_distance(p.xi, p.eta, x2, y2, x3, y3, scale) >= kInsideTolerance &&
         edge_distance(p.xi, p.eta, x3, y3, x1, y1, scale) >= kInsideTolerance &&
         edge_distance(p.xi, p.eta, x1, y1, x2, y2, scale) >= kInsideTolerance;
}

// Points first .. last of one face: when their weights sum to more than 1
// (sharp-edge points), they are scaled back to 1.
void normalise_weights(int64_t first, int64_t last) {
  double sum = 0.0;
  for (int64_t k = first; k <= last; ++k) sum += db_at(slot::ip_csup_qw, k);
  if (sum <= 1.0) return;
  for (int64_t k = first; k <= last; ++k) db_at(slot::ip_csup_qw, k) /= sum;
}

}  // namespace

void init_csup_2_(int32_t pass, std::span<const int32_t> accuracy, int64_t& points) {
  if (pass == 1) check_contact_ids();
  store_areas();
  const int32_t ntri = ig(kContactTriangleCount);
  const bool fill = pass == 2;
  if (fill) db_at(slot::ip_csup_ptr_pene, 1) = 1;
  std::unique_ptr<FaceWork> work = face_work();
  FaceWork& w = *work;
  int64_t k = 0, face_first = 1;
  int32_t face = 0;
  bool triangle = false;
  for (int32_t t = 1; t <= ntri; ++t) {
    const int32_t f = db_at(slot::ip_csup_face, t);
    if (f != face) {
      if (fill && face != 0) normalise_weights(face_first, k);
      build_face_points(f, accuracy, w);
      face = f;
      face_first = k + 1;
      triangle = is_triangle_face_type(db_at(slot::ip_face_1, 6LL * (f - 1) + 5));
    }
    const float* corners = &db_at(slot::ip_csup_parloc, 6LL * t - 5);
    for (int32_t i = 0; i < w.list.count; ++i) {
      if (!w.free[i]) continue;
      const FacePoint& p = w.list.points[i];
      if (!inside(corners, p, w.list.scale)) continue;
      w.free[i] = false;
      ++k;
      if (!fill) continue;
      db_at(slot::ip_csup_xi, 3 * k - 2) = p.xi;
      db_at(slot::ip_csup_xi, 3 * k - 1) = p.eta;
      db_at(slot::ip_csup_xi, 3 * k) = triangle ? 1.0 - p.xi - p.eta : 0.0;
      db_at(slot::ip_csup_qw, k) = p.weight;
      int32_t edges[2];
      point_edges(f, p, w, edges);
      db_at(slot::ip_csup_p2e, 2 * k - 1) = edges[0];
      db_at(slot::ip_csup_p2e, 2 * k) = edges[1];
    }
    // The pointer array holds k + 1 as a 32-bit integer.
    if (k >= std::numeric_limits<int32_t>::max())
      stop_build("Integer overflow when calculating the amount of memory to allocate");
    if (fill) db_at(slot::ip_csup_ptr_pene, t + 1) = static_cast<int32_t>(k + 1);
  }
  if (fill && face != 0) normalise_weights(face_first, k);
  if (pass == 1) points = k;
}
