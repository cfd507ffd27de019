// The keyword reference: every built command with its cards and fields,
// written from the keyword table, the field unit tables and the field names
// below, so that the reference cannot drift from what the reader does.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Name and meaning of one field of a command; unit_table_id selects the
// command as the field unit tables do (keyword id, or family base + sub-id).
struct FieldDoc {
  int32_t unit_table_id;
  int32_t field;  // 1-based over all cards of the command
  std::string_view name;
  std::string_view note;  // codes, defaults, meaning; may be empty
};

std::span<const FieldDoc> keyword_field_docs();

// One line (or group of lines) of a command the deck reader takes itself.
struct ReaderLineDoc {
  std::string_view line;  // "1", "1 (optional)", "2 on"
  std::string_view name;
  std::string_view type;
  std::string_view meaning;
};

// A command the deck reader takes itself rather than through the keyword
// table (includes, parameters, the material library, the deck's start and
// end): its names, what it does, its lines, and the cards of a table command
// it reads in the same form (cards first_card..last_card of `cards_of`).
struct ReaderCommandDoc {
  std::span<const std::string_view> names;  // without "*"
  std::string_view text;
  std::span<const ReaderLineDoc> lines;
  std::string_view cards_of = {};
  int32_t first_card = 0, last_card = 0;
  std::string_view cards_text = {};
};

std::span<const ReaderCommandDoc> reader_command_docs();

// The reference as Markdown ("docs/keywords.md").
std::string keyword_reference_text();
