// The conditional directives ~if, ~else_if, ~elif, ~else and ~end_if, the
// replay of ~repeat loops and the scope directives of the deck merge.

#include <algorithm>
#include <cstdio>
#include <string>

#include "deck_expressions.h"
#include "deck_merge_internal.h"
#include "deck_text.h"
#include "globals.h"
#include "input_lines.h"
#include "logs.h"
#include "messages.h"
#include "parameters.h"
#include "util.h"

namespace dt = deck_text;

namespace {

constexpr int kLine = 160;
constexpr int kConditionWidth = 80;
constexpr int32_t kRepeatCountLimit = 1'000'000;

enum class Directive { kNone, kIf, kElseIf, kElse, kEndIf };

// The directive of a line and the first column of its condition.
Directive directive_of(std::string_view text, int32_t& condition_column) {
  condition_column = 0;
  if (text.empty() || text[0] != '~') return Directive::kNone;
  if (dt::starts_with(text, "~if ")) return condition_column = 4, Directive::kIf;
  if (dt::starts_with(text, "~else_if")) return condition_column = 9, Directive::kElseIf;
  if (dt::starts_with(text, "~elif")) return condition_column = 6, Directive::kElseIf;
  if (dt::starts_with(text, "~else")) return Directive::kElse;
  if (dt::starts_with(text, "~end_if")) return Directive::kEndIf;
  return Directive::kNone;
}

bool any_inactive(const ConditionalState& s, int32_t levels) {
  for (int32_t k = 0; k < levels && k < s.depth(); ++k)
    if (s.states[static_cast<size_t>(k)] != 0) return true;
  return false;
}

// A lone "=" compares like "==" but reads as an assignment: the attention
// summary asks for "==".
void flag_single_equal_sign(std::string_view condition) {
  for (size_t c = 0; c < condition.size(); ++c) {
    if (condition[c] != '=') continue;
    const char before = c > 0 ? condition[c - 1] : ' ';
    const char after = c + 1 < condition.size() ? condition[c + 1] : ' ';
    if (after == '=') {
      ++c;
      continue;
    }
    if (before != '<' && before != '>' && before != '!')
      attention_raise_(attention::kSingleEqualSign);
  }
}

// The truth of the condition in the 80 columns from `column`.
bool condition_true(std::span<char> line, int32_t column, int32_t file_index, int32_t line_number) {
  const std::string_view text(line.data(), line.size());
  const int32_t last = column + kConditionWidth - 1;
  if (dt::is_blank(dt::columns(text, column, last))) {
    error0_(kMessageKeywordInvalidCommand, 1, file_index, line_number, kMsgInvalidExpression, 1);
    stop_code_(1);
  }
  flag_single_equal_sign(dt::columns(text, column, last));
  return evaluate_condition_(line, column, last);
}

// A directive line that fails, echoed with the file and line.
[[noreturn]] void stop_at(std::string_view text, int32_t file_index, int32_t line_number,
                          int32_t message) {
  const std::string shown =
      deck_text::printable(trim_right_blanks(text.substr(0, std::min<size_t>(text.size(), kLine))));
  error2_(kMessageKeywordInputFile, 1, file_index, line_number, message, 1, shown, 1,
          static_cast<int32_t>(shown.size()));
  stop_code_(1);
}

// ---- Replay of a loop -----------------------------------------------------------------

// Parameter kind a command line of a replayed body sets for its cards.
int32_t parameter_kind_of(std::string_view text) {
  if (dt::columns(text, 2, 18) == "PARAMETER_DEFAULT") return kParameterDefault;
  if (dt::columns(text, 2, 17) == "PARAMETER_GLOBAL") return kParameterGlobal;
  if (dt::columns(text, 2, 10) == "PARAMETER") return kParameterPlain;
  return -1;
}

void store_cycle_line(int32_t depth, int32_t cycle, int32_t file_index, int32_t line_number) {
  char text[48];
  std::snprintf(text, sizeof text, "*REPEAT_CYCLE      %10d%10d", depth, cycle);
  write_input_line_(text, file_index, line_number, 0, 0, kLine);
}

// The number of cycles of loop r.
int32_t cycle_count(const RepeatRecord& r) {
  error_code_(kMessageKeywordInputFile, 1, r.file_index, r.line_number);
  const std::array<char, kLine> text = dt::line160(r.count);
  double value = 0.0;
  int32_t values = 0;
  look_for_expression_(text, 1, kConditionWidth, value, kExpressionInteger, 0, values);
  // A count beyond this would fill the memory with copies of the body.
  if (value > kRepeatCountLimit)
    stop_at("~repeat " + r.count, r.file_index, r.line_number, kMsgInvalidRepeatArgument);
  return static_cast<int32_t>(value);
}

// One cycle of a loop: the replay of its body lines.
class CycleReplay {
 public:
  CycleReplay(const RepeatTable& table, size_t k) : table_(table), k_(k) {}
  void run(int32_t& last_file, int32_t& last_line);

 private:
  void expand_children_at(int32_t line, size_t& next_child, int32_t& j);
  void replay(int32_t j, int32_t& last_file, int32_t& last_line);

  const RepeatTable& table_;
  size_t k_;
  ConditionalState conditionals_;
  int32_t parameter_kind_ = -1;
};

// Loops nested directly in this one that start at body line j are expanded
// (unless the lines are being dropped); j moves past them.
void CycleReplay::expand_children_at(int32_t line, size_t& next_child, int32_t& j) {
  const int32_t depth = table_[k_].depth;
  while (next_child < table_.size() && table_[next_child].depth > depth) {
    const RepeatRecord& child = table_[next_child];
    if (child.depth != depth + 1) {
      ++next_child;
      continue;
    }
    if (child.first_line != line) return;
    if (!conditionals_.skip) write_repeat_(table_, next_child);
    j = child.last_line + 1;
    ++next_child;
    return;
  }
}

void CycleReplay::run(int32_t& last_file, int32_t& last_line) {
  const RepeatRecord& r = table_[k_];
  size_t next_child = k_ + 1;
  int32_t j = r.first_line;
  for (;;) {
    int32_t before = j;
    do {
      before = j;
      expand_children_at(j, next_child, j);
    } while (j != before);
    if (j > r.last_line) break;
    replay(j, last_file, last_line);
    ++j;
  }
  if (conditionals_.depth() > 0) {
    // An ~if of the body still open at the body's end.
    error0_(kMessageKeywordInputFile, 1, conditionals_.if_files.front(),
            conditionals_.if_lines.front(), kMsgUnclosedIfClause, 1);
    stop_code_(1);
  }
}

void CycleReplay::replay(int32_t j, int32_t& last_file, int32_t& last_line) {
  std::array<char, kLine> text;
  int32_t file = 0, line = 0, width = 0;
  read_repeat_input_line_(text, file, line, j, width);
  last_file = file;
  last_line = line;
  const std::string_view view(text.data(), text.size());
  error_code_(kMessageKeywordParameter, 1, file, line);
  int32_t handled = 0;
  check_if_statement_(text, conditionals_, 0, file, line, handled);
  if (dt::is_whole(view, "~begin_scope")) return open_scope_();
  if (dt::is_whole(view, "~end_scope")) return close_scope_();
  if (handled == 1 || conditionals_.skip) return;
  if (text[0] == '*') {
    parameter_kind_ = parameter_kind_of(view);
  } else if (parameter_kind_ >= 0) {
    // The parameters of the cycle exist for the conditions and counts that
    // follow; the command reader defines them again with their position.
    std::array<char, kLine> card = text;
    int32_t f = file, l = line;
    define_variable_(card, kDefineFromLine, 0, ig(kInputUnitSystem), parameter_kind_, f, l);
  }
  write_input_line_(view, file, line, width, 0, kLine);
}

}  // namespace

// ---- Conditional directives -----------------------------------------------------------

void check_if_statement_(std::span<char> line, ConditionalState& state, int32_t repeat_depth,
                         int32_t file_index, int32_t line_number, int32_t& handled) {
  const std::string_view text(line.data(), std::min<size_t>(line.size(), kLine));
  int32_t column = 0;
  const Directive d = directive_of(text, column);
  handled = d == Directive::kNone ? 0 : 1;
  if (d == Directive::kNone) return;
  if (repeat_depth > 0) {
    // Decided anew in every cycle of the loop.
    const int32_t width = dt::is_blank(dt::columns(text, 81, kLine)) ? 0 : 1;
    write_input_line_(text, file_index, line_number, width, repeat_depth, kLine);
    return;
  }
  const int32_t g = state.depth();
  if (d != Directive::kIf && g <= state.floor)
    stop_at(text, file_index, line_number, kMsgUnclosedIfClause);
  int32_t unused = 0;
  int32_t& top = g > 0 ? state.states[static_cast<size_t>(g - 1)] : unused;
  switch (d) {
    case Directive::kIf: {
      int32_t s = 1;
      if (!any_inactive(state, g))
        s = condition_true(line, column, file_index, line_number) ? 0 : 1;
      state.states.push_back(s);
      state.if_lines.push_back(line_number);
      state.if_files.push_back(file_index);
      break;
    }
    case Directive::kElseIf:
      if (top == 0)
        top = -1;
      else if (top == 1 && !any_inactive(state, g - 1))
        top = condition_true(line, column, file_index, line_number) ? 0 : 1;
      break;
    case Directive::kElse:
      if (top == 0)
        top = -1;
      else if (top == 1)
        top = 0;
      break;
    case Directive::kEndIf:
      state.states.pop_back();
      state.if_lines.pop_back();
      state.if_files.pop_back();
      break;
    case Directive::kNone:
      break;
  }
  state.skip = any_inactive(state, state.depth());
}

// ---- ~repeat loops -----------------------------------------------------------------------

void read_repeat_input_line_(std::span<char> text, int32_t& file_index, int32_t& line_number,
                             int32_t j, int32_t& width_flag) {
  int32_t record[kLineRecordWords];
  input_store_line_(kRepeatLineStore, j, text, record);
  file_index = record[kLineRecordFile - 1];
  line_number = record[kLineRecordLine - 1];
  width_flag = record[kLineRecordWidth - 1];
  ig(kLineConcealFlag) = record[kLineRecordConcealed - 1];
}

void write_repeat_(const RepeatTable& table, size_t k) {
  const RepeatRecord& r = table[k];
  const int32_t cycles = cycle_count(r);
  int32_t last_file = 0, last_line = 0;
  for (int32_t cycle = 1; cycle <= cycles; ++cycle) {
    repeat_cycle_(r.depth) = cycle;
    store_cycle_line(r.depth, cycle, last_file, last_line);
    CycleReplay replay(table, k);
    replay.run(last_file, last_line);
  }
  store_cycle_line(r.depth, 0, last_file, last_line);
}

// ---- Scopes ----------------------------------------------------------------------------

void open_scope_() {
  ScopeData& s = scope_data_;
  if (s.count >= kScopeLimit) {
    // More scopes than the parent table holds: the run cannot keep them apart.
    error0_(kMessageKeywordInvalidCommand, 1, -1, -1, kMsgNoText, 1);
    stop_code_(1);
  }
  ++s.count;
  s.parent[s.count - 1] = s.current;
  s.current = s.count;
}

void close_scope_() {
  ScopeData& s = scope_data_;
  if (s.current >= 1 && s.current <= kScopeLimit) s.current = s.parent[s.current - 1];
  if (s.current < 1) s.current = 1;
}
