// Operation compiler: turns the token list of one expression into operation
// records of the positional machine. Every token keeps its position; an
// operation names the positions of its operands and leaves its result in
// one of them. Brackets are compiled innermost first, and inside a bracket
// the operators are reduced in a fixed order of passes.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "input/expressions/expr_internal.h"
#include "messages.h"

namespace {

using namespace expr;

constexpr int32_t kNone = 1000;  // "first position" of an operand that was not found
constexpr int32_t kMatrixResultPositions = 11;

// An operand: first and last position of its extent and its value count.
struct Operand {
  int32_t first = kNone;
  int32_t last = 0;
  int32_t count = 0;
  bool found() const { return first != kNone; }
  int32_t span() const { return last - first; }
};

class Compiler {
 public:
  Compiler(std::span<double> values, std::span<int32_t> types, std::span<const int32_t> follow,
           std::span<int32_t> oper, int32_t& record_count, int32_t positions,
           std::span<const int32_t> offsets)
      : oper_(oper),
        records_(record_count),
        positions_(std::min(positions, kSlotPositions)),
        offsets_(offsets) {
    for (int32_t p = 1; p <= kSlotPositions; ++p) {
      t_[p] = types[p - 1];
      v_[p] = values[p - 1];
      // Literal numbers and parameters are known now; named quantities only
      // at evaluation time.
      known_[p] = t_[p] == kNumber || (t_[p] >= kConstant && follow[p - 1] != 2);
      variable_[p] = follow[p - 1] == 2;
    }
    t_[0] = 0;
    t_[kSlotPositions + 1] = 0;
  }

  void run() {
    records_ = 0;
    for (;;) {
      int32_t open = 0;
      for (int32_t p = positions_; p >= 1 && open == 0; --p)
        if (t_[p] == kOpen) open = p;
      if (open == 0) {
        compile_group(1, positions_, 0);
        break;
      }
      int32_t close = 0;
      for (int32_t p = open + 1; p <= positions_ && close == 0; ++p)
        if (t_[p] == kClose) close = p;
      if (close == 0) {
        compile_group(open + 1, positions_, 0);
        break;
      }
      t_[open] = kCompiledOpen;
      t_[close] = kCompiledClose;
      compile_group(open + 1, close - 1, open);
    }
    refuse_names_left();
  }

  int32_t value_count() const {
    int32_t n = 0;
    for (int32_t p = 1; p <= kSlotPositions; ++p) n += is_value(t_[p]) ? 1 : 0;
    return n;
  }
  void copy_back(std::span<double> values, std::span<int32_t> types) const {
    for (int32_t p = 1; p <= kSlotPositions; ++p) {
      types[p - 1] = t_[p];
      values[p - 1] = v_[p];
    }
  }

 private:
  // ---- Helpers ----------------------------------------------------------------------------
  static bool is_mark(int32_t code) { return code == kCompiledOpen || code == kCompiledClose; }
  static bool is_product(int32_t c) {
    return c == kTimes || c == kDivide || c == kTimesNegated || c == kDivideNegated;
  }
  // What may stand before the base of a power reduced early: an operator,
  // a separator, a comparison or a range.
  static bool is_power_prefix(int32_t c) {
    return c == kPlus || c == kMinus || is_product(c) || is_separator(c) || c == kRange ||
           (c >= kAnd && c <= kEqual);
  }

  void write(int32_t f1, int32_t f2, int32_t f3, int32_t code, int32_t f5, int32_t f6 = 0,
             int32_t f7 = 0, int32_t f8 = 0, int32_t f9 = 0, int32_t f10 = 0) {
    if (records_ >= kSlotRecords) fail(kMsgInvalidExpression);  // more records than a slot holds
    store_operation_long_(f1, f2, f3, f6, f7, f8, f9, f10, code, oper_, records_, 1, f5);
  }

  int32_t offset_of(int32_t code) const {
    const IdOffset kind = operation_info(code).offset;
    return kind == IdOffset::kNone ? 0 : offsets_[static_cast<size_t>(kind)];
  }

  // Next / previous non-empty position within [lo, hi]; 0 when none.
  int32_t next_filled(int32_t p, int32_t hi) const {
    for (int32_t q = p + 1; q <= hi; ++q)
      if (t_[q] != 0) return q;
    return 0;
  }
  int32_t previous_filled(int32_t p, int32_t lo) const {
    for (int32_t q = p - 1; q >= lo; --q)
      if (t_[q] != 0) return q;
    return 0;
  }
  // The 999 that closes the 998 at position p.
  int32_t matching_close(int32_t p) const {
    int32_t depth = 0;
    for (int32_t q = p; q <= kSlotPositions; ++q) {
      if (t_[q] == kCompiledOpen) ++depth;
      if (t_[q] == kCompiledClose && --depth == 0) return q;
    }
    return 0;
  }
  // Value positions in [lo, hi].
  int32_t values_in(int32_t lo, int32_t hi, int32_t* list = nullptr) const {
    int32_t n = 0;
    for (int32_t q = lo; q <= hi; ++q)
      if (is_value(t_[q])) {
        if (list != nullptr) list[n] = q;
        ++n;
      }
    return n;
  }

  Operand extent(int32_t start, int32_t limit) const {
    Operand o;
    parser_get_index_(std::span<const int32_t>(t_.data() + 1, kSlotPositions), start, limit,
                      o.first, o.last, o.count);
    return o;
  }

  void negate_position(int32_t p) {
    write(p, 0, p, kNegate, 0);
    v_[p] = -v_[p];
  }

  // "-" at minus followed by an operand: negates it now, unless a power
  // follows the operand (then the sign waits for the power). A name is left
  // to the name pass. Returns true when the "-" was used.
  bool apply_minus(int32_t minus, int32_t hi) {
    const int32_t q = next_filled(minus, hi);
    if (q == 0) return false;
    int32_t lo_value = q, hi_value = q;
    if (t_[q] == kCompiledOpen) {
      const int32_t close = matching_close(q);
      if (close == 0 || close > hi) return false;
      lo_value = q + 1;
      hi_value = close - 1;
      if (next_filled(close, hi) != 0 && t_[next_filled(close, hi)] == kPower) return false;
    } else if (!is_value(t_[q])) {
      return false;
    } else if (const int32_t after = next_filled(q, hi); after != 0 && t_[after] == kPower) {
      return false;
    }
    int32_t list[kSlotPositions];
    const int32_t n = values_in(lo_value, hi_value, list);
    if (n == 0) return false;
    for (int32_t k = 0; k < n; ++k) negate_position(list[k]);
    t_[minus] = 0;
    return true;
  }

  // The "-" that negates the item at p: the group starts with it, or it
  // follows a separator. 0 when none.
  int32_t negating_minus(int32_t p, int32_t lo) const {
    const int32_t m = previous_filled(p, lo);
    if (m == 0 || t_[m] != kMinus) return 0;
    const int32_t before = previous_filled(m, lo);
    return before == 0 || is_separator(t_[before]) ? m : 0;
  }

  // ---- The passes of one group -----------------------------------------------------------
  void compile_group(int32_t lo, int32_t hi, int32_t open) {
    powers(lo, hi);
    group_sign(lo, hi);
    element_picks(lo, hi);
    doubled_brackets(lo, hi);
    separator_signs(lo, hi);
    names(lo, hi);
    powers(lo, hi);
    group_sign(lo, hi);  // signs that waited for a power
    separator_signs(lo, hi);
    binary(lo, hi, true);
    binary(lo, hi, false);
    if (open != 0) argument_list_call(lo, hi, open);
  }

  // Passes 1 and 6: a ^ b at the start of the group or after an operator or
  // separator; chains reduce from the left.
  void powers(int32_t lo, int32_t hi) {
    int32_t seq[kSlotPositions + 2];
    int32_t n = 0;
    for (int32_t p = lo; p <= hi; ++p)
      if (t_[p] != 0 && !is_mark(t_[p])) seq[n++] = p;
    for (int32_t j = 0; j + 2 < n;) {
      const int32_t a = seq[j], op = seq[j + 1], b = seq[j + 2];
      const bool shape = is_value(t_[a]) && t_[op] == kPower && is_value(t_[b]);
      if (!shape || !(j == 0 || is_power_prefix(t_[seq[j - 1]]))) {
        ++j;
        continue;
      }
      write(a, b, a, kPower, 0);
      t_[a] = kNumber;
      v_[a] = 0.0;
      known_[a] = false;
      t_[op] = 0;
      t_[b] = 0;
      std::copy(seq + j + 3, seq + n, seq + j + 1);
      n -= 2;
    }
  }

  // Pass 2: a group that begins with "-".
  void group_sign(int32_t lo, int32_t hi) {
    const int32_t first = next_filled(lo - 1, hi);
    if (first != 0 && t_[first] == kMinus) apply_minus(first, hi);
  }

  // Pass 4: "-" right after "," or ";".
  void separator_signs(int32_t lo, int32_t hi) {
    for (int32_t p = lo; p <= hi; ++p) {
      if (t_[p] != kMinus) continue;
      const int32_t before = previous_filled(p, lo);
      if (before != 0 && is_separator(t_[before])) apply_minus(p, hi);
    }
  }

  // Pass 3: a parameter followed by a bracket holding one value: a number, a
  // named quantity, or the result of an operation, which may sit at the
  // position of a parameter or a named quantity that received it (%k + 1).
  void element_picks(int32_t lo, int32_t hi) {
    for (int32_t p = lo; p <= hi; ++p) {
      if (t_[p] < kConstant || variable_[p]) continue;
      const int32_t open = next_filled(p, hi);
      if (open == 0 || t_[open] != kCompiledOpen) continue;
      const int32_t close = matching_close(open);
      if (close == 0 || close > hi) continue;
      const int32_t index = next_filled(open, close - 1);
      if (index == 0 || !is_value(t_[index]) || next_filled(index, close - 1) != 0) continue;
      write(p, index, p, kElementPick, 0);
      t_[p] = kNumber;
      known_[p] = false;
      t_[open] = t_[index] = t_[close] = 0;
    }
  }

  // ((a, b)) becomes (a, b).
  void doubled_brackets(int32_t lo, int32_t hi) {
    const int32_t first = next_filled(lo - 1, hi);
    if (first == 0 || t_[first] != kCompiledOpen) return;
    const int32_t close = matching_close(first);
    if (close == 0 || close > hi || next_filled(close, hi) != 0) return;
    t_[first] = t_[close] = 0;
  }

  // ---- Pass 5: names followed by an operand ----------------------------------------------
  struct Argument {
    int32_t open = 0, close = 0;  // bracket positions, 0 for a bare value
    int32_t first = 0, last = 0;  // first and last value position
    int32_t count = 0;
    int32_t end = 0;  // last position of the operand
  };

  bool argument_after(int32_t p, int32_t hi, Argument& a) const {
    const int32_t q = next_filled(p, hi);
    if (q == 0) return false;
    if (t_[q] == kCompiledOpen) {
      a.open = q;
      a.close = matching_close(q);
      if (a.close == 0 || a.close > hi) return false;
      int32_t list[kSlotPositions];
      a.count = values_in(q + 1, a.close - 1, list);
      a.first = a.count > 0 ? list[0] : 0;
      a.last = a.count > 0 ? list[a.count - 1] : 0;
      a.end = a.close;
      return true;
    }
    if (!is_value(t_[q])) return false;
    a.first = a.last = a.end = q;
    a.count = 1;
    return true;
  }

  void names(int32_t lo, int32_t hi) {
    for (int32_t p = lo; p <= hi; ++p) {
      if (!is_name(t_[p])) continue;
      const Family family = operation_info(t_[p]).family;
      if (family == Family::kArgumentList || family == Family::kSmoothing ||
          family == Family::kNotCompiled || family == Family::kNone)
        continue;
      Argument a;
      const bool has_argument = argument_after(p, hi, a);
      if (family == Family::kNoArgument) {
        no_argument(p, lo, hi, has_argument ? &a : nullptr);
        continue;
      }
      if (!has_argument) continue;  // left in place; refused at the end
      int32_t minus = negating_minus(p, lo);
      const int32_t after = next_filled(a.end, hi);
      const bool power_follows = after != 0 && t_[after] == kPower;
      if (power_follows) minus = 0;  // the sign waits for the power
      switch (family) {
        case Family::kOneArgument:
          one_argument(p, a, minus);
          break;
        case Family::kVectorCall:
          vector_call(p, a, minus);
          break;
        case Family::kMatrix:
          matrix(p, a, minus);
          break;
        case Family::kMatmul:
          matmul(p, a, minus);
          break;
        default:
          break;
      }
    }
  }

  void one_argument(int32_t p, const Argument& a, int32_t minus) {
    const int32_t code = t_[p];
    if (a.count != 1) fail(kMsgInvalidExpression, operation_name(code), 1);
    const int32_t c = a.first;
    if (code == kOpSqrt && known_[c] && v_[c] < 0.0) fail(kMsgSquareRootOfNegative);
    write(c, 0, c, code, offset_of(code));
    v_[c] = compile_value(code, v_[c]);
    known_[c] = known_[c] && !operation_info(code).model_query;
    t_[c] = kNumber;
    t_[p] = 0;
    if (minus != 0) {
      negate_position(c);
      t_[minus] = 0;
    }
  }

  // rnd, we, wk, wi, amax, vmax_cfd: the result on the name's position; a
  // following bracket is not an argument and its content is dropped.
  void no_argument(int32_t p, int32_t lo, int32_t hi, const Argument* a) {
    const int32_t code = t_[p];
    // Values in a following bracket are gathered and dropped by the call.
    int32_t first = p, last = 0;
    if (a != nullptr && a->open != 0) {
      if (code == kOpVmaxCfd) fail(kMsgVmaxCfdTakesNoArguments);
      if (a->count > kMaxArguments) fail(kMsgInvalidExpression, operation_name(code), 1);
      if (a->count > 0) first = a->first, last = a->last;
      for (int32_t q = a->open + 1; q < a->close; ++q) t_[q] = 0;
    }
    write(first, last, p, code, 0);
    t_[p] = kNumber;
    v_[p] = 0.0;
    known_[p] = false;
    const int32_t after = next_filled(a != nullptr && a->open != 0 ? a->close : p, hi);
    const int32_t minus = negating_minus(p, lo);
    if (minus != 0 && !(after != 0 && t_[after] == kPower)) {
      negate_position(p);
      t_[minus] = 0;
    }
  }

  void vector_call(int32_t p, const Argument& a, int32_t minus) {
    const int32_t code = t_[p];
    if (a.count > kMaxArguments) fail(kMsgInvalidExpression, operation_name(code), 1);
    int32_t first = a.first, last = a.last;
    if (a.count == 0) {
      if (!is_python(code) || a.open == 0) fail(kMsgInvalidExpression, operation_name(code), 1);
      first = a.close;  // an empty Python call: its result takes the closing bracket
      last = a.open;
      t_[a.open] = 0;
    }
    if (code == kOpCross && a.count != 6) fail(kMsgCrossProductVectorLength);
    write(first, 0, first, code, 0, last, 0, 0, 0, minus != 0 ? 1 : 0);
    if (minus != 0) t_[minus] = 0;
    const double magnitude = std::fabs(v_[first]);
    t_[p] = 0;
    t_[first] = kNumber;
    known_[first] = false;
    if (code == kOpNormalize) {
      for (int32_t q = first; q <= last; ++q) known_[q] = false;
      v_[first] = magnitude;
      return;
    }
    const int32_t kept = code == kOpCross ? 3 : 1;
    for (int32_t q = first; q <= last; ++q) {
      if (q < first + kept) {
        t_[q] = kNumber;
        known_[q] = false;
      } else {
        t_[q] = 0;
      }
    }
    v_[first] = is_python(code) ? magnitude : 0.0;
  }

  // transp, inv: in place over the argument's values; rotmat: the 3x3 result
  // over the positions of its bracket.
  void matrix(int32_t p, const Argument& a, int32_t minus) {
    const int32_t code = t_[p];
    const int32_t negate = minus != 0 ? 1 : 0;
    if (code == kOpRotmat) {
      if (a.open == 0 || a.count != 4) fail(kMsgInvalidExpression, operation_name(code), 1);
      const int32_t from = a.open + 1, to = a.close - 1;
      if (to - from + 1 < kMatrixResultPositions) fail(kMsgInvalidExpression, "rotmat", 1);
      write(from, from, to, code, 0, 0, 0, 0, 0, negate);
      int32_t layout[kSlotPositions];
      int32_t n = 0;
      parser_matmul_msize_(3, 3, n, layout);
      for (int32_t q = from; q <= to; ++q) {
        t_[q] = q - from < n ? layout[q - from] : 0;
        known_[q] = false;
      }
    } else {
      if (a.count != 4 && a.count != 9) fail(kMsgInvalidExpression, operation_name(code), 1);
      write(a.first, a.first, a.last, code, 0, 0, 0, code == kOpTransp ? a.count : 0, 0, negate);
      for (int32_t q = a.first; q <= a.last; ++q) known_[q] = false;
    }
    if (minus != 0) t_[minus] = 0;
    t_[p] = 0;
  }

  void matmul(int32_t p, const Argument& a, int32_t minus) {
    if (a.open == 0) fail(kMsgInvalidExpression, "matmul", 1);
    const Operand left = extent(a.open + 1, a.close - 1);
    const Operand right = left.found() ? extent(left.last + 1, a.close - 1) : Operand{};
    int32_t layout[kSlotPositions];
    int32_t n = 0;
    if (left.found() && right.found()) parser_matmul_msize_(left.count, right.count, n, layout);
    if (n == 0 || n > right.last - left.first + 1) fail(kMsgInvalidExpression, "matmul", 1);
    write(left.first, left.first, left.last, kOpMatmul, 0, right.first, right.last, left.count,
          right.count, minus != 0 ? 1 : 0);
    for (int32_t q = left.first; q <= right.last; ++q) {
      t_[q] = q - left.first < n ? layout[q - left.first] : 0;
      known_[q] = false;
    }
    if (minus != 0) t_[minus] = 0;
    t_[p] = 0;
  }

  // ---- Passes 7 and 8: products, then sums ------------------------------------------------
  void binary(int32_t lo, int32_t hi, bool products) {
    for (int32_t p = lo; p <= hi; ++p) {
      const int32_t code = t_[p];
      const bool sum = code == kPlus || code == kMinus;
      if (products ? !is_product(code) : !sum) continue;
      if (sum && (p == next_filled(lo - 1, hi) || next_filled(p, hi) == 0)) continue;
      const Operand left = extent(p - 1, lo);
      const Operand right = extent(p + 1, hi);
      if (!left.found() || !right.found()) fail(kMsgInvalidOperation);
      if (sum && left.count >= 2 && right.count >= 2 && left.count != right.count)
        fail(kMsgAddSubtractVectorLength);
      if (products && left.count >= 2 && right.count >= 2) fail(kMsgInvalidOperation);
      const bool keeps_left_order = code == kMinus || code == kDivide || code == kDivideNegated;
      bool left_receives;
      bool reversed = false;
      if (left.count >= 2 && right.count == 1) {
        left_receives = true;
      } else if (left.count == 1 && right.count >= 2) {
        left_receives = false;
        reversed = keeps_left_order;  // scalar - vector, scalar / vector
      } else {
        left_receives = left.span() >= right.span() || keeps_left_order;
      }
      const Operand& receiving = left_receives ? left : right;
      const Operand& other = left_receives ? right : left;
      write(left.first, receiving.first, receiving.last, code, 0, other.first, other.last,
            sum ? receiving.count : 0, sum ? other.count : 0, reversed ? 1 : 0);
      for (int32_t q = other.first; q <= other.last; ++q) t_[q] = 0;
      for (int32_t q = receiving.first; q <= receiving.last; ++q) known_[q] = false;
      t_[p] = 0;
    }
  }

  // ---- Pass 9: the group is the argument list of the name before it ----------------------
  void argument_list_call(int32_t lo, int32_t hi, int32_t open) {
    const int32_t n = previous_filled(open, 1);
    if (n == 0 || !is_name(t_[n])) return;
    const int32_t code = t_[n];
    const Family family = operation_info(code).family;
    if (family != Family::kArgumentList && family != Family::kSmoothing) return;
    for (int32_t q = lo; q <= hi; ++q)
      if (!(t_[q] == 0 || is_value(t_[q]) || t_[q] == kComma || is_mark(t_[q])))
        fail(kMsgInvalidExpression, operation_name(code), 1);
    int32_t list[kSlotPositions];
    const int32_t count = values_in(lo, hi, list);
    if (count > kMaxArguments) fail(kMsgInvalidExpression, operation_name(code), 1);
    if (family == Family::kSmoothing) {
      if (count != 3) fail(kMsgInvalidExpression, operation_name(code), 1);
      write(list[0], list[2], list[2], code, 0);
      for (int32_t q = lo; q <= hi; ++q)
        if (q != list[2] && (is_value(t_[q]) || t_[q] == kComma)) t_[q] = 0;
      t_[list[2]] = kNumber;
      known_[list[2]] = false;
      t_[n] = 0;
      return;
    }
    const int32_t first = count > 0 ? list[0] : n;
    const int32_t last = count > 0 ? list[count - 1] : n;
    write(first, last, n, code, offset_of(code));
    for (int32_t q = lo; q <= hi; ++q)
      if (is_value(t_[q]) || t_[q] == kComma) t_[q] = 0;
    t_[n] = kNumber;
    v_[n] = 0.0;
    known_[n] = false;
  }

  // A name that never met its operand ("max t", "sin" alone) would be
  // dropped silently from the result: it is refused instead.
  void refuse_names_left() const {
    for (int32_t p = 1; p <= kSlotPositions; ++p)
      if (is_name(t_[p]) && t_[p] != kOpFld) fail(kMsgInvalidExpression, operation_name(t_[p]), 1);
  }

  // Compile-time value of a one-argument result (only known values matter:
  // they feed the square-root check); the trigonometric names give 1.
  static double compile_value(int32_t code, double x) {
    constexpr int32_t kTrigonometric[] = {200, 201, 252, 257, 258, 259,
                                          273, 274, 275, 276, 277, 278};
    if (std::find(std::begin(kTrigonometric), std::end(kTrigonometric), code) !=
        std::end(kTrigonometric))
      return 1.0;
    switch (code) {
      case 202:
        return std::exp(x);
      case 216:
        return std::copysign(1.0, x);
      case 217:
        return x >= 0.0 ? 1.0 : 0.0;
      case 218:
        return x > 0.0 ? std::log(x) : 0.0;
      case 219:
        return std::fabs(x);
      case 220:
        return std::erf(x);
      case 227:
        return x > 0.0 ? std::sqrt(x) : 0.0;
      case 236:
        return std::tanh(x);
      case 260:
        return std::floor(x);
      case 261:
        return std::round(x);
      case 279:
        return x > 0.0 ? std::log10(x) : 0.0;
      case 304:
        return std::ceil(x);
      default:
        return 0.0;
    }
  }

  std::array<int32_t, kSlotPositions + 2> t_{};
  std::array<double, kSlotPositions + 2> v_{};
  std::array<bool, kSlotPositions + 2> known_{};
  std::array<bool, kSlotPositions + 2> variable_{};
  std::span<int32_t> oper_;
  int32_t& records_;
  int32_t positions_;
  std::span<const int32_t> offsets_;
};

}  // namespace

void store_operation_(int32_t f1, int32_t f2, int32_t f3, int32_t code, std::span<int32_t> oper,
                      int32_t& record_count, int32_t write_flag, int32_t f5) {
  store_operation_long_(f1, f2, f3, 0, 0, 0, 0, 0, code, oper, record_count, write_flag, f5);
}

void store_operation_long_(int32_t f1, int32_t f2, int32_t f3, int32_t f6, int32_t f7, int32_t f8,
                           int32_t f9, int32_t f10, int32_t code, std::span<int32_t> oper,
                           int32_t& record_count, int32_t write_flag, int32_t f5) {
  if (write_flag == 0) return;
  if (record_count >= kSlotRecords) fail(kMsgInvalidExpression);
  ++record_count;
  int32_t* r = oper.data() + static_cast<size_t>(kOperationWords) * (record_count - 1);
  const int32_t words[kOperationWords] = {f1, f2, f3, code, f5, f6, f7, f8, f9, f10};
  std::copy(words, words + kOperationWords, r);
}

int32_t parser_get_index_(std::span<const int32_t> types, int32_t start, int32_t limit,
                          int32_t& first, int32_t& last, int32_t& count) {
  first = kNone;
  last = 0;
  count = 0;
  int32_t depth = 0;
  const int32_t step = limit >= start ? 1 : -1;
  const auto type = [&](int32_t p) {
    return p >= 1 && p <= static_cast<int32_t>(types.size()) ? types[p - 1] : 0;
  };
  for (int32_t p = start; step > 0 ? p <= limit : p >= limit; p += step) {
    const int32_t t = type(p);
    if (t == 0) continue;
    if (is_value(t)) {
      ++count;
      first = std::min(first, p);
      last = std::max(last, p);
      continue;
    }
    if (is_separator(t)) {
      if (depth > 0 || count == 0) continue;
      break;
    }
    if (t == kCompiledOpen || t == kCompiledClose) {
      const bool opening = step > 0 ? t == kCompiledOpen : t == kCompiledClose;
      depth = std::max(depth + (opening ? 1 : -1), 0);
      if (depth == 0 && count > 0) break;
      continue;
    }
    break;
  }
  if (step > 0 && count > 0 && last + 1 <= static_cast<int32_t>(types.size()) &&
      type(last + 1) == 0)
    ++last;
  return depth;
}

void parser_matmul_msize_(int32_t left, int32_t right, int32_t& size_code,
                          std::span<int32_t> layout) {
  std::fill(layout.begin(), layout.begin() + std::min<size_t>(layout.size(), kSlotPositions), 0);
  // Shapes by value count: 2 and 3 vectors, 4 a 2x2 and 9 a 3x3 matrix.
  struct Product {
    int32_t left, right, positions;
  };
  constexpr Product kProducts[] = {{2, 2, 5},  {2, 4, 2}, {4, 2, 2}, {4, 4, 5},
                                   {3, 3, 11}, {3, 9, 3}, {9, 3, 3}, {9, 9, 11}};
  size_code = 0;
  for (const Product& p : kProducts)
    if (p.left == left && p.right == right) size_code = p.positions;
  for (int32_t k = 0; k < size_code; ++k) layout[k] = kNumber;
  if (size_code == 5) layout[2] = kSemicolon;
  if (size_code == 11) layout[3] = layout[7] = kSemicolon;
}

void init_function_stack_2_(std::span<double> values, std::span<int32_t> types,
                            std::span<const int32_t> follow, std::span<int32_t> oper,
                            int32_t& length, int32_t& record_count, int32_t positions,
                            std::span<const int32_t> id_offsets) {
  Compiler compiler(values, types, follow, oper, record_count, positions, id_offsets);
  compiler.run();
  compiler.copy_back(values, types);
  length = record_count;
  evaluator_word(kCompiledValueCount) = compiler.value_count();
}
