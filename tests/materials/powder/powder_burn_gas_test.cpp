// Powder burn on hand-filled particle arrays and node lists: the gas
// particles released on burning faces (energy, whole particles of the burnt
// mass, the face choice and its repetition after a restart), the sampling
// grid, the relaxed gas state, the work taken out of the gas, and the rigid
// grain step.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "materials/powder/powder_burn.h"

namespace {

// Particle arrays of n particles, all inactive.
struct Particles {
  std::vector<int32_t> active, leak;
  std::vector<float> mass, coord, old_coord, velo, xi, eint, rad, tinit, tdeath;
  explicit Particles(int64_t n)
      : active(n, 0), leak(n, 0), mass(n, 0.0f), coord(4 * n, 0.0f), old_coord(4 * n, 0.0f),
        velo(4 * n, 0.0f), xi(n, 0.0f), eint(n, 0.0f), rad(n, 0.0f), tinit(n, 0.0f),
        tdeath(n, 0.0f) {}
  GasParticles view() {
    GasParticles p;
    p.active = active.data(), p.leak = leak.data(), p.mass = mass.data();
    p.coord = coord.data(), p.old_coord = old_coord.data(), p.velo = velo.data();
    p.xi = xi.data(), p.eint = eint.data(), p.rad = rad.data(), p.tinit = tinit.data();
    p.tdeath = tdeath.data();
    p.count = static_cast<int64_t>(active.size());
    return p;
  }
  double energy(int64_t k) const {
    double v2 = 0.0;
    for (int d = 0; d < 3; ++d) v2 += double(velo[4 * k + d]) * velo[4 * k + d];
    return double(eint[k]) + 0.5 * double(mass[k]) * v2;
  }
};

// Three burning faces with rate x area 1, 2 and 5 (declared below).
std::vector<BurnFace> three_faces();

// A released particle's old coordinates, four words a particle as the
// particle domain keeps them: its face centre less rp along the face normal,
// and no spring energy; the records of the particles before and after it
// are left as they were.
TEST(PowderBurnGas, ReleasedOldCoordinatesKeepTheDomainStride) {
  const double rp = 1e-4;
  Particles p(20);
  std::fill(p.old_coord.begin(), p.old_coord.end(), 7.0f);
  GasParticles v = p.view();
  double unreleased = 1.0;
  std::vector<BurnFace> faces = three_faces();
  release_gas_particles_(v, 6, 8, faces, rp, 2.5e-6, 1.4, 4.0e6, unreleased);
  for (int64_t k = 0; k < 20; ++k) {
    const float* old = &p.old_coord[4 * static_cast<size_t>(k)];
    if (k < 5 || k >= 13) {
      for (int d = 0; d < 4; ++d) EXPECT_EQ(old[d], 7.0f) << k << " " << d;
      continue;
    }
    // Each face centre is (i, 0, 0) with the normal +z.
    const float* x = &p.coord[4 * static_cast<size_t>(k)];
    EXPECT_EQ(old[0], x[0]) << k;
    EXPECT_EQ(old[1], 0.0f) << k;
    EXPECT_EQ(old[2], static_cast<float>(-rp)) << k;
    EXPECT_EQ(old[3], 0.0f) << k;
  }
}

// Three burning faces with rate x area 1, 2 and 5.
std::vector<BurnFace> three_faces() {
  std::vector<BurnFace> f(3);
  const double weight[3] = {1.0, 2.0, 5.0};
  double sum = 0.0;
  for (int i = 0; i < 3; ++i) {
    f[i].centre[0] = i, f[i].centre[1] = 0.0, f[i].centre[2] = 0.0;
    f[i].normal[0] = 0.0, f[i].normal[1] = 0.0, f[i].normal[2] = 1.0;
    sum += weight[i];
    f[i].cumulative = sum;
    f[i].face = i + 1;
  }
  return f;
}

// Every released particle carries e0 mp as internal plus kinetic energy; what
// leaves the unreleased powder energy is what the particles hold.
TEST(PowderBurnGas, ReleasedEnergyIsConserved) {
  for (double gamma : {1.2, 1.4, 5.0 / 3.0}) {
    SCOPED_TRACE(gamma);
    const double e0 = 4.0e6, mp = 2.5e-6;
    Particles p(100);
    GasParticles v = p.view();
    double unreleased = 1000.0;
    std::vector<BurnFace> faces = three_faces();
    release_gas_particles_(v, 11, 40, faces, 1e-4, mp, gamma, e0, unreleased);
    double held = 0.0;
    for (int64_t k = 10; k < 50; ++k) {
      ASSERT_EQ(p.active[k], 1);
      EXPECT_NEAR(p.energy(k), e0 * double(p.mass[k]), 1e-6 * e0 * mp);
      EXPECT_EQ(p.velo[4 * k + 3], p.mass[k]);
      EXPECT_EQ(p.tdeath[k], 1e20f);
      held += p.energy(k);
    }
    EXPECT_EQ(p.active[9], 0);
    EXPECT_EQ(p.active[50], 0);
    EXPECT_NEAR(unreleased + held, 1000.0, 1e-10 * 1000.0);
  }
}

// The burnt mass of many small steps, each below one particle mass, is
// released as whole particles of the accumulated mass.
TEST(PowderBurnGas, SmallStepsReleaseTheAccumulatedMass) {
  const double mp = 1e-6, per_step = 0.37e-6;
  double carried = 0.0, total = 0.0;
  int64_t released = 0;
  for (int step = 0; step < 1000; ++step) {
    total += per_step;
    double rest = 0.0;
    released += particles_from_burnt_mass_(carried + per_step, mp, 1000000, rest);
    carried = rest;
    EXPECT_GE(carried, 0.0);
    EXPECT_LT(carried, mp);
  }
  EXPECT_EQ(released, static_cast<int64_t>(std::floor(total / mp + 1e-9)));
  EXPECT_NEAR(released * mp + carried, total, 1e-12 * total);
  // No particle left: nothing is released and the burnt mass waits.
  double rest = 0.0;
  EXPECT_EQ(particles_from_burnt_mass_(5.0 * mp, mp, 0, rest), 0);
  EXPECT_EQ(rest, 5.0 * mp);
  EXPECT_EQ(particles_from_burnt_mass_(5.5 * mp, mp, 3, rest), 3);
  EXPECT_NEAR(rest, 2.5 * mp, 1e-20);
}

// Faces are drawn in proportion to rate x area (chi-squared, two degrees of
// freedom, below the 0.999 quantile 13.8); the draw of a particle depends on
// its index only, so releasing in two calls (a run continued from a dump)
// picks the same faces.
TEST(PowderBurnGas, FacesDrawnInProportionAndRepeatable) {
  constexpr int kN = 40000;
  Particles once(kN), twice(kN);
  GasParticles a = once.view(), b = twice.view();
  double ua = 1e9, ub = 1e9;
  std::vector<BurnFace> fa = three_faces(), fb = three_faces(), fc = three_faces();
  release_gas_particles_(a, 1, kN, fa, 1e-4, 1e-6, 1.4, 1e6, ua);
  release_gas_particles_(b, 1, 12345, fb, 1e-4, 1e-6, 1.4, 1e6, ub);
  release_gas_particles_(b, 12346, kN - 12345, fc, 1e-4, 1e-6, 1.4, 1e6, ub);
  int count[3] = {0, 0, 0};
  for (int k = 0; k < kN; ++k) {
    ++count[static_cast<int>(once.coord[4 * k])];
    ASSERT_EQ(once.coord[4 * k], twice.coord[4 * k]) << k;
  }
  const double expected[3] = {kN / 8.0, 2.0 * kN / 8.0, 5.0 * kN / 8.0};
  double chi2 = 0.0;
  for (int i = 0; i < 3; ++i) chi2 += (count[i] - expected[i]) * (count[i] - expected[i]) / expected[i];
  EXPECT_LT(chi2, 13.8);
  for (int k = 0; k < 1000; ++k) {
    const double u = powder_uniform_draw_(k);
    EXPECT_GE(u, 0.0);
    EXPECT_LT(u, 1.0);
  }
}

// Truncation toward zero: a point less than one cell below the box falls in
// the first cell; one past the top is outside.
TEST(PowderBurnGas, SamplingCells) {
  const double lo[3] = {0.0, 0.0, 0.0}, h[3] = {1.0, 1.0, 1.0};
  const int32_t n[3] = {4, 3, 2};
  struct Case {
    std::array<double, 3> x;
    int64_t cell;
  };
  for (const Case& c : {Case{{0.5, 0.5, 0.5}, 0}, Case{{-0.5, 0.5, 0.5}, 0},
                        Case{{3.5, 2.5, 1.5}, 3 + 4 * 2 + 12 * 1}, Case{{4.0, 0.5, 0.5}, -1},
                        Case{{0.5, 3.2, 0.5}, -1}, Case{{-1.5, 0.5, 0.5}, -1},
                        Case{{std::nan(""), 0.5, 0.5}, -1}})
    EXPECT_EQ(powder_grid_cell_(c.x.data(), lo, h, n), c.cell) << c.x[0] << " " << c.x[1];
  // At most k cells; the largest counts are lowered together.
  for (int64_t k : {1, 7, 100, 20000}) {
    const double edge[3] = {3.0, 1.0, 0.2};
    int32_t m[3];
    powder_grid_cells_(edge, k, m);
    EXPECT_LE(int64_t{m[0]} * m[1] * m[2], k);
    for (int d = 0; d < 3; ++d) EXPECT_GE(m[d], 1);
  }
}

// ti = 0 takes the sample; ti > 0 relaxes toward it; gas cooler than the
// grain reports the grain's temperature (also when the gas value is NaN).
TEST(PowderBurnGas, RelaxedGasStateAndPointTemperature) {
  EXPECT_EQ(powder_relax_(300.0, 900.0, 1e-6, 0.0), 900.0);
  const double w = 1.0 - std::exp(-1e-6 / 1e-5);
  EXPECT_DOUBLE_EQ(powder_relax_(300.0, 900.0, 1e-6, 1e-5), 300.0 + w * 600.0);
  EXPECT_EQ(powder_point_temperature_(250.0, 293.0), 293.0);
  EXPECT_EQ(powder_point_temperature_(1200.0, 293.0), 1200.0);
  EXPECT_EQ(powder_point_temperature_(std::nan(""), 293.0), 293.0);
}

// The work done on rigid grains is taken from the active, not leaked gas
// particles; never below zero.
TEST(PowderBurnGas, WorkTakenFromTheGas) {
  Particles p(4);
  p.active = {1, 1, 0, 1};
  p.leak = {0, 0, 0, 1};
  p.eint = {10.0f, 30.0f, 50.0f, 70.0f};
  GasParticles v = p.view();
  EXPECT_TRUE(powder_take_work_from_gas_(v, 20.0));
  EXPECT_FLOAT_EQ(p.eint[0], 5.0f);
  EXPECT_FLOAT_EQ(p.eint[1], 15.0f);
  EXPECT_EQ(p.eint[2], 50.0f);
  EXPECT_EQ(p.eint[3], 70.0f);
  EXPECT_TRUE(powder_take_work_from_gas_(v, 1e6));
  EXPECT_EQ(p.eint[0], 0.0f);
  EXPECT_EQ(p.eint[1], 0.0f);
  EXPECT_FALSE(powder_take_work_from_gas_(v, 0.0));
}

// Rigid grain step: a constant force accelerates it at F/M from the nodes'
// own momentum, a single node moves without NaN, and a grain spinning about
// its axis keeps its spin and shape.
TEST(PowderBurnGas, RigidGrainStep) {
  // Two nodes on the x axis: a line, so its inertia is singular.
  std::vector<double> m = {1.0, 3.0}, x = {0, 0, 0, 1, 0, 0}, v = {0, 2, 0, 0, 2, 0},
                      a(6, 9.0), f = {1, 0, 0, 3, 0, 0};
  double state[17] = {};
  RigidNodes nodes{2, m.data(), x.data(), v.data(), a.data(), f.data(), nullptr};
  const double dt = 1e-3;
  for (int step = 0; step < 10; ++step) {
    rigid_grain_advance_(nodes, state, dt, dt);
    for (int k = 0; k < 6; ++k) x[k] += v[k] * dt;
  }
  EXPECT_NEAR(state[0], 1.0 * 10 * dt, 1e-12);  // F / M = 4 / 4
  EXPECT_NEAR(state[1], 2.0, 1e-12);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(a[k], 0.0);
  EXPECT_NEAR(x[3] - x[0], 1.0, 1e-12);
  EXPECT_EQ(state[3], 0.0);

  std::vector<double> m1 = {2.0}, x1 = {1, 2, 3}, v1 = {0, 0, 0}, a1(3, 0.0), f1 = {0, 0, -4};
  double s1[17] = {};
  RigidNodes one{1, m1.data(), x1.data(), v1.data(), a1.data(), f1.data(), nullptr};
  for (int step = 0; step < 5; ++step) {
    rigid_grain_advance_(one, s1, dt, dt);
    for (int k = 0; k < 3; ++k) {
      ASSERT_TRUE(std::isfinite(v1[k]));
      x1[k] += v1[k] * dt;
    }
  }
  EXPECT_NEAR(s1[2], -2.0 * 5 * dt, 1e-12);

  // A square of four nodes spinning at 10 rad/s about z through its centre.
  std::vector<double> ms(4, 1.0), xs = {1, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1, 0}, vs(12, 0.0),
                      as(12, 0.0), fs(12, 0.0);
  for (int k = 0; k < 4; ++k) vs[3 * k] = -10.0 * xs[3 * k + 1], vs[3 * k + 1] = 10.0 * xs[3 * k];
  // A flat square has a regular inertia (2, 2, 4).
  double ss[17] = {};
  RigidNodes square{4, ms.data(), xs.data(), vs.data(), as.data(), fs.data(), nullptr};
  for (int step = 0; step < 100; ++step) {
    rigid_grain_advance_(square, ss, dt, dt);
    for (int k = 0; k < 12; ++k) xs[k] += vs[k] * dt;
  }
  EXPECT_NEAR(ss[5], 10.0, 1e-12);
  const double angle = 10.0 * 100 * dt;
  EXPECT_NEAR(xs[0], std::cos(angle), 1e-12);
  EXPECT_NEAR(xs[1], std::sin(angle), 1e-12);
  EXPECT_NEAR(std::hypot(xs[6], xs[7]), 1.0, 1e-12);
}

}  // namespace
