#include "keyword_positions.h"

#include <algorithm>
#include <string>

#include "database.h"

// Position records live in ip_ipos (one slot per keyword id, three integers
// per command); file-list entries are 200-character runs of ip_file_list.

bool keyword_position_record_(int32_t keyword_id, int32_t command_index, int32_t record[3]) {
  if (keyword_id < 1 || keyword_id > kPositionKeywordIds || command_index < 1) return false;
  if (db_allocated_size(kPoolI) == 0) return false;
  const slot::I s = db_sub(slot::ip_ipos, keyword_id);
  const int64_t first = 3 * (static_cast<int64_t>(command_index) - 1) + 1;
  if (first + 2 > db_filled_length(kPoolI, s)) return false;
  for (int m = 0; m < 3; ++m) record[m] = db_at(s, first + m);
  return true;
}

std::string input_file_name_(int32_t file_index) {
  if (file_index < 1 || db_allocated_size(kPoolC) == 0) return {};
  const int64_t entries = db_filled_length(kPoolC, slot::ip_file_list) / kInputFileEntryWidth;
  if (file_index > entries) return {};
  const int64_t first =
      first_position(slot::ip_file_list) + (static_cast<int64_t>(file_index) - 1) * kInputFileEntryWidth;
  std::string name(&ca(first), kInputFileNameWidth);
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

void add_keyword_position_record_(int32_t keyword_id, int32_t file_index, int32_t line,
                                  int32_t conceal_flag) {
  if (keyword_id < 1 || keyword_id > kPositionKeywordIds) return;
  const int32_t record[3] = {file_index, line, conceal_flag};
  db_append(db_sub(slot::ip_ipos, keyword_id), record);
}

int32_t add_input_file_name_(std::string_view name) {
  std::string entry(name.substr(0, kInputFileEntryWidth));
  entry.resize(kInputFileEntryWidth, ' ');
  db_append(slot::ip_file_list, entry);
  return static_cast<int32_t>(db_filled_length(kPoolC, slot::ip_file_list) / kInputFileEntryWidth);
}

void clear_keyword_positions_() {
  if (db_allocated_size(kPoolI) > 0) {
    for (int32_t kw = 1; kw <= kPositionKeywordIds; ++kw) {
      const slot::I s = db_sub(slot::ip_ipos, kw);
      const int64_t n = db_capacity(kPoolI, s);
      if (n > 0) db_expand(s, -n);
    }
  }
  if (db_allocated_size(kPoolC) > 0) {
    const int64_t n = db_capacity(kPoolC, slot::ip_file_list);
    if (n > 0) db_expand(slot::ip_file_list, -n);
  }
}
