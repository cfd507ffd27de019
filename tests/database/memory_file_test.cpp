// The memory file "kestrom.mem": format, reading rules and round trip.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "db_test_support.h"
#include "support/scratch_run.h"

namespace {

class MemoryFile : public SmallDatabase {
 protected:
  std::filesystem::path file() const { return folder_ / "kestrom.mem"; }
  void write_file(const std::string& text) const { std::ofstream(file()) << text; }
  std::string read_file() const {
    std::ifstream in(file());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(MemoryFile, WrittenInTheOrderCaSaIaRa) {
  db_alloc(1233, "i");
  db_alloc(99, "r");
  db_alloc(1234567889, "c");
  write_file_memory_usage_();
  EXPECT_EQ(read_file(),
            "ca 1234567890\n"
            "sa         65\n"
            "ia       1234\n"
            "ra        100\n");
}

TEST_F(MemoryFile, RoundTripAndTheFileIsDeleted) {
  db_alloc(5000, "i");
  db_alloc(7000, "r");
  db_alloc(300, "s");
  db_alloc(123456, "c");
  write_file_memory_usage_();
  int64_t ni = 1, nr = 2, ns = 3, nc = 4;
  read_file_memory_usage_(ni, nr, ns, nc);
  EXPECT_EQ(ni, db_allocated_size(kPoolI));
  EXPECT_EQ(nr, db_allocated_size(kPoolR));
  EXPECT_EQ(ns, db_allocated_size(kPoolS));
  EXPECT_EQ(nc, db_allocated_size(kPoolC));
  EXPECT_FALSE(std::filesystem::exists(file()));
}

struct ReadCase {
  const char* text;
  int64_t ni, nr, ns, nc;  // sizes after reading, from 10, 20, 30, 40
};
const ReadCase kReadCases[] = {
    {"", 10, 20, 30, 40},
    {"ia       1000\n", 1000, 20, 30, 40},
    {"xx         77\nra        555\n", 10, 555, 30, 40},               // unknown keys are skipped
    {"ia        111\nsa      abc\nca        999\n", 111, 20, 30, 40},  // letters end the reading
    {"ra          5\nra          6\n", 10, 6, 30, 40},  // the last record of a key holds
    {"ca\nsa          0\n", 10, 20, 0, 0},              // a blank value field reads as 0
    {"ia 12\nra        -3\n", 12, -3, 30, 40},
    {"IA        100\n", 10, 20, 30, 40},  // keys are lower case
};

class MemoryFileRead : public MemoryFile, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(MemoryFileRead, AppliesTheRecordsItCanRead) {
  const ReadCase& c = GetParam();
  write_file(c.text);
  int64_t ni = 10, nr = 20, ns = 30, nc = 40;
  read_file_memory_usage_(ni, nr, ns, nc);
  EXPECT_EQ(ni, c.ni);
  EXPECT_EQ(nr, c.nr);
  EXPECT_EQ(ns, c.ns);
  EXPECT_EQ(nc, c.nc);
  EXPECT_FALSE(std::filesystem::exists(file()));
}
INSTANTIATE_TEST_SUITE_P(Database, MemoryFileRead, ::testing::ValuesIn(kReadCases));

TEST_F(MemoryFile, MissingFileLeavesTheSizes) {
  int64_t ni = 10, nr = 20, ns = 30, nc = 40;
  read_file_memory_usage_(ni, nr, ns, nc);
  EXPECT_EQ(ni + nr + ns + nc, 100);
}

TEST_F(MemoryFile, FreshStartTakesTheFileOnce) {
  write_file("ia       1000\nsa          0\nra         -4\n");
  db_reset_();
  allocate_initial_memory_();
  EXPECT_EQ(db_allocated_size(kPoolI), 1001);
  EXPECT_EQ(db_allocated_size(kPoolR), 2);
  EXPECT_EQ(db_allocated_size(kPoolS), 2);
  EXPECT_EQ(db_allocated_size(kPoolC), 2000001);
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(MemoryFile, UnwritableFolderIsSilent) {
  set_output_folder((folder_ / "missing").string());
  output_file_names_();
  write_file_memory_usage_();
  EXPECT_EQ(files_in_folder(), 0);
}

using MemoryFileDeath = MemoryFile;

// A write that does not reach the disk ends the run naming the file under
// its final name (the file itself is written under "kestrom.mem.tmp").
TEST_F(MemoryFileDeath, FailedWriteStopsTheRunNamingTheFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  db_alloc(5000, "i");
  std::filesystem::create_symlink("/dev/full", folder_ / "kestrom.mem.tmp");
  EXPECT_STOP_SAYING(write_file_memory_usage_(),
                     "Error: Unable to write data to disk\\.\n.*File: .*kestrom\\.mem \\(No "
                     "space left on device\\)");
}

}  // namespace
