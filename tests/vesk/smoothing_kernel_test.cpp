// The cubic B-spline of the neighbour sums: its integral in 1, 2 and 3
// dimensions, and on lattices at h = 1.3 dx the interior partition of unity
// and the first-moment identity of its gradient.
#include <gtest/gtest.h>

#include <cmath>

#include "sph_neighbours.h"

namespace {

template <int Dim>
double integral(double h) {
  using W = vesk::CubicSpline<double, Dim>;
  // Simpson's rule on [0, h] and [h, 2h], where the spline is one polynomial.
  const int steps = 2000;
  double sum = 0;
  for (int piece = 0; piece < 2; ++piece) {
    const double a = piece * h, step = h / steps;
    for (int k = 0; k <= steps; ++k) {
      const double r = a + k * step;
      const double weight = (k == 0 || k == steps) ? 1 : (k % 2 ? 4 : 2);
      const double shell = Dim == 1 ? 2.0 : (Dim == 2 ? 2 * M_PI * r : 4 * M_PI * r * r);
      sum += weight * shell * W::value(r, h) * step / 3;
    }
  }
  return sum;
}

TEST(VeskSmoothingKernel, IntegratesToOne) {
  for (double h : {0.1, 1.0, 3.7}) {
    EXPECT_NEAR(integral<1>(h), 1.0, 1e-6) << h;
    EXPECT_NEAR(integral<2>(h), 1.0, 1e-6) << h;
    EXPECT_NEAR(integral<3>(h), 1.0, 1e-6) << h;
  }
}

TEST(VeskSmoothingKernel, OutsideTheSupportAndAtItsEdgeIsZero) {
  using W = vesk::CubicSpline<double, 3>;
  EXPECT_EQ(W::value(2.0, 1.0), 0.0);
  EXPECT_EQ(W::value(2.5, 1.0), 0.0);
  EXPECT_EQ(W::gradient_factor(2.0, 1.0), 0.0);
  EXPECT_DOUBLE_EQ(W::value(0.0, 1.0), 3.0 / (2.0 * M_PI) * 2.0 / 3.0);
}

// Sums over the lattice points around the origin of spacing dx.
template <int Dim, class Real>
void check_lattice(double dx) {
  using W = vesk::CubicSpline<Real, Dim>;
  const Real h = Real(1.3 * dx);
  const int reach = 3;
  const double volume = std::pow(dx, Dim);
  double unity = 0, moment[3][3] = {};
  for (int a = -reach; a <= reach; ++a) {
    for (int b = (Dim > 1 ? -reach : 0); b <= (Dim > 1 ? reach : 0); ++b) {
      for (int c = (Dim > 2 ? -reach : 0); c <= (Dim > 2 ? reach : 0); ++c) {
        // x_i - x_j with particle i at the origin.
        const Real x[3] = {Real(-a * dx), Real(-b * dx), Real(-c * dx)};
        const Real r = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
        unity += volume * W::value(r, h);
        if (r > Real(1e-15)) {
          const Real f = W::gradient_factor(r, h);
          for (int p = 0; p < 3; ++p)
            for (int q = 0; q < 3; ++q) moment[p][q] -= volume * x[p] * (f * x[q]);
        }
      }
    }
  }
  // The spline's own lattice error at this spacing ratio: 3.5e-3 (1-D),
  // 5e-5 (2-D) and 2.7e-3 (3-D) in the sum, 2.2e-2, 1.1e-2 and 6.5e-3 in the
  // moment.
  const double unity_error = Dim == 2 ? 1e-4 : 4e-3;
  const double moment_error = Dim == 1 ? 2.5e-2 : 1.5e-2;
  EXPECT_NEAR(unity, 1.0, unity_error);
  for (int p = 0; p < Dim; ++p)
    for (int q = 0; q < Dim; ++q)
      EXPECT_NEAR(moment[p][q], p == q ? 1.0 : 0.0, moment_error) << p << q;
}

TEST(VeskSmoothingKernel, LatticeSumsAtOnePointThreeSpacings) {
  for (double dx : {0.01, 1.0}) {
    check_lattice<1, double>(dx);
    check_lattice<2, double>(dx);
    check_lattice<3, double>(dx);
    check_lattice<1, float>(dx);
    check_lattice<2, float>(dx);
    check_lattice<3, float>(dx);
  }
}

}  // namespace
