// Build phase of the contact set-up: the node-friction and per-contact node
// arrays, the refine-face table, the surface-to-surface contact arrays in two
// two-pass stages, the contact-force output, the final face lists and the
// particle contact.
//
// Lengths that grow with the product of two counts ((C + 1) x N, C x N,
// parts squared, per-point arrays) are computed in 64 bits.
#include <algorithm>
#include <limits>
#include <vector>

#include "build_internal.h"
#include "build_setup_services.h"
#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_topology.h"

namespace {

int64_t nodes() {
  return ig(kNodeCount);
}
int64_t faces() {
  return ig(kFaceCount);
}
int64_t contacts() {
  return ig(kContactCount);
}

// Pool reservations take 32-bit counts; they only spare later moves of the
// pools, so a larger count is reserved as the largest one that fits.
int32_t reservation(int64_t n) {
  return static_cast<int32_t>(std::clamp<int64_t>(n, 0, std::numeric_limits<int32_t>::max()));
}

// Step 1: contact on the CPU is slow; say so once.
void contact_on_cpu_note() {
  ig(kContactWear) = 0;
  if (ig(kGpuContact) != 0 || contacts() == 0) return;
  write_tattention_("Contact calculations without GPU acceleration may be slow.", 80);
  write_battention_();
  attention_raise_(attention::kContactOnCpu);
}

// Steps 2-3: arrays every model has, with or without contact.
void node_friction_arrays() {
  alloc_memory_contact_(1, reservation(contacts()), 0);
  const int64_t n = nodes(), per_contact = (contacts() + 1) * n;
  create_array(slot::ip_node_nfric, n);
  create_array(slot::ip_node_tfric, n);
  create_array(slot::ip_node_fricenrg, n);
  create_array(slot::ip_cont_pressure, per_contact);
  create_array(slot::ip_cont_friction, per_contact);
  create_array(slot::ip_cont_fricenrg, per_contact);
  // The face arrays of surface contact (CONTACT commands, the particle
  // domain's structure contact): selection flags, reference areas, face
  // temperatures and heat (-1e20: a face that takes no heat).
  if (contacts() == 0 && command_count(kKeywordParticleDomain) == 0) return;
  const int64_t f = faces();
  {
    const DbGrowthBatch batch;
    create_array(slot::ip_face_contact, f);
    create_array(slot::ip_face_ini_area, f);
    create_array(slot::ip_face_t, f);
    create_array(slot::ip_face_dq, f);
  }
  for (int64_t k = 1; k <= f; ++k) db_at(slot::ip_face_dq, k) = -1e20;
}

// Steps 5-6: faces of the element splitting and of REFINE_INTERFACE. Each
// call clears the flags first, so REFINE_INTERFACE commands replace the
// faces of the element splitting.
void refine_faces(const BuildState& state) {
  if (state.refine_face_count > 0)
    create_refine_face_list_(state.refine_faces, state.refine_face_count);
  const int32_t n = command_count(kKeywordRefineInterface);
  if (n < 1) return;
  std::vector<int32_t> records(4 * static_cast<size_t>(n));
  for (int32_t c = 1; c <= n; ++c)
    for (int32_t j = 1; j <= 4; ++j) {
      const int32_t id = command_record_integer(kKeywordRefineInterface, c, j);
      // The corner nodes of a face (the fourth 0 for a triangle).
      if ((id != 0 || j < 4) && (id <= 0 || node_u2i_(id, 0) == 0))
        error1_(kKeywordRefineInterface, c, 1, j, kMsgInvalidNodeId, 1, id, 0, 0);
      records[4 * static_cast<size_t>(c - 1) + j - 1] = id;
    }
  create_refine_face_list_(records, n);
}

// Step 8.5, after pass 1 of init_csup_1_: the triangle arrays.
void triangle_arrays() {
  const int64_t t = ig(kContactTriangleCount), c = contacts(), n = nodes(), f = faces();
  alloc_memory_contact_(2, reservation(c + 20 * t), reservation(c * n));
  create_array(slot::ip_csup_conn, 3 * t);
  create_array(slot::ip_csup_ptr, c + 20 * t);
  create_array(slot::ip_csup_face, t);
  create_array(slot::ip_csup_mark, t);
  create_array(slot::ip_csup_active, t);
  create_array(slot::ip_csup_ischeme, 2 * t);
  create_array(slot::ip_csup_exclude, f);
  create_array(slot::ip_csup_part, t);
  create_array(slot::ip_csup_ptr_pene, t + 1);
  create_array(slot::ip_csup_idgeo, t);
  create_array(slot::ip_csup_element, 2 * t);
  create_array(slot::ip_csup_edge, 3 * t);
  create_array(slot::ip_csup_gpu_part, t);
  create_array(slot::ip_csup_teleport, t);
  create_array(slot::ip_csup_parloc, 6 * t);
  create_array(slot::ip_csup_norm, 4 * t);
  create_array(slot::ip_csup_h1, 4 * t);
  create_array(slot::ip_csup_h2, 4 * t);
  create_array(slot::ip_csup_h3, 4 * t);
  create_array(slot::ip_csup_area, t);
  create_array(slot::ip_csup_npene, 5 * n);
  create_array(slot::ip_csup_penetration, n);
  create_array(slot::ip_csup_force, 3 * n);
  create_array(slot::ip_csup_dens, t);
  create_array(slot::ip_csup_crv, t);
  create_array(slot::ip_csup_bound, 6 * t);
  create_array(slot::ip_csup_mscale, 2 * f);
  create_array(slot::ip_csup_addmass, c * n);
  create_array(slot::ip_csup_pressure, c * n);
  create_array(slot::ip_csup_friction, c * n);
  create_array(slot::ip_csup_gpu_pene, t);
  create_array(slot::ip_csup_gpu_crv, 2 * t);
  create_array(slot::ip_csup_wtri, 2 * t);
  create_array(slot::ip_csup_dt, 2 * t);
  create_array(slot::ip_csup_tdisp, t);
  create_array(slot::ip_csup_fcrv, 2 * f);
  create_array(slot::ip_csup_ndisp, 4 * n);
  if (ig(kGpuContact) == 0) create_array(slot::ip_csup_list, 40 * t);
}

// Step 8.6, after pass 1 of init_csup_2_: the contact-point arrays.
void point_arrays(int64_t p) {
  const int64_t s = ig(kCandidatesPerContactPoint), t = ig(kContactTriangleCount);
  const bool gpu = ig(kGpuContact) == 1;
  ig(kContactPointCount) = checked_count(p);
  alloc_memory_contact_(3, reservation(p), 0);
  create_array(slot::ip_csup_master, p);
  create_array(slot::ip_csup_mtri, p);
  create_array(slot::ip_csup_gpu_coll, s * p);
  create_array(slot::ip_csup_gpu_nactive, nodes());
  create_array(slot::ip_csup_gpu_ncoll, t);
  create_array(slot::ip_csup_xc, 3 * p);
  create_array(slot::ip_csup_xc0, 3 * p);
  create_array(slot::ip_csup_xi, 3 * p);
  create_array(slot::ip_csup_qw, p);
  create_array(slot::ip_csup_pene, p);
  create_array(slot::ip_csup_dmin, 2 * p);
  create_array(slot::ip_csup_fvec, 3 * p);
  create_array(slot::ip_csup_fdamp, 10 * p);
  create_array(slot::ip_csup_offset, p);
  create_array(slot::ip_csup_p2e, 2 * p);
  create_array(slot::ip_csup_iclad, p);
  create_array(slot::ip_csup_sclad, 4 * p);
  if (gpu) create_array(slot::ip_csup_gpu_gauss, 24 * p);
  create_array(slot::ip_csup_gpu_dist, gpu ? 4 * p : s * p);
  create_array(slot::ip_csup_slide, t);
}

// Step 8: surface-to-surface contact, with a per-face accuracy table that
// lives for the set-up only.
void surface_contact() {
  if (command_count(kKeywordParticleDomain) + contacts() <= 0) return;
  const int64_t n = nodes(), f = faces(), parts = ig(kPartCount);
  create_array(slot::ip_csup_p2p_cid, parts * parts);
  create_array(slot::ip_csup_node, n);
  create_array(slot::ip_csup_rdat, 100 * contacts());
  create_array(slot::ip_csup_xf, 48 * f);
  create_array(slot::ip_csup_xf0, 48 * f);
  create_array(slot::ip_csup_pstiff, parts);
  create_array(slot::ip_face_cforce, 6 * f);
  if (ig(kGpuContact) > 1) ig(kGpuContact) = 1;
  std::vector<int32_t> accuracy = work_table(2 * f);
  const bool accuracy_commands = command_count(kKeywordContactAccuracy) > 0;
  if (accuracy_commands) init_csup_accuracy_(1, accuracy);
  init_csup_1_(1, accuracy);
  if (ig(kGpuContact) == 1 && ig(kContactTriangleCount) == 0) ig(kGpuContact) = 0;
  triangle_arrays();
  if (ig(kContactWear) == 1) {
    create_array(slot::ip_cont_wear, n);
    create_array(slot::ip_cont_fwear, f);
    create_array(slot::ip_node_wear, n);
  }
  init_csup_1_(2, accuracy);
  if (ig(kContactTriangleCount) > 0) {
    int64_t points = 0;
    init_csup_2_(1, accuracy, points);
    point_arrays(points);
    init_csup_2_(2, accuracy, points);
  }
  read_initial_contact_super_();
  if (accuracy_commands) init_csup_accuracy_(2, accuracy);
}

// Step 9: contact-force output.
void contact_force_output() {
  const int64_t k = command_count(kKeywordOutputContactForce);
  ig(kContactForceOutputCount) = static_cast<int32_t>(k);
  if (k == 0) return;
  create_array(slot::ip_cforce_ptr, k + 1);
  create_array(slot::ip_cforce_idata, 10 * k);
  create_array(slot::ip_cforce_rdata, 10 * k);
  int32_t length = 0;
  init_output_contact_force_(1, length);
  create_array(slot::ip_cforce_list, length);
  init_output_contact_force_(2, length);
}

// Step 12: particle contact, set up from exactly one CONTACT_PARTICLE; a
// second command stops the run rather than switching the contact off.
void particle_contact() {
  ig(kParticleContactFlag) = 0;
  rg(kParticleContactTimeStep) = 1e20;
  require_single(kKeywordContactParticle);
  if (command_count(kKeywordContactParticle) != 1) return;
  const int64_t n = nodes();
  create_array(slot::ip_cont_ifree, 100);
  create_array(slot::ip_cont_rfree, 100);
  create_array(slot::ip_cont_idisp, 15 * n);
  create_array(slot::ip_cont_ndisp, 15 * n);
  create_array(slot::ip_cont_tdisp, 45 * n);
  init_contact_3_();
}

}  // namespace

void build_contact(BuildState& state) {
  contact_on_cpu_note();
  node_friction_arrays();
  if (contacts() > 0) progress_step(state, kProgressContact);
  refine_faces(state);
  if (command_count(kKeywordParticleDomain) > 0)
    ig(kParticleStructureContact) = command_record_integer(kKeywordParticleDomain, 1, 9);
  surface_contact();
  contact_force_output();
  init_face_4_();
  init_face_local_face_id_();
  particle_contact();
  if (ig(kElementFreeComponentCount) != 0)
    define_element_free_component_2_(ig(kElementFreeComponentCount));
}
