/*
 * Packs the result files of a run into one archive beside a restart dump and writes them back when
 * that dump is restarted. db_archive_output_ lets pack write a temporary file and renames it only
 * once it is complete; db_extract_output_ lets unpack check the records before the first file is
 * restored. Both sides share one layout, a title record, file records and an end record with count
 * and check value, so a change to the writing helpers needs the same change in unpack. The stream,
 * failure flag, check value and record count are members that pack resets for each archive.
 */
#include "output/restart/binary_io.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <system_error>

#include "fortio.h"
#include "globals.h"
#include "output_entry.h"
#include "units.h"
#include "util.h"

namespace fs = std::filesystem;

namespace {

// Fills the name field of the title record; unpack recognises that record by its kind and does not
// compare this text.
constexpr std::string_view kTitleName = "KESTROM DATABASE DATA";
// The order matters: pack takes the first entry as the main result file when it decides whether
// there is anything to archive.
constexpr const char* kBinaryFiles[] = {"kestrom.zek", "kestrom_0000.zek", "kestrom.bnfo"};

// An empty folder stays empty, so that names resolve in the working folder and not in the root: ""
// gives "", "res" gives "res/", "res/" is kept.
std::string folder_prefix(const std::string& folder) {
  if (folder.empty() || folder.back() == '/') return folder;
  return folder + "/";
}

std::string name_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Lowest byte first whatever the byte order of the machine: 300 is stored as 44, 1 and six zero
// bytes.
void put_u64(std::vector<char>& out, uint64_t v) {
  for (int k = 0; k < 8; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
}
// The shifts work on the unsigned pattern, so negative values survive as well: -1 becomes four
// bytes of 255, which get_i32 turns back into -1.
void put_i32(std::vector<char>& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((u >> (8 * k)) & 0xff));
}
// Starts at the highest byte, the last one stored, and shifts it up as the lower ones follow. The
// caller must have checked that eight bytes are there.
uint64_t get_u64(const unsigned char* p) {
  uint64_t v = 0;
  for (int k = 7; k >= 0; --k) v = (v << 8) | p[k];
  return v;
}
int32_t get_i32(const unsigned char* p) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | p[k];
  return static_cast<int32_t>(v);
}

}  // namespace

// Each distinct line is told once per process, since successive dumps can meet the same unreadable
// file again. The attention file gets it only when log files are on.
void archive_attention(const std::string& line) {
  static std::set<std::string> told;
  if (!told.insert(line).second) return;
  list_write(kUnitScreen, line);
  if (ig(kLogFilesFlag) != 0) list_write(kUnitAttention, line);
}

// Closes a stream still held; pack clears the pointer before its own close, so the file is not
// closed twice.
BinaryIO::~BinaryIO() {
  if (stream_ != nullptr) std::fclose(stream_);
}

// Replaces the last four characters, whatever they are: "run_0001.zek" gives "run_0001.dat". A
// shorter path has nothing to cut and gets the ending appended.
std::string BinaryIO::archivePath(const std::string& dumpPath) {
  if (dumpPath.size() < 4) return dumpPath + ".dat";
  return dumpPath.substr(0, dumpPath.size() - 4) + ".dat";
}

// The temporary file lies in the folder of the archive, so that the final rename stays within one
// file system.
std::string BinaryIO::temporaryPath(const std::string& archive) { return archive + ".tmp"; }

// Tests by opening for reading, so a file that is there but may not be read counts as missing.
bool BinaryIO::fileExists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

// Both sides apply this rule. The name must be shorter than its field, which leaves room for a
// closing zero byte, and may hold no separator, so that a restored file lands directly in the
// output folder.
bool BinaryIO::plainFileName(const std::string& name) {
  return !name.empty() && name.size() < kNameWidth && name != "." && name != ".." &&
         name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

bool BinaryIO::readBinaryFile(const std::string& path, std::vector<char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool BinaryIO::readAsciiFile(const std::string& path, std::vector<char>& bytes) {
  if (!readBinaryFile(path, bytes)) return false;
  // Every line ends with a line feed, the last one included.
  if (!bytes.empty() && bytes.back() != '\n') bytes.push_back('\n');
  return true;
}

// Lists the text results, sorted because a directory is read in no fixed order; the archive then
// has the same record order for the same files. A failed listing returns false with an empty list.
bool BinaryIO::getAsciiFileList(const std::string& outputFolder, std::vector<std::string>& list) {
  list.clear();
  std::error_code error;
  const fs::path where = outputFolder.empty() ? fs::path(".") : fs::path(outputFolder);
  std::vector<std::string> names;
  for (fs::directory_iterator it(where, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // The endings are searched anywhere in the name, so "node.out.1" is taken as well as
    // "node.out".
    if (name.find(".out") == std::string::npos && name.find(".info") == std::string::npos)
      continue;
    // Files being written under a temporary name are not results yet.
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) continue;
    // A separate error code keeps a file whose type cannot be read from ending the whole listing;
    // that file is just passed over.
    std::error_code kind_error;
    if (!it->is_regular_file(kind_error)) continue;
    names.push_back(name);
  }
  if (error) {
    std::cerr << "Error executing command: " << error.message() << std::endl;
    return false;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) list.push_back(folder_prefix(outputFolder) + name);
  return true;
}

// Writes one length-prefixed record. After a first failure further calls do nothing, so callers
// may go on and pack looks at the flag once at the end.
void BinaryIO::writeFile(const std::vector<char>& bytes) {
  if (stream_ == nullptr || failed_) return;
  std::vector<char> length;
  put_u64(length, bytes.size());
  if (std::fwrite(length.data(), 1, length.size(), stream_) != length.size() ||
      (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()))
    failed_ = true;
  // The length prefix enters the check value too. unpack adds prefix and record in a single call,
  // so the check word must not depend on how the bytes are split.
  check_.add(length.data(), length.size());
  check_.add(bytes.data(), bytes.size());
  ++records_;
}

// A record is the kind in four bytes, the name padded with zero bytes to its full width, then the
// body. With a body of 10 bytes the stored length is kRecordHead + 10; the prefix does not count
// itself.
bool BinaryIO::appendRecord(int32_t kind, const std::string& name,
                            const std::vector<char>& body) {
  std::vector<char> record;
  record.reserve(kRecordHead + body.size());
  put_i32(record, kind);
  std::string field = name;
  field.resize(kNameWidth, '\0');
  record.insert(record.end(), field.begin(), field.end());
  record.insert(record.end(), body.begin(), body.end());
  writeFile(record);
  return !failed_;
}

// Must be the first record: unpack accepts an end record only after it has read a version that
// carries one.
void BinaryIO::setHeader() {
  std::vector<char> body;
  put_i32(body, kArchiveVersion);
  appendRecord(kTitle, std::string(kTitleName), body);
}

// False means missing or unreadable. An empty file returns true but gets no record, so a restore
// does not create it.
bool BinaryIO::packAscii(const std::string& path) {
  std::vector<char> bytes;
  if (!fileExists(path) || !readAsciiFile(path, bytes)) return false;
  if (!bytes.empty()) appendRecord(kText, name_of(path), bytes);
  return true;
}

bool BinaryIO::packBinary(const std::string& path) {
  std::vector<char> bytes;
  if (!fileExists(path) || !readBinaryFile(path, bytes)) return false;
  if (!bytes.empty()) appendRecord(kBinary, name_of(path), bytes);
  return true;
}

// Leaves a complete archive under the temporary name; putting it in place is up to the caller.
// kNothing comes back before any file is opened.
BinaryIO::PackResult BinaryIO::pack(const std::string& outputFolder, const std::string& dumpPath) {
  const std::string archive = archivePath(dumpPath);
  const std::string temporary = temporaryPath(archive);
  const std::string prefix = folder_prefix(outputFolder);
  std::vector<std::string> texts;
  getAsciiFileList(outputFolder, texts);
  if (!fileExists(prefix + kBinaryFiles[0]) && texts.empty()) return PackResult::kNothing;
  // The rows of the current cycle belong in the archive.
  unit_flush_from(0);
  stream_ = std::fopen(temporary.c_str(), "wb");
  if (stream_ == nullptr) {
    std::cerr << "Error: can not write archive " << archive << ": " << std::strerror(errno)
              << std::endl;
    return PackResult::kFailed;
  }
  failed_ = false;
  check_ = CheckValue();
  records_ = 0;
  setHeader();
  auto skipped = [](const std::string& path) {
    archive_attention("Attention: result file " + path + " is missing or unreadable; it is not "
                      "archived with the restart dump");
  };
  for (const std::string& path : texts) {
    // unpack rejects the whole archive for one such name, so the file is left out here.
    if (!plainFileName(name_of(path))) continue;
    if (!packAscii(path)) skipped(path);
  }
  // The frame files after the first travel with the main result file
  // already; the first one carries the model.
  for (const char* name : kBinaryFiles) {
    const std::string path = prefix + name;
    // Not every run writes all of these files, so a missing one is no cause for an attention line.
    if (!fileExists(path)) continue;
    if (!packBinary(path)) skipped(path);
  }
  // Count and check word are taken before appendRecord changes them, so they cover the title and
  // file records but not the end record itself.
  std::vector<char> end;
  put_i32(end, records_);
  put_i32(end, check_.word());
  appendRecord(kEnd, "END", end);
  std::FILE* stream = stream_;
  stream_ = nullptr;
  bool whole = !failed_ && std::fflush(stream) == 0 && std::ferror(stream) == 0;
  // The close stands first in the expression so that it runs even after an earlier failure; it can
  // also report a write error of its own.
  whole = std::fclose(stream) == 0 && whole;
  if (!whole) {
    std::error_code error;
    fs::remove(temporary, error);
    std::cerr << "Error: can not write archive " << archive << std::endl;
    return PackResult::kFailed;
  }
  return PackResult::kPacked;
}

// The bytes go back as stored; the closing line feed was already added when the file was packed.
bool BinaryIO::unpackAscii(uint64_t size, const std::string& outputFolder,
                           const std::string& name, const char* bytes) {
  return write_file_whole(folder_prefix(outputFolder) + name, std::string_view(bytes, size));
}

bool BinaryIO::unpackBinary(uint64_t size, const std::string& outputFolder,
                            const std::string& name, const char* bytes) {
  return write_file_whole(folder_prefix(outputFolder) + name, std::string_view(bytes, size));
}

// Returns true with an empty fault when there is no archive, so a dump without one can still be
// restarted. On damage it returns false, and fault gives the byte offset and the reason.
bool BinaryIO::unpack(const std::string& outputFolder, const std::string& dumpPath,
                      std::string& fault) {
  fault.clear();
  const std::string archive = archivePath(dumpPath);
  std::vector<char> data;
  if (!fileExists(archive)) return true;
  if (!readBinaryFile(archive, data)) return true;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  const uint64_t end = data.size();
  struct Entry {
    int32_t kind;
    std::string name;
    uint64_t body;
    uint64_t size;
  };
  std::vector<Entry> entries;
  // Every record is checked before anything is written.
  auto damaged = [&](uint64_t offset, const std::string& why) {
    fault = "at byte " + std::to_string(offset) + ": " + why;
    return false;
  };
  int32_t version = 0, records = 0;
  bool ended = false;
  CheckValue check;
  for (uint64_t at = 0; at < end;) {
    if (ended) return damaged(at, "data follow the end record");
    if (end - at < 8) return damaged(at, "the archive ends inside a record length");
    const uint64_t length = get_u64(bytes + at);
    // A zero length stands for no record: its eight bytes enter the check value but not the count.
    if (length == 0) {
      check.add(bytes + at, 8);
      at += 8;
      continue;
    }
    // Without this lower bound the unsigned subtraction for the body size would wrap to a huge
    // number.
    if (length < kRecordHead)
      return damaged(at, "record length " + std::to_string(length) + " is below 132");
    // Compared by subtraction, since at + 8 + length could overflow with a damaged length; at
    // least eight bytes are known to remain.
    if (length > end - at - 8) return damaged(at, "the record runs past the end of the archive");
    const int32_t kind = get_i32(bytes + at + 8);
    const char* field = reinterpret_cast<const char*>(bytes + at + 12);
    // A field without a zero byte yields a name of full width, which plainFileName then refuses.
    const std::string name(field, strnlen(field, kNameWidth));
    const uint64_t body = at + 8 + kRecordHead;
    const uint64_t size = length - kRecordHead;
    if (kind == kTitle) {
      if (size < 4) return damaged(at, "the title record has no version");
      version = get_i32(bytes + body);
      // An archive of version 1 restores nothing.
      if (version == 1) break;
    } else if (kind == kText || kind == kBinary) {
      if (!plainFileName(name)) return damaged(at, "\"" + name + "\" is not a plain file name");
      entries.push_back({kind, name, body, size});
    } else if (kind == kEnd && version >= kFirstCheckedVersion) {
      if (size != 8) return damaged(at, "the end record holds " + std::to_string(size) + " bytes");
      if (get_i32(bytes + body) != records)
        return damaged(at, "the end record counts " + std::to_string(get_i32(bytes + body)) +
                               " records before it, the archive holds " + std::to_string(records));
      if (get_i32(bytes + body + 4) != check.word())
        return damaged(at, "the check value of the end record does not match the archive");
      ended = true;
    }
    // Done after the end record was compared, so that the check covers the same bytes as in pack.
    // Records of an unknown kind are skipped but still counted and checked.
    check.add(bytes + at, 8 + length);
    ++records;
    at += 8 + length;
  }
  if (version >= kFirstCheckedVersion && !ended)
    return damaged(end, "the archive ends without its end record (it is cut)");
  for (const Entry& e : entries) {
    const char* body = data.data() + e.body;
    if (e.kind == kText)
      unpackAscii(e.size, outputFolder, e.name, body);
    else
      unpackBinary(e.size, outputFolder, e.name, body);
  }
  return true;
}

// The rename replaces the previous archive in one step, so a failed pack leaves that one
// untouched. With nothing to pack the old archive is removed, as it would otherwise restore
// results that do not belong to this dump.
bool db_archive_output_(const char* outputFolder, const char* dumpPath) {
  BinaryIO io;
  const std::string archive = BinaryIO::archivePath(dumpPath);
  std::error_code error;
  switch (io.pack(outputFolder, dumpPath)) {
    case BinaryIO::PackResult::kFailed: return false;
    case BinaryIO::PackResult::kNothing: fs::remove(archive, error); return true;
    case BinaryIO::PackResult::kPacked:
      fs::rename(BinaryIO::temporaryPath(archive), archive, error);
      if (!error) return true;
      fs::remove(BinaryIO::temporaryPath(archive), error);
      return false;
  }
  return false;
}

// A damaged archive ends the run through stop_code_ instead of continuing with results that do not
// match the dump.
void db_extract_output_(std::string_view output_folder, std::string_view dump_name,
                        int32_t debug_word) {
  (void)debug_word;
  BinaryIO io;
  std::string fault;
  const std::string dump(dump_name);
  if (io.unpack(std::string(output_folder), dump, fault)) return;
  std::cerr << "Error: damaged restart archive " << BinaryIO::archivePath(dump) << " " << fault
            << "; no result file was restored" << std::endl;
  stop_code_(2);
}
