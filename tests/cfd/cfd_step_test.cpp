// The stages of the gas step one at a time on small grids filled by the
// set-up: the edge cases of each stage as tables, the faults it refuses and
// the mends (released energy of a lighting, the work the density floor keeps,
// buffers released without blocking, an emptied cell left at rest).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "cfd_step_support.h"
#include "support/scratch_run.h"

using namespace cfd_test;

namespace {

// A grid of nx x ny x nz cells of size 1 m in SI, filled with air (or left
// nearly empty), with the six boundary codes.
std::string cells_deck(int nx, int ny, int nz, const std::string& codes = "1, 1, 1, 1, 1, 1",
                       const std::string& more = "", int air = 1) {
  std::ostringstream box, card2;
  box << "0, 0, 0, " << nx << ", " << ny << ", " << nz;
  card2 << "0, 0, 1, " << air;
  return deck(domain(box.str(), 1.0, card2.str(), codes) + more, "*UNIT_SYSTEM\nSI\n");
}

// A curve of constant value.
std::string constant_curve(int id, double value) {
  std::ostringstream s;
  s.precision(12);
  s << "*CURVE\n" << id << "\n0.0, " << value << "\n10.0, " << value << "\n";
  return s.str();
}

constexpr float kAmbientP = 1e5f, kAirRho = 1.2f, kAirE = 2.5e5f;

}  // namespace

// ---- Face density ratios -------------------------------------------------------------

// Three cells along x; the ratios of one cell after the stage.
TEST_F(CfdStep, FaceRatios) {
  struct Case {
    const char* name;
    float rho[3];
    int32_t codes[3];
    int cell;
    float expected[6];  // x-, x+, y-, y+, z-, z+
  } cases[] = {
      {"uniform density", {1, 1, 1}, {0, 0, 0}, 1, {1, 1, 1, 1, 1, 1}},
      {"jump 1, 1, 2", {1, 1, 2}, {0, 0, 0}, 1, {1, 1.25f, 1, 1, 1, 1}},
      {"empty among empty cells", {0, 0, 0}, {0, 0, 0}, 1, {1, 1, 1, 1, 1, 1}},
      // 0/0 and x/0 give 5; only the faces along the gradient keep it.
      {"empty beside gas", {1, 0, 0}, {0, 0, 0}, 1, {5, 5, 1, 1, 1, 1}},
      {"blocked cell", {1, 1, 1}, {0, 2, 0}, 1, {0, 0, 0, 0, 0, 0}},
      {"open cell beside a blocked one", {1, 1, 1}, {0, 2, 0}, 0, {1, 1, 1, 1, 1, 1}},
      // Boundary faces see the cell itself, which is partly blocked.
      {"partly blocked beside blocked", {1, 1, 1}, {1, 2, 0}, 0, {0, 0, 0, 0, 0, 0}},
      {"partly blocked beside open", {1, 1, 1}, {0, 1, 0}, 1, {1, 1, 0, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    reset_build();
    build_gas(cells_deck(3, 1, 1));
    for (int c = 0; c < 3; ++c) at(slot::ip_cfd_densg, c) = k.rho[c], code(c) = k.codes[c];
    ratios();
    for (int f = 0; f < 6; ++f) EXPECT_EQ(at(slot::ip_cfd_sf, k.cell, 6, f), k.expected[f]) << f;
  }
}

// ---- Velocity update ------------------------------------------------------------------

// Gas at rest at the ambient pressure behind open faces stays exactly at rest
// through whole steps, and the gas step is h / (2 c) with c of the air.
TEST_F(CfdStep, AirAtRestBehindOpenFacesStaysAtRest) {
  build_gas(cells_deck(3, 3, 3, "0, 0, 0, 0, 0, 0"));
  for (int s = 0; s < 5; ++s) step(1e-4);
  for (int64_t c = 0; c < grid.n; ++c) {
    for (int d = 0; d < 3; ++d) EXPECT_EQ(at(slot::ip_cfd_velo, c, 4, d), 0.0f);
    EXPECT_EQ(at(slot::ip_cfd_densg, c), kAirRho);
    EXPECT_EQ(at(slot::ip_cfd_pres, c), kAmbientP);
    EXPECT_EQ(at(slot::ip_cfd_enrg, c), kAirE);
  }
  const double c_air = std::sqrt(1.4 * 0.4 * 2.5e5 / 1.2);
  EXPECT_NEAR(c_air, 341.57, 0.01);
  EXPECT_NEAR(rg(kCfdTimeStep), 1.0 / (2.0 * c_air), 1e-6 / c_air);
  EXPECT_NEAR(rdata(cfd::rdata::kMaxSoundSpeed), c_air, 1e-3);
}

TEST_F(CfdStep, VelocityUpdate) {
  const float a = 1e-4f;
  {
    SCOPED_TRACE("blocked cell stops, a cell without gas keeps its velocity");
    build_gas(cells_deck(3, 1, 1));
    code(0) = 2;
    at(slot::ip_cfd_ohm, 2) = 0.0f;
    for (int c = 0; c < 3; ++c) at(slot::ip_cfd_velo, c, 4, 0) = 7.0f;
    velocity(a);
    EXPECT_EQ(at(slot::ip_cfd_velo, 0, 4, 0), 0.0f);
    EXPECT_EQ(at(slot::ip_cfd_velo, 2, 4, 0), 7.0f);
  }
  {
    SCOPED_TRACE("a blocked neighbour is a wall");
    reset_build();
    build_gas(cells_deck(3, 1, 1));
    code(2) = 2;
    at(slot::ip_cfd_pres, 2) = 1e9f;
    velocity(a);
    EXPECT_EQ(at(slot::ip_cfd_velo, 1, 4, 0), 0.0f);
  }
  {
    SCOPED_TRACE("open x- face: characteristic pressure, then 0.99");
    reset_build();
    build_gas(cells_deck(3, 1, 1, "0, 1, 1, 1, 1, 1"));
    for (int c = 0; c < 3; ++c) at(slot::ip_cfd_velo, c, 4, 0) = 10.0f;
    velocity(a);
    const float z = 0.5f * std::sqrt(1.4f * 0.4f * kAirE * kAirRho);
    const float u = (10.0f + a * (-z * 10.0f) * 0.5f / kAirRho) * 0.99f;
    EXPECT_FLOAT_EQ(at(slot::ip_cfd_velo, 0, 4, 0), u);
    EXPECT_EQ(at(slot::ip_cfd_velo, 1, 4, 0), 10.0f);  // closed elsewhere: no gradient
  }
  {
    // The floor: density 1e-6 between cells of density 1 accelerates as
    // 0.02; the work that the floor keeps from its velocity becomes heat.
    SCOPED_TRACE("nearly empty cell");
    reset_build();
    build_gas(cells_deck(3, 1, 1));
    at(slot::ip_cfd_densg, 0) = at(slot::ip_cfd_densg, 2) = 1.0f;
    at(slot::ip_cfd_densg, 1) = 1e-6f;
    at(slot::ip_cfd_pres, 0) = 2e5f;
    const float e0 = at(slot::ip_cfd_enrg, 1);
    velocity(a);
    const float du = a * (2e5f - 1e5f) * 0.5f / 0.02f;
    EXPECT_FLOAT_EQ(at(slot::ip_cfd_velo, 1, 4, 0), du);
    EXPECT_NEAR(at(slot::ip_cfd_enrg, 1) - e0, (0.02 - 1e-6) * du * du, 1e-3 * 0.02 * du * du);
    EXPECT_EQ(at(slot::ip_cfd_enrg, 0), kAirE);  // no floor, no heat
  }
}

// ---- Compression ---------------------------------------------------------------------

TEST_F(CfdStep, Compression) {
  const float a = 1e-4f;
  {
    SCOPED_TRACE("gas at rest");
    build_gas(cells_deck(3, 2, 2));
    compression(a);
    for (int64_t c = 0; c < grid.n; ++c) {
      EXPECT_EQ(at(slot::ip_cfd_rate, c), 0.0f);
      EXPECT_EQ(at(slot::ip_cfd_densg, c), kAirRho);
      EXPECT_EQ(at(slot::ip_cfd_enrg, c), kAirE);
    }
    EXPECT_EQ(rg(kCfdTimeStep), 1e5);
  }
  {
    // The boundary sees the mirror image: +-u/dx at the ends, 0 inside.
    SCOPED_TRACE("uniform flow in a closed box");
    reset_build();
    build_gas(cells_deck(4, 1, 1));
    for (int c = 0; c < 4; ++c) at(slot::ip_cfd_velo, c, 4, 0) = 10.0f;
    compression(a);
    const float expected[4] = {10.0f, 0.0f, 0.0f, -10.0f};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(at(slot::ip_cfd_rate, c), expected[c]) << c;
    EXPECT_FLOAT_EQ(rg(kCfdTimeStep), 0.01);
  }
  {
    SCOPED_TRACE("a column of 1 x 1 x n cells: only the z part");
    reset_build();
    build_gas(cells_deck(1, 1, 3));
    for (int c = 0; c < 3; ++c)
      at(slot::ip_cfd_velo, c, 4, 0) = 5.0f, at(slot::ip_cfd_velo, c, 4, 2) = 4.0f;
    compression(a);
    EXPECT_EQ(at(slot::ip_cfd_rate, 0), 4.0f);
    EXPECT_EQ(at(slot::ip_cfd_rate, 1), 0.0f);
  }
  {
    SCOPED_TRACE("a strong expansion floors the energy at 0");
    reset_build();
    build_gas(cells_deck(3, 1, 1));
    at(slot::ip_cfd_velo, 0, 4, 0) = -2e4f;
    at(slot::ip_cfd_velo, 2, 4, 0) = 2e4f;
    compression(0.9f * a);
    EXPECT_FLOAT_EQ(at(slot::ip_cfd_rate, 1) * 0.9f * a, 1.8f);
    EXPECT_EQ(at(slot::ip_cfd_enrg, 1), 0.0f);
  }
}

// A pending lighting time is passed strictly; the lit cell sets free the
// detonation energy it holds (eoff times its explosive mass), and the
// undetonated energy drops by as much: not a whole cell's e0 for a partly
// filled cell, nothing for an air cell that carries a lighting time.
TEST_F(CfdStep, LightingReleasesWhatTheCellHolds) {
  const float e0 = 7e9f, rho_he = 1630.0f;
  struct Case {
    const char* name;
    float fraction;  // of the cell filled with explosive
  } cases[] = {{"whole cell", 1.0f}, {"half cell", 0.5f}, {"air beside the charge", 0.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    reset_build();
    build_gas(cells_deck(1, 1, 1));
    db_at(slot::ip_cfd_rdata, cfd::rdata::kHeE0) = e0;  // the last explosive's e0
    const float rho = kAirRho * (1.0f - k.fraction) + rho_he * k.fraction;
    at(slot::ip_cfd_densg, 0) = rho;
    at(slot::ip_cfd_eta, 0) = rho_he * k.fraction / rho;
    at(slot::ip_cfd_eoff, 0) = k.fraction > 0.0f ? e0 / rho_he : 0.0f;
    at(slot::ip_cfd_tdet, 0) = 2e-3f;
    rg(kCfdEnergyFirst + 2) = 1e10;
    const float e_before = at(slot::ip_cfd_enrg, 0);
    rg(kCurrentTime) = double(2e-3f);
    compression(1e-5f);
    EXPECT_EQ(at(slot::ip_cfd_tdet, 0), 2e-3f);  // t = t_d: not yet
    rg(kCurrentTime) = 2.5e-3;
    compression(1e-5f);
    EXPECT_EQ(at(slot::ip_cfd_tdet, 0), -1.0f);
    EXPECT_EQ(at(slot::ip_cfd_eoff, 0), 0.0f);
    const double released = double(e0) * k.fraction;
    EXPECT_NEAR(at(slot::ip_cfd_enrg, 0) - e_before, released, 1e-6 * e0 + 1.0);
    EXPECT_NEAR(1e10 - rg(kCfdEnergyFirst + 2), released, 1e-6 * e0 + 1.0);
  }
}

// ---- Transport and equation of state ------------------------------------------------

// TNT products at relative volumes 1 and 2.
TEST_F(CfdStep, JwlPressureOfTntProducts) {
  const float a = 3.712e11f, b = 3.23e9f, r1 = 4.15f, r2 = 0.95f, omega = 0.3f, e0 = 7e9f;
  // The law in double, and the known values to the digits they are quoted with.
  auto jwl = [&](double v, double e) {
    return omega * e + a * (1 - omega / (r1 * v)) * std::exp(-r1 * v) +
           b * (1 - omega / (r2 * v)) * std::exp(-r2 * v);
  };
  struct Case {
    float v, e, gigapascal;
  } cases[] = {{1.0f, e0, 8.383f}, {2.0f, 0.5f * e0, 1.546f}};
  for (const Case& k : cases) {
    const cfd::step::PressureAndSound s =
        cfd::step::jwl_state(omega, k.e, 1630.0f / k.v, 1.0f, k.v, a, b, r1, r2);
    EXPECT_NEAR(s.p, jwl(k.v, k.e), 1e-4 * jwl(k.v, k.e)) << k.v;
    EXPECT_NEAR(s.p / 1e9, k.gigapascal, 5e-4) << k.v;
    EXPECT_GT(s.c2, 0.0f);
  }
  // The stage applies it to a lit products cell of a TNT domain.
  build_gas(cells_deck(1, 1, 1, "1, 1, 1, 1, 1, 1",
                       sphere(1, 5.0, "0.5, 0.5, 0.5") + "*CFD_HE\n1, 2\nTNT, 1, 0\n0\n0\n0\n"));
  at(slot::ip_cfd_ohm, 0) = omega;
  at(slot::ip_cfd_eta, 0) = 1.0f;
  at(slot::ip_cfd_densg, 0) = 1630.0f;
  at(slot::ip_cfd_enrg, 0) = e0;
  at(slot::ip_cfd_pres, 0) = 0.0f;
  at(slot::ip_cfd_tdet, 0) = -1.0f;
  at(slot::ip_cfd_eoff, 0) = 0.0f;  // lit: nothing left to release
  compression(1e-7f);
  advection(1e-7f);
  EXPECT_NEAR(at(slot::ip_cfd_pres, 0) / 1e9, 8.383, 1e-4 * 8.383);
}

TEST_F(CfdStep, TransportEdgeCases) {
  const float a = 1e-4f;
  {
    // The set-up fills no air: every cell holds no gas.
    SCOPED_TRACE("a cell without gas is vacuum");
    build_gas(cells_deck(2, 1, 1, "1, 1, 1, 1, 1, 1", "", 0));
    at(slot::ip_cfd_ohm, 1) = 0.4f, at(slot::ip_cfd_enrg, 1) = kAirE,
                         at(slot::ip_cfd_densg, 1) = kAirRho, at(slot::ip_cfd_pres, 1) = kAmbientP;
    ratios();
    compression(a);
    advection(a);
    EXPECT_EQ(at(slot::ip_cfd_pres, 0), 0.0f);
    EXPECT_EQ(at(slot::ip_cfd_enrg, 0), 0.0f);
    EXPECT_EQ(at(slot::ip_cfd_densg, 0), kAirRho / 1.3f * 1e-6f);
  }
  {
    // Mend: a cell whose mass is gone does not divide its momentum by 0.
    SCOPED_TRACE("an emptied cell stays at rest");
    reset_build();
    build_gas(cells_deck(2, 1, 1));
    at(slot::ip_cfd_densg, 0) = 0.0f;
    ratios();
    compression(a);
    at(slot::ip_cfd_velo, 0, 4, 1) = 3.0f;
    advection(a);
    for (int d = 0; d < 3; ++d) EXPECT_EQ(at(slot::ip_cfd_velo, 0, 4, d), 0.0f);
    EXPECT_EQ(at(slot::ip_cfd_densg, 0), kAirRho / 1.3f * 1e-6f);
    EXPECT_EQ(at(slot::ip_cfd_enrg, 0), 0.0f);
    EXPECT_EQ(at(slot::ip_cfd_pres, 0), 0.0f);
  }
  {
    // Even a lighting time that is never reached keeps the factor 0.2 and
    // the detonation velocity as the sound speed.
    SCOPED_TRACE("pending lighting");
    reset_build();
    build_gas(cells_deck(2, 1, 1));
    db_at(slot::ip_cfd_rdata, cfd::rdata::kDetVelocity) = 6930.0f;
    at(slot::ip_cfd_tdet, 1) = 1e20f;
    ratios();
    compression(a);
    advection(a);
    EXPECT_FLOAT_EQ(rdata(cfd::rdata::kMaxSoundSpeed), 6930.0f);
    EXPECT_FLOAT_EQ(rg(kCfdTimeStep), 0.2f / (2.0f * 6930.0f));
  }
  {
    // Open x faces: each end cell exchanges gas with itself; the boundary
    // energy flux is (rho u^2 / 2 + E) times the volume out, minus in.
    SCOPED_TRACE("uniform flow through open x faces");
    reset_build();
    build_gas(cells_deck(4, 1, 1, "0, 1, 1, 0, 1, 1"));
    const float u = 10.0f, rho_out = 2.4f;
    for (int c = 0; c < 4; ++c) at(slot::ip_cfd_velo, c, 4, 0) = u;
    at(slot::ip_cfd_densg, 2) = at(slot::ip_cfd_densg, 3) = rho_out;
    const double mass0 = gas_mass();
    rg(kCfdEnergyFirst + 3) = 0.0;
    ratios();
    compression(a);
    // The compressed state that the transport reads.
    const double rho_in_c = at(slot::ip_cfd_densg, 0), rho_out_c = at(slot::ip_cfd_densg, 3);
    const double e_in = at(slot::ip_cfd_enrg, 0), e_out = at(slot::ip_cfd_enrg, 3);
    advection(a);
    const double q = u * a;
    EXPECT_NEAR(rg(kCfdEnergyFirst + 3),
                (0.5 * rho_out_c * u * u + e_out) * q - (0.5 * rho_in_c * u * u + e_in) * q,
                1e-5 * e_out * q);
    EXPECT_NEAR(gas_mass() - mass0, -(rho_out_c - rho_in_c) * q, 1e-6);
  }
}

// ---- Buffers and the emptying of blocked cells -------------------------------------

TEST_F(CfdStep, BufferedRelease) {
  build_gas(cells_deck(3, 1, 1));
  // No blocking: the buffers reach the gas all the same.
  ASSERT_EQ(idata(cfd::idata::kGeometryUpdateOn), 0);
  at(slot::ip_cfd_enrg, 0) = 100.0f, at(slot::ip_cfd_ebuf, 0) = 1000.0f;
  at(slot::ip_cfd_enrg, 1) = 100.0f, at(slot::ip_cfd_ebuf, 1) = -1.0f;
  at(slot::ip_cfd_dbuf, 2) = std::numeric_limits<float>::quiet_NaN();
  buffers();
  EXPECT_FLOAT_EQ(at(slot::ip_cfd_enrg, 0), 105.0f);
  EXPECT_FLOAT_EQ(at(slot::ip_cfd_ebuf, 0), 995.0f);
  EXPECT_FLOAT_EQ(at(slot::ip_cfd_enrg, 1), 99.0f);
  EXPECT_EQ(at(slot::ip_cfd_ebuf, 1), 0.0f);
  EXPECT_EQ(at(slot::ip_cfd_dbuf, 2), 0.0f);
  EXPECT_EQ(at(slot::ip_cfd_densg, 2), kAirRho);
  buffers();
  EXPECT_FLOAT_EQ(at(slot::ip_cfd_enrg, 0), 110.25f);
  // Released gas enters at rest: the cell's momentum stays and the merge's
  // kinetic energy becomes internal energy.
  at(slot::ip_cfd_velo, 1, 4, 0) = 20.0f, at(slot::ip_cfd_velo, 1, 4, 1) = -10.0f;
  at(slot::ip_cfd_dbuf, 1) = 0.01f, at(slot::ip_cfd_ebuf, 1) = 0.0f;
  const float e1 = at(slot::ip_cfd_enrg, 1), rho1 = at(slot::ip_cfd_densg, 1);
  buffers();
  const float rho2 = at(slot::ip_cfd_densg, 1);
  EXPECT_FLOAT_EQ(rho2, rho1 + std::min(0.01f, 0.05f * rho1));
  EXPECT_FLOAT_EQ(rho2 * at(slot::ip_cfd_velo, 1, 4, 0), rho1 * 20.0f);
  EXPECT_FLOAT_EQ(rho2 * at(slot::ip_cfd_velo, 1, 4, 1), rho1 * -10.0f);
  EXPECT_FLOAT_EQ(at(slot::ip_cfd_enrg, 1), e1 + 0.5f * rho1 * 500.0f * (1.0f - rho1 / rho2));
}

TEST_F(CfdStep, BlockedCellsEmptyIntoTheirOpenNeighbours) {
  auto blocking = [&] {
    db_at(slot::ip_cfd_idata, cfd::idata::kGeometryUpdateOn) = 1;
    db_at(slot::ip_cfd_idata, cfd::idata::kGeometryUpdateInterval) = 2;
  };
  const float vacuum = kAirRho / 1.3f * 1e-6f;
  {
    SCOPED_TRACE("two open neighbours");
    build_gas(cells_deck(3, 1, 1));
    blocking();
    code(1) = 2;
    at(slot::ip_cfd_enrg, 1) = 100.0f, at(slot::ip_cfd_ebuf, 1) = 20.0f;
    at(slot::ip_cfd_densg, 1) = 1.0f;
    // Neighbours without energy or density release nothing yet.
    for (int c : {0, 2}) at(slot::ip_cfd_enrg, c) = at(slot::ip_cfd_densg, c) = 0.0f;
    buffers();
    for (int c : {0, 2}) {
      EXPECT_FLOAT_EQ(at(slot::ip_cfd_ebuf, c), 60.0f);
      EXPECT_FLOAT_EQ(at(slot::ip_cfd_dbuf, c), 0.5f);
    }
    EXPECT_EQ(at(slot::ip_cfd_enrg, 1), 0.0f);
    EXPECT_EQ(at(slot::ip_cfd_ebuf, 1), 0.0f);
    EXPECT_EQ(at(slot::ip_cfd_pres, 1), 0.0f);
    EXPECT_EQ(at(slot::ip_cfd_densg, 1), vacuum);
  }
  {
    // The open cell between two blocked cells takes both whole shares (one
    // open neighbour each), added in ascending cell number.
    SCOPED_TRACE("blocked cells on both sides");
    reset_build();
    build_gas(cells_deck(3, 1, 1));
    blocking();
    code(0) = code(2) = 2;
    at(slot::ip_cfd_enrg, 0) = 100.0f, at(slot::ip_cfd_enrg, 2) = 40.0f;
    at(slot::ip_cfd_enrg, 1) = 0.0f, at(slot::ip_cfd_densg, 1) = 0.0f;
    at(slot::ip_cfd_ebuf, 1) = 0.1f;
    buffers();
    EXPECT_EQ(at(slot::ip_cfd_ebuf, 1), (0.1f + 100.0f) + 40.0f);
    EXPECT_EQ(at(slot::ip_cfd_dbuf, 1), 2.0f * kAirRho);
  }
  {
    SCOPED_TRACE("a blocked cell without energy keeps its gas");
    reset_build();
    build_gas(cells_deck(3, 1, 1));
    blocking();
    code(1) = 2;
    at(slot::ip_cfd_enrg, 1) = 0.0f;
    buffers();
    EXPECT_EQ(at(slot::ip_cfd_densg, 1), kAirRho);
    EXPECT_EQ(at(slot::ip_cfd_ebuf, 0), 0.0f);
  }
  {
    SCOPED_TRACE("a blocked cell among blocked cells loses its gas");
    reset_build();
    build_gas(cells_deck(2, 1, 1));
    blocking();
    code(0) = code(1) = 2;
    buffers();
    for (int c = 0; c < 2; ++c) {
      EXPECT_EQ(at(slot::ip_cfd_densg, c), vacuum);
      EXPECT_EQ(at(slot::ip_cfd_ebuf, c), 0.0f);
    }
  }
}

// ---- Pressure diffusion ---------------------------------------------------------------

TEST_F(CfdStep, PressureDiffusion) {
  struct Case {
    const char* name;
    float p[2], rho[2];
    int impulse;
    float coefficient;  // expected G; 0: no exchange
  } cases[] = {
      {"equal pressures", {1e5f, 1e5f}, {2.0f, 1.0f}, 0, 0.0f},
      {"density against the pressure", {2e5f, 1e5f}, {1.0f, 2.0f}, 0, 0.0f},
      {"both pressures 0", {0.0f, 0.0f}, {2.0f, 1.0f}, 0, 0.0f},
      {"down the pressure", {2e5f, 1e5f}, {2.0f, 1.0f}, 0, 0.01f},
      {"impulse output on", {2e5f, 1e5f}, {2.0f, 1.0f}, 1, 0.1f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    reset_build();
    build_gas(cells_deck(2, 1, 1));
    db_at(slot::ip_cfd_idata, cfd::idata::kImpulseOutputOn) = k.impulse;
    for (int c = 0; c < 2; ++c)
      at(slot::ip_cfd_pres, c) = k.p[c], at(slot::ip_cfd_densg, c) = k.rho[c];
    at(slot::ip_cfd_enrg, 0) = 5e5f;
    diffusion(1.0f);  // 0.2 c0 a / h is far above the cap
    const float w = k.coefficient * std::fabs(k.p[0] - k.p[1]) /
                    (std::fabs(k.p[0]) + std::fabs(k.p[1]) + (k.coefficient == 0.0f));
    EXPECT_FLOAT_EQ(at(slot::ip_cfd_densg, 0), k.rho[0] - w * k.rho[0]);
    EXPECT_FLOAT_EQ(at(slot::ip_cfd_densg, 1), k.rho[1] + w * k.rho[0]);
    EXPECT_FLOAT_EQ(at(slot::ip_cfd_enrg, 0) + at(slot::ip_cfd_enrg, 1), 5e5f + kAirE);
  }
}

// The gas moved down the pressure takes its giver's velocity: momentum and
// total energy of the pair stay, the taker's velocity is the mass-weighted
// mean, and the merge's kinetic energy loss becomes internal energy.
TEST_F(CfdStep, DiffusionCarriesMomentum) {
  struct Case {
    const char* name;
    float u[2];  // x velocities of the giver (cell 0) and the taker
  } cases[] = {{"moving giver", {10.0f, 0.0f}},
               {"moving taker", {0.0f, -20.0f}},
               {"both moving", {30.0f, -20.0f}},
               {"one velocity", {15.0f, 15.0f}}};
  const float p[2] = {2e5f, 1e5f}, rho[2] = {2.0f, 1.0f};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    reset_build();
    build_gas(cells_deck(2, 1, 1));
    double momentum = 0.0, energy = 0.0;
    for (int c = 0; c < 2; ++c) {
      at(slot::ip_cfd_pres, c) = p[c], at(slot::ip_cfd_densg, c) = rho[c];
      at(slot::ip_cfd_enrg, c) = p[c] / 0.4f;
      at(slot::ip_cfd_velo, c, 4, 0) = k.u[c];
      momentum += double(rho[c]) * k.u[c];
      energy += p[c] / 0.4 + 0.5 * double(rho[c]) * k.u[c] * k.u[c];
    }
    diffusion(1.0f);
    const float w = 0.01f * 1e5f / 3e5f, moved = w * rho[0];
    double momentum1 = 0.0, energy1 = 0.0;
    for (int c = 0; c < 2; ++c) {
      const double r = at(slot::ip_cfd_densg, c), u = at(slot::ip_cfd_velo, c, 4, 0);
      momentum1 += r * u;
      energy1 += at(slot::ip_cfd_enrg, c) + 0.5 * r * u * u;
    }
    EXPECT_NEAR(momentum1, momentum, 1e-6 * (1.0 + std::fabs(momentum)));
    EXPECT_NEAR(energy1, energy, 1e-6 * energy);
    EXPECT_FLOAT_EQ(at(slot::ip_cfd_velo, 0, 4, 0), k.u[0]);
    EXPECT_FLOAT_EQ(at(slot::ip_cfd_velo, 1, 4, 0),
                    (rho[1] * k.u[1] + moved * k.u[0]) / (rho[1] + moved));
    const float loss = 0.5f * rho[1] * moved / (rho[1] + moved) * (k.u[0] - k.u[1]) * (k.u[0] - k.u[1]);
    EXPECT_NEAR(at(slot::ip_cfd_enrg, 1), 1e5f / 0.4f + w * 2e5f / 0.4f + loss, 0.05);
  }
}

// ---- State and source regions, wind tunnel -----------------------------------------

TEST_F(CfdStep, StateRegionSetsTheGasAndBuffersItsEnergy) {
  build_gas(cells_deck(3, 3, 3, "1, 1, 1, 1, 1, 1",
                       constant_curve(1, 1.2) + constant_curve(2, 1e5) +
                           "*CFD_STATE\n5\n1.5, 1.5, 1.5, 0.4, 700, 1.4, 1, 2\n"));
  const int64_t middle = grid.at(2, 2, 2);
  at(slot::ip_cfd_densg, middle) = 3.0f, at(slot::ip_cfd_pres, middle) = 7e5f;
  regions();
  EXPECT_FLOAT_EQ(at(slot::ip_cfd_densg, middle), 1.2f);
  EXPECT_FLOAT_EQ(at(slot::ip_cfd_pres, middle), 1e5f);
  EXPECT_FLOAT_EQ(at(slot::ip_cfd_ohm, middle), 0.4f);
  EXPECT_EQ(at(slot::ip_cfd_ebuf, middle), 0.0f);                // 1e5 / 0.4 - 2.5e5
  EXPECT_EQ(at(slot::ip_cfd_densg, grid.at(1, 2, 2)), kAirRho);  // radius below a cell
}

TEST_F(CfdStep, SourceRegionInjectsAtItsRates) {
  // 2 kg/s and 1e6 W of a gas with gamma 1.2 into the eight cells about the
  // centre of a 4^3 grid.
  build_gas(cells_deck(4, 4, 4, "1, 1, 1, 1, 1, 1",
                       constant_curve(1, 2.0) + constant_curve(2, 1e6) +
                           "*CFD_SOURCE\n6\n2, 2, 2, 0.9, 800, 1.2, 1, 2\n"));
  const int64_t cell = grid.at(2, 2, 2);
  at(slot::ip_cfd_densg, grid.at(3, 3, 3)) = 0.0f;
  regions();  // first call at t = 0
  EXPECT_EQ(at(slot::ip_cfd_densg, cell), kAirRho);
  EXPECT_EQ(at(slot::ip_cfd_enrg, cell), kAirE);
  rg(kCurrentTime) = 0.5;
  regions();
  const float drho = 1.0f / 8.0f;
  EXPECT_FLOAT_EQ(at(slot::ip_cfd_densg, cell), kAirRho + drho);
  EXPECT_FLOAT_EQ(at(slot::ip_cfd_enrg, cell), kAirE + 5e5f / 8.0f);
  EXPECT_FLOAT_EQ(at(slot::ip_cfd_ohm, cell), (0.2f * drho + 0.4f * kAirRho) / (kAirRho + drho));
  // A cell without gas takes the region's gas.
  EXPECT_FLOAT_EQ(at(slot::ip_cfd_ohm, grid.at(3, 3, 3)), 0.2f);
  EXPECT_FLOAT_EQ(at(slot::ip_cfd_cv, grid.at(3, 3, 3)), 800.0f);
  EXPECT_EQ(at(slot::ip_cfd_densg, grid.at(1, 1, 1)), kAirRho);
}

TEST_F(CfdStep, WindTunnel) {
  {
    SCOPED_TRACE("curve 2 of 2.5e5 Pa gives the reference air");
    build_gas(cells_deck(
        4, 1, 1, "0, 0, 0, 0, 0, 0",
        constant_curve(1, 30.0) + constant_curve(2, 2.5e5) + "*CFD_WIND_TUNNEL\n1, 2\n"));
    at(slot::ip_cfd_densg, 0) = 9.0f;
    at(slot::ip_cfd_velo, 2, 4, 0) = 3.0f;
    tunnel();
    for (int c : {0, 1}) {
      EXPECT_FLOAT_EQ(at(slot::ip_cfd_densg, c), 1.2f);
      EXPECT_FLOAT_EQ(at(slot::ip_cfd_pres, c), 1e5f);
      EXPECT_FLOAT_EQ(at(slot::ip_cfd_enrg, c), 2.5e5f);
      EXPECT_EQ(at(slot::ip_cfd_velo, c, 4, 0), 30.0f);
    }
    EXPECT_EQ(at(slot::ip_cfd_velo, 2, 4, 0), 3.0f);  // the free gas is not shifted
  }
  {
    SCOPED_TRACE("without curve 2 the free gas follows the inflow speed");
    reset_build();
    build_gas(cells_deck(5, 1, 1, "0, 0, 0, 0, 0, 0",
                         constant_curve(1, 30.0) + "*CFD_WIND_TUNNEL\n1, 0\n"));
    code(3) = 1;  // only open cells follow
    tunnel();
    EXPECT_EQ(at(slot::ip_cfd_velo, 2, 4, 0), 30.0f);
    EXPECT_EQ(at(slot::ip_cfd_velo, 3, 4, 0), 0.0f);
    EXPECT_EQ(at(slot::ip_cfd_velo, 4, 4, 0), 30.0f);  // layer nx
    at(slot::ip_cfd_velo, 2, 4, 0) = 12.0f;
    tunnel();
    EXPECT_EQ(at(slot::ip_cfd_velo, 2, 4, 0), 12.0f);  // a constant inflow shifts nothing
    EXPECT_FLOAT_EQ(rdata(cfd::rdata::kTunnelInflowSpeed), 30.0f);
  }
}

// A whole step on the CPU applies the tunnel after the regions.
TEST_F(CfdStep, CpuStepDrivesTheWindTunnel) {
  build_gas(cells_deck(6, 1, 1, "0, 0, 0, 0, 0, 0",
                       constant_curve(1, 30.0) + "*CFD_WIND_TUNNEL\n1, 0\n"));
  step(1e-5);
  EXPECT_EQ(at(slot::ip_cfd_velo, 0, 4, 0), 30.0f);
  EXPECT_EQ(at(slot::ip_cfd_velo, 5, 4, 0), 30.0f);
}

// ---- Faults --------------------------------------------------------------------------

// A pressure out of range and a cell compressed to nothing stop the run with a
// numbered message against the domain that names the cell.
TEST_F(CfdStep, FaultsStopTheRunNamingTheCell) {
  build_gas(cells_deck(3, 1, 1));
  at(slot::ip_cfd_enrg, 2) = 1e12f;  // p = 4e11
  ratios();
  compression(1e-6f);
  EXPECT_STOP_SAYING(advection(1e-6f),
                     "CFD_DOMAIN(.|\n)*Invalid value(.|\n)*Gas cell \\(3, 1, 1\\)(.|\n)*pressure");
  reset_build();
  build_gas(cells_deck(3, 1, 1));
  at(slot::ip_cfd_velo, 0, 4, 0) = 1e3f;
  at(slot::ip_cfd_velo, 2, 4, 0) = -1e3f;
  EXPECT_STOP_SAYING(compression(0.01f),
                     "CFD_DOMAIN(.|\n)*Invalid value(.|\n)*Gas cell \\(2, 1, 1\\)(.|\n)*nothing");
}
