// Node normals and tributary areas of the exterior surface. Each exterior
// face shares its area out to its nodes with the positive basis at the points
// of its rule; each node gathers the shares of its faces in ascending face
// order through the node-to-face list, so any thread count gives the same
// bits (and the same bits as a serial pass in face order).
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "clocks.h"
#include "database.h"
#include "element_classes.h"
#include "elements_entry.h"
#include "globals.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "numerics.h"
#include "shape_functions.h"
#include "surface_geometry.h"

namespace {

constexpr int64_t kMinParallel = 2048;

// Nodal shares of one face.
struct FaceShares {
  int32_t count = 0;
  int32_t nodes[kMaxFaceNodes];
  double area[kMaxFaceNodes];
  double normal[kMaxFaceNodes][3];
};

// Face rules: points, weights w and the scale s of the parameter domain. The
// quadrilateral constants are single-precision values widened to double.
struct FaceRule {
  int count;
  double pt[9][3];
  double w[9];
  double s;
};
constexpr double kA2 = static_cast<double>(0.57735f);
constexpr double kG3 = static_cast<double>(0.7746f);
constexpr double kW3c = static_cast<double>(0.30864f), kW3e = static_cast<double>(0.49383f),
                 kW3m = static_cast<double>(0.79012f);
constexpr FaceRule kRuleTri1 = {1, {{1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0}}, {1.0}, 0.5};
constexpr FaceRule kRuleQuad2 = {
    4, {{-kA2, -kA2, 0}, {-kA2, kA2, 0}, {kA2, -kA2, 0}, {kA2, kA2, 0}}, {1, 1, 1, 1}, 1.0};
constexpr FaceRule kRuleQuad3 = {9,
                                 {{-kG3, -kG3, 0},
                                  {-kG3, 0, 0},
                                  {-kG3, kG3, 0},
                                  {0, -kG3, 0},
                                  {0, 0, 0},
                                  {0, kG3, 0},
                                  {kG3, -kG3, 0},
                                  {kG3, 0, 0},
                                  {kG3, kG3, 0}},
                                 {kW3c, kW3e, kW3c, kW3e, kW3m, kW3e, kW3c, kW3e, kW3c},
                                 1.0};
constexpr FaceRule kRuleTri6 = {6,
                                {{0.108104, 0.445948, 0.445948},
                                 {0.445948, 0.108104, 0.445948},
                                 {0.445948, 0.445948, 0.108104},
                                 {0.816848, 0.091576, 0.091576},
                                 {0.091576, 0.816848, 0.091576},
                                 {0.091576, 0.091576, 0.816848}},
                                {0.2233815, 0.2233815, 0.2233815, 0.1099517, 0.1099517, 0.1099517},
                                0.5};

const FaceRule& face_rule(int32_t type) {
  switch (type) {
    case 1:
      return kRuleTri1;
    case 2:
      return kRuleQuad2;
    case 3:
    case 5:
      return kRuleTri6;
    default:
      return kRuleQuad3;
  }
}

// The parametric derivatives and positive-basis values of each face type
// at the points of its rule, which depend on the type alone: computed once,
// by the calls a face would make.
struct RuleValues {
  double dn[9][32];
  double b[9][kMaxFaceNodes];
};
const RuleValues& rule_values(int32_t type) {
  static const std::array<RuleValues, 7> table = [] {
    std::array<RuleValues, 7> t{};
    for (int32_t code = 1; code <= 6; ++code) {
      const FaceRule& rule = face_rule(code);
      for (int p = 0; p < rule.count; ++p) {
        double pt[3] = {rule.pt[p][0], rule.pt[p][1], rule.pt[p][2]};
        double values[kMaxFaceNodes];
        if (is_triangle_face_type(code)) {
          shapefun_tri_(values, t[code].dn[p], pt, code);
          shapefun_tri_b_(t[code].b[p], pt, code);
        } else {
          shapefun_quad_(values, t[code].dn[p], pt, code);
          shapefun_quad_b_(t[code].b[p], pt, code);
        }
      }
    }
    return t;
  }();
  return table[type];
}

// The shares of face f (1-based) by its rule; sign -1 reverses the normal.
void face_shares(const NodeNormalArrays& a, int32_t f, FaceShares& s) {
  const int32_t type = a.face1[6LL * (f - 1) + 4];
  s.count = 0;
  if (type < 1 || type > 6) return;
  const int n = kFaceTypeNodes[type];
  get_face_nodes_(f, std::span<int32_t, kMaxFaceNodes>(s.nodes));
  double x[3 * kMaxFaceNodes];
  for (int k = 0; k < n; ++k) {
    const double* p = a.coord + 3LL * (s.nodes[k] - 1);
    x[3 * k] = p[0], x[3 * k + 1] = p[1], x[3 * k + 2] = p[2];
    s.area[k] = 0.0;
    s.normal[k][0] = s.normal[k][1] = s.normal[k][2] = 0.0;
  }
  s.count = n;
  const bool triangle = is_triangle_face_type(type);
  const int rows = triangle ? 10 : 16;
  const double sign = a.face_ext[f - 1] == -1 ? -1.0 : 1.0;
  const FaceRule& rule = face_rule(type);
  const RuleValues& values = rule_values(type);
  for (int p = 0; p < rule.count; ++p) {
    const double* dn = values.dn[p];
    const double* b = values.b[p];
    double t1[3] = {0, 0, 0}, t2[3] = {0, 0, 0};
    for (int k = 0; k < n; ++k)
      for (int d = 0; d < 3; ++d) {
        t1[d] += x[3 * k + d] * dn[k];
        t2[d] += x[3 * k + d] * dn[rows + k];
      }
    double normal[3], length;
    cross_(t1, t2, normal);
    for (double& c : normal) c *= sign;
    normalize_(normal, length);
    const double y = rule.s * rule.w[p] * length;
    for (int k = 0; k < n; ++k) {
      const double share = b[k] * y;
      s.area[k] += share;
      for (int d = 0; d < 3; ++d) s.normal[k][d] += share * normal[d];
    }
  }
}

bool face_counts(const NodeNormalArrays& a, int32_t f) {
  return a.face_static[f - 1] == 0 && a.face_ext[f - 1] != 0;
}

// Work storage kept between updates (grown only when the model grows): the
// index of each counted face among the shares, the shares, and the normal
// and area each static node had when it became static.
struct NormalWork {
  uint64_t model = ~uint64_t{0};
  std::vector<int32_t> slot;
  std::vector<FaceShares> shares;
  std::vector<int32_t> counted;  // the counted faces in order
  std::vector<double> kept_norm, kept_area;
  std::vector<char> was_static;
  std::vector<int32_t> block_first;  // first number of each block of faces
};
NormalWork g_work;

void prepare_work(int64_t nodes, int64_t faces) {
  if (g_work.model != db_reset_count()) {
    g_work.kept_norm.clear();
    g_work.kept_area.clear();
    g_work.was_static.clear();
    g_work.model = db_reset_count();
  }
  if (static_cast<int64_t>(g_work.slot.size()) < faces) g_work.slot.resize(faces);
  if (static_cast<int64_t>(g_work.was_static.size()) < nodes) {
    g_work.kept_norm.resize(3 * nodes, 0.0);
    g_work.kept_area.resize(nodes, 0.0);
    g_work.was_static.resize(nodes, 0);
  }
}

// Numbers the counted faces in face order (slot, and the list of counted
// faces) and forms their shares: counts per fixed block of faces, the blocks'
// first numbers in block order, then each thread of the enclosing region's
// team (or the calling thread alone outside one) numbers an equal run of the
// counted faces and forms their shares, the faces not counted that follow
// each of its faces marked too. Every thread returns the count. Ends with a
// barrier. The block starts are sized before the region (size_numbering).
constexpr int64_t kNumberBlock = 4096;
int64_t numbering_blocks(int64_t faces) {
  return (faces + kNumberBlock - 1) / kNumberBlock;
}
void size_numbering(int64_t faces) {
  std::vector<int32_t>& first = g_work.block_first;
  if (static_cast<int64_t>(first.size()) < numbering_blocks(faces) + 1)
    first.resize(numbering_blocks(faces) + 1);
}
int32_t number_and_share_counted_faces(const NodeNormalArrays& a, int64_t faces) {
  const int64_t blocks = numbering_blocks(faces);
  int32_t* starts = g_work.block_first.data();
#pragma omp for schedule(static)
  for (int64_t b = 0; b < blocks; ++b) {
    int32_t count = 0;
    for (int64_t f = b * kNumberBlock + 1; f <= std::min(faces, (b + 1) * kNumberBlock); ++f)
      count += face_counts(a, static_cast<int32_t>(f)) ? 1 : 0;
    starts[b + 1] = count;
  }
#pragma omp single
  {
    starts[0] = 0;
    for (int64_t b = 0; b < blocks; ++b) starts[b + 1] += starts[b];
    const int32_t counted = starts[blocks];
    if (static_cast<int32_t>(g_work.shares.size()) < counted) {
      g_work.shares.resize(counted);
      g_work.counted.resize(counted);
    }
  }
  const int32_t count = starts[blocks];
  int32_t* slot = g_work.slot.data();
  int32_t* listed = g_work.counted.data();
  FaceShares* shares = g_work.shares.data();
  // This thread's numbers [k0, k1); the first thread also marks the faces
  // before the first counted one.
  const int64_t nt = omp_get_num_threads(), tid = omp_get_thread_num();
  const int32_t k0 = static_cast<int32_t>(count * tid / nt);
  const int32_t k1 = static_cast<int32_t>(count * (tid + 1) / nt);
  if (k0 < k1 || tid == 0) {
    // The block holding number k0 and the face that carries it.
    int64_t f = 1;
    int32_t next = 0;
    if (k0 > 0) {
      const int64_t b = std::upper_bound(starts, starts + blocks + 1, k0) - starts - 1;
      f = b * kNumberBlock + 1;
      next = starts[b];
      for (;; ++f)
        if (face_counts(a, static_cast<int32_t>(f)) && next++ == k0) break;
      next = k0;
    }
    for (; f <= faces; ++f) {
      if (!face_counts(a, static_cast<int32_t>(f))) {
        slot[f - 1] = -1;
        continue;
      }
      if (next == k1) break;  // the next thread's first face
      slot[f - 1] = next;
      listed[next] = static_cast<int32_t>(f);
      face_shares(a, static_cast<int32_t>(f), shares[next]);
      ++next;
    }
  }
#pragma omp barrier
  return count;
}

// The node-to-face list is usable: built, and the faces of every node in it.
bool node_face_list_ready(int64_t nodes) {
  const DbView<int32_t> ptr = db_view(slot::ip_node_face_ptr);
  if (ptr.size() < nodes + 1 || ptr[0] != 1) return false;
  return db_view(slot::ip_node_face_list).size() >= ptr[nodes] - 1;
}

// Start values of node n: zero, a static node's kept values, a free node's
// disc area.
void node_start(const NodeNormalArrays& a, int64_t n, double* v, double& area) {
  v[0] = v[1] = v[2] = 0.0;
  area = 0.0;
  if (a.node_static[n] != 0) {
    if (!g_work.was_static[n]) {
      for (int d = 0; d < 3; ++d) g_work.kept_norm[3 * n + d] = a.norm[3 * n + d];
      g_work.kept_area[n] = a.area[n];
      g_work.was_static[n] = 1;
    }
    for (int d = 0; d < 3; ++d) v[d] = g_work.kept_norm[3 * n + d];
    area = g_work.kept_area[n];
  } else {
    g_work.was_static[n] = 0;
  }
  if (a.node_free[n] == 1) {
    const double r = a.rad[3 * n];
    area = 3.1416 * r * r;
  }
}

// Unit normal, then the projection onto the node's symmetry plane unless the
// normal is within about 11.5 degrees of the plane normal. A static node that
// no counted face touches keeps its normal as it was kept: normalising that
// unit vector again can move it by a rounding step, and a continued run,
// which keeps the normal from its dump, must find the same bits.
void node_finish(const NodeNormalArrays& a, bool planes, int64_t n, double* v) {
  if (a.node_static[n] != 0 && v[0] == g_work.kept_norm[3 * n] &&
      v[1] == g_work.kept_norm[3 * n + 1] && v[2] == g_work.kept_norm[3 * n + 2])
    return;
  double length;
  normalize_(v, length);
  if (!planes) return;
  const int32_t plane = a.symm_node[n];
  if (plane < 1 || plane > 3) return;
  const double* p = a.symm_dir + 3 * (plane - 1);
  const double d = dot_(v, p);
  if (std::abs(d) >= 0.98) return;
  for (int k = 0; k < 3; ++k) v[k] -= d * p[k];
  normalize_(v, length);
}

}  // namespace

NodeNormalArrays node_normal_arrays_() {
  NodeNormalArrays a;
  const int64_t nodes = ig(kNodeCount), faces = ig(kFaceCount);
  if (db_view(slot::ip_node_norm).size() < 3 * nodes ||
      db_view(slot::ip_node_area).size() < nodes || db_view(slot::ip_node_static).size() < nodes ||
      db_view(slot::ip_node_free).size() < nodes || db_view(slot::ip_node_rad).size() < 3 * nodes ||
      db_view(slot::ip_face_1).size() < 6 * faces || db_view(slot::ip_face_ext).size() < faces ||
      db_view(slot::ip_face_static).size() < faces)
    return a;  // not set up yet: nothing to update
  a.face1 = db_view(slot::ip_face_1).data();
  a.face_static = db_view(slot::ip_face_static).data();
  a.node_static = db_view(slot::ip_node_static).data();
  a.coord = db_view(slot::ip_node_coord).data();
  a.norm = db_view(slot::ip_node_norm).data();
  a.face_ext = db_view(slot::ip_face_ext).data();
  a.area = db_view(slot::ip_node_area).data();
  a.rad = db_view(slot::ip_node_rad).data();
  a.node_free = db_view(slot::ip_node_free).data();
  if (db_view(slot::ip_symm_plane_dir).size() >= 9 &&
      db_view(slot::ip_symm_plane_node).size() >= nodes) {
    a.symm_dir = db_view(slot::ip_symm_plane_dir).data();
    a.symm_node = db_view(slot::ip_symm_plane_node).data();
  }
  return a;
}

void update_node_normal_2_(const NodeNormalArrays& a) {
  if (a.norm == nullptr) return;
  const int64_t nodes = ig(kNodeCount), faces = ig(kFaceCount);
  prepare_work(nodes, faces);
  bool planes = false;
  for (int k = 0; k < 3; ++k) planes = planes || ig(kSymmetryPlaneFirst + k) == 1;
  planes = planes && a.symm_node != nullptr;
  const bool gather = node_face_list_ready(nodes);
  const int32_t* ptr = gather ? db_view(slot::ip_node_face_ptr).data() : nullptr;
  const int32_t* list = gather ? db_view(slot::ip_node_face_list).data() : nullptr;
  // The numbering, the face shares and the gather share one region: its
  // loops follow each other with a barrier between them.
  size_numbering(faces);
#pragma omp parallel if (faces > kMinParallel / 4 || nodes > kMinParallel)
  {
    // Counted faces, listed in order, and their shares.
    number_and_share_counted_faces(a, faces);
    const FaceShares* shares = g_work.shares.data();
    if (gather) {
#pragma omp for schedule(static) nowait
      for (int64_t n = 0; n < nodes; ++n) {
        double v[3], area;
        node_start(a, n, v, area);
        const int32_t node = static_cast<int32_t>(n + 1);
        // The run lists faces in descending order: walk it backwards.
        int32_t previous = 0;
        for (int32_t j = ptr[n + 1] - 1; j >= ptr[n]; --j) {
          const int32_t f = list[j - 1];
          if (f == previous) continue;  // a face listing the node twice
          previous = f;
          const int32_t k = f >= 1 && f <= faces ? g_work.slot[f - 1] : -1;
          if (k < 0) continue;
          const FaceShares& s = shares[k];
          for (int32_t i = 0; i < s.count; ++i) {
            if (s.nodes[i] != node) continue;
            area += s.area[i];
            for (int d = 0; d < 3; ++d) v[d] += s.normal[i][d];
          }
        }
        node_finish(a, planes, n, v);
        a.area[n] = area;
        for (int d = 0; d < 3; ++d) a.norm[3 * n + d] = v[d];
      }
    }
  }
  if (gather) return;
  FaceShares* shares = g_work.shares.data();
  // Without a node-to-face list: start values, then the faces in order.
  for (int64_t n = 0; n < nodes; ++n) {
    double v[3], area;
    node_start(a, n, v, area);
    a.area[n] = area;
    for (int d = 0; d < 3; ++d) a.norm[3 * n + d] = v[d];
  }
  for (int64_t f = 1; f <= faces; ++f) {
    const int32_t k = g_work.slot[f - 1];
    if (k < 0) continue;
    const FaceShares& s = shares[k];
    for (int32_t i = 0; i < s.count; ++i) {
      const int64_t n = s.nodes[i] - 1;
      a.area[n] += s.area[i];
      for (int d = 0; d < 3; ++d) a.norm[3 * n + d] += s.normal[i][d];
    }
  }
  for (int64_t n = 0; n < nodes; ++n) node_finish(a, planes, n, a.norm + 3 * n);
}

void update_node_normal_() {
  timer_start_(kClockGeometry);
  if (ig(kErosionFlag) != 0 || ig(kRunCycleCounter) % 3 == 0)
    update_node_normal_2_(node_normal_arrays_());
  node_splitting_({}, 2);
  timer_stop_(kClockGeometry);
}
