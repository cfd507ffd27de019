// Services of the user outputs shared with the tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The file of a user output: folder prefix, title with "." and "/" made "_"
// and trimmed, "_", the ID, ".out".
std::string user_output_file_name(std::string_view folder, std::string_view title, int32_t id);
// The row format of `values` values: "(" + values as "(i3)" + "e13.5)".
std::string user_output_row_format(int32_t values);
// The base name of a collection: folder prefix, trimmed title with "/" made
// "_", "_", the ID.
std::string user_collection_base_name(std::string_view folder, std::string_view title, int32_t id);
// File layout of collection command k (1: one history file).
int32_t user_collection_layout_(int32_t k);
