#include "units.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <system_error>
#include <vector>

namespace {
struct OpenUnit {
  std::FILE* file = nullptr;
  std::string path;
  bool text = true;
  bool reports_faults = true;   // a failed write, flush or close ends the run
  std::string whole_path;       // files written whole: the final name
  bool commit_at_exit = false;  // a whole file moved into place when the run ends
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

UnitFaultHandler& fault_handler() {
  static UnitFaultHandler handler = nullptr;
  return handler;
}

std::string temporary_name(const std::string& path) {
  return path + ".tmp";
}

// A text file cut inside a line is cut back to its last line end, so that a
// history stopped by a full disk ends with its last whole row.
void cut_to_last_line(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    off_t end = st.st_size;
    char buffer[4096];
    off_t keep = 0;
    while (end > 0) {
      const off_t from = std::max<off_t>(0, end - static_cast<off_t>(sizeof buffer));
      const ssize_t n = ::pread(fd, buffer, static_cast<size_t>(end - from), from);
      if (n <= 0) break;
      ssize_t i = n - 1;
      while (i >= 0 && buffer[i] != '\n') --i;
      if (i >= 0) {
        keep = from + i + 1;
        break;
      }
      end = from;
    }
    if (keep < st.st_size && ::ftruncate(fd, keep) != 0) {
      // The file stays as the failed write left it.
    }
  }
  ::close(fd);
}

// Drops the unit after a failed write, flush or close: its unwritten buffer
// is discarded, a text file is cut back to its last whole line and a file
// written whole loses its temporary name. Then the handler reports the
// fault; while one fault is being reported, further faults are only dropped.
void drop_after_fault(int unit, int code) {
  auto& units = registry();
  auto it = units.find(unit);
  if (it == units.end()) return;
  OpenUnit open = it->second;
  units.erase(it);
  if (open.file != nullptr) {
    ::__fpurge(open.file);
    std::fclose(open.file);
  }
  std::error_code error;
  if (!open.whole_path.empty())
    std::filesystem::remove(open.path, error);
  else if (open.text)
    cut_to_last_line(open.path);
  static bool reporting = false;
  if (reporting || fault_handler() == nullptr || !open.reports_faults) return;
  reporting = true;
  fault_handler()(open.whole_path.empty() ? open.path : open.whole_path, code);
  reporting = false;
}

OpenUnit* find_unit(int unit) {
  auto& units = registry();
  auto it = units.find(unit);
  return it == units.end() ? nullptr : &it->second;
}

// After a write: a stream in error is a fault of a unit that reports them.
bool settle(int unit, std::FILE* f, bool written) {
  if (written && std::ferror(f) == 0) return true;
  const int code = errno;
  OpenUnit* open = find_unit(unit);
  if (open != nullptr && open->reports_faults) drop_after_fault(unit, code);
  return false;
}

bool flush_checked(int unit, OpenUnit& open) {
  if (open.file == nullptr) return true;
  if (std::fflush(open.file) == 0 && std::ferror(open.file) == 0) return true;
  if (open.reports_faults) drop_after_fault(unit, errno);
  return false;
}
}  // namespace

void unit_set_fault_handler(UnitFaultHandler handler) {
  fault_handler() = handler;
}

void unit_keep_write_faults(int unit) {
  if (OpenUnit* open = find_unit(unit)) open->reports_faults = false;
}

bool unit_open(int unit, const std::string& path, UnitMode mode) {
  unit_close(unit);
  const char* how = "w";
  bool text = true;
  switch (mode) {
    case UnitMode::kWrite:
      how = "w";
      break;
    case UnitMode::kAppend:
      how = "a";
      break;
    case UnitMode::kBinaryWrite:
      how = "wb";
      text = false;
      break;
    case UnitMode::kBinaryAppend:
      how = "ab";
      text = false;
      break;
    case UnitMode::kNew:
      how = "wx";
      break;
    case UnitMode::kOldAppend:
      how = "r+";
      break;
  }
  std::FILE* f = std::fopen(path.c_str(), how);
  if (!f) return false;
  if (mode == UnitMode::kOldAppend) std::fseek(f, 0, SEEK_END);
  registry()[unit] = OpenUnit{f, path, text, true, {}, false};
  return true;
}

bool unit_is_open(int unit) {
  return unit_file(unit) != nullptr;
}

std::FILE* unit_file(int unit) {
  if (unit == kUnitScreen) return stdout;
  const OpenUnit* open = find_unit(unit);
  return open == nullptr ? nullptr : open->file;
}

void unit_write_line(int unit, std::string_view line) {
  std::FILE* f = unit_file(unit);
  if (!f) return;
  bool written = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  written = std::fputc('\n', f) != EOF && written;
  if (unit != kUnitScreen) settle(unit, f, written);
}

bool unit_write_record(int unit, const void* data, size_t bytes, size_t limit) {
  const RecordSegment segment{data, bytes};
  return unit_write_record_segments(unit, std::span<const RecordSegment>(&segment, 1), limit);
}

bool unit_write_record_segments(int unit, std::span<const RecordSegment> segments, size_t limit) {
  std::FILE* f = unit_file(unit);
  if (!f) return false;
  const size_t most = std::max<size_t>(1, std::min(limit, kRecordSplitLimit));
  size_t bytes = 0;
  for (const RecordSegment& segment : segments) bytes += segment.bytes;
  size_t at = 0, offset = 0;  // the segment being written and the bytes of it written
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
    for (size_t todo = n; todo > 0 && whole;) {
      const RecordSegment& segment = segments[at];
      const size_t take = std::min(todo, segment.bytes - offset);
      if (take > 0)
        whole = std::fwrite(static_cast<const unsigned char*>(segment.data) + offset, 1, take, f) ==
                    take && whole;
      offset += take;
      todo -= take;
      if (offset == segment.bytes) {
        ++at;
        offset = 0;
      }
    }
    whole = std::fwrite(&trail, 4, 1, f) == 1 && whole;
    left -= n;
    first = false;
  } while (left > 0 && whole);
  return settle(unit, f, whole);
}

void unit_flush(int unit) {
  if (unit == kUnitScreen) {
    std::fflush(stdout);
    return;
  }
  if (OpenUnit* open = find_unit(unit)) flush_checked(unit, *open);
}

void unit_flush_from(int first) {
  // Called every cycle: no list is built; a unit dropped by a fault is
  // erased behind the iterator, which already stands on the next one.
  auto& units = registry();
  for (auto it = units.lower_bound(first); it != units.end();) {
    const int unit = it->first;
    OpenUnit& open = it->second;
    ++it;
    flush_checked(unit, open);
  }
}

void unit_close(int unit) {
  OpenUnit* open = find_unit(unit);
  if (open == nullptr) return;
  if (open->commit_at_exit) {
    // A file written whole and kept open so far is complete now.
    const std::string path = open->whole_path;
    if (!unit_close_whole(unit, path) && fault_handler() != nullptr) fault_handler()(path, errno);
    return;
  }
  if (!flush_checked(unit, *open)) {
    // A unit that reports its faults was dropped; any other is closed here,
    // its owner having the flush's error.
    if (OpenUnit* kept = find_unit(unit)) {
      if (kept->file != nullptr) {
        ::__fpurge(kept->file);
        std::fclose(kept->file);
      }
      registry().erase(unit);
    }
    return;
  }
  std::FILE* f = open->file;
  const bool reports = open->reports_faults;
  open->file = nullptr;
  const int closed = f != nullptr ? std::fclose(f) : 0;
  const int code = errno;
  if (closed != 0 && reports) {
    drop_after_fault(unit, code);
    return;
  }
  registry().erase(unit);
}

namespace {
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

// Closes one unit without reporting: a text file left cut by a failed flush
// is cut back to its last line; a file written whole is moved into place
// when the run may end it and every write succeeded, else removed.
void close_quietly(OpenUnit& open) {
  if (open.file == nullptr) return;
  if (!open.whole_path.empty()) {
    if (open.commit_at_exit) {
      close_and_move(open.file, open.whole_path);
    } else {
      std::fclose(open.file);
      std::error_code error;
      std::filesystem::remove(open.path, error);
    }
  } else {
    const bool flushed = std::fflush(open.file) == 0 && std::ferror(open.file) == 0;
    if (!flushed) ::__fpurge(open.file);
    const bool closed = std::fclose(open.file) == 0;
    if ((!flushed || !closed) && open.text) cut_to_last_line(open.path);
  }
  open.file = nullptr;
}
}  // namespace

void unit_close_all() {
  auto& units = registry();
  for (auto& [unit, open] : units) close_quietly(open);
  units.clear();
}

void unit_finish_all() {
  std::vector<int> units;
  for (const auto& [unit, open] : registry()) units.push_back(unit);
  for (int unit : units) {
    OpenUnit* open = find_unit(unit);
    if (open == nullptr) continue;
    if (open->whole_path.empty()) {
      unit_close(unit);
      continue;
    }
    if (!open->commit_at_exit) {
      close_quietly(*open);
      registry().erase(unit);
      continue;
    }
    unit_close(unit);
  }
}

bool unit_open_whole(int unit, const std::string& path, bool commit_at_exit) {
  if (!unit_open(unit, temporary_name(path), UnitMode::kWrite)) return false;
  OpenUnit& open = registry()[unit];
  open.whole_path = path;
  open.commit_at_exit = commit_at_exit;
  // Otherwise the owner checks the file when it closes it.
  open.reports_faults = commit_at_exit;
  return true;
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
