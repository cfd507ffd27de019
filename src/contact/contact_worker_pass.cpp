// The contact force pass on the worker thread, CPU path: the pass body on the
// arrays of the model database, with the pair routine, the face node lists,
// the part data and the function values of the model.
#include <omp.h>

#include <span>
#include <utility>
#include <vector>

#include "contact/contact_outputs.h"
#include "contact/contact_pass.h"
#include "contact/contact_pass_body.h"
#include "contact/contact_records.h"
#include "contact/contact_team.h"
#include "contact_worker.h"
#include "curves.h"
#include "database.h"
#include "element_state.h"
#include "expressions.h"
#include "globals.h"
#include "gpu_entry.h"
#include "mesh_access.h"

namespace {

// The first element of a named array, or none when the array is absent.
template <class View>
auto first(View v) -> decltype(v.data()) {
  return v.size() == 0 ? nullptr : v.data();
}

// The pair records of one thread's triangles, kept from pass to pass so
// that a pass allocates nothing once the logs have grown; `used` is the
// count of this pass.
struct ThreadLog {
  std::vector<CsupPairRecord> records;
  size_t used = 0;
};

// Where the records of triangle i lie: a thread's log and a range of it.
struct TriangleRecords {
  int32_t thread = 0;
  uint32_t begin = 0, end = 0;
};

struct PassLogs {
  std::vector<ThreadLog> thread;
  std::vector<TriangleRecords> triangle;
};

PassLogs& pass_logs() {
  static PassLogs logs;
  return logs;
}

// Command k pairs through a function that reads the contact variables of
// the pair (friction or wear).
bool pair_functions(const int32_t* idat, int32_t k) {
  const int32_t* r = idat + int64_t{csup_idat::kWords} * (k - 1);
  return r[csup_idat::kFrictionFunction - 1] != 0 || r[csup_idat::kWearFunction1 - 1] != 0 ||
         r[csup_idat::kWearFunction2 - 1] != 0;
}

struct ModelEnv {
  CsupPairArrays pair_arrays;
  // Threads that share the triangles of the pass.
  int32_t team = 1;
  // The stiffness functions of the commands at the pass's time, evaluated
  // once before the points are spread over threads.
  std::vector<std::pair<int32_t, double>>* stiffness = nullptr;

  void face_nodes(int32_t face, int32_t* nodes) const {
    get_face_nodes_(face, std::span<int32_t, 16>(nodes, 16));
  }
  int32_t part_mtype(int32_t part) const { return part_mtype_(part); }
  double part_density(int32_t part) const { return part_density_(part); }
  double function_value(int32_t function, double t) const {
    if (stiffness != nullptr)
      for (const auto& [f, value] : *stiffness)
        if (f == function) return value;
    double value = 0.0;
    load_curve_(function, t, value);
    return value;
  }
  double mscale_factor(int32_t triangle) const { return csup_mscale_factor_(triangle); }
  int32_t pair(const CsupPairCall& call, double& distance) const {
    return csup_triangle_to_triangle_(call, pair_arrays, distance);
  }
  void triangles(const CsupPassArrays& a, double d, double tmax);
};

// One thread's environment in the pass over the triangles: the model's,
// with each pair's additions to shared arrays kept in the thread's log
// instead of made.
struct RecordingEnv {
  const ModelEnv& model;
  ThreadLog& log;

  void face_nodes(int32_t face, int32_t* nodes) const { model.face_nodes(face, nodes); }
  int32_t part_mtype(int32_t part) const { return model.part_mtype(part); }
  double part_density(int32_t part) const { return model.part_density(part); }
  double function_value(int32_t function, double t) const {
    return model.function_value(function, t);
  }
  double mscale_factor(int32_t triangle) const { return model.mscale_factor(triangle); }
  int32_t pair(const CsupPairCall& call, double& distance) const {
    if (log.used == log.records.size()) log.records.emplace_back();
    bool shared = false;
    const int32_t flag = csup_triangle_to_triangle_record_(call, model.pair_arrays, distance,
                                                           log.records[log.used], shared);
    if (shared) ++log.used;
    return flag;
  }
};

// The points of all triangles, spread over the team by triangle: every
// point's own slots are written by the thread that owns its triangle, and
// it reads nothing another point writes in the pass (the node penetration
// records are those the previous cycle left, the triangles a point has
// tried are its own list). What pairs add to shared arrays is kept per
// triangle and added afterwards on this thread in triangle, point and pair
// order, so every sum takes its terms in one order for any thread count.
//
// Called by every thread of the pass's team (or on one thread without one).
void ModelEnv::triangles(const CsupPassArrays& a, double d, double tmax) {
  PassLogs& logs = pass_logs();
  csup_team_(team > 1, [&] {
    // The stiffness functions are evaluated by the team's first thread, the
    // worker itself, with the worker's expression cells; another thread of
    // its team would read the main thread's.
    if (omp_get_thread_num() == 0) {
      const auto threads = static_cast<size_t>(csup_team_size_());
      if (logs.thread.size() < threads) logs.thread.resize(threads);
      if (logs.triangle.size() < static_cast<size_t>(a.ntri))
        logs.triangle.resize(static_cast<size_t>(a.ntri));
      for (ThreadLog& log : logs.thread) log.used = 0;
      std::vector<std::pair<int32_t, double>>& values = *stiffness;
      values.clear();
      for (int32_t k = 1; k <= a.ncontact; ++k) {
        const int32_t f =
            a.idat[int64_t{csup_idat::kWords} * (k - 1) + csup_idat::kStiffnessFunction - 1];
        if (f == 0) continue;
        bool known = false;
        for (const auto& [g, value] : values) known = known || g == f;
        if (known) continue;
        double value = 0.0;
        load_curve_(f, a.time, value);
        values.emplace_back(f, value);
      }
    }
#pragma omp barrier
    // Chunks of triangles small enough to even out the near points, which
    // cluster where the bodies meet.
    constexpr int32_t kChunk = 32;
    const int32_t t = omp_get_thread_num();
    RecordingEnv env{*this, logs.thread[static_cast<size_t>(t)]};
    csup_pass::FaceCache<RecordingEnv> cache;
#pragma omp for schedule(dynamic, kChunk)
    for (int32_t i = 1; i <= a.ntri; ++i) {
      TriangleRecords& r = logs.triangle[static_cast<size_t>(i - 1)];
      r.thread = t;
      r.begin = static_cast<uint32_t>(env.log.used);
      csup_pass_triangle_(a, env, cache, i, d, tmax);
      r.end = static_cast<uint32_t>(env.log.used);
    }
    // The epilogue's first loop, which none of the records touch, runs
    // beside it; its barrier closes it.
#pragma omp single nowait
    for (int32_t i = 1; i <= a.ntri; ++i) {
      const TriangleRecords& r = logs.triangle[static_cast<size_t>(i - 1)];
      const ThreadLog& log = logs.thread[static_cast<size_t>(r.thread)];
      for (uint32_t k = r.begin; k < r.end; ++k)
        csup_apply_pair_record_(log.records[k], pair_arrays);
    }
  });
}

// The device path's environment: the list variant of the pair and the wait
// for the device search's rows.
struct DeviceEnv : ModelEnv {
  int32_t pair_list(const CsupPairCall& call, const CsupListCall& list, double& distance) const {
    return csup_triangle_to_triangle_gpu_(call, list, pair_arrays, distance);
  }
  void wait_for_rows() const { gpu_contact_sync_(); }
};

CsupPassArrays model_arrays() {
  using namespace slot;
  CsupPassArrays a;
  a.ntri = ig(kContactTriangleCount);
  a.npoint = ig(kContactPointCount);
  a.nnodes = ig(kNodeCount);
  a.nfaces = ig(kFaceCount);
  a.nparts = ig(kPartCount);
  a.ncontact = ig(kContactCount);
  a.ncand = ig(kCandidatesPerContactPoint);
  a.time = expression_clock();
  a.min_time_step = rg(kTimeStepMin);
  a.idat = first(db_view(ip_csup_idat));
  a.rdat = first(db_view(ip_csup_rdat));
  a.columns = a.idat[csup_idat::kCandidateColumns - 1];
  a.active = first(db_view(ip_csup_active));
  a.face = first(db_view(ip_csup_face));
  a.conn = first(db_view(ip_csup_conn));
  a.part = first(db_view(ip_csup_part));
  a.ptr_pene = first(db_view(ip_csup_ptr_pene));
  a.element = first(db_view(ip_csup_element));
  a.norm = first(db_view(ip_csup_norm));
  a.h1 = first(db_view(ip_csup_h1));
  a.h2 = first(db_view(ip_csup_h2));
  a.h3 = first(db_view(ip_csup_h3));
  a.dens = first(db_view(ip_csup_dens));
  a.wtri = first(db_view(ip_csup_wtri));
  a.tdisp = first(db_view(ip_csup_tdisp));
  a.dt = first(db_view(ip_csup_dt));
  a.mark = first(db_view(ip_csup_mark));
  a.coll = first(db_view(ip_csup_gpu_coll));
  a.dist = first(db_view(ip_csup_gpu_dist));
  a.dmin = first(db_view(ip_csup_dmin));
  a.master = first(db_view(ip_csup_master));
  a.p2e = first(db_view(ip_csup_p2e));
  a.pene = first(db_view(ip_csup_pene));
  a.fvec = first(db_view(ip_csup_fvec));
  a.fdamp = first(db_view(ip_csup_fdamp));
  a.offset = first(db_view(ip_csup_offset));
  a.face_ext = first(db_view(ip_face_ext));
  a.face_area = first(db_view(ip_face_area));
  a.face_norm = first(db_view(ip_face_norm));
  a.mscale = first(db_view(ip_csup_mscale));
  a.exclude = first(db_view(ip_csup_exclude));
  a.npene = first(db_view(ip_csup_npene));
  a.ndisp = first(db_view(ip_csup_ndisp));
  a.pressure = first(db_view(ip_csup_pressure));
  a.friction = first(db_view(ip_csup_friction));
  a.addmass = first(db_view(ip_csup_addmass));
  a.node_mass = first(db_view(ip_node_mass));
  // Working counts of the pass, kept between cycles.
  static std::vector<int32_t> corner_count;
  if (corner_count.size() < static_cast<size_t>(a.nnodes))
    corner_count.resize(static_cast<size_t>(a.nnodes));
  a.corner_count = corner_count.data();
  a.node_merge = first(db_view(ip_node_merge));
  a.merge_n2f = first(db_view(ip_merge_n2f));
  a.edge_1 = first(db_view(ip_edge_1));
  a.edge_sharp = first(db_view(ip_edge_sharp));
  a.p2p_cid = first(db_view(ip_csup_p2p_cid));
  a.pstiff = first(db_view(ip_csup_pstiff));
  a.added_mass_flag = &ig(kContactAddedMassFlag);
  a.touch_bound = ig(kPenetrationRelaxation) == 0 ? 1 : 0;
  return a;
}

}  // namespace

bool csup_team_pass_() {
  if (ig(kGpuContact) >= 1 || ig(kContactCount) < 1 || omp_get_max_threads() < 2) return false;
  const int32_t* idat = first(db_view(slot::ip_csup_idat));
  if (idat == nullptr) return false;
  for (int32_t k = 1; k <= ig(kContactCount); ++k)
    if (pair_functions(idat, k)) return false;
  return true;
}

int32_t csup_pass_team_() {
  return contact_worker_pass_team();
}

void csup_cpu_(int32_t step_parity) {
  static std::vector<std::pair<int32_t, double>> stiffness;
  ModelEnv env{csup_pair_arrays_(step_parity)};
  env.stiffness = &stiffness;
  // The worker's team beside the element stages' (contact_worker.cpp).
  env.team = csup_pass_team_();
  csup_clear_pass_energies_();
  CsupPassArrays a = model_arrays();
  a.xc = env.pair_arrays.xc;
  a.xc0 = env.pair_arrays.xc0;
  a.node_coord = first(db_view(slot::ip_node_coord));
  a.team = env.team;
  // One region for the whole pass: its stages share their loops over it.
  csup_team_(env.team > 1, [&] { csup_pass_body_(a, env); });
}

// The device path: the same pass over the rows of the device search, which
// it waits for after the per-cycle clearing. The model build keeps the
// contact switch at 1 (one device), so the rows are always complete when
// the pass reads them.
void csup_gpu_(int32_t step_parity) {
  DeviceEnv env{ModelEnv{csup_pair_arrays_(step_parity)}};
  csup_clear_pass_energies_();
  CsupPassArrays a = model_arrays();
  a.xc = env.pair_arrays.xc;
  a.xc0 = env.pair_arrays.xc0;
  a.node_coord = first(db_view(slot::ip_node_coord));
  a.device = 1;
  a.wait_for_rows = ig(kGpuContact) == 1 ? 1 : 0;
  a.start_time = rg(kCurrentTime) == rg(kStartTime) ? 1 : 0;
  a.gauss = first(db_view(slot::ip_csup_gpu_gauss));
  a.mtri = first(db_view(slot::ip_csup_mtri));
  a.iclad = first(db_view(slot::ip_csup_iclad));
  a.sclad = first(db_view(slot::ip_csup_sclad));
  a.teleport = first(db_view(slot::ip_csup_teleport));
  a.slide = first(db_view(slot::ip_csup_slide));
  csup_clear_face_cforce_();
  csup_pass_body_(a, env);
}
