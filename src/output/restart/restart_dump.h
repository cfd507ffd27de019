// Restart dump routines shared with its tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Largest data length of one pool sub-record (0: the file format's limit);
// tests use a small one to exercise the splitting.
void set_dump_record_split_limit(size_t limit);
// The path of dump `number` (1..9): slot 16's name with the digit before
// ".bin" replaced.
std::string dump_file_path(int32_t number);
// Writes rows 1-17 of a dump to `path`; false when a write or the flush
// failed (the caller removes the file).
bool write_dump_rows(const std::string& path);
