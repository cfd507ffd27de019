// Parameter services the evaluator uses: the value of a global parameter by
// name, and the seeding of the random generator with the parameter "seed".
#include <algorithm>
#include <ctime>
#include <string>

#include "database.h"
#include "functions_entry.h"
#include "input/expr_machine.h"
#include "messages.h"
#include "util.h"

namespace {
bool is_name_character(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
}  // namespace

void get_variable_value_(std::string_view text, int32_t first, double& value, int32_t mode) {
  int32_t last = first;
  while (last < static_cast<int32_t>(text.size()) && is_name_character(text[last])) ++last;
  const int32_t length = last - first;
  if (length > kParameterNameWidth) expr::fail(kMsgInvalidExpression, text, first + 1);
  int32_t name[kParameterNameWidth] = {};
  for (int32_t k = 0; k < length; ++k) name[k] = static_cast<unsigned char>(text[first + k]);
  const int32_t index = length > 0 ? get_variable_id_b_(name, 0) : 0;
  if (index == 0) {
    value = 0.0;
    if (mode == 1 || mode == 2)
      expr::fail(kMsgUndefinedVariable, text.substr(static_cast<size_t>(first), length), 1);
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
  name.replace(0, 4, "seed");
  define_variable2_(name, static_cast<double>(seed));
  expr::seed_random_generator(seed);
  ig(kRandomStarted) = 1;
}
