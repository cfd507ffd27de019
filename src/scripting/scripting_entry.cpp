// Script engine and plug-in services called by the start-up and the end of
// the run.
#include "scripting_entry.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <locale>
#include <string>

#include "keyword_ids.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_placeholders.h"
#include "python_engine.h"
#include "scripting/kestrom_module.h"
#include "scripting/python_engine_state.h"
#include "text.h"
#include "util.h"

namespace fs = std::filesystem;

std::string running_executable_folder_() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string() : exe.parent_path().string();
}

namespace {

// The running executable's folder, or the folder of the command line's first
// word when that cannot be found.
std::string running_executable_folder(std::string_view fallback) {
  std::string folder = running_executable_folder_();
  if (!folder.empty()) return folder;
  std::error_code error;
  return fs::absolute(fs::path(fallback), error).parent_path().string();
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

namespace {

// Function ids of the Python user materials 1-5 (types 15-19): mat_user,
// init_mat_user and set_mat_state_variables of the module the command
// names; -1 while the type has none.
struct PythonMaterialIds {
  int32_t run = -1, init = -1, config = -1;
};
std::array<PythonMaterialIds, 5> g_python_materials;

const PythonMaterialIds& python_material(int32_t k) {
  return g_python_materials[static_cast<size_t>(std::clamp(k, 1, 5) - 1)];
}

// One call with no result taken.
void call_python(int32_t id, std::initializer_list<int32_t> ints,
                 std::initializer_list<double> reals) {
  int32_t count = -1;
  std::array<double, 1> unused{};
  python_engine_execute_(id, static_cast<int32_t>(ints.size()), std::data(ints),
                         static_cast<int32_t>(reals.size()), std::data(reals), count, unused);
}

}  // namespace

void python_engine_mat_user_config_(int32_t material, int32_t& count, std::span<int32_t> exchange,
                                    int32_t user_slot) {
  const PythonMaterialIds& f = python_material(material);
  if (f.config < 0) return;
  emb::set_data_config(&count, exchange.data(), user_slot);
  call_python(f.config, {}, {});
  emb::reset_data_config();
}

// Registers the three functions of each Python user material type that the
// deck uses, once per type, and marks the type. The first text field of the
// command names the module.
void create_mat_user_python_(std::span<int32_t> python_slots) {
  for (int32_t& s : python_slots) s = 0;
  g_python_materials = {};
  constexpr int64_t kTextWidth = 160;
  for (int32_t c = 1; c <= command_count(kKeywordMat); ++c) {
    const int32_t type = command_record_integer(kKeywordMat, c, 2);
    if (type < 15 || type > 19) continue;
    const size_t k = static_cast<size_t>(type - 15);
    if (k >= python_slots.size() || python_slots[k] != 0) continue;
    const std::string module(
        trim_blanks(command_text(kKeywordMat, kTextWidth * (c - 1) + 1, kTextWidth)));
    PythonMaterialIds ids;
    int32_t run_refused = 0, init_refused = 0, config_refused = 0;
    // Recorded, so that a restart replays them in this order.
    python_engine_get_recorded_id_(module + ".mat_user", ids.run, run_refused);
    python_engine_get_recorded_id_(module + ".init_mat_user", ids.init, init_refused);
    python_engine_get_recorded_id_(module + ".set_mat_state_variables", ids.config,
                                   config_refused);
    if (module.empty() || run_refused != 0 || init_refused != 0 || config_refused != 0) {
      // The module field names no Python module.
      error0_(1000 + type, c, 1, 1, kMsgInvalidValue, 1);
      continue;
    }
    g_python_materials[k] = ids;
    python_slots[k] = 1;
  }
}

void python_engine_mat_user_(int32_t function, double* strain, double* deps, double* stress,
                             double* fmat, double* umat, int32_t* fail, double* hist,
                             const double* cmat, double* stiffness, int32_t nsv, int32_t n,
                             int32_t nip, int32_t element_class, double dt, double time) {
  const PythonMaterialIds& f = python_material(function);
  if (f.run < 0) return;
  emb::set_data_muser(fail, strain, deps, stress, fmat, umat, hist, const_cast<double*>(cmat),
                      stiffness, nsv, n, nip);
  call_python(f.run, {n, nip, element_class}, {dt, time});
  emb::reset_data_muser();
}

void python_engine_mat_user_init_(int32_t function, double* hist, const double* cmat, int32_t nsv,
                                  int32_t n, int32_t nip, int32_t element_class) {
  const PythonMaterialIds& f = python_material(function);
  if (f.init < 0) return;
  emb::set_data_muser(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, hist,
                      const_cast<double*>(cmat), nullptr, nsv, n, nip);
  call_python(f.init, {n, nip, element_class}, {});
  emb::reset_data_muser();
}
