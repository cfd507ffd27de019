// The two halves of a point's step energy against the work of the nodal
// forces of either end of a step over the move. A slab of area A crushed (or
// stretched) from thickness h0 to h1 in one step under a pressure p carries
// the force p A on its moving face, whose work over the move is
// -p A (h1 - h0) = -p (V - V_old) for the pressure of either end of the step.
// A block sheared in principal stretches (r, 1/r, 1) keeps its volume; a
// deviator with principal values s_i does the work V sum s_i (u_i - 1) with
// the forces before the step and V sum s_i (1 - 1/u_i) with those after it.
// The halves are per end volume V = A h1.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "solid_elements.h"

namespace {

using Six = std::array<double, 6>;

struct Slab {
  const char* name;
  double n[3];  // normal (unit)
  double h0, h1;
};

TEST(StepEnergyHalves, PressureOfEitherEndWorksOverTheVolumeChange) {
  const double s = 0.5773502691896258;
  const Slab slabs[] = {
      {"crushed along x to 0.29 in one step", {1.0, 0.0, 0.0}, 1.0, 0.29},
      {"crushed along z to a tenth", {0.0, 0.0, 1.0}, 1.0, 0.1},
      {"crushed along a diagonal", {s, s, s}, 2.0e-3, 0.9e-3},
      {"crushed in the xy plane at 30 degrees", {0.8660254037844386, 0.5, 0.0}, 1.0, 0.5},
      {"stretched along y by half", {0.0, 1.0, 0.0}, 1.0, 1.5},
  };
  const double area = 3.0e-4;
  for (const Slab& c : slabs) {
    SCOPED_TRACE(c.name);
    // The increment along n with engineering shears: the mean of the moves
    // over the two thicknesses (the stretch form), its trace the logarithmic
    // volume strain (the volume form); the pressure sees only the trace.
    const double u = c.h1 / c.h0, along = 0.5 * (u - 1.0 / u), x = std::log(u);
    const double* n = c.n;
    const Six nn = {n[0] * n[0], n[1] * n[1], n[2] * n[2],
                    2.0 * n[0] * n[1], 2.0 * n[1] * n[2], 2.0 * n[0] * n[2]};
    Six d;
    for (int k = 0; k < 6; ++k) d[k] = along * nn[k] + (k < 3 ? (x - along) / 3.0 : 0.0);
    ASSERT_TRUE(large_increment(d.data()));
    const double v1 = area * c.h1, dv = area * (c.h1 - c.h0);
    for (const double p : {2.0e6, 7.0e7}) {
      const Six sigma = {-p, -p, -p, 0.0, 0.0, 0.0};
      EXPECT_NEAR(point_power_before(sigma.data(), d.data()) * v1, -p * dv, 1e-12 * p * std::fabs(dv));
      EXPECT_NEAR(point_power_after(sigma.data(), d.data()) * v1, -p * dv, 1e-12 * p * std::fabs(dv));
    }
  }
}

// Principal axes of the pure shear: the axes turned about z by a, then
// about x by b.
struct Shear {
  const char* name;
  double r, a, b;
};

TEST(StepEnergyHalves, DeviatorOfEitherEndWorksAsItsForcesOverAnIsochoricShear) {
  const Shear shears[] = {
      {"stretch 2 along x", 2.0, 0.0, 0.0},
      {"stretch 1.3 turned 30 degrees about z", 1.3, 0.5235987755982988, 0.0},
      {"stretch 3 turned about z and x", 3.0, 0.4, 1.1},
      {"stretch 1.1 turned about z and x", 1.1, -0.7, 0.3},
  };
  const double sigma[3] = {-4.0e7, 1.5e7, 2.5e7};  // a deviator
  for (const Shear& c : shears) {
    SCOPED_TRACE(c.name);
    const double ca = std::cos(c.a), sa = std::sin(c.a), cb = std::cos(c.b), sb = std::sin(c.b);
    // The columns of R = Rx(b) Rz(a): the principal directions.
    const double n[3][3] = {{ca, cb * sa, sb * sa}, {-sa, cb * ca, sb * ca}, {0.0, -sb, cb}};
    const double u[3] = {c.r, 1.0 / c.r, 1.0};
    Six d = {}, s = {};
    double before = 0.0, after = 0.0;
    for (int i = 0; i < 3; ++i) {
      const double* v = n[i];
      const double di = 0.5 * (u[i] - 1.0 / u[i]);  // the stretch form of the increment
      const Six tensor = {v[0] * v[0], v[1] * v[1], v[2] * v[2], v[0] * v[1], v[1] * v[2], v[0] * v[2]};
      for (int k = 0; k < 6; ++k) {
        d[k] += di * tensor[k] * (k < 3 ? 1.0 : 2.0);
        s[k] += sigma[i] * tensor[k];
      }
      before += sigma[i] * (u[i] - 1.0);
      after += sigma[i] * (1.0 - 1.0 / u[i]);
    }
    ASSERT_TRUE(large_increment(d.data()));
    EXPECT_NEAR(point_power_before(s.data(), d.data()), before, 1e-11 * 4e7);
    EXPECT_NEAR(point_power_after(s.data(), d.data()), after, 1e-11 * 4e7);
  }
}

// Below the large-increment bound both halves take sigma : d, the first over
// the start volume (bitwise the step energy of ordinary steps).
TEST(StepEnergyHalves, SmallIncrementsKeepTheStressPowerOfTheIncrement) {
  const Six d = {1e-3, -4e-4, 2e-4, 3e-3, -1e-3, 5e-4};
  const Six s = {1.0e8, -3.0e7, 2.0e7, 4.0e7, -1.0e7, 6.0e6};
  ASSERT_FALSE(large_increment(d.data()));
  EXPECT_EQ(point_power_after(s.data(), d.data()), point_stress_power(s.data(), d.data()));
  EXPECT_EQ(point_power_before(s.data(), d.data()),
            point_stress_power(s.data(), d.data()) * step_start_volume_ratio(d[0] + d[1] + d[2]));
}

// A non-finite stress adds nothing, as point_stress_power.
TEST(StepEnergyHalves, NonFiniteStressAddsNothing) {
  const Six d = {-0.5, 0.0, 0.0, 0.0, 0.0, 0.0};
  ASSERT_TRUE(large_increment(d.data()));
  const Six s = {std::nan(""), 0.0, 0.0, 0.0, 0.0, 0.0};
  EXPECT_EQ(point_power_before(s.data(), d.data()), 0.0);
  EXPECT_EQ(point_power_after(s.data(), d.data()), 0.0);
}

}  // namespace
