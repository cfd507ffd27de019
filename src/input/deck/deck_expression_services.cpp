// Expression services of the deck reader: card fields, conditions, table rows
// and integer lists compiled into the scratch function slot and evaluated
// once.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "database.h"
#include "deck_expressions.h"
#include "deck_store.h"
#include "deck_text.h"
#include "expressions.h"
#include "globals.h"
#include "input_lines.h"
#include "keyword_ids.h"
#include "messages.h"
#include "parameters.h"
#include "tables.h"
#include "text.h"
#include "util.h"

namespace dt = deck_text;

namespace {

constexpr size_t kIntegerListLimit = 1'000'000;
constexpr int32_t kFunctionUnitSwitch = 99;  // index of the unit switch among the 100 values
// Position types of a compiled slot: logical and comparison operators, a
// number, and number + k for element k of the parameter values.
constexpr int32_t kFirstLogicalOperator = 900;
constexpr int32_t kLastLogicalOperator = 908;
constexpr int32_t kNumberType = 4000;

// Message 49 in the caller's context, the line echoed with the caret under
// the start of the expression.
[[noreturn]] void invalid_expression(std::span<const char> line, int32_t first) {
  const std::string_view text = trim_right_blanks(
      std::string_view(line.data(), std::min<size_t>(line.size(), kExpressionTextWidth)));
  if (text.empty() || first < 1) {
    error0_(-1, -1, -1, -1, kMsgInvalidExpression, 1);
  } else {
    std::string shown = deck_text::printable(text);
    if (static_cast<size_t>(first) > shown.size()) shown.resize(static_cast<size_t>(first), ' ');
    error2_(-1, -1, -1, -1, kMsgInvalidExpression, 1, shown, first,
            static_cast<int32_t>(shown.size()));
  }
  stop_code_(1);
}

int32_t compile_scratch(std::span<const char> line, int32_t first, int32_t last,
                        int32_t transform_number) {
  return compile_scratch_expression_(line, first, last, transform_number);
}

}  // namespace

int32_t compile_scratch_expression_(std::span<const char> line, int32_t first, int32_t last,
                                    int32_t transform) {
  std::array<char, 160> text;
  text.fill(' ');
  std::copy_n(line.data(), std::min(line.size(), text.size()), text.data());
  last = std::clamp(last, 0, static_cast<int32_t>(text.size()));
  int32_t level = 0;
  std::array<int32_t, kStateArgumentFlags> flags{};
  init_function_stack_(kScratchFunctionSlot, text, first, last, level, flags, 0, transform,
                       transform != 0 ? 1 : 0);
  return level;
}

void look_for_expression_(std::span<const char> line, int32_t first, int32_t last, double& result,
                          int32_t kind, int32_t transform_number, int32_t& value_count) {
  const int32_t level = compile_scratch(line, first, last, transform_number);
  // An expression of a card field is read once: it must not depend on the
  // state of a point of the model.
  if (level > 2) invalid_expression(line, first);
  std::array<double, kSlotPositions> values{};
  function_evaluate_(kScratchFunctionSlot, values, 0, 0, 0, 0);
  result = kind == kExpressionInteger ? static_cast<double>(std::llround(values[0])) : values[0];
  if (kind == kExpressionInteger && std::fabs(values[0]) > 2147483647.0)
    invalid_expression(line, first);
  value_count = kind == kExpressionInteger ? evaluator_word(kCompiledValueCount)
                                           : evaluator_word(kResultCount);
}

bool evaluate_condition_(std::span<const char> line, int32_t first, int32_t last) {
  compile_scratch(line, first, last, 0);
  std::array<double, kSlotPositions> storage{};
  function_evaluate_(kScratchFunctionSlot, storage, 1, 0, 0, 0);
  int32_t truth = 0;
  std::memcpy(&truth, storage.data(), sizeof truth);
  return truth != 0;
}

void evaluate_expression_list_(std::span<const char> line, int32_t first, int32_t last,
                               std::span<double> values, int32_t& count, int32_t transform_number) {
  ig(kQuoteBlanking) = 1;
  compile_scratch(line, first, last, transform_number);
  ig(kQuoteBlanking) = 0;
  std::array<double, kSlotPositions> result{};
  function_evaluate_(kScratchFunctionSlot, result, 0, 0, 0, 0);
  count = std::clamp(evaluator_word(kResultCount), 0, kSlotPositions);
  std::fill(values.begin(), values.end(), 0.0);
  std::copy_n(result.begin(), std::min<size_t>(values.size(), static_cast<size_t>(count)),
              values.begin());
}

void evaluate_integer_list_(std::span<const char> line, int32_t first, int32_t last,
                            std::vector<int32_t>& values, int32_t transform_number) {
  compile_scratch(line, first, last, transform_number);
  // The integers are written into the storage of the real result, two per
  // real; only the part the previous list used needs clearing. Each thread
  // keeps its own.
  thread_local std::vector<double> storage(kIntegerListLimit / 2, 0.0);
  thread_local size_t used = 0;
  std::fill_n(storage.begin(), std::min(storage.size(), used / 2 + 1), 0.0);
  function_evaluate_(kScratchFunctionSlot, storage, 1, 0, 0, 0);
  const auto* words = reinterpret_cast<const unsigned char*>(storage.data());
  values.clear();
  for (size_t k = 0; k < kIntegerListLimit; ++k) {
    int32_t v = 0;
    std::memcpy(&v, words + 4 * k, sizeof v);
    if (v == 0) break;
    values.push_back(v);
  }
  used = values.size() + 1;
}

void function_operand_values_(std::span<const char> text, int32_t transform_number,
                              std::span<double, 100> values) {
  std::fill(values.begin(), values.end(), 0.0);
  compile_scratch(text, 1, static_cast<int32_t>(text.size()), transform_number);
  bool scaled = false;
  for (int32_t p = 1; p < kSlotPositions; ++p) {
    const int32_t type = db_at(slot::ip_function_type, p);
    if (type >= kFirstLogicalOperator && type <= kLastLogicalOperator) invalid_expression(text, 1);
    if (type == kNumberType) {
      values[static_cast<size_t>(p - 1)] = db_at(slot::ip_function_rval, p);
    } else if (type > kNumberType) {
      const int32_t element = type - kNumberType;
      const int32_t parameter = (element - 1) / kParameterValueSlots + 1;
      // The store's entries are written in place, never appended: its
      // filled length says nothing of which entries hold a parameter.
      const bool defined = parameter >= 1 && parameter <= ig(kParameterCount);
      double v = defined && element <= db_capacity(kPoolR, slot::ip_parm_value)
                     ? db_at(slot::ip_parm_value, element)
                     : 0.0;
      // A factor of 0 marks a value used as it is.
      const double factor = defined && parameter <= db_capacity(kPoolR, slot::ip_parm_unit_sf)
                                ? db_at(slot::ip_parm_unit_sf, parameter)
                                : 0.0;
      if (factor != 0.0 && factor != 1.0) {
        v *= factor;
        scaled = true;
      }
      values[static_cast<size_t>(p - 1)] = v;
    }
  }
  values[kFunctionUnitSwitch] = scaled ? 1.0 : 0.0;
}

int32_t take_referenced_curve_id_() {
  const int32_t id = evaluator_word(kReferencedCurveId);
  evaluator_word(kReferencedCurveId) = 0;
  return id;
}

// The 16 cell texts of a table row go to the character data of *TABLE; the
// quoted texts of the line are blanked so that only its numbers are read.
void table_split_and_store_string_(std::span<char> line) {
  const std::string cells = table_row_cells_(line);
  const slot::C s = db_sub(slot::ip_ckey, kKeywordTable);
  deck_store::reserve(s, static_cast<int64_t>(cells.size()));
  db_append(s, std::string_view(cells));
}

void set_deck_random_seed_(int32_t seed) {
  set_random_generator_seed_(seed);
}
