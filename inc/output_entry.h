// Entry points of the ASCII outputs, the result database and the restart that
// the start-up and the time loop call.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// ---- ASCII outputs and sensors ------------------------------------------------
// Removes the result files of an earlier run from the output folder (new runs
// only); the logs, dumps and state files stay. Nothing is reported.
void delete_old_out_files_();
// The file-name slots delete_old_out_files_ removes, ascending.
std::span<const int> old_result_file_slots();
// Opens every active ASCII result file on its stream (units 100..164) and
// writes its header: restart 0 new files, 1 appended to the files of the
// earlier run (a missing file is created again with its header).
void write_ascii_file_headers_(int32_t restart);
// With flag 1: flushes the attention file and every open result file, in
// increasing unit order, and sets flag to 0; any other flag changes nothing.
void flush_ascii_buffers_(int32_t& flag);
// An ASCII row is due: the ASCII clock reached its interval, or the
// termination time is reached outside the springback stage.
bool ascii_row_due_();
// The run has reached its end: the time stands at or past the termination
// time and no springback phase runs on. The outputs that write a last row
// at the end of the run test this.
bool run_end_reached_();
// The springback phase runs on past the termination time: the outputs that
// write a last record when the run reaches its end time have written it in
// the cycle that reached that time and write none in the phase.
bool springback_past_end_();
// Per-cycle ASCII dispatch: every row writer in its fixed order. The rows
// of "energy.out" and "part.out" wait for the accelerations of the cycle
// (write_pending_energies_).
void output_ascii_data_();
// Writes the energy rows that output_ascii_data_ left pending in this cycle,
// once: called between the accelerations (with the prescribed motion
// applied) and the integration step, where the velocities at the nodes'
// time can be formed, so that the kinetic energies stand at the time of the
// internal energy and the work.
void write_pending_energies_();
// Output driver: decides the result frame, the ASCII collection and the
// restart dump of this call. Mode 1 the first cycle and the preview (never a
// dump), 0 the end of every cycle, -1 after a device failure (host copies only).
void output_(int32_t mode);
// Emergency output after a device failure: one last frame from the host copies.
void output_zek_();
// Copies per-class element arrays from the GPU element module: mode 0 for a
// result frame, 1 for a restart dump (also the deformation data).
void collect_element_data_from_gpu_(int32_t mode);
// The deformation gradients of every class from the GPU (stress on the GPU).
void collect_fmat_from_gpu_();
// Element and node histories: the rows of "element.out" and "node.out" at
// the current time, and one motion record of the recorded nodes.
void write_output_element_();
void write_output_node_();
// Row writers of sensors and special outputs.
void output_sensor_thickness_();
void write_output_sensor_(int32_t mode);
void write_output_sensor_air_();
void write_output_sensor_part_();
void section_output_();
void write_output_user_();
void write_output_user_collection_();
void j_integral_output_();
void output_witness_plate_();
void sensor_extended_();
void blast_export_function_sort_();
// Pressure sampling of the exported faces; the particle contacts call it at
// the end of each of their calls while the export is on.
void blast_export_function_update_();
void write_node_bc_curve_();
// Writes "kestrom.launcher" (model size, memory in use, termination time)
// when log files are on.
void write_laucher_info_(int32_t gpu_memory_mb);
// The cpu figure of the launcher file: the pools' sizes in use (entries) at
// 4, 8, 4 and 4 bytes, in MiB, computed in 32-bit reals and truncated.
int32_t launcher_cpu_megabytes(int64_t ints, int64_t reals, int64_t singles, int64_t chars);

// ---- Result database and restart --------------------------------------------
// Removes what a killed run left of the solver's own temporary files in the
// output folder: "kestrom.zek.tmp", "kestrom_<frame>.zek.tmp" (".bm.tmp" in
// benchmark mode) and the dump and archive temporaries
// "kestrom_database<d>.bin.tmp" and ".dat.tmp". No other file is touched.
void remove_stale_temporaries_();
void db_extract_output_(std::string_view output_folder, std::string_view dump_name,
                        int32_t debug_word);
void read_dump_file_(std::string_view dump_name);
void restart_bin_usage_();
// Result frame number `frame` of the current state; contact_data 1 when face
// loads exist, thickness_offset the position of the second sheet thickness.
void write_output_(int32_t frame, int32_t contact_data, int64_t thickness_offset);
// Waits until the last result frame and its main-file records are on disk
// (a frame file is written while the cycles go on); a failed write stops
// the run.
void settle_result_frames_();
// The preview result file after input errors.
void write_preview_();
// Restart dump into dump file `number`.
void write_dump_file_(int32_t number);
// The keyword-deck restart of the dump digit, the particle-domain restart
// data and the gas state. The velocity file takes node_velocities (3 per
// node, internal order); without them the velocities as they stand.
void write_restart_ascii_();
void write_restart_ascii_(std::span<const double> node_velocities);
// Writes the keyword-deck restart that the last dump left pending, once:
// called between the accelerations and the integration step of the cycle
// after the dump, where stresses, history and energies belong to the
// current nodes (see output_driver.cpp).
void write_pending_state_deck_();
// The restart selection into internal part indices: pass 1 sets the restart
// list length (iglobal_ word kRestartListLength), pass 2 fills `list` (that
// long). A missing part, part set or an unknown entity type ends the run.
void init_restart_list_(std::span<int32_t> list, int32_t pass);
// Material directions of the live solid elements whose material keeps
// them, grouped by material. Mode 1 counts (elements, directions, listed
// materials; the arrays are not touched); any other mode fills the arrays,
// sized from a counting pass: directions per material (m), element and
// direction pointers (m + 1, 1-based), element user IDs, three values per
// direction, material user IDs; and sets the material count again.
void collect_element_directions_(int32_t& elements, int32_t& directions, int32_t& materials,
                                 int32_t* perMaterial, int32_t* elementPtr, int32_t* directionPtr,
                                 int32_t* elementIds, double* values, int32_t* materialIds,
                                 int32_t mode);
void collect_element_directions_1_(int32_t& elements, int32_t& directions, int32_t& materials,
                                   const double* parm);
void collect_element_directions_2_(int32_t& materials, int32_t* perMaterial, int32_t* elementPtr,
                                   int32_t* directionPtr, int32_t* elementIds, double* values,
                                   int32_t* materialIds, const double* parm);
// Directions per element of material `mat` of type `type` (property blocks
// of 200 values per material); 0 for a material without directions.
int32_t collect_element_ndir_(const double* parm, int32_t type, int32_t mat);
// Unit direction k (1-based) at integration point `point` (1-based) of an
// element, in the current configuration (the initial one at the start time).
void get_vec_direction_(int32_t index, int32_t cls, int32_t point, int32_t type, int32_t mat,
                        int32_t k, double* result);
// Corner integration points averaged for a solid class (1..9); 0 otherwise.
int32_t num_corner_ip(int32_t cls);

// ---- Model build: special outputs (counts returned, pass 1 counts, 2 fills) ----
void init_blast_export_function_();
// OUTPUT_SECTION: node, element, face and integration-point counts.
void init_section_output_(int32_t& nodes, int32_t& elements, int32_t& faces, int32_t& points,
                          int32_t pass);
// OUTPUT_J_INTEGRAL: integration-point count K.
void init_j_integral_(int32_t& points, int32_t pass);
void init_sensor_extended_();
// OUTPUT_WITNESS_PLATE: entry count K.
void init_output_witness_plate_(int32_t& entries, int32_t pass);
// Continued run: reopens every user-output file (160-character names) and
// then every user-output collection file for appending.
void output_user_open_and_append_(std::span<const char> files, std::span<const char> collections);
// Calls of output_user_open_and_append_ so far (its placeholder records them).
extern int32_t output_user_open_and_append_calls_;
