// The 2-D module's material update: Johnson-Cook return and hardening, the
// fluid and elastic models, Mie-Grüneisen pressures with the clamp and the
// tensile cut-off, the lit explosive, the states, the sound-speed fault,
// and the launcher against the body in a plain loop (bitwise, 1 and 8
// threads).
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "sph2d_material_bodies.h"
#include "sph2d_one_particle.h"
#include "sph2d_stress_bodies.h"
#include "vesk_test_support.h"

namespace {

using namespace vesk_test;

class Vesk2dMaterial : public GpuLaunchFixture {};

constexpr float kG = 4.6e10f;

// One material row: rho0, K, G, the strength model and the equation of state.
std::vector<float> row(float rho0, float bulk, int strength, int eos) {
  std::vector<float> m(vesk::kMaterial2DValues, 0.0f);
  m[0] = rho0;
  m[1] = bulk;
  m[3] = -1e15f;
  m[9] = float(eos);
  m[30] = float(strength);
  m[33] = kG;
  return m;
}

// Johnson-Cook constants: A, B, n; no rate, no softening, room 293 K.
void johnson_cook(std::vector<float>& m, float A, float B, float n) {
  m[34] = A, m[35] = B, m[36] = n, m[37] = 0.0f, m[38] = 0.0f;
  m[39] = 293.0f, m[40] = 1356.0f, m[41] = 1.0f, m[42] = 0.0f, m[43] = 0.9f;
}

TEST_F(Vesk2dMaterial, JohnsonCookReturnsToTheYieldSurface) {
  // Pure shear far beyond yield. B = 0: the von Mises stress ends at A.
  One p;
  p.table = row(8930.0f, 1.4e11f, 2, 0);
  johnson_cook(p.table, 9.0e7f, 0.0f, 0.31f);
  p.strain_s = float4{1e3f, 0, 0, 0};  // adds 2 G dt exy = 9.2 MPa to the trial
  p.shear = float4{2.0e8f, 0, 0, 0};
  p.run();
  EXPECT_NEAR(p.seq, 9.0e7f, 0.01f * 9.0e7f);
  EXPECT_NEAR(vesk::von_mises_2d(p.diag, p.shear), 9.0e7f, 0.01f * 9.0e7f);
  EXPECT_GT(p.plastic, 0.0f);
  EXPECT_EQ(p.history.x, p.plastic);
  EXPECT_EQ(p.history.z, 293.0f);  // no heat capacity: no heating from the room temperature
  // Hardening: the stress ends at A + B eps^n of the new plastic strain.
  One h;
  h.table = row(8930.0f, 1.4e11f, 2, 0);
  johnson_cook(h.table, 9.0e7f, 2.92e8f, 0.31f);
  h.history = float4{0.1f, 0, 293.0f, 0};
  h.shear = float4{1.5e8f, 0, 0, 0};
  h.run();
  const float ep = h.history.x;
  EXPECT_GT(ep, 0.1f);
  const float yield = 9.0e7f + 2.92e8f * std::pow(ep, 0.31f);
  EXPECT_NEAR(h.seq, yield, 0.01f * yield);
  // Just below yield it stays elastic and keeps its plastic strain.
  One e;
  e.table = h.table;
  e.history = float4{0.1f, 0, 293.0f, 0};
  const float below = 0.99f * (9.0e7f + 2.92e8f * std::pow(0.1f, 0.31f)) / std::sqrt(3.0f);
  e.shear = float4{below, 0, 0, 0};
  e.run();
  EXPECT_EQ(e.history.x, 0.1f);
  EXPECT_EQ(e.plastic, 0.0f);
  EXPECT_FLOAT_EQ(e.shear.x, below);
}

TEST_F(Vesk2dMaterial, JohnsonCookWithEveryConstantLandsOnItsHeatedRateDependentSurface) {
  // Copper with rate and thermal terms, at 600 K, a filtered rate of 1e4/s
  // and a plastic strain of 0.1, under a normal strain rate (no shear): the
  // radial return ends on theta R (A + B ep^n) with theta = 1 - T*^m,
  // R = 1 + C ln(rate / rate0), the filtered rate 0.9 old + 0.1 new.
  const double A = 9.0e7, B = 2.92e8, n = 0.31, C = 0.025, m = 1.09, room = 293.0;
  const double melt = 1356.0, rate0 = 1.0, cp = 383.0, chi = 0.9, rho0 = 8930.0;
  const double T = 600.0, ep0 = 0.1, filtered0 = 1.0e4, dt = 1.0e-8;
  const double exx = 2.0e4, eyy = -1.0e4, em = (exx + eyy) / 3.0;
  One p;
  p.table = row(float(rho0), 1.4e11f, 2, 0);
  const double jc[] = {A, B, n, C, m, room, melt, rate0, cp, chi};
  for (int k = 0; k < 10; ++k) p.table[34 + k] = float(jc[k]);
  p.history = float4{float(ep0), float(filtered0), float(T), 0.0f};
  p.strain_d = float4{float(exx), float(eyy), 0.0f, float(em)};
  p.diag = float4{2.0e8f, -1.0e8f, 0, 0};
  p.run(float(dt));
  // The trial deviator and its von Mises stress (szz = 0 kept).
  const double sx = 2.0e8 + 2.0 * kG * dt * (exx - em), sy = -1.0e8 + 2.0 * kG * dt * (eyy - em);
  const double trial = std::sqrt(1.5 * (sx * sx + sy * sy));
  const double rate = std::sqrt(2.0 / 3.0 * ((exx - em) * (exx - em) + (eyy - em) * (eyy - em) +
                                             em * em));
  const double filtered = 0.9 * filtered0 + 0.1 * rate;
  const double theta = 1.0 - std::pow((T - room) / (melt - room), m);
  const double R = 1.0 + C * std::log(filtered / rate0);
  const double ep = p.history.x;
  ASSERT_GT(ep, ep0);
  const double yield = theta * R * (A + B * std::pow(ep, n));
  ASSERT_GT(trial, 1.05 * theta * R * (A + B * std::pow(ep0, n)));  // plastic
  EXPECT_NEAR(p.seq, yield, 0.01 * yield);
  EXPECT_NEAR(p.history.y, filtered, 1e-5 * filtered);
  // The return is radial and takes 3 G per unit of plastic strain.
  EXPECT_NEAR(p.diag.x / p.diag.y, sx / sy, 1e-4 * std::fabs(sx / sy));
  EXPECT_NEAR(ep - ep0, (trial - p.seq) / (3.0 * kG), 1e-3 * (ep - ep0));
  EXPECT_NEAR(p.plastic, ep - ep0, 1e-4 * (ep - ep0));  // ep itself rounded to float
  // The plastic work heats it: T + chi dep seq / (rho0 cp).
  const double heated = T + chi * (ep - ep0) * p.seq / (rho0 * cp);
  EXPECT_NEAR(p.history.z, heated, 1e-3 * (heated - T));
}

TEST_F(Vesk2dMaterial, JohnsonCookDamageAndFullyDamagedParticles) {
  // Damage law 1 with D1 = 1: D grows by the plastic strain increment.
  One p;
  p.table = row(8930.0f, 1.4e11f, 2, 0);
  johnson_cook(p.table, 9.0e7f, 0.0f, 0.31f);
  p.table[44] = 1.0f;
  p.table[49] = 1.0f;
  p.shear = float4{2.0e8f, 0, 0, 0};
  p.run();
  EXPECT_NEAR(p.history.w, p.history.x, 1e-6f);
  // A fully damaged particle carries no deviatoric stress.
  One d;
  d.table = p.table;
  d.history = float4{0.5f, 0, 293.0f, 1.0f};
  d.shear = float4{2.0e8f, 0, 0, 0};
  d.diag = float4{1e7f, -1e7f, 0, 0};
  d.pressure = 5.0f;
  d.run();
  EXPECT_EQ(d.shear.x, 0.0f);
  EXPECT_EQ(d.diag.x, 0.0f);
  EXPECT_EQ(d.pressure, 5.0f);  // no equation of state after full damage
}

TEST_F(Vesk2dMaterial, FluidElasticAndStates) {
  One f;
  f.table = row(1000.0f, 2.2e9f, 8, 0);
  f.shear = float4{1e6f, 0, 0, 0};
  f.strain_s = float4{1e3f, 0, 0, 0};
  f.run();
  EXPECT_EQ(f.shear.x, 0.0f);
  EXPECT_EQ(f.seq, 0.0f);
  // Elastic (model 1): the trial 2 G dt (exx - em) with szz kept 0.
  One e;
  e.table = row(8930.0f, 1.4e11f, 1, 0);
  e.strain_d = float4{3.0f, 0.0f, 0.0f, 1.0f};
  e.run(1e-6f);
  EXPECT_FLOAT_EQ(e.diag.x, 2.0f * kG * 1e-6f * 2.0f);
  EXPECT_FLOAT_EQ(e.diag.y, -2.0f * kG * 1e-6f);
  EXPECT_EQ(e.diag.z, 0.0f);
  // Held: nothing changes; removed: pressure, sound speed and stress 0.
  One held;
  held.table = e.table;
  held.status = 2;
  held.shear = float4{5.0f, 0, 0, 0};
  held.pressure = 3.0f;
  held.strain_d = e.strain_d;
  held.run();
  EXPECT_EQ(held.shear.x, 5.0f);
  EXPECT_EQ(held.pressure, 3.0f);
  held.status = 1;
  held.sound = 7.0f;
  held.run();
  EXPECT_EQ(held.shear.x, 0.0f);
  EXPECT_EQ(held.pressure, 0.0f);
  EXPECT_EQ(held.sound, 0.0f);
}

TEST_F(Vesk2dMaterial, MieGruneisenCopperPressures) {
  // Copper, c0 = 3940 m/s, s = 1.49, Gamma0 = 0.
  const float rho0 = 8930.0f;
  const float bulk = rho0 * 3940.0f * 3940.0f;
  struct Case {
    float eta, pressure;
  };
  for (const Case c : {Case{1.1f, 16.861e9f}, Case{1.2f, 40.892e9f}}) {
    One p;
    p.table = row(rho0, bulk, 1, 1);
    p.table[10] = 1.49f;
    p.rho = rho0 * c.eta;
    p.run();
    EXPECT_NEAR(p.pressure, c.pressure, 1e-4f * c.pressure) << c.eta;
    EXPECT_GT(p.sound, 3940.0f);
  }
  // Below half the reference density: clamped, no pressure.
  One low;
  low.table = row(rho0, bulk, 1, 1);
  low.table[10] = 1.49f;
  low.rho = 0.3f * rho0;
  low.run();
  EXPECT_EQ(low.rho, 0.5f * rho0);
  EXPECT_EQ(low.pressure, 0.0f);
  // Tension below the cut-off: pressure 0, sound speed c0, density rho0,
  // energy and stress 0.
  One cut;
  cut.table = low.table;
  cut.table[3] = -1e8f;
  cut.rho = 0.95f * rho0;
  cut.energy = 10.0f;
  cut.shear = float4{1e6f, 0, 0, 0};
  cut.run();
  EXPECT_EQ(cut.pressure, 0.0f);
  EXPECT_FLOAT_EQ(cut.sound, 3940.0f);
  EXPECT_EQ(cut.rho, rho0);
  EXPECT_EQ(cut.energy, 0.0f);
  EXPECT_EQ(cut.shear.x, 0.0f);
}

TEST_F(Vesk2dMaterial, MieGruneisenWithGammaAndEnergyAgainstTheClosedForm) {
  // Copper with s = 1.49, Gamma0 = 1.5 and a specific energy: compressed,
  // p = rho0 Gamma0 e + rho0 c0^2 mu (1 + (1 - Gamma0 / 2) mu) / (1 - (s - 1) mu)^2;
  // expanded, or with a negative energy, the linear form with e+ = max(0, e).
  const double rho0 = 8930.0, c0 = 3940.0, s = 1.49, gamma0 = 1.5;
  struct Case {
    double mu, e;
  };
  for (const Case c : {Case{0.1, 2.0e5}, Case{0.25, 5.0e5}, Case{-0.05, 2.0e5}, Case{0.1, -1.0e4}}) {
    One p;
    p.table = row(float(rho0), float(rho0 * c0 * c0), 1, 1);
    p.table[10] = float(s);
    p.table[11] = float(gamma0);
    p.rho = float(rho0 * (1.0 + c.mu));
    p.energy = float(c.e);
    p.run();
    const double ep = c.e > 0.0 ? c.e : 0.0;
    const double x = 1.0 - (s - 1.0) * c.mu;
    const double expected =
        c.mu > 0.0 && c.e >= 0.0
            ? rho0 * gamma0 * ep + rho0 * c0 * c0 * c.mu * (1.0 + (1.0 - 0.5 * gamma0) * c.mu) / (x * x)
            : rho0 * c0 * c0 * c.mu + rho0 * gamma0 * ep;
    EXPECT_NEAR(p.pressure, expected, 1e-4 * std::fabs(expected)) << c.mu << " " << c.e;
  }
}

TEST_F(Vesk2dMaterial, LitExplosiveAtItsReferenceVolume) {
  // TNT, fully burnt (lit long ago), V = 1, e = E0 / rho0: 8.3837 GPa.
  One p;
  p.table = row(1630.0f, 1.0e9f, 8, 4);
  const float jwl[] = {371.2e9f, 3.231e9f, 4.15f, 0.95f, 0.30f, 7.0e9f, 6930.0f};
  for (int k = 0; k < 7; ++k) p.table[10 + k] = jwl[k];
  p.rho = 1630.0f;
  p.energy = 7.0e9f / 1630.0f;
  p.lighting = -1.0f;
  p.run();
  EXPECT_NEAR(p.pressure, 8.3837e9f, 1e-4f * 8.3837e9f);
}

TEST_F(Vesk2dMaterial, NegativeSoundSpeedIsReportedByTheLowestParticle) {
  // A negative bulk modulus gives a sound speed that is not a number.
  const uint32_t n = 10;
  std::vector<float> table = row(1000.0f, 2.2e9f, 8, 0);
  const std::vector<float> bad = row(1000.0f, -2.2e9f, 8, 0);
  table.insert(table.end(), bad.begin(), bad.end());
  std::vector<uint32_t> material(n, 1);
  material[7] = 2;
  material[3] = 2;
  DeviceArray<float4> pos(std::vector<float4>(n, float4{0, 0, 0, 1e-3f}));
  DeviceArray<float4> zero4(std::vector<float4>(n, float4{0, 0, 0, 0}));
  DeviceArray<float4> diag(std::vector<float4>(n, float4{0, 0, 0, 0})),
      shear(std::vector<float4>(n, float4{0, 0, 0, 0})),
      history(std::vector<float4>(n, float4{0, 0, 0, 0}));
  DeviceArray<float> rho(std::vector<float>(n, 1000.0f)), zero(std::vector<float>(n, 0.0f));
  DeviceArray<float> energy(std::vector<float>(n, 0.0f)), pressure(std::vector<float>(n, 0.0f)),
      sound(std::vector<float>(n, 0.0f)), plastic(std::vector<float>(n, 0.0f)),
      seq(std::vector<float>(n, 0.0f));
  DeviceArray<uint32_t> status(std::vector<uint32_t>(n, 0)), flag(std::vector<uint32_t>(n, 0)),
      mat(material);
  DeviceArray<float> dtable(table);
  auto launch = [&] {
    kernelSPHALEMaterial(pos.get(), rho.get(), diag.get(), shear.get(), diag.get(), shear.get(),
                         energy.get(), pressure.get(), sound.get(), zero4.get(), zero4.get(),
                         zero4.get(), zero4.get(), plastic.get(), zero4.get(), history.get(),
                         seq.get(), zero.get(), 1e-7f, 1e-7f, 0.0f, status.get(), flag.get(),
                         mat.get(), dtable.get(), 2, int(n));
  };
  launch();
  EXPECT_EQ(kernelSPHALEMaterialFault(), 3u);
  EXPECT_EQ(kernelSPHALEMaterialFault(), 0xFFFFFFFFu);  // cleared by the read
  EXPECT_TRUE(std::isnan(sound.read()[7]));
  EXPECT_FLOAT_EQ(sound.read()[0], std::sqrt(2.2e6f));
}

TEST_F(Vesk2dMaterial, QuarterTurnSwapsTheNormalStressesAndKeepsVonMises) {
  // A rigid rotation by 90 degrees in 2,000 Jaumann steps.
  float4 diag{2e8f, -1e8f, 0, 0}, shear{0, 0, 0, 0};
  const float seq0 = vesk::von_mises_2d(diag, shear);
  const uint32_t status = 0;
  const int steps = 2000;
  const float dt = 1e-7f;
  const float4 spin{float(M_PI / 2.0) / (steps * dt), 0, 0, 0};
  for (int k = 0; k < steps; ++k) vesk::jaumann_2d_body(0, &diag, &shear, &spin, dt, &status);
  EXPECT_NEAR(diag.x, -1e8f, 0.01f * 2e8f);
  EXPECT_NEAR(diag.y, 2e8f, 0.01f * 2e8f);
  EXPECT_NEAR(vesk::von_mises_2d(diag, shear), seq0, 0.01f * seq0);
}

// The launcher over random Johnson-Cook, elastic, fluid and ceramic (20,
// 200) particles against the body in a plain loop, at 1 and at 8 threads.
TEST_F(Vesk2dMaterial, LauncherEqualsItsBodyBitwiseAtOneAndEightThreads) {
  const uint32_t n = 40000;
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> table;
  for (int strength : {2, 1, 8}) {
    std::vector<float> m = row(8930.0f, 1.4e11f, strength, strength == 2 ? 1 : 0);
    johnson_cook(m, 9.0e7f, 2.92e8f, 0.31f);
    m[37] = 0.025f, m[38] = 1.09f, m[42] = 383.0f, m[44] = 0.5f, m[49] = 1.0f;
    m[10] = 1.49f, m[11] = 2.0f;
    table.insert(table.end(), m.begin(), m.end());
  }
  for (int strength : {20, 200}) {
    std::vector<float> m = row(3700.0f, 130e9f, strength, 123);
    const float ceramic[16] = {0.93f, 0.31f,  0.007f, 0.6f,    0.6f,    1.0f,   0.2e9f, 0.2f,
                               4e9f,  2e9f,   1.0f,   0.005f,  1.0f,    130e9f, 100e9f, 500e9f};
    for (int k = 0; k < 16; ++k) m[34 + k] = ceramic[k];
    table.insert(table.end(), m.begin(), m.end());
  }
  std::vector<float4> pos(n), diag(n), shear(n), rd(n), rs(n), sd(n), ss(n), hist(n);
  std::vector<float> rho(n), energy(n), pressure(n), sound(n), plastic(n), seq(n), light(n);
  std::vector<uint32_t> status(n), flag(n), material(n);
  for (uint32_t i = 0; i < n; ++i) {
    pos[i] = float4{u(gen), u(gen), 0, 1e-3f};
    diag[i] = float4{1e8f * u(gen), 1e8f * u(gen), 0, 0};
    shear[i] = float4{1e8f * u(gen), 0, 0, 0};
    rd[i] = float4{1e9f * u(gen), 1e9f * u(gen), 0, 0};
    rs[i] = float4{1e9f * u(gen), 0, 0, 0};
    const float a = 1e3f * u(gen), b = 1e3f * u(gen);
    sd[i] = float4{a, b, 0, (a + b) / 3.0f};
    ss[i] = float4{1e3f * u(gen), 0, 0, 0};
    hist[i] = float4{0.2f * (u(gen) + 1.0f), 100.0f * (u(gen) + 1.0f), 293.0f, 0.5f * (u(gen) + 1)};
    rho[i] = 8930.0f * (1.0f + 0.2f * u(gen));
    energy[i] = 1e4f * u(gen);
    pressure[i] = 1e9f * u(gen);
    status[i] = gen() % 5 == 0 ? gen() % 3 : 0;
    flag[i] = gen() % 7 == 0 ? 2 : 0;
    material[i] = 1 + gen() % 5;
  }
  std::vector<float4> d_ref = diag, s_ref = shear, h_ref = hist;
  std::vector<float> rho_ref = rho, e_ref = energy, p_ref = pressure, c_ref = sound,
                     ep_ref = plastic, q_ref = seq;
  std::vector<uint32_t> f_ref = flag;
  const vesk::Material2D a{pos.data(),   rho_ref.data(),  d_ref.data(), s_ref.data(),
                           e_ref.data(), p_ref.data(),    c_ref.data(), rd.data(),
                           rs.data(),    sd.data(),       ss.data(),    ep_ref.data(),
                           h_ref.data(), q_ref.data(),    light.data(), status.data(),
                           f_ref.data(), material.data(), table.data()};
  for (uint32_t i = 0; i < n; ++i) vesk::material_2d_body(i, a, 1e-7f, 0.9e-7f, 1e-5f);
  for (int threads : {1, 8}) {
    omp_set_num_threads(threads);
    DeviceArray<float4> dp(pos), dd(diag), ds(shear), drd(rd), drs(rs), dsd(sd), dss(ss), dh(hist);
    DeviceArray<float> drho(rho), de(energy), dpr(pressure), dc(sound), dep(plastic), dq(seq),
        dl(light), dt(table);
    DeviceArray<uint32_t> dst(status), df(flag), dm(material);
    kernelSPHALEMaterial(dp.get(), drho.get(), dd.get(), ds.get(), dd.get(), ds.get(), de.get(),
                         dpr.get(), dc.get(), drd.get(), drs.get(), dsd.get(), dss.get(), dep.get(),
                         dh.get(), dh.get(), dq.get(), dl.get(), 1e-7f, 0.9e-7f, 1e-5f, dst.get(),
                         df.get(), dm.get(), dt.get(), 2, int(n));
    EXPECT_EQ(kernelSPHALEMaterialFault(), 0xFFFFFFFFu);
    EXPECT_EQ(std::memcmp(dd.read().data(), d_ref.data(), 16 * n), 0) << threads;
    EXPECT_EQ(std::memcmp(ds.read().data(), s_ref.data(), 16 * n), 0) << threads;
    EXPECT_EQ(std::memcmp(dh.read().data(), h_ref.data(), 16 * n), 0) << threads;
    EXPECT_EQ(std::memcmp(dpr.read().data(), p_ref.data(), 4 * n), 0) << threads;
    EXPECT_EQ(std::memcmp(dc.read().data(), c_ref.data(), 4 * n), 0) << threads;
    EXPECT_EQ(std::memcmp(drho.read().data(), rho_ref.data(), 4 * n), 0) << threads;
    EXPECT_EQ(std::memcmp(dq.read().data(), q_ref.data(), 4 * n), 0) << threads;
    EXPECT_EQ(std::memcmp(dep.read().data(), ep_ref.data(), 4 * n), 0) << threads;
    EXPECT_EQ(std::memcmp(df.read().data(), f_ref.data(), 4 * n), 0) << threads;
  }
  omp_set_num_threads(omp_get_num_procs());
}

}  // namespace
