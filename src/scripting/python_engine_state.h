// State of the script engine, process-wide: the modules of the deck, the
// inline code stored under their keys, the registered function references
// and the reserved module names.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "scripting/python_reader.h"

namespace py {

struct State {
  std::string executable;         // the path the command line gives
  std::string executable_folder;  // folder of the running executable
  std::string outputf;            // output folder, ending in "/" or empty
  std::string modules = "pymodules";
  std::string pylibs = "pylibs";
  bool created = false;
  std::thread::id main_thread;  // the thread that started the engine, the only caller
  bool initialized = false;
  bool expression_references = false;  // an expression calls a module function
  std::vector<std::pair<std::string, std::string>> python_code;
  std::vector<std::string> illegal_names;
  std::vector<std::string> python_functions;
  std::vector<std::unique_ptr<PythonReader>> python;
};

State& state();

// Start-up with the executable's folder given (the tests' interpreter);
// python_engine_create_ takes it from the running executable.
void create(std::string_view executable, std::string_view executable_folder,
            std::string_view output_folder);

// The code stored under the key; empty when none.
const std::string& code_search(std::string_view key);

}  // namespace py
