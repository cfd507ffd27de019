// Gas input whose stages wait: each command is named with its card and field.
#include "cfd/setup/cfd_setup.h"
#include "cfd_entry.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "messages.h"

namespace {

constexpr int32_t kPowderBurnType = 39, kBatteryType = 66;

void refuse(bool& refused, int32_t kw, int32_t c, int32_t card, int32_t field,
            std::string_view note) {
  error_note_(std::string(note));
  error0_(cfd::message_context(kw, c), c, cfd::card_line(kw, c, card), field,
          kMsgCommandNotAvailable, 0);
  refused = true;
}

}  // namespace

bool refuse_unbuilt_gas_input_() {
  using cfd::command_int;
  bool refused = false;
  if (keyword_command_count(kKeywordCfdDomain) > 0 && command_int(kKeywordCfdDomain, 1, 2) != 0)
    refuse(refused, kKeywordCfdDomain, 1, 2, 1,
           " The gas domain does not load structure faces yet: its entity type must be 0.");
  for (int32_t c = 1; c <= keyword_command_count(kKeywordCfdGas); ++c)
    if (command_int(kKeywordCfdGas, c, 4) == 1)
      refuse(refused, kKeywordCfdGas, c, 2, 3,
             " The gas of a part's eroded elements does not reach the gas domain yet.");
  for (int32_t c = 1; c <= keyword_command_count(kKeywordCfdDetonation); ++c)
    if (command_int(kKeywordCfdDetonation, c, 3) != 0)
      refuse(refused, kKeywordCfdDetonation, c, 2, 7,
             " A detonation point bound to a part does not reach the gas domain yet.");
  // Powder grains and battery points hand their gas to the cells through
  // stages that wait.
  if (keyword_command_count(kKeywordCfdDomain) > 0)
    for (int32_t c = 1; c <= keyword_command_count(kKeywordMat); ++c) {
      const int32_t type = command_int(kKeywordMat, c, 2);
      if (type != kPowderBurnType && type != kBatteryType) continue;
      error_note_(" The gas domain does not take the gas of this material yet.");
      error0_(1000 + type, c, 0, 0, kMsgCommandNotAvailable, 0);
      refused = true;
    }
  return refused;
}
