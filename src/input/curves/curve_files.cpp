// ASCII files of the curves and functions in the output folder: the data
// pairs of curves and tabulated functions, and one row per ASCII output of
// every function evaluated in time.
#include <array>
#include <cmath>

#include "ascii_headers.h"
#include "expressions.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "input/curves/curve_store_internal.h"
#include "units.h"
#include "units_system.h"

using namespace curves;

namespace {

// Unit of the curve and function files, each open for one write only.
constexpr int kUnitCurveFile = 250;

bool open_file(std::string_view prefix, int32_t record, UnitMode mode) {
  const std::string name =
      output_folder_prefix() + curve_file_name(prefix, word(record, kCurveUserId));
  return unit_open(kUnitCurveFile, name, mode);
}

void write_ordinate_header(int32_t record, std::string_view title, std::string_view fallback) {
  const std::string shown = std::string(trim_blanks(title));
  const std::string label = shown.empty() ? std::string(fallback) : "#!" + shown + "*";
  write_ascii_header_line_(kUnitCurveFile, label, word(record, kCurveOrdinateQuantity));
}

}  // namespace

std::string curves::curve_file_name(std::string_view prefix, int32_t id) {
  std::string base = std::string(prefix) + "_000000";
  const std::string digits = std::to_string(id);
  const size_t d = static_cast<size_t>(std::floor(std::log10(id + 0.5))) + 1;
  if (id > 0 && d == digits.size() && d <= base.size()) base.replace(base.size() - d, d, digits);
  return base + ".out";
}

void curves::write_pairs_file(std::string_view prefix, int32_t record, std::string_view title,
                              std::string_view fallback_label) {
  if (!open_file(prefix, record, UnitMode::kWrite)) return;
  write_unit_system_out_(kUnitCurveFile);
  write_ascii_header_line_(kUnitCurveFile, "#.x*", word(record, kCurveAbscissaQuantity));
  write_ordinate_header(record, title, fallback_label);
  fwrite_unit(kUnitCurveFile, "(a1)", {"#"});
  fwrite_unit(kUnitCurveFile, "(a31)", {"#--------------|--------------|"});
  fwrite_unit(kUnitCurveFile, "(a31)", {"#       x      |       y      |"});
  fwrite_unit(kUnitCurveFile, "(a31)", {"#--------------|--------------|"});
  for (int32_t k = word(record, kCurveFirstPair); k <= word(record, kCurveLastPair); ++k)
    fwrite_unit(kUnitCurveFile, "(1p,2e15.6)", {pair_x(k), pair_y(k)});
  unit_close(kUnitCurveFile);
}

void curves::write_function_header_file(int32_t record, std::string_view title) {
  if (!open_file("function", record, UnitMode::kWrite)) return;
  write_unit_system_out_(kUnitCurveFile);
  write_ascii_header_line_(kUnitCurveFile, "#.Time*", kQuantityTime);
  write_ordinate_header(record, title, "#!Function value*");
  unit_close(kUnitCurveFile);
}

void load_curve_ascii_out_() {
  if (ig(kLogFilesFlag) != 1) return;
  const int32_t first = ig(kCurveCount) + 1, last = ig(kCurveCount) + ig(kFunctionCount);
  for (int32_t r = first; r <= last; ++r) {
    if (word(r, kCurveKind) != kCurveExpression || word(r, kCurveNoOutput) != 0) continue;
    if (generated_id(word(r, kCurveUserId))) continue;
    std::array<double, kSlotPositions> result{};
    function_evaluate_(r, result, 0, 0, 0, 1);
    if (!open_file("function", r, UnitMode::kAppend)) continue;
    fwrite_unit(kUnitCurveFile, "(1p,2e15.6)", {rg(kCurrentTime), result[0]});
    unit_close(kUnitCurveFile);
  }
}
