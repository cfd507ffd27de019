// Higher-order nodes of a cut cubic hexahedron or prism follow its moved
// corners: the edge, face and interior nodes are re-placed from the corners,
// the re-placed surface nodes are pulled back onto the model's surface as it
// was before the cut (along their node normals), and the nodes along the
// element's lines are re-spaced at thirds.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "element_classes.h"
#include "mesh/trim/trim_cut.h"
#include "mesh/trim/trim_hole.h"
#include "mesh/trim/trim_lines.h"
#include "mesh_access.h"
#include "mesh_setup.h"
#include "model_topology.h"

namespace {

using trim_hole::dot;
using trim_hole::sub;
using trim_hole::unit;
using trim_hole::V3;

constexpr int kFaceNodes[7] = {0, 3, 4, 6, 9, 10, 16};

// Lines of four nodes (A, B, C, D): C at one third, D at two thirds from A to
// B; sixteen per element direction of the hexahedron.
using Row = std::array<int8_t, 4>;
constexpr Row kHexcRows[3][16] = {
    {{1, 2, 9, 10}, {16, 11, 49, 52}, {15, 12, 50, 51}, {4, 3, 14, 13}, {25, 27, 41, 42},
     {33, 37, 57, 58}, {36, 38, 60, 59}, {31, 29, 45, 48}, {26, 28, 44, 43}, {34, 40, 61, 62},
     {35, 39, 64, 63}, {32, 30, 46, 47}, {5, 6, 17, 18}, {24, 19, 53, 54}, {23, 20, 56, 55},
     {8, 7, 22, 21}},
    {{1, 4, 16, 15}, {9, 14, 49, 50}, {10, 13, 52, 51}, {2, 3, 11, 12}, {25, 31, 33, 36},
     {41, 45, 57, 60}, {42, 48, 58, 59}, {27, 29, 37, 38}, {26, 32, 34, 35}, {44, 46, 61, 64},
     {43, 47, 62, 63}, {28, 30, 40, 39}, {5, 8, 24, 23}, {17, 22, 53, 56}, {18, 21, 54, 55},
     {6, 7, 19, 20}},
    {{1, 5, 25, 26}, {9, 17, 41, 44}, {10, 18, 42, 43}, {2, 6, 27, 28}, {16, 24, 33, 34},
     {49, 53, 57, 61}, {52, 54, 58, 62}, {11, 19, 37, 40}, {15, 23, 36, 35}, {50, 56, 60, 64},
     {51, 55, 59, 63}, {12, 20, 38, 39}, {4, 8, 31, 32}, {14, 22, 45, 46}, {13, 21, 48, 47},
     {3, 7, 29, 30}}};
constexpr Row kPricRows[10] = {{1, 4, 14, 13},   {17, 23, 36, 35}, {18, 24, 33, 34}, {5, 6, 15, 16},
                               {20, 22, 32, 31}, {19, 21, 29, 30}, {2, 3, 9, 10},    {8, 11, 28, 27},
                               {7, 12, 25, 26},  {37, 38, 39, 40}};
// Triangle edges of the prism (corners a, b) with their nodes at one and two
// thirds from a.
constexpr int8_t kPricEdges[6][4] = {{1, 2, 7, 8},    {1, 5, 17, 18}, {2, 5, 19, 20},
                                     {3, 4, 11, 12},  {3, 6, 21, 22}, {4, 6, 23, 24}};
// Corners of the hexahedron's faces 1-6, for the axes of the element.
constexpr int8_t kHexFaces[6][4] = {{1, 5, 8, 4}, {2, 3, 7, 6}, {1, 2, 6, 5},
                                    {4, 8, 7, 3}, {1, 4, 3, 2}, {5, 6, 7, 8}};

V3 load(const double* p) {
  return {p[0], p[1], p[2]};
}

// One element's nodes, local positions (element order) and flags.
template <int N>
struct Local {
  const int32_t* node = nullptr;
  std::array<double, 3 * N> x{};
  std::array<int32_t, N> flag{};
  double* at(int k) { return x.data() + 3 * (k - 1); }
  void third(const Row& r, bool c, bool d) {
    for (int a = 0; a < 3; ++a) {
      const double xa = at(r[0])[a], xb = at(r[1])[a];
      if (c) at(r[2])[a] = (2.0 * xa + xb) / 3.0;
      if (d) at(r[3])[a] = (xa + 2.0 * xb) / 3.0;
    }
  }
};

// The exterior faces at the element's corners, each once (a stamp per call).
std::vector<int32_t> exterior_faces(const TrimModel& m, TrimScratch& s, const int32_t* node,
                                    int corners) {
  std::vector<int32_t> list;
  const int32_t stamp = ++s.stamp;
  for (int k = 0; k < corners; ++k)
    for (const int32_t f : m.faces_of(node[k])) {
      if (m.face_ext[f - 1] == 0 || s.face_stamp[f] == stamp) continue;
      s.face_stamp[f] = stamp;
      list.push_back(f);
    }
  return list;
}

bool any_projected(const TrimModel& m, const int32_t* node, int corners) {
  for (int k = 0; k < corners; ++k)
    if (m.projected(node[k])) return true;
  return false;
}

template <int N>
void load_local(const TrimModel& m, Local<N>& e, int corners) {
  for (int k = 1; k <= N; ++k) {
    std::copy(m.x(e.node[k - 1]), m.x(e.node[k - 1]) + 3, e.at(k));
    e.flag[k - 1] = k <= corners && m.projected(e.node[k - 1]) ? 1 : 0;
  }
}

template <int N>
void write_local(const TrimModel& m, Local<N>& e) {
  for (int k = 1; k <= N; ++k) std::copy(e.at(k), e.at(k) + 3, m.x(e.node[k - 1]));
}

// Locates p on face f along the node normals of the surface before the cut.
// With a cut-surface normal w the normals lose their component along w, so
// that a point on the cut surface is located within it: the node normals at
// the cut lean towards the old end of the surface, and along them a node on
// the cut would land beyond it.
struct Location {
  bool found = false;
  double pt[3] = {0, 0, 0}, t = 0.0, r = 0.0;
  V3 x{};
};
Location locate(const TrimModel& m, int32_t f, const V3& p, const V3* w) {
  Location l;
  std::array<int32_t, 16> nodes{};
  get_face_nodes_(f, nodes);
  const int32_t type = m.face_type(f);
  if (type < 1 || type > 6) return l;
  const int count = kFaceNodes[type];
  std::array<double, 48> x{}, dirs{};
  std::array<int32_t, 16> local{};
  for (int j = 0; j < count; ++j) {
    local[j] = j + 1;
    std::copy_n(m.coord + 3LL * (nodes[j] - 1), 3, x.data() + 3 * j);
    V3 v = load(m.node_norm + 3LL * (nodes[j] - 1));
    if (w != nullptr) {
      const double along = dot(v, *w);
      for (int a = 0; a < 3; ++a) v[a] -= along * (*w)[a];
    }
    std::copy(v.begin(), v.end(), dirs.data() + 3 * j);
  }
  const size_t size = 3 * static_cast<size_t>(count);
  const TrimFace face{{x.data(), size}, {dirs.data(), size}, local.data(), type};
  double n[16] = {};
  const double unused[3] = {0.0, 0.0, 0.0};
  trim_face_parloc_(face, p.data(), unused, l.pt, l.t, n, 0, l.r);
  double weight = 0.0;
  for (int j = 0; j < count; ++j) weight += n[j];
  if (l.t == kTrimLocateFailed || weight == 0.0) return l;
  for (int j = 0; j < count; ++j)
    for (int a = 0; a < 3; ++a) l.x[a] += n[j] * x[3 * j + a];
  l.found = true;
  return l;
}

// The cut-surface planes through the element's projected corners (their
// nearest segments' normals), for the pull-back onto the model's surface.
struct CutPlanes {
  std::array<V3, 8> w{}, x{};
  int count = 0;
  double tolerance = 0.0;
  template <int N>
  CutPlanes(const TrimModel& m, const TrimScratch& s, const Local<N>& e, int corners) {
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (int k = 0; k < corners; ++k) {
      const double* xk = e.x.data() + 3 * k;
      for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], xk[a]), hi[a] = std::max(hi[a], xk[a]);
      if (e.flag[k] == 0) continue;
      const V3 n = load(&s.cut_normal[3 * static_cast<size_t>(e.node[k])]);
      if (dot(n, n) == 0.0) continue;
      w[count] = n;
      x[count++] = load(xk);
    }
    const V3 box{hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    tolerance = 1.0e-9 * std::sqrt(dot(box, box));
  }
  // The normal of a plane that p lies on, or none.
  const V3* through(const V3& p) const {
    for (int k = 0; k < count; ++k)
      if (std::fabs(dot(w[k], sub(p, x[k]))) <= tolerance) return &w[k];
    return nullptr;
  }
  // A face whose normal lies within 0.1 of being perpendicular to d is passed
  // over only when it lies along the cut surface (an end of the model that
  // the cut replaces); a curved surface that runs along d across the cut,
  // such as a cylinder about an axis across d near the line where its
  // normal turns perpendicular to d, is still the surface to pull back onto.
  bool along_cut(const V3& face_normal, const V3& d) const {
    if (std::fabs(dot(d, face_normal)) >= 0.1) return false;
    for (int k = 0; k < count; ++k)
      if (std::fabs(dot(w[k], face_normal)) >= std::sqrt(1.0 - 0.1 * 0.1)) return true;
    return count == 0;
  }
};

// A face whose normal stands within 0.2 of perpendicular to the node normal,
// or against it, is not the surface the node lies on: a corner on the side
// face of an inner layer (its normal across d) was pulled along the layer
// onto the model's end or onto the upper face.
bool across_node(const V3& node_normal, const V3& face_normal) {
  return dot(node_normal, face_normal) < 0.2;
}

// The element direction along which the hexahedron's lines are re-spaced.
int hexc_direction(const TrimModel& m, int32_t element, const int32_t* node, const V3& d) {
  std::array<int32_t, 6> faces{};
  int32_t count = 0;
  element_face_list_(element, kHexc, faces, count);
  int u = 0;
  for (int k = 0; k < 3; ++k)
    if (count >= 2 * k + 2 && m.face_ext[faces[2 * k] - 1] != 0 &&
        m.face_ext[faces[2 * k + 1] - 1] != 0)
      u = k + 1;
  if (u != 0) return u;
  double best = -1.0;
  for (int k = 0; k < 3; ++k) {
    V3 axis{};
    for (int j = 0; j < 4; ++j)
      for (int a = 0; a < 3; ++a)
        axis[a] += m.coord[3LL * (node[kHexFaces[2 * k][j] - 1] - 1) + a] -
                   m.coord[3LL * (node[kHexFaces[2 * k + 1][j] - 1] - 1) + a];
    const double along = std::fabs(dot(unit(axis), d));
    if (along >= best) best = along, u = k + 1;
  }
  return u;
}

}  // namespace

void trim_adjust_internal_hexc_(int32_t element, const double* d, const TrimModel& m,
                                TrimScratch& s) {
  Local<64> e;
  e.node = m.hexc_nodes(element);
  if (!any_projected(m, e.node, 8)) return;
  const V3 dir = load(d);
  const int u = hexc_direction(m, element, e.node, dir);
  load_local(m, e, 8);
  const std::vector<int32_t> faces = exterior_faces(m, s, e.node, 8);
  std::array<int32_t, 64> local{};
  for (int k = 0; k < 64; ++k) local[k] = k + 1;
  hexc_higher_order_node_coord_(local, e.x, e.flag);
  const CutPlanes planes(m, s, e, 8);
  for (int k = 1; k <= 56; ++k) {
    const int32_t v = e.node[k - 1];
    if (m.node_ext[v - 1] == 0 || e.flag[k - 1] == 0) continue;
    const V3 normal = load(m.node_norm + 3LL * (v - 1)), p = load(e.at(k));
    const V3* w = planes.through(p);
    // Every face locates the node's own position; the nearest face point wins.
    double best = 1.0e9;
    bool found = false;
    V3 candidate{};
    for (const int32_t f : faces) {
      const V3 fn = load(m.face_norm + 3LL * (f - 1));
      if (across_node(normal, fn) || planes.along_cut(fn, dir)) continue;
      const Location l = locate(m, f, p, w);
      if (!l.found) continue;
      const bool inside =
          m.face_type(f) % 2 == 0
              ? std::fabs(l.pt[0]) < 1.001 && std::fabs(l.pt[1]) < 1.001
              : std::min({l.pt[0], l.pt[1], l.pt[2]}) > -0.01 &&
                    std::max({l.pt[0], l.pt[1], l.pt[2]}) < 1.01;
      if (!inside || l.r >= best) continue;
      best = l.r;
      candidate = l.x;
      found = true;
    }
    if (found) std::copy(candidate.begin(), candidate.end(), e.at(k));
  }
  for (const Row& r : kHexcRows[u - 1]) e.third(r, e.flag[r[2] - 1] != 0, e.flag[r[3] - 1] != 0);
  write_local(m, e);
}

void trim_adjust_internal_pric_(int32_t element, const double* d, const TrimModel& m,
                                TrimScratch& s) {
  Local<40> e;
  e.node = m.pric_nodes(element);
  if (!any_projected(m, e.node, 6)) return;
  const V3 dir = load(d);
  load_local(m, e, 6);
  const std::vector<int32_t> faces = exterior_faces(m, s, e.node, 6);
  for (const auto& g : kPricEdges) {
    if (e.flag[g[0] - 1] == 0 && e.flag[g[1] - 1] == 0) continue;
    e.third({g[0], g[1], g[2], g[3]}, true, true);
    e.flag[g[2] - 1] = e.flag[g[3] - 1] = 1;
  }
  for (int a = 0; a < 3; ++a) {
    e.at(37)[a] = (e.at(1)[a] + e.at(2)[a] + e.at(5)[a]) / 3.0;
    e.at(38)[a] = (e.at(3)[a] + e.at(4)[a] + e.at(6)[a]) / 3.0;
  }
  e.flag[36] = e.flag[37] = 1;
  for (const Row& r : kPricRows) {
    if (e.flag[r[0] - 1] == 0 && e.flag[r[1] - 1] == 0) continue;
    e.flag[r[2] - 1] = e.flag[r[3] - 1] = 1;
    e.third(r, true, true);
  }
  const CutPlanes planes(m, s, e, 6);
  for (int k = 1; k <= 38 && !faces.empty(); ++k) {
    const int32_t v = e.node[k - 1];
    if (m.node_ext[v - 1] == 0 || e.flag[k - 1] == 0) continue;
    const V3 normal = load(m.node_norm + 3LL * (v - 1)), p = load(e.at(k));
    const V3* w = planes.through(p);
    for (const int32_t f : faces) {
      const V3 fn = load(m.face_norm + 3LL * (f - 1));
      if (dot(normal, fn) < 0.2 || std::fabs(dot(dir, fn)) < 0.5) continue;
      const Location l = locate(m, f, p, w);
      if (!l.found || std::fabs(l.pt[0]) >= 1.001 || std::fabs(l.pt[1]) >= 1.001 ||
          std::fabs(l.t) >= 0.6 * std::sqrt(m.face_area[f - 1]))
        continue;
      if (std::fabs(dot(dir, unit(sub(l.x, p)))) <= 0.5) continue;
      std::copy(l.x.begin(), l.x.end(), e.at(k));
      break;
    }
  }
  for (const Row& r : kPricRows) e.third(r, e.flag[r[2] - 1] != 0, e.flag[r[3] - 1] != 0);
  write_local(m, e);
}
