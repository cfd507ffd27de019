// Text helpers of the deck reader: fixed-column text access and the
// free-format number reads of card fields ("the first number of the text,
// ending at a blank, a comma or a slash").
#pragma once

#include <array>
#include <cstdint>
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

}  // namespace deck_text
