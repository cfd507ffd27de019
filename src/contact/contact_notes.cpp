// Notes on what the contact made of the model, written on the main thread
// after the force pass: the contact points that start inside the other
// surface (how many, how deep, and which of them the contact leaves without
// force), once per contact; and one attention line when a point penetrates
// deeper than half the thickness of its element (a penalty stiffness too
// soft for the load).
#include <cstdint>
#include <string>
#include <string_view>

#include "contact/contact_initial_overlaps.h"
#include "contact/contact_records.h"
#include "contact_entry.h"
#include "fortio.h"
#include "globals.h"
#include "logs.h"
#include "units.h"

namespace {

namespace ri = csup_idat;
namespace rr = csup_rdat;

std::string number(double value) {
  return std::string(left_adjusted(fort_es(value, 12, 4)));
}

void info_integer(std::string_view label, int32_t value) {
  write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
}
void info_real(std::string_view label, double value) {
  write_rinfo_(info_label(label), value, kInfoLabelWidth);
}

void report_overlaps(int32_t k) {
  const int32_t count = static_cast<int32_t>(contact_rdat(k, rr::kInitialOverlapCount));
  const int32_t ignored = static_cast<int32_t>(contact_rdat(k, rr::kIgnoredOverlapCount));
  const int32_t id = contact_idat(k, ri::kContactId);
  write_iinfo_("[ INITIAL CONTACT PENETRATIONS ]", 0, 32, 0);
  write_blank_();
  info_integer("  CONTACT ID", id);
  info_integer("  Penetrating contact points", count);
  info_real("  Largest penetration", contact_rdat(k, rr::kLargestInitialOverlap));
  info_integer("  Pushed apart", count - ignored);
  info_integer("  Ignored (no contact force)", ignored);
  info_real("  Largest ignored penetration", contact_rdat(k, rr::kLargestIgnoredOverlap));
  write_blank_();
  std::string text = "contact ID " + std::to_string(id) + ": " + std::to_string(count) +
                     " contact points start inside the other surface (deepest " +
                     number(contact_rdat(k, rr::kLargestInitialOverlap)) + "); ";
  if (ignored == 0)
    text += "the contact pushes them apart";
  else
    text += std::to_string(ignored) + " of them, up to " +
            number(contact_rdat(k, rr::kLargestIgnoredOverlap)) +
            " deep, lie beyond what the contact admits and get no contact force";
  write_attention_note_(text);
}

void report_deep_penetration(int32_t k) {
  const std::string time = fort_es(rg(kCurrentTime), 12, 5);
  write_attention_note_("at time " + std::string(left_adjusted(time)) + ", contact ID " +
                        std::to_string(contact_idat(k, ri::kContactId)) +
                        ": a contact point penetrates " +
                        number(contact_rdat(k, rr::kThicknessRatioPenetration)) +
                        ", more than half the element thickness " +
                        number(contact_rdat(k, rr::kThicknessRatioThickness)) +
                        ": the penalty stiffness is too soft for the load");
}

}  // namespace

void contact_notes_() {
  const int32_t contacts = ig(kContactCount);
  if (contacts > 0 && rg(kCurrentTime) == rg(kStartTime)) csup_initial_overlaps_();
  for (int32_t k = 1; k <= contacts; ++k) {
    if (contact_idat(k, ri::kOverlapsReported) == 0 &&
        contact_rdat(k, rr::kInitialOverlapCount) > 0.0) {
      contact_idat(k, ri::kOverlapsReported) = 1;
      report_overlaps(k);
    }
    if (contact_idat(k, ri::kDeepPenetrationReported) == 0 &&
        contact_rdat(k, rr::kLargestThicknessRatio) > 0.5) {
      contact_idat(k, ri::kDeepPenetrationReported) = 1;
      report_deep_penetration(k);
    }
  }
}
