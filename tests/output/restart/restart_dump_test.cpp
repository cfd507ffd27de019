// The restart dump: its size and record layout, sub-records, the reading back
// of pools and global records, and the faults a damaged dump must stop with.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "database.h"
#include "file_names.h"
#include "globals.h"
#include "output/restart/check_value.h"
#include "output/restart/restart_dump.h"
#include "output_entry.h"
#include "sph/sph_records.h"
#include "units.h"

namespace fs = std::filesystem;

namespace {

// Rows 1-17 of a dump with empty pools, and the end record behind them (two
// integers with their markers).
constexpr int64_t kEmptyRowsBytes = 1516265;
constexpr int64_t kEndRecordBytes = 4 + 8 + 4;
constexpr int64_t kEmptyDumpBytes = kEmptyRowsBytes + kEndRecordBytes;
// Start of row 5 (rglobal_) in a dump: rows 1-4 with their markers.
constexpr int64_t kRow5 = (25 + 8) + (128 + 8) + 40000 * (16 + 8) + 10000 * (36 + 8);

std::vector<char> bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put_bytes(const fs::path& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int32_t int_at(const std::vector<char>& b, int64_t at) {
  int32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// The end record made to match data changed on purpose, as the dump of
// another build would carry it (records without sub-records).
void reseal(std::vector<char>& b) {
  CheckValue check;
  size_t at = 0;
  const size_t end_record = b.size() - static_cast<size_t>(kEndRecordBytes);
  while (at < end_record) {
    const int32_t n = int_at(b, static_cast<int64_t>(at));
    check.add(b.data() + at + 4, static_cast<size_t>(n));
    at += 8 + static_cast<size_t>(n);
  }
  const int32_t word = check.word();
  std::memcpy(b.data() + end_record + 8, &word, 4);
}

class RestartDump : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("kestrom_dump_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    set_global_defaults_();
    db_reset_();
    set_dump_record_split_limit(0);
  }
  void TearDown() override {
    set_dump_record_split_limit(0);
    db_reset_();
    fs::remove_all(folder_);
  }
  // Pools with the given used sizes, each element numbered.
  static void fill_pools(int64_t ni, int64_t nr, int64_t ns, int64_t nc) {
    allocate_initial_memory_();
    db_used_size(kPoolI) = ni;
    db_used_size(kPoolR) = nr;
    db_used_size(kPoolS) = ns;
    db_used_size(kPoolC) = nc;
    for (int64_t k = 1; k <= ni; ++k) ia(k) = static_cast<int32_t>(100 + k);
    for (int64_t k = 1; k <= nr; ++k) ra(k) = 0.5 + static_cast<double>(k);
    for (int64_t k = 1; k <= ns; ++k) sa(k) = 0.25f + static_cast<float>(k);
    for (int64_t k = 1; k <= nc; ++k) ca(k) = static_cast<char>('a' + k);
  }
  fs::path dump(const char* name = "kestrom_database1.bin") const { return folder_ / name; }
  fs::path folder_;
};

TEST_F(RestartDump, EmptyPoolsGiveTheFixedSizeAndEachElementAddsItsWidth) {
  ASSERT_TRUE(write_dump_rows(dump().string()));
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(dump())), kEmptyDumpBytes);
  fill_pools(3, 2, 5, 7);
  ASSERT_TRUE(write_dump_rows(dump().string()));
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(dump())),
            kEmptyDumpBytes + 3 * 4 + 2 * 8 + 5 * 4 + 7 * 1);
}

TEST_F(RestartDump, Word38IsStoredBeforeWord37AndReadBackInPlace) {
  rg(37) = 37.0;
  rg(38) = 38.0;
  ig(kMaxDumpFiles) = 4;
  ASSERT_TRUE(write_dump_rows(dump().string()));
  const std::vector<char> b = bytes_of(dump());
  EXPECT_EQ(int_at(b, kRow5), 8 * kRglobalWords);
  double stored37 = 0.0, stored38 = 0.0;
  std::memcpy(&stored37, b.data() + kRow5 + 4 + 8 * 36, 8);
  std::memcpy(&stored38, b.data() + kRow5 + 4 + 8 * 37, 8);
  EXPECT_EQ(stored37, 38.0);
  EXPECT_EQ(stored38, 37.0);
  set_global_defaults_();
  db_reset_();
  read_dump_file_(dump().string());
  EXPECT_EQ(rg(37), 37.0);
  EXPECT_EQ(rg(38), 38.0);
  EXPECT_EQ(ig(kMaxDumpFiles), 4);
}

// With SPH particles the SPH switches, reals and history names travel with
// the dump and come back bitwise; without them the dump does not change.
TEST_F(RestartDump, SphRecordsComeBackWithAnSphModel) {
  ASSERT_TRUE(write_dump_rows(dump().string()));
  const auto without = fs::file_size(dump());
  sph_clear_records_();
  ig(kSphPresent) = 12;
  for (int k = 1; k <= kSphIglobalWords; ++k) sph_ig(k) = 100 + k;
  for (int k = 1; k <= kSphRglobalWords; ++k) sph_rg(k) = 0.125 * k;
  sph_set_hist_name_(1, "Effective stress");
  sph_set_hist_name_(7, "State");
  const auto ints = sph_iglobal_;
  const auto reals = sph_rglobal_;
  const SphVariableTable names = sph_variable_;
  ASSERT_TRUE(write_dump_rows(dump().string()));
  EXPECT_EQ(fs::file_size(dump()),
            without + 4 * 8 + sizeof sph_iglobal_ + sizeof sph_rglobal_ + sizeof names);
  sph_clear_records_();
  set_global_defaults_();
  db_reset_();
  read_dump_file_(dump().string());
  EXPECT_EQ(ig(kSphPresent), 12);
  EXPECT_EQ(sph_iglobal_, ints);
  EXPECT_EQ(std::memcmp(sph_rglobal_.data(), reals.data(), sizeof reals), 0);
  EXPECT_EQ(std::memcmp(&sph_variable_, &names, sizeof names), 0);
  EXPECT_EQ(sph_hist_name(7), "State");
  sph_clear_records_();
}

// A pool above the split limit is written as sub-records with negated
// counts and read back whole; the allocated sizes after the restart are one
// more than the dumped ones, or the growth increment when that is larger.
TEST_F(RestartDump, LargePoolIsSplitIntoSubRecordsAndReadBackWhole) {
  fill_pools(3, 5, 2, 4);
  const int64_t allocated[4] = {db_allocated_size(kPoolI), db_allocated_size(kPoolR),
                                db_allocated_size(kPoolS), db_allocated_size(kPoolC)};
  const int64_t increment[4] = {db_growth_increment(kPoolI), db_growth_increment(kPoolR),
                                db_growth_increment(kPoolS), db_growth_increment(kPoolC)};
  set_dump_record_split_limit(16);
  ASSERT_TRUE(write_dump_rows(dump().string()));
  const std::vector<char> b = bytes_of(dump());
  // The real pool (40 bytes) comes after the integer pool (12 bytes).
  const int64_t ra_at = kEmptyRowsBytes - 32 + 8 + 12;
  EXPECT_EQ(int_at(b, ra_at), -16);
  EXPECT_EQ(int_at(b, ra_at + 4 + 16), 16);
  EXPECT_EQ(int_at(b, ra_at + 24), -16);
  EXPECT_EQ(int_at(b, ra_at + 24 + 4 + 16), -16);
  EXPECT_EQ(int_at(b, ra_at + 48), 8);
  EXPECT_EQ(int_at(b, ra_at + 48 + 4 + 8), -8);

  db_reset_();
  read_dump_file_(dump().string());
  ASSERT_EQ(db_used_size(kPoolR), 5);
  for (int64_t k = 1; k <= 5; ++k) EXPECT_EQ(ra(k), 0.5 + static_cast<double>(k)) << k;
  for (int64_t k = 1; k <= 3; ++k) EXPECT_EQ(ia(k), 100 + k);
  EXPECT_EQ(sa(2), 2.25f);
  EXPECT_EQ(ca(4), 'a' + 4);
  for (int p = 0; p < kDbPoolCount; ++p)
    EXPECT_EQ(db_allocated_size(DbPool(p)), std::max(allocated[p] + 1, increment[p])) << p;
}

// The hexl inverse Jacobians are held only below four threads and computed
// again every cycle: the dump leaves their room out (the later arrays move
// down by it) unless the device element stages keep them, and the dump read
// back holds every other array as it was.
TEST_F(RestartDump, HexlInverseJacobianRoomIsLeftOutUnlessTheDeviceKeepsIt) {
  for (const int32_t device : {0, 1}) {
    set_global_defaults_();
    db_reset_();
    allocate_initial_memory_();
    ig(kGpuElementProcessing) = device;
    const struct {
      slot::R k;
      int64_t n;
      double base;
    } arrays[] = {{slot::ip_tetl_dxi_dx, 3, 10.0}, {slot::ip_hexl_dxi_dx, 72, 20.0},
                  {slot::ip_hexl_volume, 8, 30.0}};
    for (const auto& a : arrays) {
      db_expand(a.k, a.n);
      for (int64_t j = 1; j <= a.n; ++j) db_at(a.k, j) = a.base + static_cast<double>(j);
      db_pair(kPoolR, a.k).last = db_pair(kPoolR, a.k).first + a.n - 1;
    }
    const int64_t used = db_used_size(kPoolR);
    const int64_t volume_first = db_pair(kPoolR, slot::ip_hexl_volume).first;
    ASSERT_TRUE(write_dump_rows(dump().string()));
    const int64_t left_out = device == 0 ? 72 : 0;
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(dump())), kEmptyDumpBytes + 8 * (used - left_out))
        << device;
    db_reset_();
    read_dump_file_(dump().string());
    EXPECT_EQ(db_used_size(kPoolR), used - left_out) << device;
    EXPECT_EQ(db_capacity(kPoolR, slot::ip_hexl_dxi_dx), 72 - left_out) << device;
    EXPECT_EQ(db_filled_length(kPoolR, slot::ip_hexl_dxi_dx), 72 - left_out) << device;
    EXPECT_EQ(db_pair(kPoolR, slot::ip_hexl_volume).first, volume_first - left_out) << device;
    for (const auto& a : arrays) {
      if (a.k == slot::ip_hexl_dxi_dx && left_out > 0) continue;
      ASSERT_EQ(db_filled_length(kPoolR, a.k), a.n) << device;
      for (int64_t j = 1; j <= a.n; ++j)
        EXPECT_EQ(db_at(a.k, j), a.base + static_cast<double>(j)) << device << " " << j;
    }
  }
}

// A dump written before dumps carried an end record (rows 1-17 alone) is
// read as before, the attention file saying that it was not checked.
TEST_F(RestartDump, DumpWithoutEndRecordIsReadUnchecked) {
  fill_pools(2, 3, 1, 2);
  rg(kTerminationTime) = 4.5;
  ASSERT_TRUE(write_dump_rows(dump().string()));
  std::vector<char> b = bytes_of(dump());
  b.resize(b.size() - static_cast<size_t>(kEndRecordBytes));
  put_bytes(dump(), b);
  set_global_defaults_();
  db_reset_();
  ig(kLogFilesFlag) = 1;
  const fs::path attention = folder_ / "kestrom.att";
  ASSERT_TRUE(unit_open(kUnitAttention, attention.string(), UnitMode::kWrite));
  read_dump_file_(dump().string());
  unit_close(kUnitAttention);
  EXPECT_EQ(rg(kTerminationTime), 4.5);
  EXPECT_EQ(ra(3), 3.5);
  const std::vector<char> text = bytes_of(attention);
  EXPECT_NE(std::string(text.begin(), text.end()).find("has no end record"), std::string::npos);
}

TEST_F(RestartDump, AnotherVersionTextIsReportedAndTheDumpIsRead) {
  rg(kTerminationTime) = 7.5;
  ASSERT_TRUE(write_dump_rows(dump().string()));
  std::vector<char> b = bytes_of(dump());
  std::memcpy(b.data() + 4, "version 0.0.9            ", 25);
  reseal(b);
  put_bytes(dump(), b);
  set_global_defaults_();
  db_reset_();
  ig(kLogFilesFlag) = 1;
  const fs::path attention = folder_ / "kestrom.att";
  ASSERT_TRUE(unit_open(kUnitAttention, attention.string(), UnitMode::kWrite));
  read_dump_file_(dump().string());
  unit_close(kUnitAttention);
  EXPECT_EQ(rg(kTerminationTime), 7.5);
  EXPECT_EQ(ig(kAttentionFlagBase + 12), 1);
  const std::vector<char> text = bytes_of(attention);
  const std::string lines(text.begin(), text.end());
  EXPECT_NE(lines.find("This version of the solver differs from the one generating the database "
                       "file\n"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("  this version:"), std::string::npos) << lines;
  EXPECT_NE(lines.find("  version generating the database file: 0.0.9"), std::string::npos)
      << lines;
}

// A damaged or missing dump stops the run with a message, never a crash:
// missing (exit 2, no file created), a short or an over-long record, a cut
// file (message 103, exit 1).
TEST_F(RestartDump, DamagedDumpsStopWithTheirMessage) {
  fill_pools(2, 2, 2, 2);
  ASSERT_TRUE(write_dump_rows(dump().string()));
  const std::vector<char> whole = bytes_of(dump());
  struct Case {
    const char* name;
    int64_t at;      // byte to change (-1: none)
    int32_t marker;  // new length marker there (0: one bit of that byte flipped)
    int64_t keep;    // bytes kept (-1: all)
    const char* fault;
  };
  const Case cases[] = {
      {"short_row_5", kRow5, 8 * kRglobalWords - 8, -1, "global real record: its closing"},
      {"long_row_5", kRow5, 8 * kRglobalWords + 8, -1, "global real record: it is longer"},
      {"long_version", 0, 26, -1, "version record: it is longer"},
      {"cut_in_pools", -1, 0, static_cast<int64_t>(whole.size()) - kEndRecordBytes - 5,
       "pool c: the file ends"},
      {"cut_in_pointer_table", -1, 0, 5000, "pointer table: the file ends inside it"},
      {"cut_in_end_record", -1, 0, static_cast<int64_t>(whole.size()) - 3,
       "end record: the file ends inside it"},
      // One byte of the global integer record changed: every record is framed
      // as written, only the check value tells.
      {"changed_byte", kRow5 + 8 * kRglobalWords + 8 + 4 + 40, 0, -1,
       "end record: its check value does not match the data of the dump: the file is damaged"},
  };
  for (const Case& c : cases) {
    std::vector<char> b = whole;
    if (c.at >= 0 && c.marker == 0)
      b[static_cast<size_t>(c.at)] = static_cast<char>(b[static_cast<size_t>(c.at)] ^ 0x01);
    else if (c.at >= 0)
      std::memcpy(b.data() + c.at, &c.marker, 4);
    if (c.keep >= 0) b.resize(static_cast<size_t>(c.keep));
    const fs::path path = folder_ / (std::string(c.name) + ".bin");
    put_bytes(path, b);
    // The fault on the error stream, then message 103 ("Error: Can not read
    // binary database file") on the screen.
    EXPECT_EXIT(read_dump_file_(path.string()), ::testing::ExitedWithCode(1),
                std::string("Error: restart dump .*") + c.name + "\\.bin: " + c.fault)
        << c.name;
  }
  const fs::path missing = folder_ / "kestrom_database7.bin";
  EXPECT_EXIT(read_dump_file_(missing.string()), ::testing::ExitedWithCode(2),
              "can not open restart dump file .*kestrom_database7.bin");
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(RestartDump, DumpNumberReplacesTheDigitBeforeTheExtension) {
  set_output_folder(folder_.string());
  output_file_names_();
  EXPECT_EQ(dump_file_path(3), (folder_ / "kestrom_database3.bin").string());
  EXPECT_EQ(dump_file_path(9), (folder_ / "kestrom_database9.bin").string());
}

}  // namespace
