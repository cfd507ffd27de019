// Rebar contact with the exterior solid faces (CONTACT_REBAR): every rebar
// node is a sphere of its bar's radius; the exterior face it penetrates most
// pushes it back with a penalty force and damping, the face nodes taking the
// opposite force through the face's shape functions.
//
// The nodes search in parallel, each into its own slot (its own records
// written only); the forces are then gathered in rebar-node order into the
// per-node contact forces, so the sums do not depend on the thread count.
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "clocks.h"
#include "connectors/rebar/rebar_laws.h"
#include "connectors/rebar/rebar_records.h"
#include "connectors_entry.h"
#include "contact/contact_buckets.h"
#include "database.h"
#include "face_location_kernels.h"
#include "face_projection.h"
#include "globals.h"
#include "lanes.h"
#include "mesh_access.h"

namespace rebar {
namespace {

constexpr int kNodeRadius = 30, kNodePenetration = 31, kNodeStiffness = 32, kNodeBudget = 33;
constexpr int kDeepestNode = 1, kCellCounts = 41;
constexpr int kTotalForce = 1, kDeepest = 4, kEnergy = 5, kOrigin = 41, kCellSize = 44;
constexpr int kFaceNodes[7] = {0, 3, 4, 6, 9, 10, 16};
// Mass factors of the node types 1-13.
constexpr double kNodeTypeMass[14] = {0.0, 1.0, 1.0, 1.0,    1.0,    1.0,    1.0,
                                      0.1, 0.2, 2.5, 0.1406, 0.8438, 5.0625, 0.1};

struct ContactSlot {
  bool found = false;
  int32_t count = 0;
  std::array<int32_t, 16> nodes{};
  std::array<double, 16> shape{};
  double force[3] = {0, 0, 0};  // on the face side
  double depth = 0.0, energy = 0.0;
};

std::vector<ContactSlot>& slots() {
  static std::vector<ContactSlot> s;
  return s;
}

struct Grid {
  int32_t n[3] = {0, 0, 0};
  double x0[3] = {0, 0, 0}, h[3] = {1, 1, 1};
  const int32_t* pbuk = nullptr;
  const int32_t* buk = nullptr;
  // Per face of the lists: the first and last cell per axis that hold it
  // (the sort's ranges).
  const int32_t* ranges = nullptr;
};

struct Mesh {
  const double *x = nullptr, *x_old = nullptr, *v = nullptr, *mass = nullptr, *normals = nullptr,
               *face_normals = nullptr;
  const int32_t* type2 = nullptr;
  double dt = 0.0, dt_previous = 0.0;
};

// The element on the exterior side of face f: its only owner, or of two the
// one that has not failed (exterior flag +1: the first failed).
void exterior_owner(int32_t f, int32_t& e, int32_t& c) {
  const int32_t first = db_at(slot::ip_face_2, f), end = db_at(slot::ip_face_2, f + 1);
  const int32_t j = (end - first <= 1 || db_at(slot::ip_face_ext, f) == -1) ? first : first + 1;
  e = db_at(slot::ip_face_3, 2LL * j - 1);
  c = db_at(slot::ip_face_3, 2LL * j);
}

// What the search needs of a face in one call, whichever node meets it: the
// part on its exterior side, its type and nodes as seen from outside and, for
// a bilinear face, its prepared search start. A face is met by many nodes of
// a call; each thread keeps the faces it met last in a small table, valid for
// the call that filled them.
struct alignas(64) FaceEntry {
  uint64_t call = 0;
  int32_t face = 0, part = 0, type = 0;
  // A bilinear face: the lowest height along its normal that it reaches
  // within the search bounds (face_floor), the sum of the normal's absolute
  // components and the largest corner coordinate.
  double floor = 0.0, normal_sum = 0.0, size = 0.0;
  // A bilinear face: the box of every point an answer can give (face_box).
  double box_lo[3] = {0, 0, 0}, box_hi[3] = {0, 0, 0};
  face_location::Quad4Start start;
  std::array<int32_t, 16> nodes{};
};

constexpr size_t kFaceTable = 256;

struct FaceTable {
  std::array<FaceEntry, kFaceTable> entries{};
};

std::vector<FaceTable>& face_tables() {
  static std::vector<FaceTable> t;
  return t;
}

// Every answer of a bilinear face's search has the shape values of natural
// coordinates inside the +-2.5 box (the closed form takes roots inside it,
// the walk keeps the values of its last iterate inside it). Over that box the
// corner heights h_t = x_t . fn give the bilinear height
// a0 + a1 xi + a2 eta + a3 xi eta, no lower than
// a0 - 2.5 (|a1| + |a2|) - 6.25 |a3|.
void face_floor(FaceEntry& e, const double* fn) {
  const double(*c)[3] = e.start.f.x;
  double h[4], size = 0.0;
  for (int t = 0; t < 4; ++t) {
    h[t] = dot_(c[t], fn);
    for (int a = 0; a < 3; ++a) size = std::max(size, std::fabs(c[t][a]));
  }
  const double a0 = 0.25 * (((h[0] + h[1]) + h[2]) + h[3]);
  const double a1 = 0.25 * ((h[1] + h[2]) - (h[0] + h[3]));
  const double a2 = 0.25 * ((h[2] + h[3]) - (h[0] + h[1]));
  const double a3 = 0.25 * ((h[0] + h[2]) - (h[1] + h[3]));
  e.floor = a0 - 2.5 * (std::fabs(a1) + std::fabs(a2)) - 6.25 * std::fabs(a3);
  e.normal_sum = std::fabs(fn[0]) + std::fabs(fn[1]) + std::fabs(fn[2]);
  e.size = size;
}

// The box of the points an answer of bilinear face e can give: over the
// +-2.5 box of natural coordinates the bilinear map is the bilinear blend of
// its values at that box's corners, so its points lie in their bounding box.
// The sums of the shape values times the corners (summing to at most 6.25
// in size) and the differences d = x - X round below 1e-13 of
// |x| + 7.25 size; the box is widened by 1e-9 of 7.25 size here and by
// 1e-9 of |x| where it is tested (beyond_reach).
void face_box(FaceEntry& e) {
  const double(*c)[3] = e.start.f.x;
  constexpr double kFar = 1.75, kNear = -0.75;  // (1 -+ 2.5) / 2
  const double margin = 1e-9 * 7.25 * e.size;
  for (int a = 0; a < 3; ++a) e.box_lo[a] = 1e300, e.box_hi[a] = -1e300;
  for (int u = 0; u < 2; ++u)
    for (int w = 0; w < 2; ++w) {
      // The corner (xi, eta) of the box: per corner t of the face the factors
      // (1 + xi_t xi) / 2 and (1 + eta_t eta) / 2.
      const double fx[2] = {u == 0 ? kFar : kNear, u == 0 ? kNear : kFar};
      const double fy[2] = {w == 0 ? kFar : kNear, w == 0 ? kNear : kFar};
      const double N[4] = {fx[0] * fy[0], fx[1] * fy[0], fx[1] * fy[1], fx[0] * fy[1]};
      for (int a = 0; a < 3; ++a) {
        const double p = N[0] * c[0][a] + N[1] * c[1][a] + N[2] * c[2][a] + N[3] * c[3][a];
        e.box_lo[a] = std::min(e.box_lo[a], p);
        e.box_hi[a] = std::max(e.box_hi[a], p);
      }
    }
  for (int a = 0; a < 3; ++a) e.box_lo[a] -= margin, e.box_hi[a] += margin;
}

// Whether every answer of bilinear face e lies farther than `reach` from x
// (widened by `margin`, 1e-9 of |x|): then |d| > reach whatever the search
// gives, and so its gap > reach - radius.
bool beyond_reach(const FaceEntry& e, const double* x, double margin, double reach) {
  double out = 0.0;
  for (int a = 0; a < 3; ++a) {
    double o = 0.0;
    if (x[a] < e.box_lo[a] - margin)
      o = (e.box_lo[a] - margin) - x[a];
    else if (x[a] > e.box_hi[a] + margin)
      o = x[a] - (e.box_hi[a] + margin);
    out += o * o;
  }
  return out > reach * reach * (1.0 + 1e-9);
}

// Whether point x lies behind bilinear face e, below the lowest height the
// face reaches within the search bounds: then d = x - X has d . fn < 0 for
// every answer X, and the normal test fails whatever the search gives. The
// shape values there sum in size to at most 6.25, so the rounding of X, d and
// the heights stays below 1e-13 of (|x| + 7.25 size) |fn|_1; the margin is
// 1e-9 of it.
bool behind_face(const FaceEntry& e, const double* x, const double* fn) {
  const double reach = std::max({std::fabs(x[0]), std::fabs(x[1]), std::fabs(x[2])});
  return dot_(x, fn) < e.floor - 1e-9 * e.normal_sum * (reach + 7.25 * e.size);
}

// Fills entry e of the table with face f.
[[gnu::noinline]] const FaceEntry& fill_face_entry(FaceEntry& e, int32_t f, const Mesh& m,
                                                   uint64_t call) {
  e.call = call;
  e.face = f;
  int32_t el = 0, c = 0;
  exterior_owner(f, el, c);
  e.part = element_pid_(el, c);
  e.type = face_type_(f);
  if (e.type < 1 || e.type > 6) return e;
  get_face_nodes_(f, e.nodes);
  if (db_at(slot::ip_face_ext, f) == -1) flip_face_(e.nodes, e.type);
  if (e.type == 2) {
    face_location::quad4_prepare(m.x, m.normals, e.nodes.data(), e.start);
    face_floor(e, m.face_normals + 3LL * (f - 1));
    face_box(e);
  }
  return e;
}

inline const FaceEntry& face_entry(FaceTable& table, int32_t f, const Mesh& m, uint64_t call) {
  FaceEntry& e = table.entries[(static_cast<uint32_t>(f) * 2654435761u) >> 24];
  if (e.call == call && e.face == f) return e;
  return fill_face_entry(e, f, m, call);
}

// The node records are far apart (a record of 100 words each): the loops
// over the rebar nodes ask for the words they read a few nodes ahead.
constexpr int32_t kAhead = 8;

void prefetch_record(int32_t r) {
  __builtin_prefetch(&inode(r, kNodeIndex));
  __builtin_prefetch(&inode(r, kNodeHostPart));
  __builtin_prefetch(&rnode(r, kNodeRadius));
  __builtin_prefetch(&rnode(r, kNodeBudget));
}

// floor(value) + 1 held to 1 .. n: 1 below 0 (and for a value that is not a
// number), n from n on; in between floor is the truncation.
int32_t cell_bound(double value, int32_t n) {
  if (!(value >= 0.0)) return 1;
  if (value >= n) return n;
  return static_cast<int32_t>(value) + 1;
}

bool near_face(int32_t type, const double* xi) {
  if (type % 2 == 1) return std::min({xi[0], xi[1], xi[2]}) > -1.0;
  return std::fabs(xi[0]) <= 2.0 && std::fabs(xi[1]) <= 2.0;
}

// A bilinear face's search left for after a node's scan (its walk), with
// the point it searches from; the answer is written back here.
struct Walk {
  int32_t node = 0;  // index of the node's state in its block
  int32_t face = 0;
  int32_t order = 0;  // the face's place in the node's scan
  bool far = false;   // ended beyond the near bounds (quad4_far_root_of)
  double p[3] = {0, 0, 0};
  double xi[3] = {0, 0, 0};
  std::array<double, 16> shape{};
};

// A node's search between its scan and the judgment of its walks.
struct NodeSearch {
  bool open = false;  // its scan ran: walks and the finish remain
  int32_t r = 0, g = 0, host_part = 0;
  const double *x = nullptr, *v = nullptr;
  double radius = 0.0, cap = 0.0, p0 = 0.0, x_margin = 0.0;
  double next_budget = 0.0, best_gap = 0.0, best_n[3] = {0, 0, 0};
  // The scan place of the best face: of two faces with the same gap the one
  // met first in the scan is the best, whatever order they are judged in.
  int32_t best_order = 0;
  int32_t walks_begin = 0, walks_end = 0;
  int n_far = 0;
  int32_t far[32], far_order[32];
};

// Step 4.4 for face f with its search answer; `order`: the face's place in
// the node's scan. The budget is a minimum over gaps that are never -0 and
// the best face the least gap, the first met of equal ones: neither depends
// on the order in which the faces are judged.
void judge(NodeSearch& n, const Mesh& m, ContactSlot& s, int32_t f, int32_t order,
           const FaceEntry& e, const double* xi, const std::array<double, 16>& shape) {
  const double* x = n.x;
  const double radius = n.radius;
  const int32_t type = e.type, count = kFaceNodes[type];
  // A gap below zero has set the budget to 0 (and the bound of the
  // searches to the best gap): a face changes nothing then unless it can
  // be the best face.
  if (n.next_budget < 0.0 && !near_face(type, xi)) return;
  double d[3] = {x[0], x[1], x[2]};
  if (type == 2) {
    // The corners as the face's prepared start holds them.
    const double(*c)[3] = e.start.f.x;
    for (int32_t t = 0; t < 4; ++t)
      for (int a = 0; a < 3; ++a) d[a] -= shape[t] * c[t][a];
  } else {
    for (int32_t t = 0; t < count; ++t) {
      const int64_t b = 3LL * (e.nodes[t] - 1);
      for (int a = 0; a < 3; ++a) d[a] -= shape[t] * m.x[b + a];
    }
  }
  // The normal test on n = d / |d| (normalize_). Its product with the face
  // normal differs from d.fn / |d| by a few units in the last place of
  // |fn|: off a band of 1e-9 |fn| around 0.707 the test is decided without
  // forming n, which only a face that could be the best one needs.
  const double* fn = m.face_normals + 3LL * (f - 1);
  const double dd = dot_(d, d);
  // With the budget at 0, a face farther than the best gap (or than 0 gap)
  // changes nothing. Beyond that reach by a margin of 1e-12 (far above the
  // rounding of the root, of the gap and of the reach itself) the gap is
  // above the best one whatever its rounding: no root is needed to know.
  if (n.next_budget < 0.0) {
    const double reach = n.best_gap + radius;  // above 0: every best gap is above -radius
    if (dd > reach * reach * (1.0 + 1e-12)) return;
  }
  const double delta = std::sqrt(dd);
  const double gap = delta - radius;
  const bool better = gap < n.best_gap || (s.found && gap == n.best_gap && order < n.best_order);
  // With the budget at 0 the normal test is needed only for a face whose
  // gap would make it the best one.
  if (n.next_budget < 0.0 && (!better || !(gap > -radius))) return;
  const double slack = 1e-9 * delta * (std::fabs(fn[0]) + std::fabs(fn[1]) + std::fabs(fn[2]));
  const double along = dot_(d, fn);
  if (!(delta > 0.0 && along >= 0.707 * delta + slack)) {
    if (delta > 0.0 && along < 0.707 * delta - slack) return;
    double u[3] = {d[0], d[1], d[2]}, length = 0.0;
    normalize_(u, length);
    if (dot_(u, fn) < 0.707) return;
  }
  n.next_budget = std::min(n.next_budget, gap);
  if (!better || !(gap > -radius)) return;
  // The relative displacement of the cycle, only for a face that could be
  // the best one.
  const int64_t gx = 3LL * (n.g - 1);
  double u[3];
  for (int a = 0; a < 3; ++a) u[a] = x[a] - m.x_old[gx + a];
  for (int32_t t = 0; t < count; ++t) {
    const int64_t b = 3LL * (e.nodes[t] - 1);
    for (int a = 0; a < 3; ++a) u[a] -= shape[t] * (m.x[b + a] - m.x_old[b + a]);
  }
  const double moved = std::sqrt(dot_(u, u));
  if (!(std::fabs(std::fabs(gap) - n.p0) < 1.1 * moved)) return;
  if (!near_face(type, xi)) return;
  n.best_gap = gap;
  n.best_order = order;
  s.found = true;
  s.count = count;
  s.nodes = e.nodes;
  s.shape = shape;
  // n as normalize_ forms it (delta > 0 here: the gap is below 0).
  const double inverse = 1.0 / delta;
  for (int a = 0; a < 3; ++a) n.best_n[a] = d[a] * inverse;
}

// Steps 4.1-4.3 of rebar node r and step 4.4 for the faces with an answer
// in closed form (or of another type); the bilinear faces that need their
// walk are added to `walks`.
void scan_node(int32_t r, const Grid& grid, const Mesh& m, double closing, FaceTable& faces,
               uint64_t call, ContactSlot& s, NodeSearch& n, int32_t index,
               std::vector<Walk>& walks) {
  s.found = false;
  n.open = false;
  const int32_t g = inode(r, kNodeIndex);
  const double* x = m.x + 3 * (g - 1);
  const double* v = m.v + 3 * (g - 1);
  const double radius = rnode(r, kNodeRadius);
  const double cap = rnode(r, kNodeStiffness) == 0.0 || rnode(r, kNodePenetration) == 0.0
                         ? 1e20
                         : rnode(r, kNodeStiffness);
  const double budget = rnode(r, kNodeBudget) - 1.1 * closing * m.dt;
  if (budget > 0.0) {
    rnode(r, kNodeBudget) = budget;
    return;
  }
  if (radius == 0.0) return;
  n.open = true;
  n.r = r;
  n.g = g;
  n.x = x;
  n.v = v;
  n.radius = radius;
  n.cap = cap;
  n.p0 = rnode(r, kNodePenetration);
  rnode(r, kNodePenetration) = 0.0;
  int32_t lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    const double sweep = 10.0 * m.dt_previous;
    const double l = (std::min(v[a], 0.0) * sweep + x[a] - grid.x0[a] - 1.1 * radius) / grid.h[a];
    const double u = (std::max(v[a], 0.0) * sweep + x[a] - grid.x0[a] + 1.1 * radius) / grid.h[a];
    lo[a] = cell_bound(l, grid.n[a]);
    hi[a] = cell_bound(u, grid.n[a]);
  }
  n.next_budget = 0.1 * radius;
  n.best_gap = 0.0;
  n.best_order = 0;
  for (int a = 0; a < 3; ++a) n.best_n[a] = 0.0;
  n.host_part = inode(r, kNodeHostPart);
  n.x_margin = 1e-9 * std::max({std::fabs(x[0]), std::fabs(x[1]), std::fabs(x[2])});
  n.walks_begin = static_cast<int32_t>(walks.size());
  n.n_far = 0;
  // A face met again in another cell gives the same projection, gap and
  // budget, and cannot become the best face twice: it is looked at once, in
  // the first cell of the scan (z, then y, then x ascending) that holds it.
  // Its cells and the node's are boxes, so that cell is the one of their
  // common box's lower corner: per axis the later of the two first cells.
  auto met_before = [&](int32_t f, int32_t i, int32_t j, int32_t k) {
    const int32_t* first = grid.ranges + 6LL * (f - 1);
    return (i != lo[0] && i != first[0]) || (j != lo[1] && j != first[1]) ||
           (k != lo[2] && k != first[2]);
  };
  auto add_walk = [&](int32_t f, int32_t order, bool far) {
    Walk& w = walks.emplace_back();
    w.node = index;
    w.face = f;
    w.order = order;
    w.far = far;
    for (int a = 0; a < 3; ++a) w.p[a] = x[a];
  };
  // Faces whose search ends beyond the near bounds (quad4_far_root) are never
  // the best face; they can only lower the budget, and only while no face
  // has a negative gap (the budget is then 0 whatever they give). Their
  // searches wait for the end, when most are not needed.
  constexpr int kFar = 32;
  int32_t order = 0;
  for (int32_t k = lo[2]; k <= hi[2]; ++k)
    for (int32_t j = lo[1]; j <= hi[1]; ++j)
      for (int32_t i = lo[0]; i <= hi[0]; ++i) {
        const int64_t cell = (k - 1) * int64_t{grid.n[0]} * grid.n[1] + (j - 1) * grid.n[0] + i;
        for (int32_t q = grid.pbuk[cell - 1]; q < grid.pbuk[cell]; ++q) {
          const int32_t f = grid.buk[q - 1];
          if (met_before(f, i, j, k)) continue;
          const FaceEntry& e = face_entry(faces, f, m, call);
          if (e.part == n.host_part) continue;
          const int32_t type = e.type;
          if (type < 1 || type > 6) continue;
          ++order;
          if (type == 2) {
            double xi[3], rr[3], root[3] = {0.0, 0.0, 0.0};
            std::array<double, 16> shape;
            if (face_location::rebar_quad4_closed_form_shape(e.start, x, xi, shape.data(), rr,
                                                             root)) {
              judge(n, m, s, f, order, e, xi, shape);
              continue;
            }
            // A face none of whose answers comes within the gap of the budget
            // or of the best face changes neither: its search is not needed.
            if (beyond_reach(e, x, n.x_margin, radius + std::max(n.next_budget, n.best_gap)))
              continue;
            if (n.n_far < kFar && face_location::quad4_far_root_of(e.start, root)) {
              n.far_order[n.n_far] = order;
              n.far[n.n_far++] = f;
              continue;
            }
            if (behind_face(e, x, m.face_normals + 3LL * (f - 1))) continue;
            add_walk(f, order, false);
            continue;
          }
          double xi[3] = {0, 0, 0}, dist = 0.0, reach = 0.0;
          std::array<double, 16> shape;
          rebar_face_parloc_(m.x, x, m.normals, e.nodes.data(), e.type, xi, dist, shape.data(),
                             reach);
          judge(n, m, s, f, order, e, xi, shape);
        }
      }
  // The far faces' walks as far as the budget so far asks for them (it only
  // falls from here on).
  if (!(n.next_budget < 0.0))
    for (int q = 0; q < n.n_far; ++q) {
      const int32_t f = n.far[q];
      const FaceEntry& e = face_entry(faces, f, m, call);
      if (beyond_reach(e, x, n.x_margin, radius + n.next_budget)) continue;
      if (behind_face(e, x, m.face_normals + 3LL * (f - 1))) continue;
      add_walk(f, n.far_order[q], true);
    }
  n.walks_end = static_cast<int32_t>(walks.size());
}

// The walks of bilinear faces from their centre (quad4_search_body's
// `shape_only` search from a prepared start, as rebar_quad4_from_centre_shape
// runs it when the closed form does not apply), W at a time in vector lanes:
// every lane takes the scalar operations in their order (no fused
// multiply-add), its own iteration count and end tests, so that each walk
// ends with the bits of its scalar search. A lane whose walk ends takes the
// next one.
template <int W>
struct WalkLanes {
  using L = lanes::Lanes<W>;
  L x[4][3], nv[4][3], s[4][3], N[4], ds[4], dt[4];
  L r[3], p[3], xi0, xi1, d;
  // The first iteration's normal and step, formed from the start alone.
  L first_n[3], first_delta[3];
  double first_lengths[W];
  int k[W], period[W], walk[W];
  bool start[W];
  face_location::SearchRing ring[W];
};

template <int W>
KESTROM_INLINE inline lanes::Mask<W> mask_of(const bool* b) {
  lanes::Mask<W> m;
  for (int j = 0; j < W; ++j) m.m[j] = b[j] ? -1 : 0;
  return m;
}

template <int W>
KESTROM_INLINE inline void load_walk(WalkLanes<W>& q, int j, const face_location::Quad4Start& st,
                                     const Walk& w, int index) {
  for (int t = 0; t < 4; ++t) {
    for (int a = 0; a < 3; ++a) {
      q.x[t][a].set(j, st.f.x[t][a]);
      q.nv[t][a].set(j, st.f.nv[t][a]);
      q.s[t][a].set(j, st.f.s[t][a]);
    }
    q.N[t].set(j, st.f.N[t]);
    q.ds[t].set(j, st.f.ds[t]);
    q.dt[t].set(j, st.f.dt[t]);
  }
  double r[3];
  for (int a = 0; a < 3; ++a) {
    r[a] = st.centre[a] - w.p[a];
    q.r[a].set(j, r[a]);
    q.p[a].set(j, w.p[a]);
    q.first_n[a].set(j, st.first_n[a]);
  }
  // newton() with the start's inverse.
  const double* inverse = st.first_inverse;
  for (int a = 0; a < 3; ++a)
    q.first_delta[a].set(j, inverse[a] * r[0] + inverse[a + 3] * r[1] + inverse[a + 6] * r[2]);
  q.first_lengths[j] = st.first_lengths;
  q.xi0.set(j, 0.0);
  q.xi1.set(j, 0.0);
  q.d.set(j, 0.0);
  q.k[j] = 1;
  q.period[j] = 0;
  q.start[j] = true;
  q.ring[j].seen = 0;
  q.walk[j] = index;
}

// The answer of lane j's walk: its natural coordinates and the shape values
// of its last iterate in the bounds.
template <int W>
KESTROM_INLINE inline void store_walk(const WalkLanes<W>& q, int j, double xi0, double xi1,
                                      Walk& w) {
  w.xi[0] = xi0;
  w.xi[1] = xi1;
  w.xi[2] = 0.0;
  for (int t = 0; t < 16; ++t) w.shape[t] = t < 4 ? q.N[t][j] : 0.0;
}

template <int W>
KESTROM_INLINE inline void run_walks_lanes(std::span<Walk> walks, FaceTable& faces, const Mesh& m,
                                           uint64_t call) {
  using L = lanes::Lanes<W>;
  WalkLanes<W> q;
  size_t next = 0;
  int live = 0;
  // Lane j takes the next walk, if one is left.
  auto take_next = [&](int j) {
    q.walk[j] = -1;
    if (next >= walks.size()) return false;
    load_walk(q, j, face_entry(faces, walks[next].face, m, call).start, walks[next],
              static_cast<int>(next));
    ++next;
    ++live;
    return true;
  };
  for (int j = 0; j < W; ++j) {
    if (take_next(j)) continue;
    if (j > 0) {
      // An idle lane works on a copy of the first.
      load_walk(q, j, face_entry(faces, walks[0].face, m, call).start, walks[0], -1);
    }
  }
  if (live == 0) return;
  while (live > 0) {
    // newton() with the iterate's Jacobian, or the start's inverse.
    L t1[3], t2[3], n[3], mm[3], delta[3];
    for (int i = 0; i < 3; ++i) {
      t1[i] = (((L(0.0) + q.ds[0] * q.s[0][i]) + q.ds[1] * q.s[1][i]) + q.ds[2] * q.s[2][i]) +
              q.ds[3] * q.s[3][i];
      t2[i] = (((L(0.0) + q.dt[0] * q.s[0][i]) + q.dt[1] * q.s[1][i]) + q.dt[2] * q.s[2][i]) +
              q.dt[3] * q.s[3][i];
      mm[i] = (((L(0.0) + q.N[0] * q.nv[0][i]) + q.N[1] * q.nv[1][i]) + q.N[2] * q.nv[2][i]) +
              q.N[3] * q.nv[3][i];
    }
    n[0] = t1[1] * t2[2] - t1[2] * t2[1];
    n[1] = t1[2] * t2[0] - t1[0] * t2[2];
    n[2] = t1[0] * t2[1] - t1[1] * t2[0];
    {
      const L l = sqrt(mm[0] * mm[0] + mm[1] * mm[1] + mm[2] * mm[2]);
      const lanes::Mask<W> positive = l > L(0.0);
      for (int i = 0; i < 3; ++i) mm[i] = lane_select(positive, mm[i] / l, mm[i]);
    }
    {
      L j[9] = {t1[0], t1[1], t1[2], t2[0], t2[1], t2[2], mm[0], mm[1], mm[2]};
      L inverse[9], det(0.0);
      inv_3x3_(j, inverse, det);
      const lanes::Mask<W> start = mask_of<W>(q.start);
      for (int a = 0; a < 3; ++a) {
        const L general = inverse[a] * q.r[0] + inverse[a + 3] * q.r[1] + inverse[a + 6] * q.r[2];
        delta[a] = lane_select(start, q.first_delta[a], general);
        n[a] = lane_select(start, q.first_n[a], n[a]);
      }
    }
    // limit_step(delta, 0.5).
    const L sl = sqrt(delta[0] * delta[0] + delta[1] * delta[1]);
    {
      const lanes::Mask<W> over = sl > L(0.5);
      const L factor = L(0.5) / sl;
      for (int a = 0; a < 3; ++a) delta[a] = lane_select(over, delta[a] * factor, delta[a]);
    }
    q.xi0 -= delta[0];
    q.xi1 -= delta[1];
    q.d -= delta[2];
    for (int t = 0; t < 4; ++t)
      for (int i = 0; i < 3; ++i) q.s[t][i] = q.x[t][i] + q.d * q.nv[t][i];
    // The orientation test (see quad4_search_body).
    L c[3];
    {
      L a[3], b[3];
      for (int i = 0; i < 3; ++i) a[i] = q.s[2][i] - q.s[0][i], b[i] = q.s[3][i] - q.s[1][i];
      c[0] = a[1] * b[2] - a[2] * b[1];
      c[1] = a[2] * b[0] - a[0] * b[2];
      c[2] = a[0] * b[1] - a[1] * b[0];
    }
    const L raw = c[0] * n[0] + c[1] * n[1] + c[2] * n[2];
    const L size =
        (c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) * (n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const L raw2 = raw * raw;
    // The bounds (max2 and min2 as the scalar search takes them) and the
    // orientation's comparisons, in lanes.
    const lanes::Mask<W> over = lane_select(q.xi0 < q.xi1, q.xi1, q.xi0) > L(2.5);
    const lanes::Mask<W> under = lane_select(q.xi1 < q.xi0, q.xi1, q.xi0) < L(-2.5);
    const lanes::Mask<W> decided = raw2 > L(1e-24) * size, positive = raw > L(0.0);
    const lanes::Mask<W> clear_m = raw2 > L(1e-12) * size, firm_m = raw2 > L(1e-6) * size;
    bool clear[W], firm[W], ended[W];
    for (int j = 0; j < W; ++j) {
      clear[j] = firm[j] = ended[j] = false;
      if (q.walk[j] < 0) continue;
      const double x0 = q.xi0[j], x1 = q.xi1[j];
      bool failed = lane(over, j) || lane(under, j);
      if (!failed) {
        bool unfolded = false;
        if (lane(decided, j)) {
          unfolded = lane(positive, j);
          clear[j] = unfolded && lane(clear_m, j);
          firm[j] = unfolded && lane(firm_m, j);
        } else {
          double nu[3] = {n[0][j], n[1][j], n[2][j]}, cu[3] = {c[0][j], c[1][j], c[2][j]};
          face_location::unit3(nu);
          face_location::unit3(cu);
          unfolded = face_location::dot3(cu, nu) >= 0.0;
        }
        failed = !unfolded;
      }
      if (failed) {
        // The answer keeps the shape values of the last iterate.
        store_walk(q, j, x0, x1, walks[q.walk[j]]);
        ended[j] = true;
      }
    }
    // quad4_full or quad4_values at the new iterate.
    const lanes::Mask<W> full = sl > L(0.05);
    {
      const L fs0 = L(0.5) * (L(1.0) - q.xi0), fs1 = L(0.5) * (L(1.0) + q.xi0);
      const L ft0 = L(0.5) * (L(1.0) - q.xi1), ft1 = L(0.5) * (L(1.0) + q.xi1);
      q.N[0] = fs0 * ft0;
      q.N[1] = fs1 * ft0;
      q.N[2] = fs1 * ft1;
      q.N[3] = fs0 * ft1;
      // face_shape::clamp onto [-1, 1].
      const L cs =
          lane_select(q.xi0 < L(-1.0), L(-1.0), lane_select(L(1.0) < q.xi0, L(1.0), q.xi0));
      const L ct =
          lane_select(q.xi1 < L(-1.0), L(-1.0), lane_select(L(1.0) < q.xi1, L(1.0), q.xi1));
      const L gs0 = L(0.5) * (L(1.0) - cs), gs1 = L(0.5) * (L(1.0) + cs);
      const L gt0 = L(0.5) * (L(1.0) - ct), gt1 = L(0.5) * (L(1.0) + ct);
      q.ds[0] = lane_select(full, L(-0.5) * gt0, q.ds[0]);
      q.ds[1] = lane_select(full, L(0.5) * gt0, q.ds[1]);
      q.ds[2] = lane_select(full, L(0.5) * gt1, q.ds[2]);
      q.ds[3] = lane_select(full, L(-0.5) * gt1, q.ds[3]);
      q.dt[0] = lane_select(full, gs0 * L(-0.5), q.dt[0]);
      q.dt[1] = lane_select(full, gs1 * L(-0.5), q.dt[1]);
      q.dt[2] = lane_select(full, gs1 * L(0.5), q.dt[2]);
      q.dt[3] = lane_select(full, gs0 * L(0.5), q.dt[3]);
    }
    for (int i = 0; i < 3; ++i)
      q.r[i] = ((((L(0.0) + q.N[0] * q.s[0][i]) + q.N[1] * q.s[1][i]) + q.N[2] * q.s[2][i]) +
                q.N[3] * q.s[3][i]) -
               q.p[i];
    for (int j = 0; j < W; ++j) {
      if (q.walk[j] < 0 || ended[j]) continue;
      const bool first = q.start[j];
      q.start[j] = false;
      const double x0 = q.xi0[j], x1 = q.xi1[j];
      const face_location::SearchState now{x0, x1, q.d[j], !(sl[j] > 0.05)};
      bool done = false;
      if (now.quiet && sl[j] <= 1e-13 &&
          face_location::max2(std::fabs(x0), std::fabs(x1)) < 2.5 - 1e-9 && clear[j]) {
        // |t1| + |t2|, as the scalar search forms it.
        const double lengths =
            first ? q.first_lengths[j]
                  : std::sqrt(t1[0][j] * t1[0][j] + t1[1][j] * t1[1][j] + t1[2][j] * t1[2][j]) +
                        std::sqrt(t2[0][j] * t2[0][j] + t2[1][j] * t2[1][j] + t2[2][j] * t2[2][j]);
        const double step = std::fabs(delta[2][j]);
        if (step <= 1e-13 * lengths) {
          done = true;
        } else if (firm[j] && step <= 1e-7 * lengths) {
          double v[3];
          for (int i = 0; i < 3; ++i)
            v[i] = (((0.0 + q.N[0][j] * q.nv[0][i][j]) + q.N[1][j] * q.nv[1][i][j]) +
                    q.N[2][j] * q.nv[2][i][j]) +
                   q.N[3][j] * q.nv[3][i][j];
          const double size_v = std::sqrt(face_location::dot3(v, v));
          done = size_v >= 0.5 && size_v <= 1.5;
        }
      }
      if (!done) {
        const int k = q.k[j];
        if (q.period[j] == 0 && now.quiet) q.period[j] = q.ring[j].period_of(now);
        if (q.period[j] > 0 && (50 - k) % q.period[j] == 0)
          done = true;
        else
          q.ring[j].push(now);
        if (k == 50) done = true;
        q.k[j] = k + 1;
      }
      if (done) {
        store_walk(q, j, x0, x1, walks[q.walk[j]]);
        ended[j] = true;
      }
    }
    // The lanes whose walk ended take the next ones.
    for (int j = 0; j < W; ++j) {
      if (!ended[j]) continue;
      --live;
      take_next(j);
    }
  }
}

[[gnu::target("avx2")]] void run_walks_wide(std::span<Walk> walks, FaceTable& faces, const Mesh& m,
                                            uint64_t call) {
  run_walks_lanes<4>(walks, faces, m, call);
}

void run_walks(std::span<Walk> walks, FaceTable& faces, const Mesh& m, uint64_t call) {
  if (walks.empty()) return;
  if (walks.size() == 1) {
    Walk& w = walks[0];
    double d = 0.0;
    face_location::rebar_quad4_from_centre_shape(face_entry(faces, w.face, m, call).start, w.p,
                                                 w.xi, d, w.shape.data());
    return;
  }
  if (lanes::wide_lanes())
    run_walks_wide(walks, faces, m, call);
  else
    run_walks_lanes<2>(walks, faces, m, call);
}

// Step 4.4 for the walked faces of node n and steps 4.5-4.6.
void finish_node(NodeSearch& n, const Mesh& m, FaceTable& faces, uint64_t call, ContactSlot& s,
                 std::span<const Walk> walks) {
  const double radius = n.radius;
  int32_t w = n.walks_begin;
  for (; w < n.walks_end && !walks[w].far; ++w) {
    const Walk& k = walks[w];
    judge(n, m, s, k.face, k.order, face_entry(faces, k.face, m, call), k.xi, k.shape);
  }
  // The far faces as the scan left them, each walked unless the budget
  // keeps it beyond reach.
  if (!(n.next_budget < 0.0))
    for (int q = 0; q < n.n_far; ++q) {
      const int32_t f = n.far[q];
      const FaceEntry& e = face_entry(faces, f, m, call);
      if (beyond_reach(e, n.x, n.x_margin, radius + n.next_budget)) continue;
      if (behind_face(e, n.x, m.face_normals + 3LL * (f - 1))) continue;
      // Walked after the scan: the budget then kept no fewer faces in reach.
      while (w < n.walks_end && walks[w].face != f) ++w;
      if (w < n.walks_end) {
        judge(n, m, s, f, n.far_order[q], e, walks[w].xi, walks[w].shape);
        continue;
      }
      double xi[3], d = 0.0;
      std::array<double, 16> shape;
      face_location::rebar_quad4_from_centre_shape(e.start, n.x, xi, d, shape.data());
      judge(n, m, s, f, n.far_order[q], e, xi, shape);
    }
  const int32_t r = n.r, g = n.g;
  rnode(r, kNodeBudget) = std::max(n.next_budget, 0.0);
  if (!s.found) return;
  const double depth = std::fabs(n.best_gap);
  const double* v = n.v;
  double me = m.mass[g - 1];
  double vr[3] = {v[0], v[1], v[2]};
  for (int32_t t = 0; t < s.count; ++t) {
    const int32_t node = s.nodes[t];
    const int32_t code = m.type2 != nullptr ? m.type2[node - 1] : 1;
    const double factor = code >= 1 && code <= 13 ? kNodeTypeMass[code] : 1.0;
    me = std::min(me, factor * m.mass[node - 1]);
    for (int a = 0; a < 3; ++a) vr[a] -= s.shape[t] * m.v[3LL * (node - 1) + a];
  }
  const double vn = dot_(vr, n.best_n);
  const double k = rebar_law::contact_stiffness(me, m.dt, n.cap);
  rnode(r, kNodeStiffness) = k;
  rnode(r, kNodePenetration) = depth;
  for (int a = 0; a < 3; ++a)
    s.force[a] = n.best_n[a] * n.best_gap * k + vn * n.best_n[a] * 0.01 * k * m.dt;
  s.depth = depth;
  s.energy = 0.5 * depth * std::sqrt(dot_(s.force, s.force));
}

// The rebar nodes of one block: their scans, then the walks of all of them
// together, then each node's judgment of its walks and its finish.
constexpr int32_t kBlock = 64;

struct BlockWork {
  std::array<NodeSearch, kBlock> nodes;
  std::vector<Walk> walks;
};

void search_block(int32_t first, int32_t last, const Grid& grid, const Mesh& m, double closing,
                  FaceTable& faces, BlockWork& work, uint64_t call,
                  std::vector<ContactSlot>& slots) {
  work.walks.clear();
  const int32_t nr = static_cast<int32_t>(slots.size());
  // The first records of the block were not asked for by another block's
  // scan.
  for (int32_t r = first; r < first + kAhead && r <= last; ++r) prefetch_record(r);
  for (int32_t r = first; r <= last; ++r) {
    if (r + kAhead <= nr) {
      prefetch_record(r + kAhead);
      __builtin_prefetch(&slots[r + kAhead - 1], 1);
    }
    scan_node(r, grid, m, closing, faces, call, slots[r - 1], work.nodes[r - first], r - first,
              work.walks);
  }
  run_walks(work.walks, faces, m, call);
  for (int32_t r = first; r <= last; ++r) {
    NodeSearch& n = work.nodes[r - first];
    if (n.open) finish_node(n, m, faces, call, slots[r - 1], work.walks);
  }
}

std::vector<BlockWork>& block_work() {
  static std::vector<BlockWork> w;
  return w;
}

}  // namespace

void contact_rebar_1_() {
  const int32_t n = ig(kNodeCount), faces = ig(kFaceCount), nr = nodes();
  double* rdata = &db_at(slot::ip_rebar_cont_rdata, 1);
  int32_t* idata = &db_at(slot::ip_rebar_cont_idata, 1);
  for (int w = 0; w < 10; ++w) rdata[w] = 0.0;
  if (rg(kCurrentTime) == rg(kStartTime)) {
    for (int32_t k = 1; k <= faces; ++k) db_at(slot::ip_rebar_cont_idmf, k) = k;
    for (int32_t k = 1; k <= n; ++k) db_at(slot::ip_rebar_cont_idmn, k) = k;
  }
  Mesh m;
  m.x = db_view(slot::ip_node_coord).data();
  m.x_old = db_view(slot::ip_node_old_coord).data();
  m.v = db_view(slot::ip_node_velo).data();
  m.mass = db_view(slot::ip_node_mass).data();
  m.normals = db_view(slot::ip_node_norm).data();
  m.face_normals = db_view(slot::ip_face_norm).data();
  m.type2 = db_view(slot::ip_node_type2).data();
  m.dt = rg(kTimeStep);
  m.dt_previous = rg(kPreviousTimeStep);
  const int32_t* ext = db_view(slot::ip_node_ext).data();
  const int32_t* loose = db_view(slot::ip_node_free).data();
  // The largest speed, as the root of the largest square (the root is
  // monotone and correctly rounded: the same bits).
  double square = 0.0;
  for (int32_t k = 0; k < n; ++k)
    if (ext[k] == 1 && loose[k] == 0) {
      const double* v = m.v + 3LL * k;
      square = std::max(square, v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }
  // The rebar nodes close in on the faces too: a bar falling onto a held
  // block moves while every exterior node rests.
  for (int32_t r = 1; r <= nr; ++r) {
    if (r + kAhead <= nr) prefetch_record(r + kAhead);
    if (rnode(r, kNodeRadius) == 0.0) continue;
    const double* v = m.v + 3LL * (inode(r, kNodeIndex) - 1);
    square = std::max(square, v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
  const double closing = 2.0 * std::sqrt(square);
  // The run's cycle count goes on through a continuation, so the grid is
  // rebuilt in the same cycles as in the uninterrupted run.
  if (ig(kRunCycleCounter) % 3 == 0 || ig(kTopologyChanged) == 1 ||
      idata[kCellCounts - 1] * idata[kCellCounts] * idata[kCellCounts + 1] == 0) {
    std::array<int32_t, 3> counts{};
    std::array<double, 3> size{}, origin{};
    auto ints = [](slot::I a) {
      const auto v = db_view(a);
      return std::span<int32_t>(v.data(), static_cast<size_t>(v.size()));
    };
    auto reals = [](slot::R a) {
      const auto v = db_view(a);
      return std::span<double>(v.data(), static_cast<size_t>(v.size()));
    };
    contact_sort_master_faces_(reals(slot::ip_node_coord), reals(slot::ip_node_velo),
                               ints(slot::ip_face_1), ints(slot::ip_face_4), ints(slot::ip_face_5),
                               ints(slot::ip_face_ext), ints(slot::ip_node_ext),
                               ints(slot::ip_node_free), reals(slot::ip_node_vabs),
                               ints(slot::ip_rebar_cont_idmn), ints(slot::ip_rebar_cont_idmf),
                               ints(slot::ip_rebar_cont_mfbuk), ints(slot::ip_rebar_cont_buk),
                               ints(slot::ip_rebar_cont_pbuk), faces, n,
                               reals(slot::ip_rebar_cont_vmax), counts, size, origin);
    for (int a = 0; a < 3; ++a) {
      idata[kCellCounts - 1 + a] = counts[a];
      rdata[kOrigin - 1 + a] = origin[a];
      rdata[kCellSize - 1 + a] = size[a];
    }
  }
  Grid grid;
  for (int a = 0; a < 3; ++a) {
    grid.n[a] = idata[kCellCounts - 1 + a];
    grid.x0[a] = rdata[kOrigin - 1 + a];
    grid.h[a] = rdata[kCellSize - 1 + a];
  }
  grid.pbuk = db_view(slot::ip_rebar_cont_pbuk).data();
  grid.buk = db_view(slot::ip_rebar_cont_buk).data();
  grid.ranges = db_view(slot::ip_rebar_cont_mfbuk).data();
  idata[kDeepestNode - 1] = 0;
  std::vector<ContactSlot>& s = slots();
  s.resize(static_cast<size_t>(nr));
  const bool searchable = grid.n[0] > 0 && grid.n[1] > 0 && grid.n[2] > 0 && faces > 0;
  static uint64_t calls = 0;
  const uint64_t call = ++calls;
  std::vector<FaceTable>& tables = face_tables();
  if (tables.size() < static_cast<size_t>(omp_get_max_threads()))
    tables.resize(static_cast<size_t>(omp_get_max_threads()));
  std::vector<BlockWork>& work = block_work();
  if (work.size() < static_cast<size_t>(omp_get_max_threads()))
    work.resize(static_cast<size_t>(omp_get_max_threads()));
  const int32_t blocks = (nr + kBlock - 1) / kBlock;
#pragma omp parallel for schedule(dynamic, 1) if (nr > 256)
  for (int32_t b = 0; b < blocks; ++b) {
    const int32_t first = b * kBlock + 1, last = std::min(nr, first + kBlock - 1);
    const size_t t = static_cast<size_t>(omp_get_thread_num());
    if (searchable)
      search_block(first, last, grid, m, closing, tables[t], work[t], call, s);
    else
      for (int32_t r = first; r <= last; ++r) s[r - 1].found = false;
  }
  double* cforce = db_view(slot::ip_node_cforce).data();
  double deepest = 0.0;
  for (int32_t r = 1; r <= nr; ++r) {
    if (r + kAhead <= nr) {
      __builtin_prefetch(&s[r + kAhead - 1]);
      __builtin_prefetch(&inode(r + kAhead, kNodeIndex));
    }
    const ContactSlot& q = s[r - 1];
    if (!q.found) continue;
    const int32_t g = inode(r, kNodeIndex);
    if (q.depth > deepest) {
      deepest = q.depth;
      idata[kDeepestNode - 1] = node_i2u_(g);
    }
    for (int a = 0; a < 3; ++a) cforce[3LL * (g - 1) + a] -= q.force[a];
    for (int32_t t = 0; t < q.count; ++t)
      for (int a = 0; a < 3; ++a) cforce[3LL * (q.nodes[t] - 1) + a] += q.shape[t] * q.force[a];
    for (int a = 0; a < 3; ++a) rdata[kTotalForce - 1 + a] += q.force[a];
    rdata[kDeepest - 1] = deepest;
    rdata[kEnergy - 1] += q.energy;
  }
}

}  // namespace rebar

void contact_rebar_() {
  if (ig(kRebarContact) != 1) return;
  const int64_t n = ig(kNodeCount);
  std::fill_n(db_view(slot::ip_node_cforce).data(), 3 * n, 0.0);
  // A model without bars has nothing to push out of the faces.
  if (ig(kRebarNodeCount) < 1) return;
  timer_start_(kClockContactSetup);
  rebar::contact_rebar_1_();
  timer_stop_(kClockContactSetup);
}
