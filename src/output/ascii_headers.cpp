// Header records of the ASCII result files.
#include "ascii_headers.h"

#include <algorithm>
#include <array>
#include <string>

#include "globals.h"
#include "text.h"
#include "units.h"
#include "units_system.h"

namespace {

constexpr size_t kColumnTextLimit = 120;
constexpr size_t kUnitTextUsed = 40;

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
  unit_write_line(unit, line.substr(0, line.find_last_not_of(' ') + 1));
  unit_write_line(unit, "#");
}

void write_ascii_header_line_(int unit, std::string_view text, int32_t quantity) {
  const size_t marker = std::min(text.find('*'), std::min(text.size(), kColumnTextLimit - 1));
  std::string line(text.substr(0, marker));
  std::array<char, 80> unit_text;
  get_unit_string_(quantity, unit_text);
  line += ' ';
  line.append(unit_text.data(), kUnitTextUsed);
  const size_t last = line.find_last_not_of(' ');
  unit_write_line(unit, last == std::string::npos ? std::string() : line.substr(0, last + 1));
}

// placeholder: the table of unit texts is not built yet; every quantity has a blank unit text.
void get_unit_string_(int32_t quantity, std::span<char, 80> text) {
  std::fill(text.begin(), text.end(), ' ');
}
