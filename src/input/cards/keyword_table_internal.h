// Data of the keyword table besides its rows: the keyword families and the
// lines that are not commands. Shared by the table and its lookup.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "keyword_table.h"

// A keyword family: its prefix is compared first (columns 2 .. prefix end),
// then each member from member_column on (the column between prefix and
// member is not examined). A family without a prefix matches whole names.
struct KeywordFamilyInfo {
  KeywordFamily family;
  int32_t keyword_id;
  std::string_view prefix;
  int32_t member_column;
  int32_t unit_base;  // unit-table id = base + sub-id; 0: the keyword id
};
std::span<const KeywordFamilyInfo> keyword_families();
const KeywordFamilyInfo& keyword_family_info(KeywordFamily family);

// A line that is not a command. The pattern is compared from first_column
// ("?" matches any character); columns after it up to the window must be
// blank (a window equal to the pattern's last column examines nothing more).
struct NonCommandEntry {
  std::string_view pattern;
  int32_t first_column;
  int32_t window;
  KeywordAction action;
  int32_t message;
  int32_t command_id;
  int32_t scope_kind;
  bool before_keywords;
};
std::span<const NonCommandEntry> non_command_entries();
