// Entry points of the script engine and plug-ins that the start-up and the
// end of the run call.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

void python_engine_create_(std::string_view executable_path, std::string_view output_folder);
void python_engine_destroy_();
// Number of Python code blocks of the deck; their serialised size is added to
// total_size.
void python_code_get_size_(int32_t& block_count, int64_t& total_size);
void python_code_collect_(std::span<char> buffer, std::span<int32_t> positions);
// Loads the compiled user-material library named by "dll=".
void mat_user_create_(std::string_view library_path);
// Plug-in status: 0 initialised, 9 not found or not loadable, 10 entry point
// missing, 11 already loaded.
void matlib_initialize_(int32_t& status);
void matlib_uninitialize_(int32_t& status);
