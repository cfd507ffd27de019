// The 3-D SPH solver frame over hand-filled models: construction (device,
// counts, boundary, emitters, "sph.info"), its refusals, and the teardown
// with the timing table, the memory estimate and the released memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "sph_model_fixture.h"
#include "support/scratch_run.h"
#include "util.h"

namespace {

using namespace sph_test;

// Text of the formulation section in sph.info for each number. The default branch stands for 1006,
// the one value in the test's list without a case of its own, so a new formulation added to that
// list needs a case here or it is compared with the 1006 text.
const char* formulation_line(int formulation) {
  switch (formulation) {
    case 1:
      return "  Classic SPH formulation\n\n";
    case 4:
      return "  Renormalized Classic formulation\n\n";
    case 6:
      return "  Nerivald-ALE formulation\n\n";
    case 101:
      return "  Symplectic SPH formulation\n\n";
    case 1000:
      return "  Solid SPH formulation\n\n";
    default:
      return "  Solid Nerivald-ALE formulation\n\n";
  }
}

// Compares the whole of sph.info and the whole screen output for exact equality, so an added,
// missing or reordered line fails. The solver is a global, hence the destroy at the end of each
// pass before the next one is created.
TEST_F(SolverFrame, InformationFileAndMessagesPerDimensionFormulationAndPrecision) {
  for (int dimension : {1, 2, 3}) {
    for (int formulation : {1, 4, 6, 101, 1000, 1006}) {
      if (dimension == 1 && formulation != 1006) continue;  // refused, see below
      for (int precision : {0, 1}) {
        Model model;
        model.dimension = dimension;
        model.formulation = formulation;
        model.precision = precision;
        const std::string out = created(model, prefix());
        std::string expected = "[ SPH MODULE ]\n\n  KESTROM SPH " + std::to_string(dimension) +
                               "D module activated\n\n";
        // In the file the precision line comes before the formulation section; on the screen it
        // follows the formulation line, so the two expected texts are built separately.
        if (precision == 1) expected += "SPH using double precision\n";
        expected += "[ SPH FORMULATION ]\n\n";
        expected += formulation_line(formulation);
        expected += "[ GPU DEVICE(S) IN USE ]\n\n  Using device: 0\n\n";
        EXPECT_EQ(info(), expected) << dimension << " " << formulation << " " << precision;
        std::string messages;
        // Formulation 1006 does not announce itself on the screen: its single precision run is
        // expected to print nothing at all.
        if (formulation != 1006)
          messages += "SPH formulation: " + std::to_string(formulation) + "\n";
        if (precision == 1) messages += "SPH is using double precision\n";
        EXPECT_EQ(out, messages) << dimension << " " << formulation << " " << precision;
        EXPECT_EQ(sph_fluid_solver->isDoublePrecision(), precision == 1);
        gpu_sph_fluid_destroy_();
      }
    }
  }
}

// A box count of -1 means that none is given, and the capacity then comes from the particles: 4
// cells each, 4000 for the 1000 of the default model. A given count such as 250 is taken as it is.
TEST_F(SolverFrame, CellCapacityFromTheContactBoxOrFromTheParticles) {
  struct Case {
    int32_t boxCells;
    uint32_t cells;
    bool fromParticles;
  };
  // The lattice of spacing 1 and h 0.1 spans 45 cells of 2h per axis, so the
  // estimate from the positions (2·45³) lowers neither capacity.
  for (const Case c : {Case{-1, 4000, true}, Case{250, 250, false}}) {
    // The estimate from the positions is 2 x 91,125 = 182,250 cells here, far above 4000 and 250,
    // so it does not interfere with the rule under test.
    Model model;
    model.boxCells = c.boxCells;
    created(model, prefix());
    EXPECT_EQ(sph_fluid_solver->cells(), c.cells);
    EXPECT_EQ(sph_fluid_solver->cellsFromParticles(), c.fromParticles);
    EXPECT_FALSE(sph_fluid_solver->cellsGrowOnDemand());
    gpu_sph_fluid_destroy_();
  }
  // All particles in one point: two cells, grown on demand.
  Model point;
  // With no extent the cloud spans one cell per axis, and the position estimate falls to 2 x 1 =
  // 2. Now it does lower the capacity, which is why the solver must be allowed to grow its cells.
  for (int32_t i = 0; i < point.n; ++i) {
    for (int k = 0; k < 3; ++k) point.coord[4 * i + k] = 0.5f;
  }
  created(point, prefix());
  EXPECT_EQ(sph_fluid_solver->cells(), 2u);
  EXPECT_TRUE(sph_fluid_solver->cellsGrowOnDemand());
}

TEST_F(SolverFrame, BoundarySetFromFaceTypesAndSymmetryPlanes) {
  struct Case {
    int32_t n;
    std::array<int32_t, 6> faces;
    int32_t symmetry;
    bool mirror;
    uint32_t capacity;
  };
  // The capacities fit one entry per 100 particles, rounded down but at least 1: 99 gives 1, 250
  // gives 2, 1000 gives 10. Face types 1 and 3 are mirrors and type 2 is not; a symmetry setting
  // alone also sets the boundary, as the last case shows with all faces 0.
  const Case cases[] = {
      {99, {0, 3, 0, 0, 0, 0}, 0, true, 1},   {250, {0, 3, 0, 0, 0, 0}, 0, true, 2},
      {250, {1, 0, 0, 0, 0, 0}, 0, true, 2},  {250, {2, 0, 0, 0, 0, 0}, 0, false, 0},
      {250, {0, 0, 0, 0, 0, 0}, 0, false, 0}, {1000, {0, 0, 0, 0, 0, 0}, 3, true, 10},
  };
  for (const Case& c : cases) {
    Model model(c.n);
    model.faceTypes = c.faces;
    model.symmetry = c.symmetry;
    created(model, prefix());
    EXPECT_EQ(sph_fluid_solver->mirrorBoundarySet(), c.mirror) << c.n << " " << c.faces[0];
    EXPECT_EQ(sph_fluid_solver->boundaryEntries(), c.capacity) << c.n << " " << c.faces[0];
    // The boundary cell array exists only together with a mirror, so code that reads it has to
    // check for one first.
    EXPECT_EQ(sph_fluid_solver->arrays().boundaryCellStart != nullptr, c.mirror);
    gpu_sph_fluid_destroy_();
  }
  // Symmetry in x and y raises the negative lower bounds of those axes to 0
  // and makes their lower faces mirrors.
  for (int precision : {0, 1}) {
    // Symmetry 4 covers x and y only: the lower z bound stays at -3 with face type 0, and the
    // upper bounds are untouched.
    Model model;
    model.symmetry = 4;
    model.precision = precision;
    model.box = {-1, -2, -3, 5, 6, 7};
    created(model, prefix());
    const int32_t* faces = sph_fluid_solver->boundaryFaceTypes();
    EXPECT_EQ(std::vector<int32_t>(faces, faces + 6), (std::vector<int32_t>{1, 1, 0, 0, 0, 0}));
    // The box is held in the precision of the run, and each precision has its own accessor.
    if (precision == 1) {
      const double* b = sph_fluid_solver->boundaryBoxDouble();
      EXPECT_EQ(std::vector<double>(b, b + 6), (std::vector<double>{0, 0, -3, 5, 6, 7}));
    } else {
      const float* b = sph_fluid_solver->boundaryBoxFloat();
      EXPECT_EQ(std::vector<float>(b, b + 6), (std::vector<float>{0, 0, -3, 5, 6, 7}));
    }
    EXPECT_TRUE(sph_fluid_solver->mirrorBoundarySet());
    gpu_sph_fluid_destroy_();
  }
}

// With emitters the first step's window follows the emitter rule: none when
// every particle waits, else up to the last active one with the margin of
// twice the active count (particles of parts that do not emit take part in
// the first step).
TEST_F(SolverFrame, EmitterParticlesStartWithTheEmitterWindow) {
  Model model;
  model.fail[6] = 2;  // particle 7 waits in an emitter
  EXPECT_EQ(created(model, prefix()), "SPH formulation: 101\nEmitter activated\n");
  EXPECT_TRUE(sph_fluid_solver->emitters());
  EXPECT_EQ(sph_fluid_solver->activeParticles(), 1000u);
  // This is the count of active particles, not the position of the last one: particle 1000 is
  // active, yet 999 is expected because particle 7 waits. The window above reaches up to particle
  // 1000 and cannot exceed the model size.
  EXPECT_EQ(sph_fluid_solver->firstActiveParticles(), 999);
  gpu_sph_fluid_destroy_();
  Model waiting;
  std::fill(waiting.fail.begin(), waiting.fail.end(), 2);
  created(waiting, prefix());
  EXPECT_EQ(sph_fluid_solver->activeParticles(), 0u);
  // When every particle waits the count is -1 rather than 0, so callers must not use it as a size
  // unchecked.
  EXPECT_EQ(sph_fluid_solver->firstActiveParticles(), -1);
  gpu_sph_fluid_destroy_();
  Model front;
  std::fill(front.fail.begin() + 10, front.fail.end(), 2);  // 10 active, then waiting
  created(front, prefix());
  // The last active particle is number 10 and the margin is 2 x 10, so the window ends at 30.
  EXPECT_EQ(sph_fluid_solver->activeParticles(), 30u);
  EXPECT_EQ(sph_fluid_solver->firstActiveParticles(), 10);
  gpu_sph_fluid_destroy_();
  Model plain;
  created(plain, prefix());
  EXPECT_FALSE(sph_fluid_solver->emitters());
  EXPECT_EQ(sph_fluid_solver->activeParticles(), 1000u);
}

TEST_F(SolverFrame, CurvesAreUploadedOnlyWhenThereAreAny) {
  Model none;
  created(none, prefix());
  EXPECT_EQ(sph_fluid_solver->curveValues(), 0);
  EXPECT_EQ(sph_fluid_solver->arrays().curveInts, nullptr);
  EXPECT_EQ(sph_fluid_solver->arrays().curveValues, nullptr);
  gpu_sph_fluid_destroy_();
  // Two curves; the last one's last pair is pair 3, so 8 values.
  Model two;
  two.curves = 2;
  // Ten integers belong to each curve, so index 12 is the same entry of the second curve as index
  // 2 is of the first.
  two.curveInts.assign(20, 0);
  two.curveInts[2] = 1;
  two.curveInts[12] = 4;
  two.curveValues = {0, 1, 1, 2, 2, 3, 3, 4};
  created(two, prefix());
  EXPECT_EQ(sph_fluid_solver->curveValues(), 8);
  EXPECT_EQ(read_back<int32_t>(sph_fluid_solver->arrays().curveInts, 20), two.curveInts);
  EXPECT_EQ(read_back<double>(sph_fluid_solver->arrays().curveValues, 8), two.curveValues);
}

// The refusals end the run with exit code 1 (exit 0 would report the
// failure as success).
TEST_F(SolverFrame, UnsupportedModesFormulationsAndDimensionsStop) {
  // The threadsafe style starts the test program anew for each death test and runs this test again
  // up to the statement, instead of continuing in a bare fork of a process that may already have
  // threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = prefix();
  {
    Model model;
    // The message names the number that results from mode and formulation together, 1012, not the
    // 6 set in the model.
    model.gpuMode = 1;
    model.formulation = 6;
    EXPECT_STOP_SAYING(model.create(path), "Unknown sph formulation:1012\n");
  }
  {
    Model model;
    model.formulation = 7;
    EXPECT_STOP_SAYING(model.create(path), "Unknown sph formulation:7\n");
  }
  // These are the formulations accepted in two and three dimensions except 1006, which does run in
  // one. The expected text is a regular expression, hence the escaped parentheses.
  for (int formulation : {1, 4, 6, 101, 1000}) {
    Model model;
    model.dimension = 1;
    model.formulation = formulation;
    EXPECT_STOP_SAYING(model.create(path),
                       "SPH formulation " + std::to_string(formulation) +
                           " has no one-dimensional integration \\(dimension 1\\)");
  }
  // One number below and one above the devices in use; device 0 is accepted through the same table
  // in a later test.
  for (int32_t named : {-1, 5}) {
    Model model;
    model.gpuMode = 3;
    model.deviceList[0] = named;
    EXPECT_STOP_SAYING(model.create(path),
                       "The SPH row of the GPU device table names device " + std::to_string(named));
  }
  {
    Model model;
    EXPECT_STOP_SAYING(model.create(path + "missing/"), "missing/sph\\.info");
  }
}

// A run that stops with a solver in place ends without touching it: no
// timing table, no device frees after the runtime is gone.
TEST_F(SolverFrame, StopWithASolverLeavesItAlone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = prefix();
  Model model;
  // A death test matches only the standard error stream, so standard output is redirected there
  // first. The pattern is anchored at the end: a timing table printed after the formulation line
  // would break the match.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        model.create(path);
        stop_code_(1);
      },
      testing::ExitedWithCode(1), "SPH formulation: 101\n\n?$");
}

TEST_F(SolverFrame, DeviceTableRowNamesAPlannedDevice) {
  Model model;
  model.gpuMode = 3;
  model.deviceList[0] = 0;
  created(model, prefix());
  EXPECT_EQ(sph_fluid_solver->deviceId(), 0);
  EXPECT_NE(info().find("  Using device: 0\n"), std::string::npos);
}

// The patterns must match the complete text, so the order of the rows counts and any extra line
// fails. Only option 2 adds the fragment row, after the integration rows.
TEST_F(SolverFrame, TeardownWritesTheTimingTableWithAndWithoutTheFragmentRow) {
  for (int options : {0, 2}) {
    Model model;
    model.formulation = 1000;
    model.options = options;
    model.historyCount = 6;  // the fragment columns
    model.history.assign(6 * static_cast<size_t>(model.n), 0.0f);
    created(model, prefix());
    // Capturing starts after the creation, so that its messages stay out of the compared text.
    testing::internal::CaptureStdout();
    gpu_sph_fluid_destroy_();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string rows =
        "\n  -{68}\n  MODULE                     TOTAL     COMPUTE        SEND     RECEIVE\n"
        "  -{68}\n SPH +[0-9]+\\.[0-9]{3}\n";
    // A template: %s is replaced by the name of each row, followed by four numeric columns.
    const std::string timer = "  [ ]?%s +[0-9.]+ +[0-9.]+ +[0-9.]+ +[0-9.]+\n";
    std::string names = "";
    for (const char* name : {"Sort", "1st integration step", "Momentum", "2nd integration step"}) {
      names += std::regex_replace(timer, std::regex("%s"), name);
    }
    if (options == 2) names += std::regex_replace(timer, std::regex("%s"), "Fragment research");
    const std::string total = " Total time +[0-9]+\\.[0-9]{3}\n\n";
    EXPECT_TRUE(std::regex_match(out, std::regex(rows + names + total))) << out;
    const std::string file = info();
    const size_t at = file.find("[ SPH TIMING INFO ]\n");
    ASSERT_NE(at, std::string::npos) << file;
    // The heading with its line break is 20 characters long; everything after it to the end of the
    // file must be the same table as on the screen.
    EXPECT_TRUE(std::regex_match(file.substr(at + 20), std::regex(rows + names + total))) << file;
    EXPECT_EQ(file.find("Fragment research") != std::string::npos, options == 2);
  }
}

TEST_F(SolverFrame, TeardownPrintsTheScreenTableWhenTheFileIsGone) {
  Model model;
  created(model, prefix());
  // Without its folder sph.info can no longer be opened at teardown. The screen table must still
  // appear, and the file must not come back.
  std::filesystem::remove_all(folder_);
  testing::internal::CaptureStdout();
  gpu_sph_fluid_destroy_();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" Total time"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(prefix() + "sph.info"));
  std::filesystem::create_directories(folder_);
}

TEST_F(SolverFrame, MemoryEstimate) {
  // 4·(53 N + 2 C) bytes in whole MB, at least 1, in 64 bits.
  EXPECT_EQ(SPHFluidSolver::memoryEstimateMB(1000, 4000, 4000, 4000, 4000), 1u);
  // 4 x (5,300,000 + 800,000) = 24,400,000 bytes, or 23.3 MB, cut to 23. The 1000 particles above
  // need only 244,000 bytes and get the minimum of 1.
  EXPECT_EQ(SPHFluidSolver::memoryEstimateMB(100000, 400000, 400000, 400000, 400000), 23u);
  // 7.32e9 bytes exceed 32 bits: the right answer is 6980 MB, while a wrapped product would give
  // 2884.
  const uint64_t n = 30000000;
  EXPECT_EQ(SPHFluidSolver::memoryEstimateMB(n, 4 * n, 4 * n, 4 * n, 4 * n),
            static_cast<uint32_t>(4 * (53 * n + 8 * n) / (1u << 20)));
  EXPECT_EQ(SPHFluidSolver::memoryEstimateMB(0, 0, 0, 0, 0), 1u);

  int32_t total = 5;
  // The entry adds to the caller's total instead of setting it: 5 stays 5 without a solver,
  // becomes 6 with one of 1 MB, and stays 6 once that solver is gone.
  gpu_sph_fluid_allocated_(total);
  EXPECT_EQ(total, 5);
  Model model;
  created(model, prefix());
  gpu_sph_fluid_allocated_(total);
  EXPECT_EQ(total, 6);
  testing::internal::CaptureStdout();
  gpu_sph_fluid_destroy_();
  testing::internal::GetCapturedStdout();
  gpu_sph_fluid_allocated_(total);
  EXPECT_EQ(total, 6);
}

TEST_F(SolverFrame, EntriesWithoutAnInstanceChangeNothing) {
  int32_t total = 3;
  testing::internal::CaptureStdout();
  gpu_sph_fluid_destroy_();
  gpu_sph_fluid_allocated_(total);
  gpu_sph_dump_increments_("unused");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(total, 3);
  EXPECT_FALSE(std::filesystem::exists("kestrom_state_sph1.bin"));
  EXPECT_FALSE(std::filesystem::exists(prefix() + "sph.info"));
}

// Each call adds one 4-byte integer behind the previous one, so two calls leave the same four
// bytes twice; the name passed in has no effect on the file.
TEST_F(SolverFrame, TwoStateDumpIncrementsLeaveEightBytes) {
  Model model;
  created(model, prefix());
  gpu_sph_dump_increments_("ignored");
  gpu_sph_dump_increments_("ignored");
  const std::string bytes = read("kestrom_state_sph1.bin");
  ASSERT_EQ(bytes.size(), 8u);
  const unsigned char expected[4] = {0x68, 0x05, 0x02, 0x00};  // 132456, little-endian
  for (int k = 0; k < 8; ++k) EXPECT_EQ(static_cast<unsigned char>(bytes[k]), expected[k % 4]);
}

// The model switches on the optional arrays together (mirror boundary, history, fragments,
// curves), so that their release is covered in both precisions.
TEST_F(SolverFrame, DestroyReleasesEveryBlockAndTheCache) {
  for (int formulation : {1000, 1006}) {
    for (int precision : {0, 1}) {
      Model model;
      model.formulation = formulation;
      model.precision = precision;
      model.faceTypes = {3, 0, 0, 0, 0, 0};
      model.options = 2;
      model.historyCount = 6;  // the fragment columns
      model.history.assign(6 * static_cast<size_t>(model.n), 0.0f);
      model.curves = 1;
      model.curveInts.assign(10, 0);
      model.curveValues = {0, 0, 1, 1};
      model.curveInts[2] = 1;
      created(model, prefix());
      // Shows that the counter does register the solver's memory; otherwise the zeros after the
      // teardown would prove nothing.
      EXPECT_GT(alloct::getAllocatedSize(alloct::kDevice), 0u);
      testing::internal::CaptureStdout();
      gpu_sph_fluid_destroy_();
      testing::internal::GetCapturedStdout();
      EXPECT_EQ(sph_fluid_solver, nullptr);
      EXPECT_EQ(alloct::getAllocatedSize(alloct::kDevice), 0u);
      EXPECT_EQ(alloct::getAllocatedSize(alloct::kPinned), 0u);
      EXPECT_EQ(alloct::getAllocatedSize(alloct::kPaged), 0u);
    }
  }
}

}  // namespace
