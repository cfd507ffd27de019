// SPH pressure loads on hand-built surface particles of a sphere of radius R
// (antipodal pairs, outward normals): no net force, area min(s, 1.4) r^2,
// volume sum |A x nx| / 3 = A R / 3, mean distance R, work -p A vn dt with
// the external-work total, the scale factor and the time window, the
// indicator limits 0 and 3.5, a pressure evaluated once per load, the load
// state a pressure function reads, and an empty load's zero row.
#include "particles/sph/particle_sph_pressure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "expressions.h"
#include "input/expressions/expr_internal.h"

namespace {

using namespace pdomain;

constexpr double kR = 2.0, kP = 1e5;

struct Sphere {
  int32_t n = 0;
  std::vector<float> coord, velo, force, surfpres, surface;
  std::vector<int32_t> leak, list;
  std::vector<int32_t> iface = std::vector<int32_t>(200, 0);
  std::vector<double> rface = std::vector<double>(200, 0.0);

  // 2 m particles (antipodal pairs on a Fibonacci spiral) of radius r, with
  // indicator s, moving outward at speed vr.
  Sphere(int32_t m, float r, float s, float vr) {
    n = 2 * m;
    coord.assign(4 * n, 0.0f);
    velo.assign(4 * n, 0.0f);
    force.assign(4 * n, 0.0f);
    surfpres.assign(n, 7.0f);
    surface.assign(4 * n, 0.0f);
    leak.assign(n, 0);
    for (int32_t k = 0; k < m; ++k) {
      const double z = 1.0 - (k + 0.5) / m;  // upper half only; antipodes below
      const double rho = std::sqrt(1.0 - z * z), phi = k * 2.399963229728653;
      const double u[3] = {rho * std::cos(phi), rho * std::sin(phi), z};
      for (int side = 0; side < 2; ++side) {
        const int32_t i = 2 * k + side;
        const double sg = side == 0 ? 1.0 : -1.0;
        for (int a = 0; a < 3; ++a) {
          coord[4 * i + a] = static_cast<float>(sg * kR * u[a]);
          surface[4 * i + a] = static_cast<float>(sg * u[a]);
          velo[4 * i + a] = static_cast<float>(sg * vr * u[a]);
        }
        coord[4 * i + 3] = r;
        surface[4 * i + 3] = s;
      }
    }
    for (int32_t i = 1; i <= n; ++i) list.push_back(i);
    const int32_t iw[7] = {1, 5, 42, 1, 0, 1, n};
    for (int w = 0; w < 7; ++w) iface[w] = iw[w];
    rface[0] = 1.0;
    rface[1] = 0.0;
    rface[2] = 1e20;
  }
  SphLoadRow apply(double time, double dt, double* work = nullptr, int loads = 1,
                   int* calls = nullptr, bool once = false) {
    SphLoadCycle cyc;
    cyc.loads = loads;
    cyc.time = time;
    cyc.dt = dt;
    cyc.external_work = work;
    cyc.pressure = [calls](int32_t, const SphLoadPoint&) {
      if (calls) ++*calls;
      return kP;
    };
    cyc.once_per_load = [once](int32_t) { return once; };
    for (float& f : force) f = 0.0f;
    SphLoadRow rows[2];
    load_pressure_sph_apply_(cyc, iface.data(), rface.data(), list.data(), coord.data(),
                             velo.data(), leak.data(), force.data(), surfpres.data(),
                             surface.data(), rows);
    return rows[0];
  }
};

TEST(SphPressureLoad, SphereSurfaceBalancesAndEnclosesItsVolume) {
  const int32_t m = 500;
  // r^2 chosen so that the particles' areas sum to 4 pi R^2.
  const float r = static_cast<float>(std::sqrt(4.0 * std::numbers::pi * kR * kR / (2 * m)));
  Sphere s(m, r, 1.0f, 0.0f);
  double ext = 0.0;
  const SphLoadRow row = s.apply(1e-3, 1e-6, &ext);
  const double area = 2.0 * m * double{r} * r;
  EXPECT_NEAR(row.area, area, 1e-12 * area);
  EXPECT_NEAR(row.area, 4.0 * std::numbers::pi * kR * kR, 1e-5 * area);
  for (int a = 0; a < 3; ++a) EXPECT_LT(std::fabs(row.force[a]), 1e-6 * kP * area);
  EXPECT_NEAR(row.pressure, kP, 1e-12 * kP);
  EXPECT_NEAR(row.volume, area * kR / 3.0, 1e-5 * area * kR);
  EXPECT_NEAR(row.volume, 4.0 / 3.0 * std::numbers::pi * kR * kR * kR, 1e-3 * area * kR);
  EXPECT_NEAR(row.mean_distance, kR, 1e-6);
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(row.centre[a], 0.0, 1e-6);
  EXPECT_NEAR(s.rface[4], row.volume, 1e-9 * row.volume);  // V0 at the first application
  EXPECT_EQ(row.id, 42);
  EXPECT_EQ(row.work, 0.0);
  // Each particle: -A p n, and the surface pressure restarted from 0.
  EXPECT_NEAR(s.force[0], -double{r} * r * kP * s.surface[0], 1e-3);
  EXPECT_FLOAT_EQ(s.surfpres[0], static_cast<float>(kP));
}

// Moving out at vr against p: W = -p A vr dt per cycle (here -p A dd, dd the
// growth of the mean distance), also in the external-work total.
TEST(SphPressureLoad, WorkFollowsTheMeanDistance) {
  const int32_t m = 200;
  Sphere s(m, 0.1f, 1.0f, 3.0f);
  double ext = 0.0;
  const double dt = 1e-4;
  s.apply(0.0, dt, &ext);
  const double d0 = s.rface[9];
  double work = 0.0, area = 0.0;
  for (int cycle = 1; cycle <= 10; ++cycle) {
    for (int32_t i = 0; i < s.n; ++i)
      for (int a = 0; a < 3; ++a) s.coord[4 * i + a] += static_cast<float>(s.velo[4 * i + a] * dt);
    const SphLoadRow row = s.apply(cycle * dt, dt, &ext);
    work = row.work;
    area = row.area;
  }
  const double dd = s.rface[9] - d0;
  EXPECT_NEAR(dd, 3.0 * dt * 10, 1e-3 * 3.0 * dt * 10);
  EXPECT_NEAR(work, -kP * area * 3.0 * dt * 11, 1e-6 * kP * area * 3.0 * dt * 11);
  EXPECT_NEAR(work, -kP * area * dd * 11.0 / 10.0, 2e-3 * kP * area * dd);
  EXPECT_DOUBLE_EQ(ext, work);
}

TEST(SphPressureLoad, ScaleFactorAndTimeWindow) {
  struct WindowCase {
    const char* name;
    double scale, start, end, time, expected;
  };
  const WindowCase cases[] = {
      {"scaled", 2.5, 0.0, 1e20, 0.5, 2.5 * kP},
      {"before the start", 1.0, 1.0, 2.0, 0.5, 0.0},
      {"inside", 1.0, 1.0, 2.0, 1.5, kP},
      {"after the end", 1.0, 1.0, 2.0, 2.5, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sphere s(20, 0.1f, 1.0f, 0.0f);
    s.rface[0] = c.scale;
    s.rface[1] = c.start;
    s.rface[2] = c.end;
    const SphLoadRow row = s.apply(c.time, 1e-6);
    EXPECT_NEAR(row.pressure, c.expected, 1e-9 * kP);
    EXPECT_NEAR(s.force[2], -0.01 * c.expected * s.surface[2], 1e-6 * kP);
  }
}

// Indicator 0 and 3.5 are not on the surface; above 1.4 the area is capped.
TEST(SphPressureLoad, SurfaceIndicatorLimits) {
  struct IndicatorCase {
    float s;
    double area_per_particle;
  };
  const IndicatorCase cases[] = {
      {0.0f, 0.0}, {3.5f, 0.0}, {0.5f, 0.5}, {2.0f, 1.4f}, {3.49f, 1.4f}};
  for (const auto& c : cases) {
    Sphere s(10, 1.0f, c.s, 0.0f);
    const SphLoadRow row = s.apply(0.0, 1e-6);
    EXPECT_NEAR(row.area, 20 * c.area_per_particle, 1e-6) << c.s;
    if (c.area_per_particle == 0.0) {
      EXPECT_EQ(row.pressure, 0.0);
      EXPECT_EQ(s.force[0], 0.0f);
    }
  }
}

TEST(SphPressureLoad, OncePerLoadOrPerParticle) {
  for (const bool once : {true, false}) {
    Sphere s(10, 0.1f, 1.0f, 0.0f);
    int calls = 0;
    s.apply(0.0, 1e-6, nullptr, 1, &calls, once);
    EXPECT_EQ(calls, once ? 1 : 20);
  }
}

// A second load with an empty list: no force and a zero row.
TEST(SphPressureLoad, EmptyLoadRowIsZero) {
  Sphere s(10, 0.1f, 1.0f, 0.0f);
  const int32_t iw[7] = {2, 5, 43, 1, 0, s.n + 1, s.n};
  for (int w = 0; w < 7; ++w) s.iface[100 + w] = iw[w];
  s.rface[100] = 1.0;
  s.rface[102] = 1e20;
  SphLoadCycle cyc;
  cyc.loads = 2;
  cyc.dt = 1e-6;
  cyc.pressure = [](int32_t, const SphLoadPoint&) { return kP; };
  cyc.once_per_load = [](int32_t) { return false; };
  SphLoadRow rows[2];
  load_pressure_sph_apply_(cyc, s.iface.data(), s.rface.data(), s.list.data(), s.coord.data(),
                           s.velo.data(), s.leak.data(), s.force.data(), s.surfpres.data(),
                           s.surface.data(), rows);
  EXPECT_EQ(rows[1].id, 43);
  EXPECT_EQ(rows[1].area, 0.0);
  EXPECT_EQ(rows[1].pressure, 0.0);
  EXPECT_EQ(rows[1].volume, 0.0);
  EXPECT_EQ(rows[1].work, 0.0);
  for (double f : rows[1].force) EXPECT_EQ(f, 0.0);
  EXPECT_GT(rows[0].area, 0.0);
}

// A pressure function reads the particle and the load state by the names of
// the expression language: here vnorm, dist, vol (the volume of the last
// application) and vol0 (that of the first) as published for each particle.
TEST(SphPressureLoad, PressureFunctionsReadTheLoadState) {
  auto slot = [](const char* name) {
    const expr::BuiltinName* b = expr::find_builtin_name(name);
    EXPECT_NE(b, nullptr) << name;
    return b == nullptr ? 0 : b->code - expr::kValueFirst;
  };
  const int vnorm = slot("vnorm"), dist = slot("dist"), vol = slot("vol"), vol0 = slot("vol0");
  const int xnorm = slot("xnorm"), x = slot("x");
  Sphere s(50, 0.1f, 1.0f, 3.0f);
  s.apply(0.0, 1e-6);
  // Grown by 1 % before the second application: V moves off V0.
  for (int32_t i = 0; i < s.n; ++i)
    for (int a = 0; a < 3; ++a) s.coord[4 * i + a] *= 1.01f;
  s.apply(1e-6, 1e-6);
  const double v_first = s.rface[3], v0 = s.rface[4];
  ASSERT_GT(v_first, 1.005 * v0);
  // Stale values from elsewhere must not reach the function.
  for (int k : {vnorm, dist, vol, vol0}) expression_variable(k) = -123.0;
  int calls = 0;
  SphLoadCycle cyc;
  cyc.loads = 1;
  cyc.time = 2e-6;
  cyc.dt = 1e-6;
  cyc.pressure = [&](int32_t, const SphLoadPoint& pt) {
    publish_sph_load_point_(pt);
    const int32_t i = calls++;
    EXPECT_NEAR(expression_variable(vnorm), 3.0, 1e-5) << i;  // moving out at 3
    EXPECT_NEAR(expression_variable(dist), 1.01 * kR, 1e-5) << i;
    EXPECT_DOUBLE_EQ(expression_variable(vol), v_first) << i;
    EXPECT_DOUBLE_EQ(expression_variable(vol0), v0) << i;
    EXPECT_DOUBLE_EQ(expression_variable(xnorm), s.surface[4 * i]) << i;
    EXPECT_DOUBLE_EQ(expression_variable(x), s.coord[4 * i]) << i;
    return kP * expression_variable(vol0) / expression_variable(vol);
  };
  cyc.once_per_load = [](int32_t) { return false; };
  SphLoadRow rows[1];
  load_pressure_sph_apply_(cyc, s.iface.data(), s.rface.data(), s.list.data(), s.coord.data(),
                           s.velo.data(), s.leak.data(), s.force.data(), s.surfpres.data(),
                           s.surface.data(), rows);
  EXPECT_EQ(calls, s.n);
  EXPECT_NEAR(rows[0].pressure, kP * v0 / v_first, 1e-9 * kP);
}

}  // namespace
