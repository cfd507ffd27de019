// The particle module's structure step on the host device: the sort again
// after the structure contact moved particles lists every particle in its
// own cell only (a cell the structure step emptied lists nobody), and a
// module built with the structure flag owns its contact module.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "device/device_test_support.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_error.h"
#include "gpu/particles.h"
#include "particle_step_arrays.h"

namespace {

class ParticlesStructureStep : public HostDeviceTest {
 protected:
  void SetUp() override {
    HostDeviceTest::SetUp();
    gpu_api::resetForTesting();
    setPendingTermination(false);
    debug_flags::setBits(0);
    setGPUFilePath("");
  }
  void TearDown() override {
    EXPECT_FALSE(getPendingTermination());
    setPendingTermination(false);
    gpu_api::resetForTesting();
    HostDeviceTest::TearDown();
  }
};

// Air particles of radius 0.5 in the box [0, 10] x [0, 10] x [0, 3].
struct AirDomain : ParticleStepArrays {
  std::vector<int32_t> ipart;
  std::vector<float> xi;
  float box[6] = {0, 0, 0, 10, 10, 3};
  int32_t faces[6] = {1, 1, 1, 1, 1, 1};
  float pair[2] = {0.0f, 1e6f};

  explicit AirDomain(const std::vector<std::array<float, 3>>& at) {
    const int32_t n = static_cast<int32_t>(at.size());
    ipart.assign(10, 0);
    ipart[0] = 100;
    ipart[1] = n;
    leak.assign(n, 0);
    for (const auto& x : at)
      for (float v : {x[0], x[1], x[2], 0.5f}) coord.push_back(v);
    xi.assign(n, 0.0f);
    velo.assign(4 * n, 0.0f);
    for (int32_t i = 0; i < n; ++i) velo[4 * i + 3] = 1.0f;
    force.assign(4 * n, 0.0f);
    mass.assign(n, 1.0f);
    vthermal.assign(n, 0.0f);
    eint.assign(n, 0.0f);
  }
  ParticlesInitParam init(int32_t structure, int32_t polygons) {
    ParticlesInitParam r{};
    r.domainSetting = structure;
    r.numParticles = static_cast<int32_t>(leak.size());
    r.domainLevel = 4;
    r.numPolygons = polygons;
    r.numFaces = polygons;
    r.numNodes = 3 * polygons;
    r.domainReal = 1.0f;
    r.smallReals = box;
    r.smallInts = faces;
    r.domainCountSum = 1;
    r.ipart = ipart.data();
    r.leak = leak.data();
    r.coord = coord.data();
    r.xi = xi.data();
    r.pairReals = pair;
    return r;
  }
};

template <class T>
std::vector<T> read(const T* device, uint64_t n) {
  std::vector<T> v(n);
  EXPECT_EQ(cudaMemcpy(v.data(), device, n * sizeof(T), cudaMemcpyDeviceToHost), cudaSuccess);
  return v;
}

TEST_F(ParticlesStructureStep, SortAfterTheStructureStepClearsTheFirstRanges) {
  // Particle 0 alone in its cell, particles 1 and 2 together in another;
  // 200 inactive particles give the grid its cell budget.
  std::vector<std::array<float, 3>> at = {{2.5f, 0.5f, 0.5f}, {5.5f, 5.5f, 1.5f},
                                          {5.6f, 5.5f, 1.5f}};
  at.resize(203, std::array<float, 3>{9.5f, 9.5f, 2.5f});
  AirDomain d(at);
  for (size_t i = 3; i < at.size(); ++i) d.leak[i] = 2;
  Particles p(d.init(0, 0), 0, 0, "gpu.info");
  p.allocateMemory();
  p.setDeviceMemoryInit(nullptr, nullptr);
  p.executeCollision(d.record(1e-3, 1e-3));
  ASSERT_FALSE(getPendingTermination());
  // The structure step moved particle 0 into the cell of the other two.
  const float4 moved{5.4f, 5.5f, 1.5f, 0.5f};
  ASSERT_EQ(cudaMemcpy(const_cast<float4*>(p.deviceCoordinates()), &moved, sizeof(float4),
                       cudaMemcpyHostToDevice),
            cudaSuccess);
  p.resortAfterStructure(d.record(1e-3, 2e-3));
  const ParticlesParams& g = p.hostParams();
  const auto key = [&g](float x, float y, float z) {
    const uint32_t cx = static_cast<uint32_t>(std::floor((x - g.gridMin.x) / g.cellSize.x));
    const uint32_t cy = static_cast<uint32_t>(std::floor((y - g.gridMin.y) / g.cellSize.y));
    const uint32_t cz = static_cast<uint32_t>(std::floor((z - g.gridMin.z) / g.cellSize.z));
    return (cz * g.cells.y + cy) * g.cells.x + cx;
  };
  const std::vector<uint32_t> start = read(p.deviceCellStart(), p.cellArrayEntries());
  const std::vector<uint32_t> end = read(p.deviceCellEnd(), p.cellArrayEntries());
  const uint32_t emptied = key(2.5f, 0.5f, 0.5f), full = key(5.5f, 5.5f, 1.5f);
  ASSERT_NE(emptied, full);
  EXPECT_EQ(end[emptied] - start[emptied], 0u);
  EXPECT_EQ(start[full], 0u);
  EXPECT_EQ(end[full], 3u);
  const uint64_t cells = uint64_t{g.cells.x} * g.cells.y * g.cells.z;
  ASSERT_LE(cells + 2, start.size());
  uint64_t listed = 0;
  for (uint64_t c = 0; c < cells; ++c) listed += end[c] - start[c];
  EXPECT_EQ(listed, 3u);
  // The work positions follow the new order.
  const std::vector<float4> work = read(p.deviceWorkPositions(), 3);
  for (const float4& w : work) EXPECT_EQ(key(w.x, w.y, w.z), full);
}

TEST_F(ParticlesStructureStep, StructureFlagCreatesTheContactModule) {
  AirDomain d({{2.5f, 0.5f, 0.5f}});
  Particles with(d.init(1, 2), 0, 0, "gpu.info");
  ASSERT_NE(with.structureContact(), nullptr);
  EXPECT_EQ(with.structureContact()->cellLimit(), 20u);
  EXPECT_FLOAT_EQ(with.structureContact()->penaltyModulus(), 1e6f);
  EXPECT_EQ(with.structureContact()->impulseCount(), 1u);
  Particles without(d.init(0, 2), 0, 0, "gpu.info");
  EXPECT_EQ(without.structureContact(), nullptr);
}

}  // namespace
