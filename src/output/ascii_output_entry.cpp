// ASCII output and sensor stages called by the start-up and the time loop.
#include "clocks.h"
#include "curves.h"
#include "globals.h"
#include "output_entry.h"

namespace {

// An ASCII row is due at the ASCII interval and, outside the springback
// stage, once the termination time is reached.
bool ascii_row_due() {
  if (rg(kAsciiAccumulator) >= rg(kAsciiInterval)) return true;
  return rg(kCurrentTime) >= rg(kTerminationTime) && ig(kSpringbackActive) == 0;
}

}  // namespace

// placeholder: ASCII result files are not built yet; none is opened.
void write_ascii_file_headers_(int32_t mode) {}
// placeholder: no ASCII result file is open yet; the request is served.
void flush_ascii_buffers_(int32_t& flag) {
  if (flag == 1) flag = 0;
}

// placeholder: of the row writers only the function histories are built.
void output_ascii_data_() {
  if (ig(kLogFilesFlag) == 0) return;
  timer_start_(kClockOutput);
  if (ascii_row_due()) load_curve_ascii_out_();
  timer_stop_(kClockOutput);
}

// placeholder: result frames and restart dumps are not written yet; the requests are served.
void output_(int32_t mode) {
  report_unwritten_output_requests_();
  ig(kOutputNowRequest) = 0;
  if (mode == 0) ig(kDumpRequest) = 0;
}
// placeholder: script sensors are not built yet.
void sensor_extended_() {}
// placeholder: the blast pressure export is not built yet.
void blast_export_function_sort_() {}
// placeholder: node-motion recordings are not built yet.
void write_node_bc_curve_() {}
