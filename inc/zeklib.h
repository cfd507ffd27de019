// The library-command line reader (module zeklib) and the "MAT_LIBRARY"
// command: the deck merger collects a command's data lines, the parser takes
// them apart, the material-library plug-in returns keyword text that is cut
// back into 160-character lines and queued in the keyword-line buffer.
// Main thread only (the deck merge).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr int kZeklibLineWidth = 160;
inline constexpr int kZeklibMaxLines = 100;   // data lines of one library command
inline constexpr int kZeklibMaxFields = 8;    // fields of one split line
inline constexpr int kZeklibValueWidth = 20;  // characters of a value field that are read
inline constexpr int kZeklibMaxValues = kZeklibMaxFields - 1;
inline constexpr int32_t kMatlibTextSize = 100000;  // bytes of returned keyword text
inline constexpr int32_t kMatlibIdOffsetStep = 2000;
inline constexpr int32_t kZeklibModeMaterial = 0;  // the parser mode of "MAT_LIBRARY"

using ZeklibLine = std::array<char, kZeklibLineWidth>;

// Where the collector reads: the open input of the current include level.
class ZeklibLineSource {
 public:
  virtual ~ZeklibLineSource() = default;
  // The next line (blank-padded) without consuming it; false at the end.
  virtual bool peek(ZeklibLine& line) = 0;
  // Consumes the next line; its origin is the number of its input file and
  // its line number in that file. False at the end.
  virtual bool read(ZeklibLine& line, int32_t& file_number, int32_t& line_number) = 0;
};

// The data lines of one library command, with the origin of each.
struct ZeklibCommand {
  int32_t count = 0;
  std::array<ZeklibLine, kZeklibMaxLines> lines{};
  std::array<int32_t, kZeklibMaxLines> file_numbers{};
  std::array<int32_t, kZeklibMaxLines> line_numbers{};
};

// The parts of a command the parser finds. Title and name are the field
// without trailing blanks followed by a NUL, blank-padded behind it.
struct ZeklibParsed {
  std::array<char, kZeklibLineWidth + 1> title{};
  std::array<char, kZeklibLineWidth + 1> name{};
  int32_t name_length = 0;
  std::array<int32_t, kZeklibMaxValues> values{};
  int32_t value_count = 0;
  int32_t variable_count = 0;
  // Rewritten "name = value" lines, each NUL-ended and blank-padded.
  std::vector<std::array<char, kZeklibLineWidth + 1>> variable_lines;
};

// Collects the data lines of a command up to the next line that starts with
// "*" or "~" (left unread): "#" and "$" lines are comments; "{" and "}" in
// column 1 open and close a block whose lines are passed over. end_flag is 1
// when the input ended inside the command. A 101st data line stops the run
// with a message naming "MAT_LIBRARY" and the line.
void zeklib_read_io_command(ZeklibLineSource& unit, ZeklibCommand& command, int32_t& end_flag);
// Collected line `index` (1-based) into line; a blank line outside 1..count.
void zeklib_peek_cmd_line(ZeklibLine& line, int32_t index, const ZeklibCommand& command);
// Takes the collected lines apart (mode 0, the only mode): the title (a
// one-field line before the name line), the name line with its values (each
// field an expression of at most 20 characters, taken to the nearest
// integer, halves away from zero) and the variable lines after it. The
// title keeps the caller's value when the command has none.
void zeklib_command_parser(const ZeklibCommand& command, ZeklibParsed& parsed, int32_t mode);
// The next line of a text block whose last valid position (1-based) is
// `end`: position and line_count carry the state between calls (start with
// position 1 and line_count 0); end_flag becomes 1 when no line is left;
// advance 0 peeks. Returns the line's length, which may exceed the 160
// characters copied into line.
int32_t zeklib_parse_cdata(ZeklibLine& line, std::span<const char> text, int32_t end,
                           int32_t& position, int32_t& line_count, int32_t& end_flag,
                           int32_t advance);
// Handles one "MAT_LIBRARY" command from its collected lines: the plug-in's
// keyword text goes to the keyword-line buffer between "~CONVERT_FROM_"
// (its unit system) and "~END_CONVERT", and id_offset grows by 2000.
// command_file and command_line place messages when the command has no data
// lines.
void zeklib_mat_library(const ZeklibCommand& command, int32_t& id_offset, int32_t command_file,
                        int32_t command_line);
// Before a "MAT_LIBRARY" command: a plug-in status other than 0 stops the
// run with message 175 + status (176 with the code shown outside the table).
void matlib_check_status_(int32_t status, int32_t file_number, int32_t line_number);
