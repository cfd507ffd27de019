// The LZMA codec of the result database over liblzma's raw LZMA1 coder.
#include "output/resultdb/Lzma.h"

#include <lzma.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "output/resultdb/zek_record.h"

namespace Kestrom {

namespace {

// Atomic because encodeBlock may run on several threads while the flag is read.
std::atomic<bool> g_fail_encoder{false};

// Level-5 settings with the fixed literal, position and dictionary choices;
// no end marker (the block's size field says where the data end).
lzma_options_lzma coder_options() {
  lzma_options_lzma options;
  // The preset fills the whole structure and so must come first; the lines below then override it,
  // for example its smaller dictionary. The literal and position choices must agree with
  // kPropertyByte, which is what a reader decodes with.
  lzma_lzma_preset(&options, 5);
  options.dict_size = Lzma::kDictionarySize;
  options.lc = 3;
  options.lp = 0;
  options.pb = 2;
  options.nice_len = 32;
  options.mf = LZMA_MF_BT4;
  options.mode = LZMA_MODE_NORMAL;
  options.ext_flags = 0;
  // All ones in both halves mean that the size is unknown. With no flag set, the encoder then
  // writes no end marker.
  options.ext_size_low = UINT32_MAX;
  options.ext_size_high = UINT32_MAX;
  return options;
}

void put_size(uint8_t* at, uint64_t n) {
  // Shifting makes the byte order independent of the machine: 1000 (0x3E8) is stored as E8 03 and
  // six zero bytes.
  for (int k = 0; k < 8; ++k) at[k] = static_cast<uint8_t>(n >> (8 * k));
}

// Encodes into room bytes at out; the stream length in written.
lzma_ret encode(const uint8_t* src, size_t n, uint8_t* out, size_t room, size_t& written) {
  written = 0;
  // This code differs from LZMA_BUF_ERROR, so encodeBlock gives up at once and does not retry with
  // more room.
  if (g_fail_encoder.load()) return LZMA_PROG_ERROR;
  lzma_options_lzma options = coder_options();
  // The extended LZMA1 filter is used because plain raw LZMA1 would end the stream with a marker.
  // A raw stream carries no settings of its own, hence the head in front of it.
  const lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  return lzma_raw_buffer_encode(filters, nullptr, src, n, out, &written, room);
}

void write_head(uint8_t* dest, size_t n) {
  put_size(dest, n);
  dest[8] = Lzma::kPropertyByte;
  // Lowest byte first: 16 MiB is 1 << 24 and gives 00 00 00 01.
  for (int k = 0; k < 4; ++k) dest[9 + k] = static_cast<uint8_t>(Lzma::kDictionarySize >> (8 * k));
}

}  // namespace

void lzma_fail_encoder_for_tests(bool fail) {
  g_fail_encoder.store(fail);
}

bool Lzma::compress(const uint8_t* src, size_t n, uint8_t* dest, size_t& destSize) const {
  // The room must exceed the head by at least one byte. On failure destSize keeps its value,
  // though the head may already have been written to dest.
  if ((src == nullptr && n > 0) || dest == nullptr || destSize <= kBlockHead) return false;
  write_head(dest, n);
  size_t written = 0;
  if (encode(src, n, dest + kBlockHead, destSize - kBlockHead, written) != LZMA_OK) return false;
  destSize = kBlockHead + written;
  return true;
}

template <class Buffer>
bool Lzma::encodeBlock(const uint8_t* src, size_t n, Buffer& out, size_t& written) const {
  written = 0;
  if (src == nullptr && n > 0) return false;
  // A first room that holds any ordinary body; an incompressible one that
  // does not fit is encoded again in a larger room, so no body is ever lost
  // to a short buffer.
  size_t room = n < 1024 ? 2 * n + 64 : n + n / 8 + 4096;
  for (;;) {
    out.resize(kBlockHead + room);
    write_head(out.data(), n);
    const lzma_ret ret = encode(src, n, out.data() + kBlockHead, room, written);
    if (ret == LZMA_OK) {
      out.resize(kBlockHead + written);
      return true;
    }
    // Only a lack of room is worth another try, and each try encodes the input from its start. The
    // bound keeps the doubled room plus the head from overflowing size_t.
    if (ret == LZMA_BUF_ERROR && room < SIZE_MAX / 4) {
      room *= 2;
      continue;
    }
    out.clear();
    return false;
  }
}

size_t Lzma::encoderBytes() {
  // The static is computed once, on the first call, even when several threads arrive together.
  static const size_t bytes = [] {
    lzma_options_lzma options = coder_options();
    const lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    const uint64_t use = lzma_raw_encoder_memusage(filters);
    // The match finder of the dictionary, should the library not say.
    return use == UINT64_MAX ? size_t{12} * kDictionarySize : static_cast<size_t>(use);
  }();
  return bytes;
}

template <class Buffer>
bool Lzma::compress(const uint8_t* src, size_t n, Buffer& out) const {
  // Tested ahead of encodeBlock so that a missing argument returns without the printed failure
  // lines.
  if (src == nullptr && n > 0) return false;
  size_t written = 0;
  if (encodeBlock(src, n, out, written)) return true;
  std::printf("Error in compressing output file!\n");
  std::printf("compressed size: %zu\n", written);
  std::printf("uncompressed size: %zu\n", n);
  std::fflush(stdout);
  return false;
}

bool Lzma::compress(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) const {
  // The two vectors must be different objects, since out is resized while the data of in are still
  // being read.
  return compress(in.data(), in.size(), out);
}

// The template bodies live in this source file, so another Buffer type needs its own lines here;
// it must offer resize, data and clear.
template bool Lzma::encodeBlock(const uint8_t*, size_t, std::vector<uint8_t>&, size_t&) const;
template bool Lzma::encodeBlock(const uint8_t*, size_t, ZekRecord&, size_t&) const;
template bool Lzma::compress(const uint8_t*, size_t, std::vector<uint8_t>&) const;
template bool Lzma::compress(const uint8_t*, size_t, ZekRecord&) const;

uint64_t Lzma::getDecompressedSize(const uint8_t* block, size_t blockSize) {
  if (block == nullptr || blockSize < kBlockHead) return 0;
  uint64_t n = 0;
  // Starts at the highest byte. A result of 0 can mean an empty body or a block too short for its
  // head, so callers check the length themselves.
  for (int k = 7; k >= 0; --k) n = (n << 8) | block[k];
  return n;
}

bool Lzma::decompress(const uint8_t* block, size_t blockSize, uint8_t* dest,
                      size_t& destSize) const {
  if (block == nullptr || blockSize < kBlockHead) return false;
  const uint64_t n = getDecompressedSize(block, blockSize);
  // On entry destSize is the room at dest; it is changed only on success.
  if (n > destSize || (dest == nullptr && n > 0)) return false;
  lzma_options_lzma options;
  std::memset(&options, 0, sizeof options);
  const uint8_t props = block[8];
  // The byte packs (pb * 5 + lp) * 9 + lc, so 225 and above have no meaning. For 0x5D = 93: 93 % 9
  // = 3 is lc, 93 / 9 = 10 and 10 % 5 = 0 is lp, 93 / 45 = 2 is pb.
  if (props >= 9 * 5 * 5) return false;
  options.lc = props % 9;
  options.lp = (props / 9) % 5;
  options.pb = props / 45;
  options.dict_size = static_cast<uint32_t>(block[9]) | static_cast<uint32_t>(block[10]) << 8 |
                      static_cast<uint32_t>(block[11]) << 16 |
                      static_cast<uint32_t>(block[12]) << 24;
  // 4096 is the smallest dictionary liblzma accepts; a window larger than the encoder's does not
  // change the decoded bytes.
  if (options.dict_size < 4096) options.dict_size = 4096;
  options.ext_flags = 0;
  // Without an end marker, the decoder learns from this size where the data stop.
  lzma_set_ext_size(options, n);
  const lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  size_t in_pos = 0, out_pos = 0;
  uint8_t spare = 0;  // the decoder wants an output buffer even for no bytes
  const lzma_ret ret =
      lzma_raw_buffer_decode(filters, nullptr, block + kBlockHead, &in_pos, blockSize - kBlockHead,
                             n == 0 ? &spare : dest, &out_pos, n);
  if (ret != LZMA_OK && ret != LZMA_STREAM_END) return false;
  // A stream that yields fewer bytes than its size field promises is refused.
  if (out_pos != n) return false;
  destSize = out_pos;
  return true;
}

bool Lzma::decompress(const uint8_t* block, size_t blockSize, std::vector<uint8_t>& out) const {
  const uint64_t n = getDecompressedSize(block, blockSize);
  // The size field is held to 1 TiB before out is sized from it. A refusal here leaves out as it
  // was, whereas a failed decoding below empties it.
  if (block == nullptr || blockSize < kBlockHead || n > (uint64_t{1} << 40)) return false;
  out.assign(static_cast<size_t>(n), 0);
  size_t size = out.size();
  if (!decompress(block, blockSize, out.data(), size)) {
    out.clear();
    return false;
  }
  return true;
}

bool Lzma::decompress(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) const {
  return decompress(in.data(), in.size(), out);
}

}  // namespace Kestrom
