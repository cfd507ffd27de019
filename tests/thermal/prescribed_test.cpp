// Prescribed temperatures on bars of hexahedra: a held end that heats a cold
// bar as the error function of the distance from the held element's centre,
// with the booked influx equal to the heat the other elements took up; two
// materials in series between two held ends reaching the steady state that
// is linear within each material, and its heat flow.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "database.h"
#include "element_state.h"
#include "mesh_access.h"
#include "thermal/heat_fixture.h"
#include "thermal/thermal_internal.h"

namespace {

constexpr double kT1 = 400.0, kT0 = 300.0;

std::string held(int32_t part, double t, int32_t curve) {
  char text[200];
  std::snprintf(text, sizeof text,
                "*CURVE\n%d\n0.0, 1.0\n100.0, 1.0\n*BC_TEMPERATURE\n6, %d, %d, %.17g\n", curve,
                part, curve, t);
  return text;
}

double influx(int32_t command) {
  return db_at(slot::ip_bc_rtherm, 2LL * command - 1);
}
double outflux(int32_t command) {
  return db_at(slot::ip_bc_rtherm, 2LL * command);
}

class HeldEnd : public HeatTest {
 protected:
  BarDeck deck;
  void SetUp() override {
    HeatTest::SetUp();
    deck.n = 200;
    deck.parts.assign(200, 2);
    deck.parts[0] = 1;
    deck.temperatures = initial_temperature_of_part(1, kT1) + initial_temperature_of_part(2, kT0);
    deck.extra = held(1, kT1, 7);
  }
  double alpha() const { return deck.k1 / (deck.rho * deck.cap); }
  double deviation_at(double widths, double& taken);
};

// Largest deviation from T0 + (T1 - T0) erfc(x / (2 sqrt(alpha t))), x from
// the held element's centre, in units of T1 - T0, once 2 sqrt(alpha t) has
// reached `widths` element lengths; `taken` gets the heat the elements other
// than the held one have taken up.
double HeldEnd::deviation_at(double widths, double& taken) {
  while (2.0 * std::sqrt(alpha() * rg(kCurrentTime)) < widths * deck.h) cycle();
  const double w = 2.0 * std::sqrt(alpha() * rg(kCurrentTime));
  double worst = 0.0;
  taken = 0.0;
  for (int32_t e = 1; e <= deck.n; ++e) {
    const double exact = kT0 + (kT1 - kT0) * std::erfc((e - 1) * deck.h / w);
    worst = std::max(worst, std::fabs(mean_temperature(e) - exact) / (kT1 - kT0));
    if (e > 1) taken += element_mass_(index_of(e), kHexl) * deck.cap * (mean_temperature(e) - kT0);
  }
  return worst;
}

TEST_F(HeldEnd, HeatsTheBarAsTheErrorFunctionAndBooksTheInflux) {
  build(deck.text());
  ASSERT_EQ(db_at(slot::ip_pre_temp_ptr, 2), 1);  // hexahedra start at record 1
  ASSERT_EQ(db_at(slot::ip_pre_temp_ptr, 3), 2);
  double taken = 0.0;
  const double at16 = deviation_at(16.0, taken);
  EXPECT_EQ(mean_temperature(1), kT1);
  EXPECT_GT(influx(1), 0.0);
  EXPECT_NEAR(influx(1), taken, 1e-9 * taken);
  EXPECT_LE(outflux(1), 0.0);
  EXPECT_NEAR(rg(kExternalThermalWork), influx(1) + outflux(1), 1e-12 * influx(1));
  // The held element's heat leaves by the difference of the centres'
  // temperatures over their distance: the profile follows the error
  // function within 1 % of the step from 8 element lengths on.
  EXPECT_LT(at16, 0.01);
  const double at24 = deviation_at(24.0, taken);
  const double at48 = deviation_at(48.0, taken);
  EXPECT_LT(at24, 0.01);
  EXPECT_LT(at48, 0.01);
  EXPECT_NEAR(influx(1), taken, 1e-9 * taken);
}

// Materials of conductivity 25 and 50 in series, m elements each, the first
// and the last element held at T1 and T0.
class Series : public HeatTest {
 protected:
  BarDeck deck;
  void make(int32_t m) {
    deck.n = 2 * m;
    deck.t_end = 1000.0;
    deck.k1 = 25.0;
    deck.k2 = 50.0;
    deck.rho = 100.0;
    deck.cap = 1.0;
    deck.parts.assign(static_cast<size_t>(2 * m), 3);
    std::fill(deck.parts.begin(), deck.parts.begin() + m, 2);
    deck.parts.front() = 1;
    deck.parts.back() = 4;
    deck.temperatures = initial_temperature_of_part(1, kT1) + initial_temperature_of_part(2, kT0) +
                        initial_temperature_of_part(3, kT0) + initial_temperature_of_part(4, kT0);
    deck.extra = "*PART\n\"cold end\"\n4, 2\n" + held(1, kT1, 7) + held(4, kT0, 8);
  }
  // Relative errors of the centre temperatures and of the heat flow at the
  // steady state.
  void steady_errors(int32_t m, double& profile, double& flow) {
    if (built_) {  // a fresh model database and keyword store for the next bar
      TearDown();
      SetUp();
    }
    built_ = true;
    make(m);
    build(deck.text());
    const double h = deck.h, area = h * h;
    const double l1 = (m - 0.5) * h, l2 = (m - 0.5) * h;
    const double rate = (kT1 - kT0) * area / (l1 / deck.k1 + l2 / deck.k2);
    const double ti = kT1 - rate * l1 / (deck.k1 * area);  // interface temperature
    // Run until the heat flow has settled: several diffusion times.
    const double length = 2.0 * m * h, diffusion = length * length * deck.rho * deck.cap / 25.0;
    while (rg(kCurrentTime) < 1.5 * diffusion) cycle();
    const double q0 = influx(1), t0 = rg(kCurrentTime);
    while (rg(kCurrentTime) < t0 + 0.1 * diffusion) cycle();
    flow = std::fabs((influx(1) - q0) / (rg(kCurrentTime) - t0) - rate) / rate;
    profile = 0.0;
    for (int32_t e = 1; e <= deck.n; ++e) {
      const double x = (e - 0.5) * h;
      const double exact =
          x <= m * h ? kT1 + (ti - kT1) * (x - 0.5 * h) / l1 : ti + (kT0 - ti) * (x - m * h) / l2;
      profile = std::max(profile, std::fabs(mean_temperature(e) - exact) / (kT1 - kT0));
    }
  }
  bool built_ = false;
};

TEST_F(Series, SteadyStateOfTwoMaterials) {
  // Between held ends the discrete steady state is the profile that is
  // linear in each material (the held elements pass their heat on by the
  // difference of the centres' temperatures): exact but for the rounding.
  double profile = 0.0, flow = 0.0;
  steady_errors(20, profile, flow);
  double profile2 = 0.0, flow2 = 0.0;
  steady_errors(40, profile2, flow2);
  std::printf("series: profile %.3e %.3e flow %.3e %.3e\n", profile, profile2, flow, flow2);
  for (double error : {profile, flow, profile2, flow2}) EXPECT_LT(error, 1e-6);
}

}  // namespace

namespace {

// Prescribed temperatures on two hexahedra that do not conduct.
class PrescribedRecords : public HeatTest {
 protected:
  BarDeck deck;
  void SetUp() override {
    HeatTest::SetUp();
    deck.n = 2;
    deck.k1 = deck.k2 = 0.0;
    deck.parts = {1, 2};
    deck.temperatures = initial_temperature_of_part(1, kT1) + initial_temperature_of_part(2, kT0);
  }
  double mc() const { return deck.rho * deck.cap * deck.h * deck.h * deck.h; }
  void at(double t) {
    rg(kCurrentTime) = t;
    bc_temperature_();
  }
};

TEST_F(PrescribedRecords, PrecedenceDefaultsAndTheInclusiveWindow) {
  deck.extra =
      "*CURVE\n7\n0.0, 1.0\n1.0, 1.0\n*CURVE\n8\n0.0, 350.0\n1.0, 350.0\n"
      "*BC_TEMPERATURE\n6, 1, 7, 500.0, 0.0, 0.0\n"       // end 0: to the end of the run
      "*BC_TEMPERATURE\n6, 1, 7, 600.0\n"                 // the same element, later in the deck
      "*BC_TEMPERATURE\n6, 2, 8, 0.0, 1.0e-3, 2.0e-3\n";  // scale 0: 1
  build(deck.text());
  ASSERT_EQ(db_at(slot::ip_pre_temp_ptr, 2), 1);
  ASSERT_EQ(db_at(slot::ip_pre_temp_ptr, 3), 4);
  // Stored in reverse order of command: 3, 2, 1.
  const int32_t commands[3] = {3, 2, 1};
  for (int32_t r = 1; r <= 3; ++r)
    EXPECT_EQ(db_at(slot::ip_pre_temp_idata, 10LL * (r - 1) + 4), commands[r - 1]);
  EXPECT_EQ(db_at(slot::ip_pre_temp_rdata, 1), 1.0e-3);
  EXPECT_EQ(db_at(slot::ip_pre_temp_rdata, 2), 2.0e-3);
  EXPECT_EQ(db_at(slot::ip_pre_temp_rdata, 3), 1.0);
  EXPECT_EQ(db_at(slot::ip_pre_temp_rdata, 22), 1e20);
  EXPECT_EQ(db_at(slot::ip_pre_temp_rdata, 23), 500.0);

  at(0.0);
  // The command earlier in the deck is applied last: its temperature stays.
  // Both changes are booked, each to its own command.
  EXPECT_EQ(mean_temperature(1), 500.0);
  EXPECT_NEAR(influx(2), mc() * (600.0 - kT1), 1e-12);
  EXPECT_NEAR(outflux(1), mc() * (500.0 - 600.0), 1e-12);
  EXPECT_EQ(influx(1), 0.0);
  EXPECT_EQ(mean_temperature(2), kT0);  // before its window
  // Applied at exactly its start and its end time, not after.
  for (double t : {1.0e-3, 2.0e-3}) {
    for (int32_t p = 1; p <= 8; ++p) store_history_variable_(index_of(2), kHexl, p, 7, kT0);
    at(t);
    EXPECT_EQ(mean_temperature(2), 350.0) << t;
  }
  for (int32_t p = 1; p <= 8; ++p) store_history_variable_(index_of(2), kHexl, p, 7, kT0);
  at(2.0e-3 * (1.0 + 1e-12));
  EXPECT_EQ(mean_temperature(2), kT0);
  EXPECT_NEAR(influx(3), 2.0 * mc() * (350.0 - kT0), 1e-12);
  EXPECT_NEAR(rg(kExternalThermalWork), influx(1) + outflux(1) + influx(2) + influx(3), 1e-12);
}

TEST_F(PrescribedRecords, NoHeatCapacityBooksNoHeat) {
  // A card heat capacity of 0 is stored as 1e20; the temperature is still
  // prescribed, but no heat of 1e20 m dT is booked.
  deck.cap = 0.0;
  deck.extra = "*CURVE\n7\n0.0, 1.0\n1.0, 1.0\n*BC_TEMPERATURE\n6, 1, 7, 500.0\n";
  build(deck.text());
  at(0.0);
  EXPECT_EQ(mean_temperature(1), 500.0);
  EXPECT_EQ(influx(1), 0.0);
  EXPECT_EQ(outflux(1), 0.0);
  EXPECT_EQ(rg(kExternalThermalWork), 0.0);
}

// A face target on a linear tetrahedron prescribes its single point when the
// face holds the element's first node, and nothing otherwise.
TEST_F(PrescribedRecords, TetrahedronFaceTarget) {
  for (const auto& [set, records] : {std::pair{"1, 2, 3", 1}, std::pair{"2, 3, 4", 0}}) {
    TearDown();
    SetUp();
    const std::string text =
        std::string(
            "*KEYWORD\n*TIME\n1.0, 0.9\n*PROP_THERMAL\n5, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1\n"
            "*MAT_ELASTIC\n1, 1000.0, 1.0e3, 0.0, 0, 5\n*PART\n\"tet\"\n1, 1\n*NODE\n"
            "1, 0.0, 0.0, 0.0\n2, 0.01, 0.0, 0.0\n3, 0.0, 0.01, 0.0\n4, 0.0, 0.0, 0.01\n"
            "*ELEMENT_LTET\n1, 1, 1, 2, 3, 4\n*SET_NODE\n1\n") +
        set + "\n*CURVE\n7\n0.0, 1.0\n1.0, 1.0\n*BC_TEMPERATURE\n1, 1, 7, 500.0\n*END\n";
    build(text);
    EXPECT_EQ(db_at(slot::ip_pre_temp_ptr, 2) - db_at(slot::ip_pre_temp_ptr, 1), records) << set;
    if (records == 1) EXPECT_EQ(db_at(slot::ip_pre_temp_idata, 5), 1);
  }
}

}  // namespace

namespace {

// A function of position gives every point its own temperature, at the
// start (INITIAL_TEMPERATURE) and when prescribed (BC_TEMPERATURE, the
// function evaluated at each point's current position).
TEST_F(PrescribedRecords, FunctionsOfPositionPerPoint) {
  deck.temperatures = "*FUNCTION\n9\n300.0 + 1000.0 * x\n*INITIAL_TEMPERATURE\n6, 1, 9, 0.0\n";
  deck.extra = "*FUNCTION\n10\n500.0 + 2000.0 * y\n*BC_TEMPERATURE\n6, 2, 10, 1.0\n";
  build(deck.text());
  for (int32_t p = 1; p <= 8; ++p) {
    std::array<double, 3> x{};
    ip_coord_(index_of(1), kHexl, p, x);
    EXPECT_NEAR(temperature(1, p), 300.0 + 1000.0 * x[0], 1e-9) << p;
  }
  at(0.0);
  double spread = 0.0;
  for (int32_t p = 1; p <= 8; ++p) {
    std::array<double, 3> x{};
    ip_coord_(index_of(2), kHexl, p, x);
    EXPECT_NEAR(temperature(2, p), 500.0 + 2000.0 * x[1], 1e-9) << p;
    spread = std::max(spread, std::fabs(temperature(2, p) - temperature(2, 1)));
  }
  EXPECT_GT(spread, 1.0);
}

}  // namespace

namespace {

// INITIAL_TEMPERATURE targets on the two hexahedra (parts 1 and 2): a node
// gives its value to the points whose corner node it is, a part set and all
// parts to every point, a later command overwriting an earlier one.
TEST_F(PrescribedRecords, InitialTemperatureTargets) {
  struct Case {
    const char* name;
    const char* commands;
    double first[8], second[8];
  };
  // Node 5 is the second corner of element 1 and the first of element 2.
  const Case cases[] = {
      {"node",
       "*INITIAL_TEMPERATURE\n0, 5, 0, 900.0\n",
       {kT1, 900.0, kT1, kT1, kT1, kT1, kT1, kT1},
       {900.0, kT0, kT0, kT0, kT0, kT0, kT0, kT0}},
      {"part set",
       "*SET_PART\n\"both\"\n4\n1, 2\n*INITIAL_TEMPERATURE\n7, 4, 0, 700.0\n",
       {700, 700, 700, 700, 700, 700, 700, 700},
       {700, 700, 700, 700, 700, 700, 700, 700}},
      {"all, then a part",
       "*INITIAL_TEMPERATURE\n100, 0, 0, 600.0\n*INITIAL_TEMPERATURE\n6, 2, 0, 650.0\n",
       {600, 600, 600, 600, 600, 600, 600, 600},
       {650, 650, 650, 650, 650, 650, 650, 650}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    deck.extra = c.commands;
    build(deck.text());
    for (int32_t p = 1; p <= 8; ++p) {
      EXPECT_EQ(temperature(1, p), c.first[p - 1]) << c.name << " " << p;
      EXPECT_EQ(temperature(2, p), c.second[p - 1]) << c.name << " " << p;
    }
  }
}

}  // namespace
