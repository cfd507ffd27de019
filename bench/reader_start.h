// Fresh start of the deck reader for benchmarks that read decks in process:
// global defaults, output names and "kestrom.info" in the given folder,
// empty pools of the given size, no keyword positions or stored lines.
#pragma once

#include <cstdint>
#include <filesystem>

#include "clocks.h"
#include "database.h"
#include "file_names.h"
#include "globals.h"
#include "input_lines.h"
#include "keyword_directory.h"
#include "keyword_positions.h"
#include "messages.h"
#include "units.h"
#include "units_system.h"

#include "../tests/support/scratch_start.h"

inline void start_reader_run(const std::filesystem::path& folder, int64_t pool_size) {
  start_scratch_run(folder, pool_size);
  clear_keyword_positions_();
  reset_input_line_store_();
  scope_data_ = {};
  clear_keyword_counts_();
  unit_system_scale_factors_();
  toggle_progress_(0);
  dump_flag_ = 0;
  unit_open(kUnitInfo, (folder / "kestrom.info").string(), UnitMode::kWrite);
}
