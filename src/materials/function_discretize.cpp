// Tabulation of material functions ("FUNCTION_DISCRETIZE"): the tables are
// built at model build from the function's values at the grid points and
// written to "function_discretize_<ID>.txt"; the material models read a
// function's value through function_discretize_.
#include "materials/function_discretize.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "curves.h"
#include "database.h"
#include "expressions.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "materials_entry.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "text.h"
#include "units.h"

namespace {

constexpr int32_t kw = kKeywordFunctionDiscretize;
constexpr int64_t kTitle = 160;
constexpr int64_t kNameWidth = 10;

struct NamedVariable {
  std::string_view name;
  int32_t variable;
};
constexpr NamedVariable kNames[] = {
    {"p", 151},       {"epsp", 162},    {"dt", 164},      {"t", 165},       {"T", 168},
    {"rate", 170},    {"dmg", 171},     {"epsv", 202},    {"sig_eff", 211}, {"hist(1)", 221},
    {"hist(2)", 222}, {"hist(3)", 223}, {"hist(4)", 224}, {"hist(5)", 225}, {"hist(6)", 226},
    {"hist(7)", 227}, {"hist(8)", 228}, {"I1", 232},      {"J2", 233},      {"J3", 234},
    {"sig1", 235},    {"sig2", 236},    {"sig3", 237},    {"L", 239},       {"lode", 240},
    {"triax", 241},
};

int32_t& word(int32_t k, int32_t w) {
  return db_at(slot::ip_function_idisc, int64_t{kDiscRecordWords} * (k - 1) + w);
}
double& bound(int32_t k, int32_t w) {
  return db_at(slot::ip_function_rdisc, int64_t{kDiscRecordReals} * (k - 1) + w);
}

// Characters of command k: its title, then the four 10-character names of
// the dimensions (the record length counts the names only).
int64_t characters_of(int32_t k) {
  return (kTitle + keyword_record_length(kPoolC, kw)) * (k - 1);
}
std::string_view dimension_field(int32_t k, int32_t d) {
  return command_text(kw, characters_of(k) + kTitle + kNameWidth * (d - 1) + 1, kNameWidth);
}
std::string_view dimension_name(int32_t k, int32_t d) {
  return trim_blanks(dimension_field(k, d));
}
int32_t title_lines(int32_t k) {
  return trim_blanks(command_text(kw, characters_of(k) + 1, kTitle)).empty() ? 0 : 1;
}

// Value of the function at the evaluator's current variables, evaluated
// plainly (the per-time cache of a function record would answer every grid
// point with the first point's value).
double evaluated(int32_t index) {
  std::array<double, kSlotPositions> result{};
  function_evaluate_(index, result, 0, 0, 2, 1);
  return result[0];
}

// Writes the grid values and the file of table k.
void build_table(int32_t k) {
  std::array<int32_t, 4> n{}, m{}, variable{};
  for (int32_t d = 0; d < 4; ++d) {
    n[d] = word(k, kDiscPointsFirst + d);
    m[d] = n[d] > 1 ? n[d] : 1;
    variable[d] = word(k, kDiscVariableFirst + d);
  }
  std::string text;
  for (int32_t d = 0; d < 4; ++d)
    if (n[d] > 0)
      text += fortran_format("(a2,a10)", {"# ", std::string(dimension_field(k, d + 1))}) + "\n";
  text += "# value\n";
  const int32_t index = word(k, kDiscFunctionIndex);
  int64_t at = word(k, kDiscFirstValue);
  std::array<int32_t, 4> i{};
  std::array<double, 4> x{};
  for (i[3] = 1; i[3] <= m[3]; ++i[3])
    for (i[2] = 1; i[2] <= m[2]; ++i[2])
      for (i[1] = 1; i[1] <= m[1]; ++i[1])
        for (i[0] = 1; i[0] <= m[0]; ++i[0]) {
          for (int32_t d = 0; d < 4; ++d) {
            const double c =
                function_discretize_fraction(i[d], n[d], word(k, kDiscSpacingFirst + d));
            const double grid = bound(k, 1 + d) + (bound(k, 5 + d) - bound(k, 1 + d)) * c;
            if (variable[d] != 0 && n[d] > 0) expression_variable(variable[d]) = grid;
            x[d] = variable[d] != 0 ? expression_variable(variable[d]) : grid;
          }
          const double value = evaluated(index);
          db_at(slot::ip_function_vdisc, at++) = value;
          if (n[3] >= 2)
            text += fortran_format("(4i8,5e11.3)",
                                   {i[0], i[1], i[2], i[3], x[0], x[1], x[2], x[3], value});
          else if (n[2] >= 2)
            text += fortran_format("(3i8,4e11.3)", {i[0], i[1], i[2], x[0], x[1], x[2], value});
          else if (n[1] >= 2)
            text += fortran_format("(2i8,3e11.3)", {i[0], i[1], x[0], x[1], value});
          else
            text += fortran_format("(i8,2e11.3)", {i[0], x[0], value});
          text += "\n";
        }
  const std::string name =
      "function_discretize_" + std::to_string(word(k, kDiscCommandId)) + ".txt";
  if (!write_file_whole(name, text)) {
    list_write(kUnitScreen, "ASCII result file:", name);
    error0_(0, 0, 0, 0, kMsgFreeCannotOpenResultFile, 1);
  }
}

}  // namespace

int32_t function_discretize_variable_(std::string_view name) {
  for (const NamedVariable& v : kNames)
    if (v.name == name) return v.variable;
  return 0;
}

void init_function_discretize_(int32_t& length, int32_t pass) {
  const int32_t commands = command_count(kw);
  int64_t total = 0;
  for (int32_t k = 1; k <= commands; ++k) {
    const int32_t id = command_record_integer(kw, k, 2);
    error_code_(kw, k, 1 + title_lines(k), 2);
    const int32_t index = curve_u2i_(id, kw);
    db_at(slot::ip_function_disc_i2l, index) = k;
    int64_t values = 1;
    for (int32_t d = 1; d <= 4; ++d)
      values *= std::max(command_record_integer(kw, k, 1 + 2 * d), 1);
    const int64_t first = total + 1;
    total += values;
    if (pass == 1) continue;
    word(k, kDiscCommandId) = command_record_integer(kw, k, 1);
    word(k, kDiscFunctionId) = id;
    word(k, kDiscFunctionIndex) = index;
    for (int32_t d = 1; d <= 4; ++d) {
      const int32_t n = command_record_integer(kw, k, 1 + 2 * d);
      const int32_t variable = function_discretize_variable_(dimension_name(k, d));
      // A tabulated dimension whose name reads no state variable would
      // give a table that is constant along it.
      if (n >= 2 && variable == 0) error0_(kw, k, 1 + d + title_lines(k), 1, kMsgInvalidValue, 1);
      word(k, kDiscPointsFirst + d - 1) = n;
      word(k, kDiscSpacingFirst + d - 1) = command_record_integer(kw, k, 2 + 2 * d);
      word(k, kDiscVariableFirst + d - 1) = variable;
      bound(k, d) = command_record_real(kw, k, 2 * d - 1);
      bound(k, 4 + d) = command_record_real(kw, k, 2 * d);
    }
    word(k, kDiscFirstValue) = static_cast<int32_t>(first);
    word(k, kDiscTotalValues) = static_cast<int32_t>(total);
    build_table(k);
  }
  length = checked_count(total);
}

void function_discretize_1_(int32_t index, double& value) {
  const int64_t slots = db_capacity(kPoolI, slot::ip_function_disc_i2l);
  const int32_t k = index >= 1 && index <= slots ? db_at(slot::ip_function_disc_i2l, index) : 0;
  if (k == 0) return;
  value = function_discretize_lookup(
      &word(k, 1), &bound(k, 1), db_view(slot::ip_function_vdisc).data(), &expression_variable(0));
}

double function_discretize_(int32_t index) {
  double value = 0.0;
  if (ig(kStressOnGpu) != 0) {
    function_discretize_1_(index, value);
    return value;
  }
  if (function_type_(index) == 1) {
    // A function of one state variable is tabulated against it: its table
    // is read at that variable's cell, a curve of time at the current time.
    static constexpr int kArgumentCell[4] = {0, kVarPlasticStrain, kVarStrainRate,
                                             kVarTemperature};
    const int32_t argument = lc_arg_type_(index);
    const double x = argument >= 1 && argument <= 3 ? expression_variable(kArgumentCell[argument])
                                                    : rg(kCurrentTime);
    load_curve_(index, x, value);
    return value;
  }
  return evaluated(index);
}
