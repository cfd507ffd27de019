// LZMA compression of result-database record bodies. A block is the 8-byte
// little-endian uncompressed size, the 5 LZMA property bytes (lc 3, lp 0,
// pb 2, dictionary 16 MiB) and the raw LZMA1 stream without end marker.
// Encoding runs on the calling thread; the decoder serves tests and readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kestrom {

class Lzma {
 public:
  static constexpr size_t kBlockHead = 13;  // size field and property bytes
  static constexpr uint32_t kDictionarySize = 1u << 24;
  static constexpr uint8_t kPropertyByte = 0x5D;  // (pb * 5 + lp) * 9 + lc

  // Encodes n bytes into dest; destSize is the room on entry and the block
  // size on success. False when an argument is missing, the room is too
  // small or the encoder fails.
  bool compress(const uint8_t* src, size_t n, uint8_t* dest, size_t& destSize) const;
  // Encodes into out, sized to whatever the encoder needs and trimmed to the
  // block. On an encoder failure prints the three lines of the failure on
  // standard output and returns false.
  // Buffer is std::vector<uint8_t> or a record (ZekRecord).
  template <class Buffer>
  bool compress(const uint8_t* src, size_t n, Buffer& out) const;
  bool compress(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) const;
  // As compress, silent: on a failure written holds the encoder's output
  // count and nothing is printed. Safe to call from several threads at once.
  template <class Buffer>
  bool encodeBlock(const uint8_t* src, size_t n, Buffer& out, size_t& written) const;
  // The memory one encoder takes while it works, whatever the input size.
  static size_t encoderBytes();

  // The inverse: out is sized from the block's size field.
  bool decompress(const uint8_t* block, size_t blockSize, uint8_t* dest, size_t& destSize) const;
  bool decompress(const uint8_t* block, size_t blockSize, std::vector<uint8_t>& out) const;
  bool decompress(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) const;
  // The size field of a block (0 for a block shorter than its head).
  static uint64_t getDecompressedSize(const uint8_t* block, size_t blockSize);
};

// Makes every following encoding fail as a failing encoder would (tests of
// the failure path only).
void lzma_fail_encoder_for_tests(bool fail);

}  // namespace Kestrom
