#include "reader_fuzz_harness.h"

#include <fstream>
#include <string>
#include <vector>

#include "clocks.h"
#include "database.h"
#include "deck_reader.h"
#include "file_names.h"
#include "globals.h"
#include "input_lines.h"
#include "keyword_directory.h"
#include "keyword_line_buffer.h"
#include "keyword_positions.h"
#include "messages.h"
#include "python_engine.h"
#include "units_system.h"

namespace {

void write(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The start-up state the reader relies on, with a small parameter store.
void fresh_state(const std::filesystem::path& folder) {
  set_global_defaults_();
  set_output_folder(folder.string());
  output_file_names_();
  close_error_file_();
  db_reset_();
  for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 16, pool);
  clear_keyword_counts_();
  reset_input_line_store_();
  scope_data_ = {};
  unit_system_scale_factors_();
  toggle_progress_(0);
  dump_flag_ = 0;
  zeklib_io::v_buffer.clear();
  python_engine_reset_registry_();
  constexpr int64_t kParameters = 100;
  for (slot::I s : {slot::ip_parm_size, slot::ip_parm_nrow, slot::ip_parm_file, slot::ip_parm_line,
                    slot::ip_parm_used, slot::ip_parm_type})
    db_expand(s, kParameters);
  db_expand(slot::ip_parm_unit, 2 * kParameters);
  db_expand(slot::ip_parm_scope, 2 * kParameters);
  db_expand(slot::ip_parm_name, 40 * kParameters);
  db_expand(slot::ip_parm_value, 20 * kParameters);
  db_expand(slot::ip_parm_unit_sf, kParameters);
  db_expand(slot::ip_parm_cname, 80 * kParameters);
  db_expand(slot::ip_file_tree, 2 * kParameters);
}

}  // namespace

void read_deck_text(std::string_view text, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  fresh_state(folder);
  const size_t split = text.find("\n@@@\n");
  write(folder / "deck.k", text.substr(0, split));
  write(folder / "part.k", split == std::string_view::npos ? "" : text.substr(split + 5));

  std::vector<char> files(kMaxInputFiles * kInputFileWidth, ' ');
  std::vector<char> directories(kMaxInputFiles * kInputFileWidth, ' ');
  std::vector<int32_t> lengths(kMaxInputFiles, 0);
  const std::string name = (folder / "deck.k").string();
  const std::string directory = folder.string() + "/";
  std::copy(name.begin(), name.end(), files.begin());
  std::copy(directory.begin(), directory.end(), directories.begin());
  lengths[0] = static_cast<int32_t>(directory.size());
  merge_keyword_(files, directories, lengths, 1);
  read_keyword_();
}
