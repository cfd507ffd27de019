// The command recogniser: the input-line store split into commands, each
// handed to the card reader with its keyword's layout and options, with the
// unit-conversion blocks, parameter commands, ~repeat counter lines, the
// include-transformation list and the restart rule in between.

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "deck_expressions.h"
#include "deck_reader.h"
#include "deck_text.h"
#include "expressions.h"
#include "fortio.h"
#include "globals.h"
#include "input_lines.h"
#include "keyword_directory.h"
#include "messages.h"
#include "model_entry.h"
#include "text.h"
#include "units.h"
#include "units_system.h"
#include "util.h"

namespace dt = deck_text;

namespace {

constexpr int kLine = 160;

// The note of an invalid command line: the unknown keyword quoted, or the
// start of a line that is neither a command nor a comment.
std::string unknown_line_note(std::string_view line) {
  std::string_view text = trim_blanks(line);
  constexpr size_t kShown = 60;
  if (!text.empty() && text.front() == '*') {
    const size_t end = text.find_first_of(" ,\t");
    return "Unknown command \"" + std::string(text.substr(0, std::min(end, kShown))) + "\"";
  }
  return "Not a command, a comment or a blank line: \"" + std::string(text.substr(0, kShown)) +
         "\"";
}

// The stack of open ~CONVERT_FROM blocks: the unit system of each, the
// innermost last.
struct UnitBlocks {
  std::vector<int32_t> systems;
  // The unit system of the text being read for the card reader: the
  // innermost block's, 0 when none is open.
  int32_t input() const { return systems.empty() ? 0 : systems.back(); }
};

class CommandReader {
 public:
  void run();

 private:
  void next() {
    read_input_line_(line_.text, line_.file_index, line_.line_number, line_.width_flag);
  }
  [[noreturn]] void invalid_command(int32_t command_id, int32_t message) {
    if (message == kMsgNoText) error_note_(unknown_line_note(line_.view()));
    error0_(kMessageKeywordInvalidCommand, command_id, line_.file_index, line_.line_number, message,
            1);
    stop_code_(1);
  }
  void open_block();
  void close_block();
  void parameter_command(int32_t scope_kind);
  void repeat_cycle_line();
  void command(const KeywordEntry& entry);
  void restart_rule(const KeywordEntry& entry);

  DeckLine line_;
  UnitBlocks blocks_;
  TransformList transforms_;
  std::vector<int32_t> open_transforms_;  // TRANSFORM ordinals not yet ended
  int32_t progress_ = 2;
  KeywordCall call_;
};

void CommandReader::run() {
  next();
  for (;;) {
    const std::string_view text = line_.view();
    if (dt::starts_with(text, "~CONVERT_FROM") || dt::starts_with(text, "~convert_from")) {
      open_block();
      continue;
    }
    if (dt::starts_with(text, "~END_CONVERT") || dt::starts_with(text, "~end_convert")) {
      close_block();
      continue;
    }
    if (text[0] != '*') {
      if (text[0] == '#' || text[0] == '$' || dt::is_blank(text)) {
        next();
        continue;
      }
      invalid_command(0, kMsgNoText);
    }
    const KeywordLookup found = find_keyword_(text);
    switch (found.action) {
      case KeywordAction::kParameter:
        parameter_command(found.scope_kind);
        continue;
      case KeywordAction::kSkip:
        next();
        continue;
      case KeywordAction::kEnd:
        return;
      case KeywordAction::kRepeatCycle:
        repeat_cycle_line();
        continue;
      case KeywordAction::kObsolete:
        invalid_command(found.command_id, found.message);
      case KeywordAction::kCommand:
        command(*found.entry);
        continue;
      default:
        invalid_command(found.command_id, kMsgNoText);
    }
  }
}

void CommandReader::open_block() {
  int32_t code = 0;
  convert_unit_system_types_(line_.view(), code, kLine, line_.file_index, line_.line_number);
  blocks_.systems.push_back(code);
  ig(kInputUnitSystem) = code;
  next();
}

// A block end without an open block changes nothing.
void CommandReader::close_block() {
  next();
  if (!blocks_.systems.empty()) blocks_.systems.pop_back();
  ig(kInputUnitSystem) = blocks_.systems.empty() ? ig(kModelUnitSystem) : blocks_.systems.back();
}

void CommandReader::parameter_command(int32_t scope_kind) {
  error_code_(kMessageKeywordSilent, 1, line_.file_index, line_.line_number);
  define_variable_(line_.text, 1, transforms_.index(), blocks_.input(), scope_kind,
                   line_.file_index, line_.line_number);
}

void CommandReader::repeat_cycle_line() {
  set_repeat_cycle_from_line_(line_.view(), line_.file_index, line_.line_number);
  next();
}

// A deck read for a restart from a dump may hold only a few commands.
void CommandReader::restart_rule(const KeywordEntry& entry) {
  if (dump_flag_ != 1 || entry.restart) return;
  const std::string shown =
      deck_text::printable(std::string_view(line_.text.data(), line_.text.size()));
  for (int unit : {kUnitScreen, kUnitInfo}) {
    if (unit == kUnitInfo && ig(kLogFilesFlag) != 1) continue;
    if (unit == kUnitScreen) unit_write_line(unit, " " + shown);
    unit_write_line(unit, " Error: command not allowed during restart");
  }
  unit_flush(kUnitScreen);
  stop_code_(1);
}

void CommandReader::command(const KeywordEntry& entry) {
  const int32_t sub_id = keyword_sub_id(entry, scope_data_.current, blocks_.input());
  keyword_call_from_entry_(entry, sub_id, call_);
  const int32_t kw = entry.keyword_id;
  if (kw == kKeywordTransform) {
    const int32_t u = keyword_command_count(kKeywordTransform) + 1;
    transforms_.entries.push_back(u);
    open_transforms_.push_back(u);
  } else if (kw == kKeywordTransformEnd) {
    // The most recent transformation still open ends; 0 when none is open.
    transforms_.entries.push_back(open_transforms_.empty() ? 0 : -open_transforms_.back());
    if (!open_transforms_.empty()) open_transforms_.pop_back();
  }
  restart_rule(entry);
  if (keyword_name_refused_(entry.name))
    note_refused_command_(entry.name, kw, keyword_command_count(kw) + 1);
  // The rows of a table are compiled as table rows (quoted cells kept apart).
  if (kw == kKeywordTable) ig(kQuoteBlanking) = 1;
  read_keyword_2_(call_, line_, progress_, blocks_.input(), transforms_);
  ig(kQuoteBlanking) = 0;
  if (kw == kKeywordTransform)
    update_transformation_(transforms_.entries, transforms_.index(), transforms_.states_built,
                           transforms_.title_prefix, transforms_.offsets);
}

}  // namespace

void read_keyword_() {
  ig(kParameterCount) = 1;
  ig(kInputUnitSystem) = ig(kModelUnitSystem);
  ig(kInputLineCursor) = 0;
  CommandReader reader;
  reader.run();
}
