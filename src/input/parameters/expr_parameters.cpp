// Parameter services the evaluator and the set-up routines use: the value of
// a parameter by name, and the seeding of the random generator with the
// parameter "seed".
#include <algorithm>
#include <ctime>
#include <string>

#include "database.h"
#include "fortio.h"
#include "functions_entry.h"
#include "input/expressions/expr_machine.h"
#include "input_lines.h"
#include "parameters.h"
#include "units.h"
#include "util.h"

namespace {

bool is_name_character(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Two empty lines, the message and its detail lines, on the screen and in
// the info file; then the run ends.
[[noreturn]] void stop_with(std::initializer_list<std::string> lines) {
  for (int unit : {kUnitScreen, kUnitInfo}) {
    if (unit == kUnitInfo && !unit_is_open(kUnitInfo)) continue;
    unit_write_line(unit, "");
    unit_write_line(unit, "");
    for (const std::string& line : lines) unit_write_line(unit, line);
  }
  unit_flush(kUnitScreen);
  stop_code_(1);
}

}  // namespace

// The name is looked up in the current scope and then in each enclosing one,
// as the expression compiler resolves %name.
void get_variable_value_(std::string_view text, int32_t first, double& value, int32_t mode) {
  int32_t last = first;
  while (last < static_cast<int32_t>(text.size()) && is_name_character(text[last])) ++last;
  const int32_t length = last - first;
  const std::string written(text.substr(static_cast<size_t>(std::max(first - 1, 0)),
                                        static_cast<size_t>(length + (first > 0 ? 1 : 0))));
  if (length > kParameterNameWidth)
    stop_with({"Error: Invalid parameter in expression", "       Expression " + std::string(text)});
  int32_t name[kParameterNameWidth] = {};
  for (int32_t k = 0; k < length; ++k) name[k] = static_cast<unsigned char>(text[first + k]);
  int32_t index = 0;
  int32_t scope = scope_data_.current;
  for (int32_t guard = 0; length > 0 && guard <= kScopeLimit + 1; ++guard) {
    index = get_variable_id_b_(name, scope);
    if (index != 0 || scope <= 0) break;
    scope = enclosing_scope_(scope);
  }
  if (index == 0) {
    value = 0.0;
    if (mode == kUndefinedInExpression)
      stop_with({"Error: Undefined parameter in expression",
                 "       Expression " + std::string(text), "       Parameter  " + written});
    if (mode == kUndefinedParameter)
      stop_with({"Error: Undefined parameter", "       Parameter  " + written});
    return;
  }
  db_at(slot::ip_parm_used, index) = 1;
  value = db_at(slot::ip_parm_value, static_cast<int64_t>(kParameterValueSlots) * (index - 1) + 1);
}

void set_random_generator_seed_(int32_t& seed) {
  if (seed == 0) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    seed = local.tm_min * 60 + local.tm_sec;
  }
  std::string name(kParameterNameWidth, ' ');
  name.replace(0, 5, "%seed");
  define_variable2_(name, static_cast<double>(static_cast<float>(seed)));
  expr::seed_random_generator(seed);
  ig(kRandomStarted) = 1;
}
