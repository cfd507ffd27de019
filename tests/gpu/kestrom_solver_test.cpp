// The GPU driver on the host device: the element split and peer pairing,
// device planning with its gpu.info sections and device resets, the memory
// check and its reports, the console lines with the log off, the
// coordinate upload and the teardown.
#include "gpu/kestrom_solver.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "gpu/conjugate_gradient.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_api_test_support.h"
#include "gpu/time_integration.h"
#include "gpu/vaa.h"
#include "gpu_entry.h"

namespace {

using gpu_split::elementSlices;
using gpu_split::elementWeights;

constexpr const char* kHost0 = "Host device 0 (CPU emulation)";

std::array<int32_t, 70> emptyTable() {
  std::array<int32_t, 70> t;
  t.fill(-1);
  return t;
}

// ---- Element split --------------------------------------------------------------------

TEST(ElementSplit, EqualSplitWhenHalfFitsTheSmallerGpu) {
  // 1000 / 2 = 500 < 800.
  const std::vector<float> w = elementWeights(1000, {800, 900}, {0, 0});
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0], 0.5f);
  EXPECT_EQ(w[1], 0.5f);
}

TEST(ElementSplit, ProportionalFillAndTenElementsSplitFourAndSix) {
  // 1000 >= 800 on two GPUs and 2000 >= 800 on GPU 0 alone: GPU 0 gives
  // floor(0.9 x 800) = 720 MB (0.36), GPU 1 the remaining 1280 MB (0.64).
  const std::vector<float> w = elementWeights(2000, {800, 3000}, {0, 0});
  ASSERT_EQ(w.size(), 2u);
  EXPECT_FLOAT_EQ(w[0], 0.36f);
  EXPECT_FLOAT_EQ(w[1], 0.64f);
  const auto s = elementSlices(10, w);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].first, 0);
  EXPECT_EQ(s[0].count, 4);
  EXPECT_EQ(s[1].first, 4);
  EXPECT_EQ(s[1].count, 6);
}

TEST(ElementSplit, FreeMemoryCappedAndUnsafeGpuGivesLess) {
  // 130000 / 2 = 65000 < 65536 (the cap), though the GPUs have more.
  EXPECT_EQ(elementWeights(130000, {100000, 100000}, {0, 0}).size(), 2u);
  // 131072 / 2 = 65536 is not below the cap: fill with 90 % of each.
  const auto w = elementWeights(131072, {100000, 100000}, {0, 0});
  EXPECT_FLOAT_EQ(w[0], 90000.0f / 131072.0f);
  // 75 % on a GPU with a run-time limit: 750 of 1000 MB, then the rest.
  const auto u = elementWeights(1000, {1000, 100}, {1, 0});
  ASSERT_EQ(u.size(), 2u);
  EXPECT_FLOAT_EQ(u[0], 0.75f);
  EXPECT_FLOAT_EQ(u[1], 0.09f);  // 90 MB usable: the weights fall short of 1
}

TEST(ElementSplit, GpuWithoutUsableMemoryKeepsItsPlaceWithWeightZero) {
  const auto w = elementWeights(1000, {0, 5000}, {0, 0});
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0], 0.0f);
  EXPECT_EQ(w[1], 1.0f);
  const auto s = elementSlices(7, w);
  EXPECT_EQ(s[0].count, 0);
  EXPECT_EQ(s[1].first, 0);
  EXPECT_EQ(s[1].count, 7);
}

// Every element in exactly one slice, contiguous and in GPU order, for any
// weights (short, over-full, zero, negative, not a number).
TEST(ElementSplit, SlicesCoverEveryElementOnceForAnyWeights) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::vector<float>> weights = {{1.0f},
                                                   {0.5f, 0.5f},
                                                   {0.36f, 0.64f},
                                                   {0.9f, 0.9f},
                                                   {0.1f, 0.1f},
                                                   {0.0f, 1.0f},
                                                   {1.0f, 0.0f},
                                                   {1.0f / 3, 1.0f / 3, 1.0f / 3},
                                                   {0.2f, 0.2f, 0.2f},
                                                   {0.7f, 0.7f, 0.7f},
                                                   {0.25f, 0.25f, 0.25f, 0.25f},
                                                   {0.05f, 0.05f, 0.05f, 0.85f},
                                                   {2.0f, -1.0f, nan, 0.5f},
                                                   {0.0f, 0.0f, 0.0f, 0.0f}};
  for (const auto& w : weights) {
    for (int64_t n = 0; n <= 12; ++n) {
      const auto slices = elementSlices(n, w);
      ASSERT_EQ(slices.size(), w.size());
      int64_t next = 0;
      for (const auto& s : slices) {
        EXPECT_EQ(s.first, next) << "n " << n << ", " << w.size() << " GPUs";
        EXPECT_GE(s.count, 0);
        next = s.first + s.count;
      }
      EXPECT_EQ(next, n) << w.size() << " GPUs";
    }
  }
}

TEST(PeerPairs, PairsOfTwoAndFourElementGpus) {
  std::vector<DevicePlan> plans(4);
  for (int g = 0; g < 4; ++g) plans[static_cast<size_t>(g)].device = g;
  plans[0].peers[0] = 1;
  plans[2].peers[0] = 0;  // not its partner 3: no pair
  EXPECT_EQ(gpu_split::peerPairs(plans, 2), (std::vector<std::pair<int, int>>{{0, 1}}));
  EXPECT_EQ(gpu_split::peerPairs(plans, 4), (std::vector<std::pair<int, int>>{{0, 1}}));
  plans[2].peers[0] = 3;
  EXPECT_EQ(gpu_split::peerPairs(plans, 4), (std::vector<std::pair<int, int>>{{0, 1}, {2, 3}}));
  EXPECT_TRUE(gpu_split::peerPairs(plans, 3).empty());
  EXPECT_TRUE(gpu_split::peerPairs(plans, 1).empty());
}

// ---- The driver on the host device ----------------------------------------------------

class KestromSolverTest : public gpu_test::GpuLayerTest {
 protected:
  // The driver's entry points read the model's counts and switches: every
  // test starts from the defaults, with an empty model database.
  void SetUp() override {
    GpuLayerTest::SetUp();
    db_reset_();
    set_global_defaults_();
  }
  void TearDown() override {
    GpuLayerTest::TearDown();
    db_reset_();
    set_global_defaults_();
  }
  void devices(std::vector<int> memoryMB) {
    hostdev::reset_all(static_cast<int>(memoryMB.size()));
    for (size_t d = 0; d < memoryMB.size(); ++d)
      hostdev::set_memory_quota(static_cast<int>(d), static_cast<std::size_t>(memoryMB[d]) << 20);
  }
  std::unique_ptr<KestromSolver> make(int nodes, int gpus, const std::array<int32_t, 70>& table,
                                      int debug = 0, int logFiles = 1, int device = -1) {
    return std::make_unique<KestromSolver>(nodes, gpus, table.data(), device, 0, debug, 0, 0,
                                           logFiles, "9.8.7", folder_.string() + "/");
  }
  static std::string available(int device, int mb) {
    char line[128];
    std::snprintf(line, sizeof(line), "  Device %d: %5d MB [Host device %d (CPU emulation)]\n",
                  device, mb, device);
    return line;
  }
  static std::string using_(int device) {
    return "  Using device " + std::to_string(device) + " [Host device " + std::to_string(device) +
           " (CPU emulation)]\n";
  }
};

TEST_F(KestromSolverTest, PlansOneGpuAndWritesTheSections) {
  devices({1000, 3000, 2000});
  auto solver = make(0, 1, emptyTable());
  solver->setAndAllocateMemory();
  ASSERT_EQ(solver->gpuCount(), 1u);
  EXPECT_EQ(solver->plans()[0].device, 1);  // the most free memory
  const std::string expected =
      std::string("[ GENERAL INFO ]\n\n") + "  Solver version: 9.8.7\n" +
      "  Couldn't extract driver version.\n\n" + "[ AVAILABLE DEVICES ]\n\n" + available(0, 1000) +
      available(1, 3000) + available(2, 2000) + "\n[ DEVICE(S) IN USE ]\n\n" + using_(1) + "\n" +
      "[ INITIAL MEMORY USAGE ]\n\n";
  EXPECT_EQ(log(), expected);
}

TEST_F(KestromSolverTest, RequestedListCountsAndDuplicatedElementIds) {
  devices({1000, 1000, 1000, 1000});
  auto table = emptyTable();
  table[10] = 2;
  table[11] = 3;
  table[12] = 3;  // counted again as an element GPU
  table[0] = 0;
  auto solver = make(0, 1, table);
  solver->setAndAllocateMemory();
  ASSERT_EQ(solver->gpuCount(), 3u);
  EXPECT_EQ(solver->elementGpuCount(), 3u);
  EXPECT_EQ(solver->plans()[0].device, 2);
  EXPECT_EQ(solver->plans()[1].device, 3);
  EXPECT_EQ(solver->plans()[2].device, 0);
}

TEST_F(KestromSolverTest, DevicesResetByTheirPlannedPosition) {
  devices({1000, 1000, 1000});
  auto table = emptyTable();
  table[10] = 1;
  table[11] = 0;
  auto solver = make(0, 2, table, debug_flags::kDebugLog);
  solver->setAndAllocateMemory();
  const std::string text = log();
  EXPECT_NE(text.find("\n[ DEBUG OPTION(S) ENABLED ]\n\n  - Print debug data log\n\n"),
            std::string::npos);
  // Planned 1, 0: device 0 once, device 1 never, device 2 twice.
  const std::string resets =
      "\n[ DEVICE RESET ]\n\n  cudaDeviceReset() on device 0\n"
      "  cudaDeviceReset() on device 2\n"
      "  cudaDeviceReset() on device 2\n\n[ DEVICE(S) IN USE ]\n\n" +
      using_(1) + using_(0) + "\n";
  EXPECT_NE(text.find(resets), std::string::npos) << text;
  // With debug option 8 the required memory is listed even when it fits.
  EXPECT_NE(text.find("[ REQUIRED GPU MEMORY ]\n\n  Total:                      0 MB\n\n"),
            std::string::npos);
}

TEST_F(KestromSolverTest, ModuleRowNamingAnUnplannedDeviceStops) {
  devices({1000, 1000});
  auto table = emptyTable();
  table[10] = 0;  // element GPU 0 only
  auto solver = make(0, 1, table);
  solver->setAndAllocateMemory();
  EXPECT_EQ(solver->getModuleDevice(kGpuModuleElementProcessing, 0), 0);
  // Free-memory rule: the last planned GPU when it has enough.
  EXPECT_EQ(solver->getModuleDevice(kGpuModuleParticles, 10), 0);
  EXPECT_EQ(solver->getDeviceFromList(1), -1);
  solver.reset();
  // Simulated GPUs all sit on device 0, so a CFD row naming device 1 has no
  // GPU to live on.
  EXPECT_EXIT(
      {
        redirect_screen(path("screen"));
        devices({1000, 1000});
        auto t = emptyTable();
        t[10] = 0;
        t[50] = 1;
        auto simulated = make(0, 2, t, debug_flags::kMultiGpuSimulation);
        simulated->setAndAllocateMemory();
        simulated->getModuleDevice(kGpuModuleCfd, 0);
      },
      testing::ExitedWithCode(1), "");
  // The child's screen starts with the message (a sanitizer build may add its
  // own lines after it at exit).
  const std::string screen = gpu_test::read_text(path("screen"));
  EXPECT_EQ(screen.substr(0, screen.find('\n') + 1),
            " Error: The requested GPU device is not available.\n");
}

TEST_F(KestromSolverTest, ShortMemoryIsReportedAndEndsTheRun) {
  // 1,000,000 nodes: 3,000,000 doubles per array, 12 units of 2 MB, so
  // 4 x 12 = 48 MB of coordinates and forces on the one GPU.
  devices({40});
  EXPECT_EXIT(
      {
        devices({40});
        auto solver = make(1000000, 1, emptyTable());
        solver->createVAA({});
        solver->setAndAllocateMemory();
      },
      testing::ExitedWithCode(1),
      "^ GPU memory allocation error\\. Please check gpu\\.info for information\\.");
  const std::string expected =
      "[ MEMORY ALLOCATION ERROR ]\n\n"
      "  The total amount of required GPU memory exceeds the available memory\n"
      "  for the specific device. If the reported available memory is larger\n"
      "  than the required, but the error still persists, one of the following\n"
      "  reasons might explain the problem:\n\n"
      "  - Another process might have claimed some memory while this simulation was still "
      "initializing.\n"
      "  - The reported amount of required memory (below) is an approximation and not 100% "
      "accurate.\n"
      "  - For TCC-enabled multi-GPU systems, the solver reserves some memory (0 MB) for each "
      "device.\n"
      "    This is due to prevent the CUDA context from failing when starting additional "
      "simulations.\n\n"
      "  Required GPU memory:\n"
      "    General:                   48 MB\n"
      "    Total:                     48 MB\n\n"
      "  Free GPU memory:\n"
      "    Total:                     40 MB\n\n";
  const std::string text = log();
  ASSERT_GE(text.size(), expected.size());
  EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
}

TEST_F(KestromSolverTest, EnoughMemoryWithDebugLogListsTheRequiredTableAndUsage) {
  devices({100, 100});
  auto solver = make(1000000, 1, emptyTable(), debug_flags::kDebugLog);
  solver->createVAA({});
  solver->setAndAllocateMemory();
  EXPECT_EQ(solver->getAllocatedSize(), 48u);
  const std::string text = log();
  EXPECT_NE(text.find("[ REQUIRED GPU MEMORY ]\n\n"
                      "  General:                   48 MB\n"
                      "  Total:                     48 MB\n\n"
                      "[ INITIAL MEMORY USAGE ]\n\n"
                      "  General:                   48 MB [device 0]\n"
                      "  Vulnerability analysis:     0 MB [device 0]\n"
                      "  Total:                     48 MB\n"),
            std::string::npos)
      << text;
  solver.reset();
  // The coordinate and force arrays are given back with the driver.
  EXPECT_EQ(hostdev::live_allocations(), 0u);
  EXPECT_EQ(alloct::getAllocatedSize(alloct::kPinned), 0u);
  EXPECT_EQ(alloct::getAllocatedSize(alloct::kPaged), 0u);
  const std::regex timing(
      "\n\\[ GPU TIMING INFO \\]\n\n"
      "  -{68}\n"
      "  MODULE                     TOTAL     COMPUTE        SEND     RECEIVE\n"
      "  -{68}\n"
      "  General                 +[0-9]+\\.[0-9]{3}\n"
      "   get/set              ( +[0-9]+\\.[0-9]{3}){4}\n"
      "   forces               ( +[0-9]+\\.[0-9]{3}){4}\n"
      "  Vulnerable analysis     +[0-9]+\\.[0-9]{3}\n"
      "   timer                ( +0\\.000){4}\n"
      "  Total time              +[0-9]+\\.[0-9]{3}\n\n$");
  EXPECT_TRUE(std::regex_search(log(), timing)) << log();
}

TEST_F(KestromSolverTest, LogOffShowsTheDevicesOnTheConsoleOnly) {
  devices({1000});
  testing::internal::CaptureStdout();
  auto solver = make(0, 1, emptyTable(), 0, 0);
  solver->setAndAllocateMemory();
  solver.reset();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, std::string(70, ' ') + "\r Using device [" + kHost0 + "]\n\n");
  EXPECT_FALSE(std::filesystem::exists(path("gpu.info")));
}

TEST_F(KestromSolverTest, SimulatedGpusRepeatTheFirstPlannedDevice) {
  devices({1000, 2000});
  auto solver = make(100000, 3, emptyTable(), debug_flags::kMultiGpuSimulation);
  solver->createVAA({});
  solver->setAndAllocateMemory();
  ASSERT_EQ(solver->gpuCount(), 3u);
  for (const DevicePlan& plan : solver->plans()) EXPECT_EQ(plan.device, 1);
  EXPECT_NE(log().find(using_(1) + using_(1) + using_(1) + "\n"), std::string::npos);
  // 300,000 doubles (2.4 MB): two 2-MB units per array, 8 MB per GPU, an
  // equal share each.
  EXPECT_NE(log().find("  General:                   24 MB [device 1 (33%), 1 (33%), 1 (33%)]\n"),
            std::string::npos)
      << log();
}

TEST_F(KestromSolverTest, MovedCoordinateArrayIsLockedAgainAtItsNewAddress) {
  devices({1000});
  auto solver = make(4, 1, emptyTable());
  solver->createVAA({});
  solver->setAndAllocateMemory();
  std::vector<double> first(12, 1.0);
  std::vector<double> moved(12, 2.0);
  solver->setInitCoord(first.data());
  EXPECT_TRUE(alloct::pageLockedFindPtr(first.data()));
  solver->setInitCoord(moved.data());
  EXPECT_FALSE(alloct::pageLockedFindPtr(first.data()));
  EXPECT_TRUE(alloct::pageLockedFindPtr(moved.data()));
  EXPECT_FALSE(getPendingTermination());
  solver.reset();
  EXPECT_TRUE(alloct::list_page_locked.empty());
  EXPECT_EQ(hostdev::live_allocations(), 0u);
}

TEST_F(KestromSolverTest, OperationsOfMissingModulesDoNothing) {
  devices({1000});
  auto solver = make(4, 1, emptyTable());
  // Before the set-up: no worker, no buffer.
  std::vector<double> x(12, 0.0);
  solver->setInitCoord(x.data());
  solver->runContactSync();
  solver->runContactPre({});
  solver->runVAA({});
  solver->runCFD({});
  solver->setContactActiveList(nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(alloct::list_page_locked.empty());
  solver->setAndAllocateMemory();
  solver->runParticles({});
  solver->runPolygonSetup({});
  solver->runContact({});
  EXPECT_FALSE(getPendingTermination());
}

// ---- The nodal modules ----------------------------------------------------------------

// Two nodes, each its own level-1 free node, no augmentation or merge entry.
struct TwoNodes {
  std::vector<int32_t> splitPtr{1}, splitList{0}, jconFree{1, 2}, jconNode{0, 0}, rigid{0, 0},
      icon1{1, 1, 1}, icon2{0}, jcon1{1, 0, 1, 0, 1, 0}, jcon2{0}, symmNode{0, 0};
  std::vector<double> rcon2{0.0}, scon2{0.0, 0.0, 0.0}, planeDir = std::vector<double>(18, 0.0),
                                                        planeCoord = std::vector<double>(9, 0.0);
  std::vector<float> values{1.0f, 1.0f};
  std::vector<int32_t> rowStart{0, 1, 2}, column{0, 1};

  // One level holding both nodes; every switch off.
  TimeIntegrationInitParam timeIntegration() {
    TimeIntegrationInitParam p{};
    p.splitPtr = splitPtr.data();
    p.splitList = splitList.data();
    p.jconFree = jconFree.data();
    p.jconNode = jconNode.data();
    p.nodeRigid = rigid.data();
    p.icon1 = icon1.data();
    p.icon2 = icon2.data();
    p.rcon2 = rcon2.data();
    p.jcon1 = jcon1.data();
    p.jcon2 = jcon2.data();
    p.scon2 = scon2.data();
    p.symmPlaneNode = symmNode.data();
    p.symmPlaneDir = planeDir.data();
    p.symmPlaneCoord = planeCoord.data();
    p.numNodes = 2;
    p.numLevels = 1;
    return p;
  }
  ConjugateInitParam conjugate() { return {values.data(), rowStart.data(), column.data(), 2, 6}; }
};

// Conjugate gradient and time integration live on the GPU of table row 0
// (here the second planned GPU, device 0, behind the element GPU device 1):
// the required-memory table and the usage section list them between contact
// and particles with their own predictions, the timing report gives one
// "Time integration" row (both modules) between particles and the
// vulnerable-area module, and the teardown gives every block back.
TEST_F(KestromSolverTest, NodalModulesOnTheirRowsGpuWithMemoryAndTimingRows) {
  devices({1000, 2000});
  auto table = emptyTable();
  table[10] = 1;
  table[0] = 0;
  TwoNodes model;
  const uint64_t conjugateMB =
      ConjugateGradient(model.conjugate(), 0, 0, path("x").string()).getAllocatedSize();
  const uint64_t integrationMB =
      TimeIntegration(model.timeIntegration(), 0, 0, path("x").string()).getAllocatedSize();
  {
    auto solver = make(2, 1, table, debug_flags::kDebugLog);
    solver->createTimeIntegration(model.timeIntegration());
    solver->createConjugateGradient(model.conjugate());
    solver->createVAA({});
    EXPECT_EQ(solver->moduleCount(), 3);
    EXPECT_TRUE(solver->hasTimeIntegration());
    EXPECT_TRUE(solver->hasConjugateGradient());
    // Not placed before the set-up: the runs only check for errors.
    solver->runAcceleration({});
    EXPECT_EQ(solver->timeIntegrationWorkerOf(), nullptr);
    solver->setAndAllocateMemory();
    ASSERT_EQ(solver->gpuCount(), 2u);
    ASSERT_NE(solver->timeIntegrationWorkerOf(), nullptr);
    EXPECT_EQ(solver->timeIntegrationWorkerOf(), solver->gpuWorker(1));
    EXPECT_EQ(solver->conjugateGradientWorkerOf(), solver->gpuWorker(1));
    const std::string text = log();
    char rows[256];
    std::snprintf(rows, sizeof(rows),
                  "  Selective mass scaling: %5d MB [device 0]\n"
                  "  Time integration:       %5d MB [device 0]\n"
                  "  Vulnerability analysis:     0 MB [device 0]\n",
                  static_cast<int>(conjugateMB), static_cast<int>(integrationMB));
    EXPECT_NE(text.find(rows), std::string::npos) << text;
    const size_t table8 = text.find("[ REQUIRED GPU MEMORY ]");
    ASSERT_NE(table8, std::string::npos);
    const std::string required = text.substr(table8, text.find("[ INITIAL", table8) - table8);
    for (const auto& [label, mb] :
         {std::pair<const char*, uint64_t>{"Selective mass scaling:", conjugateMB},
          {"Time integration:      ", integrationMB}}) {
      SCOPED_TRACE(label);
      EXPECT_EQ(required.find(label) != std::string::npos, mb != 0) << required;
    }
    if (conjugateMB != 0 && integrationMB != 0)
      EXPECT_LT(required.find("Selective mass scaling"), required.find("Time integration"));
  }
  EXPECT_EQ(hostdev::live_allocations(), 0u);
  EXPECT_EQ(alloct::getAllocatedSize(alloct::kPinned), 0u);
  const std::regex timing(
      "  General +[0-9.]+\n(   \\S.*\n)+"
      "  Time integration +[0-9]+\\.[0-9]{3}\n(   \\S.*\n)*   sms( +[0-9]+\\.[0-9]{3}){4}\n"
      "  Vulnerable analysis +[0-9]+\\.[0-9]{3}\n");
  EXPECT_TRUE(std::regex_search(log(), timing)) << log();
}

// Without the row, the nodal modules take the last planned GPU that has the
// memory; the operations of a module not made only check for errors.
TEST_F(KestromSolverTest, NodalModulesWithoutRowTakeTheLastGpu) {
  devices({1000, 2000});
  auto table = emptyTable();
  table[10] = 0;
  table[11] = 1;
  TwoNodes model;
  auto solver = make(2, 2, table);
  solver->createTimeIntegration(model.timeIntegration());
  solver->setAndAllocateMemory();
  EXPECT_EQ(solver->timeIntegrationWorkerOf(), solver->gpuWorker(1));
  EXPECT_FALSE(solver->hasConjugateGradient());
  solver->runConjugateGradient({});
  solver->setMassMatrixVal(nullptr);
  EXPECT_FALSE(getPendingTermination());
  EXPECT_EQ(log().find("Selective mass scaling"), std::string::npos);
}

// One cycle through the driver's runs on the module's GPU (the second of
// two): two free-flying nodes, each its own augmentation master (weight 1),
// masses 2 and 4, internal forces (3, 0, 0) and (0, 0, 4) and external
// forces (1, 0, 0) and (0, 2, 0); a = F / m = (2, 0, 0) and (0, 0.5, 1),
// v = a (dt + dt-) / 2 and x = x0 + v dt with dt = dt- = 0.1, and the
// external work F_ext . dx = 1 x 0.02 + 2 x 0.005.
TEST_F(KestromSolverTest, OneCycleThroughTheDriverOnTheModulesGpu) {
  devices({1000, 2000});
  // The step also clears the database's external forces; this model has
  // none there (an earlier test's node count would reach arrays it lacks).
  ig(kNodeCount) = 0;
  auto table = emptyTable();
  table[10] = 0;
  table[0] = 1;
  TwoNodes model;
  model.icon1 = {1, 2, 3};
  model.icon2 = {1, 2};
  model.rcon2 = {1.0, 1.0};
  auto solver = make(2, 1, table);
  solver->createTimeIntegration(model.timeIntegration());
  solver->setAndAllocateMemory();
  ASSERT_EQ(solver->timeIntegrationWorkerOf(), solver->gpuWorker(1));
  std::vector<int32_t> free(2, 0), ptrFree{1, 3}, ptrNode{1, 1}, state(2, 0), bc(2, 0),
      petrify(2, 0), split(12, 0), splitData(10, 0);
  std::vector<float> contact(6, 0.0f), contactMass(2, 0.0f);
  std::vector<double> eforce{1, 0, 0, 0, 2, 0}, zeros(6, 0.0), dforce(zeros), jforce(zeros),
      mforce(zeros), cforce(zeros), mergeFail(20, 0.0), mass{2, 4}, added(2, 0.0), vecMass(zeros),
      acc(zeros), force{3, 0, 0, 0, 0, 4}, massOut(2, 0.0), vel(zeros), coord{0, 0, 0, 1, 0, 0},
      old(zeros), frozen(zeros), vabs(2, 0.0), disp(zeros);
  solver->runAccelerationSetup({free.data(), contact.data(), eforce.data(), dforce.data(),
                                jforce.data(), mforce.data(), cforce.data()});
  solver->runAcceleration({ptrFree.data(), ptrNode.data(), split.data(), splitData.data(),
                           state.data(), mergeFail.data(), mass.data(), added.data(),
                           vecMass.data(), contactMass.data(), acc.data(), force.data(),
                           massOut.data(), 0, 0});
  EXPECT_EQ(acc, (std::vector<double>{2, 0, 0, 0, 0.5, 1}));
  EXPECT_EQ(massOut, mass);
  double work = 0.0, damping = 0.0;
  solver->runTimeIntegration({ptrFree.data(),
                              ptrNode.data(),
                              bc.data(),
                              petrify.data(),
                              state.data(),
                              acc.data(),
                              vel.data(),
                              coord.data(),
                              old.data(),
                              frozen.data(),
                              eforce.data(),
                              dforce.data(),
                              mforce.data(),
                              &work,
                              &damping,
                              vabs.data(),
                              0.0,
                              0.1,
                              0.1,
                              0,
                              1,
                              disp.data()});
  const std::vector<double> v{0.2, 0, 0, 0, 0.05, 0.1};
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_DOUBLE_EQ(vel[k], v[k]) << k;
    EXPECT_DOUBLE_EQ(coord[k], (k == 3 ? 1.0 : 0.0) + 0.1 * v[k]) << k;
    EXPECT_DOUBLE_EQ(old[k], k == 3 ? 1.0 : 0.0) << k;
  }
  EXPECT_NEAR(work, 0.03, 1e-7);
  EXPECT_EQ(damping, 0.0);
  EXPECT_FALSE(getPendingTermination());
}

// ---- Entry points ---------------------------------------------------------------------

TEST_F(KestromSolverTest, AllocatedMemoryWithAndWithoutDriver) {
  devices({1000});
  int32_t total = -5;
  gpu_get_allocated_gpu_memory_(total);
  EXPECT_EQ(total, -5);  // no driver: only the process's device memory, unclamped
  gpu_destroy_();        // nothing to release
  const std::string folder = folder_.string() + "/";
  std::vector<char> version = {'1', '\0'};
  std::vector<char> prefix(folder.begin(), folder.end());
  prefix.push_back('\0');
  gpu_create_(0, version, prefix, 1, -1, 0, emptyTable(), 0, 0, 0, 1);
  gpu_allocate_set_memory_();
  total = -5;
  gpu_get_allocated_gpu_memory_(total);
  EXPECT_EQ(total, 1);
  gpu_destroy_();
  total = 7;
  gpu_get_allocated_gpu_memory_(total);
  EXPECT_EQ(total, 7);
  EXPECT_NE(log().find("  Total time"), std::string::npos);
}

// Before gpu_create_ the nodal entry points do nothing and report no module.
TEST_F(KestromSolverTest, NodalEntryPointsWithoutDriverDoNothing) {
  gpu_destroy_();
  const std::array<int32_t, kTimeIntegrationInitValues> values{};
  gpu_time_integration_create_(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               values);
  gpu_conjugate_create_(nullptr, nullptr, nullptr, 0, 0);
  gpu_acceleration_setup_(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  gpu_acceleration_run_(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
  gpu_conjugate_run_(nullptr, nullptr, nullptr);
  gpu_set_mass_matrix_val_({});
  double work = 0.0;
  gpu_time_integration_run_(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, &work, &work, nullptr, 0.0,
                            0.0, 0.0, 0, 0, nullptr);
  EXPECT_FALSE(gpu_time_integration_module_exists());
  EXPECT_FALSE(gpu_conjugate_module_exists());
  EXPECT_EQ(work, 0.0);
  EXPECT_FALSE(getPendingTermination());
}

// The vulnerable-area module is made only in vulnerable-area mode: exactly one
// assessment command, switch 1 exactly 1 and the BETA code of its GPU path.
TEST_F(KestromSolverTest, VulnerableAreaModuleOnlyInVulnerableAreaMode) {
  devices({1000});
  const std::string folder = folder_.string() + "/";
  std::vector<char> version = {'1', '\0'};
  std::vector<char> prefix(folder.begin(), folder.end());
  prefix.push_back('\0');
  const int words[] = {kVulnerableAreaMode, kGpuTimeIntegration,   kBetaSwitch,
                       kCheckRunFlag,       kGpuElementProcessing, kStressOnGpu};
  std::vector<int32_t> saved;
  for (int word : words) saved.push_back(ig(word));
  for (int32_t commands : {1, 2}) {
    SCOPED_TRACE(commands);
    ig(kVulnerableAreaMode) = commands;
    ig(kGpuTimeIntegration) = 1;
    ig(kBetaSwitch) = kVaaGpuBetaCode;
    ig(kCheckRunFlag) = 0;
    gpu_create_(0, version, prefix, 1, -1, 0, emptyTable(), 0, 0, 0, 1);
    create_gpu_modules_();
    const bool made =
        log().find("  Vulnerability analysis:     0 MB [device 0]\n") != std::string::npos;
    EXPECT_EQ(made, commands == 1);
    gpu_destroy_();
  }
  for (size_t k = 0; k < saved.size(); ++k) ig(words[k]) = saved[k];
}

}  // namespace
