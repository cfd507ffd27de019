/*
 * Checks the start-up values of the global integer and real records, their accessors, and the
 * table of output file names. The records and the name table are global state shared between
 * tests, so each test sets them afresh before checking. For names, the folder must be set before
 * output_file_names_ fills the slots.
 */
#include <gtest/gtest.h>

#include "file_names.h"
#include "globals.h"

TEST(GlobalRecords, DefaultsAfterStartUp) {
  set_global_defaults_();
  const int expected_points[9] = {1, 8, 4, 27, 10, 64, 6, 9, 28};
  for (int c = 0; c < 9; ++c) EXPECT_EQ(ig(kIntegrationPointsFirst + c), expected_points[c]);
  for (int w : {kLogFilesFlag, kStressOnGpu, kContactRebuild, kErosionPending})
    EXPECT_EQ(ig(w), 1) << "word " << w;
  for (int w : {kInputPhase, kExpressionContext, kTableLookupContext, kExecutedLineCounter})
    EXPECT_EQ(ig(w), -1) << "word " << w;
  EXPECT_EQ(ig(kMessageValue), -12345);
  EXPECT_EQ(ig(kGeneratedIdBase), 10000000);
  EXPECT_EQ(ig(kPluginStatus), 9);  // no material-library plug-in loaded
  EXPECT_EQ(ig(kRestartDumpWordA), 4);
  EXPECT_EQ(ig(kRestartDumpWordB), 1);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(rg(kSmallestTimeStepFirst + k), 1e20);

  // Every other word is 0.
  int nonzero_int = 0;
  for (int w = 1; w <= kIglobalWords; ++w) nonzero_int += ig(w) != 0;
  // Nine integration point counts, four words at 1, four at -1, the message value, the id base,
  // two restart words and the plug-in status make 22; a stray default in another word raises the
  // count.
  EXPECT_EQ(nonzero_int, 9 + 4 + 4 + 1 + 1 + 2 + 1);
  int nonzero_real = 0;
  for (int w = 1; w <= kRglobalWords; ++w) nonzero_real += rg(w) != 0.0;
  EXPECT_EQ(nonzero_real, 20);
  EXPECT_EQ(dump_flag_, 0);
  EXPECT_EQ(trimmed_fixed_text(customer_info_[kInfoRowVersionLabel]), "Solver Version");
  EXPECT_EQ(trimmed_fixed_text(customer_info_[kInfoRowDateLabel]), "Simulation Date");
}

TEST(GlobalRecords, OneBasedAccessHitsTheNamedWord) {
  set_global_defaults_();
  ig(kNodeCount) = 77;
  // Reading the raw array at a literal index catches a shift in either the accessor or the word
  // constant.
  EXPECT_EQ(iglobal_[10], 77);
  rg(kTerminationTime) = 2.5;
  EXPECT_EQ(rglobal_[1], 2.5);
}

TEST(OutputFileNames, NoFolderGivesBareNames) {
  file_names_ = {};
  set_output_folder("");
  output_file_names_();
  EXPECT_EQ(file_names_.folder_length, 0);
  EXPECT_EQ(file_name_slot(1), "energy.out");
  EXPECT_EQ(file_name_slot(37), "kestrom.err");
  EXPECT_EQ(output_folder_prefix(), "");
}

TEST(OutputFileNames, FolderPrefixAndUnfilledSlots) {
  // The length includes a separator that is added even after a trailing slash: "results/" has 8
  // characters, giving 9 and a double slash.
  struct Case {
    const char* folder;
    int length;
    const char* slot1;
  } cases[] = {
      {"results", 8, "results/energy.out"},
      {"results/", 9, "results//energy.out"},
      {"my results", 11, "my results/energy.out"},
  };
  for (const auto& c : cases) {
    file_names_ = {};
    set_output_folder(c.folder);
    output_file_names_();
    EXPECT_EQ(file_names_.folder_length, c.length) << c.folder;
    EXPECT_EQ(file_name_slot(1), c.slot1);
    // Swaps the 10 characters of "energy.out" behind the prefix for this slot's name.
    EXPECT_EQ(file_name_slot(103), std::string(c.slot1).replace(c.length, 10, "load_em_cable.out"));
    for (int k : {18, 19, 30})
      for (char ch : file_names_.slot[k - 1]) ASSERT_EQ(ch, '\0') << "slot " << k;
  }
}
