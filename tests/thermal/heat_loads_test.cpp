// Body and surface heat loads against their closed forms: the rise of a
// heat source per volume, the normalised total power, functions of the
// temperature, the work of thermal expansion, a flux through the end face
// of an insulated bar, covered faces and faces bared by erosion.
#include "thermal/heat_loads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "heat_fixture.h"
#include "mesh_access.h"
#include "shape_functions.h"
#include "thermal/thermal_internal.h"
#include "thermal_entry.h"

namespace {

constexpr double kRho = 7800.0, kCap = 460.0, kQ = 1.0e6, kT0 = 300.0;

// One steel cube of edge h (or a bar of n), insulated, at T0.
BarDeck steel(int32_t n = 1, double h = 0.01) {
  BarDeck d;
  d.n = n;
  d.h = h;
  d.rho = kRho;
  d.cap = kCap;
  d.k1 = d.k2 = 0.0;
  d.young = 1.0e3;
  d.t_end = 2.0;
  d.temperatures = initial_temperature_of_part(1, kT0);
  return d;
}

class HeatLoadTest : public HeatTest {
 protected:
  // A fresh model for the next case of a table.
  void rebuild(const std::string& text) {
    TearDown();
    SetUp();
    build(text);
  }
  // Runs cycles until time t_end; returns the time the heat steps covered.
  double run_until(double t_end) {
    double covered = 0.0;
    while (rg(kCurrentTime) < t_end) {
      if (thermal_step_due_()) {
        covered += rg(kHeatFluxAccumulator) + rg(kTimeStep);
        last_step_ = rg(kHeatFluxAccumulator) + rg(kTimeStep);
      }
      cycle();
    }
    return covered;
  }
  static double body_heat(int32_t k) {
    return db_at(slot::ip_load_therm_rdata, 10LL * (k - 1) + 1);
  }
  static double body_max(int32_t k) { return db_at(slot::ip_load_therm_rdata, 10LL * (k - 1) + 2); }
  static double surface_word(int32_t k, int32_t w) {
    return db_at(slot::ip_load_rtsurf, 10LL * (k - 1) + w);
  }
  // Sum of m c (T - T0) over the first n elements, c constant.
  static double heat_taken(int32_t n, double volume) {
    double s = 0.0;
    for (int32_t id = 1; id <= n; ++id) s += kRho * volume * kCap * (mean_temperature(id) - kT0);
    return s;
  }
  double last_step_ = 0.0;
};

std::string body_load(const std::string& card) {
  return "*CURVE\n7\n0.0, 1.0\n100.0, 1.0\n*LOAD_THERMAL_BODY\n\"heater\"\n" + card + "\n";
}

TEST_F(HeatLoadTest, BodyLoadRaisesEveryElementByQTOverRhoC) {
  BarDeck d = steel(3);
  d.extra = body_load("11, 6, 1, 7, 1.0e6, -1.0, 100.0, 0");
  build(d.text());
  ASSERT_EQ(ig(kThermalBodyLoadCount), 1);
  ASSERT_EQ(ig(kThermalBodyEntryCount), 3);
  const double w0 = rg(kExternalThermalWork);
  const double tau = run_until(1.0);
  ASSERT_GT(tau, 0.9);
  const double rise = kQ * tau / (kRho * kCap);
  EXPECT_NEAR(kQ / (kRho * kCap), 0.27871, 1e-5);
  for (int32_t id = 1; id <= 3; ++id)
    for (int32_t p = 1; p <= 8; ++p)
      EXPECT_NEAR(temperature(id, p) - kT0, rise, 1e-9 * rise) << id << " " << p;
  const double v = 3.0 * 1e-6;
  EXPECT_NEAR(body_heat(1), kQ * v * tau, 1e-9 * kQ * v * tau);
  EXPECT_NEAR(rg(kExternalThermalWork) - w0, kQ * v * tau, 1e-9 * kQ * v * tau);
  // The largest heat per volume of the last step.
  EXPECT_NEAR(body_max(1), kQ * last_step_, 1e-9 * kQ * last_step_);
}

TEST_F(HeatLoadTest, TotalPowerFunctionNormalisesTheHeatOfEveryStep) {
  struct Case {
    const char* name;
    std::string power;  // curve 8
    double p;           // constant power, or 0 for none in the window
  };
  const Case cases[] = {
      {"constant", "*CURVE\n8\n0.0, 5.0\n100.0, 5.0\n", 5.0},
      {"zero power", "*CURVE\n8\n0.0, 0.0\n100.0, 0.0\n", 0.0},
      {"pass total 0", "*CURVE\n8\n0.0, 5.0\n100.0, 5.0\n", -1.0},
  };
  for (const Case& c : cases) {
    BarDeck d = steel(2);
    d.extra = c.power + body_load("11, 6, 1, 7, 3.0e6, -1.0, 100.0, 8");
    if (c.p < 0.0) {
      // A distribution of 0 everywhere: a pass total of 0 keeps the factor
      // at 1 and nothing is heated.
      d.extra = c.power +
                "*CURVE\n7\n0.0, 0.0\n100.0, 0.0\n*LOAD_THERMAL_BODY\n11, 6, 1, 7, "
                "3.0e6, -1.0, 100.0, 8\n";
    }
    rebuild(d.text());
    const double tau = run_until(0.5);
    const double p = std::max(c.p, 0.0);
    EXPECT_NEAR(body_heat(1), p * tau, 1e-9 * std::max(p * tau, 1e-12)) << c.name;
    EXPECT_NEAR(heat_taken(2, 1e-6), p * tau, 1e-9 * std::max(p * tau, 1e-12)) << c.name;
    if (c.p < 0.0) EXPECT_EQ(body_max(1), -1e20) << c.name;
  }
}

TEST_F(HeatLoadTest, DistributionFunctionOfTemperatureFollowsTheElementMean) {
  // q = 1e6 (1 + (T - 300) / 10): each step rises by q(T) dt / (rho c).
  BarDeck d = steel(1);
  d.extra =
      "*FUNCTION\n9\n1.0e6 * (1.0 + (T - 300.0) / 10.0)\n"
      "*LOAD_THERMAL_BODY\n11, 6, 1, 9, 1.0, -1.0, 100.0, 0\n";
  build(d.text());
  double expected = kT0;
  while (rg(kCurrentTime) < 0.5) {
    if (thermal_step_due_()) {
      const double dt = rg(kHeatFluxAccumulator) + rg(kTimeStep);
      expected += 1e6 * (1.0 + (expected - 300.0) / 10.0) * dt / (kRho * kCap);
    }
    cycle();
  }
  ASSERT_GT(expected - kT0, 0.1);
  EXPECT_NEAR(mean_temperature(1), expected, 1e-9 * (expected - kT0));
}

TEST_F(HeatLoadTest, CommandsOutsideTheirWindowOrWithoutElementsPutInNothing) {
  // The second command is active only after the run; its maximum stays -1e20.
  BarDeck d = steel(1);
  d.extra = body_load("11, 6, 1, 7, 1.0e6, -1.0, 100.0, 0") +
            "*LOAD_THERMAL_BODY\n12, 6, 1, 7, 1.0e6, 50.0, 100.0, 0\n";
  build(d.text());
  const double tau = run_until(0.3);
  EXPECT_NEAR(body_heat(1), kQ * 1e-6 * tau, 1e-9 * kQ * 1e-6 * tau);
  EXPECT_EQ(body_heat(2), 0.0);
  EXPECT_EQ(body_max(2), -1e20);
}

TEST_F(HeatLoadTest, ExpansionCurveEqualToTheCoefficientGivesItsWork) {
  // Volumetric strain 3 a dT at zero pressure: W = 0.5 K (3 a dT)^2 V per step.
  const double a = 1.2e-5, bulk = 1.0e3 / 3.0;
  double work[2] = {0.0, 0.0};
  for (int variant = 0; variant < 2; ++variant) {
    BarDeck d = steel(1);
    d.extra = body_load("11, 6, 1, 7, 1.0e6, -1.0, 100.0, 0");
    std::string text = d.text();
    // The reference temperature at T0: no thermal pressure at the start.
    const std::string prop = "*PROP_THERMAL\n5, 0.0, 460, 0, 0.0, 0.0, 0.0, 1\n";
    const std::string with = variant == 0
                                 ? "*PROP_THERMAL\n5, 1.2e-5, 460, 0, 0.0, 300.0, 0.0, 1\n"
                                 : "*CURVE\n8\n0.0, 1.2e-5\n1000.0, 1.2e-5\n"
                                   "*PROP_THERMAL\n5, fcn(8), 460, 0, 0.0, 300.0, 0.0, 1\n";
    ASSERT_NE(text.find(prop), std::string::npos);
    text.replace(text.find(prop), prop.size(), with);
    rebuild(text);
    double expected = 0.0;
    while (rg(kCurrentTime) < 1.0) {
      if (thermal_step_due_()) {
        const double rise = kQ * (rg(kHeatFluxAccumulator) + rg(kTimeStep)) / (kRho * kCap);
        expected += 0.5 * bulk * std::pow(3.0 * a * rise, 2) * 1e-6;
      }
      cycle();
    }
    work[variant] = db_at(slot::ip_part_rdata, 12);
    EXPECT_NEAR(work[variant], expected, 1e-6 * expected) << variant;
  }
  EXPECT_NEAR(work[0], work[1], 1e-9 * work[0]);
}

// ---- Surface loads ----------------------------------------------------------------------

std::string end_face_load(const std::string& card, double flux = 2.0e4, int curve_id = 7) {
  char curve[120];
  std::snprintf(curve, sizeof curve, "*CURVE\n%d\n0.0, %.17g\n100.0, %.17g\n", curve_id, flux,
                flux);
  return std::string(curve) + "*SET_FACE\n6\n1, 2, 3, 4\n*LOAD_THERMAL_SURFACE\n\"end\"\n" + card +
         "\n";
}

TEST_F(HeatLoadTest, FluxThroughTheEndFaceOfAnInsulatedBar) {
  BarDeck d = steel(5);
  d.extra = end_face_load("21, 3, 6, 7, 1.0, 0.0, 100.0, 0");
  build(d.text());
  ASSERT_EQ(ig(kThermalSurfaceEntryCount), 1);
  const double w0 = rg(kExternalThermalWork);
  const double tau = run_until(0.5);
  const double area = 1e-4, phi = 2.0e4;
  EXPECT_NEAR(heat_taken(5, 1e-6), phi * area * tau, 1e-9 * phi * area * tau);
  EXPECT_NEAR(surface_word(1, 1), phi * area * tau, 1e-9 * phi * area * tau);
  EXPECT_NEAR(rg(kExternalThermalWork) - w0, phi * area * tau, 1e-9 * phi * area * tau);
  EXPECT_EQ(surface_word(1, 3), phi);
  EXPECT_EQ(surface_word(1, 2), 0.0);
  // Only the loaded element warms; its points on the face (x = 0) twice the
  // mean rise, those on the far side nothing.
  for (int32_t id = 2; id <= 5; ++id) EXPECT_EQ(mean_temperature(id), kT0);
  const double mean_rise = phi * area * tau / (kRho * 1e-6 * kCap);
  for (int32_t p = 1; p <= 8; ++p) {
    double pt[4];
    solid_integration_point_(kHexl, p, pt);
    const double expected = pt[0] < 0.0 ? 2.0 * mean_rise : 0.0;
    EXPECT_NEAR(temperature(1, p) - kT0, expected, 1e-9 * mean_rise) << p;
  }
}

TEST_F(HeatLoadTest, CoveredFacesTakeTheirUncoveredShare) {
  struct Case {
    double cover, share;
  };
  for (const Case c : {Case{0.5, 0.5}, Case{0.995, 0.0}, Case{0.0, 1.0}}) {
    BarDeck d = steel(2);
    d.extra = end_face_load("21, 3, 6, 7, 1.0, 0.0, 100.0, 0");
    rebuild(d.text());
    const int32_t face = db_at(slot::ip_load_therm_iface, 1);
    double covered = 0.0;
    while (rg(kCurrentTime) < 0.3) {
      db_at(slot::ip_face_shield, face) = c.cover;
      if (thermal_step_due_()) covered += rg(kHeatFluxAccumulator) + rg(kTimeStep);
      cycle();
    }
    const double expected = c.share * 2.0e4 * 1e-4 * covered;
    EXPECT_NEAR(heat_taken(2, 1e-6), expected, 1e-9 * 2.0e4 * 1e-4 * covered) << c.cover;
  }
}

TEST_F(HeatLoadTest, InternalFacesLoadTheSurvivorOnceTheOtherSideFails) {
  // Elements 1-2 in the first part, element 3 in the second (same
  // material); the load on both parts with internal faces takes the faces
  // between the elements too, once for each side.
  BarDeck d = steel(3);
  d.parts = {1, 1, 2};
  d.temperatures = initial_temperature_of_part(1, kT0) + initial_temperature_of_part(2, kT0);
  d.extra =
      "*CURVE\n7\n0.0, 2.0e4\n100.0, 2.0e4\n*SET_PART\n8\n1, 2\n"
      "*LOAD_THERMAL_SURFACE\n21, 7, 8, 7, 1.0, 0.0, 100.0, 1\n";
  build(d.text());
  // Faces between two listed elements are listed twice.
  const int32_t entries = ig(kThermalSurfaceEntryCount);
  EXPECT_EQ(entries, 14 + 2 * 2);
  // Find the face between elements 2 and 3.
  int32_t between = 0;
  for (int32_t j = 1; j < entries; ++j) {
    const int32_t f = db_at(slot::ip_load_therm_iface, 10LL * (j - 1) + 1);
    if (f == db_at(slot::ip_load_therm_iface, 10LL * j + 1) &&
        db_at(slot::ip_load_therm_iface, 10LL * (j - 1) + 2) ==
            db_at(slot::ip_element_u2i, 3LL * 2 - 2))
      between = f;
  }
  ASSERT_NE(between, 0);
  const double area = db_at(slot::ip_face_area, between);
  // Everything else covered: only the internal face can carry heat.
  auto cover_all_but = [&](int32_t keep) {
    for (int32_t f = 1; f <= ig(kFaceCount); ++f)
      db_at(slot::ip_face_shield, f) = f == keep ? 0.0 : 1.0;
  };
  cover_all_but(between);
  const double before = mean_temperature(2);
  for (int i = 0; i < 30; ++i) {
    cover_all_but(between);
    cycle();
  }
  EXPECT_EQ(mean_temperature(2), before);
  EXPECT_EQ(mean_temperature(3), kT0);
  // Element 3 fails: the face becomes exterior and loads element 2.
  set_element_failure_(index_of(3), kHexl, 1);
  mark_exterior_faces_();
  double covered = 0.0;
  while (rg(kCurrentTime) < 1.0) {
    cover_all_but(between);
    if (thermal_step_due_()) covered += rg(kHeatFluxAccumulator) + rg(kTimeStep);
    cycle();
  }
  EXPECT_NEAR(kRho * 1e-6 * kCap * (mean_temperature(2) - before), 2.0e4 * area * covered,
              1e-9 * 2.0e4 * area * covered);
}

TEST_F(HeatLoadTest, TheEnergyBalanceClosesOnTheHeatOfBodyAndSurfaceLoads) {
  // No expansion: the thermal energy of the part grows by the external
  // thermal work.
  BarDeck d = steel(4);
  d.extra = body_load("11, 6, 1, 7, 1.0e6, -1.0, 100.0, 0") +
            end_face_load("21, 3, 6, 9, 1.0, 0.0, 100.0, 0", 2.0e4, 9);
  build(d.text());
  const double* mat = db_view(slot::ip_mat_parm).data();
  double* parts = db_view(slot::ip_part_rdata).data();
  compute_thermal_energy_by_part_(mat, parts);
  const double e0 = parts[41], w0 = rg(kExternalThermalWork);
  run_until(0.5);
  compute_thermal_energy_by_part_(mat, parts);
  const double work = rg(kExternalThermalWork) - w0;
  ASSERT_GT(work, 0.0);
  EXPECT_NEAR(parts[41] - e0, work, 1e-6 * work);
}

TEST_F(HeatLoadTest, TetrahedronTakesTheSurfaceHeatAtItsSinglePoint) {
  // One linear tetrahedron, its face on z = 0 loaded.
  BarDeck d = steel(1);
  std::string text = d.text();
  const size_t a = text.find("*NODE"), b = text.find("*INITIAL_TEMPERATURE");
  text.replace(a, b - a,
               "*NODE\n1, 0, 0, 0\n2, 0.01, 0, 0\n3, 0, 0.01, 0\n4, 0, 0, 0.01\n"
               "*ELEMENT_LTET\n1, 1, 1, 2, 3, 4\n");
  text.replace(text.find("*END"), 4,
               "*CURVE\n7\n0.0, 2.0e4\n100.0, 2.0e4\n*SET_FACE\n6\n1, 2, 3\n"
               "*LOAD_THERMAL_SURFACE\n21, 3, 6, 7, 1.0, 0.0, 100.0, 0\n*END");
  build(text);
  ASSERT_EQ(ig(kThermalSurfaceEntryCount), 1);
  double covered = 0.0;
  while (rg(kCurrentTime) < 0.3) {
    if (thermal_step_due_()) covered += rg(kHeatFluxAccumulator) + rg(kTimeStep);
    cycle();
  }
  const double volume = 1e-6 / 6.0, area = 0.5e-4;
  double t = 0.0;
  get_history_variable_(db_at(slot::ip_element_u2i, 1), kTetl, 1, 7, t);
  const double expected = 2.0e4 * area * covered / (kRho * volume * kCap);
  EXPECT_NEAR(t - kT0, expected, 1e-9 * expected);
}

TEST_F(HeatLoadTest, ConductingBarKeepsTheFluxAndBecomesUniformOnceItEnds) {
  // The fast test material (alpha = 1) with conduction; the flux ends at
  // 2 ms, the bar is 5 cm long (L^2 / alpha = 2.5 ms).
  BarDeck d;
  d.n = 5;
  d.t_end = 0.05;
  d.temperatures = initial_temperature_of_part(1, kT0);
  d.extra =
      "*CURVE\n7\n0.0, 1.0e5\n100.0, 1.0e5\n*SET_FACE\n6\n1, 2, 3, 4\n"
      "*LOAD_THERMAL_SURFACE\n21, 3, 6, 7, 1.0, 0.0, 2.0e-3, 0\n";
  build(d.text());
  const double mc = d.rho * 1e-6 * d.cap, area = 1e-4;
  double covered = 0.0;
  auto mean = [&] {
    double s = 0.0;
    for (int32_t id = 1; id <= 5; ++id) s += mean_temperature(id);
    return s / 5.0;
  };
  while (rg(kCurrentTime) < 1.0e-3) {
    if (thermal_step_due_()) covered += rg(kHeatFluxAccumulator) + rg(kTimeStep);
    cycle();
  }
  ASSERT_GT(covered, 0.0);
  const double during = 1.0e5 * area * covered / (5.0 * mc);
  EXPECT_NEAR(mean() - kT0, during, 1e-9 * during);
  EXPECT_GT(mean_temperature(1), mean_temperature(5) + 0.1 * during);
  while (rg(kCurrentTime) < 0.04) {
    const double t = rg(kCurrentTime);
    if (thermal_step_due_() && t <= 2.0e-3) covered += rg(kHeatFluxAccumulator) + rg(kTimeStep);
    cycle();
  }
  const double rise = 1.0e5 * area * covered / (5.0 * mc);
  EXPECT_NEAR(mean() - kT0, rise, 1e-9 * rise);
  for (int32_t id = 1; id <= 5; ++id)
    for (int32_t p = 1; p <= 8; ++p)
      EXPECT_NEAR(temperature(id, p) - kT0, rise, 1e-3 * rise) << id << " " << p;
}

TEST(ParametricDistance, ClassesAndFaces) {
  double pt[4];
  // tetl: 1/3 for every face.
  for (int32_t f = 1; f <= 4; ++f) EXPECT_DOUBLE_EQ(parametric_distance_(kTetl, 1, f), 1.0 / 3.0);
  // Hexahedra: face 1 at xi = -1, face 2 at +1, ...
  for (int32_t c : {kHexl, kHexq, kHexc})
    for (int32_t p = 1; p <= kClassPoints[c]; ++p) {
      solid_integration_point_(c, p, pt);
      for (int32_t f = 1; f <= 6; ++f) {
        const int d = (f - 1) / 2;
        const double on = f % 2 == 1 ? -1.0 : 1.0;
        EXPECT_NEAR(parametric_distance_(c, p, f), std::fabs(pt[d] - on) / 2.0, 1e-15);
      }
    }
  // Tetrahedra: the volume coordinate that vanishes on the face.
  const int tet[4] = {3, 2, 0, 1};
  for (int32_t c : {kTetq, kTetc})
    for (int32_t p = 1; p <= kClassPoints[c]; ++p) {
      solid_integration_point_(c, p, pt);
      for (int32_t f = 1; f <= 4; ++f) EXPECT_EQ(parametric_distance_(c, p, f), pt[tet[f - 1]]);
    }
  // Prisms: triangle coordinates 1, 3, 2 on the quadrilaterals, zeta on the ends.
  const int tri[3] = {0, 2, 1};
  for (int32_t c : {kPril, kPriq, kPric})
    for (int32_t p = 1; p <= kClassPoints[c]; ++p) {
      solid_integration_point_(c, p, pt);
      for (int32_t f = 1; f <= 3; ++f) EXPECT_EQ(parametric_distance_(c, p, f), pt[tri[f - 1]]);
      EXPECT_NEAR(parametric_distance_(c, p, 4), (1.0 + pt[3]) / 2.0, 1e-15);
      EXPECT_NEAR(parametric_distance_(c, p, 5), (1.0 - pt[3]) / 2.0, 1e-15);
    }
  EXPECT_EQ(parametric_distance_(kShell, 1, 1), 1.0);
}

}  // namespace
