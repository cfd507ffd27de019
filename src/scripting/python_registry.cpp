// Registry of the Python functions named in expressions and of the modules
// the deck declares.
#include <algorithm>
#include <string>
#include <vector>

#include "globals.h"
#include "messages.h"
#include "python_engine.h"
#include "util.h"

namespace {

std::vector<std::string>& registered_functions() {
  static std::vector<std::string> names;
  return names;
}
std::vector<std::string>& declared_modules() {
  static std::vector<std::string> modules;
  return modules;
}

// The text up to a NUL, without trailing blanks.
std::string_view clean(std::string_view text) {
  text = text.substr(0, std::min(text.find('\0'), text.size()));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool refused_part(std::string_view part) {
  if (part.empty() || (part[0] >= '0' && part[0] <= '9')) return true;
  return part.find_first_of("+-*/^&|=!<>.% ") != std::string_view::npos;
}

}  // namespace

void python_engine_get_id_(std::string_view name, int32_t& id, int32_t& refused) {
  name = clean(name);
  const size_t dot = name.find('.');
  refused = 1;
  if (dot == std::string_view::npos) return;
  if (refused_part(name.substr(0, dot)) || refused_part(name.substr(dot + 1))) return;
  refused = 0;
  auto& names = registered_functions();
  const auto found = std::find(names.begin(), names.end(), name);
  id = static_cast<int32_t>(found - names.begin());
  if (found == names.end()) names.emplace_back(name);
}

void python_engine_add_module_(std::string_view module) {
  module = clean(module);
  auto& modules = declared_modules();
  if (!module.empty() && std::find(modules.begin(), modules.end(), module) == modules.end())
    modules.emplace_back(module);
}

// placeholder: the code is not kept for an interpreter yet; only its module is declared.
void python_code_add_(std::string_view module, std::string_view code) {
  python_engine_add_module_(module);
}

int32_t python_engine_has_module_(std::string_view module) {
  const auto& modules = declared_modules();
  return std::find(modules.begin(), modules.end(), clean(module)) != modules.end() ? 1 : 0;
}

// placeholder: no Python interpreter is embedded yet; a call stops with message 186.
void python_engine_run_(int32_t index, int32_t argument_count, std::span<const double> arguments,
                        int32_t expected_count, std::span<double> result) {
  const auto& names = registered_functions();
  // A copy: a view of the conditional's temporary would outlive it.
  const std::string name =
      index >= 0 && index < static_cast<int32_t>(names.size()) ? names[index] : "python";
  const int32_t keyword = ig(kMessageKeywordId) == 0 ? 76 : -1;  // a *FUNCTION when nothing else
  error2_(keyword, -1, -1, -1, kMsgInvalidOperation, 1, name, 1, static_cast<int32_t>(name.size()));
  stop_code_(1);
}

void python_engine_reset_registry_() {
  registered_functions().clear();
  declared_modules().clear();
}
