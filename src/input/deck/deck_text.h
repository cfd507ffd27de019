// Text helpers of the deck reader: fixed-column text access and the
// free-format number reads of card fields ("the first number of the text,
// ending at a blank, a comma or a slash").
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text.h"

namespace deck_text {

// Column c (1-based) of a text; blank beyond its end.
inline char column(std::string_view text, int32_t c) {
  return c >= 1 && static_cast<size_t>(c) <= text.size() ? text[static_cast<size_t>(c - 1)] : ' ';
}

inline bool is_blank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// Columns first..last (1-based, clipped to the text).
inline std::string_view columns(std::string_view text, int32_t first, int32_t last) {
  first = first < 1 ? 1 : first;
  last = last > static_cast<int32_t>(text.size()) ? static_cast<int32_t>(text.size()) : last;
  if (last < first) return {};
  return text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
}

// Copies text into a fixed field, cut or blank-padded.
void put(std::span<char> field, std::string_view text);

// The text blank-padded (or cut) to 160 columns.
std::array<char, 160> line160(std::string_view text);

// Starts with the prefix.
inline bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}
// The left-adjusted text equals the word apart from trailing blanks.
bool is_whole(std::string_view text, std::string_view word);

// Eight characters at p (all readable) as a little-endian word.
inline uint64_t load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The length n of the text at p less the words of eight blanks at its end
// (a shorter blank tail stays), passed 32 characters at a time where it can.
inline size_t without_blank_words(const char* p, size_t n) {
  constexpr uint64_t kBlanks = 0x2020202020202020ULL;
  while (n >= 32 && ((load8(p + n - 32) ^ kBlanks) | (load8(p + n - 24) ^ kBlanks) |
                     (load8(p + n - 16) ^ kBlanks) | (load8(p + n - 8) ^ kBlanks)) == 0)
    n -= 32;
  while (n >= 8 && load8(p + n - 8) == kBlanks) n -= 8;
  return n;
}

// How many of the eight characters at p lead as blanks (8 when all are).
inline int leading_blanks8(const char* p) {
  static_assert(std::endian::native == std::endian::little);
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  const uint64_t b = load8(p) ^ (kOnes * ' ');
  // 0x80 in each byte that is not a blank.
  const uint64_t others = (((b & kLow7) + kLow7) | b) & ~kLow7;
  return others == 0 ? 8 : std::countr_zero(others) / 8;
}

// The decimal digits leading the eight characters at p: how many (0..8), and
// their value in `value` (when there is at least one).
inline int leading_digits8(const char* p, uint32_t& value) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0ULL;
  const uint64_t v = load8(p);
  // A byte is a digit when its high nibble is 3 both as it stands and with 6
  // added (a carry out of a byte, from a byte above 0xF9, reaches only the
  // bytes behind a byte that is no digit).
  const uint64_t wrong =
      ((v & kHighNibbles) ^ (kOnes * 0x30)) | (((v + kOnes * 6) & kHighNibbles) ^ (kOnes * 0x30));
  const uint64_t others = (((wrong & kLow7) + kLow7) | wrong) & ~kLow7;
  const int count = others == 0 ? 8 : std::countr_zero(others) / 8;
  if (count == 0) return 0;
  // The digits moved to the top bytes (zeros lead), then combined in pairs,
  // fours and eights. The subtraction borrows only behind the first byte
  // that is no digit, which the shift drops.
  uint64_t x = (v - kOnes * '0') << (8 * (8 - count));
  x = x * 10 + (x >> 8);
  x = (((x & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
       (((x >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
      32;
  value = static_cast<uint32_t>(x);
  return count;
}

// The value m x 10^scale when the one product or quotient of exact doubles
// gives it (m of at most 19 significant digits and m <= 2^53; |scale| <= 22
// unless m is 0): the correctly rounded value, which every conversion of the
// number's text gives. False otherwise.
inline bool exact_decimal(uint64_t m, int significant, int scale, double& value) {
  static constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr int kLargestExactPower = 22;
  constexpr uint64_t kLargestExactMantissa = uint64_t{1} << 53;
  if (significant > 19 || m > kLargestExactMantissa) return false;
  const double v = static_cast<double>(m);
  if (m == 0) {
    value = 0.0;
    return true;
  }
  if (scale > kLargestExactPower || scale < -kLargestExactPower) return false;
  value = scale >= 0 ? v * kExactPowers[scale] : v / kExactPowers[-scale];
  return true;
}

// A Fortran real: [sign] digits [. digits] [exponent], the exponent a letter
// E, D or Q (either case) with an optional sign, or a sign alone, followed by
// digits. Infinity and NaN texts are not numbers.
bool parse_real(std::string_view token, double& value);
// [sign] digits within the 32-bit range.
bool parse_integer(std::string_view token, int32_t& value);

// The first value of a free-format text: leading blanks skipped, the value
// ends at a blank, a comma or a slash. found is false when the text holds no
// value (blank, or a comma or slash first); the result is false on a read
// error.
bool read_free_integer(std::string_view text, int32_t& value, bool& found);
bool read_free_real(std::string_view text, double& value, bool& found);

// A list-directed read of up to max_values integers: values separated by
// commas or blanks, an empty value between two commas is 0, a slash ends the
// list, missing values at the end are 0. False on a read error.
bool read_free_integers(std::string_view text, std::span<int32_t> values);

// The text as a terminal may show it: a tab becomes a blank, every other
// control byte and every byte that is no part of a UTF-8 character "?", one
// for one, so that an echoed input line keeps its columns and never writes
// raw bytes.
std::string printable(std::string_view text);

// Whether a file's first bytes are text: no byte below 32 but the tab, the
// line and page ends and the DOS end-of-file mark, no DEL.
bool looks_like_text(std::string_view head);

}  // namespace deck_text
