// The particle fields of a result frame on hand-filled particles: the
// smoothed gas velocity, the dense-gas pressure and the gas temperature of a
// Maxwellian gas against the ideal-gas law, burn fractions, the speed limit
// and the SPH temperatures.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "particles/particle_domain.h"
#include "particles/output/particle_fields.h"

namespace {

using namespace pdomain;

constexpr double kPi = 3.14159265358979323846;

// A unit-cube domain of n_air air, n_he HE and n_soil soil particles, all in
// play, one sub-domain record (molar mass 0.029) for the gas.
struct Domain {
  std::vector<int32_t> idata = std::vector<int32_t>(100, 0), id, leak;
  std::vector<float> rdata = std::vector<float>(100, 0.0f), rsub = std::vector<float>(100, 0.0f),
                     coord, velo, mass, cinit, pres, vout, bout, temp, bukvelo, bukmass;
  FieldArrays a;
  Domain(int32_t n_air, int32_t n_he, int32_t n_soil, int32_t grid) {
    const int32_t n = n_air + n_he + n_soil;
    idata[0] = n_air;
    idata[1] = n_he;
    idata[2] = n_soil;
    for (int c = 0; c < 3; ++c) idata[9 + c] = grid;
    for (int c = 0; c < 3; ++c) {
      rdata[c] = rdata[70 + c] = 0.0f;
      rdata[3 + c] = rdata[73 + c] = 1.0f;
    }
    rsub[10] = 0.029f;
    id.assign(n, 0);
    for (int32_t i = 0; i < n_air + n_he; ++i) id[i] = 1;
    leak.assign(n, 0);
    for (auto* v : {&coord, &velo, &vout}) v->assign(4 * size_t(n), 0.0f);
    for (auto* v : {&mass, &pres, &bout, &temp}) v->assign(n, 0.0f);
    cinit.assign(5 * size_t(n), 0.0f);
    std::fill(mass.begin(), mass.end(), 1.0f);
    const size_t cells = size_t(velocity_grid_cells(idata.data()));
    bukvelo.assign(4 * cells, 0.0f);
    bukmass.assign(cells, 0.0f);
    bind();
  }
  void bind() {
    a.idata = idata.data();
    a.rdata = rdata.data();
    a.rsub = rsub.data();
    a.rsub_records = 1;
    a.id = id.data();
    a.coord = coord.data();
    a.velo = velo.data();
    a.mass = mass.data();
    a.leak = leak.data();
    a.cinit = cinit.data();
    a.pres = pres.data();
    a.vout = vout.data();
    a.bout = bout.data();
    a.temp = temp.data();
  }
  void place(int32_t i, double x, double y, double z, double r = 0.01) {
    float* c = &coord[4 * size_t(i - 1)];
    c[0] = float(x), c[1] = float(y), c[2] = float(z), c[3] = float(r);
  }
  void move(int32_t i, double vx, double vy, double vz) {
    float* v = &velo[4 * size_t(i - 1)];
    v[0] = float(vx), v[1] = float(vy), v[2] = float(vz);
  }
  void velocity_pass() { particle_domain_velocity_output_1_(a, bukvelo, bukmass); }
  void pressure_pass(double limit = 0.0) { particle_gas_pressure_1_(a, 1.0, 1.0, limit); }
  double vout_x(int32_t i) const { return vout[4 * size_t(i - 1)]; }
};

// A Maxwellian gas at temperature t (K, molar mass 0.029) of equal-mass
// particles spread uniformly over the unit cube, with the flow u along x.
void fill_maxwellian(Domain& d, int32_t count, double t, double mass, double radius, double u,
                     unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> where(0.0, 1.0);
  const double sigma = std::sqrt(8.3145 * t / 0.029);
  std::normal_distribution<double> speed(0.0, sigma);
  for (int32_t i = 1; i <= count; ++i) {
    d.place(i, where(gen), where(gen), where(gen), radius);
    d.move(i, u + speed(gen), speed(gen), speed(gen));
    d.mass[i - 1] = float(mass);
  }
}

TEST(ParticleFields, OneCellGridGivesEveryGasParticleTheMassWeightedMean) {
  // Grid 1 x 1 x 1: the velocity grid has one cell.
  Domain d(3, 1, 1, 1);
  d.place(1, 0.1, 0.2, 0.3), d.move(1, 1.0, 0.0, 0.0);
  d.place(2, 0.9, 0.8, 0.7), d.move(2, 4.0, 2.0, 0.0), d.mass[1] = 2.0f;
  d.place(3, 0.5, 0.5, 0.5), d.move(3, 0.0, 0.0, 3.0);
  d.place(4, 0.4, 0.6, 0.2), d.move(4, 1.0, 1.0, 1.0);
  d.place(5, 0.5, 0.5, 0.5), d.move(5, -7.0, 5.0, 0.5);
  d.velocity_pass();
  // (1 + 8 + 0 + 1) / 5, (0 + 4 + 0 + 1) / 5, (0 + 0 + 3 + 1) / 5
  for (int32_t i = 1; i <= 4; ++i) {
    EXPECT_NEAR(d.vout[4 * (i - 1)], 2.0, 1e-6) << i;
    EXPECT_NEAR(d.vout[4 * (i - 1) + 1], 1.0, 1e-6) << i;
    EXPECT_NEAR(d.vout[4 * (i - 1) + 2], 0.8, 1e-6) << i;
  }
  // The soil particle keeps its own velocity.
  EXPECT_FLOAT_EQ(d.vout[16], -7.0f);
  EXPECT_FLOAT_EQ(d.vout[17], 5.0f);
  EXPECT_FLOAT_EQ(d.vout[18], 0.5f);
}

TEST(ParticleFields, EmptyNeighbourCellHalvesTheSpeedOnTheCellBorder) {
  // Grid 4: a velocity grid of 2 x 2 x 2 cells of 0.501; gas only in the
  // lower-x half. A particle at a cell centre keeps the cell's velocity, one
  // on the border between the filled and the empty cells reads half of it.
  Domain d(3, 0, 0, 4);
  const double h = 1.002 / 2.0, e = 0.001;
  const double centre = 0.5 * h - e;
  d.place(1, centre, centre, centre), d.move(1, 2.0, 0.0, 0.0);
  d.place(2, centre, centre, centre), d.move(2, 2.0, 0.0, 0.0);
  d.place(3, h - e - 1e-4, centre, centre), d.move(3, 2.0, 0.0, 0.0);
  d.velocity_pass();
  EXPECT_NEAR(d.vout_x(1), 2.0, 1e-4);
  EXPECT_NEAR(d.vout_x(3), 1.0, 1e-3);
}

TEST(ParticleFields, ShortWorkSpaceIsReplacedForTheCall) {
  Domain d(2, 0, 0, 4);
  d.place(1, 0.2, 0.2, 0.2), d.move(1, 1.0, 0.0, 0.0);
  d.place(2, 0.8, 0.8, 0.8), d.move(2, 3.0, 0.0, 0.0);
  std::vector<float> velo(4), mass(1);
  particle_domain_velocity_output_1_(d.a, velo, mass);
  EXPECT_NEAR(d.vout_x(1), 1.0, 1e-6);
  EXPECT_NEAR(d.vout_x(2), 3.0, 1e-6);
}

TEST(ParticleFields, ParticlesOutOfPlayOrOutsideKeepTheirOutputVelocity) {
  Domain d(2, 0, 0, 2);
  d.place(1, 0.5, 0.5, 0.5), d.move(1, 1.0, 0.0, 0.0);
  d.place(2, 5.0, 0.5, 0.5), d.move(2, 1.0, 0.0, 0.0);
  d.vout[0] = 9.0f, d.vout[4] = 8.0f;
  d.leak[0] = 1;
  d.velocity_pass();
  EXPECT_FLOAT_EQ(d.vout[0], 9.0f);
  EXPECT_FLOAT_EQ(d.vout[4], 8.0f);
}

TEST(ParticleFields, UniformGasPressureAndTemperatureFollowTheIdealGasLaw) {
  // 20,000 particles at 293 K: about 400 pressure cells of 50 particles.
  // Each pressure is Phi(eta) rho R T / M of the gas, the cell mean taking
  // none of the thermal motion.
  const int32_t n = 20000;
  const double t = 293.0, m = 1e-6, radius = 0.002;
  Domain d(n, 0, 0, 2);
  fill_maxwellian(d, n, t, m, radius, 50.0, 7);
  d.pressure_pass();
  const double widened = 1.002 * 1.002 * 1.002;
  const double rho = n * m / widened;
  const double eta = n * 4.0 / 3.0 * kPi * radius * radius * radius / widened;
  const double expected = dense_gas_factor(eta) * rho * 8.3145 * t / 0.029;
  double p = 0.0, temperature = 0.0;
  for (int32_t i = 0; i < n; ++i) p += d.pres[i], temperature += d.temp[i];
  EXPECT_NEAR(p / n / expected, 1.0, 0.02);
  EXPECT_NEAR(temperature / n / t, 1.0, 0.02);
}

TEST(ParticleFields, DeviceThermalSpeedsGiveTheTemperature) {
  Domain d(2, 0, 0, 1);
  std::vector<float> vthermal = {float(3.0 * 8.3145 * 300.0 / 0.029), -1.0f};
  d.a.vthermal = vthermal.data();
  d.id[1] = 0;
  d.temp[1] = 5.0f;
  d.pressure_pass();
  EXPECT_NEAR(d.temp[0], 300.0, 1e-3);
  EXPECT_FLOAT_EQ(d.temp[1], 5.0f);  // no sub-domain record: kept
}

TEST(ParticleFields, FewParticlesGiveOneCellAndSoilAddsNoPressureButShrinksTheVolume) {
  // n < 25: one pressure cell for everything. Two gas particles moving
  // apart, the soil at rest: K = 1, mean velocity 0; the two particles'
  // mean takes half their motion, so the thermal energy is 2.
  Domain d(2, 0, 1, 2);
  d.place(1, 0.2, 0.2, 0.2, 0.0), d.move(1, 1.0, 0.0, 0.0);
  d.place(2, 0.8, 0.8, 0.8, 0.0), d.move(2, -1.0, 0.0, 0.0);
  d.place(3, 0.5, 0.5, 0.5, 0.0), d.move(3, 0.0, 0.0, 0.0);
  d.pressure_pass();
  const double vc = 1.002 * 1.002 * 1.002;
  for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(d.pres[i], (2.0 / 3.0) * 2.0 / vc, 1e-6) << i;
  // A soil grain of radius 0.5 takes (4 pi / 3) / 8 of the cell's volume.
  d.place(3, 0.5, 0.5, 0.5, 0.5);
  d.pressure_pass();
  const double free = vc - 4.0 / 3.0 * kPi * 0.125;
  for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(d.pres[i], (2.0 / 3.0) * 2.0 / free, 1e-6) << i;
}

TEST(ParticleFields, UnequalMassesInACellDoNotInflateThePressureOrTemperature) {
  // One cell holding a light air particle in motion and a heavy HE particle
  // at rest. The kinetic energy about the cell mean, K - M v^2 / 2, is what
  // the gas holds; the small-sample allowance for two particles may at most
  // double it, whatever the mass ratio.
  struct Case {
    double light, heavy;
  } cases[] = {{1.0, 1.0}, {1e-3, 1.0}, {1e-6, 1.0}, {1.0, 1e-4}};
  const double vc = 1.002 * 1.002 * 1.002;
  for (const Case& c : cases) {
    Domain d(1, 1, 0, 1);
    d.place(1, 0.3, 0.4, 0.5, 0.0), d.move(1, 100.0, 0.0, 0.0), d.mass[0] = float(c.light);
    d.place(2, 0.6, 0.5, 0.4, 0.0), d.move(2, 0.0, 0.0, 0.0), d.mass[1] = float(c.heavy);
    d.pressure_pass();
    const double m = double{float(c.light)} + double{float(c.heavy)};
    const double mean = double{float(c.light)} * 100.0 / m;
    const double relative = 0.5 * double{float(c.light)} * 1e4 - 0.5 * m * mean * mean;
    const double p = (2.0 / 3.0) * relative / vc;
    const double t = 0.029 * (2.0 * relative / m) / (3.0 * 8.3145);
    for (int32_t i = 0; i < 2; ++i) {
      EXPECT_GE(d.pres[i], p * (1.0 - 1e-5)) << c.light << " " << i;
      EXPECT_LE(d.pres[i], 2.0 * p * (1.0 + 1e-5)) << c.light << " " << i;
      EXPECT_GE(d.temp[i], t * (1.0 - 1e-5)) << c.light << " " << i;
      EXPECT_LE(d.temp[i], 2.0 * t * (1.0 + 1e-5)) << c.light << " " << i;
    }
  }
}

TEST(ParticleFields, CellFullOfSoilGivesAFinitePressure) {
  Domain d(1, 0, 1, 1);
  d.place(1, 0.5, 0.5, 0.5, 0.0), d.move(1, 1.0, 0.0, 0.0);
  d.place(2, 0.5, 0.5, 0.5, 2.0);
  d.pressure_pass();
  EXPECT_TRUE(std::isfinite(d.pres[0]));
  EXPECT_GT(d.pres[0], 0.0f);
}

TEST(ParticleFields, BurnFractions) {
  Domain d(1, 3, 1, 1);
  d.cinit[5 * 1 + 2] = 1.0f;   // not begun
  d.cinit[5 * 2 + 2] = 0.25f;  // three quarters burnt
  d.cinit[5 * 3 + 2] = 0.0f;   // burnt out
  d.cinit[5 * 4 + 2] = 0.5f;   // soil: not a burn fraction
  std::fill(d.bout.begin(), d.bout.end(), 7.0f);
  d.pressure_pass();
  const float expected[] = {0.0f, 0.0f, 0.75f, 1.0f, 0.0f};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(d.bout[i], expected[i]) << i;
}

TEST(ParticleFields, GasSpeedLimit) {
  struct Case {
    double limit, expected_x;
  } cases[] = {{0.0, 4.0}, {-1.0, 4.0}, {1e20, 4.0}, {5.0, 4.0}, {2.0, 2.0}};
  for (const Case& c : cases) {
    Domain d(1, 0, 1, 1);
    d.vout = {4.0f, 0.0f, 0.0f, 8.0f, 6.0f, 0.0f, 0.0f, 0.0f};
    d.bind();
    d.pressure_pass(c.limit);
    EXPECT_FLOAT_EQ(d.vout[0], float(c.expected_x)) << c.limit;
    EXPECT_FLOAT_EQ(d.vout[3], float(2.0 * c.expected_x)) << c.limit;
    EXPECT_FLOAT_EQ(d.vout[4], 6.0f) << c.limit;  // soil: never limited
  }
}

TEST(ParticleFields, PressurePassLeavesTheOutputVelocity) {
  Domain d(4, 0, 0, 1);
  for (int32_t i = 1; i <= 4; ++i) d.place(i, 0.25 * i - 0.1, 0.5, 0.5), d.move(i, 3.0, 0.0, 0.0);
  d.velocity_pass();
  d.pressure_pass();
  for (int32_t i = 1; i <= 4; ++i) EXPECT_NEAR(d.vout_x(i), 3.0, 1e-6);
}

TEST(ParticleFields, SphTemperaturesOfMetalTypes) {
  std::vector<int32_t> idata(100, 0), isph(300, 0);
  idata[0] = 1, idata[3] = 4, idata[39] = 3;
  const int32_t rows[3][3] = {{3, 1, 1}, {41, 2, 3}, {8, 4, 4}};  // type, first, last
  for (int r = 0; r < 3; ++r)
    for (int w = 0; w < 3; ++w) isph[100 * r + 1 + w] = rows[r][w];
  std::vector<float> hist(17 * 4, 0.0f), temp(5, -1.0f);
  for (int s = 0; s < 4; ++s) hist[3 * 4 + s] = 300.0f + s;
  particle_sph_temperature_1_(idata.data(), isph.data(), hist.data(), temp.data());
  const float expected[] = {-1.0f, 300.0f, 301.0f, 302.0f, -1.0f};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(temp[i], expected[i]) << i;
}

}  // namespace
