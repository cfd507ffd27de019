// The loader of the material-library plug-in "libzekmat.so": the search
// beside the executable, in "../gui" and in the folder named by "gui.conf",
// the four entry points, and the status texts.
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "../../docs/plugins/zekmat.h"
#include "scripting_entry.h"

namespace {

constexpr std::string_view kLibraryName = "libzekmat.so";
constexpr std::string_view kConfigurationName = "gui.conf";
constexpr size_t kConfigurationLine = 255;  // characters of gui.conf's first line that count
constexpr size_t kNameArea = 256;           // the name handed to the plug-in, NUL included

constexpr int32_t kStatusCritical = 1;
constexpr int32_t kStatusNotFound = 9;
constexpr int32_t kStatusNotAvailable = 10;
constexpr int32_t kStatusInvalidOperation = 11;

// The loaded library and its entry points (types from the plug-in header).
struct Plugin {
  void* handle = nullptr;
  decltype(&matlib_initialize) initialize = nullptr;
  decltype(&matlib_uninitialize) uninitialize = nullptr;
  decltype(&matlib_command) command = nullptr;
  decltype(&matlib_get_unit_system) get_unit_system = nullptr;
};
Plugin g_plugin;

// True when the file can be opened for reading.
bool file_exists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

// The first line of gui.conf (at most 255 characters, one trailing CR or LF
// taken off); empty when the file is missing or empty.
std::string configured_folder(const std::string& folder) {
  std::FILE* f = std::fopen((folder + std::string(kConfigurationName)).c_str(), "r");
  if (f == nullptr) return {};
  std::array<char, kConfigurationLine + 1> line{};
  const bool read = std::fgets(line.data(), static_cast<int>(line.size()), f) != nullptr;
  std::fclose(f);
  if (!read) return {};
  std::string text(line.data());
  if (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The first candidate that exists; empty when none does.
std::string find_library(const std::string& folder) {
  const std::string beside = folder + std::string(kLibraryName);
  if (file_exists(beside)) return beside;
  const std::string gui = folder + "../gui/" + std::string(kLibraryName);
  if (file_exists(gui)) return gui;
  const std::string configured = configured_folder(folder);
  if (configured.empty()) return {};
  // A relative folder is read from the executable's folder, where gui.conf
  // sits: the run's working folder (a deck's folder) never supplies the library.
  const std::string base = configured.front() == '/' ? std::string() : folder;
  const std::string named = base + configured + "/" + std::string(kLibraryName);
  return file_exists(named) ? named : std::string();
}

template <class Entry>
void resolve(Entry& entry, const char* name) {
  entry = reinterpret_cast<Entry>(dlsym(g_plugin.handle, name));
}

}  // namespace

void matlib_initialize_(int32_t& status) {
  const std::string folder = running_executable_folder_();
  if (folder.empty()) {
    status = g_plugin.handle != nullptr ? kStatusInvalidOperation : kStatusNotFound;
    return;
  }
  matlib_initialize_from_(folder, status);
}

void matlib_initialize_from_(std::string_view folder_name, int32_t& status) {
  status = kStatusCritical;
  if (g_plugin.handle != nullptr) {
    status = kStatusInvalidOperation;
    return;
  }
  std::string folder(folder_name);
  if (folder.empty() || folder.back() != '/') folder += '/';
  const std::string path = find_library(folder);
  if (path.empty()) {
    status = kStatusNotFound;
    return;
  }
  // The path goes to the loader as it stands, never through a shell.
  g_plugin.handle = dlopen(path.c_str(), RTLD_LAZY);
  if (g_plugin.handle == nullptr) {
    const char* why = dlerror();
    std::printf("failed to open %s: %s\n", path.c_str(), why != nullptr ? why : "");
    std::fflush(stdout);
    status = kStatusNotFound;
    return;
  }
  resolve(g_plugin.initialize, "matlib_initialize");
  resolve(g_plugin.uninitialize, "matlib_uninitialize");
  resolve(g_plugin.command, "matlib_command");
  resolve(g_plugin.get_unit_system, "matlib_get_unit_system");
  dlerror();
  if (g_plugin.initialize != nullptr && g_plugin.uninitialize != nullptr &&
      g_plugin.command != nullptr && g_plugin.get_unit_system != nullptr)
    g_plugin.initialize(&status);
  else
    status = kStatusNotAvailable;
}

void matlib_uninitialize_(int32_t& status) {
  status = kStatusCritical;
  if (g_plugin.uninitialize != nullptr) g_plugin.uninitialize(&status);
  if (g_plugin.handle == nullptr) {
    status = kStatusInvalidOperation;
  } else {
    dlclose(g_plugin.handle);
  }
  g_plugin = {};
}

void matlib_command_(const char* name, int32_t name_length, int32_t material_id, int32_t& id_offset,
                     int32_t& text_size, char* text, int32_t& conceal, int32_t& unit_system,
                     int32_t& status) {
  if (g_plugin.command == nullptr) {
    status = kStatusCritical;
    return;
  }
  std::array<char, kNameArea> area{};
  const size_t n = std::min(static_cast<size_t>(std::max(name_length, 0)), kNameArea - 1);
  if (name != nullptr) std::copy_n(name, n, area.data());
  g_plugin.command(area.data(), material_id, &id_offset, &text_size, text, &conceal, &unit_system,
                   &status);
}

void matlib_get_unit_system_(int32_t& status) {
  if (g_plugin.get_unit_system == nullptr) {
    status = kStatusCritical;
    return;
  }
  g_plugin.get_unit_system();
  status = 0;
}

void matlib_get_error_message_(int32_t code, int32_t& length, std::span<char> text) {
  static constexpr std::string_view kTexts[] = {"Success",
                                                "Critical error",
                                                "Usage error",
                                                "Database error",
                                                "Material not found",
                                                "Buffer is too small",
                                                "Unit system not found",
                                                "Invalid material command",
                                                "",
                                                "DLL not found",
                                                "Material library is not available",
                                                "Invalid operation",
                                                "Load failed"};
  constexpr int32_t kCodes = static_cast<int32_t>(std::size(kTexts));
  std::string message = code >= 0 && code < kCodes ? std::string(kTexts[code]) : std::string();
  if (message.empty()) message = "Unknown status " + std::to_string(code);
  std::fill(text.begin(), text.end(), ' ');
  length = static_cast<int32_t>(std::min(message.size(), text.size()));
  std::copy_n(message.data(), length, text.data());
}
