// The last build phases run in-process on small decks: the particle phase
// without a particle domain, the arrays every build gets, the user-ID lookup
// tables at the end, the late input-error stop, and the single-command steps
// that refuse a second command.
#include <gtest/gtest.h>

#include <string>

#include "build_test_support.h"
#include "database.h"
#include "globals.h"

namespace {

int64_t length(slot::I k) {
  return db_capacity(kPoolI, k);
}
int64_t length(slot::R k) {
  return db_capacity(kPoolR, k);
}
int64_t length(slot::S k) {
  return db_capacity(kPoolS, k);
}

class BuildEndTest : public BuildTest {
 protected:
  BuildState state;
  int32_t work_size = 0;

  // Every phase up to the particle phase.
  void build_to_particles(const std::string& deck) {
    read_deck_text(deck);
    build_prologue(state);
    set_history_layout_();
    build_model_tables_1(state);
    build_time_command();
    build_output_command();
    build_model_tables_2(state);
    build_topology(state);
    build_geometries_and_sets(state);
  }
  void build_to_end(const std::string& deck) {
    build_to_particles(deck);
    build_particles(state);
    build_connectors(state);
    build_end(state, work_size);
  }
};

// A deck with the given commands in front of a 2 x 2 x 2 block of linear
// hexahedra (the commands start at line 2).
std::string block_with(const std::string& commands) {
  const std::string block = hexl_block_deck(2);
  return "*KEYWORD\n" + commands + block.substr(block.find('\n') + 1);
}

TEST_F(BuildEndTest, WithoutParticleDomainOnlyTheJetArraysExist) {
  build_to_particles(hexl_block_deck(2));
  // Prescribed motion and merges are not set up for particles that do not exist.
  ig(kBcMotionCount) = 1;
  ig(kMergeCount) = 1;
  build_particles(state);
  EXPECT_EQ(ig(kParticleCount), 0);
  EXPECT_EQ(ig(kSphJetKind), 0);
  EXPECT_EQ(length(slot::ip_pdomain_ijet), 1000);
  EXPECT_EQ(length(slot::ip_pdomain_rjet), 1000);
  EXPECT_EQ(length(slot::ip_pdomain_idata), 0);
  EXPECT_EQ(length(slot::ip_pdomain_coord), 0);
  EXPECT_EQ(length(slot::ip_pdomain_ibc), 0);
  EXPECT_EQ(length(slot::ip_pdomain_imerge), 0);
  EXPECT_EQ(length(slot::ip_merge_sph), 0);
}

TEST_F(BuildEndTest, EveryBuildGetsTheClosingArraysAndCopies) {
  build_to_end(hexl_block_deck(2));
  const int64_t n = ig(kNodeCount), f = ig(kFaceCount);
  ASSERT_EQ(n, 27);
  ASSERT_GT(f, 0);
  EXPECT_EQ(length(slot::ip_crack_idata), 100);
  EXPECT_EQ(length(slot::ip_crack_ptr), 1);
  EXPECT_EQ(length(slot::ip_crack_flag), 2 * ig(kLargestElementId));
  EXPECT_EQ(length(slot::ip_perode_node), n);
  EXPECT_EQ(length(slot::ip_node_mscale), n);
  // No fragment list asked for, no pressure smoothing, no heat transfer.
  EXPECT_EQ(length(slot::ip_frag_num), 0);
  EXPECT_EQ(length(slot::ip_node_psmooth), 0);
  EXPECT_EQ(ig(kHeatConduction), 0);
  EXPECT_EQ(length(slot::ip_hflux_ielement), 0);
  EXPECT_DOUBLE_EQ(rg(kDamperTimeStep), 1e20);
  for (int64_t k = 1; k <= f; ++k)
    EXPECT_EQ(db_at(slot::ip_face_ini_area, k), db_at(slot::ip_face_area, k)) << "face " << k;
  for (int64_t k = 1; k <= 3 * n; ++k)
    EXPECT_EQ(db_at(slot::ip_node_old_coord, k), db_at(slot::ip_node_coord, k)) << "word " << k;
  // Without a GPU driver every stage takes its CPU path.
  EXPECT_EQ(ig(kStressOnGpu), 0);
  EXPECT_EQ(work_size, 6 * n + 3);
  EXPECT_EQ(ig(kInputPhase), 0);
}

// A particle domain without sub-domains whose reader finds no contact
// faces: the domain tables exist, the part-title table grew in both passes,
// and particle-to-structure contact is switched off.
TEST_F(BuildEndTest, ParticleDomainTablesGrowInBothPasses) {
  build_to_particles(
      block_with("*UNIT_SYSTEM\nSI\n*PARTICLE_DOMAIN\n0\n0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n0\n0\n"));
  ASSERT_EQ(ig(kParticleDomainCount), 1);
  ig(kParticleStructureContact) = 1;
  build_particles(state);
  EXPECT_EQ(length(slot::ip_pdomain_idata), 100);
  EXPECT_EQ(length(slot::ip_pdomain_ptr_node), 2);
  EXPECT_EQ(length(slot::ip_pdomain_isub), 20000);
  EXPECT_EQ(length(slot::ip_pdomain_ipart), 2 * 5000);
  EXPECT_EQ(db_capacity(kPoolC, slot::ip_pdomain_title), 100000);
  EXPECT_EQ(length(slot::ip_pdomain_ptr_pbuk), 1);
  EXPECT_EQ(ig(kParticleStructureContact), 0);
  EXPECT_EQ(ig(kParticleCount), 0);
  EXPECT_EQ(length(slot::ip_pdomain_ijet), 1000);
}

TEST_F(BuildEndTest, SecondParticleDomainStops) {
  EXPECT_STOP_SAYING(
      build_to_end(block_with("*PARTICLE_DOMAIN\n0\n0\n0\n0\n*PARTICLE_DOMAIN\n0\n0\n0\n0\n")),
      "Error in command \\*PARTICLE_DOMAIN at line 8(.|\n)*Only one global domain is allowed");
}

// The lookup tables lose exactly what the build gave them, even when the
// largest IDs have moved since.
TEST_F(BuildEndTest, UserIdTablesAreGoneAtTheEnd) {
  build_to_particles(hexl_block_deck(2));
  ASSERT_EQ(length(slot::ip_node_u2k), ig(kLargestNodeId));
  ASSERT_EQ(length(slot::ip_element_u2k), 2 * ig(kLargestElementId));
  EXPECT_EQ(state.node_u2k_length, ig(kLargestNodeId));
  EXPECT_EQ(state.element_u2k_length, 2 * ig(kLargestElementId));
  build_particles(state);
  build_connectors(state);
  ig(kLargestNodeId) += 5;
  ig(kLargestElementId) -= 3;
  build_end(state, work_size);
  EXPECT_EQ(length(slot::ip_node_u2k), 0);
  EXPECT_EQ(length(slot::ip_element_u2k), 0);
  EXPECT_EQ(length(slot::ip_node_u2i), ig(kLargestNodeId) - 5);
}

TEST_F(BuildEndTest, InputErrorRecordedLateEndsTheBuildWithCodeTwo) {
  EXPECT_EXIT(
      {
        build_to_particles(hexl_block_deck(1));
        build_particles(state);
        build_connectors(state);
        ig(kInputErrorFlag) = 1;
        build_end(state, work_size);
        std::exit(0);
      },
      ::testing::ExitedWithCode(2), "");
}

// A vulnerable area assessment in a run started with a positive "m=" value
// sets up nothing, however many commands, but asks for the fragment list.
TEST_F(BuildEndTest, VulnerableAreaCommandsInACheckRunOnlyAskForFragments) {
  ig(kCheckRunFlag) = 1;
  ig(kCheckRunOptionFlag) = 1;
  build_to_end(
      block_with("*VULNERABLE_AREA_ASSESSMENT\n0\n0\n0\n"
                 "*VULNERABLE_AREA_ASSESSMENT\n0\n0\n0\n"));
  EXPECT_EQ(ig(kFragmentListOutput) & 1, 1);
  EXPECT_EQ(length(slot::ip_frag_num), ig(kElementCount));
  EXPECT_EQ(length(slot::ip_frag_shape), 9 * ig(kElementCount));
  EXPECT_EQ(length(slot::ip_va_idata), 0);
}

struct RepeatedCase {
  const char* name;
  const char* commands;
  const char* context;  // context line (the first card) of the command the message names
};

class RepeatedSingleCommand : public BuildEndTest,
                              public ::testing::WithParamInterface<RepeatedCase> {};

TEST_P(RepeatedSingleCommand, StopsWithMessageTwentyAgainstTheSecond) {
  const RepeatedCase& c = GetParam();
  EXPECT_STOP_SAYING(build_to_end(block_with(c.commands)),
                     std::string(c.context) + "(.|\n)*Multiple commands not allowed");
}

INSTANTIATE_TEST_SUITE_P(
    SingleCommandSteps, RepeatedSingleCommand,
    ::testing::Values(
        RepeatedCase{"ExportPressure", "*EXPORT_PRESSURE\n0\n*EXPORT_PRESSURE\n0\n",
                     "Error at line 5 in file"},
        RepeatedCase{"CouplingApollo", "*COUPLING_APOLLO\nx.txt\n0\n*COUPLING_APOLLO\ny.txt\n0\n",
                     "Error at line 6 in file"},
        RepeatedCase{"SmoothPressure", "*SMOOTH_PRESSURE\n2\n*SMOOTH_PRESSURE\n3\n",
                     "Error at line 5 in file"},
        RepeatedCase{"VulnerableArea",
                     "*VULNERABLE_AREA_ASSESSMENT\n0\n0\n0\n*VULNERABLE_AREA_ASSESSMENT\n0\n0\n0\n",
                     "Error in command \\*VULNERABLE_AREA_ASSESSMENT at line 7"},
        RepeatedCase{"OptimizationGa", "*OPTIMIZATION_GA\n0\n0\n0\n*OPTIMIZATION_GA\n0\n0\n0\n",
                     "Error in command \\*OPTIMIZATION_GA at line 7"},
        RepeatedCase{"AxialJet", "*PARTICLE_SPH_JET\n0\n0\n0\n*PARTICLE_SPH_JET\n0\n0\n0\n",
                     "Error in command \\*PARTICLE_SPH_JET at line 7"},
        RepeatedCase{"PlanarJet",
                     "*PARTICLE_SPH_JET_LSC\n0\n0\n0\n0\n*PARTICLE_SPH_JET_LSC\n0\n0\n0\n0\n",
                     "Error at line 8 in file"},
        // One jet of each kind: the planar one would be left out.
        RepeatedCase{"JetsOfBothKinds",
                     "*PARTICLE_SPH_JET\n0\n0\n0\n*PARTICLE_SPH_JET_LSC\n0\n0\n0\n0\n",
                     "Error at line 7 in file"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
