// Model build entries called by the start-up.
//
// The build knows the time and output-interval commands and the curve,
// function, table, map and path stores. A deck with any
// other command stops here with a message that names the command, so a model
// is never run with a part of its input left out.
#include <algorithm>

#include "keyword_ids.h"
#include "curves.h"
#include "database.h"
#include "fortio.h"
#include "globals.h"
#include "gpu_entry.h"
#include "keyword_directory.h"
#include "logs.h"
#include "messages.h"
#include "model_entry.h"
#include "paths.h"
#include "tables.h"
#include "units.h"
#include "util.h"

namespace {

// Commands of the curve, function, table, map and path stores.
constexpr int32_t kBuiltKeywords[] = {kKeywordTime,     kKeywordOutput, kKeywordCurve, kKeywordPath,
                                      kKeywordFunction, kKeywordTable,  kKeywordMap};

bool is_built(int32_t id) {
  return std::find(std::begin(kBuiltKeywords), std::end(kBuiltKeywords), id) !=
         std::end(kBuiltKeywords);
}
constexpr int32_t kSuspiciousTimeStepScale = 16;  // attention flag

// Real k (1-based) of the first command of a keyword, 0 when not stored.
double command_real(int32_t keyword_id, int64_t k) {
  const slot::R s = db_sub(slot::ip_rkey, keyword_id);
  return k <= db_filled_length(kPoolR, s) ? db_at(s, k) : 0.0;
}
int32_t command_integer(int32_t keyword_id, int64_t k) {
  const slot::I s = db_sub(slot::ip_ikey, keyword_id);
  return k <= db_filled_length(kPoolI, s) ? db_at(s, k) : 0;
}

// Reports every command whose keyword the build does not know yet; each is an
// input error, so the build ends with exit code 2 after the report. The
// include-transformation commands the deck reader writes are no input.
void refuse_unbuilt_commands() {
  for (int32_t id = 1; id <= kKeywordIdCount; ++id) {
    if (is_built(id) || keyword_command_count(id) < 1) continue;
    if (id == kKeywordRestartLines || id == kKeywordInputLines) continue;
    if (id == kKeywordTransform || id == kKeywordTransformEnd) continue;
    // A material is named by its material type (the second integer of the record).
    const int32_t shown = id == kKeywordMat ? 1000 + command_integer(id, 2) : id;
    error0_(shown, 1, 0, 0, kMsgNone, 0);
    for (int unit : {kUnitScreen, kUnitInfo})
      list_write(unit, "This command is not available in this version of the solver");
  }
}

void stop_on_field(int32_t keyword_id, int32_t command, int32_t field, int32_t message) {
  error0_(keyword_id, command, 0, field, message, 1);
}

// *TIME: termination time, scale factor, minimum and maximum step, mass-scaling
// limit, start time and a time-step curve.
void time_command() {
  const int32_t count = keyword_command_count(kKeywordTime);
  if (count > 1) error0_(kKeywordTime, 2, 0, 0, kMsgMultipleCommandsNotAllowed, 1);
  double t_end = 0.0, sf = 0.9, dt_min = 0.0, dt_max = 1e10, ms_max = 1e20, t_start = 0.0;
  if (count == 1) {
    t_end = command_real(kKeywordTime, 1);
    sf = command_real(kKeywordTime, 2);
    dt_min = command_real(kKeywordTime, 3);
    dt_max = command_real(kKeywordTime, 4);
    ms_max = command_real(kKeywordTime, 5);
    t_start = command_real(kKeywordTime, 6);
    if (dt_min < 0.0) stop_on_field(kKeywordTime, 1, 3, kMsgNegativeMassScalingTimeStep);
    // No curve exists yet, so every curve reference is invalid.
    if (command_integer(kKeywordTime, 1) != 0)
      stop_on_field(kKeywordTime, 1, 6, kMsgInvalidCurveFunctionId);
    if (sf == 0.0) sf = 0.9;
    if (dt_max == 0.0) dt_max = 1e10;
    if (ms_max == 0.0) ms_max = 1e20;
    if (sf > 1.0) {
      write_rattention_("Suspicious time step scale factor: ", sf, 35, 12);
      ig(kAttentionFlagBase + kSuspiciousTimeStepScale) = 1;
    }
    if (sf < 0.0) stop_on_field(kKeywordTime, 1, 2, kMsgNegativeTimeStepScaleFactor);
    if (dt_max < 0.0) stop_on_field(kKeywordTime, 1, 4, kMsgNegativeMaximumTimeStepSize);
  }
  rg(kTerminationTime) = t_end;
  rg(kTimeStepScaleFactor) = sf;
  rg(kTimeStepMin) = dt_min;
  rg(kTimeStepMax) = dt_max;
  rg(kMassScalingLimit) = ms_max;
  rg(kStartTime) = t_start;
  rg(kCurrentTime) = t_start;

  write_iinfo_("[ TIME ]", 0, 8, 0);
  write_blank_();
  write_rinfo_(info_label("  Termination time"), t_end, kInfoLabelWidth);
  write_rinfo_(info_label("  Time step scale factor"), sf, kInfoLabelWidth);
  write_rinfo_(info_label("  Minimum allowed time step"), dt_min, kInfoLabelWidth);
  write_rinfo_(info_label("  Maximum allowed time step"), dt_max, kInfoLabelWidth);
  write_rinfo_(info_label("  Maximum mass scaling factor"), ms_max, kInfoLabelWidth);
  write_rinfo_(info_label("  Start time"), t_start, kInfoLabelWidth);
  write_blank_();
}

// *OUTPUT: result, ASCII and dump intervals.
void output_command() {
  const int32_t count = keyword_command_count(kKeywordOutput);
  if (count > 1) error0_(kKeywordOutput, 2, 0, 0, kMsgMultipleCommandsNotAllowed, 1);
  const double span = rg(kTerminationTime) - rg(kStartTime);
  double result = 0.0, ascii = 0.0, dump = 0.0;
  if (count == 1) {
    result = command_real(kKeywordOutput, 1);
    ascii = command_real(kKeywordOutput, 2);
    dump = command_real(kKeywordOutput, 3);
    for (int32_t field = 1; field <= 3; ++field)
      if (command_real(kKeywordOutput, field) < 0.0)
        stop_on_field(kKeywordOutput, 1, field, kMsgNegativeOutputInterval);
  }
  rg(kResultInterval) = result == 0.0 ? span / 100.0 : result;
  rg(kAsciiInterval) = ascii == 0.0 ? span / 1000.0 : ascii;
  rg(kDumpInterval) = dump == 0.0 ? 1e20 : dump;

  write_iinfo_("[ OUTPUT ]", 0, 10, 0);
  write_blank_();
  write_rinfo_(info_label("  Global output interval"), rg(kResultInterval), kInfoLabelWidth);
  write_rinfo_(info_label("  ASCII output interval"), rg(kAsciiInterval), kInfoLabelWidth);
  write_rinfo_(info_label("  Dump file output interval"), rg(kDumpInterval), kInfoLabelWidth);
  write_blank_();
}

}  // namespace

// placeholder: builds the time and output settings and the curve, function, map and path stores;
// every other command stops the run naming the command.
void process_input_data_(int32_t& work_size) {
  ig(kInputPhase) = 1;
  refuse_unbuilt_commands();
  // Maps and tables first: curves and functions may look them up.
  init_map_store_();
  init_table_store_();
  init_load_curve_();
  init_path_store_();
  time_command();
  output_command();
  if (ig(kInputErrorFlag) > 0) {
    gpu_destroy_();
    stop_code_(2);
  }
  // A check run that writes the initial state ends once the (empty) mesh exists.
  if (ig(kCheckRunFlag) == 1 && ig(kCheckRunOptionBitFirst + 1) == 1 &&
      ig(kCheckRunOptionBitFirst + 2) == 0)
    stop_code_(0);
  work_size = 6 * ig(kNodeCount) + 3;
  ig(kInputPhase) = 0;
  gpu_create_();
}

// placeholder: restart dumps cannot be read yet, so there is nothing to rebuild.
void process_input_data_dump_() {
  gpu_create_();
}
