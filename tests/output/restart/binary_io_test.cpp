// The result-file archive: packing a folder and unpacking it into another,
// the files it takes, and the archives it refuses to restore.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "globals.h"
#include "output/restart/binary_io.h"
#include "output/restart/check_value.h"

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_all(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// One archive record: length, kind, 128-byte name, body.
std::string record(int32_t kind, const std::string& name, const std::string& body,
                   int64_t length = -1) {
  std::string out(8, '\0');
  const uint64_t l = length >= 0 ? static_cast<uint64_t>(length) : 132 + body.size();
  std::memcpy(out.data(), &l, 8);
  out.append(reinterpret_cast<const char*>(&kind), 4);
  std::string field = name;
  field.resize(128, '\0');
  return out + field + body;
}

std::string title(int32_t version = 2) {
  return record(1, "KESTROM DATABASE DATA", std::string(reinterpret_cast<const char*>(&version), 4));
}

// An archive of the current version: its title, the records and the end
// record counting them with the CRC-32 of every byte before it.
std::string checked(const std::string& records, int32_t count) {
  const std::string before = title(3) + records;
  CheckValue check;
  check.add(before.data(), before.size());
  const int32_t end[2] = {count + 1, check.word()};
  return before + record(4, "END", std::string(reinterpret_cast<const char*>(end), 8));
}

class Archive : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("kestrom_archive_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    out_ = root_ / "out";
    back_ = root_ / "back";
    fs::remove_all(root_);
    fs::create_directories(out_);
    fs::create_directories(back_);
    set_global_defaults_();
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string dump() const { return (out_ / "kestrom_database1.bin").string(); }
  fs::path archive() const { return out_ / "kestrom_database1.dat"; }
  std::string folder(const fs::path& p) const { return p.string() + "/"; }
  // Set in SetUp, once the scratch root is known: members initialised here
  // would be formed from the still empty root, relative to the working folder.
  fs::path root_, out_, back_;
};

// Text files come back byte for byte (a last line without its end gains
// one, carriage returns stay); binary files come back unchanged; files of
// the target folder that are not in the archive stay.
TEST_F(Archive, PackedFolderUnpacksByteForByte) {
  write_all(out_ / "energy.out", "row 1\nrow 2\n");
  write_all(out_ / "node.out", "no end");
  write_all(out_ / "kestrom.info", "windows\r\nline\r\n");
  write_all(out_ / "empty.out", "");
  write_all(out_ / "notes.txt", "not a result\n");
  const std::string zek("\x00\x01\x02\xff zek", 8);
  write_all(out_ / "kestrom.zek", zek);
  write_all(out_ / "kestrom_0000.zek", std::string("frame\0", 6));
  write_all(out_ / "kestrom.bnfo", "bnfo");
  write_all(back_ / "energy.out", "older and longer content\n");
  write_all(back_ / "other.out", "stays\n");
  ASSERT_TRUE(db_archive_output_(folder(out_).c_str(), dump().c_str()));
  ASSERT_TRUE(fs::exists(archive()));
  EXPECT_FALSE(fs::exists(BinaryIO::temporaryPath(archive().string())));

  BinaryIO io;
  std::string fault;
  ASSERT_TRUE(io.unpack(folder(back_), dump(), fault)) << fault;
  EXPECT_EQ(read_all(back_ / "energy.out"), "row 1\nrow 2\n");
  EXPECT_EQ(read_all(back_ / "node.out"), "no end\n");
  EXPECT_EQ(read_all(back_ / "kestrom.info"), "windows\r\nline\r\n");
  EXPECT_EQ(read_all(back_ / "kestrom.zek"), zek);
  EXPECT_EQ(read_all(back_ / "kestrom_0000.zek"), std::string("frame\0", 6));
  EXPECT_EQ(read_all(back_ / "kestrom.bnfo"), "bnfo");
  EXPECT_EQ(read_all(back_ / "other.out"), "stays\n");
  EXPECT_FALSE(fs::exists(back_ / "empty.out"));
  EXPECT_FALSE(fs::exists(back_ / "notes.txt"));
}

// "kestrom.bnfo" travels even without "kestrom_0000.zek".
TEST_F(Archive, BinaryFilesArePackedEachOnItsOwn) {
  write_all(out_ / "kestrom.zek", "zek");
  write_all(out_ / "kestrom.bnfo", "bnfo");
  ASSERT_TRUE(db_archive_output_(folder(out_).c_str(), dump().c_str()));
  const std::string a = read_all(archive());
  EXPECT_EQ(a, checked(record(3, "kestrom.zek", "zek") + record(3, "kestrom.bnfo", "bnfo"), 2));
}

// With nothing to pack, no archive is written and one of an earlier run is
// removed, so that a continuation does not restore its files.
TEST_F(Archive, NothingToPackRemovesAStaleArchive) {
  write_all(archive(), title() + record(2, "energy.out", "stale\n"));
  ASSERT_TRUE(db_archive_output_(folder(out_).c_str(), dump().c_str()));
  EXPECT_FALSE(fs::exists(archive()));
}

TEST_F(Archive, MissingFileIsNotPackedAndTheRestIs) {
  write_all(out_ / "energy.out", "row\n");
  BinaryIO io;
  EXPECT_FALSE(io.packAscii((out_ / "gone.out").string()));
  EXPECT_FALSE(io.packBinary((out_ / "gone.zek").string()));
  ASSERT_TRUE(db_archive_output_(folder(out_).c_str(), dump().c_str()));
  EXPECT_EQ(read_all(archive()), checked(record(2, "energy.out", "row\n"), 1));
}

// Archives that restore nothing: damaged ones are refused with the offset
// of the fault; version 1 and a missing archive restore nothing quietly.
// From version 3 on an archive cut at a record boundary, or with one byte
// changed, is refused by its end record; one of version 2 (written before
// archives carried an end record) is restored as it stands.
TEST_F(Archive, DamagedArchivesRestoreNothing) {
  const std::string good = record(2, "energy.out", "row\n");
  const std::string whole = checked(good + record(3, "kestrom_0000.zek", "frame"), 2);
  std::string changed = whole;
  changed[144 + 140] ^= 0x01;  // a byte of the text body
  struct Case {
    const char* name;
    std::string bytes;
    bool refused;
    const char* fault;
  };
  const Case cases[] = {
      {"parent_name", title() + good + record(2, "../x.out", "x\n"), true,
       "at byte 288: \"../x.out\" is not a plain file name"},
      {"absolute_name", title() + good + record(3, "/x", "x"), true, "is not a plain file name"},
      {"length_100", title() + good + record(2, "a.out", "", 100), true,
       "at byte 288: record length 100 is below 132"},
      {"cut", (title() + good + good).substr(0, 144 + 2 * 144 - 3), true,
       "at byte 288: the record runs past the end"},
      {"cut_in_length", title() + good + std::string(5, '\0'), true, "ends inside a record length"},
      {"version_1", title(1) + good, false, ""},
      {"cut_at_a_record", whole.substr(0, 144 + 144), true,
       "the archive ends without its end record (it is cut)"},
      {"cut_before_the_end_record", whole.substr(0, 144 + 144 + 145), true,
       "the archive ends without its end record (it is cut)"},
      {"changed_byte", changed, true, "the check value of the end record does not match"},
      {"end_record_counts_otherwise",
       title(3) + good + record(4, "END", std::string("\x05\0\0\0\0\0\0\0", 8)), true,
       "the end record counts 5 records before it, the archive holds 2"},
      {"zero_lengths_skipped", std::string(8, '\0') + title() + std::string(8, '\0'), false, ""},
  };
  for (const Case& c : cases) {
    write_all(archive(), c.bytes);
    fs::remove(back_ / "energy.out");
    BinaryIO io;
    std::string fault;
    EXPECT_EQ(io.unpack(folder(back_), dump(), fault), !c.refused) << c.name;
    EXPECT_NE(fault.find(c.fault), std::string::npos) << c.name << ": " << fault;
    EXPECT_FALSE(fs::exists(back_ / "energy.out")) << c.name;
  }
  EXPECT_FALSE(fs::exists(root_ / "x.out"));
  EXPECT_FALSE(fs::exists("/x"));
  for (const std::string& restored : {whole, title(2) + good}) {
    write_all(archive(), restored);
    BinaryIO io;
    std::string fault;
    EXPECT_TRUE(io.unpack(folder(back_), dump(), fault)) << fault;
    EXPECT_EQ(read_all(back_ / "energy.out"), "row\n");
    fs::remove(back_ / "energy.out");
  }
  fs::remove(archive());
  BinaryIO io;
  std::string fault;
  EXPECT_TRUE(io.unpack(folder(back_), dump(), fault));
}

TEST_F(Archive, ArchiveLiesBesideTheDump) {
  EXPECT_EQ(BinaryIO::archivePath("out/kestrom_database4.bin"), "out/kestrom_database4.dat");
  EXPECT_TRUE(BinaryIO::plainFileName("energy.out"));
  for (const char* bad : {"", ".", "..", "../x", "/x", "a/b", "a\\b"})
    EXPECT_FALSE(BinaryIO::plainFileName(bad)) << bad;
  EXPECT_FALSE(BinaryIO::plainFileName(std::string(128, 'a')));
  EXPECT_TRUE(BinaryIO::plainFileName(std::string(127, 'a')));
}

}  // namespace
