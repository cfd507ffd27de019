// The launch convention: grid rule, launch check, pending stop, debug
// synchronisation, constant records, cache preference, element-type dispatch
// and the per-integration-point block table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/kernels/launcher_test_kernels.h"
#include "launch_fixture.h"

#if !defined(KESTROM_DEVICE_CUDA)
#include "gpu/kernels/launcher_test_kernels.cu"
#endif

namespace {

// Drives small test kernels on the emulated host device and compares what they count, write and
// print with hand-worked values. Most tests fill device arrays, run a launcher under stderr_of,
// then read the arrays back and look at the captured text, the pending-termination flag and
// sometimes the CUDA last error. Failures are injected through hostdev just before the call meant
// to fail. The flag, the debug bits and the last error are shared process state: an earlier report
// silences later launch checks, so the order of steps inside a test matters, and the fixture
// clears the flag and bits around each one.
class LauncherTest : public GpuLaunchFixture {};

using launcher_test::kGrid;
using launcher_test::kLaunched;
using launcher_test::kWrote;

// Slots past n that the kernel must leave alone.
constexpr uint64_t kSpare = 600;

struct CountRun {
  std::vector<unsigned> counters;
  std::vector<int> out;
  std::string errors;
};

// Launches the counting kernel over n items and returns copies of its results, so the device
// arrays can be freed on return. Standard error is captured around the launch alone; text written
// by the allocations or the reads does not land in errors.
CountRun count_threads(uint64_t n, uint32_t block, cudaStream_t stream = nullptr) {
  DeviceArray<unsigned> counters(std::vector<unsigned>(launcher_test::kCounters, 0u));
  // The spare slots catch surplus threads that write past n. They must outnumber the largest
  // possible surplus, block - 1: for n = 4097 and block 512, 9 x 512 = 4608 threads start and 511
  // are surplus, below the 600 spare slots. A case with a block above 601 needs a larger kSpare.
  DeviceArray<int> out(std::vector<int>(n + kSpare, 0));
  CountRun run;
  run.errors = GpuLaunchFixture::stderr_of(
      [&] { launcher_test::launch_count_threads(n, block, stream, counters.get(), out.get()); });
  run.counters = counters.read();
  run.out = out.read();
  return run;
}

// The expected block count is written out by hand instead of being computed, so blocks_for is not
// checked against its own formula. Example: 1000 items in blocks of 192 fill 5 blocks (960) and
// leave 40 for a sixth.
struct GridCase {
  uint64_t n;
  uint32_t block;
  unsigned blocks;
};

TEST_F(LauncherTest, GridIsCeilOfCountOverBlockAndSurplusThreadsDoNothing) {
  const GridCase cases[] = {
      {1, 256, 1},    {255, 256, 1},  {256, 256, 1}, {257, 256, 2},
      {1000, 192, 6}, {4097, 512, 9}, {3, 1, 3},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " block " << c.block);
    EXPECT_EQ(launch::blocks_for(c.n, c.block), c.blocks);
    const CountRun run = count_threads(c.n, c.block);
    EXPECT_EQ(run.counters[kGrid], c.blocks);
    // Whole blocks are launched, so this exceeds n unless block divides it: 6 x 192 = 1152 threads
    // start for n = 1000, and the 152 past the end must not count as writers.
    EXPECT_EQ(run.counters[kLaunched], c.blocks * c.block);
    EXPECT_EQ(run.counters[kWrote], c.n);
    for (uint64_t i = 0; i < run.out.size(); ++i) ASSERT_EQ(run.out[i], i < c.n ? 1 : 0) << i;
    EXPECT_EQ(run.errors, "");
    EXPECT_FALSE(getPendingTermination());
  }
}

TEST_F(LauncherTest, CountZeroLaunchesNothingAndLeavesNoError) {
  const CountRun run = count_threads(0, 256);
  EXPECT_EQ(run.counters[kLaunched], 0u);
  EXPECT_EQ(run.errors, "");
  EXPECT_FALSE(getPendingTermination());
  // CUDA rejects a launch with an empty grid, so a clean last error shows that the launch was
  // skipped, not attempted and ignored.
  EXPECT_EQ(cudaGetLastError(), cudaSuccess);
}

TEST_F(LauncherTest, LaunchRunsOnTheGivenStream) {
  cudaStream_t stream = nullptr;
  ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
  const CountRun run = count_threads(700, 128, stream);
  EXPECT_EQ(run.counters[kWrote], 700u);
  EXPECT_EQ(cudaStreamDestroy(stream), cudaSuccess);
}

TEST_F(LauncherTest, FailedLaunchIsReportedOnceWithKernelTagAndLine) {
  DeviceArray<unsigned> counters(std::vector<unsigned>(launcher_test::kCounters, 0u));
  DeviceArray<int> out(std::vector<int>(64, 0));
  // The launcher returns the source line its report should carry, which keeps the expected text
  // right when the kernel file is edited.
  int line = 0;
  // Armed after the arrays exist and directly before the launch it is meant for.
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  const std::string first = stderr_of([&] {
    line = launcher_test::launch_count_threads(64, 32, nullptr, counters.get(), out.get());
  });
  EXPECT_NE(first.find(" CUDA error [device 0]: kernel_count_threads in file "
                       "<tests/gpu/launcher_test_kernels>, line " +
                       std::to_string(line) + " : "),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("[701]."), std::string::npos) << first;
  EXPECT_TRUE(getPendingTermination());
  EXPECT_EQ(counters.read()[kLaunched], 0u);  // the failed push skipped the kernel
  // A second failure is not reported.
  hostdev::fail_next_launch(cudaErrorLaunchOutOfResources);
  // The first report left the stop pending, and with it set the launch check returns before
  // looking at the error.
  const std::string second = stderr_of(
      [&] { launcher_test::launch_count_threads(64, 32, nullptr, counters.get(), out.get()); });
  EXPECT_EQ(second, "");
}

TEST_F(LauncherTest, WithAStopPendingTheLaunchRunsAndItsCheckReportsNothing) {
  int device = -1;
  EXPECT_EQ(cudaGetDevice(&device), cudaSuccess);
  EXPECT_EQ(cudaSetDevice(99), cudaErrorInvalidDevice);  // leaves a last error
  setPendingTermination(true);
  const CountRun run = count_threads(300, 256);
  EXPECT_EQ(run.counters[kWrote], 300u);
  EXPECT_EQ(run.errors, "");
  // The check returned at once, without taking the last error.
  EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidDevice);
  EXPECT_TRUE(getPendingTermination());
}

TEST_F(LauncherTest, WithKernelSyncAFaultWhileRunningIsReportedAtItsOwnLaunch) {
  // This flag makes the launcher wait for the kernel, so a fault raised during execution appears
  // at this launch. The message has the file-and-line form without a kernel name, unlike the one
  // for a launch that was refused.
  debug_flags::setBits(debug_flags::kKernelSync);
  DeviceArray<unsigned> counters(std::vector<unsigned>(launcher_test::kCounters, 0u));
  DeviceArray<int> out(std::vector<int>(64, 0));
  int line = 0;
  hostdev::fail_next_launch(cudaErrorIllegalAddress);
  const std::string errors = stderr_of([&] {
    line = launcher_test::launch_count_threads(64, 32, nullptr, counters.get(), out.get());
  });
  EXPECT_NE(errors.find(" CUDA error in file [tests/gpu/launcher_test_kernels], line " +
                        std::to_string(line) + " : "),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("[700]."), std::string::npos) << errors;
  EXPECT_TRUE(getPendingTermination());
}

TEST_F(LauncherTest, WithoutKernelSyncAFaultWhileRunningIsLeftForALaterCall) {
  DeviceArray<unsigned> counters(std::vector<unsigned>(launcher_test::kCounters, 0u));
  DeviceArray<int> out(std::vector<int>(64, 0));
  hostdev::fail_next_launch(cudaErrorIllegalAddress);
  const std::string errors = stderr_of(
      [&] { launcher_test::launch_count_threads(64, 32, nullptr, counters.get(), out.get()); });
  EXPECT_EQ(errors, "");
  EXPECT_FALSE(getPendingTermination());
  // The fault is still held by the device and comes out at the first synchronisation.
  EXPECT_EQ(cudaDeviceSynchronize(), cudaErrorIllegalAddress);
}

TEST_F(LauncherTest, RecordReachesTheConstantBlockAsyncOnTheStreamAndBlocking) {
  cudaStream_t stream = nullptr;
  ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
  // Each case has its own record, so values left in the constant block by the previous case would
  // show: element 0 must be -1, then 3, then 0.25. The factors are exact in binary, which permits
  // the exact comparison below.
  const struct {
    launch::CopyMode mode;
    cudaStream_t stream;
    launcher_test::ScaleRecord record;
  } cases[] = {
      {launch::CopyMode::kAsync, stream, {2.5, -1.0}},
      {launch::CopyMode::kAsync, nullptr, {-0.5, 3.0}},
      {launch::CopyMode::kBlocking, nullptr, {4.0, 0.25}},
  };
  for (const auto& c : cases) {
    DeviceArray<double> out(std::vector<double>(1000, 0.0));
    launcher_test::launch_scaled(c.record, 1000, out.get(), c.stream, c.mode);
    // Waits on the stream the case used, since the record copy and the kernel may still be queued
    // there when the launcher returns.
    ASSERT_EQ(cudaStreamSynchronize(c.stream), cudaSuccess);
    const std::vector<double> values = out.read();
    for (int i = 0; i < 1000; ++i) {
      ASSERT_EQ(values[i], c.record.scale * i + c.record.offset) << i;
    }
  }
  EXPECT_FALSE(getPendingTermination());
  EXPECT_EQ(cudaStreamDestroy(stream), cudaSuccess);
}

TEST_F(LauncherTest, FailedRecordCopySurfacesAtTheLaunchCheck) {
  DeviceArray<double> out(std::vector<double>(10, 0.0));
  // The error is injected into the record copy, yet the report names kernel_scaled: the copy has
  // no message of its own and its error is picked up by the check after the launch.
  hostdev::fail_next_calls(cudaErrorInvalidSymbol);
  int line = 0;
  const std::string errors = stderr_of([&] {
    line =
        launcher_test::launch_scaled({1.0, 0.0}, 10, out.get(), nullptr, launch::CopyMode::kAsync);
  });
  EXPECT_NE(errors.find("kernel_scaled in file <tests/gpu/launcher_test_kernels>, line " +
                        std::to_string(line) + " : "),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("[13]."), std::string::npos) << errors;
}

TEST_F(LauncherTest, CachePreferenceIsChecked) {
  EXPECT_EQ(stderr_of([] { launcher_test::prefer_l1_scaled(); }), "");
  EXPECT_FALSE(getPendingTermination());
  hostdev::fail_next_calls(cudaErrorInvalidDeviceFunction);
  int line = 0;
  const std::string errors = stderr_of([&] { line = launcher_test::prefer_l1_scaled(); });
  EXPECT_NE(errors.find(" CUDA error in file [tests/gpu/launcher_test_kernels], line " +
                        std::to_string(line) + " : "),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

// elements_per_block is stated separately to check the division block / points: type 4 has 27
// points, so 189 threads hold 7 elements.
struct BlockRow {
  int32_t type;
  int32_t nodes;
  int32_t points;
  uint32_t block;
  uint32_t elements_per_block;
};

// Element types 1 tetl, 2 hexl, 3 tetq, 4 hexq, 5 tetc, 6 hexc, 7 pril,
// 8 priq, 9 pric.
constexpr BlockRow kBlockTable[] = {
    {1, 4, 1, 192, 192}, {2, 8, 8, 192, 24},   {3, 10, 4, 160, 40},
    {4, 27, 27, 189, 7}, {5, 20, 10, 320, 32}, {6, 64, 64, 192, 3},
    {7, 6, 6, 348, 58},  {8, 18, 9, 288, 32},  {9, 40, 28, 224, 8},
};

TEST_F(LauncherTest, PointBlockTable) {
  for (const BlockRow& row : kBlockTable) {
    SCOPED_TRACE(row.type);
    const launch::PointBlock pb = launch::point_block(row.type);
    EXPECT_EQ(pb.nodes, row.nodes);
    EXPECT_EQ(pb.points, row.points);
    EXPECT_EQ(pb.block, row.block);
    EXPECT_EQ(pb.elements_per_block(), row.elements_per_block);
    // A remainder would split an element's points across two blocks.
    EXPECT_EQ(pb.block % static_cast<uint32_t>(pb.points), 0u);
  }
  EXPECT_EQ(launch::point_block(0).block, 0u);
  EXPECT_EQ(launch::point_block(10).block, 0u);
}

TEST_F(LauncherTest, DispatchLaunchesTheInstanceOfTheElementType) {
  // 25 is a multiple of no elements_per_block in the table, so surplus threads are tested for each
  // type. Type 6 has 25 x 64 = 1600 points, eight full blocks of 192 and 64 points more.
  constexpr uint64_t kElements = 25;
  for (const BlockRow& row : kBlockTable) {
    SCOPED_TRACE(row.type);
    DeviceArray<unsigned> out(std::vector<unsigned>(4, 0u));
    const std::string errors =
        stderr_of([&] { launcher_test::launch_point_block(row.type, kElements, out.get()); });
    const std::vector<unsigned> values = out.read();
    EXPECT_EQ(values[0], row.block);
    EXPECT_EQ(values[1], static_cast<unsigned>(row.points));
    EXPECT_EQ(values[2], static_cast<unsigned>(row.nodes));
    EXPECT_EQ(values[3], kElements * row.points);
    EXPECT_EQ(errors, "");
  }
}

TEST_F(LauncherTest, TypeOutsideOneToNineLaunchesNothingAndReportsNothing) {
  for (const int32_t type : {0, 10, -1, 100}) {
    SCOPED_TRACE(type);
    DeviceArray<unsigned> out(std::vector<unsigned>(4, 0u));
    const std::string errors =
        stderr_of([&] { launcher_test::launch_point_block(type, 25, out.get()); });
    EXPECT_EQ(out.read(), std::vector<unsigned>(4, 0u));
    EXPECT_EQ(errors, "");
    EXPECT_FALSE(getPendingTermination());
    // A launch attempted with the zero block size of an unknown type would have left an error
    // here.
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
  }
}

TEST_F(LauncherTest, CheckAfterTheDispatchRunsForATypeOutsideOneToNine) {
  DeviceArray<unsigned> out(std::vector<unsigned>(4, 0u));
  // Nothing is launched for type 0, but the check still runs and reports this older error under
  // kernel_point_block. The kernel named in a report is therefore not necessarily the source of
  // the error.
  EXPECT_EQ(cudaSetDevice(99), cudaErrorInvalidDevice);  // an error left by an earlier call
  const std::string errors =
      stderr_of([&] { launcher_test::launch_point_block(0, 25, out.get()); });
  EXPECT_NE(errors.find("kernel_point_block in file <tests/gpu/launcher_test_kernels>"),
            std::string::npos)
      << errors;
  EXPECT_TRUE(getPendingTermination());
}

}  // namespace
