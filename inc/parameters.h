// The parameter store of the deck: the named values that the parameter
// commands, the ~repeat replays and code define (values, unit information,
// scope, origin, description, used flag), the services that read it, the
// report of the command-file parameters, and the seeding of the random
// generator from the parameter "seed".
//
// Parameter i (1-based, 1 <= i <= ig(kParameterCount)) owns 40 name codes in
// ip_parm_name (0 after the last character), 20 values in ip_parm_value (row
// after row; character codes for a text), one word each in ip_parm_size,
// ip_parm_nrow, ip_parm_type (0 number, 2 text), ip_parm_file (-1 defined
// while the deck is merged, 0 defined by code), ip_parm_line and
// ip_parm_used, two words in ip_parm_unit (quantity code, unit system) and in
// ip_parm_scope (scope id, object id; 0 is the global scope), the factor to
// the model's unit system in ip_parm_unit_sf (0 reads as 1) and 80 characters
// of description in ip_parm_cname (the first 25,000 parameters only).
// Parameter 1 is "seed", defined at start-up.
//
// The definition from deck lines, the substitution services and the
// expression services of the deck reader are declared in deck_expressions.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "globals.h"
#include "tables.h"  // kDeckMergePhase

inline constexpr int32_t kParameterCapacity = 100000;
inline constexpr int32_t kSeedParameter = 1;
inline constexpr int32_t kParameterTypeNumber = 0;
inline constexpr int32_t kParameterTypeText = 2;

// Kinds of parameter commands: *PARAMETER, *PARAMETER_GLOBAL, *PARAMETER_DEFAULT.
inline constexpr int32_t kParameterPlain = 0;
inline constexpr int32_t kParameterGlobal = 1;
inline constexpr int32_t kParameterDefault = 2;

// Modes of define_variable_: one line handed in, or the lines of one command
// read from the input-line store.
inline constexpr int32_t kDefineFromLine = 0;
inline constexpr int32_t kDefineFromStore = 1;

// Modes of get_variable_value_ for a name that no visible parameter has.
inline constexpr int32_t kUndefinedGivesZero = 0;
inline constexpr int32_t kUndefinedInExpression = 1;  // stop: "Undefined parameter in expression"
inline constexpr int32_t kUndefinedParameter = 2;     // stop: "Undefined parameter"

// The command reader has started (the deck merge has ended): the line
// substitutions act and a quoted line in a parameter block is passed over.
inline bool keyword_reading_() {
  return ig(kDeckMergePhase) == 0;
}

// ---- Scopes ----------------------------------------------------------------------

// The scope that was current when `scope` was opened: 0 for scope 1 (the
// whole deck) and for ids that were never opened.
int32_t enclosing_scope_(int32_t scope);
// True when a parameter of scope `owner` is visible from scope `from`: the
// same scope or one that encloses it, the global scope 0 included.
bool scope_is_visible_(int32_t owner, int32_t from);

// ---- Definitions ---------------------------------------------------------------

// Defines or redefines a parameter from code: value 1 of the first parameter
// with that name (leading "%" signs and blanks skipped, cut at the first
// blank, at most 40 characters), else a new global parameter with only its
// name and value 1 set. Returns its index (0 for an empty name).
int32_t define_variable2_b_(std::string_view name, double value);

// Appends a global parameter for a design variable: the first 40 characters
// of the name (blanks dropped), value 0, size 1, one row, with the position.
void define_optimization_variable_b_(std::string_view name, int32_t file_index,
                                     int32_t line_number);

// Compiles columns first..last (1-based) of the line into the scratch
// function slot, with the ID offsets of include transformation `transform`;
// returns the expression's context level (0 constant .. 3 field).
int32_t compile_scratch_expression_(std::span<const char> line, int32_t first, int32_t last,
                                    int32_t transform);

// ---- Reading --------------------------------------------------------------------

// Value k of parameter j in the model's unit system (times its factor when
// the factor is not 0); a text parameter leaves the value unchanged.
void get_parameter_value_2_(int32_t j, int32_t k, double& value);
void get_parameter_value_(int32_t j, int32_t k, double& value);

// Finds the first parameter of that name in any scope (the first `length`
// characters of the name, blank-padded to 40). number and size receive its
// index and size, whole 1 when every value is a whole number below 10000
// (taken as get_parameter_value_2_ gives it). Outputs unchanged without a match.
void get_parameter_info_2_(std::string_view name40, int32_t& number, int32_t& size, int32_t& whole);
void get_parameter_info_(std::string_view name, int32_t length, int32_t& number, int32_t& size,
                         int32_t& whole);

// The name of parameter i without trailing blanks.
std::string parameter_name_(int32_t i);

// The first parameter whose 40 name codes equal `name` and whose scope is
// `scope` (any scope when scope < 0); 0 when none. A hash index of the names,
// kept up to date with the store as it grows, makes this independent of the
// number of parameters.
int32_t find_parameter_(std::span<const int32_t> name, int32_t scope);
// Every parameter with these 40 name codes, in store order.
void parameters_named_(std::span<const int32_t> name, std::vector<int32_t>& out);

// ---- Report ----------------------------------------------------------------------

// "[ COMMAND FILE PARAMETERS ]" in the info file, grouped by file and scope,
// and "List of unreferenced command file parameters:" in the attention file
// (raising attention flag 22). Nothing without parameters.
void write_variable_2_();

// The text parameter that the compiled scratch slot reads, or 0 when it reads none.
int32_t text_parameter_in_scratch_();

// ---- Random seed -----------------------------------------------------------------

// Seeds the random generator of the run from the parameter "seed" (s = 0) or
// from s: 1 leaves the generator in its start state, any other value (0 from
// the parameter included) seeds it.
void initialize_random_number_generator_(int32_t s);

// ---- Line services ---------------------------------------------------------------

// Removes the blanks of columns i..160 of the line (columns before i stay).
void clean_up_blanks_(std::span<char> line, int32_t column);
// A substituted value as text: the integer when |floor(v) - v| < tolerance |v|
// (or v = 0) and it fits 32 bits, else the form 0.123E+04 (0.123+100 with a
// three-digit exponent); no blanks.
std::string substitution_value_text_(double value, double tolerance);
