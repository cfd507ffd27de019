// Tables: the cell texts of data lines, the table store of the model build
// with its "[ TABLES ]" report, and the lookups of the "table" and
// "table_fcn" built-ins in each phase of the run.
#include <algorithm>
#include <cmath>
#include <string>

#include "keyword_ids.h"
#include "database.h"
#include "expressions.h"
#include "fortio.h"
#include "globals.h"
#include "input/curves/curve_store_internal.h"
#include "keyword_directory.h"
#include "logs.h"
#include "messages.h"
#include "tables.h"
#include "units.h"
#include "util.h"

using curves::KeywordStore;

namespace {

constexpr int kTitleWidth = 160;
constexpr int kLineWidth = 160;
constexpr int kShownTextWidth = 18;
constexpr int kCellTextPool = 40;  // characters reserved per cell in ip_table_cval
constexpr double kNoAbscissa = -1e20;

int32_t nearest(double v) {
  if (!(std::fabs(v) < 2e9)) return 0;
  return static_cast<int32_t>(std::lround(v));
}

double argument(std::span<const double> a, size_t k) {
  return k < a.size() ? a[k] : 0.0;
}

// One table in whichever store the phase of the run reads.
struct Table {
  enum class Source { kMerge, kKeyword, kRun };
  Source source = Source::kRun;
  int32_t ordinal = 0;  // command (record) number
  int32_t id = 0, columns = 0, rows = 0;
  int64_t first_value = 0;  // position of cell (1, 1)
  int64_t first_text = 0;   // keyword store: position of the texts of row 1

  double value(int32_t r, int32_t c) const {
    switch (source) {
      case Source::kMerge:
        return db_at(slot::ip_table_val, first_value + (r - 1) * kTableColumns + c - 1);
      case Source::kKeyword:
        return db_at(db_sub(slot::ip_rkey, kKeywordTable),
                     first_value + (r - 1) * kTableColumns + c - 1);
      case Source::kRun:
        break;
    }
    return db_at(slot::ip_table_val, first_value + static_cast<int64_t>(r - 1) * columns + c - 1);
  }
  // The 20 characters of a cell's text (keyword store only).
  std::string text(int32_t r, int32_t c) const {
    const slot::C s = db_sub(slot::ip_ckey, kKeywordTable);
    const int64_t at = first_text + static_cast<int64_t>(r - 1) * kTableRowTextWidth +
                       static_cast<int64_t>(c - 1) * kTableCellWidth;
    std::string t(kTableCellWidth, ' ');
    for (int k = 0; k < kTableCellWidth; ++k)
      if (at + k <= db_filled_length(kPoolC, s)) t[static_cast<size_t>(k)] = db_at(s, at + k);
    return t;
  }
};

// Rows of the command whose reals start at k: up to the terminator; k is left
// behind the terminator.
int32_t count_rows(const KeywordStore& s, int64_t& k) {
  int32_t rows = 0;
  while (k <= s.reals && s.value(k) != curves::kEndReal) {
    k += kTableColumns;
    ++rows;
  }
  ++k;
  return rows;
}

// Walks the *TABLE commands of the keyword store in order; visit returns
// true to stop.
template <class Visit>
void walk_commands(const KeywordStore& s, Visit visit) {
  int64_t ik = 1, rk = 1, ck = 1;
  for (int32_t i = 1; i <= s.commands; ++i) {
    Table t;
    t.source = Table::Source::kKeyword;
    t.ordinal = i;
    t.id = s.integer(ik);
    const int32_t given = s.integer(ik + 1);
    t.columns = given == 0 ? kTableColumns : given;
    const int32_t transform = s.integer(ik + 2) == curves::kEndInteger ? 0 : s.integer(ik + 2);
    while (ik <= s.integers && s.integer(ik) != curves::kEndInteger) ++ik;
    ++ik;
    t.first_value = rk;
    t.rows = count_rows(s, rk);
    const int64_t title = ck;
    t.first_text = ck + kTitleWidth;
    ck += kTitleWidth + static_cast<int64_t>(kTableRowTextWidth) * t.rows + 1;
    if (visit(t, title, transform)) return;
  }
}

int32_t merge_table_count() {
  return static_cast<int32_t>(db_filled_length(kPoolI, slot::ip_table_idata) / kMergeTableWords);
}

bool find_merge_table(int32_t id, Table& t) {
  for (int32_t i = 1; i <= merge_table_count(); ++i) {
    const int64_t w = static_cast<int64_t>(kMergeTableWords) * (i - 1);
    if (db_at(slot::ip_table_idata, w + 1) != id) continue;
    t.source = Table::Source::kMerge;
    t.ordinal = i;
    t.id = id;
    const int32_t given = db_at(slot::ip_table_idata, w + 2);
    t.columns = given == 0 ? kTableColumns : given;
    const int32_t first_row = db_at(slot::ip_table_idata, w + 3);
    t.rows = db_at(slot::ip_table_idata, w + 4) - first_row;
    t.first_value = static_cast<int64_t>(first_row) * kTableColumns + 1;
    return true;
  }
  return false;
}

bool find_keyword_table(int32_t id, Table& found) {
  bool hit = false;
  walk_commands(KeywordStore(kKeywordTable), [&](const Table& t, int64_t, int32_t) {
    if (t.id != id) return false;
    found = t;
    hit = true;
    return true;
  });
  return hit;
}

bool find_run_table(int32_t id, Table& t) {
  for (int32_t i = 1; i <= ig(kTableCount); ++i) {
    const int64_t w = static_cast<int64_t>(kTableRecordWords) * (i - 1);
    if (db_at(slot::ip_table_idata, w + kTableUserId) != id) continue;
    t.source = Table::Source::kRun;
    t.ordinal = i;
    t.id = id;
    t.columns = db_at(slot::ip_table_idata, w + kTableColumnCount);
    t.rows = db_at(slot::ip_table_idata, w + kTableRowCount);
    t.first_value = db_at(slot::ip_table_idata, w + kTableFirstCell);
    return true;
  }
  return false;
}

enum class Phase { kMerge, kBuild, kRun };
Phase phase() {
  if (ig(kModelBuildPhase) == 0) return Phase::kRun;
  return ig(kDeckMergePhase) != 0 ? Phase::kMerge : Phase::kBuild;
}

bool find_table(int32_t id, Table& t) {
  switch (phase()) {
    case Phase::kMerge:
      return find_merge_table(id, t);
    case Phase::kBuild:
      return find_keyword_table(id, t);
    case Phase::kRun:
      break;
  }
  return find_run_table(id, t);
}

// Lower entry and weight of v along an axis of the table: entries 2..count
// at(k); log interpolation when asked (guarded for the rows only).
struct Bracket {
  int32_t low = 2;
  double weight = 0.0;
};
template <class At>
Bracket bracket(int32_t count, At at, double v, bool logarithmic, bool guarded) {
  Bracket b;
  if (count > 1 && v > kNoAbscissa) {
    int32_t n = count;
    for (int32_t k = 2; k <= count; ++k)
      if (v <= at(k)) {
        n = k;
        break;
      }
    b.low = std::max(2, n - 1);
    const double lo = at(b.low), hi = at(n);
    if (!logarithmic)
      b.weight = (v - lo) / std::max(1e-20, hi - lo);
    else if (guarded && v <= lo)
      b.weight = 0.0;
    else
      b.weight = (std::log(v) - std::log(lo)) / std::max(1e-20, std::log(hi) - std::log(lo));
  } else {
    b.weight = (v - at(2)) / std::max(1e-20, kNoAbscissa - at(2));
  }
  b.weight = std::isnan(b.weight) ? 1.0 : std::clamp(b.weight, 0.0, 1.0);
  return b;
}

[[noreturn]] void unknown_table(int32_t id) {
  list_write(kUnitScreen, "Error: Invalid *TABLE ID", id);
  stop_code_(1);
}

// The "[ TABLES ]" rows of one table and the copy of its cells.
void copy_and_report(const Table& t, int64_t title, int32_t record) {
  const KeywordStore s(kKeywordTable);
  write_iinfo_(info_label("  TABLE ID"), t.id, kInfoLabelWidth, 1);
  const std::string shown = std::string(trim_blanks(s.text(title, kTitleWidth)));
  write_cinfo_(info_label("  TITLE"), shown, kInfoLabelWidth, static_cast<int32_t>(shown.size()));
  const int64_t first =
      db_at(slot::ip_table_idata,
            static_cast<int64_t>(kTableRecordWords) * (record - 1) + kTableFirstCell);
  for (int32_t r = 1; r <= t.rows; ++r) {
    std::string line = info_label(r == 1 ? "  Table data:" : "");
    for (int32_t c = 1; c <= t.columns; ++c) {
      const int64_t cell = first + static_cast<int64_t>(r - 1) * t.columns + c - 1;
      const double v = t.value(r, c);
      const std::string text = t.text(r, c);
      db_at(slot::ip_table_val, cell) = v;
      for (int k = 0; k < kTableCellWidth; ++k)
        db_at(slot::ip_table_cval, (cell - 1) * kTableCellWidth + k + 1) =
            text[static_cast<size_t>(k)];
      const std::string shown_text = std::string(trim_blanks(text.substr(0, kShownTextWidth)));
      if (shown_text.empty()) {
        line += fort_e(v, kTableCellWidth, 7);
      } else {
        std::string item = "  " + shown_text;
        item.resize(kTableCellWidth, ' ');
        line += item;
      }
    }
    curves::write_info_record(line);
  }
  write_blank_();
}

void clear_array(slot::I k) {
  if (const int64_t n = db_capacity(kPoolI, k); n > 0) db_expand(k, -n);
}
void clear_array(slot::R k) {
  if (const int64_t n = db_capacity(kPoolR, k); n > 0) db_expand(k, -n);
}
void clear_array(slot::C k) {
  if (const int64_t n = db_capacity(kPoolC, k); n > 0) db_expand(k, -n);
}

}  // namespace

std::string table_row_cells_(std::span<char> line) {
  const size_t n = std::min(line.size(), static_cast<size_t>(kLineWidth));
  std::string cells;
  int cell_count = 0;
  for (size_t start = 0; start < n && cell_count < kTableColumns;) {
    size_t end = start;
    while (end < n && line[end] != ',') ++end;
    const bool last_field = end >= n;
    if (last_field && n == kLineWidth && (line[n - 1] == '(' || line[n - 1] == ')')) break;
    const size_t stop = last_field ? n : end + 1;
    // Only the text between the first two quotes of the field's first 20
    // characters stays.
    const size_t look = std::min(stop, start + kTableCellWidth);
    std::string text;
    int quotes = 0;
    for (size_t k = start; k < look && quotes < 2; ++k) {
      if (line[k] == '"')
        ++quotes;
      else if (quotes == 1)
        text.push_back(line[k]);
    }
    const size_t lead = text.find_first_not_of(' ');
    text = lead == std::string::npos ? std::string() : text.substr(lead);
    text.resize(kTableCellWidth, ' ');
    cells += text;
    ++cell_count;
    start = stop;
  }
  for (; cell_count < kTableColumns; ++cell_count) cells.append(kTableCellWidth, ' ');
  // The quoted texts of the line are blanked, quotes included.
  for (size_t k = 0; k < n; ++k) {
    if (line[k] != '"') continue;
    size_t close = k + 1;
    while (close < n && line[close] != '"') ++close;
    std::fill(line.begin() + static_cast<std::ptrdiff_t>(k),
              line.begin() + static_cast<std::ptrdiff_t>(std::min(close + 1, n)), ' ');
    k = close;
  }
  return cells;
}

void init_table_(int32_t& cell_total, int32_t pass) {
  const KeywordStore s(kKeywordTable);
  if (pass == 1) {
    write_iinfo_("[ TABLES ]", 0, 10, 0);
    write_blank_();
    cell_total = 0;
  }
  int32_t record = 0;
  walk_commands(s, [&](const Table& t, int64_t title, int32_t transform) {
    ++record;
    const int64_t w = static_cast<int64_t>(kTableRecordWords) * (record - 1);
    if (pass != 1) {
      copy_and_report(t, title, record);
      return false;
    }
    if (t.columns > kTableColumns || t.columns < 0) {
      error1_(kKeywordTable, record, 0, 2, kMsgInvalidNumberDataColumns, 1, t.columns, 0, 0);
      stop_code_(1);
    }
    for (int32_t j = 1; j < record; ++j)
      if (db_at(slot::ip_table_idata, static_cast<int64_t>(kTableRecordWords) * (j - 1) + 1) ==
          t.id) {
        error1_(kKeywordTable, record, 0, 1, kMsgMultiplyDefinedTableId, 1, t.id, 0, 0);
        stop_code_(1);
      }
    const std::string title_text = s.text(title, kTitleWidth);
    db_at(slot::ip_table_idata, w + kTableUserId) = t.id;
    db_at(slot::ip_table_idata, w + kTableColumnCount) = t.columns;
    db_at(slot::ip_table_idata, w + kTableRowCount) = t.rows;
    db_at(slot::ip_table_idata, w + kTableFirstCell) = cell_total + 1;
    db_at(slot::ip_table_idata, w + kTableTransform) = transform;
    db_at(slot::ip_table_idata, w + kTableHasTitle) =
        std::string(trim_blanks(title_text)).empty() ? 0 : 1;
    cell_total += t.columns * t.rows;
    return false;
  });
}

void init_table_store_() {
  const int32_t count = keyword_command_count(kKeywordTable);
  ig(kTableCount) = count;
  clear_array(slot::ip_table_idata);
  clear_array(slot::ip_table_rdata);
  clear_array(slot::ip_table_val);
  clear_array(slot::ip_table_cval);
  if (count == 0) return;
  db_expand(slot::ip_table_idata, static_cast<int64_t>(kTableRecordWords) * count);
  db_expand(slot::ip_table_rdata, static_cast<int64_t>(kTableRecordWords) * count);
  int32_t total = 0;
  init_table_(total, 1);
  db_expand(slot::ip_table_val, total);
  db_expand(slot::ip_table_cval, static_cast<int64_t>(kCellTextPool) * total);
  init_table_(total, 2);
}

void get_table_value_(std::span<const double> arguments, std::span<double> result) {
  if (result.empty()) return;
  result[0] = 0.0;
  const int32_t id = nearest(argument(arguments, 0));
  const int32_t row = nearest(argument(arguments, 1));
  const int32_t column = nearest(argument(arguments, 2));
  const Phase p = phase();
  const int32_t tables = p == Phase::kMerge   ? merge_table_count()
                         : p == Phase::kBuild ? keyword_command_count(kKeywordTable)
                                              : ig(kTableCount);
  if (tables == 0) return;
  if (p == Phase::kBuild && (row <= 0 || column <= 0)) return;
  Table t;
  if (!find_table(id, t)) {
    if (p == Phase::kBuild) unknown_table(id);
    return;
  }
  if (p == Phase::kBuild && column > t.columns) {
    error0_(kKeywordTable, t.ordinal, 0, 0, kMsgMissingDataColumn, 1);
    stop_code_(1);
  }
  // A cell outside the table has no value.
  if (row < 1 || row > t.rows || column < 1 || column > t.columns) return;
  result[0] = t.value(row, column);
  if (p != Phase::kBuild) return;
  const std::string text = t.text(row, column);
  if (std::string(trim_blanks(text)).empty()) return;
  result[0] = kTextCellMarker;
  for (int k = 0; k < kTableCellWidth && static_cast<size_t>(k) + 1 < result.size(); ++k)
    result[static_cast<size_t>(k) + 1] = static_cast<unsigned char>(text[static_cast<size_t>(k)]);
}

void get_table_fcn_value_(std::span<const double> arguments, std::span<double> result) {
  if (result.empty()) return;
  result[0] = 0.0;
  Table t;
  const int32_t id = nearest(argument(arguments, 0));
  if (!find_table(id, t)) return;
  if (t.columns < 3 || t.rows < 3) {
    error1_(kKeywordTable, t.ordinal, 0, 0,
            t.columns < 3 ? kMsgInvalidNumberDataColumns : kMsgInvalidInputFormat, 1, id, 0, 0);
    stop_code_(1);
  }
  const double x = argument(arguments, 1), y = argument(arguments, 2);
  const int32_t mode = nearest(argument(arguments, 3));
  const bool x_log = !(mode == 0 || mode == 2), y_log = mode >= 2 || mode < 0;
  const Bracket bx = bracket(
      t.rows, [&](int32_t r) { return t.value(r, 1); }, x, x_log, true);
  const Bracket by = bracket(
      t.columns, [&](int32_t c) { return t.value(1, c); }, y, y_log, false);
  const int32_t r0 = bx.low, r1 = bx.low + 1, c0 = by.low, c1 = by.low + 1;
  const double wx = bx.weight, wy = by.weight;
  result[0] = (1 - wx) * (1 - wy) * t.value(r0, c0) + wx * (1 - wy) * t.value(r1, c0) +
              (1 - wx) * wy * t.value(r0, c1) + wx * wy * t.value(r1, c1);
}
