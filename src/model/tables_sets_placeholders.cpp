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
void mark_parts_in_set_(std::vector<int32_t>& list, int32_t& count, int32_t& set_id,
                        int32_t caller) {
  list.clear();
  if (set_id == kAllPartsSet) {
    const int32_t materials = ig(kMaterialCount);
    for (int32_t p = 1; p <= ig(kPartCount); ++p) {
      const int32_t m = part_mid_(p);
      if (m >= 1 && m <= materials) list.push_back(part_i2u_(p));
    }
  } else {
    set_id = -1;
  }
  count = static_cast<int32_t>(list.size());
}

// placeholder: a part, or a part set through mark_parts_in_set_.
void mark_parts_in_entity_(std::vector<int32_t>& list, int32_t& count, int32_t type, int32_t id,
                           int32_t caller) {
  if (type == 6) {
    list.assign(1, id);
    count = 1;
    return;
  }
  int32_t set_id = id;
  mark_parts_in_set_(list, count, set_id, caller);
}

// placeholder: no geometry exists yet; every ID is unknown.
void get_geo_data_(int32_t& geometry_id, int32_t& type, GeoRecord& record, int32_t context) {
  geometry_id = -1;
  type = 0;
  record.fill(0.0);
}

// placeholder: only "no geometry" (type 0), which holds every point.
void geometry_inside_(std::span<const double, 3> point, const GeoRecord& record, int32_t type,
                      int32_t& inside, double tolerance) {
  if (type == 0) inside = 1;
}

// placeholder: finds element sets only, by walking the SET_ELEMENT records (ID, members, end
// marker).
void find_set_(int32_t& set_id, int32_t keyword, int32_t& first, int32_t& last, int32_t& record,
               int32_t& reserved, int32_t caller) {
  constexpr int32_t kEndOfCards = -14378;
  reserved = 0;
  if (keyword == kKeywordSetElement) {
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
