#include "logs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_names.h"
#include "globals.h"
#include "units.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Log files in a fresh output folder, opened as the start-up opens them.
class LogFiles : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("kestrom_logs_" + std::to_string(::getpid()) + "_" +
               std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    set_global_defaults_();
    set_output_folder(folder_.string());
    output_file_names_();
  }
  void TearDown() override {
    close();
    fs::remove_all(folder_);
  }
  void close() {
    unit_close(kUnitInfo);
    unit_close(kUnitBinaryInfo);
    unit_close(kUnitAttention);
  }
  std::string info() {
    unit_flush(kUnitInfo);
    return read_file(folder_ / "kestrom.info");
  }
  std::string attention() {
    unit_flush(kUnitAttention);
    return read_file(folder_ / "kestrom.att");
  }
  fs::path folder_;
};

const std::string kLabel = info_label("  Penalty coefficient");

TEST_F(LogFiles, NothingIsCreatedOrWrittenWithLogFilesOff) {
  ig(kLogFilesFlag) = 0;
  ASSERT_TRUE(open_log_files_(false));
  ig(kAttentionFlagBase + 7) = 1;
  testing::internal::CaptureStdout();
  write_blank_();
  write_iinfo_(kLabel, 3, 30, 1);
  write_rinfo_(kLabel, 0.5, 30);
  write_cinfo_(kLabel, "text", 30, 4);
  const int32_t list[] = {1, 2, 3};
  write_ilist_(list, 1, 3, 0);
  write_ilist_compact_(list, 1, 3, 0);
  write_ibnfo_(kBnfoNodeSet, 1, list);
  write_battention_();
  write_iattention_("a", 1, 1, 8);
  write_rattention_("a", 1.0, 1, 12);
  write_cattention_("a", "b", 1, 1);
  write_attention_summary_();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(fs::exists(folder_ / "kestrom.info"));
  EXPECT_FALSE(fs::exists(folder_ / "kestrom.att"));
  EXPECT_FALSE(fs::exists(folder_ / "kestrom.bnfo"));
}

TEST_F(LogFiles, HeadingsAndLabelledIntegers) {
  ASSERT_TRUE(open_log_files_(false));
  write_iinfo_("[ POWDER BURN CFD ]", 0, 19, 0);
  write_iinfo_(kLabel, -7, 30, 1);
  write_iinfo_(kLabel, 7, 30, 1);
  write_iinfo_(kLabel, 7, 30, 12345);  // only whether the flag is 0 matters
  write_iinfo_(kLabel, 7, 0, 0);       // both 0: an empty line
  write_blank_();
  const auto lines = lines_of(info());
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "[ POWDER BURN CFD ]");
  EXPECT_EQ(lines[1], kLabel.substr(0, 29) + "-7");
  EXPECT_EQ(lines[2], kLabel + "7");
  EXPECT_EQ(lines[3], kLabel + "7");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "");
}

TEST(LabelledLine, LabelFieldAndValueField) {
  EXPECT_EQ(labelled_line("abc", 6, "12", -1), "   abc12");   // short label right-justified
  EXPECT_EQ(labelled_line("abcdef", 4, "12", -1), "abcd12");  // long label cut
  EXPECT_EQ(labelled_line("abc", 3, "   -1", -1), "ab-1");    // minus takes a label column
  EXPECT_EQ(labelled_line("abc", 3, "-1", 5, false), "abc-1   ");
  EXPECT_EQ(labelled_line("x=", 2, "  12345", 3), "x=123");  // value cut to its field
  EXPECT_EQ(labelled_line("x=", 2, "7", 8), "x=7       ");
}

TEST(NumberTexts, InfoForm) {
  struct {
    double value;
    const char* text;
  } cases[] = {
      {0.5, "0.5"},
      {1234.5678, "1234.57"},
      {0.0, "0.0"},
      {1.0e-7, "1.0000E-07"},
      {25000.0, "2.5000E+04"},
      {100.0, "100.0"},
      {-12.34567, "-12.3457"},
      {1.0, "1.0"},
      {-3.5e-7, "-3.5000E-07"},
      {9.999999747378752e-6, "1.0000E-05"},  // at the threshold: scientific
      {1.0000001e-5, "0.00001"},             // above it: fixed with 8 decimals
      {9999.99, "9999.99"},
      {10000.0, "1.0000E+04"},
      {0.123456789, "0.123457"},
      {1.5e200, "1.5000+200"},
  };
  for (const auto& c : cases) EXPECT_EQ(info_real_text(c.value), c.text) << c.value;
}

TEST(NumberTexts, AttentionForm) {
  struct {
    double value;
    const char* text;
  } cases[] = {
      {-0.5, "-5.0000E-01"},  // negative values always scientific
      {0.5, "0.50000000"},
      {0.125, "0.12500000"},
      {0.0, "0.00000000"},
      {1.0, "1.0000E+00"},
      {9.999999747378752e-6, "0.00001000"},  // at the threshold: fixed
      {9.9999e-6, "9.9999E-06"},
  };
  for (const auto& c : cases) EXPECT_EQ(attention_real_text(c.value), c.text) << c.value;
}

TEST_F(LogFiles, RealAndTextValues) {
  ASSERT_TRUE(open_log_files_(false));
  write_rinfo_(kLabel, 0.5, 30, 99);
  write_rinfo_(kLabel, -3.5e-7, 30);
  write_cinfo_(kLabel, "  steel   ", 30, 10);
  write_cinfo_(kLabel, "steel", 30, 3);
  write_cinfo_("  Caption", "      ", 9, 6);  // blank text: the label alone
  const double values[] = {-1.0, 2.5e-3, 12345.6};
  write_rlist_(kLabel, values, 30, 3);
  write_rlist_(kLabel, values, 30, 1);
  const auto lines = lines_of(info());
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], kLabel + "0.5");
  EXPECT_EQ(lines[1], kLabel.substr(0, 29) + "-3.5000E-07");
  EXPECT_EQ(lines[2], kLabel + "steel");
  EXPECT_EQ(lines[3], kLabel + "ste");
  EXPECT_EQ(lines[4], "  Caption");
  EXPECT_EQ(lines[5], kLabel.substr(0, 29) + "-1.0000E+00  2.5000E-03  1.2346E+04");
  EXPECT_EQ(lines[6], kLabel.substr(0, 29) + "-1.0000E+00");
}

TEST_F(LogFiles, EchoSuppressionStopsOnlyTheValueWriters) {
  ASSERT_TRUE(open_log_files_(false));
  ig(kInfoEchoSuppression) = 1;
  write_iinfo_("[ MAT ]", 0, 7, 0);
  write_iinfo_(kLabel, 1, 30, 1);
  write_rinfo_(kLabel, 1.0, 30);
  write_cinfo_(kLabel, "x", 30, 1);
  write_uinfo_(kLabel, 1.0, 30, "kg");
  write_sinfo_(kLabel, 1.0f, 30, 10);
  write_tinfo_("text", 4);
  write_blank_();
  const int32_t list[] = {5, 6};
  write_ilist_(list, 1, 2, 0);
  write_iattention_("n=", 3, 2, 4);
  EXPECT_EQ(info(), "\n         5         6\n");
  EXPECT_EQ(attention(), "n=3   \n");
  ig(kInfoEchoSuppression) = 0;
  write_iinfo_(kLabel, 1, 30, 1);
  EXPECT_EQ(lines_of(info()).back(), kLabel + "1");
}

TEST_F(LogFiles, WritersThatNothingCalls) {
  ASSERT_TRUE(open_log_files_(false));
  write_uinfo_(kLabel, 1234.5678, 30, "mm");
  write_uinfo_(kLabel, 0.5, 30, "a-very-long-unit");
  write_sinfo_(kLabel, 12345.0f, 30, 12);
  write_tinfo_("abcdef", 3);
  write_sattention_("s=", -12345.0f, 2, 11);
  write_tattention_("abcdef", 8);
  const auto lines = lines_of(info());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], kLabel + "1234.6 mm         ");
  EXPECT_EQ(lines[1], kLabel + "0.5 a-very-long");
  EXPECT_EQ(lines[2], kLabel + "0.1235E+05  ");
  EXPECT_EQ(lines[3], "abc");
  EXPECT_EQ(attention(), "s-0.1235E+05\nabcdef  \n");  // 12345 = 0.12345E+05: tie rounds away
}

TEST_F(LogFiles, IntegerListsEightPerLine) {
  ASSERT_TRUE(open_log_files_(false));
  std::vector<int32_t> list(20);
  for (int i = 0; i < 20; ++i) list[static_cast<size_t>(i)] = i + 1;
  write_ilist_(list, 1, 20, 0);
  write_ilist_(list, 20, 1, 1);   // reverse order; user IDs of internal indices
  write_ilist_(list, 1, 20, 2);   // other kinds write nothing
  write_ilist_(list, 1, 0, 0);    // a last index of 0 writes nothing
  write_ilist_(list, 19, 25, 0);  // indices beyond the list are skipped
  const auto lines = lines_of(info());
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0],
            "         1         2         3         4         5         6         7         8");
  EXPECT_EQ(lines[2], "        17        18        19        20");
  EXPECT_EQ(lines[3],
            "        20        19        18        17        16        15        14        13");
  EXPECT_EQ(lines[5], "         4         3         2         1");
  EXPECT_EQ(lines[6], "        19        20");
}

TEST_F(LogFiles, CompactListCollapsesRuns) {
  ASSERT_TRUE(open_log_files_(false));
  const int32_t ids[] = {1, 2, 3, 4, 10, 11, 20};
  write_ilist_compact_(ids, 1, 7, 0);
  write_ilist_compact_(ids, 7, 1, 1);  // descending: no runs of +1
  write_ilist_compact_(ids, 1, 0, 0);
  const auto lines = lines_of(info());
  ASSERT_EQ(lines.size(), 2u);
  const auto padded = [](std::string text) {
    text.resize(100, ' ');
    return "  " + text;
  };
  EXPECT_EQ(lines[0], padded("1..4, 10, 11, 20"));
  EXPECT_EQ(lines[1], padded("20, 11, 10, 4, 3, 2, 1"));
}

TEST_F(LogFiles, CompactLongListWritesEveryItemOnceInOrder) {
  ASSERT_TRUE(open_log_files_(false));
  // Runs of 1, 2 and 3 IDs with gaps between them.
  std::vector<int32_t> ids;
  std::vector<std::string> items;
  for (int32_t start = 1000; start < 1000 + 60 * 10; start += 10) {
    const int length = 1 + (start / 10) % 3;
    for (int j = 0; j < length; ++j) ids.push_back(start + j);
    const std::string first = std::to_string(start), last = std::to_string(start + length - 1);
    if (length == 1) items.push_back(first);
    if (length == 2) items.push_back(first + ", " + last);
    if (length == 3) items.push_back(first + ".." + last);
  }
  write_ilist_compact_(ids, 1, static_cast<int32_t>(ids.size()), 0);
  std::string joined;
  size_t previous_length = 0;
  const auto lines = lines_of(info());
  ASSERT_GT(lines.size(), 3u);
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].size(), 102u);
    ASSERT_EQ(lines[i].substr(0, 2), "  ");
    std::string text = lines[i].substr(2);
    text.erase(text.find_last_not_of(' ') + 1);
    // A line ends only after it has grown past 70 characters.
    if (i > 0) {
      EXPECT_GT(previous_length, 70u);
    }
    previous_length = text.size();
    joined += (i > 0 ? ", " : "") + text;
  }
  std::string expected;
  for (size_t i = 0; i < items.size(); ++i) expected += (i > 0 ? ", " : "") + items[i];
  EXPECT_EQ(joined, expected);
}

TEST_F(LogFiles, BinaryInfoRecords) {
  ASSERT_TRUE(open_log_files_(false));
  const int32_t nodes[] = {4, 5, 6};
  const float reals[] = {1.5f};
  write_ibnfo_(kBnfoNodeSet, 12, nodes);
  write_sbnfo_(kBnfoGeometryFirst, 0, reals);
  // Written whole: under its final name only once the unit is closed.
  unit_flush(kUnitBinaryInfo);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "kestrom.bnfo"));
  unit_close(kUnitBinaryInfo);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "kestrom.bnfo.tmp"));
  const std::string bytes = read_file(folder_ / "kestrom.bnfo");
  ASSERT_EQ(bytes.size(), (4 + 20 + 4) + (4 + 12 + 4));
  int32_t words[7];
  std::memcpy(words, bytes.data(), sizeof words);
  EXPECT_EQ(words[0], 20);  // length marker
  EXPECT_EQ(words[1], 2001);
  EXPECT_EQ(words[2], 12);
  EXPECT_EQ(words[3], 4);
  EXPECT_EQ(words[5], 6);
  EXPECT_EQ(words[6], 20);
  float value = 0;
  std::memcpy(&value, bytes.data() + 28 + 12, 4);
  EXPECT_EQ(value, 1.5f);
}

TEST_F(LogFiles, AttentionLines) {
  ASSERT_TRUE(open_log_files_(false));
  write_iattention_("Part ID: ", 12, 9, 8);
  write_iattention_("Part ID: ", -12, 9, 8);
  write_iattention_("Caption", 0, 7, 0);
  write_iattention_("Caption", 0, 0, 0);
  write_battention_();
  write_rattention_("Tolerance: ", 0.5, 11, 12);
  write_rattention_("Tolerance: ", -0.5, 11, 12);
  write_cattention_("Name: ", "  -steel", 6, 8);
  const auto lines = lines_of(attention());
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Part ID: 12      ");
  EXPECT_EQ(lines[1], "Part ID:-12     ");
  EXPECT_EQ(lines[2], "Caption");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "Tolerance: 0.50000000  ");
  EXPECT_EQ(lines[6], "Tolerance:-5.0000E-01 ");
  EXPECT_EQ(lines[7], "Name: -steel  ");
}

TEST(AttentionSummary, RaisedFlagsOnly) {
  set_global_defaults_();
  testing::internal::CaptureStdout();
  write_attention_summary_();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  ig(kAttentionFlagBase + 4) = 1;  // no message of its own
  ig(kAttentionFlagBase + 7) = 1;
  testing::internal::CaptureStdout();
  write_attention_summary_();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " Attention:\n  Empty part set\n\n");

  ig(kAttentionFlagBase + 27) = 1;
  ig(kAttentionFlagBase + 100) = 1;
  testing::internal::CaptureStdout();
  write_attention_summary_();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " Attention:\n  Empty part set\n  Collapsed element faces\n\n");
  set_global_defaults_();
}

TEST(AttentionSummary, MessageTable) {
  EXPECT_EQ(attention_message(1), " Nodes are located on both sides of a symmetry plane");
  EXPECT_EQ(attention_message(20),
            " Contact calculations on the CPU are slow. It is recommended to activate GPU "
            "acceleration");
  int with_message = 0;
  for (int k = 1; k <= 100; ++k) with_message += attention_message(k).empty() ? 0 : 1;
  EXPECT_EQ(with_message, 27);  // flags 1-27 except 4, and 41
  EXPECT_TRUE(attention_message(4).empty());
  EXPECT_TRUE(attention_message(28).empty());
  EXPECT_TRUE(attention_message(40).empty());
}

// Each named flag prints its own note: the name a caller raises and the text
// of the summary come from one table.
TEST(AttentionSummary, EachNamedFlagPrintsItsNote) {
  struct Case {
    int flag;
    const char* text;
  };
  const Case cases[] = {
      {attention::kNodesBothSidesOfSymmetryPlane,
       " Nodes are located on both sides of a symmetry plane"},
      {attention::kInitialContactPenetrations, " There are initial contact penetrations"},
      {attention::kSuspiciousBlastInput, " Suspicious input parameters in *PBLAST"},
      {attention::kBadAspectRatio, " There are elements with bad aspect ratio"},
      {attention::kLargeMergeTolerance, " Large tolerance in *MERGE definition"},
      {attention::kEmptyPartSet, " Empty part set"},
      {attention::kEmptyNodeSet, " Empty node set"},
      {attention::kSuspiciousMaterialData, " Suspicious material data"},
      {attention::kRigidSlaveInMerge, " Rigid slave part in constraint based *MERGE"},
      {attention::kLargeSymmetryTolerance, " Suspiciously large symmetry plane tolerance"},
      {attention::kDumpOfOtherVersion,
       " Using dump file that was generated with a different solver version"},
      {attention::kEmptyElementSet, " Empty element set"},
      {attention::kObsoleteSymmetryPlane,
       " Obsolete symmetry plane definition, see manual description of *BC_SYMMETRY"},
      {attention::kCurveBeyondLastPoint, " Curve used beyond its last data point"},
      {attention::kSuspiciousTimeStepScale, " Suspicious time step scale factor"},
      {attention::kContactWithoutId, " Please define ID's to the contact commands"},
      {attention::kSuspiciousParticleStiffness,
       " Suspicious contact penalty stiffness in *PARTICLE_DOMAIN"},
      {attention::kSphSubcyclingPossible,
       " SPH subsycling is possible, but requires dt_min=dt_max>0 in *TIME"},
      {attention::kContactOnCpu,
       " Contact calculations on the CPU are slow. It is recommended to activate GPU "
       "acceleration"},
      {attention::kThermalWithoutTemperature,
       " *PROP_THERMAL is normally used together with *INITIAL_TEMPERATURE"},
      {attention::kUnreferencedParameters,
       " There are unreferenced parameters (*PARAMETER) in the command file"},
      {attention::kSpotWeldNotPositioned,
       " Failed to position point connectors (*CONNECTOR_SPOT_WELD)"},
      {attention::kGlueLineNotConnected, " Failed to connect glue line (*CONNECTOR_GLUE_LINE)"},
      {attention::kSingleEqualSign,
       " In ~if clauses please use == and not = as comparison operator"},
      {attention::kObsoleteBergstromBoyce,
       " *MAT_BERGSTROM_BOYCE is obsolete (it is recommended to shift to *MAT_BB)"},
      {attention::kCollapsedFaces, " Collapsed element faces"},
      {attention::kNoTimeCommand, " No *TIME command given, the analysis ends at its start time"},
  };
  for (const Case& c : cases) {
    set_global_defaults_();
    attention_raise_(c.flag);
    testing::internal::CaptureStdout();
    write_attention_summary_();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string(" Attention:\n ") + c.text + "\n\n")
        << "flag " << c.flag;
  }
  set_global_defaults_();
}

TEST_F(LogFiles, RestartAppendsToTheInfoFileOnly) {
  ASSERT_TRUE(open_log_files_(false));
  write_iinfo_("first run", 0, 9, 0);
  write_iattention_("first run", 0, 9, 0);
  write_ibnfo_(kBnfoNodeSet, 1, std::span<const int32_t>());
  close();
  ASSERT_TRUE(open_log_files_(true));
  write_iinfo_("second run", 0, 10, 0);
  write_iattention_("second run", 0, 10, 0);
  close();
  EXPECT_EQ(read_file(folder_ / "kestrom.info"), "first run\nsecond run\n");
  EXPECT_EQ(read_file(folder_ / "kestrom.att"), "second run\n");
  EXPECT_EQ(read_file(folder_ / "kestrom.bnfo"), "");
}

TEST_F(LogFiles, OpenFailureIsReported) {
  set_output_folder((folder_ / "missing").string());
  output_file_names_();
  EXPECT_FALSE(open_log_files_(false));
  std::string failed;
  EXPECT_FALSE(open_log_files_(false, &failed));
  EXPECT_EQ(failed, (folder_ / "missing" / "kestrom.info").string());
}

// Folders in which no file can be made: a folder of the kernel's and one
// without write permission.
TEST_F(LogFiles, FoldersThatTakeNoFilesAreReportedWithTheFileName) {
  set_output_folder("/proc");
  output_file_names_();
  std::string failed;
  EXPECT_FALSE(open_log_files_(false, &failed));
  EXPECT_EQ(failed, "/proc/kestrom.info");
  close();

  const fs::path locked = folder_ / "locked";
  fs::create_directories(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  const bool writable = ::access(locked.c_str(), W_OK) == 0;  // root writes anyway
  fs::permissions(locked, fs::perms::owner_all);
  if (writable) GTEST_SKIP() << "this process can write into a folder without write permission";
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  set_output_folder(locked.string());
  output_file_names_();
  failed.clear();
  EXPECT_FALSE(open_log_files_(false, &failed));
  EXPECT_EQ(failed, (locked / "kestrom.info").string());
  fs::permissions(locked, fs::perms::owner_all);
}

}  // namespace
