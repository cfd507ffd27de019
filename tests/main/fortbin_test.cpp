#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fortbin.h"
#include "units.h"

namespace {
// Builds a record file byte by byte.
class RecordFile {
 public:
  RecordFile& marker(int32_t m) { return raw(&m, 4); }
  RecordFile& ints(std::initializer_list<int32_t> v) {
    for (int32_t x : v) raw(&x, 4);
    return *this;
  }
  RecordFile& dbl(double d) { return raw(&d, 8); }
  // A complete record of integers.
  RecordFile& record(std::initializer_list<int32_t> v) {
    const int32_t n = static_cast<int32_t>(v.size() * 4);
    return marker(n).ints(v).marker(n);
  }
  RecordFile& raw(const void* p, size_t n) {
    const auto* c = static_cast<const char*>(p);
    bytes_.insert(bytes_.end(), c, c + n);
    return *this;
  }
  std::string write(const std::string& stem) const {
    const std::string path =
        (std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(::getpid()))).string();
    fortbin_write_file_(path.c_str(), bytes_.data(), static_cast<int64_t>(bytes_.size()));
    return path;
  }

 private:
  std::vector<char> bytes_;
};

std::string open_file(const RecordFile& f, const std::string& stem) {
  const std::string path = f.write(stem);
  int32_t status = -1;
  fortbin_open_(path.c_str(), "", 0, status);
  EXPECT_EQ(status, 0);
  return path;
}
}  // namespace

class Fortbin : public ::testing::Test {
 protected:
  void TearDown() override {
    fortbin_close_all_();
    fortbin::v_binaries.clear();
  }
};

TEST_F(Fortbin, TwoRecordsReadWhole) {
  RecordFile f;
  f.record({1, 2, 3}).marker(8).dbl(2.5).marker(8);
  const auto name = open_file(f, "two_records");
  int32_t v[3] = {}, eod = -1;
  double d = 0;
  fortbin_read_int_(name.c_str(), eod, v, 3);
  EXPECT_EQ(eod, 0);
  EXPECT_EQ(v[2], 3);
  fortbin_read_double_(name.c_str(), eod, &d, 1);
  EXPECT_EQ(eod, 1);
  EXPECT_EQ(d, 2.5);
  // After the end a read leaves the output alone and returns 1 again.
  d = -1;
  fortbin_read_double_(name.c_str(), eod, &d, 1);
  EXPECT_EQ(eod, 1);
  EXPECT_EQ(d, -1);
}

TEST_F(Fortbin, RecordReadInPieces) {
  RecordFile f;
  f.record({7, 8, 9}).marker(8).dbl(4.0).marker(8);
  const auto name = open_file(f, "pieces");
  int32_t a = 0, b[2] = {}, eod = -1;
  double d = 0;
  fortbin_read_int_(name.c_str(), eod, &a, 1);
  fortbin_read_int_(name.c_str(), eod, b, 2);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b[1], 9);
  EXPECT_EQ(eod, 0);
  fortbin_read_double_(name.c_str(), eod, &d, 1);
  EXPECT_EQ(d, 4.0);
  EXPECT_EQ(eod, 1);
}

TEST_F(Fortbin, EmptyRecordIsPassedOver) {
  RecordFile f;
  f.marker(0).marker(0).record({42});
  const auto name = open_file(f, "empty_record");
  int32_t v = 0, eod = -1;
  fortbin_read_int_(name.c_str(), eod, &v, 1);
  EXPECT_EQ(v, 42);
  EXPECT_EQ(eod, 1);
}

TEST_F(Fortbin, EmptyFileGivesEndAtOnce) {
  RecordFile f;
  const auto name = open_file(f, "empty_file");
  int32_t v = 5, eod = -1;
  fortbin_read_int_(name.c_str(), eod, &v, 1);
  EXPECT_EQ(eod, 1);
  EXPECT_EQ(v, 5);
}

TEST_F(Fortbin, SubRecordsReadAcrossAndInPieces) {
  // One record of 5 integers written as sub-records of 2, 2 and 1 integers.
  RecordFile f;
  f.marker(-8).ints({1, 2}).marker(8);
  f.marker(-8).ints({3, 4}).marker(-8);
  f.marker(4).ints({5}).marker(-4);
  f.record({99});
  const auto name = open_file(f, "subrecords");
  int32_t v[5] = {}, eod = -1, w = 0;
  fortbin_read_int_(name.c_str(), eod, v, 2);  // ends exactly at a sub-record end
  fortbin_read_int_(name.c_str(), eod, v + 2, 3);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i], i + 1);
  fortbin_read_int_(name.c_str(), eod, &w, 1);
  EXPECT_EQ(w, 99);
  EXPECT_EQ(eod, 1);
}

TEST_F(Fortbin, WriterSplitRecordsReadBack) {
  // Records written through the unit layer read back exactly.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("unit_records_" + std::to_string(::getpid())))
          .string();
  ASSERT_TRUE(unit_open(150, path, UnitMode::kBinaryWrite));
  const int32_t head[2] = {1001, 7};
  const float values[3] = {1.5f, -2.0f, 3.25f};
  unit_write_record(150, head, sizeof head);
  unit_write_record(150, values, sizeof values);
  unit_close(150);
  int32_t status = -1, eod = -1, h[2] = {};
  float s[3] = {};
  fortbin_open_(path.c_str(), "", 0, status);
  fortbin_read_int_(path.c_str(), eod, h, 2);
  fortbin_read_float_(path.c_str(), eod, s, 3);
  EXPECT_EQ(h[0], 1001);
  EXPECT_EQ(s[2], 3.25f);
  EXPECT_EQ(eod, 1);
}

// A record written from segments is the record of the same bytes in one block,
// whatever the sub-record limit, empty segments included.
TEST_F(Fortbin, RecordFromSegmentsEqualsOneBlock) {
  std::vector<unsigned char> bytes(23);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(3 * i + 1);
  const auto file_bytes = [](const std::string& path) {
    std::vector<char> out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<char>(c));
    std::fclose(f);
    return out;
  };
  const std::string base = (std::filesystem::temp_directory_path() /
                            ("unit_segments_" + std::to_string(::getpid()))).string();
  const struct {
    std::vector<size_t> cuts;  // segment ends
    size_t limit;
  } cases[] = {{{23}, 0}, {{10, 23}, 0}, {{10, 23}, 4}, {{0, 8, 8, 23}, 8},
               {{7, 23}, 5},  {{22, 23}, 1}, {{0, 0, 23}, 23}, {{5, 23}, 6}};
  for (const auto& c : cases) {
    std::vector<RecordSegment> segments;
    size_t at = 0;
    for (size_t end : c.cuts) {
      segments.push_back({bytes.data() + at, end - at});
      at = end;
    }
    const size_t limit = c.limit == 0 ? kRecordSplitLimit : c.limit;
    ASSERT_TRUE(unit_open(151, base + "_block", UnitMode::kBinaryWrite));
    EXPECT_TRUE(unit_write_record(151, bytes.data(), bytes.size(), limit));
    unit_close(151);
    ASSERT_TRUE(unit_open(151, base + "_segments", UnitMode::kBinaryWrite));
    EXPECT_TRUE(unit_write_record_segments(151, segments, limit));
    unit_close(151);
    EXPECT_EQ(file_bytes(base + "_segments"), file_bytes(base + "_block"))
        << c.cuts.size() << " segments, limit " << c.limit;
  }
  std::filesystem::remove(base + "_block");
  std::filesystem::remove(base + "_segments");
}

TEST_F(Fortbin, OpenCheckAndClose) {
  int32_t status = -1, flag = -1;
  fortbin_open_("/nonexistent/file.bin", "", 0, status);
  EXPECT_EQ(status, 1);
  fortbin_check_file_("/nonexistent/file.bin", flag);
  EXPECT_EQ(flag, 0);

  RecordFile f;
  f.record({1, 2}).record({3});
  std::string names[3];
  for (int i = 0; i < 3; ++i) names[i] = open_file(f, "reader" + std::to_string(i));
  // Opening an open name keeps its position.
  int32_t v = 0, eod = 0;
  fortbin_read_int_(names[1].c_str(), eod, &v, 1);
  fortbin_open_(names[1].c_str(), "", 0, status);
  EXPECT_EQ(status, 0);
  fortbin_read_int_(names[1].c_str(), eod, &v, 1);
  EXPECT_EQ(v, 2);
  fortbin_close_(names[0].c_str());
  fortbin_close_("not open at all");
  for (int i : {1, 2}) {
    fortbin_check_file_(names[i].c_str(), flag);
    EXPECT_EQ(flag, 1);
  }
  fortbin_check_file_(names[0].c_str(), flag);
  EXPECT_EQ(flag, 0);
}

using FortbinDeath = Fortbin;

TEST_F(FortbinDeath, FaultsStopWithAMessage) {
  struct Case {
    const char* stem;
    RecordFile file;
    int ints_to_read;
    const char* message;
  };
  std::vector<Case> cases;
  cases.push_back({"override", RecordFile().record({1, 2, 3}), 4,
                   "File override! Trying to read 16 which is larger than 12"});
  cases.push_back({"unmatched", RecordFile().marker(12).ints({1, 2, 3}).marker(8), 3,
                   "Unmatched record marker size! 8 != 12"});
  cases.push_back({"truncated", RecordFile().marker(12).ints({1}), 3,
                   "Binary file ends inside a record"});
  cases.push_back({"crossing", RecordFile().marker(-4).ints({1}).marker(4).marker(4).ints({2})
                                   .marker(-4).record({3}),
                   3, "File override!"});
  for (const auto& c : cases) {
    const auto name = open_file(c.file, c.stem);
    auto read = [&] {
      std::vector<int32_t> v(static_cast<size_t>(c.ints_to_read));
      int32_t eod = 0;
      fortbin_read_int_(name.c_str(), eod, v.data(), c.ints_to_read);
    };
    EXPECT_EXIT(read(), ::testing::ExitedWithCode(1), c.message) << c.stem;
  }
}

TEST_F(FortbinDeath, ReadFromUnknownNameStops) {
  EXPECT_EXIT(
      {
        int32_t v = 0;
        int32_t eod = 0;
        fortbin_read_int_("never opened", eod, &v, 1);
      },
      ::testing::ExitedWithCode(1), "Binary data not available!");
}

// The size of the next record is told without reading it: sub-records are
// joined, -2 inside a record, -1 at the end; the reads that follow are the
// same as without the look.
TEST_F(Fortbin, NextRecordSizeJoinsSubRecordsWithoutReading) {
  RecordFile f;
  f.record({7});
  f.marker(-8).ints({1, 2}).marker(8);  // first of two sub-records
  f.marker(4).ints({3}).marker(-4);     // last
  const auto name = open_file(f, "next_record_size");
  EXPECT_EQ(fortbin_next_record_bytes_(name.c_str()), 4);
  EXPECT_EQ(fortbin_next_record_bytes_(name.c_str()), 4);
  int32_t v[3] = {}, eod = -1;
  fortbin_read_int_(name.c_str(), eod, v, 1);
  EXPECT_EQ(v[0], 7);
  EXPECT_EQ(fortbin_next_record_bytes_(name.c_str()), 12);
  fortbin_read_int_(name.c_str(), eod, v, 1);
  EXPECT_EQ(fortbin_next_record_bytes_(name.c_str()), -2);
  fortbin_read_int_(name.c_str(), eod, v + 1, 2);
  EXPECT_EQ(eod, 1);
  EXPECT_EQ(v[1], 2);
  EXPECT_EQ(v[2], 3);
  EXPECT_EQ(fortbin_next_record_bytes_(name.c_str()), -1);
  EXPECT_EQ(fortbin_next_record_bytes_("no such reader"), -1);
}
