// Prescribed blast-gas states on hand-filled air: the shock state of the
// Rankine-Hugoniot relations, one application that brings the gas in a box to
// the shock temperature, the curve's pressure and the flow velocity, and the
// guarded edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "particles/domain/particle_prescribe.h"

namespace {

using namespace pdomain;

constexpr double kPi = 3.14159265358979323846;
constexpr double kP0 = 101300.0, kR = 8.3145, kM = 0.029;

TEST(ParticlePrescribe, ShockStateOfDoubleAmbientPressure) {
  // P = 2, kappa = 1.4: T* = 293 * 2 * 3.2 / 5.2, u = 340 sqrt((2 / 1.4) / 5.2).
  const ShockState s = prescribed_shock_state(2 * kP0, 2 * kP0, kP0, 1.4, 340.0);
  EXPECT_NEAR(s.temperature / 360.62, 1.0, 1e-4);
  EXPECT_NEAR(s.speed / 178.21, 1.0, 1e-4);
  EXPECT_NEAR(prescribed_kappa(2.0 / 3.0), 1.4, 1e-12);
}

TEST(ParticlePrescribe, GasExponentComesFromTheFirstAirParticleInPlay) {
  // Free slots (flag 1, xi 0) stand in front of air read back from a file;
  // particles past the air block (xi 5) are not air.
  const std::vector<float> xi = {0.0f, 0.0f, 2.0f / 3.0f, 2.0f / 3.0f, 5.0f};
  struct Case {
    std::vector<int32_t> leak;
    int32_t n_air;
    double xi;
  } cases[] = {
      {{1, 1, 0, 0, 0}, 4, 2.0 / 3.0},
      {{0, 0, 0, 0, 0}, 4, 0.0},   // the first particle is in play: its own xi
      {{1, 1, 1, 1, 0}, 4, -1.0},  // no air in play: the fallback
      {{1, 1, 2, 0, 0}, 2, -1.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(prescribed_gas_xi(xi, c.leak, c.n_air, -1.0), c.xi, 1e-7) << c.n_air;
  EXPECT_NEAR(prescribed_kappa(prescribed_gas_xi(xi, cases[0].leak, 4, 0.0)), 1.4, 1e-7);
}

TEST(ParticlePrescribe, ShockStateBelowThePeak) {
  struct Case {
    double p, p_max, temperature, speed;
  } cases[] = {
      // Half the peak: the temperature falls along the adiabat, the flow linearly.
      {1.5 * kP0, 2 * kP0, 360.615 * std::pow(0.75, 0.4 / 1.4), 178.208 * 0.5},
      {kP0, 2 * kP0, 360.615 * std::pow(0.5, 0.4 / 1.4), 0.0},  // at p0: no flow
      {0.5 * kP0, 2 * kP0, 360.615 * std::pow(0.25, 0.4 / 1.4), 0.0},
      {kP0, kP0, 293.0, 0.0},  // a peak at p0 drives no flow (no 0/0)
  };
  for (const Case& c : cases) {
    const ShockState s = prescribed_shock_state(c.p, c.p_max, kP0, 1.4, 340.0);
    EXPECT_NEAR(s.temperature, c.temperature, 1e-3) << c.p;
    EXPECT_NEAR(s.speed, c.speed, 1e-3) << c.p;
  }
}

TEST(ParticlePrescribe, ShockStateOfAnotherPeakAndExponent) {
  // P = 3, kappa = 1.3, p = 2.5 p0 (a value past the peak), c0 = 300 m/s:
  // T* = 293 * 3 * 3.2 / 7.2 * (2.5 / 3)^(0.3 / 1.3),
  // u = 300 sqrt((2 / 1.3) * 4 / 7.2) * 1.5 / 2.
  const ShockState s = prescribed_shock_state(2.5 * kP0, 3 * kP0, kP0, 1.3, 300.0);
  EXPECT_NEAR(s.temperature / 374.570665, 1.0, 1e-6);
  EXPECT_NEAR(s.speed / (235.747583 * 300.0 / 340.0), 1.0, 1e-6);
  // Model units (MPa): p0 = 0.1013, the same ratios give the same state.
  const ShockState m = prescribed_shock_state(2.5 * 0.1013, 3 * 0.1013, 0.1013, 1.3, 300.0);
  EXPECT_NEAR(m.temperature / s.temperature, 1.0, 1e-12);
  EXPECT_NEAR(m.speed / s.speed, 1.0, 1e-12);
}

// n air slots in the unit cube: the first `gas` in play, Maxwellian at
// temperature t, radius r, mass m, the rest free; the geometry is the box
// 0.25..0.75 (volume 1/8), the sampling box the same.
struct Air {
  std::vector<float> coord, velo, mass, eint, xi, rad;
  std::vector<int32_t> leak;
  PrescribeArrays a;
  PrescribeCommand c;
  std::mt19937 draws{3};
  Air(int32_t n, int32_t gas, double t, double m, double r, unsigned seed) {
    coord.assign(4 * size_t(n), 0.0f);
    velo.assign(4 * size_t(n), 0.0f);
    mass.assign(n, float(m));
    eint.assign(n, 0.0f);
    xi.assign(n, float(2.0 / 3.0));
    rad.assign(n, float(r));
    leak.assign(n, 1);
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> where(0.0, 1.0);
    std::normal_distribution<double> speed(0.0, std::sqrt(kR * t / kM));
    for (int32_t i = 0; i < gas; ++i) {
      for (int q = 0; q < 3; ++q) coord[4 * i + q] = float(where(gen));
      coord[4 * i + 3] = float(r);
      for (int q = 0; q < 3; ++q) velo[4 * i + q] = float(speed(gen));
      leak[i] = 0;
    }
    a.n_air = n, a.coord = coord.data(), a.velo = velo.data(), a.mass = mass.data();
    a.leak = leak.data(), a.eint = eint.data(), a.xi = xi.data(), a.rad = rad.data();
    c.volume = 0.125;
    c.kappa = 1.4;
    for (int q = 0; q < 3; ++q) c.box[q] = 0.25, c.box[3 + q] = 0.75;
    c.inside = [](const double* p) {
      for (int q = 0; q < 3; ++q)
        if (!(p[q] >= 0.25 && p[q] <= 0.75)) return false;
      return true;
    };
    c.draw = [this] { return std::uniform_real_distribution<float>(0.0f, 1.0f)(draws); };
  }
  // The state of the particles in play inside the box.
  struct State {
    int32_t n = 0;
    double mass = 0, v[3] = {0, 0, 0}, temperature = 0, pressure = 0;
  };
  State state() const {
    State s;
    double mv2 = 0, r3 = 0;
    for (size_t i = 0; i < leak.size(); ++i) {
      if (leak[i] != 0) continue;
      const double p[3] = {coord[4 * i], coord[4 * i + 1], coord[4 * i + 2]};
      if (!c.inside(p)) continue;
      ++s.n;
      s.mass += mass[i];
      for (int q = 0; q < 3; ++q) s.v[q] += mass[i] * velo[4 * i + q];
      for (int q = 0; q < 3; ++q) mv2 += mass[i] * double(velo[4 * i + q]) * velo[4 * i + q];
      r3 += double(rad[i]) * rad[i] * rad[i];
    }
    double mean2 = 0;
    for (int q = 0; q < 3; ++q) s.v[q] /= s.mass, mean2 += s.v[q] * s.v[q];
    s.temperature = (mv2 / s.mass - mean2) * kM / (3 * kR);
    const double eta = 4.0 / 3.0 * kPi * r3 / 0.125;
    const double z = 1 + 2.4 * eta + 18 * eta * eta + 15 * eta * eta * eta;
    s.pressure = (2.0 / 3.0) * z * 0.5 * (mv2 - s.mass * mean2) / 0.125;
    return s;
  }
};

TEST(ParticlePrescribe, ApplicationImposesTheShockState) {
  // Air at 293 K and about ambient density (1.2 kg/m^3: 80,000 particles of
  // 1.5e-5 kg in 1 m^3, 10,000 in the box), 40,000 free slots; p = 2 p0.
  Air air(120000, 80000, 293.0, 1.5e-5, 0.002, 5);
  air.c.pressure = air.c.peak = 2 * kP0;
  air.c.direction[0] = 2.0;  // normalised by the application
  const int32_t before = air.state().n;
  EXPECT_EQ(particle_domain_prescribe_apply_(air.a, air.c), before);
  const Air::State s = air.state();
  EXPECT_GT(s.n, before);  // twice the pressure at a higher temperature: more gas
  EXPECT_NEAR(s.temperature / 360.62, 1.0, 0.02);
  EXPECT_NEAR(s.pressure / (2 * kP0), 1.0, 0.02);
  EXPECT_NEAR(s.v[0] / 178.21, 1.0, 0.02);
  EXPECT_NEAR(s.v[1], 0.0, 5.0);
  // Internal energies follow the thermal motion: xi times its kinetic energy.
  double eint = 0.0, thermal = 0.0;
  for (size_t i = 0; i < air.leak.size(); ++i) {
    const double p[3] = {air.coord[4 * i], air.coord[4 * i + 1], air.coord[4 * i + 2]};
    if (air.leak[i] != 0 || !air.c.inside(p)) continue;
    const double dv[3] = {air.velo[4 * i] - s.v[0], air.velo[4 * i + 1], air.velo[4 * i + 2]};
    eint += air.eint[i];
    thermal += 0.5 * air.mass[i] * (dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]);
  }
  EXPECT_NEAR(eint / (2.0 / 3.0 * thermal), 1.0, 0.01);
}

TEST(ParticlePrescribe, TwoCommandsHoldTheirOwnStatesSideBySide) {
  // The box split at z = 0.5: the lower half held at P = 2 with the flow
  // along +x, the upper at P = 3 along -y; the second command applies right
  // after the first in the same cycle and fills free slots after it.
  Air air(200000, 80000, 293.0, 1.5e-5, 0.002, 11);
  auto half = [&air](double z0, double z1) {
    PrescribeCommand c = air.c;
    c.volume = 0.5 * 0.5 * 0.25;
    c.box[2] = z0;
    c.box[5] = z1;
    c.inside = [z0, z1](const double* p) {
      return p[0] >= 0.25 && p[0] <= 0.75 && p[1] >= 0.25 && p[1] <= 0.75 && p[2] >= z0 &&
             p[2] <= z1;
    };
    return c;
  };
  PrescribeCommand lower = half(0.25, 0.5), upper = half(0.5, 0.75);
  lower.pressure = lower.peak = 2 * kP0;
  lower.direction[0] = 1.0;
  upper.pressure = upper.peak = 3 * kP0;
  upper.direction[1] = -4.0;
  EXPECT_GT(particle_domain_prescribe_apply_(air.a, lower), 0);
  EXPECT_GT(particle_domain_prescribe_apply_(air.a, upper), 0);
  struct Expect {
    const PrescribeCommand& c;
    double temperature, u[3];
  } expect[] = {
      // T* = 293 P ((k-1) P + k + 1) / ((k+1) P + k - 1), u = c0 sqrt((2/k)(P-1)^2 / ((k+1) P + k - 1)).
      {lower, 293.0 * 2 * 3.2 / 5.2, {340.0 * std::sqrt(2 / 1.4 / 5.2), 0, 0}},
      {upper, 293.0 * 3 * 3.6 / 7.6, {0, -340.0 * std::sqrt(2 / 1.4 * 4 / 7.6), 0}},
  };
  for (const Expect& e : expect) {
    double mass = 0, mv[3] = {0, 0, 0}, mv2 = 0, r3 = 0;
    for (size_t i = 0; i < air.leak.size(); ++i) {
      const double p[3] = {air.coord[4 * i], air.coord[4 * i + 1], air.coord[4 * i + 2]};
      if (air.leak[i] != 0 || !e.c.inside(p)) continue;
      const double m = air.mass[i];
      mass += m;
      for (int q = 0; q < 3; ++q) {
        mv[q] += m * air.velo[4 * i + q];
        mv2 += m * double(air.velo[4 * i + q]) * air.velo[4 * i + q];
      }
      r3 += double(air.rad[i]) * air.rad[i] * air.rad[i];
    }
    ASSERT_GT(mass, 0.0);
    double mean2 = 0;
    for (int q = 0; q < 3; ++q) mean2 += (mv[q] / mass) * (mv[q] / mass);
    const double temperature = (mv2 / mass - mean2) * kM / (3 * kR);
    const double eta = 4.0 / 3.0 * kPi * r3 / e.c.volume;
    const double z = 1 + 2.4 * eta + 18 * eta * eta + 15 * eta * eta * eta;
    const double pressure = (2.0 / 3.0) * z * 0.5 * (mv2 - mass * mean2) / e.c.volume;
    EXPECT_NEAR(temperature / e.temperature, 1.0, 0.02) << e.c.peak;
    EXPECT_NEAR(pressure / e.c.pressure, 1.0, 0.02) << e.c.peak;
    for (int q = 0; q < 3; ++q) EXPECT_NEAR(mv[q] / mass, e.u[q], 0.02 * 300.0) << e.c.peak << " " << q;
  }
}

TEST(ParticlePrescribe, EdgeCases) {
  // Direction 0: rescaled and scattered, no flow, internal energies kept.
  {
    Air air(30000, 20000, 293.0, 1.5e-5, 0.002, 7);
    air.c.pressure = air.c.peak = 2 * kP0;
    particle_domain_prescribe_apply_(air.a, air.c);
    const Air::State s = air.state();
    EXPECT_NEAR(s.temperature / 360.62, 1.0, 0.03);
    EXPECT_NEAR(s.v[0], 0.0, 10.0);
    for (float e : air.eint) EXPECT_EQ(e, 0.0f);
  }
  // No free slot: s is limited to 1, no particle is added.
  {
    Air air(20000, 20000, 293.0, 1.5e-5, 0.002, 7);
    air.c.pressure = air.c.peak = 5 * kP0;
    particle_domain_prescribe_apply_(air.a, air.c);
    int32_t in_play = 0;
    for (int32_t f : air.leak) in_play += f == 0;
    EXPECT_EQ(in_play, 20000);
  }
  // A cold gas (no thermal motion): neither count nor speeds change.
  {
    Air air(3000, 2000, 0.0, 1.5e-5, 0.002, 7);
    for (int32_t i = 0; i < 2000; ++i) air.velo[4 * i] = 10.0f;
    air.c.pressure = air.c.peak = 2 * kP0;
    const int32_t before = air.state().n;
    particle_domain_prescribe_apply_(air.a, air.c);
    EXPECT_EQ(air.state().n, before);
    EXPECT_NEAR(air.state().v[0], 10.0, 1e-5);
  }
  // No pressure yet (a curve still at 0, or below): no state is imposed, the
  // gas keeps its particles, places and speeds instead of being emptied out
  // of the geometry and stopped.
  for (const double p : {0.0, -kP0}) {
    Air air(3000, 2000, 293.0, 1.5e-5, 0.002, 7);
    air.c.pressure = p, air.c.peak = 2 * kP0;
    const std::vector<float> coord = air.coord, velo = air.velo;
    const std::vector<int32_t> leak = air.leak;
    EXPECT_EQ(particle_domain_prescribe_apply_(air.a, air.c), 0) << p;
    EXPECT_EQ(air.coord, coord) << p;
    EXPECT_EQ(air.velo, velo) << p;
    EXPECT_EQ(air.leak, leak) << p;
  }
  // A small pressure still takes most of the gas out of the geometry.
  {
    Air air(3000, 2000, 293.0, 1.5e-5, 0.002, 7);
    const int32_t before = air.state().n;
    air.c.pressure = 1e-5 * kP0, air.c.peak = 2 * kP0;
    EXPECT_EQ(particle_domain_prescribe_apply_(air.a, air.c), before);
    EXPECT_LT(air.state().n, before / 10);
  }
  // No particle inside, or no air: nothing changes.
  {
    Air air(100, 0, 293.0, 1.5e-5, 0.002, 7);
    air.c.pressure = air.c.peak = 2 * kP0;
    EXPECT_EQ(particle_domain_prescribe_apply_(air.a, air.c), 0);
    Air none(0, 0, 293.0, 1.5e-5, 0.002, 7);
    EXPECT_EQ(particle_domain_prescribe_apply_(none.a, none.c), 0);
  }
}

TEST(ParticlePrescribe, EnergyThatAnApplicationMovesIsBooked) {
  // The energy of the air in play after an application plus the energy
  // booked as leaving equals the energy before, whether the state adds gas
  // and flow, removes gas or nearly empties the geometry; removed particles are
  // marked as having handed their energy over, so that it is not booked twice.
  struct Case {
    double p, peak, direction;
  } cases[] = {{2 * kP0, 2 * kP0, 1.0},
               {0.5 * kP0, 2 * kP0, 1.0},
               {0.001 * kP0, 2 * kP0, 0.0},
               {1.2 * kP0, 1.5 * kP0, 0.0}};
  for (const Case& c : cases) {
    Air air(30000, 20000, 293.0, 1.5e-5, 0.002, 11);
    for (size_t i = 0; i < air.eint.size(); ++i)
      if (air.leak[i] == 0) air.eint[i] = 0.01f;
    auto in_play = [&air] {
      double e = 0.0;
      for (size_t i = 0; i < air.leak.size(); ++i) {
        if (air.leak[i] != 0) continue;
        const float* v = &air.velo[4 * i];
        e += 0.5 * air.mass[i] * (double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]) +
             air.eint[i];
      }
      return e;
    };
    const std::vector<int32_t> leak_before = air.leak;
    double flux = 5.0;
    air.a.flux = &flux;
    air.c.pressure = c.p, air.c.peak = c.peak;
    air.c.direction[1] = c.direction, air.c.direction[2] = c.direction;
    const double before = in_play();
    ASSERT_GT(particle_domain_prescribe_apply_(air.a, air.c), 0);
    EXPECT_NEAR((in_play() + flux - 5.0) / before, 1.0, 1e-9) << c.p;
    for (size_t i = 0; i < air.leak.size(); ++i)
      if (leak_before[i] == 0 && air.leak[i] == 1) EXPECT_EQ(air.eint[i], -1.0f) << i;
  }
}

TEST(ParticlePrescribe, CopiesTakeTheDeathTimeOfTheirSource) {
  // Free slots whose death time has passed (0) receive copies of gas that
  // lives on (1e20): the copies must not be taken out of play by the slot's
  // stale time in the next step.
  Air air(30000, 20000, 293.0, 1.5e-5, 0.002, 13);
  std::vector<float> tdeath(air.leak.size(), 0.0f);
  for (size_t i = 0; i < tdeath.size(); ++i)
    if (air.leak[i] == 0) tdeath[i] = 1e20f;
  air.a.tdeath = tdeath.data();
  air.c.pressure = air.c.peak = 2 * kP0;
  const std::vector<int32_t> leak_before = air.leak;
  particle_domain_prescribe_apply_(air.a, air.c);
  int32_t copies = 0;
  for (size_t i = 0; i < air.leak.size(); ++i) {
    if (leak_before[i] != 1 || air.leak[i] != 0) continue;
    ++copies;
    EXPECT_EQ(tdeath[i], 1e20f) << i;
  }
  EXPECT_GT(copies, 1000);
}

TEST(ParticlePrescribe, ParticlesBoundToElementsAreLeftAlone) {
  Air air(3000, 2000, 293.0, 1.5e-5, 0.002, 9);
  // Every particle is held by an element: none is inside, none is a free slot.
  air.a.bound = [](int32_t) { return true; };
  air.c.pressure = air.c.peak = 2 * kP0;
  const std::vector<float> velo = air.velo, coord = air.coord;
  const std::vector<int32_t> leak = air.leak;
  EXPECT_EQ(particle_domain_prescribe_apply_(air.a, air.c), 0);
  EXPECT_EQ(air.velo, velo);
  EXPECT_EQ(air.coord, coord);
  EXPECT_EQ(air.leak, leak);
}

TEST(ParticlePrescribe, ScatterIntoAGeometryOutsideTheBoxEnds) {
  // The sampling box misses the geometry: the bounded redraws give up and the
  // particles keep their places instead of looping for ever.
  Air air(200, 100, 293.0, 1.5e-5, 0.002, 11);
  air.c.pressure = air.c.peak = kP0;
  for (int q = 0; q < 3; ++q) air.c.box[q] = 2.0, air.c.box[3 + q] = 3.0;
  const std::vector<float> coord = air.coord;
  particle_domain_prescribe_apply_(air.a, air.c);
  for (size_t i = 0; i < 100; ++i)
    if (air.leak[i] == 0) EXPECT_EQ(air.coord[4 * i], coord[4 * i]) << i;
}

}  // namespace
