// Tables (*TABLE) and maps (*MAP) of the deck.
//
// A table is a grid of up to 16 columns whose cells hold numbers or short
// texts. It can be looked up while the deck is still being read: during the
// deck merge from the rows the merge stored, from the deck merge to the end
// of the model build from the keyword store, and afterwards from the table
// store that the model build makes.
//
// A map is a regular grid of values over the unit cube, looked up by cell or
// interpolated between its nodes.
//
// Lookups read only; they are safe from any thread once the stores exist.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "globals.h"

// -1 from start-up until the deck merge has ended, then 0.
inline constexpr int kDeckMergePhase = kTableLookupContext;

// ---- Tables ------------------------------------------------------------------------------

inline constexpr int kTableRecordWords = 100;
inline constexpr int kTableColumns = 16;
inline constexpr int kTableCellWidth = 20;
inline constexpr int kTableRowTextWidth = kTableColumns * kTableCellWidth;  // 320
// Words of the table record ("ip_table_idata").
inline constexpr int kTableUserId = 1;
inline constexpr int kTableColumnCount = 2;
inline constexpr int kTableRowCount = 3;
inline constexpr int kTableFirstCell = 4;
inline constexpr int kTableTransform = 5;
inline constexpr int kTableHasTitle = 6;
// The merge store keeps four integers per table and 16 values per row.
inline constexpr int kMergeTableWords = 4;

// The cell texts of one data line of a *TABLE command: per field (ended by a
// comma outside quotes, or by the line's end) the text between its first two
// double quotes, left-adjusted in 20 characters, blank for a field without
// quotes; 16 cells in all (fields beyond the 16th are not part of the table).
// In the line every quoted text, quotes included, is blanked so that only the
// numbers are read from it. The card reader appends the cells to the command's
// character data.
std::string table_row_cells_(std::span<char> line);

// Model build, called with the number of *TABLE commands in table_count:
// pass 1 checks the commands (message 215 for more than 16 columns, 214 for a
// repeated ID), fills the records and counts the cells into cell_total;
// pass 2 copies the cells and writes the "[ TABLES ]" report.
void init_table_(int32_t& cell_total, int32_t pass);
// The whole build of the table store (records, values, texts) from the
// keyword store, replacing the rows the deck merge kept.
void init_table_store_();

// "table" built-in: arguments table ID, row, column (each rounded); result(1)
// the value, or -789987 followed by the 20 character codes of a text cell
// while the model is built. 0 for a cell outside the table and, except while
// the model is built, for an unknown table. result holds at least 21 values.
void get_table_value_(std::span<const double> arguments, std::span<double> result);
// "table_fcn" built-in: arguments table ID, x, y, interpolation mode (0
// linear, 1 logarithmic in x, 2 in y, 3 in both); result(1) the value
// interpolated without extrapolation, x in the first column of rows 2..,
// y in the first row of columns 2... A table with fewer than 3 rows or columns
// stops the run with a message.
void get_table_fcn_value_(std::span<const double> arguments, std::span<double> result);

// ---- Maps --------------------------------------------------------------------------------

inline constexpr int kMapRecordWords = 10;
inline constexpr int kMapUserId = 1;
inline constexpr int kMapNx = 2;
inline constexpr int kMapNy = 3;
inline constexpr int kMapNz = 4;
inline constexpr int kMapFirstValue = 5;

// Model build: pass 1 checks the commands and fills the records, returning
// the number of grid values in total; pass 2 copies the values. A grid
// without values in a direction, or a value list that does not hold nx*ny*nz
// values, stops the run with a message.
void init_map_(int32_t& total, int32_t pass);
// The whole build of the map store from the keyword store.
void init_map_store_();

// "map" built-in: arguments map ID (rounded) and normalised coordinates u,
// v, w; mode 1 interpolates between the grid nodes (a map with a single node
// in x or y stops the run with a message), other modes give the value of the
// cell. When several maps have the ID the last one answers; without one
// result is left unchanged.
void get_map_value_(std::span<const double> arguments, std::span<double> result, int32_t mode);
