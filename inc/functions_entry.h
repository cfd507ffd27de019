// Entry points of the expression, function, curve and table services that
// the start-up and the time loop call.
#pragma once

#include <cstdint>
#include <string_view>

#include "curves.h"  // load_curve_

// Evaluates every time-dependent curve and function at the current time.
void load_curve_f_of_t_();
// Resets the per-cycle output word of every expression function.
void load_curve_output_mark_();
// Resets the per-part values that expression built-ins cache within a cycle.
void function_reset_();
// Defines or redefines a parameter (40-character name) from code.
void define_variable2_(std::string_view name, double value);
// Parameter listing and unreferenced parameters into the info file.
void write_variable_();
