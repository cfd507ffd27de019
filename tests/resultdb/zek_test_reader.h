// A reader of result-database files for the tests, written from the format
// alone and sharing nothing with the writer: a 20-byte header (main files),
// then records each behind a 32-bit length word that counts itself; a
// compressed record keeps its 12 head bytes plain, followed by a block of
// the 8-byte body size, 5 LZMA property bytes and a raw LZMA1 stream.
#pragma once

#include <lzma.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zek_test {

using Bytes = std::vector<uint8_t>;

inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline uint32_t u32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline int32_t i32(const uint8_t* p) {
  return static_cast<int32_t>(u32(p));
}
inline float f32(const uint8_t* p) {
  const uint32_t bits = u32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
inline double f64(const uint8_t* p) {
  uint64_t bits = 0;
  for (int k = 7; k >= 0; --k) bits = bits << 8 | p[k];
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

struct Header {
  std::string magic;
  int32_t version = 0, size = 0, flags = 0, stamp = 0;
};

struct Record {
  uint32_t length = 0;      // the length word as stored
  bool compressed = false;  // the body came from a block
  Bytes block;              // the stored block of a compressed record
  Bytes bytes;              // the whole record: head and (decoded) body
  int32_t kind() const { return i32(bytes.data()); }
  int32_t frame() const { return i32(bytes.data() + 4); }
  int32_t word(size_t k) const { return i32(bytes.data() + 4 * k); }
  float real(size_t k) const { return f32(bytes.data() + 4 * k); }
};

// Decodes one block; false when it is malformed.
inline bool decode_block(const Bytes& block, Bytes& out) {
  if (block.size() < 13) return false;
  uint64_t n = 0;
  for (int k = 7; k >= 0; --k) n = n << 8 | block[static_cast<size_t>(k)];
  lzma_options_lzma options{};
  const uint8_t props = block[8];
  options.lc = props % 9;
  options.lp = (props / 9) % 5;
  options.pb = props / 45;
  options.dict_size = u32(block.data() + 9);
  lzma_set_ext_size(options, n);
  const lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  Bytes buffer(static_cast<size_t>(n) + 1, 0);
  size_t in_pos = 0, out_pos = 0;
  const lzma_ret ret = lzma_raw_buffer_decode(filters, nullptr, block.data() + 13, &in_pos,
                                              block.size() - 13, buffer.data(), &out_pos, n);
  buffer.resize(out_pos);
  out = std::move(buffer);
  return (ret == LZMA_OK || ret == LZMA_STREAM_END) && out_pos == n;
}

struct File {
  Header header;
  std::vector<Record> records;
  bool ok = true;  // every length word and block made sense
};

// Parses a file; with_header for the main file. The compression flag of
// the header (or `compressed` for a frame file) says whether records longer
// than 12 bytes carry blocks. A benchmark file cannot be walked (its length
// words are 1): pass walk = false to read its header only.
inline File parse(const Bytes& data, bool with_header, bool compressed = false, bool walk = true) {
  File f;
  size_t at = 0;
  if (with_header) {
    if (data.size() < 20) {
      f.ok = false;
      return f;
    }
    f.header.magic.assign(reinterpret_cast<const char*>(data.data()), 4);
    f.header.version = i32(data.data() + 4);
    f.header.size = i32(data.data() + 8);
    f.header.flags = i32(data.data() + 12);
    f.header.stamp = i32(data.data() + 16);
    compressed = (f.header.flags & 1) != 0;
    at = 20;
  }
  while (walk && at < data.size()) {
    if (data.size() - at < 4) {
      f.ok = false;
      break;
    }
    Record r;
    r.length = u32(data.data() + at);
    if (r.length < 4 || r.length > data.size() - at) {
      f.ok = false;
      break;
    }
    const uint8_t* body = data.data() + at + 4;
    const size_t n = r.length - 4;
    // A compressed record is at least its head and a block head; a plain
    // one of 12 bytes or less is never compressed.
    if (compressed && n > 12) {
      r.compressed = true;
      r.bytes.assign(body, body + 12);
      r.block.assign(body + 12, body + n);
      Bytes decoded;
      if (!decode_block(r.block, decoded)) f.ok = false;
      r.bytes.insert(r.bytes.end(), decoded.begin(), decoded.end());
    } else {
      r.bytes.assign(body, body + n);
    }
    const size_t length = r.length;
    f.records.push_back(std::move(r));
    at += length;
  }
  return f;
}

// A 40-byte name field up to its first zero byte.
inline std::string name_field(const uint8_t* p) {
  size_t n = 0;
  while (n < 40 && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// One entry of a min/max record, with the opening it belongs to.
struct MinMaxRow {
  std::string name;
  int32_t entityKind = 0, attribute = 0, groupKind = 0, groupId = 0;
  float min = 0.0f, max = 0.0f;
};
// The entries of a min/max record whose openings are known: a reader knows
// where a group opens from the slot count (every group holds at least that
// many entries under one opening in the files the solver writes); here the
// opening is recognised by the caller's list of entry counts per opening.
inline std::vector<MinMaxRow> minmax_rows(const Record& r, const std::vector<int>& per_opening) {
  std::vector<MinMaxRow> rows;
  size_t at = 12;
  for (int count : per_opening) {
    MinMaxRow open;
    open.name = name_field(r.bytes.data() + at);
    open.entityKind = i32(r.bytes.data() + at + 40);
    open.attribute = i32(r.bytes.data() + at + 44);
    at += 48;
    for (int k = 0; k < count; ++k) {
      MinMaxRow row = open;
      row.groupKind = i32(r.bytes.data() + at);
      row.groupId = i32(r.bytes.data() + at + 4);
      row.min = f32(r.bytes.data() + at + 8);
      row.max = f32(r.bytes.data() + at + 12);
      at += 16;
      rows.push_back(row);
    }
  }
  return rows;
}

}  // namespace zek_test
