// Readers of the small text notation of the keyword table (card formats, ID
// classes, reading options). All of them are constexpr, so that the table is
// checked when the program is compiled.
#pragma once

#include <cstdint>
#include <string_view>

#include "keyword_table.h"

namespace keyword_notation {

constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Reads an unsigned decimal number at text[pos], advancing pos; -1 when none.
constexpr int32_t read_number(std::string_view text, size_t& pos) {
  if (pos >= text.size() || !is_digit(text[pos])) return -1;
  int32_t value = 0;
  while (pos < text.size() && is_digit(text[pos])) value = value * 10 + (text[pos++] - '0');
  return value;
}

// ---- Cards ---------------------------------------------------------------------
// A card list is a blank-separated list of items "(format)" or "(format)xN".

struct CardItem {
  std::string_view format;  // with its brackets
  int32_t repeat = 0;       // 0: malformed
};

// Item starting at pos (skipping blanks); pos moves behind it.
constexpr CardItem next_card_item(std::string_view cards, size_t& pos) {
  while (pos < cards.size() && cards[pos] == ' ') ++pos;
  if (pos >= cards.size() || cards[pos] != '(') return {};
  const size_t close = cards.find(')', pos);
  if (close == std::string_view::npos) return {};
  CardItem item{cards.substr(pos, close - pos + 1), 1};
  pos = close + 1;
  if (pos < cards.size() && cards[pos] == 'x') {
    ++pos;
    item.repeat = read_number(cards, pos);
    if (item.repeat < 1) item.repeat = 0;
  }
  if (pos < cards.size() && cards[pos] != ' ') item.repeat = 0;
  return item;
}

// Number of cards, -1 when the list is malformed.
constexpr int32_t card_count(std::string_view cards) {
  size_t pos = 0;
  int32_t count = 0;
  while (true) {
    while (pos < cards.size() && cards[pos] == ' ') ++pos;
    if (pos >= cards.size()) return count;
    const CardItem item = next_card_item(cards, pos);
    if (item.repeat == 0) return -1;
    count += item.repeat;
  }
}

// Card k (1-based); empty beyond the last card or for a malformed list.
constexpr std::string_view card_format(std::string_view cards, int32_t k) {
  size_t pos = 0;
  int32_t seen = 0;
  while (k >= 1) {
    while (pos < cards.size() && cards[pos] == ' ') ++pos;
    if (pos >= cards.size()) return {};
    const CardItem item = next_card_item(cards, pos);
    if (item.repeat == 0) return {};
    if (k <= seen + item.repeat) return item.format;
    seen += item.repeat;
  }
  return {};
}

// Visits the fields of one card format "(2i10,e10.3,a80)": calls
// visit(type letter) once per field ('i', 'e', 'a', 'l'). Returns the number
// of fields, -1 when the format is malformed.
template <class Visit>
constexpr int32_t visit_card_fields(std::string_view format, Visit&& visit) {
  if (format.size() < 2 || format.front() != '(' || format.back() != ')') return -1;
  const std::string_view body = format.substr(1, format.size() - 2);
  int32_t fields = 0;
  size_t pos = 0;
  while (pos < body.size()) {
    int32_t repeat = 1;
    if (is_digit(body[pos])) repeat = read_number(body, pos);
    if (pos >= body.size() || repeat < 1) return -1;
    char type = body[pos];
    if (type == 'L') type = 'l';
    if (type != 'i' && type != 'e' && type != 'a' && type != 'l') return -1;
    ++pos;
    // Width and optional digits after a point.
    if (read_number(body, pos) < 1) return -1;
    if (pos < body.size() && body[pos] == '.') {
      ++pos;
      if (read_number(body, pos) < 0) return -1;
    }
    for (int32_t r = 0; r < repeat; ++r) visit(type);
    fields += repeat;
    if (pos < body.size()) {
      if (body[pos] != ',') return -1;
      ++pos;
      if (pos >= body.size()) return -1;
    }
  }
  return fields;
}

constexpr int32_t card_field_count(std::string_view format) {
  return visit_card_fields(format, [](char) {});
}

// Fields of all cards; -1 when any card is malformed.
constexpr int32_t field_count(std::string_view cards) {
  const int32_t n = card_count(cards);
  if (n < 0) return -1;
  int32_t total = 0;
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t f = card_field_count(card_format(cards, k));
    if (f < 0) return -1;
    total += f;
  }
  return total;
}

// Type letter of field f (1-based) of the card list; 0 beyond the last.
constexpr char field_type(std::string_view cards, int32_t field) {
  const int32_t n = card_count(cards);
  int32_t seen = 0;
  char found = 0;
  for (int32_t k = 1; k <= n && found == 0; ++k) {
    visit_card_fields(card_format(cards, k), [&](char type) {
      if (++seen == field) found = type;
    });
  }
  return found;
}

// ---- ID classes ------------------------------------------------------------------
// "-" or a comma-separated list of values (-1, 0..5), each optionally "xN".

// Calls visit(value) for each listed class; returns the count, -1 when malformed.
template <class Visit>
constexpr int32_t visit_id_classes(std::string_view text, Visit&& visit) {
  if (text == "-") return 0;
  int32_t count = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    bool negative = false;
    if (text[pos] == '-') {
      negative = true;
      ++pos;
    }
    int32_t value = read_number(text, pos);
    if (value < 0 || value > 5 || (negative && value != 1)) return -1;
    if (negative) value = -value;
    int32_t repeat = 1;
    if (pos < text.size() && text[pos] == 'x') {
      ++pos;
      repeat = read_number(text, pos);
      if (repeat < 1) return -1;
    }
    for (int32_t r = 0; r < repeat; ++r) visit(value);
    count += repeat;
    if (pos < text.size()) {
      if (text[pos] != ',') return -1;
      ++pos;
      if (pos >= text.size()) return -1;
    }
  }
  return count == 0 ? -1 : count;
}

constexpr int32_t id_class_count(std::string_view text) {
  return visit_id_classes(text, [](int32_t) {});
}

// ---- Reading options ---------------------------------------------------------------

// Reads "t2 i x r2 s8 c64 f9 p4" or "-"; false when malformed.
constexpr bool parse_options(std::string_view text, KeywordOptions& options) {
  options = KeywordOptions{};
  if (text == "-") return true;
  size_t pos = 0;
  while (pos < text.size()) {
    const char key = text[pos++];
    int32_t value = 1;
    if (key != 'i' && key != 'x') {
      value = read_number(text, pos);
      if (value < 1) return false;
    }
    switch (key) {
      case 't':
        if (value > 2) return false;
        options.title_mode = value;
        break;
      case 'i':
        options.id_line_mode = value;
        break;
      case 'x':
        options.expression_mode = value;
        break;
      case 'r':
        options.repeating_card = value;
        break;
      case 's':
        options.sub_id_field = value;
        break;
      case 'c':
        options.conceal_field = value;
        break;
      case 'f':
        options.transform_field = value;
        break;
      case 'p':
        options.repeat_counter_field = value;
        break;
      default:
        return false;
    }
    if (pos < text.size()) {
      if (text[pos] != ' ') return false;
      ++pos;
    }
  }
  return true;
}

}  // namespace keyword_notation
