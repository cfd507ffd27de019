// Result database and restart stages called by the start-up.
#include <string>

#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "keyword_positions.h"
#include "messages.h"
#include "output_entry.h"
#include "model/build_placeholders.h"
#include "units.h"

namespace {

constexpr std::string_view kNotBuilt = "the result database is not built yet";

// One notice, on the screen and in the attention file.
void notice(const std::string& first, const std::string& second) {
  for (const std::string* line : {&first, &second}) {
    list_write(kUnitScreen, *line);
    if (ig(kLogFilesFlag) != 0) list_write(kUnitAttention, *line);
  }
  unit_flush(kUnitScreen);
  unit_flush(kUnitAttention);
}

// "*OUTPUT at line <n> in file <name>, field <k> (<label>):".
std::string output_field(int32_t field, std::string_view label) {
  std::string text = "Attention: *" + std::string(keyword_name_(kKeywordOutput));
  int32_t record[3] = {0, 0, 0};
  if (keyword_position_record_(kKeywordOutput, 1, record))
    text += " at line " + std::to_string(record[1]) + " in file " + input_file_name_(record[0]);
  return text + ", field " + std::to_string(field) + " (" + std::string(label) + "):";
}

}  // namespace

// placeholder: restart dumps are not written yet, so there is no archive to unpack.
void db_extract_output_(std::string_view output_folder, std::string_view dump_name,
                        int32_t debug_word) {}

// placeholder: restart dumps are not built yet; a continuation cannot read one.
void read_dump_file_(std::string_view dump_name) {
  ig(kMessageKeywordId) = 0;
  error0_(0, 0, 0, 0, kMsgFreeCannotReadDatabase, 1);
}

// placeholder: *INCLUDE_BINARY is not built yet (the model build refuses it).
void restart_bin_usage_() {}

// placeholder: result frames and restart dumps are not written yet; the notice goes with them.
void report_unwritten_output_requests_() {
  static bool reported = false;
  if (reported) return;
  reported = true;
  int32_t record[3] = {0, 0, 0};
  if (!keyword_position_record_(kKeywordOutput, 1, record)) return;
  notice(output_field(1, "global output interval"),
         "Result frames are not written: " + std::string(kNotBuilt));
  const bool dumps = ig(kDumpIntervalCurve) != 0 || rg(kDumpInterval) <= rg(kTerminationTime);
  if (dumps)
    notice(output_field(3, "dump file output interval"),
           "Restart dumps are not written: " + std::string(kNotBuilt));
}

// placeholder: restart dumps are not written yet; the notice goes with them.
void report_unserved_dump_request_(char command) {
  static bool reported_dump = false, reported_terminate = false;
  bool& reported = command == 't' ? reported_terminate : reported_dump;
  if (reported) return;
  reported = true;
  const std::string effect =
      command == 't' ? "the run ends without a restart dump" : "no restart dump is written";
  notice("Attention: steering command " + std::string(1, command) + ":",
         "Steering request served without output: " + effect + ", " + std::string(kNotBuilt));
}

// placeholder: result frames are not written yet (the notice above says so).
void write_output_(int32_t, int32_t, int64_t) {}
// placeholder: the preview result file is not written yet.
void write_preview_() {}
// placeholder: restart dumps are not written yet (the notice above says so).
void write_dump_file_(int32_t) {}
// placeholder: the keyword-deck restart is not written yet.
void write_restart_ascii_() {}
// placeholder: material directions are not collected yet; no element has one.
void collect_element_directions_(int32_t, int64_t (&counts)[3]) {
  counts[0] = counts[1] = counts[2] = 0;
}

// placeholder: state files are not read (*INCLUDE_BINARY is refused); the status says so.
void read_restart_bin_(int32_t mode, int32_t& status) {
  status = -1;
}
// placeholder: *INITIAL_STATE data are not read (the model build refuses them).
void read_restart_ascii_() {}
