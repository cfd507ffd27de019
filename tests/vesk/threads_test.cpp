// Every launcher of the fluid module gives the same bits at 1 and 8 threads,
// and the gathers of the wide reorder variants put each array, the history
// table included, in sorted order.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstring>

#include "module_frame.h"
#include "vesk_test_support.h"

namespace {

using namespace vesk_test;

// Compares raw bytes rather than values within a tolerance. One function builds a seeded random
// particle set, drives the launchers in sequence over shared device arrays, and flattens the
// results into one byte string; the first test runs it at two thread counts per precision and
// looks for the first differing byte. Keys and index must be hashed and sorted before the gathers,
// which take them as input. The second test feeds one gather a hand-made table of four particles,
// where each expected value can be worked out from the permutation.
class VeskThreads : public GpuLaunchFixture {};

// Appends the object bytes, so T must be trivially copyable. Comparing bytes is stricter than ==:
// 0.0 and -0.0 count as different, while two NaNs of equal bits count as the same.
template <class T>
void append(std::vector<unsigned char>& bytes, const std::vector<T>& values) {
  const auto* p = reinterpret_cast<const unsigned char*>(values.data());
  bytes.insert(bytes.end(), p, p + values.size() * sizeof(T));
}

// Sizes both the history arrays and history_count in the parameter block; the two have to agree.
constexpr uint32_t kHistory = 3;

template <class Real>
SPHParamsBlock<Real> sweep_params() {
  // The grid runs from -0.25 to -0.25 + 12 * 0.125 = 1.25 per axis, so positions drawn from [0, 1)
  // fall inside it. Its 12^3 = 1728 cells fit the table of 2000.
  const double origin[3] = {-0.25, -0.25, -0.25}, size[3] = {0.125, 0.125, 0.125};
  const uint32_t counts[3] = {12, 12, 12};
  SPHParamsBlock<Real> p = grid<Real>(origin, size, counts, 2000);
  // Both planes cut through the unit cube: about 5 % of the particles start below x = 0.05 and 10
  // % above z = 0.9.
  p.boundary_min_x = Real(0.05);
  p.boundary_type_min_x = 2;
  p.boundary_max_z = Real(0.9);
  p.boundary_type_max_z = 2;
  p.gravity_y = Real(-9.81);
  p.history_count = kHistory;
  return p;
}

// Runs every launcher once over a random set of n particles and returns all
// that they wrote.
template <class Real>
std::vector<unsigned char> sweep(uint32_t n) {
  using V = Vec4<Real>;
  // The fixed seed gives both runs of one precision identical input; without it the byte
  // comparison would mean nothing.
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<V> pos(n), vel(n);
  std::vector<Real> a(n), b(n), hist(kHistory * n), light(n, Real(1e15));
  std::vector<uint32_t> status(n), parts(n);
  for (uint32_t i = 0; i < n; ++i) {
    pos[i] = vec4<Real>(u(gen), u(gen), u(gen), 0.03);
    vel[i] = vec4<Real>(u(gen) - 0.5, u(gen) - 0.5, u(gen) - 0.5, 1 + u(gen));
    a[i] = Real(u(gen));
    b[i] = Real(u(gen));
    // A quarter of the particles draw a second number from 0 to 3, so about 1/4 * 3/4 = 3/16 end
    // up with a nonzero status.
    status[i] = gen() % 4 == 0 ? static_cast<uint32_t>(gen() % 4) : 0u;
    parts[i] = 1 + static_cast<uint32_t>(gen() % 2);
  }
  for (auto& h : hist) h = Real(u(gen));
  std::vector<Real> table(2 * vesk::properties_number, Real(0));
  table[vesk::properties_number + 27] = Real(-3);
  table[vesk::properties_number + 28] = Real(2);
  table[vesk::properties_number + 29] = Real(0.4);
  const SPHParamsBlock<Real> p = sweep_params<Real>();
  // Every output starts cleared, so that what a launcher leaves alone is
  // the same in both runs.
  const std::vector<V> v0(n, V{});
  const std::vector<Real> r0(n, Real(0));
  // The cell tables hold max_cells + 1 = 2001 entries, one more than the 2000 passed to the
  // gathers.
  const std::vector<uint32_t> u0(n, 0u), c0(p.max_cells + 1, 0u);
  DeviceArray<V> d_pos(pos), d_vel(vel), s_pos(v0), s_vel(v0), s_sa(v0), s_sb(v0), s_aa(v0),
      s_ab(v0);
  DeviceArray<Real> d_a(a), d_b(b), d_hist(hist), d_light(light), d_table(table), x(r0), y(r0),
      z(r0), work(r0), s1(r0), s2(r0), s3(r0), s4(r0), s5(r0),
      s_hist(std::vector<Real>(kHistory * n, Real(0)));
  DeviceArray<uint32_t> d_status(status), d_parts(parts), keys(u0), index(u0), bkeys(u0),
      bindex(u0), start(c0), end(c0), s_status(u0), s_parts(u0);
  DeviceArray<float> narrow(std::vector<float>(n, 0.0f));
  CachedAllocator allocator;
  std::vector<unsigned char> out;
  const int count = static_cast<int>(n);
  using L = Twins<Real>;
  L::split(d_status.get(), d_pos.get(), x.get(), y.get(), z.get(), count, Real(0.5), Real(0.5),
           Real(0.5), nullptr);
  // Mode 1 goes with the second key and index pair; that pair is never sorted here and is compared
  // as the hash leaves it.
  L::hash(d_status.get(), keys.get(), index.get(), bkeys.get(), bindex.get(), d_pos.get(), p, count,
          1, 3, 0, nullptr);
  kernelRadixSortKeyUint(keys.get(), index.get(), n, allocator, nullptr);
  L::reorder_solid_ale(start.get(), end.get(), s_pos.get(), s_vel.get(), s1.get(), s2.get(),
                       s3.get(), s4.get(), s_sa.get(), s_sb.get(), s_hist.get(), s5.get(),
                       s_parts.get(), s_status.get(), keys.get(), index.get(), d_pos.get(),
                       d_vel.get(), d_a.get(), d_b.get(), d_a.get(), d_b.get(), d_vel.get(),
                       d_pos.get(), d_hist.get(), d_a.get(), d_parts.get(), d_status.get(), n, 2000,
                       n - 1, n, nullptr);
  // The next two gathers are given start again, so this one's cell starts have to be copied out
  // now.
  append(out, start.read());
  append(out, s_hist.read());
  L::reorder_solid(start.get(), end.get(), s_pos.get(), s_vel.get(), s1.get(), s_sa.get(),
                   s_sb.get(), s2.get(), s3.get(), s4.get(), s_aa.get(), s_ab.get(), s_parts.get(),
                   s_status.get(), keys.get(), index.get(), d_pos.get(), d_vel.get(), d_a.get(),
                   d_vel.get(), d_pos.get(), d_b.get(), d_a.get(), d_b.get(), d_pos.get(),
                   d_vel.get(), d_parts.get(), d_status.get(), n, 2000, n / 2, nullptr);
  append(out, s_aa.read());
  L::reorder_ale(start.get(), end.get(), s_pos.get(), s_vel.get(), s1.get(), s2.get(), s3.get(),
                 s4.get(), s5.get(), s_parts.get(), s_status.get(), keys.get(), index.get(),
                 d_pos.get(), d_vel.get(), d_a.get(), d_b.get(), d_a.get(), d_b.get(), d_b.get(),
                 d_parts.get(), d_status.get(), n, 2000, n - 1, nullptr);
  L::sort_density(s1.get(), s2.get(), s3.get(), index.get(), d_b.get(), d_a.get(), d_b.get(), n,
                  n - 1, nullptr);
  L::emitter(d_pos.get(), d_vel.get(), d_status.get(), d_parts.get(), d_table.get(), count,
             Real(0.01), Real(0), nullptr);
  L::erosion(d_status.get(), d_pos.get(), n, nullptr);
  kernelSPHDeactivateGeomid(d_status.get(), d_parts.get(), 1, count, nullptr);
  kernelSPHActivateGeomid(d_status.get(), d_parts.get(), 1, count, nullptr);
  L::gravity_work(d_status.get(), d_vel.get(), work.get(), n, nullptr, 1e-3);
  L::detonate(d_pos.get(), d_parts.get(), d_light.get(), 2, n, nullptr, 0.5f, 0.5f, 0.5f, 0.3f,
              7.0f, 0.25);
  // The conversion launcher reads doubles, so the float instantiation must discard this call. It
  // comes after detonate so that it narrows the d_light that launcher was given.
  if constexpr (std::is_same_v<Real, double>) {
    kernelextractdoubletofloat(d_light.get(), narrow.get(), n, nullptr);
    append(out, narrow.read());
  }
  // Shared arrays are read once, after the last launcher that was given them: s1 to s3 follow
  // sort_density, s5 follows reorder_ale.
  for (const auto* a : {&x, &y, &z, &work, &s1, &s2, &s3, &s5, &d_light}) append(out, a->read());
  for (const auto* a : {&keys, &index, &bkeys, &bindex, &start, &end, &s_status, &d_status})
    append(out, a->read());
  for (const auto* a : {&s_pos, &s_vel, &d_pos, &d_vel, &s_sa, &s_ab}) append(out, a->read());
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_FALSE(getPendingTermination());
  return out;
}

TEST_F(VeskThreads, EveryLauncherGivesTheSameBitsAtOneAndEightThreads) {
  const int threads = omp_get_max_threads();
  for (bool twin : {false, true}) {
    SCOPED_TRACE(twin ? "double" : "float");
    omp_set_num_threads(1);
    const auto one = twin ? sweep<double>(50000) : sweep<float>(50000);
    omp_set_num_threads(8);
    const auto eight = twin ? sweep<double>(50000) : sweep<float>(50000);
    // Restored before the ASSERT, which returns from the test on failure and would otherwise leave
    // later tests at 8 threads.
    omp_set_num_threads(threads);
    // Must stop the test on failure, since mismatch walks the second range for the full length of
    // the first.
    ASSERT_EQ(one.size(), eight.size());
    // The offset identifies the array by the order of the appends. In the float run, bytes 0 to
    // 8003 are start (2001 * 4) and the next 3 * 50000 * 4 = 600000 are s_hist.
    const auto differ = std::mismatch(one.begin(), one.end(), eight.begin());
    EXPECT_TRUE(differ.first == one.end())
        << "first difference at byte " << (differ.first - one.begin());
  }
}

// The solid ALE gather turns the slot-major history table (value k of
// particle j at k * N + j) into particle-major rows in sorted order.
TEST_F(VeskThreads, SolidAleGatherTransposesTheHistoryTable) {
  const uint32_t n = 4;
  SPHParams p = sweep_params<float>();
  // The gather below takes no parameter block; this call on zero particles passes p, with its
  // history_count, to the module first.
  kernelSPHCalculateHash(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, p, 0, 0, 3, 0,
                         nullptr);
  std::vector<float> history(kHistory * n);
  // Each value names its origin: particle 2, slot 1 holds 21 and sits at 1 * 4 + 2 = 6.
  for (uint32_t k = 0; k < kHistory; ++k)
    for (uint32_t j = 0; j < n; ++j) history[k * n + j] = float(10 * j + k);
  // Keys are already sorted, with a shared cell and gaps. Sorted place 0 takes particle 2, so the
  // first row must be 20, 21, 22.
  const std::vector<uint32_t> keys = {1, 1, 2, 7}, index = {2, 0, 3, 1};
  DeviceArray<uint32_t> d_keys(keys), d_index(index), start(2001), end(2001), u(n), su(n);
  DeviceArray<float4> v(std::vector<float4>(n, float4{1, 2, 3, 4})), sv(n);
  DeviceArray<float> r(std::vector<float>{5, 6, 7, 8}), sr(n), d_hist(history),
      s_hist(kHistory * n);
  // Outputs of one type share an array. This works because their inputs are also one array per
  // type, so whichever column is written last, the contents are the same.
  kernelSPHReorderDataAndFindCellStartSolidAle(
      start.get(), end.get(), sv.get(), sv.get(), sr.get(), sr.get(), sr.get(), sr.get(), sv.get(),
      sv.get(), s_hist.get(), sr.get(), su.get(), su.get(), d_keys.get(), d_index.get(), v.get(),
      v.get(), r.get(), r.get(), r.get(), r.get(), v.get(), v.get(), d_hist.get(), r.get(), u.get(),
      u.get(), n, 2000, n - 1, n, nullptr);
  const std::vector<float> rows = s_hist.read();
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t k = 0; k < kHistory; ++k)
      EXPECT_EQ(rows[kHistory * i + k], float(10 * index[i] + k)) << i << " " << k;
  // Takes r = {5, 6, 7, 8} through index {2, 0, 3, 1}, confirming that the plain columns follow
  // the same permutation as the history rows.
  EXPECT_EQ(sr.read(), (std::vector<float>{7, 5, 8, 6}));
}

}  // namespace
