// The slot-based sorts and reductions of the SPH library: a stable sort of
// 10^6 keys with repeats, the eleven reductions against plain loops and over
// no values, the refused calls, and the slots' lifecycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>

#include "vesk_test_support.h"

namespace {

using namespace vesk_test;

// Exercises sorting and reduction through numbered slots. Initialising a slot hands out its key
// and value buffers, sorts and reductions then name the slot, and freeing it sets the caller's
// pointers back to null. A slot has to be initialised before use, and for at least as many
// elements as a later sort passes. Results of a reduction come back as device pointers, which the
// tests read after synchronising.
class VeskCub : public GpuLaunchFixture {
 protected:
  void TearDown() override {
    // Slots a failed test left initialised are returned quietly.
    for (uint32_t slot = 0; slot < kSPHCubSlots; ++slot) {
      // The free call takes the addresses of the caller's pointers, so null ones stand in for
      // buffers this fixture never saw. Most slots are empty by now, and freeing an empty slot
      // prints a report, which stderr_of captures.
      uint32_t* k = nullptr;
      uint32_t* v = nullptr;
      (void)stderr_of([&] { FreeRadixSortCub(&k, &v, slot); });
    }
    // Freeing an empty slot also raises the termination flag, as the refused-call test expects, so
    // the flag can be set when the base teardown starts.
    GpuLaunchFixture::TearDown();
  }
};

// Copies a single value from the device. It checks with EXPECT because the ASSERT macros return
// without a value and so cannot be used in a function that returns one.
template <class T>
T read_one(const T* device) {
  T value{};
  EXPECT_EQ(cudaMemcpy(&value, device, sizeof(T), cudaMemcpyDeviceToHost), cudaSuccess);
  return value;
}

TEST_F(VeskCub, SortsAMillionKeysWithRepeatsAscendingAndStable) {
  const uint32_t n = 1000000;
  for (uint32_t slot : {0u, 17u}) {
    uint32_t* keys = nullptr;
    uint32_t* values = nullptr;
    InitializeRadixSortCub(&keys, &values, slot, n, 0);
    ASSERT_NE(keys, nullptr);
    ASSERT_NE(values, nullptr);
    std::mt19937 gen(slot + 1);
    std::vector<uint32_t> k(n), v(n);
    for (uint32_t i = 0; i < n; ++i) {
      // At most 10000 distinct keys occur, so each repeats about a hundred times on average. The
      // sum cannot wrap, as 4999 fits in the low 16 bits. Keys with high bits must come last; a
      // signed comparison would put them first.
      k[i] = gen() % 5000 + (i % 3 == 0 ? 0xFFFF0000u : 0u);  // repeats, high bits set too
      // The value is the key's original position, so the sorted values reveal the order in which
      // equal keys came out.
      v[i] = i;
    }
    ASSERT_EQ(cudaMemcpy(keys, k.data(), 4 * n, cudaMemcpyHostToDevice), cudaSuccess);
    ASSERT_EQ(cudaMemcpy(values, v.data(), 4 * n, cudaMemcpyHostToDevice), cudaSuccess);
    // The pointers go in by address, and the results are read through them as the call leaves
    // them.
    kernelRadixSortKeyUintCub(&keys, &values, slot, static_cast<int>(n), nullptr);
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    std::vector<uint32_t> sk(n), sv(n);
    ASSERT_EQ(cudaMemcpy(sk.data(), keys, 4 * n, cudaMemcpyDeviceToHost), cudaSuccess);
    ASSERT_EQ(cudaMemcpy(sv.data(), values, 4 * n, cudaMemcpyDeviceToHost), cudaSuccess);
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    // Sorting positions by key, with ties kept in index order, gives the one permutation a stable
    // sort can produce. Comparing it with the values therefore checks order and stability at once.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return k[a] < k[b]; });
    EXPECT_EQ(sv, order);
    for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(sk[i], k[order[i]]) << i;
    FreeRadixSortCub(&keys, &values, slot);
    EXPECT_EQ(keys, nullptr);
    EXPECT_EQ(values, nullptr);
  }
  EXPECT_FALSE(getPendingTermination());
}

// The eleven reductions of slot `slot` over the first n values.
struct Results {
  double dsum, dmin, dmax;
  double4 d4;
  float fsum, fmin, fmax;
  float4 f4;
  uint32_t usum, umin, umax;
};

// Runs all reductions on one slot before reading any result. The slot must be initialised and the
// vectors must hold at least n entries; n may be 0, in which case the inputs are still uploaded in
// full.
Results reduce_all(uint32_t slot, const std::vector<double>& d, const std::vector<float>& f,
                   const std::vector<uint32_t>& u, const std::vector<double4>& d4,
                   const std::vector<float4>& f4, int n) {
  DeviceArray<double> dd(d);
  DeviceArray<float> df(f);
  DeviceArray<uint32_t> du(u);
  DeviceArray<double4> dd4(d4);
  DeviceArray<float4> df4(f4);
  double* pd[3] = {};
  float* pf[3] = {};
  uint32_t* pu[3] = {};
  double4* pd4 = nullptr;
  float4* pf4 = nullptr;
  kernelReductionDoubleAddCub(&pd[0], dd.get(), n, slot, nullptr);
  kernelReductionDoubleMinCub(&pd[1], dd.get(), n, slot, nullptr);
  kernelReductionDoubleMaxCub(&pd[2], dd.get(), n, slot, nullptr);
  kernelReductionDouble4AddCub(&pd4, dd4.get(), n, slot, nullptr);
  kernelReductionFloatAddCub(&pf[0], df.get(), n, slot, nullptr);
  kernelReductionFloatMinCub(&pf[1], df.get(), n, slot, nullptr);
  kernelReductionFloatMaxCub(&pf[2], df.get(), n, slot, nullptr);
  kernelReductionFloat4AddCub(&pf4, df4.get(), n, slot, nullptr);
  kernelReductionUintAddCub(&pu[0], du.get(), n, slot, nullptr);
  kernelReductionUintMinCub(&pu[1], du.get(), n, slot, nullptr);
  kernelReductionUintMaxCub(&pu[2], du.get(), n, slot, nullptr);
  // The results are valid to read only once the queued device work has finished.
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  // Eleven distinct result buffers.
  std::vector<const void*> all = {pd[0], pd[1], pd[2], pd4,   pf[0], pf[1],
                                  pf[2], pf4,   pu[0], pu[1], pu[2]};
  std::sort(all.begin(), all.end());
  // Sorting brings equal pointers together, so unique reaches the end only if none repeats. With a
  // shared buffer, a later reduction would overwrite an earlier result before it is read.
  EXPECT_EQ(std::unique(all.begin(), all.end()), all.end());
  EXPECT_EQ(std::count(all.begin(), all.end(), nullptr), 0);
  return Results{read_one(pd[0]), read_one(pd[1]), read_one(pd[2]), read_one(pd4),
                 read_one(pf[0]), read_one(pf[1]), read_one(pf[2]), read_one(pf4),
                 read_one(pu[0]), read_one(pu[1]), read_one(pu[2])};
}

TEST_F(VeskCub, ReductionsEqualPlainLoopsAndGiveTheIdentityOverNoValues) {
  const int n = 300000;
  uint32_t* keys = nullptr;
  uint32_t* values = nullptr;
  InitializeRadixSortCub(&keys, &values, 3, n, 0);
  // Integer-valued reals: every order of summation gives the same sum.
  std::mt19937 gen(9);
  std::vector<double> d(n);
  std::vector<float> f(n);
  std::vector<uint32_t> u(n);
  std::vector<double4> d4(n);
  std::vector<float4> f4(n);
  for (int i = 0; i < n; ++i) {
    // Magnitudes up to 1000 over 300000 values keep the sum within 3e8, which a double holds
    // exactly.
    d[i] = double(int(gen() % 2001) - 1000);
    f[i] = float(int(gen() % 201) - 100);
    // The smallest value is 5, so a minimum of 0 from an untouched buffer would be noticed. The
    // sum stays below 1004 * 300000 = 301200000 and cannot wrap.
    u[i] = 5 + gen() % 1000;
    // Each component has a sum of its own: d's sum, 300000, the negated sum and 600000. Swapped or
    // mixed components would show.
    d4[i] = double4{d[i], 1.0, -d[i], 2.0};
    f4[i] = float4{f[i], 1.0f, -f[i], 0.5f};
  }
  const Results r = reduce_all(3, d, f, u, d4, f4, n);
  EXPECT_EQ(r.dsum, std::accumulate(d.begin(), d.end(), 0.0));
  EXPECT_EQ(r.dmin, *std::min_element(d.begin(), d.end()));
  EXPECT_EQ(r.dmax, *std::max_element(d.begin(), d.end()));
  // The reference adds in double and rounds once at the end, so it carries no rounding from the
  // loop.
  EXPECT_EQ(r.fsum, float(std::accumulate(f.begin(), f.end(), 0.0)));
  EXPECT_EQ(r.fmin, *std::min_element(f.begin(), f.end()));
  EXPECT_EQ(r.fmax, *std::max_element(f.begin(), f.end()));
  EXPECT_EQ(r.usum, std::accumulate(u.begin(), u.end(), 0u));
  EXPECT_EQ(r.umin, *std::min_element(u.begin(), u.end()));
  EXPECT_EQ(r.umax, *std::max_element(u.begin(), u.end()));
  EXPECT_EQ(r.d4.x, r.dsum);
  EXPECT_EQ(r.d4.y, double(n));
  EXPECT_EQ(r.d4.z, -r.dsum);
  EXPECT_EQ(r.d4.w, 2.0 * n);
  EXPECT_EQ(r.f4.x, r.fsum);
  EXPECT_EQ(r.f4.y, float(n));
  EXPECT_EQ(r.f4.z, -r.fsum);
  EXPECT_EQ(r.f4.w, 0.5f * n);

  // The slot has just served a full run, so results left over from it would not pass for the
  // identities below.
  const Results none = reduce_all(3, d, f, u, d4, f4, 0);
  EXPECT_EQ(none.dsum, 0.0);
  EXPECT_EQ(none.fsum, 0.0f);
  EXPECT_EQ(none.usum, 0u);
  EXPECT_EQ(none.d4.x, 0.0);
  EXPECT_EQ(none.f4.w, 0.0f);
  EXPECT_EQ(none.dmin, std::numeric_limits<double>::max());
  // The identity of a maximum is lowest(), the most negative finite value; min() would be the
  // smallest positive one.
  EXPECT_EQ(none.dmax, std::numeric_limits<double>::lowest());
  EXPECT_EQ(none.fmin, std::numeric_limits<float>::max());
  EXPECT_EQ(none.fmax, std::numeric_limits<float>::lowest());
  EXPECT_EQ(none.umin, std::numeric_limits<uint32_t>::max());
  EXPECT_EQ(none.umax, 0u);
  EXPECT_FALSE(getPendingTermination());
  FreeRadixSortCub(&keys, &values, 3);
}

TEST_F(VeskCub, RefusedCallsAreReportedAndChangeNothing) {
  uint32_t* keys = nullptr;
  uint32_t* values = nullptr;
  std::vector<float> f(16, 1.0f);
  DeviceArray<float> df(f);
  // Made-up addresses that are never dereferenced. A refused call must leave the caller's pointers
  // alone, so any write to them shows up as a changed address.
  float* result = reinterpret_cast<float*>(0x10);
  struct Case {
    const char* what;
    std::function<void()> call;
  };
  uint32_t* k2 = reinterpret_cast<uint32_t*>(0x20);
  uint32_t* v2 = reinterpret_cast<uint32_t*>(0x30);
  // The calls are only stored here and run in the loop below, after slot 9 has been initialised.
  // The cases for a second initialisation and for an oversized sort depend on that.
  const Case cases[] = {
      {"reduction on an empty slot",
       [&] { kernelReductionFloatAddCub(&result, df.get(), 16, 2, nullptr); }},
      {"reduction on slot 9 (no results)",
       [&] { kernelReductionFloatAddCub(&result, df.get(), 16, 9, nullptr); }},
      {"slot 24", [&] { InitializeRadixSortCub(&k2, &v2, 24, 16, 0); }},
      {"second initialisation", [&] { InitializeRadixSortCub(&k2, &v2, 9, 16, 0); }},
      {"free of an empty slot", [&] { FreeRadixSortCub(&k2, &v2, 5); }},
      {"sort of an empty slot", [&] { kernelRadixSortKeyUintCub(&k2, &v2, 4, 16, nullptr); }},
      {"sort beyond the slot's size", [&] { kernelRadixSortKeyUintCub(&k2, &v2, 9, 17, nullptr); }},
  };
  // A size of 16 makes the sort of 17 keys exceed the slot by exactly one.
  InitializeRadixSortCub(&keys, &values, 9, 16, 0);
  ASSERT_FALSE(getPendingTermination());
  for (const Case& c : cases) {
    // Cleared before each call, so every case has to raise the flag itself rather than inherit it
    // from the one before.
    setPendingTermination(false);
    const std::string report = stderr_of(c.call);
    EXPECT_TRUE(getPendingTermination()) << c.what;
    EXPECT_NE(report.find("src/kernel_sph_cub.cu"), std::string::npos) << c.what << report;
    EXPECT_EQ(result, reinterpret_cast<float*>(0x10)) << c.what;
    EXPECT_EQ(k2, reinterpret_cast<uint32_t*>(0x20)) << c.what;
    EXPECT_EQ(v2, reinterpret_cast<uint32_t*>(0x30)) << c.what;
  }
  // The last refused case left the flag set, and the check after the sort needs it down.
  setPendingTermination(false);
  // The slot still works after them.
  kernelRadixSortKeyUintCub(&keys, &values, 9, 16, nullptr);
  EXPECT_FALSE(getPendingTermination());
  FreeRadixSortCub(&keys, &values, 9);
  EXPECT_EQ(keys, nullptr);
  // Freed, a slot can be initialised again (its storage sized anew).
  InitializeRadixSortCub(&keys, &values, 9, 64, 0);
  EXPECT_NE(keys, nullptr);
  EXPECT_FALSE(getPendingTermination());
  FreeRadixSortCub(&keys, &values, 9);
}

}  // namespace
