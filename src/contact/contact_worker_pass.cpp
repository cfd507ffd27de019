// The contact force pass on the worker thread, CPU path: the pass body on the
// arrays of the model database, with the pair routine, the face node lists,
// the part data and the function values of the model.
#include <span>

#include "contact/contact_outputs.h"
#include "contact/contact_pass.h"
#include "contact/contact_pass_body.h"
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

struct ModelEnv {
  CsupPairArrays pair_arrays;

  void face_nodes(int32_t face, int32_t* nodes) const {
    get_face_nodes_(face, std::span<int32_t, 16>(nodes, 16));
  }
  int32_t part_mtype(int32_t part) const { return part_mtype_(part); }
  double part_density(int32_t part) const { return part_density_(part); }
  double function_value(int32_t function, double t) const {
    double value = 0.0;
    load_curve_(function, t, value);
    return value;
  }
  double mscale_factor(int32_t triangle) const { return csup_mscale_factor_(triangle); }
  int32_t pair(const CsupPairCall& call, double& distance) const {
    return csup_triangle_to_triangle_(call, pair_arrays, distance);
  }
};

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

void csup_cpu_(int32_t step_parity) {
  ModelEnv env{csup_pair_arrays_(step_parity)};
  csup_clear_pass_energies_();
  CsupPassArrays a = model_arrays();
  a.xc = env.pair_arrays.xc;
  a.node_coord = first(db_view(slot::ip_node_coord));
  csup_pass_body_(a, env);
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
