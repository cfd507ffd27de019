// Internals of the model build driver shared by its phase files: the state the
// driver keeps from one phase to the next, the progress table, and readers of
// the keyword store and array-size helpers.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "database.h"

// Keyword ids the build reads that have no command name of their own in the
// keyword table: the material-direction family and two particle commands.
inline constexpr int32_t kKeywordMaterialDirectionFamily = 111;
inline constexpr int32_t kKeywordPblastAir = 99;
inline constexpr int32_t kKeywordPsoil = 107;

// ---- Progress table ------------------------------------------------------------------
inline constexpr int kProgressLabels = 34;
inline constexpr int kProgressLabelWidth = 60;

// Label numbers (1-based, table order) that the phases print.
enum ProgressLabel : int {
  kProgressElementConnectivity = 1,
  kProgressFacesAndEdges = 2,
  kProgressElementPropertiesPass1 = 3,
  kProgressInitialVelocities = 4,
  kProgressContact = 5,
  kProgressBoundaryConditions = 6,
  kProgressExternalLoadsPass1 = 7,
  kProgressGenerateWelds = 8,
  kProgressInitializingGpu = 9,
  kProgressSelectiveMassScaling = 10,
  kProgressFrequencyCutoff = 11,
  kProgressParticleDomain = 12,
  kProgressParticleDomainFill = 13,
  kProgressParticleDomainSetLocations = 14,
  kProgressParticleDomainSetVelocities = 15,
  kProgressParticleDomainCleanup = 16,
  kProgressExternalLoadsPass2 = 17,
  kProgressConnectorSpr = 18,
  kProgressConnectorDampers = 19,
  kProgressAddedMass = 20,
  kProgressRebars = 21,
  kProgressGlueLine = 22,
  kProgressGlueSurfaces = 23,
  kProgressSpotwelds = 24,
  kProgressCrossSectionOutput = 25,
  kProgressRegularization = 26,
  kProgressVulnerableAreaAssessment = 27,
  kProgressComputationalFluidDynamics = 28,
  kProgressPathProjection = 34,
  kProgressMergeConnectivityPass1 = 29,
  kProgressElementPropertiesPass2 = 30,
  kProgressInitializingHaz = 31,
  kProgressElementPropertiesPass3 = 32,
  kProgressMergeConnectivityPass2 = 33,
};

// Label text of entry k (1..34).
std::string_view progress_label(int k);

// The counts the progress flags follow from (see progress_flags).
struct ProgressCounts {
  int64_t nodes_and_components = 0;
  int64_t contacts = 0;
  int64_t boundary_conditions = 0;  // BC_TEMPERATURE + CONNECTOR_RIGID + BC_MOTION
  int64_t loads_pass1 =
      0;  // LOAD_PRESSURE + LOAD_FORCE + LOAD_SHEAR + LOAD_AIR_BLAST + BC_PERIODIC
  int64_t welds = 0;
  bool gpu_on = false;
  int64_t mass_scaling = 0;  // SMS_ROLLING + SMS_CLUSTER + SMS
  int64_t frequency_cutoffs = 0;
  int64_t particle_domains = 0;
  int64_t loads_pass2 = 0;  // LOAD_DAMPING + LOAD_GRAVITY + LOAD_CENTRIFUGAL
  int64_t connector_spr = 0;
  int64_t connector_dampers = 0;
  int64_t added_mass = 0;
  int64_t rebars = 0;  // larger of ELEMENT_REBAR and COMPONENT_REBAR
  int64_t glue_lines = 0;
  int64_t glue_surfaces = 0;
  int64_t spot_welds = 0;
  int64_t section_outputs = 0;
  int64_t regularize = 0;
  int64_t vaa = 0;
  bool check_run = false;
  int64_t cfd_on = 0;
  int64_t merges = 0;
  int64_t haz = 0;
  int64_t path_projections = 0;
};

// Active flag of each label (index 1..34; entry 0 unused).
std::array<bool, kProgressLabels + 1> progress_flags(const ProgressCounts& c);
// Percentage of one step: 100 / (active + 1), or / (active + 2) with a GPU
// module on, rounded to the nearest integer.
int32_t progress_step_size(const std::array<bool, kProgressLabels + 1>& flags, bool gpu_on);

// ---- State kept across the phases --------------------------------------------------
struct BuildState {
  std::array<bool, kProgressLabels + 1> active{};
  int32_t percent = 0;  // running percentage of the bar

  // Part 1 of the element phase: work lists of the element splitting, live to
  // the end of the build; the merge work table lives from the first to the
  // last duplicate-node merge.
  std::vector<int32_t> split_slave_list, split_master_list, refine_faces;
  int32_t split_slave_count = 0, split_master_count = 0, refine_face_count = 0;
  std::vector<int32_t> merge_work;
  std::vector<int32_t> change_part_id_info;  // ten integers per CHANGE_PART_ID command
  int32_t brittle_damage = 0;                // 1 when a material needs the _dmgb arrays

  // Topology phase.
  std::array<int64_t, 9> history_length{};
  int32_t highest_part_id = 0;                     // highest part ID any element names
  int64_t faces_estimate = 0, edges_estimate = 0;  // F0, E0
  int32_t nodes_before_faces = 0;                  // input nodes: those above are generated
  int32_t nodes_before_rebar = 0, rebar_nodes_added = 0;
  int32_t rebar_internal_base = 0, rebar_id_base = 0;
  int32_t normal_total = 0;  // face entries at nodes (T)

  // Lengths the user-ID lookup tables were created and grown with; the end of
  // the build removes exactly these.
  int64_t node_u2k_length = 0, element_u2k_length = 0;
  // Late phases: the LOAD_PRESSURE entries on SPH particles of the load set-up.
  int32_t sph_pressure_loads = 0;
  // Merge work tables of the geometry and initial-state phases, one row per
  // node: the merge node list (freed after the merge report), four records of
  // ten integers (sixth integer of the first: the merge flag), twelve
  // coordinates and the flags the merge search sets. Created empty.
  std::vector<int32_t> merge_node_list, merge_records, merge_node_flags;
  std::vector<double> merge_coords;
  int32_t constraint_entries = 0, constraint_nodes = 0;  // counts of the first augmentation pass
  int32_t node_to_face_merges = 0;                       // MERGE_NODE_TO_FACE commands
  int32_t lost_elements = 0;  // solid elements the mass step failed (zero or negative volume)
};

// Prints label k when it is active and advances the running percentage.
void progress_step(BuildState& state, int k);

// ---- Keyword store readers ----------------------------------------------------------
int32_t command_count(int32_t keyword_id);
// Value k (1-based, over all commands of the keyword) of its integer, real and
// real-function data; 0 beyond the stored data.
int32_t command_integer(int32_t keyword_id, int64_t k);
double command_real(int32_t keyword_id, int64_t k);
double command_function(int32_t keyword_id, int64_t k);
// Integer j (1-based) of the c-th command (1-based) of a keyword with a fixed
// integer record length; 0 beyond the stored data.
int32_t command_record_integer(int32_t keyword_id, int32_t c, int32_t j);
double command_record_real(int32_t keyword_id, int32_t c, int32_t j);
// Characters [first, first + n) (1-based) of the keyword's character data.
std::string_view command_text(int32_t keyword_id, int64_t first, int64_t n);

// A command the deck may give once: a second one stops the run with message
// 20 against command ID 2.
void require_single(int32_t keyword_id);

// Samples per node curve over the run: 3 x trunc(t_end / ASCII interval + 1),
// as a real, so that a termination time of 1e20 is not wrapped; 3 without a
// positive interval.
double node_curve_samples(double termination_time, double ascii_interval);

// ---- Array sizes ----------------------------------------------------------------------
// A count that goes into a 32-bit word: stops the run with "Integer overflow
// when calculating the amount of memory to allocate" when it does not fit.
int32_t checked_count(int64_t n);
// Creates (grows by) n elements of the named array; n is a 64-bit length.
void create_array(slot::I k, int64_t n);
void create_array(slot::R k, int64_t n);
void create_array(slot::S k, int64_t n);
void create_array(slot::C k, int64_t n);
// Grows the spring arrays by k springs: ip_spring_i2u k, the two pointer
// arrays k + 1 each, the node lists 16k each, the factors 32k each and
// ip_spring_data 20k.
void grow_spring_arrays(int64_t k);
// Places of each constraint level-pointer array (the largest number of levels).
inline constexpr int64_t kConstraintLevelPointers = 10000;
// Grows the array of a slot until it holds at least n elements.
void ensure_array(slot::I k, int64_t n);
void ensure_array(slot::R k, int64_t n);
void ensure_array(slot::S k, int64_t n);

// The whole array of a slot as a span (its created length).
inline std::span<int32_t> array_span(slot::I k) {
  return db_view(k).span();
}
inline std::span<double> array_span(slot::R k) {
  return db_view(k).span();
}

// ---- Phases ------------------------------------------------------------------------------
// Prologue up to the history layout.
void build_prologue(BuildState& state);
// TIME and OUTPUT settings and echoes.
void build_time_command();
void build_output_command();
// Function slots to the element pre-passes, then specimens to the per-class
// element arrays.
void build_model_tables_1(BuildState& state);
// The build-time mesh tools of build_model_tables_1 on their own, in its
// order: the components, the early merge, the subdivision through the
// thickness (with the merge before it), the holes and the last merge (for
// the benches of the tools; the build calls them in its phase).
void build_components();
void build_merge_first_call(BuildState& state);
void build_part_thickness(BuildState& state);
void build_trim_holes();
void build_merge_last_call(BuildState& state);
void build_model_tables_2(BuildState& state);
// Element tables, faces, rebars and node topology.
void build_topology(BuildState& state);
// Geometry store, geometry sets, springs, merges, constraint factors, the
// duplicated-element check, face sets and the set reports.
void build_geometries_and_sets(BuildState& state);
// Contact set-up; rigid bodies, boundary conditions, loads and outputs; air
// blast, mass scaling, trimming, forming and powder burn.
void build_contact(BuildState& state);
void build_loads_outputs(BuildState& state);
void build_mass_scaling(BuildState& state);
// Particle domain, prescribed particle states and motion, SPH jets and merges.
void build_particles(BuildState& state);
// Joints, body loads, damping, connectors, rebars, path projections and the
// node and element count echo.
void build_connectors(BuildState& state);
// Special outputs, analyses, CFD, the GPU solver and the end of the build;
// work_size receives the work length of the start-up.
void build_end(BuildState& state, int32_t& work_size);
// Every build stage in the driver's order, from the prologue to the end of
// the build (the driver refuses unbuilt commands before it calls them).
void build_model_stages(int32_t& work_size);
// Creates the GPU driver object when a GPU module switch is positive (the
// build and the restart entry).
void create_gpu_solver();
// Identity tensors, restart states, reference configuration, initial states,
// material start-up, merge completion, nodal masses, part report and initial
// velocities.
void build_initial_states(BuildState& state);

// Merge scale factor of every solid element: 0.75 when at least 3 (tetrahedra)
// or 4 (hexahedra and prisms) of its corner nodes belong to no other element,
// else 1; a stored lower factor stays.
void set_merge_scale_factors();

// Ends the run with exit code 2 after input errors recorded during the build;
// the part tables first get parts 1..P when elements named undefined parts.
[[noreturn]] void stop_on_input_errors(const BuildState& state);
// Ends the run with a run-time message (screen and info file) and exit code 1.
[[noreturn]] void stop_build(std::string_view text);
// A work table of n zeroed words owned by the caller; a table that cannot be
// had ends the run with "Allocation would exceed memory limit".
std::vector<int32_t> work_table(int64_t n);
