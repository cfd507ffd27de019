// Names of the keyword-deck restart files: a restart file never takes the
// place of an input file of the run.
#include <filesystem>
#include <string>
#include <system_error>

#include "database.h"
#include "file_names.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "keyword_positions.h"
#include "output/restart/restart_ascii.h"
#include "text.h"

namespace fs = std::filesystem;

namespace {

fs::path normalized(const std::string& name) {
  std::error_code error;
  fs::path p = fs::absolute(name, error);
  if (error) p = name;
  fs::path canonical = fs::weakly_canonical(p, error);
  return error ? p.lexically_normal() : canonical;
}

constexpr int64_t kBinaryIncludeNameWidth = 160;

// The binary state files and gas maps that the deck includes: the run reads
// them during the model build, but they are no lines of the file list.
bool names_binary_include(const std::string& name) {
  const int64_t files = keyword_command_count(kKeywordIncludeBinary);
  if (files < 1) return false;
  const slot::C names = db_sub(slot::ip_ckey, kKeywordIncludeBinary);
  if (db_filled_length(kPoolC, names) < kBinaryIncludeNameWidth * files) return false;
  for (int64_t c = 1; c <= files; ++c) {
    const std::string entry(trim_blanks(std::string_view(
        &db_at(names, kBinaryIncludeNameWidth * (c - 1) + 1), kBinaryIncludeNameWidth)));
    if (!entry.empty() && same_file(name, entry)) return true;
  }
  return false;
}

// Every input file of the run, whole entries of the file list, and the
// binary include files.
bool names_input_file(const std::string& name) {
  if (db_allocated_size(kPoolC) == 0) return false;
  if (names_binary_include(name)) return true;
  const int64_t entries = db_filled_length(kPoolC, slot::ip_file_list) / kInputFileEntryWidth;
  for (int64_t k = 1; k <= entries; ++k) {
    const std::string entry(trim_blanks(std::string_view(
        &db_at(slot::ip_file_list, (k - 1) * kInputFileEntryWidth + 1), kInputFileEntryWidth)));
    if (!entry.empty() && same_file(name, entry)) return true;
  }
  return false;
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
  std::error_code error;
  if (fs::exists(a, error) && fs::exists(b, error)) {
    const bool same = fs::equivalent(a, b, error);
    if (!error) return same;
  }
  return normalized(a) == normalized(b);
}

void apply_restart_name_rule(int slot) {
  std::string name = file_name_slot(slot);
  // Bounded by the name width: each turn adds one character.
  while (names_input_file(name) && name.size() < kFileNameWidth) {
    const fs::path p(name);
    std::string base(1, '_');
    base += p.filename().string();
    name = (p.parent_path() / base).string();
    set_fixed_text(file_names_.slot[slot - 1], name);
  }
}
