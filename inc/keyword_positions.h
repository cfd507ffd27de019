// Where each accepted command stands in the input files: the position records
// of every keyword id and the list of input files, as the keyword reader
// leaves them in the model database.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int32_t kPositionKeywordIds = 1000;  // keyword ids 1..1000 have records
inline constexpr int kInputFileEntryWidth = 200;
inline constexpr int kInputFileNameWidth = 100;  // part of an entry used as the file name

// The position record of the command_index-th command (1-based, input order)
// of keyword_id: file index (1-based into the file list), line number of the
// command, conceal flag (1 = concealed input). False, with the record
// untouched, when there is no such record.
bool keyword_position_record_(int32_t keyword_id, int32_t command_index, int32_t record[3]);

// The first 100 characters of the file-list entry of a file index, without
// trailing blanks; empty for an index outside the list.
std::string input_file_name_(int32_t file_index);

// Filling the store (the keyword reader, and tests).
// Appends a position record to keyword_id's records; ids outside 1..1000 are ignored.
void add_keyword_position_record_(int32_t keyword_id, int32_t file_index, int32_t line,
                                  int32_t conceal_flag);
// Appends a file-list entry (cut to 200 characters); returns its file index.
int32_t add_input_file_name_(std::string_view name);
// Drops every position record and file-list entry.
void clear_keyword_positions_();
