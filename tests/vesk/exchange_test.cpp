// The multi-GPU particle exchange of the fluid module: halo keys (one GPU,
// a foreign neighbour only in the diagonal cell), the extraction of one
// GPU's keys, the history and four-value packing round trips, the particle
// scatter per formulation, the gathers into sorted order, the balancing
// split and the section sums (ascending order, the history records), and
// the same bits at 1 and 8 threads of every launcher.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "device/device_test_support.h"
#include "gpu/launch_fixture.h"
#include "same_bits.h"
#include "vesk.h"
#include "vesk_test_support.h"

namespace {

using vesk_test::Vec4;
// The three-component counterpart of Vec4, for the normalisation and gradient arrays.
template <class Real>
using Vec3 = std::conditional_t<std::is_same_v<Real, float>, float3, double3>;

// Maps each launcher to its float or double entry point, so a typed test names the launcher once
// and the precision picks the function.
template <class Real>
struct Exchange;
template <>
struct Exchange<float> {
  static constexpr auto split = kernelSPHSplitPosBalancing;
  static constexpr auto hash = kernelSPHCalculateHashMGPU;
  static constexpr auto extract = kernelSPHExtractHashMGPU;
  static constexpr auto pack_history = kernelSPHPrepareHistoryTransfer;
  static constexpr auto swap_history = kernelSPHSwapHistory;
  static constexpr auto pack_eforce = kernelSPHPrepareEforceTransfer;
  static constexpr auto swap_eforce = kernelSPHSwapEforce;
  static constexpr auto swap_particles = kernelSPHSwapParticles;
  static constexpr auto increments = kernelSPHReorderIncrements;
  static constexpr auto normalized = kernelSPHReorderNormalized;
  static constexpr auto velref = kernelSPHReorderVelref;
  static constexpr auto gather = kernelGatherGpuIncrements;
  static constexpr auto gather2 = kernelGatherGpuIncrements2;
  static constexpr auto gather3 = kernelGatherGpuIncrements3;
  static constexpr auto gather4 = kernelGatherGpuIncrements4;
  static constexpr auto gather5 = kernelGatherGpuIncrements5;
  static constexpr auto single = kernelGatherGpuSingleIncrement;
  static constexpr auto renormalization = kernelGatherGpuRenormalization;
  static constexpr auto gradient = kernelGatherGpuSingleGradient;
  static constexpr auto na_xsph = kernelGatherGpuNaXsph;
  static constexpr auto solid_na_xsph = kernelGatherGpuSolidNaXsph;
  // Hands the block to the module through the hash launcher, with null arrays and zero counts so
  // that no particle data is involved. Launchers such as extract, pack_history and gather5 take no
  // block of their own, so tests call this first to set the cell limit or the history count.
  static void copy_block(const SPHParams& p) {
    kernelSPHCalculateHash(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, p, 0, 0, 3, 0,
                           nullptr);
  }
};
template <>
struct Exchange<double> {
  static constexpr auto split = kernelSPHSplitPosBalancing_d;
  static constexpr auto hash = kernelSPHCalculateHashMGPU_d;
  static constexpr auto extract = kernelSPHExtractHashMGPU_d;
  static constexpr auto pack_history = kernelSPHPrepareHistoryTransfer_d;
  static constexpr auto swap_history = kernelSPHSwapHistory_d;
  static constexpr auto pack_eforce = kernelSPHPrepareEforceTransfer_d;
  static constexpr auto swap_eforce = kernelSPHSwapEforce_d;
  static constexpr auto swap_particles = kernelSPHSwapParticles_d;
  static constexpr auto increments = kernelSPHReorderIncrements_d;
  static constexpr auto normalized = kernelSPHReorderNormalized_d;
  static constexpr auto velref = kernelSPHReorderVelref_d;
  static constexpr auto gather = kernelGatherGpuIncrements_d;
  static constexpr auto gather2 = kernelGatherGpuIncrements2_d;
  static constexpr auto gather3 = kernelGatherGpuIncrements3_d;
  static constexpr auto gather4 = kernelGatherGpuIncrements4_d;
  static constexpr auto gather5 = kernelGatherGpuIncrements5_d;
  static constexpr auto single = kernelGatherGpuSingleIncrement_d;
  static constexpr auto renormalization = kernelGatherGpuRenormalization_d;
  static constexpr auto gradient = kernelGatherGpuSingleGradient_d;
  static constexpr auto na_xsph = kernelGatherGpuNaXsph_d;
  static constexpr auto solid_na_xsph = kernelGatherGpuSolidNaXsph_d;
  static void copy_block(const SPHParams_d& p) {
    kernelSPHCalculateHash_d(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, p, 0, 0, 3, 0,
                             nullptr);
  }
};

template <class Real>
class VeskExchange : public GpuLaunchFixture {
 protected:
  void SetUp() override {
    // The base fixture comes up before the stream is created, and TearDown goes the other way
    // round: the stream is destroyed while the base fixture is still up.
    GpuLaunchFixture::SetUp();
    ASSERT_EQ(cudaStreamCreate(&stream_), cudaSuccess);
  }
  void TearDown() override {
    EXPECT_EQ(cudaStreamDestroy(stream_), cudaSuccess);
    GpuLaunchFixture::TearDown();
  }
  // The stream array of the stream-only launchers, waited for by finish().
  cudaStream_t* streams() { return &stream_; }
  // Call this before reading results of a stream launch. The second check catches an error that a
  // launch left behind without failing the wait. A failed ASSERT leaves only this function, so the
  // calling test still runs on to its own checks.
  void finish() {
    ASSERT_EQ(cudaStreamSynchronize(stream_), cudaSuccess);
    ASSERT_EQ(cudaGetLastError(), cudaSuccess);
  }
  // One stream serves the whole test. Work on a stream runs in the order it was queued, so a swap
  // may follow a pack without a wait between them.
  cudaStream_t stream_ = nullptr;
};
using Precisions = testing::Types<float, double>;
TYPED_TEST_SUITE(VeskExchange, Precisions);

// A grid of 3 x 3 x 3 unit cells (27 cells) and the history count.
template <class Real>
SPHParamsBlock<Real> unit_grid(uint32_t history = 0) {
  // Cell (x, y, z) has the key x + 3 y + 9 z, for example 13 for (1,1,1) and 26 for (2,2,2). The
  // limit of 27 cells makes the key range of one GPU 28 wide: 27 cell keys plus the value 27 for
  // particles outside the halo.
  const double origin[3] = {0, 0, 0}, size[3] = {1, 1, 1};
  const uint32_t counts[3] = {3, 3, 3};
  SPHParamsBlock<Real> p = vesk_test::grid<Real>(origin, size, counts, 27);
  p.history_count = history;
  return p;
}

// Multi-GPU keys of a cloud with the given blocks (the hash launcher's
// rebuild copies the block into the module).
template <class Real>
std::vector<uint32_t> mgpu_keys(const vesk_test::Cloud& cloud, const std::vector<uint32_t>& first,
                                const std::vector<uint32_t>& count, cudaStream_t* streams) {
  // The rebuild must come first: it supplies the sorted keys, the index and the cell ranges that
  // the hash launcher reads, and it is what brings the block into the module.
  const SPHParamsBlock<Real> p = unit_grid<Real>();
  const vesk_test::GridResult<Real> g = vesk_test::rebuild<Real>(cloud, p);
  const auto n = static_cast<uint32_t>(cloud.positions.size());
  // The output starts at 0xDEAD, far above the largest valid key (83 with three GPUs), so an entry
  // the launcher skips shows up in the comparison.
  DeviceArray<uint32_t> keys(g.keys), index(g.index), start(g.start), end(g.end), f(first),
      c(count), out(std::vector<uint32_t>(n, 0xDEADu));
  // GPU g owns the block of count[g] particles from first[g]. Both lists need the same length,
  // since the number of GPUs is taken from first alone.
  Exchange<Real>::hash(keys.get(), index.get(), out.get(), start.get(), end.get(), f.get(), c.get(),
                       static_cast<int>(first.size()), n, streams);
  EXPECT_EQ(cudaStreamSynchronize(streams[0]), cudaSuccess);
  return out.read();
}

// Four particles in four different cells with rising keys 0, 2, 13 and 26. Particle 2 in the
// central cell touches all the others, so moving the border between GPUs changes who is in the
// halo.
vesk_test::Cloud halo_cloud() {
  vesk_test::Cloud c;
  // GPU 0: particles 0, 1; GPU 1: particles 2, 3 (h 0.1, far below the
  // cell size).
  c.positions = {{0.1f, 0.1f, 0.1f, 0.1f},   // cell (0,0,0): only the diagonal cell is foreign
                 {2.9f, 0.1f, 0.1f, 0.1f},   // cell (2,0,0): next to (1,1,1)
                 {1.9f, 1.9f, 1.9f, 0.1f},   // cell (1,1,1): next to everything
                 {2.5f, 2.5f, 2.5f, 0.1f}};  // cell (2,2,2): only GPU 1 around
  c.status = {0, 0, 0, 0};
  c.masses = {1, 1, 1, 1};
  return c;
}

TYPED_TEST(VeskExchange, HaloKeys) {
  using Real = TypeParam;
  const vesk_test::Cloud c = halo_cloud();
  // One GPU: no halo, every key max_cells.
  for (uint32_t k : mgpu_keys<Real>(c, {0}, {4}, this->streams())) EXPECT_EQ(k, 27u);
  // Two GPUs: g (max_cells + 1) + cell key of the halo particles, else
  // g (max_cells + 1) + max_cells.
  const std::vector<uint32_t> keys = mgpu_keys<Real>(c, {0, 2}, {2, 2}, this->streams());
  // Particles 0 and 1 touch GPU 1's particle in (1,1,1) and keep their cell keys 0 and 2. Particle
  // 2 touches both of them: 28 + 13 = 41. Particle 3 touches only particle 2 of its own GPU: 28 +
  // 27 = 55. This also shows that the grid does not wrap, or (2,2,2) would border on (0,0,0).
  const std::vector<uint32_t> expected{0u, 2u, 28u + 13u, 28u + 27u};
  EXPECT_EQ(keys, expected);
  // Three GPUs with particle 3 alone on GPU 2: it is next to GPU 1's
  // particle 2.
  const std::vector<uint32_t> three = mgpu_keys<Real>(c, {0, 2, 3}, {2, 1, 1}, this->streams());
  // GPU 2 starts at 2 * 28 = 56, and cell (2,2,2) has key 26. Only the ownership changed from the
  // case above, and that alone turns particle 3 into a halo particle.
  EXPECT_EQ(three[3], 56u + 26u);
}

TYPED_TEST(VeskExchange, ExtractionRanges) {
  using Real = TypeParam;
  // The extraction takes its key base, GPU number times 28, from the module's block, so the block
  // has to be there before the first case.
  Exchange<Real>::copy_block(unit_grid<Real>());
  // Sorted keys of GPUs 0, 1 and 2 (base 0, 28, 56).
  const DeviceArray<uint32_t> sorted(std::vector<uint32_t>{0, 2, 27, 41, 55, 61});
  struct Case {
    int gpu;
    // The launcher handles the sorted places from first up to the smaller of first + count and
    // end, both exclusive. The expected index counts from 0 within that range and is not the
    // sorted place.
    uint32_t first, count, end;
    std::vector<uint32_t> keys, index;
  };
  // Marks output entries that must stay unwritten; no key in this grid gets that high.
  const uint32_t u = 999;
  // In the second case place 5 holds 61, which belongs to GPU 2. Less GPU 1's base it would be 33,
  // beyond the cells, so it is limited to 27. In the last case first + count is 7, but end stops
  // the range at 5 and two entries remain.
  const std::vector<Case> cases{
      {1, 3, 2, 5, {13, 27, u, u}, {0, 1, u, u}},
      {1, 3, 3, 6, {13, 27, 27, u}, {0, 1, 2, u}},  // GPU 2's key: max_cells
      {0, 0, 2, 6, {0, 2, u, u}, {0, 1, u, u}},     // count limits the range
      {2, 5, 1, 6, {5, u, u, u}, {0, u, u, u}},
      {1, 3, 4, 5, {13, 27, u, u}, {0, 1, u, u}},  // end limits the range
  };
  for (const Case& c : cases) {
    // Four entries are more than the longest range fills, so a write past the end is noticed too.
    DeviceArray<uint32_t> keys(std::vector<uint32_t>(4, u)), index(std::vector<uint32_t>(4, u));
    Exchange<Real>::extract(sorted.get(), keys.get(), index.get(), c.gpu, c.first, c.count, c.end,
                            this->streams());
    this->finish();
    EXPECT_EQ(keys.read(), c.keys) << c.gpu << " " << c.first;
    EXPECT_EQ(index.read(), c.index) << c.gpu << " " << c.first;
  }
}

TYPED_TEST(VeskExchange, HistoryRoundTrip) {
  using Real = TypeParam;
  constexpr uint32_t kH = 3, kValues = 2, kCount = 4, kParticles = 6;
  // The history count 3 is the distance between packed records, while just two values of each are
  // copied below. Keeping the two numbers different tells stride and copy length apart.
  Exchange<Real>::copy_block(unit_grid<Real>(kH));
  // Value k of particle j at k * count + j.
  std::vector<Real> record(kH * kCount);
  // The value 10 k + j names its own origin: 12 can only be value 1 of particle 2.
  for (uint32_t k = 0; k < kH; ++k)
    for (uint32_t j = 0; j < kCount; ++j) record[k * kCount + j] = Real(10 * k + j);
  // From offset 2 the targets are 5, 1, 4 and 0. The two leading 7s name no particle of the six,
  // so they would give away a launcher that ignored the offset.
  const std::vector<uint32_t> from{2, 0, 3, 1}, to{7, 7, 5, 1, 4, 0};  // `to` read from offset 2
  // Packed and target arrays start at different negative numbers that no record holds, so an
  // untouched slot can be told from a copied one.
  DeviceArray<Real> source(record), packed(std::vector<Real>(kH * kCount, Real(-1))),
      target(std::vector<Real>(kH * kParticles, Real(-2)));
  DeviceArray<uint32_t> map(from), back(to);
  Exchange<Real>::pack_history(packed.get(), map.get(), source.get(), kValues, kCount,
                               this->streams());
  // Packing turns the layout from value-major to one record per particle, and the swap turns it
  // back with the stride of the target. Value 1 of entry 0: source place 1 * 4 + 2 holds 12,
  // packed place 1 takes it, and target place 1 * 6 + 5 = 11 receives it.
  Exchange<Real>::swap_history(packed.get(), back.get(), target.get(), kValues, 2, kCount,
                               kParticles, this->streams());
  this->finish();
  const std::vector<Real> p = packed.read(), t = target.read();
  for (uint32_t i = 0; i < kCount; ++i) {
    for (uint32_t k = 0; k < kValues; ++k) {
      EXPECT_EQ(p[i * kH + k], Real(10 * k + from[i])) << i << " " << k;
      EXPECT_EQ(t[k * kParticles + to[i + 2]], Real(10 * k + from[i])) << i << " " << k;
    }
    EXPECT_EQ(p[i * kH + 2], Real(-1)) << "value beyond the copied ones " << i;
  }
  for (uint32_t d : {2u, 3u}) {  // particles no entry maps to
    for (uint32_t k = 0; k < kH; ++k) EXPECT_EQ(t[k * kParticles + d], Real(-2));
  }
  // Value 2 lies beyond the two copied ones, so its whole row stays as it was, even for particles
  // that received the others.
  for (uint32_t d = 0; d < kParticles; ++d) EXPECT_EQ(t[2 * kParticles + d], Real(-2));
}

TYPED_TEST(VeskExchange, FourValueRoundTrip) {
  using Real = TypeParam;
  using V = Vec4<Real>;
  std::vector<V> records;
  // The four components of a record differ, so a component that is mixed up or dropped fails the
  // comparison.
  for (int j = 0; j < 5; ++j)
    records.push_back(V{Real(j), Real(j + 10), Real(j + 20), Real(j + 30)});
  // The targets from offset 1 are 0, 2 and 4, which leaves places 1 and 3 to be checked as
  // untouched.
  const std::vector<uint32_t> from{4, 1, 3}, to{9, 0, 2, 4};  // `to` read from offset 1
  // The packed array needs no start value, because the three packed entries fill it completely.
  DeviceArray<V> source(records), packed(3), target(std::vector<V>(5, V{-1, -1, -1, -1}));
  DeviceArray<uint32_t> map(from), back(to);
  Exchange<Real>::pack_eforce(packed.get(), map.get(), source.get(), 3, this->streams());
  Exchange<Real>::swap_eforce(packed.get(), back.get(), target.get(), 1, 3, this->streams());
  this->finish();
  const std::vector<V> p = packed.read(), t = target.read();
  for (uint32_t i = 0; i < 3; ++i) {
    // Comparing the bytes checks all four components at once.
    EXPECT_EQ(std::memcmp(&p[i], &records[from[i]], sizeof(V)), 0) << i;
    EXPECT_EQ(std::memcmp(&t[to[i + 1]], &records[from[i]], sizeof(V)), 0) << i;
  }
  EXPECT_EQ(t[1].x, Real(-1));
  EXPECT_EQ(t[3].w, Real(-1));
}

// The 17 arrays of a particle transfer: received values 1 + the array's
// number, local values -1.
template <class Real>
struct Transfer {
  using V = Vec4<Real>;
  // Two entries arrive for four local places, so two places must keep their old content.
  static constexpr uint32_t kCount = 2, kLocal = 4;
  // In the three lists the received arrays come first and their local partners follow in the same
  // order: u[k] goes to u[k + 3], v[k] to v[k + 5] and r[k] to r[k + 9].
  std::vector<std::unique_ptr<DeviceArray<uint32_t>>> u;  // in: 0, 1, 2; out: 3, 4, 5
  std::vector<std::unique_ptr<DeviceArray<V>>> v;         // in: 0 .. 4; out: 5 .. 9
  std::vector<std::unique_ptr<DeviceArray<Real>>> r;      // in: 0 .. 8; out: 9 .. 17
  Transfer() {
    for (int k = 0; k < 6; ++k) {
      // Received arrays hold 1, 2 and 3. The local fill is the largest uint32_t, since an unsigned
      // array has no -1 to set it apart.
      const uint32_t value = k < 3 ? 1u + k : 0xFFFFFFFFu;
      u.push_back(std::make_unique<DeviceArray<uint32_t>>(
          std::vector<uint32_t>(k < 3 ? kCount : kLocal, value)));
    }
    for (int k = 0; k < 10; ++k) {
      const Real value = k < 5 ? Real(1 + k) : Real(-1);
      v.push_back(std::make_unique<DeviceArray<V>>(
          std::vector<V>(k < 5 ? kCount : kLocal, V{value, value, value, value})));
    }
    for (int k = 0; k < 18; ++k) {
      const Real value = k < 9 ? Real(1 + k) : Real(-1);
      r.push_back(
          std::make_unique<DeviceArray<Real>>(std::vector<Real>(k < 9 ? kCount : kLocal, value)));
    }
  }
};

TYPED_TEST(VeskExchange, SwapParticlesPerFormulation) {
  using Real = TypeParam;
  struct Case {
    int formulation;
    // pair: the third and fourth four-value arrays travel, which happens for 1000 and 1006.
    // fourth: the last array in each group of four reals travels, which happens for 6 and 1006.
    bool pair, fourth;
  };
  const std::vector<Case> cases{{101, false, false},
                                {1, false, false},
                                {1000, true, false},
                                {6, false, true},
                                {1006, true, true}};
  // Entry 0 goes to place 3 and entry 1 to place 1. The skipped 9 lies outside the four local
  // places.
  const DeviceArray<uint32_t> map(std::vector<uint32_t>{9, 3, 1});  // read from offset 1
  for (const Case& c : cases) {
    Transfer<Real> t;
    const auto& u = t.u;
    const auto& v = t.v;
    const auto& r = t.r;
    // The 17 received arrays come first, then the map, then the 17 local ones in the same order.
    // Neighbouring arguments often share a type, so the compiler accepts a swapped pair; the
    // different number in each array is what exposes it.
    Exchange<Real>::swap_particles(
        u[0]->get(), u[1]->get(), v[0]->get(), v[1]->get(), r[0]->get(), v[2]->get(), v[3]->get(),
        r[1]->get(), r[2]->get(), r[3]->get(), r[4]->get(), u[2]->get(), v[4]->get(), r[5]->get(),
        r[6]->get(), r[7]->get(), r[8]->get(), map.get(), u[3]->get(), u[4]->get(), v[5]->get(),
        v[6]->get(), r[9]->get(), v[7]->get(), v[8]->get(), r[10]->get(), r[11]->get(),
        r[12]->get(), r[13]->get(), u[5]->get(), v[9]->get(), r[14]->get(), r[15]->get(),
        r[16]->get(), r[17]->get(), 1, Transfer<Real>::kCount, c.formulation, this->streams());
    this->finish();
    // Local places 3 and 1 received entries 0 and 1; 0 and 2 kept theirs.
    const auto copied = [](const auto& values, auto want) {
      return values[1] == want && values[3] == want && values[0] != want && values[2] != want;
    };
    const auto untouched = [](const auto& values, auto old) {
      for (const auto& x : values)
        if (!(x == old)) return false;
      return true;
    };
    const std::string name = std::to_string(c.formulation);
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(copied(u[3 + k]->read(), 1u + k)) << name << " u" << k;
    // All four components were filled with the same number, so x stands for the whole entry.
    const auto x_of = [](const std::vector<Vec4<Real>>& a) {
      std::vector<Real> x;
      for (const auto& e : a) x.push_back(e.x);
      return x;
    };
    EXPECT_TRUE(copied(x_of(v[5]->read()), Real(1))) << name << " positions";
    EXPECT_TRUE(copied(x_of(v[6]->read()), Real(2))) << name << " velocities";
    EXPECT_TRUE(copied(x_of(v[9]->read()), Real(5))) << name << " between";
    for (int k = 7; k <= 8; ++k) {
      const auto x = x_of(v[k]->read());
      // v[7] is filled from v[2], which holds 3 = 7 - 4, and v[8] from v[3], which holds 4.
      // Without the pair both must keep -1 in all places.
      EXPECT_TRUE(c.pair ? copied(x, Real(k - 4)) : untouched(x, Real(-1))) << name << " pair";
    }
    EXPECT_TRUE(copied(r[9]->read(), Real(1))) << name << " single";
    for (int group = 0; group < 2; ++group) {
      for (int k = 0; k < 4; ++k) {
        // r[0] is the single real checked above, so the groups are r[1] to r[4] and r[5] to r[8].
        // The last of each, r[4] and r[8], is the one that depends on the formulation.
        const int in = 1 + 4 * group + k;  // received real number
        const auto values = r[9 + in]->read();
        const bool expect = k < 3 || c.fourth;
        EXPECT_TRUE(expect ? copied(values, Real(1 + in)) : untouched(values, Real(-1)))
            << name << " group " << group << " real " << k;
      }
    }
  }
}

TYPED_TEST(VeskExchange, GathersIntoSortedOrder) {
  using Real = TypeParam;
  using V = Vec4<Real>;
  using T = Vec3<Real>;
  // Output place i takes input entry order[i]. The inputs hold their own place number, so the
  // expected value at i is simply order[i], for example 2 at place 0. The order is not its own
  // inverse, so a scatter instead of a gather would give a different result.
  const std::vector<uint32_t> order{2, 0, 3, 1};
  const DeviceArray<uint32_t> index(order);
  std::vector<V> v4;
  std::vector<T> v3;
  std::vector<Real> v1;
  std::vector<uint32_t> vu;
  for (int j = 0; j < 4; ++j) {
    v4.push_back(V{Real(j), Real(j), Real(j), Real(j)});
    v3.push_back(T{Real(j), Real(j), Real(j)});
    v1.push_back(Real(j));
    vu.push_back(static_cast<uint32_t>(j));
  }
  for (int formulation : {1, 6, 1000, 1006}) {
    const DeviceArray<V> in4(v4), out4(std::vector<V>(4, V{-1, -1, -1, -1}));
    const DeviceArray<Real> a(v1), b(v1), c(v1), d(v1);
    // The arrays are built anew for each formulation; otherwise a fourth real gathered for 6 would
    // still be there when 1000 has to leave it alone.
    const DeviceArray<Real> oa(std::vector<Real>(4, -1)), ob(std::vector<Real>(4, -1)),
        oc(std::vector<Real>(4, -1)), od(std::vector<Real>(4, -1));
    const DeviceArray<uint32_t> iu(vu), ou(std::vector<uint32_t>(4, 99));
    Exchange<Real>::increments(out4.get(), oa.get(), ob.get(), oc.get(), od.get(), ou.get(),
                               index.get(), in4.get(), a.get(), b.get(), c.get(), d.get(), iu.get(),
                               formulation, 4, this->streams());
    this->finish();
    // The fourth real follows the same rule as in the particle swap: 6 and 1006 gather it, and 1
    // and 1000 leave its output at -1.
    const bool fourth = formulation == 6 || formulation == 1006;
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(out4.read()[i].w, Real(order[i])) << formulation;
      EXPECT_EQ(oa.read()[i], Real(order[i])) << formulation;
      EXPECT_EQ(oc.read()[i], Real(order[i])) << formulation;
      EXPECT_EQ(ou.read()[i], order[i]) << formulation;
      EXPECT_EQ(od.read()[i], fourth ? Real(order[i]) : Real(-1)) << formulation;
    }
  }
  // The normalisation records and the references up to `last`.
  const DeviceArray<T> d3(v3), o3(v3), od3(std::vector<T>(4, T{-1, -1, -1})),
      oo3(std::vector<T>(4, T{-1, -1, -1}));
  const DeviceArray<Real> d1(v1), o1(std::vector<Real>(4, -1));
  // The 2 after the entry count is the last place to write, inclusive: places 0, 1 and 2 are
  // gathered and place 3 keeps -1. The velref launch below stops at place 1 in the same way.
  Exchange<Real>::normalized(od3.get(), oo3.get(), o1.get(), index.get(), d3.get(), o3.get(),
                             d1.get(), 4, 2, this->streams());
  const DeviceArray<V> refs(v4), oref(std::vector<V>(4, V{-1, -1, -1, -1}));
  Exchange<Real>::velref(oref.get(), index.get(), refs.get(), 4, 1, this->streams());
  this->finish();
  for (uint32_t i = 0; i < 4; ++i) {
    // The expected reals and vectors switch to the start value right after the inclusive limit.
    const Real want3 = i <= 2 ? Real(order[i]) : Real(-1);
    EXPECT_EQ(od3.read()[i].y, want3) << i;
    EXPECT_EQ(oo3.read()[i].z, want3) << i;
    EXPECT_EQ(o1.read()[i], want3) << i;
    EXPECT_EQ(oref.read()[i].z, i <= 1 ? Real(order[i]) : Real(-1)) << i;
  }
}

TYPED_TEST(VeskExchange, BalancingSplit) {
  using Real = TypeParam;
  using V = Vec4<Real>;
  // Particle 2 has a nonzero state and must come out as 0 in all the cases, even when GPU 1, its
  // owner, is asked for or when all is set.
  const DeviceArray<uint32_t> state(std::vector<uint32_t>{0, 0, 2, 0}),
      owner(std::vector<uint32_t>{0, 1, 1, 1});
  const DeviceArray<V> x(std::vector<V>{{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 0}});
  struct Case {
    // gpu selects the particles of one owner, and all = 1 takes those of every owner instead.
    int gpu, all;
    std::vector<Real> xs;
  };
  // GPU 1 owns particles 1, 2 and 3; with 2 ruled out by its state, the x values 4 and 10 remain.
  // GPU 0 has only particle 0. With all set, the owner no longer matters and particles 0, 1 and 3
  // appear.
  const std::vector<Case> cases{{1, 0, {0, 4, 0, 10}}, {0, 0, {1, 0, 0, 0}}, {0, 1, {1, 4, 0, 10}}};
  for (const Case& c : cases) {
    // Starting at -1 shows that a particle left out is written as 0 and not just skipped.
    DeviceArray<Real> a(std::vector<Real>(4, -1)), b(std::vector<Real>(4, -1)),
        d(std::vector<Real>(4, -1));
    Exchange<Real>::split(state.get(), owner.get(), x.get(), a.get(), b.get(), d.get(), c.gpu,
                          c.all, 4, this->streams());
    this->finish();
    EXPECT_EQ(a.read(), c.xs) << c.gpu << " " << c.all;
    for (uint32_t i = 0; i < 4; ++i) {
      // The y and z of a particle are its x plus 1 and plus 2. No particle has x = 0, so a 0 in xs
      // safely marks one that was left out.
      EXPECT_EQ(b.read()[i], c.xs[i] == 0 ? Real(0) : Real(c.xs[i] + 1)) << i;
      EXPECT_EQ(d.read()[i], c.xs[i] == 0 ? Real(0) : Real(c.xs[i] + 2)) << i;
    }
  }
}

// Three sections of n = 2 entries whose sum shows the order: section 0
// holds 2^m, section 1 (the caller's) 1, section 2 -2^m (m the mantissa
// bits + 1): added in ascending order the 1 is lost, (1 + 2^m) - 2^m = 0;
// in the other order it stays.
template <class Real>
constexpr Real kBig = std::is_same_v<Real, float> ? Real(16777216.0) : Real(9007199254740992.0);

// Real is deduced from v, so v must have the component type of T: the size test below recognises
// four components by it, and a double passed for a float4 would leave w unset.
template <class Real, class T>
void fill(T& a, Real v) {
  if constexpr (std::is_arithmetic_v<T>) {
    a = v;
  } else {
    a.x = v, a.y = v, a.z = v;
    // This has to be decided at compile time, because a three-component type has no member w.
    if constexpr (sizeof(T) == 4 * sizeof(Real)) a.w = v;
  }
}

// Compares exactly, with no tolerance, since the order of the sums shows in the lost 1 alone.
template <class Real, class T>
bool holds(const T& a, Real v) {
  if constexpr (std::is_arithmetic_v<T>) {
    return a == v;
  } else {
    bool same = a.x == v && a.y == v && a.z == v;
    if constexpr (sizeof(T) == 4 * sizeof(Real)) same = same && a.w == v;
    return same;
  }
}

template <class Real, class T>
std::unique_ptr<DeviceArray<T>> sections(uint32_t per_entry = 1) {
  // Three sections of two entries with per_entry numbers each. With per_entry = 2 there are 12
  // numbers, and 4 to 7 belong to section 1.
  std::vector<T> v(6 * per_entry);
  const Real values[3] = {kBig<Real>, Real(1), -kBig<Real>};
  for (uint32_t e = 0; e < v.size(); ++e) fill(v[e], values[e / (2 * per_entry)]);
  return std::make_unique<DeviceArray<T>>(v);
}

template <class Real, class T>
void expect_summed(const DeviceArray<T>& a, const char* name, uint32_t per_entry = 1,
                   bool summed = true) {
  const std::vector<T> v = a.read();
  // Only the section of the calling GPU may change. In float, 1 + 16777216 rounds back to
  // 16777216, and taking 16777216 away leaves 0. Taken in the other order, 1 - 16777216 is exact
  // and the 1 would survive. summed = false expects the section to keep its 1.
  const Real after[3] = {kBig<Real>, summed ? Real(0) : Real(1), -kBig<Real>};
  for (uint32_t e = 0; e < v.size(); ++e) {
    EXPECT_TRUE(holds(v[e], after[e / (2 * per_entry)])) << name << " entry " << e;
  }
}

// A gather launcher over arrays of the types T...: GPU 1 of 3, n = 2.
template <class Real, class... T, class Launch>
void check_gather(const char* name, cudaStream_t stream, Launch&& launch) {
  // The types T... must follow the pointer order of the launcher, because the arrays are passed in
  // just that order, followed by the entry count, the GPU, the number of GPUs and the stream.
  std::tuple<std::unique_ptr<DeviceArray<T>>...> arrays{sections<Real, T>()...};
  std::apply([&](auto&... a) { launch(a->get()..., 2u, 1, 3, stream); }, arrays);
  // The arrays are read only after this wait; the launch itself may return before the sums are
  // done.
  ASSERT_EQ(cudaStreamSynchronize(stream), cudaSuccess);
  std::apply([&](auto&... a) { (expect_summed<Real>(*a, name), ...); }, arrays);
}

TYPED_TEST(VeskExchange, SectionSumsInAscendingOrder) {
  using Real = TypeParam;
  using R4 = Vec4<Real>;
  using R3 = Vec3<Real>;
  using E = Exchange<Real>;
  // The gather launchers take the stream itself, not a stream array like the launchers tested
  // above.
  const cudaStream_t s = this->stream_;
  check_gather<Real, Real, Real, R4, R4, Real>("increments", s, E::gather);
  check_gather<Real, Real, Real, R4, R4, Real, R4, R4, R4>("increments2", s, E::gather2);
  check_gather<Real, Real, R4, R4, Real>("increments3", s, E::gather3);
  check_gather<Real, Real, Real, R4, Real, Real>("increments4", s, E::gather4);
  check_gather<Real, Real>("single increment", s, E::single);
  check_gather<Real, R3, R3, Real>("renormalization", s, E::renormalization);
  check_gather<Real, R3>("single gradient", s, E::gradient);
  check_gather<Real, R4, R4, R4>("na xsph", s, E::na_xsph);
  check_gather<Real, R4, R4, R4, R4, R4, R4>("solid na xsph", s, E::solid_na_xsph);
  // Increments5 with the history records of the module's history count:
  // none (only the plain arrays summed) or two values an entry.
  for (uint32_t h : {0u, 2u}) {
    // gather5 has no argument for the history count and goes by the module's block, so the block
    // has to change before each launch.
    E::copy_block(unit_grid<Real>(h));
    // Without history the array still gets one number per entry, so that there is something to
    // check as unchanged.
    const uint32_t per_entry = h == 0 ? 1u : h;
    const auto history = sections<Real, Real>(per_entry);
    // check_gather knows nothing of the history array, so this wrapper slips it in. Of the eleven
    // arguments, 0 to 6 are the arrays, then comes the history, and 7 to 10 are the count, the
    // GPU, the number of GPUs and the stream.
    check_gather<Real, Real, Real, R4, Real, Real, R4, R4>("increments5", s, [&](auto... args) {
      const auto a = std::make_tuple(args...);
      E::gather5(std::get<0>(a), std::get<1>(a), std::get<2>(a), std::get<3>(a), std::get<4>(a),
                 std::get<5>(a), std::get<6>(a), history->get(), std::get<7>(a), std::get<8>(a),
                 std::get<9>(a), std::get<10>(a));
    });
    // With h = 0 the caller's section must still hold its 1. check_gather has already waited for
    // the stream, so the array can be read here.
    expect_summed<Real>(*history, "history", per_entry, h != 0);
  }
}

// The halo keys of a random cloud on 3 GPUs and the section sums of random
// values give the same bits at 1 and 8 threads.
TYPED_TEST(VeskExchange, SameBitsAtOneAndEightThreads) {
  using Real = TypeParam;
  using R4 = Vec4<Real>;
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> u(0.0f, 3.0f);
  std::vector<float4> points(3000);
  // Coordinates from 0 to 3 spread the points over the 27 unit cells, and the blocks of 1000 are
  // cut without regard to position, so GPUs meet all over the grid.
  for (auto& q : points) q = float4{u(gen), u(gen), u(gen), 0.1f};
  const vesk_test::Cloud cloud = vesk_test::finish_cloud(points, 3);
  std::vector<R4> values(3 * 3000);
  for (auto& v : values) v = R4{Real(u(gen)), Real(u(gen)), Real(u(gen)), Real(u(gen))};
  // Builds its device arrays anew on each call. The gather writes its sums into the arrays it
  // reads, so a second run on the same arrays would start from other values.
  const auto run = [&] {
    std::vector<uint32_t> keys =
        mgpu_keys<Real>(cloud, {0, 1000, 2000}, {1000, 1000, 1000}, this->streams());
    DeviceArray<R4> a(values), b(values), c(values);
    Exchange<Real>::na_xsph(a.get(), b.get(), c.get(), 3000, 2, 3, this->stream_);
    EXPECT_EQ(cudaStreamSynchronize(this->stream_), cudaSuccess);
    std::vector<unsigned char> bytes(keys.size() * sizeof(uint32_t));
    std::memcpy(bytes.data(), keys.data(), bytes.size());
    // The sums are appended to the keys as raw bytes, so the final comparison covers every bit,
    // including the sign of a zero.
    for (const auto& array : {a.read(), b.read(), c.read()}) {
      const auto* p = reinterpret_cast<const unsigned char*>(array.data());
      bytes.insert(bytes.end(), p, p + array.size() * sizeof(R4));
    }
    return bytes;
  };
  // The earlier thread count is restored below, so that later tests do not run with 8 threads.
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  const auto one = run();
  omp_set_num_threads(8);
  const auto eight = run();
  omp_set_num_threads(threads);
  EXPECT_TRUE(one == eight);
}

// A gather over random arrays of the types T... (3 sections of n entries),
// GPU 1 of 3.
template <class Real, class... T, class Launch>
vesk_test::Outputs random_gather(std::mt19937& gen, cudaStream_t stream, Launch&& launch) {
  constexpr uint32_t n = 1000;
  // The elements of a braced list are evaluated from left to right, so the arrays draw from the
  // generator in a fixed order and an equal seed gives equal inputs.
  std::tuple<std::unique_ptr<DeviceArray<T>>...> arrays{
      std::make_unique<DeviceArray<T>>(vesk_test::random_entries<T>(3 * n, gen))...};
  std::apply([&](auto&... a) { launch(a->get()..., n, 1, 3, stream); }, arrays);
  EXPECT_EQ(cudaStreamSynchronize(stream), cudaSuccess);
  return std::apply([](auto&... a) { return vesk_test::written(*a...); }, arrays);
}

// Every other exchange launcher gives the same bits at 1 and 8 threads.
TYPED_TEST(VeskExchange, EveryLauncherSameBitsAtOneAndEightThreads) {
  using Real = TypeParam;
  using R4 = Vec4<Real>;
  using R3 = Vec3<Real>;
  using E = Exchange<Real>;
  using vesk_test::random_entries;
  using vesk_test::random_order;
  using vesk_test::written;
  using A4 = DeviceArray<R4>;
  using AR = DeviceArray<Real>;
  using AU = DeviceArray<uint32_t>;
  constexpr uint32_t n = 3000, kH = 3;
  cudaStream_t* const streams = this->streams();
  const cudaStream_t s = this->stream_;
  const auto sync = [&] { EXPECT_EQ(cudaStreamSynchronize(s), cudaSuccess); };
  // Each entry pairs a name with a function that draws its arrays from the given generator,
  // launches, waits and returns what was written. Building the arrays inside the function keeps
  // one run from seeing the results of another.
  const std::vector<vesk_test::Launcher> launchers{
      {"split balancing",
       [&](std::mt19937& g) {
         const AU state(random_entries<uint32_t>(n, g)), owner(random_entries<uint32_t>(n, g, 3));
         const A4 x(random_entries<R4>(n, g));
         const AR a(random_entries<Real>(n, g)), b(random_entries<Real>(n, g)),
             d(random_entries<Real>(n, g));
         E::split(state.get(), owner.get(), x.get(), a.get(), b.get(), d.get(), 1, 0, n, streams);
         sync();
         return written(a, b, d);
       }},
      {"key extraction",
       [&](std::mt19937& g) {
         std::vector<uint32_t> keys = random_entries<uint32_t>(n, g, 3 * 28);
         // The extraction expects sorted keys, as a sort by key would deliver them; 3 * 28 spans
         // the key ranges of three GPUs.
         std::sort(keys.begin(), keys.end());
         const AU sorted(keys), out(std::vector<uint32_t>(n, 0)),
             index(std::vector<uint32_t>(n, 0));
         E::extract(sorted.get(), out.get(), index.get(), 1, 0, n, n, streams);
         sync();
         return written(out, index);
       }},
      {"history packing and swap",
       [&](std::mt19937& g) {
         // The history count in the module has to match the kH values per entry for which the
         // arrays below are sized.
         E::copy_block(unit_grid<Real>(kH));
         const AR source(random_entries<Real>(kH * n, g)), packed(std::vector<Real>(kH * n, 0)),
             target(random_entries<Real>(kH * (n + 2), g));
         // The swap reads its map from offset 2, so the map has n + 2 entries for n records. The
         // places it names must not repeat: two records written to one place would leave the
         // result to the timing of the threads.
         const AU map(random_order(n, g)), back(random_order(n + 2, g));
         E::pack_history(packed.get(), map.get(), source.get(), kH, n, streams);
         E::swap_history(packed.get(), back.get(), target.get(), kH, 2, n, n + 2, streams);
         sync();
         return written(packed, target);
       }},
      {"eforce packing and swap",
       [&](std::mt19937& g) {
         const A4 source(random_entries<R4>(n, g)), packed(random_entries<R4>(n, g)),
             target(random_entries<R4>(n + 1, g));
         // One entry more than there are records, because the swap starts at offset 1.
         const AU map(random_order(n, g)), back(random_order(n + 1, g));
         E::pack_eforce(packed.get(), map.get(), source.get(), n, streams);
         E::swap_eforce(packed.get(), back.get(), target.get(), 1, n, streams);
         sync();
         return written(packed, target);
       }},
      {"particle swap",
       [&](std::mt19937& g) {
         // In: u 0..2, v 0..4, r 0..8 (n entries); out: u 3..5, v 5..9, r 9..17.
         std::vector<std::unique_ptr<AU>> u;
         std::vector<std::unique_ptr<A4>> v;
         std::vector<std::unique_ptr<AR>> r;
         // The local arrays and the map are one entry longer than the received ones, which makes
         // room for the map offset of 1 in the launch.
         for (int k = 0; k < 6; ++k)
           u.push_back(std::make_unique<AU>(random_entries<uint32_t>(k < 3 ? n : n + 1, g)));
         for (int k = 0; k < 10; ++k)
           v.push_back(std::make_unique<A4>(random_entries<R4>(k < 5 ? n : n + 1, g)));
         for (int k = 0; k < 18; ++k)
           r.push_back(std::make_unique<AR>(random_entries<Real>(k < 9 ? n : n + 1, g)));
         const AU map(random_order(n + 1, g));
         // Formulation 1006 moves both the pair and the fourth reals, so all 17 local arrays take
         // part.
         E::swap_particles(u[0]->get(), u[1]->get(), v[0]->get(), v[1]->get(), r[0]->get(),
                           v[2]->get(), v[3]->get(), r[1]->get(), r[2]->get(), r[3]->get(),
                           r[4]->get(), u[2]->get(), v[4]->get(), r[5]->get(), r[6]->get(),
                           r[7]->get(), r[8]->get(), map.get(), u[3]->get(), u[4]->get(),
                           v[5]->get(), v[6]->get(), r[9]->get(), v[7]->get(), v[8]->get(),
                           r[10]->get(), r[11]->get(), r[12]->get(), r[13]->get(), u[5]->get(),
                           v[9]->get(), r[14]->get(), r[15]->get(), r[16]->get(), r[17]->get(), 1,
                           n, 1006, streams);
         sync();
         vesk_test::Outputs out;
         // Only the local arrays are collected; the received ones are inputs. written gives a
         // list, of which the single array's entry is taken.
         for (int k = 3; k < 6; ++k) out.push_back(written(*u[k])[0]);
         for (int k = 5; k < 10; ++k) out.push_back(written(*v[k])[0]);
         for (int k = 9; k < 18; ++k) out.push_back(written(*r[k])[0]);
         return out;
       }},
      {"increments reorder",
       [&](std::mt19937& g) {
         const AU index(random_order(n, g)), iu(random_entries<uint32_t>(n, g)),
             ou(random_entries<uint32_t>(n, g));
         const A4 in4(random_entries<R4>(n, g)), out4(random_entries<R4>(n, g));
         const AR a(random_entries<Real>(n, g)), b(random_entries<Real>(n, g)),
             c(random_entries<Real>(n, g)), d(random_entries<Real>(n, g)),
             oa(random_entries<Real>(n, g)), ob(random_entries<Real>(n, g)),
             oc(random_entries<Real>(n, g)), od(random_entries<Real>(n, g));
         // 1006 is a formulation that also gathers the fourth real, so od is exercised as well.
         E::increments(out4.get(), oa.get(), ob.get(), oc.get(), od.get(), ou.get(), index.get(),
                       in4.get(), a.get(), b.get(), c.get(), d.get(), iu.get(), 1006, n, streams);
         sync();
         return written(out4, oa, ob, oc, od, ou);
       }},
      {"normalized reorder",
       [&](std::mt19937& g) {
         const AU index(random_order(n, g));
         const DeviceArray<R3> d3(random_entries<R3>(n, g)), o3(random_entries<R3>(n, g)),
             od3(std::vector<R3>(n, R3{})), oo3(std::vector<R3>(n, R3{}));
         const AR d1(random_entries<Real>(n, g)), o1(std::vector<Real>(n, 0));
         // The last place n - 1 is inclusive, so all n entries are gathered.
         E::normalized(od3.get(), oo3.get(), o1.get(), index.get(), d3.get(), o3.get(), d1.get(), n,
                       n - 1, streams);
         sync();
         return written(od3, oo3, o1);
       }},
      {"velref reorder",
       [&](std::mt19937& g) {
         const AU index(random_order(n, g));
         const A4 refs(random_entries<R4>(n, g)), out(std::vector<R4>(n, R4{}));
         E::velref(out.get(), index.get(), refs.get(), n, n - 1, streams);
         sync();
         return written(out);
       }},
      {"increments",
       [&](std::mt19937& g) {
         return random_gather<Real, Real, Real, R4, R4, Real>(g, s, E::gather);
       }},
      {"increments2",
       [&](std::mt19937& g) {
         return random_gather<Real, Real, Real, R4, R4, Real, R4, R4, R4>(g, s, E::gather2);
       }},
      {"increments3",
       [&](std::mt19937& g) { return random_gather<Real, Real, R4, R4, Real>(g, s, E::gather3); }},
      {"increments4",
       [&](std::mt19937& g) {
         return random_gather<Real, Real, Real, R4, Real, Real>(g, s, E::gather4);
       }},
      {"increments5 with history",
       [&](std::mt19937& g) {
         // Two history values per entry, matching the array below: 2 values times 3 sections times
         // the 1000 entries that random_gather uses.
         E::copy_block(unit_grid<Real>(2));
         const AR history(random_entries<Real>(2 * 3 * 1000, g));
         vesk_test::Outputs out =
             random_gather<Real, Real, Real, R4, Real, Real, R4, R4>(g, s, [&](auto... args) {
               const auto a = std::make_tuple(args...);
               E::gather5(std::get<0>(a), std::get<1>(a), std::get<2>(a), std::get<3>(a),
                          std::get<4>(a), std::get<5>(a), std::get<6>(a), history.get(),
                          std::get<7>(a), std::get<8>(a), std::get<9>(a), std::get<10>(a));
             });
         // The history array is not among the arrays random_gather owns, so its content is added
         // to the outputs by hand.
         out.push_back(written(history)[0]);
         return out;
       }},
      {"single increment",
       [&](std::mt19937& g) { return random_gather<Real, Real>(g, s, E::single); }},
      {"renormalization",
       [&](std::mt19937& g) {
         return random_gather<Real, R3, R3, Real>(g, s, E::renormalization);
       }},
      {"single gradient",
       [&](std::mt19937& g) { return random_gather<Real, R3>(g, s, E::gradient); }},
      {"solid na xsph",
       [&](std::mt19937& g) {
         return random_gather<Real, R4, R4, R4, R4, R4, R4>(g, s, E::solid_na_xsph);
       }},
  };
  vesk_test::expect_same_bits(launchers);
}

// Without a stream array the stream-only launchers launch nothing.
TYPED_TEST(VeskExchange, StreamOnlyLaunchersNeedAStreamArray) {
  using Real = TypeParam;
  // A launch would write the keys and indices 0 and 1 here, so the 7s survive only if nothing ran.
  DeviceArray<uint32_t> keys(std::vector<uint32_t>(2, 7u)), index(std::vector<uint32_t>(2, 7u));
  const DeviceArray<uint32_t> sorted(std::vector<uint32_t>{0, 1});
  Exchange<Real>::extract(sorted.get(), keys.get(), index.get(), 0, 0, 2, 2, nullptr);
  // There is no stream to wait for, so the whole device is waited for; a launch on any stream
  // would be finished before the read.
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_EQ(keys.read(), (std::vector<uint32_t>{7u, 7u}));
}

}  // namespace
