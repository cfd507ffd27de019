// The 2-D module's solid ALE time integration: the equations of state
// against known values, both half steps, deletion at the velocity limit,
// the symmetry ghosts, and the launchers against the bodies in plain loops
// at 1 and 8 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <random>

#include "sph2d_integration_bodies.h"
#include "vesk_test_support.h"

namespace {

using namespace vesk_test;

// Drives the time integration bodies on host vectors and checks them against hand-computed
// numbers, then checks the launchers against those same bodies. State owns the arrays of a
// particle set and its view() lends them to the bodies as raw pointers. A full step runs in a
// fixed order: first half step, its ghost pass, second half step, its ghost pass. The last test
// replays that order in plain loops and expects identical bytes from the launchers.
class Vesk2dIntegration : public GpuLaunchFixture {};

// A single material row. Entry 0 is the reference density and entry 1 divided by it is the squared
// sound speed, here 2.25e9 / 1000 = 1500^2. Entry 3 is the lowest pressure allowed. Entry 9, left
// at zero, selects the linear equation, and a zero in entry 8 means no velocity limit.
std::vector<float> water_row() {
  std::vector<float> m(vesk::kMaterial2DValues, 0.0f);
  m[0] = 1000.0f;
  m[1] = 2.25e9f;  // c0 = 1500
  m[3] = -1e5f;
  return m;
}

TEST_F(Vesk2dIntegration, EquationsOfStateAgainstKnownValues) {
  float p, c;
  std::vector<float> m = water_row();
  vesk::eos_2d(m.data(), 1010.0f, 0, 0, 0, 0.01f, true, p, c);  // linear
  EXPECT_FLOAT_EQ(p, 1500.0f * 1500.0f * 10.0f);
  EXPECT_FLOAT_EQ(c, 1500.0f);
  // The linear law would give 2.25e6 * (900 - 1000) = -2.25e8, far below the floor, so the floor
  // itself is returned.
  vesk::eos_2d(m.data(), 900.0f, 0, 0, 0, 0.01f, true, p, c);  // the floor
  EXPECT_EQ(p, -1e5f);
  m[9] = 3;  // Tait, gamma 7
  m[10] = 7;
  vesk::eos_2d(m.data(), 1010.0f, 0, 0, 0, 0.01f, true, p, c);
  // With 1.01 as the density ratio the pressure is about 2.32e7, a little above the linear 2.25e7.
  // The sound speed grows with the power (7 - 1) / 2 = 3, to about 1545.
  EXPECT_NEAR(p, 1000.0 * 2.25e6 / 7 * (std::pow(1.01, 7) - 1), 1e-5 * p);
  EXPECT_NEAR(c, 1500.0 * std::pow(1.01, 3), 1e-5 * c);
  m[9] = 2;  // polynomial at rest: c0
  m[10] = 1e9f;
  m[11] = 0.5f;
  m[12] = 0.3f;
  vesk::eos_2d(m.data(), 1000.0f, 0, 0, 0, 0.01f, true, p, c);
  EXPECT_EQ(p, 0.0f);
  EXPECT_FLOAT_EQ(c, 1500.0f);
  // JWL of TNT (E0 = 7 GJ/m^3) lit long ago, relative volume 1: 8.3837 GPa.
  std::vector<float> he(vesk::kMaterial2DValues, 0.0f);
  he[0] = 1630.0f;
  he[1] = 1e10f;
  he[9] = 4;
  he[10] = 3.712e11f;
  he[11] = 3.231e9f;
  he[12] = 4.15f;
  he[13] = 0.95f;
  he[14] = 0.3f;
  he[16] = 6930.0f;
  // The equation takes energy per mass, so the energy per volume is divided by the density, giving
  // about 4.29e6.
  const float e = 7e9f / 1630.0f;
  vesk::eos_2d(he.data(), 1630.0f, e, 1.0f, 0.0f, 0.01f, true, p, c);
  EXPECT_NEAR(p, 8.3837e9, 1e-4 * 8.3837e9);
  EXPECT_GT(c, 1e3f);
  // Inert before its lighting time: the linear row about rho0 with c0.
  vesk::eos_2d(he.data(), 1640.0f, e, 1.0f, 2.0f, 0.01f, true, p, c);
  // Time 1 lies before the lighting time 2, so the energy passed in plays no part: 1e10 / 1630 *
  // 10 is about 6.13e7.
  EXPECT_NEAR(p, 1e10 / 1630.0 * 10.0, 1e-5 * p);
  EXPECT_FLOAT_EQ(c, std::sqrt(1e10f / 1630.0f));
  // Just lit: no burn until (t + dt - t_light) D reaches 0.0015 h.
  vesk::eos_2d(he.data(), 1630.0f, e, 1.0f, 1.0f - 0.001f * 0.01f / 6930.0f, 0.01f, true, p, c);
  EXPECT_EQ(p, 0.0f);
  // The sound speed expected for zero pressure is a tiny positive number, not zero.
  EXPECT_EQ(c, 1e-9f);
}

// One particle's arrays, host side.
struct State {
  std::vector<float4> pos, vel, vel_old, diag, shear, diag_old, shear_old, ref, u, u_old, rate, ext,
      force;
  std::vector<float> rho, rho_old, e, e_old, p, c, vol, vol_old, vol_rate, light, step;
  std::vector<int32_t> ghost;
  std::vector<uint32_t> status, material;
  std::vector<float> table;

  // Everything starts at zero, which for ghost means no source and for status means active.
  // Material numbers count from 1, so 1 selects the only row of the table.
  explicit State(uint32_t n) {
    for (auto* v : {&pos, &vel, &vel_old, &diag, &shear, &diag_old, &shear_old, &ref, &u, &u_old,
                    &rate, &ext, &force})
      v->assign(n, float4{0, 0, 0, 0});
    for (auto* v : {&rho, &rho_old, &e, &e_old, &p, &c, &vol, &vol_old, &vol_rate, &light, &step})
      v->assign(n, 0.0f);
    ghost.assign(n, 0);
    status.assign(n, 0);
    material.assign(n, 1);
    table = water_row();
  }
  // The pointers stay valid only while the State lives and none of its vectors is reassigned or
  // resized, so take the view after the setup. The initialisers are matched by position and must
  // follow the member order of Integration2D.
  vesk::Integration2D view() {
    return vesk::Integration2D{pos.data(),       vel.data(),      vel_old.data(),  rho.data(),
                               rho_old.data(),   diag.data(),     shear.data(),    diag_old.data(),
                               shear_old.data(), e.data(),        e_old.data(),    p.data(),
                               c.data(),         vol.data(),      vol_old.data(),  ref.data(),
                               u.data(),         u_old.data(),    vol_rate.data(), rate.data(),
                               ext.data(),       force.data(),    light.data(),    ghost.data(),
                               status.data(),    material.data(), table.data(),    step.data()};
  }
};

TEST_F(Vesk2dIntegration, TheFirstHalfStepAdvancesTheConservedState) {
  State s(1);
  // The conserved state holds mass 2, momentum (4, -2) and energy 20. With a step of 1e-3,
  // momentum x gains 2000 * 1e-3 = 2 and energy gains 10.
  s.u[0] = float4{2.0f, 4.0f, -2.0f, 20.0f};
  s.rate[0] = float4{0.0f, 2000.0f, 0.0f, 10000.0f};
  s.vol[0] = 0.002f;
  s.vol_rate[0] = 1.0f;
  s.shear[0] = float4{1, 2, 3, 4};
  s.pos[0].w = 0.01f;
  vesk::integration_step1_2d_body(0, s.view(), 1e-3f, 2e-3f, 0.0f);
  EXPECT_FLOAT_EQ(s.u[0].y, 4.0f + 2.0f);
  EXPECT_FLOAT_EQ(s.u[0].w, 30.0f);
  EXPECT_EQ(s.u_old[0].y, 4.0f);
  EXPECT_FLOAT_EQ(s.vol[0], 0.003f);
  EXPECT_FLOAT_EQ(s.rho[0], 2.0f / 0.003f);
  // Energy per mass is 30 / 2 = 15, with no kinetic part taken off. The velocity is likewise the
  // new momentum over mass, 6 / 2 = 3, and its w carries the mass.
  EXPECT_FLOAT_EQ(s.e[0], 15.0f);
  EXPECT_FLOAT_EQ(s.vel[0].x, 3.0f);
  EXPECT_FLOAT_EQ(s.vel[0].y, -1.0f);
  EXPECT_FLOAT_EQ(s.vel[0].w, 2.0f);
  // The unused shear components are cleared in the current array, while the old array has kept the
  // incoming xy value.
  EXPECT_EQ(s.shear[0].y, 0.0f);
  EXPECT_EQ(s.shear[0].z, 0.0f);
  EXPECT_EQ(s.shear_old[0].x, 1.0f);
  EXPECT_FLOAT_EQ(s.c[0], 1500.0f);
}

TEST_F(Vesk2dIntegration, TheSecondHalfStepMovesDeletesAndHolds) {
  struct Case {
    uint32_t status;
    float limit, speed;
    uint32_t after;
  };
  // The limit 0 means none; reaching the limit exactly deletes.
  for (const Case k : {Case{0, 0.0f, 500.0f, 0}, Case{0, 10.0f, 10.0f, 1}, Case{0, 10.0f, 9.0f, 0},
                       Case{1, 0.0f, 5.0f, 1}, Case{2, 0.0f, 5.0f, 2}}) {
    State s(1);
    s.table[8] = k.limit;
    s.status[0] = k.status;
    // The second half step starts from the old conserved state, so momentum 2 * speed over mass 2
    // gives back the speed. The rates stay zero, and only the external force of 4 adds 1e-3 * 4 /
    // 2 = 0.002 in y.
    s.u_old[0] = float4{2.0f, 2.0f * k.speed, 0.0f, 20.0f};
    s.vel[0] = float4{1.0f, 0.0f, 0.0f, 2.0f};
    s.ref[0] = float4{k.speed + 0.5f, 0.0f, 0.0f, 1000.0f};
    s.ext[0] = float4{0.0f, 4.0f, 0.0f, 0.0f};
    s.vol_old[0] = 0.002f;
    s.rho[0] = 1000.0f;
    vesk::integration_step2_2d_body(0, s.view(), 1e-3f, 1e-3f);
    EXPECT_EQ(s.status[0], k.after) << k.speed;
    if (k.after == 0) {
      EXPECT_FLOAT_EQ(s.vel[0].x, k.speed);
      EXPECT_FLOAT_EQ(s.vel[0].y, 1e-3f * 4.0f / 2.0f);
      // The move uses the new velocity plus the reference velocity minus the half-step velocity of
      // 1. At speed 9 that is 9 + 9.5 - 1 = 17.5, a shift of 0.0175.
      EXPECT_FLOAT_EQ(s.pos[0].x, 1e-3f * (k.speed + k.speed + 0.5f - 1.0f));
      EXPECT_FLOAT_EQ(s.force[0].y, 4.0f);
      EXPECT_FLOAT_EQ(s.rho[0], 1000.0f);
      EXPECT_FLOAT_EQ(s.e[0], 10.0f);
    } else if (k.after == 1) {
      // Deleted particles have velocity and density zeroed and get a huge time step. Particles
      // with status 2 get the same time step but keep velocity, density and position.
      EXPECT_EQ(s.step[0], 1e15f);
      EXPECT_EQ(s.vel[0].x, 0.0f);
      EXPECT_EQ(s.rho[0], 0.0f);
    } else {
      EXPECT_EQ(s.step[0], 1e15f);
      EXPECT_EQ(s.vel[0].x, 1.0f);
      EXPECT_EQ(s.rho[0], 1000.0f);
      EXPECT_EQ(s.pos[0].x, 0.0f);
    }
  }
}

TEST_F(Vesk2dIntegration, GhostsMirrorTheirSourceAcrossThePlane) {
  // Particle 1 mirrors 0 across y = 0; particle 2 has no source.
  State s(3);
  s.pos[0] = float4{0.5f, 0.25f, 0.0f, 0.01f};
  s.vel[0] = float4{1.0f, 2.0f, 0.0f, 3.0f};
  s.rho[0] = 1234.0f;
  s.p[0] = 5.0f;
  // The entry is the source number plus one: 1 names particle 0, and 0 means the particle is no
  // ghost and must be left alone.
  s.ghost = {0, 1, 0};
  s.rho[2] = 7.0f;
  vesk::ghost_step2_2d_body(1, s.view(), 2);
  vesk::ghost_step2_2d_body(2, s.view(), 2);
  EXPECT_EQ(s.pos[1].x, 0.5f);
  EXPECT_EQ(s.pos[1].y, -0.25f);
  EXPECT_EQ(s.pos[1].w, 0.01f);
  EXPECT_EQ(s.vel[1].y, -2.0f);
  EXPECT_EQ(s.vel[1].w, 3.0f);
  EXPECT_EQ(s.rho[1], 1234.0f);
  EXPECT_EQ(s.p[1], 5.0f);
  EXPECT_EQ(s.rho[2], 7.0f);
}

TEST_F(Vesk2dIntegration, LaunchersEqualTheBodiesBitwiseAtOneAndEightThreads) {
  const uint32_t n = 40000;
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> u(0.5f, 1.5f);
  State host(n);
  // Momentum components of 10 to 30 over masses of 0.5 to 1.5 give speeds on both sides of 30, so
  // the run contains deleted and surviving particles.
  host.table[8] = 30.0f;
  for (uint32_t i = 0; i < n; ++i) {
    host.pos[i] = float4{u(gen), u(gen), 0.0f, 0.01f};
    host.vel[i] = float4{u(gen), u(gen), 0.0f, 1.0f};
    host.ref[i] = float4{u(gen), u(gen), 0.0f, 1000.0f};
    host.u[i] = float4{u(gen), 20 * u(gen), 20 * u(gen), 10 * u(gen)};
    host.rate[i] = float4{u(gen), 1e3f * u(gen), 1e3f * u(gen), 10 * u(gen)};
    host.ext[i] = float4{u(gen), u(gen), 0, 0};
    host.vol[i] = 1e-3f * u(gen);
    host.vol_rate[i] = 1e-3f * u(gen);
    host.rho[i] = 1000.0f * u(gen);
    host.status[i] = gen() % 10 == 0 ? gen() % 3 : 0u;
    // The stored value is 7 for every ghost, so all of them read particle 6. Since 6 is not a
    // ghost itself, no ghost reads another, and the order in which threads handle them cannot
    // change the result.
    host.ghost[i] =
        (i % 50 == 7) ? int32_t(i % 50) : 0;  // ghosts of particles 0 .. 49 (never ghosts)
  }
  State ref = host;
  {
    const vesk::Integration2D a = ref.view();
    // Each pass finishes for all particles before the next begins, because a ghost must copy what
    // the body has already written for its source.
    for (uint32_t i = 0; i < n; ++i) vesk::integration_step1_2d_body(i, a, 1e-6f, 2e-6f, 0.0f);
    for (uint32_t i = 0; i < n; ++i) vesk::ghost_step1_2d_body(i, a, 2);
    for (uint32_t i = 0; i < n; ++i) vesk::integration_step2_2d_body(i, a, 1e-6f, 2e-6f);
    for (uint32_t i = 0; i < n; ++i) vesk::ghost_step2_2d_body(i, a, 2);
  }
  for (int threads : {1, 8}) {
    omp_set_num_threads(threads);
    // Each thread count starts from a fresh copy of the initial state, as the launchers overwrite
    // their inputs.
    State s = host;
    DeviceArray<float4> pos(s.pos), vel(s.vel), vel_old(s.vel_old), diag(s.diag), shear(s.shear),
        diag_old(s.diag_old), shear_old(s.shear_old), refv(s.ref), cu(s.u), cu_old(s.u_old),
        rate(s.rate), ext(s.ext), force(s.force);
    DeviceArray<float> rho(s.rho), rho_old(s.rho_old), e(s.e), e_old(s.e_old), p(s.p), c(s.c),
        vol(s.vol), vol_old(s.vol_old), vol_rate(s.vol_rate), light(s.light), step(s.step),
        table(s.table);
    DeviceArray<int32_t> ghost(s.ghost);
    DeviceArray<uint32_t> status(s.status), material(s.material);
    // Each launcher is held against two of the loops above, the body and the ghost pass that
    // follows it. The null arguments are arrays this set-up does not supply.
    kernelsph2DALESolIntegration_step1(
        pos.get(), nullptr, vel.get(), vel_old.get(), rho.get(), rho_old.get(), diag.get(),
        shear.get(), diag_old.get(), shear_old.get(), e.get(), e_old.get(), p.get(), c.get(),
        vol.get(), vol_old.get(), refv.get(), cu.get(), cu_old.get(), vol_rate.get(), rate.get(),
        ext.get(), light.get(), ghost.get(), 1e-6f, 2e-6f, 0.0f, status.get(), nullptr,
        material.get(), table.get(), 2, 2, int(n));
    kernelsph2DALESolIntegration_step2(
        pos.get(), nullptr, vel.get(), nullptr, rho.get(), nullptr, e.get(), nullptr, cu.get(),
        cu_old.get(), p.get(), c.get(), force.get(), ext.get(), nullptr, nullptr, vol.get(),
        vol_old.get(), refv.get(), vol_rate.get(), rate.get(), nullptr, ghost.get(), 1e-6f, 2e-6f,
        0.0f, status.get(), nullptr, table.get(), step.get(), 2, int(n));
    EXPECT_FALSE(getPendingTermination());
    const auto rp = pos.read(), rv = vel.read(), ru = cu.read();
    const auto rr = rho.read(), rs = step.read();
    // Comparing bytes, 16 per float4 and 4 per float, allows no rounding difference at all between
    // launcher and loop.
    EXPECT_EQ(std::memcmp(rp.data(), ref.pos.data(), 16 * n), 0) << threads;
    EXPECT_EQ(std::memcmp(rv.data(), ref.vel.data(), 16 * n), 0) << threads;
    EXPECT_EQ(std::memcmp(ru.data(), ref.u.data(), 16 * n), 0) << threads;
    EXPECT_EQ(std::memcmp(rr.data(), ref.rho.data(), 4 * n), 0) << threads;
    EXPECT_EQ(std::memcmp(rs.data(), ref.step.data(), 4 * n), 0) << threads;
    EXPECT_EQ(status.read(), ref.status) << threads;
  }
  omp_set_num_threads(omp_get_num_procs());
}

}  // namespace
