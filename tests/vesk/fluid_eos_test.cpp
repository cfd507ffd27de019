// The fluid equation of state of the integration kernels, in both
// precisions: the linear, polynomial, power and default laws, and the JWL
// products with programmed burn against their closed forms and the
// derivatives of their own pressure.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fluid_eos_body.h"

namespace {

template <class Real>
std::vector<Real> record(double type) {
  std::vector<Real> r(61, Real(0));
  r[0] = Real(1000);    // rho0
  r[1] = Real(2.25e9);  // K: c0 = 1500
  r[3] = Real(-1e5);    // floor
  r[9] = Real(type);
  return r;
}

// TNT-like JWL products (A, B in Pa, E0 in J/m^3).
template <class Real>
std::vector<Real> jwl_record() {
  std::vector<Real> r = record<Real>(4);
  r[0] = Real(1630);
  r[1] = Real(1630.0 * 6930.0 * 6930.0);
  r[10] = Real(371.2e9);
  r[11] = Real(3.231e9);
  r[12] = Real(4.15);
  r[13] = Real(0.95);
  r[14] = Real(0.30);
  r[15] = Real(7e9);
  r[16] = Real(6930);
  return r;
}

template <class Real>
class FluidEos : public testing::Test {};
using Precisions = testing::Types<float, double>;
TYPED_TEST_SUITE(FluidEos, Precisions);

TYPED_TEST(FluidEos, LinearPowerAndDefaultLawsAtTheReferenceState) {
  using Real = TypeParam;
  struct Case {
    double type;
    double rho;
    double pressure;
  };
  const double c0 = 1500;
  const Case cases[] = {
      {0, 1000, 0},                         // linear at rho0: max(p_min, 0)
      {0, 999, -1e5},                       // linear below rho0: down to the floor
      {0, 1000.5, c0 * c0 * 0.5},           // c0^2 (rho - rho0)
      {3, 1000, 0},                         // power law at r = 1
      {2.7, 1000, 0},                       // 2.7 selects the polynomial law
      {-0.5, 1001, 1000 * c0 * c0 * 1e-3},  // -0.5 floors to -1: the default law
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::vector<Real> r = record<Real>(c.type);
    r[10] = Real(7);  // gamma of the power law; A2 of the polynomial
    const auto s =
        vesk::fluid_eos<Real>(Real(c.rho), Real(0), r.data(), Real(0.01), Real(1e15), Real(0));
    EXPECT_NEAR(s.pressure, c.pressure, 1e-4 * std::abs(c.pressure) + 1e-3);
    EXPECT_NEAR(s.soundSpeed, c0, 1e-4 * c0);
  }
}

// The sound speed of the polynomial law is dp/drho of its own pressure at
// fixed energy, never below 0.
TYPED_TEST(FluidEos, PolynomialSoundSpeedIsTheDerivativeOfItsPressure) {
  std::vector<double> r = record<double>(2);
  r[3] = -1e20;
  r[10] = 3e9;  // A2
  r[11] = 0.3;  // B0
  r[12] = 0.5;  // B1
  const double e = 2e5, h = 1e-4;
  for (double rho : {950.0, 1000.0, 1100.0}) {
    const auto p = [&](double x) {
      return vesk::fluid_eos<double>(x, e, r.data(), 0.01, 1e15, 0).pressure;
    };
    const double c2 = (p(rho * (1 + h)) - p(rho * (1 - h))) / (2 * rho * h);
    const auto s = vesk::fluid_eos<double>(rho, e, r.data(), 0.01, 1e15, 0);
    EXPECT_NEAR(s.soundSpeed * s.soundSpeed, c2, 1e-6 * c2) << rho;
  }
  // A strongly stretched state: c^2 clamped at 0, not a NaN.
  r[10] = 1e12;
  EXPECT_EQ(vesk::fluid_eos<double>(500.0, 0.0, r.data(), 0.01, 1e15, 0).soundSpeed, 0.0);
}

TYPED_TEST(FluidEos, JwlProductsAtTheirClosedForms) {
  using Real = TypeParam;
  const std::vector<Real> r = jwl_record<Real>();
  const Real rho0 = r[0];
  const Real e = Real(7e9) / rho0;
  // Fully burnt long after the front passed.
  for (const auto& [v, p] : {std::pair{1.0, 8.384e9}, std::pair{2.0, 1.546e9}}) {
    const auto s = vesk::fluid_eos<Real>(rho0 / Real(v), e, r.data(), Real(0.01), Real(0), Real(1));
    EXPECT_NEAR(s.pressure, p, 1e-4 * p) << v;
  }
}

// The JWL sound speed is the isentropic derivative of the products'
// pressure: dp/drho with de = p / rho^2 drho.
TYPED_TEST(FluidEos, JwlSoundSpeedIsTheIsentropicDerivative) {
  const std::vector<double> r = jwl_record<double>();
  for (double v : {0.8, 1.0, 2.0}) {
    const double rho = r[0] / v, e = 7e9 / r[0];
    const auto at = [&](double x, double energy) {
      return vesk::fluid_eos<double>(x, energy, r.data(), 0.01, 0, 1).pressure;
    };
    const double p = at(rho, e), d = 1e-6 * rho;
    const double c2 =
        (at(rho + d, e + p / (rho * rho) * d) - at(rho - d, e - p / (rho * rho) * d)) / (2 * d);
    const double c = vesk::fluid_eos<double>(rho, e, r.data(), 0.01, 0, 1).soundSpeed;
    EXPECT_NEAR(c * c, c2, 1e-6 * c2) << v;
  }
}

// Programmed burn over half the particle's own smoothing length: unburnt
// at the detonation time (a stiff charge at rest, its energy E0 / rho0),
// no pressure below a burn fraction of 0.001, fully burnt after 0.5 h / D.
TYPED_TEST(FluidEos, ProgrammedBurn) {
  using Real = TypeParam;
  const std::vector<Real> r = jwl_record<Real>();
  const Real rho0 = r[0], h = Real(0.01), D = r[16], t_det = Real(1e-5);
  const Real c0 = std::sqrt(r[1] / rho0);
  const auto unburnt = vesk::fluid_eos<Real>(rho0 * Real(1.01), Real(0), r.data(), h, t_det, t_det);
  EXPECT_NEAR(unburnt.pressure, rho0 * c0 * c0 * Real(0.01), 1e-4 * rho0 * c0 * c0 * 0.01);
  EXPECT_NEAR(unburnt.soundSpeed, c0, 1e-4 * c0);
  EXPECT_NEAR(unburnt.energy, Real(7e9) / rho0, 1e-4 * 7e9 / rho0);
  const Real width = Real(0.5) * h / D;
  const auto barely =
      vesk::fluid_eos<Real>(rho0, Real(7e9) / rho0, r.data(), h, Real(0), Real(0.0009) * width);
  EXPECT_EQ(barely.pressure, Real(0));
  EXPECT_EQ(barely.soundSpeed, Real(1e-9));
  const auto full = vesk::fluid_eos<Real>(rho0, Real(7e9) / rho0, r.data(), h, Real(0), width);
  EXPECT_NEAR(full.pressure, 8.384e9, 1e-4 * 8.384e9);
  const auto half =
      vesk::fluid_eos<Real>(rho0, Real(7e9) / rho0, r.data(), h, Real(0), Real(0.5) * width);
  EXPECT_NEAR(half.pressure, 0.5 * 8.384e9, 1e-4 * 8.384e9);
  // No smoothing length (or a zero burn width): burnt at once.
  const auto at_once =
      vesk::fluid_eos<Real>(rho0, Real(7e9) / rho0, r.data(), Real(0), Real(0), Real(1e-12));
  EXPECT_NEAR(at_once.pressure, 8.384e9, 1e-4 * 8.384e9);
}

}  // namespace
