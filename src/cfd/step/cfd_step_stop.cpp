// The end of a run whose gas the step cannot go on with: the last output,
// then a numbered message against the gas domain with the cell and its
// values in the note, exit code 1.
#include <cstdio>
#include <string>

#include "cfd/step/cfd_step.h"
#include "globals.h"
#include "keyword_ids.h"
#include "messages.h"
#include "output_entry.h"
#include "util.h"

namespace cfd::step {

void stop_at_cell(int64_t i, int64_t j, int64_t k, std::string_view what,
                  std::initializer_list<NamedValue> values) {
  std::string note = "Gas cell (" + std::to_string(i) + ", " + std::to_string(j) + ", " +
                     std::to_string(k) + ") at time ";
  char number[32];
  std::snprintf(number, sizeof number, "%.6e", rg(kCurrentTime));
  note += number;
  note += ": " + std::string(what);
  for (const NamedValue& v : values) {
    std::snprintf(number, sizeof number, "%.7g", v.value);
    note += ", " + std::string(v.name) + " " + number;
  }
  // The last output first: the message then ends the run (an error message
  // marks the input as faulty, which an output afterwards would take for a
  // preview run).
  output_zek_();
  error_note_(note);
  error0_(kKeywordCfdDomain, 1, 0, 0, kMsgInvalidValue, 1);
  stop_code_(1);
}

}  // namespace cfd::step
