// The script engine: the modules the deck names, the inline code stored
// under their keys, and the function references that expressions and
// sensors call by id. Only the main thread calls into the interpreter.
#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "database.h"
#include "expressions.h"
#include "globals.h"
#include "python_engine.h"
#include "scripting_entry.h"
#include "scripting/python_engine_state.h"
#include "util.h"

namespace py {

State& state() {
  // Built on the first call, so it can be used during static initialisation whatever the order of
  // the source files.
  static State s;
  return s;
}

const std::string& code_search(std::string_view key) {
  static const std::string none;
  // The result refers to the stored string itself and holds only until python_code is changed by
  // python_code_add_ or the reset.
  for (const auto& [k, code] : state().python_code)
    if (k == key) return code;
  return none;
}

}  // namespace py

namespace {

// The text up to a NUL, without trailing blanks.
std::string_view clean(std::string_view text) {
  // find gives npos when there is no NUL, and min turns that into the full length. Only trailing
  // blanks go; leading ones stay part of the name.
  text = text.substr(0, std::min(text.find('\0'), text.size()));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A part of a reference that cannot be Python: a sign of the expression
// language in it, or a digit first.
bool _python_find_invalid_signs(std::string_view part) {
  if (!part.empty() && part[0] >= '0' && part[0] <= '9') return true;
  // The "." in the set catches a second dot: "a.b.c" splits into "a" and "b.c", and the latter is
  // refused. A number such as "2.5" already fails on its first digit.
  return part.find_first_of("+-*/^&|=!<>.%") != std::string_view::npos;
}


[[noreturn]] void stop_with(const char* line, std::string_view text, FILE* stream) {
  std::fprintf(stream, "%s%.*s\n", line, static_cast<int>(text.size()), text.data());
  std::fflush(stream);
  std::fflush(stderr);
  stop_code_(1);
}

// Loads every module not loaded yet, in the order they were added.
void __python_engine_initialize() {
  py::State& s = py::state();
  if (s.initialized) return;
  for (auto& reader : s.python) {
    // Adding a module resets the initialized flag, so this loop runs again over the whole list;
    // modules loaded earlier are skipped and keep their state.
    if (reader->loaded()) continue;
    const int32_t result = reader->initialize();
    if (result != kPyNoError) PythonReader::throwError(result, reader->getModuleName());
  }
  s.initialized = true;
}

void split_reference(std::string_view text, std::string_view& module, std::string_view& function) {
  // The cut is at the first dot: "heat.flux" gives "heat" and "flux". Without a dot both parts are
  // the whole text, so both sign checks see it.
  const size_t dot = text.find('.');
  module = dot == std::string_view::npos ? text : text.substr(0, dot);
  function = dot == std::string_view::npos ? text : text.substr(dot + 1);
}

}  // namespace

void python_engine_get_id_(std::string_view name, int32_t& id, int32_t& not_python) {
  name = clean(name);
  not_python = 0;
  std::string_view module, function;
  split_reference(name, module, function);
  if (_python_find_invalid_signs(module) || _python_find_invalid_signs(function)) {
    not_python = 1;
    return;
  }
  auto& names = py::state().python_functions;
  const auto found = std::find(names.begin(), names.end(), name);
  // The id is the position in python_functions. A new name gets the current size, so after two
  // entries the third gets 2, and asking again returns 2. It is worked out before the append,
  // which may invalidate the iterator. For text that is not Python, id is left untouched.
  id = static_cast<int32_t>(found - names.begin());
  if (found == names.end()) names.emplace_back(name);
}

void python_engine_record_reference_(std::string_view name) {
  constexpr size_t kEntryWidth = 41;
  std::string entry(name.substr(0, kEntryWidth));
  // "heat.flux" becomes 9 characters, a NUL and 31 blanks, 41 in all. A name of 41 characters or
  // more is cut to the width and has no NUL. clean() undoes the padding.
  if (entry.size() < kEntryWidth) entry.push_back('\0');
  entry.resize(kEntryWidth, ' ');
  db_append(slot::ip_script_python, entry);
  ++ig(kPythonReferenceCount);
  ++ig(kScriptReferenceCount);
}

void python_engine_get_recorded_id_(std::string_view name, int32_t& id, int32_t& not_python) {
  const size_t before = py::state().python_functions.size();
  python_engine_get_id_(name, id, not_python);
  // A grown list shows that the name was new, so a function referred to several times is recorded
  // once.
  if (not_python == 0 && py::state().python_functions.size() > before)
    python_engine_record_reference_(clean(name));
}

void python_code_add_(std::string_view key, std::string_view code) {
  key = clean(key);
  // The first non-empty code stored under a key stays; later code for the same key is ignored.
  if (!py::code_search(key).empty()) return;
  py::state().python_code.emplace_back(std::string(key), std::string(code));
}

void python_engine_add_module_(std::string_view key_text) {
  py::State& s = py::state();
  const std::string key(clean(key_text));
  if (key.empty()) return;
  const std::string& code = py::code_search(key);
  // Inline code takes precedence over a file: the file is looked for only when nothing is stored
  // under the key.
  if (code.empty() && file_exists(key.c_str()) == 0)
    stop_with(" Error, couldn't find python module: ", key, stderr);
  if (!s.created) python_engine_create_(s.executable, s.outputf);
  auto reader = std::make_unique<PythonReader>(key, code.empty() ? nullptr : &code, s.executable,
                                               s.executable_folder, s.outputf, s.modules, s.pylibs);
  const std::string name = reader->getModuleName();
  if (std::find(s.illegal_names.begin(), s.illegal_names.end(), name) != s.illegal_names.end()) {
    std::string list;
    // throwError() prints the dash before the first name, so only the names after it bring their
    // own.
    for (const std::string& reserved : s.illegal_names)
      list += (list.empty() ? "" : "\n    - ") + reserved;
    PythonReader::throwError(kPyReservedName, list);
  }
  // Modules are told apart by bare name, so "a/heat.py" and "b/heat.py" are the same here; the
  // second reader is dropped unloaded, though its folders have already joined the search path.
  for (const auto& r : s.python)
    if (r->getModuleName() == name) return;
  s.python.push_back(std::move(reader));
  s.initialized = false;
  __python_engine_initialize();
}

int32_t python_engine_has_module_(std::string_view module) {
  module = clean(module);
  for (const auto& r : py::state().python)
    if (r->getModuleName() == module) return 1;
  return 0;
}

void python_engine_execute_(int32_t id, int32_t n_int, const int32_t* ints, int32_t n_real,
                            const double* reals, int32_t& count, std::span<double> values) {
  py::State& s = py::state();
  if (s.created && std::this_thread::get_id() != s.main_thread)
    stop_with(" A Python function was called outside the main thread", "", stderr);
  if (!s.initialized) __python_engine_initialize();
  if (id < 0 || id >= static_cast<int32_t>(s.python_functions.size())) {
    std::fprintf(stdout, " Invalid function ID\n");
    std::fflush(stdout);
    std::fflush(stderr);
    stop_code_(1);
  }
  const std::string& text = s.python_functions[id];
  std::string_view module, function;
  split_reference(text, module, function);
  if (text.find('.') == std::string::npos) {
    std::fprintf(stdout, " Module must be defined before function name\n");
    std::fflush(stdout);
  }
  bool found = false;
  for (auto& reader : s.python) {
    if (reader->getModuleName() != module) continue;
    found = true;
    int32_t kind = kPyNone;
    const int32_t result = reader->execute(function, n_int, ints, n_real, reals, kind);
    PythonReader::throwError(result, function);
    // On entry count says what the caller wants: -1 for no values, 1 for a single value even from
    // a list, anything else for the whole list. On return it holds the number written.
    if (count != -1) {
      const auto room = static_cast<int64_t>(values.size());
      if (kind == kPyList) {
        const std::vector<double>& list = reader->getListDouble();
        const int64_t n = count == 1 ? 1 : static_cast<int64_t>(list.size());
        if (n > room) {
          std::fprintf(stderr, " Function '%s' returns %lld values where %lld fit\n",
                       text.c_str(), static_cast<long long>(n), static_cast<long long>(room));
          std::fflush(stderr);
          stop_code_(1);
        }
        // Taking one item is valid even for count 1, because execute() reports kPyList only for a
        // list that is not empty.
        std::copy(list.begin(), list.begin() + n, values.begin());
        count = static_cast<int32_t>(n);
      } else if (room > 0) {
        values[0] = kind == kPyReal      ? reader->getValueDouble()
                    : kind == kPyInteger ? static_cast<double>(reader->getValueInt())
                                         : 0.0;
        count = 1;
      }
    }
    // This second call has to follow the copying above, because execute() begins by clearing the
    // reader's return values. Its own kind is dropped.
    if (reader->sandboxMode()) {
      int32_t ignored = kPyNone;
      PythonReader::throwError(reader->execute("printRestricted", 0, nullptr, 0, nullptr, ignored),
                               "printRestricted");
    }
  }
  if (!found) stop_with(" Error, couldn't find python module: ", module, stderr);
}

void python_engine_run_(int32_t id, int32_t count_args, std::span<const double> args,
                        int32_t& count, std::span<double> values) {
  // With n_int at 0 the integer pointer is never read, so null is allowed; all arguments are
  // passed as reals.
  python_engine_execute_(id, 0, nullptr, count_args, args.data(), count, values);
}

void python_engine_mark_expression_reference_() {
  py::state().expression_references = true;
}

bool python_engine_expressions_call_python_() {
  return py::state().expression_references;
}

bool python_engine_keep_main_thread_() {
  if (!py::state().expression_references) return false;
  // Later parallel regions then default to one thread, the calling one, which meets the thread
  // check in python_engine_execute_.
  omp_set_num_threads(1);
  return true;
}

void python_engine_reset_registry_() {
  py::State& s = py::state();
  s.expression_references = false;
  s.python_functions.clear();
  s.python_code.clear();
  // Destroying the readers releases their module references but does not end the interpreter. The
  // created flag, main thread and reserved names stay, so the next module reuses the running
  // engine, while function ids start again at 0.
  s.python.clear();
  s.initialized = false;
}
