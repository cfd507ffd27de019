// Entry points of the ASCII outputs, the result database and the restart that
// the start-up and the time loop call.
#pragma once

#include <cstdint>
#include <string_view>

// ---- ASCII outputs and sensors ------------------------------------------------
void delete_old_out_files_();
// Opens every active ASCII result file: mode 0 new files, 1 appended (restart).
void write_ascii_file_headers_(int32_t mode);
// With flag 1: flushes every open ASCII result file and sets flag to 0.
void flush_ascii_buffers_(int32_t& flag);
void output_ascii_data_();
// Output driver: mode 1 the initial state of the first cycle, 0 the regular
// end-of-cycle call.
void output_(int32_t mode);
void sensor_extended_();
void blast_export_function_sort_();
void write_node_bc_curve_();
void write_laucher_info_(int32_t gpu_memory_mb);

// ---- Result database and restart --------------------------------------------
void db_extract_output_(std::string_view output_folder, std::string_view dump_name,
                        int32_t debug_word);
void read_dump_file_(std::string_view dump_name);
void restart_bin_usage_();
