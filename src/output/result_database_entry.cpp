// Result database and restart stages called by the start-up.
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <regex>
#include <string>

#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "gpu_entry.h"
#include "keyword_ids.h"
#include "keyword_positions.h"
#include "messages.h"
#include "model/build/build_placeholders.h"
#include "output/output_driver.h"
#include "output/result_database.h"
#include "output/resultdb/zek_output.h"
#include "output_entry.h"
#include "units.h"
#include "util.h"

// ---- Result database entry points ---------------------------------------------

namespace {

// Holds what must survive from one output call to the next. The file names are fixed at first use,
// and first_time drops only after writeInit has run. The header texts sit here because MetaObject
// takes pointers into labels and values, not the texts themselves.
struct ResultDatabaseState {
  bool first_time = true;
  std::string zek_filename;
  std::unique_ptr<KestromOutput> zekout;
  std::string preview_filename;
  std::unique_ptr<KestromOutput> preview;
  // The run-header rows as zero-terminated texts in slots of 100.
  std::array<unsigned char, 2 * kCustomerInfoWidth> labels{}, values{};
};

// Row `row` of the run-information table, without its trailing blanks, into
// slot `slot` of a table of zero-terminated texts.
void header_row(std::array<unsigned char, 2 * kCustomerInfoWidth>& table, int slot, int row) {
  const std::string_view text = trimmed_fixed_text(customer_info_[row]);
  // One byte of the slot is kept for the terminator: with slots of 100, a text of 120 characters
  // is cut to 99 and its zero lands on the slot's last byte, so slot 1 still starts at byte 100.
  const size_t n = std::min<size_t>(text.size(), kCustomerInfoWidth - 1);
  std::memcpy(table.data() + kCustomerInfoWidth * slot, text.data(), n);
  table[kCustomerInfoWidth * slot + n] = 0;
}

// The function-local static is built on the first call, so it does not depend on the order in
// which other files' globals are initialised.
ResultDatabaseState& state() {
  static ResultDatabaseState s;
  return s;
}

// Adds the per-class counts in 64 bits, so the total of several large classes cannot overflow a
// 32-bit integer.
int64_t solid_sum(const NumObject& n) {
  int64_t sum = 0;
  for (int32_t c : n.solids) sum += c;
  return sum;
}

// The GPU side is released first because stop_code_ does not return.
[[noreturn]] void stop_on_files() {
  gpu_destroy_();
  stop_code_(1);
}

// Only the part from the last dot counts: "kestrom.zek.tmp" has the extension ".tmp" and is kept
// when ".zek" files are removed. A name without a dot never matches.
bool has_extension(const std::filesystem::path& file, std::string_view extension) {
  const std::string name = file.filename().string();
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && std::string_view(name).substr(dot) == extension;
}

}  // namespace

bool deleteFiles(std::string folder, std::string extension, bool missingFolderIsFine) {
  namespace fs = std::filesystem;
  // Filesystem calls here use the error_code overloads, so a failing call is reported through this
  // variable and does not throw.
  std::error_code error;
  fs::path where = fs::current_path(error);
  if (!folder.empty()) {
    // A path with a root directory is taken as given, any other is appended to the working folder.
    // An empty folder name leaves the working folder itself.
    const fs::path given(folder);
    where = given.has_root_directory() ? given : where / given;
  }
  bool exists = false;
  if (!error) {
    // The link itself is examined, not its target, so a link whose target is gone is not taken for
    // a missing folder.
    const fs::file_status status = fs::symlink_status(where, error);
    // Only a path that names nothing is missing; a file where the folder
    // should be fails below.
    if (status.type() == fs::file_type::not_found &&
        (!error || error == std::errc::no_such_file_or_directory))
      error.clear();
    exists = !error && fs::exists(status);
  }
  if (!error && !exists) {
    if (missingFolderIsFine) return false;
    std::cerr << " Error: Folder does not exist." << std::endl;
    return true;
  }
  if (!error) {
    for (fs::directory_iterator it(where, error), end; !error && it != end; it.increment(error)) {
      const fs::directory_entry& entry = *it;
      // This test follows links, so a link to a regular file passes it; fs::remove then deletes
      // the link and leaves its target.
      if (!entry.is_regular_file(error) || error) continue;
      if (has_extension(entry.path(), extension)) fs::remove(entry.path(), error);
    }
  }
  if (!error) return false;
  std::cerr << " Error: Unable to remove old output files because they are locked by another "
               "process."
            << std::endl
            << "        Please close the other process and try again." << std::endl;
  return true;
}

void remove_stale_temporaries_() {
  namespace fs = std::filesystem;
  // The whole name must match: kestrom.bm.tmp, kestrom_0012.zek.tmp and kestrom_database3.dat.tmp
  // are removed, while kestrom_12.zek.tmp stays because the number needs at least four digits.
  static const std::regex own(
      R"(kestrom(_[0-9]{4,})?\.(zek|bm)\.tmp|kestrom_database[1-9]\.(bin|dat)\.tmp)");
  const std::string prefix = output_folder_prefix();
  std::error_code error;
  const fs::path where = prefix.empty() ? fs::current_path(error) : fs::path(prefix);
  if (error) return;
  for (fs::directory_iterator it(where, error), end; !error && it != end; it.increment(error)) {
    // Errors of a single entry go to their own variable, so a file that cannot be examined or
    // removed does not end the walk through the loop's condition.
    std::error_code ignored;
    if (!it->is_regular_file(ignored) || ignored) continue;
    if (std::regex_match(it->path().filename().string(), own)) fs::remove(it->path(), ignored);
  }
}

// The first call with something to show builds and initialises the writer; each such call then
// hands over the directions and writes one frame. The counts reach the writer only at
// construction, and later calls use them just for the test on an empty model.
void write_output_(int32_t frame, int32_t contact_data, int64_t) {
  const NumObject counts = NumObject::current();
  const int64_t sum = solid_sum(counts) + counts.nodes + counts.particles +
                      SphObject::current().count + counts.shells + counts.cfdGroups;
  // An empty model leaves first_time set, so a later call that finds entities still opens the
  // database.
  if (sum == 0) return;
  ResultDatabaseState& s = state();
  const int32_t f = frame - 1;
  const std::string prefix = output_folder_prefix();
  const std::string extension = ig(kBenchmarkRun) != 0 ? "bm" : "zek";
  if (s.zek_filename.empty()) s.zek_filename = prefix + "kestrom." + extension;
  if (s.first_time) {
    // Three cases. A run without a dump starts fresh at 0. A restart that finds its result file
    // keeps it and the other old results. A restart without that file starts fresh at its own
    // frame: frame 8 gives f = 7 and start = 7. The max keeps a negative f from wrapping to a huge
    // unsigned number.
    unsigned int start = 0;
    bool fresh = true;
    if (dump_flag_ != 0) {
      if (file_exists(s.zek_filename.c_str()) != 0)
        fresh = false;
      else
        start = static_cast<unsigned int>(std::max(f, 0));
    }
    if (fresh) {
      if (deleteFiles(prefix, ".zek", false)) stop_on_files();
      // The surface folder may not exist yet, so its absence is accepted, unlike that of the
      // output folder.
      if (deleteFiles(prefix + "surface", ".zsurf", true)) stop_on_files();
    }
    FlagsObject flags = FlagsObject::current();
    flags.friction = ig(kLegacyContactCounter) > 0 || contact_data != 0 ? 1 : 0;
    header_row(s.labels, 0, kInfoRowVersionLabel);
    header_row(s.labels, 1, kInfoRowDateLabel);
    header_row(s.values, 0, kInfoRowVersion);
    header_row(s.values, 1, kInfoRowDate);
    const MetaObject meta{2, s.labels.data(), s.values.data()};
    s.zekout =
        std::make_unique<KestromOutput>(MaterialObject{}, NodeObject{}, counts, MergeObject{},
                                        flags, meta, SphObject::current(), s.zek_filename);
    // A stop waits for the frame still being written and reports its failure.
    register_stop_hook(settle_result_frames_);
    // Must come before the first writeOutput, and first_time is cleared only afterwards.
    s.zekout->writeInit(start, fresh);
    s.first_time = false;
  }
  const ElementDirections& d = frame_directions();
  // The directions turn with the deformation, so they are handed over ahead of every frame; after
  // writeOutput they would belong to the wrong frame.
  s.zekout->updateFiberObject(MatFiberObject{d.materials, d.perMaterial.data(), d.elementPtr.data(),
                                             d.directionPtr.data(), d.elementIds.data(),
                                             d.values.data(), d.materialIds.data()});
  s.zekout->writeOutput(static_cast<float>(rg(kCurrentTime)), static_cast<float>(rg(kTimeStep)), f);
}

void settle_result_frames_() {
  ResultDatabaseState& s = state();
  // Does nothing before the first output. The preview writer is not waited for here.
  if (s.zekout) s.zekout->writer().settle();
}

// Belongs before any result output: it removes the .zek files of the output folder and writes
// under the name kestrom.zek, which write_output_ also uses outside benchmark runs.
void write_preview_() {
  const NumObject all = NumObject::current();
  if (solid_sum(all) + all.shells + all.nodes == 0) return;
  ResultDatabaseState& s = state();
  const std::string prefix = output_folder_prefix();
  if (s.preview_filename.empty()) s.preview_filename = prefix + "kestrom.zek";
  deleteFiles(prefix, ".zek", false);
  // Only the mesh counts are copied; the others, such as particles and cfdGroups, keep the
  // defaults of NumObject.
  NumObject counts;
  counts.parts = all.parts;
  counts.nodes = all.nodes;
  counts.solids = all.solids;
  counts.shells = all.shells;
  counts.springs = all.springs;
  counts.rivets = all.rivets;
  counts.rebars = all.rebars;
  FlagsObject flags;
  flags.nodeSplitting = ig(kNodeSplitting);
  s.preview = std::make_unique<KestromOutput>(MaterialObject{}, NodeObject{}, counts, MergeObject{},
                                              flags, MetaObject{}, SphObject{}, s.preview_filename);
  s.preview->writePreview();
}

void reset_result_database_for_tests() {
  // The assignment destroys both writers and restores first_time and the empty file names.
  state() = ResultDatabaseState{};
}

KestromOutput* result_database_writer_for_tests() {
  // The state keeps ownership, so the pointer is dead after a reset.
  return state().zekout.get();
}
