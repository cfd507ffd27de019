// Files addressed by unit number, as the solver core's writers address them:
// 6 screen (standard output), 7 info, 98 binary info, 99 attention,
// 100-199 result files, 300 listing. Used by the main thread only.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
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
// One record whose data are the segments in order, split as the same bytes in
// one block would be.
struct RecordSegment {
  const void* data;
  size_t bytes;
};
bool unit_write_record_segments(int unit, std::span<const RecordSegment> segments,
                              size_t limit = kRecordSplitLimit);
void unit_flush(int unit);
// Flushes every open unit numbered first or above, in increasing order.
void unit_flush_from(int first);
void unit_close(int unit);
// Closes every unit without reporting (the process's exit): text files cut
// by a failed flush are cut back to their last line end.
void unit_close_all();
// Flushes and closes every unit with the checks of unit_close (the end of a
// run): a fault is reported before the run may end as successful.
void unit_finish_all();

// Faults of the files. A failed write, flush or close of a unit (other than
// the screen) drops the unit: its unwritten buffer is discarded, a text file
// is cut back to its last whole line, a file written whole loses its
// temporary name; then the handler is called with the file's name and the
// error number. The start-up installs a handler that reports the fault and
// ends the run. Units whose owner checks its file itself (a dump written
// under a temporary name) opt out with unit_keep_write_faults: their writes
// then only return false.
using UnitFaultHandler = void (*)(const std::string& path, int error_code);
void unit_set_fault_handler(UnitFaultHandler handler);
void unit_keep_write_faults(int unit);

// Files written whole: the unit is opened on "<path>.tmp" and, once every
// write, the flush and the close succeeded, moved to the path. A killed or
// failed run leaves the previous whole file or none, never a cut one. The
// owner closes the file with unit_close_whole and checks it; a file kept
// open for the whole run (commit_at_exit) reports its faults like any unit
// and is moved into place by unit_finish_all or at the process's exit.
bool unit_open_whole(int unit, const std::string& path, bool commit_at_exit = false);
// Closes the unit and renames its temporary file to the path; false (the
// temporary removed, the path untouched) when a write, the close or the
// rename failed.
bool unit_close_whole(int unit, const std::string& path);
// Writes the text to the path in the same way, through its own stream.
bool write_file_whole(const std::string& path, std::string_view text);
