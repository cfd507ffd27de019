// Build phase from the element tables to the node topology: per-class work
// arrays, merge scale factors, face and edge tables, rebar nodes, node arrays,
// node splitting, normals, node-to-face and edge-to-face lists, the symmetry
// plane and the exterior face buckets. It holds the input-error stop and the
// check-run stop of the build.
#include <algorithm>
#include <array>
#include <optional>

#include "build_class_arrays.h"
#include "build_internal.h"
#include "build_placeholders.h"
#include "coordinate_systems.h"
#include "element_classes.h"
#include "elements_entry.h"
#include "expressions.h"
#include "fortio.h"
#include "globals.h"
#include "gpu_entry.h"
#include "keyword_ids.h"
#include "loads.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_sets.h"
#include "model_tables.h"
#include "model_topology.h"
#include "output_entry.h"
#include "surface_geometry.h"
#include "units.h"
#include "util.h"

namespace {

int32_t count(int32_t kw) {
  return command_count(kw);
}
int64_t nodes() {
  return ig(kNodeCount);
}
int64_t faces() {
  return ig(kFaceCount);
}
int64_t edges() {
  return ig(kEdgeCount);
}

// Surface contact (CONTACT commands, the particle domain's structure
// contact) reads the edge-to-face lists and the edge angles; a model without
// it keeps neither (its face arrays are made by the contact build).
bool surface_contact() {
  return ig(kContactCount) > 0 || count(kKeywordParticleDomain) > 0;
}
// The particle domain (also driven by a powder burn) reads the face speeds
// and paddings and gathers its loads on the nodes.
bool particle_domain() {
  return count(kKeywordParticleDomain) > 0 || ig(kPowderBurnPresent) == 1;
}
// Seed geometries grow their patch across the neighbouring exterior faces of
// ip_face_6; nothing else reads that list.
bool seed_geometries() {
  for (int32_t k = 1; k <= count(kKeywordGeometry); ++k) {
    const int32_t type = command_record_integer(kKeywordGeometry, k, 3);
    if (type == kGeoSeedNode || type == kGeoSeedCoordinate) return true;
  }
  return false;
}

void create_families(std::span<const ClassFamily> families) {
  const DbGrowthBatch batch;
  for (const ClassFamily& f : families)
    for (int32_t c = 1; c <= kSolidClassCount; ++c) create_family_array(f, c);
}

// Steps 1 to 5: element and shell tables, part element lists, element sets.
void element_tables(BuildState& state) {
  std::span<int64_t, 9> lengths(state.history_length);
  const auto u2i = db_view(slot::ip_element_u2i).span();
  const auto u2k = db_view(slot::ip_element_u2k).span();
  const auto part_i2u = db_view(slot::ip_part_i2u).span();
  init_solid_5_(u2i, u2k, part_i2u, lengths, state.highest_part_id);
  init_shell_3_(db_view(slot::ip_node_ccon1).span(), db_view(slot::ip_node_ccon2).span(), u2i, u2k,
                db_view(slot::ip_shell_i2u).span(), db_view(slot::ip_shell_node).span(),
                db_view(slot::ip_shell_pid).span(), part_i2u);
  if (ig(kElementCount) > 0) {
    create_array(slot::ip_part_eptr, int64_t{ig(kPartCount)} + 1);
    create_array(slot::ip_part_elist, 2LL * ig(kElementCount));
    init_part_element_list_(db_view(slot::ip_part_eptr).span(),
                            db_view(slot::ip_part_elist).span());
  }
  ig(kElementSetCount) = count(kKeywordSetElement);
  const int64_t sets = ig(kElementSetCount);
  if (sets != 0) {
    create_array(slot::ip_element_set_id, sets);
    create_array(slot::ip_element_set_ptr, sets + 1);
    int32_t length = 0;
    init_element_set_(length, 1);
    create_array(slot::ip_element_set_list, 2LL * length);
    init_element_set_(length, 2);
  }
  for (int c = 0; c < kSolidClassCount; ++c)
    ig(kHistoryLengthFirst + c) = checked_count(state.history_length[static_cast<size_t>(c)]);
  ig(kElementTablesReady) = 1;
}

// Step 6: history and per-element work arrays.
void element_work_arrays() {
  alloc_memory_elements_(1);
  const DbGrowthBatch batch;
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    static const auto kHistory = KESTROM_CLASS_SLOTS(history);
    create_array(static_cast<slot::R>(kHistory[static_cast<size_t>(c)]),
                 ig(kHistoryLengthFirst + c - 1));
  }
  const ClassFamily families[] = {
      {kPoolS, KESTROM_CLASS_SLOTS(energy), PerElement::kOne},
      {kPoolI, KESTROM_CLASS_SLOTS(invflg), PerElement::kOne},
      {kPoolI, KESTROM_CLASS_SLOTS(fail), PerElement::kOne},
      {kPoolI, KESTROM_CLASS_SLOTS(ext), PerElement::kOne},
      {kPoolR, KESTROM_CLASS_SLOTS(size_sf), PerElement::kSizeFactors},
  };
  create_families(families);
  // Pressures and energies of the equation of state: only a part with an
  // "EOS" command of the deck reads or writes them.
  if (command_count(kKeywordEos) > 0) {
    const ClassFamily eos_data{kPoolR, KESTROM_CLASS_SLOTS(eosdata), PerElement::kEosData};
    create_families({&eos_data, 1});
  }
}

}  // namespace

namespace {

bool lone_corners(int32_t e, int32_t c) {
  // A hexahedron with a free face of four corners of its own (the end of a
  // bar, a block of two) vibrates above the step of its full size: it takes
  // the factor from four such corners on, not five.
  const int32_t threshold = is_tetrahedron(c) ? 3 : 4;
  return element_global_corner_(e, c) >= threshold;
}

}  // namespace

void set_lone_corner_factor_(int32_t index, int32_t cls) {
  if (lone_corners(index, cls)) set_element_merge_sf_(index, cls, 0.75);
}

void set_merge_scale_factors() {
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    const int64_t n = class_count(c);
    for (int32_t e = 1; e <= n; ++e) set_element_merge_sf_(e, c, lone_corners(e, c) ? 0.75 : 1.0);
  }
}

namespace {

// Steps 8 to 10: cluster IDs, solid groups, specimen elements.
void groups_and_specimens() {
  const ClassFamily clusters[] = {{kPoolI, KESTROM_CLASS_SLOTS(cluster_id), PerElement::kClusters}};
  create_families(clusters);
  init_solid_6_({}, 1);
  int32_t largest = 0;
  for (int c = 0; c < kSolidClassCount; ++c) largest = std::max(largest, ig(kSolidGroupFirst + c));
  create_array(slot::ip_solid_group, 10LL * largest + 10);
  init_solid_6_(db_view(slot::ip_solid_group).span(), 2);
  if (ig(kSpecimenCount) == 1) {
    int32_t elements = 0;
    init_specimen_2_(elements, 1);
    create_array(slot::ip_specimen_element, 2LL * elements);
    init_specimen_2_(elements, 2);
  }
}

// Step 12: face and edge tables, built at an upper bound and shrunk to the
// real counts.
void face_and_edge_tables(BuildState& state) {
  int64_t t = 0, h = 0, p = 0;
  for (int32_t c = 1; c <= kSolidClassCount; ++c)
    (is_tetrahedron(c) ? t : is_hexahedron(c) ? h : p) += class_count(c);
  const int64_t shells = ig(kShellCount);
  const int64_t f0 = 6 * h + 4 * t + 5 * p + shells;
  const int64_t e0 = 12 * h + 6 * t + 9 * p + 4 * shells;
  checked_count(f0);
  checked_count(e0);
  state.faces_estimate = f0;
  state.edges_estimate = e0;
  create_array(slot::ip_face_1, 6 * f0);
  create_array(slot::ip_face_2, f0 + 1);
  create_array(slot::ip_face_3, 4 * f0);
  create_array(slot::ip_face_7, 2 * f0);
  create_array(slot::ip_edge_1, 6 * e0);
  create_array(slot::ip_edge_2, e0 + 1);
  create_array(slot::ip_edge_3, 4 * e0);
  int32_t non_corner = 0;
  init_face_1_(non_corner);
  ig(kExprFunctionGuard) = 0;
  init_transform_mesh_();
  redistribute_mesh_cartesian_();
  {
    // The sharer lists keep their filled pairs: two words per (face or edge,
    // element) pair in ip_face_3 and ip_edge_3, one local face number per
    // face pair in ip_face_7. No stage adds faces or edges after this.
    const int64_t face_pairs = db_at(slot::ip_face_2, faces() + 1) - 1;
    const int64_t edge_pairs = db_at(slot::ip_edge_2, edges() + 1) - 1;
    const DbGrowthBatch batch;
    db_expand(slot::ip_face_1, -6 * (f0 - faces()));
    db_expand(slot::ip_face_2, -(f0 - faces()));
    db_expand(slot::ip_face_3, -(4 * f0 - 2 * face_pairs));
    db_expand(slot::ip_face_7, -(2 * f0 - face_pairs));
    db_expand(slot::ip_edge_1, -6 * (e0 - edges()));
    db_expand(slot::ip_edge_2, -(e0 - edges()));
    db_expand(slot::ip_edge_3, -(4 * e0 - 2 * edge_pairs));
  }

  const int64_t f = faces(), e = edges();
  std::optional<DbGrowthBatch> batch(std::in_place);
  const bool particles = particle_domain();
  if (surface_contact()) create_array(slot::ip_edge_sharp, e);
  create_array(slot::ip_face_4, f + 1);
  create_array(slot::ip_face_5, non_corner);
  if (seed_geometries()) create_array(slot::ip_face_6, 4 * f);
  create_array(slot::ip_face_refine, f);
  create_array(slot::ip_face_area, f);
  create_array(slot::ip_face_norm, 3 * f);
  create_array(slot::ip_face_center, 3 * f);
  if (particles) {
    create_array(slot::ip_face_padding, f);
    create_array(slot::ip_face_vmax, f);
  }
  create_array(slot::ip_face_size, f);
  create_array(slot::ip_face_neigh, 4 * f);
  create_array(slot::ip_face_thickness, f);
  batch.reset();

  const ClassFamily face_maps[] = {
      {kPoolI, KESTROM_CLASS_SLOTS(face), PerElement::kFaces},
      {kPoolI, KESTROM_CLASS_SLOTS(edge), PerElement::kEdges},
  };
  create_families(face_maps);
  create_array(slot::ip_shell_edge, 4 * shells);
  create_array(slot::ip_shell_face, shells);
  const ClassFamily sizes[] = {
      {kPoolR, KESTROM_CLASS_SLOTS(esize), PerElement::kOne},
      {kPoolR, KESTROM_CLASS_SLOTS(stiffness), PerElement::kSix},
      {kPoolR, KESTROM_CLASS_SLOTS(tstiff), PerElement::kOne},
  };
  create_families(sizes);
  state.nodes_before_faces = ig(kNodeCount);
  init_face_2_();
  write_face_list_();
  check_for_bad_elements_();
}

// Steps 13 to 15: rebar groups and the nodes they add.
void rebar_definitions(BuildState& state) {
  state.nodes_before_rebar = ig(kNodeCount);
  rg(kRebarTimeStep) = 1e20;
  int32_t nodes_to_add = 0;
  init_rebar_1_(1, nodes_to_add);
  if (ig(kRebarGroupCount) != 0) {
    const int64_t groups = ig(kRebarGroupCount), rebar_nodes = ig(kRebarNodeCount),
                  trusses = ig(kRebarTrussCount);
    create_array(slot::ip_rebar_iglob, 100 * groups);
    create_array(slot::ip_rebar_rglob, 100 * groups);
    create_array(slot::ip_rebar_inode, 100 * rebar_nodes);
    create_array(slot::ip_rebar_rnode, 100 * rebar_nodes);
    create_array(slot::ip_rebar_itruss, 100 * trusses);
    create_array(slot::ip_rebar_rtruss, 100 * trusses);
    create_array(slot::ip_rebar_sph_ptr, rebar_nodes + 1);
    create_array(slot::ip_rebar_sph_list, rebar_nodes);
    create_array(slot::ip_rebar_sph_conn, 100 * rebar_nodes);
    create_array(slot::ip_rebar_sph_sfun, 100 * rebar_nodes);
    state.rebar_internal_base = ig(kNodeCount);
    state.rebar_id_base =
        checked_count(int64_t{ig(kLargestNodeId)} + ig(kNodeCount) - state.nodes_before_rebar);
    ig(kNodeCount) = checked_count(nodes() + nodes_to_add);
  }
  state.rebar_nodes_added = ig(kNodeCount) - state.nodes_before_rebar;
}

// Step 16: every per-node array.
void node_arrays(BuildState& state) {
  const int64_t n = nodes(), f = faces(), added = n - state.nodes_before_faces;
  alloc_memory_nodes_(1);
  const DbGrowthBatch batch;
  const int64_t widest =
      std::max<int64_t>({3LL * ig(kElementCount), 3 * f, 3LL * ig(kSphPresent), 6 * n});
  create_array(slot::ip_scratch_1, widest + 3);
  // The node stages take 6n reals, the face heat exchanges one per face, at
  // different times.
  create_array(slot::ip_scratch_2, std::max(f, 6 * n));
  create_array(slot::ip_node_i2u, added);
  create_array(slot::ip_node_u2i, added);
  create_array(slot::ip_node_u2k, added);
  state.node_u2k_length += added;
  create_array(slot::ip_node_bc, added);
  // ip_node_ptr_pre is made by the prescribed-motion set-up that fills it.
  create_array(slot::ip_cnorm_ptr, n + 1);
  create_array(slot::ip_node_type, n);
  create_array(slot::ip_node_type2, n);
  create_array(slot::ip_node_ext, n);
  create_array(slot::ip_node_free, n);
  create_array(slot::ip_node_rigid, n);
  create_array(slot::ip_face_ext, f);
  create_array(slot::ip_node_coord, 3 * added);
  for (slot::R k : {slot::ip_node_ini_coord, slot::ip_node_old_coord, slot::ip_node_velo})
    create_array(k, 3 * n);
  create_array(slot::ip_node_vabs, n);
  for (slot::R k : {slot::ip_node_acc, slot::ip_node_disp, slot::ip_node_force,
                    slot::ip_node_eforce, slot::ip_node_mforce})
    create_array(k, 3 * n);
  // Damper forces only with dampers.
  if (ig(kDamperCount) > 0) create_array(slot::ip_node_jforce, 3 * n);
  if (particle_domain()) create_array(slot::ip_node_gforce, 3 * n);
  create_array(slot::ip_node_mass, n);
  create_array(slot::ip_node_norm, 3 * n);
  create_array(slot::ip_node_area, n);
  create_array(slot::ip_node_addstat, n);
  create_array(slot::ip_node_addmass, n);
  // ip_node_vecmass: made by the added-mass set-up when a mass is directional.
  create_array(slot::ip_node_rad, 3 * n);
  // The prescribed coordinates (ip_node_predir, ip_node_precoord) are kept
  // only where a stage sets them.
  create_array(slot::ip_face_pressure, f);
  create_array(slot::ip_node_pressure, n);
  create_array(slot::ip_node_c_pressure, n);
  create_array(slot::ip_node_refmerge, n);
  create_array(slot::ip_node_ctip, n);
}

// Steps 17 to 19: rebar trusses, part-ID change report, node completion.
void rebar_nodes_and_node_tables(BuildState& state) {
  const int32_t changes = count(kKeywordChangePartId);
  // Counted rebar nodes are generated also when no truss joins them.
  if (ig(kRebarGroupCount) != 0) {
    init_rebar_2_(state.rebar_internal_base, state.rebar_id_base, 1, 1);
    if (changes > 0) init_change_part_id_rebar_(state.change_part_id_info, changes);
    init_rebar_merge_();
    init_rebar_state_();
  }
  if (changes > 0) {
    init_change_part_id_info_(state.change_part_id_info, changes);
    state.change_part_id_info = {};
  }
  init_node_3_(state.nodes_before_faces, ig(kNodeCount));
  init_node_4_();
}

bool splitting() {
  return ig(kSplitRecordCount) != 0 && ig(kCheckRunFlag) != 1;
}

// Steps 21 and 22: the split node map and, outside a check run, node splitting.
void node_splitting(const BuildState& state) {
  const int64_t n = nodes();
  create_array(slot::ip_split_n2m, n);
  for (int64_t k = 1; k <= n; ++k) db_at(slot::ip_split_n2m, k) = static_cast<int32_t>(k);
  if (!splitting()) return;
  ig(kNodeSplittingOn) = 1;
  alloc_memory_node_split_(2, state.rebar_nodes_added, 0);
  create_array(slot::ip_split_list, 12LL * state.rebar_nodes_added);
  create_array(slot::ip_split_n2g, 2 * n);
  create_array(slot::ip_split_dmg, 2 * n);
  create_array(slot::ip_split_ndmg, n);
  init_node_splitting_2_();
  int32_t records = 0, entries = 0;
  init_node_splitting_3_(1, records, entries);
  alloc_memory_node_split_(3, records, entries);
  create_array(slot::ip_split_ptr, records);
  create_array(slot::ip_split_list, 12LL * entries);
  create_array(slot::ip_split_idata, 10LL * records);
  create_array(slot::ip_split_rdata, 15LL * records);
  init_node_splitting_3_(2, records, entries);
  ig(kSplitRecordCount) = checked_count(int64_t{ig(kSplitRecordCount)} + records);
  create_array(slot::ip_node_cdir, 4 * n);
  create_array(slot::ip_split_face_neigh, faces());
  init_node_splitting_4_();
  init_node_splitting_5_();
  int32_t neighbours = 0;
  init_node_splitting_6_(1, neighbours);
  alloc_memory_node_split_(4, neighbours, 0);
  create_array(slot::ip_split_edge_ptr, edges() + 1);
  create_array(slot::ip_split_edge_neigh, neighbours);
  init_node_splitting_6_(2, neighbours);
  // The copies of a split node are no corners of their own: the size
  // factors wait until the copies are known.
  set_merge_scale_factors();
}

// Steps 23 to 27: exterior faces, normals, inner nodes and relocated nodes.
void faces_and_normals(BuildState& state) {
  init_face_3_();
  mark_exterior_faces_();
  if (splitting()) init_node_splitting_5b_();
  init_node_normal_1_(state.normal_total);
  create_array(slot::ip_cnorm_val, 3LL * state.normal_total);
  auto listed = [](const std::vector<int32_t>& list, int32_t count) {
    return std::span(list).first(std::min(list.size(), static_cast<size_t>(std::max(count, 0))));
  };
  init_node_normal_2_(state.nodes_before_faces,
                      listed(state.split_slave_list, state.split_slave_count),
                      listed(state.split_master_list, state.split_master_count));
  adjust_internal_nodes_(state.nodes_before_faces);
  if (count(kKeywordRelocateNode) > 0)
    relocate_node_(db_view(slot::ip_node_coord).span(), db_view(slot::ip_node_ini_coord).span());
}

// Step 28: a check run that asks for the preview (bit 1 without bit 2) ends
// once the nodes are set up. A clean check run ends with exit code 0; exit
// code 2 stays the sign of input errors.
void check_run_stop() {
  if (ig(kCheckRunFlag) != 1 || ig(kCheckRunOptionBitFirst + 1) != 1 ||
      ig(kCheckRunOptionBitFirst + 2) != 0)
    return;
  ig(kTerminateFlag) = 1;
  ig(kOutputNowRequest) = 1;
  output_(1);
  gpu_destroy_();
  if (ig(kInputErrorFlag) == 0)
    list_write(kUnitScreen,
               "Check run finished: the model was built and its initial state "
               "written to the result database");
  stop_code_(ig(kInputErrorFlag) != 0 ? 2 : 0);
}

// Steps 29 to 31: edge-to-face and node-to-face lists, initial face areas.
void face_lists() {
  int32_t length = 0;
  if (surface_contact()) {
    create_array(slot::ip_edge_fptr, edges() + 1);
    init_edge_face_list_(length, 1);
    create_array(slot::ip_edge_face, length);
    init_edge_face_list_(length, 2);
  }
  create_array(slot::ip_node_face_ptr, nodes() + 1);
  init_node_face_list_(length, 1);
  create_array(slot::ip_node_face_list, length);
  init_node_face_list_(length, 2);
  create_array(slot::ip_node_static, nodes());
  create_array(slot::ip_face_static, faces());
  compute_face_area_(0);
}

// Step 33: one symmetry plane at most.
void symmetry_plane() {
  const int32_t commands = count(kKeywordBcSymmetry);
  if (commands > 1) error0_(kKeywordBcSymmetry, 2, 0, 0, kMsgMultipleCommandsNotAllowed, 1);
  if (commands != 1) return;
  create_array(slot::ip_symm_plane_dir, 18);
  create_array(slot::ip_symm_plane_coord, 9);
  create_array(slot::ip_symm_plane_node, nodes());
  create_array(slot::ip_symm_plane_face, faces());
  init_symmetry_();
  for (int64_t k = 1; k <= nodes(); ++k) db_at(slot::ip_node_ext, k) = 0;
  mark_exterior_faces_();
  update_node_normal_();
}

// Step 34: the exterior faces sorted into buckets.
void exterior_face_buckets() {
  create_array(slot::ip_face_ext_ptr, std::max<int64_t>(faces() + 1, 2));
  create_array(slot::ip_face_ext_nbuk, 3);
  create_array(slot::ip_face_ext_bound, 6);
  int32_t length = 0;
  init_bucket_sort_external_faces_(length, 1);
  create_array(slot::ip_face_ext_buk, length);
  init_bucket_sort_external_faces_(length, 2);
}

}  // namespace

void stop_on_input_errors(const BuildState& state) {
  if (ig(kInputErrorFlag) == 2) {
    const int32_t parts = state.highest_part_id;
    create_array(slot::ip_part_i2u, parts);
    create_array(slot::ip_part_matid, parts);
    ig(kPartCount) = parts;
    for (int32_t k = 1; k <= parts; ++k) {
      db_at(slot::ip_part_i2u, k) = k;
      db_at(slot::ip_part_matid, k) = 0;
    }
  }
  ig(kTerminateFlag) = 1;
  ig(kOutputOption1) = 1;
  ig(kOutputOption2) = 2;
  if (ig(kCheckRunOptionBitFirst + 1) == 1) output_(1);
  gpu_destroy_();
  stop_code_(2);
}

void build_topology(BuildState& state) {
  element_tables(state);
  element_work_arrays();
  if (!splitting()) set_merge_scale_factors();
  groups_and_specimens();
  progress_step(state, kProgressFacesAndEdges);
  face_and_edge_tables(state);
  rebar_definitions(state);
  node_arrays(state);
  rebar_nodes_and_node_tables(state);
  if (ig(kInputErrorFlag) != 0) stop_on_input_errors(state);
  node_splitting(state);
  faces_and_normals(state);
  check_run_stop();
  face_lists();
  init_csys_(2);
  symmetry_plane();
  exterior_face_buckets();
  update_node_normal_2_(node_normal_arrays_());
  if (ig(kSplitRecordCount) != 0) node_splitting_3b_();
  ig(kPartDataReady) = 0;
  progress_step(state, kProgressElementPropertiesPass1);
  db_expand(slot::ip_cnorm_ptr, -(nodes() + 1));
  db_expand(slot::ip_cnorm_val, -3LL * state.normal_total);
}
