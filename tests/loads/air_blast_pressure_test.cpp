// The empirical blast model against the blast curves evaluated by hand: a
// 1.8 kg free-air burst at 1 m sits at scaled distance Z = 1 (ln Z = 0), so
// every curve value is exp of its first coefficient.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "globals.h"
#include "loads/air_blast.h"
#include "units_system.h"

namespace {

constexpr double kCharge = 1.8;  // kg TNT, free air: effective cube root 0.82207 * 1.8^(1/3) = 1
constexpr double kRange = 1.0;   // m
const BlastUnits kSI{};

// Hand values at Z = 1 (SI): arrival, peaks, duration, impulse, negative phase.
const double kArrival = 1e-3 * std::exp(-0.7604);  // 0.46748 ms
const double kReflected = 1e3 * std::exp(9.006);   // 8.1518 MPa
const double kIncident = 1e3 * std::exp(7.2106);   // 1.3537 MPa
const double kDuration = 1e-3 * std::exp(0.5426);  // 1.72048 ms
const double kImpulse = std::exp(6.7853);          // 884.74 Pa s
const double kNegativeDuration = 0.01201;          // 12.01 ms
const double kNegativeImpulse =                    // 376.40 Pa s
    kImpulse * (0.5 * (1.0 - std::exp(-1.3)) + 1.5 * (1.0 - std::exp(-0.042)));

double pressure(double t, double theta = 0.0, int32_t burst = 0, double w = kCharge,
                double r = kRange, const BlastUnits& u = kSI, double shift = 0.0) {
  double b = -1.0;
  return air_blast_pressure_(w, shift, r, b, theta, burst, t, u);
}

// Simpson's rule over [a, b] with n (even) intervals.
template <class F>
double integrate(F f, double a, double b, int n) {
  const double h = (b - a) / n;
  double s = f(a) + f(b);
  for (int k = 1; k < n; ++k) s += (k % 2 == 1 ? 4.0 : 2.0) * f(a + k * h);
  return s * h / 3.0;
}

void expect_relative(double value, double expected, double tolerance, const char* what) {
  EXPECT_NEAR(value / expected, 1.0, tolerance) << what << ": " << value << " vs " << expected;
}

}  // namespace

TEST(AirBlastPressure, ArrivalTimeOfTheFreeAirBurst) {
  const double w3 = 0.82207 * std::cbrt(kCharge);
  expect_relative(load_air_blast_time_(kRange / w3, w3), kArrival, 1e-4, "arrival");
}

// The peak at the arrival is blended by the angle of incidence: reflected
// head-on, incident edge-on and from behind.
TEST(AirBlastPressure, PeakFollowsTheAngleOfIncidence) {
  struct Case {
    double theta, expected;
  };
  const double pi = std::numbers::pi;
  const Case cases[] = {
      {0.0, kReflected},     {pi / 3.0, kIncident + 0.5 * (kReflected - kIncident)},
      {pi / 2.0, kIncident}, {0.75 * pi, kIncident},
      {pi, kIncident},
  };
  const double w3 = 0.82207 * std::cbrt(kCharge);
  const double ta = load_air_blast_time_(kRange / w3, w3);
  for (const Case& c : cases) expect_relative(pressure(ta, c.theta), c.expected, 1e-4, "peak");
}

TEST(AirBlastPressure, NothingBeforeTheArrivalAndDecayUntouched) {
  double b = -7.0;
  EXPECT_EQ(air_blast_pressure_(kCharge, 0.0, kRange, b, 0.0, 0, 0.999 * kArrival, kSI), 0.0);
  EXPECT_EQ(b, -7.0);
  air_blast_pressure_(kCharge, 0.0, kRange, b, 0.0, 0, 1.001 * kArrival, kSI);
  expect_relative(b, 14.7795, 1e-4, "decay coefficient");
  // No distance or no charge: nothing at any time.
  for (double t : {0.0, kArrival, 0.01}) {
    EXPECT_EQ(pressure(t, 0.0, 0, kCharge, 0.0), 0.0);
    EXPECT_EQ(pressure(t, 0.0, 0, 0.0, kRange), 0.0);
  }
}

// The positive phase lasts td, carries the reflected impulse, and is followed
// by a negative phase of duration tn that carries its own impulse; then 0.
TEST(AirBlastPressure, PhasesCarryTheCurveImpulses) {
  const double w3 = 0.82207 * std::cbrt(kCharge);
  const double ta = load_air_blast_time_(kRange / w3, w3);
  EXPECT_GT(pressure(ta + kDuration * (1.0 - 1e-4)), 0.0);
  EXPECT_LT(pressure(ta + kDuration * (1.0 + 1e-4)), 0.0);
  auto p = [&](double t) { return pressure(t); };
  const double positive = integrate(p, ta, ta + kDuration, 20000);
  expect_relative(positive, kImpulse, 1e-4, "positive impulse");
  const double td = 1e-3 * blast_duration_scaled(kRange / w3) * w3;
  const double negative = integrate(p, ta + td, ta + td + kNegativeDuration, 20000);
  expect_relative(-negative, kNegativeImpulse, 1e-4, "negative impulse");
  EXPECT_LT(pressure(ta + td + kNegativeDuration * (1.0 - 1e-4)), 0.0);
  EXPECT_EQ(pressure(ta + td + kNegativeDuration * (1.0 + 1e-4)), 0.0);
  EXPECT_EQ(pressure(1.0), 0.0);
}

// A surface burst of W is the free-air curve of the same scaled distance with
// reflected, incident and impulse values halved; the duration is unchanged,
// so the whole history is halved. The free-air twin has W / 0.82207^3.
TEST(AirBlastPressure, SurfaceBurstHalvesTheFreeAirHistory) {
  const double w = 2.5, twin = w / std::pow(0.82207, 3);
  for (double r : {0.5, 2.0, 6.0}) {
    const double w3 = std::cbrt(w);
    const double ta = load_air_blast_time_(r / w3, w3);
    const double td = 1e-3 * blast_duration_scaled(r / w3) * w3;
    for (double theta : {0.0, 1.0}) {
      for (double tau : {1e-6 * td, 0.3 * td, 0.99 * td, 1.5 * td, td + 0.004}) {
        const double surface = pressure(ta + tau, theta, 1, w, r);
        const double free_air = pressure(ta + tau, theta, 0, twin, r);
        EXPECT_NEAR(surface, 0.5 * free_air, 1e-9 * std::fabs(free_air)) << r << " " << tau;
      }
    }
  }
}

// Scaled distances on both sides of each switch of the arrival time and of
// the negative-phase duration.
TEST(AirBlastPressure, SwitchesOfTheFits) {
  const double below = 1.0 - 1e-9, above = 1.0 + 1e-9;
  // Arrival time: the bound 0.06 is a 32-bit number (0.0599999987); below
  // it the linear form (0 there), from it on the near fit.
  EXPECT_EQ(load_air_blast_time_(0.0599999, 1.0), 0.0);
  const double l = std::log(0.06);
  expect_relative(load_air_blast_time_(0.06, 1.0),
                  1e-3 * std::exp(-0.7604 + 1.8058 * l + 0.1257 * l * l - 0.0437 * std::pow(l, 3) -
                                  0.031 * std::pow(l, 4) - 0.00669 * std::pow(l, 5)),
                  1e-6, "near fit at 0.06");
  // The two fits meet at 1.59 to about 1e-5.
  expect_relative(load_air_blast_time_(1.59 * below, 1.0), load_air_blast_time_(1.59 * above, 1.0),
                  2e-5, "fits at 1.59");
  EXPECT_NE(load_air_blast_time_(1.59 * below, 1.0), load_air_blast_time_(1.59 * above, 1.0));
  // At 40 the far fit (0.1078 s) gives way to the linear form (0.0921 s).
  expect_relative(load_air_blast_time_(40.0, 1.0), 0.10778, 1e-4, "far fit at 40");
  expect_relative(load_air_blast_time_(40.0 * above, 1.0), 0.0024 * 40.0 - 0.0037 - 0.0002, 1e-6,
                  "linear form past 40");
  // Negative phase: 0.0104 s/kg^(1/3) below Z = 0.3, 0.00825 above; at
  // 0.009 s after the positive phase only the shorter one has ended.
  for (double z : {0.3 * below, 0.3 * above}) {
    const double ta = load_air_blast_time_(z, 1.0);
    const double td = 1e-3 * blast_duration_scaled(z);
    const double p = pressure(ta + td + 0.009, 0.0, 1, 1.0, z);
    if (z < 0.3)
      EXPECT_LT(p, 0.0);
    else
      EXPECT_EQ(p, 0.0);
  }
}

// The same blast in a model of millimetres, milliseconds and gigapascals.
TEST(AirBlastPressure, ModelUnitsConvertTheCurves) {
  set_global_defaults_();
  ig(kModelUnitSystem) = kUnitSystemMmKgMs;
  unit_system_scale_factors_();
  const BlastUnits mm = blast_model_units();
  EXPECT_DOUBLE_EQ(mm.length, 1e3);
  EXPECT_DOUBLE_EQ(mm.time, 1e3);
  EXPECT_DOUBLE_EQ(mm.stress, 1e-9);
  for (double t : {0.47e-3, 0.6e-3, 1.0e-3, 3.0e-3}) {
    for (double shift : {0.0, 0.2e-3}) {
      const double si = pressure(t, 0.4, 0, kCharge, kRange, kSI, shift);
      const double model = pressure(1e3 * t, 0.4, 0, kCharge, 1e3 * kRange, mm, 1e3 * shift);
      EXPECT_NEAR(model, 1e-9 * si, 1e-12 * std::fabs(1e-9 * si) + 1e-30) << t;
    }
  }
}
