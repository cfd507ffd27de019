// "TRIM_SLAB": planar cuts scheduled for the run, read at model build. Each
// command is checked, echoed under "[ TRIM SLAB ]" and stored as one record
// of ip_trim_islab; the cut itself is made by trim_slab_ when the command's
// function first turns positive.
#include <cstdint>
#include <vector>

#include "curves.h"
#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh/edits/mesh_edits.h"
#include "mesh/trim/trim_slab.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_setup_services.h"
#include "model_sets.h"

namespace {

using namespace mesh_edits;
constexpr int32_t kw = kKeywordTrimSlab;
constexpr int32_t kEntityAllParts = 100;
constexpr int64_t kKeyWords = 6;  // command ID, card 2 fields 1-4 and 9

}  // namespace

void init_trim_slab_1_(std::span<const int32_t> ikey, std::span<int32_t> islab) {
  const int32_t n = keyword_command_count(kw);
  echo_heading("[ TRIM SLAB ]");
  for (int32_t k = 1; k <= n; ++k) {
    ig(kMessageCommandIndex) = k;
    const int32_t* w = ikey.data() + kKeyWords * (k - 1);
    const int32_t id = w[0], type = w[1], entity = w[2], csys_id = w[3], function_id = w[4];
    const CommandTitle title = command_title(kw, k);
    const int32_t line = 2 + title.has_title;
    // Word 1 doubles as the pending mark: an ID of 0 or below would never act.
    if (id <= 0) error1_(kw, k, line - 1, 1, kMsgInvalidCommandId, 1, id, 0, 0);
    const int32_t csys = csys_u2i_(csys_id, 0);
    if (csys == 0) error1_(kw, k, line, 3, kMsgInvalidCoordinateSystemId, 1, csys_id, 0, 0);
    const int32_t function = curve_u2i_(function_id, 0);
    if (function == 0) error1_(kw, k, line, 4, kMsgInvalidFunctionId, 1, function_id, 0, 0);
    std::vector<int32_t> parts;
    int32_t count = 0;
    if (type == kEntityPartSet) {
      // The set ID -100 lists every part that has a material.
      int32_t set = entity;
      mark_parts_in_set_(parts, count, set, 0);
      if (set == -1) error1_(kw, k, line, 2, kMsgInvalidPartSetId, 1, entity, 0, 0);
      // Count 0 means all parts: an empty set would cut the whole model.
      if (count == 0) error1_(kw, k, line, 2, kMsgEmptySet, 1, entity, 0, 0);
      if (count > kSlabMaxParts) error1_(kw, k, line, 2, kMsgInvalidValue, 1, entity, 0, 0);
    } else if (type == kEntityAllParts) {
      count = 0;
    } else if (type == kEntityPart) {
      if (part_u2i_(entity, 0) == 0) error1_(kw, k, line, 2, kMsgInvalidPartId, 1, entity, 0, 0);
      count = 1;
      parts.assign(1, entity);
    } else {
      error1_(kw, k, line, 1, kMsgInvalidEntityType123, 1, type, 0, 0);
    }
    echo_text("  TITLE", title.text.substr(0, 40));
    echo_int("  Command ID", id);
    echo_text("  Entity type", entity_type_name(type).substr(0, 10));
    echo_int("  Entity ID", entity);
    echo_int("  Coordinate system ID", csys_id);
    echo_int("  Function ID", function_id);
    write_blank_();
    int32_t* r = islab.data() + kSlabRecordWords * (k - 1);
    for (int64_t j = 0; j < kSlabRecordWords; ++j) r[j] = 0;
    r[kSlabCommand - 1] = id;
    r[kSlabCsys - 1] = csys;
    r[kSlabFunction - 1] = function;
    r[kSlabPartCount - 1] = count;
    for (int32_t p = 0; p < count; ++p) r[kSlabFirstPart - 1 + p] = parts[static_cast<size_t>(p)];
  }
}

void init_trim_slab_() {
  if (keyword_command_count(kw) < 1) return;
  // Nothing below grows the integer pool, so the two views stay valid.
  init_trim_slab_1_(db_view(db_sub(slot::ip_ikey, kw)).span(), db_view(slot::ip_trim_islab).span());
}
