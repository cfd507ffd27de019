// Reports of failing CUDA results and launches on the host device with
// injected faults: the texts on the screen and in "gpu.info", the pending
// stop and the end of the run through the last output.
#if !defined(KESTROM_DEVICE_CUDA)

#include <gmock/gmock.h>

#include <array>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "device/device.h"
#include "gpu/gpu_api_test_support.h"

namespace {

using gpu_test::GpuLayerTest;
using gpu_test::support_note;

// One binary megabyte, 1048576 bytes. The quotas and request sizes are built from it, so that the
// whole-megabyte figures in the expected reports come out exact.
constexpr uint64_t kMB = uint64_t{1} << 20;

// Its visible effect is a 1 in each element an index reaches, so the buffer must hold at least n
// ints.
__global__ void kernel_mark(int n, int* out) {
  KESTROM_THREAD_INDEX(i, n) out[i] = 1;
}

// Passes 32 as n, so callers must hand over room for 32 ints, 128 bytes. It checks no result
// itself: a refused or failing launch shows only when the caller goes on to __checkMsg or another
// checked call.
void launch_mark(int* out) {
  KESTROM_LAUNCH(1, 32, 0, nullptr, kernel_mark)(32, out);
}

// ---- Reports that end the run ---------------------------------------------------------

// A fault, the checks of the call sites that meet it, then the driver's check:
// the last output runs and the run ends with exit code 1. Screen and log are
// compared whole.
struct FatalCase {
  // Printed with a failed expectation, since all cases run in the same loop of one test.
  const char* name;
  // Runs in the forked child and must return with the stop pending. Returning without it ends the
  // child with code 6, which fails the case.
  std::function<void()> fault;
  // The complete standard error of the child, so a stray line or a second report breaks the
  // comparison.
  std::string screen;
  // The complete content of "gpu.info". It differs from the screen text in its heading and often
  // in its indent, and for memory errors it carries the details that the screen leaves out.
  std::string log;
};

// Builds the table of cases. Where screen and log share a sentence, it is composed once and each
// side adds its own heading and indent. The line numbers passed to the calls are made up, and come
// back in the expected texts of the reports that name a call site.
std::vector<FatalCase> fatal_cases() {
  std::vector<FatalCase> cases;
  // The totals cover what was allocated before the refused request. Device: 1 MB. Host: 2048
  // bytes, 2 KB. Paged-locked: 1024 * 4 = 4096 bytes plus the 8192 registered ones, 12288 bytes or
  // 12 KB. The refused 3 MB appears only as the attempted size.
  cases.push_back({"out of device memory",
                   [] {
                     // Room for the first 1 MB block but not for the 3 MB asked for afterwards.
                     // The quota has to be in place before either request.
                     hostdev::set_memory_quota(0, 2 * kMB);
                     // Switched on first, so that finding it off after the report proves that the
                     // report did it.
                     alloct::setMemoryLeakageOutput(true);
                     __allocDevice(kMB, 1, "src/test_module", 40);
                     __allocHost(2048, "src/test_module", 41);
                     __allocHostPinned(1024, 4, "src/test_module", 41);
                     // Static, so the buffer outlives this function: it is still registered as
                     // page-locked when the function returns.
                     static std::vector<char> registered(8192);
                     __pageLockMemory(registered.data(), 8192, 1, "src/test_module", 41);
                     // The failed request must come back to the caller with null rather than end
                     // the run here. Exit codes other than 1 tell which step in the child went
                     // wrong.
                     if (__allocDevice(3145728, 1, "src/test_module", 42) != nullptr) std::_Exit(4);
                     // A second error writes nothing.
                     __gpuErrorCheck(cudaErrorIllegalAddress, "src/test_module", 43);
                     // The kernel check has to stay silent as well once a stop is pending; any
                     // text from it would show up in the whole-text comparison.
                     __checkMsg("kernel_mark", "cuda_src/kernel_test", 44);
                     // The report switched the leak output off: nothing is listed at exit.
                     if (alloct::__deviceAllocationTracker.leakageOutput() ||
                         alloct::__hostAllocationTracker.leakageOutput() ||
                         alloct::__hostPinnedAllocationTracker.leakageOutput()) {
                       std::_Exit(5);
                     }
                   },
                   " Error: Unable to allocate GPU memory",
                   "\n[ CUDA MEMORY ALLOCATION ERROR ]\n\n"
                   "  Error: Unable to allocate enough memory or other resources.\n"
                   "         Termination at [src/test_module], line 42.\n\n"
                   "  Info:  Attempted to allocate 3 MB.\n\n"
                   "         GPU memory allocated:      1 MB\n"
                   "         Host memory allocated:     2 KB\n"
                   "         Paged-locked memory:      12 KB\n\n"});
  // With pinned memory disabled, the 512 * 2 = 1024 bytes asked for as pinned count as host
  // memory, hence 1 KB there, and the line for paged-locked memory is absent.
  cases.push_back({"out of device memory with pinned memory disabled",
                   [] {
                     hostdev::set_memory_quota(0, kMB);
                     debug_flags::setBits(debug_flags::kPinnedDisabled);
                     __allocHostPinned(512, 2, "src/test_module", 50);
                     __allocDevice(2 * kMB, 1, "src/test_module", 51);
                   },
                   " Error: Unable to allocate GPU memory",
                   "\n[ CUDA MEMORY ALLOCATION ERROR ]\n\n"
                   "  Error: Unable to allocate enough memory or other resources.\n"
                   "         Termination at [src/test_module], line 51.\n\n"
                   "  Info:  Attempted to allocate 2 MB.\n\n"
                   "         GPU memory allocated:      0 KB\n"
                   "         Host memory allocated:     1 KB\n\n"});
  // CUDA packs a version as 1000 * major + 10 * minor: 11020 reads as 11.2 and 12000 as 12.0.
  const std::string old_driver =
      " Error: This software requires a newer version of the graphics driver.\n"
      "        Current driver supports CUDA 11.2, required is 12.0.\n" +
      gpu_test::driver_note();
  cases.push_back({"driver too old",
                   [] {
                     hostdev::set_versions(11020, 12000);
                     hostdev::fail_next_calls(cudaErrorInsufficientDriver);
                     __allocDevice(10, 4, "src/test_module", 60);
                   },
                   old_driver, "[ CUDA ERROR ]\n\n" + old_driver});
  // With 0 as the runtime version there is nothing to compare, so the sentence with the two
  // versions is dropped and the rest stays.
  const std::string no_version =
      " Error: This software requires a newer version of the graphics "
      "driver.\n" +
      gpu_test::driver_note();
  cases.push_back({"driver too old, runtime version unknown",
                   [] {
                     hostdev::set_versions(11020, 0);
                     hostdev::fail_next_calls(cudaErrorInsufficientDriver);
                     __allocDevice(10, 4, "src/test_module", 61);
                   },
                   no_version, "[ CUDA ERROR ]\n\n" + no_version});
  const std::string unsupported =
      " Error: The selected GPU is not supported. We no longer support graphics cards with\n"
      "        compute capability 2.X or lower as they are no longer supported by Nvidia.\n\n";
  // Like the driver cases, this report names neither the call site nor the error code.
  cases.push_back({"no kernel image for the device",
                   [] {
                     hostdev::fail_next_calls(cudaErrorNoKernelImageForDevice);
                     __allocDevice(10, 4, "src/test_module", 70);
                   },
                   unsupported, "[ CUDA ERROR ]\n\n" + unsupported});
  const std::string function_error =
      "CUDA error in file [src/test_module], line 80 : an illegal memory access was "
      "encountered [700].\n";
  cases.push_back({"failing copy",
                   [] {
                     std::array<int, 4> host{};
                     void* block = __allocDevice(4, 4, "src/test_module", 79);
                     hostdev::fail_next_calls(cudaErrorIllegalAddress);
                     __copyArrayHtoD(4, 4, host.data(), block, "src/test_module", 80);
                   },
                   " " + function_error + support_note(" "),
                   "\n[ CUDA FUNCTION ERROR ]\n\n  " + function_error + support_note("  ")});
  const std::string kernel_error =
      "CUDA error [device 1]: kernel_mark in file <cuda_src/kernel_test>, line 90 : invalid "
      "configuration argument [9].\n";
  cases.push_back({"failed launch",
                   [] {
                     // The fixture sets up a single device, so a second one is needed before index
                     // 1 can be selected. The report must then name device 1, not the default.
                     hostdev::reset_all(2);
                     setDevice(1);
                     int* out = static_cast<int*>(__allocDevice(32, 4, "src/test_module", 89));
                     hostdev::fail_next_launch(cudaErrorInvalidConfiguration);
                     launch_mark(out);
                     __checkMsg("kernel_mark", "cuda_src/kernel_test", 90);
                   },
                   " " + kernel_error + support_note(" "),
                   "\n[ CUDA KERNEL ERROR ]\n\n  " + kernel_error + support_note("  ")});
  const std::string sync_error =
      "CUDA error in file [cuda_src/kernel_test], line 95 : an illegal memory access was "
      "encountered [700].\n";
  cases.push_back({"kernel that fails while running, with kernel synchronization",
                   [] {
                     debug_flags::setBits(debug_flags::kKernelSync);
                     int* out = static_cast<int*>(__allocDevice(32, 4, "src/test_module", 94));
                     hostdev::fail_next_launch(cudaErrorIllegalAddress);
                     launch_mark(out);
                     __checkMsg("kernel_mark", "cuda_src/kernel_test", 95);
                   },
                   " " + sync_error + support_note(" "),
                   "\n[ CUDA FUNCTION ERROR ]\n\n  " + sync_error + support_note("  ")});
  return cases;
}

using GpuFatalReport = GpuLayerTest;

// Each fault runs in its own forked child, so flags, quotas and armed errors of one case do not
// reach the next. Only the files in the test folder come back to the parent, which reads them
// after the child has ended.
TEST_F(GpuFatalReport, WrittenOnceToScreenAndLogThenLastOutputAndExitCode1) {
  for (const FatalCase& c : fatal_cases()) {
    // The log and marker of the previous case must go first, or a child that wrote nothing could
    // pass on old files.
    std::filesystem::remove(path("gpu.info"));
    std::filesystem::remove(path("last_output"));
    const auto screen = path("screen");
    // Code 1 can only come from the reporting path: 6 means no stop was pending, 7 that
    // checkCUDAError returned. The pattern for standard error is empty because that stream goes to
    // the screen file.
    EXPECT_EXIT(
        {
          redirect_screen(screen);
          c.fault();
          if (!getPendingTermination()) std::_Exit(6);
          checkCUDAError();
          std::_Exit(7);
        },
        testing::ExitedWithCode(1), "")
        << c.name;
    EXPECT_EQ(gpu_test::read_text(screen), c.screen) << c.name;
    EXPECT_EQ(log(), c.log) << c.name;
    EXPECT_TRUE(last_output_ran()) << c.name;
  }
}

// ---- Checks that find nothing ---------------------------------------------------------

using GpuChecks = GpuLayerTest;

// Launches once without and once with kernel synchronization, so both paths through __checkMsg are
// covered for a clean kernel.
TEST_F(GpuChecks, SuccessWritesNothingAndLeavesTheRunGoing) {
  testing::internal::CaptureStderr();
  __gpuErrorCheck(cudaSuccess, "src/test_module", 1);
  __gpuErrorCheck(cudaSuccess, 3145728, "src/test_module", 2);
  int* out = static_cast<int*>(__allocDevice(32, 4, "src/test_module", 3));
  launch_mark(out);
  __checkMsg("kernel_mark", "cuda_src/kernel_test", 4);
  debug_flags::setBits(debug_flags::kKernelSync);
  launch_mark(out);
  __checkMsg("kernel_mark", "cuda_src/kernel_test", 5);
  checkCUDAError();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(getPendingTermination());
  EXPECT_FALSE(std::filesystem::exists(path("gpu.info")));
  EXPECT_FALSE(last_output_ran());
}

TEST_F(GpuChecks, KernelFaultWithoutSynchronizationIsMetByTheNextCall) {
  int* out = static_cast<int*>(__allocDevice(32, 4, "src/test_module", 1));
  hostdev::fail_next_launch(cudaErrorIllegalAddress);
  launch_mark(out);
  __checkMsg("kernel_mark", "cuda_src/kernel_test", 2);
  EXPECT_FALSE(getPendingTermination());
  testing::internal::CaptureStderr();
  __setArrayValue(0, 32, 4, out, "src/test_module", 3);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(getPendingTermination());
  EXPECT_THAT(log(), testing::HasSubstr("[src/test_module], line 3 : an illegal memory access"));
}

// The size is cut, not rounded: 3145727 is one byte short of 3 MB and shifts down to 2, and
// 1048575 gives 0.
TEST_F(GpuChecks, AttemptedSizeIsShiftedToWholeMegabytes) {
  struct Case {
    uint64_t bytes;
    const char* line;
  };
  for (const Case c : {Case{3145728, "  Info:  Attempted to allocate 3 MB.\n"},
                       Case{3145727, "  Info:  Attempted to allocate 2 MB.\n"},
                       Case{1048575, "  Info:  Attempted to allocate 0 MB.\n"}}) {
    // A stop left pending by the previous size would silence this report, and an old log could
    // satisfy the substring check.
    setPendingTermination(false);
    std::filesystem::remove(path("gpu.info"));
    testing::internal::CaptureStderr();
    __gpuErrorCheck(cudaErrorMemoryAllocation, c.bytes, "src/test_module", 1);
    testing::internal::GetCapturedStderr();
    EXPECT_THAT(log(), testing::HasSubstr(c.line)) << c.bytes;
  }
}

// The first error fixes screen and log. A later memory error and a refused launch, each reportable
// on its own, must then add nothing to either.
TEST_F(GpuChecks, PendingStopHidesEveryLaterError) {
  testing::internal::CaptureStderr();
  __gpuErrorCheck(cudaErrorUnknown, "src/test_module", 1);
  const std::string first_screen = testing::internal::GetCapturedStderr();
  const std::string first_log = log();
  testing::internal::CaptureStderr();
  __gpuErrorCheck(cudaErrorMemoryAllocation, 3145728, "src/test_module", 2);
  hostdev::fail_next_launch(cudaErrorInvalidConfiguration);
  int marks[32];
  launch_mark(marks);
  __checkMsg("kernel_mark", "cuda_src/kernel_test", 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(log(), first_log);
  EXPECT_THAT(first_screen, testing::HasSubstr("line 1 : unknown error [999]"));
}

// Kilobytes are used below 1048576 bytes and megabytes from there on, both cut to whole units.
// There is no larger unit, so 5 GB reads as 5120 MB.
TEST_F(GpuChecks, MemorySizesReadInKilobytesOrMegabytes) {
  struct Case {
    uint64_t bytes;
    uint64_t size;
    const char* unit;
  };
  const std::array<Case, 6> cases{{{0, 0, "KB"},
                                   {1023, 0, "KB"},
                                   {1048575, 1023, "KB"},
                                   {1048576, 1, "MB"},
                                   {3145727, 2, "MB"},
                                   {uint64_t{5} << 30, 5120, "MB"}}};
  for (const Case& c : cases) {
    const auto [size, unit] = memoryHumanReadable(c.bytes);
    EXPECT_EQ(size, c.size) << c.bytes;
    EXPECT_EQ(unit, c.unit) << c.bytes;
  }
}

// The third check shows that neither kKernelSync nor kDebugLog is set here, so the second one
// succeeds through kPinnedDisabled alone.
TEST_F(GpuChecks, DebugFlagsAnswerForAnyBitOfTheArgument) {
  debug_flags::setBits(2 | 16 | 32);
  EXPECT_TRUE(debug_flags::getFlag(debug_flags::kFunctionSync));
  EXPECT_TRUE(debug_flags::getFlag(debug_flags::kKernelSync | debug_flags::kPinnedDisabled));
  EXPECT_FALSE(debug_flags::getFlag(debug_flags::kKernelSync | debug_flags::kDebugLog));
  debug_flags::setBits(1);  // the word is replaced whole
  EXPECT_FALSE(debug_flags::getFlag(debug_flags::kPeerForcesOff));
}

// ---- Threads ----------------------------------------------------------------------------

using GpuThreadReport = GpuLayerTest;

// A failure met on a worker thread marks the stop; the worker's own check
// returns, and the main thread's next check ends the run.
TEST_F(GpuThreadReport, WorkerMarksTheStopAndTheMainThreadEndsTheRun) {
  const auto screen = path("screen");
  // The child checks the order itself: code 8 if the worker did not get past its check or left no
  // stop pending, code 9 if the last output already ran before the main thread's check.
  EXPECT_EXIT(
      {
        redirect_screen(screen);
        std::atomic<bool> worker_returned{false};
        std::thread worker([&] {
          __gpuErrorCheck(cudaErrorLaunchFailure, "src/worker_module", 12);
          checkCUDAError();
          worker_returned = true;
        });
        worker.join();
        if (!worker_returned || !getPendingTermination()) std::_Exit(8);
        if (gpu_test::read_text(gpu_test::marker_path()) != "") std::_Exit(9);
        checkCUDAError();
        std::_Exit(7);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_TRUE(last_output_ran());
  // The report carries the worker's call site, not that of the main thread which ends the run.
  EXPECT_EQ(log(),
            "\n[ CUDA FUNCTION ERROR ]\n\n  CUDA error in file [src/worker_module], line 12 : "
            "unspecified launch failure [719].\n" +
                support_note("  "));
}

}  // namespace

#endif
