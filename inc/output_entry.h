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
// Writes "kestrom.launcher" (model size, memory in use, termination time)
// when log files are on.
void write_laucher_info_(int32_t gpu_memory_mb);
// The cpu figure of the launcher file: the pools' sizes in use (entries) at
// 4, 8, 4 and 4 bytes, in MiB, computed in 32-bit reals and truncated.
int32_t launcher_cpu_megabytes(int64_t ints, int64_t reals, int64_t singles, int64_t chars);

// ---- Result database and restart --------------------------------------------
void db_extract_output_(std::string_view output_folder, std::string_view dump_name,
                        int32_t debug_word);
void read_dump_file_(std::string_view dump_name);
void restart_bin_usage_();
// Until the result database exists: says once, on the screen and in the
// attention file, that the result frames and restart dumps the deck's *OUTPUT
// command asks for are not written, naming the command and field.
void report_unwritten_output_requests_();
// Until the result database exists: says once per steering command ('d' or
// 't') that the restart dump it asks for is not written.
void report_unserved_dump_request_(char command);
