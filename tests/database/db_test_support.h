// Shared set-up of the model-database tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "database.h"
#include "database/db_internal.h"
#include "support/test_folder.h"
#include "file_names.h"
#include "keyword_directory.h"

// The database defects write to standard output; death tests read standard
// error, so the statement runs with the two joined.
#define EXPECT_DB_STOP(statement, pattern) \
  EXPECT_EXIT(                             \
      {                                    \
        dup2(2, 1);                        \
        statement;                         \
      },                                   \
      ::testing::ExitedWithCode(1), pattern)

// Refuses the next `refusals` requests for a pool block (a failed second block
// makes a growth spill to a scratch file) and counts the spills.
class BlockRequests : public DbBlockWatcher {
 public:
  bool refuse_block() override {
    if (refusals <= 0) return false;
    --refusals;
    return true;
  }
  void spilled() override { ++spills; }

  int refusals = 0;
  int64_t spills = 0;
};

// A fresh, empty database with small pools (no start sizes, no increments),
// an empty output folder of its own, and a watcher of the block requests.
class SmallDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("db_test");
    set_output_folder(folder_.string());
    output_file_names_();
    db_reset_();
    clear_keyword_counts_();
    db_watch_blocks(&blocks_);
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(kSmallPool, pool);
  }
  void TearDown() override {
    db_watch_blocks(nullptr);
    db_reset_();
    std::filesystem::remove_all(folder_);
  }

  // Number of entries in the output folder.
  int64_t files_in_folder() const {
    int64_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_)) ++n;
    return n;
  }

  static constexpr int64_t kSmallPool = 64;
  std::filesystem::path folder_;
  BlockRequests blocks_;  // watches the pools' block requests during the test
};
