// The per-cell bodies of the GPU gas kernels on small hand-made grids, and
// the module's grids and memory prediction from hand-made records: the
// limiter, the velocity update at the domain faces, the trapped gas and the
// buffers, detonation and afterburn, the equation of state's branches, the
// viscosity, the smoothing, the coupling grid and the prediction.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "cfd.h"
#include "cfd/cfd_records.h"
#include "gpu/cfd_kernel_bodies.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_api_test_support.h"

namespace {

using namespace cfd;

CFDGridParams grid_of(uint32_t nx, uint32_t ny, uint32_t nz, float h = 1.0f, int32_t code = 1) {
  CFDGridParams g{};
  g.nx = nx, g.ny = ny, g.nz = nz;
  g.dx = g.dy = g.dz = h;
  g.xmax = h * nx, g.ymax = h * ny, g.zmax = h * nz;
  for (int32_t& b : g.bc) b = code;
  g.n = nx * ny * nz;
  return g;
}

CFDGasParams air() {
  CFDGasParams gas{};
  gas.p0 = 1e5f, gas.rho0 = 1.2f, gas.c0 = 340.0f, gas.rhoE = 1630.0f, gas.D = 6930.0f;
  return gas;
}

TEST(CfdGpuBodies, FluxFactors) {
  const CFDGridParams g = grid_of(3, 1, 1);
  std::vector<float> sf(6 * 3);
  // A cell of zero density: 5 on its open faces.
  std::vector<float> rho = {1.0f, 0.0f, 1.0f};
  std::vector<int32_t> block = {0, 0, 0};
  flux_sf_body(g, cell_at(g, 1, 0, 0), rho.data(), sf.data(), block.data());
  for (int m = 0; m < 6; ++m) EXPECT_EQ(sf[1 + 3 * m], 5.0f) << m;
  // A blocked neighbour closes its face; a blocked cell closes all six.
  block = {2, 0, 0};
  flux_sf_body(g, cell_at(g, 1, 0, 0), rho.data(), sf.data(), block.data());
  EXPECT_EQ(sf[1 + 3 * 0], 0.0f);
  EXPECT_EQ(sf[1 + 3 * 1], 5.0f);
  flux_sf_body(g, cell_at(g, 0, 0, 0), rho.data(), sf.data(), block.data());
  for (int m = 0; m < 6; ++m) EXPECT_EQ(sf[0 + 3 * m], 0.0f);
  // A smooth rise: (rho -+ s) / rho with s a quarter of the difference.
  rho = {1.0f, 2.0f, 3.0f};
  block = {0, 0, 0};
  flux_sf_body(g, cell_at(g, 1, 0, 0), rho.data(), sf.data(), block.data());
  EXPECT_FLOAT_EQ(sf[1], 1.5f / 2.0f);
  EXPECT_FLOAT_EQ(sf[1 + 3], 2.5f / 2.0f);
}

// Velocity of one cell of a row: with p = 2e5 beside the ambient 1e5.
struct Row {
  CFDGridParams g;
  CFDGasParams gas = air();
  std::vector<float> rho, p, e, w, eta;
  std::vector<float4> v;
  std::vector<int32_t> block;
  explicit Row(uint32_t n, int32_t code) : g(grid_of(n, 1, 1, 1.0f, code)) {
    rho.assign(n, 1.2f), p.assign(n, 1e5f), e.assign(n, 2.5e5f), w.assign(n, 0.4f);
    eta.assign(n, 0.0f), v.assign(n, float4{0, 0, 0, 0}), block.assign(n, 0);
  }
  void velocity(uint32_t i, float dt) {
    velocity_body(g, gas, cell_at(g, i, 0, 0), rho.data(), p.data(), v.data(), e.data(), w.data(),
                  eta.data(), block.data(), dt);
  }
};

TEST(CfdGpuBodies, VelocityAtTheDomainFaces) {
  // A one-cell row: the cell is both neighbours, no acceleration along y
  // and z (walls) and none along x at a wall either.
  Row one(1, 1);
  one.v[0] = float4{1.0f, 2.0f, 3.0f, 0.0f};
  one.velocity(0, 1e-3f);
  EXPECT_EQ(one.v[0].x, 1.0f);
  EXPECT_EQ(one.v[0].y, 2.0f);
  EXPECT_EQ(one.v[0].z, 3.0f);
  // Open faces: inflow is damped by 0.99 per step, outflow never.
  Row open(2, 0);
  open.v[0].x = 10.0f;   // into the domain at its x- face
  open.v[1].x = -10.0f;  // into the domain at its x+ face
  Row undamped = open;
  open.velocity(0, 0.0f);
  open.velocity(1, 0.0f);
  EXPECT_FLOAT_EQ(open.v[0].x, static_cast<float>(0.99 * 10.0));
  EXPECT_FLOAT_EQ(open.v[1].x, static_cast<float>(-0.99 * 10.0));
  undamped.v[0].x = -10.0f, undamped.v[1].x = 10.0f;  // outflow
  undamped.velocity(0, 0.0f);
  undamped.velocity(1, 0.0f);
  EXPECT_EQ(undamped.v[0].x, -10.0f);
  EXPECT_EQ(undamped.v[1].x, 10.0f);
  // Fixed pressure at the x- face: p0 against the cell's neighbour.
  Row fixed(2, 2);
  fixed.p[1] = 3e5f;
  fixed.velocity(0, 1e-3f);
  EXPECT_FLOAT_EQ(fixed.v[0].x, (1e5f - 3e5f) * 0.5f / 1.2f * 1e-3f);
  // A blocked cell stops and keeps its kinetic energy as internal energy.
  Row blocked(2, 1);
  blocked.block[0] = 2;
  blocked.v[0] = float4{3.0f, 0.0f, 4.0f, 0.0f};
  blocked.velocity(0, 1e-3f);
  EXPECT_EQ(blocked.v[0].x, 0.0f);
  EXPECT_FLOAT_EQ(blocked.e[0], 2.5e5f + 0.5f * 1.2f * 25.0f);
  // Not a number becomes rest.
  Row bad(2, 1);
  bad.p[1] = NAN;
  bad.velocity(0, 1e-3f);
  EXPECT_EQ(bad.v[0].x, 0.0f);
}

// A dense product cell moving along x and pushed along y: the anisotropy
// factor 0.3 r^4 + 0.7 (r = 0 for y) slows the push, and the kinetic energy
// the push would have given stays in the cell, so internal plus kinetic
// energy is what the full push gives. Along x (r = 1) nothing changes.
TEST(CfdGpuBodies, AnisotropyKeepsTheWithheldWorkAsInternalEnergy) {
  const CFDGridParams g = grid_of(1, 3, 1);
  const CFDGasParams gas = air();
  std::vector<float> rho(3, 100.0f), p = {3e5f, 2e5f, 1e5f}, e(3, 1e6f), w(3, 0.3f),
      eta(3, 0.5f);
  std::vector<float4> v(3, float4{10.0f, 0.0f, 0.0f, 0.0f});
  std::vector<int32_t> block(3, 0);
  const float dt = 1e-3f;
  velocity_body(g, gas, cell_at(g, 0, 1, 0), rho.data(), p.data(), v.data(), e.data(), w.data(),
                eta.data(), block.data(), dt);
  const float full = (3e5f - 1e5f) * 0.5f / (100.0f * 1.0f) * dt;  // 1 m/s
  EXPECT_EQ(v[1].x, 10.0f);
  EXPECT_FLOAT_EQ(v[1].y, 0.7f * full);
  const double total = double(e[1]) + 0.5 * 100.0 * (double(v[1].x) * v[1].x +
                                                     double(v[1].y) * v[1].y);
  EXPECT_NEAR(total, 1e6 + 0.5 * 100.0 * (100.0 + double(full) * full), 1e-6 * 1e6);
  EXPECT_GT(e[1], 1e6f);
  // Light gas (rho below ten ambient densities): the full push, no energy added.
  std::vector<float> light(3, 1.2f);
  std::vector<float> e2(3, 1e6f);
  std::vector<float4> v2(3, float4{10.0f, 0.0f, 0.0f, 0.0f});
  velocity_body(g, gas, cell_at(g, 0, 1, 0), light.data(), p.data(), v2.data(), e2.data(),
                w.data(), eta.data(), block.data(), dt);
  EXPECT_FLOAT_EQ(v2[1].y, (3e5f - 1e5f) * 0.5f / 1.2f * dt);
  EXPECT_EQ(e2[1], 1e6f);
}

// Uniform flow along x through a row of two cells with open faces: what
// the outflow account books at each domain face is the gas's total enthalpy
// (kinetic and internal energy and the work p V that pushes it across),
// leaving at the x+ face, entering at the x- face.
TEST(CfdGpuBodies, OpenFaceOutflowCarriesTheFlowWork) {
  const CFDGridParams g = grid_of(2, 1, 1, 0.5f, 0);
  const uint64_t n = g.n;
  const float rho = 1.2f, u = 20.0f, e = 2.5e5f, p = 1e5f, dt = 1e-4f;
  std::vector<float> sf(6 * n, 1.0f), cellEnergy(n, e * 0.125f), weightedOmega(n, 0.0f),
      weightedOffset(n, 0.0f), kinetic(n, 0.0f), outflow(n, 0.0f),
      material(kMaterialValues * n, 0.0f), weightedMaterial(kMaterialValues * n, 0.0f),
      energy(n, e), omega(n, 0.4f), offset(n, 0.0f), eta(n, 0.0f), density(n, rho),
      pressure(n, p);
  std::vector<float2> mass(n, float2{rho * 0.125f, 0.0f});
  std::vector<float4> velocity(n, float4{u, 0.0f, 0.0f, 0.0f}), momentum(n);
  for (uint32_t i = 0; i < 2; ++i)
    advection_step1_body(g, cell_at(g, i, 0, 0), sf.data(), cellEnergy.data(),
                         weightedOmega.data(), weightedOffset.data(), mass.data(), kinetic.data(),
                         outflow.data(), velocity.data(), momentum.data(), material.data(),
                         weightedMaterial.data(), energy.data(), omega.data(), offset.data(),
                         eta.data(), density.data(), pressure.data(), dt);
  const float volume = u * 0.25f * dt;  // u A dt through a face of 0.5 x 0.5
  const float enthalpy = 0.5f * rho * u * u + e + p;
  EXPECT_FLOAT_EQ(outflow[1], volume * enthalpy);
  EXPECT_FLOAT_EQ(outflow[0], -volume * enthalpy);
}

TEST(CfdGpuBodies, DivergenceAtWallsAndOnOneCellAxes) {
  const CFDGridParams g = grid_of(3, 1, 1, 0.5f, 1);
  std::vector<float4> v = {{1, 7, 7, 0}, {2, 7, 7, 0}, {4, 7, 7, 0}};
  // Lower wall: (vc + vR) / (2 dx); upper wall: -(vL + vc) / (2 dx); the
  // one-cell axes add nothing.
  EXPECT_FLOAT_EQ(divergence_at(g, cell_at(g, 0, 0, 0), v.data()), (1.0f + 2.0f) / 1.0f);
  EXPECT_FLOAT_EQ(divergence_at(g, cell_at(g, 1, 0, 0), v.data()), (4.0f - 1.0f) / 1.0f);
  EXPECT_FLOAT_EQ(divergence_at(g, cell_at(g, 2, 0, 0), v.data()), -(2.0f + 4.0f) / 1.0f);
}

// Trapped gas of a blocked cell: equal shares to its open neighbours, also
// with the fixed-pressure code at the x- face; kept without an open
// neighbour.
TEST(CfdGpuBodies, TrappedGasIsHandedOver) {
  for (int32_t xminus : {0, 2}) {
    CFDGridParams g = grid_of(3, 1, 1, 1.0f, 1);
    g.bc[0] = xminus;
    const CFDGasParams gas = air();
    std::vector<float> p = {1e5f, 1e5f, 1e5f}, rho = {1.0f, 2.0f, 1.0f}, e = {1.0f, 6.0f, 1.0f};
    std::vector<float> dbuf = {0.0f, 2.0f, 0.0f}, ebuf = {0.0f, 4.0f, 0.0f};
    std::vector<float> ds(18, 0.0f), es(18, 0.0f);
    std::vector<int32_t> block = {0, 2, 0};
    block_flux_body(g, gas, cell_at(g, 1, 0, 0), p.data(), rho.data(), e.data(), dbuf.data(),
                    ebuf.data(), block.data(), ds.data(), es.data());
    // Faces x- and x+ open: (2 + 2) / 2 and (6 + 4) / 2 each.
    EXPECT_EQ(ds[1 + 0 * 3], 2.0f) << xminus;
    EXPECT_EQ(ds[1 + 1 * 3], 2.0f);
    EXPECT_EQ(es[1 + 0 * 3], 5.0f);
    EXPECT_EQ(es[1 + 1 * 3], 5.0f);
    EXPECT_EQ(e[1], 0.0f);
    EXPECT_EQ(dbuf[1], 0.0f);
    EXPECT_FLOAT_EQ(rho[1], vacuum_density(gas));
  }
  const CFDGridParams g = grid_of(1, 1, 1);
  std::vector<float> p = {1e5f}, rho = {2.0f}, e = {6.0f}, dbuf = {0.0f}, ebuf = {0.0f};
  std::vector<float> ds(6, 0.0f), es(6, 0.0f);
  std::vector<int32_t> block = {2};
  block_flux_body(g, air(), cell_at(g, 0, 0, 0), p.data(), rho.data(), e.data(), dbuf.data(),
                  ebuf.data(), block.data(), ds.data(), es.data());
  EXPECT_EQ(rho[0], 2.0f);
  EXPECT_EQ(e[0], 6.0f);
}

TEST(CfdGpuBodies, BufferRelease) {
  struct Case {
    float e, ebuf, rho, dbuf;
    float e_after, ebuf_after, rho_after, dbuf_after, scale;
  };
  const Case cases[] = {
      {20.0f, 5.0f, 1.0f, 0.0f, 22.0f, 3.0f, 1.0f, 0.0f, 1.0f},       // a tenth of E
      {20.0f, 1.0f, 1.0f, 0.0f, 21.0f, 0.0f, 1.0f, 0.0f, 1.0f},       // all of a small one
      {20.0f, -5.0f, 1.0f, 0.0f, 18.0f, -3.0f, 1.0f, 0.0f, 1.0f},     // a negative one
      // A twentieth of rho, entering at rest: rho v kept, the merge's kinetic
      // energy 0.5 * 2 * 3 * (1 - 2 / 2.1) into E.
      {20.0f, 0.0f, 2.0f, 1.0f, 20.0f + 3.0f * 0.1f / 2.1f, 0.0f, 2.1f, 0.9f, 2.0f / 2.1f},
      {20.0f, 0.0f, 2.0f, -1.0f, 20.0f, 0.0f, 1.9f, -0.9f, 1.0f}};
  for (const Case& c : cases) {
    float e = c.e, b = c.ebuf, rho = c.rho, q = c.dbuf;
    float4 v{1.0f, 1.0f, 1.0f, 0.0f};
    block_flux_empty_body(0, &rho, &e, &q, &b, &v);
    EXPECT_FLOAT_EQ(e, c.e_after);
    EXPECT_FLOAT_EQ(b, c.ebuf_after);
    EXPECT_FLOAT_EQ(rho, c.rho_after);
    EXPECT_FLOAT_EQ(q, c.dbuf_after);
    EXPECT_FLOAT_EQ(v.x, c.scale);
  }
}

// Detonation releases eoff rho eta once; afterburn then adds q7's share.
TEST(CfdGpuBodies, DetonationOnceThenAfterburn) {
  const CFDGridParams g = grid_of(1, 1, 1, 0.1f);
  float rho = 1600.0f, p = 0.0f, e = 0.0f, eoff = 4e6f, tdet = 1e-6f, eta = 1.0f;
  std::vector<float> material(9, 0.0f);
  material[6] = 1e6f, material[7] = 1e-3f;  // afterburn energy and time
  float2 mass;
  float4 v{0, 0, 0, 0};
  float div, ce, released, absdiv;
  const float vol = 1e-3f;
  density_energy_body(g, cell_at(g, 0, 0, 0), &rho, &p, &e, &eoff, &tdet, &eta, &mass, &v, &div,
                      &ce, &released, &absdiv, material.data(), 1e-5f, 2e-6f);
  const float burn = 1e6f * (1.0f - std::exp(-1e-5f / 1e-3f));
  EXPECT_FLOAT_EQ(e, 4e6f * 1600.0f + 1600.0f * burn);
  EXPECT_FLOAT_EQ(released, 4e6f * 1600.0f * vol + vol * 1600.0f * burn);
  EXPECT_EQ(tdet, -1.0f);
  EXPECT_EQ(eoff, 0.0f);
  EXPECT_FLOAT_EQ(material[6], 1e6f - burn);
  const float e1 = e;
  density_energy_body(g, cell_at(g, 0, 0, 0), &rho, &p, &e, &eoff, &tdet, &eta, &mass, &v, &div,
                      &ce, &released, &absdiv, material.data(), 1e-5f, 3e-6f);
  const float burn2 = (1e6f - burn) * (1.0f - std::exp(-1e-5f / 1e-3f));
  EXPECT_FLOAT_EQ(released, vol * 1600.0f * burn2);
  EXPECT_FLOAT_EQ(e, e1 + 1600.0f * burn2);
}

// The equation of state of one cell from its mass pair and contents.
struct State {
  CFDGridParams g = grid_of(1, 1, 1, 1.0f);
  CFDGasParams gas = air();
  float2 mass{1.2f, 0.0f};
  float ce = 2.5e5f, wo = 0.4f * 1.2f, woff = 0.0f, tdet = -1e20f, div = 0.0f;
  float4 v{0, 0, 0, 0};
  std::vector<float> material = std::vector<float>(9, 0.0f), weighted = std::vector<float>(9, 0.0f);
  float w = 0, eoff = 0, eta = 0, e = 0, rho = 0, p = 0, c2 = 0, factor = 1.0f;
  void run(float dt = 0.0f) {
    advection_step2_body(g, gas, 0, &mass, &ce, &wo, &woff, &tdet, &div, &v, material.data(),
                         weighted.data(), &w, &eoff, &eta, &e, &rho, &p, &c2, &factor, dt);
  }
};

TEST(CfdGpuBodies, EquationOfStateBranches) {
  // Pure air with a covolume: g = omega / (1 - rho b).
  State a;
  a.weighted[8] = 0.2f * 1.2f;  // b = 0.2 per unit air mass
  a.weighted[0] = 5.0f;         // no products: values 1 to 8 come out 0
  a.run();
  EXPECT_FLOAT_EQ(a.p, 0.4f / (1.0f - 1.2f * 0.2f) * 2.5e5f);
  EXPECT_EQ(a.material[0], 0.0f);
  EXPECT_FLOAT_EQ(a.material[8], 0.2f);
  EXPECT_FLOAT_EQ(a.c2, 0.4f * 1.4f * 2.5e5f / 1.2f);
  // Pure products: q9 = 0, the covolume factor is omega. Not detonated
  // without a reference density: no stiffness term.
  State pr;
  pr.mass = float2{0.0f, 1.2f};
  pr.weighted[8] = 3.0f;
  pr.tdet = 1.0f;  // not detonated: the ideal-gas branch
  pr.run();
  EXPECT_EQ(pr.material[8], 0.0f);
  EXPECT_FLOAT_EQ(pr.p, 0.4f * 2.5e5f);
  // Detonated products with vr >= 1000 use the ideal-gas branch too (the
  // JWL terms of these zero constants would not be numbers).
  State thin;
  thin.mass = float2{0.0f, 1.2f};
  thin.weighted[0] = 2000.0f * 1.2f * 1.2f;  // q1 = 2000 rho: vr = 2000
  thin.weighted[2] = 3.7e11f * 1.2f;
  thin.run();
  EXPECT_FLOAT_EQ(thin.p, 0.4f * 2.5e5f);
  // Unreacted explosive either side of 0.99 rho = q1.
  for (float q1 : {1.1f, 1.3f}) {
    State u;
    u.mass = float2{0.0f, 1.2f};
    u.tdet = 1.0f;
    u.weighted[0] = q1 * 1.2f;
    u.weighted[1] = 1e9f * 1.2f;  // K
    u.run();
    const double extra = 0.99 * 1.2 > q1 ? 1.0 * 1e9 * (0.99 * 1.2 / q1 - 1.0) : 0.0;
    EXPECT_NEAR(u.p / (0.4 * 2.5e5 + extra), 1.0, 1e-6) << q1;
    // A pending lighting: the step factor 0.2 and c^2 = D^2.
    EXPECT_EQ(u.factor, 0.2f);
    EXPECT_FLOAT_EQ(u.c2, 6930.0f * 6930.0f);
  }
  // A cell only a tenth filled with unreacted explosive (vr = 10) still
  // shortens the step: lit in a long step, it would release its energy at a
  // pressure the step cannot carry. A cell whose lighting has passed, or
  // one without explosive, leaves the factor alone.
  for (const auto& [td, q1, factor] : {std::tuple{1.0f, 12.0f, 0.2f}, std::tuple{-1.0f, 12.0f, 1.0f},
                                       std::tuple{-1e20f, 0.0f, 1.0f}}) {
    State u;
    u.mass = float2{0.1f, 1.1f};
    u.tdet = td;
    u.weighted[0] = q1 * 1.1f;
    u.run();
    EXPECT_EQ(u.factor, factor) << td;
    if (factor == 0.2f) EXPECT_FLOAT_EQ(u.c2, 6930.0f * 6930.0f);
  }
  // No mass: a clean zero state.
  State empty;
  empty.mass = float2{0.0f, 0.0f};
  empty.run();
  EXPECT_EQ(empty.p, 0.0f);
  EXPECT_EQ(empty.w, 0.0f);
}

// The sound-speed cap limits c^2 and leaves the cell's omega.
TEST(CfdGpuBodies, SoundSpeedCapKeepsOmega) {
  State s;
  s.gas.velocityCap = 100.0f;
  s.run();
  EXPECT_FLOAT_EQ(s.c2, 200.0f * 200.0f);
  EXPECT_FLOAT_EQ(s.w, 0.4f);
  EXPECT_FLOAT_EQ(s.p, 0.4f * 2.5e5f);
}

// An expanding cell: Q = -0.06 div h rho c, no quadratic term.
TEST(CfdGpuBodies, ExpandingCellViscosity) {
  State s;
  s.div = 10.0f;
  s.run();
  const float c = std::sqrt(0.4f * 1.4f * 2.5e5f / 1.2f);
  EXPECT_FLOAT_EQ(s.p, 0.4f * 2.5e5f - 10.0f * 1.0f * 1.2f * (0.06f * c));
  State q;
  q.div = -10.0f;
  q.run();
  EXPECT_FLOAT_EQ(q.p, 0.4f * 2.5e5f + 10.0f * 1.2f * (1.2f * 10.0f + 0.06f * c));
}

TEST(CfdGpuBodies, Smoothing) {
  const CFDGridParams g = grid_of(2, 1, 1);
  const float kappa = 0.01f;
  struct Case {
    float p0, p1, rho0, rho1;
    int32_t b0, b1;
    float expected_rho0;
  };
  const float phi = kappa * 1e5f / 3e5f;
  const Case cases[] = {
      {1e5f, 1e5f, 2.0f, 1.0f, 0, 0, 2.0f},                    // equal pressures
      {2e5f, 1e5f, 1.0f, 2.0f, 0, 0, 1.0f},                    // higher p, lower rho
      {2e5f, 1e5f, 2.0f, 1.0f, 0, 0, 2.0f - phi * 2.0f},       // the giver
      {1e5f, 2e5f, 1.0f, 2.0f, 0, 0, 1.0f + phi * 2.0f},       // the taker
      {2e5f, 1e5f, 2.0f, 1.0f, 0, 1, 2.0f - std::min(0.1f, 100 * phi) * 2.0f},  // partly blocked
      {2e5f, 1e5f, 2.0f, 1.0f, 0, 2, 2.0f}};                   // blocked
  for (const Case& c : cases) {
    std::vector<float> p = {c.p0, c.p1}, rho = {c.rho0, c.rho1}, e = {1.0f, 1.0f};
    std::vector<float> tdet = {-1.0f, -1.0f}, eta = {0.0f, 0.0f}, nr(2), ne(2);
    std::vector<int32_t> block = {c.b0, c.b1};
    std::vector<float4> v(2, float4{0.0f, 0.0f, 0.0f, 0.0f}), mom(2);
    diffusion_body(g, cell_at(g, 0, 0, 0), kappa, p.data(), rho.data(), e.data(), v.data(),
                   nr.data(), ne.data(), mom.data(), tdet.data(), eta.data(), block.data(), 1.0f);
    EXPECT_FLOAT_EQ(nr[0], c.expected_rho0) << c.p0 << " " << c.rho0 << " " << c.b1;
  }
}

// Gas moved by the smoothing takes its giver's velocity: over a grid of
// cells at different pressures, densities and velocities the sums of mass,
// momentum and total energy stay to float rounding; the merge's kinetic
// energy loss becomes internal energy (never negative), and gas all at one
// velocity keeps it.
TEST(CfdGpuBodies, SmoothingKeepsMomentumAndEnergy) {
  const CFDGridParams g = grid_of(4, 3, 2, 0.1f);
  const uint64_t n = g.n;
  const float vol = volume_of(g);
  for (bool uniform : {false, true}) {
    std::vector<float> p(n), rho(n), e(n), nr(n), ne(n), tdet(n, -1.0f), eta(n, 0.0f);
    std::vector<float4> v(n), mom(n);
    std::vector<int32_t> block(n, 0);
    for (uint64_t c = 0; c < n; ++c) {
      const float x = float(c);
      rho[c] = 1.0f + 0.37f * float((c * 7) % 5), p[c] = 1e5f * (1.0f + 0.21f * float((c * 3) % 7));
      e[c] = p[c] / 0.4f;
      v[c] = uniform ? float4{30.0f, -20.0f, 10.0f, 0.0f}
                     : float4{50.0f * std::sin(x), 40.0f * std::cos(1.3f * x), 7.0f - x, 0.0f};
    }
    block[5] = 2;  // a blocked cell takes no part
    double m0 = 0, e0 = 0, q0[3] = {};
    for (uint64_t c = 0; c < n; ++c) {
      m0 += double(rho[c]) * vol;
      e0 += (double(e[c]) + 0.5 * double(rho[c]) * double(squared(v[c]))) * vol;
      q0[0] += double(rho[c]) * vol * v[c].x, q0[1] += double(rho[c]) * vol * v[c].y;
      q0[2] += double(rho[c]) * vol * v[c].z;
    }
    for (uint32_t k = 0; k < g.nz; ++k)
      for (uint32_t j = 0; j < g.ny; ++j)
        for (uint32_t i = 0; i < g.nx; ++i)
          diffusion_body(g, cell_at(g, i, j, k), 0.01f, p.data(), rho.data(), e.data(), v.data(),
                         nr.data(), ne.data(), mom.data(), tdet.data(), eta.data(), block.data(),
                         1.0f);
    const std::vector<float4> before = v;
    for (uint64_t c = 0; c < n; ++c)
      diffusion_velocity_body(g, c, nr.data(), mom.data(), ne.data(), v.data());
    double m1 = 0, e1 = 0, q1[3] = {}, moved = 0;
    for (uint64_t c = 0; c < n; ++c) {
      m1 += double(nr[c]) * vol;
      e1 += (double(ne[c]) + 0.5 * double(nr[c]) * double(squared(v[c]))) * vol;
      q1[0] += double(nr[c]) * vol * v[c].x, q1[1] += double(nr[c]) * vol * v[c].y;
      q1[2] += double(nr[c]) * vol * v[c].z;
      moved += std::fabs(double(nr[c]) - double(rho[c])) * vol;
      EXPECT_GE(ne[c], 0.0f);
      if (uniform) {
        EXPECT_NEAR(v[c].x, before[c].x, 1e-5f * 30.0f) << c;
        EXPECT_NEAR(v[c].y, before[c].y, 1e-5f * 20.0f) << c;
      }
    }
    ASSERT_GT(moved, 1e-4 * m0);  // the case moves gas
    EXPECT_NEAR(m1, m0, 1e-6 * m0);
    EXPECT_NEAR(e1, e0, 1e-6 * e0);
    const double scale = m0 * 50.0;
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(q1[a], q0[a], 1e-6 * scale) << a;
    EXPECT_FLOAT_EQ(v[5].x, before[5].x) << "the blocked cell keeps its velocity";
  }
}

// ---- The module's grids and prediction ----------------------------------------------------

class CfdGpuRecords : public ::testing::Test {
 protected:
  std::vector<float> rd = std::vector<float>(100, 0.0f);
  std::vector<int32_t> id = std::vector<int32_t>(100, 0);
  void SetUp() override {
    gpu_test::reset_layer(1);
    id[idata::kCellsX - 1] = 10, id[idata::kCellsY - 1] = 20, id[idata::kCellsZ - 1] = 40;
    for (int a = 0; a < 3; ++a) rd[rdata::kDomainMax - 1 + a] = 1.0f;
    rd[rdata::kAmbientPressure - 1] = 1e5f, rd[rdata::kAmbientDensity - 1] = 1.2f;
  }
  void TearDown() override { gpu_test::reset_layer(1); }
  CFDInitParam record() {
    CFDInitParam p{};
    p.rdata = rd.data(), p.idata = id.data();
    return p;
  }
};

TEST_F(CfdGpuRecords, CouplingGrid) {
  // s = 0: the gas grid, nothing written back.
  id[idata::kSphBinsFirst - 1] = -7;
  {
    CFD m(record(), 0, 0, false, "");
    EXPECT_EQ(m.couplingGrid().nx, 10u);
    EXPECT_EQ(id[idata::kSphBinsFirst - 1], -7);
  }
  // s at most half the smallest cell (0.025): the gas grid, written back.
  rd[rdata::kSphMeanSize - 1] = 0.0125f;
  {
    CFD m(record(), 0, 0, false, "");
    EXPECT_EQ(m.couplingGrid().nz, 40u);
    EXPECT_EQ(id[idata::kSphBinsFirst - 1], 10);
    EXPECT_EQ(id[idata::kSphBinsFirst + 1], 40);
    EXPECT_FLOAT_EQ(rd[rdata::kSphBinSizeFirst + 1], 0.025f);
  }
  // s = 0.025: o = 0.5, half the cells along each axis.
  rd[rdata::kSphMeanSize - 1] = 0.025f;
  {
    CFD m(record(), 0, 0, false, "");
    EXPECT_EQ(m.couplingGrid().nx, 5u);
    EXPECT_EQ(m.couplingGrid().nz, 20u);
    EXPECT_FLOAT_EQ(m.couplingGrid().dx, 0.2f);
    EXPECT_EQ(m.couplingGrid().n, 8000u);  // keeps the gas grid's count
  }
  // A huge size: one cell along each axis, the domain's length.
  rd[rdata::kSphMeanSize - 1] = 1e6f;
  {
    CFD m(record(), 0, 0, false, "");
    EXPECT_EQ(m.couplingGrid().nx, 1u);
    EXPECT_EQ(m.couplingGrid().nz, 1u);
    EXPECT_FLOAT_EQ(m.couplingGrid().dy, 1.0f);
    EXPECT_EQ(id[idata::kSphBinsFirst + 1], 1);  // entry 73: nz'
    EXPECT_FLOAT_EQ(rd[rdata::kSphBinSizeFirst + 1], 1.0f);
  }
}

// Without the geometry update flag the face slots and the shares are not
// predicted: 6n slots and 2 x 6n shares less.
TEST_F(CfdGpuRecords, PredictionFollowsTheGeometryFlag) {
  id[idata::kCellsX - 1] = id[idata::kCellsY - 1] = id[idata::kCellsZ - 1] = 100;
  CFD without(record(), 0, 0, false, "");
  const uint64_t mb = without.getAllocatedSize();
  id[idata::kGeometryUpdateInterval - 1] = 5, id[idata::kGeometryUpdateOn - 1] = 1;
  CFD with(record(), 0, 0, false, "");
  const uint64_t mb_with = with.getAllocatedSize();
  // 1e6 cells: 72 bytes a cell more with the flag (68.7 MiB), in 2 MiB
  // units; 58 four-byte values a cell without it (221.3 MiB).
  EXPECT_GE(mb_with - mb, 68u);
  EXPECT_LE(mb_with - mb, 70u);
  EXPECT_EQ(mb, 222u);
  EXPECT_EQ(getPredictionMode(), false);
}

}  // namespace
