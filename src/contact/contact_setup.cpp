// The contact set-up of a cycle on the CPU path, before the contact worker
// starts: the per-cycle accumulators cleared, the triangles activated, the
// nodal travel of the cycle measured against the search budget, the triangle
// geometry brought up to date and, when the budget is used up or something
// forces it, a new candidate search with a new budget.
//
// The budget after a search is a fraction of the typical triangle size W and
// of 40 cycles of the current largest nodal travel (5 cycles and 0.05 W when
// the search was forced), shrunk when the last search filled many candidate
// columns, never more than 10 % above the budget of the search before, and
// never below 1.1 times this cycle's travel plus 0.01 W.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "clocks.h"
#include "contact/contact_cycle.h"
#include "contact/contact_cycle_bodies.h"
#include "contact/contact_geometry.h"
#include "contact/contact_records.h"
#include "contact/contact_search.h"
#include "contact/contact_shares.h"
#include "contact/contact_team.h"
#include "contact_entry.h"
#include "curves.h"
#include "database.h"
#include "globals.h"

namespace {

constexpr int64_t kMinParallelItems = 256;
constexpr int kPartRealWords = 1000;
constexpr int kPartContactFlag = 60;
constexpr double kNoStep = 1e20;
// Columns of the candidate table below which the candidate fill counts
// against at least this many.
constexpr int32_t kFillReference = 100;

bool start_time() {
  return rg(kCurrentTime) == rg(kStartTime);
}

// min(a, b) that takes b when a is not a number.
double min_first(double a, double b) {
  return std::isnan(a) || b < a ? b : a;
}

// The double buffers in (current, previous) order: the lowest bit of the
// cycle counter selects the current slot.
struct Buffers {
  slot::R xf, xf_prev, xc, xc_prev;
};
Buffers buffers() {
  if ((ig(kRunCycleCounter) & 1) == 0)
    return {slot::ip_csup_xf, slot::ip_csup_xf0, slot::ip_csup_xc, slot::ip_csup_xc0};
  return {slot::ip_csup_xf0, slot::ip_csup_xf, slot::ip_csup_xc0, slot::ip_csup_xc};
}

// Called by every thread of the set-up's team; no barrier at its end.
void clear_accumulators() {
  float* force = db_view(slot::ip_csup_force).data();
  const int64_t n = 3 * int64_t{ig(kNodeCount)};
#pragma omp for schedule(static) nowait
  for (int64_t i = 0; i < n; ++i) force[i] = 0.0f;
#pragma omp single nowait
  csup_part_contact_flag_reset_(slot::ip_part_rdata);
}

// A command whose activation time falls into this step, t - dt < T <= t.
bool command_activated_in_step() {
  const double t = rg(kCurrentTime), dt = rg(kTimeStep);
  bool any = false;
  for (int32_t k = 1; k <= ig(kContactCount); ++k) {
    const double activation = contact_rdat(k, csup_rdat::kActivationTime);
    any = any || (activation <= t && !(activation <= t - dt));
  }
  return any;
}

// The set-up that last filled a current point buffer: the cycle and the
// buffer. Each set-up fills a face's slot of a face buffer and the points of
// its triangles in the point buffer of the same parity together, from the
// same face buffer, so a point buffer holds the interpolation of the face
// buffer of its parity. The previous buffers of the next cycle are that
// cycle's current ones: their points need not be formed again unless the
// previous face buffer is rewritten or the faces may have changed since.
struct LastPoints {
  int32_t cycle = -1;
  const double* buffer = nullptr;
};
LastPoints& last_points() {
  static LastPoints last;
  return last;
}

// Whether the previous face buffer takes the previous node coordinates:
// after a rebuild or at the start time.
bool previous_faces_due(bool rebuild) {
  return rebuild || rg(kCurrentTime) <= rg(kStartTime);
}

// Whether this cycle's set-up forms the previous points as well.
bool previous_points_due(const Buffers& b, const LastPoints& last, bool rebuild) {
  const bool previous_faces_rewritten = previous_faces_due(rebuild);
  const bool faces_may_change = ig(kTopologyChanged) != 0 || ig(kErosionFlag) != 0;
  const bool kept = last.buffer == db_view(b.xc_prev).data() &&
                    int64_t{last.cycle} + 1 == int64_t{ig(kRunCycleCounter)};
  return previous_faces_rewritten || faces_may_change || !kept;
}

// Normal, area and heights of the triangles, on the calling team without a
// closing barrier: nothing before the set-up's next barrier reads them.
void triangle_normals() {
  using namespace slot;
  csup_triangle_normals_nowait_(ip_csup_face, ip_csup_conn, ip_csup_area, ip_csup_norm,
                                ip_csup_h1, ip_csup_h2, ip_csup_h3, ip_face_ext, ip_node_coord);
}

// The face node lists and exterior flags.
struct FaceLists {
  int64_t count = ig(kFaceCount);
  const int32_t* f1 = db_view(slot::ip_face_1).data();
  const int32_t* f4 = db_view(slot::ip_face_4).data();
  const int32_t* f5 = db_view(slot::ip_face_5).data();
  const int32_t* ext = db_view(slot::ip_face_ext).data();
};

// The current face buffer and points of this thread's share of the faces
// and triangles (loops without a closing barrier): the points from
// the node coordinates, as the face buffer holds them.
void current_faces_and_points(const Buffers& b) {
  using namespace slot;
  const FaceLists l;
  const int32_t* tf = db_view(ip_csup_face).data();
  const int32_t* ptr = db_view(ip_csup_ptr_pene).data();
  const double* xi = db_view(ip_csup_xi).data();
  const double* x = db_view(ip_node_coord).data();
  double* xf = db_view(b.xf).data();
  double* xc = db_view(b.xc).data();
  const CsupRange faces = csup_face_share_();
  for (int64_t f = faces.begin; f < faces.end; ++f)
    csup_face_coord_one_(f, l.f1, l.f4, l.f5, l.ext, x, nullptr, false, xf, nullptr);
  const CsupRange triangles = csup_triangle_share_();
  for (int64_t t = triangles.begin; t < triangles.end; ++t)
    csup_contact_coord_nodes_one_(t, tf, ptr, l.f1, l.f4, l.f5, l.ext, xi, x, xf, xc);
}

// The previous node coordinates into the previous face buffer when it is
// rewritten, then the current and previous points again over both buffers,
// with a barrier after each.
void previous_faces_and_points(const Buffers& b, bool rebuild) {
  using namespace slot;
  if (previous_faces_due(rebuild)) {
    const FaceLists l;
    const double* x0 = db_view(ip_node_old_coord).data();
    double* xf_prev = db_view(b.xf_prev).data();
    // The current buffer of this thread's faces again (the same values), so
    // that the body writes only the previous one anew.
    double* xf = db_view(b.xf).data();
    const double* x = db_view(ip_node_coord).data();
    const CsupRange faces = csup_face_share_();
    for (int64_t f = faces.begin; f < faces.end; ++f)
      csup_face_coord_one_(f, l.f1, l.f4, l.f5, l.ext, x, x0, true, xf, xf_prev);
  }
#pragma omp barrier
  csup_contact_coord_(b.xc, b.xc_prev, b.xf, b.xf_prev, ip_csup_xi, ip_csup_face, ip_csup_ptr_pene,
                      ip_face_1, ip_face_ext, true);
}

// Curvature and allowances of a search; returns the characteristic length W.
double search_geometry() {
  using namespace slot;
  csup_face_crv_(ip_face_center, ip_face_norm, ip_face_ext, ip_node_coord, ip_csup_fcrv);
  double w = 0.0;
  csup_node_penetration_gpu_(ip_csup_conn, ip_csup_npene, ip_csup_ptr_pene, ip_csup_pene,
                             ip_csup_gpu_pene, ip_csup_part, ip_csup_area, ip_csup_dens,
                             ip_csup_face, ip_csup_crv, ip_csup_active, ip_csup_fcrv,
                             ip_csup_gpu_crv, ip_face_1, ip_node_vabs, w);
  return w;
}

// The budget of a new search from the columns n that the last search filled,
// this cycle's largest travel and the characteristic length.
double new_budget(int32_t n, double dmax, double w) {
  const float fill = static_cast<float>(n) /
                     static_cast<float>(std::max(kFillReference, ig(kCandidatesPerContactPoint)));
  const double f = 1.0 - static_cast<double>(fill);
  double budget = ig(kContactRebuild) == 1 ? f * min_first(0.05 * w, 5.0 * dmax)
                                           : f * min_first(0.4 * w, 40.0 * dmax);
  if (rg(kLastSearchBudget) != 0.0) budget = std::min(budget, 1.1 * rg(kLastSearchBudget));
  return std::max(budget, 1.1 * dmax + 0.01 * w);
}

// The previous candidates' distances and the points' first nearest-distance
// values start from 0 for the search (on the calling team).
void clear_search_distances(int32_t n) {
  const int64_t points = ig(kContactPointCount);
  float* dmin = db_view(slot::ip_csup_dmin).data();
  const int64_t columns = std::min(n, ig(kCandidatesPerContactPoint));
  float* dist = db_view(slot::ip_csup_gpu_dist).data();
  const int64_t entries = columns > 0 ? columns * points : 0;
#pragma omp for schedule(static) nowait
  for (int64_t k = 0; k < points; ++k) dmin[2 * k] = 0.0f;
#pragma omp for schedule(static)
  for (int64_t k = 0; k < entries; ++k) dist[k] = 0.0f;
}

}  // namespace

void csup_part_contact_flag_reset_(slot::R part_rdata) {
  const int64_t parts = ig(kPartCount);
  double* record = db_view(part_rdata).data();
  for (int64_t p = 0; p < parts; ++p) record[kPartRealWords * p + kPartContactFlag - 1] = 0.0;
}

void csup_dt0_(slot::I idat, slot::R rdat, slot::I active, slot::I conn, slot::S dens,
               slot::R node_coord) {
  namespace ri = csup_idat;
  namespace rr = csup_rdat;
  db_at(rdat, rr::kContactTimeStep) = kNoStep;
  // A command whose stiffness is 0 takes the automatic stiffness of the
  // parts: each triangle then counts with at least its own part's value.
  double kmax = 0.0, impact = 0.0;
  bool automatic = false;
  for (int32_t c = 1; c <= ig(kContactCount); ++c) {
    const int32_t function = db_at(idat, int64_t{ri::kWords} * (c - 1) + ri::kStiffnessFunction);
    double k = db_at(rdat, int64_t{rr::kWords} * (c - 1) + rr::kPenaltyStiffness);
    if (function != 0) load_curve_(function, 0.0, k);
    kmax = std::max(kmax, k);
    automatic = automatic || k == 0.0;
    if (k == 0.0)
      impact = std::max(impact, db_at(rdat, int64_t{rr::kWords} * (c - 1) + rr::kImpactFactor));
  }
  if (!(kmax > 0.0) && !automatic) return;
  const int64_t nt = ig(kContactTriangleCount);
  const int32_t* flags = db_view(active).data();
  const int32_t* corners = db_view(conn).data();
  const int32_t* part = db_view(slot::ip_csup_part).data();
  const float* pstiff = db_view(slot::ip_csup_pstiff).data();
  const float* mass = db_view(dens).data();
  const double* x = db_view(node_coord).data();
  // Under the automatic stiffness a triangle's spring moves its share of
  // the corners' nodal masses (each node shared by the triangles at it), the
  // more so the less the closing speed raised it (as the force pass counts).
  std::vector<int32_t> count;
  const double* node_mass = nullptr;
  if (automatic && impact >= 1.0) {
    count.assign(static_cast<size_t>(ig(kNodeCount)), 0);
    for (int64_t t = 0; t < nt; ++t)
      if (flags[t] == 1)
        for (int c = 0; c < 3; ++c) ++count[static_cast<size_t>(corners[3 * t + c] - 1)];
    node_mass = db_view(slot::ip_node_mass).data();
  }
  double step = kNoStep;
  for (int64_t t = 0; t < nt; ++t) {
    if (flags[t] != 1) continue;
    const double own = automatic ? double{pstiff[std::abs(part[t]) - 1]} : 0.0;
    const double k = std::max(kmax, own);
    if (!(k > 0.0)) continue;
    const int32_t* c = corners + 3 * t;
    double m = mass[t];
    if (own > kmax && impact >= 1.0) {
      double share = 0.0;
      for (int j = 0; j < 3; ++j)
        share += node_mass[c[j] - 1] / count[static_cast<size_t>(c[j] - 1)];
      m += csup_pace_weight_(impact) * (share - m);
    }
    double normal[3], area;
    csup_triangle_normal_and_area_(x + 3 * (int64_t{c[0]} - 1), x + 3 * (int64_t{c[1]} - 1),
                                   x + 3 * (int64_t{c[2]} - 1), normal, area);
    const double dt = 2.0 * std::sqrt(m / (area * k));
    if (dt < step) step = dt;
  }
  db_at(rdat, rr::kContactTimeStep) = step;
}

namespace {

// Box and largest increment of the displacements of one thread's nodes, and
// in the set-up the outcome of its triangles' activation.
struct Extent {
  float lo[3] = {1e20f, 1e20f, 1e20f}, hi[3] = {-1e20f, -1e20f, -1e20f};
  float largest = 0.0f;
  unsigned activation = 0;
};

Extent merged(Extent a, const Extent& b) {
  for (int d = 0; d < 3; ++d)
    a.lo[d] = std::min(a.lo[d], b.lo[d]), a.hi[d] = std::max(a.hi[d], b.hi[d]);
  a.largest = std::max(a.largest, b.largest);
  a.activation |= b.activation;
  return a;
}

// The displacement increments of this thread's share of the contact nodes
// (a static loop without a closing barrier) and their extent.
Extent ndisp_share(slot::R node_coord, slot::R node_old_coord, slot::S ndisp, slot::I csup_node,
                   slot::I node_free, slot::I node_ext, slot::R node_velo) {
  const int64_t count = ig(kContactNodeCount);
  const int32_t* list = db_view(csup_node).data();
  const double* x = db_view(node_coord).data();
  const double* x0 = db_view(node_old_coord).data();
  const double* v = db_view(node_velo).data();
  const int32_t* free = db_view(node_free).data();
  const int32_t* ext = db_view(node_ext).data();
  float* out = db_view(ndisp).data();
  const bool start = start_time();
  const double dt = rg(kTimeStep);
  Extent mine;
#pragma omp for schedule(static) nowait
  for (int64_t j = 0; j < count; ++j) {
    float u[3], length;
    if (!csup_node_displacement_one_(list[j], x, x0, v, free, ext, start, dt, out, u, length))
      continue;
    for (int d = 0; d < 3; ++d)
      mine.lo[d] = std::min(mine.lo[d], u[d]), mine.hi[d] = std::max(mine.hi[d], u[d]);
    mine.largest = std::max(mine.largest, length);
  }
  return mine;
}

// 1.1 times the diagonal of the nodes' displacement box (0 for an empty box,
// with no exterior, non-free contact node).
float displacement_spread(const Extent& all) {
  if (!(all.lo[0] <= all.hi[0])) return 0.0f;
  const float d0 = all.hi[0] - all.lo[0], d1 = all.hi[1] - all.lo[1], d2 = all.hi[2] - all.lo[2];
  return static_cast<float>(1.1f * std::sqrt(d0 * d0 + d1 * d1 + d2 * d2));
}

}  // namespace

void csup_compute_ndisp_(slot::R node_coord, slot::R node_old_coord, slot::S ndisp,
                         slot::I csup_node, slot::I node_free, slot::I node_ext, slot::R node_velo,
                         slot::R rdat, double& dmax) {
  static CsupTeamSlots<Extent> slots;
  // Joining a calling team, every thread's own dmax is set; in a region of
  // its own, the caller's by one thread.
  const bool joined = omp_in_parallel();
  csup_team_(ig(kContactNodeCount) > kMinParallelItems, [&] {
    const Extent all = slots.combine(
        ndisp_share(node_coord, node_old_coord, ndisp, csup_node, node_free, node_ext, node_velo),
        merged);
    if (joined || omp_get_thread_num() == 0) dmax = all.largest;
      // Read after a later barrier of the calling stage (or this region's end).
#pragma omp single nowait
    db_at(rdat, csup_rdat::kDisplacementSpread) = displacement_spread(all);
  });
}

// The whole set-up runs on one team: the routines share their loops over
// it, and what changes the run's search state is done by one thread between
// barriers. Small models run it on this thread alone. Up to the first
// barrier the threads clear, activate their triangles, measure their nodes'
// travel and gather their faces and current points, none of which reads
// what another writes; what decides the search (the outcome of the
// activation, the travel) is combined after it. A cycle without a search
// and without previous points has no other barrier than that and the
// region's end.
void csup_setup_() {
  float* face_pressure = db_view(slot::ip_face_pressure).data();
  const int64_t faces = ig(kFaceCount);
  if (ig(kContactCount) <= 0 || ig(kContactTriangleCount) <= 0) {
    std::fill_n(face_pressure, faces, 0.0f);
    return;
  }
  csup_require_surface_arrays_();
  timer_start_(kClockContactSetup);
  const Buffers b = buffers();
  // Shared by the team.
  static int32_t count;
  static CsupTeamSlots<Extent> slots;
  // What the decisions read and the team's single threads write after the
  // first barrier (the rebuild word in the activation's close), read before.
  const bool rebuild_before = ig(kContactRebuild) == 1;
  const double budget_before = rg(kSearchBudget);
  const LastPoints last = last_points();
  const bool parallel = ig(kContactTriangleCount) > kMinParallelItems;
  csup_refresh_surface_shares_(csup_team_size_for_(parallel));
  csup_team_(parallel, [&] {
#pragma omp for schedule(static) nowait
    for (int64_t f = 0; f < faces; ++f) face_pressure[f] = 0.0f;
    clear_accumulators();
    Extent mine =
        ndisp_share(slot::ip_node_coord, slot::ip_node_old_coord, slot::ip_csup_ndisp,
                    slot::ip_csup_node, slot::ip_node_free, slot::ip_node_ext, slot::ip_node_velo);
    mine.activation = csup_activate_share_();
    current_faces_and_points(b);
    slots.put(mine);
#pragma omp barrier
    const Extent all = slots.folded(mine, merged);
    const bool rebuild = rebuild_before || csup_activation_forces_search_(all.activation);
#pragma omp single nowait
    {
      csup_activate_close_(all.activation);
      db_at(slot::ip_csup_rdat, csup_rdat::kDisplacementSpread) = displacement_spread(all);
    }
    if (start_time()) {
#pragma omp single
      csup_dt0_(slot::ip_csup_idat, slot::ip_csup_rdat, slot::ip_csup_active, slot::ip_csup_conn,
                slot::ip_csup_dens, slot::ip_node_coord);
    }
    // The corners are final after the activation.
    triangle_normals();
    const double dmax = all.largest;
    // Every thread forms the same budget and decisions.
    double budget = budget_before - dmax;
    if (command_activated_in_step()) budget = 0.0;
    const bool search = !(budget > 0.0 && !rebuild);
    if (previous_points_due(b, last, rebuild)) {
      previous_faces_and_points(b, rebuild);
    } else if (search) {
#pragma omp barrier
    }

    int32_t& columns = contact_idat(1, csup_idat::kCandidateColumns);
    int32_t& cycles = contact_idat(1, csup_idat::kCyclesSinceSearch);
    if (!search) {
      // The region's end closes it.
#pragma omp single nowait
      {
        rg(kSearchBudget) = budget;
        cycles += 1;
        ig(kContactRebuild) = 0;
        last_points() = {ig(kRunCycleCounter), db_view(b.xc).data()};
      }
      return;
    }
    const int32_t n = columns;
    const double w = search_geometry();
#pragma omp single
    {
      rg(kSearchBudget) = new_budget(n, dmax, w);
      count = n;
    }
    clear_search_distances(n);
    cpu_contact_run_(count);
#pragma omp single nowait
    {
      columns = count;
      rg(kLastSearchBudget) = rg(kSearchBudget);
      cycles = 0;
      ig(kContactRebuild) = 0;
      last_points() = {ig(kRunCycleCounter), db_view(b.xc).data()};
    }
  });
  timer_stop_(kClockContactSetup);
}
