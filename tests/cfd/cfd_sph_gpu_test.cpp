// The GPU gas module's coupling to the SPH particles on the host device: the
// blocked-cell kernels against the CPU routine in each thick-structure mode,
// the pressure coupling's probe cases, a flat face under uniform pressure
// against the CPU path, the work returned to the gas of every structural
// step between gas steps, and the force smoothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "cfd.h"
#include "cfd_sph_gpu_support.h"
#include "cfd_sph_support.h"
#include "device/host_runtime.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_api_test_support.h"
#include "gpu/kernel_cfd_sph.h"
#include "gpu/kernel_radixsort.h"
#include "gpu/module_params.h"
#include "particles/sph/particle_sph_surface.h"

using namespace cfd_sph_test;

namespace {

class CfdSphGpu : public ::testing::Test {
 protected:
  void SetUp() override { gpu_test::reset_layer(1); }
  void TearDown() override { gpu_test::reset_layer(1); }
};

}  // namespace

// The blocked-cell kernels mark what the CPU routine marks, in every mode,
// from the same codes (mode 2 opening a structure cell under a particle).
TEST_F(CfdSphGpu, BlockedCellsAsOnTheCpu) {
  for (int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    Gas g(8, 1.0f, mode);
    Cloud c = cell_block();
    g.block[g.cell(4, 4, 4)] = 2;
    g.block[g.cell(6, 4, 4)] = 2;
    CFDGridParams grid{};
    grid.xmax = grid.ymax = grid.zmax = 8.0f;
    grid.dx = grid.dy = grid.dz = 1.0f;
    grid.nx = grid.ny = grid.nz = 8;
    grid.thick = mode;
    grid.n = 512;
    DeviceCloud d(c, std::vector<float>(4 * c.size(), 0.0f));
    int32_t* block = device_copy(g.block.data(), 512);
    kernelCFDSPHMarkBlockedCellsPart1(d.state, d.position, block, grid, d.np, nullptr);
    kernelCFDSPHMarkBlockedCellsPart2(block, grid, nullptr);
    cudaDeviceSynchronize();
    const std::vector<int32_t> gpu = host_copy(block, 512);
    cudaFree(block);
    step_cover(g, c);
    EXPECT_EQ(gpu, g.block);
  }
}

// Probe cases of one particle: the first open probe ends the march, blocked
// cells and cells outside are skipped, all blocked gives nothing, a weight of
// 2.5 or more gives nothing, the orientation factor is 1.074457 along an axis
// and 0.974457 at 22.5 degrees, and moving against its normal the particle
// takes energy from the gas.
TEST_F(CfdSphGpu, CouplingProbeCases) {
  const float s22 = std::sin(float(M_PI) / 8.0f), c22 = std::cos(float(M_PI) / 8.0f);
  struct Case {
    const char* name;
    float normal[4];
    std::vector<int32_t> codes;  // cells x = 1..8 of the row (j, k) = (1, 1)
    float speed;                 // velocity along x
    float applied;               // expected surface pressure
  } cases[] = {
      {"first probe open", {1, 0, 0, 1}, {1, 0, 0, 0, 0, 0, 0, 0}, 0.0f, 1.074457f * 2.0f},
      {"blocked looked through", {1, 0, 0, 1}, {1, 2, 2, 0, 0, 0, 0, 0}, 0.0f, 1.074457f * 4.0f},
      {"all probes blocked", {1, 0, 0, 1}, {2, 2, 2, 2, 2, 2, 2, 2}, 0.0f, 0.0f},
      {"interior weight", {1, 0, 0, 2.5f}, {1, 0, 0, 0, 0, 0, 0, 0}, 0.0f, 0.0f},
      {"22.5 degrees", {c22, s22, 0, 1}, {1, 0, 0, 0, 0, 0, 0, 0}, 0.0f, 0.974457f * 2.0f},
      {"moving away", {1, 0, 0, 1}, {1, 0, 0, 0, 0, 0, 0, 0}, -5.0f, 1.074457f * 2.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Gas g(8, 1.0f);
    g.rdata[cfd::rdata::kGasStepSize - 1] = 1e-3f;
    for (int i = 1; i <= 8; ++i) {
      g.block[g.cell(i, 1, 1)] = k.codes[i - 1];
      g.pres[g.cell(i, 1, 1)] = float(i);
    }
    Cloud c;
    c.add(0.5f, 0.5f, 0.5f, 1.0f);
    as_sph(c);
    c.velo[0] = k.speed;
    DeviceCloud d(c, std::vector<float>(k.normal, k.normal + 4));
    Module m(g, c, d);
    m.pressure(g, c, 1e-5f);
    EXPECT_NEAR(c.surfpres[0], k.applied, 1e-6f);
    const float a = std::fmin(1.5f, k.normal[3]);
    EXPECT_NEAR(c.force[0], -k.normal[0] * a * k.applied, 1e-5f);
    const std::vector<float> e = host_copy(d.energy, 1);
    if (k.speed < 0.0f)
      EXPECT_LT(e[0], 0.0f);
    else
      EXPECT_EQ(e[0], 0.0f);
    // The energy reaches the pressure cell's buffer, on the host as well.
    if (k.speed < 0.0f) EXPECT_FLOAT_EQ(g.ebuf[g.cell(2, 1, 1)], e[0]);
  }
}

// A normal a rounding longer than 1 along an axis: the orientation factor
// stays finite (the acos argument is clamped) and the force with it.
TEST_F(CfdSphGpu, NormalAboveOneStaysFinite) {
  Gas g(8, 1.0f);
  g.block[0] = 1;
  std::fill(g.pres.begin(), g.pres.end(), 3.0f);
  Cloud c;
  c.add(0.5f, 0.5f, 0.5f, 1.0f);
  as_sph(c);
  c.velo[0] = 1.0f;
  const float longer = std::nextafter(1.0f, 2.0f);
  DeviceCloud d(c, {longer, 0, 0, 1});
  Module m(g, c, d);
  m.pressure(g, c, 1e-5f);
  EXPECT_TRUE(std::isfinite(c.force[0]));
  EXPECT_NEAR(c.surfpres[0], 1.074457f * 3.0f, 1e-5f);
  for (float e : g.ebuf) EXPECT_TRUE(std::isfinite(e));
}

// The work of two structural steps before the next gas step both reach the
// energy buffer: the second upload carries the first step's energy.
TEST_F(CfdSphGpu, WorkOfEveryStepReachesTheBuffer) {
  Gas g(8, 1.0f);
  g.rdata[cfd::rdata::kGasStepSize - 1] = 1e-3f;
  g.block[0] = 1;
  std::fill(g.pres.begin(), g.pres.end(), 2.0f);
  Cloud c;
  c.add(0.5f, 0.5f, 0.5f, 1.0f);
  as_sph(c);
  c.velo[0] = 4.0f;
  DeviceCloud d(c, {1, 0, 0, 1});
  Module m(g, c, d);
  m.pressure(g, c, 1e-5f);
  const float once = g.ebuf[g.cell(2, 1, 1)];
  m.pressure(g, c, 1e-5f);
  EXPECT_GT(once, 0.0f);
  EXPECT_FLOAT_EQ(g.ebuf[g.cell(2, 1, 1)], 2.0f * once);
}

// Smoothing on the device: a particle of weight exactly 0.6 is smoothed
// (it takes force from a faster neighbour) but is no neighbour of anyone;
// a particle without neighbours keeps its force.
TEST_F(CfdSphGpu, SmoothingNeighbours) {
  Gas g(8, 1.0f);
  g.rdata[cfd::rdata::kSphMeanSize - 1] = 0.5f;
  Cloud c;
  c.add(2.5f, 2.5f, 2.5f, 0.5f);  // weight 0.6, slower
  c.add(3.0f, 2.5f, 2.5f, 0.5f);  // weight 1.0, pushed harder
  c.add(6.5f, 6.5f, 6.5f, 0.5f);  // alone
  as_sph(c);
  // Open cells at pressure 1; the first probe of particle 1 (z = 3) meets 2.
  std::fill(g.pres.begin(), g.pres.end(), 1.0f);
  g.pres[g.cell(4, 3, 4)] = 2.0f;
  DeviceCloud d(c, {0, 0, 1, 0.6f, 0, 0, 1, 1.0f, 0, 0, 1, 1.0f});
  Module m(g, c, d);
  m.pressure(g, c, 1e-3f);
  const float P = 1.074457f;
  const float raw0 = -0.6f * 0.25f * P, raw1 = -1.0f * 0.25f * 2.0f * P;
  // Particle 0 is not hashed: particle 1 has no neighbour and keeps its force;
  // particle 0 sees particle 1 move faster along its normal, but particle 1's
  // weight sum is 0, so it takes nothing from it and keeps its force too.
  EXPECT_FLOAT_EQ(c.force[6], raw1);
  EXPECT_FLOAT_EQ(c.force[2], raw0);
  EXPECT_FLOAT_EQ(c.force[10], -0.25f * P);
  const std::vector<float> w = host_copy(d.weights, 3);
  EXPECT_GT(w[0], 0.0f);
  EXPECT_EQ(w[1], 0.0f);
  EXPECT_EQ(w[2], 0.0f);
}

// A flat face at uniform pressure p on the device with the particle
// module's weights: each face particle away from the edges carries
// f(theta) p min(1.5, w) h^2 n (its area rule), the face interior's total is
// that rule's p A within 5 %, in-plane below 1 %, and per particle it lies
// within 10 % of the CPU path's force.
TEST_F(CfdSphGpu, FlatFaceAgainstTheCpuPath) {
  const int m = 10;
  const float h = 0.1f, p0 = 1e5f;
  Gas g(12, 0.25f);
  Cloud c = lattice(m, h, 1.05f);
  init_cover(g, c);
  std::fill(g.pres.begin(), g.pres.end(), p0);
  Cloud cpu = c;
  Surface s;
  s.update(g, cpu);
  couple(g, cpu, s);
  const std::vector<float> weights = module_surface(c);
  DeviceCloud d(c, weights);
  Module mod(g, c, d);
  mod.pressure(g, c, 1e-6f);
  double fz = 0.0, fx = 0.0, fy = 0.0, rule = 0.0;
  for (int64_t q = 0; q < c.size(); ++q) {
    const int i = int(q % m), j = int(q / m % m);
    if (q / (m * m) != m - 1 || std::min({i, j, m - 1 - i, m - 1 - j}) < 2) continue;
    fx += c.force[4 * q], fy += c.force[4 * q + 1], fz += c.force[4 * q + 2];
    const float* nu = &weights[4 * q];
    const double theta = std::acos(std::fmin(1.0, std::max({std::fabs(nu[0]), std::fabs(nu[1]),
                                                             std::fabs(nu[2])})));
    const double factor = 1.024457 + 0.05 * std::cos(4.0 * std::fmin(0.7854, 2.0 * theta));
    rule += nu[2] * factor * p0 * std::fmin(1.5, nu[3]) * h * h;
    EXPECT_NEAR(c.force[4 * q + 2], cpu.force[4 * q + 2], 0.1 * std::fabs(cpu.force[4 * q + 2]))
        << q;
  }
  const double area = 36.0 * h * h;
  // The smoothing moves force between particles of unequal loads.
  EXPECT_NEAR(-fz, rule, 0.05 * rule);
  EXPECT_NEAR(-fz, 1.074457 * p0 * area, 0.05 * 1.074457 * p0 * area);
  EXPECT_LT(std::hypot(fx, fy), 0.01 * std::fabs(fz));
}
