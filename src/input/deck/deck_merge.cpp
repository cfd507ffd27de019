// The deck merge: the input files and their include files read line by line
// into the input-line store, with comment blocks, skip regions, the "~"
// directives, the card rewrite and the conversions of single commands done on
// the way; ends with the "*END" line and the "[ INPUT FILES ]" report.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "database.h"
#include "deck_expressions.h"
#include "deck_merge_internal.h"
#include "deck_reader.h"
#include "deck_store.h"
#include "deck_text.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "input_lines.h"
#include "keyword_line_buffer.h"
#include "keyword_positions.h"
#include "logs.h"
#include "messages.h"
#include "units.h"
#include "units_system.h"
#include "util.h"
#include "zeklib.h"

namespace dt = deck_text;

namespace {

constexpr int kLine = 160;
constexpr int32_t kDebugLevelAll = 999;

// The text of columns 2..80 equals the word (the rest blank).
bool name_is(std::string_view line, std::string_view word) {
  return dt::columns(line, 2, 1 + static_cast<int32_t>(word.size())) == word &&
         dt::is_blank(dt::columns(line, 2 + static_cast<int32_t>(word.size()), 80));
}

}  // namespace

// ---- Start and end -------------------------------------------------------------------

void DeckMerge::start() {
  reset_input_line_store_();
  text_room_ = {};
  record_room_ = {};
  ig(kConcealLevel) = 0;
  ig(kInputUnitSystem) = 0;
  scope_data_ = {};
  create_field_unit_tables_();
  line_counts_.assign(1, 0);
  library_id_offset_ = ig(kGeneratedIdBase);
}

int32_t& DeckMerge::line_count(int32_t file_index) {
  if (file_index < 0) file_index = 0;
  if (static_cast<size_t>(file_index) >= line_counts_.size())
    line_counts_.resize(static_cast<size_t>(file_index) + 1, 0);
  return line_counts_[static_cast<size_t>(file_index)];
}

void DeckMerge::store(std::string_view text, int32_t file_index, int32_t line_number,
                      int32_t width) {
  reserve_line_room();
  write_input_line_(text, file_index, line_number, width, repeat_depth_, kLine);
}

void DeckMerge::store_packed(std::string_view packed, int32_t file_index, int32_t line_number,
                             int32_t width) {
  reserve_line_room();
  write_packed_input_line_(packed, file_index, line_number, width, repeat_depth_);
}

void DeckMerge::reserve_line_room() {
  const int32_t store = repeat_depth_ == 0 ? kInputLineStore : kRepeatLineStore;
  // The line stores are the largest arrays of the reading: they grow by an
  // eighth, at most 1 MiB (only the arrays of later slots, small while the
  // deck is merged, move at each growth). Their room is looked up only when
  // the room known runs out (a stored line takes at most twice its 160
  // columns).
  constexpr int64_t kLineStoreShare = 8;
  constexpr int64_t kLargestTextGrowth = int64_t{1} << 20;
  constexpr int64_t kLargestRecordGrowth = kLargestTextGrowth / 4;
  constexpr int64_t kLineBytes = 2 * kLine;
  const size_t r = store == kInputLineStore ? 0 : 1;
  if (text_room_[r] < kLineBytes || record_room_[r] < kLineRecordWords) {
    const slot::C texts = db_sub(slot::ip_ckey, store);
    const slot::I records = db_sub(slot::ip_ikey, store);
    deck_store::reserve_bounded(kPoolC, texts, kLineBytes, kLineStoreShare, kLargestTextGrowth);
    deck_store::reserve_bounded(kPoolI, records, kLineRecordWords, kLineStoreShare,
                                kLargestRecordGrowth);
    text_room_[r] = db_capacity(kPoolC, texts) - db_filled_length(kPoolC, texts);
    record_room_[r] = db_capacity(kPoolI, records) - db_filled_length(kPoolI, records);
  }
  text_room_[r] -= kLineBytes;
  record_room_[r] -= kLineRecordWords;
}

void DeckMerge::merge_command_line_file(std::string_view name, std::string_view directory) {
  const std::string path(trim_blanks(name));
  directory_ = std::string(trim_blanks(directory));
  local_ = {};
  // Every command-line file has its own entry in the file list, so that
  // messages name the file a line came from.
  const int32_t index = add_file(path, 0, 0);
  if (first_file_index_ == 0) first_file_index_ = index;
  std::string_view fault = deck_file_fault_(path);
  if (fault.empty() && !open_level(path, index)) fault = kFileNotReadable;
  if (!fault.empty()) {
    // A file that is there but cannot be read as a deck says why.
    std::string text = "Error: can not find input file " + dt::printable(path);
    if (fault != kFileMissing) text += " (" + std::string(fault) + ")";
    list_write(kUnitScreen, text);
    if (unit_is_open(kUnitInfo)) list_write(kUnitInfo, text);
    stop_code_(1);
  }
  MergeLine line;
  while (!levels_.empty()) {
    if (!next_line(line)) {
      end_of_file();
      continue;
    }
    process(line);
  }
}

void DeckMerge::finish() {
  store("*END", first_file_index_, line_count(first_file_index_), 0);
  // The room the line stores kept for growth goes back to the pools, for the
  // keyword store that the card reader fills next; the repeat-body store,
  // replayed into the input-line store, is emptied.
  {
    const slot::C text = db_sub(slot::ip_ckey, kInputLineStore);
    const slot::I records = db_sub(slot::ip_ikey, kInputLineStore);
    db_expand(text, -(db_capacity(kPoolC, text) - db_filled_length(kPoolC, text)));
    db_expand(records, -(db_capacity(kPoolI, records) - db_filled_length(kPoolI, records)));
  }
  release_repeat_line_store_();
  for (int32_t level = 1; level <= kRepeatLevels; ++level) repeat_cycle_(level) = 0;

  write_iinfo_("[ INPUT FILES ]", 0, 15, 0);
  write_blank_();
  list_write(kUnitScreen, "Input files:");
  const int64_t files = db_filled_length(kPoolC, slot::ip_file_list) / kInputFileEntryWidth;
  std::map<std::string, int32_t> count;
  std::vector<std::string> names;
  for (int32_t f = 1; f <= files; ++f) {
    const int64_t first = (static_cast<int64_t>(f) - 1) * kInputFileEntryWidth + 1;
    const std::string name = std::string(trim_right_blanks(
        std::string_view(&db_at(slot::ip_file_list, first), kInputFileEntryWidth)));
    names.push_back(name);
    ++count[name];
  }
  for (size_t k = 0; k < names.size(); ++k) {
    const std::string& name = names[k];
    if (count[name] == 0) {
      // A repeat of an earlier file: marked in the working copy.
      const int64_t first = static_cast<int64_t>(k) * kInputFileEntryWidth + 1;
      if (first <= db_filled_length(kPoolC, slot::ip_file_list2))
        db_at(slot::ip_file_list2, first) = '*';
      continue;
    }
    std::string shown = dt::printable(name);
    if (count[name] > 1) shown += " [" + std::to_string(count[name]) + "]";
    count[name] = 0;
    write_cinfo_("  ", shown, 2, static_cast<int32_t>(shown.size()));
    unit_write_line(kUnitScreen, " " + shown);
  }
  write_blank_();
  const std::string folder = output_folder_prefix();
  if (!folder.empty()) {
    write_iinfo_("[ OUTPUT FOLDER ]", 0, 17, 0);
    write_blank_();
    write_cinfo_("  ", folder, 2, static_cast<int32_t>(folder.size()));
    write_blank_();
  }
}

// ---- Lines ------------------------------------------------------------------------------

bool DeckMerge::next_line(MergeLine& line) {
  OpenDeckFile& file = top();
  line.file_index = file.file_index;
  line.from_line_buffer = false;
  int32_t waiting = 0;
  zeklib_object_get_buffer_size_(waiting);
  if (waiting > 0 && buffer_aside_levels_ == 0) {
    int32_t long_line = 0;
    zeklib_object_read_line_(line.text, long_line);
    adjust_left_(line.text);
    line.width = long_line;
    line.line_number = line_count(file.file_index);
    line.from_line_buffer = true;
    return true;
  }
  int32_t& counter = line_count(file.file_index);
  if (file.buffer_mode == 0) peek_line_safe_(file.file, kLine, file.file_index, counter + 1);
  int32_t end = 0;
  read_line_(line.text, file.file, file.buffer_mode, file.buffer_index, file.buffer_end, end,
             counter, line.width);
  line.line_number = counter;
  return end == 0;
}

// ---- Classification -----------------------------------------------------------------------

void DeckMerge::process(MergeLine& line) {
  const char first = line.text[0];
  if (first == '{') {
    braces_.push_back({line.file_index, line.line_number,
                       std::string(trim_right_blanks(line.view().substr(0, 80)))});
    return;
  }
  if (first == '}') {
    if (braces_.size() > top().brace_depth) braces_.pop_back();
    return;
  }
  const bool in_comment = !braces_.empty();
  if (first == '~') convert_from_upper_to_lower_case_(line.text, kLine);

  // Conditional directives are followed inside comment blocks and dropped
  // branches too, so that their nesting stays balanced; a comment block inside
  // a recorded loop body is dropped whole.
  if (in_comment && repeat_depth_ > 0) return;
  error_code_(kMessageKeywordParameter, 1, line.file_index, line.line_number);
  conditionals_.floor = top().if_depth;
  int32_t handled = 0;
  check_if_statement_(line.text, conditionals_, repeat_depth_, line.file_index, line.line_number,
                      handled);
  if (handled == 1 || in_comment || conditionals_.skip) return;
  if (first == '*') skip_region_ = false;
  if (first == '!' || first == '@') skip_region_ = true;
  if (skip_region_) return;

  if (first == '~') {
    if (merge_directive(line)) return;
    modes_.table = 0;
    modes_.element_solid = modes_.shell_thickness = false;
    modes_.parameter = -1;
    modes_.function_cards = 0;
    return data_card(line, true);
  }
  if (first == '*') return keyword_line(line);
  data_card(line, false);
}

// The directives the merge runs itself; true when the line was one.
bool DeckMerge::merge_directive(const MergeLine& line) {
  const std::string_view text = line.view();
  if (dt::starts_with(text, "~echo")) {
    echo_on();
  } else if (dt::starts_with(text, "~end_echo")) {
    echo_level_ = std::max(echo_level_ - 1, 0);
  } else if (dt::starts_with(text, "~secret") || dt::starts_with(text, "~conceal")) {
    ++ig(kConcealLevel);
  } else if (dt::starts_with(text, "~end_secret") || dt::starts_with(text, "~end_conceal")) {
    ig(kConcealLevel) = std::max(ig(kConcealLevel) - 1, 0);
  } else if (dt::starts_with(text, "~repeat ")) {
    open_repeat(line);
  } else if (dt::starts_with(text, "~end_repeat")) {
    close_repeat(line);
  } else if (dt::is_whole(text, "~begin_scope") || dt::is_whole(text, "~end_scope")) {
    // A scope directive of a loop body opens its scope again in every cycle.
    if (repeat_depth_ > 0) store(line);
    if (dt::is_whole(text, "~begin_scope"))
      open_scope_();
    else
      close_scope_();
  } else {
    return false;
  }
  return true;
}

// The first "~echo" of a run creates the command-echo file.
void DeckMerge::echo_on() {
  if (echo_level_ < 0) {
    echo_level_ = 0;
    for (int k = 1; k <= kFileNameSlots; ++k) {
      const std::string name = file_name_slot(k);
      if (name.size() >= 15 && name.substr(name.size() - 15) == "_command_file.k") {
        if (std::FILE* f = std::fopen(name.c_str(), "a")) std::fclose(f);
        break;
      }
    }
  }
  ++echo_level_;
}

// "~repeat <count>": a loop whose body is recorded up to its "~end_repeat".
void DeckMerge::open_repeat(const MergeLine& line) {
  const std::string_view text = line.view();
  const std::string_view count = dt::columns(text, 9, 88);
  if (dt::is_blank(count) || repeat_depth_ >= kRepeatLevels) {
    const std::string shown = dt::printable(trim_right_blanks(text));
    error2_(kMessageKeywordInputFile, 1, line.file_index, line.line_number,
            kMsgInvalidRepeatArgument, 1, shown, 1, static_cast<int32_t>(shown.size()));
    stop_code_(1);
  }
  if (repeat_depth_ == 0) repeats_.clear();
  ++repeat_depth_;
  RepeatRecord record;
  record.first_line = ig(kRepeatLineCount) + 1;
  record.last_line = record.first_line - 1;
  record.depth = repeat_depth_;
  record.file_index = line.file_index;
  record.line_number = line.line_number;
  record.count = std::string(count);
  repeats_.push_back(std::move(record));
}

// "~end_repeat" closes the innermost open loop of this file; the outermost
// loop is replayed at once.
void DeckMerge::close_repeat(const MergeLine& line) {
  if (repeat_depth_ <= top().repeat_depth) {
    const std::string shown = dt::printable(trim_right_blanks(line.view()));
    error2_(kMessageKeywordInputFile, 1, line.file_index, line.line_number, kMsgUnclosedRepeatLoop,
            1, shown, 1, static_cast<int32_t>(shown.size()));
    stop_code_(1);
  }
  repeat_cycle_(repeat_depth_) = 0;
  for (auto it = repeats_.rbegin(); it != repeats_.rend(); ++it) {
    if (!it->open) continue;
    it->open = false;
    it->last_line = ig(kRepeatLineCount);
    break;
  }
  --repeat_depth_;
  if (repeat_depth_ > 0) return;
  const RepeatTable loops = std::move(repeats_);
  repeats_.clear();
  write_repeat_(loops, 0);
}

void DeckMerge::keyword_line(MergeLine& line) {
  const std::array<int32_t, kLine> no_protection{};
  convert_from_lower_to_upper_case_(line.text, kLine, no_protection);
  line.width = 0;
  const std::string_view text = line.view();
  modes_.end_all();
  if (dt::is_whole(text, "*DEBUG")) ig(kDebugWord) = kDebugLevelAll;
  if (dt::is_whole(text, "*TABLE")) {
    modes_.table = 1;
  } else if (dt::starts_with(text, "*ELEMENT_SOLID")) {
    modes_.element_solid = true;
    solid_memory_ = 0;
    return;
  } else if (dt::starts_with(text, "*ELEMENT_SHELL_THICKNESS")) {
    modes_.shell_thickness = true;
    return store("*ELEMENT_SHELL", line.file_index, line.line_number, 0);
  } else if (dt::starts_with(text, "*INCLUDE")) {
    return include(line);
  } else if (name_is(text, "FUNCTION")) {
    modes_.function_cards = 1;
  } else if (name_is(text, "PARAMETER_GLOBAL")) {
    modes_.parameter = 1;
  } else if (name_is(text, "PARAMETER_DEFAULT")) {
    modes_.parameter = 2;
  } else if (dt::columns(text, 2, 10) == "PARAMETER" && dt::column(text, 11) == ' ') {
    modes_.parameter = 0;
  } else if (name_is(text, "OPTIMIZATION_GA")) {
    modes_.optimisation = 0;
  } else if (dt::columns(text, 2, 4) == "END" && dt::column(text, 5) == ' ') {
    return end_of_file();
  } else if (dt::starts_with(text, "*MAT_USER_PYTHON")) {
    modes_.module = 0;
  } else if (dt::starts_with(text, "*SCRIPT_PYTHON_CODE")) {
    modes_.module = 2;
  } else if (dt::starts_with(text, "*SCRIPT_PYTHON")) {
    modes_.module = 1;
  } else if (dt::starts_with(text, "*MAT_LIBRARY")) {
    return material_library(line);
  }
  store(line);
}

void DeckMerge::data_card(MergeLine& line, bool directive) {
  const std::string_view text = line.view();
  const char first = text[0];
  if (!directive && (first == '#' || first == '$')) return;
  const size_t first_used = text.find_first_not_of(' ');
  const std::string_view lead =
      first_used == std::string_view::npos ? std::string_view{} : text.substr(first_used, 1);
  const bool quoted = lead == "\"";
  // After *FUNCTION only the first card is rewritten; the later ones carry
  // the function's expression.
  if (modes_.function_cards != 0 && !quoted && lead != "#") ++modes_.function_cards;
  if (modes_.optimisation >= 0 && !quoted) {
    ++modes_.optimisation;
    if (modes_.optimisation >= 3 && !directive)
      define_optimization_variable_(line.text, line.file_index, line.line_number);
  }
  if (!directive && modes_.element_solid) return solid_card(line);
  if (!directive && modes_.shell_thickness) {
    store(text, line.file_index, line.line_number, 0);
    // The thickness card that follows is dropped; a file that ends here ends.
    MergeLine thickness;
    if (!next_line(thickness)) end_of_file();
    return;
  }
  if (!directive && modes_.parameter >= 0 && repeat_depth_ == 0) {
    error_code_(kMessageKeywordParameter, 1, line.file_index, line.line_number);
    int32_t file = line.file_index, number = line.line_number;
    std::array<char, kLine> card = line.text;
    define_variable_(card, 0, 0, ig(kInputUnitSystem), modes_.parameter, file, number);
  }
  if (modes_.parameter < 0 && modes_.optimisation < 0 && modes_.module < 0 &&
      modes_.function_cards <= 2)
    rewrite_card_(line.text);
  if (!directive && modes_.module >= 1) python_module(line);
  store(line);
  if (!directive && modes_.table > 0 && !quoted && lead != "#") table_card(line);
}

void DeckMerge::table_card(const MergeLine& line) {
  error_code_(kKeywordTable, 0, 0, 0);
  std::array<double, 16> values{};
  int32_t count = 0;
  evaluate_expression_list_(line.text, 1, kLine, values, count, 0);
  // A cell that is not a finite number (1e400) is refused with the row.
  for (int32_t k = 0; k < std::min<int32_t>(count, 16); ++k)
    if (!std::isfinite(values[static_cast<size_t>(k)])) {
      const std::string shown = dt::printable(trim_right_blanks(line.view()));
      error2_(kKeywordTable, 0, 0, 0, kMsgInvalidExpression, 1, shown, 1,
              static_cast<int32_t>(shown.size()));
      stop_code_(1);
    }
  if (modes_.table == 1) {
    ++ig(kTableCount);
    const int32_t rows = static_cast<int32_t>(db_filled_length(kPoolR, slot::ip_table_val) / 16);
    const int32_t entry[4] = {static_cast<int32_t>(std::lround(values[0])),
                              static_cast<int32_t>(std::lround(values[1])), rows, rows};
    db_append(slot::ip_table_idata, entry);
    modes_.table = 2;
    return;
  }
  db_append(slot::ip_table_val, values);
  const int64_t end = db_filled_length(kPoolI, slot::ip_table_idata);
  if (end >= 4)
    db_at(slot::ip_table_idata, end) =
        static_cast<int32_t>(db_filled_length(kPoolR, slot::ip_table_val) / 16);
}

// Nothing of an element card may stand past its last field: a node ID
// running past its eight columns would be cut into another node's ID.
void DeckMerge::refuse_solid_text_past_fields(const MergeLine& line, int32_t format_class,
                                              int32_t fields) {
  const std::string_view text = line.view();
  const int32_t column = solid_text_past_fields_(text, format_class, fields);
  if (column == 0) return;
  const bool cut = format_class == 1 && column == 8 * fields + 1 && text[column - 2] != ' ';
  const int32_t field = cut ? fields : fields + 1;
  error_note_(cut ? "Field " + std::to_string(field) + " runs past its last column " +
                        std::to_string(8 * fields)
                  : "A value stands in field " + std::to_string(field) + ", past the card's " +
                        std::to_string(fields) + " fields");
  const std::string shown = dt::printable(trim_right_blanks(text));
  error2_(kMessageKeywordSolidFile, 1, line.file_index, line.line_number, kMsgInvalidInputFormat, 1,
          shown, column, static_cast<int32_t>(shown.size()));
  stop_code_(1);
}

void DeckMerge::solid_card(const MergeLine& line) {
  const std::string_view text = line.view();
  const int32_t format_class = line_struct_(text);
  if (format_class == -1) {
    store("*ELEMENT_SOLID", line.file_index, line.line_number, 0);
    store(line);
    solid_memory_ = 0;
    return;
  }
  std::array<int32_t, 10> values{};
  bool needs_next = false;
  refuse_solid_text_past_fields(line, format_class, kSolidCardFields);
  bool readable = read_solid_card_(text, format_class, values, needs_next);
  if (readable && needs_next) {
    MergeLine nodes;
    if (!next_line(nodes)) return end_of_file();
    refuse_solid_text_past_fields(nodes, line_struct_(nodes.view()), kSolidNodeLineFields);
    readable = read_solid_nodes_(nodes.view(), values);
  }
  const SolidConversion converted = readable ? convert_solid_element_(values) : SolidConversion{};
  if (converted.kind == 0) {
    error0_(kMessageKeywordSolidFile, 1, line.file_index, line.line_number, kMsgCannotReadInput, 1);
    stop_code_(1);
  }
  static constexpr const char* kKeywords[4] = {"", "*ELEMENT_LTET", "*ELEMENT_LPRISM",
                                               "*ELEMENT_LHEX"};
  if (converted.kind != solid_memory_)
    store(kKeywords[converted.kind], line.file_index, line.line_number, 0);
  solid_memory_ = converted.kind;
  const int32_t width = converted.kind == 1 && converted.length <= 80 ? 0 : 1;
  store_packed(converted.packed(), line.file_index, line.line_number, width);
}

namespace {

// The merge's current input as the library-command collector reads it.
class MergeLineSource : public ZeklibLineSource {
 public:
  MergeLineSource(std::function<bool(MergeLine&)> peek, std::function<bool(MergeLine&)> read)
      : peek_(std::move(peek)), read_(std::move(read)) {}
  bool peek(ZeklibLine& line) override {
    MergeLine next;
    if (!peek_(next)) return false;
    line = next.text;
    return true;
  }
  bool read(ZeklibLine& line, int32_t& file_number, int32_t& line_number) override {
    MergeLine next;
    if (!read_(next)) return false;
    line = next.text;
    file_number = next.file_index;
    line_number = next.line_number;
    return true;
  }

 private:
  std::function<bool(MergeLine&)> peek_, read_;
};

}  // namespace

// "MAT_LIBRARY": the plug-in's keyword text is read next in place of the
// command and its data lines.
void DeckMerge::material_library(const MergeLine& line) {
  matlib_check_status_(ig(kPluginStatus), line.file_index, line.line_number);
  MergeLineSource source([this](MergeLine& l) { return peek_next(l); },
                         [this](MergeLine& l) { return next_line(l); });
  ZeklibCommand command;
  int32_t end_flag = 0;
  zeklib_read_io_command(source, command, end_flag);
  int32_t waiting = 0;
  zeklib_object_get_buffer_size_(waiting);
  zeklib_mat_library(command, library_id_offset_, line.file_index, line.line_number);
  // Generated lines that were waiting already (the command itself came from
  // the buffer) follow the new ones.
  auto& buffer = zeklib_io::v_buffer;
  std::rotate(buffer.begin(), buffer.begin() + waiting, buffer.end());
}

// ---- Entry ----------------------------------------------------------------------------------

void merge_keyword_(std::span<const char> files, std::span<const char> directories,
                    std::span<const int32_t> directory_lengths, int32_t file_count) {
  DeckMerge merge;
  merge.start();
  const int32_t n = std::clamp(file_count, 0, kMaxInputFiles);
  for (int32_t k = 0; k < n; ++k) {
    const size_t at = static_cast<size_t>(k) * kInputFileWidth;
    if (at + kInputFileWidth > files.size()) break;
    const std::string_view name(files.data() + at, kInputFileWidth);
    std::string_view directory;
    if (at + kInputFileWidth <= directories.size()) {
      const int32_t length =
          static_cast<size_t>(k) < directory_lengths.size()
              ? std::clamp(directory_lengths[static_cast<size_t>(k)], 0, kInputFileWidth)
              : 0;
      directory = std::string_view(directories.data() + at, static_cast<size_t>(length));
    }
    merge.merge_command_line_file(name, directory);
  }
  merge.finish();
}
