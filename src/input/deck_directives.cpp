// The conditional directives ~if, ~else_if, ~elif, ~else and ~end_if and the
// scope directives of the deck merge.

#include <algorithm>
#include <string>

#include "deck_expressions.h"
#include "deck_merge_internal.h"
#include "deck_text.h"
#include "input_lines.h"
#include "messages.h"
#include "util.h"

namespace dt = deck_text;

namespace {

constexpr int kLine = 160;
constexpr int kConditionWidth = 80;

enum class Directive { kNone, kIf, kElseIf, kElse, kEndIf };

// The directive of a line and the first column of its condition.
Directive directive_of(std::string_view text, int32_t& condition_column) {
  condition_column = 0;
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

// The truth of the condition in the 80 columns from `column`.
bool condition_true(std::span<char> line, int32_t column, int32_t file_index, int32_t line_number) {
  const std::string_view text(line.data(), line.size());
  const int32_t last = column + kConditionWidth - 1;
  if (dt::is_blank(dt::columns(text, column, last))) {
    error0_(kMessageKeywordInvalidCommand, 1, file_index, line_number, kMsgInvalidExpression, 1);
    stop_code_(1);
  }
  return evaluate_condition_(line, column, last);
}

[[noreturn]] void unmatched(std::span<char> line, int32_t file_index, int32_t line_number) {
  const std::string_view text(line.data(), line.size());
  error2_(kMessageKeywordInvalidCommand, 1, file_index, line_number, kMsgNoText, 1, text, 1,
          static_cast<int32_t>(dt::trim_right(text).size()));
  stop_code_(1);
}

}  // namespace

void check_if_statement_(std::span<char> line, ConditionalState& state, int32_t repeat_depth,
                         int32_t file_index, int32_t line_number, int32_t& handled) {
  const std::string_view text(line.data(), std::min<size_t>(line.size(), kLine));
  int32_t column = 0;
  const Directive d = directive_of(text, column);
  handled = d == Directive::kNone ? 0 : 1;
  if (d == Directive::kNone) return;
  const int32_t g = state.depth();
  if (d != Directive::kIf && g == 0) unmatched(line, file_index, line_number);
  int32_t dummy = 0;
  int32_t& top = g > 0 ? state.states[static_cast<size_t>(g - 1)] : dummy;
  switch (d) {
    case Directive::kIf: {
      int32_t s = 1;
      if (!any_inactive(state, g))
        s = condition_true(line, column, file_index, line_number) ? 0 : 1;
      state.states.push_back(s);
      state.if_lines.push_back(line_number);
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
      break;
    case Directive::kNone:
      break;
  }
  state.skip = any_inactive(state, state.depth());
}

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
