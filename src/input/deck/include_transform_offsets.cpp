/*
 * Keeps one fixed-size integer record per transformation, numbered from 1, in a shared pool array.
 * The setter appends or overwrites whole records, and both readers copy theirs out through
 * record_of. A transformation with no stored record reads as all zeros, so callers get zero
 * offsets rather than an error.
 */
#include <algorithm>
#include <vector>

#include "database.h"
#include "include_transform.h"

// ID offsets of include transformations: six integers per transformation in
// ip_transform_idat.
namespace {
void record_of(int32_t transform_number, int32_t record[kIncludeTransformWords]) {
  std::fill(record, record + kIncludeTransformWords, 0);
  if (transform_number < 1 || db_allocated_size(kPoolI) == 0) return;
  const int64_t first = (static_cast<int64_t>(transform_number) - 1) * kIncludeTransformWords + 1;
  // The whole record must lie within the filled length: number 3 starts at 13 and needs 18 filled
  // values.
  if (first + kIncludeTransformWords - 1 > db_filled_length(kPoolI, slot::ip_transform_idat)) return;
  for (int m = 0; m < kIncludeTransformWords; ++m)
    record[m] = db_at(slot::ip_transform_idat, first + m);
}
}  // namespace

void include_transform_id_off_(int32_t& node_offset, int32_t& element_offset, int32_t& part_offset,
                               int32_t transform_number) {
  int32_t r[kIncludeTransformWords];
  record_of(transform_number, r);
  node_offset = r[0];
  element_offset = r[1];
  part_offset = r[2];
}

void include_transform_id_off2_(int32_t& material_offset, int32_t& other_offset,
                                int32_t transform_number) {
  int32_t r[kIncludeTransformWords];
  record_of(transform_number, r);
  material_offset = r[3];
  other_offset = r[4];
}

void set_include_transform_record_(int32_t transform_number,
                                   std::span<const int32_t, kIncludeTransformWords> record) {
  if (transform_number < 1) return;
  const int64_t first = (static_cast<int64_t>(transform_number) - 1) * kIncludeTransformWords + 1;
  const int64_t filled = db_filled_length(kPoolI, slot::ip_transform_idat);
  // With 6 values filled, number 3 (first = 13) gets 6 zeros ahead of it, so that the record lands
  // exactly at first.
  if (first > filled) {
    // Transformations in between stay all zero.
    std::vector<int32_t> zeros(static_cast<size_t>(first - 1 - filled), 0);
    db_append(slot::ip_transform_idat, zeros);
    db_append(slot::ip_transform_idat, record);
    return;
  }
  // Appends here add whole records, so a start within the filled length means all its words exist.
  for (int m = 0; m < kIncludeTransformWords; ++m)
    db_at(slot::ip_transform_idat, first + m) = record[static_cast<size_t>(m)];
}

void clear_include_transforms_() {
  if (db_allocated_size(kPoolI) == 0) return;
  // Capacity, not filled length, so that room reserved ahead is given up too.
  const int64_t n = db_capacity(kPoolI, slot::ip_transform_idat);
  if (n > 0) db_expand(slot::ip_transform_idat, -n);
}
