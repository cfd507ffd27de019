// Host device runtime calls against the runtime's documented behaviour.
#if !defined(KESTROM_DEVICE_CUDA)

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "device/device_test_support.h"

namespace {

using DeviceRuntime = HostDeviceTest;

// Relies on the fixture handing over a runtime with one device, since nothing here sets a count.
// Properties are read twice, through the struct and through single attributes, and the bus id must
// match in both.
TEST_F(DeviceRuntime, OneDeviceByDefaultWithReportedProperties) {
  // Starting from -1 shows that the call wrote the count, because a success that left the variable
  // alone would fail the next check.
  int count = -1;
  EXPECT_EQ(cudaGetDeviceCount(&count), cudaSuccess);
  EXPECT_EQ(count, 1);
  cudaDeviceProp prop;
  ASSERT_EQ(cudaGetDeviceProperties(&prop, 0), cudaSuccess);
  EXPECT_NE(std::strstr(prop.name, "Host device"), nullptr);
  EXPECT_EQ(prop.major, 8);
  EXPECT_EQ(prop.minor, 0);
  // QuotaLimitsAllocationsAndMemoryInfo depends on this same default: a one-byte allocation there
  // is counted as 512 bytes.
  EXPECT_EQ(prop.textureAlignment, 512u);
  EXPECT_EQ(prop.maxGridSize[0], 2147483647);
  EXPECT_EQ(prop.maxThreadsPerBlock, 1024);
  EXPECT_GE(prop.multiProcessorCount, 1);
  int value = -1;
  EXPECT_EQ(cudaDeviceGetAttribute(&value, cudaDevAttrKernelExecTimeout, 0), cudaSuccess);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(cudaDeviceGetAttribute(&value, cudaDevAttrPciBusId, 0), cudaSuccess);
  EXPECT_EQ(value, prop.pciBusID);
  EXPECT_EQ(cudaDeviceGetAttribute(&value, cudaDevAttrClockRate, 0), cudaSuccess);
  EXPECT_GT(value, 0);
  // Valid ids run from 0 to the count minus one, so with one device id 1 is the first one refused.
  EXPECT_EQ(cudaGetDeviceProperties(&prop, 1), cudaErrorInvalidDevice);
}

TEST_F(DeviceRuntime, ZeroDevicesReportNoDevice) {
  // The argument is the number of emulated devices, and zero stands for a machine that has none.
  hostdev::reset_all(0);
  int count = -1;
  EXPECT_EQ(cudaGetDeviceCount(&count), cudaErrorNoDevice);
  // The count is written as 0 even though the call fails, so a caller that ignores the return code
  // still sees no devices.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(cudaGetLastError(), cudaErrorNoDevice);
}

// The count can change while a device is selected, and the selection has to stay within the new
// range.
TEST_F(DeviceRuntime, EmulatedDeviceCountIsASetting) {
  hostdev::set_device_count(4);
  int count = 0;
  EXPECT_EQ(cudaGetDeviceCount(&count), cudaSuccess);
  EXPECT_EQ(count, 4);
  // With four devices, 3 is the highest valid id. It is selected here so that the later shrink to
  // two devices removes the current one.
  ASSERT_EQ(cudaSetDevice(3), cudaSuccess);
  cudaDeviceProp prop;
  ASSERT_EQ(cudaGetDeviceProperties(&prop, 3), cudaSuccess);
  EXPECT_EQ(prop.pciBusID, 4);  // distinct bus per device
  hostdev::set_device_count(2);
  int device = -1;
  // Device 3 went away when the count fell to 2, and the query answers 0 with success rather than
  // a stale id or an error.
  EXPECT_EQ(cudaGetDevice(&device), cudaSuccess);
  EXPECT_EQ(device, 0);  // the current device no longer exists
}

TEST_F(DeviceRuntime, CurrentDeviceIsPerThread) {
  hostdev::reset_all(3);
  EXPECT_EQ(cudaSetDevice(2), cudaSuccess);
  int other_thread_device = -1;
  // The new thread never selects a device, so it must see 0 although this thread chose 2. Joining
  // at once ends the thread before the captured variable is read.
  std::thread([&] { cudaGetDevice(&other_thread_device); }).join();
  int device = -1;
  EXPECT_EQ(cudaGetDevice(&device), cudaSuccess);
  EXPECT_EQ(device, 2);
  EXPECT_EQ(other_thread_device, 0);
  // With three devices the valid ids are 0 to 2, so 3 and -1 lie just outside either end. A
  // refused selection must leave the earlier choice of 2 in place, which the last two checks
  // confirm.
  EXPECT_EQ(cudaSetDevice(3), cudaErrorInvalidDevice);
  EXPECT_EQ(cudaSetDevice(-1), cudaErrorInvalidDevice);
  EXPECT_EQ(cudaGetDevice(&device), cudaSuccess);
  EXPECT_EQ(device, 2);
}

TEST_F(DeviceRuntime, LastErrorIsFetchedAndCleared) {
  EXPECT_EQ(cudaGetLastError(), cudaSuccess);
  EXPECT_EQ(cudaSetDevice(7), cudaErrorInvalidDevice);
  EXPECT_EQ(cudaSetDevice(0), cudaSuccess);  // success does not clear it
  // Peeking twice shows that a peek leaves the error in place. The fetch that follows returns the
  // same code and resets the word, so the second fetch gives success.
  EXPECT_EQ(cudaPeekAtLastError(), cudaErrorInvalidDevice);
  EXPECT_EQ(cudaPeekAtLastError(), cudaErrorInvalidDevice);
  EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidDevice);
  EXPECT_EQ(cudaGetLastError(), cudaSuccess);
  // The error word belongs to the thread that made the call.
  std::thread([] { cudaSetDevice(9); }).join();
  // The other thread's failed selection of device 9 must not show up here. The word was already
  // cleared above, so success means nothing leaked across.
  EXPECT_EQ(cudaGetLastError(), cudaSuccess);
}

TEST_F(DeviceRuntime, ErrorStringsAndNames) {
  struct Case {
    cudaError_t code;
    const char* text;
  };
  // The last row casts a number that matches no error code, to pin the fallback text for unknown
  // values.
  const Case cases[] = {
      {cudaSuccess, "no error"},
      {cudaErrorMemoryAllocation, "out of memory"},
      {cudaErrorInvalidConfiguration, "invalid configuration argument"},
      {cudaErrorInsufficientDriver, "CUDA driver version is insufficient for CUDA runtime version"},
      {cudaErrorNoKernelImageForDevice, "no kernel image is available for execution on the device"},
      {cudaErrorIllegalAddress, "an illegal memory access was encountered"},
      {static_cast<cudaError_t>(12345), "unrecognized error code"},
  };
  for (const Case& c : cases) EXPECT_STREQ(cudaGetErrorString(c.code), c.text) << c.code;
  EXPECT_STREQ(cudaGetErrorName(cudaErrorIllegalAddress), "cudaErrorIllegalAddress");
  // The numeric values matter as well as the names: the environment test in settings_test.cpp
  // compares printed codes as plain integers, with 2 for the allocation failure and 9 for the
  // invalid configuration.
  EXPECT_EQ(static_cast<int>(cudaErrorMemoryAllocation), 2);
  EXPECT_EQ(static_cast<int>(cudaErrorInvalidConfiguration), 9);
  EXPECT_EQ(static_cast<int>(cudaErrorInsufficientDriver), 35);
  EXPECT_EQ(static_cast<int>(cudaErrorNoKernelImageForDevice), 209);
  EXPECT_EQ(static_cast<int>(cudaErrorIllegalAddress), 700);
}

TEST_F(DeviceRuntime, DeviceMemoryRoundTripAndFill) {
  std::vector<int> host = {1, 2, 3, 4, 5, 6, 7, 8};
  DeviceArray<int> a(host);
  DeviceArray<int> b(host.size());
  // Zeroing b first means the later equality with host can come only from the device-to-device
  // copy.
  EXPECT_EQ(cudaMemset(b.get(), 0, host.size() * sizeof(int)), cudaSuccess);
  EXPECT_EQ(b.read(), std::vector<int>(8, 0));
  EXPECT_EQ(cudaMemcpy(b.get(), a.get(), 8 * sizeof(int), cudaMemcpyDeviceToDevice), cudaSuccess);
  EXPECT_EQ(b.read(), host);
  // The offset counts ints while the length counts bytes, so this fills elements 4 to 7. Each int
  // becomes four 0xff bytes, which reads as -1, and element 3 must keep its copied value 4. A null
  // stream means the default stream.
  EXPECT_EQ(cudaMemsetAsync(b.get() + 4, 0xff, 4 * sizeof(int), nullptr), cudaSuccess);
  EXPECT_EQ(b.read()[3], 4);
  EXPECT_EQ(b.read()[4], -1);
  // Block addresses are expected on a 256-byte boundary, which is less than the 512-byte unit used
  // to count them.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.get()) % 256, 0u);
}

TEST_F(DeviceRuntime, LargeCopiesAndFillsMoveEveryByte) {
  // Sizes around the size from which copies and fills run in chunks over
  // the cores, with a tail that is no whole chunk; and an overlapping move
  // within one device block, which keeps the memmove order.
  for (const std::size_t count : {std::size_t{1} << 18, (std::size_t{1} << 18) + 3,
                                  std::size_t{3} << 18, (std::size_t{5} << 18) + 7}) {
    // In bytes the sizes are 1 MiB, 1 MiB plus 12, 3 MiB, and 5 MiB plus 28, so two of them end in
    // a short tail.
    std::vector<int> host(count);
    // The multiplier is odd and the result is cut to 32 bits, so all elements of one array differ.
    // A chunk that is skipped or lands in the wrong place therefore breaks the comparison.
    for (std::size_t i = 0; i < count; ++i) host[i] = static_cast<int>(i * 2654435761u);
    DeviceArray<int> a(host);
    DeviceArray<int> b(count);
    EXPECT_EQ(cudaMemset(b.get(), 0x5a, count * sizeof(int)), cudaSuccess);
    std::vector<int> filled = b.read();
    // Counting matches against the full length checks the tail too: a single int with an unfilled
    // byte lowers the count.
    EXPECT_EQ(std::count(filled.begin(), filled.end(), 0x5a5a5a5a), static_cast<long>(count));
    EXPECT_EQ(cudaMemcpy(b.get(), a.get(), count * sizeof(int), cudaMemcpyDeviceToDevice),
              cudaSuccess);
    EXPECT_EQ(b.read(), host) << count;
    const std::size_t shift = 1000;
    // The destination starts 1000 ints above the source in the same block. A plain copy from low
    // to high addresses would overwrite source elements before reading them, as would chunks run
    // in parallel without regard to the overlap.
    EXPECT_EQ(cudaMemcpy(a.get() + shift, a.get(), (count - shift) * sizeof(int),
                         cudaMemcpyDeviceToDevice),
              cudaSuccess);
    std::vector<int> want = host;
    // The expected result is built from the untouched host array: its first count - 1000 values
    // end up at the back, while the first 1000 elements of want stay as they were.
    std::copy_backward(host.begin(), host.end() - shift, want.end());
    EXPECT_EQ(a.read(), want) << count;
  }
}

TEST_F(DeviceRuntime, CopiesOutsideDeviceBlocksAreRejected) {
  // Four ints give a 16-byte block, the limit that the sizes in the table below are measured
  // against.
  DeviceArray<int> a(4);
  std::vector<int> host(8, 1);
  struct Case {
    void* dst;
    const void* src;
    std::size_t bytes;
    cudaMemcpyKind kind;
    cudaError_t expected;
  };
  // Five ints (20 bytes) overrun the 16-byte block, and four ints from element 1 overrun it by
  // one. A host pointer is refused where a device destination is named, a zero-byte copy succeeds,
  // and 7 is no valid direction. The default kind works out the direction from the pointers.
  const Case cases[] = {
      {a.get(), host.data(), 4 * sizeof(int), cudaMemcpyHostToDevice, cudaSuccess},
      {a.get(), host.data(), 5 * sizeof(int), cudaMemcpyHostToDevice, cudaErrorInvalidValue},
      {a.get() + 1, host.data(), 4 * sizeof(int), cudaMemcpyHostToDevice, cudaErrorInvalidValue},
      {host.data(), host.data() + 4, sizeof(int), cudaMemcpyHostToDevice, cudaErrorInvalidValue},
      {host.data(), a.get(), 5 * sizeof(int), cudaMemcpyDeviceToHost, cudaErrorInvalidValue},
      {host.data(), a.get(), 0, cudaMemcpyDeviceToHost, cudaSuccess},
      {host.data(), a.get(), 4, static_cast<cudaMemcpyKind>(7), cudaErrorInvalidMemcpyDirection},
      {host.data(), host.data() + 4, 4 * sizeof(int), cudaMemcpyHostToHost, cudaSuccess},
      {host.data(), a.get(), 4 * sizeof(int), cudaMemcpyDefault, cudaSuccess},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cudaMemcpy(c.dst, c.src, c.bytes, c.kind), c.expected) << c.bytes << " " << c.kind;
  }
  // Fills follow the same rule as copies: the target has to lie in a device block, so host memory
  // is refused even for four bytes.
  EXPECT_EQ(cudaMemset(host.data(), 0, 4), cudaErrorInvalidValue);
}

// A reported free size stands in the memory info whatever is in use, while
// the quota still bounds the allocations; cleared, the info follows the use.
TEST_F(DeviceRuntime, ReportedFreeMemoryReplacesTheMemoryInfo) {
  hostdev::set_memory_quota(0, 1 << 20);
  // Set before the allocation, so the 4096 bytes taken next would lower the free size if it still
  // followed the use.
  hostdev::set_reported_free_memory(0, 12345);
  void* block = nullptr;
  ASSERT_EQ(cudaMalloc(&block, 4096), cudaSuccess);
  std::size_t free_bytes = 0;
  std::size_t total = 0;
  EXPECT_EQ(cudaMemGetInfo(&free_bytes, &total), cudaSuccess);
  EXPECT_EQ(free_bytes, 12345u);
  // Just the free size is replaced; the total still reports the quota of 1 MiB.
  EXPECT_EQ(total, std::size_t{1} << 20);
  void* big = nullptr;
  // The block of 4096 bytes is already charged, so a further 1048576 bytes exceed the quota,
  // whatever free size is reported.
  EXPECT_EQ(cudaMalloc(&big, 1 << 20), cudaErrorMemoryAllocation);
  (void)cudaGetLastError();
  hostdev::clear_reported_free_memory(0);
  EXPECT_EQ(cudaMemGetInfo(&free_bytes, &total), cudaSuccess);
  // 4096 is a whole multiple of the 512-byte unit and is charged as it is: 1048576 - 4096 leaves
  // 1044480.
  EXPECT_EQ(free_bytes, total - 4096);
  EXPECT_EQ(cudaFree(block), cudaSuccess);
}

TEST_F(DeviceRuntime, QuotaLimitsAllocationsAndMemoryInfo) {
  hostdev::set_memory_quota(0, 1 << 20);
  std::size_t free_bytes = 0;
  std::size_t total = 0;
  EXPECT_EQ(cudaMemGetInfo(&free_bytes, &total), cudaSuccess);
  EXPECT_EQ(total, std::size_t{1} << 20);
  EXPECT_EQ(free_bytes, total);
  void* small = nullptr;
  // One byte is the smallest request, and it still costs a full unit.
  EXPECT_EQ(cudaMalloc(&small, 1), cudaSuccess);
  EXPECT_EQ(hostdev::used_memory(0), 512u);  // counted in units of the alignment
  EXPECT_EQ(cudaMemGetInfo(&free_bytes, &total), cudaSuccess);
  EXPECT_EQ(free_bytes, total - 512);
  // Starts non-null on purpose, so the null check below proves that a failed allocation overwrites
  // the pointer.
  void* big = &free_bytes;
  // 512 bytes are in use, so a request for the whole quota misses by that one unit.
  EXPECT_EQ(cudaMalloc(&big, 1 << 20), cudaErrorMemoryAllocation);
  EXPECT_EQ(big, nullptr);
  EXPECT_EQ(cudaGetLastError(), cudaErrorMemoryAllocation);
  EXPECT_EQ(cudaFree(small), cudaSuccess);
  EXPECT_EQ(hostdev::used_memory(0), 0u);
  // Once the small block is returned, a request of exactly the quota succeeds: the limit is
  // inclusive.
  EXPECT_EQ(cudaMalloc(&big, 1 << 20), cudaSuccess);
  EXPECT_EQ(cudaFree(big), cudaSuccess);
}

TEST_F(DeviceRuntime, FreeChecksItsPointer) {
  void* p = nullptr;
  // An allocation of zero bytes succeeds and yields null, and freeing null succeeds too, so such a
  // pair needs no special case in the caller.
  EXPECT_EQ(cudaMalloc(&p, 0), cudaSuccess);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(cudaFree(nullptr), cudaSuccess);
  ASSERT_EQ(cudaMalloc(&p, 64), cudaSuccess);
  // An address inside a block does not identify it. The refused call must leave the block alive,
  // because the next line frees it by its true start.
  EXPECT_EQ(cudaFree(static_cast<char*>(p) + 8), cudaErrorInvalidValue);
  EXPECT_EQ(cudaFree(p), cudaSuccess);
  EXPECT_EQ(cudaFree(p), cudaErrorInvalidValue);  // twice
  EXPECT_EQ(cudaMalloc(nullptr, 4), cudaErrorInvalidValue);
  // None of the refused calls may leave a block behind or count one twice.
  EXPECT_EQ(hostdev::live_allocations(), 0u);
}

TEST_F(DeviceRuntime, PinnedAndRegisteredHostMemory) {
  void* pinned = nullptr;
  ASSERT_EQ(cudaMallocHost(&pinned, 1000), cudaSuccess);
  DeviceArray<char> d(1000);
  std::memset(pinned, 7, 1000);
  EXPECT_EQ(cudaMemcpyAsync(d.get(), pinned, 1000, cudaMemcpyHostToDevice, nullptr), cudaSuccess);
  // The last byte is the one checked, which shows that the copy reached the full length of 1000.
  EXPECT_EQ(d.read()[999], 7);
  EXPECT_EQ(cudaFreeHost(pinned), cudaSuccess);
  EXPECT_EQ(cudaFreeHost(pinned), cudaErrorInvalidValue);

  std::vector<double> array(100);
  // 100 doubles of 8 bytes make 800, so the registration covers the whole array.
  EXPECT_EQ(cudaHostRegister(array.data(), 800, cudaHostRegisterPortable), cudaSuccess);
  // Element 50 lies 400 bytes into the registered range, so even an 8-byte overlap with another
  // base address is refused.
  EXPECT_EQ(cudaHostRegister(array.data() + 50, 8, cudaHostRegisterPortable),
            cudaErrorHostMemoryAlreadyRegistered);
  EXPECT_EQ(cudaHostRegister(nullptr, 8, 0), cudaErrorInvalidValue);
  // Registration is undone by its base address. A second attempt gets its own error code, unlike
  // the second cudaFreeHost above.
  EXPECT_EQ(cudaHostUnregister(array.data()), cudaSuccess);
  EXPECT_EQ(cudaHostUnregister(array.data()), cudaErrorHostMemoryNotRegistered);
}

TEST_F(DeviceRuntime, StreamsAndEventsRunInOrderAndTime) {
  cudaStream_t s1 = nullptr;
  cudaStream_t s2 = nullptr;
  ASSERT_EQ(cudaStreamCreate(&s1), cudaSuccess);
  ASSERT_EQ(cudaStreamCreateWithFlags(&s2, cudaStreamNonBlocking), cudaSuccess);
  cudaEvent_t start = nullptr;
  cudaEvent_t stop = nullptr;
  cudaEvent_t untimed = nullptr;
  ASSERT_EQ(cudaEventCreate(&start), cudaSuccess);
  ASSERT_EQ(cudaEventCreate(&stop), cudaSuccess);
  ASSERT_EQ(cudaEventCreateWithFlags(&untimed, cudaEventDisableTiming), cudaSuccess);
  float ms = -1;
  // Both handles are valid, yet there is no time to report until both events have been recorded.
  EXPECT_EQ(cudaEventElapsedTime(&ms, start, stop), cudaErrorInvalidResourceHandle);
  EXPECT_EQ(cudaEventQuery(start), cudaSuccess);  // never recorded: complete

  std::vector<int> host(1 << 16, 3);
  DeviceArray<int> a(host.size());
  DeviceArray<int> b(host.size());
  // The two records on s1 enclose the copy, so the time between start and stop includes it.
  ASSERT_EQ(cudaEventRecord(start, s1), cudaSuccess);
  EXPECT_EQ(cudaMemcpyAsync(a.get(), host.data(), host.size() * 4, cudaMemcpyHostToDevice, s1),
            cudaSuccess);
  ASSERT_EQ(cudaEventRecord(stop, s1), cudaSuccess);
  // The second stream waits for the first: the copy it issues sees the data.
  EXPECT_EQ(cudaStreamWaitEvent(s2, stop, 0), cudaSuccess);
  EXPECT_EQ(cudaMemcpyAsync(b.get(), a.get(), host.size() * 4, cudaMemcpyDeviceToDevice, s2),
            cudaSuccess);
  // Synchronizing s2 alone is enough to read b: its copy came after the wait on stop, and stop was
  // recorded behind the copy into a.
  EXPECT_EQ(cudaStreamSynchronize(s2), cudaSuccess);
  EXPECT_EQ(b.read(), host);
  EXPECT_EQ(cudaEventSynchronize(stop), cudaSuccess);
  // Elapsed times follow the order of the records: never negative forwards,
  // the same with the sign turned backwards, and growing with a later record.
  EXPECT_EQ(cudaEventElapsedTime(&ms, start, stop), cudaSuccess);
  EXPECT_GE(ms, 0.0f);
  float back = 1.0f;
  EXPECT_EQ(cudaEventElapsedTime(&back, stop, start), cudaSuccess);
  // Exact float equality is intended, since swapping the events may change nothing but the sign.
  EXPECT_EQ(back, -ms);
  cudaEvent_t later = nullptr;
  ASSERT_EQ(cudaEventCreate(&later), cudaSuccess);
  ASSERT_EQ(cudaEventRecord(later, s1), cudaSuccess);
  float to_later = -1.0f;
  EXPECT_EQ(cudaEventElapsedTime(&to_later, start, later), cudaSuccess);
  // The later event was recorded on the same stream after stop, so its distance from start cannot
  // be shorter.
  EXPECT_GE(to_later, ms);
  EXPECT_EQ(cudaEventDestroy(later), cudaSuccess);
  ASSERT_EQ(cudaEventRecord(untimed, s1), cudaSuccess);
  // The event has been recorded by now, so the refusal comes from its creation flag: without
  // timing it has no time to compare.
  EXPECT_EQ(cudaEventElapsedTime(&ms, start, untimed), cudaErrorInvalidResourceHandle);

  EXPECT_EQ(cudaStreamDestroy(s1), cudaSuccess);
  // The variable still holds the old handle. Destroying, synchronizing and copying with it must
  // each report an invalid handle rather than fall back to the default stream.
  EXPECT_EQ(cudaStreamDestroy(s1), cudaErrorInvalidResourceHandle);
  EXPECT_EQ(cudaStreamSynchronize(s1), cudaErrorInvalidResourceHandle);
  EXPECT_EQ(cudaMemcpyAsync(a.get(), host.data(), 4, cudaMemcpyHostToDevice, s1),
            cudaErrorInvalidResourceHandle);
  EXPECT_EQ(cudaStreamDestroy(s2), cudaSuccess);
  for (cudaEvent_t e : {start, stop, untimed}) EXPECT_EQ(cudaEventDestroy(e), cudaSuccess);
  EXPECT_EQ(cudaEventDestroy(start), cudaErrorInvalidResourceHandle);
}

TEST_F(DeviceRuntime, EventOfAnotherDeviceIsRejected) {
  hostdev::reset_all(2);
  cudaEvent_t e = nullptr;
  // Created while device 0 is current, which ties the event to that device; the stream below
  // belongs to device 1.
  ASSERT_EQ(cudaEventCreate(&e), cudaSuccess);
  ASSERT_EQ(cudaSetDevice(1), cudaSuccess);
  cudaStream_t s = nullptr;
  ASSERT_EQ(cudaStreamCreate(&s), cudaSuccess);
  EXPECT_EQ(cudaEventRecord(e, s), cudaErrorInvalidResourceHandle);
}

TEST_F(DeviceRuntime, VersionsAndPeers) {
  hostdev::reset_all(2);
  int driver = 0;
  int runtime = 0;
  EXPECT_EQ(cudaDriverGetVersion(&driver), cudaSuccess);
  EXPECT_EQ(cudaRuntimeGetVersion(&runtime), cudaSuccess);
  EXPECT_GE(driver, runtime);
  // The driver version comes first. This pair puts the driver below the runtime, a state that the
  // default check above excludes but the setting can imitate.
  hostdev::set_versions(10020, 11020);
  EXPECT_EQ(cudaDriverGetVersion(&driver), cudaSuccess);
  EXPECT_EQ(driver, 10020);

  int can = -1;
  EXPECT_EQ(cudaDeviceCanAccessPeer(&can, 0, 1), cudaSuccess);
  EXPECT_EQ(can, 1);
  // A device is not its own peer: the query succeeds and answers 0, whereas id 2 does not exist
  // here and is an error.
  EXPECT_EQ(cudaDeviceCanAccessPeer(&can, 0, 0), cudaSuccess);
  EXPECT_EQ(can, 0);
  EXPECT_EQ(cudaDeviceCanAccessPeer(&can, 0, 2), cudaErrorInvalidDevice);
  // The peer is named first and the second argument is flags; access is granted from the current
  // device, which is 0 here.
  EXPECT_EQ(cudaDeviceEnablePeerAccess(1, 0), cudaSuccess);
  EXPECT_EQ(cudaDeviceEnablePeerAccess(1, 0), cudaErrorPeerAccessAlreadyEnabled);
  EXPECT_EQ(cudaDeviceEnablePeerAccess(0, 0), cudaErrorInvalidDevice);
  // Access to device 1 is already enabled at this point, yet the non-zero flags decide the result,
  // so they are checked first.
  EXPECT_EQ(cudaDeviceEnablePeerAccess(1, 1), cudaErrorInvalidValue);
  EXPECT_EQ(cudaDeviceDisablePeerAccess(1), cudaSuccess);
  EXPECT_EQ(cudaDeviceDisablePeerAccess(1), cudaErrorPeerAccessNotEnabled);
}

// Its address serves as the kernel handle for the cache and occupancy calls below; the body is
// never run.
void some_kernel() {}

TEST_F(DeviceRuntime, CacheConfigurationLimitsAndOccupancy) {
  EXPECT_EQ(cudaDeviceSetCacheConfig(cudaFuncCachePreferShared), cudaSuccess);
  cudaFuncCache config = cudaFuncCachePreferNone;
  EXPECT_EQ(cudaDeviceGetCacheConfig(&config), cudaSuccess);
  EXPECT_EQ(config, cudaFuncCachePreferShared);
  EXPECT_EQ(cudaDeviceSetCacheConfig(static_cast<cudaFuncCache>(9)), cudaErrorInvalidValue);
  // The device-wide preference set above does not appear as a setting of the function, which
  // reports none until it gets its own.
  EXPECT_EQ(hostdev::function_cache_config(reinterpret_cast<const void*>(&some_kernel)),
            cudaFuncCachePreferNone);
  EXPECT_EQ(cudaFuncSetCacheConfig(&some_kernel, cudaFuncCachePreferL1), cudaSuccess);
  EXPECT_EQ(hostdev::function_cache_config(reinterpret_cast<const void*>(&some_kernel)),
            cudaFuncCachePreferL1);
  EXPECT_EQ(cudaDeviceSetLimit(cudaLimitStackSize, 8192), cudaSuccess);
  std::size_t limit = 0;
  EXPECT_EQ(cudaDeviceGetLimit(&limit, cudaLimitStackSize), cudaSuccess);
  EXPECT_EQ(limit, 8192u);
  int blocks = 0;
  // At 256 threads per block the answer of 8 blocks comes to 2048 threads on one multiprocessor.
  EXPECT_EQ(cudaOccupancyMaxActiveBlocksPerMultiprocessor(&blocks, &some_kernel, 256, 0),
            cudaSuccess);
  EXPECT_EQ(blocks, 8);
  int min_grid = 0;
  int block = 0;
  // The last argument caps the block size at 128, and the suggestion must use all of it. The
  // minimum grid depends on the device, so it just has to be positive.
  EXPECT_EQ(cudaOccupancyMaxPotentialBlockSize(&min_grid, &block, &some_kernel, 0, 128),
            cudaSuccess);
  EXPECT_EQ(block, 128);
  EXPECT_GT(min_grid, 0);
}

TEST_F(DeviceRuntime, InjectedCallFaultsFailOnceWithTheirCode) {
  const cudaError_t codes[] = {cudaErrorMemoryAllocation, cudaErrorInsufficientDriver,
                               cudaErrorNoKernelImageForDevice};
  for (cudaError_t code : codes) {
    hostdev::fail_next_calls(code);
    // Pointing at itself makes the variable non-null, so the null check shows that the injected
    // failure still writes the output.
    void* p = &p;
    EXPECT_EQ(cudaMalloc(&p, 16), code);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(cudaGetLastError(), code);
    EXPECT_EQ(cudaMalloc(&p, 16), cudaSuccess);  // one call only
    EXPECT_EQ(cudaFree(p), cudaSuccess);
  }
  hostdev::fail_next_calls(cudaErrorInsufficientDriver);
  int count = -1;
  EXPECT_EQ(cudaGetDeviceCount(&count), cudaErrorInsufficientDriver);
  // As with zero devices, a failed count query writes 0 over the -1.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(cudaGetDeviceCount(&count), cudaSuccess);
  // The second argument is how many successive calls fail; without it, as above, just one does.
  hostdev::fail_next_calls(cudaErrorMemoryAllocation, 2);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaErrorMemoryAllocation);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaErrorMemoryAllocation);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
}

TEST_F(DeviceRuntime, IllegalAddressIsStickyUntilReset) {
  void* p = nullptr;
  ASSERT_EQ(cudaMalloc(&p, 64), cudaSuccess);
  // One fault is injected, but this code marks the device as broken, so later calls fail as well
  // without another injection.
  hostdev::fail_next_calls(cudaErrorIllegalAddress);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaErrorIllegalAddress);
  EXPECT_EQ(cudaGetLastError(), cudaErrorIllegalAddress);
  // Fetching clears the thread's error word but not the state of the device, which the next
  // allocation shows.
  EXPECT_EQ(cudaGetLastError(), cudaSuccess);
  void* q = nullptr;
  EXPECT_EQ(cudaMalloc(&q, 64), cudaErrorIllegalAddress);  // still failing
  EXPECT_EQ(cudaStreamSynchronize(nullptr), cudaErrorIllegalAddress);
  // The reset is what makes the device usable again. It also releases p, so p must not be freed
  // afterwards.
  EXPECT_EQ(cudaDeviceReset(), cudaSuccess);  // frees the device's memory too
  EXPECT_EQ(hostdev::live_allocations(), 0u);
  EXPECT_EQ(cudaMalloc(&q, 64), cudaSuccess);
  EXPECT_EQ(cudaFree(q), cudaSuccess);
}

TEST_F(DeviceRuntime, ResetTouchesOnlyTheCurrentDevice) {
  hostdev::reset_all(2);
  void* on0 = nullptr;
  void* on1 = nullptr;
  ASSERT_EQ(cudaMalloc(&on0, 64), cudaSuccess);
  ASSERT_EQ(cudaSetDevice(1), cudaSuccess);
  ASSERT_EQ(cudaMalloc(&on1, 64), cudaSuccess);
  EXPECT_EQ(cudaDeviceReset(), cudaSuccess);
  // Device 1 is current and loses its block; the one left is on0.
  EXPECT_EQ(hostdev::live_allocations(), 1u);
  EXPECT_EQ(cudaFree(on1), cudaErrorInvalidValue);
  // Device 1 is still current, so a block can be freed without first selecting the device that
  // owns it.
  EXPECT_EQ(cudaFree(on0), cudaSuccess);
}

}  // namespace

#endif  // !KESTROM_DEVICE_CUDA
