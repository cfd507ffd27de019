// Script engine and plug-in services called by the start-up and the end of
// the run.
#include "scripting_entry.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <locale>
#include <string>

#include "model/build/build_placeholders.h"
#include "python_engine.h"
#include "scripting/kestrom_module.h"
#include "scripting/python_engine_state.h"
#include "util.h"

namespace fs = std::filesystem;

namespace {

// Folder of the running executable (not of the command line's first word,
// which names no folder when the solver is started through PATH).
std::string running_executable_folder(std::string_view fallback) {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) exe = fs::absolute(fs::path(fallback), error);
  return exe.parent_path().string();
}

// The locale of the user's environment, built and dropped: reports only
// whether it can be built.
bool build_default_locale(std::string& failure) {
  try {
    const std::locale user("");
    return true;
  } catch (const std::exception& e) {
    failure = e.what();
    return false;
  }
}

}  // namespace

void py::create(std::string_view executable, std::string_view executable_folder,
                std::string_view output_folder) {
  std::string failure;
  build_default_locale(failure);
  setenv("LC_ALL", "C", 1);
  if (!build_default_locale(failure)) std::printf("Setting locale failed: %s\n", failure.c_str());
  State& s = state();
  s.executable = std::string(executable);
  s.executable_folder = std::string(executable_folder);
  s.outputf = std::string(output_folder);
  s.modules = "pymodules";
  s.pylibs = "pylibs";
  s.illegal_names = {"test"};
  s.main_thread = std::this_thread::get_id();
  s.created = true;
  emb::set_output_folder(s.outputf);
  std::error_code error;
  const fs::path modules = fs::path(s.executable_folder) / s.modules;
  if (fs::is_directory(modules, error)) {
    for (auto it = fs::recursive_directory_iterator(modules, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      const std::string name = it->path().filename().string();
      if (name.starts_with("__") || name.ends_with(".pyc")) continue;
      s.illegal_names.push_back(name);
    }
  }
  s.initialized = false;
}

void python_engine_create_(std::string_view executable_path, std::string_view output_folder) {
  py::create(executable_path, running_executable_folder(executable_path), output_folder);
}

// The modules are released, then the interpreter ends once for the process.
void python_engine_destroy_() {
  py::State& s = py::state();
  s.python.clear();
  s.initialized = false;
  if (Py_IsInitialized() && Py_FinalizeEx() < 0) {
    std::fflush(stderr);
    stop_code_(1);
  }
}

void python_code_get_size_(int32_t& block_count, int64_t& total_size) {
  const auto& code = py::state().python_code;
  block_count = static_cast<int32_t>(code.size());
  for (const auto& [key, text] : code) total_size += static_cast<int64_t>(text.size()) + 257;
}

// Records of the stored code: the key, NUL-terminated, in a field of 256
// bytes (the bytes behind its NUL untouched), then the code and a NUL.
int32_t python_code_collect_(std::span<char> buffer, std::span<int32_t> positions) {
  const auto& code = py::state().python_code;
  size_t offset = 0;
  for (size_t k = 0; k < code.size(); ++k) {
    const auto& [key, text] = code[k];
    positions[k] = static_cast<int32_t>(offset);
    const size_t key_bytes = std::min<size_t>(key.size(), kCodeKeyWidth - 1);
    std::copy_n(key.data(), key_bytes, buffer.data() + offset);
    buffer[offset + key_bytes] = '\0';
    std::copy(text.begin(), text.end(), buffer.data() + offset + kCodeKeyWidth);
    buffer[offset + kCodeKeyWidth + text.size()] = '\0';
    offset += kCodeKeyWidth + text.size() + 1;
  }
  return static_cast<int32_t>(code.size());
}

void python_code_restore_(const char* buffer, const int32_t* positions, int32_t block_count) {
  for (int32_t k = 0; k < block_count; ++k) {
    const char* record = buffer + positions[k];
    const std::string_view key(record, strnlen(record, kCodeKeyWidth));
    python_code_add_(key, std::string_view(record + kCodeKeyWidth));
  }
}

// placeholder: the material-library plug-in is not built yet; it is reported as not found.
void matlib_initialize_(int32_t& status) { status = 9; }
// placeholder: the material-library plug-in is never loaded yet.
void matlib_uninitialize_(int32_t& status) {}
// placeholder: Python user materials are not run (the model build refuses *MAT_USER_PYTHON).
void python_engine_mat_user_config_(int32_t material, int32_t& count, std::span<int32_t> exchange,
                                    int32_t user_slot) {}
// placeholder: no Python user material is registered (the model build refuses *MAT_USER_PYTHON).
void create_mat_user_python_(std::span<int32_t> python_slots) {
  for (int32_t& s : python_slots) s = 0;
}
// placeholder: no Python user material runs yet (the model build refuses *MAT_USER_PYTHON_n).
void python_engine_mat_user_(int32_t, const double*, const double*, double*, const double*,
                             const double*, int32_t*, double*, const double*, double*, int32_t,
                             int32_t, int32_t, int32_t, double, double) {}
// placeholder: no Python user material runs yet (the model build refuses *MAT_USER_PYTHON_n).
void python_engine_mat_user_init_(int32_t, double*, const double*, int32_t, int32_t, int32_t,
                                  int32_t) {}
