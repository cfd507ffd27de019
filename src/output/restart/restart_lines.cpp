/*
 * Builds the text of restart cards and sends it to output units. A card is formatted into a
 * blank-padded buffer, may be squeezed into comma-separated free form, and then goes through the
 * short or the long writer, which cut at 80 and 160 characters. The short writer also moves
 * leading blanks to the end; the long one keeps them. No state is held between calls.
 */
#include "output/restart/restart_lines.h"

#include <algorithm>
#include <vector>

#include "text.h"
#include "units.h"

namespace {
std::string_view first(std::string_view line, size_t width) {
  return line.substr(0, std::min(line.size(), width));
}
}  // namespace

std::string restart_line_text(std::string_view line) {
  const std::string_view used = trim_right_blanks(first(line, kRestartShortLine));
  // A blank line leaves `used` empty, where the search finds nothing; the minimum turns that into
  // 0 and the text is empty.
  const size_t lead = std::min(used.find_first_not_of(' '), used.size());
  std::string text(used.substr(lead));
  text.append(lead, ' ');
  return text;
}

std::string restart_line_long_text(std::string_view line) {
  return std::string(trim_right_blanks(first(line, kRestartLongLine)));
}

void write_restart_line_(std::string_view line, int32_t unit) {
  unit_write_line(unit, restart_line_text(line));
}

void write_restart_line_long_(std::string_view line, int32_t unit) {
  unit_write_line(unit, restart_line_long_text(line));
}

bool compress_restart_line_(std::span<char> line) {
  const size_t width = std::min(line.size(), kRestartLongLine);
  std::string out;
  out.reserve(2 * width);
  // Starting inside a gap keeps leading blanks from producing a comma before the first field.
  bool gap = true;
  for (size_t k = 0; k < width; ++k) {
    const char c = line[k];
    if (c != ' ') {
      out.push_back(c);
      gap = false;
    } else if (!gap) {
      out += ", ";
      gap = true;
    }
  }
  // The trailing blanks of a card that ends before its last column leave one
  // comma behind its last field; a full card has none, and the comma in
  // front of its last field stays.
  if (out.size() >= 2 && out.ends_with(", ")) out.resize(out.size() - 2);
  const std::string_view kept = out;
  // A single blank grows to two characters, so a dense card can outgrow its width; returning
  // before the fill leaves it untouched.
  if (kept.size() > width) return false;
  std::fill(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(width), ' ');
  std::copy(kept.begin(), kept.end(), line.begin());
  return true;
}

std::string restart_card(std::string_view format, std::span<const FortItem> items, size_t width) {
  std::string text = fortran_format(format, items);
  const size_t end = text.find('\n');
  if (end != std::string::npos) text.resize(end);
  return blank_padded(text, width);
}

std::string restart_card(std::string_view format, std::initializer_list<FortItem> items,
                         size_t width) {
  return restart_card(format, std::span<const FortItem>(items.begin(), items.size()), width);
}
