// Entry points of the keyword deck reader that the start-up calls.
#pragma once

#include <cstdint>
#include <span>

// Fixed widths of the start-up's input tables.
inline constexpr int kInputFileWidth = 200;
inline constexpr int kMaxInputFiles = 50;

// Reads every input file (200-character names, in the order given) with its
// include files into the input-line store. directories holds the folder part
// of each name (200 characters each) and directory_lengths its length.
void merge_keyword_(std::span<const char> files, std::span<const char> directories,
                    std::span<const int32_t> directory_lengths, int32_t file_count);
// Turns the stored input lines into commands in the keyword store; stops the
// run with a numbered message on invalid input.
void read_keyword_();
