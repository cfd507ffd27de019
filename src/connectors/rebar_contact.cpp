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
#include "connectors/rebar_laws.h"
#include "connectors/rebar_records.h"
#include "connectors_entry.h"
#include "contact/contact_buckets.h"
#include "database.h"
#include "face_location_kernels.h"
#include "face_projection.h"
#include "globals.h"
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

// Steps 4.1-4.6 of rebar node r.
void search_node(int32_t r, const Grid& grid, const Mesh& m, double closing, FaceTable& faces,
                 uint64_t call, ContactSlot& s) {
  s.found = false;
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
  const double p0 = rnode(r, kNodePenetration);
  rnode(r, kNodePenetration) = 0.0;
  int32_t lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    const double sweep = 10.0 * m.dt_previous;
    const double l = (std::min(v[a], 0.0) * sweep + x[a] - grid.x0[a] - 1.1 * radius) / grid.h[a];
    const double u = (std::max(v[a], 0.0) * sweep + x[a] - grid.x0[a] + 1.1 * radius) / grid.h[a];
    lo[a] = cell_bound(l, grid.n[a]);
    hi[a] = cell_bound(u, grid.n[a]);
  }
  double next_budget = 0.1 * radius, best_gap = 0.0, best_n[3] = {0, 0, 0};
  const int32_t host_part = inode(r, kNodeHostPart);
  const double x_margin = 1e-9 * std::max({std::fabs(x[0]), std::fabs(x[1]), std::fabs(x[2])});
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
  // Step 4.4 for face f with its search answer.
  auto judge = [&](int32_t f, const FaceEntry& e, const double* xi,
                   const std::array<double, 16>& shape) {
    const int32_t type = e.type, count = kFaceNodes[type];
    // A gap below zero has set the budget to 0 (and the bound of the
    // searches to the best gap): a face changes nothing then unless it can
    // be the best face.
    if (next_budget < 0.0 && !near_face(type, xi)) return;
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
    const double delta = std::sqrt(dot_(d, d));
    const double gap = delta - radius;
    // With the budget at 0 the normal test is needed only for a face whose
    // gap would make it the best one.
    if (next_budget < 0.0 && (!(gap < best_gap) || !(gap > -radius))) return;
    const double slack = 1e-9 * delta * (std::fabs(fn[0]) + std::fabs(fn[1]) + std::fabs(fn[2]));
    const double along = dot_(d, fn);
    if (!(delta > 0.0 && along >= 0.707 * delta + slack)) {
      if (delta > 0.0 && along < 0.707 * delta - slack) return;
      double n[3] = {d[0], d[1], d[2]}, length = 0.0;
      normalize_(n, length);
      if (dot_(n, fn) < 0.707) return;
    }
    next_budget = std::min(next_budget, gap);
    if (!(gap < best_gap) || !(gap > -radius)) return;
    // The relative displacement of the cycle, only for a face that could be
    // the best one.
    double u[3];
    for (int a = 0; a < 3; ++a) u[a] = x[a] - m.x_old[3 * (g - 1) + a];
    for (int32_t t = 0; t < count; ++t) {
      const int64_t b = 3LL * (e.nodes[t] - 1);
      for (int a = 0; a < 3; ++a) u[a] -= shape[t] * (m.x[b + a] - m.x_old[b + a]);
    }
    const double moved = std::sqrt(dot_(u, u));
    if (!(std::fabs(std::fabs(gap) - p0) < 1.1 * moved)) return;
    if (!near_face(type, xi)) return;
    best_gap = gap;
    s.found = true;
    s.count = count;
    s.nodes = e.nodes;
    s.shape = shape;
    // n as normalize_ forms it (delta > 0 here: the gap is below 0).
    const double inverse = 1.0 / delta;
    for (int a = 0; a < 3; ++a) best_n[a] = d[a] * inverse;
  };
  // The full search of face f (from the face's centre).
  auto search = [&](int32_t f, const FaceEntry& e) {
    double xi[3] = {0, 0, 0}, dist = 0.0, reach = 0.0;
    std::array<double, 16> shape;
    if (e.type == 2) {
      if (behind_face(e, x, m.face_normals + 3LL * (f - 1))) return;
      face_location::rebar_quad4_from_centre_shape(e.start, x, xi, dist, shape.data());
    } else
      rebar_face_parloc_(m.x, x, m.normals, e.nodes.data(), e.type, xi, dist, shape.data(), reach);
    judge(f, e, xi, shape);
  };
  // Faces whose search ends beyond the near bounds (quad4_far_root) are never
  // the best face; they can only lower the budget, and only while no face
  // has a negative gap (the budget is then 0 whatever they give). Their
  // searches wait for the end, when most are not needed. The budget is a
  // minimum over gaps that are never -0, so its value does not depend on the
  // order in which they come.
  constexpr int kFar = 32;
  int32_t far[kFar];
  int n_far = 0;
  for (int32_t k = lo[2]; k <= hi[2]; ++k)
    for (int32_t j = lo[1]; j <= hi[1]; ++j)
      for (int32_t i = lo[0]; i <= hi[0]; ++i) {
        const int64_t cell = (k - 1) * int64_t{grid.n[0]} * grid.n[1] + (j - 1) * grid.n[0] + i;
        for (int32_t q = grid.pbuk[cell - 1]; q < grid.pbuk[cell]; ++q) {
          const int32_t f = grid.buk[q - 1];
          if (met_before(f, i, j, k)) continue;
          const FaceEntry& e = face_entry(faces, f, m, call);
          if (e.part == host_part) continue;
          const int32_t type = e.type;
          if (type < 1 || type > 6) continue;
          if (type == 2) {
            double xi[3], r[3], root[3] = {0.0, 0.0, 0.0};
            std::array<double, 16> shape;
            if (face_location::rebar_quad4_closed_form_shape(e.start, x, xi, shape.data(), r,
                                                             root)) {
              judge(f, e, xi, shape);
              continue;
            }
            // A face none of whose answers comes within the gap of the budget
            // or of the best face changes neither: its search is not needed.
            if (beyond_reach(e, x, x_margin, radius + std::max(next_budget, best_gap))) continue;
            if (n_far < kFar && face_location::quad4_far_root_of(e.start, root)) {
              far[n_far++] = f;
              continue;
            }
          }
          search(f, e);
        }
      }
  if (!(next_budget < 0.0))
    for (int q = 0; q < n_far; ++q) {
      const FaceEntry& e = face_entry(faces, far[q], m, call);
      if (!beyond_reach(e, x, x_margin, radius + next_budget)) search(far[q], e);
    }
  rnode(r, kNodeBudget) = std::max(next_budget, 0.0);
  if (!s.found) return;
  const double depth = std::fabs(best_gap);
  double me = m.mass[g - 1];
  double vr[3] = {v[0], v[1], v[2]};
  for (int32_t t = 0; t < s.count; ++t) {
    const int32_t node = s.nodes[t];
    const int32_t code = m.type2 != nullptr ? m.type2[node - 1] : 1;
    const double factor = code >= 1 && code <= 13 ? kNodeTypeMass[code] : 1.0;
    me = std::min(me, factor * m.mass[node - 1]);
    for (int a = 0; a < 3; ++a) vr[a] -= s.shape[t] * m.v[3LL * (node - 1) + a];
  }
  const double vn = dot_(vr, best_n);
  const double k = rebar_law::contact_stiffness(me, m.dt, cap);
  rnode(r, kNodeStiffness) = k;
  rnode(r, kNodePenetration) = depth;
  for (int a = 0; a < 3; ++a)
    s.force[a] = best_n[a] * best_gap * k + vn * best_n[a] * 0.01 * k * m.dt;
  s.depth = depth;
  s.energy = 0.5 * depth * std::sqrt(dot_(s.force, s.force));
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
#pragma omp parallel for schedule(dynamic, 64) if (nr > 256)
  for (int32_t r = 1; r <= nr; ++r) {
    if (r + kAhead <= nr) {
      prefetch_record(r + kAhead);
      __builtin_prefetch(&s[r + kAhead - 1], 1);
    }
    if (searchable)
      search_node(r, grid, m, closing, tables[static_cast<size_t>(omp_get_thread_num())], call,
                  s[r - 1]);
    else
      s[r - 1].found = false;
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
