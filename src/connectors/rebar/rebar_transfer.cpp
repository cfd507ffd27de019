// Rebar coupling to the host solids during the run: the force and mass of
// every coupled rebar node handed to its host's nodes through the bond-slip
// law (acceleration stage), and the node's velocity taken from its host
// (end of the velocity update).
//
// The per-node work runs in parallel into one slot per rebar node (sliding
// nodes, which relocate, and nodes with an expression bond curve on the
// main thread); the hand-over into the host nodes then runs in rebar-node
// order, so the sums do not depend on the thread count. One thread hands
// over every few of many nodes right after their bond steps where that
// reads the same forces (no rebar node on a solid node, none shared). The host weights of
// every node are kept between cycles while its host class and natural
// coordinates stand; the buffers live across cycles.
#include <immintrin.h>
#include <omp.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "class_arrays.h"
#include "clocks.h"
#include "connectors/rebar/rebar_laws.h"
#include "connectors/rebar/rebar_records.h"
#include "connectors/rebar/rebar_run.h"
#include "connectors_entry.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "lanes.h"
#include "mesh_access.h"
#include "shape_functions.h"

namespace rebar {

bool expression_curve(int32_t curve) {
  return curve > 0 && db_at(slot::ip_lc_idat, int64_t{kCurveRecordWords} * (curve - 1) +
                                                  kCurveKind) != kCurveTabulated;
}

namespace {

constexpr int kNodeAxis = 5, kNodeBondArea = 8, kNodeBondStrength = 9, kNodeKept = 10,
              kNodeAxialVelocity = 13, kNodeBondStress = 16, kNodeRadius = 30, kNodeHostPoint = 34,
              kNodePoint = 37, kNodeSlip = 44, kNodeBondCurve = 45;
constexpr int kNodeBond = 6;
constexpr int kMaxNodes = 64;

// Room for a host's weights at the node's natural coordinates (the host's
// nodes are read in place from its element's row).
struct HostWeights {
  std::array<double, kMaxNodes> n, g;
};

// Zero-filled room for many values that stream from memory every cycle: in
// huge pages where it is large, so that the walk over it crosses few pages.
template <class T>
class StreamArray {
 public:
  StreamArray() = default;
  StreamArray(const StreamArray&) = delete;
  StreamArray& operator=(const StreamArray&) = delete;
  ~StreamArray() { std::free(data_); }
  void assign(size_t count) {
    std::free(data_);
    data_ = nullptr;
    size_ = count;
    if (count == 0) return;
    constexpr size_t kHuge = size_t{2} << 20;
    const size_t bytes = count * sizeof(T);
    const size_t align = bytes >= kHuge ? kHuge : 64;
    const size_t room = (bytes + align - 1) / align * align;
    void* p = std::aligned_alloc(align, room);
    if (p == nullptr) throw std::bad_alloc();
    if (align == kHuge) ::madvise(p, room, MADV_HUGEPAGE);
    std::memset(p, 0, room);
    data_ = static_cast<T*>(p);
  }
  size_t size() const { return size_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
};

// Host weights kept per rebar node between cycles. The weights depend only
// on the host's class and the natural coordinates, so they stand while these
// are the ones stored with them: a bonded node evaluates them once, a
// sliding node when it moves in its host. Linear classes keep N (their
// geometric weights are N), higher classes N and G.
struct WeightCache {
  int32_t capacity = 0;  // weights per node
  size_t stride = 0;     // doubles from one node's weights to the next: whole lines
  int32_t g_at = 0;      // where G starts in a node of the largest class
  StreamArray<int32_t> cls;  // 0: nothing kept
  StreamArray<std::array<double, 4>> xi;
  StreamArray<double> w;
};

WeightCache& cache() {
  static WeightCache c;
  return c;
}

// What the transfer of a cycle leaves for the velocity update that follows
// it, per rebar node: its global node, host, host class and part, and
// whether the update may take it as a plain one: bonded, its weights kept
// (and checked by the transfer) and its kept force cleared. The update of a
// plain node then reads none of its records, which stream from memory at
// large counts. Any other node, and every node of an update without a
// transfer before it, is read from its records.
struct FollowEntry {
  int32_t node, host, part;
  int16_t cls;
  uint8_t plain;
};

// The model a plan was made for: the growths of the integer and real pools
// (a new model grows them) and where the node records stand.
using PlanKey = std::array<uint64_t, 4>;

PlanKey plan_key() {
  return {db_arrays_.generation[kPoolI], db_arrays_.generation[kPoolR],
          static_cast<uint64_t>(first_position(slot::ip_rebar_inode)),
          static_cast<uint64_t>(first_position(slot::ip_rebar_rnode))};
}

struct FollowPlan {
  StreamArray<FollowEntry> entry;
  bool ready = false;  // filled by the last transfer, not yet taken
  PlanKey key{};
};

FollowPlan& follow_plan() {
  static FollowPlan p;
  return p;
}

// The plan is complete: the next velocity update of the same model takes it.
void plan_ready() {
  follow_plan().ready = true;
  follow_plan().key = plan_key();
}

// What one rebar node hands over this cycle, with its global node, host and
// class, so that the hand-over reads none of its records.
struct NodeSlot {
  double force[3];  // handed to the host
  double dissipated;
  double charged;  // the slip spring's load when the bond first failed
  int32_t transfer, node, host, cls;
  bool cached;   // wn and wg stand until the hand-over
  bool sliding;  // after the bond law
  const double* wn;
  const double* wg;
};

std::vector<NodeSlot>& slots() {
  static std::vector<NodeSlot> s;
  return s;
}

// The slots of the rebar nodes from `base` on.
struct Slots {
  NodeSlot* data;
  int32_t base;
  NodeSlot& operator()(int32_t r) const { return data[r - base]; }
};

std::vector<double>& kinetic_buffer() {
  static std::vector<double> k;
  return k;
}

std::vector<char>& serial_buffer() {
  static std::vector<char> s;
  return s;
}

double* rnode_ptr(int32_t r, int f) {
  return &rnode(r, f);
}

int32_t weights_needed(int32_t cls) {
  return element_order(cls) == 1 ? class_node_count(cls) : 2 * class_node_count(cls);
}

// The nodes of host element e of solid class cls, in element order.
const int32_t* host_nodes(int32_t e, int32_t cls) {
  return &db_at(class_arrays(cls).node, int64_t{kClassNodes[cls]} * (e - 1) + 1);
}

// Sizes the per-node buffers for the current rebar nodes and the solid
// classes of the model; a change of the largest class drops what was kept.
void prepare_buffers() {
  const int32_t n = nodes();
  WeightCache& c = cache();
  int32_t capacity = 0;
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls)
    if (solid_element_count(cls) > 0 && weights_needed(cls) > capacity) {
      capacity = weights_needed(cls);
      c.g_at = element_order(cls) == 1 ? 0 : class_node_count(cls);
    }
  const size_t count = static_cast<size_t>(n);
  if (capacity != c.capacity || c.cls.size() != count) {
    c.capacity = capacity;
    c.stride = (static_cast<size_t>(capacity) + 7) / 8 * 8;
    c.cls.assign(count);
    c.xi.assign(count);
    c.w.assign(count * c.stride);
    follow_plan().ready = false;
  }
  FollowPlan& plan = follow_plan();
  if (plan.entry.size() != count) {
    plan.entry.assign(count);
    plan.ready = false;
  }
  if (slots().size() < count) slots().resize(count);
  if (kinetic_buffer().size() < count) kinetic_buffer().resize(count);
  if (serial_buffer().size() < count) serial_buffer().resize(count);
}

bool same_xi(const std::array<double, 4>& a, const double* b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

// Interpolation weights N and geometric weights G of rebar node r's host
// class at its natural coordinates: the kept ones when they stand, else
// evaluated (and kept when they fit). The pointers stay valid until the
// node's weights are evaluated again.
struct Weights {
  const double* n;
  const double* g;
  int32_t count;
  bool cached;  // n and g are the kept weights
};

Weights node_weights(int32_t r, int32_t cls, HostWeights& scratch) {
  WeightCache& c = cache();
  const double* xi = rnode_ptr(r, kNodeXi);
  const int32_t count = class_node_count(cls);
  const bool linear = element_order(cls) == 1;
  const size_t at = static_cast<size_t>(r - 1);
  if (at < c.cls.size() && weights_needed(cls) <= c.capacity) {
    double* w = &c.w[at * c.stride];
    if (c.cls[at] != cls || !same_xi(c.xi[at], xi)) {
      scratch.n.fill(0.0);
      element_sfun_(xi, cls, scratch.n.data());
      std::copy_n(scratch.n.data(), count, w);
      if (!linear) {
        scratch.g.fill(0.0);
        element_sfun_geo_(xi, cls, scratch.g.data());
        std::copy_n(scratch.g.data(), count, w + count);
      }
      c.cls[at] = cls;
      std::copy_n(xi, 4, c.xi[at].data());
    }
    return {w, linear ? w : w + count, count, true};
  }
  scratch.n.fill(0.0);
  element_sfun_(xi, cls, scratch.n.data());
  if (linear) return {scratch.n.data(), scratch.n.data(), count, false};
  scratch.g.fill(0.0);
  element_sfun_geo_(xi, cls, scratch.g.data());
  return {scratch.n.data(), scratch.g.data(), count, false};
}

void interpolate(const int32_t* node, const double* w, int32_t count, double* x) {
  const double* coords = db_view(slot::ip_node_coord).data();
  x[0] = x[1] = x[2] = 0.0;
  for (int32_t i = 0; i < count; ++i) {
    const double* p = &coords[3 * (node[i] - 1)];
    for (int c = 0; c < 3; ++c) x[c] += w[i] * p[c];
  }
}

// A prism at a corner node that holds the point (the corner search takes
// hexahedra and tetrahedra only).
void prism_at_node(const double* x, int32_t node, double* xi, int32_t& element, int32_t& cls) {
  const int32_t end = db_at(slot::ip_node_ccon1, node + 1);
  for (int32_t j = db_at(slot::ip_node_ccon1, node); j < end; ++j) {
    const int32_t e = db_at(slot::ip_node_ccon2, 2LL * j - 1);
    const int32_t c = db_at(slot::ip_node_ccon2, 2LL * j);
    if (!is_prism(c) || element_fail_(e, c) != 0) continue;
    double trial[4] = {0, 0, 0, 0};
    parloc_(e, c, x, trial, 0.0);
    if (accepted(c, trial)) {
      element = e;
      cls = c;
      std::copy(trial, trial + 4, xi);
      return;
    }
  }
}

// Finds the element around the corners of the current host that holds x;
// false when the node leaves the mesh or its part.
bool relocate(int32_t r, const double* x, int32_t part) {
  const int32_t host = inode(r, kNodeHost), cls = inode(r, kNodeHostClass);
  int32_t nodes[kMaxNodes];
  element_nodes_(host, cls, nodes);
  std::array<double, 4> xi{};
  std::copy(rnode_ptr(r, kNodeXi), rnode_ptr(r, kNodeXi) + 4, xi.begin());
  int32_t found = 0, found_cls = 0;
  const std::array<double, 3> point{x[0], x[1], x[2]};
  for (int32_t i = 0; i < kClassCorners[cls] && found == 0; ++i) {
    parloc_corner_node_(point, nodes[i], xi, found, found_cls);
    if (found == 0) prism_at_node(x, nodes[i], xi.data(), found, found_cls);
  }
  if (found == 0 || element_pid_(found, found_cls) != part) return false;
  std::copy(xi.begin(), xi.end(), rnode_ptr(r, kNodeXi));
  inode(r, kNodeHost) = found;
  inode(r, kNodeHostClass) = found_cls;
  return true;
}

// Rebar nodes whose host points are interpolated side by side: the sums of
// one node stay in node order, several nodes' sums in flight at once.
constexpr int kLanes = 4;

// x[j] = sum over i of w[j][i] * v(node[j][i]) for the kLanes nodes j, each
// sum in the order of interpolate; v of a node is at values + 3 (node - 1).
void interpolate_lanes(const int32_t* const (&node)[kLanes], const double* const (&w)[kLanes],
                       int32_t count, const double* values, double (&x)[kLanes][3]) {
  double s[kLanes][3] = {};
  for (int32_t i = 0; i < count; ++i)
    for (int j = 0; j < kLanes; ++j) {
      const double* p = &values[3 * (node[j][i] - 1)];
      const double wi = w[j][i];
      s[j][0] += wi * p[0];
      s[j][1] += wi * p[1];
      s[j][2] += wi * p[2];
    }
  for (int j = 0; j < kLanes; ++j)
    for (int c = 0; c < 3; ++c) x[j][c] = s[j][c];
}

// The three components of a nodal vector (the fourth lane zero; no read
// past them).
[[gnu::target("avx2")]] inline __m256d load_xyz(const double* v) {
  return _mm256_maskload_pd(v, _mm256_setr_epi64x(-1, -1, -1, 0));
}

// interpolate_lanes in vector registers, one node's three sums in one: the
// lane-wise products and sums are the scalar ones, so every sum ends in the
// same bits. Lanes that share the host's row read its values once.
[[gnu::target("avx2")]] void interpolate_lanes_wide(const int32_t* const (&node)[kLanes],
                                                    const double* const (&w)[kLanes],
                                                    int32_t count, const double* values,
                                                    double (&x)[kLanes][3]) {
  static_assert(kLanes == 4);
  __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
  if (node[0] == node[1] && node[0] == node[2] && node[0] == node[3]) {
    const int32_t* row = node[0];
    for (int32_t i = 0; i < count; ++i) {
      const __m256d p = load_xyz(&values[3 * (row[i] - 1)]);
      s0 = _mm256_add_pd(s0, _mm256_mul_pd(_mm256_broadcast_sd(w[0] + i), p));
      s1 = _mm256_add_pd(s1, _mm256_mul_pd(_mm256_broadcast_sd(w[1] + i), p));
      s2 = _mm256_add_pd(s2, _mm256_mul_pd(_mm256_broadcast_sd(w[2] + i), p));
      s3 = _mm256_add_pd(s3, _mm256_mul_pd(_mm256_broadcast_sd(w[3] + i), p));
    }
  } else {
    for (int32_t i = 0; i < count; ++i) {
      s0 = _mm256_add_pd(s0, _mm256_mul_pd(_mm256_broadcast_sd(w[0] + i),
                                           load_xyz(&values[3 * (node[0][i] - 1)])));
      s1 = _mm256_add_pd(s1, _mm256_mul_pd(_mm256_broadcast_sd(w[1] + i),
                                           load_xyz(&values[3 * (node[1][i] - 1)])));
      s2 = _mm256_add_pd(s2, _mm256_mul_pd(_mm256_broadcast_sd(w[2] + i),
                                           load_xyz(&values[3 * (node[2][i] - 1)])));
      s3 = _mm256_add_pd(s3, _mm256_mul_pd(_mm256_broadcast_sd(w[3] + i),
                                           load_xyz(&values[3 * (node[3][i] - 1)])));
    }
  }
  alignas(32) double out[kLanes][4];
  _mm256_store_pd(out[0], s0);
  _mm256_store_pd(out[1], s1);
  _mm256_store_pd(out[2], s2);
  _mm256_store_pd(out[3], s3);
  for (int j = 0; j < kLanes; ++j)
    for (int c = 0; c < 3; ++c) x[j][c] = out[j][c];
}

// interpolate_lanes in the widest registers this processor runs.
void interpolate_side_by_side(const int32_t* const (&node)[kLanes],
                              const double* const (&w)[kLanes], int32_t count,
                              const double* values, double (&x)[kLanes][3]) {
  if (lanes::wide_lanes())
    interpolate_lanes_wide(node, w, count, values, x);
  else
    interpolate_lanes(node, w, count, values, x);
}

// Step 2 of rebar node r up to its host's weights; false when the node
// hands nothing over (its slot then says so).
bool bond_start(int32_t r, NodeSlot& slot, Weights& w, HostWeights& scratch) {
  slot.transfer = 0;
  slot.dissipated = 0.0;
  slot.charged = 0.0;
  follow_plan().entry[static_cast<size_t>(r - 1)].plain = 0;
  if (rnode(r, kNodeRadius) == 0.0 || inode(r, kNodeHost) == 0) return false;
  if (element_fail_(inode(r, kNodeHost), inode(r, kNodeHostClass)) != 0) {
    inode(r, kNodeHost) = 0;
    return false;
  }
  w = node_weights(r, inode(r, kNodeHostClass), scratch);
  return true;
}

// Steps 2-8 of rebar node r after bond_start, with its host point xh at the
// weights w; the hand-over of step 9 follows in node order.
void bond_finish(int32_t r, NodeSlot& slot, Weights w, const double* xh_at_start,
                 const double* force, const double* cforce, HostWeights& scratch) {
  const int32_t g = inode(r, kNodeIndex);
  const double* xr = coord(g);
  double xh[3] = {xh_at_start[0], xh_at_start[1], xh_at_start[2]};
  double dh[3];
  for (int c = 0; c < 3; ++c) dh[c] = xh[c] - rnode(r, kNodeHostPoint + c);
  const bool sliding = inode(r, kNodeBond) == 1;
  // A bonded node keeps its host and coordinates: the host point stands.
  if (sliding) {
    const int32_t part = element_pid_(inode(r, kNodeHost), inode(r, kNodeHostClass));
    if (!relocate(r, xr, part)) {
      inode(r, kNodeHost) = 0;
      return;
    }
    w = node_weights(r, inode(r, kNodeHostClass), scratch);
    interpolate(host_nodes(inode(r, kNodeHost), inode(r, kNodeHostClass)), w.n, w.count, xh);
  }
  double r0[3];
  for (int c = 0; c < 3; ++c) {
    rnode(r, kNodeHostPoint + c) = xh[c];
    r0[c] = rnode(r, kNodePoint + c);
    rnode(r, kNodePoint + c) = xr[c];
  }
  double f[3];
  for (int c = 0; c < 3; ++c)
    f[c] = force[3 * (g - 1) + c] + (cforce != nullptr ? cforce[3 * (g - 1) + c] : 0.0);
  const double* t = rnode_ptr(r, kNodeAxis);
  const double area = rnode(r, kNodeBondArea);
  const double fa = dot_(f, t);
  const double tau = std::fabs(fa) / area;
  double strength = rnode(r, kNodeBondStrength);
  const int32_t curve = static_cast<int32_t>(std::nearbyint(rnode(r, kNodeBondCurve)));
  const double* xi = rnode_ptr(r, kNodeXi);
  const double* xa_i = rnode_ptr(r, kNodeAnchorXi);
  if (curve != 0 && (xi[0] != xa_i[0] || xi[1] != xa_i[1] || xi[2] != xa_i[2])) {
    int32_t anchor_nodes[kMaxNodes];
    const int32_t ac = inode(r, kNodeAnchorClass);
    const int32_t na = element_nodes_(inode(r, kNodeAnchor), ac, anchor_nodes);
    double wa[kMaxNodes] = {};
    element_sfun_(xa_i, ac, wa);
    double xa[3] = {0, 0, 0};
    for (int32_t i = 0; i < na; ++i)
      for (int c = 0; c < 3; ++c) xa[c] += wa[i] * coord(anchor_nodes[i])[c];
    load_curve_(curve, distance(xa, xr), strength);
  }
  double fb = 0.0;
  bool slips = sliding;
  if (!sliding && tau <= strength) {
    rnode(r, kNodeBondStress) = tau;
  } else {
    double l = 0.0;
    if (!sliding) {
      inode(r, kNodeBond) = 1;
      l = rebar_law::first_slip(fa, area);
    } else {
      double rel[3];
      for (int c = 0; c < 3; ++c) rel[c] = (xr[c] - r0[c]) - dh[c];
      l = rnode(r, kNodeSlip) - dot_(rel, t);
    }
    slips = true;
    // Under a bond curve the strength moves along the curve at the slip
    // measure held: the spring's energy 1/2 A tau_b |l| follows it at
    // constant l. What a softening spring lets go is dissipated; what a
    // hardening one gains no force paid for, and it is booked as a start.
    double moved = 0.0;
    if (sliding && curve != 0) {
      const double held = rnode(r, kNodeSlip);
      const double range = 0.01 * std::sqrt(area);
      moved = 0.5 * area * (strength * (held * held / range) -
                            rnode(r, kNodeBondStress) * std::fabs(held));
    }
    const rebar_law::BondResult b = rebar_law::sliding_law(l, area, strength);
    slot.dissipated = b.dissipated;
    if (!sliding) slot.charged = 0.5 * area * b.stress * std::fabs(b.slip);
    if (moved < 0.0)
      slot.dissipated -= moved;
    else
      slot.charged += moved;
    fb = b.force;
    rnode(r, kNodeSlip) = b.slip;
    rnode(r, kNodeBondStress) = b.stress;
  }
  // The kept force is written at once: nothing reads it before the
  // velocity update.
  for (int c = 0; c < 3; ++c) {
    if (slips) {
      slot.force[c] = f[c] - t[c] * fa - t[c] * fb;
      rnode(r, kNodeKept + c) = t[c] * (fa + fb);
    } else {
      slot.force[c] = f[c];
      rnode(r, kNodeKept + c) = 0.0;
    }
  }
  slot.transfer = 1;
  slot.node = g;
  slot.host = inode(r, kNodeHost);
  slot.cls = inode(r, kNodeHostClass);
  slot.cached = w.cached;
  slot.wn = w.n;
  slot.wg = w.g;
  FollowEntry& e = follow_plan().entry[static_cast<size_t>(r - 1)];
  e.node = g;
  e.host = slot.host;
  e.part = inode(r, kNodePart);
  e.cls = static_cast<int16_t>(slot.cls);
  e.plain = w.cached && !slips ? 1 : 0;
}

// Steps 2-8 of rebar node r; the hand-over of step 9 follows in node order.
void transfer_node(int32_t r, NodeSlot& slot, const double* force, const double* cforce,
                   HostWeights& scratch) {
  Weights w{};
  if (bond_start(r, slot, w, scratch)) {
    double xh[3];
    interpolate(host_nodes(inode(r, kNodeHost), inode(r, kNodeHostClass)), w.n, w.count, xh);
    bond_finish(r, slot, w, xh, force, cforce, scratch);
  }
  slot.sliding = inode(r, kNodeBond) == 1;
}

// Steps 2-8 of rebar nodes first to last (at most kLanes), the host points
// of those with kept weights of one node count interpolated side by side.
// A node's steps touch only its own records and read nodal values that no
// node's steps write, so they may run in any order.
void transfer_lanes(int32_t first, int32_t last, const Slots& s, const double* force,
                    const double* cforce, HostWeights& scratch) {
  int32_t lane_node[kLanes];
  Weights lane_w[kLanes];
  int k = 0;
  for (int32_t r = first; r <= last; ++r) {
    Weights w{};
    if (!bond_start(r, s(r), w, scratch)) {
      s(r).sliding = inode(r, kNodeBond) == 1;
      continue;
    }
    if (w.cached && (k == 0 || w.count == lane_w[0].count)) {
      lane_node[k] = r;
      lane_w[k++] = w;
      continue;
    }
    double xh[3];
    interpolate(host_nodes(inode(r, kNodeHost), inode(r, kNodeHostClass)), w.n, w.count, xh);
    bond_finish(r, s(r), w, xh, force, cforce, scratch);
    s(r).sliding = inode(r, kNodeBond) == 1;
  }
  if (k == 0) return;
  const int32_t* nodes[kLanes];
  const double* wn[kLanes];
  for (int j = 0; j < kLanes; ++j) {
    const int32_t r = lane_node[j < k ? j : 0];
    nodes[j] = host_nodes(inode(r, kNodeHost), inode(r, kNodeHostClass));
    wn[j] = lane_w[j < k ? j : 0].n;
  }
  double xh[kLanes][3];
  interpolate_side_by_side(nodes, wn, lane_w[0].count, db_view(slot::ip_node_coord).data(), xh);
  for (int j = 0; j < k; ++j) {
    const int32_t r = lane_node[j];
    bond_finish(r, s(r), lane_w[j], xh[j], force, cforce, scratch);
    s(r).sliding = inode(r, kNodeBond) == 1;
  }
}

// The slip spring of a sliding node holds 1/2 A tau_b |l|, the energy it
// gives back as it unloads, in the elastic energy of the node's rebar part.
// The node record keeps it, so that a spring that ends (its host or its
// last truss gone) hands what it held to the part's bond-slip dissipation.
// The spring starts loaded to the bond strength when the bond first fails,
// an energy no force put in: leave_to_host books that start where the
// energy balance alone reads it, as it books what a bond curve's strength
// adds to a spring at the slip measure it holds.
void add_slip_spring_energy(int32_t r) {
  if (inode(r, kNodeBond) != 1) return;
  double& held = rnode(r, kNodeSlipEnergy);
  const double area = rnode(r, kNodeBondArea);
  if (inode(r, kNodeHost) == 0 || !(area > 0.0)) {
    if (held != 0.0) {
      rg(kRebarEnergyFirst) += held;
      rglob(inode(r, kNodePart), 5) += held;
      held = 0.0;
    }
    return;
  }
  held = 0.5 * area * rnode(r, kNodeBondStress) * std::fabs(rnode(r, kNodeSlip));
  rg(kRebarEnergyFirst + 1) += held;
  rglob(inode(r, kNodePart), 3) += held;
}

// The nodal arrays of the hand-over.
struct NodalArrays {
  double* force;
  double* added;
  const double* mass;
  double* cforce;  // null without rebar contact
};

// What rebar node r keeps once its force and mass went to its host: its
// mass m taken back from the added mass, no force of its own, and the
// slip's dissipation booked.
void leave_to_host(int32_t r, const NodeSlot& q, double m, const NodalArrays& a) {
  const int32_t g = q.node;
  a.added[g - 1] = -m;
  for (int c = 0; c < 3; ++c) {
    a.force[3 * (g - 1) + c] = 0.0;
    if (a.cforce != nullptr) a.cforce[3 * (g - 1) + c] = 0.0;
  }
  if (q.dissipated != 0.0) {
    rg(kRebarEnergyFirst) += q.dissipated;
    rglob(inode(r, kNodePart), 5) += q.dissipated;
  }
  rg(kRebarBondStartEnergy) += q.charged;
}

// Step 9 of rebar node r from its slot, with its host weights w.
void hand_over(int32_t r, const NodeSlot& q, const Weights& w, const NodalArrays& a) {
  if (q.transfer) {
    const int32_t g = q.node;
    const double m = a.mass[g - 1], total = m + a.added[g - 1];
    const double f0 = q.force[0], f1 = q.force[1], f2 = q.force[2];
    const int32_t* host = host_nodes(q.host, q.cls);
    for (int32_t i = 0; i < w.count; ++i) {
      const int32_t h = host[i];
      double* f = &a.force[3 * (h - 1)];
      f[0] += w.n[i] * f0;
      f[1] += w.n[i] * f1;
      f[2] += w.n[i] * f2;
      a.added[h - 1] += w.g[i] * total;
    }
    leave_to_host(r, q, m, a);
  }
  if (q.sliding) add_slip_spring_energy(r);
}

// The host weights of a slot whose bond steps have run.
Weights slot_weights(int32_t r, const NodeSlot& q, HostWeights& scratch) {
  if (q.cached) return {q.wn, q.wg, class_node_count(q.cls), true};
  return node_weights(r, q.cls, scratch);
}

// Global nodes stamped with the number of the current run of hand-overs.
struct NodeStamps {
  std::vector<uint32_t> stamp;
  uint32_t current = 0;
  // A new stamp for a node count; every node unstamped at first.
  void next() {
    const size_t size = static_cast<size_t>(ig(kNodeCount)) + 1;
    if (stamp.size() != size) stamp.assign(size, 0);
    if (++current == 0) {
      std::fill(stamp.begin(), stamp.end(), 0);
      current = 1;
    }
  }
  // Stamps the node; false when it already was.
  bool set(int32_t node) {
    uint32_t& s = stamp[static_cast<size_t>(node)];
    if (s == current) return false;
    s = current;
    return true;
  }
  bool has(int32_t node) const { return stamp[static_cast<size_t>(node)] == current; }
};

NodeStamps& stamps() {
  static NodeStamps s;
  return s;
}

// Rebar node of each global node in independent_updates, 0 for none.
std::vector<int32_t>& node_owners() {
  static std::vector<int32_t> o;
  return o;
}

// Whether the velocity updates of the rebar nodes are free of one another:
// no global node is the node of two rebar nodes, and none is a host node of
// another rebar node, whose update reads the velocity that its own writes.
bool independent_updates(int32_t n) {
  std::vector<int32_t>& owner = node_owners();
  const size_t size = static_cast<size_t>(ig(kNodeCount)) + 1;
  if (owner.size() != size) owner.assign(size, 0);
  bool independent = true;
  for (int32_t r = 1; r <= n && independent; ++r) {
    int32_t& o = owner[static_cast<size_t>(inode(r, kNodeIndex))];
    independent = o == 0;
    o = r;
  }
  if (independent) {
#pragma omp parallel for schedule(static) reduction(&& : independent)
    for (int32_t r = 1; r <= n; ++r) {
      const int32_t host = inode(r, kNodeHost);
      if (host == 0) continue;
      const int32_t cls = inode(r, kNodeHostClass);
      const int32_t* nodes = host_nodes(host, cls);
      for (int32_t i = 0; i < class_node_count(cls); ++i) {
        const int32_t o = owner[static_cast<size_t>(nodes[i])];
        if (o != 0 && o != r) independent = false;
      }
    }
  }
  for (int32_t r = 1; r <= n; ++r) owner[static_cast<size_t>(inode(r, kNodeIndex))] = 0;
  return independent;
}

constexpr int32_t kMaxRun = 16;

// The terms of k rebar nodes into the `count` host nodes of their host, for
// each host node in node order: its force and added mass in the lanes of one
// register, (wn, wn, wn, wg) times (fx, fy, fz, total) added per node, each
// lane's product and sum the scalar one.
[[gnu::target("avx2")]] void hand_over_terms_wide(const int32_t* host, int32_t count, int32_t k,
                                                  const double* const* wn, const double* const* wg,
                                                  const double* fx, const double* fy,
                                                  const double* fz, const double* total,
                                                  const NodalArrays& a) {
  __m256d term[kMaxRun];
  for (int32_t j = 0; j < k; ++j) term[j] = _mm256_setr_pd(fx[j], fy[j], fz[j], total[j]);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t h = host[i];
    double* f = &a.force[3 * (h - 1)];
    double* added = &a.added[h - 1];
    __m256d sum = _mm256_blend_pd(load_xyz(f), _mm256_broadcast_sd(added), 0x8);
    for (int32_t j = 0; j < k; ++j) {
      const __m256d w =
          _mm256_blend_pd(_mm256_broadcast_sd(wn[j] + i), _mm256_broadcast_sd(wg[j] + i), 0x8);
      sum = _mm256_add_pd(sum, _mm256_mul_pd(w, term[j]));
    }
    const __m128d low = _mm256_castpd256_pd128(sum), high = _mm256_extractf128_pd(sum, 1);
    _mm_storeu_pd(f, low);
    _mm_store_sd(f + 2, high);
    _mm_storeh_pd(added, high);
  }
}

// The hand-overs of the rebar nodes from r on that share one host (and keep
// their weights), at most kMaxRun: each host node takes their terms in node
// order, the sum kept in registers from term to term, so it ends as the
// single hand-overs end. That holds while the host's nodes are distinct
// and none is the global node of one of these rebar nodes; otherwise they
// are handed over one by one. Returns the number of nodes handed over.
int32_t hand_over_run(int32_t r, int32_t n, const Slots& s, const NodalArrays& a,
                      HostWeights& scratch) {
  const NodeSlot& first = s(r);
  if (!first.transfer) {
    if (first.sliding) add_slip_spring_energy(r);
    return 1;
  }
  int32_t k = 1;
  if (first.cached)
    while (k < kMaxRun && r + k <= n) {
      const NodeSlot& q = s(r + k);
      if (!q.transfer || !q.cached || q.host != first.host || q.cls != first.cls) break;
      ++k;
    }
  const int32_t* host = host_nodes(first.host, first.cls);
  const int32_t count = class_node_count(first.cls);
  bool grouped = k > 1;
  if (grouped) {
    NodeStamps& st = stamps();
    st.next();
    for (int32_t i = 0; i < count && grouped; ++i) grouped = st.set(host[i]);
    for (int32_t j = 0; j < k && grouped; ++j) grouped = !st.has(s(r + j).node);
  }
  if (!grouped) {
    for (int32_t j = 0; j < k; ++j)
      hand_over(r + j, s(r + j), slot_weights(r + j, s(r + j), scratch), a);
    return k;
  }
  // The rebar nodes' own parts in node order: none is a host node.
  const double* wn[kMaxRun];
  const double* wg[kMaxRun];
  double total[kMaxRun], fx[kMaxRun], fy[kMaxRun], fz[kMaxRun];
  for (int32_t j = 0; j < k; ++j) {
    const NodeSlot& q = s(r + j);
    wn[j] = q.wn;
    wg[j] = q.wg;
    fx[j] = q.force[0], fy[j] = q.force[1], fz[j] = q.force[2];
    const int32_t g = q.node;
    const double m = a.mass[g - 1];
    total[j] = m + a.added[g - 1];
    leave_to_host(r + j, q, m, a);
    if (q.sliding) add_slip_spring_energy(r + j);
  }
  if (lanes::wide_lanes()) {
    hand_over_terms_wide(host, count, k, wn, wg, fx, fy, fz, total, a);
    return k;
  }
  for (int32_t i = 0; i < count; ++i) {
    const int32_t h = host[i];
    double* f = &a.force[3 * (h - 1)];
    double f0 = f[0], f1 = f[1], f2 = f[2], added = a.added[h - 1];
    for (int32_t j = 0; j < k; ++j) {
      const double wi = wn[j][i];
      f0 += wi * fx[j];
      f1 += wi * fy[j];
      f2 += wi * fz[j];
      added += wg[j][i] * total[j];
    }
    f[0] = f0, f[1] = f1, f[2] = f2;
    a.added[h - 1] = added;
  }
  return k;
}

// The velocity v of rebar node r of mass m from its host's velocity vh at
// its place: along the bar its own when it slides (with the kept force's
// step), else the host's.
void follow_velocity(int32_t r, double* v, const double* vh, double m, double dt) {
  if (inode(r, kNodeBond) == 1) {
    const double* t = rnode_ptr(r, kNodeAxis);
    const double va = dot_(v, t);
    for (int c = 0; c < 3; ++c) rnode(r, kNodeAxialVelocity + c) = va * t[c];
    const double vt = dot_(vh, t);
    const double* k = rnode_ptr(r, kNodeKept);
    const double accel = m != 0.0 ? dot_(k, t) / m * dt : 0.0;
    for (int c = 0; c < 3; ++c) v[c] = vh[c] - t[c] * vt + va * t[c] + t[c] * accel;
  } else {
    for (int c = 0; c < 3; ++c) v[c] = vh[c];
  }
}

// Velocity of rebar node r from its host (a node without host keeps its
// own), the kept force cleared; returns the node's kinetic energy.
double follow_host(int32_t r, double* velo, const double* mass, double dt, HostWeights& scratch) {
  const int32_t g = inode(r, kNodeIndex);
  double* v = &velo[3 * (g - 1)];
  const int32_t host = inode(r, kNodeHost);
  if (host != 0) {
    double vh[3] = {0, 0, 0};
    const int32_t cls = inode(r, kNodeHostClass);
    const int32_t* nodes = host_nodes(host, cls);
    const double* w = node_weights(r, cls, scratch).g;
    const int32_t count = class_node_count(cls);
    for (int32_t i = 0; i < count; ++i)
      for (int c = 0; c < 3; ++c) vh[c] += w[i] * velo[3 * (nodes[i] - 1) + c];
    follow_velocity(r, v, vh, mass[g - 1], dt);
  }
  for (int c = 0; c < 3; ++c) rnode(r, kNodeKept + c) = 0.0;
  return 0.5 * mass[g - 1] * dot_(v, v);
}

// The node's momentum into its rebar part's row.
void add_momentum(int32_t r, const double* velo, const double* mass) {
  const int32_t g = inode(r, kNodeIndex);
  for (int c = 0; c < 3; ++c)
    rglob(inode(r, kNodePart), kPartMomentum + c) += mass[g - 1] * velo[3 * (g - 1) + c];
}

// Rebar nodes ahead of the one at work whose record lines and kept weights
// are asked for, so that their fetch overlaps the work.
constexpr int32_t kAhead = 4;

// Asks for the lines of [p, p + bytes) to be read.
void prefetch_lines(const void* p, size_t bytes) {
  const char* c = static_cast<const char*>(p);
  for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(c + at);
  __builtin_prefetch(c + bytes - 1);
}

// The kept weights of rebar node r: the geometric ones (g) or all, as a
// node of the largest class keeps them.
void prefetch_weights(int32_t r, bool g) {
  const WeightCache& c = cache();
  const size_t at = static_cast<size_t>(r - 1);
  if (c.capacity == 0 || at >= c.cls.size()) return;
  const double* w = &c.w[at * c.stride];
  const size_t from = g ? static_cast<size_t>(c.g_at) : 0;
  const size_t count = static_cast<size_t>(g && c.g_at == 0 ? c.capacity : c.capacity - from);
  prefetch_lines(w + from, count * sizeof(double));
  __builtin_prefetch(&c.xi[at]);
  __builtin_prefetch(&c.cls[at]);
}

// Whether the rebar records and kept weights of n nodes stream from memory
// every cycle (rather than stay in cache): their lines are then asked for
// ahead, and one thread hands over in chunks.
bool streaming(int32_t n) {
  constexpr size_t kCacheBytes = size_t{8} << 20;
  return static_cast<size_t>(n) * (2 * sizeof(double) * kWords) > kCacheBytes;
}

// The record lines of rebar node r that the bond steps read and write, and
// the kept weights when they are read (the anchor's line only under a bond
// curve, once the curve's line is in: prefetch_anchor).
void prefetch_transfer(int32_t r) {
  const int32_t* i = &inode(r, 1);
  __builtin_prefetch(i + 1, 1);
  __builtin_prefetch(i + 6, 1);
  const double* d = &rnode(r, 1);
  for (int f : {0, 7, 15, 29, 33, 38, 43, 44}) __builtin_prefetch(d + f, 1);
  prefetch_weights(r, false);
}

// The record lines of rebar node r that its velocity update reads and
// writes, and its geometric weights.
void prefetch_velocity(int32_t r) {
  const int32_t* i = &inode(r, 1);
  __builtin_prefetch(i + 1);
  __builtin_prefetch(i + 6);
  const double* d = &rnode(r, 1);
  __builtin_prefetch(d, 1);
  __builtin_prefetch(d + 14, 1);
  prefetch_weights(r, true);
}

// The nodal lines of the `count` host nodes that the bond steps and the
// hand-over of their rebar nodes read and write: coordinates, forces, added
// masses and the stamps of the hand-over's grouping test.
void prefetch_host(const int32_t* nodes, int32_t count, const NodalArrays& a) {
  const double* x = db_view(slot::ip_node_coord).data();
  const std::vector<uint32_t>& stamp = stamps().stamp;
  for (int32_t i = 0; i < count; ++i) {
    const size_t h = static_cast<size_t>(nodes[i]);
    __builtin_prefetch(x + 3 * h - 3);
    __builtin_prefetch(x + 3 * h - 1);
    __builtin_prefetch(a.force + 3 * h - 3, 1);
    __builtin_prefetch(a.force + 3 * h - 1, 1);
    __builtin_prefetch(a.added + h - 1, 1);
    if (a.cforce != nullptr) __builtin_prefetch(a.cforce + 3 * h - 1, 1);
    if (h < stamp.size()) __builtin_prefetch(&stamp[h], 1);
  }
}

// Host and class of the last host whose lines were asked for.
using HostKey = std::array<int32_t, 2>;

// Calls ask(nodes, count) with the node row of rebar node r's host when that
// host is not the last one asked for.
template <class Ask>
void ask_host(int32_t r, HostKey& last, Ask ask) {
  const HostKey host{inode(r, kNodeHost), inode(r, kNodeHostClass)};
  if (host[0] == 0 || (host[0] == last[0] && host[1] == last[1])) return;
  last = host;
  ask(host_nodes(host[0], host[1]), class_node_count(host[1]));
}

// The host lines of the nodes ahead of a one-thread pass over the rebar
// nodes: each stage reads what the one before asked for kAhead nodes
// earlier (records, then the host's node row, then its nodal lines, which
// `nodal` asks for).
template <class Nodal>
void prefetch_ahead(int32_t r, int32_t n, void (*records)(int32_t), HostKey (&last)[2],
                    Nodal nodal) {
  if (r + 3 * kAhead <= n) records(r + 3 * kAhead);
  if (r + 2 * kAhead <= n)
    ask_host(r + 2 * kAhead, last[0], [](const int32_t* nodes, int32_t count) {
      prefetch_lines(nodes, static_cast<size_t>(count) * sizeof(int32_t));
    });
  if (r + kAhead <= n) ask_host(r + kAhead, last[1], nodal);
}

// The anchor's line of rebar node r's record where a bond curve reads it.
void prefetch_anchor(int32_t r) {
  if (rnode(r, kNodeBondCurve) != 0.0) __builtin_prefetch(&inode(r, kNodeAnchor));
}

bool serial_node(int32_t r) {
  return inode(r, kNodeBond) == 1 ||
         expression_curve(static_cast<int32_t>(std::nearbyint(rnode(r, kNodeBondCurve))));
}

// Global nodes that are nodes of a solid element, kept for the node count,
// the solid element counts and the growth count of the integer pool (a new
// model grows it) they were marked for.
struct SolidNodeMarks {
  std::vector<char> mark;
  std::array<uint64_t, kSolidClassCount + 3> key{};
};

const std::vector<char>& solid_node_marks() {
  static SolidNodeMarks m;
  std::array<uint64_t, kSolidClassCount + 3> key{};
  key[0] = static_cast<uint64_t>(ig(kNodeCount));
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls)
    key[cls] = static_cast<uint64_t>(solid_element_count(cls));
  key[kSolidClassCount + 1] = db_arrays_.generation[kPoolI];
  key[kSolidClassCount + 2] = 1;
  if (key != m.key) {
    m.mark.assign(static_cast<size_t>(ig(kNodeCount)) + 1, 0);
    for (int32_t cls = 1; cls <= kSolidClassCount; ++cls)
      for (int32_t e = 1; e <= solid_element_count(cls); ++e) {
        const int32_t* nodes = host_nodes(e, cls);
        for (int32_t i = 0; i < class_node_count(cls); ++i)
          if (nodes[i] > 0 && nodes[i] <= ig(kNodeCount)) m.mark[static_cast<size_t>(nodes[i])] = 1;
      }
    m.key = key;
  }
  return m.mark;
}

NodeStamps& own_stamps() {
  static NodeStamps s;
  return s;
}

// The velocity updates of rebar nodes first to last (at most kLanes) in node
// order, each node's kinetic energy then handed to add. Where all have hosts of one
// node count with kept weights, and none writes a velocity that another
// reads (their nodes distinct and none a node of a solid element, as
// `solid` marks), their host velocities are interpolated side by side.
template <class Add>
void follow_hosts(int32_t first, int32_t last, double* velo, const double* mass, double dt,
                  const std::vector<char>& solid, HostWeights& scratch, Add add) {
  bool side_by_side = last - first + 1 == kLanes;
  const int32_t* nodes[kLanes];
  const double* wg[kLanes];
  int32_t g[kLanes], count = 0;
  for (int j = 0; j < kLanes && side_by_side; ++j) {
    const int32_t r = first + j;
    g[j] = inode(r, kNodeIndex);
    const int32_t host = inode(r, kNodeHost), cls = inode(r, kNodeHostClass);
    side_by_side = host != 0 && g[j] > 0 && static_cast<size_t>(g[j]) < solid.size() &&
                   solid[static_cast<size_t>(g[j])] == 0 && (j == 0 || count == class_node_count(cls));
    for (int i = 0; i < j && side_by_side; ++i) side_by_side = g[i] != g[j];
    if (!side_by_side) break;
    count = class_node_count(cls);
    const Weights w = node_weights(r, cls, scratch);
    side_by_side = w.cached;
    nodes[j] = host_nodes(host, cls);
    wg[j] = w.g;
  }
  if (!side_by_side) {
    for (int32_t r = first; r <= last; ++r) add(r, follow_host(r, velo, mass, dt, scratch));
    return;
  }
  double vh[kLanes][3], kinetic[kLanes];
  interpolate_side_by_side(nodes, wg, count, velo, vh);
  for (int j = 0; j < kLanes; ++j) {
    const int32_t r = first + j;
    double* v = &velo[3 * (g[j] - 1)];
    follow_velocity(r, v, vh[j], mass[g[j] - 1], dt);
    for (int c = 0; c < 3; ++c) rnode(r, kNodeKept + c) = 0.0;
    kinetic[j] = 0.5 * mass[g[j] - 1] * dot_(v, v);
  }
  for (int j = 0; j < kLanes; ++j) add(first + j, kinetic[j]);
}

// The host's geometric weights of a plain node of the follow plan: those the
// transfer of this cycle checked and kept.
const double* plain_weights(int32_t r, int32_t cls) {
  const WeightCache& c = cache();
  const double* w = &c.w[static_cast<size_t>(r - 1) * c.stride];
  return element_order(cls) == 1 ? w : w + class_node_count(cls);
}

// follow_host of a plain node e of the follow plan: the host's velocity; its
// kept force the transfer cleared.
double follow_plain(int32_t r, const FollowEntry& e, double* velo, const double* mass) {
  double* v = &velo[3 * (e.node - 1)];
  double vh[3] = {0, 0, 0};
  const int32_t* nodes = host_nodes(e.host, e.cls);
  const double* w = plain_weights(r, e.cls);
  const int32_t count = class_node_count(e.cls);
  for (int32_t i = 0; i < count; ++i)
    for (int c = 0; c < 3; ++c) vh[c] += w[i] * velo[3 * (nodes[i] - 1) + c];
  for (int c = 0; c < 3; ++c) v[c] = vh[c];
  return 0.5 * mass[e.node - 1] * dot_(v, v);
}

// follow_hosts from the follow plan: plain nodes take their host's velocity
// without their records (side by side where follow_hosts would), the others
// as follow_host takes them; `plain(e, kinetic)` and `other(r, kinetic)` book
// the energies in node order.
template <class Plain, class Other>
void follow_plan_hosts(int32_t first, int32_t last, double* velo, const double* mass, double dt,
                       const std::vector<char>& solid, HostWeights& scratch, Plain plain,
                       Other other) {
  const FollowEntry* e = &follow_plan().entry[static_cast<size_t>(first - 1)];
  bool side_by_side = last - first + 1 == kLanes;
  for (int j = 0; j < kLanes && side_by_side; ++j) {
    const int32_t g = e[j].node;
    side_by_side = e[j].plain != 0 && g > 0 && static_cast<size_t>(g) < solid.size() &&
                   solid[static_cast<size_t>(g)] == 0 &&
                   class_node_count(e[j].cls) == class_node_count(e[0].cls);
    for (int i = 0; i < j && side_by_side; ++i) side_by_side = e[i].node != g;
  }
  if (!side_by_side) {
    for (int32_t r = first; r <= last; ++r) {
      const FollowEntry& q = e[r - first];
      if (q.plain != 0)
        plain(q, follow_plain(r, q, velo, mass));
      else
        other(r, follow_host(r, velo, mass, dt, scratch));
    }
    return;
  }
  const int32_t* nodes[kLanes];
  const double* wg[kLanes];
  for (int j = 0; j < kLanes; ++j) {
    nodes[j] = host_nodes(e[j].host, e[j].cls);
    wg[j] = plain_weights(first + j, e[j].cls);
  }
  double vh[kLanes][3], kinetic[kLanes];
  interpolate_side_by_side(nodes, wg, class_node_count(e[0].cls), velo, vh);
  for (int j = 0; j < kLanes; ++j) {
    double* v = &velo[3 * (e[j].node - 1)];
    for (int c = 0; c < 3; ++c) v[c] = vh[j][c];
    kinetic[j] = 0.5 * mass[e[j].node - 1] * dot_(v, v);
  }
  for (int j = 0; j < kLanes; ++j) plain(e[j], kinetic[j]);
}

// The lines of a velocity update from the follow plan, ahead of node r as
// prefetch_ahead asks for them: the weights (and the records of a node that
// is not plain), the host's node row, then its velocities.
void prefetch_plan_ahead(int32_t r, int32_t n, HostKey (&last)[2], const double* velo) {
  const FollowPlan& plan = follow_plan();
  if (r + 3 * kAhead <= n) {
    const int32_t q = r + 3 * kAhead;
    if (plan.entry[static_cast<size_t>(q - 1)].plain != 0)
      prefetch_weights(q, true);
    else
      prefetch_velocity(q);
  }
  auto ask = [&](int32_t q, HostKey& key, auto lines) {
    const FollowEntry& e = plan.entry[static_cast<size_t>(q - 1)];
    if (e.plain == 0) return;
    const HostKey host{e.host, e.cls};
    if (host[0] == key[0] && host[1] == key[1]) return;
    key = host;
    lines(host_nodes(host[0], host[1]), class_node_count(host[1]));
  };
  if (r + 2 * kAhead <= n)
    ask(r + 2 * kAhead, last[0], [](const int32_t* nodes, int32_t count) {
      prefetch_lines(nodes, static_cast<size_t>(count) * sizeof(int32_t));
    });
  if (r + kAhead <= n)
    ask(r + kAhead, last[1], [velo](const int32_t* nodes, int32_t count) {
      for (int32_t i = 0; i < count; ++i) {
        __builtin_prefetch(velo + 3 * (nodes[i] - 1));
        __builtin_prefetch(velo + 3 * (nodes[i] - 1) + 2);
      }
    });
}

// Whether the hand-over of a rebar node may run before the bond steps of
// the nodes after it: the hand-overs write the host nodes and the rebar
// node's own, the bond steps read the rebar node's own force only, so it
// holds when no rebar node's global node is a node of a solid element (a
// host node, also after relocation) and no two rebar nodes share one.
bool own_nodes_apart(int32_t n) {
  const std::vector<char>& solid = solid_node_marks();
  NodeStamps& own = own_stamps();
  own.next();
  constexpr int32_t kIndexAhead = 32;
  for (int32_t r = 1; r <= n; ++r) {
    if (r + kIndexAhead <= n) __builtin_prefetch(&inode(r + kIndexAhead, kNodeIndex));
    const int32_t g = inode(r, kNodeIndex);
    if (g < 1 || g > ig(kNodeCount) || solid[static_cast<size_t>(g)] != 0 || !own.set(g))
      return false;
  }
  return true;
}

constexpr int32_t kChunk = 64;

// The transfer on one thread with the bond steps and the hand-overs of
// kChunk nodes at a time, so that the hand-overs find the weights and the
// slots still in cache; the sums into the host nodes keep node order.
void transfer_in_chunks(int32_t n, const NodalArrays& a, HostWeights& scratch) {
  std::array<NodeSlot, kChunk> local{};
  HostKey asked[2] = {{0, 0}, {0, 0}};
  for (int32_t first = 1; first <= n; first += kChunk) {
    const int32_t last = std::min(n, first + kChunk - 1);
    const Slots s{local.data(), first};
    // One node at a time: the prefetches of the nodes ahead stay spread over
    // the work (taken four at a time, their bursts arrive late).
    for (int32_t r = first; r <= last; ++r) {
      prefetch_ahead(r, n, prefetch_transfer, asked,
                     [&a](const int32_t* nodes, int32_t count) { prefetch_host(nodes, count, a); });
      if (r + 2 * kAhead <= n) prefetch_anchor(r + 2 * kAhead);
      transfer_node(r, s(r), a.force, a.cforce, scratch);
    }
    for (int32_t r = first; r <= last;) r += hand_over_run(r, last, s, a, scratch);
  }
}

}  // namespace

void rebar_transfer_prepare_() {
  prepare_buffers();
  follow_plan().ready = false;
  HostWeights scratch;
  for (int32_t r = 1; r <= nodes(); ++r)
    if (inode(r, kNodeHost) != 0) node_weights(r, inode(r, kNodeHostClass), scratch);
}

void rebar_transfer_forces_1_() {
  const int32_t n = nodes();
  prepare_buffers();
  std::vector<NodeSlot>& s = slots();
  const bool contact = ig(kRebarContact) == 1;
  const NodalArrays a{db_view(slot::ip_node_force).data(), db_view(slot::ip_node_addmass).data(),
                      db_view(slot::ip_node_mass).data(),
                      contact ? db_view(slot::ip_node_cforce).data() : nullptr};
  HostWeights scratch;
  const bool one_thread = omp_get_max_threads() == 1 || n <= 256;
  // Nodes that stay in cache gain nothing from the chunks.
  if (one_thread && streaming(n) && own_nodes_apart(n)) {
    transfer_in_chunks(n, a, scratch);
    plan_ready();
    return;
  }
  // Steps 2-8 of a node touch only its own records and read nodal values
  // that no other node's steps write, so their order is free: one thread
  // takes them in node order.
  const bool streams = streaming(n);
  if (one_thread) {
    for (int32_t r = 1; r <= n; r += kLanes) {
      const int32_t end = std::min(n, r + kLanes - 1);
      if (streams)
        for (int32_t q = r + kAhead; q <= std::min(n, end + kAhead); ++q) prefetch_transfer(q);
      transfer_lanes(r, end, Slots{s.data(), 1}, a.force, a.cforce, scratch);
    }
  } else {
    std::vector<char>& serial = serial_buffer();
    for (int32_t r = 1; r <= n; ++r) serial[r - 1] = serial_node(r) ? 1 : 0;
#pragma omp parallel
    {
      HostWeights local;
#pragma omp for schedule(static)
      for (int32_t r = 1; r <= n; ++r)
        if (!serial[r - 1]) transfer_node(r, s[r - 1], a.force, a.cforce, local);
    }
    for (int32_t r = 1; r <= n; ++r)
      if (serial[r - 1]) transfer_node(r, s[r - 1], a.force, a.cforce, scratch);
  }
  // The hand-overs read the slots and both kinds of weights, kMaxRun nodes ahead.
  int32_t ahead = streams ? 1 : n + 1;
  for (int32_t r = 1; r <= n;) {
    for (; ahead <= std::min(n, r + kMaxRun); ++ahead) {
      __builtin_prefetch(&s[ahead - 1]);
      prefetch_weights(ahead, false);
    }
    r += hand_over_run(r, n, Slots{s.data(), 1}, a, scratch);
  }
  plan_ready();
}

void rebar_update_velo_1_() {
  const int32_t n = nodes();
  prepare_buffers();
  double* velo = db_view(slot::ip_node_velo).data();
  const double* mass = db_view(slot::ip_node_mass).data();
  const double dt = rg(kTimeStep);
  rg(kRebarEnergyFirst + 3) = 0.0;
  for (int32_t p = 1; p <= parts(); ++p)
    for (int f : {2, kPartMomentum, kPartMomentum + 1, kPartMomentum + 2}) rglob(p, f) = 0.0;
  // The sums over the nodes run in node order at any thread count.
  auto add_energy = [&](int32_t r, double kinetic) {
    rg(kRebarEnergyFirst + 3) += kinetic;
    rglob(inode(r, kNodePart), 2) += kinetic;
    add_momentum(r, velo, mass);
  };
  // The plan of the transfer before this update, taken once.
  const bool planned = follow_plan().ready && follow_plan().key == plan_key();
  follow_plan().ready = false;
  // Where one update reads a velocity that another writes, they run one by
  // one in node order, as on one thread.
  if (omp_get_max_threads() == 1 || n <= 256 || !independent_updates(n)) {
    const bool streams = streaming(n);
    HostWeights scratch;
    HostKey asked[2] = {{0, 0}, {0, 0}};
    const std::vector<char>& solid = solid_node_marks();
    if (planned) {
      // add_energy with the part and global node of the plan.
      auto add_plain = [&](const FollowEntry& e, double kinetic) {
        rg(kRebarEnergyFirst + 3) += kinetic;
        rglob(e.part, 2) += kinetic;
        for (int c = 0; c < 3; ++c)
          rglob(e.part, kPartMomentum + c) += mass[e.node - 1] * velo[3 * (e.node - 1) + c];
      };
      for (int32_t r = 1; r <= n; r += kLanes) {
        const int32_t end = std::min(n, r + kLanes - 1);
        if (streams)
          for (int32_t q = r; q <= end; ++q) prefetch_plan_ahead(q, n, asked, velo);
        follow_plan_hosts(r, end, velo, mass, dt, solid, scratch, add_plain, add_energy);
      }
      return;
    }
    for (int32_t r = 1; r <= n; r += kLanes) {
      const int32_t end = std::min(n, r + kLanes - 1);
      if (streams)
        for (int32_t q = r; q <= end; ++q)
          prefetch_ahead(q, n, prefetch_velocity, asked,
                         [velo](const int32_t* nodes, int32_t count) {
                           for (int32_t i = 0; i < count; ++i) {
                             __builtin_prefetch(velo + 3 * (nodes[i] - 1));
                             __builtin_prefetch(velo + 3 * (nodes[i] - 1) + 2);
                           }
                         });
      follow_hosts(r, end, velo, mass, dt, solid, scratch, add_energy);
    }
    return;
  }
  std::vector<double>& kinetic = kinetic_buffer();
#pragma omp parallel
  {
    HostWeights scratch;
#pragma omp for schedule(static)
    for (int32_t r = 1; r <= n; ++r) kinetic[r - 1] = follow_host(r, velo, mass, dt, scratch);
  }
  for (int32_t r = 1; r <= n; ++r) add_energy(r, kinetic[r - 1]);
}

}  // namespace rebar

void rebar_start_kinetic_energy_() {
  if (ig(kRebarTrussCount) < 1) return;
  const double* velo = db_view(slot::ip_node_velo).data();
  const double* mass = db_view(slot::ip_node_mass).data();
  rg(kRebarEnergyFirst + 3) = 0.0;
  for (int32_t p = 1; p <= rebar::parts(); ++p)
    for (int f : {2, rebar::kPartMomentum, rebar::kPartMomentum + 1, rebar::kPartMomentum + 2})
      rebar::rglob(p, f) = 0.0;
  for (int32_t r = 1; r <= rebar::nodes(); ++r) {
    const int32_t g = rebar::inode(r, rebar::kNodeIndex);
    const double* v = &velo[3 * (g - 1)];
    const double kinetic = 0.5 * mass[g - 1] * dot_(v, v);
    rg(kRebarEnergyFirst + 3) += kinetic;
    rebar::rglob(rebar::inode(r, rebar::kNodePart), 2) += kinetic;
    rebar::add_momentum(r, velo, mass);
  }
}

void rebar_transfer_forces_() {
  if (ig(kRebarTrussCount) < 1) return;
  timer_start_(kClockTiesRebar);
  rebar::rebar_transfer_forces_1_();
  timer_stop_(kClockTiesRebar);
}

void rebar_update_velo_() {
  if (ig(kRebarTrussCount) < 1) return;
  timer_start_(kClockTiesRebar);
  rebar::rebar_update_velo_1_();
  timer_stop_(kClockTiesRebar);
  rebar_update_velo_sph_();
}
