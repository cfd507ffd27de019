// The deck merge's state, shared by its source files (main loop, include
// files, directives).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "deck_reader.h"
#include "input_lines.h"

// Conditional directives: per open level its state (0 active, 1 not yet
// taken, -1 done) and the file and line of its "~if"; skip while any level is
// not active. The levels below `floor` belong to the files that include the
// one being read: its "~else", "~elif" and "~end_if" cannot reach them.
// Conditions inside comment blocks are evaluated like any other, so that a
// block's directives keep the nesting and a true "~if" there takes its branch.
struct ConditionalState {
  std::vector<int32_t> states;
  std::vector<int32_t> if_lines;
  std::vector<int32_t> if_files;
  bool skip = false;
  int32_t floor = 0;
  int32_t depth() const { return static_cast<int32_t>(states.size()); }
};

// Runs one line through the conditional processor: handled = 1 for every
// conditional directive (the caller drops it), 0 for any other line. While a
// repeat body is recorded (repeat_depth > 0) a directive is recorded into
// the repeat-body store instead of being evaluated.
void check_if_statement_(std::span<char> line, ConditionalState& state, int32_t repeat_depth,
                         int32_t file_index, int32_t line_number, int32_t& handled);

// One ~repeat loop of the loops being recorded: its body lines first..last
// in the repeat-body store, its nesting depth (1 outermost), where its
// "~repeat" line stands and its count expression (80 columns).
struct RepeatRecord {
  bool open = true;
  int32_t first_line = 0;
  int32_t last_line = 0;
  int32_t depth = 0;
  int32_t file_index = 0;
  int32_t line_number = 0;
  std::string count;
};
using RepeatTable = std::vector<RepeatRecord>;

// Replays loop k of the table (with the loops nested in it) into the
// input-line store, cycle by cycle, each cycle announced by a "*REPEAT_CYCLE"
// line and the last one closed by a "*REPEAT_CYCLE" line of cycle 0.
void write_repeat_(const RepeatTable& table, size_t k);
// Line j of the repeat-body store (160 columns) with its position and width
// flag; publishes its concealed flag.
void read_repeat_input_line_(std::span<char> text, int32_t& file_index, int32_t& line_number,
                             int32_t j, int32_t& width_flag);

// The scope directives: open a scope inside the current one, close the current.
void open_scope_();
void close_scope_();

// Why a file cannot be read as a deck file, as the messages say it; empty
// when it can. file_fault_ looks at the file's kind only, deck_file_fault_
// also opens it and looks at its first bytes for text.
inline constexpr std::string_view kFileMissing = "no such file";
inline constexpr std::string_view kFileNotReadable = "not readable";
inline constexpr std::string_view kFileNotText = "not a text file";
std::string_view file_fault_(const std::string& path);
std::string_view deck_file_fault_(const std::string& path);

// One file open at a nesting level.
struct OpenDeckFile {
  DeckFile file;
  std::string path;
  uint64_t device = 0, inode = 0;  // identity of the file, for the recursion test
  int32_t file_index = 0;
  int32_t if_depth = 0;      // conditional depth when the file was opened
  int32_t repeat_depth = 0;  // ~repeat depth when the file was opened
  size_t brace_depth = 0;    // comment blocks open when the file was opened
  int32_t buffer_mode = 0;   // 1 while lines come from the unformatted-include buffer
  int32_t buffer_index = 0;
  int32_t buffer_end = 0;
  bool line_buffer_aside = false;  // the keyword-line buffer waits for this file's end
};

// Command modes of the merge (every command line ends them).
struct CommandModes {
  int32_t table = 0;  // 1 header card next, 2 rows
  bool element_solid = false;
  bool shell_thickness = false;
  int32_t parameter = -1;     // scope kind 0, 1, 2
  int32_t optimisation = -1;  // cards counted
  int32_t module = -1;        // 0 MAT_USER_PYTHON, 1 SCRIPT_PYTHON, 2 SCRIPT_PYTHON_CODE
  int32_t function_cards = 0;
  void end_all() {
    table = 0;
    element_solid = shell_thickness = false;
    parameter = optimisation = module = -1;
    function_cards = 0;
  }
};

// A line read by the merge with its position.
struct MergeLine {
  std::array<char, 160> text{};
  int32_t file_index = 0;
  int32_t line_number = 0;
  int32_t width = 0;
  bool from_line_buffer = false;
  std::string_view view() const { return {text.data(), text.size()}; }
};

// An open comment block: where its "{" line stands, and the line.
struct OpenBrace {
  int32_t file_index = 0;
  int32_t line_number = 0;
  std::string text;
};

class DeckMerge {
 public:
  void start();
  void merge_command_line_file(std::string_view name, std::string_view directory);
  void finish();

 private:
  // Lines.
  bool next_line(MergeLine& line);
  void store(std::string_view text, int32_t file_index, int32_t line_number, int32_t width);
  // A line given packed (see write_packed_input_line_).
  void store_packed(std::string_view packed, int32_t file_index, int32_t line_number,
                    int32_t width);
  void reserve_line_room();  // room for one more line in the store lines go to now
  void store(const MergeLine& line) {
    store(line.view(), line.file_index, line.line_number, line.width);
  }
  int32_t& line_count(int32_t file_index);
  OpenDeckFile& top() { return *levels_.back(); }
  // Classification.
  void process(MergeLine& line);
  bool merge_directive(const MergeLine& line);
  void keyword_line(MergeLine& line);
  void data_card(MergeLine& line, bool directive);
  void solid_card(const MergeLine& line);
  static constexpr int32_t kSolidCardFields = 10;     // element, part, 8 nodes
  static constexpr int32_t kSolidNodeLineFields = 8;  // the nodes on a line of their own
  void refuse_solid_text_past_fields(const MergeLine& line, int32_t format_class, int32_t fields);
  void table_card(const MergeLine& line);
  void python_module(const MergeLine& line);
  void script_python_code_(const std::string& module);
  void material_library(const MergeLine& line);
  void echo_on();
  void open_repeat(const MergeLine& line);
  void close_repeat(const MergeLine& line);
  // Files.
  void include(const MergeLine& keyword);
  bool read_include_name(MergeLine& name, std::string& title, const MergeLine& keyword);
  void store_transform_cards(const MergeLine& keyword, const std::string& title);
  bool open_level(const std::string& path, int32_t file_index);
  bool peek_next(MergeLine& line);
  bool next_raw_record(std::string& record, bool consume);
  void end_of_file();
  [[noreturn]] void unclosed_brace(const OpenBrace& brace) const;
  int32_t add_file(const std::string& path, int32_t parent, int32_t include_line);
  std::string full_path(std::string_view name) const;

  std::vector<std::unique_ptr<OpenDeckFile>> levels_;
  int32_t buffer_aside_levels_ = 0;  // open levels that keep the keyword-line buffer aside
  std::multiset<std::pair<uint64_t, uint64_t>> open_identities_;  // device, inode per level
  std::vector<int32_t> line_counts_;  // per file index (1-based at [index])
  std::string directory_;             // of the command-line file being read
  LocalPath local_;
  CommandModes modes_;
  ConditionalState conditionals_;
  std::vector<OpenBrace> braces_;  // the comment blocks open, innermost last
  bool skip_region_ = false;
  int32_t repeat_depth_ = 0;
  RepeatTable repeats_;            // the loops of the outermost loop being recorded
  int32_t echo_level_ = -1;        // -1: the command-echo file was never opened
  int32_t solid_memory_ = 0;       // element keyword written last by the solid conversion
  int32_t unformatted_lines_ = 0;  // lines held in the unformatted-include buffer
  int32_t first_file_index_ = 0;
  int32_t library_id_offset_ = 0;  // handed to the material-library plug-in, +2000 per command
  // Room known free in the text and record arrays of stores 999 and 997
  // (lines stored elsewhere only make it an overestimate, which the store's
  // own growth covers).
  std::array<int64_t, 2> text_room_{}, record_room_{};
};
