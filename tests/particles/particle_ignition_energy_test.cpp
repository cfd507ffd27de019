// The ignition test of an explosive particle against known temperatures (a
// neighbourhood in rigid motion has none, a Maxwellian gas at 300 K reads
// 300 K in SI and in mm-s-tonne units alike, particles beyond five radii do
// not count), and the soil friction and damping work of both half steps.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "globals.h"
#include "particles/particle_domain.h"
#include "particles/particle_records.h"
#include "particles/domain/particle_step_laws.h"
#include "units_system.h"

namespace {

constexpr int64_t kC = pdomain::kCoordWords, kV = pdomain::kVeloWords;

// Particles in one grid cell over [-L, L]^3 (descending in the cell list).
struct Gas {
  std::vector<float> coord, velo, mass, rad, cinit;
  std::vector<int32_t> ptr, list;
  double lower[3];

  explicit Gas(int n, double extent) {
    coord.assign(kC * n, 0.0f);
    velo.assign(kV * n, 0.0f);
    mass.assign(n, 1e-6f);
    rad.assign(n, 0.0f);
    cinit.assign(5 * n, 0.0f);
    ptr = {1, n + 1};
    for (int p = n; p >= 1; --p) list.push_back(p);
    for (double& g : lower) g = -extent;
    cell = 2.0 * extent;
  }
  double cell;
  int n() const { return static_cast<int>(mass.size()); }
  int32_t hot(int p, float threshold) {
    cinit[5 * (p - 1)] = threshold;
    int32_t h = -1;
    pdomain::particle_domain_det_criterion_(p, 1, 1, 1, cell, cell, cell, h, ptr.data(),
                                            list.data(), coord.data(), velo.data(), mass.data(),
                                            rad.data(), cinit.data(), lower);
    return h;
  }
  double temperature(int p, double f) const {
    const ignition::Neighbourhood g{ptr.data(),
                                    list.data(),
                                    {lower[0], lower[1], lower[2]},
                                    {cell, cell, cell},
                                    {1, 1, 1},
                                    coord.data(),
                                    kC,
                                    velo.data(),
                                    kV,
                                    mass.data()};
    const ignition::Spread s = ignition::spread_around(g, p, 5.0 * rad[p - 1]);
    return pdomain::kinetic_temperature(s.square / s.mass, f);
  }
};

double& speed_factor() {
  return rg(kModelScaleFactorFirst + kQuantityVelocity - 1);
}

// 20,000 particles in a ball of radius 0.9 R around particle 1 with
// Maxwellian velocities at T (per component variance R T / M) on a bulk
// speed, in units of length a and speed f per metre and m/s.
Gas maxwellian(double t, double a, double f, double bulk) {
  const int n = 20000;
  const double r = 0.001 * a;  // particle 1's radius: R = 5 r
  Gas g(n, 10 * r);
  std::mt19937 rng(11);
  std::normal_distribution<double> normal(0.0, std::sqrt(8.3145 * t / 0.029));
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  g.rad[0] = static_cast<float>(r);
  for (int p = 2; p <= n; ++p) {
    double x[3];
    do {
      for (double& c : x) c = u(rng);
    } while (x[0] * x[0] + x[1] * x[1] + x[2] * x[2] > 1.0);
    for (int c = 0; c < 3; ++c) g.coord[kC * (p - 1) + c] = static_cast<float>(0.9 * 5 * r * x[c]);
  }
  for (int p = 1; p <= n; ++p)
    for (int c = 0; c < 3; ++c)
      g.velo[kV * (p - 1) + c] = static_cast<float>(f * (normal(rng) + (c == 0 ? bulk : 0.0)));
  return g;
}

}  // namespace

// All particles moving alike: no spread, T = 0, never hot however low the
// threshold; one fast particle beyond five radii changes nothing.
TEST(Ignition, RigidMotionNeverIgnites) {
  speed_factor() = 1.0;
  Gas g(201, 1.0);
  g.rad[0] = 0.01f;
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-0.02, 0.02);
  for (int p = 1; p <= 200; ++p) {
    for (int c = 0; c < 3; ++c)
      g.coord[kC * (p - 1) + c] = static_cast<float>(p == 1 ? 0.0 : u(rng));
    g.velo[kV * (p - 1)] = 300.0f;
    g.velo[kV * (p - 1) + 1] = -100.0f;
    g.velo[kV * (p - 1) + 2] = 50.0f;
  }
  g.coord[kC * 200] = 0.051f;  // particle 201, just beyond R = 0.05
  g.velo[kV * 200] = -3000.0f;
  EXPECT_LT(g.temperature(1, 1.0), 1e-12);
  EXPECT_EQ(g.hot(1, 1e-9f), 0);
  // Moved inside R it heats the neighbourhood.
  g.coord[kC * 200] = 0.049f;
  EXPECT_EQ(g.hot(1, 1e-9f), 1);
}

// A 300 K Maxwellian gas on a bulk speed of 400 m/s reads 300 K (2 %) in SI
// and in mm-s-tonne (lengths x 1000, speeds x 1000, speed factor 1000): it
// ignites a particle with the threshold 290 K and not one with 310 K.
TEST(Ignition, MaxwellianGasReadsItsTemperatureInEveryUnitSystem) {
  struct Units {
    const char* name;
    double a, f;
  };
  for (const Units u : {Units{"SI", 1.0, 1.0}, Units{"mm-s-tonne", 1000.0, 1000.0}}) {
    SCOPED_TRACE(u.name);
    speed_factor() = u.f;
    Gas g = maxwellian(300.0, u.a, u.f, 400.0);
    EXPECT_NEAR(g.temperature(1, u.f), 300.0, 6.0);
    EXPECT_EQ(g.hot(1, 290.0f), 1);
    EXPECT_EQ(g.hot(1, 310.0f), 0);
  }
  speed_factor() = 1.0;
}

namespace {

// One air particle, three soil grains (the second removed) and one SPH
// particle, with friction and damping forces on all of them.
struct Soil {
  std::vector<int32_t> idata = std::vector<int32_t>(100, 0), leak = {0, 0, 1, 0, 0};
  std::vector<float> fforce, dforce, velo;
  Soil() {
    idata[0] = 1;
    idata[2] = 3;
    idata[3] = 1;
    fforce.assign(20, 0.0f);
    dforce.assign(20, 0.0f);
    velo.assign(kV * 5, 0.0f);
    for (int p = 0; p < 5; ++p)
      for (int c = 0; c < 3; ++c) {
        fforce[4 * p + c] = static_cast<float>(p + 1);
        dforce[4 * p + c] = static_cast<float>(-(c + 1));
        velo[kV * p + c] = static_cast<float>(c + 1);
      }
  }
};

}  // namespace

// Mode 1 with half the previous step, mode 2 with half the current one:
// per grain in play -(f . v) h, each term a 32-bit value; mode 2 clears the
// forces from the first soil particle on (removed and SPH particles too)
// and leaves the air particle's.
TEST(SoilWork, HalfStepsOfFrictionAndDampingWork) {
  rg(kPreviousTimeStep) = 2e-6;
  rg(kTimeStep) = 1e-6 / 3.0;
  struct Case {
    int32_t mode;
    double h;
  };
  for (const Case c : {Case{1, 1e-6}, Case{2, 0.5e-6 / 3.0}}) {
    SCOPED_TRACE(c.mode);
    Soil s;
    double wf = 10.0, wd = -10.0;
    pdomain::particle_domain_energy_(s.idata.data(), s.fforce.data(), s.dforce.data(),
                                     s.velo.data(), s.leak.data(), wf, wd, c.mode);
    // Grains 2 and 4 in play: f . v = 6 (p + 1) and -14.
    const float f2 = static_cast<float>(12.0 * c.h), f4 = static_cast<float>(24.0 * c.h);
    const float d = static_cast<float>(-14.0 * c.h);
    EXPECT_EQ(wf, 10.0 - (double{f2} + f4));
    EXPECT_EQ(wd, -10.0 - (double{d} + d));
    for (int p = 0; p < 5; ++p)
      for (int a = 0; a < 3; ++a) {
        const bool cleared = c.mode == 2 && p >= 1;
        EXPECT_EQ(s.fforce[4 * p + a], cleared ? 0.0f : static_cast<float>(p + 1)) << p;
        EXPECT_EQ(s.dforce[4 * p + a], cleared ? 0.0f : static_cast<float>(-(a + 1))) << p;
      }
  }
  // Any other mode does nothing.
  Soil s;
  double wf = 1.0, wd = 1.0;
  pdomain::particle_domain_energy_(s.idata.data(), s.fforce.data(), s.dforce.data(), s.velo.data(),
                                   s.leak.data(), wf, wd, 3);
  EXPECT_EQ(wf, 1.0);
  EXPECT_EQ(s.fforce[4], 2.0f);
}

// A friction force F opposing a steady slide at v: the two halves of a cycle
// take F v (dt_old + dt)/2 of work, as a sliding block on a rough floor.
TEST(SoilWork, SteadySlideDissipatesForceTimesDistance) {
  rg(kPreviousTimeStep) = 1e-6;
  rg(kTimeStep) = 1e-6;
  std::vector<int32_t> idata(100, 0), leak(1, 0);
  idata[2] = 1;
  std::vector<float> fforce = {-250.0f, 0, 0, 0}, dforce(4, 0.0f), velo(kV, 0.0f);
  velo[0] = 4.0f;
  double wf = 0.0, wd = 0.0;
  for (int cycle = 0; cycle < 1000; ++cycle) {
    pdomain::particle_domain_energy_(idata.data(), fforce.data(), dforce.data(), velo.data(),
                                     leak.data(), wf, wd, 1);
    pdomain::particle_domain_energy_(idata.data(), fforce.data(), dforce.data(), velo.data(),
                                     leak.data(), wf, wd, 2);
    fforce[0] = -250.0f;
  }
  EXPECT_NEAR(wf, 250.0 * 4.0 * 1e-3, 1e-6);
  EXPECT_EQ(wd, 0.0);
}

namespace {

// Air particle 1 about to hit the inactive HE particle (last) within the
// step, among 300 soil grains of tiny radius (they collide with nothing)
// around the HE particle, moving with a thermal spread at temperature t_gas
// (0: all at one speed), most of them within its ignition radius 0.005. The HE particle has the
// ignition threshold 1000 K and the delay 2e-6.
struct Ignition {
  static constexpr int kSoil = 300;
  int n = kSoil + 2;
  std::vector<float> coord = std::vector<float>(4 * n, 0.0f),
                     velo = std::vector<float>(4 * n, 0.0f);
  std::vector<float> mass = std::vector<float>(n, 1e-6f), rad = std::vector<float>(n, 1e-7f);
  std::vector<float> eint = std::vector<float>(n, 0.0f), xi = std::vector<float>(n, 1.5f);
  std::vector<float> cinit = std::vector<float>(5 * n, 0.0f), tdet = std::vector<float>(n, 1e10f);
  std::vector<float> bukvelo = std::vector<float>(4, 0.0f);
  std::vector<int32_t> leak = std::vector<int32_t>(n, 0), active = std::vector<int32_t>(n, 1);
  std::vector<int32_t> collide = std::vector<int32_t>(n, 0), idata = std::vector<int32_t>(100, 0);
  std::vector<int32_t> ptr = std::vector<int32_t>(n + 1, 0), pbuk = std::vector<int32_t>(n, 0);

  // Particle numbers: 1 air, 2 HE, 3.. soil.
  explicit Ignition(double t_gas) {
    idata[0] = 1;
    idata[1] = 1;
    idata[2] = kSoil;
    rad[0] = rad[1] = 0.001f;
    coord[0] = -0.0010001f;  // 1e-7 short of touching the HE working radius 5e-4
    coord[4] = 0.0005f;
    velo[0] = 300.0f;
    active[1] = 0;
    cinit[5] = 1000.0f;
    cinit[6] = 2e-6f;
    std::mt19937 rng(5);
    std::normal_distribution<double> normal(0.0, std::sqrt(8.3145 * (t_gas + 1.0) / 0.029));
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int p = 3; p <= n; ++p) {
      // Clear of the air particle (radius 0.001) by another millimetre.
      double x[3];
      do {
        for (double& c : x) c = 0.0035 * u(rng);
      } while (std::pow(x[0] + 0.0015, 2) + x[1] * x[1] + x[2] * x[2] < 4e-6);
      for (int c = 0; c < 3; ++c) {
        coord[4 * (p - 1) + c] = static_cast<float>((c == 0 ? 0.0005 : 0.0) + x[c]);
        velo[4 * (p - 1) + c] = static_cast<float>(t_gas > 0.0 ? normal(rng) : 50.0);
      }
    }
  }
  void collide_once(double t) {
    pdomain::ParticleArrays a;
    a.idata = idata.data();
    a.coord = coord.data();
    a.velo = velo.data();
    a.mass = mass.data();
    a.rad = rad.data();
    a.eint = eint.data();
    a.xi = xi.data();
    a.cinit = cinit.data();
    a.tdet = tdet.data();
    a.bukvelo = bukvelo.data();
    a.leak = leak.data();
    a.active = active.data();
    a.collide = collide.data();
    a.ptr_pbuk = ptr.data();
    a.pbuk = pbuk.data();
    a.kinds = pdomain::kind_ranges(idata.data());
    pdomain::BucketGrid g;
    pdomain::particle_domain_bucket_sort_(1, n, coord.data(), ptr.data(), pbuk.data(), leak.data(),
                                          0, g.lower, g.upper, g.d[0], g.d[1], g.d[2], g.n[0],
                                          g.n[1], g.n[2]);
    g.ptr_pbuk = ptr.data();
    g.pbuk = pbuk.data();
    pdomain::ParticleScans s;
    for (int p = 1; p <= n; ++p)
      for (int c = 0; c < 3; ++c) {
        s.vmin[c] = std::min(s.vmin[c], double{velo[4 * (p - 1) + c]});
        s.vmax[c] = std::max(s.vmax[c], double{velo[4 * (p - 1) + c]});
      }
    s.r_max = 0.001;
    pdomain::PressureGrid pressure;
    for (int c = 0; c < 3; ++c) {
      pressure.lower[c] = -1.0;
      pressure.upper[c] = 1.0;
      pressure.d[c] = 2.0;
      pressure.n[c] = 1;
    }
    pdomain::particle_domain_gas_collisions_(a, g, s, pressure, 1e-8, t);
  }
};

}  // namespace

// The air particle hits the HE particle in the step: in a gas at 3000 K the
// HE particle is set to detonate the delay after the collision; in a gas
// moving as one, not.
TEST(Ignition, CollisionInAHotGasSetsTheDelayedDetonation) {
  speed_factor() = 1.0;
  Ignition hot(3000.0);
  hot.collide_once(0.25);
  EXPECT_EQ(hot.idata[48], 1);  // one collision
  EXPECT_EQ(hot.collide[0], 2);
  EXPECT_FLOAT_EQ(hot.tdet[1], static_cast<float>(0.25 + 2e-6));
  Ignition cold(0.0);
  cold.collide_once(0.25);
  EXPECT_EQ(cold.idata[48], 1);
  EXPECT_EQ(cold.tdet[1], 1e10f);
}

// 20,000 grains with random forces and speeds: the same work totals, bit
// for bit, at 1 and 4 threads.
TEST(SoilWork, TotalsAreTheSameAtAnyThreadCount) {
  const int n = 20000;
  std::vector<int32_t> idata(100, 0), leak(n, 0);
  idata[2] = n;
  std::vector<float> fforce(4 * n), dforce(4 * n), velo(kV * n);
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (float& x : fforce) x = u(rng);
  for (float& x : dforce) x = u(rng);
  for (float& x : velo) x = 100.0f * u(rng);
  for (int32_t& l : leak) l = u(rng) > 0.9f;
  rg(kPreviousTimeStep) = 3e-7;
  double totals[2][2];
  for (int run = 0; run < 2; ++run) {
    omp_set_num_threads(run == 0 ? 1 : 4);
    double wf = 0.125, wd = -0.5;
    pdomain::particle_domain_energy_(idata.data(), fforce.data(), dforce.data(), velo.data(),
                                     leak.data(), wf, wd, 1);
    totals[run][0] = wf;
    totals[run][1] = wd;
  }
  omp_set_num_threads(2);
  EXPECT_EQ(totals[0][0], totals[1][0]);
  EXPECT_EQ(totals[0][1], totals[1][1]);
  EXPECT_NE(totals[0][0], 0.125);
}

// The tested particle (mass 2e-6, at rest) and one soil grain (1e-6, 300 m/s)
// within five radii: S / M = m1 m2 |v1 - v2|^2 / M^2 = 2e4 m^2/s^2, T =
// 2e4 x 0.029 / 24.9435 = 23.25 K; alone, the particle has none.
TEST(Ignition, TestedParticleAndEveryKindCount) {
  speed_factor() = 1.0;
  Gas g(2, 1.0);
  g.rad[0] = 0.01f;
  g.mass[0] = 2e-6f;
  g.coord[kC] = 0.03f;
  g.velo[kV] = 300.0f;
  const double expected = 2e4 * 0.029 / 24.9435;
  EXPECT_NEAR(g.temperature(1, 1.0), expected, 1e-4);
  EXPECT_EQ(g.hot(1, static_cast<float>(expected - 0.1)), 1);
  EXPECT_EQ(g.hot(1, static_cast<float>(expected + 0.1)), 0);
  g.coord[kC] = 0.05f;  // at R: not counted
  EXPECT_EQ(g.temperature(1, 1.0), 0.0);
}
