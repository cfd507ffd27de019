// Shared parts of the load history files ("load_force.out", "load_pressure.out",
// "prescribed.out").
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr int kUnitPrescribed = 103;
inline constexpr int kUnitLoadForce = 133;
inline constexpr int kUnitLoadPressure = 134;

// Opens the file of an output-name slot afresh on the unit and writes its
// unit-system line; false when log files are off or the file cannot be opened.
bool open_load_history(int unit, int slot);
// The title table: head (ruler, "title | id", ruler), one "(a2,aW,i10)" line
// per command with the title in W columns (60, 80 or 100 as the file has
// it), and the closing "#".
void load_title_table_head(int unit);
void load_title_table_line(int unit, std::string_view title, int32_t id, int width = 80);
void load_title_table_end(int unit);
// Load-output record (1-based) of LOAD_AIR_BLAST command `ordinal`: after
// those of the LOAD_FORCE, LOAD_PRESSURE and LOAD_SHEAR commands. Its force,
// area and work are kept like a pressure command's and reported in
// "load_pressure.out" after the rows of the pressure commands.
int32_t air_blast_output_record(int32_t ordinal);
// A row is due at the ASCII output interval or at the termination time, and
// only when log files are written.
bool load_history_row_due();
