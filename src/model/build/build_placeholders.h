// Builders the model build calls whose subsystems are not built yet, grouped
// by the subsystem that builds them. Each reads and fills its named arrays
// through the catalogue; pass words are 1 (count) and 2 (fill).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// ---- tables (src/model: the rebar part of the part-ID change) -------------------
void init_change_part_id_rebar_(std::span<int32_t> info, int32_t count);

// ---- materials (src/materials; user and Python materials in src/scripting) ----------
// Marks entry k - 1 of python_slots for every material command of type 14 + k.
void create_mat_user_python_(std::span<int32_t> python_slots);
// Calls the user library's entry point with the count, texture and
// temperature entries of types 10-19 and the 500-word exchange table.
void mat_user_ssv_(std::string_view entry_point, std::span<int32_t> counts,
                   std::span<int32_t> texture, std::span<int32_t> temperature,
                   std::span<int32_t> exchange);
// Runs "set_mat_state_variables" of Python material k, which sets count.
void python_engine_mat_user_config_(int32_t material, int32_t& count, std::span<int32_t> exchange,
                                    int32_t user_slot);

// ---- other: mesh tools, rebar, specimens, restart lists, mass scaling ---------------
void init_merge_nodes_(int32_t mode, std::span<int32_t> work, std::vector<int32_t>& refine_faces,
                       int32_t& refine_face_count);
void subdivide_part_thickness_(int32_t pass, int32_t& new_nodes, int32_t& new_hexahedra,
                               int32_t& new_prisms);
void split_elements_(int32_t pass, int32_t& new_nodes, int32_t& new_hexahedra, int32_t& new_prisms,
                     std::vector<int32_t>& slave_list, int32_t& slave_count,
                     std::vector<int32_t>& master_list, int32_t& master_count,
                     std::vector<int32_t>& refine_faces, int32_t& refine_face_count);
void init_trim_hole_(int32_t pass, int32_t& new_prisms, int32_t& holes);
void init_transform_mesh_();
void redistribute_mesh_cartesian_();
void init_node_splitting_(int32_t pass, int32_t& split_nodes, int32_t& copies);
void init_node_splitting_1_(int32_t pass, int32_t& split_nodes, int32_t& copies);
void init_node_splitting_2_();
void init_node_splitting_3_(int32_t pass, int32_t& split_nodes, int32_t& records);
void init_node_splitting_4_();
void init_node_splitting_5_();
void init_node_splitting_5b_();
void init_node_splitting_6_(int32_t pass, int32_t& count);
void node_splitting_3b_();
void init_rebar_refine_(int32_t pass, int32_t& new_nodes, int32_t& new_rebars);
void init_rebar_1_(int32_t mode, int32_t& nodes_to_add);
void init_rebar_2_(int32_t internal_base, int32_t id_base, int32_t mode_nodes,
                   int32_t mode_trusses);
void init_rebar_merge_();
void init_rebar_state_();
// Lowers the merge scale factor of element e of class c (last entry of its
// size-factor tuple; a stored 0 counts as 1) to factor.
void set_element_merge_sf_(int32_t e, int32_t c, double factor);
void init_specimen_2_(int32_t& count, int32_t pass);
void init_sms_info_();

// ---- geometry, merge and initial-state phases ------------------------------------------
// Connectors (src/connectors): springs of the deck and of the merges.
void init_spring_element_();
void init_spring_merge_();
void define_spring_data_();
// Tied meshes (src/connectors): merge definitions, master faces, failure and
// report. The merge work tables are the driver's (see BuildState).
void init_merge_3rd_to_2nd_order_(std::vector<int32_t>& slave_list, int32_t& slave_count,
                                  std::vector<int32_t>& master_list, int32_t& master_count);
void init_merge_1_(int32_t pass, std::vector<int32_t>& slave_list, int32_t slave_count,
                   std::vector<int32_t>& master_list, int32_t master_count, int32_t& slave_nodes,
                   int32_t& master_nodes, int32_t& slave_faces, int32_t& master_faces);
// Sets ig(kMergeSpringCount).
void init_merge_2_(int32_t mode, std::span<int32_t> merge_node_list,
                   std::span<int32_t> merge_records, std::span<double> merge_coords,
                   std::span<int32_t> merge_node_flags);
void init_merge_4_(std::span<int32_t> merge_records);
void write_merge_nodes_(std::span<const int32_t> merge_records);
// Sets ig(kMergeFailureCount).
void init_merge_fail_1_(std::span<int32_t> merge_node_list, std::span<const int32_t> merge_records);
void init_merge_fail_2_(std::span<const double> merge_coords,
                        std::span<const int32_t> merge_records);
void init_merge_info_(int32_t split_slave_count);
// Restart states given in the deck (src/output): the state files of
// "INCLUDE_BINARY" (kind 1 element and node state, kind 12 particle files;
// p keeps its value unless a particle file served) and "INITIAL_STATE".
void read_restart_bin_(int32_t kind, int32_t& p);
void read_restart_ascii_();
// Initial states (src/model, src/thermal, src/materials).
void init_temperature_();
// Node splitting and refined interfaces (src/mesh).
void init_node_splitting_7_();
void init_node_splitting_8_();
void init_node_splitting_9_();
void init_node_splitting_csoft_();
// Sets ig(kRefineInterfaceFaceCount); pass 1 returns the list length.
void refine_slave_and_master_faces_(int32_t pass, std::vector<int32_t>& master_list,
                                    int32_t master_count, std::vector<int32_t>& slave_list,
                                    int32_t slave_count, int32_t& length);
