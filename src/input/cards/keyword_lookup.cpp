// Row accessors of the keyword table and the lookup of a keyword line.

#include <algorithm>
#include <optional>

#include "keyword_notation.h"
#include "keyword_table.h"
#include "keyword_table_internal.h"
#include "messages.h"

namespace kn = keyword_notation;

namespace {

// Column c (1-based) of the line; columns beyond its end are blank.
char column(std::string_view line, int32_t c) {
  // The c >= 1 test also covers column 0, which would pass the size comparison and then index far
  // outside the line.
  return c >= 1 && static_cast<size_t>(c) <= line.size() ? line[static_cast<size_t>(c - 1)] : ' ';
}

// The text stands from column `first` on ("?" matches any character) and
// the columns behind it up to the window are blank.
bool matches(std::string_view line, int32_t first, std::string_view text, int32_t window) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '?' && column(line, first + static_cast<int32_t>(i)) != text[i]) return false;
  }
  // With first 2, a four-letter text and window 10, columns 6 to 10 must be blank, while column 11
  // onwards is ignored. A window that ends within the text adds no blank check, but the text is
  // still compared in full.
  for (int32_t c = first + static_cast<int32_t>(text.size()); c <= window; ++c)
    if (column(line, c) != ' ') return false;
  return true;
}

// The text stands from column `first` on; nothing behind it is examined.
bool starts_with_at(std::string_view line, int32_t first, std::string_view text) {
  // Passing the text's own last column as the window leaves the blank check nothing to do.
  return matches(line, first, text, first + static_cast<int32_t>(text.size()) - 1);
}

// The result keeps the address of the entry, so pass a row that outlives it, never a temporary.
KeywordLookup command(const KeywordEntry& entry) {
  KeywordLookup found;
  found.action = KeywordAction::kCommand;
  found.entry = &entry;
  return found;
}

KeywordLookup invalid(int32_t command_id) {
  KeywordLookup found;
  found.action = KeywordAction::kInvalid;
  found.message = kMsgNoText;
  found.command_id = command_id;
  return found;
}

KeywordLookup non_command(const NonCommandEntry& e) {
  KeywordLookup found;
  found.action = e.action;
  found.message = e.message;
  found.command_id = e.command_id;
  found.scope_kind = e.scope_kind;
  return found;
}

// The first matching entry wins, so the order of the entries decides between overlapping patterns.
std::optional<KeywordLookup> find_non_command(std::string_view line, bool before_keywords) {
  for (const NonCommandEntry& e : non_command_entries())
    if (e.before_keywords == before_keywords && matches(line, e.first_column, e.pattern, e.window))
      return non_command(e);
  return std::nullopt;
}

// The member rows of a family whose prefix the line holds: the first member
// that matches, or an invalid command.
KeywordLookup find_member(std::string_view line, const KeywordFamilyInfo& family,
                          std::span<const KeywordEntry> rows) {
  // Names start in column 2 behind the "*", so line column c holds name[c - 2]. A member column of
  // 12 gives skip 10, which leaves "REBAR" of "COMPONENT_REBAR".
  const size_t skip = static_cast<size_t>(family.member_column - 2);
  for (const KeywordEntry& e : rows) {
    // A name no longer than skip yields an empty member, which matches when the columns from the
    // member column to the window are blank. The size test also keeps substr from throwing.
    const std::string_view member = e.name.size() > skip ? e.name.substr(skip) : std::string_view{};
    if (!matches(line, family.member_column, member, e.window)) continue;
    // A member that leads to another keyword (COMPONENT_REBAR) needs its
    // whole name, separator included.
    if (e.keyword_id != family.keyword_id && !matches(line, 2, e.name, e.window)) return invalid(0);
    return command(e);
  }
  return invalid(family.family == KeywordFamily::kCoordinateSystem ? 1 : 0);
}

}  // namespace

// ---- Row accessors -------------------------------------------------------------

KeywordOptions keyword_options(const KeywordEntry& entry) {
  KeywordOptions options;
  kn::parse_options(entry.options, options);
  return options;
}

int32_t keyword_card_count(const KeywordEntry& entry) {
  // The notation reader reports a malformed list as -1; clamping it to 0 makes loops over the
  // cards do nothing. "(2i10)x3 (a80)" counts 4.
  return std::max(kn::card_count(entry.cards), 0);
}

std::string_view keyword_card_format(const KeywordEntry& entry, int32_t k) {
  return kn::card_format(entry.cards, k);
}

void keyword_card_formats(const KeywordEntry& entry, std::span<char> formats) {
  std::fill(formats.begin(), formats.end(), ' ');
  const int32_t n = keyword_card_count(entry);
  for (int32_t k = 1; k <= n; ++k) {
    const std::string_view card = keyword_card_format(entry, k);
    const size_t start = static_cast<size_t>(k - 1) * kCardFormatWidth;
    // Besides ending the copy when the buffer is full, this keeps formats.size() - start below
    // from wrapping around.
    if (start >= formats.size()) break;
    const size_t length =
        std::min({card.size(), static_cast<size_t>(kCardFormatWidth), formats.size() - start});
    std::copy_n(card.data(), length, formats.data() + start);
  }
}

int32_t keyword_field_count(const KeywordEntry& entry) {
  return std::max(kn::field_count(entry.cards), 0);
}

char keyword_field_type(const KeywordEntry& entry, int32_t field) {
  // Fields are numbered through all cards: in "(2i10) (e10.3,a80)" field 3 is 'e' and field 4 is
  // 'a'.
  return kn::field_type(entry.cards, field);
}

int32_t keyword_id_classes(const KeywordEntry& entry, std::span<int32_t> classes) {
  std::fill(classes.begin(), classes.end(), 0);
  size_t next = 0;
  // Counting goes on when the span is full, so the returned count can exceed classes.size().
  // "4,0x2" visits 4, 0, 0 and returns 3.
  const int32_t count = kn::visit_id_classes(entry.id_classes, [&](int32_t value) {
    if (next < classes.size()) classes[next] = value;
    ++next;
  });
  return std::max(count, 0);
}

int32_t keyword_sub_id(const KeywordEntry& entry, int32_t scope_id, int32_t input_unit_system) {
  // Two reserved sub-ids are placeholders, replaced by the caller's scope ID or input unit system.
  if (entry.sub_id == kSubIdScope) return scope_id;
  if (entry.sub_id == kSubIdInputUnits) return input_unit_system;
  return entry.sub_id;
}

int32_t keyword_unit_table_id(const KeywordEntry& entry) {
  const KeywordFamilyInfo& family = keyword_family_info(entry.family);
  // Rows of one family share a keyword ID, so the sub-id tells their unit tables apart: base 1000
  // and sub-id 15 give 1015. Rows leading to another keyword use that keyword's ID.
  if (family.unit_base != 0 && entry.keyword_id == family.keyword_id)
    return family.unit_base + entry.sub_id;
  return entry.keyword_id;
}

std::string_view keyword_message_name(const KeywordEntry& entry) {
  // "-" suppresses the message name, whereas an empty message falls back to the row's name.
  if (entry.message == "-") return {};
  return entry.message.empty() ? entry.name : entry.message;
}

std::string_view keyword_message_name_(int32_t unit_table_id) {
  for (const KeywordEntry& e : keyword_table())
    if (keyword_unit_table_id(e) == unit_table_id) return keyword_message_name(e);
  return {};
}

// ---- Lookup --------------------------------------------------------------------

KeywordLookup find_keyword_(std::string_view line) {
  // This pass must precede the "*" test, since its patterns may match lines that don't start with
  // "*".
  if (const auto found = find_non_command(line, true)) return *found;
  if (column(line, 1) != '*') return invalid(0);

  const std::span<const KeywordEntry> table = keyword_table();
  size_t i = 0;
  while (i < table.size()) {
    const KeywordEntry& e = table[i];
    const KeywordFamilyInfo& family = keyword_family_info(e.family);
    if (family.prefix.empty()) {
      if (matches(line, 2, e.name, e.window)) return command(e);
      ++i;
      continue;
    }
    // A family: its rows stand together from row i on.
    size_t end = i;
    while (end < table.size() && table[end].family == e.family) ++end;
    // A prefix hit is final: if no member fits, the line is invalid and neither later rows nor the
    // second non-command pass is tried. A family's rows must therefore stay adjacent in the table.
    if (starts_with_at(line, 2, family.prefix))
      return find_member(line, family, table.subspan(i, end - i));
    i = end;
  }

  if (const auto found = find_non_command(line, false)) return *found;
  return invalid(0);
}
