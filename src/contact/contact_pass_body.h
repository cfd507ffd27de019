// The contact force pass of the worker thread on plain arrays: for every
// contact point of every active triangle, the partner of the last cycle is
// tried first; otherwise the point's candidate row is scanned in two passes,
// facing triangles (normal product at most -0.707) first, and every pair that
// survives the cheap rejections goes to the pair routine. Around the loop the
// pass clears the per-cycle results, keeps the distance countdowns and gap
// estimates that let far points and far candidates skip the pair routine,
// and at the end turns the per-triangle stiffness into each command's
// critical time step and the faces' mass-scaling demand into added mass.
//
// The body takes every array as a pointer to its first element (entry j of a
// 1-based named array at [j - 1]) and asks its environment (a template
// parameter) for what lies outside the arrays: face node lists, part
// material types and densities, function values, the mass-scale factor of a
// triangle and the pair routine itself. So the worker runs it on the model
// database and the tests on hand-built tables.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "contact/contact_pair.h"
#include "contact/contact_records.h"
#include "contact/contact_team.h"

struct CsupPassArrays {
  int32_t ntri = 0, npoint = 0, nnodes = 0, nfaces = 0, nparts = 0, ncontact = 0;
  int32_t ncand = 0;    // candidate slots per point
  int32_t columns = 0;  // candidate columns filled by the last search
  double time = 0.0;
  double min_time_step = 0.0;  // below it contact adds mass; 0 = never

  int32_t* idat = nullptr;  // 100 per command
  double* rdat = nullptr;   // 100 per command

  // Per triangle.
  const int32_t* active = nullptr;
  const int32_t* face = nullptr;
  const int32_t* conn = nullptr;  // 3
  const int32_t* part = nullptr;
  const int32_t* ptr_pene = nullptr;  // ntri + 1
  const int32_t* element = nullptr;   // 2: element, family
  const float* norm = nullptr;        // 4
  const float* h1 = nullptr;          // 4 each
  const float* h2 = nullptr;
  const float* h3 = nullptr;
  const float* dens = nullptr;
  const float* wtri = nullptr;  // 2
  float* tdisp = nullptr;
  float* dt = nullptr;  // 2: stiffness sum, command index
  int32_t* mark = nullptr;

  // Per contact point.
  const int32_t* coll = nullptr;  // ncand x npoint, column by column
  float* dist = nullptr;          // same layout
  float* dmin = nullptr;          // 2
  int32_t* master = nullptr;
  const int32_t* p2e = nullptr;  // 2
  float* pene = nullptr;
  float* fvec = nullptr;  // 3
  // 10: the damping force of the last cycle, its command (held as a real)
  // and the normal spring force; this cycle's.
  float* fdamp = nullptr;
  float* offset = nullptr;

  // Per face.
  const int32_t* face_ext = nullptr;
  const double* face_area = nullptr;
  const double* face_norm = nullptr;  // 3
  float* mscale = nullptr;            // 2: demand, command index
  const int32_t* exclude = nullptr;

  // Per node.
  const float* npene = nullptr;  // 5
  const float* ndisp = nullptr;  // 4
  float* pressure = nullptr;
  float* friction = nullptr;
  float* addmass = nullptr;  // ncontact x nnodes
  const double* node_mass = nullptr;
  // Active triangles at each node, counted by the pass when a command takes
  // the automatic stiffness; absent (nullptr) leaves every step on the
  // triangles' contact masses.
  int32_t* corner_count = nullptr;
  const int32_t* node_merge = nullptr;  // may be absent
  const int32_t* merge_n2f = nullptr;   // may be absent

  // Per edge.
  const int32_t* edge_1 = nullptr;  // 6
  const double* edge_sharp = nullptr;

  // Per part.
  const int32_t* p2p_cid = nullptr;  // nparts x nparts
  const float* pstiff = nullptr;

  // Current point and node coordinates (3 each), for the gap of a point that
  // projects inside a partner; may be absent.
  const double* xc = nullptr;
  const double* xc0 = nullptr;  // the points a cycle ago
  const double* node_coord = nullptr;

  // 0 in a penetration relaxation run: pairs within reach do not bound the
  // step before they touch.
  int32_t touch_bound = 1;

  int32_t* added_mass_flag = nullptr;

  // Threads for the per-item loops of the prologue and epilogue (each item
  // written by one thread).
  int32_t team = 1;

  // The device path: candidate rows from the device search, with four
  // location values per point and column, the kept partner as a column of
  // the point's row, bonds, teleported triangles and the triangles' size
  // values. Off (0) on the CPU path.
  int32_t device = 0;
  int32_t wait_for_rows = 0;          // the pass waits for the device search (one device)
  int32_t start_time = 0;             // t equals the start time of the run
  const float* gauss = nullptr;       // 4 x npoint x ncand
  int32_t* mtri = nullptr;            // per point: the last partner that reported contact
  int32_t* iclad = nullptr;           // per point: the bonded partner, 0 none
  float* sclad = nullptr;             // per point: 4 location values of the bond
  const int32_t* teleport = nullptr;  // per triangle
  const float* slide = nullptr;       // per triangle
};

namespace csup_pass {

inline constexpr float kFar = 1e20f;
inline constexpr int32_t kRigid = 4;
inline constexpr int32_t kShellFamily = 100;
// Normal products: candidates at or below kFacing are tried in the first
// pass; below kWidening the limit is widened by the point's tolerance.
inline constexpr double kFacing = -0.707;
inline constexpr double kWidening = -0.8;

inline bool takes_part(int32_t flags) {
  return (flags & 1) != 0 && (flags & 2) == 0;
}

// Tolerance factor of a triangle with np contact points.
inline double tolerance_factor(int32_t np) {
  if (np == 3) return 0.25;
  if (np == 6) return 0.17;
  if (np == 1) return 0.5;
  return 0.1;
}

// Edge sharpness of point j (degrees) and, for a point on an edge, the
// first four integers of that edge's record.
inline double edge_sharpness(const CsupPassArrays& a, int64_t j, int32_t* edge_nodes) {
  for (int e = 0; e < 4; ++e) edge_nodes[e] = 0;
  const int32_t e1 = a.p2e[2 * (j - 1)], e2 = a.p2e[2 * (j - 1) + 1];
  if (e1 == -1) return 100.0;
  if (e1 < 1) return 0.0;
  for (int e = 0; e < 4; ++e) edge_nodes[e] = a.edge_1[6 * int64_t{e1 - 1} + e];
  // A second edge number below 1 names no edge of the table.
  if (e2 < 1) return a.edge_sharp[e1 - 1];
  if (a.device != 0) return std::max(a.edge_sharp[e1 - 1], a.edge_sharp[e2 - 1]);
  return a.edge_sharp[e2 - 1];
}

inline int32_t cid_entry(const CsupPassArrays& a, int32_t part_a, int32_t part_b) {
  return a.p2p_cid[int64_t{a.nparts} * (std::abs(part_b) - 1) + std::abs(part_a) - 1];
}

inline double& rdat(const CsupPassArrays& a, int32_t k, int position) {
  return a.rdat[int64_t{csup_rdat::kWords} * (k - 1) + position - 1];
}
inline int32_t& idat(const CsupPassArrays& a, int32_t k, int position) {
  return a.idat[int64_t{csup_idat::kWords} * (k - 1) + position - 1];
}

// Command k exists and is active at t.
inline bool command_active(const CsupPassArrays& a, int32_t k) {
  if (k < 1 || k > a.ncontact) return false;
  return a.time >= rdat(a, k, csup_rdat::kActivationTime) &&
         a.time <= rdat(a, k, csup_rdat::kDeactivationTime);
}

inline bool node_tied(const CsupPassArrays& a, int32_t n) {
  if (a.node_merge == nullptr || a.merge_n2f == nullptr) return false;
  return a.node_merge[n - 1] != 0 && a.merge_n2f[n - 1] >= 0;
}
inline bool triangle_tied(const CsupPassArrays& a, int32_t t) {
  const int32_t* c = a.conn + 3 * int64_t{t - 1};
  return node_tied(a, c[0]) && node_tied(a, c[1]) && node_tied(a, c[2]);
}

inline double dot_triangle_face(const CsupPassArrays& a, const double* n, int32_t t) {
  const double* f = a.face_norm + 3 * int64_t{a.face[t - 1] - 1};
  return n[0] * f[0] + n[1] * f[1] + n[2] * f[2];
}

inline void triangle_normal(const CsupPassArrays& a, int32_t t, double* n) {
  for (int d = 0; d < 3; ++d) n[d] = a.norm[4 * int64_t{t - 1} + d];
}

inline double largest_height(const CsupPassArrays& a, int32_t t) {
  const int64_t q = 4 * int64_t{t - 1} + 3;
  return std::max({double{a.h1[q]}, double{a.h2[q]}, double{a.h3[q]}});
}

// The node-derived penetration of triangle i: the largest previous-cycle
// penetration of its nodes whose stored direction faces along n_i.
inline double node_penetration(const CsupPassArrays& a, int32_t i, const double* ni) {
  double p = 0.0;
  bool first = true;
  for (int c = 0; c < 3; ++c) {
    const float* r = a.npene + 5 * int64_t{a.conn[3 * int64_t{i - 1} + c] - 1};
    const double along = ni[0] * r[2] + ni[1] * r[3] + ni[2] * r[4];
    if (!(along > 0.05)) continue;
    if (first || r[1] > p) p = r[1];
    first = false;
  }
  return p;
}

// Face node lists of the two sides, read again only when the face changes.
template <class Env>
struct FaceCache {
  int32_t face[2] = {0, 0};
  int32_t nodes[2][16] = {};
  const int32_t* get(Env& env, int side, int32_t f) {
    if (face[side] != f) {
      env.face_nodes(f, nodes[side]);
      face[side] = f;
    }
    return nodes[side];
  }
};

// The triangles tried for one point in this pass. The mark array keeps, as
// before, the last point (the highest, points running in ascending order)
// that tried each triangle; raised atomically, it ends the same however
// the points are spread over threads. A point tries each candidate of its
// row at most once, the kept partner besides, so the list never fills with
// the 30 candidate columns of a row.
struct TriedList {
  static constexpr int kCapacity = 128;
  int32_t count = 0;
  int32_t triangle[kCapacity];
  bool has(int32_t u) const {
    for (int32_t k = 0; k < count; ++k)
      if (triangle[k] == u) return true;
    return false;
  }
  void add(const CsupPassArrays& a, int32_t u, int64_t j) {
    if (count < kCapacity) triangle[count++] = u;
    std::atomic_ref<int32_t> mark(a.mark[u - 1]);
    const auto point = static_cast<int32_t>(j);
    int32_t seen = mark.load(std::memory_order_relaxed);
    while (seen < point && !mark.compare_exchange_weak(seen, point, std::memory_order_relaxed)) {
    }
  }
};

// Lowers a bound shared by the points of all threads: the smallest value
// wins whatever the order.
inline void lower_to(double& bound, double value) {
  std::atomic_ref<double> shared(bound);
  double seen = shared.load(std::memory_order_relaxed);
  while (value < seen && !shared.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
  }
}

struct PointState {
  int64_t j = 0;
  double sharpness = 0.0;
  int32_t edge_nodes[4] = {};
};

struct TriangleState {
  int32_t i = 0, face = 0, part = 0, np = 0;
  double normal[3] = {};
  double half_area = 0.0;
  int32_t bounded = 0;  // the last partner that bounded the step for this triangle
};

// The penalty stiffness of command k between two parts: its function at t,
// else its card value, else the smaller automatic stiffness of the parts.
template <class Env>
double pair_stiffness(const CsupPassArrays& a, Env& env, int32_t k, int32_t part_i,
                      int32_t part_u) {
  const int32_t function = idat(a, k, csup_idat::kStiffnessFunction);
  double stiffness = function != 0 ? env.function_value(function, a.time)
                                   : rdat(a, k, csup_rdat::kPenaltyStiffness);
  if (stiffness == 0.0)
    stiffness = std::min(a.pstiff[std::abs(part_i) - 1], a.pstiff[std::abs(part_u) - 1]);
  return stiffness;
}

// A pair whose gap estimate is within this factor of the pair's travel of
// the cycle may touch within the next step (which grows by at most 10 %).
inline constexpr double kReachFactor = 2.2;
// A one-sided penalty spring gains or loses energy at its touch and release
// in proportion to (omega dt)^2, several per cent of the touching nodes'
// energy at the full critical step; a new touch under a given stiffness is
// taken at half of it.
inline constexpr double kTouchStepFraction = 0.5;
// The bound holds for pairs that close or part as an impact or a rebound
// does: their relative travel of the cycle along the partner's normal
// exceeds this part of the triangle's height (some 3e-4 of the wave speed)
// and a fourth of their travel along the surface. Points hovering at a
// resting surface move far less, sliding surfaces mostly along it; their
// touches carry next to no energy, and the stiffness of the pairs in
// contact bounds their step.
inline constexpr double kMovingPair = 5.0e-5;
inline constexpr double kGrazing = 0.25;

// The impact factor of command k's automatic stiffness (at least 1, the
// elements' own stiffness); 0 for a given stiffness or function and for an
// automatic one that keeps the speed factor (which steps as a given one).
inline double impact_factor(const CsupPassArrays& a, int32_t k) {
  if (idat(a, k, csup_idat::kStiffnessFunction) != 0 ||
      rdat(a, k, csup_rdat::kPenaltyStiffness) != 0.0)
    return 0.0;
  const double s = rdat(a, k, csup_rdat::kImpactFactor);
  return s >= 1.0 ? s : 0.0;
}

// Counts the active triangles at each node (on the calling team) when a
// command takes the automatic stiffness.
inline void count_corners(const CsupPassArrays& a) {
  if (a.corner_count == nullptr) return;
  bool automatic = false;
  for (int32_t k = 1; k <= a.ncontact && !automatic; ++k) automatic = impact_factor(a, k) > 0.0;
  if (!automatic) return;
  csup_team_(a.team > 1, [&] {
#pragma omp for schedule(static)
    for (int64_t n = 0; n < a.nnodes; ++n) a.corner_count[n] = 0;
#pragma omp for schedule(static)
    for (int64_t i = 0; i < a.ntri; ++i) {
      if (!takes_part(a.active[i])) continue;
      for (int c = 0; c < 3; ++c)
        std::atomic_ref<int32_t>(a.corner_count[a.conn[3 * i + c] - 1])
            .fetch_add(1, std::memory_order_relaxed);
    }
  });
}

// The mass that a contact spring on triangle t moves, for the critical step
// under a command with impact factor s (0: a given stiffness). A given
// stiffness counts the triangle's contact mass. The automatic stiffness at
// the elements' own (s = 1) counts the triangle's share of its corners'
// nodal masses (each node shared by the active triangles at it), the mass
// the pair force accelerates, so that its springs keep the elements' pace;
// as the closing speed raises it, the mass comes to the contact mass (the
// pace weight of the difference is left), which with the half-step touch
// holds the energy of fast impacts.
template <class Env>
double oscillator_mass(const CsupPassArrays& a, Env& env, int32_t t, double s) {
  double mass = a.dens[t - 1];
  const double weight = csup_pace_weight_(s);
  if (weight > 0.0 && a.corner_count != nullptr) {
    double share = 0.0;
    for (int c = 0; c < 3; ++c) {
      const int32_t n = a.conn[3 * int64_t{t - 1} + c];
      if (a.corner_count[n - 1] > 0) share += a.node_mass[n - 1] / a.corner_count[n - 1];
    }
    mass += weight * (share - mass);
  }
  return mass * env.mscale_factor(t);
}

// The fraction of the critical step at which a new touch is taken: half of
// it under a given stiffness, the whole at the elements' own stiffness, and
// towards half as the closing speed raises it.
inline double touch_fraction(double s) {
  return kTouchStepFraction + (1.0 - kTouchStepFraction) * csup_pace_weight_(s);
}

// Whether the pair (i, u) moves along u's normal as an impact does. In the
// first cycle nothing has travelled yet and every pair counts as moving.
inline bool moving_pair(const CsupPassArrays& a, int32_t i, int32_t u) {
  if (!(a.time > 0.0)) return true;
  double nu[3];
  triangle_normal(a, u, nu);
  double r[3] = {};  // centroid of u against centroid of i
  for (int c = 0; c < 3; ++c) {
    const float* di = a.ndisp + 4 * int64_t{a.conn[3 * int64_t{i - 1} + c] - 1};
    const float* du = a.ndisp + 4 * int64_t{a.conn[3 * int64_t{u - 1} + c] - 1};
    for (int x = 0; x < 3; ++x) r[x] += (double{du[x]} - double{di[x]}) / 3.0;
  }
  const double along = std::fabs(r[0] * nu[0] + r[1] * nu[1] + r[2] * nu[2]);
  const double across =
      std::sqrt(std::max(0.0, r[0] * r[0] + r[1] * r[1] + r[2] * r[2] - along * along));
  return along > kMovingPair * largest_height(a, i) && along > kGrazing * across;
}

// A moving pair (i, u) under the part-pair entry `entry` that is within
// reach but not in contact bounds the command's step of the cycle by the
// touch fraction of its critical step, taken as if every point of i touched
// u (two-way, every point of u touching i as well) and on the smaller mass
// of the two triangles: the step is bounded before the force acts, not one
// step after the touch. Pairs in contact bound it through the stiffness
// that the pair routine adds. A penetration relaxation run, which pushes
// nodes out with their velocities cut, has no impact energy to keep.
template <class Env>
void bound_by_pair(const CsupPassArrays& a, Env& env, TriangleState& ti, int32_t u, int32_t entry) {
  if (!a.touch_bound || ti.bounded == u || a.face[u - 1] == ti.face) return;
  // Neighbours on one surface (a shared corner) do not close on each other.
  const int32_t* ci = a.conn + 3 * int64_t{ti.i - 1};
  const int32_t* cu = a.conn + 3 * int64_t{u - 1};
  for (int x = 0; x < 3; ++x)
    if (ci[x] == cu[0] || ci[x] == cu[1] || ci[x] == cu[2]) return;
  ti.bounded = u;
  if (!moving_pair(a, ti.i, u)) return;
  const int32_t k = std::abs(entry);
  double stiffness = pair_stiffness(a, env, k, ti.part, a.part[u - 1]);
  const double area_u = 0.5 * a.face_area[a.face[u - 1] - 1];
  if (ti.half_area > area_u) stiffness *= area_u / ti.half_area;
  // Under a two-way command the points of u press on i as well.
  const double sides = std::abs(cid_entry(a, a.part[u - 1], ti.part)) == k ? 2.0 : 1.0;
  const double spring = sides * stiffness * ti.half_area;
  if (!(spring > 0.0)) return;
  const double s = impact_factor(a, k);
  const double mass = std::min(oscillator_mass(a, env, ti.i, s), oscillator_mass(a, env, u, s));
  if (!(mass > 0.0)) return;
  lower_to(rdat(a, k, csup_rdat::kReachTimeStep),
           touch_fraction(s) * 2.0 * std::sqrt(mass / spring));
}

// Tries the pair (i, u) under the part-pair entry `entry`; returns the
// pair routine's flag and its distance.
template <class Env>
int32_t try_pair(const CsupPassArrays& a, Env& env, FaceCache<Env>& cache, const TriangleState& ti,
                 const PointState& pt, int32_t u, int32_t entry, double p, double& distance,
                 const CsupListCall* list = nullptr) {
  namespace rd = csup_rdat;
  namespace id = csup_idat;
  const int32_t k = std::abs(entry);
  const int32_t part_u = a.part[u - 1];
  CsupPairCall call;
  call.cid = k;
  call.point = static_cast<int32_t>(pt.j);
  call.tri_i = ti.i;
  call.tri_j = u;
  call.face_i = ti.face;
  call.face_j = a.face[u - 1];
  call.part_i = ti.part;
  call.part_j = part_u;
  call.face_nodes_i = cache.get(env, 0, call.face_i);
  call.face_nodes_j = cache.get(env, 1, call.face_j);
  for (int d = 0; d < 3; ++d) call.normal_i[d] = ti.normal[d];
  triangle_normal(a, u, call.normal_j);
  call.area_i = ti.half_area;
  call.area_j = 0.5 * a.face_area[call.face_j - 1];
  call.density_i = env.part_density(std::abs(ti.part));
  call.point_count = ti.np;
  call.w_tri = a.wtri[2 * int64_t{ti.i - 1}];
  call.reference_penetration = p;

  const double stiffness = pair_stiffness(a, env, k, ti.part, part_u);
  call.stiffness = stiffness;
  call.tangential_stiffness = 0.1 * stiffness;
  call.damping = std::sqrt(stiffness) * rdat(a, k, rd::kDampingCoefficient);
  call.friction_coefficient = rdat(a, k, rd::kFrictionCoefficient);
  call.friction_function = idat(a, k, id::kFrictionFunction);
  const int32_t wear_1 = idat(a, k, id::kWearFunction1), wear_2 = idat(a, k, id::kWearFunction2);
  call.wear_function_point = entry > 0 ? wear_1 : wear_2;
  call.wear_function_master = entry > 0 ? wear_2 : wear_1;
  call.max_initial_penetration = rdat(a, k, rd::kMaxInitialPenetration);
  call.initial_penetration_offset = rdat(a, k, rd::kInitialPenetrationOffset);
  call.edge_angle_sine = rdat(a, k, rd::kEdgeAngleSine);
  call.sharp_edge = rdat(a, k, rd::kEdgeAngle) < pt.sharpness ? 1 : 0;
  for (int e = 0; e < 4; ++e) call.edge_nodes[e] = pt.edge_nodes[e];
  call.displacement_spread = rdat(a, 1, rd::kDisplacementSpread);
  call.side_weight = std::abs(cid_entry(a, part_u, ti.part)) == k ? 2.0 : 1.0;
  if constexpr (requires(CsupListCall l) { env.pair_list(call, l, distance); }) {
    if (list != nullptr) {
      CsupListCall extras = *list;
      extras.one_way = idat(a, k, id::kOneWayFlag);
      extras.max_penetration_offset = rdat(a, k, rd::kMaxPenetrationOffset);
      extras.sticking_strength = rdat(a, k, rd::kStickingStrength);
      return env.pair_list(call, extras, distance);
    }
  }
  return env.pair(call, distance);
}

// The scan's tests of candidate u for a point of triangle i (all but the
// distance limit); gives the part-pair entry of the pair, 0 when u fails.
template <class Env>
int32_t candidate_entry(const CsupPassArrays& a, Env& env, const TriangleState& ti, int32_t u,
                        const double* nu) {
  if (!takes_part(a.active[u - 1])) return 0;
  const int32_t face_u = a.face[u - 1];
  const bool shells = a.element[2 * int64_t{ti.i - 1} + 1] == kShellFamily &&
                      a.element[2 * int64_t{u - 1} + 1] == kShellFamily;
  if (shells && (dot_triangle_face(a, ti.normal, ti.i) < 0.0 || dot_triangle_face(a, nu, u) < 0.0))
    return 0;
  if (a.face_ext[face_u - 1] == 0) return 0;
  const int32_t entry = cid_entry(a, ti.part, a.part[u - 1]);
  const int32_t k = std::abs(entry);
  if (k == 0 || !command_active(a, k)) return 0;
  if (idat(a, k, csup_idat::kMergedFacesFlag) == 0 &&
      (triangle_tied(a, ti.i) || triangle_tied(a, u)))
    return 0;
  if (a.exclude[ti.face - 1] == face_u) return 0;
  if (env.part_mtype(std::abs(ti.part)) == kRigid &&
      env.part_mtype(std::abs(a.part[u - 1])) == kRigid &&
      (dot_triangle_face(a, ti.normal, ti.i) < 0.0 || dot_triangle_face(a, nu, u) < 0.0))
    return 0;
  return entry;
}

// The prologue, the travel and the epilogue share their loops over the
// pass's team (one region for the whole pass on the CPU path, see
// contact_team.h); what they do once is done by one thread.
inline void prologue(const CsupPassArrays& a) {
  namespace rd = csup_rdat;
  const int64_t masses = int64_t{a.ncontact} * a.nnodes;
  csup_team_(a.team > 1, [&] {
#pragma omp for schedule(static) nowait
    for (int64_t f = 0; f < a.nfaces; ++f) a.mscale[2 * f] = 0.99f * a.mscale[2 * f];
#pragma omp for schedule(static) nowait
    for (int64_t n = 0; n < masses; ++n) a.addmass[n] = 0.0f;
#pragma omp for schedule(static) nowait
    for (int64_t n = 0; n < a.nnodes; ++n) a.pressure[n] = a.friction[n] = 0.0f;
#pragma omp for schedule(static) nowait
    for (int64_t i = 0; i < a.ntri; ++i) {
      a.dt[2 * i] = a.dt[2 * i + 1] = 0.0f;
      a.mark[i] = 0;
    }
#pragma omp for schedule(static) nowait
    for (int64_t j = 0; j < a.npoint; ++j) {
      a.dmin[2 * j + 1] = kFar;
      // The last cycle's damping force waits for this cycle's motion.
      float* f = a.fdamp + 10 * j;
      for (int d = 0; d < 5; ++d) {
        f[d] = f[5 + d];
        f[5 + d] = 0.0f;
      }
    }
    // The pass reads these after the travel's barrier.
#pragma omp single nowait
    for (int32_t k = 1; k <= a.ncontact; ++k) {
      rdat(a, k, rd::kCriticalTimeStep) = static_cast<double>(kFar);
      rdat(a, k, rd::kReachTimeStep) = static_cast<double>(kFar);
      for (int position : {rd::kForceSumX, rd::kForceSumX + 1, rd::kForceSumX + 2,
                           rd::kElasticEnergy, rd::kLargestPenetration, rd::kLargestOffset,
                           rd::kFrictionWork, rd::kDampingWork, rd::kContactArea})
        rdat(a, k, position) = 0.0;
      idat(a, k, csup_idat::kDeepestNode) = 0;
    }
  });
}

// Largest nodal travel of each active triangle; returns the largest over
// them (at least 0), the same on every thread of the team.
inline double triangle_travel(const CsupPassArrays& a) {
  static CsupTeamSlots<double> slots;
  double tmax = 0.0;
  const bool joined = omp_in_parallel();
  csup_team_(a.team > 1, [&] {
    double mine = 0.0;
#pragma omp for schedule(static) nowait
    for (int64_t i = 0; i < a.ntri; ++i) {
      if (!takes_part(a.active[i])) continue;
      float t = a.ndisp[4 * int64_t{a.conn[3 * i] - 1} + 3];
      for (int c = 1; c < 3; ++c) t = std::max(t, a.ndisp[4 * int64_t{a.conn[3 * i + c] - 1} + 3]);
      a.tdisp[i] = t;
      mine = std::max(mine, double{t});
    }
    const double all = slots.combine(mine, [](double x, double y) { return std::max(x, y); });
    if (joined || omp_get_thread_num() == 0) tmax = all;
  });
  return tmax;
}

// The last cycle's damping force of a point that no pair of this cycle
// found the motion of (it left its partner's reach) worked over the point's
// own motion, its partner's taken as small beside it: the second half of
// its work goes to its command. A point whose triangle left the pass has no
// motion of the cycle; its force goes unbooked. (Its spring's parting is
// not booked either: with no partner there is no normal to part along.)
inline void book_untaken_damping(const CsupPassArrays& a) {
  namespace rd = csup_rdat;
  if (a.fdamp == nullptr || a.xc == nullptr || a.xc0 == nullptr) return;
  for (int32_t i = 1; i <= a.ntri; ++i) {
    const bool moved = takes_part(a.active[i - 1]) && a.face_ext[a.face[i - 1] - 1] != 0;
    for (int64_t j = a.ptr_pene[i - 1]; j < a.ptr_pene[i]; ++j) {
      float* f = a.fdamp + 10 * (j - 1);
      if (f[0] == 0.0f && f[1] == 0.0f && f[2] == 0.0f) continue;
      const auto k = static_cast<int32_t>(std::lround(f[3]));
      if (moved && k >= 1 && k <= a.ncontact) {
        double work = 0.0;
        for (int d = 0; d < 3; ++d)
          work += double{f[d]} * (a.xc[3 * (j - 1) + d] - a.xc0[3 * (j - 1) + d]);
        rdat(a, k, rd::kDampingWork) += 0.5 * work;
      }
      for (int d = 0; d < 5; ++d) f[d] = 0.0f;
    }
  }
}

// Steps after the loop: the countdowns take the nearest distance of the
// cycle, the faces' mass-scaling demand becomes added mass (only with a
// minimum time step), the per-triangle stiffness gives each command's
// critical time step, and the running energy totals and the area sum close.
template <class Env>
void epilogue(const CsupPassArrays& a, Env& env) {
  namespace rd = csup_rdat;
  csup_team_(a.team > 1, [&] {
#pragma omp for schedule(static)
    for (int64_t j = 0; j < a.npoint; ++j)
      a.dmin[2 * j] = std::min(a.dmin[2 * j], a.dmin[2 * j + 1]);
      // The stage's region ends after it.
#pragma omp single nowait
    {
      if (a.min_time_step > 0.0) {
        for (int32_t k = 1; k <= a.ncontact; ++k) rdat(a, k, rd::kAddedMassReset) = 0.0;
        int32_t nodes[16];
        for (int32_t f = 1; f <= a.nfaces; ++f) {
          const float demand = a.mscale[2 * int64_t{f - 1}];
          if (!(demand > 0.0f)) continue;
          const auto k = static_cast<int32_t>(std::lround(a.mscale[2 * int64_t{f - 1} + 1]));
          if (k < 1 || k > a.ncontact) continue;
          *a.added_mass_flag = 1;
          env.face_nodes(f, nodes);
          for (int c = 0; c < 16 && nodes[c] != 0; ++c) {
            float& m = a.addmass[int64_t{nodes[c] - 1} * a.ncontact + k - 1];
            m = std::max(m, static_cast<float>(a.node_mass[nodes[c] - 1] * demand));
          }
        }
      }
      for (int32_t k = 1; k <= a.ncontact; ++k)
        rdat(a, k, rd::kCriticalTimeStep) = static_cast<double>(kFar);
      for (int32_t i = 1; i <= a.ntri; ++i) {
        const float stiffness = a.dt[2 * int64_t{i - 1}];
        if (stiffness == 0.0f) continue;
        const auto k = static_cast<int32_t>(std::lround(a.dt[2 * int64_t{i - 1} + 1]));
        if (k < 1 || k > a.ncontact) continue;
        const double mass = oscillator_mass(a, env, i, impact_factor(a, k));
        const double step = 2.0 * std::sqrt(mass / stiffness);
        double& critical = rdat(a, k, rd::kCriticalTimeStep);
        critical = std::min(critical, step);
      }
      // A record that no prologue cleared (0) bounds nothing.
      for (int32_t k = 1; k <= a.ncontact; ++k) {
        const double reach = rdat(a, k, rd::kReachTimeStep);
        double& critical = rdat(a, k, rd::kCriticalTimeStep);
        if (reach > 0.0) critical = std::min(critical, reach);
      }
      book_untaken_damping(a);
      for (int32_t k = 1; k <= a.ncontact; ++k) {
        rdat(a, k, rd::kFrictionEnergy) += rdat(a, k, rd::kFrictionWork);
        rdat(a, k, rd::kDampingEnergy) += rdat(a, k, rd::kDampingWork);
        if (idat(a, k, csup_idat::kOneWayFlag) == 0)
          rdat(a, k, rd::kContactArea) = 0.5 * rdat(a, k, rd::kContactArea);
      }
    }
  });
}

// The largest travel of the cycle of a corner of triangle t along n.
inline double normal_travel(const CsupPassArrays& a, int32_t t, const double* n) {
  double largest = 0.0;
  for (int c = 0; c < 3; ++c) {
    const float* u = a.ndisp + 4 * int64_t{a.conn[3 * int64_t{t - 1} + c] - 1};
    largest = std::max(largest, std::fabs(u[0] * n[0] + u[1] * n[1] + u[2] * n[2]));
  }
  return largest;
}

// The gap within which candidate u (normal nu) of a point of triangle i may
// touch in the next step: the factor times the two triangles' travel of the
// cycle along nu (sliding along u does not close the gap).
inline double reach(const CsupPassArrays& a, int32_t i, int32_t u, const double* nu) {
  return kReachFactor * (normal_travel(a, i, nu) + normal_travel(a, u, nu));
}

// The distance of point j from candidate u as the pair routine returned it,
// or, when that is 0 (the point projects inside u), its distance from u's
// plane.
inline double pair_gap(const CsupPassArrays& a, int64_t j, int32_t u, double distance) {
  if (distance > 0.0 || a.xc == nullptr || a.node_coord == nullptr) return distance;
  const double* x = a.xc + 3 * (j - 1);
  const double* p = a.node_coord + 3 * (int64_t{a.conn[3 * int64_t{u - 1} + 2]} - 1);
  double n[3];
  triangle_normal(a, u, n);
  return std::fabs((x[0] - p[0]) * n[0] + (x[1] - p[1]) * n[1] + (x[2] - p[2]) * n[2]);
}

// A far point whose countdown is still within twice the cycle's spread
// bounds the step by its facing candidates whose gap is within reach.
template <class Env>
void bound_far_point(const CsupPassArrays& a, Env& env, TriangleState& ti, int64_t j) {
  const int64_t columns = std::min<int64_t>(a.columns, a.ncand);
  for (int64_t c = 1; c <= columns; ++c) {
    const int64_t at = (c - 1) * a.npoint + (j - 1);
    const int32_t u = a.coll[at];
    if (u == 0) break;
    if (u == ti.bounded) continue;
    double nu[3];
    triangle_normal(a, u, nu);
    if (a.dist[at] > reach(a, ti.i, u, nu)) continue;
    if (ti.normal[0] * nu[0] + ti.normal[1] * nu[1] + ti.normal[2] * nu[2] > 0.0) continue;
    const int32_t entry = candidate_entry(a, env, ti, u, nu);
    if (entry != 0) bound_by_pair(a, env, ti, u, entry);
  }
}

// The location values of point j in column c of the device rows.
inline void column_location(const CsupPassArrays& a, int64_t j, int64_t c, float* location) {
  const float* g = a.gauss + 4 * ((c - 1) * a.npoint + (j - 1));
  for (int v = 0; v < 4; ++v) location[v] = g[v];
}

// Entry c of point j's device row. Only columns 1..S belong to the last
// search: a column above S holds what an earlier, wider download left and
// reads as empty.
inline int32_t device_column(const CsupPassArrays& a, int64_t j, int64_t c) {
  const int64_t columns = std::min<int64_t>(a.columns, a.ncand);
  if (c < 1 || c > columns) return 0;
  return a.coll[(c - 1) * a.npoint + (j - 1)];
}

// The two-pass scan of point j of triangle ti over its candidate columns
// 1..S, facing triangles first: each column's gap estimate is lowered by
// the pair's travel, and a candidate whose gap exceeds the point's limit
// (its penetration, widened by the tolerance for partners turned against
// it) only feeds the countdown and, within reach, bounds the step; the
// others go to the pair routine. `candidate(c)` gives column c's triangle
// (0 ends the row, -1 skips the column); `pair(c, u, entry, p, distance)`
// tries the pair and returns the value to keep in `master` (0 no contact).
template <class Env, class Candidate, class Pair>
void scan_columns(const CsupPassArrays& a, Env& env, TriangleState& ti, int64_t j, double tolerance,
                  int32_t& master, TriedList& tried, Candidate&& candidate, Pair&& pair) {
  float* dist = a.dist + (j - 1);
  auto column = [&](int64_t c) -> int64_t { return (c - 1) * a.npoint; };
  const int64_t columns = std::min<int64_t>(a.columns, a.ncand);
  float& countdown = a.dmin[2 * (j - 1)];
  double p = a.pene[j - 1];
  for (int pass = 1; pass <= 2 && master == 0; ++pass) {
    for (int64_t c = 1; c <= columns; ++c) {
      const int32_t u = candidate(c);
      if (u == 0) break;
      if (u < 0 || tried.has(u)) continue;
      float& gap = dist[column(c)];
      if (pass == 1)
        gap = static_cast<float>(gap - 1.1 * (double{a.tdisp[ti.i - 1]} + a.tdisp[u - 1]));
      double nu[3];
      triangle_normal(a, u, nu);
      const double kappa = ti.normal[0] * nu[0] + ti.normal[1] * nu[1] + ti.normal[2] * nu[2];
      double limit = p;
      if (kappa < kWidening)
        limit += tolerance * (kappa * kappa >= 1.0 ? 0.0 : std::sqrt(1.0 - kappa * kappa));
      if ((pass == 1) != (kappa <= kFacing)) continue;
      if (gap > limit) {
        countdown = std::min(countdown, gap);
        if (u == ti.bounded || gap > limit + reach(a, ti.i, u, nu)) continue;
        const int32_t entry = candidate_entry(a, env, ti, u, nu);
        if (entry != 0) bound_by_pair(a, env, ti, u, entry);
        continue;
      }
      const int32_t entry = candidate_entry(a, env, ti, u, nu);
      if (entry == 0) continue;
      tried.add(a, u, j);
      if (p == 0.0) p = node_penetration(a, ti.i, ti.normal);
      double distance = 0.0;
      const int32_t kept = pair(c, u, entry, p, distance);
      if (kept == 0 && pair_gap(a, j, u, distance) <= reach(a, ti.i, u, nu))
        bound_by_pair(a, env, ti, u, entry);
      if (kept != 0) {
        master = kept;
        break;
      }
      gap = static_cast<float>(distance);
    }
  }
}

// A near point on the device path: the first partner from the row (or the
// bond), the kept partner as a column (or the bond), the bond refreshed from
// the penetration the pair left, then the two-pass scan over columns 1..S
// with the triangle's size value as the tolerance base. Pairs within reach
// bound the step as on the CPU path.
template <class Env>
void point_device(const CsupPassArrays& a, Env& env, FaceCache<Env>& cache, TriangleState& ti,
                  int64_t j) {
  float* dist = a.dist + (j - 1);
  auto column = [&](int64_t c) -> int64_t { return (c - 1) * a.npoint; };
  const int64_t columns = std::min<int64_t>(a.columns, a.ncand);
  int32_t& master = a.master[j - 1];
  int32_t& bond = a.iclad[j - 1];
  float* bond_location = a.sclad + 4 * (j - 1);
  int32_t first = device_column(a, j, 1);
  if (first == 0) first = bond;
  if (first == 0) {
    master = 0;
    return;
  }
  a.dmin[2 * (j - 1)] = kFar;
  PointState pt;
  pt.j = j;
  pt.sharpness = edge_sharpness(a, j, pt.edge_nodes);

  // The kept partner: the triangle in the kept column (a column above S is
  // empty), or with a bond the first partner. Its location values are those
  // of the bond, or of the column that holds it.
  const int32_t m = bond == 0 ? device_column(a, j, master) : first;
  TriedList tried;
  if (m != 0 && master != 0 && a.active[m - 1] == 1) {
    tried.add(a, m, j);
    const int32_t entry = cid_entry(a, ti.part, a.part[m - 1]);
    if (entry == 0 || !command_active(a, std::abs(entry))) return;
    CsupListCall list;
    if (m == bond)
      for (int v = 0; v < 4; ++v) list.location[v] = bond_location[v];
    else
      column_location(a, j, bond == 0 ? master : 1, list.location);
    list.last_partner = m == a.mtri[j - 1] ? 1 : 0;
    double distance = 0.0;
    const int32_t flag = try_pair(a, env, cache, ti, pt, m, entry, a.pene[j - 1], distance, &list);
    double nm[3];
    triangle_normal(a, m, nm);
    if (flag == 0 && pair_gap(a, j, m, distance) <= reach(a, ti.i, m, nm))
      bound_by_pair(a, env, ti, m, entry);
    if (flag != 0) {
      a.mtri[j - 1] = m;
      const int32_t k = std::abs(entry);
      const double stiffness = pair_stiffness(a, env, k, ti.part, a.part[m - 1]);
      const double sticking = rdat(a, k, csup_rdat::kStickingStrength);
      const double band = stiffness > 0.0 ? -sticking / stiffness : 0.0;
      const double pene = a.pene[j - 1];
      if (pene > band && pene < 0.0) {
        bond = m;
        for (int v = 0; v < 4; ++v) bond_location[v] = list.location[v];
      } else {
        bond = 0;
        for (int v = 0; v < 4; ++v) bond_location[v] = 0.0f;
      }
      return;
    }
    for (int64_t c = 1; c <= columns; ++c) dist[column(c)] = 0.0f;
    bond = 0;
    for (int v = 0; v < 4; ++v) bond_location[v] = 0.0f;
  }

  // A point of a teleported triangle does not scan this cycle.
  if (a.teleport != nullptr && a.teleport[ti.i - 1] != 0) {
    a.pene[j - 1] = 0.0f;
    for (int dd = 0; dd < 3; ++dd) a.fvec[3 * (j - 1) + dd] = 0.0f;
    a.offset[j - 1] = 0.0f;
    return;
  }
  master = 0;
  const double tolerance = double{a.slide[ti.i - 1]} * tolerance_factor(ti.np);
  scan_columns(
      a, env, ti, j, tolerance, master, tried,
      [&](int64_t c) -> int32_t {
        const int32_t u = device_column(a, j, c);
        return u != 0 && a.teleport != nullptr && a.teleport[u - 1] == 1 ? -1 : u;
      },
      [&](int64_t c, int32_t u, int32_t entry, double p, double& distance) -> int32_t {
        CsupListCall list;
        column_location(a, j, c, list.location);
        list.last_partner = 0;
        if (try_pair(a, env, cache, ti, pt, u, entry, p, distance, &list) == 0) return 0;
        a.mtri[j - 1] = u;
        return static_cast<int32_t>(c);
      });
  if (master != 0) return;
  a.pene[j - 1] = 0.0f;
  for (int dd = 0; dd < 3; ++dd) a.fvec[3 * (j - 1) + dd] = 0.0f;
  a.offset[j - 1] = 0.0f;
}

// The kept partners of a run that starts on the device path are triangles
// (read from the initial contact state): each becomes the column of the
// point's row that holds it, or 0 when the row does not.
inline void masters_to_columns(const CsupPassArrays& a) {
  for (int64_t j = 1; j <= a.npoint; ++j) {
    int32_t& master = a.master[j - 1];
    if (master == 0) continue;
    int32_t column = 0;
    for (int64_t c = 1; c <= std::min<int64_t>(a.columns, a.ncand) && column == 0; ++c)
      if (device_column(a, j, c) == master) column = static_cast<int32_t>(c);
    master = column;
  }
}

// One point j of triangle ti, with the cycle's spread d and largest travel
// tmax.
template <class Env>
void point(const CsupPassArrays& a, Env& env, FaceCache<Env>& cache, TriangleState& ti, int64_t j,
           double d, double tmax) {
  const int64_t ncand = a.ncand;
  float* dist = a.dist + (j - 1);  // column c at dist[(c - 1) npoint]
  const int32_t* coll = a.coll + (j - 1);
  auto column = [&](int64_t c) -> int64_t { return (c - 1) * a.npoint; };
  float& countdown = a.dmin[2 * (j - 1)];
  countdown = static_cast<float>(double{countdown} - d);
  if (countdown > d) {
    const double lowered = 1.1 * (a.tdisp[ti.i - 1] + tmax);
    // The device rows fill columns 1..S only.
    const int64_t lowered_columns = a.device != 0 ? std::min<int64_t>(a.columns, ncand) : ncand;
    for (int64_t c = 1; c <= lowered_columns; ++c)
      dist[column(c)] = static_cast<float>(dist[column(c)] - lowered);
    if (countdown <= 2.0 * d) bound_far_point(a, env, ti, j);
    return;
  }
  if (a.device != 0) {
    point_device(a, env, cache, ti, j);
    return;
  }
  if (coll[0] == 0) return;
  countdown = kFar;
  PointState pt;
  pt.j = j;
  pt.sharpness = edge_sharpness(a, j, pt.edge_nodes);

  int32_t& master = a.master[j - 1];
  const int32_t m = master;
  TriedList tried;
  if (m != 0 && a.active[m - 1] == 1) {
    tried.add(a, m, j);
    const int32_t entry = cid_entry(a, ti.part, a.part[m - 1]);
    if (entry == 0 || !command_active(a, std::abs(entry))) return;
    double distance = 0.0;
    const int32_t flag = try_pair(a, env, cache, ti, pt, m, entry, a.pene[j - 1], distance);
    double nm[3];
    triangle_normal(a, m, nm);
    if (flag == 0 && pair_gap(a, j, m, distance) <= reach(a, ti.i, m, nm))
      bound_by_pair(a, env, ti, m, entry);
    if (flag != 0) return;
    for (int64_t c = 1; c <= ncand; ++c) dist[column(c)] = 0.0f;
  }

  master = 0;
  const double tolerance = largest_height(a, ti.i) * tolerance_factor(ti.np);
  scan_columns(
      a, env, ti, j, tolerance, master, tried,
      [&](int64_t c) -> int32_t { return coll[column(c)]; },
      [&](int64_t, int32_t u, int32_t entry, double p, double& distance) -> int32_t {
        return try_pair(a, env, cache, ti, pt, u, entry, p, distance);
      });
  if (master != 0) return;
  a.pene[j - 1] = 0.0f;
  for (int dd = 0; dd < 3; ++dd) a.fvec[3 * (j - 1) + dd] = 0.0f;
  a.offset[j - 1] = 0.0f;
}

}  // namespace csup_pass

// The points of triangle i, in ascending order, when the triangle takes
// part in the pass.
template <class Env>
void csup_pass_triangle_(const CsupPassArrays& a, Env& env, csup_pass::FaceCache<Env>& cache,
                         int32_t i, double d, double tmax) {
  using namespace csup_pass;
  if (!takes_part(a.active[i - 1])) return;
  TriangleState ti;
  ti.i = i;
  ti.face = a.face[i - 1];
  if (a.face_ext[ti.face - 1] == 0) return;
  ti.part = a.part[i - 1];
  ti.half_area = 0.5 * a.face_area[ti.face - 1];
  triangle_normal(a, i, ti.normal);
  ti.np = a.ptr_pene[i] - a.ptr_pene[i - 1];
  for (int64_t j = a.ptr_pene[i - 1]; j < a.ptr_pene[i]; ++j) point(a, env, cache, ti, j, d, tmax);
}

// The pass from the prologue's clearing to the epilogue (the clock is the
// caller's).
template <class Env>
void csup_pass_body_(const CsupPassArrays& a, Env& env) {
  using namespace csup_pass;
  prologue(a);
  count_corners(a);
  const double d = rdat(a, 1, csup_rdat::kDisplacementSpread);
  const double tmax = triangle_travel(a);
  if (a.device != 0) {
    // The rows and location values of the device search are complete only
    // once the module's work has finished.
    if constexpr (requires { env.wait_for_rows(); })
      if (a.wait_for_rows != 0) env.wait_for_rows();
    if (a.start_time != 0) masters_to_columns(a);
  }
  if constexpr (requires { env.triangles(a, d, tmax); }) {
    // The environment spreads the triangles over its threads (CPU path).
    if (a.device == 0) {
      env.triangles(a, d, tmax);
      epilogue(a, env);
      return;
    }
  }
  FaceCache<Env> cache;
  for (int32_t i = 1; i <= a.ntri; ++i) csup_pass_triangle_(a, env, cache, i, d, tmax);
  epilogue(a, env);
}
