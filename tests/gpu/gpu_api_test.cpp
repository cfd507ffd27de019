// The memory and copy layer of the GPU modules on the host device: the
// prediction pass, the accounting of device memory, host block headers,
// frees, page-locking, device selection, memory queries, the thrust pool and
// the driver check.
#if !defined(KESTROM_DEVICE_CUDA)

#include <gmock/gmock.h>

#include <array>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define KESTROM_LEAK_CHECKER 1
#else
#define KESTROM_LEAK_CHECKER 0
#endif

#include "device/algorithms.h"
#include "gpu/device_handler.h"
#include "gpu/gpu_api_test_support.h"

namespace {

using gpu_test::GpuLayerTest;
using testing::HasSubstr;
using testing::MatchesRegex;

constexpr const char* kTag = "src/test_module";
constexpr uint64_t kMB = uint64_t{1} << 20;

DevicePlan plan_of(int device, uint64_t alignment) {
  DevicePlan plan;
  plan.device = device;
  plan.pciBus = device + 1;
  plan.alignment = alignment;
  return plan;
}

// Every device allocation of this thread counts for at least `alignment`
// bytes from now on.
void use_alignment(int device, uint64_t alignment) {
  setDevicePlannerData({plan_of(device, alignment)}, {plan_of(device, alignment)});
  setDevice(device);
}

// ---- Prediction ---------------------------------------------------------------------

using GpuPrediction = GpuLayerTest;

TEST_F(GpuPrediction, AllocationOnlyRecordsItsSizeAndCallSite) {
  setPredictionMode(true);
  EXPECT_EQ(__allocDevice(1000, 8, kTag, 12), nullptr);
  setPredictionMode(false);
  ASSERT_EQ(gpu_api::list_prediction.size(), 1u);
  EXPECT_EQ(gpu_api::list_prediction[0].pointer, nullptr);
  EXPECT_EQ(gpu_api::list_prediction[0].size, 8000u);
  EXPECT_STREQ(gpu_api::list_prediction[0].file, kTag);
  EXPECT_EQ(gpu_api::list_prediction[0].line, 12);
  EXPECT_EQ(hostdev::live_allocations(), 0u);
  EXPECT_TRUE(alloct::list_device_ptr.empty());
  EXPECT_EQ(getUsedMemory(), 0u);
  EXPECT_EQ(getUsedMemoryModule(kTag), 2u);
  EXPECT_EQ(getUsedMemoryModule(kTag), 0u);  // each record counts once
}

TEST_F(GpuPrediction, ModuleSizeIsTheTagsSumInWholeTwoMegabyteUnits) {
  struct Case {
    std::vector<uint64_t> bytes;  // predicted allocations of the module
    uint64_t mb;
  };
  const std::array<Case, 6> cases{{{{}, 0},
                                   {{1}, 2},
                                   {{2097152}, 2},
                                   {{2097153}, 4},
                                   {{1048576, 1048576}, 2},
                                   {{4194304, 1048576, 1}, 6}}};
  for (const Case& c : cases) {
    setPredictionMode(true);
    for (const uint64_t b : c.bytes) __allocDevice(b, 1, kTag, 1);
    __allocDevice(5 * kMB, 1, "src/other_module", 2);  // another tag is not summed
    setPredictionMode(false);
    EXPECT_EQ(getUsedMemoryModule(kTag), c.mb) << c.bytes.size() << " records";
    gpu_api::resetForTesting();
  }
}

TEST_F(GpuPrediction, TagsAreComparedAsText) {
  const std::string tag(kTag);  // a different address holding the same text
  setPredictionMode(true);
  __allocDevice(3 * kMB, 1, tag.c_str(), 1);
  setPredictionMode(false);
  EXPECT_EQ(getUsedMemoryModule(kTag), 4u);
}

TEST_F(GpuPrediction, HostAllocationsAndFreesDoNothing) {
  void* device_block = __allocDevice(16, 4, kTag, 1);
  ASSERT_NE(device_block, nullptr);
  setPredictionMode(true);
  EXPECT_EQ(__allocHost(64, kTag, 2), nullptr);
  EXPECT_EQ(__callocHost(8, 8, kTag, 3), nullptr);
  EXPECT_EQ(__allocHostPinned(8, 8, kTag, 4), nullptr);
  __freeDevice(device_block, kTag, 5);
  setPredictionMode(false);
  EXPECT_TRUE(gpu_api::list_prediction.empty());
  EXPECT_TRUE(alloct::list_host_ptr.empty());
  EXPECT_TRUE(alloct::list_host_pinned_ptr.empty());
  EXPECT_EQ(hostdev::live_allocations(), 1u);  // the free in prediction mode did nothing
  __freeDevice(device_block, kTag, 6);
  EXPECT_EQ(hostdev::live_allocations(), 0u);
}

TEST_F(GpuPrediction, CopiesAndFillsStillRun) {
  std::vector<int> host{1, 2, 3, 4};
  int* device = static_cast<int*>(__allocDevice(4, sizeof(int), kTag, 1));
  ASSERT_NE(device, nullptr);
  setPredictionMode(true);
  __copyArrayHtoD(4, sizeof(int), host.data(), device, kTag, 2);
  __setArrayValue(0, 1, sizeof(int), device, kTag, 3);
  std::vector<int> back(4, -1);
  __copyArrayDtoH(4, sizeof(int), device, back.data(), kTag, 4);
  setPredictionMode(false);
  EXPECT_EQ(back, (std::vector<int>{0, 2, 3, 4}));
  EXPECT_FALSE(getPendingTermination());
}

// ---- Device memory in use -------------------------------------------------------------

using GpuAccounting = GpuLayerTest;

// The sum is read in whole MB: probes of at least the alignment that bring
// the sum to 1 MB, or one byte short of it, show a block's count to the byte.
TEST_F(GpuAccounting, AllocationCountsForAtLeastTheDeviceAlignment) {
  use_alignment(0, 512);
  void* small = __allocDevice(1, 4, kTag, 1);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(alloct::list_device_ptr.back().size, 512u);
  struct Case {
    uint64_t probe;
    uint64_t mb;
  };
  for (const Case c : {Case{kMB - 513, 0}, Case{kMB - 512, 1}}) {
    void* probe = __allocDevice(c.probe, 1, kTag, 2);
    EXPECT_EQ(getUsedMemory(), c.mb) << c.probe;
    __freeDevice(probe, kTag, 3);
  }
  __freeDevice(small, kTag, 4);  // takes the 512 bytes back
  EXPECT_EQ(getUsedMemory(), 0u);
  void* probe = __allocDevice(kMB - 1, 1, kTag, 5);
  EXPECT_EQ(getUsedMemory(), 0u);
  __freeDevice(probe, kTag, 6);
  EXPECT_EQ(alloct::getAllocatedSize(alloct::kDevice), 0u);
}

TEST_F(GpuAccounting, FreeTakesBackWhatItsAllocationAdded) {
  // Allocated without an alignment (4 bytes counted), freed after the thread
  // took one of 512: only the 4 bytes go, and the sum never wraps below 0.
  void* whole = __allocDevice(kMB, 1, kTag, 1);
  void* block = __allocDevice(1, 4, kTag, 2);
  use_alignment(0, 512);
  __freeDevice(block, kTag, 3);
  EXPECT_EQ(getUsedMemory(), 1u);  // 1,048,576 bytes, not 1,048,068
  __freeDevice(whole, kTag, 4);
  EXPECT_EQ(getUsedMemory(), 0u);
  gpu_api::resetForTesting();    // alignment 0 again
  __allocDevice(1, 4, kTag, 6);  // 4 bytes counted
  use_alignment(0, 512);
  __freeDevice(alloct::list_device_ptr.back().pointer, kTag, 7);
  EXPECT_EQ(getUsedMemory(), 0u);
}

TEST_F(GpuAccounting, EmptyRequestGetsNoBlockAndCountsNothing) {
  use_alignment(0, 512);
  EXPECT_EQ(__allocDevice(0, 8, kTag, 1), nullptr);
  EXPECT_TRUE(alloct::list_device_ptr.empty());
  void* probe = __allocDevice(kMB - 512, 1, kTag, 2);
  EXPECT_EQ(getUsedMemory(), 0u);
  __freeDevice(probe, kTag, 3);
  EXPECT_FALSE(getPendingTermination());
}

TEST_F(GpuAccounting, UsedMemoryIsInWholeMegabytes) {
  void* a = __allocDevice(3 * kMB - 1, 1, kTag, 1);
  EXPECT_EQ(getUsedMemory(), 2u);
  void* b = __allocDevice(1, 1, kTag, 2);
  EXPECT_EQ(getUsedMemory(), 3u);
  EXPECT_EQ(alloct::getAllocatedSize(alloct::kDevice), 3 * kMB);
  __freeDevice(a, kTag, 3);
  __freeDevice(b, kTag, 4);
  EXPECT_EQ(getUsedMemory(), 0u);
}

TEST_F(GpuAccounting, ThrustPreAllocationAddsCountPlus17536TimesSize) {
  CachedAllocator pool;
  setPredictionMode(true);
  __preAllocThrust(1000, 4, pool, kTag, 1);
  setPredictionMode(false);
  ASSERT_EQ(gpu_api::list_prediction.size(), 1u);
  EXPECT_EQ(gpu_api::list_prediction[0].size, 74144u);  // (1000 + 17536) x 4
  EXPECT_EQ(pool.freeBlocks(), 0u);

  __preAllocThrust(1000, 4, pool, kTag, 2);
  void* exact = __allocDevice(kMB - 74144, 1, kTag, 3);
  EXPECT_EQ(getUsedMemory(), 1u);
  __freeDevice(exact, kTag, 4);
  void* short_by_one = __allocDevice(kMB - 74145, 1, kTag, 5);
  EXPECT_EQ(getUsedMemory(), 0u);
  __freeDevice(short_by_one, kTag, 6);
  // The pool holds the block for the first sort.
  EXPECT_EQ(pool.freeBlocks(), 1u);
  EXPECT_EQ(pool.allocatedBlocks(), 0u);
  const std::size_t live = hostdev::live_allocations();
  char* temporary = pool.allocate(74144);
  EXPECT_EQ(hostdev::live_allocations(), live);
  pool.deallocate(temporary, 74144);
}

TEST_F(GpuAccounting, ThrustPreAllocationFailureIsAPendingAllocationError) {
  hostdev::set_memory_quota(0, kMB);
  CachedAllocator pool;
  testing::internal::CaptureStderr();
  __preAllocThrust(1 << 20, 4, pool, kTag, 9);  // (1,048,576 + 17,536) x 4 = 4,264,448 bytes
  const std::string screen = testing::internal::GetCapturedStderr();
  EXPECT_EQ(screen,
            "Thrust malloc error, tried to alllocate 4264448 ( 4 MB )\n"
            " Error: Unable to allocate GPU memory");
  EXPECT_TRUE(getPendingTermination());
  EXPECT_THAT(log(), HasSubstr("         Termination at [src/test_module], line 9.\n\n"
                               "  Info:  Attempted to allocate 4 MB.\n"));
  EXPECT_EQ(pool.freeBlocks() + pool.allocatedBlocks(), 0u);
}

// ---- Host blocks ------------------------------------------------------------------------

using GpuHostBlocks = GpuLayerTest;

TEST_F(GpuHostBlocks, HeaderHoldsTheRecordIndexAndTheSize) {
  struct Case {
    bool pinned;
    std::vector<alloct::MemoryPtr>* list;
  };
  for (const Case c :
       {Case{false, &alloct::list_host_ptr}, Case{true, &alloct::list_host_pinned_ptr}}) {
    void* first = c.pinned ? __allocHostPinned(25, 4, kTag, 1) : __allocHost(100, kTag, 1);
    void* second = c.pinned ? __allocHostPinned(3, 8, kTag, 2) : __allocHost(24, kTag, 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const auto* h1 = static_cast<const uint64_t*>(first) - 2;
    const auto* h2 = static_cast<const uint64_t*>(second) - 2;
    EXPECT_EQ(h1[0], 0u);
    EXPECT_EQ(h1[1], 100u);
    EXPECT_EQ(h2[0], 1u);
    EXPECT_EQ(h2[1], 24u);
    ASSERT_EQ(c.list->size(), 2u);
    EXPECT_EQ((*c.list)[0].pointer, h1);  // the record keeps the block start
    EXPECT_EQ((*c.list)[1].size, 24u);
    std::memset(first, 0x5a, 100);  // the whole size is the caller's
    if (c.pinned) {
      __freeHostPinned(first, kTag, 3);
      __freeHostPinned(second, kTag, 4);
    } else {
      __freeHost(first, kTag, 3);
      __freeHost(second, kTag, 4);
    }
    EXPECT_EQ(alloct::getAllocatedSize(c.pinned ? alloct::kPinned : alloct::kPaged), 0u);
  }
  EXPECT_FALSE(getPendingTermination());
}

TEST_F(GpuHostBlocks, CallocZeroFillsCountTimesSize) {
  auto* values = static_cast<double*>(__callocHost(7, sizeof(double), kTag, 1));
  ASSERT_NE(values, nullptr);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(values[i], 0.0);
  EXPECT_EQ(alloct::getAllocatedSize(alloct::kPaged), 56u);
  __freeHost(values, kTag, 2);
}

TEST_F(GpuHostBlocks, PinnedDisabledGivesOrdinaryBlocks) {
  debug_flags::setBits(debug_flags::kPinnedDisabled);
  void* block = __allocHostPinned(10, 4, kTag, 1);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(alloct::list_host_pinned_ptr.empty());
  ASSERT_EQ(alloct::list_host_ptr.size(), 1u);
  EXPECT_EQ(alloct::list_host_ptr[0].size, 40u);
  __freeHostPinned(block, kTag, 2);
  EXPECT_EQ(alloct::getAllocatedSize(alloct::kPaged), 0u);
  std::vector<double> array(16);
  __pageLockMemory(array.data(), array.size(), sizeof(double), kTag, 3);
  EXPECT_TRUE(alloct::list_page_locked.empty());
  EXPECT_EQ(cudaHostUnregister(array.data()), cudaErrorHostMemoryNotRegistered);
}

TEST_F(GpuHostBlocks, HeapThatCannotSupplyTheBlockIsAnAllocationError) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(__allocHost(~uint64_t{0}, kTag, 5), nullptr);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(alloct::list_host_ptr.empty());
  EXPECT_TRUE(getPendingTermination());
  EXPECT_THAT(log(), HasSubstr("[ CUDA MEMORY ALLOCATION ERROR ]"));
  EXPECT_THAT(log(), HasSubstr("Termination at [src/test_module], line 5."));
}

// ---- Frees ------------------------------------------------------------------------------

using GpuFrees = GpuLayerTest;

TEST_F(GpuFrees, SecondFreeAndUnknownOrNullPointersDoNothing) {
  int stack_value = 0;
  void* device = __allocDevice(8, 8, kTag, 1);
  void* host = __allocHost(64, kTag, 2);
  void* pinned = __allocHostPinned(8, 8, kTag, 3);
  ASSERT_NE(device, nullptr);
  ASSERT_NE(host, nullptr);
  ASSERT_NE(pinned, nullptr);
  for (int round = 0; round < 2; ++round) {
    __freeDevice(device, kTag, 4);
    __freeHost(host, kTag, 5);
    __freeHostPinned(pinned, kTag, 6);
  }
  for (void* other : {static_cast<void*>(nullptr), static_cast<void*>(&stack_value)}) {
    __freeDevice(other, kTag, 7);
    __freeHost(other, kTag, 8);
    __freeHostPinned(other, kTag, 9);
  }
  EXPECT_EQ(hostdev::live_allocations(), 0u);
  EXPECT_EQ(alloct::list_device_ptr.size(), 1u);  // freed records stay, with size 0
  EXPECT_EQ(alloct::list_device_ptr[0].size, 0u);
  EXPECT_EQ(alloct::getAllocatedSize(alloct::kPaged), 0u);
  EXPECT_EQ(alloct::getAllocatedSize(alloct::kPinned), 0u);
  EXPECT_EQ(getUsedMemory(), 0u);
  EXPECT_FALSE(getPendingTermination());
  EXPECT_EQ(log(), "");
}

// ---- Page-locking -----------------------------------------------------------------------

using GpuPageLock = GpuLayerTest;

TEST_F(GpuPageLock, SameArrayIsRegisteredOnce) {
  std::vector<double> array(100);
  __pageLockMemory(array.data(), 100, sizeof(double), kTag, 1);
  __pageLockMemory(array.data(), 100, sizeof(double), kTag, 2);
  ASSERT_EQ(alloct::list_page_locked.size(), 1u);
  EXPECT_EQ(alloct::getPageLockedSize(), 800u);
  EXPECT_TRUE(alloct::pageLockedFindPtr(array.data()));
  EXPECT_FALSE(getPendingTermination());  // a second registration would have failed
}

// An empty array of the solver core (no entries, or no address at all) has
// nothing to page-lock: the run goes on.
TEST_F(GpuPageLock, EmptyArrayIsLeftAlone) {
  std::vector<double> array(4);
  struct Case {
    void* pointer;
    uint64_t count;
  };
  const Case cases[] = {{array.data(), 0}, {nullptr, 0}, {nullptr, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    __pageLockMemory(c.pointer, c.count, sizeof(double), kTag, 1);
    EXPECT_TRUE(alloct::list_page_locked.empty());
    EXPECT_FALSE(getPendingTermination());
    EXPECT_EQ(log(), "");
  }
}

TEST_F(GpuPageLock, WorkersLockingTheSameArrayTogetherRegisterItOnce) {
  std::vector<float> array(4096);
  std::vector<std::thread> workers;
  for (int w = 0; w < 8; ++w) {
    workers.emplace_back([&] { __pageLockMemory(array.data(), 4096, 4, kTag, 3); });
  }
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(alloct::list_page_locked.size(), 1u);
  EXPECT_FALSE(getPendingTermination());
}

// ---- Copies and fills -------------------------------------------------------------------

using GpuCopies = GpuLayerTest;

__constant__ double constant_block[4];

TEST_F(GpuCopies, EveryDirectionAndFillMovesCountTimesSizeBytes) {
  cudaStream_t stream = nullptr;
  ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
  const std::vector<double> source{1.5, 2.5, 3.5, 4.5};
  auto* a = static_cast<double*>(__allocDevice(4, sizeof(double), kTag, 1));
  auto* b = static_cast<double*>(__allocDevice(4, sizeof(double), kTag, 2));
  std::vector<double> back(4, 0.0);
  for (const bool async : {false, true}) {
    std::fill(back.begin(), back.end(), 0.0);
    if (async) {
      __setArrayValueAsync(0, 4, sizeof(double), b, stream, kTag, 3);
      __copyArrayHtoDAsync(3, sizeof(double), source.data(), a, stream, kTag, 4);
      __copyArrayDtoDAsync(3, sizeof(double), a, b, stream, kTag, 5);
      __copyArrayDtoHAsync(4, sizeof(double), b, back.data(), stream, kTag, 6);
    } else {
      __setArrayValue(0, 4, sizeof(double), b, kTag, 3);
      __copyArrayHtoD(3, sizeof(double), source.data(), a, kTag, 4);
      __copyArrayDtoD(3, sizeof(double), a, b, kTag, 5);
      __copyArrayDtoH(4, sizeof(double), b, back.data(), kTag, 6);
    }
    EXPECT_EQ(back, (std::vector<double>{1.5, 2.5, 3.5, 0.0})) << "async " << async;
  }
  __setArrayValue(0xff, 2, 1, a, kTag, 7);
  std::vector<unsigned char> bytes(3);
  __copyArrayDtoH(3, 1, a, bytes.data(), kTag, 8);
  EXPECT_EQ(bytes, (std::vector<unsigned char>{0xff, 0xff, 0x00}));
  __copyArrayConstant(4, sizeof(double), source.data(), constant_block, kTag, 9);
  std::array<double, 4> stored{};
  ASSERT_EQ(cudaMemcpyFromSymbol(stored.data(), constant_block, sizeof(stored)), cudaSuccess);
  EXPECT_EQ(stored, (std::array<double, 4>{1.5, 2.5, 3.5, 4.5}));
  EXPECT_FALSE(getPendingTermination());
  __freeDevice(a, kTag, 10);
  __freeDevice(b, kTag, 11);
  cudaStreamDestroy(stream);
}

// With "function synchronization" every stream copy or fill is followed by a
// checked synchronisation of its stream: one more runtime call, which takes
// the second of two injected faults (hidden behind the first report).
TEST_F(GpuCopies, FunctionSyncSynchronisesTheStreamAfterEveryStreamCopyAndFill) {
  struct Case {
    int bits;
    bool synchronised;
  };
  for (const Case c : {Case{0, false}, Case{debug_flags::kFunctionSync, true}}) {
    for (int operation = 0; operation < 4; ++operation) {
      gpu_test::reset_layer(1);
      debug_flags::setBits(c.bits);
      auto* block = static_cast<int*>(__allocDevice(4, sizeof(int), kTag, 1));
      std::array<int, 4> host{};
      hostdev::fail_next_calls(cudaErrorUnknown, 2);
      testing::internal::CaptureStderr();
      switch (operation) {
        case 0:
          __copyArrayHtoDAsync(4, sizeof(int), host.data(), block, nullptr, kTag, 55);
          break;
        case 1:
          __copyArrayDtoHAsync(4, sizeof(int), block, host.data(), nullptr, kTag, 55);
          break;
        case 2:
          __copyArrayDtoDAsync(2, sizeof(int), block, block + 2, nullptr, kTag, 55);
          break;
        default:
          __setArrayValueAsync(0, 4, sizeof(int), block, nullptr, kTag, 55);
          break;
      }
      const std::string screen = testing::internal::GetCapturedStderr();
      EXPECT_THAT(screen, HasSubstr("[src/test_module], line 55 : unknown error [999]"));
      void* probe = nullptr;
      const cudaError_t next = cudaMalloc(&probe, 16);
      EXPECT_EQ(next == cudaSuccess, c.synchronised) << "operation " << operation;
      cudaFree(probe);
    }
  }
}

TEST_F(GpuCopies, FunctionSyncOnACleanCopyReportsNothing) {
  debug_flags::setBits(debug_flags::kFunctionSync);
  cudaStream_t stream = nullptr;
  ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
  auto* block = static_cast<int*>(__allocDevice(4, sizeof(int), kTag, 1));
  const std::array<int, 4> host{7, 8, 9, 10};
  __copyArrayHtoDAsync(4, sizeof(int), host.data(), block, stream, kTag, 2);
  __setArrayValueAsync(0, 1, sizeof(int), block, stream, kTag, 3);
  std::array<int, 4> back{};
  __copyArrayDtoHAsync(4, sizeof(int), block, back.data(), stream, kTag, 4);
  EXPECT_EQ(back, (std::array<int, 4>{0, 8, 9, 10}));
  EXPECT_FALSE(getPendingTermination());
  EXPECT_EQ(log(), "");
  cudaStreamDestroy(stream);
}

// ---- Device selection -------------------------------------------------------------------

using GpuDeviceSelection = GpuLayerTest;

TEST_F(GpuDeviceSelection, EachThreadSelectsItsOwnDevice) {
  gpu_test::reset_layer(2);
  setDevice(1);
  int main_device = -1;
  cudaGetDevice(&main_device);
  EXPECT_EQ(main_device, 1);
  // A worker whose device happens to be the one the main thread selected
  // still makes it current on its own thread.
  int worker_device = -1;
  std::thread worker([&] {
    setDevice(1);
    cudaGetDevice(&worker_device);
  });
  worker.join();
  EXPECT_EQ(worker_device, 1);
  EXPECT_FALSE(getPendingTermination());
}

TEST_F(GpuDeviceSelection, EachThreadCountsWithItsOwnDevicesAlignment) {
  gpu_test::reset_layer(2);
  setDevicePlannerData({plan_of(0, 512), plan_of(1, 2048)}, {plan_of(0, 512), plan_of(1, 2048)});
  setDevice(0);
  uint64_t worker_record = 0;
  std::thread worker([&] {
    setDevice(1);
    void* block = __allocDevice(1, 4, kTag, 1);
    worker_record = alloct::list_device_ptr.back().size;
    __freeDevice(block, kTag, 2);
  });
  worker.join();
  void* block = __allocDevice(1, 4, kTag, 3);
  EXPECT_EQ(worker_record, 2048u);
  EXPECT_EQ(alloct::list_device_ptr.back().size, 512u);
  __freeDevice(block, kTag, 4);
  EXPECT_EQ(getUsedMemory(), 0u);
}

TEST_F(GpuDeviceSelection, SelectionFollowsTheRuntimeAfterDiscoveryVisitedEveryDevice) {
  gpu_test::reset_layer(3);
  setDevice(1);
  // Discovery makes each device current in turn through the runtime.
  std::vector<DevicePlan> devices;
  DeviceHandler().getAllDevices(devices);
  ASSERT_EQ(devices.size(), 3u);
  for (const int device : {1, 1, 0}) {
    setDevice(device);
    int current = -1;
    cudaGetDevice(&current);
    EXPECT_EQ(current, device);
  }
  EXPECT_FALSE(getPendingTermination());
}

TEST_F(GpuDeviceSelection, AlignmentOfTheLastMatchingRecordAndUnchangedWithoutOne) {
  gpu_test::reset_layer(2);
  setDevicePlannerData({}, {plan_of(0, 256), plan_of(0, 1024), plan_of(1, 4096)});
  setDevice(0);
  __allocDevice(1, 1, kTag, 1);
  EXPECT_EQ(alloct::list_device_ptr.back().size, 1024u);
  setDevicePlannerData({}, {plan_of(1, 4096)});
  setDevice(0);  // no record of device 0: the alignment stays
  __allocDevice(1, 1, kTag, 2);
  EXPECT_EQ(alloct::list_device_ptr.back().size, 1024u);
}

TEST_F(GpuDeviceSelection, FailedSelectionIsReportedWithThisUnitsTag) {
  setDevicePlannerData({}, {plan_of(0, 512), plan_of(3, 8192)});
  setDevice(0);
  testing::internal::CaptureStderr();
  setDevice(3);  // one device only
  testing::internal::GetCapturedStderr();
  // The thread stays on its device, whose alignment its blocks still count.
  __allocDevice(1, 4, kTag, 1);
  EXPECT_EQ(alloct::list_device_ptr.back().size, 512u);
  EXPECT_TRUE(getPendingTermination());
  EXPECT_THAT(log(), MatchesRegex("\n\\[ CUDA FUNCTION ERROR \\]\n\n  CUDA error in file "
                                  "\\[src/gpu_api\\], line [0-9]+ : invalid device ordinal "
                                  "\\[101\\]\\.\n(.|\n)*"));
  int device = -1;
  cudaGetDevice(&device);
  EXPECT_EQ(device, 0);
}

// ---- Queries ----------------------------------------------------------------------------

using GpuQueries = GpuLayerTest;

TEST_F(GpuQueries, ReserveIsTheGivenValuePlusTen) {
  EXPECT_EQ(getReservedSize(), 0u);
  setReservedSize(100);
  EXPECT_EQ(getReservedSize(), 110u);
}

TEST_F(GpuQueries, FreeMemorySelectsTheDeviceAndKeepsNoReserveWithoutTheManagementLibrary) {
  gpu_test::reset_layer(2);
  hostdev::set_memory_quota(0, 64 * kMB);
  hostdev::set_memory_quota(1, 128 * kMB);
  void* block = __allocDevice(10 * kMB, 1, kTag, 1);
  setReservedSize(5);
  EXPECT_EQ(getFreeMemory(0, 1), 54u);
  EXPECT_EQ(getFreeMemory(1, 2), 128u);
  int device = -1;
  cudaGetDevice(&device);
  EXPECT_EQ(device, 1);
  EXPECT_EQ(getProcUsedMemory(0, 2), 0u);
  setDevice(0);
  __freeDevice(block, kTag, 2);
}

TEST_F(GpuQueries, MaxGridSizeIsReadOnceAndCached) {
  EXPECT_EQ(getMaxGridSize(), 2147483647);
  hostdev::fail_next_calls(cudaErrorUnknown, 1);
  EXPECT_EQ(getMaxGridSize(), 2147483647);
  EXPECT_FALSE(getPendingTermination());
}

TEST_F(GpuQueries, PlannerDataIsCopiedInAndOut) {
  setDevicePlannerData({plan_of(2, 512), plan_of(0, 512)},
                       {plan_of(0, 512), plan_of(1, 512), plan_of(2, 512)});
  std::vector<DevicePlan> planned(5);
  std::vector<DevicePlan> all(1);
  EXPECT_EQ(getDevicePlannerData(planned, all), 2);
  ASSERT_EQ(planned.size(), 2u);
  EXPECT_EQ(planned[0].device, 2);
  EXPECT_EQ(planned[1].device, 0);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].device, 2);
}

// ---- Thrust pool ------------------------------------------------------------------------

using GpuThrustPool = GpuLayerTest;

TEST_F(GpuThrustPool, SmallestFittingFreeBlockIsReusedEarliestFreedFirst) {
  CachedAllocator pool;
  char* b300 = pool.allocate(300);
  char* first200 = pool.allocate(200);
  char* second200 = pool.allocate(200);
  char* b100 = pool.allocate(100);
  EXPECT_EQ(hostdev::live_allocations(), 4u);
  pool.deallocate(b300, 300);
  pool.deallocate(first200, 200);
  pool.deallocate(second200, 200);
  pool.deallocate(b100, 100);
  struct Case {
    std::ptrdiff_t bytes;
    char* expected;
  };
  // Each allocation keeps its block: the next request takes the next fit.
  const std::array<Case, 4> cases{{{150, first200}, {150, second200}, {50, b100}, {1, b300}}};
  for (const Case& c : cases) EXPECT_EQ(pool.allocate(c.bytes), c.expected) << c.bytes;
  EXPECT_EQ(pool.freeBlocks(), 0u);
  EXPECT_EQ(hostdev::live_allocations(), 4u);
  char* fresh = pool.allocate(400);  // nothing free fits: a new device block
  EXPECT_EQ(hostdev::live_allocations(), 5u);
  pool.deallocate(fresh, 400);
  EXPECT_EQ(pool.allocate(400), fresh);
}

TEST_F(GpuThrustPool, ReusedBlockReturnsWithItsOwnSize) {
  CachedAllocator pool;
  char* big = pool.allocate(1000);
  pool.deallocate(big, 1000);
  EXPECT_EQ(pool.allocate(10), big);
  pool.deallocate(big, 10);
  EXPECT_EQ(pool.allocate(1000), big);  // still the 1000-byte block
  EXPECT_EQ(hostdev::live_allocations(), 1u);
}

TEST_F(GpuThrustPool, DestructorFreesBothMaps) {
  {
    CachedAllocator pool;
    pool.allocate(64);
    char* returned = pool.allocate(128);
    pool.deallocate(returned, 128);
    EXPECT_EQ(hostdev::live_allocations(), 2u);
  }
  EXPECT_EQ(hostdev::live_allocations(), 0u);
  EXPECT_FALSE(getPendingTermination());
}

TEST_F(GpuThrustPool, FailedDeviceAllocationIsSaidAndRaisedAgain) {
  hostdev::set_memory_quota(0, 2 * kMB);
  CachedAllocator pool;
  testing::internal::CaptureStderr();
  EXPECT_THROW(pool.allocate(3145728), std::bad_alloc);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Thrust malloc error, tried to alllocate 3145728 ( 3 MB )\n");
  hostdev::fail_next_calls(cudaErrorLaunchFailure, 1);
  testing::internal::CaptureStderr();
  EXPECT_THROW(pool.allocate(100), devlib::system_error);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Thrust malloc error, tried to alllocate 100 ( 0 MB )\n");
  EXPECT_EQ(pool.freeBlocks() + pool.allocatedBlocks(), 0u);
}

// ---- Driver compatibility ---------------------------------------------------------------

using GpuDriverCheck = GpuLayerTest;

TEST_F(GpuDriverCheck, DriverOlderThanCuda11OrThanTheRuntimeEndsTheRun) {
  struct Case {
    int driver;
    int runtime;
    bool passes;
  };
  const std::array<Case, 6> cases{{{10020, 12000, false},
                                   {10020, 0, false},  // too old before the runtime is asked
                                   {11040, 12000, false},
                                   {12000, 11020, true},
                                   {11000, 11080, true},
                                   {0, 13000, true}}};  // unknown driver: no check
  const std::string text =
      " Error: This software requires a CUDA 11 compatible driver.\n" + gpu_test::driver_note();
  for (const Case& c : cases) {
    hostdev::set_versions(c.driver, c.runtime);
    if (c.passes) {
      checkCudaCompatibility();
      EXPECT_FALSE(getPendingTermination()) << c.driver << " " << c.runtime;
      continue;
    }
    const auto screen = path("screen");
    EXPECT_EXIT(
        {
          redirect_screen(screen);
          checkCudaCompatibility();
          std::_Exit(3);
        },
        testing::ExitedWithCode(1), "")
        << c.driver << " " << c.runtime;
    EXPECT_EQ(gpu_test::read_text(screen), text) << c.driver << " " << c.runtime;
    EXPECT_EQ(log(), "");  // the check writes to the screen only
  }
}

// ---- Leak report ------------------------------------------------------------------------

using GpuLeakReport = GpuLayerTest;

TEST_F(GpuLeakReport, LiveRecordsAreListedByBaseNameAndLine) {
  void* kept = __allocDevice(4, 4, "src/gpu/some_module", 31);
  void* freed = __allocDevice(4, 4, "src/gpu/other", 32);
  void* windows = __allocHost(8, "src\\modules\\vaa", 33);
  __freeDevice(freed, kTag, 34);
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  alloct::__deviceAllocationTracker.printLeaks(out);
  alloct::__hostAllocationTracker.printLeaks(out);
  std::rewind(out);
  std::array<char, 512> text{};
  text[std::fread(text.data(), 1, text.size() - 1, out)] = '\0';
  std::fclose(out);
  EXPECT_STREQ(text.data(),
               " GPU (device) memory not freed: <some_module>, line 31\n"
               " CPU (paged) memory not freed: <vaa>, line 33\n");
  __freeDevice(kept, kTag, 35);
  __freeHost(windows, kTag, 36);
}

// Under the leak checker of a sanitizer build the blocks this process leaves
// on purpose are not reported (the report would change its exit status).
void ignore_leaks_from_here() {
#if KESTROM_LEAK_CHECKER
  __lsan_disable();
#endif
}

TEST_F(GpuLeakReport, PrintedAtProcessExitWhenSwitchedOn) {
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        alloct::setMemoryLeakageOutput(true);
        ignore_leaks_from_here();  // the two blocks below are left on purpose
        __allocDevice(4, 4, "src/gpu/some_module", 41);
        __allocHostPinned(4, 4, "src/gpu/pinned_user", 42);
        std::exit(0);
      },
      testing::ExitedWithCode(0),
      " CPU \\(pinned\\) memory not freed: <pinned_user>, line 42\n"
      " GPU \\(device\\) memory not freed: <some_module>, line 41\n");
}

}  // namespace

#endif
