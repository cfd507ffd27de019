// Header records of the ASCII result files.
#include "ascii_headers.h"

#include <algorithm>
#include <array>
#include <string>

#include "fortio.h"
#include "globals.h"
#include "messages.h"
#include "text.h"
#include "units.h"
#include "units_system.h"
#include "util.h"

namespace {

constexpr size_t kColumnTextLimit = 120;
constexpr size_t kAbscissaTextLimit = 60;
constexpr size_t kUnitTextUsed = 40;

void write_record(int unit, const std::string& line) {
  unit_write_line(unit, trim_right_blanks(line));
}

}  // namespace

void write_unit_system_out_(int unit) {
  std::string line = "# UNIT SYSTEM: ";
  if (ig(kModelUnitSystem) == 0) {
    line += "undefined";
  } else {
    const UnitString& u = unit_string_;
    for (const char* name : {u.length, u.mass, u.time}) {
      line += trim_blanks(std::string_view(name, kUnitNameWidth));
      line += '/';
    }
    line += trim_blanks(std::string_view(u.temperature, kUnitNameWidth));
  }
  write_record(unit, line);
  unit_write_line(unit, "#");
}

std::string ascii_header_record(std::string_view text, int32_t quantity, size_t limit) {
  // Characters before the marker: up to the first "*" among the first
  // limit - 1, else all of them.
  const size_t searched = std::min(text.size(), limit - 1);
  const size_t marker = std::min(text.substr(0, searched).find('*'), searched);
  std::string line(text.substr(0, marker));
  std::array<char, kUnitTextWidth> unit_text;
  get_unit_string_(quantity, unit_text);
  line += ' ';
  line.append(unit_text.data(), kUnitTextUsed);
  return std::string(trim_right_blanks(line));
}

void write_ascii_header_line_(int unit, std::string_view text, int32_t quantity) {
  unit_write_line(unit, ascii_header_record(text, quantity, kColumnTextLimit));
}

void write_ascii_header_line_abscissa_(int unit, std::string_view text, int32_t quantity) {
  unit_write_line(unit, ascii_header_record(text, quantity, kAbscissaTextLimit));
}

void align_left_(std::span<char> text, int32_t value) {
  const size_t n = std::min(text.size(), kAlignedIntegerWidth);
  const std::string written = blank_padded(left_adjusted(fort_i(value, kAlignedIntegerWidth)), n);
  std::copy(written.begin(), written.end(), text.begin());
}

void open_title_table_file_(int unit, const std::string& name, int title_width) {
  if (!unit_open(unit, name, UnitMode::kWrite)) {
    list_write(kUnitScreen, "ASCII result file:", name);
    error0_(0, 0, 0, 0, kMsgFreeCannotOpenResultFile, 1);
    stop_code_(1);
  }
  write_unit_system_out_(unit);
  const int before = (title_width - 5) / 2, after = title_width - 5 - before;
  const std::string ruler = "#" + std::string(title_width, '-') + "|--------|";
  const std::string head =
      "#" + std::string(before, ' ') + "title" + std::string(after, ' ') + "|   id   |";
  unit_write_line(unit, ruler);
  unit_write_line(unit, head);
  unit_write_line(unit, ruler);
}
