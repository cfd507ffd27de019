// Build phase of the air blast, weld generation, selective mass scaling,
// frequency cut-off, merge information, mass boosts and springback, trimming,
// teleports, rigid-body damping and constraints, sheet forming, the
// free-geometry flags, the particle-domain count and the powder burn.
#include <utility>
#include <vector>

#include "build_class_arrays.h"
#include "build_internal.h"
#include "build_setup_services.h"
#include "database.h"
#include "element_classes.h"
#include "elements_entry.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh/forming/springback.h"
#include "mesh_entry.h"
#include "messages.h"
#include "sms.h"

namespace {

int64_t count(int32_t kw) {
  return command_count(kw);
}
int64_t nodes() {
  return ig(kNodeCount);
}
int64_t faces() {
  return ig(kFaceCount);
}

// Step 1: air-blast face loads, appended to the shared face-load table.
void air_blast() {
  if (ig(kLoadAirBlastCount) <= 0) return;
  // One entry per model face, handed to both passes, so what the first pass leaves in it is still
  // there for the second.
  std::vector<int32_t> work = work_table(faces());
  int32_t records = 0;
  init_load_air_blast_(1, work, records);
  // These slots may already hold pressure and shear records. The growth is by the new records
  // alone, and it must happen between the two passes.
  create_array(slot::ip_load_iface, 10LL * records);
  create_array(slot::ip_load_rface, 10LL * records);
  init_load_air_blast_(2, work, records);
}

// Step 5: per-class scaling arrays, the scaling factors and, for SMS, the
// structure of the scaled mass matrix.
void selective_mass_scaling() {
  const int32_t mode = ig(kMassScalingMode);
  // Covers every nonzero mode: mode 2, which mass_scaling sets for SMS_LINEAR, needs the
  // per-element factors and the node factors just as mode 1 does.
  if (mode != 0) {
    const ClassFamily sms{kPoolS, KESTROM_CLASS_SLOTS(sms), PerElement::kTwo};
    for (int32_t c = 1; c <= 9; ++c) create_family_array(sms, c);
  }
  const int64_t n = nodes();
  // The node factors belong to selective mass scaling only.
  if (mode != 0) create_array(slot::ip_sms_nsf, n);
  // From here on the scaled mass matrix is built, which belongs to mode 1; mode 2 leaves with its
  // factors alone.
  if (mode != 1) return;
  create_array(slot::ip_sms_reorder, 2 * n);
  create_array(slot::ip_sms_row, n + 1);
  init_sms_1_();
  // Face areas and element sizes are brought up to date before init_sms_2_ starts, so neither call
  // should be moved below its first pass.
  compute_face_area_(0);
  compute_element_size_();
  int32_t entries = 0;
  // Returns the number of matrix entries. It sizes the column array here and the value array
  // further down, which must stay equal in length.
  init_sms_2_(1, entries);
  create_array(slot::ip_sms_col, entries);
  create_array(slot::ip_sms_bc, 3 * n);
  if (sms_gpu_layout_()) {
    create_array(slot::ip_sms_acc, 3 * n);
    create_array(slot::ip_sms_force, 3 * n);
  }
  create_array(slot::ip_sms_val, entries);
  create_array(slot::ip_sms_precon, n);
  init_sms_2_(2, entries);
  // The layout is asked for a second time because the device setup has to wait until pass 2 has
  // run on the finished arrays.
  if (sms_gpu_layout_()) sms_gpu_init_();
}

// Steps 6-7: mass-scaling clusters and rolling mass scaling.
void clusters_and_rolling() {
  const int64_t n = nodes();
  // Commands and clusters are different counts: the scale factors are stored per command, whereas
  // the number of clusters is read after pass 1 and sizes the pointer and data arrays.
  if (const int64_t commands = ig(kSmsClusterCount); commands != 0) {
    create_array(slot::ip_sms_cluster_sf, commands);
    int32_t length = 0;
    init_sms_cluster_(1, length);
    const int64_t clusters = ig(kMassScalingClusterCount);
    create_array(slot::ip_sms_cluster_ptr, clusters + 1);
    create_array(slot::ip_sms_cluster_data, 20 * clusters);
    create_array(slot::ip_sms_cluster_node, length);
    create_array(slot::ip_sms_cluster_n2c, n);
    init_sms_cluster_(2, length);
  }
  if (const int64_t commands = ig(kSmsRollingCount); commands > 0) {
    create_array(slot::ip_sms_roll_idata, 100 * commands);
    create_array(slot::ip_sms_roll_rdata, 100 * commands);
    create_array(slot::ip_sms_roll_mark, n);
    create_array(slot::ip_sms_roll_energy, n);
    // Four arrays are sized by commands or nodes and precede the first pass; the list alone
    // depends on the length which that pass returns.
    int32_t length = 0;
    init_sms_rolling_(1, length);
    create_array(slot::ip_sms_roll_list, length);
    init_sms_rolling_(2, length);
  }
}

// Step 8: frequency cut-off.
void frequency_cutoff(BuildState& state) {
  const int64_t commands = ig(kFrequencyCutoffCount);
  if (commands <= 0) return;
  // Reported after the early return, so a model without a cut-off shows no such step.
  progress_step(state, kProgressFrequencyCutoff);
  create_array(slot::ip_freq_cut_idata, 100 * commands);
  create_array(slot::ip_freq_cut_rdata, 100 * commands);
  int32_t length = 0, entities = 0;
  init_freq_cut_(1, length, entities);
  create_array(slot::ip_freq_cut_list, length);
  create_array(slot::ip_freq_cut_val, 6LL * entities);
  create_array(slot::ip_freq_cut_velo, 4LL * entities);
  create_array(slot::ip_freq_cut_mass, entities);
  // Sized by the largest element ID and not by the number of elements, which leaves room to index
  // by ID even when the numbering has gaps: elements 1 and 5000 alone take 5000 entries.
  create_array(slot::ip_freq_cut_e2i, ig(kLargestElementId));
  create_array(slot::ip_freq_cut_r2i, ig(kRebarTrussCount));
  create_array(slot::ip_freq_cut_xi, ig(kLargestElementId));
  create_array(slot::ip_freq_cut_bc, 3 * nodes());
  init_freq_cut_(2, length, entities);
}

// Steps 10-11: mass boosts (two reals per SCALE_MASS command) and springback.
void boosts_and_springback() {
  if (const int64_t n = count(kKeywordScaleMass); n != 0) {
    create_array(slot::ip_boost, 2 * n);
    // The values are read as one run across the commands: k = 1 and 2 belong to the first command,
    // 3 and 4 to the second.
    for (int64_t k = 1; k <= 2 * n; ++k)
      db_at(slot::ip_boost, k) = command_real(kKeywordScaleMass, k);
  }
  // The count is checked before the flag is set, and the flag becomes 1 for exactly one command.
  // With it at 0 none of the springback arrays is created.
  require_single(kKeywordSpringback);
  ig(kSpringbackActive) = count(kKeywordSpringback) == 1 ? 1 : 0;
  if (ig(kSpringbackActive) == 0) return;
  create_array(slot::ip_sback_data, 20);
  create_array(slot::ip_sback_coord, 3 * nodes());
  // The command supplies the first 8 of the 20 reals. The setup call below receives a view of the
  // whole array, so it must come after this loop.
  for (int64_t k = 1; k <= 8; ++k)
    db_at(slot::ip_sback_data, k) = command_real(kKeywordSpringback, k);
  springback_setup_(db_view(slot::ip_sback_data).span());
}

// Steps 12-16: trim lines, slab trimming, teleports, rigid-body damping and
// the rigid-body constraint flags.
void trimming_teleports_rigid() {
  ig(kTrimLineCount) = keyword_command_count(kKeywordTrim);
  if (const int64_t n = ig(kTrimLineCount); n > 0) {
    create_array(slot::ip_trim_rdata, 20 * n);
    create_array(slot::ip_trim_idata, 20 * n);
    create_array(slot::ip_trim_ptr_plist, n + 1);
    create_array(slot::ip_trim_ptr_line, n + 1);
    create_array(slot::ip_trim_xproj, 3 * nodes());
    create_array(slot::ip_trim_iproj, nodes());
    create_array(slot::ip_trim_keep, nodes());
    create_array(slot::ip_trim_tmp, nodes());
    init_trim_(1);
    // After pass 1 the last entry of each pointer array holds the total length of its list. With
    // two trim commands that is entry 3, and it must be read before the lists can be created.
    const int64_t parts = db_at(slot::ip_trim_ptr_plist, n + 1);
    const int64_t points = db_at(slot::ip_trim_ptr_line, n + 1);
    create_array(slot::ip_trim_plist, parts);
    create_array(slot::ip_trim_line, 3 * points);
    init_trim_(2);
  }
  if (const int64_t n = count(kKeywordTrimSlab); n > 0) {
    create_array(slot::ip_trim_islab, 100 * n);
    create_array(slot::ip_trim_rslab, 100 * n);
    init_trim_slab_();
  }
  if (const int64_t n = count(kKeywordBcTeleport); n > 0) {
    create_array(slot::ip_teleport_idata, 100 * n);
    create_array(slot::ip_teleport_rdata, 100 * n);
    init_teleport_();
  }
  if (const int64_t n = count(kKeywordRigidBodyDamping); n > 0) {
    create_array(slot::ip_rigid_idamp, 10 * n);
    create_array(slot::ip_rigid_rdamp, 10 * n);
    init_rigid_3_();
  }
  // Depends on the rigid bodies and not on the damping commands, so it also runs when the block
  // above was skipped.
  if (ig(kRigidBodyCount) != 0) init_rigid_4_();
}

// Step 17: sheet forming from one FORMING command whose value is 0 or 1.
void sheet_forming() {
  require_single(kKeywordForming);
  // The command value is read only when there is exactly one command; otherwise forming counts as
  // off.
  const int32_t forming_on = count(kKeywordForming) == 1 ? command_integer(kKeywordForming, 1) : 0;
  // Compared as unsigned, so that negative values are refused too.
  if (static_cast<uint32_t>(forming_on) > 1U)
    error0_(kKeywordForming, 1, 0, 1, kMsgInvalidValue, 1);
  ig(kFormingOutput) = forming_on;
  if (forming_on == 0) return;
  create_array(slot::ip_forming_rigid, nodes());
  create_array(slot::ip_forming_thick, 3 * nodes());
  // Hexahedra and prisms of the three orders get one direction entry per element; tetrahedra have
  // none. The list pairs each slot with its class so that a size cannot drift away from its array.
  for (const auto& [k, c] : {std::pair{slot::ip_hexl_forming_dir, kHexl},
                             {slot::ip_hexq_forming_dir, kHexq},
                             {slot::ip_hexc_forming_dir, kHexc},
                             {slot::ip_pril_forming_dir, kPril},
                             {slot::ip_priq_forming_dir, kPriq},
                             {slot::ip_pric_forming_dir, kPric}})
    create_array(k, class_count(c));
  init_forming_1_();
  init_forming_2_();
  initial_sheet_thickness_();
  compute_sheet_thickness_(1);
}

// Step 19: particle domains (ignored in a check run unless kept by option
// bit 3) and the source of the particle loads.
void particle_domain_count() {
  // The directory entry itself is set to zero, not a local copy, so later readers of the directory
  // also find no particle domains.
  if (ig(kCheckRunOptionFlag) == 1 && ig(kCheckRunOptionBitFirst + 3) == 0)
    keyword_command_count(kKeywordParticleDomain) = 0;
  // Powder burn adds a domain of its own unless the gas solver is on. Two domain commands with
  // powder burn give 3 domains without the gas solver and 2 with it.
  const int32_t burn = ig(kCfdOn) == 0 ? ig(kPowderBurnPresent) : 0;
  ig(kParticleDomainCount) = keyword_command_count(kKeywordParticleDomain) + burn;
  // Order matters: SPH takes precedence over particle domains and the gas solver. If none of them
  // is present, the word keeps its earlier value.
  if (count(kKeywordSph) > 0)
    ig(kParticleLoadSource) = -1;
  else if (ig(kParticleDomainCount) != 0 || ig(kCfdOn) != 0)
    ig(kParticleLoadSource) = 1;
}

// Step 20: powder-burn grains, with the gas-solver variant when one
// CFD_DOMAIN exists.
void powder_burn() {
  if (ig(kPowderBurnPresent) != 1) return;
  const int64_t n = nodes(), f = faces();
  create_array(slot::ip_sburn_idata, 100);
  create_array(slot::ip_sburn_rdata, 100);
  create_array(slot::ip_sburn_dimp, n);
  create_array(slot::ip_sburn_pnode, n);
  create_array(slot::ip_sburn_tnode, n);
  // Chosen once and used for both passes, so the sizes and the filling come from the same variant.
  const auto setup = ig(kCfdOn) == 1 ? init_slowburn_cfd_ : init_slowburn_;
  int32_t grains = 0, node_list = 0, burning = 0;
  setup(grains, node_list, burning, 1);
  // Widened to 64 bits so that the products with 100 below are not formed in 32 bits.
  const int64_t g = grains;
  create_array(slot::ip_sburn_node, node_list);
  create_array(slot::ip_sburn_element, 2LL * burning);
  create_array(slot::ip_sburn_ptr_node, g + 1);
  create_array(slot::ip_sburn_ptr_element, g + 1);
  create_array(slot::ip_sburn_igrain, 100 * g);
  create_array(slot::ip_sburn_rgrain, 100 * g);
  create_array(slot::ip_sburn_n2g, n);
  create_array(slot::ip_sburn_impulse, 3 * n);
  create_array(slot::ip_sburn_tface, f);
  create_array(slot::ip_sburn_rface, f);
  create_array(slot::ip_sburn_fdata, 5 * f);
  create_array(slot::ip_sburn_ndata, 5 * n);
  create_array(slot::ip_sburn_ip_vol, burning);
  setup(grains, node_list, burning, 2);
}

}  // namespace

// The air blast comes first because it completes the face-load table that the loads phase began.
// Clusters and rolling scaling follow selective mass scaling, and each step returns early or skips
// its block when its commands are absent.
void build_mass_scaling(BuildState& state) {
  air_blast();
  compute_face_area_(1);
  if (count(kKeywordWeld) > 0) {
    progress_step(state, kProgressGenerateWelds);
    generate_weld_();
  }
  if (count(kKeywordSms) + ig(kSmsClusterCount) + ig(kSmsRollingCount) > 0)
    progress_step(state, kProgressSelectiveMassScaling);
  selective_mass_scaling();
  clusters_and_rolling();
  frequency_cutoff(state);
  init_merge_3_(state.merge_node_flags);
  // Emptied once the merge information is finished; no later step in this phase uses it.
  state.merge_node_list = {};
  boosts_and_springback();
  trimming_teleports_rigid();
  sheet_forming();
  // Created for every model, with or without a command, since the flag setup below is called
  // unconditionally.
  create_array(slot::ip_node_geofree, nodes());
  create_array(slot::ip_face_geofree, faces());
  init_geo_update_free_();
  particle_domain_count();
  powder_burn();
}
