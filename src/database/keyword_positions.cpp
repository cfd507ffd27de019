#include "keyword_positions.h"

#include <array>
#include <vector>

// placeholder: in-memory store until the keyword reader fills ip_ipos and ip_file_list.
namespace {
struct PositionStore {
  std::vector<std::array<int32_t, 3>> records[kPositionKeywordIds];
  std::vector<std::string> files;  // 200-character blank-padded entries
};

PositionStore& store() {
  static PositionStore positions;
  return positions;
}
}  // namespace

bool keyword_position_record_(int32_t keyword_id, int32_t command_index, int32_t record[3]) {
  if (keyword_id < 1 || keyword_id > kPositionKeywordIds || command_index < 1) return false;
  const auto& records = store().records[keyword_id - 1];
  if (static_cast<size_t>(command_index) > records.size()) return false;
  const auto& r = records[static_cast<size_t>(command_index) - 1];
  record[0] = r[0];
  record[1] = r[1];
  record[2] = r[2];
  return true;
}

std::string input_file_name_(int32_t file_index) {
  const auto& files = store().files;
  if (file_index < 1 || static_cast<size_t>(file_index) > files.size()) return {};
  std::string name = files[static_cast<size_t>(file_index) - 1].substr(0, kInputFileNameWidth);
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

void add_keyword_position_record_(int32_t keyword_id, int32_t file_index, int32_t line,
                                  int32_t conceal_flag) {
  if (keyword_id < 1 || keyword_id > kPositionKeywordIds) return;
  store().records[keyword_id - 1].push_back({file_index, line, conceal_flag});
}

int32_t add_input_file_name_(std::string_view name) {
  std::string entry(name.substr(0, kInputFileEntryWidth));
  entry.resize(kInputFileEntryWidth, ' ');
  auto& files = store().files;
  files.push_back(std::move(entry));
  return static_cast<int32_t>(files.size());
}

void clear_keyword_positions_() {
  auto& s = store();
  for (auto& records : s.records) records.clear();
  s.files.clear();
}
