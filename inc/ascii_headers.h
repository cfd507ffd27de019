// Header records of the self-describing ASCII result files: the unit-system
// record and one record per column naming its quantity and unit, and the unit
// texts behind them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr size_t kUnitTextWidth = 80;      // header unit text
inline constexpr size_t kQuantityTextWidth = 20;  // parameter unit text
inline constexpr size_t kAlignedIntegerWidth = 10;

// Writes "# UNIT SYSTEM: " with the model's length, mass, time and
// temperature names joined by "/" ("undefined" without a unit system), then a
// record holding "#", to the open unit.
void write_unit_system_out_(int unit);
// Opens the history file of titled commands on the unit for writing and
// writes the unit-system records and the head of its title table (a ruler,
// "title" and "id", the ruler). A file that cannot be opened stops the run
// naming it.
void open_title_table_file_(int unit, const std::string& name, int title_width = 102);
// Writes one column record: the text up to its "*" (at most 119 characters),
// a blank and the first 40 characters of the unit text of the quantity;
// trailing blanks are dropped.
void write_ascii_header_line_(int unit, std::string_view text, int32_t quantity);
// The same record with the text limit of an abscissa record (at most 59
// characters before the unit text).
void write_ascii_header_line_abscissa_(int unit, std::string_view text, int32_t quantity);
// The record the two writers above produce for a text limit (120 or 60).
std::string ascii_header_record(std::string_view text, int32_t quantity, size_t limit);

// The value written "(i10)" into the first 10 characters of text (ten "*" when
// it does not fit) and moved to their left end; later characters untouched.
void align_left_(std::span<char> text, int32_t value);

// The unit text of a header quantity code in the model's unit system:
// "{Name [unit]}" or "{Name}" (80 characters, blank for codes without text).
void get_unit_string_(int32_t quantity, std::span<char, kUnitTextWidth> text);
// The same text without the blank padding.
std::string header_unit_text(int32_t quantity);
// The unit of a parameter quantity code in the model's unit system, for the
// parameter listing: "-" without unit, "-unknown-" without a unit system (20
// characters, blank-padded).
void get_quantity_string_(int32_t quantity, std::span<char, kQuantityTextWidth> text);
// The same text without the blank padding.
std::string parameter_unit_text(int32_t quantity);
