// Internals shared by the files of the curve and function store.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keyword_ids.h"
#include "curves.h"
#include "database.h"
#include "text.h"

namespace curves {

inline constexpr int32_t kEndInteger = -14378;
inline constexpr double kEndReal = -1.0e20;
inline constexpr int kTitleWidth = 160;
inline constexpr int kExpressionWidth = 160;

inline int32_t& word(int32_t record, int w) {
  return db_at(slot::ip_lc_idat, static_cast<int64_t>(kCurveRecordWords) * (record - 1) + w);
}
inline double& real(int32_t record, int w) {
  return db_at(slot::ip_lc_rdat, static_cast<int64_t>(kCurveRecordWords) * (record - 1) + w);
}
inline double& pair_x(int32_t k) {
  return db_at(slot::ip_lc_val, 2LL * k - 1);
}
inline double& pair_y(int32_t k) {
  return db_at(slot::ip_lc_val, 2LL * k);
}

// Value and slope of a record at x by the segment search: the segment ends at
// the first pair after the first whose abscissa is not below x, or is the
// last one. A record without pairs gives 0, one with a single pair its value.
void interpolate(int32_t record, double x, double& value, double& slope);

// The keyword store of one keyword id: values counted from 1.
struct KeywordStore {
  explicit KeywordStore(int32_t keyword_id);
  int32_t commands = 0;
  int64_t integers = 0, reals = 0, characters = 0;
  slot::I ikey;
  slot::R rkey;
  slot::C ckey;
  int32_t integer(int64_t k) const { return k <= integers ? db_at(ikey, k) : kEndInteger; }
  double value(int64_t k) const { return k <= reals ? db_at(rkey, k) : kEndReal; }
  char character(int64_t k) const { return k <= characters ? db_at(ckey, k) : ' '; }
  std::string text(int64_t first, int width) const;
};

// Fixed-length commands of *FUNCTION: integers, reals and characters per
// command (the directory's record lengths when it has them).
struct FunctionLayout {
  FunctionLayout();
  int64_t integers = 7, reals = 102, characters = 320;
};
// Integer k, real k and the title / expression of *FUNCTION command i.
int32_t function_integer(const KeywordStore& s, const FunctionLayout& l, int32_t i, int k);
double function_real(const KeywordStore& s, const FunctionLayout& l, int32_t i, int k);
std::string function_title(const KeywordStore& s, const FunctionLayout& l, int32_t i);
std::string function_expression(const KeywordStore& s, const FunctionLayout& l, int32_t i);

// One record of the info file, written as the value writers of the logs are
// (not with log files off or while the info echo is suppressed).
void write_info_record(std::string_view line);

// True when the ID lies in the range of IDs the system generates itself.
bool generated_id(int32_t id);
// The text without leading and trailing blanks.

// Makes room in "ip_lc_val" for pairs 1..pairs.
void reserve_pairs(int32_t pairs);

// ---- Functions (curve_functions.cpp) ---------------------------------------------------

// Compiles every *FUNCTION into the slot of its record and sets its kind and
// argument variable; then the ten settling evaluation passes.
void compile_functions();
// Report and tables of every *FUNCTION; p is the running pair count.
void tabulate_functions(int32_t& p);

// The adaptive tabulation of f over [a, b] with n points: the probe, the
// point distribution by curvature and the greedy removal of points that a
// straight line between their neighbours reproduces within the tolerance.
// Appends the kept points to xs and ys.
void discretize(const std::function<double(double)>& f, int32_t n, double a, double b,
                int32_t log_flag, std::vector<double>& xs, std::vector<double>& ys);
// The point removal alone over the points (x, f): kept[k] is cleared for the
// removed points.
void remove_points(std::span<const double> x, std::span<const double> f, int32_t log_flag,
                   std::vector<char>& kept);

// ---- Files (curve_files.cpp) -----------------------------------------------------------

// "curve_000000.out" / "function_000000.out" with the ID in the last digits.
std::string curve_file_name(std::string_view prefix, int32_t id);
// Writes a curve or tabulated-function file: header and the pairs first..last.
void write_pairs_file(std::string_view prefix, int32_t record, std::string_view title,
                      std::string_view fallback_label);
// Creates the file of a function evaluated in time with its header only.
void write_function_header_file(int32_t record, std::string_view title);

}  // namespace curves
