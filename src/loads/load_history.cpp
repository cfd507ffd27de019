// Shared parts of the load history files: the command title table and the
// test whether a row is due.
#include "load_history.h"

#include <string>

#include "ascii_headers.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "text.h"
#include "units.h"
#include "output_entry.h"

namespace {
// Opens a load history file, writes its title table piece by piece and decides when a row is due;
// with log files off nothing is opened and no row is due. The ruler and heading go with the
// default title width of 80 columns.
constexpr std::string_view kRuler =
    "#----------------------------------------------------------------------------------|--------|";
constexpr std::string_view kHead =
    "#                                      title                                       |   id   |";
}  // namespace

int32_t air_blast_output_record(int32_t ordinal) {
  // With 2 force, 3 pressure and 1 shear commands, the first air blast gets record 7.
  return ig(kLoadForceCount) + ig(kLoadPressureCount) + keyword_command_count(kKeywordLoadShear) +
         ordinal;
}

bool open_load_history(int unit, int slot) {
  if (ig(kLogFilesFlag) == 0) return false;
  if (!unit_open(unit, file_name_slot(slot), UnitMode::kWrite)) return false;
  write_unit_system_out_(unit);
  return true;
}

void load_title_table_head(int unit) {
  unit_write_line(unit, kRuler);
  unit_write_line(unit, kHead);
  unit_write_line(unit, kRuler);
}

void load_title_table_line(int unit, std::string_view title, int32_t id, int width) {
  // The title is padded to the width of the format's text field, so the IDs line up: 60 gives
  // (a2,a60,i10).
  const std::string format = "(a2,a" + std::to_string(width) + ",i10)";
  fwrite_unit(unit, format, {"#%", blank_padded(title, width), id});
}

void load_title_table_end(int unit) {
  unit_write_line(unit, "#");
}

bool load_history_row_due() {
  if (ig(kLogFilesFlag) == 0) return false;
  return ascii_row_due_();
}
