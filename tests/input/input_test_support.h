// Shared set-up of the deck-reader tests: a fresh model database, global
// records and message state, and an output folder of their own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "database.h"
#include "file_names.h"
#include "globals.h"
#include "input_lines.h"
#include "keyword_positions.h"
#include "messages.h"
#include "support/scratch_run.h"
#include "units.h"

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("input");
    start_scratch_run(folder_, 4096);
    clear_keyword_positions_();
    reset_input_line_store_();
    scope_data_ = {};
    unit_open(kUnitInfo, (folder_ / "kestrom.info").string(), UnitMode::kWrite);
  }
  void TearDown() override { end_scratch_run(folder_); }

  // Writes a file in the test's folder and returns its path.
  std::string write_file(const std::string& name, const std::string& text) const {
    const std::filesystem::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // The lines of a file of the test's folder.
  std::vector<std::string> file_lines(const std::string& name) const {
    std::ifstream in(folder_ / name);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }
  std::vector<std::string> info_lines() const {
    unit_flush(kUnitInfo);
    return file_lines("kestrom.info");
  }

  std::filesystem::path folder_;
};

// A deck line: the text blank-padded to 160 columns.
inline std::string line160(std::string_view text) {
  std::string line(text.substr(0, 160));
  line.resize(160, ' ');
  return line;
}

// The text without trailing blanks.
inline std::string trimmed(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(0, last == std::string_view::npos ? 0 : last + 1));
}
