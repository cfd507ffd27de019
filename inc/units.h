// Files addressed by unit number, as the solver core's writers address them:
// 6 screen (standard output), 7 info, 98 binary info, 99 attention,
// 100-199 result files, 300 listing. Used by the main thread only.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

inline constexpr int kUnitScreen = 6;
inline constexpr int kUnitInfo = 7;
inline constexpr int kUnitBinaryInfo = 98;
inline constexpr int kUnitAttention = 99;
inline constexpr int kUnitListing = 300;
// ASCII result files: units 100..164, each bound to its file for the whole
// run; other files of the system take numbers outside this range.
inline constexpr int kUnitResultFirst = 100;
inline constexpr int kUnitResultLast = 164;

enum class UnitMode {
  kWrite,         // text, created or truncated
  kAppend,        // text, created when missing, appended to
  kBinaryWrite,   // length-marked records, created or truncated
  kBinaryAppend,  // length-marked records, appended to
  kNew,           // text, created; fails when the file exists
  kOldAppend,     // text, appended to; fails when the file is missing
};

// Opens (or reopens) a unit on a file. Returns false when the file cannot be
// opened; the unit is then closed.
bool unit_open(int unit, const std::string& path, UnitMode mode);
bool unit_is_open(int unit);
// The stream of an open unit (unit 6 is standard output); nullptr when closed.
std::FILE* unit_file(int unit);
// Writes the text and a new line; nothing when the unit is not open.
void unit_write_line(int unit, std::string_view line);
// Largest data length of one length-marked (sub-)record.
inline constexpr size_t kRecordSplitLimit = 2147483639;
// Writes one length-marked record (4-byte length before and after the data);
// records above `limit` bytes (at most kRecordSplitLimit) are split into
// sub-records. False when the unit is not open or a write failed.
bool unit_write_record(int unit, const void* data, size_t bytes,
                       size_t limit = kRecordSplitLimit);
void unit_flush(int unit);
// Flushes every open unit numbered first or above, in increasing order.
void unit_flush_from(int first);
void unit_close(int unit);
void unit_close_all();

// Files written whole: the unit is opened on "<path>.tmp" and, once every
// write, the flush and the close succeeded, moved to the path. A killed or
// failed run leaves the previous whole file or none, never a cut one.
bool unit_open_whole(int unit, const std::string& path);
// Closes the unit and renames its temporary file to the path; false (the
// temporary removed, the path untouched) when a write, the close or the
// rename failed.
bool unit_close_whole(int unit, const std::string& path);
// Writes the text to the path in the same way, through its own stream.
bool write_file_whole(const std::string& path, std::string_view text);
