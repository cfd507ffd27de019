// Header records of the self-describing ASCII result files: the unit-system
// record and one record per column naming its quantity and unit.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Writes "# UNIT SYSTEM: " with the model's length, mass, time and
// temperature names joined by "/" ("undefined" without a unit system), then a
// record holding "#", to the open unit.
void write_unit_system_out_(int unit);
// Writes one column record: the text up to its "*" (at most 119 characters),
// a blank and the unit text of the quantity; trailing blanks are dropped.
void write_ascii_header_line_(int unit, std::string_view text, int32_t quantity);
// The unit text of a quantity code in the model's unit system (80
// characters, blank when the code has none).
void get_unit_string_(int32_t quantity, std::span<char, 80> text);
