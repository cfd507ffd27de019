// The FRAGMENT_CLEANUP set-up: each command's part and its clean-up time,
// minimum fragment mass and minimum kinetic energy, echoed in the info file;
// the element fragment search applies them.
#include <algorithm>
#include <array>
#include <string_view>

#include "analyses_entry.h"
#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_tables.h"
#include "text.h"

namespace {

// Copies the clean-up commands from the keyword records into two parallel work arrays and echoes
// them. Each command owns one block of ten entries in both arrays, so block k - 1 of the integers
// and of the reals belong together. The internal part index goes into the first integer entry, the
// three limits into the first three real entries.
constexpr int32_t kWords = 10;  // entries per command of ip_frag_iclean and ip_frag_rclean
constexpr int kTitleLength = 160;

}  // namespace

void init_fragment_cleanup_(int32_t) {
  constexpr int32_t kw = kKeywordFragmentCleanup;
  constexpr std::string_view kHeading = "[ FRAGEMENT CLEANUP ]";
  write_iinfo_(kHeading, 0, static_cast<int32_t>(kHeading.size()), 0);
  write_blank_();
  for (int32_t k = 1; k <= command_count(kw); ++k) {
    const int32_t id = command_record_integer(kw, k, 1);
    const int32_t transform = command_record_integer(kw, k, 2);
    const int32_t part_id = command_record_integer(kw, k, 3);
    std::array<char, kTitleLength> title{};
    int32_t has_title = 0;
    // Titles sit in one text of 160 characters per command, so command 2 begins at character 161.
    set_title_(command_text(kw, int64_t{kTitleLength} * (k - 1) + 1, kTitleLength), title,
               has_title, kTitleLength);
    const int32_t part = part_u2i_(part_id, 0);
    if (part == 0)
      error1_(kw, k, has_title != 0 ? 3 : 2, 1, kMsgInvalidPartId, 1, part_id, transform, 3);
    // Command 3 gets at = 20: its part is entry 21 and its reals are entries 21 to 23.
    const int64_t at = int64_t{kWords} * (k - 1);
    db_at(slot::ip_frag_iclean, at + 1) = part;
    double values[3];
    for (int j = 0; j < 3; ++j) {
      values[j] = command_record_real(kw, k, j + 1);
      db_at(slot::ip_frag_rclean, at + 1 + j) = values[j];
    }
    write_iinfo_(info_label("  COMMAND ID"), id, kInfoLabelWidth, 1);
    const std::string_view text = trimmed_fixed_text(title);
    // An empty title is still written with a length of 1.
    write_cinfo_(info_label("  TITLE"), text, kInfoLabelWidth,
                 std::max<int32_t>(1, static_cast<int32_t>(text.size())));
    // The echo shows the ID the user wrote, while the array keeps the internal index.
    write_iinfo_(info_label("  Part ID"), part_id, kInfoLabelWidth, 1);
    write_rinfo_(info_label("  Cleanup time"), values[0], kInfoLabelWidth);
    write_rinfo_(info_label("  Minimum fragment mass"), values[1], kInfoLabelWidth);
    write_rinfo_(info_label("  Minimum kinetic energy"), values[2], kInfoLabelWidth);
    write_blank_();
  }
}
