#include "keyword_line_buffer.h"

#include <algorithm>
#include <cstring>

namespace zeklib_io {
std::deque<std::string> v_buffer;
}

void zeklib_object_write_line_(const char* line) { zeklib_io::v_buffer.emplace_back(line); }

void zeklib_object_get_buffer_size_(int32_t& count) {
  count = static_cast<int32_t>(zeklib_io::v_buffer.size());
}

void zeklib_object_peek_line_(std::span<char> line, int32_t& long_line) {
  if (zeklib_io::v_buffer.empty()) return;
  const std::string& first = zeklib_io::v_buffer.front();
  // Lines longer than the slot are cut to it.
  const size_t n = std::min(first.size(), line.size());
  std::memcpy(line.data(), first.data(), n);
  std::fill(line.begin() + static_cast<std::ptrdiff_t>(n), line.end(), ' ');
  long_line = first.size() > 80 ? 1 : 0;
}

void zeklib_object_read_line_(std::span<char> line, int32_t& long_line) {
  if (zeklib_io::v_buffer.empty()) return;
  zeklib_object_peek_line_(line, long_line);
  zeklib_io::v_buffer.pop_front();
}
