// Whole-array reductions of the GPU modules (thrust and CUB families) on the
// host device, against the standard library.
#if !defined(KESTROM_DEVICE_CUDA)

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "cub_storage.h"
#include "device/algorithms.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/kernel_reduction.h"
#include "gpu/kernel_test_support.h"

namespace {

using ThrustReductions = GpuLayerTest;
using CubReductions = GpuLayerTest;

// Zero elements checks the value given for an empty array, and one element is too short for the
// planted extremes of wholeValues. 255 and 256 lie on either side of a power of two, and the last
// count makes a long array.
const std::size_t kCounts[] = {0, 1, 255, 256, 1000000};

// Whole values in [low, low + 1000], so that every sum below is exact in
// its own type; the least and the largest value occur twice.
template <class T>
std::vector<T> wholeValues(std::size_t n, int low, unsigned seed) {
  // The seed is fixed, and the expected results come from the same vector the device gets, so the
  // tests do not depend on the particular numbers drawn.
  std::mt19937 gen(seed);
  // Draws stop one short of both ends, so low and low + 1000 can only come from the assignments
  // below.
  std::uniform_int_distribution<int> dist(low + 1, low + 999);
  std::vector<T> v(n);
  for (auto& x : v) x = static_cast<T>(dist(gen));
  if (n > 3) {
    // For n = 255 the least value lands at 85 and 254 and the largest at 127 and 1. The last
    // element is among them, so a reduction that stops one element early gets a wrong sum.
    v[n / 3] = v[n - 1] = static_cast<T>(low);
    v[n / 2] = v[1] = static_cast<T>(low + 1000);
  }
  return v;
}

template <class T>
T referenceSum(const std::vector<T>& v) {
  // The initial 0.0 makes accumulate add in double, where whole numbers of this size are exact,
  // and the result is converted to T once at the end. An initial value of type T would round float
  // sums at each step. An empty vector gives 0.
  return static_cast<T>(std::accumulate(v.begin(), v.end(), 0.0));
}
template <class T>
T referenceMin(const std::vector<T>& v) {
  // An empty array gives the identity of the minimum, the value that any element would replace.
  // min_element on an empty range returns end(), which must not be dereferenced.
  return v.empty() ? std::numeric_limits<T>::max() : *std::min_element(v.begin(), v.end());
}
template <class T>
T referenceMax(const std::vector<T>& v) {
  // lowest() and not min(): for float and double, min() is the smallest positive normal number,
  // which is larger than every negative element.
  return v.empty() ? std::numeric_limits<T>::lowest() : *std::max_element(v.begin(), v.end());
}

// The four components follow different patterns, so a reduction that swaps or mixes them gives a
// wrong sum. Element 98 has k = 1 and is {1, -0.5, 0, 0.25}. All values are multiples of 0.25 or
// 0.5, which binary floating point holds exactly.
template <class V>
std::vector<V> quads(std::size_t n) {
  std::vector<V> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto k = static_cast<double>(i % 97);
    // The casts to the component type are required, since brace initialisation does not allow
    // narrowing from double or std::size_t to float.
    v[i] = V{static_cast<decltype(V{}.x)>(k), static_cast<decltype(V{}.x)>(-0.5 * k),
             static_cast<decltype(V{}.x)>(i % 2), static_cast<decltype(V{}.x)>(0.25)};
  }
  return v;
}

template <class V>
V quadReference(const std::vector<V>& v) {
  // The sums are kept in double for float4 as well and are rounded once, in the return statement.
  double s[4] = {0, 0, 0, 0};
  for (const V& q : v) {
    s[0] += q.x;
    s[1] += q.y;
    s[2] += q.z;
    s[3] += q.w;
  }
  using S = decltype(V{}.x);
  return V{static_cast<S>(s[0]), static_cast<S>(s[1]), static_cast<S>(s[2]), static_cast<S>(s[3])};
}

// 1/(i+1): a sum that depends on the order of its additions.
template <class T>
std::vector<T> harmonic(std::size_t n) {
  std::vector<T> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<T>(1.0 / static_cast<double>(i + 1));
  return v;
}

// The values on the device followed by one poison value that no result may
// include, so that an empty array still has its own address.
template <class T>
DeviceArray<T> onDevice(std::vector<T> values, T poison) {
  // The vector is taken by value, so the poison goes into this copy. The caller's vector keeps its
  // n elements and can still be used for the expected result.
  values.push_back(poison);
  return DeviceArray<T>(values);
}

template <class T>
T readDevice(const T* address) {
  // The check is EXPECT and not ASSERT because ASSERT returns without a value and does not compile
  // in a function that returns one. If the copy fails, the test is marked failed and the function
  // goes on.
  T value{};
  EXPECT_EQ(cudaMemcpy(&value, address, sizeof(T), cudaMemcpyDeviceToHost), cudaSuccess);
  return value;
}

TEST_F(ThrustReductions, MatchTheStandardLibraryAtEveryCount) {
  CachedAllocator pool;
  for (const std::size_t n : kCounts) {
    SCOPED_TRACE(n);
    const auto u = wholeValues<uint32_t>(n, 0, 1);
    const auto s = wholeValues<int32_t>(n, -500, 2);
    const auto f = wholeValues<float>(n, -300, 3);
    const auto d = wholeValues<double>(n, -700, 4);
    // Each poison lies far outside its data. Reading one element too many spoils the sum, and also
    // the maximum for uint, int and double (4000000000 against at most 1000) or the minimum for
    // float.
    const auto du = onDevice(u, 4000000000u);
    const auto ds = onDevice(s, int32_t{2000000000});
    const auto df = onDevice(f, -1.0e30f);
    const auto dd = onDevice(d, 1.0e300);

    // At n = 0 these calls must give the empty values of the reference functions: 0 for a sum,
    // max() for a minimum and lowest() for a maximum.
    EXPECT_EQ(kernelReductionUintAdd(du.get(), n, pool, nullptr), referenceSum(u));
    EXPECT_EQ(kernelReductionUintMin(du.get(), n, pool, nullptr), referenceMin(u));
    EXPECT_EQ(kernelReductionUintMax(du.get(), n, pool, nullptr), referenceMax(u));
    EXPECT_EQ(kernelReductionUintMinMax(du.get(), n, pool, nullptr),
              std::make_pair(referenceMin(u), referenceMax(u)));
    EXPECT_EQ(kernelReductionIntMax(ds.get(), n, pool, nullptr), referenceMax(s));

    EXPECT_EQ(kernelReductionFloatAdd(df.get(), n, pool, nullptr), referenceSum(f));
    EXPECT_EQ(kernelReductionFloatMin(df.get(), n, pool, nullptr), referenceMin(f));
    EXPECT_EQ(kernelReductionFloatMax(df.get(), n, pool, nullptr), referenceMax(f));
    EXPECT_EQ(kernelReductionFloatMinMax(df.get(), n, pool, nullptr),
              std::make_pair(referenceMin(f), referenceMax(f)));

    EXPECT_EQ(kernelReductionDoubleAdd(dd.get(), n, pool, nullptr), referenceSum(d));
    EXPECT_EQ(kernelReductionDoubleMin(dd.get(), n, pool, nullptr), referenceMin(d));
    EXPECT_EQ(kernelReductionDoubleMax(dd.get(), n, pool, nullptr), referenceMax(d));
    EXPECT_EQ(kernelReductionDoubleMinMax(dd.get(), n, pool, nullptr),
              std::make_pair(referenceMin(d), referenceMax(d)));

    const auto f4 = quads<float4>(n);
    const auto d4 = quads<double4>(n);
    const auto df4 = onDevice(f4, float4{1e30f, 1e30f, 1e30f, 1e30f});
    const auto dd4 = onDevice(d4, double4{1e300, 1e300, 1e300, 1e300});
    EXPECT_TRUE(kernelReductionFloat4Add(df4.get(), n, pool, nullptr) == quadReference(f4));
    EXPECT_TRUE(kernelReductionDouble4Add(dd4.get(), n, pool, nullptr) == quadReference(d4));
  }
}

TEST_F(ThrustReductions, AsyncMinimumAndMaximumReachTheHostThroughTheStream) {
  CachedAllocator pool;
  cudaStream_t stream = nullptr;
  ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
  for (const std::size_t n : kCounts) {
    SCOPED_TRACE(n);
    const auto f = wholeValues<float>(n, -300, 5);
    const auto df = onDevice(f, -1.0e30f);
    // The preset -1 differs from the expected minimum and maximum of the long arrays, -300 and
    // 700, so an output that was not written shows up.
    float output[2] = {-1.0f, -1.0f};
    kernelReductionFloatMinMaxAsync(df.get(), output, n, pool, stream);
    // The results reach output through the stream, so they may be read only after this wait. It
    // also has to come before output goes out of scope at the end of the pass.
    ASSERT_EQ(cudaStreamSynchronize(stream), cudaSuccess);
    EXPECT_EQ(output[0], referenceMin(f));
    EXPECT_EQ(output[1], referenceMax(f));
  }
  ASSERT_EQ(cudaStreamDestroy(stream), cudaSuccess);
}

// A launch refused inside a reduction is reported through the runtime's
// error check (the run ends at the next check, with its report and last
// output) and the reduction gives the empty array's value, instead of
// ending the program by an uncaught exception.
TEST_F(ThrustReductions, RefusedLaunchIsReportedAndGivesTheEmptyValue) {
  CachedAllocator pool;
  const auto s = wholeValues<int32_t>(1000, -500, 6);
  const auto f = wholeValues<float>(1000, -300, 7);
  const auto ds = onDevice(s, int32_t{2000000000});
  const auto df = onDevice(f, -1.0e30f);
  // Arms one launch failure, runs the reduction with stderr captured, checks the report and the
  // termination flag, and hands back the value. The flag and the last error are cleared before
  // returning, so that the next reduction starts without traces of this failure.
  const auto refused = [](auto reduce) {
    hostdev::fail_next_launch(cudaErrorInvalidConfiguration);
    testing::internal::CaptureStderr();
    const auto value = reduce();
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("cuda_src/kernel_reduction_thrust"), std::string::npos) << report;
    EXPECT_NE(report.find("invalid configuration argument [9]"), std::string::npos) << report;
    EXPECT_TRUE(getPendingTermination());
    setPendingTermination(false);
    (void)cudaGetLastError();
    return value;
  };
  // The true maximum of these 1000 values is 500, so lowest() can only come from the refused
  // launch. In the same way the float sum would be near 200000 and not 0.
  EXPECT_EQ(refused([&] { return kernelReductionIntMax(ds.get(), 1000, pool, nullptr); }),
            std::numeric_limits<int32_t>::lowest());
  EXPECT_EQ(
      refused([&] { return kernelReductionFloatMinMax(df.get(), 1000, pool, nullptr); }),
      std::make_pair(std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()));
  EXPECT_EQ(refused([&] { return kernelReductionFloatAdd(df.get(), 1000, pool, nullptr); }), 0.0f);
  float output[2] = {-1.0f, -1.0f};
  // The asynchronous form returns nothing, while the helper stores and returns what its argument
  // gives, hence the 0.
  refused([&] {
    kernelReductionFloatMinMaxAsync(df.get(), output, 1000, pool, nullptr);
    return 0;
  });
  // The next reduction runs as before.
  EXPECT_EQ(kernelReductionIntMax(ds.get(), 1000, pool, nullptr), referenceMax(s));
}

TEST_F(ThrustReductions, SumsAreBitwiseTheSameAtOneAndFourThreads) {
  CachedAllocator pool;
  const auto d = harmonic<double>(1000000);
  const auto f = harmonic<float>(1000000);
  const auto dd = onDevice(d, 1.0e300);
  const auto df = onDevice(f, -1.0e30f);
  // Both sums run inside one callable, so a single withThreads call covers the double and the
  // float reduction at the same thread count.
  const auto sums = [&] {
    return std::make_pair(kernelReductionDoubleAdd(dd.get(), d.size(), pool, nullptr),
                          kernelReductionFloatAdd(df.get(), f.size(), pool, nullptr));
  };
  const auto one = withThreads(1, sums);
  const auto four = withThreads(4, sums);
  EXPECT_EQ(one, four);
  // The harmonic sum of n terms is ln n + 0.5772156649 + 1/(2n), about 14.3927 here, with a next
  // term near 1e-13. Only the double sum is compared: floats near 14 are about 1e-6 apart, far
  // coarser than the 1e-9 allowed.
  EXPECT_NEAR(one.first, std::log(1.0e6) + 0.5772156649 + 0.5e-6, 1e-9);
}

TEST_F(CubReductions, MatchTheStandardLibraryInPlainAndAsyncForm) {
  for (const std::size_t n : kCounts) {
    SCOPED_TRACE(n);
    // A fresh storage for each count keeps buffers recorded for arrays of an earlier pass, which
    // are gone by then, out of the entry checks at the end.
    CubStorage storage;
    const int count = static_cast<int>(n);
    const auto u = wholeValues<uint32_t>(n, 0, 6);
    const auto s = wholeValues<int32_t>(n, -500, 7);
    const auto f = wholeValues<float>(n, -300, 8);
    const auto f4 = quads<float4>(n);
    const auto du = onDevice(u, 4000000000u);
    const auto ds = onDevice(s, int32_t{2000000000});
    const auto df = onDevice(f, -1.0e30f);
    const auto df4 = onDevice(f4, float4{1e30f, 1e30f, 1e30f, 1e30f});

    EXPECT_EQ(kernelReductionCubIntAdd(ds.get(), storage, count, nullptr), referenceSum(s));
    EXPECT_EQ(kernelReductionCubIntMin(ds.get(), storage, count, nullptr), referenceMin(s));
    EXPECT_EQ(kernelReductionCubIntMax(ds.get(), storage, count, nullptr), referenceMax(s));
    EXPECT_EQ(kernelReductionCubUintAdd(du.get(), storage, count, nullptr), referenceSum(u));
    EXPECT_EQ(kernelReductionCubUintMin(du.get(), storage, count, nullptr), referenceMin(u));
    EXPECT_EQ(kernelReductionCubUintMax(du.get(), storage, count, nullptr), referenceMax(u));
    EXPECT_EQ(kernelReductionCubFloatAdd(df.get(), storage, count, nullptr), referenceSum(f));
    EXPECT_EQ(kernelReductionCubFloatMin(df.get(), storage, count, nullptr), referenceMin(f));
    EXPECT_EQ(kernelReductionCubFloatMax(df.get(), storage, count, nullptr), referenceMax(f));
    EXPECT_TRUE(kernelReductionCubFloat4Add(df4.get(), storage, count, nullptr) ==
                quadReference(f4));

    // The Async forms leave the value in the source's result buffer.
    EXPECT_EQ(readDevice(kernelReductionCubIntAddAsync(ds.get(), storage, count, nullptr)),
              referenceSum(s));
    // Each result is read back before the next reduction of the same array, because that one
    // writes to the same buffer.
    EXPECT_EQ(readDevice(kernelReductionCubIntMinAsync(ds.get(), storage, count, nullptr)),
              referenceMin(s));
    EXPECT_EQ(readDevice(kernelReductionCubIntMaxAsync(ds.get(), storage, count, nullptr)),
              referenceMax(s));
    EXPECT_EQ(readDevice(kernelReductionCubUintAddAsync(du.get(), storage, count, nullptr)),
              referenceSum(u));
    EXPECT_EQ(readDevice(kernelReductionCubUintMinAsync(du.get(), storage, count, nullptr)),
              referenceMin(u));
    EXPECT_EQ(readDevice(kernelReductionCubUintMaxAsync(du.get(), storage, count, nullptr)),
              referenceMax(u));
    EXPECT_EQ(readDevice(kernelReductionCubFloatAddAsync(df.get(), storage, count, nullptr)),
              referenceSum(f));
    EXPECT_EQ(readDevice(kernelReductionCubFloatMinAsync(df.get(), storage, count, nullptr)),
              referenceMin(f));
    EXPECT_EQ(readDevice(kernelReductionCubFloatMaxAsync(df.get(), storage, count, nullptr)),
              referenceMax(f));
    EXPECT_TRUE(readDevice(kernelReductionCubFloat4AddAsync(df4.get(), storage, count, nullptr)) ==
                quadReference(f4));

    // One result buffer per source array, sized by its element type.
    ASSERT_EQ(storage.results.size(), 4u);
    // Entries stand in the order of first use: ds, du, df, df4. The twenty calls above, plain and
    // asynchronous, add only these four. The ASSERT before this line protects the indexing.
    EXPECT_EQ(storage.results[0].source, ds.get());
    EXPECT_EQ(storage.results[0].size, 4);
    EXPECT_EQ(storage.results[3].source, df4.get());
    EXPECT_EQ(storage.results[3].size, 16);
  }
}

TEST_F(CubReductions, FloatSumIsBitwiseTheSameAtOneAndFourThreads) {
  CubStorage storage;
  const auto f = harmonic<float>(1000000);
  const auto df = onDevice(f, -1.0e30f);
  // Both runs share one storage, so the later one works with buffers that already exist.
  const auto sum = [&] { return kernelReductionCubFloatAdd(df.get(), storage, 1000000, nullptr); };
  EXPECT_EQ(withThreads(1, sum), withThreads(4, sum));
}

TEST_F(CubReductions, SumThenMaximumOfOneArrayShareOneResultBuffer) {
  CubStorage storage;
  const DeviceArray<int32_t> d(std::vector<int32_t>{4, -9, 17, 3});
  int32_t* const sum = kernelReductionCubIntAddAsync(d.get(), storage, 4, nullptr);
  EXPECT_EQ(readDevice(sum), 15);
  int32_t* const maximum = kernelReductionCubIntMaxAsync(d.get(), storage, 4, nullptr);
  // The second call returns the same pointer, so the sum 4 - 9 + 17 + 3 = 15 is overwritten by the
  // maximum 17. A caller that needs both values must copy the first before starting the second.
  EXPECT_EQ(maximum, sum);
  EXPECT_EQ(readDevice(sum), 17);
  EXPECT_EQ(storage.results.size(), 1u);
}

TEST_F(CubReductions, AnAddressReducedAsAnotherTypeStaysInsideItsBuffer) {
  CubStorage storage;
  const DeviceArray<float4> d(std::vector<float4>{float4{1.0f, 2.0f, 3.0f, 4.0f}});
  const auto* as_int = reinterpret_cast<const int32_t*>(d.get());
  // The int reduction has to come first: it records a 4-byte entry for this address, which the
  // float4 sum, with a 16-byte result, then meets.
  EXPECT_EQ(kernelReductionCubIntMax(as_int, storage, 1, nullptr), 0x3f800000);  // bits of 1.0f
  EXPECT_TRUE(kernelReductionCubFloat4Add(d.get(), storage, 1, nullptr) ==
              (float4{1.0f, 2.0f, 3.0f, 4.0f}));
  ASSERT_EQ(storage.results.size(), 1u);
  EXPECT_EQ(storage.results[0].size, 4);  // the size of its first use
}

TEST_F(CubReductions, TemporaryBufferGrowsOnlyToExactlyTheLargerNeed) {
  // live_allocations counts the whole device, so the baseline is taken before anything is
  // allocated and compared after the inner scope has released both the arrays and the storage.
  const std::size_t baseline = hostdev::live_allocations();
  {
    CubStorage storage;
    EXPECT_EQ(storage.tempBytes, 0u);
    EXPECT_EQ(storage.tempStorage, nullptr);
    EXPECT_TRUE(storage.results.empty());
    // All keys are equal, so the maximum is still 3 after the sort below has moved them between
    // the two buffers.
    const DeviceArray<uint32_t> keys(std::vector<uint32_t>(1000, 3u));
    const DeviceArray<uint32_t> alternate(1000);
    const DeviceArray<uint32_t> values(std::vector<uint32_t>(1000, 1u));
    const DeviceArray<uint32_t> values_alternate(1000);
    devlib::DoubleBuffer<uint32_t> kb(keys.get(), alternate.get());
    devlib::DoubleBuffer<uint32_t> vb(values.get(), values_alternate.get());
    std::size_t reduce_need = 0;
    std::size_t sort_need = 0;
    // With a null temporary buffer, as in CUB, the call only reports the bytes it needs. The exact
    // sizes expected below come from these two queries.
    ASSERT_EQ(devlib::DeviceReduce::Max(nullptr, reduce_need, keys.get(), alternate.get(), 1000),
              cudaSuccess);
    ASSERT_EQ(devlib::DeviceRadixSort::SortPairs(nullptr, sort_need, kb, vb, 1000, 0, 32),
              cudaSuccess);
    // The growth step depends on this order. It also keeps the unsigned subtraction of the two
    // rounded sizes from wrapping around.
    ASSERT_LT(reduce_need, sort_need);
    // Taken after the test's own arrays exist, so the + 2 in later checks counts only what the
    // storage holds.
    const std::size_t arrays = hostdev::live_allocations();

    EXPECT_EQ(kernelReductionCubUintMax(keys.get(), storage, 1000, nullptr), 3u);
    EXPECT_EQ(storage.tempBytes, reduce_need);
    EXPECT_EQ(hostdev::live_allocations(), arrays + 2);  // result and temporary buffer
    const std::size_t used_small = hostdev::used_memory(0);

    // A larger need: the old buffer is freed, exactly the need allocated.
    kernelRadixSortCubPairUint(kb, vb, storage, 1000, nullptr);
    EXPECT_EQ(storage.tempBytes, sort_need);
    EXPECT_EQ(hostdev::live_allocations(), arrays + 2);
    const std::size_t round = 512;  // the host device counts whole 512-byte units
    // Both needs are rounded up to whole units before subtracting; 700 bytes, for example, would
    // count as 1211 / 512 * 512 = 1024. The result buffer is part of both readings and cancels
    // out.
    EXPECT_EQ(hostdev::used_memory(0) - used_small,
              (sort_need + round - 1) / round * round - (reduce_need + round - 1) / round * round);
    void* const grown = storage.tempStorage;

    // A smaller need keeps the buffer.
    EXPECT_EQ(kernelReductionCubUintMax(keys.get(), storage, 1000, nullptr), 3u);
    // tempBytes stays at the sort's need because it describes the buffer held, not the latest
    // request.
    EXPECT_EQ(storage.tempStorage, grown);
    EXPECT_EQ(storage.tempBytes, sort_need);
    EXPECT_EQ(hostdev::live_allocations(), arrays + 2);
  }
  EXPECT_EQ(hostdev::live_allocations(), baseline);  // the storage freed its buffers
}

TEST_F(CubReductions, FailedGrowthLeavesNoBufferAndIsRetried) {
  CubStorage storage;
  const DeviceArray<uint32_t> keys(std::vector<uint32_t>{2u, 1u});
  const DeviceArray<uint32_t> alternate(2);
  // This leaves a small temporary buffer in the storage, so the failure below happens while
  // growing an existing buffer and not on a first allocation.
  EXPECT_EQ(kernelReductionCubUintMax(keys.get(), storage, 2, nullptr), 2u);
  const DeviceArray<uint32_t> values(2);
  const DeviceArray<uint32_t> values_alternate(2);
  devlib::DoubleBuffer<uint32_t> kb(keys.get(), alternate.get());
  devlib::DoubleBuffer<uint32_t> vb(values.get(), values_alternate.get());
  // The quota is set only after all arrays are allocated, since it would otherwise make their own
  // allocations fail.
  hostdev::set_memory_quota(0, hostdev::used_memory(0) + 512);  // below the sort's need
  testing::internal::CaptureStderr();
  kernelRadixSortCubPairUint(kb, vb, storage, 2, nullptr);
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("Unable to allocate GPU memory"), std::string::npos) << report;
  EXPECT_TRUE(getPendingTermination());
  // Pointer and size must be reset together. A size left over beside a null pointer would make a
  // later small request look already satisfied.
  EXPECT_EQ(storage.tempStorage, nullptr);
  EXPECT_EQ(storage.tempBytes, 0u);
  setPendingTermination(false);
  hostdev::set_memory_quota(0, std::size_t{1} << 30);
  // With the flag cleared and the quota raised to 1 GiB, the same small reduction has to allocate
  // its temporary buffer anew, which shows that a failed growth does not spoil the storage for
  // later calls.
  EXPECT_EQ(kernelReductionCubUintMax(keys.get(), storage, 2, nullptr), 2u);
  EXPECT_NE(storage.tempStorage, nullptr);
}

}  // namespace

#endif
