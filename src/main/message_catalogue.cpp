// Lookup tables of the message catalogue, built from the message lists of
// messages.h (the only place the texts are written).
#include <algorithm>
#include <array>
#include <cstdio>

#include "messages.h"

namespace {
struct Entry {
  int32_t number;
  std::string_view text;  // with its leading blank
};

#define KESTROM_MESSAGE_ENTRY(number, name, text) Entry{number, " " text},
constexpr Entry kKeywordEntries[] = {KESTROM_KEYWORD_MESSAGES(KESTROM_MESSAGE_ENTRY)};
constexpr Entry kContextFreeEntries[] = {KESTROM_CONTEXT_FREE_MESSAGES(KESTROM_MESSAGE_ENTRY)};
#undef KESTROM_MESSAGE_ENTRY

// Numbers ascending within their range and texts within the text width.
template <size_t N>
constexpr bool well_formed(const Entry (&entries)[N], int32_t first, int32_t last) {
  int32_t previous = first - 1;
  for (const Entry& e : entries) {
    if (e.number <= previous || e.number > last) return false;
    if (e.text.size() > static_cast<size_t>(kMessageTextWidth)) return false;
    previous = e.number;
  }
  return true;
}
static_assert(well_formed(kKeywordEntries, 1, kKeywordMessageLast));
static_assert(well_formed(kContextFreeEntries, 100, kContextFreeMessageLast));
static_assert(std::size(kKeywordEntries) == 311, "313 numbers less 183 and 285");
static_assert(std::size(kContextFreeEntries) == 15);

// Keyword-context texts indexed by number; numbers without an entry stay empty.
constexpr auto kKeywordTexts = [] {
  std::array<std::string_view, kKeywordMessageLast + 1> texts{};
  for (const Entry& e : kKeywordEntries) texts[static_cast<size_t>(e.number)] = e.text;
  // An empty text is kept empty, not a lone blank.
  texts[kMsgNoText] = {};
  return texts;
}();
}  // namespace

std::string_view keyword_message_text_(int32_t number) {
  if (number < 1 || number > kKeywordMessageLast) return {};
  return kKeywordTexts[static_cast<size_t>(number)];
}

void get_message_text_(int32_t number, std::span<char> text) {
  const std::string_view stored = keyword_message_text_(number);
  const size_t n = std::min(stored.size(), text.size());
  std::copy_n(stored.data(), n, text.data());
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(n), text.end(), ' ');
}

std::string context_free_message_line_(int32_t number, int32_t value) {
  if (number < 100 || number > kContextFreeMessageLast) return {};
  std::string line(kContextFreeEntries[number - 100].text);
  if (number == kMsgFreeBadlyShapedElement || number == kMsgFreeBadlyShapedElementFace) {
    char field[16];
    std::snprintf(field, sizeof field, "%-8d", value);
    line += field;
  }
  return line;
}
