// The laws of one glue point and the points along a glue-line path, checked
// against the closed forms of the layer constants, of the softening curves and
// of their fracture energies.
#include "connectors/glue/glue_laws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using glue_law::Strength;

constexpr double kKn = 2.0e12, kKs = 1.0e12;
const Strength kGlue{1.0e7, 0.6e7, 200.0, 300.0};

TEST(GlueLayer, ConstrainedModulusShearModulusAndStep) {
  const glue_law::Layer l = glue_law::layer(1e-4, 1200.0, 2.0e9, 0.25);
  const double m = 2.0e9 * 0.75 / (1.25 * 0.5);
  EXPECT_DOUBLE_EQ(l.kn, m / 1e-4);
  EXPECT_DOUBLE_EQ(l.ks, 2.0e9 / 2.5 / 1e-4);
  EXPECT_DOUBLE_EQ(l.step, 0.5e-4 * std::sqrt(1200.0 / m));
}

// Work done on a point driven along one direction from 0 to `end` in `steps`
// equal increments (trapezoid rule over the force), the dissipation booked on
// the way and the elastic energy held at the end; the damage reached.
struct Drive {
  double work = 0.0, dissipated = 0.0, damage = 0.0, peak = 0.0, elastic = 0.0;
  double state[glue_law::kWorkWords] = {};
  // Books a cycle at opening (dn, dt) with force (fn, ft) per unit area.
  void book(double dn, double dt, double fn, double ft) {
    const double d[3] = {dn, dt, 0.0}, f[3] = {fn, ft, 0.0};
    double step = 0.0;
    elastic = glue_law::book_step(state, d, f, step);
    dissipated += step;
  }
};

Drive drive_surface(double c2, double end, int steps) {
  Drive r;
  double previous = 0.0;
  const double c = std::sqrt(c2), s = std::sqrt(1.0 - c2);
  for (int k = 1; k <= steps; ++k) {
    const double delta = end * k / steps;
    const double dn = delta * c, dt = delta * s;
    const glue_law::SurfaceState st =
        glue_law::surface_point(kKn, kKs, kGlue, dn, dt, delta, c2, r.damage);
    r.damage = st.damage;
    // Force per unit area along the opening direction.
    const double f = dn * st.kn * c + dt * st.ks * s;
    r.work += 0.5 * (previous + f) * end / steps;
    r.book(dn, dt, dn * st.kn, dt * st.ks);
    r.peak = std::max(r.peak, f);
    previous = f;
    if (r.damage == 1.0) break;
  }
  return r;
}

// Pure opening and pure shear: the traction peaks at the strength, the point
// dies at df = 0.25 d0 + 1.5 G/k d0 and the work and the booked dissipation
// both reach the fracture energy.
TEST(GlueSurfaceLaw, OpeningAndShearDissipateTheirFractureEnergies) {
  const struct {
    const char* name;
    double c2, k, strength, energy;
  } table[] = {
      {"opening", 1.0, kKn, kGlue.sig, kGlue.g1},
      {"shear", 0.0, kKs, kGlue.tau, kGlue.g2},
  };
  for (const auto& c : table) {
    const double d0 = c.strength / c.k, df = 0.25 * d0 + 1.5 * c.energy / (c.k * d0);
    const Drive r = drive_surface(c.c2, 1.2 * df, 200000);
    EXPECT_NEAR(r.peak, c.strength, 1e-3 * c.strength) << c.name;
    EXPECT_EQ(r.damage, 1.0) << c.name;
    EXPECT_NEAR(r.work, c.energy, 2e-3 * c.energy) << c.name;
    EXPECT_NEAR(r.dissipated, c.energy, 2e-3 * c.energy) << c.name;
    // Softening: sig (1 - D^2) halfway.
    const double half = 0.5 * (d0 + df);
    const glue_law::SurfaceState st = glue_law::surface_point(
        kKn, kKs, kGlue, half * std::sqrt(c.c2), half * std::sqrt(1 - c.c2), half, c.c2, 0.0);
    EXPECT_NEAR(st.damage, 0.5, 1e-12) << c.name;
    EXPECT_NEAR((c.c2 == 1.0 ? st.kn : st.ks) * half, c.strength * 0.75, 1e-6 * c.strength)
        << c.name;
  }
}

// Compression never damages; below the strength a damaged point carries its
// full stiffness again; damage never falls; zero strengths never damage.
TEST(GlueSurfaceLaw, CompressionReloadingAndUnbreakableGlue) {
  const glue_law::SurfaceState pushed =
      glue_law::surface_point(kKn, kKs, kGlue, -1.0, 0.0, 0.0, 1.0, 0.0);
  EXPECT_EQ(pushed.damage, 0.0);
  EXPECT_EQ(pushed.kn, kKn);
  const glue_law::SurfaceState below =
      glue_law::surface_point(kKn, kKs, kGlue, 1e-6, 0.0, 1e-6, 1.0, 0.4);
  EXPECT_EQ(below.damage, 0.4);
  EXPECT_EQ(below.increment, 0.0);
  EXPECT_EQ(below.kn, kKn);
  const double d0 = kGlue.sig / kKn;
  const glue_law::SurfaceState again =
      glue_law::surface_point(kKn, kKs, kGlue, 1.01 * d0, 0.0, 1.01 * d0, 1.0, 0.4);
  EXPECT_EQ(again.damage, 0.4);
  const Strength strong{0.0, 1.0e7, 1.0, 1.0};
  EXPECT_EQ(glue_law::surface_point(kKn, kKs, strong, 1.0, 0.0, 1.0, 1.0, 0.0).damage, 0.0);
}

Drive drive_line(double c, double end, int steps) {
  Drive r;
  double previous = 0.0;
  const double s = std::sqrt(1.0 - c * c);
  for (int k = 1; k <= steps; ++k) {
    const double lambda = end * k / steps;
    const double dn = lambda * c, st = lambda * s;
    const glue_law::LineState ls =
        glue_law::line_point(kKn, kKs, kGlue, dn, st, lambda, c, r.damage);
    r.damage = ls.damage;
    const double f = (1.0 - r.damage) * (kKn * dn * c + kKs * st * s);
    r.work += 0.5 * (previous + f) * end / steps;
    r.book(dn, st, (1.0 - r.damage) * kKn * dn, (1.0 - r.damage) * kKs * st);
    r.peak = std::max(r.peak, f);
    previous = f;
    if (r.damage == 1.0) break;
  }
  return r;
}

// Linear softening from the strength at l0 = strength/k to zero at
// 2 G/strength; the work and the booked dissipation reach G.
TEST(GlueLineLaw, OpeningAndShearSoftenLinearlyToTheirFractureEnergies) {
  const struct {
    const char* name;
    double c, k, strength, energy;
  } table[] = {
      {"opening", 1.0, kKn, kGlue.sig, kGlue.g1},
      {"shear", 0.0, kKs, kGlue.tau, kGlue.g2},
  };
  for (const auto& c : table) {
    const double l0 = c.strength / c.k, lf = 2.0 * c.energy / c.strength;
    const Drive r = drive_line(c.c, 1.2 * lf, 200000);
    EXPECT_NEAR(r.peak, c.strength, 1e-3 * c.strength) << c.name;
    EXPECT_EQ(r.damage, 1.0) << c.name;
    EXPECT_NEAR(r.work, c.energy, 2e-3 * c.energy) << c.name;
    EXPECT_NEAR(r.dissipated, c.energy, 2e-3 * c.energy) << c.name;
    const double mid = 0.5 * (l0 + lf);
    const glue_law::LineState ls = glue_law::line_point(
        kKn, kKs, kGlue, mid * c.c, mid * std::sqrt(1 - c.c * c.c), mid, c.c, 0.0);
    EXPECT_NEAR((1.0 - ls.damage) * c.k * mid, 0.5 * c.strength, 1e-6 * c.strength) << c.name;
  }
  // Compression without shear never damages.
  EXPECT_EQ(glue_law::line_point(kKn, kKs, kGlue, -1.0, 0.0, 0.0, -1.0, 0.0).damage, 0.0);
}

// A point torn through its softening in one to three cycles dissipates the
// work its force did, however coarse the steps (the dead point holds no
// energy); the same drive with a fine step dissipates the fracture energy.
TEST(GlueEnergy, FewCyclesToFractureDissipateTheWorkDone) {
  for (const double c2 : {1.0, 0.0, 0.5}) {
    const double c = std::sqrt(c2), k = std::sqrt(kKn * kKn * c2 + kKs * kKs * (1.0 - c2));
    const double d0 = (kGlue.sig * c2 + kGlue.tau * (1.0 - c2)) / k;
    const double g = kGlue.g1 * c2 + kGlue.g2 * (1.0 - c2);
    const double df = 0.25 * d0 + 1.5 * g / (k * d0), lf = 2.0 * g / (k * d0);
    for (const int steps : {2, 3, 4, 7}) {
      const Drive s = drive_surface(c2, 1.3 * df, steps);
      EXPECT_EQ(s.damage, 1.0) << c2 << " " << steps;
      EXPECT_EQ(s.elastic, 0.0);
      EXPECT_NEAR(s.dissipated, s.work, 1e-12 * g) << "surface " << c2 << " " << steps;
      const Drive l = drive_line(c, 1.3 * lf, steps);
      EXPECT_EQ(l.damage, 1.0) << c2 << " " << steps;
      EXPECT_NEAR(l.dissipated, l.work, 1e-12 * g) << "line " << c2 << " " << steps;
    }
  }
}

// Below the strength the booking follows the elastic energy and dissipates
// nothing; unloading a damaged line point along its secant dissipates
// nothing either.
TEST(GlueEnergy, ElasticCyclesAndSecantUnloadingDissipateNothing) {
  Drive r;
  for (const double x : {1e-7, 3e-7, 2e-7, -1e-7, 0.0}) r.book(x, 0.5 * x, kKn * x, kKs * 0.5 * x);
  EXPECT_NEAR(r.dissipated, 0.0, 1e-20);
  EXPECT_EQ(r.elastic, 0.0);
  Drive s;
  const double d0 = kGlue.sig / kKn, lf = 2.0 * kGlue.g1 / kGlue.sig;
  double damage = 0.0;
  for (const double x : {0.5 * d0, 0.3 * lf, 0.5 * lf, 0.2 * lf, 0.0}) {
    damage = glue_law::line_point(kKn, kKs, kGlue, x, 0.0, x, 1.0, damage).damage;
    s.book(x, 0.0, (1.0 - damage) * kKn * x, 0.0);
    if (x == 0.5 * lf) s.work = s.dissipated;
  }
  EXPECT_GT(damage, 0.0);
  EXPECT_NEAR(s.dissipated, s.work, 1e-12 * kGlue.g1);
}

// ---- Points along a path ------------------------------------------------------------------

struct Layout {
  std::vector<double> x, area;
  int32_t closed = 0;
};

Layout layout(const std::vector<double>& path, double dx, double width) {
  Layout l;
  const int32_t count = static_cast<int32_t>(path.size() / 3);
  const int32_t n =
      glue_law::line_points(path.data(), count, dx, width, nullptr, nullptr, l.closed);
  l.x.resize(3 * static_cast<size_t>(n));
  l.area.resize(static_cast<size_t>(n));
  const int32_t again =
      glue_law::line_points(path.data(), count, dx, width, l.x.data(), l.area.data(), l.closed);
  EXPECT_EQ(again, n);
  return l;
}

TEST(GlueLinePoints, SpacingAreasAndClosedPaths) {
  const double w = 0.5;
  const struct {
    const char* name;
    std::vector<double> path;
    double dx;
    std::vector<double> areas;  // in units of the width
    int32_t closed;
  } table[] = {
      // 10 / 2.4 rounds to 4 stretches of 2.5.
      {"segment", {0, 0, 0, 10, 0, 0}, 2.4, {1.25, 2.5, 2.5, 2.5, 1.25}, 0},
      // Shorter than dx/2: still one stretch.
      {"short", {0, 0, 0, 0.5, 0, 0}, 2.0, {0.25, 0.25}, 0},
      {"square",
       {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0, 0, 0, 0},
       1.0,
       std::vector<double>(16, 1.0),
       1},
  };
  for (const auto& c : table) {
    const Layout l = layout(c.path, c.dx, w);
    ASSERT_EQ(l.area.size(), c.areas.size()) << c.name;
    for (size_t k = 0; k < c.areas.size(); ++k)
      EXPECT_NEAR(l.area[k], c.areas[k] * w, 1e-12) << c.name << " " << k;
    EXPECT_EQ(l.closed, c.closed) << c.name;
  }
  const Layout seg = layout({0, 0, 0, 10, 0, 0}, 2.4, w);
  for (size_t k = 0; k < 5; ++k) EXPECT_NEAR(seg.x[3 * k], 2.5 * static_cast<double>(k), 1e-6);
  // The square has no point at its closing corner beyond the first.
  const Layout sq = layout({0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0, 0, 0, 0}, 1.0, w);
  EXPECT_NEAR(sq.x[3 * 15 + 1], 1.0, 1e-6);
  EXPECT_NEAR(sq.x[3 * 15], 0.0, 1e-12);
  // A single point is a dot of area pi w^2 / 4.
  const Layout dot = layout({1, 2, 3}, 1.0, w);
  ASSERT_EQ(dot.area.size(), 1u);
  EXPECT_DOUBLE_EQ(dot.area[0], 0.25 * M_PI * w * w);
  EXPECT_EQ(dot.x[2], 3.0);
}

}  // namespace
