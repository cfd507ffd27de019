// The library-command line reader: the collector of a command's data lines,
// the parser that takes them apart and the cutter of a returned text block
// into 160-character lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "deck_expressions.h"
#include "globals.h"
#include "input/deck/deck_text.h"
#include "messages.h"
#include "parameters.h"
#include "text.h"
#include "util.h"
#include "zeklib.h"

namespace {

constexpr size_t kWidth = kZeklibLineWidth;
constexpr int32_t kValueTextWidth = 40;  // a rewritten variable value at most

std::string_view view(const ZeklibLine& line) {
  return {line.data(), line.size()};
}

// The line shown under a message of the command, and the message.
[[noreturn]] void stop_at_line(const ZeklibLine& line, int32_t file_number, int32_t line_number,
                               int32_t message, int32_t column) {
  const std::string shown = deck_text::printable(trim_right_blanks(view(line)));
  error2_(kMessageKeywordMatLibrary, 1, file_number, line_number, message, 1, shown, column,
          static_cast<int32_t>(shown.size()));
  stop_code_(1);
}

// Column (1-based) where field k (1-based) of a comma-split line starts: the
// first character after its comma that is not a blank.
int32_t field_column(std::string_view line, int32_t k) {
  size_t at = 0;
  bool quoted = false;
  for (int32_t commas = 1; at < line.size() && commas < k; ++at) {
    if (line[at] == '"') quoted = !quoted;
    if (line[at] == ',' && !quoted) ++commas;
  }
  while (at < line.size() && line[at] == ' ') ++at;
  return static_cast<int32_t>(std::min(at, line.size() - 1)) + 1;
}

// The line NUL-terminated, for the splitter.
std::string terminated(const ZeklibLine& line) {
  return std::string(trim_right_blanks(view(line)));
}

// Copies the text, cut to 160 characters, NUL-ended and blank-padded behind.
void set_text(std::array<char, kZeklibLineWidth + 1>& out, std::string_view text) {
  out.fill(' ');
  const size_t n = std::min(text.size(), kWidth);
  std::copy_n(text.data(), n, out.data());
  out[n] = '\0';
}

// A value field of the name line: at most 20 characters, an expression taken
// to the nearest integer (halves away from zero).
int32_t name_line_value(const ZeklibCommand& command, int32_t k, std::string_view field,
                        int32_t field_number) {
  const ZeklibLine& line = command.lines[static_cast<size_t>(k)];
  const int32_t file = command.file_numbers[static_cast<size_t>(k)];
  const int32_t number = command.line_numbers[static_cast<size_t>(k)];
  const std::string_view text = trim_blanks(field);
  if (text.size() > static_cast<size_t>(kZeklibValueWidth)) {
    // Characters past the 20th would silently give another value.
    error_note_("Field " + std::to_string(field_number) + " has more than " +
                std::to_string(kZeklibValueWidth) + " characters");
    stop_at_line(line, file, number, kMsgInvalidValue, field_column(view(line), field_number));
  }
  error_code_(kMessageKeywordMatLibrary, 1, file, number);
  double value = 0.0;
  int32_t count = 0;
  look_for_expression_(text, 1, static_cast<int32_t>(text.size()), value, kExpressionReal, 0,
                       count);
  if (!std::isfinite(value) || std::fabs(value) >= 2147483647.5) {
    error_note_("Field " + std::to_string(field_number) + " is not a 32-bit integer");
    stop_at_line(line, file, number, kMsgInvalidValue, field_column(view(line), field_number));
  }
  return static_cast<int32_t>(std::llround(value));
}

// A variable line rewritten: its text up to "=", the value of the expression
// behind it in full double precision, and the rest from the first ",".
void rewrite_variable_line(const ZeklibCommand& command, int32_t k, ZeklibParsed& parsed) {
  const ZeklibLine& line = command.lines[static_cast<size_t>(k)];
  const std::string_view text = view(line);
  const size_t equals = text.find('=');
  const size_t comma = text.find(',', equals);
  const size_t stop = comma == std::string_view::npos ? text.size() : comma;
  error_code_(kMessageKeywordMatLibrary, 1, command.file_numbers[static_cast<size_t>(k)],
              command.line_numbers[static_cast<size_t>(k)]);
  double value = 0.0;
  int32_t count = 0;
  look_for_expression_(text, static_cast<int32_t>(equals) + 2, static_cast<int32_t>(stop), value,
                       kExpressionReal, 0, count);
  char number[64];
  std::snprintf(number, sizeof number, "%.17g", value);
  std::string rewritten(text.substr(0, equals + 1));
  rewritten += std::string_view(number).substr(0, kValueTextWidth);
  if (comma != std::string_view::npos) rewritten += trim_right_blanks(text.substr(comma));
  parsed.variable_lines.emplace_back();
  set_text(parsed.variable_lines.back(), rewritten);
  ++parsed.variable_count;
}

void parse_variable_lines(const ZeklibCommand& command, int32_t first, ZeklibParsed& parsed) {
  if (first >= command.count) return;
  const ZeklibLine& line = command.lines[static_cast<size_t>(first)];
  if (line[0] == '*' || view(line).find('=') == std::string_view::npos) return;
  // The first one also defines a deck parameter, which the later lines may use.
  ZeklibLine definition = line;
  int32_t file = command.file_numbers[static_cast<size_t>(first)];
  int32_t number = command.line_numbers[static_cast<size_t>(first)];
  error_code_(kMessageKeywordMatLibrary, 1, file, number);
  define_variable_(definition, kDefineFromLine, 0, ig(kInputUnitSystem), kParameterPlain, file,
                   number);
  for (int32_t k = first; k < command.count; ++k)
    if (view(command.lines[static_cast<size_t>(k)]).find('=') != std::string_view::npos)
      rewrite_variable_line(command, k, parsed);
}

}  // namespace

void zeklib_read_io_command(ZeklibLineSource& unit, ZeklibCommand& command, int32_t& end_flag) {
  command.count = 0;
  for (ZeklibLine& line : command.lines) line.fill(' ');
  end_flag = 0;
  int32_t depth = 0;
  for (;;) {
    ZeklibLine line;
    line.fill(' ');
    if (!unit.peek(line)) {
      end_flag = 1;
      return;
    }
    if (line[0] == '~' || line[0] == '*') return;
    int32_t file = 0, number = 0;
    if (!unit.read(line, file, number)) {
      end_flag = 1;
      return;
    }
    const char first = line[0];
    if (first == '#' || first == '$') continue;
    if (first == '{') {
      ++depth;
      continue;
    }
    if (first == '}') {
      // A closing brace without an opening one is ignored, as the deck ignores it.
      depth = std::max(depth - 1, 0);
      continue;
    }
    if (depth > 0) continue;
    if (command.count == kZeklibMaxLines) {
      error_note_("A library command takes at most " + std::to_string(kZeklibMaxLines) +
                  " data lines");
      stop_at_line(line, file, number, kMsgInvalidInputFormat, 1);
    }
    const size_t k = static_cast<size_t>(command.count++);
    command.lines[k] = line;
    command.file_numbers[k] = file;
    command.line_numbers[k] = number;
  }
}

void zeklib_peek_cmd_line(ZeklibLine& line, int32_t index, const ZeklibCommand& command) {
  line.fill(' ');
  if (index >= 1 && index <= command.count) line = command.lines[static_cast<size_t>(index - 1)];
}

void zeklib_command_parser(const ZeklibCommand& command, ZeklibParsed& parsed, int32_t mode) {
  parsed.name.fill(' ');
  parsed.name[0] = '\0';
  parsed.name_length = 0;
  parsed.values.fill(0);
  parsed.value_count = 0;
  parsed.variable_count = 0;
  parsed.variable_lines.clear();
  if (mode != kZeklibModeMaterial) return;
  std::vector<char> fields(static_cast<size_t>(kZeklibMaxFields) * kSplitFieldWidth);
  const auto field = [&](int32_t k) {
    return trim_right_blanks(std::string_view(
        fields.data() + static_cast<size_t>(k) * kSplitFieldWidth, kSplitFieldWidth));
  };
  bool title_taken = false;
  for (int32_t k = 0; k < command.count; ++k) {
    const ZeklibLine& line = command.lines[static_cast<size_t>(k)];
    if (deck_text::is_blank(view(line))) continue;
    int32_t count = 0;
    zekutil_split_line_(terminated(line).c_str(), fields, count, kZeklibMaxFields);
    if (count == 1 && !title_taken) {
      set_text(parsed.title, field(0));
      title_taken = true;
      continue;
    }
    if (count < 1) continue;
    set_text(parsed.name, field(0));
    parsed.name_length = static_cast<int32_t>(std::min(field(0).size(), kWidth));
    parsed.value_count = count - 1;
    for (int32_t f = 1; f < count; ++f)
      parsed.values[static_cast<size_t>(f - 1)] = name_line_value(command, k, field(f), f + 1);
    parse_variable_lines(command, k + 1, parsed);
    return;
  }
}

int32_t zeklib_parse_cdata(ZeklibLine& line, std::span<const char> text, int32_t end,
                           int32_t& position, int32_t& line_count, int32_t& end_flag,
                           int32_t advance) {
  end = std::clamp(end, 0, static_cast<int32_t>(text.size()));
  end_flag = 0;
  line.fill(' ');
  if (position > end) {
    end_flag = 1;
    return 0;
  }
  // The position points at the newline that ended the previous line.
  const int32_t start = line_count == 0 ? 1 : position + 1;
  const auto at = [&](int32_t p) {
    return static_cast<unsigned char>(text[static_cast<size_t>(p - 1)]);
  };
  constexpr unsigned char kNewline = 10;
  bool content = false;
  int32_t stop = 0;  // the newline that ends the line
  for (int32_t p = std::max(position, 1); p <= end; ++p) {
    const unsigned char c = at(p);
    if (c > kNewline) content = true;
    if (c == kNewline && content) {
      stop = p;
      break;
    }
  }
  int32_t last = 0;  // last character of the line
  if (stop != 0) {
    if (stop <= start) {
      end_flag = 1;
      return 0;
    }
    last = stop - 1;
  } else {
    if (start > end) {
      end_flag = 1;
      return 0;
    }
    last = end;
  }
  const int32_t length = last - start + 1;
  std::copy_n(text.data() + (start - 1), std::min<size_t>(static_cast<size_t>(length), kWidth),
              line.data());
  if (advance == 1) {
    ++line_count;
    position = stop != 0 ? stop : end;
  }
  return length;
}
