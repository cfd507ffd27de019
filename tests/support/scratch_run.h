// Shared set-up of the tests that run solver routines in-process: a scratch
// output folder per test (named with the process id, since test cases run as
// parallel processes), fresh global records and a fresh model database.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "database.h"
#include "test_folder.h"
#include "file_names.h"
#include "globals.h"
#include "include_transform.h"
#include "keyword_directory.h"
#include "keyword_positions.h"
#include "logs.h"
#include "messages.h"
#include "scratch_start.h"
#include "units.h"

// Death tests read standard error; the statement runs with standard output
// joined to it, so that screen messages can be matched.
#define EXPECT_STOP_SAYING(statement, pattern) \
  EXPECT_EXIT(                                 \
      {                                        \
        dup2(2, 1);                            \
        statement;                             \
      },                                       \
      ::testing::ExitedWithCode(1), pattern)

// An empty keyword store: no commands, positions or include transformations.
inline void clear_keyword_store() {
  clear_keyword_counts_();
  clear_keyword_positions_();
  clear_include_transforms_();
}

// Closes what start_scratch_run and the test opened and removes the folder.
inline void end_scratch_run(const std::filesystem::path& folder) {
  close_error_file_();
  unit_close(kUnitInfo);
  db_reset_();
  std::filesystem::remove_all(folder);
}

// The log files of a run (info, binary info, attention) opened in a fresh
// scratch folder of the running test, for tests that read what a stage logs.
class ScratchLogs {
 public:
  // Opens the logs in <tmp>/kestrom_<prefix>_...; true when they opened.
  bool open(const std::string& prefix) {
    folder_ = make_test_folder(prefix);
    set_output_folder(folder_.string());
    output_file_names_();
    ig(kLogFilesFlag) = 1;
    return open_log_files_(false);
  }
  void close() {
    unit_close(kUnitInfo);
    unit_close(kUnitBinaryInfo);
    unit_close(kUnitAttention);
    std::filesystem::remove_all(folder_);
  }
  // What the attention file holds so far.
  std::string attention() const {
    unit_flush(kUnitAttention);
    std::ifstream in(folder_ / "kestrom.att");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};
