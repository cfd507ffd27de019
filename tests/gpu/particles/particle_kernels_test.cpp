// Particle grid, sort, collision-search and gas-flow kernels on the host
// device: keys of active and inactive particles, cell ranges after the sort,
// impact and contact partners worked out by hand, collision groups, the
// neighbour-list width, the visiting order of the step's corner direction,
// the single-kind search against the general one, and the flow statistics.
#if !defined(KESTROM_DEVICE_CUDA)

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "gpu/kernel_particles.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/kernel_test_support.h"
#include "gpu/particle_kernel_bodies.h"

namespace {

using ParticleKernels = GpuLayerTest;

struct Particle {
  float4 x;  // position, radius
  float4 v;  // velocity, mass
  uint32_t state = 0;
};

// Kind counts in index order air, HE, soil, SPH.
struct Kinds {
  uint64_t air = 0, he = 0, soil = 0, sph = 0;
};

// A grid of unit cells over [0, nx] x [0, ny] x [0, nz]; one sub part per
// kind present, all with collision-group count `groups`.
ParticlesParams make_params(Kinds k, uint3 cells, uint32_t groups = 0, float h = 0.0f) {
  ParticlesParams p{};
  p.gridMin = float3{0.0f, 0.0f, 0.0f};
  p.gridMax = float3{float(cells.x), float(cells.y), float(cells.z)};
  p.extent = p.gridMax;
  p.cellSize = float3{1.0f, 1.0f, 1.0f};
  p.cells = cells;
  p.numAir = k.air;
  p.numHe = k.he;
  p.numSoil = k.soil;
  p.numSph = k.sph;
  p.start = ParticlesStartIndex{0, k.air, k.air + k.he, k.air + k.he + k.soil};
  uint64_t total = 0;
  for (uint64_t count : {k.air, k.he, k.soil, k.sph}) {
    if (count == 0) continue;
    total += count;
    p.cumulative[p.numParts] = static_cast<uint32_t>(total);
    p.groups[p.numParts] = groups;
    ++p.numParts;
  }
  if (k.sph > 0) {
    p.numSphParts = 1;
    p.sph[0].h = h;
  }
  return p;
}

// The grid sort and search of one step: hash, sort, cell ranges, reorder,
// collision search and flow.
struct Step {
  std::vector<uint32_t> keys, cellStart, cellEnd, counts;
  std::vector<int32_t> partner, list;
  std::vector<float4> flowVelocity;
  std::vector<float> variance, flowEnergy;
};

Step run_step(const ParticlesParams& params, const std::vector<Particle>& ps, float dt,
              int32_t width = 8, int3 direction = int3{1, 1, 1},
              std::vector<float4> flowStart = {}, bool cellSums = false) {
  const uint64_t n = ps.size();
  const uint64_t cells = uint64_t{params.cells.x} * params.cells.y * params.cells.z;
  std::vector<float4> x(n), v(n);
  std::vector<uint32_t> state(n);
  for (uint64_t i = 0; i < n; ++i) {
    x[i] = ps[i].x;
    v[i] = ps[i].v;
    state[i] = ps[i].state;
  }
  DeviceArray<float4> dx(x), dv(v), sortedX(n), sortedV(n);
  DeviceArray<uint32_t> dState(state), reflected(std::vector<uint32_t>(n, 0u));
  DeviceArray<uint32_t> keysA(n), keysB(n), idxA(n), idxB(n);
  DeviceArray<uint32_t> start(std::vector<uint32_t>(cells + 2, 0u));
  DeviceArray<uint32_t> end(std::vector<uint32_t>(cells + 2, 0u));
  DeviceArray<uint32_t> counts(std::vector<uint32_t>(n, 0u));
  DeviceArray<int32_t> partner(std::vector<int32_t>(n, -1));
  DeviceArray<int32_t> list(std::vector<int32_t>(n * width, -1));
  if (flowStart.empty()) flowStart.assign(n, float4{0.0f, 0.0f, 0.0f, 0.0f});
  DeviceArray<float4> flow(flowStart);
  DeviceArray<float> variance(std::vector<float>(n, 0.0f)), energy(std::vector<float>(n, 0.0f));
  Step s;
  kernelParticleHash(keysA.get(), idxA.get(), dx.get(), dState.get(), n, nullptr, params);
  s.keys = keysA.read();
  devlib::DoubleBuffer<uint32_t> keys(keysA.get(), keysB.get()), idx(idxA.get(), idxB.get());
  CubStorage storage;
  kernelRadixSortCubPairUint(keys, idx, storage, static_cast<int>(n), nullptr);
  kernelParticleReorderDataAndFindCellStart(start.get(), end.get(), sortedX.get(), sortedV.get(),
                                            keys.Current(), idx.Current(), dx.get(), dv.get(), n,
                                            cells, nullptr);
  kernelParticleCollision(dState.get(), reflected.get(), counts.get(), list.get(), partner.get(),
                          start.get(), dt, end.get(), sortedX.get(), sortedV.get(), idx.Current(),
                          n, width, direction, params, 1, nullptr);
  DeviceArray<FlowMoments> moments(cellSums ? cells : 1);
  if (cellSums) {
    kernelParticleFlowCells(dState.get(), start.get(), end.get(), sortedX.get(), sortedV.get(),
                            idx.Current(), flow.get(), variance.get(), energy.get(),
                            moments.get(), n, params, nullptr);
  } else {
    kernelParticleFlow(dState.get(), start.get(), end.get(), sortedX.get(), sortedV.get(),
                       idx.Current(), flow.get(), variance.get(), energy.get(), n, nullptr);
  }
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  s.cellStart = start.read();
  s.cellEnd = end.read();
  s.counts = counts.read();
  s.partner = partner.read();
  s.list = list.read();
  s.flowVelocity = flow.read();
  s.variance = variance.read();
  s.flowEnergy = energy.read();
  return s;
}

Particle gas(float x, float y, float z, float vx, float r = 0.1f, float m = 1.0f) {
  return Particle{float4{x, y, z, r}, float4{vx, 0.0f, 0.0f, m}};
}

TEST_F(ParticleKernels, KeysOfActiveAndInactiveParticles) {
  // 4 x 3 x 2 cells: key ((cz ny) + cy) nx + cx; inactive particles 25.
  const ParticlesParams p = make_params(Kinds{5}, uint3{4, 3, 2});
  std::vector<Particle> ps = {gas(0.5f, 0.5f, 0.5f, 0), gas(3.5f, 2.5f, 1.5f, 0),
                              gas(1.2f, 2.1f, 0.3f, 0), gas(2.5f, 0.5f, 1.5f, 0),
                              gas(2.5f, 0.5f, 1.5f, 0)};
  ps[4].state = 1;
  const Step s = run_step(p, ps, 1e-3f);
  EXPECT_EQ(s.keys, (std::vector<uint32_t>{0, 23, 9, 14, 25}));
  // The inactive particle lies in no cell range; its run is in the spare
  // entries past the cells.
  for (uint32_t c = 0; c < 24; ++c) {
    for (uint32_t j = s.cellStart[c]; j < s.cellEnd[c]; ++j) EXPECT_NE(j, 4u) << c;
  }
  EXPECT_EQ(s.cellStart[25], 4u);
  EXPECT_EQ(s.cellEnd[25], 5u);
  EXPECT_EQ(s.partner[4], -1);
  // On the upper face of the grid box: the last cell, not the first.
  const Step top = run_step(p, {gas(4.0f, 3.0f, 2.0f, 0), gas(-0.5f, 0.5f, 0.5f, 0)}, 1e-3f);
  EXPECT_EQ(top.keys, (std::vector<uint32_t>{23, 0}));
  // Occupied cells hold one particle each.
  for (uint32_t c : {0u, 9u, 14u, 23u}) EXPECT_EQ(s.cellEnd[c] - s.cellStart[c], 1u) << c;
}

struct PairCase {
  const char* what;
  Particle a, b;
  float dt;
  bool partners;
};

TEST_F(ParticleKernels, GasPairsBecomePartnersWhenTheyMeetWithinTheStep) {
  // Radii 0.1: contact at a centre distance of 0.2.
  const PairCase cases[] = {
      {"overlapping and approaching", gas(1.0f, 1.5f, 1.5f, 1.0f), gas(1.15f, 1.5f, 1.5f, -1.0f),
       1e-3f, true},
      {"overlapping and separating", gas(1.0f, 1.5f, 1.5f, -1.0f), gas(1.15f, 1.5f, 1.5f, 1.0f),
       1e-3f, false},
      // Gap 0.1 closed at relative speed 2 after 0.05.
      {"meeting within dt", gas(1.0f, 1.5f, 1.5f, 1.0f), gas(1.3f, 1.5f, 1.5f, -1.0f), 0.06f,
       true},
      {"meeting just after dt", gas(1.0f, 1.5f, 1.5f, 1.0f), gas(1.3f, 1.5f, 1.5f, -1.0f), 0.049f,
       false},
      {"passing by", gas(1.0f, 1.5f, 1.5f, 1.0f),
       Particle{float4{1.3f, 1.8f, 1.5f, 0.1f}, float4{-1.0f, 0.0f, 0.0f, 1.0f}}, 1.0f, false},
      {"at rest", gas(1.0f, 1.5f, 1.5f, 0.0f), gas(1.3f, 1.5f, 1.5f, 0.0f), 1.0f, false},
  };
  const ParticlesParams p = make_params(Kinds{2}, uint3{3, 3, 3});
  for (const PairCase& c : cases) {
    const Step s = run_step(p, {c.a, c.b}, c.dt);
    EXPECT_EQ(s.partner[0], c.partners ? 1 : -1) << c.what;
    EXPECT_EQ(s.partner[1], c.partners ? 0 : -1) << c.what;
    EXPECT_EQ(s.counts[0], c.partners ? 1u : 0u) << c.what;
  }
}

TEST_F(ParticleKernels, HeMeetsAirWithItsWorkingRadius) {
  // Air of radius 0.1 against a smaller particle approaching at relative
  // speed 2 within dt = 1e-3 (a reach of 0.002). An HE particle collides
  // with min(3 r_HE, r_air / 2), as on the CPU step; two air particles with
  // the sum of their radii.
  struct Case {
    const char* what;
    Kinds kinds;
    float r, distance;
    bool partners;
  } cases[] = {
      {"HE of 0.01 at 0.125: within 0.1 + 0.03", Kinds{1, 1}, 0.01f, 0.125f, true},
      {"HE of 0.01 at 0.135: beyond 0.1 + 0.03", Kinds{1, 1}, 0.01f, 0.135f, false},
      {"HE of 0.04 at 0.145: within 0.1 + r_air / 2", Kinds{1, 1}, 0.04f, 0.145f, true},
      {"HE of 0.04 at 0.155: beyond 0.1 + r_air / 2", Kinds{1, 1}, 0.04f, 0.155f, false},
      {"air of 0.01 at 0.115: beyond 0.1 + 0.01", Kinds{2}, 0.01f, 0.115f, false},
      {"air of 0.01 at 0.105: within 0.1 + 0.01", Kinds{2}, 0.01f, 0.105f, true},
  };
  for (const Case& c : cases) {
    const ParticlesParams p = make_params(c.kinds, uint3{3, 3, 3});
    const Step s = run_step(p, {gas(1.0f, 1.5f, 1.5f, 1.0f, 0.1f),
                                gas(1.0f + c.distance, 1.5f, 1.5f, -1.0f, c.r)},
                            1e-3f);
    EXPECT_EQ(s.partner[0], c.partners ? 1 : -1) << c.what;
    EXPECT_EQ(s.partner[1], c.partners ? 0 : -1) << c.what;
  }
}

TEST_F(ParticleKernels, ImpactTimeIsTheEarlierRoot) {
  // Gap 0.1 at relative speed 2: t = 0.05; overlap gives 0.
  EXPECT_NEAR(particles::impact_time(0.3f, 0.2f, -0.6f, 4.0f), 0.05f, 1e-6f);
  EXPECT_EQ(particles::impact_time(0.15f, 0.2f, -0.3f, 4.0f), 0.0f);
  EXPECT_EQ(particles::impact_time(0.3f, 0.2f, 0.0f, 0.0f), -1.0f);
}

TEST_F(ParticleKernels, GasTakesTheContinuumNeighbourWithinItsReach) {
  // Air particle 0 (r_g = 0.05) and soil particle 2 (r_c = 0.2): reach
  // r_c + min(0.5 r_c, 3 r_g) = 0.3. Air particle 1 is an impact partner
  // found in an earlier visited cell.
  Kinds k{2, 0, 1};
  const ParticlesParams p = make_params(k, uint3{4, 3, 3});
  const Particle a0{float4{1.95f, 1.5f, 1.5f, 0.05f}, float4{0.0f, 0.0f, 0.0f, 1.0f}};
  const Particle a1{float4{1.87f, 1.5f, 1.5f, 0.05f}, float4{1.0f, 0.0f, 0.0f, 1.0f}};
  struct Case {
    const char* what;
    float soilX;
    float soilV;
    int32_t partner;
  } cases[] = {
      {"inside the reach, approaching", 2.24f, -1.0f, 2},
      {"inside the reach, separating", 2.24f, 1.0f, 1},
      {"beyond the reach", 2.27f, -1.0f, 1},
  };
  for (const Case& c : cases) {
    const Particle soil{float4{c.soilX, 1.5f, 1.5f, 0.2f}, float4{c.soilV, 0.0f, 0.0f, 1.0f}};
    const Step s = run_step(p, {a0, a1, soil}, 1e-3f);
    EXPECT_EQ(s.partner[0], c.partner) << c.what;
  }
}

TEST_F(ParticleKernels, CollisionGroupsPairOnlyEqualRemainders) {
  // Four air particles in one sub part of group count 3: 0 and 3 may
  // collide, 0 and 1 may not.
  const ParticlesParams p = make_params(Kinds{4}, uint3{3, 3, 3}, 3);
  const Particle far{float4{0.1f, 0.1f, 0.1f, 0.01f}, float4{0.0f, 0.0f, 0.0f, 1.0f}};
  std::vector<Particle> ps = {gas(1.0f, 1.5f, 1.5f, 1.0f), gas(1.15f, 1.5f, 1.5f, -1.0f), far,
                              far};
  Step s = run_step(p, ps, 1e-3f);
  EXPECT_EQ(s.partner[0], -1);
  ps[1] = far;
  ps[3] = gas(1.15f, 1.5f, 1.5f, -1.0f);
  s = run_step(p, ps, 1e-3f);
  EXPECT_EQ(s.partner[0], 3);
  EXPECT_EQ(s.partner[3], 0);
}

TEST_F(ParticleKernels, ListWidthStopsTheNeighbourSearch) {
  // Soil particle 1 overlaps soil particles 2, 3 and 4; an approaching air
  // particle 0 is its contact partner.
  const ParticlesParams p = make_params(Kinds{1, 0, 4}, uint3{3, 3, 3});
  const auto soil = [](float x, float y) {
    return Particle{float4{x, y, 1.5f, 0.2f}, float4{0.0f, 0.0f, 0.0f, 1.0f}};
  };
  std::vector<Particle> ps = {
      Particle{float4{1.25f, 1.5f, 1.5f, 0.05f}, float4{1.0f, 0.0f, 0.0f, 1.0f}},
      soil(1.5f, 1.5f), soil(1.8f, 1.5f), soil(1.5f, 1.8f), soil(1.5f, 1.2f)};
  for (int32_t width : {2, 8}) {
    const Step s = run_step(p, ps, 1e-3f, width);
    const uint64_t n = ps.size();
    int32_t listed = 0;
    for (int32_t k = 0; k < width; ++k)
      if (s.list[k * n + 1] != -1) ++listed;
    EXPECT_EQ(listed, std::min(width, 3)) << width;
    // The partner was found before the list filled up here: particle 0
    // lies in an earlier visited cell.
    EXPECT_EQ(s.partner[1], 0) << width;
    uint32_t count1 = 0;
    for (uint32_t c : s.counts) count1 = std::max(count1, c);
    EXPECT_EQ(count1, static_cast<uint32_t>(std::min(width, 3) + 1)) << width;
  }
}

TEST_F(ParticleKernels, SphNeighboursWithinTheSmoothingLength) {
  const ParticlesParams p = make_params(Kinds{0, 0, 0, 3}, uint3{3, 3, 3}, 0, 0.25f);
  const auto sph = [](float x) {
    return Particle{float4{x, 1.5f, 1.5f, 0.05f}, float4{0.0f, 0.0f, 0.0f, 1.0f}};
  };
  const Step s = run_step(p, {sph(1.5f), sph(1.7f), sph(1.8f)}, 1e-3f);
  const uint64_t n = 3;
  std::vector<int32_t> of0 = {s.list[0], s.list[n]};
  EXPECT_EQ(of0, (std::vector<int32_t>{1, -1}));
  std::vector<int32_t> of1 = {s.list[1], s.list[n + 1]};
  std::sort(of1.begin(), of1.end());
  EXPECT_EQ(of1, (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(s.partner, (std::vector<int32_t>{-1, -1, -1}));
}

TEST_F(ParticleKernels, CornerDirectionMirrorsTheVisitingOrder) {
  // Two partners in the cells at -x and +x with equal impact times (0.5):
  // the one visited last wins the tie, so the direction's x sign picks it.
  const ParticlesParams p = make_params(Kinds{3}, uint3{3, 3, 3});
  const std::vector<Particle> ps = {gas(1.5f, 1.5f, 1.5f, 0.0f, 0.125f),
                                    gas(0.75f, 1.5f, 1.5f, 1.0f, 0.125f),
                                    gas(2.25f, 1.5f, 1.5f, -1.0f, 0.125f)};
  EXPECT_EQ(run_step(p, ps, 1.0f, 8, int3{1, 1, 1}).partner[0], 2);
  EXPECT_EQ(run_step(p, ps, 1.0f, 8, int3{-1, 1, 1}).partner[0], 1);
}

TEST_F(ParticleKernels, SingleKindSearchEqualsTheGeneralSearch) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(0.0f, 4.0f), vel(-5.0f, 5.0f);
  for (int kind : {1, 3}) {
    const uint64_t n = 400;
    Kinds k;
    (kind == 1 ? k.air : k.soil) = n;
    const ParticlesParams p = make_params(k, uint3{4, 4, 4}, kind == 1 ? 2 : 0);
    ASSERT_EQ(particleCollisionMode(p), kind == 1 ? 1 : 2);
    std::vector<Particle> ps(n);
    for (Particle& q : ps)
      q = Particle{float4{pos(rng), pos(rng), pos(rng), 0.15f},
                   float4{vel(rng), vel(rng), vel(rng), 1.0f}};
    const int32_t width = 6;
    const Step s = run_step(p, ps, 0.01f, width, int3{1, -1, 1});
    // The general body over the same sorted arrays.
    std::vector<float4> x(n), v(n);
    std::vector<uint32_t> order(n);
    for (uint64_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return s.keys[a] < s.keys[b]; });
    for (uint64_t i = 0; i < n; ++i) {
      x[i] = ps[order[i]].x;
      v[i] = ps[order[i]].v;
    }
    std::vector<uint32_t> state(n, 0u), counts(n, 0u);
    std::vector<int32_t> partner(n, -1), list(n * width, -1);
    const particles::CollisionArrays a{state.data(),   state.data(),      counts.data(),
                                       list.data(),    partner.data(),    s.cellStart.data(),
                                       s.cellEnd.data(), x.data(),        v.data(),
                                       order.data(),   n,                 width,
                                       0.01f,          int3{1, -1, 1}};
    for (uint64_t i = 0; i < n; ++i) particles::collision_body<0, false>(p, a, i);
    EXPECT_EQ(partner, s.partner) << kind;
    EXPECT_EQ(list, s.list) << kind;
    int found = 0;
    for (uint64_t i = 0; i < n; ++i) found += (s.partner[i] != -1) + (s.list[i] != -1);
    EXPECT_GT(found, 0) << kind;
  }
}

TEST_F(ParticleKernels, FlowOfTheNeighbouringGas) {
  // Particle 0 sees particles 1 (2 cells away) and 2; particle 3 is alone
  // (3 cells from the others) and keeps its earlier flow velocity.
  const ParticlesParams p = make_params(Kinds{4}, uint3{8, 1, 1});
  const std::vector<Particle> ps = {
      Particle{float4{0.5f, 0.5f, 0.5f, 0.1f}, float4{0.0f, 0.0f, 0.0f, 2.0f}},
      Particle{float4{2.5f, 0.5f, 0.5f, 0.1f}, float4{1.0f, 2.0f, 0.0f, 1.0f}},
      Particle{float4{0.6f, 0.5f, 0.5f, 0.1f}, float4{4.0f, 0.0f, 2.0f, 3.0f}},
      Particle{float4{7.5f, 0.5f, 0.5f, 0.1f}, float4{9.0f, 9.0f, 9.0f, 1.0f}}};
  const float4 earlier{5.0f, 6.0f, 7.0f, 0.0f};
  const Step s = run_step(p, ps, 1e-3f, 8, int3{1, 1, 1}, {earlier, earlier, earlier, earlier});
  // U = (1 (1, 2, 0) + 3 (4, 0, 2)) / 4 = (3.25, 0.5, 1.5).
  EXPECT_FLOAT_EQ(s.flowVelocity[0].x, 3.25f);
  EXPECT_FLOAT_EQ(s.flowVelocity[0].y, 0.5f);
  EXPECT_FLOAT_EQ(s.flowVelocity[0].z, 1.5f);
  EXPECT_EQ(s.flowVelocity[0].w, 0.0f);
  const float u2 = 3.25f * 3.25f + 0.25f + 2.25f;
  EXPECT_FLOAT_EQ(s.flowEnergy[0], 0.5f * 2.0f * u2);
  // Mean square deviation from U of (1, 2, 0) and (4, 0, 2).
  const float dev = ((1 - 3.25f) * (1 - 3.25f) + 1.5f * 1.5f + 1.5f * 1.5f +
                     (4 - 3.25f) * (4 - 3.25f) + 0.25f + 0.25f) / 2.0f;
  EXPECT_NEAR(s.variance[0], dev, 1e-5f);
  EXPECT_FLOAT_EQ(s.flowVelocity[3].x, earlier.x);
  EXPECT_FLOAT_EQ(s.flowVelocity[3].z, earlier.z);
  EXPECT_EQ(s.flowEnergy[3], 0.0f);
  EXPECT_EQ(s.variance[3], 0.0f);
}

TEST_F(ParticleKernels, FlowSumsTheGasOfTheFiveByFiveByFiveCells) {
  // Gas and soil spread over a 7 x 6 x 5 grid with empty cells and rows,
  // particles on the grid's faces: each gas particle's flow against the
  // sums over every other gas particle within two cells along each axis,
  // taken in sorted order (as the kernel reads them), to the bit.
  constexpr uint64_t kGas = 60, kSoil = 15;
  const ParticlesParams p = make_params(Kinds{kGas, 0, kSoil}, uint3{7, 6, 5});
  std::vector<Particle> ps;
  uint32_t seed = 12345u;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (uint64_t k = 0; k < kGas + kSoil; ++k) {
    // Cells with x = 3 stay empty; z = 4 holds particles only at x = 0.
    float x = 7.0f * next(), y = 6.0f * next(), z = 5.0f * next();
    if (x >= 3.0f && x < 4.0f) x += 1.0f;
    if (z >= 4.0f) x = 0.5f * x / 7.0f;
    ps.push_back(Particle{float4{x, y, z, 0.01f},
                          float4{next() - 0.5f, next() - 0.5f, next() - 0.5f, 1.0f + next()}});
  }
  const Step s = run_step(p, ps, 1e-6f);
  const auto cell = [&](uint64_t k) {
    return int3{int(ps[k].x.x), int(ps[k].x.y), int(ps[k].x.z)};
  };
  // Sorted order: by key, then by index within a cell.
  std::vector<uint64_t> order(ps.size());
  for (uint64_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(),
                   [&](uint64_t a, uint64_t b) { return s.keys[a] < s.keys[b]; });
  int checked = 0;
  for (uint64_t i = 0; i < kGas; ++i) {
    const int3 ci = cell(i);
    float M = 0.0f, Px = 0.0f, Py = 0.0f, Pz = 0.0f;
    for (uint64_t j : order) {
      const int3 cj = cell(j);
      if (j == i || j >= kGas || std::abs(cj.x - ci.x) > 2 || std::abs(cj.y - ci.y) > 2 ||
          std::abs(cj.z - ci.z) > 2)
        continue;
      const float4 v = ps[j].v;
      M += v.w;
      Px += v.w * v.x;
      Py += v.w * v.y;
      Pz += v.w * v.z;
    }
    if (!(M > 0.0f)) continue;
    EXPECT_EQ(s.flowVelocity[i].x, Px / M) << i;
    EXPECT_EQ(s.flowVelocity[i].y, Py / M) << i;
    EXPECT_EQ(s.flowVelocity[i].z, Pz / M) << i;
    ++checked;
  }
  EXPECT_GT(checked, 50);
}

struct FlowCellsCase {
  const char* name;
  Kinds kinds;
  uint3 cells;
  uint32_t inactive;  // every how-many-th particle is inactive (0: none)
};

TEST_F(ParticleKernels, FlowFromCellSumsMatchesTheBlockWalk) {
  // The per-cell moments summed along x, y and z give each active gas
  // particle the flow of the other gas particles of its 5 x 5 x 5 block
  // (sums taken here in double), within float rounding; particles alone in
  // their block keep their earlier flow velocity and zero energy and
  // variance. Grids narrower than the block, empty cells and rows, particles
  // on the grid's faces, soil among the gas, inactive gas.
  const FlowCellsCase cases[] = {
      {"gas and soil 7x6x5", Kinds{60, 0, 15}, uint3{7, 6, 5}, 0},
      {"air and HE 9x3x8, inactive", Kinds{50, 40, 0}, uint3{9, 3, 8}, 7},
      {"sparse 12x11x10", Kinds{30, 0, 10}, uint3{12, 11, 10}, 0},
      {"one line 1x1x6", Kinds{8, 0, 2}, uint3{1, 1, 6}, 0},
  };
  for (const FlowCellsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ParticlesParams p = make_params(c.kinds, c.cells);
    const uint64_t gasCount = c.kinds.air + c.kinds.he;
    const uint64_t total = gasCount + c.kinds.soil;
    std::vector<Particle> ps;
    uint32_t seed = 2024u;
    const auto next = [&] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    const float ex = float(c.cells.x), ey = float(c.cells.y), ez = float(c.cells.z);
    for (uint64_t k = 0; k < total; ++k) {
      float x = ex * next(), y = ey * next(), z = ez * next();
      if (k % 11 == 0) x = ex;  // on the upper face: the last cell
      if (c.cells.x > 6 && x >= 3.0f && x < 4.0f) x += 1.0f;
      Particle q{float4{x, y, z, 0.01f},
                 float4{next() - 0.5f + 2.0f, next() - 0.5f, next() - 0.5f, 1.0f + next()}};
      if (c.inactive > 0 && k % c.inactive == 3) q.state = 1;
      ps.push_back(q);
    }
    const float4 earlier{7.0f, 8.0f, 9.0f, 0.0f};
    const std::vector<float4> flowStart(total, earlier);
    const Step s = run_step(p, ps, 1e-6f, 8, int3{1, 1, 1}, flowStart, true);
    const Step walk = run_step(p, ps, 1e-6f, 8, int3{1, 1, 1}, flowStart, false);
    const auto cell = [&](uint64_t k) {
      const auto at = [](float q, uint32_t n) { return std::min(int(q), int(n) - 1); };
      return int3{at(ps[k].x.x, c.cells.x), at(ps[k].x.y, c.cells.y), at(ps[k].x.z, c.cells.z)};
    };
    int alone = 0, checked = 0;
    for (uint64_t i = 0; i < gasCount; ++i) {
      if (ps[i].state != 0) {
        EXPECT_EQ(s.flowVelocity[i].x, earlier.x) << i;
        continue;
      }
      const int3 ci = cell(i);
      double M = 0, P[3] = {0, 0, 0}, S[3] = {0, 0, 0}, Q = 0, n = 0;
      for (uint64_t j = 0; j < gasCount; ++j) {
        const int3 cj = cell(j);
        if (j == i || ps[j].state != 0 || std::abs(cj.x - ci.x) > 2 ||
            std::abs(cj.y - ci.y) > 2 || std::abs(cj.z - ci.z) > 2)
          continue;
        const double v[3] = {ps[j].v.x, ps[j].v.y, ps[j].v.z}, m = ps[j].v.w;
        M += m;
        for (int d = 0; d < 3; ++d) {
          P[d] += m * v[d];
          S[d] += v[d];
          Q += v[d] * v[d];
        }
        n += 1;
      }
      if (n == 0) {
        EXPECT_EQ(s.flowVelocity[i].x, earlier.x) << i;
        EXPECT_EQ(s.flowVelocity[i].z, earlier.z) << i;
        EXPECT_EQ(s.flowEnergy[i], 0.0f) << i;
        EXPECT_EQ(s.variance[i], 0.0f) << i;
        ++alone;
        continue;
      }
      const double U[3] = {P[0] / M, P[1] / M, P[2] / M};
      const double u2 = U[0] * U[0] + U[1] * U[1] + U[2] * U[2];
      const double var = Q / n + u2 - (2.0 / n) * (S[0] * U[0] + S[1] * U[1] + S[2] * U[2]);
      const float got[3] = {s.flowVelocity[i].x, s.flowVelocity[i].y, s.flowVelocity[i].z};
      for (int d = 0; d < 3; ++d) EXPECT_NEAR(got[d], U[d], 1e-6 * (1.0 + std::abs(U[d]))) << i;
      EXPECT_EQ(s.flowVelocity[i].w, 0.0f) << i;
      EXPECT_NEAR(s.flowEnergy[i], 0.5 * ps[i].v.w * u2, 1e-6 * 0.5 * ps[i].v.w * u2) << i;
      EXPECT_NEAR(s.variance[i], var, 1e-5 * var + 1e-7) << i;
      // The walk over the block's cells gives the same, within its float sums.
      EXPECT_NEAR(walk.flowVelocity[i].x, got[0], 1e-5 * (1.0 + std::abs(U[0]))) << i;
      EXPECT_NEAR(walk.variance[i], s.variance[i], 1e-4 * var + 1e-6) << i;
      ++checked;
    }
    EXPECT_GT(checked, 0);
    // Soil particles carry no flow.
    for (uint64_t k = gasCount; k < total; ++k) EXPECT_EQ(s.flowVelocity[k].x, earlier.x) << k;
    if (std::string(c.name).rfind("sparse", 0) == 0) EXPECT_GT(alone, 0);
  }
}

}  // namespace

#endif
