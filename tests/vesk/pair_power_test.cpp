// The power balance of one pair of the Symplectic SPH acceleration sums: the
// work rate of the pair's forces on both particles and the rates of their
// internal energies add to zero, for every pressure sign of the tensile
// correction, with artificial and laminar viscosity, in 2-D and 3-D.
#include <gtest/gtest.h>

#include <cmath>

#include "formulation101_bodies.h"

namespace {

using vesk::AccelerationSums;
using vesk::Particle101;

struct PairCase {
  const char* name;
  double pi, pj;  // pressures
  double laminar;
};

template <int Dim>
double power_residual(const PairCase& c, double& scale) {
  Particle101<double> i{{0.0, 0.0, 0.0, 0.013}, {0.3, -0.2, 0.1, 0.125},
                        1003.0, c.pi, 20.0, 0.1, 0.2};
  Particle101<double> j{{0.008, 0.004, Dim == 3 ? -0.003 : 0.0, 0.012},
                        {-0.1, 0.25, Dim == 3 ? -0.2 : 0.1, 0.118},
                        998.0, c.pj, 21.0, 0.05, 0.1};
  AccelerationSums<double> si, sj;
  const double s[3] = {i.x.x - j.x.x, i.x.y - j.x.y, i.x.z - j.x.z};
  const double r = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  const double t[3] = {-s[0], -s[1], -s[2]};
  vesk::acceleration_term<double, Dim>(si, i, j, s, r, c.laminar, 1.3);
  vesk::acceleration_term<double, Dim>(sj, j, i, t, r, c.laminar, 1.3);
  double work = 0, force = 0;
  const double vi[3] = {i.v.x, i.v.y, i.v.z}, vj[3] = {j.v.x, j.v.y, j.v.z};
  for (int k = 0; k < 3; ++k) {
    work += i.v.w * si.a[k] * vi[k] + j.v.w * sj.a[k] * vj[k];
    force += std::abs(i.v.w * si.a[k]) * std::abs(vi[k] - vj[k]);
  }
  scale = force;
  return work + i.v.w * si.energy + j.v.w * sj.energy;
}

TEST(PairPower, ForcesWorkWhatTheInternalEnergiesGain) {
  const PairCase cases[] = {
      {"both compressed (tensile 0.02 (pi + pj))", 2.0e5, 1.5e5, 0.0},
      {"one in tension", -4.0e4, 1.0e5, 0.0},
      {"both in tension", -4.0e4, -2.5e4, 0.0},
      {"laminar viscosity", 1.0e5, 8.0e4, 1.0e-3},
  };
  for (const PairCase& c : cases) {
    double scale = 0;
    const double r3 = power_residual<3>(c, scale);
    EXPECT_NEAR(r3, 0.0, 1e-12 * scale) << c.name << " 3-D";
    EXPECT_GT(scale, 0.0) << c.name;
    const double r2 = power_residual<2>(c, scale);
    EXPECT_NEAR(r2, 0.0, 1e-12 * scale) << c.name << " 2-D";
  }
}

}  // namespace
