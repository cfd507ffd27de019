// Device-wide reductions and sorts of the host device (devlib), against
// folds and std::stable_sort on the host.
#if !defined(KESTROM_DEVICE_CUDA)

#include "device/algorithms.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "device/device_test_support.h"
#include "device/kernels/test_kernels.h"

namespace {

using DeviceAlgorithms = HostDeviceTest;

// Temporary storage obtained the two-phase way.
struct Temp {
  void* data = nullptr;
  std::size_t bytes = 0;
  ~Temp() { cudaFree(data); }
  void allocate() { EXPECT_EQ(cudaMalloc(&data, bytes), cudaSuccess); }
};

std::vector<unsigned int> random_keys(std::size_t n, unsigned int range, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<unsigned int> dist(0, range);
  std::vector<unsigned int> keys(n);
  for (auto& k : keys) k = dist(gen);
  return keys;
}

TEST_F(DeviceAlgorithms, TwoPhaseReductions) {
  for (int n : {0, 1, 1000, 100003}) {
    std::vector<int> values(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) values[static_cast<std::size_t>(i)] = (i * 37) % 1001 - 500;
    DeviceArray<int> in(values.empty() ? std::vector<int>{0} : values);
    DeviceArray<int> out(1);
    Temp temp;
    ASSERT_EQ(reduce_sum_int(in.get(), n, out.get(), nullptr, temp.bytes), cudaSuccess);
    EXPECT_GT(temp.bytes, 0u);  // a size query stores a non-zero size
    temp.allocate();
    ASSERT_EQ(reduce_sum_int(in.get(), n, out.get(), temp.data, temp.bytes), cudaSuccess);
    EXPECT_EQ(out.read()[0], std::accumulate(values.begin(), values.end(), 0)) << n;
  }
}

TEST_F(DeviceAlgorithms, MinimumMaximumAndEmptyIdentities) {
  const std::vector<double> d = {3.5, -2.25, 8.0, -2.25, 0.0};
  const std::vector<unsigned int> u = {4u, 9u, 1u, 9u};
  DeviceArray<double> din(d);
  DeviceArray<unsigned int> uin(u);
  DeviceArray<double> dout(1);
  DeviceArray<unsigned int> uout(1);
  Temp temp;
  ASSERT_EQ(reduce_min_double(din.get(), 5, dout.get(), nullptr, temp.bytes), cudaSuccess);
  temp.allocate();
  ASSERT_EQ(reduce_min_double(din.get(), 5, dout.get(), temp.data, temp.bytes), cudaSuccess);
  EXPECT_EQ(dout.read()[0], -2.25);
  ASSERT_EQ(reduce_max_unsigned(uin.get(), 4, uout.get(), temp.data, temp.bytes), cudaSuccess);
  EXPECT_EQ(uout.read()[0], 9u);
  // Zero items: the identity of the operation.
  ASSERT_EQ(reduce_min_double(din.get(), 0, dout.get(), temp.data, temp.bytes), cudaSuccess);
  EXPECT_EQ(dout.read()[0], std::numeric_limits<double>::max());
  ASSERT_EQ(reduce_max_unsigned(uin.get(), 0, uout.get(), temp.data, temp.bytes), cudaSuccess);
  EXPECT_EQ(uout.read()[0], 0u);
}

TEST_F(DeviceAlgorithms, Float4SumIsComponentWise) {
  std::vector<float4> v(50000);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = make_float4(1.0f, 0.5f, -0.25f, i % 2 ? 2 : 0);
  DeviceArray<float4> in(v);
  DeviceArray<float4> out(1);
  Temp temp;
  ASSERT_EQ(reduce_sum_float4(in.get(), 50000, out.get(), nullptr, temp.bytes), cudaSuccess);
  temp.allocate();
  ASSERT_EQ(reduce_sum_float4(in.get(), 50000, out.get(), temp.data, temp.bytes), cudaSuccess);
  const float4 sum = out.read()[0];
  EXPECT_EQ(sum.x, 50000.0f);
  EXPECT_EQ(sum.y, 25000.0f);
  EXPECT_EQ(sum.z, -12500.0f);
  EXPECT_EQ(sum.w, 50000.0f);
}

TEST_F(DeviceAlgorithms, TooLittleTemporaryStorageIsRefused) {
  DeviceArray<int> in(std::vector<int>{1, 2, 3});
  DeviceArray<int> out(std::vector<int>{-7});
  Temp temp;
  ASSERT_EQ(reduce_sum_int(in.get(), 3, out.get(), nullptr, temp.bytes), cudaSuccess);
  temp.allocate();
  std::size_t smaller = temp.bytes - 1;
  EXPECT_EQ(reduce_sum_int(in.get(), 3, out.get(), temp.data, smaller), cudaErrorInvalidValue);
  EXPECT_EQ(out.read()[0], -7);
}

TEST_F(DeviceAlgorithms, RadixSortPairsIsStableAndFollowsTheSelector) {
  for (int n : {1, 7, 5000, 300000}) {
    for (auto [begin_bit, end_bit] : {std::pair{0, 32}, std::pair{0, 8}, std::pair{4, 20}}) {
      const std::vector<unsigned int> keys = random_keys(static_cast<std::size_t>(n), 70000, n);
      std::vector<unsigned int> values(keys.size());
      std::iota(values.begin(), values.end(), 0u);
      // Reference: stable sort of the indices by the selected key bits.
      const unsigned int mask =
          end_bit - begin_bit == 32 ? ~0u : ((1u << (end_bit - begin_bit)) - 1u);
      auto digit = [&](unsigned int k) { return (k >> begin_bit) & mask; };
      std::vector<unsigned int> order = values;
      std::stable_sort(order.begin(), order.end(),
                       [&](unsigned a, unsigned b) { return digit(keys[a]) < digit(keys[b]); });

      DeviceArray<unsigned int> k0(keys);
      DeviceArray<unsigned int> k1(keys.size());
      DeviceArray<unsigned int> v0(values);
      DeviceArray<unsigned int> v1(values.size());
      unsigned int* kb[2] = {k0.get(), k1.get()};
      unsigned int* vb[2] = {v0.get(), v1.get()};
      int selector = 0;
      Temp temp;
      ASSERT_EQ(sort_pairs_uint(kb, vb, &selector, n, begin_bit, end_bit, nullptr, temp.bytes),
                cudaSuccess);
      temp.allocate();
      ASSERT_EQ(sort_pairs_uint(kb, vb, &selector, n, begin_bit, end_bit, temp.data, temp.bytes),
                cudaSuccess);
      const std::vector<unsigned int> sorted_values = (selector == 0 ? v0 : v1).read();
      const std::vector<unsigned int> sorted_keys = (selector == 0 ? k0 : k1).read();
      EXPECT_EQ(sorted_values, order) << n << " bits " << begin_bit << "-" << end_bit;
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(sorted_keys[static_cast<std::size_t>(i)],
                  keys[order[static_cast<std::size_t>(i)]]);
      }
    }
  }
}

TEST_F(DeviceAlgorithms, RadixSortOrdersSignedAndFloatingKeys) {
  const std::vector<float> keys = {
      3.0f,  -0.0f, 1.5f,    -7.25f, 0.0f,
      -0.0f, 1e30f, -1e-30f, 2.0f,   -std::numeric_limits<float>::infinity()};
  std::vector<int> values(keys.size());
  std::iota(values.begin(), values.end(), 0);
  std::vector<int> order = values;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
  const int n = static_cast<int>(keys.size());
  DeviceArray<float> kin(keys);
  DeviceArray<float> kout(keys.size());
  DeviceArray<int> vin(values);
  DeviceArray<int> vout(values.size());
  Temp temp;
  ASSERT_EQ(devlib::DeviceRadixSort::SortPairs(nullptr, temp.bytes, kin.get(), kout.get(),
                                               vin.get(), vout.get(), n),
            cudaSuccess);
  temp.allocate();
  ASSERT_EQ(devlib::DeviceRadixSort::SortPairs(temp.data, temp.bytes, kin.get(), kout.get(),
                                               vin.get(), vout.get(), n),
            cudaSuccess);
  EXPECT_EQ(vout.read(), order);  // -0.0 and +0.0 equal: input order kept
  EXPECT_EQ(kin.read(), keys);    // input left as it was

  const std::vector<int> ints = {5, -3, 0, -2147483647 - 1, 2147483647, -3, 7};
  std::vector<int> expected = ints;
  std::stable_sort(expected.begin(), expected.end());
  DeviceArray<int> i0(ints);
  DeviceArray<int> i1(ints.size());
  devlib::DoubleBuffer<int> buffers(i0.get(), i1.get());
  Temp temp2;
  ASSERT_EQ(devlib::DeviceRadixSort::SortKeys(nullptr, temp2.bytes, buffers, 7), cudaSuccess);
  temp2.allocate();
  ASSERT_EQ(devlib::DeviceRadixSort::SortKeys(temp2.data, temp2.bytes, buffers, 7), cudaSuccess);
  std::vector<int> got(7);
  ASSERT_EQ(cudaMemcpy(got.data(), buffers.Current(), 7 * sizeof(int), cudaMemcpyDeviceToHost),
            cudaSuccess);
  EXPECT_EQ(got, expected);
}

TEST_F(DeviceAlgorithms, InvalidBitRangeIsRefused) {
  DeviceArray<unsigned int> k0(std::vector<unsigned int>{2, 1});
  DeviceArray<unsigned int> k1(2);
  devlib::DoubleBuffer<unsigned int> keys(k0.get(), k1.get());
  Temp temp;
  ASSERT_EQ(devlib::DeviceRadixSort::SortKeys(nullptr, temp.bytes, keys, 2), cudaSuccess);
  temp.allocate();
  EXPECT_EQ(devlib::DeviceRadixSort::SortKeys(temp.data, temp.bytes, keys, 2, 0, 33),
            cudaErrorInvalidValue);
  EXPECT_EQ(devlib::DeviceRadixSort::SortKeys(temp.data, temp.bytes, keys, 2, 9, 8),
            cudaErrorInvalidValue);
}

TEST_F(DeviceAlgorithms, InjectedFaultFailsTheOperation) {
  DeviceArray<int> in(std::vector<int>{1, 2, 3});
  DeviceArray<int> out(std::vector<int>{0});
  Temp temp;
  ASSERT_EQ(reduce_sum_int(in.get(), 3, out.get(), nullptr, temp.bytes), cudaSuccess);
  temp.allocate();
  hostdev::fail_next_launch(cudaErrorNoKernelImageForDevice);
  EXPECT_EQ(reduce_sum_int(in.get(), 3, out.get(), temp.data, temp.bytes),
            cudaErrorNoKernelImageForDevice);
  EXPECT_EQ(cudaGetLastError(), cudaErrorNoKernelImageForDevice);
  EXPECT_EQ(reduce_sum_int(in.get(), 3, out.get(), temp.data, temp.bytes), cudaSuccess);
  EXPECT_EQ(out.read()[0], 6);
}

// A pool as the GPU modules keep one: counts its allocations.
struct CountingAllocator {
  using value_type = char;
  int allocations = 0;
  int releases = 0;
  char* allocate(std::ptrdiff_t bytes) {
    ++allocations;
    void* p = nullptr;
    if (cudaMalloc(&p, static_cast<std::size_t>(bytes)) != cudaSuccess) throw std::bad_alloc();
    return static_cast<char*>(p);
  }
  void deallocate(char* p, std::size_t) {
    ++releases;
    cudaFree(p);
  }
};

TEST_F(DeviceAlgorithms, ThrustCallsOnAStreamPolicy) {
  std::vector<float> v(200001);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>((i * 7919) % 1000) - 300;
  v[123456] = -1000.0f;
  v[777] = -1000.0f;  // first of two minima
  v[5000] = 5000.0f;
  v[190000] = 5000.0f;
  DeviceArray<float> d(v);
  CountingAllocator pool;
  cudaStream_t stream = nullptr;
  ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
  const auto policy = devlib::par(pool).on(stream);
  float* first = d.get();
  float* last = d.get() + v.size();
  const float total = devlib::reduce(policy, first, last, 0.0f);
  double exact = 0;
  for (float x : v) exact += x;
  EXPECT_NEAR(total, exact, 1e-4 * std::abs(exact));
  EXPECT_EQ(total, devlib::reduce(devlib::par.on(stream), first, last, 0.0f));
  EXPECT_EQ(devlib::min_element(policy, first, last) - first, 777);
  EXPECT_EQ(devlib::max_element(policy, first, last) - first, 5000);
  const auto [lo, hi] = devlib::minmax_element(policy, first, last);
  EXPECT_EQ(lo - first, 777);
  EXPECT_EQ(hi - first, 5000);

  std::vector<unsigned int> keys = random_keys(100000, 1000, 3);
  std::vector<unsigned int> values(keys.size());
  std::iota(values.begin(), values.end(), 0u);
  std::vector<unsigned int> order = values;
  std::stable_sort(order.begin(), order.end(),
                   [&](unsigned a, unsigned b) { return keys[a] < keys[b]; });
  DeviceArray<unsigned int> dk(keys);
  DeviceArray<unsigned int> dv(values);
  devlib::sort_by_key(policy, dk.get(), dk.get() + keys.size(), dv.get());
  EXPECT_EQ(dv.read(), order);
  EXPECT_GT(pool.allocations, 0);  // temporaries came from the pool
  EXPECT_EQ(pool.allocations, pool.releases);

  std::vector<float> sorted = v;
  std::stable_sort(sorted.begin(), sorted.end());
  devlib::sort(policy, first, last);
  EXPECT_EQ(d.read(), sorted);
  ASSERT_EQ(cudaStreamDestroy(stream), cudaSuccess);
}

TEST_F(DeviceAlgorithms, ThrustCallsOfTheDeviceSources) {
  const std::vector<float> v = {4.0f, -1.0f, 7.5f, -1.0f, 7.5f, 0.5f};
  DeviceArray<float> d(v);
  EXPECT_EQ(thrust_sum_float(d.get(), 6, nullptr), 17.5f);
  int max_index = -1;
  EXPECT_EQ(thrust_min_max(d.get(), 6, nullptr, &max_index), 1);
  EXPECT_EQ(max_index, 2);
  DeviceArray<unsigned int> keys(std::vector<unsigned int>{5, 1, 5, 0, 1});
  DeviceArray<unsigned int> values(std::vector<unsigned int>{0, 1, 2, 3, 4});
  EXPECT_GE(thrust_sort_pairs(keys.get(), values.get(), 5, nullptr), 1);
  EXPECT_EQ(keys.read(), (std::vector<unsigned int>{0, 1, 1, 5, 5}));
  EXPECT_EQ(values.read(), (std::vector<unsigned int>{3, 1, 4, 0, 2}));
}

TEST_F(DeviceAlgorithms, ThrustSumsAreTheSameAtEveryThreadCount) {
  std::vector<double> v(500000);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = 1.0 / static_cast<double>(i + 1);
  DeviceArray<double> d(v);
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  const double one = devlib::reduce(devlib::par.on(nullptr), d.get(), d.get() + v.size(), 0.0);
  omp_set_num_threads(4);
  const double four = devlib::reduce(devlib::par.on(nullptr), d.get(), d.get() + v.size(), 0.0);
  omp_set_num_threads(saved);
  EXPECT_EQ(one, four);
  EXPECT_NEAR(one, std::log(500000.0) + 0.5772156649, 1e-5);
}

TEST_F(DeviceAlgorithms, ThrustFailuresAreThrown) {
  DeviceArray<unsigned int> d(std::vector<unsigned int>{3, 1, 2});
  hostdev::fail_next_launch(cudaErrorMemoryAllocation);
  EXPECT_THROW(devlib::sort(devlib::par.on(nullptr), d.get(), d.get() + 3), std::bad_alloc);
  hostdev::fail_next_launch(cudaErrorIllegalAddress);
  try {
    devlib::sort(devlib::par.on(nullptr), d.get(), d.get() + 3);
    ADD_FAILURE() << "no exception";
  } catch (const devlib::system_error& e) {
    EXPECT_EQ(e.code(), cudaErrorIllegalAddress);
    EXPECT_NE(std::string(e.what()).find("illegal memory access"), std::string::npos);
  }
  EXPECT_EQ(cudaDeviceReset(), cudaSuccess);
}

TEST_F(DeviceAlgorithms, CachingAllocatorReusesBins) {
  devlib::CachingDeviceAllocator allocator;
  void* a = nullptr;
  ASSERT_EQ(allocator.DeviceAllocate(&a, 1000), cudaSuccess);
  EXPECT_EQ(hostdev::live_allocations(), 1u);
  ASSERT_EQ(allocator.DeviceFree(a), cudaSuccess);
  EXPECT_EQ(hostdev::live_allocations(), 1u);  // kept in its bin
  void* b = nullptr;
  ASSERT_EQ(allocator.DeviceAllocate(&b, 4000), cudaSuccess);  // same 4 KiB bin
  EXPECT_EQ(b, a);
  void* huge = nullptr;
  ASSERT_EQ(allocator.DeviceAllocate(&huge, std::size_t{8} << 20), cudaSuccess);  // beyond bins
  ASSERT_EQ(allocator.DeviceFree(huge), cudaSuccess);
  EXPECT_EQ(hostdev::live_allocations(), 1u);  // released at once
  EXPECT_EQ(allocator.DeviceFree(&huge), cudaErrorInvalidValue);
  ASSERT_EQ(allocator.DeviceFree(b), cudaSuccess);
  ASSERT_EQ(allocator.FreeAllCached(), cudaSuccess);
  EXPECT_EQ(hostdev::live_allocations(), 0u);
}

}  // namespace

#endif  // !KESTROM_DEVICE_CUDA
