// Substitution of deck text while the command reader runs: bracketed
// expressions "[ ... ]" in titles and text lines and %name references in
// cards are evaluated and replaced by their values written as text; and the
// removal of blanks from a line.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "database.h"
#include "deck_expressions.h"
#include "deck_text.h"
#include "expressions.h"
#include "globals.h"
#include "parameters.h"

namespace dt = deck_text;

namespace {

constexpr int kLine = 160;
constexpr int kCardWidth = 80;
constexpr int kTextCharacters = 20;
constexpr double kBracketTolerance = 1e-8;
constexpr double kReferenceTolerance = 1e-7;

// Word characters of the standalone r1..r9 rule: digits, capitals, and
// codes 95..122 ("_", "`" and the small letters).
bool is_word(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (u >= 95 && u <= 122);
}
// Name characters of a %name reference: codes 48..90, "_" and small letters.
bool is_name(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 48 && u <= 90) || c == '_' || (c >= 'a' && c <= 'z');
}

std::string left_adjusted(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

// A replaced piece of text: columns first..last (1-based) and its value.
struct Piece {
  int32_t first = 0, last = 0;
  std::string replacement;
};

// The line rebuilt around the pieces: the text before the first piece, then
// for each piece one blank, its replacement, one blank and the text up to the
// next piece, each step cut to `limit` columns; left-adjusted.
std::string rebuild(std::string_view line, const std::vector<Piece>& pieces, int32_t end,
                    size_t limit) {
  std::string out = left_adjusted(dt::columns(line, 1, pieces.front().first - 1));
  for (size_t g = 0; g < pieces.size(); ++g) {
    const int32_t next = g + 1 < pieces.size() ? pieces[g + 1].first - 1 : end;
    out = std::string(trim_right_blanks(out)) + " " +
          std::string(trim_blanks(pieces[g].replacement)) + " " +
          left_adjusted(dt::columns(line, pieces[g].last + 1, next));
    if (out.size() > limit) out.resize(limit);
  }
  return left_adjusted(out);
}

void write_back(std::span<char> text, const std::string& out, size_t width) {
  const size_t n = std::min(width, text.size());
  std::fill_n(text.begin(), n, ' ');
  std::copy_n(out.begin(), std::min(out.size(), n), text.begin());
}

// Character codes as text, up to the first 0 or 20 characters.
std::string codes_text(const double* codes) {
  std::string text;
  for (int k = 0; k < kTextCharacters; ++k) {
    const long c = std::lround(codes[k]);
    if (c <= 0 || c > 255) break;
    text.push_back(static_cast<char>(c));
  }
  return text;
}

// Evaluates columns first..last of the line; the replacement text.
std::string evaluate_group(std::span<const char> line, int32_t first, int32_t last) {
  compile_scratch_expression_(line, first, last, 0);
  if (const int32_t text = text_parameter_in_scratch_(); text != 0) {
    const int64_t base = static_cast<int64_t>(kParameterValueSlots) * (text - 1);
    std::array<double, kTextCharacters> codes{};
    for (int k = 0; k < kTextCharacters; ++k) codes[k] = db_at(slot::ip_parm_value, base + k + 1);
    return codes_text(codes.data());
  }
  std::array<double, kSlotPositions> result{};
  function_evaluate_(kScratchFunctionSlot, result, 0, 0, 0, 0);
  const double v = result[0];
  if (v == kTextCellMarker) return codes_text(result.data() + 1);
  return substitution_value_text_(v, kBracketTolerance);
}

// The group that opens with the "[" in column i: its inner brackets are
// blanked; returns the column of the end of an evaluable group, or 0 when
// the group closes (or the line ends) without qualifying.
int32_t scan_group(std::span<char> line, int32_t i, int32_t n) {
  int32_t depth = 1;
  bool standalone_r = false, marker = false;
  for (int32_t j = i + 1; j <= n; ++j) {
    char& c = line[static_cast<size_t>(j - 1)];
    if (c == '[') {
      c = ' ';
      ++depth;
    } else if (c == ']') {
      --depth;
      if (depth > 0) c = ' ';
    }
    // A standalone r1..r9 whose last non-word character is column j.
    if (j - 3 >= i && !is_word(line[static_cast<size_t>(j - 4)]) &&
        line[static_cast<size_t>(j - 3)] == 'r' && line[static_cast<size_t>(j - 2)] >= '1' &&
        line[static_cast<size_t>(j - 2)] <= '9' && !is_word(c))
      standalone_r = true;
    if (c == '%' || c == '(' || c == ')' || c == '+') marker = true;
    if (depth == 0) return standalone_r || marker ? j : 0;
  }
  return 0;
}

}  // namespace

std::string substitution_value_text_(double value, double tolerance) {
  if (value == 0.0) return "0";
  const double whole = std::floor(value);
  if (std::fabs(whole - value) < tolerance * std::fabs(value) && whole >= -2147483648.0 &&
      whole <= 2147483647.0)
    return std::to_string(static_cast<int64_t>(whole));
  // 0.ddd and the exponent: the digits of d.dd e(x) with the exponent x + 1.
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.2e", std::fabs(value));
  const std::string s = buffer;
  const size_t e = s.find('e');
  if (e == std::string::npos) return s;  // inf or nan
  const int exponent = std::stoi(s.substr(e + 1)) + 1;
  std::string out = value < 0.0 ? "-0." : "0.";
  out += s.substr(0, 1) + s.substr(2, 2);
  char tail[16];
  if (std::abs(exponent) < 100)
    std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  else
    std::snprintf(tail, sizeof tail, "%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return out + tail;
}

void parse_and_evaluate_comment_(std::span<char> text) {
  if (!keyword_reading_()) return;
  const size_t width = std::min<size_t>(text.size(), kLine);
  std::array<char, kLine> line;
  line.fill(' ');
  std::copy_n(text.begin(), width, line.begin());
  const int32_t n = static_cast<int32_t>(
      std::string(trim_right_blanks(std::string_view(line.data(), width))).size());
  if (n == 0) return;
  std::vector<Piece> groups;
  for (int32_t i = 1; i + 1 <= n; ++i) {
    if (line[static_cast<size_t>(i - 1)] != '[') continue;
    // A group that closes without an operator, a parenthesis, a parameter or
    // a standalone r-token is text, such as a unit written in a title.
    const int32_t j = scan_group(line, i, n);
    if (j == 0) continue;
    groups.push_back({i, j, evaluate_group(line, i, j)});
    line[static_cast<size_t>(i - 1)] = ' ';
    line[static_cast<size_t>(j - 1)] = ' ';
    i = j;
  }
  const std::string_view view(line.data(), line.size());
  const std::string out =
      groups.empty() ? std::string(view.substr(0, width)) : rebuild(view, groups, n, kLine);
  write_back(text, out, width);
}

void parse_and_replace_parameters_(std::span<char> text) {
  if (!keyword_reading_()) return;
  const int32_t w = static_cast<int32_t>(std::min<size_t>(text.size(), kCardWidth));
  std::array<char, kLine> line;
  line.fill(' ');
  std::copy_n(text.begin(), w, line.begin());
  const std::string_view view(line.data(), line.size());
  const int32_t n =
      static_cast<int32_t>(std::string(trim_right_blanks(view.substr(0, kCardWidth))).size());
  std::vector<Piece> references;
  for (int32_t p = 1; p <= w; ++p) {
    if (line[static_cast<size_t>(p - 1)] != '%') continue;
    int32_t q = p;
    while (q + 1 <= w && is_name(line[static_cast<size_t>(q)])) ++q;
    compile_scratch_expression_(line, p, q, 0);
    std::array<double, kSlotPositions> result{};
    function_evaluate_(kScratchFunctionSlot, result, 0, 0, 0, 0);
    references.push_back({p, q, substitution_value_text_(result[0], kReferenceTolerance)});
    p = q;
  }
  if (references.empty()) return;
  write_back(text, rebuild(view, references, n, kCardWidth), static_cast<size_t>(w));
}

void clean_up_blanks_(std::span<char> line, int32_t column) {
  const int32_t end = static_cast<int32_t>(std::min<size_t>(line.size(), kLine));
  if (column < 1 || column > end) return;
  int32_t to = column;
  for (int32_t c = column; c <= end; ++c) {
    const char ch = line[static_cast<size_t>(c - 1)];
    if (ch == ' ') continue;
    line[static_cast<size_t>(to - 1)] = ch;
    ++to;
  }
  for (int32_t c = to; c <= end; ++c) line[static_cast<size_t>(c - 1)] = ' ';
}
