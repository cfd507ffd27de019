// Tokenizer of the expression language: splits a column range of one text
// line into at most 100 tokens, works out the expression's context level and
// state arguments, registers Python references, and rewrites IDs in the text
// by the ID offsets of the include file the line came from.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "database.h"
#include "input/expressions/expr_internal.h"
#include "messages.h"
#include "python_engine.h"
#include "util.h"

namespace {

using namespace expr;

// Walks the columns of one text line and writes one entry per token into the caller's parallel
// arrays. parse_logical_expression_ clears the outputs, checks the range and starts a Tokenizer,
// whose scan handles one token at a time and returns the column to go on from. Tokens raise the
// level, names may also set state flags and global request words, and some leave an ID offset
// pending for the next number. Rewritten IDs gather in a copy that reaches the text only at the
// end. Faults go to fail, which does not return.
constexpr double kPi = 3.14159265359;
// Only python_reference uses this: a "(" more than 39 columns after the start of the name is not
// seen.
constexpr int32_t kWindow = 40;            // characters looked at from a column
// "!" of "!=" ends a name too.
constexpr std::string_view kDelimiters = " !&()*+,-/;<=>[]^|";

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

class Tokenizer {
 public:
  Tokenizer(int32_t start, int32_t end, std::span<int32_t> codes, std::span<int32_t> ivals,
            std::span<double> rvals, std::span<int32_t> follow, int32_t& count,
            std::span<char> text, int32_t& level, std::span<int32_t> state_flags,
            int32_t static_curves, std::span<const int32_t> id_offsets, int32_t apply_id_offsets)
      : start_(start),
        end_(end),
        codes_(codes),
        ivals_(ivals),
        rvals_(rvals),
        follow_(follow),
        count_(count),
        text_(text),
        level_(level),
        state_flags_(state_flags),
        static_curves_(static_curves),
        id_offsets_(id_offsets),
        apply_(apply_id_offsets) {}

  void run() {
    // Taken before the quotes are blanked, so the copy written back below still contains them.
    copy_ = std::string(text_.data(), text_.size());
    if (ig(kQuoteBlanking) == 1) blank_quotes();
    int32_t i = start_;
    while (i <= end_) i = scan(i);
    // Waits until the scan is over, because the scan reads text_ by its original columns.
    if (apply_ == 1)
      std::copy(copy_.begin() + (start_ - 1), copy_.begin() + end_, text_.begin() + (start_ - 1));
    if (open_ != close_) fail(kMsgUnbalancedParentheses, view(), unbalanced_column());
  }

 private:
  // Columns count from 1. Outside the range a blank is returned, so looking ahead from the last
  // column needs no check.
  char at(int32_t c) const { return c >= start_ && c <= end_ ? text_[c - 1] : ' '; }
  bool delimiter_at(int32_t c) const {
    return c > end_ || kDelimiters.find(text_[c - 1]) != std::string_view::npos;
  }
  // Starts at column 1 of the line, not at start_, so that columns need no conversion in the
  // readers and messages.
  std::string_view view() const { return {text_.data(), static_cast<size_t>(end_)}; }
  [[noreturn]] void invalid(int32_t column) const { fail(kMsgInvalidExpression, view(), column); }

  // Double-quoted stretches of the range become blanks (table rows).
  void blank_quotes() {
    bool inside = false;
    for (int32_t c = start_; c <= end_; ++c) {
      const bool quote = text_[c - 1] == '"';
      // Runs before the toggle, so the closing quote is blanked too. Blanks replace the characters
      // one for one, which keeps the columns.
      if (quote || inside) text_[c - 1] = ' ';
      if (quote) inside = !inside;
    }
  }

  void raise_level(int32_t level) { level_ = std::max(level_, level); }

  // The bracket that is left over: the last one still open when more were
  // opened than closed, else the first one closed without an open one.
  int32_t unbalanced_column() const {
    // For "((1)" the bracket at column 1 is left over; for "(1))" it is the one at column 4.
    if (open_ > close_ && !unmatched_.empty()) return unmatched_.back();
    return excess_close_ != 0 ? excess_close_ : start_;
  }

  int32_t push(int32_t code, int32_t column, double real = 0.0) {
    // Tested before anything is written, since t_token_columns also has just kSlotPositions
    // entries.
    if (count_ >= kSlotPositions) invalid(column);  // more tokens than a slot holds
    codes_[count_] = code;
    rvals_[count_] = real;
    t_token_columns[static_cast<size_t>(count_)] = column;
    ++count_;
    // The zero-based index of the new token, with which entity and parameter fill ivals_ and
    // follow_.
    return count_ - 1;
  }

  int32_t scan(int32_t i) {
    const char ch = text_[i - 1];
    const char next = at(i + 1);
    if (ch == '(' || ch == '[') {
      push(kOpen, i);
      ++open_;
      unmatched_.push_back(i);
      return i + 1;
    }
    if (ch == ')' || ch == ']') {
      push(kClose, i);
      ++close_;
      if (!unmatched_.empty())
        unmatched_.pop_back();
      else if (excess_close_ == 0)
        excess_close_ = i;
      return i + 1;
    }
    // Has to precede the one-character test, or "<=" would become "<" followed by "=".
    if (int32_t code = two_character_comparison(ch, next); code != 0) {
      push(code, i);
      raise_level(1);
      return i + 2;
    }
    if (int32_t code = one_character_comparison(ch); code != 0) {
      push(code, i);
      raise_level(1);
      return i + 1;
    }
    // Comes before the names, so no built-in name can begin with one of these capitals.
    if (ch == 'G' || ch == 'P' || ch == 'N') return entity(i, ch, next);
    // A sign is a token of its own: "-3" gives kMinus and then the number 3.
    if (int32_t width = arithmetic(i, ch, next); width != 0) return i + width;
    // The digits follow "/" in the character set, so ".5" starts a number here; ".." was already
    // taken by arithmetic.
    if (is_digit(ch) || (ch == '.' && next > '/')) return number(i);
    if (ch == '%') return parameter(i);
    if (is_letter(ch)) {
      if (int32_t resume = python_reference(i); resume != 0) return resume;
      if (int32_t resume = builtin_name(i); resume != 0) return resume;
    }
    if (ch == ' ' || ch == '\t') return i + 1;
    invalid(i);
  }

  static int32_t two_character_comparison(char a, char b) {
    if (a == '&' && b == '&') return kAnd;
    if (a == '|' && b == '|') return kOr;
    if (a == '!' && b == '=') return kNotEqual;
    if (a == '<' && b == '=') return kLessEqual;
    if (a == '>' && b == '=') return kGreaterEqual;
    if (a == '=' && b == '=') return kEqual;
    return 0;
  }
  static int32_t one_character_comparison(char a) {
    switch (a) {
      case '|':
        return kOr;
      case '=':
        return kAssignEqual;
      case '>':
        return kGreater;
      case '<':
        return kLess;
      default:
        return 0;
    }
  }

  // G, PS, P, NS, N followed by an unsigned ID.
  int32_t entity(int32_t i, char ch, char next) {
    int32_t code = kGeometryRef, width = 1;
    if (ch == 'P') {
      code = next == 'S' ? kPartSetRef : kPartRef;
      width = next == 'S' ? 2 : 1;
    } else if (ch == 'N') {
      code = next == 'S' ? kNodeSetRef : kNodeRef;
      width = next == 'S' ? 2 : 1;
    }
    const int32_t k = push(code, i);
    raise_level(1);
    int32_t column = i + width;
    int32_t id = 0;
    read_integer_from_string_(view(), column, end_, id);
    ivals_[k] = id;
    // The reader leaves column on the last character it took. For "PS12" at column 5 it starts at
    // 7, ends at 8, and the scan resumes at 9.
    return column + 1;
  }

  // + - *- * /- / ^ .. , ; : the width taken, 0 for none.
  int32_t arithmetic(int32_t i, char ch, char next) {
    int32_t code = 0, width = 1;
    switch (ch) {
      case '+':
        code = kPlus;
        break;
      case '-':
        code = kMinus;
        break;
      case '*':
        // Folds the sign into the operator: "2*-3" becomes 2, kTimesNegated, 3, without two
        // operators in a row.
        code = next == '-' ? kTimesNegated : kTimes;
        width = next == '-' ? 2 : 1;
        break;
      case '/':
        code = next == '-' ? kDivideNegated : kDivide;
        width = next == '-' ? 2 : 1;
        break;
      case '^':
        code = kPower;
        break;
      case '.':
        if (next != '.') return 0;
        code = kRange;
        width = 2;
        break;
      case ',':
        code = kComma;
        break;
      case ';':
        code = kSemicolon;
        break;
      default:
        return 0;
    }
    push(code, i);
    if (code == kRange || code == kComma || code == kSemicolon) raise_level(1);
    return width;
  }

  int32_t number(int32_t i) {
    int32_t column = i, error = 0;
    double value = 0.0;
    read_real_from_string_(view(), column, end_, value, error);
    if (error != 0) invalid(i);
    // Pushed before the offset is applied, so the token keeps the ID as written and only the copy
    // of the text changes.
    push(kNumber, i, value);
    if (pending_ != IdOffset::kNone) {
      const int32_t offset = id_offsets_[static_cast<size_t>(pending_)];
      if (apply_ == 1 && offset != 0) {
        std::span<char> copy(copy_.data(), copy_.size());
        // shift_ converts columns of text_ into columns of the copy, where earlier rewrites may
        // have moved the characters.
        adjust_string_offset_(copy, end_, i + shift_, column + shift_, shift_, value, offset);
      }
      // Cleared even when nothing was rewritten, so only the first number after a name counts as
      // its ID.
      pending_ = IdOffset::kNone;
    }
    return column + 1;
  }

  int32_t parameter(int32_t i) {
    int32_t column = i, index = 0;
    get_variable_id_(view(), column, end_, index, 1);
    // The parameter's index is carried in the code itself, on top of kNumber.
    const int32_t k = push(kNumber + index, i);
    follow_[k] = at(column + 1) == '(' ? 1 : 0;
    return column + 1;
  }

  // module.function( ... ): the id of the function with the script engine;
  // 0 when the text at i is no Python reference.
  int32_t python_reference(int32_t i) {
    const int32_t window_end = std::min(end_, i + kWindow - 1);
    const std::string_view window(text_.data() + (i - 1), static_cast<size_t>(window_end - i + 1));
    const size_t dot = window.find('.');
    const size_t open = window.find('(');
    // Both characters must lie in the window, the dot first; otherwise the text is left to the
    // built-in names.
    if (dot == std::string_view::npos || open == std::string_view::npos || open < dot) return 0;
    const int32_t open_column = i + static_cast<int32_t>(open);
    bool closed = false;
    for (int32_t c = open_column + 1; c <= end_ && !closed; ++c) closed = text_[c - 1] == ')';
    if (!closed) return 0;
    std::string_view name = window.substr(0, open);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    int32_t id = 0, refused = 1;
    python_engine_get_id_(name, id, refused);
    python_engine_record_reference_(name);
    if (refused != 0) return 0;
    // Only the deck's own modules may be called.
    if (python_engine_has_module_(name.substr(0, name.find('.'))) == 0) invalid(i);
    push(kPythonBase + id, i);
    python_engine_mark_expression_reference_();
    // Resumes on the "(" itself, so that the next scan pushes it and counts it.
    return open_column;
  }


  // Built-in names from 10 characters down to 1; 0 when none matches.
  int32_t builtin_name(int32_t i) {
    // 10 is the length of the longest name, lognorminv. A longer one added to kNames would never
    // match unless this bound grows too.
    for (int32_t length = 10; length >= 1; --length) {
      if (i + length - 1 > end_ || !delimiter_at(i + length)) continue;
      const std::string_view candidate(text_.data() + (i - 1), static_cast<size_t>(length));
      const BuiltinName* name = find_builtin_name(candidate);
      if (name == nullptr) continue;
      apply_name(*name, i);
      return i + length;
    }
    return 0;
  }

  void apply_name(const BuiltinName& name, int32_t i) {
    double value = 0.0;
    if (name.name == "pi") value = kPi;
    // The code test keeps out names such as rate, which also begin with r. r3 reads the word
    // kRepeatCycleFirst + 2.
    if (name.code == kNumber && name.name[0] == 'r')
      value = ig(kRepeatCycleFirst + (name.name[1] - '1'));
    push(name.code, i, value);
    // With static curves, crv and fcn leave the level alone; otherwise they raise it to 2.
    if (!(name.static_curve && static_curves_ != 0)) raise_level(name.level);
    switch (name.effect) {
      case kEffectStateFlag1:
        state_flags_[0] = 1;
        break;
      case kEffectStateFlag2:
        state_flags_[1] = 1;
        break;
      case kEffectStateFlag3:
        state_flags_[2] = 1;
        break;
      case kEffectParticleLoads:
        ig(kNodeParticleLoadMode) = 1;
        break;
      case kEffectElementDamage:
        ig(kElementDamageNeeded) = 1;
        break;
      case kEffectMaxAcceleration:
        ig(kLargestAccelerationRequest) = 1;
        break;
      case kEffectSectionQuery:
        // The sections are then summed every cycle, not only at ASCII times.
        ig(kSectionQuery) = 1;
        break;
      case kEffectNone:
        break;
    }
    // A name without an offset does not cancel one still pending from an earlier name.
    if (name.offset != IdOffset::kNone) pending_ = name.offset;
  }

  int32_t start_, end_;
  std::span<int32_t> codes_, ivals_;
  std::span<double> rvals_;
  std::span<int32_t> follow_;
  int32_t& count_;
  std::span<char> text_;
  int32_t& level_;
  std::span<int32_t> state_flags_;
  int32_t static_curves_;
  std::span<const int32_t> id_offsets_;
  int32_t apply_;
  std::string copy_;  // working copy in which IDs are rewritten
  int32_t open_ = 0, close_ = 0, shift_ = 0;
  std::vector<int32_t> unmatched_;  // columns of the brackets still open
  int32_t excess_close_ = 0;        // column of the first bracket closed without an open one
  IdOffset pending_ = IdOffset::kNone;
};

}  // namespace

void parse_logical_expression_(int32_t start, int32_t end, std::span<int32_t> codes,
                               std::span<int32_t> ivals, std::span<double> rvals,
                               std::span<int32_t> follow, int32_t& count, std::span<char> text,
                               int32_t& level, std::span<int32_t> state_flags,
                               int32_t static_curves, std::span<const int32_t> id_offsets,
                               int32_t apply_id_offsets) {
  // All positions are cleared, even for an empty range, so no codes of a longer earlier expression
  // remain. ivals and rvals are not cleared; an ivals entry has meaning only for an entity token.
  std::fill(codes.begin(), codes.begin() + kSlotPositions, 0);
  std::fill(follow.begin(), follow.begin() + kSlotPositions, 0);
  t_token_columns.fill(0);
  count = 0;
  level = 0;
  // Keeps the scan inside the text when the caller passes a wider column range.
  end = std::min<int32_t>(end, static_cast<int32_t>(text.size()));
  if (start < 1) fail(kMsgInvalidExpression, std::string_view(text.data(), std::max(end, 0)), 1);
  // An empty range is no fault: it returns zero tokens and level 0.
  if (end < start) return;
  Tokenizer(start, end, codes, ivals, rvals, follow, count, text, level, state_flags, static_curves,
            id_offsets, apply_id_offsets)
      .run();
}
