// Deck merge and command reader used by the start-up.
//
// This reader knows only the commands that the current model build uses
// (*TIME and the first card of *OUTPUT, besides *KEYWORD and *END). Every
// other known command is counted and its position recorded, so that the model
// build stops with a message naming it; an unknown command stops here.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "database.h"
#include "deck_reader_entry.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_positions.h"
#include "messages.h"
#include "units.h"
#include "util.h"

namespace {

constexpr int kDeckLineWidth = 160;
constexpr int kFixedFieldWidth = 10;
constexpr int32_t kKeywordTime = 21;
constexpr int32_t kKeywordOutput = 36;

struct StoredLine {
  int32_t file_index;
  int32_t line_number;
  std::string text;
};

std::vector<StoredLine>& line_store() {
  static std::vector<StoredLine> lines;
  return lines;
}

std::string trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// The line without its comment ("#" or "$" and everything after it).
std::string without_comment(const std::string& text) {
  return text.substr(0, std::min(text.find('#'), text.find('$')));
}

// Keyword id of a command name, 0 when the name is not a command.
int32_t keyword_id_of(std::string_view name) {
  for (int32_t id = 1; id <= kKeywordIdCount; ++id)
    if (keyword_name_(id) == name) return id;
  for (int32_t id = kMessageKeywordIncludeFile; id <= kMessageKeywordSolidFile; ++id)
    if (keyword_name_(id) == name) return id;
  return 0;
}

// One field of a card: its text and its first column.
struct Field {
  std::string text;
  int32_t column;
};

// Fields of a card: comma-separated when the line has a comma, else fixed
// columns of 10 characters.
std::vector<Field> card_fields(const std::string& line, size_t count) {
  std::vector<Field> fields;
  if (line.find(',') != std::string::npos) {
    size_t start = 0;
    while (fields.size() < count && start <= line.size()) {
      const size_t end = std::min(line.find(',', start), line.size());
      fields.push_back({trimmed(line.substr(start, end - start)), static_cast<int32_t>(start + 1)});
      start = end + 1;
    }
  } else {
    for (size_t k = 0; k < count; ++k) {
      const size_t start = k * kFixedFieldWidth;
      const std::string text = start < line.size() ? line.substr(start, kFixedFieldWidth) : "";
      fields.push_back({trimmed(text), static_cast<int32_t>(start + 1)});
    }
  }
  fields.resize(count, Field{"", 1});
  return fields;
}

// A number in free format (1.5, 2, 1.5e-3, 1.0d-3); an empty field is 0.
bool read_number(std::string text, double& value) {
  if (text.empty()) {
    value = 0.0;
    return true;
  }
  std::replace_if(text.begin(), text.end(), [](char c) { return c == 'd' || c == 'D'; }, 'e');
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && errno == 0;
}

// Stops with "Invalid value" at the field of the card line.
[[noreturn]] void invalid_field(int32_t keyword_id, int32_t command_index, int32_t field_number,
                                const StoredLine& line, int32_t column) {
  error2_(keyword_id, command_index, 2, field_number, kMsgInvalidValue, 1, line.text, column,
          static_cast<int32_t>(std::min<size_t>(line.text.size(), kDeckLineWidth)));
  stop_code_(1);
}

// Reads the card of a *TIME (six reals, one integer) or the first card of an
// *OUTPUT (five reals) into the keyword store.
void read_card(int32_t keyword_id, const StoredLine& line) {
  const int32_t command_index = keyword_command_count(keyword_id);
  const size_t reals = keyword_id == kKeywordTime ? 6 : 5;
  const size_t integers = keyword_id == kKeywordTime ? 1 : 0;
  const auto fields = card_fields(line.text, reals + integers);
  std::vector<double> real_values(reals);
  std::vector<int32_t> integer_values;
  for (size_t k = 0; k < fields.size(); ++k) {
    double value = 0.0;
    const bool integer_field = k >= reals;
    if (!read_number(fields[k].text, value) || (integer_field && value != static_cast<int32_t>(value)))
      invalid_field(keyword_id, command_index, static_cast<int32_t>(k + 1), line, fields[k].column);
    if (integer_field)
      integer_values.push_back(static_cast<int32_t>(value));
    else
      real_values[k] = value;
  }
  db_append(db_sub(slot::ip_rkey, keyword_id), std::span<const double>(real_values));
  if (!integer_values.empty())
    db_append(db_sub(slot::ip_ikey, keyword_id), std::span<const int32_t>(integer_values));
}

[[noreturn]] void invalid_command(const StoredLine& line) {
  error2_(kMessageKeywordInvalidCommand, 0, line.file_index, line.line_number, kMsgNoText, 1,
          line.text, 1, static_cast<int32_t>(std::min<size_t>(line.text.size(), kDeckLineWidth)));
  stop_code_(1);
}

}  // namespace

// placeholder: reads the files without include files, parameters or directives; the full deck merge replaces it.
void merge_keyword_(std::span<const char> files, std::span<const char> directories,
                    std::span<const int32_t> directory_lengths, int32_t file_count) {
  auto& lines = line_store();
  lines.clear();
  for (int32_t f = 0; f < file_count; ++f) {
    const std::string name(
        trimmed(std::string_view(files.data() + static_cast<size_t>(f) * kInputFileWidth,
                                 kInputFileWidth)));
    std::ifstream in(name);
    if (!in) {
      list_write(kUnitScreen, "Error: can not find input file " + name);
      list_write(kUnitInfo, "Error: can not find input file " + name);
      stop_code_(1);
    }
    const int32_t file_index = add_input_file_name_(name);
    std::string text;
    for (int32_t number = 1; std::getline(in, text); ++number) {
      if (!text.empty() && text.back() == '\r') text.pop_back();
      text.resize(std::min<size_t>(text.size(), kDeckLineWidth));
      lines.push_back({file_index, number, text});
    }
  }
}

// placeholder: only *KEYWORD, *TIME, *OUTPUT and *END are read; other commands are counted for the model build to refuse.
void read_keyword_() {
  int32_t current = 0;  // keyword id whose card is expected, 0 = none
  for (const StoredLine& line : line_store()) {
    const std::string text = without_comment(line.text);
    if (trimmed(text).empty()) continue;
    if (text[0] != '*') {
      if (current != 0) read_card(current, {line.file_index, line.line_number, text});
      current = 0;
      continue;
    }
    std::string name = text.substr(1, text.find_first_of(" ,\t") - 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    current = 0;
    if (name == "KEYWORD") continue;
    if (name == "END") break;
    const int32_t id = keyword_id_of(name);
    if (id == 0 || id > kMessageKeywordLastCommand) invalid_command(line);
    keyword_command_count(id) += 1;
    add_keyword_position_record_(message_position_id_(id), line.file_index, line.line_number, 0);
    if (id == kKeywordTime || id == kKeywordOutput) current = id;
  }
  line_store().clear();
}
