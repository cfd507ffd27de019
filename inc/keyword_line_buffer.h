// Queue of generated keyword lines (first in, first out) that the deck readers
// take before reading on in the input file. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>

namespace zeklib_io {
extern std::deque<std::string> v_buffer;
}

inline constexpr int kKeywordLineSlotWidth = 160;

// Appends a copy of the line at the end of the buffer.
void zeklib_object_write_line_(const char* line);
void zeklib_object_get_buffer_size_(int32_t& count);
// The first line blank-padded into the 160-character slot, and its long-line
// flag (1 when the line has more than 80 characters). Nothing when empty.
void zeklib_object_peek_line_(std::span<char> line, int32_t& long_line);
// As peek, and the line is removed from the buffer.
void zeklib_object_read_line_(std::span<char> line, int32_t& long_line);
