// The 2-D SPH solver shell over hand-filled models: construction (device,
// counts, every device array with the derived initial state), its
// refusals, "sph.info" with the banner and the timing table, the memory
// estimate and the entry points' lifecycle.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <random>
#include <regex>

#include "sph/sph_step.h"
#include "sph/twod/sph_2D.h"
#include "sph2d_fixture.h"
#include "support/scratch_run.h"

namespace {

using namespace sph_test;
using namespace sph2d_test;

// Allocated bytes of a device block (0 when it is not in the list).
uint64_t allocated_bytes(const void* pointer) {
  // The list is searched by address alone. An entry of size 0 counts as released, which is how the
  // teardown test tells freed blocks from live ones.
  for (const alloct::MemoryPtr& block : alloct::list_device_ptr) {
    if (block.pointer == pointer && block.size > 0) return block.size;
  }
  return 0;
}

// A live block of `bytes`, rounded up to the 512-byte alignment of the list.
bool holds(const void* pointer, uint64_t bytes) {
  const uint64_t size = allocated_bytes(pointer);
  // A planned length of zero may have no block at all or one minimal 512-byte block. Otherwise the
  // size must be the rounded-up one: 4000 bytes are accepted as 4000 to 4511, which takes in 4096.
  return bytes == 0 ? size <= 512 : size >= bytes && size < bytes + 512;
}

TEST_F(Sph2dSolver, ConstructionAllocatesEveryArrayAndZeroesTheMarkedOnes) {
  Plane model;
  model.create(prefix());
  ASSERT_NE(sph_2D_solver, nullptr);
  const SPH2DSolver& s = *sph_2D_solver;
  // With boxCells = -1 the tables start at four cells a particle: 4 * 16 = 64.
  EXPECT_EQ(s.cells(), 4u * 16u);
  EXPECT_TRUE(s.automaticCells());
  EXPECT_FLOAT_EQ(s.gridCellSize(), 0.2f);
  // Collects the addresses so that two slots of the plan sharing one block would fail the insert
  // below.
  std::set<const void*> seen;
  for (const SPH2DPlannedArray& row : sph_2d_memory_plan()) {
    // Each row of the plan names its array by a pointer to member, so an array added to the plan
    // is covered here without a change to the test.
    const void* p = s.arrays().*row.slot;
    const uint64_t count = s.plannedLength(row.length);
    ASSERT_NE(p, nullptr) << row.name;
    EXPECT_TRUE(seen.insert(p).second) << row.name;
    // Elements of the plan are counted as 4 bytes each, floats and integers alike.
    EXPECT_TRUE(holds(p, 4 * count)) << row.name;
    if (row.zeroed) {
      // Read as integers, so the check is on the bits: a float -0.0 would not pass as zeroed.
      const std::vector<uint32_t> values = read_back<uint32_t>(p, count);
      EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](uint32_t v) { return v == 0; }))
          << row.name;
    }
  }
  // Lengths for n = 16: 3 * 16 = 48 and 6 * 16 = 96. The part table depends on the two parts
  // instead, with 104 / 2 = 52 values to a part.
  EXPECT_EQ(s.plannedLength(SPH2DLength::k3N), 48u);
  EXPECT_EQ(s.plannedLength(SPH2DLength::k6N), 96u);
  EXPECT_EQ(s.plannedLength(SPH2DLength::kParts), 104u);
  // The box stays at zero after construction; calculateDomain has not run yet.
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(s.boxMin()[k], 0.0f);
    EXPECT_EQ(s.boxMax()[k], 0.0f);
  }
}

TEST_F(Sph2dSolver, WithAMirrorPlaneParticlesWithoutAStoredGhostAreMarked) {
  // The device marks: a ghost's source, 0 for an ordinary particle that has
  // a stored ghost (particle 2), -1 for one that has none.
  Plane model;
  // A nonzero symmetry switches the marking on; with the default 0 the ghost column is uploaded as
  // it stands, as the next test checks.
  model.symmetry = 2;
  model.create(prefix());
  std::vector<int32_t> expected(model.ghost);
  // Index 1 is particle 2, the source of the ghosts at indices 5, 10 and 15, so it keeps its 0.
  // The twelve other ordinary particles become -1.
  for (int32_t i = 0; i < model.n; ++i)
    if (model.ghost[static_cast<size_t>(i)] == 0 && i != 1) expected[static_cast<size_t>(i)] = -1;
  EXPECT_EQ(device<int32_t>(&SPH2DDeviceArrays::ghostFlag, static_cast<uint64_t>(model.n)),
            expected);
}

TEST_F(Sph2dSolver, ConstructionUploadsTheModelAndItsDerivedInitialState) {
  // A restart changes one array only among those checked: the current energy comes from the
  // model's eint instead of the derived start value.
  for (int32_t restart : {0, 1}) {
    Plane model;
    model.restart = restart;
    model.create(prefix());
    using A = SPH2DDeviceArrays;
    const auto n = static_cast<uint64_t>(model.n);
    // The current arrays and their start-of-step twins must hold the same upload.
    for (auto slot : {&A::pos, &A::posStart}) EXPECT_EQ(device(slot, 4 * n), model.coord);
    for (auto slot : {&A::vel, &A::velStart}) EXPECT_EQ(device(slot, 4 * n), model.velo);
    for (auto slot : {&A::rho, &A::rhoStart}) EXPECT_EQ(device(slot, n), model.density);
    EXPECT_EQ(device(&A::pressure, n), model.pres);
    EXPECT_EQ(device<int32_t>(&A::ghostFlag, n), model.ghost);  // no mirror plane
    EXPECT_EQ(device<int32_t>(&A::state, n), model.fail);
    // The part numbers arrive unchanged because the two property records differ; equal records
    // would be merged, see FillRowsWithEqualRecordsShareTheirMaterial.
    EXPECT_EQ(device<int32_t>(&A::partIndex, n), model.geo);
    EXPECT_EQ(device(&A::historyDev, 4 * n), model.history);
    EXPECT_EQ(device(&A::partTable, 2 * kRow), model.prop);

    const auto volume = device(&A::volume, n);
    EXPECT_EQ(device(&A::volumeStart, n), volume);
    const auto sound = device(&A::soundSpeed, n);
    const auto light = device(&A::lightTime, n);
    const auto energy = device(&A::energy, n);
    const auto start = device(&A::energyStart, n);
    const auto conserved = device(&A::conserved, 4 * n);
    EXPECT_EQ(device(&A::conservedStart, 4 * n), conserved);
    double sums[4] = {}, expected[4] = {};
    for (uint64_t i = 0; i < n; ++i) {
      const bool explosive = model.geo[i] == 2;
      // The fourth velocity component carries the mass.
      const double m = model.velo[4 * i + 3];
      const double rho0 = explosive ? 2000.0 : 1000.0;
      // The table gives energy per volume and the solver keeps it per mass: 8.0e9 / 2000 = 4.0e6
      // for the explosive, nothing for the water-like part.
      const double e0 = explosive ? 8.0e9 / 2000.0 : 0.0;
      EXPECT_NEAR(volume[i], m / model.density[i], 1e-6 * volume[i]) << i;
      // The speed is sqrt(K / rho0) with the part's reference density, not the particle's own:
      // 1500 for part 1 and about 1060.7 for part 2.
      EXPECT_NEAR(sound[i], std::sqrt(2.25e9 / rho0), 1e-6 * sound[i]) << i;
      const double dx = model.coord[4 * i] - model.coord[4];
      const double dy = model.coord[4 * i + 1] - model.coord[5];
      // Lighting time is the distance to the detonation point over the detonation speed, plus the
      // detonation time. Particle index 3 lies 0.2 away: 0.2 / 8000 + 1.0e-5 = 3.5e-5.
      const double lit = explosive ? std::hypot(dx, dy) / 8000.0 + 1.0e-5 : 0.0;
      // For a particle that is not explosive the tolerance shrinks to 0 with the expected value,
      // so its time must be exactly 0.
      EXPECT_NEAR(light[i], lit, 1e-6 * lit) << i;
      EXPECT_NEAR(start[i], e0, 1e-6 * e0) << i;
      EXPECT_EQ(energy[i], restart != 0 ? model.eint[i] : start[i]) << i;
      // Mass, the two in-plane momenta and the energy. The energy term uses e0 on a restart too,
      // although the energy array then holds eint.
      const double q[4] = {m, m * model.velo[4 * i], m * model.velo[4 * i + 1], m * e0};
      for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(conserved[4 * i + k], q[k], 1e-6 * std::abs(q[k])) << i << " " << k;
        sums[k] += conserved[4 * i + k];
        expected[k] += q[k];
      }
    }
    // The explosive particle at its detonation point lights at P[17].
    EXPECT_EQ(light[1], 1.0e-5f);
    EXPECT_EQ(light[0], 0.0f);
    EXPECT_EQ(start[0], 0.0f);
    // The conserved sums: mass, momentum and the explosives' energy.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(sums[k], expected[k], 1e-6 * std::abs(expected[k]));
    // Ends this pass's solver before the next pass creates its own.
    gpu_sph_2d_destroy_();
  }
}

// The device material of a particle is the first fill row whose property
// record equals its own row's bit for bit: rows 1 and 3 are one material,
// row 2 (another density) and row 4 (row 1 with another h) stay their own.
TEST_F(Sph2dSolver, FillRowsWithEqualRecordsShareTheirMaterial) {
  Plane model;
  model.parts = 4;
  model.prop.assign(static_cast<size_t>(kRow) * 4, 0.0f);
  for (int p = 0; p < 4; ++p) {
    // Row 2 differs from row 1 in the density alone and row 4 in entry 7 alone, so one differing
    // value is enough to keep a material apart.
    float* row = model.prop.data() + kRow * p;
    row[0] = p == 1 ? 2000.0f : 1000.0f;
    row[1] = 2.25e9f;
    row[7] = p == 3 ? 0.2f : 0.1f;  // the row's smoothing length
  }
  // Material numbers count from 1, like the part numbers: row 3 maps to 1 because row 1 is the
  // first equal record.
  const int32_t material_of_row[4] = {1, 2, 1, 4};
  for (int32_t i = 0; i < model.n; ++i) model.geo[i] = 1 + i % 4;
  model.create(prefix());
  const auto material =
      device<int32_t>(&SPH2DDeviceArrays::partIndex, static_cast<uint64_t>(model.n));
  for (int32_t i = 0; i < model.n; ++i)
    EXPECT_EQ(material[i], material_of_row[model.geo[i] - 1]) << i;
  // Only the particles' indices are redirected. The table keeps its four rows as given, so the
  // numbering of the rows does not shift.
  EXPECT_EQ(device(&SPH2DDeviceArrays::partTable, 4 * kRow), model.prop);
}

TEST_F(Sph2dSolver, CellTablesFromTheBoxOrFromTheParticles) {
  struct Case {
    int32_t box;
    uint32_t cells;
    bool automatic;
  };
  // A negative box count means automatic tables sized from the particles, a positive one is taken
  // as the fixed capacity, and 0 still gets one cell.
  for (const Case c : {Case{-1, 64, true}, Case{1000, 1000, false}, Case{0, 1, false}}) {
    Plane model;
    model.boxCells = c.box;
    model.create(prefix());
    EXPECT_EQ(sph_2D_solver->cells(), c.cells) << c.box;
    EXPECT_EQ(sph_2D_solver->automaticCells(), c.automatic) << c.box;
    EXPECT_TRUE(holds(sph_2D_solver->arrays().cellStart, 4ull * c.cells)) << c.box;
    gpu_sph_2d_destroy_();
  }
}

TEST_F(Sph2dSolver, ScalarsAreCopiedAtTheCall) {
  Plane model;
  model.create(prefix());
  // The entry point receives addresses of these members. Changing them after the call shows that
  // the solver reads its own copies.
  model.n = 3;
  model.boxCells = 7;
  model.support = 9.0f;
  model.formulation = 1;
  EXPECT_EQ(sph_2D_solver->particles(), 16);
  EXPECT_EQ(sph_2D_solver->cells(), 64u);
  EXPECT_FLOAT_EQ(sph_2D_solver->gridCellSize(), 0.2f);
  EXPECT_EQ(sph_2D_solver->formulationNumber(), 1000);
}

TEST_F(Sph2dSolver, MemoryEstimateIn64BitsAndMegabytes) {
  struct Case {
    uint64_t n, cells;
    uint32_t mb;
  };
  // The figures fit 212 bytes a particle and 8 a cell. The last case gives 5.3e9 + 0.8e9 = 6.1e9
  // bytes, or 5817.4 MB of 2^20 bytes, reported as 5817. Small and empty models report at least 1.
  for (const Case c : {Case{10, 40, 1}, Case{0, 0, 1}, Case{1 << 20, 0, 212},
                       // 212 n wraps in 32 bits from 20 million particles on.
                       Case{25'000'000, 100'000'000, 5817}}) {
    EXPECT_EQ(SPH2DSolver::memoryEstimateMB(c.n, c.cells), c.mb) << c.n;
  }
  // The call adds to its argument: 5 stays 5 without a solver, becomes 6 with a 1 MB solver, and
  // is left alone again after the destroy.
  int32_t total = 5;
  gpu_sph_2d_allocated_(total);
  EXPECT_EQ(total, 5);
  Plane model(10);
  model.create(prefix());
  gpu_sph_2d_allocated_(total);
  EXPECT_EQ(total, 6);
  std::FILE* file = std::tmpfile();
  EXPECT_EQ(sph_2D_solver->printAllocatedSize(file), 1u);
  // The stream must be repositioned between writing and reading.
  std::rewind(file);
  char text[64] = {};
  // The two lines have 17 and 16 characters. Reading one byte less than the zeroed buffer keeps
  // the text terminated.
  EXPECT_EQ(std::fread(text, 1, sizeof text - 1, file), 33u);
  std::fclose(file);
  EXPECT_STREQ(text, " Used GPU memory\n  SPH:     1 MB\n");
  gpu_sph_2d_destroy_();
  gpu_sph_2d_allocated_(total);
  EXPECT_EQ(total, 6);
}

TEST_F(Sph2dSolver, BannerPerDimensionAndFormulation) {
  struct Case {
    int32_t dimension, formulation;
    const char* module;
    const char* line;
  };
  const Case cases[] = {
      {2, 1000, "  KESTROM SPH 2D module activated\n\n", "  Solid SPH formulation\n\n"},
      {1, 1, "  KESTROM SPH 1D module activated\n\n", "  Classic SPH formulation\n\n"},
      {3, 2, "  KESTROM SPH 3D module activated\n\n", "  MultiFluid SPH formulation\n\n"},
      {2, 3, "  KESTROM SPH 2D module activated\n\n", "  Godunov SPH formulation\n\n"},
      {2, 4, "  KESTROM SPH 2D module activated\n\n", "  Renormalized Classic formulation\n\n"},
      {2, 5, "  KESTROM SPH 2D module activated\n\n", "  Surface tension formulation\n\n"},
      {2, 10, "  KESTROM SPH 2D module activated\n\n", "  ALE-SPH formulation\n\n"},
      {2, 101, "  KESTROM SPH 2D module activated\n\n", "  Symplectic SPH formulation\n\n"},
      {4, 6, "", ""},
  };
  for (const Case& c : cases) {
    Plane model;
    model.dimension = c.dimension;
    model.formulation = c.formulation;
    model.create(prefix());
    // The whole text is compared, so nothing may remain of an earlier pass, whose destroy appends
    // a timing table. The last case has an unknown dimension and formulation: the headings stay
    // and their lines are left out.
    EXPECT_EQ(info(), std::string("[ SPH MODULE ]\n\n") + c.module + "[ SPH FORMULATION ]\n\n" +
                          c.line + "[ GPU DEVICE(S) IN USE ]\n\n  Using device: 0\n\n")
        << c.dimension << " " << c.formulation;
    gpu_sph_2d_destroy_();
  }
}

TEST_F(Sph2dSolver, TeardownAppendsTheTimingTableAndDestroyTwiceIsHarmless) {
  Plane model;
  model.create(prefix());
  const std::string banner = info();
  // The addresses are saved as integers beforehand, because the solver that holds them is gone
  // after the destroy.
  const std::vector<uint64_t> before = [] {
    std::vector<uint64_t> sizes;
    for (const SPH2DPlannedArray& row : sph_2d_memory_plan())
      sizes.push_back(reinterpret_cast<uint64_t>(sph_2D_solver->arrays().*row.slot));
    return sizes;
  }();
  // The capture spans both destroys and the timer call without a solver: the table goes to
  // sph.info and nothing to standard output.
  testing::internal::CaptureStdout();
  gpu_sph_2d_destroy_();
  gpu_sph_2d_destroy_();
  gpu_sph_2d_timer_result_();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(sph_2D_solver, nullptr);
  for (uint64_t p : before) EXPECT_EQ(allocated_bytes(reinterpret_cast<void*>(p)), 0u);
  const std::string text = info();
  // The banner must still open the file, so the table is appended and does not overwrite it.
  ASSERT_EQ(text.rfind(banner, 0), 0u);
  const std::string dashes = "  " + std::string(68, '-') + "\n";
  const std::string row = "[0-9]+\\.[0-9]{3}";
  // The repeat counts fill each name, with its indent, to 24 characters: 2 + 3 + 19 for SPH, 3 + 4
  // + 17 for sort. At least one more space of number padding follows. SPH and the total have one
  // number, the phases four.
  const std::regex table(
      "\\[ SPH TIMING INFO \\]\n\n" + dashes +
      "  MODULE                     TOTAL     COMPUTE        SEND     RECEIVE\n" + dashes +
      "  SPH {19} +" + row + "\n" + "   sort {17} +" + row + "  +" + row + "  +" + row + "  +" +
      row + "\n" + "   density {14} +" + row + "  +" + row + "  +" + row + "  +" + row + "\n" +
      "   momentum {13} +" + row + "  +" + row + "  +" + row + "  +" + row + "\n" +
      "   integration {10} +" + row + "  +" + row + "  +" + row + "  +" + row + "\n" +
      "  Total time {12} +" + row + "\n\n");
  EXPECT_TRUE(std::regex_match(text.substr(banner.size()), table)) << text.substr(banner.size());
}

TEST_F(Sph2dSolver, TimingTableOnStandardOutputWithoutHeader) {
  Plane model;
  model.create(prefix());
  testing::internal::CaptureStdout();
  // The header switch is passed by address, and 0 leaves out the title and column lines. The
  // phases are then indented by two spaces, not three as in sph.info.
  const int header = 0;
  const float total = sph_2D_solver->printTimerResult(0, &header);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_GE(total, 0.0f);
  EXPECT_EQ(out.rfind("  SPH                   ", 0), 0u) << out;
  EXPECT_NE(out.find("\n  sort                 "), std::string::npos) << out;
  EXPECT_NE(out.find("\n  integration          "), std::string::npos) << out;
  EXPECT_EQ(out.find("MODULE"), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - 2), "\n\n");
}

TEST_F(Sph2dSolver, TheRequestedDeviceIsMadeCurrentAndNamed) {
  // Two devices are set up and device 0 is made current first, so finding device 1 current
  // afterwards can only come from the construction.
  hostdev::reset_all(2);
  gpu_api::resetForTesting();
  ASSERT_EQ(cudaSetDevice(0), cudaSuccess);
  Plane model;
  model.requested = 1;
  model.create(prefix());
  int current = -1;
  ASSERT_EQ(cudaGetDevice(&current), cudaSuccess);
  EXPECT_EQ(sph_2D_solver->deviceId(), 1);
  EXPECT_EQ(current, 1);
  EXPECT_NE(info().find("  Using device: 1\n"), std::string::npos);
}

TEST_F(Sph2dSolver, RefusesStatesWithoutFiniteVolumesOrSoundSpeeds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = prefix();
  struct Case {
    const char* what;
    void (*spoil)(Plane&);
    const char* says;
  };
  // The messages count particles and rows from 1, so density[5] is reported as particle 6. Source
  // 6 is refused because index 5 is itself a ghost, source 17 because there are 16 particles, and
  // part row 3 because there are two.
  const Case cases[] = {
      {"rho0 0", [](Plane& m) { m.prop[kRow] = 0.0f; }, "part row 2: the reference density 0"},
      {"negative K", [](Plane& m) { m.prop[1] = -1.0f; }, "part row 1: the bulk modulus -1"},
      {"zero density", [](Plane& m) { m.density[5] = 0.0f; }, "particle 6: the density 0"},
      {"zero mass", [](Plane& m) { m.velo[4 * 4 + 3] = 0.0f; }, "particle 5: the mass 0"},
      {"part row", [](Plane& m) { m.geo[2] = 3; }, "particle 3: its part row 3"},
      {"ghost of a ghost", [](Plane& m) { m.ghost[7] = 6; }, "particle 8: its symmetry source 6"},
      {"ghost source", [](Plane& m) { m.ghost[7] = 17; }, "particle 8: its symmetry source 17"},
  };
  for (const Case& c : cases) {
    // Each case spoils a fresh model, so just one fault is present and the message can be tied to
    // it.
    Plane model;
    c.spoil(model);
    EXPECT_STOP_SAYING(model.create(path), c.says) << c.what;
  }
  // A removed particle is not checked.
  Plane removed;
  // The same zero density stopped the run above; here the state 1 exempts the particle.
  removed.fail[5] = 1;
  removed.density[5] = 0.0f;
  removed.create(path);
  EXPECT_NE(sph_2D_solver, nullptr);
}

TEST_F(Sph2dSolver, ARunWithoutASolverStopsWithANumberedMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // No solver exists in this test. One small array stands for the many pointer arguments, since
  // the call has to stop before working on them.
  float f[8] = {};
  int32_t i[2] = {};
  EXPECT_STOP_SAYING(gpu_sph_2d_run_(f, f, f, f, f, f, f, i, i, f, f, f, f, 1e-6f, 1e-6f, f, 0.0f,
                                     0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0),
                     "before the 2-D SPH solver was created");
}

// The derived arrays do not depend on the thread count.
TEST_F(Sph2dSolver, DerivedArraysBitwiseAtOneAndEightThreads) {
  std::vector<std::vector<float>> runs;
  for (int threads : {1, 8}) {
    omp_set_num_threads(threads);
    Plane model(40000);
    // Seeded anew in each pass, so both thread counts get the same model. The factors from 0.5 to
    // 1.5 also scale the masses and keep them positive, as the construction requires.
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> u(0.5f, 1.5f);
    for (auto& v : model.velo) v *= u(gen);
    model.create(prefix());
    std::vector<float> all;
    using A = SPH2DDeviceArrays;
    for (auto slot : {&A::volume, &A::soundSpeed, &A::lightTime, &A::energy}) {
      const auto v = device(slot, 40000);
      all.insert(all.end(), v.begin(), v.end());
    }
    const auto q = device(&A::conserved, 160000);
    all.insert(all.end(), q.begin(), q.end());
    runs.push_back(std::move(all));
    gpu_sph_2d_destroy_();
  }
  // The thread count set in the loop outlives the test, so it is put back to the number of
  // processors.
  omp_set_num_threads(omp_get_num_procs());
  // The 320000 values of each run are compared without a tolerance.
  EXPECT_TRUE(runs[0] == runs[1]);
}

}  // namespace
