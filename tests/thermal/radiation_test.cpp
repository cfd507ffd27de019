// Radiation against known answers: a face cooling to an environment at 0 K,
// two parallel plates exchanging through the view factor of aligned
// squares, reflection, the Celsius offset, the pair search (opposed normals,
// cut-off, blockers) against the plain scan over every face.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "heat_fixture.h"
#include "thermal/heat_loads.h"
#include "thermal/thermal_internal.h"
#include "thermal_entry.h"
#include "units.h"

namespace {

constexpr double kSigma = 5.67e-8;

// Plates of nx x nx hexahedra of edge h, one element thick, parallel to xy:
// plate p (1-based) from z[p - 1] up, in part p; the faces at z = z_face of
// the plates in face set 6 (corner nodes), part p at temperature temps[p - 1].
struct Plates {
  int32_t nx = 10;
  double h = 0.1;
  std::vector<double> z = {-0.1, 0.2};
  std::vector<double> z_face = {0.0, 0.2};
  std::vector<double> temps = {1000.0, 300.0};
  double cap = 1.0, rho = 1000.0;
  std::vector<double> emissivity = {0.0, 0.0};
  std::string radiation = "*LOAD_THERMAL_RADIATION\n\"plates\"\n1, 0\n3, 6, 300.0, 0.0, 0.0\n";
  std::string units = "*UNIT_SYSTEM\nSI\n";
  std::vector<double> x_shift = {0.0, 0.0, 0.0};
  double jitter = 0.0;  // random node offsets, a fraction of h
  double length = 1.0;  // model length units per metre (1000: mm, t, s)

  std::string text() const {
    std::ostringstream d;
    d.precision(17);
    d << "*KEYWORD\n" << units << "*TIME\n1.0, 0.9\n";
    for (size_t p = 0; p < z.size(); ++p) {
      // mm, t, s: J/(kg K) x 1e6, kg/m^3 x 1e-12, Pa x 1e-6.
      const bool si = length == 1.0;
      d << "*PROP_THERMAL\n"
        << 5 + p << ", 0.0, " << cap * (si ? 1.0 : 1e6) << ", 0.0, 0.0, 0.0, " << emissivity[p]
        << ", 1\n";
      d << "*MAT_ELASTIC\n"
        << p + 1 << ", " << rho * (si ? 1.0 : 1e-12) << ", " << (si ? 1.0e7 : 10.0) << ", 0.0, 0, "
        << 5 + p << "\n";
      d << "*PART\n\"plate\"\n" << p + 1 << ", " << p + 1 << "\n";
    }
    const int32_t m = nx + 1;
    d << "*NODE\n";
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> offset(-jitter * h, jitter * h);
    for (size_t p = 0; p < z.size(); ++p)
      for (int32_t k = 0; k < 2; ++k)
        for (int32_t j = 0; j < m; ++j)
          for (int32_t i = 0; i < m; ++i) {
            const double dx = offset(random), dy = offset(random), dz = offset(random);
            d << node(p, k, i, j) << ", " << length * (i * h + x_shift[p] + dx) << ", "
              << length * (j * h + dy) << ", " << length * (z[p] + k * h + dz) << "\n";
          }
    d << "*ELEMENT_SOLID\n";
    int32_t id = 1;
    for (size_t p = 0; p < z.size(); ++p)
      for (int32_t j = 0; j < nx; ++j)
        for (int32_t i = 0; i < nx; ++i) {
          d << id++ << ", " << p + 1;
          for (int32_t k = 0; k < 2; ++k)
            d << ", " << node(p, k, i, j) << ", " << node(p, k, i + 1, j) << ", "
              << node(p, k, i + 1, j + 1) << ", " << node(p, k, i, j + 1);
          d << "\n";
        }
    d << "*SET_FACE\n6\n";
    for (size_t p = 0; p < z.size(); ++p) {
      const int32_t k = std::abs(z_face[p] - z[p]) < 1e-12 ? 0 : 1;
      for (int32_t j = 0; j < nx; ++j)
        for (int32_t i = 0; i < nx; ++i)
          d << node(p, k, i, j) << ", " << node(p, k, i + 1, j) << ", " << node(p, k, i + 1, j + 1)
            << ", " << node(p, k, i, j + 1) << "\n";
    }
    for (size_t p = 0; p < z.size(); ++p)
      d << "*INITIAL_TEMPERATURE\n6, " << p + 1 << ", 0, " << temps[p] << "\n";
    d << radiation << "*END\n";
    return d.str();
  }
  int32_t node(size_t p, int32_t k, int32_t i, int32_t j) const {
    const int32_t m = nx + 1;
    return static_cast<int32_t>(p) * 2 * m * m + k * m * m + j * m + i + 1;
  }
};

// View factor between aligned parallel rectangles a x b at distance c.
double aligned_view_factor(double a, double b, double c) {
  const double x = a / c, y = b / c;
  const double xs = std::sqrt(1 + x * x), ys = std::sqrt(1 + y * y);
  return 2.0 / (std::numbers::pi * x * y) *
         (0.5 * std::log((1 + x * x) * (1 + y * y) / (1 + x * x + y * y)) +
          x * ys * std::atan(x / ys) + y * xs * std::atan(y / xs) - x * std::atan(x) -
          y * std::atan(y));
}

class RadiationTest : public HeatTest {
 protected:
  // A fresh model for the next case of a table.
  void rebuild(const std::string& text) {
    TearDown();
    SetUp();
    build(text);
  }
  // One heat step over dt at the current time.
  void heat_step(double dt) {
    rg(kHeatFluxAccumulator) = dt;
    radiation_();
  }
  static double sum(slot::R array, int32_t first, int32_t last) {
    double s = 0.0;
    for (int32_t i = first; i <= last; ++i) s += db_at(array, i);
    return s;
  }
};

TEST_F(RadiationTest, ParallelBlackPlatesExchangeThroughTheViewFactor) {
  Plates plates;
  build(plates.text());
  ASSERT_EQ(ig(kRadiationCount), 1);
  // 200 faces: the first hundred those of plate 1.
  ASSERT_EQ(db_at(slot::ip_radiation_idata, 3), 200);
  const double dt = 1e-3, t1 = 1000.0, t2 = 300.0, area = 1.0;
  heat_step(dt);
  const double lost = -sum(slot::ip_radiation_q1, 1, 100);
  const double expected = kSigma * area * (std::pow(t1, 4) - std::pow(t2, 4)) * dt;
  EXPECT_NEAR(lost, expected, 1e-9 * expected);
  // Plate 2 at the environment's temperature emits nothing.
  EXPECT_EQ(sum(slot::ip_radiation_q1, 101, 200), 0.0);
  const double f12 = aligned_view_factor(1.0, 1.0, 0.2);
  EXPECT_NEAR(f12, 0.690, 0.01);
  const double gained = sum(slot::ip_radiation_q2, 101, 200);
  EXPECT_NEAR(gained / lost, f12, 0.03 * f12);
  // No reflection with emissivity 1.
  EXPECT_EQ(sum(slot::ip_radiation_r1, 1, 200), 0.0);
  // The heat reached the elements and the external thermal work.
  EXPECT_NEAR(rg(kExternalThermalWork), gained - lost, 1e-9 * lost);
}

TEST_F(RadiationTest, HalfBlackPlateReflectsHalfBackToTheEmitter) {
  Plates plates;
  plates.emissivity = {0.0, 0.5};
  build(plates.text());
  const double dt = 1e-3;
  heat_step(dt);
  const double lost = -sum(slot::ip_radiation_q1, 1, 100);
  const double f12 = aligned_view_factor(1.0, 1.0, 0.2);
  const double absorbed2 = sum(slot::ip_radiation_q2, 101, 200);
  EXPECT_NEAR(absorbed2 / lost, 0.5 * f12, 0.03 * 0.5 * f12);
  // Plate 2 comes after plate 1: the half it reflects leaves again in the
  // same step, and plate 1 (black) takes about the view factor of it, a
  // little more as the reflection gathers in the middle of the plate.
  const double back = sum(slot::ip_radiation_q2, 1, 100);
  EXPECT_GT(back / absorbed2, f12);
  EXPECT_LT(back / absorbed2, 1.1 * f12);
  EXPECT_EQ(sum(slot::ip_radiation_r1, 1, 200), 0.0);
}

TEST_F(RadiationTest, FaceRadiatingToZeroKelvinFollowsTheCubeLaw) {
  // One plate of one element, its top face alone, environment at 0 K.
  Plates p;
  p.nx = 1;
  p.h = 0.01;
  p.z = {0.0};
  p.z_face = {0.01};
  p.temps = {1000.0};
  p.emissivity = {0.0};
  p.radiation = "*LOAD_THERMAL_RADIATION\n1, 0\n3, 6, 0.0, 0.0, 0.0\n";
  build(p.text());
  const double area = 1e-4, mass = 1000.0 * 1e-6, t0 = 1000.0;
  double t = 0.0;
  const double dt = 2e-4;
  for (int i = 0; i < 2500; ++i) {
    heat_step(dt);
    t += dt;
  }
  const double expected =
      std::pow(std::pow(t0, -3) + 3 * kSigma * area * t / (mass * 1.0), -1.0 / 3.0);
  ASSERT_LT(expected, 0.9 * t0);
  EXPECT_NEAR(mean_temperature(1), expected, 0.01 * expected);
}

TEST_F(RadiationTest, CelsiusFacesAtTheEnvironmentTemperatureExchangeNothing) {
  Plates p;
  p.units = "*UNIT_SYSTEM\nSI, C\n";
  p.temps = {20.0, 20.0};
  p.radiation = "*LOAD_THERMAL_RADIATION\n1, 0\n3, 6, 20.0, 0.0, 0.0\n";
  build(p.text());
  ASSERT_EQ(ig(kTemperatureScale), 1);
  heat_step(1.0);
  EXPECT_EQ(sum(slot::ip_radiation_q1, 1, 200), 0.0);
  EXPECT_EQ(sum(slot::ip_radiation_q2, 1, 200), 0.0);
  EXPECT_EQ(mean_temperature(1), 20.0);
}

TEST_F(RadiationTest, NoPartnerLosesEverythingAndAZeroCapacityShowsNoChange) {
  // Plate 2 faces away (its top face): no pairs at all.
  Plates p;
  p.z_face = {0.0, 0.3};
  build(p.text());
  heat_step(1e-3);
  const double lost = -sum(slot::ip_radiation_q1, 1, 100);
  EXPECT_GT(lost, 0.0);
  EXPECT_EQ(sum(slot::ip_radiation_q2, 1, 200), 0.0);
  EXPECT_EQ(db_at(slot::ip_radiation_idata, 7), db_at(slot::ip_radiation_idata, 6) - 1);
  // Heat capacity left at 0 on the card: stored 1e20, nothing changes.
  Plates q;
  q.cap = 0.0;
  rebuild(q.text());
  heat_step(1e-3);
  EXPECT_EQ(mean_temperature(1), 1000.0);
  EXPECT_EQ(rg(kExternalThermalWork), 0.0);
}

TEST_F(RadiationTest, AFaceOfAMaterialWithoutTemperatureNeitherEmitsNorWarms) {
  // Plate 2 of a material that carries no temperature: its faces emit
  // nothing, so plate 1 loses sigma A T1^4 less what the environment gives
  // back, and receives nothing from plate 2.
  Plates p;
  p.temps = {1000.0, 300.0};
  std::string text = p.text();
  const std::string elastic = "*MAT_ELASTIC\n2, ";
  const size_t at = text.find(elastic);
  ASSERT_NE(at, std::string::npos);
  const size_t end = text.find('\n', at + elastic.size());
  text.replace(at, end + 1 - at, "*MAT_HOEK_BROWN\n2, 1000.0, 1.0e7, 0.25\n1e8, 10.0, 75.0\n");
  build(text);
  const double dt = 1e-3;
  heat_step(dt);
  EXPECT_EQ(sum(slot::ip_radiation_q1, 101, 200), 0.0);
  EXPECT_EQ(sum(slot::ip_radiation_q2, 1, 100), 0.0);
  const double lost = -sum(slot::ip_radiation_q1, 1, 100);
  const double expected = kSigma * 1.0 * (std::pow(1000.0, 4) - std::pow(300.0, 4)) * dt;
  EXPECT_NEAR(lost, expected, 1e-9 * expected);
  EXPECT_NEAR(rg(kExternalThermalWork), -lost, 1e-9 * lost);
}

TEST_F(RadiationTest, APlateBetweenTwoPlatesHidesEveryPair) {
  // Plate 1 faces up to plate 3, which faces down; the upper face of plate 2
  // between them faces up as plate 1 and blocks every line.
  Plates p;
  p.z = {-0.1, 0.2, 0.5};
  p.z_face = {0.0, 0.3, 0.5};
  p.temps = {1000.0, 300.0, 300.0};
  p.emissivity = {0.0, 0.0, 0.0};
  build(p.text());
  for (int32_t s = 1; s <= 100; ++s) EXPECT_TRUE(radiation_partners_(1, s).empty()) << s;
  for (int32_t s = 1; s <= 100; ++s) EXPECT_TRUE(radiation_partners_plain_(1, s).empty()) << s;
}

TEST_F(RadiationTest, CutOffAndGridSearchEqualThePlainScan) {
  // Plates with jittered nodes, the third shifted so that the second hides
  // only part of it from the first; without and with a cut-off (one far
  // beyond the grid's cells), every emitter's partners by the grid against
  // the full scan.
  for (const char* cut : {"0.0", "0.5", "1.0e12"}) {
    Plates p;
    p.nx = 8;
    p.jitter = 0.2;
    p.x_shift = {0.0, 0.0, 0.5};
    p.z = {-0.1, 0.2, 0.45};
    p.z_face = {0.0, 0.2, 0.45};
    p.temps = {1000.0, 300.0, 500.0};
    p.emissivity = {0.0, 0.0, 0.0};
    p.radiation = std::string("*LOAD_THERMAL_RADIATION\n1, 0\n3, 6, 300.0, ") + cut + ", 0.0\n";
    rebuild(p.text());
    const int32_t n = db_at(slot::ip_radiation_idata, 3);
    ASSERT_EQ(n, 192);
    int32_t total = 0;
    for (int32_t s = 1; s <= n; ++s) {
      const std::vector<int32_t> grid = radiation_partners_(1, s),
                                 plain = radiation_partners_plain_(1, s);
      EXPECT_EQ(grid, plain) << cut << " " << s;
      total += static_cast<int32_t>(plain.size());
    }
    EXPECT_GT(total, 0) << cut;
    EXPECT_EQ(db_at(slot::ip_radiation_idata, 7) - db_at(slot::ip_radiation_idata, 6) + 1, total)
        << cut;
  }
}

TEST_F(RadiationTest, TheEnergyBalanceClosesOnTheHeatRadiated) {
  // Plate 1 hot, plate 2 half black: the thermal energy of the parts grows
  // by the external thermal work, the heat given to the elements.
  Plates p;
  p.emissivity = {0.0, 0.5};
  build(p.text());
  const double* mat = db_view(slot::ip_mat_parm).data();
  double* parts = db_view(slot::ip_part_rdata).data();
  auto thermal = [&] {
    compute_thermal_energy_by_part_(mat, parts);
    return parts[41] + parts[1041];
  };
  const double e0 = thermal(), w0 = rg(kExternalThermalWork);
  for (int i = 0; i < 20; ++i) heat_step(1e-3);
  const double work = rg(kExternalThermalWork) - w0;
  ASSERT_LT(work, 0.0);
  EXPECT_NEAR(thermal() - e0, work, 1e-6 * std::fabs(work));
}

TEST_F(RadiationTest, PairsBeyondTheRegionAreDroppedWithANote) {
  // The plates beyond the cut-off at the set-up: no pairs, a region of the
  // model's face count. Without the cut-off at the next update the pairs
  // exceed it; the first drop is noted in the attention file.
  Plates p;
  p.radiation = "*LOAD_THERMAL_RADIATION\n\"plates\"\n7, 1\n3, 6, 300.0, 0.15, 1.0e-3\n";
  build(p.text());
  EXPECT_EQ(db_at(slot::ip_radiation_idata, 7), db_at(slot::ip_radiation_idata, 6) - 1);
  const int32_t region = db_at(slot::ip_radiation_idata, 8);
  EXPECT_EQ(region, ig(kFaceCount));
  db_at(slot::ip_radiation_rdata, 5) = 1e20;
  rg(kCurrentTime) = 2e-3;
  heat_step(1e-3);
  EXPECT_EQ(db_at(slot::ip_radiation_idata, 7), db_at(slot::ip_radiation_idata, 6) + region - 1);
  heat_step(1e-3);
  unit_flush(kUnitAttention);
  std::ifstream in(folder_ / "kestrom.att");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string note = "Radiation pairs beyond the maximum coupling pair count are dropped";
  ASSERT_NE(text.find(note), std::string::npos) << text;
  EXPECT_EQ(text.find(note), text.rfind(note));
  EXPECT_NE(text.find("Command ID = 7 "), std::string::npos) << text;
  EXPECT_NE(text.find("Maximum coupling pair count = " + std::to_string(region)), std::string::npos)
      << text;
  // No curve was used beyond its end: the summary must not say so.
  EXPECT_EQ(ig(kAttentionFlagBase + attention::kCurveBeyondLastPoint), 0);
}

TEST_F(RadiationTest, EmissivityOneAndZeroAreTheSameAndSmallOnesReflect) {
  double absorbed[3] = {0, 0, 0}, reflected[3] = {0, 0, 0};
  const double values[3] = {1.0, 0.0, 0.1};
  for (int v = 0; v < 3; ++v) {
    Plates p;
    p.emissivity = {1.0, values[v]};
    // Plate 2 before plate 1 in the face order is not needed: read r1 of the
    // plate 2 faces before they emit by making plate 2 the first plate.
    rebuild(p.text());
    heat_step(1e-3);
    absorbed[v] = sum(slot::ip_radiation_q2, 101, 200);
    reflected[v] = sum(slot::ip_radiation_q2, 1, 100);
  }
  EXPECT_EQ(absorbed[0], absorbed[1]);
  EXPECT_EQ(reflected[0], 0.0);
  EXPECT_EQ(reflected[1], 0.0);
  EXPECT_NEAR(absorbed[2], 0.1 * absorbed[0], 1e-12 * absorbed[0]);
  EXPECT_GT(reflected[2], 0.5 * 0.9 * absorbed[0]);
}

TEST_F(RadiationTest, BlockersBehindTheEmitterOrBeyondThePartnerHideNothing) {
  // Plate 1 up, plate 3 down above it; the middle plate (its upper face in
  // the set) below plate 1 or above plate 3 hides nothing.
  struct Case {
    const char* name;
    double middle;
  };
  for (const Case c : {Case{"behind the emitter", -0.5}, Case{"beyond the partner", 0.8}}) {
    Plates p;
    p.z = {-0.1, c.middle, 0.5};
    p.z_face = {0.0, c.middle + 0.1, 0.5};
    p.temps = {1000.0, 300.0, 300.0};
    p.emissivity = {0.0, 0.0, 0.0};
    rebuild(p.text());
    for (int32_t s = 1; s <= 100; ++s) {
      const std::vector<int32_t> partners = radiation_partners_(1, s);
      EXPECT_EQ(partners.size(), 100u) << c.name << " " << s;
      EXPECT_EQ(partners, radiation_partners_plain_(1, s)) << c.name << " " << s;
    }
  }
}

TEST_F(RadiationTest, OneAndFourThreadsGiveTheSameTemperatures) {
  // Jittered plates, half black, with a pair update: the search and the
  // exchange on 1 and 4 threads, bit for bit.
  std::vector<double> temperatures[2];
  const int saved = omp_get_max_threads();
  for (int run = 0; run < 2; ++run) {
    omp_set_num_threads(run == 0 ? 1 : 4);
    Plates p;
    p.jitter = 0.2;
    p.emissivity = {0.3, 0.5};
    p.radiation = "*LOAD_THERMAL_RADIATION\n1, 0\n3, 6, 300.0, 0.0, 3.0e-3\n";
    rebuild(p.text());
    for (int i = 0; i < 5; ++i) {
      rg(kCurrentTime) = 1e-3 * i;
      heat_step(1e-3);
    }
    for (int32_t id = 1; id <= 200; ++id)
      for (int32_t q = 1; q <= 8; ++q) temperatures[run].push_back(temperature(id, q));
  }
  omp_set_num_threads(saved);
  EXPECT_EQ(temperatures[0], temperatures[1]);
  EXPECT_NE(temperatures[0].front(), 1000.0);
}

TEST_F(RadiationTest, MillimetreTonneSecondDeckGivesTheTemperaturesOfTheSiDeck) {
  // The same plates in mm, t and s: the constant's unit factors turn the
  // emission into the same temperature changes.
  std::vector<double> temperatures[2];
  for (int run = 0; run < 2; ++run) {
    Plates p;
    p.emissivity = {0.0, 0.5};
    if (run == 1) {
      p.units = "*UNIT_SYSTEM\nMMTONS\n";
      p.length = 1000.0;
      p.radiation = "*LOAD_THERMAL_RADIATION\n\"plates\"\n1, 0\n3, 6, 300.0, 0.0, 0.0\n";
    }
    rebuild(p.text());
    for (int i = 0; i < 5; ++i) heat_step(1e-2);
    for (int32_t id = 1; id <= 200; ++id) temperatures[run].push_back(mean_temperature(id));
  }
  ASSERT_EQ(temperatures[0].size(), temperatures[1].size());
  EXPECT_LT(temperatures[0][0], 999.0);
  for (size_t i = 0; i < temperatures[0].size(); ++i) {
    const double start = i < 100 ? 1000.0 : 300.0;
    const double change = std::fabs(temperatures[0][i] - start);
    EXPECT_NEAR(temperatures[1][i], temperatures[0][i], 1e-6 * std::max(change, 1e-3)) << i;
  }
}

}  // namespace
