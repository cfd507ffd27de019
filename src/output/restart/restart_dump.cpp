// The restart dump: the whole model database, the global records and the
// global tables in one length-marked record file, written whenever a dump is
// due and read back when a run continues with "d=".
//
// Record order: the version text; the sixteen pool-size words; the pointer
// table slot by slot (pools i, r, s, c per slot); the keyword directory;
// rglobal_ (word 38 before 37); iglobal_; with SPH particles the SPH
// switches, reals, history flags and names; clocks 1-50; the five history
// layout tables carried; the run-information characters; the four pools up
// to their used sizes; the end record (output/restart/check_value.h), which lets the
// reader refuse a dump with a changed byte.
#include "output/restart/restart_dump.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include "clocks.h"
#include "database.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "logs.h"
#include "material_layout.h"
#include "messages.h"
#include "output/restart/binary_io.h"
#include "output/restart/check_value.h"
#include "sph/sph_records.h"
#include "output_entry.h"
#include "python_engine.h"
#include "scripting_entry.h"
#include "solid_elements.h"
#include "startup.h"
#include "text.h"
#include "units.h"
#include "util.h"

namespace fs = std::filesystem;

namespace {

constexpr int kUnitDump = 311;
constexpr int kVersionWidth = 25;
constexpr int kVersionNumberWidth = 17;
constexpr int kDumpedClocks = 50;
constexpr int kInfoCharacters = 2 * kCustomerInfoWidth;
constexpr int kModuleEntryWidth = 320;
constexpr int kReferenceEntryWidth = 41;
constexpr size_t kPoolElementBytes[kDbPoolCount] = {4, 8, 4, 1};
constexpr const char* kPoolLetters[kDbPoolCount] = {"i", "r", "s", "c"};

size_t g_split_limit = kRecordSplitLimit;

// rglobal_ as stored: words 1-36, 38, 37, 39-...
std::vector<double> stored_rglobal() {
  std::vector<double> words(rglobal_, rglobal_ + kRglobalWords);
  std::swap(words[36], words[37]);
  return words;
}

const void* pool_data(int p) {
  switch (p) {
    case kPoolI: return db_arrays_.ia;
    case kPoolR: return db_arrays_.ra;
    case kPoolS: return db_arrays_.sa;
    default: return db_arrays_.ca;
  }
}

// hexl's inverse Jacobians are stored only in a model built for fewer than
// four threads without the device element stages, and every cycle computes
// them again before reading them; its reference inverse Jacobians likewise,
// every reader forming them from the reference coordinates (unless the run
// keeps them for a state those do not give). The dump leaves their room out,
// so that it is the same for any thread count; a continued run keeps that
// layout and computes them from the coordinates (solid_arrays_ hands out
// null arrays).
struct LeftOut {
  int64_t slot = 0;   // 0: nothing left out
  int64_t first = 0;  // its first position in pool r
  int64_t length = 0;
};

// The rooms left out, in slot order (their positions in pool r follow it).
struct LeftOutRooms {
  LeftOut rooms[2];
  int count = 0;
  int64_t total() const {
    int64_t n = 0;
    for (int i = 0; i < count; ++i) n += rooms[i].length;
    return n;
  }
  // Positions left out before slot k's room (rooms of slots below k).
  int64_t shift_of(int64_t k) const {
    int64_t n = 0;
    for (int i = 0; i < count; ++i)
      if (rooms[i].slot < k) n += rooms[i].length;
    return n;
  }
  bool left_out(int64_t k) const {
    for (int i = 0; i < count; ++i)
      if (rooms[i].slot == k) return true;
    return false;
  }
};

LeftOutRooms rooms_left_out() {
  LeftOutRooms out;
  if (ig(kGpuElementProcessing) >= 1) return out;
  auto add = [&out](int64_t k) {
    const int64_t length = db_capacity(kPoolR, k);
    if (length > 0) out.rooms[out.count++] = {k, db_pair(kPoolR, k).first, length};
  };
  static_assert(slot::ip_hexl_dxi_dx < slot::ip_hexl_dxi_dy);
  add(slot::ip_hexl_dxi_dx);
  if (!hexl_reference_inverses_kept_by_state()) add(slot::ip_hexl_dxi_dy);
  return out;
}

// The SPH records: switches, reals, history flags and names.
std::array<std::pair<void*, size_t>, 4> sph_record_parts() {
  return {{{sph_iglobal_.data(), sizeof sph_iglobal_},
           {sph_rglobal_.data(), sizeof sph_rglobal_},
           {sph_variable_.flags.data(), sizeof sph_variable_.flags},
           {sph_variable_.names.data(), sizeof sph_variable_.names}}};
}

// Rows 1-17 in order, then the end record with the check value of their
// data; false at the first failed write.
bool write_rows(int unit) {
  CheckValue check;
  auto rec = [unit, &check](const void* data, size_t bytes) {
    check.add(data, bytes);
    return unit_write_record(unit, data, bytes);
  };
  const LeftOutRooms left_out = rooms_left_out();
  const std::string version = version_text();
  if (!rec(version.data(), kVersionWidth)) return false;
  int64_t sizes[kDbArraySizeWords];
  std::copy(db_array_size_, db_array_size_ + kDbArraySizeWords, sizes);
  sizes[4 + kPoolR] -= left_out.total();
  if (!rec(sizes, sizeof sizes)) return false;
  for (int64_t k = 1; k <= kDbPointerSlotsPerPool; ++k)
    for (int p = 0; p < kDbPoolCount; ++p) {
      const DbSlotPair pair = db_pair(DbPool(p), k);
      const bool moved = p == kPoolR && k <= kDbNamedSlots[kPoolR];
      const int64_t shift = moved ? left_out.shift_of(k) : 0;
      int64_t words[2] = {pair.first - shift, pair.last - shift};
      if (p == kPoolR && left_out.left_out(k)) words[1] = words[0] - 1;
      if (!rec(words, sizeof words)) return false;
    }
  for (int32_t kw = 1; kw <= kKeywordIdCount; ++kw) {
    unsigned char entry[36];
    const int32_t count = keyword_command_count(kw);
    std::memcpy(entry, &count, 4);
    for (int t = 0; t < kKeywordRecordPools; ++t) {
      const int64_t length = keyword_record_length(t, kw);
      std::memcpy(entry + 4 + 8 * t, &length, 8);
    }
    if (!rec(entry, sizeof entry)) return false;
  }
  const std::vector<double> reals = stored_rglobal();
  if (!rec(reals.data(), reals.size() * sizeof(double))) return false;
  if (!rec(iglobal_, sizeof iglobal_)) return false;
  // The SPH switches and history names, with an SPH model only.
  if (ig(kSphPresent) != 0)
    for (const auto& [data, bytes] : sph_record_parts())
      if (!rec(data, bytes)) return false;
  for (int k = 1; k <= kDumpedClocks; ++k) {
    const float seconds = static_cast<float>(clock_seconds(k));
    if (!rec(&seconds, 4)) return false;
  }
  for (const int32_t* table :
       {number_of_state_variables_, location_of_damage_level_,
        location_of_damage_level_ + kMaterialTypeSlots, location_of_weldsim_yield_stress_,
        location_of_crack_flag_})
    for (int t = 0; t < kMaterialTypeSlots; ++t)
      if (!rec(table + t, 4)) return false;
  for (int c = 0; c < kInfoCharacters; ++c) {
    const int row = c / kCustomerInfoWidth, column = c % kCustomerInfoWidth;
    if (!rec(&customer_info_[kInfoRowVersionLabel + row][column], 1)) return false;
    if (!rec(&customer_info_[kInfoRowVersion + row][column], 1)) return false;
  }
  for (int p = 0; p < kDbPoolCount; ++p) {
    const size_t width = kPoolElementBytes[p];
    const size_t bytes = static_cast<size_t>(db_used_size(DbPool(p))) * width;
    const auto* data = static_cast<const unsigned char*>(pool_data(p));
    RecordSegment segments[3] = {{data, bytes}, {data + bytes, 0}, {data + bytes, 0}};
    if (p == kPoolR && left_out.count > 0) {
      size_t from = 0;
      for (int i = 0; i < left_out.count; ++i) {
        const size_t before = static_cast<size_t>(left_out.rooms[i].first - 1) * width;
        segments[i] = {data + from, before - from};
        from = before + static_cast<size_t>(left_out.rooms[i].length) * width;
      }
      segments[left_out.count] = {data + from, bytes - from};
    }
    for (const RecordSegment& segment : segments) check.add(segment.data, segment.bytes);
    if (!unit_write_record_segments(unit, segments, g_split_limit)) return false;
  }
  const int32_t end[2] = {kEndRecordMark, check.word()};
  return unit_write_record(unit, end, sizeof end);
}

[[noreturn]] void stop_run_time(const std::string& line) {
  std::cerr << line << std::endl;
  stop_code_(2);
}

// ---- Reading ------------------------------------------------------------------

// Reads length-marked records, joining sub-records; every fault is kept as
// text for the caller's message.
class DumpReader {
 public:
  explicit DumpReader(std::FILE* f) : file_(f) {}
  // The check value of the data of every record read so far.
  const CheckValue& check() const { return check_; }
  bool at_end() {
    const int c = std::fgetc(file_);
    if (c == EOF) return true;
    std::ungetc(c, file_);
    return false;
  }
  // Reads the next record into `data`, which must be exactly `bytes` long.
  bool read(void* data, size_t bytes, std::string& fault) {
    auto* out = static_cast<unsigned char*>(data);
    size_t got = 0;
    bool first = true;
    for (;;) {
      int32_t lead = 0, trail = 0;
      if (std::fread(&lead, 4, 1, file_) != 1) {
        fault = "the file ends before it";
        return false;
      }
      const bool more = lead < 0;
      const int64_t n = more ? -int64_t{lead} : lead;
      if (n > static_cast<int64_t>(kRecordSplitLimit) || (n == 0 && more)) {
        fault = "its length marker " + std::to_string(lead) + " is not valid";
        return false;
      }
      if (got + static_cast<size_t>(n) > bytes) {
        fault = "it is longer than the " + std::to_string(bytes) + " bytes expected";
        return false;
      }
      if (n > 0 && std::fread(out + got, 1, static_cast<size_t>(n), file_) !=
                       static_cast<size_t>(n)) {
        fault = "the file ends inside it";
        return false;
      }
      if (std::fread(&trail, 4, 1, file_) != 1) {
        fault = "the file ends inside it";
        return false;
      }
      if ((first ? int64_t{trail} : -int64_t{trail}) != n) {
        fault = "its closing length marker does not match";
        return false;
      }
      got += static_cast<size_t>(n);
      first = false;
      if (!more) break;
    }
    if (got != bytes) {
      fault = "it holds " + std::to_string(got) + " bytes, not the " + std::to_string(bytes) +
              " expected";
      return false;
    }
    check_.add(data, bytes);
    return true;
  }

 private:
  std::FILE* file_;
  CheckValue check_;
};

// After the pools: the end record whose check value is that of every record
// before it, and nothing after it. A dump that ends with its pools was
// written before dumps carried an end record: its records are all there (a
// cut one fails at the record it lacks) but a changed byte can not be found,
// which the attention file says.
bool end_record_matches(DumpReader& in, const std::string& path, std::string& fault) {
  if (in.at_end()) {
    const std::string line = "Restart dump " + path +
                             " has no end record (written by an earlier version): its data "
                             "are read unchecked";
    list_write(kUnitScreen, line);
    if (ig(kLogFilesFlag) != 0) list_write(kUnitAttention, line);
    return true;
  }
  const int32_t expected = in.check().word();
  int32_t end[2] = {0, 0};
  if (!in.read(end, sizeof end, fault)) return false;
  if (end[0] != kEndRecordMark) {
    fault = "the record after the pools is not an end record";
    return false;
  }
  if (end[1] != expected) {
    fault = "its check value does not match the data of the dump: the file is damaged";
    return false;
  }
  if (!in.at_end()) {
    fault = "data follow the end record";
    return false;
  }
  return true;
}

// A dump that cannot be read: its record and fault on the error stream, then
// message 103 (in a check run error_ returns and so does the caller).
void unreadable(const std::string& path, const std::string& what, const std::string& fault) {
  std::cerr << "Error: restart dump " << path << ": " << what << ": " << fault << std::endl;
  ig(kMessageKeywordId) = 0;
  error_(0, kMsgFreeCannotReadDatabase, 0, 0);
}

// The pool sizes and the pointer table of a dump describe pools this build
// can hold: named-slot counts as catalogued, used sizes within the
// allocated sizes, first positions inside the pools.
bool directory_is_sound(std::string& fault) {
  for (int p = 0; p < kDbPoolCount; ++p) {
    const DbPool pool = DbPool(p);
    if (db_named_slot_count(pool) != 0 && db_named_slot_count(pool) != kDbNamedSlots[p]) {
      fault = std::string("pool ") + kPoolLetters[p] + " has " +
              std::to_string(db_named_slot_count(pool)) + " named slots, this solver " +
              std::to_string(kDbNamedSlots[p]);
      return false;
    }
    if (db_used_size(pool) < 0 || db_allocated_size(pool) < db_used_size(pool) ||
        db_growth_increment(pool) < 0) {
      fault = std::string("the sizes of pool ") + kPoolLetters[p] + " are not valid";
      return false;
    }
    for (int64_t k = 1; k <= kDbNamedSlots[p]; ++k) {
      const DbSlotPair pair = db_pair(pool, k);
      if (pair.first < 1 || pair.first > db_allocated_size(pool) + 1 ||
          pair.last < pair.first - 1 || pair.last > db_allocated_size(pool)) {
        fault = std::string("slot ") + std::to_string(k) + " of pool " + kPoolLetters[p] +
                " lies outside the pool";
        return false;
      }
    }
  }
  return true;
}

std::string character_text(slot::C k, int64_t offset, int64_t width) {
  std::string text;
  for (int64_t j = 0; j < width; ++j) {
    const char c = db_at(k, offset + j + 1);
    if (c == '\0') break;
    text.push_back(c);
  }
  return std::string(trim_blanks(text));
}

void restore_scripts() {
  if (ig(kScriptCodeBlockCount) > 0)
    python_code_restore_(&db_at(slot::ip_python_buffer, 1), &db_at(slot::ip_python_position, 1),
                         ig(kScriptCodeBlockCount));
  const int32_t modules = ig(kScriptModuleCount);
  for (int32_t k = 1; k <= modules; ++k)
    python_engine_add_module_(character_text(slot::ip_script_python,
                                             int64_t{kModuleEntryWidth} * (k - 1),
                                             kModuleEntryWidth));
  for (int32_t j = 1; j <= ig(kScriptReferenceCount); ++j) {
    int32_t id = 0, refused = 0;
    python_engine_get_id_(
        character_text(slot::ip_script_python,
                       int64_t{kModuleEntryWidth} * modules + int64_t{kReferenceEntryWidth} * (j - 1),
                       kReferenceEntryWidth),
        id, refused);
    if (refused == 0) python_engine_mark_expression_reference_();
  }
}

// Reading steps 1-10 on an open dump; false after a fault was reported
// (the caller closes the file).
bool read_rows(DumpReader& in, const std::string& path) {
  std::string fault;
  std::string version(kVersionWidth, ' ');
  if (!in.read(version.data(), kVersionWidth, fault)) {
    unreadable(path, "version record", fault);
    return false;
  }
  const bool other_version = version != version_text();
  if (other_version) {
    const size_t skip = std::string_view("version ").size();
    constexpr std::string_view kDiffers =
        "This version of the solver differs from the one generating the database file";
    write_iattention_(kDiffers, 0, static_cast<int32_t>(kDiffers.size()), 0);
    write_cattention_("  this version:", version_text().substr(skip, kVersionNumberWidth), 40,
                      kVersionNumberWidth);
    write_cattention_("  version generating the database file: ",
                      version.substr(skip, kVersionNumberWidth), 40, kVersionNumberWidth);
    write_battention_();
  }
  if (!in.read(db_array_size_, sizeof db_array_size_, fault)) {
    unreadable(path, "pool sizes", fault);
    return false;
  }
  for (int64_t k = 1; k <= kDbPointerSlotsPerPool; ++k)
    for (int p = 0; p < kDbPoolCount; ++p) {
      int64_t words[2] = {0, 0};
      if (!in.read(words, sizeof words, fault)) {
        unreadable(path, "pointer table", fault);
        return false;
      }
      db_pair(DbPool(p), k) = DbSlotPair{words[0], words[1]};
    }
  for (int32_t kw = 1; kw <= kKeywordIdCount; ++kw) {
    unsigned char entry[36];
    if (!in.read(entry, sizeof entry, fault)) {
      unreadable(path, "keyword directory", fault);
      return false;
    }
    std::memcpy(&keyword_command_count(kw), entry, 4);
    for (int t = 0; t < kKeywordRecordPools; ++t)
      std::memcpy(&keyword_record_length(t, kw), entry + 4 + 8 * t, 8);
  }
  std::vector<double> reals(kRglobalWords);
  if (!in.read(reals.data(), reals.size() * sizeof(double), fault)) {
    unreadable(path, "global real record", fault);
    return false;
  }
  std::swap(reals[36], reals[37]);
  std::copy(reals.begin(), reals.end(), rglobal_);
  if (!in.read(iglobal_, sizeof iglobal_, fault)) {
    unreadable(path, "global integer record", fault);
    return false;
  }
  if (ig(kSphPresent) != 0)
    for (const auto& [data, bytes] : sph_record_parts())
      if (!in.read(data, bytes, fault)) {
        unreadable(path, "SPH record", fault);
        return false;
      }
  if (other_version) attention_raise_(attention::kDumpOfOtherVersion);
  for (int k = 1; k <= kDumpedClocks; ++k) {
    float seconds = 0.0f;
    if (!in.read(&seconds, 4, fault)) {
      unreadable(path, "clock record", fault);
      return false;
    }
    clock_seconds(k) = seconds;
  }
  for (int32_t* table :
       {number_of_state_variables_, location_of_damage_level_,
        location_of_damage_level_ + kMaterialTypeSlots, location_of_weldsim_yield_stress_,
        location_of_crack_flag_})
    for (int t = 0; t < kMaterialTypeSlots; ++t)
      if (!in.read(table + t, 4, fault)) {
        unreadable(path, "history layout record", fault);
        return false;
      }
  for (int c = 0; c < kInfoCharacters; ++c) {
    const int row = c / kCustomerInfoWidth, column = c % kCustomerInfoWidth;
    if (!in.read(&customer_info_[kInfoRowVersionLabel + row][column], 1, fault) ||
        !in.read(&customer_info_[kInfoRowVersion + row][column], 1, fault)) {
      unreadable(path, "run information record", fault);
      return false;
    }
  }
  if (!directory_is_sound(fault)) {
    unreadable(path, "pool directory", fault);
    return false;
  }
  for (int p = 0; p < kDbPoolCount; ++p) {
    const int64_t n = db_allocated_size(DbPool(p));
    db_allocated_size(DbPool(p)) = 0;
    db_alloc(n, kPoolLetters[p]);
  }
  for (int p = 0; p < kDbPoolCount; ++p) {
    const size_t bytes = static_cast<size_t>(db_used_size(DbPool(p))) * kPoolElementBytes[p];
    if (!in.read(const_cast<void*>(pool_data(p)), bytes, fault)) {
      unreadable(path, std::string("pool ") + kPoolLetters[p], fault);
      return false;
    }
  }
  if (!end_record_matches(in, path, fault)) {
    unreadable(path, "end record", fault);
    return false;
  }
  for (int p = 0; p < kDbPoolCount; ++p) db_pointer_update_(kPoolLetters[p]);
  restore_scripts();
  return true;
}

}  // namespace

void set_dump_record_split_limit(size_t limit) {
  g_split_limit = limit == 0 ? kRecordSplitLimit : limit;
}

std::string dump_file_path(int32_t number) {
  std::string name = file_name_slot(kSlotDump);
  if (name.size() >= 5) name[name.size() - 5] = static_cast<char>('0' + number);
  return name;
}

bool write_dump_rows(const std::string& path) {
  if (!unit_open(kUnitDump, path, UnitMode::kBinaryWrite)) return false;
  unit_keep_write_faults(kUnitDump);  // checked below, the temporary removed by the caller
  bool whole = write_rows(kUnitDump);
  std::FILE* f = unit_file(kUnitDump);
  whole = std::fflush(f) == 0 && std::ferror(f) == 0 && whole;
  unit_close(kUnitDump);
  return whole;
}

void write_dump_file_(int32_t number) {
  const std::string dump = dump_file_path(number);
  set_fixed_text(file_names_.slot[kSlotDump - 1], dump);
  const std::string temporary = dump + ".tmp";
  std::error_code error;
  if (!write_dump_rows(temporary)) {
    fs::remove(temporary, error);
    stop_run_time("Error: can not write restart dump file " + dump + ": " +
                  std::strerror(errno));
  }
  // Dump and archive are complete under temporary names before either final
  // name changes: a killed run leaves dump d whole with its own archive, or
  // no dump d.
  BinaryIO io;
  const std::string archive = BinaryIO::archivePath(dump);
  const BinaryIO::PackResult packed = io.pack(output_folder_prefix(), dump);
  if (packed == BinaryIO::PackResult::kFailed) {
    fs::remove(temporary, error);
    stop_run_time("Error: can not write the result-file archive " + archive);
  }
  fs::remove(dump, error);
  if (packed == BinaryIO::PackResult::kPacked)
    fs::rename(BinaryIO::temporaryPath(archive), archive, error);
  else
    fs::remove(archive, error);
  if (error) {
    fs::remove(temporary, error);
    stop_run_time("Error: can not move the result-file archive " + archive + " into place");
  }
  fs::rename(temporary, dump, error);
  if (error) {
    fs::remove(temporary, error);
    stop_run_time("Error: can not move restart dump file " + dump + " into place: " +
                  error.message());
  }
}

void read_dump_file_(std::string_view dump_name) {
  const std::string path(trim_blanks(dump_name));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr)
    stop_run_time("Error: can not open restart dump file " + path + ": " + std::strerror(errno));
  DumpReader in(f);
  read_rows(in, path);
  std::fclose(f);
}
