// Messages of the expression layer: the line each slot was compiled from and
// the column of each position, so that a fault of the compilation or of an
// evaluation echoes the whole line with the caret under the token at fault.
#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "database.h"
#include "input/deck/deck_text.h"
#include "input/expressions/expr_internal.h"
#include "messages.h"
#include "text.h"
#include "util.h"

namespace expr {

thread_local int32_t t_function_record = 0;
thread_local std::array<int32_t, kSlotPositions> t_token_columns{};
thread_local EvaluationPoint t_evaluation{};
thread_local CompilePoint t_compile{};

namespace {

// The line each slot was compiled from, the column of each position, and the
// position types stored with them (a slot compiled anew since, or read from a
// restart dump, no longer matches and has no line to show).
struct SlotSource {
  std::string text;
  std::array<int32_t, kSlotPositions> column{};
  std::array<int32_t, kSlotPositions> type{};
};
std::mutex g_sources_lock;
std::vector<SlotSource> g_sources;

int32_t stored_type(int32_t slot, int32_t p) {
  return db_at(slot::ip_function_type, static_cast<int64_t>(kSlotPositions) * (slot - 1) + p);
}

bool find_source(int32_t slot, SlotSource& out) {
  if (slot < 1 ||
      db_capacity(kPoolI, slot::ip_function_type) < static_cast<int64_t>(kSlotPositions) * slot)
    return false;
  {
    const std::lock_guard<std::mutex> lock(g_sources_lock);
    if (static_cast<size_t>(slot) > g_sources.size()) return false;
    out = g_sources[static_cast<size_t>(slot - 1)];
  }
  if (out.text.empty()) return false;
  for (int32_t p = 1; p <= kSlotPositions; ++p)
    if (out.type[static_cast<size_t>(p - 1)] != stored_type(slot, p)) return false;
  return true;
}

bool in_family(int32_t record_code, int32_t code) {
  switch (record_code) {
    case kPlus:
    case kMinus:
      return code == kPlus || code == kMinus;
    case kTimes:
    case kDivide:
    case kTimesNegated:
    case kDivideNegated:
      return code == kTimes || code == kDivide || code == kTimesNegated || code == kDivideNegated;
    case kNegate:
      return code == kMinus;
    default:
      return code == record_code;
  }
}

// The position of the operator or built-in name that an operation record
// runs: between the two operands of an operator, in front of the arguments of
// a name; the record's first position when none is found.
int32_t record_position(int32_t slot, const int32_t* r) {
  const int32_t code = r[3];
  auto search = [&](int32_t from, int32_t to) {
    for (int32_t p = std::min(from, kSlotPositions); p >= std::max(to, 1); --p)
      if (in_family(code, stored_type(slot, p))) return p;
    return 0;
  };
  int32_t found = 0;
  if (code == kPlus || code == kMinus || code == kTimes || code == kDivide ||
      code == kTimesNegated || code == kDivideNegated) {
    const bool receiving_first = r[5] == 0 || r[1] <= r[5];
    const int32_t later = receiving_first ? r[5] : r[1];
    const int32_t earlier_last = receiving_first ? r[2] : r[6];
    if (later > 0) found = search(later - 1, earlier_last + 1);
    if (found == 0 && later > 0) found = search(later - 1, 1);
  } else if (code == kPower) {
    found = search(r[1] - 1, 1);
  } else if (code != kElementPick) {
    found = search(r[0], 1);
  }
  if (found != 0) return found;
  return r[0] > 0 ? r[0] : std::max(r[2], 1);
}

[[noreturn]] void report(int32_t message, std::string_view text, int32_t column) {
  constexpr int32_t kFunctionKeyword = 76;
  int32_t keyword = -1, command = -1;
  if (t_function_record != 0) {
    keyword = kFunctionKeyword;
    command = t_function_record - ig(kCurveCount);
  } else if (ig(kMessageKeywordId) == 0) {
    keyword = kFunctionKeyword;
    command = 0;
  }
  if (text.empty()) {
    error0_(keyword, command, -1, -1, message, 1);
  } else {
    text = text.substr(0, kExpressionTextWidth);
    column = std::clamp<int32_t>(column, 1, static_cast<int32_t>(text.size()));
    error2_(keyword, command, -1, -1, message, 1, deck_text::printable(text), column,
            static_cast<int32_t>(text.size()));
  }
  stop_code_(1);  // error0_/error2_ with stop flag 1 do not return
}

}  // namespace

void remember_slot_source(int32_t slot, std::string_view text,
                          std::span<const int32_t, kSlotPositions> columns) {
  if (slot < 1) return;
  const std::lock_guard<std::mutex> lock(g_sources_lock);
  if (g_sources.size() < static_cast<size_t>(slot)) g_sources.resize(static_cast<size_t>(slot));
  SlotSource& s = g_sources[static_cast<size_t>(slot - 1)];
  s.text.assign(text.substr(0, kExpressionTextWidth));
  while (!s.text.empty() && s.text.back() == ' ') s.text.pop_back();
  std::copy(columns.begin(), columns.end(), s.column.begin());
  for (int32_t p = 1; p <= kSlotPositions; ++p)
    s.type[static_cast<size_t>(p - 1)] = stored_type(slot, p);
}

void fail(int32_t message, std::string_view text, int32_t column) {
  const EvaluationPoint point = t_evaluation;
  SlotSource source;
  if (point.slot != 0 && find_source(point.slot, source)) {
    int32_t p = point.position;
    const int32_t* record = point.record != nullptr ? *point.record : nullptr;
    if (p == 0 && record != nullptr) p = record_position(point.slot, record);
    int32_t at = p >= 1 && p <= kSlotPositions ? source.column[static_cast<size_t>(p - 1)] : 0;
    if (at < 1) at = 1;
    if (static_cast<size_t>(at) > source.text.size())
      source.text.resize(static_cast<size_t>(at), ' ');
    report(message, source.text, at);
  }
  if (point.slot == 0 && !t_compile.line.empty()) {
    const std::string_view line = trim_right_blanks(t_compile.line.substr(0, kExpressionTextWidth));
    int32_t at = std::max(t_compile.start, 1);
    const std::string_view written = trim_right_blanks(text);
    if (!written.empty() && line.substr(0, written.size()) == written) {
      at = column;  // the caller's column in the line
    } else if (!trim_blanks(text).empty()) {
      const size_t found = line.find(trim_blanks(text), static_cast<size_t>(at - 1));
      if (found != std::string_view::npos) at = static_cast<int32_t>(found) + 1;
    }
    std::string shown(line);
    if (static_cast<size_t>(at) > shown.size()) shown.resize(static_cast<size_t>(at), ' ');
    report(message, shown, at);
  }
  report(message, text, column);
}

void fail_at_position(int32_t message, int32_t position) {
  t_evaluation.position = position;
  fail(message, {}, 1);
}

}  // namespace expr
