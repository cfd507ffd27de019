// The contact set-up of a cycle on the device path, on the main thread
// before the contact worker starts: triangle_setup_ brings every per-triangle
// and per-face array that the polygon and contact modules read up to date
// and lets the module's preparation decide whether a search is due;
// csup_gpu_setup_ then updates the search budget and launches the search of
// the cycle, whose rows the worker's pass waits for.
//
// The coordinate double buffers alternate with the parity of the cycle
// counter (even: ip_csup_xc and ip_csup_xf are this cycle's); every routine
// receives this cycle's buffer first, and nothing is copied between them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "clocks.h"
#include "contact/contact_cycle.h"
#include "contact/contact_records.h"
#include "contact_entry.h"
#include "database.h"
#include "globals.h"
#include "gpu_entry.h"

namespace {

struct Buffers {
  slot::R xf, xf_prev, xc, xc_prev;
};
Buffers buffers() {
  if ((ig(kRunCycleCounter) & 1) == 0)
    return {slot::ip_csup_xf, slot::ip_csup_xf0, slot::ip_csup_xc, slot::ip_csup_xc0};
  return {slot::ip_csup_xf0, slot::ip_csup_xf, slot::ip_csup_xc0, slot::ip_csup_xc};
}

template <class View>
auto first(View v) -> decltype(v.data()) {
  return v.size() == 0 ? nullptr : v.data();
}

void clear_face_pressure() {
  const int64_t faces = std::min<int64_t>(ig(kFaceCount), db_view(slot::ip_face_pressure).size());
  if (faces > 0) std::fill_n(db_view(slot::ip_face_pressure).data(), faces, 0.0f);
}

// A command whose activation time falls into this step, t - dt < T <= t.
bool command_activated_in_step() {
  const double t = rg(kCurrentTime), dt = rg(kTimeStep);
  const double* rdat = first(db_view(slot::ip_csup_rdat));
  if (rdat == nullptr) return false;
  for (int32_t k = 1; k <= ig(kContactCount); ++k) {
    const double activation =
        rdat[int64_t{csup_rdat::kWords} * (k - 1) + csup_rdat::kActivationTime - 1];
    if (activation <= t && !(activation <= t - dt)) return true;
  }
  return false;
}

int32_t exterior_triangles() {
  const int64_t triangles = ig(kContactTriangleCount);
  const int32_t* face = first(db_view(slot::ip_csup_face));
  const int32_t* ext = first(db_view(slot::ip_face_ext));
  if (face == nullptr || ext == nullptr) return 0;
  int32_t count = 0;
  for (int64_t t = 0; t < triangles; ++t) count += ext[face[t] - 1] != 0 ? 1 : 0;
  return count;
}

}  // namespace

void compute_max_node_velocity_(std::span<const double> velocities, double& speed,
                                std::span<const int32_t> node_free,
                                std::span<const int32_t> node_ext) {
  const int64_t nodes = std::min<int64_t>({static_cast<int64_t>(node_free.size()),
                                           static_cast<int64_t>(node_ext.size()),
                                           static_cast<int64_t>(velocities.size() / 3)});
  // A speed that is not a number is kept as such, for the cap to replace.
  double largest = 0.0;
  int32_t not_a_number = 0;
#pragma omp parallel for schedule(static) reduction(max : largest, not_a_number) if (nodes > 4096)
  for (int64_t n = 0; n < nodes; ++n) {
    if (node_free[n] == 1 || node_ext[n] == 0) continue;
    const double* v = velocities.data() + 3 * n;
    const double s = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (std::isnan(s)) not_a_number = 1;
    largest = std::max(largest, s);
  }
  speed = not_a_number != 0 ? std::numeric_limits<double>::quiet_NaN() : largest;
}

double capped_node_speed_(double speed, double cap) {
  if (cap == 0.0) return speed;
  return speed > cap || std::isnan(speed) ? cap : speed;
}

void triangle_setup_(int32_t& search_flag, double& step_allowance) {
  using namespace slot;
  clear_face_pressure();
  if (ig(kContactTriangleCount) == 0) return;
  search_flag = 0;
  step_allowance = 0.0;
  timer_start_(kClockContactSetup);
  const int64_t nodes = ig(kNodeCount);
  double speed = 0.0;
  const auto whole = [](auto view, int64_t n) {
    return view.span().first(static_cast<size_t>(std::min<int64_t>(n, view.size())));
  };
  compute_max_node_velocity_(whole(db_view(ip_node_velo), 3 * nodes), speed,
                             whole(db_view(ip_node_free), nodes),
                             whole(db_view(ip_node_ext), nodes));
  speed = capped_node_speed_(speed, rg(kNodeVelocityCap));
  // The nodal travel of the cycle, which the force pass reads as on the CPU
  // path (the triangles' travel, the step bound of pairs within reach). The
  // spread it writes is replaced by the preparation's.
  if (ig(kContactCount) > 0) {
    double travel = 0.0;
    csup_compute_ndisp_(ip_node_coord, ip_node_old_coord, ip_csup_ndisp, ip_csup_node, ip_node_free,
                        ip_node_ext, ip_node_velo, ip_csup_rdat, travel);
  }
  const Buffers b = buffers();
  // The preparation sees the change flag as it stood before this cycle's
  // activity update.
  gpu_contact_pre_(first(db_view(ip_csup_force)), first(db_view(ip_csup_gpu_dist)),
                   first(db_view(ip_csup_norm)), first(db_view(ip_csup_slide)),
                   first(db_view(ip_face_ext)), first(db_view(b.xc)), first(db_view(b.xc_prev)),
                   first(db_view(ip_csup_rdat)), step_allowance, ig(kContactRebuild), search_flag,
                   speed, rg(kTimeStep));
  csup_face_coord_(b.xf, b.xf_prev, ip_node_coord, ip_node_old_coord, ip_face_1, ip_face_ext);
  csup_part_contact_flag_reset_(ip_part_rdata);
  csup_activate_(ip_csup_idat, ip_csup_face, ip_csup_conn, ip_csup_active, ip_csup_dens,
                 ip_csup_edge, ip_csup_part, ip_csup_parloc, ip_csup_idgeo, ip_csup_element,
                 ip_csup_gpu_nactive, ip_face_1, ip_face_2, ip_face_3, ip_face_ext, ip_face_area,
                 ip_face_ini_area, ip_face_contact, ip_node_merge, ip_merge_n2f, ip_node_coord);
  csup_face_crv_(ip_face_center, ip_face_norm, ip_face_ext, ip_node_coord, ip_csup_fcrv);
  double length = 0.0;
  csup_node_penetration_gpu_(ip_csup_conn, ip_csup_npene, ip_csup_ptr_pene, ip_csup_pene,
                             ip_csup_gpu_pene, ip_csup_part, ip_csup_area, ip_csup_dens,
                             ip_csup_face, ip_csup_crv, ip_csup_active, ip_csup_fcrv,
                             ip_csup_gpu_crv, ip_face_1, ip_node_vabs, length);
  gpu_polygon_setup_(first(db_view(ip_csup_active)), first(db_view(ip_csup_element)),
                     first(db_view(ip_csup_gpu_pene)), first(db_view(ip_csup_gpu_crv)),
                     first(db_view(ip_node_coord)));
  timer_stop_(kClockContactSetup);
}

double csup_gpu_search_budget_(double budget, double step_bound, bool activated, double last) {
  double r = budget - step_bound;
  if (activated) r = 0.0;
  if (last != 0.0) {
    const double upper = 1.1 * last;
    r = std::isnan(r) ? upper : std::min(r, upper);
  }
  const double lower = 1.1 * step_bound;
  return std::isnan(r) ? lower : std::max(r, lower);
}

void csup_gpu_setup_(int32_t& search_flag, double& step_bound) {
  using namespace slot;
  clear_face_pressure();
  if (ig(kContactCount) <= 0) return;
  csup_require_surface_arrays_();
  timer_start_(kClockContactSetup);
  const double t = rg(kCurrentTime);
  if (t == rg(kStartTime))
    csup_dt0_(ip_csup_idat, ip_csup_rdat, ip_csup_active, ip_csup_conn, ip_csup_dens,
              ip_node_coord);
  if (search_flag == 1)
    rg(kSearchBudget) = csup_gpu_search_budget_(rg(kSearchBudget), step_bound,
                                                command_activated_in_step(), rg(kLastSearchBudget));
  const double budget = rg(kSearchBudget);
  // Every point is near in every cycle: the device search tries them all.
  const int64_t points = ig(kContactPointCount);
  float* dmin = first(db_view(ip_csup_dmin));
  for (int64_t j = 0; j < points; ++j) dmin[2 * j] = 0.0f;
  int32_t* idat = first(db_view(ip_csup_idat));
  int32_t& columns = idat[csup_idat::kCandidateColumns - 1];
  int32_t width = columns;
  int32_t exterior = exterior_triangles();
  gpu_contact_run_(first(db_view(ip_csup_gpu_coll)), first(db_view(ip_csup_gpu_gauss)),
                   first(db_view(ip_csup_active)), first(db_view(ip_csup_conn)),
                   first(db_view(ip_csup_gpu_nactive)), first(db_view(ip_node_coord)),
                   first(db_view(ip_csup_gpu_crv)), first(db_view(ip_csup_gpu_pene)),
                   first(db_view(ip_csup_norm)), first(db_view(ip_csup_element)),
                   static_cast<double>(static_cast<float>(budget)), width, exterior,
                   ig(kContactRebuild), rg(kTimeStep), t);
  ig(kContactRebuild) = 0;
  rg(kLastSearchBudget) = budget;
  columns = width;
  idat[csup_idat::kCyclesSinceSearch - 1] = 0;
  timer_stop_(kClockContactSetup);
}
