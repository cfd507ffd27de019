// The check value of the restart files: CRC-32 (the polynomial of zlib and
// PNG, reflected 0xEDB88320, initial and final value all ones) over the data
// of a file, so that a reader tells a whole file from a cut or damaged one.
//
// The length-marked restart files (dump, state files) end with an end
// record of two 32-bit integers: kEndRecordMark and the check value of the
// data bytes of every record before it (the length markers left out).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kEndRecordMark = 1999;
inline constexpr size_t kEndRecordBytes = 8;

class CheckValue {
 public:
  void add(const void* data, size_t bytes);
  uint32_t value() const { return value_; }
  // As the second integer of an end record.
  int32_t word() const { return static_cast<int32_t>(value()); }

 private:
  uint32_t value_ = 0;
};
