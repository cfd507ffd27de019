// The parameter store: definition of parameters from the entry lines of the
// parameter commands (plain, global and default kinds, scopes, element
// indices, unit factors, descriptions and text values), definition by code,
// design variables, and the readers of single values.

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "database.h"
#include "deck_expressions.h"
#include "input/deck/deck_text.h"
#include "expressions.h"
#include "fortio.h"
#include "globals.h"
#include "input_lines.h"
#include "keyword_positions.h"
#include "messages.h"
#include "parameters.h"
#include "units.h"
#include "units_system.h"
#include "util.h"

namespace dt = deck_text;

namespace {

constexpr int kLine = 160;
constexpr int kShort = 80;
constexpr int32_t kCurveCallCode = 235;  // the operation of crv and fcn
constexpr int32_t kCurrentObject = 0;    // objects are not distinguished yet
constexpr double kWholeLimit = 10000.0;
constexpr int32_t kParameterGrowthLimit = 10'000'000;

using Name = std::array<int32_t, kParameterNameWidth>;

int64_t name_at(int32_t i, int32_t k) {
  return static_cast<int64_t>(kParameterNameWidth) * (i - 1) + k;
}
int64_t value_at(int32_t i, int32_t k) {
  return static_cast<int64_t>(kParameterValueSlots) * (i - 1) + k;
}
int64_t pair_at(int32_t i, int32_t k) {
  return 2LL * (i - 1) + k;
}

// Every field of entry i back to its empty state: an entry is appended over
// whatever an earlier reading left behind when the count was reset.
void clear_entry(int32_t i) {
  for (int32_t k = 1; k <= kParameterNameWidth; ++k) db_at(slot::ip_parm_name, name_at(i, k)) = 0;
  for (int32_t k = 1; k <= kParameterValueSlots; ++k)
    db_at(slot::ip_parm_value, value_at(i, k)) = 0.0;
  for (int32_t k = 1; k <= 2; ++k) {
    db_at(slot::ip_parm_unit, pair_at(i, k)) = 0;
    db_at(slot::ip_parm_scope, pair_at(i, k)) = 0;
  }
  db_at(slot::ip_parm_size, i) = 0;
  db_at(slot::ip_parm_nrow, i) = 0;
  db_at(slot::ip_parm_type, i) = 0;
  db_at(slot::ip_parm_file, i) = 0;
  db_at(slot::ip_parm_line, i) = 0;
  db_at(slot::ip_parm_used, i) = 0;
  db_at(slot::ip_parm_unit_sf, i) = 0.0;
  const std::string blank(kParameterDescriptionWidth + 2, ' ');
  store_parameter_description_(i, blank, 1, kParameterDescriptionWidth + 2);
}

[[noreturn]] void store_full(int32_t file_index, int32_t line_number) {
  error0_(kMessageKeywordParameter, 1, std::max(file_index, 0), line_number, kMsgNotEnoughMemory,
          1);
  stop_code_(1);
}

// Entries the arrays of the store hold.
int64_t store_room() {
  return std::min({db_capacity(kPoolI, slot::ip_parm_size), db_capacity(kPoolI, slot::ip_parm_nrow),
                   db_capacity(kPoolI, slot::ip_parm_type), db_capacity(kPoolI, slot::ip_parm_file),
                   db_capacity(kPoolI, slot::ip_parm_line), db_capacity(kPoolI, slot::ip_parm_used),
                   db_capacity(kPoolR, slot::ip_parm_unit_sf),
                   db_capacity(kPoolI, slot::ip_parm_unit) / 2,
                   db_capacity(kPoolI, slot::ip_parm_scope) / 2,
                   db_capacity(kPoolI, slot::ip_parm_name) / kParameterNameWidth,
                   db_capacity(kPoolR, slot::ip_parm_value) / kParameterValueSlots});
}

void grow_to(slot::I a, int64_t n) {
  if (const int64_t more = n - db_capacity(kPoolI, a); more > 0) db_expand(a, more);
}
void grow_to(slot::R a, int64_t n) {
  if (const int64_t more = n - db_capacity(kPoolR, a); more > 0) db_expand(a, more);
}

// The start-up creates the store for 100,000 parameters; a deck that defines
// more makes it grow (the descriptions stay limited to the first ones).
void make_room(int32_t i, int32_t file_index, int32_t line_number) {
  if (i <= store_room()) return;
  if (i > kParameterGrowthLimit) store_full(file_index, line_number);
  const int64_t n = std::max<int64_t>(2LL * i, 64);
  for (slot::I a : {slot::ip_parm_size, slot::ip_parm_nrow, slot::ip_parm_type, slot::ip_parm_file,
                    slot::ip_parm_line, slot::ip_parm_used})
    grow_to(a, n);
  grow_to(slot::ip_parm_unit, 2 * n);
  grow_to(slot::ip_parm_scope, 2 * n);
  grow_to(slot::ip_parm_name, kParameterNameWidth * n);
  grow_to(slot::ip_parm_value, kParameterValueSlots * n);
  grow_to(slot::ip_parm_unit_sf, n);
}

void note_appended(int32_t i);

// A new entry at the end of the store, cleared, with its name.
int32_t append_entry(const Name& name, int32_t file_index, int32_t line_number) {
  const int32_t i = ig(kParameterCount) + 1;
  note_appended(i);
  make_room(i, file_index, line_number);
  ig(kParameterCount) = i;
  clear_entry(i);
  for (int32_t k = 1; k <= kParameterNameWidth; ++k)
    db_at(slot::ip_parm_name, name_at(i, k)) = name[static_cast<size_t>(k - 1)];
  return i;
}

Name name_codes(std::string_view text) {
  Name name{};
  for (size_t k = 0; k < text.size() && k < name.size(); ++k)
    name[k] = static_cast<unsigned char>(text[k]);
  return name;
}

// ---- Name index ------------------------------------------------------------------

// Entries of the store by name. Entries are indexed as the count grows; a
// count that went down (the store is read anew) or a new database makes the
// index start over, and an entry whose name changed since makes it rebuild.
struct NameIndex {
  std::unordered_map<std::string, std::vector<int32_t>> entries;
  int32_t indexed = 0;
  uint64_t database = ~uint64_t{0};
  bool stale = false;  // an indexed entry was appended anew
};

std::mutex& name_index_lock() {
  static std::mutex lock;
  return lock;
}
NameIndex& name_index() {
  static NameIndex index;
  return index;
}

// The codes up to the last one that is not 0 (short names stay short keys).
template <class Codes>
std::string name_key(const Codes& codes, size_t n) {
  while (n > 0 && codes[n - 1] == 0) --n;
  std::string key;
  for (size_t k = 0; k < n; ++k) {
    const int32_t c = codes[k];
    if (c >= 0 && c < 255) {
      key.push_back(static_cast<char>(c));
    } else {
      key.push_back('\xff');
      key.append(reinterpret_cast<const char*>(&c), sizeof c);
    }
  }
  return key;
}

// An entry appended over one the index holds (the store is being read anew).
void note_appended(int32_t i) {
  const std::lock_guard<std::mutex> lock(name_index_lock());
  NameIndex& index = name_index();
  if (i <= index.indexed) index.stale = true;
}

std::string entry_key(int32_t i) {
  const int32_t* codes = &db_at(slot::ip_parm_name, name_at(i, 1));
  return name_key(codes, kParameterNameWidth);
}

void bring_up_to_date(NameIndex& index, bool rebuild) {
  const int32_t n = ig(kParameterCount);
  if (rebuild || index.stale || n < index.indexed || index.database != db_reset_count()) {
    index.entries.clear();
    index.indexed = 0;
    index.database = db_reset_count();
    index.stale = false;
  }
  const int64_t room =
      std::min<int64_t>(db_capacity(kPoolI, slot::ip_parm_name) / kParameterNameWidth, n);
  for (int32_t i = index.indexed + 1; i <= room; ++i) index.entries[entry_key(i)].push_back(i);
  index.indexed = std::max<int32_t>(index.indexed, static_cast<int32_t>(room));
}

// Calls visit(i) for the entries of the name in store order, each checked
// against the store, until visit returns true.
template <class Visit>
void lookup(std::span<const int32_t> name, Visit visit) {
  if (ig(kParameterCount) <= 0 || name.size() < static_cast<size_t>(kParameterNameWidth)) return;
  const std::string key = name_key(name, kParameterNameWidth);
  const std::lock_guard<std::mutex> lock(name_index_lock());
  NameIndex& index = name_index();
  for (int attempt = 0; attempt < 2; ++attempt) {
    bring_up_to_date(index, attempt == 1);
    const auto found = index.entries.find(key);
    if (found == index.entries.end()) return;
    bool current = true;
    for (int32_t i : found->second) current = current && entry_key(i) == key;
    if (!current) continue;
    for (int32_t i : found->second)
      if (visit(i)) return;
    return;
  }
}

// ---- One entry line ----------------------------------------------------------------

// The parts of an entry line: name, element index, value text, quotes.
struct EntryLine {
  std::array<char, kLine> text{};
  int32_t width = kShort;  // significant columns
  std::string name;
  int32_t element = 0;  // 0: the whole value
  int32_t value_first = 0, value_last = 0;
  int32_t quote_first = 0, quote_last = 0;
  std::string_view view() const { return {text.data(), text.size()}; }
};

[[noreturn]] void entry_error(const EntryLine& e, int32_t file_index, int32_t line_number) {
  // A line handed in by the merge is named by the merge's message context.
  if (file_index < 1 && ig(kMessageKeywordId) == kMessageKeywordParameter) {
    file_index = ig(kMessageLineOffset);
    line_number = ig(kMessageFieldNumber);
  }
  std::string heading = "Error in command *PARAMETER";
  if (file_index >= 1)
    heading +=
        " at line " + std::to_string(line_number) + " in file " + input_file_name_(file_index);
  list_write(kUnitScreen, heading);
  list_write(kUnitScreen, std::string(trim_right_blanks(e.view().substr(0, kShort))));
  if (unit_is_open(kUnitInfo)) {
    list_write(kUnitInfo, heading);
    list_write(kUnitInfo, std::string(trim_right_blanks(e.view().substr(0, kShort))));
  }
  stop_code_(1);
}

// Name, element index, value text and quotes of the line; false when the
// line holds no name ending inside its width.
bool split_entry(EntryLine& e) {
  const std::string_view text = e.view();
  const int32_t w = e.width;
  int32_t start = 0;
  for (int32_t c = 1; c < w && start == 0; ++c) {
    const char ch = dt::column(text, c);
    if (ch != '%' && ch != '[' && ch != ' ') start = c;
  }
  if (start == 0 || dt::column(text, start) == '=' || dt::column(text, start) == '\t') return false;
  int32_t stop = 0;  // the terminator's column
  for (int32_t c = start + 1; c < w && stop == 0; ++c) {
    const char ch = dt::column(text, c);
    if (ch == ' ' || ch == '=' || ch == '\t') stop = c;
  }
  if (stop == 0) return false;
  std::string name(dt::columns(text, start, stop - 1));
  const size_t open = name.rfind('(');
  const size_t close = name.rfind(')');
  if (open != std::string::npos && close != std::string::npos) {
    // x(3) names element 3 of x.
    const std::string digits = name.substr(open + 1, close > open ? close - open - 1 : 0);
    int32_t k = 0;
    if (digits.empty() || digits.size() > 2 || !dt::parse_integer(digits, k) || k < 1 ||
        k > kParameterValueSlots || digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    e.element = k;
    name.resize(open);
  }
  if (name.empty() || name.size() > static_cast<size_t>(kParameterNameWidth) ||
      name.find_first_of("()") != std::string::npos)
    return false;
  e.name = name;

  const size_t equal = text.substr(0, static_cast<size_t>(w)).find('=');
  if (equal == std::string_view::npos) return false;
  e.value_first = static_cast<int32_t>(equal) + 2;
  e.value_last = w;
  for (int32_t c = e.value_first; c <= w; ++c) {
    const char ch = dt::column(text, c);
    if (ch == '"' || ch == '#') {
      e.value_last = c - 1;
      break;
    }
  }
  const size_t first_quote = text.substr(0, static_cast<size_t>(w)).find('"');
  const size_t last_quote = text.substr(0, static_cast<size_t>(w)).rfind('"');
  if (first_quote != std::string_view::npos && first_quote < last_quote) {
    e.quote_first = static_cast<int32_t>(first_quote) + 1;
    e.quote_last = static_cast<int32_t>(last_quote) + 1;
  }
  return true;
}

// The quantity code of a mode-1 line: the first comma from the right (column
// 160 left out) whose following word is a quantity name.
int32_t line_quantity(std::string_view text) {
  for (int32_t c = kLine - 1; c >= 1; --c) {
    if (dt::column(text, c) != ',') continue;
    const std::string_view rest = trim_blanks(dt::columns(text, c + 1, kLine));
    const int32_t q = string_to_quantity_(rest, static_cast<int32_t>(rest.size()));
    if (q != 0) return q;
  }
  return 0;
}

// Factor from the unit system of the line to the model's: the quantity named
// behind the last comma of the line.
double unit_factor(std::string_view text, int32_t unit_system) {
  const size_t comma = text.substr(0, kLine).rfind(',');
  if (comma == std::string_view::npos || unit_system == 0) return 1.0;
  const std::string_view rest = trim_blanks(text.substr(comma + 1, kLine - comma - 1));
  const int32_t q = string_to_quantity_(rest, static_cast<int32_t>(rest.size()));
  if (q == 0) return 1.0;
  // The bare factor: temperatures move their zero point too.
  return convert_between_unit_systems_(1.0, q, unit_system) -
         convert_between_unit_systems_(0.0, q, unit_system);
}

// The entry a definition of `kind` writes: an existing one, or 0 to append.
// For a default that finds its value elsewhere, `source` is the entry to copy
// and `keep` is set when the entry of this scope stays as it is.
int32_t find_target(const Name& name, const std::string& text, int32_t kind, int32_t& source,
                    bool& keep) {
  const int32_t scope = scope_data_.current;
  source = 0;
  keep = false;
  if (kind == kParameterGlobal || text == "seed") return get_variable_id_b_(name, 0);
  if (kind == kParameterPlain) return get_variable_id_b_(name, scope);
  std::vector<int32_t> named;
  parameters_named_(name, named);
  for (int32_t i : named) {
    const int32_t owner = db_at(slot::ip_parm_scope, pair_at(i, 1));
    if (owner == scope) {
      keep = true;
      return i;
    }
    if (scope != 0 && db_at(slot::ip_parm_scope, pair_at(i, 2)) == kCurrentObject &&
        scope_is_visible_(owner, scope))
      source = i;
  }
  return 0;
}

// A default defined from the value of a parameter of an enclosing scope.
void copy_entry(int32_t to, int32_t from) {
  for (int32_t k = 1; k <= kParameterValueSlots; ++k)
    db_at(slot::ip_parm_value, value_at(to, k)) = db_at(slot::ip_parm_value, value_at(from, k));
  db_at(slot::ip_parm_size, to) = db_at(slot::ip_parm_size, from);
  db_at(slot::ip_parm_nrow, to) = db_at(slot::ip_parm_nrow, from);
  db_at(slot::ip_parm_type, to) = db_at(slot::ip_parm_type, from);
  db_at(slot::ip_parm_unit_sf, to) = db_at(slot::ip_parm_unit_sf, from);
  for (int32_t k = 1; k <= 2; ++k)
    db_at(slot::ip_parm_unit, pair_at(to, k)) = db_at(slot::ip_parm_unit, pair_at(from, k));
}

// A numbered input error of the definition; while the deck is merged the
// command reader defines the parameter again and reports it there.
void record_error(int32_t message) {
  if (keyword_reading_()) error_(kMessageKeywordParameter, message, 0, 0);
}

// Values of the value text: count and rows; text_source is set when the
// value is a text parameter.
struct Evaluated {
  std::array<double, kSlotPositions> values{};
  int32_t count = 0;
  int32_t rows = 1;
  int32_t text_source = 0;
};

Evaluated evaluate_value(const EntryLine& e, int32_t transform) {
  Evaluated r;
  if (e.value_last < e.value_first ||
      dt::is_blank(dt::columns(e.view(), e.value_first, e.value_last)))
    return r;
  compile_scratch_expression_(e.text, e.value_first, e.value_last, transform);
  const int32_t codes[1] = {kCurveCallCode};
  if (forbidden_operation_(kScratchFunctionSlot, 1, codes) == 1) record_error(kMsgInvalidOperation);
  r.text_source = text_parameter_in_scratch_();
  if (r.text_source != 0) return r;
  function_evaluate_(kScratchFunctionSlot, r.values, 0, 0, 0, 0);
  r.count = std::clamp(evaluator_word(kResultCount), 0, kSlotPositions);
  r.rows = evaluator_word(kResultRows);
  return r;
}

void store_values(int32_t i, const EntryLine& e, const Evaluated& r) {
  if (r.text_source != 0) {
    for (int32_t k = 1; k <= kParameterValueSlots; ++k)
      db_at(slot::ip_parm_value, value_at(i, k)) =
          db_at(slot::ip_parm_value, value_at(r.text_source, k));
    db_at(slot::ip_parm_type, i) = kParameterTypeText;
    db_at(slot::ip_parm_size, i) = 1;
    db_at(slot::ip_parm_nrow, i) = 1;
    return;
  }
  int32_t count = r.count;
  if (count > kParameterValueSlots) {
    // More values than an entry holds: the rest would land in the next entry.
    record_error(kMsgInvalidExpression);
    count = kParameterValueSlots;
  }
  if (e.element == 0) {
    db_at(slot::ip_parm_size, i) = count;
    db_at(slot::ip_parm_nrow, i) = r.rows;
    for (int32_t k = 1; k <= count; ++k)
      db_at(slot::ip_parm_value, value_at(i, k)) = r.values[static_cast<size_t>(k - 1)];
  } else if (count > 0) {
    db_at(slot::ip_parm_value, value_at(i, e.element)) = r.values[0];
    db_at(slot::ip_parm_size, i) = std::max(db_at(slot::ip_parm_size, i), e.element);
  }
}

// Description between the first and last quote; a definition without a
// value becomes a text parameter holding the quoted characters.
void store_description(int32_t i, const EntryLine& e, const Evaluated& r) {
  if (e.quote_first == 0) return;
  store_parameter_description_(i, e.view(), e.quote_first, e.quote_last);
  if (r.count != 0 || r.text_source != 0) return;
  const std::string_view quoted = e.view().substr(
      static_cast<size_t>(e.quote_first), static_cast<size_t>(e.quote_last - e.quote_first - 1));
  for (int32_t k = 1; k <= kParameterValueSlots; ++k) {
    // The characters after a shorter text are cleared, so that no part of an
    // earlier, longer text survives.
    const double code = static_cast<size_t>(k) <= quoted.size()
                            ? static_cast<unsigned char>(quoted[static_cast<size_t>(k - 1)])
                            : 0.0;
    db_at(slot::ip_parm_value, value_at(i, k)) = code;
  }
  db_at(slot::ip_parm_type, i) = kParameterTypeText;
  db_at(slot::ip_parm_size, i) = 1;
  db_at(slot::ip_parm_nrow, i) = 1;
}

// Defines the parameter of one entry line.
void define_entry(EntryLine& e, int32_t transform, int32_t unit_system, int32_t kind,
                  int32_t quantity, int32_t file_index, int32_t line_number) {
  if (!split_entry(e)) entry_error(e, file_index, line_number);
  const Name name = name_codes(e.name);
  int32_t source = 0;
  bool keep = false;
  int32_t i = find_target(name, e.name, kind, source, keep);
  if (keep || source != 0) {
    // A default: the value of this scope stays, or that of an enclosing scope
    // is taken over; the default's own value text is not evaluated.
    if (source != 0) {
      i = append_entry(name, file_index, line_number);
      db_at(slot::ip_parm_scope, pair_at(i, 1)) = scope_data_.current;
      copy_entry(i, source);
    }
    db_at(slot::ip_parm_file, i) = file_index;
    db_at(slot::ip_parm_line, i) = line_number;
    return;
  }
  if (i == 0) {
    i = append_entry(name, file_index, line_number);
    if (kind != kParameterGlobal) {
      db_at(slot::ip_parm_scope, pair_at(i, 1)) = scope_data_.current;
      db_at(slot::ip_parm_scope, pair_at(i, 2)) = kCurrentObject;
    }
  }
  const double factor = unit_factor(e.view(), unit_system);
  const Evaluated r = evaluate_value(e, transform);
  // Compilation and evaluation may grow the pools: positions are taken anew.
  if (r.count == 0 && r.text_source == 0 && e.quote_first == 0) record_error(kMsgInvalidExpression);
  db_at(slot::ip_parm_unit_sf, i) = factor;
  db_at(slot::ip_parm_unit, pair_at(i, 1)) = quantity;
  db_at(slot::ip_parm_unit, pair_at(i, 2)) = unit_system;
  store_values(i, e, r);
  db_at(slot::ip_parm_file, i) = file_index;
  db_at(slot::ip_parm_line, i) = line_number;
  store_description(i, e, r);
}

// Width of a line handed in: 160 columns when it has text beyond column 80.
int32_t line_width(std::string_view text) {
  return dt::is_blank(dt::columns(text, kShort + 1, kLine)) ? kShort : kLine;
}

void copy_line(std::span<const char> from, std::array<char, kLine>& to) {
  to.fill(' ');
  std::copy_n(from.data(), std::min(from.size(), to.size()), to.data());
}

// Shifts the line left to its first non-blank column.
void left_adjust(std::array<char, kLine>& text) {
  const std::string_view view(text.data(), text.size());
  const size_t first = view.find_first_not_of(' ');
  if (first == std::string_view::npos || first == 0) return;
  std::copy(text.begin() + static_cast<std::ptrdiff_t>(first), text.end(), text.begin());
  std::fill(text.end() - static_cast<std::ptrdiff_t>(first), text.end(), ' ');
}

}  // namespace

int32_t text_parameter_in_scratch_() {
  for (int32_t p = 1; p <= kSlotPositions; ++p) {
    const int32_t code = db_at(slot::ip_function_type, p);
    if (code <= 4000) continue;
    const int32_t i = (code - 4001) / kParameterValueSlots + 1;
    if (i >= 1 && i <= ig(kParameterCount) && db_at(slot::ip_parm_type, i) == kParameterTypeText)
      return i;
  }
  return 0;
}

// ---- Scopes ----------------------------------------------------------------------------

int32_t enclosing_scope_(int32_t scope) {
  if (scope < 1 || scope > kScopeLimit || scope > scope_data_.count) return 0;
  return scope_data_.parent[scope - 1];
}

bool scope_is_visible_(int32_t owner, int32_t from) {
  int32_t s = from;
  for (int32_t guard = 0; guard <= kScopeLimit + 1; ++guard) {
    if (s == owner) return true;
    if (s <= 0) return false;
    s = enclosing_scope_(s);
  }
  return false;
}

// ---- Definitions from deck lines ---------------------------------------------------------

void define_variable_(std::span<char> line, int32_t source, int32_t transform_number,
                      int32_t input_unit_system, int32_t scope_kind, int32_t& file_index,
                      int32_t& line_number) {
  const bool from_store = source == kDefineFromStore;
  if (!from_store) {
    file_index = -1;
    line_number = 0;
  }
  for (;;) {
    EntryLine e;
    int32_t quantity = 0;
    if (from_store) {
      int32_t width_flag = 0;
      read_input_line_(line, file_index, line_number, width_flag);
      // Errors of the definition name this line.
      error_code_(kMessageKeywordParameter, 1, file_index, line_number);
      copy_line(line, e.text);
      e.width = width_flag == 0 ? kShort : kLine;
      quantity = line_quantity(e.view());
    } else {
      copy_line(line, e.text);
      e.width = line_width(e.view());
    }
    left_adjust(e.text);
    const char first = e.text[0];
    if (dt::is_blank(e.view()) || first == '~' || first == '*') return;
    if (first == '#' || first == '$') {
      if (from_store) continue;
      return;
    }
    if (first == '"') {
      if (from_store) continue;
      // A quoted line handed in by the command reader: the definition is on
      // the next line of the store.
      if (!keyword_reading_()) return;
      int32_t width_flag = 0, file = 0, number = 0;
      read_input_line_(line, file, number, width_flag);
      copy_line(line, e.text);
      e.width = line_width(e.view());
      left_adjust(e.text);
      if (dt::is_blank(e.view()) || e.text[0] == '~' || e.text[0] == '*' || e.text[0] == '#' ||
          e.text[0] == '$' || e.text[0] == '"')
        return;
    }
    define_entry(e, transform_number, input_unit_system, scope_kind, quantity, file_index,
                 line_number);
    if (!from_store) return;
  }
}

// ---- Definitions by code ---------------------------------------------------------------

int32_t define_variable2_b_(std::string_view name, double value) {
  std::string_view text = name.substr(0, std::min<size_t>(name.size(), kParameterNameWidth));
  const size_t start = text.find_first_not_of("% ");
  if (start == std::string_view::npos) return 0;
  text = text.substr(start);
  text = text.substr(0, text.find(' '));
  const Name codes = name_codes(text);
  if (const int32_t i = find_parameter_(codes, -1); i != 0) {
    db_at(slot::ip_parm_value, value_at(i, 1)) = value;
    return i;
  }
  const int32_t i = append_entry(codes, 0, 0);
  db_at(slot::ip_parm_value, value_at(i, 1)) = value;
  return i;
}

void define_optimization_variable_b_(std::string_view name, int32_t file_index,
                                     int32_t line_number) {
  Name codes{};
  for (size_t k = 0; k < name.size() && k < codes.size(); ++k)
    codes[k] = name[k] == ' ' ? 0 : static_cast<unsigned char>(name[k]);
  const int32_t i = append_entry(codes, file_index, line_number);
  db_at(slot::ip_parm_size, i) = 1;
  db_at(slot::ip_parm_nrow, i) = 1;
  db_at(slot::ip_parm_file, i) = file_index;
  db_at(slot::ip_parm_line, i) = line_number;
}

void define_optimization_variable_(std::span<const char> card, int32_t file_index,
                                   int32_t line_number) {
  const std::string_view text(card.data(), std::min<size_t>(card.size(), kLine));
  const std::string_view adjusted = trim_blanks(text);
  const std::string_view word = adjusted.substr(0, adjusted.find_first_of(" ,"));
  if (word.empty()) return;
  define_optimization_variable_b_(word, file_index, line_number);
}

// ---- Reading ----------------------------------------------------------------------------

void get_parameter_value_2_(int32_t j, int32_t k, double& value) {
  if (j < 1 || j > ig(kParameterCount) || k < 1 || k > kParameterValueSlots) return;
  if (db_at(slot::ip_parm_type, j) == kParameterTypeText) return;
  const double v = db_at(slot::ip_parm_value, value_at(j, k));
  const double factor = db_at(slot::ip_parm_unit_sf, j);
  // A factor of 0 marks a value that is used as it is.
  value = factor != 0.0 ? v * factor : v;
}

void get_parameter_value_(int32_t j, int32_t k, double& value) {
  get_parameter_value_2_(j, k, value);
}

void get_parameter_info_2_(std::string_view name40, int32_t& number, int32_t& size,
                           int32_t& whole) {
  // Names are stored without their trailing blanks (codes 0).
  const std::string_view wanted =
      trim_right_blanks(name40.substr(0, std::min<size_t>(name40.size(), kParameterNameWidth)));
  const int32_t i = find_parameter_(name_codes(wanted), -1);
  if (i == 0) return;
  number = i;
  size = db_at(slot::ip_parm_size, i);
  whole = 1;
  for (int32_t k = 1; k <= std::min(size, kParameterValueSlots); ++k) {
    double v = 0.0;
    get_parameter_value_2_(i, k, v);
    if (!(v < kWholeLimit) || v < static_cast<double>(INT32_MIN) ||
        v != static_cast<double>(std::lround(v)))
      whole = 0;
  }
}

void get_parameter_info_(std::string_view name, int32_t length, int32_t& number, int32_t& size,
                         int32_t& whole) {
  const size_t n = std::min<size_t>(
      {name.size(), static_cast<size_t>(std::max(length, 0)), kParameterNameWidth});
  get_parameter_info_2_(name.substr(0, n), number, size, whole);
}

int32_t find_parameter_(std::span<const int32_t> name, int32_t scope) {
  int32_t found = 0;
  lookup(name, [&](int32_t i) {
    if (scope >= 0 && db_at(slot::ip_parm_scope, pair_at(i, 1)) != scope) return false;
    found = i;
    return true;
  });
  return found;
}

void parameters_named_(std::span<const int32_t> name, std::vector<int32_t>& out) {
  out.clear();
  lookup(name, [&](int32_t i) {
    out.push_back(i);
    return false;
  });
}

std::string parameter_name_(int32_t i) {
  std::string name;
  for (int32_t k = 1; k <= kParameterNameWidth; ++k) {
    const int32_t c = db_at(slot::ip_parm_name, name_at(i, k));
    if (c == 0) break;
    name.push_back(static_cast<char>(c));
  }
  return std::string(trim_right_blanks(name));
}
