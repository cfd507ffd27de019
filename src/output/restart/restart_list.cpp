// The restart selection of the keyword-deck restart, resolved into internal
// part indices once per model build (also when a run continues from a dump).
#include <vector>

#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_sets.h"
#include "output_entry.h"
#include "util.h"

namespace {
constexpr int32_t kEntityAllParts = 100;

// Messages of the selection name the OUTPUT command; the extra value is the
// field of the entity type (3) or of the ID (4).
[[noreturn]] void stop_selection(int32_t message, int32_t field) {
  error0_(kKeywordOutput, 1, 2, field, message, 1);
  stop_code_(1);
}

}  // namespace

void init_restart_list_(std::span<int32_t> list, int32_t pass) {
  // The selection list grows with the set, so a set that names a part twice fits.
  std::vector<int32_t> ids;
  int32_t& length = ig(kRestartListLength);
  if (ig(kRestartPartSelection) == kEntityAllParts) {
    ig(kRestartPartSelection) = kEntityPartSet;
    ig(kRestartPartId) = kPartSetAllWithMaterial;
  }
  switch (ig(kRestartPartSelection)) {
    case kEntityPartSet: {
      int32_t id = ig(kRestartPartId);
      mark_parts_in_set_(ids, length, id, 0);
      if (id == -1) stop_selection(kMsgInvalidPartSetId, 4);
      break;
    }
    case kEntityPart:
      length = 1;
      ids.assign(1, ig(kRestartPartId));
      if (part_u2i_(ids[0], 0) == 0) stop_selection(kMsgInvalidPartId, 4);
      break;
    default:
      stop_selection(kMsgInvalidEntityType, 3);
  }
  if (pass != 2) return;
  for (int32_t i = 0; i < length && static_cast<size_t>(i) < list.size(); ++i)
    list[static_cast<size_t>(i)] = part_u2i_(ids[static_cast<size_t>(i)], kKeywordOutput);
}
