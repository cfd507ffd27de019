// Compile-time check of the crv/fcn references between functions: a
// function that reaches itself through other functions would recurse
// without end when it is evaluated.
#include <cmath>
#include <vector>

#include "database.h"
#include "input/expressions/expr_machine.h"
#include "messages.h"
#include "util.h"

namespace {

using namespace expr;

// True when a record before record k writes its result into position p.
bool computed_before(const int32_t* records, int32_t k, int32_t p) {
  for (int32_t j = 0; j < k; ++j) {
    const int32_t* r = records + kOperationWords * j;
    const int32_t lo = std::min(r[1] != 0 ? r[1] : r[2], r[2]);
    if (r[0] == p || r[2] == p || (p >= lo && p <= r[2])) return true;
  }
  return false;
}

// Curve IDs that slot s names with a constant first argument of crv/fcn.
std::vector<int32_t> named_curves(int32_t s) {
  std::vector<int32_t> ids;
  const int32_t length = std::min(db_at(slot::ip_function_length, s), kSlotRecords);
  const int32_t* records =
      db_view(slot::ip_function_oper).data() + static_cast<int64_t>(kSlotOperationWords) * (s - 1);
  const int64_t base = static_cast<int64_t>(kSlotPositions) * (s - 1);
  for (int32_t k = 0; k < length; ++k) {
    const int32_t* r = records + kOperationWords * k;
    if (r[3] != kOpCurve || r[0] < 1 || r[0] > kSlotPositions) continue;
    if (computed_before(records, k, r[0])) continue;
    const int32_t type = db_at(slot::ip_function_type, base + r[0]);
    double id = 0.0;
    if (type == kNumber) {
      id = db_at(slot::ip_function_rval, base + r[0]);
    } else if (type > kNumber) {
      id = db_at(slot::ip_parm_value, value_slot_of_code(type));
    } else {
      continue;  // an ID known only at evaluation: the nesting limit guards it
    }
    ids.push_back(static_cast<int32_t>(std::lround(id + r[4])));
  }
  return ids;
}

}  // namespace

void check_function_references_() {
  const int32_t first = ig(kCurveCount) + 1;
  const int32_t last = ig(kCurveCount) + ig(kFunctionCount);
  if (last < first) return;
  const int32_t n = last - first + 1;
  // Edges between functions that are evaluated when called (neither
  // integrated); a function naming itself reads its previous value.
  std::vector<std::vector<int32_t>> edges(static_cast<size_t>(n));
  for (int32_t f = first; f <= last; ++f) {
    if (record_word(f, kRecordSwitch) != 0) continue;
    for (const int32_t id : named_curves(f)) {
      const int32_t c = curve_u2i_(id, 0);
      if (c < first || c > last || c == f || record_word(c, kRecordSwitch) != 0) continue;
      edges[static_cast<size_t>(f - first)].push_back(c - first);
    }
  }
  // Depth-first search; a function met again on the current path closes a
  // cycle.
  std::vector<int8_t> state(static_cast<size_t>(n), 0);  // 0 new, 1 on path, 2 done
  std::vector<std::pair<int32_t, size_t>> path;
  for (int32_t root = 0; root < n; ++root) {
    if (state[static_cast<size_t>(root)] != 0) continue;
    path.push_back({root, 0});
    state[static_cast<size_t>(root)] = 1;
    while (!path.empty()) {
      auto& [node, next] = path.back();
      const auto& out = edges[static_cast<size_t>(node)];
      if (next == out.size()) {
        state[static_cast<size_t>(node)] = 2;
        path.pop_back();
        continue;
      }
      const int32_t to = out[next++];
      if (state[static_cast<size_t>(to)] == 1) {
        const int32_t record = first + to;
        error1_(76, record - ig(kCurveCount), -1, -1, kMsgFunctionInvalidCurveId, 1,
                record_word(record, kRecordUserId), 0, 0);
        stop_code_(1);
      }
      if (state[static_cast<size_t>(to)] == 0) {
        state[static_cast<size_t>(to)] = 1;
        path.push_back({to, 0});
      }
    }
  }
}
