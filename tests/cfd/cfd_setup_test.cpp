// The gas domain set-up run in-process on small decks: the grid, the records,
// the initial air, the sub-domains against known masses and energies, the
// echoes, and the faults refused at their fields.
#include "cfd/setup/cfd_setup.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "cfd/cfd_records.h"
#include "cfd_entry.h"
#include "cfd_test_support.h"
#include "database.h"
#include "globals.h"
#include "logs.h"

using namespace cfd_test;

namespace {

constexpr double kPi = std::numbers::pi;

// Sum over the cells of an array's values times a weight.
double cell_sum(slot::S k, int64_t n, double weight = 1.0) {
  double s = 0.0;
  for (int64_t c = 1; c <= n; ++c) s += db_at(k, c);
  return s * weight;
}

}  // namespace

// Counts round the extent over the size (halves away from zero, at least 1),
// the real cell size is extent / count, and reversed corners give the same grid.
TEST_F(CfdSetup, GridCountsAndCellSizes) {
  struct Case {
    const char* name;
    const char* box;
    double size;
    int32_t nx, ny, nz;
    float dx, dy, dz;
  } cases[] = {
      {"cubes", "0, 0, 0, 1, 0.5, 0.25", 0.25, 4, 2, 1, 0.25f, 0.25f, 0.25f},
      {"reversed corners", "1, 0.5, 0.25, 0, 0, 0", 0.25, 4, 2, 1, 0.25f, 0.25f, 0.25f},
      {"extent at most one size", "0, 0, 0, 2, 0.1, 0.3", 0.3, 7, 1, 1, float(2.0 / 7), 0.1f, 0.3f},
      {"halves away from zero", "0, 0, 0, 2.5, 1.4, 1.6", 1.0, 3, 1, 2, float(2.5 / 3), 1.4f, 0.8f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    reset_build();
    build(deck(domain(k.box, k.size)));
    EXPECT_EQ(idata(cfd::idata::kCellsX), k.nx);
    EXPECT_EQ(idata(cfd::idata::kCellsY), k.ny);
    EXPECT_EQ(idata(cfd::idata::kCellsZ), k.nz);
    const cfd::Grid g = cfd::domain_grid();
    EXPECT_FLOAT_EQ(g.size[0], k.dx);
    EXPECT_FLOAT_EQ(g.size[1], k.dy);
    EXPECT_FLOAT_EQ(g.size[2], k.dz);
    EXPECT_EQ(rdata(cfd::rdata::kDomainMin), 0.0f);
    EXPECT_GT(rdata(cfd::rdata::kDomainMax), 0.0f);
  }
}

// The domain records and the initial air, in SI and in mm-kg-ms.
TEST_F(CfdSetup, RecordsAndInitialAir) {
  struct Case {
    const char* units;
    double p, rho, c0, cv;
  } cases[] = {{"SI", 1e5, 1.2, 340.0, 711.14}, {"MMKGMS", 1e-4, 1.2e-9, 340.0, 711.14}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.units);
    reset_build();
    build(deck(
        domain("0, 0, 0, 1, 1, 2", 0.5, "0, 0, 0.5, 1, 1, 3, 0, 2", "1, 0, 1, 0, 1, 1", "0, 1, 7"),
        std::string("*UNIT_SYSTEM\n") + k.units + "\n"));
    EXPECT_EQ(idata(cfd::idata::kDomainId), 1);
    EXPECT_EQ(idata(cfd::idata::kGeometryUpdateInterval), 2);  // 1 is stored as 2
    EXPECT_EQ(idata(cfd::idata::kGeometryUpdateOn), 1);
    EXPECT_EQ(idata(cfd::idata::kGeometryUpdateCountdown), 1);
    EXPECT_EQ(idata(cfd::idata::kSmoothingPasses), 3);
    EXPECT_EQ(idata(cfd::idata::kThickStructureMode), 2);
    EXPECT_EQ(idata(cfd::idata::kGasMapAscii), 1);
    EXPECT_EQ(idata(cfd::idata::kBcFirst + 4), 1);
    EXPECT_FLOAT_EQ(rdata(cfd::rdata::kDeactivationTime), 1e20f);  // 0: never
    EXPECT_FLOAT_EQ(rdata(cfd::rdata::kDomainExtra2), 7.0f);
    EXPECT_FLOAT_EQ(rdata(cfd::rdata::kAmbientPressure), float(k.p));
    EXPECT_FLOAT_EQ(rdata(cfd::rdata::kAmbientDensity), float(k.rho));
    EXPECT_FLOAT_EQ(rdata(cfd::rdata::kAmbientSoundSpeed), float(k.c0));
    EXPECT_FLOAT_EQ(rdata(cfd::rdata::kAirCv), float(k.cv));
    const int64_t n = 2 * 2 * 4;
    for (int64_t c = 1; c <= n; ++c) {
      EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_pres, c), float(k.p));
      EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_enrg, c), float(2.5 * k.p));
      EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_densg, c), float(k.rho));
      EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_ohm, c), 0.4f);
      EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_cv, c), float(k.cv));
      EXPECT_EQ(db_at(slot::ip_cfd_eta, c), 0.0f);
      EXPECT_EQ(db_at(slot::ip_cfd_tdet, c), -1e20f);
    }
    // Without explosive: 0.2 h / c0.
    EXPECT_NEAR(rg(kCfdTimeStep), 0.2 * 0.5 / k.c0, 1e-9 * 0.5 / k.c0);
    for (int e = 0; e < 4; ++e) EXPECT_EQ(rg(kCfdEnergyFirst + e), 0.0);
  }
}

// Air filling other than 1 leaves the domain nearly empty.
TEST_F(CfdSetup, WithoutAirFillingTheDomainIsNearlyEmpty) {
  build(deck(domain("0, 0, 0, 1, 1, 1", 0.5, "0, 0, 0.5, 2")));
  for (int64_t c = 1; c <= 8; ++c) {
    EXPECT_EQ(db_at(slot::ip_cfd_pres, c), 0.0f);
    EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_densg, c), 1e-6f);
    EXPECT_EQ(db_at(slot::ip_cfd_ohm, c), 0.0f);
  }
}

// The wind tunnel's codes: without a second curve only x-min and x-max
// change; with one the tunnel takes all six.
TEST_F(CfdSetup, WindTunnelCodes) {
  struct Case {
    const char* tunnel;
    std::array<int32_t, 6> codes;
  } cases[] = {{"1, 0", {2, 1, 0, 2, 1, 0}}, {"1, 2", {2, 1, 1, 0, 1, 1}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.tunnel);
    reset_build();
    build(deck(domain("0, 0, 0, 1, 1, 1", 0.5, "0, 0, 0.5, 1", "1, 1, 0, 1, 1, 0") +
               "*CFD_WIND_TUNNEL\n" + k.tunnel + "\n" + curve(1) + curve(2)));
    for (int f = 0; f < 6; ++f) EXPECT_EQ(idata(cfd::idata::kBcFirst + f), k.codes[f]) << f;
    EXPECT_GT(idata(cfd::idata::kWindTunnelCurve), 0);
  }
}

// State and source records: curves by internal number, gamma - 1.
TEST_F(CfdSetup, StateAndSourceRecords) {
  build(deck(domain("0, 0, 0, 1, 1, 1", 0.5) + curve(1) + curve(2) +
             "*CFD_STATE\n5\n0.1, 0.2, 0.3, 0.4, 700, 1.4, 1, 2\n"
             "*CFD_SOURCE\n6\n0.5, 0.5, 0.5, 0.1, 800, 1.3, 2, 1\n"));
  EXPECT_EQ(idata(cfd::idata::kStateSourceCount), 2);
  EXPECT_EQ(db_at(slot::ip_cfd_ibc, 1), 5);
  EXPECT_EQ(db_at(slot::ip_cfd_ibc, 2), 1);
  EXPECT_EQ(db_at(slot::ip_cfd_ibc, 21), 6);
  EXPECT_EQ(db_at(slot::ip_cfd_ibc, 22), 2);
  EXPECT_EQ(db_at(slot::ip_cfd_ibc, 23), db_at(slot::ip_cfd_ibc, 4));
  EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_rbc, 4), 0.4f);
  EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_rbc, 5), 700.0f);
  EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_rbc, 6), 0.4f);
  EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_rbc, 26), 0.3f);
}

// A TNT sphere of radius 0.5 on cells of 0.125 (4 per radius) holds the mass
// of the sphere within 1 %; its undetonated energy is Volume e0.
TEST_F(CfdSetup, TntSphereHoldsItsMass) {
  build(deck(domain("-1, -1, -1, 1, 1, 1", 0.125) + sphere(1, 0.5) + he(1, "TNT", 1)));
  const cfd::Grid g = cfd::domain_grid();
  double mass = 0.0, volume = 0.0;
  for (int64_t c = 1; c <= g.n; ++c) {
    const double eta = db_at(slot::ip_cfd_eta, c);
    mass += eta * db_at(slot::ip_cfd_densg, c) * g.volume();
    if (eta > 0.0) volume += eta * db_at(slot::ip_cfd_densg, c) / 1630.0 * g.volume();
  }
  const double exact = 4.0 / 3.0 * kPi * 0.125 * 1630.0;
  EXPECT_NEAR(mass, exact, 0.01 * exact);
  EXPECT_NEAR(rg(kCfdEnergyFirst + 2), volume * 7e9, 1e-4 * volume * 7e9);
  EXPECT_FLOAT_EQ(rdata(cfd::rdata::kHeDensity), 1630.0f);
  EXPECT_FLOAT_EQ(rdata(cfd::rdata::kDetVelocity), 6930.0f);
  EXPECT_FLOAT_EQ(rdata(cfd::rdata::kFirstHeParameters + 6), 7e9f);
  // The explosive sets the time step: 0.2 h / D.
  EXPECT_NEAR(rg(kCfdTimeStep), 0.2 * 0.125 / 6930.0, 1e-12);
}

// A box charge whose faces lie on cell faces has fractions exactly 0 or 1.
TEST_F(CfdSetup, BoxChargeOnCellFacesIsWhole) {
  build(deck(domain("0, 0, 0, 1, 1, 1", 0.125) + box(1, "0.25, 0.25, 0.25, 0.75, 0.5, 0.625") +
             he(1, "C4", 1)));
  int64_t whole = 0;
  for (int64_t c = 1; c <= 512; ++c) {
    const float eta = db_at(slot::ip_cfd_eta, c);
    EXPECT_TRUE(eta == 0.0f || eta == 1.0f) << c << " " << eta;
    whole += eta == 1.0f;
  }
  EXPECT_EQ(whole, 4 * 2 * 3);
}

// Two sub-domains over the same cells: a later gas replaces the cell, a
// later explosive mixes in by its fraction (here 1/2 of a cell: a box face
// through the cell centres).
TEST_F(CfdSetup, OverlapsReplaceAndMix) {
  const std::string boxes = box(1, "0, 0, 0, 0.75, 1, 1") + box(2, "0, 0, 0, 1, 1, 1");
  const std::string user_gas = "*CFD_GAS\n2, 1\nUSER, 2, 0\n2.0, 1.5, 3e5, 500, 0\n0\n";
  {
    SCOPED_TRACE("gas after explosive");
    build(deck(domain("0, 0, 0, 1, 1, 1", 0.5) + boxes + he(1, "TNT", 1) + user_gas));
    for (int64_t c = 1; c <= 8; ++c) {
      EXPECT_EQ(db_at(slot::ip_cfd_eta, c), 0.0f);
      EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_densg, c), 2.0f);
      EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_ohm, c), 0.5f);
      EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_pres, c), 1.5e5f);
      EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_cv, c), 500.0f);
    }
  }
  reset_build();
  {
    SCOPED_TRACE("explosive after gas");
    const std::string he_last = "*CFD_HE\n3, 2\nTNT, 1, 0\n0\n0\n0\n";
    build(deck(domain("0, 0, 0, 1, 1, 1", 0.5) + boxes + user_gas + he_last));
    // Cell (1,1,1) whole, cell (2,1,1) half.
    for (auto [c, f] : {std::pair<int64_t, double>{1, 1.0}, {2, 0.5}}) {
      const double rho = 2.0 * (1 - f) + 1630.0 * f;
      const double omega = 0.5 * (1 - f) + 0.3 * f;
      const double e = 3e5 * (1 - f) + f * 1e5 / 0.3;
      EXPECT_NEAR(db_at(slot::ip_cfd_densg, c), rho, 1e-5 * rho);
      EXPECT_NEAR(db_at(slot::ip_cfd_ohm, c), omega, 1e-6);
      EXPECT_NEAR(db_at(slot::ip_cfd_enrg, c), e, 1e-5 * e);
      EXPECT_NEAR(db_at(slot::ip_cfd_eta, c), 1630.0 * f / rho, 1e-6);
      EXPECT_NEAR(db_at(slot::ip_cfd_pres, c), (1 - f) * 1.5e5 + f * omega * e, 1e-5 * e);
      EXPECT_NEAR(db_at(slot::ip_cfd_eoff, c), 7e9 / 1630.0, 1.0);
      EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_cv, c), 711.14f);
      EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_edet, c), 7e9f);
      EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_vdet, c), 6930.0f);
      EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_prop, c), 1630.0f);
      EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_prop, c + 8), 1e9f);
      EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_prop, c + 16), 3.712e11f);
    }
  }
}

// Two different explosives switch on path lighting, two of the same do not.
TEST_F(CfdSetup, SeveralExplosives) {
  struct Case {
    const char* second;
    bool several;
  } cases[] = {{"TNT", false}, {"C4", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.second);
    reset_build();
    build(deck(domain("0, 0, 0, 1, 1, 1", 0.5) + sphere(1, 0.2) + he(1, "TNT", 1) +
               he(2, k.second, 1)));
    EXPECT_EQ(cfd::fill_subdomains(cfd::domain_grid()), k.several);
  }
}

// The sampling count: ten per axis when the cell is smaller than the
// geometry, more for small charges, never more than 200.
TEST(CfdSampling, CountPerAxis) {
  EXPECT_EQ(cfd::sampling_count(0.1, 1.0), 10);
  EXPECT_EQ(cfd::sampling_count(1.0, 1.0), 100);
  EXPECT_EQ(cfd::sampling_count(1.0, 0.125), 200);
  EXPECT_EQ(cfd::sampling_count(1.0, 1e-30), 200);
  EXPECT_EQ(cfd::sampling_count(1.0, 0.0), 200);
}

// A part link hands the explosive to the part the geometry names.
TEST_F(CfdSetup, PartLinkFillsThePartData) {
  build(deck(domain("-1, -1, -1, 3, 3, 3", 0.5) + part_geometry(4, 1) + he_linked(1, 4)));
  auto pr = [](int k) { return db_at(slot::ip_part_rdata, k); };
  EXPECT_EQ(pr(300), 2.0);
  EXPECT_FLOAT_EQ(float(pr(301)), 1630.0f);
  EXPECT_FLOAT_EQ(float(pr(308)), 6930.0f);
  EXPECT_FLOAT_EQ(float(pr(322)), 1.0f);
  EXPECT_FLOAT_EQ(float(pr(328)), 7.0f);
}

// The same cells at 1 and 8 threads, bit for bit.
TEST_F(CfdSetup, SameBitsForAnyThreadCount) {
  std::vector<std::vector<float>> runs;
  for (int threads : {1, 8}) {
    reset_build();
    omp_set_num_threads(threads);
    build(deck(domain("-1, -1, -1, 1, 1, 1", 0.125) + sphere(1, 0.45) + he(1, "TNT", 1)));
    std::vector<float> v;
    for (slot::S k : {slot::ip_cfd_eta, slot::ip_cfd_densg, slot::ip_cfd_enrg, slot::ip_cfd_pres})
      for (int64_t c = 1; c <= 4096; ++c) v.push_back(db_at(k, c));
    runs.push_back(v);
  }
  omp_set_num_threads(omp_get_num_procs());
  ASSERT_EQ(runs[0].size(), runs[1].size());
  EXPECT_EQ(std::memcmp(runs[0].data(), runs[1].data(), runs[0].size() * sizeof(float)), 0);
}

namespace {

struct Refused {
  const char* name;
  std::string commands;
  const char* pattern;  // context line and field, then the message
};

}  // namespace

// Bad input stops the build at its command, line and field.
TEST_F(CfdSetup, BadInputIsRefusedAtItsField) {
  const std::string unit = "0, 0, 0, 1, 1, 1";
  const Refused cases[] = {
      {"entity type", domain(unit, 0.5, "3, 0, 0.5, 1"), "CFD_DOMAIN at line 5,1(.|\n)*Invalid entity type"},
      {"cell size", domain(unit, 0.0, "0, 0, 0, 1"), "line 5,3(.|\n)*Invalid cell size"},
      {"too many cells", domain(unit, 1e-4), "line 5,3(.|\n)*Too many CFD cells"},
      // 1e10 cells per axis wraps a 32-bit count.
      {"count past 32 bits", domain(unit, 1e-10), "line 5,3(.|\n)*Too many CFD cells"},
      {"flat box", domain("0, 0, 0, 1, 0, 1", 0.5), "line 6,2(.|\n)*Invalid value"},
      {"unknown part", domain(unit, 0.5, "6, 99, 0.5, 1"), "line 5,2(.|\n)*Invalid part ID"},
      {"unknown part set", domain(unit, 0.5, "7, 99, 0.5, 1"),
       "line 5,2(.|\n)*Invalid part set ID"},
      {"tunnel without curve", domain(unit, 0.5) + "*CFD_WIND_TUNNEL\n5, 0\n",
       "line 10,1(.|\n)*Invalid function ID"},
      {"tunnel second curve unknown", domain(unit, 0.5) + curve(1) + "*CFD_WIND_TUNNEL\n1, 8\n",
       "line 14,2(.|\n)*Invalid function ID"},
      {"second wind tunnel", domain(unit, 0.5) + curve(1) + "*CFD_WIND_TUNNEL\n1\n*CFD_WIND_TUNNEL\n1\n",
       "Multiple commands not allowed"},
      {"state curve", domain(unit, 0.5) + curve(1) + "*CFD_STATE\n5\n0, 0, 0, 1, 700, 1.4, 1, 9\n",
       "CFD_SOURCE at line 15,8(.|\n)*Invalid curve/function ID"},
      {"state gamma", domain(unit, 0.5) + curve(1) + "*CFD_STATE\n5\n0, 0, 0, 1, 700, 1.0, 1, 1\n",
       "line 15,6(.|\n)*Invalid value"},
      {"geometry", domain(unit, 0.5) + he(1, "TNT", 3), "CFD_HE at line 12,2(.|\n)*Invalid geometry ID"},
      {"gas type", domain(unit, 0.5) + "*CFD_GAS\n1, 1\nFOO, 0, 0\n0\n0\n",
       "CFD_GAS at line 11,1(.|\n)*Invalid gas type"},
      {"explosive type", domain(unit, 0.5) + he(1, "FOO", 0),
       "CFD_HE at line 12,1(.|\n)*Invalid high explosive type"},
      // The geometry set-up refuses the part before the link could write it.
      {"part link to unknown part", domain(unit, 0.5) + part_geometry(4, 99) + he_linked(1, 4),
       "GEOMETRY_PART(.|\n)*Invalid part ID \\(99\\)"},
  };
  for (const Refused& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_STOP_SAYING(build(deck(k.commands)), k.pattern);
  }
}

// With the particle domain coupled to the gas the geometry must be updated.
TEST_F(CfdSetup, ParticleCouplingNeedsGeometryUpdate) {
  build(deck(domain("0, 0, 0, 1, 1, 1", 0.5)));
  int32_t cells = 0, faces = 0, solids = 0, buckets = 0;
  ig(kParticleDomainCount) = 1;
  EXPECT_STOP_SAYING(init_cfd_(cells, faces, solids, buckets, 1),
                     "line 5,5(.|\n)*Geometry update is required when having CFD-SPH coupling");
}

namespace {

// The info file from the first line that starts with `from` to its end.
std::string section(const std::string& info, const std::string& from) {
  const size_t at = info.find(from);
  return at == std::string::npos ? std::string() : info.substr(at);
}

}  // namespace

// The echoes and the title table of "cfd_contact.out", byte for byte.
TEST_F(CfdSetup, EchoesAndContactTable) {
  ig(kLogFilesFlag) = 1;
  build(deck(domain("2, 2, 2, 0, 0, 0", 1.0, "100, 0, 1.0, 1, 1, 2, 1, 1", "1, 1, 1, 0, 0, 2",
                    "0.5, 0, 0") +
             box(1, "0, 0, 0, 1, 2, 2") + "*CFD_GAS\n\"air\"\n2, 1\nAIR, 1, 0\n0\n0\n" +
             he(3, "TNT", 1)));
  ig(kLogFilesFlag) = 0;
  unit_flush(kUnitInfo);
  unit_flush(163);
  const char* const echo = R"([ CFD DOMAIN ]

  COMMAND ID                  1
  TITLE                       gas
  Deactivation time           0.5
  Entity type                 ALL
  Entity ID                   0
  Cell size                   1.0
  Air filling                 yes
  Geometry update interval    2
  xsmooth                     2
  FSI blocking                yes
  Thick structure treatment   yes
  (x0,y0,z0)                  0.0000E+00  0.0000E+00  0.0000E+00
  (x1,y1,z1)                  2.0000E+00  2.0000E+00  2.0000E+00
  bc                          1 1 1 0 0 2
  Cells in x-direction        2
  Cells in y-direction        2
  Cells in z-direction        2
  Number of cells             8
  Number of elements          1
  Number of faces             6

[ CFD SUB-DOMAINS ]

  Material type               gas
  COMMAND ID                  2
  TITLE                       air
  Geometry ID                 1
  Density                     1.2
  gamma                       1.4
  e0                          2.5000E+05
  cv                          711.14
  Volume                      0.0
  Mass                        0.0
  Internal energy             0.0

  Material type               explosive
  COMMAND ID                  3
  TITLE                       he 3
  Geometry ID                 1
  Explosive type              TNT
  Density                     1630.0
  A                           3.7120E+11
  B                           3.2300E+09
  R1                          4.15
  R2                          0.95
  ohm                         0.3
  e0                          7.0000E+09
  D                           6930.0
  ea                          0.0
  ta                          0.0
  Volume                      4.0
  Mass                        6520.0
  Internal energy             2.8000E+10

)";
  EXPECT_EQ(section(text_of("kestrom.info"), "[ CFD DOMAIN ]"), echo);
  const char* const table = R"(# UNIT SYSTEM: undefined
#
#----------------------------------------------------------------------------------|--------|
#                                      title                                       |   id   |
#----------------------------------------------------------------------------------|--------|
#%block (1)                                                                                1
#
)";
  EXPECT_EQ(text_of("cfd_contact.out"), table);
  // The sub-domain brings volume (e0 + ea) (the echo above); the explosive
  // that the blocked and the partly blocked cells lose to the structure
  // leaves the undetonated energy, which is what the cells hold.
  double held = 0.0;
  for (int64_t c = 1; c <= 8; ++c)
    held += double(db_at(slot::ip_cfd_eoff, c)) * db_at(slot::ip_cfd_densg, c) *
            db_at(slot::ip_cfd_eta, c);
  EXPECT_LT(held, 4.0 * 7e9);
  EXPECT_NEAR(rg(kCfdEnergyFirst + 2), held, 1e-6 * 4.0 * 7e9);
}

// A user explosive keeps its "ea" and "ta"; the undetonated energy sums
// Volume (e0 + ea) over the explosive sub-domains.
TEST_F(CfdSetup, UndetonatedEnergyOfUserAndListedExplosives) {
  build(deck(domain("0, 0, 0, 1, 1, 1", 0.5) + box(1, "0, 0, 0, 0.5, 1, 1") +
             box(2, "0.5, 0, 0, 1, 1, 1") + he(1, "PETN", 1) +
             "*CFD_HE\n2, 2\nUSER, 2, 0\n1000, 1e11, 1e9, 4, 1, 0.3, 5e9, 7000\n2e9, 3e-6\n0\n"));
  const double half = 0.5;
  EXPECT_NEAR(rg(kCfdEnergyFirst + 2), half * 1.01e10 + half * (5e9 + 2e9), 1e3);
  EXPECT_FLOAT_EQ(rdata(cfd::rdata::kHeEa), 2e9f);
  EXPECT_FLOAT_EQ(rdata(cfd::rdata::kHeTa), 3e-6f);
  // Slice 7 holds ea per unit mass of the explosive, slice 8 ta.
  const int64_t n = 8, east = 2;
  EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_prop, east + 6 * n), 2e6f);
  EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_prop, east + 7 * n), 3e-6f);
  EXPECT_EQ(db_at(slot::ip_cfd_prop, 1 + 6 * n), 0.0f);
}

// The structure that feels the gas: elements whose box meets the closed
// domain box, with their faces in ascending order; none for entity type 0.
TEST_F(CfdSetup, CoupledElementsAndFaces) {
  struct Case {
    const char* name;
    std::string card2, box;
    int32_t elements;
    bool contact_file;
  } cases[] = {
      {"all, touching the box", "100, 0, 0.5, 1", "1, 0, 0, 2, 1, 1", 1, true},
      {"part 1", "6, 1, 0.5, 1", "-1, -1, -1, 0.5, 0.5, 0.5", 1, true},
      {"all, outside", "100, 0, 0.5, 1", "1.5, 0, 0, 2.5, 1, 1", 0, true},
      {"none", "0, 0, 0.5, 1", "0, 0, 0, 1, 1, 1", 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    reset_build();
    ig(kLogFilesFlag) = 1;
    build(deck(domain(k.box, 0.5, k.card2)));
    ig(kLogFilesFlag) = 0;
    EXPECT_EQ(idata(cfd::idata::kCoupledElementCount), k.elements);
    EXPECT_EQ(idata(cfd::idata::kCoupledFaceCount), 6 * k.elements);
    EXPECT_EQ(db_at(slot::ip_cfd_cont_plist, 1), k.contact_file ? 1 : 0);
    EXPECT_EQ(std::filesystem::exists(folder_ / "cfd_contact.out"), k.contact_file);
    if (k.elements == 0) continue;
    EXPECT_EQ(db_at(slot::ip_cfd_solid, 1), 1);
    EXPECT_EQ(db_at(slot::ip_cfd_solid, 2), 2);  // a linear hexahedron
    for (int64_t f = 2; f <= 6; ++f)
      EXPECT_LT(db_at(slot::ip_cfd_face, f - 1), db_at(slot::ip_cfd_face, f));
  }
}
