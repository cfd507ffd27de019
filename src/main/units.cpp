#include "units.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <system_error>

namespace {
struct OpenUnit {
  std::FILE* file = nullptr;
  std::string path;
};

std::map<int, OpenUnit>& registry() {
  static std::map<int, OpenUnit> units;
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(unit_close_all);
  }
  return units;
}
}  // namespace

bool unit_open(int unit, const std::string& path, UnitMode mode) {
  unit_close(unit);
  const char* how = "w";
  switch (mode) {
    case UnitMode::kWrite: how = "w"; break;
    case UnitMode::kAppend: how = "a"; break;
    case UnitMode::kBinaryWrite: how = "wb"; break;
    case UnitMode::kBinaryAppend: how = "ab"; break;
    case UnitMode::kNew: how = "wx"; break;
    case UnitMode::kOldAppend: how = "r+"; break;
  }
  std::FILE* f = std::fopen(path.c_str(), how);
  if (!f) return false;
  if (mode == UnitMode::kOldAppend) std::fseek(f, 0, SEEK_END);
  registry()[unit] = OpenUnit{f, path};
  return true;
}

bool unit_is_open(int unit) { return unit_file(unit) != nullptr; }

std::FILE* unit_file(int unit) {
  if (unit == kUnitScreen) return stdout;
  auto& units = registry();
  auto it = units.find(unit);
  return it == units.end() ? nullptr : it->second.file;
}

void unit_write_line(int unit, std::string_view line) {
  std::FILE* f = unit_file(unit);
  if (!f) return;
  std::fwrite(line.data(), 1, line.size(), f);
  std::fputc('\n', f);
}

bool unit_write_record(int unit, const void* data, size_t bytes, size_t limit) {
  std::FILE* f = unit_file(unit);
  if (!f) return false;
  const size_t most = std::max<size_t>(1, std::min(limit, kRecordSplitLimit));
  const auto* p = static_cast<const unsigned char*>(data);
  bool first = true;
  bool whole = true;
  size_t left = bytes;
  do {
    const size_t n = left > most ? most : left;
    const bool more = left > n;
    const auto len = static_cast<int32_t>(n);
    // Leading marker negative when more sub-records follow; trailing marker
    // negative when this sub-record continues an earlier one.
    const int32_t lead = more ? -len : len;
    const int32_t trail = first ? len : -len;
    whole = std::fwrite(&lead, 4, 1, f) == 1 && whole;
    if (n) whole = std::fwrite(p, 1, n, f) == n && whole;
    whole = std::fwrite(&trail, 4, 1, f) == 1 && whole;
    p += n;
    left -= n;
    first = false;
  } while (left > 0 && whole);
  return whole;
}

void unit_flush(int unit) {
  if (std::FILE* f = unit_file(unit)) std::fflush(f);
}

void unit_flush_from(int first) {
  auto& units = registry();
  for (auto it = units.lower_bound(first); it != units.end(); ++it)
    if (it->second.file) std::fflush(it->second.file);
}

void unit_close(int unit) {
  auto& units = registry();
  auto it = units.find(unit);
  if (it == units.end()) return;
  if (it->second.file) std::fclose(it->second.file);
  units.erase(it);
}

void unit_close_all() {
  auto& units = registry();
  for (auto& [unit, open] : units)
    if (open.file) std::fclose(open.file);
  units.clear();
}

namespace {
std::string temporary_name(const std::string& path) { return path + ".tmp"; }

bool close_and_move(std::FILE* file, const std::string& path) {
  const std::string temporary = temporary_name(path);
  bool whole = file != nullptr && std::fflush(file) == 0 && std::ferror(file) == 0;
  if (file != nullptr && std::fclose(file) != 0) whole = false;
  std::error_code error;
  if (whole) std::filesystem::rename(temporary, path, error);
  if (!whole || error) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}
}  // namespace

bool unit_open_whole(int unit, const std::string& path) {
  return unit_open(unit, temporary_name(path), UnitMode::kWrite);
}

bool unit_close_whole(int unit, const std::string& path) {
  auto& units = registry();
  auto it = units.find(unit);
  std::FILE* file = it == units.end() ? nullptr : it->second.file;
  if (it != units.end()) units.erase(it);
  return close_and_move(file, path);
}

bool write_file_whole(const std::string& path, std::string_view text) {
  std::FILE* file = std::fopen(temporary_name(path).c_str(), "w");
  if (file != nullptr && !text.empty()) std::fwrite(text.data(), 1, text.size(), file);
  return close_and_move(file, path);
}
