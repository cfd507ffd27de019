// Compilation of an expression text into a function slot: tokens, sign and
// negative-number normalisation, room for the rotation matrix, expansion of
// parameter references, the stored symbolic list, and the compile-time copy
// handed to the operation compiler.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "database.h"
#include "include_transform.h"
#include "input/expressions/expr_internal.h"
#include "messages.h"
#include "units_system.h"
#include "util.h"

namespace {

using namespace expr;

// Positions the rotation matrix result needs in front of its arguments: an
// axis of three values and an angle take seven positions, the 3x3 result 11.
constexpr int32_t kRotmatRoom = 4;

// Parallel arrays, one entry per token, with count entries in use. A follow flag of 1 marks a
// parameter with an index expression after it. Entries past count must stay empty, because
// last_token searches from the end of the arrays and not from count.
struct TokenList {
  std::array<int32_t, kSlotPositions> code{};
  std::array<int32_t, kSlotPositions> ival{};
  std::array<double, kSlotPositions> rval{};
  std::array<int32_t, kSlotPositions> follow{};
  std::array<int32_t, kSlotPositions> column{};  // text column of the token, for messages
  int32_t count = 0;
};

// The text shown with messages about the list.
std::string_view g_text;

[[noreturn]] void too_long() {
  fail(kMsgInvalidExpression, g_text, 1);
}

// The capacity check comes before the first write, so a list that grows during expansion ends in a
// message and not in a write past the arrays.
void append(TokenList& list, int32_t code, int32_t ival, double rval, int32_t follow,
            int32_t column) {
  if (list.count >= kSlotPositions) too_long();
  list.code[list.count] = code;
  list.ival[list.count] = ival;
  list.rval[list.count] = rval;
  list.follow[list.count] = follow;
  list.column[list.count] = column;
  ++list.count;
}

// ---- Parameter store access -------------------------------------------------------------
int32_t parameter_size(int32_t i) {
  return db_at(slot::ip_parm_size, i);
}
int32_t parameter_rows(int32_t i) {
  return db_at(slot::ip_parm_nrow, i);
}
double parameter_raw(int32_t i, int32_t k) {
  // Parameters and elements both count from 1, and each parameter owns a block of
  // kParameterValueSlots values: element 2 of parameter 3 is at 2 * kParameterValueSlots + 2.
  return db_at(slot::ip_parm_value, static_cast<int64_t>(kParameterValueSlots) * (i - 1) + k);
}
// Element k of parameter i in the model's unit system.
double parameter_converted(int32_t i, int32_t k) {
  // Two words per parameter, the quantity and then the unit system; parameter 3 uses words 5 and
  // 6. Quantity 0 means that the value is returned unconverted.
  const int32_t quantity = db_at(slot::ip_parm_unit, 2LL * (i - 1) + 1);
  const int32_t system = db_at(slot::ip_parm_unit, 2LL * (i - 1) + 2);
  const double value = parameter_raw(i, k);
  return quantity != 0 ? convert_between_unit_systems_(value, quantity, system) : value;
}
// Names are stored one character per integer word. A zero word or the full width ends the name,
// and trailing blanks are dropped.
std::string parameter_name(int32_t i) {
  std::string name;
  for (int32_t k = 1; k <= kParameterNameWidth; ++k) {
    const int32_t c =
        db_at(slot::ip_parm_name, static_cast<int64_t>(kParameterNameWidth) * (i - 1) + k);
    if (c == 0) break;
    name.push_back(static_cast<char>(c));
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}
[[noreturn]] void undefined_element(int32_t i) {
  const std::string name = parameter_name(i);
  fail(kMsgUndefinedVariable, name.empty() ? std::string_view(" ") : std::string_view(name), 1);
}

// ---- Slot arrays ------------------------------------------------------------------------
void ensure_capacity(slot::I k, int64_t words) {
  // Grows by the shortfall only; an array that is already large enough is left alone.
  const int64_t have = db_capacity(kPoolI, k);
  if (have < words) db_expand(k, words - have);
}
// Slots count from 1, so slot s needs s whole blocks in each array. Must run before store_in_slot
// and the operation compiler write to the slot. The real values live in another pool and are
// therefore checked separately.
void ensure_slot(int32_t s) {
  ensure_capacity(slot::ip_function_type, static_cast<int64_t>(kSlotPositions) * s);
  ensure_capacity(slot::ip_function_ival, static_cast<int64_t>(kSlotPositions) * s);
  ensure_capacity(slot::ip_function_oper, static_cast<int64_t>(kSlotOperationWords) * s);
  ensure_capacity(slot::ip_function_length, s);
  const int64_t have = db_capacity(kPoolR, slot::ip_function_rval);
  if (have < static_cast<int64_t>(kSlotPositions) * s)
    db_expand(slot::ip_function_rval, static_cast<int64_t>(kSlotPositions) * s - have);
}

// ---- Normalisation steps ----------------------------------------------------------------

// ", - number" becomes ", -number" (tested on the list as it came).
TokenList merge_negative_numbers(const TokenList& in) {
  // Only a minus directly after a comma is a sign here: "f(1, - 2)" becomes "f(1, -2)", while "3 -
  // 2" keeps its operator. The merged number takes the column of the minus, so messages point at
  // the start of the value.
  TokenList out;
  for (int32_t k = 0; k < in.count; ++k) {
    if (in.code[k] == kComma && k + 2 < in.count && in.code[k + 1] == kMinus &&
        in.code[k + 2] == kNumber) {
      append(out, kComma, in.ival[k], in.rval[k], 0, in.column[k]);
      append(out, kNumber, -in.ival[k + 2], -in.rval[k + 2], 0, in.column[k + 1]);
      k += 2;
      continue;
    }
    append(out, in.code[k], in.ival[k], in.rval[k], in.follow[k], in.column[k]);
  }
  return out;
}

// Empty positions after the bracket that opens the arguments of every rotmat.
void make_rotmat_room(TokenList& list) {
  // The count is read anew on each pass and the tokens move to the right, so a further rotmat,
  // nested or later, is still met at its new position.
  for (int32_t p = 0; p < list.count; ++p) {
    if (list.code[p] != kOpRotmat) continue;
    // Position p + 1 holds the opening bracket. For rotmat at 0 the arguments move from position 2
    // to 6 and positions 2 to 5 become empty.
    const int32_t from = p + 2;
    if (list.count + kRotmatRoom > kSlotPositions) too_long();
    // Runs from the end backwards because source and target overlap; a forward copy would
    // overwrite tokens not yet moved.
    for (int32_t k = list.count - 1; k >= from; --k) {
      list.code[k + kRotmatRoom] = list.code[k];
      list.ival[k + kRotmatRoom] = list.ival[k];
      list.rval[k + kRotmatRoom] = list.rval[k];
      list.follow[k + kRotmatRoom] = list.follow[k];
      list.column[k + kRotmatRoom] = list.column[k];
    }
    for (int32_t k = from; k < from + kRotmatRoom && k < kSlotPositions; ++k)
      list.code[k] = list.ival[k] = list.follow[k] = 0, list.rval[k] = 0.0;
    list.count += kRotmatRoom;
  }
}

// Joins adjacent signs in place: "5 - - 3" becomes "5 +", an empty position and "3". The result of
// one pair enters the next, so "+ - -" ends as a single plus. Cleared positions stay in the list,
// and positions and columns keep their match.
void merge_sign_pairs(TokenList& list) {
  for (int32_t k = 0; k + 1 < list.count; ++k) {
    int32_t& a = list.code[k];
    int32_t& b = list.code[k + 1];
    if (a == kPlus && b == kPlus)
      b = kEmpty;
    else if (a == kPlus && b == kMinus)
      a = kEmpty;
    else if (a == kMinus && b == kPlus)
      b = kEmpty;
    else if (a == kMinus && b == kMinus)
      a = kPlus, b = kEmpty;
  }
}

// Number of positions up to the last one that is not empty; 0 for an empty list.
int32_t last_token(const TokenList& list) {
  int32_t n = kSlotPositions;
  while (n > 0 && list.code[n - 1] == kEmpty) --n;
  return n;
}

// Element number of %name(X) from the index token X.
int32_t index_value(const TokenList& list, int32_t k) {
  // The index is a literal number or the first element of a parameter, taken as stored without
  // unit conversion. It is rounded, so 2.6 selects element 3. An index parameter is marked as used
  // here because its token is cleared afterwards and compile_time_copy no longer sees it.
  double value = 0.0;
  if (list.code[k] == kNumber) {
    value = list.rval[k];
  } else if (list.code[k] > kNumber) {
    const int32_t j = list.code[k] - kNumber;
    value = parameter_raw(j, 1);
    db_at(slot::ip_parm_used, j) = 1;
  } else {
    fail(kMsgInvalidExpression, g_text, 1);  // the index is no number or parameter
  }
  return static_cast<int32_t>(std::lround(value));
}

// A vector or matrix parameter written whole: its elements row by row
// between 998 and 999, rows separated by ";".
void expand_parameter(TokenList& out, int32_t i, const TokenList& in, int32_t p, int32_t level) {
  const int32_t n = parameter_size(i);
  const int32_t at = in.column[p];
  // A parameter without values still gets a token. compile_time_copy then finds element 1 beyond
  // size 0 and reports the parameter as undefined.
  if (n == 0) {
    append(out, element_code(i, 1), in.ival[p], in.rval[p], 0, at);
    return;
  }
  // Six values in two rows give three columns. With the brackets, one row separator and the empty
  // position before the closing bracket that takes 10 positions; a single value takes one and has
  // no brackets.
  const int32_t size = std::min(n, kParameterValueSlots);
  const int32_t rows = std::max(parameter_rows(i), 1);
  const int32_t columns = size / rows;
  if (size > 1) append(out, kCompiledOpen, 0, 0.0, 0, at);
  int32_t z = 0;
  for (int32_t r = 0; r < rows; ++r) {
    if (r > 0) append(out, kSemicolon, 0, 0.0, 0, at);
    for (int32_t c = 0; c < columns; ++c, ++z) {
      // Values are converted to the model's units from level 2 on; below that the stored list
      // carries them as they were entered.
      const double value = level >= 2 ? parameter_converted(i, z + 1) : parameter_raw(i, z + 1);
      append(out, element_code(i, z + 1), 0, value, 0, at);
    }
  }
  if (size > 1) {
    append(out, kEmpty, 0, 0.0, 0, at);
    append(out, kCompiledClose, 0, 0.0, 0, at);
  }
}

// Replaces each parameter reference by element codes in a new list. The input is changed too:
// tokens of a resolved index are emptied.
TokenList expand_parameters(TokenList& in, int32_t level) {
  TokenList out;
  for (int32_t p = 0; p < in.count; ++p) {
    const int32_t code = in.code[p];
    if (code <= kNumber) {
      append(out, code, in.ival[p], in.rval[p], in.follow[p], in.column[p]);
      continue;
    }
    const int32_t i = code - kNumber;
    if (in.follow[p] == 1 && p + 3 < in.count && in.code[p + 1] == kOpen &&
        in.code[p + 3] == kClose) {
      const int32_t k = index_value(in, p + 2);
      // Only the general limit is tested here; compile_time_copy checks the index against the
      // actual size of the parameter.
      if (k < 1 || k > kParameterValueSlots) undefined_element(i);
      append(out, element_code(i, k), in.ival[p], in.rval[p], 0, in.column[p]);
      // The loop copies these three as empty positions, so "%v(2)" still takes four positions, the
      // element followed by three empty ones.
      for (int32_t q = p + 1; q <= p + 3; ++q) in.code[q] = kEmpty;
      continue;
    }
    if (in.follow[p] == 1) {
      // Picked at evaluation by its index expression; the position names the
      // parameter by its first element.
      append(out, element_code(i, 1), in.ival[p], in.rval[p], 1, in.column[p]);
      continue;
    }
    expand_parameter(out, i, in, p, level);
  }
  return out;
}

// The copy for the operation compiler: parameters and named quantities by
// their current values (follow flag 2 marks values known only at run time).
void compile_time_copy(TokenList& list) {
  // Overwrites codes in place, so the symbolic list must already be stored. Parameters with follow
  // flag 1 are passed over, as their element is not known yet.
  for (int32_t p = 0; p < list.count; ++p) {
    int32_t& code = list.code[p];
    if (code > kNumber && list.follow[p] == 0) {
      const int32_t i = parameter_of_code(code);
      // Element codes of a parameter are consecutive, so the distance from its first code gives
      // the element: a distance of 2 is element 3.
      const int32_t k = code - element_code(i, 1) + 1;
      if (k > parameter_size(i)) undefined_element(i);
      list.rval[p] = parameter_converted(i, k);
      db_at(slot::ip_parm_used, i) = 1;
      code = kConstant;
    } else if (code >= kVariableFirst && code <= kVariableLast) {
      // The current value is only a stand-by for compilation; flag 2 keeps it from being taken as
      // a fixed constant.
      list.rval[p] = expression_variable(code - kValueFirst);
      code = kConstant;
      list.follow[p] = 2;
    } else if (code >= kDesignFirst && code <= kDesignLast) {
      list.rval[p] = expression_variable(code - kDesignFirst + 1 + kDesignValueBase);
      code = kConstant;
      list.follow[p] = 2;
    }
  }
  // Finds "2(" and ")2". By now parameters carry kConstant, so only literal numbers directly
  // beside a parenthesis are reported.
  for (int32_t p = 0; p + 1 < list.count; ++p) {
    if (list.code[p] == kNumber && list.code[p + 1] == kOpen)
      fail(kMsgMissingOperatorBeforeParenthesis);
    if (list.code[p] == kClose && list.code[p + 1] == kNumber)
      fail(kMsgMissingOperatorAfterParenthesis);
  }
}

// Writes every position of the slot, zeros after the list, so nothing of a longer earlier
// expression remains. The follow flags are not stored.
void store_in_slot(int32_t s, const TokenList& list) {
  const int64_t base = static_cast<int64_t>(kSlotPositions) * (s - 1);
  int32_t* types = db_view(slot::ip_function_type).data() + base;
  int32_t* ivals = db_view(slot::ip_function_ival).data() + base;
  double* rvals = db_view(slot::ip_function_rval).data() + base;
  for (int32_t p = 0; p < kSlotPositions; ++p) {
    const bool used = p < list.count;
    types[p] = used ? list.code[p] : 0;
    ivals[p] = used ? list.ival[p] : 0;
    rvals[p] = used ? list.rval[p] : 0.0;
  }
}

}  // namespace

void init_function_stack_(int32_t slot, std::span<char> text, int32_t start, int32_t end,
                          int32_t& level, std::span<int32_t> state_flags, int32_t static_curves,
                          int32_t transform, int32_t apply_id_offsets) {
  // A view into the caller's buffer for messages of the steps below, so it is set first. The end
  // is clamped to the buffer, and a negative one gives an empty text.
  g_text = std::string_view(text.data(), static_cast<size_t>(std::clamp<int32_t>(
                                             end, 0, static_cast<int32_t>(text.size()))));
  ensure_slot(slot);
  std::array<int32_t, kIdOffsetCount> offsets{};
  include_transform_id_off_(offsets[0], offsets[1], offsets[2], transform);
  include_transform_id_off2_(offsets[3], offsets[4], transform);
  // Cleared before parsing, so flags found set afterwards come from this expression. The span must
  // hold at least kStateArgumentFlags entries.
  std::fill(state_flags.begin(), state_flags.begin() + kStateArgumentFlags, 0);

  TokenList parsed;
  // The line as written, before IDs in it are rewritten, for messages of the
  // evaluation.
  const std::string written(text.data(), std::min<size_t>(text.size(), kExpressionTextWidth));
  // Restores the previous compile point on every exit, including an exception, so a compilation
  // started within another one does not leave its own behind.
  struct CompileGuard {
    CompilePoint outer = t_compile;
    ~CompileGuard() { t_compile = outer; }
  } compile_guard;
  t_compile = CompilePoint{written, start};
  parse_logical_expression_(start, end, parsed.code, parsed.ival, parsed.rval, parsed.follow,
                            parsed.count, text, level, state_flags, static_curves, offsets,
                            apply_id_offsets);
  // Taken over before the first rewriting step, so that each column moves along with its token.
  std::copy_n(t_token_columns.begin(), kSlotPositions, parsed.column.begin());
  TokenList list = merge_negative_numbers(parsed);
  // Drops the plus of a leading "(+5" or "(+%p"; the position stays as an empty one.
  if (list.count >= 3 && list.code[0] == kOpen && list.code[1] == kPlus && list.code[2] >= kNumber)
    list.code[1] = kEmpty;
  make_rotmat_room(list);
  list.count = last_token(list);
  merge_sign_pairs(list);

  TokenList work = expand_parameters(list, level);
  // The slot must receive the list while it still names parameters and variables;
  // compile_time_copy replaces those codes by kConstant.
  store_in_slot(slot, work);
  remember_slot_source(slot, written, work.column);
  compile_time_copy(work);

  const int64_t oper_base = static_cast<int64_t>(kSlotOperationWords) * (slot - 1);
  std::span<int32_t> oper(db_view(slot::ip_function_oper).data() + oper_base, kSlotOperationWords);
  std::array<double, kSlotPositions> values{};
  std::array<int32_t, kSlotPositions> types{};
  std::copy(work.rval.begin(), work.rval.end(), values.begin());
  std::copy(work.code.begin(), work.code.end(), types.begin());
  int32_t records = 0;
  // Writes the operation records straight into the slot's block and their number into the slot's
  // length, which forbidden_operation_ reads later.
  init_function_stack_2_(values, types, work.follow, oper, db_at(slot::ip_function_length, slot),
                         records, work.count, offsets);

  // From level 2 on, dependence on state arguments is passed on through the level: the flags are
  // cleared and level 2 becomes 3. At lower levels the flags stay set for the caller.
  if ((state_flags[0] != 0 || state_flags[1] != 0 || state_flags[2] != 0) && level >= 2) {
    std::fill(state_flags.begin(), state_flags.begin() + kStateArgumentFlags, 0);
    if (level == 2) level = 3;
  }
}

// Returns 1 when a record of the compiled slot has one of the first n codes as its operation,
// otherwise 0, also for n = 0. The slot must have been compiled.
int32_t forbidden_operation_(int32_t slot, int32_t n, std::span<const int32_t> codes) {
  const int32_t length = db_at(slot::ip_function_length, slot);
  const int32_t* records = db_view(slot::ip_function_oper).data() +
                           static_cast<int64_t>(kSlotOperationWords) * (slot - 1);
  // The length is limited to kSlotRecords so that the search stays inside the block of this slot.
  for (int32_t k = 0; k < std::min(length, kSlotRecords); ++k)
    for (int32_t j = 0; j < n; ++j)
      if (records[kOperationWords * k + 3] == codes[static_cast<size_t>(j)]) return 1;
  return 0;
}
