// Kernel launches on the host device: configurations, both launch forms,
// constant storage, atomics, intrinsics and launch faults.
#if !defined(KESTROM_DEVICE_CUDA)

#include <omp.h>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "device/device.h"
#include "device/device_test_support.h"
#include "device/kernels/test_kernels.h"
#include "device/vector_ops.h"

namespace {

using DeviceLaunch = HostDeviceTest;

std::vector<double> ramp(int n, double scale) {
  std::vector<double> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = scale * i;
  return v;
}

TEST_F(DeviceLaunch, ElementWiseKernelsCoverEveryIndexOnce) {
  struct Case {
    int n;
    int block;
  };
  const Case cases[] = {{1, 256}, {255, 256}, {256, 256}, {257, 256}, {100000, 128}, {77, 1}};
  for (const Case& c : cases) {
    for (bool index_loop : {true, false}) {
      DeviceArray<double> x(ramp(c.n, 1.0));
      DeviceArray<double> y(ramp(c.n, 0.5));
      const cudaError_t e =
          index_loop ? launch_saxpy(c.n, 2.0, x.get(), y.get(), c.block, nullptr)
                     : launch_saxpy_per_thread(c.n, 2.0, x.get(), y.get(), c.block, nullptr);
      ASSERT_EQ(e, cudaSuccess);
      const std::vector<double> out = y.read();
      for (int i = 0; i < c.n; ++i) ASSERT_EQ(out[static_cast<std::size_t>(i)], 2.5 * i) << i;
    }
  }
}

TEST_F(DeviceLaunch, IndicesOfMultiDimensionalGridsAndBlocks) {
  const dim3 grid(3, 2, 2);
  const dim3 block(4, 3, 2);
  const std::size_t total = 3 * 2 * 2 * 4 * 3 * 2;
  DeviceArray<unsigned long long> out(total);
  ASSERT_EQ(launch_indices(grid, block, out.get(), 0, nullptr), cudaSuccess);
  const std::vector<unsigned long long> got = out.read();
  std::size_t k = 0;
  for (unsigned bz = 0; bz < 2; ++bz)
    for (unsigned by = 0; by < 2; ++by)
      for (unsigned bx = 0; bx < 3; ++bx)
        for (unsigned tz = 0; tz < 2; ++tz)
          for (unsigned ty = 0; ty < 3; ++ty)
            for (unsigned tx = 0; tx < 4; ++tx) {
              const unsigned long long expected = (static_cast<unsigned long long>(bx) << 48) |
                                                  (static_cast<unsigned long long>(by) << 40) |
                                                  (static_cast<unsigned long long>(bz) << 32) |
                                                  (tx << 16) | (ty << 8) | tz;
              ASSERT_EQ(got[k++], expected) << k;
            }
}

TEST_F(DeviceLaunch, InvalidConfigurationsFailWithoutRunning) {
  DeviceArray<unsigned long long> out(4096);
  ASSERT_EQ(cudaMemset(out.get(), 0, 4096 * 8), cudaSuccess);
  struct Case {
    dim3 grid;
    dim3 block;
    std::size_t shared;
    cudaError_t expected;
  };
  const Case cases[] = {
      {dim3(0), dim3(32), 0, cudaErrorInvalidConfiguration},
      {dim3(1, 0), dim3(32), 0, cudaErrorInvalidConfiguration},
      {dim3(1), dim3(0), 0, cudaErrorInvalidConfiguration},
      {dim3(1), dim3(1025), 0, cudaErrorInvalidConfiguration},
      {dim3(1), dim3(32, 32, 2), 0, cudaErrorInvalidConfiguration},
      {dim3(1), dim3(1, 1, 65), 0, cudaErrorInvalidConfiguration},
      {dim3(1, 65536), dim3(1), 0, cudaErrorInvalidConfiguration},
      {dim3(1), dim3(32), 64 * 1024, cudaErrorInvalidValue},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(launch_indices(c.grid, c.block, out.get(), c.shared, nullptr), c.expected);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);  // the launcher fetched it
  }
  const std::vector<unsigned long long> untouched = out.read();
  EXPECT_EQ(std::accumulate(untouched.begin(), untouched.end(), 0ull), 0ull);
}

TEST_F(DeviceLaunch, LaunchOnUnknownOrForeignStreamFails) {
  hostdev::reset_all(2);
  DeviceArray<unsigned long long> out(32);
  cudaStream_t s = nullptr;
  ASSERT_EQ(cudaStreamCreate(&s), cudaSuccess);
  EXPECT_EQ(launch_indices(dim3(1), dim3(32), out.get(), 0, s), cudaSuccess);
  ASSERT_EQ(cudaSetDevice(1), cudaSuccess);
  EXPECT_EQ(launch_indices(dim3(1), dim3(32), out.get(), 0, s), cudaErrorInvalidResourceHandle);
  ASSERT_EQ(cudaSetDevice(0), cudaSuccess);
  ASSERT_EQ(cudaStreamDestroy(s), cudaSuccess);
  EXPECT_EQ(launch_indices(dim3(1), dim3(32), out.get(), 0, s), cudaErrorInvalidResourceHandle);
}

TEST_F(DeviceLaunch, SharedMemoryTreeReductionIsExact) {
  constexpr int kBlocks = 1000;
  std::vector<int> values(kBlocks * 256);
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = static_cast<int>((i * 2654435761u) % 2000001) - 1000000;
  }
  DeviceArray<int> in(values);
  DeviceArray<long long> sums(kBlocks);
  ASSERT_EQ(launch_block_sums(kBlocks, in.get(), sums.get()), cudaSuccess);
  const std::vector<long long> got = sums.read();
  long long total = 0;
  for (int b = 0; b < kBlocks; ++b) {
    long long expected = 0;
    for (int t = 0; t < 256; ++t) expected += values[static_cast<std::size_t>(b * 256 + t)];
    ASSERT_EQ(got[static_cast<std::size_t>(b)], expected) << b;
    total += got[static_cast<std::size_t>(b)];
  }
  EXPECT_EQ(total, std::accumulate(values.begin(), values.end(), 0ll));
}

TEST_F(DeviceLaunch, BarrierExchangeMatchesSerialReference) {
  for (int block : {1, 2, 64, 96, 1024}) {
    const int blocks = 7;
    std::vector<int> values(static_cast<std::size_t>(blocks * block));
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int>(i % 97) - 40;
    std::vector<int> expected(values.size());
    exchange_reference(blocks, block, values.data(), expected.data());
    DeviceArray<int> in(values);
    DeviceArray<int> out(values.size());
    ASSERT_EQ(launch_exchange(blocks, block, in.get(), out.get()), cudaSuccess);
    EXPECT_EQ(out.read(), expected) << "block " << block;
  }
}

TEST_F(DeviceLaunch, SameResultsAtEveryThreadCount) {
  const int saved = omp_get_max_threads();
  std::vector<int> values(64 * 256, 3);
  for (int threads : {1, 2, 4}) {
    omp_set_num_threads(threads);
    DeviceArray<int> in(values);
    DeviceArray<long long> sums(64);
    ASSERT_EQ(launch_block_sums(64, in.get(), sums.get()), cudaSuccess);
    EXPECT_EQ(sums.read(), std::vector<long long>(64, 768));
  }
  omp_set_num_threads(saved);
}

// Records which worker ran each index, and how often each index ran.
__global__ void kernel_worker_of_index(int n, int* worker, int* hits) {
  KESTROM_THREAD_INDEX(i, n) {
    worker[i] = omp_get_thread_num();
    hits[i] += 1;
  }
}

__global__ void kernel_worker_of_thread(int n, int* worker, int* hits) {
  const int i = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
  if (i < n) {
    worker[i] = omp_get_thread_num();
    hits[i] += 1;
  }
}

// A grid of fewer blocks than cores still runs on every core: a 1-D launch
// is shared out by thread index, each index run once in both kernel forms.
TEST_F(DeviceLaunch, FewBlocksSpreadOverEveryWorker) {
  const int saved = omp_get_max_threads();
  omp_set_num_threads(4);
  const int n = 500, block = 256;  // two blocks
  for (bool index_loop : {true, false}) {
    DeviceArray<int> worker(std::vector<int>(n, -1));
    DeviceArray<int> hits(std::vector<int>(n, 0));
    if (index_loop)
      KESTROM_LAUNCH(2, block, 0, nullptr, kernel_worker_of_index)(n, worker.get(), hits.get());
    else
      KESTROM_LAUNCH(2, block, 0, nullptr, kernel_worker_of_thread)(n, worker.get(), hits.get());
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    EXPECT_EQ(hits.read(), std::vector<int>(n, 1)) << index_loop;
    const std::vector<int> w = worker.read();
    std::vector<bool> seen(4, false);
    for (int k : w) {
      ASSERT_TRUE(k >= 0 && k < 4) << k;
      seen[static_cast<std::size_t>(k)] = true;
    }
    EXPECT_EQ(seen, std::vector<bool>(4, true)) << index_loop;
  }
  omp_set_num_threads(saved);
}

TEST_F(DeviceLaunch, BarrierInPlainLaunchFailsTheLaunch) {
  DeviceArray<int> out(128);
  EXPECT_EQ(launch_barrier_plain(2, out.get()), cudaSuccess);  // fails while running
  EXPECT_EQ(cudaDeviceSynchronize(), cudaErrorLaunchFailure);
  EXPECT_EQ(cudaDeviceReset(), cudaSuccess);
}

TEST_F(DeviceLaunch, TrapEndsTheKernelWithStickyLaunchFailure) {
  DeviceArray<int> out(4096);
  ASSERT_EQ(cudaMemset(out.get(), 0, 4096 * sizeof(int)), cudaSuccess);
  EXPECT_EQ(launch_trap(4096, 100, out.get()), cudaSuccess);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaErrorLaunchFailure);
  EXPECT_EQ(cudaGetLastError(), cudaErrorLaunchFailure);
  EXPECT_EQ(cudaMemset(out.get(), 0, 4), cudaErrorLaunchFailure);
  EXPECT_EQ(cudaDeviceReset(), cudaSuccess);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
}

TEST_F(DeviceLaunch, InjectedLaunchFaults) {
  DeviceArray<double> x(ramp(1000, 1.0));
  DeviceArray<double> y(ramp(1000, 0.0));
  // A launch that cannot start: the kernel does not run, the launch reports it.
  for (cudaError_t code :
       {cudaErrorMemoryAllocation, cudaErrorInsufficientDriver, cudaErrorNoKernelImageForDevice}) {
    hostdev::fail_next_launch(code);
    EXPECT_EQ(launch_saxpy(1000, 1.0, x.get(), y.get(), 256, nullptr), code);
    EXPECT_EQ(y.read()[999], 0.0);
    EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  }
  // A kernel that faults while running: the launch itself is clean, the next
  // call reports the fault, and the device stays failed until reset.
  hostdev::fail_next_launch(cudaErrorIllegalAddress);
  EXPECT_EQ(launch_saxpy(1000, 1.0, x.get(), y.get(), 256, nullptr), cudaSuccess);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaErrorIllegalAddress);
  EXPECT_EQ(launch_saxpy(1000, 1.0, x.get(), y.get(), 256, nullptr), cudaErrorIllegalAddress);
  EXPECT_EQ(cudaDeviceReset(), cudaSuccess);
}

TEST_F(DeviceLaunch, ConstantStorageIsPerDevice) {
  hostdev::reset_all(2);
  constexpr int n = 1000;
  ASSERT_EQ(set_scale_params(ScaleParams{2.0, 1.0, 10}, nullptr), cudaSuccess);
  ASSERT_EQ(cudaSetDevice(1), cudaSuccess);
  ScaleParams initial{};
  ASSERT_EQ(get_scale_params(&initial), cudaSuccess);
  EXPECT_EQ(initial.tag, 0);  // device 1 still holds the initial contents
  ASSERT_EQ(set_scale_params(ScaleParams{-1.0, 0.5, 11}, nullptr), cudaSuccess);
  // Launches alternate between the devices; each reads its own copy.
  for (int round = 0; round < 3; ++round) {
    for (int device : {0, 1}) {
      ASSERT_EQ(cudaSetDevice(device), cudaSuccess);
      DeviceArray<double> out(n);
      ASSERT_EQ(launch_scale(n, out.get(), nullptr), cudaSuccess);
      const std::vector<double> got = out.read();
      const double scale = device == 0 ? 2.0 : -1.0;
      const double offset = device == 0 ? 1.0 : 0.5;
      for (int i = 0; i < n; i += 97)
        ASSERT_EQ(got[static_cast<std::size_t>(i)], scale * i + offset);
      ScaleParams back{};
      ASSERT_EQ(get_scale_params(&back), cudaSuccess);
      EXPECT_EQ(back.tag, 10 + device);
    }
  }
  // Reset restores the initial contents of the current device only.
  ASSERT_EQ(cudaSetDevice(0), cudaSuccess);
  ASSERT_EQ(cudaDeviceReset(), cudaSuccess);
  ScaleParams back{};
  ASSERT_EQ(get_scale_params(&back), cudaSuccess);
  EXPECT_EQ(back.tag, 0);
  ASSERT_EQ(cudaSetDevice(1), cudaSuccess);
  ASSERT_EQ(get_scale_params(&back), cudaSuccess);
  EXPECT_EQ(back.tag, 11);
}

TEST_F(DeviceLaunch, ConstantStorageFollowsEachThreadsCurrentDevice) {
  hostdev::reset_all(2);
  constexpr int n = 20000;
  std::vector<double> first(n);
  std::vector<double> second(n);
  auto worker = [&](int device, double scale, std::vector<double>& result) {
    cudaSetDevice(device);
    set_scale_params(ScaleParams{scale, 0.0, device}, nullptr);
    for (int round = 0; round < 20; ++round) {
      DeviceArray<double> out(n);
      launch_scale(n, out.get(), nullptr);
      result = out.read();
      for (int i = 0; i < n; i += 1001) {
        if (result[static_cast<std::size_t>(i)] != scale * i) return;
      }
    }
  };
  std::thread a(worker, 0, 3.0, std::ref(first));
  std::thread b(worker, 1, 5.0, std::ref(second));
  a.join();
  b.join();
  for (int i = 0; i < n; i += 1001) {
    EXPECT_EQ(first[static_cast<std::size_t>(i)], 3.0 * i);
    EXPECT_EQ(second[static_cast<std::size_t>(i)], 5.0 * i);
  }
}

TEST_F(DeviceLaunch, SymbolCopiesCheckTheirRange) {
  ScaleParams p{1.0, 2.0, 3};
  EXPECT_EQ(set_scale_params(p, nullptr), cudaSuccess);
  cudaStream_t bad = reinterpret_cast<cudaStream_t>(0x1234);
  EXPECT_EQ(set_scale_params(p, bad), cudaErrorInvalidResourceHandle);
  double local = 0;
  EXPECT_EQ(cudaMemcpyToSymbol(local, &p, sizeof p), cudaErrorInvalidValue);  // too large
}

TEST_F(DeviceLaunch, AtomicsFromManyBlocks) {
  constexpr int n = 10000;
  DeviceArray<int> ints(std::vector<int>{0, n, -1, 0});
  DeviceArray<unsigned int> uints(std::vector<unsigned int>{0, 0});
  DeviceArray<float> fsum(std::vector<float>{0.0f});
  DeviceArray<double> dsum(std::vector<double>{0.0});
  ASSERT_EQ(launch_atomics(n, ints.get(), uints.get(), fsum.get(), dsum.get()), cudaSuccess);
  const std::vector<int> i = ints.read();
  EXPECT_EQ(i[0], n);
  EXPECT_EQ(i[1], 1);
  EXPECT_EQ(i[2], n - 1);
  EXPECT_GE(i[3], 1);
  EXPECT_EQ(uints.read(), (std::vector<unsigned int>{2u * n, 1u}));
  EXPECT_EQ(fsum.read()[0], 0.5f * n);  // exact in float
  EXPECT_EQ(dsum.read()[0], 0.25 * n);
}

TEST_F(DeviceLaunch, Umul24UsesTheLow24Bits) {
  const std::vector<unsigned int> a = {3u, 0x01000003u, 0xffffffffu, 0x00800000u};
  const std::vector<unsigned int> b = {5u, 7u, 2u, 0x00000200u};
  DeviceArray<unsigned int> da(a);
  DeviceArray<unsigned int> db(b);
  DeviceArray<unsigned int> out(a.size());
  ASSERT_EQ(launch_umul24(4, da.get(), db.get(), out.get()), cudaSuccess);
  EXPECT_EQ(out.read(), (std::vector<unsigned int>{15u, 21u, 0x01fffffeu, 0u}));
}

TEST_F(DeviceLaunch, MathFunctionsAsDeviceCodeSeesThem) {
  DeviceArray<unsigned int> u(3);
  DeviceArray<float> f(3);
  ASSERT_EQ(launch_math(-0.5f, -1, u.get(), f.get()), cudaSuccess);
  EXPECT_EQ(u.read(), (std::vector<unsigned int>{2u, 4294967295u, 0u}));
  EXPECT_EQ(f.read(), (std::vector<float>{1.0f, 0.5f, 0.0f}));
  ASSERT_EQ(launch_math(std::nanf(""), 1, u.get(), f.get()), cudaSuccess);
  EXPECT_EQ(u.read(), (std::vector<unsigned int>{1u, 2u, 1u}));
  EXPECT_EQ(f.read()[0], 1.0f);  // max ignores a NaN argument
}

TEST_F(DeviceLaunch, FourVectorsAddComponentWise) {
  const std::vector<double4> a = {make_double4(1, 2, 3, 4), make_double4(-1, 0.5, 8, 16)};
  const std::vector<double4> b = {make_double4(10, 20, 30, 40), make_double4(1, 0.5, -8, 0)};
  DeviceArray<double4> da(a);
  DeviceArray<double4> db(b);
  DeviceArray<double4> dc(2);
  ASSERT_EQ(launch_add4(2, da.get(), db.get(), dc.get()), cudaSuccess);
  const std::vector<double4> c = dc.read();
  EXPECT_TRUE(c[0] == make_double4(11, 22, 33, 44));
  EXPECT_TRUE(c[1] == make_double4(0, 1, 0, 16));
  static_assert(alignof(double4) == 16 && sizeof(float4) == 16 && alignof(float4) == 16);
}

TEST_F(DeviceLaunch, DevicePrintfWrites) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(launch_printf(42), cudaSuccess);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "device says 42\n");
}

TEST_F(DeviceLaunch, ManyBarriersPerBlock) {
  constexpr int rounds = 50;
  DeviceArray<int> out(4 * 128);
  ASSERT_EQ(launch_barrier_rounds(4, 128, rounds, out.get()), cudaSuccess);
  const std::vector<int> got = out.read();
  for (int t = 0; t < 128; ++t) {
    EXPECT_EQ(got[static_cast<std::size_t>(3 * 128 + t)], rounds * t + rounds * (rounds - 1) / 2);
  }
}

// A thread that leaves before a barrier the rest of its block waits at would
// hang a GPU: the launch fails, whichever threads leave.
TEST_F(DeviceLaunch, ThreadsLeavingBeforeABarrierFailTheLaunch) {
  for (int leave : {1, 5, 63}) {
    SCOPED_TRACE(leave);
    {
      DeviceArray<int> out(2 * 64);
      testing::internal::CaptureStderr();
      EXPECT_EQ(launch_early_return(2, 64, leave, out.get()), cudaSuccess);  // fails while running
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(cudaDeviceSynchronize(), cudaErrorLaunchFailure);
    }
    cudaGetLastError();  // the release of `out` on the failed device
    EXPECT_EQ(cudaDeviceReset(), cudaSuccess);
  }
  // All threads at the barrier, or all gone before it: a clean launch.
  for (int leave : {0, 64}) {
    DeviceArray<int> out(std::vector<int>(2 * 64, 0));
    ASSERT_EQ(launch_early_return(2, 64, leave, out.get()), cudaSuccess);
    EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    EXPECT_EQ(out.read(), std::vector<int>(2 * 64, leave == 0 ? 1 : 0));
  }
}

// The record of the calling thread's last launch that ran: shape, form and
// count; a launch that cannot start leaves it as it was.
TEST_F(DeviceLaunch, LastLaunchRecordsShapeAndForm) {
  const std::uint64_t before = hostdev::last_launch().count;
  DeviceArray<double> x(ramp(1000, 1.0));
  DeviceArray<double> y(ramp(1000, 0.0));
  ASSERT_EQ(launch_saxpy(1000, 1.0, x.get(), y.get(), 128, nullptr), cudaSuccess);
  hostdev::LaunchRecord r = hostdev::last_launch();
  EXPECT_EQ(r.count, before + 1);
  EXPECT_EQ(r.grid.x, 8u);
  EXPECT_EQ(r.block.x, 128u);
  EXPECT_FALSE(r.barrier);
  EXPECT_NE(r.kernel, nullptr);
  DeviceArray<int> out(3 * 32);
  ASSERT_EQ(launch_barrier_rounds(3, 32, 2, out.get()), cudaSuccess);
  r = hostdev::last_launch();
  EXPECT_EQ(r.count, before + 2);
  EXPECT_EQ(r.grid.x, 3u);
  EXPECT_EQ(r.block.x, 32u);
  EXPECT_TRUE(r.barrier);
  hostdev::fail_next_launch(cudaErrorMemoryAllocation);
  EXPECT_EQ(launch_saxpy(1000, 1.0, x.get(), y.get(), 256, nullptr), cudaErrorMemoryAllocation);
  EXPECT_EQ(hostdev::last_launch().count, before + 2);
  EXPECT_EQ(hostdev::last_launch().block.x, 32u);
}

TEST_F(DeviceLaunch, StackLimitSizesTheThreadsOfTheBarrierForm) {
  ASSERT_EQ(cudaDeviceSetLimit(cudaLimitStackSize, 100 * 1024), cudaSuccess);
  DeviceArray<int> out(2 * 32);
  ASSERT_EQ(launch_deep_stack(2, 32, out.get()), cudaSuccess);
  const std::vector<int> got = out.read();
  for (int t = 0; t < 32; ++t) EXPECT_EQ(got[static_cast<std::size_t>(32 + t)], 12000 * t);
}

}  // namespace

#endif  // !KESTROM_DEVICE_CUDA
