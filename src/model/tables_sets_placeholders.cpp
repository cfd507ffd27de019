// Set and geometry services that the table passes call, in their least form
// until the set and geometry subsystem provides them.
#include <algorithm>

#include "globals.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "model_tables.h"
#include "tables_internal.h"

namespace {
constexpr int32_t kAllPartsSet = -100;
}  // namespace

// placeholder: knows only set -100 (every part whose material is defined); every other set is
// unknown.
void mark_parts_in_set_(std::span<int32_t> list, int32_t& count, int32_t& set_id,
                        int32_t keyword_id) {
  count = 0;
  if (set_id != kAllPartsSet) {
    set_id = -1;
    return;
  }
  const int32_t materials = ig(kMaterialCount);
  for (int32_t p = 1; p <= ig(kPartCount); ++p) {
    const int32_t m = part_mid_(p);
    if (m < 1 || m > materials || static_cast<size_t>(count) >= list.size()) continue;
    list[count++] = part_i2u_(p);
  }
}

// placeholder: parts, the all-parts entity and part sets through mark_parts_in_set_ only.
void mark_parts_in_entity_(std::span<int32_t> list, int32_t& count, int32_t entity_type,
                           int32_t entity_id, int32_t keyword_id) {
  count = 0;
  if (entity_type == 6) {
    if (!list.empty()) list[count++] = entity_id;
  } else if (entity_type == 7 || entity_type == 100) {
    int32_t set_id = entity_type == 100 ? kAllPartsSet : entity_id;
    mark_parts_in_set_(list, count, set_id, keyword_id);
  }
}

// placeholder: no geometry exists yet; every ID is unknown.
void get_geo_data_(int32_t& id, int32_t& type, std::span<double> data, int32_t keyword_id) {
  id = -1;
  type = 0;
}

// placeholder: only "no geometry" (type 0), which holds every point.
void geometry_inside_(std::span<const double, 3> point, std::span<const double> data, int32_t type,
                      int32_t& flag, double margin) {
  flag = type == 0 ? 1 : 0;
}

// placeholder: finds element sets only, by walking the SET_ELEMENT records (ID, members, end
// marker).
void find_set_(int32_t& set_id, int32_t set_keyword_id, int32_t& first, int32_t& last,
               int32_t& record, int32_t& reserved, int32_t keyword_id) {
  constexpr int32_t kEndOfCards = -14378;
  reserved = 0;
  if (set_keyword_id == kKeywordSetElement) {
    const slot::I records = db_sub(slot::ip_ikey, kKeywordSetElement);
    const int64_t filled = db_filled_length(kPoolI, records);
    int64_t i = 1;
    for (int32_t k = 1; k <= keyword_command_count(kKeywordSetElement) && i <= filled; ++k) {
      int64_t end = i + 1;
      while (end <= filled && db_at(records, end) != kEndOfCards) ++end;
      if (db_at(records, i) == set_id) {
        first = static_cast<int32_t>(i + 1);
        last = static_cast<int32_t>(end - 1);
        record = k;
        return;
      }
      i = end + 1;
    }
  }
  set_id = -1;
}
