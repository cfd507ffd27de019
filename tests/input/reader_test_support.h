// Set-up of the deck reader tests: decks written into the test's folder,
// merged and read, and the keyword store read back.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "clocks.h"
#include "database.h"
#include "deck_reader.h"
#include "globals.h"
#include "input_lines.h"
#include "input_test_support.h"
#include "keyword_directory.h"
#include "units_system.h"

// The filled values of a keyword-store slot.
template <class Slot>
auto slot_values(Slot s) {
  using T = std::remove_reference_t<decltype(db_at(s, 1))>;
  std::vector<T> v;
  const int64_t n = db_filled_length(DbView<T>::kPool, s);
  for (int64_t j = 1; j <= n; ++j) v.push_back(db_at(s, j));
  return v;
}

class ReaderTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    clear_keyword_counts_();
    unit_system_scale_factors_();
    toggle_progress_(0);
    dump_flag_ = 0;
  }

  // Merges the files (names relative to the test's folder, in command-line
  // order) into the input-line store.
  void merge(const std::vector<std::string>& names) {
    std::vector<char> files(kMaxInputFiles * kInputFileWidth, ' ');
    std::vector<char> directories(kMaxInputFiles * kInputFileWidth, ' ');
    std::vector<int32_t> lengths(kMaxInputFiles, 0);
    for (size_t k = 0; k < names.size(); ++k) {
      const std::string path = (folder_ / names[k]).string();
      const std::string directory = path.substr(0, path.find_last_of('/') + 1);
      std::copy(path.begin(), path.end(), files.begin() + static_cast<long>(k * kInputFileWidth));
      std::copy(directory.begin(), directory.end(),
                directories.begin() + static_cast<long>(k * kInputFileWidth));
      lengths[k] = static_cast<int32_t>(directory.size());
    }
    merge_keyword_(files, directories, lengths, static_cast<int32_t>(names.size()));
  }
  // Merges and reads the deck into the keyword store.
  void read(const std::vector<std::string>& names) {
    merge(names);
    read_keyword_();
  }
  // Writes one deck file and reads it.
  void read_text(const std::string& text) {
    write_file("deck.k", text);
    read({"deck.k"});
  }

  // A stored line of the input-line store, without trailing blanks, with its
  // record.
  struct Stored {
    std::string text;
    int32_t file = 0, line = 0, width = 0, concealed = 0;
  };
  std::vector<Stored> stored() const {
    std::vector<Stored> lines;
    for (int32_t k = 1; k <= ig(kInputLineCount); ++k) {
      std::array<char, 160> text;
      int32_t record[kLineRecordWords];
      input_store_line_(kInputLineStore, k, text, record);
      lines.push_back({trimmed(std::string_view(text.data(), text.size())), record[0], record[1],
                       record[2], record[kLineRecordConcealed - 1]});
    }
    return lines;
  }
  std::vector<std::string> stored_texts() const {
    std::vector<std::string> texts;
    for (const Stored& s : stored()) texts.push_back(s.text);
    return texts;
  }

  static std::vector<int32_t> ikey(int32_t kw) { return slot_values(db_sub(slot::ip_ikey, kw)); }
  static std::vector<int32_t> ifcn(int32_t kw) { return slot_values(db_sub(slot::ip_ifcn, kw)); }
  static std::vector<int32_t> ipos(int32_t kw) { return slot_values(db_sub(slot::ip_ipos, kw)); }
  static std::vector<double> rkey(int32_t kw) { return slot_values(db_sub(slot::ip_rkey, kw)); }
  static std::vector<double> rfcn(int32_t kw) { return slot_values(db_sub(slot::ip_rfcn, kw)); }
  static std::string ckey(int32_t kw) {
    const slot::C s = db_sub(slot::ip_ckey, kw);
    const int64_t n = db_filled_length(kPoolC, s);
    return n > 0 ? std::string(&db_at(s, 1), static_cast<size_t>(n)) : std::string();
  }
  static int32_t count(int32_t kw) { return keyword_command_count(kw); }
};
