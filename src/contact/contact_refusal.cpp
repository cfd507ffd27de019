// CONTACT settings whose stages are not built yet: named before the first
// build phase, so no contact runs with a setting of its command ignored.
#include "contact/contact_refusal.h"

#include "contact/contact_commands.h"
#include "keyword_ids.h"
#include "messages.h"
#include "model/build_internal.h"

namespace {

// Card 4 of a CONTACT command: thermal function ID (field 3, integer 13)
// and friction work to heat (field 8, real 11).
constexpr int32_t kSettingsCard = 4;
struct Setting {
  int32_t field;
  int32_t integer;  // integer of the command record, 0 for the real
  int32_t real;     // real of the command record, 0 for the integer
};
constexpr Setting kUnbuilt[] = {{3, 13, 0}, {8, 0, 11}};

bool given(int32_t k, const Setting& s) {
  if (s.integer != 0) return command_record_integer(kKeywordContact, k, s.integer) != 0;
  return command_record_real(kKeywordContact, k, s.real) != 0.0;
}

}  // namespace

bool refuse_unbuilt_contact_settings_() {
  bool refused = false;
  for (int32_t k = 1; k <= command_count(kKeywordContact); ++k)
    for (const Setting& s : kUnbuilt) {
      if (!given(k, s)) continue;
      error0_(kKeywordContact, k, csup_card_line_(k, kSettingsCard), s.field,
              kMsgCommandNotAvailable, 0);
      refused = true;
    }
  return refused;
}
