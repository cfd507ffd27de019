// The ignition sweeps of the fluid module: the relaxation loop carries the
// lighting times from particle to particle at the detonation velocity to
// the same fixed point at any thread count; the smoothing sweep and the
// merge of the done flags of several GPUs.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gpu/kernel_reduction.h"
#include "vesk_test_support.h"

namespace {

using namespace vesk_test;

class VeskIgnition : public GpuLaunchFixture {};

constexpr uint32_t kProps = vesk::properties_number;

// Part 1 explosive with detonation velocity D, part 2 inert.
template <class Real>
std::vector<Real> part_table(double velocity) {
  std::vector<Real> table(2 * kProps, Real(0));
  table[9] = Real(4.2);  // rounded down: 4
  table[16] = Real(velocity);
  table[kProps + 9] = Real(0);
  return table;
}

// Particles on the neighbour grid of cells of edge `cell` around them, in
// sorted order, and the relaxation loop over their lighting times.
template <class Real>
struct Charge {
  uint32_t n;
  SPHParamsBlock<Real> p;
  DeviceArray<Vec4<Real>> pos, spos, vel, svel;
  DeviceArray<Real> table, times, second, zero, s1, s2, s3, s4;
  DeviceArray<uint32_t> status, parts, sstatus, sparts, keys, index, start, end, done;
  uint32_t sweeps = 0;

  static SPHParamsBlock<Real> grid_around(const std::vector<Vec4<Real>>& points, double cell) {
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
    for (const auto& q : points) {
      const double c[3] = {double(q.x), double(q.y), double(q.z)};
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], c[k]);
        hi[k] = std::max(hi[k], c[k]);
      }
    }
    double origin[3], size[3] = {cell, cell, cell};
    uint32_t counts[3];
    for (int k = 0; k < 3; ++k) {
      origin[k] = lo[k] - 2 * cell;
      counts[k] = static_cast<uint32_t>(std::floor((hi[k] - lo[k] + 4 * cell) / cell));
    }
    return grid<Real>(origin, size, counts, counts[0] * counts[1] * counts[2]);
  }

  Charge(const std::vector<Vec4<Real>>& points, const std::vector<uint32_t>& part,
         const std::vector<Real>& lighting, const std::vector<Real>& seconds, double velocity,
         double cell)
      : n(static_cast<uint32_t>(points.size())),
        p(grid_around(points, cell)),
        pos(points),
        spos(n),
        vel(std::vector<Vec4<Real>>(n, Vec4<Real>{})),
        svel(n),
        table(part_table<Real>(velocity)),
        times(lighting),
        second(seconds),
        zero(std::vector<Real>(n, Real(0))),
        s1(n),
        s2(n),
        s3(n),
        s4(n),
        status(std::vector<uint32_t>(n, 0u)),
        parts(part),
        sstatus(n),
        sparts(n),
        keys(n),
        index(n),
        start(p.max_cells + 1),
        end(p.max_cells + 1),
        done(n) {
    Twins<Real>::hash(status.get(), keys.get(), index.get(), nullptr, nullptr, pos.get(), p,
                      static_cast<int>(n), 0, 3, 0, nullptr);
    CachedAllocator allocator;
    kernelRadixSortKeyUint(keys.get(), index.get(), n, allocator, nullptr);
    Twins<Real>::reorder(start.get(), end.get(), spos.get(), svel.get(), s1.get(), s2.get(),
                         s3.get(), s4.get(), sparts.get(), sstatus.get(), keys.get(), index.get(),
                         pos.get(), vel.get(), zero.get(), zero.get(), zero.get(), zero.get(),
                         parts.get(), status.get(), n, p.max_cells, n, nullptr);
  }

  void sweep(Real threshold) {
    Twins<Real>::compute_ignition(spos.get(), times.get(), table.get(), sparts.get(), start.get(),
                                  end.get(), index.get(), done.get(), 3, second.get(), threshold, n,
                                  nullptr);
    ++sweeps;
  }

  // Sweeps until one changes nothing, as the solver does.
  std::vector<Real> relax(Real threshold) {
    CachedAllocator allocator;
    EXPECT_EQ(cudaMemset(done.get(), 0, n * sizeof(uint32_t)), cudaSuccess);
    do {
      sweep(threshold);
      EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    } while (kernelReductionUintMin(done.get(), n, allocator, nullptr) == 0 && sweeps <= n + 1);
    EXPECT_FALSE(getPendingTermination());
    return times.read();
  }
};

template <class Real>
void chain_case() {
  // A chain 1 apart with D = 2 and h = 1, the first lit at 0; a lit inert
  // particle beside it and a far explosive one, which keep their times.
  std::vector<Vec4<Real>> points;
  std::vector<uint32_t> parts;
  constexpr uint32_t kLength = 20;
  for (uint32_t k = 0; k < kLength; ++k) {
    points.push_back(vec4<Real>(k, 0, 0, 1));
    parts.push_back(1);
  }
  points.push_back(vec4<Real>(3, 1, 0, 1));
  parts.push_back(2);
  points.push_back(vec4<Real>(60, 0, 0, 1));
  parts.push_back(1);
  std::vector<Real> times(points.size(), Real(1e15));
  times[0] = Real(0);
  times[kLength] = Real(5);
  const std::vector<Real> never(points.size(), Real(1e15));
  Charge<Real> c(points, parts, times, never, 2.0, 2.0);
  const std::vector<Real> lit = c.relax(Real(-1e-3));
  for (uint32_t k = 0; k < kLength; ++k) EXPECT_EQ(lit[k], Real(0.5) * Real(k)) << k;
  EXPECT_EQ(lit[kLength], Real(5));
  EXPECT_EQ(lit[kLength + 1], Real(1e15));
  const std::vector<uint32_t> done = c.done.read();
  EXPECT_TRUE(std::all_of(done.begin(), done.end(), [](uint32_t f) { return f == 1; }));
  EXPECT_LE(c.sweeps, kLength + 1);
}

TEST_F(VeskIgnition, ChainLightsAtTheDetonationVelocity) {
  chain_case<float>();
  chain_case<double>();
}

// Neighbours lit at or before the threshold are no source; an arrival
// before a particle's time that is not earlier than its second time less
// the travel keeps its time.
template <class Real>
void rule_cases() {
  struct Case {
    const char* name;
    double threshold, second, expected;
  };
  const Case cases[] = {
      {"lit after the threshold", -1e-3, 1e15, 0.5},
      {"lit at the threshold", 0.0, 1e15, 10.0},
      {"arrival not earlier than the second time less the travel", -1e-3, 0.75, 10.0},
      {"arrival earlier than that", -1e-3, 1.25, 0.5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::vector<Vec4<Real>> points{vec4<Real>(0, 0, 0, 1), vec4<Real>(1, 0, 0, 1)};
    const std::vector<Real> times{Real(0), Real(10)};
    const std::vector<Real> second{Real(1e15), Real(k.second)};
    Charge<Real> c(points, {1, 1}, times, second, 2.0, 2.0);
    const std::vector<Real> lit = c.relax(Real(k.threshold));
    EXPECT_EQ(lit[1], Real(k.expected));
    EXPECT_EQ(lit[0], Real(0));
  }
}

TEST_F(VeskIgnition, ThresholdAndSecondTimeRules) {
  rule_cases<float>();
  rule_cases<double>();
}

// An explosive sphere on a lattice lit at its centre: every lighting time
// within 3 % of t0 + d / D, exact inside the detonation radius; the same
// bits at 1 and 8 threads.
template <class Real>
std::vector<Real> sphere(std::vector<double>* distances) {
  std::vector<Vec4<Real>> points;
  for (int x = -6; x <= 6; ++x)
    for (int y = -6; y <= 6; ++y)
      for (int z = -6; z <= 6; ++z)
        if (x * x + y * y + z * z <= 36) points.push_back(vec4<Real>(x, y, z, 1.3));
  const auto n = points.size();
  std::vector<uint32_t> parts(n, 1u);
  Charge<Real> c(points, parts, std::vector<Real>(n, Real(1e15)), std::vector<Real>(n, Real(1e15)),
                 2.0, 2.6);
  Twins<Real>::detonate(c.pos.get(), c.parts.get(), c.times.get(), 1, static_cast<uint32_t>(n),
                        nullptr, 0.0f, 0.0f, 0.0f, 1.5f, 2.0f, 0.25);
  if (distances != nullptr) {
    for (const auto& q : points) distances->push_back(double(q.x * q.x + q.y * q.y + q.z * q.z));
  }
  return c.relax(Real(-1e-3));
}

template <class Real>
void sphere_case() {
  std::vector<double> squared;
  const std::vector<Real> lit = sphere<Real>(&squared);
  double worst = 0;
  for (size_t i = 0; i < lit.size(); ++i) {
    const double d = std::sqrt(squared[i]);
    if (d < 1.5) {
      const Real r = std::sqrt(Real(squared[i]));
      EXPECT_EQ(lit[i], Real(Real(0.25) + r / Real(2))) << i;
      continue;
    }
    const double expected = 0.25 + d / 2;
    worst = std::max(worst, std::abs(double(lit[i]) - expected) / (d / 2));
  }
  EXPECT_LE(worst, 0.03);
  EXPECT_GT(worst, 0.0);  // a lattice path is longer than the straight line
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  const std::vector<Real> one = sphere<Real>(nullptr);
  omp_set_num_threads(8);
  const std::vector<Real> eight = sphere<Real>(nullptr);
  omp_set_num_threads(threads);
  ASSERT_EQ(one.size(), eight.size());
  EXPECT_EQ(std::memcmp(one.data(), eight.data(), one.size() * sizeof(Real)), 0);
  EXPECT_EQ(std::memcmp(one.data(), lit.data(), one.size() * sizeof(Real)), 0);
}

TEST_F(VeskIgnition, SphereLitAtItsCentre) {
  sphere_case<float>();
  sphere_case<double>();
}

// Smoothing: 0.95 of the own time and 0.05 of the 1 / r^2 mean of the lit
// explosive neighbours; neighbours all at time 0 leave the time; an inert
// particle gets 0.
template <class Real>
void smoothing_case() {
  const std::vector<Vec4<Real>> points{vec4<Real>(0, 0, 0, 1),   vec4<Real>(1, 0, 0, 1),
                                       vec4<Real>(0, 1.5, 0, 1), vec4<Real>(8, 8, 8, 1),
                                       vec4<Real>(9, 8, 8, 1),   vec4<Real>(0, 0, 1, 1)};
  const std::vector<uint32_t> parts{1, 1, 1, 1, 1, 2};
  const std::vector<Real> times{Real(4), Real(2), Real(3), Real(6), Real(0), Real(7)};
  Charge<Real> c(points, parts, times, times, 2.0, 2.0);
  DeviceArray<Real> out(points.size());
  Twins<Real>::smooth_ignition(c.spos.get(), c.times.get(), c.table.get(), c.sparts.get(),
                               c.start.get(), c.end.get(), c.index.get(), out.get(), 3, c.n,
                               nullptr);
  const std::vector<Real> s = out.read();
  // Particle 0: neighbours 1 (r 1, t 2) and 2 (r 1.5, t 3); the inert one not.
  const Real w1 = Real(1), w2 = Real(1) / Real(2.25);
  const Real mean = (w1 * Real(2) + w2 * Real(3)) / (w1 + w2);
  EXPECT_EQ(s[0], Real(0.95f) * Real(4) + Real(1.0f - 0.95f) * mean);
  EXPECT_EQ(s[3], Real(6));  // its neighbour is at time 0
  EXPECT_EQ(s[5], Real(0));
}

TEST_F(VeskIgnition, SmoothingSweep) {
  smoothing_case<float>();
  smoothing_case<double>();
}

// The multi-GPU sweep reads its neighbours from the GPU's copies; the flag
// merge keeps a particle undone when another GPU has not finished it.
TEST_F(VeskIgnition, MultiGpuSweepAndFlagMerge) {
  const std::vector<float4> points{float4{0, 0, 0, 1}, float4{1, 0, 0, 1}};
  Charge<float> c(points, {1, 1}, {0.0f, 1e15f}, {1e15f, 1e15f}, 2.0, 2.0);
  // The copies put the neighbour at time 1 instead of 0.
  DeviceArray<float> copies(std::vector<float>{1.0f, 1.0f});
  cudaStream_t stream = nullptr;
  kernelComputeIgnitionMGPU(c.spos.get(), c.times.get(), c.table.get(), c.sparts.get(),
                            c.start.get(), c.end.get(), c.index.get(), c.spos.get(), copies.get(),
                            c.sparts.get(), c.done.get(), 3, c.second.get(), -1e-3f, c.n, &stream);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_EQ(c.times.read(), (std::vector<float>{0.0f, 1.5f}));
  DeviceArray<uint32_t> done(std::vector<uint32_t>{1, 1, 0}), received(std::vector<uint32_t>{0, 1}),
      map(std::vector<uint32_t>{0, 2});
  kernelIgnitionOtherGpuReady(received.get(), map.get(), done.get(), 2, &stream);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_EQ(done.read(), (std::vector<uint32_t>{0, 1, 0}));
}

}  // namespace
