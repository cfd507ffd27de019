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

// The reference as Markdown ("docs/keywords.md").
std::string keyword_reference_text();
