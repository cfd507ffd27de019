// The "MAT_LIBRARY" command: the material's keyword text asked of the
// material-library plug-in, queued in the keyword-line buffer inside a
// unit-conversion block so that the merge reads it in place of the command.
#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "fortio.h"
#include "globals.h"
#include "input/deck/deck_text.h"
#include "keyword_line_buffer.h"
#include "materials_entry.h"
#include "messages.h"
#include "scripting_entry.h"
#include "text.h"
#include "units.h"
#include "units_system.h"
#include "util.h"
#include "zeklib.h"

namespace {

constexpr int32_t kStatusBufferTooSmall = 5;
constexpr int32_t kFirstStatusMessage = 175;

// The plug-in's unit systems are codes 1 (SI) to 5 (MMKGMS); any other code
// is read as SI.
std::string_view library_unit_system(int32_t code) {
  constexpr int32_t kLastLibrarySystem = 5;
  return unit_system_name(code >= 1 && code <= kLastLibrarySystem ? code : 1);
}

bool has_message(int32_t status) {
  return (status >= 1 && status <= 7) || (status >= 9 && status <= 12);
}

// Where messages of the command stand: its first data line, or the command
// line when it has none.
struct Place {
  int32_t file = 0, line = 0;
};

void write_line(std::string_view text) {
  zeklib_object_write_line_(std::string(trim_right_blanks(text)).c_str());
}

// One line of the returned text as the merge reads it: leading characters
// of codes up to the newline (passed-over newlines, control characters) and
// a carriage return at its end are no content.
std::string_view content(std::string_view line) {
  size_t first = 0;
  while (first < line.size() && static_cast<unsigned char>(line[first]) <= '\n') ++first;
  line.remove_prefix(first);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The returned text, line after line, into the keyword-line buffer.
void write_text(std::span<const char> text, int32_t size, std::string_view name, const Place& at) {
  int32_t position = 1, lines = 0, end = 0;
  for (;;) {
    // The line starts behind the newline that ended the previous one.
    const int32_t first = lines == 0 ? 1 : position + 1;
    ZeklibLine cut;
    const int32_t length = zeklib_parse_cdata(cut, text, size, position, lines, end, 1);
    if (end == 1) return;
    const std::string_view line =
        content(std::string_view(text.data() + (first - 1), static_cast<size_t>(length)));
    if (line.size() > static_cast<size_t>(kZeklibLineWidth)) {
      // The 160-character line store would cut it.
      error_note_("Material \"" + deck_text::printable(name) +
                  "\": a line of the library's text is longer than 160 characters");
      error0_(kMessageKeywordMatLibrary, 1, at.file, at.line, kMsgLineTooLong, 1);
      stop_code_(1);
    }
    if (trim_right_blanks(line).empty()) continue;
    ZeklibLine card;
    card.fill(' ');
    std::copy(line.begin(), line.end(), card.begin());
    replace_units_with_integer2_(card, kZeklibLineWidth);
    write_line(std::string_view(card.data(), card.size()));
    if (std::string_view(card.data(), 4) == "*MAT") {
      const std::string title = "\"" + std::string(name) + "\"";
      write_line(std::string_view(title).substr(0, kZeklibLineWidth));
    }
  }
}

}  // namespace

void matlib_check_status_(int32_t status, int32_t file_number, int32_t line_number) {
  if (status == 0) return;
  if (has_message(status)) {
    error0_(kMessageKeywordMatLibrary, 1, file_number, line_number, kFirstStatusMessage + status,
            1);
  } else {
    // A code without a text of its own is a critical error, the code shown.
    error1_(kMessageKeywordMatLibrary, 1, file_number, line_number, kMsgMatlibCriticalError, 1,
            status, 0, 0);
  }
  stop_code_(1);
}

void zeklib_mat_library(const ZeklibCommand& command, int32_t& id_offset, int32_t command_file,
                        int32_t command_line) {
  std::vector<char> text;
  try {
    text.assign(static_cast<size_t>(kMatlibTextSize), '\0');
  } catch (const std::bad_alloc&) {
    for (int unit : {kUnitScreen, kUnitInfo})
      list_write(unit, "Allocation would exceed memory limit");
    stop_code_(1);
  }
  const Place at = command.count > 0 ? Place{command.file_numbers[0], command.line_numbers[0]}
                                     : Place{command_file, command_line};
  ZeklibParsed parsed;
  parsed.title.fill(' ');
  zeklib_command_parser(command, parsed, kZeklibModeMaterial);
  const std::string name(parsed.name.data(), static_cast<size_t>(parsed.name_length));
  const int32_t id = parsed.value_count > 0 ? parsed.values[0] : 0;
  if (trim_blanks(name).empty() || id == 0)
    error0_(kMessageKeywordMatLibrary, 1, at.file, at.line, kMsgMissingInput, 1);
  // The conversion to the model's units needs the model's unit system.
  ig(kMaterialLibraryUsed) = 1;

  int32_t size = kMatlibTextSize, unit_system = 1, status = 0;
  // The flag of the command's own place (the last stored line may have stood
  // in a concealed block that has ended since).
  ig(kLineConcealFlag) = ig(kConcealLevel) > 0 ? 1 : 0;
  matlib_command_(parsed.name.data(), parsed.name_length, id, id_offset, size, text.data(),
                  ig(kLineConcealFlag), unit_system, status);
  // A size outside the buffer would read past it.
  if (status == 0 && (size < 0 || size > kMatlibTextSize)) status = kStatusBufferTooSmall;
  if (status != 0) {
    std::array<char, 100> message;
    int32_t length = 0;
    matlib_get_error_message_(status, length, message);
    list_write(kUnitScreen, std::string(message.data(), static_cast<size_t>(length)));
    matlib_check_status_(status, at.file, at.line);
  }
  const bool concealed = ig(kLineConcealFlag) == 1 || ig(kConcealLevel) > 0;
  if (concealed && !conceal_library_material_(id)) {
    error_note_("At most 200 library materials can be concealed");
    error1_(kMessageKeywordMatLibrary, 1, at.file, at.line, kMsgInvalidValue, 1, id, 0, 0);
    stop_code_(1);
  }
  // A concealed material's lines are stored concealed too, so that no echo
  // of the deck shows them.
  if (concealed) write_line("~conceal");
  write_line("~CONVERT_FROM_" + std::string(library_unit_system(unit_system)));
  write_text(text, size, name, at);
  write_line("~END_CONVERT");
  if (concealed) write_line("~end_conceal");
  id_offset += kMatlibIdOffsetStep;
}
