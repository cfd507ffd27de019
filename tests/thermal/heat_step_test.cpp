// The heat step on small models: when the sub-cycled step runs, the heat one
// face carries over the accumulated time against its closed form for two
// hexahedra, the cases in which no heat flows, the decay of the point
// temperatures towards the element mean, the deposit of face heat, and the
// thermal energy of the parts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "database.h"
#include "element_state.h"
#include "mesh_access.h"
#include "thermal/heat_fixture.h"
#include "thermal/thermal_internal.h"

namespace {

constexpr double kHot = 400.0, kCold = 300.0;

// Two hexahedra side by side: element 1 hot in the part with ID 1, element 2
// cold in second_part (ID 3 has the second material).
BarDeck pair_deck(double k1, double k2, int32_t second_part = 2) {
  BarDeck d;
  d.n = 2;
  d.k1 = k1;
  d.k2 = k2;
  d.parts = {1, second_part};
  d.temperatures =
      initial_temperature_of_part(1, kHot) + initial_temperature_of_part(second_part, kCold);
  return d;
}

class HeatStep : public HeatTest {
 protected:
  bool ran() const { return ig(kThermalCallCounter) == 0 && rg(kHeatFluxAccumulator) == 0.0; }
  // One call of the heat step with time step dt at time t.
  bool call(double t, double dt) {
    rg(kCurrentTime) = t;
    rg(kTimeStep) = dt;
    thermal_();
    return ran();
  }
  // Friction heat as a contact raises it, with the face temperatures and
  // heat (-1e20: a face without heat) that the contact build keeps.
  void friction_heat_on() {
    ig(kFrictionHeatFlag) = 1;
    const int64_t faces = ig(kFaceCount);
    for (slot::R k : {slot::ip_face_t, slot::ip_face_dq})
      if (db_capacity(kPoolR, k) < faces) db_expand(k, faces - db_capacity(kPoolR, k));
    for (int64_t f = 1; f <= faces; ++f) db_at(slot::ip_face_dq, f) = -1e20;
  }
};

// ---- Sub-cycling ---------------------------------------------------------------------

TEST_F(HeatStep, WithoutTheSwitchNothingIsCounted) {
  BarDeck d = pair_deck(0.0, 0.0);
  build(d.text());
  ASSERT_EQ(ig(kHeatConduction), 0);
  for (int k = 0; k < 3; ++k) call(k * 1e-3, 1e-3);
  EXPECT_EQ(ig(kThermalCallCounter), 0);
  EXPECT_EQ(rg(kHeatFluxAccumulator), 0.0);
}

TEST_F(HeatStep, WithoutConductionTheStepRunsFirstThenEveryEleventhCall) {
  // No conduction element, but a prescribed temperature raises the switch.
  BarDeck d = pair_deck(0.0, 0.0);
  d.extra = "*CURVE\n7\n0.0, 1.0\n10.0, 1.0\n*BC_TEMPERATURE\n6, 1, 7, 400.0\n";
  build(d.text());
  ASSERT_EQ(ig(kHeatConduction), 1);
  ASSERT_EQ(ig(kConductionElementCount), 0);
  // At the start time every call runs, whatever was accumulated.
  EXPECT_TRUE(call(0.0, 1e-20));
  EXPECT_TRUE(call(0.0, 1e-3));
  std::vector<int> runs;
  for (int k = 1; k <= 23; ++k)
    if (call(k * 1e-3, 1e-3)) runs.push_back(k);
  EXPECT_EQ(runs, (std::vector<int>{11, 22}));
  EXPECT_EQ(rg(kThermalTimeStepLimit), 1e20);
}

TEST_F(HeatStep, RunsOnceTheAccumulatedTimeReachesItsShareOfTheThermalStep) {
  BarDeck d = pair_deck(50.0, 50.0);
  build(d.text());
  EXPECT_TRUE(call(0.0, 1e-20));  // the first cycle
  rg(kThermalTimeStepLimit) = 1e-5;
  ASSERT_EQ(rg(kTimeStepScaleFactor), 0.9);
  // 0.9 x 0.9 x 1e-5 = 8.1e-6: after three calls of 2.7e-6 (8.1e-6 to rounding).
  const double t1 = mean_temperature(1);
  EXPECT_FALSE(call(1e-6, 2.7e-6));
  EXPECT_FALSE(call(2e-6, 2.7e-6));
  EXPECT_EQ(mean_temperature(1), t1);
  const double accumulated = rg(kHeatFluxAccumulator) + 2.8e-6;
  EXPECT_TRUE(call(3e-6, 2.8e-6));
  // The face heat of the hotter of two: its gradient fit has half the mean
  // difference on the shared face and 0 on its exterior faces, so
  // |g| = s / 2 with s the difference per length, and the face carries
  // (|g| + 0.5 (D - |g| h / 2) / (h / 2)) k A dt = 3/4 s k A dt.
  const double h = d.h, s = (t1 - kCold) / h, c = d.rho * d.cap * h * h * h;
  const double q = 0.75 * s * d.k1 * h * h * accumulated;
  EXPECT_NEAR(mean_temperature(1), t1 - q / c, 1e-12 * t1);
  EXPECT_NEAR(mean_temperature(2), kCold + q / c, 1e-12 * kCold);
}

// ---- Conduction: no heat, schemes, decay ---------------------------------------------

TEST_F(HeatStep, NoHeatFlowsInTheseCases) {
  struct Case {
    const char* name;
    double k1, k2, t2, cap = 1.0;
  };
  // Conductivities and heat capacities below 0 carry no heat and give no
  // thermal step, which would otherwise limit the time step to a negative
  // value. The cards refuse such values; a curve can still give them, so the
  // negative values come from constant curves here.
  const Case cases[] = {
      {"equal means", 50.0, 50.0, kHot},
      {"neighbour without conduction", 50.0, 0.0, kCold},
      {"both conductivities 0", 0.0, 0.0, kCold},
      {"neighbour with a negative conductivity", 50.0, -50.0, kCold},
      {"both conductivities negative", -50.0, -50.0, kCold},
      {"negative heat capacities", 50.0, 50.0, kCold, -1.0},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    BarDeck d = pair_deck(std::fabs(c.k1), std::fabs(c.k2), 3);
    d.temperatures = initial_temperature_of_part(1, kHot) + initial_temperature_of_part(3, c.t2);
    std::string text = d.text();
    // Field `field` (2 heat capacity, 3 conductivity) of property `id` from
    // the constant curve `curve` of the value.
    std::string curves;
    const auto by_curve = [&](int id, int field, double value, int curve) {
      const std::string card = "*PROP_THERMAL\n" + std::to_string(id) + ", ";
      const size_t at = text.find(card);
      ASSERT_NE(at, std::string::npos);
      size_t from = at + card.size();
      for (int f = 1; f < field; ++f) from = text.find(',', from) + 2;
      const size_t to = text.find(',', from);
      text.replace(from, to - from, "fcn(" + std::to_string(curve) + ")");
      curves += "*CURVE\n" + std::to_string(curve) + "\n0.0, " + std::to_string(value) +
                "\n1.0e4, " + std::to_string(value) + "\n";
    };
    if (c.k1 < 0.0) by_curve(5, 3, c.k1, 8);
    if (c.k2 < 0.0) by_curve(6, 3, c.k2, 9);
    if (c.cap < 0.0) by_curve(5, 2, c.cap, 10), by_curve(6, 2, c.cap, 11);
    text.replace(text.find("*END"), 4, curves + "*END");
    build(text);
    for (int k = 0; k < 30; ++k) {
      cycle();
      ASSERT_GT(rg(kTimeStep), 0.0) << c.name;
    }
    // The means only take the rounding of the volume-weighted mean.
    EXPECT_NEAR(mean_temperature(1), kHot, 1e-12 * kHot) << c.name;
    EXPECT_NEAR(mean_temperature(2), c.t2, 1e-12 * kHot) << c.name;
  }
}

TEST_F(HeatStep, TheIterateSchemeRunsWhenTheThermalStepEqualsTheTimeStep) {
  // The same face heat as the direct scheme for a slow pair (relaxation rate
  // beta = 1.5 k / (rho c h^2) = 0.75 per unit time, not damped); the trial
  // changes are kept in word 5 of the records.
  BarDeck d = pair_deck(0.05, 0.05);
  build(d.text());
  call(0.0, 1e-20);
  const double dt = 1e-3;
  rg(kThermalTimeStepLimit) = dt;
  const double t1 = mean_temperature(1);
  call(0.0, dt);
  const double trial = db_at(slot::ip_hflux_relement, 5);
  const double h = d.h, c = d.rho * d.cap * h * h * h;
  const double q = 0.75 * (t1 - kCold) / h * d.k1 * h * h * (dt + 1e-20);
  EXPECT_NEAR(trial, -q / c, 1e-12 * q / c);
  // beta = |dA - dB| / (dt |TA - TB|) = 2 q / (c dt (TA - TB)) < 1 here.
  ASSERT_LT(2.0 * q / (c * dt * (t1 - kCold)), 1.0);
  EXPECT_NEAR(mean_temperature(1), t1 - q / c, 1e-12 * t1);
}

TEST_F(HeatStep, TheIterateSchemeDampsAFastPair) {
  // A very conductive pair over a long step: beta > 1, the heat damped by
  // (1 - exp(-beta dt)) / (beta dt), and the pair does not overshoot.
  BarDeck d = pair_deck(1e6, 1e6);
  build(d.text());
  call(0.0, 1e-20);
  const double dt = 1.0;
  rg(kThermalTimeStepLimit) = dt;
  const double t1 = mean_temperature(1);
  call(0.0, dt);
  const double h = d.h, c = d.rho * d.cap * h * h * h;
  const double q = 0.75 * (t1 - kCold) / h * d.k1 * h * h * dt;
  const double beta = 2.0 * q / (c * dt * (t1 - kCold));
  ASSERT_GT(beta, 1.0);
  const double damped = q * (1.0 - std::exp(-beta * dt)) / (beta * dt);
  EXPECT_NEAR(mean_temperature(1), t1 - damped / c, 1e-12 * t1);
  EXPECT_GE(mean_temperature(1), mean_temperature(2));
}

// Point temperatures decay towards the element mean by exp(-12 k dt L / C):
// L = V / h^2 for a hexahedron (h the distance of opposite face centres),
// the cube root of V for a tetrahedron.
TEST_F(HeatStep, PointTemperaturesDecayTowardsTheMean) {
  BarDeck d;
  d.n = 1;
  d.k1 = 50.0;
  d.temperatures = initial_temperature_of_part(1, kCold);
  build(d.text());
  const int32_t e = index_of(1);
  for (int32_t p = 1; p <= 8; ++p) store_history_variable_(e, kHexl, p, 7, kCold + 10.0 * p);
  const double mean = kCold + 45.0;
  const double dt = 2e-3;
  call(0.0, dt);  // at the start time the step runs
  const double h = d.h, v = h * h * h, c = d.rho * d.cap * v;
  const double a = std::exp(-12.0 * d.k1 * dt * (v / (h * h)) / c);
  for (int32_t p = 1; p <= 8; ++p)
    EXPECT_NEAR(temperature(1, p), mean + a * (10.0 * p - 45.0), 1e-10) << p;
  // The thermal stiffness C / (V k) of the element.
  EXPECT_NEAR(thermal_stiffness_(e, kHexl), c / (v * d.k1), 1e-12 * c / (v * d.k1));
}

TEST_F(HeatStep, TetrahedronPointsDecayWithTheCubeRootOfTheVolume) {
  const std::string deck =
      "*KEYWORD\n*TIME\n1.0, 0.9\n*PROP_THERMAL\n5, 0.0, 1.0, 50.0, 0.0, 0.0, 0.0, 1\n"
      "*MAT_ELASTIC\n1, 1000.0, 1.0e3, 0.0, 0, 5\n*PART\n\"tet\"\n1, 1\n"
      "*CHANGE_P-ORDER\n\"quadratic\"\n6, 1, 2\n*NODE\n1, 0.0, 0.0, 0.0\n2, 0.01, 0.0, 0.0\n"
      "3, 0.0, 0.01, 0.0\n4, 0.0, 0.0, 0.01\n*ELEMENT_LTET\n1, 1, 1, 2, 3, 4\n"
      "*INITIAL_TEMPERATURE\n6, 1, 0, 300.0\n*END\n";
  build(deck);
  ASSERT_EQ(solid_element_count(kTetq), 1);
  for (int32_t p = 1; p <= 4; ++p) store_history_variable_(1, kTetq, p, 7, kCold + 10.0 * p);
  double tv = 0.0, vs = 0.0;
  for (int32_t p = 1; p <= 4; ++p) {
    tv += (kCold + 10.0 * p) * ip_volume_(1, kTetq, p);
    vs += ip_volume_(1, kTetq, p);
  }
  const double mean = tv / vs;
  const double dt = 2e-3;
  call(0.0, dt);
  const double v = element_volume_(1, kTetq), c = 1000.0 * element_inivol_(1, kTetq);
  const double a = std::exp(-12.0 * 50.0 * dt * std::cbrt(v) / c);
  for (int32_t p = 1; p <= 4; ++p) {
    double t;
    get_history_variable_(1, kTetq, p, 7, t);
    EXPECT_NEAR(t, mean + a * (kCold + 10.0 * p - mean), 1e-10) << p;
  }
}

// ---- Face heat deposit ------------------------------------------------------------------

TEST_F(HeatStep, FaceHeatGoesToThePointsNextToTheFace) {
  BarDeck d;
  d.n = 1;
  d.k1 = 0.0;
  d.temperatures = initial_temperature_of_part(1, kCold);
  build(d.text());
  friction_heat_on();
  const int32_t faces = ig(kFaceCount);
  for (int32_t f = 1; f <= faces; ++f) db_at(slot::ip_face_dq, f) = -1e20;
  // Face 1 takes 2 units of heat; the others take no part.
  db_at(slot::ip_face_dq, 1) = 2.0;
  std::array<int32_t, 16> points{};
  face_to_local_ip_list_(1, points);
  calculate_face_temperature_();
  // Four points next to a face of the hexahedron: mass 4 rho V / 8.
  const double mass = 4.0 * d.rho * d.h * d.h * d.h / 8.0, rise = 2.0 / (d.cap * mass);
  for (int32_t p = 1; p <= 8; ++p) {
    const bool next = std::find(points.begin(), points.end(), p) != points.end();
    EXPECT_NEAR(temperature(1, p), next ? kCold + rise : kCold, 1e-9) << p;
  }
  EXPECT_EQ(db_at(slot::ip_face_dq, 1), 0.0);
  EXPECT_NEAR(db_at(slot::ip_face_t, 1), kCold + rise, 1e-9);
  for (int32_t f = 2; f <= faces; ++f) EXPECT_EQ(db_at(slot::ip_face_dq, f), -1e20) << f;
}

TEST_F(HeatStep, FaceHeatOnAMaterialWithoutHeatCapacityStays) {
  BarDeck d;
  d.n = 1;
  d.cap = 0.0;  // stored as 1e20; the deposit sees a capacity of 1e20 and spreads nothing visible
  d.temperatures = initial_temperature_of_part(1, kCold);
  build(d.text());
  friction_heat_on();
  // A material record with heat capacity 0 (not through the card).
  db_at(slot::ip_mat_parm, thermal_word::kHeatCapacity + 1) = 0.0;
  db_at(slot::ip_face_dq, 1) = 2.0;
  const double face_t = db_at(slot::ip_face_t, 1);
  calculate_face_temperature_();
  EXPECT_EQ(db_at(slot::ip_face_dq, 1), 2.0);
  EXPECT_EQ(db_at(slot::ip_face_t, 1), face_t);
  for (int32_t p = 1; p <= 8; ++p) EXPECT_EQ(temperature(1, p), kCold);
}

// ---- Thermal energy of the parts -----------------------------------------------------

TEST_F(HeatStep, PartThermalEnergyFromTheReferenceTemperature) {
  BarDeck d = pair_deck(50.0, 50.0);
  build(d.text());
  std::vector<double> parts(1000LL * ig(kPartCount), 0.0);
  compute_thermal_energy_by_part_(db_view(slot::ip_mat_parm).data(), parts.data());
  const double m = d.rho * d.h * d.h * d.h;
  EXPECT_NEAR(parts[kPartThermalEnergy - 1], m * d.cap * kHot, 1e-9 * m * kHot);
  EXPECT_NEAR(parts[1000 + kPartThermalEnergy - 1], m * d.cap * kCold, 1e-9 * m * kCold);
}

TEST_F(HeatStep, NoHeatCapacityBooksNoThermalEnergy) {
  // A card heat capacity of 0 is stored as 1e20: the part energy stays 0
  // rather than 1e20 m T.
  BarDeck d = pair_deck(50.0, 50.0);
  d.cap = 0.0;
  build(d.text());
  ASSERT_EQ(db_at(slot::ip_mat_parm, thermal_word::kHeatCapacity + 1), 1e20);
  std::vector<double> parts(1000LL * ig(kPartCount), 0.0);
  compute_thermal_energy_by_part_(db_view(slot::ip_mat_parm).data(), parts.data());
  EXPECT_EQ(parts[kPartThermalEnergy - 1], 0.0);
  EXPECT_EQ(parts[1000 + kPartThermalEnergy - 1], 0.0);
}

}  // namespace

namespace {

// ---- Conductivity from a curve next to a constant one --------------------------------

TEST_F(HeatStep, CurveElementNextToAConstantOneConducts) {
  // Element 1 takes its conductivity from curve 9 (100 everywhere; the card
  // value stands at 0), element 2 has the constant 50. The face takes the
  // curve value for element 1 and element 2's own conductivity, not the
  // harmonic mean of the card values stored at the build.
  BarDeck d = pair_deck(0.0, 50.0, 3);
  d.extra = "*CURVE\n9\n0.0, 100.0\n1000.0, 100.0\n";
  std::string text = d.text();
  const std::string card = "*PROP_THERMAL\n5, 0.0, 1, 0, 0.0, 0.0, 0.0, 1\n";
  const size_t at = text.find(card);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, card.size(), "*PROP_THERMAL\n5, 0.0, 1, fcn(9), 0.0, 0.0, 0.0, 1\n");
  build(text);
  ASSERT_EQ(ig(kConductionElementCount), 2);
  // The harmonic mean stored at the build has the curve element's card
  // value (the field that names the curve) in it: no conductivity to use.
  ASSERT_LE(db_at(slot::ip_hflux_rface, 1), 0.0);
  const double t1 = mean_temperature(1), dt = 1e-4;
  call(0.0, dt);
  const double h = d.h, c = d.rho * d.cap * h * h * h, kf = 2.0 * 100.0 * 50.0 / 150.0;
  const double q = 0.75 * (t1 - kCold) / h * kf * h * h * dt;
  EXPECT_NEAR(mean_temperature(1), t1 - q / c, 1e-12 * t1);
  EXPECT_NEAR(mean_temperature(2), kCold + q / c, 1e-12 * kCold);
}

}  // namespace

namespace {

// ---- TRIP ------------------------------------------------------------------------------

const char* kTripMaterial =
    "*MAT_TRIP\n48, 7850.0, 2.1e11, 0.3, 0.0, 0.0, 0.0\n"
    "6.25, 7.25, 8.25, 9.25, 10.25, 11.25, 12.25, 13.25\n"
    "14.25, 15.25, 16.25, 17.25, 18.25, 19.25, 20.25, 21.25\n"
    "650.0, 0.02, 24.25, 25.25, 0.0, 27.25, 5.0, 6.0\n0.0, 0.0\n"
    "*PART\n\"trip\"\n4, 48\n*INITIAL_TEMPERATURE\n6, 4, 0, 1100.0\n";

// In a model with a TRIP part every conduction face takes the arithmetic
// mean of its elements' conductivities once the heat step has run, also the
// faces between two elements of other materials; the TRIP element takes the
// volume-weighted mean of its points' conductivities and its heat capacity
// from theirs.
TEST_F(HeatStep, TripModelsUseTheArithmeticMeanOnEveryFace) {
  BarDeck d;
  d.n = 3;
  d.k1 = 25.0;
  d.k2 = 100.0;
  d.parts = {1, 3, 4};
  d.temperatures = initial_temperature_of_part(1, kHot) + initial_temperature_of_part(3, kCold);
  d.extra = kTripMaterial;
  build(d.text());
  ASSERT_EQ(ig(kTripMaterialPresent), 1);
  ASSERT_EQ(ig(kConductionElementCount), 3);
  ASSERT_EQ(ig(kConductionFaceCount), 2);
  auto face_of = [](int32_t a, int32_t b) {
    for (int32_t f = 1; f <= ig(kConductionFaceCount); ++f) {
      const int32_t fa = db_at(slot::ip_hflux_iface, 10LL * (f - 1) + 2);
      const int32_t fb = db_at(slot::ip_hflux_iface, 10LL * (f - 1) + 3);
      if ((fa == a && fb == b) || (fa == b && fb == a)) return f;
    }
    return 0;
  };
  const int32_t f12 = face_of(1, 2);
  ASSERT_NE(f12, 0);
  EXPECT_DOUBLE_EQ(db_at(slot::ip_hflux_rface, 10LL * (f12 - 1) + 1), 2.0 * 25.0 * 100.0 / 125.0);
  call(0.0, 1e-6);
  EXPECT_EQ(db_at(slot::ip_hflux_rface, 10LL * (f12 - 1) + 1), 0.5 * (25.0 + 100.0));
  // The TRIP element from its points (history variables 11 and 9).
  const int32_t e = index_of(3);
  double lv = 0.0, cv = 0.0, vs = 0.0;
  for (int32_t p = 1; p <= 8; ++p) {
    double lambda, cap;
    get_history_variable_(e, kHexl, p, 11, lambda);
    get_history_variable_(e, kHexl, p, 9, cap);
    lv += lambda * ip_volume_(e, kHexl, p);
    cv += cap * ip_volume_(e, kHexl, p);
    vs += ip_volume_(e, kHexl, p);
  }
  EXPECT_EQ(db_at(slot::ip_hflux_relement, 21), lv / vs);
  EXPECT_EQ(db_at(slot::ip_hflux_relement, 22), 7850.0 * cv);
  const int32_t f23 = face_of(2, 3);
  EXPECT_EQ(db_at(slot::ip_hflux_rface, 10LL * (f23 - 1) + 1), 0.5 * (100.0 + lv / vs));
}

// ---- Threads -----------------------------------------------------------------------------

// A bar long enough for the parallel passes gives the same temperatures and
// part energies, bit for bit, on 1 and 4 threads.
TEST_F(HeatStep, SameResultOnOneAndFourThreads) {
  std::vector<double> result[2];
  const int threads[2] = {1, 4};
  const int saved = omp_get_max_threads();
  for (int run = 0; run < 2; ++run) {
    TearDown();
    SetUp();
    omp_set_num_threads(threads[run]);
    BarDeck d;
    d.n = 3000;
    d.parts.assign(3000, 2);
    for (int32_t e = 0; e < 3000; e += 7) d.parts[static_cast<size_t>(e)] = 1;
    d.temperatures = initial_temperature_of_part(1, kHot) + initial_temperature_of_part(2, kCold);
    build(d.text());
    for (int k = 0; k < 20; ++k) cycle();
    for (int32_t e = 1; e <= d.n; ++e)
      for (int32_t p = 1; p <= 8; ++p) result[run].push_back(temperature(e, p));
    for (int32_t p = 1; p <= ig(kPartCount); ++p)
      result[run].push_back(db_at(slot::ip_part_rdata, 1000LL * (p - 1) + kPartThermalEnergy));
  }
  omp_set_num_threads(saved);
  ASSERT_EQ(result[0].size(), result[1].size());
  for (size_t k = 0; k < result[0].size(); ++k) ASSERT_EQ(result[0][k], result[1][k]) << k;
  EXPECT_NE(result[0][8], kCold);  // heat has moved
}

}  // namespace
