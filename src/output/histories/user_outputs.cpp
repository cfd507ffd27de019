// User outputs ("OUTPUT_USER"): curves and functions of the deck written at
// every ASCII output time into files named after the commands, and the
// reopening of those files (and of the collection histories) when a run
// continues from a restart dump.
#include "output/histories/user_outputs.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ascii_headers.h"
#include "curves.h"
#include "database.h"
#include "deck_reader.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_setup_services.h"
#include "output_entry.h"
#include "row_fields.h"
#include "text.h"
#include "units.h"
#include "util.h"

namespace {

constexpr int32_t kw = kKeywordOutputUser;
constexpr int64_t kRecordWords = 10;
constexpr int64_t kNameWidth = 160;
constexpr size_t kTitleWidth = 80;
constexpr size_t kLabelWidth = 60;
// The collections number their streams from the same base, so this must stay equal to the constant
// used there.
constexpr int kFirstStream = 400;
constexpr int32_t kTimeQuantity = 3;

// Field 1 ends up as the command number on a command's last record and 0 on those before it; field
// 2 is the internal curve index, with 0 standing for time. Both arguments count from 1.
int32_t& record(int64_t r, int64_t field) {
  return db_at(slot::ip_output_idat, kRecordWords * (r - 1) + field);
}

// The "*" closes the label ahead of the padding: "#!" with "Force" becomes "#!Force*" and 52
// blanks.
std::string label_text(std::string_view marker, std::string_view label) {
  std::string text = std::string(marker) + std::string(trim_blanks(label)) + "*";
  text.resize(kLabelWidth, ' ');
  return text;
}

// Translates a user ID into the internal index. An ID that is not positive or not known is
// reported at the given line and field of command k, and 0 is returned.
int32_t curve_index(int32_t id, int32_t k, int32_t line, int32_t field) {
  const int32_t c = id > 0 ? load_curve_u2i_(id) : 0;
  if (c == 0) error1_(kw, k, line, field, kMsgInvalidCurveFunctionId, 1, id, 0, 0);
  return c;
}

void open_or_stop(int stream, const std::string& name, UnitMode mode) {
  if (unit_open(stream, name, mode)) return;
  list_write(kUnitScreen, "ASCII result file:", name);
  error0_(0, 0, 0, 0, kMsgFreeCannotOpenResultFile, 1);
  stop_code_(1);
}

}  // namespace

// Title "Tip.force" with ID 7 in folder "out/" gives "out/Tip_force_7.out". The ID keeps commands
// with equal titles apart.
std::string user_output_file_name(std::string_view folder, std::string_view title, int32_t id) {
  std::string name(title.substr(0, std::min(title.size(), kTitleWidth)));
  // Dots and slashes become "_": the file stays in the output folder.
  for (char& c : name)
    if (c == '.' || c == '/') c = '_';
  return std::string(folder) + std::string(trim_blanks(name)) + "_" +
         std::string(trim_blanks(fort_i(id, 8))) + ".out";
}

// Unlike user_output_file_name it leaves dots in the title and adds no extension, since the ending
// depends on the layout.
std::string user_collection_base_name(std::string_view folder, std::string_view title, int32_t id) {
  std::string name(title.substr(0, std::min(title.size(), kTitleWidth)));
  for (char& c : name)
    if (c == '/') c = '_';
  return std::string(folder) + std::string(trim_blanks(name)) + "_" +
         std::string(trim_blanks(fort_i(id, 8)));
}

std::string user_output_row_format(int32_t values) {
  return "(" + fort_i(values, 3) + "e13.5)";
}

// Pass 1 only counts records and stores the names; pass 2 fills the records, opens the files and
// writes their headers. The command count is set here in both passes, and the stream numbers of
// the collections depend on it.
void init_output_user_(int32_t pass, int32_t& records) {
  const int32_t commands = keyword_command_count(kw);
  ig(kUserOutputCount) = commands;
  const slot::I si = db_sub(slot::ip_ikey, kw);
  const slot::C sc = db_sub(slot::ip_ckey, kw);
  const std::string folder = output_folder_prefix();
  // Read positions in the integer and character data. They run on from command to command, so
  // everything must be consumed in step, even what is not used.
  int64_t i = 1, c = 1;
  int32_t count = 0;
  auto text = [&](size_t width) {
    std::string s(width, ' ');
    for (size_t j = 0; j < width; ++j) s[j] = db_at(sc, c + static_cast<int64_t>(j));
    c += static_cast<int64_t>(width);
    return s;
  };
  for (int32_t k = 1; k <= commands; ++k) {
    const int32_t id = db_at(si, i), abscissa = db_at(si, i + 1);
    int32_t quantity = db_at(si, i + 2);
    i += 3;
    const std::string title = text(kTitleWidth), abscissa_label = text(kLabelWidth);
    ++count;
    const int stream = kFirstStream + k;
    const std::string name = user_output_file_name(folder, title, id);
    for (int64_t j = 0; j < kNameWidth; ++j)
      db_at(slot::ip_output_cdat, kNameWidth * (k - 1) + j + 1) =
          j < static_cast<int64_t>(name.size()) ? name[static_cast<size_t>(j)] : ' ';
    // An abscissa of 0 means time, whatever quantity the command gives.
    if (abscissa == 0) quantity = kTimeQuantity;
    if (pass == 2) {
      record(count, 1) = k;
      record(count, 2) = abscissa == 0 ? 0 : curve_index(abscissa, k, 1, 3);
      open_or_stop(stream, name, UnitMode::kWrite);
      if (quantity == kTimeQuantity)
        write_ascii_header_line_(stream, "#.Time*", kTimeQuantity);
      else
        write_ascii_header_line_abscissa_(stream, label_text("#.", abscissa_label), quantity);
    }
    // The first curve ID below 1 ends the list for good, but the remaining cards are still read so
    // that both positions arrive at the next command.
    bool listing = true;
    for (int32_t card = 1; db_at(si, i) != kListEndInteger; ++card) {
      const int32_t curve = db_at(si, i), curve_quantity = db_at(si, i + 1);
      i += 2;
      const std::string label = text(kLabelWidth);
      listing = listing && curve >= 1;
      if (!listing) continue;
      ++count;
      if (pass == 2) {
        write_ascii_header_line_(stream, label_text("#!", label), curve_quantity);
        record(count, 1) = k;
        record(count, 2) = curve_index(curve, k, 1 + card, 2);
      }
    }
    ++i;  // the list end of the integers
    ++c;  // and of the characters
  }
  // Leaves the command number only on each command's last record: 1 1 1 2 2 becomes 0 0 1 0 2. The
  // loop must run forwards, since each step compares with a following record that is not yet
  // cleared.
  if (pass == 2)
    for (int32_t r = 1; r < count; ++r)
      if (record(r + 1, 1) == record(r, 1)) record(r, 1) = 0;
  records = count;
}

// Writes one row per command. r runs on through all records, and a nonzero field 1 ends the row,
// so the records must be in command order as init_output_user_ leaves them.
void write_output_user_() {
  const int32_t commands = ig(kUserOutputCount);
  if (commands <= 0) return;
  const double t = rg(kCurrentTime);
  std::vector<FortItem> values;
  int64_t r = 1;
  for (int32_t k = 1; k <= commands; ++k) {
    values.clear();
    for (;; ++r) {
      const int32_t curve = record(r, 2);
      double value = t;
      if (curve != 0) load_curve_(curve, t, value);
      // Values pass through single precision before they are written.
      values.emplace_back(static_cast<double>(static_cast<float>(value)));
      if (record(r, 1) != 0) break;
    }
    ++r;
    const int stream = kFirstStream + k;
    fwrite_unit(stream, user_output_row_format(static_cast<int32_t>(values.size())), values);
    // Flushed after every row, so the file does not lag behind the run.
    unit_flush(stream);
  }
}

int32_t output_user_open_and_append_calls_ = 0;

// Both arguments hold names of 160 characters laid end to end. The stream numbers repeat those of
// the first opening, so later writes find their files, and the smaller of command count and stored
// names limits each loop.
void output_user_open_and_append_(std::span<const char> files, std::span<const char> collections) {
  ++output_user_open_and_append_calls_;
  auto name_of = [](std::span<const char> names, int64_t k) {
    return std::string(
        trim_blanks(std::string_view(names.data() + kNameWidth * (k - 1), kNameWidth)));
  };
  const int32_t n = ig(kUserOutputCount);
  const int64_t stored = static_cast<int64_t>(files.size()) / kNameWidth;
  for (int32_t k = 1; k <= std::min<int64_t>(n, stored); ++k)
    open_or_stop(kFirstStream + k, name_of(files, k), UnitMode::kOldAppend);
  const int64_t held = static_cast<int64_t>(collections.size()) / kNameWidth;
  // Only layout 1 is reopened, because table files are closed again after each output.
  for (int32_t j = 1; j <= std::min<int64_t>(ig(kUserCollectionCount), held); ++j)
    if (user_collection_layout_(j) == 1)
      open_or_stop(kFirstStream + n + j, name_of(collections, j), UnitMode::kOldAppend);
}
