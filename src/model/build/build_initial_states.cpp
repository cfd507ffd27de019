// Build phase between the face sets and the contact set-up: identity
// kinematic tensors, restart states given in the deck (read twice), the
// reference configuration and initial volumes, every kind of initial state,
// the material start-up, the merge completion (constraint factors, node
// splitting, merge springs, merge failure and report, refined interfaces),
// the nodal masses with the part report, and last the initial velocities.
#include <algorithm>

#include "augmentation_factors.h"
#include "build_internal.h"
#include "build_placeholders.h"
#include "coordinate_systems.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "initial_states.h"
#include "keyword_ids.h"
#include "logs.h"
#include "materials/damage/initial_fields.h"
#include "materials_entry.h"
#include "mesh_entry.h"
#include "messages.h"
#include "model_masses.h"
#include "model_sets.h"
#include "solid_elements.h"

namespace {

int32_t count(int32_t kw) {
  return command_count(kw);
}
int64_t nodes() {
  return ig(kNodeCount);
}

// Step 1: U, F0 and R of every integration point are the identity (U^-1 is
// not kept: the strain stage forms it from U).
void identity_tensors() {
  init_umat_(kUmatArrays);
  init_ini_fmat_(kIniFmatArrays);
  init_rmat_(kRmatArrays);
}

// Steps 2 and 9: state files of "INCLUDE_BINARY" (ip_restart_idata created on
// the first reading only), then the "INITIAL_STATE" data. A state file that
// cannot be read stops the run in the reader.
void restart_states(bool first_reading) {
  const int32_t files = count(kKeywordIncludeBinary);
  if (files > 0) {
    if (first_reading) create_array(slot::ip_restart_idata, files);
    int32_t command = 0;
    read_restart_bin_(1, command);
  }
  ig(kInitialStateCount) = count(kKeywordInitialState);
  if (ig(kInitialStateCount) != 0) read_restart_ascii_();
}

// Steps 5 to 8: weld-simulation states and stresses, initial temperatures (or
// the attention item for thermal properties without them) and the coordinate
// systems in their third mode.
void weld_states_temperatures_and_systems() {
  if (count(kKeywordInitialStateWeldsim) > 0) init_weldsim_state_();
  if (count(kKeywordInitialStressWeldsim) > 0) init_weldsim_stress_();
  if (count(kKeywordInitialTemperature) > 0) {
    init_temperature_();
  } else if (count(kKeywordPropThermal) > 0) {
    write_iattention_("Thermal properties but no initial temperatures have been defined", 0, 64, 0);
    write_battention_();
    attention_raise_(attention::kThermalWithoutTemperature);
  }
  if (ig(kCoordinateSystemCount) != 0) init_csys_(3);
}

// Steps 10 to 22: damage, flaws, heat-affected zones, damage maps, yield
// stress, stress functions, thickness, textures, material directions and
// plastic strains. Returns the number of damage maps.
int32_t initial_fields(BuildState& state) {
  initial_damage_distribution_();
  initial_damage_distribution_surface_();
  initial_damage_function_();
  initial_flaw_distribution_surface_();
  if (count(kKeywordInitialStateHaz) > 0) {
    progress_step(state, kProgressInitializingHaz);
    init_haz_();
  }
  progress_step(state, kProgressElementPropertiesPass3);
  const int32_t maps = count(kKeywordInitialDamageMap);
  ig(kInitialDamageMapCount) = maps;
  if (maps > 0) {
    create_array(slot::ip_inidmap_idata, 100LL * maps);
    create_array(slot::ip_inidmap_rdata, 100LL * maps);
    create_array(slot::ip_inidmap_cdata, 160LL * maps);
    init_damage_map_(1);
  }
  initial_sigy_distribution_();
  if (count(kKeywordInitialStressFunction) > 0) init_stress_function_();
  {
    const DbGrowthBatch batch;
    static const slot::S kThick[] = {slot::ip_tetl_thick, slot::ip_hexl_thick, slot::ip_tetq_thick,
                                     slot::ip_hexq_thick, slot::ip_tetc_thick, slot::ip_hexc_thick,
                                     slot::ip_pril_thick, slot::ip_priq_thick, slot::ip_pric_thick};
    for (int32_t c = 1; c <= kSolidClassCount; ++c)
      create_array(kThick[c - 1], 4LL * ig(kSolidCountFirst + c - 1));
  }
  if (count(kKeywordInitialStateTexture) > 0 || count(kKeywordMaterialDirectionFamily) > 0)
    ig(kWallThicknessForDirections) = 1;
  thickness_(1);
  if (count(kKeywordInitialStateTexture) > 0) init_state_texture_();
  if (count(kKeywordMaterialDirectionFamily) > 0) init_mat_direction_();
  if (count(kKeywordInitialPlasticStrainFunction) > 0) init_plastic_strain_function_(1);
  return maps;
}

// Step 25: two commands of one set keyword with the same set ID stop the run.
void check_set_ids(int32_t kw) {
  const int32_t commands = count(kw);
  if (commands < 2) return;
  const slot::I data = db_sub(slot::ip_ikey, kw);
  const auto records =
      db_view(data).span().first(static_cast<size_t>(db_filled_length(kPoolI, data)));
  ensure_array(slot::ip_scratch_1, commands);
  check_set_(records, kw, db_view(slot::ip_scratch_1).span().first(static_cast<size_t>(commands)));
}

// Steps 26 to 30: second augmentation pass, node-splitting data and the
// springs of the merges and of the cut constraint nodes.
void constraint_completion(BuildState& state) {
  create_array(slot::ip_merge_type, nodes());
  int32_t cut = 0;
  // Two work lists of N integers in the shared scratch array: free nodes and cut marks.
  const int64_t n = nodes();
  ensure_array(slot::ip_scratch_1, 2 * n);
  const std::span<int32_t> scratch = array_span(slot::ip_scratch_1);
  const auto a = [](slot::I k) { return std::span<const int32_t>(array_span(k)); };
  if (state.merge_records.size() < static_cast<size_t>(40 * n))
    state.merge_records.resize(static_cast<size_t>(40 * n), 0);
  init_augfac_2_(a(slot::ip_edge_1), a(slot::ip_face_1), a(slot::ip_face_4), a(slot::ip_face_5),
                 a(slot::ip_icon1), array_span(slot::ip_icon2), array_span(slot::ip_rcon2),
                 array_span(slot::ip_jcon1), array_span(slot::ip_jcon2), array_span(slot::ip_scon2),
                 array_span(slot::ip_node_merge), array_span(slot::ip_merge_type),
                 scratch.first(static_cast<size_t>(n)),
                 scratch.subspan(static_cast<size_t>(n), static_cast<size_t>(n)),
                 array_span(slot::ip_jcon_ptr_free), array_span(slot::ip_jcon_free),
                 array_span(slot::ip_jcon_ptr_node), array_span(slot::ip_jcon_node),
                 a(slot::ip_hexq_node), a(slot::ip_hexc_node), a(slot::ip_pric_node),
                 a(slot::ip_node_type), a(slot::ip_split_face_neigh), a(slot::ip_split_n2g),
                 a(slot::ip_split_ptr), a(slot::ip_split_list), state.merge_records, cut);
  if (ig(kSplitRecordCount) != 0) {
    init_node_splitting_7_();
    init_node_splitting_8_();
    init_node_splitting_9_();
    create_array(slot::ip_split_csoft, 5LL * ig(kFaceCount));
    init_node_splitting_csoft_();
  }
  // ip_spring_i2u grows with the others, so every added spring has its ID entry.
  if (int64_t{ig(kMergeSpringCount)} + cut != 0) {
    grow_spring_arrays(cut);
    init_spring_merge_();
  }
  const int64_t springs = int64_t{ig(kMergeSpringCount)} + ig(kSpringCount);
  if (springs != 0) create_array(slot::ip_spring_fail, springs);
}

// Steps 31 to 37: merge report, merge failure, merge definitions and the
// refined interface faces; the merge node list is released at the end.
void merge_completion(BuildState& state) {
  write_merge_nodes_(state.merge_records);
  create_array(slot::ip_merge_n2f, nodes());
  init_merge_fail_1_(state.merge_node_list, state.merge_records);
  const int64_t failures = ig(kMergeFailureCount);
  create_array(slot::ip_merge_ifail, 10 * failures);
  create_array(slot::ip_merge_rfail, 20 * failures);
  if (failures > 0) ig(kFractureEnergy) = 1;
  init_merge_fail_2_(state.merge_coords, state.merge_records);
  if (ig(kMergeCount) > 0 || state.split_slave_count > 0) {
    progress_step(state, kProgressMergeConnectivityPass2);
    init_merge_info_(state.split_slave_count);
    if (state.split_slave_count > 0) {
      int32_t length = 0;
      ig(kRefineInterfaceFaceCount) = 0;
      refine_slave_and_master_faces_(1, state.split_master_list, state.split_master_count,
                                     state.split_slave_list, state.split_slave_count, length);
      create_array(slot::ip_refine_interface, length);
      length = 0;
      ig(kRefineInterfaceFaceCount) = 0;
      refine_slave_and_master_faces_(2, state.split_master_list, state.split_master_count,
                                     state.split_slave_list, state.split_slave_count, length);
    }
  }
  state.merge_node_list = {};
}

}  // namespace

void build_initial_states(BuildState& state) {
  identity_tensors();
  restart_states(true);
  // Reference inverse Jacobians and volumes of the nine classes from the
  // reference coordinates, then the volumes copied as initial volumes.
  set_up_solid_references();
  weld_states_temperatures_and_systems();
  restart_states(false);
  const int32_t damage_maps = initial_fields(state);
  init_mat_main_();
  thickness_(2);
  check_set_ids(kKeywordSetNode);
  check_set_ids(kKeywordSetFace);
  constraint_completion(state);
  merge_completion(state);
  init_node_mass_();
  state.lost_elements = check_lost_elements();
  part_to_info_file_();
  write_part_set_info_();
  define_spring_data_();
  progress_step(state, kProgressInitialVelocities);
  if (count(kKeywordInitialVelocity) > 0) init_velocity_(1);
  if (damage_maps > 0) runtime_damage_map_(1);
}
