#include <algorithm>
#include <array>
#include <vector>

#include "include_transform.h"

// placeholder: in-memory store until the keyword reader fills ip_transform_idat.
namespace {
using Record = std::array<int32_t, kIncludeTransformWords>;

std::vector<Record>& records() {
  static std::vector<Record> transforms;
  return transforms;
}

// The record of a transformation number; all zeros when it defines none.
Record record_of(int32_t transform_number) {
  const auto& all = records();
  if (transform_number < 1 || static_cast<size_t>(transform_number) > all.size()) return {};
  return all[static_cast<size_t>(transform_number) - 1];
}
}  // namespace

void include_transform_id_off_(int32_t& node_offset, int32_t& element_offset, int32_t& part_offset,
                               int32_t transform_number) {
  const Record r = record_of(transform_number);
  node_offset = r[0];
  element_offset = r[1];
  part_offset = r[2];
}

void include_transform_id_off2_(int32_t& material_offset, int32_t& other_offset,
                                int32_t transform_number) {
  const Record r = record_of(transform_number);
  material_offset = r[3];
  other_offset = r[4];
}

void set_include_transform_record_(int32_t transform_number,
                                   std::span<const int32_t, kIncludeTransformWords> record) {
  if (transform_number < 1) return;
  auto& all = records();
  if (static_cast<size_t>(transform_number) > all.size())
    all.resize(static_cast<size_t>(transform_number), Record{});
  std::copy(record.begin(), record.end(), all[static_cast<size_t>(transform_number) - 1].begin());
}

void clear_include_transforms_() {
  records().clear();
}
