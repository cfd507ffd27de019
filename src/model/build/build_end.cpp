// Last build phase: special outputs, regularisation, crack and fragment lists,
// the vulnerable area assessment, witness plates, petrify, the genetic
// optimisation, the APOLLO coupling, run-time element sets, the last node and
// face arrays, CFD and thermal runaway, damage maps, thickness collapse and
// pressure smoothing; then the GPU solver, penetration relaxation, SPH pressure
// loads and fragment clean-up, and the end of the build.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "analyses_entry.h"
#include "build_class_arrays.h"
#include "build_internal.h"
#include "cfd_entry.h"
#include "class_arrays.h"
#include "contact_entry.h"
#include "database.h"
#include "deck_reader.h"
#include "element_classes.h"
#include "elements_entry.h"
#include "expressions.h"
#include "file_names.h"
#include "globals.h"
#include "tables.h"
#include "gpu_entry.h"
#include "keyword_ids.h"
#include "loads.h"
#include "materials_entry.h"
#include "mesh_entry.h"
#include "messages.h"
#include "model_entry.h"
#include "model_tables.h"
#include "model_masses.h"
#include "output_entry.h"
#include "particles_entry.h"
#include "text.h"
#include "thermal_entry.h"

namespace {

int64_t nodes() {
  return ig(kNodeCount);
}
int64_t faces() {
  return ig(kFaceCount);
}

template <class... K>
void create_each(int64_t n, K... arrays) {
  (create_array(arrays, n), ...);
}

// A step taken for exactly one command: a second command stops the run
// instead of leaving every one of them out.
bool single_command(int32_t kw) {
  const int32_t n = command_count(kw);
  if (n > 1) error0_(kw, 2, 0, 0, kMsgMultipleCommandsNotAllowed, 1);
  return n == 1;
}

// Step 1: the blast-pressure export.
void pressure_export() {
  ig(kBlastExport) = 0;
  if (!single_command(kKeywordExportPressure)) return;
  ig(kBlastExport) = 1;
  create_array(slot::ip_blastexp_iface, faces());
  create_array(slot::ip_blastexp_rface, 10 * faces());
  create_array(slot::ip_blastexp_idata, 100);
  create_array(slot::ip_blastexp_rdata, 100);
  init_blast_export_function_();
}

// Step 2: linear selective mass scaling; the command arrays grow in both passes.
void linear_mass_scaling() {
  const int64_t n = ig(kSmsLinearCount);
  if (n <= 0) return;
  int32_t scaled = 0;
  for (int32_t pass = 1; pass <= 2; ++pass) {
    create_array(slot::ip_sms_l_idata, 100 * n);
    create_array(slot::ip_sms_l_rdata, 100 * n);
    init_sms_linear_(scaled, pass);
    if (pass == 1) {
      create_array(slot::ip_sms_l_node, scaled);
      create_array(slot::ip_sms_l_mscale, scaled);
    }
  }
}

// Steps 4 and 5: section outputs and J-integrals.
void section_outputs(BuildState& state) {
  if (const int64_t n = ig(kSectionCount); n > 0) {
    progress_step(state, kProgressCrossSectionOutput);
    create_array(slot::ip_section_idata, 100 * n);
    create_array(slot::ip_section_rdata, 100 * n);
    int32_t kn = 0, ke = 0, kf = 0, ki = 0;
    init_section_output_(kn, ke, kf, ki, 1);
    create_array(slot::ip_section_node, kn);
    create_array(slot::ip_section_element, 2LL * ke);
    create_array(slot::ip_section_face, kf);
    create_array(slot::ip_section_ip, 4LL * ki);
    init_section_output_(kn, ke, kf, ki, 2);
  }
  const int64_t j = ig(kJIntegralCount) = command_count(kKeywordOutputJIntegral);
  if (j != 0) {
    create_array(slot::ip_jintegral_idata, 100 * j);
    create_array(slot::ip_jintegral_rdata, 100 * j);
    int32_t points = 0;
    init_j_integral_(points, 1);
    create_array(slot::ip_jintegral_ip, 4LL * points);
    init_j_integral_(points, 2);
  }
}

// Step 6: regularisation of the strains of element sets.
void regularization(BuildState& state) {
  const int64_t n = command_count(kKeywordRegularize);
  if (n == 0) return;
  progress_step(state, kProgressRegularization);
  create_array(slot::ip_reg_idata, 100 * n);
  create_array(slot::ip_reg_rdata, 100 * n);
  const std::array<slot::I, 10> flags = {slot::I{},         slot::ip_reg_tetl, slot::ip_reg_hexl,
                                         slot::ip_reg_tetq, slot::ip_reg_hexq, slot::ip_reg_tetc,
                                         slot::ip_reg_hexc, slot::ip_reg_pril, slot::ip_reg_priq,
                                         slot::ip_reg_pric};
  for (int32_t c = 1; c <= kSolidClassCount; ++c) create_array(flags[c], class_count(c));
  const std::array<slot::R, 10> strains = {slot::R{},
                                           slot::ip_reg_eps_tetl,
                                           slot::ip_reg_eps_hexl,
                                           slot::ip_reg_eps_tetq,
                                           slot::ip_reg_eps_hexq,
                                           slot::ip_reg_eps_tetc,
                                           slot::ip_reg_eps_hexc,
                                           slot::ip_reg_eps_pril,
                                           slot::ip_reg_eps_priq,
                                           slot::ip_reg_eps_pric};
  for (int32_t c = 1; c <= kSolidClassCount; ++c) create_array(strains[c], 5 * class_count(c));
  init_regularize_();
}

// Step 7: the crack list, in every build.
void crack_list() {
  create_array(slot::ip_crack_idata, 100);
  int32_t cracked = 0, entries = 0;
  init_crack_list_(cracked, entries, 1);
  create_array(slot::ip_crack_ptr, int64_t{cracked} + 1);
  create_array(slot::ip_crack_list, 4LL * entries);
  create_array(slot::ip_crack_flag, 2 * std::max<int64_t>(cracked, ig(kLargestElementId)));
  init_crack_list_(cracked, entries, 2);
}

// Step 8: the element fragment list, asked for by OUTPUT, by a vulnerable
// area assessment (also in a check run) or by PETRIFY.
void fragment_lists() {
  if (command_count(kKeywordVulnerableAreaAssessment) > 0) ig(kFragmentListOutput) |= 1;
  if ((ig(kFragmentListOutput) & 1) == 0 && command_count(kKeywordPetrify) == 0) return;
  const int64_t e = ig(kElementCount);
  create_each(e, slot::ip_frag_num, slot::ip_frag_list, slot::ip_frag_mass);
  create_each(3 * e, slot::ip_frag_cog, slot::ip_frag_velo, slot::ip_frag_spin);
  create_array(slot::ip_frag_shape, 9 * e);
}

// Steps 9 and 10: extended sensors and element clean-up.
void sensors_and_cleanup() {
  if ((ig(kExtendedSensorCount) = command_count(kKeywordOutputSensorExtended)) > 0) {
    create_array(slot::ip_senext_iglob, 10000);
    create_array(slot::ip_senext_rglob, 10000);
    create_array(slot::ip_senext_idata, 1000000);
    create_array(slot::ip_senext_rdata, 1000000);
    create_array(slot::ip_senext_title, 1000000);
    init_sensor_extended_();
  }
  const int64_t n = command_count(kKeywordCleanupElement);
  if (n <= 0) return;
  create_array(slot::ip_cleanup_idata, 100 * n);
  create_array(slot::ip_cleanup_rdata, 100 * n);
  int32_t elements = 0;
  init_cleanup_element_(elements, 1);
  create_array(slot::ip_cleanup_list, 2LL * elements);
  init_cleanup_element_(elements, 2);
}

// Step 11: the vulnerable area assessment, outside check runs, for exactly
// one command; a second command stops the run.
void vulnerable_area(BuildState& state) {
  if (ig(kCheckRunFlag) != 0) return;
  if (ig(kVulnerableAreaMode) > 1)
    error0_(kKeywordVulnerableAreaAssessment, 2, 0, 0, kMsgMultipleCommandsNotAllowed, 1);
  if (ig(kVulnerableAreaMode) != 1) return;
  progress_step(state, kProgressVulnerableAreaAssessment);
  create_array(slot::ip_va_idata, 100);
  create_array(slot::ip_va_sdata, 100);
  const bool variant = command_record_integer(kKeywordVulnerableAreaAssessment, 1, 15) != 0;
  auto init = [variant](int32_t mode) { variant ? init_vaa_(mode) : init_vulnerability_(mode); };
  init(1);
  auto a = [](int32_t k) { return int64_t{db_at(slot::ip_va_idata, k)}; };
  const int64_t grid = a(1) * a(2), layers = a(5), cells = a(6) * a(7) * a(8);
  create_array(slot::ip_va_coord, 3 * grid);
  create_array(slot::ip_va_dir, 6 * grid);
  create_array(slot::ip_va_damage, layers);
  create_array(slot::ip_va_hit_coord, 3 * layers);
  create_array(slot::ip_va_cell_data, 2 * cells);
  create_array(slot::ip_va_cell_rha, 2 * cells);
  create_array(slot::ip_va_cell_norm, 3 * cells);
  create_each(cells, slot::ip_va_cell_target, slot::ip_va_cell_edge);
  create_array(slot::ip_va_search_ptr, cells + 1);
  create_array(slot::ip_va_layer_ptr, layers);
  create_each(10 * layers, slot::ip_va_layer_mat, slot::ip_va_layer_pid, slot::ip_va_layer_thick,
              slot::ip_va_layer_lof, slot::ip_va_layer_ang);
  create_array(slot::ip_va_face_eprop, 2 * faces());
  init(2);
  const int64_t elements = a(10);
  create_each(elements, slot::ip_va_element_id, slot::ip_va_element_type);
  create_array(slot::ip_va_element_conn, 8 * elements);
  create_array(slot::ip_va_search_list, a(9));
  create_array(slot::ip_va_element_rha, elements);
  init(3);
}

// Steps 12 to 14: witness plates, petrify and the genetic optimisation.
void plates_petrify_optimisation() {
  if (const int64_t n = ig(kWitnessPlateCount) = command_count(kKeywordOutputWitnessPlate); n > 0) {
    create_array(slot::ip_witness_idata, 100 * n);
    create_array(slot::ip_witness_rdata, 100 * n);
    int32_t entries = 0;
    init_output_witness_plate_(entries, 1);
    create_array(slot::ip_witness_list, 2LL * entries);
    create_array(slot::ip_witness_position, 4LL * entries);
    init_output_witness_plate_(entries, 2);
  }
  if (const int64_t n = ig(kPetrifyCount) = command_count(kKeywordPetrify); n != 0) {
    create_array(slot::ip_petrify_idata, 100 * n);
    create_array(slot::ip_petrify_rdata, 100 * n);
    create_array(slot::ip_petrify_ptr, nodes());
    create_array(slot::ip_petrify_node, (n + 1) * nodes());
    create_array(slot::ip_petrify_coord, 3 * nodes());
    for (int32_t c = 1; c <= kSolidClassCount; ++c)
      create_array(db_sub(slot::ip_petrify_solid, c), class_count(c));
    init_petrify_();
  }
  if (command_count(kKeywordOptimizationGa) > 0) {
    single_command(kKeywordOptimizationGa);
    // The integer record: card 1's five integers and the eight target IDs
    // (a command that ends before card 2 has its end marker there: no
    // targets); the real record: mutation rate, criterion, (L, U) pairs and
    // the end marker (read far enough to see an eleventh pair).
    std::array<int32_t, 13> integers{};
    for (size_t k = 0; k < integers.size(); ++k) {
      integers[k] = command_integer(kKeywordOptimizationGa, static_cast<int64_t>(k + 1));
      if (integers[k] == kListEndInteger) {
        integers[k] = 0;
        break;
      }
    }
    std::vector<double> reals;
    for (int64_t k = 1; k <= 2 + 2 * 11 + 1; ++k) {
      reals.push_back(command_real(kKeywordOptimizationGa, k));
      if (k > 2 && k % 2 == 1 && reals.back() == -1e20) break;
    }
    std::array<char, 80> title{};
    int32_t has_title = 0;
    set_title_(command_text(kKeywordOptimizationGa, 1, 80), title, has_title, 80);
    const std::span<const int32_t> records = db_view(slot::ip_table_idata).span();
    const size_t tables = static_cast<size_t>(std::max(ig(kTableCount), 0)) * kTableRecordWords;
    optimization_ga_(integers, reals, records.first(std::min(tables, records.size())),
                     db_view(slot::ip_table_val).span(), has_title);
  }
}

// Steps 16 and 17: the APOLLO coupling and the run-time element sets.
void apollo_and_element_sets() {
  if (single_command(kKeywordCouplingApollo)) {
    const int64_t f = faces();
    create_array(slot::ip_apollo_idata, 100);
    create_array(slot::ip_apollo_rdata, 100);
    create_array(slot::ip_apollo_faces, f);
    create_array(slot::ip_apollo_t2f, 2 * f);
    create_array(slot::ip_apollo_file, 160);
    create_array(slot::ip_apollo_pressure, f);
    init_apollo_();
  }
  const int64_t n = ig(kElementSetDefinitionCount) = command_count(kKeywordDefineElementSet);
  if (n <= 0) return;
  create_array(slot::ip_define_iset, 1000 * n);
  create_array(slot::ip_define_rset, 1000 * n);
  init_define_element_set_();
}

// Step 18: node mass scales, and the reference face areas and coordinates.
void reference_copies() {
  create_array(slot::ip_node_mscale, nodes());
  const int64_t f = faces(), x = 3 * nodes();
  // Only surface contact keeps the reference areas.
  if (f > 0 && db_capacity(kPoolR, slot::ip_face_ini_area) >= f) {
    const auto area = db_view(slot::ip_face_area);
    std::copy_n(area.data(), f, db_view(slot::ip_face_ini_area).data());
  }
  if (x > 0) {
    const auto coord = db_view(slot::ip_node_coord);
    std::copy_n(coord.data(), x, db_view(slot::ip_node_old_coord).data());
  }
}

// Step 20: the Eulerian gas solver.
void cfd(BuildState& state) {
  if (ig(kCfdOn) != 1) return;
  if (ig(kGpuCfd) == 0 && ig(kCheckRunOptionFlag) == 0)
    error0_(kKeywordCfdDomain, 1, 0, 0, kMsgGpuAccelerationRequired, 1);
  progress_step(state, kProgressComputationalFluidDynamics);
  create_array(slot::ip_cfd_idata, 100);
  create_array(slot::ip_cfd_rdata, 100);
  create_array(slot::ip_cfd_cont_plist, int64_t{ig(kPartCount)} + 1);
  if (const int64_t n = command_count(kKeywordCfdDetonation); n > 0) {
    create_array(slot::ip_cfd_idet, 100 * n);
    create_array(slot::ip_cfd_rdet, 100 * n);
  }
  int32_t cells = 0, structure_faces = 0, solids = 0, buckets = 0;
  init_cfd_(cells, structure_faces, solids, buckets, 1);
  const int64_t c = cells, fc = structure_faces;
  {
    const DbGrowthBatch batch;
    create_each(c, slot::ip_cfd_enrg, slot::ip_cfd_temp, slot::ip_cfd_etot, slot::ip_cfd_ebuf,
                slot::ip_cfd_ohm, slot::ip_cfd_cv, slot::ip_cfd_otot, slot::ip_cfd_densg,
                slot::ip_cfd_dbuf, slot::ip_cfd_eoff);
    create_array(slot::ip_cfd_mass, 3 * c);
    create_array(slot::ip_cfd_velo, 4 * c);
    create_array(slot::ip_cfd_mom, 3 * c);
    create_array(slot::ip_cfd_eta, c);
    create_array(slot::ip_cfd_prop, 9 * c);
    create_each(c, slot::ip_cfd_edet, slot::ip_cfd_vdet, slot::ip_cfd_tdet);
    create_array(slot::ip_cfd_sf, 6 * c);
    create_each(c, slot::ip_cfd_pres, slot::ip_cfd_rate, slot::ip_cfd_ekin);
    create_array(slot::ip_cfd_diff, 3 * c);
    create_each(c, slot::ip_cfd_block, slot::ip_cfd_clock);
    if (ig(kParticleDomainCount) != 0) create_array(slot::ip_cfd_sph_ptr, c + 1);
    if (buckets != 0) {
      create_array(slot::ip_cfd_ptr, c + 1);
      create_array(slot::ip_cfd_buk, 10 * c);
    }
    create_array(slot::ip_cfd_fblock, fc);
    create_each(c, slot::ip_cfd_db, slot::ip_cfd_mtype);
    create_array(slot::ip_node_cfd_force, 3 * nodes());
    create_array(slot::ip_cfd_solid, 2LL * solids);
    create_array(slot::ip_cfd_face, fc);
    // Indexed by face number: two values for every face of the model.
    create_array(slot::ip_cfd_psmooth, fc > 0 ? 2LL * ig(kFaceCount) : 0);
  }
  init_cfd_(cells, structure_faces, solids, buckets, 2);
  if (const int64_t n = command_count(kKeywordCfdState); n > 0) {
    create_array(slot::ip_cfd_ibc, 20 * n);
    create_array(slot::ip_cfd_rbc, 20 * n);
    init_cfd_bc_();
  }
  if (const int64_t n = command_count(kKeywordCfdReactiveParticle); n > 0) {
    create_array(slot::ip_cfd_rp_idata, 20 * n);
    create_array(slot::ip_cfd_rp_rdata, 20 * n);
    int32_t records = 0;
    init_cfd_reactive_particle_(records, 1);
    create_array(slot::ip_cfd_rp_id, records);
    create_array(slot::ip_cfd_rp_state, 20LL * records);
    init_cfd_reactive_particle_(records, 2);
  }
}

// Step 21: thermal runaway, switched on by the material cards (a battery
// material sets the count word to 1; the listing replaces it by the number
// of battery elements).
void thermal_runaway() {
  if (ig(kThermalRunawayCount) != 1) return;
  create_array(slot::ip_runaway_idata, 100);
  create_array(slot::ip_runaway_rdata, 100);
  int32_t records = 0;
  init_thermal_runaway_(records, 1);
  create_array(slot::ip_runaway_list, 2LL * records);
  init_thermal_runaway_(records, 2);
}

// Steps 22 to 24: damage maps, thickness collapse and pressure smoothing.
void damage_maps_and_smoothing() {
  if (const int64_t n = command_count(kKeywordOutputDamageMap); n > 0) {
    create_array(slot::ip_outdmap_idata, 100 * n);
    create_array(slot::ip_outdmap_rdata, 100 * n);
    create_array(slot::ip_outdmap_cdata, 160 * n);
    init_output_damage_map_();
  }
  if (command_count(kKeywordCollapsePartThickness) > 0) init_collapse_thickness_();
  if (single_command(kKeywordSmoothPressure))
    ig(kPressureSmoothingInterval) = command_record_integer(kKeywordSmoothPressure, 1, 1);
  if (ig(kPressureSmoothingInterval) > 0) create_array(slot::ip_node_psmooth, 2 * nodes());
}

bool any_gpu_module() {
  for (int word = kGpuSwitchFirst; word < kGpuSwitchFirst + 8; ++word)
    if (ig(word) > 0) return true;
  return false;
}

// A fixed-width text without its trailing blanks, NUL-ended.
std::vector<char> nul_ended(std::string_view text) {
  const std::string_view kept = trim_right_blanks(text);
  std::vector<char> buffer(kept.begin(), kept.end());
  buffer.push_back('\0');
  return buffer;
}

// Steps 26 to 28: penetration relaxation, SPH pressure loads, fragment clean-up.
void after_gpu(const BuildState& state) {
  const int64_t n = ig(kPenetrationRelaxation) =
      command_count(kKeywordContactPenetrationRelaxation);
  if (n != 0) {
    create_array(slot::ip_cpene_idata, 10 * n);
    create_array(slot::ip_cpene_rdata, 10 * n);
    create_array(slot::ip_cpene_relax, nodes());
    init_contact_penetration_relaxation_();
  }
  if (state.sph_pressure_loads != 0) {
    int32_t entries = 0;
    init_load_pressure_sph_(entries, 1);
    create_array(slot::ip_sph_load_list, entries);
    init_load_pressure_sph_(entries, 2);
  }
  if (const int64_t k = ig(kFragmentCleanupCount); k > 0) {
    create_array(slot::ip_frag_iclean, 10 * k);
    create_array(slot::ip_frag_rclean, 10 * k);
    init_fragment_cleanup_(1);
  }
}

// Step 29: the two user-ID lookup tables lose what the build gave them, and
// the driver's work lists are released.
// The sharer lists of the edges (ip_edge_2, ip_edge_3) and the element edge
// maps serve the topology and contact set-up of the build only: the run and
// its dump keep the edge records (ip_edge_1) alone.
void release_edge_sharers() {
  const DbGrowthBatch batch;
  auto release = [](slot::I k) {
    if (const int64_t n = db_capacity(kPoolI, k); n > 0) db_expand(k, -n);
  };
  release(slot::ip_edge_2);
  release(slot::ip_edge_3);
  static const auto kEdges = KESTROM_CLASS_SLOTS(edge);
  for (int32_t c = 1; c <= kSolidClassCount; ++c)
    release(static_cast<slot::I>(kEdges[static_cast<size_t>(c)]));
}

void release_tables(BuildState& state) {
  release_edge_sharers();
  if (state.element_u2k_length > 0) db_expand(slot::ip_element_u2k, -state.element_u2k_length);
  if (state.node_u2k_length > 0) db_expand(slot::ip_node_u2k, -state.node_u2k_length);
  state.element_u2k_length = state.node_u2k_length = 0;
  for (std::vector<int32_t>* list :
       {&state.split_slave_list, &state.split_master_list, &state.refine_faces, &state.merge_work,
        &state.change_part_id_info})
    std::vector<int32_t>().swap(*list);
}

}  // namespace

void create_gpu_solver() {
  if (!any_gpu_module()) return;
  std::array<char, 30> version{};
  get_engine_version_(version);
  const std::vector<char> version_text = nul_ended({version.data(), version.size()});
  const std::vector<char> folder_text = nul_ended({file_names_.folder, kFileNameWidth});
  int32_t level = 0;
  for (int word = kGpuSwitchFirst; word < kGpuSwitchFirst + 5; ++word)
    level = std::max(level, ig(word));
  gpu_create_(ig(kNodeCount), version_text, folder_text, level, ig(kGpuDeviceNumber),
              ig(kGpuPriority), gpu_module_device_table(), ig(kDebugLevel), ig(kBetaSwitch),
              ig(kBenchmarkRun), ig(kLogFilesFlag));
}

void build_end(BuildState& state, int32_t& work_size) {
  pressure_export();
  linear_mass_scaling();
  if (command_count(kKeywordRemap) > 0) init_mapping_();
  section_outputs(state);
  regularization(state);
  crack_list();
  fragment_lists();
  sensors_and_cleanup();
  vulnerable_area(state);
  plates_petrify_optimisation();
  create_array(slot::ip_perode_node, nodes());
  // One conversion mark per solid element, the classes in order.
  int64_t solids = 0;
  for (int32_t c = 1; c <= kSolidClassCount; ++c) solids += solid_element_count(c);
  create_array(slot::ip_perode_idata, solids);
  apollo_and_element_sets();
  reference_copies();
  calculate_face_temperature_();
  cfd(state);
  thermal_runaway();
  damage_maps_and_smoothing();
  // An input error recorded without a stop after the node set-up would
  // otherwise let the model run.
  if (ig(kInputErrorFlag) != 0) stop_on_input_errors(state);
  // Stresses are updated on the GPU only when every material in use has a GPU model.
  stress_on_gpu_();
  if (any_gpu_module()) progress_step(state, kProgressInitializingGpu);
  create_gpu_solver();
  after_gpu(state);
  release_tables(state);
  work_size = checked_count(6LL * ig(kNodeCount) + 3);
  write_lost_element_count(state.lost_elements);
  ig(kPartDataReady) = 0;
  ig(kInputPhase) = 0;
}
