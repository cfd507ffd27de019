// Start of an in-process run for tests and benchmarks: global defaults, the
// output file names of a folder, no error file, and a fresh model database.
#pragma once

#include <cstdint>
#include <filesystem>

#include "database.h"
#include "file_names.h"
#include "globals.h"
#include "messages.h"

// Global defaults, the output file names of the folder, no error file, and a
// model database with every pool allocated to pool_size.
inline void start_scratch_run(const std::filesystem::path& folder, int64_t pool_size) {
  set_global_defaults_();
  set_output_folder(folder.string());
  output_file_names_();
  close_error_file_();
  db_reset_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(pool_size, pool);
}
