// Services of the expression layer that the deck reader calls: evaluation of
// card fields, conditions and table rows, parameter definitions and the
// substitution of parameters and bracketed expressions in card text.
//
// Every fault is a numbered message in the caller's message context and ends
// the run.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Result kinds of look_for_expression_.
inline constexpr int32_t kExpressionReal = 0;
inline constexpr int32_t kExpressionInteger = 1;

// Compiles columns first..last (1-based) of the line as an expression, with
// the IDs written in it shifted by the offsets of the include transformation,
// and evaluates it once: result holds the value (an integer value for kind
// 1), value_count the number of values the expression yields.
void look_for_expression_(std::span<const char> line, int32_t first, int32_t last, double& result,
                          int32_t kind, int32_t transform_number, int32_t& value_count);

// The truth of the condition in columns first..last (a logical expression,
// or a value that is not 0).
bool evaluate_condition_(std::span<const char> line, int32_t first, int32_t last);

// Evaluates columns first..last as a list of values (a table row, up to
// values.size() of them); count receives the number of values.
void evaluate_expression_list_(std::span<const char> line, int32_t first, int32_t last,
                               std::span<double> values, int32_t& count, int32_t transform_number);

// Evaluates columns first..last as a list of integers (ranges a..b expanded)
// into values; count receives the number of values before the first 0. A list
// longer than values.size() is an input error.
void evaluate_integer_list_(std::span<const char> line, int32_t first, int32_t last,
                            std::vector<int32_t>& values, int32_t transform_number);

// Defines parameters of scope kind 0 (*PARAMETER), 1 (global) or 2 (default).
// source 0: the one card given. source 1: the definition lines of one
// parameter command read from the input-line store; on return the line holds
// the line that ended the command (a line starting with "*" or "~", or a blank
// line) and file_index / line_number its position.
void define_variable_(std::span<char> line, int32_t source, int32_t transform_number,
                      int32_t input_unit_system, int32_t scope_kind, int32_t& file_index,
                      int32_t& line_number);

// One design variable of OPTIMIZATION_GA from a card.
void define_optimization_variable_(std::span<const char> card, int32_t file_index,
                                   int32_t line_number);

// Replaces every %name parameter reference, or every bracketed expression
// [ ... ], of the text by its value.
void parse_and_replace_parameters_(std::span<char> text);
void parse_and_evaluate_comment_(std::span<char> text);

// Value of a *FUNCTION expression text compiled into the scratch slot: the
// 100 reals the function store keeps with it (operand values, unit switch).
void function_operand_values_(std::span<const char> text, int32_t transform_number,
                              std::span<double, 100> values);

// The curve or function ID that the last evaluated expression referenced
// ("fcn" ID, minus the argument of "fld"; 0 none); reading it clears it.
int32_t take_referenced_curve_id_();

// Appends the 16 cell texts of one data line of a *TABLE command to the
// command's character data and blanks the quoted texts of the line in place.
void table_split_and_store_string_(std::span<char> line);
// Seeds the random-number generator of the expressions from a deck value.
void set_deck_random_seed_(int32_t seed);
