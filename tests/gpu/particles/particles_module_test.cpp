// The particle module on the host device: kinds by sub-part code, the
// sub-part limits, the grid of the parameter block under a cell budget and
// for flat boxes, the soil and SPH property checks, the memory plan, the
// first upload, the hand-over record to the gas module and the release; the
// step's statistics, its timing rows and its injected faults.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "device/device_test_support.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_api_test_support.h"
#include "gpu/gpu_error.h"
#include "gpu/gpu_flags.h"
#include "gpu/particles.h"
#include "particle_step_arrays.h"

namespace {

using ::testing::HasSubstr;

// A particle domain: sub parts (code, count, collision groups), then the
// per-particle arrays sized by the total.
struct Domain {
  struct Sub {
    int32_t code;
    int32_t count;
    int32_t groups = 0;
  };
  std::vector<Sub> subs;
  std::vector<int32_t> ipart, isph, leak;
  std::vector<float> coord, xi, soil, sph;
  std::vector<double> mat = std::vector<double>(400, 0.0);
  float box[6] = {0, 0, 0, 10, 10, 3};
  int32_t faces[6] = {1, 1, 1, 1, 1, 2};
  int32_t width = 4;
  int32_t sphType = 8;  // material type of every SPH sub part
  std::vector<float> hist, stress;  // start SPH history and stress (empty: none)
  std::vector<float> pres;          // start SPH pressures from the first SPH particle

  int32_t total() const {
    int32_t n = 0;
    for (const Sub& s : subs) n += s.count;
    return n;
  }
  int32_t count_of(int lo, int hi) const {
    int32_t n = 0;
    for (const Sub& s : subs)
      if (s.code >= lo && s.code < hi) n += s.count;
    return n;
  }
  // Per-particle arrays: particles on a line in the box, radius 0.5; soil
  // constants (1e6, 0.3, 0.1, 2) for every soil particle; SPH sub parts
  // of material 1 with smoothing length 0.4 + 0.1 k.
  void build() {
    const int32_t n = total();
    ipart.clear();
    isph.clear();
    int32_t sphFirst = 1, sphParts = 0;
    for (const Sub& s : subs) {
      std::vector<int32_t> rec(10, 0);
      rec[0] = s.code;
      rec[1] = s.count;
      rec[5] = s.groups;
      ipart.insert(ipart.end(), rec.begin(), rec.end());
      if (s.code >= 4000 && s.code < 5000) {
        std::vector<int32_t> r(100, 0);
        r[0] = 1;
        r[1] = sphType;
        r[2] = sphFirst;
        r[3] = sphFirst + s.count - 1;
        r[4] = 1;
        isph.insert(isph.end(), r.begin(), r.end());
        sphFirst += s.count;
        ++sphParts;
      }
    }
    leak.assign(n, 0);
    coord.clear();
    for (int32_t i = 0; i < n; ++i) {
      for (float v : {0.01f * i, 1.0f, 1.0f, 0.5f}) coord.push_back(v);
    }
    xi.assign(n, 1.5f);
    const int32_t ns = count_of(3000, 4000);
    soil.clear();
    for (float c : {1e6f, 0.3f, 0.1f, 2.0f}) soil.insert(soil.end(), ns, c);
    const int32_t nsph = count_of(4000, 5000);
    sph.assign(3 * nsph, 0.0f);
    int32_t first = 0, k = 0;
    for (const Sub& s : subs) {
      if (s.code < 4000 || s.code >= 5000) continue;
      for (int32_t j = first; j < first + s.count; ++j) {
        sph[j] = 7.0f;
        sph[nsph + j] = 0.4f + 0.1f * k;
        sph[2 * nsph + j] = 1000.0f;
      }
      first += s.count;
      ++k;
    }
    mat[0] = 1000.0;  // reference density
    mat[2] = 2.5;     // fluid value
    mat[42] = 0.0;
  }
  ParticlesInitParam record() {
    ParticlesInitParam r{};
    r.domainSetting = 0;
    r.numParticles = total();
    r.domainLevel = width;
    r.domainReal = 2.0f;
    r.smallReals = box;
    r.smallInts = faces;
    r.domainCountSum = static_cast<int32_t>(subs.size());
    r.ipart = ipart.data();
    r.isph = isph.empty() ? nullptr : isph.data();
    r.matParm = mat.data();
    r.leak = leak.data();
    r.coord = coord.data();
    r.xi = xi.data();
    r.cmatSoil = soil.empty() ? nullptr : soil.data();
    r.cmatSph = sph.empty() ? nullptr : sph.data();
    r.hist = hist.empty() ? nullptr : hist.data();
    r.stress = stress.empty() ? nullptr : stress.data();
    r.pres = pres.empty() ? nullptr : pres.data();
    return r;
  }
};

class ParticlesModule : public HostDeviceTest {
 protected:
  void SetUp() override {
    HostDeviceTest::SetUp();
    gpu_api::resetForTesting();
    setPendingTermination(false);
    debug_flags::setBits(0);
    setGPUFilePath("");
  }
  void TearDown() override {
    setPendingTermination(false);
    gpu_api::resetForTesting();
    HostDeviceTest::TearDown();
  }
  template <class T>
  static std::vector<T> read(const T* device, uint64_t n) {
    std::vector<T> v(n);
    EXPECT_EQ(cudaMemcpy(v.data(), device, n * sizeof(T), cudaMemcpyDeviceToHost), cudaSuccess);
    return v;
  }
};

TEST_F(ParticlesModule, SubPartCodesCountIntoKinds) {
  Domain d;
  d.subs = {{100, 3}, {2500, 4}, {3500, 5}, {5000, 2}, {1999, 1}};
  d.build();
  Particles p(d.record(), 0, 0, "gpu.info");
  EXPECT_EQ(p.numAir(), 4u);
  EXPECT_EQ(p.numHe(), 4u);
  EXPECT_EQ(p.numSoil(), 5u);
  EXPECT_EQ(p.numSph(), 0u);
  EXPECT_EQ(p.numActiveGas(), 8u);
  // The code 5000 adds to the running count but to no kind.
  EXPECT_EQ(p.cumulativeCounts(), (std::vector<uint32_t>{3, 7, 12, 14, 15}));
  EXPECT_EQ(p.startIndex().he, 4u);
  EXPECT_EQ(p.startIndex().soil, 8u);
  EXPECT_EQ(p.startIndex().sph, 13u);
  // With HE particles the cell budget is ten per particle.
  EXPECT_EQ(p.cellBudget(), 150u);
  const int3 first = p.cornerDirections()[0], third = p.cornerDirections()[2],
             last = p.cornerDirections()[7];
  EXPECT_EQ((std::vector<int>{first.x, first.y, first.z, third.x, third.y, third.z, last.x,
                              last.y, last.z}),
            (std::vector<int>{1, 1, 1, -1, -1, 1, -1, 1, -1}));
}

TEST_F(ParticlesModule, SubPartLimitsReportThroughTheErrorRoute) {
  struct Case {
    const char* what;
    int air, sph;
    const char* message;  // null: accepted
  } cases[] = {
      {"30 sub parts", 30, 0, nullptr},
      {"31 sub parts", 31, 0, " Number of sub parts exceeds the GPU limit."},
      {"30 SPH sub parts", 0, 30, nullptr},
      {"31 SPH sub parts", 0, 31, " Number of SPH sub parts exceeds the GPU limit."},
      {"31 sub parts of which 30 SPH", 1, 30, " Number of sub parts exceeds the GPU limit."},
  };
  for (const Case& c : cases) {
    setPendingTermination(false);
    Domain d;
    for (int k = 0; k < c.air; ++k) d.subs.push_back({100, 2});
    for (int k = 0; k < c.sph; ++k) d.subs.push_back({4000, 2});
    d.build();
    Particles p(d.record(), 0, 0, "gpu.info");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const ParticlesParams params = p.constructParams(float3{0, 0, 0}, float3{1, 1, 1});
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(getPendingTermination(), c.message != nullptr) << c.what;
    if (c.message != nullptr) {
      EXPECT_THAT(err, HasSubstr(c.message)) << c.what;
      EXPECT_THAT(err, HasSubstr("support page")) << c.what;
      EXPECT_THAT(out, HasSubstr(c.message)) << c.what;
      EXPECT_EQ(params.cumulative[0], 0u) << c.what;
    } else {
      EXPECT_EQ(err, "") << c.what;
      EXPECT_EQ(params.cumulative[29], static_cast<uint32_t>(2 * (c.air + c.sph))) << c.what;
    }
  }
  setPendingTermination(false);
}

TEST_F(ParticlesModule, CellBudgetShrinksTheGrid) {
  // Air only, radius 0.5: cell size 1 over a box of 10 x 10 x 3.
  struct Case {
    int32_t budget;
    uint3 cells;
    float3 size;
  } cases[] = {
      {200, {8, 8, 2}, {1.25f, 1.25f, 1.5f}},
      {300, {10, 10, 3}, {1.0f, 1.0f, 1.0f}},
      {1, {1, 1, 1}, {10.0f, 10.0f, 3.0f}},
  };
  for (const auto& c : cases) {
    Domain d;
    d.subs = {{100, c.budget}};
    d.build();
    Particles p(d.record(), 0, 0, "gpu.info");
    p.setLargestRadius(0.5f);
    const ParticlesParams b = p.constructParams(float3{0, 0, 0}, float3{10, 10, 3});
    EXPECT_EQ(b.cells.x, c.cells.x) << c.budget;
    EXPECT_EQ(b.cells.y, c.cells.y) << c.budget;
    EXPECT_EQ(b.cells.z, c.cells.z) << c.budget;
    EXPECT_FLOAT_EQ(b.cellSize.x, c.size.x) << c.budget;
    EXPECT_FLOAT_EQ(b.cellSize.y, c.size.y) << c.budget;
    EXPECT_FLOAT_EQ(b.cellSize.z, c.size.z) << c.budget;
    EXPECT_FLOAT_EQ(b.cellVolume, c.size.x * c.size.y * c.size.z) << c.budget;
    EXPECT_EQ(b.faceModes[5], 2);
    EXPECT_FLOAT_EQ(b.domainMax.x, 10.0f);
  }
}

TEST_F(ParticlesModule, FlatBoxesGetCellsOfTheCellSize) {
  // Particles in one plane (extent 0 in z), and a box before any radius is
  // known: finite cells, none of size 0.
  Domain d;
  d.subs = {{100, 1000}};
  d.build();
  Particles p(d.record(), 0, 0, "gpu.info");
  p.setLargestRadius(0.5f);
  ParticlesParams b = p.constructParams(float3{0, 0, 2}, float3{10, 10, 2});
  EXPECT_EQ(b.cells.z, 1u);
  EXPECT_FLOAT_EQ(b.cellSize.z, 1.0f);
  EXPECT_EQ(b.cells.x, 10u);
  p.setLargestRadius(0.0f);
  for (float3 hi : {float3{10, 10, 3}, float3{0, 0, 0}}) {
    b = p.constructParams(float3{0, 0, 0}, hi);
    for (float s : {b.cellSize.x, b.cellSize.y, b.cellSize.z}) {
      EXPECT_TRUE(std::isfinite(s) && s > 0.0f) << s;
    }
    EXPECT_LE(uint64_t{b.cells.x} * b.cells.y * b.cells.z, p.cellBudget());
  }
}

TEST_F(ParticlesModule, SoilConstantsUniformOrUploadedPerParticle) {
  struct Case {
    const char* what;
    int row;        // row changed at soil particle 2, -1 none
    bool inactive;  // that particle has left the domain
    bool uniform;
  } cases[] = {
      {"all equal", -1, false, true},
      {"one friction coefficient differs", 1, false, false},
      {"one stiffness differs", 0, false, false},
      {"the differing particle is inactive", 1, true, true},
  };
  for (const Case& c : cases) {
    Domain d;
    d.subs = {{100, 2}, {3000, 4}};
    d.build();
    const int32_t ns = 4;
    if (c.row >= 0) d.soil[c.row * ns + 2] *= 2.0f;
    if (c.inactive) d.leak[2 + 2] = 1;
    Particles p(d.record(), 0, 0, "gpu.info");
    EXPECT_EQ(p.uniformSoil(), c.uniform ? 1 : 0) << c.what;
    EXPECT_FLOAT_EQ(p.uniformSoilConstants()[2], 0.1f) << c.what;
    p.allocateMemory();
    p.setDeviceMemoryInit(nullptr, nullptr);
    if (c.uniform) {
      EXPECT_EQ(p.deviceSoilConstants(), nullptr) << c.what;
      EXPECT_EQ(p.hostParams().uniformSoil, 1);
      EXPECT_FLOAT_EQ(p.hostParams().soilFriction, 0.3f);
    } else {
      ASSERT_NE(p.deviceSoilConstants(), nullptr) << c.what;
      EXPECT_EQ(read(p.deviceSoilConstants(), 4 * ns), d.soil) << c.what;
    }
    p.releaseMemory();
  }
}

TEST_F(ParticlesModule, SphSubPartRecords) {
  Domain d;
  d.subs = {{100, 2}, {4000, 3}, {4100, 5}};
  d.build();
  Particles p(d.record(), 0, 0, "gpu.info");
  EXPECT_EQ(p.numSph(), 8u);
  EXPECT_EQ(p.numSphParts(), 2u);
  ASSERT_EQ(p.sphMaterials().size(), 2u);
  EXPECT_EQ(p.sphMaterials()[1].start, 3);
  EXPECT_EQ(p.sphMaterials()[1].count, 5);
  EXPECT_EQ(p.sphMaterials()[1].material, 0);
  EXPECT_DOUBLE_EQ(p.sphMaterials()[1].parameters[0], 1000.0);
  EXPECT_FLOAT_EQ(p.largestSmoothingLength(), 0.5f);
  const ParticlesParams b = p.constructParams(float3{0, 0, 0}, float3{1, 1, 1});
  EXPECT_EQ(b.sph[1].start, 3);
  EXPECT_EQ(b.sph[1].type, 8);
  EXPECT_FLOAT_EQ(b.sph[1].density, 1000.0f);
  EXPECT_FLOAT_EQ(b.sph[1].fluid, 2.5f);
  EXPECT_FLOAT_EQ(b.sph[1].h, 0.5f);
  EXPECT_FLOAT_EQ(b.sph[1].hScaled, 0.25f);
  EXPECT_FLOAT_EQ(b.sph[0].speed, 7.0f);
  // Gas and SPH: the box grows by half the smoothing length, and the cell
  // is max(2 r, h) = 1 with radius 0.5.
  p.setLargestRadius(0.5f);
  const ParticlesParams g = p.constructParams(float3{0, 0, 0}, float3{4, 4, 4});
  EXPECT_FLOAT_EQ(g.gridMin.x, -0.5f);
  EXPECT_FLOAT_EQ(g.extent.x, 5.0f);
}

TEST_F(ParticlesModule, PredictionMatchesTheAllocation) {
  for (int32_t n : {0, 10, 20000}) {
    Domain d;
    if (n > 0) d.subs = {{100, n / 2}, {2000, n / 4}, {3000, n / 4}};
    d.build();
    Particles p(d.record(), 0, 0, "gpu.info");
    const uint64_t predicted = p.getAllocatedSize();
    p.allocateMemory();
    uint64_t bytes = 0;
    for (const auto& block : alloct::list_device_ptr)
      if (block.size > 0 && std::strcmp(block.file, "src/particles") == 0) bytes += block.size;
    const uint64_t unit = 2ULL << 20;
    EXPECT_EQ(predicted, (bytes + unit - 1) / unit * 2) << n;
    p.releaseMemory();
    bytes = 0;
    for (const auto& block : alloct::list_device_ptr)
      if (block.size > 0 && std::strcmp(block.file, "src/particles") == 0) bytes += block.size;
    EXPECT_EQ(bytes, 0u) << n;
  }
}

TEST_F(ParticlesModule, FirstUploadAndHandOver) {
  Domain d;
  d.subs = {{100, 3}, {3000, 2}, {4000, 4}};
  d.build();
  d.leak[1] = 1;
  Particles p(d.record(), 0, 0, "gpu.info");
  p.allocateMemory();
  EXPECT_TRUE(p.allocated());
  p.setDeviceMemoryInit(nullptr, nullptr);
  const uint64_t n = 9;
  const std::vector<float4> x = read(p.deviceWorkPositions(), n);
  for (uint64_t i = 0; i < n; ++i) {
    EXPECT_EQ(x[i].x, d.coord[4 * i]) << i;
    EXPECT_EQ(x[i].w, d.coord[4 * i + 3]) << i;
  }
  EXPECT_EQ(read(p.deviceState(), n), (std::vector<uint32_t>{0, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(read(p.devicePartner(), n), std::vector<int32_t>(n, -1));
  EXPECT_EQ(read(p.deviceList(), 4 * n), std::vector<int32_t>(4 * n, -1));

  const CFDParticleParam c = p.getCFDParticleParams();
  EXPECT_EQ(c.numAir, 3);
  EXPECT_EQ(c.numExplosive, 0);
  EXPECT_EQ(c.numSoil, 2);
  EXPECT_EQ(c.numSph, 4);
  EXPECT_EQ(c.firstSph, 5);
  EXPECT_EQ(c.state, p.deviceState() + 5);
  EXPECT_EQ(c.position, p.deviceWorkPositions() + 5);
  EXPECT_NE(c.force, nullptr);
  EXPECT_NE(c.velocity, nullptr);
  EXPECT_NE(c.surfacePressure, nullptr);
  EXPECT_NE(c.normal, nullptr);
  EXPECT_NE(c.event, nullptr);
  ASSERT_NE(c.allocated, nullptr);
  EXPECT_TRUE(*c.allocated);
  EXPECT_NE(c.keys, nullptr);

  // Twice: the second call returns at once.
  p.releaseMemory();
  EXPECT_FALSE(*c.allocated);
  EXPECT_EQ(p.numSph(), 0u);
  p.releaseMemory();
  EXPECT_FALSE(p.allocated());
  EXPECT_FALSE(getPendingTermination());
}

TEST_F(ParticlesModule, AutomaticSurfaceSwitchesAndTimers) {
  Domain d;
  d.subs = {{100, 2}};
  d.build();
  Particles p(d.record(), 0, 0, "gpu.info");
  EXPECT_EQ(p.setAutoSurfaceCalculation(1, 0), 0);
  EXPECT_EQ(p.getTimerTotal(), 0.0f);
  EXPECT_EQ(p.getParticleStructureFlag(), 0);
}

// Host arrays of one step of a gas or soil domain.
struct StepArrays : ParticleStepArrays {
  explicit StepArrays(const Domain& d) {
    const size_t n = d.leak.size();
    leak = d.leak;
    coord = d.coord;
    velo.assign(4 * n, 0.0f);
    force.assign(4 * n, 0.0f);
    mass.assign(n, 1.0f);
    vthermal.assign(n, 0.0f);
    eint.assign(n, 0.0f);
    for (size_t i = 0; i < n; ++i) velo[4 * i + 3] = 1.0f;
  }
};

TEST_F(ParticlesModule, StepWithoutActiveParticlesIsNotCounted) {
  Domain d;
  d.subs = {{100, 3}};
  d.build();
  d.leak.assign(3, 1);
  Particles p(d.record(), 0, 0, "gpu.info");
  p.allocateMemory();
  p.setDeviceMemoryInit(nullptr, nullptr);
  StepArrays s(d);
  p.executeCollision(s.record(1e-3, 1e-3));
  EXPECT_EQ(p.stepCounter(), -1);
  EXPECT_EQ(p.numActiveParticles(), 0u);
}

TEST_F(ParticlesModule, FreeFlightStepClearsTheHostForces) {
  // One air particle at (5, 5, 1.5), v = (1, 0, 0), mass 2, force (4, 2, 0):
  // v' = v + dt F / m, x' = x + dt v', also in the first step at t = 0 (its
  // new internal energies and cleared forces came back, its motion was lost).
  for (double t : {0.0, 0.01}) {
    Domain d;
    d.subs = {{100, 1}};
    d.build();
    d.coord = {5.0f, 5.0f, 1.5f, 0.1f};
    Particles p(d.record(), 0, 0, "gpu.info");
    p.allocateMemory();
    p.setDeviceMemoryInit(nullptr, nullptr);
    StepArrays s(d);
    s.velo = {1.0f, 0.0f, 0.0f, 2.0f};
    s.mass = {2.0f};
    s.force = {4.0f, 2.0f, 0.0f, 0.0f};
    const float dt = 0.01f;
    p.executeCollision(s.record(dt, t));
    EXPECT_EQ(p.stepCounter(), 0);
    EXPECT_EQ(s.force, std::vector<float>(4, 0.0f)) << t;
    const float vx = 1.0f + dt * 4.0f / 2.0f, vy = dt * 2.0f / 2.0f;
    EXPECT_FLOAT_EQ(s.velo[0], vx) << t;
    EXPECT_FLOAT_EQ(s.velo[1], vy);
    EXPECT_FLOAT_EQ(s.coord[0], 5.0f + dt * vx) << t;
    EXPECT_FLOAT_EQ(s.coord[1], 5.0f + dt * vy);
    EXPECT_EQ(s.coord[3], 0.1f);
    EXPECT_FLOAT_EQ(s.vectors[0], 2.0f * vx);  // air momentum x
    EXPECT_FLOAT_EQ(s.more[0], std::sqrt(vx * vx + vy * vy));
    EXPECT_FLOAT_EQ(s.values[1], 0.5f * 2.0f * (vx * vx + vy * vy));
    EXPECT_FALSE(getPendingTermination());
  }
}

TEST_F(ParticlesModule, HeadOnPairCollidesInTheStep) {
  Domain d;
  d.subs = {{100, 2}};
  d.build();
  d.coord = {4.95f, 5.0f, 1.5f, 0.1f, 5.1f, 5.0f, 1.5f, 0.1f};
  d.xi = {0.0f, 0.0f};  // no internal energy taken: the velocities swap
  Particles p(d.record(), 0, 0, "gpu.info");
  p.allocateMemory();
  p.setDeviceMemoryInit(nullptr, nullptr);
  StepArrays s(d);
  s.velo = {1.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f, 1.0f};
  s.more[4] = 3.0;
  p.executeCollision(s.record(1e-3, 1e-3));
  EXPECT_EQ(s.velo[0], -1.0f);
  EXPECT_EQ(s.velo[4], 1.0f);
  EXPECT_EQ(s.more[4], 4.0);  // half of two collided particles added
  EXPECT_NEAR(s.vectors[0], 0.0, 1e-6);
}

TEST_F(ParticlesModule, CollisionKeepsKineticPlusInternalEnergyAlsoAtTheFirstStep) {
  // The head-on pair of air particles taking internal energy: the step's
  // velocities and internal energies come back together, so kinetic plus
  // internal energy stays 1 and the momentum 0, at t = 0 as at later times
  // (new internal energies with the old velocities would create energy).
  for (double t : {0.0, 1e-3}) {
    Domain d;
    d.subs = {{100, 2}};
    d.build();
    d.coord = {4.95f, 5.0f, 1.5f, 0.1f, 5.1f, 5.0f, 1.5f, 0.1f};
    Particles p(d.record(), 0, 0, "gpu.info");
    p.allocateMemory();
    p.setDeviceMemoryInit(nullptr, nullptr);
    StepArrays s(d);
    s.velo = {1.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f, 1.0f};
    p.executeCollision(s.record(1e-3, t));
    ASSERT_FALSE(getPendingTermination());
    double energy = 0.0, momentum = 0.0;
    for (int i = 0; i < 2; ++i) {
      const double vx = s.velo[4 * i], vy = s.velo[4 * i + 1], vz = s.velo[4 * i + 2];
      energy += 0.5 * s.mass[i] * (vx * vx + vy * vy + vz * vz) + s.eint[i];
      momentum += s.mass[i] * vx;
    }
    EXPECT_GT(s.eint[0] + s.eint[1], 0.0f) << t;  // the collision took internal energy
    EXPECT_LT(s.velo[0], 1.0f) << t;
    EXPECT_NEAR(energy, 1.0, 1e-5) << t;
    EXPECT_NEAR(momentum, 0.0, 1e-6) << t;
  }
}

TEST(ParticlePartStatistics, TwentyWordsPerPart) {
  // Two parts; kind k of part q gave its faces the momentum (k + 1, -(q + 1), 0.5).
  std::vector<float> m[4];
  for (int k = 0; k < 4; ++k)
    for (int q = 0; q < 2; ++q)
      for (float v : {float(k + 1), -float(q + 1), 0.5f, 9.0f}) m[k].push_back(v);
  const float* momentum[4] = {m[0].data(), m[1].data(), m[2].data(), m[3].data()};
  const float overlap[2] = {0.25f, 0.0f};
  struct Case {
    float dt;
    double before;  // every word's value before the step
  };
  for (const Case& c : {Case{0.5f, 0.0}, Case{0.5f, 1.0}, Case{0.0f, 2.0}}) {
    std::vector<double> w(40, c.before);
    addPartStatistics(w.data(), 2, momentum, overlap, c.dt);
    for (int q = 0; q < 2; ++q) {
      const double* out = w.data() + 20 * q;
      for (int k = 0; k < 4; ++k) {  // momenta added to the words there
        EXPECT_EQ(out[3 * k], c.before + (k + 1)) << q << k;
        EXPECT_EQ(out[3 * k + 1], c.before - (q + 1)) << q << k;
        EXPECT_EQ(out[3 * k + 2], c.before + 0.5) << q << k;
      }
      EXPECT_EQ(out[12], c.before);
      EXPECT_EQ(out[13], overlap[q]);
      const double scale = c.dt > 0.0f ? 1.0 / c.dt : 0.0;  // soil, then SPH, over dt
      for (int k : {2, 3}) {
        const double* f = out + (k == 2 ? 14 : 17);
        EXPECT_EQ(f[0], (k + 1) * scale) << q << k;
        EXPECT_EQ(f[1], -(q + 1) * scale) << q << k;
        EXPECT_EQ(f[2], 0.5 * scale) << q << k;
      }
    }
  }
}

TEST_F(ParticlesModule, GasBelowFivePercentStopsTheGasStatistics) {
  for (int leaked : {95, 96}) {
    Domain d;
    d.subs = {{100, 100}};
    d.build();
    for (int i = 0; i < 100; ++i) d.coord[4 * i] = 0.05f + 0.09f * i;
    for (int i = 0; i < leaked; ++i) d.leak[i] = 1;
    Particles p(d.record(), 0, 0, "gpu.info");
    p.allocateMemory();
    p.setDeviceMemoryInit(nullptr, nullptr);
    StepArrays s(d);
    for (int i = 0; i < 100; ++i) s.velo[4 * i + 1] = 1.0f;
    s.values[0] = s.values[1] = 9.0;
    p.executeCollision(s.record(1e-3, 1e-3));
    EXPECT_EQ(p.numActiveGas(), leaked == 96 ? 0u : 5u) << leaked;
    if (leaked == 96) {
      EXPECT_EQ(s.values[1], 0.0);
    } else {
      EXPECT_GT(s.values[1], 0.0);
    }
  }
}

TEST_F(ParticlesModule, DynamicGridOffAboveSixtyPercentOfTheBox) {
  struct Case {
    float spread;
    bool on;
  } cases[] = {{0.5f, true}, {9.5f, false}};
  for (const Case& c : cases) {
    Domain d;
    d.subs = {{100, 2}};
    d.build();
    d.coord = {0.2f, 0.2f, 0.2f, 0.1f, 0.2f + c.spread, 0.2f + c.spread, 2.8f, 0.1f};
    Particles p(d.record(), 0, 0, "gpu.info");
    p.allocateMemory();
    p.setDeviceMemoryInit(nullptr, nullptr);
    StepArrays s(d);
    p.executeCollision(s.record(1e-3, 1e-3));
    EXPECT_EQ(p.dynamicGrid(), c.on) << c.spread;
    if (c.on) EXPECT_LE(p.hostParams().gridMax.x, 0.2f + c.spread + 1e-5f);
  }
}

TEST_F(ParticlesModule, ReflectingAndOpenFaces) {
  // x-min reflects, z-max (mode 2) is open.
  Domain d;
  d.subs = {{100, 2}};
  d.build();
  d.coord = {0.01f, 5.0f, 1.5f, 0.005f, 5.0f, 5.0f, 2.99f, 0.005f};
  Particles p(d.record(), 0, 0, "gpu.info");
  p.allocateMemory();
  p.setDeviceMemoryInit(nullptr, nullptr);
  StepArrays s(d);
  s.velo = {-2.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 2.0f, 1.0f};
  p.executeCollision(s.record(0.01, 0.01));
  EXPECT_FLOAT_EQ(s.velo[0], 2.0f);
  EXPECT_NEAR(s.coord[0], 0.01f, 1e-6f);
  EXPECT_EQ(s.leak[0], 0);
  EXPECT_EQ(s.leak[1], 1);
}

// Every device model that writes stresses has the stress array: the solid
// types whatever their shear value, the fluid only with a viscosity.
TEST_F(ParticlesModule, StressArrayForEveryModelThatWritesStresses) {
  struct Case {
    int32_t type;
    double viscosity;  // value 3
    double shear;      // value 43
    bool stress;
  } cases[] = {
      {3, 0.0, 0.0, true},   {20, 0.0, 0.0, true}, {21, 0.0, 0.0, true},
      {27, 0.0, 0.0, true},  {41, 0.0, 0.0, true}, {55, 0.0, 0.0, true},
      {8, 1e-3, 0.0, true},  {8, 0.0, 0.0, false}, {8, 0.0, 5.0, true},
      {1, 0.0, 0.0, false},
  };
  for (const Case& c : cases) {
    Domain d;
    d.subs = {{4000, 3}};
    d.sphType = c.type;
    d.build();
    d.mat[2] = c.viscosity;
    d.mat[42] = c.shear;
    Particles p(d.record(), 0, 0, "gpu.info");
    p.allocateMemory();
    EXPECT_EQ(p.deviceStress() != nullptr, c.stress) << c.type << " " << c.viscosity;
  }
}

// Host arrays of an SPH step: a gas particle and two SPH particles of a type
// without a device model (no model touches the history or the pressure, the
// set-up's pressures stand). The densities and pressures come back at the
// SPH particles' positions, the reference
// densities at the array's start (first step only), the stress, and the
// first 15 history rows; the rest of the host arrays is left alone.
struct SphStepHost {
  std::vector<float> dens, pres, dens0, pres0, hist, stress, surface;
  SphStepHost(size_t n, size_t ns)
      : dens(n, -7.0f), pres(n, -7.0f), dens0(n, -7.0f), pres0(n, 0.0f), hist(17 * ns, -7.0f),
        stress(6 * ns, -7.0f), surface(4 * n, -7.0f) {}
  void bind(ParticlesPPCollisionParam& r) {
    r.dens = dens.data();
    r.pres = pres.data();
    r.dens0 = dens0.data();
    r.pres0 = pres0.data();
    r.hist = hist.data();
    r.stress = stress.data();
    r.cfdSphVec = surface.data();
  }
};

TEST_F(ParticlesModule, SphStepDownloadsAtTheSphPositions) {
  Domain d;
  d.subs = {{100, 1}, {4000, 2}};
  d.sphType = 1;
  d.build();
  d.mat[42] = 5.0;  // a shear value: the stress array exists
  d.coord = {1.0f, 1.0f, 1.0f, 0.1f, 5.0f, 5.0f, 1.5f, 0.1f, 8.0f, 5.0f, 1.5f, 0.1f};
  for (int k = 1; k <= 17; ++k)
    for (int i = 0; i < 2; ++i) d.hist.push_back(100.0f * k + i);
  for (int m = 0; m < 6; ++m)
    for (int i = 0; i < 2; ++i) d.stress.push_back(10.0f * m + i);
  d.pres = {3.0f, 4.0f};  // an initial stress of the set-up
  Particles p(d.record(), 0, 0, "gpu.info");
  p.allocateMemory();
  p.setDeviceMemoryInit(nullptr, nullptr);
  StepArrays s(d);
  SphStepHost h(3, 2);
  ParticlesPPCollisionParam r = s.record(1e-4, 1e-4);
  h.bind(r);
  p.executeCollision(r);
  ASSERT_FALSE(getPendingTermination());
  EXPECT_EQ(p.stepCounter(), 0);
  // Position 0 is the gas particle's: untouched.
  EXPECT_EQ(h.dens[0], -7.0f);
  EXPECT_EQ(h.pres[0], -7.0f);
  EXPECT_NE(h.dens[1], -7.0f);
  EXPECT_NE(h.dens[2], -7.0f);
  // No model changes the pressures: the set-up's come back.
  EXPECT_EQ(h.pres[1], 3.0f);
  EXPECT_EQ(h.pres[2], 4.0f);
  // The two particles are alone: their density is their own m 8/(pi h^3).
  EXPECT_FLOAT_EQ(h.dens[1], 8.0f / (3.14159265f * 0.4f * 0.4f * 0.4f));
  // Reference densities from the array's start, the step's densities.
  EXPECT_EQ(h.dens0[0], h.dens[1]);
  EXPECT_EQ(h.dens0[1], h.dens[2]);
  EXPECT_EQ(h.dens0[2], -7.0f);
  for (int k = 1; k <= 17; ++k)
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(h.hist[2 * (k - 1) + i], k <= 15 ? 100.0f * k + i : -7.0f) << k << " " << i;
  for (int m = 0; m < 6; ++m)
    for (int i = 0; i < 2; ++i) EXPECT_EQ(h.stress[2 * m + i], 10.0f * m + i) << m << " " << i;
  // The second step leaves the reference densities as they are.
  std::fill(h.dens0.begin(), h.dens0.end(), -5.0f);
  r = s.record(1e-4, 2e-4);
  h.bind(r);
  p.executeCollision(r);
  EXPECT_EQ(h.dens0, std::vector<float>(3, -5.0f));
}

// A run continued from a dump hands the module the step state it had: the
// step counter goes on from it, the reference densities of the whole run's
// first step stay, the latched flags and the largest radius are the dumped
// ones; once the module has stepped a second hand-over is ignored.
TEST_F(ParticlesModule, ContinuedRunStepsOnFromTheDumpedState) {
  Domain d;
  d.subs = {{100, 1}, {4000, 2}};
  d.sphType = 1;
  d.build();
  d.mat[42] = 5.0;
  d.coord = {1.0f, 1.0f, 1.0f, 0.1f, 5.0f, 5.0f, 1.5f, 0.1f, 8.0f, 5.0f, 1.5f, 0.1f};
  d.hist.assign(17 * 2, 0.0f);
  d.stress.assign(6 * 2, 0.0f);
  d.pres = {0.0f, 0.0f};
  Particles p(d.record(), 0, 0, "gpu.info");
  p.allocateMemory();
  p.setDeviceMemoryInit(nullptr, nullptr);
  ParticlesStepState dumped;
  dumped.step = 6;
  dumped.dynamicGrid = 0;
  dumped.activeGas = 0;
  dumped.activeParticles = 3;
  dumped.firstStep = 0;
  dumped.largestRadius = 0.25f;
  p.restoreStepState(dumped);
  StepArrays s(d);
  SphStepHost h(3, 2);
  std::fill(h.dens0.begin(), h.dens0.end(), -5.0f);
  ParticlesPPCollisionParam r = s.record(1e-4, 7e-4);
  h.bind(r);
  p.executeCollision(r);
  ASSERT_FALSE(getPendingTermination());
  EXPECT_EQ(p.stepCounter(), 7);
  EXPECT_FALSE(p.dynamicGrid());
  EXPECT_EQ(p.numActiveGas(), 0u);
  EXPECT_EQ(p.numActiveParticles(), 3u);
  EXPECT_EQ(h.dens0, std::vector<float>(3, -5.0f));
  const ParticlesStepState kept = p.stepState();
  EXPECT_EQ(kept.step, 7);
  EXPECT_EQ(kept.firstStep, 0);
  EXPECT_EQ(kept.largestRadius, 0.25f);
  // Stepped: a later hand-over leaves the module's own state.
  dumped.step = 100;
  p.restoreStepState(dumped);
  EXPECT_EQ(p.stepCounter(), 7);
}

// The host stress array holds six values per SPH particle (xx, yy, zz, xy,
// yz, zx), as the set-up, the sensors and the restart files read it; the
// device rows hold one component per row. A set-up stress reaches the
// device rows component by component, and the step hands it back in the
// host order, with three SPH particles after a soil particle.
TEST_F(ParticlesModule, SphStressKeepsTheHostOrderBothWays) {
  Domain d;
  d.subs = {{3000, 1}, {4000, 3}};
  d.sphType = 1;  // no device model: the set-up's stress stands
  d.build();
  d.mat[42] = 5.0;
  d.coord = {1.0f, 1.0f, 1.0f, 0.1f, 3.0f, 5.0f, 1.5f, 0.1f,
             5.0f, 5.0f, 1.5f, 0.1f, 8.0f, 5.0f, 1.5f, 0.1f};
  for (int i = 0; i < 3; ++i)
    for (int m = 0; m < 6; ++m) d.stress.push_back(10.0f * i + m + 1.0f);
  d.pres = {0.0f, 0.0f, 0.0f};
  Particles p(d.record(), 0, 0, "gpu.info");
  p.allocateMemory();
  p.setDeviceMemoryInit(nullptr, nullptr);
  ASSERT_NE(p.deviceStress(), nullptr);
  const std::vector<float> rows = read(p.deviceStress(), 18);
  for (int m = 0; m < 6; ++m)
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(rows[3 * m + i], 10.0f * i + m + 1.0f) << "component " << m << " particle " << i;
  StepArrays s(d);
  SphStepHost h(4, 3);
  ParticlesPPCollisionParam r = s.record(1e-4, 1e-4);
  h.bind(r);
  p.executeCollision(r);
  ASSERT_FALSE(getPendingTermination());
  EXPECT_EQ(h.stress, d.stress);
}

// Two SPH fluid sub parts of different materials after a soil particle (the
// SPH start is 1 and the second sub part starts at SPH index 2): each pair
// closes in, and each particle's density and linear-form pressure follow
// from its own pair, smoothing length and material row:
// rho = m (W(0) + W(r)), Delta = (W(0) + W(r')) / (W(0) + W(r)) - 1 with
// r' = r + |dv| dt (the pair a step back), p = p0 - K Delta - q, q = (Delta/dt) 0.12 sqrt(K rho0) size.
TEST_F(ParticlesModule, SphSubPartsOfTwoMaterialsEachTakeTheirOwnRow) {
  Domain d;
  d.subs = {{3000, 1}, {4000, 2}, {4000, 2}};
  d.build();
  for (int k = 0; k < 2; ++k) {
    d.isph[100 * k + 4] = 0;  // no shifting: a lone pair stays in play
    d.isph[100 * k] = k + 1;  // material 1, then material 2
  }
  const double rho0[2] = {1000.0, 800.0}, bulk[2] = {2.0e9, 1.0e9}, h[2] = {0.4, 0.5};
  const double gap[2] = {0.2, 0.3}, speed[2] = {1.0, 2.0}, p0[2] = {1.0e5, 2.0e5};
  for (int k = 0; k < 2; ++k) {
    d.mat[200 * k + 0] = rho0[k];
    d.mat[200 * k + 1] = bulk[k];
    d.mat[200 * k + 2] = 0.0;      // no viscosity
    d.mat[200 * k + 3] = -1.0e12;  // p_min
  }
  d.coord = {1.0f, 1.0f, 1.0f, 0.1f};
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (float v : {3.0f + 3.0f * k + float(j * gap[k]), 5.0f, 1.5f, 0.1f}) d.coord.push_back(v);
  d.pres = {float(p0[0]), float(p0[0]), float(p0[1]), float(p0[1])};
  Particles p(d.record(), 0, 0, "gpu.info");
  p.allocateMemory();
  p.setDeviceMemoryInit(nullptr, nullptr);
  StepArrays s(d);
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j) s.velo[4 * (1 + 2 * k + j)] = float(j == 0 ? speed[k] : -speed[k]);
  SphStepHost host(5, 4);
  const double dt = 1e-3;
  ParticlesPPCollisionParam r = s.record(dt, dt);
  host.bind(r);
  p.executeCollision(r);
  ASSERT_FALSE(getPendingTermination());
  const double pi = 3.14159265358979;
  const auto W = [pi](double dist, double hh) {
    const double q = dist / hh, c = 8.0 / (pi * hh * hh * hh);
    return q < 0.5 ? c * (1.0 - 6.0 * q * q + 6.0 * q * q * q) : 2.0 * c * std::pow(1.0 - q, 3);
  };
  for (int k = 0; k < 2; ++k) {
    const double rho = W(0.0, h[k]) + W(gap[k], h[k]);
    const double delta = (W(0.0, h[k]) + W(gap[k] + 2.0 * speed[k] * dt, h[k])) / rho - 1.0;
    const double q = delta / dt * 0.12 * std::sqrt(bulk[k] * rho0[k]) * 0.1;
    const double pressure = p0[k] - bulk[k] * delta - q;
    for (int j = 0; j < 2; ++j) {
      const int at = 1 + 2 * k + j;
      EXPECT_NEAR(host.dens[at], rho, 1e-5 * rho) << "sub part " << k << " particle " << j;
      EXPECT_NEAR(host.pres[at], pressure, 1e-3 * std::fabs(pressure - p0[k]))
          << "sub part " << k << " particle " << j;
    }
  }
  EXPECT_EQ(host.dens[0], -7.0f);  // the soil particle's entry
}

// The surface data on request: 4 floats per SPH particle at the SPH
// particles' positions of the output array; lone particles are no surface
// particles (zeros). Without SPH particles nothing is written.
TEST_F(ParticlesModule, SurfaceCalculationWritesAtTheSphStart) {
  for (bool sph : {true, false}) {
    Domain d;
    d.subs = sph ? std::vector<Domain::Sub>{{100, 1}, {4000, 2}}
                 : std::vector<Domain::Sub>{{100, 3}};
    d.build();
    d.coord = {1.0f, 1.0f, 1.0f, 0.1f, 5.0f, 5.0f, 1.5f, 0.1f, 8.0f, 5.0f, 1.5f, 0.1f};
    Particles p(d.record(), 0, 0, "gpu.info");
    p.allocateMemory();
    p.setDeviceMemoryInit(nullptr, nullptr);
    std::vector<float> out(12, -7.0f);
    p.executeSurfaceCalculation(out.data());
    ASSERT_FALSE(getPendingTermination());
    for (int i = 0; i < 12; ++i) EXPECT_EQ(out[i], sph && i >= 4 ? 0.0f : -7.0f) << sph << i;
  }
}

// The surface data with the automatic calculation on or off: the step
// writes it itself when on; the request writes it when off, and when on only
// before the first step (t = 0). Lone SPH particles get zeros, the gas
// particle's entry is never touched.
TEST_F(ParticlesModule, AutomaticSurfaceAgainstTheRequest) {
  struct Case {
    int automatic;
    bool stepFirst;      // a step at t > 0 before the request
    bool stepWrites;     // the step fills the output array
    bool requestWrites;  // the request then fills it
  } cases[] = {{1, false, false, true}, {1, true, true, false},
               {0, false, false, true}, {0, true, false, true}};
  for (const Case& c : cases) {
    Domain d;
    d.subs = {{100, 1}, {4000, 2}};
    d.build();
    d.coord = {1.0f, 1.0f, 1.0f, 0.1f, 5.0f, 5.0f, 1.5f, 0.1f, 8.0f, 5.0f, 1.5f, 0.1f};
    Particles p(d.record(), 0, 0, "gpu.info");
    p.allocateMemory();
    p.setDeviceMemoryInit(nullptr, nullptr);
    p.setAutoSurfaceCalculation(c.automatic, 1);
    const std::string what = "automatic " + std::to_string(c.automatic) +
                             (c.stepFirst ? " after a step" : " before the first step");
    if (c.stepFirst) {
      StepArrays s(d);
      SphStepHost h(3, 2);
      ParticlesPPCollisionParam r = s.record(1e-4, 1e-4);
      h.bind(r);
      p.executeCollision(r);
      ASSERT_FALSE(getPendingTermination());
      for (int i = 0; i < 12; ++i)
        EXPECT_EQ(h.surface[i], c.stepWrites && i >= 4 ? 0.0f : -7.0f) << what << " " << i;
    }
    std::vector<float> out(12, -7.0f);
    p.executeSurfaceCalculation(out.data());
    for (int i = 0; i < 12; ++i)
      EXPECT_EQ(out[i], c.requestWrites && i >= 4 ? 0.0f : -7.0f) << what << " " << i;
  }
}

// ---- Timing rows and injected faults ---------------------------------------------------

// Tests that read the module's rows and reports in "gpu.info" of a scratch
// folder.
class ParticlesStep : public gpu_test::GpuLayerTest {
 protected:
  // Air particles 0 and 1 heading for each other and a soil particle, so
  // that the step runs the mixed velocity kernel.
  static Domain mixed() {
    Domain d;
    d.subs = {{100, 2}, {3000, 1}};
    d.build();
    d.coord = {4.95f, 5.0f, 1.5f, 0.1f, 5.1f, 5.0f, 1.5f, 0.1f, 2.0f, 2.0f, 1.5f, 0.1f};
    return d;
  }
  // One step of the mixed domain with the launch `after` clean launches
  // refused: the module is released before the fault can outlive it.
  void stepWithLaunchFault(int after) {
    Domain d = mixed();
    Particles p(d.record(), 0, 0, path("gpu.info").string());
    p.allocateMemory();
    p.setDeviceMemoryInit(nullptr, nullptr);
    StepArrays s(d);
    s.velo = {1.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    hostdev::fail_next_launch(cudaErrorInvalidConfiguration, after);
    p.executeCollision(s.record(1e-3, 1e-3));
  }
  static std::vector<std::string> labels_of(const std::string& text) {
    std::vector<std::string> labels;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string label;
      if (words >> label) labels.push_back(label);
    }
    return labels;
  }
};

TEST_F(ParticlesStep, TimerRowsOnlyAboveZero) {
  Domain d = mixed();
  Particles p(d.record(), 0, 0, path("gpu.info").string());
  p.allocateMemory();
  p.setDeviceMemoryInit(nullptr, nullptr);
  const float before = p.getTimerTotal();  // the first upload runs under "update"
  StepArrays s(d);
  p.executeCollision(s.record(1e-3, 1e-3));
  EXPECT_GT(p.getTimerTotal(), before);
  std::filesystem::remove(path("gpu.info"));
  p.printTimerResult();
  const std::vector<std::string> rows = labels_of(log());
  // The dynamic grid and the flow run under the "setup" stopwatches; no SPH
  // or structure stage ran.
  EXPECT_THAT(rows, ::testing::Contains("setup"));
  EXPECT_THAT(rows, ::testing::Contains("update"));
  for (const char* never : {"dyngrid", "flow", "sph", "structure"})
    EXPECT_THAT(rows, ::testing::Not(::testing::Contains(never))) << never;
  const std::vector<std::string> order = {"setup", "collision", "velocity", "update"};
  std::vector<std::string> seen;
  for (const std::string& r : rows)
    if (std::find(order.begin(), order.end(), r) != order.end()) seen.push_back(r);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end(), [&](const auto& x, const auto& y) {
    return std::find(order.begin(), order.end(), x) < std::find(order.begin(), order.end(), y);
  }));
  EXPECT_EQ(seen.size(), rows.size());
}

TEST_F(ParticlesStep, StructureContactRowsFollowTheModuleRows) {
  // With the structure flag the contact's four rows follow the module's,
  // "ps ascii" only with debug flag 8; without it no contact row.
  struct Case {
    int32_t structure;
    int bits;
    std::vector<std::string> contactRows;
  };
  const std::vector<Case> cases = {
      {1, 0, {"sort", "broad", "fine", "force"}},
      {1, 8, {"sort", "broad", "fine", "force", "ascii"}},
      {0, 8, {}},
  };
  for (const Case& c : cases) {
    debug_flags::setBits(c.bits);
    Domain d = mixed();
    float pair[2] = {0.0f, 1e6f};
    ParticlesInitParam r = d.record();
    r.domainSetting = c.structure;
    r.numPolygons = r.numFaces = 2;
    r.numNodes = 6;
    r.pairReals = pair;
    Particles p(r, 0, 0, path("gpu.info").string());
    ASSERT_EQ(p.structureContact() != nullptr, c.structure != 0);
    std::filesystem::remove(path("gpu.info"));
    p.printTimerResult();
    std::vector<std::string> rows;
    std::istringstream in(log());
    std::string line, first, second;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      if (words >> first && first == "ps" && words >> second) rows.push_back(second);
    }
    EXPECT_EQ(rows, c.contactRows) << c.structure << " " << c.bits;
  }
  debug_flags::setBits(0);
}

TEST_F(ParticlesStep, VelocityLaunchFaultEndsTheRunNamingTheKernel) {
  // The launch of the step that is the velocity kernel, found by refusing
  // one launch after another.
  expect_kernel_fault_ends_run([&](int after) { stepWithLaunchFault(after); }, 40,
                               "kernel_vel_mix", "cuda_src/kernel_particles");
}

TEST_F(ParticlesStep, AllocationFaultEndsTheRunWithItsReport) {
  Domain d = mixed();
  EXPECT_EXIT(
      {
        redirect_screen(path("screen"));
        omp_set_num_threads(1);
        Particles p(d.record(), 0, 0, path("gpu.info").string());
        hostdev::fail_next_calls(cudaErrorMemoryAllocation, 1, 0);
        p.allocateMemory();
        checkCUDAError();
        std::_Exit(7);
      },
      testing::ExitedWithCode(1), "");
  const std::string text = log();
  EXPECT_NE(text.find("[ CUDA MEMORY ALLOCATION ERROR ]"), std::string::npos) << text;
  EXPECT_NE(text.find("[src/particles]"), std::string::npos) << text;
}

}  // namespace
