// Rewrites of data cards by the deck merge: analysis presets and unit words
// become their codes, and the cards of *ELEMENT_SOLID become linear
// tetrahedron, prism or hexahedron commands. The codes of the words that
// name entity types, directions and degrees of freedom are given here to the
// card reader, which takes them in the fields that can hold them.

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "deck_reader.h"
#include "input/deck/deck_text.h"
#include "input_lines.h"
#include "units_system.h"

namespace dt = deck_text;

namespace {

constexpr int kLine = 160;

class Card {
 public:
  Card(std::span<char> line, const std::array<int32_t, kLine>& mask) : line_(line), mask_(mask) {}

  char at(int32_t c) const {  // 1-based; blank beyond the line
    return c >= 1 && c <= kLine ? line_[static_cast<size_t>(c - 1)] : ' ';
  }
  bool free(int32_t c, int32_t n) const {  // columns c..c+n-1 unprotected and on the line
    if (c < 1 || c + n - 1 > kLine) return false;
    for (int32_t k = c; k < c + n; ++k)
      if (mask_[static_cast<size_t>(k - 1)] != 0) return false;
    return true;
  }
  bool holds(int32_t c, std::string_view word) const {
    if (!free(c, static_cast<int32_t>(word.size()))) return false;
    for (size_t k = 0; k < word.size(); ++k)
      if (at(c + static_cast<int32_t>(k)) != word[k]) return false;
    return true;
  }
  void put(int32_t c, std::string_view text) {
    for (size_t k = 0; k < text.size(); ++k) line_[static_cast<size_t>(c - 1) + k] = text[k];
  }

 private:
  std::span<char> line_;
  const std::array<int32_t, kLine>& mask_;
};

// The letters that can begin a word the rewrite replaces.
constexpr std::array<bool, 256> kWordLetters = [] {
  std::array<bool, 256> table{};
  for (const char c : std::string_view("ADFGMNPRSVXYZ"))
    table[static_cast<unsigned char>(c)] = true;
  return table;
}();

// Letters and the double quote: the characters a rewrite can concern.
constexpr std::array<bool, 256> kLetterOrQuote = [] {
  std::array<bool, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<size_t>(c)] = true;
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<size_t>(c)] = true;
  table[static_cast<unsigned char>('"')] = true;
  return table;
}();

// False when the text surely holds no letter and no double quote: no byte
// with bit 6 set (every letter has it) and none equal to the quote; checked
// eight bytes at a time.
bool may_hold_letter_or_quote(std::string_view text) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t v;
    std::memcpy(&v, text.data() + i, 8);
    const uint64_t b = v ^ (kOnes * '"');
    const uint64_t quotes = ~(((b & kLow7) + kLow7) | b | kLow7);
    if (((v & (kOnes * 0x40)) | quotes) != 0) return true;
  }
  for (; i < text.size(); ++i)
    if ((text[i] & 0x40) != 0 || text[i] == '"') return true;
  return false;
}

bool worth_rewriting(const Card& card) {
  for (int32_t c = 1; c <= kLine - 1; ++c) {
    const char ch = card.at(c);
    if (!kWordLetters[static_cast<unsigned char>(ch)] && ch != 'E') continue;
    if (!card.free(c, 1)) continue;
    if (ch != 'E' || card.at(c + 1) == ' ' || card.at(c + 1) == ',') return true;
  }
  return false;
}

void replace_presets(Card& card) {
  struct Preset {
    std::string_view word, code;
  };
  constexpr Preset kPresets[] = {{"GENERAL", "  0    "},     {"FORMING", "901    "},
                                 {"BALLISTIC", "902      "}, {"BLAST", "903  "},
                                 {"CRASH", "904  "},         {"CONTACT", "905    "},
                                 {"FAST", "906 "},           {"TEST", "907 "}};
  for (int32_t c = 1; c <= 4; ++c)
    for (const Preset& p : kPresets) {
      if (!card.holds(c, p.word)) continue;
      if (p.word == "CONTACT" && card.at(c + 7) != ' ') continue;
      card.put(c, p.code);
    }
}

bool starts_with_convert(std::span<const char> line) {
  constexpr std::string_view kWord = "~CONVERT";
  for (size_t k = 0; k < kWord.size(); ++k)
    if (std::toupper(static_cast<unsigned char>(line[k])) != kWord[k]) return false;
  return true;
}

// An I8 field: blanks are ignored, an empty field is 0.
bool fixed_integer(std::string_view field, int32_t& value) {
  std::array<char, 8> digits;
  size_t n = 0;
  for (const char c : field.substr(0, digits.size()))
    if (c != ' ') digits[n++] = c;
  value = 0;
  return n == 0 || dt::parse_integer(std::string_view(digits.data(), n), value);
}

// "00" to "99", and the powers of ten an int32 can reach (a value has one
// digit more than the powers it reaches, 0 included).
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int k = 0; k < 100; ++k) {
    pairs[static_cast<size_t>(2 * k)] = static_cast<char>('0' + k / 10);
    pairs[static_cast<size_t>(2 * k + 1)] = static_cast<char>('0' + k % 10);
  }
  return pairs;
}();
constexpr uint32_t kPowersOfTen[] = {0,      10,      100,      1000,      10000,
                                     100000, 1000000, 10000000, 100000000, 1000000000};

// The values right-aligned in fields of `width` columns (the last one
// `last_width`), separated by commas, into the conversion's line; a value
// wider than its field keeps all its digits.
constexpr int kSolidFieldWidth = 9;
void written(const std::array<int32_t, 10>& v, int count, int width, int last_width,
             SolidConversion& out) {
  char* text = out.line.data();
  char* packed = out.packed_line.data();
  std::memset(text, ' ', out.line.size());  // the copies below read the blanks behind
  size_t n = 0, p = 0;
  for (int k = 0; k < count; ++k) {
    const bool last = k == count - 1;
    const int32_t value = v[static_cast<size_t>(k)];
    uint32_t magnitude =
        value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    size_t length = value < 0 ? 1 : 0;
    for (const uint32_t power : kPowersOfTen) length += magnitude >= power ? 1 : 0;
    const size_t field = static_cast<size_t>(last ? last_width : width);
    const size_t blanks = length < field ? field - length : 0;
    n += blanks;
    // Packed, the field's blanks are one byte of their count (at most eight,
    // never the tab's nine) or, one alone, a blank.
    static_assert(kSolidFieldWidth <= 9);
    if (blanks > 0) packed[p++] = blanks == 1 ? ' ' : static_cast<char>(blanks);
    // The digits from the last one back, two at a time, behind the blanks of
    // the field.
    char* digit = text + n + length;
    while (magnitude >= 100) {
      digit -= 2;
      std::memcpy(digit, &kDigitPairs[2 * (magnitude % 100)], 2);
      magnitude /= 100;
    }
    if (magnitude >= 10) {
      digit -= 2;
      std::memcpy(digit, &kDigitPairs[2 * magnitude], 2);
    } else {
      *--digit = static_cast<char>('0' + magnitude);
    }
    if (value < 0) *--digit = '-';
    // At most eleven characters, copied as sixteen (both lines have room
    // behind their 119).
    static_assert(sizeof(out.line) >= 119 + 16 && sizeof(out.packed_line) >= 119 + 16);
    std::memcpy(packed + p, text + n, 16);
    p += length;
    n += length;
    if (!last) text[n++] = packed[p++] = ',';
  }
  out.length = n;
  out.packed_length = p;
}

}  // namespace

void rewrite_card_(std::span<char> line) {
  // Only letters change and only quotes make a title: a card of numbers and
  // separators (most cards of a large deck) stays as it is.
  // Trailing blanks hold neither (passed by words).
  const size_t n = dt::without_blank_words(line.data(), std::min<size_t>(line.size(), kLine));
  if (!may_hold_letter_or_quote(std::string_view(line.data(), n))) return;
  if (std::none_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(n),
                   [](char c) { return kLetterOrQuote[static_cast<unsigned char>(c)]; }))
    return;
  int32_t found = 0;
  std::array<char, kLine> title;
  std::array<int32_t, kLine> mask;
  check_keyword_title_(line, found, title, mask);
  convert_from_lower_to_upper_case_(line, kLine, mask);
  if (found == 1) return;
  Card card(line, mask);
  if (!worth_rewriting(card)) return;
  replace_presets(card);
  if (!starts_with_convert(line)) replace_units_with_integer_(line, mask, kLine);
}

bool field_word_code_(std::string_view field, int32_t& code) {
  const size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const size_t last = field.find_last_not_of(' ');
  std::string word(field.substr(first, last - first + 1));
  if (word.size() > 4) return false;
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Directions: the axes in any order.
  std::string axes = word;
  std::sort(axes.begin(), axes.end());
  struct Word {
    std::string_view word;
    int32_t code;
  };
  constexpr Word kWords[] = {
      {"XYZ", 7},   {"XY", 4},   {"YZ", 5},    {"XZ", 6},    {"RB", -8}, {"RX", 4}, {"RY", 5},
      {"RZ", 6},    {"NS", 1},   {"FS", 3},    {"ES", 5},    {"PS", 7},  {"GS", 8}, {"CR", 41},
      {"LE", 10},   {"RP", -6},  {"DP", -7},   {"A", 0},     {"N", 0},   {"V", 1},  {"X", 1},
      {"D", 2},     {"M", 2},    {"Y", 2},     {"Z", 3},     {"E", 4},   {"P", 6},  {"G", 9},
      {"ALL", 100}, {"SPH", -9}, {"CFD", -10}, {"PATH", -11}};
  for (size_t k = 0; k < std::size(kWords); ++k) {
    // The first four are directions, matched in any order of their axes.
    const std::string_view candidate = k < 4 ? std::string_view(axes) : std::string_view(word);
    if (candidate == kWords[k].word) {
      code = kWords[k].code;
      return true;
    }
  }
  return false;
}

bool read_solid_card_(std::string_view card, std::array<int32_t, 10>& values,
                      bool& needs_next_line) {
  return read_solid_card_(card, line_struct_(card), values, needs_next_line);
}

bool read_solid_card_(std::string_view card, int32_t format_class, std::array<int32_t, 10>& values,
                      bool& needs_next_line) {
  values.fill(0);
  needs_next_line = false;
  if (format_class != 1) return dt::read_free_integers(card, values);
  for (int32_t k = 0; k < 10; ++k)
    if (!fixed_integer(dt::columns(card, 8 * k + 1, 8 * k + 8), values[static_cast<size_t>(k)]))
      return false;
  needs_next_line = values[2] == 0 && values[3] == 0 && values[4] == 0 && values[5] == 0;
  return true;
}

int32_t solid_text_past_fields_(std::string_view card, int32_t format_class, int32_t fields) {
  const size_t n = std::min<size_t>(card.size(), kLine);
  if (format_class == 1) {
    const size_t end = static_cast<size_t>(8 * fields);
    for (size_t i = end; i < n; ++i)
      if (card[i] != ' ') return static_cast<int32_t>(i + 1);
    return 0;
  }
  // Free format: slots as read_free_integers counts them (a comma right after
  // a comma leaves an empty one; a slash ends the values).
  size_t slot = 0;
  bool after_value = false;
  for (size_t i = 0; i < n;) {
    const char c = card[i];
    if (c == ' ') {
      ++i;
    } else if (c == '/') {
      return 0;
    } else if (c == ',') {
      if (!after_value) ++slot;
      after_value = false;
      ++i;
    } else {
      if (slot >= static_cast<size_t>(fields)) return static_cast<int32_t>(i + 1);
      while (i < n && card[i] != ' ' && card[i] != ',' && card[i] != '/') ++i;
      ++slot;
      after_value = true;
    }
  }
  return 0;
}

bool read_solid_nodes_(std::string_view line, std::array<int32_t, 10>& values) {
  std::array<int32_t, 8> nodes{};
  if (line_struct_(line) == 1) {
    for (int32_t k = 0; k < 8; ++k)
      if (!fixed_integer(dt::columns(line, 8 * k + 1, 8 * k + 8), nodes[static_cast<size_t>(k)]))
        return false;
  } else if (!dt::read_free_integers(line, nodes)) {
    return false;
  }
  std::copy(nodes.begin(), nodes.end(), values.begin() + 2);
  return true;
}

SolidConversion convert_solid_element_(const std::array<int32_t, 10>& values) {
  std::array<int32_t, 10> v = values;
  int32_t* n = v.data() + 1;  // n[1] .. n[8] are the nodes
  SolidConversion out;
  if (n[5] != 0 && n[7] == 0) {
    // A six-node prism written N1 .. N6.
    const std::array<int32_t, 8> p = {n[2], n[1], n[4], n[5], n[3], n[3], n[6], n[6]};
    std::copy(p.begin(), p.end(), n + 1);
  }
  if (n[5] == 0 || n[8] == n[4]) {
    out.kind = 1;
    written(v, 6, 8, kSolidFieldWidth, out);
  } else if (n[5] == n[6] && n[7] == n[8]) {
    out.kind = 2;
    const std::array<int32_t, 10> prism = {v[0], v[1], n[1], n[2], n[3], n[4], n[5], n[7], 0, 0};
    written(prism, 8, kSolidFieldWidth, kSolidFieldWidth, out);
  } else {
    out.kind = 3;
    written(v, 10, kSolidFieldWidth, kSolidFieldWidth, out);
  }
  return out;
}
