// Mie-Grueneisen equation of state at one point against its closed forms:
// the logarithmic law without S and Gamma, the Hugoniot in compression with
// and without the energy term, tension, the viscous pressure and its
// measure, the tangent bulk modulus against a central difference, the
// continuation past S eta = 0.9 and the size taken from the volume.
#include "materials/models/eos_gruneisen.h"

#include <gtest/gtest.h>

#include <cmath>

#include "materials/material_test_support.h"

namespace {

constexpr double kRho = 8930.0, kC0 = 3940.0;

Record copper() {
  Record r = elastic_constants(kRho, 120e9, 0.34);
  r[mat_slot::kBulkModulus] = kRho * kC0 * kC0;
  return r;
}

struct EosPoint {
  double stress[6] = {1e6, 2e6, 3e6, 4e6, 5e6, 6e6};
  double pressure = 0.0, bulk = 0.0, xi = 0.0, size = 0.0;
};

// One call with no strain increment (no viscous pressure).
EosPoint at(double s, double gamma, double v, double v0, double energy, double size = 0.01) {
  const Record r = copper();
  double eos[eos_slot::kRecordWidth] = {s, gamma, 0.0};
  EosPoint p;
  p.size = size;
  const double deps[6] = {};
  eos_gruneisen_point(p.stress, deps, v, v0, eos, r.data(), p.pressure, energy, p.bulk, p.xi,
                      p.size, kNoPressureCutoff, 1e-7, true);
  return p;
}

struct PressureCase {
  double s, gamma, ratio, energy;  // ratio V/V0, energy per unit V0
};
class EosPressure : public ::testing::TestWithParam<PressureCase> {};

TEST_P(EosPressure, ClosedForm) {
  const PressureCase c = GetParam();
  const double k = copper()[mat_slot::kBulkModulus];
  const double v0 = 1e-6, v = c.ratio * v0, e = c.energy * v0;
  const double eta = 1.0 - c.ratio;
  double expected;
  if (c.s == 0.0 && c.gamma == 0.0)
    expected = k * std::log(v0 / v);
  else if (eta > 0.0)
    expected = k * eta * (1.0 - 0.5 * c.gamma * eta) / ((1.0 - c.s * eta) * (1.0 - c.s * eta)) +
               c.gamma * e / v;
  else
    expected = k * eta;
  const EosPoint p = at(c.s, c.gamma, v, v0, e);
  EXPECT_NEAR(p.pressure, expected, 1e-12 * std::max(std::fabs(expected), k * 1e-6));
  // The deviator stays, the mean becomes -P.
  const double mean_in = 2e6;
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(p.stress[i], (1e6 * (i + 1) - mean_in) - expected, 1e-12 * k);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(p.stress[i], 1e6 * (i + 1));
}
INSTANTIATE_TEST_SUITE_P(
    Cases, EosPressure,
    ::testing::Values(PressureCase{0.0, 0.0, 0.5, 0.0},     // K ln 2
                      PressureCase{0.0, 0.0, 1.2, 0.0},     // K ln(V0/V) in tension too
                      PressureCase{1.49, 0.0, 0.8, 1e9},    // no energy term with Gamma 0
                      PressureCase{1.49, 0.0, 0.5, 0.0},    //
                      PressureCase{1.49, 2.0, 0.8, 1e9},    // with the energy term
                      PressureCase{1.49, 2.0, 0.95, -5e8},  //
                      PressureCase{1.49, 2.0, 1.1, 1e9},    // tension: K eta, no energy
                      PressureCase{1.49, 2.0, 1.0, 1e9}));  // V = V0: only the energy term

TEST(EosPressure, EqualVolumesGiveNoPressureWithoutEnergy) {
  EXPECT_EQ(at(1.49, 2.0, 1e-6, 1e-6, 0.0).pressure, 0.0);
  EXPECT_EQ(at(0.0, 0.0, 1e-6, 1e-6, 0.0).pressure, 0.0);
}

// B_t is -V dP/dV along the isentrope (de = -P dV): checked against a
// central difference of P.
TEST(EosBulk, TangentAgainstCentralDifference) {
  for (const double gamma : {0.0, 2.0}) {
    for (const double ratio : {0.95, 0.8, 0.7}) {
      const double v0 = 1e-6, v = ratio * v0, e = 2e9 * v0, dv = 1e-7 * v;
      const EosPoint mid = at(1.49, gamma, v, v0, e);
      const double p_up = at(1.49, gamma, v + dv, v0, e - mid.pressure * dv).pressure;
      const double p_down = at(1.49, gamma, v - dv, v0, e + mid.pressure * dv).pressure;
      const double tangent = -v * (p_up - p_down) / (2.0 * dv);
      EXPECT_NEAR(mid.bulk, tangent, 1e-6 * tangent) << gamma << " " << ratio;
    }
  }
  // Tension: K.
  EXPECT_EQ(at(1.49, 2.0, 1.1e-6, 1e-6, 0.0).bulk, copper()[mat_slot::kBulkModulus]);
}

// Past S eta = 0.9 the pressure goes on rising linearly from its value
// there, finite and positive; the bulk modulus stays positive.
TEST(EosHugoniot, ContinuesPastTheSingularity) {
  const double s = 1.49, v0 = 1e-6;
  const double eta_c = 0.9 / s;
  double previous = 0.0;
  double below = 0.0, above = 0.0;
  for (int k = 1; k <= 1000; ++k) {
    const double eta = 0.95 * k / 1000.0;
    const EosPoint p = at(s, 2.0, (1.0 - eta) * v0, v0, 0.0);
    ASSERT_TRUE(std::isfinite(p.pressure));
    EXPECT_GT(p.pressure, previous) << eta;
    EXPECT_GT(p.bulk, 0.0) << eta;
    previous = p.pressure;
  }
  // Continuity at the limit.
  below = at(s, 2.0, (1.0 - eta_c * (1.0 - 1e-9)) * v0, v0, 0.0).pressure;
  above = at(s, 2.0, (1.0 - eta_c * (1.0 + 1e-9)) * v0, v0, 0.0).pressure;
  EXPECT_NEAR(above, below, 1e-6 * below);
  // Linear beyond: equal steps add equal pressure.
  const double p1 = at(s, 2.0, (1.0 - eta_c - 0.02) * v0, v0, 0.0).pressure;
  const double p2 = at(s, 2.0, (1.0 - eta_c - 0.04) * v0, v0, 0.0).pressure;
  const double p3 = at(s, 2.0, (1.0 - eta_c - 0.06) * v0, v0, 0.0).pressure;
  EXPECT_NEAR(p3 - p2, p2 - p1, 1e-6 * (p2 - p1));
}

// The viscous pressure -r q with q = rho0 h (1.5 h c + 0.06 c0), its measure
// q sqrt(V/V0 / (E rho0)) in xi; none in the first cycle.
TEST(EosViscosity, PressureAndMeasure) {
  const Record r = copper();
  const double k = r[mat_slot::kBulkModulus], young = r[mat_slot::kYoungsModulus];
  const double c0 = std::sqrt(k / kRho);
  const double dt = 1e-7, h = 0.01, v0 = 1e-6, v = 0.9 * v0;
  double eos[eos_slot::kRecordWidth] = {0.0, 0.0, 0.0};
  for (const double rate : {-2e3, 3e3}) {
    for (const bool viscous : {true, false}) {
      EosPoint p;
      p.size = h;
      const double deps[6] = {rate * dt / 3, rate * dt / 3, rate * dt / 3, 0, 0, 0};
      eos_gruneisen_point(p.stress, deps, v, v0, eos, r.data(), p.pressure, 0.0, p.bulk, p.xi,
                          p.size, kNoPressureCutoff, dt, viscous);
      const double compression = rate < 0.0 ? -rate : 0.0;
      const double q = kRho * h * (1.5 * h * compression + 0.06 * c0);
      const double base = k * std::log(v0 / v);
      if (viscous) {
        EXPECT_NEAR(p.pressure, base - rate * q, 1e-12 * k);
        EXPECT_NEAR(p.xi, q * std::sqrt(0.9 / (young * kRho)), 1e-15);
      } else {
        EXPECT_EQ(p.pressure, base);
        EXPECT_EQ(p.xi, 0.0);
      }
    }
  }
  // V = V0: only the viscous term.
  EosPoint p;
  p.size = h;
  const double deps[6] = {-1e-4, -1e-4, -1e-4, 0, 0, 0};
  eos_gruneisen_point(p.stress, deps, v0, v0, eos, r.data(), p.pressure, 0.0, p.bulk, p.xi, p.size,
                      kNoPressureCutoff, dt, true);
  const double rate = -3e-4 / dt;
  EXPECT_NEAR(p.pressure, -rate * kRho * h * (1.5 * h * -rate + 0.06 * c0), 1e-9);
}

// A zero size takes V^(1/3) once and keeps it for the element's further
// points; a given length L replaces the size.
TEST(EosViscosity, SizeFromVolumeAndLength) {
  const Record r = copper();
  double eos[eos_slot::kRecordWidth] = {1.49, 2.0, 0.0};
  const double deps[6] = {-1e-4, -1e-4, -1e-4, 0, 0, 0};
  double stress[6] = {}, pressure = 0, bulk = 0, xi = 0, size = 0.0;
  eos_gruneisen_point(stress, deps, 8e-6, 1e-5, eos, r.data(), pressure, 0.0, bulk, xi, size,
                      kNoPressureCutoff, 1e-7, true);
  EXPECT_DOUBLE_EQ(size, 0.02);
  eos_gruneisen_point(stress, deps, 27e-6, 1e-5, eos, r.data(), pressure, 0.0, bulk, xi, size,
                      kNoPressureCutoff, 1e-7, true);
  EXPECT_DOUBLE_EQ(size, 0.02);
  eos[eos_slot::kViscousLength] = 0.5;
  eos_gruneisen_point(stress, deps, 27e-6, 1e-5, eos, r.data(), pressure, 0.0, bulk, xi, size,
                      kNoPressureCutoff, 1e-7, true);
  EXPECT_EQ(size, 0.5);
  // The accumulators only rise.
  const double bulk_before = bulk;
  eos_gruneisen_point(stress, deps, 1.1e-5, 1e-5, eos, r.data(), pressure, 0.0, bulk, xi, size,
                      kNoPressureCutoff, 1e-7, true);
  EXPECT_EQ(bulk, bulk_before);
}

}  // namespace

// The smallest pressure: the card's Pcut (0: none) or the material's own
// limit, whichever is higher.
struct CutoffCase {
  double card, material, expected;
};
class EosCutoff : public ::testing::TestWithParam<CutoffCase> {};

TEST_P(EosCutoff, HigherLimitHolds) {
  const CutoffCase c = GetParam();
  double eos[eos_slot::kRecordWidth] = {1.49, 2.0, 0.0, c.card};
  EXPECT_EQ(eos_pressure_cutoff(eos, c.material), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, EosCutoff,
                         ::testing::Values(CutoffCase{0.0, kNoPressureCutoff, kNoPressureCutoff},
                                           CutoffCase{-1e8, kNoPressureCutoff, -1e8},
                                           CutoffCase{0.0, -2e8, -2e8},      // the fluid's own
                                           CutoffCase{-1e8, -3e8, -1e8},     // the card's
                                           CutoffCase{-3e8, -1e8, -1e8},     // the fluid's
                                           CutoffCase{-1e20, -1e8, -1e8}));  // echoed "none"

// The cut-off holds the equation-of-state pressure in tension; the viscous
// pressure of the expansion rate acts on top of it; compression is untouched.
TEST(EosCutoff, HoldsTensionUnderTheViscousPressure) {
  const Record r = copper();
  const double k = r[mat_slot::kBulkModulus];
  double eos[eos_slot::kRecordWidth] = {1.49, 2.0, 0.01, -1e8};
  const double cut = eos_pressure_cutoff(eos, kNoPressureCutoff);
  const double v0 = 1e-6, dt = 1e-7;
  const double rate = 3e-5 / dt;  // expansion
  const double q = kRho * 0.01 * 0.06 * std::sqrt(k / kRho);
  for (const double ratio : {1.5, 2.0}) {
    EosPoint p;
    const double deps[6] = {1e-5, 1e-5, 1e-5, 0.0, 0.0, 0.0};
    eos_gruneisen_point(p.stress, deps, ratio * v0, v0, eos, r.data(), p.pressure, 1e3, p.bulk,
                        p.xi, p.size, cut, dt, true);
    EXPECT_NEAR(p.pressure, -1e8 - rate * q, 1e-12 * 1e8) << ratio;
    EXPECT_EQ(p.bulk, k);  // the curve's modulus for the time step
  }
  // Without a cut-off K eta; with it and without the viscous pressure, the cut-off.
  EXPECT_EQ(at(1.49, 2.0, 2e-6, 1e-6, 0.0).pressure, -k);
  EosPoint held;
  const double none[6] = {};
  eos_gruneisen_point(held.stress, none, 2e-6, 1e-6, eos, r.data(), held.pressure, 0.0, held.bulk,
                      held.xi, held.size, cut, dt, false);
  EXPECT_EQ(held.pressure, -1e8);
  // Compression is above any negative cut-off.
  EosPoint pressed;
  eos_gruneisen_point(pressed.stress, none, 0.8e-6, 1e-6, eos, r.data(), pressed.pressure, 0.0,
                      pressed.bulk, pressed.xi, pressed.size, cut, dt, false);
  EXPECT_EQ(pressed.pressure, at(1.49, 2.0, 0.8e-6, 1e-6, 0.0).pressure);
}
