// Module objects of the script engine. The interpreter is started once for
// the process and ended once (python_engine_destroy_); modules are loaded
// into it in the order they are added, so a module's state and extension
// modules that cannot start twice survive later additions.
#include "scripting/python_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "scripting/kestrom_module.h"
#include "util.h"

namespace fs = std::filesystem;

// Under LeakSanitizer (the sanitizer builds): the interpreter keeps memory
// to the end of the process by design, and a run that ends on an error does
// not finalise it; its blocks are not the solver's leaks.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libpython3\n";
}

namespace {

constexpr const char* kDashes = "----------------------------------------------------------";

// The error_code overload keeps current_path from throwing, for instance when the folder was
// removed; "." then stands in, so setPath still has something to append.
std::string working_folder() {
  std::error_code error;
  const fs::path here = fs::current_path(error);
  return error ? std::string(".") : here.string();
}

// The module search path as one text, entries joined by ":", with a final ":".
std::string path_text() {
  std::string text;
  PyObject* path = PySys_GetObject("path");  // borrowed
  if (path != nullptr && PyList_Check(path)) {
    for (Py_ssize_t k = 0; k < PyList_Size(path); ++k) {
      const char* entry = PyUnicode_Check(PyList_GET_ITEM(path, k))
                              ? PyUnicode_AsUTF8(PyList_GET_ITEM(path, k))
                              : nullptr;
      // Entries that are not text, or that cannot be turned into UTF-8, are left out. The error
      // such an entry may have raised is cleared, because a pending error would otherwise show up
      // in a later, unrelated getPythonError().
      if (entry == nullptr) {
        PyErr_Clear();
        continue;
      }
      if (!text.empty()) text += ':';
      text += entry;
    }
  }
  // The final ":" lets callers treat the last entry like the others: setPath searches for a folder
  // followed by ":", and getThirdPartyPaths cuts one entry per ":". An empty search path gives ":"
  // alone.
  return text + ":";
}

// The lines of the sandbox program before and after the hand-over of the code.
constexpr const char* kSandboxHead[] = {
    "import RestrictedPython",
    "import types",
    "import kestrom",
    "global safe_globals",
    "safe_globals = RestrictedPython.safe_globals.copy()",
    "safe_globals.update(RestrictedPython.utility_builtins)",
    "safe_globals.update(RestrictedPython.limited_builtins)",
    "safe_globals['kestrom'] = kestrom",
    // Restricted code may set attributes of its own objects, never of a
    // module: the standard modules and kestrom are shared with file modules.
    "def _sandbox_write(ob):",
    "    if isinstance(ob, types.ModuleType):",
    "        raise TypeError('restricted code cannot change the module ' + ob.__name__)",
    "    return ob",
    "safe_globals['_write_'] = _sandbox_write",
    "safe_globals['_getattr_'] = RestrictedPython.Guards.safer_getattr",
    "safe_globals['_getiter_'] = RestrictedPython.Eval.default_guarded_getiter",
    "safe_globals['_getitem_'] = RestrictedPython.Eval.default_guarded_getitem",
    "safe_globals['_iter_unpack_sequence_'] = RestrictedPython.Guards.guarded_iter_unpack_sequence",
    "safe_globals['_print_'] = RestrictedPython.PrintCollector",
    "safe_globals['range'] = range",
    "safe_globals['sorted'] = sorted",
    "safe_globals['reversed'] = reversed",
    "safe_globals['min'] = min",
    "safe_globals['max'] = max",
    "safe_globals['__metaclass__'] = type",
    "safe_globals['__name__'] = 'restricted'",
    "safe_globals['result'] = ''",
    "safe_locals = {}",
    "code = RestrictedPython.compile_restricted(src, filename='<inline code>', mode='exec')",
    "exec(code, safe_globals, safe_locals)",
};
// The registry calls printRestricted after each call into a sandboxed module. The text in the
// global "result" is printed once and then emptied, so a later call that sets nothing prints
// nothing.
constexpr const char* kSandboxTail[] = {
    "def printRestricted():",
    "    if 'result' in safe_globals:",
    "        if len(safe_globals['result'].strip()) > 0:",
    "            print(safe_globals['result'], flush=True)",
    "            safe_globals['result'] = ''",
};

// The casts to unsigned char are required, since the cctype functions are undefined for negative
// char values. "f_1" passes; "1f", "f-1" and the empty name do not.
bool is_identifier(std::string_view name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

// Names the sandbox program binds at its top level.
bool sandbox_name(std::string_view name) {
  // This list has to follow the sandbox text: a name newly bound at the top level of kSandboxHead,
  // kSandboxTail or the loop in restrictedPython() belongs here too. "src" is included because
  // loadModule() puts it into the same dictionary.
  static constexpr std::string_view kTaken[] = {
      "RestrictedPython", "types",           "kestrom", "safe_globals", "safe_locals",
      "code",             "compiled_function", "src",   "printRestricted", "_sandbox_write"};
  return std::find(std::begin(kTaken), std::end(kTaken), name) != std::end(kTaken);
}

// Indented imports count as well, so "    import os" is a match. The blank after the keyword is
// part of the test, which keeps a line such as "imports = 2" in the code.
bool import_statement(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  line.remove_prefix(first);
  return line.starts_with("import ") || line.starts_with("from ");
}

}  // namespace

void PythonReader::startInterpreter(const std::string& executable,
                                    const std::string& output_folder) {
  if (Py_IsInitialized()) return;
  // The built-in module table is read during initialisation, so "kestrom" has to be registered
  // before Py_InitializeFromConfig.
  PyImport_AppendInittab("kestrom", PyInit_emb);
  PyConfig config;
  PyConfig_InitPythonConfig(&config);
  // The solver keeps its own interrupt handling.
  config.install_signal_handlers = 0;
  // With parsing off, the two entries below reach sys.argv unchanged instead of being read as
  // interpreter options. Scripts find the executable in sys.argv[0] and the output folder in
  // sys.argv[1].
  config.parse_argv = 0;
  PyStatus status = PyConfig_SetBytesString(&config, &config.program_name, executable.c_str());
  char* argv[] = {const_cast<char*>(executable.c_str()), const_cast<char*>(output_folder.c_str())};
  if (!PyStatus_Exception(status)) status = PyConfig_SetBytesArgv(&config, 2, argv);
  // The thread that gets through this call holds the interpreter lock, and no method here releases
  // or takes it. Later calls into Python therefore have to come from the same thread.
  if (!PyStatus_Exception(status)) status = Py_InitializeFromConfig(&config);
  PyConfig_Clear(&config);
  if (PyStatus_Exception(status)) Py_ExitStatusException(status);
  // Importing the module once at start makes a broken registration end the run here, not at the
  // first script that uses it. The reference can be dropped at once because the interpreter's
  // module table keeps its own.
  PyObject* kestrom = PyImport_ImportModule("kestrom");
  if (kestrom == nullptr) {
    printBuffer(getPythonError());
    throwError(kPyNotLoaded, "kestrom");
  }
  Py_DECREF(kestrom);
}

// The site-package folders beside the entries of the interpreter's own
// search path, taken once, before any folder of a module was appended.
std::vector<std::string> PythonReader::getThirdPartyPaths() {
  // The static makes the scan run on the first call only. The constructor makes that call before
  // its setPath calls, so folders added for a module never enter the list.
  static const std::vector<std::string> folders = [] {
    std::vector<std::string> found;
    const std::string text = path_text();
    size_t start = 0;
    // Each step takes the text up to the next ":" and moves past it. "/a:/b:" yields "/a" and
    // "/b", and the search after the last ":" ends the loop.
    for (size_t end = text.find(':'); end != std::string::npos; end = text.find(':', start)) {
      const std::string entry = text.substr(start, end - start);
      start = end + 1;
      std::error_code error;
      if (!entry.empty() && fs::is_directory(entry + "/site-packages", error))
        found.push_back(entry + "/site-packages");
    }
    return found;
  }();
  return folders;
}

void PythonReader::setPath(const std::string& folder) {
  // getPath() returns an empty folder for a module file named without one, which here means the
  // working folder.
  const std::string entry = folder.empty() ? working_folder() : folder;
  // The comparison is made on text. A relative "mods/" that was appended as "/work/mods/" is found
  // again, because "mods/:" occurs in "/work/mods/:".
  if (path_text().find(entry + ":") != std::string::npos) return;
  // Relative folders are stored in full, so that a later change of the working folder does not
  // alter where modules are looked for.
  const std::string full = entry.front() == '/' ? entry : working_folder() + "/" + entry;
  PyObject* path = PySys_GetObject("path");
  PyObject* item = PyUnicode_DecodeFSDefault(full.c_str());
  // PyList_Append takes a reference of its own, so the one from the decoding is released
  // afterwards in either case. A folder that could not be added is passed over and its error
  // cleared.
  if (path != nullptr && item != nullptr) PyList_Append(path, item);
  Py_XDECREF(item);
  PyErr_Clear();
}

PythonReader::PythonReader(std::string file_, const std::string* code_, std::string executable_,
                           std::string executable_folder, std::string output_folder_,
                           const std::string& modules, const std::string& pylibs)
    : file(std::move(file_)),
      executable(std::move(executable_)),
      output_folder(std::move(output_folder_)) {
  // The interpreter must run before the path calls below, which work on sys.path. From here on the
  // members are used, because the parameters they were built from have been moved out.
  startInterpreter(executable, output_folder);
  const std::vector<std::string> site_packages = getThirdPartyPaths();
  // Python searches the entries in order, so the sequence sets the precedence among newly added
  // folders: the module's own folder, the executable's folder, the library folder, the modules
  // folder for file modules, and the site-packages last.
  setPath(getPath(file));
  setPath(executable_folder);
  setPath(executable_folder + "/" + pylibs);
  if (code_ == nullptr || code_->empty()) setPath(executable_folder + "/" + modules);
  for (const std::string& folder : site_packages) setPath(folder);
  if (code_ != nullptr) code = codeSanitizeImport(*code_);
}

PythonReader::~PythonReader() {
  // Once the interpreter has been ended the module object must not be touched, so the reference is
  // released only while it still runs.
  if (Py_IsInitialized()) Py_XDECREF(module);
}

void PythonReader::resetReturnValues() {
  value_double = 0.0;
  value_int = 0;
  list_double.clear();
}

std::string PythonReader::getModule(std::string_view key) {
  // Both kinds of slash are accepted: "decks/heat.py" and "decks\heat.py" both give "heat". A key
  // without folder or ending is returned as it is.
  const size_t cut = key.find_last_of("/\\");
  if (cut != std::string_view::npos) key.remove_prefix(cut + 1);
  if (key.ends_with(".py")) key.remove_suffix(3);
  return std::string(key);
}

std::string PythonReader::getPath(std::string_view file) {
  const size_t cut = file.find_last_of("/\\");
  if (cut == std::string_view::npos) return {};
  // The closing slash is kept and backslashes are turned round, so "decks\sub\heat.py" gives
  // "decks/sub/".
  std::string folder(file.substr(0, cut + 1));
  std::replace(folder.begin(), folder.end(), '\\', '/');
  return folder;
}

// Only import statements go: a line that holds "import " or "from " in a
// text or a comment stays.
std::string PythonReader::codeSanitizeImport(std::string_view code) {
  std::string out;
  size_t start = 0;
  while (start < code.size()) {
    size_t end = code.find('\n', start);
    if (end == std::string_view::npos) end = code.size();
    const std::string_view line = code.substr(start, end - start);
    if (!import_statement(line)) {
      // Each line that stays gets a newline, even a last one that had none: "import os\nx = 1"
      // becomes "x = 1\n". Removed lines leave no blank behind, so line numbers in Python errors
      // count the remaining lines.
      out += line;
      out += '\n';
    }
    start = end + 1;
  }
  return out;
}

std::vector<std::string> PythonReader::codeGetFunctionNames(std::string_view code) {
  std::vector<std::string> names;
  // Returns the line at start and moves start past its newline. The main loop and the continuation
  // loop share this position, so lines joined to a header are not looked at again as headers.
  auto next_line = [&code](size_t& start) {
    size_t end = code.find('\n', start);
    if (end == std::string_view::npos) end = code.size();
    const std::string_view line = code.substr(start, end - start);
    start = end + 1;
    return line;
  };
  size_t start = 0;
  while (start < code.size()) {
    std::string_view line = next_line(start);
    const size_t def = line.find("def ");
    const size_t open = line.find('(');
    if (def == std::string_view::npos || open == std::string_view::npos) continue;
    // A header whose parameters run on over further lines ends with its ":"
    // on the line that closes the parenthesis.
    std::string header(line);
    // Counts open parentheses from the first one on. "def f(a," leaves depth 1, so the next line
    // "b):" is joined, depth falls to 0 and the header now holds its ":".
    int32_t depth = 0;
    for (char c : line.substr(open)) depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    while (depth > 0 && line.find(':') == std::string_view::npos && start < code.size()) {
      const std::string_view more = next_line(start);
      header.append(more);
      for (char c : more) depth += c == '(' ? 1 : c == ')' ? -1 : 0;
      if (depth <= 0) break;
    }
    // A header with "self" in it is taken for a method, which has no entry of its own in
    // safe_locals and could not be fetched from there.
    if (header.find(':') == std::string::npos || header.find("self") != std::string::npos)
      continue;
    // For "def heat(t):" def is 0 and open is 8, so four characters from position 4 give "heat".
    // The test keeps the unsigned length from wrapping when a parenthesis stands before the "def
    // ".
    if (open >= def + 4) names.emplace_back(line.substr(def + 4, open - def - 4));
  }
  return names;
}

std::string PythonReader::restrictedPython() {
  std::string program;
  for (const char* line : kSandboxHead) program += std::string(line) + "\n";
  // A name is spliced into the program only when it is a plain identifier,
  // and never over a name the program itself uses: that function would
  // replace the sandbox's own (or break the bindings after it), so loading
  // ends with a Python error naming it.
  for (const std::string& f : codeGetFunctionNames(code)) {
    if (!is_identifier(f)) continue;
    if (sandbox_name(f)) {
      program += "raise NameError(\"inline function name '" + f +
                 "' is taken by the sandbox\")\n";
      continue;
    }
    // Running the inline code leaves its functions in safe_locals only. Binding each one again at
    // the top level of the program makes it an attribute of the module, which is where execute()
    // looks it up.
    program += "compiled_function = safe_locals['" + f + "']\n";
    program += f +
               " = types.FunctionType(compiled_function.__code__, safe_globals, "
               "'<function_name>', compiled_function.__defaults__ or ())\n";
  }
  for (const char* line : kSandboxTail) program += std::string(line) + "\n";
  wrapped = true;
  return program;
}

int32_t PythonReader::loadModule(const std::string& name, const std::string& program) {
  // PyModule_New does not enter the module into sys.modules, so inline code is reachable through
  // this reader but cannot be imported by name from another module.
  PyObject* created = PyModule_New(name.c_str());
  if (created == nullptr) return kPyNotLoaded;
  PyModule_AddStringConstant(created, "__file__", "");
  PyObject* dict = PyModule_GetDict(created);  // borrowed
  // These builtins serve the wrapper program, which needs import and print. The inline code runs
  // with safe_globals as its globals and gets the builtins placed there.
  PyDict_SetItemString(dict, "__builtins__", PyEval_GetBuiltins());
  PyObject* source = PyUnicode_DecodeUTF8(code.data(), static_cast<Py_ssize_t>(code.size()),
                                          "strict");
  PyObject* ran = nullptr;
  // Code that is not valid UTF-8 leaves source null, ran stays null, and the decoding error is
  // reported below like an error of the program itself.
  if (source != nullptr && PyDict_SetItemString(dict, "src", source) == 0)
    ran = PyRun_String(program.c_str(), Py_file_input, dict, dict);
  Py_XDECREF(source);
  if (ran == nullptr) {
    const std::string text = getPythonError();
    Py_DECREF(created);
    if (!text.empty()) {
      printBuffer(text);
      std::fflush(stderr);
      stop_code_(1);
    }
    return kPyNotLoaded;
  }
  Py_DECREF(ran);
  // The one reference from PyModule_New passes to the member and is released by the destructor.
  // The member is set only after the program ran to its end, so loaded() is never true for a
  // module that failed.
  module = created;
  return kPyNoError;
}

int32_t PythonReader::initialize() {
  if (module != nullptr) return kPyNoError;
  const std::string m = getModuleName();
  if (sandboxMode()) {
    const std::string program = restrictedPython();
    // The returned code is not needed, since the test of module below covers both branches.
    // loadModule() has already taken the error text, so a failure is not printed twice.
    loadModule(m, program);
  } else {
    PyObject* name = PyUnicode_DecodeFSDefault(m.c_str());
    // The import goes by bare name; the folder is found through the entries the constructor added
    // to sys.path. A name the interpreter has already imported is returned from its table without
    // running the file again.
    if (name != nullptr) module = PyImport_Import(name);
    Py_XDECREF(name);
  }
  if (module != nullptr) return kPyNoError;
  const std::string text = getPythonError();
  if (!text.empty()) printBuffer(text);
  return kPyNotLoaded;
}

int32_t PythonReader::execute(std::string_view function, int32_t n_int, const int32_t* ints,
                              int32_t n_real, const double* reals, int32_t& kind) {
  // Clearing first means that a call that fails, or returns nothing usable, does not leave the
  // values of the previous call behind.
  resetReturnValues();
  if (module == nullptr) return kPyNotLoaded;
  const std::string name(function);
  PyObject* callable = PyObject_GetAttrString(module, name.c_str());
  if (callable == nullptr || !PyCallable_Check(callable)) {
    Py_XDECREF(callable);
    const std::string text = getPythonError();
    if (!text.empty()) printBuffer(text);
    return kPyFunctionMissing;
  }
  // Positional parameters, those with defaults included.
  long argc = 0;
  // A callable without "__code__", such as a built-in function, keeps argc at 0 and is accepted
  // only without arguments. For "def f(a, b=2)" the count is 2, so both values must be given.
  if (PyObject* code_object = PyObject_GetAttrString(callable, "__code__")) {
    if (PyObject* count = PyObject_GetAttrString(code_object, "co_argcount")) {
      argc = PyLong_AsLong(count);
      Py_DECREF(count);
    }
    Py_DECREF(code_object);
  }
  PyErr_Clear();
  if (argc != n_int + n_real) {
    Py_DECREF(callable);
    return kPyArgumentCount;
  }
  PyObject* arguments = PyTuple_New(n_int + n_real);
  if (arguments == nullptr) {
    Py_DECREF(callable);
    return kPyArgumentNotConvertible;
  }
  for (int32_t k = 0; k < n_int + n_real; ++k) {
    // Integers come first, then reals: with n_int 2 and n_real 1, position 2 takes reals[0].
    PyObject* value = k < n_int ? PyLong_FromLong(ints[k]) : PyFloat_FromDouble(reals[k - n_int]);
    if (value == nullptr) {
      Py_DECREF(arguments);
      Py_DECREF(callable);
      return kPyArgumentNotConvertible;
    }
    // PyTuple_SET_ITEM takes over the reference, so value must not be released here; it goes with
    // the tuple.
    PyTuple_SET_ITEM(arguments, k, value);
  }
  PyObject* result = PyObject_CallObject(callable, arguments);
  Py_DECREF(arguments);
  Py_DECREF(callable);
  if (result == nullptr) {
    const std::string text = getPythonError();
    if (!text.empty()) printBuffer(text);
    return kPyCallFailed;
  }
  if (PyList_Check(result)) {
    const Py_ssize_t n = PyList_Size(result);
    // An empty list leaves kind as the caller set it, so kPyList promises at least one value.
    if (n > 0) kind = kPyList;
    list_double.reserve(static_cast<size_t>(n));
    for (Py_ssize_t k = 0; k < n; ++k) {
      PyObject* item = PyList_GET_ITEM(result, k);
      double v = 0.0;
      if (PyFloat_Check(item)) {
        v = PyFloat_AS_DOUBLE(item);
      } else if (PyLong_Check(item)) {
        v = PyLong_AsDouble(item);
        if (v == -1.0 && PyErr_Occurred()) PyErr_Clear();
      }
      // An item that is neither float nor integer is stored as 0.0, which keeps the positions of
      // the items after it.
      list_double.push_back(v);
    }
  } else if (PyFloat_Check(result)) {
    kind = kPyReal;
    value_double = PyFloat_AS_DOUBLE(result);
  } else if (PyLong_Check(result)) {
    // An integer outside the 32-bit range is handed on as a real, not wrapped.
    int overflow = 0;
    const long long whole = PyLong_AsLongLongAndOverflow(result, &overflow);
    PyErr_Clear();
    if (overflow == 0 && whole >= INT32_MIN && whole <= INT32_MAX) {
      kind = kPyInteger;
      value_int = static_cast<int32_t>(whole);
    } else {
      kind = kPyReal;
      value_double = PyLong_AsDouble(result);
      if (PyErr_Occurred() != nullptr) {
        PyErr_Clear();
        value_double = overflow < 0 || whole < 0 ? -HUGE_VAL : HUGE_VAL;
      }
    }
  } else {
    kind = kPyNone;
  }
  Py_DECREF(result);
  return kPyNoError;
}

std::string PythonReader::getPythonError() {
  if (PyErr_Occurred() == nullptr) return {};
  std::string text;
  // The sink writes into the local text, so reset_stderr() has to run before this method returns.
  emb::set_stderr([&text](std::string_view piece) { text += piece; });
  // Displayed rather than printed: a SystemExit raised by a script is an
  // error of the run, not an exit of the process with the script's code.
  PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
  // The fetch clears the pending error and hands over three references, any of which may be null;
  // hence the Py_XDECREF calls below.
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  if (traceback != nullptr && value != nullptr) PyException_SetTraceback(value, traceback);
  PyErr_Display(type, value, traceback);
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(traceback);
  PyErr_Clear();
  emb::reset_stderr();
  return text;
}

void PythonReader::printBuffer(std::string_view text) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // The text is a view without a closing NUL, so its length is passed with "%.*s".
  std::fprintf(stderr, "%s\n PYTHON ERROR\n%s\n%.*s\n", kDashes, kDashes,
               static_cast<int>(text.size()), text.data());
}

void PythonReader::throwError(int32_t code, std::string_view text) {
  const int n = static_cast<int>(text.size());
  switch (code) {
    // Returning here lets callers pass every result straight in without testing it first.
    case kPyNoError:
      return;
    case kPyFunctionMissing:
      std::fprintf(stderr, " Failed to load function '%.*s'\n", n, text.data());
      break;
    case kPyArgumentNotConvertible:
      std::fprintf(stderr, " Cannot convert argument\n");
      break;
    case kPyArgumentCount:
      std::fprintf(stderr,
                   " Number of arguments in function call does not match the function "
                   "definition '%.*s'\n",
                   n, text.data());
      break;
    case kPyReservedName:
      std::fprintf(stderr,
                   " A built-in module with the same name already exist, please choose another "
                   "name.\n");
      std::fprintf(stderr, " Built-in modules:\n    - %.*s\n", n, text.data());
      break;
    // Load and call failures add no line of their own: initialize() and execute() print the Python
    // error before they return those codes.
    default:
      break;
  }
  std::fflush(stderr);
  stop_code_(1);
}
