// Blank handling of fixed-length texts: the one place that trims and pads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The text without trailing blanks.
inline std::string_view trim_right_blanks(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

// The text without leading and trailing blanks.
inline std::string_view trim_blanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The text cut or blank-padded to width characters.
inline std::string blank_padded(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}
