#include "deck_text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace deck_text {

void put(std::span<char> field, std::string_view text) {
  const size_t n = std::min(field.size(), text.size());
  std::copy_n(text.data(), n, field.data());
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(n), field.end(), ' ');
}

std::array<char, 160> line160(std::string_view text) {
  std::array<char, 160> line;
  put(line, text);
  return line;
}

bool is_whole(std::string_view text, std::string_view word) {
  return trim_blanks(text) == word && text.find_first_not_of(' ') == 0;
}

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Digits from position i; returns how many.
size_t digits(std::string_view s, size_t& i) {
  const size_t start = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  return i - start;
}

// The token of a free-format read: skips leading blanks; empty when the text
// holds no value.
bool ends_token(char c) {
  return c == ' ' || c == ',' || c == '/';
}

std::string_view free_token(std::string_view text) {
  size_t first = 0;
  while (first < text.size() && text[first] == ' ') ++first;
  if (first == text.size() || text[first] == ',' || text[first] == '/') return {};
  size_t end = first;
  while (end < text.size() && !ends_token(text[end])) ++end;
  return text.substr(first, end - first);
}

// The value of a number text in the standard form (an optional "-", digits,
// "e" exponent); strtod decides where from_chars finds the range exceeded,
// so that values below the smallest double read as they always did.
bool convert_real(const char* begin, const char* end, double& value) {
  const char* start = begin < end && *begin == '+' ? begin + 1 : begin;
  const auto [stop, error] = std::from_chars(start, end, value);
  if (error == std::errc() && stop == end) return std::isfinite(value);
  if (error != std::errc::result_out_of_range) return false;
  const std::string text(begin, end);
  char* last = nullptr;
  value = std::strtod(text.c_str(), &last);
  return last == text.c_str() + text.size() && std::isfinite(value);
}

// The common real text in one pass, when its value is exact (see
// exact_decimal). False when the text is not of that kind (the general
// reading then decides, also on what is invalid).
bool exact_real(std::string_view s, double& value) {
  const char* p = s.data();
  const char* const end = p + s.size();
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  uint64_t m = 0;
  int significant = 0;  // digits of m from its first nonzero one
  int scale = 0;        // decimal exponent of m's last digit
  const char* const whole = p;
  for (; p < end && is_digit(*p); ++p) {
    if (significant > 0 || *p != '0') {
      m = m * 10 + static_cast<uint64_t>(*p - '0');
      ++significant;
    }
  }
  size_t digit_count = static_cast<size_t>(p - whole);
  if (p < end && *p == '.') {
    const char* const fraction = ++p;
    for (; p < end && is_digit(*p); ++p) {
      if (significant > 0 || *p != '0') {
        m = m * 10 + static_cast<uint64_t>(*p - '0');
        ++significant;
      }
      --scale;
    }
    digit_count += static_cast<size_t>(p - fraction);
  }
  if (digit_count == 0) return false;
  if (p < end) {
    // The exponent: a letter with an optional sign, or a sign alone, then
    // at most four digits.
    const char c = *p;
    const bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
    if (letter) ++p;
    const bool sign = p < end && (*p == '+' || *p == '-');
    const bool exponent_negative = sign && *p == '-';
    if (sign) ++p;
    if (!letter && !sign) return false;
    const char* const digits_start = p;
    int exponent = 0;
    for (; p < end && is_digit(*p) && p - digits_start < 4; ++p)
      exponent = exponent * 10 + (*p - '0');
    if (p == digits_start || p != end) return false;
    scale += exponent_negative ? -exponent : exponent;
  }
  double v = 0.0;
  if (!exact_decimal(m, significant, scale, v)) return false;
  value = negative ? -v : v;
  return true;
}

}  // namespace

bool parse_real(std::string_view s, double& value) {
  if (exact_real(s, value)) return true;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const size_t whole = digits(s, i);
  size_t fraction = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    fraction = digits(s, i);
  }
  if (whole + fraction == 0) return false;
  if (i == s.size()) return convert_real(s.data(), s.data() + s.size(), value);
  std::string text(s.substr(0, i));
  {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    if (c == 'E' || c == 'D' || c == 'Q') ++i;
    size_t sign_at = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (c != 'E' && c != 'D' && c != 'Q' && sign_at == i) return false;
    const size_t exponent_start = i;
    if (digits(s, i) == 0 || i != s.size()) return false;
    text += 'e';
    text.append(s.substr(sign_at, exponent_start - sign_at));
    text.append(s.substr(exponent_start));
  }
  return convert_real(text.data(), text.data() + text.size(), value);
}

bool parse_integer(std::string_view s, int32_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (!is_digit(s[i])) return false;
    v = v * 10 + (s[i] - '0');
    if (v > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return false;
  }
  v = negative ? -v : v;
  if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min())
    return false;
  value = static_cast<int32_t>(v);
  return true;
}

bool read_free_integer(std::string_view text, int32_t& value, bool& found) {
  const std::string_view token = free_token(text);
  found = !token.empty();
  if (!found) return true;
  return parse_integer(token, value);
}

bool read_free_real(std::string_view text, double& value, bool& found) {
  const std::string_view token = free_token(text);
  found = !token.empty();
  if (!found) return true;
  return parse_real(token, value);
}

bool read_free_integers(std::string_view text, std::span<int32_t> values) {
  std::fill(values.begin(), values.end(), 0);
  size_t k = 0, i = 0;
  // The common form first: values of one to seven digits, each directly
  // followed by a comma (as the general reading below would take them).
  while (k < values.size() && i + 8 <= text.size()) {
    uint32_t word = 0;
    const int n = leading_digits8(text.data() + i, word);
    if (n == 0 || n == 8 || text[i + static_cast<size_t>(n)] != ',') break;
    values[k++] = static_cast<int32_t>(word);
    i += static_cast<size_t>(n) + 1;
  }
  bool after_value = false;  // a value ended the previous separator run
  while (i < text.size() && k < values.size()) {
    const char c = text[i];
    if (c == ' ') {
      ++i;
      continue;
    }
    if (c == '/') return true;
    if (c == ',') {
      // A comma directly after a comma (blanks aside) leaves an empty value.
      if (!after_value) ++k;
      after_value = false;
      ++i;
      continue;
    }
    // The token up to the next blank, comma or slash: a sign and digits.
    // Eighteen digits cannot overflow the sum; a longer run (leading zeros)
    // is checked digit by digit. The sum only grows, so a value beyond the
    // integers is refused whether it is seen early or at the end.
    const bool negative = c == '-';
    if (c == '+' || c == '-') ++i;
    const size_t digits_start = i;
    const size_t unchecked_end = std::min(text.size(), i + 18);
    constexpr int64_t kLargestMagnitude =
        static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
    int64_t v = 0;
    int word_digits = 8;  // digits read at once; fewer than 8: the token's digits end there
    if (uint32_t word = 0; i + 8 <= text.size()) {
      word_digits = leading_digits8(text.data() + i, word);
      v = word_digits > 0 ? word : 0;
      i += static_cast<size_t>(word_digits);
    }
    if (word_digits == 8) {
      for (; i < unchecked_end; ++i) {
        const auto digit = static_cast<uint32_t>(text[i] - '0');
        if (digit > 9) break;
        v = v * 10 + digit;
      }
      if (v > kLargestMagnitude) return false;
      while (i < text.size() && is_digit(text[i])) {
        v = v * 10 + (text[i++] - '0');
        if (v > kLargestMagnitude) return false;
      }
    }
    if (i == digits_start || (i < text.size() && !ends_token(text[i]))) return false;
    v = negative ? -v : v;
    if (v > std::numeric_limits<int32_t>::max()) return false;
    values[k] = static_cast<int32_t>(v);
    ++k;
    after_value = true;
    // A comma right behind the value (the common separator) is passed here.
    if (i < text.size() && text[i] == ',') {
      after_value = false;
      ++i;
    }
  }
  return true;
}

namespace {

// Bytes below 32 (and DEL) that a text may hold: tab, line feed, vertical
// tab, form feed, carriage return and the DOS end-of-file mark.
bool is_text_control(unsigned char c) {
  return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x1A;
}

// The length of the UTF-8 character at text[i] (2 to 4 bytes), 0 when the
// bytes there are none or encode a control character (U+0080..U+009F).
size_t utf8_length(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t n = 0;
  uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF)
    n = 2, code = lead & 0x1Fu;
  else if (lead >= 0xE0 && lead <= 0xEF)
    n = 3, code = lead & 0x0Fu;
  else if (lead >= 0xF0 && lead <= 0xF4)
    n = 4, code = lead & 0x07u;
  else
    return 0;
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(i + k) & 0x3Fu);
  }
  const uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  if (code <= 0x9F) return 0;
  return n;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string shown(text);
  for (size_t i = 0; i < shown.size();) {
    const auto c = static_cast<unsigned char>(shown[i]);
    if (c >= 0x20 && c < 0x7F) {
      ++i;
    } else if (const size_t n = c >= 0x80 ? utf8_length(shown, i) : 0; n > 0) {
      i += n;
    } else {
      shown[i++] = c == '\t' ? ' ' : '?';
    }
  }
  return shown;
}

bool looks_like_text(std::string_view head) {
  return std::none_of(head.begin(), head.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return (c < 0x20 && !is_text_control(c)) || c == 0x7F;
  });
}

}  // namespace deck_text
