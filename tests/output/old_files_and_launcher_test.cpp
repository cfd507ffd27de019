// Removal of an earlier run's result files and the launcher information file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "file_names.h"
#include "globals.h"
#include "output_entry.h"
#include "support/scratch_run.h"

namespace fs = std::filesystem;

namespace {

// Puts files into a scratch folder, calls delete_old_out_files_ and looks at what is left, then
// checks the slot list, the memory sum and the text of the launcher file. The launcher tests
// derive from this fixture to get the same folder and clean-up. TearDown needs the folder to
// exist, so a test that removes it has to create it again.
class OldFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("old_files");
    start_scratch_run(folder_, 1000);
  }
  void TearDown() override {
    // Entries can be removed from a folder only while it is writable, so the rights come back
    // before end_scratch_run, even if a test stopped early.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    end_scratch_run(folder_);
  }
  void put(const std::string& name, const std::string& text = "old\n") {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the next call.
    std::ofstream(folder_ / name) << text;
  }
  bool has(const std::string& name) const { return fs::exists(folder_ / name); }
  fs::path folder_;
};

// The ending does not decide: va.out stays although it ends in .out, and _contact_wear.k goes
// while kestrom_state1.k stays.
TEST_F(OldFiles, ResultFilesGoLogsAndDumpsStay) {
  for (const char* name : {"energy.out", "sensor.out", "glue_surface.out", "sensor_thickness.out",
                           "particle_sph_jet.out", "apollo.out", "undex.out",
                           "particle_sph_jet_lsc.out", "load_em_cable.out", "_contact_wear.k"})
    put(name);
  for (const char* name :
       {"kestrom.info", "kestrom_database1.bin", "kestrom_database0.bin", "kestrom.launcher",
        "kestrom_interact.txt", "kestrom_state1.k", "va.out", "kestrom.att"})
    put(name);
  delete_old_out_files_();
  for (const char* name : {"energy.out", "sensor.out", "glue_surface.out", "sensor_thickness.out",
                           "particle_sph_jet.out", "apollo.out", "undex.out",
                           "particle_sph_jet_lsc.out", "load_em_cable.out", "_contact_wear.k"})
    EXPECT_FALSE(has(name)) << name;
  for (const char* name :
       {"kestrom.info", "kestrom_database1.bin", "kestrom_database0.bin", "kestrom.launcher",
        "kestrom_interact.txt", "kestrom_state1.k", "va.out", "kestrom.att"})
    EXPECT_TRUE(has(name)) << name;
}

TEST_F(OldFiles, EmptyFolderStaysEmpty) {
  delete_old_out_files_();
  EXPECT_TRUE(fs::is_empty(folder_));
}

// A folder under a result file's name is no result file: it stays, and so
// does what it holds; the call returns without a report.
TEST_F(OldFiles, FolderUnderAResultNameStays) {
  fs::create_directory(folder_ / "energy.out");
  put("energy.out/inside");
  // An empty folder is the harder case: fs::remove would delete it just like a file, so the type
  // has to be checked first.
  fs::create_directory(folder_ / "contact.out");
  // A regular file beside the two folders still goes, so they do not end the pass.
  put("rigid.out");
  delete_old_out_files_();
  EXPECT_TRUE(has("energy.out/inside"));
  EXPECT_TRUE(fs::is_directory(folder_ / "contact.out"));
  EXPECT_FALSE(has("rigid.out"));
  EXPECT_FALSE(has("kestrom.err"));
}

TEST_F(OldFiles, WriteProtectedFolderLeavesFilesInPlace) {
  put("energy.out");
  // On POSIX systems, deleting a file needs write permission on its folder, not on the file.
  fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::remove);
  delete_old_out_files_();
  fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::add);
  // Root is not bound by the permission bits and may delete the file all the same, so the check is
  // left out for it.
  if (::geteuid() != 0) EXPECT_TRUE(has("energy.out"));
}

TEST_F(OldFiles, MissingFolderIsNoFault) {
  fs::remove_all(folder_);
  delete_old_out_files_();
  EXPECT_FALSE(fs::exists(folder_));
  // TearDown sets permissions on this folder, and fs::permissions throws if the path does not
  // exist.
  fs::create_directories(folder_);
}

TEST(OldFileSlots, AscendingResultSlotsOnly) {
  const auto slots = old_result_file_slots();
  EXPECT_EQ(slots.size(), 65u);
  EXPECT_TRUE(std::is_sorted(slots.begin(), slots.end()));
  // Equal entries are neighbours in a sorted list, so this finds any duplicate; it relies on the
  // order checked above.
  EXPECT_EQ(std::adjacent_find(slots.begin(), slots.end()), slots.end());
  for (int kept :
       {kSlotInfo, kSlotLauncher, kSlotDump, kSlotState, kSlotAttention, kSlotBinaryInfo,
        kSlotError, kSlotIndex, kSlotErodedElements, kSlotInteractLog, kSlotInteract,
        kSlotStateBinary, kSlotFragmentList, kSlotVulnerableArea, kSlotCommandFileDeck, 18, 19, 30})
    EXPECT_EQ(std::count(slots.begin(), slots.end(), kept), 0) << kept;
  for (int result : {kSlotGlueSurface, kSlotSensorThickness, kSlotParticleSphJet, kSlotApollo,
                     kSlotUndex, kSlotParticleSphJetLsc})
    EXPECT_EQ(std::count(slots.begin(), slots.end(), result), 1) << result;
}

// ---- Launcher file -----------------------------------------------------------------------

TEST(LauncherCpu, MegabytesOfThePools) {
  // The constant is 64 bits wide because kGiB * 3 does not fit into 32 bits.
  constexpr int64_t kGiB = int64_t{1} << 30;
  EXPECT_EQ(launcher_cpu_megabytes(kGiB * 3 / 2 / 4, 0, 0, 0), 1536);
  EXPECT_EQ(launcher_cpu_megabytes(0, kGiB * 3 / 2 / 8, 0, 0), 1536);
  // The pools are summed before the division: 1024 MiB at four bytes, 256 MiB at eight and 256 MiB
  // at four give 1536.
  EXPECT_EQ(launcher_cpu_megabytes(kGiB / 4, kGiB / 32, 0, kGiB / 16), 1536);
  EXPECT_EQ(launcher_cpu_megabytes(0, 0, 0, 0), 0);
  // Characters count four bytes each; a part of a MiB is cut off.
  EXPECT_EQ(launcher_cpu_megabytes(0, 0, 0, 262144), 1);
  EXPECT_EQ(launcher_cpu_megabytes(262143, 0, 0, 0), 0);
}

class Launcher : public OldFiles {};

// Returns an empty string if the file cannot be opened, so a missing file fails the comparison
// with the expected text.
std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(Launcher, RecordsOfAModel) {
  ig(kLogFilesFlag) = 1;
  ig(kNodeCount) = 12345;
  ig(kSolidCountFirst) = 10;
  // Solids are summed over several counters starting at kSolidCountFirst: 10 + 5 gives the 15 in
  // the file.
  ig(kSolidCountFirst + 8) = 5;
  ig(kShellCount) = 7;
  rg(kTerminationTime) = 1e-3;
  db_used_size(kPoolI) = 0;
  // At eight bytes each, 196608 values are 1.5 MiB, shown as 1. The other pools are set to 0 so
  // that entries made during set-up do not count.
  db_used_size(kPoolR) = 3 * 65536;
  db_used_size(kPoolS) = 0;
  db_used_size(kPoolC) = 0;
  write_laucher_info_(42);
  EXPECT_EQ(file_text(folder_ / "kestrom.launcher"),
            "[model_info]\n"
            " nodes  = 12345     \n"
            " solids = 15        \n"
            " shells = 7         \n"
            " blast  = 0         \n"
            " sph    = 0         \n"
            "[memory]    \n"
            " cpu    = 1         \n"
            " gpu    = 42        \n"
            "[time]      \n"
            " tt     =  1.000E-03\n");
}

TEST_F(Launcher, NothingWithoutLogs) {
  ig(kLogFilesFlag) = 0;
  // With the log flag at 0 the earlier file must be neither rewritten, emptied nor removed.
  put("kestrom.launcher", "earlier run\n");
  write_laucher_info_(0);
  EXPECT_EQ(file_text(folder_ / "kestrom.launcher"), "earlier run\n");
}

}  // namespace
