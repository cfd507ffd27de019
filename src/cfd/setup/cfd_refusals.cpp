// Gas input whose stages wait: each material is named by its command.
#include "cfd/setup/cfd_setup.h"
#include "cfd_entry.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "messages.h"

namespace {

constexpr int32_t kPowderBurnType = 39;

}  // namespace

bool refuse_unbuilt_gas_input_() {
  using cfd::command_int;
  bool refused = false;
  // Powder grains hand their gas to the cells through a stage that waits.
  if (keyword_command_count(kKeywordCfdDomain) > 0)
    for (int32_t c = 1; c <= keyword_command_count(kKeywordMat); ++c) {
      const int32_t type = command_int(kKeywordMat, c, 2);
      if (type != kPowderBurnType) continue;
      error_note_(" The gas domain does not take the gas of this material yet.");
      error0_(1000 + type, c, 0, 0, kMsgCommandNotAvailable, 0);
      refused = true;
    }
  return refused;
}
