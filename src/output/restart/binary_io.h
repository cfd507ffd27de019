// Result-file archive: the text result files and the result database files of
// the output folder packed into one file beside a restart dump, and unpacked
// into the output folder when a run continues from that dump.
//
// Archive layout, records up to the end of the file: uint64 length L (the
// bytes that follow), int32 kind, a 128-byte zero-padded name, L - 132 body
// bytes. Kind 1 is the title ("KESTROM DATABASE DATA", body: int32 version 2),
// kind 2 a text file (its lines, each ended by a line feed), kind 3 a binary
// file (its bytes). From version 3 on the archive ends with an end record
// (kind 4, name "END", body: int32 number of records before it and the
// uint32 CRC-32 of every byte before it, output/restart/check_value.h), so that an
// archive cut at a record boundary or with a changed byte is refused; an
// archive of version 2 carries none and is restored as it stands.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "output/restart/check_value.h"

class BinaryIO {
 public:
  enum class PackResult { kPacked, kNothing, kFailed };
  static constexpr int32_t kTitle = 1;
  static constexpr int32_t kText = 2;
  static constexpr int32_t kBinary = 3;
  static constexpr int32_t kEnd = 4;
  static constexpr int32_t kArchiveVersion = 3;
  static constexpr int32_t kFirstCheckedVersion = 3;
  static constexpr size_t kNameWidth = 128;
  static constexpr uint64_t kRecordHead = 4 + kNameWidth;

  BinaryIO() = default;
  BinaryIO(const BinaryIO&) = delete;
  BinaryIO& operator=(const BinaryIO&) = delete;
  ~BinaryIO();

  // The archive beside a dump: the dump's path with its last four characters
  // replaced by ".dat".
  static std::string archivePath(const std::string& dumpPath);
  // Where pack writes before the archive is complete.
  static std::string temporaryPath(const std::string& archive);

  // Writes the archive of the output folder to temporaryPath(archive). With
  // nothing to pack no file is written (kNothing); a failed write removes the
  // temporary file (kFailed, with its message on standard error).
  PackResult pack(const std::string& outputFolder, const std::string& dumpPath);
  // Restores the files of the archive beside the dump into the output
  // folder. A missing archive restores nothing. A damaged archive (a length
  // below 132 other than 0, a record past the end, a name other than a plain
  // file name; from version 3 on also a missing end record or one whose count
  // or check value does not match) restores nothing and returns false with
  // `fault` naming the byte offset and the fault.
  bool unpack(const std::string& outputFolder, const std::string& dumpPath, std::string& fault);

  // The steps of pack and unpack.
  void setHeader();
  bool packAscii(const std::string& path);
  bool packBinary(const std::string& path);
  static bool readAsciiFile(const std::string& path, std::vector<char>& bytes);
  static bool readBinaryFile(const std::string& path, std::vector<char>& bytes);
  static bool getAsciiFileList(const std::string& outputFolder, std::vector<std::string>& list);
  static bool unpackAscii(uint64_t size, const std::string& outputFolder, const std::string& name,
                          const char* bytes);
  static bool unpackBinary(uint64_t size, const std::string& outputFolder,
                           const std::string& name, const char* bytes);
  void writeFile(const std::vector<char>& bytes);
  static bool fileExists(const std::string& path);
  // A name the archive may carry: non-empty, at most 127 characters, no
  // folder part and neither "." nor "..".
  static bool plainFileName(const std::string& name);

 private:
  bool appendRecord(int32_t kind, const std::string& name, const std::vector<char>& body);
  std::FILE* stream_ = nullptr;
  bool failed_ = false;
  CheckValue check_;
  int32_t records_ = 0;
};

// Packs the result files beside the dump and moves the archive into place
// (a stale archive is removed when there is nothing to pack). False when the
// archive could not be written.
bool db_archive_output_(const char* outputFolder, const char* dumpPath);
// Warns once per run about a file that could not be archived (on the screen
// and in the attention file).
void archive_attention(const std::string& line);
