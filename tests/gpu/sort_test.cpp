// Ascending sorts of the GPU modules (CUB radix sorts over double buffers,
// thrust sorts in place) on the host device, against std::stable_sort, and
// the exits of a failing thrust sort.
#if !defined(KESTROM_DEVICE_CUDA)

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "gpu/kernel_radixsort.h"
#include "gpu/kernel_test_support.h"

namespace {

using CubSorts = GpuLayerTest;
using ThrustSorts = GpuLayerTest;

// Zero covers the empty input and one million the large case. All counts fit the int parameter of
// the CUB calls and stay below 2^24, so a float payload can hold each position exactly.
const std::size_t kCounts[] = {0, 1, 255, 256, 1000000};

// Keys from few distinct values (many equal keys), negative ones included
// for signed and float keys; -0.0 and +0.0 are equal keys.
template <class K>
std::vector<K> keysOf(std::size_t n, unsigned seed) {
  // The fixed seed makes the keys repeatable from run to run. Only 41 values can be drawn, so an
  // input of 255 keys must already contain duplicates, which the stability checks depend on.
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> dist(0, 40);
  std::vector<K> keys(n);
  for (auto& k : keys) {
    const int v = dist(gen);
    if constexpr (std::is_floating_point_v<K>) {
      // Draws of 0 and 40 give -15 and 15. Multiples of 0.75 in this range are exact in float, so
      // the comparisons need no tolerance.
      k = v == 20 ? -0.0f : static_cast<K>(v - 20) * 0.75f;
    } else if constexpr (std::is_signed_v<K>) {
      // The keys run from -2000000 to 2000000, so a sort that took the sign bit as an ordinary
      // high bit would put the negative keys last.
      k = static_cast<K>(v - 20) * 100000;
    } else {
      // The largest key is 40 * 100000000 = 4000000000, which still fits 32 unsigned bits. Draws
      // from 22 up exceed 2^31 and would sort first if the keys were taken as signed.
      k = static_cast<K>(v) * 100000000u;
    }
  }
  return keys;
}

// Payload: the input positions (as the payload type).
template <class V>
std::vector<V> positions(std::size_t n) {
  std::vector<V> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<V>(i);
  return v;
}

// The stable ascending order of the keys, as input positions.
template <class K>
std::vector<std::size_t> stableOrder(const std::vector<K>& keys) {
  std::vector<std::size_t> order(keys.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Positions are sorted instead of keys, and ties keep their input order. Keys {3, 1, 3} give the
  // order {1, 0, 2}.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  return order;
}

// Element i of the result is v[order[i]]. With the order {1, 0, 2}, keys {3, 1, 3} become {1, 3,
// 3} and the payload {0, 1, 2} becomes {1, 0, 2}.
template <class T>
std::vector<T> gather(const std::vector<T>& v, const std::vector<std::size_t>& order) {
  std::vector<T> out;
  out.reserve(order.size());
  for (std::size_t i : order) out.push_back(v[i]);
  return out;
}

template <class T>
std::vector<T> readBack(const T* device, std::size_t n) {
  std::vector<T> v(n);
  if (n > 0) {
    // EXPECT is needed here because an ASSERT cannot return from a function with a result. After a
    // failed copy the vector still holds n zero values, and the caller's comparison goes on with
    // those.
    EXPECT_EQ(cudaMemcpy(v.data(), device, n * sizeof(T), cudaMemcpyDeviceToHost), cudaSuccess);
  }
  return v;
}

// Sorted keys compared by value (so -0.0 equals +0.0), payload exactly.
template <class K>
void expectKeys(const std::vector<K>& sorted, const std::vector<K>& expected) {
  // The size check must come first, since the loop indexes both vectors by the size of one. An
  // ASSERT leaves only this helper, so a mismatch is reported once instead of up to a million
  // times, and the caller continues with its payload check.
  ASSERT_EQ(sorted.size(), expected.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], expected[i]) << i;
}

// A pair sort starting from either buffer of the double buffers (selector 0
// or 1); the result is read where the selectors point after the call.
template <class K, class V, class Sort>
void checkCubPairSort(Sort sort, unsigned seed) {
  for (const std::size_t n : kCounts) {
    for (const int start : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "n " << n << " start " << start);
      const auto keys = keysOf<K>(n, seed);
      const auto values = positions<V>(n);
      // For n = 0 each array still gets one element, so no zero-sized allocation is requested,
      // while the sort itself is told 0.
      DeviceArray<K> k0(std::max<std::size_t>(n, 1));
      DeviceArray<K> k1(std::max<std::size_t>(n, 1));
      DeviceArray<V> v0(std::max<std::size_t>(n, 1));
      DeviceArray<V> v1(std::max<std::size_t>(n, 1));
      devlib::DoubleBuffer<K> kb(k0.get(), k1.get());
      devlib::DoubleBuffer<V> vb(v0.get(), v1.get());
      // Both selectors are set before the upload because Current() follows them; setting them
      // later would leave the data in the buffer the sort does not read.
      kb.selector = start;
      vb.selector = start;
      if (n > 0) {
        ASSERT_EQ(cudaMemcpy(kb.Current(), keys.data(), n * sizeof(K), cudaMemcpyHostToDevice),
                  cudaSuccess);
        ASSERT_EQ(cudaMemcpy(vb.Current(), values.data(), n * sizeof(V), cudaMemcpyHostToDevice),
                  cudaSuccess);
      }
      CubStorage storage;
      sort(kb, vb, storage, static_cast<int>(n));
      const auto order = stableOrder(keys);
      expectKeys(readBack(kb.Current(), n), gather(keys, order));
      // This is the stability check: swapped equal keys pass the key comparison, but their
      // positions come out in the wrong order here.
      EXPECT_EQ(readBack(vb.Current(), n), gather(values, order));
      EXPECT_TRUE(storage.results.empty());  // sorts keep no result buffers
    }
  }
}

TEST_F(CubSorts, PairSortsAreStableAndTheSelectorsNameTheSortedBuffers) {
  // The buffers are taken by reference so that a selector changed by the sort reaches the caller,
  // which reads the result through it.
  checkCubPairSort<int32_t, int32_t>([](auto& k, auto& v, CubStorage& s,
                                        int n) { kernelRadixSortCubPairInt(k, v, s, n, nullptr); },
                                     11);
  checkCubPairSort<uint32_t, uint32_t>(
      [](auto& k, auto& v, CubStorage& s, int n) {
        kernelRadixSortCubPairUint(k, v, s, n, nullptr);
      },
      12);
  checkCubPairSort<float, float>([](auto& k, auto& v, CubStorage& s,
                                    int n) { kernelRadixSortCubPairFloat(k, v, s, n, nullptr); },
                                 13);
}

TEST_F(CubSorts, KeySortOfFloats) {
  for (const std::size_t n : kCounts) {
    SCOPED_TRACE(n);
    auto keys = keysOf<float>(n, 14);
    DeviceArray<float> k0(std::max<std::size_t>(n, 1));
    DeviceArray<float> k1(std::max<std::size_t>(n, 1));
    if (n > 0) {
      ASSERT_EQ(cudaMemcpy(k0.get(), keys.data(), n * sizeof(float), cudaMemcpyHostToDevice),
                cudaSuccess);
    }
    // The keys were loaded straight into k0, so this relies on a new double buffer having its
    // first pointer as the current one.
    devlib::DoubleBuffer<float> kb(k0.get(), k1.get());
    CubStorage storage;
    kernelRadixSortCubKeyFloat(kb, storage, static_cast<int>(n), nullptr);
    // The host copy is sorted only after the upload, so the device received the unsorted keys.
    // Without a payload, the order among equal keys is not checked.
    std::stable_sort(keys.begin(), keys.end());
    expectKeys(readBack(kb.Current(), n), keys);
  }
}

template <class K, class V, class Sort>
void checkThrustPairSort(Sort sort, unsigned seed) {
  // One pool serves all counts, so later sorts run with whatever blocks earlier ones left in it.
  CachedAllocator pool;
  for (const std::size_t n : kCounts) {
    SCOPED_TRACE(n);
    const auto keys = keysOf<K>(n, seed);
    const auto values = positions<V>(n);
    // An empty input is replaced by a single dummy element to give the sort a real pointer; n
    // stays 0, and nothing is read back.
    DeviceArray<K> dk(keys.empty() ? std::vector<K>{K{}} : keys);
    DeviceArray<V> dv(values.empty() ? std::vector<V>{V{}} : values);
    sort(dk.get(), dv.get(), n, pool);
    const auto order = stableOrder(keys);
    expectKeys(readBack(dk.get(), n), gather(keys, order));
    EXPECT_EQ(readBack(dv.get(), n), gather(values, order));
  }
  EXPECT_EQ(pool.allocatedBlocks(), 0u);  // every temporary went back to the pool
}

TEST_F(ThrustSorts, SortsByKeyAreStable) {
  checkThrustPairSort<int32_t, int32_t>(
      [](int32_t* k, int32_t* v, uint64_t n, CachedAllocator& pool) {
        kernelRadixSortKeyInt(k, v, n, pool, nullptr);
      },
      21);
  checkThrustPairSort<uint32_t, uint32_t>(
      [](uint32_t* k, uint32_t* v, uint64_t n, CachedAllocator& pool) {
        kernelRadixSortKeyUint(k, v, n, pool, nullptr);
      },
      22);
  checkThrustPairSort<float, float>(
      [](float* k, float* v, uint64_t n, CachedAllocator& pool) {
        kernelRadixSortKeyFloat(k, v, n, pool, nullptr);
      },
      23);
}

TEST_F(ThrustSorts, SortOfFloatKeys) {
  CachedAllocator pool;
  for (const std::size_t n : kCounts) {
    SCOPED_TRACE(n);
    auto keys = keysOf<float>(n, 24);
    DeviceArray<float> dk(keys.empty() ? std::vector<float>{0.0f} : keys);
    kernelRadixSortFloat(dk.get(), n, pool, nullptr);
    std::stable_sort(keys.begin(), keys.end());
    expectKeys(readBack(dk.get(), n), keys);
  }
}

TEST_F(ThrustSorts, TemporariesAreReusedFromThePool) {
  CachedAllocator pool;
  const auto keys = keysOf<uint32_t>(10000, 25);
  DeviceArray<uint32_t> dk(keys);
  DeviceArray<uint32_t> dv(positions<uint32_t>(keys.size()));
  kernelRadixSortKeyUint(dk.get(), dv.get(), keys.size(), pool, nullptr);
  // The count is taken while the pool still holds the block from the first sort. A second sort of
  // the same size must therefore leave it unchanged.
  const std::size_t live = hostdev::live_allocations();
  EXPECT_EQ(pool.freeBlocks(), 1u);
  kernelRadixSortKeyUint(dk.get(), dv.get(), keys.size(), pool, nullptr);
  EXPECT_EQ(hostdev::live_allocations(), live);  // the freed block served again
  EXPECT_EQ(pool.freeBlocks(), 1u);
}

// A failing sort ends the run with its message and exit status 255.
struct SortFailure {
  // Used as the suffix of the generated test name, so it must be unique and made of characters
  // GoogleTest accepts there.
  const char* name;
  cudaError_t fault;  // injected into the sort; success: the pool runs out instead
  const char* message;
};

class ThrustSortFailures : public ThrustSorts, public testing::WithParamInterface<SortFailure> {};

TEST_P(ThrustSortFailures, EndTheRunWithStatus255) {
  // In this style the child process starts the test binary afresh and runs this test up to the
  // death statement, instead of continuing from a bare fork.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  const SortFailure& failure = GetParam();
  const auto keys = keysOf<uint32_t>(100000, 26);
  DeviceArray<uint32_t> dk(keys);
  DeviceArray<uint32_t> dv(positions<uint32_t>(keys.size()));
  // The body runs in the child process of the death test, so the injected fault or the quota does
  // not reach later tests in the parent.
  const auto sort = [&] {
    CachedAllocator pool;
    if (failure.fault != cudaSuccess) {
      hostdev::fail_next_launch(failure.fault);
    } else {
      // The quota is computed after dk and dv exist, leaving 4096 bytes beyond them. The sort's
      // request of 800128 bytes then fails in the pool; that figure in the expected message is
      // tied to the 100000 keys above.
      hostdev::set_memory_quota(0, hostdev::used_memory(0) + 4096);
    }
    kernelRadixSortKeyUint(dk.get(), dv.get(), keys.size(), pool, nullptr);
  };
  // A sort that returns normally fails the test, as does another exit status or a different text
  // on stderr.
  EXPECT_EXIT(sort(), testing::ExitedWithCode(255), failure.message);
}

// The patterns are anchored at both ends, so the message has to be the whole error output, and the
// doubled backslashes make the parentheses literal.
INSTANTIATE_TEST_SUITE_P(
    Faults, ThrustSortFailures,
    testing::Values(SortFailure{"InjectedOutOfMemory", cudaErrorMemoryAllocation,
                                "^Ran out of memory while sorting: std::bad_alloc\n$"},
                    SortFailure{"PoolOutOfMemory", cudaSuccess,
                                "^Thrust malloc error, tried to alllocate 800128 \\( 0 MB \\)\n"
                                "Ran out of memory while sorting: std::bad_alloc\n$"},
                    SortFailure{
                        "IllegalAddress", cudaErrorIllegalAddress,
                        "^Some other error happened during sort: cudaErrorIllegalAddress: an "
                        "illegal memory access was encountered\n$"}),
    [](const testing::TestParamInfo<SortFailure>& info) { return std::string(info.param.name); });

}  // namespace

#endif
