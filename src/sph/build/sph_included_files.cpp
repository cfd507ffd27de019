// SPH state files named by "INCLUDE_BINARY": the scan for the parts they
// hold (before the model build) and the copy of their particles into the SPH
// arrays in both passes of the build. Every record's length is checked
// against the count and width the header implies before it is read, so a
// short, long or cut file stops naming the command and the file.
#include "sph/build/sph_included_files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "database.h"
#include "fortbin.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "sph/services/sph_services.h"
#include "sph/sph_records.h"
#include "units.h"
#include "util.h"

// Reads SPH state files in two roles: an early scan that gathers the distinct part IDs, and a
// reader that runs once per build pass. Both open each command's file through StateFile, skip a
// file without the mark, and then take the header. In pass 1 the reader only adds up counts and
// header values; pass 2 also copies the particle records in file order, so it needs the arrays to
// exist already. A running offset places the files one after another.
int32_t command_integer(int32_t keyword_id, int64_t k);
std::string_view command_text(int32_t keyword_id, int64_t first, int64_t n);

namespace sph {

namespace {

constexpr int32_t kStateFileMark = 1000000;
constexpr int32_t kEndOfRows = -14378;
constexpr size_t kPartListLimit = 100000;
constexpr int64_t kNameWidth = 160;
constexpr int64_t kHeaderBytes = 32;

// Names sit in fixed fields of 160 characters, so the name of command 2 starts at character 161.
// Trailing blanks and null characters are padding and are cut off.
std::string file_name(int32_t c) {
  std::string name(command_text(kKeywordIncludeBinary, kNameWidth * (c - 1) + 1, kNameWidth));
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  return name;
}

[[noreturn]] void stop_on_file(int32_t c, const std::string& name, const std::string& what) {
  error_note_(" SPH state file " + name + ": " + what);
  error0_(kKeywordIncludeBinary, c, 0, 1, kMsgCannotReadInput, 1);
  stop_code_(1);
}

// One open SPH state file of command c, read record by record.
class StateFile {
 public:
  StateFile(int32_t c) : c_(c), name_(file_name(c)) {
    int32_t status = 0;
    fortbin_open_(name_.c_str(), "", 0, status);
    if (status != 0) {
      error0_(kKeywordIncludeBinary, c, 0, 1, kMsgCannotFindFile, 1);
      stop_code_(1);
    }
    open_ = true;
  }
  ~StateFile() { close(); }
  // Copying is barred because the destructor of each copy would close the same file name.
  StateFile(const StateFile&) = delete;
  StateFile& operator=(const StateFile&) = delete;
  void close() {
    if (open_) fortbin_close_(name_.c_str());
    open_ = false;
  }
  // The first record when it is the 4-byte SPH mark.
  bool is_state_file() {
    // This has to be the first read on the file. A 4-byte record is consumed even when its value
    // is not the mark, while any other length is left unread. After a true result, header() is the
    // next read.
    if (fortbin_next_record_bytes_(name_.c_str()) != 4) return false;
    int32_t mark = 0;
    read(&mark, 1, 4, "mark");
    return mark == kStateFileMark;
  }
  // The next record, which must hold exactly n items of `size` bytes.
  void read(void* out, int64_t n, int64_t size, const char* what) {
    const int64_t bytes = fortbin_next_record_bytes_(name_.c_str());
    if (bytes != n * size)
      stop_on_file(c_, name_,
                   std::string("record \"") + what + "\" holds " +
                       (bytes < 0 ? std::string("no data") : std::to_string(bytes) + " bytes") +
                       ", " + std::to_string(n * size) + " expected");
    // An empty record still has to be stepped over, or the next read would meet it again.
    if (n == 0) {
      fortbin_skip_empty_record_(name_.c_str());
      return;
    }
    int32_t end = 0;
    fortbin_read_data_(name_.c_str(), end, out, n, size);
  }
  SphStateHeader header() {
    char bytes[kHeaderBytes];
    read(bytes, kHeaderBytes, 1, "header");
    SphStateHeader h;
    // The file packs the header without gaps, with 8-byte values at offsets 4 and 20. The struct
    // has alignment padding, so the fields are copied one by one.
    std::memcpy(&h.particles, bytes, 4);
    std::memcpy(&h.time_step, bytes + 4, 8);
    std::memcpy(&h.dimension, bytes + 12, 4);
    std::memcpy(&h.history_count, bytes + 16, 4);
    std::memcpy(&h.smoothing_factor, bytes + 20, 8);
    std::memcpy(&h.state_slot, bytes + 28, 4);
    // Both counts later size buffers, so a negative one has to stop the run here.
    if (h.particles < 0 || h.history_count < 0)
      stop_on_file(c_, name_, "the header gives a negative count");
    return h;
  }
  const std::string& name() const { return name_; }

 private:
  int32_t c_;
  std::string name_;
  bool open_ = false;
};

// Fill row (from 1) of the first row of "SPH" whose part ID is `id`; 0 none.
int32_t row_of_part(int32_t id) {
  // Row k keeps its part ID at value 2k + 2, so rows 1, 2 and 3 are read at 4, 6 and 8. A 0 or the
  // end mark closes the search, so an ID of 0 is never found.
  for (int32_t k = 1;; ++k) {
    const int32_t part = command_integer(kKeywordSph, 2LL * k + 2);
    if (part == kEndOfRows || part == 0) return 0;
    if (part == id) return k;
  }
}

}  // namespace

void check_for_included_sph_binaries_(std::vector<int32_t>& list, int32_t& count) {
  list.clear();
  count = 0;
  const int32_t commands = keyword_command_count(kKeywordIncludeBinary);
  if (commands < 1) return;
  // The usage flags need an entry for each command before the loop sets any of them.
  if (db_view(slot::ip_restart_idata).span().size() < static_cast<size_t>(commands))
    db_expand(slot::ip_restart_idata, commands);
  std::vector<int32_t> ids;
  std::unordered_set<int32_t> held;
  for (int32_t c = 1; c <= commands; ++c) {
    StateFile f(c);
    if (!f.is_state_file()) continue;
    db_at(slot::ip_restart_idata, c) = 1;
    const SphStateHeader h = f.header();
    sph_ig(kSphIncludedCount) = h.particles;
    ids.resize(static_cast<size_t>(h.particles));
    f.read(ids.data(), h.particles, 4, "part IDs");
    // Runs of equal IDs are looked up once.
    int32_t last = 0;
    for (int32_t id : ids) {
      // With the list still empty the run test is off, so that an opening ID of 0, equal to the
      // start value of last, is still looked up.
      if (id == last && !list.empty()) continue;
      last = id;
      if (held.count(id) != 0) continue;
      if (list.size() == kPartListLimit)
        sph_stop_line_("more than 100000 part in binary", kMsgInvalidValue);
      list.push_back(id);
      held.insert(id);
    }
  }
  count = static_cast<int32_t>(list.size());
}

SphIncludedRead sph_read_included_files_(int32_t pass, std::span<const int32_t> list) {
  SphIncludedRead out;
  if (list.empty()) return out;
  // Each listed part must have a fill row before any file is opened, because pass 2 stores that
  // row number with the particles.
  for (int32_t id : list)
    if (row_of_part(id) == 0)
      sph_stop_line_(
          "Part data of the sph particles included missing in the input file for part: " +
              std::to_string(id),
          kMsgInvalidValue);
  // This is the length of the whole particle array, not just of the part being read. It is the
  // column length of the history and stress arrays, and it is needed in pass 2 only.
  const int64_t n_array = pass == 2 ? static_cast<int64_t>(db_view(slot::ip_sph_id).span().size()) : 0;
  const int32_t s_m = sph_ig(kSphStateSlot);
  const int32_t n_m = sph_ig(kSphHistoryCount);
  int64_t n_cur = 0;
  std::vector<int32_t> ints;
  std::vector<float> reals;
  for (int32_t c = 1; c <= keyword_command_count(kKeywordIncludeBinary); ++c) {
    StateFile f(c);
    if (!f.is_state_file()) continue;
    const SphStateHeader h = f.header();
    const int64_t m = h.particles;
    // The particles of every included file stay in front of the generated ones.
    sph_ig(kSphIncludedCount) += h.particles;
    sph_rg(kSphSmoothingFactor) = h.smoothing_factor;
    out.dimension = h.dimension;
    out.state_slot = h.state_slot;
    out.files += 1;
    // The smallest step over all files wins. A NaN limit compares false with everything, so it
    // needs its own test to be replaced.
    if (h.time_step < rg(kSphTimeStepLimit) || std::isnan(rg(kSphTimeStepLimit)))
      rg(kSphTimeStepLimit) = h.time_step;
    if (pass == 2) {
      if (n_cur + m > n_array) stop_on_file(c, f.name(), "more particles than the first reading found");
      ints.resize(static_cast<size_t>(m));
      reals.resize(static_cast<size_t>(m));
      f.read(ints.data(), m, 4, "part IDs");
      int32_t last = 0, row = 0, part = 0;
      for (int64_t j = 0; j < m; ++j) {
        const int64_t n = n_cur + j + 1;
        // IDs tend to be looked up once per run of equal values. The j == 0 test forces the first
        // lookup even when the first ID equals the start value 0.
        if (j == 0 || ints[j] != last) {
          last = ints[j];
          row = row_of_part(last);
          part = part_u2i_(last, kKeywordSph);
        }
        db_at(slot::ip_sph_part, n) = part;
        db_at(slot::ip_sph_geo, n) = row;
        db_at(slot::ip_sph_id, n) = static_cast<int32_t>(n);
      }
      // Each record holds one component for all m particles, while the arrays may interleave
      // components. With stride 4, component 2 and n_cur = 10, the first value goes to 4 * 10 + 2
      // = 42, the y of particle 11.
      auto per_particle = [&](slot::S s, int32_t stride, int32_t comp, const char* what) {
        f.read(reals.data(), m, 4, what);
        for (int64_t j = 0; j < m; ++j)
          db_at(s, stride * (n_cur + j) + comp) = reals[static_cast<size_t>(j)];
      };
      static const char* kCoord[] = {"x", "y", "z", "smoothing length"};
      static const char* kVelo[] = {"vx", "vy", "vz", "mass"};
      for (int32_t k = 0; k < 4; ++k) per_particle(slot::ip_sph_coord, 4, k + 1, kCoord[k]);
      for (int64_t j = 0; j < m; ++j) out.hmax = std::max(out.hmax, db_at(slot::ip_sph_coord, 4 * (n_cur + j) + 4));
      for (int32_t k = 0; k < 4; ++k) per_particle(slot::ip_sph_velo, 4, k + 1, kVelo[k]);
      per_particle(slot::ip_sph_density, 1, 1, "density");
      per_particle(slot::ip_sph_pres, 1, 1, "pressure");
      per_particle(slot::ip_sph_eint, 1, 1, "internal energy");
      f.read(ints.data(), m, 4, "state");
      for (int64_t j = 0; j < m; ++j) db_at(slot::ip_sph_fail, n_cur + j + 1) = ints[j];
      // History: file slots to model slots (the State slot may differ).
      const int32_t hcount = h.history_count, s_f = h.state_slot;
      std::vector<float> hist(static_cast<size_t>(hcount) * static_cast<size_t>(m));
      // All history records are read before any is placed, so slots the model has no room for
      // still leave the file at the stress records.
      for (int32_t s = 0; s < hcount; ++s) f.read(hist.data() + s * m, m, 4, "history");
      auto place = [&](int32_t from, int32_t to) {
        if (to < 1 || to > n_m) return;
        for (int64_t j = 0; j < m; ++j)
          db_at(slot::ip_sph_history, (to - 1) * n_array + n_cur + j + 1) =
              hist[static_cast<size_t>((from - 1) * m + j)];
      };
      // When the file has its State slot no earlier than the model's and enough slots, the first
      // n_m are copied straight across. Otherwise slots up to s_f keep their number and later ones
      // shift: with s_f = 3 and s_m = 5, file slot 4 goes to 6. Targets beyond n_m are dropped by
      // place.
      if (s_f >= s_m && hcount >= n_m) {
        for (int32_t s = 1; s <= n_m; ++s) place(s, s);
      } else {
        for (int32_t s = 1; s <= std::min(s_f, hcount); ++s) place(s, s);
        for (int32_t s = s_f + 1; s <= hcount; ++s) place(s, s_m + s - s_f);
      }
      for (int32_t comp = 1; comp <= 6; ++comp) {
        f.read(reals.data(), m, 4, "stress");
        for (int64_t j = 0; j < m; ++j)
          db_at(slot::ip_sph_stress, (comp - 1) * n_array + n_cur + j + 1) = reals[j];
      }
      // A next length of -1 means no further record, so anything else shows that the file holds
      // more than its header implies.
      if (fortbin_next_record_bytes_(f.name().c_str()) != -1)
        stop_on_file(c, f.name(), "records after the last stress record");
    }
    // The offset advances in both passes: in pass 1 it yields the total, in pass 2 also the start
    // of the next file's particles.
    n_cur += m;
  }
  out.particles = n_cur;
  ig(kSphPresent) = static_cast<int32_t>(n_cur);
  return out;
}

}  // namespace sph
