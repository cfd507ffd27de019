// Continuing from a dump: the restart deck's TIME, OUTPUT, GPU and
// SPRINGBACK applied over the dumped values, the part sets rebuilt from all
// SET_PART commands, and the GPU driver, SPH solver and user outputs
// re-created (their stand-ins record the calls).
#include <string>

#include "build_test_support.h"
#include "database.h"
#include "globals.h"
#include "gpu_entry.h"
#include "model_entry.h"
#include "output_entry.h"
#include "sph_entry.h"

namespace {

class RestartRebuild : public BuildTest {
 protected:
  // A model as a dump leaves it (built from a small deck, with the dumped
  // run's values in the global words), then the restart deck's commands.
  void restart(const std::string& commands) {
    std::string deck = hexl_block_deck(1);
    deck.replace(deck.find("1, 0\n*NODE"), 4, "1, 1");
    // One TIME command: the restart deck's when it has one.
    if (commands.find("*TIME") != std::string::npos)
      deck.erase(deck.find("*TIME"), std::string("*TIME\n0.01, 0.0, 0.0, 0.001\n").size());
    deck.insert(deck.rfind("*END"), "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n" + commands);
    read_deck_text(deck);
    run_build();
    rg(kTerminationTime) = 5.0;
    rg(kTimeStepScaleFactor) = 0.6;
    rg(kTimeStepMin) = 1e-9;
    rg(kResultInterval) = 0.5;
    rg(kAsciiInterval) = 0.05;
    rg(kDumpInterval) = 2.5;
    for (int k = 0; k < 8; ++k) ig(kGpuSwitchFirst + k) = 0;
    ig(kSpringbackActive) = 1;
    ig(kVulnerableAreaMode) = 0;
    calls_before_ = gpu_create_record_.calls;
  }
  int32_t gpu_calls() const { return gpu_create_record_.calls - calls_before_; }
  int32_t calls_before_ = 0;
};

TEST_F(RestartRebuild, TimeAloneKeepsTheDumpedOutputsAndSwitches) {
  restart("*TIME\n8.0, 0.0, 2.0e-9\n");
  process_input_data_dump_();
  EXPECT_EQ(rg(kTerminationTime), 8.0);
  EXPECT_EQ(rg(kTimeStepScaleFactor), 0.9);  // 0 stands for 0.9
  EXPECT_EQ(rg(kTimeStepMin), 2.0e-9);
  EXPECT_EQ(rg(kResultInterval), 0.5);
  EXPECT_EQ(rg(kAsciiInterval), 0.05);
  EXPECT_EQ(rg(kDumpInterval), 2.5);
  EXPECT_EQ(gpu_calls(), 0);            // every switch 0: no driver
  EXPECT_EQ(ig(kSpringbackActive), 0);  // no SPRINGBACK: off
}

TEST_F(RestartRebuild, ZeroIntervalsTakeTheirDefaults) {
  restart("*TIME\n10.0, 0.5\n*OUTPUT\n0.0, 0.0, 0.0\n0, 0, 0, 0\n");
  process_input_data_dump_();
  EXPECT_EQ(rg(kTimeStepScaleFactor), 0.5);
  EXPECT_EQ(rg(kResultInterval), 10.0 / 100.0);
  EXPECT_EQ(rg(kAsciiInterval), 10.0 / 1000.0);
  EXPECT_EQ(rg(kDumpInterval), 1e20);
}

TEST_F(RestartRebuild, TwoGpuCommandsWarnAndTheFirstWins) {
  restart("*GPU\n0, 2, 0, 0, 0, 0, 0, 0\n*GPU\n3, 3, 3, 3, 3, 3, 3, 3\n");
  testing::internal::CaptureStdout();
  process_input_data_dump_();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Warning: more than one *GPU command\n"), std::string::npos);
  EXPECT_EQ(gpu_calls(), 1);
  EXPECT_EQ(gpu_create_record_.gpu_level, 2);
  EXPECT_EQ(gpu_create_record_.nodes, ig(kNodeCount));
}

TEST_F(RestartRebuild, VulnerableAreaRunsOnlyTheTimeIntegrationOnTheGpu) {
  restart("*GPU\n0, 2, 0, 0\n");
  ig(kVulnerableAreaMode) = 1;
  process_input_data_dump_();
  EXPECT_EQ(gpu_calls(), 1);
  EXPECT_EQ(gpu_create_record_.gpu_level, 1);  // switches 1, 0, 0, 0
}

TEST_F(RestartRebuild, OneSpringbackCommandSwitchesItOn) {
  // Field 3 is a damping factor (0 to 1); the others are the field numbers.
  restart("*SPRINGBACK\n1.0, 2.0, 0.5, 4.0, 5.0, 6.0, 7.0, 8.0\n");
  process_input_data_dump_();
  EXPECT_EQ(ig(kSpringbackActive), 1);
  for (int k = 1; k <= 8; ++k)
    EXPECT_EQ(db_at(slot::ip_sback_data, k), k == 3 ? 0.5 : double(k));
  EXPECT_GE(db_capacity(kPoolR, slot::ip_sback_coord), 3LL * ig(kNodeCount));
}

// A dump written during the phase holds its state (start marker, time since
// the sample, the saved start displacements): the continued run starts the
// phase afresh from the restart deck's card.
TEST_F(RestartRebuild, TheDumpedPhaseStateIsDropped) {
  restart("*SPRINGBACK\n1e-3, 2e-6\n");
  for (int k = 1; k <= 20; ++k) db_at(slot::ip_sback_data, k) = 9.0;
  for (int64_t k = 1; k <= 3LL * ig(kNodeCount); ++k) db_at(slot::ip_sback_coord, k) = 0.25;
  process_input_data_dump_();
  EXPECT_EQ(db_at(slot::ip_sback_data, 1), 1e-3);
  EXPECT_EQ(db_at(slot::ip_sback_data, 2), 2e-6);
  for (int k = 3; k <= 20; ++k) EXPECT_EQ(db_at(slot::ip_sback_data, k), 0.0) << k;
  for (int64_t k = 1; k <= 3LL * ig(kNodeCount); ++k)
    EXPECT_EQ(db_at(slot::ip_sback_coord, k), 0.0) << k;
}

TEST_F(RestartRebuild, PartSetsOfBothDecksAreRebuilt) {
  restart("*SET_PART\n\"first\"\n4\n1\n*SET_PART\n\"second\"\n9\n1\n");
  // The dump's pointers are stale.
  for (int k = 1; k <= 3; ++k) db_at(slot::ip_part_set_ptr, k) = 77;
  const int64_t list_room = db_capacity(kPoolI, slot::ip_part_set_list);
  ig(kSphPresent) = 5;
  ig(kUserOutputCount) = 1;
  const int32_t sph = restart_sph_from_dump_calls_, user = output_user_open_and_append_calls_;
  process_input_data_dump_();
  EXPECT_EQ(ig(kPartSetCount), 2);
  EXPECT_EQ(db_at(slot::ip_part_set_id, 1), 4);
  EXPECT_EQ(db_at(slot::ip_part_set_id, 2), 9);
  EXPECT_EQ(db_at(slot::ip_part_set_ptr, 1), 1);
  EXPECT_EQ(db_at(slot::ip_part_set_ptr, 2), 2);
  EXPECT_EQ(db_at(slot::ip_part_set_ptr, 3), 3);
  EXPECT_EQ(db_at(slot::ip_part_set_list, 1), 1);
  EXPECT_EQ(db_at(slot::ip_part_set_list, 2), 1);
  // Sized to what the sets need: the dump's list is not grown again.
  EXPECT_EQ(db_capacity(kPoolI, slot::ip_part_set_list), list_room);
  EXPECT_EQ(restart_sph_from_dump_calls_, sph + 1);
  EXPECT_EQ(output_user_open_and_append_calls_, user + 1);
  ig(kSphPresent) = 0;
  ig(kUserOutputCount) = 0;
}

using RestartRebuildDeathTest = RestartRebuild;
TEST_F(RestartRebuildDeathTest, TwoSpringbackCommandsStop) {
  restart("*SPRINGBACK\n1.0\n*SPRINGBACK\n2.0\n");
  EXPECT_STOP_SAYING(process_input_data_dump_(), "Multiple commands not allowed");
}

}  // namespace
