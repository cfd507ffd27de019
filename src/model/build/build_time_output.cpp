// TIME and OUTPUT settings of the model build, with their checks, defaults and
// info-file echoes. Both refer to curves and functions, so they run once the
// curve store exists.
#include <cmath>

#include "build_internal.h"
#include "curves.h"
#include "globals.h"
#include "keyword_ids.h"
#include "logs.h"
#include "messages.h"

namespace {

// Each of the two builders reads its card into locals, swaps blank (zero) entries for defaults,
// stores the result in the global words and echoes it to the info file. Curve and function IDs are
// turned into internal indices at the end of each builder, after the echo, so the echo shows the
// IDs as given in the deck. The time settings must be built before the output settings, because
// the default output intervals and the dump check read the start and termination times stored by
// the first builder.
void stop_on_field(int32_t keyword_id, int32_t field, int32_t message) {
  error0_(keyword_id, 1, 0, field, message, 1);
}

// Function IDs arrive as reals; rounding to the nearest integer keeps a value such as 11.9999 from
// being cut to 11.
int32_t rounded(double v) {
  return static_cast<int32_t>(std::lround(v));
}

// Internal index of a curve or function ID; message 10 against the field when
// it is unknown.
int32_t curve_index(int32_t id, int32_t keyword_id, int32_t field) {
  // ID 0 means that no curve was given: it passes through without a lookup or an error, and index
  // 0 is stored.
  if (id == 0) return 0;
  const int32_t index = curve_u2i_(id, 0);
  if (index <= 0) stop_on_field(keyword_id, field, kMsgInvalidCurveFunctionId);
  return index;
}

// The default result and ASCII intervals: one rule with or without OUTPUT.
double default_interval(double divisor) {
  // Example: a run from 0 to 0.02 gives 2e-4 with divisor 100 and 2e-5 with divisor 1000.
  return (rg(kTerminationTime) - rg(kStartTime)) / divisor;
}

void heading(std::string_view text) {
  write_iinfo_(text, 0, static_cast<int32_t>(text.size()), 0);
  write_blank_();
}

}  // namespace

// A function ID given for the end time, the smallest step or the largest step takes the place of
// the constant in the same field, so the sign and order checks of that constant are skipped.
void build_time_command() {
  const int32_t commands = command_count(kKeywordTime);
  if (commands > 1) error0_(kKeywordTime, 2, 0, 0, kMsgMultipleCommandsNotAllowed, 1);
  // The end time starts from the stored global value, so without a command the same value is
  // written back. The other initial values are the defaults for a deck without the command.
  double t_end = rg(kTerminationTime), sf = 0.9, dt_min = 0.0, dt_max = 1e10, ms_max = 1e20,
         t_start = 0.0;
  int32_t step_curve = 0, termination = 0, min_function = 0, max_function = 0;
  if (commands == 1) {
    step_curve = command_integer(kKeywordTime, 1);
    t_end = command_real(kKeywordTime, 1);
    sf = command_real(kKeywordTime, 2);
    dt_min = command_real(kKeywordTime, 3);
    dt_max = command_real(kKeywordTime, 4);
    ms_max = command_real(kKeywordTime, 5);
    t_start = command_real(kKeywordTime, 6);
    // The function slots carry the numbers of the real fields they replace: 1 for the end time, 3
    // for the smallest step and 4 for the largest.
    termination = rounded(command_function(kKeywordTime, 1));
    min_function = rounded(command_function(kKeywordTime, 3));
    max_function = rounded(command_function(kKeywordTime, 4));
    // A run can only go forward in time from its start.
    if (termination == 0 && t_end < 0.0) stop_on_field(kKeywordTime, 1, kMsgInvalidValue);
    // Equal start and end times pass.
    if (termination == 0 && t_start > t_end) stop_on_field(kKeywordTime, 6, kMsgInvalidValue);
    if (min_function == 0 && dt_min < 0.0)
      stop_on_field(kKeywordTime, 3, kMsgNegativeMassScalingTimeStep);
    ig(kTimeStepCurve) = curve_index(step_curve, kKeywordTime, 6);
    // A zero counts as blank. It is replaced before the checks below, so they see the value the
    // run will use.
    if (sf == 0.0) sf = 0.9;
    if (dt_max == 0.0) dt_max = 1e10;
    if (ms_max == 0.0) ms_max = 1e20;
    // A factor above 1 only raises an attention: 1.2 is reported and then used as given. The 35 is
    // the length of the text with its trailing blank and must follow any change of wording.
    if (sf > 1.0) {
      write_rattention_("Suspicious time step scale factor: ", sf, 35, 12);
      attention_raise_(attention::kSuspiciousTimeStepScale);
    }
    if (sf < 0.0) stop_on_field(kKeywordTime, 2, kMsgNegativeTimeStepScaleFactor);
    if (max_function == 0 && dt_max < 0.0)
      stop_on_field(kKeywordTime, 4, kMsgNegativeMaximumTimeStepSize);
  } else {
    // Without TIME the termination time keeps its default of 0: the run
    // writes its initial state and ends.
    ig(kTimeStepCurve) = 0;
    write_rattention_("No *TIME command given, termination time: ", t_end, 42, 12);
    write_battention_();
    attention_raise_(attention::kNoTimeCommand);
  }
  rg(kTerminationTime) = t_end;
  rg(kTimeStepScaleFactor) = sf;
  rg(kTimeStepMin) = dt_min;
  rg(kTimeStepMax) = dt_max;
  rg(kMassScalingLimit) = ms_max;
  rg(kStartTime) = t_start;
  // The clock starts at the start time, not at zero.
  rg(kCurrentTime) = t_start;

  heading("[ TIME ]");
  if (termination != 0)
    write_iinfo_(info_label("  Termination function"), termination, kInfoLabelWidth, 1);
  else
    write_rinfo_(info_label("  Termination time"), t_end, kInfoLabelWidth);
  write_rinfo_(info_label("  Time step scale factor"), sf, kInfoLabelWidth);
  if (min_function != 0)
    write_iinfo_(info_label("  Minimum time step function"), min_function, kInfoLabelWidth, 1);
  else
    write_rinfo_(info_label("  Minimum allowed time step"), dt_min, kInfoLabelWidth);
  if (max_function != 0)
    write_iinfo_(info_label("  Maximum time step function"), max_function, kInfoLabelWidth, 1);
  else
    write_rinfo_(info_label("  Maximum allowed time step"), dt_max, kInfoLabelWidth);
  write_rinfo_(info_label("  Maximum mass scaling factor"), ms_max, kInfoLabelWidth);
  write_rinfo_(info_label("  Start time"), t_start, kInfoLabelWidth);
  write_blank_();

  ig(kTerminationCurve) = curve_index(termination, kKeywordTime, 1);
  ig(kMinTimeStepFunction) = curve_index(min_function, kKeywordTime, 3);
  ig(kMaxTimeStepFunction) = curve_index(max_function, kKeywordTime, 4);
  // With a termination function the constant end time is moved out of reach, after the echo. The
  // output settings built next see 1e20 as the end time.
  if (termination != 0) rg(kTerminationTime) = 1e20;
}

// The words set below are reset first, so a deck without the command still leaves them defined. A
// state command further down then has the last word on the restart selection.
void build_output_command() {
  const int32_t commands = command_count(kKeywordOutput);
  if (commands > 1) error0_(kKeywordOutput, 2, 0, 0, kMsgMultipleCommandsNotAllowed, 1);
  double result = 0.0, ascii = 0.0, dump = 0.0;
  int32_t functions[3] = {0, 0, 0};
  ig(kRestartPartSelection) = 0;
  ig(kRestartPartId) = 0;
  for (int k = 0; k < kRestartOptionCount; ++k) ig(kRestartOptionFirst + k) = 0;
  ig(kMaxDumpFiles) = 9;
  ig(kFragmentListOutput) = 0;
  ig(kParticleSetupOptionB) = 0;
  ig(kDumpBeyondEnd) = 0;
  ig(kOutputOption1) = 0;
  ig(kOutputOption2) = 0;
  ig(kOutputAllPoints) = 0;
  if (commands == 1) {
    for (int k = 0; k < 3; ++k) functions[k] = rounded(command_function(kKeywordOutput, k + 1));
    result = command_real(kKeywordOutput, 1);
    ascii = command_real(kKeywordOutput, 2);
    dump = command_real(kKeywordOutput, 3);
    ig(kFragmentListOutput) = rounded(command_real(kKeywordOutput, 4));
    // The same option word as the particle and SPH set-ups read it: its bit
    // of value 2 asks a solid SPH model for the fragment table at the end.
    ig(kParticleSetupOptionB) = ig(kFragmentListOutput);
    const double intervals[3] = {result, ascii, dump};
    for (int k = 0; k < 3; ++k)
      if (functions[k] == 0 && intervals[k] < 0.0)
        stop_on_field(kKeywordOutput, k + 1, kMsgNegativeOutputInterval);
    for (int field = 1; field <= 2; ++field) {
      const int32_t v = command_integer(kKeywordOutput, field);
      if (v < 0 || v > 2) stop_on_field(kKeywordOutput, field, kMsgInvalidValue);
    }
    ig(kOutputOption1) = command_integer(kKeywordOutput, 1);
    ig(kOutputOption2) = command_integer(kKeywordOutput, 2);
    ig(kRestartPartSelection) = command_integer(kKeywordOutput, 3);
    ig(kRestartPartId) = command_integer(kKeywordOutput, 4);
    const int32_t dumps = command_integer(kKeywordOutput, 5);
    // Only 1 to 8 are kept: 5 stays 5, while 0, -1 and 12 all become 9.
    ig(kMaxDumpFiles) = dumps <= 0 || dumps > 8 ? 9 : dumps;
    // A compress flag that is already set wins; the card is read only when the flag is still 0.
    if (ig(kCompressFlag) == 0) ig(kCompressFlag) = command_integer(kKeywordOutput, 6);
    ig(kOutputAllPoints) = command_integer(kKeywordOutput, 7);
    // This compares the interval as entered. A blank one is still 0 here, so its later default of
    // 1e20 does not set the flag.
    if (dump > rg(kTerminationTime)) ig(kDumpBeyondEnd) = 1;
  }
  rg(kResultInterval) = result == 0.0 ? default_interval(100.0) : result;
  rg(kAsciiInterval) = ascii == 0.0 ? default_interval(1000.0) : ascii;
  rg(kDumpInterval) = dump == 0.0 ? 1e20 : dump;

  if (command_count(kKeywordOutputState) > 1)
    error0_(kKeywordOutputState, 2, 0, 0, kMsgMultipleCommandsNotAllowed, 1);
  if (command_count(kKeywordOutputState) == 1) {
    // Both words are overwritten even when the state command leaves them at 0, so its selection
    // replaces the one from the output card. The restart options follow from the third integer on.
    ig(kRestartPartSelection) = command_integer(kKeywordOutputState, 1);
    ig(kRestartPartId) = command_integer(kKeywordOutputState, 2);
    for (int k = 0; k < kRestartOptionCount; ++k)
      ig(kRestartOptionFirst + k) = command_integer(kKeywordOutputState, k + 3);
  }

  heading("[ OUTPUT ]");
  constexpr std::string_view kIntervalLabels[3] = {
      "  Global output interval", "  ASCII output interval", "  Dump file output interval"};
  constexpr std::string_view kFunctionLabels[3] = {
      "  Global output function ID", "  ASCII output function ID", "  Dump output function ID"};
  // Read back after the defaults are applied, so the echo shows the intervals in effect.
  const double intervals[3] = {rg(kResultInterval), rg(kAsciiInterval), rg(kDumpInterval)};
  for (int k = 0; k < 3; ++k) {
    if (functions[k] != 0)
      write_iinfo_(info_label(kFunctionLabels[k]), functions[k], kInfoLabelWidth, 1);
    else
      write_rinfo_(info_label(kIntervalLabels[k]), intervals[k], kInfoLabelWidth);
  }
  write_cinfo_(info_label("  Fragment list output"), ig(kFragmentListOutput) >= 1 ? "yes" : "no",
               kInfoLabelWidth, ig(kFragmentListOutput) >= 1 ? 3 : 2);
  const int32_t selection = ig(kRestartPartSelection);
  // Selections other than 0, 6, 7 and 100 write no line.
  if (selection == 0 || selection == 7)
    write_iinfo_(info_label("  Part set in restart file"), ig(kRestartPartId), kInfoLabelWidth, 1);
  else if (selection == 6)
    write_iinfo_(info_label("  Part ID in restart file"), ig(kRestartPartId), kInfoLabelWidth, 1);
  else if (selection == 100)
    write_iinfo_(info_label("  All parts in restart file"), 0, kInfoLabelWidth, 0);
  write_blank_();

  constexpr int kWords[3] = {kResultIntervalCurve, kAsciiIntervalCurve, kDumpIntervalCurve};
  // Slot k belongs to field k + 1, which an unknown ID is reported against.
  for (int k = 0; k < 3; ++k) ig(kWords[k]) = curve_index(functions[k], kKeywordOutput, k + 1);
}
