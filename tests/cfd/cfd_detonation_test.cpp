// Lighting times of the explosive cells: direct lighting at r / D + td from
// the single-precision cell centres, path lighting through a free slab and
// around a wall, points bound to parts, the air beside the charge, cells lit
// before the start, the run-time form with its report, the echo, and the
// faults refused at their fields.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cfd/cfd_blocking.h"
#include "cfd/cfd_records.h"
#include "cfd/setup/cfd_setup.h"
#include "cfd_entry.h"
#include "cfd_test_support.h"
#include "database.h"
#include "globals.h"
#include "logs.h"
#include "units.h"

using namespace cfd_test;

namespace {

constexpr double kD = 6930.0;  // TNT
const std::string kUnit = "0, 0, 0, 1, 1, 1";

// The unit domain of 8^3 cells filled with TNT.
std::string charged_domain() {
  return domain(kUnit, 0.125) + box(1, "-1, -1, -1, 2, 2, 2") + he(1, "TNT", 1);
}

float tdet(const cfd::Grid& g, int i, int j, int k) {
  return db_at(slot::ip_cfd_tdet, g.at(i, j, k) + 1);
}

// Distance of the centre of cell (i, j, k) to p.
double centre_distance(const cfd::Grid& g, int i, int j, int k, const double* p) {
  const double d[3] = {g.centre_single(0, i) - p[0], g.centre_single(1, j) - p[1],
                       g.centre_single(2, k) - p[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

}  // namespace

// Direct lighting: every explosive cell within R (R = 0: all) at r / D + td,
// the others never reached (1e20); of two points the earlier time.
TEST_F(CfdSetup, DirectLightingAtDistanceOverVelocity) {
  const double p1[3] = {0.3, 0.4, 0.45}, p2[3] = {0.8, 0.8, 0.8};
  struct Case {
    const char* name;
    std::string points;
    double radius;
    bool second;
  } cases[] = {
      {"R = 0", detonation(1, "0.3, 0.4, 0.45, 1e-5, 0, 0, 0, 0"), 0.0, false},
      {"R = 0.3", detonation(1, "0.3, 0.4, 0.45, 1e-5, 0.3, 0, 0, 0"), 0.3, false},
      {"two points",
       detonation(1, "0.3, 0.4, 0.45, 1e-5, 0, 0, 0, 0") +
           detonation(2, "0.8, 0.8, 0.8, 2e-5, 0, 0, 0, 0"),
       0.0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    reset_build();
    build(deck(charged_domain() + k.points));
    const cfd::Grid g = cfd::domain_grid();
    int64_t lit = 0;
    for (int c = 1; c <= 8; ++c)
      for (int b = 1; b <= 8; ++b)
        for (int a = 1; a <= 8; ++a) {
          const double r = centre_distance(g, a, b, c, p1);
          float t = k.radius == 0.0 || r < k.radius ? float(r / double(float(kD)) + 1e-5) : 1e20f;
          if (k.second)
            t = std::min(t, float(centre_distance(g, a, b, c, p2) / double(float(kD)) + 2e-5));
          EXPECT_FLOAT_EQ(tdet(g, a, b, c), t) << a << " " << b << " " << c;
          lit += t < 1e19f;
        }
    if (k.radius > 0.0) EXPECT_LT(lit, 512);
    EXPECT_EQ(db_at(slot::ip_cfd_idet, 11), 1);  // handled at set-up
  }
}

// An explosive without detonation velocity is never reached by a direct
// point (no infinite lighting times).
TEST_F(CfdSetup, DirectLightingWithoutVelocityReachesNothing) {
  build(deck(domain(kUnit, 0.125) + box(1, "-1, -1, -1, 2, 2, 2") +
             "*CFD_HE\n1, 2\nUSER, 1, 0\n1000, 1e11, 1e9, 4, 1, 0.3, 5e9, 0\n0\n0\n" +
             detonation(1, "0.3, 0.4, 0.45, 1e-5, 0, 0, 0, 0")));
  for (int64_t c = 1; c <= 512; ++c) EXPECT_EQ(db_at(slot::ip_cfd_tdet, c), 1e20f);
}

// A point bound to a part lights nothing at set-up: its record keeps
// handled_at_setup 0, the part holds the point and lends its velocities; the
// next point without a part lights with the domain's explosive again.
TEST_F(CfdSetup, PointBoundToAPartWaits) {
  build(deck(charged_domain() + part_geometry(4, 1) + he_linked(2, 4) + curve(5) +
             detonation(7, "0.1, 0.2, 0.3, 4e-5, 0, 0, 1, -5") +
             detonation(8, "0.1, 0.2, 0.3, 4e-5, 0.01, 0, 0, 0")));
  const cfd::Grid g = cfd::domain_grid();
  auto idet = [](int64_t k) { return db_at(slot::ip_cfd_idet, k); };
  auto rdet = [](int64_t k) { return db_at(slot::ip_cfd_rdet, k); };
  auto part = [](int k) { return db_at(slot::ip_part_rdata, k); };
  EXPECT_EQ(idet(1), 7);
  EXPECT_EQ(idet(3), 1);
  EXPECT_LT(idet(8), 0);  // the sign of the activation function kept
  EXPECT_EQ(idet(11), 0);
  EXPECT_FLOAT_EQ(rdet(4), 4e-5f);
  EXPECT_FLOAT_EQ(rdet(6), 6930.0f);
  EXPECT_FLOAT_EQ(rdet(7), 7.0f);
  EXPECT_DOUBLE_EQ(part(311), 0.1);
  EXPECT_DOUBLE_EQ(part(314), 4e-5);
  EXPECT_EQ(part(315), 0.0);
  EXPECT_EQ(idet(101 + 10), 1);
  EXPECT_FLOAT_EQ(rdet(101 + 5), 6930.0f);
  EXPECT_EQ(rdet(101 + 6), 0.0f);
  // The second point's radius holds no cell centre: nothing is lit.
  for (int64_t c = 1; c <= g.n; ++c) EXPECT_EQ(db_at(slot::ip_cfd_tdet, c), 1e20f);
}

// Path lighting along a slab of free explosive: within 3 % of r / D along
// the line through the point.
TEST_F(CfdSetup, PathLightingInAFreeSlab) {
  build(deck(domain("0, 0, 0, 4, 0.5, 0.5", 0.125) + box(1, "-1, -1, -1, 5, 2, 2") +
             he(1, "TNT", 1) + detonation(1, "0.0625, 0.1875, 0.1875, 1e-5, 0, 1, 0, 0")));
  const cfd::Grid g = cfd::domain_grid();
  ASSERT_EQ(g.nx, 32);
  const double p[3] = {0.0625, 0.1875, 0.1875};
  for (int i = 1; i <= 32; ++i) {
    const double r = centre_distance(g, i, 2, 2, p);
    EXPECT_NEAR(tdet(g, i, 2, 2) - 1e-5, r / kD, 0.03 * r / kD + 1e-12) << i;
  }
  // No cell is left unlit.
  for (int64_t c = 1; c <= g.n; ++c) EXPECT_LT(db_at(slot::ip_cfd_tdet, c), 1e19f);
}

namespace {

// An L-shaped wall two cells thick, blocking cells (mode thin): x 2.5 ... 2.75
// for y up to 3.5, and the arm y 3.25 ... 3.5 back to x = 1.5.
Structure l_wall() {
  Structure s;
  s.hex_block(2.51, -0.1, -0.05, 1, 18, 1, 0.23, 0.2, 0.25);
  s.hex_block(1.51, 3.26, -0.05, 5, 1, 1, 0.2, 0.23, 0.25);
  return s;
}
std::string wall_deck() {
  return structure_deck(domain("0, 0, 0, 5, 5, 0.125", 0.125, "100, 0, 0.125, 1, 0, 0, 0, 0") +
                            box(1, "-1, -1, -1, 6, 6, 1") + he(1, "TNT", 1) +
                            detonation(1, "1.0625, 1.0625, 0.0625, 0, 0, 1, 0, 0"),
                        l_wall());
}

}  // namespace

// Around the wall the shadowed charge is lit after the way round it (over
// the arm's free end), within two cells' travel, never through the wall;
// the wall's cells are never lit.
TEST_F(CfdSetup, PathLightingGoesRoundAWall) {
  build(wall_deck());
  const cfd::Grid g = cfd::domain_grid();
  const int32_t* block = &db_at(slot::ip_cfd_block, 1);
  // The blocked cells: x 2.5 ... 2.75 up to y = 3.5 (the wall's top face,
  // a rounding above the cell face y = 3.5, blocks no cell above it), the arm
  // y 3.25 ... 3.5 from x = 1.5; the way round passes the arm's free end and
  // the top of the wall.
  EXPECT_EQ(block[g.at(22, 9, 1)], 2);
  EXPECT_EQ(block[g.at(23, 9, 1)], 1);
  EXPECT_EQ(block[g.at(24, 9, 1)], 0);
  EXPECT_EQ(block[g.at(22, 28, 1)], 2);
  EXPECT_EQ(block[g.at(22, 29, 1)], 1);
  EXPECT_EQ(block[g.at(13, 28, 1)], 2);
  const double p[2] = {1.0625, 1.0625}, t[2] = {4.0625, 1.0625};
  const double a[2] = {1.5, 3.5}, b[2] = {2.5, 3.5}, c[2] = {2.75, 3.5};
  auto len = [](const double* u, const double* v) { return std::hypot(u[0] - v[0], u[1] - v[1]); };
  const double detour = len(p, a) + len(a, b) + len(b, c) + len(c, t);
  const double straight = len(p, t);
  const float shadowed = tdet(g, 33, 9, 1);
  EXPECT_GT(shadowed, 1.5 * straight / kD);
  EXPECT_NEAR(shadowed, detour / kD, 2 * 0.125 / kD);
  for (int64_t c = 0; c < g.n; ++c)
    if (block[c] == 2) EXPECT_EQ(db_at(slot::ip_cfd_tdet, c + 1), -1e20f);
}

// The lighting times at 1 and 8 threads, bit for bit.
TEST_F(CfdSetup, LightingSameBitsForAnyThreadCount) {
  std::vector<std::vector<float>> runs;
  for (int threads : {1, 8}) {
    reset_build();
    omp_set_num_threads(threads);
    build(wall_deck());
    const cfd::Grid g = cfd::domain_grid();
    runs.emplace_back(&db_at(slot::ip_cfd_tdet, 1), &db_at(slot::ip_cfd_tdet, 1) + g.n);
  }
  omp_set_num_threads(omp_get_num_procs());
  ASSERT_EQ(runs[0].size(), runs[1].size());
  EXPECT_EQ(std::memcmp(runs[0].data(), runs[1].data(), runs[0].size() * sizeof(float)), 0);
}

// Two path points: each cell keeps the earlier of their times.
TEST_F(CfdSetup, TwoPathPointsKeepTheEarlierTime) {
  build(deck(domain("0, 0, 0, 4, 0.5, 0.5", 0.125) + box(1, "-1, -1, -1, 5, 2, 2") +
             he(1, "TNT", 1) + detonation(1, "0.0625, 0.1875, 0.1875, 0, 0, 1, 0, 0") +
             detonation(2, "3.9375, 0.1875, 0.1875, 1e-4, 0, 1, 0, 0")));
  const cfd::Grid g = cfd::domain_grid();
  // The first point reaches x = 2 at about 2.9e-4, the second at 1.28e-4 +
  // 1e-4: cells near the first point keep its times.
  EXPECT_NEAR(tdet(g, 2, 2, 2), 0.125 / kD, 0.03 * 0.125 / kD);
  EXPECT_NEAR(tdet(g, 31, 2, 2), 1e-4 + 0.125 / kD, 0.03 * 0.125 / kD);
}

// Air beside the charge carries its lit neighbour's time; air further out
// keeps none.
TEST_F(CfdSetup, AirBesideTheChargeCarriesANeighboursTime) {
  build(deck(domain(kUnit, 0.125) + box(1, "0.25, 0.25, 0.25, 0.5, 0.5, 0.5") + he(1, "TNT", 1) +
             detonation(1, "0.3, 0.3, 0.3, 1e-5, 0, 0, 0, 0")));
  const cfd::Grid g = cfd::domain_grid();
  EXPECT_GT(tdet(g, 3, 3, 3), 0.0f);
  EXPECT_EQ(tdet(g, 2, 3, 3), tdet(g, 3, 3, 3));
  EXPECT_EQ(tdet(g, 5, 4, 4), tdet(g, 4, 4, 4));
  EXPECT_EQ(tdet(g, 4, 3, 6), -1e20f);
  EXPECT_EQ(tdet(g, 2, 2, 3), -1e20f);
}

// Cells lit before the start hold the energy of the explosive they hold
// (e0 times their share), which leaves the undetonated total.
TEST_F(CfdSetup, CellsLitBeforeTheStartDetonateAtOnce) {
  const std::string charge =
      domain("-1, -1, -1, 1, 1, 1", 0.125) + sphere(1, 0.45) + he(1, "TNT", 1);
  build(deck(charge + detonation(1, "0, 0, 0, 1.0, 0, 0, 0, 0")));
  const cfd::Grid g = cfd::domain_grid();
  std::vector<float> e(&db_at(slot::ip_cfd_enrg, 1), &db_at(slot::ip_cfd_enrg, 1) + g.n);
  std::vector<float> eoff(&db_at(slot::ip_cfd_eoff, 1), &db_at(slot::ip_cfd_eoff, 1) + g.n);
  const double w0 = rg(kCfdEnergyFirst + 2);
  ASSERT_GT(w0, 0.0);
  reset_build();
  build(deck(charge + detonation(1, "0, 0, 0, -1.0, 0, 0, 0, 0")));
  int64_t partial = 0;
  for (int64_t c = 1; c <= g.n; ++c) {
    const float eta = db_at(slot::ip_cfd_eta, c);
    if (eta == 0.0f) continue;
    const float rho = db_at(slot::ip_cfd_densg, c);
    const double f = double(rho) * eta / 1630.0;  // share of the cell
    partial += f < 0.99;
    EXPECT_NEAR(db_at(slot::ip_cfd_enrg, c), e[c - 1] + 7e9 * f, 1e-6 * (e[c - 1] + 7e9 * f));
    EXPECT_NEAR(db_at(slot::ip_cfd_enrg, c) - e[c - 1], eoff[c - 1] * rho * eta, 1e-3 * 7e9);
    EXPECT_EQ(db_at(slot::ip_cfd_eoff, c), 0.0f);
    EXPECT_LT(db_at(slot::ip_cfd_tdet, c), 0.0f);
  }
  EXPECT_GT(partial, 0);
  EXPECT_NEAR(rg(kCfdEnergyFirst + 2), 0.0, 1e-5 * w0);
}

// At run time the path lights only released cells (-1), which open, at the
// given velocity, and reports the cells and times.
TEST_F(CfdSetup, RunTimePathLightsReleasedCellsAndReports) {
  ig(kLogFilesFlag) = 1;
  build(deck(domain("0, 0, 0, 8, 1, 1", 1.0)));
  ig(kLogFilesFlag) = 0;
  const cfd::Grid g = cfd::domain_grid();
  std::vector<float> tdet(8, -1e20f), eta(8, 1.0f), vdet(8, 0.0f);
  std::vector<int32_t> block = {-1, -1, -1, 0, -1, 2, 0, 0};
  rg(kCurrentTime) = 1e-3;
  ig(kLogFilesFlag) = 1;
  const double point[3] = {0.5, 0.5, 0.5};
  init_cfd_detonation_path_(tdet.data(), eta.data(), vdet.data(), block.data(), 1, point, 1e-3,
                            1000.0f, g.lower.data(), g.size.data(), 8, 1, 1, 2);
  ig(kLogFilesFlag) = 0;
  EXPECT_FLOAT_EQ(tdet[0], 1e-3f);
  EXPECT_FLOAT_EQ(tdet[1], 2e-3f);
  EXPECT_FLOAT_EQ(tdet[2], 3e-3f);
  EXPECT_EQ(tdet[4], -1e20f);  // beyond an open cell
  EXPECT_EQ(block, (std::vector<int32_t>{0, 0, 0, 0, -1, 2, 0, 0}));
  unit_flush(kUnitInfo);
  const std::string line =
      " Detonating 3 CFD cells between time 0.10000E-02 and 0.30000E-02" + std::string(16, ' ');
  EXPECT_NE(text_of("kestrom.info").find(line + "\n\n"), std::string::npos);
  // At a later time a point with nothing to light does nothing.
  const double outside[3] = {50.0, 0.5, 0.5};
  init_cfd_detonation_path_(tdet.data(), eta.data(), vdet.data(), block.data(), 1, outside, 1e-3,
                            1000.0f, g.lower.data(), g.size.data(), 8, 1, 1, 2);
  EXPECT_EQ(tdet[4], -1e20f);
}

// The echo of the points, a function-given coordinate shown by its ID and
// lit at its value at the start.
TEST_F(CfdSetup, DetonationPointsEcho) {
  ig(kLogFilesFlag) = 1;
  build(deck(charged_domain() + "*FUNCTION\n7\n0.25\n" + "*CFD_DETONATION\n\"top\"\n3\n" +
             "fcn(7), 0.4, 0.5, 1e-5, 0.5, 0, 0, 0\n" +
             detonation(4, "0.5, 0.5, 0.5, 0, 0, 0, 0, 0")));
  ig(kLogFilesFlag) = 0;
  unit_flush(kUnitInfo);
  const std::string info = text_of("kestrom.info");
  const char* const echo = R"([ CFD DETONATION POINTS ]

  COMMAND ID                  3
  TITLE                       top
  xd (function ID)            7
  yd                          0.4
  zd                          0.5
  td                          0.00001
  R                           0.5
  path                        0
  pid                         0

  COMMAND ID                  4
  TITLE                      -no title-
  xd                          0.5
  yd                          0.5
  zd                          0.5
  td                          0.0
  R                           0.0
  path                        0
  pid                         0

)";
  const size_t at = info.find("[ CFD DETONATION POINTS ]");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(info.substr(at, std::strlen(echo)), echo);
  EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_rdet, 1), 0.25f);
  EXPECT_GT(db_at(slot::ip_cfd_idet, 4), 0);
}

namespace {

struct Refused {
  const char* name;
  std::string commands;
  const char* pattern;
};

}  // namespace

// Bad detonation input stops the build at its command, line and field.
TEST_F(CfdSetup, BadDetonationInputIsRefusedAtItsField) {
  const std::string d = charged_domain();
  const Refused cases[] = {
      {"function of xd", d + detonation(1, "fcn(9), 0, 0, 0, 0, 0, 0, 0"),
       "CFD_DETONATION at line 22,1(.|\n)*Invalid function ID \\(9\\)"},
      {"function of td", d + detonation(1, "0, 0, 0, fcn(9), 0, 0, 0, 0"),
       "CFD_DETONATION at line 22,4(.|\n)*Invalid function ID \\(9\\)"},
      {"activation function", d + detonation(1, "0, 0, 0, 0, 0, 0, 0, 9"),
       "CFD_DETONATION at line 22,8(.|\n)*Invalid function ID \\(9\\)"},
      {"part", d + detonation(1, "0, 0, 0, 0, 0, 0, 9, 0"),
       "CFD_DETONATION at line 22,7(.|\n)*Invalid part ID \\(9\\)"},
      {"negative radius", d + detonation(1, "0, 0, 0, 0, -1, 0, 0, 0"),
       "CFD_DETONATION at line 22,5(.|\n)*Invalid value"},
      {"path from outside", d + detonation(1, "10, 10, 10, 0, 0, 1, 0, 0"),
       "CFD_DETONATION at line 21(.|\n)*Detonation point outside explosive material"},
      {"path from air",
       domain(kUnit, 0.125) + box(1, "0, 0, 0, 0.25, 0.25, 0.25") + he(1, "TNT", 1) +
           detonation(1, "0.9, 0.9, 0.9, 0, 0, 1, 0, 0"),
       "CFD_DETONATION at line 21(.|\n)*Detonation point outside explosive material"},
      {"thick structure mode", domain(kUnit, 0.125, "0, 0, 0.125, 1, 0, 0, 0, 3"),
       "CFD_DOMAIN at line 5,8(.|\n)*Invalid value"},
  };
  for (const Refused& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_STOP_SAYING(build(deck(k.commands)), k.pattern);
  }
}
