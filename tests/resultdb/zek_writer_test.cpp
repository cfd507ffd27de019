// The record writer's file format, read back by the tests' own reader:
// header, framing plain and compressed, benchmark length words, the frame,
// meta and min/max records, the min/max lists, and the failures that end
// the run.
#include "output/resultdb/zek_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "support/scratch_run.h"
#include "zek_test_reader.h"

namespace {

using zek_test::Bytes;

// A folder made in SetUp keeps a test's files apart and is removed in TearDown. The writers get
// the address of `names_`, so the fixture has to outlive them; it does, because they are locals of
// a test body or of `write_main`.
class ZekWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = make_test_folder("zekw"); }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string path(const std::string& name) const { return (folder_ / name).string(); }

  // A main file: header then the records given.
  zek_test::File write_main(int32_t flags, int32_t benchmark, const std::vector<ZekRecord>& rs,
                            Bytes* raw = nullptr) {
    // Each call writes the same main.zek, so a later call replaces the earlier file, and tests
    // that need the first result keep the parsed value or the raw bytes.
    ZekWriter w(kFormatVersion, flags, benchmark, &names_);
    w.openFile(path("main.zek").c_str(), false);
    w.setHeader();
    for (const ZekRecord& r : rs) w.writeFile(r);
    // Closing has to come before the read: until then the data sits under the temporary name, and
    // main.zek is missing or still the earlier file.
    w.closeFile();
    const Bytes data = zek_test::read_file(path("main.zek"));
    if (raw != nullptr) *raw = data;
    // The second argument is true for files written with `setHeader` and false for those without.
    // The last one is false for benchmark files, whose length words hold 1 instead of a size.
    return zek_test::parse(data, true, false, benchmark == 0);
  }

  // Builds 12 leading bytes (three 32-bit integers) followed by `body` pattern bytes. The pattern
  // starts 3, 10, 17 and wraps at 256: k = 36 gives 255 and k = 37 gives 262, stored as 6. With
  // `body` 0 the record is just the 12 bytes, which the framing treats as a case of its own.
  static ZekRecord record(int32_t kind, int32_t frame, int32_t third, size_t body) {
    ZekRecord r;
    ZekWriter::pushBack(r, kind);
    ZekWriter::pushBack(r, frame);
    ZekWriter::pushBack(r, third);
    for (size_t k = 0; k < body; ++k) r.push_back(static_cast<uint8_t>(k * 7 + 3));
    return r;
  }

  std::filesystem::path folder_;
  ZekAttributeNames names_;
};

TEST_F(ZekWriterTest, HeaderCarriesMagicVersionSizeFlagsAndTime) {
  struct Case {
    int32_t flags, benchmark;
    const char* magic;
  };
  // The benchmark argument picks the magic, while the flags are stored as given: 0, 1 and 3 share
  // ZKDB.
  for (const Case c :
       {Case{0, 0, "ZKDB"}, Case{1, 0, "ZKDB"}, Case{3, 0, "ZKDB"}, Case{2, 1, "ZKBM"}}) {
    // The clock is read on both sides of the write because a second may tick over in between;
    // comparing with a single reading would fail now and then.
    const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
    Bytes raw;
    const zek_test::File f = write_main(c.flags, c.benchmark, {}, &raw);
    const uint32_t after = static_cast<uint32_t>(std::time(nullptr));
    // An empty file is just the header, the four magic characters and four 32-bit words: 4 + 4 * 4
    // = 20 bytes.
    ASSERT_EQ(raw.size(), 20u);
    EXPECT_EQ(f.header.magic, c.magic);
    EXPECT_EQ(f.header.version, 4);
    EXPECT_EQ(f.header.size, 20);
    EXPECT_EQ(f.header.flags, c.flags);
    EXPECT_GE(static_cast<uint32_t>(f.header.stamp), before);
    EXPECT_LE(static_cast<uint32_t>(f.header.stamp), after);
  }
}

// The framing of records of several sizes under each setting.
TEST_F(ZekWriterTest, FramingFollowsSizeCompressionAndBenchmark) {
  struct Case {
    int32_t flags, benchmark;
    size_t body;
    bool compressed;
  };
  // Of the flag values tried, 1 compresses while 0 and 2 do not. Even with flag 1 a record of 12
  // bytes stays plain, as nothing follows its leading integers; one body byte is enough to switch
  // to a compressed block.
  const Case cases[] = {
      {0, 0, 0, false},   {0, 0, 1, false},
      {0, 0, 500, false}, {1, 0, 0, false},  // 12 bytes: plain with word 16
      {1, 0, 1, true},                       // 13 bytes: compressed
      {1, 0, 500, true},  {2, 0, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " body " << c.body);
    const ZekRecord r = record(1008, 3, 2, c.body);
    Bytes raw;
    const zek_test::File f = write_main(c.flags, c.benchmark, {r}, &raw);
    // The assertions on the parse and the record count stop the test before `records[0]` is read
    // from an empty list.
    ASSERT_TRUE(f.ok);
    ASSERT_EQ(f.records.size(), 1u);
    const zek_test::Record& got = f.records[0];
    EXPECT_EQ(got.compressed, c.compressed);
    EXPECT_EQ(got.bytes, r);
    if (c.compressed) {
      // The 16 is the length word itself (4) plus the record's first 12 bytes, which stay
      // uncompressed in front of the block.
      EXPECT_EQ(got.length, 16 + got.block.size());
      // Block head: the body size, then lc 3 / lp 0 / pb 2 and 16 MiB.
      EXPECT_EQ(zek_test::u32(got.block.data()), c.body);
      // The four bytes after the size are zero, which puts the LZMA properties byte at offset 8
      // and the dictionary size at 9, for a block head of 13 bytes.
      EXPECT_EQ(zek_test::u32(got.block.data() + 4), 0u);
      // 0x5D is 93, the packed form of the three parameters: (pb 2 * 5 + lp 0) * 9 + lc 3 = 93.
      EXPECT_EQ(got.block[8], 0x5D);
      EXPECT_EQ(zek_test::u32(got.block.data() + 9), 16777216u);
      EXPECT_EQ(raw.size(), 20 + 4 + 12 + got.block.size());
    } else {
      // The length word counts its own four bytes: a body of 500 makes a record of 512 bytes and a
      // word of 516.
      EXPECT_EQ(got.length, r.size() + 4);
      // Plain: the file is the header, the word and the record byte for byte.
      ASSERT_EQ(raw.size(), 24 + r.size());
      EXPECT_TRUE(std::equal(r.begin(), r.end(), raw.begin() + 24));
    }
  }
}

TEST_F(ZekWriterTest, BenchmarkLengthWordsAreOne) {
  for (int32_t flags : {0, 1}) {
    Bytes raw;
    // The first record has no body, so it stays plain under both flag values and the second word
    // sits at 20 + 4 + 12 = 36 either way.
    write_main(flags, 1, {record(1000, 1, 0, 0), record(1008, 1, 2, 300)}, &raw);
    ASSERT_GE(raw.size(), 28u);
    EXPECT_EQ(std::string(raw.begin(), raw.begin() + 4), "ZKBM");
    EXPECT_EQ(zek_test::u32(raw.data() + 20), 1u);
    // The second record's word follows the first 12-byte record.
    EXPECT_EQ(zek_test::u32(raw.data() + 36), 1u);
  }
}

TEST_F(ZekWriterTest, RandomAndConstantBodiesRoundTrip) {
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(12345);
  std::vector<ZekRecord> records;
  for (size_t n : {1u, 13u, 1023u, 1024u, 70000u, 300000u}) {
    // Both records start as the 12 leading bytes alone; the loop below adds n body bytes to them.
    // Random bytes barely compress and constant ones compress very well, so the codec is tried at
    // both extremes.
    ZekRecord random_body = record(1020, 1, 3998, 0), constant_body = record(1020, 2, 3998, 0);
    for (size_t k = 0; k < n; ++k) {
      random_body.push_back(static_cast<uint8_t>(random()));
      constant_body.push_back(0xAB);
    }
    records.push_back(random_body);
    records.push_back(constant_body);
  }
  // Both calls write main.zek, so the plain file is parsed into memory before the compressed one
  // replaces it.
  const zek_test::File plain = write_main(0, 0, records);
  const zek_test::File packed = write_main(1, 0, records);
  ASSERT_TRUE(plain.ok);
  ASSERT_TRUE(packed.ok);
  ASSERT_EQ(packed.records.size(), records.size());
  for (size_t k = 0; k < records.size(); ++k) {
    EXPECT_EQ(packed.records[k].bytes, records[k]) << k;
    EXPECT_EQ(packed.records[k].bytes, plain.records[k].bytes) << k;
    // Compression does not depend on a gain: the body of one byte is stored as a block too,
    // although the block head alone takes 13 bytes.
    EXPECT_TRUE(packed.records[k].compressed);
  }
  // Constant bodies shrink.
  EXPECT_LT(packed.records[11].block.size(), 300000u / 100);
}

TEST_F(ZekWriterTest, LzmaBlocksRoundTripThroughTheCodec) {
  Kestrom::Lzma lzma;
  std::mt19937 random(7);
  for (size_t n : {0u, 1u, 100u, 5000u, 200000u}) {
    Bytes in(n);
    for (uint8_t& b : in) b = static_cast<uint8_t>(random());
    Bytes block, out;
    ASSERT_TRUE(lzma.compress(in, block));
    // The size is read from the block without decompressing it, and an empty input must report 0.
    EXPECT_EQ(Kestrom::Lzma::getDecompressedSize(block.data(), block.size()), n);
    ASSERT_TRUE(lzma.decompress(block, out));
    EXPECT_EQ(out, in);
    Bytes theirs;
    // The tests' own decoder reads the same block, so an error that `compress` and `decompress`
    // share, and that cancels out between them, still shows up.
    ASSERT_TRUE(zek_test::decode_block(block, theirs));
    EXPECT_EQ(theirs, in);
  }
  // The caller-buffer form: a missing source or a room too small fails.
  const Bytes in(100, 1);
  Bytes room(8);
  size_t size = room.size();
  // The room of 8 bytes cannot even hold the 13-byte block head.
  EXPECT_FALSE(lzma.compress(in.data(), in.size(), room.data(), size));
  size = 0;
  EXPECT_FALSE(lzma.compress(nullptr, 10, room.data(), size));
}

TEST_F(ZekWriterTest, LengthWordIsBoundedAt32Bits) {
  struct Case {
    uint64_t bytes;
    bool compressed, fits;
    uint32_t word;
  };
  // The word is the byte count plus 4 for a plain record and plus 16 for a compressed one, where
  // the count is the block's size. The largest counts that fit are therefore 4294967295 - 4 =
  // 4294967291 and 4294967295 - 16 = 4294967279; one more byte must be refused, not wrapped round
  // to a small word.
  const Case cases[] = {
      {0, false, true, 4},
      {4294967291ull, false, true, 4294967295u},
      {4294967292ull, false, false, 0},
      {4294967295ull, false, false, 0},
      {4294967279ull, true, true, 4294967295u},
      {4294967280ull, true, false, 0},
  };
  for (const Case& c : cases) {
    uint32_t word = 0;
    EXPECT_EQ(ZekWriter::lengthWord(c.bytes, c.compressed, word), c.fits) << c.bytes;
    // The word is compared just when the call reports a fit; after a refusal its value is left
    // open.
    if (c.fits) EXPECT_EQ(word, c.word);
  }
}

TEST_F(ZekWriterTest, FrameAndMetaRecords) {
  ZekWriter w(kFormatVersion, 1, 0, &names_);
  w.openFile(path("m.zek").c_str(), false);
  w.setHeader();
  w.setFrame(7, 0.25f);
  // Labels and values lie in slots of 100 bytes, the second pair starting at offset 100. The zero
  // fill ends the texts and leaves the rest of each slot empty.
  unsigned char labels[200] = {}, values[200] = {};
  std::strcpy(reinterpret_cast<char*>(labels), "Solver Version");
  std::strcpy(reinterpret_cast<char*>(values), "0.1.0");
  std::strcpy(reinterpret_cast<char*>(labels + 100), "Simulation Date");
  std::strcpy(reinterpret_cast<char*>(values + 100), "2026-12-18");
  // The second argument is the row count: 0 still writes a record, of 8 bytes, and 2 writes both
  // pairs.
  w.setMeta(0, 0, labels, values);
  w.setMeta(0, 2, labels, values);
  w.closeFile();
  const zek_test::File f = zek_test::parse(zek_test::read_file(path("m.zek")), true);
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.records.size(), 3u);
  const zek_test::Record& frame = f.records[0];
  // The writer was opened with the compression flag, yet a frame record is 12 bytes long and so
  // stays plain, with a length word of 16.
  EXPECT_FALSE(frame.compressed);
  EXPECT_EQ(frame.length, 16u);
  EXPECT_EQ(frame.kind(), 1000);
  EXPECT_EQ(frame.frame(), 7);
  EXPECT_EQ(frame.real(2), 0.25f);
  EXPECT_EQ(f.records[1].bytes.size(), 8u);  // no rows
  EXPECT_EQ(f.records[1].kind(), 1022);
  const Bytes& meta = f.records[2].bytes;
  // After 8 leading bytes a row holds three integers (a 1, the label length, the value length) and
  // then both texts, without terminators or padding. The first row's texts start at 8 + 12 = 20
  // and end at 20 + 14 + 5 = 39, where the second row begins, off any 4-byte boundary; the total
  // is 76.
  ASSERT_EQ(meta.size(), 8u + 12 + 14 + 5 + 12 + 15 + 10);
  EXPECT_EQ(zek_test::i32(meta.data() + 8), 1);
  EXPECT_EQ(zek_test::i32(meta.data() + 12), 14);
  EXPECT_EQ(zek_test::i32(meta.data() + 16), 5);
  EXPECT_EQ(std::string(meta.begin() + 20, meta.begin() + 39), "Solver Version0.1.0");
  EXPECT_EQ(zek_test::i32(meta.data() + 39), 1);
  EXPECT_EQ(zek_test::i32(meta.data() + 43), 15);
  EXPECT_EQ(zek_test::i32(meta.data() + 47), 10);
  EXPECT_EQ(std::string(meta.begin() + 51, meta.end()), "Simulation Date2026-12-18");
}

// Takes the key first and the range last, while `MinMax` stores the range right after the name.
// The `group` argument becomes `groupKind` and `id` becomes `groupId`.
MinMax entry(const char* name, int32_t kind, int32_t attribute, int32_t group, int32_t id, float lo,
             float hi) {
  return MinMax{name, lo, hi, kind, attribute, group, id};
}

TEST_F(ZekWriterTest, AddResultDataMergesEntriesOfOneKey) {
  std::vector<MinMax> list;
  ZekWriter::addResultData(list, entry("Pressure", 1, 41, 2, 5, -1.0f, 2.0f));
  ZekWriter::addResultData(list, entry("Pressure", 1, 41, 2, 5, -3.0f, 1.0f));
  ZekWriter::addResultData(list, entry("Pressure", 1, 41, 2, 6, 0.0f, 9.0f));  // other part
  std::string other = "Pressure";  // equal text at another address
  ZekWriter::addResultData(list, entry(other.c_str(), 1, 41, 2, 5, 0.0f, 4.0f));
  // Three of the four entries share a key and merge to min(-1, -3, 0) = -3 and max(2, 1, 4) = 4.
  // The one with id 6 stays apart. Names are compared by text, so the copy in `other` merges as
  // well.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].min, -3.0f);
  EXPECT_EQ(list[0].max, 4.0f);
  EXPECT_EQ(list[1].groupId, 6);
  // The comparison covers the key but not the range: 0/0 here still matches -3/4.
  EXPECT_TRUE(ZekWriter::compareResultData(list[0], entry("Pressure", 1, 41, 2, 5, 0, 0)));
  EXPECT_FALSE(ZekWriter::compareResultData(list[0], entry("Pressure", 1, 42, 2, 5, 0, 0)));
}

TEST_F(ZekWriterTest, SortMinMaxGroupsPadsAndZeroesUnmergedEntries) {
  // Slot 0 has A and B, slot 1 only A and C (C of another groupKind than A).
  std::vector<MinMax> list = {
      entry("A", 1, 53, 2, 10, 1.0f, 2.0f),
      entry("B", 1, 53, 2, 10, 1e20f, -1e20f),
      entry("A", 1, 53, 2, 11, 3.0f, 4.0f),
      entry("A", 1, 53, 1, 11, 5.0f, 6.0f),
  };
  // Groups keep the order in which they first appear, and the second argument is the number of
  // slots a group is padded to. The third entry moves up beside the first, as they share name,
  // kind and `groupKind`.
  ZekWriter::sortMinMax(list, 2);
  // Three groups of two slots: four given entries and two pads.
  ASSERT_EQ(list.size(), 6u);
  // Group (A, 1, 2): both slots, no padding.
  EXPECT_EQ(list[0].groupId, 10);
  EXPECT_EQ(list[1].groupId, 11);
  // Group (B, 1, 2): the unmerged entry written as 0/0, then one pad.
  EXPECT_STREQ(list[2].name, "B");
  // The entry came in as 1e20/-1e20, a minimum above its maximum, which marks a range no value was
  // merged into.
  EXPECT_EQ(list[2].min, 0.0f);
  EXPECT_EQ(list[2].max, 0.0f);
  EXPECT_EQ(list[2].groupId, 10);
  EXPECT_STREQ(list[3].name, "B");
  // A pad keeps the name and attribute of its group, and is told from a real entry by `groupKind`
  // and `groupId` both being 0.
  EXPECT_EQ(list[3].groupKind, 0);
  EXPECT_EQ(list[3].groupId, 0);
  EXPECT_EQ(list[3].attribute, 53);
  // Group (A, 1, 1): one entry and one pad.
  EXPECT_EQ(list[4].groupKind, 1);
  EXPECT_EQ(list[4].min, 5.0f);
  EXPECT_EQ(list[5].groupKind, 0);
  // With no entries there is no group to pad, so the list stays empty whatever the slot count.
  std::vector<MinMax> empty;
  ZekWriter::sortMinMax(empty, 3);
  EXPECT_TRUE(empty.empty());
}

TEST_F(ZekWriterTest, MinMaxRecordOpensGroupsOnNameKindAndAttribute) {
  std::vector<MinMax> list = {
      entry("A", 1, 53, 2, 10, 1.0f, 2.0f), entry("A", 1, 53, 2, 11, 3.0f, 4.0f),
      // Same name, kind and attribute, other groupKind: no new opening.
      entry("A", 1, 53, 1, 12, 5.0f, 6.0f), entry("Velocity X", 1, 25, 2, 10, -1.0f, 1.0f),
      entry("Velocity X", 4, 25, 4, 3, -2.0f, 2.0f)};
  ZekWriter w(kFormatVersion, 0, 0, &names_);
  w.openFile(path("mm.zek").c_str(), false);
  w.setDataMinMax(4, 2, list);
  // An empty list still gives a record, made up of its three leading words alone.
  w.setDataMinMax(5, 2, {});
  w.closeFile();
  const zek_test::File f = zek_test::parse(zek_test::read_file(path("mm.zek")), false);
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.records.size(), 2u);
  const zek_test::Record& r = f.records[0];
  EXPECT_EQ(r.kind(), 1021);
  EXPECT_EQ(r.frame(), 4);
  EXPECT_EQ(r.word(2), 2);
  // An opening takes 48 bytes, a 40-byte name field and two words, and an entry takes 16 for
  // `groupKind`, `groupId`, min and max. Three openings and five entries give 12 + 144 + 80 = 236.
  EXPECT_EQ(r.bytes.size(), 12u + 3 * 48 + 5 * 16);
  // The reader is told how many entries follow each opening: three under A and one under each
  // Velocity X, whose kinds 1 and 4 differ.
  const auto rows = zek_test::minmax_rows(r, {3, 1, 1});
  EXPECT_EQ(rows[2].name, "A");
  EXPECT_EQ(rows[2].groupKind, 1);
  EXPECT_EQ(rows[2].groupId, 12);
  EXPECT_EQ(rows[2].max, 6.0f);
  EXPECT_EQ(rows[3].name, "Velocity X");
  EXPECT_EQ(rows[3].attribute, 25);
  EXPECT_EQ(rows[4].entityKind, 4);
  EXPECT_EQ(rows[4].min, -2.0f);
  EXPECT_EQ(f.records[1].bytes.size(), 12u);
}

TEST_F(ZekWriterTest, NameFieldsAreFortyBytes) {
  struct Case {
    std::string name;
    std::string read;
  };
  const std::string forty(40, 'x');
  // A name of exactly 40 characters fills the field and leaves no room for a terminator, so a
  // reader must stop at 40 bytes; longer names lose their tail.
  for (const Case& c :
       {Case{"", ""}, Case{"Stress", "Stress"}, Case{forty, forty}, Case{forty + "yz", forty}}) {
    ZekRecord r;
    ZekWriter::pushName(r, c.name.c_str());
    ASSERT_EQ(r.size(), 40u);
    EXPECT_EQ(zek_test::name_field(r.data()), c.read);
  }
}

TEST_F(ZekWriterTest, PushBackAppendsTheValuesAndNothingElse) {
  ZekRecord r;
  const int32_t ints[2] = {-1, 2};
  const float reals[1] = {1.5f};
  const double wide[1] = {-2.25};
  ZekWriter::pushBack(r, int32_t{258});
  ZekWriter::pushBack(r, 0.5f);
  ZekWriter::pushBack(r, 3.0);
  ZekWriter::pushBack(r, uint8_t{9});
  ZekWriter::pushBack(r, ints, 2);
  ZekWriter::pushBack(r, reals, 1);
  ZekWriter::pushBack(r, wide, 1);
  ZekWriter::pushBack(r, "abcdef", 3);
  // Values are packed without alignment: the single byte at offset 16 moves the integers to 17 and
  // 21, the float to 25 and the double to 29. The total is 40 bytes.
  ASSERT_EQ(r.size(), 4u + 4 + 8 + 1 + 8 + 4 + 8 + 3);
  EXPECT_EQ(zek_test::i32(r.data()), 258);
  EXPECT_EQ(zek_test::f32(r.data() + 4), 0.5f);
  EXPECT_EQ(zek_test::f64(r.data() + 8), 3.0);
  EXPECT_EQ(r[16], 9);
  EXPECT_EQ(zek_test::i32(r.data() + 17), -1);
  EXPECT_EQ(zek_test::i32(r.data() + 21), 2);
  EXPECT_EQ(zek_test::f32(r.data() + 25), 1.5f);
  EXPECT_EQ(zek_test::f64(r.data() + 29), -2.25);
  EXPECT_EQ(std::string(r.end() - 3, r.end()), "abc");
  const std::vector<float> a = ZekWriter::allocArray(3, 1e20f);
  EXPECT_EQ(a, std::vector<float>(3, 1e20f));
}

using ZekWriterDeathTest = ZekWriterTest;

// GoogleTest runs suites whose names end in DeathTest before the others. The first record goes
// through before the hook is set, so there is already output to clean up. The message gives 100
// and not 112 because the 12 leading bytes are not part of what is compressed.
TEST_F(ZekWriterDeathTest, EncoderFailureStopsWithThreeLinesAndLeavesNoCutFile) {
  const std::string file = path("fail.zek");
  EXPECT_STOP_SAYING(
      {
        ZekWriter w(kFormatVersion, 1, 0, &names_);
        w.openFile(file.c_str(), false);
        w.setHeader();
        w.writeFile(record(1008, 1, 2, 100));
        Kestrom::lzma_fail_encoder_for_tests(true);
        w.writeFile(record(1008, 2, 2, 100));
      },
      "Error in compressing output file!\ncompressed size: 0\nuncompressed size: 100\n");
  // Neither a cut file under the final name nor the temporary file is left.
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(std::filesystem::exists(ZekWriter::temporaryName(file)));
}

// A file that is still being written carries the temporary name; closing
// renames it, and an earlier whole file of that name stays until then.
TEST_F(ZekWriterTest, NewFilesAreRenamedWhenClosed) {
  const std::string file = path("frame.zek");
  {
    ZekWriter w(kFormatVersion, 0, 0, &names_);
    w.openFile(file.c_str(), false);
    w.writeFile(record(1008, 1, 2, 10));
    w.closeFile();
  }
  ZekWriter w(kFormatVersion, 0, 0, &names_);
  w.openFile(file.c_str(), false);
  w.writeFile(record(1008, 2, 2, 20));
  EXPECT_TRUE(std::filesystem::exists(ZekWriter::temporaryName(file)));
  // The new file is still open, so the final name must give the earlier frame 1. `at` throws on an
  // empty list, where indexing would be undefined.
  EXPECT_EQ(zek_test::parse(zek_test::read_file(file), false).records.at(0).frame(), 1);
  w.closeFile();
  EXPECT_FALSE(std::filesystem::exists(ZekWriter::temporaryName(file)));
  EXPECT_EQ(zek_test::parse(zek_test::read_file(file), false).records.at(0).frame(), 2);
}

// An append reaches the file only when closed, whole.
TEST_F(ZekWriterTest, AppendsArriveWhole) {
  const std::string file = path("main.zek");
  write_main(0, 0, {record(1005, 0, 2, 8)});
  ZekWriter w(kFormatVersion, 0, 0, &names_);
  // Opening with true appends to the file `write_main` left, so no second header is written.
  w.openFile(file.c_str(), true);
  w.setFrame(1, 0.5f);
  w.writeFile(record(1021, 1, 1, 16));
  // Both new records are still held back, so a reader sees the one old record.
  EXPECT_EQ(zek_test::parse(zek_test::read_file(file), true).records.size(), 1u);
  w.closeFile();
  const zek_test::File f = zek_test::parse(zek_test::read_file(file), true);
  EXPECT_TRUE(f.ok);
  ASSERT_EQ(f.records.size(), 3u);
  EXPECT_EQ(f.records[1].kind(), 1000);
  EXPECT_EQ(f.records[2].kind(), 1021);
}

// A torn last record (its length word runs past the end) is cut; whole
// files and benchmark files are left as they are.
TEST_F(ZekWriterTest, TornLastRecordIsCut) {
  const std::string file = path("main.zek");
  Bytes whole;
  write_main(0, 0, {record(1005, 0, 2, 8), record(1000, 1, 0, 0)}, &whole);
  // The return value tells whether anything was cut; here the last record ends exactly at the end
  // of the file.
  EXPECT_FALSE(ZekWriter::cutTornRecord(file.c_str(), false));
  struct Case {
    size_t keep;      // bytes of the whole file kept
    size_t expected;  // bytes after the cut
  };
  // Header, length word and a record of 12 + 8 bytes: the first record ends at 44. The second adds
  // 4 + 12, so the whole file has 60 bytes.
  const size_t first_end = 20 + 4 + 20;
  // The cuts fall one byte short of the end (59), inside the second length word (46), on a record
  // boundary (44) and inside the first length word (21). The first two go back to 44, the third
  // stays, and the last leaves the bare header of 20.
  for (const Case c : {Case{whole.size() - 1, first_end}, Case{first_end + 2, first_end},
                       Case{first_end, first_end}, Case{21, 20}}) {
    SCOPED_TRACE(c.keep);
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(c.keep));
    }
    ZekWriter::cutTornRecord(file.c_str(), false);
    const Bytes after = zek_test::read_file(file);
    EXPECT_EQ(after.size(), c.expected);
    EXPECT_TRUE(zek_test::parse(after, true).ok);
  }
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(whole.data()), 30);
  }
  // The 30 bytes end inside the first record and would be cut in a normal file. The benchmark
  // argument alone prevents it: length words of 1 do not tell where a record ends.
  EXPECT_FALSE(ZekWriter::cutTornRecord(file.c_str(), true));
  EXPECT_EQ(zek_test::read_file(file).size(), 30u);
}

// The frame and min/max records of the frames chosen are dropped from a main
// file, plain or compressed; every other record stays, in its order.
TEST_F(ZekWriterTest, DroppedFramesLeaveTheListing) {
  const std::string file = path("main.zek");
  // One leading record and three for each of four frames make 13. Dropping kinds 1000 and 1021 of
  // frames 1 and 2 removes four and leaves the nine listed below.
  std::vector<ZekRecord> records{record(1005, 0, 2, 8)};
  for (int32_t frame = 0; frame <= 3; ++frame) {
    records.push_back(record(1000, frame, 0, 0));
    records.push_back(record(1021, frame, 1, 16));
    records.push_back(record(1008, frame, 2, 12));  // not a frame-listing record
  }
  const auto dropped = [](int32_t frame) { return frame == 1 || frame == 2; };
  for (int32_t flags : {0, 1}) {
    SCOPED_TRACE(flags);
    write_main(flags, 0, records);
    EXPECT_TRUE(ZekWriter::dropFrames(file.c_str(), false, dropped));
    const zek_test::File f = zek_test::parse(zek_test::read_file(file), true);
    EXPECT_TRUE(f.ok);
    std::vector<std::pair<int32_t, int32_t>> kept;
    for (const auto& r : f.records) kept.emplace_back(r.kind(), r.frame());
    const std::vector<std::pair<int32_t, int32_t>> expected{{1005, 0}, {1000, 0}, {1021, 0},
                                                            {1008, 0}, {1008, 1}, {1008, 2},
                                                            {1000, 3}, {1021, 3}, {1008, 3}};
    EXPECT_EQ(kept, expected);
    // The second call finds no matching record and must say so by returning false.
    EXPECT_FALSE(ZekWriter::dropFrames(file.c_str(), false, dropped));  // nothing left to drop
    EXPECT_FALSE(std::filesystem::exists(ZekWriter::temporaryName(file)));
  }
  Bytes raw;
  write_main(0, 1, records, &raw);
  EXPECT_FALSE(ZekWriter::dropFrames(file.c_str(), true, dropped));
  // A benchmark file has to come through byte for byte, not just with the same records.
  EXPECT_EQ(zek_test::read_file(file), raw);
}

TEST_F(ZekWriterDeathTest, UnopenableFileStops) {
  const std::string file = path("missing/main.zek");
  // The folder "missing" is not created, so the open fails; the pattern's leading wildcard covers
  // the test folder's path.
  EXPECT_EXIT(
      {
        ZekWriter w(kFormatVersion, 0, 0, &names_);
        w.openFile(file.c_str(), false);
      },
      ::testing::ExitedWithCode(1), "Failed to open .*missing/main.zek: No such file or directory");
}

// A full disk is stood in for by the writer's failure hook (never by a
// device file, which the rename of a new file would replace): the run stops,
// no cut file is left under the final name, and an append leaves the main
// file as it was.
TEST_F(ZekWriterDeathTest, FullDiskStops) {
  const std::string file = path("full.zek");
  // Ten records take 100016 bytes each with their length words. The header and two records reach
  // 200052 and the third would reach 300068, so the limit of 250000 falls inside the third, with
  // whole records already before it.
  EXPECT_EXIT(
      {
        ZekWriter w(kFormatVersion, 0, 0, &names_);
        zek_fail_writes_after_for_tests(250000);
        w.openFile(file.c_str(), false);
        w.setHeader();
        for (int k = 0; k < 10; ++k) w.writeFile(record(1008, 1, 2, 100000));
        w.closeFile();
      },
      ::testing::ExitedWithCode(1), " Error: Unable to write data to disk.");
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(std::filesystem::exists(ZekWriter::temporaryName(file)));
  Bytes before;
  // The hook was set in the child process that `EXPECT_EXIT` starts, so this write in the parent
  // is not limited.
  write_main(0, 0, {record(1005, 0, 2, 8)}, &before);
  // The append needs 4 + 112 = 116 bytes against a limit of 10, so it fails partway. The
  // comparison below shows that none of it reached the main file.
  EXPECT_EXIT(
      {
        ZekWriter w(kFormatVersion, 0, 0, &names_);
        zek_fail_writes_after_for_tests(10);
        w.openFile(path("main.zek").c_str(), true);
        w.writeFile(record(1008, 1, 2, 100));
        w.closeFile();
      },
      ::testing::ExitedWithCode(1), " Error: Unable to write data to disk.");
  EXPECT_EQ(zek_test::read_file(path("main.zek")), before);
}

}  // namespace
