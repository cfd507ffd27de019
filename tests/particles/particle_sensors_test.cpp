// Particle-domain sensors on hand-filled particles: the sampled volume at
// domain faces, the ambient pressure of an empty sphere, soil in the sphere,
// the ideal-gas pressure of a Maxwellian gas, Lagrangian motion, and the
// three SPH sensor forms.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "particles/output/particle_fields.h"
#include "particles/output/particle_sensors.h"

namespace {

using namespace pdomain;

constexpr double kPi = 3.14159265358979323846;

// A unit-cube domain and `sensors` sensor records.
struct Domain {
  std::vector<int32_t> idata = std::vector<int32_t>(100, 0), leak, sint;
  std::vector<float> rdata = std::vector<float>(100, 0.0f), coord, velo, mass, hist, stress, pres,
                     surfpres;
  std::vector<double> sreal;
  SensorArrays a;
  SensorClock clock;
  Domain(int32_t n_air, int32_t n_he, int32_t n_soil, int32_t n_sph, int32_t sensors) {
    const int32_t n = n_air + n_he + n_soil + n_sph;
    idata[0] = n_air, idata[1] = n_he, idata[2] = n_soil, idata[3] = n_sph;
    for (int c = 0; c < 3; ++c) rdata[3 + c] = 1.0f;
    leak.assign(n, 0);
    coord.assign(4 * size_t(n), 0.0f);
    velo.assign(4 * size_t(n), 0.0f);
    mass.assign(n, 1.0f);
    pres.assign(n, 0.0f);
    surfpres.assign(n, 0.0f);
    hist.assign(17 * size_t(n_sph), 0.0f);
    stress.assign(6 * size_t(n_sph), 0.0f);
    sint.assign(20 * size_t(sensors), 0);
    sreal.assign(100 * size_t(sensors), 0.0);
    a.idata = idata.data(), a.rdata = rdata.data(), a.sensor_int = sint.data();
    a.sensor_real = sreal.data(), a.sensors = sensors, a.coord = coord.data();
    a.velo = velo.data(), a.mass = mass.data(), a.leak = leak.data(), a.hist = hist.data();
    a.stress = stress.data(), a.pres = pres.data(), a.surfpres = surfpres.data();
    clock.dt = 1e-3;
  }
  void place(int32_t i, double x, double y, double z, double r = 0.0) {
    float* c = &coord[4 * size_t(i - 1)];
    c[0] = float(x), c[1] = float(y), c[2] = float(z), c[3] = float(r);
  }
  void move(int32_t i, double vx, double vy, double vz) {
    float* v = &velo[4 * size_t(i - 1)];
    v[0] = float(vx), v[1] = float(vy), v[2] = float(vz);
  }
  // Sensor s of kind 2 or 4 at (x, y, z) with radius r.
  void sensor(int32_t s, int32_t kind, double x, double y, double z, double r, int32_t flag = 0) {
    sint[20 * (s - 1)] = 100 + s;
    sint[20 * (s - 1) + 19] = kind;
    sint[20 * (s - 1) + (kind == 2 ? 18 : 17)] = flag;  // Lagrangian flag or axis code
    double* w = &sreal[100 * (s - 1)];
    w[0] = x, w[1] = y, w[2] = z, w[3] = r;
    for (int c = 0; c < 3; ++c) w[29 + c] = w[c];
  }
  double& real(int32_t s, int32_t w) { return sreal[100 * (s - 1) + w - 1]; }
  std::vector<ParticleSensorRow> run(int32_t mode = 1) {
    std::vector<ParticleSensorRow> rows;
    particle_domain_sensor_1_(a, clock, mode, rows);
    return rows;
  }
  std::vector<SphSensorRow> run_sph() {
    std::vector<SphSensorRow> rows;
    particle_domain_sensor_sph_(a, clock, rows);
    return rows;
  }
};

TEST(ParticleSensors, SampledVolumeIsHalvedPerNearDomainFace) {
  // One air particle of mass 1 near each sensor centre: rho_air = 1 / V.
  struct Case {
    double x, y, z, fraction;
  } cases[] = {{0.5, 0.5, 0.5, 1.0},  {0.0, 0.5, 0.5, 0.5},    {0.5, 1.0, 0.5, 0.5},
               {0.0, 0.0, 0.5, 0.25}, {1.0, 0.005, 1.0, 0.125}, {0.5, 0.5, 0.985, 1.0}};
  for (const Case& c : cases) {
    Domain d(1, 0, 0, 0, 1);
    d.place(1, c.x, c.y, c.z);
    d.sensor(1, 2, c.x, c.y, c.z, 0.1);
    const auto rows = d.run();
    ASSERT_EQ(rows.size(), 1u);
    const double v = 4.0 / 3.0 * kPi * 1e-3 * c.fraction;
    EXPECT_NEAR(rows[0].values[6] * v, 1.0, 1e-9) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(rows[0].count, 1);
  }
}

TEST(ParticleSensors, EmptySphereReadsTheAmbientPressureOnlyWithAir) {
  struct Case {
    int32_t n_air, n_he;
    double factor, expected;
  } cases[] = {{1, 0, 1.0, -101300.0}, {1, 0, 1e-6, -0.1013}, {0, 1, 1.0, 0.0}};
  for (const Case& c : cases) {
    Domain d(c.n_air, c.n_he, 0, 0, 1);
    d.clock.pressure_factor = c.factor;
    d.place(1, 0.9, 0.9, 0.9);
    d.sensor(1, 2, 0.3, 0.3, 0.3, 0.1);
    const auto rows = d.run();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NEAR(rows[0].values[10], c.expected, 1e-9 * std::abs(c.expected));
    for (int k = 0; k < 10; ++k)
      if (k >= 3) EXPECT_EQ(rows[0].values[k], 0.0) << k;
    EXPECT_EQ(rows[0].count, 0);
    EXPECT_NEAR(d.real(1, 11), c.expected, 1e-9 * std::abs(c.expected));
    for (int w = 41; w <= 43; ++w) EXPECT_NEAR(d.real(1, w), -c.expected, 1e-9 * std::abs(c.expected));
  }
}

TEST(ParticleSensors, SoilShrinksTheFreeVolumeButAddsNoPressure) {
  // Two HE particles moving apart (K = 1, mean 0 with the soil at rest) and
  // a soil grain of radius 0.05 of mass 3.
  Domain d(0, 2, 1, 0, 1);
  d.place(1, 0.45, 0.5, 0.5), d.move(1, 1.0, 0, 0);
  d.place(2, 0.55, 0.5, 0.5), d.move(2, -1.0, 0, 0);
  d.place(3, 0.5, 0.5, 0.5, 0.05), d.mass[2] = 3.0f;
  d.sensor(1, 2, 0.5, 0.5, 0.5, 0.2);
  const auto rows = d.run();
  const double v = 4.0 / 3.0 * kPi * 0.008, soil = 4.0 / 3.0 * kPi * 1.25e-4;
  EXPECT_NEAR(rows[0].values[8], 3.0 / v, 1e-4);
  EXPECT_NEAR(rows[0].values[10], (2.0 / 3.0) / (v - soil), 1e-4);
  EXPECT_EQ(rows[0].count, 3);
}

TEST(ParticleSensors, MaxwellianGasReadsTheDenseGasLaw) {
  // p + Phi 101300 = Phi rho R T / M of air at 400 K in the sphere.
  const int32_t n = 40000;
  const double t = 400.0, m = 1e-6, radius = 0.003;
  Domain d(n, 0, 0, 0, 1);
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> where(0.0, 1.0);
  std::normal_distribution<double> speed(0.0, std::sqrt(8.3145 * t / 0.029));
  for (int32_t i = 1; i <= n; ++i) {
    d.place(i, where(gen), where(gen), where(gen), radius);
    d.move(i, 20.0 + speed(gen), speed(gen), speed(gen));
    d.mass[i - 1] = float(m);
  }
  d.sensor(1, 2, 0.5, 0.5, 0.5, 0.4);
  const auto rows = d.run();
  const double v = 4.0 / 3.0 * kPi * 0.064;
  const int32_t inside = rows[0].count;
  const double eta = inside * 4.0 / 3.0 * kPi * radius * radius * radius / v;
  const double phi = dense_gas_factor(eta);
  const double ideal = phi * inside * m / v * 8.3145 * t / 0.029;
  EXPECT_NEAR((rows[0].values[10] + phi * 101300.0) / ideal, 1.0, 0.02);
  EXPECT_NEAR(rows[0].values[3], 20.0, 2.0);
}

TEST(ParticleSensors, LagrangianSensorMovesOnlyWithMoreThanNineParticles) {
  for (int32_t count : {9, 10}) {
    Domain d(count, 0, 0, 0, 1);
    for (int32_t i = 1; i <= count; ++i) d.place(i, 0.5 + 0.001 * i, 0.5, 0.5), d.move(i, 2.0, 0, 0);
    d.sensor(1, 2, 0.5, 0.5, 0.5, 0.1, 1);
    const auto rows = d.run(2);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(d.real(1, 11), 0.0);  // mode 2 writes no value position
    EXPECT_NEAR(d.real(1, 1), count > 9 ? 0.5 + 2e-3 : 0.5, 1e-12) << count;
  }
}

TEST(ParticleSensors, LagrangianSensorDriftsWithTheGasAtAnObliqueVelocity) {
  // Twelve air particles around the centre carried at v = (3, -4, 12) with
  // thermal parts that cancel: over 50 calls (modes 2 and 1 alike) the
  // centre moves v t, t = 50 dt, and the row shows the moved centre and v.
  const double v[3] = {3.0, -4.0, 12.0};
  Domain d(12, 0, 0, 0, 1);
  d.sensor(1, 2, 0.3, 0.6, 0.2, 0.2, 1);
  d.clock.dt = 1e-4;
  for (int32_t call = 1; call <= 50; ++call) {
    const double t = (call - 1) * d.clock.dt;
    for (int32_t i = 1; i <= 12; ++i) {
      const double sign = i % 2 == 0 ? 1.0 : -1.0, a = 0.01 * ((i + 1) / 2);
      d.place(i, 0.3 + v[0] * t + sign * a, 0.6 + v[1] * t, 0.2 + v[2] * t);
      d.move(i, v[0] + sign * 5.0, v[1], v[2] - sign * 2.0);
    }
    d.run(call % 10 == 0 ? 1 : 2);
  }
  const double moved[3] = {d.real(1, 1) - 0.3, d.real(1, 2) - 0.6, d.real(1, 3) - 0.2};
  for (int q = 0; q < 3; ++q) EXPECT_NEAR(moved[q], v[q] * 50 * 1e-4, 1e-5) << q;
  const auto rows = d.run(1);
  ASSERT_EQ(rows.size(), 1u);
  for (int q = 0; q < 3; ++q) EXPECT_NEAR(rows[0].values[3 + q], v[q], 1e-5) << q;
  EXPECT_EQ(rows[0].count, 12);
}

TEST(ParticleSensors, FixedSensorsWaitInModeTwo) {
  Domain d(10, 0, 0, 0, 2);
  for (int32_t i = 1; i <= 10; ++i) d.place(i, 0.5, 0.5, 0.5), d.move(i, 1.0, 0, 0);
  d.sensor(1, 2, 0.5, 0.5, 0.5, 0.1, 0);
  d.sensor(2, 4, 0.5, 0.5, 0.5, 0.1);  // another kind: never a discrete row
  EXPECT_TRUE(d.run(2).empty());
  EXPECT_EQ(d.real(1, 1), 0.5);
  const auto rows = d.run(1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, 101);
  EXPECT_EQ(d.real(1, 1), 0.5);
}

// An SPH-only domain of n particles, history component k of particle l set to
// 10 l + k, pressure l and stress components l + c.
Domain sph_domain(int32_t n, int32_t sensors) {
  Domain d(0, 0, 0, n, sensors);
  for (int32_t l = 1; l <= n; ++l) {
    for (int32_t k = 1; k <= 17; ++k) d.hist[size_t(k - 1) * n + l - 1] = float(10 * l + k);
    d.pres[l - 1] = float(l);
    d.surfpres[l - 1] = float(2 * l);
    for (int c = 0; c < 6; ++c) d.stress[6 * (l - 1) + c] = float(l + c);
    d.move(l, l, 0, 0);
  }
  return d;
}

TEST(ParticleSensors, SphSphereAverage) {
  for (int32_t inside : {0, 1, 2}) {
    Domain d = sph_domain(3, 1);
    d.place(1, 0.5, 0.5, 0.5);
    d.place(2, 0.5, 0.55, 0.5);
    d.place(3, 0.9, 0.9, 0.9);
    if (inside < 2) d.place(2, 0.1, 0.1, 0.1);
    if (inside < 1) d.place(1, 0.1, 0.9, 0.1);
    d.sensor(1, 4, 0.5, 0.5, 0.5, 0.1);
    const auto rows = d.run_sph();
    ASSERT_EQ(rows.size(), 1u);
    const double* v = rows[0].values;
    EXPECT_EQ(rows[0].count, inside);
    // Means of particles 1 and 2, the one particle's values, or zeros.
    const double l = inside == 2 ? 1.5 : inside == 1 ? 1.0 : 0.0;
    EXPECT_NEAR(v[6], l, 1e-12);
    EXPECT_NEAR(v[11], l, 1e-12);                          // pressure
    EXPECT_NEAR(v[12], inside ? 10 * l + 1 : 0.0, 1e-5);  // plastic strain
    EXPECT_NEAR(v[15], inside ? 10 * l + 10 : 0.0, 1e-5);
    EXPECT_NEAR(v[16], 2 * l, 1e-12);
    EXPECT_NEAR(d.real(1, 41), inside ? (l + 0) - l : 0.0, 1e-12);
    EXPECT_NEAR(d.real(1, 44), inside ? l + 3 : 0.0, 1e-12);
    EXPECT_NEAR(d.real(1, 48), inside ? 10 * l + 3 : 0.0, 1e-5);
  }
}

TEST(ParticleSensors, SphAxisSensorFollowsTheHighestParticle) {
  Domain d = sph_domain(4, 1);
  d.place(1, 0.5, 0.5, 0.2);
  d.place(2, 0.52, 0.5, 0.6);
  d.place(3, 0.5, 0.5, 0.9);  // outside the cylinder
  d.place(4, 0.8, 0.5, 0.95);
  d.place(3, 0.7, 0.5, 0.9);
  d.sensor(1, 4, 0.5, 0.5, 0.1, 0.05, 3);
  d.real(1, 32) = 0.3;  // a reference moved earlier
  auto rows = d.run_sph();
  EXPECT_EQ(rows[0].count, 1);
  EXPECT_NEAR(rows[0].values[2], 0.6, 1e-6);
  EXPECT_NEAR(rows[0].values[5], 0.5, 1e-6);  // displacement from the start point
  EXPECT_NEAR(d.real(1, 32), 0.6, 1e-6);
  // The column settles: the top drops, the sensor follows it down.
  d.place(2, 0.52, 0.5, 0.4);
  rows = d.run_sph();
  EXPECT_NEAR(rows[0].values[2], 0.4, 1e-6);
  // Nothing in the cylinder: zeros, the reference stays.
  d.leak[0] = d.leak[1] = 1;
  rows = d.run_sph();
  EXPECT_EQ(rows[0].count, 0);
  EXPECT_EQ(rows[0].values[6], 0.0);
  EXPECT_NEAR(d.real(1, 32), 0.4, 1e-6);
}

TEST(ParticleSensors, SphTrackedParticleIsChosenAtTheStartAndEndsWhenItLeaves) {
  Domain d = sph_domain(3, 1);
  d.place(1, 0.3, 0.5, 0.5);
  d.place(2, 0.6, 0.5, 0.5);
  d.place(3, 0.4, 0.5, 0.5);  // just farther than particle 1
  d.sensor(1, 4, 0.35, 0.5, 0.5, 0.0);
  auto rows = d.run_sph();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(d.sint[2], 1);
  EXPECT_NEAR(d.real(1, 1), 0.3, 1e-6);
  EXPECT_NEAR(rows[0].values[10], 12.0, 1e-6);  // effective stress: history component 2
  d.clock.time = 1e-3;
  d.place(1, 0.35, 0.5, 0.5);
  rows = d.run_sph();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NEAR(rows[0].values[3], 0.05, 1e-6);
  d.leak[0] = 1;
  EXPECT_TRUE(d.run_sph().empty());
}

}  // namespace
