// Heat conduction along a bar of hexahedra against the closed forms of
// one-dimensional conduction: the temperature step spreading as an error
// function with the total heat kept, and a hot middle spreading alike to
// both sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "thermal/heat_fixture.h"

namespace {

constexpr double kT1 = 400.0, kT0 = 300.0;

// Two halves at T1 and T0 (parts 1 and 2), insulated ends.
BarDeck step_bar(int32_t n, double h) {
  BarDeck d;
  d.n = n;
  d.h = h;
  d.parts.assign(static_cast<size_t>(n), 2);
  std::fill(d.parts.begin(), d.parts.begin() + n / 2, 1);
  d.temperatures = initial_temperature_of_part(1, kT1) + initial_temperature_of_part(2, kT0);
  return d;
}

class StepProblem : public HeatTest {
 protected:
  BarDeck deck = step_bar(200, 0.01);
  double alpha() const { return deck.k1 / (deck.rho * deck.cap); }
  // Largest deviation of the element centres from the error function, in
  // units of T1 - T0, at the first cycle with 2 sqrt(alpha t) >= width.
  double deviation_at(double width) {
    while (2.0 * std::sqrt(alpha() * rg(kCurrentTime)) < width) cycle();
    const double t = rg(kCurrentTime), interface = 0.5 * deck.n * deck.h;
    double worst = 0.0;
    for (int32_t e = 1; e <= deck.n; ++e) {
      const double x = (e - 0.5) * deck.h - interface;
      const double exact = kT0 + (kT1 - kT0) * 0.5 * std::erfc(x / (2.0 * std::sqrt(alpha() * t)));
      worst = std::max(worst, std::fabs(mean_temperature(e) - exact) / (kT1 - kT0));
    }
    return worst;
  }
  double total_heat() {
    double s = 0.0;
    for (int32_t e = 1; e <= deck.n; ++e) s += mean_temperature(e);
    return s;
  }
};

TEST_F(StepProblem, InitialTemperaturesByPart) {
  build(deck.text());
  EXPECT_EQ(ig(kHeatConduction), 1);
  EXPECT_EQ(ig(kConductionElementCount), 200);
  EXPECT_EQ(ig(kConductionFaceCount), 199);
  for (int32_t p = 1; p <= 8; ++p) {
    EXPECT_EQ(temperature(1, p), kT1);
    EXPECT_EQ(temperature(100, p), kT1);
    EXPECT_EQ(temperature(101, p), kT0);
    EXPECT_EQ(temperature(200, p), kT0);
  }
}

TEST_F(StepProblem, FollowsTheErrorFunctionAndKeepsItsHeat) {
  build(deck.text());
  const double heat0 = total_heat();
  const double at8 = deviation_at(8.0 * deck.h);
  EXPECT_LT(at8, 0.01);
  const double at16 = deviation_at(16.0 * deck.h);
  const double at32 = deviation_at(32.0 * deck.h);
  EXPECT_LT(at16, 0.6 * at8) << at8 << " " << at16;
  EXPECT_LT(at32, 0.6 * at16) << at16 << " " << at32;
  EXPECT_NEAR(total_heat(), heat0, 1e-12 * heat0);
}

// A hot middle third in a bar at T0: the profile stays mirror-symmetric about
// the bar's centre, and the heat stays in the bar.
TEST_F(StepProblem, HotMiddleSpreadsAlikeToBothSides) {
  deck = step_bar(150, 0.01);
  for (int32_t e = 0; e < 150; ++e) deck.parts[static_cast<size_t>(e)] = e >= 50 && e < 100 ? 1 : 2;
  build(deck.text());
  const double heat0 = total_heat();
  while (2.0 * std::sqrt(alpha() * rg(kCurrentTime)) < 20.0 * deck.h) cycle();
  EXPECT_GT(mean_temperature(40), kT0 + 1.0);
  for (int32_t e = 1; e <= 75; ++e)
    EXPECT_NEAR(mean_temperature(e), mean_temperature(151 - e), 1e-9 * (kT1 - kT0)) << e;
  EXPECT_NEAR(total_heat(), heat0, 1e-12 * heat0);
}

// About the interface the profile is antisymmetric only to the order of the
// scheme: each face takes the gradient of its hotter element, so a face in
// the hot half and its mirror face in the cold half use the gradients of
// different elements (the farther and the nearer one from the interface).
// The deviation, largest next to the interface, halves with the element
// length (0.87 % and 0.44 % of T1 - T0 at 2 sqrt(alpha t) = 8 and 16 h).
TEST_F(StepProblem, AntisymmetricAboutTheInterfaceToTheOrderOfTheScheme) {
  double deviation[2] = {0.0, 0.0};
  const int32_t sizes[2] = {100, 200};
  for (int run = 0; run < 2; ++run) {
    TearDown();
    SetUp();
    const int32_t n = sizes[run];
    deck = step_bar(n, 1.0 / n);
    build(deck.text());
    while (2.0 * std::sqrt(alpha() * rg(kCurrentTime)) < 0.08) cycle();
    for (int32_t e = 1; e <= n / 2; ++e)
      deviation[run] = std::max(
          deviation[run],
          std::fabs(mean_temperature(e) + mean_temperature(n + 1 - e) - kT1 - kT0) / (kT1 - kT0));
  }
  EXPECT_LT(deviation[0], 0.01);
  EXPECT_GT(deviation[1], 1e-4);  // the scheme is one-sided
  EXPECT_LT(deviation[1], 0.6 * deviation[0]);
}

}  // namespace
