// The result files of the result database, written in process on hand-built
// models: the entry's first-call work (removal of old files, the main file
// and its frame files, continued runs), the output levels, the slot count
// and SPH tables of the writer, and the material directions.
#include "output/resultdb/zek_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>

#include "element_state.h"
#include "output/output_driver.h"
#include "output/result_database.h"
#include "output_entry.h"
#include "resultdb_fixture.h"

namespace {

namespace fs = std::filesystem;

// Runs the output entry points in a temporary folder. The entry keeps its writer between calls,
// and the dump flag and the frame directions are global, so each is reset before a test to keep
// one test from deciding what the next one's first call does.
class ResultFiles : public ResultDbTest {
 protected:
  void SetUp() override {
    ResultDbTest::SetUp();
    reset_result_database_for_tests();
    frame_directions() = ElementDirections{};
    dump_flag_ = 0;
  }
  void TearDown() override {
    reset_result_database_for_tests();
    dump_flag_ = 0;
    ResultDbTest::TearDown();
  }
  // Two hexl elements, parts 4 and 6, nodes 1-16 with coordinates.
  void model() {
    layout(1, 10);
    materials({{1}});
    parts({{4, 1}, {6, 1}});
    nodes(16);
    solids(kHexl, {1, 2}, {0, 0});
    std::vector<double> x(48);
    // Component i is 0.5 * i, which a double holds exactly, so the preview test can compare with
    // equality. Current and initial coordinates are the same, so displacements are zero.
    for (int i = 0; i < 48; ++i) x[i] = 0.5 * i;
    put(slot::ip_node_coord, x);
    put(slot::ip_node_ini_coord, x);
    put(slot::ip_node_velo, std::vector<double>(48, 1.0));
    put(slot::ip_node_free, std::vector<int32_t>(16, 0));
  }
  std::string file(const std::string& name) const { return (folder_ / name).string(); }
  // The files as they stand once the last frame has reached the disk.
  zek_test::File main_file(const std::string& name = "kestrom.zek") const {
    settle_result_frames_();
    return zek_test::parse(zek_test::read_file(file(name)), true);
  }
  zek_test::File frame_file(int k) const {
    char name[32];
    // The number is padded to four digits, as in kestrom_0007.zek. Thirty-two characters are
    // enough for any int.
    std::snprintf(name, sizeof name, "kestrom_%04d.zek", k);
    settle_result_frames_();
    return zek_test::parse(zek_test::read_file(file(name)), false);
  }
  static std::vector<int32_t> kinds(const zek_test::File& f) {
    std::vector<int32_t> k;
    for (const auto& r : f.records) k.push_back(r.kind());
    return k;
  }
  // Creates the parent folders as well, so nested paths work. The content "x" is not a result
  // file, so a file that parses afterwards must have been written anew.
  static void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  }
};

// ---- Entry ------------------------------------------------------------------------------

TEST_F(ResultFiles, EmptyModelWritesAndRemovesNothing) {
  touch(folder_ / "old.zek");
  // Without a model the call returns before its first-call work: nothing is removed and no writer
  // is created. That work must stay pending for the next call, or the old files would survive.
  write_output_(1, 0, 0);
  EXPECT_TRUE(fs::exists(folder_ / "old.zek"));
  EXPECT_FALSE(fs::exists(folder_ / "kestrom.zek"));
  EXPECT_EQ(result_database_writer_for_tests(), nullptr);
  // A later call with a model does the first-call work.
  model();
  write_output_(1, 0, 0);
  EXPECT_FALSE(fs::exists(folder_ / "old.zek"));
  EXPECT_EQ(kinds(main_file()).front(), 1022);
}

TEST_F(ResultFiles, FreshRunRemovesExactlyTheOldResultFiles) {
  struct Entry {
    const char* path;
    bool kept;
  };
  // Removal goes by the exact extension and does not descend: .zek in the output folder and .zsurf
  // in its surface folder go, while kestrom.zek.bak, sub/kestrom.zek, surface/deep/c.zsurf and a
  // .zsurf outside surface stay.
  const Entry entries[] = {{"kestrom.zek", false},         {"kestrom_0007.zek", false},
                           {"other.zek", false},           {"notes.txt", true},
                           {"kestrom.zek.bak", true},      {"sub/kestrom.zek", true},
                           {"surface/a.zsurf", false},     {"surface/b.txt", true},
                           {"surface/deep/c.zsurf", true}, {"d.zsurf", true}};
  for (const Entry& e : entries) touch(folder_ / e.path);
  model();
  write_output_(1, 0, 0);
  // The old kestrom.zek is removed too, but the run writes a new one under that name, so its
  // existence proves nothing. Parsing it below does.
  for (const Entry& e : entries)
    if (std::string(e.path) != "kestrom.zek")
      EXPECT_EQ(fs::exists(folder_ / e.path), e.kept) << e.path;
  EXPECT_FALSE(fs::exists(folder_ / "kestrom_0007.zek"));
  EXPECT_TRUE(main_file().ok);
  EXPECT_TRUE(frame_file(0).ok);
}

TEST_F(ResultFiles, MissingSurfaceFolderIsFineAndFilesOfBenchmarkModeAreBm) {
  touch(folder_ / "old.zek");
  model();
  // Benchmark mode changes the extension of the files written, not of those removed: old.zek still
  // goes, and the main file carries the magic ZKBM.
  ig(kBenchmarkRun) = 1;
  write_output_(1, 0, 0);
  write_output_(2, 0, 0);
  // These checks look at the folder directly instead of through main_file(), so the wait for
  // pending frames has to be done here.
  settle_result_frames_();
  EXPECT_FALSE(fs::exists(folder_ / "old.zek"));
  EXPECT_TRUE(fs::exists(folder_ / "kestrom.bm"));
  EXPECT_TRUE(fs::exists(folder_ / "kestrom_0000.bm"));
  EXPECT_TRUE(fs::exists(folder_ / "kestrom_0001.bm"));
  EXPECT_FALSE(fs::exists(folder_ / "kestrom.zek"));
  const zek_test::File f =
      zek_test::parse(zek_test::read_file(file("kestrom.bm")), true, false, false);
  EXPECT_EQ(f.header.magic, "ZKBM");
}

TEST_F(ResultFiles, FrameFileNames) {
  model();
  const KestromOutput out(MaterialObject{}, NodeObject{}, NumObject::current(), MergeObject{},
                          FlagsObject{}, MetaObject{}, SphObject{}, "out/kestrom.zek");
  struct Case {
    int frame;
    const char* name;
  };
  // The number goes between the stem and the extension, and the folder is kept. Four digits are a
  // minimum width: 12345 is written in full, so long runs do not reuse names.
  for (const Case c : {Case{0, "out/kestrom_0000.zek"}, Case{7, "out/kestrom_0007.zek"},
                       Case{12345, "out/kestrom_12345.zek"}})
    EXPECT_EQ(out.getNumericFilename(c.frame), c.name);
}

using ResultFilesDeathTest = ResultFiles;

TEST_F(ResultFilesDeathTest, OutputFolderThatIsAFileStops) {
  model();
  const fs::path plain = folder_ / "plain";
  touch(plain);
  // The output folder now names a regular file, which cannot be listed or cleaned. The file names
  // are rebuilt after this so that they follow the new folder.
  set_output_folder(plain.string());
  output_file_names_();
  // The exit happens in a child process, so the test goes on afterwards. The expected text is
  // matched as a regular expression against stderr.
  EXPECT_EXIT(write_output_(1, 0, 0), ::testing::ExitedWithCode(1),
              " Error: Unable to remove old output files because they are locked by another "
              "process.\n        Please close the other process and try again.");
  EXPECT_FALSE(deleteFiles((folder_ / "missing").string(), ".zek", true));
}

TEST_F(ResultFiles, MissingFolderIsAnErrorUnlessAllowed) {
  testing::internal::CaptureStderr();
  // The return value is an error flag: true means failure. The last argument decides whether a
  // missing folder counts as one; if it is allowed, nothing is reported.
  EXPECT_TRUE(deleteFiles((folder_ / "missing").string(), ".zek", false));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), " Error: Folder does not exist.\n");
  EXPECT_FALSE(deleteFiles((folder_ / "missing").string(), ".zek", true));
}

// ---- Frames and continued runs ---------------------------------------------------------

TEST_F(ResultFiles, EveryOutputAppendsItsFrameAndMinMaxRecords) {
  model();
  // The output counter starts at 1 and frame numbers at 0, so counter 3 writes frame 2 at time 1.0
  // into kestrom_0002.zek.
  for (int32_t counter = 1; counter <= 3; ++counter) {
    rg(kCurrentTime) = 0.5 * (counter - 1);
    write_output_(counter, 0, 0);
  }
  const zek_test::File f = main_file();
  ASSERT_TRUE(f.ok);
  const std::vector<int32_t> k = kinds(f);
  // Meta, node IDs, five records of the hexl class, then frame and min/max.
  const std::vector<int32_t> expected = {1022, 1004, 1005, 1006, 1064, 1009,
                                         1000, 1021, 1000, 1021, 1000, 1021};
  EXPECT_EQ(k, expected);
  // Six records precede the first frame, and each output adds a pair, so frame j is record 6 + 2j
  // and its extremes are record 7 + 2j.
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(f.records[6 + 2 * j].frame(), j);
    EXPECT_FLOAT_EQ(f.records[6 + 2 * j].real(2), 0.5f * j);
    EXPECT_EQ(f.records[7 + 2 * j].word(2), 2);  // slot count: two parts
    EXPECT_TRUE(frame_file(j).ok);
  }
  EXPECT_FALSE(fs::exists(folder_ / "kestrom_0003.zek"));
}

// Continuing needs both the dump flag and an existing main file. The model records are then not
// repeated: the call adds just the frame and its extremes.
TEST_F(ResultFiles, ContinuedRunWithItsMainFileAppendsOnlyTheFrame) {
  model();
  write_output_(1, 0, 0);
  const size_t before = main_file().records.size();
  // A torn record left by a killed run is cut before the append.
  {
    // The block closes the stream, which puts the bytes on disk before the next output opens the
    // file. Six bytes cannot be a whole record, since kind and frame alone take eight.
    std::ofstream out(file("kestrom.zek"), std::ios::binary | std::ios::app);
    const char torn[6] = {100, 0, 0, 0, 1, 2};
    out.write(torn, sizeof torn);
  }
  // Dropping the kept writer makes the next call a first call, as in a newly started process.
  reset_result_database_for_tests();
  dump_flag_ = 1;
  rg(kCurrentTime) = 2.0;
  write_output_(9, 0, 0);
  const zek_test::File f = main_file();
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.records.size(), before + 2);
  EXPECT_EQ(f.records[before].kind(), 1000);
  // The frame number comes from the counter, 9 - 1 = 8, and not from the number of frames already
  // in the file.
  EXPECT_EQ(f.records[before].frame(), 8);
  EXPECT_EQ(f.records[before + 1].kind(), 1021);
  EXPECT_TRUE(frame_file(8).ok);
  EXPECT_TRUE(frame_file(0).ok);  // the earlier run's frame stays
}

TEST_F(ResultFiles, ContinuedRunWithoutMainFileStartsAnewWithFrameZero) {
  model();
  // A frame file without a main file does not make the run a continued one, so it is removed like
  // any other old result.
  touch(folder_ / "kestrom_0003.zek");
  dump_flag_ = 1;
  rg(kCurrentTime) = 2.0;
  write_output_(8, 0, 0);
  const zek_test::File f = main_file();
  ASSERT_TRUE(f.ok);
  const std::vector<int32_t> k = kinds(f);
  // Six model records, then two pairs: a frame 0 at time 0, added because the new file would
  // otherwise lack one, and the requested frame 7 at time 2.
  ASSERT_EQ(k.size(), 10u);
  EXPECT_EQ(k[0], 1022);
  EXPECT_EQ(f.records[6].frame(), 0);
  EXPECT_FLOAT_EQ(f.records[6].real(2), 0.0f);
  EXPECT_EQ(f.records[8].frame(), 7);
  EXPECT_FLOAT_EQ(f.records[8].real(2), 2.0f);
  EXPECT_FALSE(fs::exists(folder_ / "kestrom_0003.zek"));
  EXPECT_TRUE(frame_file(0).ok);
  EXPECT_TRUE(frame_file(7).ok);
}

// ---- Preview --------------------------------------------------------------------------

TEST_F(ResultFiles, PreviewHoldsTheModelAndItsCoordinates) {
  model();
  touch(folder_ / "old.zek");
  ig(kBenchmarkRun) = 1;  // the preview is a .zek file in every mode
  write_preview_();
  EXPECT_FALSE(fs::exists(folder_ / "old.zek"));
  const zek_test::File f = main_file();
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.header.magic, "ZKDB");
  // The preview has neither the meta record 1022 in front nor extremes 1021 at the end. The test
  // for input errors recognises a preview by its first record, 1004.
  EXPECT_EQ(kinds(f), (std::vector<int32_t>{1004, 1005, 1006, 1064, 1009, 1000}));
  const zek_test::File frame = frame_file(0);
  ASSERT_TRUE(frame.ok);
  ASSERT_EQ(kinds(frame), std::vector<int32_t>{1007});
  const zek_test::Record& r = frame.records[0];
  EXPECT_EQ(zek_test::name_field(r.bytes.data() + 12), "Coordinate");
  ASSERT_EQ(r.bytes.size(), 52u + 48 * 8);
  for (int k = 0; k < 48; ++k) EXPECT_EQ(zek_test::f64(r.bytes.data() + 52 + 8 * k), 0.5 * k);
}

TEST_F(ResultFilesDeathTest, InputErrorsLeaveThePreviewAndExitTwo) {
  model();
  // The flags are set inside the child process and do not reach this one. The files do, because
  // both use the same folder, so they can be read after the child has exited.
  EXPECT_EXIT(
      {
        ig(kInputErrorFlag) = 1;
        ig(kTerminateFlag) = 1;
        ig(kCheckRunFlag) = 1;
        output_(1);
      },
      ::testing::ExitedWithCode(2), "");
  EXPECT_EQ(kinds(main_file()).front(), 1004);
  EXPECT_EQ(kinds(frame_file(0)), std::vector<int32_t>{1007});
}

// ---- Output levels ----------------------------------------------------------------------

struct LevelCase {
  // node is put into kOutputOption1 and element into kOutputOption2. Node level 1 drops velocity
  // and the node scalars, while 0 and 2 keep them. Element level 0 writes every enabled contour, 1
  // a short list of scalars and 2 none.
  int32_t node;
  int32_t element;
};
class OutputLevels : public ResultFiles, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(OutputLevels, RecordsAndExtremesFollowTheLevels) {
  model();
  ig(kOutputOption1) = GetParam().node;
  ig(kOutputOption2) = GetParam().element;
  write_output_(1, 0, 0);
  const zek_test::File frame = frame_file(0);
  ASSERT_TRUE(frame.ok);
  // Multisets keep duplicates, so a count of 1 also proves that a record was not written twice.
  std::multiset<std::string> names;
  std::multiset<int32_t> kind_set;
  for (const auto& r : frame.records) {
    kind_set.insert(r.kind());
    if (r.kind() == 1007) names.insert(zek_test::name_field(r.bytes.data() + 12));
    if (r.kind() == 1020 || r.kind() == 1008 || r.kind() == 1010)
      names.insert(zek_test::name_field(r.bytes.data() + 16));
  }
  const bool scalars = GetParam().node != 1;
  EXPECT_EQ(names.count("Coordinate"), 1u);
  EXPECT_EQ(names.count("Velocity"), scalars ? 1u : 0u);
  EXPECT_EQ(kind_set.count(1020), scalars ? 4u : 0u);
  EXPECT_EQ(kind_set.count(1065), 1u);
  // The expected number of element records is derived from the contour table itself, so enabling
  // another contour does not break the test.
  const ContourList contours =
      ZekContour().getContourInfo(ElementObject{kTypeHexl}, MaterialObject{}, 2);
  size_t enabled = 0, level_one = 0;
  for (const ContourHistory& h : contours) {
    enabled += h.enabled ? 1 : 0;
    level_one += h.enabled && h.kind == kRecordElementScalar &&
                 (h.attribute == kContourPlasticStrain || h.attribute == kContourDamage);
  }
  const size_t data = kind_set.count(1008) + kind_set.count(1010);
  switch (GetParam().element) {
    case 0:
      EXPECT_EQ(data, enabled);
      break;
    case 1:
      EXPECT_EQ(kind_set.count(1010), 0u);
      EXPECT_EQ(names.count("Effective stress"), 1u);
      EXPECT_EQ(names.count("Effective strain rate"), 1u);
      // Effective stress and effective strain rate, plus plastic strain and damage where the table
      // enables them as scalars.
      EXPECT_EQ(data, 2 + level_one);
      break;
    default:
      EXPECT_EQ(data, 0u);
  }
  // The extremes of the main file: node vectors and scalars by level.
  const zek_test::File f = main_file();
  const zek_test::Record& mm = f.records.back();
  ASSERT_EQ(mm.kind(), 1021);
  std::set<std::string> groups;
  // The groups start after kind, frame and slot count, 12 bytes. Each has a 48-byte head and one
  // 16-byte entry per slot, 80 bytes for two slots; with another slot count this step would land
  // inside a group.
  for (size_t at = 12; at < mm.bytes.size();) {
    // Two slots: every group opens once and holds two entries.
    groups.insert(zek_test::name_field(mm.bytes.data() + at));
    at += 48 + 2 * 16;
  }
  // Displacement extremes are present at every level, even where the velocity record and its
  // extremes are dropped.
  EXPECT_EQ(groups.count("Displacement Magnitude"), 1u);
  EXPECT_EQ(groups.count("Velocity Magnitude"), scalars ? 1u : 0u);
  EXPECT_EQ(groups.count("Surface pressure"), scalars ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Levels, OutputLevels,
                         ::testing::Values(LevelCase{0, 0}, LevelCase{0, 1}, LevelCase{0, 2},
                                           LevelCase{1, 0}, LevelCase{1, 1}, LevelCase{1, 2},
                                           LevelCase{2, 0}, LevelCase{2, 1}, LevelCase{2, 2}));

// ---- The writer's tables ----------------------------------------------------------------

TEST_F(ResultFiles, SlotCountFollowsPartsParticlesRivetsAndGroups) {
  model();
  struct Case {
    int32_t particles, rivets, cfd, particleParts, particleSwitch, slots;
  };
  // The count acts as a maximum, not a sum: two parts give 2, five particles raise that to 4, and
  // twelve rivets on top give 12. Six particle parts count with the particle switch on, but not
  // with it off.
  for (const Case c : {Case{0, 0, 0, 0, 0, 2}, Case{5, 0, 0, 0, 0, 4}, Case{5, 12, 0, 0, 0, 12},
                       Case{0, 0, 3, 0, 0, 3}, Case{5, 0, 0, 6, 1, 6}, Case{5, 0, 0, 6, 0, 4}}) {
    NumObject n = NumObject::current();
    n.particles = c.particles;
    n.rivets = c.rivets;
    n.cfdGroups = c.cfd;
    n.particleParts = c.particleParts;
    FlagsObject flags;
    flags.particles = c.particleSwitch;
    const KestromOutput out(MaterialObject{}, NodeObject{}, n, MergeObject{}, flags, MetaObject{},
                            SphObject{}, "kestrom.zek");
    EXPECT_EQ(out.slotCount(), c.slots) << c.particles << " " << c.rivets << " " << c.cfd;
  }
}

TEST_F(ResultFiles, RebarPartsSphPartsAndSphOrder) {
  parts({{10, 1}, {20, 1}, {30, 1}, {40, 1}, {50, 1}});
  std::vector<int32_t> itruss(500, 0);
  const int32_t rebarParts[5] = {2, 2, 1, 3, 1};
  // Each element takes 100 words, with the internal part in word 5 and the user part in word 9.
  // Repeats are dropped and the order of first appearance is kept, so 2, 2, 1, 3, 1 gives 200,
  // 100, 300.
  for (int e = 0; e < 5; ++e) {
    itruss[100 * e + 5] = rebarParts[e];
    itruss[100 * e + 9] = 100 * rebarParts[e];
  }
  EXPECT_EQ(KestromOutput::getRebarInternalToUser(5, itruss.data()),
            (std::vector<int32_t>{200, 100, 300}));
  const int32_t sphParts[3] = {5, 3, 5};
  std::vector<int32_t> slots, list;
  // Slots are numbered as parts first appear: part 5 gets slot 0 and part 3 slot 1. The list holds
  // their user IDs, 50 and 30, and the return value is the number of distinct parts.
  EXPECT_EQ(KestromOutput::convertPartIdSPH(sphParts, slots, list, 3), 2);
  EXPECT_EQ(list, (std::vector<int32_t>{50, 30}));
  EXPECT_EQ(slots, (std::vector<int32_t>{0, 1, 0}));
  const int32_t ids[3] = {30, 10, 20};
  std::vector<int32_t> order;
  // Gives the storage indices in ascending order of ID: 10 is at index 1, 20 at 2 and 30 at 0.
  KestromOutput::createSPHReverseID(ids, 3, order);
  EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 0}));
}

TEST_F(ResultFiles, ModelWithoutNodesWritesNoNodeOrElementRecords) {
  model();
  NumObject n = NumObject::current();
  n.nodes = 0;
  KestromOutput out(MaterialObject{}, NodeObject{}, n, MergeObject{}, FlagsObject{}, MetaObject{},
                    SphObject{}, file("kestrom.zek"));
  out.writeInit(0, true);
  out.writeOutput(0.0f, 0.0f, 0);
  // This output object is built by the test and not by the entry, so its own writer must be
  // settled before the files are read.
  out.writer().settle();
  const std::vector<int32_t> initial = kinds(main_file());
  EXPECT_EQ(std::count(initial.begin(), initial.end(), 1004), 0);
  // The frame file is still created and can be read; it just holds no records.
  EXPECT_EQ(kinds(frame_file(0)), std::vector<int32_t>{});
}

// A model that splits nodes has the structure as built in its main file (a
// reader finds the connectivity there) and again in every frame.
TEST_F(ResultFiles, NodeSplittingWritesTheStructureInTheMainFileAndWithEveryFrame) {
  model();
  // One entry per node, all zero, so the map is present although no node has been split yet. The
  // structure must appear in the frame even then.
  put(slot::ip_split_n2m, std::vector<int32_t>(16, 0));
  ig(kNodeSplitting) = 1;
  write_output_(1, 0, 0);
  const std::vector<int32_t> initial = kinds(main_file());
  EXPECT_EQ(std::count(initial.begin(), initial.end(), 1009), 1);
  const std::vector<int32_t> frame = kinds(frame_file(0));
  EXPECT_EQ(std::count(frame.begin(), frame.end(), 1009), 1);
}

}  // namespace
