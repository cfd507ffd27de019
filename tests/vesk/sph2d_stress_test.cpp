// The 2-D module's stress rotation, stable time step and stress output:
// known values, the launchers against the bodies in plain loops (bitwise),
// and the same bits at 1 and 8 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "sph2d_stress_bodies.h"
#include "vesk_test_support.h"

namespace {

using namespace vesk_test;

// Drives the three launchers for stress rotation, time step and stress packing, first on a few
// particles whose results can be worked out by hand, then on random ones against the per-particle
// bodies. The rotation updates the stress in place and packing reads what it leaves, so the two
// run in that order. Status 0 marks a particle that takes part; fourth components serve as markers
// that must survive.
class Vesk2dStress : public GpuLaunchFixture {};

TEST_F(Vesk2dStress, JaumannRotationOfPureShearAndItsStatus) {
  // sxy = 1 under the spin wxy = w: sxx gains 2 w dt, syy loses it.
  DeviceArray<float4> diag(std::vector<float4>(3, float4{0.0f, 0.0f, 0.0f, 7.0f}));
  DeviceArray<float4> shear(std::vector<float4>(3, float4{1.0f, 0.0f, 0.0f, 9.0f}));
  // With w = 0.5, dt = 0.1 and sxy = 1 the gain of sxx is 2 * 0.5 * 0.1 * 1 = 0.1, and syy changes
  // by -0.1, so the trace stays zero.
  DeviceArray<float4> spin(std::vector<float4>(3, float4{0.5f, 0.0f, 0.0f, 0.0f}));
  DeviceArray<uint32_t> status(std::vector<uint32_t>{0, 1, 2});
  kernelSPHALEJaumann(nullptr, diag.get(), shear.get(), spin.get(), 0.1f, status.get(), 2, 3);
  const auto d = diag.read();
  const auto s = shear.read();
  EXPECT_FLOAT_EQ(d[0].x, 0.1f);
  EXPECT_FLOAT_EQ(d[0].y, -0.1f);
  EXPECT_EQ(d[0].z, 0.0f);
  EXPECT_EQ(d[0].w, 7.0f);
  EXPECT_EQ(s[0].x, 1.0f);  // (syy - sxx) = 0 before the update
  EXPECT_EQ(s[0].w, 9.0f);
  // Statuses 1 and 2 both shut a particle out of the rotation, although its shear and spin are the
  // same as particle 0's.
  for (int i : {1, 2}) {
    EXPECT_EQ(d[i].x, 0.0f);
    EXPECT_EQ(s[i].x, 1.0f);
  }
  // A normal stress difference turns into shear: sxy += dt (syy - sxx) wxy.
  DeviceArray<float4> diag2(std::vector<float4>{float4{2.0f, -2.0f, 0.0f, 0.0f}});
  DeviceArray<float4> shear2(std::vector<float4>{float4{0.0f, 0.0f, 0.0f, 0.0f}});
  // A count of 1 makes the longer spin and status arrays from above reusable: just their first
  // entries matter here.
  kernelSPHALEJaumann(nullptr, diag2.get(), shear2.get(), spin.get(), 0.1f, status.get(), 2, 1);
  EXPECT_FLOAT_EQ(shear2.read()[0].x, 0.1f * (-4.0f) * 0.5f);
}

TEST_F(Vesk2dStress, TimeStepOfEachParticleAndItsLargeValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float4> pos = {float4{0, 0, 0, 0.1f}, float4{0, 0, 0, 0.1f},
                                   float4{0, 0, 0, 1e-20f}, float4{0, 0, 0, nan},
                                   float4{0, 0, 0, 0.1f}};
  const std::vector<float4> vel = {float4{3, 4, 0, 1}, float4{3, 4, 0, 1}, float4{0, 0, 0, 1},
                                   float4{0, 0, 0, 1}, float4{0, 0, 0, 1}};
  // The step is 0.2 h / (c + |v|). Particle 0 has |v| = 5, so c + |v| = 995 + 5 = 1000 and dt =
  // 0.02 / 1000 = 2e-5. Particle 2 gives 2e-21 / 1000 = 2e-24, which falls under the lower limit.
  const std::vector<float> sound = {995.0f, 995.0f, 1000.0f, 1000.0f, 0.0f};
  DeviceArray<float4> p(pos), v(vel);
  DeviceArray<float> c(sound), step(5);
  DeviceArray<uint32_t> status(std::vector<uint32_t>{0, 1, 0, 2, 0});
  kernelALETimeStep(p.get(), v.get(), c.get(), step.get(), status.get(), 5);
  const auto dt = step.read();
  EXPECT_FLOAT_EQ(dt[0], 0.2f * 0.1f / 1000.0f);
  // Particles without a usable step get a huge value instead of zero or NaN, so a minimum taken
  // over the array ignores them.
  EXPECT_EQ(dt[1], 1e15f);  // removed
  EXPECT_EQ(dt[2], 1e15f);  // below 2e-15
  EXPECT_EQ(dt[3], 1e15f);  // not a number
  EXPECT_EQ(dt[4], 1e15f);  // 0.2 h / 0: infinite
}

TEST_F(Vesk2dStress, PackedStressIsComponentMajorTotalStress) {
  DeviceArray<float4> diag(std::vector<float4>{float4{1, 2, 3, 0}, float4{10, 20, 30, 0}});
  DeviceArray<float4> shear(std::vector<float4>{float4{4, 5, 6, 0}, float4{40, 50, 60, 0}});
  DeviceArray<float> pressure(std::vector<float>{0.5f, 5.0f});
  DeviceArray<float> packed(std::vector<float>(12, -1.0f));
  kernelSPHALEPackStress(diag.get(), shear.get(), pressure.get(), packed.get(), 2);
  // Entry c * n + i holds component c of particle i. The pressure comes off the three normal
  // components alone: 1 - 0.5 = 0.5 and 10 - 5 = 5 fill the first pair, while the shears 4 and 40
  // pass unchanged.
  EXPECT_EQ(packed.read(), (std::vector<float>{0.5f, 5, 1.5f, 15, 2.5f, 25, 4, 40, 5, 50, 6, 60}));
  // An empty call must leave the earlier result in place and must not count as an error.
  kernelSPHALEPackStress(diag.get(), shear.get(), pressure.get(), packed.get(), 0);
  EXPECT_EQ(packed.read()[0], 0.5f);
  EXPECT_FALSE(getPendingTermination());
}

// Every launcher over random particles against its body in a plain loop,
// at 1 and at 8 threads.
TEST_F(Vesk2dStress, LaunchersEqualTheirBodiesBitwiseAtOneAndEightThreads) {
  const uint32_t n = 50000;
  std::mt19937 gen(8);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float4> diag(n), shear(n), spin(n), pos(n), vel(n);
  std::vector<float> pressure(n), sound(n);
  std::vector<uint32_t> status(n);
  for (uint32_t i = 0; i < n; ++i) {
    diag[i] = float4{u(gen), u(gen), u(gen), u(gen)};
    shear[i] = float4{u(gen), u(gen), u(gen), u(gen)};
    spin[i] = float4{u(gen), u(gen), u(gen), 0};
    // Smoothing lengths stay between 0.005 and 0.015, so they are positive for every draw.
    pos[i] = float4{u(gen), u(gen), 0, 0.01f + 0.005f * u(gen)};
    vel[i] = float4{u(gen), u(gen), 0, 1};
    pressure[i] = u(gen);
    sound[i] = 1000.0f + 100.0f * u(gen);
    status[i] = gen() % 3;
  }
  std::vector<float4> d_ref = diag, s_ref = shear;
  std::vector<float> step_ref(n), packed_ref(6 * n);
  for (uint32_t i = 0; i < n; ++i) {
    vesk::time_step_2d_body(i, pos.data(), vel.data(), sound.data(), step_ref.data(),
                            status.data());
    vesk::jaumann_2d_body(i, d_ref.data(), s_ref.data(), spin.data(), 1e-3f, status.data());
  }
  // Packing reads the rotated stress, so this loop has to follow the one above, as the launchers
  // do below.
  for (uint32_t i = 0; i < n; ++i) {
    vesk::pack_stress_2d_body(i, d_ref.data(), s_ref.data(), pressure.data(), packed_ref.data(), n);
  }
  for (int threads : {1, 8}) {
    omp_set_num_threads(threads);
    // The rotation overwrites its input, so each thread count needs fresh copies of the starting
    // arrays.
    DeviceArray<float4> dd(diag), ds(shear), dw(spin), dp(pos), dv(vel);
    DeviceArray<float> dpr(pressure), dc(sound), dstep(n), dpacked(6 * n);
    DeviceArray<uint32_t> dst(status);
    kernelALETimeStep(dp.get(), dv.get(), dc.get(), dstep.get(), dst.get(), int(n));
    kernelSPHALEJaumann(dp.get(), dd.get(), ds.get(), dw.get(), 1e-3f, dst.get(), 2, n);
    kernelSPHALEPackStress(dd.get(), ds.get(), dpr.get(), dpacked.get(), n);
    const auto step = dstep.read();
    const auto d = dd.read();
    const auto packed = dpacked.read();
    EXPECT_EQ(std::memcmp(step.data(), step_ref.data(), 4 * n), 0) << threads;
    EXPECT_EQ(std::memcmp(d.data(), d_ref.data(), 16 * n), 0) << threads;
    // Six floats per particle make 24 bytes. The rotated shear has no comparison of its own; it is
    // covered here, since the last three components of the packed array are the shears.
    EXPECT_EQ(std::memcmp(packed.data(), packed_ref.data(), 24 * n), 0) << threads;
  }
  // The thread count set above would otherwise stay in force for the tests that run later.
  omp_set_num_threads(omp_get_num_procs());
}

}  // namespace
