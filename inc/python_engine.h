// Python functions that expressions call (module.function names) and the
// modules the deck declares for them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Registers the name (module.function, a NUL may end it) and returns its id,
// the position from 0 in the list of registered functions. refused becomes 1,
// and no id is given, when the module or the function part is empty, begins
// with a digit or holds one of + - * / ^ & | = ! < > . % or a blank.
void python_engine_get_id_(std::string_view name, int32_t& id, int32_t& refused);
// Declares a module of the deck (*SCRIPT_PYTHON module name, NUL or blanks
// may end it).
void python_engine_add_module_(std::string_view module);
// Keeps Python code written in the deck under its module name, which
// declares the module.
void python_code_add_(std::string_view module, std::string_view code);
// 1 when the deck has declared the module, else 0.
int32_t python_engine_has_module_(std::string_view module);
// Calls registered function `index` with argument_count of the 20 arguments
// and writes its value (or expected_count values) into result.
void python_engine_run_(int32_t index, int32_t argument_count, std::span<const double> arguments,
                        int32_t expected_count, std::span<double> result);
// Forgets every registered function and declared module (a new deck).
void python_engine_reset_registry_();
