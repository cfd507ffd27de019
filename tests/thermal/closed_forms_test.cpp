// Heat conduction with every parameter in play against closed forms: a held
// end that starts late and one whose temperature rises linearly in time, the
// heat booked equal to the change of the parts' thermal energies, a
// conductivity that depends on the temperature at the steady state, and the
// thermal energy of a part whose heat capacity is a curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "database.h"
#include "element_state.h"
#include "mesh_access.h"
#include "thermal/heat_fixture.h"
#include "thermal/thermal_internal.h"

namespace {

constexpr double kT1 = 400.0, kT0 = 300.0;

double influx(int32_t command) {
  return db_at(slot::ip_bc_rtherm, 2LL * command - 1);
}
double outflux(int32_t command) {
  return db_at(slot::ip_bc_rtherm, 2LL * command);
}

// The text with the `which`-th PROP_THERMAL card's field `field` (2: heat
// capacity, 3: conductivity, counted after the ID) replaced by `value`.
std::string with_thermal_field(std::string text, int field, const std::string& value,
                               int which = 1) {
  size_t at = text.find("*PROP_THERMAL\n");
  for (int k = 1; k < which; ++k) at = text.find("*PROP_THERMAL\n", at + 1);
  const size_t begin = at + 14, end = text.find('\n', begin);
  std::vector<std::string> fields;
  size_t from = begin;
  while (true) {
    const size_t comma = text.find(',', from);
    if (comma == std::string::npos || comma > end) {
      fields.push_back(text.substr(from, end - from));
      break;
    }
    fields.push_back(text.substr(from, comma - from));
    from = comma + 1;
  }
  fields[static_cast<size_t>(field)] = " " + value;
  std::string card;
  for (size_t k = 0; k < fields.size(); ++k) card += (k ? "," : "") + fields[k];
  return text.replace(begin, end - begin, card);
}

double thermal_energy_of_parts() {
  std::vector<double> parts(1000LL * ig(kPartCount), 0.0);
  compute_thermal_energy_by_part_(db_view(slot::ip_mat_parm).data(), parts.data());
  double s = 0.0;
  for (int32_t p = 0; p < ig(kPartCount); ++p) s += parts[1000LL * p + kPartThermalEnergy - 1];
  return s;
}

// A bar of 200 hexahedra at T0 whose first element (the part with ID 1) is held by
// BC_TEMPERATURE with curve 7.
class HeldBar : public HeatTest {
 protected:
  BarDeck deck;
  void SetUp() override {
    HeatTest::SetUp();
    deck.n = 200;
    deck.parts.assign(200, 2);
    deck.parts[0] = 1;
    deck.temperatures = initial_temperature_of_part(1, kT0) + initial_temperature_of_part(2, kT0);
  }
  double alpha() const { return deck.k1 / (deck.rho * deck.cap); }
  // Cycles until 2 sqrt(alpha (t - start)) reaches `widths` element lengths;
  // every heat step's accumulated time stays within its share of the thermal
  // step (plus the one cycle that crosses it).
  void run_to(double widths, double start) {
    while (2.0 * std::sqrt(alpha() * std::max(rg(kCurrentTime) - start, 0.0)) < widths * deck.h) {
      const double limit = 0.9 * rg(kTimeStepScaleFactor) * rg(kThermalTimeStepLimit);
      const double before = rg(kHeatFluxAccumulator) + rg(kTimeStep);
      const int32_t calls = ig(kThermalCallCounter);
      cycle();
      if (ig(kThermalCallCounter) == 0 && limit < 1e19)
        ASSERT_TRUE(before < limit + rg(kTimeStep) || calls == 10) << rg(kCurrentTime);
    }
  }
  // Largest deviation of the element centres from T0 + scale f(x, t - start),
  // x from the held element's centre, in units of scale.
  template <class F>
  double deviation(double start, double scale, F f) {
    const double t = rg(kCurrentTime) - start;
    double worst = 0.0;
    for (int32_t e = 2; e <= deck.n; ++e) {
      const double exact = kT0 + scale * f((e - 1) * deck.h, t);
      worst = std::max(worst, std::fabs(mean_temperature(e) - exact) / scale);
    }
    return worst;
  }
};

// The end held at T1 from a start time on: until then nothing moves, then
// the bar heats as the error function of the time since the start; the heat
// the command booked is the change of the parts' thermal energies.
TEST_F(HeldBar, AHeldEndThatStartsLate) {
  const double start = 2.0e-3;
  char bc[200];
  std::snprintf(bc, sizeof bc,
                "*CURVE\n7\n0.0, 1.0\n100.0, 1.0\n*BC_TEMPERATURE\n6, 1, 7, %.17g, %.17g\n", kT1,
                start);
  deck.extra = bc;
  build(deck.text());
  const double e0 = thermal_energy_of_parts();
  while (rg(kCurrentTime) < 0.9 * start) cycle();
  EXPECT_NEAR(mean_temperature(1), kT0, 1e-12 * kT0);
  EXPECT_NEAR(mean_temperature(2), kT0, 1e-12 * kT0);
  EXPECT_EQ(influx(1), 0.0);
  auto erfc_profile = [&](double x, double t) {
    return std::erfc(x / (2.0 * std::sqrt(alpha() * t)));
  };
  // The held element's heat leaves by the difference of the two centres'
  // temperatures: the profile is the error function within 1 % of the step
  // from 2 sqrt(alpha t) = 8 h on.
  run_to(8.0, start);
  const double at8 = deviation(start, kT1 - kT0, erfc_profile);
  run_to(16.0, start);
  const double at16 = deviation(start, kT1 - kT0, erfc_profile);
  std::printf("held end: %.4f at 8 h, %.4f at 16 h\n", at8, at16);
  EXPECT_NEAR(mean_temperature(1), kT1, 1e-12 * kT1);
  EXPECT_LT(at8, 0.01);
  EXPECT_LT(at16, 0.01);
  const double booked = influx(1) + outflux(1);
  EXPECT_GT(booked, 0.0);
  EXPECT_NEAR(thermal_energy_of_parts() - e0, booked, 1e-9 * booked);
  EXPECT_NEAR(rg(kExternalThermalWork), booked, 1e-12 * booked);
}

// The end held at T0 + R t: the bar follows T0 + R t ((1 + 2 z^2) erfc(z) -
// 2 z exp(-z^2) / sqrt(pi)), z = x / (2 sqrt(alpha t)). The element next to
// the held one lags as in the step problem (4 % of R t at 16 element lengths),
// the error halving as the profile widens.
TEST_F(HeldBar, AHeldEndRisingLinearlyInTime) {
  const double rate = 1.0e4;
  char bc[200];
  std::snprintf(bc, sizeof bc,
                "*CURVE\n7\n0.0, %.17g\n100.0, %.17g\n*BC_TEMPERATURE\n6, 1, 7, 1.0\n", kT0,
                kT0 + 100.0 * rate);
  deck.extra = bc;
  build(deck.text());
  const double e0 = thermal_energy_of_parts();
  auto ramp = [&](double x, double t) {
    const double z = x / (2.0 * std::sqrt(alpha() * t));
    return (1.0 + 2.0 * z * z) * std::erfc(z) - 2.0 * z * std::exp(-z * z) / std::sqrt(M_PI);
  };
  run_to(16.0, 0.0);
  const double at16 = deviation(0.0, rate * rg(kCurrentTime), ramp);
  run_to(32.0, 0.0);
  const double at32 = deviation(0.0, rate * rg(kCurrentTime), ramp);
  std::printf("ramp: %.4f %.4f\n", at16, at32);
  EXPECT_LT(at16, 0.05);
  EXPECT_LT(at32, 0.6 * at16);
  const double booked = influx(1) + outflux(1);
  EXPECT_NEAR(thermal_energy_of_parts() - e0, booked, 1e-9 * booked);
}

// A slab of n elements of 0.4 / n between two held ends: the first element
// held at T1, the last at T0, the others starting at T0.
class HeldEnds : public HeatTest {
 protected:
  BarDeck slab(int32_t n, const std::string& curves = "") {
    TearDown();
    SetUp();
    BarDeck d;
    d.n = n;
    d.h = 0.4 / n;
    d.t_end = 1000.0;
    d.rho = 100.0;
    d.parts.assign(static_cast<size_t>(n), 2);
    d.parts.front() = 1;
    d.parts.back() = 3;
    d.temperatures = initial_temperature_of_part(1, kT1) + initial_temperature_of_part(2, kT0) +
                     initial_temperature_of_part(3, kT0);
    char bc[200];
    std::snprintf(bc, sizeof bc,
                  "*CURVE\n7\n0.0, 1.0\n1e4, 1.0\n*BC_TEMPERATURE\n6, 1, 7, %.17g\n"
                  "*BC_TEMPERATURE\n6, 3, 7, %.17g\n",
                  kT1, kT0);
    d.extra = curves + bc;
    return d;
  }
  // Runs the built slab d to its steady state (1.5 diffusion times at
  // conductivity k) and returns the relative error of the heat flow into the
  // held hot end against `rate`.
  double steady_flow(const BarDeck& d, double k, double rate) {
    const double diffusion = 0.16 * d.rho * d.cap / k;
    while (rg(kCurrentTime) < 1.5 * diffusion) cycle();
    const double q0 = influx(1), t0 = rg(kCurrentTime);
    while (rg(kCurrentTime) < t0 + 0.1 * diffusion) cycle();
    return std::fabs((influx(1) - q0) / (rg(kCurrentTime) - t0) - rate) / rate;
  }
};

// Constant conductivity: at the steady state the temperature is linear
// between the held elements' centres and the heat flow is k A (T1 - T0) / L,
// both within 0.5 %.
TEST_F(HeldEnds, SteadySlabOfConstantConductivity) {
  for (int32_t n : {10, 20}) {
    BarDeck d = slab(n);
    d.k1 = d.k2 = 25.0;
    build(d.text());
    const double h = d.h, length = (n - 1) * h;
    const double flow = steady_flow(d, d.k1, d.k1 * (kT1 - kT0) * h * h / length);
    double profile = 0.0;
    for (int32_t e = 1; e <= n; ++e) {
      const double exact = kT1 + (kT0 - kT1) * (e - 1) / static_cast<double>(n - 1);
      profile = std::max(profile, std::fabs(mean_temperature(e) - exact) / (kT1 - kT0));
    }
    std::printf("slab of %d: profile %.3e, flow %.3e\n", n, profile, flow);
    EXPECT_LT(profile, 0.005) << n;
    EXPECT_LT(flow, 0.005) << n;
  }
}

// A conductivity k0 (1 + b (T - T0)) from a curve between two held ends:
// at the steady state the Kirchhoff transform k0 ((T - T0) + b (T - T0)^2 / 2)
// is linear between the held elements' centres, and the heat flow is its
// difference over that length times the area; both errors halve with h (at
// 20 elements 0.03 % of the difference in the profile and 0.4 % in the flow).
class TemperatureDependentConductivity : public HeldEnds {
 protected:
  static constexpr double kK0 = 25.0, kB = 0.004;
  static double kirchhoff(double t) { return kK0 * ((t - kT0) + 0.5 * kB * (t - kT0) * (t - kT0)); }
  void steady_errors(int32_t n, double& profile, double& flow) {
    // k0 (1 + b (T - T0)) at T = 0 and 1000, linear between.
    char curve[200];
    std::snprintf(curve, sizeof curve, "*CURVE\n9\n0.0, %.17g\n1000.0, %.17g\n",
                  kK0 * (1.0 - kB * kT0), kK0 * (1.0 + kB * (1000.0 - kT0)));
    const BarDeck d = slab(n, curve);
    // Both materials (the cold held end is of the second) conduct by the curve.
    build(with_thermal_field(with_thermal_field(d.text(), 3, "fcn(9)"), 3, "fcn(9)", 2));
    ASSERT_EQ(ig(kConductionElementCount), n);
    const double h = d.h, length = (n - 1) * h;
    flow = steady_flow(d, kK0, (kirchhoff(kT1) - kirchhoff(kT0)) * h * h / length);
    profile = 0.0;
    for (int32_t e = 1; e <= n; ++e) {
      // Kirchhoff value at the centre, turned back into a temperature.
      const double s = (e - 1) / static_cast<double>(n - 1);
      const double phi = kirchhoff(kT1) + s * (kirchhoff(kT0) - kirchhoff(kT1));
      const double exact = kT0 + (std::sqrt(1.0 + 2.0 * kB * phi / kK0) - 1.0) / kB;
      profile = std::max(profile, std::fabs(mean_temperature(e) - exact) / (kT1 - kT0));
    }
  }
};

TEST_F(TemperatureDependentConductivity, SteadyStateOfTheKirchhoffTransform) {
  double profile = 0.0, flow = 0.0, profile2 = 0.0, flow2 = 0.0;
  steady_errors(20, profile, flow);
  steady_errors(40, profile2, flow2);
  std::printf("k(T): profile %.3e %.3e flow %.3e %.3e\n", profile, profile2, flow, flow2);
  EXPECT_LT(profile, 0.035);
  EXPECT_LT(flow, 0.02);
  EXPECT_LT(profile2, 0.6 * profile);
  EXPECT_LT(flow2, 0.6 * flow);
}

// A heat capacity given as a curve: the part's thermal energy is the mass
// times the curve's integral from the reference temperature.
class ThermalEnergy : public HeatTest {};

TEST_F(ThermalEnergy, AHeatCapacityCurveGivesItsIntegral) {
  BarDeck d;
  d.n = 2;
  d.parts = {1, 2};
  d.temperatures = initial_temperature_of_part(1, kT1) + initial_temperature_of_part(2, kT0);
  // c(T) = 0.5 + T / 1000 (linear: the running integral is exact).
  d.extra = "*CURVE\n9\n0.0, 0.5\n2000.0, 2.5\n";
  build(with_thermal_field(d.text(), 2, "fcn(9)"));
  std::vector<double> parts(1000LL * ig(kPartCount), 0.0);
  compute_thermal_energy_by_part_(db_view(slot::ip_mat_parm).data(), parts.data());
  const double m = d.rho * d.h * d.h * d.h;
  auto integral = [](double t) { return 0.5 * t + 0.5 * t * t / 1000.0; };
  EXPECT_NEAR(parts[kPartThermalEnergy - 1], m * integral(kT1), 1e-9 * m * kT1);
  EXPECT_NEAR(parts[1000 + kPartThermalEnergy - 1], m * integral(kT0), 1e-9 * m * kT0);
}

}  // namespace

namespace {

// A prescribed temperature on a material whose heat capacity is a curve books
// the mass times the curve's integral over the change (the card field holds
// the curve's name, not a capacity), so the booked heat is the change of the
// part's thermal energy.
TEST_F(ThermalEnergy, APrescribedChangeOnAHeatCapacityCurve) {
  BarDeck d;
  d.n = 2;
  d.k1 = d.k2 = 0.0;
  d.parts = {1, 2};
  d.temperatures = initial_temperature_of_part(1, kT1) + initial_temperature_of_part(2, kT0);
  d.extra =
      "*CURVE\n9\n0.0, 0.5\n2000.0, 2.5\n*CURVE\n7\n0.0, 1.0\n1.0, 1.0\n"
      "*BC_TEMPERATURE\n6, 1, 7, 500.0\n*BC_TEMPERATURE\n6, 2, 7, 250.0\n";
  build(with_thermal_field(d.text(), 2, "fcn(9)"));
  const double e0 = thermal_energy_of_parts();
  rg(kCurrentTime) = 0.0;
  bc_temperature_();
  const double m = d.rho * d.h * d.h * d.h;
  auto integral = [](double t) { return 0.5 * t + 0.5 * t * t / 1000.0; };
  EXPECT_NEAR(influx(1), m * (integral(500.0) - integral(kT1)), 1e-12);
  EXPECT_NEAR(outflux(2), m * (integral(250.0) - integral(kT0)), 1e-12);
  EXPECT_EQ(outflux(1), 0.0);
  EXPECT_EQ(influx(2), 0.0);
  EXPECT_NEAR(thermal_energy_of_parts() - e0, influx(1) + outflux(2), 1e-12);
  EXPECT_NEAR(rg(kExternalThermalWork), influx(1) + outflux(2), 1e-12);
}

}  // namespace
