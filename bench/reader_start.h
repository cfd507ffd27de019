// Fresh start of the deck reader for benchmarks that read decks in process:
// global defaults, output names and "kestrom.info" in the given folder,
// empty pools of the given size, no keyword positions or stored lines.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "clocks.h"
#include "database.h"
#include "deck_reader_entry.h"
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

// Merges the deck at `path` (one input file, its folder as the include
// folder) as the start-up does.
inline void merge_deck(const std::filesystem::path& path) {
  std::vector<char> files(kMaxInputFiles * kInputFileWidth, ' ');
  std::vector<char> directories(kMaxInputFiles * kInputFileWidth, ' ');
  std::vector<int32_t> lengths(kMaxInputFiles, 0);
  const std::string name = path.string(), directory = path.parent_path().string() + "/";
  std::copy(name.begin(), name.end(), files.begin());
  std::copy(directory.begin(), directory.end(), directories.begin());
  lengths[0] = static_cast<int32_t>(directory.size());
  merge_keyword_(files, directories, lengths, 1);
}
