// One Python module of the deck in the one embedded interpreter of the
// process: a file module imported by name, or inline code run in the
// RestrictedPython sandbox. Calls its functions with integer and real
// arguments and turns every Python failure into an error code.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Error codes of a module object; every one but 0 ends the run.
enum pyError : int32_t {
  kPyNoError = 0,
  kPyNotLoaded = 1,
  kPyFunctionMissing = 2,
  kPyArgumentNotConvertible = 3,
  kPyArgumentCount = 4,
  kPyCallFailed = 5,
  kPyFinalizeFailed = 6,
  kPyReservedName = 7,
};

// Result kinds of a call.
enum pyReturnType : int32_t { kPyNone = 0, kPyReal = 1, kPyInteger = 2, kPyList = 4 };

class PythonReader {
 public:
  // code null for a file module. executable_folder is the folder of the
  // running executable, which holds "pymodules" and "pylibs".
  PythonReader(std::string file, const std::string* code, std::string executable,
               std::string executable_folder, std::string output_folder,
               const std::string& modules, const std::string& pylibs);
  ~PythonReader();
  PythonReader(const PythonReader&) = delete;
  PythonReader& operator=(const PythonReader&) = delete;

  // Loads the module (the interpreter runs already); 0, or 1 when it was not loaded.
  int32_t initialize();
  int32_t execute(std::string_view function, int32_t n_int, const int32_t* ints, int32_t n_real,
                  const double* reals, int32_t& kind);

  double getValueDouble() const { return value_double; }
  int32_t getValueInt() const { return value_int; }
  const std::vector<double>& getListDouble() const { return list_double; }
  void resetReturnValues();
  std::string getModuleName() const { return getModule(file); }
  bool sandboxMode() const { return !code.empty(); }
  bool loaded() const { return module != nullptr; }

  static std::string getModule(std::string_view key);
  static std::string getPath(std::string_view file);
  static std::string codeSanitizeImport(std::string_view code);
  static std::vector<std::string> codeGetFunctionNames(std::string_view code);
  // The sandbox program around the code; the code itself is handed to it
  // as the string object "src" of the module, never as program text.
  std::string restrictedPython();
  // Ends the run with the message of `code` (returns for 0).
  static void throwError(int32_t code, std::string_view text);
  // The pending Python error as text (cleared); empty when there is none.
  static std::string getPythonError();
  // The error block: 58 dashes, " PYTHON ERROR", 58 dashes, the trimmed text.
  static void printBuffer(std::string_view text);

  // Starts the interpreter once for the process: "kestrom" registered, the
  // two-entry argument list, no signal handlers of its own.
  static void startInterpreter(const std::string& executable, const std::string& output_folder);
  // Appends a folder to the module search path unless the path text holds it.
  static void setPath(const std::string& folder);

 private:
  int32_t loadModule(const std::string& name, const std::string& program);
  static std::vector<std::string> getThirdPartyPaths();

  PyObject* module = nullptr;
  std::string file;
  std::string code;
  std::string executable;
  std::string output_folder;
  bool wrapped = false;
  double value_double = 0.0;
  int32_t value_int = 0;
  std::vector<double> list_double;
};
