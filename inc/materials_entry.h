// Entry points of the material driver and of the material models that the
// time loop, the integration step and the run-time commands call.
#pragma once

#include <cstdint>
#include <string_view>

void mat_main_();
void runtime_damage_map_(int32_t mode);
void cleanup_element_();
void output_damage_map_();
// Erodes one solid element (internal index, class code 1..9) with an erosion
// code and lists it in the eroded-element file.
void erode_element_(int32_t element, int32_t element_class, int32_t code);
// True when part p (internal index) has an erosion or failure criterion of
// its own: an erosion time step or strain limit on the part, a damage model
// or a failure mode on its material.
bool part_has_erosion_criterion_(int32_t part);
// Closes the eroded-element list; the next erosion opens it again.
void close_eroded_element_list_();
// Erosion codes (the texts of the eroded-element list).
inline constexpr int32_t kErosionSmallTimeStep = 1;
inline constexpr int32_t kErosionLargeGeometricStrain = 2;
inline constexpr int32_t kErosionLargeVolumetricStrain = 3;
inline constexpr int32_t kErosionMaterialFailure = 4;
inline constexpr int32_t kErosionNegativeVolume = 5;
inline constexpr int32_t kErosionProgrammedDeactivation = 6;
inline constexpr int32_t kErosionInvalidStress = 7;
inline constexpr int32_t kErosionLargeStrainIncrement = 8;
inline constexpr int32_t kErosionLargePlasticStrain = 9;
inline constexpr int32_t kErosionBoltFailure = 10;

// ---- User-material services and element state ------------------------------
// Output flag and name ("User: " + name) of state variable i (1..50) of user
// material k (1..10).
void mat_user_set_state_name_(int32_t k, int32_t i, std::string_view name);
// History slot (1..count of the type) of the damage of user material k, and
// its declaration: -(damage_id) when damage_id >= 1, else the failure type.
void mat_user_set_damage_(int32_t k, int32_t slot, int32_t failure_type, int32_t damage_id);
// The same two services as a compiled user-material library calls them
// (every argument by address, the name of `length` characters); exported by
// the executable. The damage service returns the material type k + 9.
extern "C" void mat_user_set_state_name_(const int32_t* k, const int32_t* i, const char* name,
                                         const int32_t* length);
extern "C" int32_t mat_user_set_damage_(const int32_t* k, const int32_t* slot,
                                        const int32_t* failure_type, const int32_t* damage_id);
// Lists a material ID among the concealed library materials, whose values
// the material echo does not show; false when the list (200 IDs) is full.
bool conceal_library_material_(int32_t id);
void re_activate_element_(int32_t element, int32_t cls);
void zero_node_velocity_(int32_t element, int32_t cls);
// One row of "quenrel.out" for the part when ASCII output is due.
void quenrel_failure_(int32_t part_id);
void close_quenrel_file_();

// Start-up of every integration point of the nine solid classes: history
// variables, start stresses and the stiffness records.
void init_mat_main_();
// Used flags of the ten user-material numbers (types 10..19).
extern int32_t active_umat_[10];
// Card (row) and field (column) of the material command that hold the
// 1-based position of the material property record.
void mat_pos2row_and_col_(int32_t position, int32_t& row, int32_t& column);
// Material cards: numbered records, echo and checks. split_flag becomes 1 when
// a material can fail by node splitting or brittle fracture.
void init_mat_data_(int32_t& split_flag);
// True when every stage of the material type runs.
bool material_type_built(int32_t type);
// Built, or run on the trusses of rebar (the rebar material).
bool material_type_accepted(int32_t type);
// Names every material command whose type, damage property or equation of
// state has no stage yet (and every part naming an equation of state); true
// when one was named.
bool refuse_unbuilt_materials_();

// Powder burn: phase 1 before the particle stages, 2 after the accelerations.
void slowburn_(int32_t phase);

// ---- Model build: late material set-ups (counts returned, pass 1 counts, 2 fills)
void init_regularize_();
// Elements whose material can crack (Kc) and crack-list entries (Kl).
void init_crack_list_(int32_t& cracked, int32_t& entries, int32_t pass);
// CLEANUP_ELEMENT: element count K.
void init_cleanup_element_(int32_t& elements, int32_t pass);
void init_output_damage_map_();
// INITIAL_DAMAGE_MAP: records and checks; mode 1 also writes the echo.
void init_damage_map_(int32_t mode);
// FUNCTION_DISCRETIZE: pass 1 returns the number of table values in length,
// pass 2 fills the records and tables and writes the table files.
void init_function_discretize_(int32_t& length, int32_t pass);
// Powder burn: three count words and the pass word (3: particle-domain part).
void init_slowburn_(int32_t& count_a, int32_t& count_b, int32_t& count_c, int32_t pass);
