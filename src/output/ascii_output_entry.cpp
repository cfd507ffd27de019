// ASCII output and sensor stages called by the start-up and the time loop.
#include "globals.h"
#include "output_entry.h"

// placeholder: ASCII result files are not built yet; there is nothing to delete.
void delete_old_out_files_() {}
// placeholder: ASCII result files are not built yet; none is opened.
void write_ascii_file_headers_(int32_t mode) {}
// placeholder: no ASCII result file is open yet; the request is served.
void flush_ascii_buffers_(int32_t& flag) {
  if (flag == 1) flag = 0;
}
// placeholder: ASCII result files are not built yet.
void output_ascii_data_() {}
// placeholder: result frames and restart dumps are not written yet; the requests are served.
void output_(int32_t mode) {
  ig(kOutputNowRequest) = 0;
  if (mode == 0) ig(kDumpRequest) = 0;
}
// placeholder: script sensors are not built yet.
void sensor_extended_() {}
// placeholder: the blast pressure export is not built yet.
void blast_export_function_sort_() {}
// placeholder: node-motion recordings are not built yet.
void write_node_bc_curve_() {}
// placeholder: the launcher information file is not built yet.
void write_laucher_info_(int32_t gpu_memory_mb) {}
