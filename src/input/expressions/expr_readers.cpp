// Readers of expression text: real numbers, entity IDs, %parameter names, and
// the rewriting of an ID in the text by an include ID offset.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "database.h"
#include "input/deck/deck_text.h"
#include "input/expressions/expr_internal.h"
#include "input_lines.h"
#include "messages.h"
#include "parameters.h"
#include "util.h"

namespace {

// Message 49 with the text echoed and the caret under the column; while an
// expression is compiled the echo is its whole line.
[[noreturn]] void invalid_at(std::string_view text, int32_t column) {
  if (!expr::t_compile.line.empty()) expr::fail(kMsgInvalidExpression, text, column);
  error2_(-1, -1, -1, -1, kMsgInvalidExpression, 1, deck_text::printable(text), column,
          static_cast<int32_t>(text.size()));
  stop_code_(1);
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_name_character(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
char at(std::string_view text, int32_t column) {
  return column >= 1 && column <= static_cast<int32_t>(text.size()) ? text[column - 1] : ' ';
}

}  // namespace

void read_real_from_string_(std::string_view text, int32_t& column, int32_t end_column,
                            double& value, int32_t& error_flag) {
  error_flag = 0;
  end_column = std::min<int32_t>(end_column, static_cast<int32_t>(text.size()));
  const int32_t start = column;
  int32_t stop = start - 1;  // last character taken
  int32_t dots = 0, exponents = 0;
  for (int32_t c = start; c <= end_column; ++c) {
    const char ch = at(text, c);
    const bool sign_after_exponent =
        (ch == '+' || ch == '-') && c > start && (at(text, c - 1) == 'e' || at(text, c - 1) == 'E');
    if (!(is_digit(ch) || ch == '.' || ch == 'e' || ch == 'E' || sign_after_exponent)) break;
    // "1..3": the number ends before the range operator.
    if (ch == '.' && c < end_column && at(text, c + 1) == '.') break;
    if (ch == '.') ++dots;
    if (ch == 'e' || ch == 'E') ++exponents;
    stop = c;
  }
  if (dots > 1 || exponents > 1) {
    error_flag = 1;
    return;
  }
  const char* begin = text.data() + (start - 1);
  const char* end = text.data() + std::max(start - 1, stop);
  double parsed = 0.0;
  const auto [ptr, ec] = std::from_chars(begin, end, parsed);
  if (stop < start || ec != std::errc() || ptr != end) {
    invalid_at(text, start);
  }
  value = parsed;
  column = stop;
}

void read_integer_from_string_(std::string_view text, int32_t& column, int32_t end_column,
                               int32_t& value) {
  end_column = std::min<int32_t>(end_column, static_cast<int32_t>(text.size()));
  int64_t number = 0;
  int32_t c = column;
  while (c <= end_column && is_digit(at(text, c)) && number <= INT32_MAX) {
    number = number * 10 + (at(text, c) - '0');
    ++c;
  }
  // No digit, or more than a 32-bit integer holds.
  if (c == column || number > INT32_MAX) {
    error0_(-1, -1, -1, -1, kMsgInvalidInputFormat, 1);
    stop_code_(1);
  }
  value = static_cast<int32_t>(number);
  column = c - 1;
}

int32_t get_variable_id_b_(std::span<const int32_t> name, int32_t scope) {
  return find_parameter_(name, scope);
}

void get_variable_id_(std::string_view text, int32_t& column, int32_t end_column, int32_t& index,
                      int32_t mode) {
  end_column = std::min<int32_t>(end_column, static_cast<int32_t>(text.size()));
  const int32_t percent = column;
  int32_t last = percent;
  while (last + 1 <= end_column && is_name_character(at(text, last + 1))) ++last;
  const int32_t length = last - percent;
  if (length > kParameterNameWidth) {
    invalid_at(text, percent + 1);
  }
  int32_t name[kParameterNameWidth] = {};
  for (int32_t k = 0; k < length; ++k)
    name[k] = static_cast<unsigned char>(at(text, percent + 1 + k));
  index = 0;
  // The current scope first, then every enclosing scope out to scope 0.
  int32_t scope = scope_data_.current;
  for (int32_t guard = 0; length > 0 && guard <= kScopeLimit + 1; ++guard) {
    index = get_variable_id_b_(name, scope);
    if (index != 0 || scope == 0) break;
    scope = enclosing_scope_(scope);
  }
  column = last;
  if (index == 0 && mode == 1) {
    invalid_at(text, percent + 1);
  }
}

void adjust_string_offset_(std::span<char> text, int32_t end_column, int32_t first, int32_t last,
                           int32_t& shift, double value, double offset) {
  end_column = std::min<int32_t>(end_column, static_cast<int32_t>(text.size()));
  const int64_t id = std::llround(value + offset);
  const std::string digits = std::to_string(id);
  const int32_t old_width = last - first + 1;
  const int32_t width = std::max(old_width, static_cast<int32_t>(digits.size()));
  const int32_t widening = width - old_width;
  if (widening > 0) {
    // Characters pushed beyond the end would be lost: the expression no
    // longer fits its field.
    for (int32_t c = std::max(first, end_column - widening + 1); c <= end_column; ++c) {
      if (text[c - 1] != ' ') {
        invalid_at(std::string_view(text.data(), static_cast<size_t>(end_column)), c);
      }
    }
    for (int32_t c = end_column; c >= first + widening; --c) text[c - 1] = text[c - 1 - widening];
  }
  std::fill(text.begin() + (first - 1), text.begin() + (first - 1 + width), ' ');
  std::copy(digits.begin(), digits.end(), text.begin() + (first - 1 + width - digits.size()));
  shift += widening;
}
